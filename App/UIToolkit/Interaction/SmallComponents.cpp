/*
 * Carries the per-frame work of these components and registers them with the script runtime. The
 * animators look up their widget or panel when enabled, push their field once at once and then
 * again in each LateUpdate. The two flipbooks keep a frame index and a clock: UISpriteAnimation
 * carries leftover time in mDelta and plays while mActive is set, whereas UINativeSpriteAnimation
 * compares against an absolute nextFrameTime and uses the component's enabled flag as its playing
 * state. The sound slider is filled from the stored volume first and writes back through a change
 * handler. Scripts can reach these classes only after RegisterSmallComponentClasses has run.
 */
#include "App/UIToolkit/Interaction/SmallComponents.h"

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/NameCollation.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UINativeSprite.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>
#include <string_view>
#include <vector>

using Scripting::Ref;
using Scripting::StringRef;
using namespace OrvanEngine;

namespace
{
    // Views the string's characters without copying, so the string must outlive the view. Null
    // gives an empty view, which makes null and "" look alike; callers that care must test for
    // null themselves.
    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }
}

// ---- Animated properties ----

void AlphaAnimator::OnEnable()
{
    // Looked up again at each enabling, so a widget or panel added while the component was
    // disabled is picked up.
    cachedWidget = GetComponent<UIWidget>();
    cachedPanel = GetComponent<UIPanel>();
    // Applies the value right away, so the object does not show its old alpha until the next
    // LateUpdate.
    LateUpdate();
}

void AlphaAnimator::LateUpdate()
{
    // Either component may be absent, so each is tested on its own. An object that has both gets
    // the alpha on both.
    if (Object::op_Implicit(cachedWidget))
        cachedWidget->set_alpha(alpha);
    if (Object::op_Implicit(cachedPanel))
        cachedPanel->set_alpha(alpha);
}

void ColorAnimator::OnEnable()
{
    cachedWidget = GetComponent<UIWidget>();
    LateUpdate();
}

// Writes the colour in every frame while enabled, so a colour set on the widget by other code
// lasts only until the next call.
void ColorAnimator::LateUpdate()
{
    if (Object::op_Implicit(cachedWidget))
        cachedWidget->set_color(color);
}

void WidgetSizeAnimator::OnEnable()
{
    cachedWidget = GetComponent<UIWidget>();
    LateUpdate();
}

void WidgetSizeAnimator::LateUpdate()
{
    if (!Object::op_Implicit(cachedWidget))
        return;
    // The animated size is fractional but widgets measure in whole units, so each side is rounded:
    // a size of 99.6 by 40.2 gives 100 by 40.
    cachedWidget->set_width(Mathf::RoundToInt(size.x));
    cachedWidget->set_height(Mathf::RoundToInt(size.y));
}

// ---- UISpriteAnimation ----

void UISpriteAnimation::Construct()
{
    mFPS = 30;
    mPrefix = Scripting::NewString("");
    mLoop = true;
    mSnap = true;
    mActive = true;
    mSpriteNames = Scripting::NewList<StringRef>();
}

std::int32_t UISpriteAnimation::get_frames()
{
    return mSpriteNames != nullptr ? mSpriteNames->Count() : 0;
}

void UISpriteAnimation::set_namePrefix(StringRef value)
{
    // Rebuilding scans and sorts the atlas names, so an unchanged prefix returns early. The second
    // test tells null from "", which View makes equal.
    if (View(mPrefix) == View(value) && (mPrefix == nullptr) == (value == nullptr))
        return;
    mPrefix = value;
    RebuildSpriteList();
}

// The caller must make sure that mSprite is alive and that index lies within mSpriteNames; neither
// is checked here.
void UISpriteAnimation::ShowName(std::int32_t index)
{
    mSprite->set_spriteName((*mSpriteNames)[index]);
    // Frames can differ in size, so with mSnap the widget is fitted again after each change of
    // sprite.
    if (mSnap)
        mSprite->MakePixelPerfect();
}

