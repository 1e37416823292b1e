#include "Runtime/Mono/InternalCalls.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Tests/Support/TempAppHomeTest.h"

#include <cstdint>
#include <string>

namespace
{
    using MonoTests::Raised;

    InternalCallSite& Site(const char* className, const char* method)
    {
        InternalCallSite* found = FindEngineInternalCallSite(className, method);
        EXPECT_NE(found, nullptr) << className << "::" << method;
        return *found;
    }

    class InputBindingsTest : public MonoManagerTest
    {
    protected:
        void SetUp() override
        {
            MonoManagerTest::SetUp();
            m_Input = static_cast<InputManager*>(ProduceObjectOfClass(InputManager::kClassID));
            ASSERT_NE(m_Input, nullptr);
            SetGlobalManager(ManagerContext::kInputManager, m_Input);
            ResetTouchState();
        }

        bool Key(const char* method, std::int32_t code) { return Site("OrvanEngine.Input", method).Call<std::int32_t>(code) != 0; }

        InputManager* m_Input = nullptr;
    };
}

TEST_F(InputBindingsTest, KeyCodesAndMouseButtonsAreRangeChecked)
{
    EXPECT_FALSE(Key("GetKeyInt", 0));
    EXPECT_FALSE(Key("GetKeyInt", 569));
    for (const std::int32_t code : {570, -1})
    {
        for (const char* method : {"GetKeyInt", "GetKeyDownInt", "GetKeyUpInt"})
            EXPECT_EQ(Raised([&] { Key(method, code); }), "ArgumentException: Invalid KeyCode enum.") << method << code;
    }
    for (const std::int32_t button : {7, -1})
    {
        for (const char* method : {"GetMouseButton", "GetMouseButtonDown", "GetMouseButtonUp"})
            EXPECT_EQ(Raised([&] { Key(method, button); }), "ArgumentException: Invalid mouse button index.")
                << method << button;
    }
}

TEST_F(InputBindingsTest, PressAndReleaseWithinOneFrameStillReads)
{
    m_Input->SetKeyState(97, true);
    m_Input->SetKeyState(97, false);
    EXPECT_TRUE(Key("GetKeyInt", 97));
    EXPECT_TRUE(Key("GetKeyDownInt", 97));
    EXPECT_TRUE(Key("GetKeyUpInt", 97));
    m_Input->EndFrame();
    EXPECT_FALSE(Key("GetKeyInt", 97));

    // Mouse buttons share the key space from 323 up.
    m_Input->SetKeyState(kMouseButtonKeyCode + 2, true);
    EXPECT_TRUE(Key("GetMouseButton", 2));
    EXPECT_TRUE(Key("GetMouseButtonDown", 2));
    EXPECT_FALSE(Key("GetMouseButtonUp", 2));
    EXPECT_FALSE(Key("GetMouseButton", 1));
}

TEST_F(InputBindingsTest, PointerTextAndTouchQueries)
{
    m_Input->SetMousePosition(Vector2f(3.0f, 4.0f));
    Vector3f position(9.0f, 9.0f, 9.0f);
    Site("OrvanEngine.Input", "INTERNAL_get_mousePosition").Call<void>(&position);
    EXPECT_EQ(position, Vector3f(3.0f, 4.0f, 0.0f));

    Vector2f cursor(5.0f, 6.0f);
    Site("OrvanEngine.Input", "INTERNAL_set_compositionCursorPos").Call<void>(&cursor);
    EXPECT_EQ(m_Input->GetCompositionCursorPos(), cursor);
    Site("OrvanEngine.Input", "set_imeCompositionMode").Call<void>(std::int32_t(2));
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 2);
    m_Input->GetInputString() = "typed";
    EXPECT_EQ(ScriptingStringToUTF8(Site("OrvanEngine.Input", "get_inputString").Call<ScriptingStringPtr>()), "typed");

    EXPECT_EQ(Site("OrvanEngine.Input", "get_mousePresent").Call<std::int32_t>(), 0);
    EXPECT_EQ(Site("OrvanEngine.Input", "get_touchSupported").Call<std::int32_t>(), 1);
    const std::int32_t count = Site("OrvanEngine.Input", "get_touchCount").Call<std::int32_t>();
    EXPECT_EQ(count, 0);
    Touch touch{};
    for (const std::int32_t index : {count, -1})
        EXPECT_EQ(Raised([&] { Site("OrvanEngine.Input", "INTERNAL_CALL_GetTouch").Call<void>(index, &touch); }),
                  "ArgumentException: Index out of bounds.");
}

