#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace ArchiveTests;

namespace
{
class ArchiveReaderTest : public FilesTests::FileSystemTest
{
protected:
    void TearDown() override
    {
        for (ArchiveStorageReader* reader : m_Readers)
            reader->Release(kMemFile);
        m_Readers.clear();
        FileSystemTest::TearDown();
    }

    // A reader over the bytes, or null with the result in *result.
    ArchiveStorageReader* Open(const Bytes& bytes, int* result = nullptr, const char* name = "a.orvan")
    {
        const std::string path = m_Temp.At(name);
        WriteFile(path, bytes);
        ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
        const int r = reader->InitializeFromPath(path.c_str(), 0);
        if (result != nullptr)
            *result = r;
        if (r != 0)
        {
            reader->Release(kMemFile);
            return nullptr;
        }
        m_Readers.push_back(reader);
        return reader;
    }

    static Bytes ReadAll(ArchiveStorageReader& reader, std::uint64_t offset, std::uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        std::uint64_t got = 0;
        const bool result = reader.Read(offset, size, out.data(), &got);
        if (ok != nullptr)
            *ok = result;
        out.resize(got);
        return out;
    }

    static Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t size)
    {
        return Bytes(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + size));
    }

    std::vector<ArchiveStorageReader*> m_Readers;
};

TEST_F(ArchiveReaderTest, EveryBlockKindAndPlacementReadsBack)
{
    const BlockKind kinds[] = {BlockKind::Stored,         BlockKind::Lz4,          BlockKind::Lz4HC,
                               BlockKind::LzmaWhole,      BlockKind::LzmaStreamed, BlockKind::StoredStreamed,
                               BlockKind::Lz4SizedAsStored};
    struct Placement
    {
        bool atEnd;
        bool lz4Section;
    };
    const Placement placements[] = {{false, false}, {true, false}, {false, true}};
    int index = 0;
    for (BlockKind kind : kinds)
    {
        for (const Placement& placement : placements)
        {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " atEnd " << placement.atEnd << " lz4 "
                                            << placement.lz4Section);
            FixtureArchive fixture;
            fixture.blocksInfoAtEnd = placement.atEnd;
            fixture.lz4Section = placement.lz4Section;
            fixture.blocks = {{kind, MakeTextData(70000, 1)},
                              {kind, MakeTextData(5000, 2)},
                              {kind, MakeTextData(300000, 3)}};
            fixture.nodes = {{"first", 0, 70000, 4}, {"dir", 0, 0, 1}, {"dir/across", 69000, 10000, 0}};
            const Bytes stream = fixture.Stream();
            ArchiveStorageReader* reader = Open(fixture.Build(), nullptr, ("k" + std::to_string(index++)).c_str());
            ASSERT_NE(reader, nullptr);

            ASSERT_TRUE(reader->IsDirectoryComplete());
            ASSERT_EQ(reader->GetNodes().size(), 3u);
            EXPECT_EQ(reader->GetNodes()[2].path, "dir/across");
            EXPECT_EQ(reader->GetNodes()[2].offset, 69000u);
            EXPECT_EQ(reader->GetUncompressedStarts().back(), stream.size());

            // One read over all three blocks, then a piece inside the last.
            EXPECT_EQ(ReadAll(*reader, 0, stream.size()), stream);
            EXPECT_EQ(ReadAll(*reader, 69000, 10000), Slice(stream, 69000, 10000));
            EXPECT_EQ(ReadAll(*reader, 200000, 50000), Slice(stream, 200000, 50000));
            // Past the end: what is there; at the end: false.
            EXPECT_EQ(ReadAll(*reader, stream.size() - 10, 100), Slice(stream, stream.size() - 10, 10));
            bool ok = true;
            EXPECT_TRUE(ReadAll(*reader, stream.size(), 1, &ok).empty());
            EXPECT_FALSE(ok);
            reader->CloseFile();
        }
    }
}

