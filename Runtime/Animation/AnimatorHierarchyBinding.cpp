/*
 * Binds the values that animation clips and controllers drive to the transforms and components
 * under a root, and builds the records that hold those bindings. Each create function walks the
 * hierarchy once, giving each transform a path hash and an avatar index, then resolves bindings
 * against that list. Full hierarchies take poses and defaults from the scene, while optimized ones
 * take transform values from the avatar's own pose. Each record registers itself with the event
 * manager as callback data, so destroyed targets are cleared in place. The matching destroy
 * function must therefore run before the allocator's memory goes, as it unhooks those callbacks
 * first.
 */
#include "Runtime/Animation/AnimatorHierarchyBinding.h"

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/AvatarEvaluation.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <new>

namespace
{
constexpr int kSkinnedMeshRendererClassID = 137;
// Channel numbers of the transform bindings, stored as they are in BoundCurve::targetType.
// Quaternion and euler are separate channels that share the rotation value list.
constexpr std::uint32_t kPosition = 1;
constexpr std::uint32_t kQuaternion = 2;
constexpr std::uint32_t kScale = 3;
constexpr std::uint32_t kEuler = 4;
// Absolute difference allowed per component, whatever the channel: the same figure serves
// positions, quaternion components, scales and euler degrees.
constexpr float kConstantTolerance = 0.00001f;
constexpr float kRadiansToDegrees = 57.295776f;

// One transform met by the walk, with the hash of its path from the root. The index is -1 when the
// avatar has no entry for that path.
struct Visited
{
    std::uint32_t path;
    Transform* transform;
    std::int32_t index;
};

// The name that goes into path hashes; a transform without a game object adds an empty name.
const char* NameOf(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// The register is the running hash before its final complement, so a child's path can be carried
// on from its parent's without hashing the whole path again. The entry is pushed before its
// children are visited, which puts parents first in the list.
template <class IndexOf>
void VisitFrom(Transform& transform, std::uint32_t pathRegister, const IndexOf& indexOf,
               dynamic_array<Visited>& out)
{
    const std::uint32_t path = ~pathRegister;
    out.push_back(Visited{path, &transform, indexOf(path)});
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        // Siblings each start from this transform's register, so this relies on AppendPathHash
        // returning the extended value and leaving the one it is given unchanged.
        Transform& child = *transform.GetChild(i);
        VisitFrom(child, AppendPathHash(&pathRegister, NameOf(child)), indexOf, out);
    }
}

// Depth first, children in their order, with skeleton node indices or, for
// optimized hierarchies, positions in the avatar's list of name ids.
dynamic_array<Visited> Visit(Transform& root, const rotavex::AvatarConstant& avatar, bool byNameID)
{
    // The list holds plain transform pointers in temporary memory, so it serves only while the
    // bindings are being built and the hierarchy stays as it is.
    dynamic_array<Visited> visited(kMemTempAlloc);
    const rotavex::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    VisitFrom(
        root, kRootPathRegister,
        [&](std::uint32_t path) -> std::int32_t {
            if (!byNameID)
                return skeleton != nullptr ? rotavex::SkeletonFindNode(skeleton, path) : -1;
            const std::uint32_t* ids = avatar.m_AvatarIdArray.Get();
            // Linear search where the first equal id wins; a missing list or an unknown path gives
            // -1.
            for (std::uint32_t i = 0; ids != nullptr && i < avatar.m_AvatarIdCount; ++i)
                if (ids[i] == path)
                    return std::int32_t(i);
            return -1;
        },
        visited);
    return visited;
}

// When siblings share a name their paths hash alike, and the first one in depth-first order is
// taken. The result points into the list, which must outlive it and must not grow meanwhile.
const Visited* FindVisited(const dynamic_array<Visited>& visited, std::uint32_t path)
{
    for (const Visited& entry : visited)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

// An index of -1 would match the first transform the avatar does not know, so callers must test
// for a negative index before asking.
const Visited* FindVisitedByIndex(const dynamic_array<Visited>& visited, std::int32_t index)
{
    for (const Visited& entry : visited)
        if (entry.index == index)
            return &entry;
    return nullptr;
}

// Null when the allocation fails. Placement new applies the member initialisers, so a fresh record
// has null pointers and zero counts and can be destroyed at any stage of its filling.
template <class T>
T* NewRecord(rotavex::memory::Allocator& alloc)
{
    void* memory = alloc.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
T* NewArray(rotavex::memory::Allocator& alloc, std::size_t count)
{
    // Null stands both for an empty array and for a failed allocation. Callers set the matching
    // count from the pointer, so a failure leaves an empty list and not a count without memory.
    if (count == 0)
        return nullptr;
    void* memory = alloc.Allocate(sizeof(T) * count, alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* array = static_cast<T*>(memory);
    // T() value-initialises, so pointers and integers start at zero and not at whatever the block
    // held.
    for (std::size_t i = 0; i < count; ++i)
        new (array + i) T();
    return array;
}

// Gives back the memory only and runs no destructor, so it suits arrays of plain data.
void Release(void* pointer, rotavex::memory::Allocator& alloc)
{
    if (pointer != nullptr)
        alloc.Deallocate(pointer);
}

// One object is often the target of several bindings, such as position, rotation and scale of one
// transform. The test keeps it to a single registration per record, which a single removal then
// undoes.
void Listen(Object* object, EventCallback callback, void* record)
{
    if (object == nullptr)
        return;
    EventManager& events = GetEventManager();
    if (!events.HasEvent(object, callback, record))
        events.AddEvent(object, callback, record);
}

// Called once per binding, so for a shared target the first call removes the registration and the
// later ones find none. Null targets, such as those cleared on destruction, are passed over.
void StopListening(Object* object, EventCallback callback, void* record)
{
    if (object == nullptr)
        return;
    EventManager& events = GetEventManager();
    if (events.HasEvent(object, callback, record))
        events.RemoveEvent(object, callback, record);
}

// Serves the records of both skeleton create functions: one fills the transforms array, the other
// the exposed one, and the unused list has count 0. Entries are nulled and not removed, since the
// position in transforms is the skeleton node.
void OnSkeletonTargetDestroyed(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kEventObjectDestroyed)
        return;
    auto& record = *static_cast<SkeletonTransformBindings*>(userData);
    for (std::uint32_t i = 0; i < record.nodeCount; ++i)
        if (record.transforms != nullptr && static_cast<Object*>(record.transforms[i]) == sender)
            record.transforms[i] = nullptr;
    for (std::uint32_t i = 0; i < record.exposedCount; ++i)
        if (static_cast<Object*>(record.exposed[i].transform) == sender)
            record.exposed[i].transform = nullptr;
}

// Resets the whole curve and not only its object, so no accessor data for the destroyed target
// stays behind. The entry keeps its place, because the index is also the index of its value.
void ClearTargets(BoundCurve* curves, std::uint32_t count, const Object* sender)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (curves[i].targetObject == sender)
            curves[i] = BoundCurve{nullptr, 0, nullptr, nullptr, 0};
}

void OnAnimatorTargetDestroyed(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kEventObjectDestroyed)
        return;
    auto& record = *static_cast<AnimatorBindings*>(userData);
    ClearTargets(record.transformBindings, record.transformBindingCount, sender);
    for (std::uint32_t i = 0; i < record.transformWriteCount; ++i)
        if (static_cast<Object*>(record.transformWrites[i].transform) == sender)
        {
            // The writes hold their own copy of the transform pointers, so clearing the curves
            // alone would leave a dangling one here. Stamp 0 marks the hierarchy slots as not
            // taken, so the next write works them out again.
            record.transformWrites[i].transform = nullptr;
            record.slotLayoutStamp = 0;
        }
    ClearTargets(record.genericBindings, record.genericBindingCount, sender);
    ClearTargets(record.genericPPtrBindings, record.genericPPtrBindingCount, sender);
}

// True when the avatar has a human skeleton and its table maps this node to a human node; -1 in
// the table means no human counterpart. A negative node, from a transform outside the skeleton, is
// never a human bone.
bool IsHumanBone(const rotavex::AvatarConstant& avatar, std::int32_t node)
{
    if (!rotavex::HumanHasSkeleton(avatar.m_HumanDescription.Get()) || node < 0)
        return false;
    const std::int32_t* toHuman = avatar.m_AvatarToHumanIndices.Get();
    return toHuman != nullptr && std::uint32_t(node) < avatar.m_AvatarToHumanCount && toHuman[node] != -1;
}

// Euler angles are stored as three floats, so only the quaternion channel takes four.
std::uint32_t ComponentCount(std::uint32_t channel)
{
    return channel == kQuaternion ? 4 : 3;
}

// The scene's value of a channel as the union stores its constants.
void ChannelValue(std::uint32_t channel, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                  float out[4])
{
    // Channels of three components leave out[3] as it was, so a caller must read no more than
    // ComponentCount says.
    switch (channel)
    {
    case kPosition:
        out[0] = position.x, out[1] = position.y, out[2] = position.z;
        break;
    case kQuaternion:
        out[0] = rotation.x, out[1] = rotation.y, out[2] = rotation.z, out[3] = rotation.w;
        break;
    case kScale:
        out[0] = scale.x, out[1] = scale.y, out[2] = scale.z;
        break;
    default:
    {
        // The default branch is the euler channel: constants are compared in degrees, so the
        // angles are converted from radians.
        const Vector3f euler = EulerFromQuaternion(rotation, RotationOrder::kYXZ) * kRadiansToDegrees;
        out[0] = euler.x, out[1] = euler.y, out[2] = euler.z;
        break;
    }
    }
}

// The number of transform bindings written every frame: the animated ones,
// then every constant one up to the last that differs from the scene.
// sceneValue(i, out) gives binding i's scene value, false when it has none.
template <class SceneValue>
std::uint32_t CountWrittenTransformBindings(const AnimationSetBindings& set, const SceneValue& sceneValue)
{
    // With 5 animated bindings out of 9, the constants are 5 to 8. If only 6 differs, the result
    // is 7: binding 5 is written although it matches, since the kept ones must be a prefix, and 7
    // and 8 are dropped. If none differs the result stays 5.
    std::uint32_t result = set.animatedTransformCount;
    std::uint32_t offset = 0;
    for (std::uint32_t i = set.animatedTransformCount; i < set.transformBindingCount; ++i)
    {
        const std::uint32_t components = ComponentCount(set.transformBindings[i].channel);
        const float* stored = set.constantValues + offset;
        // The constants lie packed, three or four floats per binding, so the offset has to move on
        // even for a binding that is then skipped; otherwise each later one would be compared with
        // its neighbour's values.
        offset += components;
        float scene[4] = {};
        // A binding whose constants run past the stored values, or that has no scene value, does
        // not extend the result by itself. It is still kept when a later one differs.
        if (offset > set.constantValueCount || !sceneValue(i, scene))
            continue;
        for (std::uint32_t c = 0; c < components; ++c)
            if (std::fabs(stored[c] - scene[c]) > kConstantTolerance)
                result = i + 1;
    }
    return result;
}

// Euler and quaternion bindings both land in rotation, just as ChannelCounters counts them
// together; the two must agree, or a node would read another binding's value.
std::int32_t* ChannelField(rotavex::TransformBinding& binding, std::uint32_t channel)
{
    if (channel == kPosition)
        return &binding.position;
    if (channel == kScale)
        return &binding.scale;
    return &binding.rotation;
}

// Each channel list's running index for the transform bindings in order.
struct ChannelCounters
{
    std::int32_t position = 0;
    std::int32_t rotation = 0;
    std::int32_t scale = 0;

