#pragma once
// The effect chain ("Assembly-CSharp.dll"): EffectChain, the component beside
// the playing audio source that runs every row's effect on every stereo
// frame of the mixed output, applies the output power and balance, measures
// two level meters, and renders buffers and clips offline through the same
// arithmetic; on the mixer screen it stacks the rows in a scrolled list with
// a footer under the last, shows its meters on two bars and takes its output
// from two knobs. EffectRow is the base of the mixer's rows, each owning one
// effect.
//
// Threads: OnAudioFilterRead runs on the audio mixer thread, everything else
// on the main thread, with no lock. The rows are published as an immutable
// array with one release store (AddSlot, RemoveSlot, ClearSlots build a new
// one), so the mixer thread walks a complete list; the ready flag, the gains
// and the meters are relaxed atomic values; the callback allocates nothing.
// A mono buffer runs each sample as the frame (x, x) and gets the mean of the
// processed pair; a tail too short for a frame passes unchanged.

#include "App/Scripts/Effects/AudioEffect.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIButton;
class UIProgressBar;
class UIToggle;
class UIWidget;

namespace AppScripts
{
    class EffectChain;
    class RotaryKnob;

    // The base of the mixer's rows: a row creates and owns one effect,
    // binds its controls to the effect's setters (Setup), switches the
    // effect with its toggle button, removes itself after its tween's
    // reverse play, and drives its meters every frame (UpdateMeter). The
    // prefab sets the references; a missing one raises the runtime's
    // null-reference failure in the operation that uses it, and a row
    // without an effect skips every effect call.
    class EffectRow : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EffectRow)
    public:
        static constexpr char kOnSprite[] = "RowSwitchOn";
        static constexpr char kOffSprite[] = "RowSwitchOff";
        static constexpr char kStartedLog[] = " row started";
        static constexpr char kRemovedLog[] = " row removed";
        // Left and right margins inside the row container, in pixels.
        static constexpr std::int32_t kSideMargin = 5;
        // How far a raised row's widgets move above their neighbours.
        static constexpr std::int32_t kRaisedDepth = 20;

        void Start();
        void Update();
        // Creates the effect and binds the controls; the base does neither.
        virtual void Setup();
        // Once a frame; the base does nothing.
        virtual void UpdateMeter();
        void Toggle();
        void RemoveAnimated();
        void Remove();
        void UpdateDepth();

        void SetChain(Scripting::Ref<EffectChain> value);
        // Null until the row has made its effect; the chain skips it then.
        Scripting::Ref<AudioEffect> GetEffect() const;
        // Anchors the row's top edge to target's top (first) or bottom; a
        // null target unanchors top and bottom. A row without a widget has
        // nothing to place and is 0 high: the chain still runs its effect.
        void AnchorBelow(Scripting::Ref<OrvanEngine::Transform> target, bool first);
        std::int32_t GetHeight();

        Scripting::Ref<UIButton> toggleButton;
        Scripting::Ref<UIButton> removeButton;
        // Its change list runs UpdateDepth, which reads its value.
        Scripting::Ref<UIToggle> headerTrigger;
        // The row's kind, a setting of its prefab.
        std::int32_t type;
        Scripting::Ref<EffectChain> chain;
        Scripting::Bool raised;
        Scripting::Bool on;
        // Read by the mixer thread: a row stores a finished effect here with
        // PublishField (SharedField.h).
        Scripting::Ref<AudioEffect> effect;

    protected:
        // Publishes a finished effect to the mixer thread.
        void SetEffect(Scripting::Ref<AudioEffect> made);
        void ShowState();
    };

    class EffectChain final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(EffectChain)
    public:
        static constexpr std::int32_t kKindCount = 8;
        // The operation the start-up runs kStartDelaySeconds later.
        static constexpr char kStartOperation[] = "ScrollToTop";
        static constexpr float kStartDelaySeconds = 0.01f;
        // The scroll bar ScrollToTop resets: a child of the container's parent.
        static constexpr char kScrollBarName[] = "Scroll Bar";
        static constexpr char kAddEffectEvent[] = "MixerAddEffect";
        // Where a layout after adding a row scrolls to.
        static constexpr float kAddedScroll = 0.85f;
        // Space between the last row and the footer, in pixels.
        static constexpr std::int32_t kFooterGap = 20;

        void Construct();
        void Awake();
        // The screen steps skip what the scene does not wire (no container,
        // footer, content or knobs): the audio half runs without a screen.
        void Start();
        // The pending scroll and the meter display.
        void Update();

        void OnAudioFilterRead(Scripting::ArrayRef<float> data, std::int32_t channels);
        void ProcessFrame(float& left, float& right);
        // Stereo pairs, whatever the source; gains applied, no meters, the
        // ready flag not consulted.
        void ProcessBuffer(Scripting::ArrayRef<float> data);
        // The same over frames of channels samples: the first two are the
        // pair, the others pass; one channel runs as (x, x) and keeps the mean.
        void ProcessBuffer(Scripting::ArrayRef<float> data, std::int32_t channels);
        // Stops the source when it plays and returns a processed copy of its
        // clip; the source keeps its clip.
        Scripting::Ref<OrvanEngine::AudioClip> RenderClip();
        void SetOutput(float power, float balance);
        // A kind without a prefab, or a prefab without a row, adds nothing
        // and gives null.
        Scripting::Ref<EffectRow> AddSlot(std::int32_t kind);
        // A row not in the chain changes nothing.
        void RemoveSlot(Scripting::Ref<EffectRow> row);
        void ClearSlots();
        void SetBypass(bool on);
        void StopProcessing();
        // Opens the add-effect picker; its choice adds a row of that kind.
        void ShowAddPicker();
        void ScrollToTop();
        // Places the footer under the last row, sizes the content and asks
        // the next frame to scroll to scroll (0 to 1).
        void Layout(float scroll);
        // The knobs' change handler.
        void ApplyOutputKnobs();

        std::int32_t GetSlotCount() const;
        Scripting::Ref<EffectRow> GetSlot(std::int32_t index) const;
        bool IsReady() const;
        float GetLeftGain() const;
        float GetRightGain() const;
        float GetLeftMeter() const;
        float GetRightMeter() const;

        // Stored with the scene.
        Scripting::Ref<OrvanEngine::GameObject> rowContainer;
        Scripting::ArrayRef<Scripting::Ref<OrvanEngine::GameObject>> rowPrefabs;
        Scripting::Ref<OrvanEngine::GameObject> footer;
        Scripting::Ref<UIWidget> content;
        Scripting::Ref<OrvanEngine::GameObject> pickerParent;
        Scripting::Ref<OrvanEngine::GameObject> pickerPrefab;
        Scripting::Ref<RotaryKnob> powerKnob;
        Scripting::Ref<RotaryKnob> balanceKnob;
        Scripting::Ref<UIProgressBar> leftMeterBar;
        Scripting::Ref<UIProgressBar> rightMeterBar;
        // Kept by the script.
        std::int32_t minContentHeight;
        // The published rows, in processing order.
        Scripting::ArrayRef<Scripting::Ref<EffectRow>> rows;
        std::int32_t outputSampleRate;
        Scripting::Bool ready;
        float leftGain;
        float rightGain;
        float leftMeter;
        float rightMeter;
        float meterSmoothing;
        float leftShown;
        float rightShown;
        Scripting::Bool ignoreNextBypass;
        Scripting::Bool scrollPending;
        float pendingScroll;

    private:
        void Publish(Scripting::ArrayRef<Scripting::Ref<EffectRow>> list);
        // count stereo frames (at most AudioEffect::kBlockFrames) through
        // every row's effect, one effect after the other.
        void ProcessFrames(float* pairs, std::int32_t count);
        // The one loop of the live and the offline paths; the sums of
        // squares after the gains go to the two meters when asked.
        void ProcessSamples(float* data, std::int32_t length, std::int32_t channels, float* leftSum, float* rightSum);
        void UpdateMeterBars();
        // The scroll view's vertical bar value; 0 without one.
        float CurrentScroll();
    };
}
