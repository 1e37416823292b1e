/*
 * Sizes an object relative to a container, panel or camera rectangle found by
 * ScreenHelpers::FindReference. Awake caches the components and subscribes to screen resizes,
 * Start resolves the camera and root, and Update does the work, writing to a sprite, another
 * widget, a panel's clip region or the transform's scale, in that order of preference. With
 * runOnlyOnce set, the component turns itself off after a successful pass in play mode, and later
 * resizes call Update directly.
 */
#include "App/UIToolkit/Widgets/UIStretch.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ReferenceRectInternal.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // Awake and OnDestroy both build the handler here, so the one removed names the same object
    // and method as the one added.
    Ref<UICamera::ScreenResizeHandler> ResizeHandler(UIStretch* self)
    {
        return Scripting::NewDelegate<UICamera::ScreenResizeHandler, &UIStretch::ScreenSizeChanged>(Ref<UIStretch>(self));
    }
}

void UIStretch::Construct()
{
    style = Style::None;
    runOnlyOnce = true;
    relativeSize = Vector2(1.0f, 1.0f);
    // Non-zero on both axes, since the ratio styles divide by it.
    initialSize = Vector2(1.0f, 1.0f);
    borderPadding = Vector2(0.0f, 0.0f);
    mRect = Rect();
}

void UIStretch::Awake()
{
    mAnim = GetComponent<Animation>();
    mRect = Rect();
    mTrans = get_transform();
    mWidget = GetComponent<UIWidget>();
    mSprite = GetComponent<UISprite>();
    mPanel = GetComponent<UIPanel>();
    UICamera::onScreenResize = Scripting::Combine(UICamera::onScreenResize, ResizeHandler(this));
}

void UIStretch::OnDestroy()
{
    UICamera::onScreenResize = Scripting::Remove(UICamera::onScreenResize, ResizeHandler(this));
}

void UIStretch::ScreenSizeChanged()
{
    // Before Start has run, the camera and root aren't resolved yet. Without runOnlyOnce the
    // component stays enabled and needs no call from here.
    if (mStarted && runOnlyOnce)
        Update();
}

void UIStretch::Start()
{
    // Moves the older widget reference into container once; a container already set wins.
    if (!Exists(container) && Exists(widgetContainer))
    {
        container = widgetContainer->get_gameObject();
        widgetContainer = nullptr;
    }
    if (!Exists(uiCamera))
        uiCamera = LoomTools::FindCameraForLayer(get_gameObject()->get_layer());
    mRoot = LoomTools::FindInParents<UIRoot>(get_gameObject());
    Update();
    mStarted = true;
}

void UIStretch::Update()
{
    // These early returns also skip the switch-off at the end, so a run-once component keeps
    // trying until a pass completes.
    if (Exists(mAnim) && mAnim->get_isPlaying())
        return;
    if (style == Style::None)
        return;

    const ScreenHelpers::Reference ref = ScreenHelpers::FindReference(container, mTrans, uiCamera, mRoot);
    if (ref.kind == ScreenHelpers::ReferenceKind::None)
        return;
    mRect = ref.rect;
    const float adjustment =
        ref.kind == ScreenHelpers::ReferenceKind::Camera && Exists(mRoot) ? mRoot->get_pixelSizeAdjustment() : 1.0f;

    float rectWidth = mRect.width;
    float rectHeight = mRect.height;
    // Only a camera rectangle under a root gets here, so mRoot exists. The rectangle is scaled to
    // the root's active height: 1920 x 1080 with an active height of 720 becomes 1280 x 720.
    if (adjustment != 1.0f && rectHeight > 1.0f)
    {
        const float scale = float(mRoot->get_activeHeight()) / rectHeight;
        rectWidth *= scale;
        rectHeight *= scale;
    }

    const Vector3 current = Exists(mWidget) ? Vector3(float(mWidget->get_width()), float(mWidget->get_height()), 0.0f)
                                            : mTrans->get_localScale();
    Vector3 size = current;
    switch (style)
    {
    case Style::Both:
    case Style::Horizontal:
        size.x = relativeSize.x * rectWidth;
        // Horizontal stops here, while Both falls through to set the height as well.
        if (style == Style::Horizontal)
            break;
        [[fallthrough]];
    case Style::Vertical:
        size.y = relativeSize.y * rectHeight;
        break;
    case Style::BasedOnHeight:
        size.x = relativeSize.x * rectHeight;
        size.y = relativeSize.y * rectHeight;
        break;
    case Style::FillKeepingRatio:
    case Style::FitInternalKeepingRatio:
    {
        const float initialAspect = initialSize.x / initialSize.y;
        const float screenAspect = rectWidth / rectHeight;
        // Fill covers the rectangle, fit stays inside it. For an initial 1000 x 500 in 900 x 900,
        // fill matches the height and gives 1800 x 900; fit matches the width and gives 900 x 450.
        const bool byWidth =
            style == Style::FillKeepingRatio ? initialAspect < screenAspect : initialAspect > screenAspect;
        if (byWidth)
        {
            size.x = rectWidth;
            size.y = initialSize.y * rectWidth / initialSize.x;
        }
        else
        {
            size.y = rectHeight;
            size.x = initialSize.x * rectHeight / initialSize.y;
        }
        break;
    }
    default:
        break;
    }

    // An axis the style doesn't control is left unwritten, so its size stays and no padding is
    // taken off it.
    const bool stepX = style != Style::Vertical;
    const bool stepY = style != Style::Horizontal;
    Vector3 scaleTarget(1.0f, 1.0f, 1.0f);
    // Tested before the plain widget because a UISprite is also a UIWidget, and only this branch
    // scales the padding by the atlas pixel size.
    if (Exists(mSprite))
    {
        const Ref<UIAtlas> atlas = mSprite->get_atlas();
        const float multiplier = Exists(atlas) ? atlas->get_pixelSize() : 1.0f;
        if (stepX)
            mSprite->set_width(Mathf::RoundToInt(size.x - borderPadding.x * multiplier));
        if (stepY)
            mSprite->set_height(Mathf::RoundToInt(size.y - borderPadding.y * multiplier));
    }
    else if (Exists(mWidget))
    {
        if (stepX)
            mWidget->set_width(Mathf::RoundToInt(size.x - borderPadding.x));
        if (stepY)
            mWidget->set_height(Mathf::RoundToInt(size.y - borderPadding.y));
    }
    else if (Exists(mPanel))
    {
        Vector4 clip = mPanel->get_baseClipRegion();
        if (stepX)
            clip.z = size.x - borderPadding.x;
        if (stepY)
            clip.w = size.y - borderPadding.y;
        mPanel->set_baseClipRegion(clip);
    }
    else
    {
        if (stepX)
            size.x -= borderPadding.x;
        if (stepY)
            size.y -= borderPadding.y;
        // With nothing else to size, the scale itself carries the result and z is kept. In the
        // other branches the scale is reset to one, so it doesn't stretch the new size again.
        scaleTarget = Vector3(size.x, size.y, current.z);
    }

    if (mTrans->get_localScale() != scaleTarget)
        mTrans->set_localScale(scaleTarget);
    if (runOnlyOnce && Application::get_isPlaying())
        set_enabled(false);
}
