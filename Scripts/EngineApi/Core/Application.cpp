/*
 * Bridges scripts to the running application. Most members forward straight to a named native
 * internal call, while the level shortcuts go through SceneManager instead. The log part keeps
 * three handler slots that scripts replace and the logging thread reads, so slot access here goes
 * through the atomic Load and Store helpers. An entry travels from the native hook into
 * CallLogCallback, which invokes the main-thread list and then the threaded list. The hook is
 * switched on by the first add, so a handler placed in a slot by other means would not cause
 * entries to arrive.
 */
#include "Scripts/EngineApi/Core/Application.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <atomic>

namespace OrvanEngine
{
    using Scripting::Ref;
    using Handler = Application::Handler;

    Handler Application::s_LogCallbackHandler;
    Handler Application::s_LogCallbackHandlerThreaded;
    Handler Application::s_RegisterLogCallbackDeprecated;

    namespace
    {
        // Scripts replace a slot on the main thread while the logging thread
        // reads it: each slot is read once per use and replaced whole.
        Handler Load(Handler& slot, std::memory_order order = std::memory_order_acquire)
        {
            // std::atomic_ref needs a trivially copyable Handler, and it protects a slot only
            // while concurrent accesses also go through it. A plain read of a slot beside these
            // helpers would be a data race.
            return std::atomic_ref<Handler>(slot).load(order);
        }

        void Store(Handler& slot, Handler value, std::memory_order order = std::memory_order_release)
        {
            // The release store pairs with the acquire in Load: a logging thread that sees the new
            // handler also sees the delegate's contents written before it was published.
            std::atomic_ref<Handler>(slot).store(value, order);
        }

        void Add(Handler& slot, Handler handler)
        {
            // The load and the store are two separate atomic steps, so this relies on a single
            // writing thread; a second writer in between would have its change overwritten.
            // Readers see either the old list or the new one.
            Store(slot, Scripting::Combine(Load(slot), handler));
        }

        void Remove(Handler& slot, Handler handler)
        {
            Store(slot, Scripting::Remove(Load(slot), handler));
        }

        using SceneManagement::LoadSceneMode;
        using SceneManagement::SceneManager;
    }

    void Application::add_logMessageReceived(Handler handler)
    {
        Add(s_LogCallbackHandler, handler);
        // Switched on after the handler is stored, so the first entry the hook delivers already
        // finds it. Repeated adds simply send the same value again.
        SetLogCallbackDefined(true);
    }

    void Application::remove_logMessageReceived(Handler handler)
    {
        // The hook stays on, so entries keep reaching CallLogCallback even when this list has
        // become empty; its null test makes them pass without effect.
        Remove(s_LogCallbackHandler, handler);
    }

    void Application::add_logMessageReceivedThreaded(Handler handler)
    {
        Add(s_LogCallbackHandlerThreaded, handler);
        SetLogCallbackDefined(true);
    }

    void Application::remove_logMessageReceivedThreaded(Handler handler)
    {
        Remove(s_LogCallbackHandlerThreaded, handler);
    }

    // Swaps the single remembered handler. For example, registering A and then B with threaded
    // true takes A out of both lists, remembers B and adds B to the threaded list alone.
    void Application::RegisterLogCallback(Handler handler, bool threaded)
    {
        const Handler previous = Load(s_RegisterLogCallbackDeprecated, std::memory_order_seq_cst);
        if (previous != nullptr)
        {
            // Which list the previous handler joined is not recorded, so it is taken out of both.
            remove_logMessageReceived(previous);
            remove_logMessageReceivedThreaded(previous);
        }
        Store(s_RegisterLogCallbackDeprecated, handler, std::memory_order_seq_cst);
        // A null handler only unregisters: the previous one is already gone, null is remembered,
        // and neither list nor the hook is touched.
        if (handler == nullptr)
            return;
        if (threaded)
            add_logMessageReceivedThreaded(handler);
        else
            add_logMessageReceived(handler);
    }

