/*
 * Turns vertex layouts into device vertex declarations and supplies default data for channels a
 * mesh lacks. The manager keeps one format per distinct layout; a format trims the shader's
 * channel mask, looks in its sorted cache and, on a miss, builds a layout for the device.
 * BuildDeclarationLayout numbers the default-value streams after the geometry's own, and
 * AddDefaultVertexStreams appends buffers for them to a draw, so both must walk the channels in
 * the same ascending order and group them the same way. Registered static masks receive their
 * formats through the same manager.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/VertexData.h"

#include <algorithm>

namespace
{
constexpr std::uint8_t kDefaultStreamFormat = kVertexFormatColor;
constexpr std::uint8_t kDefaultStreamDimension = 4;

// Normal and tangent read the second default buffer, every other channel
// the first (colour at 0, texture coordinates at 4).
int DefaultStreamGroup(int channel)
{
    return (channel == kShaderChannelNormal || channel == kShaderChannelTangent) ? 1 : 0;
}

std::uint8_t DefaultStreamOffset(int channel)
{
    return (channel == kShaderChannelNormal || channel == kShaderChannelColor) ? 0 : 4;
}

int HighestBit(std::uint32_t mask)
{
    // __builtin_clz is undefined for 0, so an empty mask gives -1 and the callers' loops up to the
    // highest bit do not run. Mask 0b1010 gives 31 - 28 = 3.
    return mask == 0 ? -1 : 31 - __builtin_clz(mask);
}

// One past the highest stream any present channel uses; 1 with none present.
std::uint32_t StreamCount(const VertexChannelLayout& layout, std::uint32_t available)
{
    // Starting at 1 means stream 0 is not handed out as a default stream, which lets
    // BuildDeclarationLayout use 0 as its mark for a group without a stream. Channels on streams 0
    // and 2 give 3.
    std::uint32_t count = 1;
    const int last = std::min(HighestBit(available), kVertexChannelCount - 1);
    for (int c = 0; c <= last; ++c)
        if (layout.channels[c].IsValid())
            count = std::max<std::uint32_t>(count, layout.channels[c].stream + 1u);
    return count;
}
}  // namespace

MeshVertexFormat::MeshVertexFormat(std::uint32_t id, const VertexChannelLayout& layout, DeclarationSource source)
    : m_Id(id)
    , m_Channels(layout)
    , m_DeclarationCache(kMemGeometry)
    , m_UsesRealDevice(source == DeclarationSource::RealDevice)
{
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (layout.channels[c].IsValid())
            m_AvailableChannels |= 1u << c;
}

std::uint32_t MeshVertexFormat::ReduceChannelMask(std::uint32_t channelMask) const
{
    // Texture-coordinate bits stay even when the geometry lacks them, because a lower set may
    // stand in. Dropping the other unusable bits lets masks that differ only there share one cache
    // entry.
    return channelMask & (m_AvailableChannels | GetGraphicsCaps().requiredVertexChannels | kTexCoordChannelsMask);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(std::uint32_t channelMask, const MeshVertexFormat* additional)
{
    // Declarations belong to the device that made them; a new device makes its own.
    const std::uint32_t generation = GetGfxDeviceGeneration();
    if (generation != m_CacheGeneration)
    {
        m_DeclarationCache.clear();
        m_CacheGeneration = generation;
    }
    const std::uint32_t reduced = ReduceChannelMask(channelMask);
    // The reduced mask fills the low half and the additional format's id the high half: mask 0x5
    // with id 3 gives 0x300000005. The manager's ids start at 1, so 0 there means no additional
    // format.
    const std::uint64_t key = std::uint64_t(reduced) | (std::uint64_t(additional ? additional->m_Id : 0) << 32);
    // The cache is kept sorted by key, so the search gives either the hit or the place for the new
    // entry. That pointer is used by the insert below, so nothing in between may change the cache.
    CacheEntry* position = std::lower_bound(m_DeclarationCache.begin(), m_DeclarationCache.end(), key,
                                            [](const CacheEntry& entry, std::uint64_t k) { return entry.key < k; });
    if (position != m_DeclarationCache.end() && position->key == key)
        return position->declaration;

    const VertexChannelLayout layout = BuildDeclarationLayout(reduced, additional);
    GfxDevice* device = m_UsesRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    VertexDeclaration* declaration = device != nullptr ? device->GetVertexDeclaration(layout) : nullptr;
    m_DeclarationCache.insert(position, CacheEntry{key, declaration});
    return declaration;
}

VertexChannelLayout MeshVertexFormat::BuildDeclarationLayout(std::uint32_t reducedMask,
                                                             const MeshVertexFormat* additional) const
{
    // With two own streams and an additional format that uses one, the additional stream 0 becomes
    // stream 2 and the first default stream is 3.
    std::uint32_t nextStream = StreamCount(m_Channels, m_AvailableChannels);
    VertexChannelLayout extra;
    if (additional != nullptr)
    {
        extra = additional->m_Channels;
        for (ChannelInfo& channel : extra.channels)
            if (channel.IsValid())
                channel.stream = std::uint8_t(channel.stream + nextStream);
        nextStream += StreamCount(additional->m_Channels, additional->m_AvailableChannels);
    }

    const std::uint32_t required = GetGraphicsCaps().requiredVertexChannels;
    VertexChannelLayout output;
    std::uint32_t groupStreams[2] = {0, 0};
    const ChannelInfo* lastTexCoord = nullptr;
    const int last = std::min(HighestBit(reducedMask), kVertexChannelCount - 1);
    for (int c = 0; c <= last; ++c)
    {
        const bool isTexCoord = (kTexCoordChannelsMask & (1u << c)) != 0;
        // Where both formats have a channel, the additional one wins.
        const ChannelInfo& source =
            (additional != nullptr && extra.channels[c].IsValid()) ? extra.channels[c] : m_Channels.channels[c];
        // Noted before the mask test, so a set the shader did not ask for can still stand in for a
        // higher one: with only set 0 present and only set 1 requested, set 1 reads set 0's data.
        if (isTexCoord && source.IsValid())
            lastTexCoord = &source;
        if ((reducedMask & (1u << c)) == 0)
            continue;
        if (source.IsValid())
            output.channels[c] = source;
        else if (isTexCoord && lastTexCoord != nullptr)
            output.channels[c] = *lastTexCoord;
        else if ((required & (1u << c)) != 0)
        {
            // The first missing channel of a group takes the next free stream and later ones share
            // it. If the geometry uses only stream 0 and lacks just normal and tangent, both read
            // stream 1, at offsets 0 and 4.
            std::uint32_t& stream = groupStreams[DefaultStreamGroup(c)];
            if (stream == 0)
                stream = nextStream++;
            output.channels[c] = {std::uint8_t(stream), DefaultStreamOffset(c), kDefaultStreamFormat,
                                  kDefaultStreamDimension};
        }
    }
    return output;
}

struct MeshVertexFormatManager::Impl
{
    LabelledMap<VertexChannelLayout, MeshVertexFormat, kMemGeometry, VertexChannelLayoutLess> formats;
    std::int32_t nextId = 0;
};

MeshVertexFormatManager::MeshVertexFormatManager() : m_Impl(std::make_unique<Impl>())
{
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
MeshVertexFormatManager::~MeshVertexFormatManager() = default;

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelLayout& layout)
{
    auto found = m_Impl->formats.find(layout);
    if (found == m_Impl->formats.end())
    {
        const std::uint32_t id = std::uint32_t(++m_Impl->nextId);
        found = m_Impl->formats.try_emplace(layout, id, layout, DeclarationSource::CurrentDevice).first;
    }
    return &found->second;
}

std::size_t MeshVertexFormatManager::GetFormatCount() const
{
    return m_Impl->formats.size();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    // Meshes and draws reach their formats until the very end of the process, after the
    // memory manager has ended; destroying the manager then would hand its blocks to
    // allocators that no longer take them back, so it lives for the whole process.
    static MeshVertexFormatManager* const s_Manager = new MeshVertexFormatManager();
    return *s_Manager;
}

bool AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource& streams, std::uint32_t vertexCount,
                             std::uint32_t requestedChannels, std::uint32_t availableChannels)
{
    // Requested 0b1110, available 0b0011 and required 0b0111 leave 0b0100.
    const std::uint32_t missing = requestedChannels & ~availableChannels & GetGraphicsCaps().requiredVertexChannels;
    bool groupAdded[2] = {false, false};
    const int last = std::min(HighestBit(missing), kVertexChannelCount - 1);
    for (int c = 0; c <= last; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        const int group = DefaultStreamGroup(c);
        if (groupAdded[group])
            continue;
        groupAdded[group] = true;
        if (streams.streamCount >= int(std::size(streams.streams)))
        {
            ReportLogEntry("Vertex streams: no room for a default-value stream; the draw is skipped", 0, __FILE__,
                           __LINE__, kLogModeError, 0);
            return false;
        }
        // The clamp keeps a count above the int range from turning negative in the conversion.
        GfxBuffer* buffer = device.GetDefaultVertexStream(group, int(std::min<std::uint32_t>(vertexCount, 0x7FFFFFFF)));
        // A stream added for an earlier group stays in the list on failure, so the list is not
        // restored for the caller.
        if (buffer == nullptr)
            return false;
        streams.streams[streams.streamCount++] = {buffer, GfxDevice::kDefaultVertexStreamStride};
    }
    return true;
}

bool AddDefaultVertexStreamsForRange(GfxDevice& device, VertexStreamSource& streams, const DrawBuffersRange& range,
                                     std::uint32_t requestedChannels, std::uint32_t availableChannels)
{
    // The buffer must reach the highest vertex the range reads, not just cover its length: base
    // 100, first 20 and count 30 need 150 vertices.
    const std::uint32_t count = range.baseVertex + range.firstVertex + range.vertexCount;
    return AddDefaultVertexStreams(device, streams, count, requestedChannels, availableChannels);
}

namespace StaticObjectRegistry
{
namespace
{
// The records are not owned and must outlive their place in this table.
StaticVertexFormat* s_Records[kMaxStaticVertexFormats];
int s_Count = 0;
}

bool Register(StaticVertexFormat* record, std::uint32_t channelMask)
{
    // Registration functions run again whenever the class list starts.
    for (int i = 0; i < s_Count; ++i)
    {
        if (s_Records[i] == record)
        {
            // Only the mask changes here; the format pointer keeps its value until
            // CreateVertexFormats runs again.
            record->channelMask = channelMask;
            return true;
        }
    }
    if (s_Count >= kMaxStaticVertexFormats)
    {
        ReportLogEntry("Vertex formats: the static format registry is full", 0, __FILE__, __LINE__, kLogModeError, 0);
        return false;
    }
    record->channelMask = channelMask;
    record->format = nullptr;
    s_Records[s_Count++] = record;
    return true;
}

void CreateVertexFormats()
{
    for (int i = 0; i < s_Count; ++i)
    {
        VertexChannelLayout layout;
        BuildSingleStreamChannelLayout(s_Records[i]->channelMask, kDefaultChannelFormats, layout.channels);
        s_Records[i]->format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    }
}

int GetRegisteredCount()
{
    return s_Count;
}

void ClearForTests()
{
    s_Count = 0;
}
}  // namespace StaticObjectRegistry
