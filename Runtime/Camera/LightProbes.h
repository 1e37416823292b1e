#pragma once
// LightProbes (class 258): the scene's baked light probes, referenced by the
// lightmap settings. Probe positions are tetrahedralised ahead of time; the
// walk below locates a point in that mesh and gives its four barycentric
// weights. Points outside the probes' hull fall into outer cells: a hull
// triangle whose corners slide out along per-probe hull rays, located by a
// cubic (or quadratic) equation in the slide parameter t.
//
// The global-illumination runtime hands in realtime coefficients, rebuilds
// the probe-set index and reads the count. Blending coefficients from the
// weights belongs to the render loops.
//
// Main thread, except the walk and the index lookup, which only read and may
// run on job threads while nothing changes the data.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

// 80 bytes. An outer cell has a negative fourth index: -1 marks a cubic
// equation, any other negative value a quadratic one. Neighbour i lies across
// the face opposite corner i.
struct Tetrahedron
{
    std::int32_t indices[4];
    std::int32_t neighbours[4];
    // Column-major 3x3: for an inner cell it maps (p - corner 4) to the first
    // three weights; for an outer cell it gives, with the constant, the
    // coefficients of the cell's equation.
    float matrix[9];
    float constant[3];
};
static_assert(sizeof(Tetrahedron) == 80);

struct LightProbeSetEntry
{
    Hash128 hash;
    std::int32_t firstProbe = -1;
    // Owned by the global-illumination runtime; copied, never read here.
    std::int32_t extra = 0;
};

struct ProbeSetIndexRecord
{
    Hash128 hash;
    LightProbeSetEntry entry;
};

struct LightProbeOcclusion
{
    std::int32_t bakedLightIndex = -1;
    float occlusion = 1.0f;
};

struct LightProbeData
{
    dynamic_array<Tetrahedron> tetrahedra{kMemRenderer};
    // One per probe: the direction in which an outer cell leaves the hull.
    dynamic_array<Vector3f> hullRays{kMemRenderer};
    dynamic_array<LightProbeSetEntry> probeSets{kMemRenderer};
    dynamic_array<Vector3f> positions{kMemRenderer};
    // Sorted by hash (Hash128 order).
    dynamic_array<ProbeSetIndexRecord> probeSetIndex{kMemRenderer};

    int GetCount() const { return int(positions.size()); }
};

class LightProbes : public NamedObject
{
    ORVAN_OBJECT_CLASS(LightProbes, NamedObject, 258, "LightProbes", false)
    ORVAN_DECLARE_SERIALIZE(LightProbes)

public:
    LightProbeData& GetData() { return m_Data; }
    const LightProbeData& GetData() const { return m_Data; }

    // 27 floats per probe.
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<LightProbeOcclusion>& GetOcclusion() { return m_Occlusion; }
    const dynamic_array<LightProbeOcclusion>& GetOcclusion() const { return m_Occlusion; }
    // Borrowed from the global-illumination runtime; null when none.
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

private:
    friend void SetRealtimeProbeCoefficients(LightProbes&, const dynamic_array<SphericalHarmonicsL2>*);

    explicit LightProbes(MemoryLabel label);
    ~LightProbes() override = default;

    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemRenderer};
    dynamic_array<LightProbeOcclusion> m_Occlusion{kMemRenderer};
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The asset of the active lightmap settings; null without settings or when
// the reference does not resolve.
LightProbes* GetLightProbes();

// Locates position in the tetrahedral mesh, starting at tetrahedronHint (out
// of range starts at 0), which receives the last tetrahedron visited. The
// weights and t of that last cell are the result even when the walk gave up
// (at most one step per tetrahedron, on alternating between two cells, or on
// a neighbour index outside the data). Without tetrahedra nothing is written.
void GetLightProbeInterpolationWeights(const LightProbeData& data, const Vector3f& position,
                                       std::int32_t& tetrahedronHint, float weights[4], float& t);

// The weights of an outer cell with the given hull corners and rays: three
// barycentric weights in the triangle slid out by t and a fourth of 0, or
// (0, 0, 0, -1) for a point on the inner side of the hull face.
void CalculateOuterCellWeights(const Vector3f corners[3], const Vector3f hullRays[3], const Vector3f& position,
                               const Tetrahedron& cell, float weights[4], float& t);

void RebuildProbeSetIndex(LightProbes& lightProbes);
// The first probe of the set with this hash; -1 when absent.
std::int32_t FindProbeSetFirstProbe(const dynamic_array<ProbeSetIndexRecord>& index, const Hash128& hash);

// Accepted only when the count matches the probes (or null with no probes):
// the device's pending jobs are waited for, since they may read the old
// coefficients, then the callbacks for changed light probes run. Otherwise
// nothing happens. The array stays owned by the caller.
void SetRealtimeProbeCoefficients(LightProbes& lightProbes, const dynamic_array<SphericalHarmonicsL2>* coefficients);

// Enters the class (258) into the registry and answers the lightmap
// settings' probe counts; part of the system's class list, so that a scene's
// baked probes load in the player. Again: no effect.
void RegisterLightProbesClass();

// The probes' coefficients blended by a walk's result: baked plus realtime
// times the indirect output scale, three probes for an outer cell; zero for
// a tetrahedron index out of range. The render loops' probe blending is the
// full form of this.
void EvaluateLightProbeHarmonics(const LightProbes& probes, std::int32_t tetrahedron, const float weights[4],
                                 float indirectScale, SphericalHarmonicsL2& out);
