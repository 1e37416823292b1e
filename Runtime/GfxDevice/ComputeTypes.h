#pragma once
// What compute callers hand the device: uniform descriptions and the
// resources a kernel reads and writes.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

struct ComputeUniformParam
{
    int location = -1;
    int elementType = 0;  // 0 float, 1 int, 2 unsigned
    int rows = 1;
    int columns = 1;
    int arraySize = 1;
};

struct ComputeTextureInput
{
    TextureID texture = 0;
    int unit = 0;
    int dimension = 2;
    int builtinSampler = -1;
};

// A buffer a kernel reads or writes; counter binding and offset negative
// when it has no counter bound.
struct ComputeBufferInput
{
    ComputeBufferID buffer = 0;
    int binding = 0;
    int counterBinding = -1;
    int counterOffset = -1;
};

// A negative binding means an image at unit (binding AND 0x7FFFFFFF) taking
// the texture, otherwise a written storage buffer at that binding.
struct ComputeRandomWrite
{
    TextureID texture = 0;
    ComputeBufferID buffer = 0;
    std::int32_t binding = 0;
    int counterBinding = -1;
    int counterOffset = -1;
};

struct ComputeResourceBindings
{
    std::vector<ComputeTextureInput> textures;
    std::vector<ComputeBufferInput> inputBuffers;
    std::vector<ComputeRandomWrite> randomWrites;
};

// A kernel's binding tables as the constant-buffer update reads them: per
// constant buffer its uniform-buffer binding (negative: not bound) and
// whether its bytes changed (bit i of the dirty mask).
struct ComputeBindingTables
{
    std::vector<int> constantBufferBindings;
    std::uint32_t dirtyMask = 0;
};
