#pragma once
// The running application as scripts see it ("OrvanEngine.dll"): its
// folders and platform, quitting and URLs, the level shortcuts over the
// scene manager, and the bridge that hands every engine log entry to the
// scripts' log handlers.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <cstdint>

namespace OrvanEngine
{
    class AsyncOperation;

    class Application : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Application)
    public:
        // (message, stack trace, kind of entry).
        class LogCallback final
            : public Scripting::Delegate<void(Scripting::Ref<System::String>, Scripting::Ref<System::String>, LogType)>
        {
            ORVAN_SCRIPTING_CLASS(LogCallback)
        };
        using Handler = Scripting::Ref<LogCallback>;

        // Adding installs the native hook; removing never uninstalls it.
        static void add_logMessageReceived(Handler handler);
        static void remove_logMessageReceived(Handler handler);
        static void add_logMessageReceivedThreaded(Handler handler);
        static void remove_logMessageReceivedThreaded(Handler handler);
        // The single deprecated handler: the previous one leaves both lists,
        // the new one (when not null) joins the main-thread list, or the
        // threaded list for the two-argument form with threaded true.
        static void RegisterLogCallback(Handler handler) { RegisterLogCallback(handler, false); }
        static void RegisterLogCallbackThreaded(Handler handler) { RegisterLogCallback(handler, true); }
        static void RegisterLogCallback(Handler handler, bool threaded);
        // Called by the native hook on the thread that logged: the
        // main-thread list only for that thread's entries, the threaded list
        // always. A throwing handler ends the dispatch.
        static void CallLogCallback(Scripting::Ref<System::String> message, Scripting::Ref<System::String> stackTrace,
                                    LogType type, bool invokedOnMainThread);
        static void SetLogCallbackDefined(bool defined);

        static void Quit();
        static bool get_isPlaying();
        static bool get_isEditor();
        static std::int32_t get_platform();
        static void set_runInBackground(bool value);
        static Scripting::Ref<System::String> get_dataPath();
        static Scripting::Ref<System::String> get_streamingAssetsPath();
        static Scripting::Ref<System::String> get_persistentDataPath();
        static Scripting::Ref<System::String> get_cloudProjectId();
        static void OpenURL(Scripting::Ref<System::String> url);
        static std::int32_t get_systemLanguage();
        static std::int32_t get_internetReachability();

        // The level shortcuts: single-mode loads completed on the next frame.
        static std::int32_t get_loadedLevel();
        static Scripting::Ref<System::String> get_loadedLevelName();
        static void LoadLevel(std::int32_t index);
        static void LoadLevel(Scripting::Ref<System::String> name);
        static Scripting::Ref<AsyncOperation> LoadLevelAsync(std::int32_t index);

        // The three slots; each is read and replaced whole, atomically.
        static Handler s_LogCallbackHandler;
        static Handler s_LogCallbackHandlerThreaded;
        static Handler s_RegisterLogCallbackDeprecated;
        static void ResetStatics();
    };
}
