#pragma once
// The engine's touch input. The game view hands over every touch
// notification; a pool of 128 slots follows each system touch across
// notifications, and once per frame a snapshot is frozen that scripts and the
// engine read for the whole frame. A mouse is derived from the touches for
// code that expects one (the input manager's buttons and position, and GUI
// events). The accelerometer samples of the frame queue here as well.
//
// Main thread, except AddAccelerometerSample, which the sensor queue calls:
// the sample queue has its own lock. GetAcceleration reads without it.

#include "Platform/Host/UIView.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// Seventeen four-byte fields, copied as one block into the script-side touch.
struct Touch
{
    std::int32_t fingerId;
    Vector2f position;      // screen pixels, origin bottom left
    Vector2f rawPosition;   // the system location in points, unconverted
    Vector2f deltaPosition; // pixels since the previous snapshot
    float deltaTime;
    std::int32_t tapCount;
    std::int32_t phase;
    std::int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 17 * 4, "Touch is copied as one block of 17 fields");

struct Acceleration
{
    Vector3f acc;
    float deltaTime;
};

constexpr int kMaxTouchCount = 128;
constexpr int kMaxAccelerationSamples = 120;

void ProcessTouches(const std::vector<const UITouch*>& changed, const std::vector<const UITouch*>& all);
void UpdateTouchesForFrame();
void ResetTouchState();
void ShutdownTouchState();

std::uint32_t GetTouchCount();
bool GetTouch(unsigned index, Touch& out);
int GetActiveTouchCount();

// Mode 0: the view's touches are ignored; mode 1: they are read in the game
// view's coordinates; other modes only unregister.
void RegisterViewForTouches(const UIView* view, int mode);
void UnregisterViewForTouches(const UIView* view);

void AddAccelerometerSample(float x, float y, float z, double timestamp);
void ClearAccelerometerSamples();
Vector3f GetAcceleration();
// The samples queued since the frame's first one.
int GetAccelerationCount();
bool GetAccelerationSample(int index, Acceleration& out);

bool IsMousePresent();
bool IsTouchPressureSupported();
bool IsMultiTouchEnabled();

// A location in points of the reference view to screen pixels, origin bottom
// left, through the screen manager's size.
Vector2f ConvertTouchLocation(CGPoint location, const UIView* view);

// Set by the shell at start: the game view and what the running system
// version offers (radius from 8.0, touch type from 9.0, the stylus check
// from 9.1). Setting them again answers the cached capability questions
// anew.
void SetTouchGameView(UIView* view);
UIView* GetTouchGameView();
void SetTouchCapabilities(bool radius, bool touchType, bool stylusCheck);
void SetPreciseStylusLocations(bool enabled);
// The frame counter (1 at graphics start, one more per frame update).
std::uint32_t GetTouchFrameCounter();
