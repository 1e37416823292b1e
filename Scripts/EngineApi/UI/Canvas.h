#pragma once
// The canvas script classes of "OrvanEngine.dll": Canvas, the root of a UI
// hierarchy, with the class-wide notification native code sends before it
// renders canvases; CanvasGroup, the alpha and interaction settings of a
// subtree; and CanvasRenderer, the per-element renderer the engine UI fills
// with meshes, materials, colours and clipping. Apart from the notification,
// the raycast filter, SetMaterial with a texture and the vertex-stream
// helpers, every member wraps one internal call. Main thread only.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"

#include <cstdint>

namespace OrvanEngine
{
    class Camera;
    class Material;
    class Mesh;
    class Texture;

    enum class RenderMode : std::int32_t
    {
        ScreenSpaceOverlay = 0,
        ScreenSpaceCamera = 1,
        WorldSpace = 2,
    };

    class Canvas : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(Canvas)
    public:
        class WillRenderCanvases final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(WillRenderCanvases)
        };

        static void add_willRenderCanvases(Scripting::Ref<WillRenderCanvases> handler);
        // Removes one occurrence of the handler.
        static void remove_willRenderCanvases(Scripting::Ref<WillRenderCanvases> handler);
        // Called by native code by name before canvases render: every
        // handler once, in the order added; nothing without a handler.
        static void SendWillRenderCanvases();
        static void ForceUpdateCanvases() { SendWillRenderCanvases(); }

        RenderMode get_renderMode();
        bool get_isRootCanvas();
        Scripting::Ref<Camera> get_worldCamera();
        float get_scaleFactor();
        void set_scaleFactor(float value);
        float get_referencePixelsPerUnit();
        void set_referencePixelsPerUnit(float value);
        bool get_pixelPerfect();
        std::int32_t get_renderOrder();
        bool get_overrideSorting();
        void set_overrideSorting(bool value);
        std::int32_t get_sortingOrder();
        void set_sortingOrder(std::int32_t value);
        std::int32_t get_targetDisplay();
        std::int32_t get_sortingLayerID();
        void set_sortingLayerID(std::int32_t value);
        Scripting::Ref<Canvas> get_rootCanvas();
        static Scripting::Ref<Material> GetDefaultCanvasMaterial();
        static Scripting::Ref<Material> GetETC1SupportedCanvasMaterial();

        // No handler, as at start-up.
        static void ResetStatics() { willRenderCanvases = nullptr; }

        inline static Scripting::Ref<WillRenderCanvases> willRenderCanvases;
    };

    // The hit-test filter of canvas components (groups, masks, images): a
    // point the filter refuses is no hit. Implementers register the method
    // as virtual; the interface's own body is never called.
    class ICanvasRaycastFilter : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ICanvasRaycastFilter)
    public:
        bool IsRaycastLocationValid(Vector2, Scripting::Ref<Camera>) { return true; }
        // The declared method, found at registration.
        inline static ScriptingMethodPtr s_Method = nullptr;
    };

    class CanvasGroup : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(CanvasGroup)
    public:
        float get_alpha();
        void set_alpha(float value);
        bool get_interactable();
        bool get_blocksRaycasts();
        bool get_ignoreParentGroups();
        // As a raycast filter the group answers for its whole area: the
        // point and the camera do not matter.
        bool IsRaycastLocationValid(Vector2 screenPoint, Scripting::Ref<Camera> eventCamera);
    };

    class CanvasRenderer : public Component
    {
        ORVAN_SCRIPTING_CLASS(CanvasRenderer)
    public:
        template <class T>
        using ListRef = Scripting::Ref<System::Collections::Generic::List<T>>;

        void SetColor(Color color);
        Color GetColor();
        void EnableRectClipping(Rect rect);
        void DisableRectClipping();
        void set_hasPopInstruction(bool value);
        std::int32_t get_materialCount();
        void set_materialCount(std::int32_t value);
        void SetMaterial(Scripting::Ref<Material> material, std::int32_t index);
        // Material slot 0 and the texture; a renderer without material slots
        // gets one, one with more keeps them.
        void SetMaterial(Scripting::Ref<Material> material, Scripting::Ref<Texture> texture);
        void set_popMaterialCount(std::int32_t value);
        void SetPopMaterial(Scripting::Ref<Material> material, std::int32_t index);
        void SetTexture(Scripting::Ref<Texture> texture);
        void SetAlphaTexture(Scripting::Ref<Texture> texture);
        void SetMesh(Scripting::Ref<Mesh> mesh);
        void Clear();
        bool get_cull();
        void set_cull(bool value);
        std::int32_t get_absoluteDepth();
        bool get_hasMoved();

        // The vertex list split into one list per attribute, and the index
        // list 0 .. n - 1.
        static void SplitUIVertexStreams(ListRef<UIVertex> vertices, ListRef<Vector3> positions,
                                         ListRef<Color32> colors, ListRef<Vector2> uv0s, ListRef<Vector2> uv1s,
                                         ListRef<Vector3> normals, ListRef<Vector4> tangents,
                                         ListRef<std::int32_t> indices);
        // One vertex per index, gathered from the attribute lists.
        static void CreateUIVertexStream(ListRef<UIVertex> vertices, ListRef<Vector3> positions,
                                         ListRef<Color32> colors, ListRef<Vector2> uv0s, ListRef<Vector2> uv1s,
                                         ListRef<Vector3> normals, ListRef<Vector4> tangents,
                                         ListRef<std::int32_t> indices);
        // The split without indices.
        static void AddUIVertexStream(ListRef<UIVertex> vertices, ListRef<Vector3> positions,
                                      ListRef<Color32> colors, ListRef<Vector2> uv0s, ListRef<Vector2> uv1s,
                                      ListRef<Vector3> normals, ListRef<Vector4> tangents);
    };

    void RegisterCanvasClasses(ScriptingImagePtr image);
}
