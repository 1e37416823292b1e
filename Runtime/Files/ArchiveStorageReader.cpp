/*
 * Serves reads at any offset of an archive's uncompressed stream by decoding just the blocks that
 * cover the range. Initialize opens the file, reads its sections and builds tables of block
 * starts; Read looks up the block there and has ReadFromBlock deliver each piece from the file,
 * from a decode into the caller's buffer, or from a cache of decoded blocks and windows. Separate
 * mutexes guard file, cache, decoders and directory, while an entry's busy word and reader count
 * protect its bytes outside the cache mutex. Where the directory lies in the stream itself, Read
 * also feeds delivered bytes to its parser.
 */
#include "Runtime/Files/ArchiveStorageReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/FilesMemoryInternal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Marks a cache entry that holds no block. FindCachedBlock compares block numbers only, so an
// entry whose first decode failed must carry this value to stay unmatched.
constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
// Decoded bytes kept at a time for a windowed block. A block of 200000 bytes passes through two
// windows, 131072 and then 68928 bytes.
constexpr std::uint32_t kStreamWindowSize = 131072;
constexpr std::uint32_t kStreamReadSize = 131072;
// Floor for m_LargestStoredBlock, which holds even when the archive has no blocks or only small
// ones.
constexpr std::uint32_t kMinLargestStoredBlock = 0x20000;
// A compressed blocks-info section larger than this is taken for damage:
// it would describe millions of nodes.
constexpr std::uint32_t kMaxCompressedBlocksInfoSize = 64u << 20;
// Prefix of an "OrvanWeb" stream that precedes its 8 skipped bytes.
constexpr std::uint64_t kLegacyKeptPrefix = 5;
// Length of the gap in the file after the kept prefix. Stored offsets are counted as if these
// bytes did not exist, and ReadStoredBytes adds them back.
constexpr std::uint64_t kLegacySkippedLength = 8;

// The format must hold exactly one %s, which receives the path.
void LogArchiveError(const char* format, const char* path)
{
    // snprintf cuts a longer text to fit and still ends it with NUL, so a very long path shortens
    // the message.
    char message[1200];
    std::snprintf(message, sizeof(message), format, path);
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

void LogBlockError(const char* what, const char* path, std::uint32_t block, std::uint64_t size)
{
    char message[1300];
    std::snprintf(message, sizeof(message), "Archive: '%s' block %u %s (%llu bytes)", path, block, what,
                  static_cast<unsigned long long>(size));
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Above this decoded size an LZMA block is decoded in windows like a streamed
// one: the size comes from the file, and no ratio bounds what LZMA may claim,
// so a 200-byte block could otherwise ask for 4 GiB at once.
constexpr std::uint32_t kMaxWholeDecodeSize = 16u << 20;

// Decides between the two cache protocols: a windowed entry keeps its busy word set for as long as
// a thread uses it, a whole-block entry only while it is decoded. Find, acquire, assign and
// release each ask again, so the answer for a block must not change once reads have begun.
bool DecodesInWindows(const ArchiveBlockEntry& block)
{
    if (block.flags & kBlockStreamed)
        return true;
    // Equal sizes mean the bytes are stored raw and need no decoder, so such a block stays whole.
    // An LZMA block of exactly 16 MiB is also decoded whole; one byte more puts it in windows.
    return (block.flags & kBlockCompressionMask) == kCompressionLzma && block.storedSize != block.uncompressedSize &&
           block.uncompressedSize > kMaxWholeDecodeSize;
}

// The largest output an LZ4 block of this stored size can decode to.
std::uint64_t Lz4MaxDecodedSize(std::uint64_t storedSize)
{
    // In LZ4 a length grows by at most 255 for each further stored byte. Ten stored bytes thus
    // bound the output at 2566. The 64-bit type keeps the product of any 32-bit stored size from
    // overflowing.
    return storedSize * 255 + 16;
}

// An LZMA stream cannot decode to more than about 7,100 times its size: the
// cheapest symbol, a repeated 273-byte match, takes 14 coder decisions of at
// least 0.022 bits each. Twice that bounds the output, and so the history,
// any valid block can have.
constexpr std::uint64_t kMaxLzmaExpansion = 1u << 14;

// A stream decoder allocates the dictionary its properties declare, up to
// 4 GiB. No match can reach further back than the block's own output, and
// the output is bounded by the stored bytes the file holds, so a dictionary
// of that size decodes the same bytes with bounded memory.
void LimitLzmaDictionary(std::uint8_t* input, std::size_t inputSize, std::uint32_t uncompressedSize,
                         std::uint64_t storedBytes)
{
    constexpr std::uint64_t kMinDictionary = 1u << 12;
    // An LZMA stream opens with one properties byte and a four-byte little-endian dictionary size.
    // A shorter first piece has no complete field to change.
    if (inputSize < 5)
        return;
    const std::uint32_t declared = std::uint32_t(input[1]) | (std::uint32_t(input[2]) << 8) |
                                   (std::uint32_t(input[3]) << 16) | (std::uint32_t(input[4]) << 24);
    // With 1000 stored bytes and a claimed 32 MiB of output, 1000 * 16384 = 16384000 is the
    // smaller bound, so a declared 64 MiB dictionary is rewritten to 16384000. The minimum with a
    // 32-bit size also makes the cast below lossless.
    const std::uint64_t reachable = std::min<std::uint64_t>(uncompressedSize, storedBytes * kMaxLzmaExpansion);
    const std::uint32_t limit = std::uint32_t(std::max(reachable, kMinDictionary));
    // The dictionary is only ever lowered. Raising it would cost memory and change no decoded
    // byte.
    if (declared <= limit)
        return;
    input[1] = std::uint8_t(limit);
    input[2] = std::uint8_t(limit >> 8);
    input[3] = std::uint8_t(limit >> 16);
    input[4] = std::uint8_t(limit >> 24);
}

// Checks each node against the stream's length, so a later read of a node cannot start or end
// outside the blocks.
bool NodesFitStream(const ArchiveNodes& nodes, std::uint64_t streamSize)
{
    for (const ArchiveNodeEntry& node : nodes)
    {
        // Subtracting avoids a sum that could wrap. With a stream of 100, offset 90 and size 2^64
        // - 1, the sum would come out as 89 and pass, while 100 - 90 = 10 rejects it.
        if (node.offset > streamSize || node.size > streamSize - node.offset)
            return false;
    }
    return true;
}
} // namespace

namespace
{
// Bytes whose growth does not clear them: decoded and stored bytes are
// written in full before they are read, and clearing 128 KiB per block would
// cost a tenth of an LZ4 decode. Sizes come from the archive, so growing may
// fail instead of ending the process.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    // The buffer owns its allocation, so a copy would free the same memory twice.
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { release(); }

    std::uint8_t* data() { return m_Data; }
    const std::uint8_t* data() const { return m_Data; }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Keeps the allocation, so an entry reused for the next block or window of no greater size
    // allocates nothing.
    void clear() { m_Size = 0; }
    // Keeps the first min(size, n) bytes only when n fits the capacity. False,
    // and empty, when no allocation serves n bytes.
    [[nodiscard]] bool resize(std::size_t n)
    {
        if (n > m_Capacity)
        {
            // Frees the old memory before asking for more, so the two never exist together. The
            // old contents are lost, which is why growth cannot be used to append.
            release();
            m_Data = static_cast<std::uint8_t*>(
                LabelledAlloc(n, 16, kMemFile, kAllocReturnNullOnFailure, __FILE__, __LINE__));
            if (m_Data == nullptr)
                return false;
            m_Capacity = n;
        }
        // Reached without allocating when n fits the capacity. A resize to 0 on a fresh buffer
        // succeeds and leaves data() null.
        m_Size = n;
        return true;
    }
    // Shrinking never allocates.
    void shrink(std::size_t n) { m_Size = std::min(n, m_Size); }
    void release()
    {
        if (m_Data != nullptr)
            LabelledFree(m_Data, kMemFile);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }

private:
    std::uint8_t* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};
} // namespace

