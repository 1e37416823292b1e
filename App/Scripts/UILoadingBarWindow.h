#pragma once
// The loading-bar window ("Assembly-CSharp.dll"): a text, an animated bar
// centred on the background and barWidth of its width (below 0.1, or not a
// number, 0.65), and an indicator hidden when loading ends. The back key
// does not close it (it pushes the class-wide handler that does nothing);
// Finish closes it 1.2 s after showing its last text. Main thread.

#include "App/Scripts/BackKeyStack.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class TweenBase;
class UILabel;

namespace AppScripts
{
    class UILoadingBarWindow final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UILoadingBarWindow)
    public:
        static constexpr float kDefaultBarWidth = 0.65f;
        static constexpr float kFinishDelaySeconds = 1.2f;

        void Start();
        void Close();
        void SetText(Scripting::Ref<System::String> text);
        // The animation lasts 1 / speed seconds; a speed whose inverse is
        // not a finite number is refused with a log.
        void SetSpeed(float speed);
        void HideIndicator();
        void Finish(Scripting::Ref<System::String> text);

        // For the opener's controls: only Close.
        void OnButton() { Close(); }
        // The end of the closing animation.
        void DestroyWindow();

        static void ResetStatics() { ignoreBack = nullptr; }

        // Stored.
        Scripting::Ref<UILabel> label;
        // Of the window's content; its duration sets the speed.
        Scripting::Ref<TweenBase> animation;
        // Objects with a UIWidget (background, bar) or without (indicator).
        Scripting::Ref<OrvanEngine::GameObject> background;
        Scripting::Ref<OrvanEngine::GameObject> indicator;
        Scripting::Ref<OrvanEngine::GameObject> bar;
        // The bar's share of the background's width.
        float barWidth;
        // Run-time.
        Scripting::Bool closing;

        inline static BackKeyStack::HandlerRef ignoreBack;
    };
}
