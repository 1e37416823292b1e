#pragma once
// The toolkit's event system. Every enabled UICamera sits in a class-wide
// list, highest engine camera depth first; each frame the first enabled and
// active one (the event handler) reads touches, the mouse, keys and
// controller axes, hit-tests through every listed camera, tracks press,
// drag, hover and selection per pointer, and tells objects what happened by
// sending them named notifications. Hooks let code watch every notification
// of a kind without being its target; four replaceable queries carry every
// key and axis read.
//
// All state below the settings is class-wide and shared by the cameras. A
// selection change is deferred to the end of the frame; a release that
// selects at once cancels a change still waiting (a generation count), and a
// change no camera can run is applied at once. Main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/PhysicsQueries.h"

#include <cstdint>

class UICamera : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UICamera)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;
    using KeyCode = OrvanEngine::KeyCode;
    using Vector2 = OrvanEngine::Vector2;
    using Vector3 = OrvanEngine::Vector3;

    enum class HitTestMode : std::int32_t
    {
        // The nearest physics hit.
        World3D = 0,
        // All physics hits; the highest raycast depth wins.
        UI3D = 1,
        // The 2D overlap where the ray meets the plane z = 0.
        World2D = 2,
        // All 2D overlaps there; the highest raycast depth wins.
        UI2D = 3,
    };

    enum class InputScheme : std::int32_t
    {
        Mouse = 0,
        Touch = 1,
        // Keyboard and game controller.
        Controller = 2,
    };

    enum class ClickMode : std::int32_t
    {
        None = 0,
        Always = 1,
        // Only while the movement since the press stays within the click
        // distance.
        WithinThreshold = 2,
    };

    // One mouse button, one finger or the controller.
    class PointerState : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(PointerState)
    public:
        static Scripting::Ref<PointerState> New();
        void Construct();

        // A target other than the fallback, under a UI root.
        bool get_isOverInterface();
        // Since the press while it has not been processed yet, else 0.
        float get_elapsedSinceBegin();

        Vector2 position;
        Vector2 previousPosition;
        Vector2 delta;
        Vector2 totalDelta;
        Scripting::Ref<OrvanEngine::Camera> pressCamera;
        GameObjectRef previousTarget;
        GameObjectRef currentTarget;
        GameObjectRef pressedTarget;
        GameObjectRef draggedTarget;
        float pressTime;
        float clickTime;
        ClickMode clickMode;
        bool began;
        bool pressActive;
        bool dragActive;
    };

    // One collected hit of the depth-sorted modes; copied by value.
    struct DepthEntry
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::int32_t depth;
        OrvanEngine::RaycastHit hit;
        Vector3 point;
        GameObjectRef target;

        bool operator==(const DepthEntry& other) const
        {
            return depth == other.depth && target.Get() == other.target.Get();
        }
    };

    // Hook and query types.
    class ObjectHandler final : public Scripting::Delegate<void(GameObjectRef)>
    {
        ORVAN_SCRIPTING_CLASS(ObjectHandler)
    };
    class StateHandler final : public Scripting::Delegate<void(GameObjectRef, bool)>
    {
        ORVAN_SCRIPTING_CLASS(StateHandler)
    };
    class AmountHandler final : public Scripting::Delegate<void(GameObjectRef, float)>
    {
        ORVAN_SCRIPTING_CLASS(AmountHandler)
    };
    class DeltaHandler final : public Scripting::Delegate<void(GameObjectRef, Vector2)>
    {
        ORVAN_SCRIPTING_CLASS(DeltaHandler)
    };
    class PairHandler final : public Scripting::Delegate<void(GameObjectRef, GameObjectRef)>
    {
        ORVAN_SCRIPTING_CLASS(PairHandler)
    };
    class KeyHandler final : public Scripting::Delegate<void(GameObjectRef, KeyCode)>
    {
        ORVAN_SCRIPTING_CLASS(KeyHandler)
    };
    class MoveHandler final : public Scripting::Delegate<void(Vector2)>
    {
        ORVAN_SCRIPTING_CLASS(MoveHandler)
    };
    class KeyStateQuery final : public Scripting::Delegate<bool(KeyCode)>
    {
        ORVAN_SCRIPTING_CLASS(KeyStateQuery)
    };
    class AxisQuery final : public Scripting::Delegate<float(Scripting::Ref<System::String>)>
    {
        ORVAN_SCRIPTING_CLASS(AxisQuery)
    };
    class ScreenResizeHandler final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(ScreenResizeHandler)
    };
    class CustomInputHandler final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(CustomInputHandler)
    };

    // Constants of the pointer and key steps.
    static constexpr float kDoubleClickWindow = 0.35f;
    static constexpr float kIdleRaycastInterval = 0.02f;
    static constexpr float kMouseMotionThreshold = 0.001f;
    static constexpr float kAxisThreshold = 0.75f;
    static constexpr float kAxisRepeatInterval = 0.25f;
    static constexpr std::int32_t kControllerPointerId = -100;
    static constexpr std::int32_t kMouseKeyBase = 323;
    // The engine's default axis names.
    static constexpr char kScrollAxisName[] = "Mouse ScrollWheel";
    static constexpr char kVerticalAxisName[] = "Vertical";
    static constexpr char kHorizontalAxisName[] = "Horizontal";

    // The field initialisers.
    void Construct();

    // ---- Registry and class-wide queries ----
    static Scripting::Ref<FastList<Scripting::Ref<UICamera>>> get_eventCameras();
    // The engine camera of the same object, looked up on first use.
    Scripting::Ref<OrvanEngine::Camera> get_ownCamera();
    static Scripting::Ref<UICamera> get_eventHandlerCamera();
    bool get_isEventHandler();
    static Scripting::Ref<OrvanEngine::Camera> get_handlerCamera();
    // The first listed event camera whose own camera sees the layer; none
    // otherwise.
    static Scripting::Ref<UICamera> FindEventCameraForLayer(std::int32_t layer);
    // 1 when a's camera is lower than b's, -1 when higher: the highest first.
    static std::int32_t CompareByCameraDepth(Scripting::Ref<UICamera> a, Scripting::Ref<UICamera> b);
    static OrvanEngine::Ray get_activePointerRay();
    static bool get_isOverInterface();
    static std::int32_t get_pressedPointerCount();
    static std::int32_t get_draggingPointerCount();
    static bool IsPressedByAny(GameObjectRef go);
    // The pointer (mouse button, touch or controller) whose press is on go,
    // with its id; false when none is.
    static bool FindPressingPointer(GameObjectRef go, std::int32_t& id, Scripting::Ref<PointerState>& state);
    // Buttons 0..2; others raise System.IndexOutOfRangeException.
    static Scripting::Ref<PointerState> GetMouseState(std::int32_t button);
    // A negative id is a mouse button (-id - 1).
    static Scripting::Ref<PointerState> GetOrCreateTouch(std::int32_t id);
    static void RemoveTouch(std::int32_t id);
    static GameObjectRef get_catchAllTarget() { return catchAllTarget; }
    static void set_catchAllTarget(GameObjectRef value) { catchAllTarget = value; }

    // ---- Notifications ----
    // Sends the message to an existing, active object and a copy to the
    // catch-all target; one sent from inside a handler is dropped.
    static void Notify(GameObjectRef go, Scripting::Ref<System::String> message, Scripting::Ref<System::Object> argument);
    static void Notify(GameObjectRef go, const char* message, Scripting::Ref<System::Object> argument);

    // ---- Hit testing ----
    static bool Raycast(Vector3 screenPoint);
    static bool PassesPanelClipping(const DepthEntry& entry) { return PassesPanelClipping(entry.point, entry.target); }
    static bool PassesPanelClipping(Vector3 point, GameObjectRef go);
    static Scripting::Ref<OrvanEngine::Rigidbody> FindBodyObject(Scripting::Ref<OrvanEngine::Transform> t);
    static Scripting::Ref<OrvanEngine::Rigidbody2D> FindBodyObject2D(Scripting::Ref<OrvanEngine::Transform> t);

    // ---- Pointers ----
    void ProcessTouches();
    void ProcessMouse();
    void ProcessMouseAsTouch();
    void ProcessPointer(bool wentDown, bool wentUp);
    void ProcessPressAndDrag(bool wentDown, float click2, float drag2);
    void ProcessRelease(bool isMouse, float drag2);
    void SetTooltipVisible(bool show);
    void ReleaseAllPointers();

    // ---- Keys, controller and selection ----
    static GameObjectRef get_selectionTarget();
    static void set_selectionTarget(GameObjectRef value) { RequestSelection(value, activeScheme); }
    static void RequestSelection(GameObjectRef go, InputScheme scheme);
    Scripting::Enumerator ApplySelectionAtFrameEnd(std::int32_t generation);
    static bool IsHighlighted(GameObjectRef go);
    void ProcessKeysAndAxes();
    static std::int32_t ReadDirection(KeyCode up, KeyCode down);
    static std::int32_t ReadDirection(KeyCode up, KeyCode up2, KeyCode down, KeyCode down2);
    static std::int32_t ReadDirection(Scripting::Ref<System::String> axis);

    // ---- Engine messages ----
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();
    void LateUpdate();
    // The app loses the foreground: presses that can no longer end normally
    // are dropped.
    void OnApplicationPause(bool paused);

    // Forgets the class-wide state; for a fresh start of the runtime.
    static void ResetStatics();

    // Settings, in stored order.
    HitTestMode hitTestMode;
    bool sendToCollider;
    std::int32_t receiverMask;
    bool debugHits;
    bool mouseInput;
    bool touchInput;
    bool multiTouch;
    bool keyboardInput;
    bool controllerInput;
    bool keepTooltipOnMove;
    float tooltipDelay;
    float mouseDragDistance;
    float mouseClickDistance;
    float touchDragDistance;
    float touchClickDistance;
    float rayLength;
    Scripting::Ref<System::String> scrollAxis;
    Scripting::Ref<System::String> verticalAxis;
    Scripting::Ref<System::String> horizontalAxis;
    KeyCode submitKey;
    KeyCode submitKeyAlt;
    KeyCode cancelKey;
    KeyCode cancelKeyAlt;

    // Run time.
    GameObjectRef tooltipObject;
    float tooltipTime;
    float nextRaycastTime;
    Scripting::Ref<OrvanEngine::Camera> mCam;

    // Class-wide state.
    inline static Scripting::Ref<FastList<Scripting::Ref<UICamera>>> eventCameras;
    inline static Scripting::Ref<UICamera> processingCamera;
    inline static Scripting::Ref<OrvanEngine::Camera> hitCamera;
    inline static InputScheme activeScheme = InputScheme::Mouse;
    inline static std::int32_t activePointerId = kControllerPointerId;
    inline static KeyCode activeKey = KeyCode::None;
    inline static Scripting::Ref<PointerState> activePointer;
    inline static bool textInputFocused;
    inline static GameObjectRef catchAllTarget;
    inline static GameObjectRef fallbackTarget;
    inline static Vector2 lastPointerPosition;
    inline static Vector3 lastHitPoint;
    inline static OrvanEngine::RaycastHit lastHit;
    inline static GameObjectRef rayTarget;
    inline static GameObjectRef hoverTarget;
    inline static GameObjectRef mSelectionTarget;
    inline static GameObjectRef pendingSelection;
    inline static InputScheme pendingScheme = InputScheme::Controller;
    inline static Scripting::ArrayRef<Scripting::Ref<PointerState>> mouseStates;
    inline static Scripting::Ref<PointerState> controllerState;
    // The touch states by finger id: ids and states at the same index, in
    // the order the fingers came.
    inline static Scripting::Ref<FastList<std::int32_t>> touchIds;
    inline static Scripting::Ref<FastList<Scripting::Ref<PointerState>>> touchStates;
    inline static float nextAxisEventTime;
    inline static std::int32_t lastScreenWidth;
    inline static std::int32_t lastScreenHeight;
    inline static bool dragInProgress;
    inline static bool tooltipsEnabled{true};
    inline static DepthEntry scratchEntry;
    inline static Scripting::Ref<FastList<DepthEntry>> depthHits;
    inline static OrvanEngine::Plane hitPlane2D;
    inline static bool notifyGuard;
    inline static bool touchSeenFlag{true};
    // Bumped whenever a selection is made at once, so a deferred change
    // started before it does not undo it.
    inline static std::int32_t selectionGeneration;

    // Hooks, one per notification, and the rest.
    inline static Scripting::Ref<StateHandler> onHover;
    inline static Scripting::Ref<StateHandler> onPress;
    inline static Scripting::Ref<StateHandler> onSelect;
    inline static Scripting::Ref<ObjectHandler> onClick;
    inline static Scripting::Ref<ObjectHandler> onDoubleClick;
    inline static Scripting::Ref<ObjectHandler> onDragStart;
    inline static Scripting::Ref<DeltaHandler> onDrag;
    inline static Scripting::Ref<PairHandler> onDragOver;
    inline static Scripting::Ref<PairHandler> onDragOut;
    inline static Scripting::Ref<ObjectHandler> onDragEnd;
    inline static Scripting::Ref<PairHandler> onDrop;
    inline static Scripting::Ref<AmountHandler> onScroll;
    inline static Scripting::Ref<KeyHandler> onKey;
    inline static Scripting::Ref<StateHandler> onTooltip;
    inline static Scripting::Ref<MoveHandler> onMouseMove;
    inline static Scripting::Ref<ScreenResizeHandler> onScreenResize;
    inline static Scripting::Ref<CustomInputHandler> onCustomInput;
    inline static Scripting::Ref<KeyStateQuery> keyDownQuery;
    inline static Scripting::Ref<KeyStateQuery> keyUpQuery;
    inline static Scripting::Ref<KeyStateQuery> keyHeldQuery;
    inline static Scripting::Ref<AxisQuery> axisQuery;

    // Builds the class-wide state on first use.
    static void EnsureState();
    // The key queries through their hooks; false without one.
    static bool KeyDown(KeyCode key);
    static bool KeyUp(KeyCode key);
    static bool KeyHeld(KeyCode key);

private:
    static void HitTestWithFallbacks(Vector2 position);
    static void ApplySelection(Scripting::Ref<UICamera> camera);
    static bool CollectDepthHit(GameObjectRef go, Vector3 point, const OrvanEngine::RaycastHit* hit);
    static bool PassesFilter(GameObjectRef go, Vector3 point);
    static bool TakeDeepestPassing(bool keepHit);
};

// Registers the classes of this folder into the app's script assembly.
void RegisterToolkitInteractionClasses(ScriptingImagePtr image);
