#include "Runtime/Core/Utilities/GlobalCallbacks.h"

#include <cstddef>
#include <mutex>
#include <shared_mutex>

namespace
{
// Constant-initialised: static initialisers of other units may register
// before any dynamic initialisation of this one.
constinit GlobalCallbacks s_GlobalCallbacks;

std::shared_mutex& LogHooksMutex()
{
    static std::shared_mutex s_Mutex;
    return s_Mutex;
}
} // namespace

GlobalCallbacks& GlobalCallbacks::Get()
{
    return s_GlobalCallbacks;
}

static_assert(offsetof(GlobalCallbacks, logMessageHooks) == 44 * sizeof(CallbackArray<>),
              "the log-message array is the 45th member");
static_assert(sizeof(GlobalCallbacks) == 48 * sizeof(CallbackArray<>), "48 callback arrays");

void RegisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionTypeWithUserData hook, void* userData)
{
    std::unique_lock lock(LogHooksMutex());
    s_GlobalCallbacks.logMessageHooks.Register(hook, userData);
}

void UnregisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionTypeWithUserData hook)
{
    std::unique_lock lock(LogHooksMutex());
    s_GlobalCallbacks.logMessageHooks.Unregister(hook);
}

void RegisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionType hook)
{
    std::unique_lock lock(LogHooksMutex());
    s_GlobalCallbacks.logMessageHooks.Register(hook);
}

void UnregisterLogMessageHook(GlobalCallbacks::LogCallbacks::FunctionType hook)
{
    std::unique_lock lock(LogHooksMutex());
    s_GlobalCallbacks.logMessageHooks.Unregister(hook);
}

void InvokeLogMessageHooks(const char* message, const char* strippedStackTrace, LogType type, bool isMainThread)
{
    std::shared_lock lock(LogHooksMutex());
    s_GlobalCallbacks.logMessageHooks.Invoke(message, strippedStackTrace, type, isMainThread);
}
