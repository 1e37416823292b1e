#include "Runtime/Animation/BoundCurveValues.h"

#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AccessFootprint.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Objects/TransformWorld.h"
#include "Runtime/Player/AnimationBinding.h"

#include <mutex>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr std::uint32_t kTargetPosition = 1;
constexpr std::uint32_t kTargetRotation = 2;
constexpr std::uint32_t kTargetScale = 3;
constexpr std::uint32_t kTargetEuler = 4;
constexpr std::uint32_t kTargetFloat = 5;
constexpr std::uint32_t kTargetBool = 6;
constexpr std::uint32_t kTargetActive = 7;
constexpr std::uint32_t kTargetScriptReference = 9;

// The flag threshold of float curves that drive booleans.
bool IsSet(float value)
{
    return value > 0.001f || value < -0.001f;
}

// Positions and scales use the first three floats, rotations all four. A
// float is finite when its exponent bits are not all set; tested on the
// bits, without a branch per float, as every written bone passes here.
constexpr std::uint32_t kExponentBits = 0x7f800000u;

#if defined(__SSE2__)
// Bit i set when float i of v is not finite.
int NonFiniteLanes(__m128 v)
{
    const __m128i exponent = _mm_set1_epi32(std::int32_t(kExponentBits));
    const __m128i bits = _mm_castps_si128(v);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent)));
}
#endif

int NonFiniteLanes(const rotavex::math::float4& v)
{
#if defined(__SSE2__)
    return NonFiniteLanes(_mm_loadu_ps(&v.x));
#else
    std::uint32_t b[4];
    std::memcpy(b, &v, sizeof(b));
    int lanes = 0;
    for (int i = 0; i < 4; ++i)
        lanes |= ((b[i] & kExponentBits) == kExponentBits ? 1 : 0) << i;
    return lanes;
#endif
}

bool IsFinite3(const rotavex::math::float4& v)
{
    return (NonFiniteLanes(v) & 7) == 0;
}

bool IsFinite(const rotavex::math::float4& v)
{
    return NonFiniteLanes(v) == 0;
}

// Clips and scripts that produce a bad value tend to do so every frame: each
// target is reported once while it stays among the last few reported. The
// animator writes the transforms of separate hierarchies from separate jobs,
// so the list is shared under a lock.
void ReportNonFinite(const Object* target)
{
    constexpr int kRemembered = 32;
    static std::mutex s_Lock;
    static int s_Reported[kRemembered] = {};
    static int s_Next = 0;
    const int id = target != nullptr ? target->GetInstanceID() : 0;
    std::lock_guard<std::mutex> lock(s_Lock);
    for (int reported : s_Reported)
        if (reported == id && id != 0)
            return;
    s_Reported[s_Next] = id;
    s_Next = (s_Next + 1) % kRemembered;
    char message[128];
    std::snprintf(message, sizeof message, "Animation: a value that is not finite was not written to object %d", id);
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeWarning, id);
}

Vector3f ToVector3(const rotavex::math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const rotavex::math::float4& v)
{
    return Quaternionf(v.x, v.y, v.z, v.w);
}

// The notification of one target after a run of changed values.
class ChangeRun
{
public:
    void Changed(Object* target)
    {
        if (m_Pending != nullptr && m_Pending != target)
            m_Pending->FinishLoad(AwakeFromLoadMode::AnimationChanged);
        m_Pending = target;
    }
    ~ChangeRun()
    {
        if (m_Pending != nullptr)
            m_Pending->FinishLoad(AwakeFromLoadMode::AnimationChanged);
    }

private:
    Object* m_Pending = nullptr;
};
} // namespace

