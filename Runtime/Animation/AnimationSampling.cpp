// The Animation component's sampling: keeping its curve bindings current,
// choosing the states that drive each bound value, evaluating their curves
// at their wrapped times and writing the weight-normalised blend into
// transforms, properties and materials.

#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Values of a binding's targetType, which have to agree with what BindCurves records. 0 stands for
// an unbound value, and numbers not listed here are driven by float curves.
constexpr std::uint32_t kTargetPosition = 1;
constexpr std::uint32_t kTargetRotation = 2;
constexpr std::uint32_t kTargetScale = 3;
constexpr std::uint32_t kTargetEuler = 4;
constexpr std::uint32_t kTargetFloatField = 5;
constexpr std::uint32_t kTargetBoolField = 6;
constexpr int kTransformClassID = 4;
constexpr float kDegreesToRadians = 0.017453292f;
// Physics follows an animated transform (change kind 32).
constexpr TransformChangeMask kAnimatePhysicsChange = 32;

// The curve kind that can drive a bound value of this kind (none for an
// unbound one).
LegacyStateCurve::Kind CurveKindFor(std::uint32_t targetType)
{
    switch (targetType)
    {
    // An unbound value keeps its place in the tables but no curve drives it, so both blends skip
    // it.
    case 0:
        return LegacyStateCurve::kNone;
    case kTargetPosition:
    case kTargetScale:
    case kTargetEuler:
        return LegacyStateCurve::kVector;
    case kTargetRotation:
        return LegacyStateCurve::kQuaternion;
    default:
        return LegacyStateCurve::kFloat;
    }
}

// The state's curve for value i when it is of the kind the value needs.
void* CurveOf(const AnimationState& state, std::size_t i, LegacyStateCurve::Kind kind)
{
    const dynamic_array<LegacyStateCurve>* table = state.GetCurveTable();
    // The table is indexed by value, in step with m_BoundCurves. A curve of the wrong kind counts
    // as absent, which is what makes the static_casts in BlendValue valid.
    if (table == nullptr || i >= table->size() || kind == LegacyStateCurve::kNone)
        return nullptr;
    const LegacyStateCurve& entry = (*table)[i];
    return entry.kind == kind ? entry.curve : nullptr;
}

// Infinities and NaNs times 0 are NaN, finite values 0: one comparison.
bool IsFiniteSum(Vector3f v)
{
    // Example: (1, inf, 2) gives 0 + NaN + 0, which is NaN, and NaN == 0 is false. The test
    // depends on strict floating-point rules; a build that may fold x * 0 to 0 would accept every
    // value.
    return v.x * 0.0f + v.y * 0.0f + v.z * 0.0f == 0.0f;
}