    // The returned index is the binding's place in its channel's value list. Channels 1, 2, 1, 4,
    // 3 in turn give 0, 0, 1, 1, 0, as the euler binding follows the quaternion one in the
    // rotation list.
    std::int32_t Next(std::uint32_t channel)
    {
        if (channel == kPosition)
            return position++;
        if (channel == kScale)
            return scale++;
        return rotation++;
    }
};

// Returns null only when the record itself cannot be allocated. If one of its arrays fails, the
// record comes back with that array null and its count 0.
ControllerBindings* CreateControllerBindings(const AnimationSetBindings& set, const rotavex::AvatarConstant& avatar,
                                             const rotavex::ControllerConstant* controller, std::uint32_t valueCount,
                                             rotavex::memory::Allocator& alloc)
{
    ControllerBindings* bindings = NewRecord<ControllerBindings>(alloc);
    if (bindings == nullptr)
        return nullptr;
    // These three are kept as pointers and never freed with the record, so the avatar, the
    // controller and the binding set must outlive it.
    bindings->avatar = &avatar;
    bindings->controller = controller;
    bindings->bindings = &set;
    const rotavex::ValueArrayConstant* all = set.clipSet != nullptr ? set.clipSet->genericConstant : nullptr;
    bindings->values = rotavex::CopyValueArrayConstant(all, valueCount, alloc);
    bindings->defaultValues = rotavex::CreateValueArray(bindings->values, alloc);
    const rotavex::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const std::uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    // New entries hold TransformBinding's defaults; the caller fills in the channel indices once
    // it knows which bindings it keeps.
    bindings->nodeChannels = NewArray<rotavex::TransformBinding>(alloc, nodeCount);
    bindings->nodeCount = bindings->nodeChannels != nullptr ? nodeCount : 0;
    // Without a controller there are no layers and no parameters, so the layer list stays empty
    // and the copy plan null.
    if (controller == nullptr)
        return bindings;
    // The map has an entry per parameter of the set's controller; a plan
    // read past a shorter one would copy what the map never named.
    if (set.clipSet != nullptr && set.clipSet->parameterMap != nullptr && !controller->m_Values.IsNull() &&
        controller->m_Values->m_Count <= set.clipSet->parameterCount)
        bindings->parameterCopy = rotavex::CreateValueCopyPlan(bindings->values, controller->m_Values.Get(),
                                                               set.clipSet->parameterMap, alloc);
    bindings->layerRootMotion = NewArray<std::uint8_t>(alloc, controller->m_LayerCount);
    bindings->layerCount = bindings->layerRootMotion != nullptr ? controller->m_LayerCount : 0;
    // The path hash that stands for root motion in a layer's mask. Without a valid motion node it
    // is 0, the hash that ComputeTransformPathHash gives the root itself.
    const std::uint32_t motionID = skeleton != nullptr && avatar.m_MotionNodeIndex >= 0 &&
                                           std::uint32_t(avatar.m_MotionNodeIndex) < skeleton->m_Count
                                       ? skeleton->m_ID[std::size_t(avatar.m_MotionNodeIndex)]
                                       : 0;
    for (std::uint32_t layer = 0; layer < bindings->layerCount; ++layer)
    {
        const rotavex::SkeletonMask* mask = controller->m_LayerArray[layer]->m_SkeletonMask.Get();
        // A layer with no mask, or an empty one, moves the root. Otherwise the first mask entry
        // for the motion node decides by its weight, and a mask that does not list the node keeps
        // the layer from moving it.
        bool moves = mask == nullptr || mask->m_Count == 0;
        for (std::uint32_t e = 0; !moves && mask != nullptr && e < mask->m_Count; ++e)
        {
            if (mask->m_Data[e].m_PathHash == motionID)
            {
                moves = mask->m_Data[e].m_Weight > 0.0f;
                break;
            }
        }
        bindings->layerRootMotion[layer] = moves ? 1 : 0;
    }
    return bindings;
}

void DestroyControllerBindings(ControllerBindings* bindings, rotavex::memory::Allocator& alloc)
{
    if (bindings == nullptr)
        return;
    // The record goes last, because the pointers to free are read from it. The avatar, controller
    // and binding set it points to belong to others and are left alone.
    rotavex::DestroyValueCopyPlan(bindings->parameterCopy, alloc);
    rotavex::DestroyValueArray(bindings->defaultValues, alloc);
    rotavex::DestroyValueArrayConstant(bindings->values, alloc);
    Release(bindings->nodeChannels, alloc);
    Release(bindings->layerRootMotion, alloc);
    alloc.Deallocate(bindings);
}

// Writes nothing for a missing list or an index outside it. The sign is tested before the cast,
// which would turn -1 into a huge index.
void SetFloat4(rotavex::math::float4* values, std::uint32_t count, std::int32_t index, float x, float y, float z, float w)
{
    if (values != nullptr && index >= 0 && std::uint32_t(index) < count)
        values[index] = rotavex::math::float4{x, y, z, w};
}

// Scene values of the bound floats and references, then the controller
// parameters' defaults over the floats that drive them.
void ReadValueDefaults(const AnimationSetBindings& set, const AnimatorBindings& record,
                       const rotavex::ControllerConstant* controller)
{
    rotavex::ValueArray* defaults =
        record.controllerBindings != nullptr ? record.controllerBindings->defaultValues : nullptr;
    if (defaults == nullptr)
        return;
    // Float binding i owns float value i, so the loop stops at the shorter of the two. A curve
    // with neither an object nor a custom binding is not read, and its default stays as the array
    // was created.
    for (std::uint32_t i = 0; i < record.genericBindingCount && i < defaults->m_FloatCount; ++i)
        if (record.genericBindings[i].targetObject != nullptr || record.genericBindings[i].customBinding != nullptr)
            defaults->m_FloatValues[i] = BoundCurveGetFloat(record.genericBindings[i]);
    for (std::uint32_t i = 0; i < record.genericPPtrBindingCount && i < defaults->m_IntCount; ++i)
        if (record.genericPPtrBindings[i].targetObject != nullptr)
            defaults->m_IntValues[i] = BoundCurveGetPPtr(record.genericPPtrBindings[i]);
    const rotavex::ClipBindingSet* clipSet = set.clipSet;
    if (controller == nullptr || clipSet == nullptr || controller->m_Values.IsNull() ||
        controller->m_DefaultValues.IsNull())
        return;
    const rotavex::ValueArrayConstant& parameters = *controller->m_Values;
    const rotavex::ValueArray& parameterDefaults = *controller->m_DefaultValues;
    // This runs after the scene values so that a parameter's default replaces what the scene gave.
    // With parameterMap[2] equal to 5, the default of parameter 2 goes into float value 5.
    for (std::uint32_t p = 0; p < clipSet->parameterCount && p < parameters.m_Count; ++p)
    {
        const std::int32_t floatIndex = clipSet->parameterMap[p];
        const rotavex::ValueConstant& parameter = parameters.m_ValueArray[p];
        // Passes over parameters that no curve drives (a negative index), those that are not
        // floats, and indices outside either value array.
        if (floatIndex < 0 || std::uint32_t(floatIndex) >= defaults->m_FloatCount ||
            parameter.m_Type != rotavex::kFloatType || parameter.m_Index >= parameterDefaults.m_FloatCount)
            continue;
        defaults->m_FloatValues[floatIndex] = parameterDefaults.m_FloatValues[parameter.m_Index];
    }
}

AnimatorBindings* NewAnimatorBindings(const AnimationSetBindings& set, rotavex::memory::Allocator& alloc)
{
    AnimatorBindings* record = NewRecord<AnimatorBindings>(alloc);
    if (record == nullptr)
        return nullptr;
    // The curves start out unbound, one per binding of the set. BindGenericValues fills in those
    // whose transform is found, and the others keep their place so that value indices still match.
    record->genericBindings = NewArray<BoundCurve>(alloc, set.floatBindingCount);
    record->genericBindingCount = record->genericBindings != nullptr ? set.floatBindingCount : 0;
    record->genericPPtrBindings = NewArray<BoundCurve>(alloc, set.pptrBindingCount);
    record->genericPPtrBindingCount = record->genericPPtrBindings != nullptr ? set.pptrBindingCount : 0;
    return record;
}

// Binds the float and object-reference bindings on the transforms that
// transformOf(path hash) gives (null: unbound).
template <class TransformOf>
void BindGenericValues(const AnimationSetBindings& set, AnimatorBindings& record, const TransformOf& transformOf)
{
    // Without a binding cache no curve gets bound. The target ends are worked out below in either
    // case, because the writers stop at them.
    if (GenericAnimationBindingCache* registry = GetGenericAnimationBindingCache())
    {
        for (std::uint32_t i = 0; i < record.genericBindingCount; ++i)
            if (Transform* transform = transformOf(set.floatBindings[i].path))
                registry->BindGenericBinding(set.floatBindings[i], *transform, record.genericBindings[i]);
        for (std::uint32_t i = 0; i < record.genericPPtrBindingCount; ++i)
            if (Transform* transform = transformOf(set.pptrBindings[i].path))
                registry->BindPPtrBinding(set.pptrBindings[i], *transform, record.genericPPtrBindings[i]);
    }
    NoteGenericTargetEnds(record);
}

void ListenToTargets(AnimatorBindings& record)
{
    // The event manager keeps the address of the record, so the record must stay where it is until
    // DestroyAnimatorBindings has removed these registrations. Unbound curves have a null target,
    // which Listen ignores.
    for (const auto& [curves, count] : {std::pair{record.transformBindings, record.transformBindingCount},
                                        std::pair{record.genericBindings, record.genericBindingCount},
                                        std::pair{record.genericPPtrBindings, record.genericPPtrBindingCount}})
        for (std::uint32_t i = 0; i < count; ++i)
            Listen(curves[i].targetObject, &OnAnimatorTargetDestroyed, &record);
}
} // namespace

