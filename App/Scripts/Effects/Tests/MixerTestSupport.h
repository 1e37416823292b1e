#pragma once
// What the mixer screen's tests share: a UI scene with physics (knobs and
// buttons are hit through their colliders) and fingers, the engine log
// captured, and builders for what the mixer's prefabs will hold: knobs with
// a dial, buttons, the rows of each class with their controls and meters,
// the choice window the add picker opens, and the screen around a chain
// (clipped, scrolled row container with its content, footer and scroll
// bar, output knobs and meter bars).
//
// The scene runs no audio system: the output rate reads kOutputRate (or
// what SetOutputRate gave) and an audio source plays while SetPlaying says so.

#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/RotaryKnob.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/UiTestScene.h"
#include "Tests/Support/UiTouchScript.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace AppScripts
{
    class UIChoiceWindow;
}

namespace MixerTests
{
    using Scripting::Ref;
    using GameObjectRef = Ref<OrvanEngine::GameObject>;

    constexpr std::int32_t kOutputRate = 44100;
    // The size of every row the builders make (the container's width less
    // the rows' margins), and the footer's height.
    constexpr std::int32_t kRowWidth = 310;
    constexpr std::int32_t kRowHeight = 124;
    constexpr std::int32_t kFooterHeight = 60;
    // The row container's clip region and its vertical softness.
    constexpr float kViewHeight = 400.0f;
    constexpr float kSoftness = 4.0f;

    // What AudioSource.isPlaying answers for every source.
    void SetPlaying(bool playing);
    // What AudioSettings.outputSampleRate answers (kOutputRate until a test
    // changes it for its own run).
    void SetOutputRate(std::int32_t rate);

    // The screen around one chain, as the player screen's scene holds it.
    struct MixerScreen
    {
        Ref<AppScripts::EffectChain> chain;
        GameObjectRef container;
        Ref<UIScrollView> scrollView;
        Ref<UIScrollBar> scrollBar;
        Ref<UIWidget> content;
        Ref<UIButton> footer;
        // Holds the row and window prefabs, inactive, so none of them runs.
        GameObjectRef prefabs;
    };

    class MixerTest : public testing::Test
    {
    public:
        // A knob at (x, y) under parent, its dial a sprite dialWidth wide.
        static Ref<AppScripts::RotaryKnob> Knob(GameObjectRef parent, float x, float y, std::int32_t dialWidth = 100);
        // A w x h quad at (x, y) under parent with a collider of its size.
        static GameObjectRef Hittable(GameObjectRef parent, const char* name, float x, float y, std::int32_t w,
                                      std::int32_t h);
        static Ref<UIButton> Button(GameObjectRef parent, const char* name, float x, float y,
                                    std::int32_t w = 60, std::int32_t h = 40);
        // A row of class T under parent: a kRowWidth x kRowHeight widget
        // (its height follows its width once stretched) with its buttons,
        // header toggle, collapse tween and the class's controls and meters.
        template <class T>
        static Ref<T> Row(GameObjectRef parent);
        // The row of each kind 0 to 7 (gain, bass boost, eight-band
        // equalizer, delay, compressor, stereo widener, reverb, meter-only).
        static GameObjectRef RowPrefab(GameObjectRef parent, std::int32_t kind);
        // A choice window with a button for each kind, in kind order.
        static GameObjectRef PickerPrefab(GameObjectRef parent);
    protected:
        MixerTest();
        ~MixerTest() override;

        // A chain with its whole screen; the next frame starts it.
        MixerScreen Screen();

        void Tap(GameObjectRef go);
        // Presses at the centre of go, moves by (dx, dy) pixels in steps,
        // releases.
        void Drag(GameObjectRef go, float dx, float dy, int steps = 10);
        void Frames(int count);
        // Frames until opening and closing tweens are over.
        void Settle() { Frames(30); }
        int Logged(const char* text) const;

        UiTestScene scene;
        UiTouchScript fingers;
        ScopedLogCapture log;
    };
}
