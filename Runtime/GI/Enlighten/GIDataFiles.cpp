#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Containers/GIDataGrid.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
constexpr std::uint32_t kMagic = 0xAD105174u;

void LogWarning(const char* format, const std::string& name)
{
    char message[1024];
    std::snprintf(message, sizeof(message), format, name.c_str());
    ReportLogEntry(message, 0, __FILE__, __LINE__, 512, 0);
}

void LogError(const char* format, const std::string& name)
{
    char message[1024];
    std::snprintf(message, sizeof(message), format, name.c_str());
    ReportLogEntry(message, 0, __FILE__, __LINE__, 1, 0);
}

void ReportGIKitMessage(int level, const char* text)
{
    ReportLogEntry(text, 0, __FILE__, __LINE__, level == GIKit::kMessageError ? 1u : 4u, 0);
}

template <class T>
const char* FirstBlockTag(const T* object)
{
    return object != nullptr ? GetGIPlatformTag(object->blocks[0].platform) : "ref";
}

template <class T>
void Release(T* object)
{
    if (object == nullptr)
        return;
    GIKit::FreeBlocks(object->blocks, T::kBlockCount);
    GIKit::Delete(object);
}

// Reads one stored block, or skips it by its length. Lengths beyond the
// bytes left fail before any allocation.
bool ReadBlock(GIKit::IGeoStream& stream, GIKit::DataBlock& block, bool wanted)
{
    GIKit::DataBlock fields;
    if (stream.Read(&fields.type, 2, 1) != 1 || stream.Read(&fields.platform, 2, 1) != 1 || stream.Read(&fields.length, 4, 1) != 1)
        return false;
    if (!wanted)
        return stream.SetPosition(stream.GetPosition() + std::uint64_t(std::max(fields.length, 0)));
    block.type = fields.type;
    block.platform = fields.platform;
    block.length = 0;
    if (fields.length < 1)
        return true;
    if (std::uint64_t(fields.length) > stream.BytesLeft())
        return false;
    block.data = GIKit::Allocate(std::size_t(fields.length), 16);
    if (block.data == nullptr)
        return false;
    block.length = fields.length;
    return stream.Read(block.data, std::size_t(fields.length), 1) == 1;
}

struct ReaderInfo
{
    const char* name;
    std::uint32_t version;
    std::uint32_t blockBits[5];  // 0: always read
    bool finalCheck;
};

template <class T>
T* ReadKitObject(GIKit::IGeoStream& stream, std::uint32_t mask, const ReaderInfo& info)
{
    std::uint32_t magic = 0, version = 0;
    stream.Read(&magic, 4, 1);
    stream.Read(&version, 4, 1);
    char message[160];
    if (magic != kMagic)
    {
        std::snprintf(message, sizeof(message), "%s failed : invalid data format", info.name);
        GIKit::ReportMessage(GIKit::kMessageError, message);
        return nullptr;
    }
    if (version != info.version)
        return nullptr;
    T* object = GIKit::New<T>();
    if (object == nullptr)
        return nullptr;
    std::memset(object->header, 0xFF, 16);
    bool good = stream.Read(object->header, sizeof(object->header), 1) == 1;
    for (int i = 0; good && i < T::kBlockCount; ++i)
        good = ReadBlock(stream, object->blocks[i], info.blockBits[i] == 0 || (mask & info.blockBits[i]) != 0);
    if (info.finalCheck)
        good = good && stream.IsOk();
    // The kit's own checks of counts against lengths come last.
    if (good && object->Parse())
        return object;
    std::snprintf(message, sizeof(message), "%s failed : corrupt data", info.name);
    GIKit::ReportMessage(GIKit::kMessageError, message);
    Release(object);
    return nullptr;
}

