/*
 * Runs the script side of an OnGUI pass, forwards GUI state to the native module through internal
 * calls, and registers these classes with the scripting runtime. A pass opens in BeginGUI, which
 * records skin mode and instance id in statics, installs the default skin and selects the layout
 * context. It closes in EndGUI or, when script code threw, is offered to EndGUIFromException.
 * Windows run through CallWindowDelegate, which selects a layout context of its own and borrows
 * the skin. Skin access needs a pass depth above 0, so the native side must have entered the pass
 * before BeginGUI runs.
 */
#include "Scripts/IMGUI/GUIUtility.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"

// Fixes the class name for the internal calls of GUIUtility; the method string completes the name
// the native function is looked up by, so neither part can be changed on this side alone.
#define UTILITY_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", method)

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using WrapperCalls::Raw;

    // ---- GUIControlStateCache

    Ref<System::Object> GUIControlStateCache::GetStateObject(ScriptingClassPtr klass, std::int32_t controlId)
    {
        // The table is made on first use, so ResetStatics only has to drop the reference, and with
        // it every kept state.
        if (s_StateCache == nullptr)
        {
            s_StateCache = Ref<System::Collections::Hashtable>(
                static_cast<System::Collections::Hashtable*>(NewScriptingObject(System::Collections::Hashtable::s_ScriptingClass)));
        }
        // Hashtable compares boxed integers by value, so a fresh box of the same id finds the
        // entry stored under an earlier box.
        const Ref<System::Object> key(BoxScriptingValue(Scripting::ClassOf<std::int32_t>::Get(), &controlId));
        Ref<System::Object> state = s_StateCache->get_Item(key);
        // The class must match exactly; even an instance of a subclass is replaced. If id 7 holds
        // an A and is asked for a B, the A is dropped, and a later request for an A gets a new one
        // with default values.
        if (state != nullptr && state->GetScriptingClass() == klass)
            return state;
        state = Ref<System::Object>(NewScriptingObject(klass));
        RunScriptingDefaultConstructor(state.Get());
        // Stored only after the constructor has run, so the table does not hold an object that is
        // still unconstructed.
        s_StateCache->set_Item(key, state);
        return state;
    }

    // ---- GUITargetAttribute

    std::int32_t GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Type> type, StringRef method)
    {
        // Null arguments give the same answer as a missing attribute. Read as a mask, -1 has all
        // bits set.
        if (type == nullptr || method == nullptr)
            return -1;
        const auto klass = reinterpret_cast<ScriptingClassPtr>(type->m_Class.m_Value);
        const std::string name = ScriptingStringToUTF8(method.Get());
        // The search covers base classes too, so a script that inherits its GUI method also gets
        // the mask declared there. A static method of that name does not count.
        const ScriptingMethodPtr found = FindMethodInClassHierarchy(name.c_str(), klass, nullptr);
        if (found == nullptr || !ScriptingMethodIsInstance(found))
            return -1;
        const ScriptingObjectPtr attribute = ScriptingMethodGetAttribute(found, s_ScriptingClass);
        // The exact class check is what makes the unchecked static_cast below valid.
        if (attribute == nullptr || GetScriptingObjectClass(attribute) != s_ScriptingClass)
            return -1;
        return static_cast<GUITargetAttribute*>(attribute)->displayMask;
    }

    // ---- GUIUtility: the OnGUI pass

    void GUIUtility::BeginGUI(std::int32_t skinMode, std::int32_t instanceId, std::int32_t useLayout)
    {
        // Must be set before set_skin(nullptr), because that falls back to GetDefaultSkin, which
        // passes s_SkinMode to the native side. Set later, the pass would start with the skin of
        // the previous pass's mode.
        s_SkinMode = skinMode;
        // Kept for EndGUI, which selects this instance's layout context again.
        s_OriginalID = instanceId;
        GUI::set_skin(nullptr);
        if (useLayout != 0)
        {
            // The context is selected before BeginPass so that the pass starts on this instance's
            // layout data. With useLayout 0 both are skipped and the context selected earlier
            // stays in place.
            GUILayoutUtility::SelectContext(instanceId, false);
            GUILayoutUtility::BeginPass(instanceId);
        }
        // Each event starts with the flag cleared, so a change reported afterwards belongs to this
        // event.
        GUI::set_changed(false);
    }

    void GUIUtility::EndGUI(std::int32_t layoutType)
    {
        // Both ways out leave the native pass: the handler calls Internal_ExitGUI and rethrows,
        // the normal path calls it below. The normal call stands outside the try so that an
        // exception from it cannot lead to a second exit.
        try
        {
            const Ref<Event> event = Event::get_current();
            if (event == nullptr)
                ThrowScriptingNullReference();
            // Sizes are worked out only in the Layout event, and only for layoutType 1; repaint
            // and input events go straight on to the cleanup.
            if (event->get_type() == EventType::Layout && layoutType == 1)
                GUILayoutUtility::PerformLayout();
            // CallWindowDelegate selects a window's context and does not select the earlier one
            // again, so the instance's own context is put back here.
            GUILayoutUtility::SelectContext(s_OriginalID, false);
            // The shared temporaries would otherwise keep the last text and image of this pass
            // alive.
            GUIContent::ResetTemporaries();
        }
        catch (...)
        {
            UTILITY_ICALL("Internal_ExitGUI").Call<void>();
            throw;
        }
        UTILITY_ICALL("Internal_ExitGUI").Call<void>();
    }

    bool GUIUtility::EndGUIFromException(Ref<System::Exception> exception)
    {
        // Reflection calls wrap what the callee threw, possibly several times, so the wrappers are
        // peeled off first. A wrapper holding a wrapper holding an ExitOnGUIException ends at the
        // innermost one and returns true. A wrapper without an inner exception stops the loop and
        // counts as an ordinary error.
        const ScriptingClassPtr wrapper = System::Reflection::TargetInvocationException::s_ScriptingClass;
        while (exception != nullptr && exception->GetScriptingClass() == wrapper &&
               exception->m_InnerException != nullptr)
            exception = exception->m_InnerException;
        // False, also for null, means the exception was not a request to leave the GUI; in that
        // case Internal_ExitGUI is not called here.
        if (exception == nullptr || GetScriptingObjectClass(exception.Get()) != ExitOnGUIException::s_ScriptingClass)
            return false;
        UTILITY_ICALL("Internal_ExitGUI").Call<void>();
        return true;
    }

    void GUIUtility::RequireOnGUIByCall()
    {
        // Reached when the depth read directly was 0 or less. The internal call has the final
        // word, and the exception is raised only if it reports no open pass either.
        if (UTILITY_ICALL("Internal_GetGUIDepth").Call<std::int32_t>() <= 0)
            RaiseArgumentException("%s", "GUI calls are only allowed during an OnGUI pass.");
    }

    std::int32_t GUIUtility::GetControlID(std::int32_t hint, std::int32_t focusType)
    {
        return UTILITY_ICALL("GetControlID").Call<std::int32_t>(hint, focusType);
    }

    std::int32_t GUIUtility::GetControlID(std::int32_t hint, std::int32_t focusType, Rect position)
    {
        // The rectangle crosses the internal call by address; it points at this function's own
        // copy, which lives only until the call returns.
        return UTILITY_ICALL("INTERNAL_CALL_Internal_GetNextControlID2").Call<std::int32_t>(hint, focusType, &position);
    }

    std::int32_t GUIUtility::get_keyboardControl() { return UTILITY_ICALL("get_keyboardControl").Call<std::int32_t>(); }

    // Flags cross the internal calls as 32-bit integers, here and in the setter, so any nonzero
    // answer counts as true.
    bool GUIUtility::get_mouseUsed() { return UTILITY_ICALL("get_mouseUsed").Call<std::int32_t>() != 0; }

    void GUIUtility::set_mouseUsed(bool value) { UTILITY_ICALL("set_mouseUsed").Call<void>(std::int32_t(value ? 1 : 0)); }

    float GUIUtility::get_pixelsPerPoint() { return UTILITY_ICALL("Internal_GetPixelsPerPoint").Call<float>(); }

    Ref<GUISkin> GUIUtility::GetDefaultSkin()
    {
        // The result depends on the mode of the latest BeginGUI, or 0 after ResetStatics. Callers
        // have to expect null, as set_skin does.
        return Ref<GUISkin>(
            static_cast<GUISkin*>(UTILITY_ICALL("Internal_GetDefaultSkin").Call<ScriptingObjectPtr>(s_SkinMode)));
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
        // Wraps the string object the native call returns; the setter hands its string over the
        // same way, without converting the text here.
        return StringRef(ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "get_systemCopyBuffer").Call<ScriptingStringPtr>());
    }

    void GUIUtility::set_systemCopyBuffer(StringRef value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "set_systemCopyBuffer").Call<void>(value.Get());
    }

    Ref<System::Object> GUIUtility::GetStateObject(Ref<System::Type> type, std::int32_t controlId)
    {
        // Uses the same table as the typed form, so both give the same object for the same class
        // and id.
        return GUIControlStateCache::GetStateObject(reinterpret_cast<ScriptingClassPtr>(type->m_Class.m_Value), controlId);
    }

    // ---- GUI

    Ref<GUISkin> GUI::get_skin()
    {
        GUIUtility::RequireOnGUI();
        return s_Skin;
    }

    void GUI::set_skin(Ref<GUISkin> value)
    {
        GUIUtility::RequireOnGUI();
        // Null is swapped for the default skin before storing. If there is no default either,
        // s_Skin becomes null and MakeCurrent is skipped.
        if (value == nullptr)
            value = GUIUtility::GetDefaultSkin();
        s_Skin = value;
        if (value != nullptr)
            value->MakeCurrent();
    }

    void GUI::set_changed(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "set_changed").Call<void>(std::int32_t(value ? 1 : 0));
    }

    bool GUI::get_usePageScrollbars()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "get_usePageScrollbars").Call<std::int32_t>() != 0;
    }

    void GUI::CallWindowDelegate(Ref<WindowFunction> function, std::int32_t id, Ref<GUISkin> skin, std::int32_t forceRect,
                                 float width, float height, Ref<GUIStyle> style)
    {
        // The window has its own layout context, chosen by its id; it must be current before
        // BeginWindowPass and before the callback places controls.
        GUILayoutUtility::SelectContext(id, true);
        // Saved before the window's skin replaces it, so that the controls drawn after this window
        // get the caller's skin back.
        const Ref<GUISkin> callerSkin = get_skin();
        const Ref<Event> event = Event::get_current();
        // Decided once, before the callback runs: script code may use up the event and so change
        // its type, yet BeginWindowPass and PerformLayout must stay paired.
        const bool layout = event != nullptr && event->get_type() == EventType::Layout;
        if (layout)
        {
            GUILayoutOptions options;
            // A forced rectangle pins the layout to the window's size: 200 by 100 gives a fixed
            // width of 200 and a fixed height of 100. Otherwise the options stay null and the
            // contents decide.
            if (forceRect != 0)
            {
                options = GUILayoutOptions::New(2);
                options[0] = GUILayout::FixedWidth(width);
                options[1] = GUILayout::FixedHeight(height);
            }
            GUILayoutUtility::BeginWindowPass(id, style != nullptr ? style : GUIStyle::get_none(), options);
        }
        // A null skin selects the default skin here, not the caller's.
        set_skin(skin);
        if (function == nullptr)
            ThrowScriptingNullReference();
        // The callback makes its controls against the window's context and skin, so both must be
        // in place by now. In the Layout event it only adds entries, which PerformLayout then
        // resolves.
        function->Invoke(id);
        if (layout)
            GUILayoutUtility::PerformLayout();
        set_skin(callerSkin);
    }

    void GUI::InternalRepaintEditorWindow() { ORVAN_ENGINE_ICALL("OrvanEngine.GUI", "InternalRepaintEditorWindow").Call<void>(); }

    // ---- GUILayout

    void RegisterGUIUtilityClasses(ScriptingImagePtr image)
    {
        // Needs the core library classes, System::Attribute and System::MulticastDelegate to be
        // registered already, since their class pointers serve as parents here.
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        // Abstract and sealed together is how the runtime's metadata expresses a static class.
        constexpr std::uint32_t kStaticClass = kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            Scripting::ClassBuilder<GUIControlStateCache> builder(image, kNamespace, "GUIControlStateCache", object);
            builder.Flags(kStaticClass);
            builder.StaticField("s_StateCache", &GUIControlStateCache::s_StateCache, kFieldAttributePrivate);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ExitOnGUIException> builder(image, kNamespace, "ExitOnGUIException",
                                                                GetScriptingCorlibClasses().m_Exception);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Register();
        }
        {
            using A = GUITargetAttribute;
            Scripting::ClassBuilder<A> builder(image, kNamespace, "GUITargetAttribute", System::Attribute::s_ScriptingClass);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Field("displayMask", &A::displayMask, kFieldAttributePublic);
            builder.Method<&A::GetGUITargetAttrValue>("GetGUITargetAttrValue", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Register();
        }
        {
            using U = GUIUtility;
            Scripting::ClassBuilder<U> builder(image, kNamespace, "GUIUtility", object);
            builder.StaticField("s_SkinMode", &U::s_SkinMode, kFieldAttributePrivate);
            builder.StaticField("s_OriginalID", &U::s_OriginalID, kFieldAttributePrivate);
            // The native pass calls this and the next two by name, so the strings must stay as
            // they are even if the C++ functions are renamed.
            builder.Method<&U::BeginGUI>("BeginGUI", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&U::EndGUI>("EndGUI", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&U::EndGUIFromException>("EndGUIFromException", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&U::RequireOnGUI>("RequireOnGUI", kStatic);
            // The casts choose one overload each, as a bare &U::GetControlID would be ambiguous.
            // Both share one script name and differ by signature; the form taking only a focus
            // type is not registered.
            builder.Method<static_cast<std::int32_t (*)(std::int32_t, std::int32_t)>(&U::GetControlID)>("GetControlID", kStatic);
            builder.Method<static_cast<std::int32_t (*)(std::int32_t, std::int32_t, Rect)>(&U::GetControlID)>("GetControlID", kStatic);
            builder.Method<&U::get_keyboardControl>("get_keyboardControl", kStatic);
            builder.Method<&U::get_mouseUsed>("get_mouseUsed", kStatic);
            builder.Method<&U::set_mouseUsed>("set_mouseUsed", kStatic);
            builder.Method<&U::get_pixelsPerPoint>("get_pixelsPerPoint", kStatic);
            builder.Method<&U::GetDefaultSkin>("GetDefaultSkin", kStatic);
            // Properties refer to their accessors by name, so these strings must match the methods
            // registered above.
            builder.Property("keyboardControl", "get_keyboardControl")
                .Property("mouseUsed", "get_mouseUsed", "set_mouseUsed")
                .Property("pixelsPerPoint", "get_pixelsPerPoint");
            builder.Method<&U::get_hotControl>("get_hotControl", kStatic);
            builder.Method<&U::set_hotControl>("set_hotControl", kStatic);
            builder.Method<&U::get_systemCopyBuffer>("get_systemCopyBuffer", kStatic);
            builder.Method<&U::set_systemCopyBuffer>("set_systemCopyBuffer", kStatic);
            // The cast selects the form taking a type object; the C++ template of the same name
            // has no script counterpart.
            builder.Method<static_cast<Ref<System::Object> (*)(Ref<System::Type>, std::int32_t)>(&U::GetStateObject)>(
                "GetStateObject", kStatic);
            builder.Property("hotControl", "get_hotControl", "set_hotControl")
                .Property("systemCopyBuffer", "get_systemCopyBuffer", "set_systemCopyBuffer");
            builder.Register();
        }
        // Declared outside the block because WindowFunction, registered further down, is nested in
        // GUI and needs its class pointer.
        ScriptingClassPtr gui = nullptr;
        {
            Scripting::ClassBuilder<GUI> builder(image, kNamespace, "GUI", object);
            builder.Method<&GUI::CallWindowDelegate>("CallWindowDelegate", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.StaticField("s_Skin", &GUI::s_Skin, kFieldAttributePrivate);
            builder.Method<&GUI::get_skin>("get_skin", kStatic);
            // Adds the controls to this same builder, so it has to come before Register.
            RegisterGUIControls(builder);
            builder.Method<&GUI::set_skin>("set_skin", kStatic);
            builder.Property("skin", "get_skin", "set_skin");
            builder.StaticField("s_ScrollRepeatTime", &GUI::s_ScrollRepeatTime, kFieldAttributePrivate);
            builder.StaticField("s_ScrollTrackSide", &GUI::s_ScrollTrackSide, kFieldAttributePrivate);
            builder.Method<&GUI::set_changed>("set_changed", kStatic);
            builder.Method<&GUI::get_usePageScrollbars>("get_usePageScrollbars", kStatic);
            builder.Method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow",
                                                              kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&GUI::get_scrollRepeatTime>("get_scrollRepeatTime", kStatic);
            builder.Method<&GUI::set_scrollRepeatTime>("set_scrollRepeatTime", kStatic);
            builder.Method<&GUI::get_scrollTrackSide>("get_scrollTrackSide", kStatic);
            builder.Method<&GUI::set_scrollTrackSide>("set_scrollTrackSide", kStatic);
            // The empty getter name makes the property write-only for scripts.
            builder.Property("changed", "", "set_changed")
                .Property("usePageScrollbars", "get_usePageScrollbars")
                .Property("scrollRepeatTime", "get_scrollRepeatTime", "set_scrollRepeatTime")
                .Property("scrollTrackSide", "get_scrollTrackSide", "set_scrollTrackSide");
            gui = builder.Register();
            RegisterScrollViewInfo(image, gui);
        }
        {
            Scripting::ClassBuilder<GUI::WindowFunction> builder(image, kNamespace, "WindowFunction",
                                                                 System::MulticastDelegate::s_ScriptingClass);
            // Makes the delegate a nested type of GUI, which is why GUI has to be registered
            // first.
            builder.DeclaringType(gui);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GUILayout> builder(image, kNamespace, "GUILayout", object);
            builder.Flags(kStaticClass);
            RegisterGUILayoutControls(builder);
            // Register closes the GUILayout class and returns it as the parent the window helper
            // is registered under, so the controls must have been added before.
            RegisterAutoLayoutWindow(image, builder.Register());
        }
    }
}
