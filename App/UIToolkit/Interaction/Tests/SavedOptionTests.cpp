// Saved options: a toggle, a stepped progress bar, a popup list and a group
// of child toggles kept in the preferences across a restart (a fresh
// preference store over the same file), and the handler each enable adds
// being the one its disable takes away.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UISavedOption.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

using namespace InteractionTests;
using OrvanEngine::PlayerPrefs;

namespace
{
    Scripting::StringRef Text(const char* utf8) { return Scripting::NewString(utf8); }

    class SavedOptionTest : public EventCameraTest
    {
    protected:
        // The handler log outlives each test, and some tests below count its entries exactly.
        void SetUp() override { HandlerBase::Calls().clear(); }

        // What the app finds after it was closed and started again.
        static void Restart()
        {
            // Saving has to come first: the reset drops the store in memory, and values not yet
            // written to the file would go with it.
            PlayerPrefs::Save();
            NSUserDefaults::resetStandardUserDefaults();
        }

        // The new object is active, so the control is already enabled when a saved option is added
        // to it.
        template <class C>
        static Ref<C> Control(const char* name)
        {
            return UiTestScene::NewObject(name)->AddComponent<C>();
        }

        static Ref<UISavedOption> Save(GameObjectRef go, const char* key)
        {
            // Enabled only once its key is set, as scene data would have it.
            go->SetActive(false);
            // Adding the component to an inactive object holds back its enabling. With the object
            // active, the option would look up its value under a key not yet set.
            Ref<UISavedOption> option = go->AddComponent<UISavedOption>();
            option->keyName = Text(key);
            go->SetActive(true);
            return option;
        }

        // Takes effect before the next statement, so the old control and its option are gone
        // before Restart and cannot write to the new store.
        static void Destroy(GameObjectRef go) { OrvanEngine::Object::DestroyImmediate(go); }
    };
}

TEST_F(SavedOptionTest, AToggleStartsAsSetUpAndComesBackAsLeft)
{
    Ref<UIToggle> toggle = Control<UIToggle>("Sound");
    toggle->startsActive = true;
    Save(toggle->get_gameObject(), "sound");
    EXPECT_TRUE(toggle->get_value()) << "nothing stored: the toggle's own start state";
    scene.StepFrame();
    toggle->set_value(false);
    // The fallback of 7 tells a stored 0 from a key that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt(Text("sound"), 7), 0);
    Destroy(toggle->get_gameObject());

    Restart();
    Ref<UIToggle> again = Control<UIToggle>("Sound");
    // Set to start on again, so the off state read below can only come from the preferences.
    again->startsActive = true;
    Save(again->get_gameObject(), "sound");
    EXPECT_FALSE(again->get_value());
    // The toggle's own start runs in this frame and must not put startsActive back over the loaded
    // value.
    scene.StepFrame();
    EXPECT_FALSE(again->get_value());
}

TEST_F(SavedOptionTest, AStoredValueOfASteppedBarReadsAsItsNearestStep)
{
    PlayerPrefs::SetFloat(Text("volume"), 0.4f);
    Restart();
    Ref<UIProgressBar> bar = Control<UIProgressBar>("Volume");
    // Four steps give the positions 0, 1/3, 2/3 and 1. The stored 0.4 is 1.2 intervals of a third,
    // which rounds to 1 and reads as 1/3, while mValue keeps the raw 0.4.
    bar->numberOfSteps = 4;
    Save(bar->get_gameObject(), "volume");
    EXPECT_FLOAT_EQ(bar->mValue, 0.4f);
    EXPECT_FLOAT_EQ(bar->get_value(), 1.0f / 3.0f);
    scene.StepFrame();
    bar->set_value(1.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Text("volume"), 0.0f), 1.0f);
}

TEST_F(SavedOptionTest, ChildTogglesTurnOnOnlyTheStoredOne)
{
    PlayerPrefs::SetString(Text("quality"), Text("B"));
    Restart();
    GameObjectRef group = UiTestScene::NewObject("Quality");
    // Inactive until the children and the option are complete, so that the whole group is enabled
    // in one go with its key set.
    group->SetActive(false);
    std::vector<Ref<UIToggle>> toggles;
    for (const char* name : {"A", "B", "C"})
    {
        GameObjectRef child = UiTestScene::NewObject(name);
        child->get_transform()->SetParent(group->get_transform());
        Ref<UIToggle> toggle = child->AddComponent<UIToggle>();
        // All three ask to start on, so "A" and "C" being off below shows that the stored name
        // overrides their own start state.
        toggle->startsActive = true;
        toggles.push_back(toggle);
    }
    // This child's own flag stays off when the group is activated, so the option has to reach it
    // while it is inactive.
    toggles[2]->get_gameObject()->SetActive(false);
    Ref<UISavedOption> option = group->AddComponent<UISavedOption>();
    option->keyName = Text("quality");
    group->SetActive(true);
    scene.StepFrame();
    EXPECT_FALSE(toggles[0]->get_value());
    EXPECT_TRUE(toggles[1]->get_value());
    EXPECT_FALSE(toggles[2]->get_value()) << "inactive children count too";

    // The choice moves by hand from "B" to "C", which is made active first. For a group the name
    // of the toggle that is on is written when the option is disabled.
    toggles[1]->set_value(false);
    toggles[2]->get_gameObject()->SetActive(true);
    toggles[2]->set_value(true);
    option->set_enabled(false);
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text("quality"))), "C") << "stored on disable";
}