bool BoundCurveSetFloat(const BoundCurve& bound, float value)
{
    if (!std::isfinite(value))
    {
        ReportNonFinite(bound.targetObject);
        return false;
    }
    switch (bound.targetType)
    {
    case kTargetActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(IsSet(value));
        return false;
    case kTargetBool:
    {
        auto* flag = static_cast<std::uint8_t*>(bound.targetPtr);
        const std::uint8_t stored = IsSet(value) ? 1 : 0;
        const bool changed = *flag != stored;
        *flag = stored;
        return changed;
    }
    case kTargetFloat:
    {
        auto* field = static_cast<float*>(bound.targetPtr);
        const bool changed = *field != value;
        *field = value;
        return changed;
    }
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}

float BoundCurveGetFloat(const BoundCurve& bound)
{
    switch (bound.targetType)
    {
    case kTargetFloat:
        return *static_cast<const float*>(bound.targetPtr);
    case kTargetBool:
        return *static_cast<const std::uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
    case kTargetActive:
        return static_cast<const GameObject*>(bound.targetObject)->IsActive() ? 1.0f : 0.0f;
    default:
        return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

bool BoundCurveSetPPtr(const BoundCurve& bound, int instanceID)
{
    if (bound.targetType != kTargetScriptReference)
    {
        if (bound.customBinding != nullptr)
            bound.customBinding->SetPPtrValue(bound, instanceID);
        return false;
    }
    auto* field = static_cast<ScriptingObjectPtr*>(bound.targetPtr);
    ScriptingObjectPtr wrapper = InstanceIDToScriptingObject(instanceID);
    const bool changed = *field != wrapper;
    *field = wrapper;
    return changed;
}

int BoundCurveGetPPtr(const BoundCurve& bound)
{
    if (bound.targetType == kTargetScriptReference)
        return GetInstanceIDFromScriptingWrapper(*static_cast<ScriptingObjectPtr*>(bound.targetPtr));
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

namespace
{
// Value i through binding i, for as many as both have, up to the end of
// the bindings with a target.
template <class Value, class Setter>
void WriteGenericValues(const BoundCurve* bindings, std::uint32_t bindingCount, std::uint32_t targetEnd,
                        const Value* values, std::uint32_t valueCount, Setter set)
{
    const std::uint32_t count = std::min({bindingCount, targetEnd, valueCount});
    if (count == 0)
        return;
    ChangeRun run;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& bound = bindings[i];
        if (bound.targetType != 0 && set(bound, values[i]))
            run.Changed(bound.targetObject);
    }
}
} // namespace

void SetGenericFloatPropertyValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values)
{
    WriteGenericValues(bindings.genericBindings, bindings.genericBindingCount, bindings.genericTargetEnd,
                       values.m_FloatValues.Get(), values.m_FloatCount, &BoundCurveSetFloat);
}

void SetGenericPPtrPropertyValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values)
{
    WriteGenericValues(bindings.genericPPtrBindings, bindings.genericPPtrBindingCount, bindings.genericPPtrTargetEnd,
                       values.m_IntValues.Get(), values.m_IntCount, &BoundCurveSetPPtr);
}

void NoteGenericTargetEnds(AnimatorBindings& bindings)
{
    // The writers skip a binding without a target type.
    const auto end = [](const BoundCurve* curves, std::uint32_t count) {
        while (count > 0 && curves[count - 1].targetType == 0)
            --count;
        return count;
    };
    bindings.genericTargetEnd = end(bindings.genericBindings, bindings.genericBindingCount);
    bindings.genericPPtrTargetEnd = end(bindings.genericPPtrBindings, bindings.genericPPtrBindingCount);
    bindings.noGenericTargets = bindings.genericTargetEnd == 0 && bindings.genericPPtrTargetEnd == 0;
}

namespace
{
// Calls write(entry) for each write the transform bindings make, in the
// order they make them. The bindings come channel by channel, each channel
// in path order: a position whose transform's rotation is the same place
// into the rotations that follow is written together with that rotation.
template <class Write>
void ForEachTransformWrite(const AnimatorBindings& bindings, Write write)
{
    const std::uint32_t count = bindings.transformBindingCount;
    const BoundCurve* all = bindings.transformBindings;
    std::uint32_t positions = 0;
    while (positions < count && all[positions].targetType == kTargetPosition)
        ++positions;
    std::uint32_t rotations = 0;
    while (positions + rotations < count && (all[positions + rotations].targetType == kTargetRotation ||
                                             all[positions + rotations].targetType == kTargetEuler))
        ++rotations;
    const auto paired = [&](std::uint32_t k) {
        return k < positions && k < rotations && all[k].targetObject == all[positions + k].targetObject;
    };
    std::int32_t position = 0;
    std::int32_t rotation = 0;
    std::int32_t scale = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& bound = all[i];
        const std::uint32_t channel = bound.targetType;
        auto* transform = static_cast<Transform*>(bound.targetObject);
        if (i < positions && paired(i))
        {
            ++position;
            write(transform, std::int32_t(i), std::int32_t(i), -1);
            continue;
        }
        if (i >= positions && i < positions + rotations && paired(i - positions))
        {
            ++rotation;
            continue;
        }
        if (channel == kTargetPosition)
            write(transform, position++, -1, -1);
        else if (channel == kTargetScale)
            write(transform, -1, -1, scale++);
        else if (channel == kTargetRotation || channel == kTargetEuler)
            write(transform, -1, rotation++, -1);
    }
}

const rotavex::math::float4* ValueOf(const rotavex::math::float4* list, std::uint32_t count, std::int32_t index)
{
    return index >= 0 && std::uint32_t(index) < count ? &list[index] : nullptr;
}

// The values one write takes, each null when not written; a non-finite one
// is refused (with a log against the transform) and the others still land.
struct WriteValues
{
    const rotavex::math::float4* p;
    const rotavex::math::float4* q;
    const rotavex::math::float4* s;
};

// The transform is asked of transformOf only for a report.
template <class TransformOf>
WriteValues TakeWriteValues(TransformOf transformOf, std::int32_t positionIndex, std::int32_t rotationIndex,
                            std::int32_t scaleIndex, const rotavex::ValueArray& values)
{
    WriteValues v{ValueOf(values.m_PositionValues.Get(), values.m_PositionCount, positionIndex),
                  ValueOf(values.m_QuaternionValues.Get(), values.m_QuaternionCount, rotationIndex),
                  ValueOf(values.m_ScaleValues.Get(), values.m_ScaleCount, scaleIndex)};
    if (v.p != nullptr && !IsFinite3(*v.p))
    {
        ReportNonFinite(transformOf());
        v.p = nullptr;
    }
    if (v.q != nullptr && !IsFinite(*v.q))
    {
        ReportNonFinite(transformOf());
        v.q = nullptr;
    }
    if (v.s != nullptr && !IsFinite3(*v.s))
    {
        ReportNonFinite(transformOf());
        v.s = nullptr;
    }
    return v;
}

void ApplyTransformWrite(Transform* transform, std::int32_t positionIndex, std::int32_t rotationIndex,
                         std::int32_t scaleIndex, const rotavex::ValueArray& values, const Transform* skip)
{
    if (transform == nullptr || transform == skip)
        return;
    const auto [p, q, s] =
        TakeWriteValues([transform] { return transform; }, positionIndex, rotationIndex, scaleIndex, values);
    if (p != nullptr && q != nullptr)
        transform->SetLocalPositionAndRotation(ToVector3(*p), ToQuaternion(*q));
    else if (p != nullptr)
        transform->SetLocalPosition(ToVector3(*p));
    else if (q != nullptr)
        transform->SetLocalRotation(ToQuaternion(*q));
    if (s != nullptr)
        transform->SetLocalScale(ToVector3(*s));
}

// A value array's lines asked for ahead of its write, at most, and the
// lines of a run of slots asked for as one.
constexpr std::ptrdiff_t kMostValuesPrefetched = 16 * 64;
constexpr std::uintptr_t kMostRunLines = 16;

// Asks, to write them, for count lines from a line start, at most
// kMostRunLines: one branch for any count.
[[gnu::always_inline]] inline void PrefetchLinesForWrite(const char* from, std::uint32_t count)
{
    switch (count)
    {
    case 16: __builtin_prefetch(from + 15 * 64, 1); [[fallthrough]];
    case 15: __builtin_prefetch(from + 14 * 64, 1); [[fallthrough]];
    case 14: __builtin_prefetch(from + 13 * 64, 1); [[fallthrough]];
    case 13: __builtin_prefetch(from + 12 * 64, 1); [[fallthrough]];
    case 12: __builtin_prefetch(from + 11 * 64, 1); [[fallthrough]];
    case 11: __builtin_prefetch(from + 10 * 64, 1); [[fallthrough]];
    case 10: __builtin_prefetch(from + 9 * 64, 1); [[fallthrough]];
    case 9: __builtin_prefetch(from + 8 * 64, 1); [[fallthrough]];
    case 8: __builtin_prefetch(from + 7 * 64, 1); [[fallthrough]];
    case 7: __builtin_prefetch(from + 6 * 64, 1); [[fallthrough]];
    case 6: __builtin_prefetch(from + 5 * 64, 1); [[fallthrough]];
    case 5: __builtin_prefetch(from + 4 * 64, 1); [[fallthrough]];
    case 4: __builtin_prefetch(from + 3 * 64, 1); [[fallthrough]];
    case 3: __builtin_prefetch(from + 2 * 64, 1); [[fallthrough]];
    case 2: __builtin_prefetch(from + 64, 1); [[fallthrough]];
    case 1: __builtin_prefetch(from, 1); [[fallthrough]];
    default: break;
    }
}

// The slots' fields that the write job of another Animator reads for its
// prefetch (PrefetchTransformWriteAhead) are prefetch hints.

// The writes' slots in the hierarchy of their transforms, for the layout
// of now; none when some transform is outside a hierarchy or in another.
// values: those of the write that takes them, for the lines a later one
// may ask for ahead (an Animator writes the same array every frame).
void TakeTransformSlots(const AnimatorBindings& bindings, const Transform* skip, std::uint64_t stamp,
                        const rotavex::ValueArray& values)
{
    bindings.slotLayoutStamp = stamp;
    bindings.slotSkip = skip;
    bindings.slotHierarchy = nullptr;
    bindings.slotWriteCount = 0;
    bindings.slotsPositionAndRotation = false;
    bindings.slotsLeavesInValueOrder = false;
    bindings.slotPositionEnd = 0;
    bindings.slotRotationEnd = 0;
    bindings.slotRunNodes = 0;
    bindings.slotRunCount = 0;
    bindings.slotNodesInRun = false;
    bindings.slotSkipIsRoot = false;
    StorePrefetchHint(bindings.slotRunLineCount, std::uint8_t(0));
    StorePrefetchHint(bindings.slotValueLineCount, std::uint8_t(0));
    StorePrefetchHint(bindings.slotLocalTransforms, static_cast<TransformTRS*>(nullptr));
    // The write's index must fit its slot's field.
    if (bindings.slotWrites == nullptr ||
        bindings.transformWriteCount > std::numeric_limits<std::uint16_t>::max() + 1u)
        return;
    TransformHierarchy* hierarchy = nullptr;
    std::uint32_t count = 0;
    bool positionAndRotation = true;
    std::uint32_t positionEnd = 0;
    std::uint32_t rotationEnd = 0;
    std::int32_t firstNode = std::numeric_limits<std::int32_t>::max();
    std::int32_t lastNode = -1;
    for (std::uint32_t i = 0; i < bindings.transformWriteCount; ++i)
    {
        const TransformWrite& write = bindings.transformWrites[i];
        if (write.transform == nullptr || write.transform == skip)
            continue;
        const TransformAccess access = write.transform->GetTransformAccess();
        if (access.hierarchy == nullptr || (hierarchy != nullptr && access.hierarchy != hierarchy))
            return;
        hierarchy = access.hierarchy;
        bindings.slotWrites[count++] =
            TransformSlotWrite{access.index, write.position, write.rotation, write.scale, std::uint16_t(i)};
        positionAndRotation = positionAndRotation && write.position >= 0 && write.rotation >= 0 && write.scale < 0;
        positionEnd = std::max(positionEnd, std::uint32_t(write.position + 1));
        rotationEnd = std::max(rotationEnd, std::uint32_t(write.rotation + 1));
        firstNode = std::min(firstNode, access.index);
        lastNode = std::max(lastNode, access.index);
    }
    bindings.slotHierarchy = hierarchy;
    bindings.slotWriteCount = count;
    bindings.slotsPositionAndRotation = positionAndRotation && count != 0;
    // Indices fit 16 bits (BuildTransformWrites), so their ends fit these.
    bindings.slotPositionEnd = std::uint16_t(positionEnd);
    bindings.slotRotationEnd = std::uint16_t(rotationEnd);
    if (count != 0 && std::uint32_t(lastNode - firstNode) < 2 * count)
    {
        StorePrefetchHint(bindings.slotRunFirst, firstNode);
        bindings.slotRunNodes = std::uint32_t(lastNode - firstNode) + 1;
    }
    // Distinct nodes are tested pair by pair, for tables of a rig's size.
    constexpr std::uint32_t kMostPairTested = 256;
    bool leavesInValueOrder = bindings.slotsPositionAndRotation && count >= 4 && count <= kMostPairTested;
    const TransformSlotWrite* slots = bindings.slotWrites;
    for (std::uint32_t k = 0; leavesInValueOrder && k < count; ++k)
    {
        const std::int32_t step = std::int32_t(k);
        leavesInValueOrder = slots[k].position == slots[0].position + step &&
                             slots[k].rotation == slots[0].rotation + step &&
                             hierarchy->deepChildCounts[slots[k].node] == 1;
        for (std::uint32_t j = 0; leavesInValueOrder && j < k; ++j)
            leavesInValueOrder = slots[j].node != slots[k].node;
    }
    bindings.slotsLeavesInValueOrder = leavesInValueOrder;
    if (hierarchy == nullptr)
        return;
    // Distinct nodes, as many as the run has.
    static_assert(AnimatorBindings::kSlotRunNodes <= 16, "a run's value index fits its four bits of the order");
    if (leavesInValueOrder && count <= AnimatorBindings::kSlotRunNodes &&
        std::uint32_t(lastNode - firstNode) + 1 == count)
    {
        std::uint64_t order = 0;
        for (std::uint32_t k = 0; k < count; ++k)
            order |= std::uint64_t(k) << (4 * (slots[k].node - firstNode));
        bindings.slotRunValueOrder = order;
        bindings.slotRunCount = std::uint8_t(count);
        bindings.slotNodesInRun = true;
    }
    if (count != 0)
    {
        bindings.slotFirstPosition = slots[0].position;
        bindings.slotFirstRotation = slots[0].rotation;
    }
    if (skip != nullptr)
    {
        const TransformAccess access = skip->GetTransformAccess();
        bindings.slotSkipIsRoot = access.hierarchy == hierarchy && access.index == 0;
    }
    // Read by the write jobs of other Animators for their prefetch. Worked
    // out on the addresses as numbers: a list shorter than the slots' ends
    // only makes the prefetch ask for a line more.
    std::ptrdiff_t readEnd = 0;
    const auto reach = [&](const rotavex::math::float4* list, std::uint32_t end) {
        if (list != nullptr && end != 0)
            readEnd = std::max(readEnd, std::ptrdiff_t(reinterpret_cast<std::uintptr_t>(list) +
                                                       std::uintptr_t(end) * sizeof(rotavex::math::float4) -
                                                       reinterpret_cast<std::uintptr_t>(&values)));
    };
    reach(values.m_PositionValues.Get(), bindings.slotPositionEnd);
    reach(values.m_QuaternionValues.Get(), bindings.slotRotationEnd);
    // The record starts a line (CreateValueArray); its first is asked for
    // apart.
    if (readEnd > 64 && readEnd <= kMostValuesPrefetched)
        StorePrefetchHint(bindings.slotValueLineCount, std::uint8_t((readEnd - 1) / 64));
    if (bindings.slotRunNodes != 0)
    {
        const auto line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(63); };
        const TransformTRS* const run = hierarchy->localTransforms + bindings.slotRunFirst;
        const std::uintptr_t lines =
            (line(reinterpret_cast<const char*>(run + bindings.slotRunNodes) - 1) - line(run)) / 64 + 1;
        if (lines <= kMostRunLines)
            StorePrefetchHint(bindings.slotRunLineCount, std::uint8_t(lines));
    }
    bindings.slotCapacity = hierarchy->capacity;
    StorePrefetchHint(bindings.slotLocalTransforms, hierarchy->localTransforms);
    StorePrefetchHint(bindings.slotPendingMasks, hierarchy->pendingChangeMasks);
    // One block holds them all (TransformHierarchy::Create).
    ASSERT(hierarchy->hasChangedFlags == hierarchy->pendingChangeMasks + hierarchy->capacity,
           "the has-changed bytes no longer follow the pending ones");
    bindings.slotChangeInterestOffset =
        std::int32_t(reinterpret_cast<const char*>(hierarchy->changeInterest) -
                     reinterpret_cast<const char*>(hierarchy->pendingChangeMasks));
}

