#pragma once
// The mixer's row classes ("Assembly-CSharp.dll"), one per effect a row can
// carry, each on EffectRow: Setup creates the effect, binds every control's
// change list to the effect's setter with the control's value (0 to 1,
// unconverted: the setters convert) and clears the meters; UpdateMeter moves
// each meter's alpha towards the effect's level plus half the first knob
// while the row is on, and lets it decay by a fixed factor a frame while it
// is off. MixerSlotMeterOnly shows its knob on its meter without an effect;
// MixerSlotEmpty does nothing. A meter is any toolkit rectangle: only its
// alpha is used, and it is not clamped here.
//
// The prefab sets the controls and meters; a missing one raises the
// runtime's null-reference failure in Setup or UpdateMeter. Main thread
// only; the setters and level reads meet the mixer thread as the effects
// say.

#include "App/Scripts/Effects/EffectChain.h"

class UIAnchoredRect;
class UISlider;

namespace AppScripts
{
    class MixerSlotBassBoost final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotBassBoost)
    public:
        void Setup() override;
        void UpdateMeter() override;

        Scripting::Ref<RotaryKnob> boostKnob;
        Scripting::Ref<RotaryKnob> frequencyKnob;
        Scripting::Ref<UIAnchoredRect> meter;
    };

    class MixerSlotCompressor final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotCompressor)
    public:
        void Setup() override;
        // Shows the gain reduction itself while on, unsmoothed.
        void UpdateMeter() override;

        Scripting::Ref<RotaryKnob> thresholdKnob;
        Scripting::Ref<RotaryKnob> ratioKnob;
        Scripting::Ref<RotaryKnob> makeupKnob;
        Scripting::Ref<RotaryKnob> attackKnob;
        Scripting::Ref<RotaryKnob> releaseKnob;
        Scripting::Ref<UIAnchoredRect> meter;
    };

    class MixerSlotDelay final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotDelay)
    public:
        static constexpr float kMaxSeconds = 2.0f;

        void Setup() override;
        void UpdateMeter() override;

        Scripting::Ref<RotaryKnob> mixKnob;
        Scripting::Ref<RotaryKnob> feedbackKnob;
        Scripting::Ref<RotaryKnob> timeKnob;
        Scripting::Ref<UIAnchoredRect> leftMeter;
        Scripting::Ref<UIAnchoredRect> rightMeter;
    };

    // One band per slider; each slider's handler holds its band's index.
    class MixerSlotEqualizer final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotEqualizer)
    public:
        void Setup() override;
        void UpdateMeter() override {}

        Scripting::ArrayRef<Scripting::Ref<UISlider>> bandSliders;
    };

    class MixerSlotGain final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotGain)
    public:
        void Setup() override;
        void UpdateMeter() override;

        Scripting::Ref<RotaryKnob> gainKnob;
        Scripting::Ref<UIAnchoredRect> meter;
    };

    class MixerSlotReverb final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotReverb)
    public:
        static constexpr std::int32_t kLineCount = 8;

        void Setup() override;
        void UpdateMeter() override;

        Scripting::Ref<RotaryKnob> mixKnob;
        Scripting::Ref<RotaryKnob> feedbackKnob;
        Scripting::Ref<UIAnchoredRect> meter;
    };

    class MixerSlotStereoWidener final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotStereoWidener)
    public:
        void Setup() override;
        void UpdateMeter() override {}

        Scripting::Ref<RotaryKnob> mixKnob;
        Scripting::Ref<RotaryKnob> leftToRightKnob;
        Scripting::Ref<RotaryKnob> rightToLeftKnob;
    };

    class MixerSlotMeterOnly final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotMeterOnly)
    public:
        void Setup() override;
        void UpdateMeter() override;

        Scripting::Ref<RotaryKnob> knob;
        Scripting::Ref<UIAnchoredRect> meter;
    };

    class MixerSlotEmpty final : public EffectRow
    {
        ORVAN_SCRIPTING_CLASS(MixerSlotEmpty)
    public:
        void Setup() override {}
        void UpdateMeter() override {}
    };

    // Registers the row classes; EffectRow and the knob come first.
    void RegisterMixerSlotClasses(ScriptingImagePtr image);
}
