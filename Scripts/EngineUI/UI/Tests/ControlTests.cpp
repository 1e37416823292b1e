// Toggles and their groups, sliders and scroll bars over real objects on an
// overlay canvas, driven through the event dispatcher as the input modules
// drive them, with presses placed from the controls' own world corners.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/UI/Slider.h"
#include "Scripts/EngineUI/UI/Toggle.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <string>
#include <vector>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    namespace ES = OrvanEngine::EventSystems;
    using OrvanEngine::Vector3;

    namespace
    {
        // Builds the least a control needs to react: an event system and a 400 by 400 canvas.
        // Events are sent to a chosen object, so no raycast decides who receives them.
        class ControlTest : public LayoutTest
        {
        protected:
            ControlTest()
            {
                // Made first because pointer and axis event data are constructed with the event
                // system.
                system = UiTestScene::NewObject("system")->AddComponent<ES::EventSystem>();
                root = NewRect("canvas", nullptr, Vector2(400.0f, 400.0f));
                root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            }

            // Creates the rect under the canvas before adding the component, so the control finds
            // its RectTransform and parent canvas as soon as it is enabled.
            template <class T>
            Ref<T> Add(const char* name, Vector2 size, Vector2 position = Vector2(100.0f, 100.0f))
            {
                const Ref<RectTransform> rect = NewRect(name, root, size);
                rect->set_anchoredPosition(position);
                return rect->get_gameObject()->template AddComponent<T>();
            }

            // Fills in the button and the position alone; other fields a handler reads keep what
            // New gave them.
            Ref<ES::PointerEventData> Pointer(Vector2 position,
                                              ES::PointerEventData::InputButton button = ES::PointerEventData::InputButton::Left)
            {
                const Ref<ES::PointerEventData> data = ES::PointerEventData::New(system);
                data->button = button;
                data->position = position;
                return data;
            }

            // The screen point at (u, v) of the rect (0 to 1 across it):
            // an overlay canvas's world space is the screen's.
            static Vector2 At(const Ref<RectTransform>& rect, float u, float v)
            {
                // Corners 0 and 2 are diagonal, bottom left and top right, so two points are
                // enough to interpolate. On a rect 200 wide, u = 0.75 lies 150 from the left edge,
                // and v = 0 is the bottom.
                auto corners = Scripting::ArrayRef<Vector3>::New(4);
                rect->GetWorldCorners(corners);
                return Vector2(corners[0].x + (corners[2].x - corners[0].x) * u,
                               corners[0].y + (corners[2].y - corners[0].y) * v);
            }

            // A child spanning its parent, to be placed by its anchors.
            static Ref<RectTransform> Stretched(const char* name, const Ref<RectTransform>& parent, Vector2 sizeDelta)
            {
                // With the anchors at opposite corners, sizeDelta is added to the parent's size: 0
                // fills the parent exactly. Once a control draws the anchors together on one axis,
                // sizeDelta is the size on that axis, so 20 gives a handle 20 wide, centred by its
                // pivot.
                const Ref<RectTransform> rect = NewRect(name, parent, sizeDelta);
                rect->set_anchorMax(Vector2(1.0f, 1.0f));
                rect->set_pivot(Vector2(0.5f, 0.5f));
                return rect;
            }

            // The handler is called straight on the target, so the position has no bearing on the
            // result.
            void Click(const Ref<OrvanEngine::Component>& target)
            {
                ES::ExecuteEvents::Execute<ES::IPointerClickHandler>(target->get_gameObject(), Pointer(Vector2(0.0f, 0.0f)),
                                                                     ES::ExecuteEvents::get_pointerClickHandler());
            }

            Ref<ES::EventSystem> system;
            Ref<RectTransform> root;
        };

        Ref<RectTransform> RectOf(const Ref<OrvanEngine::Component>& component)
        {
            return OrvanEngine::CastAs<RectTransform>(component->get_transform());
        }

        // Each change a toggle reports, as "name:on" or "name:off".
        void Record(const Ref<Toggle>& toggle)
        {
            // The closure holds a bare pointer and does not keep the toggle alive, so the toggle
            // must exist for as long as its event can fire.
            Toggle* const raw = toggle.Get();
            toggle->get_onValueChanged()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<bool>>(
                [raw](bool on) { Events().push_back(Name(Ref<Toggle>(raw)) + (on ? ":on" : ":off")); }));
        }

        // std::to_string writes six decimals, so 2.5 is recorded as 2.500000. The expectations
        // build their strings the same way to match.
        template <class Control>
        void RecordValue(const Ref<Control>& control)
        {
            control->get_onValueChanged()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<float>>(
                [](float value) { Events().push_back(std::to_string(value)); }));
        }
    }

    // The order of reports is part of the contract: the toggle being replaced reports off before
    // the new one reports on, so a listener never learns of two toggles on in between.
    TEST_F(ControlTest, AGroupKeepsOneToggleOnAndReportsTheOthersFirst)
    {
        const Ref<ToggleGroup> group = Add<ToggleGroup>("group", Vector2(10.0f, 10.0f));
        std::vector<Ref<Toggle>> toggles;
        for (const char* name : {"a", "b", "c"})
        {
            const Ref<Toggle> toggle = Add<Toggle>(name, Vector2(20.0f, 20.0f));
            toggle->set_group(group);
            Record(toggle);
            toggles.push_back(toggle);
        }
        toggles[0]->set_isOn(true);
        toggles[1]->set_isOn(true);
        EXPECT_EQ(Events(), (std::vector<std::string>{"a:on", "a:off", "b:on"}));
        Events().clear();
        toggles[1]->set_isOn(true);
        EXPECT_TRUE(Events().empty()) << "the value it has";

        // The click tries to switch off the group's last active toggle. The group keeps it on, yet
        // b:on is reported again, so listeners must not take each report as a change.
        Click(toggles[1]);
        EXPECT_TRUE(toggles[1]->get_isOn()) << "the last one on stays on";
        EXPECT_EQ(Events(), (std::vector<std::string>{"b:on"}));
        // Clicks on toggles that are off do switch: a takes over from b, then b from a, which
        // leaves b as the one toggle on.
        Click(toggles[0]);
        Click(toggles[1]);
        EXPECT_FALSE(toggles[0]->get_isOn());
        Events().clear();

        // Turning all off from code works although switching off is not allowed, and the setting
        // is still false afterwards. Just b was on, so just b reports.
        group->SetAllTogglesOff();
        EXPECT_FALSE(group->AnyTogglesOn());
        EXPECT_FALSE(group->get_allowSwitchOff());
        EXPECT_EQ(Events(), (std::vector<std::string>{"b:off"}));

        group->set_allowSwitchOff(true);
        toggles[2]->set_isOn(true);
        Click(toggles[2]);
        EXPECT_FALSE(group->AnyTogglesOn()) << "switching off allowed";

        // A right click flips nothing; a submit does.
        ES::ExecuteEvents::Execute<ES::IPointerClickHandler>(
            toggles[2]->get_gameObject(), Pointer(Vector2(0.0f, 0.0f), ES::PointerEventData::InputButton::Right),
            ES::ExecuteEvents::get_pointerClickHandler());
        EXPECT_FALSE(toggles[2]->get_isOn());
        ES::ExecuteEvents::Execute<ES::ISubmitHandler>(toggles[2]->get_gameObject(), system->get_baseEventDataCache(),
                                                       ES::ExecuteEvents::get_submitHandler());
        EXPECT_TRUE(toggles[2]->get_isOn());
    }

    // The group's list holds enabled members, while the toggle's own group reference outlives
    // being disabled. That reference is what lets a toggle join again by itself when it comes
    // back.
    TEST_F(ControlTest, MembershipFollowsEnablingAndMovingBetweenGroups)
    {
        const Ref<ToggleGroup> first = Add<ToggleGroup>("first", Vector2(10.0f, 10.0f));
        const Ref<ToggleGroup> second = Add<ToggleGroup>("second", Vector2(10.0f, 10.0f));
        const Ref<Toggle> a = Add<Toggle>("a", Vector2(20.0f, 20.0f));
        const Ref<Toggle> b = Add<Toggle>("b", Vector2(20.0f, 20.0f));
        const Ref<Toggle> c = Add<Toggle>("c", Vector2(20.0f, 20.0f));
        a->set_group(first);
        b->set_group(second);
        c->set_group(second);
        a->set_isOn(true);
        b->set_isOn(true);
        EXPECT_EQ(first->m_Toggles->Count(), 1);

        a->get_gameObject()->SetActive(false);
        EXPECT_EQ(first->m_Toggles->Count(), 0);
        EXPECT_EQ(a->get_group(), first) << "kept for when it comes back";
        a->get_gameObject()->SetActive(true);
        EXPECT_EQ(first->m_Toggles->Count(), 1);
        EXPECT_TRUE(a->get_isOn());

        // Moved while on: the new group's member goes off.
        for (const auto& toggle : {a, b, c})
            Record(toggle);
        // The arriving toggle wins: a was on in its former group, so b is switched off and reports
        // it. The value of a does not change, so a reports nothing.
        a->set_group(second);
        EXPECT_EQ(first->m_Toggles->Count(), 0);
        EXPECT_EQ(second->m_Toggles->Count(), 3);
        EXPECT_EQ(Events(), (std::vector<std::string>{"b:off"}));
        EXPECT_TRUE(a->get_isOn());
        bool found = false;
        const Ref<System::Object> active = second->ActiveToggles();
        // The cast is unchecked and relies on ActiveToggles returning a coroutine enumerator,
        // which is then stepped by hand.
        auto* sequence = static_cast<Scripting::CoroutineEnumerator*>(active.Get());
        while (sequence->MoveNext())
        {
            EXPECT_EQ(sequence->get_Current().Get(), static_cast<System::Object*>(a.Get()));
            // Without this flag an empty sequence would skip the loop and pass unnoticed.
            found = true;
        }
        EXPECT_TRUE(found);

        // Told about a toggle it does not list, a group refuses.
        EXPECT_THROW(first->NotifyToggleOn(b), ThrownScriptingException);
        EXPECT_THROW(first->NotifyToggleOn(nullptr), ThrownScriptingException);

        // Checks that data stored under m_IsActive is also accepted for m_IsOn; dropping the entry
        // would leave such toggles without their saved state.
        const FieldRenameSet* renames = FindFieldRenames("Toggle", "m_IsOn");
        ASSERT_NE(renames, nullptr);
        EXPECT_EQ(renames->count("m_IsActive"), 1u);
    }

    // The fade has to run while the game is paused, so the test freezes scaled time and expects
    // the check mark to appear all the same.
    TEST_F(ControlTest, ACheckMarkFadesOnUnscaledTimeOrShowsAtOnce)
    {
        const Ref<Toggle> toggle = Add<Toggle>("toggle", Vector2(20.0f, 20.0f));
        const Ref<RectTransform> checkRect = NewRect("check", RectOf(toggle), Vector2(10.0f, 10.0f));
        checkRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<TestQuad> check = checkRect->get_gameObject()->AddComponent<TestQuad>();
        toggle->graphic = check;
        // The graphic is a plain field and assigning it updates nothing. ShowState brings it in
        // line with the toggle, and true asks for no fade, so alpha is 0 after one frame.
        toggle->ShowState(true);
        const Ref<OrvanEngine::CanvasRenderer> renderer = check->get_canvasRenderer();
        scene.StepFrame();
        EXPECT_EQ(renderer->GetColor().a, 0.0f);

        // At scale 0 no scaled time passes, so any progress must come from unscaled time.
        GetTimeManager()->SetTimeScale(0.0f);
        toggle->set_isOn(true);
        scene.StepFrame(0.05);
        // After 0.05 seconds the fade has to be strictly between its ends; the four further frames
        // bring the total to 0.25 seconds, enough to finish it.
        const float halfway = renderer->GetColor().a;
        for (int i = 0; i < 4; ++i)
            scene.StepFrame(0.05);
        // Put back before the checks, because the time manager is shared and a scale of 0 would
        // carry over into later tests.
        GetTimeManager()->SetTimeScale(1.0f);
        EXPECT_GT(halfway, 0.0f);
        EXPECT_LT(halfway, 1.0f);
        EXPECT_EQ(renderer->GetColor().a, 1.0f);

        // With no transition a single frame is enough, where the fade needed several.
        toggle->toggleTransition = Toggle::ToggleTransition::None;
        toggle->set_isOn(false);
        scene.StepFrame();
        EXPECT_EQ(renderer->GetColor().a, 0.0f) << "at once";
    }

    namespace
    {
        struct SliderParts
        {
            Ref<Slider> slider;
            Ref<RectTransform> fill;
            Ref<RectTransform> handle;
            Ref<RectTransform> handleArea;
        };
    }

    // Fill and handle each get a parent of their own, since their anchors are fractions of that
    // parent: the area sets the length the value is mapped to.
    TEST_F(ControlTest, SliderValuesClampRoundAndPlaceTheFillAndHandle)
    {
        SliderParts parts;
        parts.slider = Add<Slider>("slider", Vector2(200.0f, 20.0f));
        const Ref<RectTransform> own = RectOf(parts.slider);
        parts.fill = Stretched("fill", Stretched("fill area", own, Vector2(0.0f, 0.0f)), Vector2(0.0f, 0.0f));
        parts.handleArea = Stretched("handle area", own, Vector2(0.0f, 0.0f));
        parts.handle = Stretched("handle", parts.handleArea, Vector2(20.0f, 0.0f));
        parts.slider->set_fillRect(parts.fill);
        parts.slider->set_handleRect(parts.handle);
        // The range becomes 0 to 10, so a value's normalized position is a tenth of it.
        parts.slider->set_maxValue(10.0f);
        RecordValue(parts.slider);

        struct Case
        {
            bool whole;
            float in;
            float stored;
        };
        // The two halves show rounding to the even neighbour, the next two show clamping at either
        // end, and the last leaves 2.5 in place for the anchor checks below.
        for (const Case& c : {Case{true, 2.5f, 2.0f}, Case{true, 3.5f, 4.0f}, Case{false, 12.0f, 10.0f},
                              Case{false, -1.0f, 0.0f}, Case{false, 2.5f, 2.5f}})
        {
            // Set before the value, because rounding is applied when the value is stored.
            parts.slider->set_wholeNumbers(c.whole);
            parts.slider->set_value(c.in);
            EXPECT_EQ(parts.slider->get_value(), c.stored) << c.in;
        }
        EXPECT_EQ(Events().back(), std::to_string(2.5f));
        // 2.5 of 10 is 0.25: the fill ends there and the handle's anchor sits at the same point.
        EXPECT_FLOAT_EQ(parts.fill->get_anchorMax().x, 0.25f);
        EXPECT_FLOAT_EQ(parts.handle->get_anchorMin().x, 0.25f);
        Events().clear();

        // The value 2.5 falls below the new minimum, so it moves to 4 and listeners are told,
        // although nobody set the value.
        parts.slider->set_minValue(4.0f);
        EXPECT_EQ(parts.slider->get_value(), 4.0f);
        EXPECT_EQ(Events(), (std::vector<std::string>{std::to_string(4.0f)}));
        // Minimum and maximum now meet. Dividing by the range would give no usable anchor, so the
        // normalized value has to be 0.
        parts.slider->set_maxValue(4.0f);
        EXPECT_EQ(parts.slider->get_normalizedValue(), 0.0f);
        EXPECT_EQ(parts.fill->get_anchorMax().x, 0.0f) << "an empty fill";

        // A filled image keeps its anchors and shows the amount instead.
        parts.slider->set_minValue(0.0f);
        parts.slider->set_maxValue(10.0f);
        parts.fill->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<Image> image = parts.fill->get_gameObject()->AddComponent<Image>();
        image->set_type(Image::Type::Filled);
        // The slider looks up the fill's Image when the rect is assigned, and this Image was added
        // later. Setting null first makes the second assignment a real change, so the lookup runs
        // again.
        parts.slider->set_fillRect(nullptr);
        parts.slider->set_fillRect(parts.fill);
        parts.slider->set_value(7.0f);
        EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.7f);
        // The right anchor is back at the full width: with a filled image, 0.7 shows in the fill
        // amount alone.
        EXPECT_EQ(parts.fill->get_anchorMax().x, 1.0f);
    }

    // A press on the track and one on the handle must differ: the first moves the value to the
    // pointer, the second records where the handle was grabbed.
    TEST_F(ControlTest, SliderPressesJumpOrKeepTheGrabPointInEachSense)
    {
        const Ref<Slider> slider = Add<Slider>("slider", Vector2(200.0f, 20.0f));
        const Ref<RectTransform> own = RectOf(slider);
        const Ref<RectTransform> area = Stretched("handle area", own, Vector2(0.0f, 0.0f));
        const Ref<RectTransform> handle = Stretched("handle", area, Vector2(20.0f, 0.0f));
        slider->set_handleRect(handle);
        slider->set_maxValue(10.0f);

        // On the track: the value jumps there.
        const auto down = [&](Vector2 at) {
            const Ref<ES::PointerEventData> data = Pointer(at);
            ES::ExecuteEvents::Execute<ES::IPointerDownHandler>(slider->get_gameObject(), data,
                                                                ES::ExecuteEvents::get_pointerDownHandler());
            return data;
        };
        // Three quarters along a range of 0 to 10 gives 7.5, and the handle's centre now stands
        // there.
        down(At(area, 0.75f, 0.5f));
        EXPECT_FLOAT_EQ(slider->get_value(), 7.5f);
        // On the handle, 4 units right of its centre: no jump, and a drag
        // keeps those 4 units.
        const Ref<ES::PointerEventData> grab = down(Vector2(At(area, 0.75f, 0.5f).x + 4.0f, At(area, 0.0f, 0.5f).y));
        EXPECT_FLOAT_EQ(slider->get_value(), 7.5f);
        // The pointer goes to a quarter of the track plus the same 4 units; taking the offset off
        // leaves exactly 0.25, which is 2.5.
        grab->position = Vector2(At(area, 0.25f, 0.5f).x + 4.0f, grab->position.y);
        slider->OnDrag(grab);
        EXPECT_FLOAT_EQ(slider->get_value(), 2.5f);

        slider->set_direction(Slider::Direction::RightToLeft);
        slider->set_value(5.0f);
        EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.5f);
        // The point is 30 units beyond the track's end, so the result must also be clamped and not
        // run past the minimum.
        down(At(area, 1.0f, 0.5f) + Vector2(30.0f, 0.0f));
        EXPECT_EQ(slider->get_value(), 0.0f) << "the right end of a right-to-left slider";

        slider->set_direction(Slider::Direction::TopToBottom);
        slider->set_value(5.0f);
        // v = 0 is the lower edge, where a top-to-bottom slider has its maximum.
        down(At(area, 0.5f, 0.0f));
        EXPECT_EQ(slider->get_value(), 10.0f) << "the bottom of a top-to-bottom slider";

        // Blocks input, not code: set_value still stores 5, while the press at the top, which
        // would give 0, is ignored.
        slider->set_interactable(false);
        slider->set_value(5.0f);
        down(At(area, 0.5f, 1.0f));
        EXPECT_EQ(slider->get_value(), 5.0f) << "not interactable";
    }

    // Moves along the control's axis change the value, and moves across it go on to Selectable's
    // navigation. One move must never do both.
    TEST_F(ControlTest, MoveStepsAlongTheAxisAndNavigatesAcrossIt)
    {
        const Ref<Slider> slider = Add<Slider>("slider", Vector2(200.0f, 20.0f));
        slider->set_maxValue(10.0f);
        slider->set_value(5.0f);
        // Placed 100 units higher than the slider, so that navigating up has something to find.
        const Ref<Selectable> above = Add<Selectable>("above", Vector2(20.0f, 20.0f), Vector2(100.0f, 200.0f));
        // Returns the event data because navigation leaves its result there, as the selected
        // object.
        const auto move = [&](const Ref<Selectable>& control, ES::MoveDirection dir) {
            const Ref<ES::AxisEventData> data = ES::AxisEventData::New(system);
            data->moveDir = dir;
            control->OnMove(data);
            return data;
        };
        // A tenth of the range 0 to 10 is a step of 1, the same as the fixed step for whole
        // numbers below.
        move(slider, ES::MoveDirection::Left);
        EXPECT_FLOAT_EQ(slider->get_value(), 4.0f);
        slider->set_wholeNumbers(true);
        move(slider, ES::MoveDirection::Right);
        EXPECT_FLOAT_EQ(slider->get_value(), 5.0f);
        EXPECT_EQ(move(slider, ES::MoveDirection::Up)->get_selectedObject(), above->get_gameObject()) << "navigates";
        EXPECT_FLOAT_EQ(slider->get_value(), 5.0f);

        // A scroll bar's step follows its number of steps.
        const Ref<Scrollbar> bar = Add<Scrollbar>("bar", Vector2(200.0f, 20.0f), Vector2(100.0f, 40.0f));
        struct Case
        {
            std::int32_t steps;
            float step;
        };
        // 0 and 1 steps have no gaps to divide and use 0.1; 11 steps have ten gaps of 0.1, and 5
        // have four of 0.25. The start, 0.5, lies on a step in each case, so snapping does not
        // blur the result.
        for (const Case& c : {Case{0, 0.1f}, Case{1, 0.1f}, Case{11, 0.1f}, Case{5, 0.25f}})
        {
            bar->set_numberOfSteps(c.steps);
            bar->set_value(0.5f);
            move(bar, ES::MoveDirection::Right);
            EXPECT_NEAR(bar->get_value(), 0.5f + c.step, 1e-6f) << c.steps << " steps";
        }
        // The bar still has 5 steps, so a move right now takes 0.25 away from 0.5.
        bar->set_direction(Scrollbar::Direction::RightToLeft);
        bar->set_value(0.5f);
        move(bar, ES::MoveDirection::Right);
        EXPECT_FLOAT_EQ(bar->get_value(), 0.25f) << "reversed";
    }

    // Follows one bar through snapping, event rules, size limits and dragging; each part starts
    // from the state the one before has left.
    TEST_F(ControlTest, ScrollbarStepsSizeAndDrag)
    {
        const Ref<Scrollbar> bar = Add<Scrollbar>("bar", Vector2(200.0f, 20.0f));
        const Ref<RectTransform> area = Stretched("sliding area", RectOf(bar), Vector2(0.0f, 0.0f));
        const Ref<RectTransform> handle = Stretched("handle", area, Vector2(0.0f, 0.0f));
        bar->set_handleRect(handle);
        RecordValue(bar);
        // Three steps stand at 0, 0.5 and 1. 0.25 is half a step and rounds to the even step 0;
        // 0.75 is one and a half and rounds to step 2, which is 1.
        bar->set_numberOfSteps(3);
        bar->set_value(0.25f);
        EXPECT_EQ(bar->get_value(), 0.0f) << "half to even on half steps";
        bar->set_value(0.75f);
        EXPECT_EQ(bar->get_value(), 1.0f);
        EXPECT_EQ(Events(), (std::vector<std::string>{std::to_string(1.0f)})) << "0.25 showed what was shown";
        Events().clear();
        // Stored 0.75, shown 1: setting 1 again still fires.
        bar->set_value(1.0f);
        EXPECT_EQ(Events().size(), 1u);

        // Zero steps turns snapping off, so the drag below can land on any value.
        bar->set_numberOfSteps(0);
        bar->set_size(1.5f);
        EXPECT_EQ(bar->get_size(), 1.0f);
        bar->set_size(0.25f);
        // Clamped to 1. The handle starts at value times the free part, 1 * (1 - 0.25) = 0.75, and
        // ends one size further on, at 1.
        bar->set_value(2.0f);
        EXPECT_EQ(bar->get_value(), 1.0f);
        EXPECT_FLOAT_EQ(handle->get_anchorMin().x, 0.75f);
        EXPECT_FLOAT_EQ(handle->get_anchorMax().x, 1.0f);

        // A drag begun 10 units into the handle keeps those 10 units.
        bar->set_value(0.0f);
        // At value 0 the handle covers the first 50 of 200 units, so its centre is at 25 and the
        // grab at 35.
        const Ref<ES::PointerEventData> drag = Pointer(At(handle, 0.5f, 0.5f) + Vector2(10.0f, 0.0f));
        bar->OnBeginDrag(drag);
        // The handle can travel 200 - 50 = 150 units, so 75 units are half the way and give 0.5.
        // Dividing by the full track would give 0.375.
        drag->position = drag->position + Vector2(75.0f, 0.0f);
        bar->OnDrag(drag);
        EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    }

    // A press on the track pages one handle size a frame towards the
    // pointer until the handle lies under it, in each direction.
    TEST_F(ControlTest, AHeldTrackPagesTowardsThePointerEachFrame)
    {
        using D = Scrollbar::Direction;
        struct Case
        {
            D direction;
            float u, v;
        };
        // Each press lies near the end where its direction has the maximum, so all four must
        // produce the same values. RightToLeft, for one, is pressed at the left, at 0.05.
        for (const Case& c : {Case{D::LeftToRight, 0.95f, 0.5f}, Case{D::RightToLeft, 0.05f, 0.5f},
                              Case{D::BottomToTop, 0.5f, 0.95f}, Case{D::TopToBottom, 0.5f, 0.05f}})
        {
            // A vertical bar swaps width and height, which keeps the track 200 units long in the
            // paging direction.
            const bool vertical = c.direction == D::BottomToTop || c.direction == D::TopToBottom;
            const Ref<Scrollbar> bar = Add<Scrollbar>("bar", vertical ? Vector2(20.0f, 200.0f) : Vector2(200.0f, 20.0f));
            const Ref<RectTransform> handle = Stretched("handle", RectOf(bar), Vector2(0.0f, 0.0f));
            bar->set_direction(c.direction);
            bar->set_handleRect(handle);
            const Ref<ES::PointerEventData> press = Pointer(At(RectOf(bar), c.u, c.v));
            ES::ExecuteEvents::Execute<ES::IPointerDownHandler>(bar->get_gameObject(), press,
                                                                ES::ExecuteEvents::get_pointerDownHandler());
            // Read before a frame is stepped: the press itself already pages once, so the first
            // entry is 0.2 and not 0.
            std::vector<float> seen{bar->get_value()};
            for (int frame = 0; frame < 6; ++frame)
            {
                scene.StepFrame();
                seen.push_back(bar->get_value());
            }
            // Pages of 0.2 run up to 1. At 0.8 the handle covers 0.64 to 0.84 of the track and the
            // pointer at 0.95 is still outside; at 1 it covers 0.8 to 1, so the paging stops.
            const std::vector<float> want{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
            ASSERT_EQ(seen.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(seen[i], want[i], 1e-5f) << "direction " << int(c.direction) << " frame " << i;

            // Released: no more paging.
            bar->set_value(0.0f);
            ES::ExecuteEvents::Execute<ES::IPointerUpHandler>(bar->get_gameObject(), press,
                                                              ES::ExecuteEvents::get_pointerUpHandler());
            scene.StepFrame();
            scene.StepFrame();
            EXPECT_EQ(bar->get_value(), 0.0f);
            // Destroy takes effect at the end of the frame, so a frame is stepped to have this bar
            // gone before the next is added.
            OrvanEngine::Object::Destroy(bar->get_gameObject());
            scene.StepFrame();
        }
    }
}