    // An entry logged on the main thread goes to both lists, main-thread list first, so a handler
    // present in both runs twice for it. An entry from another thread reaches the threaded list
    // alone.
    void Application::CallLogCallback(Ref<System::String> message, Ref<System::String> stackTrace, LogType type,
                                      bool invokedOnMainThread)
    {
        if (invokedOnMainThread)
        {
            // The slot is copied into a local once, so a script clearing it between the null test
            // and the call cannot turn the call into one on null.
            if (const Handler mainThread = Load(s_LogCallbackHandler); mainThread != nullptr)
                mainThread->Invoke(message, stackTrace, type);
        }
        if (const Handler threaded = Load(s_LogCallbackHandlerThreaded); threaded != nullptr)
            threaded->Invoke(message, stackTrace, type);
    }

    void Application::SetLogCallbackDefined(bool defined)
    {
        // Booleans cross to native code as a 32-bit 1 or 0, here and in the other calls of this
        // class.
        ORVAN_ENGINE_ICALL("OrvanEngine.Application", "SetLogCallbackDefined")
            .Call<void>(std::int32_t(defined ? 1 : 0));
    }

    // Drops the handlers but leaves the native hook as it is; entries that still arrive find null
    // slots and are ignored until something is added again.
    void Application::ResetStatics()
    {
        Store(s_LogCallbackHandler, nullptr);
        Store(s_LogCallbackHandlerThreaded, nullptr);
        Store(s_RegisterLogCallbackDeprecated, nullptr, std::memory_order_seq_cst);
    }

    void Application::Quit()
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Application", "Quit").Call<void>();
    }

    bool Application::get_isPlaying()
    {
        // Any nonzero value counts as true, not just 1.
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_isPlaying").Call<std::int32_t>() != 0;
    }

    bool Application::get_isEditor()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_isEditor").Call<std::int32_t>() != 0;
    }

    std::int32_t Application::get_platform()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_platform").Call<std::int32_t>();
    }

    void Application::set_runInBackground(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Application", "set_runInBackground").Call<void>(std::int32_t(value ? 1 : 0));
    }

    Ref<System::String> Application::get_dataPath()
    {
        // The native call yields a raw string pointer, which the return type wraps in a Ref; the
        // other string getters work alike.
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_dataPath").Call<ScriptingStringPtr>();
    }

    Ref<System::String> Application::get_streamingAssetsPath()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_streamingAssetsPath").Call<ScriptingStringPtr>();
    }

    Ref<System::String> Application::get_persistentDataPath()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_persistentDataPath").Call<ScriptingStringPtr>();
    }

    Ref<System::String> Application::get_cloudProjectId()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_cloudProjectId").Call<ScriptingStringPtr>();
    }

    void Application::OpenURL(Ref<System::String> url)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Application", "OpenURL").Call<void>(url.Get());
    }

    std::int32_t Application::get_systemLanguage()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_systemLanguage").Call<std::int32_t>();
    }

    std::int32_t Application::get_internetReachability()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_internetReachability").Call<std::int32_t>();
    }

    std::int32_t Application::get_loadedLevel()
    {
        // Reports the active scene only; further scenes loaded beside it do not show up here.
        return SceneManager::GetActiveScene().get_buildIndex();
    }

    Ref<System::String> Application::get_loadedLevelName()
    {
        return SceneManager::GetActiveScene().get_name();
    }

    void Application::LoadLevel(std::int32_t index)
    {
        // The load completes on the next frame, so with level 2 active, LoadLevel(5) followed at
        // once by get_loadedLevel still gives 2.
        SceneManager::LoadScene(index, LoadSceneMode::Single);
    }

    void Application::LoadLevel(Ref<System::String> name)
    {
        SceneManager::LoadScene(name, LoadSceneMode::Single);
    }

    Ref<AsyncOperation> Application::LoadLevelAsync(std::int32_t index)
    {
        return SceneManager::LoadSceneAsync(index, LoadSceneMode::Single);
    }
}
