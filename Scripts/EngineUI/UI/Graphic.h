#pragma once
// The base of everything the engine UI draws on a canvas
// ("OrvanEngine.UI.dll"): colour, material and raycast-target flag, the
// canvas it belongs to, three kinds of dirtiness queued with the canvas
// update registry and rebuilt in its pre-render stage through one shared
// vertex helper and worker mesh, mesh and material modifiers, cross-fades on
// the tween runner, pixel snapping and the hit test through the raycast
// filters above. GraphicRegistry maps each canvas to its enabled graphics.
// Main thread only.

#include "Scripts/EngineApi/Events/Events.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"
#include "Scripts/EngineUI/UI/TweenRunner.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"
#include "Scripts/EngineUI/UI/VertexHelper.h"

namespace OrvanEngine::UI
{
    class Graphic;

    // Rewrites a graphic's geometry after the graphic made it.
    class IMeshModifier : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IMeshModifier)
    public:
        struct Calls
        {
            void (*ModifyMesh)(System::Object*, Scripting::Ref<Mesh>);
            void (*ModifyVertices)(System::Object*, Scripting::Ref<VertexHelper>);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o, Scripting::Ref<Mesh> m) { static_cast<T*>(o)->ModifyMesh(m); },
                    [](System::Object* o, Scripting::Ref<VertexHelper> v) { static_cast<T*>(o)->ModifyMesh(v); }};
        }
    };

    // Replaces the material a graphic draws with.
    class IMaterialModifier : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IMaterialModifier)
    public:
        struct Calls
        {
            Scripting::Ref<Material> (*GetModifiedMaterial)(System::Object*, Scripting::Ref<Material>);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o, Scripting::Ref<Material> m) { return static_cast<T*>(o)->GetModifiedMaterial(m); }};
        }
    };

    // Asks a component's own raycast filter; a class without one passes.
    bool IsRaycastLocationValid(System::Object* filter, Vector2 screenPoint, const Scripting::Ref<Camera>& eventCamera);

    class Graphic : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Graphic)
    public:
        using Action = OrvanAction<>;

        void Construct();

        virtual Color get_color() { return m_Color; }
        virtual void set_color(Color value);
        virtual bool get_raycastTarget() { return m_RaycastTarget; }
        virtual void set_raycastTarget(bool value) { m_RaycastTarget = value; }
        bool get_useLegacyMeshGeneration() const { return useLegacyMeshGeneration; }
        void set_useLegacyMeshGeneration(bool value) { useLegacyMeshGeneration = value; }
        std::int32_t get_depth() { return get_canvasRenderer()->get_absoluteDepth(); }
        Scripting::Ref<RectTransform> get_rectTransform();
        Scripting::Ref<Canvas> get_canvas();
        Scripting::Ref<CanvasRenderer> get_canvasRenderer();
        static Scripting::Ref<Material> get_defaultGraphicMaterial();
        virtual Scripting::Ref<Material> get_defaultMaterial() { return get_defaultGraphicMaterial(); }
        virtual Scripting::Ref<Material> get_material();
        virtual void set_material(Scripting::Ref<Material> value);
        virtual Scripting::Ref<Material> get_materialForRendering();
        virtual Scripting::Ref<Texture> get_mainTexture();

        virtual void SetAllDirty();
        virtual void SetLayoutDirty();
        virtual void SetVerticesDirty();
        virtual void SetMaterialDirty();
        void RegisterDirtyLayoutCallback(Scripting::Ref<Action> action);
        void UnregisterDirtyLayoutCallback(Scripting::Ref<Action> action);
        void RegisterDirtyVerticesCallback(Scripting::Ref<Action> action);
        void UnregisterDirtyVerticesCallback(Scripting::Ref<Action> action);
        void RegisterDirtyMaterialCallback(Scripting::Ref<Action> action);
        void UnregisterDirtyMaterialCallback(Scripting::Ref<Action> action);

        virtual void Rebuild(CanvasUpdate update);
        virtual void LayoutComplete() {}
        virtual void GraphicUpdateComplete() {}
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
        virtual void UpdateMaterial();
        virtual void UpdateGeometry();
        virtual void OnFillVertices() {}
        virtual void OnPopulateMesh(Scripting::Ref<Mesh> m);
        virtual void OnPopulateMesh(Scripting::Ref<VertexHelper> vh);
        virtual void SetNativeSize() {}
        // False when disabled or when a filter up the hierarchy refuses the
        // point; an override-sorting canvas ends the walk after its level.
        virtual bool Raycast(Vector2 sp, Scripting::Ref<Camera> eventCamera);
        Vector2 PixelAdjustPoint(Vector2 point);
        Rect GetPixelAdjustedRect();
        virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
        virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
        virtual void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

        void OnEnable() override;
        void OnDisable() override;
        void OnRectTransformDimensionsChange() override;
        void OnBeforeTransformParentChanged() override;
        void OnTransformParentChanged() override;
        void OnDidApplyAnimationProperties() override { SetAllDirty(); }
        void OnCanvasHierarchyChanged() override;

        static Scripting::Ref<Mesh> get_workerMesh();
        static void ResetStatics();

        // First, by the object's header: the clipping and culling of every
        // row under a mask read these three and the class each frame.
        Scripting::Ref<RectTransform> m_RectTransform;
        Scripting::Ref<CanvasRenderer> m_CanvasRenderer;
        Scripting::Ref<Canvas> m_Canvas;
        Scripting::Ref<Material> m_Material;
        Color m_Color;
        Scripting::Bool m_RaycastTarget;
        Scripting::Bool m_VertsDirty;
        Scripting::Bool m_MaterialDirty;
        Scripting::Ref<Action> m_OnDirtyLayoutCallback;
        Scripting::Ref<Action> m_OnDirtyVertsCallback;
        Scripting::Ref<Action> m_OnDirtyMaterialCallback;
        Scripting::Ref<CoroutineTween::TweenRunner<CoroutineTween::ColorTween>> m_ColorTweenRunner;
        Scripting::Bool useLegacyMeshGeneration;

        inline static Scripting::Ref<Material> s_DefaultUI;
        inline static Scripting::Ref<Texture2D> s_WhiteTexture;
        inline static Scripting::Ref<Mesh> s_Mesh;
        inline static Scripting::Ref<VertexHelper> s_VertexHelper;

    private:
        void CacheCanvas();
        void DoMeshGeneration();
        void DoLegacyMeshGeneration();
        void RunMeshModifiers(bool legacy);
    };

    class GraphicRegistry : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(GraphicRegistry)
    public:
        using GraphicSet = Collections::IndexedSet<Scripting::Ref<Graphic>>;
        using CanvasList = System::Collections::Generic::List<Scripting::Ref<Canvas>>;
        using SetList = System::Collections::Generic::List<Scripting::Ref<GraphicSet>>;

        static Scripting::Ref<GraphicRegistry> get_instance();
        static void RegisterGraphicForCanvas(Scripting::Ref<Canvas> c, Scripting::Ref<Graphic> graphic);
        static void UnregisterGraphicForCanvas(Scripting::Ref<Canvas> c, Scripting::Ref<Graphic> graphic);
        // Read only; an empty set for a canvas without graphics.
        static Scripting::Ref<GraphicSet> GetGraphicsForCanvas(Scripting::Ref<Canvas> canvas);
        static void ResetStatics()
        {
            s_Instance = nullptr;
            s_EmptyList = nullptr;
        }

        inline static Scripting::Ref<GraphicRegistry> s_Instance;
        inline static Scripting::Ref<GraphicSet> s_EmptyList;

        // The map from canvas to set, as two parallel lists.
        Scripting::Ref<CanvasList> m_Canvases;
        Scripting::Ref<SetList> m_Graphics;

    private:
        Scripting::Ref<GraphicSet> Find(const Canvas* canvas);
    };

    void RegisterGraphicClasses(ScriptingImagePtr image);
}
