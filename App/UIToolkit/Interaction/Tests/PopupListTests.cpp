// Popup lists driven by touches: the first item chosen at start, opening
// above or below by the list's place on the screen with the background
// where the layout puts it, picking an item (events and click sound on the
// press, closing on the click), keys, and key navigation handed back on
// closing. Also the language chooser built on a list.

#include "App/UIToolkit/Interaction/LanguageSelection.h"
#include "App/UIToolkit/Interaction/Localization.h"
#include "App/UIToolkit/Interaction/Players.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/TestBitmapFont.h"

#include <cmath>
#include <cstring>

using namespace InteractionTests;
using OrvanEngine::KeyCode;
using OrvanEngine::Vector3;
using CallList = std::vector<std::string>;

namespace
{
    Scripting::StringRef Text(const char* utf8) { return Scripting::NewString(utf8); }
    std::string Str(const Scripting::StringRef& s) { return s == nullptr ? "<none>" : Scripting::ToUTF8(s); }

    // Background borders: left, bottom, right, top.
    constexpr std::int32_t kBorder[4] = {3, 5, 3, 7};

    // MakeList builds and starts the list, Tap drives it through the fingers of the event camera,
    // and Settle lets the opening finish. The handler log and the sound counter are shared by the
    // whole program, so a test that cares about one later action clears them again after MakeList
    // and the opening tap.
    class PopupListTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            // Entries left by an earlier test would otherwise count towards this one.
            HandlerBase::Calls().clear();
            PlayedOneShots() = 0;
        }

        // A 200 x 40 list centred at (0, y) with three items, key navigation
        // and a click sound, started.
        Ref<UIPopupList> MakeList(float y)
        {
            Ref<UIWidget> button = Button("List", 0.0f, y, 1, 200, 40);
            GameObjectRef go = button->get_gameObject();
            Ref<UIPopupList> list = go->AddComponent<UIPopupList>();
            // The bottom and top borders of "bg" differ, 5 against 7, so a layout that took the
            // wrong one would miss the height and position computed in the opening test.
            list->atlas = TestAtlas::New("atlas", 64, 64,
                                         {{.name = "bg", .width = 16, .height = 16,
                                           .border = {kBorder[0], kBorder[1], kBorder[2], kBorder[3]}},
                                          {.name = "hl", .x = 16, .width = 8, .height = 8, .border = {1, 1, 1, 2}}});
            list->bitmapFont = TestBitmapFont::NewBlockFont("block");
            list->backgroundSprite = Text("bg");
            list->highlightSprite = Text("hl");
            for (const char* item : {"Flat", "Rock", "Jazz"})
                list->AddItem(Text(item));
            Ref<HandlerScript> handler = go->AddComponent<HandlerScript>();
            // The handler logs its own name and that of its object, "Named List". It is attached
            // before the first frame so that the choice made at start is recorded too.
            EventDelegate::Add(list->onChange, EventDelegate::New(handler, Text("Named")));
            go->AddComponent<UIKeyNavigation>();
            Ref<UIPlaySound> sound = go->AddComponent<UIPlaySound>();
            sound->audioClip = NewClip();
            // The first frame runs the list's start, which picks "Flat". Items, font and handler
            // must all be in place by then, and the log already holds one entry when MakeList
            // returns.
            scene.StepFrame();
            return list;
        }

        // Presses and releases at one point, each in a frame of its own, so that the camera sees
        // the touch begin and then end. The offsets are taken from the object's position.
        void Tap(GameObjectRef go, float dx = 0.0f, float dy = 0.0f)
        {
            const auto p = ScreenOf(go, dx, dy);
            fingers.Down(1, p.x, p.y);
            fingers.Frame();
            fingers.Up(1, p.x, p.y);
            fingers.Frame();
        }

        // Past every opening animation, with the fingers' snapshot renewed
        // so the last release is not seen again.
        void Settle() { fingers.Frame(0.5); }

        // Returns a copy, so a comparison works on the log as it was at the call.
        static CallList Calls() { return HandlerBase::Calls(); }
    };
}

