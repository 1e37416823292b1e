#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Files/ArchiveStorageConverter.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ArchiveTests;

namespace
{
// Opens the output as the listener of a download would, and records the calls.
class RecordingListener final : public IArchiveStorageConverterListener
{
public:
    RecordingListener(std::string path, std::uint32_t type) : m_Path(std::move(path)), m_Type(type) {}

    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        return converter.OpenOutput(m_Path.c_str(), m_Type, 131072);
    }
    bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader& reader) override
    {
        ++directoryCalls;
        nodesSeen = reader.GetNodes().size();
        return acceptDirectory;
    }

    int headerCalls = 0;
    int directoryCalls = 0;
    std::size_t nodesSeen = 0;
    bool acceptDirectory = true;

private:
    std::string m_Path;
    std::uint32_t m_Type;
};

class ArchiveConverterTest : public FilesTests::FileSystemTest
{
protected:
    static FixtureArchive TwoNodeArchive(BlockKind kind, std::size_t size)
    {
        FixtureArchive fixture;
        fixture.blocks = {{kind, MakeTextData(size, 7)}};
        fixture.nodes = {{"CAB-one", 0, size / 2, 4}, {"CAB-one.resS", size / 2, size - size / 2, 0}};
        return fixture;
    }

    // Feeds bytes in pieces of step; answers the last FeedData result.
    static int FeedInPieces(ArchiveStorageConverter& converter, const Bytes& bytes, std::size_t step)
    {
        int result = 1;
        for (std::size_t at = 0; at < bytes.size() && result >= 0; at += step)
            result = converter.FeedData(bytes.data() + at, std::min(step, bytes.size() - at));
        return result;
    }

    Bytes StreamOf(const std::string& path)
    {
        ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
        EXPECT_EQ(reader->InitializeFromPath(path.c_str(), 0), 0);
        Bytes out(reader->GetUncompressedStarts().back());
        std::uint64_t got = 0;
        EXPECT_TRUE(reader->Read(0, out.size(), out.data(), &got));
        out.resize(got);
        for (const ArchiveBlockEntry& block : reader->GetBlocks())
            blockFlags.push_back(block.flags);
        headerFlags = reader->GetHeader().flags;
        nodeCount = reader->GetNodes().size();
        reader->Release(kMemFile);
        return out;
    }

    std::vector<std::uint16_t> blockFlags;
    std::uint32_t headerFlags = 0;
    std::size_t nodeCount = 0;
};

TEST_F(ArchiveConverterTest, AnLz4ArchiveIsCopiedByteForByteWithoutChecksum)
{
    const Bytes archive = TwoNodeArchive(BlockKind::Lz4, 200000).Build();
    const std::string out = m_Temp.At("out");
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        RecordingListener listener(out, kCompressionLz4);
        ArchiveStorageConverter converter(&listener, threaded);
        EXPECT_GE(FeedInPieces(converter, archive, 5000), 0);
        std::uint32_t checksum = 77;
        ASSERT_TRUE(converter.Finish(&checksum));
        EXPECT_EQ(checksum, 0u);
        EXPECT_EQ(ReadFile(out), archive);
        EXPECT_EQ(listener.headerCalls, 1);
        EXPECT_EQ(listener.directoryCalls, 1);
        EXPECT_EQ(listener.nodesSeen, 2u);
        EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
        EXPECT_EQ(converter.GetArchiveSize(), archive.size());
    }
}

TEST_F(ArchiveConverterTest, AnLzmaArchiveIsRewrittenIntoLz4ChunksWithTheBlocksInfoAtTheEnd)
{
    const FixtureArchive fixture = TwoNodeArchive(BlockKind::LzmaStreamed, 700000);
    const Bytes archive = fixture.Build();
    const std::string out = m_Temp.At("out");
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        RecordingListener listener(out, kCompressionLz4);
        ArchiveStorageConverter converter(&listener, threaded);
        EXPECT_GE(FeedInPieces(converter, archive, 3001), 0);
        std::uint32_t checksum = 0;
        ASSERT_TRUE(converter.Finish(&checksum));
        EXPECT_GT(converter.GetRequiredSize(), 700000u);

        blockFlags.clear();
        EXPECT_EQ(StreamOf(out), fixture.Stream());
        EXPECT_EQ(nodeCount, 2u);
        EXPECT_TRUE(headerFlags & kArchiveBlocksInfoAtEnd);
        ASSERT_EQ(blockFlags.size(), 6u);  // 700000 bytes in 131072-byte chunks
        for (const std::uint16_t flags : blockFlags)
            EXPECT_EQ(flags, kCompressionLz4);
    }
}

TEST_F(ArchiveConverterTest, NeedsRecompressionFollowsTheTargetType)
{
    struct Case
    {
        BlockKind kind;
        std::uint32_t target;
        bool needed;
    };
    const Case cases[] = {
        {BlockKind::Lz4, kCompressionLz4, false},      {BlockKind::Lz4HC, kCompressionLz4, false},
        {BlockKind::LzmaWhole, kCompressionLz4, true}, {BlockKind::Lz4Streamed, kCompressionLz4, true},
        {BlockKind::Stored, kCompressionLz4, false},   {BlockKind::Lz4, kCompressionNone, true},
        {BlockKind::Stored, kCompressionNone, false},  {BlockKind::StoredStreamed, kCompressionNone, false},
    };
    for (const Case& c : cases)
    {
        struct Probe final : IArchiveStorageConverterListener
        {
            std::uint32_t target = 0;
            int answer = -1;
            bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
            {
                answer = converter.NeedsRecompression(target) ? 1 : 0;
                return false;
            }
            bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
        } probe;
        probe.target = c.target;
        ArchiveStorageConverter converter(&probe, false);
        const Bytes archive = TwoNodeArchive(c.kind, 1000).Build();
        EXPECT_EQ(converter.FeedData(archive.data(), archive.size()), -1);
        EXPECT_EQ(probe.answer, c.needed ? 1 : 0) << int(c.kind) << " to " << c.target;
    }
}

