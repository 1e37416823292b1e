// Keys, controller axes, the deferred selection, notifications and the
// resize broadcast.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"

#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Runtime/Objects/InputManager.h"

using namespace InteractionTests;
using Lines_t = std::vector<std::string>;

namespace
{
    // Feeds the event camera key states, a simulated stick and direct RequestSelection and Notify
    // calls, then compares the recorder's lines with the exact order expected. The fixture
    // supplies two buttons, A and B, and a test usually selects A first and clears the log, so
    // that its own notifications stand alone. Selection, input scheme, notification guard and
    // hooks are static members of UICamera, so they are not tied to one camera object. Key and
    // stick changes take effect in the next StepFrame, which also delivers a deferred selection.
    float s_Stick = 0.0f;

    class KeyTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            a = Button("A", -150.0f, 0.0f, 1)->get_gameObject();
            b = Button("B", 150.0f, 0.0f, 1)->get_gameObject();
            // The handheld platform switches keys and controllers off.
            scene.eventCamera->keyboardInput = true;
            scene.eventCamera->controllerInput = true;
            // File-level state outlives a fixture: the stick test ends with 0.7 still in it.
            s_Stick = 0.0f;
            // The closure reads the variable when it is called, so a test can move the stick later
            // without installing a new query. Other axes read 0.
            UICamera::axisQuery = Scripting::NewClosureDelegate<UICamera::AxisQuery>(
                [](Ref<System::String> axis) { return Scripting::ToUTF8(axis) == "Vertical" ? s_Stick : 0.0f; });
            scene.StepFrame();
        }

        void Select(GameObjectRef go)
        {
            UICamera::set_selectionTarget(go);
            // The frame lets the selection's own notifications arrive before the log is cleared.
            // Otherwise "A OnSelect true" would head the expected lines of the tests.
            scene.StepFrame();
            NotificationRecorder::Clear();
        }

        static void Key(int code, bool pressed) { GetInputManager()->SetKeyState(code, pressed); }

        GameObjectRef a;
        GameObjectRef b;
    };
}

TEST_F(KeyTest, TwoRequestsInAFrameSelectTheSecondWithTheFirstsScheme)
{
    Select(a);
    UICamera::RequestSelection(b, UICamera::InputScheme::Touch);
    // The later requests replace the target but not the scheme: the target goes B, A, B, while
    // Touch stays from the first request.
    UICamera::RequestSelection(a, UICamera::InputScheme::Mouse);
    UICamera::RequestSelection(b, UICamera::InputScheme::Mouse);
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_selectionTarget(), a)) << "deferred to the frame's end";
    scene.StepFrame();

    // The passing request for A leaves no trace, as only the last target is applied.
    EXPECT_EQ(Lines(), (Lines_t{"A OnSelect false", "B OnSelect true"}));
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_selectionTarget(), b));
    EXPECT_EQ(UICamera::activeScheme, UICamera::InputScheme::Touch);
}

TEST_F(KeyTest, ARequestNoCameraCanRunIsAppliedAtOnce)
{
    Select(a);
    // A layer no event camera renders.
    b->set_layer(30);
    UICamera::RequestSelection(b, UICamera::InputScheme::Controller);
    // Checked with no frame in between, which tells this path from the deferred one.
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_selectionTarget(), b));
    EXPECT_EQ(UICamera::pendingSelection.Get(), nullptr);
    // A is still on its old layer, so this request waits for the frame. The first two expected
    // lines come from the immediate change and the last two from the step.
    UICamera::RequestSelection(a, UICamera::InputScheme::Controller);
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnSelect false", "B OnSelect true", "B OnSelect false", "A OnSelect true"}));
}

TEST_F(KeyTest, AStickPastTheThresholdStepsOncePerRepeatInterval)
{
    Select(a);
    for (const float deflection : {0.8f, 0.7f})
    {
        SCOPED_TRACE(deflection);
        NotificationRecorder::Clear();
        // Clears the repeat timer, so the second deflection is not held back by the steps of the
        // first.
        UICamera::nextAxisEventTime = 0.0f;
        s_Stick = deflection;
        // Ten frames of 0.1 s with a step due 0.25 s after the last: the next frame at or past
        // that is the third one, so steps fall on frames 1, 4, 7 and 10, four in all. At 0.7 the
        // stick stays under the 0.75 threshold.
        for (int frame = 0; frame < 10; ++frame)
            scene.StepFrame(0.1);
        const Lines_t lines = Lines();
        const auto ups = std::count(lines.begin(), lines.end(), "A OnKey 273");
        EXPECT_EQ(ups, deflection > 0.75f ? 4 : 0) << "frames 0.1 s apart, one step per 0.25 s";
        // The counted steps are the whole log, so nothing else was sent.
        EXPECT_EQ(ups, std::ptrdiff_t(lines.size()));
    }
}

