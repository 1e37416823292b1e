#pragma once
// What the level-of-detail, halo, flare and projector tests share: a clock
// stepped by hand, a screen for the cameras and a camera on its own game
// object.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cmath>
#include <cstdint>

// The engine clock, advanced only by the test.
class SteppedTestClock
{
public:
    void Install()
    {
        SetTimeSinceStartupClock(&Read, this);
        (void)GetTimeSinceStartup();
    }
    static void Uninstall() { SetTimeSinceStartupClock(nullptr, nullptr); }
    void Advance(double seconds) { m_Nanoseconds += std::uint64_t(std::llround(seconds * 1e9)); }

private:
    static std::uint64_t Read(void* userData) { return static_cast<SteppedTestClock*>(userData)->m_Nanoseconds; }
    std::uint64_t m_Nanoseconds = 1000000000;
};

template <int Width, int Height>
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return Width; }
    int GetHeight() const override { return Height; }
};

// A camera at the position, looking along +z (or straight down), enabled.
inline Camera& MakeTestCamera(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), bool lookDown = false)
{
    GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
    Transform& transform = *gameObject.QueryTransform();
    transform.SetPosition(position);
    if (lookDown)
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 3.14159265f * 0.5f));
    return *gameObject.QueryComponent<Camera>();
}
