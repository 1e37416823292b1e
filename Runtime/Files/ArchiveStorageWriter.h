#pragma once
// ArchiveStorageWriter: writes an archive in the current layout. The caller
// creates it on a path, begins blocks (chunked: each chunk compressed on its
// own; streamed: one continuous compressed stream), adds the uncompressed
// bytes in order, adds the nodes that describe them and finishes. With the
// blocks info after the header the data goes to "<path>.tmp" first and is
// copied behind the section by Finish; a failed Finish, or a writer
// destroyed before finishing, removes that temporary file. Chunks above
// 4294967295 bytes are refused (a block entry's sizes are 32-bit). One thread
// at a time.

#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/FileAccessor.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ICompressor;

class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    bool Create(const char* path, bool blocksInfoAfterHeader);
    bool BeginBlock(bool streamed, std::uint32_t type, std::uint32_t level, std::uint64_t chunkSize);
    bool BeginChunkedBlock(std::uint32_t type, std::uint32_t level, std::uint64_t chunkSize)
    {
        return BeginBlock(false, type, level, chunkSize);
    }
    bool BeginStreamedBlock(std::uint32_t type, std::uint32_t level)
    {
        return BeginBlock(true, type, level, 4294967295u);
    }
    bool AddData(const void* bytes, std::uint64_t length);
    bool AddNode(const char* path, std::uint32_t flags, std::uint64_t offset, std::uint64_t size);
    bool EndBlock(bool final);
    // checksum: CRC-32 of the uncompressed bytes with the blocks info after
    // the header, else 0. May be null.
    bool Finish(std::uint32_t* checksum);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocks& GetBlocks() const { return m_Blocks; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }
    // Bytes waiting in the input buffer (chunked blocks).
    std::uint64_t GetBufferedSize() const { return m_InputSize; }

private:
    bool CheckBlockBegun();
    bool WriteChunk();
    bool WriteStreamData(bool final);
    bool WriteBlocksInfoAndDirectory();
    bool WriteBytes(const void* bytes, std::uint64_t size);
    void ReleaseCompressor();
    void Error(const char* format) const;
    // Logs (unless format is null), closes the file and removes the
    // temporary file; false.
    bool FailFinish(const char* format);
    void RemoveTemporaryFile();
    const std::uint8_t* InputData() const { return m_InputBorrowed != nullptr ? m_InputBorrowed : m_Input.data(); }

    std::string m_Path;
    FileAccessor m_File;
    std::set<std::string> m_NodeNames;
    ArchiveHeader m_Header;
    ArchiveBlocks m_Blocks;
    ArchiveNodes m_Nodes;
    std::uint64_t m_UncompressedWritten = 0;
    std::uint64_t m_StoredWritten = 0;
    std::uint32_t m_Checksum = 0;
    bool m_KeepChecksum = false;
    std::uint32_t m_Level = 5;
    std::uint64_t m_ChunkSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    // The bytes waiting to be compressed: the owned buffer, or the caller's
    // memory when a whole chunk or a stream piece is handed through.
    std::vector<std::uint8_t> m_Input;
    const std::uint8_t* m_InputBorrowed = nullptr;
    std::uint64_t m_InputSize = 0;
    std::vector<std::uint8_t> m_Output;
    ArchiveBlockEntry m_CurrentBlock;
    bool m_BlockBegun = false;
    bool m_Streamed = false;
    // "<path>.tmp" exists and belongs to this writer.
    bool m_TemporaryPending = false;
};
