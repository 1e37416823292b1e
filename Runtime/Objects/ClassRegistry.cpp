/*
 * Records which classes exist, how they derive from one another and which callbacks they bring.
 * RegisterClassCallbacks stores functions in a table indexed by class id; InitializeClassRegistry
 * calls the RTTI functions, which reach RegisterRTTI and fill the maps by id and by name, and then
 * numbers the class tree so that each subtree is one range. The initialise, post-initialise and
 * cleanup passes walk the same table, and the cleanup pass deletes it. The maps have a separate
 * life: they are created on demand and go in DestroyObjectRegistry. All this state is shared
 * without locks.
 */
#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ObjectRegistryInternal.h"
#include "Runtime/Objects/SharedString.h"
#include "Runtime/Serialization/CommonStringTable.h"

#include <array>
#include <cstring>

namespace
{
// Compares the text, since the default order of const char* keys would compare addresses and miss
// an equal name held in another buffer. The map keeps the pointers, so a registered name must
// outlive it.
struct ClassNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using RTTIByClassID = LabelledMap<int, RTTI*, kMemBaseObject>;
using ClassIDByName = LabelledMap<const char*, int, kMemBaseObject, ClassNameLess>;

RTTIByClassID* s_RTTIByClassID = nullptr;
ClassIDByName* s_ClassIDByName = nullptr;
dynamic_array<ClassRegistrationEntry>* s_RegistrationTable = nullptr;
dynamic_array<TypeIndexRange>* s_TypeIndexTable = nullptr;

constexpr std::array<TypeIndexRange, kClassIDBound> MakeUnregisteredTypeIndexTable()
{
    std::array<TypeIndexRange, kClassIDBound> table = {};
    for (TypeIndexRange& range : table)
        range = kUnregisteredTypeIndexRange;
    return table;
}

// Read while no table is built: every id is unregistered.
constinit const std::array<TypeIndexRange, kClassIDBound> kUnregisteredTypeIndexTable = MakeUnregisteredTypeIndexTable();

template <class T, class... Args>
T* NewLabelled(MemoryLabel label, Args&&... args)
{
    void* memory = LabelledNew(sizeof(T), label, alignof(T), "", 0);
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void DeleteLabelled(T*& object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledDelete(object, label);
    object = nullptr;
}

bool IsEntryEmpty(const ClassRegistrationEntry& entry)
{
    return entry.registerRTTI == nullptr && entry.initialize == nullptr && entry.postInitialize == nullptr &&
           entry.cleanup == nullptr;
}

// The class tree of BuildTypeIndexTable: each class's children form a list
// whose head is the most recently added child.
struct ClassTree
{
    std::array<int, kClassIDBound> firstChild;
    std::array<int, kClassIDBound> nextSibling;
    std::array<bool, kClassIDBound> inTree;

    ClassTree()
    {
        // -1 ends a child list, because 0 is a valid class id.
        firstChild.fill(-1);
        nextSibling.fill(-1);
        inTree.fill(false);
    }

    void Add(const RTTI& rtti)
    {
        const int classID = rtti.classID;
        if (inTree[classID])
            return;
        inTree[classID] = true;
        // A class other than Object without a base is marked but linked to no parent, so Walk
        // never reaches it and its range stays unregistered.
        if (classID == 0 || rtti.base == nullptr)
            return;
        const int baseID = rtti.base->classID;
        ASSERT(baseID >= 0 && baseID < kClassIDBound, "a registered base class lies outside the type-index table");
        // The map is read in ascending id, so a class can come before its base: Shader (48) adds
        // TextAsset (49) and NamedObject (130) here if they are not in the tree yet. inTree makes
        // their own later turn do nothing.
        Add(*rtti.base);
        nextSibling[classID] = firstChild[baseID];
        firstChild[baseID] = classID;
    }

    // Pre-order walk: returns the number of classes in the subtree.
    std::uint32_t Walk(int classID, std::uint32_t index, dynamic_array<TypeIndexRange>& table) const
    {
        // A class takes its index first, and its subtree takes the indices right after it. At
        // index 5 with two childless children, next goes 6, 7, 8 and the range is {5, 3}. The
        // count includes the class itself, so the class and its descendants are exactly the
        // indices 5, 6 and 7.
        std::uint32_t next = index + 1;
        for (int child = firstChild[classID]; child != -1; child = nextSibling[child])
            next += Walk(child, next, table);
        table[classID] = TypeIndexRange{index, next - index};
        return next - index;
    }
};

void BuildTypeIndexTable()
{
    if (s_TypeIndexTable == nullptr)
        s_TypeIndexTable = NewLabelled<dynamic_array<TypeIndexRange>>(kMemBaseObject, kMemBaseObject);
    s_TypeIndexTable->resize_initialized(kClassIDBound, kUnregisteredTypeIndexRange);
    // On a rebuild the table already has its size, so old ranges are cleared here rather than by
    // the resize.
    for (TypeIndexRange& range : *s_TypeIndexTable)
        range = kUnregisteredTypeIndexRange;

    // Without Object the tree has no root; the table is published with every id unregistered.
    if (s_RTTIByClassID == nullptr || s_RTTIByClassID->find(0) == s_RTTIByClassID->end())
    {
        g_ClassTypeIndexRanges = s_TypeIndexTable->data();
        return;
    }

    ClassTree tree;
    for (const auto& [classID, rtti] : *s_RTTIByClassID)
    {
        if (classID < 0 || classID >= kClassIDBound)
        {
            ASSERT(false, "a registered class id lies outside the type-index table");
            continue;
        }
        tree.Add(*rtti);
    }
    tree.Walk(0, 0, *s_TypeIndexTable);

    for (const auto& [classID, rtti] : *s_RTTIByClassID)
    {
        if (classID < 0 || classID >= kClassIDBound)
            continue;
        rtti->typeIndex = (*s_TypeIndexTable)[classID].typeIndex;
        rtti->descendantCount = (*s_TypeIndexTable)[classID].descendantCount;
    }
    g_ClassTypeIndexRanges = s_TypeIndexTable->data();
}

enum class ClassCallbackKind
{
    Initialize,
    PostInitialize,
    Cleanup,
};

void CallClassCallbacks(ClassCallbackKind kind)
{
    // A callback may register further classes: the length is read again
    // after every call.
    for (std::size_t classID = 0; s_RegistrationTable != nullptr && classID < s_RegistrationTable->size(); ++classID)
    {
        const ClassRegistrationEntry& entry = (*s_RegistrationTable)[classID];
        // The function is copied out before the call, because a callback that registers a class
        // can grow the table and move its entries; entry is not used afterwards.
        ClassCallbackFunction function = kind == ClassCallbackKind::Initialize       ? entry.initialize
                                         : kind == ClassCallbackKind::PostInitialize ? entry.postInitialize
                                                                                     : entry.cleanup;
        if (function != nullptr)
            function();
    }
}
} // namespace

// Starts at a constant table, so it can be read before the first build, even from static
// initialisers in other units.
const TypeIndexRange* g_ClassTypeIndexRanges = kUnregisteredTypeIndexTable.data();

template <>
void ObjectClass<Object>::RegisterRTTI()
{
    ::RegisterRTTI(Object::kClassID, &GetRTTI(), nullptr, Object::kClassName, static_cast<int>(sizeof(Object)),
                   nullptr, true);
}

void RegisterClassCallbacks(int classID, RegisterRTTIFunction registerRTTI, ClassCallbackFunction initialize,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    if (classID < 0)
    {
        ASSERT(false, "negative class id");
        return;
    }
    if (s_RegistrationTable == nullptr)
        s_RegistrationTable = NewLabelled<dynamic_array<ClassRegistrationEntry>>(kMemBaseObject, kMemBaseObject);
    // The table is indexed by id, so id 320 needs 321 entries; ids in between stay empty. The
    // reference below is taken only after this, as growing may move the entries.
    if (s_RegistrationTable->size() < static_cast<std::size_t>(classID) + 1)
        s_RegistrationTable->resize_initialized(static_cast<std::size_t>(classID) + 1, ClassRegistrationEntry{});

    ClassRegistrationEntry& entry = (*s_RegistrationTable)[classID];
    if (!IsEntryEmpty(entry))
    {
        const std::string message = Format("ClassID: %d is already registered. ClassID's have to be unique", classID);
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
    }
    // After a duplicate the newer registration wins; the report does not stop it.
    entry = ClassRegistrationEntry{registerRTTI, initialize, postInitialize, cleanup};
}

// The first RTTI registration wins here, without a report, the opposite of RegisterClassCallbacks.
void RegisterEngineClassCallbacks(int classID, RegisterRTTIFunction registerRTTI, ClassCallbackFunction initialize,
                                  ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    if (!HasClassRegistrationEntry(classID))
        RegisterClassCallbacks(classID, registerRTTI, initialize, postInitialize, cleanup);
}

bool HasClassRegistrationEntry(int classID)
{
    return classID >= 0 && s_RegistrationTable != nullptr &&
           static_cast<std::size_t>(classID) < s_RegistrationTable->size() &&
           (*s_RegistrationTable)[classID].registerRTTI != nullptr;
}

void RegisterRTTI(int classID, RTTI* record, RTTI* baseRecord, const char* className, int size,
                  ObjectFactoryFunction factory, bool isAbstract)
{
    CreateObjectRegistry();
    // The first record for an id stays. Registration functions can thus be called again, which
    // happens when a derived class has already pulled in its base.
    if (s_RTTIByClassID->find(classID) != s_RTTIByClassID->end())
        return;
    record->base = baseRecord;
    record->factory = factory;
    record->className = className;
    record->classID = classID;
    record->size = size;
    // The place in the tree is unknown until BuildTypeIndexTable runs, so a class added after that
    // has no range until the next build.
    record->typeIndex = kUnregisteredTypeIndexRange.typeIndex;
    record->descendantCount = kUnregisteredTypeIndexRange.descendantCount;
    record->isAbstract = isAbstract;
    s_RTTIByClassID->emplace(classID, record);
    s_ClassIDByName->emplace(className, classID);
}

void EnsureClassRTTIRegistered(int classID)
{
    if (FindRTTIByClassID(classID) != nullptr)
        return;
    // A registered function is preferred, so that an implemented base gets its own record; the
    // description is the fallback.
    if (HasClassRegistrationEntry(classID))
        (*s_RegistrationTable)[classID].registerRTTI();
    else
        RegisterSystemClassRTTI(classID);
}

RTTI* FindRTTIByClassID(int classID)
{
    if (s_RTTIByClassID == nullptr)
        return nullptr;
    auto it = s_RTTIByClassID->find(classID);
    return it != s_RTTIByClassID->end() ? it->second : nullptr;
}

const char* ClassIDToName(int classID)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    return rtti != nullptr ? rtti->className : "";
}

