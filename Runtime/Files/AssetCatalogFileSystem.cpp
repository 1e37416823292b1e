#include "Runtime/Files/AssetCatalogFileSystem.h"

#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FilesMemoryInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<bool> s_DataAssetsAvailable{true};

// A named data asset of the bundle: its bytes stay reachable through the open
// descriptor for as long as the asset is held.
class DataAsset
{
public:
    ~DataAsset()
    {
        if (m_Descriptor >= 0)
            ::close(m_Descriptor);
    }
    DataAsset(const DataAsset&) = delete;
    DataAsset& operator=(const DataAsset&) = delete;

    // Null when the system has no data assets or the asset is absent.
    static DataAsset* Load(const std::string& name)
    {
        if (!s_DataAssetsAvailable)
        {
            ConsolePrint("Asset catalog file system is since iOS9 (path: \"%s\")\n", name.c_str());
            return nullptr;
        }
        if (!IsSafeName(name))
            return nullptr;
        const std::string path = PathJoin(PathJoin(NSBundle::mainBundle().bundlePath(), kDataAssetsFolderName), name);
        int descriptor;
        do
            descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0)
            return nullptr;
        struct stat info;
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        {
            ::close(descriptor);
            return nullptr;
        }
        return NewLabelledObject<DataAsset>(kMemFile, descriptor, std::uint64_t(info.st_size));
    }

    std::uint64_t Length() const { return m_Length; }

    // Copies count bytes from position; false when the system read fails.
    bool GetBytes(void* buffer, std::uint64_t position, std::uint64_t count) const
    {
        std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
        while (count != 0)
        {
            const ssize_t n = ::pread(m_Descriptor, out, std::size_t(count), off_t(position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out += n;
            position += std::uint64_t(n);
            count -= std::uint64_t(n);
        }
        return true;
    }

    DataAsset(int descriptor, std::uint64_t length) : m_Descriptor(descriptor), m_Length(length) {}

private:
    // Catalog names never climb out of the catalog.
    static bool IsSafeName(const std::string& name)
    {
        if (name.empty())
            return false;
        std::size_t start = 0;
        while (start <= name.size())
        {
            std::size_t end = name.find('/', start);
            if (end == std::string::npos)
                end = name.size();
            if (name.compare(start, end - start, "..") == 0)
                return false;
            start = end + 1;
        }
        return true;
    }

    int m_Descriptor;
    std::uint64_t m_Length;
};

struct OpenAssetRecord
{
    DataAsset* asset;
    std::uint64_t size;
    std::uint64_t position;
};

OpenAssetRecord* RecordOf(FileEntry& entry)
{
    return static_cast<OpenAssetRecord*>(entry.GetOpenFile());
}

bool ReadRecord(OpenAssetRecord* record, std::uint64_t position, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead)
{
    if (record == nullptr || record->asset == nullptr)
        return false;
    const std::uint64_t count = position >= record->size ? 0 : std::min(size, record->size - position);
    if (count != 0 && !record->asset->GetBytes(buffer, position, count))
        return false;
    if (bytesRead != nullptr)
        *bytesRead = count;
    record->position = position + count;
    return true;
}
} // namespace

void SetDataAssetsAvailable(bool available)
{
    s_DataAssetsAvailable = available;
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix)
    : m_Prefix(prefix != nullptr ? prefix : "")
{
}

std::string AssetCatalogFileSystemHandler::AssetNameOf(const char* path) const
{
    const char* p = path != nullptr ? path : "";
    const char* prefix = m_Prefix.c_str();
    while (*p != '\0' && *prefix != '\0' && *p == *prefix)
    {
        ++p;
        ++prefix;
    }
    while (*p == '/')
        ++p;
    return p;
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, std::int32_t mode, std::int32_t)
{
    if (mode != kFileModeRead)
        return false;
    DataAsset* asset = DataAsset::Load(AssetNameOf(entry.GetPath()));
    if (asset == nullptr)
        return false;
    OpenAssetRecord* record = NewLabelledObject<OpenAssetRecord>(kMemFile, OpenAssetRecord{asset, asset->Length(), 0});
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    entry.SetOpenFile(record);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size,
                                           void* buffer, std::uint64_t* bytesRead)
{
    return ReadRecord(RecordOf(entry), position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    OpenAssetRecord* record = RecordOf(entry);
    return record != nullptr && ReadRecord(record, record->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    OpenAssetRecord* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    DeleteLabelledObject(record->asset, kMemFile);
    DeleteLabelledObject(record, kMemFile);
    entry.SetOpenFile(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin)
{
    OpenAssetRecord* record = RecordOf(entry);
    if (record == nullptr || record->asset == nullptr)
        return false;
    std::uint64_t target;
    if (origin == kSeekBegin)
        target = std::uint64_t(offset);
    else if (origin == kSeekCurrent)
        target = record->position + std::uint64_t(offset);
    else if (origin == kSeekEnd)
        target = record->size - std::uint64_t(offset);
    else
        target = 0;
    // A target before the start wraps around and is refused with the rest.
    if (target > record->size)
        return false;
    record->position = target;
    return true;
}

std::uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    OpenAssetRecord* record = RecordOf(entry);
    return record != nullptr ? record->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntry&, std::uint64_t)
{
    return false;
}

std::uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    if (OpenAssetRecord* record = RecordOf(entry))
        return record->size;
    DataAsset* asset = DataAsset::Load(AssetNameOf(entry.GetPath()));
    if (asset == nullptr)
        return 0;
    const std::uint64_t length = asset->Length();
    DeleteLabelledObject(asset, kMemFile);
    return length;
}

bool AssetCatalogFileSystemHandler::Owns(const char* path)
{
    return path != nullptr && StrBeginsWith(path, m_Prefix.c_str());
}

std::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return PathJoin(m_Prefix, path != nullptr ? path : "");
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return Owns(path);
}

const char* AssetCatalogFileSystemHandler::FileName(const char*)
{
    return nullptr;
}

bool AssetCatalogFileSystemHandler::IsDirectory(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::QueryEntryFlag(FileEntry& entry)
{
    return NotSupported(entry);
}

bool AssetCatalogFileSystemHandler::IsSymLink(FileEntry& entry)
{
    return NotSupported(entry);
}

DateTime AssetCatalogFileSystemHandler::ModTime(FileEntry& entry)
{
    NotSupported(entry);
    return DateTime();
}

bool AssetCatalogFileSystemHandler::IsLocked(FileEntry& entry)
{
    return NotSupported(entry);
}

bool AssetCatalogFileSystemHandler::SetFileFlags(FileEntry&, std::uint32_t, std::uint32_t)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateAsFile(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::CreateAsDir(FileEntry&)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Delete(FileEntry&, RecursionMode)
{
    return false;
}

bool AssetCatalogFileSystemHandler::ReadLink(FileEntry& entry, FileEntry&)
{
    return NotSupported(entry);
}

bool AssetCatalogFileSystemHandler::Lock(FileEntry&, std::int32_t)
{
    return true;
}

bool AssetCatalogFileSystemHandler::Copy(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

bool AssetCatalogFileSystemHandler::Move(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

bool AssetCatalogFileSystemHandler::CheckEntryAccess(FileEntry& entry, std::int32_t)
{
    return NotSupported(entry);
}

bool AssetCatalogFileSystemHandler::Enumerate(FileEntry&, FileEnumerationRecords&, RecursionMode, std::uint64_t*,
                                              std::uint32_t)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    DataAsset* asset = DataAsset::Load(AssetNameOf(entry.GetPath()));
    const bool present = asset != nullptr;
    DeleteLabelledObject(asset, kMemFile);
    return present;
}
