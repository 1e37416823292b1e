/*
 * Notifications are folded into s_Slots as they arrive, and once per frame UpdateTouchesForFrame
 * settles the phases, copies the taken slots to s_Snapshot, advances s_Frame, frees finished slots
 * and derives the mouse. The touch getters read only the snapshot, so a report does not show
 * before the next update. Comparing a slot's lastUpdate with s_Frame tells the first report of a
 * frame, which restarts the deltas, from later ones, which add to them. The accelerometer queue
 * uses the same counter to notice a new frame, under its own lock.
 */
#include "Runtime/Platform/iOS/TouchInput.h"

#include "Platform/Host/UIScreen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/Sensors.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <memory>

namespace
{
struct TouchSlot
{
    Touch touch;
    // Non-null marks the slot as taken, and the address is how later reports find it.
    const UITouch* systemTouch = nullptr;
    // Keeps the host's touch object alive while the slot follows it.
    std::shared_ptr<const UITouch> retained;
    // The s_Frame value at the last report or frame update that changed the slot. The initial 0 is
    // below the counter's start at 1.
    std::uint32_t lastUpdate = 0;
    double timestamp = 0.0;
    // An end or cancel that arrived in the frame the touch began, held for the next frame. 0 means
    // none, as phase 0 is Began and so not a finished phase.
    int pendingPhase = 0;
};

TouchSlot s_Slots[kMaxTouchCount];
// Packed copies of the taken slots, so an index here is not a finger id: with only slots 0 and 2
// taken, index 1 is finger 2.
TouchSlot s_Snapshot[kMaxTouchCount];
// One past the highest taken slot. Free slots can lie below it, so loops up to it still check
// systemTouch.
std::uint32_t s_HighWater = 0;
std::uint32_t s_SnapshotCount = 0;
// Read by the sensor queue as well.
std::atomic<std::uint32_t> s_Frame{1};

// Compared by address only and not owned. A view that goes away has to be unregistered, or a new
// view at the same address would match.
std::vector<const UIView*> s_IgnoredViews;
std::vector<const UIView*> s_MainViews;
UIView* s_GameView = nullptr;

bool s_RadiusAvailable = false;
bool s_TypeAvailable = false;
bool s_StylusCheckAvailable = false;
bool s_PreciseStylus = false;
// Answered once each, on first use.
int s_StylusSupported = -1;
int s_ForceSupported = -1;
int s_PressureSupported = -1;

Mutex s_AccelerationLock;
Acceleration s_Samples[kMaxAccelerationSamples];
int s_SampleCount = 0;
Vector3f s_LastAcceleration;
double s_LastSampleTime = 0.0;
// The frame of the newest sample. When it differs from s_Frame, the next sample empties the queue
// first.
std::uint32_t s_SampleFrame = 0;

// What the last EmulateMouse call left, against which the next one finds presses, releases and
// movement.
int s_PreviousActive = 0;
Vector2f s_PreviousMouse;
bool s_PreviousButtons[2] = {false, false};

bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool Contains(const std::vector<const UIView*>& views, const UIView* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void Remove(std::vector<const UIView*>& views, const UIView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// The only place that hands out finger ids. Later resets leave them alone, so a slot keeps its
// index as its id. It also lets go of the host's touch objects.
void ResetPool()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        slot = TouchSlot{};
        slot.touch = Touch{};
        slot.touch.fingerId = i;
        slot.touch.phase = kTouchCanceled;
        s_Snapshot[i] = TouchSlot{};
    }
    s_HighWater = 0;
    s_SnapshotCount = 0;
}

// Starts the deltas afresh for a new frame or touch. Position, type, radius and timestamp stay,
// and a pressure of 1 is what a touch without a force reading shows.
void ResetSlot(TouchSlot& slot, int phase)
{
    Touch& t = slot.touch;
    t.deltaPosition = Vector2f();
    t.deltaTime = 0.0f;
    t.tapCount = 0;
    t.phase = phase;
    slot.pendingPhase = 0;
    t.pressure = t.maximumPossiblePressure = 1.0f;
    t.altitudeAngle = t.azimuthAngle = 0.0f;
}

bool StylusSupported()
{
    if (s_StylusSupported < 0)
        s_StylusSupported = s_StylusCheckAvailable && IsIPadPro() ? 1 : 0;
    return s_StylusSupported == 1;
}

bool ForceSupported()
{
    // Asked before a game view is set, this caches 0. SetTouchGameView discards that answer.
    if (s_ForceSupported < 0)
        s_ForceSupported = s_TypeAvailable && s_GameView != nullptr &&
                                   s_GameView->forceTouchCapability == UIForceTouchCapabilityAvailable
                               ? 1
                               : 0;
    return s_ForceSupported == 1;
}

// The slot that follows the touch, else a free one taken for it; -1 when
// every slot is taken.
int FindSlot(const UITouch* touch)
{
    // A slot whose touch has already ended this frame does not match, so when the system reuses
    // the same object for a second tap within the frame, that tap takes a slot of its own and the
    // first tap's end is kept.
    for (std::uint32_t i = 0; i < s_HighWater; ++i)
    {
        const TouchSlot& slot = s_Slots[i];
        if (slot.systemTouch == touch && !IsFinished(slot.pendingPhase) &&
            (slot.lastUpdate < s_Frame || !IsFinished(slot.touch.phase)))
            return int(i);
    }
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.systemTouch != nullptr)
            continue;
        slot.systemTouch = touch;
        // Null when the host's touch is not held by a shared_ptr. The slot then follows it by
        // address alone.
        slot.retained = touch->weak_from_this().lock();
        s_HighWater = std::max(s_HighWater, std::uint32_t(i + 1));
        return i;
    }
    return -1;
}

