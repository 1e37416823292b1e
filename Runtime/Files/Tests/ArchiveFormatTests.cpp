/*
 * Runs the archive header, block table and directory code on bytes in memory and checks sizes,
 * section positions and result codes. In these tests a reader answers 0 for success, 1 when the
 * data ends too early or a count exceeds its section, and -1 when the content is refused.
 * Signature and header are read from one stream in that order, since the header continues where
 * the signature ended.
 */
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ArchiveTests;

namespace
{
// Hands on a signature failure unchanged, so callers see one result code for both steps.
int ReadHeaderFrom(const Bytes& bytes, ArchiveHeader& header)
{
    ArchiveMemoryStream stream(bytes.data(), bytes.size());
    const int result = ReadArchiveSignature(stream, header);
    if (result != 0)
        return result;
    return ReadArchiveHeader(stream, header);
}

TEST(ArchiveFormat, SizesOfDefaultHeaderAndSections)
{
    ArchiveHeader header;
    EXPECT_EQ(GetHeaderSize(header), 7u + 5u + std::strlen(kOrvanVersionString) + 27u);

    ArchiveBlocks blocks(3);
    ArchiveNodes nodes(2);
    nodes[0].path = "a";
    nodes[1].path = "bc";
    // Measured here without writing anything; the writers below must arrive at the same 99 bytes
    // for three blocks and paths of one and two characters.
    EXPECT_EQ(GetBlocksInfoSize(blocks) + GetDirectorySize(nodes), 99u);

    // What the writers put out has exactly the measured size.
    ArchiveMemoryStream out;
    ASSERT_TRUE(WriteBlocksInfo(out, blocks));
    ASSERT_TRUE(WriteDirectory(out, nodes));
    EXPECT_EQ(out.Written().size(), 99u);
    ArchiveMemoryStream headerOut;
    ASSERT_TRUE(WriteArchiveHeader(headerOut, header));
    EXPECT_EQ(headerOut.Written().size(), GetHeaderSize(header));
}

TEST(ArchiveFormat, SectionPlacement)
{
    ArchiveHeader header;
    header.blocksInfoStoredSize = 100;
    header.archiveSize = 1000;
    const std::uint64_t headerSize = GetHeaderSize(header);
    // By default the blocks info follows the header directly and the data starts after its 100
    // stored bytes.
    EXPECT_EQ(GetBlocksInfoOffset(header), std::int64_t(headerSize));
    EXPECT_EQ(GetDataOffset(header), headerSize + 100);
    EXPECT_EQ(GetBytesNeededForHeader(header), headerSize + 100);

    // With the blocks info at the end it starts at 1000 - 100 = 900, the data moves up to the
    // header, and reading the blocks info takes the whole 1000 bytes.
    header.flags = kArchiveBlocksInfoAtEnd;
    EXPECT_EQ(GetBlocksInfoOffset(header), 900);
    EXPECT_EQ(GetDataOffset(header), headerSize);
    EXPECT_EQ(GetBytesNeededForHeader(header), 1000u);
    // Without an archive size the end position cannot be computed; the answers are then -1 and 0.
    header.archiveSize = 0;
    EXPECT_EQ(GetBlocksInfoOffset(header), -1);
    EXPECT_EQ(GetBytesNeededForHeader(header), 0u);

    header.flags = kArchiveWebCompatibleHeader;
    EXPECT_EQ(GetHeaderSize(header), 36u + 5u + header.engineVersion.size());
}

TEST(ArchiveFormat, HeaderVersionsAndRefusals)
{
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::Stored, MakeTextData(100, 1)}};

    struct Case
    {
        const char* name;
        std::uint32_t version;
        int expected;
    };
    // Versions 3 and 6 are accepted and keep their number in the header; 7 is refused.
    const Case cases[] = {{"version 3 reads like 6", 3, 0}, {"version 6", 6, 0}, {"version 7", 7, -1}};
    for (const Case& c : cases)
    {
        fixture.version = c.version;
        ArchiveHeader header;
        EXPECT_EQ(ReadHeaderFrom(fixture.Build(), header), c.expected) << c.name;
        if (c.expected == 0)
        {
            EXPECT_EQ(header.version, c.version);
            EXPECT_EQ(header.engineVersion, "9.9.9t1");
            EXPECT_EQ(header.flags, kArchiveDirectoryWithBlocksInfo);
        }
    }

    // Blocks-info full size below its stored size.
    fixture.version = 6;
    Bytes bytes = fixture.Build();
    ArchiveHeader probe;
    // The field starts 8 bytes before the end of the header. The probe's size counts the default
    // engine version, so that length is swapped for the 7 characters of the fixture's "9.9.9t1".
    const std::size_t fullSizeAt = GetHeaderSize(probe) - std::strlen(kOrvanVersionString) + 7 - 8;
    // The four bytes are big-endian and make the full size 1.
    bytes[fullSizeAt] = 0;
    bytes[fullSizeAt + 1] = 0;
    bytes[fullSizeAt + 2] = 0;
    bytes[fullSizeAt + 3] = 1;
    ArchiveHeader header;
    EXPECT_EQ(ReadHeaderFrom(bytes, header), -1);

    // Short data.
    bytes = fixture.Build();
    // Twenty bytes end inside the header, which counts as missing data (1) and not as a refusal
    // (-1).
    bytes.resize(20);
    EXPECT_EQ(ReadHeaderFrom(bytes, header), 1);
}

