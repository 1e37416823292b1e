// A 256 MiB download with a Content-Length over loopback HTTP into the
// legacy download object and through a script web request into a buffer
// handler, each beside `curl -s -o /dev/null` fetching the same URL from the
// same server in the same run. The same web request is also timed as a
// process's first download: this program started afresh for each one, as
// curl is.

#include "Classes/Orvan/WWWConnection.h"
#include "RatioReporter.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Web/WebRequest.h"
#include "Runtime/Web/iPhoneWWW.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr std::uint64_t kBodyBytes = 256ull << 20;
std::unique_ptr<LoopbackHttpServer> s_Server;

void BM_LegacyDownload(benchmark::State& state)
{
    const std::string url = s_Server->Url("/body");
    for (auto _ : state)
    {
        WWW* download = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders{}, false, false, 0, 0, 0);
        // Waits on the connection's end rather than polling, so the waiting
        // takes no processor from the transfer.
        download->BlockUntilDone();
        while (!download->IsDone())
            std::this_thread::yield();
        if (std::uint64_t(download->GetSize()) != kBodyBytes || download->GetError() != nullptr)
            state.SkipWithError("short download");
        download->Release();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBodyBytes));
}

// A web request into a buffer handler, sent and waited for; the operation
// is null when it could not be sent.
struct BufferedRequest
{
    OrvanWebRequest* request = OrvanWebRequest::Create();
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer;
    OrvanWebRequestAsyncOperation* operation = nullptr;

    explicit BufferedRequest(const std::string& url)
    {
        request->SetUrl(url);
        (void)request->SetDownloadHandler(buffer);
        std::int32_t error = 0;
        operation = SendWebRequest(*request, error);
        // The job blocks in its hop; the main thread only looks in now and
        // then, as a frame loop would.
        while (operation != nullptr && !operation->IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool IsWhole() const
    {
        return operation != nullptr && buffer->GetSize() == kBodyBytes && request->GetState() == kWebRequestDone;
    }
};

void BM_WebRequest(benchmark::State& state)
{
    const std::string url = s_Server->Url("/body");
    for (auto _ : state)
    {
        BufferedRequest sent(url);
        auto [request, buffer, operation] = sent;
        while (operation != nullptr && operation->GetRefCount() > 1)
            if (!ExecuteMainThreadJob())
                std::this_thread::yield();
        if (!sent.IsWhole())
            state.SkipWithError("short web request");
        if (operation != nullptr)
            operation->Release();
        request->Release();
        buffer->Release();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBodyBytes));
}

// This program, run with kOneRequestArgument URL: the engine's start-up as
// far as a web request needs it, one download, then the exit.
constexpr const char kOneRequestArgument[] = "--one-web-request";

void StartWebRequests()
{
    InstallWWWConnections();
    CreateJobQueue();
    // Running from start-up to shutdown, as in the player.
    GetBackgroundJobQueue().Start();
    WebRequestModule::Initialize();
}

// The process's exit status: 0 when the whole body came.
int DownloadOnceAndExit(const std::string& url)
{
    StartMainThreadMemory();
    StartWebRequests();
    const BufferedRequest sent(url);
    // As curl's, the process ends with its download: no shutdown is timed.
    std::_Exit(sent.IsWhole() ? 0 : 1);
}

bool Spawn(char* const* argv, const char* file)
{
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, file, nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FirstWebRequestOfAProcess(benchmark::State& state)
{
    std::string url = s_Server->Url("/body");
    char self[] = "/proc/self/exe";
    std::string argument = kOneRequestArgument;
    char* argv[] = {self, argument.data(), url.data(), nullptr};
    for (auto _ : state)
    {
        if (!Spawn(argv, self))
            state.SkipWithError("fresh web request failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBodyBytes));
}

void BM_Curl(benchmark::State& state)
{
    std::string url = s_Server->Url("/body");
    char curl[] = "curl";
    char silent[] = "-s";
    char output[] = "-o";
    char devNull[] = "/dev/null";
    char* argv[] = {curl, silent, output, devNull, url.data(), nullptr};
    for (auto _ : state)
    {
        if (!Spawn(argv, "curl"))
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBodyBytes));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == kOneRequestArgument)
        return DownloadOnceAndExit(argv[2]);
    StartMainThreadMemory();
    s_Server = std::make_unique<LoopbackHttpServer>();
    s_Server->Route("/body", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.generatedLength = kBodyBytes;
        return response;
    });
    StartWebRequests();

    benchmark::RegisterBenchmark("Web/LegacyDownload256MB", BM_LegacyDownload)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Web/WebRequest256MB", BM_WebRequest)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Web/FirstWebRequestOfAProcess256MB", BM_FirstWebRequestOfAProcess)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Web/Curl256MB", BM_Curl)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Web/LegacyDownload256MB/real_time", "Web/Curl256MB/real_time", "aim: within 1.3x");
    reporter.PrintRatio("Web/WebRequest256MB/real_time", "Web/Curl256MB/real_time", "aim: within 1.3x");
    reporter.PrintRatio("Web/FirstWebRequestOfAProcess256MB/real_time", "Web/Curl256MB/real_time",
                        "aim: within 1.3x");
    benchmark::Shutdown();
    WebRequestModule::Shutdown();

    WaitForWWWConnectionQueues();
    GetBackgroundJobQueue().Stop();
    s_Server.reset();
    return 0;
}
