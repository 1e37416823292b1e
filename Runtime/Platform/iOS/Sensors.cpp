/*
 * Gathers motion, controller and location input in file-level state. StartMotionSensors creates
 * the motion manager and its queue; accelerometer samples then arrive on that queue, while
 * ReadMotionSensors pulls gyro and device motion into the state GetMotionState returns.
 * PollGameControllers pushes buttons and axes to the input manager, and the location delegate's
 * callbacks store the latest values for the getters. The device's own vectors, attitude and
 * headings are turned to the content orientation before they are stored or passed on. Gyro
 * settings are read when the sensors start, so they have to be set before that.
 */
#include "Runtime/Platform/iOS/Sensors.h"

#include "Platform/Device/GameController.h"
#include "Platform/Device/MotionSensors.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
std::unique_ptr<CMMotionManager> s_MotionManager;
std::unique_ptr<NSOperationQueue> s_MotionQueue;
// Changing this or the interval does not touch a running manager; the next start call applies
// them.
bool s_UseGyroscope = false;
const bool s_CompensateOrientation = true;
float s_GyroUpdateInterval = 0.0f;
MotionState s_Motion;

int s_LocationStatus = kLocationServiceStopped;
int s_HeadingStatus = kLocationServiceStopped;
LocationInfo s_Location;
HeadingInfo s_Heading;

bool s_ControllersLookedUp = false;
bool s_ControllerClass = false;
// Codes for the button names without a joystick number, which stand for the button on whichever
// controller.
int s_ButtonKeyCodes[BTN_COUNT] = {};
// True when at least one report since the start of the latest poll had the button pressed.
bool s_ButtonPressed[BTN_COUNT] = {};
constexpr int kPausableControllers = 4;
// Changed by a controller's pause handler and consumed by the next poll; the index is the
// controller's position in the list.
bool s_PausePressed[kPausableControllers] = {};

// Without a screen manager the answer is portrait, for which the compensation changes nothing.
int ContentOrientation()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetScreenOrientation() : kOrientationPortrait;
}

// Turns x and y only: z points out of the screen and is the same in each orientation.
void Compensate(Vector3f& v)
{
    if (s_CompensateOrientation)
        CompensateForOrientation(ContentOrientation(), v.x, v.y);
}

Vector3f ToVector(double x, double y, double z)
{
    return Vector3f(float(x), float(y), float(z));
}

// Runs on the motion queue, once per sample.
void OnAccelerometerSample(const CMAccelerometerData& data)
{
    Vector3f acceleration = ToVector(data.acceleration.x, data.acceleration.y, data.acceleration.z);
    Compensate(acceleration);
    AddAccelerometerSample(acceleration.x, acceleration.y, acceleration.z, data.timestamp);
}

// Code 0 is dropped along with codes out of range, so a button that has no key code changes no
// key.
void SetKey(int code, bool pressed)
{
    InputManager* input = GetInputManager();
    if (input != nullptr && code > 0 && code < kKeyCodeCount)
        input->SetKeyState(code, pressed);
}

void SetAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxis(joystick, axis, value);
}

// A button also drives the axis of the same number, as 0 or 1: a trigger at 0.3 gives 1. The key
// follows isPressed and the axis follows value, so the two can differ for a light touch.
void Report(int joystick, int button, const GCControllerButtonInput& input)
{
    ReportAggregatedJoystickButton(joystick, button, input.isPressed());
    SetAxis(joystick, button, input.value != 0.0f ? 1.0f : 0.0f);
}

// Buttons shared by both gamepad profiles.
void ReportGamepadButtons(int joystick, const GCGamepad& pad)
{
    // Numbers 10 and 11 are left out here because they belong to the triggers, which only the
    // extended profile reports.
    Report(joystick, 4, pad.dpad.up);
    Report(joystick, 5, pad.dpad.right);
    Report(joystick, 6, pad.dpad.down);
    Report(joystick, 7, pad.dpad.left);
    Report(joystick, 14, pad.buttonA);
    Report(joystick, 13, pad.buttonB);
    Report(joystick, 12, pad.buttonY);
    Report(joystick, 15, pad.buttonX);
    Report(joystick, 8, pad.leftShoulder);
    Report(joystick, 9, pad.rightShoulder);
}

// Resolves the key codes once and keeps them until ResetSensorState clears the flag, which saves
// formatting and looking up the names at each poll.
void LookUpControllers()
{
    if (s_ControllersLookedUp)
        return;
    s_ControllersLookedUp = true;
    s_ControllerClass = GameControllerFrameworkAvailable();
    for (int i = 0; i < BTN_COUNT; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "joystick button %d", i);
        s_ButtonKeyCodes[i] = KeyNameToCode(name);
    }
}
} // namespace

