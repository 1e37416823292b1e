/*
 * Checks the packer from both ends: archives it writes are opened with the engine's reader and
 * compared byte for byte, and refused inputs must give the expected reason and leave no file. The
 * packing tests work on files in the fixture's temporary directory, while the argument test needs
 * no files and runs without the fixture. WriteDiskFile and MakeBytes supply the input data.
 */
#include "Tools/ArchivePacker/ArchivePacker.h"

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The ASSERT macros return from this helper only; a failure is recorded, but the calling test goes
// on.
void WriteDiskFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty())
    {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
}

// The same size and seed give the same bytes on every run, so a failure can be repeated.
Bytes MakeBytes(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i)
    {
        // Runs of repeated text with some noise, so LZ4 has work to do.
        state = state * 1103515245u + 12345u;
        // Of each 64 bytes the first 48 are letters from 'a' to 'g' and the last 16 are noise:
        // index 64 gives 'b', since 64 % 7 is 1. The noise uses the top byte of the state because
        // the low bits of such a generator repeat after short periods.
        bytes[i] = (i % 64 < 48) ? static_cast<unsigned char>('a' + i % 7) : static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

class ArchivePackerTest : public FilesTests::FileSystemTest
{
};

TEST_F(ArchivePackerTest, PackedFilesReadBackThroughTheArchiveReader)
{
    // The inputs total 301000 bytes, more than four times the 65536-byte chunk size set below, so
    // no single chunk can hold them. The second file starts at 300000, which is not a multiple of
    // the chunk size.
    const Bytes first = MakeBytes(300000, 1);
    const Bytes second = MakeBytes(1000, 2);
    const Bytes empty;
    WriteDiskFile(m_Temp.At("first.bin"), first);
    WriteDiskFile(m_Temp.At("second.bin"), second);
    WriteDiskFile(m_Temp.At("empty.bin"), empty);

    struct Case
    {
        const char* name;
        ArchivePackCompression compression;
        ArchiveBlocksInfoPlacement placement;
    };
    const Case cases[] = {
        {"lz4, info after header", ArchivePackCompression::Lz4, ArchiveBlocksInfoPlacement::AfterHeader},
        {"lz4, info at end", ArchivePackCompression::Lz4, ArchiveBlocksInfoPlacement::AtEnd},
        {"stored", ArchivePackCompression::Stored, ArchiveBlocksInfoPlacement::AfterHeader},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchivePackOptions options;
        options.outputPath = m_Temp.At("out.orvan");
        options.compression = c.compression;
        options.placement = c.placement;
        options.chunkSize = 65536;
        // The empty file goes through the same path as the others and must still get a node, with
        // size 0.
        options.inputs = {{"data/first", m_Temp.At("first.bin")}, {"second", m_Temp.At("second.bin")}, {"empty", m_Temp.At("empty.bin")}};
        std::string error;
        ASSERT_TRUE(PackArchive(options, &error)) << error;

        ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
        ASSERT_EQ(reader->InitializeFromPath(options.outputPath.c_str(), 0), 0);
        const ArchiveNodes& nodes = reader->GetNodes();
        ASSERT_EQ(nodes.size(), 3u);
        // Nodes are expected in the order of the inputs, so one index serves both arrays and the
        // node list.
        const Bytes* expected[] = {&first, &second, &empty};
        const char* names[] = {"data/first", "second", "empty"};
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(nodes[i].path, names[i]);
            ASSERT_EQ(nodes[i].size, expected[i]->size()) << names[i];
            Bytes read(expected[i]->size());
            std::uint64_t got = 0;
            // An empty file has nothing to read, and an empty vector's data may be null; the
            // comparison below then holds between two empty vectors.
            if (!read.empty())
            {
                ASSERT_TRUE(reader->Read(nodes[i].offset, read.size(), read.data(), &got));
            }
            EXPECT_EQ(read, *expected[i]) << names[i];
        }
        reader->CloseFile();
        reader->Release(kMemFile);
    }
}

