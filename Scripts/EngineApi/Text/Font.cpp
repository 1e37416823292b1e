#include "Scripts/EngineApi/Text/Font.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#define FONT_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Font", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    Ref<Material> Font::get_material()
    {
        return As<Material>(FONT_ICALL("get_material").Call<ScriptingObjectPtr>(Raw(this)));
    }

    bool Font::HasCharacter(char16_t character)
    {
        return FONT_ICALL("HasCharacter").Call<std::int32_t>(Raw(this), character) != 0;
    }

    Scripting::ArrayRef<StringRef> Font::get_fontNames()
    {
        return Scripting::ArrayRef<StringRef>(FONT_ICALL("get_fontNames").Call<ScriptingArrayPtr>(Raw(this)));
    }

    void Font::RequestCharactersInTexture(StringRef characters, std::int32_t size, FontStyle style)
    {
        FONT_ICALL("RequestCharactersInTexture").Call<void>(Raw(this), characters.Get(), size, std::int32_t(style));
    }

    bool Font::GetCharacterInfo(char16_t character, CharacterInfo* info, std::int32_t size, FontStyle style)
    {
        return FONT_ICALL("GetCharacterInfo").Call<std::int32_t>(Raw(this), character, info, size, std::int32_t(style)) != 0;
    }

    bool Font::get_dynamic() { return FONT_ICALL("get_dynamic").Call<std::int32_t>(Raw(this)) != 0; }
    std::int32_t Font::get_fontSize() { return FONT_ICALL("get_fontSize").Call<std::int32_t>(Raw(this)); }

    void Font::add_textureRebuilt(Ref<RebuiltHandler> handler) { textureRebuilt = Scripting::Combine(textureRebuilt, handler); }

    void Font::remove_textureRebuilt(Ref<RebuiltHandler> handler)
    {
        textureRebuilt = Scripting::Remove(textureRebuilt, handler);
    }

    void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
    {
        if (textureRebuilt != nullptr)
            textureRebuilt->Invoke(font);
        if (font->m_FontTextureRebuildCallback != nullptr)
            font->m_FontTextureRebuildCallback->Invoke();
    }

    void RegisterFontClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        using F = Font;
        ScriptingClassPtr font;
        {
            Scripting::ClassBuilder<Font> builder(image, kNamespace, "Font", Object::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Field("m_FontTextureRebuildCallback", &F::m_FontTextureRebuildCallback, kFieldAttributePrivate);
            builder.StaticField("textureRebuilt", &F::textureRebuilt, kFieldAttributePrivate);
            ORVAN_SCRIPTING_METHOD(builder, get_material);
            ORVAN_SCRIPTING_METHOD(builder, HasCharacter);
            ORVAN_SCRIPTING_METHOD(builder, get_fontNames);
            builder.Method<static_cast<void (F::*)(StringRef, std::int32_t, FontStyle)>(&F::RequestCharactersInTexture)>(
                "RequestCharactersInTexture");
            builder.Method<static_cast<void (F::*)(StringRef, std::int32_t)>(&F::RequestCharactersInTexture)>(
                "RequestCharactersInTexture");
            builder.Method<static_cast<void (F::*)(StringRef)>(&F::RequestCharactersInTexture)>(
                "RequestCharactersInTexture");
            builder.Method<static_cast<bool (F::*)(char16_t, CharacterInfo*, std::int32_t, FontStyle)>(
                &F::GetCharacterInfo)>("GetCharacterInfo");
            builder.Method<static_cast<bool (F::*)(char16_t, CharacterInfo*, std::int32_t)>(&F::GetCharacterInfo)>(
                "GetCharacterInfo");
            builder.Method<static_cast<bool (F::*)(char16_t, CharacterInfo*)>(&F::GetCharacterInfo)>("GetCharacterInfo");
            ORVAN_SCRIPTING_METHOD(builder, get_dynamic);
            ORVAN_SCRIPTING_METHOD(builder, get_fontSize);
            builder.Method<&F::add_textureRebuilt>("add_textureRebuilt", kStatic);
            builder.Method<&F::remove_textureRebuilt>("remove_textureRebuilt", kStatic);
            builder.Method<&F::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal",
                                                              kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Property("material", "get_material")
                .Property("fontNames", "get_fontNames")
                .Property("dynamic", "get_dynamic")
                .Property("fontSize", "get_fontSize");
            font = builder.Register();
        }
        {
            Scripting::ClassBuilder<F::FontTextureRebuildCallback> builder(image, kNamespace, "FontTextureRebuildCallback",
                                                                           System::MulticastDelegate::s_ScriptingClass);
            builder.DeclaringType(font);
            builder.Register();
        }
    }
}
