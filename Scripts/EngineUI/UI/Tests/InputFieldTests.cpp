// The input field over a text in the DejaVu face on an overlay canvas, with
// an event system and a standalone input module: validation and content
// types; the keyboard path over the engine's keyboard glue with a stand-in
// of the shell's keyboard; the in-place path from key events queued for the
// GUI (the platform number set to one without an on-screen keyboard); the
// shown range, the caret blink and the caret and selection mesh.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/EventSystems/InputModules.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/LayoutElements.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <string>
#include <vector>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    namespace ES = OrvanEngine::EventSystems;

    namespace
    {
        // The shell's keyboard as the engine's glue sees it: configured
        // hidden, shown at the shell's next repaint.
        struct ShellKeyboard
        {
            // The text travels both ways: the field hands its own over when it opens the keyboard,
            // and the tests then write here to play the user's typing.
            std::string text;
            bool multiline = false;
            bool secure = false;
            // Set by the show callback and not by the configuring one, so an opened keyboard stays
            // inactive until the pending show is processed.
            bool active = false;
            bool done = false;
            bool canceled = false;
            // Counts configurations, so a test can prove that the in-place path never reached the
            // keyboard: the count stays 0 there.
            int opened = 0;
        };
        // The callbacks below are captureless lambdas used as plain function pointers, so what
        // they share has to live at namespace scope.
        ShellKeyboard s_Keyboard;

        // The entries are matched to the interface's members by position alone, so they must keep
        // its order. The three adjacent lambdas that return a bool would swap without a compile
        // error.
        const KeyboardInterface kShellKeyboard = {
            [](int, bool, bool multiline, bool secure, bool, const char* text, const char*) {
                s_Keyboard.multiline = multiline;
                s_Keyboard.secure = secure;
                s_Keyboard.text = text != nullptr ? text : "";
                // Clears how the previous session ended. Without this a second focus in the same
                // test would find the keyboard already done and end the edit at once.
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
            [](bool) {},
        };

        // A null string reads as the empty one, so an expectation can compare against "" without a
        // null check.
        std::string Str(const Scripting::StringRef& text) { return text == nullptr ? "" : Scripting::ToUTF8(text); }

        constexpr int kNoKeyboardPlatform = 2;
        // Bits of the event's modifiers, tested by the field as a mask, not key codes.
        constexpr int kShift = 1;
        constexpr int kControl = 2;

        class InputFieldTest : public LayoutTest
        {
        protected:
            InputFieldTest()
            {
                s_Keyboard = ShellKeyboard{};
                SetKeyboardInterface(&kShellKeyboard);
                // The GUI's event queue is one of the runtime statics the
                // player builds at start.
                RunInitCallbacks();
                // The queue is shared by the whole process; keys left there by an earlier test
                // would otherwise reach this test's field in its first frame.
                GetGUIEventManager()->Clear();
                // Null where the font file is not installed, which is why the test bodies start
                // with ORVAN_NEEDS_FONT.
                font = DejaVuFont();
                const Ref<OrvanEngine::GameObject> systemObject = UiTestScene::NewObject("event system");
                system = systemObject->AddComponent<ES::EventSystem>();
                // Forced active so that the module is chosen whatever devices the machine running
                // the tests reports.
                systemObject->AddComponent<ES::StandaloneInputModule>()->set_forceModuleActive(true);
                root = NewRect("canvas", nullptr, Vector2(400.0f, 400.0f));
                root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            }
            ~InputFieldTest() override { SetKeyboardInterface(nullptr); }

            // A 160 x 30 field whose text fills it but for 10 units each
            // side and 5 above and below.
            Ref<InputField> NewField(const char* name = "field")
            {
                const Ref<RectTransform> rect = NewRect(name, root, Vector2(160.0f, 30.0f));
                rect->set_anchoredPosition(Vector2(20.0f, 20.0f));
                rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
                rect->get_gameObject()->AddComponent<Image>();
                const Ref<RectTransform> textRect = NewRect("text", rect, Vector2(140.0f, 20.0f));
                textRect->set_anchoredPosition(Vector2(10.0f, 5.0f));
                textRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
                // The fixture keeps the label of the newest field only; a second NewField in one
                // test would replace it.
                label = textRect->get_gameObject()->AddComponent<Text>();
                label->set_font(font);
                label->set_fontSize(16);
                // Rich text is off so that every character typed is shown as it stands and none is
                // taken for markup.
                label->set_supportRichText(false);
                const Ref<InputField> field = rect->get_gameObject()->AddComponent<InputField>();
                field->set_textComponent(label);
                // Both listeners write to the one log, so a test can check the order of changes
                // and ends as well as their text.
                field->get_onValueChanged()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<Scripting::StringRef>>(
                    [](Scripting::StringRef text) { Events().push_back("changed:" + Str(text)); }));
                field->get_onEndEdit()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<Scripting::StringRef>>(
                    [](Scripting::StringRef text) { Events().push_back("end:" + Str(text)); }));
                return field;
            }

            // The scene steps first and the canvas callback follows, so rebuilds that hang on the
            // callback work from the text, caret and selection this step left. Checks on the label
            // or the caret mesh need a Frame after the change.
            void Frame(double seconds = 1.0 / 60.0)
            {
                scene.StepFrame(seconds);
                OrvanEngine::Canvas::SendWillRenderCanvases();
            }

            // Focused by script: the next frame's late update activates it.
            void Focus(const Ref<InputField>& field)
            {
                field->ActivateInputField();
                Frame();
                ProcessPendingKeyboardShow();
            }

            // Only queues the event. Several calls before one Frame are handled in that frame in
            // the order they were queued, and nothing changes before it.
            static void Key(int keyCode, char16_t character = 0, int modifiers = 0)
            {
                InputEvent event;
                event.type = 4;
                event.keyCode = std::uint16_t(keyCode);
                event.character = std::uint16_t(character);
                event.modifiers = modifiers;
                GetGUIEventManager()->QueueEvent(event);
            }
            // Sends one event per byte with the byte as both key code and character, so it suits
            // plain ASCII text only.
            static void Type(const char* text)
            {
                for (const char* c = text; *c != 0; ++c)
                    Key(*c, char16_t(*c));
            }

            Ref<OrvanEngine::Font> font;
            Ref<ES::EventSystem> system;
            Ref<RectTransform> root;
            Ref<Text> label;
        };

