#pragma once
// The message window ("Assembly-CSharp.dll"): one text, closed by its close
// button, its background button or the back key. Missing references raise
// in the operation that uses them. Main thread.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIButton;
class UILabel;

namespace AppScripts
{
    class UIMessageWindow final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UIMessageWindow)
    public:
        void Start();
        void Close();
        void SetText(Scripting::Ref<System::String> text);

        // What the close button, the background button and the back key
        // run: only Close.
        void OnCloseButton() { Close(); }
        void OnBackground() { Close(); }
        void OnBack() { Close(); }
        // The end of the closing animation.
        void DestroyWindow();

        // Stored.
        Scripting::Ref<UILabel> label;
        Scripting::Ref<UIButton> closeButton;
        // Its widget is the background.
        Scripting::Ref<UIButton> backgroundButton;
        // Run-time.
        Scripting::Bool closing;
    };
}
