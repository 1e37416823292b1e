#include "Runtime/Objects/InputManager.h"

#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using InputManagerTest = FrameManagersTest;

constexpr int kRight = 275;
constexpr int kLeft = 276;
constexpr int kSpace = 32;

TEST_F(InputManagerTest, KeyNamesAndCodesMapBothWays)
{
    struct Case
    {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"backspace", 8},       {"a", 97},          {"0", 48},
        {"world 95", 255},      {"[9]", 265},       {"equals", 272},
        {"f15", 296},           {"undo", 322},      {"mouse 6", 329},
        {"joystick button 19", 349}, {"joystick 1 button 0", 350}, {"joystick 3 button 7", 397},
        {"joystick 11 button 19", 569},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyNameToCode(c.name), c.code) << c.name;
        EXPECT_EQ(std::string(KeyCodeToName(c.code)), c.name) << c.name;
    }

    // Names not in the table, and codes without a name.
    const char* const unknown[] = {"A", "", "Right", "joystick 12 button 0", "%"};
    for (const char* name : unknown)
        EXPECT_EQ(KeyNameToCode(name), 0) << name;
    EXPECT_EQ(KeyNameToCode(nullptr), 0);
    const int unnamed[] = {0, 37, 65, 90, 128, 297, 570, -1};
    for (int code : unnamed)
        EXPECT_STREQ(KeyCodeToName(code), "") << code;
}

TEST_F(InputManagerTest, DefaultAxesAreTheEighteenStandardAxes)
{
    const char* const names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                                 "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1",
                                 "Fire2", "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    const dynamic_array<InputAxis>& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    for (std::size_t i = 0; i < axes.size(); ++i)
        EXPECT_STREQ(axes[i].m_Name.c_str(), names[i]) << i;

    const InputAxis& horizontal = axes[0];
    EXPECT_EQ(horizontal.positiveButton, kRight);
    EXPECT_EQ(horizontal.negativeButton, kLeft);
    EXPECT_EQ(horizontal.altPositiveButton, KeyNameToCode("d"));
    EXPECT_EQ(horizontal.altNegativeButton, KeyNameToCode("a"));
    EXPECT_TRUE(horizontal.snap);
    EXPECT_EQ(axes[2].altPositiveButton, 323);
    EXPECT_EQ(axes[5].altPositiveButton, 0);
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_FLOAT_EQ(axes[10].dead, 0.19f);
    EXPECT_EQ(axes[17].altPositiveButton, 331);
}

TEST_F(InputManagerTest, HorizontalRampsAtSensitivityAndSnapsOnReversal)
{
    constexpr float dt = 0.1f;
    m_Input->SetKeyState(kRight, true);
    float expected = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Input->ProcessAxes(dt);
        expected += dt * 3.0f;
        EXPECT_FLOAT_EQ(m_Input->GetAxis("Horizontal"), expected) << frame;
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
        m_Input->EndFrame();
    }
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Input->ProcessAxes(dt);
        m_Input->EndFrame();
    }
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);

    // Reversal snaps to 0 in that frame, then falls at the sensitivity.
    m_Input->SetKeyState(kRight, false);
    m_Input->SetKeyState(kLeft, true);
    m_Input->ProcessAxes(dt);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    m_Input->EndFrame();
    m_Input->ProcessAxes(dt);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Horizontal"), -0.3f);
    m_Input->EndFrame();

    // Both keys freeze the value; raw reads 0.
    m_Input->SetKeyState(kRight, true);
    m_Input->ProcessAxes(dt);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Horizontal"), -0.3f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    m_Input->EndFrame();

    // Releasing both returns to 0 at the gravity without overshoot.
    m_Input->SetKeyState(kRight, false);
    m_Input->SetKeyState(kLeft, false);
    m_Input->ProcessAxes(dt);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.0f, 1e-6f);
    EXPECT_LE(m_Input->GetAxis("Horizontal"), 0.0f);
    m_Input->ProcessAxes(dt);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, KeyAxesUseTheTimeManagersScaledDelta)
{
    // At time scale 0 key axes stand still while mouse axes still follow.
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    AdvanceFrame(0.05);
    m_Input->SetKeyState(kRight, true);
    m_Input->ProcessAxes();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.15f, 1e-5f);
    m_Input->EndFrame();

    m_Time->SetTimeScale(0.0f);
    AdvanceFrame(0.05);
    const float before = m_Input->GetAxis("Horizontal");
    m_Input->SetMouseDelta(Vector2f(5.0f, -2.0f));
    m_Input->ProcessAxes();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), before);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse X"), 0.5f);
}

TEST_F(InputManagerTest, JoystickAxisAppliesDeadZoneAndSensitivity)
{
    struct Case
    {
        float input;
        float expected;
    };
    const Case cases[] = {
        {0.1f, 0.0f}, {-0.1f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-3.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        m_Input->SetJoystickAxis(2, 0, c.input);
        m_Input->ProcessAxes(0.02f);
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), c.expected, 1e-6f) << c.input;
    }

    // The default joystick "Vertical" is inverted.
    m_Input->SetJoystickAxis(1, 0, 0.0f);
    m_Input->SetJoystickAxis(2, 0, 0.0f);
    m_Input->SetJoystickAxis(3, 1, 0.6f);
    m_Input->ProcessAxes(0.02f);
    const InputAxis& vertical = m_Input->GetAxes()[10];
    EXPECT_FLOAT_EQ(vertical.m_Value, -(0.6f - 0.19f) / 0.81f);
    EXPECT_FLOAT_EQ(vertical.m_RawValue, -0.6f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Vertical"), -(0.6f - 0.19f) / 0.81f);
}

