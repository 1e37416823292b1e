/*
 * Keeps a list of effect presets and moves them to and from the effect chain on the same game
 * object. The list and current index are static, so they outlast a screen; Start fills the list
 * with built-ins and a coroutine adds stored presets, one slot per frame. The previous and next
 * buttons only raise flags in PlayerPrefs, which Update turns into steps. capture reads the chain
 * into the current preset and apply rebuilds the chain from it, so capture must come first
 * wherever live settings are to be kept. RegisterPresetClasses exposes the record, store and
 * screen to scripts.
 */
#include "App/Scripts/PresetScreen.h"

#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/RotaryKnob.h"
#include "App/Scripts/SmallComponents.h"
#include "App/UIToolkit/Interaction/TweenBase.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace AppScripts
{
    using OrvanEngine::Debug;
    using OrvanEngine::GameObject;
    using OrvanEngine::Object;
    using OrvanEngine::PlayerPrefs;
    using Scripting::ArrayRef;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        constexpr char kStepLine[] = "PresetScreen: stepped to preset ";
        constexpr char kNameLine[] = "PresetScreen: current name ";
        constexpr char kGainLine[] = "PresetScreen: gain knob at ";
        constexpr char kSavingLine[] = "PresetScreen: saving a new preset, current ";
        constexpr char kSavedLine[] = "PresetScreen: saved ";
        constexpr char kDeletingLine[] = "PresetScreen: deleting slot ";
        constexpr char kRenamingLine[] = "PresetScreen: renaming slot ";
        // The one type whose values sit in sliders instead of knobs. ReadValues and WriteValues
        // branch on it before they reach KnobAt, which has no case for it.
        constexpr std::int32_t kEqualizerType = 2;
        // Record types run from 0 to this one. Both value functions turn away anything outside
        // before asking for a knob.
        constexpr std::int32_t kLastKnobType = 6;

        StringRef Text(const char* text)
        {
            return Scripting::NewString(text);
        }

        void Log(const std::string& line)
        {
            Debug::Log(Scripting::NewString(line));
        }

        bool Exists(const Ref<Object>& object)
        {
            return Object::op_Implicit(object);
        }

        // The knob that holds value j of a record of type (0, 1, 3 to 6),
        // in the record's order of the row's controls.
        Ref<RotaryKnob> KnobAt(const Ref<EffectRow>& row, std::int32_t type, std::int32_t j)
        {
            // The index j is not checked: callers loop up to PresetRecord::ValueCount(type), which
            // must not exceed the number of knobs listed for that type. The cast must match too,
            // so type has to be the row's own type.
            switch (type)
            {
            case 0: return Scripting::Cast<MixerSlotGain>(row)->gainKnob;
            case 1:
            {
                const Ref<MixerSlotBassBoost> r = Scripting::Cast<MixerSlotBassBoost>(row);
                const Ref<RotaryKnob> knobs[] = {r->boostKnob, r->frequencyKnob};
                return knobs[j];
            }
            case 3:
            {
                const Ref<MixerSlotDelay> r = Scripting::Cast<MixerSlotDelay>(row);
                const Ref<RotaryKnob> knobs[] = {r->mixKnob, r->feedbackKnob, r->timeKnob};
                return knobs[j];
            }
            case 4:
            {
                // Controls 1, 2, 4, 5, 3.
                const Ref<MixerSlotCompressor> r = Scripting::Cast<MixerSlotCompressor>(row);
                // A record stores its values by position, so this order is part of the stored
                // form: value 2 is the attack and value 4 the makeup. Reordering the array would
                // send the values of saved presets to the wrong knobs.
                const Ref<RotaryKnob> knobs[] = {r->thresholdKnob, r->ratioKnob, r->attackKnob, r->releaseKnob,
                                                 r->makeupKnob};
                return knobs[j];
            }
            case 5:
            {
                const Ref<MixerSlotStereoWidener> r = Scripting::Cast<MixerSlotStereoWidener>(row);
                const Ref<RotaryKnob> knobs[] = {r->rightToLeftKnob, r->leftToRightKnob, r->mixKnob};
                return knobs[j];
            }
            // Stands for type 6, as the callers have ruled out 2 and everything beyond the range.
            default:
            {
                const Ref<MixerSlotReverb> r = Scripting::Cast<MixerSlotReverb>(row);
                const Ref<RotaryKnob> knobs[] = {r->feedbackKnob, r->mixKnob};
                return knobs[j];
            }
            }
        }

        // Null when the band has no thumb or its thumb no nudge: the prefab
        // leaves both out at its peril, and the band then keeps its value.
        Ref<ProgressNudge> BandNudge(const Ref<UISlider>& band)
        {
            if (!Exists(band) || !Exists(band->thumb))
                return nullptr;
            const Ref<ProgressNudge> nudge = band->thumb->get_gameObject()->GetComponent<ProgressNudge>();
            // A component that fails the engine's test becomes a plain null, so callers need only
            // compare with nullptr.
            return Exists(nudge) ? nudge : nullptr;
        }

        // A band whose row has not started, or whose nudge has yet to move
        // it back, does not show its value yet: its nudge holds it.
        float BandValue(const Ref<EffectRow>& row, const Ref<UISlider>& band)
        {
            const Ref<ProgressNudge> nudge = BandNudge(band);
            // Without this, leaving a preset soon after it was applied would capture the slider's
            // old position and lose the preset's own value. A row with no effect yet counts as not
            // started.
            if (nudge != nullptr && (row->GetEffect() == nullptr || nudge->IsInvoking()))
                return nudge->value;
            return band->get_value();
        }

        // Returns one value per control in record order, ready for WriteValues to put back. The
        // equalizer row must have at least as many bands as the type has values.
        ArrayRef<float> ReadValues(const Ref<EffectRow>& row, std::int32_t type)
        {
            if (type == kEqualizerType)
            {
                const ArrayRef<Ref<UISlider>> bands = Scripting::Cast<MixerSlotEqualizer>(row)->bandSliders;
                const std::int32_t count = PresetRecord::ValueCount(type);
                ArrayRef<float> values = ArrayRef<float>::New(count);
                for (std::int32_t i = 0; i < count; ++i)
                    values[i] = BandValue(row, bands[i]);
                return values;
            }
            if (type < 0 || type > kLastKnobType)
            {
                // An unknown type still yields an array, with a single marker value in it, so a
                // record can be made for the row.
                ArrayRef<float> single = ArrayRef<float>::New(1);
                single[0] = PresetRecord::kMissingValue;
                return single;
            }
            const std::int32_t count = PresetRecord::ValueCount(type);
            ArrayRef<float> values = ArrayRef<float>::New(count);
            for (std::int32_t j = 0; j < count; ++j)
                values[j] = KnobAt(row, type, j)->GetValue();
            if (type == 0)
                Log(kGainLine + std::to_string(values[0]));
            return values;
        }

        // Knobs take their values at once, through their change handlers;
        // a band's nudge hands its slider the value when it starts.
        void WriteValues(const Ref<EffectRow>& row, const Ref<PresetRecord>& record)
        {
            const std::int32_t type = record->type;
            const ArrayRef<float> values = record->values;
            // The range test comes first, so ValueCount is asked only about known types. A wrong
            // length drops the whole record instead of filling some knobs: a type 1 record with
            // one value leaves both knobs as they were.
            if (type < 0 || type > kLastKnobType || values.IsNull() || values.Length() != PresetRecord::ValueCount(type))
                return;
            if (type == kEqualizerType)
            {
                // A band without a nudge stays as it is, and the other
                // bands and rows are still set: the step goes on.
                const ArrayRef<Ref<UISlider>> bands = Scripting::Cast<MixerSlotEqualizer>(row)->bandSliders;
                std::int32_t skipped = 0;
                for (std::int32_t i = 0; i < values.Length(); ++i)
                {
                    // The slider array may be shorter than the record. Values without a band count
                    // as skipped, just like bands without a nudge.
                    const Ref<ProgressNudge> nudge = i < bands.Length() ? BandNudge(bands[i]) : nullptr;
                    if (nudge != nullptr)
                        nudge->value = values[i];
                    else
                        ++skipped;
                }
                // One warning gives the count for the whole row, instead of one line for each
                // band.
                if (skipped > 0)
                    Debug::LogWarning(Scripting::NewString(PresetScreen::kBandsNotNudgedLine + std::to_string(skipped)));
                return;
            }
            // A value the knob would refuse is not made its start either:
            // refused again when the row starts, it would leave the knob at
            // no value and its effect at its own default, out of step, and
            // a capture would store what is not heard. The knob keeps its
            // start, which its effect then takes.
            std::int32_t refused = 0;
            for (std::int32_t j = 0; j < values.Length(); ++j)
            {
                // Turns away NaN and both infinities. The other values of the record are still
                // written.
                if (!std::isfinite(values[j]))
                {
                    ++refused;
                    continue;
                }
                const Ref<RotaryKnob> knob = KnobAt(row, type, j);
                // The start value is set before ResetValue, which brings the knob to it. The
                // knob's own start-up then finds the same value and does not undo the preset.
                knob->startValue = values[j];
                knob->ResetValue();
            }
            if (refused > 0)
                Debug::LogWarning(Scripting::NewString(PresetScreen::kRefusedValuesLine + std::to_string(refused)));
        }

        void RecalculateList()
        {
            // The list is found by tag on each call, so no reference can go stale. A missing
            // object or scroll view makes this a no-op.
            const Ref<GameObject> tagged = GameObject::FindGameObjectWithTag(Text(PresetScreen::kListTag));
            const Ref<UIScrollView> scroll = Exists(tagged) ? tagged->GetComponent<UIScrollView>() : nullptr;
            if (Exists(scroll))
                scroll->RecalculateScrollbars();
        }

        Ref<PresetStore> Builtin(const char* name)
        {
            // The index is left as New made it, because a built-in has no storage slot. The code
            // that compares slots therefore has to pass over built-ins.
            Ref<PresetStore> preset = PresetStore::New();
            preset->name = Text(name);
            return preset;
        }

        Ref<PresetRecord> Record(std::int32_t type, std::initializer_list<float> list)
        {
            // The array is sized from the list, so the number of values written must match the
            // type or WriteValues will ignore the record. Built-in records are always switched on.
            ArrayRef<float> values = ArrayRef<float>::New(std::int32_t(list.size()));
            std::int32_t j = 0;
            for (const float v : list)
                values[j++] = v;
            return PresetRecord::New(type, values, true);
        }
    }

    // ---- Start-up and the frame ----

    void PresetScreen::Construct()
    {
        // Slots run from 0 to 19 with this limit. The loader scans that range and saveAsNew looks
        // for a free slot in it.
        maxStoredPresets = 20;
    }

    void PresetScreen::Start()
    {
        // Preferences outlive a run, so a step request left at 1 would make the first Update leave
        // the starting preset.
        PlayerPrefs::SetInt(Text(prevPresetKey), 0);
        PlayerPrefs::SetInt(Text(nextPresetKey), 0);
        PlayerPrefs::SetString(Text(presetNameKey), Text(""));
        // These two handlers are static and bound to no screen, so they are made once and shared
        // by later screens. Save and options work on a particular screen and get new handlers each
        // time.
        if (previousHandler == nullptr)
            previousHandler = Scripting::NewStaticDelegate<EventDelegate::Handler, &PresetScreen::OnPreviousButton>();
        if (nextHandler == nullptr)
            nextHandler = Scripting::NewStaticDelegate<EventDelegate::Handler, &PresetScreen::OnNextButton>();
        const Ref<PresetScreen> self(this);
        EventDelegate::Set(previousButton->clickEvents, previousHandler);
        EventDelegate::Set(nextButton->clickEvents, nextHandler);
        EventDelegate::Set(saveButton->clickEvents, EventDelegate::MakeHandler<&PresetScreen::OnSaveButton>(self));
        EventDelegate::Set(optionsButton->clickEvents,
                           EventDelegate::MakeHandler<&PresetScreen::OnOptionsButton>(self));
        // The list is static, so only the first screen, or the first after ResetStatics, builds
        // it.
        if (presets == nullptr || presets->Count() == 0)
        {
            presets = Scripting::NewList<Ref<PresetStore>>();
            // The first built-in has no records, so applying it leaves the chain empty.
            presets->Add(Builtin(kBuiltinNames[0]));
            Ref<PresetStore> gain = Builtin(kBuiltinNames[1]);
            // Type 0 has one knob, so this sets the gain to 0.6. The bass preset below follows
            // KnobAt's order for type 1: 0.75 is the boost and 0.9 the frequency.
            gain->records->Add(Record(0, {0.6f}));
            presets->Add(gain);
            Ref<PresetStore> bass = Builtin(kBuiltinNames[2]);
            bass->records->Add(Record(1, {0.75f, 0.9f}));
            presets->Add(bass);
            builtinCount = kBuiltinCount;
            storedCount = 0;
            currentPresetIndex = kStartPreset;
            // Loading spreads over later frames, so the apply call below does not wait for it. The
            // starting preset therefore has to be one of the built-ins added above.
            StartCoroutine(loadStoredPresets());
        }
        else
        {
            // A later screen finds the list, and the preset in use, as the
            // earlier one left them.
            builtinCount = kBuiltinCount;
            // Built-ins come first in the list and everything after them is stored: three
            // built-ins and two more presets give 2.
            storedCount = presets->Count() > kBuiltinCount ? presets->Count() - kBuiltinCount : 0;
        }
        // Both paths end here, since a new screen starts with a chain that does not yet match the
        // current preset.
        apply();
    }

    void PresetScreen::Update()
    {
        // Polling lets the static button handlers, or anything else that sets the key, ask for a
        // step without a reference to the screen. If both flags are up in one frame, the steps
        // back and forward bring the same preset back.
        if (PlayerPrefs::GetInt(Text(prevPresetKey), 0) == 1)
            stepPrevious();
        if (PlayerPrefs::GetInt(Text(nextPresetKey), 0) == 1)
            stepNext();
    }

    Scripting::Enumerator PresetScreen::loadStoredPresets()
    {
        for (std::int32_t slot = 0; slot < maxStoredPresets; ++slot)
        {
            // A preset saved before the loader came to its slot is in the
            // list already.
            const StringRef stored = PlayerPrefs::GetString(PresetStore::NameKey(slot), Text(""));
            // ResetStatics can drop the list between two frames, hence the null test. Only the
            // list is asked whether the slot is held: the preferences would say yes for any slot
            // that has a name and nothing would load.
            if (presets != nullptr && stored->GetLength() > 0 && !IsSlotHeld(slot, HeldBy::List))
            {
                Ref<PresetStore> preset = PresetStore::load(slot);
                if (preset != nullptr)
                {
                    // The slot is remembered so that IsSlotHeld sees it as taken. Slots may have
                    // gaps, so it can differ from the position in the list.
                    preset->index = slot;
                    presets->Add(preset);
                    ++storedCount;
                }
            }
            // Gives up the frame after each slot, filled or not. With 20 slots the scan takes some
            // 20 frames, and the user can step or save in between.
            co_yield OrvanEngine::WaitForEndOfFrame::New();
        }
        co_yield OrvanEngine::WaitForEndOfFrame::New();
    }

    // ---- Steps ----

    void PresetScreen::stepPrevious()
    {
        // The flag goes down before the step, so one press is one step; left at 1, it would step
        // again on each frame.
        PlayerPrefs::SetInt(Text(prevPresetKey), 0);
        Step(-1);
    }

    void PresetScreen::stepNext()
    {
        PlayerPrefs::SetInt(Text(nextPresetKey), 0);
        Step(1);
    }

    void PresetScreen::Step(std::int32_t by)
    {
        // Must run while the index still names the preset being left, and before apply clears the
        // chain. It keeps the user's changes in the list but does not store them.
        capture();
        currentPresetIndex += by;
        // The ends join: with four presets, a step back from 0 lands on 3 and a step on from 3
        // lands on 0.
        if (currentPresetIndex < 0)
            currentPresetIndex = presets->Count() - 1;
        else if (currentPresetIndex >= presets->Count())
            currentPresetIndex = 0;
        apply();
        Log(kStepLine + std::to_string(currentPresetIndex));
        // apply has already recalculated the list once, right after adding the rows. The delayed
        // call is made by method name, so it can reach only a registered method.
        Invoke(Text(kSettleOperation), kSettleDelaySeconds);
    }

    void PresetScreen::SettleList()
    {
        RecalculateList();
    }

    // ---- Capture and apply ----

    Ref<EffectChain> PresetScreen::Chain()
    {
        // The chain has to sit on the screen's own game object; the callers use the result without
        // a null test.
        return GetComponent<EffectChain>();
    }

    // Appends one record per slot, in slot order, so that apply can rebuild the chain in the same
    // order. It does not clear the target: capture empties the preset first and saveAsNew hands in
    // a new one.
    void PresetScreen::ReadChain(const Ref<PresetStore>& into)
    {
        const Ref<EffectChain> chain = Chain();
        for (std::int32_t i = 0; i < chain->GetSlotCount(); ++i)
        {
            const Ref<EffectRow> row = chain->GetSlot(i);
            const std::int32_t type = row->type;
            // A row that is switched off is read as well, so its settings come back when the
            // preset is applied again.
            into->records->Add(PresetRecord::New(type, ReadValues(row, type), row->on));
        }
    }

    // Overwrites the records of the current preset in memory, built-ins included. The index must
    // be valid, as it is not checked here.
    void PresetScreen::capture()
    {
        const Ref<PresetStore> preset = (*presets)[currentPresetIndex];
        preset->records->Clear();
        ReadChain(preset);
    }

    void PresetScreen::apply()
    {
        // Falls back to the first preset, which is why the list must never be empty. The corrected
        // index is then published in the preferences.
        if (currentPresetIndex < 0 || currentPresetIndex >= presets->Count())
            currentPresetIndex = 0;
        PlayerPrefs::SetInt(Text(currentPresetKey), currentPresetIndex);
        const Ref<EffectChain> chain = Chain();
        // All rows are dropped and made again, so settings that were not captured are gone from
        // here on.
        chain->ClearSlots();
        const Ref<PresetStore> preset = (*presets)[currentPresetIndex];
        nameLabel->set_text(preset->name);
        // The name is read back from the label, so the preferences hold what is on display. The
        // label has to be set first.
        PlayerPrefs::SetString(Text(presetNameKey), nameLabel->get_text());
        Log(kNameLine + Scripting::ToUTF8(PlayerPrefs::GetString(Text(presetNameKey))));
        const Ref<PresetStore::RecordList> records = preset->records;
        for (std::int32_t i = 0; i < records->Count(); ++i)
        {
            const Ref<PresetRecord> record = (*records)[i];
            // A kind the chain has no row for adds nothing.
            const Ref<EffectRow> row = chain->AddSlot(record->type);
            if (row == nullptr)
                continue;
            // The on state comes from the record and is restored apart from the values, so it is
            // kept even when WriteValues rejects them.
            row->on = record->enabled;
            WriteValues(row, record);
        }
        const Ref<GameObject> input = nameInput;
        input->GetComponent<UIInput>()->set_value(input->GetComponent<UILabel>()->get_text());
        RecalculateList();
    }

    // ---- Saving, deleting, renaming ----

    bool PresetScreen::IsSlotHeld(std::int32_t slot, HeldBy where)
    {
        // Starts past the built-ins, whose index of 0 would otherwise make slot 0 look taken for
        // good.
        for (std::int32_t i = builtinCount; i < presets->Count(); ++i)
            if ((*presets)[i]->index == slot)
                return true;
        if (where == HeldBy::List)
            return false;
        // Stored, but not yet found by the loader.
        return PlayerPrefs::GetString(PresetStore::NameKey(slot), Text(""))->GetLength() > 0;
    }

    // Stores the current chain under the lowest free slot and a name not yet in the list, then
    // makes the new preset current. When the slots are full it warns and changes nothing.
    void PresetScreen::saveAsNew()
    {
        Log(kSavingLine + std::to_string(currentPresetIndex));
        std::int32_t slot = 0;
        // Slots freed by deletion are used again: with 0 and 2 held, the new preset goes to 1.
        // Preferences are asked as well, since a save during loading could otherwise overwrite a
        // preset the loader has not reached.
        while (slot < maxStoredPresets && IsSlotHeld(slot, HeldBy::ListOrPreferences))
            ++slot;
        if (slot >= maxStoredPresets)
        {
            Debug::LogWarning(Text(kSlotsFullLine));
            return;
        }
        // The count gives only a first guess, because deletions can leave higher numbers in use.
        std::int32_t n = storedCount + 1;
        StringRef name = Scripting::NewString(kNewPresetPrefix + std::to_string(n));
        for (std::int32_t i = 0; i < presets->Count();)
        {
            if (Scripting::ToUTF8((*presets)[i]->name) == Scripting::ToUTF8(name))
            {
                name = Scripting::NewString(kNewPresetPrefix + std::to_string(++n));
                // The new name may equal one already passed, so the scan starts over. With two
                // stored presets the guess is 3; if that is taken, 4 is tried against the whole
                // list. The list is finite, so a free number turns up.
                i = 0;
            }
            else
                ++i;
        }
        Ref<PresetStore> preset = PresetStore::New();
        preset->name = name;
        preset->index = slot;
        // The chain is read before save, which would otherwise store a preset without records, and
        // before apply, which clears the chain.
        ReadChain(preset);
        preset->save();
        presets->Add(preset);
        ++storedCount;
        // The preset was added at the end, so the last index is its own.
        currentPresetIndex = presets->Count() - 1;
        apply();
        Log(kSavedLine + Scripting::ToUTF8(name));
        Invoke(Text(kSettleOperation), kSettleDelaySeconds);
    }

    void PresetScreen::deleteCurrent()
    {
        const Ref<PresetStore> preset = (*presets)[currentPresetIndex];
        // A built-in's slot 0 is a stored preset's slot.
        if (currentPresetIndex < builtinCount)
        {
            Log(kBuiltinDeleteLine);
            return;
        }
        Log(kDeletingLine + std::to_string(preset->index));
        // Storage and list are both cleared. Erasing the list entry alone would let the loader
        // bring the preset back in a later run.
        preset->erase();
        presets->RemoveAt(currentPresetIndex);
        --storedCount;
        // Moves to the preset before the deleted one; deleting the first stored preset leads to
        // the last built-in. apply follows without a capture, which would write the deleted
        // preset's settings over this neighbour.
        currentPresetIndex = currentPresetIndex > 0 ? currentPresetIndex - 1 : 0;
        apply();
    }

    void PresetScreen::renameCurrent()
    {
        const Ref<PresetStore> preset = (*presets)[currentPresetIndex];
        Log(kRenamingLine + std::to_string(preset->index));
        preset->name = nameInput->GetComponent<UILabel>()->get_text();
        PlayerPrefs::SetString(Text(presetNameKey), nameLabel->get_text());
        Log(kNameLine + Scripting::ToUTF8(PlayerPrefs::GetString(Text(presetNameKey))));
    }

    void PresetScreen::releaseNameInput()
    {
        nameInput->GetComponent<UIInput>()->set_isSelected(false);
    }

    // ---- Panels and buttons ----

    void PresetScreen::TogglePanel(const Ref<TweenBase>& tween, Scripting::Bool& flag)
    {
        // The flag holds the direction of the next play, not the one in progress: true plays
        // forward and then turns false, so calls alternate.
        if (flag)
            tween->PlayForward();
        else
            tween->PlayReverse();
        flag = !flag;
    }

    void PresetScreen::toggleOptionsPanel()
    {
        // True for stored presets only. Each of the two panels has its own tween and flag, so
        // toggling one leaves the other's direction alone.
        if (currentPresetIndex > builtinCount - 1)
            TogglePanel(userPanelTween, userPanelFlag);
        else
            TogglePanel(builtinPanelTween, builtinPanelFlag);
    }

    void PresetScreen::resetNamedProgress()
    {
        // Expects the named object to be in the scene, with a second child that carries a progress
        // bar. Neither is checked.
        const Ref<GameObject> named = GameObject::Find(Text(kProgressObjectName));
        named->get_transform()->GetChild(1)->GetComponent<UIProgressBar>()->set_value(0.0f);
    }

    void PresetScreen::LogButton(const char* event)
    {
        Log(kButtonLine);
        Corvalin::EventManager::LogEvent(Text(event));
    }

    // Static, so it has no screen to step. It leaves the request in the preferences and the step
    // happens in a screen's next Update; OnNextButton works the same way.
    void PresetScreen::OnPreviousButton()
    {
        PlayerPrefs::SetInt(Text(prevPresetKey), 1);
        LogButton(kPreviousEvent);
    }

    void PresetScreen::OnNextButton()
    {
        PlayerPrefs::SetInt(Text(nextPresetKey), 1);
        LogButton(kNextEvent);
    }

    void PresetScreen::OnSaveButton()
    {
        // Puts the live settings into the current preset too, before saveAsNew copies them into
        // the new one. Both then hold the same chain, but only the new one is stored by this
        // press.
        capture();
        saveAsNew();
        LogButton(kSaveEvent);
    }

    void PresetScreen::OnOptionsButton()
    {
        toggleOptionsPanel();
        LogButton(kOptionsEvent);
    }

    // With the list gone, the next Start builds the built-ins and loads stored presets again. A
    // loader still running sees the null list and adds nothing.
    void PresetScreen::ResetStatics()
    {
        currentPresetIndex = 0;
        presets = nullptr;
        previousHandler = nullptr;
        nextHandler = nullptr;
    }

    // ---- Registration ----

    void RegisterPresetClasses(ScriptingImagePtr image)
    {
        // The record and the store are plain managed objects with the core library's Object as
        // their base; only the screen is a component.
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kClassWide = kFieldAttributePrivate;
        {
            using C = PresetRecord;
            Scripting::ClassBuilder<C> b(image, "", "PresetRecord", object);
            ORVAN_SCRIPTING_FIELD(b, type);
            ORVAN_SCRIPTING_FIELD(b, values);
            ORVAN_SCRIPTING_FIELD(b, enabled);
            // Construct is overloaded, so a cast to the exact signature picks each version. Both
            // are registered as .ctor, and the runtime tells them apart by their parameters.
            b.Method<static_cast<void (C::*)(std::int32_t)>(&C::Construct)>(".ctor");
            b.Method<static_cast<void (C::*)(std::int32_t, ArrayRef<float>, bool)>(&C::Construct)>(".ctor");
            ORVAN_SCRIPTING_METHOD(b, save);
            ORVAN_SCRIPTING_METHOD(b, erase);
            b.Method<&C::load>("load", kStatic);
            b.Register();
        }
        {
            using C = PresetStore;
            Scripting::ClassBuilder<C> b(image, "", "PresetStore", object);
            ORVAN_SCRIPTING_FIELD(b, name);
            ORVAN_SCRIPTING_FIELD(b, index);
            ORVAN_SCRIPTING_FIELD(b, records);
            b.Method<&C::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(b, save);
            ORVAN_SCRIPTING_METHOD(b, erase);
            b.Method<&C::load>("load", kStatic);
            b.Register();
        }
        {
            using C = PresetScreen;
            Scripting::ClassBuilder<C> b(image, "", "PresetScreen", OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(b, maxStoredPresets);
            ORVAN_SCRIPTING_FIELD(b, builtinPanelTween);
            ORVAN_SCRIPTING_FIELD(b, userPanelTween);
            ORVAN_SCRIPTING_FIELD(b, builtinPanelFlag);
            ORVAN_SCRIPTING_FIELD(b, userPanelFlag);
            ORVAN_SCRIPTING_FIELD(b, previousButton);
            ORVAN_SCRIPTING_FIELD(b, nextButton);
            ORVAN_SCRIPTING_FIELD(b, saveButton);
            ORVAN_SCRIPTING_FIELD(b, optionsButton);
            ORVAN_SCRIPTING_FIELD(b, nameLabel);
            ORVAN_SCRIPTING_FIELD(b, nameInput);
            ORVAN_SCRIPTING_FIELD(b, builtinCount);
            ORVAN_SCRIPTING_FIELD(b, storedCount);
            // The four class-wide members are the ones ResetStatics clears. They are registered as
            // static fields because they belong to no single screen.
            b.StaticField("currentPresetIndex", &C::currentPresetIndex, kClassWide);
            b.StaticField("presets", &C::presets, kClassWide);
            b.StaticField("previousHandler", &C::previousHandler, kClassWide);
            b.StaticField("nextHandler", &C::nextHandler, kClassWide);
            b.Method<&C::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(b, Start);
            ORVAN_SCRIPTING_METHOD(b, Update);
            ORVAN_SCRIPTING_METHOD(b, stepPrevious);
            ORVAN_SCRIPTING_METHOD(b, stepNext);
            ORVAN_SCRIPTING_METHOD(b, capture);
            ORVAN_SCRIPTING_METHOD(b, apply);
            ORVAN_SCRIPTING_METHOD(b, saveAsNew);
            ORVAN_SCRIPTING_METHOD(b, deleteCurrent);
            ORVAN_SCRIPTING_METHOD(b, renameCurrent);
            ORVAN_SCRIPTING_METHOD(b, releaseNameInput);
            ORVAN_SCRIPTING_METHOD(b, toggleOptionsPanel);
            ORVAN_SCRIPTING_METHOD(b, resetNamedProgress);
            // Registered so that a delayed call by name can find it, although it only passes on to
            // a local function.
            ORVAN_SCRIPTING_METHOD(b, SettleList);
            ORVAN_SCRIPTING_STATIC_METHOD(b, OnPreviousButton);
            ORVAN_SCRIPTING_STATIC_METHOD(b, OnNextButton);
            ORVAN_SCRIPTING_METHOD(b, OnSaveButton);
            ORVAN_SCRIPTING_METHOD(b, OnOptionsButton);
            b.Register();
        }
    }
}
