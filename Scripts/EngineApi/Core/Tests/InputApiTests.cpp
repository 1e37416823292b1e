// Input, touches, the on-screen keyboard's platform rule, preferences and
// random numbers through the real internal calls.

#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Tests/Support/TempAppHomeTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

using OrvanEngine::IMECompositionMode;
using OrvanEngine::Input;
using OrvanEngine::KeyCode;
using OrvanEngine::PlayerPrefs;
using OrvanEngine::Random;
// The engine has a native keyboard record of the same name.
using ScriptKeyboard = OrvanEngine::TouchScreenKeyboard;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using Scripting::Ref;

namespace
{
    class InputApiTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first, since the input manager is produced and installed
            // in the environment it prepares.
            SceneScriptTest::SetUp();
            m_Input = static_cast<InputManager*>(ProduceObjectOfClass(InputManager::kClassID));
            ASSERT_NE(m_Input, nullptr);
            // The static Input calls take no manager argument and look up the global one.
            // Installing this object lets a test set state through m_Input and read it back
            // through the script API.
            SetGlobalManager(ManagerContext::kInputManager, m_Input);
            // Touches are kept outside the input manager, so a fresh manager alone would not clear
            // them. The touch count of 0 expected below depends on this reset.
            ResetTouchState();
        }

        InputManager* m_Input = nullptr;
    };
}

TEST_F(InputApiTest, KeysAndButtonsShareOneCodeSpace)
{
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    // One code above the accepted range and one below it. KeyCode::None is accepted and simply
    // reads as not pressed.
    for (const std::int32_t code : {570, -1})
    {
        EXPECT_EQ(Raised([&] { Input::GetKey(static_cast<KeyCode>(code)); }), "ArgumentException: Invalid KeyCode enum.");
        EXPECT_EQ(Raised([&] { Input::GetKeyUp(static_cast<KeyCode>(code)); }),
                  "ArgumentException: Invalid KeyCode enum.");
    }
    EXPECT_EQ(Raised([] { Input::GetMouseButton(7); }), "ArgumentException: Invalid mouse button index.");

    // A single state change is enough for both the held and the just-pressed queries. Mouse button
    // 0 and KeyCode::Mouse0 read the same entry, so their answers can't differ.
    m_Input->SetKeyState(static_cast<int>(KeyCode::Mouse0), true);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetMouseButton(0), Input::GetKey(KeyCode::Mouse0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(InputApiTest, AxesOfOneNameGiveTheLargestMagnitude)
{
    InputAxis gentle("Swing");
    gentle.SetValue(0.3f);
    InputAxis strong("Swing");
    strong.SetValue(-0.7f);
    // The axis is copied into the list, so its value has to be set before this line.
    m_Input->GetAxes().push_back(gentle);
    m_Input->GetAxes().push_back(strong);
    // Magnitudes 0.3 and 0.7 are compared, but the winner is returned with its sign, giving -0.7.
    // Taking the plain maximum would give 0.3. An unknown name gives 0 and raises nothing.
    EXPECT_FLOAT_EQ(Input::GetAxis(Scripting::NewString("Swing")), -0.7f);
    EXPECT_EQ(Input::GetAxis(Scripting::NewString("Nobody")), 0.0f);
}

TEST_F(InputApiTest, PointerValuesComeThroughZeroedLocals)
{
    m_Input->SetMousePosition(Vector2f(3.0f, 4.0f));
    const Vector3 position = Input::get_mousePosition();
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_EQ(position.y, 4.0f);
    // The native position has only x and y, so z keeps the zero it started with.
    EXPECT_EQ(position.z, 0.0f);
    Input::set_compositionCursorPos(Vector2(5.0f, 6.0f));
    EXPECT_EQ(m_Input->GetCompositionCursorPos(), Vector2f(5.0f, 6.0f));
    Input::set_imeCompositionMode(IMECompositionMode::Off);
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 2);
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());

    EXPECT_EQ(Input::get_touchCount(), 0);
    // With no touches the index passed is 0, equal to the count, which is the first index out of
    // bounds.
    EXPECT_EQ(Raised([] { Input::GetTouch(Input::get_touchCount()); }), "ArgumentException: Index out of bounds.");
}

