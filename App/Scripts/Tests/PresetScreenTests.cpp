// The presets bar on a headless UI scene over a real chain with a row of
// every kind: its start on the built-ins, steps by button and by preference,
// the loader, capture and apply of every control, saving, deleting,
// renaming and the option panels.

#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "App/Scripts/PresetScreen.h"
#include "App/Scripts/SmallComponents.h"
#include "App/Scripts/Tutorial.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Runtime/Objects/TagManager.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <limits>
#include <string>
#include <vector>

using namespace MixerTests;
using namespace AppScripts;
using OrvanEngine::PlayerPrefs;

namespace
{
    Scripting::Ref<System::String> Text(const std::string& text)
    {
        return Scripting::NewString(text);
    }

    std::string Name(const Ref<PresetStore>& preset)
    {
        return Scripting::ToUTF8(preset->name);
    }

    std::string EventLine(const char* event)
    {
        return std::string(Corvalin::EventManager::kLogEventName) + Corvalin::EventManager::kNamedLineSeparator + event;
    }

    // A preset in slot of the preferences, as an earlier run saved it.
    void Store(std::int32_t slot, const char* name, std::int32_t type, std::vector<float> values)
    {
        Ref<PresetStore> store = PresetStore::New();
        store->name = Text(name);
        store->index = slot;
        Scripting::ArrayRef<float> array = Scripting::ArrayRef<float>::New(std::int32_t(values.size()));
        for (std::size_t j = 0; j < values.size(); ++j)
            array[std::int32_t(j)] = values[j];
        store->records->Add(PresetRecord::New(type, array, true));
        store->save();
    }

    // A preset of one record of every kind 0 to 6, each value j of kind k
    // at ValueFor(k, j), in slot, as an earlier run saved it.
    void StoreEveryKind(std::int32_t slot, const char* name);

    // Every knob of a row, in its class's field order; the equalizer has
    // sliders instead.
    std::vector<Ref<RotaryKnob>> Knobs(const Ref<EffectRow>& row)
    {
        switch (row->type)
        {
        case 0: return {Scripting::Cast<MixerSlotGain>(row)->gainKnob};
        case 1:
        {
            const auto r = Scripting::Cast<MixerSlotBassBoost>(row);
            return {r->boostKnob, r->frequencyKnob};
        }
        case 3:
        {
            const auto r = Scripting::Cast<MixerSlotDelay>(row);
            return {r->mixKnob, r->feedbackKnob, r->timeKnob};
        }
        case 4:
        {
            const auto r = Scripting::Cast<MixerSlotCompressor>(row);
            return {r->thresholdKnob, r->ratioKnob, r->makeupKnob, r->attackKnob, r->releaseKnob};
        }
        case 5:
        {
            const auto r = Scripting::Cast<MixerSlotStereoWidener>(row);
            return {r->mixKnob, r->leftToRightKnob, r->rightToLeftKnob};
        }
        case 6:
        {
            const auto r = Scripting::Cast<MixerSlotReverb>(row);
            return {r->mixKnob, r->feedbackKnob};
        }
        default: return {};
        }
    }

    Scripting::ArrayRef<Ref<UISlider>> Bands(const Ref<EffectRow>& row)
    {
        return Scripting::Cast<MixerSlotEqualizer>(row)->bandSliders;
    }

    // A value for control j of the row of kind, different for every control.
    float ValueFor(std::int32_t kind, std::size_t j)
    {
        return 0.05f + 0.1f * float(j) + 0.01f * float(kind);
    }

    void StoreEveryKind(std::int32_t slot, const char* name)
    {
        Ref<PresetStore> store = PresetStore::New();
        store->name = Text(name);
        store->index = slot;
        for (std::int32_t kind = 0; kind <= 6; ++kind)
        {
            const std::int32_t count = PresetRecord::ValueCount(kind);
            Scripting::ArrayRef<float> values = Scripting::ArrayRef<float>::New(count);
            for (std::int32_t j = 0; j < count; ++j)
                values[j] = ValueFor(kind, std::size_t(j));
            store->records->Add(PresetRecord::New(kind, values, true));
        }
        store->save();
    }

    class PresetScreenTest : public MixerTest
    {
    protected:
        PresetScreenTest()
        {
            PresetScreen::ResetStatics();
            GetTagManager()->RegisterTag(kFirstUserTag, PresetScreen::kListTag);
        }
        ~PresetScreenTest() override { PresetScreen::ResetStatics(); }

