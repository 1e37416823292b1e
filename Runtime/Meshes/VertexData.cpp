/*
 * Manages the vertex block of a mesh: up to kMaxVertexStreams streams, each interleaving some of
 * the channels, all in one allocation. UpdateLayout computes the channel and stream tables and the
 * data size without touching memory; Resize, CopyWithChannels and AllocateData then supply the
 * bytes to match. Data moves between two layouts through CopyVertexChannels, which goes channel by
 * channel, copying equal formats directly and converting others through float. A VertexData may
 * also view bytes it does not own, so m_OwnsData decides whether they are freed. The remaining
 * functions fill new vertices, compute single-stream layouts and reverse byte order.
 */
#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Indexed by channel number, so the entries must stay in channel order.
const VertexFormatAndDimension kDefaultChannelFormats[kVertexChannelCount] = {
    {kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatColor, 4}, {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4},
};

namespace
{
// Extra bytes allocated behind the data. m_DataSize does not include them, so each allocation has
// to add them itself.
constexpr std::uint32_t kDataPadding = 16;
constexpr int kDataAlignment = 32;

// The size is widened before the padding is added, so a size near the 32-bit limit does not wrap.
// Clearing the block means that channels nobody copies into read as zero.
std::uint8_t* AllocateVertexBytes(std::uint32_t dataSize)
{
    void* bytes = LabelledAlloc(std::uint64_t(dataSize) + kDataPadding, kDataAlignment, kMemVertexData,
                                kAllocateOptionNone, __FILE__, __LINE__);
    std::memset(bytes, 0, std::size_t(dataSize) + kDataPadding);
    return static_cast<std::uint8_t*>(bytes);
}

std::uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return channel.dimension * GetChannelFormatSize(channel.format);
}

