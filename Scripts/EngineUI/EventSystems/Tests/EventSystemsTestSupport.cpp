/*
 * Turns the events sent to test components into text entries in one shared log, and makes those
 * components known to the scripting runtime. Handlers append to the log as they are called, so the
 * order of entries is the order of delivery. Some handlers then act on the event system
 * themselves, by sending a nested click or asking for another selection. None of the components
 * can be added to an object until the global environment has started the runtime, loaded the UI
 * assembly and registered the classes, in that order.
 */
#include "Scripts/EngineUI/EventSystems/Tests/EventSystemsTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"

namespace EngineUITests
{
    // The list is created on first use and lives for the whole process. Callers get a reference
    // and may clear it between steps; the fixture also clears it before and after each test.
    std::vector<std::string>& Received()
    {
        static std::vector<std::string> received;
        return received;
    }

    namespace
    {
        // An event on an object named "a" becomes "a:OnSelect". Two recording components on one
        // object, or two objects with the same name, cannot be told apart in the log.
        void Record(OrvanEngine::Component* component, const char* method)
        {
            Received().push_back(Scripting::ToUTF8(component->get_gameObject()->get_name()) + ":" + method);
        }
    }

    // The order matters to the tests: the outer click is logged first, then the nested click runs
    // to its end, and only then may the handler throw. A failing handler therefore still leaves
    // its entry.
    void RecordingHandler::OnPointerClick(Ref<PointerEventData>)
    {
        Record(this, "OnPointerClick");
        if (nestedClick != nullptr)
        {
            // The target is taken out and the field cleared before sending. If the nested click
            // comes back to this handler, the field is null and the recursion stops; each
            // assignment is good for one nested click.
            const GameObjectRef target = nestedClick;
            nestedClick = nullptr;
            // The nested click gets a record of its own, so it does not alter the one that the
            // outer click is using.
            ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(
                target, PointerEventData::New(EventSystem::get_current()), ExecuteEvents::get_pointerClickHandler());
        }
        // The exception is a scripting one, raised through the runtime's own helper, as a script's
        // failure would be.
        if (throws)
            ThrowScriptingException(NewScriptingException(System::Exception::s_ScriptingClass, "handler failed"));
    }
    void RecordingHandler::OnPointerEnter(Ref<PointerEventData>) { Record(this, "OnPointerEnter"); }
    void RecordingHandler::OnPointerExit(Ref<PointerEventData>) { Record(this, "OnPointerExit"); }
    // The entry is written before the second selection is requested, so it appears whether or not
    // that request is accepted. The request needs a current event system, which is used without a
    // null check.
    void RecordingHandler::OnSelect(Ref<BaseEventData> eventData)
    {
        Record(this, "OnSelect");
        if (selectOnSelect != nullptr)
            EventSystem::get_current()->SetSelectedGameObject(selectOnSelect, eventData);
    }
    void RecordingHandler::OnDeselect(Ref<BaseEventData>) { Record(this, "OnDeselect"); }
    void RecordingHandler::OnMove(Ref<AxisEventData>) { Record(this, "OnMove"); }

    // The range is half-open: with minX 0 and maxX 100, x = 100 misses this strip and hits a
    // neighbour that starts at 100, so adjoining strips never both report a point. Without a
    // target nothing is hit.
    void StripRaycaster::Raycast(Ref<PointerEventData> eventData, Ref<RaycastResultList> results)
    {
        if (target == nullptr || eventData->position.x < minX || eventData->position.x >= maxX)
            return;
        RaycastResult hit{};
        hit.m_GameObject = target;
        hit.module = Ref<BaseRaycaster>(this);
        // The index is the number of hits already in the list: 0 for the first, 1 for the next.
        // Depth and distance stay zero, so hits of several strips can still be told apart by the
        // order in which they were added.
        hit.index = float(results->Count());
        hit.screenPosition = eventData->position;
        results->Add(hit);
    }

    // The log holds only names, so the click count and delta are kept in fields for tests to read.
    // They describe the latest event, and a click overwrites the count stored by the press.
    void PointerRecorder::OnPointerDown(Ref<PointerEventData> e)
    {
        lastClickCount = e->clickCount;
        lastDelta = e->delta;
        Record(this, "OnPointerDown");
    }
    void PointerRecorder::OnPointerUp(Ref<PointerEventData>) { Record(this, "OnPointerUp"); }
    void PointerRecorder::OnPointerClick(Ref<PointerEventData> e)
    {
        lastClickCount = e->clickCount;
        Record(this, "OnPointerClick");
    }
    void PointerRecorder::OnDrag(Ref<PointerEventData>) { Record(this, "OnDrag"); }
    void PointerRecorder::OnDrop(Ref<PointerEventData>) { Record(this, "OnDrop"); }
    void PointerRecorder::OnEndDrag(Ref<PointerEventData>) { Record(this, "OnEndDrag"); }
    void SelectionRecorder::OnUpdateSelected(Ref<BaseEventData>) { Record(this, "OnUpdateSelected"); }
    void SelectionRecorder::OnMove(Ref<AxisEventData>) { Record(this, "OnMove"); }
    void SelectionRecorder::OnSubmit(Ref<BaseEventData>) { Record(this, "OnSubmit"); }
    void SelectionRecorder::OnCancel(Ref<BaseEventData>) { Record(this, "OnCancel"); }