        enum class BandNudges
        {
            OnThumbs,
            None,
        };

        // The presets bar on the chain's object, with the equalizer's bands
        // nudged from their thumbs as the app's row prefab has them (or
        // without thumbs); the next frame starts it.
        void Build(BandNudges nudges = BandNudges::OnThumbs)
        {
            mixer = Screen();
            const Ref<EffectRow> equalizer = mixer.chain->rowPrefabs[2]->GetComponent<EffectRow>();
            const Scripting::ArrayRef<Ref<UISlider>> bands = Bands(equalizer);
            for (std::int32_t i = 0; i < bands.Length() && nudges == BandNudges::OnThumbs; ++i)
            {
                GameObjectRef thumb = LoomTools::AddChild(bands[i]->get_gameObject());
                thumb->AddComponent<ProgressNudge>()->bar = bands[i];
                bands[i]->thumb = thumb->get_transform();
            }
            mixer.container->set_tag(Text(PresetScreen::kListTag));

            GameObjectRef go = mixer.chain->get_gameObject();
            screen = go->AddComponent<PresetScreen>();
            screen->previousButton = Button(go, "Previous", 300.0f, 250.0f);
            screen->nextButton = Button(go, "Next", 450.0f, 250.0f);
            screen->saveButton = Button(go, "Save", 300.0f, -250.0f);
            screen->optionsButton = Button(go, "Options", 450.0f, -250.0f);
            const Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(go, 3);
            input = label->get_gameObject()->AddComponent<UIInput>();
            input->label = label;
            screen->nameInput = label->get_gameObject();
            screen->nameLabel = label;
            for (Ref<TweenBase>* panel : {&screen->builtinPanelTween, &screen->userPanelTween})
            {
                Ref<TweenScale> tween = LoomTools::AddChild(go)->AddComponent<TweenScale>();
                tween->duration = 0.2f;
                tween->set_enabled(false);
                *panel = tween;
            }
        }

        // Until the loader has been through every slot.
        void Load() { Frames(25); }

        static Ref<PresetScreen::PresetList> Presets() { return PresetScreen::presets; }
        static std::int32_t Current() { return PresetScreen::currentPresetIndex; }

        Ref<EffectRow> Row(std::int32_t i) const { return mixer.chain->GetSlot(i); }
        std::int32_t RowCount() const { return mixer.chain->GetSlotCount(); }

        MixerScreen mixer;
        Ref<PresetScreen> screen;
        Ref<UIInput> input;
    };
}

TEST_F(PresetScreenTest, StartsOnTheGainBuiltinAndStepsWrapBothWaysByButtonAndByPreference)
{
    PlayerPrefs::SetInt(Text(PresetScreen::nextPresetKey), 1);
    Build();
    Frames(1);
    ASSERT_EQ(Presets()->Count(), PresetScreen::kBuiltinCount);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(Text(PresetScreen::nextPresetKey)), 0) << "a request before the start is dropped";
    EXPECT_EQ(PlayerPrefs::GetInt(Text(PresetScreen::currentPresetKey), -1), 1);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Row(0)->type, 0);
    EXPECT_TRUE(Row(0)->on);
    EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.6f);
    EXPECT_EQ(Scripting::ToUTF8(screen->nameLabel->get_text()), PresetScreen::kBuiltinNames[1]);
    EXPECT_EQ(Scripting::ToUTF8(input->get_value()), PresetScreen::kBuiltinNames[1]);
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text(PresetScreen::presetNameKey))),
              PresetScreen::kBuiltinNames[1]);
    Frames(2);
    EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.6f) << "the knob keeps the value when its row starts";
    const Ref<GainEffect> gain = Scripting::Cast<GainEffect>(Row(0)->GetEffect());
    ASSERT_NE(gain, nullptr);
    const Ref<GainEffect> expected = GainEffect::New();
    expected->SetGain(0.6f);
    EXPECT_EQ(gain->gain, expected->gain) << "the effect has the knob's value";

    // The button only asks; the frame after it steps, to the empty built-in.
    Tap(screen->previousButton->get_gameObject());
    Frames(1);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(Text(PresetScreen::prevPresetKey)), 0);
    EXPECT_EQ(Logged(EventLine(PresetScreen::kPreviousEvent).c_str()), 1);
    EXPECT_EQ(Logged(PresetScreen::kButtonLine), 1);

    // Previous from the first wraps to the last.
    Tap(screen->previousButton->get_gameObject());
    Frames(1);
    EXPECT_EQ(Current(), 2);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Row(0)->type, 1);
    EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.75f);
    EXPECT_EQ(Knobs(Row(0))[1]->GetValue(), 0.9f);

    // Next from the last wraps to the first: asked for by any part of the
    // app through the preference, performed in the next frame.
    PlayerPrefs::SetInt(Text(PresetScreen::nextPresetKey), 1);
    Frames(1);
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(Text(PresetScreen::nextPresetKey)), 0);
    Tap(screen->nextButton->get_gameObject());
    Frames(1);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Logged(EventLine(PresetScreen::kNextEvent).c_str()), 1);
}

