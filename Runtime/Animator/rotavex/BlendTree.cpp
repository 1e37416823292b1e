/*
 * Turns a blend tree and the current parameter values into a list of weighted clips and one
 * blended duration. A single forward pass hands each node's weight down to its children: the
 * node's blend type picks a function that fills a shared scratch array, and each entry times the
 * node's weight becomes the child's. Clip nodes with weight are packed into the output slots. All
 * scratch memory is the caller's workspace, so evaluations running at the same time need one each.
 * Broken or incomplete data yields zero or equal weights instead of an error.
 */
#include "Runtime/Animator/rotavex/BlendTree.h"

#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Math/Vector2f.h"

#include <algorithm>
#include <cmath>

namespace rotavex
{
namespace
{
// Serves two fields: as a parameter id it means no parameter, as a node's clip id it marks a node
// that blends children.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr float kInvPi = 0.31830987f;

bool IsOrigin(const Vector2f& v)
{
    return v.x == 0.f && v.y == 0.f;
}

// The float parameter of an id, when the input has one.
bool FindFloatParameter(const BlendTreeInput& input, std::uint32_t id, float& value)
{
    // On each failure the value is left untouched, so callers set their default before the call.
    if (input.m_Values == nullptr || input.m_ValueArray == nullptr || id == kNone)
        return false;
    const std::int32_t index = FindValueIndex(input.m_Values, id);
    if (index < 0)
        return false;
    const ValueConstant& entry = input.m_Values->m_ValueArray[index];
    // An id can belong to a value of another type, whose index counts in a different array, so the
    // type is checked before the index is used on the floats.
    if (entry.m_Type != kFloatType || entry.m_Index >= input.m_ValueArray->m_FloatCount)
        return false;
    value = input.m_ValueArray->m_FloatValues[entry.m_Index];
    return true;
}

std::uint32_t ChildCount(const Blend2dDataConstant& data)
{
    return data.m_ChildPositionArray.IsNull() ? 0 : data.m_ChildPositionCount;
}

// Whether the pair arrays, magnitudes and neighbour lists cover n children.
bool HasPairData(const Blend2dDataConstant& data, std::uint32_t n)
{
    // Multiplied in 64 bits: 65536 children make 2^32 pairs, which would wrap to 0 in 32 bits and
    // pass the test.
    const std::uint64_t pairs = std::uint64_t(n) * n;
    return data.m_ChildMagnitudeCount >= n && data.m_ChildPairVectorCount >= pairs &&
           data.m_ChildPairAvgMagInvCount >= pairs && data.m_ChildNeighborListCount >= n;
}

// A clip's length, or 0 for a clip that is not there: such a leaf still gets its weight and slot
// but adds nothing to the duration.
float ClipMagnitude(const BlendTreeClips& clips, std::uint32_t clipID)
{
    if (clips.clips == nullptr || clipID >= clips.count || clips.clips[clipID] == nullptr)
        return 0.f;
    return clips.clips[clipID]->m_StopTime - clips.clips[clipID]->m_StartTime;
}

bool HasDataForChildren(const BlendTreeNodeConstant& node, std::uint32_t capacity)
{
    const std::uint32_t n = node.m_ChildCount;
    if (n > capacity)
        return false;
    // Every type other than Simple1D is held to the 2D data. The count must match exactly, because
    // the weight functions size their loops by the data and not by the node.
    if (node.m_BlendType == BlendTypeCode(BlendTreeType::Simple1D))
        return !node.m_Blend1dData.IsNull() && node.m_Blend1dData->m_ChildCount == n;
    return !node.m_Blend2dData.IsNull() && ChildCount(*node.m_Blend2dData) == n;
}

// Weights scaled to sum to 1, or shared equally when they sum to nothing.
void NormalizeOrShare(float* weights, std::uint32_t n, float sum)
{
    // A sum of 4 turns a weight of 1 into 0.25. Callers return early for no children, so the equal
    // share does not divide by 0.
    if (sum > 0.f)
        for (std::uint32_t i = 0; i < n; ++i)
            weights[i] *= 1.f / sum;
    else
        std::fill_n(weights, n, 1.f / float(n));
}

void DirectWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, float* weights,
                   std::uint32_t children)
{
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    const std::uint32_t ids = data != nullptr ? data->m_ChildBlendEventIDCount : 0;
    float total = 0.f;
    for (std::uint32_t j = 0; j < children; ++j)
    {
        // Children past the end of the id list, and those whose parameter is missing, weigh 0.
        float value = 0.f;
        if (j < ids && !FindFloatParameter(input, data->m_ChildBlendEventIDArray[j], value))
            value = 0.f;
        weights[j] = std::max(value, 0.f);
        // Negative values lower the total.
        total += value;
    }
    // Totals up to 1 are left as they are: 0.3 and 0.2 stay, and the walk corrects the duration
    // for the missing half. Values 3 and 1 become 0.75 and 0.25.
    if (data != nullptr && data->m_NormalizedBlendValues && total > 1.f)
        for (std::uint32_t j = 0; j < children; ++j)
            weights[j] /= total;
}
} // namespace

