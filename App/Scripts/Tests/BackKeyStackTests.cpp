// The back key on a headless screen: the main scene's quit handler at the
// bottom of the stack, the half second between back actions of a held key,
// the pop that finds nothing, and the scene buttons with their way back.

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "Runtime/Objects/InputManager.h"

using namespace WindowTests;
using AppScripts::BackKeyStack;

namespace
{
    constexpr char kQuitLine[] = "BackKeyStack: quitting";
    constexpr char kBackLine[] = "BackKeyStack: back";

    class BackKeyStackTest : public WindowTest
    {
    protected:
        // A screen of the active scene with its back-key component, started.
        Ref<BackKeyStack> Screen(const char* name)
        {
            Ref<BackKeyStack> stack = SceneObject(name)->AddComponent<BackKeyStack>();
            scene.StepFrame();
            return stack;
        }

        void HoldBack(double seconds)
        {
            SetBackKey(true);
            for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i)
                scene.StepFrame(1.0 / 60.0);
            SetBackKey(false);
        }
    };
}

TEST_F(BackKeyStackTest, InTheMainSceneWithNothingOpenBackQuitsAndKeepsTheQuitHandler)
{
    Screen("Main");
    ASSERT_EQ(BackKeyStack::GetCount(), 1);
    HoldBack(0.2);
    EXPECT_EQ(Logged(kQuitLine), 1);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(BackKeyStack::GetCount(), 1) << "the quit handler does not pop itself";

    // A second start of the main scene rebuilds the stack instead of adding.
    Screen("Main again");
    EXPECT_EQ(BackKeyStack::GetCount(), 1);
}

TEST_F(BackKeyStackTest, AHeldKeyGivesOneBackActionPerHalfSecond)
{
    Screen("Main");
    HoldBack(1.2);
    EXPECT_EQ(Logged(kBackLine), 3);
    EXPECT_EQ(Logged(kQuitLine), 3);
    // Released, the block ends and the next press acts at once.
    for (int i = 0; i < 40; ++i)
        scene.StepFrame(1.0 / 60.0);
    HoldBack(1.0 / 60.0);
    EXPECT_EQ(Logged(kBackLine), 4);
}

TEST_F(BackKeyStackTest, APopThatFindsNothingOnlyWarns)
{
    // Before any stack exists, and on a stack emptied by pops.
    BackKeyStack::Pop();
    EXPECT_EQ(BackKeyStack::GetCount(), 0);
    BackKeyStack::Push(Scripting::NewClosureDelegate<BackKeyStack::CloseHandler>([] {}));
    BackKeyStack::Pop();
    BackKeyStack::Pop();
    EXPECT_EQ(BackKeyStack::GetCount(), 0);

    std::vector<std::string> warnings;
    for (const ScopedLogCapture::Entry& entry : log.GetEntries())
        if (entry.type == LogType::Warning)
            warnings.push_back(entry.message);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0], warnings[1]) << "each failure has its own text";
    EXPECT_FALSE(QuitRequested());
}

TEST_F(BackKeyStackTest, BackOverAnEmptyStackOrAThrowingHandlerWarnsAndQuits)
{
    Ref<BackKeyStack> stack = Screen("Main");
    BackKeyStack::Pop();
    stack->Back();
    EXPECT_TRUE(QuitRequested());
    EXPECT_TRUE(BackKeyStack::busy) << "the block stays";

    GetInputManager()->SetQuitRequested(false);
    BackKeyStack::Unblock();
    BackKeyStack::Push(Scripting::NewClosureDelegate<BackKeyStack::CloseHandler>([] { ThrowScriptingNullReference(); }));
    stack->Back();
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(Logged("BackKeyStack: back found nothing to run"), 2);
}

TEST_F(BackKeyStackTest, ASceneButtonOpensItsSceneAndBackReturnsToTheSceneItCameFrom)
{
    Ref<UIButton> presets = Button("Presets", -200.0f, 0.0f);
    Ref<UIButton> unnamed = Button("Unnamed", 200.0f, 0.0f);
    Scenes().objects.push_back(presets->get_gameObject());
    Scenes().objects.push_back(unnamed->get_gameObject());
    Scenes().build = [this](std::int32_t) { SceneObject("Screen")->AddComponent<BackKeyStack>(); };
    Ref<BackKeyStack> main = SceneObject("Main")->AddComponent<BackKeyStack>();
    main->sceneButtons = Scripting::ArrayRef<Ref<UIButton>>::New(2);
    main->sceneButtons[0] = presets;
    main->sceneButtons[1] = unnamed;
    main->sceneNames = Scripting::ArrayRef<Ref<System::String>>::New(2);
    main->sceneNames[0] = Scripting::NewString("Presets");
    main->sceneNames[1] = Scripting::NewString("");
    scene.StepFrame();
    EXPECT_EQ(unnamed->clickEvents->Count(), 0) << "an empty name leaves the button unwired";

    Tap(unnamed->get_gameObject());
    EXPECT_TRUE(Scenes().loads.empty());
    Tap(presets->get_gameObject());
    ASSERT_EQ(Scenes().loads, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(BackKeyStack::GetCount(), 2);
    scene.StepFrame();

    HoldBack(1.0 / 60.0);
    EXPECT_EQ(Scenes().loads, (std::vector<std::int32_t>{2, 1})) << "back to the remembered index";
    scene.StepFrame();
    EXPECT_EQ(BackKeyStack::GetCount(), 1) << "the way back is gone, the main scene's quit handler stays";

    // The block of that back action ended with its scene; the main scene's
    // start ends it half a second on, so the key works there again.
    for (int i = 0; i < 40; ++i)
        scene.StepFrame(1.0 / 60.0);
    HoldBack(1.0 / 60.0);
    EXPECT_EQ(Logged(kQuitLine), 1);
}
