/*
 * Lays out rectangles relative to their parents, converts screen points into them, and wraps the
 * native four-sided offset. RectTransform keeps no layout values of its own: the helpers read
 * anchors, pivot, sizeDelta and anchoredPosition through native calls, compute, and write back, so
 * several setters may run for one change. RectTransformUtility builds on those accessors, and its
 * flips walk down the child tree. A RectOffset either owns its native data or borrows it from a
 * source style, and m_SourceStyle decides which, both when a side is edited and when the object is
 * finalized.
 */
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/Camera.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/ValueInternalCalls.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#define RECT_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.RectTransform", method)
#define OFFSET_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.RectOffset", method)

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        ScriptingObjectPtr Raw(System::Object* object) { return object; }

        // Returns a reference into the vector, so callers can change one axis in place. Any axis
        // other than 0 selects y.
        float& Component2(Vector2& vector, int axis) { return axis == 0 ? vector.x : vector.y; }

        // Engine-object null test: unset, or its native object is gone.
        bool IsNull(const Object* object) { return !Object::IsAlive(object); }

        // Compares the class itself, so a class derived from RectTransform does not match. A null
        // transform gives false, which lets callers ask before they test for life.
        bool IsExactlyRectTransform(const Transform* transform)
        {
            return transform != nullptr && GetScriptingObjectClass(const_cast<Transform*>(transform)) ==
                                               RectTransform::s_ScriptingClass;
        }

        // The children whose class is exactly RectTransform, in sibling order.
        template <class Visit>
        void ForEachRectChild(const Ref<RectTransform>& rect, Visit visit)
        {
            // The count is read again before each step, so the index stays within the list even if
            // visit removes children.
            for (std::int32_t index = 0; index < rect->get_childCount(); ++index)
            {
                const Ref<Transform> child = rect->GetChild(index);
                // The class test must pass before the cast below, because GetChild returns a plain
                // Transform.
                if (IsExactlyRectTransform(child.Get()) && !IsNull(child.Get()))
                    visit(Ref<RectTransform>(static_cast<RectTransform*>(child.Get())));
            }
        }
    }

    Ref<ReapplyDrivenProperties> RectTransform::reapplyDrivenProperties;
    Scripting::ArrayRef<Vector3> RectTransformUtility::s_Corners;

    // These accessors cache nothing: each read or write is a native call, so code that needs a
    // value several times should keep it in a local.
    Rect RectTransform::get_rect() { return ReadThroughLocal<Rect>(RECT_ICALL("INTERNAL_get_rect"), this); }
    Vector2 RectTransform::get_anchorMin() { return ReadThroughLocal<Vector2>(RECT_ICALL("INTERNAL_get_anchorMin"), this); }
    void RectTransform::set_anchorMin(Vector2 value) { WriteThroughLocal(RECT_ICALL("INTERNAL_set_anchorMin"), this, value); }
    Vector2 RectTransform::get_anchorMax() { return ReadThroughLocal<Vector2>(RECT_ICALL("INTERNAL_get_anchorMax"), this); }
    void RectTransform::set_anchorMax(Vector2 value) { WriteThroughLocal(RECT_ICALL("INTERNAL_set_anchorMax"), this, value); }
    Vector2 RectTransform::get_anchoredPosition()
    {
        return ReadThroughLocal<Vector2>(RECT_ICALL("INTERNAL_get_anchoredPosition"), this);
    }
    void RectTransform::set_anchoredPosition(Vector2 value)
    {
        WriteThroughLocal(RECT_ICALL("INTERNAL_set_anchoredPosition"), this, value);
    }
    Vector2 RectTransform::get_sizeDelta() { return ReadThroughLocal<Vector2>(RECT_ICALL("INTERNAL_get_sizeDelta"), this); }
    void RectTransform::set_sizeDelta(Vector2 value) { WriteThroughLocal(RECT_ICALL("INTERNAL_set_sizeDelta"), this, value); }
    Vector2 RectTransform::get_pivot() { return ReadThroughLocal<Vector2>(RECT_ICALL("INTERNAL_get_pivot"), this); }
    void RectTransform::set_pivot(Vector2 value) { WriteThroughLocal(RECT_ICALL("INTERNAL_set_pivot"), this, value); }

    // Moves the lower-left corner and leaves the upper-right one in place. The corner is not
    // stored but derived as position minus size times pivot. On one axis, position 50, size 100
    // and pivot 0.5 put the corners at 0 and 100. Setting 10 gives offset 10, size 90 and position
    // 55, so the corners become 10 and 100.
    void RectTransform::set_offsetMin(Vector2 value)
    {
        const Vector2 a = get_anchoredPosition();
        const Vector2 s = get_sizeDelta();
        const Vector2 p = get_pivot();
        const Vector2 offset = Vector2::op_Subtraction(value, Vector2::op_Subtraction(a, Vector2::Scale(s, p)));
        set_sizeDelta(Vector2::op_Subtraction(get_sizeDelta(), offset));
        const Vector2 position = get_anchoredPosition();
        // Shrinking the size alone would move both corners about the pivot, and this shift puts
        // the upper-right one back.
        set_anchoredPosition(Vector2::op_Addition(
            position, Vector2::Scale(offset, Vector2::op_Subtraction(Vector2::get_one(), get_pivot()))));
    }

    // The mirror case: the lower-left corner stays. With position 50, size 100 and pivot 0.5 the
    // upper corner is at 100. Setting 120 gives offset 20, size 120 and position 60, so the
    // corners are 0 and 120.
    void RectTransform::set_offsetMax(Vector2 value)
    {
        const Vector2 a = get_anchoredPosition();
        const Vector2 s = get_sizeDelta();
        const Vector2 p = get_pivot();
        const Vector2 offset = Vector2::op_Subtraction(
            value, Vector2::op_Addition(a, Vector2::Scale(s, Vector2::op_Subtraction(Vector2::get_one(), p))));
        set_sizeDelta(Vector2::op_Addition(get_sizeDelta(), offset));
        const Vector2 position = get_anchoredPosition();
        set_anchoredPosition(Vector2::op_Addition(position, Vector2::Scale(offset, get_pivot())));
    }

    // Fills the first four elements and leaves any further ones alone. A null or short array is
    // reported as an error and not written to.
    void RectTransform::GetLocalCorners(Scripting::ArrayRef<Vector3> corners)
    {
        if (corners.IsNull() || corners.Length() < 4)
        {
            Debug::LogError(Ref<System::Object>(NewScriptingString("GetLocalCorners needs an array of at least four corners.")));
            return;
        }
        const Rect r = get_rect();
        // The order is clockwise from the lower left. A rectangle at (-50, -25) sized 100 by 50
        // gives (-50, -25), (-50, 25), (50, 25), (50, -25).
        corners[0] = Vector3(r.x, r.y, 0.0f);
        corners[1] = Vector3(r.x, r.y + r.height, 0.0f);
        corners[2] = Vector3(r.x + r.width, r.y + r.height, 0.0f);
        corners[3] = Vector3(r.x + r.width, r.y, 0.0f);
    }

    void RectTransform::GetWorldCorners(Scripting::ArrayRef<Vector3> corners)
    {
        // Checked here as well, because a return from GetLocalCorners would not stop the loop
        // below from indexing a short array.
        if (corners.IsNull() || corners.Length() < 4)
        {
            Debug::LogError(Ref<System::Object>(NewScriptingString("GetWorldCorners needs an array of at least four corners.")));
            return;
        }
        // The caller's array doubles as the work space: the local corners are written first and
        // then replaced by their world positions one by one.
        GetLocalCorners(corners);
        const Ref<Transform> transform = get_transform();
        for (int index = 0; index < 4; ++index)
            corners[index] = transform->TransformPoint(corners[index]);
    }

    // Pins the rectangle to one edge of its parent at a given distance and size. Only the axis of
    // that edge changes.
    void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
    {
        const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
        const bool end = edge == Edge::Top || edge == Edge::Right;
        const float endValue = end ? 1.0f : 0.0f;

        Vector2 anchor = get_anchorMin();
        // Both anchors get the same value, so the parent's size no longer counts on this axis and
        // sizeDelta is the size itself.
        Component2(anchor, axis) = endValue;
        set_anchorMin(anchor);
        anchor = get_anchorMax();
        Component2(anchor, axis) = endValue;
        set_anchorMax(anchor);

        Vector2 sizeDelta = get_sizeDelta();
        Component2(sizeDelta, axis) = size;
        set_sizeDelta(sizeDelta);

        Vector2 position = get_anchoredPosition();
        Vector2 pivot = get_pivot();
        const float pivotOnAxis = Component2(pivot, axis);
        // The position is that of the pivot, so the part of the size between edge and pivot is
        // added to the inset. With inset 10, size 100 and pivot 0.25, the left edge gives 10 + 25
        // = 35 and the right edge -10 - 75 = -85.
        Component2(position, axis) = end ? -inset - (1.0f - pivotOnAxis) * size : inset + pivotOnAxis * size;
        set_anchoredPosition(position);
    }

    // Reaches the wanted size by changing sizeDelta alone; the anchors stay as they are.
    void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
    {
        const int index = static_cast<int>(axis);
        Vector2 sizeDelta = get_sizeDelta();
        Vector2 parentSize = GetParentSize();
        Vector2 anchorMax = get_anchorMax();
        Vector2 anchorMin = get_anchorMin();
        // The anchors already give a share of the parent's size, and sizeDelta is what remains.
        // For size 150 in a parent of 200 with anchors 0.25 and 0.75, the share is 100 and
        // sizeDelta becomes 50.
        Component2(sizeDelta, index) =
            size - Component2(parentSize, index) * (Component2(anchorMax, index) - Component2(anchorMin, index));
        set_sizeDelta(sizeDelta);
    }

    Vector2 RectTransform::GetParentSize()
    {
        const Ref<Transform> parent = get_parent();
        // Without a live parent that is exactly a RectTransform the size is zero, and
        // SetSizeWithCurrentAnchors then stores the wanted size unchanged.
        if (!IsExactlyRectTransform(parent.Get()) || IsNull(parent.Get()))
            return Vector2(0.0f, 0.0f);
        const Rect r = static_cast<RectTransform*>(parent.Get())->get_rect();
        return Vector2(r.width, r.height);
    }

    void RectTransform::add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> value)
    {
        // Combine returns the joined delegate and leaves its inputs as they were, so the result
        // has to be stored back.
        reapplyDrivenProperties = Scripting::Combine(reapplyDrivenProperties, value);
    }

    void RectTransform::remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> value)
    {
        reapplyDrivenProperties = Scripting::Remove(reapplyDrivenProperties, value);
    }

    void RectTransform::SendReapplyDrivenProperties(Ref<RectTransform> driven)
    {
        // The local reference keeps this list of handlers for the whole call, even if a handler
        // adds or removes one meanwhile. It is null when nobody has subscribed.
        const Ref<ReapplyDrivenProperties> handlers = reapplyDrivenProperties;
        if (handlers != nullptr)
            handlers->Invoke(driven);
    }

    Ray RectTransformUtility::ScreenPointToRay(Ref<Camera> camera, Vector2 screenPosition)
    {
        if (!IsNull(camera.Get()))
        {
            Vector3 position(screenPosition.x, screenPosition.y, 0.0f);
            Ray ray{};
            ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_ScreenPointToRay")
                .Call<void>(Raw(camera.Get()), &position, &ray);
            return ray;
        }
        // Without a camera, screen pixels are taken as world units: (400, 300) gives a ray from
        // (400, 300, -100) straight along z.
        return Ray(Vector3(screenPosition.x, screenPosition.y, -100.0f), Vector3(0.0f, 0.0f, 1.0f));
    }

    // Intersects the ray with the endless plane of the rectangle, so a point outside its borders
    // also succeeds. On failure worldPoint is left at zero.
    bool RectTransformUtility::ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                                  Ref<Camera> camera, Vector3* worldPoint)
    {
        *worldPoint = Vector3(0.0f, 0.0f, 0.0f);
        const Ray ray = ScreenPointToRay(camera, screenPoint);
        // The normal is the rectangle's own backward direction turned into world space, so a
        // rotated rectangle gets a tilted plane.
        const Vector3 normal = Vector3::Normalize(rect->get_rotation() * Vector3(0.0f, 0.0f, -1.0f));
        const Vector3 position = rect->get_position();
        const Plane plane(normal, position);
        float distance = 0.0f;
        if (!plane.Raycast(ray, &distance))
            return false;
        *worldPoint = ray.GetPoint(distance);
        return true;
    }

    bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                                  Ref<Camera> camera, Vector2* localPoint)
    {
        *localPoint = Vector2(0.0f, 0.0f);
        Vector3 world;
        if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, &world))
            return false;
        // The world point lies on the rectangle's plane, so its local z carries nothing and is
        // dropped.
        const Vector3 local = rect->InverseTransformPoint(world);
        *localPoint = Vector2(local.x, local.y);
        return true;
    }

    bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint,
                                                            Ref<Camera> camera)
    {
        // The point is passed by address and the objects as raw pointers; a null camera goes
        // through as null. The integer answer becomes a bool here.
        return ORVAN_ENGINE_ICALL("OrvanEngine.RectTransformUtility", "INTERNAL_CALL_RectangleContainsScreenPoint")
                   .Call<std::int32_t>(Raw(rect.Get()), &screenPoint, Raw(camera.Get())) != 0;
    }

    Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<OrvanEngine::Object> canvas)
    {
        Vector2 result{};
        ORVAN_ENGINE_ICALL("OrvanEngine.RectTransformUtility", "INTERNAL_CALL_PixelAdjustPoint")
            .Call<void>(&point, Raw(elementTransform.Get()), Raw(canvas.Get()), &result);
        return result;
    }

    Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<OrvanEngine::Object> canvas)
    {
        Rect result{};
        ORVAN_ENGINE_ICALL("OrvanEngine.RectTransformUtility", "INTERNAL_CALL_PixelAdjustRect")
            .Call<void>(Raw(rectTransform.Get()), Raw(canvas.Get()), &result);
        return result;
    }

    // Mirrors a rectangle along one axis. With keepPositioning only its pivot changes, apart from
    // the children when recursive is set.
    void RectTransformUtility::FlipLayoutOnAxis(Ref<RectTransform> rect, std::int32_t axis, bool keepPositioning,
                                                bool recursive)
    {
        if (IsNull(rect.Get()))
            return;
        // Children are flipped with keepPositioning false whatever the caller chose, so just the
        // outermost rectangle can hold its place.
        if (recursive)
            ForEachRectChild(rect, [axis](Ref<RectTransform> child) { FlipLayoutOnAxis(child, axis, false, true); });
        Vector2 pivot = rect->get_pivot();
        Component2(pivot, axis) = 1.0f - Component2(pivot, axis);
        rect->set_pivot(pivot);
        if (keepPositioning)
            return;
        Vector2 position = rect->get_anchoredPosition();
        Component2(position, axis) = -Component2(position, axis);
        rect->set_anchoredPosition(position);
        Vector2 anchorMin = rect->get_anchorMin();
        Vector2 anchorMax = rect->get_anchorMax();
        // The old minimum is saved because the next line overwrites it. Anchors 0.1 and 0.4 become
        // 0.6 and 0.9; without the copy the maximum would come out as 0.4, below the minimum.
        const float oldMin = Component2(anchorMin, axis);
        Component2(anchorMin, axis) = 1.0f - Component2(anchorMax, axis);
        Component2(anchorMax, axis) = 1.0f - oldMin;
        rect->set_anchorMin(anchorMin);
        rect->set_anchorMax(anchorMax);
    }

    // Swaps x and y throughout. The size is swapped even with keepPositioning, so 100 by 30
    // becomes 30 by 100, while position and anchors then stay.
    void RectTransformUtility::FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
    {
        if (IsNull(rect.Get()))
            return;
        if (recursive)
            ForEachRectChild(rect, [](Ref<RectTransform> child) { FlipLayoutAxes(child, false, true); });
        rect->set_pivot(GetTransposed(rect->get_pivot()));
        rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
        if (keepPositioning)
            return;
        rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
        rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
        rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
    }

    Vector2 RectTransformUtility::GetTransposed(Vector2 input) { return Vector2(input.y, input.x); }

    Ref<RectOffset> RectOffset::New()
    {
        auto* made = static_cast<RectOffset*>(NewScriptingObject(s_ScriptingClass));
        made->Construct();
        return made;
    }

    Ref<RectOffset> RectOffset::New(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
    {
        auto* made = static_cast<RectOffset*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(left, right, top, bottom);
        return made;
    }

    // Wraps native data that belongs to a style, so no native Init runs for it.
    Ref<RectOffset> RectOffset::New(Ref<System::Object> sourceStyle, Scripting::NativeInt source)
    {
        auto* made = static_cast<RectOffset*>(NewScriptingObject(s_ScriptingClass));
        made->Construct(sourceStyle, source);
        return made;
    }

    void RectOffset::Construct(Ref<System::Object> sourceStyle, Scripting::NativeInt source)
    {
        // Holding the style keeps it referenced while this object uses its data, and also marks
        // the data as borrowed.
        m_SourceStyle = sourceStyle;
        m_Ptr = source;
    }

    // Leaves m_SourceStyle unset, so the finalizer will release what Init created.
    void RectOffset::Construct() { OFFSET_ICALL("Init").Call<void>(Raw(this)); }

    void RectOffset::Construct(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
    {
        // The native side must exist before the setters write to it.
        Construct();
        set_left(left);
        set_right(right);
        set_top(top);
        set_bottom(bottom);
    }

    std::int32_t RectOffset::get_left() { return OFFSET_ICALL("get_left").Call<std::int32_t>(Raw(this)); }
    void RectOffset::set_left(std::int32_t value)
    {
        OFFSET_ICALL("set_left").Call<void>(Raw(this), value);
        // An offset borrowed from a style also reports the edit, after the native value has
        // changed. The other three setters follow the same order.
        if (m_SourceStyle != nullptr)
            NoteStyleEdit();
    }
    std::int32_t RectOffset::get_right() { return OFFSET_ICALL("get_right").Call<std::int32_t>(Raw(this)); }
    void RectOffset::set_right(std::int32_t value)
    {
        OFFSET_ICALL("set_right").Call<void>(Raw(this), value);
        if (m_SourceStyle != nullptr)
            NoteStyleEdit();
    }
    std::int32_t RectOffset::get_top() { return OFFSET_ICALL("get_top").Call<std::int32_t>(Raw(this)); }
    void RectOffset::set_top(std::int32_t value)
    {
        OFFSET_ICALL("set_top").Call<void>(Raw(this), value);
        if (m_SourceStyle != nullptr)
            NoteStyleEdit();
    }
    std::int32_t RectOffset::get_bottom() { return OFFSET_ICALL("get_bottom").Call<std::int32_t>(Raw(this)); }
    void RectOffset::set_bottom(std::int32_t value)
    {
        OFFSET_ICALL("set_bottom").Call<void>(Raw(this), value);
        if (m_SourceStyle != nullptr)
            NoteStyleEdit();
    }
    std::int32_t RectOffset::get_horizontal() { return OFFSET_ICALL("get_horizontal").Call<std::int32_t>(Raw(this)); }
    std::int32_t RectOffset::get_vertical() { return OFFSET_ICALL("get_vertical").Call<std::int32_t>(Raw(this)); }

    Rect RectOffset::Add(Rect rect)
    {
        Rect result{};
        // The parameter is this method's own copy, so passing its address cannot change the
        // caller's rectangle.
        OFFSET_ICALL("INTERNAL_CALL_Add").Call<void>(Raw(this), &rect, &result);
        return result;
    }

    Ref<System::String> RectOffset::ToString()
    {
        auto arguments = Scripting::ArrayRef<Ref<System::Object>>::New(4);
        // The order must match the placeholders below: left 1, right 2, top 3 and bottom 4 give
        // "RectOffset (l:1 r:2 t:3 b:4)".
        const std::int32_t values[] = {get_left(), get_right(), get_top(), get_bottom()};
        for (int index = 0; index < 4; ++index)
            arguments[index] = Ref<System::Object>(
                BoxScriptingValue(Scripting::ClassOf<std::int32_t>::Get(), &values[index]));
        return FormatHelper::Format(Scripting::NewString("RectOffset (l:{0} r:{1} t:{2} b:{3})"), arguments);
    }

    void RectOffset::Finalize()
    {
        // Borrowed data belongs to the style, and releasing it here would leave the style with a
        // dead pointer.
        if (m_SourceStyle == nullptr)
            OFFSET_ICALL("Cleanup").Call<void>(Raw(this));
    }
}