// The steps every chunk loader shares: name, open, read, log.
template <class T, class ReadFunction>
bool LoadChunk(T*& object, const std::string& folder, const Hash128& hash, const std::string& extension, ReadFunction read)
{
    const std::string relativeName = GetGIFileRelativeName(hash, extension.c_str());
    FileAccessor accessor;
    if (!OpenGIFile(accessor, folder, relativeName))
        return false;
    T* result = nullptr;
    {
        OrvanGeoStream stream(accessor);
        result = read(stream);
    }
    accessor.Close();
    if (result == nullptr)
    {
        object = nullptr;
        LogWarning("Failed reading from: '%s'.\n", relativeName);
        return false;
    }
    object = result;
    return true;
}

std::string TaggedExtension(const char* kind, int platform)
{
    return std::string(kind) + "." + GetGIPlatformTag(platform);
}
}  // namespace

const char* GetGIPlatformTag(int platform)
{
    static const char* const kTags[6] = {"ref", "sse", "nil", "nil", "nil", "neo"};
    if (platform == -1)
        return "neo";
    return platform >= 0 && platform < 6 ? kTags[platform] : "nil";
}

const char* GetDataPlatformTag(const GIKit::InputWorkspace* object)
{
    return FirstBlockTag(object);
}
const char* GetDataPlatformTag(const GIKit::RadSystemCore* object)
{
    return FirstBlockTag(object);
}
const char* GetDataPlatformTag(const GIKit::RadProbeSetCore* object)
{
    return FirstBlockTag(object);
}

std::string GetGIFileRelativeName(const Hash128& hash, const char* extension)
{
    const std::string hex = BytesToHexString(hash.bytes);
    return PathAppendExtension(PathJoin(hex.substr(0, 2), hex), extension);
}

std::string GetGIFileFullPath(const std::string& folder, const std::string& relativeName)
{
    const std::string joined = PathJoin(folder, relativeName);
    if (GetFileSystem().IsAbsolute(folder.c_str()) || (!folder.empty() && folder[0] == '/'))
        return joined;
    return ResolvePath(joined.c_str());
}

bool OpenGIFile(FileAccessor& accessor, const std::string& folder, const std::string& relativeName)
{
    if (accessor.Open(GetGIFileFullPath(folder, relativeName).c_str(), kFileModeRead, 0))
        return true;
    if (folder.rfind("archive:/", 0) == 0)
    {
        accessor.Close();
        const std::string lightmaps = PathJoin(PathParent(PathParent(folder)), "Lightmaps");
        if (accessor.Open(GetGIFileFullPath(lightmaps, relativeName).c_str(), kFileModeRead, 0))
            return true;
    }
    LogError("Failed opening GI file: '%s'.\n", relativeName);
    return false;
}

// Stream.

OrvanGeoStream::OrvanGeoStream(FileAccessor& accessor) : m_Accessor(accessor)
{
}

OrvanGeoStream::~OrvanGeoStream()
{
    FlushWrites();
}

bool OrvanGeoStream::SetPosition(std::uint64_t position)
{
    m_Position = position;
    return true;
}

bool OrvanGeoStream::IsEof() const
{
    // The engine never raises the end flag itself; a stream at or past the
    // end of its file reports it, so reading what remains always ends.
    return m_Eof || m_Position >= m_Accessor.Size();
}

std::uint64_t OrvanGeoStream::BytesLeft() const
{
    const std::uint64_t size = std::max<std::uint64_t>(m_Accessor.Size(), m_WindowDirty ? m_WindowStart + m_WindowLength : 0);
    return m_Position < size ? size - m_Position : 0;
}

