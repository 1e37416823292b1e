// The dropdown, its records and item, and the default controls as scripts
// see them. The field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"
#include "Scripts/EngineUI/UI/DefaultControls.h"
#include "Scripts/EngineUI/UI/Dropdown.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;
        namespace ES = EventSystems;

        // Registers the two serializable records and the row component. The records derive from
        // the runtime's own object class, the item from MonoBehaviour, whose class pointer is read
        // here and must therefore be set by now.
        void RegisterRecords(ScriptingImagePtr image)
        {
            {
                using C = OptionData;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "OptionData", GetScriptingCorlibClasses().m_Object);
                // The type needs the serializable flag as well as SerializeField on its fields:
                // options are stored inside the dropdown's data, by value of their fields.
                builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
                // Construct is overloaded, so &C::Construct alone is ambiguous; each cast picks
                // one overload. All four share the name .ctor and are told apart by their
                // parameters: none, a text, an image, or a text and an image.
                builder.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
                builder.Method<static_cast<void (C::*)(Scripting::StringRef)>(&C::Construct)>(".ctor", kConstructor);
                builder.Method<static_cast<void (C::*)(Scripting::Ref<Sprite>)>(&C::Construct)>(".ctor", kConstructor);
                builder.Method<static_cast<void (C::*)(Scripting::StringRef, Scripting::Ref<Sprite>)>(&C::Construct)>(
                    ".ctor", kConstructor);
                // The fields are private to scripts, and private fields are stored only with this
                // attribute.
                builder.Field("m_Text", &C::m_Text, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Image", &C::m_Image, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_METHOD(builder, get_text);
                ORVAN_SCRIPTING_METHOD(builder, set_text);
                ORVAN_SCRIPTING_METHOD(builder, get_image);
                ORVAN_SCRIPTING_METHOD(builder, set_image);
                // Properties are tied to their accessors by name, so these strings must match the
                // methods registered just above.
                builder.Property("text", "get_text", "set_text").Property("image", "get_image", "set_image");
                builder.Register();
            }
            {
                using C = OptionDataList;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "OptionDataList", GetScriptingCorlibClasses().m_Object);
                builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
                // A single Construct exists here, so no cast is needed to select it.
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_Options", &C::m_Options, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_METHOD(builder, get_options);
                ORVAN_SCRIPTING_METHOD(builder, set_options);
                builder.Property("options", "get_options", "set_options");
                builder.Register();
            }
            {
                using C = DropdownItem;
                // Derives from MonoBehaviour because an item lives on a game object, unlike the
                // two records before it.
                Scripting::ClassBuilder<C> builder(image, kNamespace, "DropdownItem", MonoBehaviour::s_ScriptingClass);
                builder.Field("m_Text", &C::m_Text, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Image", &C::m_Image, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_RectTransform", &C::m_RectTransform, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Toggle", &C::m_Toggle, kFieldAttributePrivate).Attribute<SerializeField>();
// Registers one property from a single word. For text it makes get_text and set_text known and
// then ties both to the property "text", so the C++ accessors must follow the get_ and set_
// pattern exactly.
#define ORVAN_ITEM_PROPERTY(name)                     \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);      \
    builder.Property(#name, "get_" #name, "set_" #name);
                ORVAN_ITEM_PROPERTY(text)
                ORVAN_ITEM_PROPERTY(image)
                ORVAN_ITEM_PROPERTY(rectTransform)
                ORVAN_ITEM_PROPERTY(toggle)
#undef ORVAN_ITEM_PROPERTY
                builder.Method<&C::OnPointerEnter>("OnPointerEnter", kVirtual);
                builder.Method<&C::OnCancel>("OnCancel", kVirtual);
                // Each interface named here has its method registered above, OnPointerEnter for
                // the first and OnCancel for the second. The two lists must stay in step when a
                // handler is added or removed.
                builder.Interface(ES::IPointerEnterHandler::s_ScriptingClass).Interface(ES::ICancelHandler::s_ScriptingClass);
                builder.Register();
            }
        }

        // Registers the dropdown first and its nested event afterwards, because the event needs
        // the finished class as its declaring type.
        void RegisterDropdown(ScriptingImagePtr image)
        {
            using C = Dropdown;
            // Reads Selectable's class pointer at once, so Selectable has to be registered
            // earlier; RegisterEngineUIAssembly sees to that order.
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Dropdown", Selectable::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            // From here to m_Options the fields carry SerializeField and form the saved setup of a
            // dropdown. Inserting, removing or swapping one of them changes the layout that scene
            // data is read with.
            builder.Field("m_Template", &C::m_Template, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_CaptionText", &C::m_CaptionText, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_CaptionImage", &C::m_CaptionImage, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_ItemText", &C::m_ItemText, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_ItemImage", &C::m_ItemImage, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Value", &C::m_Value, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Options", &C::m_Options, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_OnValueChanged", &C::m_OnValueChanged, kFieldAttributePrivate);
            // From here to validTemplate the fields hold run-time state and carry no
            // SerializeField: an open list, its blocker, its items and the fade runner have no
            // meaning in a saved scene.
            builder.Field("m_Dropdown", &C::m_Dropdown, kRunTime);
            builder.Field("m_Blocker", &C::m_Blocker, kRunTime);
            builder.Field("m_Items", &C::m_Items, kRunTime);
            builder.Field("m_AlphaTweenRunner", &C::m_AlphaTweenRunner, kRunTime);
            builder.Field("validTemplate", &C::validTemplate, kRunTime);
            // For a static member, &C::s_NoOptionData is an ordinary pointer and not a pointer to
            // member, hence the separate call.
            builder.StaticField("s_NoOptionData", &C::s_NoOptionData, kFieldAttributePrivate);
// Same scheme as the item's macro, with the local builder as its target. It is undefined after the
// last use so that the name stays local to this list.
#define ORVAN_DROPDOWN_PROPERTY(name)                 \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);      \
    builder.Property(#name, "get_" #name, "set_" #name);
            // The word template is a C++ keyword, but the preprocessor pastes and quotes it as a
            // plain token: the compiler sees get_template, set_template and the string "template".
            // It could not be used as an identifier by itself.
            ORVAN_DROPDOWN_PROPERTY(template)
            ORVAN_DROPDOWN_PROPERTY(captionText)
            ORVAN_DROPDOWN_PROPERTY(captionImage)
            ORVAN_DROPDOWN_PROPERTY(itemText)
            ORVAN_DROPDOWN_PROPERTY(itemImage)
            ORVAN_DROPDOWN_PROPERTY(options)
            ORVAN_DROPDOWN_PROPERTY(onValueChanged)
            ORVAN_DROPDOWN_PROPERTY(value)
#undef ORVAN_DROPDOWN_PROPERTY
            builder.Method<static_cast<void (C::*)(Scripting::Ref<OptionDataList::Options>)>(&C::AddOptions)>("AddOptions");
            // The casts pick one AddOptions overload each. All are registered under the same
            // script name, so a script call is resolved by the element type of its list: options,
            // strings or sprites.
            builder.Method<static_cast<void (C::*)(Scripting::Ref<System::Collections::Generic::List<Scripting::StringRef>>)>(
                &C::AddOptions)>("AddOptions");
            builder.Method<static_cast<void (C::*)(Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<Sprite>>>)>(
                &C::AddOptions)>("AddOptions");
            // These methods have one overload each, so the macro can register them under their own
            // names without a cast.
            ORVAN_SCRIPTING_METHOD(builder, ClearOptions);
            ORVAN_SCRIPTING_METHOD(builder, RefreshShownValue);
            ORVAN_SCRIPTING_METHOD(builder, Show);
            ORVAN_SCRIPTING_METHOD(builder, Hide);
            // From here to DestroyItem the methods are virtual in the C++ class too, and kVirtual
            // carries that over. A method that becomes virtual, or stops being so, has to change
            // in both places.
            builder.Method<&C::OnPointerClick>("OnPointerClick", kVirtual);
            builder.Method<&C::OnSubmit>("OnSubmit", kVirtual);
            builder.Method<&C::OnCancel>("OnCancel", kVirtual);
            builder.Method<&C::CreateBlocker>("CreateBlocker", kVirtual);
            builder.Method<&C::DestroyBlocker>("DestroyBlocker", kVirtual);
            builder.Method<&C::CreateDropdownList>("CreateDropdownList", kVirtual);
            builder.Method<&C::DestroyDropdownList>("DestroyDropdownList", kVirtual);
            builder.Method<&C::CreateItem>("CreateItem", kVirtual);
            builder.Method<&C::DestroyItem>("DestroyItem", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, SetAlpha);
            // Pointer click, submit and cancel are the events the dropdown itself answers; their
            // methods are registered above under the names the interfaces use.
            builder.Interface(ES::IPointerClickHandler::s_ScriptingClass)
                .Interface(ES::ISubmitHandler::s_ScriptingClass)
                .Interface(ES::ICancelHandler::s_ScriptingClass);
            // The returned class is kept because the nested event below must name it as its
            // declaring type.
            const ScriptingClassPtr dropdown = builder.Register();
            // The parent is the event class closed over int32, fetched through ClassOf because a
            // generic instance has no registration of its own in this function.
            Scripting::ClassBuilder<C::DropdownEvent> event(image, kNamespace, "DropdownEvent",
                                                            Scripting::ClassOf<Events::OrvanEvent<std::int32_t>>::Get());
            // Serializable and nested: scripts see the type as Dropdown.DropdownEvent.
            event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(dropdown);
            event.Register();
        }

        // Registers the factory for ready-made controls and, after it, the nested struct of
        // sprites those controls are dressed with.
        void RegisterDefaultControlsClass(ScriptingImagePtr image)
        {
            using C = DefaultControls;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "DefaultControls", GetScriptingCorlibClasses().m_Object);
            // Abstract and sealed together are how the runtime's metadata expresses a static
            // class: it can be neither instantiated nor derived from, which fits a type with
            // static methods alone.
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreatePanel);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateButton);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateText);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateImage);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateRawImage);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateSlider);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateScrollbar);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateToggle);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateInputField);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateDropdown);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateScrollView);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateUIElementRoot);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CreateUIObject);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetParentAndAlign);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetLayerRecursively);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetDefaultTextValues);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetDefaultColorTransitionValues);
            const ScriptingClassPtr controls = builder.Register();
            // A value type, so no parent class is passed and the kind is given explicitly. Scripts
            // hold it by value and can fill in the sprites without creating an object.
            Scripting::ClassBuilder<C::Resources> resources(image, kNamespace, "Resources", nullptr,
                                                            Scripting::ClassKind::ValueType);
            resources.DeclaringType(controls);
            // Public fields, unlike the private ones of the dropdown: the struct is plain data
            // with no accessors.
            resources.Field("standard", &C::Resources::standard, kFieldAttributePublic);
            resources.Field("background", &C::Resources::background, kFieldAttributePublic);
            resources.Field("inputField", &C::Resources::inputField, kFieldAttributePublic);
            resources.Field("knob", &C::Resources::knob, kFieldAttributePublic);
            resources.Field("checkmark", &C::Resources::checkmark, kFieldAttributePublic);
            resources.Field("dropdown", &C::Resources::dropdown, kFieldAttributePublic);
            resources.Field("mask", &C::Resources::mask, kFieldAttributePublic);
            resources.Register();
        }
    }

    // Registers the option records and the item before the dropdown, whose fields refer to them.
    // The default controls come last and do not depend on the dropdown's class pointer here.
    void RegisterDropdownClasses(ScriptingImagePtr image)
    {
        RegisterRecords(image);
        RegisterDropdown(image);
        RegisterDefaultControlsClass(image);
    }
}