void ProcessOne(const UITouch* touch)
{
    const int index = FindSlot(touch);
    if (index < 0)
    {
        ReportLogEntry("Out of free touches!", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    TouchSlot& slot = s_Slots[index];
    Touch& t = slot.touch;

    // UITouchPhase and TouchPhase number their phases alike, so the value is used unconverted.
    const int phase = touch->phase;
    if (phase == kTouchBegan)
    {
        // Starts the clock at this touch, so that the time since the slot's last user does not
        // count into deltaTime.
        slot.timestamp = touch->timestamp;
        ResetSlot(slot, phase);
    }
    else if (slot.lastUpdate < s_Frame)
        ResetSlot(slot, phase);
    else if (phase == kTouchMoved)
    {
        // A touch that began this frame stays Began even when it moves, so its start is not lost.
        // The movement still goes into deltaPosition.
        if (t.phase == kTouchStationary)
            t.phase = kTouchMoved;
    }
    else if (IsFinished(phase))
    {
        // Began has to be seen for one frame before the end. A touch that begins at 1.0 and ends
        // at 1.01 in one frame reads Began now and Ended in the next.
        if (t.phase == kTouchBegan)
            slot.pendingPhase = phase;
        else
            t.phase = phase;
    }

    // A touch without a view came from the game view itself.
    const UIView* reference = touch->view == nullptr || Contains(s_MainViews, touch->view) ? s_GameView : touch->view;
    if (s_TypeAvailable)
        t.type = touch->type;

    CGPoint location;
    CGPoint previous;
    if (s_PreciseStylus && StylusSupported() && t.type == UITouchTypeStylus)
    {
        location = touch->preciseLocationInView(reference);
        previous = touch->precisePreviousLocationInView(reference);
        t.azimuthAngle = float(touch->azimuthAngle);
        t.altitudeAngle = float(touch->altitudeAngle);
    }
    else
    {
        location = touch->locationInView(reference);
        previous = touch->previousLocationInView(reference);
    }

    t.position = ConvertTouchLocation(location, reference);
    t.rawPosition = Vector2f(float(location.x), float(location.y));
    const Vector2f before = ConvertTouchLocation(previous, reference);
    // Added, not assigned, because several reports can arrive in one frame. Both ends are
    // converted through the same view, so the difference is in pixels.
    t.deltaPosition.x += t.position.x - before.x;
    t.deltaPosition.y += t.position.y - before.y;

    if (s_RadiusAvailable)
    {
        t.radius = float(touch->majorRadius);
        t.radiusVariance = float(touch->majorRadiusTolerance);
    }
    t.tapCount = touch->tapCount;
    // Counts from the last report, not the last frame, since quiet frames leave the timestamp
    // alone. A timestamp that runs backwards adds nothing.
    t.deltaTime += float(std::max(0.0, touch->timestamp - slot.timestamp));
    slot.timestamp = touch->timestamp;
    // Set only after the phase checks above, which need the old value to recognise the frame's
    // first report.
    slot.lastUpdate = s_Frame;

    if (t.type == UITouchTypeStylus || ForceSupported())
    {
        t.pressure = float(touch->force);
        t.maximumPossiblePressure = float(touch->maximumPossibleForce);
    }
    if (t.deltaTime < 0.0f)
        t.deltaTime = 0.0f;
    if (slot.timestamp < 0.0)
        slot.timestamp = 0.0;
}

void QueueMouseEvent(int type, int button, Vector2f position, Vector2f delta, int clickCount)
{
    GUIEventManager* queue = GetGUIEventManager();
    if (queue == nullptr)
        return;
    InputEvent event(0);
    event.type = type;
    event.button = button;
    event.mousePosition = position;
    event.delta = delta;
    event.pressure = 1.0f;
    event.clickCount = clickCount;
    queue->QueueEvent(event);
}

// Each active touch holds one button, up to three: two fingers hold buttons 0 and 1. The key
// states follow the simulation setting, while the GUI events below are queued regardless and cover
// two buttons only.
void EmulateMouse()
{
    const int active = GetActiveTouchCount();
    InputManager* input = GetInputManager();
    bool pressed[3];
    for (int i = 0; i < 3; ++i)
    {
        pressed[i] = i < active;
        if (input != nullptr && input->GetSimulateMouseWithTouches())
        {
            if (i < active)
                input->SetKeyState(kMouseButtonKeyCode + i, true);
            else if (i < s_PreviousActive)
                input->SetKeyState(kMouseButtonKeyCode + i, false);
        }
    }
    s_PreviousActive = active;

    Vector2f delta;
    // Without touches the mouse stays where it was and delta stays zero, so no move event is
    // queued.
    if (s_SnapshotCount != 0)
    {
        Vector2f sum;
        for (std::uint32_t i = 0; i < s_SnapshotCount; ++i)
            if (s_Snapshot[i].touch.type != UITouchTypeIndirect)
            {
                sum.x += s_Snapshot[i].touch.position.x;
                sum.y += s_Snapshot[i].touch.position.y;
            }
        const Vector2f mouse(sum.x / float(s_SnapshotCount), sum.y / float(s_SnapshotCount));
        delta = Vector2f(mouse.x - s_PreviousMouse.x, mouse.y - s_PreviousMouse.y);
        if (input != nullptr)
        {
            input->SetMousePosition(mouse);
            input->SetMouseDelta(delta);
        }
        s_PreviousMouse = mouse;
    }

    const ScreenManager* screen = GetScreenManager();
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const Vector2f flipped(s_PreviousMouse.x, height - s_PreviousMouse.y);
    int clickCount = 1;
    for (int i = 0; i < active && i < int(s_SnapshotCount); ++i)
        clickCount = std::max(clickCount, int(s_Snapshot[i].touch.tapCount));

    // Compares the squared length, so movement up to a thousandth of a pixel is ignored.
    if (delta.x * delta.x + delta.y * delta.y > 0.000001f)
    {
        int type = InputEvent::kMouseMove;
        int button = 0;
        // A drag needs the button down in this frame and the last. On the first frame of a touch
        // the jump to the finger is therefore a plain move, queued before the button goes down.
        if (pressed[0] && s_PreviousButtons[0])
            type = InputEvent::kMouseDrag;
        if (pressed[1] && s_PreviousButtons[1])
        {
            type = InputEvent::kMouseDrag;
            button = 1;
        }
        QueueMouseEvent(type, button, flipped, delta, clickCount);
    }
    for (int button = 0; button < 2; ++button)
    {
        if (pressed[button] == s_PreviousButtons[button])
            continue;
        if (pressed[button])
            QueueMouseEvent(InputEvent::kMouseDown, button, flipped, delta, clickCount);
        else
        {
            QueueMouseEvent(InputEvent::kMouseUp, button, flipped, delta, clickCount);
            // Nothing stays under a pointer that is gone.
            QueueMouseEvent(InputEvent::kMouseUp, button, Vector2f(FLT_MAX, FLT_MAX), delta, clickCount);
        }
        s_PreviousButtons[button] = pressed[button];
    }
}

// Leaves the lock to the caller, so that AddAccelerometerSample can clear and append in one step
// that no reader sees half done.
void ClearSamplesLocked() REQUIRES(s_AccelerationLock)
{
    s_SampleCount = 0;
    s_LastAcceleration = Vector3f();
}
} // namespace

Vector2f ConvertTouchLocation(CGPoint location, const UIView* view)
{
    const ScreenManager* screen = GetScreenManager();
    if (view == nullptr || screen == nullptr)
        return Vector2f();
    // Dividing by the view's own size makes the result independent of the point scale: (80, 360)
    // in a 320 x 480 view on 640 x 960 pixels gives (160, 240). A size of zero is replaced by 1 to
    // avoid dividing by it.
    const CGRect bounds = view->bounds();
    const double w = bounds.size.width > 0.0 ? bounds.size.width : 1.0;
    const double h = bounds.size.height > 0.0 ? bounds.size.height : 1.0;
    return Vector2f(float(screen->GetWidth() * (location.x / w)), float(screen->GetHeight() * (1.0 - location.y / h)));
}

void ProcessTouches(const std::vector<const UITouch*>& changed, const std::vector<const UITouch*>& all)
{
    for (const UITouch* touch : changed)
        if (touch != nullptr && !Contains(s_IgnoredViews, touch->view))
            ProcessOne(touch);

    // Runs after the changed touches, so those that ended in this notification are finished by now
    // and are skipped. `all` has to list every touch still down, as a followed one missing from it
    // is canceled.
    for (std::uint32_t i = 0; i < s_HighWater; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.systemTouch == nullptr || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        if (std::find(all.begin(), all.end(), slot.systemTouch) != all.end())
            continue;
        slot.touch.phase = kTouchCanceled;
        ReportLogEntry("Stale touch detected!", 0, __FILE__, __LINE__, kLogModeError, 0);
    }
}

void UpdateTouchesForFrame()
{
    const std::uint32_t frame = s_Frame.load();
    // Brings out an end held back in an earlier frame. Slots reported in this frame are skipped,
    // so the frame of the beginning still shows Began.
    for (std::uint32_t i = 0; i < s_HighWater; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.systemTouch == nullptr || slot.lastUpdate >= frame || IsFinished(slot.touch.phase) ||
            !IsFinished(slot.pendingPhase))
            continue;
        slot.touch.phase = slot.pendingPhase;
        slot.pendingPhase = 0;
        slot.touch.deltaPosition = Vector2f();
        slot.lastUpdate = frame;
    }
    // Followed touches without a report in this frame are stationary. Finished ones keep their
    // phase for the snapshot.
    for (std::uint32_t i = 0; i < s_HighWater; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.systemTouch == nullptr || slot.lastUpdate >= frame || IsFinished(slot.touch.phase))
            continue;
        slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f();
        slot.lastUpdate = frame;
    }

    // Copied before the finished slots are freed, so an end or cancel is visible for exactly one
    // frame.
    s_SnapshotCount = 0;
    for (std::uint32_t i = 0; i < s_HighWater; ++i)
        if (s_Slots[i].systemTouch != nullptr)
            s_Snapshot[s_SnapshotCount++] = s_Slots[i];

    // From here on, new reports count as the next frame's and restart their slots' deltas.
    ++s_Frame;

    for (std::uint32_t i = 0; i < s_HighWater; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.systemTouch == nullptr || IsFinished(slot.touch.phase))
        {
            slot.systemTouch = nullptr;
            slot.retained.reset();
        }
    }
    while (s_HighWater > 0 && s_Slots[s_HighWater - 1].systemTouch == nullptr)
        --s_HighWater;

    // Reads the new snapshot, so it has to come after the copy.
    EmulateMouse();
    PollGameControllers();
}

