// The mixer's knob: its value, dial angle and handlers, the three drag
// modes, its start on a scene object, and a drag delivered by the event
// camera from an injected touch.

#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <cmath>
#include <limits>

using namespace MixerTests;
using AppScripts::RotaryKnob;

namespace
{
    class KnobTest : public MixerTest
    {
    protected:
        // A started knob whose handlers count into changes.
        Ref<RotaryKnob> Started(std::int32_t mode = 0)
        {
            Ref<RotaryKnob> knob = Knob(scene.panel->get_gameObject(), 0.0f, 0.0f);
            knob->inputMode = mode;
            int* counter = &changes;
            EventDelegate::Add(knob->onChange,
                               Scripting::NewClosureDelegate<EventDelegate::Handler>([counter] { ++*counter; }));
            Frames(1);
            changes = 0;
            return knob;
        }

        int changes = 0;
    };

    // The dial's rotation about z, in degrees, read back from its quaternion.
    float DialDegrees(const Ref<RotaryKnob>& knob)
    {
        const OrvanEngine::Quaternion q = knob->dial->get_transform()->get_localRotation();
        return float(2.0 * std::atan2(double(q.z), double(q.w)) * 57.29577951308232);
    }
}

TEST_F(KnobTest, SetValueClampsTurnsTheDialAndRunsTheHandlersEveryTime)
{
    Ref<RotaryKnob> knob = Started();
    struct Case
    {
        const char* name;
        float in, value, angle;
    };
    constexpr Case kCases[] = {
        {"below the range", -1.0f, 0.0f, -135.0f},
        {"above the range", 2.0f, 1.0f, 135.0f},
        {"middle", 0.5f, 0.5f, 0.0f},
        {"the same again", 0.5f, 0.5f, 0.0f},
    };
    int expected = 0;
    for (const Case& c : kCases)
    {
        knob->SetValue(c.in);
        EXPECT_EQ(knob->GetValue(), c.value) << c.name;
        EXPECT_FLOAT_EQ(knob->GetAngle(), c.angle) << c.name;
        // The dial turns the other way round: value 1 is clockwise.
        EXPECT_NEAR(DialDegrees(knob), -c.angle, 1e-3f) << c.name;
        EXPECT_EQ(changes, ++expected) << c.name;
    }

    // A value that is no number is refused once, loudly, and runs nothing.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        knob->SetValue(bad);
    EXPECT_EQ(knob->GetValue(), 0.5f);
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(Logged(RotaryKnob::kNotFiniteWarning), 2);
}

TEST_F(KnobTest, DragModes)
{
    struct Step
    {
        bool press;
        float dx, dy;
    };
    struct Case
    {
        const char* name;
        std::int32_t mode;
        float start;
        Step steps[2];
        float value;
    };
    const Case kCases[] = {
        // Linear modes: 200 units sweep the range; the other axis is ignored.
        {"vertical ignores dx", 0, 0.2f, {{true, 50.0f, 0.0f}, {false, 0.0f, 20.0f}}, 0.3f},
        {"horizontal ignores dy", 1, 0.2f, {{true, 0.0f, 50.0f}, {false, 20.0f, 0.0f}}, 0.3f},
        {"an unknown mode drags vertically", 7, 0.2f, {{true, 50.0f, 0.0f}, {false, 0.0f, -20.0f}}, 0.1f},
        // Around the knob: the direction of the whole movement since the
        // press, from straight up.
        {"straight up is the middle", 2, 0.0f, {{true, 0.0f, 10.0f}, {false, 0.0f, 0.0f}}, 0.5f},
        {"down-right is the top", 2, 0.0f, {{true, 0.0f, 10.0f}, {true, 10.0f, -10.0f}}, 1.0f},
        {"down-left is the bottom", 2, 0.5f, {{true, 0.0f, 10.0f}, {true, -10.0f, -10.0f}}, 0.0f},
        // Without a new press the vector keeps adding: (0, 10) + (10, -10)
        // points right, 90 degrees.
        {"no press keeps the vector", 2, 0.0f, {{true, 0.0f, 10.0f}, {false, 10.0f, -10.0f}}, 225.0f / 270.0f},
    };
    for (const Case& c : kCases)
    {
        Ref<RotaryKnob> knob = Started(c.mode);
        knob->SetValue(c.start);
        for (const Step& step : c.steps)
        {
            knob->OnPress(step.press);
            knob->OnDrag(OrvanEngine::Vector2(step.dx, step.dy));
        }
        EXPECT_NEAR(knob->GetValue(), c.value, 1e-6f) << c.name;
        EXPECT_EQ(changes, 3) << c.name << ": one run per set and per drag";
    }
}

TEST_F(KnobTest, StartSizesItsColliderAndAppliesTheStartValue)
{
    struct Case
    {
        const char* name;
        std::int32_t dialWidth;
        float scale;
        bool ownCollider;
        float radius;
    };
    constexpr Case kCases[] = {
        {"a 100-pixel dial", 100, 1.0f, false, 50.0f},
        {"a scaled hit area", 60, 1.5f, false, 45.0f},
        {"a collider of its own is kept", 100, 1.0f, true, 50.0f},
    };
    for (const Case& c : kCases)
    {
        Ref<RotaryKnob> knob = Knob(scene.panel->get_gameObject(), 0.0f, 0.0f, c.dialWidth);
        knob->colliderScale = c.scale;
        knob->startValue = 0.25f;
        if (c.ownCollider)
            knob->get_gameObject()->AddComponent<OrvanEngine::SphereCollider>();
        int runs = 0;
        int* counter = &runs;
        EventDelegate::Add(knob->onChange,
                           Scripting::NewClosureDelegate<EventDelegate::Handler>([counter] { ++*counter; }));
        Frames(1);

        const auto spheres = knob->get_gameObject()->GetComponents<OrvanEngine::SphereCollider>();
        ASSERT_EQ(spheres.Length(), 1) << c.name;
        EXPECT_FLOAT_EQ(ResolveScriptingReceiver<SphereCollider>(spheres[0].Get())->GetRadius(), c.radius) << c.name;
        EXPECT_EQ(knob->GetValue(), 0.25f) << c.name;
        EXPECT_EQ(runs, 1) << c.name << ": the start value reaches the handlers";

        knob->SetValue(0.9f);
        knob->ResetValue();
        EXPECT_EQ(knob->GetValue(), 0.25f) << c.name;
        knob->SetValue(0.9f);
        knob->ResetToDefault();
        EXPECT_EQ(knob->GetValue(), 0.25f) << c.name;
        EXPECT_EQ(runs, 5) << c.name;
    }
}

TEST_F(KnobTest, AFingerDraggedUpOverTheKnobTurnsItUp)
{
    Ref<RotaryKnob> knob = Started();
    knob->SetValue(0.5f);
    Drag(knob->get_gameObject(), 0.0f, 60.0f);
    EXPECT_GT(knob->GetValue(), 0.5f);
    EXPECT_GT(changes, 1);

    // Mode 2 starts over from each press: a new finger moving right from
    // the centre lands on 90 degrees, whatever the drag before it.
    knob->inputMode = 2;
    Drag(knob->get_gameObject(), 80.0f, 0.0f);
    EXPECT_NEAR(knob->GetValue(), 225.0f / 270.0f, 1e-3f);
}