void CompensateForOrientation(int orientation, float& x, float& y)
{
    // Both inputs are saved first because each result needs the other one: (1, 2) becomes (-2, 1)
    // in landscape left and (2, -1) in landscape right.
    const float ox = x;
    const float oy = y;
    switch (orientation)
    {
        case kOrientationPortraitUpsideDown:
            x = -ox;
            y = -oy;
            break;
        case kOrientationLandscapeLeft:
            x = -oy;
            y = ox;
            break;
        case kOrientationLandscapeRight:
            x = oy;
            y = -ox;
            break;
        default:
            break;
    }
}

float CompensateHeading(int orientation, float heading)
{
    float offset;
    switch (orientation)
    {
        case kOrientationPortraitUpsideDown:
            offset = -180.0f;
            break;
        case kOrientationLandscapeLeft:
            offset = -270.0f;
            break;
        case kOrientationLandscapeRight:
            offset = -90.0f;
            break;
        default:
            return heading;
    }
    // fmod keeps the sign of its first operand, so 360 is added to keep headings from 0 up
    // non-negative. Heading 10 in landscape left gives 10 + 360 - 270 = 100; heading 350 in
    // landscape right gives 620, which wraps to 260.
    return std::fmod(heading + 360.0f + offset, 360.0f);
}

void StartMotionSensorsWithFrequency(int frequency)
{
    if (s_MotionQueue == nullptr)
        s_MotionQueue = std::make_unique<NSOperationQueue>();
    // Remembered before the manager is made, because the accelerometer is started only along with
    // a new manager. A repeated start refreshes the gyro part but leaves the accelerometer as it
    // is until StopMotionSensors has run.
    const bool created = s_MotionManager == nullptr;
    if (created)
        s_MotionManager = std::make_unique<CMMotionManager>();

    // Runs at each start, so a second call after SetUseGyroscope(true) turns the gyro on for an
    // existing manager. Clearing the flag stops nothing; StopMotionSensors does that.
    if (s_UseGyroscope)
    {
        if (s_MotionManager->isGyroAvailable())
        {
            s_MotionManager->startGyroUpdates();
            s_MotionManager->setGyroUpdateInterval(s_GyroUpdateInterval);
        }
        if (s_MotionManager->isDeviceMotionAvailable())
        {
            s_MotionManager->startDeviceMotionUpdates();
            s_MotionManager->setDeviceMotionUpdateInterval(s_GyroUpdateInterval);
        }
    }

    // A frequency of 0 or less leaves the accelerometer off and keeps the division below valid; 50
    // gives an interval of 0.02 seconds.
    if (created && s_MotionManager->isAccelerometerAvailable() && frequency > 0)
    {
        s_MotionManager->startAccelerometerUpdatesToQueue(s_MotionQueue.get(), OnAccelerometerSample);
        s_MotionManager->setAccelerometerUpdateInterval(1.0 / frequency);
    }
}

void StartMotionSensors()
{
    // Without player settings the frequency is 0, so the manager is created but no accelerometer
    // updates are requested.
    StartMotionSensorsWithFrequency(GetPlayerSettingsRaw() != nullptr ? GetAccelerometerFrequency() : 0);
}

void StopMotionSensors()
{
    if (s_MotionManager != nullptr)
    {
        // Updates stop before the wait below, or new samples could keep filling the queue while it
        // drains.
        s_MotionManager->stopGyroUpdates();
        s_MotionManager->stopDeviceMotionUpdates();
        s_MotionManager->stopAccelerometerUpdates();
    }
    // The queue finishes its samples before the manager goes.
    if (s_MotionQueue != nullptr)
        s_MotionQueue->waitUntilAllOperationsAreFinished();
    s_MotionManager.reset();
    s_MotionQueue.reset();
}

// The queue stays owned here. The pointer is null before a start, and must not be kept across
// StopMotionSensors, which destroys the queue.
NSOperationQueue* GetMotionQueue()
{
    return s_MotionQueue.get();
}

