/*
 * Checks how a point finds its light probe weights, first on bare probe data and then through
 * engine objects. FillOuterCell and ProbeFixture build a small set of tetrahedra by hand, and Walk
 * runs the lookup on it from a chosen start cell, so expected weights can be worked out on paper.
 * The later tests use LightProbesObjectTest, which starts the object model, installs a null
 * graphics device and counts change callbacks around one LightProbes object. They reach that
 * object's data through the probe set index, the realtime coefficients, LightmapSettings and a
 * flattened render node.
 */
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RendererTestSupport.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Objects/ManagerContext.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using Vec = std::array<double, 3>;

// The cell equations are worked out in double precision and narrowed to float once, when they are
// stored, so less rounding reaches the coefficients.
Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec CrossD(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double DotD(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec ToVec(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// The cell's equation for p lying in the plane of the corners slid out by t:
// (p - Q0(t)) . ((Q1 - Q0) x (Q2 - Q0)) = 0, a cubic in t whose lower
// coefficients are affine in p. Made monic for the cubic form, or kept as
// a quadratic when the cubic term vanishes.
void FillOuterCell(Tetrahedron& cell, const Vector3f v[3], const Vector3f r[3])
{
    const Vec e1 = Sub(ToVec(v[1]), ToVec(v[0]));
    const Vec e2 = Sub(ToVec(v[2]), ToVec(v[0]));
    const Vec f1 = Sub(ToVec(r[1]), ToVec(r[0]));
    const Vec f2 = Sub(ToVec(r[2]), ToVec(r[0]));
    // With e1 + t f1 and e2 + t f2 as the slid edges, their cross product is n0 + t n1 + t^2 n2.
    // n1 gathers the two mixed terms; the factors must keep the same order in both, or its sign
    // stops agreeing with n0 and n2.
    const Vec n0 = CrossD(e1, e2);
    const Vec n1a = CrossD(e1, f2);
    const Vec n1b = CrossD(f1, e2);
    const Vec n1 = {n1a[0] + n1b[0], n1a[1] + n1b[1], n1a[2] + n1b[2]};
    const Vec n2 = CrossD(f1, f2);
    const Vec v0 = ToVec(v[0]);
    const Vec r0 = ToVec(r[0]);
    // The t^3 term comes from -t r0 against t^2 n2, so lead is minus the triple product of the
    // three rays. It goes to zero when the rays are linearly dependent, for example all parallel;
    // the equation is then left undivided, with a scale of 1.
    const double lead = -DotD(r0, n2);
    const bool cubic = std::fabs(lead) > 1e-9;
    const double scale = cubic ? 1.0 / lead : 1.0;
    // Row 0 gives the t^2 coefficient, row 1 the t coefficient and row 2 the constant term, each
    // as dot(row, p) plus the matching entry of constants. For t^2, (p - v0) . n2 - r0 . n1 splits
    // into n2 as the row and the rest as the constant.
    const Vec rows[3] = {n2, n1, n0};
    const double constants[3] = {-DotD(v0, n2) - DotD(r0, n1), -DotD(v0, n1) - DotD(r0, n0), -DotD(v0, n0)};
    for (int row = 0; row < 3; ++row)
    {
        // The matrix is stored column by column: the factor of p.y in the t coefficient, row 1 and
        // column 1, is element 4.
        for (int column = 0; column < 3; ++column)
            cell.matrix[column * 3 + row] = float(rows[row][column] * scale);
        cell.constant[row] = float(constants[row] * scale);
    }
    // An outer cell has three corners, so the fourth index is free to mark the form of the
    // equation: -1 for the monic cubic, -2 for the undivided quadratic.
    cell.indices[3] = cubic ? -1 : -2;
}

// Four probes at the origin and the unit axes: one inner tetrahedron (0) and
// four outer cells (1 to 4), one per hull face, rays leaving the centroid.
struct ProbeFixture
{
    LightProbeData data;

    ProbeFixture()
    {
        const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        const Vector3f centroid(0.25f, 0.25f, 0.25f);
        for (const Vector3f& position : p)
        {
            data.positions.push_back(position);
            // Corners of a hull face slide along these rays by a common t, and unit length makes t
            // a distance. The centroid lies strictly inside the hull, so no ray has zero length
            // before the division.
            Vector3f ray = position - centroid;
            ray /= std::sqrt(SqrMagnitude(ray));
            data.hullRays.push_back(ray);
        }
        Tetrahedron inner = {};
        for (int i = 0; i < 4; ++i)
        {
            // Neighbour i lies across the face opposite corner i, and outer cell 1 + i is built
            // for that same face below. This numbering and the order in which the second loop
            // pushes its cells must change together.
            inner.indices[i] = i;
            inner.neighbours[i] = 1 + i;
        }
        // (p - p3) to the first three weights: rows (-1, -1, -1), (1, 0, 0),
        // (0, 1, 0), stored column by column.
        const float m[9] = {-1, 1, 0, -1, 0, 1, -1, 0, 0};
        // For (0.1, 0.2, 0.3), p - p3 is (0.1, 0.2, -0.7), which gives -0.1 - 0.2 + 0.7 = 0.4,
        // then 0.1 and 0.2. The fourth weight is what is left to 1, here 0.3.
        std::copy(m, m + 9, inner.matrix);
        data.tetrahedra.push_back(inner);

        // Outer cell 1 + i lies across the face opposite corner i; its
        // corners are ordered so that (c2 - c0) x (c1 - c0) points outward.
        int faces[4][3];
        for (int opposite = 0; opposite < 4; ++opposite)
        {
            int corners[3];
            int k = 0;
            for (int i = 0; i < 4; ++i)
                if (i != opposite)
                    corners[k++] = i;
            // Opposite corner 0 the corners start as 1, 2, 3 and the product is (-1, -1, -1),
            // which points towards the origin, so the last two are swapped to give 1, 3, 2.
            // Opposite corner 3 the product is (0, 0, -1), already facing away from (0, 0, 1), and
            // 0, 1, 2 stays.
            const Vector3f n = Cross(p[corners[2]] - p[corners[0]], p[corners[1]] - p[corners[0]]);
            if (Dot(n, p[opposite] - p[corners[0]]) > 0.0f)
                std::swap(corners[1], corners[2]);
            std::copy(corners, corners + 3, faces[opposite]);
        }
        for (int opposite = 0; opposite < 4; ++opposite)
        {
            Tetrahedron cell = {};
            Vector3f v[3];
            Vector3f r[3];
            for (int i = 0; i < 3; ++i)
            {
                cell.indices[i] = faces[opposite][i];
                v[i] = data.positions[std::size_t(faces[opposite][i])];
                r[i] = data.hullRays[std::size_t(faces[opposite][i])];
            }
            FillOuterCell(cell, v, r);
            // Slot 3 leads back across the hull face into the inner tetrahedron, for a point that
            // turns out to lie on the inner side.
            cell.neighbours[3] = 0;
            // Across the side opposite corner i: the other outer cell that
            // shares the remaining two probes, i.e. the one whose face omits
            // corner i's probe.
            for (int i = 0; i < 3; ++i)
                cell.neighbours[i] = 1 + faces[opposite][i];
            data.tetrahedra.push_back(cell);
        }
    }
};

struct WalkResult
{
    std::int32_t hint;
    float weights[4];
    float t;
};

WalkResult Walk(const LightProbeData& data, const Vector3f& position, std::int32_t hint)
{
    // The hint goes in as the start cell and comes back as the cell found. The weights begin at 9,
    // far from what the tests expect of a lookup, so a call that writes nothing can be told apart.
    WalkResult result = {hint, {9, 9, 9, 9}, 0.0f};
    GetLightProbeInterpolationWeights(data, position, result.hint, result.weights, result.t);
    return result;
}

TEST(LightProbeWalk, InnerPointsGiveBarycentricWeightsFromAnyStart)
{
    ProbeFixture fixture;
    const Vector3f point(0.1f, 0.2f, 0.3f);
    // The fixture has cells 0 to 4, so -5 and 5 lie outside the list on either side and the walk
    // must still end in the inner cell. Equal weights from these starts show that the result does
    // not depend on the path.
    for (std::int32_t hint : {0, 1, 2, 3, 4, -5, 5})
    {
        const WalkResult r = Walk(fixture.data, point, hint);
        EXPECT_EQ(r.hint, 0) << hint;
        EXPECT_NEAR(r.weights[0], 0.4f, 1e-5f);
        EXPECT_NEAR(r.weights[1], 0.1f, 1e-5f);
        EXPECT_NEAR(r.weights[2], 0.2f, 1e-5f);
        EXPECT_NEAR(r.weights[3], 0.3f, 1e-5f);
    }
    // On the shared face: a zero weight, accepted in the first cell reached.
    const WalkResult face = Walk(fixture.data, Vector3f(0.0f, 0.5f, 0.25f), 0);
    EXPECT_EQ(face.hint, 0);
    // An exact comparison works because this weight is x times 1 plus two zero terms, and x is 0.
    EXPECT_EQ(face.weights[1], 0.0f);
}

TEST(LightProbeWalk, OuterPointsEndInAnOuterCellWhoseSlidTriangleHoldsThem)
{
    ProbeFixture fixture;
    const Vector3f points[] = {Vector3f(2, 2, 2), Vector3f(-1, 0.2f, 0.3f), Vector3f(0.3f, -2, 0.1f),
                               Vector3f(0.2f, 0.3f, -0.5f), Vector3f(0.6f, 0.6f, 0.6f), Vector3f(-3, -3, -3)};
    for (const Vector3f& point : points)
    {
        const WalkResult r = Walk(fixture.data, point, 0);
        // Stops the test on an inner cell, because the checks below read the first three indices
        // as the corners of an outer cell and the fourth as its marker.
        ASSERT_GE(r.hint, 1);
        const Tetrahedron& cell = fixture.data.tetrahedra[std::size_t(r.hint)];
        EXPECT_EQ(cell.indices[3], -1);
        EXPECT_EQ(r.weights[3], 0.0f);
        EXPECT_NEAR(r.weights[0] + r.weights[1] + r.weights[2], 1.0f, 1e-5f);
        Vector3f rebuilt(0, 0, 0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE(r.weights[i], -1e-5f);
            const std::size_t probe = std::size_t(cell.indices[i]);
            // Puts the point back together from corners slid out by t and blended by the weights.
            // This tests t and the weights as a pair and holds for whichever outer cell the walk
            // picks, so no expected cell is listed per point.
            rebuilt += (fixture.data.positions[probe] + fixture.data.hullRays[probe] * r.t) * r.weights[i];
        }
        EXPECT_NEAR(rebuilt.x, point.x, 1e-3f);
        EXPECT_NEAR(rebuilt.y, point.y, 1e-3f);
        EXPECT_NEAR(rebuilt.z, point.z, 1e-3f);
    }
}

TEST(LightProbeWalk, QuadraticCellsSolveForTheSlide)
{
    // Rays all along the face normal: the triangle slides rigidly, so the
    // equation degenerates to a linear one and t is the distance.
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    const Vector3f rays[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    Tetrahedron cell = {};
    // With equal rays f1 and f2 vanish, so n1, n2 and lead are 0 and n0 is (0, 0, -1). What
    // remains is t - z = 0, which gives t = 2 for the point at z = 2.
    FillOuterCell(cell, corners, rays);
    EXPECT_EQ(cell.indices[3], -2);
    float weights[4];
    float t = 0.0f;
    CalculateOuterCellWeights(corners, rays, Vector3f(0.25f, 0.5f, 2.0f), cell, weights, t);
    EXPECT_NEAR(t, 2.0f, 1e-5f);
    // Seen along z the point is (0.25, 0.5): the corner on the x axis takes 0.25, the one on the y
    // axis 0.5, and the origin keeps the remaining 0.25.
    EXPECT_NEAR(weights[0], 0.25f, 1e-5f);
    EXPECT_NEAR(weights[1], 0.5f, 1e-5f);
    EXPECT_NEAR(weights[2], 0.25f, 1e-5f);
    EXPECT_EQ(weights[3], 0.0f);
}

TEST(LightProbeWalk, OuterCellOnTheInnerSideStepsBackInside)
{
    ProbeFixture fixture;
    float weights[4];
    float t = 7.0f;
    const Tetrahedron& cell = fixture.data.tetrahedra[4]; // the face z = 0
    Vector3f corners[3];
    Vector3f rays[3];
    for (int i = 0; i < 3; ++i)
    {
        corners[i] = fixture.data.positions[std::size_t(cell.indices[i])];
        rays[i] = fixture.data.hullRays[std::size_t(cell.indices[i])];
    }
    CalculateOuterCellWeights(corners, rays, Vector3f(0.1f, 0.1f, 0.1f), cell, weights, t);
    // The point at z = 0.1 is on the tetrahedron's side of this face. The fourth weight of -1
    // matches neighbour slot 3, which the fixture sets to cell 0.
    EXPECT_EQ(weights[3], -1.0f);
    EXPECT_EQ(weights[0] + weights[1] + weights[2], 0.0f);
}

TEST(LightProbeWalk, CubicWithAZeroCardanoRootStaysFinite)
{
    // t^3 = 0 everywhere: the first cube root is 0.
    Tetrahedron cell = {};
    // A zeroed cell with the cubic marker has zero coefficients for whatever point is asked.
    // Dividing by the first root would give NaN here, and t starts at 5 so that the 0 is known to
    // have been written.
    cell.indices[3] = -1;
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    const Vector3f rays[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    float weights[4];
    float t = 5.0f;
    CalculateOuterCellWeights(corners, rays, Vector3f(0.25f, 0.25f, 0.0f), cell, weights, t);
    EXPECT_EQ(t, 0.0f);
    EXPECT_NEAR(weights[0], 0.5f, 1e-6f);
    EXPECT_NEAR(weights[1], 0.25f, 1e-6f);
    EXPECT_NEAR(weights[2], 0.25f, 1e-6f);
}

// Two inner cells pointing at each other whatever the point, and a third
// cell only to lift the step limit.
LightProbeData AlternatingCells()
{
    LightProbeData data;
    data.positions.push_back(Vector3f(0, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        Tetrahedron cell = {};
        // Cell i multiplies the point by i + 1, so a weight tells which cell produced it: x = -1
        // gives -1 in cell 0 and -2 in cell 1. The single probe at the origin serves as all four
        // corners, since the zeroed indices name it.
        cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = float(i + 1);
        for (int k = 0; k < 4; ++k)
            cell.neighbours[k] = i == 0 ? 1 : 0;
        data.tetrahedra.push_back(cell);
    }
    return data;
}

TEST(LightProbeWalk, StopsWhenItWouldAlternateAndOnBadNeighbours)
{
    LightProbeData data = AlternatingCells();
    // Weight 0 is the one negative weight for this point, in cell 0 (-1, 0.5, 0.5, 1) as in cell 1
    // (-2, 1, 1, 1). The step therefore goes through neighbours[0], the entry the test edits
    // below.
    const Vector3f outside(-1.0f, 0.5f, 0.5f);
    WalkResult r = Walk(data, outside, 0);
    EXPECT_EQ(r.hint, 0);
    EXPECT_EQ(r.weights[0], -1.0f); // cell 0's scale, not cell 1's -2

    // Both 99 and -3 lie outside the three cells, and the walk must stay at cell 0 instead of
    // indexing with them.
    data.tetrahedra[0].neighbours[0] = 99;
    r = Walk(data, outside, 0);
    EXPECT_EQ(r.hint, 0);
    data.tetrahedra[0].neighbours[0] = -3;
    r = Walk(data, outside, 0);
    EXPECT_EQ(r.hint, 0);

    // Hints out of range start at 0.
    data.tetrahedra[0].neighbours[0] = 1;
    const Vector3f inside(0.1f, 0.1f, 0.1f);
    for (std::int32_t hint : {-5, 3})
        EXPECT_EQ(Walk(data, inside, hint).hint, 0);
}

TEST(LightProbeWalk, NoTetrahedraWritesNothing)
{
    LightProbeData data;
    const WalkResult r = Walk(data, Vector3f(1, 2, 3), 17);
    EXPECT_EQ(r.hint, 17);
    EXPECT_EQ(r.weights[0], 9.0f);
}

class LightProbesObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's camera classes bring the class, as in the player.
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                         ShaderClasses::StandIn, CameraClasses::Engine);
        SetGfxDevice(&m_Device);
        m_Probes = static_cast<LightProbes*>(Produce(LightProbes::kClassID, 0, kMemBaseObject,
                                                     ObjectCreationMode::Default));
        ASSERT_NE(m_Probes, nullptr);
        // Produced by hand, the object gets Reset and then FinishLoad explicitly. The counter is
        // cleared and the callback registered after both, so preparing the object cannot count as
        // a change.
        m_Probes->Reset();
        m_Probes->FinishLoad(AwakeFromLoadMode::Created);
        s_Changes = 0;
        GlobalCallbacks::Get().lightProbesChanged.Register(&CountChange);
    }
    void TearDown() override
    {
        // The callback goes first, so destroying the object is not counted, and the device pointer
        // is cleared before m_Device ends with the fixture.
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountChange);
        DestroyObjectHighLevel(m_Probes);
        SetGfxDevice(nullptr);
        StopObjectModel();
    }
    static void CountChange() { ++s_Changes; }

    // The callback is a plain function without an object, so the count has to be static. It
    // outlives a test, which is why SetUp zeroes it.
    static inline int s_Changes = 0;
    GfxDeviceNull m_Device;
    LightProbes* m_Probes = nullptr;
};

Hash128 MakeHash(std::uint64_t first, std::uint64_t second)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &first, 8);
    std::memcpy(hash.bytes + 8, &second, 8);
    return hash;
}

