#pragma once
// The top of a UI hierarchy: it decides how many virtual pixels the screen
// height stands for (the active height), scales its own transform once at
// start so that one UI pixel maps to that share of the screen, and gives the
// pixel-size adjustment that converts screen pixels to UI units. The enabled
// roots form a class-wide list through which messages reach every UI tree.
//
// A null argument of Broadcast is logged and sends nothing. Main thread
// only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIRoot : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIRoot)
public:
    enum class Scaling : std::int32_t
    {
        Flexible = 0,
        Constrained = 1,
        // Treated as Constrained.
        ConstrainedOnMobiles = 2,
    };

    // From fitWidth and fitHeight.
    enum class Constraint : std::int32_t
    {
        Fit = 0,
        Fill = 1,
        FitWidth = 2,
        FitHeight = 3,
    };

    static constexpr char kNullArgumentMessage[] = "UIRoot.Broadcast: the argument is null; nothing was sent";
    static constexpr char kOrthographicCameraWarning[] =
        "UIRoot: the orthographic camera sizing below the root is disabled; the root scales its UI itself";

    // The field initialisers.
    void Construct();

    static Scripting::Ref<FastList<Scripting::Ref<UIRoot>>> get_list();
    Constraint get_constraint();
    Scaling get_activeScaling();
    std::int32_t get_activeHeight();
    float get_pixelSizeAdjustment();
    float GetPixelSizeAdjustment(std::int32_t height);
    // The adjustment of the nearest root on go or above; 1 without one.
    static float GetPixelSizeAdjustment(Scripting::Ref<OrvanEngine::GameObject> go);
    // Sends the message to every listed root's object and all below it, no
    // receiver required.
    static void Broadcast(Scripting::StringRef methodName);
    static void Broadcast(Scripting::StringRef methodName, Scripting::Ref<System::Object> argument);

    // Engine messages. There is no per-frame update: the scale is set once.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void UpdateScale();

    // Forgets the list; for a fresh start of the runtime.
    static void ResetStatics() { list = nullptr; }

    // Settings, in declaration order.
    Scaling scalingStyle;
    std::int32_t manualWidth;
    std::int32_t manualHeight;
    std::int32_t minimumHeight;
    std::int32_t maximumHeight;
    bool fitWidth;
    bool fitHeight;
    bool adjustByDPI;
    bool shrinkPortraitUI;
    Scripting::Ref<OrvanEngine::Transform> mTrans;

    // Class-wide: the enabled roots, in the order they were enabled.
    inline static Scripting::Ref<FastList<Scripting::Ref<UIRoot>>> list;
};
