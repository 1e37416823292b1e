/*
 * Finds which cell of the probe mesh holds a point and blends that cell's spherical harmonics into
 * one set. The walk computes the point's weights in the current cell, steps across the face with
 * the lowest weight and stops once no weight is negative. Cells outside the hull first solve an
 * equation for t. The cell index and weights then go to the blending step, which reads the baked
 * coefficients and the borrowed realtime ones. Probe sets are looked up by hash in a sorted index,
 * which has to be rebuilt after the sets change.
 */
#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"

#include <algorithm>
#include <cmath>

LightProbes::LightProbes(MemoryLabel label) : NamedObject(label) {}

// Only the name is stored: the probe data is filled by the code that bakes or
// streams it in.
template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Transfer is a template whose body lives here, so a transfer type used from elsewhere needs its
// own instantiation below or linking fails.
ORVAN_IMPLEMENT_SERIALIZE(LightProbes)
template void LightProbes::Transfer(StreamWriteTransfer&);
template void LightProbes::Transfer(StreamReadTransfer&);
template void LightProbes::Transfer(ReferenceRemapTransfer&);
template void LightProbes::Transfer(TypeTreeBuildTransfer&);
template void LightProbes::Transfer(StreamReadSwapTransfer&);
template void LightProbes::Transfer(TypeTreeReadTransfer&);

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsOrNull();
    return settings != nullptr ? dynamic_cast<LightProbes*>(settings->GetLightProbes()) : nullptr;
}

