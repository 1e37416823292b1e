/*
 * Starts and stops the managed runtime and keeps the settings it was started with. Initialization
 * stores the settings, prepares the collector and base library, attaches the calling thread to the
 * root domain and starts the finalizer thread; cleanup stops that thread before detaching the
 * caller. The initialized flag and root domain pointer are atomics, while the settings have no
 * lock. Settings and root domain outlive a cleanup.
 */
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include "Platform/ManagedRuntime/ManagedAppDomain.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/StackTrace.h"

#include <atomic>
#include <string>
#include <unistd.h>
#include <vector>

struct ScriptingDomain
{
    std::string m_Name;
};

namespace
{
    constexpr const char* kRootDomainName = "Brimel Root Domain";

    // Start-up state, written on the main thread before other threads attach.
    struct RuntimeSettings
    {
        ScriptingRegistrationFunction m_InternalCallRegistration = nullptr;
        int m_UnhandledExceptionPolicy = -1;
        std::string m_ConfigFolder;
        std::string m_DataFolder;
        std::vector<std::string> m_CommandLine;
    };

    RuntimeSettings& GetSettings()
    {
        // Allocated once and not deleted, so no destructor runs at process exit and late callers
        // can still read the settings.
        static RuntimeSettings* settings = new RuntimeSettings;
        return *settings;
    }

    std::atomic<bool> s_Initialized{false};
    std::atomic<ScriptingDomainPtr> s_RootDomain{nullptr};

    bool IsProcessMainThread()
    {
        // On Linux the first thread's id equals the process id; other threads have different ids.
        return getpid() == gettid();
    }
}

void SetScriptingInternalCallRegistration(ScriptingRegistrationFunction registration)
{
    GetSettings().m_InternalCallRegistration = registration;
}

bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    // Tested before the thread check, so a call from another thread also returns true while the
    // runtime runs.
    if (s_Initialized.load())
        return true;
    if (!IsProcessMainThread())
    {
        ReportLogEntry("ManagedRuntime: the scripting runtime must be initialized on the main thread", 0, "", 0,
                       kLogModeError, 0);
        return false;
    }
    RuntimeSettings& settings = GetSettings();
    // Every native implementation is known before any managed code runs.
    if (settings.m_InternalCallRegistration != nullptr)
        settings.m_InternalCallRegistration();
    settings.m_UnhandledExceptionPolicy = 0;
    settings.m_CommandLine.clear();
    // A null entry is stored as an empty string, which keeps later arguments at their original
    // index. A null argv gives an empty list whatever argc says.
    for (int i = 0; i < argc && argv != nullptr; ++i)
        settings.m_CommandLine.emplace_back(argv[i] != nullptr ? argv[i] : "");
    settings.m_ConfigFolder = configFolder != nullptr ? configFolder : "";
    settings.m_DataFolder = dataFolder != nullptr ? dataFolder : "";

    InitializeScriptingCollector();
    RegisterScriptingCorlib();
    s_Initialized.store(true);
    // The flag is already true while this attach runs. A failed attach takes it back and returns
    // before the finalizer thread is started.
    if (AttachScriptingThread(GetScriptingDomain()) == nullptr)
    {
        s_Initialized.store(false);
        return false;
    }
    StartScriptingFinalizerThread();
    return true;
}

void CleanupScriptingRuntime()
{
    if (!s_Initialized.load())
        return;
    SetStackTraceProvider(nullptr);
    StopScriptingFinalizerThread();
    ClearScriptingUnhandledExceptionHandlers();
    DetachScriptingThread(GetCurrentScriptingThread());
    s_Initialized.store(false);
}

bool IsScriptingRuntimeInitialized()
{
    return s_Initialized.load();
}

int GetScriptingUnhandledExceptionPolicy()
{
    return GetSettings().m_UnhandledExceptionPolicy;
}

const char* GetScriptingConfigFolder()
{
    // The pointer stays valid until another initialization reassigns the string.
    return GetSettings().m_ConfigFolder.c_str();
}

const char* GetScriptingDataFolder()
{
    return GetSettings().m_DataFolder.c_str();
}

int GetScriptingCommandLineCount()
{
    return int(GetSettings().m_CommandLine.size());
}

const char* GetScriptingCommandLineArgument(int index)
{
    const std::vector<std::string>& commandLine = GetSettings().m_CommandLine;
    // With three arguments, 0 to 2 are valid, while -1 and 3 give null. The sign test comes first
    // because the cast would turn a negative index into a huge one.
    if (index < 0 || std::size_t(index) >= commandLine.size())
        return nullptr;
    return commandLine[std::size_t(index)].c_str();
}

ScriptingDomainPtr GetScriptingDomain()
{
    if (ScriptingDomainPtr domain = s_RootDomain.load())
        return domain;
    auto* created = new ScriptingDomain{kRootDomainName};
    ScriptingDomainPtr expected = nullptr;
    // Two threads may both create a domain, but only one exchange succeeds. The loser's exchange
    // writes the winner's pointer into expected, so it deletes its own copy and returns the shared
    // one.
    if (!s_RootDomain.compare_exchange_strong(expected, created))
    {
        delete created;
        return expected;
    }
    return created;
}

const char* ScriptingDomainGetName(ScriptingDomainPtr domain)
{
    return domain != nullptr ? domain->m_Name.c_str() : nullptr;
}
