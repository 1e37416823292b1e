/*
 * Resolves text-named animation curves to writable targets and later writes floats through them.
 * InsertCurveID gives each distinct identifier a slot; BindCurves walks the map, finds the
 * transform a path names and fills the record at that slot by class id: material, transform, game
 * object or, for the rest, the binding registry. SetLegacyFloatValue reads the records back and
 * must decode the same packed targetType that BindMaterialAttribute encodes. InitCurveIDMap has to
 * run on a map before the first insertion. The type-tree cache is shared process state that
 * supplies field offsets per class.
 */
#include "Runtime/Animation/LegacyCurveBinding.h"

#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/SerializeUtility.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr int kGameObjectClassID = 1;
constexpr int kTransformClassID = 4;
constexpr int kMaterialClassID = 21;
constexpr int kRendererClassID = 25;
// Set in a type-tree byte offset when the remaining 31 bits count from the behaviour's managed
// instance instead of from the native object.
constexpr std::uint32_t kManagedOffsetBit = 0x80000000u;
constexpr std::uint32_t kBooleanIntegerMetaFlag = 0x100;

constexpr std::uint32_t kTargetActive = 7;
constexpr std::uint32_t kTargetMaterialReference = 8;
constexpr std::uint32_t kTargetSpriteReference = 9;
constexpr std::uint32_t kMaterialFloat = 10;
constexpr std::uint32_t kMaterialVector = 11;
constexpr std::uint32_t kMaterialScaleOffset = 12;
// Smallest packed kind. A packed targetType keeps its kind in the low four bits, so it is at least
// 10 whatever the id and component are; smaller values are plain kinds.
constexpr std::uint32_t kFirstMaterialKind = 10;
constexpr int kPropertyIDShift = 4;
constexpr std::uint32_t kPropertyIDMask = 0xFFFFFFu;
constexpr int kComponentShift = 28;

// Room for this many identifiers before the map grows.
constexpr std::size_t kCurveIDMapRoom = 1024;

// Owned here: set by CreateLegacyTypeTreeCache, freed and reset to null by
// DestroyLegacyTypeTreeCache.
LegacyTypeTreeCache* s_TypeTreeCache = nullptr;

// The variable exists for its initializer, which registers the create and destroy callbacks during
// static initialization; its value is not read.
[[maybe_unused]] int s_TypeTreeCacheRegistered = RegisterInitCleanupStatic(
    0, [](void*) { CreateLegacyTypeTreeCache(); }, [](void*) { DestroyLegacyTypeTreeCache(); }, 0, nullptr);