TEST_F(PopupListTest, StartChoosesTheFirstItemOnce)
{
    Ref<UIPopupList> list = MakeList(0.0f);
    EXPECT_EQ(Str(list->get_value()), "Flat");
    EXPECT_EQ(Calls(), (CallList{"Named List"}));
    // A second frame must not choose again: the log stays at one entry.
    scene.StepFrame();
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(list->get_data(), nullptr) << "no user data given";
}

TEST_F(PopupListTest, OpensTowardsTheRoomierHalfWithTheLaidOutBackground)
{
    struct Case
    {
        const char* name;
        float y;
        bool above;
    };
    // The screen's centre is y 0. A list at -200 therefore has more room above it, and one at 200
    // has more room below.
    constexpr Case kCases[] = {
        {"lower half", -200.0f, true},
        {"upper half", 200.0f, false},
    };
    for (const Case& c : kCases)
    {
        Ref<UIPopupList> list = MakeList(c.y);
        GameObjectRef go = list->get_gameObject();
        Tap(go);
        ASSERT_TRUE(list->get_isOpen()) << c.name;
        Settle();

        // The layout by hand: the box is the list's own widget; labels are
        // one font size high with the margin between and around them.
        const float lineHeight = float(TestBitmapFont::kCharSize);
        // Written out here and not read from the list, so that a change of the list's spacing
        // shows up as a failure.
        const float margin = 4.0f;
        // Half of the 200 wide box to the left of its centre at x 0. The next two values take half
        // of its height of 40 in the same way.
        const float boxLeft = -100.0f;
        const float boxBottom = c.y - 20.0f;
        const float boxTop = c.y + 20.0f;
        const float width = 200.0f;
        const float height = 2.0f * float(kBorder[1]) + margin + 3.0f * (lineHeight + margin);
        // Above, the child sits so that its labels end one margin over the
        // box; below, it hangs from the box's bottom edge.
        const float top = c.above ? boxTop + height - float(kBorder[1]) : boxBottom + float(kBorder[1]);

        // The test reads the list's own members here, since the opened background and its parent
        // are made by the list and not by the fixture.
        const Ref<UISprite> background = list->mBackground;
        const Vector3 child = list->mChild->get_transform()->get_localPosition();
        const Vector3 own = background->get_transform()->get_localPosition();
        EXPECT_EQ(background->get_width(), std::int32_t(width)) << c.name;
        EXPECT_EQ(background->get_height(), std::int32_t(height)) << c.name;
        // The background lies under mChild, so the two local positions are added to compare with
        // the list's own coordinates. The sum leaves out scale and rotation, one reason to settle
        // first.
        EXPECT_FLOAT_EQ(child.x + own.x, boxLeft) << c.name;
        EXPECT_FLOAT_EQ(child.y + own.y, top) << c.name;
        list->Close();
        // Destroyed at once and not at the end of the frame, so that the next case, which makes a
        // list of the same name, starts without this one.
        OrvanEngine::Object::DestroyImmediate(go);
        scene.StepFrame();
    }
}

TEST_F(PopupListTest, PressingAnItemSelectsItAndTheClickCloses)
{
    Ref<UIPopupList> list = MakeList(200.0f);
    Tap(list->get_gameObject());
    ASSERT_TRUE(list->get_isOpen());
    Settle();
    // The choice made at start is already in the log. Clearing both records after the opening tap
    // leaves just what the press on the item causes.
    HandlerBase::Calls().clear();
    PlayedOneShots() = 0;

    // Labels stand in the order the items were added, so index 1 is "Rock".
    const Ref<UILabel> rock = (*list->mLabelList)[1];
    const float w = float(rock->get_width());
    // The offsets run right and down from the label's top left corner, which puts the touch in the
    // middle of the text line.
    const auto p = ScreenOf(rock->get_gameObject(), w * 0.5f, -float(TestBitmapFont::kCharSize) * 0.5f);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    // Checked while the finger is still down: selection, event and sound belong to the press. Only
    // the release that follows makes the click that closes the list.
    EXPECT_EQ(Str(list->get_value()), "Rock");
    EXPECT_EQ(Calls(), (CallList{"Named List"}));
    EXPECT_EQ(PlayedOneShots(), 1) << "the list's click sound";
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_FALSE(list->get_isOpen());
}

