/*
 * Turns uncompressed bytes into an archive file: AddData feeds the current block, WriteChunk or
 * WriteStreamData compresses and writes it, and each finished piece leaves an entry in m_Blocks.
 * Finish then serializes those entries and the nodes into one section, places it before or after
 * the data, and writes the header last. Create must come first, then BeginBlock before data is
 * added. A null m_Compressor means bytes are stored as they are. m_StoredWritten totals the block
 * bytes written, and Finish checks both the copied data and the final file size against it.
 */
#include "Runtime/Files/ArchiveStorageWriter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr std::uint64_t kMaxBlockSize = 0xFFFFFFFFu;
// Output space for one compressor pass of a streamed block; WriteStreamData empties it to the file
// after each pass, so memory stays bounded whatever the stream's length.
constexpr std::uint64_t kStreamOutputSize = 131072;
constexpr std::uint64_t kCopyPieceSize = 32768;
constexpr std::uint32_t kSectionLevel = 5;

// __FILE__ and __LINE__ expand here, so each entry reports this helper's position, not the
// caller's. The message text has to tell failures apart.
void LogWriterError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter() = default;

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    ReleaseCompressor();
    // Until Finish reopens m_File on the final path, it may be the temporary file itself, so it is
    // closed before the removal below.
    if (m_File.IsOpened())
        m_File.Close();
    // An archive that was never finished leaves no temporary file behind.
    if (m_TemporaryPending)
        RemoveTemporaryFile();
}

void ArchiveStorageWriter::RemoveTemporaryFile()
{
    // Cleared before the delete, so the destructor or FailFinish does not remove the same file a
    // second time.
    m_TemporaryPending = false;
    const std::string temporaryPath = m_Path + ".tmp";
    GetFileSystem().DeletePath(temporaryPath.c_str(), RecursionMode::Recursive);
}

// Returns false so that Finish can clean up and leave in one statement. A null format means the
// caller has already logged a more detailed message.
bool ArchiveStorageWriter::FailFinish(const char* format)
{
    if (format != nullptr)
        Error(format);
    if (m_File.IsOpened())
        m_File.Close();
    if (m_TemporaryPending)
        RemoveTemporaryFile();
    return false;
}

// The format is used with the archive path as its single argument, so it must hold exactly one %s
// and no other conversion. Messages beyond 1199 characters are cut off.
void ArchiveStorageWriter::Error(const char* format) const
{
    char message[1200];
    std::snprintf(message, sizeof(message), format, m_Path.c_str());
    LogWriterError(message);
}