TEST_F(KeyTest, KeysSendTheirCodesAndTheSecondCancelKeySendsEscape)
{
    Select(a);
    struct Case
    {
        int key;
        const char* expected;
    };
    // Key 331 arrives as 27 and key 119 as 273, the code the stick sends above. The other three
    // arrive unchanged.
    for (const Case& c : {Case{331, "A OnKey 27"}, Case{27, "A OnKey 27"}, Case{9, "A OnKey 9"},
                          Case{119, "A OnKey 273"}, Case{276, "A OnKey 276"}})
    {
        SCOPED_TRACE(c.key);
        NotificationRecorder::Clear();
        Key(c.key, true);
        scene.StepFrame();
        Key(c.key, false);
        scene.StepFrame();
        // One line for two frames: the press sends the key and the release sends nothing.
        EXPECT_EQ(Lines(), (Lines_t{c.expected}));
    }
}

TEST_F(KeyTest, ReturnOverTwoFramesClicksTheSelectionAndInOneFrameKeepsIt)
{
    Select(a);
    Key(13, true);
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true"}));
    Key(13, false);
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnPress false", "A OnClick"}));

    // Outside the double-click window of the first click.
    scene.StepFrame(1.0);
    NotificationRecorder::Clear();
    Key(13, true);
    // Pressed and released with no frame between, so the camera meets both changes in one step and
    // must still send the full press, release and click.
    Key(13, false);
    scene.StepFrame();
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnPress false", "A OnClick"}));
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_selectionTarget(), a));
}

TEST_F(KeyTest, NothingSelectedMeansNoKeyStep)
{
    // This is the key that clicks A in the test above. Here Select was not called, so there is no
    // receiver.
    Key(13, true);
    scene.StepFrame();
    Key(13, false);
    scene.StepFrame();
    EXPECT_TRUE(Lines().empty());
}

namespace
{
    // Raises from its click handler.
    class Raiser : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Raiser)
    public:
        void OnClick() { ThrowScriptingNullReference(); }
        // Sends a notification of its own from inside one.
        void OnPress(bool) { UICamera::Notify(get_gameObject(), "OnClick", nullptr); }
    };
}

TEST_F(KeyTest, ARaisingReceiverLeavesNoGuardAndNestedNotificationsAreDropped)
{
    // The initialiser of a local static runs once per process, so repeating the test does not
    // register the class again. It has to run before AddComponent<Raiser>.
    static const bool s_Registered = [] {
        Scripting::ClassBuilder<Raiser> builder(CreateScriptingImage("RaiserScripts.dll"), "TestScripts", "Raiser",
                                                OrvanEngine::MonoBehaviour::s_ScriptingClass);
        ORVAN_SCRIPTING_METHOD(builder, OnClick);
        ORVAN_SCRIPTING_METHOD(builder, OnPress);
        builder.Register();
        return true;
    }();
    (void)s_Registered;
    b->AddComponent<Raiser>();
    // From here a notification to B is also sent to A, which is why two lines are expected for one
    // OnPress.
    UICamera::set_catchAllTarget(a);

    try
    {
        UICamera::Notify(b, "OnClick", nullptr);
    }
    catch (...)
    {
        // Whether the engine passes the handler's exception on is its own
        // affair; the guard must be down either way.
    }
    EXPECT_FALSE(UICamera::notifyGuard);

    NotificationRecorder::Clear();
    UICamera::Notify(b, "OnPress", Scripting::Box(true));
    // Without the guard, OnPress on the raiser would add OnClick lines here.
    EXPECT_EQ(Lines(), (Lines_t{"B OnPress true", "A OnPress true"})) << "the nested click reaches nobody";

    NotificationRecorder::Clear();
    UICamera::Notify(a, "OnClick", nullptr);
    EXPECT_EQ(Lines(), (Lines_t{"A OnClick"})) << "the catch-all target gets no second copy";
}

TEST_F(KeyTest, AResizeReachesEveryRootBeforeTheHookOnce)
{
    GameObjectRef second = UiTestScene::NewObject("Second root");
    second->AddComponent<UIRoot>();
    second->AddComponent<NotificationRecorder>();
    scene.root->get_gameObject()->AddComponent<NotificationRecorder>();
    scene.StepFrame();
    NotificationRecorder::Clear();
    // The hook writes to the same log as the roots, so its place in the order can be checked.
    UICamera::onScreenResize = Scripting::NewClosureDelegate<UICamera::ScreenResizeHandler>(
        [] { NotificationRecorder::Log().push_back({"hook", "onScreenResize", "", 0}); });

    UiTestScene::SetScreenSize(960, 640);
    scene.StepFrame();
    // A second frame at the same size shows that the broadcast is not repeated.
    scene.StepFrame();

    // The widgets below the roots hear the broadcast too; the roots and the
    // hook are what matter here.
    Lines_t lines;
    for (const std::string& line : Lines())
        if (line.find("root") != std::string::npos || line.find("Root") != std::string::npos || line.rfind("hook", 0) == 0)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "hook onScreenResize");
    // Only the first two lines are sorted: the roots may come in either order, but the hook has to
    // stay last.
    std::sort(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines[0], "Second root UpdateAnchors");
    EXPECT_EQ(lines[1], "UI Root UpdateAnchors");
}