TEST(ArchiveFormat, Signatures)
{
    struct Case
    {
        std::string text;
        int expected;
        std::string signatureAfter;
    };
    // The explicit lengths keep the embedded zero bytes, which a plain literal would cut off.
    // "OrvanWeb" keeps its name with version 3 but is read as "OrvanFS" with version 6.
    const Case cases[] = {
        {std::string("OrvanFS\0", 8), 0, "OrvanFS"},
        {std::string("OrvanRaw\0", 9), 0, "OrvanRaw"},
        {std::string("OrvanArchive\0", 13), 0, "OrvanArchive"},
        {std::string("OrvanWeb\0\0\0\0\x03", 13), 0, "OrvanWeb"},
        {std::string("OrvanWeb\0\0\0\0\x06", 13), 0, "OrvanFS"},
        {std::string("NotAnArchive\0", 13), -1, ""},
        {std::string("OrvanFSOrvanFSOrvanFS\0", 22), -1, ""},  // beyond 16 characters
        {std::string("OrvanF"), 1, ""},                         // ends before the NUL
    };
    for (const Case& c : cases)
    {
        ArchiveMemoryStream stream(c.text.data(), c.text.size());
        ArchiveHeader header;
        // Set beforehand so that the check for cleared low bits below cannot pass by default.
        header.flags = 0x3F;
        EXPECT_EQ(ReadArchiveSignature(stream, header), c.expected) << c.text;
        if (c.expected == 0)
        {
            EXPECT_EQ(header.signature, c.signatureAfter);
        }
        // The second condition catches the version 6 case, whose signature no longer reads
        // "OrvanWeb". Position 9 is the eight letters plus the zero byte.
        if (c.signatureAfter == "OrvanWeb" || c.text.rfind("OrvanWeb", 0) == 0)
        {
            // The version word is only peeked at.
            EXPECT_EQ(stream.Position(), 9u);
            EXPECT_EQ(header.flags & 0x7F, 0u);
        }
    }

    struct ProbeCase
    {
        std::string text;
        bool expected;
    };
    // The probe also accepts a complete signature that ends with the data, but neither a shortened
    // one nor one in other letter case.
    const ProbeCase probes[] = {{std::string("OrvanWeb\0xyz", 12), true},
                                {std::string("OrvanArchive"), true},  // no NUL before the end
                                {std::string("OrvanArch"), false},
                                {std::string("orvanfs\0", 8), false}};
    for (const ProbeCase& p : probes)
    {
        ArchiveMemoryStream stream(p.text.data(), p.text.size());
        EXPECT_EQ(IsArchiveSignature(stream), p.expected) << p.text;
    }
}

TEST(ArchiveFormat, CountsAreBoundedBySection)
{
    // A block table that claims far more entries than the section holds is
    // refused before anything is allocated for them.
    ByteWriter section;
    section.Append(Bytes(16, 0));
    // The count stands behind 16 bytes, and only 30 bytes follow it.
    section.U32(0xFFFFFFF0u);
    section.Append(Bytes(30, 0));
    ArchiveMemoryStream stream(section.Get().data(), section.Size());
    ArchiveHeader header;
    ArchiveDataHash hash;
    ArchiveBlocks blocks;
    EXPECT_EQ(ReadBlocksInfo(stream, header, hash, blocks), 1);
    EXPECT_TRUE(blocks.empty());

    ByteWriter directory;
    directory.U32(0x10000000u);
    directory.Append(Bytes(40, 'a'));
    ArchiveMemoryStream directoryStream(directory.Get().data(), directory.Size());
    ArchiveNodes nodes;
    EXPECT_EQ(ReadDirectory(directoryStream, header, nodes), 1);

    // With the legacy signature the same directory bytes are refused with -1 instead of 1.
    header.signature = kArchiveSignatureLegacy;
    ArchiveMemoryStream again(directory.Get().data(), directory.Size());
    EXPECT_EQ(ReadDirectory(again, header, nodes), -1);
}

TEST(ArchiveFormat, LegacyDirectoryFlagsNodesByName)
{
    const std::vector<FixtureNode> nodes = {{"level0", 0, 1, 0},
                                            {"sharedassets0.assets", 0, 1, 0},
                                            {"a/b.sharedAssets", 0, 1, 0},
                                            {"dir.v2/file", 0, 1, 0},
                                            {"movie.mp4", 0, 1, 0},
                                            {"x.assetsx", 0, 1, 0}};
    ByteWriter directory;
    directory.U32(std::uint32_t(nodes.size()));
    for (const FixtureNode& node : nodes)
    {
        directory.Text(node.path);
        // Two different numbers, so that exchanged offset and size fields would be noticed.
        directory.U32(7);
        directory.U32(9);
    }
    ArchiveMemoryStream stream(directory.Get().data(), directory.Size());
    ArchiveNodes read;
    ASSERT_EQ(ReadLegacyDirectory(stream, read), 0);
    ASSERT_EQ(read.size(), nodes.size());
    // The flag is worked out from the name, as the entries carry none. It is set for names without
    // an extension and for the extensions "assets" and "sharedAssets". The dot in "dir.v2/file"
    // belongs to the directory and does not count, and "assetsx" shows that the whole extension
    // must match.
    const std::uint32_t expected[] = {4, 4, 4, 4, 0, 0};
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].flags, expected[i]) << read[i].path;
        EXPECT_EQ(read[i].offset, 7u);
        EXPECT_EQ(read[i].size, 9u);
    }
}
} // namespace
