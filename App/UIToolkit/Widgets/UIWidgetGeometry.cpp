#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"

#include <cmath>

using namespace OrvanEngine;
using Scripting::Ref;

void UIWidgetGeometry::Construct()
{
    verts = FastList<Vector3>::New();
    uvs = FastList<Vector2>::New();
    cols = FastList<Color32>::New();
    mRtpVerts = FastList<Vector3>::New();
}

Ref<UIWidgetGeometry> UIWidgetGeometry::New()
{
    Ref<UIWidgetGeometry> geometry(static_cast<UIWidgetGeometry*>(NewScriptingObject(s_ScriptingClass)));
    geometry->Construct();
    return geometry;
}

void UIWidgetGeometry::Clear()
{
    verts->Clear();
    uvs->Clear();
    cols->Clear();
    mRtpVerts->Clear();
    mFinite = true;
}

void UIWidgetGeometry::ApplyTransform(Matrix4x4 widgetToPanel)
{
    const std::int32_t count = verts->size;
    mRtpVerts->Clear();
    // Checked here, once per transform, not on every draw call rebuild: the
    // uvs are filled before the transform and the positions made by it.
    bool finite = true;
    for (std::int32_t i = 0; i < uvs->size; ++i)
    {
        const Vector2& uv = uvs->buffer[i];
        finite = finite && std::isfinite(uv.x) && std::isfinite(uv.y);
    }
    mFinite = finite;
    if (count == 0)
        return;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Vector3 p = widgetToPanel.MultiplyPoint3x4(verts->buffer[i]);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        mRtpVerts->Add(p);
    }
    mFinite = finite;
    mRtpNormal = widgetToPanel.MultiplyVector(Vector3::get_back()).get_normalized();
    const Vector3 tangent = widgetToPanel.MultiplyVector(Vector3::get_right()).get_normalized();
    mRtpTan = Vector4(tangent.x, tangent.y, tangent.z, -1.0f);
}

void UIWidgetGeometry::WriteToBuffers(List<Vector3> v, List<Vector2> u, List<Color32> c, List<Vector3> n,
                                      List<Vector4> t)
{
    const std::int32_t count = mRtpVerts->size;
    if (count == 0)
        return;
    if (uvs->Capacity() >= count && cols->Capacity() >= count)
    {
        // Whole runs at a time: panels write every widget on each rebuild.
        v->AddRange(mRtpVerts->buffer.Data(), count);
        u->AddRange(uvs->buffer.Data(), count);
        c->AddRange(cols->buffer.Data(), count);
    }
    else
    {
        // Short buffers fail on the first missing element, as a plain
        // element-wise copy does.
        for (std::int32_t i = 0; i < count; ++i)
        {
            v->Add(mRtpVerts->buffer[i]);
            u->Add(uvs->buffer[i]);
            c->Add(cols->buffer[i]);
        }
    }
    if (n != nullptr)
    {
        for (std::int32_t i = 0; i < mRtpVerts->size; ++i)
        {
            n->Add(mRtpNormal);
            t->Add(mRtpTan);
        }
    }
}