bool IsFiniteRotation(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A bad curve can fail on every sample, so the message goes through the once-only report.
void RefuseNonFinite(const Object& target)
{
    ReportLogEntryOnce("An animation curve gave a transform a value that is not a finite number; the transform keeps "
                       "its value",
                       kLogModeWarning, target.GetInstanceID());
}

// A blended position or scale into its transform, a non-finite one refused.
// Checked in the registers the blend left it in; only the copy the setter
// reads goes to memory (reading a part of a store still in flight back
// would stall).
void WriteVectorValue(Transform& transform, bool position, Vector3f value)
{
    if (!IsFiniteSum(value))
    {
        RefuseNonFinite(transform);
        return;
    }
    const Vector3f stored = value;
    if (position)
        transform.SetLocalPosition(stored);
    else
        transform.SetLocalScale(stored);
}

// For position and scale records only: the target is cast to Transform unchecked, and whatever is
// not a position is written as a scale.
void WriteVectorTarget(const LegacyBoundCurve& record, Vector3f value)
{
    WriteVectorValue(*static_cast<Transform*>(record.bound.targetObject), record.bound.targetType == kTargetPosition,
                     value);
}

// Tests the times at both ends of the curve, not the key values; a non-finite blended position,
// scale or rotation is refused later, at the write.
bool UsableKeys(const auto& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    return std::isfinite(curve.GetKey(0).time) && std::isfinite(curve.GetKey(curve.GetKeyCount() - 1).time);
}

// A curve of a state's clip on its way into the identifier map.
struct PendingCurve
{
    // Index into m_States. It holds only within RebindCurves, since a later sort moves the states.
    std::size_t state;
    CurveID id;
    LegacyStateCurve entry;
    bool usable;
};

// Flattens a clip's curves into one list with full identifiers. The entries point at the curves
// inside the clip's own vectors, so a change that moves those elements needs a rebind before the
// next sample.
void CollectClipCurves(std::size_t stateIndex, AnimationClip& clip, dynamic_array<PendingCurve>& out)
{
    auto add = [&](const std::string& path, std::int32_t classID, const char* attribute, MonoScript* script,
                   void* curve, LegacyStateCurve::Kind kind, bool usable) {
        PendingCurve pending{stateIndex, CurveID{}, LegacyStateCurve{curve, kind}, usable};
        pending.id.path = path.c_str();
        pending.id.classID = classID;
        pending.id.attribute = attribute;
        pending.id.script = script;
        out.push_back(pending);
    };
    // The transform lists store only a path, so the class and attribute are supplied here.
    // Rotation and Euler curves get different attributes and therefore become separate values,
    // even on the same object.
    for (AnimationClip::QuaternionCurve& curve : clip.GetRotationCurves())
        add(curve.path, kTransformClassID, "m_LocalRotation", nullptr, &curve.curve, LegacyStateCurve::kQuaternion,
            UsableKeys(curve.curve));
    for (AnimationClip::Vector3Curve& curve : clip.GetEulerCurves())
        add(curve.path, kTransformClassID, "m_LocalEuler", nullptr, &curve.curve, LegacyStateCurve::kVector,
            UsableKeys(curve.curve));
    for (AnimationClip::Vector3Curve& curve : clip.GetPositionCurves())
        add(curve.path, kTransformClassID, "m_LocalPosition", nullptr, &curve.curve, LegacyStateCurve::kVector,
            UsableKeys(curve.curve));
    for (AnimationClip::Vector3Curve& curve : clip.GetScaleCurves())
        add(curve.path, kTransformClassID, "m_LocalScale", nullptr, &curve.curve, LegacyStateCurve::kVector,
            UsableKeys(curve.curve));
    // Float curves bring their own class, attribute and script. All three belong to the
    // identifier, so equal attribute names on different components stay apart.
    for (AnimationClip::FloatCurve& curve : clip.GetFloatCurves())
        add(curve.path, curve.classID, curve.attribute.c_str(), curve.script.Dereference(), &curve.curve,
            LegacyStateCurve::kFloat, UsableKeys(curve.curve));
}
} // namespace

// The sample slots hold raw target and curve pointers that belong to the bound records, so the two
// are dropped together. An active count of 0 makes the next sample with a contributing state
// rebuild its slots.
void Animation::ClearBoundCurves()
{
    m_BoundCurves.clear();
    m_SampleSlots.clear();
    m_AnimatedTransforms.clear();
    m_AnimatedChannels = 0;
    m_ActiveCount = 0;
}

bool Animation::ValidateBindings()
{
    // Without an object gone since the last look, every target is still
    // the one recorded.
    const std::uint32_t erasures = GetIDMapErasureCount();
    if (erasures == m_CheckedErasures)
        return true;
    // Stored before the check, so that a set of bindings that passes is not walked again until
    // another object goes. After a failure the rebind records the count anew.
    m_CheckedErasures = erasures;
    for (const LegacyBoundCurve& record : m_BoundCurves)
    {
        if (record.bound.targetObject == nullptr)
            continue;
        // The stored pointer is compared but never followed, as its object may be gone. Looking up
        // the id also catches a new object that has taken over the old address.
        if (FindObjectInIDMap(record.targetInstanceID) != record.bound.targetObject)
            return false;
    }
    return true;
}

