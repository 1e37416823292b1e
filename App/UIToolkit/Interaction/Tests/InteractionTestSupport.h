#pragma once
// What the event camera's tests share: a scene with physics and fingers,
// whose buttons are widgets with a box collider and a recorder, and a frame
// already run so the root has its scale.

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Tests/Support/NotificationRecorder.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"
#include "Tests/Support/UiTouchScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InteractionTests
{
    using Scripting::Ref;
    using GameObjectRef = Ref<OrvanEngine::GameObject>;

    inline UiTestScene::Options WithPhysics()
    {
        UiTestScene::Options options;
        options.physics = true;
        return options;
    }

    class EventCameraTest : public testing::Test
    {
    protected:
        // The first frame is long: a first click within the double-click
        // window of the clock's start would count as a second one.
        EventCameraTest() : scene(WithPhysics()), fingers(scene)
        {
            scene.StepFrame(1.0);
            NotificationRecorder::Clear();
        }

        // A w x h widget centred at (x, y) in UI units from the screen
        // centre, with a collider of its size and a recorder.
        Ref<UIWidget> Button(const char* name, float x, float y, std::int32_t depth, std::int32_t w = 100,
                             std::int32_t h = 100, GameObjectRef parent = nullptr)
        {
            Ref<UIWidget> widget =
                LoomTools::AddWidgetChild<SolidQuadWidget>(parent != nullptr ? parent : scene.panel->get_gameObject(), depth);
            widget->SetDimensions(w, h);
            GameObjectRef go = widget->get_gameObject();
            go->set_name(Scripting::NewString(name));
            go->get_transform()->set_localPosition(OrvanEngine::Vector3(x, y, 0.0f));
            Collider(go, float(w), float(h));
            go->AddComponent<NotificationRecorder>();
            return widget;
        }

        static void Collider(GameObjectRef go, float w, float h)
        {
            Ref<OrvanEngine::BoxCollider> box = go->AddComponent<OrvanEngine::BoxCollider>();
            box->set_size(OrvanEngine::Vector3(w, h, 1.0f));
        }

        // The screen pixel over a point of go's local space.
        OrvanEngine::Vector2 ScreenOf(GameObjectRef go, float dx = 0.0f, float dy = 0.0f)
        {
            Ref<OrvanEngine::Transform> t = go->get_transform();
            const OrvanEngine::Vector3 world = t->TransformPoint(OrvanEngine::Vector3(dx, dy, 0.0f));
            const OrvanEngine::Vector3 screen = scene.camera->WorldToScreenPoint(world);
            return OrvanEngine::Vector2(screen.x, screen.y);
        }

        static std::vector<std::string> Lines() { return NotificationRecorder::Lines(); }

        UiTestScene scene;
        UiTouchScript fingers;
    };
}