void ReportUnsupportedConversion()
{
    ReportLogEntry("Unsupported conversion of vertex formats", 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Covers differing formats only: callers test for equality first, and float to float returns false
// here. Half floats can be read but are not a target.
bool IsSupportedConversion(int from, int to)
{
    if (to == kVertexFormatFloat)
        return from == kVertexFormatFloat16 || from == kVertexFormatColor || from == kVertexFormatByte;
    return from == kVertexFormatFloat && (to == kVertexFormatColor || to == kVertexFormatByte);
}

// Colour bytes map 0..255 to 0..1. Signed bytes are scaled by about 1/127, so 127 reads as 1 and
// -127 as -1.
float ReadComponent(const std::uint8_t* p, int format)
{
    switch (format)
    {
        case kVertexFormatFloat16:
        {
            std::uint16_t half;
            std::memcpy(&half, p, 2);
            return ConvertHalfToFloat(half);
        }
        case kVertexFormatColor:
            return float(*p) / 255.0f;
        case kVertexFormatByte:
            return float(std::int8_t(*p)) * 0.007874016f;
        default:
        {
            float value;
            std::memcpy(&value, p, 4);
            return value;
        }
    }
}

void WriteComponent(std::uint8_t* p, int format, float value)
{
    switch (format)
    {
        // Adding 0.5 rounds to nearest, as the cast truncates: 0.5 becomes 127.5 + 0.5 = 128.
        // Clamping first keeps the cast in range.
        case kVertexFormatColor:
            *p = std::uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
            break;
        case kVertexFormatByte:
        {
            std::int8_t encoded;
            // Out-of-range values stop at -127 and 127, so -128 is never written and the range
            // stays symmetric. Using floor rounds negative values correctly too: -1 gives
            // floor(-126.5) = -127.
            if (value < -1.0f)
                encoded = -127;
            else if (value > 1.0f)
                encoded = 127;
            else
                encoded = std::int8_t(std::floor(value * 127.0f + 0.5f));
            *p = std::uint8_t(encoded);
            break;
        }
        default:
            std::memcpy(p, &value, 4);
            break;
    }
}

// Strided element copies are bound by the loop's own steps rather than by
// the bytes: four elements a round take a quarter of the pointer and counter
// updates per store.
template <std::size_t N>
void CopySameFormat(std::uint32_t count, const std::uint8_t* src, std::uint32_t srcStride, std::uint8_t* dst,
                    std::uint32_t dstStride)
{
    // Multiples are taken in size_t, so they do not wrap at 32 bits on a 64-bit platform.
    const std::size_t s1 = srcStride, s2 = s1 * 2, s3 = s1 * 3, s4 = s1 * 4;
    const std::size_t d1 = dstStride, d2 = d1 * 2, d3 = d1 * 3, d4 = d1 * 4;
    std::uint32_t v = 0;
    for (; v + 4 <= count; v += 4, src += s4, dst += d4)
    {
        std::memcpy(dst, src, N);
        std::memcpy(dst + d1, src + s1, N);
        std::memcpy(dst + d2, src + s2, N);
        std::memcpy(dst + d3, src + s3, N);
    }
    // Finishes the zero to three elements left over: a count of 10 takes two rounds and then two
    // single copies.
    for (; v < count; ++v, src += s1, dst += d1)
        std::memcpy(dst, src, N);
}

#if defined(__SSE2__)
// Packed positions into position-plus-two-float records (20 bytes), the
// layout of script-built meshes with texture coordinates. Four records (80
// bytes) a round go as five 16-byte read-modify-writes in place of eight
// element stores: the copy is bound by its store count, and the five reads
// walk the same lines in order right before the stores, so they cost one
// line fetch each where the per-element form waited on every record.
void CopyPositionsIntoTwentyByteRecords(std::uint32_t count, const std::uint8_t* src, std::uint8_t* dst)
{
    // A round also rewrites the eight bytes after its fourth element: it
    // runs only while a later element follows, so those bytes lie between
    // elements whatever the channel's offset in the record.
    std::uint32_t v = 0;
    // The comparison is strict, unlike in CopySameFormat. A count of 8 runs one round and leaves
    // four elements to the plain loop; a count of 9 runs two rounds and leaves one.
    for (; v + 4 < count; v += 4, src += 48, dst += 80)
    {
        float* d = reinterpret_cast<float*>(dst);
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(src));       // x0 y0 z0 x1
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(src + 16));  // y1 z1 x2 y2
        const __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(src + 32));  // z2 x3 y3 z3
        // The old destination is loaded because the stores cover whole 16-byte blocks; u and v of
        // each record have to be put back unchanged.
        const __m128 d0 = _mm_loadu_ps(d);       // . . . u0
        const __m128 d1 = _mm_loadu_ps(d + 4);   // v0 . . .
        const __m128 d2 = _mm_loadu_ps(d + 8);   // u1 v1 . .
        const __m128 d3 = _mm_loadu_ps(d + 12);  // . u2 v2 .
        const __m128 d4 = _mm_loadu_ps(d + 16);  // . . u3 v3
        // A shuffle takes two lanes from each operand, so z0 and u0 are first gathered in one
        // register; the next one then forms x0 y0 z0 u0.
        const __m128 z0u0 = _mm_shuffle_ps(a, d0, _MM_SHUFFLE(3, 3, 2, 2));
        _mm_storeu_ps(d, _mm_shuffle_ps(a, z0u0, _MM_SHUFFLE(2, 0, 1, 0)));
        // Gathers v0 and x1 so that the store writes v0 x1 y1 z1. The third block needs no helper:
        // u1 v1 x2 y2 takes two lanes from each side.
        const __m128 v0x1 = _mm_shuffle_ps(d1, a, _MM_SHUFFLE(3, 3, 0, 0));
        _mm_storeu_ps(d + 4, _mm_shuffle_ps(v0x1, b, _MM_SHUFFLE(1, 0, 2, 0)));
        _mm_storeu_ps(d + 8, _mm_shuffle_ps(d2, b, _MM_SHUFFLE(3, 2, 1, 0)));
        const __m128 z2x3u2v2 = _mm_shuffle_ps(c, d3, _MM_SHUFFLE(2, 1, 1, 0));
        // Reorders z2 x3 u2 v2 into the record order z2 u2 v2 x3; the last block is y3 z3 u3 v3.
        _mm_storeu_ps(d + 12, _mm_shuffle_ps(z2x3u2v2, z2x3u2v2, _MM_SHUFFLE(1, 3, 2, 0)));
        _mm_storeu_ps(d + 16, _mm_shuffle_ps(c, d4, _MM_SHUFFLE(3, 2, 3, 2)));
    }
    for (; v < count; ++v, src += 12, dst += 20)
        std::memcpy(dst, src, 12);
}
#endif

}  // namespace