// Gives each distinct curve identifier of all clips one index, shared by m_BoundCurves,
// m_SampleSlots and the states' curve tables. Example: two clips that both move "Arm" and one that
// also turns it give three pending curves but two values.
void Animation::RebindCurves()
{
    ClearBoundCurves();
    m_Dirty &= ~std::uint32_t(AnimationState::kDirtyRebind);
    Transform* root = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;

    CurveIDMap map;
    InitCurveIDMap(map);
    dynamic_array<PendingCurve> pending(kMemTempAlloc);
    for (std::size_t s = 0; s < m_States.size(); ++s)
        if (AnimationClip* clip = m_States[s]->GetClip())
            CollectClipCurves(s, *clip, pending);
    // All identifiers go in before binding, curves with unusable keys included, so that BindCurves
    // sees the complete set.
    for (PendingCurve& curve : pending)
        InsertCurveID(map, curve.id);

    if (root != nullptr)
    {
        if (GetLegacyTypeTreeCache() == nullptr)
            CreateLegacyTypeTreeCache();
        if (LegacyTypeTreeCache* cache = GetLegacyTypeTreeCache())
        {
            // Both the map and the records pass through these calls, so sizes and indices are
            // taken from the map only afterwards.
            BindCurves(*cache, map, *root, m_BoundCurves, m_AnimatedTransforms, m_AnimatedChannels);
            CompactBoundCurves(map, m_BoundCurves);
        }
    }
    // Without a root transform or a type tree cache nothing was bound. The records are still
    // brought to the map's size, because the later loops index them and the slots with the same i.
    if (m_BoundCurves.size() != map.size())
        m_BoundCurves.resize_initialized(map.size(), LegacyBoundCurve{});
    m_SampleSlots.resize_initialized(map.size(), SampleSlot{});

    m_CheckedErasures = GetIDMapErasureCount();
    // Every state gets a table of the full size, those without a clip as well, so one index is
    // valid in all of them.
    for (AnimationState* state : m_States)
        state->AllocateCurves(map.size());
    for (const PendingCurve& curve : pending)
    {
        // An unusable curve is not entered, so the state's entry stays as AllocateCurves left it.
        if (!curve.usable)
            continue;
        const auto found = map.find(curve.id);
        // Should one clip carry the same identifier twice, the later usable curve replaces the
        // earlier one.
        if (found != map.end())
            m_States[curve.state]->GetCurves()[std::size_t(found->second)] = curve.entry;
    }
    m_ActiveCount = 0;
}

// Example: "Run", "Walk" and "RunFast" end up as "Walk", "RunFast", "Run". Equal names keep their
// relative order, as the sort is stable. The order also fixes which mask bit a state gets.
void Animation::SortStates()
{
    // Descending byte order of the names: a name sorts after the longer
    // names it begins.
    std::stable_sort(m_States.begin(), m_States.end(),
                     [](const AnimationState* a, const AnimationState* b) { return a->GetName() > b->GetName(); });
}

// Collects the contributing states and, when they differ from the recorded ones, works out which
// of them drive each value. False means that there are more than kMaxActiveStates, and the caller
// must take the slow path, which uses no slots.
bool Animation::UpdateActiveStates()
{
    bool changed = false;
    int count = 0;
    for (AnimationState* state : m_States)
    {
        if (!state->Contributes())
            continue;
        // Tested before the store, so the fixed array cannot overrun. As each state also takes one
        // bit of a 32-bit mask, kMaxActiveStates must not exceed 32.
        if (count == kMaxActiveStates)
            return false;
        if (m_ActiveStates[count] != state)
            changed = true;
        m_ActiveStates[count++] = state;
    }
    // With the same states in the same order the slots are kept. A changed weight needs no
    // rebuild, because the slots record who drives a value and not how strongly.
    if (!changed && count == m_ActiveCount)
        return true;
    m_ActiveCount = count;
    for (std::size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const LegacyStateCurve::Kind kind = CurveKindFor(m_BoundCurves[i].bound.targetType);
        std::uint32_t mask = 0;
        // Bit k stands for m_ActiveStates[k]: a value driven by states 0 and 2 gets the mask 5.
        for (int k = 0; k < count; ++k)
            if (CurveOf(*m_ActiveStates[k], i, kind) != nullptr)
                mask |= 1u << k;
        // A position or scale of one state, by far the most common value,
        // takes its curve's value as it is: the curve is found here once.
        const std::uint32_t type = m_BoundCurves[i].bound.targetType;
        SampleSlot& slot = m_SampleSlots[i];
        // Reset in full, because BlendFast takes a non-null loneCurve as the sign of a single
        // driver.
        slot = SampleSlot{};
        slot.stateMask = mask;
        // Example: mask 4 has one bit set and two trailing zeros, so loneState is 2. Rotations
        // stay out, since they still need normalising and, for Euler curves, converting.
        if (std::popcount(mask) == 1 && (type == kTargetPosition || type == kTargetScale))
        {
            slot.loneState = std::uint8_t(std::countr_zero(mask));
            slot.loneCurve = CurveOf(*m_ActiveStates[slot.loneState], i, LegacyStateCurve::kVector);
            slot.loneTarget = static_cast<Transform*>(m_BoundCurves[i].bound.targetObject);
            slot.lonePosition = type == kTargetPosition;
        }
    }
    return true;
}

