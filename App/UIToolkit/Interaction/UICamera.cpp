/*
 * Runs pointer, key and scroll input for the interface and passes it on as messages to game
 * objects. Enabled cameras are kept in one shared list sorted by depth, and the first usable one
 * is the handler that does the per-frame work. Pointer states, targets and input queries are
 * static, so all instances share them; EnsureState must have built them before they are used, and
 * ResetStatics drops them. A frame handles pointers first, then custom input, cancelling, keys for
 * the selected object, scrolling and tooltips. Notify delivers a message to its target and to the
 * catch-all object.
 */
#include "App/UIToolkit/Interaction/UICamera.h"

#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomDebug.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<OrvanEngine::Object>& object)
    {
        return OrvanEngine::Object::op_Implicit(object);
    }

    // The platforms whose only input is the touch screen, and the two
    // consoles that only have controllers.
    bool IsHandheldTouchPlatform(std::int32_t platform)
    {
        return platform == 8 || platform == 11 || platform == 21 || platform == 22;
    }
    bool IsConsolePlatform(std::int32_t platform)
    {
        return platform == 9 || platform == 10;
    }

    // Clears the guard on every way out of a notification, a raising
    // receiver's included.
    struct NotifyGuardScope
    {
        NotifyGuardScope() { UICamera::notifyGuard = true; }
        ~NotifyGuardScope() { UICamera::notifyGuard = false; }
        NotifyGuardScope(const NotifyGuardScope&) = delete;
        NotifyGuardScope& operator=(const NotifyGuardScope&) = delete;
    };
}

// ---- Pointer state ----

Ref<UICamera::PointerState> UICamera::PointerState::New()
{
    Ref<PointerState> state(static_cast<PointerState*>(NewScriptingObject(s_ScriptingClass)));
    state->Construct();
    return state;
}

void UICamera::PointerState::Construct()
{
    clickMode = ClickMode::Always;
    began = true;
}

// The fallback target is ruled out first because Start can make it a UIRoot's own object; without
// that test, a pointer resting on the fallback would count as being over the interface.
bool UICamera::PointerState::get_isOverInterface()
{
    if (!Exists(currentTarget) || OrvanEngine::Object::op_Equality(currentTarget, fallbackTarget))
        return false;
    return Exists(LoomTools::FindInParents<UIRoot>(currentTarget));
}

float UICamera::PointerState::get_elapsedSinceBegin()
{
    // A press time of 12.0 read when the clock shows 12.5 gives 0.5; a pointer that hasn't begun
    // gives 0.
    return began ? UnscaledClock::get_time() - pressTime : 0.0f;
}

// ---- Settings and class-wide state ----

void UICamera::Construct()
{
    hitTestMode = HitTestMode::UI3D;
    sendToCollider = false;
    receiverMask = -1;
    debugHits = false;
    mouseInput = true;
    touchInput = true;
    multiTouch = true;
    keyboardInput = true;
    controllerInput = true;
    keepTooltipOnMove = true;
    tooltipDelay = 1.0f;
    mouseDragDistance = 4.0f;
    mouseClickDistance = 10.0f;
    touchDragDistance = 40.0f;
    touchClickDistance = 40.0f;
    rayLength = -1.0f;
    scrollAxis = Scripting::NewString(kScrollAxisName);
    verticalAxis = Scripting::NewString(kVerticalAxisName);
    horizontalAxis = Scripting::NewString(kHorizontalAxisName);
    submitKey = KeyCode::Return;
    submitKeyAlt = KeyCode(330);
    cancelKey = KeyCode::Escape;
    cancelKeyAlt = KeyCode(331);
}

