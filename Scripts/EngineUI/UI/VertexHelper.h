#pragma once
// The builder every graphic writes its geometry into before it reaches the
// canvas renderer ("OrvanEngine.UI.dll"): seven pooled streams (positions,
// colours, two texture coordinate sets, normals, tangents, indices), filled
// vertex by vertex or from whole vertex lists, edited by mesh effects and
// written into a mesh. Main thread only.

#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"
#include "Scripts/EngineUI/UI/UICollections.h"

namespace OrvanEngine::UI
{
    class VertexHelper final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(VertexHelper)
    public:
        template <class T>
        using ListRef = Scripting::Ref<System::Collections::Generic::List<T>>;

        static Scripting::Ref<VertexHelper> New();
        // The mesh's streams and sub-mesh 0; a null mesh raises.
        static Scripting::Ref<VertexHelper> New(Scripting::Ref<Mesh> m);
        void Construct();
        void Construct(Scripting::Ref<Mesh> m);

        // Returns the lists to their pools; the helper is unusable after.
        void Dispose();
        void Clear();
        std::int32_t get_currentVertCount() { return m_Positions->Count(); }
        std::int32_t get_currentIndexCount() { return m_Indices->Count(); }
        void PopulateUIVertex(UIVertex& vertex, std::int32_t i);
        void SetUIVertex(UIVertex vertex, std::int32_t i);
        // Refuses 65000 vertices or more; the mesh stays cleared.
        void FillMesh(Scripting::Ref<Mesh> mesh);
        void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
        void AddVert(Vector3 position, Color32 color, Vector2 uv0);
        void AddVert(UIVertex v);
        void AddTriangle(std::int32_t idx0, std::int32_t idx1, std::int32_t idx2);
        void AddUIVertexQuad(Scripting::ArrayRef<UIVertex> verts);
        // Replaces the vertices; the indices are appended as given.
        void AddUIVertexStream(ListRef<UIVertex> verts, ListRef<std::int32_t> indices);
        // Replaces everything: three vertices a triangle.
        void AddUIVertexTriangleStream(ListRef<UIVertex> verts);
        // One vertex per index, in index order.
        void GetUIVertexStream(ListRef<UIVertex> stream);

        static constexpr std::int32_t kMaxVertices = 65000;
        inline static Vector4 s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
        inline static Vector3 s_DefaultNormal{0.0f, 0.0f, -1.0f};

        ListRef<Vector3> m_Positions;
        ListRef<Color32> m_Colors;
        ListRef<Vector2> m_Uv0S;
        ListRef<Vector2> m_Uv1S;
        ListRef<Vector3> m_Normals;
        ListRef<Vector4> m_Tangents;
        ListRef<std::int32_t> m_Indices;
    };

    void RegisterVertexHelper(ScriptingImagePtr image);
}
