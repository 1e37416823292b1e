// The tooltip, the two sprite animations, the animated-property components,
// the sound-volume slider and the snapshot point, in the headless scene.

#include "App/UIToolkit/Interaction/SmallComponents.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UITooltip.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UINativeSprite.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/TestBitmapFont.h"

#include <string>
#include <vector>

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;

namespace
{
    std::string Text(const Scripting::StringRef& s) { return s != nullptr ? Scripting::ToUTF8(s) : "<none>"; }

    // Adds a ready tooltip, a pointer placed by hand and bare native sprites to the headless
    // scene.
    class SmallComponentTest : public EventCameraTest
    {
    protected:
        // The tooltip is reached through static calls, so the statics are reset to keep one test's
        // tooltip from reaching the next.
        void TearDown() override { UITooltip::ResetStatics(); }

        // A tooltip under the panel: a label of the block font with a
        // bordered background sprite behind it.
        Ref<UITooltip> Tooltip()
        {
            GameObjectRef go = LoomTools::AddChild(scene.panel->get_gameObject(), false);
            go->set_name(Scripting::NewString("Tooltip"));
            // The object stays inactive until text and background are set, so both are in place
            // when it is activated.
            go->SetActive(false);
            Ref<UITooltip> tip = go->AddComponent<UITooltip>();
            Ref<UIAtlas> atlas = TestAtlas::New("atlas", 32, 32, {{.name = "frame", .width = 16, .height = 16,
                                                                  .border = {4, 4, 4, 4}}});
            Ref<UISprite> bg = LoomTools::AddWidgetChild<UISprite>(go, 1);
            bg->set_atlas(atlas);
            bg->set_spriteName(Scripting::NewString("frame"));
            // Top-left pivots make both widgets grow right and down, which is why the tests take
            // mPos.x + mSize.x as the right side and mPos.y - mSize.y as the bottom.
            bg->set_rawPivot(UIWidget::Pivot::TopLeft);
            Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(go, 2);
            label->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
            label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
            label->set_rawPivot(UIWidget::Pivot::TopLeft);
            // The 8 units of inset count on both sides of the text: "Hello" is 75 wide, so the
            // tooltip is 75 + 16 = 91.
            label->get_transform()->set_localPosition(Vector3(8.0f, -6.0f, 0.0f));
            tip->text = label;
            tip->background = bg;
            go->SetActive(true);
            scene.StepFrame();
            return tip;
        }

        static void MouseAt(Vector2 p) { GetInputManager()->SetMousePosition(Vector2f(p.x, p.y)); }

        // A screen pixel in the panel's space.
        Vector3 PanelPoint(float x, float y)
        {
            const Vector3 world = scene.camera->ScreenToWorldPoint(Vector3(x, y, 0.0f));
            return scene.panel->get_transform()->InverseTransformPoint(world);
        }

        // Creates an engine-side sprite, sets only its rectangle, and returns the scripting object
        // found by its instance id. That is enough here, since the test tells frames apart by
        // reference alone.
        Ref<OrvanEngine::Sprite> NewNativeSprite()
        {
            auto* sprite = static_cast<::Sprite*>(Produce(::Sprite::kClassID, 0, kMemSprites, ObjectCreationMode::Default));
            sprite->m_Rect = Rectf(0.0f, 0.0f, 8.0f, 8.0f);
            return Ref<OrvanEngine::Sprite>(static_cast<OrvanEngine::Sprite*>(
                static_cast<System::Object*>(InstanceIDToScriptingObject(sprite->GetInstanceID()))));
        }
    };
}

