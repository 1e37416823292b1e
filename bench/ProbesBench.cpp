// Probe work of a frame. A 32x32x32 proxy volume's coefficients through
// ComputeVolumeCoefficients on two workers, beside one plain loop doing the
// same walk and evaluation per cell into a buffer; and reflection probe
// selection for 10,000 renderers among 32 probes, beside a loop of box
// intersections and std::sort per renderer.

#include "RatioReporter.h"
#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture3D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Compares the engine's probe code with plain loops over scenes that main builds once into
// namespace globals, so both sides of a pair get the same input. The volume pair shares s_Probes
// and s_Volume, the selection pair s_Context and s_Nodes. StartScene registers the classes before
// BuildProbes produces its object, and updates the volume's bounds and resolution before creating
// its textures. RatioReporter runs the pairs again by name after the first pass, so each benchmark
// function must stand repeated calls.
LightProbes* s_Probes = nullptr;
LightProbeProxyVolume s_Volume;

// Eight probes on the corners of a box around the volume, cut into five
// tetrahedra; every probe carries its own coefficients.
void BuildProbes()
{
    s_Probes = static_cast<LightProbes*>(Produce(LightProbes::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    s_Probes->Reset();
    LightProbeData& data = s_Probes->GetData();
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i pick the corner: bit 0 is x, bit 1 y, bit 2 z, so probe 5 (binary 101)
        // sits at (20, -20, 20).
        data.positions.push_back(Vector3f(i & 1 ? 20.0f : -20.0f, i & 2 ? 20.0f : -20.0f, i & 4 ? 20.0f : -20.0f));
        data.hullRays.push_back(Vector3f(0, 0, 0));
        SphericalHarmonicsL2 sh;
        for (int k = 0; k < 27; ++k)
            sh.m_Coefficients[k] = float(i * 27 + k) * 0.01f;
        s_Probes->GetBakedCoefficients().push_back(sh);
    }
    // The first four cells cut off corners 0, 3, 5 and 6, and the last is what remains between
    // them. It must stay at index 4, the number the neighbour links use.
    const int cells[5][4] = {{0, 1, 2, 4}, {1, 2, 3, 7}, {1, 4, 5, 7}, {2, 4, 6, 7}, {1, 2, 4, 7}};
    for (const auto& corners : cells)
    {
        Tetrahedron cell = {};
        double m[3][3];
        const Vector3f& v3 = data.positions[std::size_t(corners[3])];
        // Column c is the edge from the cell's fourth corner to corner c, so m times the first
        // three barycentric weights gives a point's offset from that fourth corner.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m[r][c] = double(data.positions[std::size_t(corners[c])][r]) - double(v3[r]);
        // For the first cell this is -64000. The sign follows the corner order and cancels in the
        // inverse, but a flat cell would give 0 and break the division.
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // Inverse by cofactors: entry (r, c) uses the minor without row c and column r.
                // Stepping the indices in a cycle takes care of the alternating sign. The result
                // is stored column by column.
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                cell.matrix[c * 3 + r] = float((m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det);
            }
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = corners[i];
            cell.neighbours[i] = 4; // the centre cell borders every corner cell
        }
        data.tetrahedra.push_back(cell);
    }
    // The centre cell's faces lead to the corner cell that shares them.
    Tetrahedron& centre = data.tetrahedra[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int other = 0; other < 4; ++other)
        {
            int shared = 0;
            // Face i lies opposite corner i, so that corner is not counted. For i = 0 the face is
            // probes 2, 4 and 7, which cell 3 also holds, so neighbours[0] becomes 3.
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    shared += a != i && centre.indices[a] == data.tetrahedra[std::size_t(other)].indices[b];
            if (shared == 3)
                centre.neighbours[i] = other;
        }
    }
}

void StartScene()
{
    RegisterLightProbesClass();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTexture = true;
    caps.supportsTextureFormat[6] = true;
    BuildProbes();
    s_Volume.boundingBoxMode = 2;
    s_Volume.customSize = Vector3f(30, 30, 30);
    s_Volume.resolutionMode = 1;
    // BM_PlainVolumeLoop and the cells counter repeat this 32; change them together, or the two
    // sides no longer do equal work.
    s_Volume.customResolution[0] = s_Volume.customResolution[1] = s_Volume.customResolution[2] = 32;
    UpdateVolumeBounds(s_Volume);
    UpdateVolumeResolution(s_Volume);
    for (std::int32_t& id : s_Volume.textures)
        id = CreateVolumeTexture(s_Volume, "LPPV_SHCoefficients")->GetInstanceID();
}