// Also resumes a paused or finished animation. With no sprite or an empty list the index is still
// rewound, but nothing is drawn.
void UISpriteAnimation::ResetToBeginning()
{
    mActive = true;
    mIndex = 0;
    if (Object::op_Implicit(mSprite) && get_frames() > 0)
        ShowName(0);
}

// Fills mSpriteNames from the atlas of the sprite beside this component. The list object is
// reused, and mIndex is left as it is; Update copes with a list that became shorter because it
// tests the index after advancing it.
void UISpriteAnimation::RebuildSpriteList()
{
    if (!Object::op_Implicit(mSprite))
        mSprite = GetComponent<UISprite>();
    if (mSpriteNames == nullptr)
        mSpriteNames = Scripting::NewList<StringRef>();
    // Cleared before the early return, so without a sprite or an atlas the list ends up empty and
    // Update stops at its frame count test.
    mSpriteNames->Clear();
    if (!Object::op_Implicit(mSprite) || !Object::op_Implicit(mSprite->get_atlas()))
        return;
    const Ref<UIAtlas::SpriteList> sprites = mSprite->get_atlas()->get_spriteList();
    std::vector<StringRef> names;
    const std::u16string_view prefix = View(mPrefix);
    for (std::int32_t i = 0; i < sprites->Count(); ++i)
    {
        const Ref<UISpriteRecord> record = (*sprites)[i];
        if (record == nullptr)
            continue;
        // An empty or null prefix takes every sprite of the atlas. The comparison is by exact
        // characters, so case matters.
        if (prefix.empty() || View(record->name).starts_with(prefix))
            names.push_back(record->name);
    }
    // The sorted order is the playback order, whatever order the atlas keeps its records in. The
    // stable sort leaves names that compare equal in atlas order.
    std::stable_sort(names.begin(), names.end(),
                     [](const StringRef& a, const StringRef& b) { return InvariantCollatesBefore(a.Get(), b.Get()); });
    for (const StringRef& name : names)
        mSpriteNames->Add(name);
}

void UISpriteAnimation::Update()
{
    // One frame or none leaves nothing to flip, and a rate of zero or less stops the animation
    // before the division below.
    if (!mActive || get_frames() < 2 || !Application::get_isPlaying() || mFPS <= 0)
        return;
    mDelta += UnscaledClock::get_deltaTime();
    const float rate = 1.0f / float(mFPS);
    // Advances by at most one frame per update. At 30 frames per second the rate is about 0.033:
    // with 0.050 s gathered one step is taken and about 0.017 s stays in mDelta for the next
    // update.
    if (rate >= mDelta)
        return;
    mDelta = rate > 0.0f ? mDelta - rate : 0.0f;
    if (++mIndex >= get_frames())
    {
        mIndex = 0;
        // Without looping, playback ends here: the index is back at 0, but the test below skips
        // ShowName, so the last frame stays on screen.
        mActive = mLoop;
    }
    if (mActive && Object::op_Implicit(mSprite))
        ShowName(mIndex);
}

// ---- UINativeSpriteAnimation ----

void UINativeSpriteAnimation::Construct()
{
    frameRate = 20;
    useUnscaledTime = true;
    loop = true;
}

// An unassigned array counts as no frames, so callers need a single test for both cases.
std::int32_t UINativeSpriteAnimation::FrameCount()
{
    return frames.IsNull() ? 0 : std::int32_t(frames.Length());
}

// nextFrameTime is compared with this clock, so all times in this class must come from here.
float UINativeSpriteAnimation::Now()
{
    return useUnscaledTime ? UnscaledClock::get_time() : Time::get_time();
}

