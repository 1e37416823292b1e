// The dropdown over the default controls' hierarchy on an overlay canvas,
// and the default controls' factories: values and captions, template checks,
// the list's size, stacking and flips, the blocker, the fades on real time,
// and a canvas pass with nothing dirty allocating nothing.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"
#include "Scripts/EngineUI/UI/DefaultControls.h"
#include "Scripts/EngineUI/UI/Dropdown.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/ScrollRect.h"
#include "Scripts/EngineUI/UI/Slider.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <string>
#include <vector>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    namespace ES = OrvanEngine::EventSystems;
    using OrvanEngine::GameObject;

    namespace
    {
        // Fixture for the tests below. The constructor builds the event system and the canvas,
        // NewDropdown puts dropdowns on that canvas, and Frame moves time on. Value changes land
        // in the shared Events() list, so a test clears the list before it checks a later step.
        class DropdownTest : public LayoutTest
        {
        protected:
            DropdownTest()
            {
                // The built-in resources (the texts' default font) are among
                // the runtime statics the player builds at start.
                RunInitCallbacks();
                system = UiTestScene::NewObject("system")->AddComponent<ES::EventSystem>();
                // The 800 x 600 size is what the flip test's positions are measured against.
                root = NewRect("canvas", nullptr, Vector2(800.0f, 600.0f));
                root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            }

            // The default dropdown under the canvas with its lower left
            // corner at position.
            Ref<Dropdown> NewDropdown(Vector2 position)
            {
                // The factory returns an object without a parent, so it is attached to the canvas
                // before being placed.
                const Ref<GameObject> go = DefaultControls::CreateDropdown(DefaultControls::Resources{});
                DefaultControls::SetParentAndAlign(go, root->get_gameObject());
                const Ref<RectTransform> rect = go->GetComponent<RectTransform>();
                // With both anchors and the pivot at zero, the anchored position is the offset of
                // the dropdown's lower left corner from the canvas's. At (100, 300) the default
                // 160 x 30 control covers x 100 to 260 and y 300 to 330.
                rect->set_anchorMin(Vector2(0.0f, 0.0f));
                rect->set_anchorMax(Vector2(0.0f, 0.0f));
                rect->set_pivot(Vector2(0.0f, 0.0f));
                rect->set_anchoredPosition(position);
                const Ref<Dropdown> dropdown = go->GetComponent<Dropdown>();
                // Records each call as well as its value, so a repeated notification shows up as
                // an extra entry. Entries do not say which dropdown sent them.
                dropdown->get_onValueChanged()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<std::int32_t>>(
                    [](std::int32_t value) { Events().push_back("value:" + std::to_string(value)); }));
                return dropdown;
            }

            // Steps the scene by the given time, then runs the canvas pass explicitly. Tests that
            // wait for a fade pass a longer step than the default sixtieth of a second.
            void Frame(double seconds = 1.0 / 60.0)
            {
                scene.StepFrame(seconds);
                OrvanEngine::Canvas::SendWillRenderCanvases();
            }

            Ref<ES::EventSystem> system;
            Ref<RectTransform> root;
        };

        // Callers use the result without a check, so the component must sit on an object whose
        // transform is a RectTransform.
        Ref<RectTransform> RectOf(const Ref<OrvanEngine::Component>& component)
        {
            return OrvanEngine::CastAs<RectTransform>(component->get_transform());
        }
        // Null becomes an empty string, so comparisons made through this cannot tell a null text
        // from an empty one.
        std::string Str(const Scripting::StringRef& text) { return text == nullptr ? "" : Scripting::ToUTF8(text); }
    }

    TEST_F(DropdownTest, ValuesClampFireOnceAndCaptionsFollow)
    {
        const Ref<Dropdown> dropdown = NewDropdown(Vector2(100.0f, 300.0f));
        EXPECT_EQ(dropdown->get_options()->Count(), 3);
        EXPECT_EQ(Str(dropdown->get_captionText()->get_text()), Str((*dropdown->get_options())[0]->get_text()));
        // Three options give indices 0 to 2, so 7 is clamped to 2.
        dropdown->set_value(7);
        EXPECT_EQ(dropdown->get_value(), 2);
        // Setting the value it already has must not notify again, which is why one entry is
        // expected for two calls.
        dropdown->set_value(2);
        EXPECT_EQ(Events(), (std::vector<std::string>{"value:2"}));
        EXPECT_EQ(Str(dropdown->get_captionText()->get_text()), Str((*dropdown->get_options())[2]->get_text()));

        // A caption image follows the option's sprite.
        const Ref<RectTransform> imageRect = NewRect("caption image", RectOf(dropdown), Vector2(10.0f, 10.0f));
        imageRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<Image> image = imageRect->get_gameObject()->AddComponent<Image>();
        // Assigning the image refreshes it at once: the current option has no sprite, so the image
        // is switched off without a frame being stepped.
        dropdown->set_captionImage(image);
        EXPECT_FALSE(image->get_enabled()) << "no sprite";
        dropdown->ClearOptions();
        EXPECT_EQ(Str(dropdown->get_captionText()->get_text()), "");
        EXPECT_FALSE(image->get_enabled());
        // Drops the earlier "value:2", so that an empty list afterwards proves set_value sent
        // nothing.
        Events().clear();
        dropdown->set_value(1);
        EXPECT_TRUE(Events().empty()) << "no options";
        auto texts = Scripting::NewList<Scripting::StringRef>();
        texts->Add(Scripting::NewString("one"));
        // No set_value follows, so the caption can only change because adding options refreshes
        // it.
        dropdown->AddOptions(texts);
        EXPECT_EQ(Str(dropdown->get_captionText()->get_text()), "one");
    }

    TEST_F(DropdownTest, TheListStacksItsOptionsAndCloses)
    {
        const Ref<Dropdown> dropdown = NewDropdown(Vector2(100.0f, 300.0f));
        // Edits the dropdown's own option list in place before Show reads it. Two rows are few
        // enough for the list to shrink to its content.
        dropdown->get_options()->RemoveAt(2);
        dropdown->Show();
        ASSERT_NE(dropdown->m_Dropdown, nullptr);
        ASSERT_NE(dropdown->m_Blocker, nullptr);
        // Kept so that a later Show can be checked against this very object, not just against
        // null.
        const Ref<GameObject> list = dropdown->m_Dropdown;
        // The list is an object of its own; the template is inactive again once Show returns.
        EXPECT_FALSE(dropdown->get_template()->get_gameObject()->get_activeSelf());
        ASSERT_EQ(dropdown->m_Items->Count(), 2);
        // The rows' common parent is the content, whose height is 2 * 20 + 2 * 4 = 48.
        const Ref<RectTransform> content = OrvanEngine::CastAs<RectTransform>((*dropdown->m_Items)[0]->get_rectTransform()->get_parent());
        EXPECT_FLOAT_EQ(content->get_rect().height, 48.0f) << "two rows of 20 and 4 above and below";
        EXPECT_FLOAT_EQ(RectOf(Ref<OrvanEngine::Component>(list->get_transform()))->get_rect().height, 48.0f)
            << "shrunk to its content";
        // In option order from the top; the current option's toggle is on.
        const Ref<DropdownItem> first = (*dropdown->m_Items)[0];
        const Ref<DropdownItem> second = (*dropdown->m_Items)[1];
        // Y points up, so the earlier option has the larger y.
        EXPECT_GT(first->get_rectTransform()->get_anchoredPosition().y, second->get_rectTransform()->get_anchoredPosition().y);
        EXPECT_TRUE(first->get_toggle()->get_isOn());
        EXPECT_FALSE(second->get_toggle()->get_isOn());
        EXPECT_EQ(Str(first->get_text()->get_text()), Str((*dropdown->get_options())[0]->get_text()));
        // Links are checked in both directions: down from the first row reaches the second, and up
        // from the second returns to the first. The cast is there because navigation stores its
        // targets as Selectable.
        EXPECT_EQ(first->get_toggle()->get_navigation().m_SelectOnDown.Get(), static_cast<Selectable*>(second->get_toggle().Get()));
        EXPECT_EQ(second->get_toggle()->get_navigation().m_SelectOnUp.Get(), static_cast<Selectable*>(first->get_toggle().Get()));
        const Ref<OrvanEngine::Canvas> listCanvas = list->GetComponent<OrvanEngine::Canvas>();
        EXPECT_EQ(listCanvas->get_sortingOrder(), 30000);
        // One below the list's order, so the blocker lies under the list but over canvases with
        // lower orders.
        EXPECT_EQ(dropdown->m_Blocker->GetComponent<OrvanEngine::Canvas>()->get_sortingOrder(), 29999);

        // The blocker closes it without an event; a second Show during the
        // fade-out does nothing; the list goes after 0.15 s of real time.
        Events().clear();
        const Ref<ES::PointerEventData> click = ES::PointerEventData::New(system);
        click->button = ES::PointerEventData::InputButton::Left;
        // Sent straight to the blocker's click handler, with no input module or ray cast, so this
        // tests the reaction to a click and not the hit test.
        ES::ExecuteEvents::Execute<ES::IPointerClickHandler>(dropdown->m_Blocker, click,
                                                             ES::ExecuteEvents::get_pointerClickHandler());
        EXPECT_TRUE(Events().empty());
        // The blocker is dropped as soon as closing starts, while m_Dropdown stays set until the
        // fade ends.
        EXPECT_EQ(dropdown->m_Blocker, nullptr);
        dropdown->Show();
        EXPECT_EQ(dropdown->m_Dropdown, list) << "still fading out";
        // 0.1 s is short of the 0.15 s delay, so the list is still there. The two frames after it
        // bring the total to 0.3 s, well past the delay.
        Frame(0.1);
        EXPECT_NE(dropdown->m_Dropdown, nullptr);
        Frame(0.1);
        Frame(0.1);
        EXPECT_EQ(dropdown->m_Dropdown, nullptr);

        // Choosing the second option sets the value and closes the list.
        dropdown->Show();
        ASSERT_EQ(dropdown->m_Items->Count(), 2);
        // The first option is current, so clicking the second row is a real change and sends one
        // event. Events() was last cleared before the blocker's click, which added nothing.
        ES::ExecuteEvents::Execute<ES::IPointerClickHandler>((*dropdown->m_Items)[1]->get_gameObject(), click,
                                                             ES::ExecuteEvents::get_pointerClickHandler());
        EXPECT_EQ(dropdown->get_value(), 1);
        EXPECT_EQ(Events(), (std::vector<std::string>{"value:1"}));
        EXPECT_EQ(dropdown->m_Blocker, nullptr);
    }

    TEST_F(DropdownTest, NearTheEdgesTheListFlips)
    {
        // A template opening below and to the right of its dropdown: near
        // the bottom it opens upwards, near the right edge to the left.
        struct Case
        {
            Vector2 position;
            // Expected result per axis; the two axes flip independently.
            bool flipsX, flipsY;
        };
        // The dropdown is 160 x 30, and its three rows need 3 * 20 + 8 = 68 units of height. From
        // y 300 the list ends at 232 and fits; from y 20 it would end at -48, so it flips up. From
        // x 600 the dropdown's right edge is at 760 and the list would reach 920, past 800, so it
        // flips left.
        for (const Case& c : {Case{Vector2(100.0f, 300.0f), false, false}, Case{Vector2(100.0f, 20.0f), false, true},
                              Case{Vector2(600.0f, 300.0f), true, false}})
        {
            const Ref<Dropdown> dropdown = NewDropdown(c.position);
            const Ref<RectTransform> templateRect = dropdown->get_template();
            // Anchored at the dropdown's lower right corner with the pivot at the list's upper
            // left, so the list hangs down and to the right of that corner. This must be set
            // before Show, which places the list from the template.
            templateRect->set_anchorMin(Vector2(1.0f, 0.0f));
            templateRect->set_anchorMax(Vector2(1.0f, 0.0f));
            templateRect->set_pivot(Vector2(0.0f, 1.0f));
            templateRect->set_sizeDelta(Vector2(160.0f, 150.0f));
            dropdown->Show();
            ASSERT_NE(dropdown->m_Dropdown, nullptr);
            const Ref<RectTransform> list = dropdown->m_Dropdown->GetComponent<RectTransform>();
            const Vector2 pivot = list->get_pivot();
            // A flip swaps the pivot between 0 and 1 on that axis: x goes from 0 to 1, y from 1 to
            // 0.
            EXPECT_FLOAT_EQ(pivot.x, c.flipsX ? 1.0f : 0.0f) << c.position.x << "," << c.position.y;
            EXPECT_FLOAT_EQ(pivot.y, c.flipsY ? 0.0f : 1.0f) << c.position.x << "," << c.position.y;
            if (c.flipsX)
            {
                // The anchor flips with the pivot. For the dropdown at x 600 the list then spans
                // 440 to 600 instead of 760 to 920.
                EXPECT_FLOAT_EQ(list->get_anchorMin().x, 0.0f) << "anchored to the dropdown's left edge";
            }
            // Inside the canvas once flipped.
            auto corners = Scripting::ArrayRef<OrvanEngine::Vector3>::New(4);
            list->GetWorldCorners(corners);
            const Rect canvasRect = root->get_rect();
            for (int i = 0; i < 4; ++i)
            {
                // World corners are brought into the canvas's local space, where its rect is
                // defined. Only the bottom and right limits are checked, as those are the ones an
                // unflipped list would cross; 0.01 allows for rounding.
                const OrvanEngine::Vector3 local = root->InverseTransformPoint(corners[i]);
                EXPECT_GE(local.y, canvasRect.get_yMin() - 0.01f) << c.position.y;
                EXPECT_LE(local.x, canvasRect.get_xMax() + 0.01f) << c.position.x;
            }
            // Destroyed immediately because the loop steps no frame, so the next case starts
            // without this dropdown.
            OrvanEngine::Object::DestroyImmediate(dropdown->get_gameObject());
        }
    }

    TEST_F(DropdownTest, BadTemplatesAreRefusedAndAnInactiveHideLeavesNoList)
    {
        const Ref<Dropdown> dropdown = NewDropdown(Vector2(100.0f, 300.0f));
        // The item's toggle moved onto the template object itself.
        const Ref<GameObject> templateObject = dropdown->get_template()->get_gameObject();
        // The template is inactive, so the search has to include inactive objects to find the
        // toggle.
        const Ref<Toggle> itemToggle = templateObject->GetComponentInChildren<Toggle>(true);
        OrvanEngine::Object::DestroyImmediate(itemToggle);
        templateObject->AddComponent<Toggle>();
        {
            // Captures only what Show logs, up to the end of this block.
            ScopedLogCapture log;
            dropdown->Show();
            EXPECT_EQ(dropdown->m_Dropdown, nullptr);
            // Asserted, since the next line reads entry 0. Exactly one message is expected, and
            // only the word "template" in it is checked.
            ASSERT_EQ(log.GetEntries().size(), 1u);
            EXPECT_NE(log.GetEntries()[0].message.find("template"), std::string::npos);
        }
        // A refused template is left inactive too, so it does not appear on the canvas.
        EXPECT_FALSE(templateObject->get_activeSelf());

        // Hidden while inactive, then enabled again: it opens.
        const Ref<Dropdown> other = NewDropdown(Vector2(300.0f, 300.0f));
        other->Show();
        ASSERT_NE(other->m_Dropdown, nullptr);
        other->get_gameObject()->SetActive(false);
        // No frame is stepped before the check, so the reference must already be null here, unlike
        // the fading close of an active dropdown.
        other->Hide();
        EXPECT_EQ(other->m_Dropdown, nullptr);
        other->get_gameObject()->SetActive(true);
        Frame();
        // Show does nothing while m_Dropdown is still set, so a reference left over from the
        // inactive Hide would keep this dropdown from opening again.
        other->Show();
        EXPECT_NE(other->m_Dropdown, nullptr);
    }

    TEST_F(DropdownTest, FactoriesBuildTheirHierarchiesWithTheirSizesAndLayers)
    {
        using Factory = Ref<GameObject> (*)(DefaultControls::Resources);
        struct Case
        {
            Factory factory;
            Vector2 size;
        };
        const Case kCases[] = {
            {&DefaultControls::CreatePanel, Vector2(0.0f, 0.0f)},  {&DefaultControls::CreateButton, Vector2(160.0f, 30.0f)},
            {&DefaultControls::CreateText, Vector2(160.0f, 30.0f)}, {&DefaultControls::CreateImage, Vector2(100.0f, 100.0f)},
            {&DefaultControls::CreateRawImage, Vector2(100.0f, 100.0f)}, {&DefaultControls::CreateSlider, Vector2(160.0f, 20.0f)},
            {&DefaultControls::CreateScrollbar, Vector2(160.0f, 20.0f)}, {&DefaultControls::CreateToggle, Vector2(160.0f, 20.0f)},
            {&DefaultControls::CreateInputField, Vector2(160.0f, 30.0f)}, {&DefaultControls::CreateDropdown, Vector2(160.0f, 30.0f)},
            {&DefaultControls::CreateScrollView, Vector2(200.0f, 200.0f)},
        };
        // Set before any control is attached, because SetParentAndAlign hands the parent's layer
        // down to the control and its descendants.
        root->get_gameObject()->set_layer(5);
        for (const Case& c : kCases)
        {
            // Null sprites throughout.
            const Ref<GameObject> go = c.factory(DefaultControls::Resources{});
            const std::string name = Str(go->get_name());
            // Checked before attaching: a factory leaves the new control without a parent.
            EXPECT_EQ(go->get_transform()->get_parent(), nullptr) << name;
            EXPECT_EQ(go->GetComponent<RectTransform>()->get_sizeDelta(), c.size) << name;
            DefaultControls::SetParentAndAlign(go, root->get_gameObject());
            // Includes inactive objects, so parts such as the dropdown's template must take the
            // layer as well.
            const auto all = go->GetComponentsInChildren<RectTransform>(true);
            for (std::int32_t i = 0; i < all.Length(); ++i)
                EXPECT_EQ(all[i]->get_gameObject()->get_layer(), 5) << name << " " << Str(all[i]->get_gameObject()->get_name());
            // Controls without a Selectable on their root object skip the colour checks.
            if (const Ref<Selectable> selectable = go->GetComponent<Selectable>(); selectable != nullptr)
            {
                const ColorBlock colors = selectable->get_colors();
                EXPECT_FLOAT_EQ(colors.m_HighlightedColor.r, 0.882f) << name;
                EXPECT_FLOAT_EQ(colors.m_PressedColor.r, 0.698f) << name;
                EXPECT_FLOAT_EQ(colors.m_DisabledColor.r, 0.521f) << name;
            }
        }
        // The button and toggle show their own names; the scroll view's bars
        // hide and take room.
        const Ref<GameObject> button = DefaultControls::CreateButton(DefaultControls::Resources{});
        EXPECT_EQ(Str(button->GetComponentInChildren<Text>()->get_text()), Str(button->get_name()));
        const Ref<GameObject> scrollView = DefaultControls::CreateScrollView(DefaultControls::Resources{});
        const Ref<ScrollRect> scroll = scrollView->GetComponent<ScrollRect>();
        EXPECT_EQ(scroll->get_verticalScrollbarVisibility(), ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        EXPECT_EQ(scroll->get_verticalScrollbar()->get_direction(), Scrollbar::Direction::BottomToTop);
        const Ref<GameObject> input = DefaultControls::CreateInputField(DefaultControls::Resources{});
        const Ref<InputField> field = input->GetComponent<InputField>();
        // The factory has to connect the field to its text and placeholder children itself;
        // creating the children alone would leave these null.
        EXPECT_NE(field->get_textComponent(), nullptr);
        EXPECT_NE(field->get_placeholder(), nullptr);

        // Built and drawn once, a canvas pass with nothing dirty allocates
        // no managed memory.
        Frame();
        Frame();
        // Counted after two full frames, so the first build of the controls, still attached to the
        // canvas from the loop, is left out. The passes are then called directly, which keeps any
        // allocation made by stepping the scene out of the comparison.
        const std::uint64_t before = GetScriptingAllocationCount();
        OrvanEngine::Canvas::SendWillRenderCanvases();
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_EQ(GetScriptingAllocationCount(), before);
    }
}