// One cache slot, holding either a whole decoded block or the current window of a block decoded in
// order. The block number and stamp change under m_CacheMutex; output, input and stream state
// belong to the thread that set busy. Once a whole block is decoded, several readers may copy from
// output at the same time.
struct ArchiveStorageReader::CachedBlock
{
    std::uint32_t block = kNoBlock;
    // Position within the decoded block of output's first byte. It stays 0 for a whole block and
    // advances by one window at a time otherwise.
    std::uint32_t windowStart = 0;
    ByteBuffer output;
    // Threads using or waiting for the entry. AcquireCachedBlock reassigns an entry only when this
    // is 0, so output cannot change under a thread that is copying from it.
    std::atomic<std::int32_t> readers{0};
    // 1 while one thread has the entry to itself. A whole block drops it after decoding so that
    // others can share the bytes; a windowed block holds it until release, because reading on
    // moves the window.
    std::atomic<std::int32_t> busy{0};
    // Taken from m_NextStamp at each assignment or hit. The lowest stamp among idle entries is the
    // least recently used and is reassigned first.
    std::int32_t stamp = 0;
    void* streamState = nullptr;
    std::uint32_t streamType = 0;  // the type whose decoder made streamState
    ByteBuffer input;
    // Bytes of input the stream decoder has already taken. The next stored piece is read only when
    // this reaches input's size.
    std::uint32_t inputConsumed = 0;
    // Stored bytes of the block read from the file so far, which is also where the next piece
    // starts within the block.
    std::uint32_t storedRead = 0;

    // Never waits: a false result means another thread holds the entry and the caller must pass it
    // over or try elsewhere.
    bool TryClaim()
    {
        std::int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1);
    }
};

ArchiveStorageReader::ArchiveStorageReader() = default;

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Must come before the decoders are destroyed, because each stream state is freed through the
    // decoder of its type.
    FreeCachedBlocks();
    for (std::atomic<IDecompressor*>& decoder : m_Decoders)
        DestroyDecompressor(decoder.exchange(nullptr), kMemFile);
    if (m_File.IsOpened())
        m_File.Close();
}

int ArchiveStorageReader::InitializeFromPath(const char* path, std::uint64_t startOffset)
{
    FileEntry entry(path);
    return Initialize(entry, startOffset);
}

int ArchiveStorageReader::Initialize(const FileEntry& entry, std::uint64_t startOffset)
{
    m_Entry = entry;
    if (!OpenFile())
        return -1;
    // A negative result, meaning bytes that are no acceptable archive, is logged; a short or
    // failed read is left to the caller as 1. Either way the open made above is undone.
    const int result = ReadSections(startOffset);
    if (result != 0)
    {
        if (result < 0)
            LogArchiveError("Unable to read header from archive file: %s", m_Entry.GetPath());
        CloseFile();
        return result;
    }
    return 0;
}

