// Selectables and buttons over real objects, driven through the event
// dispatcher as the input modules drive them.

#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"
#include "Tests/Support/ControllerBuilder.h"

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    namespace ES = OrvanEngine::EventSystems;

    namespace
    {
        // What each test here shares: the canvas rect that controls are placed under, and the
        // event system that event data is created with and selection is read from.
        struct Controls
        {
            Ref<RectTransform> root;
            Ref<ES::EventSystem> system;
        };

        Controls NewControls()
        {
            Controls c;
            c.system = UiTestScene::NewObject("system")->AddComponent<ES::EventSystem>();
            c.root = LayoutTest::NewRect("canvas", nullptr, Vector2(400.0f, 400.0f));
            c.root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            return c;
        }

        // Puts a 20 x 20 control under the canvas. The renderer and the graphic go on before the
        // control, since the tests read the control's target graphic without ever assigning one
        // and so count on it being found on the same object.
        template <class T>
        Ref<T> AddControl(const Controls& c, const char* name, Vector2 position)
        {
            const Ref<RectTransform> rect = LayoutTest::NewRect(name, c.root, Vector2(20.0f, 20.0f));
            rect->set_anchoredPosition(position);
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            rect->get_gameObject()->AddComponent<TestQuad>();
            return rect->get_gameObject()->AddComponent<T>();
        }

        // Only the button is filled in. The handlers are called on a chosen object through the
        // dispatcher, so no position is needed to find a target.
        Ref<ES::PointerEventData> Pointer(const Controls& c, ES::PointerEventData::InputButton button)
        {
            const Ref<ES::PointerEventData> data = ES::PointerEventData::New(c.system);
            data->button = button;
            return data;
        }
    }

    TEST_F(LayoutTest, ButtonsClickOnlyWithTheLeftButtonWhileInteractable)
    {
        const Controls c = NewControls();
        const Ref<Button> button = AddControl<Button>(c, "button", Vector2(10.0f, 10.0f));
        // The listener captures a plain pointer to this heap counter, and the test frees it after
        // its last check.
        std::int32_t* const clicks = new std::int32_t(0);
        button->get_onClick()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<>>([clicks] { ++*clicks; }));
        const Ref<OrvanEngine::GameObject> target = button->get_gameObject();
        // The left click comes first and has to count, which proves that the listener is
        // connected. Without it the unchanged counts below would prove nothing.
        ES::ExecuteEvents::Execute<ES::IPointerClickHandler>(target, Pointer(c, ES::PointerEventData::InputButton::Left),
                                                             ES::ExecuteEvents::get_pointerClickHandler());
        EXPECT_EQ(*clicks, 1);
        ES::ExecuteEvents::Execute<ES::IPointerClickHandler>(target, Pointer(c, ES::PointerEventData::InputButton::Right),
                                                             ES::ExecuteEvents::get_pointerClickHandler());
        EXPECT_EQ(*clicks, 1) << "a right click";
        button->set_interactable(false);
        // A submit carries no mouse button, so here only the interactable flag can hold the click
        // back.
        ES::ExecuteEvents::Execute<ES::ISubmitHandler>(target, c.system->get_baseEventDataCache(),
                                                       ES::ExecuteEvents::get_submitHandler());
        EXPECT_EQ(*clicks, 1) << "not interactable";
        delete clicks;
    }

    TEST_F(LayoutTest, ASubmitFadesBackAtTimeScaleZero)
    {
        const Controls c = NewControls();
        const Ref<Button> button = AddControl<Button>(c, "button", Vector2(10.0f, 10.0f));
        // The tint is read from the canvas renderer, which is where the fade writes it.
        const Ref<OrvanEngine::CanvasRenderer> renderer = button->get_targetGraphic()->get_canvasRenderer();
        // With scaled time standing still, both the fade and the wait before fading back have to
        // run on unscaled time.
        GetTimeManager()->SetTimeScale(0.0f);
        ES::ExecuteEvents::Execute<ES::ISubmitHandler>(button->get_gameObject(), c.system->get_baseEventDataCache(),
                                                       ES::ExecuteEvents::get_submitHandler());
        // Two frames are about 0.033 seconds, enough for the fade to have started but not
        // finished, so red lies strictly between the pressed tint of 200 / 255 and 1.
        scene.StepFrame(1.0 / 60.0);
        scene.StepFrame(1.0 / 60.0);
        EXPECT_LT(renderer->GetColor().r, 1.0f) << "fading towards the pressed tint";
        EXPECT_GT(renderer->GetColor().r, 200.0f / 255.0f);
        // Twenty frames are a third of a second, which leaves time for the fade to the pressed
        // tint and the one back.
        for (int i = 0; i < 20; ++i)
            scene.StepFrame(1.0 / 60.0);
        // The time manager is shared, so the scale is restored before the test goes on.
        GetTimeManager()->SetTimeScale(1.0f);
        EXPECT_EQ(renderer->GetColor().r, 1.0f) << "back to the normal tint";
    }

    TEST_F(LayoutTest, PressesAndGroupsPickTheShownState)
    {
        const Controls c = NewControls();
        const Ref<Selectable> selectable = AddControl<Selectable>(c, "selectable", Vector2(10.0f, 10.0f));
        ES::ExecuteEvents::Execute<ES::IPointerDownHandler>(selectable->get_gameObject(),
                                                            Pointer(c, ES::PointerEventData::InputButton::Right),
                                                            ES::ExecuteEvents::get_pointerDownHandler());
        EXPECT_FALSE(selectable->get_isPointerDown()) << "a right press changes nothing";
        // The press must not select the object either.
        EXPECT_EQ(c.system->get_currentSelectedGameObject(), nullptr);

        // A colour multiplier of 2 doubles the alpha of the tint too.
        ColorBlock colors = ColorBlock::get_defaultColorBlock();
        colors.m_ColorMultiplier = 2.0f;
        // Every channel is 0.25, so with the multiplier of 2 the renderer has to show 0.5 in red
        // and in alpha alike.
        colors.m_DisabledColor = OrvanEngine::Color(0.25f, 0.25f, 0.25f, 0.25f);
        // Without a fade the tint is complete after a single frame, and the checks can ask for the
        // exact value.
        colors.m_FadeDuration = 0.0f;
        selectable->set_colors(colors);
        // A non-interactable group two levels up shows the disabled look.
        const Ref<RectTransform> upper = LayoutTest::NewRect("upper", c.root, Vector2(100.0f, 100.0f));
        const Ref<RectTransform> middle = LayoutTest::NewRect("middle", upper, Vector2(100.0f, 100.0f));
        selectable->get_transform()->SetParent(middle, false);
        const Ref<OrvanEngine::CanvasGroup> group = upper->get_gameObject()->AddComponent<OrvanEngine::CanvasGroup>();
        // The flag is set on the native group behind the script object.
        reinterpret_cast<::UI::CanvasGroup*>(group->GetNativePointer())->SetInteractable(false);
        // The notification is called directly, so that the selectable looks through its parents
        // again before it is asked.
        selectable->OnCanvasGroupChanged();
        // Its own interactable flag was never cleared, so the answer can only come from the group.
        EXPECT_FALSE(selectable->IsInteractable());
        scene.StepFrame();
        const OrvanEngine::Color shown = selectable->get_targetGraphic()->get_canvasRenderer()->GetColor();
        EXPECT_FLOAT_EQ(shown.a, 0.5f);
        EXPECT_FLOAT_EQ(shown.r, 0.5f);
    }

    // The animation transition resets the four state triggers of the engine
    // Animator beside it and sets the one of the state shown.
    TEST_F(LayoutTest, AnAnimationTransitionSetsTheAnimatorsStateTrigger)
    {
        // Has to exist before the playable is made and outlive it, so it is created first and
        // destroyed last.
        CreateDirectorModule();
        const char* const kTriggers[] = {"Normal", "Highlighted", "Pressed", "Disabled"};
        // The smallest controller that can hold the triggers: one layer and one machine with a
        // single state. That state gets no transitions, so nothing here uses up a trigger once it
        // is set.
        ControllerBuilder builder;
        builder.machines.push_back({});
        builder.machines[0].states.push_back({});
        builder.layers.push_back({});
        // Parameters are found by the CRC32 of their names, so the same hash is used here and when
        // the triggers are read back.
        for (const char* name : kTriggers)
            builder.parameters.push_back({rotavex::CRC32(name), rotavex::kTriggerType, 0.f});
        AnimatorController& controller = builder.NewController();
        auto* playable = NewPlayable<AnimatorControllerPlayable>();
        // The playable needs the controller as well as the Animator does: the trigger values are
        // read from the playable, while the Animator's own controller decides whether the
        // selectable drives it.
        playable->SetController(&controller);

        const Controls c = NewControls();
        const Ref<Selectable> selectable = AddControl<Selectable>(c, "selectable", Vector2(10.0f, 10.0f));
        const Ref<OrvanEngine::Animator> animatorRef = selectable->get_gameObject()->AddComponent<OrvanEngine::Animator>();
        auto* animator = static_cast<::Animator*>(GetCachedPtrFromScriptingObject(animatorRef.Get()));
        animator->SetRuntimeAnimatorController(&controller);
        animator->Play(playable, nullptr);
        selectable->set_transition(Selectable::Transition::Animation);
        // Reads a trigger as a bool. The status is checked too, so a parameter that is missing or
        // of the wrong type fails the test and is not mistaken for one that is not set.
        auto set = [&](const char* name) {
            bool value = false;
            EXPECT_EQ(playable->GetBool(rotavex::CRC32(name), value), kParameterDone) << name;
            return value;
        };
        // Checks all four triggers, so one left over from the previous state fails as well as a
        // missing one.
        auto only = [&](const char* expected) {
            for (const char* name : kTriggers)
                EXPECT_EQ(set(name), std::string(name) == expected) << name << " while " << expected;
        };

        // From here to the last check no frame is stepped, so the triggers are read just as the
        // transitions left them.
        ES::ExecuteEvents::Execute<ES::IPointerEnterHandler>(selectable->get_gameObject(),
                                                             Pointer(c, ES::PointerEventData::InputButton::Left),
                                                             ES::ExecuteEvents::get_pointerEnterHandler());
        only("Highlighted");
        ES::ExecuteEvents::Execute<ES::IPointerDownHandler>(selectable->get_gameObject(),
                                                            Pointer(c, ES::PointerEventData::InputButton::Left),
                                                            ES::ExecuteEvents::get_pointerDownHandler());
        only("Pressed");
        selectable->set_interactable(false);
        only("Disabled");
        // Without a controller the Animator is left alone.
        animator->SetRuntimeAnimatorController(nullptr);
        // This changes the state to show, so a selectable that still drove the Animator would
        // reset the Disabled trigger.
        selectable->set_interactable(true);
        only("Disabled");

        // Taken apart from the users down to what they use: the object with its Animator, then the
        // playable once it has let go of the controller, then the controller. A last frame runs
        // while the director module still exists.
        OrvanEngine::Object::DestroyImmediate(selectable->get_gameObject());
        playable->SetController(nullptr);
        GetDirectorModule().DestroyPlayable(playable);
        DestroyObject(&controller);
        scene.StepFrame();
        DestroyDirectorModule();
    }

    TEST_F(LayoutTest, NavigationScoresRotatesAndExplicitTargets)
    {
        const Controls c = NewControls();
        // The two candidates lie at offsets (100, 50) and (100, -50), mirror images about the line
        // pointing right, so neither scores better and only the order of enabling decides.
        const Ref<Selectable> from = AddControl<Selectable>(c, "from", Vector2(100.0f, 100.0f));
        const Ref<Selectable> first = AddControl<Selectable>(c, "first", Vector2(200.0f, 150.0f));
        const Ref<Selectable> second = AddControl<Selectable>(c, "second", Vector2(200.0f, 50.0f));
        EXPECT_EQ(from->FindSelectableRight(), first) << "equal scores: the earlier enabled";
        const Ref<Selectable> above = AddControl<Selectable>(c, "above", Vector2(100.0f, 250.0f));
        EXPECT_EQ(from->FindSelectableUp(), above);
        // Turned a quarter, its right points up.
        from->get_transform()->set_rotation(OrvanEngine::Quaternion::Euler(0.0f, 0.0f, 90.0f));
        EXPECT_EQ(from->FindSelectableRight(), above);
        // Turned back, so that the lookups below work with the original directions again.
        from->get_transform()->set_rotation(OrvanEngine::Quaternion::Euler(0.0f, 0.0f, 0.0f));

        Navigation navigation = Navigation::get_defaultNavigation();
        navigation.m_Mode = Navigation::Mode::Explicit;
        // Nothing lies to the left, and this target is in fact on the right, so a result can only
        // come from the explicit setting.
        navigation.m_SelectOnLeft = second;
        from->set_navigation(navigation);
        second->set_interactable(false);
        EXPECT_EQ(from->FindSelectableLeft(), second) << "explicit targets are taken as they are";
        second->get_gameObject()->SetActive(false);
        const Ref<ES::AxisEventData> move = ES::AxisEventData::New(c.system);
        move->moveDir = ES::MoveDirection::Left;
        // The lookup hands out the target whatever its state. It is the move that checks whether
        // the object is active before selecting it.
        from->OnMove(move);
        EXPECT_EQ(c.system->get_currentSelectedGameObject(), nullptr) << "an inactive target is not selected";
        second->get_gameObject()->SetActive(true);
        // The target is active again but still not interactable, and it is selected all the same.
        from->OnMove(move);
        EXPECT_EQ(c.system->get_currentSelectedGameObject(), second->get_gameObject());

        // Candidates still lie to the right and above, as the first checks showed, so an empty
        // result comes from the mode alone.
        navigation.m_Mode = Navigation::Mode::None;
        from->set_navigation(navigation);
        EXPECT_EQ(from->FindSelectableRight(), nullptr);
        EXPECT_EQ(from->FindSelectableUp(), nullptr);
    }
}