// Where the slots' interest words and has-changed bytes lie, from what
// they took.
const std::uint32_t* SlotChangeInterest(const AnimatorBindings& bindings)
{
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(bindings.slotPendingMasks) +
                                                  bindings.slotChangeInterestOffset);
}
std::uint8_t* SlotHasChangedFlags(const AnimatorBindings& bindings)
{
    return bindings.slotPendingMasks + bindings.slotCapacity;
}

// The start of the line of a run's first node.
const char* RunLine(const TransformTRS* local, std::int32_t first)
{
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(local + first) & ~std::uintptr_t(63));
}

// The lines of the slots' local values, asked for before any is read.
// Inlined by force: a function of nothing but loads and prefetches counts
// as free of effects, and a call of it that is not inlined early is
// dropped.
[[gnu::always_inline]] inline void PrefetchSlots(const AnimatorBindings& bindings)
{
    const TransformTRS* const local = bindings.slotLocalTransforms;
    if (const std::uint32_t lines = bindings.slotRunLineCount; lines != 0)
        PrefetchLinesForWrite(RunLine(local, bindings.slotRunFirst), lines);
    else if (bindings.slotRunNodes != 0)
    {
        // A longer run: two lines a step, and the line past the run that
        // the last step may ask for costs one fetch at most.
        const TransformTRS* run = local + bindings.slotRunFirst;
        const auto line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(63); };
        const std::uintptr_t last = line(reinterpret_cast<const char*>(run + bindings.slotRunNodes) - 1);
        for (std::uintptr_t at = line(run); at <= last; at += 128)
        {
            __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
            __builtin_prefetch(reinterpret_cast<const void*>(at + 64), 1);
        }
    }
    else
        for (std::uint32_t i = 0; i < bindings.slotWriteCount; ++i)
            __builtin_prefetch(local + bindings.slotWrites[i].node, 1);
}

