#pragma once
// The immediate-mode GUI's shared state as script code reaches it
// ("OrvanEngine.dll"), as far as the engine API's slider and text editor use
// it: GUIUtility (hot control, per-control state objects, the system copy
// buffer), GUIControlStateCache behind the state objects, and the GUI's
// scroll timing, changed flag and page-scroll-bar setting. The controls and
// the OnGUI pass come with the GUI layer. Main thread only.

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace OrvanEngine
{
    class GUIControlStateCache : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIControlStateCache)
    public:
        // The object kept for the control id when it is exactly of klass;
        // otherwise a new instance of klass (default constructor) replaces
        // whatever was kept.
        static Scripting::Ref<System::Object> GetStateObject(ScriptingClassPtr klass, std::int32_t controlId);
        static void ResetStatics() { s_StateCache = nullptr; }

        inline static Scripting::Ref<System::Collections::Hashtable> s_StateCache;
    };

    class GUISkin;

    // Thrown by GUI code to leave the OnGUI pass at once; the pass ends
    // quietly.
    class ExitOnGUIException final : public System::Exception
    {
        ORVAN_SCRIPTING_CLASS(ExitOnGUIException)
    };

    // The displays (a bit mask) a script's OnGUI method draws on.
    class GUITargetAttribute final : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(GUITargetAttribute)
    public:
        // The mask of the attribute on the class's instance method of that
        // name; -1 when there is no such method or attribute.
        static std::int32_t GetGUITargetAttrValue(Scripting::Ref<System::Type> type, Scripting::StringRef method);

        std::int32_t displayMask;
    };

    class GUIUtility : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUIUtility)
    public:
        // The native pass's entry points, called by name.
        static void BeginGUI(std::int32_t skinMode, std::int32_t instanceId, std::int32_t useLayout);
        static void EndGUI(std::int32_t layoutType);
        static bool EndGUIFromException(Scripting::Ref<System::Exception> exception);
        // Raises an argument exception outside an OnGUI pass.
        static void RequireOnGUI();

        static std::int32_t GetControlID(std::int32_t hint, std::int32_t focusType);
        static std::int32_t GetControlID(std::int32_t focusType) { return GetControlID(0, focusType); }
        static std::int32_t GetControlID(std::int32_t hint, std::int32_t focusType, Rect position);
        static std::int32_t get_keyboardControl();
        static bool get_mouseUsed();
        static void set_mouseUsed(bool value);
        static float get_pixelsPerPoint();
        static Scripting::Ref<GUISkin> GetDefaultSkin();
        static void ResetStatics()
        {
            s_SkinMode = 0;
            s_OriginalID = 0;
        }

        inline static std::int32_t s_SkinMode = 0;
        inline static std::int32_t s_OriginalID = 0;

        // The control that owns the mouse; 0 for none.
        static std::int32_t get_hotControl();
        static void set_hotControl(std::int32_t value);
        // The platform clipboard text.
        static Scripting::StringRef get_systemCopyBuffer();
        static void set_systemCopyBuffer(Scripting::StringRef value);
        static Scripting::Ref<System::Object> GetStateObject(Scripting::Ref<System::Type> type, std::int32_t controlId);
        // The typed form: a strict cast of the kept object.
        template <class T>
        static Scripting::Ref<T> GetStateObject(std::int32_t controlId);
    };

    class GUIStyle;

    class GUI : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUI)
    public:
        // The function a window's contents are made by, given its id.
        class WindowFunction final : public Scripting::Delegate<void(std::int32_t)>
        {
            ORVAN_SCRIPTING_CLASS(WindowFunction)
        };

        // The current skin; setting null makes the default skin current.
        // Both raise outside OnGUI.
        static Scripting::Ref<GUISkin> get_skin();
        static void set_skin(Scripting::Ref<GUISkin> value);
        inline static Scripting::Ref<GUISkin> s_Skin;

        // Called by the native windows by name to run one window's function.
        static void CallWindowDelegate(Scripting::Ref<WindowFunction> function, std::int32_t id,
                                       Scripting::Ref<GUISkin> skin, std::int32_t forceRect, float width, float height,
                                       Scripting::Ref<GUIStyle> style);

        static void set_changed(bool value);
        static bool get_usePageScrollbars();
        static void InternalRepaintEditorWindow();

        static System::DateTime get_nextScrollStepTime() { return s_NextScrollStepTime; }
        static void set_nextScrollStepTime(System::DateTime value) { s_NextScrollStepTime = value; }
        static std::int32_t get_scrollTroughSide() { return s_ScrollTroughSide; }
        static void set_scrollTroughSide(std::int32_t value) { s_ScrollTroughSide = value; }
        static void ResetStatics()
        {
            s_Skin = nullptr;
            s_NextScrollStepTime = System::DateTime{};
            s_ScrollTroughSide = 0;
        }

        inline static System::DateTime s_NextScrollStepTime{};
        inline static std::int32_t s_ScrollTroughSide = 0;
    };

    // Controls placed without rectangles. The layout pass that reserves their
    // rectangles and draws them is not here yet: it installs itself as the
    // label handler; until then a label is laid out nowhere.
    class GUILayout : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUILayout)
    public:
        using LabelHandler = void (*)(Scripting::StringRef text);

        // A label with the current skin's label style and no layout options.
        static void Label(Scripting::StringRef text);

        static void SetLabelHandler(LabelHandler handler) { s_LabelHandler = handler; }

    private:
        inline static LabelHandler s_LabelHandler = nullptr;
    };

    template <class T>
    Scripting::Ref<T> GUIUtility::GetStateObject(std::int32_t controlId)
    {
        const Scripting::Ref<System::Object> state = GUIControlStateCache::GetStateObject(T::s_ScriptingClass, controlId);
        if (!state.IsNull() && !ScriptingClassIsSubclassOf(state->GetScriptingClass(), T::s_ScriptingClass))
            ThrowScriptingInvalidCast();
        return Scripting::Ref<T>(static_cast<T*>(state.Get()));
    }

    void RegisterGUIUtilityClasses(ScriptingImagePtr image);
}
