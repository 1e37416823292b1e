/*
 * Builds archive bytes by hand for the tests, in the current layout and in three legacy ones,
 * along with the text and noise data that fills them. The builders write the block table or
 * directory first, because the header needs the sizes, and then join header, tables and stored
 * data. Fields whose value is known only afterwards are written as zeros and patched in place.
 * Block contents pass through two helpers, one giving the stored bytes of a block kind and the
 * other its flags, and the two have to agree for an archive to be readable.
 */
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <cstdio>
#include <stdexcept>

namespace ArchiveTests
{
namespace
{
// A linear congruential generator whose state wraps modulo 2^32, so one seed gives the same data
// on every platform. The low 8 bits are dropped because the low bits of such a generator repeat
// after very short periods.
std::uint32_t NextRandom(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Whole and streamed variants of a codec give the same bytes and differ only in BlockFlags.
// Lz4SizedAsStored returns the data unchanged although its flags say LZ4, so its stored size
// equals its decoded size.
Bytes StoredForm(BlockKind kind, const Bytes& data)
{
    switch (kind)
    {
        case BlockKind::Stored:
        case BlockKind::StoredStreamed:
        case BlockKind::Lz4SizedAsStored:
            return data;
        case BlockKind::Lz4:
        case BlockKind::Lz4Streamed:
            return Lz4Compress(data);
        case BlockKind::Lz4HC:
            return Lz4HCCompress(data);
        case BlockKind::LzmaWhole:
        case BlockKind::LzmaStreamed:
            return LzmaCompress(data);
    }
    return data;
}

// The compression type sits in the low bits and 0x40 marks a streamed block, so streamed LZ4 is
// 0x40 | 2 = 0x42. BuildLegacyArchive takes this value apart again with the masks 0x3F and 0x40.
std::uint16_t BlockFlags(BlockKind kind)
{
    switch (kind)
    {
        case BlockKind::Stored: return 0;
        case BlockKind::StoredStreamed: return 0x40;
        case BlockKind::Lz4: return 2;
        case BlockKind::Lz4SizedAsStored: return 2;
        case BlockKind::Lz4Streamed: return 0x42;
        case BlockKind::Lz4HC: return 3;
        case BlockKind::LzmaWhole: return 1;
        case BlockKind::LzmaStreamed: return 0x41;
    }
    return 0;
}
} // namespace

Bytes MakeTextData(std::size_t size, std::uint32_t seed)
{
    static const char* const kWords[] = {"orbit ", "lantern ", "meadow ", "copper ", "violet ", "thunder ",
                                         "ripple ", "cinder ", "harbor ", "quartz ", "\n", "echo "};
    Bytes data;
    data.reserve(size);
    std::uint32_t state = seed;
    while (data.size() < size)
    {
        // The modulus has to match the number of entries in kWords. The last word is cut so that
        // the result has exactly the requested size.
        const char* word = kWords[NextRandom(state) % 12];
        for (const char* c = word; *c != '\0' && data.size() < size; ++c)
            data.push_back(std::uint8_t(*c));
    }
    return data;
}

Bytes MakeNoiseData(std::size_t size, std::uint32_t seed)
{
    Bytes data(size);
    std::uint32_t state = seed;
    for (std::uint8_t& b : data)
        b = std::uint8_t(NextRandom(state));
    return data;
}

Bytes Lz4Compress(const Bytes& data)
{
    // The buffer has the worst-case size LZ4 asks for, so compression cannot run out of room even
    // on noise. The result is a bare LZ4 block without its decoded size, which the archive's block
    // table has to supply. Sizes pass through int, which limits the input to less than 2 GiB.
    Bytes out(std::size_t(LZ4_compressBound(int(data.size()))));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                                       int(data.size()), int(out.size()));
    out.resize(std::size_t(n));
    return out;
}

Bytes Lz4HCCompress(const Bytes& data)
{
    Bytes out(std::size_t(LZ4_compressBound(int(data.size()))));
    const int n = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                                  int(data.size()), int(out.size()), 9);
    out.resize(std::size_t(n));
    return out;
}

