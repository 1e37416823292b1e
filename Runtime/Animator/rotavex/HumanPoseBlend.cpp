/*
 * Combines human poses part by part: composing, differencing, scaling, mirroring, weighted
 * accumulation and masked blending or adding. Two visitors walk the transforms and the plain float
 * values, passing the mask bit of each, so most operations are just a pair of small lambdas.
 * Accumulation is a sequence: clear the accumulator, add the weighted sources, then finish with
 * the sum of the weights. A difference from RelativeHumanPose is the form AddHumanPoseMasked
 * expects as its source.
 */
#include "Runtime/Animator/rotavex/HumanPoseBlend.h"

#include <algorithm>
#include <utility>

namespace rotavex
{
using math::float4;

namespace
{
constexpr float4 kUnitScale{1.f, 1.f, 1.f, 1.f};

// Root and goal transforms of out, a and (when given) b, with their mask
// bits.
template <class Visit>
void ForEachTransform(HumanPose& out, const HumanPose& a, const HumanPose* b, Visit visit)
{
    // b may be null for operations with one input, and the visitor then gets a null third argument
    // it must not read.
    visit(out.m_RootX, a.m_RootX, b != nullptr ? &b->m_RootX : nullptr, kMaskRootBit);
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        visit(out.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X, b != nullptr ? &b->m_GoalArray[g].m_X : nullptr,
              kMaskFirstGoalBit + g);
}

// Muscles, both hands' fingers and the TDoF slots, element by element,
// with the mask bit of each.
template <class Visit>
void ForEachValue(HumanPose& out, const HumanPose& a, const HumanPose& b, Visit visit)
{
    for (std::uint32_t m = 0; m < HumanPose::kDoFCount; ++m)
        visit(out.m_DoFArray[m], a.m_DoFArray[m], b.m_DoFArray[m], kMaskFirstMuscleBit + m);
    for (std::uint32_t f = 0; f < HandPose::kDoFCount; ++f)
    {
        visit(out.m_LeftHandPose.m_DoFArray[f], a.m_LeftHandPose.m_DoFArray[f], b.m_LeftHandPose.m_DoFArray[f],
              kMaskLeftHandBit);
        visit(out.m_RightHandPose.m_DoFArray[f], a.m_RightHandPose.m_DoFArray[f], b.m_RightHandPose.m_DoFArray[f],
              kMaskRightHandBit);
    }
    for (std::uint32_t t = 0; t < HumanPose::kTDoFCount; ++t)
    {
        // Walks the four floats of a slot from x, which relies on float4 holding its components
        // contiguously. The four share one mask bit.
        float* o = &out.m_TDoFArray[t].x;
        const float* x = &a.m_TDoFArray[t].x;
        const float* y = &b.m_TDoFArray[t].x;
        for (int k = 0; k < 4; ++k)
            visit(o[k], x[k], y[k], kMaskFirstTDoFBit + t);
    }
}

float4 Normalize(const float4& q)
{
    return math::QuatNormalize(q);
}

// The rotation with its vector part weighted, normalised.
float4 WeightRotation(const float4& q, float weight)
{
    // Weight 0 gives no turn and 1 the full one, but the angle between is not linear: 120 degrees
    // at weight 0.5 becomes about 82.
    return Normalize({q.x * weight, q.y * weight, q.z * weight, q.w});
}

float4 Reflect(const float4& q)
{
    // Mirroring in x keeps a turn about X and reverses turns about Y and Z.
    return {q.x, -q.y, -q.z, q.w};
}

float4 MirrorX(const float4& t)
{
    return {-t.x, t.y, t.z, 0.f};
}
} // namespace

void ComposeHumanPoses(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(out, a, &b, [](xform& o, const xform& x, const xform* y, std::uint32_t) { o = XformMul(x, *y); });
    ForEachValue(out, a, b, [](float& o, float x, float y, std::uint32_t) { o = x + y; });
}

void RelativeHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(out, a, &b, [](xform& o, const xform& x, const xform* y, std::uint32_t) {
        // Expresses a in b's frame: b's rotation times the result gives a's rotation. Scales are
        // ignored and set to 1. The result is built in r first, so out may be the same pose as a
        // or b.
        const float4 back = math::QuatConj(y->q);
        xform r;
        r.t = math::QuatRotate(back, x.t - y->t);
        r.q = math::QuatMul(back, x.q);
        r.s = kUnitScale;
        o = r;
    });
    ForEachValue(out, a, b, [](float& o, float x, float y, std::uint32_t) { o = x - y; });
}

void ScaleHumanPose(HumanPose& out, const HumanPose& a, float weight)
{
    ForEachTransform(out, a, nullptr, [weight](xform& o, const xform& x, const xform*, std::uint32_t) {
        xform r;
        r.t = x.t * weight;
        r.q = WeightRotation(x.q, weight);
        r.s = kUnitScale;
        o = r;
    });
    // a is passed twice because the visitor needs two inputs; the second is ignored.
    ForEachValue(out, a, a, [weight](float& o, float x, float, std::uint32_t) { o = x * weight; });
}