TEST_F(ArchiveConverterTest, TheSignatureIsReadOnlyAfterTwelveBytes)
{
    // Not an archive: 12 bytes are not looked at, the 13th lets the
    // signature be read and refused.
    const Bytes junk(13, 'x');
    ArchiveStorageConverter converter(nullptr, false);
    EXPECT_EQ(converter.FeedData(junk.data(), 12), 1);
    EXPECT_EQ(converter.FeedData(junk.data() + 12, 1), -1);

    // A real archive fed byte by byte waits until header and blocks info are in.
    const FixtureArchive fixture = TwoNodeArchive(BlockKind::Lz4, 3000);
    const Bytes archive = fixture.Build();
    RecordingListener listener(m_Temp.At("out"), kCompressionLz4);
    ArchiveStorageConverter byteWise(&listener, false);
    std::size_t fed = 0;
    while (listener.headerCalls == 0 && fed < archive.size())
        byteWise.FeedData(&archive[fed++], 1);
    EXPECT_GT(fed, 13u);
    EXPECT_LT(fed, archive.size());
    EXPECT_EQ(byteWise.GetArchiveSize(), archive.size());
}

TEST_F(ArchiveConverterTest, BlocksInfoAtTheEndIsParsedOnceEverythingArrived)
{
    FixtureArchive fixture = TwoNodeArchive(BlockKind::Lz4, 50000);
    fixture.blocksInfoAtEnd = true;
    const Bytes archive = fixture.Build();
    RecordingListener listener(m_Temp.At("out"), kCompressionLz4);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.FeedData(archive.data(), archive.size() - 1), 1);
    EXPECT_EQ(listener.headerCalls, 0);
    EXPECT_EQ(converter.GetProgress(), 0.0f);
    EXPECT_EQ(converter.GetNodes(), nullptr);
    EXPECT_EQ(converter.FeedData(&archive.back(), 1), 0);
    EXPECT_EQ(listener.headerCalls, 1);
    ASSERT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(ReadFile(m_Temp.At("out")), archive);
}

TEST_F(ArchiveConverterTest, FinishWithBytesMissingFails)
{
    const Bytes lzma = TwoNodeArchive(BlockKind::LzmaStreamed, 300000).Build();
    const Bytes lz4 = TwoNodeArchive(BlockKind::Lz4, 300000).Build();
    // Before the signature, inside the header, inside the data, and the
    // last byte of a copied archive.
    const std::pair<const Bytes*, std::size_t> cuts[] = {
        {&lzma, 10}, {&lzma, 60}, {&lzma, lzma.size() / 2}, {&lz4, lz4.size() - 1}};
    for (const bool threaded : {false, true})
    {
        for (const auto& [archive, cut] : cuts)
        {
            SCOPED_TRACE(cut);
            RecordingListener listener(m_Temp.At("out"), kCompressionLz4);
            ArchiveStorageConverter converter(&listener, threaded);
            const Bytes part(archive->begin(), archive->begin() + std::ptrdiff_t(cut));
            EXPECT_GE(FeedInPieces(converter, part, 4096), 0);
            ScopedLogCapture logs;
            EXPECT_FALSE(converter.Finish(nullptr));
        }
    }
}

TEST_F(ArchiveConverterTest, ARefusedDirectoryOrAnOldArchiveStopsTheConversion)
{
    RecordingListener listener(m_Temp.At("out"), kCompressionLz4);
    listener.acceptDirectory = false;
    const Bytes archive = TwoNodeArchive(BlockKind::Lz4, 1000).Build();
    ArchiveStorageConverter converter(&listener, true);
    converter.FeedData(archive.data(), archive.size());
    EXPECT_FALSE(converter.Finish(nullptr));
    EXPECT_EQ(listener.directoryCalls, 1);

    const Bytes legacy = BuildLegacyArchive({{BlockKind::Stored, MakeTextData(100, 1)}}, {{"a", 0, 100, 4}});
    ArchiveStorageConverter old(nullptr, false);
    EXPECT_EQ(old.FeedData(legacy.data(), legacy.size()), -1);
}
} // namespace

namespace
{
TEST_F(ArchiveConverterTest, DamagedArchivesInRandomPiecesEndCleanly)
{
    FixtureArchive lzma = TwoNodeArchive(BlockKind::LzmaStreamed, 90000);
    FixtureArchive lz4 = TwoNodeArchive(BlockKind::Lz4, 90000);
    lz4.blocksInfoAtEnd = true;
    const Bytes sources[] = {lzma.Build(), lz4.Build()};
    std::uint32_t state = 12345;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    ScopedLogCapture logs;
    for (int round = 0; round < 40; ++round)
    {
        Bytes bytes = sources[round % 2];
        for (int k = 0; k < 3; ++k)
            bytes[next() % bytes.size()] = std::uint8_t(next());
        if (round % 3 == 0)
            bytes.resize(next() % bytes.size());
        RecordingListener listener(m_Temp.At("out"), round % 4 < 2 ? kCompressionLz4 : kCompressionNone);
        ArchiveStorageConverter converter(&listener, round % 5 < 2);
        for (std::size_t at = 0; at < bytes.size();)
        {
            const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + next() % 9000);
            if (converter.FeedData(bytes.data() + at, piece) < 0)
                break;
            at += piece;
        }
        converter.Finish(nullptr);
    }
}
} // namespace