TEST_F(PresetScreenTest, TheLoaderAppendsTheStoredSlotsInOrderAndSkipsEmptyOnes)
{
    Store(0, "First", 0, {0.2f});
    Store(2, "Third", 6, {0.3f, 0.4f});
    Build();
    Load();
    ASSERT_EQ(Presets()->Count(), 5);
    EXPECT_EQ(Name((*Presets())[3]), "First");
    EXPECT_EQ((*Presets())[3]->index, 0);
    EXPECT_EQ(Name((*Presets())[4]), "Third");
    EXPECT_EQ((*Presets())[4]->index, 2);
    EXPECT_EQ(screen->storedCount, 2);
    EXPECT_EQ(screen->builtinCount, 3);

    // The reverb's two values go to feedback, then mix.
    PlayerPrefs::SetInt(Text(PresetScreen::prevPresetKey), 1);
    Frames(1);
    EXPECT_EQ(Current(), 0);
    PlayerPrefs::SetInt(Text(PresetScreen::prevPresetKey), 1);
    Frames(1);
    ASSERT_EQ(Current(), 4);
    ASSERT_EQ(RowCount(), 1);
    const auto reverb = Scripting::Cast<MixerSlotReverb>(Row(0));
    EXPECT_EQ(reverb->feedbackKnob->GetValue(), 0.3f);
    EXPECT_EQ(reverb->mixKnob->GetValue(), 0.4f);
}

TEST_F(PresetScreenTest, StepsAwayAndBackRestoreEveryControlOfEveryKind)
{
    Build();
    Frames(1);
    mixer.chain->ClearSlots();
    for (std::int32_t kind = 0; kind < EffectChain::kKindCount; ++kind)
        ASSERT_NE(mixer.chain->AddSlot(kind), nullptr) << kind;
    Settle();
    for (std::int32_t kind = 0; kind < EffectChain::kKindCount; ++kind)
    {
        const std::vector<Ref<RotaryKnob>> knobs = Knobs(Row(kind));
        for (std::size_t j = 0; j < knobs.size(); ++j)
            knobs[j]->SetValue(ValueFor(kind, j));
    }
    const Scripting::ArrayRef<Ref<UISlider>> bands = Bands(Row(2));
    for (std::int32_t i = 0; i < bands.Length(); ++i)
        bands[i]->set_value(ValueFor(2, std::size_t(i)));
    Row(3)->Toggle();

    // Twice away and back within one frame: the second time the rows of the
    // first return have not started, and their bands are still to be moved
    // by their nudges.
    for (int i = 0; i < 2; ++i)
    {
        screen->stepNext();
        screen->stepPrevious();
    }
    ASSERT_EQ(Current(), 1);
    Settle();
    ASSERT_EQ(RowCount(), EffectChain::kKindCount);
    for (std::int32_t kind = 0; kind < EffectChain::kKindCount; ++kind)
    {
        const Ref<EffectRow> row = Row(kind);
        EXPECT_EQ(row->type, kind);
        EXPECT_EQ(bool(row->on), kind != 3) << kind;
        const std::vector<Ref<RotaryKnob>> knobs = Knobs(row);
        for (std::size_t j = 0; j < knobs.size(); ++j)
            EXPECT_EQ(knobs[j]->GetValue(), ValueFor(kind, j)) << "kind " << kind << " control " << j;
    }
    const Scripting::ArrayRef<Ref<UISlider>> restored = Bands(Row(2));
    for (std::int32_t i = 0; i < restored.Length(); ++i)
        EXPECT_FLOAT_EQ(restored[i]->get_value(), ValueFor(2, std::size_t(i))) << "band " << i;
    // The bands' change handlers handed the settled values to the effect.
    const auto equalizer = Scripting::Cast<EqualizerEffect>(Row(2)->GetEffect());
    ASSERT_NE(equalizer, nullptr);
    const Ref<EqualizerEffect> expected = EqualizerEffect::New(8);
    for (std::int32_t i = 0; i < 8; ++i)
    {
        expected->SetBandGain(i, ValueFor(2, std::size_t(i)));
        EXPECT_EQ(equalizer->gains[i], expected->gains[i]) << "band " << i;
    }

    // Saved, the record order of the controls is the stored layout.
    Tap(screen->saveButton->get_gameObject());
    Frames(1);
    EXPECT_EQ(Logged(EventLine(PresetScreen::kSaveEvent).c_str()), 1);
    const Ref<PresetStore> stored = PresetStore::load(0);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->records->Count(), EffectChain::kKindCount);
    struct Layout
    {
        std::int32_t kind;
        std::vector<std::size_t> controls;
    };
    const Layout kLayouts[] = {
        {0, {0}}, {1, {0, 1}}, {3, {0, 1, 2}}, {4, {0, 1, 3, 4, 2}}, {5, {2, 1, 0}}, {6, {1, 0}},
    };
    for (const Layout& layout : kLayouts)
    {
        const Ref<PresetRecord> record = (*stored->records)[layout.kind];
        ASSERT_EQ(record->values.Length(), std::int32_t(layout.controls.size())) << layout.kind;
        for (std::size_t j = 0; j < layout.controls.size(); ++j)
            EXPECT_EQ(record->values[std::int32_t(j)], ValueFor(layout.kind, layout.controls[j]))
                << "kind " << layout.kind << " value " << j;
    }
    const Ref<PresetRecord> meter = (*stored->records)[7];
    EXPECT_EQ(meter->type, 7);
    ASSERT_EQ(meter->values.Length(), 1);
    EXPECT_EQ(meter->values[0], 0.5f);
    EXPECT_FALSE((*stored->records)[3]->enabled);
}

