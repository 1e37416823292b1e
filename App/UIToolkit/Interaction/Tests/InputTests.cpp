// The input field: validation and limits, events and the saved value, and
// the whole road from a tap through the on-screen keyboard (a stand-in for
// the shell's keyboard) to submit or cancel.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Tests/Support/TestBitmapFont.h"

using namespace InteractionTests;
using OrvanEngine::PlayerPrefs;

namespace
{
    // The shell's keyboard as the engine sees it: configured hidden, shown
    // at the shell's next repaint.
    struct FakeKeyboard
    {
        // Stands for "not opened yet"; zero would not do, as it is a type a test expects to
        // receive.
        int type = -1;
        bool autocorrection = false;
        bool multiline = false;
        bool secure = false;
        bool inputHidden = false;
        std::string text;
        std::string placeholder;
        bool active = false;
        bool done = false;
        bool canceled = false;
        // Counts configurations, so a test can tell a single opening from a repeated one.
        int opened = 0;
    };
    // Lives at namespace scope because the interface's callbacks are lambdas without captures and
    // can reach only static state.
    FakeKeyboard s_Keyboard;

    // The entries are matched to the interface by position, so their order must follow its
    // declaration.
    const KeyboardInterface kFakeInterface = {
        [](int type, bool autocorrection, bool multiline, bool secure, bool, const char* text,
           const char* placeholder) {
            s_Keyboard.type = type;
            s_Keyboard.autocorrection = autocorrection;
            s_Keyboard.multiline = multiline;
            s_Keyboard.secure = secure;
            // A std::string must not be built from a null pointer, hence the fallback.
            s_Keyboard.text = text != nullptr ? text : "";
            s_Keyboard.placeholder = placeholder != nullptr ? placeholder : "";
            // A new session clears the outcome of the last one. The active flag is left alone
            // here: only the show and hide callbacks change it.
            s_Keyboard.done = s_Keyboard.canceled = false;
            ++s_Keyboard.opened;
        },
        [] {},
        [] { s_Keyboard.active = true; },
        [] { s_Keyboard.active = false; },
        [](const char* text) { s_Keyboard.text = text != nullptr ? text : ""; },
        [] { return s_Keyboard.text; },
        [] { return s_Keyboard.active; },
        [] { return s_Keyboard.done; },
        [] { return s_Keyboard.canceled; },
        [](bool hidden) { s_Keyboard.inputHidden = hidden; },
    };

    // Null and empty both read as "", so the comparisons below do not tell an unset string from an
    // empty one.
    std::string Str(const Ref<System::String>& s) { return s == nullptr ? "" : Scripting::ToUTF8(s); }
    Ref<System::String> Text(const char* s) { return Scripting::NewString(s); }

