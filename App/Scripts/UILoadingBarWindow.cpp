/*
 * Shows loading progress as a looped-in text and bar, and stays up until its opener ends it. Start
 * sizes the bar and puts a do-nothing handler on the back-key stack, and Close takes that entry
 * off again. Finish is the usual ending: last text, indicator off, delayed Close. Failures of the
 * back-key stack become warnings, so they stop neither the opening nor the closing.
 */
#include "App/Scripts/UILoadingBarWindow.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <cmath>
#include <string>

namespace AppScripts
{
    using OrvanEngine::Debug;
    using Scripting::Ref;

    namespace
    {
        // The class's fixed texts.
        constexpr char kBarWidth[] = "UILoadingBarWindow: bar width ";
        constexpr char kBarPixels[] = "UILoadingBarWindow: bar pixels ";
        constexpr char kPushFailed[] = "UILoadingBarWindow: could not register with the back key";
        constexpr char kPopFailed[] = "UILoadingBarWindow: could not leave the back key";
        constexpr char kBadSpeed[] = "UILoadingBarWindow: speed refused: ";
        // Handed to Invoke as a method name, so it must change together with Close.
        constexpr char kFinishOperation[] = "Close";

        constexpr float kNarrowest = 0.1f;

        // Runs step and turns a scripting exception into the given warning, without the
        // exception's own text; other exception types pass through.
        template <class Step>
        void Guarded(Step step, const char* warning)
        {
            try
            {
                step();
            }
            catch (const ThrownScriptingException&)
            {
                Debug::LogWarning(Scripting::NewString(warning));
            }
        }

        void GuardedPop()
        {
            Guarded([] { BackKeyStack::Pop(); }, kPopFailed);
        }
    }

    void UILoadingBarWindow::Start()
    {
        AppWindow::StretchOverRoot(background->GetComponent<UIWidget>());
        Debug::Log(Scripting::NewString(kBarWidth + std::to_string(barWidth)));
        // The negated comparison also catches NaN, which fails every comparison; isfinite is there
        // for positive infinity. The log above shows the value as it was stored.
        if (!(barWidth >= kNarrowest) || !std::isfinite(barWidth))
            barWidth = kDefaultBarWidth;

        const Ref<UIWidget> widget = bar->GetComponent<UIWidget>();
        widget->SetAnchor(background);
        // Half of the free width on each side: 0.65 leaves a margin of 0.175, so the bar runs from
        // 0.175 to 0.825.
        const float margin = (1.0f - barWidth) * 0.5f;
        widget->leftAnchor->Set(margin, 0.0f);
        widget->rightAnchor->Set(1.0f - margin, 0.0f);
        widget->UpdateAnchors();
        const float pixels = barWidth * float(background->GetComponent<UIWidget>()->get_width());
        Debug::Log(Scripting::NewString(kBarPixels + std::to_string(Scripting::ConvertToInt32(pixels))));

        Guarded([] { BackKeyStack::Push(AppWindow::IgnoreBack(ignoreBack)); }, kPushFailed);
    }

    void UILoadingBarWindow::Close()
    {
        // Unlike the other windows: the reverse play first, then the pop.
        AppWindow::Close<&UILoadingBarWindow::DestroyWindow>(*this, &GuardedPop, AppWindow::PopOrder::AfterReverse);
    }

    void UILoadingBarWindow::SetText(Ref<System::String> text)
    {
        label->set_text(text);
    }

    void UILoadingBarWindow::SetSpeed(float speed)
    {
        const float seconds = 1.0f / speed;
        // Testing the inverse covers a zero speed, which gives infinity, and NaN in one check; the
        // duration then keeps its previous value. A speed of 4 gives 0.25 seconds.
        if (!std::isfinite(seconds))
        {
            Debug::Log(Scripting::NewString(kBadSpeed + std::to_string(speed)));
            return;
        }
        animation->duration = seconds;
    }

    void UILoadingBarWindow::HideIndicator()
    {
        indicator->SetActive(false);
    }

    void UILoadingBarWindow::Finish(Ref<System::String> text)
    {
        SetText(text);
        HideIndicator();
        Invoke(Scripting::NewString(kFinishOperation), kFinishDelaySeconds);
    }

    void UILoadingBarWindow::DestroyWindow()
    {
        OrvanEngine::Object::Destroy(get_gameObject());
    }
}
