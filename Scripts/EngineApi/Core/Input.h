#pragma once
// The static script fronts of the engine's frame state: Input (keys, mouse,
// named axes, touches, text input), Time, the Touch record the input code
// fills, and TouchScreenKeyboard, the platform's on-screen keyboard. All
// state lives natively; the script side converts enums and passes values
// through zeroed locals. Main thread only.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstddef>
#include <cstdint>

namespace OrvanEngine
{
    // Any code from 1 to 569 is a key; the named ones are those scripts of
    // this system use. The mouse buttons are 323 + button index.
    enum class KeyCode : std::int32_t
    {
        None = 0,
        Backspace = 8,
        Tab = 9,
        Return = 13,
        Escape = 27,
        Space = 32,
        Alpha0 = 48,
        Alpha1 = 49,
        Alpha2 = 50,
        Alpha3 = 51,
        Alpha4 = 52,
        Alpha5 = 53,
        Alpha6 = 54,
        Alpha7 = 55,
        Alpha8 = 56,
        Alpha9 = 57,
        O = 111,
        S = 115,
        UpArrow = 273,
        DownArrow = 274,
        RightArrow = 275,
        LeftArrow = 276,
        RightCommand = 309,
        LeftCommand = 310,
        Mouse0 = 323,
        Mouse1 = 324,
        Mouse2 = 325,
        Mouse3 = 326,
        Mouse4 = 327,
        Mouse5 = 328,
        Mouse6 = 329,
    };

    enum class TouchPhase : std::int32_t
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    };

    enum class TouchType : std::int32_t
    {
        Direct = 0,
        Indirect = 1,
        Stylus = 2,
    };

    enum class IMECompositionMode : std::int32_t
    {
        Auto = 0,
        On = 1,
        Off = 2,
    };

    enum class TouchScreenKeyboardType : std::int32_t
    {
        Default = 0,
    };

    // One finger, copied byte for byte to and from native memory.
    struct Touch
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t fingerId;
        Vector2 position;
        Vector2 rawPosition;
        Vector2 deltaPosition;
        float deltaTime;
        std::int32_t tapCount;
        TouchPhase phase;
        TouchType type;
        float pressure;
        float maximumPossiblePressure;
        float radius;
        float radiusVariance;
        float altitudeAngle;
        float azimuthAngle;

        std::int32_t get_fingerId() const { return fingerId; }
        Vector2 get_position() const { return position; }
        std::int32_t get_tapCount() const { return tapCount; }
        TouchPhase get_phase() const { return phase; }
        TouchType get_type() const { return type; }
    };
    static_assert(sizeof(Touch) == 68 && offsetof(Touch, deltaTime) == 28 && offsetof(Touch, pressure) == 44 &&
                      offsetof(Touch, azimuthAngle) == 64,
                  "the native touch record's layout");

    class Input : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Input)
    public:
        // Key code 0 is false; codes outside 1..569 raise
        // System.ArgumentException "Invalid KeyCode enum.".
        static bool GetKey(KeyCode key);
        static bool GetKeyDown(KeyCode key);
        static bool GetKeyUp(KeyCode key);
        static float GetAxis(Scripting::Ref<System::String> axisName);
        static float GetAxisRaw(Scripting::Ref<System::String> axisName);
        static bool GetButtonDown(Scripting::Ref<System::String> buttonName);
        // Buttons outside 0..6 raise System.ArgumentException.
        static bool GetMouseButton(std::int32_t button);
        static bool GetMouseButtonDown(std::int32_t button);
        static bool GetMouseButtonUp(std::int32_t button);
        static Vector3 get_mousePosition();
        static Vector2 get_mouseScrollDelta();
        static bool get_mousePresent();
        static Scripting::Ref<System::String> get_inputString();
        static Vector3 get_acceleration();
        // Raises System.ArgumentException "Index out of bounds." outside
        // 0..touchCount-1.
        static Touch GetTouch(std::int32_t index);
        static std::int32_t get_touchCount();
        static bool get_touchSupported();
        static void set_imeCompositionMode(IMECompositionMode mode);
        static Scripting::Ref<System::String> get_compositionString();
        static void set_compositionCursorPos(Vector2 position);
    };

    class Time : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Time)
    public:
        static float get_time();
        static float get_timeSinceLevelLoad();
        static float get_deltaTime();
        static float get_unscaledTime();
        static float get_unscaledDeltaTime();
        static float get_timeScale();
        static std::int32_t get_frameCount();
        // Read at the moment of the call, not once per frame.
        static float get_realtimeSinceStartup();
    };

    // The record the keyboard's native constructor reads: the type and four
    // flags as 0 or 1.
    struct TouchScreenKeyboard_InternalConstructorHelperArguments
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::uint32_t keyboardType;
        std::uint32_t autocorrection;
        std::uint32_t multiline;
        std::uint32_t secure;
        std::uint32_t alert;
    };

    // Owns its native keyboard from construction to finalisation; without
    // one, queries give the neutral answers and setters do nothing.
    class TouchScreenKeyboard : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(TouchScreenKeyboard)
    public:
        void Construct(Scripting::Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                       bool multiline, bool secure, bool alert, Scripting::Ref<System::String> textPlaceholder);
        static Scripting::Ref<TouchScreenKeyboard> Open(Scripting::Ref<System::String> text,
                                                        TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                        bool multiline, bool secure, bool alert,
                                                        Scripting::Ref<System::String> textPlaceholder);
        static Scripting::Ref<TouchScreenKeyboard> Open(Scripting::Ref<System::String> text,
                                                        TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                        bool multiline, bool secure);
        static Scripting::Ref<TouchScreenKeyboard> Open(Scripting::Ref<System::String> text,
                                                        TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                        bool multiline);
        // True for the platform codes whose devices have such a keyboard.
        static bool get_isSupported();
        static bool IsSupportedOnPlatform(std::int32_t platform);
        Scripting::Ref<System::String> get_text();
        void set_text(Scripting::Ref<System::String> value);
        static void set_hideInput(bool value);
        bool get_active();
        void set_active(bool value);
        bool get_done();
        bool get_wasCanceled();
        void Finalize();

        Scripting::NativeInt m_Ptr;
    };

    void RegisterInputClasses(ScriptingImagePtr image);
}
