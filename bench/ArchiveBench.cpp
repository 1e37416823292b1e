// Sequential read of one 64 MiB node through the archive file system, for
// the three kinds of blocks, each beside the cost of the codec (or pread)
// alone on the same stored bytes: chunked LZ4 against LZ4_decompress_safe
// per chunk, one streamed LZMA block against one direct decode of it, stored
// blocks against pread of the same bytes. Aim: the LZ4 path at least 80% of
// raw LZ4, the LZMA path at least 90% of the direct decode.
//
// Also the stream converter turning the downloaded LZMA archive, fed in
// 64 KiB pieces, into chunked LZ4 on its worker thread, beside one direct
// LZMA decode followed by LZ4 compression of every 128 KiB chunk. Aim:
// within 1.2x.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/ArchiveStorageConverter.h"
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/ArchiveStorageWriter.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <lzma.h>
#include <unistd.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// 64 MiB is exactly 512 chunks of 128 KiB, so no chunk of the node is shorter than the others.
constexpr std::size_t kNodeSize = 64u << 20;
constexpr std::size_t kChunkSize = 131072;
// Each read of 1 MiB spans 8 chunks; a whole pass over the node takes 64 full reads.
constexpr std::size_t kReadSize = 1u << 20;

// Everything below is filled once by Setup before any benchmark runs; the benchmarks themselves
// only read it.
std::string s_Folder;
std::vector<std::uint8_t> s_Data;
std::vector<std::uint8_t> s_Lz4Blocks;  // stored bytes of the LZ4 archive's blocks, in order
ArchiveBlocks s_Lz4Table;
// Five bytes of LZMA properties followed by the compressed stream, the form in which
// WriteLzmaArchive stores the block.
std::vector<std::uint8_t> s_LzmaBlock;
std::vector<std::uint8_t> s_LzmaArchive;  // the whole LZMA archive file
std::string s_StoredPath;
std::uint64_t s_StoredDataOffset = 0;
ArchiveFileSystem* s_Archives = nullptr;

// Produces the same bytes on every run: a fixed seed drives a linear congruential generator that
// picks words and now and then a noise byte, giving text that compresses well but not trivially.
std::vector<std::uint8_t> MakeData()
{
    static const char* const kWords[] = {"orbit ", "lantern ", "meadow ", "copper ", "violet ", "thunder ",
                                         "ripple ", "cinder ", "harbor ", "quartz ", "\n", "echo "};
    std::vector<std::uint8_t> data;
    data.reserve(kNodeSize);
    std::uint32_t state = 7;
    while (data.size() < kNodeSize)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. From 7 the
        // first state is 1025555898.
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short periods, so they are shifted away
        // first. For the first state, 1025555898 >> 8 is 4006077, and modulo 12 that is 9: the
        // data begins with "quartz ".
        const char* word = kWords[(state >> 8) % 12];
        if ((state >> 20) % 5 == 0)
            data.push_back(std::uint8_t(state >> 24));  // a little noise
        // The size is checked for each character, so the last word is cut where needed and the
        // result is exactly kNodeSize bytes, as the size checks in the readers demand.
        for (const char* c = word; *c != '\0' && data.size() < kNodeSize; ++c)
            data.push_back(std::uint8_t(*c));
    }
    return data;
}

// Writes s_Data as the single node "node" in chunks of the given compression type. The || chain
// fixes the order of the calls and stops at the first that fails, so a broken fixture ends the
// program before anything is measured.
void WriteWithWriter(const std::string& path, std::uint32_t type)
{
    ArchiveStorageWriter writer;
    if (!writer.Create(path.c_str(), false) || !writer.BeginChunkedBlock(type, 5, kChunkSize) ||
        !writer.AddData(s_Data.data(), s_Data.size()) || !writer.AddNode("node", 0, 0, s_Data.size()) ||
        !writer.Finish(nullptr))
        std::abort();
}