// Builds the shared state on first use and does nothing on later calls. mouseStates stands for the
// whole second group, so a member added there must be created with it and cleared in ResetStatics.
void UICamera::EnsureState()
{
    if (eventCameras == nullptr)
        eventCameras = FastList<Ref<UICamera>>::New();
    if (mouseStates.IsNull())
    {
        // One state per mouse button; GetOrCreateTouch reaches them through the ids -1, -2 and -3.
        mouseStates = Scripting::ArrayRef<Ref<PointerState>>::New(3);
        for (std::int32_t i = 0; i < 3; ++i)
            mouseStates[i] = PointerState::New();
        controllerState = PointerState::New();
        touchIds = FastList<std::int32_t>::New();
        touchStates = FastList<Ref<PointerState>>::New();
        depthHits = FastList<DepthEntry>::New();
        hitPlane2D = Plane(Vector3(0.0f, 0.0f, -1.0f), 0.0f);
        // KeyDown and its companions ask these delegates. Later calls don't enter this block, so a
        // delegate put in their place isn't overwritten here until ResetStatics has run.
        keyDownQuery = Scripting::NewStaticDelegate<KeyStateQuery, &Input::GetKeyDown>();
        keyUpQuery = Scripting::NewStaticDelegate<KeyStateQuery, &Input::GetKeyUp>();
        keyHeldQuery = Scripting::NewStaticDelegate<KeyStateQuery, &Input::GetKey>();
        axisQuery = Scripting::NewStaticDelegate<AxisQuery, &Input::GetAxis>();
    }
}

// Puts the statics back to their starting values, not all of which are zero: tooltips start on and
// the scheme starts as Mouse. Clearing mouseStates is what makes the next EnsureState rebuild the
// pointer states and queries.
void UICamera::ResetStatics()
{
    eventCameras = nullptr;
    processingCamera = nullptr;
    hitCamera = nullptr;
    activeScheme = InputScheme::Mouse;
    activePointerId = kControllerPointerId;
    activeKey = KeyCode::None;
    activePointer = nullptr;
    textInputFocused = false;
    catchAllTarget = nullptr;
    fallbackTarget = nullptr;
    lastPointerPosition = Vector2(0.0f, 0.0f);
    lastHitPoint = Vector3(0.0f, 0.0f, 0.0f);
    lastHit = RaycastHit{};
    rayTarget = nullptr;
    hoverTarget = nullptr;
    mSelectionTarget = nullptr;
    pendingSelection = nullptr;
    pendingScheme = InputScheme::Controller;
    mouseStates = Scripting::ArrayRef<Ref<PointerState>>();
    controllerState = nullptr;
    touchIds = nullptr;
    touchStates = nullptr;
    nextAxisEventTime = 0.0f;
    lastScreenWidth = 0;
    lastScreenHeight = 0;
    dragInProgress = false;
    tooltipsEnabled = true;
    scratchEntry = DepthEntry{};
    depthHits = nullptr;
    hitPlane2D = Plane{};
    notifyGuard = false;
    touchSeenFlag = true;
    selectionGeneration = 0;
    onHover = nullptr;
    onPress = nullptr;
    onSelect = nullptr;
    onClick = nullptr;
    onDoubleClick = nullptr;
    onDragStart = nullptr;
    onDrag = nullptr;
    onDragOver = nullptr;
    onDragOut = nullptr;
    onDragEnd = nullptr;
    onDrop = nullptr;
    onScroll = nullptr;
    onKey = nullptr;
    onTooltip = nullptr;
    onMouseMove = nullptr;
    onScreenResize = nullptr;
    onCustomInput = nullptr;
    keyDownQuery = nullptr;
    keyUpQuery = nullptr;
    keyHeldQuery = nullptr;
    axisQuery = nullptr;
}

Ref<FastList<Ref<UICamera>>> UICamera::get_eventCameras()
{
    EnsureState();
    return eventCameras;
}

Ref<Camera> UICamera::get_ownCamera()
{
    if (mCam == nullptr)
        mCam = get_gameObject()->GetComponent<Camera>();
    return mCam;
}

// The list is sorted with the highest depth first, so the first enabled and active entry is the
// handler. With none, the result is null and no camera does the frame's work.
Ref<UICamera> UICamera::get_eventHandlerCamera()
{
    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    for (std::int32_t i = 0; i < cameras->size; ++i)
    {
        Ref<UICamera> candidate = cameras->buffer[i];
        if (Exists(candidate) && candidate->get_enabled() && LoomTools::GetActive(candidate->get_gameObject()))
            return candidate;
    }
    return nullptr;
}

bool UICamera::get_isEventHandler()
{
    return OrvanEngine::Object::op_Equality(get_eventHandlerCamera(), Ref<UICamera>(this));
}