// One write of the slots, any shape, values tested one by one.
void WriteTransformSlot(const AnimatorBindings& bindings, TransformHierarchy& hierarchy, const TransformSlotWrite& slot,
                        const rotavex::ValueArray& values)
{
    // A bone's position and rotation, both good (nearly every write).
    if (slot.scale < 0 && std::uint32_t(slot.position) < values.m_PositionCount &&
        std::uint32_t(slot.rotation) < values.m_QuaternionCount)
    {
        const rotavex::math::float4& p = values.m_PositionValues.Get()[slot.position];
        const rotavex::math::float4& q = values.m_QuaternionValues.Get()[slot.rotation];
        if (IsFinite3(p) & IsFinite(q))
        {
            StoreLocalPositionAndRotationPending(hierarchy, slot.node, ToVector3(p), ToQuaternion(q));
            return;
        }
    }
    const auto [p, q, s] = TakeWriteValues([&] { return bindings.transformWrites[slot.write].transform; },
                                           slot.position, slot.rotation, slot.scale, values);
    if (p == nullptr && q == nullptr && s == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    if (p != nullptr)
        position = ToVector3(*p);
    if (q != nullptr)
        rotation = NormalizeTransformRotation(ToQuaternion(*q));
    if (s != nullptr)
        scale = ToVector3(*s);
    StoreLocalValuesPending(hierarchy, slot.node, p != nullptr ? &position : nullptr,
                            q != nullptr ? &rotation : nullptr, s != nullptr ? &scale : nullptr);
}

#if defined(__SSE2__)
// Up to four bones' positions and rotations (lanes of them, from slots),
// stored as StoreLocalPositionAndRotationPending stores them, bit for bit,
// but for the noted edit, which the caller makes once: the rotations'
// squares are summed lane by lane in its order and divided by the same
// square roots. Refused, with nothing stored, when some value is not
// finite or a squared length overflows: those bones go one by one.
// The four positions' sum and the four rotations' squared lengths, summed
// lane by lane in the rotations' order: a sum is finite only when every
// term is, so the two tell at once whether all eight values are.
inline void GroupSums(const __m128 (&p)[4], const __m128 (&q)[4], __m128& positionSum, __m128& sqrLength)
{
    positionSum = _mm_add_ps(_mm_add_ps(p[0], p[1]), _mm_add_ps(p[2], p[3]));
    __m128 x = q[0], y = q[1], z = q[2], w = q[3];
    _MM_TRANSPOSE4_PS(x, y, z, w);
    sqrLength = _mm_mul_ps(x, x);
    sqrLength = _mm_add_ps(sqrLength, _mm_mul_ps(y, y));
    sqrLength = _mm_add_ps(sqrLength, _mm_mul_ps(z, z));
    sqrLength = _mm_add_ps(sqrLength, _mm_mul_ps(w, w));
}

enum class StoredBones
{
    kNone,
    kSome,
    kRefused,
};
StoredBones StorePositionsAndRotations(TransformHierarchy& hierarchy, const TransformSlotWrite* slots,
                                       std::uint32_t lanes, const rotavex::math::float4* positions,
                                       const rotavex::math::float4* rotations)
{
    // Lanes past the last are filled with the first bone's values, which
    // are tested with the others and never stored.
    __m128 p[4];
    __m128 q[4];
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        const TransformSlotWrite& slot = slots[k < lanes ? k : 0];
        p[k] = _mm_loadu_ps(&positions[slot.position].x);
        q[k] = _mm_loadu_ps(&rotations[slot.rotation].x);
    }
    // One test for the four positions, and the squared lengths for the
    // rotations.
    __m128 positionSum, sqrLength;
    GroupSums(p, q, positionSum, sqrLength);
    if ((NonFiniteLanes(positionSum) & 7) != 0 || NonFiniteLanes(sqrLength) != 0)
        return StoredBones::kRefused;
    const __m128 length = _mm_sqrt_ps(sqrLength);
    const int normalisable = _mm_movemask_ps(_mm_cmpgt_ps(sqrLength, _mm_set1_ps(1e-30f)));
    const __m128 lengths[4] = {_mm_shuffle_ps(length, length, 0x00), _mm_shuffle_ps(length, length, 0x55),
                               _mm_shuffle_ps(length, length, 0xAA), _mm_shuffle_ps(length, length, 0xFF)};
    const __m128 lastLane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    StoredBones result = StoredBones::kNone;
    for (std::uint32_t k = 0; k < lanes; ++k)
    {
        const __m128 normalized =
            (normalisable >> k & 1) != 0 ? _mm_div_ps(q[k], lengths[k]) : _mm_setr_ps(0.f, 0.f, 0.f, 1.f);
        const std::int32_t node = slots[k].node;
        TransformTRS& trs = hierarchy.localTransforms[node];
        std::uint8_t stored = 0;
        // The stored fourth float of the position is kept.
        const __m128 oldPosition = _mm_loadu_ps(&trs.position.x);
        if ((_mm_movemask_ps(_mm_cmpneq_ps(oldPosition, p[k])) & 7) != 0)
        {
            _mm_storeu_ps(&trs.position.x,
                          _mm_or_ps(_mm_andnot_ps(lastLane, p[k]), _mm_and_ps(lastLane, oldPosition)));
            stored = kPositionChanged;
        }
        if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&trs.rotation.x), normalized)) != 0)
        {
            _mm_storeu_ps(&trs.rotation.x, normalized);
            stored |= kRotationChanged;
        }
        if (stored != 0)
        {
            MarkChangedPending(hierarchy, node, stored);
            result = StoredBones::kSome;
        }
    }
    return result;
}