TEST(TouchRecordTest, EveryFieldKeepsItsPlaceInTheNativeRecord)
{
    ::Touch native{};
    // The values differ between neighbouring fields, so a shifted or swapped field shows up. The
    // fractions are exact in binary, which allows plain equality after the copy.
    native.fingerId = 7;
    native.position = Vector2f(1.0f, 2.0f);
    native.rawPosition = Vector2f(3.0f, 4.0f);
    native.deltaPosition = Vector2f(5.0f, 6.0f);
    native.deltaTime = 0.25f;
    native.tapCount = 2;
    native.phase = 3;
    native.type = 2;
    native.pressure = 0.5f;
    native.maximumPossiblePressure = 6.5f;
    native.radius = 11.0f;
    native.radiusVariance = 1.5f;
    native.altitudeAngle = 0.75f;
    native.azimuthAngle = 1.25f;
    OrvanEngine::Touch script{};
    // Both copies below move whole records, so a field added on one side only must stop the build.
    static_assert(sizeof(script) == sizeof(native));
    std::memcpy(&script, &native, sizeof(script));
    EXPECT_EQ(script.get_fingerId(), 7);
    EXPECT_TRUE(script.get_position() == Vector2(1.0f, 2.0f));
    EXPECT_TRUE(script.rawPosition == Vector2(3.0f, 4.0f));
    EXPECT_TRUE(script.deltaPosition == Vector2(5.0f, 6.0f));
    EXPECT_EQ(script.deltaTime, 0.25f);
    EXPECT_EQ(script.get_tapCount(), 2);
    // The enums are compared by meaning: native phase 3 has to read as Ended and native type 2 as
    // Stylus.
    EXPECT_EQ(script.get_phase(), OrvanEngine::TouchPhase::Ended);
    EXPECT_EQ(script.get_type(), OrvanEngine::TouchType::Stylus);
    EXPECT_EQ(script.pressure, 0.5f);
    EXPECT_EQ(script.maximumPossiblePressure, 6.5f);
    EXPECT_EQ(script.radius, 11.0f);
    EXPECT_EQ(script.radiusVariance, 1.5f);
    EXPECT_EQ(script.altitudeAngle, 0.75f);
    EXPECT_EQ(script.azimuthAngle, 1.25f);
    ::Touch back{};
    // Copying back and comparing bytes also covers whatever the accessors above would not show.
    // The cast to void* marks the raw write over a class object as intended.
    std::memcpy(static_cast<void*>(&back), &script, sizeof(back));
    EXPECT_EQ(std::memcmp(&back, &native, sizeof(back)), 0);
}

TEST(TouchScreenKeyboardTest, SupportFollowsThePlatformCode)
{
    std::set<int> supported;
    // The scan runs past both ends of the expected codes. Comparing whole sets catches a platform
    // wrongly accepted as well as one wrongly refused.
    for (int code = -1; code < 64; ++code)
    {
        if (ScriptKeyboard::IsSupportedOnPlatform(code))
            supported.insert(code);
    }
    EXPECT_EQ(supported, (std::set<int>{8, 11, 21, 23, 26, 30, 31}));
    EXPECT_TRUE(ScriptKeyboard::get_isSupported());
}

namespace
{
    // The shell keyboard's last configuration and its state.
    struct ShellKeyboard
    {
        std::string configured;
        std::string text;
        bool shown = false;
        bool hidden = false;
    };
    ShellKeyboard s_Shell;

    // The entries are matched to KeyboardInterface by position, so their order must follow its
    // members. The lambdas capture nothing and share their state through s_Shell.
    const KeyboardInterface kShellKeyboard = {
        [](int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
           const char* placeholder) {
            // The flags become letters so that one string shows them all. Type 3 with
            // autocorrection, no multiline, secure and alert gives "3as!", followed by a space and
            // the placeholder.
            s_Shell.configured = std::to_string(type) + (autocorrection ? "a" : "") + (multiline ? "m" : "") +
                                 (secure ? "s" : "") + (alert ? "!" : "") + " " + placeholder;
            s_Shell.text = text != nullptr ? text : "";
        },
        [] {},
        [] { s_Shell.shown = true; },
        [] { s_Shell.shown = false; },
        [](const char* text) { s_Shell.text = text; },
        [] { return s_Shell.text; },
        [] { return s_Shell.shown; },
        [] { return false; },
        [] { return false; },
        [](bool hidden) { s_Shell.hidden = hidden; },
    };
}