// Tells an object that its fields were written, once per run of values on it. Example: three
// fields of A and then one of B finish A when B begins, and B at the closing call with null.
void Animation::FinishFieldTarget(Object* next)
{
    if (m_LastFieldTarget != nullptr && m_LastFieldTarget != next)
        m_LastFieldTarget->FinishLoad(AwakeFromLoadMode::AnimationChanged);
    m_LastFieldTarget = next;
}

// Expects every state passed in to have a curve of the right kind for value i, as the curves are
// used without a null test, and weights already divided by their sum. Both blend loops pick their
// states accordingly.
void Animation::BlendValue(std::size_t i, AnimationState* const* states, const float* weights, int count)
{
    const LegacyBoundCurve& record = m_BoundCurves[i];
    const std::uint32_t type = record.bound.targetType;
    const LegacyStateCurve::Kind kind = CurveKindFor(type);
    switch (type)
    {
    case kTargetPosition:
    case kTargetScale:
    {
        // One state alone has weight 1: its value as it is.
        Vector3f blended = Vector3f(0.0f, 0.0f, 0.0f);
        if (count == 1)
            blended = static_cast<Vector3Curve*>(CurveOf(*states[0], i, kind))->Evaluate(states[0]->GetWrappedTime());
        else
        {
            for (int k = 0; k < count; ++k)
                blended += static_cast<Vector3Curve*>(CurveOf(*states[k], i, kind))
                               ->Evaluate(states[k]->GetWrappedTime()) *
                           weights[k];
        }
        WriteVectorTarget(record, blended);
        break;
    }
    case kTargetRotation:
    case kTargetEuler:
    {
        // The first rotation meets a zero sum, whose dot product is 0, and is added as it is.
        // Without the sign test below, q and -q at weights of 0.5 each would cancel to nothing
        // instead of giving q.
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int k = 0; k < count; ++k)
        {
            void* curve = CurveOf(*states[k], i, kind);
            const float time = states[k]->GetWrappedTime();
            Quaternionf q;
            // Euler curves are in degrees and are turned into quaternions before blending, so from
            // here on both kinds are blended alike.
            if (type == kTargetRotation)
                q = static_cast<QuaternionCurve*>(curve)->Evaluate(time);
            else
                q = EulerToQuaternion(static_cast<Vector3Curve*>(curve)->Evaluate(time) * kDegreesToRadians,
                                      RotationOrder::kYXZ);
            // q and -q are one rotation: each joins the sum on its side.
            sum = Dot(sum, q) < 0.0f ? sum - q * weights[k] : sum + q * weights[k];
        }
        const float length = std::sqrt(Dot(sum, sum));
        // A sum that has almost cancelled out has no usable direction and becomes the identity,
        // which also avoids a division by zero. A NaN length fails the comparison, so the bad
        // value survives to the finite test and is refused there.
        sum = length < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : sum * (1.0f / length);
        auto* transform = static_cast<Transform*>(record.bound.targetObject);
        if (!IsFiniteRotation(sum))
            RefuseNonFinite(*transform);
        else
            transform->SetLocalRotation(sum);
        break;
    }
    default:
    {
        // Example: the values 2 and 6 at weights 0.25 and 0.75 give 0.5 + 4.5 = 5.
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
            sum += static_cast<AnimationCurve*>(CurveOf(*states[k], i, kind))->Evaluate(states[k]->GetWrappedTime()) *
                   weights[k];
        // Only fields written directly, without a custom binding, need the closing FinishLoad.
        // Announcing the target before the write finishes the previous object first.
        if ((type == kTargetFloatField || type == kTargetBoolField) && record.bound.customBinding == nullptr)
            FinishFieldTarget(record.bound.targetObject);
        SetLegacyFloatValue(record, sum);
        break;
    }
    }
}

