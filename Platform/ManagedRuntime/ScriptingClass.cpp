/*
 * Keeps the process-wide registry of managed images, classes and vtables, and answers questions
 * about class records. Registration copies a definition into a new record, notes the vtable its
 * objects carry and makes it findable by name; array classes are instead built on first request
 * and cached on their element class. One mutex guards the image list, the class list, the vtable
 * list and the name map of each image. Parents, declaring types and enum base classes must be
 * registered before the classes that name them, since values are copied from them.
 */
#include "Platform/ManagedRuntime/ScriptingClass.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

// The registry creates one per name and hands out its address. The name does not change
// afterwards; the map is read and written under the registry mutex.
struct ScriptingImage
{
    std::string m_Name;
    // Keyed by "namespace:name", nested classes by "namespace:Outer/Inner".
    std::unordered_map<std::string, ScriptingClassPtr> m_ClassesByName;
};

namespace
{
    // Records live until the process ends: handles to them are kept by
    // engine tables and by every object's vtable, so the registry is never
    // destroyed.
    struct ClassRegistry
    {
        Mutex m_Mutex;
        // In creation order; the position is the index GetScriptingImage takes, and entries are
        // not removed.
        std::vector<ScriptingImagePtr> m_Images;
        // Holds constructed generic types and array classes too, which the name maps leave out.
        std::vector<ScriptingClassPtr> m_Classes;
        // Sorted; the reachability scan tells live objects from free memory
        // by their vtable.
        std::vector<const void*> m_VTables;
    };

    ClassRegistry& GetRegistry()
    {
        // The static is only a pointer, so nothing is torn down at exit, and its first
        // initialization is thread-safe.
        static ClassRegistry* registry = new ClassRegistry;
        return *registry;
    }

    // Decides whether values of a class are stored inline or as a pointer, which sets its array
    // element size. Kinds not listed, such as strings and arrays, count as references.
    bool IsValueTypeKind(ScriptingTypeKind kind)
    {
        switch (kind)
        {
        case ScriptingTypeKind::Void:
        case ScriptingTypeKind::Boolean:
        case ScriptingTypeKind::Char:
        case ScriptingTypeKind::I1:
        case ScriptingTypeKind::U1:
        case ScriptingTypeKind::I2:
        case ScriptingTypeKind::U2:
        case ScriptingTypeKind::I4:
        case ScriptingTypeKind::U4:
        case ScriptingTypeKind::I8:
        case ScriptingTypeKind::U8:
        case ScriptingTypeKind::R4:
        case ScriptingTypeKind::R8:
        case ScriptingTypeKind::I:
        case ScriptingTypeKind::U:
        case ScriptingTypeKind::ValueType:
            return true;
        default:
            return false;
        }
    }

    std::string ClassKey(const char* nameSpace, ScriptingClassPtr declaringType, const char* name)
    {
        std::string key;
        if (declaringType != nullptr)
        {
            // The direct parent's namespace is enough, because a nested class took over its outer
            // class's namespace when it was registered. The nameSpace argument is not used here.
            key = declaringType->m_Namespace;
            key += ':';
            // The enclosing chain, outermost first.
            std::vector<const ScriptingClass*> chain;
            // The walk collects the innermost class first, so the loop below reads it backwards:
            // Inner declared in Outer of namespace Game gives "Game:Outer/Inner".
            for (const ScriptingClass* outer = declaringType; outer != nullptr; outer = outer->m_DeclaringType)
                chain.push_back(outer);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            {
                key += (*it)->m_Name;
                key += '/';
            }
        }
        else
        {
            key = nameSpace != nullptr ? nameSpace : "";
            key += ':';
        }
        key += name;
        return key;
    }

