// Arbitrary bytes as one folder of the event archive: a folder name, then
// the "e", "s" and "g" files, separated by the byte 0xFF (missing parts are
// missing files). The folder is loaded as a block, in pieces of a size taken
// from the first byte, and the dispatcher's archive scan runs over it with a
// request that never ends. Records never hold a line break, and the scan
// leaves the archive folder empty or holding only the block it took.

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/CloudJobScheduler.h"
#include "Runtime/Web/CloudServices/DataDispatcher.h"
#include "Runtime/Web/CloudServices/EventBlockProducer.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace OrvanEngine::CloudWebService;

std::string s_Archive;

// Jobs run at once, in order, on the calling thread.
class InlineScheduler : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(CloudJobFunction function, void* data) override
    {
        m_Jobs.emplace_back(function, data);
        if (m_Running)
            return true;
        m_Running = true;
        while (!m_Jobs.empty())
        {
            const auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
        }
        m_Running = false;
        return true;
    }

private:
    std::deque<std::pair<CloudJobFunction, void*>> m_Jobs;
    bool m_Running = false;
};

// A request that starts and never ends.
class SilentClient : public RestClient<WWWRestHeaderMap>
{
public:
    void Reset() override {}
    bool StartGet() override { return true; }
    bool StartPost() override { return true; }
    bool IsDone() override { return false; }
    void Cancel() override {}
    std::int32_t StatusCode() override { return 0; }
    WWWRestHeaderMap& RequestHeaders() override { return m_Request; }
    WWWRestHeaderMap& ResponseHeaders() override { return m_Response; }

private:
    WWWRestHeaderMap m_Request;
    WWWRestHeaderMap m_Response;
};

std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0xFF)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    return parts;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CreateFileSystem();
    // The archive is a folder inside the process's own, which stays while
    // each input replaces the archive as a whole.
    const std::string folder = MakeTempFolderRemovedAtExit("orvan-fuzz-archive");
    if (folder.empty())
        std::abort();
    s_Archive = folder + "/archive";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t bufferSize = 1 + data[0] % 64;
    const std::vector<std::string> parts = SplitParts(data + 1, size - 1);
    std::string name = parts[0];
    // The front end reads '\' as a separator too, so such a name is no single
    // folder of the archive.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() > 200)
        return 0;

    std::error_code ignored;
    std::filesystem::remove_all(s_Archive, ignored);
    std::filesystem::create_directories(s_Archive + "/" + name);
    const char* files[] = {"e", "s", "g"};
    for (std::size_t i = 1; i < parts.size() && i <= 3; ++i)
        WriteFile(s_Archive + "/" + name + "/" + files[i - 1], parts[i]);

    std::vector<char> buffer(bufferSize);
    EventBlock block;
    block.basePath = s_Archive;
    if (block.LoadBlock(name, buffer.data(), buffer.size()))
    {
        for (const QueuedEventRecord* record : block.records)
        {
            if (record->text.find('\n') != std::string::npos)
                __builtin_trap();
        }
    }
    block.Clear();

    InlineScheduler scheduler;
    SilentClient client;
    DispatcherConfig config;
    config.maxEventsPerRequest = 30;
    DataDispatcher dispatcher(client);
    dispatcher.Init(s_Archive, buffer.data(), buffer.size(), &scheduler);
    dispatcher.Configure(config);
    std::size_t left = 0;
    for (auto it = std::filesystem::directory_iterator(s_Archive, ignored); it != std::filesystem::directory_iterator();
         it.increment(ignored))
        ++left;
    if (left > 1 || (left == 1 && dispatcher.IsIdle()))
        __builtin_trap();
    dispatcher.Shutdown();
    return 0;
}