void Animation::BlendFast()
{
    AnimationState* states[kMaxActiveStates];
    float weights[kMaxActiveStates];
    // Wrapped times do not change during the blend: read once.
    float times[kMaxActiveStates];
    // Indexed by position among the active states, the same numbering as the mask bits and
    // loneState.
    for (int k = 0; k < m_ActiveCount; ++k)
        times[k] = m_ActiveStates[k]->GetWrappedTime();
    int count = 0;
    // No value with mask 0 gets as far as the comparison, so the first blended value always builds
    // its weights.
    std::uint32_t lastMask = 0;
    const std::size_t valueCount = m_BoundCurves.size();
    for (std::size_t i = 0; i < valueCount; ++i)
    {
        const SampleSlot& slot = m_SampleSlots[i];
        const std::uint32_t mask = slot.stateMask;
        if (mask == 0)
            continue;
        // The shortcut leaves states, weights and lastMask alone, so a weight vector built earlier
        // can still serve the values that follow.
        if (slot.loneCurve != nullptr)
        {
            WriteVectorValue(*slot.loneTarget, slot.lonePosition,
                             static_cast<Vector3Curve*>(slot.loneCurve)->Evaluate(times[slot.loneState]));
            continue;
        }
        if (mask != lastMask)
        {
            // Values animated by the same states share one weight vector.
            count = 0;
            float sum = 0.0f;
            for (int k = 0; k < m_ActiveCount; ++k)
            {
                if ((mask & (1u << k)) == 0)
                    continue;
                states[count] = m_ActiveStates[k];
                weights[count] = m_ActiveStates[k]->GetWeight();
                sum += weights[count];
                ++count;
            }
            // Weights are relative to the states that drive this value: 1 and 3 become 0.25 and
            // 0.75, and a single state gets 1 whatever its weight. A sum near zero gives zeros
            // instead of a division.
            for (int k = 0; k < count; ++k)
                weights[k] = sum > 0.0001f ? weights[k] / sum : 0.0f;
            lastMask = mask;
        }
        BlendValue(i, states, weights, count);
    }
    // Finishes the last object written, which no later value would do.
    FinishFieldTarget(nullptr);
}

// The path for more states than the masks can hold. It picks the states and sums their weights
// anew for each value, in vectors reserved for all states so that the inner loops need not grow
// them.
void Animation::BlendSlow()
{
    dynamic_array<AnimationState*> states(kMemTempAlloc);
    dynamic_array<float> weights(kMemTempAlloc);
    states.reserve(m_States.size());
    weights.reserve(m_States.size());
    for (std::size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const LegacyStateCurve::Kind kind = CurveKindFor(m_BoundCurves[i].bound.targetType);
        if (kind == LegacyStateCurve::kNone)
            continue;
        float sum = 0.0f;
        for (const AnimationState* state : m_States)
            if (state->Contributes() && CurveOf(*state, i, kind) != nullptr)
                sum += state->GetWeight();
        states.clear();
        weights.clear();
        for (AnimationState* state : m_States)
        {
            if (!state->Contributes() || CurveOf(*state, i, kind) == nullptr)
                continue;
            const float weight = sum > 0.0001f ? state->GetWeight() / sum : 0.0f;
            // A negligible share is dropped and the rest is not rescaled: weights 1 and 0.00005
            // leave only the first state, at about 0.99995.
            if (weight <= 0.0001f)
                continue;
            states.push_back(state);
            weights.push_back(weight);
        }
        // When the weights sum to almost nothing no state is left, and the target keeps its
        // present value.
        if (!states.empty())
            BlendValue(i, states.data(), weights.data(), int(states.size()));
    }
    FinishFieldTarget(nullptr);
}

// The order matters: stale bindings are found before any target is touched, tables are rebuilt
// before states are picked from them, and sorting comes before the mask bits are handed out.
void Animation::SampleAndBlend()
{
    if (!ValidateBindings())
    {
        // Drops the records at once, since at least one of them points to an object that is gone,
        // and asks for a rebind, which follows directly below.
        ClearBoundCurves();
        m_Dirty |= AnimationState::kDirtyRebind;
    }
    if ((m_Dirty & AnimationState::kDirtyRebind) != 0)
        RebindCurves();
    if ((m_Dirty & AnimationState::kDirtyResort) != 0)
    {
        SortStates();
        m_Dirty &= ~std::uint32_t(AnimationState::kDirtyResort);
        // Sorting moves states to other bit positions, so the recorded set is forgotten. The curve
        // tables stay valid, because each one belongs to its state.
        m_ActiveCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    if (!UpdateActiveStates())
        BlendSlow();
    else if (m_ActiveCount > 0)
        BlendFast();
    // The channels gathered while binding tell listeners which parts of the transforms are
    // animated; the physics bit is added only when the component animates physics.
    const TransformChangeMask mask =
        TransformChangeMask(m_AnimatedChannels) | (m_AnimatePhysics ? kAnimatePhysicsChange : 0);
    // Sent once for all animated transforms, after the last value is written, so listeners see the
    // finished pose and not a half-blended one.
    Transform::SendTransformChanged(m_AnimatedTransforms.data(), m_AnimatedTransforms.size(), mask);
}