TEST_F(PresetScreenTest, SavingTakesTheNextFreeNameAndTheLowestFreeSlotAndLoadsAgainAfterAReset)
{
    const std::string prefix = PresetScreen::kNewPresetPrefix;
    // Two stored presets, one of them already named as the third would be.
    Store(0, (prefix + "3").c_str(), 0, {0.2f});
    Store(2, "Other", 0, {0.3f});
    Build();
    Load();
    ASSERT_EQ(screen->storedCount, 2);
    // The gain built-in with a meter-only row added.
    ASSERT_NE(mixer.chain->AddSlot(7), nullptr);
    Frames(2);
    Tap(screen->saveButton->get_gameObject());
    ASSERT_EQ(Presets()->Count(), 6);
    EXPECT_EQ(Current(), 5);
    EXPECT_EQ(screen->storedCount, 3);
    const Ref<PresetStore> saved = (*Presets())[5];
    EXPECT_EQ(Name(saved), prefix + "4");
    EXPECT_EQ(saved->index, 1);
    EXPECT_EQ(Scripting::ToUTF8(screen->nameLabel->get_text()), prefix + "4");
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text("Preset1Name"))), prefix + "4");

    // A new screen after the class-wide state is forgotten finds all three.
    PresetScreen::ResetStatics();
    OrvanEngine::Object::Destroy(mixer.chain->get_gameObject());
    Frames(1);
    Build();
    Load();
    ASSERT_EQ(Presets()->Count(), 6);
    EXPECT_EQ(Name((*Presets())[4]), prefix + "4");
    EXPECT_EQ((*Presets())[4]->index, 1);
    PresetScreen::currentPresetIndex = 4;
    screen->apply();
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Row(0)->type, 0);
    EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.6f);
    EXPECT_EQ(Row(1)->type, 7);
    Frames(2);
    EXPECT_TRUE(Row(1)->on);
}

TEST_F(PresetScreenTest, WithEverySlotHeldSavingChangesNothing)
{
    for (std::int32_t slot = 0; slot < 20; ++slot)
        Store(slot, ("Held " + std::to_string(slot)).c_str(), 0, {0.1f});
    Build();
    Load();
    ASSERT_EQ(Presets()->Count(), 23);
    screen->saveAsNew();
    EXPECT_EQ(Presets()->Count(), 23);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Logged(PresetScreen::kSlotsFullLine), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("Preset20Name")));
}

