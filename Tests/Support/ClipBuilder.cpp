/*
 * Collects keyed curves channel by channel and lays them out as a rotavex clip inside an
 * AnimationClip. The Add methods turn their keys into one float curve per component and hand them
 * to AddChannel, which appends to m_Channels; no clip is touched until Build. Build numbers the
 * curves by encoding, and the index array, value deltas and generic bindings must follow that same
 * numbering. The rate and timing are read in Build, so their setters may come before or after the
 * Add calls, and one builder can fill several clips.
 */
#include "Tests/Support/ClipBuilder.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/rotavex/Clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace
{
constexpr int kTransformClassID = 4;
constexpr int kAnimatorClassID = 95;
constexpr int kAnimatorValueCustomType = 8;

// Linear interpolation between the keys around t, holding the first and last value outside them.
// Keys (0, 0) and (2, 10) at t = 0.5 give w = 0.25 and the value 2.5. Of two keys at one time, the
// earlier answers at that instant and the later one after it. The search expects increasing times.
float ValueAt(const ClipBuilder::Keys& keys, float t)
{
    if (keys.empty())
        return 0.0f;
    if (t <= keys.front().first)
        return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i)
    {
        if (t <= keys[i].first)
        {
            const float span = keys[i].first - keys[i - 1].first;
            const float w = span > 0.0f ? (t - keys[i - 1].first) / span : 1.0f;
            return keys[i - 1].second + w * (keys[i].second - keys[i - 1].second);
        }
    }
    return keys.back().second;
}

template <class T>
T* Allocate(rotavex::memory::Allocator& allocator, std::size_t count)
{
    // An empty array gets a null pointer and takes nothing from the clip's allocator.
    if (count == 0)
        return nullptr;
    auto* memory = static_cast<T*>(allocator.Allocate(count * sizeof(T), alignof(T) < 4 ? 4 : alignof(T)));
    // The T() form value-initializes, so plain words and floats start at zero.
    for (std::size_t i = 0; i < count; ++i)
        new (memory + i) T();
    return memory;
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    // Copies the bit pattern without converting: 1.0f becomes 0x3F800000, not 1.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

ClipBuilder& ClipBuilder::SetDenseRate(float rate)
{
    m_DenseRate = rate;
    return *this;
}

ClipBuilder& ClipBuilder::SetTiming(float start, float stop, bool loopTime)
{
    m_Start = start;
    m_Stop = stop;
    m_LoopTime = loopTime;
    return *this;
}

ClipBuilder& ClipBuilder::AddChannel(Encoding encoding, const GenericBinding& binding, std::vector<Keys> curves)
{
    m_Channels.push_back(Channel{encoding, binding, std::move(curves)});
    return *this;
}

ClipBuilder& ClipBuilder::AddFloat(Encoding encoding, const GenericBinding& binding, Keys keys)
{
    return AddChannel(encoding, binding, {std::move(keys)});
}

namespace
{
template <class Value, int Components>
std::vector<ClipBuilder::Keys> SplitKeys(const std::vector<std::pair<float, Value>>& keys)
{
    // Sized up front, so a channel without keys still yields its three or four curves, empty ones,
    // and the curve numbering does not shift. A key (0.5, {1, 2, 3}) becomes (0.5, 1), (0.5, 2)
    // and (0.5, 3) in curves 0, 1 and 2.
    std::vector<ClipBuilder::Keys> curves(Components);
    for (const auto& [time, value] : keys)
    {
        for (int c = 0; c < Components; ++c)
            curves[std::size_t(c)].emplace_back(time, value[c]);
    }
    return curves;
}

// The attribute selects the channel: the callers below pass 1 for position, 2 for rotation and 3
// for scale.
GenericBinding TransformBinding(std::uint32_t path, std::uint32_t attribute)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = kTransformClassID;
    return binding;
}
} // namespace

ClipBuilder& ClipBuilder::AddPosition(Encoding encoding, std::uint32_t path,
                                      const std::vector<std::pair<float, Vector3f>>& keys)
{
    return AddChannel(encoding, TransformBinding(path, 1), SplitKeys<Vector3f, 3>(keys));
}

ClipBuilder& ClipBuilder::AddRotation(Encoding encoding, std::uint32_t path,
                                      const std::vector<std::pair<float, Quaternionf>>& keys)
{
    return AddChannel(encoding, TransformBinding(path, 2), SplitKeys<Quaternionf, 4>(keys));
}

ClipBuilder& ClipBuilder::AddScale(Encoding encoding, std::uint32_t path,
                                   const std::vector<std::pair<float, Vector3f>>& keys)
{
    return AddChannel(encoding, TransformBinding(path, 3), SplitKeys<Vector3f, 3>(keys));
}

