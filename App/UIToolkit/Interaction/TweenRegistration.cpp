// The tween base and the tweens as scripts see them. The field order is the
// stored order of scene data.

#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UITable.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using namespace OrvanEngine;

namespace
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Private to scripts and left out of stored data, for caches and playing state that are worked
    // out again at run time.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    // A tween class deriving from the base, with its constructor.
#define TWEEN_BUILDER(b, T)                                                        \
    Scripting::ClassBuilder<T> b(image, "", #T, TweenBase::s_ScriptingClass);      \
    b.Method<&T::Construct>(".ctor", kConstructor)

    void RegisterBase(ScriptingImagePtr image)
    {
        using C = TweenBase;
        Scripting::ClassBuilder<C> builder(image, "", "TweenBase", MonoBehaviour::s_ScriptingClass);
        // Abstract, because OnUpdate is pure virtual and just the concrete tweens can be created.
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
        builder.Method<&C::Construct>(".ctor", kConstructor);
        // These eleven fields hold the tween's settings. The macro is given just the member, so
        // renaming a member also changes the name that scripts see.
        ORVAN_SCRIPTING_FIELD(builder, method);
        ORVAN_SCRIPTING_FIELD(builder, style);
        ORVAN_SCRIPTING_FIELD(builder, animationCurve);
        ORVAN_SCRIPTING_FIELD(builder, ignoreTimeScale);
        ORVAN_SCRIPTING_FIELD(builder, delay);
        ORVAN_SCRIPTING_FIELD(builder, duration);
        ORVAN_SCRIPTING_FIELD(builder, steeperCurves);
        ORVAN_SCRIPTING_FIELD(builder, tweenGroup);
        ORVAN_SCRIPTING_FIELD(builder, onFinished);
        ORVAN_SCRIPTING_FIELD(builder, eventReceiver);
        ORVAN_SCRIPTING_FIELD(builder, callWhenFinished);
        // A stored factor or start time would make a loaded tween carry on from a moment in
        // another session, so the playing state stays out of the data.
        builder.Field("mStarted", &C::mStarted, kRunTime);
        builder.Field("mStartTime", &C::mStartTime, kRunTime);
        builder.Field("mRateDuration", &C::mRateDuration, kRunTime);
        builder.Field("mRate", &C::mRate, kRunTime);
        builder.Field("mFactor", &C::mFactor, kRunTime);
        builder.Field("mRunningFinished", &C::mRunningFinished, kRunTime);
        // Static, since Finish sets it for whichever tween is reporting; a handler reads it to
        // learn its caller.
        ORVAN_SCRIPTING_STATIC_FIELD(builder, current);
        // Start steps the tween at once through Update, and OnDisable clears mStarted, so a tween
        // enabled again waits out its delay anew.
        ORVAN_SCRIPTING_METHOD(builder, Reset);
        ORVAN_SCRIPTING_METHOD(builder, Start);
        ORVAN_SCRIPTING_METHOD(builder, Update);
        ORVAN_SCRIPTING_METHOD(builder, OnDisable);
        // Play itself has two overloads and isn't registered; these two names cover both of its
        // directions.
        ORVAN_SCRIPTING_METHOD(builder, PlayForward);
        ORVAN_SCRIPTING_METHOD(builder, PlayReverse);
        ORVAN_SCRIPTING_METHOD(builder, Toggle);
        ORVAN_SCRIPTING_METHOD(builder, ResetToBeginning);
        ORVAN_SCRIPTING_METHOD(builder, get_amountPerDelta);
        ORVAN_SCRIPTING_METHOD(builder, get_tweenFactor);
        ORVAN_SCRIPTING_METHOD(builder, set_tweenFactor);
        ORVAN_SCRIPTING_METHOD(builder, get_direction);
        // The accessors are named by string, so each string must match a method registered above.
        // Just tweenFactor has a setter, which clamps to 0 to 1.
        builder.Property("amountPerDelta", "get_amountPerDelta")
            .Property("tweenFactor", "get_tweenFactor", "set_tweenFactor")
            .Property("direction", "get_direction");
        // The two nested enums take this handle as their enclosing class, so the base must be
        // registered before them.
        const ScriptingClassPtr base = builder.Register();
        Scripting::RegisterEnum<C::Method>(image, "", "Method", base);
        Scripting::RegisterEnum<C::Style>(image, "", "Style", base);
    }

    // A template because each tween has its own builder type. The type of value varies as well: a
    // float for alpha, a Color for colour, a whole number for width.
    template <class B>
    void ValueProperty(B& builder)
    {
        ORVAN_SCRIPTING_METHOD(builder, get_value);
        ORVAN_SCRIPTING_METHOD(builder, set_value);
        builder.Property("value", "get_value", "set_value");
    }

    // Each block scopes its own builder b and has to end with Register. Settings come first, then
    // the caches under kRunTime.
    void RegisterTweens(ScriptingImagePtr image)
    {
        {
            TWEEN_BUILDER(b, TweenAlpha);
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            // If this were stored as true while the references were not, get_value would skip
            // Cache and report its fallback of 1.
            b.Field("targetsCached", &TweenAlpha::targetsCached, kRunTime);
            b.Field("cachedRect", &TweenAlpha::cachedRect, kRunTime);
            b.Field("cachedSpriteRenderer", &TweenAlpha::cachedSpriteRenderer, kRunTime);
            b.Field("cachedMaterial", &TweenAlpha::cachedMaterial, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenColor);
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            // There is one cache for each kind of target that Cache can pick, and a lookup settles
            // on one of them.
            b.Field("targetsCached", &TweenColor::targetsCached, kRunTime);
            b.Field("cachedWidget", &TweenColor::cachedWidget, kRunTime);
            b.Field("cachedMaterial", &TweenColor::cachedMaterial, kRunTime);
            b.Field("cachedLight", &TweenColor::cachedLight, kRunTime);
            b.Field("cachedSpriteRenderer", &TweenColor::cachedSpriteRenderer, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenFieldOfView);
            // Declares the need for a camera, though get_value and set_value still cope with one
            // that is missing.
            b.ClassAttribute<RequireComponent>(TypeOf<Camera>());
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            // Scripts see this name rather than the member's, so renaming mCam in C++ leaves their
            // view unchanged.
            b.Field("cachedCamera", &TweenFieldOfView::mCam, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenHeight);
            b.ClassAttribute<RequireComponent>(TypeOf<UIWidget>());
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            // A setting, yet it is cleared at run time when no table is found among the parents.
            ORVAN_SCRIPTING_FIELD(b, repositionTable);
            b.Field("cachedWidget", &TweenHeight::mWidget, kRunTime);
            b.Field("cachedTable", &TweenHeight::mTable, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenOrthographicSize);
            b.ClassAttribute<RequireComponent>(TypeOf<Camera>());
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            b.Field("cachedCamera", &TweenOrthographicSize::mCam, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenPosition);
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            ORVAN_SCRIPTING_FIELD(b, worldSpace);
            b.Field("cachedTransform", &TweenPosition::mTrans, kRunTime);
            b.Field("anchoredRect", &TweenPosition::anchoredRect, kRunTime);
            // Awake fills anchoredRect; without that, set_value would move an anchored rectangle
            // as a plain transform.
            ORVAN_SCRIPTING_METHOD(b, Awake);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenRotation);
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            // Chooses a single turn between two orientations instead of blending the three angles
            // separately.
            ORVAN_SCRIPTING_FIELD(b, sphericalInterpolation);
            b.Field("cachedTransform", &TweenRotation::mTrans, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenScale);
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            ORVAN_SCRIPTING_FIELD(b, repositionTable);
            b.Field("cachedTransform", &TweenScale::mTrans, kRunTime);
            b.Field("cachedTable", &TweenScale::mTable, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenTransform);
            // These are references to transforms, each with a position, rotation and scale, so
            // there is no single value to expose as a property.
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            ORVAN_SCRIPTING_FIELD(b, reparentWhenFinished);
            b.Field("cachedTransform", &TweenTransform::mTrans, kRunTime);
            // The pose used as the start when from is empty, taken on the first sample that has a
            // target.
            b.Field("startPosition", &TweenTransform::startPosition, kRunTime);
            b.Field("startRotation", &TweenTransform::startRotation, kRunTime);
            b.Field("startScale", &TweenTransform::startScale, kRunTime);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenVolume);
            b.ClassAttribute<RequireComponent>(TypeOf<AudioSource>());
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            b.Field("cachedAudioSource", &TweenVolume::mSource, kRunTime);
            ValueProperty(b);
            b.Register();
        }
        {
            TWEEN_BUILDER(b, TweenWidth);
            b.ClassAttribute<RequireComponent>(TypeOf<UIWidget>());
            ORVAN_SCRIPTING_FIELD(b, from);
            ORVAN_SCRIPTING_FIELD(b, to);
            ORVAN_SCRIPTING_FIELD(b, repositionTable);
            b.Field("cachedWidget", &TweenWidth::mWidget, kRunTime);
            b.Field("cachedTable", &TweenWidth::mTable, kRunTime);
            ValueProperty(b);
            b.Register();
        }
    }
}

// The base has to come first, because the builders in RegisterTweens take
// TweenBase::s_ScriptingClass as their parent.
void RegisterTweenClasses(ScriptingImagePtr image)
{
    RegisterBase(image);
    // No enclosing class is passed: PlayDirection stands on its own outside TweenBase.
    Scripting::RegisterEnum<PlayDirection>(image, "", "PlayDirection", nullptr);
    RegisterTweens(image);
}

#undef TWEEN_BUILDER
