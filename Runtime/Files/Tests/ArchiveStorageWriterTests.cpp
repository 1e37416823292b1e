/*
 * Writes archives into a temporary folder and checks what lands on disk. Most tests take a writer
 * through the same order of calls: create the file, begin a block, add data, then finish. Several
 * of them open the result with the archive reader and compare stream, block table, nodes and
 * header flags with what went in. The rest look at the writer's own block list and buffer, at
 * refused calls with their log messages, and at the temporary file that exists while a
 * blocks-info-first archive is being written.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveStorageWriter.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace ArchiveTests;

namespace
{
class ArchiveWriterTest : public FilesTests::FileSystemTest
{
protected:
    // Reads back the whole stream and the nodes of a finished archive.
    void ReadBack(const std::string& path, Bytes& stream, ArchiveNodes& nodes, ArchiveBlocks& blocks,
                  std::uint32_t* headerFlags = nullptr)
    {
        ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
        // ASSERT leaves this helper but not the calling test. If the archive cannot be opened, the
        // caller carries on with empty containers, so it needs its own size checks before indexing
        // them.
        ASSERT_EQ(reader->InitializeFromPath(path.c_str(), 0), 0);
        // Nodes and blocks go into the caller's containers here because the reader is closed and
        // released before the helper returns.
        nodes = reader->GetNodes();
        blocks = reader->GetBlocks();
        if (headerFlags != nullptr)
            *headerFlags = reader->GetHeader().flags;
        // The last start serves as the length of the whole uncompressed stream. For an empty
        // stream no read is made and got stays 0, which still satisfies the size check below.
        const std::uint64_t size = reader->GetUncompressedStarts().back();
        stream.assign(size, 0);
        std::uint64_t got = 0;
        if (size != 0)
        {
            EXPECT_TRUE(reader->Read(0, size, stream.data(), &got));
        }
        EXPECT_EQ(got, size);
        reader->CloseFile();
        reader->Release(kMemFile);
    }
};

TEST_F(ArchiveWriterTest, RoundTripsInBothLayouts)
{
    const Bytes first = MakeTextData(300000, 1);
    const Bytes second = MakeTextData(50000, 2);
    const Bytes noise = MakeNoiseData(70000, 3);
    for (bool afterHeader : {true, false})
    {
        SCOPED_TRACE(afterHeader ? "blocks info after header" : "blocks info at end");
        const std::string path = m_Temp.At(afterHeader ? "front.orvan" : "end.orvan");
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), afterHeader));
        // The 300000 text bytes and 70000 noise bytes share this block, and chunk borders ignore
        // where one AddData ends and the next begins. The third chunk starts at 262144, so it
        // holds the last 37856 text bytes followed by all the noise.
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 131072));
        ASSERT_TRUE(writer.AddData(first.data(), first.size()));
        ASSERT_TRUE(writer.AddData(noise.data(), noise.size()));
        // Beginning a block closes the one before it, so the 107856 bytes still buffered become a
        // short last chunk.
        ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
        // Two calls of 20000 and 30000 bytes feed one streamed block. The size list below expects
        // a single entry of 50000.
        ASSERT_TRUE(writer.AddData(second.data(), 20000));
        ASSERT_TRUE(writer.AddData(second.data() + 20000, second.size() - 20000));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0, 40000));
        ASSERT_TRUE(writer.AddData(second.data(), second.size()));
        // Node ranges count in the uncompressed stream, not in the file. The three cover 0 to
        // 300000, 300000 to 370000 and 370000 to 470000, which is the whole stream without gaps.
        ASSERT_TRUE(writer.AddNode("CAB-1", kNodeSerializedFile, 0, first.size()));
        ASSERT_TRUE(writer.AddNode("noise.resS", 0, first.size(), noise.size()));
        ASSERT_TRUE(writer.AddNode("tail", 0, first.size() + noise.size(), 2 * second.size()));
        // Starts at 1 so that the 0 expected for the layout with blocks info at the end can come
        // only from Finish writing it.
        std::uint32_t checksum = 1;
        ASSERT_TRUE(writer.Finish(&checksum));
        EXPECT_FALSE(FilesTests::DiskPathExists(path + ".tmp"));

        Bytes expected = first;
        expected.insert(expected.end(), noise.begin(), noise.end());
        expected.insert(expected.end(), second.begin(), second.end());
        expected.insert(expected.end(), second.begin(), second.end());
        // With the blocks info in front, Finish reports zlib's CRC-32 over the uncompressed
        // stream. The other layout reports 0.
        EXPECT_EQ(checksum, afterHeader ? std::uint32_t(crc32(0, expected.data(), uInt(expected.size()))) : 0u);

        Bytes stream;
        ArchiveNodes nodes;
        ArchiveBlocks blocks;
        std::uint32_t flags = 0;
        ReadBack(path, stream, nodes, blocks, &flags);
        EXPECT_EQ(stream, expected);
        // 0x80 is the bit that puts the blocks info at the end, so 0x40 | 0x80 gives 0xC0.
        EXPECT_EQ(flags, afterHeader ? 0x40u : 0xC0u);
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(nodes[1].path, "noise.resS");
        EXPECT_EQ(nodes[1].offset, first.size());
        EXPECT_EQ(nodes[0].flags, kNodeSerializedFile);

        // 300000 + 70000 in chunks of 131072: the chunk of pure noise could
        // not shrink and is stored as type 0; then one streamed block and
        // two chunks of the stored block.
        std::vector<std::uint16_t> blockFlags;
        std::vector<std::uint32_t> sizes;
        for (const ArchiveBlockEntry& block : blocks)
        {
            blockFlags.push_back(block.flags);
            sizes.push_back(block.uncompressedSize);
        }
        EXPECT_EQ(sizes, (std::vector<std::uint32_t>{131072, 131072, 107856, 50000, 40000, 10000}));
        // The low bits hold the compression type, 2 for LZ4 and 0 for stored. 0x40 marks a
        // streamed block.
        EXPECT_EQ(blockFlags[0], 2);
        EXPECT_EQ(blockFlags[3], 0x40);
        EXPECT_EQ(blockFlags[4], 0);

        // Header, section and data lie where the header says.
        const Bytes file = ReadFile(path);
        // The header is parsed again straight from the file bytes, without the reader. The
        // signature has to be consumed first because the header fields follow it on the same
        // stream.
        ArchiveMemoryStream headerStream(file.data(), file.size());
        ArchiveHeader header;
        ASSERT_EQ(ReadArchiveSignature(headerStream, header), 0);
        ASSERT_EQ(ReadArchiveHeader(headerStream, header), 0);
        EXPECT_EQ(header.archiveSize, file.size());
        // The stored size equals the plain sizes of both tables added together, so the writer
        // leaves this section uncompressed.
        EXPECT_EQ(header.blocksInfoStoredSize, GetBlocksInfoSize(blocks) + GetDirectorySize(nodes));
    }
}

TEST_F(ArchiveWriterTest, ChunkOfNoiseIsStoredWhileOthersStayCompressed)
{
    // Each of the three parts is exactly one 65536-byte chunk long, which puts the noise alone in
    // the middle chunk. A different length would mix text into it, and the flags expected below
    // might no longer hold.
    Bytes data = MakeTextData(65536, 1);
    const Bytes noise = MakeNoiseData(65536, 2);
    data.insert(data.end(), noise.begin(), noise.end());
    const Bytes tail = MakeTextData(65536, 3);
    data.insert(data.end(), tail.begin(), tail.end());
    const std::string path = m_Temp.At("mixed.orvan");
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 65536));
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.Finish(nullptr));
    Bytes stream;
    ArchiveNodes nodes;
    ArchiveBlocks blocks;
    ReadBack(path, stream, nodes, blocks);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].flags, 2);
    EXPECT_EQ(blocks[1].flags, 0);
    // A chunk that does not shrink is kept as it is: type 0, with its stored size equal to its
    // uncompressed size.
    EXPECT_EQ(blocks[1].storedSize, 65536u);
    EXPECT_EQ(blocks[2].flags, 2);
    EXPECT_EQ(stream, data);
}

TEST_F(ArchiveWriterTest, AddDataKeepsThePartialChunk)
{
    const Bytes data = MakeTextData(300000, 1);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(m_Temp.At("partial.orvan").c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 131072));
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    // 300000 bytes fill two chunks of 131072, and the other 37856 wait in the buffer. AddData
    // writes full chunks and leaves the rest for a later call or for the end of the block.
    EXPECT_EQ(writer.GetBlocks().size(), 2u);
    EXPECT_EQ(writer.GetBufferedSize(), 37856u);
    ASSERT_TRUE(writer.EndBlock(true));
    EXPECT_EQ(writer.GetBlocks().size(), 3u);
    EXPECT_EQ(writer.GetBlocks()[2].uncompressedSize, 37856u);
    ASSERT_TRUE(writer.Finish(nullptr));
}

TEST_F(ArchiveWriterTest, StreamedBlocksAndMisuse)
{
    ScopedLogCapture log;
    const std::string path = m_Temp.At("streamed.orvan");
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str(), false));
    // No block begun yet.
    EXPECT_FALSE(writer.AddData("x", 1));
    EXPECT_TRUE(log.Contains("BeginBlock must be called before adding any data to the archive"));
    // LZ4 has no stream form; LZ4 HC and LZMA have no compressor.
    EXPECT_FALSE(writer.BeginStreamedBlock(kCompressionLz4, 5));
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionLz4HC, 5, 1000));
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionLzma, 5, 1000));

    // An empty streamed block leaves no entry.
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
    // The second call ends the first block, which received no bytes and so adds nothing to the
    // block list.
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
    EXPECT_TRUE(writer.GetBlocks().empty());
    ASSERT_TRUE(writer.AddData("abc", 3));
    ASSERT_TRUE(writer.AddData("defg", 4));
    ASSERT_TRUE(writer.Finish(nullptr));
    ASSERT_EQ(writer.GetBlocks().size(), 1u);
    EXPECT_EQ(writer.GetBlocks()[0].uncompressedSize, 7u);
    EXPECT_EQ(writer.GetBlocks()[0].flags, kBlockStreamed);
}

TEST_F(ArchiveWriterTest, NodesMayTouchButNotOverlap)
{
    ScopedLogCapture log;
    ArchiveStorageWriter writer;
    struct Case
    {
        const char* path;
        std::uint64_t offset;
        std::uint64_t size;
        bool accepted;
        const char* message;
    };
    // The cases build on each other, since accepted nodes stay in the writer. Node x covers bytes
    // 0 to 9, so y at 9 collides while y at 10 fits. That y is accepted the second time shows that
    // a refused node is not kept.
    const Case cases[] = {
        {"x", 0, 10, true, nullptr},
        {"x", 100, 10, false, "Node 'x' already exists in the archive"},
        {"y", 9, 5, false, "Node 'y' overlaps with existing node 'x' in the archive"},
        {"y", 10, 5, true, nullptr},  // only touches x
        {"z", 0, 0, true, nullptr},   // empty range meets nothing
    };
    for (const Case& c : cases)
    {
        // Cleared for each case so that a message left by an earlier one cannot satisfy the check.
        log.Clear();
        EXPECT_EQ(writer.AddNode(c.path, 0, c.offset, c.size), c.accepted) << c.path << " " << c.offset;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
    }
}

TEST_F(ArchiveWriterTest, UnwritablePathsFail)
{
    ScopedLogCapture log;
    ArchiveStorageWriter writer;
    const std::string path = m_Temp.At("no/such/folder/a.orvan");
    EXPECT_FALSE(writer.Create(path.c_str(), false));
    EXPECT_TRUE(log.Contains(("Unable to open archive file for writing: '" + path + "'").c_str()));
    // With the blocks info in front the writer opens the ".tmp" file instead of the final path, so
    // the message names that file.
    EXPECT_FALSE(writer.Create(path.c_str(), true));
    EXPECT_TRUE(log.Contains(("Unable to open archive file for writing: '" + path + ".tmp'").c_str()));
}
} // namespace

namespace
{
TEST_F(ArchiveWriterTest, ChunksAbove32BitsAreRefused)
{
    ScopedLogCapture log;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Create(m_Temp.At("chunks.orvan").c_str(), false));
    // 0x100000000 is 4294967296, one more than a 32-bit size can hold. A chunk size of 0 is
    // refused as well.
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionNone, 0, 0x100000000ull));
    EXPECT_TRUE(log.Contains("Chunk size 4294967296 for the archive"));
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionNone, 0, 0));
    // The largest chunk takes a small input without growing to its size.
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 0xFFFFFFFFu));
    ASSERT_TRUE(writer.AddData("abcdef", 6));
    EXPECT_EQ(writer.GetBufferedSize(), 6u);
    ASSERT_TRUE(writer.Finish(nullptr));
    ASSERT_EQ(writer.GetBlocks().size(), 1u);
    EXPECT_EQ(writer.GetBlocks()[0].uncompressedSize, 6u);
}

TEST_F(ArchiveWriterTest, UnfinishedArchiveLeavesNoTemporaryFile)
{
    const std::string path = m_Temp.At("unfinished.orvan");
    {
        // The inner scope destroys the writer without a Finish, and its destructor has to remove
        // the temporary file.
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), true));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0, 1000));
        ASSERT_TRUE(writer.AddData("abc", 3));
        EXPECT_TRUE(FilesTests::DiskPathExists(path + ".tmp"));
    }
    EXPECT_FALSE(FilesTests::DiskPathExists(path + ".tmp"));
}
} // namespace
