/*
 * Each LateUpdate projects two markers through the source camera and turns them into this camera's
 * viewport and orthographic size; it does nothing while a marker or camera is missing.
 */
#include "App/UIToolkit/Widgets/UIViewportCamera.h"

#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }
}

void UIViewportCamera::Construct()
{
    fullSize = 1.0f;
}

void UIViewportCamera::Start()
{
    mCam = GetComponent<Camera>();
    if (!Exists(sourceCamera))
        sourceCamera = Camera::get_main();
}

void UIViewportCamera::LateUpdate()
{
    if (!Exists(topLeft) || !Exists(bottomRight) || !Exists(sourceCamera) || !Exists(mCam))
        return;
    const Vector3 tl = sourceCamera->WorldToScreenPoint(topLeft->get_position());
    const Vector3 br = sourceCamera->WorldToScreenPoint(bottomRight->get_position());
    const float width = float(Screen::get_width());
    const float height = float(Screen::get_height());
    // The rectangle is in screen fractions from the bottom left. On a 1000 by 500 screen, markers
    // at (100, 400) and (600, 100) give (0.1, 0.2, 0.5, 0.6).
    const Rect viewport(tl.x / width, br.y / height, (br.x - tl.x) / width, (tl.y - br.y) / height);
    if (mCam->get_rect() != viewport)
        mCam->set_rect(viewport);
    const float size = fullSize * viewport.height;
    if (mCam->get_orthographicSize() != size)
        mCam->set_orthographicSize(size);
}