TEST_F(SmallComponentTest, ATooltipNearTheRightAndBottomEdgesIsShiftedOnScreen)
{
    Ref<UITooltip> tip = Tooltip();
    const float w = float(OrvanEngine::Screen::get_width());
    // Three pixels from the right edge and two from the bottom leave no room for a box hanging
    // right and down from the pointer, so both axes have to be shifted.
    MouseAt(Vector2(w - 3.0f, 2.0f));
    UITooltip::Show(Scripting::NewString("Hello"));
    EXPECT_TRUE(UITooltip::get_isVisible());
    // Five letters of 15 plus the label's inset on both sides.
    EXPECT_EQ(tip->mSize.x, 5.0f * TestBitmapFont::kLetterAdvance + 16.0f);
    EXPECT_EQ(tip->background->get_width(), std::int32_t(tip->mSize.x));
    // Screen y counts from the bottom, so (w, 0) is the bottom right corner. The tolerance of 1
    // leaves room for a position rounded to whole units.
    const Vector3 rightBottom = PanelPoint(w, 0.0f);
    EXPECT_NEAR(tip->mPos.x + tip->mSize.x, rightBottom.x, 1.0f) << "its right side on the screen's";
    EXPECT_NEAR(tip->mPos.y - tip->mSize.y, rightBottom.y, 1.0f) << "its bottom on the screen's";
    EXPECT_EQ(tip->mPos.x, std::round(tip->mPos.x));

    MouseAt(Vector2(100.0f, 300.0f));
    UITooltip::Show(Scripting::NewString("Hello"));
    const Vector3 mouse = PanelPoint(100.0f, 300.0f);
    EXPECT_NEAR(tip->mPos.x, mouse.x, 1.0f) << "room enough: at the pointer";
    EXPECT_NEAR(tip->mPos.y, mouse.y, 1.0f);
}

TEST_F(SmallComponentTest, TheTooltipFadesWithAlphaTheSquareOfItsVisibilityAndAnEmptyTextHides)
{
    Ref<UITooltip> tip = Tooltip();
    EXPECT_EQ(tip->text->get_alpha(), 0.0f) << "hidden at start";
    UITooltip::Show(Scripting::NewString("Tip"));
    // A short step stops the fade part way, where the square differs from a straight line: a
    // visibility of 0.5 would give an alpha of 0.25.
    scene.StepFrame(0.05);
    const float v = tip->mCurrent;
    EXPECT_GT(v, 0.0f);
    EXPECT_LT(v, 1.0f);
    EXPECT_FLOAT_EQ(tip->text->get_alpha(), v * v);
    EXPECT_FLOAT_EQ(tip->background->get_alpha(), v * v);
    EXPECT_GT(tip->get_transform()->get_localScale().x, 1.0f) << "grows in";
    for (int i = 0; i < 120 && tip->mCurrent != 1.0f; ++i)
        scene.StepFrame();
    EXPECT_EQ(tip->mCurrent, 1.0f) << "snaps once within 0.001";
    EXPECT_EQ(tip->text->get_alpha(), 1.0f);
    EXPECT_EQ(tip->get_transform()->get_localScale(), Vector3(1.0f, 1.0f, 1.0f));

    UITooltip::Show(Scripting::NewString(""));
    // Visibility turns false at once, although the fade-out still takes the frames below.
    EXPECT_FALSE(UITooltip::get_isVisible());
    for (int i = 0; i < 120 && tip->mCurrent != 0.0f; ++i)
        scene.StepFrame();
    EXPECT_EQ(tip->mCurrent, 0.0f);
    // The widget takes a colour only when it differs by more than the
    // colours' own equality threshold.
    EXPECT_NEAR(tip->text->get_alpha(), 0.0f, 1e-5f);
}

