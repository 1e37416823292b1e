#pragma once
// The player screen's first-run tutorial ("Assembly-CSharp.dll"): a
// sequence of steps placed in the scene, each highlighting part of the
// screen with an animated marker, shown at start unless the user switched
// it off (an integer preference, absent counting as on).
//
// TutorialController drives the steps: the next button hides the current
// step, whose hiding animation shows the following one; hiding the last
// step, the skip button and the back key close the tutorial, which pops its
// back-key entry. TutorialStep is one step; the names of four steps carry
// special actions (the effect list's scroll bars and slider, a toggle
// switched off, the first and second presets applied). TutorialShowToggle
// is the button that switches the preference; FirstChildFader shows or
// hides a panel's first child. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIButton;
class UISprite;
class UIToggle;

namespace OrvanEngine
{
    class Transform;
}

namespace AppScripts
{
    class TutorialShowToggle;

    struct TutorialTexts
    {
        static constexpr char kShowKey[] = "TutorialShow";
        static constexpr char kShownSprite[] = "TutorialOn";
        static constexpr char kHiddenSprite[] = "TutorialOff";
        // The steps whose names carry actions.
        static constexpr char kListStep[] = "TutorialEffectList";
        static constexpr char kToggleOffStep[] = "TutorialToggleOff";
        static constexpr char kFirstPresetStep[] = "TutorialFirstPreset";
        static constexpr char kSecondPresetStep[] = "TutorialSecondPreset";
        // The objects the steps and the close look up.
        static constexpr char kScrollObject[] = "TutorialScroll";
        static constexpr char kSliderObject[] = "TutorialSlider";
        static constexpr char kProgressObject[] = "TutorialProgress";
        static constexpr char kPresetObject[] = "PresetScreen";
        static constexpr char kMarkerOperation[] = "placeMarker";
        static constexpr char16_t kShowLine[] = u"Tutorial: show at start ";
        static constexpr char16_t kToggleLine[] = u"Tutorial: show at start stored as ";
    };

    class TutorialStep final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(TutorialStep)
    public:
        void Construct();
        void show();
        void hide();
        void placeMarker();
        void onHidden();

        Scripting::Ref<OrvanEngine::Behaviour> stepButton;
        Scripting::Ref<OrvanEngine::Behaviour> marker;
        Scripting::Ref<OrvanEngine::Behaviour> highlight;
        Scripting::Ref<OrvanEngine::Transform> target;
        OrvanEngine::Vector3 offset;
        EventDelegate::ListRef onHiddenList;
        Scripting::Ref<OrvanEngine::GameObject> stepToggle;
    };

    class TutorialController final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(TutorialController)
    public:
        using StepList = System::Collections::Generic::List<Scripting::Ref<TutorialStep>>;

        void Construct();
        // Engine message.
        void Start();

        void begin();
        void next();
        // The variant of next whose hidden step closes and forgets.
        void skipAndForget();
        void showStep();
        void finish();
        void close();
        void closeAndForget();
        void onStartClicked();
        void onShowToggleChanged();
        static void ResetStatics() { hasRun = false; }

        Scripting::Ref<UIButton> startButton;
        Scripting::Ref<OrvanEngine::GameObject> skipButton;
        Scripting::Ref<OrvanEngine::GameObject> nextButton;
        Scripting::Ref<UIToggle> showToggle;
        Scripting::Ref<StepList> steps;
        std::int32_t current;
        Scripting::Ref<OrvanEngine::Behaviour> overlay;
        Scripting::Ref<TutorialShowToggle> showToggleButton;

        inline static Scripting::Bool hasRun;

    private:
        void SetControlsShown(bool shown);
        void SetSkipCollider(bool enabled);
    };

    class TutorialShowToggle final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(TutorialShowToggle)
    public:
        void Start();
        void toggle();

        Scripting::Ref<UISprite> sprite;
        Scripting::Bool off;
    };

    class FirstChildFader final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(FirstChildFader)
    public:
        void toggle();
    };

    void RegisterTutorialClasses(ScriptingImagePtr image);
}