void MirrorHumanPose(HumanPose& pose)
{
    // Left-right, twist, tilt, turn and the eyes' in-out change sign.
    constexpr float kCentreSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (std::uint32_t m = 0; m < 18; ++m)
        pose.m_DoFArray[m] *= kCentreSigns[m];
    // Two side blocks swap without a sign change: muscles 18 to 25 with 26 to 33, and 34 to 42
    // with 43 to 51. With the 18 centre muscles these make up all 52.
    std::swap_ranges(pose.m_DoFArray + 18, pose.m_DoFArray + 26, pose.m_DoFArray + 26);
    std::swap_ranges(pose.m_DoFArray + 34, pose.m_DoFArray + 43, pose.m_DoFArray + 43);

    // Weights and hints stay with their slot.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (std::uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        // A half turn in the goal's own frame, about Y for the first pair and Z for the second.
        // Reflect negates either turn, so mirroring twice cancels it and gives the rotation back.
        const float4 turn = g < 2 ? float4{0.f, 1.f, 0.f, 0.f} : float4{0.f, 0.f, 1.f, 0.f};
        x.t = MirrorX(x.t);
        x.q = Normalize(math::QuatMul(Reflect(x.q), turn));
    }
    pose.m_RootX.t = MirrorX(pose.m_RootX.t);
    pose.m_RootX.q = Reflect(pose.m_RootX.q);

    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + HandPose::kDoFCount,
                     pose.m_RightHandPose.m_DoFArray);
    for (float4& t : pose.m_TDoFArray)
        t = MirrorX(t);
    // Slots 0 to 2 have no partner and only change sign in x; the other four also trade places in
    // pairs.
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& source, float weight)
{
    ForEachValue(accumulator, accumulator, source,
                 [weight](float& o, float x, float y, std::uint32_t) { o = x + weight * y; });
    ForEachTransform(accumulator, accumulator, &source,
                     [weight](xform& o, const xform&, const xform* y, std::uint32_t) {
                         o.t = o.t + y->t * weight;
                         // q and -q are the same rotation, so the source is sign-matched to the
                         // running sum; otherwise equal rotations could cancel. The sum stays
                         // unnormalised until FinishHumanPoseAccumulation.
                         o.q = o.q + math::QuatAlignPaired(o.q, y->q) * weight;
                     });
}

void FinishHumanPoseAccumulation(HumanPose& accumulator, const float* weightSum)
{
    // The weight missing from 1 is filled with identity rotation: a sum of 0.6 adds 0.4 to w. With
    // nothing accumulated k is 1, so the zero rotation becomes the identity. Translations and
    // values need no step, as a missing share of zero adds nothing.
    const float k = std::clamp(1.f - *weightSum, 0.f, 1.f);
    ForEachTransform(accumulator, accumulator, nullptr, [k](xform& o, const xform&, const xform*, std::uint32_t) {
        o.q = Normalize(o.q + float4{0.f, 0.f, 0.f, k});
    });
}

void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    // The negated test also rejects a NaN weight.
    if (!(weight > 0.f))
        return;
    // From weight 1 up the source is taken exactly, so larger weights do not extrapolate. Below
    // that, 0.2 and 0.6 at weight 0.25 blend to 0.3.
    const bool copy = weight >= 1.f;
    ForEachValue(destination, destination, source, [&](float& o, float x, float y, std::uint32_t bit) {
        if (HasHumanPoseMaskBit(mask, bit))
            o = copy ? y : (1.f - weight) * x + weight * y;
    });
    ForEachTransform(destination, destination, &source, [&](xform& o, const xform&, const xform* y, std::uint32_t bit) {
        if (!HasHumanPoseMaskBit(mask, bit))
            return;
        if (copy)
        {
            o = *y;
            return;
        }
        o.t = o.t + (y->t - o.t) * weight;
        o.q = Normalize(o.q + (math::QuatAlignPaired(o.q, y->q) - o.q) * weight);
        o.s = o.s + (y->s - o.s) * weight;
    });
}

void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.f))
        return;
    ForEachValue(destination, destination, source, [&](float& o, float x, float y, std::uint32_t bit) {
        if (HasHumanPoseMaskBit(mask, bit))
            o = x + weight * y;
    });
    ForEachTransform(destination, destination, &source, [&](xform& o, const xform&, const xform* y, std::uint32_t bit) {
        if (!HasHumanPoseMaskBit(mask, bit))
            return;
        // Must run before the rotation changes, since the offset is in the destination's current
        // frame. With unit scales and weight 1, adding the difference of a from b onto b gives
        // back a's translation: b.t + (a.t - b.t).
        o.t = o.t + math::QuatRotate(o.q, math::Mul(o.s, y->t * weight));
        o.q = math::QuatMul(o.q, WeightRotation(y->q, weight));
    });
}
} // namespace rotavex
