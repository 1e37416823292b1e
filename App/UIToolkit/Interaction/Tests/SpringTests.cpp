// Springs stepped by the scene's clock, and the widgets' spring hooks they
// install: a panel gliding content back inside its clip region and a grid
// carrying its children.

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    // Fixture for both spring types. NewSpring creates a position spring on a new object held in
    // go, X reads that object's local x, and Arrivals collects what the finish handlers report.
    // The tests advance time through scene, so a spring moves when a test steps a frame.
    class SpringTest : public testing::Test
    {
    protected:
        SpringTest()
        {
            // Static state outlives a fixture, so the springs' statics and the arrivals list are
            // reset before a test body runs. Entries left by an earlier test would break the exact
            // list comparisons.
            SpringPosition::ResetStatics();
            SpringPanel::ResetStatics();
            Arrivals().clear();
        }

        static std::vector<std::string>& Arrivals()
        {
            // A function-local static lets the captureless finish handler reach the list without a
            // reference to the fixture.
            static std::vector<std::string> s;
            return s;
        }

        // A spring at the origin of a fresh object, heading for target.
        Ref<SpringPosition> NewSpring(Vector3 target, float strength)
        {
            // Replaces the previous object, so X follows the spring created last. Springs made
            // earlier stay in the scene and keep stepping unless they are disabled.
            go = UiTestScene::NewObject("S");
            Ref<SpringPosition> sp = SpringPosition::Begin(go, target, strength);
            sp->useUnscaledTime = true;
            // The handler is set after Begin because Begin clears it. It records whether
            // SpringPosition::current was set during the call, which turns a notification without
            // a current spring into a visible mismatch.
            sp->finishHandler = Scripting::NewClosureDelegate<SpringPosition::FinishHandler>([] {
                Arrivals().push_back(SpringPosition::current == nullptr ? "no current" : "arrived");
            });
            return sp;
        }

        float X() { return go->get_transform()->get_localPosition().x; }

        UiTestScene scene;
        Ref<GameObject> go;
    };
}

// Strength 10 closes a hundredth of the remaining distance per millisecond. A 1/60 s frame counts
// as 17 ms, so 0.99^17, about 0.843, of the distance is left and x reaches about 15.7 of 100.
// Strength 1 over a frame capped at 1000 ms leaves about 0.368 and reaches about 63.2.
TEST_F(SpringTest, OneFrameCoversTheRoundedMillisecondsOfTheWay)
{
    struct Case
    {
        float strength;
        double seconds;
        float expected;
    };
    const Case cases[] = {
        {10.0f, 1.0 / 60.0, 100.0f * (1.0f - std::pow(0.99f, 17.0f))}, // 16.67 ms rounds to 17
        {10.0f, 0.0005, 0.0f},                                        // half a millisecond rounds to none
        {1.0f, 5.0, 100.0f * (1.0f - std::pow(0.999f, 1000.0f))},     // a long frame counts as one second
    };
    for (const Case& c : cases)
    {
        Ref<SpringPosition> sp = NewSpring(Vector3(100.0f, 0.0f, 0.0f), c.strength);
        scene.StepFrame(c.seconds);
        EXPECT_NEAR(X(), c.expected, 2e-3f) << c.strength << " over " << c.seconds << " s";
        // Even the longest case leaves about 37 units to go, far outside the snap distance of
        // about 0.32, so the spring has to be still running.
        EXPECT_TRUE(sp->get_enabled());
        sp->set_enabled(false); // the next case's frames leave it be
    }
    EXPECT_TRUE(Arrivals().empty());
}

// The threshold is a squared distance: 100 squared times 0.00001 is 0.1, so the snap comes within
// about 0.316 of the target.
TEST_F(SpringTest, SnapsAtAHundredThousandthOfTheStartingSquaredDistanceNotifyingOnce)
{
    Ref<SpringPosition> sp = NewSpring(Vector3(100.0f, 0.0f, 0.0f), 10.0f);
    Ref<GameObject> receiver = UiTestScene::NewObject("R");
    sp->messageTarget = receiver;
    // Nothing on the receiver answers to this name. The arrival still has to complete and run the
    // finish handler.
    sp->finishedMessage = Scripting::NewString("NoSuchReceiverIsFine");
    int frames = 0;
    // The frame limit makes a spring that never snaps fail the count below instead of hanging the
    // run.
    while (sp->get_enabled() && frames < 1000)
    {
        scene.StepFrame(1.0 / 60.0);
        ++frames;
    }
    // The remaining distance shrinks by 0.99^17 a frame; the snap comes on
    // the first frame that leaves at most 100 * sqrt(1e-5).
    const int expectedFrames = int(std::ceil(std::log(std::sqrt(0.00001)) / (17.0 * std::log(0.99))));
    EXPECT_EQ(frames, expectedFrames);
    EXPECT_EQ(X(), 100.0f) << "the last step writes the target itself";
    EXPECT_FALSE(sp->get_enabled());
    EXPECT_EQ(Arrivals(), (std::vector<std::string>{"arrived"}));
    EXPECT_EQ(SpringPosition::current.Get(), nullptr) << "current only while the notification runs";
}

