#pragma once
// What a compute kernel reads and writes, by shader property id: its binding
// tables, and the uniforms and constant buffers it declares. The device fills
// them from the compiled program (ResolveComputeProgramResources); the
// kernel's callers then hand the bindings to UpdateComputeResources and
// UpdateComputeConstantBuffers and the uniforms to SetComputeUniform.
//
// Plain values, owned by the kernel; filled on the thread driving the device
// and read by the kernel's owner after the call returns.

#include "Runtime/GfxDevice/ComputeTypes.h"

#include <cstdint>
#include <vector>

struct ComputeKernelBinding
{
    std::int32_t name = -1;
    // Constant buffers: the uniform-buffer binding; buffers: the storage
    // binding; random-write targets: the storage binding of a buffer, or the
    // image unit OR 0x80000000 of an image (as ComputeRandomWrite takes it).
    std::int32_t binding = -1;

    bool operator==(const ComputeKernelBinding&) const = default;
};

// On OpenGL a sampler is combined with its texture: its binding is the
// texture unit, where sampler state applies.
struct ComputeKernelTextureBinding
{
    std::int32_t name = -1;
    std::int32_t binding = -1;
    std::int32_t samplerBinding = -1;

    bool operator==(const ComputeKernelTextureBinding&) const = default;
};

constexpr std::uint32_t kComputeImageBinding = 0x80000000u;

struct ComputeKernelBindings
{
    std::vector<ComputeKernelBinding> constantBuffers;
    std::vector<ComputeKernelTextureBinding> textures;
    std::vector<ComputeKernelBinding> buffers;
    std::vector<ComputeKernelBinding> randomWrites;
    // The work-group size the program declares (0 until resolved).
    std::uint32_t threadGroupSize[3] = {0, 0, 0};
};

// A uniform of a kernel. Inside a constant buffer its location is the byte
// offset in the buffer; the array size is at least 1.
struct ComputeShaderParam
{
    std::int32_t name = -1;
    ComputeUniformParam uniform;
};

struct ComputeShaderConstantBuffer
{
    std::int32_t name = -1;
    std::uint32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

// The constant buffers of a kernel (one entry per name id).
struct ComputeConstantBufferList
{
    std::vector<ComputeShaderConstantBuffer> buffers;
};

// The uniforms of a kernel outside constant buffers.
struct ComputeUniformList
{
    std::vector<ComputeShaderParam> uniforms;
};
