/*
 * Feeds fake motion hardware, location callbacks and game controllers into the sensor code and
 * checks the values that scripts would read. Vectors and headings are turned to match the content
 * orientation, which comes from the screen manager, so tests that depend on it call Turn first.
 * Accelerometer samples arrive by way of an operation queue, while gyroscope and device motion are
 * fetched when ReadMotionSensors runs. Controllers are polled, and their buttons and axes land in
 * the input manager m_Input.
 */
#include "Runtime/Platform/iOS/Sensors.h"

#include "Platform/Device/GameController.h"
#include "Platform/Device/MotionSensors.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <gtest/gtest.h>

namespace
{
// The screen manager answers the content orientation; the object model
// holds the input manager the controllers write into.
class SensorsTest : public FrameManagersTest
{
protected:
    void SetUp() override
    {
        FrameManagersTest::SetUp();
        ResetIPhoneScreenState();
        InstallScreenManagerIPhone();
        CreateScreenManager();
        ResetSensorState();
        ResetTouchState();
    }
    void TearDown() override
    {
        // Sensor state is reset before the fakes and the screen manager it works with go away; the
        // base class, which holds the object model, comes last.
        ResetSensorState();
        FakeMotionDevice::reset();
        FakeGameControllers::reset();
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
        ResetIPhoneScreenState();
        FrameManagersTest::TearDown();
    }
    // A landscape surface in the given orientation.
    void Turn(int orientation)
    {
        // The surface must have the shape of the orientation, because UpdateScreenSize lets the
        // shape win: 640x960 reported as landscape left would become portrait upside down.
        const bool landscape = orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight;
        UpdateScreenSize(landscape ? 960 : 640, landscape ? 640 : 960, orientation);
        // A failed ASSERT leaves just this function, so the calling test goes on and may report
        // further failures.
        ASSERT_EQ(GetScreenManager()->GetScreenOrientation(), orientation);
    }
    bool Key(const char* name) { return m_Input->IsKeyPressed(KeyNameToCode(name)); }
};
} // namespace

TEST(SensorsCompensationTest, VectorsAndHeadingsFollowTheContentOrientation)
{
    struct Case
    {
        int orientation;
        float x, y;
        float heading;
    };
    // Each row gives the result for the vector (1, 0) and the heading 10. Landscape left maps (x,
    // y) to (-y, x) and adds 90 degrees, landscape right maps to (y, -x) and adds 270, and upside
    // down negates both and adds 180. EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a
    // zero is not checked.
    const Case cases[] = {
        {kOrientationPortrait, 1.0f, 0.0f, 10.0f},
        {kOrientationPortraitUpsideDown, -1.0f, -0.0f, 190.0f},
        {kOrientationLandscapeLeft, -0.0f, 1.0f, 100.0f},
        {kOrientationLandscapeRight, 0.0f, -1.0f, 280.0f},
    };
    for (const Case& c : cases)
    {
        // Set anew for each case, since CompensateForOrientation changes both in place.
        float x = 1.0f;
        float y = 0.0f;
        CompensateForOrientation(c.orientation, x, y);
        EXPECT_EQ(x, c.x) << c.orientation;
        EXPECT_EQ(y, c.y) << c.orientation;
        EXPECT_FLOAT_EQ(CompensateHeading(c.orientation, 10.0f), c.heading) << c.orientation;
    }
}

TEST_F(SensorsTest, AccelerometerSamplesArriveTurnedFromTheSensorQueue)
{
    Turn(kOrientationLandscapeLeft);
    // The flags stand for accelerometer, gyroscope and device motion, in that order.
    FakeMotionDevice::setAvailable(true, false, false);
    StartMotionSensorsWithFrequency(60);
    ASSERT_NE(GetMotionQueue(), nullptr);
    CMAccelerometerData sample;
    sample.acceleration = CMAcceleration{1.0, 0.0, 0.0};
    sample.timestamp = 5.0;
    EXPECT_EQ(FakeMotionDevice::pushAccelerometerSamples({sample, sample}), 2);
    // The samples are handled on the queue, so the count and the acceleration are final just after
    // this wait.
    GetMotionQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(GetAccelerationCount(), 2);
    const Vector3f acceleration = GetAcceleration();
    EXPECT_EQ(acceleration.x, 0.0f);
    // Landscape left turns the pushed (1, 0, 0) into (0, 1, 0).
    EXPECT_EQ(acceleration.y, 1.0f);
    EXPECT_EQ(acceleration.z, 0.0f);
}

