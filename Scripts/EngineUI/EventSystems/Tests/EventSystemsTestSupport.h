#pragma once
// What the event system's tests share: a headless scene, the engine UI's
// assembly, and script components that record the events they receive.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/UI/EngineUIAssembly.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EngineUITests
{
    using Scripting::Ref;
    using GameObjectRef = Ref<OrvanEngine::GameObject>;
    using namespace OrvanEngine::EventSystems;

    // Every event received, as "object:Method".
    std::vector<std::string>& Received();

    // Receives clicks, enters, exits, selection and moves; may throw or
    // select another object from its handler.
    class RecordingHandler : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RecordingHandler)
    public:
        void OnPointerClick(Ref<PointerEventData> eventData);
        void OnPointerEnter(Ref<PointerEventData> eventData);
        void OnPointerExit(Ref<PointerEventData> eventData);
        void OnSelect(Ref<BaseEventData> eventData);
        void OnDeselect(Ref<BaseEventData> eventData);
        void OnMove(Ref<AxisEventData> eventData);

        Scripting::Bool throws;
        GameObjectRef selectOnSelect;
        // A click sends a click to this object from inside the handler.
        GameObjectRef nestedClick;
    };

    // A module that counts its calls and activates while wanted.
    class CountingModule : public BaseInputModule
    {
        ORVAN_SCRIPTING_CLASS(CountingModule)
    public:
        void Process() override { ++processed; }
        bool IsModuleSupported() override { return supported; }
        bool ShouldActivateModule() override { return BaseInputModule::ShouldActivateModule() && wanted; }
        void ActivateModule() override { Received().push_back("activate"); }
        void DeactivateModule() override { Received().push_back("deactivate"); }

        std::int32_t processed;
        Scripting::Bool supported;
        Scripting::Bool wanted;
    };

    // A ray caster with a fixed camera and priorities.
    class FixedRaycaster : public BaseRaycaster
    {
        ORVAN_SCRIPTING_CLASS(FixedRaycaster)
    public:
        Ref<OrvanEngine::Camera> get_eventCamera() override { return camera; }
        std::int32_t get_sortOrderPriority() override { return sortOrder; }
        std::int32_t get_renderOrderPriority() override { return renderOrder; }

        Ref<OrvanEngine::Camera> camera;
        std::int32_t sortOrder;
        std::int32_t renderOrder;
    };

    // Hits its target wherever the pointer's x lies in [minX, maxX).
    class StripRaycaster : public BaseRaycaster
    {
        ORVAN_SCRIPTING_CLASS(StripRaycaster)
    public:
        void Raycast(Ref<PointerEventData> eventData, Ref<RaycastResultList> results) override;
        Ref<OrvanEngine::Camera> get_eventCamera() override { return nullptr; }

        GameObjectRef target;
        float minX;
        float maxX;
    };

    // Records the pointer events it receives with their click counts.
    class PointerRecorder : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PointerRecorder)
    public:
        void OnPointerDown(Ref<PointerEventData> eventData);
        void OnPointerUp(Ref<PointerEventData> eventData);
        void OnPointerClick(Ref<PointerEventData> eventData);
        void OnDrag(Ref<PointerEventData> eventData);
        void OnDrop(Ref<PointerEventData> eventData);
        void OnEndDrag(Ref<PointerEventData> eventData);
        std::int32_t lastClickCount;
        OrvanEngine::Vector2 lastDelta;
    };

    // Records what a selected object is sent each frame: update-selected,
    // moves, submits and cancels.
    class SelectionRecorder : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(SelectionRecorder)
    public:
        void OnUpdateSelected(Ref<BaseEventData> eventData);
        void OnMove(Ref<AxisEventData> eventData);
        void OnSubmit(Ref<BaseEventData> eventData);
        void OnCancel(Ref<BaseEventData> eventData);
    };

    class EngineUITest : public testing::Test
    {
    protected:
        EngineUITest() : scene(Options()) { Received().clear(); }
        ~EngineUITest() override
        {
            OrvanEngine::UI::ResetEngineUIStatics();
            Received().clear();
        }

        static UiTestScene::Options Options()
        {
            UiTestScene::Options options;
            options.createHierarchy = false;
            return options;
        }

        static GameObjectRef Child(const char* name, const GameObjectRef& parent)
        {
            const GameObjectRef child = UiTestScene::NewObject(name);
            child->get_transform()->SetParent(parent->get_transform());
            return child;
        }
        static Ref<RecordingHandler> Handler(const GameObjectRef& object)
        {
            return object->AddComponent<RecordingHandler>();
        }

        UiTestScene scene;
    };
}