// Copies size bytes per element and leaves the bytes between destination elements as they were.
// Source and destination must not overlap.
void CopyVertexElements(std::uint32_t count, std::uint32_t size, const std::uint8_t* src, std::uint32_t srcStride,
                        std::uint8_t* dst, std::uint32_t dstStride)
{
    // With no gaps on either side the whole run is one block. An empty run skips memcpy, which
    // requires valid pointers even for a length of zero.
    if (srcStride == size && dstStride == size)
    {
        if (count != 0)
            std::memcpy(dst, src, std::size_t(count) * size);
        return;
    }
    switch (size)
    {
        case 4: CopySameFormat<4>(count, src, srcStride, dst, dstStride); break;
        case 8: CopySameFormat<8>(count, src, srcStride, dst, dstStride); break;
        // Two plain stores an element. One 16-byte store an element carrying
        // the record's next bytes along would first have to read them, and
        // that read waits on the destination line, which edits of many meshes
        // rarely find in a near cache: it was the slower form. Position plus
        // texture coordinate records are the one layout where whole groups
        // of records pay: see CopyPositionsIntoTwentyByteRecords.
        case 12:
#if defined(__SSE2__)
            if (srcStride == 12 && dstStride == 20)
            {
                CopyPositionsIntoTwentyByteRecords(count, src, dst);
                break;
            }
#endif
            CopySameFormat<12>(count, src, srcStride, dst, dstStride);
            break;
        case 16: CopySameFormat<16>(count, src, srcStride, dst, dstStride); break;
        // Takes the sizes without a fixed form, such as 6 bytes for three half floats.
        default:
            for (std::uint32_t v = 0; v < count; ++v)
                std::memcpy(dst + std::size_t(v) * dstStride, src + std::size_t(v) * srcStride, size);
            break;
    }
}