    class InputTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            // The fake outlives each test, so its state is replaced before the interface is
            // installed.
            s_Keyboard = FakeKeyboard{};
            SetKeyboardInterface(&kFakeInterface);
            // Saved values persist beyond one test, and several tests share the key "name"; a
            // leftover would be loaded as a starting value.
            PlayerPrefs::DeleteAll();
            handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
            HandlerBase::Calls().clear();
        }
        // Detaches the fake, so tests that run later do not call into it.
        void TearDown() override { SetKeyboardInterface(nullptr); }

        // An input without a label: value, validation and events only.
        Ref<UIInput> Bare()
        {
            Ref<UIInput> input = UiTestScene::NewObject("Bare")->AddComponent<UIInput>();
            // One frame passes before the field is handed out, so its first-frame work is over
            // when a test starts setting values.
            scene.StepFrame();
            return input;
        }

        // An input on a 200 x 40 label with a collider, showing "Name..." in
        // grey until typed into.
        Ref<UIInput> Field(const char* savedAs = nullptr)
        {
            Ref<UILabel> text = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject(), 1);
            text->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
            text->SetDimensions(200, 40);
            text->set_maxLineCount(1);
            text->set_overflowMethod(UILabel::Overflow::ClampContent);
            // This text and colour are set before the input is activated, and the field takes them
            // as the default it shows while empty.
            text->set_text(Text("Name..."));
            text->set_color(OrvanEngine::Color(0.5f, 0.5f, 0.5f, 1.0f));
            GameObjectRef go = text->get_gameObject();
            go->set_name(Text("Field"));
            // The collider matches the label's size, so a touch at the object's screen position
            // hits the field.
            Collider(go, 200.0f, 40.0f);
            // Kept inactive while the input is added and filled in; on an active object the
            // component would wake before it had its label and key.
            go->SetActive(false);
            Ref<UIInput> input = go->AddComponent<UIInput>();
            input->label = text;
            if (savedAs != nullptr)
                input->savedAs = Text(savedAs);
            go->SetActive(true);
            scene.StepFrame();
            return input;
        }

        // Press and release are given a frame each. Selection happens on the press, and the
        // keyboard opens one frame after that.
        void Tap(GameObjectRef go)
        {
            const auto p = ScreenOf(go);
            fingers.Down(1, p.x, p.y);
            fingers.Frame();
            fingers.Up(1, p.x, p.y);
            fingers.Frame();
        }

        // Selected by a tap; the next frame opens the on-screen keyboard,
        // which the shell shows at its repaint.
        void TapAndShowKeyboard(GameObjectRef go)
        {
            Tap(go);
            fingers.Frame();
            // Plays the shell's repaint: before this call the keyboard is configured but not
            // active.
            ProcessPendingKeyboardShow();
        }

        // Selected by a tap, typing on a hardware keyboard: the on-screen
        // one is forgotten as soon as it opens.
        void TapForHardwareTyping(GameObjectRef go)
        {
            TapAndShowKeyboard(go);
            // Without a keyboard object the field reads the input manager's string instead of the
            // keyboard's text.
            UIInput::mKeyboard = nullptr;
            fingers.Frame();
        }

        // The two handler names serve only as distinct marks: a "Count" line stands for a change,
        // an "Inherited" line for a submit.
        void Listen(Ref<UIInput> input)
        {
            EventDelegate::Add(input->onChange, EventDelegate::New(handler, Text("Count")));
            EventDelegate::Add(input->onSubmit, EventDelegate::New(handler, Text("Inherited")));
        }
        static std::size_t Count(const char* prefix)
        {
            std::size_t n = 0;
            // Searching backwards from position 0 can match only at the start of the line. A
            // prefix is enough because Record may append the name of a clicking button.
            for (const std::string& line : HandlerBase::Calls())
                n += line.rfind(prefix, 0) == 0 ? 1 : 0;
            return n;
        }

        Ref<HandlerScript> handler;
    };
}

TEST_F(InputTest, TypedCharactersPassTheBuiltInValidations)
{
    struct Case
    {
        UIInput::Validation validation;
        const char* typed;
        const char* expected;
    };
    using V = UIInput::Validation;
    // A minus counts only at the front, so "-12-3" becomes "-123" and "1-2" becomes "12". Float
    // keeps one point. Username drops the dot and lowers the case. Name raises the first letter of
    // each word, drops a doubled space and a second apostrophe.
    for (const Case& c : {Case{V::Integer, "-12-3", "-123"}, Case{V::Integer, "1-2", "12"},
                          Case{V::Float, "-1.2.5x", "-1.25"}, Case{V::Alphanumeric, "a_B 9", "aB9"},
                          Case{V::Username, "Jo.E7", "joe7"}, Case{V::Name, "john smith", "John Smith"},
                          Case{V::Name, "ann  lee", "Ann Lee"}, Case{V::Name, "o'neil o'x", "O'neil Ox"}})
    {
        Ref<UIInput> input = Bare();
        input->validation = c.validation;
        // Characters go in one at a time, as typing would deliver them, so each is judged against
        // the text accepted so far.
        for (const char* p = c.typed; *p != '\0'; ++p)
            input->Insert(Scripting::NewString(std::string_view(p, 1)));
        EXPECT_EQ(Str(input->get_value()), c.expected) << c.typed;
    }
}