// The bones of slotsLeavesInValueOrder, stored as StorePositionsAndRotations
// stores them, four at a time. Three bones left take the last four values,
// all tested, and store only their own: the other's passed with the group
// before. One or two left go as a pair. A leaf's has-changed flag is its
// own. True when some bone changed.
bool StoreLeavesInValueOrder(const AnimatorBindings& bindings, TransformHierarchy& hierarchy,
                             const rotavex::ValueArray& values)
{
    const TransformSlotWrite* const slots = bindings.slotWrites;
    const std::uint32_t count = bindings.slotWriteCount;
    const rotavex::math::float4* const positions = values.m_PositionValues.Get() + bindings.slotFirstPosition;
    const rotavex::math::float4* const rotations = values.m_QuaternionValues.Get() + bindings.slotFirstRotation;
    // Held here: the bytes written below may alias anything, and the
    // pointers would be loaded again after each.
    TransformTRS* const trs = bindings.slotLocalTransforms;
    std::uint8_t* const pending = bindings.slotPendingMasks;
    std::uint8_t* const hasChanged = SlotHasChangedFlags(bindings);
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    bool changed = false;
    // Bone k of the table.
    const auto store = [&](std::uint32_t k, __m128 position, __m128 rotation) {
        const std::int32_t node = slots[k].node;
        TransformTRS& local = trs[node];
        std::uint8_t stored = 0;
        if ((_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&local.position.x), position)) & 7) != 0)
        {
            // x, y and z of the new position, the fourth float kept.
            const float positionW = local.positionW;
            _mm_storeu_ps(&local.position.x, position);
            local.positionW = positionW;
            stored = kPositionChanged;
        }
        if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(&local.rotation.x), rotation)) != 0)
        {
            _mm_storeu_ps(&local.rotation.x, rotation);
            stored |= kRotationChanged;
        }
        if (stored != 0)
        {
            hasChanged[node] = 1;
            pending[node] |= stored;
            changed = true;
        }
    };
    // A rotation too short to normalise is divided by 1 and then replaced
    // by the identity: no lane divides by zero.
    const auto lengths = [](__m128 sqrLength, int& normalisable) {
        const __m128 normalisableLanes = _mm_cmpgt_ps(sqrLength, _mm_set1_ps(1e-30f));
        normalisable = _mm_movemask_ps(normalisableLanes);
        return _mm_or_ps(_mm_and_ps(normalisableLanes, _mm_sqrt_ps(sqrLength)),
                         _mm_andnot_ps(normalisableLanes, _mm_set1_ps(1.f)));
    };
    const __m128 identity = _mm_setr_ps(0.f, 0.f, 0.f, 1.f);
    // A finite float times zero is zero, any other NaN.
    const auto anyNonFinite = [](__m128 a, __m128 b) {
        const __m128 zero = _mm_setzero_ps();
        const __m128 test = _mm_add_ps(_mm_mul_ps(a, zero), _mm_mul_ps(b, zero));
        return _mm_movemask_ps(_mm_cmpunord_ps(test, test)) != 0;
    };
    // The bones from at + first to at + 3, with the values of all four
    // tested.
    const auto writeGroup = [&](std::uint32_t at, std::uint32_t first) {
        const rotavex::math::float4* const groupPositions = positions + std::size_t(at);
        const rotavex::math::float4* const groupRotations = rotations + std::size_t(at);
        const __m128 p[4] = {_mm_loadu_ps(&groupPositions[0].x), _mm_loadu_ps(&groupPositions[1].x),
                             _mm_loadu_ps(&groupPositions[2].x), _mm_loadu_ps(&groupPositions[3].x)};
        const __m128 q[4] = {_mm_loadu_ps(&groupRotations[0].x), _mm_loadu_ps(&groupRotations[1].x),
                             _mm_loadu_ps(&groupRotations[2].x), _mm_loadu_ps(&groupRotations[3].x)};
        // The four positions' sum (its fourth float left out) and the
        // squared lengths, tested at once.
        __m128 positionSum, sqrLength;
        GroupSums(p, q, positionSum, sqrLength);
        if (anyNonFinite(_mm_and_ps(positionSum, xyz), sqrLength))
        {
            for (std::uint32_t k = at + first; k < at + 4; ++k)
                WriteTransformSlot(bindings, hierarchy, slots[k], values);
            return;
        }
        int normalisable;
        const __m128 length = lengths(sqrLength, normalisable);
        __m128 normalized[4] = {_mm_div_ps(q[0], _mm_shuffle_ps(length, length, 0x00)),
                                _mm_div_ps(q[1], _mm_shuffle_ps(length, length, 0x55)),
                                _mm_div_ps(q[2], _mm_shuffle_ps(length, length, 0xAA)),
                                _mm_div_ps(q[3], _mm_shuffle_ps(length, length, 0xFF))};
        if (normalisable != 0xF)
            for (std::uint32_t k = 0; k < 4; ++k)
                if ((normalisable >> k & 1) == 0)
                    normalized[k] = identity;
        if (first == 0)
            store(at, p[0], normalized[0]);
        if (first <= 1)
            store(at + 1, p[1], normalized[1]);
        if (first <= 2)
            store(at + 2, p[2], normalized[2]);
        store(at + 3, p[3], normalized[3]);
    };
    // The last one or two bones, the squared lengths summed in two lanes in
    // the same order. A lone bone fills both lanes.
    const auto writePair = [&](std::uint32_t at, bool two) {
        const __m128 p0 = _mm_loadu_ps(&positions[at].x);
        const __m128 q0 = _mm_loadu_ps(&rotations[at].x);
        const __m128 p1 = two ? _mm_loadu_ps(&positions[at + 1].x) : p0;
        const __m128 q1 = two ? _mm_loadu_ps(&rotations[at + 1].x) : q0;
        const __m128 xy = _mm_unpacklo_ps(q0, q1);
        const __m128 zw = _mm_unpackhi_ps(q0, q1);
        const __m128 xy2 = _mm_mul_ps(xy, xy);
        const __m128 zw2 = _mm_mul_ps(zw, zw);
        __m128 sqrLength = _mm_add_ps(xy2, _mm_movehl_ps(xy2, xy2));
        sqrLength = _mm_add_ps(sqrLength, zw2);
        sqrLength = _mm_add_ps(sqrLength, _mm_movehl_ps(zw2, zw2));
        // Lanes 2 and 3 hold other sums: they are left out of the tests.
        const __m128 lowLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
        if (anyNonFinite(_mm_and_ps(_mm_add_ps(p0, p1), xyz), _mm_and_ps(sqrLength, lowLanes)))
        {
            for (std::uint32_t k = at; k < at + (two ? 2u : 1u); ++k)
                WriteTransformSlot(bindings, hierarchy, slots[k], values);
            return;
        }
        int normalisable;
        const __m128 length = lengths(sqrLength, normalisable);
        const __m128 n0 = (normalisable & 1) != 0 ? _mm_div_ps(q0, _mm_shuffle_ps(length, length, 0x00)) : identity;
        store(at, p0, n0);
        if (two)
            store(at + 1, p1,
                  (normalisable & 2) != 0 ? _mm_div_ps(q1, _mm_shuffle_ps(length, length, 0x55)) : identity);
    };
    std::uint32_t at = 0;
    for (; at + 4 <= count; at += 4)
        writeGroup(at, 0);
    // The last bones: three with as many stored ones before them as make
    // four, fewer on their own.
    if (count - at == 3)
        writeGroup(count - 4, 1);
    else if (at < count)
        writePair(at, count - at == 2);
    return changed;
}

// Sets the kBytes bytes from at to value, or ors it into them: one store for
// the bytes of up to four bones.
template <std::uint32_t kBytes>
[[gnu::always_inline]] inline void FillBytes(std::uint8_t* at, std::uint8_t value)
{
    static_assert(kBytes >= 1 && kBytes <= 4);
    if constexpr (kBytes == 4)
    {
        const std::uint32_t word = 0x01010101u * value;
        std::memcpy(at, &word, 4);
    }
    else
    {
        if constexpr (kBytes >= 2)
        {
            const std::uint16_t half = std::uint16_t(0x0101u * value);
            std::memcpy(at, &half, 2);
        }
        if constexpr (kBytes != 2)
            at[kBytes - 1] = value;
    }
}
template <std::uint32_t kBytes>
[[gnu::always_inline]] inline void OrBytes(std::uint8_t* at, std::uint8_t value)
{
    static_assert(kBytes >= 1 && kBytes <= 4);
    if constexpr (kBytes == 4)
    {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        word |= 0x01010101u * value;
        std::memcpy(at, &word, 4);
    }
    else
    {
        if constexpr (kBytes >= 2)
        {
            std::uint16_t half;
            std::memcpy(&half, at, 2);
            half = std::uint16_t(half | 0x0101u * value);
            std::memcpy(at, &half, 2);
        }
        if constexpr (kBytes != 2)
            at[kBytes - 1] |= value;
    }
}

