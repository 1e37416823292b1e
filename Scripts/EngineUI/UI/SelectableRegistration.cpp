// The selectable controls and their value types as scripts see them. The
// field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        // Passed with each class and enum registered below, whereas the rename table identifies
        // its classes by bare name.
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;
        namespace ES = EventSystems;

        // Registers the small types a Selectable is made of, then the alternative field names. It
        // only needs the image, and it runs before any control is registered. Each type has its
        // own block so that its builder is gone before the next one starts.
        void RegisterValueTypes(ScriptingImagePtr image)
        {
            {
                // Value types are built with a null parent and ClassKind::ValueType. They also get
                // no ".ctor" here, unlike AnimationTriggers further down, which is a class and
                // needs both a base and a constructor.
                Scripting::ClassBuilder<Navigation> builder(image, kNamespace, "Navigation", nullptr,
                                                            Scripting::ClassKind::ValueType);
                // The fields are private to scripts, so the SerializeField attribute is what marks
                // them for storage. A field added without it would be registered but not marked.
                // The name string must match the target names in kRenames exactly, since nothing
                // ties the two together at compile time.
                builder.Field("m_Mode", &Navigation::m_Mode, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_SelectOnUp", &Navigation::m_SelectOnUp, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_SelectOnDown", &Navigation::m_SelectOnDown, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_SelectOnLeft", &Navigation::m_SelectOnLeft, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_SelectOnRight", &Navigation::m_SelectOnRight, kFieldAttributePrivate).Attribute<SerializeField>();
                // The handle is kept because the Mode enum names Navigation as its declaring type,
                // so the struct has to be registered first.
                const ScriptingClassPtr navigation = builder.Register();
                // Nested in Navigation, so scripts see it as Navigation.Mode. The bare name "Mode"
                // would say little on its own.
                Scripting::RegisterEnum<Navigation::Mode>(image, kNamespace, "Mode", navigation);
            }
            {
                Scripting::ClassBuilder<ColorBlock> builder(image, kNamespace, "ColorBlock", nullptr,
                                                            Scripting::ClassKind::ValueType);
                builder.Field("m_NormalColor", &ColorBlock::m_NormalColor, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_HighlightedColor", &ColorBlock::m_HighlightedColor, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_PressedColor", &ColorBlock::m_PressedColor, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_DisabledColor", &ColorBlock::m_DisabledColor, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_ColorMultiplier", &ColorBlock::m_ColorMultiplier, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_FadeDuration", &ColorBlock::m_FadeDuration, kFieldAttributePrivate).Attribute<SerializeField>();
                // The returned handle is dropped because nothing is nested in ColorBlock;
                // SpriteState and AnimationTriggers below do the same.
                builder.Register();
            }
            {
                Scripting::ClassBuilder<SpriteState> builder(image, kNamespace, "SpriteState", nullptr,
                                                             Scripting::ClassKind::ValueType);
                builder.Field("m_HighlightedSprite", &SpriteState::m_HighlightedSprite, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_PressedSprite", &SpriteState::m_PressedSprite, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_DisabledSprite", &SpriteState::m_DisabledSprite, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Register();
            }
            {
                using C = AnimationTriggers;
                // A reference type, so it derives from the core library's Object. That handle is
                // read here, which means the core classes must be available before this function
                // runs.
                Scripting::ClassBuilder<C> builder(image, kNamespace, "AnimationTriggers", GetScriptingCorlibClasses().m_Object);
                // The serializable type flag is set by hand here and on ButtonClickedEvent. Both
                // are plain classes that are held in a field of a control.
                builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
                // Binds the native Construct as the script constructor, so creating the object
                // from a script runs the same initialisation as native code.
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_NormalTrigger", &C::m_NormalTrigger, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_HighlightedTrigger", &C::m_HighlightedTrigger, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_PressedTrigger", &C::m_PressedTrigger, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_DisabledTrigger", &C::m_DisabledTrigger, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Register();
            }
            // Each row holds a class, an alternative field name and the registered field it stands
            // for. Several names may lead to one field: for ColorBlock, both "m_SelectedColor" and
            // "highlightedColor" end in m_HighlightedColor. For Selectable, "highlightGraphic"
            // ends in m_TargetGraphic. When a registered field is renamed, the third column has to
            // follow, and the name it had can be added as a further row.
            static const char* const kRenames[][3] = {
                {"Navigation", "mode", "m_Mode"},
                {"Navigation", "selectOnUp", "m_SelectOnUp"},
                {"Navigation", "selectOnDown", "m_SelectOnDown"},
                {"Navigation", "selectOnLeft", "m_SelectOnLeft"},
                {"Navigation", "selectOnRight", "m_SelectOnRight"},
                {"ColorBlock", "normalColor", "m_NormalColor"},
                {"ColorBlock", "m_SelectedColor", "m_HighlightedColor"},
                {"ColorBlock", "highlightedColor", "m_HighlightedColor"},
                {"ColorBlock", "pressedColor", "m_PressedColor"},
                {"ColorBlock", "disabledColor", "m_DisabledColor"},
                {"ColorBlock", "fadeDuration", "m_FadeDuration"},
                {"SpriteState", "m_SelectedSprite", "m_HighlightedSprite"},
                {"SpriteState", "highlightedSprite", "m_HighlightedSprite"},
                {"SpriteState", "pressedSprite", "m_PressedSprite"},
                {"SpriteState", "disabledSprite", "m_DisabledSprite"},
                {"AnimationTriggers", "normalTrigger", "m_NormalTrigger"},
                {"AnimationTriggers", "m_SelectedTrigger", "m_HighlightedTrigger"},
                {"AnimationTriggers", "highlightedTrigger", "m_HighlightedTrigger"},
                {"AnimationTriggers", "pressedTrigger", "m_PressedTrigger"},
                {"AnimationTriggers", "disabledTrigger", "m_DisabledTrigger"},
                {"Selectable", "navigation", "m_Navigation"},
                {"Selectable", "transition", "m_Transition"},
                {"Selectable", "colors", "m_Colors"},
                {"Selectable", "spriteState", "m_SpriteState"},
                {"Selectable", "animationTriggers", "m_AnimationTriggers"},
                {"Selectable", "m_HighlightGraphic", "m_TargetGraphic"},
                {"Selectable", "highlightGraphic", "m_TargetGraphic"},
                {"Button", "onClick", "m_OnClick"},
            };
            // Only strings are handed over, so the rows for Selectable and Button can be entered
            // here although those two classes are registered later.
            for (const auto& rename : kRenames)
                RegisterFieldRename(rename[0], rename[1], rename[2]);
        }
    }

    // Registers in dependency order: value types, Selectable, Button, then the event class nested
    // in Button. The script classes of UIBehaviour, the event handler interfaces and OrvanEvent
    // are read from their static s_ScriptingClass members while this runs, so those must already
    // be filled in by the time it is called.
    void RegisterSelectableClasses(ScriptingImagePtr image)
    {
        // Comes first because Selectable has fields of these types, such as m_Navigation.
        RegisterValueTypes(image);
        // Declared outside the block because Button, registered in the next one, takes it as its
        // parent.
        ScriptingClassPtr selectable;
        {
            using C = Selectable;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Selectable", ES::UIBehaviour::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            // The seven fields from here to m_TargetGraphic carry SerializeField and make up the
            // stored part of a Selectable. Inserting or moving one of them changes the layout of
            // stored data.
            builder.Field("m_Navigation", &C::m_Navigation, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Transition", &C::m_Transition, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Colors", &C::m_Colors, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_SpriteState", &C::m_SpriteState, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_AnimationTriggers", &C::m_AnimationTriggers, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Interactable", &C::m_Interactable, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_TargetGraphic", &C::m_TargetGraphic, kFieldAttributePrivate).Attribute<SerializeField>();
            // From here to hasSelection the fields hold state that belongs to a running control,
            // such as whether the pointer is inside or down. They are registered with kRunTime and
            // without SerializeField, which keeps them apart from the stored fields above.
            builder.Field("m_GroupsAllowInteraction", &C::m_GroupsAllowInteraction, kRunTime);
            builder.Field("m_CurrentSelectionState", &C::m_CurrentSelectionState, kRunTime);
            builder.Field("m_CanvasGroupCache", &C::m_CanvasGroupCache, kRunTime);
            builder.Field("isPointerInside", &C::isPointerInside, kRunTime);
            builder.Field("isPointerDown", &C::isPointerDown, kRunTime);
            builder.Field("hasSelection", &C::hasSelection, kRunTime);
            // Shared by the whole class rather than held per control, so it is registered through
            // StaticField and has no place in the stored order.
            builder.StaticField("s_List", &C::s_List, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_allSelectables);
// Registers a getter, a setter and the property that joins them, with the names built from one
// token: "colors" gives get_colors, set_colors and the property "colors". The property refers to
// its accessors by string, so the methods are added before it. The expansion is three separate
// statements with the last semicolon included, which is why the uses below have none and why it
// must not be the sole body of an if or a loop.
#define ORVAN_SELECTABLE_PROPERTY(name)               \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);      \
    builder.Property(#name, "get_" #name, "set_" #name);
            ORVAN_SELECTABLE_PROPERTY(navigation)
            ORVAN_SELECTABLE_PROPERTY(transition)
            ORVAN_SELECTABLE_PROPERTY(colors)
            ORVAN_SELECTABLE_PROPERTY(spriteState)
            ORVAN_SELECTABLE_PROPERTY(animationTriggers)
            ORVAN_SELECTABLE_PROPERTY(targetGraphic)
            ORVAN_SELECTABLE_PROPERTY(interactable)
            ORVAN_SELECTABLE_PROPERTY(image)
#undef ORVAN_SELECTABLE_PROPERTY
            ORVAN_SCRIPTING_METHOD(builder, get_currentSelectionState);
            // Methods registered with kVirtual can be replaced by a subclass. Slider and Scrollbar
            // depend on this for OnMove, OnPointerDown and the four Find methods.
            builder.Method<&C::IsInteractable>("IsInteractable", kVirtual);
            builder.Method<&C::ClearStateInstantly>("ClearStateInstantly", kVirtual);
            builder.Method<&C::ApplyTransition>("ApplyTransition", kVirtual);
            builder.Method<&C::FindSelectableLeft>("FindSelectableLeft", kVirtual);
            builder.Method<&C::FindSelectableRight>("FindSelectableRight", kVirtual);
            builder.Method<&C::FindSelectableUp>("FindSelectableUp", kVirtual);
            builder.Method<&C::FindSelectableDown>("FindSelectableDown", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, Select);
            builder.Method<&C::OnMove>("OnMove", kVirtual);
            builder.Method<&C::OnPointerDown>("OnPointerDown", kVirtual);
            builder.Method<&C::OnPointerUp>("OnPointerUp", kVirtual);
            builder.Method<&C::OnPointerEnter>("OnPointerEnter", kVirtual);
            builder.Method<&C::OnPointerExit>("OnPointerExit", kVirtual);
            builder.Method<&C::OnSelect>("OnSelect", kVirtual);
            builder.Method<&C::OnDeselect>("OnDeselect", kVirtual);
            // Each interface has its handler among the methods above: IMoveHandler goes with
            // OnMove, ISelectHandler with OnSelect, and so on for all seven. An interface added
            // here needs its method registered too.
            builder.Interface(ES::IMoveHandler::s_ScriptingClass)
                .Interface(ES::IPointerDownHandler::s_ScriptingClass)
                .Interface(ES::IPointerUpHandler::s_ScriptingClass)
                .Interface(ES::IPointerEnterHandler::s_ScriptingClass)
                .Interface(ES::IPointerExitHandler::s_ScriptingClass)
                .Interface(ES::ISelectHandler::s_ScriptingClass)
                .Interface(ES::IDeselectHandler::s_ScriptingClass);
            // Fields, methods and interfaces are all added before this call. The handle it returns
            // is needed by the two enums and by Button.
            selectable = builder.Register();
            Scripting::RegisterEnum<C::Transition>(image, kNamespace, "Transition", selectable);
            Scripting::RegisterEnum<C::SelectionState>(image, kNamespace, "SelectionState", selectable);
        }
        {
            using C = Button;
            // Takes the Selectable handle as its parent, so only what Button adds is registered
            // here; the navigation, transition and pointer members come by inheritance.
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Button", selectable);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_OnClick", &C::m_OnClick, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_onClick);
            ORVAN_SCRIPTING_METHOD(builder, set_onClick);
            builder.Property("onClick", "get_onClick", "set_onClick");
            builder.Method<&C::OnPointerClick>("OnPointerClick", kVirtual);
            builder.Method<&C::OnSubmit>("OnSubmit", kVirtual);
            // Adds click and submit to the seven handler interfaces that Button already has
            // through Selectable.
            builder.Interface(ES::IPointerClickHandler::s_ScriptingClass).Interface(ES::ISubmitHandler::s_ScriptingClass);
            const ScriptingClassPtr button = builder.Register();
            // The type of event a Button raises, based on the OrvanEvent without arguments. It
            // adds no members of its own, so it has only flags and a declaring type.
            Scripting::ClassBuilder<C::ButtonClickedEvent> event(image, kNamespace, "ButtonClickedEvent",
                                                                 Events::OrvanEvent<>::s_ScriptingClass);
            // DeclaringType needs a finished handle, so Button is registered before its nested
            // event even though Button has the event as a field.
            event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(button);
            event.Register();
        }
    }
}
