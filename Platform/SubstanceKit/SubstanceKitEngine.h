#pragma once
// The kit's engine: a handle made from a linked binary holds the current
// value of every input the binary leaves free, takes values and outputs to
// compute, and computes them: each declared output is shuffled from the
// graphs' generated outputs channel by channel, its mip chain made by 2x2
// box filtering, and encoded in the output's kit format (SubstanceKitEncode.h).
// Each finished output goes to the context's callback in memory from the
// context's allocator; the receiver owns it.
//
// Image inputs are fetched while computing: the context's image callback
// fills the pixels of each image input the computation reads (it may block;
// the engine holds no lock meanwhile). A handle is used by one thread at a
// time; results are kKit* codes.

#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitLinker.h"

#include <cstddef>
#include <cstdint>

namespace SubstanceKit
{
struct EngineContext;
struct EngineHandle;

// A computed output as delivered.
struct OutputImage
{
    std::uint8_t* pixels = nullptr;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t format = 0;
    std::uint8_t mipCount = 0;
    std::size_t byteSize = 0;
};

struct EngineCallbacks
{
    // Memory for delivered outputs; null fails that output.
    void* (*allocate)(std::size_t size, std::size_t alignment) = nullptr;
    void (*outputCompleted)(EngineHandle* handle, std::uint32_t outputUID, const OutputImage& image,
                            void* user) = nullptr;
    // Fills image with the pixels of the image input (record: the value the
    // engine pushed for it); false leaves the input empty.
    bool (*inputImage)(EngineHandle* handle, std::uint32_t inputUID, const void* record, ImageInput* image,
                       void* user) = nullptr;
    void* user = nullptr;
};

// What the engine tells of an input.
struct InputDescRecord
{
    std::uint32_t uid = 0;
    ValueType type = ValueType::Float1;
    const char* name = "";
};

// Processor and memory use: per-core 1 (idle) or 9 (use), and a budget in
// bytes (0: none).
struct HardwareResources
{
    std::uint8_t cores[32] = {};
    std::uint64_t memoryBudget = 0;
};

// Flags of pushed outputs and inputs.
constexpr unsigned kPushOutputs = 2;
constexpr unsigned kPushHint = 2048;

int CreateEngineContext(const EngineCallbacks& callbacks, EngineContext** context);
void ReleaseEngineContext(EngineContext* context);

int HandleInit(EngineHandle** handle, EngineContext* context, const void* linked, std::size_t size, void* reserved);
void ReleaseEngineHandle(EngineHandle* handle);
// Non-zero past the last input.
int GetInputDesc(EngineHandle* handle, unsigned index, InputDescRecord* desc);
// Queues outputs to compute (hints are noted only).
int PushOutputs(EngineHandle* handle, unsigned flags, const std::uint32_t* uids, unsigned count, void* reserved);
// type is the input's value type: floats for 0 to 3, 32-bit integers for 4
// and 8 to 10, an opaque record (handed back to the image callback) for 5.
int PushInput(EngineHandle* handle, unsigned flags, unsigned index, int type, const void* value, void* reserved);
int SetHardwareResources(EngineHandle* handle, const HardwareResources& resources);
int ApplyResourceSettings(EngineHandle* handle, int reserved);
// Computes every queued output, in the order queued.
int Compute(EngineHandle* handle);

// Introspection for tests and tools.
const HardwareResources* GetHardwareResources(const EngineHandle* handle);
unsigned GetHintCount(const EngineHandle* handle);
} // namespace SubstanceKit
