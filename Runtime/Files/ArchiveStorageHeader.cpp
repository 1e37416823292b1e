#include "Runtime/Files/ArchiveStorageHeader.h"

#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/FileAccessor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

ArchiveHeader::ArchiveHeader() : engineVersion(kOrvanVersionString) {}

bool ArchiveFileStream::Read(void* buffer, std::uint64_t size, std::uint64_t* bytesRead)
{
    return m_File.Read(size, buffer, bytesRead);
}

bool ArchiveFileStream::Write(const void* buffer, std::uint64_t size)
{
    std::uint64_t written = 0;
    return m_File.Write(size, buffer, &written) && written == size;
}

bool ArchiveFileStream::Seek(std::uint64_t position)
{
    if (position > std::uint64_t(INT64_MAX) - m_Base)
        return false;
    return m_File.Seek(std::int64_t(m_Base + position), kSeekBegin);
}

std::uint64_t ArchiveFileStream::Position()
{
    const std::uint64_t position = m_File.Position();
    return position > m_Base ? position - m_Base : 0;
}

std::uint64_t ArchiveFileStream::Size()
{
    const std::uint64_t size = m_File.Size();
    return size > m_Base ? size - m_Base : 0;
}

bool ArchiveMemoryStream::Read(void* buffer, std::uint64_t size, std::uint64_t* bytesRead)
{
    const std::uint64_t available = m_Position < m_Size ? m_Size - m_Position : 0;
    const std::uint64_t count = std::min(size, available);
    if (count != 0)
        std::memcpy(buffer, m_Data + m_Position, count);
    m_Position += count;
    *bytesRead = count;
    return true;
}

bool ArchiveMemoryStream::Write(const void* buffer, std::uint64_t size)
{
    if (m_Data != nullptr)
        return false;
    if (m_Written.size() < m_Position + size)
        m_Written.resize(m_Position + size);
    std::memcpy(m_Written.data() + m_Position, buffer, size);
    m_Position += size;
    m_Size = m_Written.size();
    return true;
}

bool ArchiveMemoryStream::Seek(std::uint64_t position)
{
    m_Position = position;
    return true;
}

