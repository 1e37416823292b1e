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
    // What WriteToBuffers without normals does when every list is there and
    // each buffer already has room, in one pass: a panel rebuild writes
    // every widget, and once its buffers have grown nearly every write is
    // this one. False, having written nothing, in every other case, which
    // WriteToBuffers then handles (or raises for).
    bool AppendWithRoom(FastList<OrvanEngine::Vector3>* v, FastList<OrvanEngine::Vector2>* u,
                        FastList<OrvanEngine::Color32>* c) const
    {
        const FastList<OrvanEngine::Vector3>* positions = mRtpVerts.Get();
        const FastList<OrvanEngine::Vector2>* texcoords = uvs.Get();
        const FastList<OrvanEngine::Color32>* colours = cols.Get();
        if (positions == nullptr || texcoords == nullptr || colours == nullptr || v == nullptr || u == nullptr ||
            c == nullptr)
            return false;
        const std::int32_t count = positions->size;
        const System::Array* fromPositions = positions->buffer.Get();
        const System::Array* fromTexcoords = texcoords->buffer.Get();
        const System::Array* fromColours = colours->buffer.Get();
        if (count <= 0 || fromPositions == nullptr || !Holds(fromTexcoords, count) || !Holds(fromColours, count))
            return false;
        System::Array* toPositions = v->buffer.Get();
        System::Array* toTexcoords = u->buffer.Get();
        System::Array* toColours = c->buffer.Get();
        if (!Holds(toPositions, v->size + count) || !Holds(toTexcoords, u->size + count) ||
            !Holds(toColours, c->size + count))
            return false;
        FastListDetail::CopyValues(static_cast<OrvanEngine::Vector3*>(toPositions->GetData()) + v->size,
                                   static_cast<const OrvanEngine::Vector3*>(fromPositions->GetData()), count);
        FastListDetail::CopyValues(static_cast<OrvanEngine::Vector2*>(toTexcoords->GetData()) + u->size,
                                   static_cast<const OrvanEngine::Vector2*>(fromTexcoords->GetData()), count);
        FastListDetail::CopyValues(static_cast<OrvanEngine::Color32*>(toColours->GetData()) + c->size,
                                   static_cast<const OrvanEngine::Color32*>(fromColours->GetData()), count);
        v->size += count;
        u->size += count;
        c->size += count;
        return true;
    }

    List<OrvanEngine::Vector3> verts;
    List<OrvanEngine::Vector2> uvs;
    List<OrvanEngine::Color32> cols;
    List<OrvanEngine::Vector3> mRtpVerts;
    OrvanEngine::Vector3 mRtpNormal;
    OrvanEngine::Vector4 mRtpTan;
    bool mFinite = true;

private:
    // Whether storage is there with at least length elements, as a list's
    // capacity counts them.
    static bool Holds(const System::Array* storage, std::int32_t length)
    {
        return storage != nullptr && std::int32_t(storage->m_Length) >= length;
    }
};