TEST_F(InputTest, TheLimitCutsSetTextAndStopsTypingAndAnEqualValueRaisesNothing)
{
    Ref<UIInput> input = Bare();
    Listen(input);
    input->characterLimit = 3;
    // The four characters are cut to the limit of three before the value is stored, and the change
    // runs the list once.
    input->set_value(Text("abcd"));
    EXPECT_EQ(Str(input->get_value()), "abc");
    EXPECT_EQ(Count("Count"), 1u);

    input->Insert(Text("x"));
    EXPECT_EQ(Str(input->get_value()), "abc") << "a full field takes nothing";
    input->set_value(Text("abc"));
    input->set_value(Text("abcz"));
    // The first set_value raised one event and the refused Insert raised another. Neither "abc"
    // nor "abcz", which is cut to "abc", differs from the current value, so the count stays at
    // two.
    EXPECT_EQ(Count("Count"), 2u) << "the same value (after the cut) raises no event";
}

TEST_F(InputTest, SavedAsStoresAtOnceOnlyWhileUnselectedAndEmptyDeletesTheKey)
{
    Ref<UIInput> input = Bare();
    input->savedAs = Text("nick");
    input->set_value(Text("neo"));
    EXPECT_EQ(Str(PlayerPrefs::GetString(Text("nick"))), "neo");
    input->set_value(Text(""));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("nick")));

    // Selects the field by a direct call, without a tap; from here on a new value is held back
    // until the submit.
    input->OnSelect(true);
    input->set_value(Text("trinity"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("nick"))) << "stored on submit only";
    input->Submit();
    EXPECT_EQ(Str(PlayerPrefs::GetString(Text("nick"))), "trinity");
}

TEST_F(InputTest, AStartingValueLoadsTheSavedOneAndTurnsEscapesIntoLineBreaks)
{
    PlayerPrefs::SetString(Text("saved"), Text("from prefs"));
    GameObjectRef go = UiTestScene::NewObject("Loaded");
    // Activation is delayed so that the saved key and raw value are in place when the field starts
    // up.
    go->SetActive(false);
    Ref<UIInput> loaded = go->AddComponent<UIInput>();
    loaded->savedAs = Text("saved");
    // Written to the member directly, bypassing the setter, as a stored scene value would be; the
    // saved preference has to win over it.
    loaded->mValue = Text("ignored");
    go->SetActive(true);

    GameObjectRef go2 = UiTestScene::NewObject("Escaped");
    go2->SetActive(false);
    Ref<UIInput> escaped = go2->AddComponent<UIInput>();
    // The literal holds four characters, a backslash and an n among them; the field turns that
    // pair into one line break, leaving three.
    escaped->mValue = Text("a\\nb");
    go2->SetActive(true);
    fingers.Frame();

    EXPECT_EQ(Str(loaded->get_value()), "from prefs");
    EXPECT_EQ(Str(escaped->get_value()), "a\nb");
}

TEST_F(InputTest, StoredIndicesAreClampedToTheText)
{
    Ref<UIInput> input = Bare();
    input->set_value(Text("abc"));
    input->OnSelect(true);
    // With three characters, 99 becomes 3 and -5 becomes 0, so the selection covers the whole
    // text.
    input->set_cursorPosition(99);
    input->set_selectionStart(-5);
    EXPECT_EQ(input->get_cursorPosition(), 3);
    EXPECT_EQ(input->get_selectionStart(), 0);
    EXPECT_EQ(Str(input->GetSelection()), "abc");
    // Inserting replaces the selection: "abc" is fully selected, so only "x" remains, and one
    // backspace empties the field.
    input->Insert(Text("x"));
    EXPECT_EQ(Str(input->get_value()), "x");
    input->DoBackspace();
    EXPECT_EQ(Str(input->get_value()), "");
}