void BM_VolumeCoefficients(benchmark::State& state)
{
    // Created and destroyed outside the timed loop, so starting the workers is not measured and no
    // queue is left over for the next call.
    CreateJobQueue(unsigned(state.range(0)));
    for (auto _ : state)
        ComputeVolumeCoefficients(s_Volume, *s_Probes);
    state.counters["cells"] = 32.0 * 32.0 * 32.0;
    DestroyJobQueue();
}
// The calling thread's CPU time would leave out the workers' share. UseRealTime also adds the
// /real_time suffix that the names in main contain.
BENCHMARK(BM_VolumeCoefficients)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainVolumeLoop(benchmark::State& state)
{
    const int n = 32;
    std::vector<float> texels(std::size_t(4 * n * n * n) * 4);
    const AABB grid = GetVolumeGridBox(s_Volume);
    const Matrix4x4f toWorld = GetVolumeToWorldMatrix(s_Volume);
    const Vector3f lo = grid.GetMin();
    // One step serves all three axes, which holds as long as the grid box is a cube.
    const float step = 2.0f * grid.m_Extent.x / float(n);
    for (auto _ : state)
    {
        // Reset for each pass over the volume but kept from cell to cell, so a lookup starts from
        // what the previous one left here.
        std::int32_t hint = -1;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const Vector3f position = toWorld.MultiplyPoint3(Vector3f(
                        lo.x + (float(x) + 0.5f) * step, lo.y + (float(y) + 0.5f) * step, lo.z + (float(z) + 0.5f) * step));
                    float weights[4];
                    float t = 0.0f;
                    GetLightProbeInterpolationWeights(s_Probes->GetData(), position, hint, weights, t);
                    SphericalHarmonicsL2 sh;
                    EvaluateLightProbeHarmonics(*s_Probes, hint, weights, 1.0f, sh);
                    // Rows are 4n texels wide. Cell (1, 2, 3) gives 3 * 4096 + 2 * 128 + 1 =
                    // 12545, and its other two texels follow 32 and 64 further along the row.
                    const std::size_t p = std::size_t(z * 4 * n * n + y * 4 * n + x);
                    WriteVolumeCellTexels(sh.m_Coefficients, true, &texels[p * 4], &texels[(p + n) * 4],
                                          &texels[(p + 2 * n) * 4]);
                }
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(BM_PlainVolumeLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---------------------------------------------------------------------------

constexpr int kProbeCount = 32;
constexpr int kNodeCount = 10000;
ReflectionProbesContext s_Context;
std::vector<AABB> s_Nodes;

void BuildProbeScene()
{
    // The fixed seed gives a build the same boxes in each run, so figures can be compared between
    // runs.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(-100.0f, 100.0f);
    std::uniform_real_distribution<float> probeSize(10.0f, 60.0f);
    std::uniform_real_distribution<float> nodeSize(0.5f, 4.0f);
    ClearProbeBlend(s_Context.defaultBlend);
    for (int i = 0; i < kProbeCount; ++i)
    {
        const AABB box(Vector3f(position(random), position(random), position(random)),
                       Vector3f(probeSize(random), probeSize(random), probeSize(random)));
        // cubeBoxes and cubeData are parallel arrays: entry i of both describes the same probe.
        s_Context.cubeBoxes.push_back(box);
        CubeProbeData data;
        data.textureID = i + 1;
        data.position = box.m_Center;
        data.importance = i % 3;
        data.boxProjection = i % 4 == 0 ? 1.0f : 0.0f;
        s_Context.cubeData.push_back(data);
    }
    for (int i = 0; i < kNodeCount; ++i)
        s_Nodes.push_back(AABB(Vector3f(position(random), position(random), position(random)),
                               Vector3f(nodeSize(random), nodeSize(random), nodeSize(random))));
}

void BM_SelectReflectionProbes(benchmark::State& state)
{
    std::vector<ReflectionProbeBlend> out(s_Nodes.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < s_Nodes.size(); ++i)
            SelectReflectionProbes(s_Context, s_Nodes[i], -1, -1, 1, out[i]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SelectReflectionProbes)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct PlainCandidate
{
    int index;
    float weight;
    int importance;
};

void BM_PlainBoxesAndSort(benchmark::State& state)
{
    std::vector<std::pair<int, int>> out(s_Nodes.size());
    std::vector<PlainCandidate> candidates;
    // At most kProbeCount entries are pushed per node, so the timed loop does not allocate for
    // them.
    candidates.reserve(kProbeCount);
    for (auto _ : state)
    {
        for (std::size_t n = 0; n < s_Nodes.size(); ++n)
        {
            candidates.clear();
            const Vector3f nodeMin = s_Nodes[n].GetMin(), nodeMax = s_Nodes[n].GetMax();
            for (int i = 0; i < kProbeCount; ++i)
            {
                const Vector3f boxMin = s_Context.cubeBoxes[std::size_t(i)].GetMin();
                const Vector3f boxMax = s_Context.cubeBoxes[std::size_t(i)].GetMax();
                float volume = 1.0f;
                // Stops at the first axis without positive overlap. Otherwise two separated axes,
                // say -2 and -3, would multiply to a positive volume and let a distant probe
                // through.
                for (int axis = 0; axis < 3 && volume > 0.0f; ++axis)
                    volume *= std::min(nodeMax[axis], boxMax[axis]) - std::max(nodeMin[axis], boxMin[axis]);
                if (volume >= 0.0f)
                    candidates.push_back({i, volume, s_Context.cubeData[std::size_t(i)].importance});
            }
            // Importance outranks overlap: a probe of importance 2 overlapping by 1 comes before
            // one of importance 1 overlapping by 50.
            std::sort(candidates.begin(), candidates.end(), [](const PlainCandidate& a, const PlainCandidate& b) {
                return a.importance != b.importance ? a.importance > b.importance : a.weight > b.weight;
            });
            out[n] = {candidates.empty() ? -1 : candidates[0].index, candidates.size() > 1 ? candidates[1].index : -1};
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainBoxesAndSort)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StartScene();
    BuildProbeScene();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered runs exactly, argument and suffix included, or
    // PrintRatio returns without measuring. It runs the benchmarks again, so it has to come before
    // Shutdown and EndThreadMemory.
    reporter.PrintRatio("BM_VolumeCoefficients/2/real_time", "BM_PlainVolumeLoop/real_time", "aim at most 0.75x");
    reporter.PrintRatio("BM_SelectReflectionProbes/real_time", "BM_PlainBoxesAndSort/real_time", "aim at most 1.3x");
    benchmark::Shutdown();
    EndThreadMemory();
    return 0;
}