    // Runs the installer on scratch memory to learn the vtable it writes.
    // The caller holds the registry mutex.
    void RememberVTable(ClassRegistry& registry, ScriptingInstallVTableFunction install, std::size_t size)
    {
        // The block is at least as large as an array header and is rounded up to whole max_align_t
        // units. If 40 bytes are needed and the unit is 16, three units, or 48 bytes, are
        // allocated.
        std::size_t bytes = std::max<std::size_t>(size, kScriptingArrayHeaderSize);
        auto scratch = std::make_unique<std::max_align_t[]>((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
        std::memset(scratch.get(), 0, bytes);
        install(scratch.get());
        const void* vtable;
        std::memcpy(&vtable, scratch.get(), sizeof(vtable));
        // Inserting at the lower bound keeps the list sorted for the binary search. Classes may
        // share a vtable, as all array classes do, and it is then stored once.
        auto it = std::lower_bound(registry.m_VTables.begin(), registry.m_VTables.end(), vtable);
        if (it == registry.m_VTables.end() || *it != vtable)
            registry.m_VTables.insert(it, vtable);
    }

    void LogRegistrationError(const char* format, const char* a, const char* b, const char* c)
    {
        // Longer messages are cut to 511 characters and the terminator.
        char message[512];
        std::snprintf(message, sizeof(message), format, a, b, c);
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }
}

// Lets the reachability scan hold the registry still for a whole walk. The scan takes this mutex
// first and the collector's allocation lock second; other code that needs both must keep that
// order.
Mutex& GetScriptingClassRegistryMutex()
{
    return GetRegistry().m_Mutex;
}

// The caller must already hold the registry mutex. The search only reads and does not allocate,
// which matters because the scan calls it under the collector's allocation lock.
bool IsScriptingVTableLocked(const void* vtable)
{
    const std::vector<const void*>& vtables = GetRegistry().m_VTables;
    return std::binary_search(vtables.begin(), vtables.end(), vtable);
}

ScriptingImagePtr CreateScriptingImage(const char* name)
{
    if (name == nullptr)
        return nullptr;
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    // Asking again for a known name returns the same image. The search and the insertion share one
    // lock, so two threads cannot create the same image twice.
    for (ScriptingImagePtr image : registry.m_Images)
    {
        if (image->m_Name == name)
            return image;
    }
    ScriptingImagePtr image = new ScriptingImage;
    image->m_Name = name;
    registry.m_Images.push_back(image);
    return image;
}

ScriptingImagePtr FindScriptingImage(const char* name)
{
    if (name == nullptr)
        return nullptr;
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    for (ScriptingImagePtr image : registry.m_Images)
    {
        if (image->m_Name == name)
            return image;
    }
    return nullptr;
}

const char* ScriptingImageGetName(ScriptingImagePtr image)
{
    // The string belongs to the image and stays valid as long as the process runs.
    return image != nullptr ? image->m_Name.c_str() : nullptr;
}

int GetScriptingImageCount()
{
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    return int(registry.m_Images.size());
}

ScriptingImagePtr GetScriptingImage(int index)
{
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    // The range is checked under this lock, not the one GetScriptingImageCount took. An index
    // below an earlier count still holds, since the list only grows.
    if (index < 0 || std::size_t(index) >= registry.m_Images.size())
        return nullptr;
    return registry.m_Images[std::size_t(index)];
}

// Searches by name on each call and gives null until that image has been created.
ScriptingImagePtr GetCorlibImage()
{
    return FindScriptingImage("mscorlib.dll");
}

// Returns null, after logging, for a missing image or name and for a name already taken. The mutex
// is held from the duplicate check until the record is listed, so other threads find either no
// class or a complete one.
ScriptingClassPtr RegisterScriptingClass(ScriptingImagePtr image, const ScriptingClassDefinition& definition)
{
    if (image == nullptr || definition.m_Name == nullptr || definition.m_Name[0] == '\0')
    {
        ReportLogEntry("ManagedRuntime: a class registration lacks its image or name", 0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    const char* nameSpace = definition.m_Namespace != nullptr ? definition.m_Namespace : "";
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);

    // A constructed generic type shares its definition's name; only the
    // definition is found by name.
    bool inflated = definition.m_GenericDefinition != nullptr;
    std::string key = ClassKey(nameSpace, definition.m_DeclaringType, definition.m_Name);
    // Checked before anything is allocated, so a refused registration leaves the registry as it
    // was.
    if (!inflated && image->m_ClassesByName.count(key) != 0)
    {
        LogRegistrationError("ManagedRuntime: class %s.%s is registered twice in %s", nameSpace, definition.m_Name,
                             image->m_Name.c_str());
        return nullptr;
    }

    ScriptingClassPtr klass = new ScriptingClass;
    klass->m_Name = definition.m_Name;
    // A nested class follows its outer class whatever namespace its own definition gives, which
    // matches how its key was built.
    klass->m_Namespace = definition.m_DeclaringType != nullptr ? definition.m_DeclaringType->m_Namespace : nameSpace;
    klass->m_Image = image;
    klass->m_Parent = definition.m_Parent;
    klass->m_DeclaringType = definition.m_DeclaringType;
    klass->m_Interfaces = definition.m_Interfaces;
    klass->m_Flags = definition.m_Flags;
    klass->m_Type.m_Kind = definition.m_Kind;
    klass->m_Type.m_Class = klass;
    klass->m_InstanceSize = definition.m_InstanceSize;
    // Taken from the definition's kind, not from m_Type, whose kind is replaced further down for
    // constructed generics. A constructed generic struct thus still counts as a value type.
    klass->m_IsValueType = IsValueTypeKind(definition.m_Kind);
    klass->m_IsEnum = definition.m_IsEnum;
    klass->m_EnumBaseClass = definition.m_EnumBaseClass;
    klass->m_ValueSize = definition.m_ValueSize;
    // An enum is as wide as its base class: over a one-byte base its value size is 1, whatever the
    // definition says.
    if (klass->m_IsEnum && klass->m_EnumBaseClass != nullptr)
        klass->m_ValueSize = klass->m_EnumBaseClass->m_ValueSize;
    // Value types lie inline in arrays, other classes as pointers. On a 64-bit platform a 12-byte
    // struct takes 12 bytes per element, a class 8.
    klass->m_ArrayElementSize = klass->m_IsValueType ? klass->m_ValueSize : std::uint32_t(sizeof(void*));
    klass->m_HasReferences = definition.m_HasReferences;
    klass->m_InstallVTable = definition.m_InstallVTable;
    klass->m_Finalizer = definition.m_Finalizer;
    // Looking one level up is enough, because the parent took over its own parent's finalizer in
    // the same way.
    if (klass->m_Finalizer == nullptr && klass->m_Parent != nullptr)
        klass->m_Finalizer = klass->m_Parent->m_Finalizer;
    klass->m_Statics = definition.m_Statics;
    klass->m_IsGenericDefinition = definition.m_IsGenericDefinition;
    klass->m_GenericDefinition = definition.m_GenericDefinition;
    klass->m_GenericArguments = definition.m_GenericArguments;
    if (inflated)
        klass->m_Type.m_Kind = ScriptingTypeKind::GenericInst;
    klass->m_NativeSize = definition.m_NativeSize;
    klass->m_NativeAlignment = definition.m_NativeAlignment;
    klass->m_FieldsUnlisted = definition.m_FieldsUnlisted;
    AddScriptingClassMembers(klass, definition.m_Members);

    // Done before the class is handed out, because the reachability scan passes over objects whose
    // vtable is not in the list.
    if (klass->m_InstallVTable != nullptr)
        RememberVTable(registry, klass->m_InstallVTable, klass->m_InstanceSize);
    if (!inflated)
        image->m_ClassesByName.emplace(std::move(key), klass);
    // Constructed generics are added here too, although they have no key in the name map.
    if (klass->m_DeclaringType != nullptr)
        klass->m_DeclaringType->m_NestedTypes.push_back(klass);
    registry.m_Classes.push_back(klass);
    return klass;
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    // Builds the same key form as registration, so a name may hold a nested path: "Game" with
    // "Outer/Inner" looks up "Game:Outer/Inner". A null namespace equals an empty one.
    std::string key = nameSpace != nullptr ? nameSpace : "";
    key += ':';
    key += name;
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    auto it = image->m_ClassesByName.find(key);
    return it != image->m_ClassesByName.end() ? it->second : nullptr;
}

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_Name.c_str() : nullptr;
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_Namespace.c_str() : nullptr;
}

ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_Image : nullptr;
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_Parent : nullptr;
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    // Points into the class record itself, so it lives as long as the class and one class always
    // gives the same pointer.
    return klass != nullptr ? &klass->m_Type : nullptr;
}

std::uint32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_InstanceSize : 0;
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return klass != nullptr && klass->m_IsValueType;
}