TEST_F(InputTest, ATapSelectsHardwareTypingReachesTheValueAndReturnSubmitsOnce)
{
    Ref<UIInput> input = Field("name");
    Listen(input);
    TapForHardwareTyping(input->get_gameObject());
    EXPECT_TRUE(input->get_isSelected());
    EXPECT_TRUE(UICamera::textInputFocused);

    // All three characters arrive within one frame, yet each is inserted by itself and raises its
    // own change.
    GetInputManager()->GetInputString() = "neo";
    fingers.Frame();
    EXPECT_EQ(Str(input->get_value()), "neo");
    EXPECT_EQ(Count("Count"), 3u) << "one change per character";
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("name"))) << "not while selected";

    // Key 13 is Return. The key goes down for one frame and is released for the next, and the
    // submit must come once over both.
    GetInputManager()->SetKeyState(13, true);
    fingers.Frame();
    GetInputManager()->SetKeyState(13, false);
    fingers.Frame();
    EXPECT_EQ(Count("Inherited"), 1u);
    EXPECT_EQ(Str(PlayerPrefs::GetString(Text("name"))), "neo");
}

TEST_F(InputTest, TheKeyboardOpensWithTheValueMirrorsTypedTextAndDoneSubmitsOnce)
{
    Ref<UIInput> input = Field("name");
    input->keyboardType = 4;
    // Set while the field is unselected, so "ne" is stored under the key at once; the check
    // further down relies on that older value still being there.
    input->set_value(Text("ne"));
    Listen(input);
    // Taken as a baseline, so the later check counts only changes that come from the keyboard.
    const std::size_t changes = Count("Count");

    // The tap is spelled out here to look at the state between press and release: selected
    // already, keyboard not yet opened.
    const auto p = ScreenOf(input->get_gameObject());
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    ASSERT_TRUE(input->get_isSelected());
    EXPECT_EQ(s_Keyboard.opened, 0) << "the focus work waits a frame";
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    EXPECT_EQ(s_Keyboard.opened, 1);
    EXPECT_EQ(s_Keyboard.text, "ne");
    EXPECT_EQ(s_Keyboard.type, 4);
    EXPECT_EQ(s_Keyboard.placeholder, "Name...");
    EXPECT_FALSE(s_Keyboard.secure);
    EXPECT_FALSE(s_Keyboard.multiline);
    EXPECT_FALSE(s_Keyboard.inputHidden);

    // Until the shell shows it, the field waits and reads nothing.
    s_Keyboard.text = "nX";
    fingers.Frame();
    EXPECT_EQ(Str(input->get_value()), "ne");
    ProcessPendingKeyboardShow();
    ASSERT_TRUE(s_Keyboard.active);

    // The keyboard now being active, its whole text replaces the value, in one change for the
    // frame.
    s_Keyboard.text = "neo";
    fingers.Frame();
    EXPECT_EQ(Str(input->get_value()), "neo");
    EXPECT_EQ(Count("Count"), changes + 1);
    EXPECT_EQ(Str(PlayerPrefs::GetString(Text("name"))), "ne") << "not stored while selected";

    s_Keyboard.done = true;
    fingers.Frame();
    // The extra frame shows that the finished keyboard was dropped: were it read again, a second
    // submit would be counted.
    fingers.Frame();
    EXPECT_EQ(Count("Inherited"), 1u);
    EXPECT_FALSE(input->get_isSelected());
    EXPECT_EQ(UIInput::mKeyboard, nullptr);
    EXPECT_EQ(Str(PlayerPrefs::GetString(Text("name"))), "neo");
    EXPECT_EQ(Str(input->label->get_text()), "neo");
}

TEST_F(InputTest, ACancelledKeyboardDeselectsWithoutSubmitAndTheDefaultTextReturns)
{
    Ref<UIInput> input = Field("name");
    Listen(input);
    TapAndShowKeyboard(input->get_gameObject());
    ASSERT_TRUE(s_Keyboard.active);
    EXPECT_EQ(Str(input->label->get_text()), "");

    // A cancel reports done as well, so the field has to look at the canceled flag before treating
    // done as a submit.
    s_Keyboard.done = s_Keyboard.canceled = true;
    fingers.Frame();
    fingers.Frame();
    EXPECT_EQ(Count("Inherited"), 0u);
    EXPECT_FALSE(input->get_isSelected());
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("name")));
    EXPECT_EQ(Str(input->label->get_text()), "Name...");
    EXPECT_FLOAT_EQ(input->label->get_color().r, 0.5f);
}

