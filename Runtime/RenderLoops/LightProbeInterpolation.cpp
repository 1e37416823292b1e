/*
 * Blends light probe data at a point and picks a proxy volume for a renderer. FindLightProbeCell
 * turns a position into a lookup, a cell index plus weights, which InterpolateLightProbeSH and
 * InterpolateProbeOcclusion then use to sum over the cell's probes. GetProbeSH and
 * GetProbeOcclusion read a single probe by index and need no lookup. Missing data has a neutral
 * result: zero for the harmonics, 1 for occlusion. The proxy volume choice is separate and works
 * on game objects, not on the snapshot.
 */
#include "Runtime/RenderLoops/LightProbeInterpolation.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"

#include <cstring>

namespace
{
// A negative fourth index marks an outer cell, which has three probes; reading a fourth would
// index the probe arrays with that negative value.
int CellProbeCount(const Tetrahedron& cell)
{
    return cell.indices[3] < 0 ? 3 : 4;
}

// The null test has to come first, as the size is read through probeData. An index of -1, left by
// a failed search, is refused here.
bool ValidCell(const LightProbeSnapshot& snapshot, const LightProbeLookup& lookup)
{
    return snapshot.probeData != nullptr && lookup.index >= 0 &&
           std::size_t(lookup.index) < snapshot.probeData->tetrahedra.size();
}

// A probe holds one record, for one baked light. For a light with another baked index the record
// says nothing, so the probe counts as unoccluded.
float OcclusionOf(const LightProbeSnapshot& snapshot, std::int32_t probe, const SharedLightData* light)
{
    if (light == nullptr || probe < 0 || probe >= snapshot.occlusionCount)
        return 1.0f;
    const LightProbeOcclusion& record = snapshot.occlusion[probe];
    return record.bakedLightIndex == light->m_BakedIndex ? record.occlusion : 1.0f;
}

// The game object a proxy volume sits on, found among the manager's volumes.
std::int16_t VolumeIndexOn(const LightProbeProxyVolumeManager& manager, const GameObject* gameObject)
{
    if (gameObject == nullptr)
        return -1;
    for (const LightProbeProxyVolume* volume : manager.GetVolumes())
        if (volume != nullptr && volume->gameObject == gameObject)
            return volume->index;
    return -1;
}

// Accepts a game object or a component on one. A null object fails both casts and gives null, so a
// failed ID lookup can be passed straight in.
const GameObject* GameObjectOf(Object* object)
{
    if (auto* gameObject = dynamic_cast<GameObject*>(object))
        return gameObject;
    if (auto* component = dynamic_cast<Orvan::Component*>(object))
        return component->GetGameObjectPtr();
    return nullptr;
}
} // namespace

void LightProbeLookup::InitWithIndex(std::int32_t index, LightProbeLookup& out)
{
    // Weights and t go back to zero, so the result only names an index; the interpolating
    // functions would sum to zero with it.
    out = LightProbeLookup();
    out.index = index;
}

bool FindLightProbeCell(const LightProbeSnapshot& snapshot, const Vector3f& position, std::int32_t hint,
                        LightProbeLookup& lookup)
{
    if (snapshot.probeData == nullptr || snapshot.probeData->tetrahedra.empty())
    {
        lookup.index = -1;
        return false;
    }
    // hint is this function's own copy: it goes in as the start cell and is read back below as the
    // cell reached, so the caller's value stays as it was.
    GetLightProbeInterpolationWeights(*snapshot.probeData, position, hint, lookup.weights, lookup.t);
    lookup.index = hint;
    return true;
}

void GetProbeSH(const LightProbeSnapshot& snapshot, std::uint32_t probe, float out[kSHCoefficientCount])
{
    // The unsigned compare also covers a negative index cast by a caller: -1 becomes 4294967295
    // and yields zeros. Both branches write the whole array, since the realtime part below adds to
    // it.
    if (probe < std::uint32_t(snapshot.bakedCount))
        std::memcpy(out, snapshot.bakedCoefficients[probe].m_Coefficients, sizeof(float) * kSHCoefficientCount);
    else
        std::memset(out, 0, sizeof(float) * kSHCoefficientCount);
    if (snapshot.realtimeCoefficients != nullptr && probe < std::uint32_t(snapshot.realtimeCount))
    {
        const float* realtime = snapshot.realtimeCoefficients[probe].m_Coefficients;
        for (int k = 0; k < kSHCoefficientCount; ++k)
            out[k] += realtime[k] * snapshot.indirectOutputScale;
    }
}

void InterpolateLightProbeSH(const LightProbeSnapshot& snapshot, const LightProbeLookup& lookup,
                             float out[kSHCoefficientCount])
{
    // Cleared before the check so that a lookup without a valid cell still leaves defined output,
    // all zeros.
    std::memset(out, 0, sizeof(float) * kSHCoefficientCount);
    if (!ValidCell(snapshot, lookup))
        return;
    const Tetrahedron& cell = snapshot.probeData->tetrahedra[std::size_t(lookup.index)];
    const int n = CellProbeCount(cell);
    float probe[kSHCoefficientCount];
    for (int i = 0; i < n; ++i)
    {
        GetProbeSH(snapshot, std::uint32_t(cell.indices[i]), probe);
        for (int k = 0; k < kSHCoefficientCount; ++k)
            out[k] += lookup.weights[i] * probe[k];
    }
}

float InterpolateProbeOcclusion(const LightProbeSnapshot& snapshot, const LightProbeLookup& lookup,
                                const SharedLightData* light)
{
    if (snapshot.occlusionCount == 0 || !ValidCell(snapshot, lookup))
        return 1.0f;
    const Tetrahedron& cell = snapshot.probeData->tetrahedra[std::size_t(lookup.index)];
    const int n = CellProbeCount(cell);
    float sum = 0.0f;
    // With weights 0.2, 0.3 and 0.5, and only the third probe holding a record for this light, of
    // 0.4, the sum is 0.2 + 0.3 + 0.5 * 0.4 = 0.7.
    for (int i = 0; i < n; ++i)
        sum += lookup.weights[i] * OcclusionOf(snapshot, cell.indices[i], light);
    return sum;
}

float GetProbeOcclusion(const LightProbeSnapshot& snapshot, std::uint32_t probe, const SharedLightData* light)
{
    // Checked while still unsigned, so the cast to a signed index below cannot turn a huge value
    // into a negative one.
    if (snapshot.occlusionCount == 0 || probe >= std::uint32_t(snapshot.occlusionCount))
        return 1.0f;
    return OcclusionOf(snapshot, std::int32_t(probe), light);
}

std::int16_t GetRendererProbeVolumeIndex(const LightProbeProxyVolumeManager* manager, const BaseRenderer& renderer)
{
    if (manager == nullptr || !manager->IsSupported())
        return -1;
    if (renderer.GetData().GetLightProbeUsage() != kLightProbeUsageProxyVolume)
        return -1;
    // Only renderer types up to this limit have their owner ID looked up; others go straight to
    // the override. A volume on the renderer's own object wins over the override.
    if (renderer.GetRendererType() <= kLastComponentRendererType)
    {
        const GameObject* own = GameObjectOf(FindObjectInIDMap(renderer.GetOwnerInstanceID()));
        const std::int16_t index = VolumeIndexOn(*manager, own);
        if (index >= 0)
            return index;
    }
    const std::int32_t overrideID = renderer.GetLightProbeVolumeOverride();
    if (overrideID == 0)
        return -1;
    // Looked up in memory only: nothing is loaded from here.
    return VolumeIndexOn(*manager, GameObjectOf(FindObjectInIDMap(overrideID)));
}