// A tent over the thresholds: 1 at the child's own, falling in a straight line to 0 at the
// neighbour on x's side. With thresholds 0, 1, 3 and x 1.5, child 1 gets (1.5 - 3) / (1 - 3) =
// 0.75, child 2 gets (1.5 - 1) / (3 - 1) = 0.25 and child 0 gets 0. It expects ascending
// thresholds and an x clamped to their range.
float Blend1DChildWeight(const float* thresholds, std::uint32_t count, std::uint32_t child, float x)
{
    const float t = thresholds[child];
    // Equal thresholds leave no distance to divide by, so the child counts in full.
    auto ratio = [&](float neighbour) { return t - neighbour == 0.f ? 1.f : (x - neighbour) / (t - neighbour); };
    if (t > x)
    {
        if (child == 0)
            return 1.f;
        return thresholds[child - 1] > x ? 0.f : ratio(thresholds[child - 1]);
    }
    if (child + 1 == count)
        return 1.f;
    return thresholds[child + 1] < x ? 0.f : ratio(thresholds[child + 1]);
}

void Blend1DWeights(const Blend1dDataConstant& data, float* weights, float x)
{
    const std::uint32_t n = data.m_ChildThresholdArray.IsNull() ? 0 : data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Compared one by one: thresholds out of order must not make the
    // clamp's bounds cross.
    float clamped = x;
    // Outside the range the end child gets the whole weight, since x is moved onto its threshold.
    if (clamped < t[0])
        clamped = t[0];
    if (clamped > t[n - 1])
        clamped = t[n - 1];
    for (std::uint32_t i = 0; i < n; ++i)
        weights[i] = Blend1DChildWeight(t, n, i, clamped);
}

