// Hit areas fitted to widgets: which box is added for which event camera,
// what a 3D and a 2D box cover, boxes that follow the widget's size, the
// widget's own bounds, and the body a top panel carries for 3D hit tests.

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace
{
    using Scripting::Ref;
    using GameObject = OrvanEngine::GameObject;
    using Object = OrvanEngine::Object;
    using Bounds = OrvanEngine::Bounds;
    using Vector3 = OrvanEngine::Vector3;
    using Vector4 = OrvanEngine::Vector4;

    Ref<UIWidget> AddWidget(Ref<GameObject> parent)
    {
        return LoomTools::AddChild(parent, false)->AddComponent<UIWidget>();
    }

    // What the engine holds for a box, as centre x, y and size x, y.
    Vector4 Native(const Ref<OrvanEngine::BoxCollider>& box)
    {
        // The instance ID leads from the script object to the engine's object, so the tests check
        // what physics really holds and not what the script side reports. A missing object or one
        // of another class gives null.
        auto* native = dynamic_cast<::BoxCollider*>(DereferenceInstanceID(box->GetInstanceID()));
        if (native == nullptr)
            return Vector4(-1.0f, -1.0f, -1.0f, -1.0f);
        return Vector4(native->GetCenter().x, native->GetCenter().y, native->GetSize().x, native->GetSize().y);
    }

    // The same for a 2D box, whose offset plays the part of the centre.
    Vector4 Native(const Ref<OrvanEngine::BoxCollider2D>& box)
    {
        auto* native = dynamic_cast<::BoxCollider2D*>(DereferenceInstanceID(box->GetInstanceID()));
        if (native == nullptr)
            return Vector4(-1.0f, -1.0f, -1.0f, -1.0f);
        return Vector4(native->GetOffset().x, native->GetOffset().y, native->GetSize().x, native->GetSize().y);
    }

    TEST(WidgetColliderTest, ALabelsBoxFollowsItsTextAndTheLegacyUpgradeRefitsIt)
    {
        UiTestScene scene({.physics = true});
        Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject());
        // With this pivot the rectangle starts at the origin, so the box centre must be half the
        // size on both axes.
        label->set_rawPivot(UIWidget::Pivot::BottomLeft);
        label->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
        label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
        label->set_text(Scripting::NewString("A"));
        LoomTools::AddWidgetCollider(label->get_gameObject());
        const Ref<OrvanEngine::BoxCollider> box = label->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>();
        ASSERT_TRUE(Object::op_Implicit(box));
        ASSERT_TRUE(label->autoResizeBoxCollider);

        // A longer text resizes the label freely; the box keeps up.
        label->set_text(Scripting::NewString("AAAA"));
        // The expected box is computed from the label's new size, so the test does not depend on
        // the glyph sizes of the font.
        const float width = float(label->get_width());
        const float height = float(label->get_height());
        EXPECT_EQ(Native(box), Vector4(width / 2.0f, height / 2.0f, width, height));

        // The legacy upgrade refits the box even with the switch off.
        label->autoResizeBoxCollider = false;
        // The fields are written directly to set up the old state without running the setters. The
        // upgrade turns the line width of 300 into the label's width, and with automatic resizing
        // off the box can reach 300 only through the upgrade itself.
        label->mOverflow = UILabel::Overflow::ShrinkContent;
        label->mLegacyMaxLineWidth = 300;
        label->UpgradeFromLegacyScale();
        EXPECT_EQ(label->get_width(), 300);
        EXPECT_EQ(Native(box).z, 300.0f);
    }

    TEST(WidgetColliderTest, A3DBoxCoversTheDrawnRegionAndFollowsTheSize)
    {
        UiTestScene scene({.physics = true});
        // The test relies on this default mode: it is what makes AddWidgetCollider choose a 3D
        // box.
        ASSERT_EQ(scene.eventCamera->hitTestMode, UICamera::HitTestMode::UI3D);
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        w->set_rawPivot(UIWidget::Pivot::BottomLeft);
        w->SetDimensions(40, 20);
        EXPECT_FALSE(w->get_hasBoxCollider());

        // Adding the collider also turns on autoResizeBoxCollider, which the size changes further
        // down depend on.
        LoomTools::AddWidgetCollider(w->get_gameObject());
        const Ref<OrvanEngine::BoxCollider> box = w->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>();
        ASSERT_TRUE(Object::op_Implicit(box));
        EXPECT_TRUE(w->get_hasBoxCollider());
        EXPECT_TRUE(w->autoResizeBoxCollider);
        // From the bottom left pivot, 40 by 20 has its centre at (20, 10).
        EXPECT_EQ(Native(box), Vector4(20.0f, 10.0f, 40.0f, 20.0f));

        // The box keeps up with size, pivot and drawn region by itself.
        w->SetDimensions(60, 30);
        EXPECT_EQ(Native(box), Vector4(30.0f, 15.0f, 60.0f, 30.0f));
        w->set_rawPivot(UIWidget::Pivot::Center);
        // The size is unchanged, but the rectangle now lies evenly around the transform, so the
        // box centre moves from (30, 15) to the origin.
        EXPECT_EQ(Native(box), Vector4(0.0f, 0.0f, 60.0f, 30.0f));
        // The left half of a rectangle from -30 to 30 runs from -30 to 0: centre -15, width 30,
        // full height.
        w->set_drawRegion(Vector4(0.0f, 0.0f, 0.5f, 1.0f));
        EXPECT_EQ(Native(box), Vector4(-15.0f, 0.0f, 30.0f, 30.0f)) << "only the drawn half";

        // Added again: the same box refitted, no second one.
        LoomTools::AddWidgetCollider(w->get_gameObject());
        // Counting by the base class would also catch a second collider of another shape.
        EXPECT_EQ(w->get_gameObject()->GetComponents<OrvanEngine::Collider>().Length(), 1);

        // A collider of another shape was made by hand: left alone.
        Ref<UIWidget> round = AddWidget(scene.panel->get_gameObject());
        round->get_gameObject()->AddComponent<OrvanEngine::SphereCollider>();
        LoomTools::AddWidgetCollider(round->get_gameObject());
        EXPECT_FALSE(Object::op_Implicit(round->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>()));
        // The widget must not take the sphere for its box, nor start resizing it.
        EXPECT_FALSE(round->get_hasBoxCollider());
        EXPECT_FALSE(round->autoResizeBoxCollider);
    }

    TEST(WidgetColliderTest, A2DBoxForA2DEventCameraCoversTheWholeRectangle)
    {
        UiTestScene scene({.physics2D = true});
        // The mode has to be set before the collider is added, because it decides which kind of
        // box is made.
        scene.eventCamera->hitTestMode = UICamera::HitTestMode::UI2D;
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        w->SetDimensions(60, 30);
        // The same half region as in the 3D test. The 2D box ignores it and stays 60 wide around
        // the origin.
        w->set_drawRegion(Vector4(0.0f, 0.0f, 0.5f, 1.0f));

        LoomTools::AddWidgetCollider(w->get_gameObject());
        // Collider is the base of the 3D shapes, so this shows that no 3D box was added next to
        // the 2D one.
        EXPECT_FALSE(Object::op_Implicit(w->get_gameObject()->GetComponent<OrvanEngine::Collider>()));
        const Ref<OrvanEngine::BoxCollider2D> box = w->get_gameObject()->GetComponent<OrvanEngine::BoxCollider2D>();
        ASSERT_TRUE(Object::op_Implicit(box));
        EXPECT_TRUE(w->get_hasBoxCollider());
        EXPECT_EQ(Native(box), Vector4(0.0f, 0.0f, 60.0f, 30.0f));

        // Anchoring that resizes the widget resizes the box.
        Ref<UIWidget> frame = AddWidget(scene.panel->get_gameObject());
        frame->SetDimensions(200, 100);
        // Insets of 10 inside 200 by 100 leave 180 by 80, still centred on the origin.
        w->SetAnchor(frame->get_gameObject(), 10, 10, -10, -10);
        scene.StepFrame();
        // Checked first, so that a failure of the anchoring is not taken for one of the box.
        ASSERT_EQ(w->get_width(), 180);
        EXPECT_EQ(Native(box), Vector4(0.0f, 0.0f, 180.0f, 80.0f));
    }

    TEST(WidgetColliderTest, AnObjectWithoutAWidgetCoversTheWidgetsBelowIt)
    {
        UiTestScene scene({.physics = true});
        const Ref<GameObject> group = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        Ref<UIWidget> a = AddWidget(group);
        a->SetDimensions(20, 20);
        Ref<UIWidget> b = AddWidget(group);
        b->SetDimensions(20, 20);
        // The first widget covers -10 to 10 on both axes, this one 30 to 50 across and 0 to 20 up.
        // Together they span -10 to 50 and -10 to 20: centre (20, 5), size 60 by 30.
        b->get_cachedTransform()->set_localPosition(Vector3(40.0f, 10.0f, 0.0f));
        Ref<UIWidget> off = AddWidget(group);
        off->SetDimensions(500, 500);
        // Far larger than the others, so the result shows at once whether an inactive widget was
        // counted.
        off->get_gameObject()->SetActive(false);

        // The box is added by hand, since UpdateWidgetCollider fits a box that is there and does
        // not create one.
        const Ref<OrvanEngine::BoxCollider> box = group->AddComponent<OrvanEngine::BoxCollider>();
        LoomTools::UpdateWidgetCollider(group);
        EXPECT_EQ(Native(box), Vector4(20.0f, 5.0f, 60.0f, 30.0f));
        // The second argument takes in inactive widgets. The large one runs from -250 to 250 and
        // encloses the other two.
        LoomTools::UpdateWidgetCollider(group, true);
        EXPECT_EQ(Native(box), Vector4(0.0f, 0.0f, 500.0f, 500.0f)) << "the inactive widget counts";

        // Nothing to fit without a box.
        LoomTools::UpdateWidgetCollider(a->get_gameObject());
        // A null object must be accepted and do nothing, just like an object that has no box.
        LoomTools::UpdateWidgetCollider(Ref<GameObject>(nullptr));
        EXPECT_FALSE(a->get_hasBoxCollider());
    }

    TEST(WidgetColliderTest, BoundsOfTheRectangleInItsOwnOrAParentsSpace)
    {
        UiTestScene scene;
        const Ref<GameObject> group = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        // This offset separates the two spaces: it must show up in the panel's bounds and not in
        // the widget's own.
        group->get_transform()->set_localPosition(Vector3(100.0f, 0.0f, 0.0f));
        Ref<UIWidget> w = AddWidget(group);
        w->SetDimensions(40, 20);
        w->set_rawPivot(UIWidget::Pivot::TopLeft);
        w->get_cachedTransform()->set_localPosition(Vector3(5.0f, 6.0f, 0.0f));

        // In its own space the rectangle hangs from the top left pivot, so y runs from -20 to 0
        // and the local position plays no part.
        Bounds own = w->CalculateBounds();
        EXPECT_EQ(own.get_min(), Vector3(0.0f, -20.0f, 0.0f));
        EXPECT_EQ(own.get_max(), Vector3(40.0f, 0.0f, 0.0f));
        // Both offsets add up in the panel's space: x starts at 100 + 5 = 105 and y runs from 6 -
        // 20 = -14 to 6. The values pass through transforms, hence the tolerance.
        Bounds inPanel = w->CalculateBounds(scene.panel->get_cachedTransform());
        EXPECT_NEAR(inPanel.get_min().x, 105.0f, 1e-3f);
        EXPECT_NEAR(inPanel.get_min().y, -14.0f, 1e-3f);
        EXPECT_NEAR(inPanel.get_max().x, 145.0f, 1e-3f);
        EXPECT_NEAR(inPanel.get_max().y, 6.0f, 1e-3f);
    }

    TEST(WidgetColliderTest, ATopPanelUnderA3DEventCameraGetsAKinematicBody)
    {
        UiTestScene scene({.physics = true});
        const Ref<GameObject> top = UiTestScene::NewObject("top panel");
        // The object has no panel above it; sharing the layer of the scene's panel lets the same
        // event camera cover it.
        top->set_layer(scene.panel->get_gameObject()->get_layer());
        top->AddComponent<UIPanel>();
        scene.StepFrame();
        const Ref<OrvanEngine::Rigidbody> body = top->GetComponent<OrvanEngine::Rigidbody>();
        ASSERT_TRUE(Object::op_Implicit(body));
        auto* native = dynamic_cast<::Rigidbody*>(DereferenceInstanceID(body->GetInstanceID()));
        ASSERT_NE(native, nullptr);
        // A kinematic body is not moved by gravity or forces, so the panel stays where its
        // transform puts it.
        EXPECT_TRUE(native->GetIsKinematic());

        // A panel inside another moves with the outer panel's body.
        const Ref<UIPanel> inner = LoomTools::AddChild(top, false)->AddComponent<UIPanel>();
        scene.StepFrame();
        EXPECT_FALSE(Object::op_Implicit(inner->get_gameObject()->GetComponent<OrvanEngine::Rigidbody>()));
    }
}
