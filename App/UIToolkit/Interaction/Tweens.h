/*
 * Gives scripts a family of animations with one common shape: TweenBase calls OnUpdate with a
 * factor and a finished flag, and the tween turns these into a value for its object. Outside
 * TweenTransform, get_value and set_value are the way to the property, and the inline endpoint
 * helpers are built on them: one pair copies the current value into an endpoint, the other, where
 * present, writes an endpoint to the object. Endpoints are public fields, so a caller can read
 * them after Begin returns, as UIButtonColor does to jump to the end.
 */
#pragma once
// The eleven tweens: each animates one property of its object from `from`
// to `to`, finds the object that owns the property on first use, and has a
// static Begin that starts an animation from the current value. With a
// duration of 0 or less Begin samples the end at once and disables the
// tween (TweenVolume instead reaches its end on its next update). Main
// thread only.

#include "App/UIToolkit/Interaction/TweenBase.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIAnchoredRect;
class UIWidget;
class UITable;
namespace OrvanEngine
{
    class AudioSource;
    class Camera;
    class Light;
    class Material;
    class SpriteRenderer;
    class Transform;
}

using WidgetRef = Scripting::Ref<UIWidget>;
using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;

// Three kinds of owner can carry the alpha: an anchored rect, a sprite renderer or a material.
// This tween has no helper that writes an endpoint to the object, so a caller passes `from` or
// `to` to set_value instead.
class TweenAlpha : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenAlpha)
public:
    void Construct();
    float get_value();
    void set_value(float value);
    void OnUpdate(float factor, bool isFinished) override;
    // Changes the endpoint and leaves the object alone. With a current alpha of 0.4 and `to` at 1,
    // `from` becomes 0.4 and the animation covers 0.4 to 1. Calling this and SetEndToCurrentValue
    // in a row makes both endpoints equal, so nothing would move.
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    static Scripting::Ref<TweenAlpha> Begin(GameObjectRef go, float duration, float alpha);

    float from;
    float to;
    // Kept apart from the three references because an object may have none of these owners: null
    // references alone could not tell a search that found nothing from one not yet made.
    bool targetsCached;
    Scripting::Ref<UIAnchoredRect> cachedRect;
    Scripting::Ref<OrvanEngine::SpriteRenderer> cachedSpriteRenderer;
    Scripting::Ref<OrvanEngine::Material> cachedMaterial;

private:
    void Cache();
};

class TweenColor : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenColor)
public:
    void Construct();
    OrvanEngine::Color get_value();
    void set_value(OrvanEngine::Color value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    // Writes the endpoint straight to the object, with no factor involved, and leaves the enabled
    // state as it is. A caller that wants the colour to stay also disables the tween, as
    // UIButtonColor does after set_value; otherwise a later OnUpdate can write over it.
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    // UIButtonColor relies on `to` holding the target colour when this returns, since it applies
    // `to` at once for an immediate change. It tests the returned tween for existence first.
    static Scripting::Ref<TweenColor> Begin(GameObjectRef go, float duration, OrvanEngine::Color color);

    OrvanEngine::Color from;
    OrvanEngine::Color to;
    bool targetsCached;
    Scripting::Ref<UIWidget> cachedWidget;
    Scripting::Ref<OrvanEngine::Material> cachedMaterial;
    Scripting::Ref<OrvanEngine::Light> cachedLight;
    Scripting::Ref<OrvanEngine::SpriteRenderer> cachedSpriteRenderer;

private:
    void Cache();
};

class TweenFieldOfView : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenFieldOfView)
public:
    void Construct();
    Scripting::Ref<OrvanEngine::Camera> get_cachedCamera();
    float get_value();
    void set_value(float value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    // Static, so `to` means the parameter here and not the field; the end value has to be stored
    // through the tween that is returned.
    static Scripting::Ref<TweenFieldOfView> Begin(GameObjectRef go, float duration, float to);

    float from;
    float to;
    // Can still be null before the first use, so code that needs the camera goes through
    // get_cachedCamera.
    Scripting::Ref<OrvanEngine::Camera> mCam;
};

// Animates a single number of a camera, like TweenFieldOfView, but without the helpers that write
// an endpoint back.
class TweenOrthographicSize : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenOrthographicSize)
public:
    void Construct();
    Scripting::Ref<OrvanEngine::Camera> get_cachedCamera();
    float get_value();
    void set_value(float value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    static Scripting::Ref<TweenOrthographicSize> Begin(GameObjectRef go, float duration, float to);

    float from;
    float to;
    Scripting::Ref<OrvanEngine::Camera> mCam;
};

// Works in whole units: the value, both endpoints and the setter's argument are 32-bit integers,
// so a blend has to become an integer before it is written. Halfway from 10 to 15 is 12.5, which
// cannot reach the widget as such.
class TweenHeight : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenHeight)
public:
    void Construct();
    WidgetRef get_cachedWidget();
    std::int32_t get_value();
    void set_value(std::int32_t value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    // Takes the widget itself, where the tweens other than this one and TweenWidth take a game
    // object.
    static Scripting::Ref<TweenHeight> Begin(WidgetRef widget, float duration, std::int32_t height);

    std::int32_t from;
    std::int32_t to;
    bool repositionTable;
    Scripting::Ref<UIWidget> mWidget;
    Scripting::Ref<UITable> mTable;
};