TEST_F(PopupListTest, KeysMoveTheSelectionAndEscapeHandsNavigationBack)
{
    Ref<UIPopupList> list = MakeList(0.0f);
    Ref<UIKeyNavigation> keys = list->GetComponent<UIKeyNavigation>();
    EXPECT_TRUE(keys->get_enabled());
    // Opened and driven by direct calls from here on, so neither the touches nor the camera's key
    // handling take part.
    list->Show();
    ASSERT_TRUE(list->get_isOpen());
    EXPECT_FALSE(keys->get_enabled()) << "the open list takes the keys";

    list->OnKey(KeyCode::UpArrow);
    EXPECT_EQ(Str(list->get_value()), "Flat") << "up on the first item does nothing";
    // With no highlighted label the list has no current row to step from. "Flat" is still
    // selected, yet down must land on "Rock" and not on "Flat" again.
    list->mHighlightedLabel = nullptr;
    list->OnKey(KeyCode::DownArrow);
    EXPECT_EQ(Str(list->get_value()), "Rock") << "down with nothing highlighted goes to item 1";
    list->OnKey(KeyCode::DownArrow);
    EXPECT_EQ(Str(list->get_value()), "Jazz");
    list->OnKey(KeyCode::DownArrow);
    EXPECT_EQ(Str(list->get_value()), "Jazz") << "nothing past the last item";
    list->OnKey(KeyCode::UpArrow);
    EXPECT_EQ(Str(list->get_value()), "Rock");

    // Taken before closing, so that the test can ask about the object later without relying on
    // what the list keeps in mChild.
    const GameObjectRef child = list->mChild;
    list->OnKey(KeyCode::Escape);
    EXPECT_FALSE(list->get_isOpen());
    EXPECT_TRUE(keys->get_enabled()) << "key navigation returns";
    // op_Implicit tells whether the engine object is still alive. The reference itself stays
    // non-null after the object is destroyed, so comparing it with null would not show the end of
    // the fade.
    EXPECT_TRUE(OrvanEngine::Object::op_Implicit(child)) << "the list fades out first";
    // Two steps of 0.1 seconds are enough for the fade to end and the object to be destroyed.
    scene.StepFrame(0.1);
    scene.StepFrame(0.1);
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(child));
}

TEST_F(PopupListTest, WhatOpensTheListAndWhatItsDataIs)
{
    Ref<UIPopupList> list = MakeList(0.0f);
    list->openOn = UIPopupList::OpenOn::RightClick;
    // OnClick reads the pointer from this shared variable, so it has to be set before each call.
    // Here -1 stands for the left button, which a list set to RightClick ignores.
    UICamera::activePointerId = -1;
    list->OnClick();
    EXPECT_FALSE(list->get_isOpen()) << "the left button";
    UICamera::activePointerId = UIPopupList::kRightMouseButton;
    list->OnClick();
    EXPECT_TRUE(list->get_isOpen());
    list->OnSelect(false);
    EXPECT_FALSE(list->get_isOpen()) << "losing the selection closes";
    // In this mode a plain click is ignored, whatever the pointer, and OnDoubleClick alone opens
    // the list.
    list->openOn = UIPopupList::OpenOn::DoubleClick;
    list->OnClick();
    EXPECT_FALSE(list->get_isOpen());
    list->OnDoubleClick();
    EXPECT_TRUE(list->get_isOpen());
    list->Close();

    list->Clear();
    // AddItem stores the text and its data side by side, while adding to items directly leaves the
    // data list one entry long. "two" then has index 1 with no data at that index, and get_data
    // must answer null and not read past the end.
    list->AddItem(Text("one"), Ref<System::Object>(Text("first").Get()));
    list->items->Add(Text("two"));
    list->set_value(Text("one"));
    EXPECT_EQ(Str(Scripting::As<System::String>(list->get_data())), "first");
    list->set_value(Text("two"));
    EXPECT_EQ(list->get_data(), nullptr) << "the data list is shorter";
}