void UINativeSpriteAnimation::Play()
{
    const std::int32_t count = FrameCount();
    if (count == 0)
        return;
    // Disabled and not looping may mean that the animation ran to its end. If another step would
    // leave the range, playback starts over: with 4 frames and rate 20, index 3 leads to 4, so it
    // returns to 0; with rate -20, index 0 leads to -1, so it returns to 3. Stopped midway, it
    // goes on from where it was.
    if (!get_enabled() && !loop)
    {
        const std::int32_t next = frameRate > 0 ? frameIndex + 1 : frameIndex - 1;
        if (next < 0 || next >= count)
            frameIndex = frameRate < 0 ? count - 1 : 0;
    }
    // Enabled before ShowFrame, because ShowFrame disables the component again when it finds
    // nothing to draw on.
    set_enabled(true);
    ShowFrame();
}

void UINativeSpriteAnimation::ResetToFirstFrame()
{
    // Without frames there is nothing to rewind to.
    const std::int32_t count = FrameCount();
    if (count == 0)
        return;
    // A negative rate plays backwards, so its first frame is the last one: with 5 frames that is
    // index 4.
    frameIndex = frameRate < 0 ? count - 1 : 0;
    ShowFrame();
}

void UINativeSpriteAnimation::ShowFrame()
{
    // The lookup is repeated only while neither target is known. If both exist, the sprite
    // renderer is the one used.
    if (!Object::op_Implicit(cachedSpriteRenderer) && !Object::op_Implicit(cachedNativeSprite))
    {
        cachedSpriteRenderer = GetComponent<SpriteRenderer>();
        cachedNativeSprite = GetComponent<UINativeSprite>();
        if (!Object::op_Implicit(cachedSpriteRenderer) && !Object::op_Implicit(cachedNativeSprite))
        {
            // With nothing to draw on, the component turns itself off instead of searching again
            // at every frame.
            set_enabled(false);
            return;
        }
    }
    const float t = Now();
    // Sets when the frame is due to change; the sign of the rate gives only the direction, so 20
    // and -20 both wait 0.05 s. A zero rate is skipped because it has no frame time.
    if (frameRate != 0)
        nextFrameTime = t + Mathf::Abs(1.0f / float(frameRate));
    // The public frames array may have been replaced by a shorter one since the index was set, so
    // the index is checked before use.
    if (frameIndex < 0 || frameIndex >= FrameCount())
        return;
    if (Object::op_Implicit(cachedSpriteRenderer))
        cachedSpriteRenderer->set_sprite(frames[frameIndex]);
    else
        cachedNativeSprite->nextSprite = frames[frameIndex];
}

void UINativeSpriteAnimation::Update()
{
    const std::int32_t count = FrameCount();
    if (count == 0)
    {
        set_enabled(false);
        return;
    }
    // A zero rate holds the current frame while the component stays enabled and so still counts as
    // playing.
    if (frameRate == 0)
        return;
    const float t = Now();
    if (t <= nextFrameTime)
        return;
    // The next delay counts from now and not from the time that was missed, so a long pause does
    // not cause a burst of catch-up frames.
    nextFrameTime = t;
    const std::int32_t next = frameRate > 0 ? frameIndex + 1 : frameIndex - 1;
    // Stops before frameIndex changes, so the last frame stays visible and Play can tell that the
    // end was reached.
    if (!loop && (next < 0 || next >= count))
    {
        set_enabled(false);
        return;
    }
    // When looping, next may be -1 or count here. It has to be wrapped, since ShowFrame would
    // leave the old picture in place for an index out of range.
    frameIndex = LoomMath::RepeatIndex(next, count);
    ShowFrame();
}

// ---- UISoundVolume and UISnapshotPoint ----

void UISoundVolume::Awake()
{
    const Ref<UISlider> slider = GetComponent<UISlider>();
    if (!Object::op_Implicit(slider))
        return;
    // The value is set before the handler is added, so this first assignment does not come back
    // through OnChange.
    slider->set_value(LoomTools::get_soundVolume());
    EventDelegate::Add(slider->onChange,
                       EventDelegate::MakeHandler<&UISoundVolume::OnChange>(Ref<UISoundVolume>(this)));
}

