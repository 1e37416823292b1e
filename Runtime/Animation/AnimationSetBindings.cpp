/*
 * Merges the curve bindings of a group of animation clips into one sorted list of values and
 * records, for each clip, which of its curves feeds which value. CreateAnimationSetBindings does
 * the work in numbered steps: it collects the distinct bindings in a hash map, sorts them, numbers
 * them per value kind, then fills the shared arrays, the per-clip maps and the value constant from
 * that numbering. The later steps rely on the sorted order and on those per-kind numbers agreeing.
 * The controller variant resolves its clips first and adds layer masks afterwards.
 * DestroyAnimationSetBindings has to receive the allocator that was used for creation.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipValues.h"
#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Containers/LabelledHashMapAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr std::uint16_t kTransformClassID = 4;
constexpr std::uint16_t kAnimatorClassID = 95;
// Animator bindings with this custom type are kept in the union but get kLastType, so they take no
// value slot and no clip map entry.
constexpr std::uint8_t kMuscleCustomType = 8;
constexpr std::uint32_t kPosition = 1;
constexpr std::uint32_t kQuaternion = 2;
constexpr std::uint32_t kScale = 3;
constexpr std::uint32_t kEuler = 4;
// The first named animator values are the root motion's.
constexpr std::uint32_t kMotionValueCount = 7;
// The clip set's integer curve stride.
constexpr std::int32_t kIntCurveStride = 4;

// Tracks one binding across the clips. It moves from kNotSeen to kConstant or kAnimated, and
// kAnimated is final: one animated or differing clip is enough to settle it.
enum Constancy : std::uint8_t
{
    kNotSeen = 0,
    kConstant = 2,
    kAnimated = 3,
};

// One distinct binding of the whole clip set. The binding stored is the one met first, so a
// rotation keeps the quaternion or euler attribute of the first clip that has it.
struct UnionEntry
{
    GenericBinding binding;
    std::uint32_t kind = rotavex::kLastType;
    // Slot among the values of the same kind, handed out in sorted order. It stays -1 for entries
    // of kLastType, which step 6 uses to skip them.
    std::int32_t index = -1;
    std::uint8_t constancy = kNotSeen;
    // Four floats hold the widest channel, a quaternion; position, scale and euler fill the first
    // three.
    float constant[4] = {};
};

bool IsRotation(std::uint32_t attribute)
{
    return attribute == kQuaternion || attribute == kEuler;
}

// Folds euler (4) into quaternion (2) so that both forms of a rotation give the same key; other
// attributes pass through unchanged.
std::uint32_t RotationKey(std::uint32_t attribute)
{
    return attribute == kEuler ? kQuaternion : attribute;
}

// Has to agree with BindingEqual: bindings that compare equal must hash alike, hence RotationKey
// here too. Class, script and custom type are left out, which costs some collisions but breaks no
// lookup.
struct BindingHash
{
    std::size_t operator()(const GenericBinding& b) const
    {
        return std::size_t(std::uint32_t(b.path ^ (RotationKey(b.attribute) * 65537u)));
    }
};

// Quaternion and euler channels of one transform are one value; for euler
// channels the custom type carries the rotation order.
struct BindingEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        if (a.path != b.path || a.script != b.script || a.classID != b.classID || a.isPPtrCurve != b.isPPtrCurve)
            return false;
        if (RotationKey(a.attribute) != RotationKey(b.attribute))
            return false;
        // The custom type is ignored between two rotations, so euler channels with different
        // rotation orders, or an euler and a quaternion channel, still share one entry.
        return (IsRotation(a.attribute) && IsRotation(b.attribute)) || a.customType == b.customType;
    }
};

using UnionMap = google::dense_hash_map<GenericBinding, std::size_t, BindingHash, BindingEqual,
                                        LabelledHashMapAllocator<std::pair<const GenericBinding, std::size_t>,
                                                                 kMemTempAlloc>>;

// Accepts attributes 1 to 4 on a transform. Other transform attributes have no position, rotation
// or scale slot, and step 3 gives them kLastType.
bool IsTransformChannel(const GenericBinding& binding)
{
    return binding.classID == kTransformClassID && binding.attribute >= kPosition && binding.attribute <= kEuler;
}

// Ranks position, rotation, scale, then anything else. Both rotation forms share rank 1, so the
// form that a clip happened to use does not affect the order.
int ChannelOrder(std::uint32_t attribute)
{
    if (attribute == kPosition)
        return 0;
    if (IsRotation(attribute))
        return 1;
    if (attribute == kScale)
        return 2;
    return 3;
}

// Strict ordering for the sorted union: non-constant entries first, then transforms before other
// classes. Transforms go by channel and then path; the rest go by class, reference flag, custom
// type, path, script and attribute. Transform entries that differ only in other fields compare as
// equal, and the stable sort leaves those in first-seen order.
bool SortsBefore(const UnionEntry& a, const UnionEntry& b)
{
    const bool aConstant = a.constancy == kConstant;
    const bool bConstant = b.constancy == kConstant;
    // Constant entries must come last, because animatedTransformCount describes a leading run of
    // the transform array. Only transform bindings are ever marked constant, so this test does not
    // split the floats or object references.
    if (aConstant != bConstant)
        return !aConstant;
    const GenericBinding& x = a.binding;
    const GenericBinding& y = b.binding;
    const bool xTransform = x.classID == kTransformClassID;
    const bool yTransform = y.classID == kTransformClassID;
    if (xTransform && yTransform)
    {
        if (ChannelOrder(x.attribute) != ChannelOrder(y.attribute))
            return ChannelOrder(x.attribute) < ChannelOrder(y.attribute);
        return x.path < y.path;
    }
    if (xTransform != yTransform)
        return xTransform;
    if (x.classID != y.classID)
        return x.classID < y.classID;
    if (x.isPPtrCurve != y.isPPtrCurve)
        return x.isPPtrCurve < y.isPPtrCurve;
    if (x.customType != y.customType)
        return x.customType < y.customType;
    if (x.path != y.path)
        return x.path < y.path;
    if (x.script != y.script)
        return x.script < y.script;
    return RotationKey(x.attribute) < RotationKey(y.attribute);
}

// Hands out raw storage without running constructors, so elements must be written before they are
// read. A null result means either a count of zero or a failed allocation, and callers test the
// pointer before writing.
template <class T>
T* AllocateArray(rotavex::memory::Allocator& alloc, std::size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignof(T)));
}

void Release(void* pointer, rotavex::memory::Allocator& alloc)
{
    if (pointer != nullptr)
        alloc.Deallocate(pointer);
}

// Builds a map from value slot to a number taken from the clip, with -1 in each slot until step 6
// fills it. A slot still at -1 means that the clip has no curve for that value.
std::int16_t* NewMap(rotavex::memory::Allocator& alloc, std::uint32_t count)
{
    std::int16_t* map = AllocateArray<std::int16_t>(alloc, count);
    if (map != nullptr)
        std::fill(map, map + count, std::int16_t(-1));
    return map;
}

// A usable clip's runtime curves: streamed, then dense, then constant.
struct ClipCurves
{
    // Null marks an unusable clip; the later loops skip it while its position in the array is
    // kept.
    AnimationClip* clip = nullptr;
    const rotavex::ClipMuscleConstant* muscle = nullptr;
    std::uint32_t animatedCurves = 0;
    std::uint32_t totalCurves = 0;
    const float* constants = nullptr;
};

// Gathers the curve counts, or returns an empty record when the clip, its muscle constant or its
// runtime data is null. With 5 streamed, 2 dense and 3 constant curves, animatedCurves is 7 and
// totalCurves is 10, so curve 8 is read from constants[1].
ClipCurves CurvesOf(AnimationClip* clip)
{
    ClipCurves curves;
    const rotavex::ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    const rotavex::Clip* data = muscle != nullptr ? muscle->m_Clip.Get() : nullptr;
    if (data == nullptr)
        return curves;
    curves.clip = clip;
    curves.muscle = muscle;
    curves.animatedCurves = data->m_StreamedClip.m_CurveCount + data->m_DenseClip.m_CurveCount;
    curves.totalCurves = curves.animatedCurves + data->m_ConstantClip.m_DataCount;
    curves.constants = data->m_ConstantClip.m_Data.Get();
    return curves;
}

// Calls visit(binding, curve index) for every binding whose curves the
// clip's runtime data holds: a binding naming curves past them would read
// beyond its constants, so it and every binding after it stay out.
template <class Visit>
void WalkClipBindings(const ClipCurves& curves, Visit visit)
{
    const dynamic_array<GenericBinding>& bindings = curves.clip->GetBindingConstant().genericBindings;
    // Bindings store no curve number; it follows from the component counts of the bindings before
    // them. A position, a quaternion and a float start at curves 0, 3 and 7. With totalCurves at 7
    // the float fails the check, since 7 + 1 exceeds 7, and the walk ends there.
    std::uint32_t curveIndex = 0;
    for (const GenericBinding& binding : bindings)
    {
        const std::uint32_t components = GetBindingComponentCount(binding);
        if (curveIndex + components > curves.totalCurves)
            return;
        visit(binding, curveIndex);
        curveIndex += components;
    }
}
} // namespace

// Number of consecutive curves that a binding occupies. Curve numbering, the size of the constant
// array and the copies into it all depend on this result, so a change here shifts every later
// curve of a clip.
std::uint32_t GetBindingComponentCount(const GenericBinding& binding)
{
    if (binding.classID != kTransformClassID)
        return 1;
    switch (binding.attribute)
    {
    case kPosition:
    case kScale:
    case kEuler:
        return 3;
    case kQuaternion:
        return 4;
    default:
        return 1;
    }
}

// Returns null only when the result object itself cannot be allocated. If the clip set cannot be
// created, the caller still gets an object, with a null clipSet and none of the arrays built, so
// clipSet has to be checked before use. Null entries in clips are accepted and simply contribute
// nothing.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, std::size_t clipCount,
                                                 std::uint32_t layerCount,
                                                 const rotavex::ValueArrayConstant* parameters,
                                                 rotavex::memory::Allocator& alloc)
{
    void* memory = alloc.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    if (memory == nullptr)
        return nullptr;
    auto* result = new (memory) AnimationSetBindings();
    const std::uint32_t parameterCount = parameters != nullptr ? parameters->m_Count : 0;
    rotavex::ClipBindingSet* set =
        rotavex::CreateClipBindingSet(std::uint32_t(clipCount), layerCount, parameterCount, alloc);
    result->clipSet = set;
    if (set == nullptr)
        return result;
    set->intCurveStride = kIntCurveStride;

    // 1. The clips that take part.
    dynamic_array<ClipCurves> usable(kMemTempAlloc);
    // One record per input clip, usable or not, so index c means the same clip in clips, usable
    // and set->clipBindings.
    usable.resize_initialized(clipCount, ClipCurves{});
    for (std::size_t c = 0; c < clipCount && c < set->clipCount; ++c)
    {
        usable[c] = CurvesOf(clips[c]);
        if (usable[c].clip == nullptr)
            continue;
        set->clipBindings[c].clip = usable[c].clip;
        // Points at the mapping reached through the clip instead of copying it, so the clip has to
        // stay alive as long as the set uses it.
        set->clipBindings[c].objectReferences = &usable[c].clip->GetBindingConstant().pptrCurveMapping;
        for (std::uint32_t v = 0; v < kMotionValueCount; ++v)
            if (usable[c].muscle->m_IndexArray[v] != -1)
                set->hasMotionCurves = 1;
    }

    // 2. The union, with the constancy of the transform channels.
    dynamic_array<UnionEntry> entries(kMemTempAlloc);
    // Holds positions in entries, not pointers, because entries may move its storage as it grows.
    UnionMap map;
    GenericBinding empty;
    empty.path = 0xFFFFFFFFu;
    empty.attribute = 0xFFFFFFFFu;
    // dense_hash_map needs its empty key before the first insert, and that key can never be stored
    // as a real binding. Path and attribute are both set to the highest 32-bit value to keep it
    // apart from real ones.
    map.set_empty_key(empty);
    for (const ClipCurves& curves : usable)
    {
        if (curves.clip == nullptr)
            continue;
        WalkClipBindings(curves, [&](const GenericBinding& binding, std::uint32_t curveIndex) {
            auto found = map.find(binding);
            if (found == map.end())
            {
                UnionEntry entry;
                entry.binding = binding;
                entries.push_back(entry);
                found = map.insert(std::make_pair(binding, entries.size() - 1)).first;
            }
            // Looked up after the push_back above, since a reference taken earlier could be left
            // dangling by the growth.
            UnionEntry& entry = entries[found->second];
            // Constant curves follow the animated ones, so the start index alone decides. With
            // animatedCurves at 7, a position starting at curve 7 is constant and one starting at
            // 4 is not. Bindings of other classes count as animated even when their curve is
            // stored as a constant.
            const bool constant = binding.classID == kTransformClassID && curveIndex >= curves.animatedCurves;
            if (!constant)
            {
                entry.constancy = kAnimated;
                return;
            }
            const float* values = curves.constants + (curveIndex - curves.animatedCurves);
            const std::uint32_t components = GetBindingComponentCount(binding);
            if (entry.constancy == kNotSeen)
            {
                // The first clip supplies the reference value. If a scale is (1, 1, 1) here and in
                // the next clip, the entry stays constant; a third clip with (2, 1, 1) turns it
                // into kAnimated. Clips without the binding have no say.
                entry.constancy = kConstant;
                std::memcpy(entry.constant, values, components * sizeof(float));
            }
            else if (entry.constancy == kConstant &&
                     std::memcmp(entry.constant, values, components * sizeof(float)) != 0)
            {
                // The comparison is bitwise, so 0.0 and -0.0 count as different. That merely gives
                // up the constant shortcut for the entry.
                entry.constancy = kAnimated;
            }
        });
    }

    // 3. The order, 4. the per-kind numbers.
    dynamic_array<std::uint32_t> order(kMemTempAlloc);
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        order.push_back(i);
    // Sorts a list of indices and leaves entries in place, because the map's stored positions are
    // used again in step 6.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return SortsBefore(entries[a], entries[b]); });
    // Ends up as the number of values per kind, and supplies the next free slot while the loop
    // runs.
    std::uint32_t counts[rotavex::kLastType + 1] = {};
    for (const std::uint32_t i : order)
    {
        UnionEntry& entry = entries[i];
        const GenericBinding& binding = entry.binding;
        if (binding.classID == kTransformClassID)
        {
            if (binding.attribute == kPosition)
                entry.kind = rotavex::kPositionType;
            else if (IsRotation(binding.attribute))
                entry.kind = rotavex::kQuaternionType;
            else if (binding.attribute == kScale)
                entry.kind = rotavex::kScaleType;
            else
                entry.kind = rotavex::kLastType;
        }
        else if (binding.isPPtrCurve != 0)
            entry.kind = rotavex::kInt32Type;
        else if (binding.classID == kAnimatorClassID && binding.customType == kMuscleCustomType)
            entry.kind = rotavex::kLastType;
        else
            entry.kind = rotavex::kFloatType;
        // Slots follow the sorted order, so within one kind the animated values have lower numbers
        // than the constant ones. Two animated positions and one constant position get 0, 1 and 2.
        if (entry.kind != rotavex::kLastType)
            entry.index = std::int32_t(counts[entry.kind]++);
    }

    // 5. The arrays, in sorted order.
    const std::uint32_t transformCount = counts[rotavex::kPositionType] + counts[rotavex::kQuaternionType] +
                                         counts[rotavex::kScaleType];
    result->transformBindings = AllocateArray<AnimationSetTransformBinding>(alloc, transformCount);
    result->floatBindings = AllocateArray<GenericBinding>(alloc, counts[rotavex::kFloatType]);
    result->pptrBindings = AllocateArray<GenericBinding>(alloc, counts[rotavex::kInt32Type]);
    std::uint32_t constantCount = 0;
    // Sums floats, not bindings: a constant position and a constant quaternion need 3 + 4 = 7. The
    // condition selects the same entries as the copy in the loop below, which keeps the writes
    // within the array.
    for (const UnionEntry& entry : entries)
        if (IsTransformChannel(entry.binding) && entry.constancy == kConstant)
            constantCount += GetBindingComponentCount(entry.binding);
    result->constantValues = AllocateArray<float>(alloc, constantCount);
    // Walks the same order as the numbering above, so a float's place in floatBindings equals its
    // entry.index, and likewise for object references.
    for (const std::uint32_t i : order)
    {
        const UnionEntry& entry = entries[i];
        if (entry.kind == rotavex::kFloatType && result->floatBindings != nullptr)
            result->floatBindings[result->floatBindingCount++] = entry.binding;
        else if (entry.kind == rotavex::kInt32Type && result->pptrBindings != nullptr)
            result->pptrBindings[result->pptrBindingCount++] = entry.binding;
        else if (entry.kind != rotavex::kLastType && result->transformBindings != nullptr)
        {
            result->transformBindings[result->transformBindingCount++] = {entry.binding.path, entry.binding.attribute};
            if (entry.constancy != kConstant)
            {
                // Ends as the length of the leading run of non-constant transforms. With five
                // transforms of which the last two are constant, it stops at 3.
                result->animatedTransformCount = result->transformBindingCount;
            }
            else if (result->constantValues != nullptr)
            {
                const std::uint32_t components = GetBindingComponentCount(entry.binding);
                // Constant values are packed without gaps in the order of their transforms. A
                // reader has to advance by the component count of each channel: 4 for a
                // quaternion, 3 for the others.
                std::memcpy(result->constantValues + result->constantValueCount, entry.constant,
                            components * sizeof(float));
                result->constantValueCount += components;
            }
        }
    }

    // 6. Each clip's maps and the curves its evaluation needs.
    for (std::size_t c = 0; c < usable.size() && c < set->clipCount; ++c)
    {
        const ClipCurves& curves = usable[c];
        if (curves.clip == nullptr)
            continue;
        rotavex::ClipValueBinding& clipBinding = set->clipBindings[c];
        // The maps are sized by the union's counts, not by the clip's own bindings, so one slot
        // number is valid in every clip's map. The two rotation maps and the rotation orders share
        // the quaternion numbering.
        clipBinding.positionCurves = NewMap(alloc, counts[rotavex::kPositionType]);
        clipBinding.quaternionCurves = NewMap(alloc, counts[rotavex::kQuaternionType]);
        clipBinding.eulerCurves = NewMap(alloc, counts[rotavex::kQuaternionType]);
        clipBinding.rotationOrders = NewMap(alloc, counts[rotavex::kQuaternionType]);
        clipBinding.scaleCurves = NewMap(alloc, counts[rotavex::kScaleType]);
        clipBinding.floatCurves = NewMap(alloc, counts[rotavex::kFloatType]);
        clipBinding.intCurves = NewMap(alloc, counts[rotavex::kInt32Type]);
        std::uint32_t animatedEnd = 0;
        // Repeats the walk of step 2, so each binding gets the same curve index as before and is
        // found in the map.
        WalkClipBindings(curves, [&](const GenericBinding& binding, std::uint32_t curveIndex) {
            const auto found = map.find(binding);
            if (found == map.end())
                return;
            const UnionEntry& entry = entries[found->second];
            if (entry.index < 0)
                return;
            const auto at = std::size_t(entry.index);
            const auto curve = std::int16_t(curveIndex);
            std::int16_t* target = nullptr;
            switch (entry.kind)
            {
            case rotavex::kPositionType:
                target = clipBinding.positionCurves;
                break;
            case rotavex::kQuaternionType:
                // Chosen by this clip's own attribute, not the one stored in the union entry, as
                // clips may key the same rotation in different forms. A clip with only the euler
                // form leaves the quaternion slot at -1.
                target = binding.attribute == kEuler ? clipBinding.eulerCurves : clipBinding.quaternionCurves;
                // Removes the offset of 10 in the custom type: 10 becomes order 0 and 14 becomes
                // order 4.
                if (binding.attribute == kEuler && clipBinding.rotationOrders != nullptr)
                    clipBinding.rotationOrders[at] = std::int16_t(std::int32_t(binding.customType) - 10);
                break;
            case rotavex::kScaleType:
                target = clipBinding.scaleCurves;
                break;
            case rotavex::kFloatType:
                target = clipBinding.floatCurves;
                break;
            case rotavex::kInt32Type:
                target = clipBinding.intCurves;
                break;
            default:
                break;
            }
            if (target != nullptr)
                target[at] = curve;
            // The walk visits rising curve indices, so the last assignment is also the highest
            // end. Entries constant across the set are left out, because their value is already in
            // constantValues. A curve that is constant in this clip but differs in another one
            // still counts.
            if (entry.constancy != kConstant)
                animatedEnd = curveIndex + GetBindingComponentCount(binding);
        });
        std::uint32_t needed = animatedEnd;
        // Curves named by the muscle index array must be evaluated even if no union entry asks for
        // them. If animatedEnd is 12 and an index names curve 15, needed becomes 16; negative
        // indices mean no curve.
        for (std::uint32_t v = 0; v < rotavex::ClipMuscleConstant::kIndexCount; ++v)
        {
            const std::int32_t curve = curves.muscle->m_IndexArray[v];
            if (curve >= 0)
                needed = std::max(needed, std::uint32_t(curve) + 1);
        }
        clipBinding.curveCount = needed;
        // Runs last for the clip, once its maps and curveCount are filled in.
        rotavex::BuildCurveWritePlan(clipBinding,
                                     {counts[rotavex::kPositionType], counts[rotavex::kQuaternionType],
                                      counts[rotavex::kScaleType], counts[rotavex::kFloatType],
                                      counts[rotavex::kInt32Type]},
                                     alloc);
    }

    // 7. The value constant: floats, object references, then transforms.
    const std::uint32_t valueCount = counts[rotavex::kFloatType] + counts[rotavex::kInt32Type] + transformCount;
    set->genericConstant = rotavex::CreateValueArrayConstant(rotavex::kLastType, valueCount, alloc);
    // The entries are written only if the constant has the full size; otherwise the loops below
    // could run past its array.
    if (set->genericConstant != nullptr && set->genericConstant->m_Count == valueCount)
    {
        rotavex::ValueConstant* values = set->genericConstant->m_ValueArray.Get();
        std::uint32_t v = 0;
        // A float or object reference is identified by its attribute, a transform by its path. The
        // last field is the slot within the kind, not the position in this array: with three
        // floats and no references, the first position sits at 3 but has slot 0.
        for (std::uint32_t i = 0; i < result->floatBindingCount; ++i)
            values[v++] = rotavex::ValueConstant{result->floatBindings[i].attribute, 0, rotavex::kFloatType, i};
        for (std::uint32_t i = 0; i < result->pptrBindingCount; ++i)
            values[v++] = rotavex::ValueConstant{result->pptrBindings[i].attribute, 0, rotavex::kInt32Type, i};
        // Counts the transform slots again. The array was filled in sorted order, so this gives
        // the same numbers as entry.index and the clip maps.
        std::uint32_t perKind[rotavex::kLastType + 1] = {};
        for (std::uint32_t i = 0; i < result->transformBindingCount; ++i)
        {
            const AnimationSetTransformBinding& binding = result->transformBindings[i];
            const std::uint32_t kind = binding.channel == kPosition ? rotavex::kPositionType
                                       : IsRotation(binding.channel) ? rotavex::kQuaternionType
                                                                     : rotavex::kScaleType;
            values[v++] = rotavex::ValueConstant{binding.path, 0, kind, perKind[kind]++};
        }
    }

    // 8. The parameters that float curves drive, and the gravity weight.
    if (parameters != nullptr)
    {
        const rotavex::ValueConstant* parameterValues = parameters->m_ValueArray.Get();
        for (std::uint32_t p = 0; p < set->parameterCount; ++p)
        {
            // The first Animator float whose attribute equals the parameter's ID wins. The stored
            // number is a float slot, which the clips' floatCurves maps use as well.
            for (std::uint32_t i = 0; i < result->floatBindingCount; ++i)
            {
                const GenericBinding& binding = result->floatBindings[i];
                if (binding.classID == kAnimatorClassID && binding.attribute == parameterValues[p].m_ID)
                {
                    set->parameterMap[p] = std::int32_t(i);
                    break;
                }
            }
        }
    }
    const std::int32_t gravity =
        rotavex::FindValueIndex(set->genericConstant, rotavex::GetBuiltinValueID(rotavex::kGravityWeightValue));
    // Turns a position in the value array into a float slot, since the two differ once other kinds
    // are involved. A missing value, or one of another kind, gives -1.
    set->gravityWeightIndex =
        gravity >= 0 && set->genericConstant->m_ValueArray[std::size_t(gravity)].m_Type == rotavex::kFloatType
            ? std::int32_t(set->genericConstant->m_ValueArray[std::size_t(gravity)].m_Index)
            : -1;
    return result;
}

// Uses one layer and no parameters, so no parameter is matched to a float curve. Layer masks are
// not filled in here, unlike in the controller variant.
AnimationSetBindings* CreateSingleClipAnimationSetBindings(AnimationClip* const* clips, std::size_t clipCount,
                                                           rotavex::memory::Allocator& alloc)
{
    return CreateAnimationSetBindings(clips, clipCount, 1, nullptr, alloc);
}

// Resolves the clip IDs, builds the set and then gives each layer a mask telling which values it
// may affect. The masks are indexed through genericConstant, so without it the result is returned
// with no masks built.
AnimationSetBindings* CreateControllerAnimationSetBindings(const rotavex::ControllerConstant& controller,
                                                           const int* clipInstanceIDs, std::size_t clipCount,
                                                           rotavex::memory::Allocator& alloc)
{
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    // Each ID adds an entry, even one that resolves to null, so clip numbers in the set still
    // match positions in clipInstanceIDs.
    for (std::size_t i = 0; i < clipCount; ++i)
        clips.push_back(PPtr<AnimationClip>(clipInstanceIDs[i]).Dereference());
    AnimationSetBindings* result = CreateAnimationSetBindings(clips.data(), clips.size(), controller.m_LayerCount,
                                                              controller.m_Values.Get(), alloc);
    rotavex::ClipBindingSet* set = result != nullptr ? result->clipSet : nullptr;
    if (set == nullptr || set->genericConstant == nullptr)
        return result;
    const rotavex::ValueArrayConstant& values = *set->genericConstant;
    for (std::uint32_t layer = 0; layer < set->layerCount && layer < controller.m_LayerCount; ++layer)
    {
        rotavex::ValueArrayMask* mask = rotavex::CreateValueArrayMask(&values, alloc);
        set->layerMasks[layer] = mask;
        if (mask == nullptr)
            continue;
        const rotavex::SkeletonMask* skeletonMask = controller.m_LayerArray[layer]->m_SkeletonMask.Get();
        // A layer with no skeleton mask, or an empty one, lets every value through.
        if (skeletonMask == nullptr || skeletonMask->m_Count == 0)
        {
            rotavex::SetValueArrayMask(mask, 1);
            continue;
        }
        // From here the mask starts closed, and only the values that pass below are opened.
        rotavex::ClearValueArrayMask(mask);
        for (std::uint32_t v = 0; v < values.m_Count; ++v)
        {
            const rotavex::ValueConstant& value = values.m_ValueArray[v];
            // Floats and values with ID 0 pass whatever the skeleton mask says. Others need an
            // element with the same path hash and a weight above zero; a matching element with
            // weight 0 keeps the value closed.
            bool passes = value.m_Type == rotavex::kFloatType || value.m_ID == 0;
            for (std::uint32_t e = 0; !passes && e < skeletonMask->m_Count; ++e)
                passes = skeletonMask->m_Data[e].m_PathHash == value.m_ID && skeletonMask->m_Data[e].m_Weight > 0.0f;
            if (!passes)
                continue;
            std::uint8_t* flags = nullptr;
            switch (value.m_Type)
            {
            case rotavex::kFloatType:
                flags = mask->m_FloatValues.Get();
                break;
            case rotavex::kInt32Type:
                flags = mask->m_IntValues.Get();
                break;
            case rotavex::kPositionType:
                flags = mask->m_PositionValues.Get();
                break;
            case rotavex::kQuaternionType:
                flags = mask->m_QuaternionValues.Get();
                break;
            case rotavex::kScaleType:
                flags = mask->m_ScaleValues.Get();
                break;
            default:
                break;
            }
            // Each kind has its own flag array, indexed by slot. A position at place 3 of the
            // value list with slot 0 sets m_PositionValues[0].
            if (flags != nullptr)
                flags[value.m_Index] = 1;
        }
    }
    return result;
}

// Accepts null, and also a result whose arrays were never allocated, since Release skips null
// pointers. The clips themselves are not released here.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, rotavex::memory::Allocator& alloc)
{
    if (bindings == nullptr)
        return;
    rotavex::DestroyClipBindingSet(bindings->clipSet, alloc);
    Release(bindings->floatBindings, alloc);
    Release(bindings->pptrBindings, alloc);
    Release(bindings->transformBindings, alloc);
    Release(bindings->constantValues, alloc);
    // The object was built with placement new in allocator memory, so its destructor is called by
    // hand before the memory goes back. This comes last because the pointers released above are
    // read from it.
    bindings->~AnimationSetBindings();
    alloc.Deallocate(bindings);
}