Bytes LzmaCompress(const Bytes& data, std::uint32_t dictionarySize)
{
    lzma_options_lzma options;
    // The preset fills in all options, so the dictionary size has to be set after it or it would
    // be overwritten.
    lzma_lzma_preset(&options, 6);
    options.dict_size = dictionarySize;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    // Leaves room for data that grows, because a single lzma_code call must finish the whole
    // stream. For 100 input bytes this is 100 + 50 + 1024 = 1174.
    Bytes out(data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    // Freed before the result is checked, so that the throw below does not leak the encoder.
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    out.resize(produced);
    // Drop the 8-byte size field that follows the 5 property bytes.
    out.erase(out.begin() + 5, out.begin() + 13);
    return out;
}

// The high byte goes first, so 0x1234 becomes 12 34. U32 and U64 are built from the next smaller
// width and inherit this order.
void ByteWriter::U16(std::uint16_t v)
{
    U8(std::uint8_t(v >> 8));
    U8(std::uint8_t(v));
}

void ByteWriter::U32(std::uint32_t v)
{
    U16(std::uint16_t(v >> 16));
    U16(std::uint16_t(v));
}

void ByteWriter::U64(std::uint64_t v)
{
    U32(std::uint32_t(v >> 32));
    U32(std::uint32_t(v));
}

// The text is followed by a zero byte, so "5.x.x" takes 6 bytes. The header size sums in this file
// count that terminator.
void ByteWriter::Text(const std::string& text)
{
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    m_Bytes.push_back(0);
}

Bytes FixtureArchive::Stream() const
{
    Bytes stream;
    for (const auto& block : blocks)
        stream.insert(stream.end(), block.second.begin(), block.second.end());
    return stream;
}

Bytes FixtureArchive::Build() const
{
    ByteWriter data;
    ByteWriter section;
    section.Append(Bytes(16, 0xAB));
    section.U32(std::uint32_t(blocks.size()));
    for (const auto& block : blocks)
    {
        const Bytes stored = StoredForm(block.first, block.second);
        // Comparing addresses finds the first block, which works because the loop goes by
        // reference. A claimed size of 0 means that the true size is written.
        const bool claimed = &block == &blocks.front() && firstBlockClaimedSize != 0;
        section.U32(claimed ? firstBlockClaimedSize : std::uint32_t(block.second.size()));
        section.U32(std::uint32_t(stored.size()));
        section.U16(BlockFlags(block.first));
        data.Append(stored);
    }
    if (withDirectory)
    {
        section.U32(std::uint32_t(nodes.size()));
        for (const FixtureNode& node : nodes)
        {
            section.U64(node.offset);
            section.U64(node.size);
            section.U32(node.flags);
            section.Text(node.path);
        }
    }
    // The full section is kept next to its stored form because the header records both sizes, and
    // a reader needs the full one to decode an LZ4 section.
    const Bytes fullSection = section.Get();
    const Bytes storedSection = lz4Section ? Lz4Compress(fullSection) : fullSection;

    const std::string bundleVersion = "5.x.x";
    const std::string engineVersion = "9.9.9t1";
    // Behind "OrvanWeb" the sections start one byte later than the fields
    // alone would put them (header size 36 + texts).
    const bool web = signature == "OrvanWeb";
    // The 27 counts three text terminators, the 4-byte version, the 8-byte archive size and three
    // 4-byte fields. For "OrvanFS" that gives 7 + 5 + 7 + 27 = 46. "OrvanWeb" has 47 bytes of
    // fields but a header size of 48, which the extra zero byte written below makes true.
    const std::uint64_t headerSize = web ? 36 + bundleVersion.size() + engineVersion.size()
                                         : signature.size() + bundleVersion.size() + engineVersion.size() + 27;
    ByteWriter out;
    out.Text(signature);
    out.U32(version);
    out.Text(bundleVersion);
    out.Text(engineVersion);
    out.U64(zeroArchiveSize ? 0 : headerSize + storedSection.size() + data.Size());
    out.U32(std::uint32_t(storedSection.size()));
    out.U32(std::uint32_t(fullSection.size()));
    out.U32((lz4Section ? 2u : 0u) | (withDirectory ? 0x40u : 0u) | (blocksInfoAtEnd ? 0x80u : 0u));
    if (web)
        out.U8(0);
    if (blocksInfoAtEnd)
    {
        out.Append(data.Get());
        out.Append(storedSection);
    }
    else
    {
        out.Append(storedSection);
        out.Append(data.Get());
    }
    return out.Get();
}

namespace
{
// Offsets and sizes are cut to 32 bits here, and node flags are not stored. Offsets are written as
// given, so callers must already have counted the directory's own length into them.
Bytes LegacyDirectory(const std::vector<FixtureNode>& nodes)
{
    ByteWriter directory;
    directory.U32(std::uint32_t(nodes.size()));
    for (const FixtureNode& node : nodes)
    {
        directory.Text(node.path);
        directory.U32(std::uint32_t(node.offset));
        directory.U32(std::uint32_t(node.size));
    }
    return directory.Get();
}

// Version 3 of the old single-stream header; headerSize is patched in.
Bytes LegacyHeader(const char* signature, std::uint32_t storedEnd, std::uint32_t uncompressedEnd)
{
    ByteWriter header;
    header.Text(signature);
    header.U32(3);
    header.Text("2.x.x");
    header.Text("3.5.7f1");
    header.U32(0);           // ignored
    header.U32(0);           // header size, patched below
    header.U32(1);           // first count
    header.U32(2);           // level count
    header.U32(7);           // first pair, dropped
    header.U32(9);
    header.U32(storedEnd);
    header.U32(uncompressedEnd);
    header.U32(0);           // archive size
    header.U32(0);           // ignored (version 3)
    Bytes bytes = header.Get();
    const std::uint32_t size = std::uint32_t(bytes.size());
    // Counts the bytes before the header size field: signature and terminator, version, the two
    // texts with terminators (6 and 8), and one ignored field. For "OrvanRaw" that is 8 + 1 + 4 +
    // 6 + 8 + 4 = 31. Changing either version text means changing this sum.
    const std::size_t at = std::string(signature).size() + 1 + 4 + 6 + 8 + 4;
    bytes[at] = std::uint8_t(size >> 24);
    bytes[at + 1] = std::uint8_t(size >> 16);
    bytes[at + 2] = std::uint8_t(size >> 8);
    bytes[at + 3] = std::uint8_t(size);
    return bytes;
}
} // namespace

Bytes BuildRawLegacy(const Bytes& stream, const std::vector<FixtureNode>& nodes)
{
    Bytes full = LegacyDirectory(nodes);
    full.insert(full.end(), stream.begin(), stream.end());
    // Nothing is compressed, so the stored end and the uncompressed end are the same. Both include
    // the directory.
    Bytes archive = LegacyHeader("OrvanRaw", std::uint32_t(full.size()), std::uint32_t(full.size()));
    archive.insert(archive.end(), full.begin(), full.end());
    return archive;
}

Bytes BuildWebLegacy(const Bytes& payload, const std::vector<FixtureNode>& nodes, Bytes& stream)
{
    stream = LegacyDirectory(nodes);
    stream.insert(stream.end(), payload.begin(), payload.end());
    Bytes compressed = LzmaCompress(stream);
    // Old streams carry 8 bytes between the properties and the data.
    compressed.insert(compressed.begin() + 5, 8, 0xEE);
    // The stored size is taken after the 8 extra bytes were inserted, so it covers them too.
    Bytes archive = LegacyHeader("OrvanWeb", std::uint32_t(compressed.size()), std::uint32_t(stream.size()));
    archive.insert(archive.end(), compressed.begin(), compressed.end());
    return archive;
}

Bytes BuildLegacyArchive(const std::vector<std::pair<BlockKind, Bytes>>& blocks,
                         const std::vector<FixtureNode>& nodes)
{
    // Signature, then H; the header at H, the directory block at H + X.
    ByteWriter header;
    header.U32(5);
    header.Text("4.x.x");
    header.Text("4.7.2f1");
    header.Append(Bytes(16, 0));
    header.U32(0);
    header.U32(0);
    // The 4 added bytes are X itself, which is written next. The directory block therefore starts
    // directly behind the header.
    const std::uint32_t x = std::uint32_t(header.Size() + 4);
    header.U32(x);

    ByteWriter directory;  // D is patched once known
    directory.U32(0);
    directory.U32(std::uint32_t(nodes.size()));
    for (const FixtureNode& node : nodes)
    {
        directory.U64(node.offset);
        directory.U64(node.size);
        directory.U32(node.flags);
        directory.Text(node.path);
    }
    directory.U32(std::uint32_t(blocks.size()));
    std::uint64_t position = 0;
    // The uncompressed positions form a list with one more entry than there are blocks. Blocks of
    // 100 and 50 bytes give 0, 100, 150.
    directory.U64(0);
    for (const auto& block : blocks)
    {
        position += block.second.size();
        directory.U64(position);
    }
    std::vector<Bytes> storedBlocks;
    std::uint64_t storedPosition = 0;
    for (const auto& block : blocks)
    {
        directory.U64(storedPosition);
        // Type and streamed mark are separate fields here, so 0x42 is written as 2 and then 1.
        directory.U32(BlockFlags(block.first) & 0x3F);
        directory.U32((BlockFlags(block.first) & 0x40) ? 1 : 0);
        storedBlocks.push_back(StoredForm(block.first, block.second));
        storedPosition += storedBlocks.back().size();
    }
    directory.U64(storedPosition);
    directory.U32(0);
    directory.U32(0);

    // H is 21: "OrvanArchive" with its terminator takes 13 bytes and H itself takes 8.
    const std::uint64_t h = 13 + 8;
    Bytes archive;
    ByteWriter start;
    start.Text("OrvanArchive");
    start.U64(h);
    archive = start.Get();
    archive.insert(archive.end(), header.Get().begin(), header.Get().end());
    Bytes dir = directory.Get();
    // D counts from the start of the archive to the first stored block. It can be computed before
    // patching because its four bytes are already reserved at the front of the directory.
    const std::uint32_t d = std::uint32_t(archive.size() + dir.size());
    dir[0] = std::uint8_t(d >> 24);
    dir[1] = std::uint8_t(d >> 16);
    dir[2] = std::uint8_t(d >> 8);
    dir[3] = std::uint8_t(d);
    archive.insert(archive.end(), dir.begin(), dir.end());
    for (const Bytes& stored : storedBlocks)
        archive.insert(archive.end(), stored.begin(), stored.end());
    return archive;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A file that cannot be opened gives an empty result, not an exception, so callers see no
// difference between a missing file and an empty one.
Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}
} // namespace ArchiveTests