int ClassNameToID(const char* className)
{
    if (className == nullptr || s_ClassIDByName == nullptr)
        return -1;
    auto it = s_ClassIDByName->find(className);
    return it != s_ClassIDByName->end() ? it->second : -1;
}

const char* GetObjectClassName(const Object* object)
{
    return object != nullptr ? ClassIDToName(object->GetStampedClassID()) : "";
}

// Object itself gives 0 and an unknown id gives -1. Following bases upwards therefore has to stop
// at 0: with the described bases, Camera (20) gives 8, 2, 18, 0 and then 0 again.
int GetBaseClassID(int classID)
{
    const RTTI* rtti = FindRTTIByClassID(classID);
    if (rtti == nullptr)
        return -1;
    return rtti->base != nullptr ? rtti->base->classID : 0;
}

void CollectDerivedClassIDs(int classID, dynamic_array<int>& out, ClassFilter filter)
{
    if (s_RTTIByClassID == nullptr)
        return;
    for (const auto& [id, rtti] : *s_RTTIByClassID)
    {
        if (!IsClassDerivedFrom(id, classID))
            continue;
        if (filter == ClassFilter::OnlyConcrete && rtti->isAbstract)
            continue;
        out.push_back(id);
    }
}

void CreateObjectRegistry()
{
    // Names equal to a type-tree common string point into that built-in
    // block instead of allocating. The block lives for the process and is
    // never unset, so names made before a shutdown stay recognised as
    // built in until they are released.
    SharedString::SetCommonStrings(kCommonStringBuffer, kCommonStringBufferSize);
    if (s_RTTIByClassID == nullptr)
        s_RTTIByClassID = NewLabelled<RTTIByClassID>(kMemBaseObject);
    if (s_ClassIDByName == nullptr)
        s_ClassIDByName = NewLabelled<ClassIDByName>(kMemBaseObject);
    CreateInstanceIDMap();
}