namespace
{
// Copies one channel between two layouts; src and dst already point at the channel in the first
// vertex. The caller has checked that the formats are equal or convertible.
void CopyChannel(std::uint32_t count, int channel, const ChannelInfo& from, const std::uint8_t* src,
                 std::uint32_t srcStride, const ChannelInfo& to, std::uint8_t* dst, std::uint32_t dstStride)
{
    const std::uint32_t components = std::min(from.dimension, to.dimension);
    const std::uint32_t destSize = GetChannelFormatSize(to.format);
    if (from.format == to.format)
    {
        // Two floats copied into a four-float channel give copied = 8 and zeroed = 8. A narrower
        // destination gives zeroed = 0, and the surplus source components are dropped.
        const std::uint32_t copied = components * destSize;
        const std::uint32_t zeroed = to.dimension * destSize - copied;
        CopyVertexElements(count, copied, src, srcStride, dst, dstStride);
        if (zeroed != 0)
            for (std::uint32_t v = 0; v < count; ++v)
                std::memset(dst + std::size_t(v) * dstStride + copied, 0, zeroed);
        return;
    }
    const std::uint32_t sourceSize = GetChannelFormatSize(from.format);
    for (std::uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
    {
        for (std::uint32_t k = 0; k < components; ++k)
            WriteComponent(dst + k * destSize, to.format, ReadComponent(src + k * sourceSize, from.format));
        for (std::uint32_t k = components; k < to.dimension; ++k)
        {
            // When converting, a position that gains a fourth component gets w = 1, which makes it
            // a point; other added components become 0.
            const float value = (k == 3 && channel == kShaderChannelVertex) ? 1.0f : 0.0f;
            WriteComponent(dst + k * destSize, to.format, value);
        }
    }
}
}  // namespace

// The table is indexed by the format's numeric value, so its order must follow the enum. An
// unknown format has size 0 and adds nothing to a stride.
std::uint32_t GetChannelFormatSize(int format)
{
    static constexpr std::uint8_t kSizes[] = {4, 2, 1, 1, 4};
    return (format >= 0 && format < 5) ? kSizes[format] : 0;
}

// Rebuilds the tables for a new vertex count and channel set. m_Data is left alone, so until the
// caller replaces the block it still has the old layout. Each channel should appear in one stream
// mask: listed twice, it would count in both strides while its entry describes the later stream.
void VertexData::UpdateLayout(std::uint32_t vertexCount, std::uint32_t addChannels, std::uint32_t removeChannels,
                              const std::uint32_t streamMasks[kMaxVertexStreams],
                              const VertexFormatAndDimension formats[kVertexChannelCount])
{
    const std::uint32_t oldChannels = m_CurrentChannels;
    const VertexChannelLayout oldLayout = m_Channels;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    std::uint64_t runningOffset = 0;
    std::uint32_t taken = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        // Adding wins over removing when a channel is in both masks. A channel that no stream mask
        // names is dropped, even if it was present before.
        stream.channelMask = (addChannels | (oldChannels & ~removeChannels)) & streamMasks[s];
        if (stream.channelMask == 0)
            continue;
        std::uint32_t stride = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& channel = m_Channels.channels[c];
            // An added channel takes the requested format even if it already existed, which is how
            // a channel changes format. Kept channels ignore the formats argument.
            if ((addChannels & (1u << c)) != 0)
            {
                channel.format = formats[c].format;
                channel.dimension = formats[c].dimension;
            }
            else
            {
                channel.format = oldLayout.channels[c].format;
                channel.dimension = oldLayout.channels[c].dimension;
            }
            channel.stream = std::uint8_t(s);
            // Offset and stride are narrowed to one byte, so the channels of one stream must fit
            // in 255 bytes per vertex.
            channel.offset = std::uint8_t(stride);
            stride += ChannelBytes(channel);
            taken |= 1u << c;
        }
        stream.stride = std::uint8_t(stride);
        // Starts each stream on a 16-byte boundary: ten vertices of 12 bytes end at 120, so the
        // next stream begins at 128.
        runningOffset = (runningOffset + 15) & ~std::uint64_t(15);
        stream.offset = std::uint32_t(runningOffset);
        m_VertexSize += stride;
        runningOffset += std::uint64_t(vertexCount) * stride;
        m_CurrentChannels |= stream.channelMask;
    }
    // Resets unused entries so no old stream, offset or format lingers; Resize compares whole
    // tables and would otherwise see differences that do not matter.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((taken & (1u << c)) == 0)
            m_Channels.channels[c] = ChannelInfo();
    m_DataSize = std::uint32_t(runningOffset);
    UpdateBatchableLayout();
}

// Caches the answer for the present channels, so it has to run again after any change to
// m_Channels.
void VertexData::UpdateBatchableLayout()
{
    m_BatchableLayout = IsVertexLayoutBatchable(m_Channels);
}

