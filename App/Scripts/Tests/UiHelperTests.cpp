// The app's UI helpers on the windows' headless scene: colours from hex
// texts, popup lists from the factory, and a clickable made from code,
// tapped through the touch input, whose clicks are tracked once each.

#include "App/Scripts/AppUiHelpers.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <cmath>

using namespace WindowTests;
using namespace AppScripts;

namespace
{
    class UiHelperTest : public WindowTest
    {
    };

    bool Raises(const char* text)
    {
        try
        {
            AppUiUtility::colorFromHex(Scripting::NewString(text));
        }
        catch (const ThrownScriptingException&)
        {
            return true;
        }
        return false;
    }
}

TEST_F(UiHelperTest, AHexColourReadsEitherCaseWithOrWithoutThePrefix)
{
    for (const char* text : {"ff8000", "FF8000", "#ff8000", "#FF8000", "ff#8000"})
    {
        const OrvanEngine::Color c = AppUiUtility::colorFromHex(Scripting::NewString(text));
        EXPECT_EQ(c.r, 1.0f) << text;
        EXPECT_EQ(c.g, 128.0f / 255.0f) << text;
        EXPECT_EQ(c.b, 0.0f) << text;
        EXPECT_EQ(c.a, 1.0f) << text;
    }
    for (const char* text : {"ff80", "gg8000", "#"})
        EXPECT_TRUE(Raises(text)) << text;
}

TEST_F(UiHelperTest, TheFactorysPopupListTakesEveryItem)
{
    const GameObjectRef go = UiTestScene::NewObject("Factory");
    const Ref<UiFactory> factory = go->AddComponent<UiFactory>();
    auto items = Scripting::ArrayRef<Scripting::StringRef>::New(3);
    for (int i = 0; i < 3; ++i)
        items[i] = Scripting::NewString(("item " + std::to_string(i)).c_str());
    const GameObjectRef target = UiTestScene::NewObject("Popup");
    factory->setupPopupList(target, items);
    const Ref<UIPopupList> list = target->GetComponent<UIPopupList>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items->Count(), 3);
    EXPECT_EQ(Scripting::ToUTF8((*list->items)[2]), "item 2");

    factory->setColliderValues(target, 1, 2, 3, 4);
    EXPECT_EQ(target->GetComponent<ColliderValues>()->height, 4.0f);
}

TEST_F(UiHelperTest, AClickablesThirdClickSendsOneEventNotThree)
{
    const Ref<UiFactory> factory = UiTestScene::NewObject("Factory")->AddComponent<UiFactory>();
    const Ref<UIWidget> quad = Quad("Clickable", 0, 0, 120, 80, scene.panel->get_gameObject());
    factory->makeClickable(quad->get_gameObject());
    const Ref<OrvanEngine::BoxCollider> collider = quad->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(quad->autoResizeBoxCollider);
    scene.StepFrame();
    for (int click = 1; click <= 3; ++click)
    {
        const int before = Logged("LogEvent: Clickable");
        Tap(quad->get_gameObject());
        EXPECT_EQ(Logged("LogEvent: Clickable") - before, 1) << "click " << click;
        EXPECT_EQ(Logged("Clickable clicked"), click);
    }
}