// Where the bones of a group read and write: their values from the first
// slot's, and from their first node on the run's local values, pending and
// has-changed bytes and where each node's values lie. Held in registers:
// the bytes written may alias anything, and fields would be loaded again
// after each.
struct RunLeaves
{
    const char* positions;
    const char* rotations;
    const std::uint8_t* valueOffsets;
    TransformTRS* trs;
    std::uint8_t* pending;
    std::uint8_t* hasChanged;
};

// x, y and z of a new position, the stored fourth float kept.
[[gnu::always_inline]] inline void StorePosition(TransformTRS& local, __m128 position)
{
    const float positionW = local.positionW;
    _mm_store_ps(&local.position.x, position);
    local.positionW = positionW;
}

// The first kLanes nodes of the group, their values tested four at a time
// (missing lanes take the first one's and are never stored) and stored as
// StoreLocalPositionAndRotationPending stores them, bit for bit, but for
// the noted edit. When every bone both moves and turns, as an animated
// rig's mostly do, one branch tells it and the bones' bytes are marked with
// a store each. False with nothing stored when some value is not finite or
// a rotation is too short to normalise.
template <std::uint32_t kLanes>
[[gnu::always_inline]] inline bool StoreRunGroup(const RunLeaves& group, bool& changed)
{
    __m128 p[4];
    __m128 q[4];
    for (std::uint32_t j = 0; j < 4; ++j)
    {
        const std::uint32_t offset = group.valueOffsets[j < kLanes ? j : 0];
        p[j] = _mm_loadu_ps(reinterpret_cast<const float*>(group.positions + offset));
        q[j] = _mm_loadu_ps(reinterpret_cast<const float*>(group.rotations + offset));
    }
    __m128 positionSum, sqrLength;
    if constexpr (kLanes <= 2)
    {
        // Two bones' squared lengths summed in the two low lanes in Dot's
        // order, then spread to the high ones, without the transposition.
        const __m128 xy = _mm_unpacklo_ps(q[0], q[1]);
        const __m128 zw = _mm_unpackhi_ps(q[0], q[1]);
        const __m128 xy2 = _mm_mul_ps(xy, xy);
        const __m128 zw2 = _mm_mul_ps(zw, zw);
        sqrLength = _mm_add_ps(_mm_add_ps(_mm_add_ps(xy2, _mm_movehl_ps(xy2, xy2)), zw2), _mm_movehl_ps(zw2, zw2));
        sqrLength = _mm_movelh_ps(sqrLength, sqrLength);
        positionSum = _mm_add_ps(p[0], p[1]);
    }
    else
        GroupSums(p, q, positionSum, sqrLength);
    // The positions' sum (its fourth float left out) times zero is zero
    // when it is finite, else NaN: added to the squared lengths it leaves
    // them as they are or NaN. Those must lie strictly between 1e-30 and
    // infinity, which, for the bits as unsigned integers, is one range: the
    // bias moves its start to the lowest signed integer, so that one signed
    // compare finds the lanes inside it (NaN of either sign is outside).
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 tested = _mm_add_ps(_mm_mul_ps(_mm_and_ps(positionSum, xyz), _mm_setzero_ps()), sqrLength);
    constexpr std::uint32_t kLow = std::bit_cast<std::uint32_t>(1e-30f) + 1;
    constexpr std::uint32_t kBias = 0x80000000u - kLow;
    constexpr std::int32_t kEndBiased = std::int32_t(kExponentBits + kBias);
    const __m128i biased = _mm_add_epi32(_mm_castps_si128(tested), _mm_set1_epi32(std::int32_t(kBias)));
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(biased, _mm_set1_epi32(kEndBiased)))) != 0xF)
        return false;
    // Each length spread by the integer shuffle, which leaves its source.
    const __m128i length = _mm_castps_si128(_mm_sqrt_ps(sqrLength));
    q[0] = _mm_div_ps(q[0], _mm_castsi128_ps(_mm_shuffle_epi32(length, 0x00)));
    q[1] = _mm_div_ps(q[1], _mm_castsi128_ps(_mm_shuffle_epi32(length, 0x55)));
    q[2] = _mm_div_ps(q[2], _mm_castsi128_ps(_mm_shuffle_epi32(length, 0xAA)));
    q[3] = _mm_div_ps(q[3], _mm_castsi128_ps(_mm_shuffle_epi32(length, 0xFF)));
    TransformTRS* const local = group.trs;
    // Byte 4j + c: whether float c of bone j differs from the stored one
    // (a missing lane as the first). A bone whose x, y and z compare equal
    // has zeros in the low three bytes of its word; one whose rotation
    // does, a zero word.
    __m128i moved[4];
    __m128i turned[4];
    for (std::uint32_t j = 0; j < 4; ++j)
    {
        const std::uint32_t lane = j < kLanes ? j : 0;
        moved[j] = _mm_castps_si128(_mm_cmpneq_ps(_mm_load_ps(&local[lane].position.x), p[lane]));
        turned[j] = _mm_castps_si128(_mm_cmpneq_ps(_mm_load_ps(&local[lane].rotation.x), q[lane]));
    }
    const __m128i movedBytes =
        _mm_packs_epi16(_mm_packs_epi32(moved[0], moved[1]), _mm_packs_epi32(moved[2], moved[3]));
    const __m128i turnedBytes =
        _mm_packs_epi16(_mm_packs_epi32(turned[0], turned[1]), _mm_packs_epi32(turned[2], turned[3]));
    const __m128i zero = _mm_setzero_si128();
    const __m128i still = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(movedBytes, _mm_set1_epi32(0x00FFFFFF)), zero),
                                       _mm_cmpeq_epi32(turnedBytes, zero));
    if ((_mm_movemask_ps(_mm_castsi128_ps(still)) & ((1 << kLanes) - 1)) == 0)
    {
        for (std::uint32_t j = 0; j < kLanes; ++j)
        {
            StorePosition(local[j], p[j]);
            _mm_store_ps(&local[j].rotation.x, q[j]);
        }
        FillBytes<kLanes>(group.hasChanged, 1);
        OrBytes<kLanes>(group.pending, std::uint8_t(kPositionChanged | kRotationChanged));
        changed = true;
        return true;
    }
    // Bone by bone, each value stored where it differs.
    for (std::uint32_t j = 0; j < kLanes; ++j)
    {
        std::uint8_t stored = 0;
        if ((_mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(&local[j].position.x), p[j])) & 7) != 0)
        {
            StorePosition(local[j], p[j]);
            stored = kPositionChanged;
        }
        if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_load_ps(&local[j].rotation.x), q[j])) != 0)
        {
            _mm_store_ps(&local[j].rotation.x, q[j]);
            stored |= kRotationChanged;
        }
        if (stored != 0)
        {
            group.hasChanged[j] = 1;
            group.pending[j] |= stored;
            changed = true;
        }
    }
    return true;
}

// The bones of StoreRunLeaves from node done of the run on, in value order.
[[gnu::noinline]] bool StoreRunLeavesOneByOne(const AnimatorBindings& bindings, const rotavex::ValueArray& values,
                                              std::uint32_t done, bool changed)
{
    TransformHierarchy& hierarchy = *bindings.slotHierarchy;
    const TransformSlotWrite* const slots = bindings.slotWrites;
    const std::int32_t first = bindings.slotRunFirst;
    for (std::uint32_t k = 0; k < bindings.slotWriteCount; ++k)
        if (std::uint32_t(slots[k].node - first) >= done)
            WriteTransformSlot(bindings, hierarchy, slots[k], values);
    return changed;
}