// Writes the input as a mix of the two children whose directions enclose it and gives what is left
// to the child at the origin, or to all children when none is there. Exactly n weights are
// written, n being the number of positions in the data; with none, the array is left as it was.
void BlendSimpleDirectional2DWeights(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const std::uint32_t n = ChildCount(data);
    if (n == 0)
        return;
    std::fill_n(weights, n, 0.f);
    if (n == 1)
    {
        weights[0] = 1.f;
        return;
    }
    const Vector2f* q = data.m_ChildPositionArray.Get();
    const Vector2f p(x, y);
    if (IsOrigin(p))
    {
        // An input at the origin has no direction to compare, so the first child at the origin
        // takes it all.
        const Vector2f* centre = std::find_if(q, q + n, IsOrigin);
        if (centre != q + n)
            weights[centre - q] = 1.f;
        else
            std::fill_n(weights, n, 1.f / float(n));
        return;
    }

    std::int32_t centre = -1, a = -1, b = -1;
    float bestA = -100000.f, bestB = -100000.f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (IsOrigin(q[i]))
        {
            // Two centres leave nothing to blend.
            if (centre != -1)
            {
                std::fill_n(weights, n, 0.f);
                return;
            }
            centre = std::int32_t(i);
            continue;
        }
        // Children at the origin were skipped above, so the magnitude is not 0. With unit
        // directions the largest dot is the smallest angle to the input, however far out the child
        // lies.
        const Vector2f u = q[i] / Magnitude(q[i]);
        const float dot = Dot(u, p);
        const float cross = u.x * p.y - u.y * p.x;
        // The sign of the cross tells the side: a is the nearest child the input lies
        // counterclockwise of, b the nearest on the other side or in line with it.
        if (cross > 0.f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = std::int32_t(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = std::int32_t(i);
        }
    }

    // Stays 1 when one side has no child: the centre, or the equal share, then takes everything.
    float centreWeight = 1.f;
    if (a != -1 && b != -1)
    {
        const Vector2f qa = q[a], qb = q[b];
        // Solves p = wa * qa + wb * qb. For qa (1, 0), qb (0, 1) and p (0.5, 0.25), det is 1, wa
        // 0.5 and wb 0.25, which leaves 0.25 for the centre.
        const float det = qa.x * qb.y - qa.y * qb.x;
        float wa = (qb.y * x - qb.x * y) / det;
        float wb = (qa.x * y - qa.y * x) / det;
        centreWeight = 1.f - wa - wb;
        // The input lies beyond the line between the two children: for p (1, 1) both weights are 1
        // and scale to 0.5, so the centre gets nothing.
        if (centreWeight < 0.f)
        {
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
            // A remainder above 1 means the two weights sum below 0, which happens when the input
            // points away from the pair.
            centreWeight = 0.f;
        }
        else if (centreWeight > 1.f)
        {
            wa = wb = 0.f;
            centreWeight = 1.f;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    if (centre != -1)
        weights[centre] = centreWeight;
    else
        for (std::uint32_t i = 0; i < n; ++i)
            weights[i] += centreWeight / float(n);
}

// How far the input is from child i on the way to child j: 1 when i's point is zero, 0 when that
// point, its length part scaled by the pair factor, equals the pair vector. childPoints holds the
// signed angle in x and the length difference in y, and must be filled for both children first.
float FreeformDirectionalPairWeight(const Blend2dDataConstant& data, const Vector2f* childPoints, std::int32_t i,
                                    std::int32_t j, const Vector2f& input)
{
    const std::uint32_t n = ChildCount(data);
    const std::uint64_t k = std::uint64_t(n) * std::uint32_t(j) + std::uint32_t(i);
    const Vector2f v = data.m_ChildPairVectorArray[std::int64_t(k)];
    const float inv = data.m_ChildPairAvgMagInvArray[std::int64_t(k)];
    const Vector2f* q = data.m_ChildPositionArray.Get();
    const float ai = childPoints[i].x;
    const float di = childPoints[i].y;
    float across = v.x;
    float angle = ai;
    // A child at the origin has no angle of its own, so the angle of the other child to the input
    // stands in for the stored one.
    if (IsOrigin(q[i]))
        across = childPoints[j].x;
    else if (IsOrigin(q[j]))
        across = ai;
    else if (v.x == 0.f || IsOrigin(input))
        angle = across = v.x;
    return 1.f - (v.y * di * inv + across * angle) / (v.y * v.y + across * across);
}

void BlendFreeformDirectional2DWeights(const Blend2dDataConstant& data, float* weights, Vector2f* childPoints,
                                       float x, float y)
{
    const std::uint32_t n = ChildCount(data);
    if (n == 0)
        return;
    // Checked before any pair is read, since the pair index reaches n * n - 1.
    if (!HasPairData(data, n))
    {
        std::fill_n(weights, n, 0.f);
        return;
    }
    const Vector2f* q = data.m_ChildPositionArray.Get();
    const float* magnitude = data.m_ChildMagnitudeArray.Get();
    const Vector2f p(x, y);
    const float length = Magnitude(p);
    // All points are filled before any weight is computed, because a pair weight can read the
    // point of a later child.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (IsOrigin(p) || IsOrigin(q[i]))
        {
            childPoints[i] = Vector2f(0.f, length - magnitude[i]);
            continue;
        }
        // Rounding can take the cosine just past 1, where acos returns NaN.
        const float c = std::clamp(Dot(q[i], p) / (length * Magnitude(q[i])), -1.f, 1.f);
        float angle = std::acos(c);
        if (q[i].x * p.y - q[i].y * p.x < 0.f)
            angle = -angle;
        childPoints[i] = Vector2f(angle, length - magnitude[i]);
    }
    float sum = 0.f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // The starting weight falls with the angle alone: 1 straight ahead, 0.5 at a quarter turn,
        // 0 at a half turn. Neighbours can only lower it.
        float w = 1.f - std::fabs(childPoints[i].x) * kInvPi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (std::uint32_t k = 0; k < list.m_NeighborCount; ++k)
        {
            const std::uint32_t j = list.m_NeighborArray[k];
            if (j >= n)
                continue;
            const float h = FreeformDirectionalPairWeight(data, childPoints, std::int32_t(i), std::int32_t(j), p);
            // The weight is the minimum over the neighbours, so one that reaches 0 settles it and
            // the rest are skipped.
            if (h <= 0.f)
            {
                w = 0.f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
        sum += w;
    }
    NormalizeOrShare(weights, n, sum);
}

void BlendFreeformCartesian2DWeights(const Blend2dDataConstant& data, float* weights, Vector2f* childPoints,
                                     float x, float y)
{
    const std::uint32_t n = ChildCount(data);
    if (n == 0)
        return;
    if (!HasPairData(data, n))
    {
        std::fill_n(weights, n, 0.f);
        return;
    }
    const Vector2f* q = data.m_ChildPositionArray.Get();
    const Vector2f p(x, y);
    // Offsets from each child to the input; here the scratch points are positions, not angle and
    // length.
    for (std::uint32_t i = 0; i < n; ++i)
        childPoints[i] = p - q[i];
    float sum = 0.f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        float w = 1.f;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (std::uint32_t k = 0; k < list.m_NeighborCount; ++k)
        {
            const std::uint32_t j = list.m_NeighborArray[k];
            if (j == i || j >= n)
                continue;
            // Column i of row j: with n 3, i 1 and j 2 the pair is 7.
            const std::int64_t pair = std::int64_t(std::uint64_t(n) * j + i);
            // Falls linearly as the input moves along the pair vector. With a vector (2, 0), a
            // factor of 0.25 and an offset (0.5, 0), h is 1 - 1 * 0.25 = 0.75.
            const float h = 1.f - Dot(childPoints[i], data.m_ChildPairVectorArray[pair]) *
                                      data.m_ChildPairAvgMagInvArray[pair];
            if (h < 0.f)
            {
                w = 0.f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
        sum += w;
    }
    // Consistent neighbour data always leaves a child with weight; equal
    // weights keep a broken tree playing instead of dividing by 0.
    NormalizeOrShare(weights, n, sum);
}

// Leaves childWeights untouched when the data does not fit or the type is not listed, so the
// caller must zero them first. Direct nodes are handled by the walk itself.
void ComputeChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                         float x, float y)
{
    // The type's data must speak of exactly the node's children, which the
    // scratch arrays are sized for.
    if (!HasDataForChildren(node, workspace.m_Capacity))
        return;
    switch (node.m_BlendType)
    {
        case BlendTypeCode(BlendTreeType::Simple1D):
            Blend1DWeights(*node.m_Blend1dData, childWeights, x);
            break;
        case BlendTypeCode(BlendTreeType::SimpleDirectional2D):
            BlendSimpleDirectional2DWeights(*node.m_Blend2dData, childWeights, x, y);
            break;
        case BlendTypeCode(BlendTreeType::FreeformDirectional2D):
            BlendFreeformDirectional2DWeights(*node.m_Blend2dData, childWeights, workspace.m_ChildPoints, x, y);
            break;
        case BlendTypeCode(BlendTreeType::FreeformCartesian2D):
            BlendFreeformCartesian2DWeights(*node.m_Blend2dData, childWeights, workspace.m_ChildPoints, x, y);
            break;
        default:
            break;
    }
}

namespace
{
// The walk over the nodes, kept out of EvaluateBlendTree so that its
// one-clip case, the common one, saves none of the walk's registers.
[[gnu::noinline]] void WalkBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input,
                                     BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                                     const BlendTreeClips& clips, std::uint32_t nodeCount)
{
    float* nodeWeights = workspace.m_NodeWeights;
    std::fill_n(nodeWeights, nodeCount, 0.f);
    // The root starts with the full weight. Since nodes are visited once in index order, a child
    // has to come after its parent for its weight to be seen.
    nodeWeights[0] = 1.f;

    std::uint32_t slot = 0;
    std::int32_t leaf = 0;
    float weightSum = 0.f;
    for (std::uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        const float weight = nodeWeights[i];
        if (node->m_ClipID != kNone)
        {
            // Leaves without weight take no slot, so slots are packed, and leaves beyond the
            // capacity count neither in the duration nor in the weight sum.
            if (weight > 0.f && slot < output.m_Capacity)
            {
                LeafOutput& out = output.m_Leaves[slot++];
                out.m_Weight = weight;
                out.m_ClipIndex = std::int32_t(node->m_ClipID);
                out.m_Speed = node->m_Duration == 0.f ? 1.f : 1.f / node->m_Duration;
                out.m_CycleOffset = node->m_CycleOffset;
                out.m_Mirror = node->m_Mirror;
                out.m_LeafIndex = leaf;
                // Adds this leaf's share: a clip of length 2 with a node duration of 0.5 plays at
                // speed 2, lasts 1 and adds its weight times 1.
                output.m_Duration += std::fabs(ClipMagnitude(clips, node->m_ClipID) * node->m_Duration) * weight;
                weightSum += weight;
            }
            // Counts clip nodes without weight too, so a leaf keeps its index while the parameters
            // change its slot.
            ++leaf;
            continue;
        }
        // The node count is at most the workspace capacity, so this bound keeps the child weights
        // inside the scratch array.
        const std::uint32_t children = node->m_ChildIndices.IsNull() ? 0 : std::min(node->m_ChildCount, nodeCount);
        if (children == 0)
            continue;
        float* childWeights = workspace.m_ChildWeights;
        // The array is reused for each node; without this, a missing parameter would leave the
        // previous node's weights in place.
        std::fill_n(childWeights, children, 0.f);
        float x = 0.f, y = 0.f;
        switch (node->m_BlendType)
        {
            case BlendTypeCode(BlendTreeType::Simple1D):
                if (FindFloatParameter(input, node->m_BlendEventID, x))
                    ComputeChildWeights(*node, workspace, childWeights, x, 0.f);
                break;
            case BlendTypeCode(BlendTreeType::SimpleDirectional2D):
            case BlendTypeCode(BlendTreeType::FreeformDirectional2D):
            case BlendTypeCode(BlendTreeType::FreeformCartesian2D):
                if (FindFloatParameter(input, node->m_BlendEventID, x) &&
                    FindFloatParameter(input, node->m_BlendEventYID, y))
                    ComputeChildWeights(*node, workspace, childWeights, x, y);
                break;
            case BlendTypeCode(BlendTreeType::Direct):
                DirectWeights(*node, input, childWeights, children);
                break;
            default:
                break;
        }
        for (std::uint32_t j = 0; j < children; ++j)
        {
            const std::uint32_t child = node->m_ChildIndices[j];
            if (child < nodeCount)
                nodeWeights[child] = childWeights[j] * weight;
        }
    }
    // Makes the sum an average when weights are missing: one leaf of length 2 at weight 0.5 adds
    // 1, and 1 / 0.5 is 2 again. With no leaf the duration is 1, which keeps it from being 0.
    if (weightSum == 0.f)
        output.m_Duration = 1.f;
    else if (weightSum < 1.f)
        output.m_Duration /= weightSum;
}
} // namespace

// Returns how many ids the tree reads even when they exceed the capacity, so a call with capacity
// 0 gives the size to reserve. An id used by several nodes is reported each time.
std::uint32_t GetBlendTreeParameterIDs(const BlendTreeConstant& tree, std::uint32_t* ids, std::uint32_t capacity)
{
    std::uint32_t found = 0;
    auto add = [&](std::uint32_t id) {
        if (found < capacity)
            ids[found] = id;
        ++found;
    };
    const std::uint32_t nodeCount = tree.m_NodeArray.IsNull() ? 0 : tree.m_NodeCount;
    // The walk's reads, node by node, whatever the weight a node gets; a
    // node past the workspace's capacity only adds an id the walk skips.
    for (std::uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr || node->m_ClipID != kNone || node->m_ChildIndices.IsNull() || node->m_ChildCount == 0)
            continue;
        switch (node->m_BlendType)
        {
            case BlendTypeCode(BlendTreeType::Simple1D):
                add(node->m_BlendEventID);
                break;
            case BlendTypeCode(BlendTreeType::SimpleDirectional2D):
            case BlendTypeCode(BlendTreeType::FreeformDirectional2D):
            case BlendTypeCode(BlendTreeType::FreeformCartesian2D):
                add(node->m_BlendEventID);
                add(node->m_BlendEventYID);
                break;
            case BlendTypeCode(BlendTreeType::Direct):
                if (const BlendDirectDataConstant* data = node->m_BlendDirectData.Get();
                    data != nullptr && !data->m_ChildBlendEventIDArray.IsNull())
                {
                    // Children past the id list read no parameter, as in DirectWeights.
                    const std::uint32_t n = std::min(node->m_ChildCount, data->m_ChildBlendEventIDCount);
                    for (std::uint32_t j = 0; j < n; ++j)
                        add(data->m_ChildBlendEventIDArray[j]);
                }
                break;
            default:
                break;
        }
    }
    return found;
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClips& clips)
{
    // A clip index of -1 marks a slot as unused; the other fields of such a slot keep their old
    // contents.
    for (std::uint32_t b = 0; b < output.m_Capacity; ++b)
        output.m_Leaves[b].m_ClipIndex = -1;
    output.m_Duration = 0.f;
    const bool runnable = !tree.m_NodeArray.IsNull() && workspace.m_NodeWeights != nullptr;
    // Nodes past the workspace capacity are ignored, because each visited node needs a weight
    // entry.
    const std::uint32_t nodeCount = runnable ? std::min(tree.m_NodeCount, workspace.m_Capacity) : 0;
    if (nodeCount == 0)
    {
        output.m_Duration = 1.f;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    // Most states play one clip: what the walk makes of its only node,
    // without the walk.
    if (const BlendTreeNodeConstant* node = tree.m_NodeArray[0].Get();
        nodeCount == 1 && node != nullptr && node->m_ClipID != kNone)
    {
        nodeWeights[0] = 1.f;
        // Without a slot the walk would end with a weight sum of 0, hence the same duration of 1.
        if (output.m_Capacity == 0)
        {
            output.m_Duration = 1.f;
            return;
        }
        const float weight = 1.f;
        LeafOutput& out = output.m_Leaves[0];
        out.m_Weight = weight;
        out.m_ClipIndex = std::int32_t(node->m_ClipID);
        out.m_Speed = node->m_Duration == 0.f ? 1.f : 1.f / node->m_Duration;
        out.m_CycleOffset = node->m_CycleOffset;
        out.m_Mirror = node->m_Mirror;
        out.m_LeafIndex = 0;
        // The weights sum to 1: the duration is not scaled.
        output.m_Duration += std::fabs(ClipMagnitude(clips, node->m_ClipID) * node->m_Duration) * weight;
        return;
    }
    WalkBlendTree(tree, input, output, workspace, clips, nodeCount);
}
} // namespace rotavex