// The classic ELF string hash, over the bytes as signed characters.
std::uint32_t ElfHash(const char* text)
{
    // "ab" gives 0x61, then 0x610 + 0x62 = 0x672. A null or empty text gives 0.
    std::uint32_t h = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c)
    {
        // The sign extension matters for bytes from 0x80 up: they subtract from the hash, so
        // reading them as unsigned would give other values for non-ASCII names.
        h = (h << 4) + std::uint32_t(std::int32_t(static_cast<signed char>(*c)));
        // The top four bits are folded into bits 4-7 and then cleared, so the next shift by four
        // loses nothing and the result stays below 2^28.
        const std::uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The slot's kind for a type-tree node, or 0.
std::uint32_t KindOfNode(const TypeTreeIterator& node)
{
    const char* type = node.Type();
    if (IsTypeTreeNameEqual(type, "float"))
        return 5;
    if (IsTypeTreeNameEqual(type, "bool"))
        return 6;
    // A UInt8 counts as a bool only when its meta flag marks it as one; a plain byte field falls
    // through to 0 and stays unbindable.
    if (IsTypeTreeNameEqual(type, "UInt8") && (node.GetNode().m_MetaFlag & kBooleanIntegerMetaFlag) != 0)
        return 6;
    if (IsTypeTreeNameEqual(type, "PPtr<Material>"))
        return kTargetMaterialReference;
    if (IsTypeTreeNameEqual(type, "PPtr<Sprite>"))
        return kTargetSpriteReference;
    return 0;
}

// A field of the object found through its class's type tree.
bool BindTypeTreeField(LegacyTypeTreeCache& cache, Object& object, const char* attribute, BoundCurve& bound)
{
    // The tree is shared by class, so its offsets are combined below with the address of the
    // object being bound, not of the one it was built from.
    const TypeTree* tree = cache.Get(object);
    if (tree == nullptr)
        return false;
    const TypeTreeIterator node = FindNodeByPath(tree->Root(), attribute);
    // The -1 test has to come before the managed-bit test: as an unsigned value -1 has the top bit
    // set and would pass for a managed offset.
    if (node.IsNull() || node.GetByteOffset() == -1)
        return false;
    const std::uint32_t kind = KindOfNode(node);
    if (kind == 0)
        return false;
    const std::uint32_t offset = std::uint32_t(node.GetByteOffset());
    std::uint8_t* base = reinterpret_cast<std::uint8_t*>(&object);
    if ((offset & kManagedOffsetBit) != 0)
    {
        // A managed offset needs a live managed instance; an object that is no MonoBehaviour, or
        // has no instance, leaves the curve unbound.
        auto* behaviour = ObjectCast<MonoBehaviour>(&object);
        base = behaviour != nullptr ? reinterpret_cast<std::uint8_t*>(behaviour->GetInstance()) : nullptr;
        if (base == nullptr)
            return false;
    }
    // With the mark removed, an offset of 0x80000018 addresses byte 0x18 of the managed instance.
    // The output is written only here, after the last check that can fail.
    bound.targetPtr = base + (offset & ~kManagedOffsetBit);
    bound.targetType = kind;
    bound.targetObject = &object;
    return true;
}

// Whole transform channels get a kind and no address, because the component writes them itself.
// Any other attribute, including a channel name with a suffix, is looked up in the type tree.
bool BindOnTransform(LegacyTypeTreeCache& cache, Transform& transform, const char* attribute, BoundCurve& bound)
{
    static constexpr const char* kChannels[] = {"m_LocalPosition", "m_LocalRotation", "m_LocalScale",
                                                "m_LocalEuler"};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        if (std::strcmp(attribute, kChannels[i]) == 0)
        {
            // The array order fixes the kinds: index 0, the position, becomes 1 and index 3, the
            // euler rotation, becomes 4. Reordering the names would change what the records mean.
            bound.targetType = i + 1;
            bound.targetObject = &transform;
            return true;
        }
    }
    return BindTypeTreeField(cache, transform, attribute, bound);
}

// The active state gets a kind of its own and no field address; other attributes are resolved as
// plain fields through the type tree.
bool BindOnGameObject(LegacyTypeTreeCache& cache, GameObject& gameObject, const char* attribute, BoundCurve& bound)
{
    if (std::strcmp(attribute, "m_IsActive") == 0)
    {
        bound.targetType = kTargetActive;
        bound.targetObject = &gameObject;
        return true;
    }
    return BindTypeTreeField(cache, gameObject, attribute, bound);
}

// "[index]." before the property, then the property name and an optional
// "." with the component's letter.
bool BindMaterialAttribute(Renderer& renderer, const char* attribute, BoundCurve& bound)
{
    // "[2]._Color.g" yields material index 2, name "_Color", the vector kind and component 1.
    // Without the bracket the index is 0, and without a second dot the property is a plain float.
    long index = 0;
    const char* property = attribute;
    if (attribute[0] == '[')
    {
        index = std::strtol(attribute + 1, nullptr, 10);
        const char* dot = std::strchr(attribute, '.');
        // The index is later read back as an int, so negative values and those above INT32_MAX are
        // refused here.
        if (dot == nullptr || index < 0 || index > INT32_MAX)
            return false;
        property = dot + 1;
    }
    const char* dot = std::strchr(property, '.');
    std::uint32_t kind = kMaterialFloat;
    std::uint32_t component = 0;
    std::string name;
    if (dot == nullptr)
    {
        name = property;
    }
    else
    {
        name.assign(property, std::size_t(dot - property));
        const char letter = dot[1];
        const std::size_t length = std::strlen(attribute);
        const char last = length > 0 ? attribute[length - 1] : '\0';
        const bool letterIsLast = dot[1] != '\0' && dot[2] == '\0';
        kind = kMaterialVector;
        // A lone "r" is the red component, while a longer suffix starting with r is refused. For
        // the other letters just the first character after the dot is tested.
        if ((letter == 'r' && letterIsLast) || letter == 'x')
            component = 0;
        else if (letter == 'g' || letter == 'y')
            component = 1;
        else if (letter == 'b' || letter == 'z')
            component = 2;
        else if (letter == 'a' || letter == 'w')
            component = 3;
        else if (letter == 's' || letter == 'o')
        {
            kind = kMaterialScaleOffset;
            // The first letter picks the pair and the attribute's last character the axis:
            // ".scale.x" gives 0, ".scale.y" 1, ".offset.x" 2 and ".offset.y" 3.
            component = (letter == 'o' ? 2 : 0) + (last == 'x' ? 0 : 1);
        }
        else
        {
            return false;
        }
    }
    const std::int32_t id = ShaderPropertyID::Lookup(name.c_str());
    if (id < 0)
        return false;
    // Kind 11 with property id 5 and component 1 packs to 0x1000005B. SetLegacyFloatValue takes it
    // apart with the same shifts and masks, so both must change together.
    bound.targetType = kind | ((std::uint32_t(id) & kPropertyIDMask) << kPropertyIDShift) | (component << kComponentShift);
    // Holds the material index as a number, not an address; it must not be dereferenced.
    bound.targetPtr = reinterpret_cast<void*>(std::intptr_t(index));
    bound.targetObject = &renderer;
    return true;
}