// Assembles an archive by hand from one streamed LZMA block and one node, and keeps both the block
// and the whole file in memory for the decode and conversion benchmarks.
void WriteLzmaArchive(const std::string& path)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        std::abort();
    // The extra 1 MiB leaves room for data that does not shrink: the encoder is called only once
    // and reaches LZMA_STREAM_END only if the entire output fits.
    std::vector<std::uint8_t> out(s_Data.size() + (1u << 20));
    stream.next_in = s_Data.data();
    stream.avail_in = s_Data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END)
        std::abort();
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    // The .lzma header is 13 bytes: 5 of properties and 8 for the uncompressed size. Removing
    // bytes 5 to 12 leaves the properties directly before the stream; the size is recorded in the
    // block table instead.
    out.erase(out.begin() + 5, out.begin() + 13);
    s_LzmaBlock = out;

    ArchiveBlocks blocks(1);
    blocks[0].uncompressedSize = std::uint32_t(s_Data.size());
    blocks[0].storedSize = std::uint32_t(out.size());
    blocks[0].flags = kBlockStreamed | kCompressionLzma;
    ArchiveNodes nodes(1);
    nodes[0].size = s_Data.size();
    nodes[0].path = "node";
    // Block table and directory are written one after the other into a single section, which the
    // header flag below announces.
    ArchiveMemoryStream section;
    WriteBlocksInfo(section, blocks);
    WriteDirectory(section, nodes);
    ArchiveHeader header;
    header.flags = kArchiveDirectoryWithBlocksInfo;
    // The section is stored uncompressed, so both its sizes are the same.
    header.blocksInfoStoredSize = header.blocksInfoFullSize = std::uint32_t(section.Written().size());
    // The total can be computed only once the section and the block are complete. The file is then
    // written in the order of this sum: header, section, block.
    header.archiveSize = GetHeaderSize(header) + section.Written().size() + out.size();
    ArchiveMemoryStream file;
    WriteArchiveHeader(file, header);
    file.Write(section.Written().data(), section.Written().size());
    file.Write(out.data(), out.size());
    s_LzmaArchive = file.Written();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.Written().data(), 1, file.Written().size(), f);
    std::fclose(f);
}

// Needs the file system to exist already. s_Data comes first because all three archives are
// written from it, and the archives must be finished before they are read back or mounted.
void Setup()
{
    char folder[] = "/tmp/orvan-archive-bench-XXXXXX";
    s_Folder = mkdtemp(folder);
    s_Data = MakeData();
    WriteWithWriter(s_Folder + "/lz4.orvan", kCompressionLz4);
    WriteWithWriter(s_Folder + "/stored.orvan", kCompressionNone);
    WriteLzmaArchive(s_Folder + "/lzma.orvan");
    s_StoredPath = s_Folder + "/stored.orvan";

    // The stored bytes of the LZ4 blocks, for the codec-only baseline.
    FileAccessor file;
    // The archive is read back with the ordinary header readers, so the baseline decodes exactly
    // the blocks that the archive path will meet.
    file.Open((s_Folder + "/lz4.orvan").c_str(), kFileModeRead, 0);
    ArchiveFileStream stream(file);
    ArchiveHeader header;
    ReadArchiveSignature(stream, header);
    ReadArchiveHeader(stream, header);
    // Signature, header and seek have to come in this order, as the place of the blocks info is
    // worked out from the header's fields.
    stream.Seek(std::uint64_t(GetBlocksInfoOffset(header)));
    ArchiveDataHash hash;
    ReadBlocksInfo(stream, header, hash, s_Lz4Table);
    // The blocks lie one after another from the data offset, so the sum of their stored sizes is
    // the length of one read that fetches them all.
    std::uint64_t storedTotal = 0;
    for (const ArchiveBlockEntry& block : s_Lz4Table)
        storedTotal += block.storedSize;
    s_Lz4Blocks.resize(storedTotal);
    std::uint64_t got = 0;
    file.ReadAt(GetDataOffset(header), storedTotal, s_Lz4Blocks.data(), &got);
    file.Close();

    FileAccessor stored;
    stored.Open(s_StoredPath.c_str(), kFileModeRead, 0);
    ArchiveFileStream storedStream(stored);
    ArchiveHeader storedHeader;
    ReadArchiveSignature(storedStream, storedHeader);
    ReadArchiveHeader(storedStream, storedHeader);
    // Uncompressed blocks lie back to back, so this offset plus a position in the node is the file
    // position that pread needs.
    s_StoredDataOffset = GetDataOffset(storedHeader);
    stored.Close();

    // Mounted last: the handler claims every path that contains its root.
    s_Archives = new ArchiveFileSystem(s_Folder.c_str());
    // Each archive gets its own prefix, so the three nodes with the same name are told apart as
    // lz4/node, stored/node and lzma/node under the folder.
    for (const char* name : {"lz4", "stored", "lzma"})
    {
        const std::string path = s_Folder + "/" + name + ".orvan";
        if (!s_Archives->MountArchive(path.c_str(), (std::string(name) + "/").c_str()))
            std::abort();
    }
    GetFileSystem().Mount(s_Archives);
}

