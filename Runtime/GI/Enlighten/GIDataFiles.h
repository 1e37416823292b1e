#pragma once
// The files of the precomputed realtime-GI data: one per chunk kind of each
// GI system and light-probe set, named after its 128-bit hash, and the
// readers that turn one file into the object the GI kit consumes.
//
// The loaders run on the thread that loads GI data (the main thread); a
// stream and its accessor belong to one call. Every size a file claims is
// bounded by the bytes left in it before memory is taken for it.

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include <cstdint>
#include <string>

class FileAccessor;
class ProbeSetPositions;
struct GIDataGrid;

// Index -1 is the running platform ("neo"); unknown indices give "nil".
const char* GetGIPlatformTag(int platform);
// The tag of the first block's platform word; "ref" for no object.
const char* GetDataPlatformTag(const GIKit::InputWorkspace* object);
const char* GetDataPlatformTag(const GIKit::RadSystemCore* object);
const char* GetDataPlatformTag(const GIKit::RadProbeSetCore* object);

// "0a/0a...hex.ext": the first two hex digits as folder.
std::string GetGIFileRelativeName(const Hash128& hash, const char* extension);
std::string GetGIFileFullPath(const std::string& folder, const std::string& relativeName);
// Tries the folder, then for an "archive:/" folder the "Lightmaps" folder
// two levels up; logs one error when neither opens.
bool OpenGIFile(FileAccessor& accessor, const std::string& folder, const std::string& relativeName);

// A buffered stream over an open accessor (borrowed): reads inside the
// 4096-byte page of the position come from the window, others straight
// from the file. A failed read clears the ok flag and keeps the position.
class OrvanGeoStream : public GIKit::IGeoStream
{
public:
    static constexpr std::size_t kWindowSize = 4096;

    explicit OrvanGeoStream(FileAccessor& accessor);
    ~OrvanGeoStream() override;
    std::size_t Write(const void* source, std::size_t size, std::size_t count) override;
    std::size_t Read(void* destination, std::size_t size, std::size_t count) override;
    std::uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(std::uint64_t position) override;
    bool IsEof() const override;
    bool IsOk() const override { return m_Ok; }
    std::uint64_t BytesLeft() const override;

    // Bytes of the file the stream has asked the accessor for, for tests of
    // the window.
    std::uint64_t GetFileReadCount() const { return m_FileReads; }

private:
    bool FlushWrites();

    FileAccessor& m_Accessor;
    bool m_Ok = true;
    bool m_Eof = false;
    std::uint64_t m_Position = 0;
    std::uint64_t m_WindowStart = 0;
    std::uint64_t m_WindowLength = 0;
    bool m_WindowDirty = false;
    std::uint64_t m_FileReads = 0;
    std::uint8_t m_Window[kWindowSize];
};

// Block masks of the object readers.
constexpr std::uint32_t kAllBlocks = 0xFFFFFFFFu;
constexpr std::uint32_t kSystemCoreLoadMask = 4;

GIKit::InputWorkspace* ReadInputWorkspace(GIKit::IGeoStream& stream, std::uint32_t mask);
GIKit::RadSystemCore* ReadRadSystemCore(GIKit::IGeoStream& stream, std::uint32_t mask);
GIKit::RadProbeSetCore* ReadRadProbeSetCore(GIKit::IGeoStream& stream, std::uint32_t mask);
GIKit::ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(GIKit::IGeoStream& stream);
// One 16-byte aligned kit buffer, or null.
void* ReadVisibilityData(GIKit::IGeoStream& stream);

// Kit objects are freed block by block, then the object, through the kit.
void ReleaseGIKitObject(GIKit::InputWorkspace* object);
void ReleaseGIKitObject(GIKit::RadSystemCore* object);
void ReleaseGIKitObject(GIKit::RadProbeSetCore* object);
void ReleaseGIKitObject(GIKit::ClusterAlbedoWorkspaceMaterialData* object);

// The chunk loaders: true and the object on success (the caller owns it).
bool LoadInputWorkspaceChunk(GIKit::InputWorkspace*& object, const std::string& folder, const Hash128& hash, int platform = -1);
bool LoadVisibilityChunk(void*& object, const std::string& folder, const Hash128& hash);
bool LoadMaterialDataChunk(GIKit::ClusterAlbedoWorkspaceMaterialData*& object, const std::string& folder, const Hash128& hash);
bool LoadSystemCoreChunk(GIKit::RadSystemCore*& object, const std::string& folder, const Hash128& hash, int platform = -1);
bool LoadRGBXTextureChunk(GIKit::RGBXTexture*& object, const std::string& folder, const Hash128& hash);
bool LoadTexelIdMapChunk(GIDataGrid*& object, const std::string& folder, const Hash128& hash);
bool LoadProbeSetCoreChunk(GIKit::RadProbeSetCore*& object, const std::string& folder, const Hash128& hash, int platform = -1);
bool LoadProbeSetPositionsChunk(ProbeSetPositions*& object, const std::string& folder, const Hash128& hash);

// The kit's level-16 messages as engine errors.
void InstallGIKitMessageHandler();