std::uint32_t ComputeTransformPathHash(const Transform& root, const Transform& transform)
{
    // The root's own name is not part of a path, so a direct child hashes from its own name alone.
    if (&transform == &root)
        return 0;
    // Parents can only be followed upwards while the hash runs from the root down, so the chain is
    // gathered first and read backwards. For Spine under Hips under the root it holds Spine, Hips
    // and hashes Hips, then Spine. A transform that is not below the root is hashed from its
    // topmost ancestor.
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = &transform; t != nullptr && t != &root; t = t->GetParent())
        chain.push_back(t);
    std::uint32_t r = kRootPathRegister;
    for (std::size_t i = chain.size(); i-- > 0;)
        r = AppendPathHash(&r, NameOf(*chain[i]));
    return ~r;
}

SkeletonTransformBindings* CreateSkeletonTransformBindings(Transform& root, const rotavex::AvatarConstant& avatar,
                                                           rotavex::memory::Allocator& alloc)
{
    SkeletonTransformBindings* record = NewRecord<SkeletonTransformBindings>(alloc);
    if (record == nullptr)
        return nullptr;
    const GameObject* rootObject = root.GetGameObjectPtr();
    record->rootGameObject = rootObject != nullptr ? rootObject->GetInstanceID() : 0;
    const rotavex::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // An avatar without skeleton nodes still gets a record, with the root's instance id and empty
    // lists, so null means only a failed allocation.
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return record;
    record->transforms = NewArray<Transform*>(alloc, skeleton->m_Count);
    record->nodeCount = record->transforms != nullptr ? skeleton->m_Count : 0;
    const dynamic_array<Visited> visited = Visit(root, avatar, false);

    // The human's nodes: the first with its ancestors, and every other.
    dynamic_array<std::uint8_t> wanted(kMemTempAlloc);
    wanted.resize_initialized(record->nodeCount, 0);
    const std::int32_t* humanNodes = avatar.m_HumanToAvatarIndices.Get();
    for (std::uint32_t h = 0; humanNodes != nullptr && h < avatar.m_HumanToAvatarCount; ++h)
    {
        std::int32_t node = humanNodes[h];
        if (node < 0 || std::uint32_t(node) >= record->nodeCount)
            continue;
        wanted[std::size_t(node)] = 1;
        // Only the first human node climbs to the top of the skeleton. If it is node 3 with parent
        // 1, whose parent is 0, then 3, 1 and 0 are marked, and the parent id -1 of node 0 ends
        // the loop.
        while (h == 0 && node >= 0 && std::uint32_t(node) < record->nodeCount)
        {
            wanted[std::size_t(node)] = 1;
            node = skeleton->m_Node[std::size_t(node)].m_ParentId;
        }
    }
    for (const Visited& entry : visited)
    {
        if (entry.index < 0 || std::uint32_t(entry.index) >= record->nodeCount || wanted[std::size_t(entry.index)] == 0)
            continue;
        Transform*& slot = record->transforms[entry.index];
        // Transforms with equal paths find the same node; the first in depth-first order keeps it.
        if (slot == nullptr)
        {
            slot = entry.transform;
            record->boundMask = 3;
        }
    }

    record->pose = rotavex::CreateSkeletonPose(skeleton, alloc);
    for (std::uint32_t node = 0; node < record->nodeCount; ++node)
    {
        Transform* transform = record->transforms[node];
        if (transform == nullptr)
            continue;
        // The pose may have failed to allocate, and the transforms are bound and listened to all
        // the same. Only translation and rotation are read from the scene; the scale stays as
        // CreateSkeletonPose set it.
        if (record->pose != nullptr && node < record->pose->m_Count)
        {
            const Vector3f t = transform->GetLocalPosition();
            const Quaternionf q = transform->GetLocalRotation();
            record->pose->m_X[node].t = rotavex::math::float4{t.x, t.y, t.z, 0.0f};
            record->pose->m_X[node].q = rotavex::math::float4{q.x, q.y, q.z, q.w};
        }
        Listen(transform, &OnSkeletonTargetDestroyed, record);
    }
    return record;
}