// A macro and not a helper function, because GTEST_SKIP returns from the function it stands in and
// has to leave the test body itself.
#define ORVAN_NEEDS_FONT()                                       \
    if (font == nullptr)                                         \
        GTEST_SKIP() << kFontFile << " is not installed";
    }

    TEST_F(InputFieldTest, ValidationAndLimitsShapeTheText)
    {
        ORVAN_NEEDS_FONT();
        const Ref<InputField> field = NewField();
        struct Case
        {
            InputField::ContentType type;
            std::int32_t limit;
            const char* in;
            const char* stored;
        };
        // The limit cuts the raw input before validation: with limit 3, "1a234" becomes "1a2" and
        // then "12", not "123". Otherwise each character is judged against those already kept, so
        // the second point of "-1.5.2" and the second @ of "a@b@c..d" drop out while what follows
        // them stays. A limit of 0 means no limit.
        const Case kCases[] = {
            {InputField::ContentType::Name, 0, "john o'neil", "John O'neil"},
            {InputField::ContentType::Name, 0, "ann  o''hara", "Ann O'hara"},
            {InputField::ContentType::IntegerNumber, 3, "1a234", "12"},
            {InputField::ContentType::Standard, 3, "abcdef", "abc"},
            {InputField::ContentType::DecimalNumber, 0, "-1.5.2", "-1.52"},
            {InputField::ContentType::IntegerNumber, 0, "1-2", "12"},
            {InputField::ContentType::Standard, 0, "a\nb\tc", "abc"},
            {InputField::ContentType::EmailAddress, 0, "a@b@c..d", "a@bc.d"},
            {InputField::ContentType::Alphanumeric, 0, "x_y 9", "xy9"},
        };
        for (const Case& c : kCases)
        {
            // Emptied first so that the text of the case before is not judged by the next type.
            // Type and limit come before the new text because the text is checked as it is set.
            field->set_text(Scripting::NewString(""));
            field->set_contentType(c.type);
            field->set_characterLimit(c.limit);
            field->set_text(Scripting::NewString(c.in));
            EXPECT_EQ(Str(field->get_text()), c.stored) << c.in;
        }
        // A later, lower limit keeps what is stored.
        field->set_contentType(InputField::ContentType::Standard);
        field->set_characterLimit(3);
        field->set_text(Scripting::NewString("abcdef"));
        field->set_characterLimit(2);
        EXPECT_EQ(Str(field->get_text()), "abc");
        // Nothing in front of a leading minus.
        field->set_characterLimit(0);
        field->set_contentType(InputField::ContentType::IntegerNumber);
        field->set_text(Scripting::NewString("-5"));
        // Validate answers with the character to insert, or 0 to refuse it. At position 2 the
        // digit follows "-5" and would make "-57".
        EXPECT_EQ(field->Validate(field->get_text(), 0, u'7'), 0);
        EXPECT_EQ(field->Validate(field->get_text(), 2, u'7'), u'7');
        // The log holds the changes from all the cases above, so it is emptied just before the one
        // call under test.
        Events().clear();
        field->set_text(Scripting::NewString("-5"));
        EXPECT_TRUE(Events().empty()) << "the same text raises nothing";
    }

    TEST_F(InputFieldTest, ContentTypesApplyTheirPresetsAndTurnCustomByHand)
    {
        ORVAN_NEEDS_FONT();
        const Ref<InputField> field = NewField();
        field->set_lineType(InputField::LineType::MultiLineNewline);
        EXPECT_EQ(field->get_contentType(), InputField::ContentType::Standard) << "a line type keeps Standard";
        // A content type brings its own line type: the integer preset puts the multi-line field
        // back to a single line.
        field->set_contentType(InputField::ContentType::IntegerNumber);
        EXPECT_EQ(field->get_lineType(), InputField::LineType::SingleLine);
        field->set_keyboardType(OrvanEngine::TouchScreenKeyboardType(1));
        EXPECT_EQ(field->get_contentType(), InputField::ContentType::Custom);
        // Choosing the type again leaves Custom and applies the whole preset once more, so the
        // keyboard type set by hand to 1 goes back to 4.
        field->set_contentType(InputField::ContentType::IntegerNumber);
        EXPECT_EQ(field->get_lineType(), InputField::LineType::SingleLine);
        EXPECT_EQ(field->get_inputType(), InputField::InputType::Standard);
        EXPECT_EQ(std::int32_t(field->get_keyboardType()), 4);
        EXPECT_EQ(field->get_characterValidation(), InputField::CharacterValidation::Integer);
        field->set_contentType(InputField::ContentType::Pin);
        EXPECT_EQ(field->get_inputType(), InputField::InputType::Password);

        // The setter gets false, so a getter that still answers true shows that the platform, not
        // the stored value, decided.
        field->set_shouldHideMobileInput(false);
        for (int platform : {0, 2, 8, 11, 13, 23, 31})
        {
            TestPlatform() = platform;
            // Names the platforms on which the getter returns the value set above; on the others
            // in the list it answers true whatever was set.
            const bool stored = platform == 8 || platform == 11 || platform == 23 || platform == 31;
            EXPECT_EQ(field->get_shouldHideMobileInput(), !stored) << "platform " << platform;
        }
    }

    TEST_F(InputFieldTest, TheKeyboardPathCopiesTheKeyboardEachFrame)
    {
        ORVAN_NEEDS_FONT();
        const Ref<InputField> field = NewField();
        field->set_text(Scripting::NewString("hi"));
        Focus(field);
        ASSERT_TRUE(field->get_isFocused());
        EXPECT_EQ(s_Keyboard.opened, 1);
        EXPECT_EQ(s_Keyboard.text, "hi");
        // Setting "hi" raised a change of its own, which must not count among those copied from
        // the keyboard.
        Events().clear();
        // The field reads the keyboard once a frame, so two texts written with a frame after each
        // give two changes; without the Frame between them the first would be lost.
        s_Keyboard.text = "hel";
        Frame();
        s_Keyboard.text = "hello";
        Frame();
        EXPECT_EQ(Events(), (std::vector<std::string>{"changed:hel", "changed:hello"}));
        s_Keyboard.done = true;
        Frame();
        // A second frame after the edit has ended, to show that a keyboard still reporting done
        // does not end it again. The count of one below depends on it.
        Frame();
        EXPECT_FALSE(field->get_isFocused());
        EXPECT_EQ(Events().back(), "end:hello");
        EXPECT_EQ(std::count(Events().begin(), Events().end(), "end:hello"), 1);

        // Cancelled: the text from before comes back, and the edit still ends.
        Focus(field);
        s_Keyboard.text = "xyz";
        Frame();
        EXPECT_EQ(Str(field->get_text()), "xyz");
        Events().clear();
        // A cancelled keyboard reports done as well. The field has to look at the cancel first, or
        // it would keep "xyz" and not go back to "hello".
        s_Keyboard.done = s_Keyboard.canceled = true;
        Frame();
        EXPECT_EQ(Str(field->get_text()), "hello");
        EXPECT_EQ(Events(), (std::vector<std::string>{"changed:hello", "end:hello"}));

        // A line feed on a submit-on-return field ends the edit with the
        // text before it; the keyboard's text is validated like typing.
        field->set_lineType(InputField::LineType::MultiLineSubmit);
        field->set_characterLimit(4);
        Focus(field);
        EXPECT_TRUE(s_Keyboard.multiline);
        Events().clear();
        // The text goes from "hello" to "ab" here, yet the list below has no change event: what
        // was cut at the line feed arrives with the end event alone.
        s_Keyboard.text = "ab\ncd";
        Frame();
        EXPECT_FALSE(field->get_isFocused());
        EXPECT_EQ(Str(field->get_text()), "ab");
        EXPECT_EQ(Events(), (std::vector<std::string>{"end:ab"}));
        field->set_lineType(InputField::LineType::MultiLineNewline);
        Focus(field);
        // The return turns into a line feed of its own, giving "ab", two line feeds and "cdefg";
        // the first four characters of that are kept.
        s_Keyboard.text = "ab\r\ncdefg";
        Frame();
        EXPECT_EQ(Str(field->get_text()), "ab\n\n") << "returns become line feeds, then the limit";
    }

    TEST_F(InputFieldTest, InPlaceKeysEditSelectAndCancel)
    {
        ORVAN_NEEDS_FONT();
        // Set before the focus, because the field picks between the keyboard and in-place editing
        // when it is activated.
        TestPlatform() = kNoKeyboardPlatform;
        const Ref<InputField> field = NewField();
        field->set_text(Scripting::NewString("hello"));
        Focus(field);
        ASSERT_TRUE(field->get_isFocused());
        EXPECT_EQ(s_Keyboard.opened, 0);
        // Focus selects everything, the caret at the start.
        EXPECT_EQ(field->get_selectionAnchorPosition(), 5);
        EXPECT_EQ(field->get_selectionFocusPosition(), 0);
        // One frame takes all three in turn: the caret goes to 0 and the selection collapses,
        // control+a selects all with the anchor at 5 and the focus at 0, and the shifted key then
        // moves the focus end only.
        Key(278, 0);
        Key('a', u'a', kControl);
        Key(278, 0, kShift);
        Frame();
        EXPECT_EQ(field->get_selectionAnchorPosition(), 5) << "shift+home keeps the anchor at the end";
        EXPECT_EQ(field->get_selectionFocusPosition(), 0);

        // Typing replaces the selection; escape restores and ends the edit.
        Events().clear();
        // Both characters arrive in one frame and still raise a change each. The first replaces
        // the whole selection, so the log shows "x" and then "xy".
        Type("xy");
        Frame();
        EXPECT_EQ(Str(field->get_text()), "xy");
        // Going back to "hello" counts as a change and is raised before the end, so a listener
        // that follows changes alone also ends up with the restored text.
        Key(27);
        Frame();
        EXPECT_FALSE(field->get_isFocused());
        EXPECT_EQ(Str(field->get_text()), "hello");
        EXPECT_EQ(Events(), (std::vector<std::string>{"changed:x", "changed:xy", "changed:hello", "end:hello"}));

        // Backspace at the start raises nothing; return ends a single line.
        Focus(field);
        // Focus has selected everything, so the caret is first moved to the start. Backspace on
        // the selection would delete all five letters instead of doing nothing.
        Key(278);
        Key(8);
        // Clearing here loses nothing, since the two keys are still waiting in the queue and are
        // handled in the frame below.
        Events().clear();
        Frame();
        EXPECT_TRUE(Events().empty());
        Key(279);
        Key(8);
        // An event with no key code and character 3, sent before the return. If it were inserted,
        // a second change would stand between "hell" and the end.
        Key(0, 3);
        Key(13, u'\r');
        Frame();
        EXPECT_EQ(Events(), (std::vector<std::string>{"changed:hell", "end:hell"})) << "no end-of-text on a single line";
    }

    TEST_F(InputFieldTest, TheClipboardAndTheLimitGuardWhatIsPasted)
    {
        ORVAN_NEEDS_FONT();
        TestPlatform() = kNoKeyboardPlatform;
        const Ref<InputField> field = NewField();
        field->set_text(Scripting::NewString("secret"));
        field->set_contentType(InputField::ContentType::Password);
        Focus(field);
        // A known text goes in first, so that an empty buffer afterwards proves the copy was
        // carried out and wrote nothing of the password.
        OrvanEngine::GUIUtility::set_systemCopyBuffer(Scripting::NewString("before"));
        Key('c', u'c', kControl);
        Frame();
        EXPECT_EQ(Str(OrvanEngine::GUIUtility::get_systemCopyBuffer()), "") << "a password copies nothing";
        field->DeactivateInputField();

        // At the limit, typing over a selection only deletes it.
        field->set_contentType(InputField::ContentType::Standard);
        field->set_characterLimit(3);
        field->set_text(Scripting::NewString("abcdef"));
        // Leaves "abc" one character over the limit. Selecting and deleting the "c" brings it to
        // 2, exactly the limit, so the "z" has no room and "ab" remains.
        field->set_characterLimit(2);
        Focus(field);
        Key(279);
        Key(276, 0, kShift);
        Type("z");
        Frame();
        EXPECT_EQ(Str(field->get_text()), "ab");

        // A single line takes no line break from a paste.
        field->set_characterLimit(0);
        field->set_text(Scripting::NewString(""));
        OrvanEngine::GUIUtility::set_systemCopyBuffer(Scripting::NewString("a\nb\tc"));
        // The field is still focused from the step before, so the paste needs no new Focus.
        Key('v', u'v', kControl);
        Frame();
        EXPECT_EQ(Str(field->get_text()), "abc");

        // A large paste with control characters and lone surrogates: only
        // what the limit allows, validated, lands.
        field->set_characterLimit(5);
        field->set_contentType(InputField::ContentType::IntegerNumber);
        field->set_text(Scripting::NewString(""));
        // The first three units are a lone surrogate, a control character and a letter, none of
        // which an integer field takes. They use up none of the limit, since five sevens still
        // land: a paste is counted by what is accepted, while a text that is set is cut first.
        std::u16string paste(1 << 20, u'7');
        paste[0] = 0xD800;
        paste[1] = 1;
        paste[2] = u'x';
        OrvanEngine::GUIUtility::set_systemCopyBuffer(Scripting::NewString(paste));
        Key('v', u'v', kControl);
        Frame();
        EXPECT_EQ(Str(field->get_text()), "77777");
        EXPECT_EQ(field->get_caretPosition(), 5);
        field->set_contentType(InputField::ContentType::Standard);
        field->set_characterLimit(0);
        field->set_text(Scripting::NewString(""));
        // Pastes the same buffer again into a Standard field without a limit: of 1048576 units
        // only the one control character is left out, which makes 1048575.
        Key('v', u'v', kControl);
        Frame();
        EXPECT_EQ(field->get_text()->GetLength(), (1 << 20) - 1) << "the control character is dropped, the rest kept";
        EXPECT_EQ(field->get_caretPosition(), (1 << 20) - 1);
        // More than the text generator lays out: the shown part stays
        // within what it laid out, and keys still work.
        EXPECT_LE(field->m_DrawEnd, field->get_cachedInputTextGenerator()->get_characterCountVisible());
        // Backspace removes one more character, giving 1048574. The shifted key then only selects,
        // so the length stays the same.
        Key(8);
        Key(276, 0, kShift);
        Frame();
        EXPECT_EQ(field->get_text()->GetLength(), (1 << 20) - 2);
        EXPECT_TRUE(field->get_hasTextSelection());
    }

    TEST_F(InputFieldTest, TheShownRangeKeepsTheCaretInView)
    {
        ORVAN_NEEDS_FONT();
        TestPlatform() = kNoKeyboardPlatform;
        const Ref<InputField> field = NewField();
        // Forty wide letters need far more than the 140 units of the label, so the field cannot
        // show them all.
        const std::string text(40, 'm');
        field->set_text(Scripting::NewString(text));
        Focus(field);
        Key(279);
        Frame();
        EXPECT_EQ(field->m_DrawEnd, 40);
        // An assertion that stops the test, because the character at m_DrawStart - 1 is read
        // further down and would be out of range at 0.
        ASSERT_GT(field->m_DrawStart, 0) << "scrolled";
        EXPECT_EQ(Str(label->get_text()), text.substr(std::size_t(field->m_DrawStart)));
        // The shown characters fit the width; one more would not.
        const auto characters = field->get_cachedInputTextGenerator()->get_characters();
        const float width = field->get_cachedInputTextGenerator()->get_rectExtents().width;
        float shown = 0.0f;
        // The generator's characters are indexed by the whole text and not by the shown part, so
        // m_DrawStart and m_DrawEnd can be used on them directly.
        for (std::int32_t i = field->m_DrawStart; i < field->m_DrawEnd; ++i)
            shown += (*characters)[i].charWidth;
        EXPECT_LE(shown, width);
        EXPECT_GT(shown + (*characters)[field->m_DrawStart - 1].charWidth, width);
        // Moved left of the shown part, the caret becomes its first character.
        Key(278);
        Frame();
        EXPECT_EQ(field->m_DrawStart, 0);

        // A password shows its mask; an empty text shows the placeholder.
        const Ref<RectTransform> hintRect =
            NewRect("hint", OrvanEngine::CastAs<RectTransform>(field->get_transform()), Vector2(140.0f, 20.0f));
        hintRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<Text> hint = hintRect->get_gameObject()->AddComponent<Text>();
        field->set_placeholder(hint);
        field->set_contentType(InputField::ContentType::Password);
        // A mask of the test's own choice, so that the label shows the setting is used and not a
        // built-in character.
        field->set_asteriskChar(u'#');
        field->set_text(Scripting::NewString("abc"));
        Frame();
        EXPECT_EQ(Str(label->get_text()), "###");
        EXPECT_FALSE(hint->get_enabled());
        field->set_text(Scripting::NewString(""));
        Frame();
        EXPECT_EQ(Str(label->get_text()), "");
        EXPECT_TRUE(hint->get_enabled());
    }

    TEST_F(InputFieldTest, TheCaretBlinksByItsRateAndSelectionsDrawPerLine)
    {
        ORVAN_NEEDS_FONT();
        TestPlatform() = kNoKeyboardPlatform;
        const Ref<InputField> field = NewField();
        field->set_text(Scripting::NewString("abc"));
        // A rate of 0 turns blinking off; the loop below watches 60 frames, a full second, for the
        // caret to vanish.
        field->set_caretBlinkRate(0.0f);
        Focus(field);
        // Drops the selection made by the focus. The mesh would otherwise hold a selection quad,
        // which has four vertices too.
        Key(279);
        for (int i = 0; i < 60; ++i)
        {
            Frame();
            ASSERT_TRUE(field->m_CaretVisible) << "frame " << i;
        }
        ASSERT_NE(field->m_Mesh, nullptr);
        EXPECT_EQ(field->m_Mesh->get_vertexCount(), 4) << "one caret quad";
        field->set_caretBlinkRate(1.0f);
        // Restarts the blink, so the time counts from here. At one blink a second the caret hides
        // after 0.5 s, about 30 frames of 1/60 s, and the 40 allowed leave some slack.
        field->SetCaretVisible();
        bool hidden = false;
        for (int i = 0; i < 40 && !hidden; ++i)
        {
            Frame();
            hidden = !field->m_CaretVisible;
        }
        EXPECT_TRUE(hidden) << "half a period after the restart";
        // One more frame, so that the mesh is surely rebuilt after the flag changed.
        Frame();
        EXPECT_EQ(field->m_Mesh->get_vertexCount(), 0) << "no caret while hidden";

        // Three lines selected: one quad each.
        field->DeactivateInputField();
        field->set_lineType(InputField::LineType::MultiLineNewline);
        // Tall enough for three lines at size 16; in the old height of 20 they would not all be
        // shown and the quad count would fall short.
        label->GetComponent<RectTransform>()->set_sizeDelta(Vector2(140.0f, 80.0f));
        field->set_text(Scripting::NewString("ab\ncd\nef"));
        Focus(field);
        Frame();
        // Three quads of four vertices. The line feeds add none, and no caret is drawn beside a
        // selection.
        EXPECT_EQ(field->m_Mesh->get_vertexCount(), 12);
        // The caret object sits beside the text, out of the layout.
        const Ref<RectTransform> caret = field->m_CaretRectTransform;
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->get_parent(), label->get_transform()->get_parent());
        EXPECT_EQ(Ref<OrvanEngine::Transform>(caret), label->get_transform()->get_parent()->GetChild(0)) << "the first child";
        // Left out so that a layout group on the parent gives the caret no slot of its own.
        EXPECT_TRUE(caret->GetComponent<LayoutElement>()->get_ignoreLayout());
    }

    namespace
    {
        // The screen point at (u, v) of the field's text rectangle (0 to 1
        // across it; outside for values beyond).
        Vector2 OnText(const Ref<Text>& label, float u, float v)
        {
            auto corners = Scripting::ArrayRef<OrvanEngine::Vector3>::New(4);
            label->get_rectTransform()->GetWorldCorners(corners);
            return Vector2(corners[0].x + (corners[2].x - corners[0].x) * u, corners[0].y + (corners[2].y - corners[0].y) * v);
        }
    }

    TEST_F(InputFieldTest, PressesPlaceTheCaretOnceFocusedAndDragsStepOutside)
    {
        ORVAN_NEEDS_FONT();
        TestPlatform() = kNoKeyboardPlatform;
        const Ref<InputField> field = NewField();
        field->set_text(Scripting::NewString(std::string(40, 'm')));
        // Sends the press through the event system's handler call, as a real one would go, and
        // returns its data so that a drag can carry on from the same press.
        const auto press = [&](Vector2 at) {
            const Ref<ES::PointerEventData> data = ES::PointerEventData::New(system);
            data->button = ES::PointerEventData::InputButton::Left;
            data->position = at;
            ES::ExecuteEvents::Execute<ES::IPointerDownHandler>(field->get_gameObject(), data,
                                                                ES::ExecuteEvents::get_pointerDownHandler());
            return data;
        };
        // The first press only focuses; the next one places the caret.
        press(OnText(label, 0.25f, 0.5f));
        Frame();
        ASSERT_TRUE(field->get_isFocused());
        EXPECT_TRUE(field->get_hasTextSelection()) << "focus selected everything";
        // The caret is placed during the press itself, so the checks follow without a Frame.
        press(OnText(label, 0.25f, 0.5f));
        EXPECT_FALSE(field->get_hasTextSelection());
        const std::int32_t placed = field->get_caretPosition();
        EXPECT_GT(placed, 0);
        EXPECT_LT(placed, 40);

        // Dragged left of the text: the selection grows a character every
        // 0.05 s of real time while the pointer stays out, then stops.
        Key(279);
        Frame();
        ASSERT_GT(field->m_DrawStart, 0);
        // A press at the right edge of the scrolled text puts the caret behind the last letter,
        // which fixes the anchor at 40 for the whole drag.
        const Ref<ES::PointerEventData> drag = press(OnText(label, 1.0f, 0.5f));
        field->OnBeginDrag(drag);
        drag->position = OnText(label, -0.2f, 0.5f);
        field->OnDrag(drag);
        // Read after OnDrag, so that whatever the drag event itself moved is not counted as a
        // step.
        const std::int32_t first = field->get_selectionFocusPosition();
        for (int i = 0; i < 4; ++i)
            Frame(0.03);
        // Four frames of 0.03 s make 0.12 s, which holds two steps of 0.05 s but not a third.
        EXPECT_EQ(field->get_selectionFocusPosition(), first - 2);
        EXPECT_EQ(field->get_selectionAnchorPosition(), 40);
        field->OnEndDrag(drag);
        // Gives a step that was already waiting the chance to finish before the resting position
        // is read.
        Frame(0.03);
        const std::int32_t stopped = field->get_selectionFocusPosition();
        for (int i = 0; i < 4; ++i)
            Frame(0.03);
        EXPECT_EQ(field->get_selectionFocusPosition(), stopped);
    }
}
