#pragma once
// Shared pieces of the cloud services tests: a calendar clock the test sets,
// a scheduler whose jobs run when the test says so, and a fixture with a
// fresh file-system front end, a temporary folder and the URL connections.

#include "Classes/Orvan/WWWConnection.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Web/CloudServices/CloudJobScheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace CloudServicesTests
{
class FakeWallClock
{
public:
    FakeWallClock() { SetWallClockSource(&Read, this); }
    ~FakeWallClock() { SetWallClockSource(nullptr, nullptr); }
    FakeWallClock(const FakeWallClock&) = delete;
    FakeWallClock& operator=(const FakeWallClock&) = delete;

    void SetSeconds(std::uint64_t seconds) { m_Milliseconds = seconds * 1000; }
    void Advance(std::uint64_t seconds) { m_Milliseconds += seconds * 1000; }
    std::uint64_t Seconds() const { return m_Milliseconds / 1000; }

private:
    static std::uint64_t Read(void* self) { return static_cast<FakeWallClock*>(self)->m_Milliseconds; }

    std::uint64_t m_Milliseconds = 1700000000000ull;
};

// Jobs wait until RunAll, which runs them on the test's thread in order,
// including the ones they schedule.
class ManualScheduler : public OrvanEngine::CloudWebService::ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(OrvanEngine::CloudWebService::CloudJobFunction function, void* data) override
    {
        m_Jobs.emplace_back(function, data);
        return true;
    }
    std::size_t RunAll()
    {
        std::size_t count = 0;
        while (!m_Jobs.empty())
        {
            const auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
            ++count;
        }
        return count;
    }
    std::size_t Pending() const { return m_Jobs.size(); }

private:
    std::deque<std::pair<OrvanEngine::CloudWebService::CloudJobFunction, void*>> m_Jobs;
};

class CloudServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-cloud-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        CreateFileSystem();
        InstallWWWConnections();
    }
    void TearDown() override
    {
        WaitForWWWConnectionQueues();
        SetWWWPlatformConstructor(nullptr);
        DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string At(const std::string& relative) const { return m_Folder + "/" + relative; }

    static std::string ReadDisk(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void WriteDisk(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Spins (yielding) until the condition holds; the test's time-out guards
    // against a request that never ends.
    template <class Condition>
    static void Await(Condition condition)
    {
        while (!condition())
            std::this_thread::yield();
    }

    std::string m_Folder;
};
} // namespace CloudServicesTests