TEST(TouchScreenKeyboardTest, AScriptKeyboardDrivesTheShellKeyboardUntilReleased)
{
    s_Shell = ShellKeyboard{};
    // The interface is set for the whole process, so the test takes it out again at its end.
    SetKeyboardInterface(&kShellKeyboard);
    Ref<ScriptKeyboard> keyboard =
        ScriptKeyboard::Open(Scripting::NewString("héllo"), OrvanEngine::TouchScreenKeyboardType(3), true, false,
                                  true, true, Scripting::NewString("hint"));
    EXPECT_EQ(s_Shell.configured, "3as! hint");
    // The accented letter takes more than one byte in UTF-8, so this also checks the conversion to
    // a managed string and back.
    EXPECT_EQ(Scripting::ToUTF8(keyboard->get_text()), "héllo");
    EXPECT_FALSE(keyboard->get_active()) << "shown at the next repaint";
    // Open configures the shell keyboard at once but only queues the showing. This call does what
    // the next repaint would do, and until then get_active answers false.
    ProcessPendingKeyboardShow();
    EXPECT_TRUE(keyboard->get_active());
    keyboard->set_text(Scripting::NewString("bye"));
    EXPECT_EQ(s_Shell.text, "bye");
    ScriptKeyboard::set_hideInput(true);
    EXPECT_TRUE(s_Shell.hidden);
    keyboard->set_active(false);
    EXPECT_FALSE(s_Shell.shown);

    keyboard->set_active(true);
    // Finalize runs twice to show that a second release does no harm. Afterwards the script object
    // is cut off from the shell: its text reads as empty, and "ignored" never replaces "bye".
    keyboard->Finalize();
    keyboard->Finalize();
    EXPECT_FALSE(keyboard->get_active()) << "a released keyboard answers false";
    EXPECT_EQ(Scripting::ToUTF8(keyboard->get_text()), "");
    keyboard->set_text(Scripting::NewString("ignored"));
    EXPECT_EQ(s_Shell.text, "bye");
    // The hide setting is static and belongs to no single keyboard, so releasing one doesn't
    // restore it. It is put back while the shell interface can still receive the call.
    ScriptKeyboard::set_hideInput(false);
    SetKeyboardInterface(nullptr);
}

namespace
{
    // Each test gets an app home of its own, so real preferences stay
    // untouched.
    class PlayerPrefsApiTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            SceneScriptTest::SetUp();
            m_Home.SetUp();
        }
        void TearDown() override
        {
            // Teardown runs in the reverse order of SetUp, so the temporary home goes before the
            // scene environment.
            m_Home.TearDown();
            SceneScriptTest::TearDown();
        }

        static Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

    private:
        // The temporary home comes as a test fixture, but this class already has a fixture as its
        // base, so it holds one as a member. TestBody is pure virtual in testing::Test and needs a
        // body before an object can be made, and the using lines make the protected methods
        // callable from outside.
        struct Home : TempAppHomeTest
        {
            void TestBody() override {}
            using TempAppHomeTest::SetUp;
            using TempAppHomeTest::TearDown;
        } m_Home;
    };
}

TEST_F(PlayerPrefsApiTest, SavedValuesSurviveARestartOfTheStore)
{
    PlayerPrefs::SetInt(Text("volume"), 11);
    PlayerPrefs::SetFloat(Text("gain"), 0.5f);
    PlayerPrefs::SetString(Text("preset"), Text("warm"));
    PlayerPrefs::Save();
    // The reset plays the part of a restart. The values read below have to come from what Save
    // stored.
    NSUserDefaults::resetStandardUserDefaults();

    EXPECT_EQ(PlayerPrefs::GetInt(Text("volume")), 11);
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("gain")), 0.5f);
    EXPECT_EQ(ScriptingStringToUTF8(PlayerPrefs::GetString(Text("preset")).Get()), "warm");
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("volume")));
    PlayerPrefs::DeleteKey(Text("volume"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("volume")));
    // The key was just deleted, so the caller's default of 4 comes back instead of the old 11.
    EXPECT_EQ(PlayerPrefs::GetInt(Text("volume"), 4), 4);
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("gain")));
}