// Opens the node through the file system, reads it to the end in 1 MiB pieces and closes it, all
// within the timing.
void ReadNode(benchmark::State& state, const char* name)
{
    const std::string path = s_Folder + "/" + name + "/node";
    std::vector<std::uint8_t> buffer(kReadSize);
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileModeRead, 0))
            std::abort();
        std::uint64_t total = 0;
        std::uint64_t got = 0;
        // The loop ends on a failed read as well as at the end of the node; the check of the total
        // after it tells the two apart and aborts if bytes are missing.
        while (file.Read(buffer.size(), buffer.data(), &got) && got != 0)
            total += got;
        if (total != kNodeSize)
            std::abort();
        benchmark::DoNotOptimize(buffer.data());
        file.Close();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kNodeSize));
}

void BM_ArchiveLz4(benchmark::State& state) { ReadNode(state, "lz4"); }
void BM_ArchiveLzma(benchmark::State& state) { ReadNode(state, "lzma"); }
void BM_ArchiveStored(benchmark::State& state) { ReadNode(state, "stored"); }

// Decodes all blocks into the same chunk-sized buffer, so only the codec's work is measured and
// not the writing of 64 MiB of output.
void BM_RawLz4(benchmark::State& state)
{
    std::vector<std::uint8_t> out(kChunkSize);
    for (auto _ : state)
    {
        std::uint64_t position = 0;
        for (const ArchiveBlockEntry& block : s_Lz4Table)
        {
            // A block may be marked as uncompressed even in an LZ4 archive; its bytes are no LZ4
            // data and have to be copied as they are.
            if ((block.flags & kBlockCompressionMask) == kCompressionNone)
                std::memcpy(out.data(), s_Lz4Blocks.data() + position, block.storedSize);
            else if (LZ4_decompress_safe(reinterpret_cast<const char*>(s_Lz4Blocks.data() + position),
                                         reinterpret_cast<char*>(out.data()), int(block.storedSize),
                                         int(out.size())) != int(block.uncompressedSize))
                std::abort();
            // Advances by the stored size, not the uncompressed one, since s_Lz4Blocks holds the
            // packed bytes.
            position += block.storedSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kNodeSize));
}

// The whole streamed block in one call of the SDK's decoder.
void DecodeLzmaBlock(std::vector<std::uint8_t>& out)
{
    ISzAlloc allocator = {[](void*, size_t size) { return std::malloc(size); }, [](void*, void* p) { std::free(p); }};
    // Both sizes go in as capacities and come back as the amounts actually written and consumed,
    // so they are set again for every call.
    SizeT outSize = out.size();
    SizeT inSize = s_LzmaBlock.size() - 5;
    ELzmaStatus status;
    // LZMA_FINISH_ANY lets the decoder stop as soon as the output is full, without requiring the
    // stream to end there. The check of outSize then catches a stream that gave less than the
    // whole node.
    if (LzmaDecode(out.data(), &outSize, s_LzmaBlock.data() + 5, &inSize, s_LzmaBlock.data(), 5, LZMA_FINISH_ANY,
                   &status, &allocator) != SZ_OK ||
        outSize != kNodeSize)
        std::abort();
}

void BM_DirectLzma(benchmark::State& state)
{
    std::vector<std::uint8_t> out(kNodeSize);
    for (auto _ : state)
    {
        DecodeLzmaBlock(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kNodeSize));
}