std::size_t OrvanGeoStream::Read(void* destination, std::size_t size, std::size_t count)
{
    const std::uint64_t n = std::uint64_t(size) * count;
    if (n == 0)
        return 0;
    if (m_WindowDirty && !FlushWrites())
        return 0;
    const auto inWindow = [&] { return m_Position >= m_WindowStart && m_Position + n <= m_WindowStart + m_WindowLength; };
    if (!inWindow())
    {
        const std::uint64_t pageStart = m_Position / kWindowSize * kWindowSize;
        if (m_Position + n <= pageStart + kWindowSize)
        {
            std::uint64_t got = 0;
            m_FileReads += kWindowSize;
            if (!m_Accessor.ReadAt(pageStart, kWindowSize, m_Window, &got))
            {
                m_WindowLength = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowStart = pageStart;
            m_WindowLength = got;
        }
    }
    if (inWindow())
    {
        std::memcpy(destination, m_Window + (m_Position - m_WindowStart), std::size_t(n));
        m_Position += n;
        return count;
    }
    std::uint64_t got = 0;
    m_FileReads += n;
    if (!m_Accessor.ReadAt(m_Position, n, destination, &got) || got < n)
    {
        m_Ok = false;
        return std::size_t(got / size);
    }
    m_Position += n;
    return count;
}

bool OrvanGeoStream::FlushWrites()
{
    if (!m_WindowDirty)
        return true;
    m_WindowDirty = false;
    std::uint64_t written = 0;
    if (!m_Accessor.WriteAt(m_WindowStart, m_WindowLength, m_Window, &written) || written != m_WindowLength)
    {
        m_Ok = false;
        return false;
    }
    return true;
}

std::size_t OrvanGeoStream::Write(const void* source, std::size_t size, std::size_t count)
{
    const std::uint64_t n = std::uint64_t(size) * count;
    if (n == 0)
        return count;
    const bool continues = m_WindowDirty && m_Position >= m_WindowStart && m_Position <= m_WindowStart + m_WindowLength &&
                           m_Position + n <= m_WindowStart + kWindowSize;
    if (!continues)
    {
        if (!FlushWrites())
            return 0;
        if (n > kWindowSize)
        {
            std::uint64_t written = 0;
            if (!m_Accessor.WriteAt(m_Position, n, source, &written) || written != n)
            {
                m_Ok = false;
                return 0;
            }
            m_Position += n;
            return count;
        }
        m_WindowStart = m_Position;
        m_WindowLength = 0;
        m_WindowDirty = true;
    }
    std::memcpy(m_Window + (m_Position - m_WindowStart), source, std::size_t(n));
    m_Position += n;
    m_WindowLength = std::max(m_WindowLength, m_Position - m_WindowStart);
    return count;
}

// Object readers.

GIKit::InputWorkspace* ReadInputWorkspace(GIKit::IGeoStream& stream, std::uint32_t mask)
{
    return ReadKitObject<GIKit::InputWorkspace>(stream, mask, {"ReadInputWorkspace", 16, {0, 2, 8, 16, 0}, true});
}

GIKit::RadSystemCore* ReadRadSystemCore(GIKit::IGeoStream& stream, std::uint32_t mask)
{
    return ReadKitObject<GIKit::RadSystemCore>(stream, mask, {"ReadRadSystemCore", 37, {0, 4, 1, 0, 0}, true});
}

GIKit::RadProbeSetCore* ReadRadProbeSetCore(GIKit::IGeoStream& stream, std::uint32_t mask)
{
    // Every probe-set block, the first too, is read only with its bit.
    return ReadKitObject<GIKit::RadProbeSetCore>(stream, mask, {"ReadRadProbeSetCore", 30, {1, 8, 2, 4, 16}, true});
}

GIKit::ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(GIKit::IGeoStream& stream)
{
    return ReadKitObject<GIKit::ClusterAlbedoWorkspaceMaterialData>(
        stream, kAllBlocks, {"ReadClusterAlbedoWorkspaceMaterialData", 12, {0, 0, 0, 0, 0}, false});
}

void* ReadVisibilityData(GIKit::IGeoStream& stream)
{
    std::uint32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || length > stream.BytesLeft())
        return nullptr;
    void* buffer = GIKit::Allocate(std::max<std::size_t>(length, 1), 16);
    if (buffer == nullptr)
        return nullptr;
    if (length != 0)
        stream.Read(buffer, length, 1);
    if (stream.IsOk())
        return buffer;
    GIKit::Free(buffer);
    return nullptr;
}

