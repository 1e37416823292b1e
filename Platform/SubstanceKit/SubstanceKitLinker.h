#pragma once
// The kit's linker: packages (assemblies) are pushed into a handle, each
// output the engine needs is declared as a shuffle of channels of the
// graphs' outputs in a kit format, inputs may be fused to constants, and
// the selected outputs are linked into one binary that engine handles are
// made from (SubstanceKitEngine.h).
//
// A graph pushed twice into one handle gets fresh UIDs for its second copy;
// the context's UID-collision callback (kind kCallbackUIDCollision) hears
// every renaming, outputs (kind 0) and inputs (kind 1). The linked binary's
// byte form is in README.md; ReadLinkedBinary is its bounded reader.
//
// One thread per context; results are kKit* codes (0 success).

#include "Platform/SubstanceKit/SubstanceKitPackage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SubstanceKit
{
// Result codes of the linker and the engine.
constexpr int kKitOk = 0;
constexpr int kKitInvalidArgument = 1;
constexpr int kKitBadVersion = 2;
constexpr int kKitBadPackage = 3;
constexpr int kKitUnknownUID = 4;
constexpr int kKitNothingSelected = 5;
constexpr int kKitBadLinkedData = 6;
constexpr int kKitOutOfMemory = 7;
constexpr int kKitBadIndex = 8;
constexpr int kKitBadFormat = 9;

constexpr unsigned kLinkerVersion = 0x10001;
constexpr unsigned kLinkerTarget = 27;
constexpr int kCallbackUIDCollision = 4;
// Selection modes.
constexpr int kSelectKeep = 1;
constexpr int kSelectStart = 2;

// Kit output formats: raw RGBA8 and the block-compressed ones.
constexpr int kKitFormatRaw = 0;
constexpr int kKitFormatDXT1 = 1;
constexpr int kKitFormatPVRTC4 = 7;
constexpr int kKitFormatETC1 = 11;
constexpr int kKitFormatDXT5 = 17;
bool IsKitFormat(int format);

// kind 0 output, 1 input.
using UIDCollisionCallback = void (*)(int kind, std::uint32_t previousUID, std::uint32_t newUID);

// Where one channel of a declared output comes from: channel (0 red to 3
// alpha) of a graph output; with levels on, v becomes low + (high - low) v.
struct ChannelSource
{
    std::uint32_t outputUID = 0;
    std::int32_t channel = 0;
    float levelLow = 0.0f;
    float levelHigh = 1.0f;
};

// Entry i fills byte i of each output pixel.
struct ChannelTable
{
    ChannelSource channels[4];
    std::uint32_t useLevels = 0;
};

// A declared output of a linked binary.
struct LinkedOutput
{
    std::uint32_t uid = 0;
    std::int32_t kitFormat = kKitFormatRaw;
    std::int32_t mipmaps = 1; // 0: the full chain
    ChannelTable table;
};

// A graph input as linked: fused ones are constants, not engine inputs.
struct LinkedInput
{
    InputDesc desc;
    bool fused = false;
    std::int32_t fusedValue[4] = {};
};

struct LinkedGraph
{
    std::string prototypeName;
    std::vector<LinkedInput> inputs;
    std::vector<OutputDesc> outputs;
};

// The graph as the package form holds it (inputs without their fusing).
Graph ToPlainGraph(const LinkedGraph& linked);

struct LinkedPackage
{
    std::vector<LinkedGraph> graphs;
    std::vector<LinkedOutput> outputs;
};

constexpr std::uint32_t kLinkedMagic = 0x4C4B534Fu; // "OSKL" in file order
constexpr std::uint32_t kLinkedVersion = 1;
constexpr std::uint32_t kMaxLinkedGraphs = 1024;
constexpr std::uint32_t kMaxLinkedOutputs = 4096;

bool ReadLinkedBinary(const std::uint8_t* data, std::size_t size, LinkedPackage& linked, std::string& error);
std::vector<std::uint8_t> WriteLinkedBinary(const LinkedPackage& linked);

struct LinkerContext;
struct LinkerHandle;

int CreateLinkerContext(unsigned version, unsigned target, LinkerContext** context);
int SetLinkerCallback(LinkerContext* context, int kind, UIDCollisionCallback callback);
int CreateLinkerHandle(LinkerContext* context, LinkerHandle** handle);
int PushAssemblyMemory(LinkerHandle* handle, const void* data, std::size_t size);
// Declares an output; newUID receives its UID. options is reserved (2).
int ShuffleOutput(LinkerHandle* handle, std::uint32_t* newUID, int kitFormat, int mipmaps, int options,
                  const ChannelTable& table);
// Fuses an input of a pushed graph to the constant.
int SetConstantInput(LinkerHandle* handle, std::uint32_t inputUID, const std::int32_t value[4]);
int SelectOutputs(LinkerHandle* handle, int mode, std::uint32_t uid);
// The linked binary of the selected outputs and the graphs they read; the
// bytes stay the handle's until it is released.
int Link(LinkerHandle* handle, const void** data, std::size_t* size);
void ReleaseLinkerHandle(LinkerHandle* handle);
void ReleaseLinkerContext(LinkerContext* context);
} // namespace SubstanceKit