void BM_PreadStored(benchmark::State& state)
{
    std::vector<std::uint8_t> buffer(kReadSize);
    // Opened once outside the loop, whereas ReadNode opens its file in every iteration, so this
    // row leaves out the cost of opening.
    const int fd = open(s_StoredPath.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        std::uint64_t total = 0;
        while (total < kNodeSize)
        {
            const ssize_t n = pread(fd, buffer.data(), buffer.size(), off_t(s_StoredDataOffset + total));
            // Zero means end of file and a negative value an error; in either case total would
            // stop growing and the loop would never end. A shorter read is fine, as total advances
            // by what arrived.
            if (n <= 0)
                std::abort();
            total += std::uint64_t(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    close(fd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kNodeSize));
}
// Directs the converter's output: the destination is opened when the header is known, with LZ4 in
// 128 KiB chunks to match the work of the baseline.
class ConvertToLz4 final : public IArchiveStorageConverterListener
{
public:
    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput("mem:/bench/converted", kCompressionLz4, kChunkSize);
    }
    bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

void BM_ConvertLzmaToLz4(benchmark::State& state)
{
    constexpr std::size_t kPiece = 65536;
    // The output goes to a memory file, so disk writes do not enter the comparison.
    GetFileSystem().MountMemoryFileSystem();
    for (auto _ : state)
    {
        // Declared before the converter, which is given its address, so it is also destroyed after
        // it.
        ConvertToLz4 listener;
        ArchiveStorageConverter converter(&listener, true);
        for (std::size_t at = 0; at < s_LzmaArchive.size(); at += kPiece)
        {
            // The last piece is cut to what remains of the archive. A negative result reports
            // failure.
            if (converter.FeedData(s_LzmaArchive.data() + at, std::min(kPiece, s_LzmaArchive.size() - at)) < 0)
                std::abort();
        }
        // Finish is inside the timing, so the conversion is measured to its end and not just until
        // the last piece is handed over.
        if (!converter.Finish(nullptr))
            std::abort();
        // The output is deleted with the clock stopped, and each iteration starts without a file
        // of that name.
        state.PauseTiming();
        DeleteFileOrDirectory("mem:/bench/converted");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kNodeSize));
}

void BM_DecodeLzmaThenCompressLz4(benchmark::State& state)
{
    std::vector<std::uint8_t> decoded(kNodeSize);
    // The largest size LZ4 can need for one chunk: 131072 + 131072 / 255 + 16 = 131602 bytes. With
    // that much room compression cannot fail for lack of space.
    std::vector<char> compressed(static_cast<std::size_t>(LZ4_compressBound(int(kChunkSize))));
    for (auto _ : state)
    {
        DecodeLzmaBlock(decoded);
        // Each chunk is compressed on its own and overwrites the one before, so the output is
        // discarded and only the compression counts.
        for (std::size_t at = 0; at < kNodeSize; at += kChunkSize)
        {
            const int n = LZ4_compress_default(reinterpret_cast<const char*>(decoded.data() + at), compressed.data(),
                                               int(std::min(kChunkSize, kNodeSize - at)), int(compressed.size()));
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kNodeSize));
}
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateFileSystem();
    Setup();
    // The read benchmarks are compared by CPU time and keep their plain names. The conversions
    // below use wall time, because the converter's worker thread would not appear in the main
    // thread's CPU time.
    benchmark::RegisterBenchmark("Archive/Lz4/ArchiveFile", BM_ArchiveLz4)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/Lz4/RawDecompress", BM_RawLz4)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/Lzma/ArchiveFile", BM_ArchiveLzma)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/Lzma/DirectDecode", BM_DirectLzma)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/Stored/ArchiveFile", BM_ArchiveStored)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/Stored/Pread", BM_PreadStored)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Archive/Convert/LzmaToLz4Threaded", BM_ConvertLzmaToLz4)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Archive/Convert/LzmaDecodeThenLz4", BM_DecodeLzmaThenCompressLz4)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RatioReporter reporter;
    if (RunWithRatios(argc, argv, reporter) != 0)
        return 1;
    // The ratios are of times, so a share of throughput turns into its inverse: 80% becomes 1 /
    // 0.8 = 1.25x and 90% becomes 1 / 0.9, about 1.11x.
    reporter.PrintRatio("Archive/Lz4/ArchiveFile", "Archive/Lz4/RawDecompress", "aim: at most 1.25x");
    reporter.PrintRatio("Archive/Lzma/ArchiveFile", "Archive/Lzma/DirectDecode", "aim: at most 1.11x");
    reporter.PrintRatio("Archive/Convert/LzmaToLz4Threaded/real_time", "Archive/Convert/LzmaDecodeThenLz4/real_time",
                        "aim: at most 1.2x");
    // Unmounted before it is deleted, so the file system does not keep a pointer to a handler that
    // is gone.
    GetFileSystem().Unmount(s_Archives);
    delete s_Archives;
    DestroyFileSystem();
    std::system(("rm -rf '" + s_Folder + "'").c_str());
    return 0;
}
