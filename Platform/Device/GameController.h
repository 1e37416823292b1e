#pragma once
// Stand-in for the device's game-controller framework. The framework is
// missing by default (the lookup of its controller class answers false);
// tests make it present and connect scripted controllers: extended or
// standard gamepads, with or without motion, whose pause button calls the
// installed handler. Main thread.

#include "Platform/Device/MotionSensors.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct GCControllerButtonInput
{
    bool pressed = false;
    float value = 0.0f;
    bool isPressed() const { return pressed; }
    // Pressed fully, or released.
    void set(bool down)
    {
        pressed = down;
        value = down ? 1.0f : 0.0f;
    }
};

struct GCControllerAxisInput
{
    float value = 0.0f;
};

struct GCControllerDirectionPad
{
    GCControllerAxisInput xAxis;
    GCControllerAxisInput yAxis;
    GCControllerButtonInput up;
    GCControllerButtonInput down;
    GCControllerButtonInput left;
    GCControllerButtonInput right;
};

struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA;
    GCControllerButtonInput buttonB;
    GCControllerButtonInput buttonX;
    GCControllerButtonInput buttonY;
    GCControllerButtonInput leftShoulder;
    GCControllerButtonInput rightShoulder;
};

struct GCExtendedGamepad : GCGamepad
{
    GCControllerDirectionPad leftThumbstick;
    GCControllerDirectionPad rightThumbstick;
    GCControllerButtonInput leftTrigger;
    GCControllerButtonInput rightTrigger;
};

struct GCMotion
{
    CMAcceleration gravity;
    CMAcceleration userAcceleration;
    CMRotationRate rotationRate;
    CMQuaternion attitude;
};

class GCController
{
public:
    std::optional<GCExtendedGamepad> extendedGamepad;
    std::optional<GCGamepad> gamepad;
    std::optional<GCMotion> motion;
    std::function<void(GCController&)> controllerPausedHandler;

    // The connected controllers, in connection order.
    static const std::vector<std::shared_ptr<GCController>>& controllers();
};

// Whether the framework bundle loads and its controller class answers the
// controller list.
bool GameControllerFrameworkAvailable();

class FakeGameControllers
{
public:
    static void setFrameworkPresent(bool present);
    static std::shared_ptr<GCController> connectExtended();
    static std::shared_ptr<GCController> connectStandard();
    // The pause button of the controller at that index: its handler runs.
    static void pressPause(std::size_t index);
    // No framework, no controllers.
    static void reset();
};