// The class counts as its own parent. Only the chain of base classes is followed; for interfaces
// use ScriptingClassIsSubclassOf.
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    if (parent == nullptr)
        return false;
    for (ScriptingClassPtr current = klass; current != nullptr; current = current->m_Parent)
    {
        if (current == parent)
            return true;
    }
    return false;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    if (other == nullptr)
        return false;
    for (ScriptingClassPtr current = klass; current != nullptr; current = current->m_Parent)
    {
        if (current == other)
            return true;
        // The recursion also covers interfaces that an interface extends, and the outer loop those
        // a base class implements.
        for (ScriptingClassPtr implemented : current->m_Interfaces)
        {
            if (ScriptingClassIsSubclassOf(implemented, other))
                return true;
        }
    }
    return false;
}

// The size klass takes as an element of an array. For an array class this is a pointer, since
// arrays of arrays hold references; ScriptingArrayClassElementSize gives the size of what the
// array holds.
std::uint32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_ArrayElementSize : 0;
}

std::uint32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass)
{
    if (arrayClass == nullptr || arrayClass->m_ElementClass == nullptr)
        return 0;
    return arrayClass->m_ElementClass->m_ArrayElementSize;
}

// Gives one class per element class and rank, so array classes can be compared by pointer. Null
// for a rank outside 1 to kMaxArrayRank.
ScriptingClassPtr ScriptingArrayClassOf(ScriptingClassPtr elementClass, int rank)
{
    if (elementClass == nullptr || rank < 1 || rank > int(ScriptingClass::kMaxArrayRank))
        return nullptr;
    std::atomic<ScriptingClassPtr>& cached = elementClass->m_ArrayClasses[rank - 1];
    // Acquire pairs with the release store below: a class seen here is
    // completely built.
    if (ScriptingClassPtr known = cached.load(std::memory_order_acquire))
        return known;

    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    // Two threads may both miss the first check; the one that gets the mutex second finds the
    // other's class here. Relaxed order is enough, as the mutex already orders the two.
    if (ScriptingClassPtr known = cached.load(std::memory_order_relaxed))
        return known;

    ScriptingClassPtr klass = new ScriptingClass;
    klass->m_Name = elementClass->m_Name;
    klass->m_Name += '[';
    // One comma fewer than the rank: Int32 with rank 1 is named "Int32[]", with rank 3
    // "Int32[,,]".
    klass->m_Name.append(std::size_t(rank - 1), ',');
    klass->m_Name += ']';
    klass->m_Namespace = elementClass->m_Namespace;
    klass->m_Image = elementClass->m_Image;
    klass->m_Parent = GetScriptingCorlibClasses().m_Array;
    klass->m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable;
    klass->m_Type.m_Kind = rank == 1 ? ScriptingTypeKind::SZArray : ScriptingTypeKind::Array;
    klass->m_Type.m_Class = klass;
    klass->m_InstanceSize = std::uint32_t(kScriptingArrayHeaderSize);
    klass->m_ArrayElementSize = std::uint32_t(sizeof(void*));
    // True when the elements are references or are structs that contain some; an array of plain
    // numbers has none.
    klass->m_HasReferences = !elementClass->m_IsValueType || elementClass->m_HasReferences;
    klass->m_InstallVTable = &Scripting::InstallVTable<System::Array>;
    klass->m_ElementClass = elementClass;
    klass->m_Rank = std::uint32_t(rank);
    RememberVTable(registry, klass->m_InstallVTable, klass->m_InstanceSize);
    registry.m_Classes.push_back(klass);
    // Must stay after all the writes above, since readers on the fast path take no lock and use
    // the class at once.
    cached.store(klass, std::memory_order_release);
    return klass;
}

int ScriptingTypeGetKind(ScriptingTypePtr type)
{
    return type != nullptr ? int(type->m_Kind) : 0;
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type != nullptr ? type->m_Class : nullptr;
}

// Visits classes in the order they were added, arrays and constructed generics included. The
// callback runs with the registry mutex held, so other threads that register or look up a class by
// name wait until the loop ends.
void ForEachScriptingClass(void (*function)(ScriptingClassPtr klass, void* userData), void* userData)
{
    ClassRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.m_Mutex);
    for (std::size_t i = 0; i < registry.m_Classes.size(); ++i)
        function(registry.m_Classes[i], userData);
}