// Changes count and layout while keeping the contents of channels that survive. Vertices and
// channels that are new start as zero; FillNewVertices can give them defaults.
void VertexData::Resize(std::uint32_t vertexCount, std::uint32_t addChannels, std::uint32_t removeChannels,
                        const std::uint32_t streamMasks[kMaxVertexStreams],
                        const VertexFormatAndDimension formats[kVertexChannelCount])
{
    // UpdateLayout overwrites the tables, but the old bytes can only be read with the old ones, so
    // these are saved first.
    const VertexChannelLayout oldChannels = m_Channels;
    StreamInfo oldStreams[kMaxVertexStreams];
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    const std::uint32_t oldMask = m_CurrentChannels;
    const std::uint32_t oldCount = m_VertexCount;
    const std::uint32_t oldDataSize = m_DataSize;
    std::uint8_t* oldData = m_Data;
    const bool ownedOld = m_OwnsData;

    UpdateLayout(vertexCount, addChannels, removeChannels, streamMasks, formats);

    // m_Data still holds the old block here, and FreeData releases it if owned. The new layout
    // stays in place with no data.
    if (vertexCount == 0)
    {
        FreeData();
        return;
    }
    // Stream offsets are part of the comparison. A single stream stays at offset 0 and can grow in
    // place, whereas more vertices usually move a second stream and force the copy below.
    const bool sameTables = oldChannels == m_Channels && std::equal(oldStreams, oldStreams + kMaxVertexStreams, m_Streams);
    if (oldData != nullptr && ownedOld && sameTables)
    {
        void* grown = LabelledRealloc(oldData, std::uint64_t(m_DataSize) + kDataPadding, kDataAlignment, kMemVertexData,
                                      kAllocateOptionNone, __FILE__, __LINE__);
        m_Data = static_cast<std::uint8_t*>(grown);
        // Clears from the end of the old data through the new padding: growing from 240 to 480
        // bytes clears 240 up to 496. The reallocated tail has no defined contents before this.
        if (m_DataSize + kDataPadding > oldDataSize)
            std::memset(m_Data + oldDataSize, 0, std::size_t(m_DataSize) + kDataPadding - oldDataSize);
        return;
    }
    // Also taken by a view: its bytes are copied into a block this object owns, and the viewed
    // memory is left to its owner.
    m_Data = AllocateVertexBytes(m_DataSize);
    m_OwnsData = true;
    if (oldData != nullptr)
    {
        // The mask keeps channels present both before and after, and a changed format is converted
        // on the way. The old block is freed only once this has read it.
        CopyVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldChannels.channels,
                           oldStreams, oldData, m_Streams, m_Channels.channels, m_Data);
        if (ownedOld)
            LabelledFree(oldData, kMemVertexData);
    }
}

// Replaces this object's contents with the chosen channels of source, keeping their formats and
// streams. The source must be another object, because the block held here is freed first.
void VertexData::CopyWithChannels(const VertexData& source, std::uint32_t channelMask)
{
    FreeData();
    m_Channels = VertexChannelLayout();
    std::fill(m_Streams, m_Streams + kMaxVertexStreams, StreamInfo());
    // With no current channels, UpdateLayout sees every requested channel as added and takes its
    // format from source. Requested channels that source lacks are in none of its stream masks and
    // drop out.
    m_CurrentChannels = 0;
    std::uint32_t masks[kMaxVertexStreams];
    VertexFormatAndDimension formats[kVertexChannelCount];
    source.GetStreamMasks(masks);
    source.GetChannelFormats(formats);
    UpdateLayout(source.m_VertexCount, channelMask, 0, masks, formats);
    AllocateData();
    // A source with a layout but no bytes leaves the new block zeroed.
    if (source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, m_CurrentChannels, source.m_Channels.channels, source.m_Streams,
                           source.m_Data, m_Streams, m_Channels.channels, m_Data);
}

// Discards the old contents and allocates zeroed bytes for m_DataSize, so the layout must be set
// beforehand.
void VertexData::AllocateData()
{
    FreeData();
    m_Data = AllocateVertexBytes(m_DataSize);
    m_OwnsData = true;
}

// Together with GetStreamMasks this returns the tables in the form UpdateLayout takes, so a layout
// can be handed on to another object.
void VertexData::GetChannelFormats(VertexFormatAndDimension formats[kVertexChannelCount]) const
{
    for (int c = 0; c < kVertexChannelCount; ++c)
        formats[c] = {m_Channels.channels[c].format, m_Channels.channels[c].dimension};
}

void VertexData::GetStreamMasks(std::uint32_t masks[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        masks[s] = m_Streams[s].channelMask;
}

// Succeeds only for the exact format and at least minDimension components, so the caller may read
// that many without converting. On failure it returns null and sets the stride to 0. The channel
// index is not checked.
std::uint8_t* VertexData::GetChannelPointer(int channel, int format, int minDimension, std::uint32_t* stride) const
{
    const ChannelInfo& info = m_Channels.channels[channel];
    if (m_Data == nullptr || !info.IsValid() || info.format != format || info.dimension < minDimension)
    {
        *stride = 0;
        return nullptr;
    }
    const StreamInfo& stream = m_Streams[info.stream];
    *stride = stream.stride;
    return m_Data + stream.offset + info.offset;
}

// Lies vertex count times stride after the first element, so a loop stepping by stride meets it
// exactly. It is a bound to compare with, not an element to read.
std::uint8_t* VertexData::GetChannelEndPointer(int channel, int format, int minDimension, std::uint32_t* stride) const
{
    std::uint8_t* begin = GetChannelPointer(channel, format, minDimension, stride);
    return begin == nullptr ? nullptr : begin + std::size_t(*stride) * m_VertexCount;
}

// m_OwnsData has to travel with m_Data; otherwise one object would free borrowed bytes and the
// other would leak its own. A new field must be added here as well.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BatchableLayout, other.m_BatchableLayout);
    std::swap(m_OwnsData, other.m_OwnsData);
}

