// Arbitrary bytes as a downloaded archive: fed to the stream converter in
// pieces of random sizes, then finished. The converter copies or rewrites
// what it can parse into a "mem:/" file; nothing may read or write outside
// its buffers, wait for bytes that never come, or loop without bound.
//
// Byte 0: bit 0 picks the output's block compression (none or LZ4), bit 1
// runs the conversion on its worker thread, the rest seeds the piece sizes.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/ArchiveStorageConverter.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystem.h"

#include <algorithm>
#include <cstdint>

namespace
{
class FuzzListener final : public IArchiveStorageConverterListener
{
public:
    explicit FuzzListener(std::uint32_t type) : m_Type(type) {}
    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput("mem:/fuzz/out", m_Type, 4096);
    }
    bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }

private:
    std::uint32_t m_Type;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateFileSystem();
    GetFileSystem().MountMemoryFileSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t lead = bytes[0];
    FuzzListener listener((lead & 1) != 0 ? kCompressionLz4 : kCompressionNone);
    {
        ArchiveStorageConverter converter(&listener, (lead & 2) != 0);
        std::uint32_t state = 0x9E3779B9u ^ lead;
        std::size_t at = 1;
        while (at < size)
        {
            state = state * 1664525u + 1013904223u;
            const std::size_t piece = std::min<std::size_t>(size - at, 1 + (state >> 16) % 3000);
            if (converter.FeedData(bytes + at, piece) < 0)
                break;
            at += piece;
        }
        std::uint32_t checksum = 0;
        converter.Finish(&checksum);
    }
    DeleteFileOrDirectory("mem:/fuzz/out");
    return 0;
}
