#include "Scripts/IMGUI/GUIStyle.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#define STYLE_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.GUIStyle", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    // ---- GUIContent

    Ref<GUIContent> GUIContent::New()
    {
        Ref<GUIContent> content(static_cast<GUIContent*>(NewScriptingObject(s_ScriptingClass)));
        content->Construct();
        return content;
    }

    Ref<GUIContent> GUIContent::New(StringRef text)
    {
        Ref<GUIContent> content(static_cast<GUIContent*>(NewScriptingObject(s_ScriptingClass)));
        content->Construct(text);
        return content;
    }

    void GUIContent::Construct()
    {
        m_Text = Scripting::NewString("");
        m_Tooltip = m_Text;
    }

    void GUIContent::Construct(StringRef text)
    {
        Construct();
        m_Text = text;
    }

    Ref<GUIContent> GUIContent::get_none()
    {
        if (none == nullptr)
            none = New();
        return none;
    }

    // ---- GUIStyle

    Ref<GUIStyle> GUIStyle::New()
    {
        Ref<GUIStyle> style(static_cast<GUIStyle*>(NewScriptingObject(s_ScriptingClass)));
        style->Construct();
        return style;
    }

    void GUIStyle::Construct() { STYLE_ICALL("Init").Call<void>(Raw(this)); }

    void GUIStyle::Finalize()
    {
        WrapperCalls::FinalizeAfter([this] { STYLE_ICALL("Cleanup").Call<void>(Raw(this)); });
    }

    float GUIStyle::get_fixedWidth() { return STYLE_ICALL("get_fixedWidth").Call<float>(Raw(this)); }
    float GUIStyle::get_fixedHeight() { return STYLE_ICALL("get_fixedHeight").Call<float>(Raw(this)); }

    Ref<RectOffset> GUIStyle::get_padding()
    {
        if (m_Padding == nullptr)
        {
            Scripting::NativeInt record{};
            STYLE_ICALL("INTERNAL_CALL_GetRectOffsetPtr").Call<void>(Raw(this), kPaddingOffset, &record);
            m_Padding = RectOffset::New(Ref<System::Object>(this), record);
        }
        return m_Padding;
    }

    void GUIStyle::Draw(Rect position, Ref<GUIContent> content, std::int32_t controlId, bool on)
    {
        STYLE_ICALL("INTERNAL_CALL_Internal_Draw2")
            .Call<void>(m_Ptr, &position, Raw(content.Get()), controlId, std::int32_t(on ? 1 : 0));
    }

    Ref<GUIStyle> GUIStyle::get_none()
    {
        if (s_None == nullptr)
            s_None = New();
        return s_None;
    }

    void RegisterGUIStyleClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            using C = GUIContent;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "GUIContent", object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            builder.Field("m_Text", &C::m_Text, kFieldAttributePrivate);
            builder.Field("m_Image", &C::m_Image, kFieldAttributePrivate);
            builder.Field("m_Tooltip", &C::m_Tooltip, kFieldAttributePrivate);
            builder.StaticField("none", &C::none);
            builder.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor", kConstructor);
            builder.Method<static_cast<void (C::*)(StringRef)>(&C::Construct)>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_text);
            ORVAN_SCRIPTING_METHOD(builder, set_text);
            ORVAN_SCRIPTING_METHOD(builder, get_tooltip);
            builder.Method<&C::get_none>("get_none", kStatic);
            builder.Property("text", "get_text", "set_text").Property("tooltip", "get_tooltip");
            builder.Register();
        }
        {
            using S = GUIStyle;
            Scripting::ClassBuilder<S> builder(image, kNamespace, "GUIStyle", object);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
            builder.Field("m_Ptr", &S::m_Ptr, kFieldAttributePrivate | kFieldAttributeNotSerialized);
            builder.Field("m_Padding", &S::m_Padding, kFieldAttributePrivate | kFieldAttributeNotSerialized);
            builder.StaticField("s_None", &S::s_None, kFieldAttributePrivate);
            builder.Method<&S::Construct>(".ctor", kConstructor);
            ORVAN_SCRIPTING_METHOD(builder, get_fixedWidth);
            ORVAN_SCRIPTING_METHOD(builder, get_fixedHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_padding);
            builder.Method<static_cast<void (S::*)(Rect, Ref<GUIContent>, std::int32_t, bool)>(&S::Draw)>("Draw");
            builder.Method<&S::get_none>("get_none", kStatic);
            builder.Property("fixedWidth", "get_fixedWidth")
                .Property("fixedHeight", "get_fixedHeight")
                .Property("padding", "get_padding")
                .Property("none", "get_none");
            builder.Register();
        }
    }
}
