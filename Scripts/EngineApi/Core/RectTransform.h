#pragma once
// Rectangle layout for scripts: OrvanEngine.RectTransform (anchors, pivot,
// size, offsets and corners of the native rect transform), the static
// RectTransformUtility (screen points to rectangles, pixel snapping, layout
// flips) and RectOffset (four edge offsets in a native record, owned by the
// rect offset or lent by a GUI style). Each read of a rect transform value
// is a fresh internal call and each write one call; the native setters act
// only on a changed value, so the order of reads and writes below is part of
// what scripts see. Main thread only, except the rect offset's finaliser.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <atomic>
#include <cstdint>

namespace OrvanEngine
{
    class Camera;
    class RectTransform;

    class ReapplyDrivenProperties : public Scripting::Delegate<void(Scripting::Ref<RectTransform>)>
    {
        ORVAN_SCRIPTING_CLASS(ReapplyDrivenProperties)
    };

    class RectTransform : public Transform
    {
        ORVAN_SCRIPTING_CLASS(RectTransform)
    public:
        enum class Edge : std::int32_t
        {
            Left = 0,
            Right = 1,
            Top = 2,
            Bottom = 3,
        };
        enum class Axis : std::int32_t
        {
            Horizontal = 0,
            Vertical = 1,
        };

        Rect get_rect();
        Vector2 get_anchorMin();
        void set_anchorMin(Vector2 value);
        Vector2 get_anchorMax();
        void set_anchorMax(Vector2 value);
        Vector2 get_anchoredPosition();
        void set_anchoredPosition(Vector2 value);
        Vector2 get_sizeDelta();
        void set_sizeDelta(Vector2 value);
        Vector2 get_pivot();
        void set_pivot(Vector2 value);
        void set_offsetMin(Vector2 value);
        void set_offsetMax(Vector2 value);

        // Both log one error and write nothing for an array shorter than
        // four; elements past the fourth stay as they are.
        void GetLocalCorners(Scripting::ArrayRef<Vector3> corners);
        void GetWorldCorners(Scripting::ArrayRef<Vector3> corners);
        void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
        void SetSizeWithCurrentAnchors(Axis axis, float size);

        static void add_reapplyDrivenProperties(Scripting::Ref<ReapplyDrivenProperties> value);
        static void remove_reapplyDrivenProperties(Scripting::Ref<ReapplyDrivenProperties> value);
        // Called by native code, by name, when a rect transform's driven
        // values must be applied again.
        static void SendReapplyDrivenProperties(Scripting::Ref<RectTransform> driven);

        static Scripting::Ref<ReapplyDrivenProperties> reapplyDrivenProperties;

    private:
        // Counts only a parent whose class is exactly RectTransform.
        Vector2 GetParentSize();
    };

    class RectTransformUtility : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RectTransformUtility)
    public:
        // The camera's own conversion; without one, the ray from
        // (x, y, -100) along +z.
        static Ray ScreenPointToRay(Scripting::Ref<Camera> camera, Vector2 screenPosition);
        static bool ScreenPointToWorldPointInRectangle(Scripting::Ref<RectTransform> rect, Vector2 screenPoint,
                                                       Scripting::Ref<Camera> camera, Vector3* worldPoint);
        static bool ScreenPointToLocalPointInRectangle(Scripting::Ref<RectTransform> rect, Vector2 screenPoint,
                                                       Scripting::Ref<Camera> camera, Vector2* localPoint);
        static bool RectangleContainsScreenPoint(Scripting::Ref<RectTransform> rect, Vector2 screenPoint,
                                                 Scripting::Ref<Camera> camera);
        static Vector2 PixelAdjustPoint(Vector2 point, Scripting::Ref<Transform> elementTransform,
                                        Scripting::Ref<OrvanEngine::Object> canvas);
        static Rect PixelAdjustRect(Scripting::Ref<RectTransform> rectTransform, Scripting::Ref<OrvanEngine::Object> canvas);
        static void FlipLayoutOnAxis(Scripting::Ref<RectTransform> rect, std::int32_t axis, bool keepPositioning,
                                     bool recursive);
        static void FlipLayoutAxes(Scripting::Ref<RectTransform> rect, bool keepPositioning, bool recursive);

        static Scripting::ArrayRef<Vector3> s_Corners;

    private:
        static Vector2 GetTransposed(Vector2 input);
    };

    class RectOffset : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RectOffset)
    public:
        // An offset owning a zeroed native record.
        static Scripting::Ref<RectOffset> New();
        static Scripting::Ref<RectOffset> New(std::int32_t left, std::int32_t right, std::int32_t top,
                                              std::int32_t bottom);
        // An offset over a GUI style's record: the style keeps ownership.
        static Scripting::Ref<RectOffset> New(Scripting::Ref<System::Object> sourceStyle, Scripting::NativeInt source);
        void Construct();
        void Construct(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
        void Construct(Scripting::Ref<System::Object> sourceStyle, Scripting::NativeInt source);

        std::int32_t get_left();
        void set_left(std::int32_t value);
        std::int32_t get_right();
        void set_right(std::int32_t value);
        std::int32_t get_top();
        void set_top(std::int32_t value);
        std::int32_t get_bottom();
        void set_bottom(std::int32_t value);
        std::int32_t get_horizontal();
        std::int32_t get_vertical();
        // (x - left, y - top, width + left + right, height + top + bottom).
        Rect Add(Rect rect);
        Scripting::Ref<System::String> ToString();
        // Frees the record unless a GUI style owns it.
        void Finalize();

        // Counts the writes to GUI styles' layout values, their lent offsets
        // among them (the offsets' own setters count here, as they cannot
        // name the style): what layout code read of a style stays true while
        // the count stands. Loading threads count too.
        static std::uint32_t GetStyleEditCount() { return s_StyleEdits.load(std::memory_order_relaxed); }
        static void NoteStyleEdit() { s_StyleEdits.fetch_add(1, std::memory_order_relaxed); }

        Scripting::NativeInt m_Ptr;
        Scripting::Ref<System::Object> m_SourceStyle;

    private:
        // Starts at 1: a count of 0 stands for nothing read yet.
        inline static std::atomic<std::uint32_t> s_StyleEdits{1};
    };
}
