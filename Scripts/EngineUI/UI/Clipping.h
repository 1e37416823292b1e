#pragma once
// Rectangular clipping without the stencil ("OrvanEngine.UI.dll"): the
// clippers run once a frame between layout and graphics (ClipperRegistry);
// a RectMask2D intersects its rectangle with those of its enclosing masks
// in root-canvas space and hands the result to its targets, which clip and
// cull their canvas renderers. A canvas with override sorting between two
// masks, or between a mask and a target, cuts the mask off. Main thread
// only.

#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"
#include "Scripts/EngineUI/UI/UICollections.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"

namespace OrvanEngine
{
    class Camera;
    class Canvas;
}

namespace OrvanEngine::UI
{
    class RectMask2D;
    using RectMaskList = System::Collections::Generic::List<Scripting::Ref<RectMask2D>>;

    class ClipperRegistry : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ClipperRegistry)
    public:
        static Scripting::Ref<ClipperRegistry> get_instance();
        // The count is read at every step.
        static void Cull();
        static void Register(Scripting::Ref<IClipper> c);
        static void Unregister(Scripting::Ref<IClipper> c);
        static void ResetStatics() { s_Instance = nullptr; }

        template <class T>
        static Scripting::Ref<IClipper> AsClipper(T* clipper)
        {
            return Scripting::AsInterface<IClipper>(clipper);
        }

        inline static Scripting::Ref<ClipperRegistry> s_Instance;
        Scripting::Ref<Collections::IndexedSet<Scripting::Ref<IClipper>>> m_Clippers;
    };

    class Clipping : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Clipping)
    public:
        // The intersection of every mask's rectangle; invalid (and all zero)
        // when empty or without area.
        static Rect FindCullAndClipWorldRect(Scripting::Ref<RectMaskList> rectMaskParents, bool& validRect);
        // Touching rectangles give a zero width or height; disjoint ones the
        // all-zero rectangle.
        static Rect RectIntersect(Rect a, Rect b);
    };

    class RectangularVertexClipper : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RectangularVertexClipper)
    public:
        static Scripting::Ref<RectangularVertexClipper> New();
        // The rectangle in the canvas's local space; all zero without one.
        Rect GetCanvasRect(Scripting::Ref<RectTransform> t, Scripting::Ref<Canvas> c);

        Scripting::ArrayRef<Vector3> m_WorldCorners;
        Scripting::ArrayRef<Vector3> m_CanvasCorners;
    };

    // The mask lookups: the rectangular half here, the stencil half with
    // the stencil masks (Masking.cpp).
    class MaskUtilities : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(MaskUtilities)
    public:
        // Every maskable element below the mask (active objects, not the
        // mask's own) recomputes its stencil.
        static void NotifyStencilStateChanged(Scripting::Ref<Component> mask);
        // The nearest canvas that sorts on its own, else the outermost.
        static Scripting::Ref<Transform> FindRootSortOverrideCanvas(Scripting::Ref<Transform> start);
        // Enabled masks with an active graphic from the parent up, the
        // stop-after level included.
        static std::int32_t GetStencilDepth(Scripting::Ref<Transform> transform, Scripting::Ref<Transform> stopAfter);

        // Every clipping target below the mask (active objects, not the
        // mask's own) finds its mask again.
        static void Notify2DMaskStateChanged(Scripting::Ref<Component> mask);
        static bool IsDescendantOrSelf(Scripting::Ref<Transform> father, Scripting::Ref<Transform> child);
        // The nearest active mask above the target, unless an
        // override-sorting canvas lies between them.
        static Scripting::Ref<RectMask2D> GetRectMaskForClippable(Scripting::Ref<IClippable> clippable);
        // The enclosing active masks, outermost first, down to the mask.
        static void GetRectMasksForClip(Scripting::Ref<RectMask2D> clipper, Scripting::Ref<RectMaskList> masks);
    };

    class RectMask2D : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RectMask2D)
    public:
        void Construct();

        Scripting::Ref<RectTransform> get_rectTransform();
        Rect get_canvasRect();
        void AddClippable(Scripting::Ref<IClippable> clippable);
        void RemoveClippable(Scripting::Ref<IClippable> clippable);
        void PerformClipping();
        bool IsRaycastLocationValid(Vector2 sp, Scripting::Ref<Camera> eventCamera);

        void OnEnable() override;
        void OnDisable() override;
        void OnTransformParentChanged() override;
        void OnCanvasHierarchyChanged() override;

        Scripting::Ref<RectangularVertexClipper> m_VertexClipper;
        Scripting::Ref<RectTransform> m_RectTransform;
        Scripting::Ref<Collections::IndexedSet<Scripting::Ref<IClippable>>> m_ClipTargets;
        Scripting::Bool m_ShouldRecalculateClipRects;
        Scripting::Ref<RectMaskList> m_Clippers;
        Rect m_LastClipRectCanvasSpace;
        Scripting::Bool m_LastValidClipRect;
        Scripting::Bool m_ForceClip;
    };

    void RegisterClippingClasses(ScriptingImagePtr image);
}