Ref<Camera> UICamera::get_handlerCamera()
{
    Ref<UICamera> handler = get_eventHandlerCamera();
    return Exists(handler) ? handler->get_ownCamera() : nullptr;
}

Ref<UICamera> UICamera::FindEventCameraForLayer(std::int32_t layer)
{
    // Only the low five bits of the layer are used, which keeps the shift in range: layer 5 gives
    // 32, and layer 33 wraps to layer 1 and gives 2.
    const std::int32_t mask = std::int32_t(1u << (std::uint32_t(layer) & 31u));
    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    for (std::int32_t i = 0; i < cameras->size; ++i)
    {
        Ref<UICamera> candidate = cameras->buffer[i];
        Ref<Camera> cam = candidate->get_ownCamera();
        if (Exists(cam) && (cam->get_cullingMask() & mask) != 0)
            return candidate;
    }
    return nullptr;
}

// The comparison is reversed: depth 5 against depth 2 returns -1, so the higher camera sorts
// first. get_eventHandlerCamera relies on this order.
std::int32_t UICamera::CompareByCameraDepth(Ref<UICamera> a, Ref<UICamera> b)
{
    const float depthA = a->get_ownCamera()->get_depth();
    const float depthB = b->get_ownCamera()->get_depth();
    if (depthA < depthB)
        return 1;
    if (depthA > depthB)
        return -1;
    return 0;
}

Ray UICamera::get_activePointerRay()
{
    if (hitCamera != nullptr && activePointer != nullptr)
    {
        const Vector2 p = activePointer->position;
        return hitCamera->ScreenPointToRay(Vector3(p.x, p.y, 0.0f));
    }
    return Ray{};
}

bool UICamera::get_isOverInterface()
{
    if (activePointer != nullptr)
        return activePointer->get_isOverInterface();
    if (!Exists(rayTarget) || OrvanEngine::Object::op_Equality(rayTarget, fallbackTarget))
        return false;
    return Exists(LoomTools::FindInParents<UIRoot>(rayTarget));
}

namespace
{
    // The field argument picks the target to look at, so one loop serves both counts. Two pressing
    // touches and one held mouse button give 3.
    template <class Field>
    std::int32_t CountPointers(Field field)
    {
        UICamera::EnsureState();
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < UICamera::touchStates->size; ++i)
            count += Exists(field(*UICamera::touchStates->buffer[i])) ? 1 : 0;
        for (std::int32_t i = 0; i < 3; ++i)
            count += Exists(field(*UICamera::mouseStates[i])) ? 1 : 0;
        count += Exists(field(*UICamera::controllerState)) ? 1 : 0;
        return count;
    }
}

std::int32_t UICamera::get_pressedPointerCount()
{
    return CountPointers([](PointerState& p) { return p.pressedTarget; });
}

std::int32_t UICamera::get_draggingPointerCount()
{
    return CountPointers([](PointerState& p) { return p.draggedTarget; });
}

bool UICamera::IsPressedByAny(GameObjectRef go)
{
    std::int32_t id = 0;
    Ref<PointerState> state;
    return FindPressingPointer(go, id, state);
}

// Searches mouse buttons, then touches, then the controller, and the first match wins. Both id and
// state are written only on success, so the caller must check the result before using them.
bool UICamera::FindPressingPointer(GameObjectRef go, std::int32_t& id, Ref<PointerState>& state)
{
    EnsureState();
    for (std::int32_t i = 0; i < 3; ++i)
    {
        if (OrvanEngine::Object::op_Equality(mouseStates[i]->pressedTarget, go))
        {
            // Indexes 0, 1 and 2 become ids -1, -2 and -3, which GetOrCreateTouch turns back.
            id = -1 - i;
            state = mouseStates[i];
            return true;
        }
    }
    for (std::int32_t i = 0; i < touchStates->size; ++i)
    {
        if (OrvanEngine::Object::op_Equality(touchStates->buffer[i]->pressedTarget, go))
        {
            id = touchIds->buffer[i];
            state = touchStates->buffer[i];
            return true;
        }
    }
    if (OrvanEngine::Object::op_Equality(controllerState->pressedTarget, go))
    {
        id = kControllerPointerId;
        state = controllerState;
        return true;
    }
    return false;
}