// Opens are counted: the first one opens the file, and later ones only raise the count and report
// whether it is open. Each needs its own CloseFile.
bool ArchiveStorageReader::OpenFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount++ != 0)
        return m_File.IsOpened();
    if (!m_File.Open(m_Entry, kFileModeRead, 0))
    {
        LogArchiveError("Unable to open archive file: %s", m_Entry.GetPath());
        return false;
    }
    return true;
}

void ArchiveStorageReader::CloseFile()
{
    // The cache is freed after the file mutex is released, so the file mutex is never held while
    // the cache mutex is taken here.
    bool closed = false;
    {
        Mutex::AutoLock lock(m_FileMutex);
        if (m_OpenCount > 0 && --m_OpenCount == 0)
        {
            if (m_File.IsOpened())
                m_File.Close();
            closed = true;
        }
    }
    // Nobody reads once the last view is gone, so the cache can go too.
    if (closed)
        FreeCachedBlocks();
}

// Picks the layout by signature, fills the header, block table and, where possible, the nodes,
// then derives the offset tables. Positions in the local stream count from the archive's start,
// while m_DataStart is a position in the file. Returns 0, 1 for short or failed reads, or -1 for
// bytes that are not acceptable.
int ArchiveStorageReader::ReadSections(std::uint64_t start)
{
    ArchiveFileStream stream(m_File, start);
    if (!stream.Seek(0))
        return 1;
    if (ReadArchiveSignature(stream, m_Header) != 0)
        return -1;

    const std::string& signature = m_Header.signature;
    if (signature == kArchiveSignatureLegacy || signature == kArchiveSignatureRaw)
    {
        const int result = ReadLegacyArchive(stream, m_Header, m_Blocks, m_Nodes);
        if (result != 0)
            return result;
        m_DirectoryComplete = true;
    }
    else if (signature == kArchiveSignatureWeb)
    {
        // This layout yields only the block here. m_DirectoryComplete stays false, so the nodes
        // appear later, when Read delivers the start of the stream to FeedDirectoryData.
        const int result = ReadLegacyHeader(stream, m_Header, m_Blocks);
        if (result != 0)
            return result;
    }
    else
    {
        int result = ReadArchiveHeader(stream, m_Header);
        if (result != 0)
            return result;
        const std::int64_t sectionOffset = GetBlocksInfoOffset(m_Header);
        // The offset is negative when the section sits at the end and the header gives no archive
        // size, so there is nowhere to seek to.
        if (sectionOffset < 0)
            return -1;
        if (!stream.Seek(std::uint64_t(sectionOffset)))
            return 1;
        const std::uint64_t available = stream.Size() > std::uint64_t(sectionOffset)
                                            ? stream.Size() - std::uint64_t(sectionOffset)
                                            : 0;
        // Has to precede the allocation below: the size comes from the file, and this bounds it by
        // the bytes really left there.
        if (m_Header.blocksInfoStoredSize > available)
            return 1;

        std::vector<std::uint8_t> stored(m_Header.blocksInfoStoredSize);
        std::uint64_t got = 0;
        if (!stream.Read(stored.data(), stored.size(), &got) || got != stored.size())
            return 1;

        std::vector<std::uint8_t> section;
        const std::uint32_t type = m_Header.flags & kArchiveCompressionMask;
        if (type == kCompressionNone)
        {
            section.swap(stored);
        }
        else
        {
            IDecompressor* decoder = CreateDecompressor(type, kMemTempAlloc);
            if (decoder == nullptr)
                return -1;
            const bool isLz4 = type != kCompressionLzma;
            // Both limits are applied before the output buffer is sized. Each type other than LZMA
            // is held to the LZ4 ratio as well, so a 100-byte section may claim at most 25516
            // bytes.
            if (m_Header.blocksInfoFullSize > kMaxCompressedBlocksInfoSize ||
                (isLz4 && m_Header.blocksInfoFullSize > Lz4MaxDecodedSize(stored.size())))
            {
                DestroyDecompressor(decoder, kMemTempAlloc);
                return -1;
            }
            section.resize(m_Header.blocksInfoFullSize);
            std::uint64_t inSize = stored.size();
            std::uint64_t outSize = section.size();
            const bool decoded = decoder->Decompress(stored.data(), &inSize, section.data(), &outSize);
            DestroyDecompressor(decoder, kMemTempAlloc);
            // A decode that ends early is refused too, since the rest of the section would
            // otherwise be parsed as zeros.
            if (!decoded || outSize != section.size())
                return 1;
        }

        ArchiveMemoryStream sectionStream(section.data(), section.size());
        result = ReadBlocksInfo(sectionStream, m_Header, m_DataHash, m_Blocks);
        if (result != 0)
            return result;
        if (m_Header.flags & kArchiveDirectoryWithBlocksInfo)
        {
            // Goes on in the same stream, so it depends on ReadBlocksInfo having left the position
            // just behind the block table.
            result = ReadDirectory(sectionStream, m_Header, m_Nodes);
            if (result != 0)
                return result;
        }
        m_DirectoryComplete = true;
    }

    if (!BuildTables())
        return -1;
    m_DataStart = start + GetDataOffset(m_Header);
    if (!stream.Seek(GetDataOffset(m_Header)))
        return 1;
    // Takes the 8 skipped bytes out of the first block's stored size and moves its end with it.
    // This has to follow BuildTables, which would otherwise have no start to correct. The test for
    // more than 8 keeps the unsigned subtraction from wrapping.
    if (signature == kArchiveSignatureWeb && !m_Blocks.empty() && m_Blocks[0].storedSize > kLegacySkippedLength)
    {
        m_SkipLegacyLength = true;
        m_Blocks[0].storedSize -= std::uint32_t(kLegacySkippedLength);
        m_StoredStarts[1] -= kLegacySkippedLength;
    }
    return 0;
}

