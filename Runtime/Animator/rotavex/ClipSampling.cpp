/*
 * Evaluates the three kinds of clip curve at a given time and lays out the per-playable records
 * this needs. State lives in the streamed part alone: SeekStreamedClip brings the key cache to the
 * requested time, and the streamed samplers evaluate the cached cubics only after that seek. Dense
 * and constant curves are computed from the clip alone. SampleClipCurve and SampleClipCurves
 * depend on the same order of parts, so a change to that order must reach both.
 */
#include "Runtime/Animator/rotavex/ClipSampling.h"

#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace rotavex
{
namespace
{
// A frame is a time and a key count, then for each key a curve index and four coefficients; a
// frame of 3 keys takes 2 + 5 * 3 = 17 words.
constexpr std::uint32_t kKeyWords = 5;
constexpr std::uint32_t kFrameHeaderWords = 2;

float WordToFloat(std::uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Horner form, with c0 the cubic term and c3 the value at the key's own time. Coefficients 0, 1,
// 2, 3 at 2 seconds past the key give 3 + 2 * (2 + 2 * (1 + 2 * 0)) = 11.
float EvaluateKey(const StreamedCacheKey& key, float time)
{
    const float x = time - key.time;
    return key.c3 + x * (key.c2 + x * (key.c1 + x * key.c0));
}

const StreamedCacheKey* KeyOf(const StreamedClipCache& cache, std::uint32_t curve)
{
    return curve < cache.keyCount ? cache.keys + curve : nullptr;
}

// Whether the samples fill every frame of every curve.
bool HasSoundFrames(const DenseClip& clip)
{
    // The frame count is tested before its cast, since a negative one would become a huge unsigned
    // number, and the product is taken in 64 bits so that it cannot wrap to a small one.
    return clip.m_FrameCount > 0 && clip.m_CurveCount > 0 && !clip.m_SampleArray.IsNull() &&
           std::uint64_t(clip.m_SampleCount) >= std::uint64_t(clip.m_FrameCount) * clip.m_CurveCount;
}

float DenseValue(const DenseFrames& frames, std::uint32_t curve)
{
    return frames.a[curve] + (frames.b[curve] - frames.a[curve]) * frames.fraction;
}

// A playable's sample reads its memory's record and then every key, and
// writes its output's record and values, after the other Animators' samples
// have pushed them all out of the cache: each record and its array share
// one block on a line boundary, so that the record costs no line of its
// own. Without room for the block the record is made alone, with no array,
// as it was when only the array found no room.
constexpr std::size_t kBlockAlignment = 64;

// The record's size rounded up to the element's alignment: a 20-byte record before 8-aligned
// elements puts them at (20 + 7) & ~7 = 24.
template <class Record, class T>
constexpr std::size_t kArrayOffset = (sizeof(Record) + alignof(T) - 1) & ~(alignof(T) - 1);

// A null array on return means there is no array, whether count was 0 or the block found no room,
// so callers derive their stored count from the pointer. The record sits at the block's start,
// which lets one Deallocate of the record free both.
template <class Record, class T>
Record* MakeRecordWithArray(memory::Allocator& alloc, std::uint32_t count, T*& array)
{
    array = nullptr;
    if (count != 0)
    {
        const std::size_t arrayBytes = sizeof(T) * std::size_t(count);
        if (void* block = alloc.Allocate(kArrayOffset<Record, T> + arrayBytes, kBlockAlignment))
        {
            auto* bytes = static_cast<std::uint8_t*>(block);
            array = reinterpret_cast<T*>(bytes + kArrayOffset<Record, T>);
            // A streamed curve for which no key has been read therefore samples 0.
            std::memset(array, 0, arrayBytes);
            return new (block) Record();
        }
    }
    return MakeRecord<Record>(alloc);
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, std::uint32_t curveCount, memory::Allocator& alloc)
{
    const std::uint32_t streamed = clip.m_StreamedClip.m_CurveCount;
    StreamedCacheKey* keys = nullptr;
    ClipMemory* memory = MakeRecordWithArray<ClipMemory>(alloc, streamed, keys);
    if (memory == nullptr)
        return nullptr;
    memory->streamed.keys = keys;
    memory->streamed.keyCount = keys != nullptr ? streamed : 0;
    // Below every finite time, so the first seek neither leaves early nor rewinds.
    memory->streamed.time = -std::numeric_limits<float>::infinity();
    const std::uint64_t sampled = std::uint64_t(streamed) + clip.m_DenseClip.m_CurveCount;
    // 10 bound curves with 4 streamed and 3 dense leave 3 constants; a binding that counts fewer
    // than the sampled curves gives 0, not a wrapped difference.
    memory->constantCount = curveCount > sampled ? std::uint32_t(curveCount - sampled) : 0;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc)
{
    // The keys live in the record's block.
    if (memory != nullptr)
        alloc.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& alloc)
{
    const std::uint32_t count = clip.GetCurveCount();
    float* values = nullptr;
    ClipOutput* output = MakeRecordWithArray<ClipOutput>(alloc, count, values);
    if (output == nullptr)
        return nullptr;
    output->values = values;
    output->count = values != nullptr ? count : 0;
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc)
{
    // The values live in the record's block.
    if (output != nullptr)
        alloc.Deallocate(output);
}

void SeekStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time)
{
    // Several single curves read at one time cost one walk, since the later seeks end here.
    if (cache.time == time)
        return;
    // The cache keeps one segment per curve and cannot step back, so an earlier time needs the
    // walk from word 0.
    if (cache.time > time)
    {
        cache.readPosition = 0;
        cache.time = -std::numeric_limits<float>::infinity();
    }
    const std::uint32_t* words = clip.m_Data.Get();
    const std::uint64_t count = words != nullptr ? clip.m_DataCount : 0;
    std::uint64_t position = std::uint64_t(cache.readPosition) / 4;
    while (position + kFrameHeaderWords <= count)
    {
        const float frameTime = WordToFloat(words[position]);
        // Also stops at a time that is not a number.
        if (!(frameTime <= time))
            break;
        const std::uint64_t keys = words[position + 1];
        // Keys that would run past the words end the walk before the cache is touched. The
        // position stays on this frame, so later seeks stop here as well.
        if (keys > (count - position - kFrameHeaderWords) / kKeyWords)
            break;
        const std::uint32_t* key = words + position + kFrameHeaderWords;
        for (std::uint64_t k = 0; k < keys; ++k, key += kKeyWords)
        {
            // A later frame overwrites the curve's entry, which leaves the last key at or before
            // the time. An index outside the cache is skipped, but its words are still stepped
            // over.
            if (key[0] < cache.keyCount)
                cache.keys[key[0]] = {frameTime, WordToFloat(key[1]), WordToFloat(key[2]), WordToFloat(key[3]),
                                      WordToFloat(key[4])};
        }
        const std::uint64_t next = position + kFrameHeaderWords + kKeyWords * keys;
        // The position is kept as a signed 32-bit byte offset, so the walk does not advance to one
        // that would not fit.
        if (next * 4 > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
            break;
        position = next;
    }
    cache.readPosition = std::int32_t(position * 4);
    cache.time = time;
}

float SampleStreamedCurve(const StreamedClip& clip, StreamedClipCache& cache, float time, std::uint32_t curve)
{
    SeekStreamedClip(clip, cache, time);
    const StreamedCacheKey* key = KeyOf(cache, curve);
    return key != nullptr ? EvaluateKey(*key, time) : 0.f;
}

void SampleStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time, float* out)
{
    SeekStreamedClip(clip, cache, time);
    for (std::uint32_t k = 0; k < cache.keyCount; ++k)
        out[k] = EvaluateKey(cache.keys[k], time);
}

DenseFrames LocateDenseFrames(const DenseClip& clip, float time)
{
    DenseFrames frames;
    if (!HasSoundFrames(clip))
        return frames;
    const float s = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float whole;
    // With a begin time of 0, a rate of 30 and a time of 0.25, s is 7.5: rows 7 and 8 are blended
    // half and half.
    frames.fraction = std::modf(s, &whole);
    const float last = float(clip.m_FrameCount - 1);
    // Rows are clamped as floats, so a time far out of range (or not a
    // number) never reaches an integer conversion it does not fit.
    float rowA = 0.f;
    if (whole > last)
        rowA = last;
    else if (whole > 0.f)
        rowA = whole;
    // The second row is clamped on its own. With 10 frames, s = 12.5 gives rows 9 and 9, and s =
    // -2.5 gives rows 0 and 0; with equal rows the fraction has no effect.
    float rowB = 0.f;
    if (whole + 1.f > 0.f)
        rowB = std::min(whole + 1.f, last);
    const float* samples = clip.m_SampleArray.Get();
    frames.a = samples + std::int64_t(rowA) * clip.m_CurveCount;
    frames.b = samples + std::int64_t(rowB) * clip.m_CurveCount;
    return frames;
}

float SampleDenseCurve(const DenseClip& clip, float time, std::uint32_t curve)
{
    const DenseFrames frames = LocateDenseFrames(clip, time);
    if (frames.a == nullptr || curve >= clip.m_CurveCount)
        return 0.f;
    return DenseValue(frames, curve);
}

void SampleDenseClip(const DenseClip& clip, float time, float* out)
{
    const DenseFrames frames = LocateDenseFrames(clip, time);
    for (std::uint32_t k = 0; k < clip.m_CurveCount; ++k)
        out[k] = frames.a != nullptr ? DenseValue(frames, k) : 0.f;
}

float SampleConstantCurve(const ConstantClip& clip, std::uint32_t curve)
{
    return curve < clip.m_DataCount && !clip.m_Data.IsNull() ? clip.m_Data[curve] : 0.f;
}

void SampleConstantClip(const ConstantClip& clip, std::uint32_t count, float* out)
{
    const std::uint32_t stored = clip.m_Data.IsNull() ? 0 : clip.m_DataCount;
    const std::uint32_t n = std::min(count, stored);
    std::copy_n(clip.m_Data.Get(), n, out);
}

float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, std::uint32_t curve)
{
    const std::uint32_t streamed = clip.m_StreamedClip.m_CurveCount;
    if (curve < streamed)
        return SampleStreamedCurve(clip.m_StreamedClip, memory.streamed, time, curve);
    // The index is made relative to each part in turn: with 4 streamed and 3 dense curves, index 8
    // becomes 4, is not below 3, and reads constant 1.
    curve -= streamed;
    if (curve < clip.m_DenseClip.m_CurveCount)
        return SampleDenseCurve(clip.m_DenseClip, time, curve);
    return SampleConstantCurve(clip.m_ConstantClip, curve - clip.m_DenseClip.m_CurveCount);
}

std::uint32_t SampledValueCount(const Clip& clip, const ClipMemory& memory, const ClipOutput& output)
{
    // The parts fill the room in turn, so together they write their sum up
    // to the room: one sum, in 64 bits, where a part at a time took a test
    // and a subtraction each.
    const std::uint32_t room = output.values != nullptr ? output.count : 0;
    const ConstantClip& constants = clip.m_ConstantClip;
    const std::uint32_t storedConstants = constants.m_Data.IsNull() ? 0 : constants.m_DataCount;
    // These terms must match the three counts SampleClipCurves uses, or callers would take
    // unwritten values for sampled ones.
    const std::uint64_t parts = std::uint64_t(memory.streamed.keyCount) + clip.m_DenseClip.m_CurveCount +
                                std::min(memory.constantCount, storedConstants);
    return std::uint32_t(std::min<std::uint64_t>(parts, room));
}

void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.values;
    // A missing value array gives a room of 0, which makes each loop and the copy below empty.
    std::uint32_t room = out != nullptr ? output.count : 0;

    SeekStreamedClip(clip.m_StreamedClip, memory.streamed, time);
    const std::uint32_t streamed = std::min(memory.streamed.keyCount, room);
    for (std::uint32_t k = 0; k < streamed; ++k)
        out[k] = EvaluateKey(memory.streamed.keys[k], time);
    out += streamed;
    room -= streamed;

    const DenseClip& dense = clip.m_DenseClip;
    const std::uint32_t denseCount = std::min(dense.m_CurveCount, room);
    const DenseFrames frames = LocateDenseFrames(dense, time);
    for (std::uint32_t k = 0; k < denseCount; ++k)
        out[k] = frames.a != nullptr ? DenseValue(frames, k) : 0.f;
    out += denseCount;
    room -= denseCount;

    SampleConstantClip(clip.m_ConstantClip, std::min(memory.constantCount, room), out);
}
} // namespace rotavex