TEST_F(LightProbesObjectTest, ProbeSetIndexSortsByBothHalvesAndFindsFirstProbes)
{
    LightProbeData& data = m_Probes->GetData();
    // Sorted, the records run (5, 0), (5, 1), (~0, 0), so their first probes read 10, 40, 90. The
    // two sharing 5 need the second half to decide, and ~0 must compare as unsigned: taken as -1
    // it would come first.
    data.probeSets.push_back({MakeHash(5, 1), 40, 7});
    data.probeSets.push_back({MakeHash(~0ull, 0), 90, 8});
    data.probeSets.push_back({MakeHash(5, 0), 10, 9});
    data.probeSetIndex.push_back({MakeHash(1, 1), {}}); // stale, dropped
    RebuildProbeSetIndex(*m_Probes);
    ASSERT_EQ(data.probeSetIndex.size(), 3u);
    EXPECT_EQ(data.probeSetIndex[0].entry.firstProbe, 10);
    EXPECT_EQ(data.probeSetIndex[1].entry.firstProbe, 40);
    EXPECT_EQ(data.probeSetIndex[2].entry.extra, 8);
    EXPECT_EQ(FindProbeSetFirstProbe(data.probeSetIndex, MakeHash(5, 1)), 40);
    EXPECT_EQ(FindProbeSetFirstProbe(data.probeSetIndex, MakeHash(~0ull, 0)), 90);
    EXPECT_EQ(FindProbeSetFirstProbe(data.probeSetIndex, MakeHash(5, 2)), -1);
    const dynamic_array<ProbeSetIndexRecord> empty(kMemTempAlloc);
    EXPECT_EQ(FindProbeSetFirstProbe(empty, MakeHash(5, 1)), -1);
}

