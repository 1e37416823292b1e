#pragma once
// The crash reporting part of the connect settings: its endpoint and switch,
// and the reporter it runs from a session's start to its stop. The settings
// live on the main thread; the reporter's log callback runs on whichever
// thread logs.

#include "Runtime/Web/Connect/BaseConnectSettings.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class JSONWriteTransfer;
enum class LogType : int;

namespace OrvanEngine::Connect
{
struct CrashRecord
{
    std::string project_id;
    std::string message;
    std::string stack_trace;
    std::string version;
    std::string os;
    std::string cpu;
    std::string gfx;
    std::uint32_t counter = 0;

    void Transfer(JSONWriteTransfer& transfer);
};

// Script exceptions as records: the first occurrence is posted at once,
// repeats are counted and posted with their count at each flush. Too many
// distinct exceptions, or one too often, end reporting for the run.
class CrashReporter
{
public:
    static constexpr std::size_t kMaxRecords = 100;
    static constexpr std::uint32_t kMaxRepeats = 10000;
    static constexpr std::size_t kMessageHashBytes = 255;
    static constexpr std::size_t kStackHashBytes = 4096;
    static constexpr std::size_t kMaxMessageBytes = 255;
    static constexpr std::size_t kMaxStackBytes = 65535;

    // Registers its flushes and its log callback. Main thread.
    CrashReporter(const std::string& eventUrl, const std::string& projectId);
    // Deactivates and unregisters everything. Main thread.
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Any thread.
    void OnLog(const char* message, const char* stackTrace, LogType type);
    std::size_t Flush();
    void Deactivate();

    bool IsActive() const { return active.load(); }
    const std::string& GetUrl() const { return url; }
    std::size_t GetRecordCount();
    // The log callback again, unless it is there: each further entry would
    // count every exception once more.
    void EnsureLogCallback();

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    void Send(CrashRecord& record);
    void Unregister();

    std::string url;
    std::string projectId;
    std::recursive_mutex mutex;
    std::map<Key, CrashRecord> records;
    std::atomic<bool> active{true};
};

// A text cut to at most maxBytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }

    CrashReportingSettings();
    ~CrashReportingSettings() override;

    void SetOwner(OrvanConnectSettings* owner) override;
    void ResetToDefaults() override { enabled = false; }
    void Shutdown() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(eventUrl, "m_EventUrl");
        transfer.Align();
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
    }

    void OnSessionState(std::int32_t state, std::uint64_t sessionId, std::uint64_t elapsedMs);
    CrashReporter* GetReporter() const { return reporter.get(); }

    std::string eventUrl;
    bool enabled = false;

private:
    std::unique_ptr<CrashReporter> reporter;
    bool sessionCallbackRegistered = false;
};

// The settings record of another engine service stored beside ours; only
// kept so that the stored form reads and writes back whole.
class NestedServiceSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "NestedServiceSettings"; }

    void ResetToDefaults() override {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(option, "m_Option");
        transfer.Align();
    }

    bool enabled = false;
    bool option = false;
};
} // namespace OrvanEngine::Connect