TEST_F(SavedOptionTest, APopupListTakesAStoredItemAndIgnoresAnEmptyOne)
{
    Ref<UIPopupList> list = Control<UIPopupList>("Preset");
    for (const char* item : {"Flat", "Rock", "Jazz"})
        list->AddItem(Text(item));
    Ref<HandlerScript> handler = list->get_gameObject()->AddComponent<HandlerScript>();
    EventDelegate::Add(list->onChange, EventDelegate::New(handler, Text("Count")));
    PlayerPrefs::SetString(Text("preset"), Text(""));
    Save(list->get_gameObject(), "preset");
    EXPECT_EQ(list->get_value(), nullptr) << "an empty stored text changes nothing";
    // No frame has run yet, so the list has not made its own first choice, and an entry here could
    // only come from loading.
    EXPECT_TRUE(HandlerBase::Calls().empty());

    // The change event runs the handler the option added on enabling, which stores the new text at
    // once.
    list->set_value(Text("Jazz"));
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Text("preset"))), "Jazz");
    Destroy(list->get_gameObject());
    Restart();

    Ref<UIPopupList> again = Control<UIPopupList>("Preset");
    // The choice of "Jazz" on the first list was logged too and must not count for the new one.
    HandlerBase::Calls().clear();
    Ref<HandlerScript> counter = again->get_gameObject()->AddComponent<HandlerScript>();
    EventDelegate::Add(again->onChange, EventDelegate::New(counter, Text("Count")));
    Save(again->get_gameObject(), "preset");
    EXPECT_EQ(Scripting::ToUTF8(again->get_value()), "Jazz");
    EXPECT_EQ(HandlerBase::Calls(), (std::vector<std::string>{"Count"})) << "the change events ran once";
}

TEST_F(SavedOptionTest, DisablingRemovesTheHandlerEnablingAdded)
{
    // A popup list and a toggle on one object: the list is served.
    GameObjectRef go = UiTestScene::NewObject("Both");
    Ref<UIPopupList> list = go->AddComponent<UIPopupList>();
    Ref<UIToggle> toggle = go->AddComponent<UIToggle>();
    Ref<UISavedOption> option = Save(go, "both");
    // The one entry is the option's own handler. With both controls present only the list gets it,
    // and the toggle stays without one.
    EXPECT_EQ(list->onChange->Count(), 1);
    EXPECT_EQ(toggle->onChange->Count(), 0);

    option->set_enabled(false);
    EXPECT_EQ(list->onChange->Count(), 0) << "no handler left behind";
    EXPECT_EQ(toggle->onChange->Count(), 0);
    // A second round catches a removal that works only for the first handler: an entry left behind
    // would make the count 1.
    option->set_enabled(true);
    option->set_enabled(false);
    EXPECT_EQ(list->onChange->Count(), 0);
}

TEST_F(SavedOptionTest, TheKeyFollowsTheObjectNameWithoutAKeyName)
{
    Ref<UIToggle> a = Control<UIToggle>("Shared");
    // No keyName is given, so the key is built from the prefix and the object's name, and two
    // objects named "Shared" end up with the same one.
    Ref<UISavedOption> first = a->get_gameObject()->AddComponent<UISavedOption>();
    Ref<UIToggle> b = Control<UIToggle>("Shared");
    Ref<UISavedOption> second = b->get_gameObject()->AddComponent<UISavedOption>();
    EXPECT_EQ(Scripting::ToUTF8(first->get_key()), std::string(UISavedOption::kKeyPrefix) + "Shared");
    scene.StepFrame();
    a->set_value(true);
    // The stored value is read on enabling, so a change made through the first toggle does not
    // reach the second while it stays enabled.
    EXPECT_FALSE(b->get_value());
    // Disabling must not write this toggle's own off state, or it would overwrite the value the
    // first one stored and enabling would read back false.
    second->set_enabled(false);
    second->set_enabled(true);
    EXPECT_TRUE(b->get_value()) << "one stored value for both";
}
