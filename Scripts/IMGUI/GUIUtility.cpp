#include "Scripts/IMGUI/GUIUtility.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;

    // ---- GUIControlStateCache

    Ref<System::Object> GUIControlStateCache::GetStateObject(ScriptingClassPtr klass, std::int32_t controlId)
    {
        if (s_StateCache == nullptr)
        {
            s_StateCache = Ref<System::Collections::Hashtable>(
                static_cast<System::Collections::Hashtable*>(NewScriptingObject(System::Collections::Hashtable::s_ScriptingClass)));
        }
        const Ref<System::Object> key(BoxScriptingValue(Scripting::ClassOf<std::int32_t>::Get(), &controlId));
        Ref<System::Object> state = s_StateCache->get_Item(key);
        if (state != nullptr && state->GetScriptingClass() == klass)
            return state;
        state = Ref<System::Object>(NewScriptingObject(klass));
        RunScriptingDefaultConstructor(state.Get());
        s_StateCache->set_Item(key, state);
        return state;
    }

    // ---- GUIUtility

    std::int32_t GUIUtility::get_hotControl()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "Internal_GetHotControl").Call<std::int32_t>();
    }

    void GUIUtility::set_hotControl(std::int32_t value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "Internal_SetHotControl").Call<void>(value);
    }

    StringRef GUIUtility::get_systemCopyBuffer()
    {
        return StringRef(ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "get_systemCopyBuffer").Call<ScriptingStringPtr>());
    }

    void GUIUtility::set_systemCopyBuffer(StringRef value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "set_systemCopyBuffer").Call<void>(value.Get());
    }

    Ref<System::Object> GUIUtility::GetStateObject(Ref<System::Type> type, std::int32_t controlId)
    {
        return GUIControlStateCache::GetStateObject(reinterpret_cast<ScriptingClassPtr>(type->m_Class.m_Value), controlId);
    }

    // ---- GUI

    void GUI::set_changed(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "set_changed").Call<void>(std::int32_t(value ? 1 : 0));
    }

    bool GUI::get_usePageScrollbars()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "get_usePageScrollbars").Call<std::int32_t>() != 0;
    }

    void GUI::CallWindowDelegate(Ref<WindowFunction> function, std::int32_t id, Ref<GUISkin>, std::int32_t, float,
                                 float, Ref<GUIStyle>)
    {
        if (function != nullptr)
            function->Invoke(id);
    }

    void GUI::InternalRepaintEditorWindow() { ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "InternalRepaintEditorWindow").Call<void>(); }

    // ---- GUILayout

    void GUILayout::Label(StringRef text)
    {
        if (s_LabelHandler != nullptr)
            s_LabelHandler(text);
    }

    void RegisterGUIUtilityClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        constexpr std::uint32_t kStaticClass = kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            Scripting::ClassBuilder<GUIControlStateCache> builder(image, kNamespace, "GUIControlStateCache", object);
            builder.Flags(kStaticClass);
            builder.StaticField("s_StateCache", &GUIControlStateCache::s_StateCache, kFieldAttributePrivate);
            builder.Register();
        }
        {
            using U = GUIUtility;
            Scripting::ClassBuilder<U> builder(image, kNamespace, "GUIUtility", object);
            builder.Method<&U::get_hotControl>("get_hotControl", kStatic);
            builder.Method<&U::set_hotControl>("set_hotControl", kStatic);
            builder.Method<&U::get_systemCopyBuffer>("get_systemCopyBuffer", kStatic);
            builder.Method<&U::set_systemCopyBuffer>("set_systemCopyBuffer", kStatic);
            builder.Method<static_cast<Ref<System::Object> (*)(Ref<System::Type>, std::int32_t)>(&U::GetStateObject)>(
                "GetStateObject", kStatic);
            builder.Property("hotControl", "get_hotControl", "set_hotControl")
                .Property("systemCopyBuffer", "get_systemCopyBuffer", "set_systemCopyBuffer");
            builder.Register();
        }
        ScriptingClassPtr gui = nullptr;
        {
            Scripting::ClassBuilder<GUI> builder(image, kNamespace, "GUI", object);
            builder.Method<&GUI::CallWindowDelegate>("CallWindowDelegate", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.StaticField("s_NextScrollStepTime", &GUI::s_NextScrollStepTime, kFieldAttributePrivate);
            builder.StaticField("s_ScrollTroughSide", &GUI::s_ScrollTroughSide, kFieldAttributePrivate);
            builder.Method<&GUI::set_changed>("set_changed", kStatic);
            builder.Method<&GUI::get_usePageScrollbars>("get_usePageScrollbars", kStatic);
            builder.Method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow",
                                                              kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&GUI::get_nextScrollStepTime>("get_nextScrollStepTime", kStatic);
            builder.Method<&GUI::set_nextScrollStepTime>("set_nextScrollStepTime", kStatic);
            builder.Method<&GUI::get_scrollTroughSide>("get_scrollTroughSide", kStatic);
            builder.Method<&GUI::set_scrollTroughSide>("set_scrollTroughSide", kStatic);
            builder.Property("changed", "", "set_changed")
                .Property("usePageScrollbars", "get_usePageScrollbars")
                .Property("nextScrollStepTime", "get_nextScrollStepTime", "set_nextScrollStepTime")
                .Property("scrollTroughSide", "get_scrollTroughSide", "set_scrollTroughSide");
            gui = builder.Register();
        }
        {
            Scripting::ClassBuilder<GUI::WindowFunction> builder(image, kNamespace, "WindowFunction",
                                                                 System::MulticastDelegate::s_ScriptingClass);
            builder.DeclaringType(gui);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GUILayout> builder(image, kNamespace, "GUILayout", object);
            builder.Flags(kStaticClass);
            builder.Method<&GUILayout::Label>("Label", kStatic);
            builder.Register();
        }
    }
}