TEST_F(SensorsTest, FrequencyZeroStartsNoAccelerometer)
{
    FakeMotionDevice::setAvailable(true, true, true);
    StartMotionSensorsWithFrequency(0);
    // The fake returns how many samples it handed over; 0 shows that no accelerometer updates were
    // started, although the sensor is available.
    EXPECT_EQ(FakeMotionDevice::pushAccelerometerSamples({CMAccelerometerData{}}), 0);
    EXPECT_EQ(GetAccelerationCount(), 0);
    // Gyroscope use is off: no rates either.
    EXPECT_TRUE(IsGyroAvailable());
    ReadMotionSensors();
    // The attitude stays at identity, with w = 1, because nothing switched gyroscope use on.
    EXPECT_EQ(GetMotionState().attitude.w, 1.0f);
}

TEST_F(SensorsTest, WithoutSensorsEverythingReadsAtRest)
{
    StartMotionSensors();
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_FALSE(IsHeadingAvailable());
    ReadMotionSensors();
    const MotionState& motion = GetMotionState();
    EXPECT_EQ(motion.rotationRate.x, 0.0f);
    EXPECT_EQ(motion.gravity.z, 0.0f);
    EXPECT_EQ(motion.attitude.w, 1.0f);
    StopMotionSensors();
    // Stopping also gives up the queue, so callers must not keep the pointer across
    // StopMotionSensors.
    EXPECT_EQ(GetMotionQueue(), nullptr);
}

TEST_F(SensorsTest, GyroscopeAndDeviceMotionAreReadOncePerFrameInContentOrientation)
{
    Turn(kOrientationLandscapeRight);
    FakeMotionDevice::setAvailable(false, true, true);
    CMGyroData gyro;
    gyro.rotationRate = CMRotationRate{1.0, 2.0, 3.0};
    FakeMotionDevice::setGyroData(gyro);
    CMDeviceMotion motion;
    motion.gravity = CMAcceleration{0.0, -1.0, 0.0};
    FakeMotionDevice::setDeviceMotion(motion);
    // Without this the gyroscope is not read even when it is available, as the frequency-zero test
    // shows.
    SetUseGyroscope(true);
    StartMotionSensorsWithFrequency(60);
    ReadMotionSensors();
    const MotionState& state = GetMotionState();
    // (x, y) -> (y, -x) in landscape right.
    EXPECT_EQ(state.rotationRate.x, 2.0f);
    EXPECT_EQ(state.rotationRate.y, -1.0f);
    EXPECT_EQ(state.rotationRate.z, 3.0f);
    // The same turn applied to gravity: (0, -1) becomes (-1, 0).
    EXPECT_EQ(state.gravity.x, -1.0f);
    // Identity attitude times the landscape-right turn.
    EXPECT_FLOAT_EQ(state.attitude.z, -0.70710677f);
    // 0.7071 is the square root of one half, the size of both parts for a 90 degree turn about z.
    // A quaternion and its negative mean the same rotation, so these two checks also fix which
    // sign is used.
    EXPECT_FLOAT_EQ(state.attitude.w, -0.70710677f);
}

