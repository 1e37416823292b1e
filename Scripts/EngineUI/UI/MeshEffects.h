#pragma once
// Mesh effects ("OrvanEngine.UI.dll"): components beside a graphic that
// rewrite its geometry between the graphic's own mesh and the canvas
// renderer: a tinted, offset shadow copy, an outline of four copies, and
// the position copied into the second texture coordinates. Main thread only.

#include "Scripts/EngineUI/UI/Graphic.h"

namespace OrvanEngine::UI
{
    class BaseMeshEffect : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(BaseMeshEffect)
    public:
        Scripting::Ref<Graphic> get_graphic();
        // The mesh form: the helper form over the mesh's streams.
        virtual void ModifyMesh(Scripting::Ref<Mesh> mesh);
        virtual void ModifyMesh(Scripting::Ref<VertexHelper> vh) { (void)vh; }

        void OnEnable() override;
        void OnDisable() override;
        void OnDidApplyAnimationProperties() override;

        Scripting::Ref<Graphic> m_Graphic;

    protected:
        void DirtyGraphic();
    };

    class Shadow : public BaseMeshEffect
    {
        ORVAN_SCRIPTING_CLASS(Shadow)
    public:
        using VertexList = System::Collections::Generic::List<UIVertex>;

        void Construct();

        Color get_effectColor() const { return m_EffectColor; }
        void set_effectColor(Color value);
        Vector2 get_effectDistance() const { return m_EffectDistance; }
        // Each axis is kept within -600..600.
        void set_effectDistance(Vector2 value);
        bool get_useGraphicAlpha() const { return m_UseGraphicAlpha; }
        void set_useGraphicAlpha(bool value);

        // The range start..end-1 becomes the shifted, tinted copies and the
        // untouched vertices follow at the end.
        void ApplyShadowZeroAlloc(Scripting::Ref<VertexList> verts, Color32 color, std::int32_t start, std::int32_t end,
                                  float x, float y);
        void ApplyShadow(Scripting::Ref<VertexList> verts, Color32 color, std::int32_t start, std::int32_t end, float x,
                         float y)
        {
            ApplyShadowZeroAlloc(verts, color, start, end, x, y);
        }
        using BaseMeshEffect::ModifyMesh;
        void ModifyMesh(Scripting::Ref<VertexHelper> vh) override;

        Color m_EffectColor;
        Vector2 m_EffectDistance;
        Scripting::Bool m_UseGraphicAlpha;

    protected:
        static void Reserve(VertexList& verts, std::int32_t capacity);
    };

    class Outline : public Shadow
    {
        ORVAN_SCRIPTING_CLASS(Outline)
    public:
        using BaseMeshEffect::ModifyMesh;
        void ModifyMesh(Scripting::Ref<VertexHelper> vh) override;
    };

    // Writes whether or not it is enabled.
    class PositionAsUV1 : public BaseMeshEffect
    {
        ORVAN_SCRIPTING_CLASS(PositionAsUV1)
    public:
        using BaseMeshEffect::ModifyMesh;
        void ModifyMesh(Scripting::Ref<VertexHelper> vh) override;
    };

    void RegisterMeshEffectClasses(ScriptingImagePtr image);
}