TEST_F(SmallComponentTest, ASpriteAnimationCyclesThePrefixedNamesInInvariantOrder)
{
    Ref<UIAtlas> atlas = TestAtlas::New("atlas", 64, 16,
                                        {{.name = "run2", .x = 0, .width = 16, .height = 16},
                                         {.name = "walk1", .x = 16, .width = 16, .height = 16},
                                         {.name = "run10", .x = 32, .width = 8, .height = 8}});
    // The prefix is set before the animation's first frame, after which the matching names are
    // expected. Starting every sprite on walk1 shows whether its animation ever changed it.
    auto make = [&](const char* prefix) {
        Ref<UISprite> s = LoomTools::AddWidgetChild<UISprite>(scene.panel->get_gameObject(), 1);
        s->set_atlas(atlas);
        s->set_spriteName(Scripting::NewString("walk1"));
        Ref<UISpriteAnimation> a = s->get_gameObject()->AddComponent<UISpriteAnimation>();
        a->mPrefix = Scripting::NewString(prefix);
        return a;
    };
    Ref<UISpriteAnimation> run = make("run");
    Ref<UISpriteAnimation> walk = make("walk");
    Ref<UISpriteAnimation> still = make("run");
    still->set_framesPerSecond(0);
    scene.StepFrame();
    ASSERT_EQ(run->get_frames(), 2);
    // Names are compared character by character, not by number, so run10 comes before run2.
    EXPECT_EQ(Text((*run->mSpriteNames)[0]), "run10");
    EXPECT_EQ(Text((*run->mSpriteNames)[1]), "run2");

    std::vector<std::string> shown;
    for (int i = 0; i < 12; ++i)
    {
        scene.StepFrame();
        const std::string name = Text(run->mSprite->get_spriteName());
        // Only changes are recorded. The animation starts at index 0, run10, without showing it,
        // so the first step goes from walk1 straight to run2.
        if (shown.empty() || shown.back() != name)
            shown.push_back(name);
    }
    // A step every other frame at 30 frames per second: six in 12 frames.
    EXPECT_EQ(shown, (std::vector<std::string>{"walk1", "run2", "run10", "run2", "run10", "run2", "run10"}));
    // The frames above end on run10, which is 8 wide; the other two sprites are 16.
    EXPECT_EQ(run->mSprite->get_width(), 8) << "snapped to the sprite's size";
    EXPECT_EQ(Text(walk->mSprite->get_spriteName()), "walk1") << "one name: no animation";
    EXPECT_EQ(Text(still->mSprite->get_spriteName()), "walk1") << "0 frames per second stands still";

    // From run10 the animation steps to run2, the end of the list, and stops there instead of
    // wrapping. ResetToBeginning then shows the first name without waiting for a frame.
    run->set_loop(false);
    for (int i = 0; i < 12; ++i)
        scene.StepFrame();
    EXPECT_FALSE(run->get_isPlaying());
    EXPECT_EQ(Text(run->mSprite->get_spriteName()), "run2") << "the last frame stays";
    run->ResetToBeginning();
    EXPECT_EQ(Text(run->mSprite->get_spriteName()), "run10");
}

TEST_F(SmallComponentTest, ANativeSpriteAnimationPlaysBackwardsWrapsAndStopsWhenNotLooping)
{
    GameObjectRef go = UiTestScene::NewObject("Flip");
    Ref<UINativeSprite> target = go->AddComponent<UINativeSprite>();
    Ref<UINativeSpriteAnimation> flip = go->AddComponent<UINativeSpriteAnimation>();
    flip->frames = Scripting::ArrayRef<Ref<OrvanEngine::Sprite>>::New(3);
    for (std::intptr_t i = 0; i < 3; ++i)
        flip->frames[i] = NewNativeSprite();
    // A negative rate plays backwards, one frame every 0.1 s, so each step of 0.11 s below moves
    // the index by one.
    flip->frameRate = -10;
    scene.StepFrame();
    EXPECT_EQ(flip->frameIndex, 0);
    scene.StepFrame(0.11);
    EXPECT_EQ(flip->frameIndex, 2) << "below the first frame it wraps to the last";
    EXPECT_EQ(target->nextSprite, flip->frames[2]);
    scene.StepFrame(0.11);
    EXPECT_EQ(flip->frameIndex, 1);

    flip->frameRate = 10;
    flip->loop = false;
    // From index 1 the first step reaches 2; the next would pass the end, so the component
    // disables itself and keeps 2.
    for (int i = 0; i < 5; ++i)
        scene.StepFrame(0.11);
    EXPECT_FALSE(flip->get_enabled()) << "a finished run disables itself";
    EXPECT_EQ(flip->frameIndex, 2) << "on its last frame";
    flip->Play();
    EXPECT_TRUE(flip->get_enabled());
    EXPECT_EQ(flip->frameIndex, 0) << "Play restarts a finished run";
    EXPECT_EQ(target->nextSprite, flip->frames[0]);
    scene.StepFrame(0.11);
    // Index 1 is not the end of the run, so Play resumes there and does not rewind.
    flip->Pause();
    flip->Play();
    EXPECT_EQ(flip->frameIndex, 1) << "a paused run resumes where it was";

    // With no frames the index is left alone, even though 1 is now out of range, and the next
    // frame disables the component.
    flip->frames = Scripting::ArrayRef<Ref<OrvanEngine::Sprite>>::New(0);
    flip->ResetToFirstFrame();
    EXPECT_EQ(flip->frameIndex, 1) << "nothing to rewind to";
    scene.StepFrame();
    EXPECT_FALSE(flip->get_enabled());
}

