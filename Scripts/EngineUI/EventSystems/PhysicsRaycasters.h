#pragma once
// Ray casters against scene colliders ("OrvanEngine.UI.dll", namespace
// OrvanEngine.EventSystems): PhysicsRaycaster for 3D colliders and
// Physics2DRaycaster for 2D ones, along the event camera's ray through the
// pointer, within its clip range. Main thread only.

#include "Scripts/EngineUI/EventSystems/EventSystem.h"

namespace OrvanEngine::EventSystems
{
    class PhysicsRaycaster : public BaseRaycaster
    {
        ORVAN_SCRIPTING_CLASS(PhysicsRaycaster)
    public:
        void Construct() { m_EventMask = -1; }

        // The object's own camera, else the main camera.
        Scripting::Ref<Camera> get_eventCamera() override;
        // The camera's depth, or 16777215 without a camera.
        virtual std::int32_t get_depth();
        std::int32_t get_finalEventMask();
        std::int32_t get_eventMask() const { return m_EventMask; }
        void set_eventMask(std::int32_t value) { m_EventMask = value; }
        void Raycast(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> resultAppendList) override;

        Scripting::Ref<Camera> m_EventCamera;
        std::int32_t m_EventMask;
    };

    class Physics2DRaycaster : public PhysicsRaycaster
    {
        ORVAN_SCRIPTING_CLASS(Physics2DRaycaster)
    public:
        // Sorting comes from the hit object's renderer.
        void Raycast(Scripting::Ref<PointerEventData> eventData, Scripting::Ref<RaycastResultList> resultAppendList) override;
    };

    void RegisterPhysicsRaycasters(ScriptingImagePtr image);
}
