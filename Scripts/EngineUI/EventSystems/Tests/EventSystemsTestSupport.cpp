#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"

namespace EngineUITests
{
    std::vector<std::string>& Received()
    {
        static std::vector<std::string> received;
        return received;
    }

    namespace
    {
        void Record(OrvanEngine::Component* component, const char* method)
        {
            Received().push_back(Scripting::ToUTF8(component->get_gameObject()->get_name()) + ":" + method);
        }
    }

    void RecordingHandler::OnPointerClick(Ref<PointerEventData>)
    {
        Record(this, "OnPointerClick");
        if (nestedClick != nullptr)
        {
            const GameObjectRef target = nestedClick;
            nestedClick = nullptr;
            ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(
                target, PointerEventData::New(EventSystem::get_current()), ExecuteEvents::get_pointerClickHandler());
        }
        if (throws)
            ThrowScriptingException(NewScriptingException(System::Exception::s_ScriptingClass, "handler failed"));
    }
    void RecordingHandler::OnPointerEnter(Ref<PointerEventData>) { Record(this, "OnPointerEnter"); }
    void RecordingHandler::OnPointerExit(Ref<PointerEventData>) { Record(this, "OnPointerExit"); }
    void RecordingHandler::OnSelect(Ref<BaseEventData> eventData)
    {
        Record(this, "OnSelect");
        if (selectOnSelect != nullptr)
            EventSystem::get_current()->SetSelectedGameObject(selectOnSelect, eventData);
    }
    void RecordingHandler::OnDeselect(Ref<BaseEventData>) { Record(this, "OnDeselect"); }
    void RecordingHandler::OnMove(Ref<AxisEventData>) { Record(this, "OnMove"); }

    namespace
    {
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

        void RegisterTestScripts()
        {
            const ScriptingImagePtr image = CreateScriptingImage("EngineUITestScripts.dll");
            {
                Scripting::ClassBuilder<RecordingHandler> builder(image, "EngineUITests", "RecordingHandler",
                                                                  OrvanEngine::MonoBehaviour::s_ScriptingClass);
                builder.Interface(IPointerClickHandler::s_ScriptingClass)
                    .Interface(IPointerEnterHandler::s_ScriptingClass)
                    .Interface(IPointerExitHandler::s_ScriptingClass)
                    .Interface(ISelectHandler::s_ScriptingClass)
                    .Interface(IDeselectHandler::s_ScriptingClass)
                    .Interface(IMoveHandler::s_ScriptingClass);
                ORVAN_SCRIPTING_FIELD(builder, throws);
                ORVAN_SCRIPTING_FIELD(builder, selectOnSelect);
                ORVAN_SCRIPTING_FIELD(builder, nestedClick);
                builder.Method<&RecordingHandler::OnPointerClick>("OnPointerClick", kVirtual);
                builder.Method<&RecordingHandler::OnPointerEnter>("OnPointerEnter", kVirtual);
                builder.Method<&RecordingHandler::OnPointerExit>("OnPointerExit", kVirtual);
                builder.Method<&RecordingHandler::OnSelect>("OnSelect", kVirtual);
                builder.Method<&RecordingHandler::OnDeselect>("OnDeselect", kVirtual);
                builder.Method<&RecordingHandler::OnMove>("OnMove", kVirtual);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<CountingModule> builder(image, "EngineUITests", "CountingModule",
                                                                BaseInputModule::s_ScriptingClass);
                ORVAN_SCRIPTING_FIELD(builder, processed);
                ORVAN_SCRIPTING_FIELD(builder, supported);
                ORVAN_SCRIPTING_FIELD(builder, wanted);
                builder.Register();
            }
            {
                Scripting::ClassBuilder<FixedRaycaster> builder(image, "EngineUITests", "FixedRaycaster",
                                                                BaseRaycaster::s_ScriptingClass);
                ORVAN_SCRIPTING_FIELD(builder, camera);
                ORVAN_SCRIPTING_FIELD(builder, sortOrder);
                ORVAN_SCRIPTING_FIELD(builder, renderOrder);
                builder.Register();
            }
        }

        class EngineUIEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                ASSERT_TRUE(UiTestScene::StartRuntime("EngineUIEventSystemsTests"));
                ASSERT_NE(LoadScriptingAssembly("OrvanEngine.UI.dll"), nullptr);
                RegisterTestScripts();
            }
            void TearDown() override { UiTestScene::StopRuntime(); }
        };

        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineUIEnvironment);
    }
}
