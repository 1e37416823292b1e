// The toggles, value controls and the scroll rect as scripts see them. The
// field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"
#include "Scripts/EngineUI/UI/ScrollRect.h"
#include "Scripts/EngineUI/UI/Toggle.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        // Event classes and enums that belong to a control are registered under this same
        // namespace; the declaring class passed along with them ties them to their control.
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;
        namespace ES = EventSystems;

        // Registers an event class that is declared inside a control. The control must already be
        // registered, because its class pointer is the declaring argument. The base is an event
        // type closed over the value it reports, such as OrvanEvent of float for the slider.
        template <class Event>
        void RegisterNestedEvent(ScriptingImagePtr image, const char* name, ScriptingClassPtr eventBase,
                                 ScriptingClassPtr declaring)
        {
            Scripting::ClassBuilder<Event> event(image, kNamespace, name, eventBase);
            // Flags and declaring class are set on the builder before Register is called, so that
            // the class is registered with both in place.
            event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(declaring);
            event.Register();
        }

// Expects a local named builder. For isOn it registers get_isOn and set_isOn and then joins the
// string pieces into a property isOn that names the two; the accessors come first because the
// property refers to them by name. The last statement brings its own semicolon, so uses are
// written without one.
#define ORVAN_CONTROL_PROPERTY(name)                  \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);      \
    builder.Property(#name, "get_" #name, "set_" #name);
// The read-only form: no setter is registered and the property is given a getter name alone, so
// scripts can read such a value but not assign it.
#define ORVAN_CONTROL_GETTER(name)               \
    ORVAN_SCRIPTING_METHOD(builder, get_##name); \
    builder.Property(#name, "get_" #name);

        // Registers the toggle and then its group, each in a block of its own so that both can use
        // the names C and builder.
        void Registers(ScriptingImagePtr image)
        {
            ScriptingClassPtr toggle;
            {
                using C = Toggle;
                // The base class pointer is read at this moment, so Selectable has to be
                // registered before this runs. The same goes for the sliders and scrollbars below.
                Scripting::ClassBuilder<C> builder(image, kNamespace, "Toggle", Selectable::s_ScriptingClass);
                // The runtime knows instance constructors by the name .ctor, so this ties the
                // native Construct to the making of a script object.
                builder.Method<&C::Construct>(".ctor", kConstructor);
                // Public fields stand here without an attribute, while the private m_Group and
                // m_IsOn are marked with SerializeField to be part of the stored data. The calls
                // mix both kinds, and their sequence is the stored one, so a new field must not be
                // slipped in between without regard to existing scenes.
                builder.Field("toggleTransition", &C::toggleTransition, kFieldAttributePublic);
                builder.Field("graphic", &C::graphic, kFieldAttributePublic);
                builder.Field("m_Group", &C::m_Group, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("onValueChanged", &C::onValueChanged, kFieldAttributePublic);
                builder.Field("m_IsOn", &C::m_IsOn, kFieldAttributePrivate).Attribute<SerializeField>();
                // The properties share no name with the fields m_Group and m_IsOn: scripts go
                // through the accessors, while stored data goes by the field names.
                ORVAN_CONTROL_PROPERTY(group)
                ORVAN_CONTROL_PROPERTY(isOn)
                ORVAN_SCRIPTING_METHOD(builder, Set);
                ORVAN_SCRIPTING_METHOD(builder, ShowState);
                ORVAN_SCRIPTING_METHOD(builder, Flip);
                ORVAN_SCRIPTING_METHOD(builder, SetGroup);
                // Registered as virtual since they answer the two event interfaces added below,
                // one for the click and one for the submit.
                builder.Method<&C::OnPointerClick>("OnPointerClick", kVirtual);
                builder.Method<&C::OnSubmit>("OnSubmit", kVirtual);
                // These three belong to ICanvasElement, which is how the toggle can be queued in
                // CanvasUpdateRegistry for a rebuild.
                builder.Method<&C::Rebuild>("Rebuild", kVirtual);
                builder.Method<&C::LayoutComplete>("LayoutComplete", kVirtual);
                builder.Method<&C::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
                builder.Interface(ES::IPointerClickHandler::s_ScriptingClass).Interface(ES::ISubmitHandler::s_ScriptingClass);
                // Takes over the finished builder, which is why no Register call follows here as
                // it does for the group. Whatever the class is to have must be added before this
                // line. The class it returns serves as declaring class for the enum and the event.
                toggle = RegisterImplementing<ICanvasElement>(builder);
                Scripting::RegisterEnum<C::ToggleTransition>(image, kNamespace, "ToggleTransition", toggle);
                // The event's base is closed over bool, so listeners receive a single bool.
                RegisterNestedEvent<C::ToggleEvent>(image, "ToggleEvent", Scripting::ClassOf<Events::OrvanEvent<bool>>::Get(),
                                                    toggle);
                // Connects the field name m_IsActive with m_IsOn, the name registered above.
                // Renaming m_IsOn again would mean changing this line together with the Field
                // call.
                RegisterFieldRename("Toggle", "m_IsActive", "m_IsOn");
            }
            {
                using C = ToggleGroup;
                // The group is a plain behaviour and not a Selectable, and it names no interfaces
                // of its own.
                Scripting::ClassBuilder<C> builder(image, kNamespace, "ToggleGroup", ES::UIBehaviour::s_ScriptingClass);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_AllowSwitchOff", &C::m_AllowSwitchOff, kFieldAttributePrivate).Attribute<SerializeField>();
                // Only the toggle's side of the membership, m_Group, carries SerializeField; the
                // group's list is a kRunTime field.
                builder.Field("m_Toggles", &C::m_Toggles, kRunTime);
                ORVAN_CONTROL_PROPERTY(allowSwitchOff)
                ORVAN_SCRIPTING_METHOD(builder, NotifyToggleOn);
                ORVAN_SCRIPTING_METHOD(builder, EnsureMember);
                ORVAN_SCRIPTING_METHOD(builder, Unregister);
                ORVAN_SCRIPTING_METHOD(builder, Register);
                ORVAN_SCRIPTING_METHOD(builder, AnyTogglesOn);
                ORVAN_SCRIPTING_METHOD(builder, ActiveToggles);
                ORVAN_SCRIPTING_METHOD(builder, SetAllTogglesOff);
                // With no interface to implement and no nested types to declare, the plain
                // Register is enough and its result is not needed.
                builder.Register();
            }
        }

        // Registers the slider, then the two enums and the event that need the slider as their
        // declaring class.
        void RegisterSlider(ScriptingImagePtr image)
        {
            using C = Slider;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Slider", Selectable::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            // The strings are what scripts and stored data go by, and nothing checks them against
            // the C++ members: renaming a member leaves them as they are, while changing a string
            // changes the name seen outside.
            builder.Field("m_FillRect", &C::m_FillRect, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_HandleRect", &C::m_HandleRect, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Direction", &C::m_Direction, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_MinValue", &C::m_MinValue, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_MaxValue", &C::m_MaxValue, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_WholeNumbers", &C::m_WholeNumbers, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Value", &C::m_Value, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_OnValueChanged", &C::m_OnValueChanged, kFieldAttributePrivate);
            // The kRunTime fields come after the serialized ones, so adding another at this end
            // leaves the order of the serialized fields above as it was.
            builder.Field("m_FillImage", &C::m_FillImage, kRunTime);
            builder.Field("m_FillTransform", &C::m_FillTransform, kRunTime);
            builder.Field("m_FillContainerRect", &C::m_FillContainerRect, kRunTime);
            builder.Field("m_HandleTransform", &C::m_HandleTransform, kRunTime);
            builder.Field("m_HandleContainerRect", &C::m_HandleContainerRect, kRunTime);
            builder.Field("m_Offset", &C::m_Offset, kRunTime);
            builder.Field("m_Tracker", &C::m_Tracker, kRunTime);
            // Each use adds two methods and a property, in the order of the fields they go with.
            ORVAN_CONTROL_PROPERTY(fillRect)
            ORVAN_CONTROL_PROPERTY(handleRect)
            ORVAN_CONTROL_PROPERTY(direction)
            ORVAN_CONTROL_PROPERTY(minValue)
            ORVAN_CONTROL_PROPERTY(maxValue)
            ORVAN_CONTROL_PROPERTY(wholeNumbers)
            builder.Method<&C::get_value>("get_value", kVirtual);
            builder.Method<&C::set_value>("set_value", kVirtual);
            // Put together by hand, because both accessors are registered with kVirtual and
            // ORVAN_CONTROL_PROPERTY has no way to ask for that. The two names must match the
            // method names registered just before.
            builder.Property("value", "get_value", "set_value");
            // No field called m_NormalizedValue is registered, so unlike m_Value this property
            // adds nothing of its own to the stored data.
            ORVAN_CONTROL_PROPERTY(normalizedValue)
            ORVAN_CONTROL_PROPERTY(onValueChanged)
            ORVAN_CONTROL_GETTER(stepSize)
            ORVAN_CONTROL_GETTER(axis)
            ORVAN_CONTROL_GETTER(reverseValue)
            builder.Method<static_cast<void (C::*)(float)>(&C::Set)>("Set");
            // Set is overloaded, so a bare member pointer would not say which one is meant and the
            // cast picks it by signature. Scripts see both as Set and tell them apart by their
            // parameters; only this form with the bool is virtual.
            builder.Method<static_cast<void (C::*)(float, bool)>(&C::Set)>("Set", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, SetDirection);
            builder.Method<&C::OnDrag>("OnDrag", kVirtual);
            builder.Method<&C::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
            builder.Method<&C::Rebuild>("Rebuild", kVirtual);
            builder.Method<&C::LayoutComplete>("LayoutComplete", kVirtual);
            builder.Method<&C::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
            // The interfaces are passed as class pointers read on the spot, so the event
            // interfaces have to be registered before the controls.
            builder.Interface(ES::IDragHandler::s_ScriptingClass)
                .Interface(ES::IInitializePotentialDragHandler::s_ScriptingClass);
            // Kept in a variable because three registrations below need it as their declaring
            // class.
            const ScriptingClassPtr slider = RegisterImplementing<ICanvasElement>(builder);
            // The scrollbar registers enums called Direction and Axis in the same namespace. The
            // declaring class is what keeps the two pairs apart, so passing the wrong one would
            // attach an enum to the other control.
            Scripting::RegisterEnum<C::Direction>(image, kNamespace, "Direction", slider);
            Scripting::RegisterEnum<C::Axis>(image, kNamespace, "Axis", slider);
            RegisterNestedEvent<C::ValueChangedEvent>(image, "ValueChangedEvent",
                                                      Scripting::ClassOf<Events::OrvanEvent<float>>::Get(), slider);
        }

        // Registers the scrollbar along the same lines as the slider, but as a class of its own:
        // the two share Selectable as base and neither derives from the other.
        void RegisterScrollbar(ScriptingImagePtr image)
        {
            using C = Scrollbar;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Scrollbar", Selectable::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_HandleRect", &C::m_HandleRect, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Direction", &C::m_Direction, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Value", &C::m_Value, kFieldAttributePrivate).Attribute<SerializeField>();
            // The scrollbar stores a size and a number of steps where the slider has its minimum,
            // its maximum and the whole-number switch.
            builder.Field("m_Size", &C::m_Size, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_NumberOfSteps", &C::m_NumberOfSteps, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_OnValueChanged", &C::m_OnValueChanged, kFieldAttributePrivate);
            builder.Field("m_ContainerRect", &C::m_ContainerRect, kRunTime);
            builder.Field("m_Offset", &C::m_Offset, kRunTime);
            builder.Field("m_Tracker", &C::m_Tracker, kRunTime);
            builder.Field("m_PointerDownRepeat", &C::m_PointerDownRepeat, kRunTime);
            // Registered under its bare name, without the m_ of the fields around it, so a lookup
            // by name has to use exactly this spelling.
            builder.Field("isPointerDownAndNotDragging", &C::isPointerDownAndNotDragging, kRunTime);
            // Here value goes through the macro like the rest, so its accessors are not virtual as
            // the slider's are.
            ORVAN_CONTROL_PROPERTY(handleRect)
            ORVAN_CONTROL_PROPERTY(direction)
            ORVAN_CONTROL_PROPERTY(value)
            ORVAN_CONTROL_PROPERTY(size)
            ORVAN_CONTROL_PROPERTY(numberOfSteps)
            ORVAN_CONTROL_PROPERTY(onValueChanged)
            ORVAN_CONTROL_GETTER(stepSize)
            ORVAN_CONTROL_GETTER(axis)
            ORVAN_CONTROL_GETTER(reverseValue)
            builder.Method<static_cast<void (C::*)(float)>(&C::Set)>("Set");
            // The same split as in the slider: the cast selects the overload, and the virtual one
            // is the form that takes the extra bool.
            builder.Method<static_cast<void (C::*)(float, bool)>(&C::Set)>("Set", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, SetDirection);
            // The scrollbar also takes the start of a drag, which the slider does not, and
            // therefore names IBeginDragHandler among its interfaces below.
            builder.Method<&C::OnBeginDrag>("OnBeginDrag", kVirtual);
            builder.Method<&C::OnDrag>("OnDrag", kVirtual);
            builder.Method<&C::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
            builder.Method<&C::Rebuild>("Rebuild", kVirtual);
            builder.Method<&C::LayoutComplete>("LayoutComplete", kVirtual);
            builder.Method<&C::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
            builder.Interface(ES::IBeginDragHandler::s_ScriptingClass)
                .Interface(ES::IDragHandler::s_ScriptingClass)
                .Interface(ES::IInitializePotentialDragHandler::s_ScriptingClass);
            const ScriptingClassPtr bar = RegisterImplementing<ICanvasElement>(builder);
            Scripting::RegisterEnum<C::Direction>(image, kNamespace, "Direction", bar);
            Scripting::RegisterEnum<C::Axis>(image, kNamespace, "Axis", bar);
            // Shares its name with the slider's event, and its base is closed over float as well;
            // they are still two classes, each declared by its own control.
            RegisterNestedEvent<C::ValueChangedEvent>(image, "ValueChangedEvent",
                                                      Scripting::ClassOf<Events::OrvanEvent<float>>::Get(), bar);
        }

        // Registers the scroll rect, which takes part in events, in canvas rebuilds and in layout,
        // and so names more interfaces than the other controls here.
        void RegisterScrollRect(ScriptingImagePtr image)
        {
            using C = ScrollRect;
            // Derives from UIBehaviour directly, so it has none of what Selectable gives the
            // toggle, the slider and the scrollbar.
            Scripting::ClassBuilder<C> builder(image, kNamespace, "ScrollRect", ES::UIBehaviour::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_Content", &C::m_Content, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Horizontal", &C::m_Horizontal, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Vertical", &C::m_Vertical, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_MovementType", &C::m_MovementType, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Elasticity", &C::m_Elasticity, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Inertia", &C::m_Inertia, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_DecelerationRate", &C::m_DecelerationRate, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_ScrollSensitivity", &C::m_ScrollSensitivity, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Viewport", &C::m_Viewport, kFieldAttributePrivate).Attribute<SerializeField>();
            // Settings that exist once per axis come in pairs with the horizontal one first.
            // Swapping a pair would change the stored order.
            builder.Field("m_HorizontalScrollbar", &C::m_HorizontalScrollbar, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_VerticalScrollbar", &C::m_VerticalScrollbar, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_HorizontalScrollbarVisibility", &C::m_HorizontalScrollbarVisibility, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_VerticalScrollbarVisibility", &C::m_VerticalScrollbarVisibility, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_HorizontalScrollbarSpacing", &C::m_HorizontalScrollbarSpacing, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_VerticalScrollbarSpacing", &C::m_VerticalScrollbarSpacing, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_OnValueChanged", &C::m_OnValueChanged, kFieldAttributePrivate);
            // From here to m_CornerScratch the fields are kRunTime and carry no SerializeField. Of
            // these, scripts get a property with a setter for the velocity, while the view
            // rectangle has only a getter.
            builder.Field("m_DragStartCursor", &C::m_DragStartCursor, kRunTime);
            builder.Field("m_DragStartContentPosition", &C::m_DragStartContentPosition, kRunTime);
            builder.Field("m_ViewRect", &C::m_ViewRect, kRunTime);
            builder.Field("m_ContentBounds", &C::m_ContentBounds, kRunTime);
            builder.Field("m_ViewBounds", &C::m_ViewBounds, kRunTime);
            builder.Field("m_Velocity", &C::m_Velocity, kRunTime);
            builder.Field("m_Dragging", &C::m_Dragging, kRunTime);
            builder.Field("m_PrevContentPosition", &C::m_PrevContentPosition, kRunTime);
            builder.Field("m_PrevContentBounds", &C::m_PrevContentBounds, kRunTime);
            builder.Field("m_PrevViewBounds", &C::m_PrevViewBounds, kRunTime);
            builder.Field("m_HasRebuiltLayout", &C::m_HasRebuiltLayout, kRunTime);
            builder.Field("m_HorizontalBarExpands", &C::m_HorizontalBarExpands, kRunTime);
            builder.Field("m_VerticalBarExpands", &C::m_VerticalBarExpands, kRunTime);
            builder.Field("m_HorizontalBarHeight", &C::m_HorizontalBarHeight, kRunTime);
            builder.Field("m_VerticalBarWidth", &C::m_VerticalBarWidth, kRunTime);
            builder.Field("m_OwnRect", &C::m_OwnRect, kRunTime);
            builder.Field("m_HorizontalBarRect", &C::m_HorizontalBarRect, kRunTime);
            builder.Field("m_VerticalBarRect", &C::m_VerticalBarRect, kRunTime);
            builder.Field("m_Tracker", &C::m_Tracker, kRunTime);
            builder.Field("m_CornerScratch", &C::m_CornerScratch, kRunTime);
            // Not each property has a field behind it: normalizedPosition and its horizontal and
            // vertical parts have none registered above, so setting them stores nothing under
            // those names.
            ORVAN_CONTROL_PROPERTY(content)
            ORVAN_CONTROL_PROPERTY(horizontal)
            ORVAN_CONTROL_PROPERTY(vertical)
            ORVAN_CONTROL_PROPERTY(movementType)
            ORVAN_CONTROL_PROPERTY(elasticity)
            ORVAN_CONTROL_PROPERTY(inertia)
            ORVAN_CONTROL_PROPERTY(decelerationRate)
            ORVAN_CONTROL_PROPERTY(scrollSensitivity)
            ORVAN_CONTROL_PROPERTY(viewport)
            ORVAN_CONTROL_PROPERTY(horizontalScrollbar)
            ORVAN_CONTROL_PROPERTY(verticalScrollbar)
            ORVAN_CONTROL_PROPERTY(horizontalScrollbarVisibility)
            ORVAN_CONTROL_PROPERTY(verticalScrollbarVisibility)
            ORVAN_CONTROL_PROPERTY(horizontalScrollbarSpacing)
            ORVAN_CONTROL_PROPERTY(verticalScrollbarSpacing)
            ORVAN_CONTROL_PROPERTY(onValueChanged)
            ORVAN_CONTROL_PROPERTY(velocity)
            ORVAN_CONTROL_GETTER(rectTransform)
            ORVAN_CONTROL_GETTER(viewRect)
            ORVAN_CONTROL_PROPERTY(normalizedPosition)
            ORVAN_CONTROL_PROPERTY(horizontalNormalizedPosition)
            ORVAN_CONTROL_PROPERTY(verticalNormalizedPosition)
            ORVAN_CONTROL_GETTER(horizontalScrollingNeeded)
            ORVAN_CONTROL_GETTER(verticalScrollingNeeded)
            builder.Method<&C::Rebuild>("Rebuild", kVirtual);
            builder.Method<&C::LayoutComplete>("LayoutComplete", kVirtual);
            builder.Method<&C::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, CacheLayoutData);
            // The scroll rect is the only control here that registers an IsActive of its own; it
            // is virtual, so calls made through the base class reach it.
            builder.Method<&C::IsActive>("IsActive", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, EnsureLayoutBuilt);
            builder.Method<&C::StopMovement>("StopMovement", kVirtual);
            builder.Method<&C::OnScroll>("OnScroll", kVirtual);
            builder.Method<&C::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
            builder.Method<&C::OnBeginDrag>("OnBeginDrag", kVirtual);
            builder.Method<&C::OnEndDrag>("OnEndDrag", kVirtual);
            builder.Method<&C::OnDrag>("OnDrag", kVirtual);
            builder.Method<&C::MoveContentTo>("MoveContentTo", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, LateUpdate);
            ORVAN_SCRIPTING_METHOD(builder, SetHorizontalNormalizedPosition);
            ORVAN_SCRIPTING_METHOD(builder, SetVerticalNormalizedPosition);
            ORVAN_SCRIPTING_METHOD(builder, SetNormalizedPositionOnAxis);
            // Registered with the static form of the macro, as RubberBand works without a scroll
            // rect instance.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, RubberBand);
            // These two and the seven getters after them answer ILayoutElement. The getters go
            // through the macro and so also appear as read-only properties.
            builder.Method<&C::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
            builder.Method<&C::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
            ORVAN_CONTROL_GETTER(minWidth)
            ORVAN_CONTROL_GETTER(preferredWidth)
            ORVAN_CONTROL_GETTER(flexibleWidth)
            ORVAN_CONTROL_GETTER(minHeight)
            ORVAN_CONTROL_GETTER(preferredHeight)
            ORVAN_CONTROL_GETTER(flexibleHeight)
            ORVAN_CONTROL_GETTER(layoutPriority)
            builder.Method<&C::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
            // Together with its horizontal counterpart this is the part that sets a layout, as
            // opposed to the methods above that report sizes to one.
            builder.Method<&C::SetLayoutVertical>("SetLayoutVertical", kVirtual);
            builder.Interface(ES::IInitializePotentialDragHandler::s_ScriptingClass)
                .Interface(ES::IBeginDragHandler::s_ScriptingClass)
                .Interface(ES::IDragHandler::s_ScriptingClass)
                .Interface(ES::IEndDragHandler::s_ScriptingClass)
                .Interface(ES::IScrollHandler::s_ScriptingClass);
            // Four interfaces are implemented here in one call, while the event interfaces were
            // added to the builder one at a time. Both have to be done before the class is
            // complete, and an interface added to the class later needs its methods registered
            // above.
            const ScriptingClassPtr scrollRect =
                RegisterImplementing<ICanvasElement, ILayoutElement, ILayoutController, ILayoutGroup>(builder);
            Scripting::RegisterEnum<C::MovementType>(image, kNamespace, "MovementType", scrollRect);
            // One enum serves both axes, as the two visibility fields are separate settings with
            // the same choices.
            Scripting::RegisterEnum<C::ScrollbarVisibility>(image, kNamespace, "ScrollbarVisibility", scrollRect);
            // Listeners receive a Vector2 here, one value per axis, where the slider and the
            // scrollbar report a single float.
            RegisterNestedEvent<C::PositionChangedEvent>(image, "PositionChangedEvent",
                                                         Scripting::ClassOf<Events::OrvanEvent<Vector2>>::Get(), scrollRect);
        }
#undef ORVAN_CONTROL_PROPERTY
#undef ORVAN_CONTROL_GETTER
    }

    // The entry point for the controls in this group. It relies on Selectable, UIBehaviour, the
    // event interfaces and the event base types being registered already, since their class
    // pointers are read during these calls.
    void RegisterControlClasses(ScriptingImagePtr image)
    {
        Registers(image);
        RegisterSlider(image);
        RegisterScrollbar(image);
        RegisterScrollRect(image);
    }
}