TEST_F(LightProbesObjectTest, RealtimeCoefficientsNeedOnePerProbe)
{
    dynamic_array<SphericalHarmonicsL2> none(kMemTempAlloc);
    // The object has no positions yet, so null and an empty array both fit a count of zero, and
    // both calls raise the callback.
    SetRealtimeProbeCoefficients(*m_Probes, nullptr);
    EXPECT_EQ(s_Changes, 1);
    SetRealtimeProbeCoefficients(*m_Probes, &none);
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &none);
    EXPECT_EQ(s_Changes, 2);

    ProbeFixture fixture;
    m_Probes->GetData().positions = fixture.data.positions;
    dynamic_array<SphericalHarmonicsL2> three(3, kMemTempAlloc);
    dynamic_array<SphericalHarmonicsL2> four(4, kMemTempAlloc);
    // With four probes, three coefficients or null are turned down: the earlier pointer stays and
    // the count remains 2. The getter returns the very address passed in, so the array is
    // referenced, not copied, and must outlive its use.
    SetRealtimeProbeCoefficients(*m_Probes, &three);
    SetRealtimeProbeCoefficients(*m_Probes, nullptr);
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &none);
    EXPECT_EQ(s_Changes, 2);
    SetRealtimeProbeCoefficients(*m_Probes, &four);
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &four);
    EXPECT_EQ(s_Changes, 3);
}