// Turns block sizes into running sums with one more element than there are blocks. Sizes 100 and
// 50 give 0, 100, 150: block i covers starts[i] up to starts[i + 1], and the last element is the
// total, which is 0 for an archive without blocks.
bool ArchiveStorageReader::BuildTables()
{
    m_UncompressedStarts.assign(1, 0);
    m_StoredStarts.assign(1, 0);
    m_UncompressedStarts.reserve(m_Blocks.size() + 1);
    m_StoredStarts.reserve(m_Blocks.size() + 1);
    m_LargestStoredBlock = kMinLargestStoredBlock;
    for (const ArchiveBlockEntry& block : m_Blocks)
    {
        m_UncompressedStarts.push_back(m_UncompressedStarts.back() + block.uncompressedSize);
        m_StoredStarts.push_back(m_StoredStarts.back() + block.storedSize);
        // Blocks flagged as streamed are read in pieces of at most kStreamReadSize, so their full
        // stored size does not count here.
        if (!(block.flags & kBlockStreamed))
            m_LargestStoredBlock = std::max(m_LargestStoredBlock, block.storedSize);
    }
    // Every node must lie inside the stream the blocks make up.
    return !m_DirectoryComplete || NodesFitStream(m_Nodes, m_UncompressedStarts.back());
}

// Looks at the flag alone. Large LZMA blocks that DecodesInWindows sends through windows on
// account of their size are not reported.
bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlockEntry& block : m_Blocks)
    {
        if ((block.flags & kBlockCompressionMask) != 0 && (block.flags & kBlockStreamed))
            return true;
    }
    return false;
}

std::size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Creates each decoder on first use and then shares it between all reading threads. The first load
// avoids the mutex in the usual case; the second, under the mutex, keeps two threads from both
// creating one. A failed creation stores null, so the next call tries again.
IDecompressor* ArchiveStorageReader::GetDecoder(std::uint32_t type)
{
    // The type comes from block flags in the file and can be as high as 63, so it is checked
    // before it indexes the array.
    if (type >= 5)
        return nullptr;
    IDecompressor* decoder = m_Decoders[type].load(std::memory_order_acquire);
    if (decoder != nullptr)
        return decoder;
    Mutex::AutoLock lock(m_DecoderMutex);
    decoder = m_Decoders[type].load(std::memory_order_acquire);
    if (decoder == nullptr)
    {
        decoder = CreateDecompressor(type, kMemFile);
        m_Decoders[type].store(decoder, std::memory_order_release);
    }
    return decoder;
}

// Walks the blocks from the one holding offset and fills the buffer piece by piece. Data that ends
// early still returns true with a smaller *bytesRead, so callers must compare the count. An offset
// at or beyond the stream's end returns false, and a block that fails makes the result false while
// the bytes before it stay counted.
bool ArchiveStorageReader::Read(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_Blocks.empty() || offset >= m_UncompressedStarts.back())
        return false;
    // Finds the first start greater than offset and steps back one. With starts 0, 100, 100, 250
    // and offset 100 that is element 3, hence block 2: the empty block 1 is passed over.
    const auto after = std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.end(), offset);
    std::size_t block = std::size_t(after - m_UncompressedStarts.begin()) - 1;

    // One call delivers at most 4 GiB less one byte; a larger request comes back short.
    std::uint64_t remaining = std::min<std::uint64_t>(size, 0xFFFFFFFFu);
    std::uint64_t delivered = 0;
    std::uint64_t positionInBlock = offset - m_UncompressedStarts[block];
    std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
    bool ok = true;
    while (remaining > 0 && block < m_Blocks.size())
    {
        const std::uint64_t blockSize = m_UncompressedStarts[block + 1] - m_UncompressedStarts[block];
        const std::uint32_t wanted = std::uint32_t(std::min(remaining, blockSize - positionInBlock));
        if (wanted > 0)
        {
            std::uint32_t got = 0;
            if (!ReadFromBlock(std::uint32_t(block), std::uint32_t(positionInBlock), wanted, out + delivered, &got))
            {
                ok = false;
                break;
            }
            delivered += got;
            remaining -= got;
            // A short block ends the read. Going on would place the next block's bytes where the
            // absent ones belong.
            if (got < wanted)
                break;
        }
        ++block;
        positionInBlock = 0;
    }

    // Runs after the copy and only on bytes actually delivered, until the directory has been
    // parsed once.
    if (delivered > 0 && !m_DirectoryComplete.load())
        FeedDirectoryData(offset, out, delivered);
    if (bytesRead != nullptr)
        *bytesRead = delivered;
    return ok;
}