TEST_F(PopupListTest, OlderStoredFieldsAreUpgradedOnEnable)
{
    GameObjectRef go = UiTestScene::NewObject("Old");
    // Kept inactive while the old fields are filled in, because the upgrade runs on enabling.
    // SetActive(true) below sets it off.
    go->SetActive(false);
    Ref<UIPopupList> list = go->AddComponent<UIPopupList>();
    Ref<UIFont> font = TestBitmapFont::NewBlockFont("block");
    list->font = font;
    list->textScale = 1.5f;
    list->eventReceiver = go;
    Ref<HandlerScript> handler = go->AddComponent<HandlerScript>();
    // With an entry already in onChange, the old receiver and function name are dropped and not
    // turned into a further event.
    EventDelegate::Add(list->onChange, EventDelegate::New(handler, Text("Named")));
    go->SetActive(true);
    EXPECT_EQ(list->bitmapFont, font);
    EXPECT_EQ(list->font, nullptr);
    EXPECT_EQ(list->fontSize, 24) << "the font's 16 scaled by 1.5";
    // Zero marks the scale as used up, so that enabling again cannot scale the font size a second
    // time.
    EXPECT_EQ(list->textScale, 0.0f);
    EXPECT_EQ(list->eventReceiver, nullptr) << "the event list replaces the message";
    EXPECT_EQ(list->functionName, nullptr);
}

TEST_F(PopupListTest, OpeningWithAnUnknownSelectionClearsIt)
{
    Ref<UIPopupList> list = MakeList(0.0f);
    // Written straight to the field, past set_value and its change event, to leave a selection
    // that matches none of the three items.
    list->mSelectedItem = Text("Polka");
    list->Show();
    EXPECT_EQ(list->get_value(), nullptr);
    // The highlight still falls on the first label so that the keys have a row to start from,
    // although nothing is selected.
    EXPECT_EQ(list->mHighlightedLabel, (*list->mLabelList)[0]);
    list->Show();
    EXPECT_FALSE(list->get_isOpen()) << "showing an open list closes it";
}

TEST_F(PopupListTest, TheLanguageChooserListsTheLanguagesAndPicksOne)
{
    // Serves one small table from memory and an empty result for any other name. It must be in
    // place before the chooser first asks for the languages.
    Localization::textLoader = Scripting::NewClosureDelegate<Localization::TextLoader>([](Scripting::StringRef name) {
        if (Scripting::ToUTF8(name) != Localization::kTableAsset)
            return Localization::Bytes();
        const char csv[] = "KEY,English,Deutsch,Francais\nhello,Hello,Hallo,Bonjour\n";
        // The length leaves out the terminating zero, which is not part of the table.
        Localization::Bytes bytes = Localization::Bytes::New(std::intptr_t(std::strlen(csv)));
        std::memcpy(bytes.Data(), csv, std::strlen(csv));
        return bytes;
    });
    // "Deutsch" is the second language, so finding it selected below shows that the stored
    // preference won over the list's habit of taking its first item.
    OrvanEngine::PlayerPrefs::SetString(Text(Localization::kLanguagePreference), Text("Deutsch"));
    scene.root->get_gameObject()->AddComponent<NotificationRecorder>();

    GameObjectRef go = UiTestScene::NewObject("Languages");
    go->get_transform()->SetParent(scene.root->get_transform());
    Ref<UIPopupList> list = go->AddComponent<UIPopupList>();
    // Added to the object that already carries the list, which the chooser then fills at start.
    go->AddComponent<LanguageSelection>();
    scene.StepFrame();
    // The header has four columns, but "KEY" names the key column and is not offered as a
    // language.
    ASSERT_EQ(list->items->Count(), 3);
    EXPECT_EQ(Str((*list->items)[0]), "English");
    EXPECT_EQ(Str((*list->items)[1]), "Deutsch");
    EXPECT_EQ(Str((*list->items)[2]), "Francais");
    EXPECT_EQ(Str(list->get_value()), "Deutsch");

    // Drops whatever was announced while starting, so that the count below covers the change to
    // "Francais" alone.
    NotificationRecorder::Clear();
    list->set_value(Text("Francais"));
    EXPECT_EQ(Str(Localization::get_language()), "Francais");
    EXPECT_EQ(Str(Localization::Get(Text("hello"))), "Bonjour");
    EXPECT_EQ(NotificationRecorder::Lines(), (std::vector<std::string>{"UI Root OnLanguageChanged"}));
    list->set_value(Text("Francais"));
    EXPECT_EQ(NotificationRecorder::Lines().size(), 1u) << "the current language again changes nothing";
}
