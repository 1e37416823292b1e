/*
 * Turns the pointer's screen position into a ray from the event camera and appends one result for
 * each collider hit to the caller's list. The 2D caster inherits the camera, depth and mask
 * getters and replaces only the cast, with its own distance and sorting values. Without a live
 * camera neither caster adds anything. The list is never cleared here, so results already in it
 * stay in front. The last function makes both classes known to the scripting runtime, the base
 * class first.
 */
#include "Scripts/EngineUI/EventSystems/PhysicsRaycasters.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedSort.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Physics/PhysicsQueries.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineUI/UI/RegistrationFlags.h"

#include <cmath>

namespace OrvanEngine::EventSystems
{
    namespace
    {
        // Takes the raw pointer because a reference can still be set after its engine object was
        // destroyed; a plain null test would not notice that.
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
    }

    // Only the object's own camera is kept in the field. The main camera is asked for afresh on
    // each call, so a change of main camera shows at once, and a Camera added to this object later
    // takes over.
    Scripting::Ref<Camera> PhysicsRaycaster::get_eventCamera()
    {
        if (!Alive(m_EventCamera.Get()))
            m_EventCamera = GetComponent<Camera>();
        return Alive(m_EventCamera.Get()) ? m_EventCamera : Camera::get_main();
    }

    std::int32_t PhysicsRaycaster::get_depth()
    {
        const Scripting::Ref<Camera> camera = get_eventCamera();
        // The conversion drops the fraction, so cameras at depths 1.2 and 1.4 report the same
        // value.
        return Alive(camera.Get()) ? Scripting::ConvertToInt32(camera->get_depth()) : 0xFFFFFF;
    }

    std::int32_t PhysicsRaycaster::get_finalEventMask()
    {
        const Scripting::Ref<Camera> camera = get_eventCamera();
        // A layer must be in both masks: culling mask 0b0111 and event mask 0b0101 give 0b0101.
        // The event mask of -1 set by Construct has every bit on and leaves the culling mask as it
        // is; without a camera the result is -1, meaning all layers.
        return Alive(camera.Get()) ? camera->get_cullingMask() & m_EventMask : -1;
    }

    void PhysicsRaycaster::Raycast(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> resultAppendList)
    {
        const Scripting::Ref<Camera> camera = get_eventCamera();
        if (!Alive(camera.Get()))
            return;
        const Ray ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0.0f));
        // The ray is as long as the clip range: planes at 0.3 and 1000 give 999.7.
        const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
        auto hits = Physics::RaycastAll(ray, distance, get_finalEventMask());
        if (hits.IsNull())
            return;
        // Nearest first. This has to come before the loop, because the loop numbers the results in
        // this order; distances 5 and 2 are added as 2, then 5.
        if (hits.Length() > 1)
            Scripting::SortRange(hits.Data(), hits.Length(), [](const RaycastHit& a, const RaycastHit& b) {
                return a.get_distance() < b.get_distance() ? -1 : (b.get_distance() < a.get_distance() ? 1 : 0);
            });
        for (std::int32_t b = 0; b < hits.Length(); ++b)
        {
            RaycastResult result{};
            result.m_GameObject = hits[b].get_collider()->get_gameObject();
            result.module = Scripting::Ref<BaseRaycaster>(this);
            result.distance = hits[b].get_distance();
            result.worldPosition = hits[b].get_point();
            result.worldNormal = hits[b].get_normal();
            result.screenPosition = eventData->position;
            // The count before the add, so numbering goes on from results already in the list:
            // with two present, the first hit here gets index 2.
            result.index = float(resultAppendList->Count());
            resultAppendList->Add(result);
        }
    }

    void Physics2DRaycaster::Raycast(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> resultAppendList)
    {
        const Scripting::Ref<Camera> camera = get_eventCamera();
        if (!Alive(camera.Get()))
            return;
        const Ray ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0.0f));
        const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
        const auto hits = Physics2D::GetRayIntersectionAll(ray, distance, get_finalEventMask());
        if (hits.IsNull())
            return;
        // Hits are taken in the order the query returned them, without the sort of the 3D caster,
        // and index follows that order.
        for (std::int32_t b = 0; b < hits.Length(); ++b)
        {
            const Scripting::Ref<GameObject> go = hits[b].get_collider()->get_gameObject();
            const Scripting::Ref<Renderer> renderer = go->GetComponent<Renderer>();
            RaycastResult result{};
            result.m_GameObject = go;
            result.module = Scripting::Ref<BaseRaycaster>(this);
            const Vector3 from = camera->get_transform()->get_position();
            const Vector3 to = hits[b].get_transform()->get_position();
            const Vector3 d = Vector3::op_Subtraction(from, to);
            // Measured from the camera to the position of the hit object, not to the point hit, so
            // it is the same wherever the ray meets the collider. Camera (0, 0, -12) and object
            // (3, 4, 0) give sqrt(9 + 16 + 144) = 13.
            result.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // 2D points and normals have no z, so it is filled with 0.
            result.worldPosition = Vector3(hits[b].get_point().x, hits[b].get_point().y, 0.0f);
            result.worldNormal = Vector3(hits[b].get_normal().x, hits[b].get_normal().y, 0.0f);
            result.screenPosition = eventData->position;
            result.index = float(resultAppendList->Count());
            // An object may have a collider and no renderer; it then gets layer 0 and order 0.
            result.sortingLayer = Alive(renderer.Get()) ? renderer->get_sortingLayerID() : 0;
            result.sortingOrder = Alive(renderer.Get()) ? renderer->get_sortingOrder() : 0;
            resultAppendList->Add(result);
        }
    }

    void RegisterPhysicsRaycasters(ScriptingImagePtr image)
    {
        using namespace OrvanEngine::UI::Registration;
        const char* const ns = "OrvanEngine.EventSystems";
        using C = PhysicsRaycaster;
        // The parent's class handle is read here, so BaseRaycaster has to be registered before
        // this runs.
        Scripting::ClassBuilder<C> builder(image, ns, "PhysicsRaycaster", BaseRaycaster::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_EventCamera", &C::m_EventCamera, kRunTime);
        builder.Field("m_EventMask", &C::m_EventMask, kFieldAttributePrivate);
        builder.Method<&C::get_eventCamera>("get_eventCamera", kVirtual);
        builder.Method<&C::get_depth>("get_depth", kVirtual);
        ORVAN_SCRIPTING_METHOD(builder, get_finalEventMask);
        ORVAN_SCRIPTING_METHOD(builder, get_eventMask);
        ORVAN_SCRIPTING_METHOD(builder, set_eventMask);
        builder.Method<&C::Raycast>("Raycast", kVirtual);
        builder.Property("depth", "get_depth")
            .Property("finalEventMask", "get_finalEventMask")
            .Property("eventMask", "get_eventMask", "set_eventMask");
        const ScriptingClassPtr physics = builder.Register();
        // Uses the handle that Register just returned as the parent, which fixes the order of the
        // two registrations. Only the overridden Raycast is listed; the other methods come from
        // the parent.
        Scripting::ClassBuilder<Physics2DRaycaster> builder2D(image, ns, "Physics2DRaycaster", physics);
        builder2D.Method<&Physics2DRaycaster::Raycast>("Raycast", kVirtual);
        builder2D.Register();
    }
}
