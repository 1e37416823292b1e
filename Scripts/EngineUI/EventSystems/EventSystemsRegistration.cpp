// The event system's classes as scripts see them. The field order is the
// stored order of scene data.

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineUI/EventSystems/EventRegistration.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/EventTrigger.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/UI/UIGenerics.h"

namespace OrvanEngine::EventSystems
{
    namespace
    {
        // Shared by every registration in this source, also by the two public functions that
        // follow the anonymous namespace.
        constexpr const char* kNamespace = "OrvanEngine.EventSystems";
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        // Abstract is added on top of virtual, since the runtime's metadata rules allow an
        // abstract method only if it is virtual too.
        constexpr std::uint32_t kAbstract = kVirtual | kMethodAttributeAbstract;
        // The special-name bit marks .ctor as a name the runtime itself gives meaning to, not an
        // ordinary method that scripts call by name.
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        // For fields that hold live state only. The not-serialized bit keeps them out of scene
        // data, so their place among the stored fields does not affect saved scenes.
        constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

        // The parent class is read from MonoBehaviour::s_ScriptingClass when the builder is made,
        // so MonoBehaviour has to be registered before this runs. The raycasters, EventSystem and
        // BaseInputModule in turn take UIBehaviour as their parent.
        void RegisterBehaviour(ScriptingImagePtr image)
        {
            using C = UIBehaviour;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "UIBehaviour", MonoBehaviour::s_ScriptingClass);
            // Abstract, so scripts can derive from the class but cannot create one directly.
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
            // These are virtual so that derived classes can replace them. BaseRaycaster,
            // EventSystem and BaseInputModule each register OnEnable and OnDisable again under the
            // same names and flags for their own versions.
            builder.Method<&C::Awake>("Awake", kVirtual);
            builder.Method<&C::OnEnable>("OnEnable", kVirtual);
            builder.Method<&C::Start>("Start", kVirtual);
            builder.Method<&C::OnDisable>("OnDisable", kVirtual);
            builder.Method<&C::OnDestroy>("OnDestroy", kVirtual);
            builder.Method<&C::IsActive>("IsActive", kVirtual);
            builder.Method<&C::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
            builder.Method<&C::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kVirtual);
            builder.Method<&C::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
            builder.Method<&C::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
            builder.Method<&C::OnCanvasGroupChanged>("OnCanvasGroupChanged", kVirtual);
            builder.Method<&C::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
            // The macro takes one word for both the C++ member and the script name. The longer
            // Method call is used where flags must be given or an overload has to be picked.
            ORVAN_SCRIPTING_METHOD(builder, IsDestroyed);
            builder.Register();
        }

        // Registers the raycaster base class and the static class that keeps the list of
        // raycasters. The two do not refer to each other here, but BaseRaycaster needs UIBehaviour
        // to be registered first.
        void RegisterRaycasters(ScriptingImagePtr image)
        {
            {
                using C = BaseRaycaster;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "BaseRaycaster", UIBehaviour::s_ScriptingClass);
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
                // A concrete raycaster must supply Raycast and the eventCamera getter. The three
                // priority getters are plain virtuals with a base version, so a subclass may leave
                // them alone.
                builder.Method<&C::Raycast>("Raycast", kAbstract);
                builder.Method<&C::get_eventCamera>("get_eventCamera", kAbstract);
                builder.Method<&C::get_priority>("get_priority", kVirtual);
                builder.Method<&C::get_sortOrderPriority>("get_sortOrderPriority", kVirtual);
                builder.Method<&C::get_renderOrderPriority>("get_renderOrderPriority", kVirtual);
                builder.Method<&C::ToString>("ToString", kVirtual);
                builder.Method<&C::OnEnable>("OnEnable", kVirtual);
                builder.Method<&C::OnDisable>("OnDisable", kVirtual);
                // A property finds its accessors by string, so each name must match a method
                // registered on the same builder; renaming a getter means changing both places.
                // With a getter alone, as in all four here, the property is read-only to scripts.
                builder.Property("eventCamera", "get_eventCamera")
                    .Property("priority", "get_priority")
                    .Property("sortOrderPriority", "get_sortOrderPriority")
                    .Property("renderOrderPriority", "get_renderOrderPriority");
                builder.Register();
            }
            {
                using C = RaycasterManager;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "RaycasterManager", GetScriptingCorlibClasses().m_Object);
                // Abstract together with sealed is how the runtime describes a static class: it
                // can be neither created nor derived from. The public bit is left out, so the
                // class is visible only inside its own assembly.
                builder.Flags(kTypeAttributeAbstract | kTypeAttributeSealed);
                // The list lives in a static and so outlasts any one scene object, which is why
                // ResetEventSystemsStatics also calls this class's ResetStatics.
                ORVAN_SCRIPTING_STATIC_FIELD(builder, s_Raycasters);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, AddRaycaster);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetRaycasters);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, RemoveRaycasters);
                builder.Register();
            }
        }

        // Of the eight instance fields, five carry kRunTime. The other three, m_FirstSelected,
        // m_SendNavigationEvents and m_DragThreshold, are the ones open to storage, and their
        // order among themselves must stay as it is or saved scenes would no longer line up.
        void RegisterSystem(ScriptingImagePtr image)
        {
            using C = EventSystem;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "EventSystem", UIBehaviour::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            // Scripts know this static as current while the C++ member is s_Current, so the name
            // is spelled out instead of using the one-word static field macro.
            builder.StaticField("current", &C::s_Current, kFieldAttributePrivate);
            builder.Field("m_SystemInputModules", &C::m_SystemInputModules, kRunTime);
            builder.Field("m_CurrentInputModule", &C::m_CurrentInputModule, kRunTime);
            builder.Field("m_FirstSelected", &C::m_FirstSelected, kFieldAttributePrivate);
            builder.Field("m_SendNavigationEvents", &C::m_SendNavigationEvents, kFieldAttributePrivate);
            builder.Field("m_DragThreshold", &C::m_DragThreshold, kFieldAttributePrivate);
            // The selection at run time is not stored. What a scene can keep is m_FirstSelected
            // above.
            builder.Field("m_CurrentSelected", &C::m_CurrentSelected, kRunTime);
            builder.Field("m_SelectionGuard", &C::m_SelectionGuard, kRunTime);
            builder.Field("m_BaseEventDataCache", &C::m_BaseEventDataCache, kRunTime);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_current);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_current);
            ORVAN_SCRIPTING_METHOD(builder, get_sendNavigationEvents);
            ORVAN_SCRIPTING_METHOD(builder, set_sendNavigationEvents);
            ORVAN_SCRIPTING_METHOD(builder, get_pixelDragThreshold);
            ORVAN_SCRIPTING_METHOD(builder, set_pixelDragThreshold);
            ORVAN_SCRIPTING_METHOD(builder, get_firstSelectedGameObject);
            ORVAN_SCRIPTING_METHOD(builder, set_firstSelectedGameObject);
            ORVAN_SCRIPTING_METHOD(builder, get_currentInputModule);
            ORVAN_SCRIPTING_METHOD(builder, get_currentSelectedGameObject);
            ORVAN_SCRIPTING_METHOD(builder, get_alreadySelecting);
            ORVAN_SCRIPTING_METHOD(builder, get_baseEventDataCache);
            ORVAN_SCRIPTING_METHOD(builder, get_lastSelectedGameObject);
            ORVAN_SCRIPTING_METHOD(builder, UpdateModules);
            // SetSelectedGameObject has two overloads, and a bare member pointer would be
            // ambiguous as a template argument. The cast picks one by its signature. Both are
            // registered under the same script name, and the runtime tells them apart by their
            // parameters.
            builder.Method<static_cast<void (C::*)(Scripting::Ref<GameObject>, Scripting::Ref<BaseEventData>)>(
                &C::SetSelectedGameObject)>("SetSelectedGameObject");
            builder.Method<static_cast<void (C::*)(Scripting::Ref<GameObject>)>(&C::SetSelectedGameObject)>(
                "SetSelectedGameObject");
            ORVAN_SCRIPTING_METHOD(builder, RaycastAll);
            // Same need for a cast: one overload takes nothing, the other takes a 32-bit integer.
            builder.Method<static_cast<bool (C::*)()>(&C::IsPointerOverGameObject)>("IsPointerOverGameObject");
            builder.Method<static_cast<bool (C::*)(std::int32_t)>(&C::IsPointerOverGameObject)>("IsPointerOverGameObject");
            builder.Method<&C::OnEnable>("OnEnable", kVirtual);
            builder.Method<&C::OnDisable>("OnDisable", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, Update);
            builder.Method<&C::ToString>("ToString", kVirtual);
            // The first four properties have a getter and a setter; the last four name a getter
            // only and cannot be assigned from scripts.
            builder.Property("current", "get_current", "set_current")
                .Property("sendNavigationEvents", "get_sendNavigationEvents", "set_sendNavigationEvents")
                .Property("pixelDragThreshold", "get_pixelDragThreshold", "set_pixelDragThreshold")
                .Property("firstSelectedGameObject", "get_firstSelectedGameObject", "set_firstSelectedGameObject")
                .Property("currentInputModule", "get_currentInputModule")
                .Property("currentSelectedGameObject", "get_currentSelectedGameObject")
                .Property("alreadySelecting", "get_alreadySelecting")
                .Property("lastSelectedGameObject", "get_lastSelectedGameObject");
            builder.Register();
            // Lets data stored under the name m_Selected load into m_FirstSelected. Without this
            // line such scenes would lose their first selected object. The class is given by its
            // short name, without the namespace.
            RegisterFieldRename("EventSystem", "m_Selected", "m_FirstSelected");
        }

        // All four fields are kRunTime, so this base class adds nothing to scene data. Stored
        // settings can only come from the concrete modules.
        void RegisterInputModuleBase(ScriptingImagePtr image)
        {
            using C = BaseInputModule;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "BaseInputModule", UIBehaviour::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
            // The class is abstract, yet it needs a constructor: the constructors of derived
            // modules call it before running their own code.
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_RaycastResultCache", &C::m_RaycastResultCache, kRunTime);
            builder.Field("m_AxisEventData", &C::m_AxisEventData, kRunTime);
            builder.Field("m_EventSystem", &C::m_EventSystem, kRunTime);
            builder.Field("m_BaseEventData", &C::m_BaseEventData, kRunTime);
            // Process is the only method a concrete module is forced to write. The virtual ones
            // after it have a base version to fall back on.
            builder.Method<&C::Process>("Process", kAbstract);
            builder.Method<&C::GetAxisEventData>("GetAxisEventData", kVirtual);
            builder.Method<&C::GetBaseEventData>("GetBaseEventData", kVirtual);
            builder.Method<&C::IsPointerOverGameObject>("IsPointerOverGameObject", kVirtual);
            builder.Method<&C::ShouldActivateModule>("ShouldActivateModule", kVirtual);
            builder.Method<&C::DeactivateModule>("DeactivateModule", kVirtual);
            builder.Method<&C::ActivateModule>("ActivateModule", kVirtual);
            builder.Method<&C::UpdateModule>("UpdateModule", kVirtual);
            builder.Method<&C::IsModuleSupported>("IsModuleSupported", kVirtual);
            builder.Method<&C::OnEnable>("OnEnable", kVirtual);
            builder.Method<&C::OnDisable>("OnDisable", kVirtual);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, FindFirstRaycast);
            // The overloads are static, so the casts go to plain function pointers and not to
            // pointers to members of C. As the flags are passed by hand, the static bit has to be
            // named here as well; the overloads differ by a third float.
            builder.Method<static_cast<MoveDirection (*)(float, float)>(&C::DetermineMoveDirection)>(
                "DetermineMoveDirection", kMethodAttributePublic | kMethodAttributeStatic);
            builder.Method<static_cast<MoveDirection (*)(float, float, float)>(&C::DetermineMoveDirection)>(
                "DetermineMoveDirection", kMethodAttributePublic | kMethodAttributeStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, FindCommonRoot);
            ORVAN_SCRIPTING_METHOD(builder, HandlePointerExitAndEnter);
            ORVAN_SCRIPTING_METHOD(builder, get_eventSystem);
            builder.Property("eventSystem", "get_eventSystem");
            builder.Register();
        }

        // ExecuteEvents is registered as a public static class deriving straight from the
        // runtime's Object, so it does not depend on UIBehaviour.
        void RegisterDispatcher(ScriptingImagePtr image)
        {
            using C = ExecuteEvents;
            // EventFunction is generic and gets no ClassBuilder of its own here; it is declared by
            // namespace and name as a generic definition.
            UI::EngineUIGenericDefinition(kNamespace, "EventFunction", 1);
            Scripting::ClassBuilder<C> builder(image, kNamespace, "ExecuteEvents", GetScriptingCorlibClasses().m_Object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
            // Both statics stay null until the C++ accessors HandlerListPool and
            // InternalTransformList are first called, and become null again after ResetStatics.
            // Native code should therefore go through those accessors and not read the fields
            // directly.
            builder.StaticField("s_HandlerListPool", &C::s_HandlerListPool, kFieldAttributePrivate);
            builder.StaticField("s_InternalTransformList", &C::s_InternalTransformList, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetEventChain);
            builder.Register();
        }
    }

    // The order matters, because a builder reads its parent or interface from a static class
    // pointer at once. UIBehaviour comes before the raycasters, EventSystem and BaseInputModule,
    // which derive from it. MonoBehaviour and the runtime's core classes have to be ready before
    // the first call.
    void RegisterEventSystemsClasses(ScriptingImagePtr image)
    {
        RegisterBehaviour(image);
        // Handler methods take event data classes that are registered only by the next call. A
        // method keeps its parameter classes as functions to be called later, as FindHandlerMethod
        // does, so the classes need not exist yet.
        RegisterEventInterfaces(image);
        RegisterEventDataClasses(image);
        RegisterRaycasters(image);
        RegisterSystem(image);
        RegisterInputModuleBase(image);
        RegisterDispatcher(image);
        // Has to follow RegisterEventInterfaces, since EventTrigger adds each handler interface by
        // its registered class pointer.
        RegisterEventTriggerClasses(image);
    }

    // Calls the reset of each class that registers static fields in this source. A new class with
    // static state needs its own line here, or its old objects would stay referenced after a
    // reset. ExecuteEvents also drops its cache of event receivers.
    void ResetEventSystemsStatics()
    {
        EventSystem::ResetStatics();
        RaycasterManager::ResetStatics();
        ExecuteEvents::ResetStatics();
    }

    void RegisterEventInterfaces(ScriptingImagePtr image)
    {
        // A marker interface with no methods, which all handler interfaces extend. Interfaces have
        // no base class, so the parent is nullptr here and in the macro, and the link to the root
        // is made through builder.Interface.
        const ScriptingClassPtr root = Scripting::RegisterClass<IEventSystemHandler>(
            image, kNamespace, "IEventSystemHandler", nullptr,
            {kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract});
#define ORVAN_REGISTER_HANDLER(I, H, R)                                                          \
    {                                                                                            \
        Scripting::ClassBuilder<I> builder(image, kNamespace, #I, nullptr);                      \
        builder.Flags(kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract);  \
        builder.Interface(root);                                                                 \
        builder.Method<&I::H>(#H, kAbstract);                                                    \
        const ScriptingClassPtr klass = builder.Register();                                      \
        std::vector<ScriptingMethodPtr> methods;                                                 \
        GetScriptingClassMethods(klass, methods);                                                \
        I::s_Method = methods.empty() ? nullptr : methods.front();                               \
    }
        // Expands the macro once for each handler in the list. EventTrigger uses the same list for
        // its own registration, so a new handler also needs a matching method there.
        ORVAN_EVENT_HANDLERS(ORVAN_REGISTER_HANDLER)
#undef ORVAN_REGISTER_HANDLER
    }

    // Goes from base to derived: AbstractEventData, then BaseEventData, then AxisEventData and
    // PointerEventData. Each builder reads its parent's class pointer at once, so the blocks
    // cannot be swapped freely.
    void RegisterEventDataClasses(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        // BaseInputModule's two DetermineMoveDirection overloads return this enum.
        Scripting::RegisterEnum<MoveDirection>(image, kNamespace, "MoveDirection");
        {
            using C = AbstractEventData;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "AbstractEventData", root);
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
            builder.Field("m_Used", &C::m_Used, kFieldAttributePrivate);
            // The whole used-flag protocol is virtual, so a derived data class may replace any of
            // the three, including the getter behind the used property.
            builder.Method<&C::Reset>("Reset", kVirtual);
            builder.Method<&C::Use>("Use", kVirtual);
            builder.Method<&C::get_used>("get_used", kVirtual);
            builder.Property("used", "get_used");
            builder.Register();
        }
        {
            using C = BaseEventData;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "BaseEventData", AbstractEventData::s_ScriptingClass);
            builder.Field("m_EventSystem", &C::m_EventSystem, kFieldAttributePrivate);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_currentInputModule);
            ORVAN_SCRIPTING_METHOD(builder, get_selectedObject);
            ORVAN_SCRIPTING_METHOD(builder, set_selectedObject);
            builder.Property("currentInputModule", "get_currentInputModule")
                .Property("selectedObject", "get_selectedObject", "set_selectedObject");
            builder.Register();
        }
        {
            using C = AxisEventData;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "AxisEventData", BaseEventData::s_ScriptingClass);
            // Field and property share the names moveVector and moveDir. The runtime's metadata
            // keeps fields and properties in separate tables, so the two do not clash.
            ORVAN_SCRIPTING_FIELD(builder, moveVector);
            ORVAN_SCRIPTING_FIELD(builder, moveDir);
            ORVAN_SCRIPTING_METHOD(builder, get_moveVector);
            ORVAN_SCRIPTING_METHOD(builder, set_moveVector);
            ORVAN_SCRIPTING_METHOD(builder, get_moveDir);
            ORVAN_SCRIPTING_METHOD(builder, set_moveDir);
            builder.Property("moveVector", "get_moveVector", "set_moveVector")
                .Property("moveDir", "get_moveDir", "set_moveDir");
            builder.Register();
        }
        {
            using C = RaycastResult;
            // A value type: assigning it or passing it by value copies all its fields. A script
            // that changes a copy leaves the original as it was and must store the copy back.
            Scripting::ClassBuilder<C> builder(image, kNamespace, "RaycastResult", nullptr, Scripting::ClassKind::ValueType);
            // Registered apart from the fields below because it is private; scripts reach it
            // through the gameObject property.
            builder.Field("m_GameObject", &C::m_GameObject, kFieldAttributePrivate);
            ORVAN_SCRIPTING_FIELD(builder, module);
            ORVAN_SCRIPTING_FIELD(builder, distance);
            ORVAN_SCRIPTING_FIELD(builder, index);
            ORVAN_SCRIPTING_FIELD(builder, depth);
            ORVAN_SCRIPTING_FIELD(builder, sortingLayer);
            ORVAN_SCRIPTING_FIELD(builder, sortingOrder);
            ORVAN_SCRIPTING_FIELD(builder, worldPosition);
            ORVAN_SCRIPTING_FIELD(builder, worldNormal);
            ORVAN_SCRIPTING_FIELD(builder, screenPosition);
            ORVAN_SCRIPTING_METHOD(builder, get_gameObject);
            ORVAN_SCRIPTING_METHOD(builder, set_gameObject);
            ORVAN_SCRIPTING_METHOD(builder, get_isValid);
            ORVAN_SCRIPTING_METHOD(builder, Clear);
            ORVAN_SCRIPTING_METHOD(builder, ToString);
            builder.Property("gameObject", "get_gameObject", "set_gameObject").Property("isValid", "get_isValid");
            builder.Register();
        }
        {
            using C = PointerEventData;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "PointerEventData", BaseEventData::s_ScriptingClass);
            // The only field of this class with flags written out. Scripts read and set it through
            // pointerPress, so that the setter's code runs on each change.
            builder.Field("m_PointerPress", &C::m_PointerPress, kFieldAttributePrivate);
            ORVAN_SCRIPTING_FIELD(builder, hovered);
            ORVAN_SCRIPTING_FIELD(builder, pointerEnter);
            ORVAN_SCRIPTING_FIELD(builder, lastPress);
            ORVAN_SCRIPTING_FIELD(builder, rawPointerPress);
            ORVAN_SCRIPTING_FIELD(builder, pointerDrag);
            ORVAN_SCRIPTING_FIELD(builder, pointerCurrentRaycast);
            ORVAN_SCRIPTING_FIELD(builder, pointerPressRaycast);
            ORVAN_SCRIPTING_FIELD(builder, eligibleForClick);
            ORVAN_SCRIPTING_FIELD(builder, pointerId);
            ORVAN_SCRIPTING_FIELD(builder, position);
            ORVAN_SCRIPTING_FIELD(builder, delta);
            ORVAN_SCRIPTING_FIELD(builder, pressPosition);
            ORVAN_SCRIPTING_FIELD(builder, worldPosition);
            ORVAN_SCRIPTING_FIELD(builder, worldNormal);
            ORVAN_SCRIPTING_FIELD(builder, clickTime);
            ORVAN_SCRIPTING_FIELD(builder, clickCount);
            ORVAN_SCRIPTING_FIELD(builder, scrollDelta);
            ORVAN_SCRIPTING_FIELD(builder, useDragThreshold);
            ORVAN_SCRIPTING_FIELD(builder, dragging);
            ORVAN_SCRIPTING_FIELD(builder, button);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_pointerPress);
            ORVAN_SCRIPTING_METHOD(builder, set_pointerPress);
            ORVAN_SCRIPTING_METHOD(builder, IsPointerMoving);
            ORVAN_SCRIPTING_METHOD(builder, IsScrolling);
            ORVAN_SCRIPTING_METHOD(builder, get_enterEventCamera);
            ORVAN_SCRIPTING_METHOD(builder, get_pressEventCamera);
            builder.Method<&C::ToString>("ToString", kVirtual);
            // The two camera properties have no setter, and no field is registered for them under
            // those names.
            builder.Property("pointerPress", "get_pointerPress", "set_pointerPress")
                .Property("enterEventCamera", "get_enterEventCamera")
                .Property("pressEventCamera", "get_pressEventCamera");
            // The class handle is kept because the two enums are nested in PointerEventData. They
            // can be registered only once their declaring class exists.
            const ScriptingClassPtr klass = builder.Register();
            Scripting::RegisterEnum<C::InputButton>(image, kNamespace, "InputButton", klass);
            Scripting::RegisterEnum<C::FramePressState>(image, kNamespace, "FramePressState", klass);
        }
    }
}