void ReleaseGIKitObject(GIKit::InputWorkspace* object)
{
    Release(object);
}
void ReleaseGIKitObject(GIKit::RadSystemCore* object)
{
    Release(object);
}
void ReleaseGIKitObject(GIKit::RadProbeSetCore* object)
{
    Release(object);
}
void ReleaseGIKitObject(GIKit::ClusterAlbedoWorkspaceMaterialData* object)
{
    Release(object);
}

// Probe positions.

ProbeSetPositions* ProbeSetPositions::Create()
{
    return GIKit::New<ProbeSetPositions>();
}

void ProbeSetPositions::Destroy(ProbeSetPositions* positions)
{
    GIKit::Delete(positions);
}

bool ProbeSetPositions::Read(GIKit::IGeoStream& stream)
{
    std::uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    if (std::uint64_t(count) * sizeof(ProbePosition) > stream.BytesLeft())
        return false;
    m_Positions.resize_uninitialized(count);
    if (count == 0)
        return true;
    return stream.Read(m_Positions.data(), sizeof(ProbePosition), count) == count;
}

// Chunk loaders.

bool LoadInputWorkspaceChunk(GIKit::InputWorkspace*& object, const std::string& folder, const Hash128& hash, int platform)
{
    return LoadChunk(object, folder, hash, TaggedExtension("iws", platform),
                     [](GIKit::IGeoStream& s) { return ReadInputWorkspace(s, kAllBlocks); });
}

bool LoadVisibilityChunk(void*& object, const std::string& folder, const Hash128& hash)
{
    return LoadChunk(object, folder, hash, "vis", [](GIKit::IGeoStream& s) { return ReadVisibilityData(s); });
}

bool LoadMaterialDataChunk(GIKit::ClusterAlbedoWorkspaceMaterialData*& object, const std::string& folder, const Hash128& hash)
{
    return LoadChunk(object, folder, hash, "caw", [](GIKit::IGeoStream& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool LoadSystemCoreChunk(GIKit::RadSystemCore*& object, const std::string& folder, const Hash128& hash, int platform)
{
    return LoadChunk(object, folder, hash, TaggedExtension("rsc", platform),
                     [](GIKit::IGeoStream& s) { return ReadRadSystemCore(s, kSystemCoreLoadMask); });
}

bool LoadRGBXTextureChunk(GIKit::RGBXTexture*& object, const std::string& folder, const Hash128& hash)
{
    return LoadChunk(object, folder, hash, "rgb", [](GIKit::IGeoStream& s) { return GIKit::LoadRGBXTexture(s); });
}

bool LoadTexelIdMapChunk(GIDataGrid*& object, const std::string& folder, const Hash128& hash)
{
    return LoadChunk(object, folder, hash, "ecm",
                     [](GIKit::IGeoStream& s) -> GIDataGrid* {
                         GIDataGrid* grid = GIDataGrid::Create(0, 0);
                         if (grid != nullptr && !grid->Read(s))
                         {
                             GIDataGrid::Destroy(grid);
                             return nullptr;
                         }
                         return grid;
                     });
}

bool LoadProbeSetCoreChunk(GIKit::RadProbeSetCore*& object, const std::string& folder, const Hash128& hash, int platform)
{
    return LoadChunk(object, folder, hash, TaggedExtension("rpc", platform),
                     [](GIKit::IGeoStream& s) { return ReadRadProbeSetCore(s, kAllBlocks); });
}

bool LoadProbeSetPositionsChunk(ProbeSetPositions*& object, const std::string& folder, const Hash128& hash)
{
    return LoadChunk(object, folder, hash, "pos",
                     [](GIKit::IGeoStream& s) -> ProbeSetPositions* {
                         ProbeSetPositions* positions = ProbeSetPositions::Create();
                         if (positions != nullptr && !positions->Read(s))
                         {
                             ProbeSetPositions::Destroy(positions);
                             return nullptr;
                         }
                         return positions;
                     });
}

void InstallGIKitMessageHandler()
{
    GIKit::SetMessageHandler(&ReportGIKitMessage);
}