TEST_F(InputTest, DeselectingClosesTheOpenKeyboard)
{
    Ref<UIInput> input = Field();
    TapAndShowKeyboard(input->get_gameObject());
    ASSERT_TRUE(s_Keyboard.active);
    input->RemoveFocus();
    // Closing is left to the next frame: the field hides the keyboard through the interface, which
    // clears the active flag, and forgets its keyboard object.
    fingers.Frame();
    EXPECT_FALSE(s_Keyboard.active);
    EXPECT_EQ(UIInput::mKeyboard, nullptr);
}

TEST_F(InputTest, APasswordOpensASecureSingleLineKeyboardOfTheDefaultType)
{
    Ref<UIInput> input = Field();
    input->inputType = UIInput::InputType::Password;
    // Asks for another type to show that a password field overrides it: the keyboard is opened
    // with type 0.
    input->keyboardType = 4;
    input->set_value(Text("abc"));
    TapAndShowKeyboard(input->get_gameObject());
    EXPECT_EQ(s_Keyboard.opened, 1);
    EXPECT_TRUE(s_Keyboard.secure);
    EXPECT_FALSE(s_Keyboard.autocorrection);
    EXPECT_FALSE(s_Keyboard.multiline);
    EXPECT_EQ(s_Keyboard.type, 0);
    EXPECT_EQ(s_Keyboard.text, "abc");

    s_Keyboard.text = "abcd";
    // The keyboard exchanges the plain text with the field; only the label is masked, now with
    // four marks for four characters.
    fingers.Frame();
    EXPECT_EQ(Str(input->get_value()), "abcd");
    EXPECT_EQ(Str(input->label->get_text()), "****");
}

// With the keyboard's own field hidden, the field keeps a one-character
// placeholder there: anything after it is typed, an empty text a backspace.
TEST_F(InputTest, AHiddenKeyboardFieldFeedsInsertAndBackspace)
{
    Ref<UIInput> input = Field();
    input->hideInput = true;
    input->inputType = UIInput::InputType::AutoCorrect;
    TapAndShowKeyboard(input->get_gameObject());
    EXPECT_TRUE(s_Keyboard.inputHidden);
    EXPECT_FALSE(s_Keyboard.autocorrection) << "no correction of a hidden field";
    // Read back from the fake rather than written out, so the test depends on its length of one
    // but not on which character it is.
    const std::string placeholder = s_Keyboard.text;
    ASSERT_EQ(placeholder.size(), 1u);

    for (const char* typed : {"a", "b"})
    {
        // Mimics one keystroke after the placeholder. The field takes what follows it and puts the
        // bare placeholder back, ready for the next one.
        s_Keyboard.text = placeholder + typed;
        fingers.Frame();
        EXPECT_EQ(s_Keyboard.text, placeholder) << "reset after each character";
    }
    EXPECT_EQ(Str(input->get_value()), "ab");
    // The user has deleted the placeholder itself, which the field reads as a backspace: "ab"
    // becomes "a".
    s_Keyboard.text = "";
    fingers.Frame();
    EXPECT_EQ(Str(input->get_value()), "a");
    EXPECT_EQ(input->get_cursorPosition(), 1) << "the caret is the field's own while hidden";
}