// The game view, the registered views and the capabilities are kept.
void ResetTouchState()
{
    s_Frame = 1;
    ResetPool();
    // The derived mouse starts over with the pool.
    s_PreviousActive = 0;
    s_PreviousMouse = Vector2f();
    s_PreviousButtons[0] = s_PreviousButtons[1] = false;
    ClearAccelerometerSamples();
}

// The frame counter and the derived mouse keep their values here. ResetTouchState is what restarts
// them.
void ShutdownTouchState()
{
    ResetPool();
    ClearAccelerometerSamples();
    UIDevice& device = UIDevice::currentDevice();
    if (device.isGeneratingDeviceOrientationNotifications())
        device.endGeneratingDeviceOrientationNotifications();
}

std::uint32_t GetTouchCount()
{
    return s_SnapshotCount;
}

bool GetTouch(unsigned index, Touch& out)
{
    if (index >= s_SnapshotCount)
        return false;
    out = s_Snapshot[index].touch;
    return true;
}

// Finished and indirect touches are in the snapshot but not counted, so the result can be below
// GetTouchCount.
int GetActiveTouchCount()
{
    int count = 0;
    for (std::uint32_t i = 0; i < s_SnapshotCount; ++i)
    {
        const TouchSlot& slot = s_Snapshot[i];
        if (slot.systemTouch != nullptr && !IsFinished(slot.touch.phase) && slot.touch.type != UITouchTypeIndirect)
            ++count;
    }
    return count;
}

