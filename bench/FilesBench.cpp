// Cost of resolving a path to its handler: every file access starts by making
// a FileEntry on the stack, which scans the mount list under the read lock.
// Run with several threads to see readers proceed in parallel.

#include "bench/RatioReporter.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{
// Owns a path prefix and nothing else; only Owns is ever asked here.
class PrefixHandler final : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix) : m_Prefix(prefix) {}
    bool Open(FileEntry&, std::int32_t, std::int32_t) override { return false; }
    bool ReadAt(FileEntry&, std::uint64_t, std::uint64_t, void*, std::uint64_t*) override { return false; }
    bool Read(FileEntry&, std::uint64_t, void*, std::uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, std::uint64_t, std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Write(FileEntry&, std::uint64_t, const void*, std::uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, std::int64_t, std::int32_t) override { return false; }
    std::uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, std::uint64_t) override { return false; }
    std::uint64_t Size(FileEntry&) override { return 0; }
    bool Owns(const char* path) override { return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0; }
    const char* Name() const override { return "Prefix"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool Exists(FileEntry&) override { return false; }

private:
    const char* m_Prefix;
};

PrefixHandler s_Resources("res:");
PrefixHandler s_Memory("mem:/");
PrefixHandler s_Archives("archive:/");

void BM_FileEntryForDiskPath(benchmark::State& state)
{
    const char* path = "/var/mobile/Containers/Data/Application/Documents/exported/song.wav";
    for (auto _ : state)
    {
        FileEntry entry(path);
        benchmark::DoNotOptimize(entry.GetHandler());
    }
}

void BM_FileEntryForMountedPath(benchmark::State& state)
{
    for (auto _ : state)
    {
        FileEntry entry("res:/Images/background.png");
        benchmark::DoNotOptimize(entry.GetHandler());
    }
}
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateFileSystem();
    GetFileSystem().Mount(&s_Resources);
    GetFileSystem().Mount(&s_Memory);
    GetFileSystem().Mount(&s_Archives);

    benchmark::RegisterBenchmark("FileEntry/DiskPath", BM_FileEntryForDiskPath)->UseRealTime()->Threads(1)->Threads(4);
    benchmark::RegisterBenchmark("FileEntry/MountedPath", BM_FileEntryForMountedPath)
        ->UseRealTime()
        ->Threads(1)
        ->Threads(4);
    benchmark::Initialize(&argc, argv);
    {
        // Records a run that errors as a failed figure.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();

    GetFileSystem().Unmount(&s_Archives);
    GetFileSystem().Unmount(&s_Memory);
    GetFileSystem().Unmount(&s_Resources);
    DestroyFileSystem();
    return 0;
}