namespace
{
bool ReadExact(ArchiveStream& stream, void* buffer, std::uint64_t size)
{
    std::uint64_t got = 0;
    return stream.Read(buffer, size, &got) && got == size;
}

bool ReadU16(ArchiveStream& stream, std::uint16_t& value)
{
    std::uint8_t b[2];
    if (!ReadExact(stream, b, 2))
        return false;
    value = std::uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool ReadU32(ArchiveStream& stream, std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!ReadExact(stream, b, 4))
        return false;
    value = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    return true;
}

bool ReadU64(ArchiveStream& stream, std::uint64_t& value)
{
    std::uint32_t high = 0, low = 0;
    if (!ReadU32(stream, high) || !ReadU32(stream, low))
        return false;
    value = (std::uint64_t(high) << 32) | low;
    return true;
}

// Up to the NUL; the text is bounded by the stream's end.
bool ReadText(ArchiveStream& stream, std::string& text)
{
    text.clear();
    char c = 0;
    for (;;)
    {
        if (!ReadExact(stream, &c, 1))
            return false;
        if (c == '\0')
            return true;
        text.push_back(c);
    }
}

std::uint64_t Remaining(ArchiveStream& stream)
{
    const std::uint64_t size = stream.Size();
    const std::uint64_t position = stream.Position();
    return position < size ? size - position : 0;
}

bool WriteU16(ArchiveStream& stream, std::uint16_t value)
{
    const std::uint8_t b[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
    return stream.Write(b, 2);
}

bool WriteU32(ArchiveStream& stream, std::uint32_t value)
{
    const std::uint8_t b[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                               std::uint8_t(value)};
    return stream.Write(b, 4);
}

bool WriteU64(ArchiveStream& stream, std::uint64_t value)
{
    return WriteU32(stream, std::uint32_t(value >> 32)) && WriteU32(stream, std::uint32_t(value));
}

bool WriteText(ArchiveStream& stream, const std::string& text)
{
    return stream.Write(text.c_str(), text.size() + 1);
}

bool IsOneOfSignatures(const std::string& text)
{
    return text == kArchiveSignature || text == kArchiveSignatureWeb || text == kArchiveSignatureRaw ||
           text == kArchiveSignatureLegacy;
}

// Old archives name serialized files by having no extension, or "assets" or
// "sharedAssets" as theirs.
std::uint32_t LegacyNodeFlags(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return kNodeSerializedFile;
    const std::string extension = name.substr(dot + 1);
    if (extension.empty() || extension == "assets" || extension == "sharedAssets")
        return kNodeSerializedFile;
    return 0;
}
} // namespace

int ReadArchiveSignature(ArchiveStream& stream, ArchiveHeader& header)
{
    std::string text;
    char c = 0;
    for (;;)
    {
        if (!ReadExact(stream, &c, 1))
            return 1;
        if (c == '\0')
            break;
        if (text.size() == kArchiveMaxSignatureLength)
            return -1;
        text.push_back(c);
    }
    header.signature = text;
    if (text == kArchiveSignature)
        return 0;
    if (text == kArchiveSignatureLegacy || text == kArchiveSignatureRaw)
    {
        header.flags = (header.flags & ~0x7Fu) | kArchiveDirectoryWithBlocksInfo;
        return 0;
    }
    if (text == kArchiveSignatureWeb)
    {
        const std::uint64_t position = stream.Position();
        std::uint32_t version = 0;
        if (ReadU32(stream, version) && version == kArchiveFormatVersion)
        {
            header.signature = kArchiveSignature;
            header.flags |= kArchiveWebCompatibleHeader;
        }
        if (!stream.Seek(position))
            return 1;
        header.flags &= ~0x7Fu;
        return 0;
    }
    return -1;
}

int ReadArchiveHeader(ArchiveStream& stream, ArchiveHeader& header)
{
    if (header.signature != kArchiveSignature)
        return -1;
    std::uint32_t version = 0;
    if (!ReadU32(stream, version))
        return 1;
    if (version > kArchiveFormatVersion)
        return -1;
    header.version = version;
    std::uint32_t flags = 0;
    if (!ReadText(stream, header.bundleVersion) || !ReadText(stream, header.engineVersion) ||
        !ReadU64(stream, header.archiveSize) || !ReadU32(stream, header.blocksInfoStoredSize) ||
        !ReadU32(stream, header.blocksInfoFullSize) || !ReadU32(stream, flags))
        return 1;
    if (header.blocksInfoFullSize < header.blocksInfoStoredSize)
        return -1;
    // The web-compatible bit describes where the header came from, not the
    // file's flags; dropping it would misplace every section behind it.
    header.flags = flags | (header.flags & kArchiveWebCompatibleHeader);
    return 0;
}

bool WriteArchiveHeader(ArchiveStream& stream, const ArchiveHeader& header)
{
    return WriteText(stream, header.signature) && WriteU32(stream, header.version) &&
           WriteText(stream, header.bundleVersion) && WriteText(stream, header.engineVersion) &&
           WriteU64(stream, header.archiveSize) && WriteU32(stream, header.blocksInfoStoredSize) &&
           WriteU32(stream, header.blocksInfoFullSize) && WriteU32(stream, header.flags);
}

int ReadBlocksInfo(ArchiveStream& stream, const ArchiveHeader&, ArchiveDataHash& hash, ArchiveBlocks& blocks)
{
    blocks.clear();
    std::uint32_t count = 0;
    if (!ReadExact(stream, hash, sizeof(ArchiveDataHash)) || !ReadU32(stream, count))
        return 1;
    if (count > Remaining(stream) / 10)
        return 1;
    blocks.resize(count);
    for (ArchiveBlockEntry& block : blocks)
    {
        if (!ReadU32(stream, block.uncompressedSize) || !ReadU32(stream, block.storedSize) ||
            !ReadU16(stream, block.flags))
            return 1;
    }
    return 0;
}

bool WriteBlocksInfo(ArchiveStream& stream, const ArchiveBlocks& blocks)
{
    const ArchiveDataHash hash = {};
    if (!stream.Write(hash, sizeof(hash)) || !WriteU32(stream, std::uint32_t(blocks.size())))
        return false;
    for (const ArchiveBlockEntry& block : blocks)
    {
        if (!WriteU32(stream, block.uncompressedSize) || !WriteU32(stream, block.storedSize) ||
            !WriteU16(stream, block.flags))
            return false;
    }
    return true;
}

int ReadDirectory(ArchiveStream& stream, const ArchiveHeader& header, ArchiveNodes& nodes)
{
    if (header.signature == kArchiveSignatureLegacy)
        return -1;
    if (IsLegacySingleStream(header))
        return ReadLegacyDirectory(stream, nodes);
    nodes.clear();
    std::uint32_t count = 0;
    if (!ReadU32(stream, count))
        return 1;
    if (count > Remaining(stream) / 21)
        return 1;
    nodes.resize(count);
    for (ArchiveNodeEntry& node : nodes)
    {
        if (!ReadU64(stream, node.offset) || !ReadU64(stream, node.size) || !ReadU32(stream, node.flags) ||
            !ReadText(stream, node.path))
            return 1;
    }
    return 0;
}

bool WriteDirectory(ArchiveStream& stream, const ArchiveNodes& nodes)
{
    if (!WriteU32(stream, std::uint32_t(nodes.size())))
        return false;
    for (const ArchiveNodeEntry& node : nodes)
    {
        if (!WriteU64(stream, node.offset) || !WriteU64(stream, node.size) || !WriteU32(stream, node.flags) ||
            !WriteText(stream, node.path))
            return false;
    }
    return true;
}

int ReadLegacyHeader(ArchiveStream& stream, ArchiveHeader& header, ArchiveBlocks& blocks)
{
    std::uint32_t version = 0;
    if (!ReadU32(stream, version) || !ReadText(stream, header.bundleVersion) ||
        !ReadText(stream, header.engineVersion))
        return 1;
    header.version = version;
    if (version >= 4)
    {
        std::uint8_t ignored[20];
        if (!ReadExact(stream, ignored, sizeof(ignored)))
            return 1;
    }
    std::uint32_t unused = 0, headerSize = 0, firstCount = 0, levelCount = 0;
    if (!ReadU32(stream, unused) || !ReadU32(stream, headerSize) || !ReadU32(stream, firstCount) ||
        !ReadU32(stream, levelCount))
        return 1;
    if (firstCount > levelCount || levelCount > Remaining(stream) / 8)
        return 1;
    std::uint32_t storedEnd = 0, uncompressedEnd = 0;
    for (std::uint32_t i = 0; i < levelCount; ++i)
    {
        if (!ReadU32(stream, storedEnd) || !ReadU32(stream, uncompressedEnd))
            return 1;
    }
    header.archiveSize = 0;
    if (version >= 2)
    {
        std::uint32_t archiveSize = 0;
        if (!ReadU32(stream, archiveSize))
            return 1;
        header.archiveSize = archiveSize;
        if (version >= 3 && !ReadU32(stream, unused))
            return 1;
    }
    ArchiveBlockEntry block;
    block.uncompressedSize = uncompressedEnd;
    block.storedSize = storedEnd;
    block.flags = kBlockStreamed | (header.signature == kArchiveSignatureWeb ? 1 : 0);
    blocks.assign(1, block);
    header.blocksInfoStoredSize = headerSize;
    header.blocksInfoFullSize = headerSize;
    header.flags = 0;
    return 0;
}

int ReadLegacyDirectory(ArchiveStream& stream, ArchiveNodes& nodes)
{
    nodes.clear();
    std::uint32_t count = 0;
    if (!ReadU32(stream, count))
        return 1;
    if (count > Remaining(stream) / 9)
        return 1;
    nodes.resize(count);
    for (ArchiveNodeEntry& node : nodes)
    {
        std::uint32_t offset = 0, size = 0;
        if (!ReadText(stream, node.path) || !ReadU32(stream, offset) || !ReadU32(stream, size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlags(node.path);
    }
    return 0;
}

int ReadLegacyArchive(ArchiveStream& stream, ArchiveHeader& header, ArchiveBlocks& blocks, ArchiveNodes& nodes)
{
    if (header.signature == kArchiveSignatureRaw)
    {
        const int result = ReadLegacyHeader(stream, header, blocks);
        if (result != 0)
            return result;
        if (!stream.Seek(GetDataOffset(header)))
            return 1;
        return ReadLegacyDirectory(stream, nodes);
    }

    std::uint64_t headerPosition = 0;
    if (!ReadU64(stream, headerPosition) || !stream.Seek(headerPosition))
        return 1;
    std::uint32_t version = 0;
    if (!ReadU32(stream, version))
        return 1;
    if (version != 5)
        return -1;
    header.version = version;
    if (!ReadText(stream, header.bundleVersion) || !ReadText(stream, header.engineVersion))
        return 1;
    std::uint8_t ignored[24];
    std::uint32_t directoryOffset = 0;
    if (!ReadExact(stream, ignored, sizeof(ignored)) || !ReadU32(stream, directoryOffset) ||
        !stream.Seek(headerPosition + directoryOffset))
        return 1;

    std::uint32_t dataOffset = 0;
    std::uint32_t nodeCount = 0;
    if (!ReadU32(stream, dataOffset) || !ReadU32(stream, nodeCount) || nodeCount > Remaining(stream) / 21)
        return 1;
    nodes.resize(nodeCount);
    for (ArchiveNodeEntry& node : nodes)
    {
        if (!ReadU64(stream, node.offset) || !ReadU64(stream, node.size) || !ReadU32(stream, node.flags) ||
            !ReadText(stream, node.path))
            return 1;
    }

    std::uint32_t blockCount = 0;
    if (!ReadU32(stream, blockCount) || blockCount >= Remaining(stream) / 24)
        return 1;
    std::vector<std::uint64_t> uncompressed(std::size_t(blockCount) + 1);
    for (std::uint64_t& position : uncompressed)
    {
        if (!ReadU64(stream, position))
            return 1;
    }
    blocks.assign(blockCount, ArchiveBlockEntry());
    std::uint64_t previousStored = 0;
    for (std::uint32_t i = 0; i <= blockCount; ++i)
    {
        std::uint64_t stored = 0;
        std::uint32_t type = 0, streamed = 0;
        if (!ReadU64(stream, stored) || !ReadU32(stream, type) || !ReadU32(stream, streamed))
            return 1;
        if (i > 0)
        {
            // Positions must grow and each block must fit its 32-bit entry.
            const std::uint64_t storedSize = stored - previousStored;
            const std::uint64_t uncompressedSize = uncompressed[i] - uncompressed[i - 1];
            if (stored < previousStored || uncompressed[i] < uncompressed[i - 1] || storedSize > 0xFFFFFFFFu ||
                uncompressedSize > 0xFFFFFFFFu)
                return -1;
            blocks[i - 1].storedSize = std::uint32_t(storedSize);
            blocks[i - 1].uncompressedSize = std::uint32_t(uncompressedSize);
        }
        if (i < blockCount)
            blocks[i].flags = std::uint16_t((type & kBlockCompressionMask) | ((streamed & 1) ? kBlockStreamed : 0));
        previousStored = stored;
    }
    header.blocksInfoStoredSize = dataOffset;
    header.blocksInfoFullSize = dataOffset;
    header.flags = kArchiveDirectoryWithBlocksInfo;
    return 0;
}

bool IsArchiveSignature(ArchiveStream& stream)
{
    std::string text;
    char c = 0;
    while (text.size() <= kArchiveMaxSignatureLength && ReadExact(stream, &c, 1) && c != '\0')
        text.push_back(c);
    return IsOneOfSignatures(text);
}

bool IsLegacySingleStream(const ArchiveHeader& header)
{
    return header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw;
}

std::uint64_t GetHeaderSize(const ArchiveHeader& header)
{
    if (header.flags & kArchiveWebCompatibleHeader)
        return 36 + header.bundleVersion.size() + header.engineVersion.size();
    return header.signature.size() + header.bundleVersion.size() + header.engineVersion.size() + 27;
}

std::uint64_t GetBlocksInfoSize(const ArchiveBlocks& blocks)
{
    return 20 + 10 * std::uint64_t(blocks.size());
}

std::uint64_t GetDirectorySize(const ArchiveNodes& nodes)
{
    std::uint64_t size = 4;
    for (const ArchiveNodeEntry& node : nodes)
        size += node.path.size() + 21;
    return size;
}

std::uint64_t GetDataOffset(const ArchiveHeader& header)
{
    if (IsLegacySingleStream(header) || header.signature == kArchiveSignatureLegacy)
        return header.blocksInfoStoredSize;
    if (header.flags & kArchiveBlocksInfoAtEnd)
        return GetHeaderSize(header);
    return GetHeaderSize(header) + header.blocksInfoStoredSize;
}

std::int64_t GetBlocksInfoOffset(const ArchiveHeader& header)
{
    if (header.flags & kArchiveBlocksInfoAtEnd)
    {
        if (header.archiveSize == 0)
            return -1;
        return std::int64_t(header.archiveSize - header.blocksInfoStoredSize);
    }
    return std::int64_t(GetHeaderSize(header));
}

std::uint64_t GetBytesNeededForHeader(const ArchiveHeader& header)
{
    if (IsLegacySingleStream(header))
        return header.blocksInfoStoredSize;
    if (header.flags & kArchiveBlocksInfoAtEnd)
        return header.archiveSize;
    return GetHeaderSize(header) + header.blocksInfoStoredSize;
}
