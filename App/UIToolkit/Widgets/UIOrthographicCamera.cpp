#include "App/UIToolkit/Widgets/UIOrthographicCamera.h"

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Rect.h"

using namespace OrvanEngine;

void UIOrthographicCamera::Start()
{
    mCam = get_gameObject()->GetComponent<Camera>();
    mTrans = get_transform();
    mCam->set_orthographic(true);
}

void UIOrthographicCamera::Update()
{
    const Rect rect = mCam->get_rect();
    const float screenHeight = LoomTools::get_screenPixelSize().y;
    const float y0 = rect.get_yMin() * screenHeight;
    const float y1 = rect.get_yMax() * screenHeight;
    const float size = (y1 - y0) * 0.5f * mTrans->get_lossyScale().y;
    if (!Mathf::Approximately(mCam->get_orthographicSize(), size))
        mCam->set_orthographicSize(size);
}