// Covers both stages of failure. Missing inputs, duplicate nodes and bad chunk sizes are refused
// before the writer exists; a missing file fails after the output has been created, so there the
// cleanup is what is tested.
TEST_F(ArchivePackerTest, RefusesBadInputsWithAReason)
{
    WriteDiskFile(m_Temp.At("a.bin"), MakeBytes(10, 3));
    struct Case
    {
        const char* name;
        std::vector<ArchivePackInput> inputs;
        const char* reasonStart;
        std::uint64_t chunkSize = 131072;
        ArchiveBlocksInfoPlacement placement = ArchiveBlocksInfoPlacement::AfterHeader;
    };
    const ArchivePackInput a = {"a", m_Temp.At("a.bin")};
    const Case cases[] = {
        {"no inputs", {}, "no input files"},
        {"missing file", {{"a", m_Temp.At("missing.bin")}}, "cannot read"},
        {"missing file, info at end", {{"a", m_Temp.At("missing.bin")}}, "cannot read", 131072,
         ArchiveBlocksInfoPlacement::AtEnd},
        {"missing second file", {a, {"b", m_Temp.At("missing.bin")}}, "cannot read"},
        {"duplicate node", {a, a}, "node path 'a' given twice"},
        // A block entry's sizes are 32-bit.
        {"chunk above 32 bits", {a}, "chunk size must be between 1 and 4294967295", 0x100000000ull},
        {"chunk of 0", {a}, "chunk size must be between 1 and 4294967295", 0},
    };
    for (const Case& c : cases)
    {
        ArchivePackOptions options;
        options.outputPath = m_Temp.At("bad.orvan");
        options.inputs = c.inputs;
        options.chunkSize = c.chunkSize;
        options.placement = c.placement;
        std::string error;
        EXPECT_FALSE(PackArchive(options, &error)) << c.name;
        // rfind from position 0 can match only at the start, so this is a prefix test. Some
        // reasons go on with a path in the temporary directory, which the table cannot spell out.
        EXPECT_EQ(error.rfind(c.reasonStart, 0), 0u) << c.name << ": " << error;
        EXPECT_FALSE(FilesTests::DiskPathExists(options.outputPath)) << c.name;
        EXPECT_FALSE(FilesTests::DiskPathExists(options.outputPath + ".tmp")) << c.name;
    }
}

// The top of the accepted range, 4294967295, must work with far less data than one chunk: here six
// bytes.
TEST_F(ArchivePackerTest, LargestChunkPacksASmallInput)
{
    const Bytes six = {'a', 'b', 'c', 'd', 'e', 'f'};
    WriteDiskFile(m_Temp.At("six.bin"), six);
    ArchivePackOptions options;
    options.outputPath = m_Temp.At("big-chunk.orvan");
    options.chunkSize = 0xFFFFFFFFu;
    options.inputs = {{"six", m_Temp.At("six.bin")}};
    std::string error;
    ASSERT_TRUE(PackArchive(options, &error)) << error;
    EXPECT_FALSE(FilesTests::DiskPathExists(options.outputPath + ".tmp"));

    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(reader->InitializeFromPath(options.outputPath.c_str(), 0), 0);
    Bytes read(six.size());
    std::uint64_t got = 0;
    // The sole node begins at offset 0, so its data can be read without looking it up.
    EXPECT_TRUE(reader->Read(0, read.size(), read.data(), &got));
    EXPECT_EQ(read, six);
    reader->CloseFile();
    reader->Release(kMemFile);
}

TEST(ArchivePackerArguments, ParsesOptionsAndNodeNames)
{
    // The count passed below, 8, includes the program name, which the parser skips.
    const char* argv[] = {"orvan-pack", "--stored", "--chunk", "4096", "--blocks-info-at-end", "out.orvan", "dir/file.bin", "node/name=other.bin"};
    ArchivePackOptions options;
    std::string error;
    ASSERT_TRUE(ParseArchivePackArguments(8, argv, &options, &error)) << error;
    EXPECT_EQ(options.compression, ArchivePackCompression::Stored);
    EXPECT_EQ(options.placement, ArchiveBlocksInfoPlacement::AtEnd);
    EXPECT_EQ(options.chunkSize, 4096u);
    EXPECT_EQ(options.outputPath, "out.orvan");
    ASSERT_EQ(options.inputs.size(), 2u);
    EXPECT_EQ(options.inputs[0].nodePath, "file.bin");
    EXPECT_EQ(options.inputs[0].diskPath, "dir/file.bin");
    EXPECT_EQ(options.inputs[1].nodePath, "node/name");
    EXPECT_EQ(options.inputs[1].diskPath, "other.bin");

    // In turn: below the range, one above it, too large for 64 bits, negative, trailing text, and
    // no digits at all.
    for (const char* chunk : {"0", "4294967296", "99999999999999999999999", "-1", "12k", ""})
    {
        const char* bad[] = {"orvan-pack", "--chunk", chunk, "out", "in"};
        // The same options object can be reused, because each parse starts by resetting it; inputs
        // from earlier calls do not pile up.
        EXPECT_FALSE(ParseArchivePackArguments(5, bad, &options, &error)) << chunk;
    }
    const char* largest[] = {"orvan-pack", "--chunk", "4294967295", "out", "in"};
    EXPECT_TRUE(ParseArchivePackArguments(5, largest, &options, &error)) << error;
    // An output alone gets past the usage check, as an argument is left for it, and is refused
    // later for its empty input list.
    const char* noInputs[] = {"orvan-pack", "out"};
    EXPECT_FALSE(ParseArchivePackArguments(2, noInputs, &options, &error));
}
}
