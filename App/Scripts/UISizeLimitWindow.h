#pragma once
// The size-limit window ("Assembly-CSharp.dll"): shows a value and its limit
// and asks to confirm; the confirm button is disabled (its look, and no
// tap reaches it) when the value reaches a limit above 0. Confirm, the close button (optional), the
// background button and the back key close it; the opener adds its own
// handler to the confirm button's clicks. Missing required references raise
// in the operation that uses them. Main thread.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIButton;
class UILabel;

namespace AppScripts
{
    class UISizeLimitWindow final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UISizeLimitWindow)
    public:
        void Start();
        void Close();
        void SetValues(float value, float limit);

        // What confirm, the close button, the background button and the
        // back key run: only Close.
        void OnConfirm() { Close(); }
        void OnCloseButton() { Close(); }
        void OnBackground() { Close(); }
        void OnBack() { Close(); }
        // The end of the closing animation.
        void DestroyWindow();

        // Stored.
        Scripting::Ref<UIButton> confirmButton;
        Scripting::Ref<UIButton> closeButton;
        // Its widget is the background.
        Scripting::Ref<UIButton> backgroundButton;
        Scripting::Ref<UILabel> valueLabel;
        Scripting::Ref<UILabel> limitLabel;
        // Run-time.
        Scripting::Bool closing;
    };
}
