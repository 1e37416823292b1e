/*
 * Applies the shaped factor from TweenBase::Sample to real objects: each OnUpdate blends from and
 * to and writes the result to a component or transform. Targets are looked up when first needed
 * and kept, and a missing one mostly turns reads into a fallback and writes into nothing. The
 * static Begin functions restart a tween through the base and then fill in the range, usually from
 * the current value. That order matters, because from has to be read before the first sample
 * overwrites it.
 */
#include "App/UIToolkit/Interaction/Tweens.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UITable.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    // Uses the engine's own test rather than a null comparison, so a cached object that the engine
    // no longer counts as existing is looked up again.
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    std::int32_t RoundEven(float value)
    {
        return Scripting::ConvertToInt32(Scripting::RoundHalfToEven(double(value)));
    }

    // Doesn't clamp f, so a curve that overshoots carries through: from 0 to 10 at 1.1 gives 11.
    Vector3 Mix(Vector3 a, Vector3 b, float f) { return a * (1.0f - f) + b * f; }

    // Lays the nearest table out again after a sample, when asked to.
    void RepositionTable(MonoBehaviour* self, bool& repositionTable, Ref<UITable>& table)
    {
        if (!repositionTable)
            return;
        if (!Exists(table))
        {
            table = LoomTools::FindInParents<UITable>(self->get_gameObject());
            if (!Exists(table))
            {
                // This is the tween's own field, passed by reference. Clearing it stops later
                // samples from searching the parents again, until someone sets it once more.
                repositionTable = false;
                return;
            }
        }
        table->set_repositionNow(true);
    }

    // Fills the caller's field through the reference, so later calls skip the lookup.
    Ref<Transform> OwnTransform(Ref<Transform>& cached, MonoBehaviour* self)
    {
        if (!Exists(cached))
            cached = self->get_transform();
        return cached;
    }
}

// ---- TweenAlpha ----

void TweenAlpha::Construct()
{
    TweenBase::Construct();
    from = 1.0f;
    to = 1.0f;
}

// Looks for a rectangle or sprite on the object itself, then for a renderer's material, and only
// then for a rectangle among the children. The flag is set first, so a search that finds nothing
// isn't repeated on every sample; a component added later goes unnoticed while the flag stays set.
void TweenAlpha::Cache()
{
    targetsCached = true;
    cachedRect = GetComponent<UIAnchoredRect>();
    cachedSpriteRenderer = GetComponent<SpriteRenderer>();
    if (Exists(cachedRect) || Exists(cachedSpriteRenderer))
        return;
    Ref<Renderer> renderer = GetComponent<Renderer>();
    if (Exists(renderer))
        cachedMaterial = renderer->get_material();
    if (!Exists(cachedMaterial))
        cachedRect = GetComponentInChildren<UIAnchoredRect>();
}

float TweenAlpha::get_value()
{
    if (!targetsCached)
        Cache();
    if (Exists(cachedRect))
        return cachedRect->get_alpha();
    if (Exists(cachedSpriteRenderer))
        return cachedSpriteRenderer->get_color().a;
    if (Exists(cachedMaterial))
        return cachedMaterial->get_color().a;
    return 1.0f;
}

void TweenAlpha::set_value(float value)
{
    if (!targetsCached)
        Cache();
    if (Exists(cachedRect))
        cachedRect->set_alpha(value);
    else if (Exists(cachedSpriteRenderer))
    {
        Color c = cachedSpriteRenderer->get_color();
        c.a = value;
        cachedSpriteRenderer->set_color(c);
    }
    else if (Exists(cachedMaterial))
    {
        Color c = cachedMaterial->get_color();
        c.a = value;
        cachedMaterial->set_color(c);
    }
}

void TweenAlpha::OnUpdate(float factor, bool)
{
    set_value(Mathf::Lerp(from, to, factor));
}

// The lambda runs after the restart but before any sample, so from is the alpha currently shown.
// With a duration of 0, BeginWith then applies the target alpha within this call.
Ref<TweenAlpha> TweenAlpha::Begin(GameObjectRef go, float duration, float alpha)
{
    return TweenBase::BeginWith<TweenAlpha>(go, duration, [&](TweenAlpha& t) {
        t.from = t.get_value();
        t.to = alpha;
    });
}

