// The app's small components on a headless screen: the progress nudge and
// the delayed reset over a real progress bar, the click relay under a
// finger, and the asset and preference probe.

#include "App/Scripts/SmallComponents.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Widgets/UITexture.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

using namespace WindowTests;
using namespace AppScripts;

namespace
{
    class SmallComponentTest : public WindowTest
    {
    protected:
        // A bar already at start, its changes recorded.
        Ref<UIProgressBar> Bar(float start)
        {
            Ref<UIProgressBar> bar = SceneObject("Bar")->AddComponent<UIProgressBar>();
            bar->set_value(start);
            EventDelegate::Add(bar->onChange, Scripting::NewClosureDelegate<EventDelegate::Handler>(
                                                  [this, bar] { changes.push_back(bar->get_value()); }));
            return bar;
        }

        std::vector<float> changes;
    };
}

TEST_F(SmallComponentTest, ANudgedBarGoesUpATenthThenBackSoItsHandlersSeeTheValue)
{
    struct Case
    {
        float value, start, first;
    };
    // The second row: the bar already holds the value.
    const Case cases[] = {{0.95f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.6f}};
    for (const Case& c : cases)
    {
        // The bar's own start reports its value once; the nudge comes later.
        Ref<UIProgressBar> bar = Bar(c.start);
        scene.StepFrame();
        changes.clear();
        Ref<ProgressNudge> nudge = SceneObject("Nudge")->AddComponent<ProgressNudge>();
        EXPECT_FLOAT_EQ(nudge->value, 0.5f) << "the value a component starts with";
        nudge->bar = bar;
        nudge->value = c.value;
        scene.StepFrame(0.05);
        EXPECT_EQ(changes, (std::vector<float>{c.first})) << c.value;
        scene.StepFrame(0.05);
        scene.StepFrame(0.05);
        EXPECT_EQ(changes, (std::vector<float>{c.first, c.value})) << c.value;
    }
}

TEST_F(SmallComponentTest, ADelayedResetEmptiesTheBarATenthOfASecondAfterStart)
{
    Ref<UIProgressBar> bar = Bar(0.7f);
    bar->get_gameObject()->AddComponent<DelayedProgressReset>();
    scene.StepFrame(0.05);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.7f);
    scene.StepFrame(0.05);
    scene.StepFrame(0.05);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.0f);
}

TEST_F(SmallComponentTest, AClickRelayRunsItsListOnlyWhenAHandlerCanRun)
{
    GameObjectRef target = Quad("Relay", 0.0f, 0.0f, 200, 100, scene.panel->get_gameObject())->get_gameObject();
    target->AddComponent<OrvanEngine::BoxCollider>()->set_size(OrvanEngine::Vector3(200.0f, 100.0f, 1.0f));
    Ref<ClickRelay> relay = target->AddComponent<ClickRelay>();
    Ref<ClickRelay> gone = SceneObject("Gone")->AddComponent<ClickRelay>();
    scene.StepFrame();

    Tap(target);
    // Handlers that cannot run: no target, and a target that was destroyed.
    relay->onClick->Add(EventDelegate::New());
    relay->onClick->Add(EventDelegate::New(gone, Scripting::NewString("OnClick")));
    OrvanEngine::Object::Destroy(gone->get_gameObject());
    scene.StepFrame();
    EXPECT_FALSE(EventDelegate::IsValid(relay->onClick));
    Tap(target);
    EXPECT_EQ(Logged("NullReferenceException"), 0);

    int runs = 0;
    EventDelegate::Add(relay->onClick, Scripting::NewClosureDelegate<EventDelegate::Handler>([&runs] { ++runs; }));
    Tap(target);
    EXPECT_EQ(runs, 1);
}

TEST_F(SmallComponentTest, TheProbeHandsItsWidgetTheTextureItFindsAndReportsTheStoredText)
{
    Ref<UITexture> widget = LoomTools::AddWidgetChild<UITexture>(scene.panel->get_gameObject(), 1);
    Ref<AssetPreferenceProbe> probe = widget->get_gameObject()->AddComponent<AssetPreferenceProbe>();
    scene.StepFrame();
    EXPECT_EQ(widget->get_mainTexture(), nullptr) << "no such packaged texture";
    EXPECT_EQ(Logged("AssetPreferenceProbe: stored text "), 1);

    probe->Store();
    widget->get_gameObject()->AddComponent<AssetPreferenceProbe>();
    scene.StepFrame();
    EXPECT_EQ(Logged("AssetPreferenceProbe: stored text stored"), 1);
}
