// A file-URL load of an exported song (a 13 MB WAV) through the shell's URL
// connection, from the engine's create to its last data callback, beside
// reading the same file with read(2) in the connection's chunk size in the
// same process.

#include "Classes/Orvan/WWWConnection.h"
#include "RatioReporter.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t kSongBytes = 13 * 1024 * 1024;
std::string s_Path;

// A 16-bit stereo 44.1 kHz WAV whose samples are a plain ramp.
bool WriteSong(const std::string& path)
{
    std::vector<std::uint8_t> bytes(kSongBytes);
    const std::uint32_t dataBytes = std::uint32_t(kSongBytes - 44);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    put32(4, std::uint32_t(kSongBytes - 8));
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, dataBytes);
    for (std::size_t i = 44; i < kSongBytes; ++i)
        bytes[i] = std::uint8_t(i * 7);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::uint64_t s_Received = 0;

const WWWTransportCallbacks kCounting = {
    [](void*, std::int32_t, const char*) { return 0; },
    [](void*, std::int32_t, std::uint32_t, const char*) {},
    [](void*, const void*, std::uint32_t length, std::uint32_t) { s_Received += length; },
    [](void*) {},
    [](void*, std::uint32_t, std::uint32_t) {},
};

// The transport the connection reports to; only its address matters here.
int s_Transport = 0;

void BM_FileURLLoad(benchmark::State& state)
{
    const std::string url = "file://" + s_Path;
    for (auto _ : state)
    {
        s_Received = 0;
        void* connection = WWWConnectionCreate(&s_Transport, "GET", nullptr, url.c_str());
        if (connection == nullptr)
        {
            state.SkipWithError("no connection");
            break;
        }
        WWWConnectionStart(connection, nullptr, 0, true);
        WWWConnectionWait(connection);
        WWWConnectionDestroy(connection);
        if (s_Received != kSongBytes)
        {
            state.SkipWithError("short load");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSongBytes));
}

// The file read with read(2) in the connection's chunks of 256 KB, each
// chunk counted as the connection's data callback counts it.
void BM_ReadFile(benchmark::State& state)
{
    constexpr std::size_t kChunkBytes = 256 * 1024;
    for (auto _ : state)
    {
        std::uint64_t received = 0;
        const int file = open(s_Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0)
        {
            std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kChunkBytes]);
            for (;;)
            {
                const ssize_t n = read(file, chunk.get(), kChunkBytes);
                if (n <= 0)
                    break;
                benchmark::DoNotOptimize(chunk.get());
                received += std::uint64_t(n);
            }
            close(file);
        }
        if (received != kSongBytes)
        {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSongBytes));
}
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    char folder[] = "/tmp/orvan-url-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    s_Path = std::string(folder) + "/exported song.wav";
    if (!WriteSong(s_Path))
        return 1;
    SetWWWTransportCallbacks(&kCounting);

    benchmark::RegisterBenchmark("URL/FileLoad13MB", BM_FileURLLoad)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("URL/ReadFile13MB", BM_ReadFile)->UseRealTime()->Unit(benchmark::kMillisecond);
    {
        RatioReporter reporter;
        RunWithRatios(argc, argv, reporter);
        reporter.PrintRatio("URL/FileLoad13MB/real_time", "URL/ReadFile13MB/real_time", "aim: within 1.5x");
    }

    SetWWWTransportCallbacks(nullptr);
    std::remove(s_Path.c_str());
    rmdir(folder);
    return 0;
}