// A null or empty path means the root itself. A path that matches nothing gives a null that the
// caller has to check.
Transform* FindTarget(Transform& root, const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return &root;
    return root.FindChildByPath(path, TransformPathSearch::All);
}

// The list must be sorted by pointer value, since the lookup is a binary search. Duplicates do no
// harm.
bool IsMarked(const dynamic_array<Transform*>& sortedMarks, Transform* transform)
{
    return std::binary_search(sortedMarks.begin(), sortedMarks.end(), transform);
}

// Depth-first: a marked transform is listed and its subtree skipped.
void CollectTopMostAnimated(Transform& transform, const dynamic_array<Transform*>& sortedMarks,
                            dynamic_array<Transform*>& out)
{
    if (IsMarked(sortedMarks, &transform))
    {
        out.push_back(&transform);
        // Stopping here is what makes the list top-most: with both a parent and its child marked,
        // only the parent is listed.
        return;
    }
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectTopMostAnimated(*transform.GetChild(i), sortedMarks, out);
}
} // namespace

// The hash is compared first as the cheap test. It covers only path and attribute, so class id and
// script must be compared too. Texts are compared by content, because equal names may sit at
// different addresses; neither text may be null.
bool CurveIDEqual::operator()(const CurveID& a, const CurveID& b) const
{
    return a.hash == b.hash && a.classID == b.classID && a.script == b.script && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0;
}

// --- Type-tree cache -------------------------------------------------------------

LegacyTypeTreeCache::LegacyTypeTreeCache() : m_Trees(kMemAnimation) {}

// The trees were built with placement new in labelled memory, so each is destroyed explicitly and
// its block freed under the same label.
LegacyTypeTreeCache::~LegacyTypeTreeCache()
{
    for (Entry& entry : m_Trees)
    {
        entry.tree->~TypeTree();
        LabelledFree(entry.tree, kMemTypeTree);
    }
}

// A linear search by class id; a miss builds the tree from the object given and keeps it for later
// objects of the class. The returned pointer stays valid until the cache is destroyed, since
// growing the array moves the entries and not the trees.
const TypeTree* LegacyTypeTreeCache::Get(Object& object)
{
    const int classID = object.GetClassID();
    for (const Entry& entry : m_Trees)
        if (entry.classID == classID)
            return entry.tree;
    void* block = LabelledAlloc(sizeof(TypeTree), alignof(TypeTree), kMemTypeTree, kAllocateOptionNone, __FILE__,
                                __LINE__);
    // Nothing is recorded on failure, so the next call for this class tries again.
    if (block == nullptr)
        return nullptr;
    auto* tree = new (block) TypeTree(kMemTypeTree);
    BuildTypeTreeForObject(object, *tree, kNoTransferInstructionFlags);
    m_Trees.push_back({classID, tree});
    return tree;
}

LegacyTypeTreeCache* GetLegacyTypeTreeCache()
{
    return s_TypeTreeCache;
}

