#pragma once
// A widget's quads: filled in the widget's space, transformed once into its
// panel's space, then appended to the draw call's buffers. The filled data
// is never touched by the transform, so a widget that only moved is
// re-transformed without refilling. A plain managed object.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Vectors.h"

class UIWidgetGeometry : public System::Object
{
    ORVAN_SCRIPTING_CLASS(UIWidgetGeometry)
public:
    template <class T>
    using List = Scripting::Ref<FastList<T>>;

    // Creates the four lists, which are never replaced.
    void Construct();
    static Scripting::Ref<UIWidgetGeometry> New();

    bool get_hasVertices() { return verts->size > 0; }
    bool get_hasTransformed() { return mRtpVerts->size > 0 && mRtpVerts->size == verts->size; }
    // Whether the panel-space positions and the uvs are all finite, as found
    // by the last transform: a widget placed, scaled or filled with a NaN
    // must not reach the draw call.
    bool HasFiniteVertices() const { return mFinite; }
    void Clear();
    void ApplyTransform(OrvanEngine::Matrix4x4 widgetToPanel);
    // n may be null; t must then be given too.
    void WriteToBuffers(List<OrvanEngine::Vector3> v, List<OrvanEngine::Vector2> u, List<OrvanEngine::Color32> c,
                        List<OrvanEngine::Vector3> n, List<OrvanEngine::Vector4> t);

    List<OrvanEngine::Vector3> verts;
    List<OrvanEngine::Vector2> uvs;
    List<OrvanEngine::Color32> cols;
    List<OrvanEngine::Vector3> mRtpVerts;
    OrvanEngine::Vector3 mRtpNormal;
    OrvanEngine::Vector4 mRtpTan;
    bool mFinite = true;
};
