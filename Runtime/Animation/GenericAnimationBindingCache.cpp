/*
 * Resolves animation curves, described by hashed names and class numbers, to the objects and
 * addresses they drive. CreateGenericBinding makes the hashed form; BindGenericBinding and
 * BindPPtrBinding look it up on a transform's game object, through a registered custom binding or
 * a property table. A table is built from the type tree of the first object bound for its class,
 * then kept and searched by hash. Script tables are dropped when beforeCleanupObjects runs, native
 * ones with the cache itself. The bind methods return a bind type or class number, or -1 when
 * there is no target.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Animator/rotavex/HumanCurveSlots.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassTypeIndex.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/SerializeUtility.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr int kGameObjectClassID = 1;
constexpr int kMonoBehaviourClassID = 114;
// Marks a type tree offset that counts from the managed instance instead of the native object. It
// is stripped before an entry is stored: 0x80000018 becomes 0x18 in a script's table.
constexpr std::uint32_t kManagedOffsetBit = 0x80000000u;
constexpr std::uint32_t kNotAnimatableMetaFlag = 0x800000;
constexpr std::uint32_t kBooleanIntegerMetaFlag = 0x100;

// One animatable field. The offset counts from the script instance in a script's table and from
// the component in a native one. Kind is 5 for float, 6 for bool and 9 for an object reference,
// and referencedClassID is -1 except for kind 9.
struct PropertyEntry
{
    std::uint32_t hash;
    std::uint32_t offset;
    std::int32_t kind;
    std::int32_t referencedClassID;
};
} // namespace

// The header of one block whose entries follow it, sorted by hash.
struct GenericAnimationBindingCache::PropertyTable
{
    // Null in native tables, which are found by their index in m_ClassTables; script tables are
    // found by comparing this pointer.
    ScriptingClassPtr scriptClass;
    std::int32_t classID;
    std::int32_t count;

    PropertyEntry* Entries() { return reinterpret_cast<PropertyEntry*>(this + 1); }
};
// Entries() begins directly behind the header, so the header's size must leave the entries
// aligned.
static_assert(sizeof(GenericAnimationBindingCache::PropertyTable) % alignof(PropertyEntry) == 0);

namespace
{
GenericAnimationBindingCache* s_Cache = nullptr;
using PropertyTable = GenericAnimationBindingCache::PropertyTable;

// Null and empty names both give 0; BindGenericBinding relies on this to recognise the root by its
// path.
std::uint32_t HashName(const char* name)
{
    return name == nullptr || name[0] == '\0' ? 0u : ComputeCRC32(name, std::strlen(name));
}

// The counterpart of the placement new in BuildPropertyTable: the destructor is run by hand and
// the label must be the one the block was allocated with.
void FreeTable(GenericAnimationBindingCache::PropertyTable* table)
{
    if (table == nullptr)
        return;
    table->~PropertyTable();
    LabelledFree(table, kMemAnimation);
}

void FlushScriptTablesHook()
{
    if (s_Cache != nullptr)
        s_Cache->FlushScriptTables();
}

// The kind a field's node gives its value: 5 float, 6 bool, else 0.
int KindOfNode(const TypeTreeIterator& node)
{
    const TypeTreeNode& fields = node.GetNode();
    // Tested before the type, so even a float or bool with this flag gets no kind.
    if ((fields.m_MetaFlag & kNotAnimatableMetaFlag) != 0)
        return 0;
    const char* type = node.Type();
    if (IsTypeTreeNameEqual(type, "float"))
        return 5;
    if (IsTypeTreeNameEqual(type, "bool"))
        return 6;
    if (IsTypeTreeNameEqual(type, "UInt8") && (fields.m_MetaFlag & kBooleanIntegerMetaFlag) != 0)
        return 6;
    // Compound fields end here as well. Their float and bool children are nodes of their own and
    // are judged separately.
    return 0;
}

// The native class a script's object-reference field refers to, or -1 when
// the field is none (or refers to a script or to no engine class).
int ReferencedClassOfField(ScriptingClassPtr scriptClass, const char* name, std::uint32_t& offset)
{
    ScriptingFieldPtr field = scriptClass != nullptr ? ScriptingClassGetFieldFromName(scriptClass, name) : nullptr;
    if (field == nullptr)
        return -1;
    ScriptingTypePtr type = ScriptingFieldGetType(field);
    if (type == nullptr || ScriptingTypeGetKind(type) != int(ScriptingTypeKind::Class))
        return -1;
    const int classID = ScriptingClassToNativeClassID(ScriptingClassFromType(type));
    // Scripts are turned away along with unknown classes. The offset is written only past this
    // point, so the caller may use it only when the result is not -1.
    if (classID == -1 || classID == 0 || classID == kMonoBehaviourClassID)
        return -1;
    offset = ScriptingFieldGetOffset(field);
    return classID;
}

// Names are hashed as they are joined: a nested field continues its
// parent's running CRC with "." and its own name.
PropertyTable* BuildPropertyTable(Object& target, ScriptingClassPtr scriptClass, int classID)
{
    TypeTree tree(kMemTypeTree);
    BuildTypeTreeForObject(target, tree, kNoTransferInstructionFlags);
    const bool forScript = scriptClass != nullptr;
    dynamic_array<PropertyEntry> entries(kMemTempAlloc);
    // Levels are bytes, so a tree is at most 255 deep.
    std::uint32_t states[256];
    const std::size_t nodeCount = tree.GetNodeCount();
    // Node 0 is the object itself, whose name is not part of any property path.
    for (std::uint32_t index = 1; index < nodeCount; ++index)
    {
        const TypeTreeIterator node(&tree, index);
        const int level = node.GetNode().m_Level;
        if (level < 1)
            continue;
        const char* name = node.Name();
        std::uint32_t state = CRC32Init();
        // Parents precede their children, so slot level - 2 holds the parent's unfinished CRC.
        // With "offset" at level 1 and "x" at level 2, states[0] holds the CRC of "offset", and
        // the child continues it with "." and "x" to reach the hash of "offset.x", which
        // CreateGenericBinding computes from the whole string. The state is stored before the
        // skips below, so a field without an entry of its own still serves its children.
        if (level > 1)
            state = CRC32Update(states[std::size_t(level) - 2], ".", 1);
        state = CRC32Update(state, name, std::strlen(name));
        states[std::size_t(level) - 1] = state;
        const std::uint32_t hash = CRC32Finalize(state);

        const std::int32_t stored = node.GetByteOffset();
        // Must come before the bit test: -1 as an unsigned number has the managed bit set and
        // would pass for a script offset.
        if (stored == -1)
            continue;
        const std::uint32_t offset = std::uint32_t(stored);
        // LookUpProperty adds every offset of a table to one base, so a script's table takes
        // managed offsets only and a native table takes native ones only.
        if (((offset & kManagedOffsetBit) != 0) != forScript)
            continue;
        const int kind = KindOfNode(node);
        if (kind != 0)
        {
            entries.push_back({hash, offset & ~kManagedOffsetBit, kind, -1});
        }
        else if (forScript && level == 1)
        {
            // Only top-level fields are tried, because the class is searched by the bare field
            // name. The entry takes the offset reported by the scripting field, not the one from
            // the type tree.
            std::uint32_t fieldOffset = 0;
            const int referenced = ReferencedClassOfField(scriptClass, name, fieldOffset);
            if (referenced != -1)
                entries.push_back({hash, fieldOffset, 9, referenced});
        }
    }
    // The binary search in LookUpProperty depends on this order.
    std::sort(entries.begin(), entries.end(),
              [](const PropertyEntry& a, const PropertyEntry& b) { return a.hash < b.hash; });

    // Header and entries share one block, so a single free releases both. With an 8-byte class
    // pointer the header is 16 bytes, and three entries of 16 bytes make a block of 64.
    const std::size_t bytes = sizeof(PropertyTable) + entries.size() * sizeof(PropertyEntry);
    void* block = LabelledAlloc(bytes, 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    auto* table = new (block) PropertyTable{scriptClass, classID, std::int32_t(entries.size())};
    std::copy(entries.begin(), entries.end(), table->Entries());
    return table;
}

// Finds the binding's attribute in the table and points the bound curve at base + offset, so base
// must be the object the table's offsets count from. The result is a raw address, good only while
// that object stays where it is. Returns the bind type for float and bool, or the referenced class
// for an object reference.
int LookUpProperty(PropertyTable& table, const GenericBinding& binding, void* base, Object& owner, BoundCurve& bound)
{
    PropertyEntry* begin = table.Entries();
    PropertyEntry* end = begin + table.count;
    PropertyEntry* found = std::lower_bound(
        begin, end, binding.attribute, [](const PropertyEntry& entry, std::uint32_t hash) { return entry.hash < hash; });
    if (found == end || found->hash != binding.attribute)
    {
        bound.targetType = 0;
        return -1;
    }
    bound.targetObject = &owner;
    bound.targetPtr = static_cast<std::uint8_t*>(base) + found->offset;
    bound.targetType = std::uint32_t(found->kind);
    // The curve must match the field: a value curve takes kinds 5 and 6, an object curve takes
    // kind 9. Any other pairing, such as an object curve on a float, falls through to the code
    // that clears the target again.
    if (binding.isPPtrCurve == 0)
    {
        if (found->kind == 6)
            return kBindTypeBool;
        if (found->kind == 5)
            return kBindTypeFloat;
    }
    else if (found->kind == 9)
    {
        return found->referencedClassID;
    }
    bound.targetObject = nullptr;
    bound.targetPtr = nullptr;
    bound.targetType = 0;
    return -1;
}

// The game object's script behaviour whose class is the script's or derives
// from it.
MonoBehaviour* FindScriptBehaviour(const GameObject& gameObject, const MonoScript& script)
{
    ScriptingClassPtr scriptClass = script.GetClass();
    if (scriptClass == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        ScriptingClassPtr own = behaviour.GetClass();
        // The first match in component order wins, so with two behaviours of the same script only
        // the earlier one is bound.
        if (own != nullptr && ScriptingClassHasParent(own, scriptClass))
            return &behaviour;
    }
    return nullptr;
}

MonoBehaviour* FindScriptBehaviour(const GameObject& gameObject, int scriptInstanceID)
{
    const MonoScript* script = PPtr<MonoScript>(scriptInstanceID).Dereference();
    return script != nullptr ? FindScriptBehaviour(gameObject, *script) : nullptr;
}
} // namespace

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_CustomBindings(kCustomTypeCount, nullptr, kMemDynamicArray),
      m_ClassTables(kClassTableCount, nullptr, kMemDynamicArray),
      m_IsActiveHash(HashName("m_IsActive"))
{
}

// Frees the tables only. The custom bindings are not owned here and stay with whoever registered
// them.
GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    FlushScriptTables();
    for (PropertyTable*& table : m_ClassTables)
    {
        FreeTable(table);
        table = nullptr;
    }
}

void GenericAnimationBindingCache::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    // The tables are indexed by both numbers; a registration past them would
    // write outside them.
    if (customType < 0 || customType >= kCustomTypeCount || classID < 0 || classID >= kClassTableCount)
    {
        char message[128];
        std::snprintf(message, sizeof message, "Animation binding: custom type %d of class %d is out of range",
                      customType, classID);
        ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    // The pair stores only the number, so several classes can share one custom type. Registering a
    // type again replaces the binding for its earlier pairs too.
    m_Registrations.push_back({classID, customType});
    m_CustomBindings[customType] = binding;
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType < 0 || customType >= kCustomTypeCount ? nullptr : m_CustomBindings[customType];
}

void GenericAnimationBindingCache::CreateGenericBinding(const char* path, int classID, int script,
                                                        const char* attribute, bool isPPtrCurve,
                                                        GenericBinding& out) const
{
    // Starts from a clean binding, so nothing the caller left in it survives. When no slot or
    // registration below claims the attribute, the hashes stand and customType keeps its default.
    out = GenericBinding{};
    out.path = HashName(path);
    out.attribute = HashName(attribute);
    out.script = script;
    out.classID = static_cast<std::uint16_t>(classID);
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    if (classID == kAnimatorClassID && !isPPtrCurve)
    {
        // For a human curve the attribute stops being a hash and becomes the slot number, with
        // customType telling the two apart. This is tried before the registrations, so they never
        // see such a curve.
        const std::int32_t slot = rotavex::FindHumanCurveSlot(out.attribute);
        if (slot != -1)
        {
            out.attribute = static_cast<std::uint32_t>(slot);
            out.customType = kAnimatorValueCustomType;
            return;
        }
    }
    const std::string name = attribute == nullptr ? std::string() : std::string(attribute);
    // Asked in registration order, and the first binding to accept wins. A registration for a base
    // class also covers the classes derived from it.
    for (const Registration& registration : m_Registrations)
    {
        IAnimationBinding* binding = m_CustomBindings[registration.customType];
        if (binding == nullptr || !IsClassDerivedFrom(classID, registration.classID))
            continue;
        if (binding->GenerateBinding(name, isPPtrCurve, out))
        {
            out.customType = static_cast<std::uint8_t>(registration.customType);
            return;
        }
    }
}

// A customType of 0 means none; any other value is decided by BindCustom alone, whatever the
// class. The class then picks the route, and what is left goes to the native property tables.
int GenericAnimationBindingCache::BindGenericBinding(const GenericBinding& binding, Transform& transform,
                                                     BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kMonoBehaviourClassID)
        return BindScriptField(binding, transform, bound);
    // Animator values are the animator's own to consume.
    if (binding.classID == kAnimatorClassID)
        return kBindTypeFloat;
    if (binding.classID == kGameObjectClassID)
    {
        // The root's own active flag is not animated: switching it off
        // would stop the animation that drives it.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return -1;
        GameObject* gameObject = transform.GetGameObjectPtr();
        if (gameObject == nullptr)
            return -1;
        // The active flag has no address to write to. The game object is given instead, and
        // targetType 7 sets it apart from the table kinds 5, 6 and 9.
        bound.targetPtr = nullptr;
        bound.targetType = 7;
        bound.targetObject = gameObject;
        return kBindTypeBool;
    }
    return BindComponentField(binding, transform, bound);
}

// Native tables hold no entries of kind 9, so an object reference on a native component can be
// bound only through a custom binding.
int GenericAnimationBindingCache::BindPPtrBinding(const GenericBinding& binding, Transform& transform,
                                                  BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kMonoBehaviourClassID)
        return BindScriptField(binding, transform, bound);
    return -1;
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform,
                                             BoundCurve& bound) const
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (gameObject == nullptr || custom == nullptr)
        return -1;
    Object* component = binding.classID == kMonoBehaviourClassID
                            ? static_cast<Object*>(FindScriptBehaviour(*gameObject, binding.script))
                            : static_cast<Object*>(gameObject->QueryComponentByClassID(binding.classID));
    if (component == nullptr)
        return -1;
    // Filled in a local so that the caller's curve is left untouched when BindValue refuses. The
    // type, binding and component are set beforehand, so BindValue receives them ready.
    BoundCurve prepared;
    prepared.targetType = binding.customType;
    prepared.customBinding = custom;
    prepared.targetObject = component;
    const int code = custom->BindValue(*component, binding, prepared);
    if (code == -1)
        return -1;
    bound = prepared;
    return code;
}

int GenericAnimationBindingCache::BindScriptField(const GenericBinding& binding, Transform& transform,
                                                  BoundCurve& bound)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    MonoBehaviour* behaviour = gameObject != nullptr ? FindScriptBehaviour(*gameObject, binding.script) : nullptr;
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    ScriptingClassPtr scriptClass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    if (instance == nullptr || scriptClass == nullptr)
    {
        bound.targetType = 0;
        return -1;
    }
    PropertyTable* table = nullptr;
    // Compared with the behaviour's own class, not the class of the script in the binding. A
    // derived class matched by FindScriptBehaviour thus gets a table of its own, with its own
    // fields.
    for (PropertyTable* candidate : m_ScriptTables)
    {
        if (candidate->scriptClass == scriptClass)
        {
            table = candidate;
            break;
        }
    }
    if (table == nullptr)
    {
        table = BuildPropertyTable(*behaviour, scriptClass, kMonoBehaviourClassID);
        if (table == nullptr)
            return -1;
        m_ScriptTables.push_back(table);
    }
    return LookUpProperty(*table, binding, instance, *behaviour, bound);
}

int GenericAnimationBindingCache::BindComponentField(const GenericBinding& binding, Transform& transform,
                                                     BoundCurve& bound)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    // classID indexes m_ClassTables below, so it is checked against the table count first.
    if (gameObject == nullptr || binding.classID >= kClassTableCount)
        return -1;
    Orvan::Component* component = gameObject->QueryComponentByClassID(binding.classID);
    if (component == nullptr)
        return -1;
    // A reference to the slot, so a newly built table is kept for later bindings. After a failed
    // build the slot stays null and the next call tries again.
    PropertyTable*& table = m_ClassTables[binding.classID];
    if (table == nullptr)
        table = BuildPropertyTable(*component, nullptr, binding.classID);
    if (table == nullptr)
        return -1;
    return LookUpProperty(*table, binding, component, *component, bound);
}

// Script tables hold class pointers and field offsets taken from script classes. After the flush
// the next binding of a script builds its table afresh, while native tables stay.
void GenericAnimationBindingCache::FlushScriptTables()
{
    for (PropertyTable* table : m_ScriptTables)
        FreeTable(table);
    m_ScriptTables.clear();
}

GenericAnimationBindingCache* GetGenericAnimationBindingCache()
{
    return s_Cache;
}

// A second call changes nothing. If the allocation fails, the cache stays null, no callback is
// registered and GetGenericAnimationBindingCache returns null.
void CreateGenericAnimationBindingCache()
{
    if (s_Cache != nullptr)
        return;
    void* block = LabelledAlloc(sizeof(GenericAnimationBindingCache), 16, kMemAnimation, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return;
    s_Cache = new (block) GenericAnimationBindingCache();
    GlobalCallbacks::Get().beforeCleanupObjects.Register(&FlushScriptTablesHook);
}

void DestroyGenericAnimationBindingCache()
{
    if (s_Cache == nullptr)
        return;
    // Unregistered first, so that the callback cannot outlive the cache it flushes. Clearing
    // s_Cache at the end lets the cache be created again.
    GlobalCallbacks::Get().beforeCleanupObjects.Unregister(&FlushScriptTablesHook);
    s_Cache->~GenericAnimationBindingCache();
    LabelledFree(s_Cache, kMemAnimation);
    s_Cache = nullptr;
}
