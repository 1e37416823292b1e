#pragma once
// RBDebugConsole ("Assembly-CSharp.dll"): the ad client's on-screen log
// console. When the configuration enables it, the default logger of
// RBScriptLogger captures every message the engine logs on the main thread
// into two lists of this class (arrival order and one entry per distinct
// message, 50 each), and a draggable window shows the newest ones. The
// toggle key or a shake shows and hides it; its tool bar switches half
// size, the collapsed view with repeat counts and stack traces, and clears
// both lists. One console lives for the whole run; a second destroys its
// object in its first frame.
//
// The console's object must carry a renderer and the five icons must be in
// the resources: otherwise Start raises (the engine logs the error) and the
// rows cannot be drawn. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class GUIContent;
    class Texture2D;
    class TextAsset;
}

namespace AdScripts
{
    struct RBDebugConsoleEntry
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        OrvanEngine::LogType type;
        Scripting::StringRef message;
        Scripting::StringRef stackTrace;
        std::int32_t count;
    };

    class RBDebugConsole final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBDebugConsole)
    public:
        using EntryList = System::Collections::Generic::List<RBDebugConsoleEntry>;

        static constexpr std::int32_t kWindowId = 123456;
        static constexpr std::int32_t kListLimit = 50;
        static constexpr std::int32_t kIconSize = 200;
        static constexpr std::int32_t kBackQuote = 96;
        // The icons' resource names, the second, third, first, fifth and
        // fourth icon in load order.
        static constexpr char16_t kIconFolder[] = u"DebugConsole/";
        static constexpr const char16_t* kIconNames[5] = {u"IconLog", u"IconError", u"IconWarning", u"IconCollapsed",
                                                          u"IconExpanded"};
        static constexpr char16_t kWindowTitle[] = u"Console";
        static constexpr char16_t kHalfSizeText[] = u"Half";
        static constexpr char16_t kFullSizeText[] = u"Full";
        static constexpr char16_t kClearText[] = u"Clear";
        static constexpr char16_t kClearTooltip[] = u"Remove every message";
        static constexpr char16_t kStackTraceText[] = u"Stack traces";
        static constexpr char16_t kStackTraceTooltip[] = u"Show each message's stack trace";
        static constexpr char16_t kCollapseText[] = u"Collapse";
        static constexpr char16_t kCollapseTooltip[] = u"One row per message, with its count";

        void Construct();
        // Engine messages.
        void Start();
        void Update();
        void OnGUI();

        void Initialize();
        void DrawWindow(std::int32_t windowId);

        // The configuration the app's start-up writes before the console
        // starts.
        static void Configure(bool enabled, std::int32_t toggleKey, float shakeThreshold);
        static Scripting::Ref<EntryList> get_capturedLogs();
        static Scripting::Ref<EntryList> get_collapsedLogs();
        static void ResetStatics();

        // Instance state, in the order the component is laid out.
        Scripting::Bool enabled;
        std::int32_t toggleKey;
        float shakeThreshold;
        Scripting::ArrayRef<Scripting::Ref<OrvanEngine::TextAsset>> iconAssets;
        OrvanEngine::Vector2 scrollPosition;
        Scripting::Bool visible;
        Scripting::Bool collapsed;
        Scripting::Bool showStackTraces;
        Scripting::Bool halfSize;
        OrvanEngine::Rect titleBarRect;
        OrvanEngine::Rect windowRect;

        // Class state.
        inline static Scripting::Ref<RBDebugConsole> instance;
        inline static Scripting::Bool configEnabled;
        inline static std::int32_t configToggleKey;
        inline static float configShakeThreshold;
        inline static Scripting::Bool configured;
        inline static Scripting::Ref<EntryList> capturedLogs;
        inline static Scripting::Ref<EntryList> collapsedLogs;
        inline static Scripting::ArrayRef<Scripting::Ref<OrvanEngine::Texture2D>> icons;
        // By log type: Error, Assert, Warning, Log, Exception.
        inline static Scripting::ArrayRef<Scripting::Ref<OrvanEngine::Texture2D>> iconMap;
        inline static Scripting::Ref<OrvanEngine::GUIContent> clearContent;
        inline static Scripting::Ref<OrvanEngine::GUIContent> stackTraceContent;
        inline static Scripting::Ref<OrvanEngine::GUIContent> collapseContent;

    private:
        void CopyConfiguration();
        static void EnsureContents();
        void DrawRow(const RBDebugConsoleEntry& entry, float iconSize);
    };
}
