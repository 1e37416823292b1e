#pragma once
// The one on-screen tooltip: a label and a background sized around it,
// placed next to the pointer and kept on screen, fading (and, with
// scaling transitions, growing and sliding) in and out on the unscaled
// clock; it hides itself once the pointer leaves the object it was shown
// for. Reached through the class-wide Show and Hide. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

class UILabel;
class UISpriteBase;
class UIWidget;
namespace OrvanEngine
{
    class Camera;
    class Transform;
}

class UITooltip : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UITooltip)
public:
    void Construct();

    static bool get_isVisible();
    static void Show(Scripting::StringRef tooltipText);
    // The older name of Show.
    static void ShowText(Scripting::StringRef tooltipText) { Show(tooltipText); }
    static void Hide();

    void Awake() { mInstance = Scripting::Ref<UITooltip>(this); }
    void OnDestroy() { mInstance = nullptr; }
    void Start();
    void Update();

    // Overridable, in slot order.
    virtual void SetAlpha(float value);
    virtual void SetText(Scripting::StringRef tooltipText);

    static void ResetStatics() { mInstance = nullptr; }

    // Stored.
    Scripting::Ref<OrvanEngine::Camera> uiCamera;
    Scripting::Ref<UILabel> text;
    Scripting::Ref<UISpriteBase> background;
    float appearSpeed;
    bool scalingTransitions;
    // Run-time.
    Scripting::Ref<OrvanEngine::GameObject> mHover;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    float mTarget;
    float mCurrent;
    OrvanEngine::Vector3 mPos;
    OrvanEngine::Vector3 mSize;
    Scripting::ArrayRef<Scripting::Ref<UIWidget>> mWidgets;

    inline static Scripting::Ref<UITooltip> mInstance;
};

void RegisterTooltipClasses(ScriptingImagePtr image);