TEST_F(SpringTest, StartedAtItsTargetItSnapsAndNotifiesOnTheFirstStep)
{
    // Distance and threshold are both zero here, so the snap test has to accept equality. With a
    // strict comparison the spring would run on without ever notifying.
    Ref<SpringPosition> sp = NewSpring(Vector3(0.0f, 0.0f, 0.0f), 10.0f);
    scene.StepFrame(1.0 / 60.0);
    EXPECT_FALSE(sp->get_enabled());
    EXPECT_EQ(Arrivals(), (std::vector<std::string>{"arrived"}));
}

// The threshold doubles as the mark of whether the distance has been measured: zero means the next
// step measures it. Begin resets it for a stopped spring and leaves it alone for a running one.
TEST_F(SpringTest, BeginKeepsARunningSpringsThresholdAndMeasuresAStoppedOneAgain)
{
    Ref<SpringPosition> sp = NewSpring(Vector3(100.0f, 0.0f, 0.0f), 10.0f);
    sp->worldSpace = false;
    scene.StepFrame(1.0 / 60.0);
    const float measured = sp->threshold;
    EXPECT_NEAR(measured, 10000.0f * 0.00001f, 1e-6f);
    // Begin returns the spring already on the object. The new target is about 984 away, which
    // would measure as a threshold near 9.7, yet the running spring keeps the 0.1 it took from its
    // first 100 units.
    EXPECT_EQ(SpringPosition::Begin(go, Vector3(1000.0f, 0.0f, 0.0f), 10.0f), sp);
    EXPECT_EQ(sp->finishHandler, nullptr) << "a caller sets its handler after Begin";
    scene.StepFrame(1.0 / 60.0);
    EXPECT_EQ(sp->threshold, measured);

    sp->set_enabled(false);
    // The spring is disabled at this point, so Begin enables it again and clears the old
    // threshold.
    SpringPosition::Begin(go, Vector3(0.0f, 0.0f, 0.0f), 10.0f);
    EXPECT_TRUE(sp->get_enabled());
    EXPECT_EQ(sp->threshold, 0.0f);
}

TEST_F(SpringTest, WorldSpaceMovesTheWorldPositionAndSnapsAtAThousandth)
{
    Ref<GameObject> parent = UiTestScene::NewObject("Parent");
    parent->get_transform()->set_position(Vector3(50.0f, 0.0f, 0.0f));
    Ref<SpringPosition> sp = NewSpring(Vector3(150.0f, 0.0f, 0.0f), 10.0f);
    go->get_transform()->set_parent(parent->get_transform());
    // Setting the local position after parenting puts the object at world x 50 whatever parenting
    // did to it. The spring then has 100 units to go to its world target of 150.
    go->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    sp->worldSpace = true;
    scene.StepFrame(1.0 / 60.0);
    // World space uses a factor of 0.001 where local space uses 0.00001, so the same 100 units
    // give a threshold of 10 instead of 0.1.
    EXPECT_NEAR(sp->threshold, 10000.0f * 0.001f, 1e-3f);
    EXPECT_NEAR(go->get_transform()->get_position().x, 50.0f + 100.0f * (1.0f - std::pow(0.99f, 17.0f)), 2e-3f);
}