TEST_F(ArchiveReaderTest, StreamedLzmaBlockIsDecodedOnceWhenReadInOrder)
{
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::LzmaStreamed, MakeTextData(600000, 9)}};
    fixture.nodes = {{"n", 0, 600000, 0}};
    const Bytes stream = fixture.Stream();
    ArchiveStorageReader* reader = Open(fixture.Build());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());

    Bytes collected;
    for (std::uint64_t offset = 0; offset < stream.size(); offset += 4096)
    {
        const Bytes piece = ReadAll(*reader, offset, 4096);
        ASSERT_FALSE(piece.empty());
        collected.insert(collected.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(collected, stream);
    EXPECT_EQ(reader->GetBlockDecodeCount(), 1u);
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);

    // Going backwards leaves the window each time and starts again.
    const std::uint32_t before = reader->GetBlockDecodeCount();
    EXPECT_EQ(ReadAll(*reader, 400000, 4096), Slice(stream, 400000, 4096));
    EXPECT_EQ(ReadAll(*reader, 100000, 4096), Slice(stream, 100000, 4096));
    EXPECT_EQ(reader->GetBlockDecodeCount(), before + 2);

    // Closing the last user closes the file and empties the cache.
    reader->CloseFile();
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
}

TEST_F(ArchiveReaderTest, DecodedWholeBlocksAreKeptUntilAnotherBlockNeedsTheEntry)
{
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::Lz4, MakeTextData(100000, 1)}, {BlockKind::LzmaWhole, MakeTextData(100000, 2)}};
    const Bytes stream = fixture.Stream();
    ArchiveStorageReader* reader = Open(fixture.Build());
    ASSERT_NE(reader, nullptr);
    // Any order inside one block decodes it once.
    for (std::uint64_t offset = 100000; offset >= 1000; offset -= 1000)
        ASSERT_EQ(ReadAll(*reader, offset - 1000, 1000), Slice(stream, offset - 1000, 1000));
    EXPECT_EQ(reader->GetBlockDecodeCount(), 1u);
    for (std::uint64_t offset = 100000; offset < stream.size(); offset += 1000)
        ASSERT_EQ(ReadAll(*reader, offset, 1000), Slice(stream, offset, 1000));
    EXPECT_EQ(reader->GetBlockDecodeCount(), 2u);
    // One reader at a time needs one entry: the least recently used is
    // reassigned, so the first block decodes again.
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    EXPECT_EQ(ReadAll(*reader, 0, 1000), Slice(stream, 0, 1000));
    EXPECT_EQ(reader->GetBlockDecodeCount(), 3u);
}