// Leaves borrowed bytes alone and can be called repeatedly. Layout, count and size are kept, so
// callers that want an empty layout reset it themselves.
void VertexData::FreeData()
{
    if (m_Data != nullptr && m_OwnsData)
        LabelledFree(m_Data, kMemVertexData);
    m_Data = nullptr;
    m_OwnsData = true;
}

// Copies the masked channels between two layouts, each described by its own tables. Source and
// destination blocks must be distinct, and both must hold vertexCount vertices.
void CopyVertexChannels(std::uint32_t vertexCount, std::uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const StreamInfo* sourceStreams, const std::uint8_t* sourceBytes,
                        const StreamInfo* destStreams, const ChannelInfo* destChannels, std::uint8_t* destBytes)
{
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destChannels[c];
        if (!from.IsValid() || !to.IsValid())
            continue;
        // An unsupported pair is logged and skipped: that channel keeps whatever the destination
        // held, and the others are still copied.
        if (from.format != to.format && !IsSupportedConversion(from.format, to.format))
        {
            ReportUnsupportedConversion();
            continue;
        }
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destStreams[to.stream];
        CopyChannel(vertexCount, c, from, sourceBytes + fromStream.offset + from.offset, fromStream.stride, to,
                    destBytes + toStream.offset + to.offset, toStream.stride);
    }
}

// Writes defaults over a range of vertices: white for colour, zero for the other channels. The
// range must lie inside the allocated data, as it is not checked.
void FillNewVertices(std::uint32_t firstVertex, std::uint32_t count, std::uint32_t channelMask, VertexData& data)
{
    if (data.GetData() == nullptr)
        return;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& channel = data.GetChannel(c);
        if ((channelMask & (1u << c)) == 0 || !channel.IsValid())
            continue;
        const StreamInfo& stream = data.GetStream(channel.stream);
        std::uint8_t* p = data.GetData() + stream.offset + channel.offset + std::size_t(firstVertex) * stream.stride;
        const std::uint32_t size = ChannelBytes(channel);
        for (std::uint32_t v = 0; v < count; ++v, p += stream.stride)
        {
            // White in the colour format is all bits set and zero is all bits clear in any format,
            // so both can be done with memset. Other colour formats need their own encoding of 1.
            if (c != kShaderChannelColor || channel.format == kVertexFormatColor)
                std::memset(p, c == kShaderChannelColor ? 0xFF : 0, size);
            else
                // Colours kept in wider formats are white too.
                for (std::uint32_t k = 0; k < channel.dimension; ++k)
                {
                    if (channel.format == kVertexFormatFloat16)
                    {
                        // 0x3C00 is 1.0 as a half float. For signed bytes the matching value is
                        // 127, which ReadComponent turns back into about 1.
                        const std::uint16_t one = 0x3C00;
                        std::memcpy(p + k * 2, &one, 2);
                    }
                    else if (channel.format == kVertexFormatByte)
                        p[k] = 127;
                    else if (channel.format == kVertexFormatFloat)
                        WriteComponent(p + k * 4, kVertexFormatFloat, 1.0f);
                    else
                        std::memset(p + k * 4, 0xFF, 4);
                }
        }
    }
}

