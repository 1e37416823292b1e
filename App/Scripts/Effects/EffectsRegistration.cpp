/*
 * Describes the mixer's effects, rows, chain and output recorder to the scripting runtime, so that
 * scripts and the engine can find them by name. Each class goes through a ClassBuilder that takes
 * the image, the namespace, the script name and the parent class, then gathers fields and methods,
 * and ends with Register. The steps share state only through the static class handles, such as
 * AudioEffect::s_ScriptingClass, which a later step reads as a parent. That makes the order in
 * RegisterEffectClasses matter: a parent has to be registered before the classes that name it.
 */
#include "App/Scripts/Effects/EffectsRegistration.h"

#include "App/Scripts/Effects/AudioOutputRecorder.h"
#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "App/Scripts/RotaryKnob.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace AppScripts
{
    namespace
    {
        // Passed to each builder in this file, so all the classes registered here share one
        // namespace and a change moves them together.
        constexpr char kNamespace[] = "";

        // Fields the script keeps for itself.
        constexpr std::uint32_t kPrivate = kFieldAttributePrivate;
        // For methods a derived class may override. The method macro takes no attributes, so a
        // virtual method is registered with the longer Method call and this value.
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

        // Registers the two classes the effects build on. Both derive from the runtime's plain
        // Object and not from MonoBehaviour, so an effect or a filter is an ordinary managed
        // object held by a reference, never a component attached to a game object. The corlib
        // classes must be loaded before this runs.
        void RegisterBase(ScriptingImagePtr image)
        {
            Scripting::ClassBuilder<AudioEffect> builder(image, kNamespace, "AudioEffect",
                                                         GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(builder, enabled);
            ORVAN_SCRIPTING_FIELD(builder, dry);
            ORVAN_SCRIPTING_FIELD(builder, wet);
            ORVAN_SCRIPTING_FIELD(builder, transitioning);
            ORVAN_SCRIPTING_FIELD(builder, transitionFrame);
            // A managed runtime looks up instance constructors under the reserved name ".ctor".
            // Starting values therefore belong in Construct, and the string must stay exactly as
            // it is, whatever the C++ method is called.
            builder.Method<&AudioEffect::Construct>(".ctor");
            // The effect registrations below add no Restart entry of their own, so for them this
            // one on the base is the entry a lookup finds. The flags are written out here and do
            // not follow a change to kVirtual.
            builder.Method<&AudioEffect::Restart>("Restart", kMethodAttributePublic | kMethodAttributeVirtual);
            ORVAN_SCRIPTING_METHOD(builder, SetEnabled);
            ORVAN_SCRIPTING_METHOD(builder, UpdateCrossfade);
            builder.Register();

            // Named filter because the first builder is still in scope; the later functions give
            // each class its own block and can reuse the name builder.
            Scripting::ClassBuilder<FilterCascade> filter(image, kNamespace, "FilterCascade",
                                                          GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_FIELD(filter, mode);
            ORVAN_SCRIPTING_FIELD(filter, poles);
            ORVAN_SCRIPTING_FIELD(filter, cutoff);
            ORVAN_SCRIPTING_FIELD(filter, resonance);
            ORVAN_SCRIPTING_FIELD(filter, feedback);
            ORVAN_SCRIPTING_FIELD(filter, modulation);
            ORVAN_SCRIPTING_FIELD(filter, stage1);
            ORVAN_SCRIPTING_FIELD(filter, stage2);
            ORVAN_SCRIPTING_FIELD(filter, stage3);
            ORVAN_SCRIPTING_FIELD(filter, stage4);
            ORVAN_SCRIPTING_FIELD(filter, output);
            filter.Method<&FilterCascade::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(filter, SetMode);
            ORVAN_SCRIPTING_METHOD(filter, SetPoles);
            ORVAN_SCRIPTING_METHOD(filter, SetCutoff);
            ORVAN_SCRIPTING_METHOD(filter, SetResonance);
            ORVAN_SCRIPTING_METHOD(filter, SetModulation);
            ORVAN_SCRIPTING_METHOD(filter, RecalculateFeedback);
            ORVAN_SCRIPTING_METHOD(filter, GetCoefficient);
            ORVAN_SCRIPTING_METHOD(filter, Reset);
            // The cascade's Process can be reached by name, but neither AudioEffect nor the
            // effects below register a processing method. Scripts can configure an effect through
            // these entries, while running audio through it stays with the C++ code of the chain.
            ORVAN_SCRIPTING_METHOD(filter, Process);
            filter.Register();
        }

        // Registers the concrete effects and the two data holders that belong to them. The blocks
        // do not read each other's handles; what they need from outside is the AudioEffect handle
        // and the corlib Object.
        void RegisterEffects(ScriptingImagePtr image)
        {
            // Read when the function runs, not in a static initialiser, because the handle is of
            // use only once RegisterBase has registered AudioEffect. Called earlier, the effects
            // would be given a parent that is not registered yet.
            const ScriptingClassPtr base = AudioEffect::s_ScriptingClass;
            const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
            {
                // The C++ type and the script name are two separate arguments and nothing checks
                // one against the other, so a renamed class has to be changed in both places.
                Scripting::ClassBuilder<BassBoostEffect> builder(image, kNamespace, "BassBoostEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, boost);
                ORVAN_SCRIPTING_FIELD(builder, cutoff);
                ORVAN_SCRIPTING_FIELD(builder, lowLeft);
                ORVAN_SCRIPTING_FIELD(builder, lowRight);
                ORVAN_SCRIPTING_FIELD(builder, level);
                ORVAN_SCRIPTING_FIELD(builder, filterLeft);
                ORVAN_SCRIPTING_FIELD(builder, filterRight);
                builder.Method<&BassBoostEffect::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, SetBoost);
                ORVAN_SCRIPTING_METHOD(builder, SetFrequency);
                // GetLevel is registered on the bass boost, gain, delay and reverb effects one by
                // one and not on AudioEffect. Code that holds only the base type cannot ask for a
                // level by this name; it must know which effect it has. The compressor offers
                // GetReduction instead.
                ORVAN_SCRIPTING_METHOD(builder, GetLevel);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<EqualizerEffect> builder(image, kNamespace, "EqualizerEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, bandCount);
                ORVAN_SCRIPTING_FIELD(builder, gains);
                ORVAN_SCRIPTING_FIELD(builder, bands);
                ORVAN_SCRIPTING_FIELD(builder, inputLeft);
                ORVAN_SCRIPTING_FIELD(builder, inputRight);
                builder.Method<&EqualizerEffect::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, SetBandGain);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<GainEffect> builder(image, kNamespace, "GainEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, gain);
                ORVAN_SCRIPTING_FIELD(builder, level);
                builder.Method<&GainEffect::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, MeasureLevel);
                ORVAN_SCRIPTING_METHOD(builder, SetGain);
                ORVAN_SCRIPTING_METHOD(builder, GetLevel);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<CompressorEffect> builder(image, kNamespace, "CompressorEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, threshold);
                ORVAN_SCRIPTING_FIELD(builder, slope);
                ORVAN_SCRIPTING_FIELD(builder, makeup);
                ORVAN_SCRIPTING_FIELD(builder, attack);
                ORVAN_SCRIPTING_FIELD(builder, release);
                ORVAN_SCRIPTING_FIELD(builder, envelope);
                builder.Method<&CompressorEffect::Construct>(".ctor");
                // FrameLevel belongs to the class and not to an object, so its address is a plain
                // function pointer rather than a member pointer. It needs the static macro, and a
                // caller passes no instance.
                ORVAN_SCRIPTING_STATIC_METHOD(builder, FrameLevel);
                ORVAN_SCRIPTING_METHOD(builder, SetThreshold);
                ORVAN_SCRIPTING_METHOD(builder, SetRatio);
                ORVAN_SCRIPTING_METHOD(builder, SetMakeup);
                ORVAN_SCRIPTING_METHOD(builder, SetAttack);
                ORVAN_SCRIPTING_METHOD(builder, SetRelease);
                ORVAN_SCRIPTING_METHOD(builder, GetReduction);
                builder.Register();
            }
            {
                // A holder with fields only: no constructor and no methods are registered. It
                // derives from Object, so it is not an effect and cannot stand in a row. The read
                // and write positions live here beside the frames, while bufferLength and
                // delaySamples stay in DelayEffect.
                Scripting::ClassBuilder<DelayLines> builder(image, kNamespace, "DelayLines", object);
                ORVAN_SCRIPTING_FIELD(builder, frames);
                ORVAN_SCRIPTING_FIELD(builder, readIndex);
                ORVAN_SCRIPTING_FIELD(builder, writeIndex);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<DelayEffect> builder(image, kNamespace, "DelayEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, maxSeconds);
                ORVAN_SCRIPTING_FIELD(builder, delaySamples);
                ORVAN_SCRIPTING_FIELD(builder, feedbackHalf);
                ORVAN_SCRIPTING_FIELD(builder, feedback);
                ORVAN_SCRIPTING_FIELD(builder, mix);
                ORVAN_SCRIPTING_FIELD(builder, bufferLength);
                ORVAN_SCRIPTING_FIELD(builder, lines);
                ORVAN_SCRIPTING_FIELD(builder, newLeft);
                ORVAN_SCRIPTING_FIELD(builder, newRight);
                ORVAN_SCRIPTING_FIELD(builder, delayedLeft);
                ORVAN_SCRIPTING_FIELD(builder, delayedRight);
                ORVAN_SCRIPTING_FIELD(builder, levelLeft);
                ORVAN_SCRIPTING_FIELD(builder, levelRight);
                ORVAN_SCRIPTING_FIELD(builder, outputScale);
                builder.Method<&DelayEffect::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, InitBuffers);
                ORVAN_SCRIPTING_METHOD(builder, SetDelay);
                ORVAN_SCRIPTING_METHOD(builder, SetFeedback);
                ORVAN_SCRIPTING_METHOD(builder, SetMix);
                ORVAN_SCRIPTING_METHOD(builder, GetLevel);
                builder.Register();
            }
            {
                // Also a holder with fields only, but divided differently from DelayLines: it has
                // just the two histories, and the write index and both read indices are fields of
                // StereoWidenerEffect. Code that replaces a history has to keep those indices in
                // step with it.
                Scripting::ClassBuilder<WidenerHistory> builder(image, kNamespace, "WidenerHistory", object);
                ORVAN_SCRIPTING_FIELD(builder, leftHistory);
                ORVAN_SCRIPTING_FIELD(builder, rightHistory);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<StereoWidenerEffect> builder(image, kNamespace, "StereoWidenerEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, mix);
                ORVAN_SCRIPTING_FIELD(builder, leftToRightDelay);
                ORVAN_SCRIPTING_FIELD(builder, rightToLeftDelay);
                ORVAN_SCRIPTING_FIELD(builder, historyLength);
                ORVAN_SCRIPTING_FIELD(builder, histories);
                ORVAN_SCRIPTING_FIELD(builder, writeIndex);
                ORVAN_SCRIPTING_FIELD(builder, leftReadIndex);
                ORVAN_SCRIPTING_FIELD(builder, rightReadIndex);
                builder.Method<&StereoWidenerEffect::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, SetMix);
                ORVAN_SCRIPTING_METHOD(builder, SetDelay);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<ReverbEffect> builder(image, kNamespace, "ReverbEffect", base);
                ORVAN_SCRIPTING_FIELD(builder, lineCount);
                ORVAN_SCRIPTING_FIELD(builder, lines);
                ORVAN_SCRIPTING_FIELD(builder, workLeft);
                ORVAN_SCRIPTING_FIELD(builder, workRight);
                builder.Method<&ReverbEffect::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, GetLevel);
                ORVAN_SCRIPTING_METHOD(builder, SetFeedback);
                ORVAN_SCRIPTING_METHOD(builder, SetMix);
                builder.Register();
            }
        }

        // Registers the classes that live on game objects, and the recorder's plain buffer class.
        // The engine must have registered MonoBehaviour before this runs, since its handle is the
        // parent of EffectRow, EffectChain and AudioOutputRecorder.
        void RegisterComponents(ScriptingImagePtr image)
        {
            const ScriptingClassPtr behaviour = OrvanEngine::MonoBehaviour::s_ScriptingClass;
            {
                // EffectRow declares no Construct, so unlike the chain and the recorder it gets no
                // ".ctor" entry. SetEffect and ShowState are protected and are left out too;
                // taking their address here would not compile.
                Scripting::ClassBuilder<EffectRow> builder(image, kNamespace, "EffectRow", behaviour);
                ORVAN_SCRIPTING_FIELD(builder, toggleButton);
                ORVAN_SCRIPTING_FIELD(builder, removeButton);
                ORVAN_SCRIPTING_FIELD(builder, headerTrigger);
                ORVAN_SCRIPTING_FIELD(builder, type);
                // The attribute hides the field from other script classes only; in C++ the member
                // is public. This form writes the name twice, as a string and as a member pointer,
                // and the two must be kept equal by hand.
                builder.Field("chain", &EffectRow::chain, kPrivate);
                builder.Field("raised", &EffectRow::raised, kPrivate);
                ORVAN_SCRIPTING_FIELD(builder, on);
                // The mixer thread reads this reference. Marking it private steers script code
                // away from a plain store, which would skip the publishing step that SetEffect
                // performs.
                builder.Field("effect", &EffectRow::effect, kPrivate);
                ORVAN_SCRIPTING_METHOD(builder, Start);
                ORVAN_SCRIPTING_METHOD(builder, Update);
                // Setup and UpdateMeter are virtual in C++ as well. A pointer to a virtual member
                // calls the override of the object's actual type, so this entry on the base still
                // reaches a derived row's version.
                builder.Method<&EffectRow::Setup>("Setup", kVirtual);
                builder.Method<&EffectRow::UpdateMeter>("UpdateMeter", kVirtual);
                ORVAN_SCRIPTING_METHOD(builder, Toggle);
                ORVAN_SCRIPTING_METHOD(builder, RemoveAnimated);
                ORVAN_SCRIPTING_METHOD(builder, Remove);
                // Run from the header trigger's change list, so it has to be registered even if no
                // script class calls it directly.
                ORVAN_SCRIPTING_METHOD(builder, UpdateDepth);
                ORVAN_SCRIPTING_METHOD(builder, SetChain);
                ORVAN_SCRIPTING_METHOD(builder, GetEffect);
                ORVAN_SCRIPTING_METHOD(builder, AnchorBelow);
                ORVAN_SCRIPTING_METHOD(builder, GetHeight);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<EffectChain> builder(image, kNamespace, "EffectChain", behaviour);
                // The fields from here to rightMeterBar are the ones stored with the scene, and
                // they use the plain macro. Renaming one touches saved scenes as well as code.
                ORVAN_SCRIPTING_FIELD(builder, rowContainer);
                ORVAN_SCRIPTING_FIELD(builder, rowPrefabs);
                ORVAN_SCRIPTING_FIELD(builder, footer);
                ORVAN_SCRIPTING_FIELD(builder, content);
                ORVAN_SCRIPTING_FIELD(builder, pickerParent);
                ORVAN_SCRIPTING_FIELD(builder, pickerPrefab);
                ORVAN_SCRIPTING_FIELD(builder, powerKnob);
                ORVAN_SCRIPTING_FIELD(builder, balanceKnob);
                ORVAN_SCRIPTING_FIELD(builder, leftMeterBar);
                ORVAN_SCRIPTING_FIELD(builder, rightMeterBar);
                // From here to pendingScroll the fields are working state that the chain sets
                // itself, so they are private and not meant to be filled in from a scene.
                builder.Field("minContentHeight", &EffectChain::minContentHeight, kPrivate);
                // The array is replaced whole and never edited in place, because the mixer thread
                // may be walking it. A store through this field would have to keep to that rule.
                builder.Field("rows", &EffectChain::rows, kPrivate);
                builder.Field("outputSampleRate", &EffectChain::outputSampleRate, kPrivate);
                builder.Field("ready", &EffectChain::ready, kPrivate);
                builder.Field("leftGain", &EffectChain::leftGain, kPrivate);
                builder.Field("rightGain", &EffectChain::rightGain, kPrivate);
                builder.Field("leftMeter", &EffectChain::leftMeter, kPrivate);
                builder.Field("rightMeter", &EffectChain::rightMeter, kPrivate);
                builder.Field("meterSmoothing", &EffectChain::meterSmoothing, kPrivate);
                builder.Field("leftShown", &EffectChain::leftShown, kPrivate);
                builder.Field("rightShown", &EffectChain::rightShown, kPrivate);
                builder.Field("ignoreNextBypass", &EffectChain::ignoreNextBypass, kPrivate);
                builder.Field("scrollPending", &EffectChain::scrollPending, kPrivate);
                builder.Field("pendingScroll", &EffectChain::pendingScroll, kPrivate);
                builder.Method<&EffectChain::Construct>(".ctor");
                // The engine finds Awake, Start, Update and OnAudioFilterRead by these exact
                // names, as is usual for a MonoBehaviour. Renaming one would not fail to compile;
                // the engine would just stop calling it.
                ORVAN_SCRIPTING_METHOD(builder, Awake);
                ORVAN_SCRIPTING_METHOD(builder, Start);
                ORVAN_SCRIPTING_METHOD(builder, Update);
                ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
                // ProcessBuffer is overloaded, so its bare address is ambiguous as a template
                // argument and the cast picks the signature. Both overloads share one script name
                // and differ only in parameters, so a lookup must also match the parameter count.
                // The choice changes the result: six samples are three stereo pairs here, but with
                // the second overload they are six frames for one channel, or two frames for three
                // channels with every third sample left as it was.
                builder.Method<static_cast<void (EffectChain::*)(Scripting::ArrayRef<float>)>(
                    &EffectChain::ProcessBuffer)>("ProcessBuffer");
                builder.Method<static_cast<void (EffectChain::*)(Scripting::ArrayRef<float>, std::int32_t)>(
                    &EffectChain::ProcessBuffer)>("ProcessBuffer");
                ORVAN_SCRIPTING_METHOD(builder, RenderClip);
                ORVAN_SCRIPTING_METHOD(builder, SetOutput);
                ORVAN_SCRIPTING_METHOD(builder, AddSlot);
                ORVAN_SCRIPTING_METHOD(builder, RemoveSlot);
                ORVAN_SCRIPTING_METHOD(builder, ClearSlots);
                ORVAN_SCRIPTING_METHOD(builder, SetBypass);
                ORVAN_SCRIPTING_METHOD(builder, StopProcessing);
                ORVAN_SCRIPTING_METHOD(builder, ShowAddPicker);
                // Must stay equal to EffectChain::kStartOperation, the string naming the operation
                // that start-up runs 0.01 seconds later. If only one of the two is renamed, the
                // delayed call no longer matches a method.
                ORVAN_SCRIPTING_METHOD(builder, ScrollToTop);
                ORVAN_SCRIPTING_METHOD(builder, Layout);
                // The change handler of the power and balance knobs, the last of the chain's
                // entries. ProcessFrame and the getters for slots, gains, meters and the ready
                // flag are public in C++ but not registered, so only C++ code can call them.
                ORVAN_SCRIPTING_METHOD(builder, ApplyOutputKnobs);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<RecordingBuffer> builder(image, kNamespace, "RecordingBuffer",
                                                                 GetScriptingCorlibClasses().m_Object);
                ORVAN_SCRIPTING_FIELD(builder, values);
                ORVAN_SCRIPTING_FIELD(builder, count);
                builder.Register();
            }
            {
                // Only maxSeconds and target use the plain macro; the recording state, the clock
                // and the samples are private. OnAudioFilterRead is registered here as well, so
                // the recorder receives audio through its own callback and not through a call from
                // the chain.
                Scripting::ClassBuilder<AudioOutputRecorder> builder(image, kNamespace, "AudioOutputRecorder",
                                                                     behaviour);
                builder.Field("recording", &AudioOutputRecorder::recording, kPrivate);
                builder.Field("paused", &AudioOutputRecorder::paused, kPrivate);
                builder.Field("sampleRate", &AudioOutputRecorder::sampleRate, kPrivate);
                ORVAN_SCRIPTING_FIELD(builder, maxSeconds);
                builder.Field("elapsedSeconds", &AudioOutputRecorder::elapsedSeconds, kPrivate);
                ORVAN_SCRIPTING_FIELD(builder, target);
                builder.Field("samples", &AudioOutputRecorder::samples, kPrivate);
                builder.Method<&AudioOutputRecorder::Construct>(".ctor");
                ORVAN_SCRIPTING_METHOD(builder, Start);
                ORVAN_SCRIPTING_METHOD(builder, Update);
                ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
                ORVAN_SCRIPTING_METHOD(builder, StartRecording);
                ORVAN_SCRIPTING_METHOD(builder, Pause);
                ORVAN_SCRIPTING_METHOD(builder, Resume);
                ORVAN_SCRIPTING_METHOD(builder, StopRecording);
                builder.Register();
            }
        }
    }

    // Entry point for the whole group; the image passed in receives all the classes. RegisterBase
    // comes before RegisterEffects because the effects take AudioEffect as their parent.
    // RegisterMixerSlotClasses comes last, when EffectRow and the effects are already registered
    // and can be named as parents or field types.
    void RegisterEffectClasses(ScriptingImagePtr image)
    {
        RegisterBase(image);
        RegisterEffects(image);
        RegisterComponents(image);
        RegisterMixerSlotClasses(image);
    }
}