TEST_F(PresetScreenTest, DeleteSparesTheBuiltinsRenameStaysInMemoryAndThePanelsFollowThePreset)
{
    Store(0, "Mine", 1, {0.1f, 0.2f});
    Build();
    Load();
    ASSERT_EQ(Presets()->Count(), 4);

    // On a built-in: its options panel, and no delete (its slot 0 is the
    // stored preset's).
    Tap(screen->optionsButton->get_gameObject());
    EXPECT_TRUE(screen->builtinPanelFlag);
    EXPECT_FALSE(screen->userPanelFlag);
    EXPECT_EQ(screen->builtinPanelTween->get_direction(), PlayDirection::Reverse);
    EXPECT_EQ(Logged(EventLine(PresetScreen::kOptionsEvent).c_str()), 1);
    screen->deleteCurrent();
    EXPECT_EQ(Presets()->Count(), 4);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text("Preset0Name"))), "Mine");
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("Preset0Record0Type")));
    EXPECT_EQ(Logged(PresetScreen::kBuiltinDeleteLine), 1);

    // The stored preset: the user's panel; a rename in memory only.
    PresetScreen::currentPresetIndex = 3;
    screen->apply();
    screen->toggleOptionsPanel();
    EXPECT_TRUE(screen->userPanelFlag);
    screen->nameLabel->set_text(Text("Renamed"));
    input->set_isSelected(true);
    screen->releaseNameInput();
    EXPECT_FALSE(input->get_isSelected());
    screen->renameCurrent();
    EXPECT_EQ(Name((*Presets())[3]), "Renamed");
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text(PresetScreen::presetNameKey))), "Renamed");
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text("Preset0Name"))), "Mine");

    // Deleted, it leaves the preferences and the one before it shows.
    screen->deleteCurrent();
    EXPECT_EQ(Presets()->Count(), 3);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(screen->storedCount, 0);
    for (const char* gone : {"Preset0Name", "Preset0Count", "Preset0Record0Type", "Preset0Record0Value1"})
        EXPECT_FALSE(PlayerPrefs::HasKey(Text(gone))) << gone;
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Row(0)->type, 1);
}

TEST_F(PresetScreenTest, AScreenStartedAgainKeepsTheListAndThePresetInUse)
{
    Store(0, "Mine", 0, {0.3f});
    Build();
    Load();
    PresetScreen::currentPresetIndex = 3;
    screen->apply();
    OrvanEngine::Object::Destroy(mixer.chain->get_gameObject());
    Frames(1);

    Build();
    Load();
    ASSERT_EQ(Presets()->Count(), 4) << "the stored slots are not loaded twice";
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(screen->builtinCount, 3);
    EXPECT_EQ(screen->storedCount, 1);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.3f);
    EXPECT_EQ(Scripting::ToUTF8(screen->nameLabel->get_text()), "Mine");
}

TEST_F(PresetScreenTest, ResetNamedProgressEmptiesTheBarOfTheNamedObjectsSecondChild)
{
    Build();
    Frames(1);
    GameObjectRef named = UiTestScene::NewObject(PresetScreen::kProgressObjectName);
    LoomTools::AddChild(named)->AddComponent<UIProgressBar>()->set_value(0.4f);
    const Ref<UIProgressBar> second = LoomTools::AddChild(named)->AddComponent<UIProgressBar>();
    second->set_value(0.7f);
    screen->resetNamedProgress();
    EXPECT_EQ(second->get_value(), 0.0f);
    EXPECT_EQ(named->get_transform()->GetChild(0)->GetComponent<UIProgressBar>()->get_value(), 0.4f);
}

// The tutorial's preset steps apply through the presets screen of the app's
// mixer: the first built-in is the empty one, the second the gain.
TEST_F(PresetScreenTest, TheTutorialsPresetStepsApplyThroughTheScreenAndTheFirstEmptiesTheChain)
{
    Build();
    mixer.chain->get_gameObject()->set_name(Text(TutorialTexts::kPresetObject));
    Frames(1);
    ASSERT_EQ(RowCount(), 1);

    const auto step = [&](const char* name) {
        const Ref<UIButton> face = Button(mixer.chain->get_gameObject(), name, 0.0f, 0.0f);
        face->get_gameObject()->set_name(Text(name));
        const Ref<TutorialStep> s = face->get_gameObject()->AddComponent<TutorialStep>();
        s->stepButton = face;
        return s;
    };
    step(TutorialTexts::kFirstPresetStep)->show();
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(RowCount(), 0) << "the third special step leaves the chain empty";

    step(TutorialTexts::kSecondPresetStep)->show();
    EXPECT_EQ(Current(), 1);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Row(0)->type, 0);
}