// Makes view describe one tightly packed channel in the caller's memory. The bytes must outlive
// the view, or at least last until a Resize has copied them.
void InitChannelView(VertexData& view, void* bytes, std::uint32_t vertexCount, int channel,
                     VertexFormatAndDimension format)
{
    // Must come before the fields are overwritten, while m_Data and m_OwnsData still describe the
    // previous block.
    view.FreeData();
    view.m_Channels = VertexChannelLayout();
    std::fill(view.m_Streams, view.m_Streams + kMaxVertexStreams, StreamInfo());
    ChannelInfo& info = view.m_Channels.channels[channel];
    info.format = format.format;
    info.dimension = format.dimension;
    const std::uint32_t stride = ChannelBytes(info);
    view.m_Streams[0].channelMask = 1u << channel;
    view.m_Streams[0].stride = std::uint8_t(stride);
    view.m_VertexSize = stride;
    view.m_CurrentChannels = 1u << channel;
    view.m_VertexCount = vertexCount;
    view.m_DataSize = stride * vertexCount;
    view.m_Data = static_cast<std::uint8_t*>(bytes);
    // Keeps FreeData from releasing the caller's bytes, and keeps Resize from reallocating them.
    view.m_OwnsData = false;
    view.UpdateBatchableLayout();
}

// Packs the masked channels in index order and returns the stride. Two three-float channels
// followed by a two-float one get offsets 0, 12 and 24 and a stride of 32. Offsets may be null if
// only the stride is wanted; entries of absent channels are not written.
std::uint32_t ComputeSingleStreamOffsets(std::uint32_t channelMask, const VertexFormatAndDimension formats[kVertexChannelCount],
                                         std::uint32_t offsets[kVertexChannelCount])
{
    std::uint32_t stride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = stride;
        stride += formats[c].dimension * GetChannelFormatSize(formats[c].format);
    }
    return stride;
}

// Lays out the union of both masks in stream 0, in channel order. Entries of absent channels are
// left untouched, so the caller must initialise the array if it reads them.
std::uint32_t BuildMergedSingleStreamChannelLayout(std::uint32_t maskA, const VertexFormatAndDimension formatsA[kVertexChannelCount],
                                                   std::uint32_t maskB, const VertexFormatAndDimension formatsB[kVertexChannelCount],
                                                   ChannelInfo channels[kVertexChannelCount])
{
    const std::uint32_t mask = maskA | maskB;
    std::uint32_t stride = 0;
    // Stops once no higher channel bit remains.
    for (int c = 0; c < kVertexChannelCount && (mask >> c) != 0; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        // Where both masks have the channel, the format from A wins.
        const VertexFormatAndDimension& format = (maskA & (1u << c)) != 0 ? formatsA[c] : formatsB[c];
        channels[c] = {0, std::uint8_t(stride), format.format, format.dimension};
        stride += format.dimension * GetChannelFormatSize(format.format);
    }
    return stride;
}

std::uint32_t BuildSingleStreamChannelLayout(std::uint32_t channelMask,
                                             const VertexFormatAndDimension formats[kVertexChannelCount],
                                             ChannelInfo channels[kVertexChannelCount])
{
    // An empty second mask means its formats are never chosen, so passing the same array twice is
    // harmless.
    return BuildMergedSingleStreamChannelLayout(channelMask, formats, 0, formats, channels);
}

// Reverses the bytes of each float and half-float component in place, so a second call restores
// the data. A float stored as 00 00 80 3F becomes 3F 80 00 00.
void SwapVertexDataByteOrder(VertexData& data)
{
    if (data.GetData() == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.GetStream(s);
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            const ChannelInfo& channel = data.GetChannel(c);
            if ((stream.channelMask & (1u << c)) == 0 || !channel.IsValid())
                continue;
            // Other formats get size 0 and are skipped; single-byte components have no byte order
            // to change.
            const std::uint32_t size = channel.format == kVertexFormatFloat ? 4 : channel.format == kVertexFormatFloat16 ? 2 : 0;
            if (size == 0)
                continue;
            std::uint8_t* p = data.GetData() + stream.offset + channel.offset;
            for (std::uint32_t v = 0; v < data.GetVertexCount(); ++v, p += stream.stride)
                for (std::uint32_t k = 0; k < channel.dimension; ++k)
                    std::reverse(p + k * size, p + (k + 1) * size);
        }
    }
}