TEST_F(InputTest, LeavingAnEmptyFieldShowsTheDefaultTextInItsColour)
{
    Ref<UIInput> input = Field();
    Listen(input);
    Tap(input->get_gameObject());
    fingers.Frame();
    EXPECT_EQ(Str(input->label->get_text()), "") << "selected and empty shows nothing";

    // Losing focus is not a submit: no "Inherited" line appears, and the default text returns with
    // its grey.
    input->RemoveFocus();
    fingers.Frame();
    EXPECT_EQ(Count("Inherited"), 0u);
    EXPECT_FALSE(input->get_isSelected());
    EXPECT_EQ(Str(input->label->get_text()), "Name...");
    EXPECT_FLOAT_EQ(input->label->get_color().r, 0.5f);
}

TEST_F(InputTest, APasswordShowsOneMaskPerCharacter)
{
    Ref<UIInput> input = Field();
    input->inputType = UIInput::InputType::Password;
    input->set_value(Text("abc"));
    // The label follows set_value at once, with no frame in between and without the field being
    // selected.
    EXPECT_EQ(Str(input->label->get_text()), "***");
}

TEST_F(InputTest, AReturnBindingSkipsOneReleaseAfterASubmit)
{
    Ref<UIInput> input = Field();
    Ref<UIKeyBinding> binding = input->get_gameObject()->AddComponent<UIKeyBinding>();
    // The same key both submits the field and, through this binding, selects it; without a guard
    // the release after a submit would select the field again.
    binding->keyCode = OrvanEngine::KeyCode(13);
    binding->action = UIKeyBinding::Action::Select;
    // The binding needs a frame to start and notice that its own object carries an input.
    fingers.Frame();
    EXPECT_TRUE(binding->mIsInput);

    TapForHardwareTyping(input->get_gameObject());
    GetInputManager()->SetKeyState(13, true);
    fingers.Frame();
    EXPECT_TRUE(binding->mIgnoreUp) << "Return submitted the field";
    // Focus is dropped while the key is still down, so the coming release meets an unselected
    // field, the case in which the binding would act.
    input->RemoveFocus();
    fingers.Frame();
    GetInputManager()->SetKeyState(13, false);
    fingers.Frame();
    // A further frame passes so that a selection arriving late would still be caught by the check.
    fingers.Frame();
    EXPECT_FALSE(input->get_isSelected()) << "the first release does not select";
    EXPECT_FALSE(binding->mIgnoreUp);

    // This press falls on an unselected field and submits nothing, so the ignore flag stays clear
    // and its release selects.
    GetInputManager()->SetKeyState(13, true);
    fingers.Frame();
    GetInputManager()->SetKeyState(13, false);
    fingers.Frame();
    fingers.Frame();
    EXPECT_TRUE(input->get_isSelected()) << "the next one may";
}

TEST_F(InputTest, ASingleLineClampedLabelScrollsToKeepTheCaretInViewAndBack)
{
    Ref<UIInput> input = Field();
    TapForHardwareTyping(input->get_gameObject());
    // 20 block letters of 15 units do not fit the 200-unit label.
    GetInputManager()->GetInputString() = "abcdefghijklmnopqrst";
    fingers.Frame();
    ASSERT_EQ(Str(input->get_value()), "abcdefghijklmnopqrst");
    const std::string shown = Str(input->label->get_text());
    // At 15 units a letter, 13 letters take 195 units and 20 take 300, so the first letters have
    // to be left out of view.
    EXPECT_GT(UIInput::mDrawStart, 0);
    EXPECT_EQ(shown, std::string("abcdefghijklmnopqrst").substr(std::size_t(UIInput::mDrawStart)));
    EXPECT_EQ(shown.back(), 't') << "the caret's end stays in view";
    // Anchoring at the right keeps the end of the text, where the caret stands, against the
    // label's edge.
    EXPECT_EQ(input->label->get_pivot(), UIWidget::Pivot::Right);

    // Moving the caret updates the label without a frame step: the whole text starts at the first
    // letter again and the anchor returns to the left.
    input->set_cursorPosition(0);
    EXPECT_EQ(UIInput::mDrawStart, 0);
    EXPECT_EQ(Str(input->label->get_text()).front(), 'a') << "moving the caret before the first shown scrolls back";
    EXPECT_EQ(input->label->get_pivot(), UIWidget::Pivot::Left);
}
