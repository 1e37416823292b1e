#pragma once
// One shared object per distinct vertex layout in the process, owned by the
// global MeshVertexFormatManager, that hands out and caches the device vertex
// declaration for any channel mask a shader reads. Channels the geometry
// lacks fall back to a lower texture-coordinate set or, when the device
// requires them, to the device's default-value streams.
//
// Thread contract: the thread that records draws; nothing here is locked.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"

#include <cstdint>
#include <memory>

class GfxDevice;
class VertexDeclaration;

enum class DeclarationSource
{
    CurrentDevice,
    RealDevice,
};

class MeshVertexFormat
{
public:
    MeshVertexFormat(std::uint32_t id, const VertexChannelLayout& layout, DeclarationSource source);

    // The declaration for the format's geometry read with the channels of the
    // mask; the additional format's streams follow this format's. Whatever the
    // device returns (null on the base device) is cached.
    VertexDeclaration* GetVertexDeclaration(std::uint32_t channelMask, const MeshVertexFormat* additional = nullptr);

    std::uint32_t GetId() const { return m_Id; }
    std::uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelLayout& GetLayout() const { return m_Channels; }
    std::size_t GetCachedDeclarationCount() const { return m_DeclarationCache.size(); }

    // The layout handed to the device for a reduced mask (exposed for tests).
    VertexChannelLayout BuildDeclarationLayout(std::uint32_t reducedMask, const MeshVertexFormat* additional) const;
    std::uint32_t ReduceChannelMask(std::uint32_t channelMask) const;

private:
    struct CacheEntry
    {
        std::uint64_t key;
        VertexDeclaration* declaration;
    };

    std::uint32_t m_Id;
    std::uint32_t m_AvailableChannels = 0;
    VertexChannelLayout m_Channels;
    dynamic_array<CacheEntry> m_DeclarationCache;
    // The device generation the cached declarations were made under.
    std::uint32_t m_CacheGeneration = 0;
    bool m_UsesRealDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The format for exactly this table, made on first request; never null.
    // Its address stays valid for the manager's life.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelLayout& layout);
    std::size_t GetFormatCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();

// A draw's vertex streams: the geometry's own, then default-value streams.
struct VertexStreamSource
{
    int streamCount = 0;
    GfxVertexStream streams[4];
};

// Appends the default-value streams for requested channels that the geometry
// lacks and the device requires, in the order the declarations use. Returns
// false (and logs) when the stream list has no room or the device has no
// default buffer; the caller skips the draw.
[[nodiscard]] bool AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource& streams, std::uint32_t vertexCount,
                                           std::uint32_t requestedChannels, std::uint32_t availableChannels);
[[nodiscard]] bool AddDefaultVertexStreamsForRange(GfxDevice& device, VertexStreamSource& streams,
                                                   const DrawBuffersRange& range, std::uint32_t requestedChannels,
                                                   std::uint32_t availableChannels);

// Fixed channel masks that engine code declares; each receives its format
// when graphics start. Records are registered from the units' explicit
// registration functions (run from the ordered start-up list), never from
// static initialisers.
struct StaticVertexFormat
{
    std::uint32_t channelMask = 0;
    MeshVertexFormat* format = nullptr;
};

namespace StaticObjectRegistry
{
constexpr int kMaxStaticVertexFormats = 32;
// Returns false (and logs) when the registry is full. A record registered
// again keeps its place.
bool Register(StaticVertexFormat* record, std::uint32_t channelMask);
// Builds each record's single-stream default-format layout and stores its
// format; runs once at graphics initialisation.
void CreateVertexFormats();
int GetRegisteredCount();
void ClearForTests();
}
