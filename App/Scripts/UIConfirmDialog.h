#pragma once
// The confirmation dialog ("Assembly-CSharp.dll"): two buttons and a check
// box that the opener wires and reads. The back key does not close it (it
// pushes the class-wide handler that does nothing); its opener closes it.
// Missing references raise in the operation that uses them. Main thread.

#include "App/Scripts/BackKeyStack.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIButton;
class UIToggle;

namespace AppScripts
{
    class UIConfirmDialog final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UIConfirmDialog)
    public:
        void Start();
        void Close();
        // For the opener's buttons: only Close.
        void OnButton() { Close(); }
        // The end of the closing animation.
        void DestroyWindow();

        static void ResetStatics() { ignoreBack = nullptr; }

        // Stored.
        Scripting::Ref<UIButton> firstButton;
        Scripting::Ref<UIButton> secondButton;
        Scripting::Ref<UIToggle> checkBox;
        // An object with a UIWidget.
        Scripting::Ref<OrvanEngine::GameObject> background;
        // Run-time.
        Scripting::Bool closing;

        inline static BackKeyStack::HandlerRef ignoreBack;
    };
}