TEST_F(SensorsTest, LocationDelegateKeepsTheLastFixAndTurnsTheHeading)
{
    Turn(kOrientationLandscapeRight);
    LocationServiceDelegate& delegate = GetLocationServiceDelegate();
    const CLLocation fixes[2] = {{1.0, 10.0, 20.0, 0.0, 5.0, 5.0}, {2.0, 11.0, 21.0, 3.0, 4.0, 6.0}};
    // A batch may hold several fixes; the last one wins, so latitude reads 11 and not 10. The
    // first fix also moves the status to running.
    delegate.didUpdateLocations(fixes, 2);
    EXPECT_EQ(GetLocationStatus(), kLocationServiceRunning);
    EXPECT_EQ(GetLastLocation().latitude, 11.0f);
    EXPECT_EQ(GetLastLocation().verticalAccuracy, 6.0f);

    CLHeading heading;
    heading.magneticHeading = 10.0;
    heading.trueHeading = 100.0;
    heading.x = 1.0;
    delegate.didUpdateHeading(heading);
    EXPECT_EQ(GetHeadingStatus(), kLocationServiceRunning);
    EXPECT_FLOAT_EQ(GetLastHeading().magneticHeading, 280.0f);
    // Headings wrap at 360: 100 + 270 = 370, which reads as 10.
    EXPECT_FLOAT_EQ(GetLastHeading().trueHeading, 10.0f);
    EXPECT_EQ(GetLastHeading().raw.y, -1.0f);
    EXPECT_FALSE(delegate.shouldDisplayHeadingCalibration());

    // One failure marks both services as failed, although both were running before.
    delegate.didFailWithError();
    EXPECT_EQ(GetLocationStatus(), kLocationServiceFailed);
    EXPECT_EQ(GetHeadingStatus(), kLocationServiceFailed);
}

TEST_F(SensorsTest, ControllersSetTheirOwnAndTheGenericButtons)
{
    FakeGameControllers::setFrameworkPresent(true);
    auto first = FakeGameControllers::connectExtended();
    auto second = FakeGameControllers::connectExtended();
    // Joysticks count from 1 in connection order, so the second controller is "joystick 2". Its A
    // button also sets the generic "joystick button 14", while joystick 1 stays untouched.
    second->extendedGamepad->buttonA.set(true);
    second->extendedGamepad->leftThumbstick.yAxis.value = 0.5f;
    PollGameControllers();
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FALSE(Key("joystick 1 button 14"));
    // The thumbstick's y axis is negated on the way in, 0.5 becoming -0.5. Button A also appears
    // as an axis, with the value 1.0 while held.
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 1), -0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 14), 1.0f);

    second->extendedGamepad->buttonA.set(false);
    m_Input->EndFrame();
    PollGameControllers();
    // The generic button has to be released along with the controller's own, or it would stay down
    // after the release.
    EXPECT_FALSE(Key("joystick button 14"));
}

TEST_F(SensorsTest, OnePausePressGivesOnePressInTheNextPoll)
{
    FakeGameControllers::setFrameworkPresent(true);
    auto pad = FakeGameControllers::connectStandard();
    pad->motion.emplace();
    pad->motion->gravity = CMAcceleration{0.0, 0.0, -1.0};
    PollGameControllers();
    // Polling is what installs the pause handler, so one poll has to run before pressPause can
    // reach it.
    ASSERT_TRUE(pad->controllerPausedHandler);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 17), -1.0f);

    // The fake counts controllers from 0, so index 0 is joystick 1.
    FakeGameControllers::pressPause(0);
    m_Input->EndFrame();
    PollGameControllers();
    EXPECT_TRUE(Key("joystick 1 button 0"));
    EXPECT_TRUE(Key("joystick button 0"));
    m_Input->EndFrame();
    // No release is ever sent for pause; the next poll without a new press has to clear the
    // button.
    PollGameControllers();
    EXPECT_FALSE(Key("joystick 1 button 0"));
}

TEST_F(SensorsTest, WithoutTheFrameworkNoControllerIsPolled)
{
    // The pad is connected with A held, but the framework was not marked present, so polling must
    // leave the input alone.
    FakeGameControllers::connectExtended()->extendedGamepad->buttonA.set(true);
    PollGameControllers();
    EXPECT_FALSE(Key("joystick button 14"));
}
