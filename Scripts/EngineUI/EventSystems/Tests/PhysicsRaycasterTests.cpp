// The physics ray casters over the scene's real 3D and 2D physics.

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineUI/EventSystems/PhysicsRaycasters.h"
#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"

namespace EngineUITests
{
    namespace
    {
        // The 200 by 200 screen puts the pointer position (100, 100) used below at its exact
        // centre. Both physics worlds are switched on, so the 3D and the 2D caster can be tried in
        // one scene.
        class PhysicsRaycasterTest : public testing::Test
        {
        protected:
            PhysicsRaycasterTest() : scene(Options()) {}
            // The body of a destructor runs before the members are destroyed, so the UI statics
            // are reset while the scene still exists.
            ~PhysicsRaycasterTest() override { OrvanEngine::UI::ResetEngineUIStatics(); }
            // Static because the constructor calls it to initialise the scene, before the fixture
            // is complete.
            static UiTestScene::Options Options()
            {
                UiTestScene::Options options;
                options.createHierarchy = false;
                options.physics = true;
                options.physics2D = true;
                options.screenWidth = 200;
                options.screenHeight = 200;
                return options;
            }
            UiTestScene scene;
        };
    }

    TEST_F(PhysicsRaycasterTest, WithoutACameraNothingIsAdded)
    {
        const Ref<PhysicsRaycaster> caster = UiTestScene::NewObject("caster")->AddComponent<PhysicsRaycaster>();
        EXPECT_EQ(caster->get_eventCamera(), nullptr);
        EXPECT_EQ(caster->get_depth(), 16777215);
        EXPECT_EQ(caster->get_finalEventMask(), -1);
        const Ref<PointerEventData> pointer = PointerEventData::New(nullptr);
        const auto results = Scripting::NewList<RaycastResult>();
        // The list starts empty and nothing else writes to it, so a count of 0 afterwards shows
        // that the cast added nothing.
        caster->Raycast(pointer, results);
        EXPECT_EQ(results->Count(), 0);
    }

    // Both boxes lie on the line x = 0, y = 0, one at depth 50 and one at 150. With clip planes at
    // 1 and 100 only the first is in range.
    TEST_F(PhysicsRaycasterTest, HitsWithinTheClipRangeAndSortingFrom2DRenderers)
    {
        const GameObjectRef cameraObject = UiTestScene::NewObject("camera");
        const Ref<OrvanEngine::Camera> camera = cameraObject->AddComponent<OrvanEngine::Camera>();
        camera->set_nearClipPlane(1.0f);
        camera->set_farClipPlane(100.0f);
        const Ref<PhysicsRaycaster> caster = cameraObject->AddComponent<PhysicsRaycaster>();
        const GameObjectRef near = UiTestScene::NewObject("near");
        near->AddComponent<OrvanEngine::BoxCollider>();
        near->get_transform()->set_position(OrvanEngine::Vector3(0.0f, 0.0f, 50.0f));
        const GameObjectRef far = UiTestScene::NewObject("far");
        far->AddComponent<OrvanEngine::BoxCollider>();
        far->get_transform()->set_position(OrvanEngine::Vector3(0.0f, 0.0f, 150.0f));
        scene.StepFrame();
        const Ref<PointerEventData> pointer = PointerEventData::New(nullptr);
        // The centre of the screen, so the ray runs along the view axis, where the colliders
        // stand.
        pointer->position = OrvanEngine::Vector2(100.0f, 100.0f);
        const auto results = Scripting::NewList<RaycastResult>();
        caster->Raycast(pointer, results);
        ASSERT_EQ(results->Count(), 1) << "a hit past the clip range is dropped";
        EXPECT_EQ((*results)[0].m_GameObject, near);

        cameraObject->AddComponent<Physics2DRaycaster>();
        const Ref<Physics2DRaycaster> caster2D = cameraObject->GetComponent<Physics2DRaycaster>();
        const GameObjectRef flat = UiTestScene::NewObject("flat");
        flat->AddComponent<OrvanEngine::BoxCollider2D>();
        flat->get_transform()->set_position(OrvanEngine::Vector3(0.0f, 0.0f, 10.0f));
        scene.StepFrame();
        // The list is reused; without the clear, the 3D hit could be counted with the 2D one.
        results->Clear();
        caster2D->Raycast(pointer, results);
        // The 3D boxes are still in the scene, so a count of 1 also shows that this caster reports
        // the 2D collider alone.
        ASSERT_EQ(results->Count(), 1);
        // The test gives the flat object a collider but no renderer, and expects both sorting
        // values to be 0.
        EXPECT_EQ((*results)[0].sortingLayer, 0);
        EXPECT_EQ((*results)[0].sortingOrder, 0);
        // The distance counts from the camera, not from the near plane at 1, which would give 9.
        EXPECT_NEAR((*results)[0].distance, 10.0f, 1e-4f);
    }
}
