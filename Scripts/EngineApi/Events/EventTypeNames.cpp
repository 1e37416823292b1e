// Type names as persistent listeners store them: tidied of version parts,
// qualified with the engine's assembly, and looked up quietly. The names come
// from scene files, so every text is handled without failing.

#include "Scripts/EngineApi/Events/Events.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <algorithm>
#include <array>

namespace OrvanEngine::Events
{
namespace
{
    // QualifyTypeName appends this to a name that carries no assembly of its own.
    constexpr std::string_view kEngineAssemblyQualifier =
        "OrvanEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    constexpr std::string_view kVersionQualifier = ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    // The result is a view into the caller's text, so it is valid only as long as that text.
    std::string_view Trim(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    // A type name split at its first comma outside brackets: the type part
    // and the assembly part (empty when none). False when the text is not a
    // type name: unbalanced brackets, an empty type, a comma with no
    // assembly after it, or a trailing escape.
    bool ParseTypeName(std::string_view name, std::string_view& type, std::string_view& assembly)
    {
        int depth = 0;
        std::size_t comma = std::string_view::npos;
        for (std::size_t i = 0; i < name.size(); ++i)
        {
            const char c = name[i];
            // A backslash takes the next character with it, so an escaped comma or bracket neither
            // splits the name nor changes the depth.
            if (c == '\\')
            {
                if (++i == name.size())
                    return false;
                continue;
            }
            if (c == '[')
                ++depth;
            else if (c == ']')
            {
                if (--depth < 0)
                    return false;
            }
            else if (c == ',' && depth == 0)
            {
                // Only a comma at depth 0 splits: in "A[[B, C]], D" the first comma sits at depth
                // 2 and is passed over, giving type "A[[B, C]]" and assembly "D".
                comma = i;
                break;
            }
        }
        if (depth != 0)
            return false;
        // Without a comma the count is npos, and substr then takes the whole name.
        type = Trim(name.substr(0, comma));
        assembly = comma == std::string_view::npos ? std::string_view() : Trim(name.substr(comma + 1));
        if (type.empty() || type.front() == '[')
            return false;
        return comma == std::string_view::npos || !assembly.empty();
    }
}

std::string TidyAssemblyTypeName(std::string_view name)
{
    // The cut falls at the earliest marker found; find gives npos for an absent one, which min
    // ignores. "A.B, Lib, Version=1.0" becomes "A.B, Lib".
    static constexpr std::array<std::string_view, 3> kParts = {", Version=", ", Culture=", ", PublicKeyToken="};
    std::size_t cut = name.size();
    for (std::string_view part : kParts)
        cut = std::min(cut, name.find(part));
    return std::string(name.substr(0, cut));
}

std::string QualifyTypeName(std::string_view name)
{
    std::string_view type;
    std::string_view assembly;
    // Text that does not parse, or that already names an assembly, comes back unchanged.
    if (!ParseTypeName(name, type, assembly) || !assembly.empty())
        return std::string(name);
    return std::string(name) + ", " + std::string(kEngineAssemblyQualifier);
}

ScriptingClassPtr GetTypeQuiet(std::string_view name)
{
    std::string_view type;
    std::string_view assembly;
    if (!ParseTypeName(name, type, assembly))
        return nullptr;
    // Generic arguments and nested names are not looked up by text.
    if (type.find_first_of("[+`*&") != std::string_view::npos)
        return nullptr;
    // The last dot parts namespace from class: "A.B.C" gives "A.B" and "C", and a name without a
    // dot gets an empty namespace.
    const std::size_t dot = type.rfind('.');
    const std::string nameSpace(dot == std::string_view::npos ? std::string_view() : type.substr(0, dot));
    const std::string className(dot == std::string_view::npos ? type : type.substr(dot + 1));
    std::vector<ScriptingImagePtr> images;
    if (!assembly.empty())
    {
        // Only the simple assembly name counts; version, culture and token after its first comma
        // are ignored. "Lib, Version=1.0" looks for "Lib.dll".
        const std::string_view assemblyName = Trim(assembly.substr(0, assembly.find(',')));
        if (ScriptingImagePtr image = FindScriptingImage((std::string(assemblyName) + ".dll").c_str()))
            images.push_back(image);
    }
    else
    {
        // With no assembly given the core library is asked first, so it wins when both images hold
        // a class of that name.
        images.push_back(GetCorlibImage());
        images.push_back(Detail::EventImage());
    }
    for (ScriptingImagePtr image : images)
    {
        if (image == nullptr)
            continue;
        if (ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace.c_str(), className.c_str()))
            return klass;
    }
    return nullptr;
}

// Writes "Namespace.Class, Assembly" and the version parts. Generic arguments are written by
// recursion, each fully qualified in its own brackets, as in "[[first],[second]]". A null class
// gives an empty string.
std::string AssemblyQualifiedName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return std::string();
    std::string name = ScriptingClassGetNamespace(klass);
    if (!name.empty())
        name += '.';
    name += ScriptingClassGetName(klass);
    if (ScriptingClassIsInflated(klass))
    {
        name += '[';
        bool first = true;
        for (ScriptingClassPtr argument : klass->m_GenericArguments)
        {
            name += first ? "[" : ",[";
            name += AssemblyQualifiedName(argument);
            name += ']';
            first = false;
        }
        name += ']';
    }
    std::string assembly = ScriptingImageGetName(ScriptingClassGetImage(klass));
    // Image names carry the file extension, which assembly names do not: "OrvanEngine.dll" is
    // written as "OrvanEngine".
    if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
        assembly.resize(assembly.size() - 4);
    return name + ", " + assembly + std::string(kVersionQualifier);
}
}