SkeletonTransformBindings* CreateExposedTransformBindings(Transform& root, const rotavex::AvatarConstant& avatar,
                                                          rotavex::memory::Allocator& alloc)
{
    SkeletonTransformBindings* record = NewRecord<SkeletonTransformBindings>(alloc);
    if (record == nullptr)
        return nullptr;
    const GameObject* rootObject = root.GetGameObjectPtr();
    record->rootGameObject = rootObject != nullptr ? rootObject->GetInstanceID() : 0;
    const rotavex::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const dynamic_array<Visited> visited = Visit(root, avatar, true);
    dynamic_array<ExposedTransform> kept(kMemTempAlloc);
    for (const Visited& entry : visited)
    {
        // The walk covers the whole hierarchy, but only direct children of the root can be
        // exposed, so deeper transforms are dropped here.
        if (entry.transform->GetParent() != &root)
            continue;
        // Both indices start as the transform's own. A skinned mesh whose root bone is found in
        // the skeleton then replaces the second one.
        ExposedTransform exposed{entry.transform, entry.index, entry.index};
        GameObject* gameObject = entry.transform->GetGameObjectPtr();
        auto* skin = gameObject != nullptr ? static_cast<SkinnedMeshRenderer*>(
                                                 gameObject->QueryComponentByClassID(kSkinnedMeshRendererClassID))
                                           : nullptr;
        const Mesh* mesh = skin != nullptr ? skin->GetMesh() : nullptr;
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0 && skeleton != nullptr)
        {
            const std::int32_t node = rotavex::SkeletonFindNode(skeleton, mesh->GetRootBoneNameHash());
            if (node >= 0)
                exposed.skinRootIndex = node;
        }
        // Tests the skin's index and not the transform's own: a skin whose path the avatar does
        // not know is kept with skeletonIndex -1 when its root bone is found, say at node 4. A
        // transform with neither is left out.
        if (exposed.skinRootIndex != -1)
            kept.push_back(exposed);
    }
    // The children are gathered in a temporary list first, because the array is allocated once at
    // its final size.
    record->exposed = NewArray<ExposedTransform>(alloc, kept.size());
    record->exposedCount = record->exposed != nullptr ? std::uint32_t(kept.size()) : 0;
    for (std::uint32_t i = 0; i < record->exposedCount; ++i)
    {
        record->exposed[i] = kept[i];
        Listen(kept[i].transform, &OnSkeletonTargetDestroyed, record);
    }
    return record;
}