// ---- TweenColor ----

void TweenColor::Construct()
{
    TweenBase::Construct();
    from = Color::get_white();
    to = Color::get_white();
}

// Stops at the first match: widget, sprite, renderer, light, then a widget among the children. A
// renderer ends the search even when it has no material, unlike in TweenAlpha.
void TweenColor::Cache()
{
    targetsCached = true;
    cachedWidget = GetComponent<UIWidget>();
    if (Exists(cachedWidget))
        return;
    // Asked for before the general Renderer, so that a sprite's own colour is tweened and not its
    // material's.
    cachedSpriteRenderer = GetComponent<SpriteRenderer>();
    if (Exists(cachedSpriteRenderer))
        return;
    Ref<Renderer> renderer = GetComponent<Renderer>();
    if (Exists(renderer))
    {
        cachedMaterial = renderer->get_material();
        return;
    }
    cachedLight = GetComponent<Light>();
    if (!Exists(cachedLight))
        cachedWidget = GetComponentInChildren<UIWidget>();
}

Color TweenColor::get_value()
{
    if (!targetsCached)
        Cache();
    if (Exists(cachedWidget))
        return cachedWidget->get_color();
    if (Exists(cachedMaterial))
        return cachedMaterial->get_color();
    if (Exists(cachedSpriteRenderer))
        return cachedSpriteRenderer->get_color();
    if (Exists(cachedLight))
        return cachedLight->get_color();
    return Color::get_black();
}

void TweenColor::set_value(Color value)
{
    if (!targetsCached)
        Cache();
    if (Exists(cachedWidget))
        cachedWidget->set_color(value);
    else if (Exists(cachedMaterial))
        cachedMaterial->set_color(value);
    else if (Exists(cachedSpriteRenderer))
        cachedSpriteRenderer->set_color(value);
    else if (Exists(cachedLight))
    {
        cachedLight->set_color(value);
        // A light that is nearly black is switched off: channels of 0.003 each add up to 0.009 and
        // disable it, while 0.01 each give 0.03 and enable it. Alpha doesn't count.
        cachedLight->set_enabled(value.r + value.g + value.b > 0.01f);
    }
}

void TweenColor::OnUpdate(float factor, bool)
{
    // Clamped here because the curve may return a factor beyond 0 to 1.
    set_value(Color::Lerp(from, to, Mathf::Clamp01(factor)));
}

Ref<TweenColor> TweenColor::Begin(GameObjectRef go, float duration, Color color)
{
    return TweenBase::BeginWith<TweenColor>(go, duration, [&](TweenColor& t) {
        t.from = t.get_value();
        t.to = color;
    });
}

// ---- TweenFieldOfView, TweenOrthographicSize ----

void TweenFieldOfView::Construct()
{
    TweenBase::Construct();
    from = 45.0f;
    to = 45.0f;
}

// While no camera is found the lookup is tried again on each call, so one added later is picked
// up.
Ref<Camera> TweenFieldOfView::get_cachedCamera()
{
    if (!Exists(mCam))
        mCam = GetComponent<Camera>();
    return mCam;
}

float TweenFieldOfView::get_value()
{
    Ref<Camera> cam = get_cachedCamera();
    return Exists(cam) ? cam->get_fieldOfView() : 0.0f;
}

void TweenFieldOfView::set_value(float value)
{
    Ref<Camera> cam = get_cachedCamera();
    if (Exists(cam))
        cam->set_fieldOfView(value);
}

void TweenFieldOfView::OnUpdate(float factor, bool)
{
    // Unclamped, so an overshooting curve passes the end: from 40 to 60 at 1.1 gives -4 + 66 = 62.
    set_value(from * (1.0f - factor) + to * factor);
}

Ref<TweenFieldOfView> TweenFieldOfView::Begin(GameObjectRef go, float duration, float value)
{
    return TweenBase::BeginWith<TweenFieldOfView>(go, duration, [&](TweenFieldOfView& t) {
        t.from = t.get_value();
        t.to = value;
    });
}

void TweenOrthographicSize::Construct()
{
    TweenBase::Construct();
    from = 1.0f;
    to = 1.0f;
}

Ref<Camera> TweenOrthographicSize::get_cachedCamera()
{
    if (!Exists(mCam))
        mCam = GetComponent<Camera>();
    return mCam;
}