Ref<UICamera::PointerState> UICamera::GetMouseState(std::int32_t button)
{
    EnsureState();
    if (button < 0 || button >= mouseStates.Length())
        ThrowScriptingIndexOutOfRange();
    return mouseStates[button];
}

Ref<UICamera::PointerState> UICamera::GetOrCreateTouch(std::int32_t id)
{
    // Negative ids are mouse buttons: -2 gives index 1. An id below -3 raises an index error in
    // GetMouseState.
    if (id < 0)
        return GetMouseState(-id - 1);
    EnsureState();
    const std::int32_t index = touchIds->IndexOf(id);
    if (index >= 0)
        return touchStates->buffer[index];
    Ref<PointerState> state = PointerState::New();
    state->pressTime = UnscaledClock::get_time();
    state->began = true;
    // The two lists run in parallel, so an id and its state must be added together, and
    // RemoveTouch removes both at the same index.
    touchIds->Add(id);
    touchStates->Add(state);
    return state;
}

void UICamera::RemoveTouch(std::int32_t id)
{
    EnsureState();
    const std::int32_t index = touchIds->IndexOf(id);
    if (index < 0)
        return;
    touchIds->RemoveAt(index);
    touchStates->RemoveAt(index);
}

// ---- Notifications ----

void UICamera::Notify(GameObjectRef go, Ref<System::String> message, Ref<System::Object> argument)
{
    // A notification raised from inside a receiver is dropped, not queued, so receivers can't
    // start a chain of nested messages.
    if (notifyGuard)
        return;
    NotifyGuardScope guard;
    if (Exists(go) && go->get_activeInHierarchy())
    {
        go->SendMessage(message, argument, SendMessageOptions::DontRequireReceiver);
        // The catch-all hears only what was sent to an active target, and the test against go
        // keeps it from getting the same message twice.
        if (Exists(catchAllTarget) && OrvanEngine::Object::op_Inequality(catchAllTarget, go))
            catchAllTarget->SendMessage(message, argument, SendMessageOptions::DontRequireReceiver);
    }
}

void UICamera::Notify(GameObjectRef go, const char* message, Ref<System::Object> argument)
{
    // Nothing is allocated for a notification that cannot be delivered.
    if (notifyGuard || !Exists(go))
        return;
    Notify(go, Scripting::NewString(message), argument);
}

// ---- Engine messages ----

void UICamera::Awake()
{
    EnsureState();
    lastScreenWidth = Screen::get_width();
    lastScreenHeight = Screen::get_height();
    const std::int32_t platform = Application::get_platform();
    // On these platforms the platform decides, overriding the stored settings; elsewhere the
    // settings stand.
    if (IsHandheldTouchPlatform(platform))
    {
        mouseInput = false;
        touchInput = true;
        keyboardInput = false;
        controllerInput = false;
    }
    else if (IsConsolePlatform(platform))
    {
        mouseInput = false;
        touchInput = false;
        keyboardInput = false;
        controllerInput = true;
    }
    const Vector3 mouse = Input::get_mousePosition();
    mouseStates[0]->position = Vector2(mouse.x, mouse.y);
    for (std::int32_t i = 1; i < 3; ++i)
    {
        mouseStates[i]->position = mouseStates[0]->position;
        mouseStates[i]->previousPosition = mouseStates[0]->position;
    }
    lastPointerPosition = mouseStates[0]->position;
}

void UICamera::OnEnable()
{
    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    cameras->Add(this);
    cameras->Sort(&CompareByCameraDepth);
}

void UICamera::OnDisable()
{
    get_eventCameras()->Remove(this);
}

void UICamera::Start()
{
    Ref<Camera> cam = get_ownCamera();
    if (hitTestMode != HitTestMode::World3D && Exists(cam) && cam->get_transparencySortMode() != 2)
        cam->set_transparencySortMode(2);
    if (Application::get_isPlaying())
    {
        // The target is shared, so the first camera to start chooses it and later ones keep it:
        // the UIRoot above the camera, else its parent, else its own object.
        if (!Exists(fallbackTarget))
        {
            Ref<UIRoot> root = LoomTools::FindInParents<UIRoot>(get_gameObject());
            if (Exists(root))
                fallbackTarget = root->get_gameObject();
            else
            {
                Ref<Transform> parent = get_transform()->get_parent();
                fallbackTarget = Exists(parent) ? parent->get_gameObject() : get_gameObject();
            }
        }
        if (Exists(cam))
            cam->set_eventMask(0);
    }
    if (get_isEventHandler())
        LoomDebug::set_showLastHit(debugHits);
}