void ArchiveStorageWriter::ReleaseCompressor()
{
    // The stream state is handed back to the compressor that made it, so this has to happen before
    // the compressor is destroyed.
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->DestroyStreamState(m_StreamState);
    m_StreamState = nullptr;
    DestroyCompressor(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

bool ArchiveStorageWriter::WriteBytes(const void* bytes, std::uint64_t size)
{
    std::uint64_t written = 0;
    // A write that succeeds but stores fewer bytes counts as a failure; otherwise the block sizes
    // recorded afterwards would not match the file.
    return m_File.Write(size, bytes, &written) && written == size;
}

bool ArchiveStorageWriter::Create(const char* path, bool blocksInfoAfterHeader)
{
    m_Path = path;
    m_NodeNames.clear();
    m_Blocks.clear();
    m_Nodes.clear();
    m_UncompressedWritten = 0;
    m_StoredWritten = 0;
    // The flag chosen here drives the rest of the layout: Finish reads it back to decide whether
    // data must be copied from the temporary file.
    m_Header.flags = blocksInfoAfterHeader ? (m_Header.flags & ~kArchiveBlocksInfoAtEnd)
                                           : (m_Header.flags | kArchiveBlocksInfoAtEnd);
    m_KeepChecksum = blocksInfoAfterHeader;
    m_Checksum = blocksInfoAfterHeader ? CRC32Init() : 0;

    const std::string filePath = blocksInfoAfterHeader ? m_Path + ".tmp" : m_Path;
    if (m_File.IsOpened())
        m_File.Close();
    if (m_TemporaryPending)
        RemoveTemporaryFile();
    if (!m_File.Open(filePath.c_str(), kFileModeWrite, 0))
    {
        char message[1200];
        std::snprintf(message, sizeof(message), "Unable to open archive file for writing: '%s'", filePath.c_str());
        LogWriterError(message);
        return false;
    }
    // With the blocks info at the end, data goes straight into the final file. The header's space
    // is reserved now and the position moved behind it, so blocks never land where Finish later
    // writes the header.
    if (!blocksInfoAfterHeader &&
        (!m_File.SetLength(GetHeaderSize(m_Header)) || !m_File.Seek(0, kSeekEnd)))
    {
        Error("Unable to reserve header in the archive file: '%s'");
        return false;
    }
    m_TemporaryPending = blocksInfoAfterHeader;
    return true;
}

bool ArchiveStorageWriter::CheckBlockBegun()
{
    if (m_BlockBegun)
        return true;
    Error("BeginBlock must be called before adding any data to the archive '%s'!");
    return false;
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, std::uint32_t type, std::uint32_t level, std::uint64_t chunkSize)
{
    // Starting a block implicitly ends the one still open, which flushes a partial chunk or
    // finishes the stream under the old settings before any are replaced.
    if (m_BlockBegun && !EndBlock(true))
        return false;
    // A chunk becomes one block entry, whose sizes are 32-bit.
    if (!streamed && (chunkSize == 0 || chunkSize > kMaxBlockSize))
    {
        char message[1300];
        std::snprintf(message, sizeof(message), "Chunk size %llu for the archive '%s' is not between 1 and %llu",
                      static_cast<unsigned long long>(chunkSize), m_Path.c_str(),
                      static_cast<unsigned long long>(kMaxBlockSize));
        LogWriterError(message);
        return false;
    }

    // A compressor of the right type is reused across blocks, but a streamed block needs a fresh
    // stream state, since each block must decode without the stream before it. For a change to
    // kCompressionNone the release leaves m_Compressor null, and nothing is created below.
    if (m_Compressor != nullptr && m_Compressor->GetCompressionType() != type)
        ReleaseCompressor();
    else if (m_Compressor != nullptr && streamed)
    {
        if (m_StreamState != nullptr)
            m_Compressor->DestroyStreamState(m_StreamState);
        m_StreamState = nullptr;
        if (!m_Compressor->CreateStreamState(&m_StreamState, level))
            m_StreamState = nullptr;
    }

    m_ChunkSize = chunkSize;
    m_Level = level;
    if (type != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(type, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    // Reached without a state when the compressor is new, was last used for chunks only, or the
    // attempt above failed.
    if (streamed && m_Compressor != nullptr && m_StreamState == nullptr &&
        !m_Compressor->CreateStreamState(&m_StreamState, level))
    {
        m_StreamState = nullptr;
        return false;
    }

    // For chunks this entry is only a template whose flags WriteChunk copies; for a streamed block
    // it also accumulates the sizes until the stream is finished.
    m_CurrentBlock = ArchiveBlockEntry();
    m_CurrentBlock.flags = std::uint16_t((type & kBlockCompressionMask) | (streamed ? kBlockStreamed : 0));
    m_Streamed = streamed;
    m_BlockBegun = true;
    return true;
}

bool ArchiveStorageWriter::AddData(const void* bytes, std::uint64_t length)
{
    if (!CheckBlockBegun())
        return false;
    const std::uint8_t* source = static_cast<const std::uint8_t*>(bytes);

    if (m_Streamed)
    {
        // Streamed data is compressed within the AddData call that brings it, so nothing may be
        // waiting in the buffer here.
        if (m_InputSize != 0)
        {
            Error("Compression buffer must not be used for the streamed block!");
            return false;
        }
        while (length > 0)
        {
            // A block entry holds at most 4 GiB - 1: what does not fit goes
            // into a new block of the same kind.
            const std::uint64_t room = kMaxBlockSize - m_CurrentBlock.uncompressedSize;
            const std::uint64_t piece = std::min(length, room);
            m_InputBorrowed = source;
            m_InputSize = piece;
            // True only when bytes remain beyond this block. With 295 bytes of room and 1000
            // given, 295 finish this block and 705 go into the next. A piece that fills the room
            // exactly leaves the block open; the next call then sends an empty final piece first.
            const bool final = piece < length;
            const bool ok = WriteStreamData(final);
            // The caller's memory is borrowed only for the duration of the call, so the pointer is
            // dropped even when writing failed.
            m_InputBorrowed = nullptr;
            m_InputSize = 0;
            if (!ok)
                return false;
            source += piece;
            length -= piece;
            if (final && !BeginBlock(true, m_CurrentBlock.flags & kBlockCompressionMask, m_Level, kMaxBlockSize))
                return false;
        }
        return true;
    }

    while (length > 0)
    {
        // Whole chunks are compressed directly from the caller's memory without a copy. This
        // requires an empty buffer: bytes already waiting come earlier in the stream and must be
        // written first.
        if (m_InputSize == 0 && length >= m_ChunkSize)
        {
            m_InputBorrowed = source;
            m_InputSize = m_ChunkSize;
            const bool ok = WriteChunk();
            m_InputBorrowed = nullptr;
            m_InputSize = 0;
            if (!ok)
                return false;
            source += m_ChunkSize;
            length -= m_ChunkSize;
            continue;
        }
        // Takes only what completes the current chunk. With a chunk size of 100 and 70 bytes
        // waiting, adding 50 copies 30, writes the chunk, and the loop buffers the other 20.
        const std::uint64_t count = std::min(length, m_ChunkSize - m_InputSize);
        // The buffer grows with the bytes given, not to the chunk size at
        // once: a large chunk over a small input stays small.
        if (m_Input.size() < m_InputSize + count)
            m_Input.resize(std::size_t(std::min(m_ChunkSize, std::max<std::uint64_t>(m_InputSize + count,
                                                                                      2 * m_Input.size()))));
        std::memcpy(m_Input.data() + m_InputSize, source, count);
        m_InputSize += count;
        source += count;
        length -= count;
        if (m_InputSize == m_ChunkSize)
        {
            const bool ok = WriteChunk();
            // The buffer counts as empty even after a failed write, so those bytes are not tried
            // again.
            m_InputSize = 0;
            if (!ok)
                return false;
        }
    }
    return true;
}

bool ArchiveStorageWriter::AddNode(const char* path, std::uint32_t flags, std::uint64_t offset, std::uint64_t size)
{
    char message[2400];
    // The insert doubles as the duplicate test; on a duplicate the name stays, because it belongs
    // to the earlier node.
    if (!m_NodeNames.insert(path).second)
    {
        std::snprintf(message, sizeof(message), "Node '%s' already exists in the archive", path);
        LogWriterError(message);
        return false;
    }
    for (const ArchiveNodeEntry& node : m_Nodes)
    {
        // Ranges are half-open: beside a node covering 0 to 100, one at offset 100 is accepted and
        // one at 99 with size 10 is refused. An empty node is refused only strictly inside
        // another.
        if (node.offset < offset + size && offset < node.offset + node.size)
        {
            // The name was inserted before this check, so it is taken out again; otherwise a later
            // attempt with a corrected range would be reported as a duplicate.
            m_NodeNames.erase(path);
            std::snprintf(message, sizeof(message), "Node '%s' overlaps with existing node '%s' in the archive", path,
                          node.path.c_str());
            LogWriterError(message);
            return false;
        }
    }
    ArchiveNodeEntry node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(std::move(node));
    return true;
}

// With final false, a chunked block writes its partial chunk early and stays open for more data,
// while a streamed block does nothing, as its input is already consumed. With final true,
// BeginBlock is needed before more data.
bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!CheckBlockBegun())
        return false;
    bool ok = true;
    if (!m_Streamed)
    {
        ok = WriteChunk();
        m_InputSize = 0;
    }
    else
    {
        ok = WriteStreamData(final);
    }
    if (final)
        m_BlockBegun = false;
    return ok;
}

bool ArchiveStorageWriter::WriteChunk()
{
    // No input produces no block entry, so ending a chunked block right after a full chunk adds
    // nothing.
    if (m_InputSize == 0)
        return true;
    const std::uint8_t* input = InputData();
    // Taken over the uncompressed bytes in the order they were added, so the result does not
    // depend on how well chunks compress.
    if (m_KeepChecksum)
        m_Checksum = CRC32Update(m_Checksum, input, std::size_t(m_InputSize));

    std::uint16_t type = m_CurrentBlock.flags & kBlockCompressionMask;
    const void* stored = input;
    std::uint64_t storedSize = m_InputSize;
    if (m_Compressor != nullptr)
    {
        if (m_Output.size() < m_InputSize)
            m_Output.resize(m_InputSize);
        std::uint64_t compressedSize = m_InputSize;
        // Compression must save at least one byte. A 1000-byte chunk that compresses to 1000 or
        // fails to compress is stored raw.
        if (m_Compressor->Compress(input, m_InputSize, m_Output.data(), &compressedSize, m_Level) &&
            compressedSize < m_InputSize)
        {
            stored = m_Output.data();
            storedSize = compressedSize;
        }
        else
        {
            // Changes only this chunk's entry. m_CurrentBlock keeps the requested type, so the
            // next chunk is tried with the compressor again.
            type = kCompressionNone;
        }
    }
    if (!WriteBytes(stored, storedSize))
    {
        Error("Failed to write compressed chunk to the archive '%s'!");
        return false;
    }
    ArchiveBlockEntry block;
    block.uncompressedSize = std::uint32_t(m_InputSize);
    block.storedSize = std::uint32_t(storedSize);
    block.flags = std::uint16_t((m_CurrentBlock.flags & ~kBlockCompressionMask) | type);
    m_Blocks.push_back(block);
    m_UncompressedWritten += m_InputSize;
    m_StoredWritten += storedSize;
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.storedSize = 0;
    return true;
}

bool ArchiveStorageWriter::WriteStreamData(bool final)
{
    // An empty final call must go on: the compressor may still hold output, and the block's entry
    // has yet to be recorded.
    if (m_InputSize == 0 && !final)
        return true;
    const std::uint8_t* input = InputData();
    if (m_KeepChecksum && m_InputSize != 0)
        m_Checksum = CRC32Update(m_Checksum, input, std::size_t(m_InputSize));

    std::uint64_t storedBytes = 0;
    if (m_Compressor != nullptr)
    {
        m_Output.resize(kStreamOutputSize);
        std::uint64_t consumed = 0;
        for (;;)
        {
            // Both sizes go in as the amount available and come back as the amount consumed or
            // produced, so they are set anew on each pass.
            std::uint64_t inSize = m_InputSize - consumed;
            std::uint64_t outSize = m_Output.size();
            const bool last = final;
            if (!m_Compressor->CompressStream(m_StreamState, input + consumed, &inSize, m_Output.data(), &outSize,
                                              last))
            {
                Error("Failed to compress stream when creating archive '%s'!");
                return false;
            }
            if (outSize != 0 && !WriteBytes(m_Output.data(), outSize))
            {
                Error("Failed to write compressed stream to the archive '%s'!");
                return false;
            }
            consumed += inSize;
            storedBytes += outSize;
            if (!final && consumed >= m_InputSize)
                break;
            // Consuming all input is not enough to finish, because the compressor may have more to
            // emit than one pass holds: 300000 remaining bytes could leave as 131072, 131072 and
            // 37856. The stream ends at a pass that moves nothing either way.
            if (final && inSize == 0 && outSize == 0)
                break;
        }
    }
    else if (m_InputSize != 0)
    {
        if (!WriteBytes(input, m_InputSize))
        {
            Error("Failed to write compressed stream to the archive '%s'!");
            return false;
        }
        storedBytes = m_InputSize;
    }

    m_UncompressedWritten += m_InputSize;
    m_StoredWritten += storedBytes;
    m_CurrentBlock.uncompressedSize += std::uint32_t(m_InputSize);
    m_CurrentBlock.storedSize += std::uint32_t(storedBytes);
    // A block that neither took nor produced bytes leaves no entry. Stored bytes alone still need
    // one, for instance an end marker of an empty stream, or the stored positions of later blocks
    // would shift.
    if (final && (m_CurrentBlock.uncompressedSize != 0 || m_CurrentBlock.storedSize != 0))
    {
        m_Blocks.push_back(m_CurrentBlock);
        m_CurrentBlock.uncompressedSize = 0;
        m_CurrentBlock.storedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::WriteBlocksInfoAndDirectory()
{
    // Blocks info and directory are built in memory as one section, because they are compressed
    // together and the header needs both sizes of the result.
    ArchiveMemoryStream section;
    if (!WriteBlocksInfo(section, m_Blocks) || !WriteDirectory(section, m_Nodes))
        return false;
    const std::vector<std::uint8_t>& bytes = section.Written();

    const void* stored = bytes.data();
    std::uint64_t storedSize = bytes.size();
    std::vector<std::uint8_t> compressed;
    bool isCompressed = false;
    if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemTempAlloc))
    {
        compressed.resize(bytes.size());
        std::uint64_t compressedSize = compressed.size();
        // As with chunks, the compressed form is used only if it is smaller; otherwise the raw
        // section is written and the header's compression bits stay zero.
        if (compressor->Compress(bytes.data(), bytes.size(), compressed.data(), &compressedSize, kSectionLevel) &&
            compressedSize < bytes.size())
        {
            stored = compressed.data();
            storedSize = compressedSize;
            isCompressed = true;
        }
        DestroyCompressor(compressor, kMemTempAlloc);
    }
    if (!WriteBytes(stored, storedSize))
        return false;
    // Rebuilt rather than added to: the placement flag is the only earlier bit kept, so the
    // compression type describes this section alone, not the data blocks.
    m_Header.flags = (m_Header.flags & kArchiveBlocksInfoAtEnd) | kArchiveDirectoryWithBlocksInfo |
                     (isCompressed ? std::uint32_t(kCompressionLz4HC) : 0u);
    m_Header.blocksInfoStoredSize = std::uint32_t(storedSize);
    m_Header.blocksInfoFullSize = std::uint32_t(bytes.size());
    m_Header.archiveSize = storedSize + GetHeaderSize(m_Header) + m_StoredWritten;
    return true;
}

bool ArchiveStorageWriter::Finish(std::uint32_t* checksum)
{
    // The last block must be flushed first, since it can still add an entry to m_Blocks and bytes
    // to m_StoredWritten, both of which the section and header depend on.
    if (m_BlockBegun && !EndBlock(true))
        return FailFinish("Unable to process final block of to archive file: '%s'");

    const bool afterHeader = (m_Header.flags & kArchiveBlocksInfoAtEnd) == 0;
    const std::string temporaryPath = m_Path + ".tmp";
    if (afterHeader)
    {
        // m_File switches from the temporary file to the final path here, so the section and the
        // copied data written below go to the archive itself.
        if (!m_File.Close())
            return FailFinish("Failed to close temporary archive file: '%s'");
        if (!m_File.Open(m_Path.c_str(), kFileModeWrite, 0))
            return FailFinish("Unable to open final archive file for writing: %s");
        if (!m_File.SetLength(GetHeaderSize(m_Header)) || !m_File.Seek(0, kSeekEnd))
            return FailFinish("Unable to reserve header in the archive file: '%s'");
        m_Checksum = CRC32Finalize(m_Checksum);
    }

    // The position is already right for both layouts: behind the data, or directly behind the
    // reserved header with the data still to be copied.
    if (!WriteBlocksInfoAndDirectory())
        return FailFinish("Unable to write directory to archive file: '%s'");

    if (afterHeader)
    {
        FileAccessor temporary;
        if (!temporary.Open(temporaryPath.c_str(), kFileModeRead, 0))
            return FailFinish("Unable to open temporary archive file for reading: '%s'");
        std::vector<std::uint8_t> piece(kCopyPieceSize);
        std::uint64_t copied = 0;
        for (;;)
        {
            std::uint64_t got = 0;
            // End of file, a read error and a failed write all leave the loop the same way; the
            // comparison of copied with m_StoredWritten below tells a complete copy from a broken
            // one.
            if (!temporary.Read(piece.size(), piece.data(), &got) || got == 0)
                break;
            if (!WriteBytes(piece.data(), got))
                break;
            copied += got;
        }
        temporary.Close();
        if (copied != m_StoredWritten)
            return FailFinish("Copying data failed when creating archive file: '%s'");
        RemoveTemporaryFile();
    }

    // The header can be written only now, into the space reserved at the start, because its sizes
    // and flags were settled while writing the section.
    if (!m_File.Seek(0, kSeekBegin))
        return FailFinish("Unable to seek archive file: '%s'");
    ArchiveFileStream stream(m_File);
    if (!WriteArchiveHeader(stream, m_Header))
        return FailFinish("Unable to write header to archive file: '%s'");
    // Header, section and stored blocks must account for the whole file. With a header of, say, 64
    // bytes, a 200-byte section and 1000 stored bytes, anything other than 1264 fails.
    const std::uint64_t expected = m_StoredWritten + GetHeaderSize(m_Header) + m_Header.blocksInfoStoredSize;
    const std::uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        char message[1400];
        std::snprintf(message, sizeof(message), "Mismatching archive size: '%s'. Expected %llu, got %llu",
                      m_Path.c_str(), static_cast<unsigned long long>(expected),
                      static_cast<unsigned long long>(actual));
        LogWriterError(message);
        return FailFinish(nullptr);
    }
    if (!m_File.Close())
        return FailFinish("Failed to close archive file: '%s'");
    if (checksum != nullptr)
        *checksum = afterHeader ? m_Checksum : 0;
    return true;
}
