// The slider handler over stand-in GUI natives and a fake calendar clock:
// paging on the trough with its repeat timing, the minimum thumb hit zone,
// dragging, reversed ranges and missing styles.

#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/GUI/SliderHandler.h"
#include "Scripts/EngineApi/GUI/Tests/GUITestNatives.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    constexpr std::int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kRepaint = 7, kLayout = 8;
    constexpr std::int32_t kId = 42;

    class SliderHandlerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            GUITestNatives::Reset();
            Event::Internal_MakeMasterEventCurrent(0);
            m_Slider = OrvanEngine::GUIStyle::New();
            m_Thumb = OrvanEngine::GUIStyle::New();
        }

        ::GUIStyle& Native(const Ref<OrvanEngine::GUIStyle>& style) { return *reinterpret_cast<::GUIStyle*>(style->m_Ptr.m_Value); }

        // One event of the given type at mouse x (y inside the bar), then
        // Handle of a fresh handler, as the GUI's slider function does.
        float Send(std::int32_t type, float mouseX, float value, float size, float start, float end, float width)
        {
            InputEvent& record = GUITestNatives::RecordOf(Event::get_current().Get());
            record.type = type;
            record.mousePosition = Vector2f(mouseX, 10.0f);
            GUITestNatives::Refresh(record);
            SliderHandler handler{};
            handler.Construct(Rect(0.0f, 0.0f, width, 20.0f), value, size, start, end, m_Slider, m_Thumb, true, kId);
            return handler.Handle();
        }

        void AdvanceClock(std::uint64_t milliseconds) { GUITestNatives::Get().clockMs += milliseconds; }

        Ref<OrvanEngine::GUIStyle> m_Slider;
        Ref<OrvanEngine::GUIStyle> m_Thumb;
    };
}

TEST_F(SliderHandlerTest, TroughPressPagesNineTowardThePressThenRepeatsOnTheFakeClock)
{
    // A scroll bar over 0 to 100 showing 10: 1.1 pixels a unit, the thumb
    // 11 pixels wide at the start.
    float value = Send(kMouseDown, 80.0f, 0.0f, 10.0f, 0.0f, 100.0f, 110.0f);
    EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(GUIUtility::get_hotControl(), kId);
    EXPECT_EQ(GUI::get_scrollTrackSide(), 1);
    EXPECT_EQ(GUITestNatives::RecordOf(Event::get_current().Get()).type, 12) << "the press is used";

    struct Step
    {
        std::uint64_t afterMs;
        float expected;
    };
    // Held down: the first repeat after 250 ms, then every 30 ms.
    const Step steps[] = {{100, 9.0f}, {150, 18.0f}, {20, 18.0f}, {10, 27.0f}, {29, 27.0f}, {1, 36.0f}};
    for (const Step& step : steps)
    {
        AdvanceClock(step.afterMs);
        value = Send(kRepaint, 80.0f, value, 10.0f, 0.0f, 100.0f, 110.0f);
        EXPECT_EQ(value, step.expected) << "after " << step.afterMs;
    }
    EXPECT_EQ(GUITestNatives::Get().repaintRequests, 6);

    // Once the thumb reaches the pointer, the repeat stops and the bar lets
    // go of the mouse.
    AdvanceClock(30);
    value = Send(kRepaint, 80.0f, 70.0f, 10.0f, 0.0f, 100.0f, 110.0f);
    EXPECT_EQ(value, 70.0f);
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);

    // A press below the thumb pages down, to the minimum at most.
    EXPECT_EQ(Send(kMouseDown, 5.0f, 50.0f, 10.0f, 0.0f, 100.0f, 110.0f), 41.0f);
    EXPECT_EQ(GUI::get_scrollTrackSide(), -1);
    EXPECT_EQ(Send(kMouseDown, 0.5f, 5.0f, 10.0f, 0.0f, 100.0f, 110.0f), 0.0f);
}

TEST_F(SliderHandlerTest, AFourPixelThumbIsHitWithinTwelvePixelsAndDrags)
{
    Native(m_Thumb).m_FixedWidth = 4.0f;
    // A plain slider over 0 to 100 in 104 pixels: one pixel a unit, the
    // thumb at [50, 54) for the value 50.
    EXPECT_EQ(Send(kMouseDown, 47.0f, 50.0f, 0.0f, 0.0f, 100.0f, 104.0f), 50.0f) << "inside the widened zone";
    EXPECT_EQ(Send(kMouseDrag, 57.0f, 50.0f, 0.0f, 0.0f, 100.0f, 104.0f), 60.0f);
    EXPECT_EQ(Send(kMouseUp, 57.0f, 60.0f, 0.0f, 0.0f, 100.0f, 104.0f), 60.0f);
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    EXPECT_EQ(Send(kMouseDrag, 70.0f, 60.0f, 0.0f, 0.0f, 100.0f, 104.0f), 60.0f) << "no drag without the hot control";

    // Just outside the zone: the thumb centres on the pointer.
    EXPECT_EQ(Send(kMouseDown, 45.0f, 50.0f, 0.0f, 0.0f, 100.0f, 104.0f), 43.0f);
    EXPECT_EQ(Send(kMouseDown, 200.0f, 50.0f, 0.0f, 0.0f, 100.0f, 104.0f), 50.0f) << "outside the slider";
}

TEST_F(SliderHandlerTest, ReversedRangesMirrorTheThumbAndNegatePageSteps)
{
    // 100 down to 0: the value 50 puts the 11-pixel thumb at [44, 55).
    EXPECT_EQ(Send(kMouseDown, 80.0f, 50.0f, 10.0f, 100.0f, 0.0f, 110.0f), 41.0f);
    EXPECT_EQ(Send(kMouseDown, 10.0f, 50.0f, 10.0f, 100.0f, 0.0f, 110.0f), 59.0f);
    EXPECT_EQ(Send(kMouseDown, 50.0f, 50.0f, 10.0f, 100.0f, 0.0f, 110.0f), 50.0f) << "on the thumb";
}

TEST_F(SliderHandlerTest, EmptySlidersAndMissingStylesKeepTheirValue)
{
    GUITestNatives::Get().drawn.clear();
    EXPECT_EQ(Send(kMouseDown, 5.0f, 3.0f, 0.0f, 7.0f, 7.0f, 110.0f), 3.0f);
    EXPECT_EQ(Send(kRepaint, 5.0f, 3.0f, 0.0f, 7.0f, 7.0f, 110.0f), 3.0f);
    EXPECT_EQ(GUITestNatives::Get().drawn, (std::vector<const ::GUIStyle*>{&Native(m_Slider)})) << "background only";
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);

    m_Thumb = nullptr;
    for (std::int32_t type : {kMouseDown, kMouseDrag, kMouseUp, kRepaint, kLayout})
        EXPECT_EQ(Send(type, 80.0f, 12.0f, 10.0f, 0.0f, 100.0f, 110.0f), 12.0f) << type;
}
