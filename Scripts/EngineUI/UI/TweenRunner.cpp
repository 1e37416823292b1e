/*
 * Computes the value a tween has at a given progress, passes it to the tween's callback event, and
 * registers the tween types with the scripting runtime. The Start coroutine in the header calls
 * TweenValue at each step and takes the length of that step from TweenFrameTime. The callback
 * event is created by the first AddOnChangedCallback; until then TweenValue returns without
 * producing a value.
 */
#include "Scripts/EngineUI/UI/TweenRunner.h"

#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Input.h"

namespace OrvanEngine::UI::CoroutineTween
{
    namespace
    {
        // A NaN fails both comparisons and comes back unchanged.
        float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    }

    void ColorTween::TweenValue(float percentage)
    {
        if (!ValidTarget())
            return;
        Color color = Color::Lerp(m_StartColor, m_TargetColor, Clamp01(percentage));
        // The lerp covers all four channels, then the kept ones are put back. In Alpha mode, from
        // (1, 0, 0, 1) to (0, 0, 1, 0) at 0.25, the lerp gives (0.75, 0, 0.25, 0.75) and the
        // callback receives (1, 0, 0, 0.75). Mode All passes the lerp on as it is.
        if (m_TweenMode == ColorTweenMode::Alpha)
        {
            color.r = m_StartColor.r;
            color.g = m_StartColor.g;
            color.b = m_StartColor.b;
        }
        else if (m_TweenMode == ColorTweenMode::RGB)
            color.a = m_StartColor.a;
        m_Target->Invoke(color);
    }

    void ColorTween::AddOnChangedCallback(Scripting::Ref<OrvanAction<Color>> callback)
    {
        // Copies of a tween share the event through m_Target, but a copy taken before the first
        // callback is added keeps a null target and does not play.
        if (m_Target == nullptr)
            m_Target = ColorTweenCallback::New();
        m_Target->AddListener(callback);
    }

    void FloatTween::TweenValue(float percentage)
    {
        if (!ValidTarget())
            return;
        // Start 2, target 6 and percentage 0.25 give 2 + 4 * 0.25 = 3; a percentage of 1.5 is
        // clamped to 1 and gives 6.
        const float t = Clamp01(percentage);
        m_Target->Invoke(m_StartValue + (m_TargetValue - m_StartValue) * t);
    }

    void FloatTween::AddOnChangedCallback(Scripting::Ref<OrvanAction<float>> callback)
    {
        if (m_Target == nullptr)
            m_Target = FloatTweenCallback::New();
        m_Target->AddListener(callback);
    }

    float TweenFrameTime(bool ignoreTimeScale)
    {
        return ignoreTimeScale ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
    }

    void LogMissingContainer()
    {
        Debug::LogWarning(Scripting::Ref<System::Object>(Scripting::NewString("Coroutine container not configured... did you forget to call Init?")));
    }
}

namespace OrvanEngine::UI
{
    void RegisterTweenClasses(ScriptingImagePtr image)
    {
        using namespace CoroutineTween;
        const char* const ns = "OrvanEngine.UI.CoroutineTween";
        {
            Scripting::ClassBuilder<ColorTween> builder(image, ns, "ColorTween", nullptr, Scripting::ClassKind::ValueType);
            builder.Field("m_Target", &ColorTween::m_Target, kFieldAttributePrivate);
            builder.Field("m_StartColor", &ColorTween::m_StartColor, kFieldAttributePrivate);
            builder.Field("m_TargetColor", &ColorTween::m_TargetColor, kFieldAttributePrivate);
            builder.Field("m_TweenMode", &ColorTween::m_TweenMode, kFieldAttributePrivate);
            builder.Field("m_Duration", &ColorTween::m_Duration, kFieldAttributePrivate);
            builder.Field("m_IgnoreTimeScale", &ColorTween::m_IgnoreTimeScale, kFieldAttributePrivate);
            const ScriptingClassPtr klass = builder.Register();
            // The enum takes the ColorTween class as its last argument, so the struct has to be
            // registered first.
            Scripting::RegisterEnum<ColorTween::ColorTweenMode>(image, ns, "ColorTweenMode", klass);
        }
        {
            Scripting::ClassBuilder<FloatTween> builder(image, ns, "FloatTween", nullptr, Scripting::ClassKind::ValueType);
            builder.Field("m_Target", &FloatTween::m_Target, kFieldAttributePrivate);
            builder.Field("m_StartValue", &FloatTween::m_StartValue, kFieldAttributePrivate);
            builder.Field("m_TargetValue", &FloatTween::m_TargetValue, kFieldAttributePrivate);
            builder.Field("m_Duration", &FloatTween::m_Duration, kFieldAttributePrivate);
            builder.Field("m_IgnoreTimeScale", &FloatTween::m_IgnoreTimeScale, kFieldAttributePrivate);
            builder.Register();
        }
        EngineUIGenericDefinition(ns, "TweenRunner", 1);
    }
}