void ReadMotionSensors()
{
    // Starting from a blank state makes a sensor without data read as its default instead of
    // repeating the previous values.
    s_Motion = MotionState{};
    if (s_MotionManager == nullptr)
        return;
    CMGyroData gyro;
    if (s_MotionManager->gyroData(gyro))
        s_Motion.rotationRate = ToVector(gyro.rotationRate.x, gyro.rotationRate.y, gyro.rotationRate.z);
    CMDeviceMotion motion;
    if (s_MotionManager->deviceMotion(motion))
    {
        s_Motion.attitude = Quaternionf(float(motion.attitude.x), float(motion.attitude.y), float(motion.attitude.z),
                                        float(motion.attitude.w));
        s_Motion.rotationRateUnbiased =
            ToVector(motion.rotationRate.x, motion.rotationRate.y, motion.rotationRate.z);
        s_Motion.userAcceleration =
            ToVector(motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z);
        s_Motion.gravity = ToVector(motion.gravity.x, motion.gravity.y, motion.gravity.z);
    }
    Compensate(s_Motion.rotationRate);
    Compensate(s_Motion.rotationRateUnbiased);
    Compensate(s_Motion.userAcceleration);
    Compensate(s_Motion.gravity);

    if (!s_CompensateOrientation)
        return;
    constexpr float kHalfRoot2 = 0.70710677f;
    // The attitude is turned by a quaternion about z, in x, y, z, w order, multiplied on the
    // right. Its z and w are the sine and cosine of half the angle: (1, 0) is a half turn,
    // (kHalfRoot2, -kHalfRoot2) is 270 degrees and (-kHalfRoot2, -kHalfRoot2) is equivalent to 90
    // degrees.
    switch (ContentOrientation())
    {
        case kOrientationPortraitUpsideDown:
            s_Motion.attitude = s_Motion.attitude * Quaternionf(0.0f, 0.0f, 1.0f, 0.0f);
            break;
        case kOrientationLandscapeLeft:
            s_Motion.attitude = s_Motion.attitude * Quaternionf(0.0f, 0.0f, kHalfRoot2, -kHalfRoot2);
            break;
        case kOrientationLandscapeRight:
            s_Motion.attitude = s_Motion.attitude * Quaternionf(0.0f, 0.0f, -kHalfRoot2, -kHalfRoot2);
            break;
        default:
            break;
    }
}

// The reference is to the shared state, which the next ReadMotionSensors overwrites; copy it to
// keep a reading.
const MotionState& GetMotionState()
{
    return s_Motion;
}

// False until the sensors have been started, even on a device with a gyro, because the question
// goes to the manager.
bool IsGyroAvailable()
{
    return s_MotionManager != nullptr && s_MotionManager->isGyroAvailable();
}

bool IsHeadingAvailable()
{
    return CLLocationManager::headingAvailable();
}

void SetUseGyroscope(bool enabled)
{
    s_UseGyroscope = enabled;
}

void SetGyroUpdateInterval(float seconds)
{
    s_GyroUpdateInterval = seconds;
}

// Sets the key of this joystick's own button at once, and adds the press to the state shared by
// all joysticks, which the poll sends at its end. With button 14 held on joystick 1 and free on
// joystick 2, the shared button 14 stays pressed.
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    if (button < 0 || button >= BTN_COUNT)
        return;
    char name[48];
    std::snprintf(name, sizeof name, "joystick %d button %d", joystick, button);
    SetKey(KeyNameToCode(name), pressed);
    s_ButtonPressed[button] = s_ButtonPressed[button] || pressed;
}

void PollGameControllers()
{
    LookUpControllers();
    // Reports can only add presses, so without this reset a released button would stay down in the
    // shared state.
    for (bool& pressed : s_ButtonPressed)
        pressed = false;
    if (s_ControllerClass)
    {
        const auto& controllers = GCController::controllers();
        for (std::size_t i = 0; i < controllers.size(); ++i)
        {
            GCController& controller = *controllers[i];
            // Joystick numbers start at 1: the controller at index 0 is "joystick 1".
            const int joystick = int(i) + 1;
            // A handler that is already set is left in place. The index is captured by value
            // because the handler runs after this loop variable is gone.
            if (!controller.controllerPausedHandler)
                controller.controllerPausedHandler = [index = i](GCController&) {
                    if (index < kPausableControllers)
                        s_PausePressed[index] = !s_PausePressed[index];
                };
            // The extended profile is tried first, so a controller offering both is reported once,
            // with its sticks and triggers.
            if (controller.extendedGamepad)
            {
                const GCExtendedGamepad& pad = *controller.extendedGamepad;
                SetAxis(joystick, 0, pad.leftThumbstick.xAxis.value);
                // The framework counts up as positive; the sign is flipped, so a stick pushed
                // fully up arrives as -1.
                SetAxis(joystick, 1, -pad.leftThumbstick.yAxis.value);
                SetAxis(joystick, 2, pad.rightThumbstick.xAxis.value);
                SetAxis(joystick, 3, -pad.rightThumbstick.yAxis.value);
                ReportGamepadButtons(joystick, pad);
                Report(joystick, 10, pad.leftTrigger);
                Report(joystick, 11, pad.rightTrigger);
            }
            else if (controller.gamepad)
            {
                const GCGamepad& pad = *controller.gamepad;
                SetAxis(joystick, 0, pad.dpad.xAxis.value);
                SetAxis(joystick, 1, -pad.dpad.yAxis.value);
                ReportGamepadButtons(joystick, pad);
            }
            if (controller.motion)
            {
                const GCMotion& motion = *controller.motion;
                // The order fixes the axis numbers: gravity 15 to 17, user acceleration 18 to 20,
                // rotation rate 21 to 23, attitude 24 to 27. These values are not turned to the
                // content orientation.
                const double values[13] = {motion.gravity.x,          motion.gravity.y,          motion.gravity.z,
                                           motion.userAcceleration.x, motion.userAcceleration.y, motion.userAcceleration.z,
                                           motion.rotationRate.x,     motion.rotationRate.y,     motion.rotationRate.z,
                                           motion.attitude.x,         motion.attitude.y,         motion.attitude.z,
                                           motion.attitude.w};
                for (int axis = 0; axis < 13; ++axis)
                    SetAxis(joystick, 15 + axis, float(values[axis]));
            }
            // One pause press gives one press in this poll.
            bool paused = false;
            // Controllers after the fourth have no pause flag and report button 0 as released.
            // Clearing the flag here makes the next poll report the release.
            if (i < kPausableControllers)
            {
                paused = s_PausePressed[i];
                s_PausePressed[i] = false;
            }
            ReportAggregatedJoystickButton(joystick, 0, paused);
        }
    }
    // Sent after the controllers have all reported, when the shared presses are complete. It runs
    // with no controller connected too, which releases keys held when the last one went away.
    for (int i = 0; i < BTN_COUNT; ++i)
        SetKey(s_ButtonKeyCodes[i], s_ButtonPressed[i]);
}