// The bones of slotNodesInRun, taken in their nodes' order so that their
// local values, pending and has-changed bytes follow each other, and only
// the place of a bone's values is read for it, from the bindings' line. A
// leaf's has-changed flag is its own. From a group that StoreRunGroup
// refuses, the bones not yet stored go one by one in value order, as the
// setters would take them and report a refusal. True when some bone
// changed.
bool StoreRunLeaves(const AnimatorBindings& bindings, const rotavex::ValueArray& values)
{
    const std::int32_t first = bindings.slotRunFirst;
    // The lists reach the slots' ends, so they are not null.
    const auto list = [](const OffsetPtr<rotavex::math::float4>& field, std::int16_t from) {
        return reinterpret_cast<const char*>(&field) + field.GetOffset() +
               std::ptrdiff_t(from) * std::ptrdiff_t(sizeof(rotavex::math::float4));
    };
    // Each node's values in bytes from the first slot's, from their
    // indices' four bits: a byte each, shifted to a value's size (no byte
    // reaches the next one's bits).
    static_assert(sizeof(rotavex::math::float4) == 16 && AnimatorBindings::kSlotRunNodes <= 16);
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bindings.slotRunValueOrder));
    const __m128i nibbles = _mm_set1_epi8(15);
    const __m128i indices = _mm_unpacklo_epi8(_mm_and_si128(packed, nibbles),
                                              _mm_and_si128(_mm_srli_epi64(packed, 4), nibbles));
    alignas(16) std::uint8_t offsets[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets), _mm_slli_epi16(indices, 4));
    RunLeaves group{list(values.m_PositionValues, bindings.slotFirstPosition),
                    list(values.m_QuaternionValues, bindings.slotFirstRotation),
                    offsets,
                    bindings.slotLocalTransforms + first,
                    bindings.slotPendingMasks + first,
                    SlotHasChangedFlags(bindings) + first};
    const std::uint8_t* const end = offsets + bindings.slotRunCount;
    bool changed = false;
    bool stored = true;
    while (stored && end - group.valueOffsets >= 4)
    {
        stored = StoreRunGroup<4>(group, changed);
        if (stored)
        {
            group.valueOffsets += 4;
            group.trs += 4;
            group.pending += 4;
            group.hasChanged += 4;
        }
    }
    if (stored)
    {
        switch (end - group.valueOffsets)
        {
        case 3:
            stored = StoreRunGroup<3>(group, changed);
            break;
        case 2:
            stored = StoreRunGroup<2>(group, changed);
            break;
        case 1:
            stored = StoreRunGroup<1>(group, changed);
            break;
        default:
            break;
        }
        if (stored)
            return changed;
    }
    return StoreRunLeavesOneByOne(bindings, values, std::uint32_t(group.valueOffsets - offsets), changed);
}

#endif

// The writes straight into the hierarchy, as the transforms' setters make
// them.
void WriteTransformSlots(const AnimatorBindings& bindings, const rotavex::ValueArray& values)
{
    TransformHierarchy& hierarchy = *bindings.slotHierarchy;
    const TransformSlotWrite* slots = bindings.slotWrites;
    const std::uint32_t count = bindings.slotWriteCount;
    PrefetchSlots(bindings);
#if defined(__SSE2__)
    if (bindings.slotsPositionAndRotation && bindings.slotPositionEnd <= values.m_PositionCount &&
        bindings.slotRotationEnd <= values.m_QuaternionCount)
    {
        if (bindings.slotsLeavesInValueOrder)
        {
            if (bindings.slotNodesInRun ? StoreRunLeaves(bindings, values)
                                          : StoreLeavesInValueOrder(bindings, hierarchy, values))
                NoteTransformEdit();
            return;
        }
        // Every write is in an edit run (the caller's), where an edit is
        // noted once however many stores make it.
        bool changed = false;
        const rotavex::math::float4* positions = values.m_PositionValues.Get();
        const rotavex::math::float4* rotations = values.m_QuaternionValues.Get();
        for (std::uint32_t i = 0; i < count; i += 4)
        {
            const std::uint32_t lanes = std::min(count - i, 4u);
            const StoredBones stored = StorePositionsAndRotations(hierarchy, slots + i, lanes, positions, rotations);
            changed = changed || stored == StoredBones::kSome;
            if (stored == StoredBones::kRefused)
                for (std::uint32_t k = 0; k < lanes; ++k)
                    WriteTransformSlot(bindings, hierarchy, slots[i + k], values);
        }
        if (changed)
            NoteTransformEdit();
        return;
    }
#endif
    for (std::uint32_t i = 0; i < count; ++i)
        WriteTransformSlot(bindings, hierarchy, slots[i], values);
}
// SetTransformPropertyValues but for its most common frame. Kept out of
// line: that frame then saves and restores only the registers it needs.
[[gnu::noinline]] void WriteTransformValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values,
                                            const Transform* skip)
{
    const TransformEditRun run;
    const TransformWrite* writes = bindings.transformWrites;
    if (writes == nullptr)
    {
        ForEachTransformWrite(bindings, [&](Transform* transform, std::int32_t p, std::int32_t q, std::int32_t s) {
            ApplyTransformWrite(transform, p, q, s, values, skip);
        });
        return;
    }
    const std::uint64_t stamp = GetTransformLayoutStamp();
    if (bindings.slotLayoutStamp != stamp || bindings.slotSkip != skip)
        TakeTransformSlots(bindings, skip, stamp, values);
    if (bindings.slotHierarchy != nullptr)
    {
        WriteTransformSlots(bindings, values);
        return;
    }
    // The transforms are far apart and each write would wait for its own
    // one and then its slot: the loads of all of them are started first.
    const std::uint32_t count = bindings.transformWriteCount;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const char* transform = reinterpret_cast<const char*>(writes[i].transform);
        __builtin_prefetch(transform);
        __builtin_prefetch(transform + 64);
    }
    for (std::uint32_t i = 0; i < count; ++i)
        if (const Transform* transform = writes[i].transform)
            if (const TransformAccess access = transform->GetTransformAccess(); access.hierarchy != nullptr)
                __builtin_prefetch(access.hierarchy->localTransforms + access.index, 1);
    for (std::uint32_t i = 0; i < count; ++i)
        ApplyTransformWrite(writes[i].transform, writes[i].position, writes[i].rotation, writes[i].scale, values,
                            skip);
}
} // namespace

void SetTransformPropertyValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values,
                                const Transform* skip)
{
#if defined(__SSE2__)
    // Slots kept from an earlier frame, leaves in value order, value lists
    // long enough: nearly every frame of an animated rig.
    if (bindings.slotsLeavesInValueOrder && bindings.slotLayoutStamp == GetTransformLayoutStamp() &&
        bindings.slotSkip == skip && bindings.slotPositionEnd <= values.m_PositionCount &&
        bindings.slotRotationEnd <= values.m_QuaternionCount)
    {
        const TransformEditRun run;
        // The hierarchy's pointer lies past the common write's line.
        if (bindings.slotNodesInRun ? StoreRunLeaves(bindings, values)
                                      : StoreLeavesInValueOrder(bindings, *bindings.slotHierarchy, values))
            NoteTransformEdit();
        return;
    }
#endif
    WriteTransformValues(bindings, values, skip);
}

void PrefetchTransformWrite(const AnimatorBindings& bindings)
{
    // Null while no slots are taken, as the hierarchy.
    if (bindings.slotLocalTransforms == nullptr)
        return;
    PrefetchSlots(bindings);
    __builtin_prefetch(bindings.slotPendingMasks, 1);
}