void DestroySkeletonTransformBindings(SkeletonTransformBindings* bindings, rotavex::memory::Allocator& alloc)
{
    if (bindings == nullptr)
        return;
    // Callbacks go before the memory, since a target destroyed later would otherwise call back
    // into a freed record.
    for (std::uint32_t i = 0; i < bindings->nodeCount; ++i)
        StopListening(bindings->transforms[i], &OnSkeletonTargetDestroyed, bindings);
    for (std::uint32_t i = 0; i < bindings->exposedCount; ++i)
        StopListening(bindings->exposed[i].transform, &OnSkeletonTargetDestroyed, bindings);
    Release(bindings->transforms, alloc);
    Release(bindings->exposed, alloc);
    rotavex::DestroySkeletonPose(bindings->pose, alloc);
    alloc.Deallocate(bindings);
}

AnimatorBindings* CreateAnimatorBindings(const AnimationSetBindings& set, Transform& root,
                                         const rotavex::AvatarConstant& avatar,
                                         const rotavex::ControllerConstant* controller, bool skipConstants,
                                         rotavex::memory::Allocator& alloc)
{
    AnimatorBindings* record = NewAnimatorBindings(set, alloc);
    if (record == nullptr)
        return nullptr;
    // The targets below point into this list, so it has to live, unchanged, until the end of the
    // function.
    const dynamic_array<Visited> visited = Visit(root, avatar, false);

    // The transform and node of each transform binding; a human bone is
    // the humanoid pose's to drive.
    dynamic_array<const Visited*> targets(kMemTempAlloc);
    for (std::uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        const Visited* entry = FindVisited(visited, set.transformBindings[i].path);
        if (entry != nullptr && IsHumanBone(avatar, entry->index))
            entry = nullptr;
        // A null is pushed as well, so that targets[i] belongs to binding i throughout.
        targets.push_back(entry);
    }

    std::uint32_t kept = set.transformBindingCount;
    if (skipConstants)
    {
        kept = CountWrittenTransformBindings(set, [&](std::uint32_t i, float out[4]) {
            if (targets[i] == nullptr)
                return false;
            // Constants are compared with the transform's present local values, so the outcome
            // holds for the scene as it is at this moment.
            const Transform& transform = *targets[i]->transform;
            ChannelValue(set.transformBindings[i].channel, transform.GetLocalPosition(),
                         transform.GetLocalRotation(), transform.GetLocalScale(), out);
            return true;
        });
        // True when no constant binding needs writing. Without skipConstants the flag stays false,
        // as nothing was compared.
        record->constantsMatch = kept == set.animatedTransformCount;
    }

    record->transformBindings = NewArray<BoundCurve>(alloc, kept);
    record->transformBindingCount = record->transformBindings != nullptr ? kept : 0;
    ChannelCounters channels;
    dynamic_array<std::int32_t> channelIndex(kMemTempAlloc);
    for (std::uint32_t i = 0; i < record->transformBindingCount; ++i)
    {
        const std::uint32_t channel = set.transformBindings[i].channel;
        // The index is taken before the target is tested: an unbound binding still has its value
        // in the channel's list, and skipping it would shift those after it.
        const std::int32_t index = channels.Next(channel);
        channelIndex.push_back(index);
        BoundCurve& bound = record->transformBindings[i];
        bound.targetType = channel;
        bound.targetObject = targets[i] != nullptr ? targets[i]->transform : nullptr;
        // From here on the binding has a transform. Unbound ones, human bones among them, set no
        // mask bits and no root index.
        if (bound.targetObject == nullptr)
            continue;
        record->bindingMask |= 3;
        if (channel == kScale)
            record->bindingMask |= 8;
        if (targets[i]->transform == &root)
        {
            if (channel == kPosition)
                record->rootPositionIndex = index;
            else if (channel == kScale)
                record->rootScaleIndex = index;
            else
                record->rootRotationIndex = index;
        }
    }

    // Looks the path up again and not in targets, so a float or reference on a human bone is
    // bound; only the bone's transform channels are left to the humanoid pose.
    BindGenericValues(set, *record, [&](std::uint32_t path) -> Transform* {
        const Visited* entry = FindVisited(visited, path);
        return entry != nullptr ? entry->transform : nullptr;
    });

    const std::uint32_t unionValues =
        set.clipSet != nullptr && set.clipSet->genericConstant != nullptr ? set.clipSet->genericConstant->m_Count : 0;
    // The union's value count less the transform bindings that were dropped: 50 values with 30
    // transform bindings, of which 24 are kept, make 44.
    record->controllerBindings = CreateControllerBindings(
        set, avatar, controller, unionValues - set.transformBindingCount + record->transformBindingCount, alloc);
    ControllerBindings* controllerBindings = record->controllerBindings;
    if (controllerBindings != nullptr)
    {
        rotavex::ValueArray* defaults = controllerBindings->defaultValues;
        for (std::uint32_t i = 0; i < record->transformBindingCount; ++i)
        {
            const BoundCurve& bound = record->transformBindings[i];
            if (bound.targetObject == nullptr)
                continue;
            // A transform outside the avatar's skeleton has node -1: it feeds no node channel, yet
            // its defaults are still read from the scene below.
            const std::int32_t node = targets[i]->index;
            if (node >= 0 && std::uint32_t(node) < controllerBindings->nodeCount)
                *ChannelField(controllerBindings->nodeChannels[node], bound.targetType) = channelIndex[i];
            if (defaults == nullptr)
                continue;
            const auto& transform = *static_cast<const Transform*>(bound.targetObject);
            if (bound.targetType == kPosition)
            {
                const Vector3f t = transform.GetLocalPosition();
                SetFloat4(defaults->m_PositionValues.Get(), defaults->m_PositionCount, channelIndex[i], t.x, t.y,
                          t.z, 0.0f);
            }
            else if (bound.targetType == kScale)
            {
                const Vector3f s = transform.GetLocalScale();
                SetFloat4(defaults->m_ScaleValues.Get(), defaults->m_ScaleCount, channelIndex[i], s.x, s.y, s.z,
                          1.0f);
            }
            else
            {
                // Also reached for euler bindings, whose default is thus stored as a quaternion,
                // like the rest of the rotation list.
                const Quaternionf q = transform.GetLocalRotation();
                SetFloat4(defaults->m_QuaternionValues.Get(), defaults->m_QuaternionCount, channelIndex[i], q.x,
                          q.y, q.z, q.w);
            }
        }
    }
    // Works from the finished transform bindings, so it comes after they are filled. The defaults
    // are read last, since they need both the bound curves and the controller's value array.
    BuildTransformWrites(*record, alloc);
    ListenToTargets(*record);
    ReadValueDefaults(set, *record, controller);
    return record;
}

