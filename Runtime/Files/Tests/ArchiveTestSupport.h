#pragma once
// Archive fixtures for the tests, built without the engine's writer: the
// bytes are laid out here field by field, LZ4 blocks come from the LZ4
// library and LZMA blocks from liblzma's "alone" encoder (its 8-byte size
// field removed), so a reader fault cannot hide behind a matching writer
// fault.

#include <cstdint>
#include <string>
#include <vector>

namespace ArchiveTests
{
using Bytes = std::vector<std::uint8_t>;

// Compressible pseudo-random bytes (words from a small vocabulary).
Bytes MakeTextData(std::size_t size, std::uint32_t seed);
// Bytes that no codec can shrink.
Bytes MakeNoiseData(std::size_t size, std::uint32_t seed);

Bytes Lz4Compress(const Bytes& data);
Bytes Lz4HCCompress(const Bytes& data);
// 5 property bytes, then the raw LZMA stream.
Bytes LzmaCompress(const Bytes& data, std::uint32_t dictionarySize = 1u << 20);

// Big-endian field writer.
class ByteWriter
{
public:
    void U8(std::uint8_t v) { m_Bytes.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void Text(const std::string& text);
    void Append(const Bytes& bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }
    Bytes& Get() { return m_Bytes; }
    std::size_t Size() const { return m_Bytes.size(); }

private:
    Bytes m_Bytes;
};

enum class BlockKind
{
    Stored,
    Lz4,
    Lz4HC,
    LzmaWhole,
    LzmaStreamed,
    StoredStreamed,
    Lz4Streamed,
    Lz4SizedAsStored,  // marked LZ4 but stored with its uncompressed size
};

struct FixtureNode
{
    std::string path;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint32_t flags;
};

// The current layout.
struct FixtureArchive
{
    std::string signature = "OrvanFS";
    std::uint32_t version = 6;
    bool blocksInfoAtEnd = false;
    bool withDirectory = true;
    bool lz4Section = false;     // section compressed with LZ4
    bool zeroArchiveSize = false;
    // When not 0: the decoded size the block table claims for the first block.
    std::uint32_t firstBlockClaimedSize = 0;
    std::vector<std::pair<BlockKind, Bytes>> blocks;  // uncompressed bytes per block
    std::vector<FixtureNode> nodes;

    Bytes Build() const;
    // The concatenated uncompressed stream.
    Bytes Stream() const;
};

Bytes BuildRawLegacy(const Bytes& stream, const std::vector<FixtureNode>& nodes);
// The directory is part of the LZMA-compressed stream; nodes point past it.
// Returns the archive; stream gets the full uncompressed stream.
Bytes BuildWebLegacy(const Bytes& payload, const std::vector<FixtureNode>& nodes, Bytes& stream);
Bytes BuildLegacyArchive(const std::vector<std::pair<BlockKind, Bytes>>& blocks,
                         const std::vector<FixtureNode>& nodes);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
} // namespace ArchiveTests
