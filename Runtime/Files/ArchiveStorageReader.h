#pragma once
// ArchiveStorageReader: one archive file, its header, block table and
// directory, and reads of its uncompressed stream at any offset. Blocks are
// decoded on demand into a small cache shared by every thread that reads:
// a whole decoded block is shared by any number of readers; a streamed
// (LZMA) block is decoded in windows of at most 128 KiB by one reader at a
// time, so sequential reads decode it once with bounded memory.
//
// Locking: the file mutex guards the open count and each positioned read of
// the file; the cache mutex guards the cached-block array and the stamp
// counter. The cache mutex is never held while the file mutex is taken, and
// decoding runs with neither held, protected by the entry's busy word.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IDecompressor;

class ArchiveStorageReader : public ThreadSharedObject
{
public:
    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    // 0 success, 1 read failure, -1 not an acceptable archive or not opened.
    int InitializeFromPath(const char* path, std::uint64_t startOffset);
    int Initialize(const FileEntry& entry, std::uint64_t startOffset);

    bool OpenFile();
    void CloseFile();

    // Reads from the uncompressed stream; true also when fewer bytes than
    // asked were available.
    bool Read(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead);

    bool HasStreamedCompressedBlocks() const;

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocks& GetBlocks() const { return m_Blocks; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }
    const std::vector<std::uint64_t>& GetUncompressedStarts() const { return m_UncompressedStarts; }
    const std::vector<std::uint64_t>& GetStoredStarts() const { return m_StoredStarts; }
    std::uint32_t GetLargestStoredBlock() const { return m_LargestStoredBlock; }
    bool IsDirectoryComplete() const { return m_DirectoryComplete; }
    const std::string& GetNodePathPrefix() const { return m_NodePathPrefix; }
    void SetNodePathPrefix(const char* prefix) { m_NodePathPrefix = prefix != nullptr ? prefix : ""; }
    const char* GetPath() const { return m_Entry.GetPath(); }

    // Diagnostics: how many times a compressed block started decoding from
    // its beginning, and how many entries the cache holds.
    std::uint32_t GetBlockDecodeCount() const { return m_BlockDecodeCount.load(); }
    std::size_t GetCachedBlockCount();

private:
    struct CachedBlock;

    int ReadSections(std::uint64_t start);
    bool BuildTables();
    bool ReadFromBlock(std::uint32_t block, std::uint32_t offsetInBlock, std::uint32_t length, std::uint8_t* out,
                       std::uint32_t* delivered);
    bool ReadStoredBytes(std::uint64_t storedOffset, std::uint64_t length, void* destination,
                         std::uint64_t* bytesRead);
    CachedBlock* FindCachedBlock(std::uint32_t block, std::uint32_t offsetInBlock);
    CachedBlock* AcquireCachedBlock(std::uint32_t block, int* status);
    void AssignCachedBlock(CachedBlock* entry, std::uint32_t block);
    int DecodeWholeBlock(CachedBlock* entry);
    bool StoredBytesInFile(std::uint32_t block);
    // The block's stored bytes the file really holds.
    std::uint64_t StoredBytesAvailable(std::uint32_t block);
    bool DecodedSizeIsPlausible(std::uint32_t block);
    int DecodeBlockInto(std::uint32_t block, std::uint8_t* out);
    int DecodeNextChunk(CachedBlock* entry);
    void ReleaseCachedBlock(CachedBlock* entry);
    void FreeCachedBlocks();
    IDecompressor* GetDecoder(std::uint32_t type);
    void FeedDirectoryData(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t size);
    bool ParseDirectory(const std::uint8_t* bytes, std::uint64_t size);

    ArchiveHeader m_Header;
    ArchiveDataHash m_DataHash = {};
    ArchiveBlocks m_Blocks;
    ArchiveNodes m_Nodes;
    std::vector<std::uint64_t> m_UncompressedStarts;
    std::vector<std::uint64_t> m_StoredStarts;
    std::uint32_t m_LargestStoredBlock = 0x20000;
    std::vector<std::uint8_t> m_DirectoryAccumulator;
    bool m_HasDirectoryAccumulator = false;
    std::atomic<bool> m_DirectoryComplete{false};
    Mutex m_DirectoryMutex;
    FileEntry m_Entry;
    FileAccessor m_File;
    std::uint64_t m_DataStart = 0;
    std::int32_t m_OpenCount = 0;
    Mutex m_FileMutex;
    std::string m_NodePathPrefix;
    bool m_SkipLegacyLength = false;
    std::vector<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    std::int32_t m_NextStamp = 0;
    std::atomic<IDecompressor*> m_Decoders[5] = {};
    Mutex m_DecoderMutex;
    std::atomic<std::uint32_t> m_BlockDecodeCount{0};
};