// Calling it again while a cache exists does nothing. When the allocation fails the pointer stays
// null, which callers of the getter must expect.
void CreateLegacyTypeTreeCache()
{
    if (s_TypeTreeCache != nullptr)
        return;
    void* block = LabelledAlloc(sizeof(LegacyTypeTreeCache), 16, kMemAnimation, kAllocateOptionNone, __FILE__,
                                __LINE__);
    if (block != nullptr)
        s_TypeTreeCache = new (block) LegacyTypeTreeCache();
}

void DestroyLegacyTypeTreeCache()
{
    if (s_TypeTreeCache == nullptr)
        return;
    s_TypeTreeCache->~LegacyTypeTreeCache();
    LabelledFree(s_TypeTreeCache, kMemAnimation);
    s_TypeTreeCache = nullptr;
}

// --- Curve identifiers -----------------------------------------------------------

void InitCurveIDMap(CurveIDMap& map)
{
    // dense_hash_map needs its empty key before the resize or an insertion, and an erased key that
    // differs from it. The two differ here in the hash alone, 0 against 1, which CurveIDEqual
    // tells apart.
    CurveID empty;
    map.set_empty_key(empty);
    CurveID erased;
    erased.hash = 1;
    map.set_deleted_key(erased);
    map.resize(kCurveIDMapRoom);
}

void HashCurveID(CurveID& id)
{
    // Equal path and attribute cancel out and give 4. Path "a" (0x61) with attribute "e" (0x65)
    // gives 0x61 ^ 4 ^ 0x65 = 0, which the test below raises to 2.
    std::uint32_t hash = ElfHash(id.path) ^ 4u ^ ElfHash(id.attribute);
    // 0 and 1 are the map's empty and erased keys.
    if (hash < 2)
        hash = 2;
    id.hash = hash;
}

void InsertCurveID(CurveIDMap& map, CurveID& id)
{
    // The hash is stored in the caller's identifier, so inserting the same one again skips the
    // computation. After changing a text, the hash must be reset or recomputed.
    if (id.hash == 0)
        HashCurveID(id);
    // The size before insertion is the next free slot. An insertion that finds the key leaves the
    // old slot alone, so slots run from 0 to size - 1 without gaps as long as nothing is erased.
    map.insert(std::make_pair(id, std::int32_t(map.size())));
}

// --- Binding ---------------------------------------------------------------------

void BindCurves(LegacyTypeTreeCache& cache, const CurveIDMap& map, Transform& root,
                dynamic_array<LegacyBoundCurve>& bound, dynamic_array<Transform*>& animatedTransforms,
                std::uint32_t& channelMask)
{
    // Slots are below the map's size, so indexing by slot stays in range whatever order the map is
    // walked in.
    bound.resize_initialized(map.size(), LegacyBoundCurve{});
    animatedTransforms.clear();
    channelMask = 0;
    // The transforms animated so far, kept aside rather than flagged on the
    // transforms, so that nothing is left marked when binding stops.
    dynamic_array<Transform*> marks(kMemTempAlloc);
    GenericAnimationBindingCache* registry = GetGenericAnimationBindingCache();

    for (const auto& [id, slot] : map)
    {
        LegacyBoundCurve& record = bound[std::size_t(slot)];
        // Cleared before binding, because the registry expects an output with no type and target,
        // and because a slot skipped below must read as unbound.
        record = LegacyBoundCurve{};
        Transform* target = FindTarget(root, id.path);
        GameObject* gameObject = target != nullptr ? target->GetGameObjectPtr() : nullptr;
        if (target == nullptr || gameObject == nullptr)
            continue;
        BoundCurve& curve = record.bound;
        bool resolved = false;
        if (id.classID == kMaterialClassID)
        {
            // The identifier names the material class, yet a material is no component: the
            // property is bound through the renderer on the same game object, and without one the
            // slot stays unbound.
            auto* renderer = static_cast<Renderer*>(gameObject->QueryComponentByClassID(kRendererClassID));
            resolved = renderer != nullptr && BindMaterialAttribute(*renderer, id.attribute, curve);
        }
        else if (id.classID == kTransformClassID)
        {
            resolved = BindOnTransform(cache, *target, id.attribute, curve);
        }
        else if (id.classID == kGameObjectClassID)
        {
            resolved = BindOnGameObject(cache, *gameObject, id.attribute, curve);
        }
        else if (registry != nullptr)
        {
            GenericBinding binding;
            // The registry works on hashed records, so the texts are converted first. A curve
            // without a script passes 0 as the script's id.
            registry->CreateGenericBinding(id.path, id.classID, id.script != nullptr ? id.script->GetInstanceID() : 0,
                                           id.attribute, false, binding);
            resolved = registry->BindGenericBinding(binding, *target, curve) != -1;
        }
        if (!resolved)
        {
            // Back to the default record, so that an unresolved slot reads as unbound and
            // SetLegacyFloatValue turns it down.
            record = LegacyBoundCurve{};
            continue;
        }
        if (id.classID == kTransformClassID)
        {
            // Reached only by resolved curves, so a misspelt attribute neither marks its transform
            // nor sets a channel.
            marks.push_back(target);
            // Prefixes, so that "m_LocalPosition.x" counts like the whole channel. Quaternion and
            // euler curves share the rotation bit; position plus scale gives 1 | 8 = 9.
            if (StartsWith(id.attribute, "m_LocalRotation") || StartsWith(id.attribute, "m_LocalEuler"))
                channelMask |= kLegacyChannelRotation;
            if (StartsWith(id.attribute, "m_LocalPosition"))
                channelMask |= kLegacyChannelPosition;
            if (StartsWith(id.attribute, "m_LocalScale"))
                channelMask |= kLegacyChannelScale;
        }
        record.targetInstanceID = curve.targetObject != nullptr ? curve.targetObject->GetInstanceID() : 0;
    }

    // IsMarked searches this list by halving, so the sort must come before the walk. A transform
    // with several curves appears several times, which changes nothing.
    std::sort(marks.begin(), marks.end());
    CollectTopMostAnimated(root, marks, animatedTransforms);
}