void RegisterViewForTouches(const UIView* view, int mode)
{
    // Keeps a view in at most one list, and once. Registering it again with another mode moves it.
    UnregisterViewForTouches(view);
    if (mode == 0)
        s_IgnoredViews.push_back(view);
    else if (mode == 1)
        s_MainViews.push_back(view);
}

void UnregisterViewForTouches(const UIView* view)
{
    Remove(s_IgnoredViews, view);
    Remove(s_MainViews, view);
}

void AddAccelerometerSample(float x, float y, float z, double timestamp)
{
    Mutex::AutoLock lock(s_AccelerationLock);
    // The queue is emptied by the first sample of a new frame, not by the frame update, so a frame
    // without samples still shows the earlier ones.
    if (s_SampleFrame != s_Frame)
        ClearSamplesLocked();
    if (s_SampleCount < kMaxAccelerationSamples)
    {
        // The last sample's time survives clearing, so a frame's first sample measures from the
        // previous frame's last one. The very first sample gets 0.
        const float dt = s_LastSampleTime > 0.0 ? float(timestamp - s_LastSampleTime) : 0.0f;
        s_Samples[s_SampleCount++] = Acceleration{Vector3f(x, y, z), dt};
    }
    // Updated even when the queue is full, so the latest reading stays current after sample 120.
    s_LastAcceleration = Vector3f(x, y, z);
    s_LastSampleTime = timestamp;
    s_SampleFrame = s_Frame;
}

