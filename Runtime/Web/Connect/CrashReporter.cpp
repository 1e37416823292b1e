/*
 * Collects logged exceptions, uploads the first of a kind at once and later reports how often it
 * came again. The settings object follows the session states and owns the reporter, which it
 * creates, flushes or destroys. Log calls may come from different threads, so a recursive mutex
 * guards the records and an atomic flag turns the reporter off. That flag goes down before the
 * last flush, and the callbacks are removed after it.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Web/Connect/CrashReportingSettings.h"
#include "Runtime/Web/Connect/DeviceFacts.h"
#include "Runtime/Web/JSONWriteTransfer.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebRequest.h"

#include <cstring>
#include <vector>

namespace OrvanEngine::Connect
{
namespace
{
std::uint64_t HashPrefix(const char* text, std::size_t length, std::size_t limit)
{
    // The zeros are seeds that Hash128 reads and then overwrites with the result, so equal
    // prefixes give equal hashes. Texts that differ only past the limit hash alike if both reach
    // it.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    SpookyHash::Hash128(text, length < limit ? length : limit, &first, &second);
    return first;
}

void OnLogMessage(void* reporter, const char* message, const char* stackTrace, LogType type, bool)
{
    static_cast<CrashReporter*>(reporter)->OnLog(message, stackTrace, type);
}
void FlushOnQuit(void* reporter) { static_cast<CrashReporter*>(reporter)->Flush(); }
void FlushOnExitPlayMode(void* reporter) { static_cast<CrashReporter*>(reporter)->Flush(); }
void RegisterLogAgain(void* reporter) { static_cast<CrashReporter*>(reporter)->EnsureLogCallback(); }

void OnSessionStateChanged(void* settings, int state, unsigned long long sessionId, unsigned long long elapsedMs)
{
    static_cast<CrashReportingSettings*>(settings)->OnSessionState(state, sessionId, elapsedMs);
}
} // namespace

void CrashRecord::Transfer(JSONWriteTransfer& transfer)
{
    transfer.Transfer(project_id, "project_id");
    transfer.Transfer(message, "message");
    transfer.Transfer(stack_trace, "stack_trace");
    transfer.Transfer(version, "version");
    transfer.Transfer(os, "os");
    transfer.Transfer(cpu, "cpu");
    transfer.Transfer(gfx, "gfx");
    transfer.Transfer(counter, "counter");
}

std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // text[cut] is the first byte dropped. While it is a continuation byte, the cut moves back to
    // the start of that character. "aé" is 61 C3 A9: with a limit of 2 the cut falls on A9, moves
    // to C3 and leaves "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

CrashReporter::CrashReporter(const std::string& eventUrl, const std::string& id)
    : url(eventUrl + "/" + id), projectId(id)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerCleanup.Register(&FlushOnQuit, this);
    callbacks.exitPlayMode.Register(&FlushOnExitPlayMode, this);
    RegisterLogMessageHook(&OnLogMessage, this);
    callbacks.beforeCleanupObjects.Register(&RegisterLogAgain, this);
}

CrashReporter::~CrashReporter()
{
    // Deactivate comes first so that pending counts are sent, and so that EnsureLogCallback no
    // longer puts the hook back.
    Deactivate();
    Unregister();
}

void CrashReporter::EnsureLogCallback()
{
    if (active.load() && !GlobalCallbacks::Get().logMessageHooks.IsRegistered(&OnLogMessage))
        RegisterLogMessageHook(&OnLogMessage, this);
}

// The log callback may be the caller, on any thread: it cannot take itself
// off the hook list while the list runs, nor change the main thread's
// arrays. An inactive reporter ignores every call, and its destruction
// takes it off.
void CrashReporter::Deactivate()
{
    // The exchange lets one caller through, even if several threads arrive together; the others
    // return without a second flush.
    if (!active.exchange(false))
        return;
    Flush();
}

void CrashReporter::Unregister()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerCleanup.Unregister(&FlushOnQuit);
    callbacks.exitPlayMode.Unregister(&FlushOnExitPlayMode);
    callbacks.beforeCleanupObjects.Unregister(&RegisterLogAgain);
    UnregisterLogMessageHook(&OnLogMessage);
}

void CrashReporter::OnLog(const char* message, const char* stackTrace, LogType type)
{
    if (type != LogType::Exception || !active.load())
        return;
    const std::string text = message != nullptr ? message : "";
    const std::string stack = stackTrace != nullptr ? stackTrace : "";
    const Key key{HashPrefix(text.data(), text.size(), kMessageHashBytes),
                  HashPrefix(stack.data(), stack.size(), kStackHashBytes)};
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Checked again under the lock: another thread may have turned the reporter off while this one
    // waited, and a record added after the last flush would stay unsent.
    if (!active.load())
        return;
    auto found = records.find(key);
    if (found == records.end())
    {
        CrashRecord record;
        record.project_id = projectId;
        record.message = CutUtf8(text, kMaxMessageBytes);
        record.stack_trace = CutUtf8(stack, kMaxStackBytes);
        record.version = GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().bundleVersion : std::string();
        record.os = GetOSText();
        record.cpu = GetCPUText();
        record.gfx = GetGraphicsName();
        // The first occurrence goes out with a count of 1, and the stored copy restarts at 0 to
        // count repeats only. Three equal exceptions followed by a flush give uploads with 1 and
        // 2, together 3.
        record.counter = 1;
        Send(record);
        record.counter = 0;
        records.emplace(key, std::move(record));
        if (records.size() > kMaxRecords)
            Deactivate();
        return;
    }
    ++found->second.counter;
    // Deactivate flushes and thereby clears the map, so the iterator must not be used after this.
    if (found->second.counter > kMaxRepeats || records.size() > kMaxRecords)
        Deactivate();
}

std::size_t CrashReporter::Flush()
{
    // Recursive because OnLog can get here through Deactivate while already holding the lock; a
    // plain mutex would deadlock.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::size_t sent = 0;
    for (auto& [key, record] : records)
    {
        if (record.counter == 0)
            continue;
        Send(record);
        record.counter = 0;
        ++sent;
    }
    // Clearing makes the next occurrence of a known exception a new one, uploaded at once with all
    // its details.
    records.clear();
    return sent;
}

std::size_t CrashReporter::GetRecordCount()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return records.size();
}

void CrashReporter::Send(CrashRecord& record)
{
    std::string text;
    {
        JSONWriteTransfer writer(0);
        record.Transfer(writer);
        writer.OutputToString(text, false);
    }
    OrvanWebRequest* request = OrvanWebRequest::Create();
    if (request == nullptr)
        return;
    UploadHandlerRaw* handler = new UploadHandlerRaw(text.data(), text.size());
    handler->SetContentType("application/json");
    request->SetUrl(url);
    request->SetMethod(kWebRequestMethodPost);
    request->SetRequestHeader("Content-Type", "application/json");
    request->SetUploadHandler(handler);
    handler->Release();
    // Nothing here waits for the reply, so a failed upload is not repeated.
    request->Begin();
    request->Release();
}

CrashReportingSettings::CrashReportingSettings() = default;

CrashReportingSettings::~CrashReportingSettings() { Shutdown(); }

void CrashReportingSettings::SetOwner(OrvanConnectSettings* newOwner)
{
    BaseConnectSettings::SetOwner(newOwner);
    // A further call changes the owner but does not register the callback twice.
    if (sessionCallbackRegistered)
        return;
    GlobalCallbacks::Get().sessionStateChanged.Register(&OnSessionStateChanged, this);
    sessionCallbackRegistered = true;
}

// May run more than once, as the destructor calls it again. The session callback goes first, so it
// cannot create a new reporter after the reset, which sends the pending counts.
void CrashReportingSettings::Shutdown()
{
    if (sessionCallbackRegistered)
    {
        GlobalCallbacks::Get().sessionStateChanged.Unregister(&OnSessionStateChanged);
        sessionCallbackRegistered = false;
    }
    reporter.reset();
}

void CrashReportingSettings::OnSessionState(std::int32_t state, std::uint64_t, std::uint64_t)
{
    switch (state)
    {
    case 1:
    {
        const std::string id =
            GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().cloudProjectId : std::string();
        // A reporter that turned itself off still fills the pointer, so it is not replaced here;
        // state 0 has to destroy it first.
        if (!id.empty() && enabled && reporter == nullptr)
            reporter = std::make_unique<CrashReporter>(eventUrl, id);
        break;
    }
    case 2:
        if (reporter != nullptr)
            reporter->Flush();
        break;
    case 0: reporter.reset(); break;
    default: break;
    }
}
} // namespace OrvanEngine::Connect
