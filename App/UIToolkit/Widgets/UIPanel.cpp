#include "App/UIToolkit/Widgets/UIPanel.h"

#include "App/UIToolkit/Widgets/UIDrawCall.h"

using namespace OrvanEngine;
using Scripting::Ref;

void UIPanel::Construct()
{
    UIAnchoredRect::Construct();
    cullWhileDragging = true;
    softBorderPadding = true;
    startingRenderQueue = 3000;
    drawCallClipRange = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    mAlpha = 1.0f;
    mClipRange = Vector4(0.0f, 0.0f, 300.0f, 200.0f);
    mClipSoftness = Vector2(4.0f, 4.0f);
}

bool UIPanel::get_hasClipping()
{
    return mClipping == std::int32_t(UIDrawCall::Clipping::SoftClip) ||
           mClipping == std::int32_t(UIDrawCall::Clipping::TextureMask);
}

std::int32_t UIPanel::get_clipCount()
{
    std::int32_t count = 0;
    for (Ref<UIPanel> p = this; p != nullptr; p = p->mParentPanel)
    {
        if (p->get_hasClipping())
            ++count;
    }
    return count;
}