// Has the same fields and methods as TweenHeight, so a change to one of the two usually has to be
// weighed for the other.
class TweenWidth : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenWidth)
public:
    void Construct();
    WidgetRef get_cachedWidget();
    std::int32_t get_value();
    void set_value(std::int32_t value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static Scripting::Ref<TweenWidth> Begin(WidgetRef widget, float duration, std::int32_t width);

    std::int32_t from;
    std::int32_t to;
    bool repositionTable;
    Scripting::Ref<UIWidget> mWidget;
    Scripting::Ref<UITable> mTable;
};

class TweenPosition : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenPosition)
public:
    // The base's fields (its finished list and curve) are set for a tween
    // made from code as for one loaded.
    void Construct() { TweenBase::Construct(); }
    void Awake();
    Scripting::Ref<OrvanEngine::Transform> get_cachedTransform();
    OrvanEngine::Vector3 get_value();
    void set_value(OrvanEngine::Vector3 value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static Scripting::Ref<TweenPosition> Begin(GameObjectRef go, float duration, OrvanEngine::Vector3 pos);
    // Giving `worldSpace` a default value would make calls with three arguments ambiguous with the
    // overload above.
    static Scripting::Ref<TweenPosition> Begin(GameObjectRef go, float duration, OrvanEngine::Vector3 pos,
                                               bool worldSpace);

    OrvanEngine::Vector3 from;
    OrvanEngine::Vector3 to;
    // The endpoints are plain numbers that do not record their space, so switching this after they
    // are set gives the stored positions another meaning.
    bool worldSpace;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<UIAnchoredRect> anchoredRect;
};

class TweenRotation : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenRotation)
public:
    // The base's fields (its finished list and curve) are set for a tween
    // made from code as for one loaded.
    void Construct() { TweenBase::Construct(); }
    Scripting::Ref<OrvanEngine::Transform> get_cachedTransform();
    OrvanEngine::Quaternion get_value();
    void set_value(OrvanEngine::Quaternion value);
    void OnUpdate(float factor, bool isFinished) override;
    // Not an inline assignment as in the other tweens: get_value returns a Quaternion while the
    // endpoint is a Vector3, so a conversion has to come between them.
    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;
    void SetCurrentValueToStart();
    void SetCurrentValueToEnd();
    static Scripting::Ref<TweenRotation> Begin(GameObjectRef go, float duration, OrvanEngine::Quaternion rot);

    OrvanEngine::Vector3 from;
    OrvanEngine::Vector3 to;
    bool sphericalInterpolation;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
};

class TweenScale : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenScale)
public:
    void Construct();
    Scripting::Ref<OrvanEngine::Transform> get_cachedTransform();
    OrvanEngine::Vector3 get_value();
    void set_value(OrvanEngine::Vector3 value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }
    static Scripting::Ref<TweenScale> Begin(GameObjectRef go, float duration, OrvanEngine::Vector3 scale);

    OrvanEngine::Vector3 from;
    OrvanEngine::Vector3 to;
    bool repositionTable;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<UITable> mTable;
};

// The endpoints are other transforms and not numbers, so there is no getter or setter for a value.
// The two methods that capture the current value are not overridden either, and calls to them get
// what the base provides.
class TweenTransform : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenTransform)
public:
    // The base's fields (its finished list and curve) are set for a tween
    // made from code as for one loaded.
    void Construct() { TweenBase::Construct(); }
    void OnUpdate(float factor, bool isFinished) override;
    static Scripting::Ref<TweenTransform> Begin(GameObjectRef go, float duration,
                                                Scripting::Ref<OrvanEngine::Transform> to);
    // The third argument changes its meaning between the overloads: with three arguments it is the
    // end, with four it is the start and the end comes last.
    static Scripting::Ref<TweenTransform> Begin(GameObjectRef go, float duration,
                                                Scripting::Ref<OrvanEngine::Transform> from,
                                                Scripting::Ref<OrvanEngine::Transform> to);

    Scripting::Ref<OrvanEngine::Transform> from;
    Scripting::Ref<OrvanEngine::Transform> to;
    bool reparentWhenFinished;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    OrvanEngine::Vector3 startPosition;
    OrvanEngine::Quaternion startRotation;
    OrvanEngine::Vector3 startScale;
};

// After a Begin with a duration of 0, code that reads the volume straight away still sees the old
// one, because the end is reached an update later.
class TweenVolume : public TweenBase
{
    ORVAN_SCRIPTING_CLASS(TweenVolume)
public:
    void Construct();
    Scripting::Ref<OrvanEngine::AudioSource> get_audioSource();
    float get_value();
    void set_value(float value);
    void OnUpdate(float factor, bool isFinished) override;
    void SetStartToCurrentValue() override { from = get_value(); }
    void SetEndToCurrentValue() override { to = get_value(); }
    static Scripting::Ref<TweenVolume> Begin(GameObjectRef go, float duration, float targetVolume);

    float from;
    float to;
    Scripting::Ref<OrvanEngine::AudioSource> mSource;
};

// Registration of the tween base and the tweens.
void RegisterTweenClasses(ScriptingImagePtr image);