TEST_F(ArchiveReaderTest, ThreadsReadDifferentNodesAtOnce)
{
    FixtureArchive fixture;
    const BlockKind kinds[] = {BlockKind::Lz4, BlockKind::LzmaStreamed, BlockKind::Stored, BlockKind::LzmaWhole,
                               BlockKind::Lz4HC, BlockKind::LzmaStreamed, BlockKind::Lz4, BlockKind::Stored};
    std::uint32_t seed = 1;
    for (BlockKind kind : kinds)
        fixture.blocks.push_back({kind, MakeTextData(150000, seed++)});
    const Bytes stream = fixture.Stream();
    // Eight nodes, each straddling a block boundary.
    for (int i = 0; i < 8; ++i)
        fixture.nodes.push_back({"node" + std::to_string(i), std::uint64_t(i) * 145000 + 40000, 140000, 0});
    ArchiveStorageReader* reader = Open(fixture.Build());
    ASSERT_NE(reader, nullptr);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            const ArchiveNodeEntry& node = reader->GetNodes()[std::size_t(t)];
            for (int round = 0; round < 3; ++round)
            {
                std::uint64_t position = 0;
                std::uint64_t step = 1000 + std::uint64_t(t) * 977 + std::uint64_t(round) * 311;
                while (position < node.size)
                {
                    const std::uint64_t size = std::min(step, node.size - position);
                    Bytes out(size);
                    std::uint64_t got = 0;
                    if (!reader->Read(node.offset + position, size, out.data(), &got) || got != size ||
                        !std::equal(out.begin(), out.end(), stream.begin() + std::ptrdiff_t(node.offset + position)))
                        failures.fetch_add(1);
                    position += size;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(ArchiveReaderTest, BadBlocksFailTheirReads)
{
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::Stored, MakeTextData(1000, 1)}, {BlockKind::Lz4Streamed, MakeTextData(1000, 2)}};
    ArchiveStorageReader* reader = Open(fixture.Build(), nullptr, "streamed-lz4.orvan");
    ASSERT_NE(reader, nullptr);
    bool ok = true;
    EXPECT_EQ(ReadAll(*reader, 0, 1000, &ok).size(), 1000u);
    EXPECT_TRUE(ok);
    ReadAll(*reader, 1000, 10, &ok);
    EXPECT_FALSE(ok);

    // Damaged compressed bytes: the decoder's error fails the read.
    for (BlockKind kind : {BlockKind::Lz4, BlockKind::LzmaWhole, BlockKind::LzmaStreamed})
    {
        FixtureArchive damaged;
        damaged.blocks = {{kind, MakeTextData(50000, 4)}};
        Bytes bytes = damaged.Build();
        for (std::size_t i = bytes.size() - 2000; i < bytes.size(); i += 7)
            bytes[i] ^= 0x5A;
        ArchiveStorageReader* broken = Open(bytes, nullptr, ("damaged" + std::to_string(int(kind))).c_str());
        ASSERT_NE(broken, nullptr);
        const Bytes read = ReadAll(*broken, 0, 50000, &ok);
        EXPECT_TRUE(!ok || read.size() < 50000) << int(kind);
    }
}

TEST_F(ArchiveReaderTest, BlocksClaimingMoreThanTheirDataFailTheirReads)
{
    ScopedLogCapture log;
    struct Case
    {
        const char* name;
        BlockKind kind;
        std::size_t dataSize;
        std::uint32_t claimed;
        const char* message;
    };
    const Case cases[] = {
        // A tiny archive whose LZMA block claims 4 GiB: decoded in windows,
        // it runs out of data long before.
        {"lzma whole 4 GiB", BlockKind::LzmaWhole, 100, 0xFFFFFFFF, "claims more decoded bytes than its stored bytes hold"},
        {"lzma streamed 4 GiB", BlockKind::LzmaStreamed, 100, 0xFFFFFFFF,
         "claims more decoded bytes than its stored bytes hold"},
        {"lzma whole 20 MB", BlockKind::LzmaWhole, 5000, 20u << 20, "claims more decoded bytes than its stored bytes hold"},
        // LZ4 cannot expand by more than 255 times.
        {"lz4 beyond its ratio", BlockKind::Lz4, 3000, 0xFFFFFFFF,
         "claims more decoded bytes than its stored bytes can hold"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        FixtureArchive fixture;
        fixture.blocks = {{c.kind, Bytes(c.dataSize, 7)}};
        fixture.firstBlockClaimedSize = c.claimed;
        const Bytes bytes = fixture.Build();
        ArchiveStorageReader* reader = Open(bytes, nullptr, c.name);
        ASSERT_NE(reader, nullptr) << c.name;
        EXPECT_EQ(reader->GetUncompressedStarts().back(), c.claimed) << c.name;
        bool ok = true;
        const Bytes read = ReadAll(*reader, 0, 1u << 20, &ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_LE(read.size(), c.dataSize) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
    }
}

TEST_F(ArchiveReaderTest, LzmaDictionaryIsBoundedByWhatTheStoredBytesCanDecodeTo)
{
    // A block of 100 stored bytes claiming 1 GiB, whose properties declare a
    // 1 GiB dictionary: the decoder must not take memory for a history the
    // block's bytes could never produce.
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::LzmaStreamed, Bytes(100, 7)}};
    fixture.firstBlockClaimedSize = 1u << 30;
    Bytes bytes = fixture.Build();
    const std::uint8_t properties[] = {0x5d, 0x00, 0x00, 0x10, 0x00};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(properties), std::end(properties));
    ASSERT_NE(at, bytes.end());
    at[3] = 0x00;
    at[4] = 0x40;
    ArchiveStorageReader* reader = Open(bytes);
    ASSERT_NE(reader, nullptr);

    const BaseAllocator* allocator = GetMemoryManager()->GetAllocator(kMemFile);
    const std::uint64_t usedBefore = allocator->GetUsedBytes();
    ScopedLogCapture log;
    bool ok = true;
    const Bytes read = ReadAll(*reader, 0, 1u << 20, &ok);
    EXPECT_FALSE(ok);
    EXPECT_LE(read.size(), 100u);
    EXPECT_TRUE(log.Contains("claims more decoded bytes than its stored bytes hold"));
    EXPECT_LT(allocator->GetPeakUsedBytes() - usedBefore, std::uint64_t(64) << 20);
}