TEST_F(InputManagerTest, JoysticksCombineByGreatestMagnitude)
{
    m_Input->SetJoystickAxis(1, 4, 0.3f);
    m_Input->SetJoystickAxis(2, 4, -0.7f);
    m_Input->SetJoystickAxis(3, 5, 0.5f);
    m_Input->SetJoystickAxis(4, 5, -0.5f);
    m_Input->ProcessAxes(0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 4), -0.7f);
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 5), 0.5f);

    // Out-of-range indices read 0 and write nothing.
    m_Input->SetJoystickAxis(12, 0, 1.0f);
    m_Input->SetJoystickAxis(1, 28, 1.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(12, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(-1, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 28), 0.0f);
}

TEST_F(InputManagerTest, AxesSharingANameAnswerTheGreatestMagnitude)
{
    dynamic_array<InputAxis>& axes = m_Input->GetAxes();
    axes[0].m_Value = 0.4f;  // keys
    axes[9].m_Value = -0.6f; // joystick
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), -0.6f);
    axes[9].m_Value = -0.4f;
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.4f);
    EXPECT_EQ(m_Input->GetAxis("No Such Axis"), 0.0f);
    EXPECT_EQ(m_Input->GetAxis("horizontal"), 0.0f);
}

TEST_F(InputManagerTest, TapBetweenFramesIsSeenForOneFrame)
{
    m_Input->SetKeyState(kSpace, true);
    m_Input->SetKeyState(kSpace, false);
    EXPECT_TRUE(m_Input->IsKeyPressed(kSpace));
    EXPECT_TRUE(m_Input->IsKeyDown(kSpace));
    EXPECT_TRUE(m_Input->IsKeyUp(kSpace));
    EXPECT_FALSE(m_Input->IsKeyHeld(kSpace));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    m_Input->ProcessAxes(0.01f);
    EXPECT_GT(m_Input->GetAxis("Jump"), 0.0f);

    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->IsKeyPressed(kSpace));
    EXPECT_FALSE(m_Input->IsKeyDown(kSpace));
    EXPECT_FALSE(m_Input->IsKeyUp(kSpace));
    EXPECT_FALSE(m_Input->GetButtonDown("Jump"));
}

TEST_F(InputManagerTest, HeldKeyGetsOneDownEdge)
{
    m_Input->SetKeyState(kSpace, true);
    m_Input->EndFrame();
    m_Input->SetKeyState(kSpace, true);
    EXPECT_FALSE(m_Input->IsKeyDown(kSpace));
    EXPECT_TRUE(m_Input->IsKeyPressed(kSpace));
    // Releasing a key that is not held sets no up edge.
    m_Input->SetKeyState(kLeft, false);
    EXPECT_FALSE(m_Input->IsKeyUp(kLeft));
}

TEST_F(InputManagerTest, EndFrameAndClearInputStateDropWhatTheyOwn)
{
    m_Input->SetKeyState(kRight, true);
    m_Input->SetMouseDelta(Vector2f(1.0f, 2.0f));
    m_Input->SetScrollDelta(Vector2f(3.0f, 4.0f));
    m_Input->SetMousePosition(Vector2f(10.0f, 20.0f));
    m_Input->SetJoystickAxis(1, 0, 0.9f);
    m_Input->GetInputString() = "typed";
    m_Input->ProcessAxes(0.1f);

    m_Input->EndFrame();
    EXPECT_TRUE(m_Input->IsKeyHeld(kRight));
    EXPECT_EQ(m_Input->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(m_Input->GetScrollDelta().y, 0.0f);
    EXPECT_EQ(m_Input->GetMousePosition().x, 10.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 0), 0.9f);
    EXPECT_TRUE(m_Input->GetInputString().empty());
    EXPECT_NE(m_Input->GetAxis("Horizontal"), 0.0f);

    m_Input->CheckConsistency();
    EXPECT_FALSE(m_Input->IsKeyPressed(kRight));
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 0), 0.0f);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    // Raw values stay.
    EXPECT_EQ(m_Input->GetAxes()[0].m_RawValue, 1.0f);
}

TEST_F(InputManagerTest, ResetRestoresDefaultAxes)
{
    m_Input->GetAxes().clear();
    m_Input->GetAxes().push_back(InputAxis("Custom"));
    m_Input->GetCompositionString() = "kana";
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxes().size(), 18u);
    EXPECT_TRUE(m_Input->GetCompositionString().empty());
    EXPECT_TRUE(m_Input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(m_Input->GetQuitRequested());
}

TEST(InputAxisTest, NewAxisAndPresetsHaveTheirDefaults)
{
    InputAxis axis("Throttle");
    EXPECT_EQ(axis.dead, 0.001f);
    EXPECT_EQ(axis.sensitivity, 0.1f);
    EXPECT_EQ(axis.gravity, 0.0f);
    EXPECT_NE(axis.GetNameHash(), InputAxis().GetNameHash());

    axis.MakeMouseAxis(3);
    EXPECT_EQ(axis.type, 1);
    EXPECT_EQ(axis.dead, 0.0f);
    axis.MakeJoystickAxis(7);
    EXPECT_EQ(axis.type, 2);
    EXPECT_EQ(axis.axis, 7);
    EXPECT_FLOAT_EQ(axis.dead, 0.19f);
    EXPECT_EQ(axis.sensitivity, 1.0f);
}
} // namespace