void ClearAccelerometerSamples()
{
    Mutex::AutoLock lock(s_AccelerationLock);
    ClearSamplesLocked();
}

Vector3f GetAcceleration()
{
    return s_LastAcceleration;
}

int GetAccelerationCount()
{
    Mutex::AutoLock lock(s_AccelerationLock);
    return s_SampleCount;
}

bool GetAccelerationSample(int index, Acceleration& out)
{
    // The sensor queue may have restarted the samples since the caller read the count, so an index
    // below that count can still give false.
    Mutex::AutoLock lock(s_AccelerationLock);
    if (index < 0 || index >= s_SampleCount)
        return false;
    out = s_Samples[index];
    return true;
}

bool IsMousePresent()
{
    return false;
}

bool IsTouchPressureSupported()
{
    if (s_PressureSupported < 0)
        s_PressureSupported = ForceSupported() || StylusSupported() ? 1 : 0;
    return s_PressureSupported == 1;
}

bool IsMultiTouchEnabled()
{
    return s_GameView != nullptr && s_GameView->multipleTouchEnabled;
}

void SetTouchGameView(UIView* view)
{
    s_GameView = view;
    // The stylus answer does not depend on the view and is kept.
    s_ForceSupported = s_PressureSupported = -1;
}

UIView* GetTouchGameView()
{
    return s_GameView;
}

void SetTouchCapabilities(bool radius, bool touchType, bool stylusCheck)
{
    s_RadiusAvailable = radius;
    s_TypeAvailable = touchType;
    s_StylusCheckAvailable = stylusCheck;
    s_StylusSupported = s_ForceSupported = s_PressureSupported = -1;
}

void SetPreciseStylusLocations(bool enabled)
{
    s_PreciseStylus = enabled;
}

std::uint32_t GetTouchFrameCounter()
{
    return s_Frame;
}
