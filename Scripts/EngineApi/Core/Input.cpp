#include "Scripts/EngineApi/Core/Input.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"

#define INPUT_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Input", method)
#define TIME_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.Time", method)
#define KEYBOARD_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.TouchScreenKeyboard", method)

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        bool AsBool(std::int32_t answer) { return answer != 0; }
        std::uint32_t Flag(bool value) { return value ? 1u : 0u; }
        ScriptingStringPtr Raw(const Ref<System::String>& text) { return text.Get(); }
    }

    bool Input::GetKey(KeyCode key) { return AsBool(INPUT_ICALL("GetKeyInt").Call<std::int32_t>(static_cast<std::int32_t>(key))); }
    bool Input::GetKeyDown(KeyCode key)
    {
        return AsBool(INPUT_ICALL("GetKeyDownInt").Call<std::int32_t>(static_cast<std::int32_t>(key)));
    }
    bool Input::GetKeyUp(KeyCode key)
    {
        return AsBool(INPUT_ICALL("GetKeyUpInt").Call<std::int32_t>(static_cast<std::int32_t>(key)));
    }
    float Input::GetAxis(Ref<System::String> axisName) { return INPUT_ICALL("GetAxis").Call<float>(Raw(axisName)); }
    float Input::GetAxisRaw(Ref<System::String> axisName) { return INPUT_ICALL("GetAxisRaw").Call<float>(Raw(axisName)); }
    bool Input::GetButtonDown(Ref<System::String> buttonName)
    {
        return AsBool(INPUT_ICALL("GetButtonDown").Call<std::int32_t>(Raw(buttonName)));
    }
    bool Input::GetMouseButton(std::int32_t button) { return AsBool(INPUT_ICALL("GetMouseButton").Call<std::int32_t>(button)); }
    bool Input::GetMouseButtonDown(std::int32_t button)
    {
        return AsBool(INPUT_ICALL("GetMouseButtonDown").Call<std::int32_t>(button));
    }
    bool Input::GetMouseButtonUp(std::int32_t button)
    {
        return AsBool(INPUT_ICALL("GetMouseButtonUp").Call<std::int32_t>(button));
    }

    Vector3 Input::get_mousePosition()
    {
        Vector3 position{};
        INPUT_ICALL("INTERNAL_get_mousePosition").Call<void>(&position);
        return position;
    }

    Vector2 Input::get_mouseScrollDelta()
    {
        Vector2 delta{};
        INPUT_ICALL("INTERNAL_get_mouseScrollDelta").Call<void>(&delta);
        return delta;
    }

    bool Input::get_mousePresent() { return AsBool(INPUT_ICALL("get_mousePresent").Call<std::int32_t>()); }
    Ref<System::String> Input::get_inputString() { return INPUT_ICALL("get_inputString").Call<ScriptingStringPtr>(); }

    Vector3 Input::get_acceleration()
    {
        Vector3 acceleration{};
        INPUT_ICALL("INTERNAL_get_acceleration").Call<void>(&acceleration);
        return acceleration;
    }

    Touch Input::GetTouch(std::int32_t index)
    {
        Touch touch{};
        INPUT_ICALL("INTERNAL_CALL_GetTouch").Call<void>(index, &touch);
        return touch;
    }

    std::int32_t Input::get_touchCount() { return INPUT_ICALL("get_touchCount").Call<std::int32_t>(); }
    bool Input::get_touchSupported() { return AsBool(INPUT_ICALL("get_touchSupported").Call<std::int32_t>()); }
    void Input::set_imeCompositionMode(IMECompositionMode mode)
    {
        INPUT_ICALL("set_imeCompositionMode").Call<void>(static_cast<std::int32_t>(mode));
    }
    Ref<System::String> Input::get_compositionString()
    {
        return INPUT_ICALL("get_compositionString").Call<ScriptingStringPtr>();
    }
    void Input::set_compositionCursorPos(Vector2 position)
    {
        INPUT_ICALL("INTERNAL_set_compositionCursorPos").Call<void>(&position);
    }

    float Time::get_time() { return TIME_ICALL("get_time").Call<float>(); }
    float Time::get_timeSinceLevelLoad() { return TIME_ICALL("get_timeSinceLevelLoad").Call<float>(); }
    float Time::get_deltaTime() { return TIME_ICALL("get_deltaTime").Call<float>(); }
    float Time::get_unscaledTime() { return TIME_ICALL("get_unscaledTime").Call<float>(); }
    float Time::get_unscaledDeltaTime() { return TIME_ICALL("get_unscaledDeltaTime").Call<float>(); }
    float Time::get_timeScale() { return TIME_ICALL("get_timeScale").Call<float>(); }
    std::int32_t Time::get_frameCount() { return TIME_ICALL("get_frameCount").Call<std::int32_t>(); }
    float Time::get_realtimeSinceStartup() { return TIME_ICALL("get_realtimeSinceStartup").Call<float>(); }

    void TouchScreenKeyboard::Construct(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                        bool autocorrection, bool multiline, bool secure, bool alert,
                                        Ref<System::String> textPlaceholder)
    {
        TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
        arguments.keyboardType = static_cast<std::uint32_t>(keyboardType);
        arguments.autocorrection = Flag(autocorrection);
        arguments.multiline = Flag(multiline);
        arguments.secure = Flag(secure);
        arguments.alert = Flag(alert);
        KEYBOARD_ICALL("TouchScreenKeyboard_InternalConstructorHelper")
            .Call<void>(static_cast<ScriptingObjectPtr>(this), &arguments, Raw(text), Raw(textPlaceholder));
    }

    Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                       bool autocorrection, bool multiline, bool secure, bool alert,
                                                       Ref<System::String> textPlaceholder)
    {
        auto* keyboard = static_cast<TouchScreenKeyboard*>(NewScriptingObject(s_ScriptingClass));
        keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        return keyboard;
    }

    Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                       bool autocorrection, bool multiline, bool secure)
    {
        return Open(text, keyboardType, autocorrection, multiline, secure, false, Scripting::NewString(""));
    }

    Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                       bool autocorrection, bool multiline)
    {
        return Open(text, keyboardType, autocorrection, multiline, false, false, Scripting::NewString(""));
    }

    bool TouchScreenKeyboard::IsSupportedOnPlatform(std::int32_t platform)
    {
        switch (platform)
        {
        case 8:
        case 11:
        case 21:
        case 23:
        case 26:
        case 30:
        case 31:
            return true;
        default:
            return false;
        }
    }

    bool TouchScreenKeyboard::get_isSupported()
    {
        return IsSupportedOnPlatform(ORVAN_ENGINE_ICALL("OrvanEngine.Application", "get_platform").Call<std::int32_t>());
    }

    Ref<System::String> TouchScreenKeyboard::get_text()
    {
        return KEYBOARD_ICALL("get_text").Call<ScriptingStringPtr>(static_cast<ScriptingObjectPtr>(this));
    }
    void TouchScreenKeyboard::set_text(Ref<System::String> value)
    {
        KEYBOARD_ICALL("set_text").Call<void>(static_cast<ScriptingObjectPtr>(this), Raw(value));
    }
    void TouchScreenKeyboard::set_hideInput(bool value)
    {
        KEYBOARD_ICALL("set_hideInput").Call<void>(std::int32_t(value ? 1 : 0));
    }
    bool TouchScreenKeyboard::get_active()
    {
        return AsBool(KEYBOARD_ICALL("get_active").Call<std::int32_t>(static_cast<ScriptingObjectPtr>(this)));
    }
    void TouchScreenKeyboard::set_active(bool value)
    {
        KEYBOARD_ICALL("set_active").Call<void>(static_cast<ScriptingObjectPtr>(this), std::int32_t(value ? 1 : 0));
    }
    bool TouchScreenKeyboard::get_done()
    {
        return AsBool(KEYBOARD_ICALL("get_done").Call<std::int32_t>(static_cast<ScriptingObjectPtr>(this)));
    }
    bool TouchScreenKeyboard::get_wasCanceled()
    {
        return AsBool(KEYBOARD_ICALL("get_wasCanceled").Call<std::int32_t>(static_cast<ScriptingObjectPtr>(this)));
    }

    // The runtime's base finaliser does nothing of its own, so the release
    // is all there is to run.
    void TouchScreenKeyboard::Finalize() { KEYBOARD_ICALL("Destroy").Call<void>(static_cast<ScriptingObjectPtr>(this)); }

    void RegisterInputClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        Scripting::RegisterEnum<KeyCode>(image, kNamespace, "KeyCode");
        Scripting::RegisterEnum<TouchPhase>(image, kNamespace, "TouchPhase");
        Scripting::RegisterEnum<TouchType>(image, kNamespace, "TouchType");
        Scripting::RegisterEnum<IMECompositionMode>(image, kNamespace, "IMECompositionMode");
        Scripting::RegisterEnum<TouchScreenKeyboardType>(image, kNamespace, "TouchScreenKeyboardType");
        {
            Scripting::ClassBuilder<Touch> builder(image, kNamespace, "Touch", nullptr, Scripting::ClassKind::ValueType);
            builder.Field("fingerId", &Touch::fingerId)
                .Field("position", &Touch::position)
                .Field("rawPosition", &Touch::rawPosition)
                .Field("deltaPosition", &Touch::deltaPosition)
                .Field("deltaTime", &Touch::deltaTime)
                .Field("tapCount", &Touch::tapCount)
                .Field("phase", &Touch::phase)
                .Field("type", &Touch::type)
                .Field("pressure", &Touch::pressure)
                .Field("maximumPossiblePressure", &Touch::maximumPossiblePressure)
                .Field("radius", &Touch::radius)
                .Field("radiusVariance", &Touch::radiusVariance)
                .Field("altitudeAngle", &Touch::altitudeAngle)
                .Field("azimuthAngle", &Touch::azimuthAngle);
            // The accessors are script code over the fields: the runtime
            // binds no instance methods of value types.
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Input> builder(image, kNamespace, "Input", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetKey);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetKeyDown);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetKeyUp);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetAxis);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetAxisRaw);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetButtonDown);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMouseButton);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMouseButtonDown);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMouseButtonUp);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_mousePosition);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_mouseScrollDelta);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_mousePresent);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_inputString);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_acceleration);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetTouch);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_touchCount);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_touchSupported);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_imeCompositionMode);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_compositionString);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_compositionCursorPos);
            builder.Property("mousePosition", "get_mousePosition")
                .Property("mouseScrollDelta", "get_mouseScrollDelta")
                .Property("mousePresent", "get_mousePresent")
                .Property("inputString", "get_inputString")
                .Property("acceleration", "get_acceleration")
                .Property("touchCount", "get_touchCount")
                .Property("touchSupported", "get_touchSupported")
                .Property("imeCompositionMode", "", "set_imeCompositionMode")
                .Property("compositionString", "get_compositionString")
                .Property("compositionCursorPos", "", "set_compositionCursorPos");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Time> builder(image, kNamespace, "Time", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_time);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_timeSinceLevelLoad);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_deltaTime);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_unscaledTime);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_unscaledDeltaTime);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_timeScale);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_frameCount);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_realtimeSinceStartup);
            builder.Property("time", "get_time")
                .Property("timeSinceLevelLoad", "get_timeSinceLevelLoad")
                .Property("deltaTime", "get_deltaTime")
                .Property("unscaledTime", "get_unscaledTime")
                .Property("unscaledDeltaTime", "get_unscaledDeltaTime")
                .Property("timeScale", "get_timeScale")
                .Property("frameCount", "get_frameCount")
                .Property("realtimeSinceStartup", "get_realtimeSinceStartup");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<TouchScreenKeyboard_InternalConstructorHelperArguments> builder(
                image, kNamespace, "TouchScreenKeyboard_InternalConstructorHelperArguments", nullptr,
                Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, keyboardType);
            ORVAN_SCRIPTING_FIELD(builder, autocorrection);
            ORVAN_SCRIPTING_FIELD(builder, multiline);
            ORVAN_SCRIPTING_FIELD(builder, secure);
            ORVAN_SCRIPTING_FIELD(builder, alert);
            builder.Register();
        }
        {
            using Scripting::Ref;
            Scripting::ClassBuilder<TouchScreenKeyboard> builder(image, kNamespace, "TouchScreenKeyboard", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Method<&TouchScreenKeyboard::Construct>(".ctor");
            using Open7 = Ref<TouchScreenKeyboard> (*)(Ref<System::String>, TouchScreenKeyboardType, bool, bool, bool,
                                                       bool, Ref<System::String>);
            using Open5 = Ref<TouchScreenKeyboard> (*)(Ref<System::String>, TouchScreenKeyboardType, bool, bool, bool);
            using Open4 = Ref<TouchScreenKeyboard> (*)(Ref<System::String>, TouchScreenKeyboardType, bool, bool);
            builder.Method<static_cast<Open7>(&TouchScreenKeyboard::Open)>("Open", kStatic);
            builder.Method<static_cast<Open5>(&TouchScreenKeyboard::Open)>("Open", kStatic);
            builder.Method<static_cast<Open4>(&TouchScreenKeyboard::Open)>("Open", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_isSupported);
            ORVAN_SCRIPTING_METHOD(builder, get_text);
            ORVAN_SCRIPTING_METHOD(builder, set_text);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_hideInput);
            ORVAN_SCRIPTING_METHOD(builder, get_active);
            ORVAN_SCRIPTING_METHOD(builder, set_active);
            ORVAN_SCRIPTING_METHOD(builder, get_done);
            ORVAN_SCRIPTING_METHOD(builder, get_wasCanceled);
            builder.Property("isSupported", "get_isSupported")
                .Property("text", "get_text", "set_text")
                .Property("hideInput", "", "set_hideInput")
                .Property("active", "get_active", "set_active")
                .Property("done", "get_done")
                .Property("wasCanceled", "get_wasCanceled");
            builder.Register();
        }
    }
}