void UISoundVolume::OnChange()
{
    // The value comes from the bar that is current, not from a stored slider, so a call made while
    // no bar is current changes nothing.
    if (UIProgressBar::current != nullptr)
        LoomTools::set_soundVolume(UIProgressBar::current->get_value());
}

void UISnapshotPoint::Construct()
{
    isOrthographic = true;
    nearClip = -100.0f;
    farClip = 100.0f;
    fieldOfView = 35;
    orthoSize = 30.0f;
}

void UISnapshotPoint::Start()
{
    const Ref<GameObject> go = get_gameObject();
    // The tag is a plain char array, so a managed string is made from it for both the comparison
    // and the setter. The tag is written only when its text differs.
    const StringRef tag = Scripting::NewString(kTag);
    if (View(go->get_tag()) != View(tag))
        go->set_tag(tag);
}

// ---- Registration ----

void RegisterSmallComponentClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    Scripting::ClassBuilder<AlphaAnimator> alpha(image, "", "AlphaAnimator", MonoBehaviour::s_ScriptingClass);
    alpha.Method<&AlphaAnimator::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(alpha, alpha);
    alpha.Field("cachedWidget", &AlphaAnimator::cachedWidget, kRunTime);
    alpha.Field("cachedPanel", &AlphaAnimator::cachedPanel, kRunTime);
    ORVAN_SCRIPTING_METHOD(alpha, OnEnable);
    ORVAN_SCRIPTING_METHOD(alpha, LateUpdate);
    alpha.Register();

    Scripting::ClassBuilder<ColorAnimator> color(image, "", "ColorAnimator", MonoBehaviour::s_ScriptingClass);
    color.Method<&ColorAnimator::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(color, color);
    color.Field("cachedWidget", &ColorAnimator::cachedWidget, kRunTime);
    ORVAN_SCRIPTING_METHOD(color, OnEnable);
    ORVAN_SCRIPTING_METHOD(color, LateUpdate);
    color.Register();

    Scripting::ClassBuilder<WidgetSizeAnimator> size(image, "", "WidgetSizeAnimator", MonoBehaviour::s_ScriptingClass);
    size.Method<&WidgetSizeAnimator::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(size, size);
    size.Field("cachedWidget", &WidgetSizeAnimator::cachedWidget, kRunTime);
    ORVAN_SCRIPTING_METHOD(size, OnEnable);
    ORVAN_SCRIPTING_METHOD(size, LateUpdate);
    size.Register();

    using S = UISpriteAnimation;
    Scripting::ClassBuilder<S> flip(image, "", "UISpriteAnimation", MonoBehaviour::s_ScriptingClass);
    flip.Method<&S::Construct>(".ctor", kConstructor);
    // These four fields are not public, so they need the SerializeField attribute to be stored.
    // The ones after them carry the not-serialized flag and are set up at run time.
    flip.Field("mFPS", &S::mFPS, kFieldAttributeFamily).Attribute<OrvanEngine::SerializeField>();
    flip.Field("mPrefix", &S::mPrefix, kFieldAttributeFamily).Attribute<OrvanEngine::SerializeField>();
    flip.Field("mLoop", &S::mLoop, kFieldAttributeFamily).Attribute<OrvanEngine::SerializeField>();
    flip.Field("mSnap", &S::mSnap, kFieldAttributeFamily).Attribute<OrvanEngine::SerializeField>();
    flip.Field("mSprite", &S::mSprite, kFieldAttributeFamily | kFieldAttributeNotSerialized);
    flip.Field("mDelta", &S::mDelta, kFieldAttributeFamily | kFieldAttributeNotSerialized);
    flip.Field("mIndex", &S::mIndex, kFieldAttributeFamily | kFieldAttributeNotSerialized);
    flip.Field("mActive", &S::mActive, kFieldAttributeFamily | kFieldAttributeNotSerialized);
    flip.Field("mSpriteNames", &S::mSpriteNames, kFieldAttributeFamily | kFieldAttributeNotSerialized);
    ORVAN_SCRIPTING_METHOD(flip, get_frames);
    ORVAN_SCRIPTING_METHOD(flip, get_framesPerSecond);
    ORVAN_SCRIPTING_METHOD(flip, set_framesPerSecond);
    ORVAN_SCRIPTING_METHOD(flip, get_namePrefix);
    ORVAN_SCRIPTING_METHOD(flip, set_namePrefix);
    ORVAN_SCRIPTING_METHOD(flip, get_loop);
    ORVAN_SCRIPTING_METHOD(flip, set_loop);
    ORVAN_SCRIPTING_METHOD(flip, get_isPlaying);
    ORVAN_SCRIPTING_METHOD(flip, Play);
    ORVAN_SCRIPTING_METHOD(flip, Pause);
    ORVAN_SCRIPTING_METHOD(flip, ResetToBeginning);
    // Written out instead of using the macro, so that the entry can carry the virtual flag.
    flip.Method<&S::RebuildSpriteList>("RebuildSpriteList", kMethodAttributePublic | kMethodAttributeVirtual);
    ORVAN_SCRIPTING_METHOD(flip, Start);
    ORVAN_SCRIPTING_METHOD(flip, Update);
    flip.Property("frames", "get_frames")
        .Property("framesPerSecond", "get_framesPerSecond", "set_framesPerSecond")
        .Property("namePrefix", "get_namePrefix", "set_namePrefix")
        .Property("loop", "get_loop", "set_loop")
        .Property("isPlaying", "get_isPlaying");
    flip.Register();

    using N = UINativeSpriteAnimation;
    Scripting::ClassBuilder<N> native(image, "", "UINativeSpriteAnimation", MonoBehaviour::s_ScriptingClass);
    native.Method<&N::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(native, frameRate);
    ORVAN_SCRIPTING_FIELD(native, useUnscaledTime);
    ORVAN_SCRIPTING_FIELD(native, loop);
    ORVAN_SCRIPTING_FIELD(native, frames);
    native.Field("cachedSpriteRenderer", &N::cachedSpriteRenderer, kRunTime);
    native.Field("cachedNativeSprite", &N::cachedNativeSprite, kRunTime);
    native.Field("frameIndex", &N::frameIndex, kRunTime);
    native.Field("nextFrameTime", &N::nextFrameTime, kRunTime);
    ORVAN_SCRIPTING_METHOD(native, get_framesPerSecond);
    ORVAN_SCRIPTING_METHOD(native, set_framesPerSecond);
    ORVAN_SCRIPTING_METHOD(native, get_isPlaying);
    ORVAN_SCRIPTING_METHOD(native, Play);
    ORVAN_SCRIPTING_METHOD(native, Pause);
    ORVAN_SCRIPTING_METHOD(native, ResetToFirstFrame);
    ORVAN_SCRIPTING_METHOD(native, ShowFrame);
    ORVAN_SCRIPTING_METHOD(native, Start);
    ORVAN_SCRIPTING_METHOD(native, Update);
    native.Property("framesPerSecond", "get_framesPerSecond", "set_framesPerSecond")
        .Property("isPlaying", "get_isPlaying");
    native.Register();

    // No .ctor entry is made here; the class has no fields and its Construct is empty.
    Scripting::ClassBuilder<UISoundVolume> volume(image, "", "UISoundVolume", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_METHOD(volume, Awake);
    ORVAN_SCRIPTING_METHOD(volume, OnChange);
    volume.Register();

    using P = UISnapshotPoint;
    Scripting::ClassBuilder<P> point(image, "", "UISnapshotPoint", MonoBehaviour::s_ScriptingClass);
    point.Method<&P::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(point, isOrthographic);
    ORVAN_SCRIPTING_FIELD(point, nearClip);
    ORVAN_SCRIPTING_FIELD(point, farClip);
    ORVAN_SCRIPTING_FIELD(point, fieldOfView);
    ORVAN_SCRIPTING_FIELD(point, orthoSize);
    ORVAN_SCRIPTING_METHOD(point, Start);
    point.Register();
}
