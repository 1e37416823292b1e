#pragma once
// The archive container: a header, a blocks-info section (block table and
// directory of nodes) and the blocks of one uncompressed byte stream. All
// integers are big-endian, texts end with one NUL, nothing is padded. The
// current layout is read and written; three older layouts are read only.
//
// Read routines answer 0 on success, 1 when a read fails or the data ends
// early, and -1 when the bytes are not an acceptable archive. Counts read from
// the data are bounded by the bytes left in their section, so damaged data
// never makes a routine allocate more than the section could describe.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Files/Forward.h"

inline constexpr const char kArchiveSignature[] = "OrvanFS";
inline constexpr const char kArchiveSignatureWeb[] = "OrvanWeb";
inline constexpr const char kArchiveSignatureRaw[] = "OrvanRaw";
inline constexpr const char kArchiveSignatureLegacy[] = "OrvanArchive";
inline constexpr std::uint32_t kArchiveFormatVersion = 6;
// Longest signature text accepted; anything longer is not an archive.
inline constexpr std::size_t kArchiveMaxSignatureLength = 16;

// Header flags.
inline constexpr std::uint32_t kArchiveCompressionMask = 0x3F;
inline constexpr std::uint32_t kArchiveDirectoryWithBlocksInfo = 0x40;
inline constexpr std::uint32_t kArchiveBlocksInfoAtEnd = 0x80;
inline constexpr std::uint32_t kArchiveWebCompatibleHeader = 0x100;

// Block flags.
inline constexpr std::uint16_t kBlockCompressionMask = 0x3F;
inline constexpr std::uint16_t kBlockStreamed = 0x40;

// Node flags.
inline constexpr std::uint32_t kNodeDirectory = 0x1;
inline constexpr std::uint32_t kNodeSerializedFile = 0x4;

struct ArchiveHeader
{
    std::string signature = kArchiveSignature;
    std::uint32_t version = kArchiveFormatVersion;
    std::string bundleVersion = "5.x.x";
    std::string engineVersion;  // the engine's version text by default
    std::uint64_t archiveSize = 0;
    std::uint32_t blocksInfoStoredSize = 0;
    std::uint32_t blocksInfoFullSize = 0;
    std::uint32_t flags = 0;

    ArchiveHeader();
};

struct ArchiveBlockEntry
{
    std::uint32_t uncompressedSize = 0;
    std::uint32_t storedSize = 0;
    std::uint16_t flags = 0;
};

struct ArchiveNodeEntry
{
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t flags = 0;
    std::string path;
};

using ArchiveBlocks = std::vector<ArchiveBlockEntry>;
using ArchiveNodes = std::vector<ArchiveNodeEntry>;
using ArchiveDataHash = std::uint8_t[16];

// The byte source or sink the section routines work on: an open file or a
// buffer in memory.
class ArchiveStream
{
public:
    virtual ~ArchiveStream() = default;
    // True when the call worked; *bytesRead may be short at the end.
    virtual bool Read(void* buffer, std::uint64_t size, std::uint64_t* bytesRead) = 0;
    virtual bool Write(const void* buffer, std::uint64_t size) = 0;
    virtual bool Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Position() = 0;
    virtual std::uint64_t Size() = 0;
};

class ArchiveFileStream final : public ArchiveStream
{
public:
    // Positions count from base, the archive's start in the file.
    explicit ArchiveFileStream(FileAccessor& file, std::uint64_t base = 0) : m_File(file), m_Base(base) {}
    bool Read(void* buffer, std::uint64_t size, std::uint64_t* bytesRead) override;
    bool Write(const void* buffer, std::uint64_t size) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t Position() override;
    std::uint64_t Size() override;

private:
    FileAccessor& m_File;
    std::uint64_t m_Base;
};

// Reads a caller's buffer, or writes into an owned growing buffer.
class ArchiveMemoryStream final : public ArchiveStream
{
public:
    ArchiveMemoryStream() = default;
    ArchiveMemoryStream(const void* data, std::uint64_t size)
        : m_Data(static_cast<const std::uint8_t*>(data)), m_Size(size) {}
    bool Read(void* buffer, std::uint64_t size, std::uint64_t* bytesRead) override;
    bool Write(const void* buffer, std::uint64_t size) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t Position() override { return m_Position; }
    std::uint64_t Size() override { return m_Size; }
    const std::vector<std::uint8_t>& Written() const { return m_Written; }

private:
    const std::uint8_t* m_Data = nullptr;
    std::uint64_t m_Size = 0;
    std::uint64_t m_Position = 0;
    std::vector<std::uint8_t> m_Written;
};

int ReadArchiveSignature(ArchiveStream& stream, ArchiveHeader& header);
int ReadArchiveHeader(ArchiveStream& stream, ArchiveHeader& header);
bool WriteArchiveHeader(ArchiveStream& stream, const ArchiveHeader& header);
int ReadBlocksInfo(ArchiveStream& stream, const ArchiveHeader& header, ArchiveDataHash& hash, ArchiveBlocks& blocks);
bool WriteBlocksInfo(ArchiveStream& stream, const ArchiveBlocks& blocks);
int ReadDirectory(ArchiveStream& stream, const ArchiveHeader& header, ArchiveNodes& nodes);
bool WriteDirectory(ArchiveStream& stream, const ArchiveNodes& nodes);
// "OrvanWeb" (other than version 6) and "OrvanRaw" after the signature: one
// streamed block covering the whole stream.
int ReadLegacyHeader(ArchiveStream& stream, ArchiveHeader& header, ArchiveBlocks& blocks);
// "OrvanArchive" after the signature, and "OrvanRaw" with its directory.
int ReadLegacyArchive(ArchiveStream& stream, ArchiveHeader& header, ArchiveBlocks& blocks, ArchiveNodes& nodes);
// The old directory form: u32 count, then name, u32 offset, u32 size each.
int ReadLegacyDirectory(ArchiveStream& stream, ArchiveNodes& nodes);
bool IsArchiveSignature(ArchiveStream& stream);

bool IsLegacySingleStream(const ArchiveHeader& header);  // "OrvanWeb" or "OrvanRaw"
std::uint64_t GetHeaderSize(const ArchiveHeader& header);
std::uint64_t GetBlocksInfoSize(const ArchiveBlocks& blocks);
std::uint64_t GetDirectorySize(const ArchiveNodes& nodes);
std::uint64_t GetDataOffset(const ArchiveHeader& header);
// -1 when the section sits at the end and the archive size is unknown.
std::int64_t GetBlocksInfoOffset(const ArchiveHeader& header);
// 0 when unknown.
std::uint64_t GetBytesNeededForHeader(const ArchiveHeader& header);