// Reports 0 without a camera, which Begin would then take as from; set_value does nothing in that
// case.
float TweenOrthographicSize::get_value()
{
    Ref<Camera> cam = get_cachedCamera();
    return Exists(cam) ? cam->get_orthographicSize() : 0.0f;
}

void TweenOrthographicSize::set_value(float value)
{
    Ref<Camera> cam = get_cachedCamera();
    if (Exists(cam))
        cam->set_orthographicSize(value);
}

void TweenOrthographicSize::OnUpdate(float factor, bool)
{
    set_value(from * (1.0f - factor) + to * factor);
}

Ref<TweenOrthographicSize> TweenOrthographicSize::Begin(GameObjectRef go, float duration, float value)
{
    return TweenBase::BeginWith<TweenOrthographicSize>(go, duration, [&](TweenOrthographicSize& t) {
        t.from = t.get_value();
        t.to = value;
    });
}

// ---- TweenHeight, TweenWidth ----

WidgetRef TweenHeight::get_cachedWidget()
{
    if (!Exists(mWidget))
        mWidget = GetComponent<UIWidget>();
    return mWidget;
}

WidgetRef TweenWidth::get_cachedWidget()
{
    if (!Exists(mWidget))
        mWidget = GetComponent<UIWidget>();
    return mWidget;
}

void TweenHeight::Construct()
{
    TweenBase::Construct();
    from = 100;
    to = 100;
}

std::int32_t TweenHeight::get_value()
{
    WidgetRef w = get_cachedWidget();
    return Exists(w) ? w->get_height() : 0;
}

void TweenHeight::set_value(std::int32_t value)
{
    WidgetRef w = get_cachedWidget();
    if (Exists(w))
        w->set_height(value);
}

void TweenHeight::OnUpdate(float factor, bool)
{
    // Sizes are whole numbers, so the blend is rounded: from 100 to 105 at 0.5 gives 102.5 and
    // sets 102. The table is told afterwards, when the new height is in place.
    set_value(RoundEven(float(from) * (1.0f - factor) + float(to) * factor));
    RepositionTable(this, repositionTable, mTable);
}

// Needs a widget that isn't null, since its object is asked for first. from is read from that same
// widget, not from the tween's cache.
Ref<TweenHeight> TweenHeight::Begin(WidgetRef widget, float duration, std::int32_t height)
{
    return TweenBase::BeginWith<TweenHeight>(widget->get_gameObject(), duration, [&](TweenHeight& t) {
        t.from = widget->get_height();
        t.to = height;
    });
}

void TweenWidth::Construct()
{
    TweenBase::Construct();
    from = 100;
    to = 100;
}

std::int32_t TweenWidth::get_value()
{
    WidgetRef w = get_cachedWidget();
    return Exists(w) ? w->get_width() : 0;
}

void TweenWidth::set_value(std::int32_t value)
{
    WidgetRef w = get_cachedWidget();
    if (Exists(w))
        w->set_width(value);
}

void TweenWidth::OnUpdate(float factor, bool)
{
    set_value(RoundEven(float(from) * (1.0f - factor) + float(to) * factor));
    RepositionTable(this, repositionTable, mTable);
}

// Like the height version, reads the starting width from the widget passed in, which must not be
// null.
Ref<TweenWidth> TweenWidth::Begin(WidgetRef widget, float duration, std::int32_t width)
{
    return TweenBase::BeginWith<TweenWidth>(widget->get_gameObject(), duration, [&](TweenWidth& t) {
        t.from = widget->get_width();
        t.to = width;
    });
}

// ---- TweenPosition ----

void TweenPosition::Awake()
{
    // Looked up just here, so set_value uses the plain transform until Awake has run.
    anchoredRect = GetComponent<UIAnchoredRect>();
}

Ref<Transform> TweenPosition::get_cachedTransform()
{
    return OwnTransform(mTrans, this);
}

Vector3 TweenPosition::get_value()
{
    return worldSpace ? get_cachedTransform()->get_position() : get_cachedTransform()->get_localPosition();
}

