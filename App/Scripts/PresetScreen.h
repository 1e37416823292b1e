#pragma once
// PresetScreen ("Assembly-CSharp.dll"): the presets bar of the mixer screen,
// on the object of the EffectChain. It shows the current preset's name,
// steps to the previous or next preset, saves the chain as a new preset,
// deletes or renames the current one and opens the option panel that fits
// it. Applying a preset rebuilds the chain: one row per record, switched on
// or off, its controls given the record's values. The list of presets (the
// three built-ins first, then the stored ones) and the current index are
// class-wide, so they outlive the screen: a screen started again keeps
// them and shows the preset in use. ResetStatics forgets them.
//
// Steps are asked for through two integer preferences that the buttons, or
// any other part of the app, set to 1; the next frame performs the step and
// clears it. Only saving and deleting write presets to the preferences: a
// step keeps the chain's settings in the left preset's memory copy. An
// equalizer band that its nudge has yet to move is read from the nudge, so
// quick steps keep the bands' values.
//
// The prefab sets the references; a missing button, label, input or tween
// raises the runtime's null-reference failure where it is used, but an
// equalizer band without its thumb's nudge only keeps its value, with one
// warning for the row. A built-in
// cannot be deleted; with every slot held, saving logs and changes nothing.
// Main thread only.

#include "App/Scripts/PresetStore.h"
#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class TweenBase;
class UIButton;
class UILabel;

namespace AppScripts
{
    class EffectChain;
    class EffectRow;

    class PresetScreen final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PresetScreen)
    public:
        using PresetList = System::Collections::Generic::List<Scripting::Ref<PresetStore>>;

        // Preference keys, under the names the screen gives them.
        static constexpr char prevPresetKey[] = "PresetStepPrevious";
        static constexpr char nextPresetKey[] = "PresetStepNext";
        static constexpr char currentPresetKey[] = "PresetCurrent";
        static constexpr char presetNameKey[] = "PresetCurrentName";
        // The built-ins, in list order, and the name of saved presets
        // before their number.
        static constexpr const char* kBuiltinNames[] = {"Off", "Gain", "Bass"};
        static constexpr std::int32_t kBuiltinCount = 3;
        static constexpr char kNewPresetPrefix[] = "Preset ";
        static constexpr std::int32_t kStartPreset = 1;
        // The tag of the scrolled row list whose bars apply recalculates.
        static constexpr char kListTag[] = "EffectList";
        // What a step or a save schedules kSettleDelaySeconds later: the
        // list's bars once more, a frame on, for the rows added since.
        static constexpr char kSettleOperation[] = "SettleList";
        static constexpr float kSettleDelaySeconds = 0.01f;
        // The object whose second child's bar resetNamedProgress empties.
        static constexpr char kProgressObjectName[] = "Preset Progress";
        // Analytics events of the buttons.
        static constexpr char kPreviousEvent[] = "PresetPrevious";
        static constexpr char kNextEvent[] = "PresetNext";
        static constexpr char kSaveEvent[] = "PresetSave";
        static constexpr char kOptionsEvent[] = "PresetOptions";
        static constexpr char kButtonLine[] = "PresetScreen: button ";
        static constexpr char kSlotsFullLine[] = "PresetScreen: every preset slot is held, nothing saved";
        static constexpr char kBuiltinDeleteLine[] = "PresetScreen: a built-in preset is not deleted";
        static constexpr char kBandsNotNudgedLine[] = "PresetScreen: equalizer bands without a nudge keep their values: ";
        static constexpr char kRefusedValuesLine[] =
            "PresetScreen: control values that are not finite numbers were refused, their knobs keep their start: ";

        void Construct();
        void Start();
        void Update();

        void stepPrevious();
        void stepNext();
        void capture();
        void apply();
        void saveAsNew();
        void deleteCurrent();
        void renameCurrent();
        void releaseNameInput();
        void toggleOptionsPanel();
        void resetNamedProgress();
        Scripting::Enumerator loadStoredPresets();
        void SettleList();

        // The buttons' handlers: previous and next class-wide, shared by
        // every screen.
        static void OnPreviousButton();
        static void OnNextButton();
        void OnSaveButton();
        void OnOptionsButton();

        static void ResetStatics();

        // Stored, in declaration order.
        std::int32_t maxStoredPresets;
        Scripting::Ref<TweenBase> builtinPanelTween;
        Scripting::Ref<TweenBase> userPanelTween;
        Scripting::Bool builtinPanelFlag;
        Scripting::Bool userPanelFlag;
        Scripting::Ref<UIButton> previousButton;
        Scripting::Ref<UIButton> nextButton;
        Scripting::Ref<UIButton> saveButton;
        Scripting::Ref<UIButton> optionsButton;
        Scripting::Ref<UILabel> nameLabel;
        Scripting::Ref<OrvanEngine::GameObject> nameInput;
        std::int32_t builtinCount;
        std::int32_t storedCount;

        // Class-wide.
        inline static std::int32_t currentPresetIndex;
        inline static Scripting::Ref<PresetList> presets;
        inline static EventDelegate::HandlerRef previousHandler;
        inline static EventDelegate::HandlerRef nextHandler;

    private:
        Scripting::Ref<EffectChain> Chain();
        // The chain's rows as records, in chain order.
        void ReadChain(const Scripting::Ref<PresetStore>& into);
        void Step(std::int32_t by);
        enum class HeldBy
        {
            List,
            // Also a name stored in the preferences.
            ListOrPreferences,
        };
        bool IsSlotHeld(std::int32_t slot, HeldBy where);
        static void LogButton(const char* event);
        static void TogglePanel(const Scripting::Ref<TweenBase>& tween, Scripting::Bool& flag);
    };

    // Registers the preset classes and the presets screen; the knob, the
    // effect chain and the toolkit come first.
    void RegisterPresetClasses(ScriptingImagePtr image);
}