TEST_F(LightProbesObjectTest, LightmapSettingsFindAndCountTheAsset)
{
    EXPECT_EQ(GetLightProbes(), nullptr);
    ProbeFixture fixture;
    m_Probes->GetData().positions = fixture.data.positions;
    m_Probes->GetData().tetrahedra = fixture.data.tetrahedra;
    LightmapSettings* settings = static_cast<LightmapSettings*>(
        Produce(LightmapSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    ASSERT_NE(settings, nullptr);
    settings->Reset();
    // The settings refer to the probes by instance ID, not by pointer. The test destroys settings
    // itself, because the fixture's TearDown handles just m_Probes.
    settings->SetLightProbesInstanceID(m_Probes->GetInstanceID());
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_TRUE(settings->HasLightProbeTetrahedra());
    DestroyObjectHighLevel(settings);
}

TEST_F(LightProbesObjectTest, RenderNodesWalkFromTheRenderersHint)
{
    ProbeFixture fixture;
    m_Probes->GetData().positions = fixture.data.positions;
    m_Probes->GetData().hullRays = fixture.data.hullRays;
    m_Probes->GetData().tetrahedra = fixture.data.tetrahedra;
    auto* settings = static_cast<LightmapSettings*>(
        Produce(LightmapSettings::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    settings->Reset();
    settings->SetLightProbesInstanceID(m_Probes->GetInstanceID());
    // Flattening a node reaches the probes through the global LightmapSettings, so settings is
    // installed first. It is taken out again before it is destroyed, or the manager slot would
    // keep a pointer to a dead object.
    SetGlobalManager(ManagerContext::kLightmapSettings, settings);

    PageAllocator pages(kMemRenderer, "test");
    PageBuffer buffer(pages);
    RenderNode node;
    TestRenderer renderer(kRendererMesh);
    renderer.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    renderer.bounds = AABB(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(0.05f, 0.05f, 0.05f));
    // The walk starts from cell 3 and must end in cell 0, which goes both into the node and back
    // into the renderer as its new hint.
    renderer.SetProbeHint(3);
    renderer.FlattenToRenderNode(&node, {&renderer, 0.0f, 0, &buffer});
    EXPECT_EQ(GetRenderNodeProbes(node).lightProbeTetrahedron, 0);
    EXPECT_EQ(renderer.GetData().lightProbeHint, 0);
    EXPECT_NEAR(GetRenderNodeProbes(node).lightProbeWeights[0], 0.4f, 1e-5f);
    EXPECT_NEAR(GetRenderNodeProbes(node).lightProbeWeights[3], 0.3f, 1e-5f);
    // Outside the hull the node keeps the outer cell and its slide.
    renderer.bounds.m_Center = Vector3f(2, 2, 2);
    renderer.SetTransformDirty();
    renderer.FlattenToRenderNode(&node, {&renderer, 0.0f, 0, &buffer});
    EXPECT_GE(GetRenderNodeProbes(node).lightProbeTetrahedron, 1);
    EXPECT_GT(GetRenderNodeProbes(node).lightProbeExtra, 0.0f);
    EXPECT_EQ(GetRenderNodeProbes(node).probeSelectionBounds.m_Center, Vector3f(2, 2, 2));
    EXPECT_EQ(GetRenderNodeProbes(node).reflectionProbeIndex, -1);

    // Probe lighting applies only to nodes without lightmaps.
    const struct
    {
        std::uint32_t usage;
        bool skipBit;
        bool available;
        bool second;
        std::uint16_t lightmap;
        bool expected;
    } cases[] = {
        {1, false, true, false, 0xFFFF, true},  {1, false, false, false, 0xFFFF, false},
        {0, true, false, true, 0xFFFE, true},   {0, true, false, false, 0xFFFF, false},
        {2, false, true, false, 3, false},      {0, false, true, true, 0xFFFF, false},
    };
    // Usage 1 without the skip bit follows available; usage 0 with the bit follows second, as the
    // third row shows, and without the bit it fails even when both are set. Lightmap index 3 rules
    // out the fifth row, while 0xFFFE in the third still counts as no lightmap.
    for (const auto& c : cases)
    {
        RenderNode probeNode;
        std::uint32_t flags = c.usage << kLightProbeUsageShift;
        if (c.skipBit)
            flags |= kSkipProbeInterpolationBit;
        probeNode.rendererData.SetFlags(flags);
        probeNode.rendererData.lightmapIndex = c.lightmap;
        probeNode.rendererData.lightmapIndexDynamic = 0xFFFF;
        EXPECT_EQ(NodeUsesLightProbes(probeNode, c.available, c.second), c.expected)
            << c.usage << " " << c.skipBit << " " << c.lightmap;
    }
    SetGlobalManager(ManagerContext::kLightmapSettings, nullptr);
    DestroyObjectHighLevel(settings);
}
} // namespace