void UICamera::Update()
{
    // Several cameras may be enabled, but one does the work; otherwise each press would be handled
    // once per camera.
    if (!get_isEventHandler())
        return;
    EnsureState();
    processingCamera = this;

    if (touchInput)
        ProcessTouches();
    else if (mouseInput)
        ProcessMouse();

    if (onCustomInput != nullptr)
        onCustomInput->Invoke();

    if (mouseInput && Exists(get_selectionTarget()))
    {
        KeyCode cancel = KeyCode::None;
        if (cancelKey != KeyCode::None && KeyDown(cancelKey))
            cancel = cancelKey;
        else if (cancelKeyAlt != KeyCode::None && KeyDown(cancelKeyAlt))
            cancel = cancelKeyAlt;
        if (cancel != KeyCode::None)
        {
            // Set before the selection is cleared, because code that runs on the change may read
            // the scheme and key.
            activeScheme = InputScheme::Controller;
            activeKey = cancel;
            set_selectionTarget(nullptr);
        }
    }

    // The selection is read again because custom input or the cancel key may just have cleared it;
    // text input can't stay focused without one.
    if (!Exists(get_selectionTarget()))
        textInputFocused = false;

    if ((keyboardInput || controllerInput) && Exists(get_selectionTarget()))
        ProcessKeysAndAxes();

    if (mouseInput && Exists(hoverTarget))
    {
        if (scrollAxis != nullptr && scrollAxis->GetLength() != 0)
        {
            const float value = axisQuery->Invoke(scrollAxis);
            if (value != 0.0f)
            {
                // The listeners hear the scroll before the hovered object does; a value of zero
                // sends nothing.
                if (onScroll != nullptr)
                    onScroll->Invoke(hoverTarget, value);
                Notify(hoverTarget, "OnScroll", Scripting::Box(value));
            }
        }
        // A tooltipTime of 0 means none is waiting. Otherwise the tooltip shows when its time has
        // passed, or at once while one of the two keys is held.
        if (tooltipsEnabled && tooltipTime != 0.0f &&
            (tooltipTime < UnscaledClock::get_time() || KeyHeld(KeyCode(304)) || KeyHeld(KeyCode(303))))
        {
            tooltipObject = hoverTarget;
            SetTooltipVisible(true);
        }
    }

    // Input work is over, so code running later doesn't take this camera or the last pointer id as
    // current.
    processingCamera = nullptr;
    activePointerId = kControllerPointerId;
}

void UICamera::LateUpdate()
{
    if (!get_isEventHandler())
        return;
    const std::int32_t width = Screen::get_width();
    const std::int32_t height = Screen::get_height();
    if (width == lastScreenWidth && height == lastScreenHeight)
        return;
    // The new size is stored before anyone is told, so one change is announced once even if a
    // receiver raises.
    lastScreenWidth = width;
    lastScreenHeight = height;
    UIRoot::Broadcast(Scripting::NewString("UpdateAnchors"));
    if (onScreenResize != nullptr)
        onScreenResize->Invoke();
}

void UICamera::OnApplicationPause(bool paused)
{
    // Acts on entering the pause, not on leaving it, since a release made while paused may not be
    // seen.
    if (paused)
        ReleaseAllPointers();
}

bool UICamera::KeyDown(KeyCode key)
{
    // The query is null after ResetStatics until EnsureState runs, and meanwhile a key reads as
    // not pressed.
    return keyDownQuery != nullptr && keyDownQuery->Invoke(key);
}

bool UICamera::KeyUp(KeyCode key)
{
    return keyUpQuery != nullptr && keyUpQuery->Invoke(key);
}

bool UICamera::KeyHeld(KeyCode key)
{
    return keyHeldQuery != nullptr && keyHeldQuery->Invoke(key);
}
