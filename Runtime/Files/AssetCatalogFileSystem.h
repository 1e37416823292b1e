#pragma once
// AssetCatalogFileSystemHandler: serves the app bundle's named data assets,
// read-only, under a prefix ("res:" in this system). A path is the prefix, any
// number of '/', then the asset name; opening it for reading gives the
// asset's bytes, everything that would change the catalog answers false.
//
// The data assets are the files of the bundle's "DataAssets" folder, looked up
// by name (names may hold '/' for sub-folders; a name with a ".." part is
// never looked up). On a system without data assets every look-up fails with
// the console line "Asset catalog file system is since iOS9 (path: \"%s\")".
//
// The handler keeps no state but its prefix; each open entry holds its own
// record, used by one thread at a time.

#include "Runtime/Files/FileSystemHandler.h"

#include <string>

// Folder of the data assets inside the main bundle.
inline constexpr const char kDataAssetsFolderName[] = "DataAssets";

class AssetCatalogFileSystemHandler final : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);
    ~AssetCatalogFileSystemHandler() override = default;

    // Read mode only.
    bool Open(FileEntry& entry, std::int32_t mode, std::int32_t flags) override;
    bool ReadAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t position, std::uint64_t size, const void* buffer,
                 std::uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* buffer, std::uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    // kSeekEnd counts back from the size; an unknown origin rewinds to 0.
    bool Seek(FileEntry& entry, std::int64_t offset, std::int32_t origin) override;
    std::uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, std::uint64_t length) override;
    // Of the open record, else of the asset the path names (0 when absent).
    std::uint64_t Size(FileEntry& entry) override;

    bool Owns(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    const char* Name() const override { return "AssetCatalog"; }
    const char* FileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool QueryEntryFlag(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime ModTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDir(FileEntry& entry) override;
    bool Delete(FileEntry& entry, RecursionMode recursion) override;
    bool ReadLink(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, std::int32_t operation) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool CheckEntryAccess(FileEntry& entry, std::int32_t mode) override;
    bool Enumerate(FileEntry& entry, FileEnumerationRecords& records, RecursionMode recursion, std::uint64_t* counter,
                   std::uint32_t flags) override;
    bool Exists(FileEntry& entry) override;

    // The asset name of a path: what follows the prefix and the '/' after it.
    std::string AssetNameOf(const char* path) const;

private:
    std::string m_Prefix;
};

// Stand-in control: whether the system offers data assets (true by default;
// tests turn it off to take the old-system path).
void SetDataAssetsAvailable(bool available);