void TweenPosition::set_value(Vector3 value)
{
    if (Exists(anchoredRect) && anchoredRect->get_isAnchored() && !worldSpace)
    {
        // Anchored rectangles move in whole pixels with their anchors.
        const Vector3 diff = value - get_cachedTransform()->get_localPosition();
        // MoveRect is given an offset, not a position: from local (10, 5) to (14, 5) it gets 4 and
        // 0. The z part of value is not used on this path.
        LoomMath::MoveRect(anchoredRect, diff.x, diff.y);
    }
    else if (worldSpace)
        get_cachedTransform()->set_position(value);
    else
        get_cachedTransform()->set_localPosition(value);
}

void TweenPosition::OnUpdate(float factor, bool)
{
    set_value(Mix(from, to, factor));
}

// Leaves worldSpace as it is, so a reused tween keeps the space it was last given.
Ref<TweenPosition> TweenPosition::Begin(GameObjectRef go, float duration, Vector3 pos)
{
    return TweenBase::BeginWith<TweenPosition>(go, duration, [&](TweenPosition& t) {
        t.from = t.get_value();
        t.to = pos;
    });
}

Ref<TweenPosition> TweenPosition::Begin(GameObjectRef go, float duration, Vector3 pos, bool worldSpace)
{
    return TweenBase::BeginWith<TweenPosition>(go, duration, [&](TweenPosition& t) {
        // Must be set before get_value, which uses it to choose between the world and the local
        // position.
        t.worldSpace = worldSpace;
        t.from = t.get_value();
        t.to = pos;
    });
}

// ---- TweenRotation ----

Ref<Transform> TweenRotation::get_cachedTransform()
{
    return OwnTransform(mTrans, this);
}

Quaternion TweenRotation::get_value()
{
    return get_cachedTransform()->get_localRotation();
}

void TweenRotation::set_value(Quaternion value)
{
    get_cachedTransform()->set_localRotation(value);
}

void TweenRotation::OnUpdate(float factor, bool)
{
    // The two modes differ for large turns. From 0 to 360 degrees about z, the blend of angles
    // passes 180 at factor 0.5, while Slerp sees the same orientation at both ends and doesn't
    // turn.
    if (sphericalInterpolation)
    {
        set_value(Quaternion::Slerp(Quaternion::Euler(from.x, from.y, from.z), Quaternion::Euler(to.x, to.y, to.z),
                                    factor));
        return;
    }
    set_value(Quaternion::Euler(Mathf::Lerp(from.x, to.x, factor), Mathf::Lerp(from.y, to.y, factor),
                                Mathf::Lerp(from.z, to.z, factor)));
}

// Called by Reset on a tween that hasn't started. Angles read back from a quaternion lose whole
// turns, so 370 degrees can't be captured as such.
void TweenRotation::SetStartToCurrentValue()
{
    from = get_value().get_eulerAngles();
}

void TweenRotation::SetEndToCurrentValue()
{
    to = get_value().get_eulerAngles();
}

// Writes just the rotation; the factor stays where it was, so a playing tween overwrites this at
// its next sample.
void TweenRotation::SetCurrentValueToStart()
{
    set_value(Quaternion::Euler(from.x, from.y, from.z));
}

void TweenRotation::SetCurrentValueToEnd()
{
    set_value(Quaternion::Euler(to.x, to.y, to.z));
}

// Both ends become angles, and without sphericalInterpolation each axis is blended by number: from
// 350 to 10 passes through 180, not 0.
Ref<TweenRotation> TweenRotation::Begin(GameObjectRef go, float duration, Quaternion rot)
{
    return TweenBase::BeginWith<TweenRotation>(go, duration, [&](TweenRotation& t) {
        t.from = t.get_value().get_eulerAngles();
        t.to = rot.get_eulerAngles();
    });
}

// ---- TweenScale ----

void TweenScale::Construct()
{
    TweenBase::Construct();
    // Ones rather than zeros, so a tween added with no range set keeps the object at unit scale
    // instead of shrinking it to nothing.
    from = Vector3(1.0f, 1.0f, 1.0f);
    to = Vector3(1.0f, 1.0f, 1.0f);
}

Ref<Transform> TweenScale::get_cachedTransform()
{
    return OwnTransform(mTrans, this);
}

Vector3 TweenScale::get_value()
{
    return get_cachedTransform()->get_localScale();
}

