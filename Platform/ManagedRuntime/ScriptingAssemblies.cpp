/*
 * Turns the compile-time assembly table into registry images on request and finds classes across
 * them. A load looks up the table entry, creates the image, runs the entry's registration function
 * and remembers the image in a slot parallel to the table. Class lookup does not use those slots:
 * it asks the class registry for its images, so it also sees an image that was created without a
 * load here.
 */
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"

#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
    struct AssemblyEntry
    {
        const char* m_Name;
        ScriptingAssemblyRegistration m_Register;
    };

// The list macro applies this to each of its entries, so table order is the order written in the
// list.
#define ORVAN_SCRIPTING_ASSEMBLY_ENTRY(name, registration) {name, registration},
    constexpr AssemblyEntry kAssemblies[] = {ORVAN_SCRIPTING_ASSEMBLY_LIST(ORVAN_SCRIPTING_ASSEMBLY_ENTRY)};
#undef ORVAN_SCRIPTING_ASSEMBLY_ENTRY
    constexpr int kAssemblyCount = int(sizeof(kAssemblies) / sizeof(kAssemblies[0]));

    // Indexed like kAssemblies; null until loaded.
    ScriptingImagePtr s_Loaded[kAssemblyCount] = {};

    int FindEntry(const char* name)
    {
        for (int i = 0; i < kAssemblyCount; ++i)
        {
            if (std::strcmp(kAssemblies[i].m_Name, name) == 0)
                return i;
        }
        return -1;
    }

    // The base library first, then every other image in load order.
    ScriptingClassPtr FindTopLevel(const char* nameSpace, const char* name)
    {
        // The count may be read once up front, because the registry appends images and does not
        // remove them.
        int count = GetScriptingImageCount();
        for (int i = 0; i < count; ++i)
        {
            if (ScriptingClassPtr klass = ScriptingClassFromName(GetScriptingImage(i), nameSpace, name))
                return klass;
        }
        return nullptr;
    }
}

ScriptingImagePtr LoadScriptingAssembly(const char* name)
{
    if (name == nullptr)
        return nullptr;
    int index = FindEntry(name);
    // The name is tried as given first: "Assembly-CSharp" misses, then matches as
    // "Assembly-CSharp.dll".
    if (index < 0)
        index = FindEntry((std::string(name) + ".dll").c_str());
    if (index < 0)
        return nullptr;
    if (s_Loaded[index] != nullptr)
        return s_Loaded[index];
    // Creating an image that already exists returns the existing one, so an entry without a
    // function simply adopts it.
    ScriptingImagePtr image = CreateScriptingImage(kAssemblies[index].m_Name);
    if (kAssemblies[index].m_Register != nullptr)
        kAssemblies[index].m_Register(image);
    s_Loaded[index] = image;
    return image;
}

void LoadAllScriptingAssemblies()
{
    for (const AssemblyEntry& entry : kAssemblies)
        LoadScriptingAssembly(entry.m_Name);
}

int GetLoadedScriptingAssemblyCount()
{
    int count = 0;
    for (ScriptingImagePtr image : s_Loaded)
        count += image != nullptr ? 1 : 0;
    return count;
}

ScriptingImagePtr GetLoadedScriptingAssembly(int index)
{
    for (ScriptingImagePtr image : s_Loaded)
    {
        // The index counts filled slots only. With slots 0 and 3 loaded, index 1 skips the empty
        // slots and gives slot 3.
        if (image != nullptr && index-- == 0)
            return image;
    }
    return nullptr;
}

ScriptingClassPtr FindScriptingClassInLoadedAssemblies(const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return FindTopLevel(nameSpace, name);
    std::string path(name);
    std::size_t start = 0;
    std::size_t end = path.find('/');
    // For "Outer/Inner/Leaf" only "Outer" is searched for in the images; "Inner" and "Leaf" are
    // then matched among the nested types of the class before them. A part without a match makes
    // current null and ends the walk.
    ScriptingClassPtr current = FindTopLevel(nameSpace, path.substr(0, end).c_str());
    std::vector<ScriptingClassPtr> nested;
    while (current != nullptr && end != std::string::npos)
    {
        start = end + 1;
        end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        nested.clear();
        GetScriptingClassNestedTypes(current, nested);
        ScriptingClassPtr next = nullptr;
        for (ScriptingClassPtr candidate : nested)
        {
            if (part == ScriptingClassGetName(candidate))
            {
                next = candidate;
                break;
            }
        }
        current = next;
    }
    return current;
}