TEST(RandomBindings, SeedFillsTheStateByTheMultiplierFormula)
{
    Site("OrvanEngine.Random", "set_seed").Call<void>(std::int32_t(0));
    const EngineRandomState& state = GetEngineRandomState();
    EXPECT_EQ(state.words[0], 0u);
    EXPECT_EQ(state.words[1], 1u);
    EXPECT_EQ(state.words[2], 1812433254u);
    EXPECT_EQ(state.words[3], 1900727103u);
}

TEST(RandomBindings, IntegerRangesStayInsideAndEqualBoundsDoNotDraw)
{
    InternalCallSite& range = Site("OrvanEngine.Random", "RandomRangeInt");
    Site("OrvanEngine.Random", "set_seed").Call<void>(std::int32_t(7));
    const EngineRandomState before = GetEngineRandomState();
    EXPECT_EQ(range.Call<std::int32_t>(5, 5), 5);
    EXPECT_EQ(GetEngineRandomState().words[3], before.words[3]);

    for (int i = 0; i < 200; ++i)
    {
        const std::int32_t down = range.Call<std::int32_t>(10, 0);
        EXPECT_GE(down, 1);
        EXPECT_LE(down, 10);
        const std::int32_t up = range.Call<std::int32_t>(-3, 4);
        EXPECT_GE(up, -3);
        EXPECT_LT(up, 4);
    }
    // The whole int range: the span only fits unsigned.
    const std::int32_t wide = range.Call<std::int32_t>(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(RandomBindings, FloatRangeReachesItsSecondArgumentAndStaysInside)
{
    InternalCallSite& range = Site("OrvanEngine.Random", "Range");
    // A draw whose low 23 bits are all zero weighs nothing: the second argument.
    EngineRandomState& state = GetEngineRandomState();
    state.words[0] = state.words[1] = state.words[2] = state.words[3] = 0;
    EXPECT_EQ(range.Call<float>(1.0f, 2.0f), 2.0f);

    Site("OrvanEngine.Random", "set_seed").Call<void>(std::int32_t(12345));
    for (int i = 0; i < 500; ++i)
    {
        const float value = range.Call<float>(-1.0f, 3.0f);
        EXPECT_GE(value, -1.0f);
        EXPECT_LE(value, 3.0f);
    }
}

// Each test gets an app home of its own, so the real preferences stay untouched.
class PlayerPrefsBindingsTest : public MonoManagerTest
{
protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        m_Home.SetUp();
    }
    void TearDown() override
    {
        m_Home.TearDown();
        MonoManagerTest::TearDown();
    }

private:
    struct Home : TempAppHomeTest
    {
        void TestBody() override {}
        using TempAppHomeTest::SetUp;
        using TempAppHomeTest::TearDown;
    } m_Home;
};

TEST_F(PlayerPrefsBindingsTest, ValuesRoundTripAndMissingKeysGiveTheDefault)
{
    const char* kPrefs = "OrvanEngine.PlayerPrefs";
    ScriptingStringPtr key = NewScriptingString("volume");
    EXPECT_EQ(Site(kPrefs, "GetInt").Call<std::int32_t>(key, std::int32_t(4)), 4);
    EXPECT_EQ(Site(kPrefs, "HasKey").Call<std::int32_t>(key), 0);
    EXPECT_EQ(Site(kPrefs, "TrySetInt").Call<std::int32_t>(key, std::int32_t(11)), 1);
    EXPECT_EQ(Site(kPrefs, "GetInt").Call<std::int32_t>(key, std::int32_t(4)), 11);
    EXPECT_EQ(Site(kPrefs, "HasKey").Call<std::int32_t>(key), 1);

    ScriptingStringPtr name = NewScriptingString("name");
    EXPECT_EQ(Site(kPrefs, "TrySetSetString").Call<std::int32_t>(name, NewScriptingString("ada")), 1);
    EXPECT_EQ(ScriptingStringToUTF8(
                  Site(kPrefs, "GetString").Call<ScriptingStringPtr>(name, NewScriptingString("none"))),
              "ada");
    EXPECT_EQ(Site(kPrefs, "TrySetFloat").Call<std::int32_t>(key, 0.5f), 1);
    EXPECT_EQ(Site(kPrefs, "GetFloat").Call<float>(key, 2.0f), 0.5f);

    Site(kPrefs, "DeleteKey").Call<void>(key);
    EXPECT_EQ(Site(kPrefs, "HasKey").Call<std::int32_t>(key), 0);
    // A null name is the empty name.
    EXPECT_EQ(Site(kPrefs, "TrySetInt").Call<std::int32_t>(ScriptingStringPtr(nullptr), std::int32_t(3)), 1);
    EXPECT_EQ(Site(kPrefs, "GetInt").Call<std::int32_t>(NewScriptingString(""), std::int32_t(0)), 3);
    Site(kPrefs, "DeleteAll").Call<void>();
    EXPECT_EQ(Site(kPrefs, "HasKey").Call<std::int32_t>(name), 0);
}
