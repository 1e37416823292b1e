#pragma once
// Sampling a clip's curves at a time in seconds: streamed cubic segments
// through a per-playable key cache (forward playback reads each frame once,
// a backward jump restarts from the first frame), dense samples
// interpolated between rows, and constants. Curves are numbered streamed,
// then dense, then constant.
//
// Reads never leave the clip's arrays, whatever their contents: a walk
// stops at the end of the streamed words, a dense clip whose samples do
// not fill its frames samples 0, and a curve index past the clip's curves
// samples 0. The clip is shared read-only; a ClipMemory belongs to one
// playable and its evaluation job, a ClipOutput to whoever samples into it
// (a clip playable's lives on its evaluating thread's stack for the call).
// Sampling allocates nothing.

#include <cstdint>

namespace rotavex
{
namespace memory
{
class Allocator;
}
struct Clip;
struct StreamedClip;
struct DenseClip;
struct ConstantClip;

// The last key read for each streamed curve.
struct StreamedCacheKey
{
    float time;
    float c0, c1, c2, c3;
};

struct StreamedClipCache
{
    StreamedCacheKey* keys = nullptr;
    std::uint32_t keyCount = 0;
    float time;
    // Byte offset into the words of the first frame not yet read.
    std::int32_t readPosition = 0;
};

struct ClipMemory
{
    StreamedClipCache streamed;
    std::uint32_t constantCount = 0;
};

struct ClipOutput
{
    float* values = nullptr;
    std::uint32_t count = 0;
};

// The two rows a dense time falls between and how far past the first.
struct DenseFrames
{
    const float* a = nullptr;
    const float* b = nullptr;
    float fraction = 0.f;
};

// curveCount: the clip's curves as its binding counts them; what the
// streamed and dense blocks do not hold are constants.
ClipMemory* CreateClipMemory(const Clip& clip, std::uint32_t curveCount, memory::Allocator& alloc);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc);
// One zeroed value per streamed, dense and constant curve.
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& alloc);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc);

float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, std::uint32_t curve);
// Streamed first, then dense, then the memory's constant count, each as
// far as the output holds.
void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// How many of the output's first values SampleClipCurves writes; the rest
// (past the room, or constants bound but not stored) it leaves as they were.
std::uint32_t SampledValueCount(const Clip& clip, const ClipMemory& memory, const ClipOutput& output);

void SeekStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time);
float SampleStreamedCurve(const StreamedClip& clip, StreamedClipCache& cache, float time, std::uint32_t curve);
// Every streamed curve into out[0 .. key count).
void SampleStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time, float* out);

// Rows are null for a clip that has no sound frames.
DenseFrames LocateDenseFrames(const DenseClip& clip, float time);
float SampleDenseCurve(const DenseClip& clip, float time, std::uint32_t curve);
void SampleDenseClip(const DenseClip& clip, float time, float* out);

float SampleConstantCurve(const ConstantClip& clip, std::uint32_t curve);
void SampleConstantClip(const ConstantClip& clip, std::uint32_t count, float* out);
} // namespace rotavex