// Reads stored bytes at an offset within the block data and hides the legacy gap. The file mutex
// is held throughout, so reads from several threads take turns. True with a smaller *bytesRead
// means the data ended.
bool ArchiveStorageReader::ReadStoredBytes(std::uint64_t storedOffset, std::uint64_t length, void* destination,
                                           std::uint64_t* bytesRead)
{
    *bytesRead = 0;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    Mutex::AutoLock lock(m_FileMutex);
    if (!m_File.IsOpened())
        return false;
    // A range that starts in the kept prefix may need two reads. For offset 3 and length 10, bytes
    // 3 and 4 come from their own place, then the other 8 are read from 5 + 8 = 13.
    if (m_SkipLegacyLength && storedOffset < kLegacyKeptPrefix)
    {
        const std::uint64_t head = std::min(length, kLegacyKeptPrefix - storedOffset);
        std::uint64_t got = 0;
        if (!m_File.ReadAt(m_DataStart + storedOffset, head, out, &got))
            return false;
        *bytesRead = got;
        // The file ended inside the prefix, so nothing can follow the gap.
        if (got < head)
            return true;
        out += head;
        length -= head;
        storedOffset += head;
    }
    if (length == 0)
        return true;
    const std::uint64_t skip = m_SkipLegacyLength ? kLegacySkippedLength : 0;
    std::uint64_t got = 0;
    if (!m_File.ReadAt(m_DataStart + storedOffset + skip, length, out, &got))
        return false;
    *bytesRead += got;
    return true;
}

// Delivers bytes of one block by the cheapest route. Uncompressed blocks bypass the cache, a
// request for a complete uncached block is decoded into the caller's buffer, and everything else
// is copied from a cache entry. The result is false only for negative statuses; data that ends
// early is true with a smaller *delivered.
bool ArchiveStorageReader::ReadFromBlock(std::uint32_t block, std::uint32_t offsetInBlock, std::uint32_t length,
                                         std::uint8_t* out, std::uint32_t* delivered)
{
    *delivered = 0;
    const ArchiveBlockEntry& entryInfo = m_Blocks[block];
    if ((entryInfo.flags & kBlockCompressionMask) == kCompressionNone)
    {
        std::uint64_t got = 0;
        const bool ok = ReadStoredBytes(m_StoredStarts[block] + offsetInBlock, length, out, &got);
        *delivered = std::uint32_t(got);
        return ok;
    }

    int status = 0;
    CachedBlock* entry = FindCachedBlock(block, offsetInBlock);
    const bool streamed = DecodesInWindows(entryInfo);
    if (entry == nullptr && !streamed && offsetInBlock == 0 && length == entryInfo.uncompressedSize)
    {
        // The caller wants the whole block: decoding into its buffer saves
        // the copy out of the cache, which no later read would use anyway.
        status = DecodeBlockInto(block, out);
        if (status == 0)
            *delivered = length;
        return status >= 0;
    }
    if (entry == nullptr)
        entry = AcquireCachedBlock(block, &status);
    // No entry was kept. Status 1, stored bytes that end early, counts as an empty read rather
    // than a failure.
    if (entry == nullptr)
        return status == 0 || status == 1;

    std::uint64_t position = offsetInBlock;
    std::uint32_t left = length;
    // Decodes forward until the window covers the position. For offset 300000 in a fresh entry,
    // acquiring it decodes 0 to 131072, and two more rounds reach the window from 262144 to
    // 393216.
    while (left > 0)
    {
        const std::uint64_t windowEnd = std::uint64_t(entry->windowStart) + entry->output.size();
        if (position >= entry->windowStart && position < windowEnd)
        {
            const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(left, windowEnd - position));
            std::memcpy(out + *delivered, entry->output.data() + (position - entry->windowStart), count);
            *delivered += count;
            left -= count;
            position += count;
            continue;
        }
        // A whole-block entry already holds everything it will ever have, so decoding further is
        // possible only for windows.
        if (!streamed)
            break;
        status = DecodeNextChunk(entry);
        if (status != 0)
            break;
    }
    ReleaseCachedBlock(entry);
    return status >= 0;
}