void DestroyObjectRegistry()
{
    DeleteLabelled(s_RTTIByClassID, kMemBaseObject);
    DeleteLabelled(s_ClassIDByName, kMemBaseObject);
    DestroyInstanceIDMap();
    // Readers are sent back to the constant table before the built one is freed, so the global
    // pointer does not dangle.
    g_ClassTypeIndexRanges = kUnregisteredTypeIndexTable.data();
    DeleteLabelled(s_TypeIndexTable, kMemBaseObject);
}

void InitializeClassRegistry()
{
    CreateObjectRegistry();
    for (std::size_t classID = 0; s_RegistrationTable != nullptr && classID < s_RegistrationTable->size(); ++classID)
    {
        RegisterRTTIFunction registerRTTI = (*s_RegistrationTable)[classID].registerRTTI;
        if (registerRTTI != nullptr)
            registerRTTI();
    }
    BuildTypeIndexTable();
}

void CallClassInitializers()
{
    CallClassCallbacks(ClassCallbackKind::Initialize);
}

void CallClassPostInitializers()
{
    CallClassCallbacks(ClassCallbackKind::PostInitialize);
}

void CallClassCleanups()
{
    CallClassCallbacks(ClassCallbackKind::Cleanup);
    // With the table gone, the next start can register the same ids without duplicate reports.
    DeleteLabelled(s_RegistrationTable, kMemBaseObject);
}

// Entered at order 0 by a static initialiser: the maps exist from engine
// start to engine cleanup.
static int s_ObjectRegistryRegistered = RegisterInitCleanupStatic(
    0, [](void*) { CreateObjectRegistry(); }, [](void*) { DestroyObjectRegistry(); }, 0, nullptr);
