#pragma once
// The progress window ("Assembly-CSharp.dll"): a busy window with a changing
// text, opened as the player's loading window and as the save progress
// window. The back key does not close it (it pushes the class-wide handler
// that does nothing); its opener closes it, at once or 5 s after
// ScheduleClose. onAction runs once, when the opening animation has ended
// (so the window shows before the work starts); onClosed runs when the
// closing animation has ended, just before the window is destroyed. Main
// thread.

#include "App/Scripts/BackKeyStack.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UILabel;

namespace AppScripts
{
    class UIProgressWindow final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UIProgressWindow)
    public:
        static constexpr float kCloseDelaySeconds = 5.0f;

        void Construct();
        void Start();
        void Close();
        // Without a label only logs.
        void SetText(Scripting::Ref<System::String> text);
        void ScheduleClose();
        void RunAction();

        // For the opener's controls: only Close.
        void OnButton() { Close(); }
        // The end of the closing animation: onClosed, then the window goes.
        void DestroyWindow();

        static void ResetStatics() { ignoreBack = nullptr; }

        // Stored.
        Scripting::Ref<OrvanEngine::GameObject> content;
        // An object with a UIWidget.
        Scripting::Ref<OrvanEngine::GameObject> background;
        Scripting::Ref<UILabel> label;
        EventDelegate::ListRef onAction;
        EventDelegate::ListRef onClosed;
        // Run-time.
        Scripting::Bool closing;

        inline static BackKeyStack::HandlerRef ignoreBack;
    };
}
