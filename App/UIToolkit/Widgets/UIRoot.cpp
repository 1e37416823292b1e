/*
 * Turns the screen size and the scaling settings into an active height in UI units, then derives
 * two things from it: the scale of the root's transform and the factor from screen pixels to UI
 * units. Start calls UpdateScale, which needs the transform that Awake caches, so the scale is
 * settled after Awake. OnEnable and OnDisable keep the class-wide list current, and Broadcast
 * walks that list to reach the UI trees.
 */
#include "App/UIToolkit/Widgets/UIRoot.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIOrthographicCamera.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

void UIRoot::Construct()
{
    manualWidth = 1280;
    manualHeight = 720;
    minimumHeight = 320;
    maximumHeight = 1536;
    fitHeight = true;
}

Ref<FastList<Ref<UIRoot>>> UIRoot::get_list()
{
    if (list == nullptr)
        list = FastList<Ref<UIRoot>>::New();
    return list;
}

UIRoot::Constraint UIRoot::get_constraint()
{
    // The two flags give four cases: both set is Fit, neither is Fill, and one alone pins that
    // dimension of the manual size.
    if (fitWidth)
        return fitHeight ? Constraint::Fit : Constraint::FitWidth;
    return fitHeight ? Constraint::FitHeight : Constraint::Fill;
}

UIRoot::Scaling UIRoot::get_activeScaling()
{
    return scalingStyle == Scaling::ConstrainedOnMobiles ? Scaling::Constrained : scalingStyle;
}

std::int32_t UIRoot::get_activeHeight()
{
    const Vector2 screen = LoomTools::get_screenPixelSize();
    const float aspect = screen.x / screen.y;
    if (get_activeScaling() != Scaling::Flexible)
    {
        const Constraint constraint = get_constraint();
        // Pinned height needs no aspect at all, so it leaves before the division by manualHeight.
        if (constraint == Constraint::FitHeight)
            return manualHeight;
        const float initialAspect = float(manualWidth) / float(manualHeight);
        // With a manual size of 1280 by 720 the design aspect is about 1.78. On a 1024 by 768
        // screen (1.33) Fit returns 1280 / 1.33 = 960, so the whole width stays in view, while
        // Fill keeps 720 and lets the sides run over. On a 2000 by 1000 screen Fit keeps 720 and
        // Fill returns 640.
        switch (constraint)
        {
        case Constraint::Fit:
            return initialAspect > aspect ? Mathf::RoundToInt(float(manualWidth) / aspect) : manualHeight;
        case Constraint::Fill:
            return initialAspect < aspect ? Mathf::RoundToInt(float(manualWidth) / aspect) : manualHeight;
        case Constraint::FitWidth:
            return Mathf::RoundToInt(float(manualWidth) / aspect);
        case Constraint::FitHeight:
            break;
        }
        return manualHeight;
    }

    float h = screen.y;
    float w = screen.x;
    // Flexible scaling follows the real screen height within the two limits. The width is
    // recomputed with it only to serve the portrait test below.
    if (h < float(minimumHeight))
    {
        h = float(minimumHeight);
        w = h * aspect;
    }
    else if (h > float(maximumHeight))
    {
        h = float(maximumHeight);
        w = h * aspect;
    }
    // Works on the clamped height: a 600 by 800 screen has aspect 0.75, so 800 becomes about 1067
    // units and the UI is drawn smaller.
    if (h > w && shrinkPortraitUI)
        h /= aspect;
    const std::int32_t height = Mathf::RoundToInt(h);
    return adjustByDPI ? LoomMath::ScaleForDpi(float(height)) : height;
}

float UIRoot::get_pixelSizeAdjustment()
{
    const std::int32_t height = Mathf::RoundToInt(LoomTools::get_screenPixelSize().y);
    return height == -1 ? 1.0f : GetPixelSizeAdjustment(height);
}

float UIRoot::GetPixelSizeAdjustment(std::int32_t height)
{
    // The floor of 2 keeps the divisions below away from zero and negative heights.
    height = Mathf::Max(2, height);
    if (get_activeScaling() == Scaling::Constrained)
        return float(get_activeHeight()) / float(height);
    // Flexible scaling is one to one inside the limits. With a minimum of 320, a 240 pixel screen
    // gives 320 / 240, about 1.33 units per pixel.
    if (height < minimumHeight)
        return float(minimumHeight) / float(height);
    if (height > maximumHeight)
        return float(maximumHeight) / float(height);
    return 1.0f;
}

float UIRoot::GetPixelSizeAdjustment(Ref<GameObject> go)
{
    Ref<UIRoot> root = LoomTools::FindInParents<UIRoot>(go);
    return Object::op_Implicit(root) ? root->get_pixelSizeAdjustment() : 1.0f;
}

void UIRoot::Broadcast(StringRef methodName)
{
    Ref<FastList<Ref<UIRoot>>> roots = get_list();
    for (std::int32_t i = 0; i < roots->size; ++i)
    {
        // Entries whose engine object is gone are passed over instead of being called.
        Ref<UIRoot> root = roots->buffer[i];
        if (Object::op_Implicit(root))
            root->BroadcastMessage(methodName, SendMessageOptions::DontRequireReceiver);
    }
}

void UIRoot::Broadcast(StringRef methodName, Ref<System::Object> argument)
{
    if (argument == nullptr)
    {
        Debug::LogError(Ref<System::Object>(Scripting::NewString(kNullArgumentMessage)));
        return;
    }
    Ref<FastList<Ref<UIRoot>>> roots = get_list();
    for (std::int32_t i = 0; i < roots->size; ++i)
    {
        Ref<UIRoot> root = roots->buffer[i];
        if (Object::op_Implicit(root))
            root->BroadcastMessage(methodName, argument, SendMessageOptions::DontRequireReceiver);
    }
}

void UIRoot::Awake()
{
    mTrans = get_transform();
}

void UIRoot::OnEnable()
{
    get_list()->Add(this);
}

void UIRoot::OnDisable()
{
    get_list()->Remove(this);
}

void UIRoot::Start()
{
    Ref<UIOrthographicCamera> orthographic = get_gameObject()->GetComponentInChildren<UIOrthographicCamera>();
    if (Object::op_Implicit(orthographic))
    {
        Debug::LogWarning(Ref<System::Object>(Scripting::NewString(kOrthographicCameraWarning)), orthographic);
        // The sizing component is switched off before the camera size is set, so that it does not
        // go on driving that size. This path leaves the root's own scale as it is.
        orthographic->set_enabled(false);
        Ref<Camera> cam = orthographic->get_gameObject()->GetComponent<Camera>();
        if (Object::op_Implicit(cam))
            cam->set_orthographicSize(1.0f);
        return;
    }
    UpdateScale();
}

void UIRoot::UpdateScale()
{
    if (!Object::op_Implicit(mTrans))
        return;
    const std::int32_t height = get_activeHeight();
    if (height <= 0)
        return;
    // An orthographic camera of size 1 sees two world units from bottom to top, so the active
    // height has to span 2. At 720 units, s is about 0.00278.
    const float s = 2.0f / float(height);
    const Vector3 scale = mTrans->get_localScale();
    // The transform is written only when an axis differs, so a repeated call with the same height
    // does not touch it.
    if (Mathf::Abs(scale.x - s) > Mathf::Epsilon || Mathf::Abs(scale.y - s) > Mathf::Epsilon ||
        Mathf::Abs(scale.z - s) > Mathf::Epsilon)
        mTrans->set_localScale(Vector3(s, s, s));
}