TEST_F(ArchiveReaderTest, UnacceptableArchivesAreRefused)
{
    ScopedLogCapture log;
    struct Case
    {
        const char* name;
        Bytes bytes;
        int expected;
    };
    FixtureArchive nodeBeyond;
    nodeBeyond.blocks = {{BlockKind::Stored, Bytes(100, 1)}};
    nodeBeyond.nodes = {{"far", 50, 51, 0}};
    FixtureArchive unknownSize;
    unknownSize.blocksInfoAtEnd = true;
    unknownSize.zeroArchiveSize = true;
    unknownSize.blocks = {{BlockKind::Stored, Bytes(100, 1)}};
    FixtureArchive truncated;
    truncated.blocks = {{BlockKind::Stored, Bytes(100, 1)}};
    Bytes truncatedBytes = truncated.Build();
    truncatedBytes.resize(50);
    const Case cases[] = {
        {"not an archive", Bytes{'h', 'e', 'l', 'l', 'o', 0, 1, 2}, -1},
        {"node beyond stream", nodeBeyond.Build(), -1},
        {"section at end of unknown size", unknownSize.Build(), -1},
        {"section cut short", truncatedBytes, 1},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        int result = 0;
        EXPECT_EQ(Open(c.bytes, &result, c.name), nullptr) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(log.Contains("Unable to read header from archive file: "), c.expected == -1) << c.name;
    }

    log.Clear();
    ArchiveStorageReader* missing = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    EXPECT_EQ(missing->InitializeFromPath(m_Temp.At("missing.orvan").c_str(), 0), -1);
    EXPECT_TRUE(log.Contains("Unable to open archive file: "));
    missing->CloseFile();
    missing->Release(kMemFile);
}

TEST_F(ArchiveReaderTest, ArchiveWithoutDirectoryOpensEmpty)
{
    FixtureArchive fixture;
    fixture.withDirectory = false;
    fixture.blocks = {{BlockKind::Lz4, MakeTextData(3000, 1)}};
    ArchiveStorageReader* reader = Open(fixture.Build());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->IsDirectoryComplete());
    EXPECT_TRUE(reader->GetNodes().empty());
    EXPECT_EQ(ReadAll(*reader, 0, 3000), fixture.Stream());
}

TEST_F(ArchiveReaderTest, WebSignatureWithCurrentVersionReadsAsCurrentLayout)
{
    for (bool atEnd : {false, true})
    {
        FixtureArchive fixture;
        fixture.signature = "OrvanWeb";
        fixture.blocksInfoAtEnd = atEnd;
        fixture.blocks = {{BlockKind::Lz4, MakeTextData(3000, 1)}, {BlockKind::LzmaStreamed, MakeTextData(900, 2)}};
        fixture.nodes = {{"n", 0, 3900, 0}};
        ArchiveStorageReader* reader = Open(fixture.Build(), nullptr, atEnd ? "web-end" : "web-front");
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->GetHeader().signature, "OrvanFS");
        EXPECT_TRUE(reader->GetHeader().flags & kArchiveWebCompatibleHeader);
        ASSERT_EQ(reader->GetNodes().size(), 1u);
        EXPECT_EQ(ReadAll(*reader, 0, 3900), fixture.Stream());
    }
}

