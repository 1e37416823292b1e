// Script-style mesh edits and their upload: positions and texture
// coordinates 0 set on 300 meshes of 300 vertices, then each mesh uploaded
// to the null device; beside a memcpy of the same bytes.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Measures the cost of rewriting a mesh's positions and texture coordinates and uploading them,
// against plainly copying those bytes. Both benchmarks read an identical Geometry and handle 300
// meshes' worth of data per iteration, so their byte rates compare directly. main sets up the
// object model and a null device first, because the mesh case produces real Mesh objects and
// uploads to the current device.
constexpr std::uint32_t kMeshCount = 300;
constexpr std::uint32_t kVertexCount = 300;

struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<float> uvs;
    Geometry() : positions(kVertexCount), uvs(kVertexCount * 2)
    {
        for (std::uint32_t v = 0; v < kVertexCount; ++v)
        {
            positions[v] = Vector3f(float(v % 20), float(v / 20), 0.5f);
            // Two floats per vertex, side by side: vertex 45 writes 0.25 to uvs[90] and 0.133 to
            // uvs[91].
            uvs[v * 2] = float(v % 20) / 20.0f;
            uvs[v * 2 + 1] = float(v / 20) / 15.0f;
        }
    }
    // Source bytes for one mesh: 300 x 12 + 300 x 8 = 6,000, so an iteration counts 1.8 MB.
    std::size_t Bytes() const { return positions.size() * sizeof(Vector3f) + uvs.size() * sizeof(float); }
};

void BM_SetAndUploadMeshes(benchmark::State& state)
{
    const Geometry geometry;
    std::vector<Mesh*> meshes;
    // The meshes are made once, outside the timing, so the loop measures edits to existing meshes;
    // after the first pass each edit replaces data of the same size.
    for (std::uint32_t m = 0; m < kMeshCount; ++m)
    {
        Mesh* mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        meshes.push_back(mesh);
    }
    for (auto _ : state)
    {
        for (Mesh* mesh : meshes)
        {
            mesh->SetVertices(geometry.positions.data(), kVertexCount);
            mesh->SetUv(0, geometry.uvs.data(), 2, kVertexCount);
            mesh->UploadMeshData();
        }
        benchmark::ClobberMemory();
    }
    // Destroyed here because Google Benchmark may call this function several times, and each call
    // makes 300 more.
    for (Mesh* mesh : meshes)
        DestroyObjectHighLevel(mesh);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kMeshCount * std::int64_t(geometry.Bytes()));
}
BENCHMARK(BM_SetAndUploadMeshes);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const Geometry geometry;
    std::vector<std::uint8_t> out(kMeshCount * geometry.Bytes());
    for (auto _ : state)
    {
        std::uint8_t* p = out.data();
        for (std::uint32_t m = 0; m < kMeshCount; ++m)
        {
            std::memcpy(p, geometry.positions.data(), geometry.positions.size() * sizeof(Vector3f));
            p += geometry.positions.size() * sizeof(Vector3f);
            std::memcpy(p, geometry.uvs.data(), geometry.uvs.size() * sizeof(float));
            p += geometry.uvs.size() * sizeof(float);
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as read, so the memcpy calls can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}
BENCHMARK(BM_MemcpySameBytes);
}  // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GfxDeviceNull device;
    SetGfxDevice(&device);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SetAndUploadMeshes", "BM_MemcpySameBytes", "aim: within 3x");
    benchmark::Shutdown();
    // The device is a local of main, so the global pointer is cleared before it goes out of scope.
    SetGfxDevice(nullptr);
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return 0;
}
