// Arbitrary bytes as an archive file: the storage reader opens it and reads
// every node and the whole stream in pieces, then the archive file system
// mounts it. Nothing may read or write outside its buffers, allocate from an
// unchecked count, or loop without bound. Sizes come from the file as they
// are: memory is bounded by running with -malloc_limit_mb (`make fuzz`
// does), so a block the format allows but the memory cannot hold must fail
// cleanly.
//
// Byte 0 picks how the input is used: with bit 0 set the rest follows a
// well-formed start of a current header (signature, version, two texts), so
// that the fuzzer spends its time in the sizes, the sections and the blocks.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
int s_File = -1;
std::string s_Path;
// Reads stop after this many bytes of each range, to keep every input quick.
constexpr std::uint64_t kMaxStreamRead = 256u << 10;

void ReadInPieces(ArchiveStorageReader& reader, std::uint64_t offset, std::uint64_t size, std::uint64_t piece)
{
    std::vector<std::uint8_t> buffer(piece);
    const std::uint64_t end = offset + std::min(size, kMaxStreamRead);
    while (offset < end)
    {
        std::uint64_t got = 0;
        if (!reader.Read(offset, std::min(piece, end - offset), buffer.data(), &got) || got == 0)
            return;
        offset += got;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateFileSystem();
    s_File = memfd_create("archive", 0);
    s_Path = "/proc/self/fd/" + std::to_string(s_File);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    std::vector<std::uint8_t> file;
    if (bytes[0] & 1)
    {
        static const char kStart[] = "OrvanFS\0\0\0\0\x06" "5.x.x\0v";
        file.assign(kStart, kStart + sizeof(kStart));
    }
    file.insert(file.end(), bytes + 1, bytes + size);
    if (ftruncate(s_File, 0) != 0 || pwrite(s_File, file.data(), file.size(), 0) != ssize_t(file.size()))
        return 0;

    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    if (reader->InitializeFromPath(s_Path.c_str(), 0) == 0)
    {
        ReadInPieces(*reader, 0, reader->GetUncompressedStarts().back(), 4096);
        for (const ArchiveNodeEntry& node : reader->GetNodes())
            ReadInPieces(*reader, node.offset, node.size, 65536);
        ReadInPieces(*reader, reader->GetUncompressedStarts().back() / 2, kMaxStreamRead, 1000);
        reader->CloseFile();

        ArchiveFileSystem archive("/fuzz");
        archive.MountArchive(s_Path.c_str(), "p/");
    }
    reader->Release(kMemFile);
    return 0;
}
