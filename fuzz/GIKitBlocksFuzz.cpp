// Arbitrary bytes as the blocks of a GI kit object, or as an RGBX form.
// Byte 0 picks the object (mod 5: input workspace, system core, material
// data, probe-set core, RGBX form); then the object's header, then each
// block is a little-endian 32-bit length and that many bytes (cut at the end of the input). An
// object that parses must keep every view inside its blocks: a core's
// texels are all written out, its form factors all read.

#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
GIKit::HeapAllocator s_Heap;

template <class T>
bool ReadObject(const std::uint8_t* bytes, std::size_t size, T& object)
{
    std::size_t at = std::min(size, sizeof(object.header));
    std::memcpy(object.header, bytes, at);
    for (int i = 0; i < T::kBlockCount; ++i)
    {
        std::uint32_t length = 0;
        if (at + 4 <= size)
        {
            std::memcpy(&length, bytes + at, 4);
            at += 4;
        }
        if (length > size - at)
            length = std::uint32_t(size - at);
        GIKit::MakeDataBlock(object.blocks[i], bytes + at, length);
        at += length;
    }
    if (object.Parse())
        return true;
    GIKit::FreeBlocks(object.blocks, T::kBlockCount);
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GIKit::SetAllocator(&s_Heap);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    const int kind = bytes[0] % 5;
    ++bytes, --size;
    volatile float sum = 0.0f;
    if (kind == 0)
    {
        GIKit::InputWorkspace workspace;
        if (ReadObject(bytes, size, workspace))
        {
            for (std::uint32_t i = 0; i < workspace.clusterCount; ++i)
                sum = sum + workspace.centresAndNormals[i * 6 + 5] + workspace.areas[i] + float(workspace.texelCounts[i]);
            GIKit::FreeBlocks(workspace.blocks, GIKit::InputWorkspace::kBlockCount);
        }
    }
    else if (kind == 1)
    {
        GIKit::RadSystemCore core;
        if (ReadObject(bytes, size, core))
        {
            // Small enough outputs are written out as the kit would.
            if (std::uint64_t(core.outputWidth) * core.outputHeight <= (1u << 20))
            {
                GIKit::MemoryOutputTexture output0(int(core.outputWidth), int(core.outputHeight)), output1(int(core.outputWidth), int(core.outputHeight));
                GIKit::SystemSolutionSpace space(core, &output0, &output1);
                space.StoreSolution(std::vector<GIKit::Float4>(core.clusterCount), std::vector<GIKit::Float3>(core.clusterCount));
                space.WriteOutput();
            }
            for (std::uint64_t i = 0; i < std::uint64_t(core.clusterCount) * core.clusterCount; ++i)
                sum = sum + core.formFactors[i];
            GIKit::FreeBlocks(core.blocks, GIKit::RadSystemCore::kBlockCount);
        }
    }
    else if (kind == 2)
    {
        GIKit::ClusterAlbedoWorkspaceMaterialData materials;
        if (ReadObject(bytes, size, materials))
        {
            std::vector<std::uint8_t> memory(GIKit::CalcDynamicMaterialWorkspaceSize(materials) + 16);
            void* aligned = reinterpret_cast<void*>((std::uintptr_t(memory.data()) + 15) & ~std::uintptr_t(15));
            GIKit::DynamicMaterialWorkspace* workspace = GIKit::CreateDynamicMaterialWorkspace(materials, aligned);
            for (std::uint32_t i = 0; i < materials.clusterCount; ++i)
            {
                GIKit::SetMaterialAlbedoColour(*workspace, materials.materialIds[i], {1, 1, 1});
                sum = sum + materials.colours[i * 6 + 5];
            }
            GIKit::FreeBlocks(materials.blocks, GIKit::ClusterAlbedoWorkspaceMaterialData::kBlockCount);
        }
    }
    else if (kind == 3)
    {
        GIKit::RadProbeSetCore probes;
        if (ReadObject(bytes, size, probes))
        {
            for (std::uint64_t i = 0; i < std::uint64_t(probes.probeCount) * probes.clusterCount * 9; ++i)
                sum = sum + probes.rows[i];
            GIKit::FreeBlocks(probes.blocks, GIKit::RadProbeSetCore::kBlockCount);
        }
    }
    else if (GIKit::RGBXTexture* texture = GIKit::LoadRGBXTexture(bytes, size))
    {
        if (std::uint64_t(texture->width) * texture->height * 4 > size)
            std::abort();
        texture->Release();
    }
    return 0;
}
