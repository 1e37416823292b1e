/*
 * Collects UI vertices and triangle indices in seven lists rented from pools, then copies them
 * into a mesh. Construct rents the lists, the Add methods append to them, PopulateUIVertex and
 * SetUIVertex edit single vertices, and FillMesh writes the result out. Six of the lists run in
 * parallel, with one entry per vertex at the same position, and the seventh holds indices into
 * them. Whole-list conversions are left to CanvasRenderer, which works on these same lists.
 * Dispose has to come last, because it hands the lists back to the pools.
 */
#include "Scripts/EngineUI/UI/VertexHelper.h"

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/UI/Canvas.h"

namespace OrvanEngine::UI
{
    namespace
    {
        // A null array adds nothing, so a stream the mesh does not supply stays empty and is not
        // padded to the vertex count.
        template <class T>
        void AppendArray(System::Collections::Generic::List<T>& list, const Mesh::Array<T>& values)
        {
            if (values.IsNull())
                return;
            for (std::int32_t i = 0; i < values.Length(); ++i)
                list.Add(values[i]);
        }
    }

    Scripting::Ref<VertexHelper> VertexHelper::New()
    {
        // Construct has to run on the new object before any other method, since it is what gives
        // the helper its lists.
        Scripting::Ref<VertexHelper> helper(static_cast<VertexHelper*>(NewScriptingObject(s_ScriptingClass)));
        helper->Construct();
        return helper;
    }

    Scripting::Ref<VertexHelper> VertexHelper::New(Scripting::Ref<Mesh> m)
    {
        Scripting::Ref<VertexHelper> helper(static_cast<VertexHelper*>(NewScriptingObject(s_ScriptingClass)));
        helper->Construct(m);
        return helper;
    }

    void VertexHelper::Construct()
    {
        // The fields are overwritten without a release, so this belongs on a helper that holds no
        // lists yet; lists it already held would not return to their pools.
        m_Positions = ListPool<Vector3>::Get();
        m_Colors = ListPool<Color32>::Get();
        m_Uv0S = ListPool<Vector2>::Get();
        m_Uv1S = ListPool<Vector2>::Get();
        m_Normals = ListPool<Vector3>::Get();
        m_Tangents = ListPool<Vector4>::Get();
        m_Indices = ListPool<std::int32_t>::Get();
    }

    void VertexHelper::Construct(Scripting::Ref<Mesh> m)
    {
        // The lists must be rented first, because AppendArray writes into them.
        Construct();
        if (m == nullptr)
            ThrowScriptingNullReference();
        AppendArray(*m_Positions, m->get_vertices());
        AppendArray(*m_Colors, m->get_colors32());
        AppendArray(*m_Uv0S, m->get_uv());
        AppendArray(*m_Uv1S, m->get_uv2());
        AppendArray(*m_Normals, m->get_normals());
        AppendArray(*m_Tangents, m->get_tangents());
        AppendArray(*m_Indices, m->GetIndices(0));
    }

    void VertexHelper::Dispose()
    {
        ListPool<Vector3>::Release(m_Positions);
        ListPool<Color32>::Release(m_Colors);
        ListPool<Vector2>::Release(m_Uv0S);
        ListPool<Vector2>::Release(m_Uv1S);
        ListPool<Vector3>::Release(m_Normals);
        ListPool<Vector4>::Release(m_Tangents);
        ListPool<std::int32_t>::Release(m_Indices);
        // Clearing the fields keeps a disposed helper from reaching lists that the pools may since
        // have lent to someone else.
        m_Positions = nullptr;
        m_Colors = nullptr;
        m_Uv0S = nullptr;
        m_Uv1S = nullptr;
        m_Normals = nullptr;
        m_Tangents = nullptr;
        m_Indices = nullptr;
    }

    void VertexHelper::Clear()
    {
        // The lists are emptied but kept, so the helper can be refilled at once without another
        // trip to the pools.
        m_Positions->Clear();
        m_Colors->Clear();
        m_Uv0S->Clear();
        m_Uv1S->Clear();
        m_Normals->Clear();
        m_Tangents->Clear();
        m_Indices->Clear();
    }

    // Reads all six vertex streams at i, so each of them must reach that far. To edit a vertex,
    // read it here, change the copy and write it back with SetUIVertex.
    void VertexHelper::PopulateUIVertex(UIVertex& vertex, std::int32_t i)
    {
        vertex.position = (*m_Positions)[i];
        vertex.color = (*m_Colors)[i];
        vertex.uv0 = (*m_Uv0S)[i];
        vertex.uv1 = (*m_Uv1S)[i];
        vertex.normal = (*m_Normals)[i];
        vertex.tangent = (*m_Tangents)[i];
    }

    // Overwrites an existing vertex and never grows the streams, so i must be below the vertex
    // count.
    void VertexHelper::SetUIVertex(UIVertex vertex, std::int32_t i)
    {
        (*m_Positions)[i] = vertex.position;
        (*m_Colors)[i] = vertex.color;
        (*m_Uv0S)[i] = vertex.uv0;
        (*m_Uv1S)[i] = vertex.uv1;
        (*m_Normals)[i] = vertex.normal;
        (*m_Tangents)[i] = vertex.tangent;
    }