TEST_F(PlayerPrefsApiTest, KeysShareAcrossAtAndUnderscoreAndKindsDoNotMix)
{
    // Both spellings lead to one stored entry, so a script that uses "a@b" and "a_b" as separate
    // keys would overwrite its own value.
    PlayerPrefs::SetInt(Text("a@b"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("a_b")), 5);
    PlayerPrefs::SetString(Text("name"), Text("text"));
    // A value of another kind counts as absent: the text reads as 0, and the integer under "a@b"
    // reads as an empty string. Neither read raises or converts.
    EXPECT_EQ(PlayerPrefs::GetInt(Text("name")), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("name")), 0.0f);
    EXPECT_EQ(ScriptingStringToUTF8(PlayerPrefs::GetString(Text("a@b")).Get()), "");
    EXPECT_EQ(ScriptingStringToUTF8(PlayerPrefs::GetString(Text("missing"), Text("fallback")).Get()), "fallback");
}

TEST(RandomApiTest, SeedsReplayAndIntegerRangesExcludeTheirEnd)
{
    // One draw takes eight integers and then one float, cut to an integer so the list compares
    // exactly. Both kinds of Range are thus covered by the replay.
    auto draw = [] {
        std::vector<std::int32_t> values;
        for (int i = 0; i < 8; ++i)
            values.push_back(Random::Range(0, 1000));
        values.push_back(static_cast<std::int32_t>(Random::Range(0.0f, 1000.0f)));
        return values;
    };
    Random::set_seed(42);
    const std::vector<std::int32_t> first = draw();
    Random::set_seed(42);
    EXPECT_EQ(draw(), first);

    // The bounds below would also hold if 10 never came up, so this records that the start of a
    // reversed range is really reachable. With even draws, missing one of ten values 500 times in
    // a row is practically impossible.
    bool sawTen = false;
    for (int i = 0; i < 500; ++i)
    {
        const std::int32_t up = Random::Range(0, 10);
        EXPECT_GE(up, 0);
        EXPECT_LT(up, 10);
        // The first argument is included and the second excluded in either direction: (0, 10)
        // gives 0 to 9, and (10, 0) gives 10 down to 1.
        const std::int32_t down = Random::Range(10, 0);
        EXPECT_GT(down, 0);
        EXPECT_LE(down, 10);
        sawTen = sawTen || down == 10;
    }
    EXPECT_TRUE(sawTen);

    // This is a copy, so later draws leave it unchanged. An empty integer range returns its start
    // without drawing, while a float range with equal ends still advances the generator. Changing
    // either would shift every later number of a seeded sequence.
    const EngineRandomState before = GetEngineRandomState();
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(std::memcmp(&before, &GetEngineRandomState(), sizeof(before)), 0);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    EXPECT_NE(std::memcmp(&before, &GetEngineRandomState(), sizeof(before)), 0);
}

// Native code reads both records by address: each registered field sits at
// its fixed offset.
TEST(TouchRecordTest, RegisteredFieldsSitAtTheirOffsets)
{
    struct Case
    {
        const char* name;
        // Offsets count from the first byte after the object header, in the order the fields are
        // registered.
        std::vector<std::size_t> offsets;
    };
    // In Touch, the steps from 4 to 12, 20 and 28 are the three two-float vectors of 8 bytes each.
    // The other fields take 4 bytes apiece.
    const Case cases[] = {
        {"Touch", {0, 4, 12, 20, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64}},
        {"TouchScreenKeyboard_InternalConstructorHelperArguments", {0, 4, 8, 12, 16}},
    };
    const ScriptingImagePtr engine = LoadScriptingAssembly("OrvanEngine");
    for (const Case& test : cases)
    {
        const ScriptingClassPtr klass = ScriptingClassFromName(engine, "OrvanEngine", test.name);
        ASSERT_NE(klass, nullptr) << test.name;
        std::vector<ScriptingFieldPtr> fields;
        GetScriptingClassFields(klass, fields);
        // The loop pairs fields and offsets by index, so a differing count has to end the test
        // before it reads past the table.
        ASSERT_EQ(fields.size(), test.offsets.size()) << test.name;
        // The runtime counts field offsets from the start of the object, so the header size is
        // added to each table entry.
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(ScriptingFieldGetOffset(fields[i]), kScriptingObjectHeaderSize + test.offsets[i])
                << test.name << "." << ScriptingFieldGetName(fields[i]);
    }
}