TEST_F(ArchiveReaderTest, ArchiveAtAnOffsetInsideAFile)
{
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::Lz4, MakeTextData(3000, 1)}};
    fixture.nodes = {{"n", 0, 3000, 0}};
    Bytes bytes(777, 0x11);
    const Bytes archive = fixture.Build();
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    const std::string path = m_Temp.At("embedded");
    WriteFile(path, bytes);
    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    m_Readers.push_back(reader);
    ASSERT_EQ(reader->InitializeFromPath(path.c_str(), 777), 0);
    EXPECT_EQ(ReadAll(*reader, 0, 3000), fixture.Stream());
}

TEST_F(ArchiveReaderTest, OldLayoutsRead)
{
    const Bytes payload = MakeTextData(250000, 21);

    // Single stored stream with the directory at the data offset.
    const std::vector<FixtureNode> nodes = {{"level0", 0, 0, 0}, {"clip.ogg", 0, 0, 0}};
    {
        // Offsets count from the start of the stream, directory included.
        std::vector<FixtureNode> placed = nodes;
        const std::size_t directorySize = 4 + (7 + 8) + (9 + 8);
        placed[0].offset = directorySize;
        placed[0].size = 1000;
        placed[1].offset = directorySize + 1000;
        placed[1].size = payload.size() - 1000;
        ArchiveStorageReader* reader = Open(BuildRawLegacy(payload, placed), nullptr, "raw");
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(reader->IsDirectoryComplete());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[0].flags, kNodeSerializedFile);
        EXPECT_EQ(reader->GetNodes()[1].flags, 0u);
        EXPECT_EQ(ReadAll(*reader, placed[1].offset, placed[1].size), Slice(payload, 1000, payload.size() - 1000));
    }

    // LZMA stream with 8 extra bytes; the directory is known after a read.
    for (std::uint64_t step : {std::uint64_t(1) << 20, std::uint64_t(16)})
    {
        std::vector<FixtureNode> placed = {{"level0", 0, 5000, 0}, {"x.assets", 0, 0, 0}};
        const std::size_t directorySize = 4 + (7 + 8) + (9 + 8);
        placed[0].offset = directorySize;
        placed[1].offset = directorySize + 5000;
        placed[1].size = payload.size() - 5000;
        Bytes stream;
        ArchiveStorageReader* reader =
            Open(BuildWebLegacy(payload, placed, stream), nullptr, ("web" + std::to_string(step)).c_str());
        ASSERT_NE(reader, nullptr);
        EXPECT_FALSE(reader->IsDirectoryComplete());
        EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
        Bytes collected;
        for (std::uint64_t offset = 0; offset < 64; offset += step)
        {
            const Bytes piece = ReadAll(*reader, offset, step);
            collected.insert(collected.end(), piece.begin(), piece.end());
        }
        ASSERT_TRUE(reader->IsDirectoryComplete()) << step;
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[1].path, "x.assets");
        EXPECT_EQ(reader->GetNodes()[1].flags, kNodeSerializedFile);
        EXPECT_EQ(ReadAll(*reader, 0, stream.size()), stream);
    }

    // Block table with positions, mixed kinds.
    {
        const std::vector<std::pair<BlockKind, Bytes>> blocks = {{BlockKind::Lz4, MakeTextData(90000, 1)},
                                                                 {BlockKind::LzmaStreamed, MakeTextData(200000, 2)},
                                                                 {BlockKind::Stored, MakeTextData(1000, 3)}};
        Bytes stream;
        for (const auto& block : blocks)
            stream.insert(stream.end(), block.second.begin(), block.second.end());
        const std::vector<FixtureNode> placed = {{"a", 0, 90000, 4}, {"b", 90000, 201000, 0}};
        ArchiveStorageReader* reader = Open(BuildLegacyArchive(blocks, placed), nullptr, "legacy");
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->GetBlocks().size(), 3u);
        EXPECT_EQ(reader->GetBlocks()[1].flags, kBlockStreamed | 1);
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[1].path, "b");
        EXPECT_EQ(ReadAll(*reader, 0, stream.size()), stream);
    }
}
} // namespace
