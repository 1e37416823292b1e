/*
 * Connects each mixer row's controls and meters to the effect it owns. Setup makes the effect,
 * gives it to the base row through SetEffect and adds closures to the controls' change lists; from
 * then on values reach the effect only when those lists run. UpdateMeter goes the other way: it
 * fetches the effect from the base row, reads its level and writes a new alpha from the old one,
 * so the meter's alpha is itself the smoothing state. The last part describes the row classes to
 * the scripting runtime, with EffectRow as their parent.
 */
#include "App/Scripts/Effects/MixerSlots.h"

#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "App/Scripts/RotaryKnob.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AppScripts
{
    using Scripting::Ref;

    namespace
    {
        // Appends to the knob's change list a handler that hands the knob's
        // value to the effect's setter.
        template <auto Setter, class E>
        void Bind(const Ref<RotaryKnob>& knob, const Ref<E>& made)
        {
            // The closure captures these references by value, so it does not depend on the
            // caller's arguments once Setup has returned. Bind does not call the setter itself:
            // the effect keeps its construction values until the change list runs.
            const Ref<RotaryKnob> control = knob;
            const Ref<E> target = made;
            EventDelegate::Add(control->onChange,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([control, target] {
                                   (target.Get()->*Setter)(control->GetValue());
                               }));
        }

        // The widener's two delays share one setter, told apart by channel.
        void BindDelay(const Ref<RotaryKnob>& knob, const Ref<StereoWidenerEffect>& made, std::int32_t channel)
        {
            const Ref<RotaryKnob> control = knob;
            const Ref<StereoWidenerEffect> target = made;
            EventDelegate::Add(control->onChange,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([control, target, channel] {
                                   // Channel 0 sets the left-to-right delay and channel 1 the
                                   // right-to-left one, as StereoWidenerEffect::SetDelay reads
                                   // them.
                                   target->SetDelay(channel, control->GetValue());
                               }));
        }

        // a towards level + half the knob while on; a geometric decay off.
        // Both weights are given: 1 - keep in float is not the literal.
        float Glide(float a, bool on, float keep, float take, float level, const Ref<RotaryKnob>& knob, float decay)
        {
            if (!on)
                return decay * a;
            // With weights 0.85 and 0.15, level 0.4 and knob 0.6 the goal is 0.7, so an alpha of
            // 0.2 moves to 0.275. With no signal the meter settles at half the knob, and level 1
            // with the knob at 1 aims for 1.5.
            return keep * a + take * (level + 0.5f * knob->GetValue());
        }

        void Show(const Ref<UIAnchoredRect>& meter, float a)
        {
            // Every meter write in these rows goes through here.
            meter->set_alpha(a);
        }

        template <class E>
        Ref<E> EffectAs(const Ref<AudioEffect>& effect)
        {
            // The cast is unchecked. It holds because each row asks only for the type its own
            // Setup passed to SetEffect; changing the effect made in a Setup means changing the
            // type in that row's UpdateMeter too.
            return Ref<E>(static_cast<E*>(effect.Get()));
        }
    }

    // ---- Bass boost ----

    void MixerSlotBassBoost::Setup()
    {
        Ref<BassBoostEffect> made = BassBoostEffect::New();
        SetEffect(made);
        Bind<&BassBoostEffect::SetBoost>(boostKnob, made);
        Bind<&BassBoostEffect::SetFrequency>(frequencyKnob, made);
        // Clears whatever alpha the meter came with, since UpdateMeter continues from the current
        // alpha.
        Show(meter, 0.0f);
    }

    void MixerSlotBassBoost::UpdateMeter()
    {
        // The effect is fetched only while the row is on; an off row needs just the old alpha to
        // fade. A decay of 0.97 halves it in about 23 updates.
        const float level = on ? EffectAs<BassBoostEffect>(GetEffect())->GetLevel() : 0.0f;
        Show(meter, Glide(meter->get_alpha(), on, 0.85f, 0.15f, level, boostKnob, 0.97f));
    }

    // ---- Compressor ----

    void MixerSlotCompressor::Setup()
    {
        Ref<CompressorEffect> made = CompressorEffect::New();
        SetEffect(made);
        Bind<&CompressorEffect::SetThreshold>(thresholdKnob, made);
        Bind<&CompressorEffect::SetRatio>(ratioKnob, made);
        Bind<&CompressorEffect::SetMakeup>(makeupKnob, made);
        Bind<&CompressorEffect::SetAttack>(attackKnob, made);
        Bind<&CompressorEffect::SetRelease>(releaseKnob, made);
        Show(meter, 0.0f);
    }

    void MixerSlotCompressor::UpdateMeter()
    {
        // No Glide here: the reduction comes from the compressor's envelope, which is already
        // smoothed. When the row goes off the meter falls from the last reduction shown, halving
        // in about 14 updates.
        if (on)
            Show(meter, EffectAs<CompressorEffect>(GetEffect())->GetReduction());
        else
            Show(meter, 0.95f * meter->get_alpha());
    }

    // ---- Delay ----

    void MixerSlotDelay::Setup()
    {
        // The length given here is fixed for the life of the effect this row makes; the time knob
        // works through SetDelay afterwards.
        Ref<DelayEffect> made = DelayEffect::New(kMaxSeconds);
        SetEffect(made);
        Bind<&DelayEffect::SetMix>(mixKnob, made);
        Bind<&DelayEffect::SetFeedback>(feedbackKnob, made);
        Bind<&DelayEffect::SetDelay>(timeKnob, made);
        Show(leftMeter, 0.0f);
        Show(rightMeter, 0.0f);
    }

    void MixerSlotDelay::UpdateMeter()
    {
        // The reference is null while the row is off, so both level reads below must stay behind
        // the same test of the switch.
        const Ref<DelayEffect> delay = on ? EffectAs<DelayEffect>(GetEffect()) : nullptr;
        const float left = on ? delay->GetLevel(0) : 0.0f;
        const float right = on ? delay->GetLevel(1) : 0.0f;
        // Both meters share the mix knob's half share, so they differ only by their channel's
        // level. The weights 0.9 and 0.1 make them slower to follow than the 0.85 and 0.15 of the
        // single-meter rows.
        Show(leftMeter, Glide(leftMeter->get_alpha(), on, 0.9f, 0.1f, left, mixKnob, 0.97f));
        Show(rightMeter, Glide(rightMeter->get_alpha(), on, 0.9f, 0.1f, right, mixKnob, 0.97f));
    }

    // ---- Equalizer ----

    void MixerSlotEqualizer::Setup()
    {
        const Scripting::ArrayRef<Ref<UISlider>> sliders = bandSliders;
        // The band count is taken from the slider array once, at Setup. An empty array gives an
        // equalizer made with 0 bands and no handlers, and sliders put in the array later are not
        // bound.
        Ref<EqualizerEffect> made = EqualizerEffect::New(sliders.Length());
        SetEffect(made);
        for (std::int32_t i = 0; i < sliders.Length(); ++i)
        {
            const Ref<UISlider> slider = sliders[i];
            // The slider, the effect and the index are all captured by value; capturing i by
            // reference would leave every handler with a dead loop variable.
            EventDelegate::Add(slider->onChange, Scripting::NewClosureDelegate<EventDelegate::Handler>(
                                                     [slider, made, i] { made->SetBandGain(i, slider->get_value()); }));
        }
    }

    // ---- Gain ----

    void MixerSlotGain::Setup()
    {
        Ref<GainEffect> made = GainEffect::New();
        SetEffect(made);
        Bind<&GainEffect::SetGain>(gainKnob, made);
        Show(meter, 0.0f);
    }

    void MixerSlotGain::UpdateMeter()
    {
        const float level = on ? EffectAs<GainEffect>(GetEffect())->GetLevel() : 0.0f;
        // The decay of 0.99 is slower than the 0.97 of the other effect meters: half the alpha is
        // left after about 69 updates.
        Show(meter, Glide(meter->get_alpha(), on, 0.85f, 0.15f, level, gainKnob, 0.99f));
    }

    // ---- Reverb ----

    void MixerSlotReverb::Setup()
    {
        // The line count is set here for good; the two knobs then act on all the lines together.
        Ref<ReverbEffect> made = ReverbEffect::New(kLineCount);
        SetEffect(made);
        Bind<&ReverbEffect::SetMix>(mixKnob, made);
        Bind<&ReverbEffect::SetFeedback>(feedbackKnob, made);
        Show(meter, 0.0f);
    }

    void MixerSlotReverb::UpdateMeter()
    {
        const float level = on ? EffectAs<ReverbEffect>(GetEffect())->GetLevel() : 0.0f;
        Show(meter, Glide(meter->get_alpha(), on, 0.85f, 0.15f, level, mixKnob, 0.97f));
    }

    // ---- Stereo widener ----

    void MixerSlotStereoWidener::Setup()
    {
        Ref<StereoWidenerEffect> made = StereoWidenerEffect::New();
        SetEffect(made);
        Bind<&StereoWidenerEffect::SetMix>(mixKnob, made);
        // The channel numbers must match the knobs: exchanging 0 and 1 would make each knob drive
        // the opposite direction.
        BindDelay(leftToRightKnob, made, 0);
        BindDelay(rightToLeftKnob, made, 1);
    }

    // ---- Meter only ----

    void MixerSlotMeterOnly::Setup()
    {
        // No SetEffect call: this row makes no effect, and its UpdateMeter never asks for one.
        Show(meter, 0.0f);
    }

    void MixerSlotMeterOnly::UpdateMeter()
    {
        // The knob itself, not half of it: the meter shows where it points.
        const float a = meter->get_alpha();
        // With the knob at 0.5, an alpha of 0 goes to 0.1, then 0.18, and on towards 0.5. Off, it
        // loses one hundredth an update.
        Show(meter, on ? 0.8f * a + 0.2f * knob->GetValue() : 0.99f * a);
    }

    // ---- Registration ----

    namespace
    {
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

        template <class T>
        void Overrides(Scripting::ClassBuilder<T>& builder)
        {
            // Taken from T itself, so a row class must declare both methods, even with empty
            // bodies as the equalizer, the widener and the empty row do for UpdateMeter.
            builder.template Method<&T::Setup>("Setup", kVirtual);
            builder.template Method<&T::UpdateMeter>("UpdateMeter", kVirtual);
        }
    }

    void RegisterMixerSlotClasses(ScriptingImagePtr image)
    {
        // Read when this function runs and used as the parent of all nine classes below, so it
        // must already be set by then.
        const ScriptingClassPtr row = EffectRow::s_ScriptingClass;
        {
            // Each class has its own block, so its builder is gone before the next one starts. The
            // field lines name every reference the header declares for the class; a field added
            // there needs its line here.
            Scripting::ClassBuilder<MixerSlotBassBoost> builder(image, "", "MixerSlotBassBoost", row);
            ORVAN_SCRIPTING_FIELD(builder, boostKnob);
            ORVAN_SCRIPTING_FIELD(builder, frequencyKnob);
            ORVAN_SCRIPTING_FIELD(builder, meter);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotCompressor> builder(image, "", "MixerSlotCompressor", row);
            ORVAN_SCRIPTING_FIELD(builder, thresholdKnob);
            ORVAN_SCRIPTING_FIELD(builder, ratioKnob);
            ORVAN_SCRIPTING_FIELD(builder, makeupKnob);
            ORVAN_SCRIPTING_FIELD(builder, attackKnob);
            ORVAN_SCRIPTING_FIELD(builder, releaseKnob);
            ORVAN_SCRIPTING_FIELD(builder, meter);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotDelay> builder(image, "", "MixerSlotDelay", row);
            ORVAN_SCRIPTING_FIELD(builder, mixKnob);
            ORVAN_SCRIPTING_FIELD(builder, feedbackKnob);
            ORVAN_SCRIPTING_FIELD(builder, timeKnob);
            ORVAN_SCRIPTING_FIELD(builder, leftMeter);
            ORVAN_SCRIPTING_FIELD(builder, rightMeter);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotEqualizer> builder(image, "", "MixerSlotEqualizer", row);
            ORVAN_SCRIPTING_FIELD(builder, bandSliders);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotGain> builder(image, "", "MixerSlotGain", row);
            ORVAN_SCRIPTING_FIELD(builder, gainKnob);
            ORVAN_SCRIPTING_FIELD(builder, meter);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotReverb> builder(image, "", "MixerSlotReverb", row);
            ORVAN_SCRIPTING_FIELD(builder, mixKnob);
            ORVAN_SCRIPTING_FIELD(builder, feedbackKnob);
            ORVAN_SCRIPTING_FIELD(builder, meter);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotStereoWidener> builder(image, "", "MixerSlotStereoWidener", row);
            ORVAN_SCRIPTING_FIELD(builder, mixKnob);
            ORVAN_SCRIPTING_FIELD(builder, leftToRightKnob);
            ORVAN_SCRIPTING_FIELD(builder, rightToLeftKnob);
            Overrides(builder);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<MixerSlotMeterOnly> builder(image, "", "MixerSlotMeterOnly", row);
            ORVAN_SCRIPTING_FIELD(builder, knob);
            ORVAN_SCRIPTING_FIELD(builder, meter);
            Overrides(builder);
            builder.Register();
        }
        {
            // Has no fields to list, but its two empty overrides are still registered like those
            // of the other rows.
            Scripting::ClassBuilder<MixerSlotEmpty> builder(image, "", "MixerSlotEmpty", row);
            Overrides(builder);
            builder.Register();
        }
    }
}