namespace
{
// Column-major: m[0] to m[2] are the first column, the one scaled by v.x.
Vector3f MatrixTimes(const float m[9], const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// A bad index, or an array shorter than the probe count, yields the zero vector instead of an
// out-of-bounds read. A zero hull ray simply leaves its corner in place.
Vector3f ProbeVector(const dynamic_array<Vector3f>& values, std::int32_t index)
{
    return index >= 0 && std::size_t(index) < values.size() ? values[std::size_t(index)] : Vector3f(0, 0, 0);
}

// The real root of t^3 + a t^2 + b t + c. Cardano's two cube roots are taken
// separately (their product is -B), so a zero first root needs no division.
double SolveCubic(double a, double b, double c)
{
    // Substituting t = x - A removes the squared term and leaves x^3 + 3Bx + 2D = 0. The sign of
    // B^3 + D^2 then tells one real root from three.
    const double A = a / 3.0;
    const double B = b / 3.0 - A * A;
    const double C = B * B * B;
    const double D = A * A * A - A * b / 2.0 + c / 2.0;
    const double discriminant = C + D * D;
    if (discriminant >= 0.0)
    {
        // Example: t^3 - 8 gives A = B = 0 and D = -4, so root is 4 and the result is cbrt(8) +
        // cbrt(0) = 2.
        const double root = std::sqrt(discriminant);
        return std::cbrt(root - D) + std::cbrt(-D - root) - A;
    }
    // Three real roots: C is negative here, so s is real and cPrime is sqrt(-B). The angle divided
    // by three lies between 0 and 60 degrees, which selects the largest root. For t^3 - 7t + 6,
    // with roots -3, 1 and 2, the result is 2. The clamp keeps rounding from pushing acos out of
    // its domain.
    const double s = std::sqrt(-C);
    const double cPrime = std::cbrt(s);
    const double cosine = std::clamp(-D / s, -1.0, 1.0);
    return (cPrime - B / cPrime) * std::cos(std::acos(cosine) / 3.0) - A;
}

float SolveQuadratic(float a, float b, float c)
{
    // With a nearly zero the equation is linear, and dividing by 2a would blow up. If b vanishes
    // too, or no real root exists, t is 0 and the triangle stays on the hull.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    return (std::sqrt(discriminant) - b) / (2.0f * a);
}
} // namespace

void CalculateOuterCellWeights(const Vector3f corners[3], const Vector3f hullRays[3], const Vector3f& position,
                               const Tetrahedron& cell, float weights[4], float& t)
{
    const Vector3f& v0 = corners[0];
    // The sign depends on corner winding: for (0,0,0), (1,0,0), (0,1,0) the outer side is negative
    // z. A point exactly on the face counts as outside.
    const float side = Dot(position - v0, Cross(corners[2] - v0, corners[1] - v0));
    if (side < 0.0f)
    {
        // The -1 makes the fourth weight the lowest, so the walk leaves through neighbour 3,
        // across the hull face. t is not written on this path.
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    const Vector3f coefficients = MatrixTimes(cell.matrix, position) +
                                  Vector3f(cell.constant[0], cell.constant[1], cell.constant[2]);
    if (cell.indices[3] == -1)
        t = float(SolveCubic(coefficients.x, coefficients.y, coefficients.z));
    else
        t = SolveQuadratic(coefficients.x, coefficients.y, coefficients.z);

    // At this t the slid triangle's plane passes through the position, so plain barycentric
    // weights apply. With the fourth weight at 0, a negative weight can only send the walk to
    // neighbours 0 to 2.
    const Vector3f q0 = corners[0] + hullRays[0] * t;
    const Vector3f q1 = corners[1] + hullRays[1] * t;
    const Vector3f q2 = corners[2] + hullRays[2] * t;
    ComputeTriangleBarycentric(q0, q1, q2, position, weights);
    weights[3] = 0.0f;
}

void GetLightProbeInterpolationWeights(const LightProbeData& data, const Vector3f& position,
                                       std::int32_t& tetrahedronHint, float weights[4], float& t)
{
    const std::int32_t count = std::int32_t(std::min<std::size_t>(data.tetrahedra.size(), INT32_MAX));
    if (count == 0)
        return;
    if (tetrahedronHint < 0 || tetrahedronHint >= count)
        tetrahedronHint = 0;

    // The last two cells visited. Going A, B, A makes the third visit match beforePrevious and
    // ends the walk, after the weights for A are computed again. Longer loops are cut off by the
    // step limit.
    std::int32_t previous = -1;
    std::int32_t beforePrevious = -1;
    for (std::int32_t step = 0; step < count; ++step)
    {
        const Tetrahedron& cell = data.tetrahedra[std::size_t(tetrahedronHint)];
        if (cell.indices[3] >= 0)
        {
            // The matrix works relative to the fourth corner, so a point on that corner gives d =
            // 0 and weights (0, 0, 0, 1). t keeps its earlier value for inner cells.
            const Vector3f d = position - ProbeVector(data.positions, cell.indices[3]);
            const Vector3f b = MatrixTimes(cell.matrix, d);
            weights[0] = b.x;
            weights[1] = b.y;
            weights[2] = b.z;
            weights[3] = 1.0f - b.x - b.y - b.z;
        }
        else
        {
            Vector3f corners[3];
            Vector3f rays[3];
            for (int i = 0; i < 3; ++i)
            {
                corners[i] = ProbeVector(data.positions, cell.indices[i]);
                rays[i] = ProbeVector(data.hullRays, cell.indices[i]);
            }
            CalculateOuterCellWeights(corners, rays, position, cell, weights, t);
        }

        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return;
        if (tetrahedronHint == beforePrevious)
            return;

        // Picks the lowest weight; on a tie the higher index wins, so (-0.2, 0.5, 0.9, -0.2)
        // leaves through side 3.
        int side;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            side = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            side = 1;
        else if (weights[2] < weights[3])
            side = 2;
        else
            side = 3;
        const std::int32_t next = cell.neighbours[side];
        // Neighbours come from data: a bad one ends the walk where it stands.
        if (next < 0 || next >= count)
            return;
        beforePrevious = previous;
        previous = tetrahedronHint;
        tetrahedronHint = next;
    }
}

void RebuildProbeSetIndex(LightProbes& lightProbes)
{
    LightProbeData& data = lightProbes.GetData();
    data.probeSetIndex.clear();
    data.probeSetIndex.reserve(data.probeSets.size());
    for (const LightProbeSetEntry& entry : data.probeSets)
        data.probeSetIndex.push_back(ProbeSetIndexRecord{entry.hash, entry});
    // A stable sort keeps sets with equal hashes in their original order, so a lookup finds the
    // earliest of them.
    std::stable_sort(data.probeSetIndex.begin(), data.probeSetIndex.end(),
                     [](const ProbeSetIndexRecord& a, const ProbeSetIndexRecord& b) { return a.hash < b.hash; });
}

std::int32_t FindProbeSetFirstProbe(const std::vector<ProbeSetIndexRecord>& index, const Hash128& hash)
{
    // Needs the index sorted by hash. The search stops at the first record not below the key,
    // which may hold a different hash, hence the equality test.
    auto found = std::lower_bound(index.begin(), index.end(), hash,
                                  [](const ProbeSetIndexRecord& record, const Hash128& key) { return record.hash < key; });
    if (found == index.end() || found->hash != hash)
        return -1;
    return found->entry.firstProbe;
}

void SetRealtimeProbeCoefficients(LightProbes& lightProbes, const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    const std::size_t probeCount = std::size_t(lightProbes.GetData().GetCount());
    // With 10 probes an array of 9 is refused and the earlier pointer stays in use.
    const bool accepted = coefficients != nullptr ? coefficients->size() == probeCount : probeCount == 0;
    if (!accepted)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->WaitForPendingJobs();
    // Only the pointer is kept, so the caller's array must outlive its use here. It is set before
    // the callbacks run, so listeners already see the new coefficients.
    lightProbes.m_RealtimeCoefficients = coefficients;
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

namespace
{
// Leaves both counts untouched and returns false when the object is not a LightProbes.
bool CountLightProbeData(Object& object, int& positionCount, int& tetrahedronCount)
{
    LightProbes* probes = dynamic_cast<LightProbes*>(&object);
    if (probes == nullptr)
        return false;
    positionCount = probes->GetData().GetCount();
    tetrahedronCount = int(probes->GetData().tetrahedra.size());
    return true;
}
} // namespace

void RegisterLightProbesClass()
{
    RegisterEngineClassCallbacks(LightProbes::kClassID, &ObjectClass<LightProbes>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
    SetLightProbeCountsFunction(&CountLightProbeData);
}

void EvaluateLightProbeHarmonics(const LightProbes& probes, std::int32_t tetrahedron, const float weights[4],
                                 float indirectScale, SphericalHarmonicsL2& out)
{
    // Cleared before the range check, so an early return still hands back zero harmonics.
    out.Clear();
    const LightProbeData& data = probes.GetData();
    if (tetrahedron < 0 || std::size_t(tetrahedron) >= data.tetrahedra.size())
        return;
    const Tetrahedron& cell = data.tetrahedra[std::size_t(tetrahedron)];
    // The fourth index of an outer cell is an equation marker, not a probe.
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    const dynamic_array<SphericalHarmonicsL2>& baked = probes.GetBakedCoefficients();
    const dynamic_array<SphericalHarmonicsL2>* realtime = probes.GetRealtimeCoefficients();
    for (int i = 0; i < corners; ++i)
    {
        const std::int32_t probe = cell.indices[i];
        if (probe < 0)
            continue;
        // Each array is checked on its own, so a probe missing from one still contributes through
        // the other. With weight 0.25 and indirectScale 2, baked light is added at 0.25 and
        // realtime light at 0.5.
        if (std::size_t(probe) < baked.size())
            out.AddWeighted(baked[std::size_t(probe)], weights[i]);
        if (realtime != nullptr && std::size_t(probe) < realtime->size())
            out.AddWeighted((*realtime)[std::size_t(probe)], weights[i] * indirectScale);
    }
}