// Returns an entry already counted as read by this thread, or null. Windowed entries come back
// with busy set as well. Each entry returned must go to ReleaseCachedBlock.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(std::uint32_t block,
                                                                         std::uint32_t offsetInBlock)
{
    const bool streamed = DecodesInWindows(m_Blocks[block]);
    m_CacheMutex.Lock();
    for (CachedBlock* entry : m_CachedBlocks)
    {
        if (entry->block != block)
            continue;
        if (streamed)
        {
            if (!entry->TryClaim())
                continue;
            // A stream decoder only moves forward, so an entry is of use only if the offset lies
            // in its window or exactly at its end, where the next window starts. Offsets before or
            // further ahead are left to another entry.
            if (entry->block == block && entry->windowStart <= offsetInBlock &&
                offsetInBlock <= entry->windowStart + entry->output.size())
            {
                entry->readers.fetch_add(1);
                entry->stamp = m_NextStamp++;
                m_CacheMutex.Unlock();
                return entry;
            }
            entry->busy.store(0);
            continue;
        }

        // Counted as a reader before the cache mutex is let go, so nobody can
        // reassign the entry while this thread waits for its decoding.
        entry->readers.fetch_add(1);
        m_CacheMutex.Unlock();
        // The thread that decodes the block clears busy when it is done, whether or not it
        // succeeded. The cache mutex is free meanwhile, so other blocks can still be found and
        // acquired.
        while (entry->busy.load() != 0)
            Thread::Sleep(0.01);
        m_CacheMutex.Lock();
        // A failed decode sets the block to kNoBlock before it clears busy, so the waiting thread
        // notices here and the caller starts its own attempt.
        if (entry->block != block)
        {
            entry->readers.fetch_sub(1);
            m_CacheMutex.Unlock();
            return nullptr;
        }
        entry->stamp = m_NextStamp++;
        m_CacheMutex.Unlock();
        return entry;
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Takes the least recently used idle entry, or adds one when all are in use, and decodes the block
// or its first window into it. The cache therefore grows to the number of entries needed at once.
// Decoding runs outside the cache mutex, with busy keeping other threads off the entry. Null means
// nothing was kept, and *status says why.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(std::uint32_t block, int* status)
{
    CachedBlock* chosen = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        for (CachedBlock* entry : m_CachedBlocks)
        {
            if (!entry->TryClaim())
                continue;
            // A whole-block entry being copied from has busy at 0 but readers above 0, so both
            // must be checked. The best candidate so far stays claimed, and is let go only when an
            // older one replaces it.
            if (entry->readers.load() == 0 && (chosen == nullptr || entry->stamp < chosen->stamp))
            {
                if (chosen != nullptr)
                    chosen->busy.store(0);
                chosen = entry;
            }
            else
            {
                entry->busy.store(0);
            }
        }
        if (chosen == nullptr)
        {
            chosen = NewLabelledObject<CachedBlock>(kMemFile);
            chosen->busy.store(1);
            m_CachedBlocks.push_back(chosen);
        }
        // Done before the mutex is released, so another thread wanting the same whole block finds
        // this entry and waits instead of decoding it again.
        AssignCachedBlock(chosen, block);
        chosen->readers.store(1);
    }

    const bool streamed = DecodesInWindows(m_Blocks[block]);
    *status = streamed ? DecodeNextChunk(chosen) : DecodeWholeBlock(chosen);
    // A windowed entry that ran short is still returned, because the bytes decoded before the end
    // can be delivered. A whole block that came up short is dropped.
    if (*status == 0 || (streamed && *status == 1))
    {
        if (!streamed)
            chosen->busy.store(0);
        return chosen;
    }

    Mutex::AutoLock lock(m_CacheMutex);
    // Unmarks the block before busy is cleared; in the other order a waiting thread could take the
    // undecoded bytes for the block.
    AssignCachedBlock(chosen, kNoBlock);
    chosen->readers.fetch_sub(1);
    chosen->busy.store(0);
    return nullptr;
}

// Resets an entry for a new block, or for none with kNoBlock. The caller must hold m_CacheMutex
// and have the entry claimed, since the stream state and buffers are replaced without further
// checks.
void ArchiveStorageReader::AssignCachedBlock(CachedBlock* entry, std::uint32_t block)
{
    const std::uint16_t flags = block != kNoBlock ? m_Blocks[block].flags : 0;
    const std::uint32_t type = flags & kBlockCompressionMask;
    const bool streamedCompressed = block != kNoBlock && DecodesInWindows(m_Blocks[block]) && type != kCompressionNone;
    // A state can be destroyed only by the type of decoder that made it, so it goes when the type
    // changes or the next block needs none. A state of the same type is handed to
    // CreateStreamState again.
    if (entry->streamState != nullptr && (!streamedCompressed || type != entry->streamType))
    {
        if (IDecompressor* old = GetDecoder(entry->streamType))
            old->DestroyStreamState(entry->streamState);
        entry->streamState = nullptr;
    }
    entry->block = block;
    entry->windowStart = 0;
    entry->output.clear();
    if (streamedCompressed)
    {
        IDecompressor* decoder = GetDecoder(type);
        // A failure is not reported here; the null state makes DecodeNextChunk return -1.
        if (decoder != nullptr && !decoder->CreateStreamState(&entry->streamState))
            entry->streamState = nullptr;
        entry->streamType = type;
    }
    entry->input.clear();
    entry->inputConsumed = 0;
    entry->storedRead = 0;
    entry->stamp = m_NextStamp++;
    if (block != kNoBlock && type != kCompressionNone)
        m_BlockDecodeCount.fetch_add(1);
}

// Fills output with the complete block. Returns 0, 1 when the stored bytes end early, -1 when they
// cannot be decoded or memory is lacking, and -2 when reading the file fails.
int ArchiveStorageReader::DecodeWholeBlock(CachedBlock* entry)
{
    const std::uint32_t index = entry->block;
    const ArchiveBlockEntry& block = m_Blocks[index];
    const std::uint32_t type = block.flags & kBlockCompressionMask;
    IDecompressor* decoder = GetDecoder(type);
    entry->windowStart = 0;
    // Comes before any resize, so a damaged stored size cannot ask for a buffer larger than the
    // file.
    if (!StoredBytesInFile(index))
        return 1;
    // Blocks that did not shrink are stored raw even though their flags name a compression type,
    // so equal sizes mean a plain read.
    if (block.storedSize == block.uncompressedSize || (type == kCompressionNone && decoder == nullptr))
    {
        if (!entry->output.resize(block.uncompressedSize))
        {
            LogBlockError("cannot be read: no memory for its bytes", m_Entry.GetPath(), index, block.uncompressedSize);
            return -1;
        }
        std::uint64_t got = 0;
        if (!ReadStoredBytes(m_StoredStarts[index], block.storedSize, entry->output.data(), &got))
            return -2;
        return got == block.storedSize ? 0 : 1;
    }
    // The ratio check precedes the allocation of output, whose size is nothing but a claim in the
    // file.
    if (decoder == nullptr || !DecodedSizeIsPlausible(index))
        return -1;
    if (!entry->input.resize(block.storedSize) || !entry->output.resize(block.uncompressedSize))
    {
        entry->input.release();
        entry->output.release();
        LogBlockError("cannot be decoded: no memory for its bytes", m_Entry.GetPath(), index, block.uncompressedSize);
        return -1;
    }
    std::uint64_t got = 0;
    if (!ReadStoredBytes(m_StoredStarts[index], block.storedSize, entry->input.data(), &got))
        return -2;
    if (got != block.storedSize)
        return 1;
    std::uint64_t inSize = entry->input.size();
    std::uint64_t outSize = entry->output.size();
    const bool decoded = decoder->Decompress(entry->input.data(), &inSize, entry->output.data(), &outSize);
    entry->input.clear();
    if (!decoded || outSize != block.uncompressedSize)
        return -1;
    return 0;
}

bool ArchiveStorageReader::StoredBytesInFile(std::uint32_t index)
{
    // A stored size beyond the end of the file can only be read short; it
    // must not size a buffer.
    Mutex::AutoLock lock(m_FileMutex);
    const std::uint64_t fileSize = m_File.IsOpened() ? m_File.Size() : 0;
    const std::uint64_t start = m_DataStart + m_StoredStarts[index];
    return start <= fileSize && m_Blocks[index].storedSize <= fileSize - start;
}

// Like StoredBytesInFile, but tells how many of the block's stored bytes exist. A block of 1000
// bytes that starts 300 before the file's end gives 300, and one that starts beyond the end gives
// 0. LimitLzmaDictionary bases its bound on this.
std::uint64_t ArchiveStorageReader::StoredBytesAvailable(std::uint32_t index)
{
    Mutex::AutoLock lock(m_FileMutex);
    const std::uint64_t fileSize = m_File.IsOpened() ? m_File.Size() : 0;
    const std::uint64_t start = m_DataStart + m_StoredStarts[index];
    return start <= fileSize ? std::min<std::uint64_t>(m_Blocks[index].storedSize, fileSize - start) : 0;
}

// LZMA passes unchecked: up to kMaxWholeDecodeSize its claim is small enough to allocate, and
// above that it is decoded in windows. For the other types 100 stored bytes may claim up to 25516.
bool ArchiveStorageReader::DecodedSizeIsPlausible(std::uint32_t index)
{
    const ArchiveBlockEntry& block = m_Blocks[index];
    if ((block.flags & kBlockCompressionMask) == kCompressionLzma ||
        block.uncompressedSize <= Lz4MaxDecodedSize(block.storedSize))
        return true;
    LogBlockError("claims more decoded bytes than its stored bytes can hold", m_Entry.GetPath(), index,
                  block.uncompressedSize);
    return false;
}

// Same steps and return values as DecodeWholeBlock, but without a cache entry, so threads reading
// the same block here each decode it. out must have room for the block's full uncompressed size,
// and may be partly written when the result is not 0.
int ArchiveStorageReader::DecodeBlockInto(std::uint32_t index, std::uint8_t* out)
{
    // One buffer per thread, kept between calls. It needs no lock and stays as large as the
    // largest stored block that thread has decoded.
    thread_local ByteBuffer input;
    const ArchiveBlockEntry& block = m_Blocks[index];
    const std::uint32_t type = block.flags & kBlockCompressionMask;
    // This route bypasses AssignCachedBlock, which counts the other decodes.
    m_BlockDecodeCount.fetch_add(1);
    std::uint64_t got = 0;
    if (block.storedSize == block.uncompressedSize)
    {
        if (!ReadStoredBytes(m_StoredStarts[index], block.storedSize, out, &got))
            return -2;
        return got == block.storedSize ? 0 : 1;
    }
    IDecompressor* decoder = GetDecoder(type);
    if (decoder == nullptr || !DecodedSizeIsPlausible(index))
        return -1;
    if (!StoredBytesInFile(index))
        return 1;
    if (!input.resize(block.storedSize))
    {
        LogBlockError("cannot be decoded: no memory for its stored bytes", m_Entry.GetPath(), index,
                      block.storedSize);
        return -1;
    }
    if (!ReadStoredBytes(m_StoredStarts[index], block.storedSize, input.data(), &got))
        return -2;
    if (got != block.storedSize)
        return 1;
    std::uint64_t inSize = block.storedSize;
    std::uint64_t outSize = block.uncompressedSize;
    if (!decoder->Decompress(input.data(), &inSize, out, &outSize) || outSize != block.uncompressedSize)
        return -1;
    return 0;
}

// Replaces the window with the next one, reading stored bytes as the decoder asks for them. The
// caller must have the entry claimed. Returns 0 for a full window, 1 at the block's end or when
// stored bytes run out, -1 for undecodable data or lack of memory, and -2 when reading fails.
int ArchiveStorageReader::DecodeNextChunk(CachedBlock* entry)
{
    const std::uint32_t index = entry->block;
    const ArchiveBlockEntry& block = m_Blocks[index];
    IDecompressor* decoder = GetDecoder(block.flags & kBlockCompressionMask);
    // Moves past the window just used. A freshly assigned entry has an empty output, so its first
    // window starts at 0.
    entry->windowStart += std::uint32_t(entry->output.size());
    entry->output.clear();
    if (entry->windowStart >= block.uncompressedSize)
        return 1;
    if (decoder == nullptr || entry->streamState == nullptr)
        return -1;
    const std::uint32_t windowLength = std::min(block.uncompressedSize - entry->windowStart, kStreamWindowSize);
    if (!entry->output.resize(windowLength))
    {
        LogBlockError("cannot be decoded: no memory for its window", m_Entry.GetPath(), index, windowLength);
        return -1;
    }
    std::uint32_t produced = 0;
    while (produced < windowLength)
    {
        // Refills only when all input is consumed, since the new piece overwrites the old one.
        // Input left over from one window serves the next.
        if (entry->inputConsumed >= entry->input.size() && entry->storedRead < block.storedSize)
        {
            const std::uint32_t pieceSize = std::min(block.storedSize - entry->storedRead, kStreamReadSize);
            if (!entry->input.resize(pieceSize))
            {
                LogBlockError("cannot be decoded: no memory for its stored bytes", m_Entry.GetPath(), index,
                              pieceSize);
                return -1;
            }
            std::uint64_t got = 0;
            if (!ReadStoredBytes(m_StoredStarts[index] + entry->storedRead, pieceSize, entry->input.data(), &got))
                return -2;
            entry->input.shrink(got);
            // The dictionary size sits at the start of the first piece and must be lowered before
            // the decoder sees it. Later pieces hold only compressed data.
            if (entry->storedRead == 0 && (block.flags & kBlockCompressionMask) == kCompressionLzma)
                LimitLzmaDictionary(entry->input.data(), entry->input.size(), block.uncompressedSize,
                                    StoredBytesAvailable(index));
            entry->storedRead += std::uint32_t(got);
            entry->inputConsumed = 0;
            if (got == 0)
            {
                // Bytes beyond produced were never written, so the window is cut to what was
                // decoded.
                entry->output.shrink(produced);
                return 1;
            }
        }
        // With every stored byte in, the decoder is still asked once more:
        // a match cut by the previous window's end is still pending in it.
        const bool last = entry->storedRead == block.storedSize &&
                          entry->windowStart + windowLength == block.uncompressedSize;
        // Both sizes go in as what is available and come back as what was used, so each round
        // advances by whatever the decoder managed.
        std::uint64_t inSize = entry->input.size() - entry->inputConsumed;
        std::uint64_t outSize = windowLength - produced;
        if (!decoder->DecompressStream(entry->streamState, entry->input.data() + entry->inputConsumed, &inSize,
                                       entry->output.data() + produced, &outSize, last))
            return -1;
        entry->inputConsumed += std::uint32_t(inSize);
        produced += std::uint32_t(outSize);
        // Nothing taken and nothing produced means another round would be the same, so the loop
        // has to end here.
        if (inSize == 0 && outSize == 0)
        {
            entry->output.shrink(produced);
            if (entry->storedRead < block.storedSize)
                return 1;
            // Every stored byte is decoded and the block still claims more:
            // its size is not backed by its data.
            LogBlockError("claims more decoded bytes than its stored bytes hold", m_Entry.GetPath(), index,
                          block.uncompressedSize);
            return -1;
        }
    }
    return 0;
}

// Ends the use begun by FindCachedBlock or AcquireCachedBlock. The entry must not be touched
// afterwards, as another thread may reassign it.
void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    // Decided while this thread still counts as a reader: once the count
    // drops, another thread may reassign a whole-block entry to a streamed
    // block, and clearing that decoding's busy word would let a second thread
    // into its stream state and window.
    const bool streamed = entry->block != kNoBlock && DecodesInWindows(m_Blocks[entry->block]);
    entry->readers.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
}

