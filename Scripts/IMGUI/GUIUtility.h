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
#include "Runtime/IMGUI/GUIPassState.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace Scripting
{
    template <class T>
    class ClassBuilder;
}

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
        void Construct(std::int32_t mask) { displayMask = mask; }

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
        // Raises an argument exception outside an OnGUI pass. Every control
        // asks this first: the native side keeps the depth, and only a
        // refusal asks the call (which makes a missing context).
        static void RequireOnGUI()
        {
            if (GetGUIPassState().guiDepth <= 0)
                RequireOnGUIByCall();
        }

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

    private:
        static void RequireOnGUIByCall();
    };

    class GUIContent;
    class GUIStyle;
    class ObjectStack;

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

        static void set_contentColor(Color value);
        // Whether controls of the current context take input.
        static bool get_enabled();

        // What a scroll view keeps between passes, by its control id.
        class ScrollViewInfo final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(ScrollViewInfo)
        public:
            void Construct() {}

            Rect position;
            Vector2 scrollPosition;
            Rect viewRect;
            Rect visibleRect;
            bool apply;
        };

        // A slider through the engine's slider handling.
        static float Slider(Rect position, float value, float size, float start, float end,
                            Scripting::Ref<GUIStyle> slider, Scripting::Ref<GUIStyle> thumb, bool horizontal,
                            std::int32_t id);
        // Scrollbars: a slider between two step buttons that repeat while
        // held (at once, after 250 ms, then every 30 ms).
        static float HorizontalScrollbar(Rect position, float value, float size, float left, float right,
                                         Scripting::Ref<GUIStyle> style);
        static float VerticalScrollbar(Rect position, float value, float size, float top, float bottom,
                                       Scripting::Ref<GUIStyle> style);
        static float Scroller(Rect position, float value, float size, float left, float right,
                              Scripting::Ref<GUIStyle> slider, Scripting::Ref<GUIStyle> thumb,
                              Scripting::Ref<GUIStyle> minusButton, Scripting::Ref<GUIStyle> plusButton, bool horizontal);
        static bool ScrollerStepButton(std::int32_t scrollerId, Rect position, Scripting::Ref<GUIStyle> style);
        // A clipped view of a larger area; the wheel moves it from the next
        // pass on.
        static Vector2 BeginScrollView(Rect position, Vector2 scroll, Rect view, bool alwaysHorizontal,
                                       bool alwaysVertical, Scripting::Ref<GUIStyle> horizontalBar,
                                       Scripting::Ref<GUIStyle> verticalBar, Scripting::Ref<GUIStyle> background);
        static void EndScrollView(bool handleWheel);

        inline static float s_ScrollStep = 10.0f;
        inline static std::int32_t s_ActiveScrollerId = 0;
        inline static Scripting::Ref<ObjectStack> s_ScrollViewStack;

        // The basic controls over the native label, button and box.
        static void Label(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        static void Label(Rect position, Scripting::StringRef text, Scripting::Ref<GUIStyle> style);
        static bool Button(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        // The same once the caller has checked it runs inside OnGUI.
        static void DoLabel(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        static bool DoButton(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        // The text forms take the current skin's button and box styles.
        static bool Button(Rect position, Scripting::StringRef text);
        static void Box(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        static void Box(Rect position, Scripting::StringRef text);
        // A toggle with a control id of its own; the new value.
        static bool Toggle(Rect position, bool value, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        // True on every repaint while held with the pointer inside, and once
        // more on release inside.
        static bool RepeatButton(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        static bool DoRepeatButton(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                                   std::int32_t focusType);
        // A floating window whose contents the callback makes; the
        // window's rectangle after this event.
        static Rect Window(std::int32_t id, Rect clientRect, Scripting::Ref<WindowFunction> function,
                           Scripting::Ref<GUIContent> title, Scripting::Ref<GUIStyle> style);
        static Rect DoWindow(std::int32_t id, Rect clientRect, Scripting::Ref<WindowFunction> function,
                             Scripting::Ref<GUIContent> title, Scripting::Ref<GUIStyle> style,
                             Scripting::Ref<GUISkin> skin, bool forceRect);
        static void DragWindow(Rect position);
        // A clip area drawn with a box behind it; content coordinates from 0.
        static void BeginGroup(Rect position, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        static void EndGroup();
        // One of the cells selected; a release picks the nearest cell. A null
        // style takes the skin's button style.
        static std::int32_t SelectionGrid(Rect position, std::int32_t selected,
                                          Scripting::ArrayRef<Scripting::Ref<GUIContent>> contents,
                                          std::int32_t cellsPerRow, Scripting::Ref<GUIStyle> style);
        static std::int32_t DoSelectionGrid(Rect position, std::int32_t selected,
                                            Scripting::ArrayRef<Scripting::Ref<GUIContent>> contents,
                                            std::int32_t cellsPerRow, Scripting::Ref<GUIStyle> style,
                                            Scripting::Ref<GUIStyle> first, Scripting::Ref<GUIStyle> middle,
                                            Scripting::Ref<GUIStyle> last);
        // The control-id hints, hashed from our texts.
        static std::int32_t Hint(const char* text);

        // Called by the native windows by name to run one window's function.
        static void CallWindowDelegate(Scripting::Ref<WindowFunction> function, std::int32_t id,
                                       Scripting::Ref<GUISkin> skin, std::int32_t forceRect, float width, float height,
                                       Scripting::Ref<GUIStyle> style);

        static void set_changed(bool value);
        static bool get_usePageScrollbars();
        static void InternalRepaintEditorWindow();

        static System::DateTime get_scrollRepeatTime() { return s_ScrollRepeatTime; }
        static void set_scrollRepeatTime(System::DateTime value) { s_ScrollRepeatTime = value; }
        static std::int32_t get_scrollTrackSide() { return s_ScrollTrackSide; }
        static void set_scrollTrackSide(std::int32_t value) { s_ScrollTrackSide = value; }
        static void ResetStatics()
        {
            s_Skin = nullptr;
            s_ScrollStep = 10.0f;
            s_ActiveScrollerId = 0;
            s_ScrollViewStack = nullptr;
            s_ScrollRepeatTime = System::DateTime{};
            s_ScrollTrackSide = 0;
        }

        inline static System::DateTime s_ScrollRepeatTime{};
        inline static std::int32_t s_ScrollTrackSide = 0;
    };

    // Controls placed without rectangles: each reserves its rectangle in
    // the layout pass and draws there in the events after it, with the
    // current skin's style. Outside OnGUI they raise.
    class GUILayoutConstraint;
    using GUILayoutOptions = Scripting::ArrayRef<Scripting::Ref<GUILayoutConstraint>>;

    class GUILayout : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GUILayout)
    public:
        static void Label(Scripting::StringRef text, GUILayoutOptions options = nullptr);
        static void Label(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                          GUILayoutOptions options = nullptr);
        static void Box(Scripting::StringRef text, GUILayoutOptions options = nullptr);
        static void Box(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                        GUILayoutOptions options = nullptr);
        static bool Button(Scripting::StringRef text, GUILayoutOptions options = nullptr);
        static bool Button(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                           GUILayoutOptions options = nullptr);
        static bool Toggle(bool value, Scripting::StringRef text, Scripting::Ref<GUIStyle> style,
                           GUILayoutOptions options = nullptr);
        static bool Toggle(bool value, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                           GUILayoutOptions options = nullptr);
        // A scroll view laid out as a column; the scroll position after
        // this event.
        static Vector2 BeginScrollArea(Vector2 scrollPosition, GUILayoutOptions options = nullptr);
        static Vector2 BeginScrollArea(Vector2 scrollPosition, bool alwaysHorizontal, bool alwaysVertical,
                                       Scripting::Ref<GUIStyle> horizontalBar, Scripting::Ref<GUIStyle> verticalBar,
                                       Scripting::Ref<GUIStyle> background, GUILayoutOptions options);
        static void EndScrollArea(bool handleWheel = true);

        // A window whose contents are laid out automatically and which is
        // sized to them.
        static Rect Window(std::int32_t id, Rect screenRect, Scripting::Ref<GUI::WindowFunction> function,
                           Scripting::StringRef text, GUILayoutOptions options = nullptr);
        static Rect DoWindow(std::int32_t id, Rect screenRect, Scripting::Ref<GUI::WindowFunction> function,
                             Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                             GUILayoutOptions options);

        // Binds a caller's window function to the window's layout.
        class AutoLayoutWindow final : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(AutoLayoutWindow)
        public:
            void Invoke(std::int32_t windowId);

            Scripting::Ref<GUI::WindowFunction> m_Function;
            Rect m_ScreenRect;
            GUILayoutOptions m_Options;
            Scripting::Ref<GUIStyle> m_Style;
        };

        // Rows and columns; with a style or content other than none they
        // draw a box behind themselves.
        static void BeginRow(GUILayoutOptions options = nullptr);
        static void BeginRow(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                             GUILayoutOptions options = nullptr);
        static void EndRow();
        static void BeginColumn(GUILayoutOptions options = nullptr);
        static void BeginColumn(Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style,
                                GUILayoutOptions options = nullptr);
        static void EndColumn();
        // A column of the given screen rectangle, its coordinates from 0.
        static void BeginFixedArea(Rect screenRect);
        static void BeginFixedArea(Rect screenRect, Scripting::Ref<GUIContent> content, Scripting::Ref<GUIStyle> style);
        static void EndFixedArea();

        static Scripting::Ref<GUILayoutConstraint> FixedWidth(float width);
        static Scripting::Ref<GUILayoutConstraint> FixedHeight(float height);
        static Scripting::Ref<GUILayoutConstraint> MinWidth(float width);
        static Scripting::Ref<GUILayoutConstraint> MaxWidth(float width);
        static Scripting::Ref<GUILayoutConstraint> MinHeight(float height);
        static Scripting::Ref<GUILayoutConstraint> MaxHeight(float height);
        static Scripting::Ref<GUILayoutConstraint> StretchWidth(bool stretch);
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
    // The controls' part of the GUI and GUILayout classes.
    void RegisterGUIControls(Scripting::ClassBuilder<GUI>& builder);
    void RegisterGUILayoutControls(Scripting::ClassBuilder<GUILayout>& builder);
    void RegisterAutoLayoutWindow(ScriptingImagePtr image, ScriptingClassPtr layout);
    void RegisterScrollViewInfo(ScriptingImagePtr image, ScriptingClassPtr gui);
}