// A count of two thousand million records in the preferences, over the one
// record stored: the loader reads the one, warns once and goes on.
TEST_F(PresetScreenTest, AHugeStoredCountLoadsTheStoredRecordsWithOneWarning)
{
    Store(0, "Mine", 0, {0.3f});
    PlayerPrefs::SetInt(Text("Preset0Count"), 2000000000);
    Build();
    Load();
    ASSERT_EQ(Presets()->Count(), 4);
    EXPECT_EQ(Name((*Presets())[3]), "Mine");
    EXPECT_EQ((*Presets())[3]->records->Count(), 1);
    EXPECT_EQ(Logged(PresetStore::kCountBeyondLine), 1);
    EXPECT_EQ(Logged(PresetStore::kMissingRecordLine), 0);
}

// A stored preset of every kind, stepped to by two taps on next: with the
// bands nudged, the equalizer's bands take their stored values; with a row
// prefab whose bands have no thumb, those bands keep theirs, one warning
// says so, and the step still builds every row.
TEST_F(PresetScreenTest, AStoredEqualizerRowStepsWithOrWithoutItsBandNudges)
{
    for (const BandNudges nudges : {BandNudges::OnThumbs, BandNudges::None})
    {
        const char* name = nudges == BandNudges::OnThumbs ? "nudged" : "no nudges";
        PresetScreen::ResetStatics();
        PlayerPrefs::DeleteAll();
        StoreEveryKind(0, "Every kind");
        log.Clear();
        Build(nudges);
        Load();
        ASSERT_EQ(Presets()->Count(), 4) << name;
        for (int tap = 0; tap < 2; ++tap)
        {
            Tap(screen->nextButton->get_gameObject());
            Frames(1);
        }
        EXPECT_EQ(Current(), 3) << name;
        EXPECT_EQ(Logged("PresetScreen: stepped to preset "), 2) << name;
        ASSERT_EQ(RowCount(), 7) << name;
        EXPECT_EQ(Logged("Exception"), 0) << name;
        EXPECT_EQ(Logged(PresetScreen::kBandsNotNudgedLine), nudges == BandNudges::None ? 1 : 0) << name;
        Settle();
        const Scripting::ArrayRef<Ref<UISlider>> bands = Bands(Row(2));
        for (std::int32_t i = 0; i < bands.Length(); ++i)
            EXPECT_FLOAT_EQ(bands[i]->get_value(),
                            nudges == BandNudges::OnThumbs ? ValueFor(2, std::size_t(i)) : 0.5f)
                << name << " band " << i;
        EXPECT_EQ(Knobs(Row(6))[1]->GetValue(), ValueFor(6, 0)) << name << ": the rows after it are set";
        OrvanEngine::Object::Destroy(mixer.chain->get_gameObject());
        Frames(1);
    }
}

// An in-memory preset whose gain control is not a finite number: the value
// is refused with one warning, and the knob and its effect both keep the
// row's start (half way, as the app's knobs start), so that a capture
// stores what the row plays and applying the capture plays the same.
TEST_F(PresetScreenTest, ARefusedControlValueLeavesTheKnobAndItsEffectInStep)
{
    Build();
    Knobs(mixer.chain->rowPrefabs[0]->GetComponent<EffectRow>())[0]->startValue = 0.5f;
    Load();
    const Ref<GainEffect> expected = GainEffect::New();
    expected->SetGain(0.5f);
    for (const float refused : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(refused);
        const Ref<PresetStore> preset = (*Presets())[Current()];
        preset->records->Clear();
        Scripting::ArrayRef<float> values = Scripting::ArrayRef<float>::New(1);
        values[0] = refused;
        preset->records->Add(PresetRecord::New(0, values, true));
        const int warned = Logged(PresetScreen::kRefusedValuesLine);
        screen->apply();
        Settle();
        EXPECT_EQ(Logged(PresetScreen::kRefusedValuesLine), warned + 1);
        ASSERT_EQ(RowCount(), 1);
        EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.5f);
        const Ref<GainEffect> gain = Scripting::Cast<GainEffect>(Row(0)->GetEffect());
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(gain->gain, expected->gain);

        screen->capture();
        ASSERT_EQ(preset->records->Count(), 1);
        EXPECT_EQ((*preset->records)[0]->values[0], 0.5f);
        screen->apply();
        Settle();
        EXPECT_EQ(Knobs(Row(0))[0]->GetValue(), 0.5f);
        EXPECT_EQ(Scripting::Cast<GainEffect>(Row(0)->GetEffect())->gain, expected->gain);
    }
}