TEST_F(SpringTest, APanelSpringShiftsTheClipOffsetAgainstTheMoveAndSnapsBelowATenth)
{
    const Ref<GameObject> p = LoomTools::AddChild(scene.panel->get_gameObject(), false);
    Ref<UIPanel> panel = p->AddComponent<UIPanel>();
    panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
    panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 100.0f, 100.0f));
    Ref<SpringPanel> sp = SpringPanel::Begin(p, Vector3(0.0f, 40.0f, 0.0f), 10.0f);
    int arrivals = 0;
    sp->finishHandler = Scripting::NewClosureDelegate<SpringPanel::FinishHandler>([&arrivals] {
        // Adding 100 when no current spring is set lets one number check two things: a final count
        // of 1 means a single notification, made with current set.
        arrivals += SpringPanel::current == nullptr ? 100 : 1;
    });
    scene.StepFrame(1.0 / 60.0);
    const float y = p->get_transform()->get_localPosition().y;
    // After one frame y is about 6.28 of 40. The clip offset takes the opposite sign, so the two
    // cancel.
    EXPECT_NEAR(y, 40.0f * (1.0f - std::pow(0.99f, 17.0f)), 2e-3f);
    EXPECT_NEAR(panel->get_clipOffset().y, -y, 1e-4f) << "the region stays where it is on screen";
    EXPECT_EQ(panel->get_clipOffset().x, 0.0f);

    // The remaining distance shrinks by 0.99^17 a frame; the snap comes on
    // the first frame that leaves less than 0.1.
    int frames = 1;
    while (sp->get_enabled() && frames < 1000)
    {
        scene.StepFrame(1.0 / 60.0);
        ++frames;
    }
    // log(0.1 / 40) divided by 17 * log(0.99) is about 35.07, hence 36 frames. The count includes
    // the step taken before the loop, which is why frames starts at 1.
    EXPECT_EQ(frames, int(std::ceil(std::log(0.1 / 40.0) / (17.0 * std::log(0.99)))));
    EXPECT_EQ(p->get_transform()->get_localPosition().y, 40.0f);
    EXPECT_NEAR(panel->get_clipOffset().y, -40.0f, 1e-3f);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(SpringPanel::current.Get(), nullptr);
}

// The object has no UIPanel, so there is no clip offset to shift, and the spring must still move
// the transform and finish.
TEST_F(SpringTest, APanelSpringWithoutAPanelMovesItsTransformAlone)
{
    go = UiTestScene::NewObject("NoPanel");
    Ref<SpringPanel> sp = SpringPanel::Begin(go, Vector3(0.05f, 0.0f, 0.0f), 10.0f);
    scene.StepFrame(1.0 / 60.0);
    EXPECT_EQ(X(), 0.05f) << "already within a tenth: snaps";
    EXPECT_FALSE(sp->get_enabled());
}

TEST_F(SpringTest, APanelGlidesContentBackWithASpringAndStopsItWhenConstrainingAtOnce)
{
    Ref<UIPanel> panel = scene.panel;
    panel->set_clipping(std::int32_t(UIDrawCall::Clipping::ConstrainOnly));
    panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 100.0f, 100.0f));
    const Ref<Transform> target = LoomTools::AddChild(panel->get_gameObject(), false)->get_transform();
    // The bounds reach 10 either side of x 70, so from 60 to 80, while the clip region spans -50
    // to 50. The right edge sticks out by 30, which is where the spring target of -30 comes from.
    UIPanel::Bounds bounds{Vector3(70.0f, 0.0f, 0.0f), Vector3(10.0f, 10.0f, 0.0f)};
    EXPECT_TRUE(panel->ConstrainTargetToBounds(target, bounds, false));
    Ref<SpringPosition> sp = target->get_gameObject()->GetComponent<SpringPosition>();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->target, Vector3(-30.0f, 0.0f, 0.0f));
    EXPECT_EQ(sp->strength, 13.0f);
    EXPECT_TRUE(sp->useUnscaledTime && !sp->worldSpace && !sp->refreshScrollView);

    // Constraining at once has to stop the spring from the first call, or it would go on moving
    // the content on later frames.
    EXPECT_TRUE(panel->ConstrainTargetToBounds(target, bounds, true));
    EXPECT_FALSE(sp->get_enabled());
}

TEST_F(SpringTest, AGridWithASpringShiftsItsTargetInsteadOfItsPosition)
{
    go = UiTestScene::NewObject("Child");
    Ref<SpringPosition> sp = SpringPosition::Begin(go, Vector3(10.0f, 0.0f, 0.0f), 15.0f);
    // The hook is a static callable, so a null one ends the test here before it is called.
    ASSERT_NE(UIGrid::sShiftSpringTarget, nullptr);
    // The offset is added to the spring's target: 10 - 5 gives 5. The object itself has not moved,
    // since no frame has run. The return value tells the caller whether a spring took the shift;
    // an object without one gets false.
    EXPECT_TRUE(UIGrid::sShiftSpringTarget(go, Vector3(-5.0f, 2.0f, 0.0f)));
    EXPECT_EQ(sp->target, Vector3(5.0f, 2.0f, 0.0f));
    EXPECT_EQ(X(), 0.0f);
    EXPECT_FALSE(UIGrid::sShiftSpringTarget(UiTestScene::NewObject("Plain"), Vector3(1.0f, 0.0f, 0.0f)));

    // Begins on the same object and so reuses sp. The last argument ends up in refreshScrollView.
    UIPanel::sBeginSpring(go, Vector3(3.0f, 0.0f, 0.0f), 15.0f, true);
    EXPECT_TRUE(sp->refreshScrollView && sp->useUnscaledTime);
}