// Looks at neither busy nor readers, so it may run only when no read is in progress.
void ArchiveStorageReader::FreeCachedBlocks()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_CachedBlocks)
    {
        if (entry->streamState != nullptr)
        {
            if (IDecompressor* decoder = GetDecoder(entry->streamType))
                decoder->DestroyStreamState(entry->streamState);
        }
        DeleteLabelledObject(entry, kMemFile);
    }
    m_CachedBlocks.clear();
}

// Collects the start of the stream until the directory parses. Reads of 1000 bytes at 0 and then
// at 1000 are joined; one at 5000 or a repeat of the first is ignored.
void ArchiveStorageReader::FeedDirectoryData(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t size)
{
    Mutex::AutoLock lock(m_DirectoryMutex);
    if (m_DirectoryComplete.load())
        return;
    // Tries the caller's bytes directly first, so a first read that holds the entire directory
    // needs no copy.
    if (offset == 0 && !m_HasDirectoryAccumulator && ParseDirectory(bytes, size))
        return;
    m_HasDirectoryAccumulator = true;
    // Only contiguous bytes can grow the directory; a jump ahead leaves a gap
    // that could never parse.
    if (offset == m_DirectoryAccumulator.size())
    {
        m_DirectoryAccumulator.insert(m_DirectoryAccumulator.end(), bytes, bytes + size);
        // Each attempt parses from the beginning again, because a directory cut short keeps no
        // partial state.
        if (ParseDirectory(m_DirectoryAccumulator.data(), m_DirectoryAccumulator.size()))
        {
            m_DirectoryAccumulator.clear();
            m_DirectoryAccumulator.shrink_to_fit();
            m_HasDirectoryAccumulator = false;
        }
    }
}

// False means only that these bytes do not yet give a complete directory whose nodes fit the
// stream. The local list keeps a failed attempt from leaving half a directory in m_Nodes.
bool ArchiveStorageReader::ParseDirectory(const std::uint8_t* bytes, std::uint64_t size)
{
    ArchiveMemoryStream stream(bytes, size);
    ArchiveNodes nodes;
    if (ReadDirectory(stream, m_Header, nodes) != 0 || !NodesFitStream(nodes, m_UncompressedStarts.back()))
        return false;
    // The nodes must be in place before the flag is set, since a thread that sees the flag may use
    // them without the directory mutex.
    m_Nodes.swap(nodes);
    m_DirectoryComplete.store(true);
    return true;
}
