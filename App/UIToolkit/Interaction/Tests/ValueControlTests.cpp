// Progress bars, sliders and scroll bars: stepped values and their change
// events, the foreground's cut, touches through the event camera on the
// background and the thumb, arrow keys, the scroll bar's sliding bar and
// alpha switching colliders.

#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UISprite.h"

#include <cmath>

using namespace InteractionTests;
using OrvanEngine::KeyCode;
using OrvanEngine::Vector3;
using OrvanEngine::Vector4;
using Fill = UIProgressBar::FillDirection;

namespace
{
    // Builds progress bars, sliders and scroll bars on a 200 by 40 background and checks their
    // values, change events, foreground and colliders. MakeControl wires a control before its
    // first frame, and that frame starts it, applies the initial value and runs the change list
    // once. Values then change through setters, injected fingers or arrow keys, while a handler
    // records each change event for Changes to count. Several tests write the m-prefixed fields
    // directly to set a state without running events.
    class ValueControlTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            handler = UiTestScene::NewObject("Handler")->AddComponent<HandlerScript>();
            // The call list is static, so entries from an earlier test would otherwise be counted
            // here.
            HandlerBase::Calls().clear();
        }

        // A 200 x 40 background with a collider carrying the control, and a
        // foreground of the same size over it.
        template <class C>
        Ref<C> MakeControl(const char* name, float value, Fill fill = Fill::LeftToRight)
        {
            Ref<UIWidget> bg = Button(name, 0.0f, 0.0f, 1, 200, 40);
            Ref<UIWidget> fg = LoomTools::AddWidgetChild<SolidQuadWidget>(bg->get_gameObject(), 2);
            fg->SetDimensions(200, 40);
            Ref<C> control = bg->get_gameObject()->template AddComponent<C>();
            // Set directly and before the first frame, so the control finds its parts and value in
            // place when it starts and no event runs early.
            control->mBG = bg;
            control->mFG = fg;
            control->mValue = value;
            control->mFill = fill;
            // The handler method is bound by name. Each run of the change list is expected to
            // leave one entry in Calls.
            EventDelegate::Add(control->onChange, EventDelegate::New(handler, Scripting::NewString("Count")));
            return control;
        }

        std::size_t Changes() const { return HandlerBase::Calls().size(); }

        Ref<HandlerScript> handler;
    };

    // The region holds the lower edges in x and y and the upper edges in z and w, as fractions of
    // the widget: (0.8, 0, 1, 1) is the last fifth of the width.
    void ExpectRegion(Ref<UIWidget> widget, Vector4 expected, const char* what)
    {
        const Vector4 r = widget->get_drawRegion();
        EXPECT_NEAR(r.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(r.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(r.z, expected.z, 1e-5f) << what;
        EXPECT_NEAR(r.w, expected.w, 1e-5f) << what;
    }
}

TEST_F(ValueControlTest, StepsSnapTheValueAndOnlyAStepChangeRunsEvents)
{
    Ref<UIProgressBar> bar = MakeControl<UIProgressBar>("Bar", 0.0f);
    // Five steps give the multiples of 0.25. 0.3 * 4 = 1.2 and 0.32 * 4 = 1.28 both round to step
    // 1, so the second runs no event, while 0.4 * 4 = 1.6 rounds to step 2, which is 0.5.
    bar->numberOfSteps = 5;
    scene.StepFrame();
    EXPECT_EQ(Changes(), 1u) << "listeners see the initial value at start";

    bar->set_value(0.3f);
    // The raw value is stored as given, and snapping happens when it is read.
    EXPECT_FLOAT_EQ(bar->mValue, 0.3f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
    EXPECT_EQ(Changes(), 2u);
    bar->set_value(0.32f);
    EXPECT_EQ(Changes(), 2u) << "same step";
    bar->set_value(0.4f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    EXPECT_EQ(Changes(), 3u);

    // Three steps lie 0.5 apart: 0.25 * 2 = 0.5 rounds to 0, and 0.75 * 2 = 1.5 rounds to 2, which
    // reads as 1.
    bar->numberOfSteps = 3;
    bar->mValue = 0.25f;
    EXPECT_FLOAT_EQ(bar->get_value(), 0.0f) << "0.5 of a step rounds to the even neighbour";
    bar->mValue = 0.75f;
    EXPECT_FLOAT_EQ(bar->get_value(), 1.0f);

    // Zero steps switch snapping off, but the stored value is still clamped to the range 0 to 1.
    bar->numberOfSteps = 0;
    bar->set_value(1.7f);
    EXPECT_FLOAT_EQ(bar->mValue, 1.0f);
    bar->set_value(-2.0f);
    EXPECT_FLOAT_EQ(bar->mValue, 0.0f);
}

TEST_F(ValueControlTest, ALabelInTheChangeListShowsTheBarsValue)
{
    Ref<UIProgressBar> bar = MakeControl<UIProgressBar>("Bar", 0.0f);
    Ref<UILabel> label = UiTestScene::NewObject("Label")->AddComponent<UILabel>();
    EventDelegate::Add(bar->onChange, EventDelegate::New(label, Scripting::NewString("ShowCurrentProgress")));
    scene.StepFrame();
    bar->set_value(0.75f);
    EXPECT_EQ(Scripting::ToUTF8(label->get_text()), "0.75");
    // Called outside a change event, the label has no bar to read and keeps its old text.
    label->ShowCurrentProgress();
    EXPECT_EQ(Scripting::ToUTF8(label->get_text()), "0.75") << "no bar reporting outside its change list";
}

TEST_F(ValueControlTest, ABarAtAQuarterDrawsItsForegroundOverTheFirstQuarter)
{
    Ref<UIProgressBar> bar = MakeControl<UIProgressBar>("Bar", 0.25f);
    scene.StepFrame();
    Ref<UIWidget> fg = bar->mFG;

    // Expected from the layout alone: the 200-unit foreground centred on the
    // bar, so its first quarter runs from -100 to -50 in the bar's space.
    const Vector4 drawn = fg->get_drawingDimensions();
    EXPECT_FLOAT_EQ(drawn.x, -100.0f);
    EXPECT_FLOAT_EQ(drawn.z, -50.0f);
    EXPECT_FLOAT_EQ(drawn.y, -20.0f);
    EXPECT_FLOAT_EQ(drawn.w, 20.0f);
    const auto left = ScreenOf(bar->get_gameObject(), -100.0f);
    const auto right = ScreenOf(bar->get_gameObject(), 100.0f);
    const auto drawnRight = ScreenOf(fg->get_gameObject(), drawn.z);
    // The same quarter, measured on screen between the bar's two projected ends, so the transform
    // and the drawn size are checked together.
    EXPECT_NEAR((drawnRight.x - left.x) / (right.x - left.x), 0.25f, 1e-4f);
    EXPECT_TRUE(fg->get_enabled());

    bar->set_value(0.0f);
    EXPECT_FALSE(fg->get_enabled()) << "an empty cut foreground is hidden";
    // Raising the value again has to bring back the foreground that 0 switched off.
    bar->set_value(0.5f);
    EXPECT_TRUE(fg->get_enabled());

    const struct
    {
        Fill fill;
        Vector4 region;
    } cases[] = {
        {Fill::RightToLeft, Vector4(0.5f, 0.0f, 1.0f, 1.0f)},
        {Fill::BottomToTop, Vector4(0.0f, 0.0f, 1.0f, 0.5f)},
        {Fill::TopToBottom, Vector4(0.0f, 0.5f, 1.0f, 1.0f)},
    };
    // At one half, opposite directions cut opposite halves: RightToLeft keeps x from 0.5 to 1,
    // while TopToBottom keeps y from 0.5 to 1.
    bar->set_value(0.5f);
    for (const auto& c : cases)
    {
        bar->set_fillDirection(c.fill);
        ExpectRegion(fg, c.region, "fill direction");
    }
}

TEST_F(ValueControlTest, ATouchOnTheBackgroundTakesItsFractionAndAThumbDragKeepsItsOffset)
{
    Ref<UISlider> slider = MakeControl<UISlider>("Slider", 0.0f);
    Ref<UIWidget> thumb = Button("Thumb", 0.0f, 0.0f, 3, 20, 20);
    // Assigned before the first frame, so that the slider finds its thumb when it starts.
    slider->thumb = thumb->get_cachedTransform();
    scene.StepFrame();
    EXPECT_FLOAT_EQ(thumb->get_cachedTransform()->get_localPosition().x, -100.0f) << "the thumb starts at 0";

    GameObjectRef bg = slider->get_gameObject();
    // On a bar from -100 to 100, x -40 gives (-40 + 100) / 200 = 0.3, and x 60 gives 0.8.
    auto p = ScreenOf(bg, -40.0f);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    EXPECT_NEAR(slider->get_value(), 0.3f, 1e-3f);
    p = ScreenOf(bg, 60.0f);
    fingers.Move(1, p.x, p.y);
    fingers.Frame();
    EXPECT_NEAR(slider->get_value(), 0.8f, 1e-3f) << "dragging on the background follows the touch";
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    // The thumb follows the value back: 0.8 * 200 - 100 = 60.
    EXPECT_FLOAT_EQ(thumb->get_cachedTransform()->get_localPosition().x, 60.0f);

    // Pressed 5 units right of its centre, the thumb keeps that offset.
    p = ScreenOf(thumb->get_gameObject(), 5.0f);
    fingers.Down(2, p.x, p.y);
    fingers.Frame();
    EXPECT_NEAR(slider->get_value(), 0.8f, 1e-3f) << "a press on the thumb does not jump";
    // The finger is at -55 and holds the thumb 5 units right of its centre, so the centre goes to
    // -60, and (-60 + 100) / 200 = 0.2.
    p = ScreenOf(bg, -55.0f);
    fingers.Move(2, p.x, p.y);
    fingers.Frame();
    EXPECT_NEAR(slider->get_value(), 0.2f, 1e-3f);
    fingers.Up(2, p.x, p.y);
    fingers.Frame();

    // A controller's press is not a position on the bar.
    const UICamera::InputScheme scheme = UICamera::activeScheme;
    UICamera::activeScheme = UICamera::InputScheme::Controller;
    // Read as a position, x 90 would give 0.95, so an unchanged 0.2 shows that the press was
    // ignored.
    UICamera::lastPointerPosition = ScreenOf(bg, 90.0f);
    slider->OnPressBackground(bg, true);
    // The scheme is static, so it is put back for whatever runs next.
    UICamera::activeScheme = scheme;
    EXPECT_NEAR(slider->get_value(), 0.2f, 1e-3f);
}

TEST_F(ValueControlTest, ArrowKeysStepAlongTheFillAxisOnly)
{
    const struct
    {
        Fill fill;
        std::int32_t steps;
        KeyCode key;
        float expected;
    } cases[] = {
        {Fill::LeftToRight, 0, KeyCode::RightArrow, 0.625f},
        {Fill::LeftToRight, 1, KeyCode::LeftArrow, 0.375f},
        {Fill::LeftToRight, 11, KeyCode::RightArrow, 0.6f},
        {Fill::RightToLeft, 0, KeyCode::RightArrow, 0.375f},
        {Fill::BottomToTop, 0, KeyCode::UpArrow, 0.625f},
        {Fill::TopToBottom, 0, KeyCode::UpArrow, 0.375f},
        {Fill::LeftToRight, 0, KeyCode::UpArrow, 0.5f},
        {Fill::BottomToTop, 0, KeyCode::RightArrow, 0.5f},
    };
    Ref<UISlider> slider = MakeControl<UISlider>("Slider", 0.5f);
    scene.StepFrame();
    for (const auto& c : cases)
    {
        // Written to the field, so each case starts at 0.5 whatever the one before left.
        slider->mValue = 0.5f;
        slider->mFill = c.fill;
        slider->numberOfSteps = c.steps;
        slider->OnKey(c.key);
        EXPECT_NEAR(slider->get_value(), c.expected, 1e-5f) << int(c.fill) << " key " << int(c.key);
    }
}

TEST_F(ValueControlTest, AScrollBarSlidesItsBarAndMapsThePointerOverTheFreeRange)
{
    Ref<UIScrollBar> bar = MakeControl<UIScrollBar>("Scroll", 0.0f);
    // A size of 0.2 makes the bar 40 units long on a 200-unit background. Its centre is free to
    // move over 160 units, so x 0 maps to (0 + 80) / 160 = 0.5.
    bar->mSize = 0.2f;
    scene.StepFrame();
    ExpectRegion(bar->mFG, Vector4(0.0f, 0.0f, 0.2f, 1.0f), "at 0");
    bar->set_value(1.0f);
    // The bar keeps its length and moves: at value 1 it covers 0.8 to 1, not the whole width as a
    // progress bar would.
    ExpectRegion(bar->mFG, Vector4(0.8f, 0.0f, 1.0f, 1.0f), "at 1");
    // The bar's centre travels from -80 to 80.
    EXPECT_NEAR(bar->LocalToValue(OrvanEngine::Vector2(-80.0f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(bar->LocalToValue(OrvanEngine::Vector2(0.0f, 0.0f)), 0.5f, 1e-5f);

    const std::size_t before = Changes();
    bar->set_barSize(1.0f);
    EXPECT_EQ(Changes(), before + 1) << "a new size runs the change events";
    ExpectRegion(bar->mFG, Vector4(0.0f, 0.0f, 1.0f, 1.0f), "a full bar");
    bar->set_value(0.4f);
    // A full bar leaves a range of 0 to divide by, so the pointer is ignored and the current value
    // comes back.
    EXPECT_FLOAT_EQ(bar->LocalToValue(OrvanEngine::Vector2(90.0f, 0.0f)), 0.4f) << "no free range";
}

TEST_F(ValueControlTest, AlphaSwitchesTheCollidersAndAZeroSizeForegroundKeepsTheValue)
{
    Ref<UISlider> slider = MakeControl<UISlider>("Slider", 0.5f);
    Ref<UIWidget> thumb = Button("Thumb", 0.0f, 0.0f, 3, 20, 20);
    slider->thumb = thumb->get_cachedTransform();
    scene.StepFrame();
    slider->set_alpha(0.0f);
    EXPECT_FALSE(slider->mBG->GetComponent<OrvanEngine::Collider>()->get_enabled());
    // The thumb is a separate object, so its collider has to be switched along with the
    // background's.
    EXPECT_FALSE(thumb->GetComponent<OrvanEngine::Collider>()->get_enabled());
    EXPECT_FLOAT_EQ(slider->get_alpha(), 0.0f);
    slider->set_alpha(1.0f);
    EXPECT_TRUE(slider->mBG->GetComponent<OrvanEngine::Collider>()->get_enabled());
    EXPECT_TRUE(thumb->GetComponent<OrvanEngine::Collider>()->get_enabled());

    // With no width, mapping a pointer to a fraction would divide by zero. The current value of
    // 0.5 has to come back instead of NaN.
    slider->mFG->SetDimensions(0, 0);
    const float v = slider->LocalToValue(OrvanEngine::Vector2(30.0f, 0.0f));
    EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(ValueControlTest, LegacySlidersAndScrollBarsUpgradeAtStart)
{
    Ref<UISlider> slider = MakeControl<UISlider>("Slider", 1.0f);
    // The old fields disagree with the new ones on purpose: the control is built at 1.0, so
    // reading 0.75 after the frame shows that rawValue was taken over.
    slider->direction = UISlider::Direction::Vertical;
    slider->mInverted = true;
    slider->rawValue = 0.75f;
    Ref<UIScrollBar> scroll = MakeControl<UIScrollBar>("Scroll", 1.0f);
    // No inverted flag is set here, unlike on the slider, yet the result below is the same
    // direction.
    scroll->mDir = UISlider::Direction::Vertical;
    scroll->mScroll = 0.25f;
    scene.StepFrame();
    EXPECT_EQ(slider->direction, UISlider::Direction::Upgraded);
    EXPECT_EQ(slider->get_fillDirection(), Fill::TopToBottom);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.75f);
    EXPECT_EQ(scroll->get_fillDirection(), Fill::TopToBottom) << "the scroll bar's vertical is reversed";
    EXPECT_FLOAT_EQ(scroll->get_value(), 0.25f);
}

TEST_F(ValueControlTest, AFilledSpriteForegroundIsFilledAlongTheBarAndNeverHidden)
{
    Ref<UIProgressBar> bar = MakeControl<UIProgressBar>("Bar", 0.5f, Fill::TopToBottom);
    Ref<UISprite> sprite = LoomTools::AddWidgetChild<UISprite>(bar->get_gameObject(), 3);
    sprite->set_type(UISpriteBase::Type::Filled);
    // Set to the other axis first, so that Vertical below can come only from the bar.
    sprite->set_fillDirection(UISpriteBase::FillDirection::Horizontal);
    // Replaces the plain foreground from MakeControl before the first frame, so the bar starts
    // with the sprite.
    bar->mFG = sprite;
    scene.StepFrame();
    EXPECT_EQ(sprite->get_fillDirection(), UISpriteBase::FillDirection::Vertical);
    EXPECT_TRUE(sprite->get_invert());
    EXPECT_FLOAT_EQ(sprite->get_fillAmount(), 0.5f);

    bar->set_value(0.0f);
    EXPECT_FLOAT_EQ(sprite->get_fillAmount(), 0.0f);
    // A cut foreground is switched off at 0. A filled sprite shows an empty bar through its fill
    // amount and stays enabled.
    EXPECT_TRUE(sprite->get_enabled());

    // A radial direction has no matching bar axis. After the bar changes its fill, both the
    // direction and the invert flag read as before.
    sprite->set_fillDirection(UISpriteBase::FillDirection::Radial90);
    bar->set_fillDirection(Fill::LeftToRight);
    EXPECT_EQ(sprite->get_fillDirection(), UISpriteBase::FillDirection::Radial90) << "radial fills keep their way";
    EXPECT_TRUE(sprite->get_invert());
}
