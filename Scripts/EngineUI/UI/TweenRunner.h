/*
 * Plays a value change over time by stepping a coroutine on a component. A caller fills a tween
 * struct, adds a callback and hands the struct to StartTween of a runner that was given its
 * component through Init. The runner stops its previous tween, wraps a copy of the struct in the
 * Start coroutine and keeps that object in m_Tween, so that StopTween can name it later. Each step
 * adds the frame time, turns it into progress and lets the struct call its callback.
 */
#pragma once
// Colour and float tweens ("OrvanEngine.UI.dll", namespace
// OrvanEngine.UI.CoroutineTween) and the runner that plays one at a time as
// a coroutine on a component: cross-fades of graphics, fades of the
// dropdown. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Events/Events.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineUI/UI/UIGenerics.h"

#include <cstdint>

namespace OrvanEngine::UI::CoroutineTween
{
    using ColorTweenCallback = Events::OrvanEvent<Color>;
    using FloatTweenCallback = Events::OrvanEvent<float>;

    // Start and TweenRunner are templates that rely on the shape of the tween alone: TweenValue,
    // ValidTarget, GetDuration and GetIgnoreTimescale. A new kind of tween needs these four under
    // the same names. The duration and mode have no initialisers here, so the caller sets them
    // before starting the tween.
    struct ColorTween
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        enum class ColorTweenMode : std::int32_t
        {
            All = 0,
            RGB = 1,
            Alpha = 2,
        };

        // The colour from start to target by the clamped progress, with
        // the channels the mode keeps taken from the start.
        void TweenValue(float percentage);
        void AddOnChangedCallback(Scripting::Ref<OrvanAction<Color>> callback);
        bool ValidTarget() const { return m_Target != nullptr; }
        float GetDuration() const { return m_Duration; }
        bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

        Color get_startColor() const { return m_StartColor; }
        void set_startColor(Color value) { m_StartColor = value; }
        Color get_targetColor() const { return m_TargetColor; }
        void set_targetColor(Color value) { m_TargetColor = value; }
        ColorTweenMode get_tweenMode() const { return m_TweenMode; }
        void set_tweenMode(ColorTweenMode value) { m_TweenMode = value; }
        float get_duration() const { return m_Duration; }
        void set_duration(float value) { m_Duration = value; }
        bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
        void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }

        Scripting::Ref<ColorTweenCallback> m_Target;
        Color m_StartColor;
        Color m_TargetColor;
        ColorTweenMode m_TweenMode;
        float m_Duration;
        Scripting::Bool m_IgnoreTimeScale;
    };

    // Offers the same four methods to Start as ColorTween, with a single float in place of the
    // colour and no mode.
    struct FloatTween
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        void TweenValue(float percentage);
        void AddOnChangedCallback(Scripting::Ref<OrvanAction<float>> callback);
        bool ValidTarget() const { return m_Target != nullptr; }
        float GetDuration() const { return m_Duration; }
        bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

        float get_startValue() const { return m_StartValue; }
        void set_startValue(float value) { m_StartValue = value; }
        float get_targetValue() const { return m_TargetValue; }
        void set_targetValue(float value) { m_TargetValue = value; }
        float get_duration() const { return m_Duration; }
        void set_duration(float value) { m_Duration = value; }
        bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
        void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }

        Scripting::Ref<FloatTweenCallback> m_Target;
        float m_StartValue;
        float m_TargetValue;
        float m_Duration;
        Scripting::Bool m_IgnoreTimeScale;
    };

    // The steps of one tween; the frame time of each step is the unscaled
    // one when the tween ignores the time scale.
    float TweenFrameTime(bool ignoreTimeScale);
    void LogMissingContainer();

    // The tween is taken by value so that the coroutine owns its copy: the caller's struct is gone
    // by the time later steps run.
    template <class T>
    Scripting::Enumerator Start(T tweenInfo)
    {
        if (!tweenInfo.ValidTarget())
            co_return;
        float elapsed = 0.0f;
        // The frame time is added before the first value, so the exact start value is normally not
        // sent. With a duration of 0.5 and frames of 0.2, the steps send 0.4, 0.8 and 1.2 clamped
        // to 1. A duration of zero or less skips the loop, which also keeps the division away from
        // zero.
        while (elapsed < tweenInfo.GetDuration())
        {
            elapsed += TweenFrameTime(tweenInfo.GetIgnoreTimescale());
            float percentage = elapsed / tweenInfo.GetDuration();
            percentage = percentage < 0.0f ? 0.0f : (percentage > 1.0f ? 1.0f : percentage);
            tweenInfo.TweenValue(percentage);
            co_yield nullptr;
        }
        // Delivers the end value when the loop never ran; after a normal run the callback receives
        // the end value a second time.
        tweenInfo.TweenValue(1.0f);
    }

    template <class T>
    class TweenRunner final : public System::Object
    {
    public:
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        ScriptingClassPtr GetScriptingClass() const override { return Scripting::ClassOf<TweenRunner>::Get(); }

        static Scripting::Ref<TweenRunner> New()
        {
            return Scripting::Ref<TweenRunner>(
                static_cast<TweenRunner*>(NewScriptingObject(Scripting::ClassOf<TweenRunner>::Get())));
        }

        void Init(Scripting::Ref<MonoBehaviour> coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

        // A container that is not active in the hierarchy gets the end
        // value at once.
        void StartTween(T info)
        {
            // Without a usable container the tween is dropped with a warning, and its callback is
            // not called, not even with the end value.
            if (!OrvanEngine::Object::op_Implicit(m_CoroutineContainer))
            {
                LogMissingContainer();
                return;
            }
            // Stopping comes before the activity check, so an older tween cannot go on writing
            // over the end value set below. The stopped tween stays at its last value and is not
            // taken to its end.
            StopTween();
            if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
            {
                info.TweenValue(1.0f);
                return;
            }
            // StopCoroutine needs the same enumerator object that was started, so it is stored
            // first. It is not cleared when the tween runs out: a non-null m_Tween means started,
            // not still running.
            m_Tween = Scripting::Ref<System::Object>(Start(info));
            m_CoroutineContainer->StartCoroutine(m_Tween);
        }

        void StopTween()
        {
            // A non-null m_Tween implies that StartTween found a container, so returning here also
            // covers a runner that was not given one yet.
            if (m_Tween == nullptr)
                return;
            m_CoroutineContainer->StopCoroutine(m_Tween);
            m_Tween = nullptr;
        }

        Scripting::Ref<MonoBehaviour> m_CoroutineContainer;
        Scripting::Ref<System::Object> m_Tween;
    };
}

namespace Scripting
{
    // The static local registers the class on the first request for each T and returns the same
    // pointer afterwards.
    template <class T>
    struct ClassOf<OrvanEngine::UI::CoroutineTween::TweenRunner<T>>
    {
        static ScriptingClassPtr Get()
        {
            using C = OrvanEngine::UI::CoroutineTween::TweenRunner<T>;
            static const ScriptingClassPtr klass = OrvanEngine::UI::RegisterConstructedClass<C, T>(
                "OrvanEngine.UI.CoroutineTween", "TweenRunner", nullptr, [](auto& builder) {
                    builder.Field("m_CoroutineContainer", &C::m_CoroutineContainer, kFieldAttributePrivate);
                    builder.Field("m_Tween", &C::m_Tween, kFieldAttributePrivate);
                });
            return klass;
        }
    };
}

namespace OrvanEngine::UI
{
    void RegisterTweenClasses(ScriptingImagePtr image);
}