    void VertexHelper::FillMesh(Scripting::Ref<Mesh> mesh)
    {
        mesh->Clear();
        // 64999 vertices pass and 65000 raise.
        if (m_Positions->Count() >= kMaxVertices)
            RaiseArgumentException("Mesh can not have more than 65000 vertices");
        mesh->SetVertices(m_Positions);
        mesh->SetColors(m_Colors);
        mesh->SetTexCoords(0, m_Uv0S);
        mesh->SetTexCoords(1, m_Uv1S);
        mesh->SetNormals(m_Normals);
        mesh->SetTangents(m_Tangents);
        // The indices go to sub-mesh 0, the same one the mesh constructor reads.
        mesh->SetTriangles(m_Indices, 0);
        mesh->RecalculateBounds();
    }

    // One entry goes to each vertex stream, which keeps them parallel. The new vertex's index is
    // the vertex count from before the call.
    void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
    {
        m_Positions->Add(position);
        m_Colors->Add(color);
        m_Uv0S->Add(uv0);
        m_Uv1S->Add(uv1);
        m_Normals->Add(normal);
        m_Tangents->Add(tangent);
    }

    void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
    {
        AddVert(position, color, uv0, Vector2(0.0f, 0.0f), s_DefaultNormal, s_DefaultTangent);
    }

    void VertexHelper::AddVert(UIVertex v)
    {
        AddVert(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
    }

    // The indices are not compared with the vertex count, so a triangle may be added before its
    // vertices.
    void VertexHelper::AddTriangle(std::int32_t idx0, std::int32_t idx1, std::int32_t idx2)
    {
        m_Indices->Add(idx0);
        m_Indices->Add(idx1);
        m_Indices->Add(idx2);
    }

    void VertexHelper::AddUIVertexQuad(Scripting::ArrayRef<UIVertex> verts)
    {
        // The count is taken before the vertices are added, so it is the first corner's index.
        // With 8 vertices present the quad becomes triangles 8, 9, 10 and 10, 11, 8, which share
        // the edge from 8 to 10. The array must hold four vertices.
        const std::int32_t start = get_currentVertCount();
        for (std::int32_t i = 0; i < 4; ++i)
            AddVert(verts[i]);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }

    void VertexHelper::AddUIVertexStream(ListRef<UIVertex> verts, ListRef<std::int32_t> indices)
    {
        if (verts != nullptr)
            CanvasRenderer::AddUIVertexStream(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
        // Either list may be null, and its part is then left alone. No offset is added, so the
        // indices must already count from the start of the vertex streams.
        if (indices != nullptr)
        {
            for (std::int32_t i = 0; i < indices->Count(); ++i)
                m_Indices->Add((*indices)[i]);
        }
    }

    void VertexHelper::AddUIVertexTriangleStream(ListRef<UIVertex> verts)
    {
        if (verts == nullptr)
            return;
        CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices);
    }

    void VertexHelper::GetUIVertexStream(ListRef<UIVertex> stream)
    {
        if (stream == nullptr)
            return;
        CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices);
    }

    void RegisterVertexHelper(ScriptingImagePtr image)
    {
        using C = VertexHelper;
        Scripting::ClassBuilder<C> builder(image, "OrvanEngine.UI", "VertexHelper", GetScriptingCorlibClasses().m_Object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        builder.Field("m_Positions", &C::m_Positions, kFieldAttributePrivate);
        builder.Field("m_Colors", &C::m_Colors, kFieldAttributePrivate);
        builder.Field("m_Uv0S", &C::m_Uv0S, kFieldAttributePrivate);
        builder.Field("m_Uv1S", &C::m_Uv1S, kFieldAttributePrivate);
        builder.Field("m_Normals", &C::m_Normals, kFieldAttributePrivate);
        builder.Field("m_Tangents", &C::m_Tangents, kFieldAttributePrivate);
        builder.Field("m_Indices", &C::m_Indices, kFieldAttributePrivate);
        // The casts choose between the two Construct overloads, which are both registered as
        // constructors.
        builder.Method<static_cast<void (C::*)()>(&C::Construct)>(".ctor");
        builder.Method<static_cast<void (C::*)(Scripting::Ref<Mesh>)>(&C::Construct)>(".ctor");
        ORVAN_SCRIPTING_METHOD(builder, Dispose);
        ORVAN_SCRIPTING_METHOD(builder, Clear);
        ORVAN_SCRIPTING_METHOD(builder, get_currentVertCount);
        ORVAN_SCRIPTING_METHOD(builder, get_currentIndexCount);
        ORVAN_SCRIPTING_METHOD(builder, PopulateUIVertex);
        ORVAN_SCRIPTING_METHOD(builder, SetUIVertex);
        ORVAN_SCRIPTING_METHOD(builder, FillMesh);
        ORVAN_SCRIPTING_METHOD(builder, AddTriangle);
        ORVAN_SCRIPTING_METHOD(builder, AddUIVertexQuad);
        ORVAN_SCRIPTING_METHOD(builder, AddUIVertexStream);
        ORVAN_SCRIPTING_METHOD(builder, AddUIVertexTriangleStream);
        ORVAN_SCRIPTING_METHOD(builder, GetUIVertexStream);
        builder.Property("currentVertCount", "get_currentVertCount").Property("currentIndexCount", "get_currentIndexCount");
        builder.Register();
    }
}
