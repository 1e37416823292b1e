#pragma once
// The toolkit's event camera. This is its registration side: the class-wide
// list of enabled event cameras (highest engine camera depth first), each
// camera's hit-test mode and engine camera, and the lookup of the event
// camera that sees a layer. Input processing, hit testing and
// notifications build on it. Main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UICamera : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UICamera)
public:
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

    // The field initialisers.
    void Construct();

    static Scripting::Ref<FastList<Scripting::Ref<UICamera>>> get_eventCameras();
    // The engine camera of the same object, looked up on first use.
    Scripting::Ref<OrvanEngine::Camera> get_ownCamera();
    // The first listed event camera whose own camera sees the layer; none
    // otherwise.
    static Scripting::Ref<UICamera> FindEventCameraForLayer(std::int32_t layer);
    // 1 when a's camera is lower than b's, -1 when higher: the highest first.
    static std::int32_t CompareByCameraDepth(Scripting::Ref<UICamera> a, Scripting::Ref<UICamera> b);

    // Engine messages.
    void OnEnable();
    void OnDisable();

    // Forgets the list; for a fresh start of the runtime.
    static void ResetStatics() { eventCameras = nullptr; }

    // Settings, in declaration order.
    HitTestMode hitTestMode;

    // Run time.
    Scripting::Ref<OrvanEngine::Camera> mCam;

    // Class-wide: the enabled event cameras.
    inline static Scripting::Ref<FastList<Scripting::Ref<UICamera>>> eventCameras;
};

// Registers the classes of this folder into the app's script assembly.
void RegisterToolkitInteractionClasses(ScriptingImagePtr image);