ClipBuilder& ClipBuilder::AddRootSlot(Encoding encoding, std::uint32_t slot, Keys keys)
{
    GenericBinding binding;
    binding.attribute = slot;
    // Build recognizes a root slot by this class ID and custom type together, and then reads the
    // attribute as the slot number.
    binding.classID = kAnimatorClassID;
    binding.customType = kAnimatorValueCustomType;
    return AddChannel(encoding, binding, {std::move(keys)});
}

void ClipBuilder::Build(AnimationClip& clip) const
{
    // Curves and bindings go streamed first, then dense, then constant.
    std::vector<const Keys*> byEncoding[3];
    std::vector<GenericBinding> bindings;
    for (int e = 0; e < 3; ++e)
    {
        for (const Channel& channel : m_Channels)
        {
            // The enum's value is the array index, so the order of Encoding's members decides the
            // layout. Within one encoding the order of the Add calls is kept.
            if (int(channel.encoding) != e)
                continue;
            bindings.push_back(channel.binding);
            // Pointers into m_Channels, valid because Build is const and does not change the list.
            for (const Keys& keys : channel.curves)
                byEncoding[e].push_back(&keys);
        }
    }

    // Streamed frames: every key starts a linear segment of its curve; the
    // last key of a curve holds its value.
    std::map<float, std::vector<std::uint32_t>> frames;
    for (std::uint32_t c = 0; c < byEncoding[0].size(); ++c)
    {
        const Keys& keys = *byEncoding[0][c];
        for (std::size_t k = 0; k < keys.size(); ++k)
        {
            const float time = keys[k].first;
            const float value = keys[k].second;
            // Keys (0, 0) and (2, 1) give the first key a slope of 0.5. The time comparison also
            // keeps two keys at one time from dividing by zero.
            const float slope = k + 1 < keys.size() && keys[k + 1].first > time
                                    ? (keys[k + 1].second - value) / (keys[k + 1].first - time)
                                    : 0.0f;
            // Keyed by time, so curves with a key at the same moment share one frame, and the map
            // hands the frames back in increasing time.
            std::vector<std::uint32_t>& frame = frames[time];
            // Five words a key: curve index, two zero coefficients, slope, value. The division by
            // 5 below depends on this count.
            for (std::uint32_t word : {c, FloatBits(0.0f), FloatBits(0.0f), FloatBits(slope), FloatBits(value)})
                frame.push_back(word);
        }
    }
    std::vector<std::uint32_t> words;
    for (const auto& [time, keys] : frames)
    {
        // A frame is its time, its key count and its keys. Three curves keyed at time 0 give 15
        // key words, a count of 3 and 17 words in total.
        words.push_back(FloatBits(time));
        words.push_back(std::uint32_t(keys.size() / 5));
        words.insert(words.end(), keys.begin(), keys.end());
    }
    if (!byEncoding[0].empty())
    {
        // An empty frame at infinity closes the stream, so a finite time has a later frame after
        // it.
        words.push_back(FloatBits(std::numeric_limits<float>::infinity()));
        words.push_back(0);
    }

    // Dense samples from the first to the last key of the dense curves.
    float begin = std::numeric_limits<float>::infinity();
    // The inverted range marks "no keys seen": begin stays above end when the dense curves are all
    // empty.
    float end = -std::numeric_limits<float>::infinity();
    for (const Keys* keys : byEncoding[1])
    {
        if (!keys->empty())
        {
            begin = std::min(begin, keys->front().first);
            end = std::max(end, keys->back().first);
        }
    }
    std::int32_t frameCount = 0;
    if (!byEncoding[1].empty())
    {
        // Dense curves without keys still get one frame, sampled as 0.
        if (!(begin <= end))
            begin = end = 0.0f;
        // Adding 0.5 before floor rounds to the nearest frame, so a product slightly under a whole
        // number does not lose one. The 1 counts both ends: 0 to 1 second at 30 samples a second
        // gives 31 frames.
        frameCount = std::int32_t(std::floor((end - begin) * m_DenseRate + 0.5f)) + 1;
    }
    const std::size_t denseCurves = byEncoding[1].size();
    const std::size_t curveCount = byEncoding[0].size() + denseCurves + byEncoding[2].size();

    // The budget for what is taken from the clip's allocator below, with 64 bytes over for
    // alignment padding. A new allocation, or a larger one, has to be added to this sum.
    const std::size_t bytes = sizeof(rotavex::ClipMuscleConstant) + sizeof(rotavex::Clip) +
                              sizeof(rotavex::ValueArrayConstant) + 4 * words.size() +
                              4 * denseCurves * std::size_t(frameCount) + 4 * byEncoding[2].size() +
                              sizeof(rotavex::ValueDelta) * curveCount + 64;
    rotavex::ClipMuscleConstant& constant = clip.CreateMuscleClip(std::uint32_t(bytes));
    rotavex::memory::Allocator& allocator = clip.GetClipAllocator();
    constant.m_StartTime = m_Start;
    constant.m_StopTime = m_Stop;
    constant.m_LoopTime = m_LoopTime;

    auto* data = static_cast<rotavex::Clip*>(allocator.Allocate(sizeof(rotavex::Clip), 8));
    // Zeroed before construction; the other order would wipe what the constructor sets.
    std::memset(static_cast<void*>(data), 0, sizeof(rotavex::Clip));
    new (data) rotavex::Clip();
    constant.m_Clip.Set(data);

    rotavex::StreamedClip& streamed = data->m_StreamedClip;
    streamed.m_CurveCount = std::uint32_t(byEncoding[0].size());
    streamed.m_DataCount = std::uint32_t(words.size());
    streamed.m_Data.Set(Allocate<std::uint32_t>(allocator, words.size()));
    std::copy(words.begin(), words.end(), streamed.m_Data.Get());

    rotavex::DenseClip& dense = data->m_DenseClip;
    dense.m_CurveCount = std::uint32_t(denseCurves);
    dense.m_FrameCount = frameCount;
    dense.m_SampleRate = m_DenseRate;
    dense.m_BeginTime = denseCurves > 0 ? begin : 0.0f;
    dense.m_SampleCount = std::uint32_t(denseCurves * std::size_t(frameCount));
    dense.m_SampleArray.Set(Allocate<float>(allocator, dense.m_SampleCount));
    for (std::int32_t f = 0; f < frameCount; ++f)
    {
        // Samples lie frame by frame with the curves side by side: with 3 curves, curve 1 of frame
        // 2 is sample 2 * 3 + 1 = 7. A frame time past a curve's last key gets that key's value.
        for (std::size_t c = 0; c < denseCurves; ++c)
            dense.m_SampleArray[std::int64_t(f) * std::int64_t(denseCurves) + std::int64_t(c)] =
                ValueAt(*byEncoding[1][c], dense.m_BeginTime + float(f) / m_DenseRate);
    }

    rotavex::ConstantClip& constants = data->m_ConstantClip;
    constants.m_DataCount = std::uint32_t(byEncoding[2].size());
    constants.m_Data.Set(Allocate<float>(allocator, byEncoding[2].size()));
    // An empty curve still fills its place with 0, which keeps later curves at their index.
    for (std::size_t c = 0; c < byEncoding[2].size(); ++c)
        constants.m_Data[std::int64_t(c)] = byEncoding[2][c]->empty() ? 0.0f : byEncoding[2][c]->front().second;

    auto* values = static_cast<rotavex::ValueArrayConstant*>(allocator.Allocate(sizeof(rotavex::ValueArrayConstant), 8));
    std::memset(static_cast<void*>(values), 0, sizeof(rotavex::ValueArrayConstant));
    data->m_Binding.Set(new (values) rotavex::ValueArrayConstant());

    // The animator's slots find their curves by index, and the root motion
    // reads every curve's values at the clip's ends.
    std::uint32_t curve = 0;
    for (int e = 0; e < 3; ++e)
    {
        for (const Channel& channel : m_Channels)
        {
            if (int(channel.encoding) != e)
                continue;
            // The entry is a curve index, not a channel index. With a constant root slot and a
            // streamed position, the position takes curves 0 to 2 and the slot's entry becomes 3,
            // whichever was added first. A slot beyond the array gets a curve but no entry, and a
            // slot added twice within one encoding keeps the later curve.
            if (channel.binding.classID == kAnimatorClassID && channel.binding.customType == kAnimatorValueCustomType &&
                channel.binding.attribute < std::size(constant.m_IndexArray))
                constant.m_IndexArray[channel.binding.attribute] = std::int32_t(curve);
            curve += std::uint32_t(channel.curves.size());
        }
    }
    rotavex::ValueDelta* deltas = Allocate<rotavex::ValueDelta>(allocator, curveCount);
    std::size_t next = 0;
    for (int e = 0; e < 3; ++e)
        for (const Keys* keys : byEncoding[e])
        {
            // A constant curve uses its first key at both ends even if it has more, matching what
            // the constant clip stores. Other curves are evaluated at the clip's start and stop:
            // keys from 0 to 1 with a stop of 2 give the value at 1.
            deltas[next].m_Start = keys->empty() ? 0.0f : (e == 2 ? keys->front().second : ValueAt(*keys, m_Start));
            deltas[next].m_Stop = keys->empty() ? 0.0f : (e == 2 ? keys->front().second : ValueAt(*keys, m_Stop));
            ++next;
        }
    constant.m_ValueArrayDeltaCount = std::uint32_t(curveCount);
    constant.m_ValueArrayDelta.Set(deltas);

    dynamic_array<GenericBinding>& generic = clip.GetBindingConstant().genericBindings;
    // Cleared so that building into the same clip again replaces the bindings. The list has one
    // entry a channel, so a position adds one binding for its three curves.
    generic.clear();
    for (const GenericBinding& binding : bindings)
        generic.push_back(binding);
}
