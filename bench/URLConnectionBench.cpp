// A file-URL load of an exported song (a 13 MB WAV) through the shell's URL
// connection, from the engine's create to its last data callback, beside
// `cat` copying the same file to /dev/null in the same run.

#include "Classes/Orvan/WWWConnection.h"
#include "RatioReporter.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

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

void BM_FileURLLoad(benchmark::State& state)
{
    const std::string url = "file://" + s_Path;
    for (auto _ : state)
    {
        s_Received = 0;
        void* connection = WWWConnectionCreate(nullptr, "GET", nullptr, url.c_str());
        WWWConnectionStart(connection, nullptr, 0, true);
        WWWConnectionDestroy(connection);
        if (s_Received != kSongBytes)
            state.SkipWithError("short load");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSongBytes));
}

void BM_Cat(benchmark::State& state)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char cat[] = "cat";
    std::vector<char> path(s_Path.begin(), s_Path.end());
    path.push_back('\0');
    char* argv[] = {cat, path.data(), nullptr};
    for (auto _ : state)
    {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("cat failed");
    }
    posix_spawn_file_actions_destroy(&actions);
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
    benchmark::RegisterBenchmark("URL/Cat13MB", BM_Cat)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("URL/FileLoad13MB/real_time", "URL/Cat13MB/real_time", "aim: within 1.5x");
    benchmark::Shutdown();

    SetWWWTransportCallbacks(nullptr);
    std::remove(s_Path.c_str());
    rmdir(folder);
    return 0;
}
