// The input field as scripts see it. The field order is the stored order of
// scene data; older stored names read into the current fields.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineUI/EventSystems/EventInterfaces.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    void RegisterInputFieldClasses(ScriptingImagePtr image)
    {
        using namespace Registration;
        namespace ES = EventSystems;
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using C = InputField;
        Scripting::ClassBuilder<C> builder(image, kNamespace, "InputField", Selectable::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_TextComponent", &C::m_TextComponent, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_Placeholder", &C::m_Placeholder, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_ContentType", &C::m_ContentType, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_InputType", &C::m_InputType, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_AsteriskChar", &C::m_AsteriskChar, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_KeyboardType", &C::m_KeyboardType, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_LineType", &C::m_LineType, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_HideMobileInput", &C::m_HideMobileInput, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_CharacterValidation", &C::m_CharacterValidation, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_CharacterLimit", &C::m_CharacterLimit, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_OnEndEdit", &C::m_OnEndEdit, kFieldAttributePrivate);
        builder.Field("m_OnValueChanged", &C::m_OnValueChanged, kFieldAttributePrivate);
        builder.Field("m_OnValidateInput", &C::m_OnValidateInput, kFieldAttributePrivate);
        builder.Field("m_CaretColor", &C::m_CaretColor, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_CustomCaretColor", &C::m_CustomCaretColor, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_SelectionColor", &C::m_SelectionColor, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_Text", &C::m_Text, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_CaretBlinkRate", &C::m_CaretBlinkRate, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_CaretWidth", &C::m_CaretWidth, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_ReadOnly", &C::m_ReadOnly, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_Keyboard", &C::m_Keyboard, kRunTime);
        builder.Field("m_CaretPosition", &C::m_CaretPosition, kRunTime);
        builder.Field("m_CaretSelectPosition", &C::m_CaretSelectPosition, kRunTime);
        builder.Field("m_CaretRectTransform", &C::m_CaretRectTransform, kRunTime);
        builder.Field("m_CursorVertices", &C::m_CursorVertices, kRunTime);
        builder.Field("m_InputTextGenerator", &C::m_InputTextGenerator, kRunTime);
        builder.Field("m_CaretRenderer", &C::m_CaretRenderer, kRunTime);
        builder.Field("m_UpdatingLabel", &C::m_UpdatingLabel, kRunTime);
        builder.Field("m_Mesh", &C::m_Mesh, kRunTime);
        builder.Field("m_IsFocused", &C::m_IsFocused, kRunTime);
        builder.Field("m_ActivateNextUpdate", &C::m_ActivateNextUpdate, kRunTime);
        builder.Field("m_DragActive", &C::m_DragActive, kRunTime);
        builder.Field("m_DragOutOfBounds", &C::m_DragOutOfBounds, kRunTime);
        builder.Field("m_CaretVisible", &C::m_CaretVisible, kRunTime);
        builder.Field("m_BlinkCoroutine", &C::m_BlinkCoroutine, kRunTime);
        builder.Field("m_BlinkStartTime", &C::m_BlinkStartTime, kRunTime);
        builder.Field("m_DrawStart", &C::m_DrawStart, kRunTime);
        builder.Field("m_DrawEnd", &C::m_DrawEnd, kRunTime);
        builder.Field("m_DragCoroutine", &C::m_DragCoroutine, kRunTime);
        builder.Field("m_OriginalText", &C::m_OriginalText, kRunTime);
        builder.Field("m_WasCanceled", &C::m_WasCanceled, kRunTime);
        builder.Field("m_FocusTransitionDone", &C::m_FocusTransitionDone, kRunTime);
        builder.Field("m_ProcessingEvent", &C::m_ProcessingEvent, kRunTime);
        builder.Field("m_MarkGeometryDirty", &C::m_MarkGeometryDirty, kRunTime);
        builder.Field("m_UpdateLabel", &C::m_UpdateLabel, kRunTime);
        builder.StaticField("s_WordSeparators", &C::s_WordSeparators, kFieldAttributePrivate);
#define ORVAN_INPUT_PROPERTY(name)                    \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);      \
    builder.Property(#name, "get_" #name, "set_" #name);
#define ORVAN_INPUT_GETTER(name)                 \
    ORVAN_SCRIPTING_METHOD(builder, get_##name); \
    builder.Property(#name, "get_" #name);
        ORVAN_INPUT_PROPERTY(text)
        ORVAN_INPUT_PROPERTY(textComponent)
        ORVAN_INPUT_PROPERTY(placeholder)
        ORVAN_INPUT_PROPERTY(contentType)
        ORVAN_INPUT_PROPERTY(lineType)
        ORVAN_INPUT_PROPERTY(inputType)
        ORVAN_INPUT_PROPERTY(keyboardType)
        ORVAN_INPUT_PROPERTY(characterValidation)
        ORVAN_INPUT_PROPERTY(characterLimit)
        ORVAN_INPUT_PROPERTY(asteriskChar)
        ORVAN_INPUT_PROPERTY(readOnly)
        ORVAN_INPUT_PROPERTY(shouldHideMobileInput)
        ORVAN_INPUT_PROPERTY(caretBlinkRate)
        ORVAN_INPUT_PROPERTY(caretWidth)
        ORVAN_INPUT_PROPERTY(caretColor)
        ORVAN_INPUT_PROPERTY(customCaretColor)
        ORVAN_INPUT_PROPERTY(selectionColor)
        ORVAN_INPUT_PROPERTY(onEndEdit)
        ORVAN_INPUT_PROPERTY(onValueChanged)
        {
            constexpr const char* kRenamed = "onValueChange has been renamed to onValueChanged";
            ORVAN_SCRIPTING_METHOD(builder, get_onValueChange).Attribute<System::ObsoleteAttribute>(kRenamed);
            ORVAN_SCRIPTING_METHOD(builder, set_onValueChange).Attribute<System::ObsoleteAttribute>(kRenamed);
            builder.Property("onValueChange", "get_onValueChange", "set_onValueChange");
        }
        ORVAN_INPUT_PROPERTY(onValidateInput)
        ORVAN_INPUT_PROPERTY(caretPosition)
        ORVAN_INPUT_PROPERTY(selectionAnchorPosition)
        ORVAN_INPUT_PROPERTY(selectionFocusPosition)
        ORVAN_INPUT_PROPERTY(caretPositionInternal)
        ORVAN_INPUT_PROPERTY(caretSelectPositionInternal)
        ORVAN_INPUT_GETTER(hasTextSelection)
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_shouldActivateOnSelect);
        builder.Property("shouldActivateOnSelect", "get_shouldActivateOnSelect");
        ORVAN_INPUT_GETTER(multiLine)
        ORVAN_INPUT_GETTER(isFocused)
        ORVAN_INPUT_GETTER(wasCanceled)
#undef ORVAN_INPUT_PROPERTY
#undef ORVAN_INPUT_GETTER
        ORVAN_SCRIPTING_METHOD(builder, ActivateInputField);
        ORVAN_SCRIPTING_METHOD(builder, DeactivateInputField);
        ORVAN_SCRIPTING_METHOD(builder, ProcessEvent);
        ORVAN_SCRIPTING_METHOD(builder, ForceLabelUpdate);
        ORVAN_SCRIPTING_METHOD(builder, ScreenToLocal)
            .Attribute<System::ObsoleteAttribute>(
                "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.");
        ORVAN_SCRIPTING_METHOD(builder, LateUpdate);
        builder.Method<&C::OnPointerClick>("OnPointerClick", kVirtual);
        builder.Method<&C::OnSubmit>("OnSubmit", kVirtual);
        builder.Method<&C::OnUpdateSelected>("OnUpdateSelected", kVirtual);
        builder.Method<&C::OnBeginDrag>("OnBeginDrag", kVirtual);
        builder.Method<&C::OnDrag>("OnDrag", kVirtual);
        builder.Method<&C::OnEndDrag>("OnEndDrag", kVirtual);
        builder.Method<static_cast<void (C::*)(Scripting::StringRef)>(&C::Append)>("Append", kVirtual);
        builder.Method<static_cast<void (C::*)(char16_t)>(&C::Append)>("Append", kVirtual);
        builder.Method<&C::Rebuild>("Rebuild", kVirtual);
        builder.Method<&C::LayoutComplete>("LayoutComplete", kVirtual);
        builder.Method<&C::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
        builder.Interface(ES::IBeginDragHandler::s_ScriptingClass)
            .Interface(ES::IDragHandler::s_ScriptingClass)
            .Interface(ES::IEndDragHandler::s_ScriptingClass)
            .Interface(ES::IPointerClickHandler::s_ScriptingClass)
            .Interface(ES::ISubmitHandler::s_ScriptingClass)
            .Interface(ES::IUpdateSelectedHandler::s_ScriptingClass);
        const ScriptingClassPtr field = RegisterImplementing<ICanvasElement>(builder);
        Scripting::RegisterEnum<C::ContentType>(image, kNamespace, "ContentType", field);
        Scripting::RegisterEnum<C::InputType>(image, kNamespace, "InputType", field);
        Scripting::RegisterEnum<C::CharacterValidation>(image, kNamespace, "CharacterValidation", field);
        Scripting::RegisterEnum<C::LineType>(image, kNamespace, "LineType", field);
        Scripting::RegisterEnum<C::EditState>(image, kNamespace, "EditState", field);
        const ScriptingClassPtr textEvent = Scripting::ClassOf<Events::OrvanEvent<Scripting::StringRef>>::Get();
        {
            Scripting::ClassBuilder<C::SubmitEvent> event(image, kNamespace, "SubmitEvent", textEvent);
            event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(field);
            event.Register();
        }
        {
            Scripting::ClassBuilder<C::OnChangeEvent> event(image, kNamespace, "OnChangeEvent", textEvent);
            event.Flags(kTypeAttributePublic | kTypeAttributeSerializable).DeclaringType(field);
            event.Register();
        }
        {
            Scripting::ClassBuilder<C::OnValidateInput> validator(image, kNamespace, "OnValidateInput",
                                                                  System::MulticastDelegate::s_ScriptingClass);
            validator.DeclaringType(field);
            validator.Register();
        }
        static const char* const kRenames[][2] = {
            {"text", "m_TextComponent"},      {"inputType", "m_InputType"},
            {"asteriskChar", "m_AsteriskChar"}, {"keyboardType", "m_KeyboardType"},
            {"hideMobileInput", "m_HideMobileInput"}, {"validation", "m_CharacterValidation"},
            {"characterLimit", "m_CharacterLimit"}, {"m_EndEdit", "m_OnEndEdit"},
            {"m_OnSubmit", "m_OnEndEdit"},    {"onSubmit", "m_OnEndEdit"},
            {"onValueChange", "m_OnValueChanged"}, {"m_OnValueChange", "m_OnValueChanged"},
            {"onValidateInput", "m_OnValidateInput"}, {"selectionColor", "m_SelectionColor"},
            {"mValue", "m_Text"},
        };
        for (const auto& rename : kRenames)
            RegisterFieldRename("InputField", rename[0], rename[1]);
    }
}