void LocationServiceDelegate::didUpdateLocations(const CLLocation* locations, int count)
{
    if (locations == nullptr || count <= 0)
        return;
    // Core Location puts the newest location last, so the earlier ones are skipped. An empty batch
    // returns above without changing the status.
    const CLLocation& last = locations[count - 1];
    s_LocationStatus = kLocationServiceRunning;
    s_Location.timestamp = last.timestamp;
    s_Location.latitude = float(last.latitude);
    s_Location.longitude = float(last.longitude);
    s_Location.altitude = float(last.altitude);
    s_Location.horizontalAccuracy = float(last.horizontalAccuracy);
    s_Location.verticalAccuracy = float(last.verticalAccuracy);
}

void LocationServiceDelegate::didUpdateHeading(const CLHeading& heading)
{
    s_HeadingStatus = kLocationServiceRunning;
    const int orientation = ContentOrientation();
    Vector3f raw = ToVector(heading.x, heading.y, heading.z);
    Compensate(raw);
    s_Heading.raw = raw;
    s_Heading.magneticHeading = float(heading.magneticHeading);
    s_Heading.trueHeading = float(heading.trueHeading);
    if (s_CompensateOrientation)
    {
        // The raw vector is turned by its components, the angles by an offset: a heading of 90 in
        // landscape right becomes 0.
        s_Heading.magneticHeading = CompensateHeading(orientation, s_Heading.magneticHeading);
        s_Heading.trueHeading = CompensateHeading(orientation, s_Heading.trueHeading);
    }
    s_Heading.timestamp = heading.timestamp;
}

// Marks both services as failed, whichever one had the error. The last location and heading stay
// readable, and a later update sets its own status back to running.
void LocationServiceDelegate::didFailWithError()
{
    s_LocationStatus = kLocationServiceFailed;
    s_HeadingStatus = kLocationServiceFailed;
}

LocationServiceDelegate& GetLocationServiceDelegate()
{
    static LocationServiceDelegate delegate;
    return delegate;
}

int GetLocationStatus()
{
    return s_LocationStatus;
}

int GetHeadingStatus()
{
    return s_HeadingStatus;
}

const LocationInfo& GetLastLocation()
{
    return s_Location;
}

const HeadingInfo& GetLastHeading()
{
    return s_Heading;
}

double GetDesiredLocationAccuracy()
{
    return kCLLocationAccuracyKilometer;
}

double GetLocationDistanceFilter()
{
    return 500.0;
}

// The sensors stop first, so no sample handler is running while the state is cleared. The button
// arrays need no reset: the next poll looks the key codes up again and clears the presses itself.
void ResetSensorState()
{
    StopMotionSensors();
    s_UseGyroscope = false;
    s_GyroUpdateInterval = 0.0f;
    s_Motion = MotionState{};
    s_LocationStatus = s_HeadingStatus = kLocationServiceStopped;
    s_Location = LocationInfo{};
    s_Heading = HeadingInfo{};
    s_ControllersLookedUp = false;
    s_ControllerClass = false;
    for (bool& pressed : s_PausePressed)
        pressed = false;
}