void PrefetchTransformWriteRecord(const AnimatorBindings* bindings)
{
    if (bindings == nullptr)
        return;
    // What the common write reads of the slots starts a line and ends in
    // it.
    static_assert(offsetof(AnimatorBindings, slotWriteCount) - offsetof(AnimatorBindings, slotSkip) <= 64,
                  "the slots' common fields outgrew their line");
    __builtin_prefetch(reinterpret_cast<const char*>(bindings) + offsetof(AnimatorBindings, slotSkip));
}

void PrefetchTransformWriteAhead(const AnimatorBindings* bindings, const rotavex::ValueArray* values)
{
    if (values != nullptr)
        __builtin_prefetch(values);
    if (bindings == nullptr)
        return;
    if (values != nullptr)
        PrefetchLinesForWrite(reinterpret_cast<const char*>(values) + 64,
                              LoadPrefetchHint(bindings->slotValueLineCount));
    if (const std::uint32_t lines = LoadPrefetchHint(bindings->slotRunLineCount); lines != 0)
    {
        PrefetchLinesForWrite(
            RunLine(LoadPrefetchHint(bindings->slotLocalTransforms), LoadPrefetchHint(bindings->slotRunFirst)), lines);
        __builtin_prefetch(LoadPrefetchHint(bindings->slotPendingMasks), 1);
    }
}

bool SlotWritesLeaveOnlyQuietLeaves(const AnimatorBindings& bindings, const Transform& own)
{
    // The slots' nodes are leaves while the layout stamp stands (taken so),
    // and the skipped transform's slot with them; they fill their run.
    // Larger hierarchies are left to the hierarchy's own test.
    const std::uint32_t capacity = bindings.slotCapacity;
    if (!bindings.slotNodesInRun || !bindings.slotSkipIsRoot || bindings.slotSkip != &own ||
        bindings.slotLayoutStamp != GetTransformLayoutStamp() || capacity > 64)
        return false;
    // A bit per slot whose byte is set, free slots included.
    const std::uint8_t* const pending = bindings.slotPendingMasks;
    std::uint64_t set = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: past the capacity they are has-changed
    // bytes, which follow the pending ones, and are masked off.
    if (capacity >= 16)
    {
        for (std::uint32_t at = 0; at < capacity; at += 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pending + at));
            const std::uint32_t zero = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
            set |= std::uint64_t(~zero & 0xFFFFu) << at;
        }
        if (capacity < 64)
            set &= (std::uint64_t(1) << capacity) - 1;
    }
    else
#endif
        for (std::uint32_t slot = 0; slot < capacity; ++slot)
            set |= std::uint64_t(pending[slot] != 0) << slot;
    if (set == 0)
        return true;
    const std::uint32_t* const words = SlotChangeInterest(bindings);
    std::uint64_t interest = words[0];
    if (capacity > 32)
        interest |= std::uint64_t(words[1]) << 32;
    // At most kSlotRunNodes nodes, ending inside the capacity.
    const std::uint64_t run = ((std::uint64_t(1) << bindings.slotRunCount) - 1) << bindings.slotRunFirst;
    return (set & (~run | interest)) == 0;
}

void BuildTransformWrites(AnimatorBindings& bindings, rotavex::memory::Allocator& alloc)
{
    if (bindings.transformWrites != nullptr)
        alloc.Deallocate(bindings.transformWrites);
    bindings.transformWrites = nullptr;
    bindings.transformWriteCount = 0;
    bindings.slotWrites = nullptr;
    bindings.slotWriteCount = 0;
    bindings.slotHierarchy = nullptr;
    StorePrefetchHint(bindings.slotLocalTransforms, static_cast<TransformTRS*>(nullptr));
    bindings.slotLayoutStamp = 0;
    bindings.slotsPositionAndRotation = false;
    bindings.slotsLeavesInValueOrder = false;
    std::uint32_t count = 0;
    bool fits = true;
    ForEachTransformWrite(bindings, [&](Transform* transform, std::int32_t p, std::int32_t q, std::int32_t s) {
        fits = fits && std::max({p, q, s}) <= std::numeric_limits<std::int16_t>::max();
        count += transform != nullptr ? 1 : 0;
    });
    if (!fits || count == 0)
        return;
    static_assert(sizeof(TransformWrite) % alignof(TransformSlotWrite) == 0);
    auto* writes = static_cast<TransformWrite*>(
        alloc.Allocate((sizeof(TransformWrite) + sizeof(TransformSlotWrite)) * count, alignof(TransformWrite)));
    if (writes == nullptr)
        return;
    std::uint32_t next = 0;
    // A write to no transform writes nothing: it is left out.
    ForEachTransformWrite(bindings, [&](Transform* transform, std::int32_t p, std::int32_t q, std::int32_t s) {
        if (transform != nullptr)
            writes[next++] = TransformWrite{transform, std::int16_t(p), std::int16_t(q), std::int16_t(s)};
    });
    bindings.transformWrites = writes;
    bindings.transformWriteCount = count;
    bindings.slotWrites = reinterpret_cast<TransformSlotWrite*>(writes + count);
}

void SetRootTransformValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values, Transform& root,
                            RootMotionWrite write)
{
    const auto valueAt = [](const rotavex::math::float4* list, std::uint32_t count, std::int32_t index, bool quaternion) {
        if (index < 0 || std::uint32_t(index) >= count)
            return static_cast<const rotavex::math::float4*>(nullptr);
        const rotavex::math::float4& v = list[index];
        return (quaternion ? IsFinite(v) : IsFinite3(v)) ? &v : nullptr;
    };
    if (write == RootMotionWrite::All)
    {
        if (bindings.rootPositionIndex != -1)
        {
            if (const rotavex::math::float4* v =
                    valueAt(values.m_PositionValues.Get(), values.m_PositionCount, bindings.rootPositionIndex, false))
                root.SetLocalPosition(ToVector3(*v));
            else
                ReportNonFinite(&root);
        }
        if (bindings.rootRotationIndex != -1)
        {
            if (const rotavex::math::float4* v =
                    valueAt(values.m_QuaternionValues.Get(), values.m_QuaternionCount, bindings.rootRotationIndex, true))
                root.SetLocalRotation(ToQuaternion(*v));
            else
                ReportNonFinite(&root);
        }
    }
    if (bindings.rootScaleIndex != -1)
    {
        if (const rotavex::math::float4* v = valueAt(values.m_ScaleValues.Get(), values.m_ScaleCount, bindings.rootScaleIndex, false))
            root.SetLocalScale(ToVector3(*v));
        else
            ReportNonFinite(&root);
    }
    FlushPendingTransformChanges(root);
}

bool HasRootTransformValues(const AnimatorBindings& bindings, RootMotionWrite write)
{
    if (write == RootMotionWrite::ScaleOnly || (bindings.rootPositionIndex == -1 && bindings.rootRotationIndex == -1))
        return bindings.rootScaleIndex != -1;
    return true;
}

void SetSkeletonPoseToTransforms(const SkeletonTransformBindings& bindings, const rotavex::SkeletonPose& pose,
                                 std::uint32_t firstNode)
{
    const std::uint32_t count = std::min(bindings.nodeCount, pose.m_Count);
    for (std::uint32_t node = firstNode; node < count; ++node)
    {
        Transform* transform = bindings.transforms[node];
        if (transform == nullptr)
            continue;
        const rotavex::xform& x = pose.m_X[node];
        if (!IsFinite3(x.t) || !IsFinite(x.q))
        {
            ReportNonFinite(transform);
            continue;
        }
        transform->SetLocalPosition(ToVector3(x.t));
        transform->SetLocalRotation(ToQuaternion(x.q));
    }
}