    namespace
    {
        // The handler methods below are all registered with these same flags.
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

        // Each block describes one class to the runtime: its parent, interfaces, fields and
        // methods, with Register as the last step. The braces let each block reuse the name
        // builder.
        void RegisterTestScripts()
        {
            const ScriptingImagePtr image = CreateScriptingImage("EngineUITestScripts.dll");
            {
                Scripting::ClassBuilder<RecordingHandler> builder(image, "EngineUITests", "RecordingHandler",
                                                                  OrvanEngine::MonoBehaviour::s_ScriptingClass);
                // The C++ class derives from MonoBehaviour alone, so the handler interfaces are
                // stated only here. A new handler needs both its interface and its method entry.
                builder.Interface(IPointerClickHandler::s_ScriptingClass)
                    .Interface(IPointerEnterHandler::s_ScriptingClass)
                    .Interface(IPointerExitHandler::s_ScriptingClass)
                    .Interface(ISelectHandler::s_ScriptingClass)
                    .Interface(IDeselectHandler::s_ScriptingClass)
                    .Interface(IMoveHandler::s_ScriptingClass);
                // Every data member of the class has a line here; a new member should get one too.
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
                // No methods are listed for this class, because its behaviour comes from C++
                // overrides of BaseInputModule's virtual functions. The ray casters are registered
                // in the same way.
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

        // These classes go into an image supplied by the caller, separate from the one created
        // above.
        void RegisterPointerScripts(ScriptingImagePtr image)
        {
            {
                Scripting::ClassBuilder<StripRaycaster> builder(image, "EngineUITests", "StripRaycaster",
                                                                BaseRaycaster::s_ScriptingClass);
                ORVAN_SCRIPTING_FIELD(builder, target);
                ORVAN_SCRIPTING_FIELD(builder, minX);
                ORVAN_SCRIPTING_FIELD(builder, maxX);
                builder.Register();
            }
            Scripting::ClassBuilder<PointerRecorder> builder(image, "EngineUITests", "PointerRecorder",
                                                             OrvanEngine::MonoBehaviour::s_ScriptingClass);
            builder.Interface(IPointerDownHandler::s_ScriptingClass)
                .Interface(IPointerUpHandler::s_ScriptingClass)
                .Interface(IPointerClickHandler::s_ScriptingClass)
                .Interface(IDragHandler::s_ScriptingClass)
                .Interface(IDropHandler::s_ScriptingClass)
                .Interface(IEndDragHandler::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(builder, lastClickCount);
            ORVAN_SCRIPTING_FIELD(builder, lastDelta);
            builder.Method<&PointerRecorder::OnPointerDown>("OnPointerDown", kVirtual);
            builder.Method<&PointerRecorder::OnPointerUp>("OnPointerUp", kVirtual);
            builder.Method<&PointerRecorder::OnPointerClick>("OnPointerClick", kVirtual);
            builder.Method<&PointerRecorder::OnDrag>("OnDrag", kVirtual);
            builder.Method<&PointerRecorder::OnDrop>("OnDrop", kVirtual);
            builder.Method<&PointerRecorder::OnEndDrag>("OnEndDrag", kVirtual);
            builder.Register();
            // This class keeps no state besides its log entries, so it has no fields to register.
            Scripting::ClassBuilder<SelectionRecorder> selection(image, "EngineUITests", "SelectionRecorder",
                                                                 OrvanEngine::MonoBehaviour::s_ScriptingClass);
            selection.Interface(IUpdateSelectedHandler::s_ScriptingClass)
                .Interface(IMoveHandler::s_ScriptingClass)
                .Interface(ISubmitHandler::s_ScriptingClass)
                .Interface(ICancelHandler::s_ScriptingClass);
            selection.Method<&SelectionRecorder::OnUpdateSelected>("OnUpdateSelected", kVirtual);
            selection.Method<&SelectionRecorder::OnMove>("OnMove", kVirtual);
            selection.Method<&SelectionRecorder::OnSubmit>("OnSubmit", kVirtual);
            selection.Method<&SelectionRecorder::OnCancel>("OnCancel", kVirtual);
            selection.Register();
        }

        // GoogleTest runs this once around the whole program, so all tests share one runtime and
        // one set of registered classes.
        class EngineUIEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                // Each step depends on the one before. Registration names parent classes and
                // interfaces of the UI, so the assembly has to be loaded first. A failed assertion
                // returns at once and skips the remaining steps.
                ASSERT_TRUE(UiTestScene::StartRuntime("EngineUIEventSystemsTests"));
                ASSERT_NE(LoadScriptingAssembly("OrvanEngine.UI.dll"), nullptr);
                RegisterTestScripts();
                RegisterPointerScripts(CreateScriptingImage("EngineUIPointerScripts.dll"));
            }
            void TearDown() override { UiTestScene::StopRuntime(); }
        };

        // The initialiser runs before main and so installs the environment ahead of the tests.
        // GoogleTest takes ownership of the object and deletes it, so it must not be deleted here.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineUIEnvironment);
    }
}
