#pragma once
// Small script components of the app's screens ("Assembly-CSharp.dll"),
// each doing one thing on its object: ClickRelay hands the toolkit's click
// to an event list; DelayedProgressReset sets the progress bar beside it
// back to 0 shortly after start; ProgressNudge gives a bar its start value
// by way of a slightly larger one, so the bar changes twice and its change
// handlers see the final value even when the bar already held it;
// AssetPreferenceProbe gives the widget beside it a packaged texture and
// reports a stored text. ScreenMarker has no operations. A missing bar or
// widget raises in the operation that needs it. Main thread.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIProgressBar;

namespace AppScripts
{
    class ClickRelay final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ClickRelay)
    public:
        void Construct();
        // The toolkit's click notification: runs onClick when any of its
        // handlers can run.
        void OnClick();

        EventDelegate::ListRef onClick;
    };

    class DelayedProgressReset final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(DelayedProgressReset)
    public:
        static constexpr float kDelaySeconds = 0.1f;

        void Start();
        void ResetBar();
        void Update() {}
    };

    class ProgressNudge final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ProgressNudge)
    public:
        static constexpr float kNudge = 0.1f;
        static constexpr float kDelaySeconds = 0.1f;

        void Construct() { value = 0.5f; }
        void Start();
        void Restore();
        void RestoreAndLog();

        // Stored.
        Scripting::Ref<UIProgressBar> bar;
        float value;
    };

    class AssetPreferenceProbe final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(AssetPreferenceProbe)
    public:
        void Start();
        void Store();
    };

    class ScreenMarker final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ScreenMarker)
    };
}
