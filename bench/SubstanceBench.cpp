// One 512x512 noise output through the procedural-material service on the
// null device (request, hand-over, the kit's computation and shuffle, the
// upload and the wait) beside the kit's generator called directly.

#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitPackage.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "bench/RatioReporter.h"

#include <vector>

namespace
{
using namespace SubstanceKit;

Graph NoiseGraph()
{
    Graph graph;
    graph.prototypeName = "Noise";
    InputDesc size;
    size.uid = 1;
    size.name = "$outputsize";
    size.type = ValueType::Int2;
    // The size is given as a power of two: 9 means 2^9 = 512 on each side, the width that Service
    // checks for.
    size.defaultValue[0] = size.defaultValue[1] = 9;
    InputDesc seed;
    seed.uid = 2;
    seed.name = "$randomseed";
    seed.type = ValueType::Int1;
    graph.inputs = {size, seed};
    OutputDesc noise;
    // Service refers to this output by the number 100, so the two must change together.
    noise.uid = 100;
    noise.usage = 1;
    noise.generator = GeneratorKind::Noise;
    noise.operands[0].fromInput = true;
    // The first operand reads the input with uid 2, the random seed, so a new seed gives new
    // noise. The second is a constant.
    noise.operands[0].inputUID = 2;
    noise.operands[1].constant[0] = 16;
    graph.outputs = {noise};
    return graph;
}

// Creates an engine object of class T. Callers fill in its fields and then call FinishLoad
// themselves.
template <class T>
T* Make()
{
    return static_cast<T*>(Produce(T::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}

void Generator(benchmark::State& state)
{
    const Graph graph = NoiseGraph();
    // Four bytes per pixel, allocated once so that the loop times the generator and not the
    // allocation.
    std::vector<std::uint8_t> pixels(512 * 512 * 4);
    float seed = 0;
    for (auto _ : state)
    {
        InputValues values;
        // Values are keyed by input uid, and 2 is the seed. It rises each time, so successive
        // iterations compute different noise.
        values.values[2] = {seed++, 0, 0, 0};
        Generate(graph, graph.outputs[0], values, 512, 512, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(Generator)->Unit(benchmark::kMillisecond);

void Service(benchmark::State& state)
{
    GfxDeviceNull device;
    SetGfxDevice(&device);
    TextureIdMap::Initialize();
    Package package;
    package.graphs = {NoiseGraph()};
    auto* archive = Make<SubstanceArchive>();
    archive->SetPackageBytes(WritePackage(package));
    auto* texture = Make<ProceduralTexture>();
    texture->GetOutputDesc().Format = 1;
    // Both 32-bit halves carry 100, the uid of the output in NoiseGraph, which ties this texture
    // to that output.
    texture->GetOutputDesc().m_SubstanceTextureUID = std::uint64_t(100) << 32 | 100;
    texture->GetOutputDesc().m_Mipmaps = 1; // one level, as the generator makes
    texture->FinishLoad(AwakeFromLoadMode::Created);
    auto* material = Make<ProceduralMaterial>();
    material->SetName("Noise");
    material->SetPackage(archive);
    material->SetTextureIDs({texture->GetInstanceID()});
    ProceduralMaterialData& data = material->GetSubstanceData();
    data.m_PrototypeName = "Noise";
    data.m_LoadingBehavior = int(ProceduralLoadingBehavior::LoadGenerate);
    data.m_Flags = kSubstanceRegenerateAll;
    SubstanceInput size;
    size.name = "$outputsize";
    size.internalType = 8;
    // Identifiers 1 and 2 here match the uids of the size and seed inputs in NoiseGraph.
    size.internalIdentifier = 1;
    size.value.scalar[0] = size.value.scalar[1] = 9;
    SubstanceInput seed;
    seed.name = "$randomseed";
    seed.internalType = 4;
    seed.internalIdentifier = 2;
    // Names output 100 as the one that depends on the seed, matching the operand set in
    // NoiseGraph.
    seed.alteredTexturesUID = {100};
    data.m_Inputs = {size, seed};
    material->FinishLoad(AwakeFromLoadMode::Created);
    // Any generation started by loading finishes here, so it is not counted in the first timed
    // iteration.
    GetSubstanceSystem()->WaitForAll();
    float next = 1;
    for (auto _ : state)
    {
        const float value[4] = {next++, 0, 0, 0};
        material->SetInputByName("$randomseed", value);
        material->RebuildTextures();
        // The wait belongs inside the timed loop: without it an iteration could end before its
        // texture was generated and uploaded.
        GetSubstanceSystem()->WaitForAll();
    }
    // A service that quietly did nothing would look very fast, so the uploaded width is checked
    // before the figure counts.
    if (texture->GetUploadedParameters().width != 512)
        state.SkipWithError("the output was not generated");
    // The material goes before the texture and archive it refers to, and the local device is taken
    // off the global slot before it leaves scope.
    DestroyObjectHighLevel(material);
    DestroyObjectHighLevel(texture);
    DestroyObjectHighLevel(archive);
    DestroySubstanceSystem();
    TextureIdMap::Uninitialize();
    SetGfxDevice(nullptr);
}
BENCHMARK(Service)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateFileSystem();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // These benchmarks are registered without UseRealTime, so their names carry no suffix.
    reporter.PrintRatio("Service", "Generator", "aim: within 1.5");
    return result;
}
