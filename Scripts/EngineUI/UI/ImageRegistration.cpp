// The canvas UI's texture graphics and the canvas scaler as scripts see
// them. The field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineUI/UI/CanvasScaler.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/RawImage.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;
    }

    void RegisterRawImage(ScriptingImagePtr image)
    {
        using C = RawImage;
        Scripting::ClassBuilder<C> builder(image, kNamespace, "RawImage", MaskableGraphic::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_Texture", &C::m_Texture, kFieldAttributePrivate);
        builder.Field("m_UVRect", &C::m_UVRect, kFieldAttributePrivate);
        builder.Method<&C::get_mainTexture>("get_mainTexture", kVirtual);
        ORVAN_SCRIPTING_METHOD(builder, get_texture);
        ORVAN_SCRIPTING_METHOD(builder, set_texture);
        ORVAN_SCRIPTING_METHOD(builder, get_uvRect);
        ORVAN_SCRIPTING_METHOD(builder, set_uvRect);
        builder.Method<&C::SetNativeSize>("SetNativeSize", kVirtual);
        builder.Property("texture", "get_texture", "set_texture").Property("uvRect", "get_uvRect", "set_uvRect");
        builder.Register();
        RegisterFieldRename("RawImage", "m_Tex", "m_Texture");
    }

    void RegisterImage(ScriptingImagePtr image)
    {
        using C = Image;
        Scripting::ClassBuilder<C> builder(image, kNamespace, "Image", MaskableGraphic::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_Sprite", &C::m_Sprite, kFieldAttributePrivate);
        builder.Field("m_OverrideSprite", &C::m_OverrideSprite, kRunTime);
        builder.Field("m_Type", &C::m_Type, kFieldAttributePrivate);
        builder.Field("m_PreserveAspect", &C::m_PreserveAspect, kFieldAttributePrivate);
        builder.Field("m_FillCenter", &C::m_FillCenter, kFieldAttributePrivate);
        builder.Field("m_FillMethod", &C::m_FillMethod, kFieldAttributePrivate);
        builder.Field("m_FillAmount", &C::m_FillAmount, kFieldAttributePrivate);
        builder.Field("m_FillClockwise", &C::m_FillClockwise, kFieldAttributePrivate);
        builder.Field("m_FillOrigin", &C::m_FillOrigin, kFieldAttributePrivate);
        builder.Field("m_AlphaHitTestMinimumThreshold", &C::m_AlphaHitTestMinimumThreshold, kFieldAttributePrivate);
        builder.StaticField("s_ETC1DefaultUI", &C::s_ETC1DefaultUI, kFieldAttributePrivate);
        builder.StaticField("s_VertScratch", &C::s_VertScratch, kFieldAttributePrivate);
        builder.StaticField("s_UVScratch", &C::s_UVScratch, kFieldAttributePrivate);
        builder.StaticField("s_Xy", &C::s_Xy, kFieldAttributePrivate);
        builder.StaticField("s_Uv", &C::s_Uv, kFieldAttributePrivate);
#define ORVAN_IMAGE_PROPERTY(name)                   \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);     \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);     \
    builder.Property(#name, "get_" #name, "set_" #name);
        ORVAN_IMAGE_PROPERTY(sprite)
        ORVAN_IMAGE_PROPERTY(overrideSprite)
        ORVAN_IMAGE_PROPERTY(type)
        ORVAN_IMAGE_PROPERTY(preserveAspect)
        ORVAN_IMAGE_PROPERTY(fillCenter)
        ORVAN_IMAGE_PROPERTY(fillMethod)
        ORVAN_IMAGE_PROPERTY(fillAmount)
        ORVAN_IMAGE_PROPERTY(fillClockwise)
        ORVAN_IMAGE_PROPERTY(fillOrigin)
        ORVAN_IMAGE_PROPERTY(alphaHitTestMinimumThreshold)
        ORVAN_IMAGE_PROPERTY(eventAlphaThreshold)
#undef ORVAN_IMAGE_PROPERTY
        ORVAN_SCRIPTING_METHOD(builder, get_activeSprite);
        ORVAN_SCRIPTING_METHOD(builder, get_hasBorder);
        ORVAN_SCRIPTING_METHOD(builder, get_pixelsPerUnit);
        builder.Property("activeSprite", "get_activeSprite")
            .Property("hasBorder", "get_hasBorder")
            .Property("pixelsPerUnit", "get_pixelsPerUnit");
        builder.Method<&C::get_material>("get_material", kVirtual);
        builder.Method<&C::get_mainTexture>("get_mainTexture", kVirtual);
        builder.Method<&C::SetNativeSize>("SetNativeSize", kVirtual);
        builder.Method<&C::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
        builder.Method<&C::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
        builder.Method<&C::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
        builder.Method<&C::get_preferredWidth>("get_preferredWidth", kVirtual);
        builder.Method<&C::get_preferredHeight>("get_preferredHeight", kVirtual);
        builder.Interface(ICanvasRaycastFilter::s_ScriptingClass);
        if (ISerializationCallbackReceiver::s_ScriptingClass != nullptr)
            builder.Interface(ISerializationCallbackReceiver::s_ScriptingClass);
        const ScriptingClassPtr klass = RegisterImplementing<ILayoutElement>(builder);
        Scripting::RegisterEnum<C::Type>(image, kNamespace, "Type", klass);
        Scripting::RegisterEnum<C::FillMethod>(image, kNamespace, "FillMethod", klass);
        RegisterFieldRename("Image", "m_Frame", "m_Sprite");
    }

    void RegisterCanvasScaler(ScriptingImagePtr image)
    {
        using C = CanvasScaler;
        Scripting::ClassBuilder<C> builder(image, kNamespace, "CanvasScaler", EventSystems::UIBehaviour::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_UiScaleMode", &C::m_UiScaleMode, kFieldAttributePrivate);
        builder.Field("m_ReferencePixelsPerUnit", &C::m_ReferencePixelsPerUnit, kFieldAttributePrivate);
        builder.Field("m_ScaleFactor", &C::m_ScaleFactor, kFieldAttributePrivate);
        builder.Field("m_ReferenceResolution", &C::m_ReferenceResolution, kFieldAttributePrivate);
        builder.Field("m_ScreenMatchMode", &C::m_ScreenMatchMode, kFieldAttributePrivate);
        builder.Field("m_MatchWidthOrHeight", &C::m_MatchWidthOrHeight, kFieldAttributePrivate);
        builder.Field("m_PhysicalUnit", &C::m_PhysicalUnit, kFieldAttributePrivate);
        builder.Field("m_FallbackScreenDPI", &C::m_FallbackScreenDPI, kFieldAttributePrivate);
        builder.Field("m_DefaultSpriteDPI", &C::m_DefaultSpriteDPI, kFieldAttributePrivate);
        builder.Field("m_DynamicPixelsPerUnit", &C::m_DynamicPixelsPerUnit, kFieldAttributePrivate);
        builder.Field("m_Canvas", &C::m_Canvas, kRunTime);
        builder.Field("m_PrevScaleFactor", &C::m_PrevScaleFactor, kRunTime);
        builder.Field("m_PrevReferencePixelsPerUnit", &C::m_PrevReferencePixelsPerUnit, kRunTime);
#define ORVAN_SCALER_PROPERTY(name)                   \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);      \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);      \
    builder.Property(#name, "get_" #name, "set_" #name);
        ORVAN_SCALER_PROPERTY(uiScaleMode)
        ORVAN_SCALER_PROPERTY(referencePixelsPerUnit)
        ORVAN_SCALER_PROPERTY(scaleFactor)
        ORVAN_SCALER_PROPERTY(referenceResolution)
        ORVAN_SCALER_PROPERTY(screenMatchMode)
        ORVAN_SCALER_PROPERTY(matchWidthOrHeight)
        ORVAN_SCALER_PROPERTY(physicalUnit)
        ORVAN_SCALER_PROPERTY(fallbackScreenDPI)
        ORVAN_SCALER_PROPERTY(defaultSpriteDPI)
        ORVAN_SCALER_PROPERTY(dynamicPixelsPerUnit)
#undef ORVAN_SCALER_PROPERTY
        ORVAN_SCRIPTING_METHOD(builder, Update);
        builder.Method<&C::Handle>("Handle", kVirtual);
        builder.Method<&C::HandleWorldCanvas>("HandleWorldCanvas", kVirtual);
        builder.Method<&C::HandleConstantPixelSize>("HandleConstantPixelSize", kVirtual);
        builder.Method<&C::HandleScaleWithScreenSize>("HandleScaleWithScreenSize", kVirtual);
        builder.Method<&C::HandleConstantPhysicalSize>("HandleConstantPhysicalSize", kVirtual);
        const ScriptingClassPtr scaler = builder.Register();
        Scripting::RegisterEnum<C::ScaleMode>(image, kNamespace, "ScaleMode", scaler);
        Scripting::RegisterEnum<C::ScreenMatchMode>(image, kNamespace, "ScreenMatchMode", scaler);
        Scripting::RegisterEnum<C::Unit>(image, kNamespace, "Unit", scaler);
    }
}
