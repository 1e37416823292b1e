#pragma once
// Small components of the toolkit. AlphaAnimator, ColorAnimator and
// WidgetSizeAnimator copy one plain field (which an animation clip drives)
// into the widget or panel beside them after animations ran.
// UISpriteAnimation flips an atlas sprite through the names sharing a
// prefix; UINativeSpriteAnimation flips engine sprites on a sprite renderer
// or a UINativeSprite, either way and looping or not. UISoundVolume binds a
// slider to the toolkit's sound volume; UISnapshotPoint keeps camera
// settings for snapshots. Main thread only.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIPanel;
class UISprite;
class UIWidget;
class UINativeSprite;
namespace OrvanEngine
{
    class Sprite;
    class SpriteRenderer;
}

class AlphaAnimator : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(AlphaAnimator)
public:
    void Construct() { alpha = 1.0f; }
    void OnEnable();
    void LateUpdate();

    // Stored.
    float alpha;
    // Run-time.
    Scripting::Ref<UIWidget> cachedWidget;
    Scripting::Ref<UIPanel> cachedPanel;
};

class ColorAnimator : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(ColorAnimator)
public:
    void Construct() { color = OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f); }
    void OnEnable();
    void LateUpdate();

    // Stored.
    OrvanEngine::Color color;
    // Run-time.
    Scripting::Ref<UIWidget> cachedWidget;
};

class WidgetSizeAnimator : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(WidgetSizeAnimator)
public:
    void Construct() { size = OrvanEngine::Vector2(1.0f, 1.0f); }
    void OnEnable();
    void LateUpdate();

    // Stored.
    OrvanEngine::Vector2 size;
    // Run-time.
    Scripting::Ref<UIWidget> cachedWidget;
};

class UISpriteAnimation : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UISpriteAnimation)
public:
    using NameList = System::Collections::Generic::List<Scripting::StringRef>;

    void Construct();

    std::int32_t get_frames();
    std::int32_t get_framesPerSecond() { return mFPS; }
    void set_framesPerSecond(std::int32_t value) { mFPS = value; }
    Scripting::StringRef get_namePrefix() { return mPrefix; }
    void set_namePrefix(Scripting::StringRef value);
    bool get_loop() { return mLoop; }
    void set_loop(bool value) { mLoop = value; }
    bool get_isPlaying() { return mActive; }

    void Play() { mActive = true; }
    void Pause() { mActive = false; }
    void ResetToBeginning();
    void RebuildSpriteList();
    void Start() { RebuildSpriteList(); }
    void Update();

    // Stored.
    std::int32_t mFPS;
    Scripting::StringRef mPrefix;
    bool mLoop;
    bool mSnap;
    // Run-time.
    Scripting::Ref<UISprite> mSprite;
    float mDelta;
    std::int32_t mIndex;
    bool mActive;
    Scripting::Ref<NameList> mSpriteNames;

private:
    void ShowName(std::int32_t index);
};

class UINativeSpriteAnimation : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UINativeSpriteAnimation)
public:
    void Construct();

    std::int32_t get_framesPerSecond() { return frameRate; }
    void set_framesPerSecond(std::int32_t value) { frameRate = value; }
    bool get_isPlaying() { return get_enabled(); }

    void Play();
    void Pause() { set_enabled(false); }
    void ResetToFirstFrame();
    void ShowFrame();
    void Start() { Play(); }
    void Update();

    // Stored.
    std::int32_t frameRate;
    bool useUnscaledTime;
    bool loop;
    Scripting::ArrayRef<Scripting::Ref<OrvanEngine::Sprite>> frames;
    // Run-time.
    Scripting::Ref<OrvanEngine::SpriteRenderer> cachedSpriteRenderer;
    Scripting::Ref<UINativeSprite> cachedNativeSprite;
    std::int32_t frameIndex;
    float nextFrameTime;

private:
    std::int32_t FrameCount();
    float Now();
};

class UISoundVolume : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UISoundVolume)
public:
    void Construct() {}
    void Awake();
    void OnChange();
};

class UISnapshotPoint : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UISnapshotPoint)
public:
    // The tag that marks snapshot points: editor-only objects.
    static constexpr char kTag[] = "EditorOnly";

    void Construct();
    void Start();

    // Stored.
    bool isOrthographic;
    float nearClip;
    float farClip;
    std::int32_t fieldOfView;
    float orthoSize;
};

void RegisterSmallComponentClasses(ScriptingImagePtr image);
