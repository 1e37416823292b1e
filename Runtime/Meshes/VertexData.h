#pragma once
// The vertices of a mesh in memory: up to eight shader channels laid out in up
// to four streams inside one block of bytes (data size + 16, 32-byte aligned,
// zero-filled, label VertexData). Owns its bytes unless it is a channel view
// (InitChannelView). Not locked: one thread at a time.

#include "Runtime/GfxDevice/VertexChannelLayout.h"

#include <cstddef>
#include <cstdint>

enum ShaderChannel : int
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
};

constexpr std::uint32_t kTexCoordChannelsMask = 0x78;
constexpr int kMaxVertexStreams = 4;

// Format in the low byte, dimension in the high byte.
struct VertexFormatAndDimension
{
    std::uint8_t format = 0;
    std::uint8_t dimension = 0;
};

extern const VertexFormatAndDimension kDefaultChannelFormats[kVertexChannelCount];

std::uint32_t GetChannelFormatSize(int format);

struct StreamInfo
{
    std::uint32_t channelMask = 0;
    std::uint32_t offset = 0;
    std::uint8_t stride = 0;
    std::uint8_t reserved[3] = {};
};

inline bool operator==(const StreamInfo& a, const StreamInfo& b)
{
    return a.channelMask == b.channelMask && a.offset == b.offset && a.stride == b.stride;
}

class VertexData
{
public:
    VertexData() = default;
    ~VertexData() { FreeData(); }
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Rebuilds the channel and stream tables and the sizes; touches no bytes.
    void UpdateLayout(std::uint32_t vertexCount, std::uint32_t addChannels, std::uint32_t removeChannels,
                      const std::uint32_t streamMasks[kMaxVertexStreams],
                      const VertexFormatAndDimension formats[kVertexChannelCount]);
    // Rebuilds the layout and moves the values into it, converting channels
    // whose format or dimension changed.
    void Resize(std::uint32_t vertexCount, std::uint32_t addChannels, std::uint32_t removeChannels,
                const std::uint32_t streamMasks[kMaxVertexStreams],
                const VertexFormatAndDimension formats[kVertexChannelCount]);
    void CopyWithChannels(const VertexData& source, std::uint32_t channelMask);

    void GetChannelFormats(VertexFormatAndDimension formats[kVertexChannelCount]) const;
    void GetStreamMasks(std::uint32_t masks[kMaxVertexStreams]) const;

    // The channel in the first vertex (or one past the last for the end form)
    // and its stride; null when the channel is absent, of another format, too
    // narrow, or when there are no bytes.
    std::uint8_t* GetChannelPointer(int channel, int format, int minDimension, std::uint32_t* stride) const;
    std::uint8_t* GetChannelEndPointer(int channel, int format, int minDimension, std::uint32_t* stride) const;

    void Swap(VertexData& other);
    void FreeData();

    const VertexChannelLayout& GetLayout() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels.channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const ChannelInfo* GetChannels() const { return m_Channels.channels; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    std::uint64_t GetVertexSize() const { return m_VertexSize; }
    std::uint8_t* GetData() const { return m_Data; }
    std::uint32_t GetChannelMask() const { return m_CurrentChannels; }
    std::uint32_t GetVertexCount() const { return m_VertexCount; }
    std::uint32_t GetDataSize() const { return m_DataSize; }
    bool IsBatchableLayout() const { return m_BatchableLayout; }

    // The serialized record: mask, count, eight channel records, the bytes.
    // Readers rebuild the layout from the records (stored offsets are not
    // trusted) and log what they cannot use; the swap of big-endian bytes is
    // left to the caller (SwapVertexDataByteOrder).
    static const char* GetTypeString() { return "VertexData"; }
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Readers: the channel table from 0, 6 or 8 stored records; false when a
    // record points past the stream or format tables.
    bool TakeStoredChannels(const ChannelInfo* records, std::size_t count, ChannelInfo table[kVertexChannelCount]);
    void RebuildLayout(const ChannelInfo table[kVertexChannelCount]);
    void ClearForRead();

    friend void InitChannelView(VertexData& view, void* bytes, std::uint32_t vertexCount, int channel,
                                VertexFormatAndDimension format);
    void AllocateData();
    void UpdateBatchableLayout();

    VertexChannelLayout m_Channels;
    StreamInfo m_Streams[kMaxVertexStreams];
    std::uint64_t m_VertexSize = 0;
    std::uint8_t* m_Data = nullptr;
    std::uint32_t m_CurrentChannels = 0;
    std::uint32_t m_VertexCount = 0;
    std::uint32_t m_DataSize = 0;
    bool m_BatchableLayout = true;
    bool m_OwnsData = true;
};

// Copies (and converts where formats differ) the channels of the mask.
// Unsupported format pairs log "Unsupported conversion of vertex formats" and
// leave that channel of the destination as it was.
void CopyVertexChannels(std::uint32_t vertexCount, std::uint32_t channelMask, const ChannelInfo* sourceChannels,
                        const StreamInfo* sourceStreams, const std::uint8_t* sourceBytes,
                        const StreamInfo* destStreams, const ChannelInfo* destChannels, std::uint8_t* destBytes);

// Copies count elements of size bytes between strided arrays (one format,
// no conversion). The destination's bytes between elements are left as
// they were.
void CopyVertexElements(std::uint32_t count, std::uint32_t size, const std::uint8_t* src, std::uint32_t srcStride,
                        std::uint8_t* dst, std::uint32_t dstStride);

// Defaults for appended vertices: zero, colour white.
void FillNewVertices(std::uint32_t firstVertex, std::uint32_t count, std::uint32_t channelMask, VertexData& data);

// Describes a caller's tightly packed one-channel array; the view does not own
// the bytes.
void InitChannelView(VertexData& view, void* bytes, std::uint32_t vertexCount, int channel,
                     VertexFormatAndDimension format);

std::uint32_t ComputeSingleStreamOffsets(std::uint32_t channelMask, const VertexFormatAndDimension formats[kVertexChannelCount],
                                         std::uint32_t offsets[kVertexChannelCount]);
std::uint32_t BuildSingleStreamChannelLayout(std::uint32_t channelMask,
                                             const VertexFormatAndDimension formats[kVertexChannelCount],
                                             ChannelInfo channels[kVertexChannelCount]);
std::uint32_t BuildMergedSingleStreamChannelLayout(std::uint32_t maskA, const VertexFormatAndDimension formatsA[kVertexChannelCount],
                                                   std::uint32_t maskB, const VertexFormatAndDimension formatsB[kVertexChannelCount],
                                                   ChannelInfo channels[kVertexChannelCount]);

void SwapVertexDataByteOrder(VertexData& data);