TEST_F(SmallComponentTest, AnimatedPropertiesReachTheWidgetAndPanelAtEnable)
{
    Ref<UIWidget> w = Button("W", 0.0f, 0.0f, 1);
    GameObjectRef go = w->get_gameObject();
    // The animators are added and filled while the object is inactive, so activating it is what
    // applies their values.
    go->SetActive(false);
    Ref<UIPanel> p = go->AddComponent<UIPanel>();
    Ref<AlphaAnimator> alpha = go->AddComponent<AlphaAnimator>();
    alpha->alpha = 0.5f;
    Ref<WidgetSizeAnimator> size = go->AddComponent<WidgetSizeAnimator>();
    // Halves round to the even number: 10.5 gives 10 and 11.5 gives 12. Truncating would turn 11.5
    // into 11, and rounding halves up would turn 10.5 into 11.
    size->size = Vector2(10.5f, 11.5f);
    go->SetActive(true);
    EXPECT_EQ(w->get_alpha(), 0.5f) << "applied on enable, before any late update";
    EXPECT_EQ(p->get_alpha(), 0.5f);
    EXPECT_EQ(w->get_width(), 10);
    EXPECT_EQ(w->get_height(), 12);
    alpha->alpha = 0.25f;
    scene.StepFrame();
    EXPECT_EQ(w->get_alpha(), 0.25f);

    // This object has no widget to colour, so the animator must get through a frame with a null
    // cachedWidget.
    Ref<ColorAnimator> bare = UiTestScene::NewObject("Bare")->AddComponent<ColorAnimator>();
    scene.StepFrame();
    EXPECT_EQ(bare->cachedWidget, nullptr);
}

TEST_F(SmallComponentTest, TheSoundVolumeSliderAndTheSnapshotPointsTag)
{
    LoomTools::set_soundVolume(0.25f);
    GameObjectRef go = UiTestScene::NewObject("Volume");
    // Slider and volume component are both in place before activation, which is when the slider
    // takes the 0.25 set above. Later the link runs the other way: setting the slider changes the
    // volume without a frame in between.
    go->SetActive(false);
    Ref<UISlider> slider = go->AddComponent<UISlider>();
    go->AddComponent<UISoundVolume>();
    go->SetActive(true);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.25f);
    slider->set_value(0.75f);
    EXPECT_FLOAT_EQ(LoomTools::get_soundVolume(), 0.75f);
    // The volume is static state that outlives the scene's objects, so it is set to 1 again for
    // whatever runs next.
    LoomTools::set_soundVolume(1.0f);

    Ref<UISnapshotPoint> point = UiTestScene::NewObject("Snap")->AddComponent<UISnapshotPoint>();
    scene.StepFrame();
    // The test never sets a tag, so the component must have given its object this one by the end
    // of the first frame.
    EXPECT_EQ(Text(point->get_gameObject()->get_tag()), UISnapshotPoint::kTag);
    EXPECT_EQ(point->nearClip, -100.0f);
    EXPECT_EQ(point->fieldOfView, 35);
}