// With equal sizes the existing bindings are left as they are.
void CompactBoundCurves(const CurveIDMap& map, dynamic_array<LegacyBoundCurve>& bound)
{
    if (bound.size() != map.size())
        bound.resize_initialized(map.size(), LegacyBoundCurve{});
}

bool SetLegacyFloatValue(const LegacyBoundCurve& record, float value)
{
    const BoundCurve& bound = record.bound;
    // Unbound slots are turned down first, before any other field of the record is interpreted.
    if (bound.targetType == 0)
        return false;
    if (!std::isfinite(value))
    {
        // The shared writer refuses it and says so once.
        BoundCurveSetFloat(bound, value);
        return false;
    }
    // A custom binding gives targetType its own meaning, so the reference and material tests below
    // must not be applied to it.
    const bool custom = bound.customBinding != nullptr;
    if (!custom && (bound.targetType == kTargetMaterialReference || bound.targetType == kTargetSpriteReference))
        return false;
    if (bound.targetType < kFirstMaterialKind || custom)
    {
        BoundCurveSetFloat(bound, value);
        return true;
    }
    // 0x1000005B comes apart into kind 11, property id 5 and component 1, the reverse of the
    // packing in BindMaterialAttribute.
    const std::uint32_t kind = bound.targetType & 0xFu;
    const std::int32_t id = std::int32_t((bound.targetType >> kPropertyIDShift) & kPropertyIDMask);
    const int component = int(bound.targetType >> kComponentShift);
    const auto index = int(reinterpret_cast<std::intptr_t>(bound.targetPtr));
    auto* renderer = static_cast<Renderer*>(bound.targetObject);
    // The index was not checked against the renderer when binding, and the material count can
    // change afterwards, so it is tested on each write.
    if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount() || kind > kMaterialScaleOffset)
        return false;
    // An empty slot has no material to make an instance of.
    if (DereferenceInstanceID(renderer->GetMaterial(index)) == nullptr)
        return false;
    Material* material = renderer->GetMaterialInstance(index, 0);
    if (material == nullptr)
        return false;
    // The component selects one of four values for the scale-offset and vector kinds; the float
    // kind has none and ignores it.
    if (kind == kMaterialScaleOffset)
        material->SetTextureScaleAndOffsetIndexed(id, component, value);
    else if (kind == kMaterialVector)
        material->SetColorIndexed(id, component, value);
    else
        material->SetFloat(id, value);
    return true;
}