AnimatorBindings* CreateOptimizedAnimatorBindings(const AnimationSetBindings& set, Transform& root,
                                                  const rotavex::AvatarConstant& avatar,
                                                  const rotavex::ControllerConstant* controller,
                                                  const SkeletonTransformBindings& exposed, bool skipConstants,
                                                  rotavex::memory::Allocator& alloc)
{
    AnimatorBindings* record = NewAnimatorBindings(set, alloc);
    if (record == nullptr)
        return nullptr;
    // The record of an optimized hierarchy gets no bound transform curves or transform writes; its
    // channels reach the skeleton nodes through nodeChannels. The walk serves the float and
    // reference targets.
    const dynamic_array<Visited> visited = Visit(root, avatar, true);
    const rotavex::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const rotavex::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    auto nodeOf = [&](std::uint32_t path) {
        return skeleton != nullptr ? rotavex::SkeletonFindNode(skeleton, path) : -1;
    };

    std::uint32_t kept = set.transformBindingCount;
    if (skipConstants)
    {
        kept = CountWrittenTransformBindings(set, [&](std::uint32_t i, float out[4]) {
            const std::int32_t node = nodeOf(set.transformBindings[i].path);
            // Most nodes need no transform in the scene here, so constants are compared with the
            // avatar's default pose. A path without a node, or a node past the pose's end, has no
            // value to compare.
            if (node < 0 || pose == nullptr || std::uint32_t(node) >= pose->m_Count)
                return false;
            const rotavex::xform& x = pose->m_X[std::size_t(node)];
            ChannelValue(set.transformBindings[i].channel, Vector3f(x.t.x, x.t.y, x.t.z),
                         Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z), out);
            return true;
        });
        record->constantsMatch = kept == set.animatedTransformCount;
    }

    BindGenericValues(set, *record, [&](std::uint32_t path) -> Transform* {
        const std::int32_t node = nodeOf(path);
        const Visited* entry = node >= 0 ? FindVisitedByIndex(visited, node) : nullptr;
        return entry != nullptr ? entry->transform : nullptr;
    });

    const std::uint32_t unionValues =
        set.clipSet != nullptr && set.clipSet->genericConstant != nullptr ? set.clipSet->genericConstant->m_Count : 0;
    record->controllerBindings =
        CreateControllerBindings(set, avatar, controller, unionValues - set.transformBindingCount + kept, alloc);
    ControllerBindings* controllerBindings = record->controllerBindings;
    if (controllerBindings != nullptr)
    {
        ChannelCounters channels;
        for (std::uint32_t i = 0; i < kept; ++i)
        {
            const AnimationSetTransformBinding& binding = set.transformBindings[i];
            // Counted for each kept binding, with or without a node, so that indices match the
            // places in the channel's value list.
            const std::int32_t index = channels.Next(binding.channel);
            const std::int32_t node = nodeOf(binding.path);
            if (node >= 0 && std::uint32_t(node) < controllerBindings->nodeCount)
                *ChannelField(controllerBindings->nodeChannels[node], binding.channel) = index;
        }
        // The defaults are copied from the pose for all nodes at once, so a pose shorter than the
        // node list is not used.
        if (controllerBindings->defaultValues != nullptr && pose != nullptr &&
            pose->m_Count >= controllerBindings->nodeCount)
            rotavex::PoseToValuesByBinding(controllerBindings->nodeCount, pose, controllerBindings->nodeChannels,
                                           controllerBindings->defaultValues);
    }

    // Scale animated on a node or above it, per exposed transform.
    const std::uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    dynamic_array<std::uint8_t> marks(kMemTempAlloc);
    marks.resize_initialized(nodeCount, 0);
    // Goes over all transform bindings and not only the kept ones, so a constant scale that was
    // dropped as matching still marks its node.
    for (std::uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        const std::int32_t node = nodeOf(set.transformBindings[i].path);
        if (set.transformBindings[i].channel == kScale && node >= 0)
            marks[std::size_t(node)] = 1;
    }
    // One pass carries the marks down, as it relies on parents having lower indices than their
    // children. In a chain 0, 1, 2, 3 with scale animated on 1, nodes 2 and 3 get marked too. If 2
    // is a human bone its mark is cleared, and 3 then stays unmarked unless its own scale is
    // animated.
    for (std::uint32_t node = 1; node < nodeCount; ++node)
    {
        const std::int32_t parent = skeleton->m_Node[node].m_ParentId;
        if (IsHumanBone(avatar, std::int32_t(node)))
            marks[node] = 0;
        else if (parent >= 0 && marks[std::size_t(parent)] != 0)
            marks[node] = 1;
    }
    record->scaleAnimated = NewArray<std::uint8_t>(alloc, exposed.exposedCount);
    record->scaleAnimatedCount = record->scaleAnimated != nullptr ? exposed.exposedCount : 0;
    for (std::uint32_t i = 0; i < record->scaleAnimatedCount; ++i)
    {
        // An exposed skin known only by its root bone has skeletonIndex -1 and gets 0.
        const std::int32_t node = exposed.exposed[i].skeletonIndex;
        record->scaleAnimated[i] = node >= 0 && std::uint32_t(node) < nodeCount ? marks[std::size_t(node)] : 0;
    }

    ListenToTargets(*record);
    ReadValueDefaults(set, *record, controller);
    return record;
}

void DestroyAnimatorBindings(AnimatorBindings* bindings, rotavex::memory::Allocator& alloc)
{
    if (bindings == nullptr)
        return;
    // Every target is unhooked before anything is freed, as the callback would write into these
    // arrays. The counts are 0 wherever an array is null, so a partly filled record passes through
    // as well.
    for (const auto& [curves, count] : {std::pair{bindings->transformBindings, bindings->transformBindingCount},
                                        std::pair{bindings->genericBindings, bindings->genericBindingCount},
                                        std::pair{bindings->genericPPtrBindings, bindings->genericPPtrBindingCount}})
        for (std::uint32_t i = 0; i < count; ++i)
            StopListening(curves[i].targetObject, &OnAnimatorTargetDestroyed, bindings);
    Release(bindings->transformBindings, alloc);
    // The slot table lies in the same block as the writes, so slotWrites needs no release of its
    // own.
    Release(bindings->transformWrites, alloc);
    Release(bindings->genericBindings, alloc);
    Release(bindings->genericPPtrBindings, alloc);
    Release(bindings->scaleAnimated, alloc);
    DestroyControllerBindings(bindings->controllerBindings, alloc);
    alloc.Deallocate(bindings);
}
