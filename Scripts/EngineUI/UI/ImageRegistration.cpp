// The canvas UI's image, raw image, text and font data, and the canvas
// scaler as scripts see them. The field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineUI/UI/CanvasScaler.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/RawImage.h"
#include "Scripts/EngineUI/UI/Text.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

#include <cctype>
#include <string>

namespace OrvanEngine::UI
{
    namespace
    {
        // Script code finds these classes by this namespace and the name given to each builder, so
        // both strings are part of the scripting interface.
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;
    }

    // Shows the pattern of the functions below: a builder opened on the base class, then fields,
    // methods and properties, then the call that registers the class, and last whatever needs the
    // class to exist.
    void RegisterRawImage(ScriptingImagePtr image)
    {
        using C = RawImage;
        // The base class is read from a static, so MaskableGraphic has to be registered before
        // this runs.
        Scripting::ClassBuilder<C> builder(image, kNamespace, "RawImage", MaskableGraphic::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        // The field is private to scripts and still stored, because the SerializeField attribute
        // is attached by hand to the registered field.
        builder.Field("m_Texture", &C::m_Texture, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_UVRect", &C::m_UVRect, kFieldAttributePrivate).Attribute<SerializeField>();
        // Bound through the builder directly, as the flags differ from what the plain method macro
        // takes: kVirtual marks a method that takes part in overriding.
        builder.Method<&C::get_mainTexture>("get_mainTexture", kVirtual);
        ORVAN_SCRIPTING_METHOD(builder, get_texture);
        ORVAN_SCRIPTING_METHOD(builder, set_texture);
        ORVAN_SCRIPTING_METHOD(builder, get_uvRect);
        ORVAN_SCRIPTING_METHOD(builder, set_uvRect);
        builder.Method<&C::SetNativeSize>("SetNativeSize", kVirtual);
        // A property refers to its accessors by name, so each string here has to match a method
        // registered above.
        builder.Property("texture", "get_texture", "set_texture").Property("uvRect", "get_uvRect", "set_uvRect");
        builder.Register();
        // Pairs the other name m_Tex with the field registered as m_Texture. The last argument
        // repeats the string of the Field call, so renaming the field means changing both.
        RegisterFieldRename("RawImage", "m_Tex", "m_Texture");
    }

    // Registers the class, then its two nested enums and one field rename. The builder calls come
    // first, since the enums need the finished class as their parent.
    void RegisterImage(ScriptingImagePtr image)
    {
        using C = Image;
        Scripting::ClassBuilder<C> builder(image, kNamespace, "Image", MaskableGraphic::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_Sprite", &C::m_Sprite, kFieldAttributePrivate).Attribute<SerializeField>();
        // No SerializeField here: the override is registered with the run-time flags, so it is
        // known to the scripting side without being one of the stored fields.
        builder.Field("m_OverrideSprite", &C::m_OverrideSprite, kRunTime);
        builder.Field("m_Type", &C::m_Type, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_PreserveAspect", &C::m_PreserveAspect, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_FillCenter", &C::m_FillCenter, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_FillMethod", &C::m_FillMethod, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_FillAmount", &C::m_FillAmount, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_FillClockwise", &C::m_FillClockwise, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_FillOrigin", &C::m_FillOrigin, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_AlphaHitTestMinimumThreshold", &C::m_AlphaHitTestMinimumThreshold, kFieldAttributePrivate).Attribute<SerializeField>();
        // Static references are registered too, so the scripting side knows the cached material
        // and the scratch arrays that the C++ statics hold.
        builder.StaticField("s_ETC1DefaultUI", &C::s_ETC1DefaultUI, kFieldAttributePrivate);
        builder.StaticField("s_VertScratch", &C::s_VertScratch, kFieldAttributePrivate);
        builder.StaticField("s_UVScratch", &C::s_UVScratch, kFieldAttributePrivate);
        builder.StaticField("s_Xy", &C::s_Xy, kFieldAttributePrivate);
        builder.StaticField("s_Uv", &C::s_Uv, kFieldAttributePrivate);
// One use makes three statements: for sprite it binds get_sprite and set_sprite and then declares
// the property "sprite" over those two names. The last statement brings its own semicolon, so the
// uses below have none. The name must match the C++ accessors letter for letter.
#define ORVAN_IMAGE_PROPERTY(name)                   \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);     \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);     \
    builder.Property(#name, "get_" #name, "set_" #name);
        // Read-write properties only, as the macro needs a setter; the read-only ones are declared
        // by hand further down.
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
        // With no setter name given, these three are read-only for scripts.
        builder.Property("activeSprite", "get_activeSprite")
            .Property("hasBorder", "get_hasBorder")
            .Property("pixelsPerUnit", "get_pixelsPerUnit");
        // The overridden members are bound again on this class with kVirtual, so a call through
        // the base class arrives at Image's own code.
        builder.Method<&C::get_material>("get_material", kVirtual);
        builder.Method<&C::get_mainTexture>("get_mainTexture", kVirtual);
        builder.Method<&C::SetNativeSize>("SetNativeSize", kVirtual);
        builder.Method<&C::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
        builder.Method<&C::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
        builder.Method<&C::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
        builder.Method<&C::get_preferredWidth>("get_preferredWidth", kVirtual);
        builder.Method<&C::get_preferredHeight>("get_preferredHeight", kVirtual);
        // Declared after the method it needs, IsRaycastLocationValid, which is bound above with
        // kVirtual.
        builder.Interface(ICanvasRaycastFilter::s_ScriptingClass);
        // The interface's class may not exist when this runs. Image is then registered without it,
        // and the two serialization methods above remain as ordinary methods.
        if (ISerializationCallbackReceiver::s_ScriptingClass != nullptr)
            builder.Interface(ISerializationCallbackReceiver::s_ScriptingClass);
        // Takes the place that builder.Register() has for RawImage and returns the class. It has
        // to stay after all the members and before the enums.
        const ScriptingClassPtr klass = RegisterImplementing<ILayoutElement>(builder);
        // Passing klass makes the enum a nested type, so scripts write Image.Type; the short name
        // "Type" alone would say little in this namespace.
        Scripting::RegisterEnum<C::Type>(image, kNamespace, "Type", klass);
        Scripting::RegisterEnum<C::FillMethod>(image, kNamespace, "FillMethod", klass);
        // Same pairing as for RawImage: m_Frame is the other name, m_Sprite the field registered
        // above.
        RegisterFieldRename("Image", "m_Frame", "m_Sprite");
    }

    // Registers FontData before Text, whose m_FontData field has that type, and then the static
    // FontUpdateTracker. Each block has its own C and builder, so the alias can be reused.
    void RegisterTextClasses(ScriptingImagePtr image)
    {
        {
            using C = FontData;
            // A plain object and no component: the base is the core library's Object.
            Scripting::ClassBuilder<C> builder(image, kNamespace, "FontData", GetScriptingCorlibClasses().m_Object);
            // The serializable flag belongs with Text storing its m_FontData as a serialized field
            // of this class.
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            builder.Field("m_Font", &C::m_Font, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_FontSize", &C::m_FontSize, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_FontStyle", &C::m_FontStyle, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_BestFit", &C::m_BestFit, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_MinSize", &C::m_MinSize, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_MaxSize", &C::m_MaxSize, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Alignment", &C::m_Alignment, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_AlignByGeometry", &C::m_AlignByGeometry, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_RichText", &C::m_RichText, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_HorizontalOverflow", &C::m_HorizontalOverflow, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_VerticalOverflow", &C::m_VerticalOverflow, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_LineSpacing", &C::m_LineSpacing, kFieldAttributePrivate).Attribute<SerializeField>();
            // A static getter; the property further down is read-only and refers to it by name.
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_defaultFontData);
            builder.Method<&C::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
            builder.Method<&C::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
            builder.Property("defaultFontData", "get_defaultFontData");
            // Optional in the same way as for Image.
            if (ISerializationCallbackReceiver::s_ScriptingClass != nullptr)
                builder.Interface(ISerializationCallbackReceiver::s_ScriptingClass);
            builder.Register();
            // The five names without a prefix are paired with the registered fields. The prefixed
            // name is built from the short one, so this works just for fields that follow the
            // pattern.
            for (const char* name : {"font", "fontSize", "fontStyle", "alignment", "richText"})
            {
                // For "fontSize" this gives "m_fontSize"; the next line raises the character at
                // index 2, which makes "m_FontSize".
                std::string stored = std::string("m_") + name;
                // The cast is needed because toupper is undefined for negative values other than
                // EOF, and char may be signed.
                stored[2] = char(std::toupper(static_cast<unsigned char>(stored[2])));
                RegisterFieldRename("FontData", name, stored.c_str());
            }
        }
        {
            using C = Text;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "Text", MaskableGraphic::s_ScriptingClass);
            builder.Method<&C::Construct>(".ctor", kConstructor);
            builder.Field("m_FontData", &C::m_FontData, kFieldAttributePrivate).Attribute<SerializeField>();
            builder.Field("m_Text", &C::m_Text, kFieldAttributePrivate).Attribute<SerializeField>();
            // This and the next three are working state: registered with the run-time flags and
            // without SerializeField, so just the font data and the string are stored.
            builder.Field("m_TextCache", &C::m_TextCache, kRunTime);
            builder.Field("m_TextCacheForLayout", &C::m_TextCacheForLayout, kRunTime);
            builder.Field("m_DisableFontTextureRebuiltCallback", &C::m_DisableFontTextureRebuiltCallback, kRunTime);
            builder.Field("m_TempVerts", &C::m_TempVerts, kRunTime);
            // The text accessors are bound by hand because they are virtual, which the macro below
            // does not provide for.
            builder.Method<&C::get_text>("get_text", kVirtual);
            builder.Method<&C::set_text>("set_text", kVirtual);
            builder.Property("text", "get_text", "set_text");
// Same shape as the image macro, and removed again after its last use so the name does not leak
// into the rest of the file.
#define ORVAN_TEXT_PROPERTY(name)                   \
    ORVAN_SCRIPTING_METHOD(builder, get_##name);    \
    ORVAN_SCRIPTING_METHOD(builder, set_##name);    \
    builder.Property(#name, "get_" #name, "set_" #name);
            ORVAN_TEXT_PROPERTY(font)
            ORVAN_TEXT_PROPERTY(supportRichText)
            ORVAN_TEXT_PROPERTY(resizeTextForBestFit)
            ORVAN_TEXT_PROPERTY(resizeTextMinSize)
            ORVAN_TEXT_PROPERTY(resizeTextMaxSize)
            ORVAN_TEXT_PROPERTY(alignment)
            ORVAN_TEXT_PROPERTY(alignByGeometry)
            ORVAN_TEXT_PROPERTY(fontSize)
            ORVAN_TEXT_PROPERTY(horizontalOverflow)
            ORVAN_TEXT_PROPERTY(verticalOverflow)
            ORVAN_TEXT_PROPERTY(lineSpacing)
            ORVAN_TEXT_PROPERTY(fontStyle)
#undef ORVAN_TEXT_PROPERTY
            ORVAN_SCRIPTING_METHOD(builder, get_pixelsPerUnit);
            ORVAN_SCRIPTING_METHOD(builder, get_cachedTextGenerator);
            ORVAN_SCRIPTING_METHOD(builder, get_cachedTextGeneratorForLayout);
            // Registered without a property, like the other plain methods here, so it is reached
            // by its method name.
            ORVAN_SCRIPTING_METHOD(builder, FontTextureChanged);
            ORVAN_SCRIPTING_METHOD(builder, AssignDefaultFont);
            ORVAN_SCRIPTING_METHOD(builder, GetGenerationSettings);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetTextAnchorPivot);
            builder.Method<&C::get_mainTexture>("get_mainTexture", kVirtual);
            builder.Method<&C::get_preferredWidth>("get_preferredWidth", kVirtual);
            builder.Method<&C::get_preferredHeight>("get_preferredHeight", kVirtual);
            builder.Property("pixelsPerUnit", "get_pixelsPerUnit")
                .Property("cachedTextGenerator", "get_cachedTextGenerator")
                .Property("cachedTextGeneratorForLayout", "get_cachedTextGeneratorForLayout");
            // Registers the class as well. The result is dropped, since Text has no nested types
            // to attach.
            RegisterImplementing<ILayoutElement>(builder);
        }
        {
            using C = FontUpdateTracker;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "FontUpdateTracker", GetScriptingCorlibClasses().m_Object);
            // Abstract and sealed together is how the runtime's metadata describes a static class:
            // it can be neither created nor derived from. That is why only static fields and
            // static methods follow.
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
            builder.StaticField("s_Fonts", &C::s_Fonts, kFieldAttributePrivate);
            builder.StaticField("s_Texts", &C::s_Texts, kFieldAttributePrivate);
            builder.StaticField("s_Handler", &C::s_Handler, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, TrackText);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, UntrackText);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, RebuildForFont);
            builder.Register();
        }
    }

    // Registers the scaler and its three nested enums. The base is UIBehaviour and not a graphic,
    // as the scaler draws nothing itself.
    void RegisterCanvasScaler(ScriptingImagePtr image)
    {
        using C = CanvasScaler;
        Scripting::ClassBuilder<C> builder(image, kNamespace, "CanvasScaler", EventSystems::UIBehaviour::s_ScriptingClass);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        builder.Field("m_UiScaleMode", &C::m_UiScaleMode, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_ReferencePixelsPerUnit", &C::m_ReferencePixelsPerUnit, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_ScaleFactor", &C::m_ScaleFactor, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_ReferenceResolution", &C::m_ReferenceResolution, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_ScreenMatchMode", &C::m_ScreenMatchMode, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_MatchWidthOrHeight", &C::m_MatchWidthOrHeight, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_PhysicalUnit", &C::m_PhysicalUnit, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_FallbackScreenDPI", &C::m_FallbackScreenDPI, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_DefaultSpriteDPI", &C::m_DefaultSpriteDPI, kFieldAttributePrivate).Attribute<SerializeField>();
        builder.Field("m_DynamicPixelsPerUnit", &C::m_DynamicPixelsPerUnit, kFieldAttributePrivate).Attribute<SerializeField>();
        // The canvas and the two previous values are run-time state and are not marked for
        // storage, unlike the ten settings above.
        builder.Field("m_Canvas", &C::m_Canvas, kRunTime);
        builder.Field("m_PrevScaleFactor", &C::m_PrevScaleFactor, kRunTime);
        builder.Field("m_PrevReferencePixelsPerUnit", &C::m_PrevReferencePixelsPerUnit, kRunTime);
// Each property here covers one of the stored settings, with its accessors bound under the get_
// and set_ names.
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
        // Handle and the four methods after it are virtual, so a script class derived from the
        // scaler can replace a single mode's handling.
        builder.Method<&C::Handle>("Handle", kVirtual);
        builder.Method<&C::HandleWorldCanvas>("HandleWorldCanvas", kVirtual);
        builder.Method<&C::HandleConstantPixelSize>("HandleConstantPixelSize", kVirtual);
        builder.Method<&C::HandleScaleWithScreenSize>("HandleScaleWithScreenSize", kVirtual);
        builder.Method<&C::HandleConstantPhysicalSize>("HandleConstantPhysicalSize", kVirtual);
        // The returned class is the parent for the enums, so they cannot be registered any
        // earlier.
        const ScriptingClassPtr scaler = builder.Register();
        Scripting::RegisterEnum<C::ScaleMode>(image, kNamespace, "ScaleMode", scaler);
        Scripting::RegisterEnum<C::ScreenMatchMode>(image, kNamespace, "ScreenMatchMode", scaler);
        Scripting::RegisterEnum<C::Unit>(image, kNamespace, "Unit", scaler);
    }
}