void TweenScale::set_value(Vector3 value)
{
    get_cachedTransform()->set_localScale(value);
}

void TweenScale::OnUpdate(float factor, bool)
{
    set_value(Mix(from, to, factor));
    RepositionTable(this, repositionTable, mTable);
}

Ref<TweenScale> TweenScale::Begin(GameObjectRef go, float duration, Vector3 scale)
{
    return TweenBase::BeginWith<TweenScale>(go, duration, [&](TweenScale& t) {
        t.from = t.get_value();
        t.to = scale;
    });
}

// ---- TweenTransform ----

void TweenTransform::OnUpdate(float factor, bool isFinished)
{
    if (!Exists(to))
        return;
    // An empty mTrans also means that no start pose has been taken. The pose is captured once,
    // before this tween first moves the object, and kept for later runs.
    if (!Exists(mTrans))
    {
        mTrans = get_transform();
        startPosition = mTrans->get_position();
        startRotation = mTrans->get_rotation();
        startScale = mTrans->get_localScale();
    }
    // Both ends are read again at every sample, so the tween follows transforms that move.
    // Position and rotation are in world space, scale is local.
    const bool hasFrom = Exists(from);
    const Vector3 position = hasFrom ? from->get_position() : startPosition;
    const Vector3 scale = hasFrom ? from->get_localScale() : startScale;
    const Quaternion rotation = hasFrom ? from->get_rotation() : startRotation;
    mTrans->set_position(Mix(position, to->get_position(), factor));
    mTrans->set_localScale(Mix(scale, to->get_localScale(), factor));
    mTrans->set_rotation(Quaternion::Slerp(rotation, to->get_rotation(), factor));
    // isFinished is true just for the closing sample, so the parent changes after the final pose
    // has been written.
    if (reparentWhenFinished && isFinished)
        mTrans->set_parent(to);
}

// With no start transform, OnUpdate falls back to the object's own captured pose.
Ref<TweenTransform> TweenTransform::Begin(GameObjectRef go, float duration, Ref<Transform> target)
{
    return Begin(go, duration, nullptr, target);
}

Ref<TweenTransform> TweenTransform::Begin(GameObjectRef go, float duration, Ref<Transform> start, Ref<Transform> target)
{
    return TweenBase::BeginWith<TweenTransform>(go, duration, [&](TweenTransform& t) {
        t.from = start;
        t.to = target;
    });
}

// ---- TweenVolume ----

void TweenVolume::Construct()
{
    TweenBase::Construct();
    from = 1.0f;
    to = 1.0f;
}

// A missing source is reported and the tween disabled, which keeps Update from logging the same
// error every frame.
Ref<AudioSource> TweenVolume::get_audioSource()
{
    if (!Exists(mSource))
    {
        mSource = GetComponent<AudioSource>();
        if (!Exists(mSource))
        {
            Debug::LogError(Scripting::NewString("TweenVolume needs an audio source on its object"),
                            Ref<Object>(this));
            set_enabled(false);
        }
    }
    return mSource;
}

float TweenVolume::get_value()
{
    Ref<AudioSource> source = get_audioSource();
    return Exists(source) ? source->get_volume() : 0.0f;
}

void TweenVolume::set_value(float value)
{
    Ref<AudioSource> source = get_audioSource();
    if (Exists(source))
        source->set_volume(value);
}

void TweenVolume::OnUpdate(float factor, bool)
{
    set_value(from * (1.0f - factor) + to * factor);
    // Reads the field directly, because set_value has just done the lookup and a second call could
    // log the error twice.
    Ref<AudioSource> source = mSource;
    // A source at 0.01 or below is switched off, and on again once the volume rises above that.
    if (Exists(source))
        source->set_enabled(source->get_volume() > 0.01f);
}

Ref<TweenVolume> TweenVolume::Begin(GameObjectRef go, float duration, float targetVolume)
{
    // Uses Begin and not BeginWith, so a duration of 0 isn't applied within this call. The tween
    // stays enabled and ends in a later Update through Finish, which also runs the finished
    // callbacks.
    Ref<TweenVolume> comp = TweenBase::Begin<TweenVolume>(go, duration);
    if (comp == nullptr)
        return nullptr;
    comp->from = comp->get_value();
    comp->to = targetVolume;
    return comp;
}
