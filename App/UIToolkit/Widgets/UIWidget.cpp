/*
 * Keeps a widget's size, pivot, colour and depth, and turns them into geometry that its panel
 * collects. Setters only record work: changed asks for a refill, moved for a new transform, and
 * UpdateTransform and UpdateGeometry act on these flags for a given frame. Visibility combines
 * alpha, panel clipping and being in front, and is settled before the final alpha that depends on
 * it. Anchored widgets get their position and size from OnAnchor, so the size setters move the
 * anchors instead of the fields. Membership starts in CreatePanel and ends in RemoveFromPanel,
 * which also drops the draw call.
 */
#include "App/UIToolkit/Widgets/UIWidget.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cmath>
#include <string>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // The engine's liveness rule (set, with a native object), read here
    // rather than called: panels ask it of every widget on each rebuild.
    bool Exists(const Ref<Object>& object)
    {
        return object != nullptr && object->GetNativePointer() != 0;
    }

    bool InLeftColumn(UIWidget::Pivot p)
    {
        return p == UIWidget::Pivot::TopLeft || p == UIWidget::Pivot::Left || p == UIWidget::Pivot::BottomLeft;
    }

    bool InRightColumn(UIWidget::Pivot p)
    {
        return p == UIWidget::Pivot::TopRight || p == UIWidget::Pivot::Right || p == UIWidget::Pivot::BottomRight;
    }

    bool InTopRow(UIWidget::Pivot p)
    {
        return p == UIWidget::Pivot::TopLeft || p == UIWidget::Pivot::Top || p == UIWidget::Pivot::TopRight;
    }

    bool InBottomRow(UIWidget::Pivot p)
    {
        return p == UIWidget::Pivot::BottomLeft || p == UIWidget::Pivot::Bottom || p == UIWidget::Pivot::BottomRight;
    }

    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would
    // give -3.
    std::int32_t FloorHalfUp(float value)
    {
        return std::int32_t(std::floor(value + 0.5f));
    }

    // An alpha at or below this counts as invisible, both for visibility and for filling geometry.
    constexpr float kVisibleAlpha = 0.001f;

    [[noreturn]] void RaiseNoWriter(UIWidget* widget, const char* text)
    {
        const std::string name = Scripting::ToUTF8(LoomTools::GetShortTypeName(Ref<Object>(widget)));
        RaiseManagedException("System", "NotImplementedException", "%s%s", name.c_str(), text);
    }

    // A centred edge pair moves by an even amount so both edges stay on
    // whole pixels.
    std::int32_t EvenPart(std::int32_t value)
    {
        // Clearing the low bit rounds towards the smaller number: 5 gives 4 and -5 gives -6.
        return value & ~1;
    }
}

void UIWidget::Construct()
{
    UIAnchoredRect::Construct();
    mColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    mPivot = Pivot::Center;
    mWidth = 100;
    mHeight = 100;
    aspectRatio = 1.0f;
    fillGeometry = true;
    playMode = true;
    mDrawRegion = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    isVisibleByAlpha = true;
    isVisibleByPanel = true;
    isInFront = true;
    mCorners = Corners::New(4);
    geometry = UIWidgetGeometry::New();
    // No frame has the number -1, so the first request in any frame computes the alpha and the
    // matrix instead of trusting the initial values.
    alphaFrameID = -1;
    matrixFrame = -1;
}

void UIWidget::set_color(Color value)
{
    if (mColor == value)
        return;
    // Children multiply their parent's alpha into their own but do not take its colour, so only an
    // alpha change has to reach them.
    const bool alphaChanged = mColor.a != value.a;
    mColor = value;
    Invalidate(alphaChanged);
}

void UIWidget::set_alpha(float value)
{
    if (mColor.a == value)
        return;
    mColor.a = value;
    Invalidate(true);
}

// Raises the value to the minimum first, and ignores it when the width is derived from the height.
// An anchored widget has its edges adjusted instead, since OnAnchor computes the width from the
// anchors and would overwrite a plain assignment.
void UIWidget::set_width(std::int32_t value)
{
    const std::int32_t minimum = get_minWidth();
    if (value < minimum)
        value = minimum;
    if (mWidth == value || keepAspectRatio == AspectRatioSource::BasedOnHeight)
        return;
    if (!get_isAnchoredHorizontally())
    {
        SetDimensions(value, mHeight);
        return;
    }
    const std::int32_t delta = value - mWidth;
    const bool left = leftAnchor->target != nullptr;
    const bool right = rightAnchor->target != nullptr;
    if (left && right)
    {
        // With both sides anchored the pivot decides which edge holds still: a left pivot keeps
        // the left edge and moves the right one, a right pivot the reverse.
        if (InLeftColumn(mPivot))
            LoomMath::AdjustWidgetEdges(this, 0.0f, 0.0f, float(delta), 0.0f);
        else if (InRightColumn(mPivot))
            LoomMath::AdjustWidgetEdges(this, float(-delta), 0.0f, 0.0f, 0.0f);
        else
        {
            // A centred pivot splits the change over both edges. A delta of 5 becomes 4, moving
            // them by -2 and +2; a delta of 1 becomes 0 and changes nothing.
            const std::int32_t d = EvenPart(delta);
            if (d != 0)
                LoomMath::AdjustWidgetEdges(this, float(-d) * 0.5f, 0.0f, float(d) * 0.5f, 0.0f);
        }
    }
    else if (left)
        LoomMath::AdjustWidgetEdges(this, 0.0f, 0.0f, float(delta), 0.0f);
    else
        LoomMath::AdjustWidgetEdges(this, float(-delta), 0.0f, 0.0f, 0.0f);
}

// The vertical counterpart of set_width: a top pivot holds the top edge, a bottom pivot the bottom
// edge, and a centred one shares an even change between them. With one anchored edge, the opposite
// edge moves.
void UIWidget::set_height(std::int32_t value)
{
    const std::int32_t minimum = get_minHeight();
    if (value < minimum)
        value = minimum;
    if (mHeight == value || keepAspectRatio == AspectRatioSource::BasedOnWidth)
        return;
    if (!get_isAnchoredVertically())
    {
        SetDimensions(mWidth, value);
        return;
    }
    const std::int32_t delta = value - mHeight;
    const bool bottom = bottomAnchor->target != nullptr;
    const bool top = topAnchor->target != nullptr;
    if (bottom && top)
    {
        if (InTopRow(mPivot))
            LoomMath::AdjustWidgetEdges(this, 0.0f, float(-delta), 0.0f, 0.0f);
        else if (InBottomRow(mPivot))
            LoomMath::AdjustWidgetEdges(this, 0.0f, 0.0f, 0.0f, float(delta));
        else
        {
            const std::int32_t d = EvenPart(delta);
            if (d != 0)
                LoomMath::AdjustWidgetEdges(this, 0.0f, float(-d) * 0.5f, 0.0f, float(d) * 0.5f);
        }
    }
    else if (bottom)
        LoomMath::AdjustWidgetEdges(this, 0.0f, 0.0f, 0.0f, float(delta));
    else
        LoomMath::AdjustWidgetEdges(this, 0.0f, float(-delta), 0.0f, 0.0f);
}

// Stores both sizes, then lets the aspect mode overrule one. In BasedOnHeight with ratio 1.5, a
// height of 40 gives a width of 60 whatever w was; in Free mode the ratio is taken from the new
// size instead. Minimum sizes are not applied here, so callers do that first.
void UIWidget::SetDimensions(std::int32_t w, std::int32_t h)
{
    if (mWidth == w && mHeight == h)
        return;
    mWidth = w;
    mHeight = h;
    if (keepAspectRatio == AspectRatioSource::Free)
        aspectRatio = float(mWidth) / float(mHeight);
    else if (keepAspectRatio == AspectRatioSource::BasedOnHeight)
        mWidth = Mathf::RoundToInt(float(mHeight) * aspectRatio);
    else if (keepAspectRatio == AspectRatioSource::BasedOnWidth)
        mHeight = Mathf::RoundToInt(float(mWidth) / aspectRatio);
    // UpdateTransform then reports a change and invokes onChange even though the transform itself
    // has not moved.
    moved = true;
    if (autoResizeBoxCollider)
        ResizeCollider();
    MarkAsChanged();
}

UIWidget::Vector2 UIWidget::get_localSize()
{
    const Corners corners = get_localCorners();
    return Vector2(corners[2].x - corners[0].x, corners[2].y - corners[0].y);
}

// Changes the pivot without moving the rectangle on screen, by shifting the object by the distance
// its bottom-left corner jumped. For an unrotated, unscaled widget 100 wide, going from centre to
// left moves that corner right by 50, so the object moves left by 50.
void UIWidget::set_pivot(Pivot value)
{
    if (mPivot == value)
        return;
    // The corner is copied out, because the second get_worldCorners call overwrites the same
    // array.
    const Vector3 before = get_worldCorners()[0];
    mPivot = value;
    changed = true;
    const Vector3 after = get_worldCorners()[0];
    const Ref<Transform> t = get_cachedTransform();
    Vector3 position = t->get_position();
    // Setting a world position under a rotated parent can alter the local z, so it is saved here
    // and put back below.
    const float z = t->get_localPosition().z;
    position.x += before.x - after.x;
    position.y += before.y - after.y;
    t->set_position(position);
    position = t->get_localPosition();
    position.x = Mathf::Round(position.x);
    position.y = Mathf::Round(position.y);
    position.z = z;
    t->set_localPosition(position);
}

// Unlike set_pivot this leaves the transform alone, so the rectangle itself shifts around the
// object.
void UIWidget::set_rawPivot(Pivot value)
{
    if (mPivot == value)
        return;
    mPivot = value;
    if (autoResizeBoxCollider)
        ResizeCollider();
    MarkAsChanged();
}

UIWidget::Vector2 UIWidget::get_pivotOffset()
{
    return LoomMath::GetPivotOffset(mPivot);
}

// The order is bottom left, top left, top right, bottom right. The returned array is the widget's
// own mCorners, which get_worldCorners and GetSides also write, so a caller must copy whatever it
// needs beyond the next such call. A 100 by 100 widget with offset 0.5 spans -50 to 50 on both
// axes.
UIAnchoredRect::Corners UIWidget::get_localCorners()
{
    const Vector2 offset = get_pivotOffset();
    const float x0 = -offset.x * float(mWidth);
    const float y0 = -offset.y * float(mHeight);
    const float x1 = x0 + float(mWidth);
    const float y1 = y0 + float(mHeight);
    mCorners[0] = Vector3(x0, y0, 0.0f);
    mCorners[1] = Vector3(x0, y1, 0.0f);
    mCorners[2] = Vector3(x1, y1, 0.0f);
    mCorners[3] = Vector3(x1, y0, 0.0f);
    return mCorners;
}

UIAnchoredRect::Corners UIWidget::get_worldCorners()
{
    // Fills mCorners with the local corners, which the loop then replaces in place with world
    // ones.
    get_localCorners();
    const Ref<Transform> t = get_cachedTransform();
    for (std::int32_t i = 0; i < 4; ++i)
        mCorners[i] = t->TransformPoint(mCorners[i]);
    return mCorners;
}

UIAnchoredRect::Vector3 UIWidget::get_localCenter()
{
    const Corners corners = get_localCorners();
    return Vector3::Lerp(corners[0], corners[2], 0.5f);
}

UIAnchoredRect::Vector3 UIWidget::get_worldCenter()
{
    return get_cachedTransform()->TransformPoint(get_localCenter());
}

UIWidget::Vector4 UIWidget::get_drawingDimensions()
{
    const Vector2 offset = get_pivotOffset();
    const float x0 = -offset.x * float(mWidth);
    const float y0 = -offset.y * float(mHeight);
    const float x1 = x0 + float(mWidth);
    const float y1 = y0 + float(mHeight);
    const Vector4 r = mDrawRegion;
    // Edges at exactly 0 or 1 skip the interpolation and keep the widget's own edge. With x from
    // -50 to 50, r.x = 0.25 gives a left edge of -25.
    return Vector4(r.x == 0.0f ? x0 : Mathf::Lerp(x0, x1, r.x), r.y == 0.0f ? y0 : Mathf::Lerp(y0, y1, r.y),
                   r.z == 1.0f ? x1 : Mathf::Lerp(x0, x1, r.z), r.w == 1.0f ? y1 : Mathf::Lerp(y0, y1, r.w));
}

void UIWidget::set_drawRegion(Vector4 value)
{
    if (mDrawRegion == value)
        return;
    mDrawRegion = value;
    if (autoResizeBoxCollider)
        ResizeCollider();
    MarkAsChanged();
}

// Returns edge midpoints, not corners, in the order left, top, right, bottom, in the space of
// relativeTo or in world space without one. OnAnchor depends on this order: it reads x from
// entries 0 and 2, y from 3 and 1. The array is the shared mCorners.
UIAnchoredRect::Corners UIWidget::GetSides(Ref<Transform> relativeTo)
{
    const Vector2 offset = get_pivotOffset();
    const float x0 = -offset.x * float(mWidth);
    const float y0 = -offset.y * float(mHeight);
    const float x1 = x0 + float(mWidth);
    const float y1 = y0 + float(mHeight);
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    const Ref<Transform> t = get_cachedTransform();
    mCorners[0] = t->TransformPoint(x0, cy, 0.0f);
    mCorners[1] = t->TransformPoint(cx, y1, 0.0f);
    mCorners[2] = t->TransformPoint(x1, cy, 0.0f);
    mCorners[3] = t->TransformPoint(cx, y0, 0.0f);
    if (Exists(relativeTo))
    {
        for (std::int32_t i = 0; i < 4; ++i)
            mCorners[i] = relativeTo->InverseTransformPoint(mCorners[i]);
    }
    return mCorners;
}

bool UIWidget::get_isAnchoredHorizontally()
{
    return UIAnchoredRect::get_isAnchoredHorizontally();
}

bool UIWidget::get_isAnchoredVertically()
{
    return UIAnchoredRect::get_isAnchoredVertically();
}

// Works out the four edges in the parent's space, then derives the position from the pivot and the
// size from the distance between edges. It writes only what really changed, so a still layout
// causes no rebuild.
void UIWidget::OnAnchor()
{
    const Ref<Transform> trans = get_cachedTransform();
    const Ref<Transform> parent = trans->get_parent();
    const Vector3 pos = trans->get_localPosition();
    const Vector2 pvt = get_pivotOffset();
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;

    // When all four edges share a target its sides are fetched once instead of once per edge.
    const bool oneTarget = Object::op_Equality(leftAnchor->target, bottomAnchor->target) &&
                           Object::op_Equality(leftAnchor->target, rightAnchor->target) &&
                           Object::op_Equality(leftAnchor->target, topAnchor->target);
    if (oneTarget)
    {
        const Corners sides = leftAnchor->GetSides(parent);
        if (sides != nullptr)
        {
            // With target sides at x 0 and 200, relative 0.5 and absolute 10 put the edge at 110.
            left = LoomMath::Lerp(sides[0].x, sides[2].x, leftAnchor->relative) + float(leftAnchor->absolute);
            right = LoomMath::Lerp(sides[0].x, sides[2].x, rightAnchor->relative) + float(rightAnchor->absolute);
            bottom = LoomMath::Lerp(sides[3].y, sides[1].y, bottomAnchor->relative) + float(bottomAnchor->absolute);
            top = LoomMath::Lerp(sides[3].y, sides[1].y, topAnchor->relative) + float(topAnchor->absolute);
            isInFront = true;
        }
        else
        {
            // A target without sides acts as a single point, so only the absolute offsets give the
            // widget its size.
            const Vector3 lp = GetLocalPos(leftAnchor, parent);
            left = lp.x + float(leftAnchor->absolute);
            bottom = lp.y + float(bottomAnchor->absolute);
            right = lp.x + float(rightAnchor->absolute);
            top = lp.y + float(topAnchor->absolute);
            // A negative z hides the widget if it asked for that; isInFront then forces its final
            // alpha to 0.
            isInFront = !hideIfOffScreen || lp.z >= 0.0f;
        }
    }
    else
    {
        isInFront = true;
        // One edge against its own target: its sides, or its point when the
        // target has neither rectangle nor camera.
        auto along = [&](const Ref<Edge>& edge, bool horizontal) {
            const Corners sides = edge->GetSides(parent);
            float value;
            if (sides != nullptr)
                value = horizontal ? LoomMath::Lerp(sides[0].x, sides[2].x, edge->relative)
                                   : LoomMath::Lerp(sides[3].y, sides[1].y, edge->relative);
            else
            {
                const Vector3 lp = GetLocalPos(edge, parent);
                value = horizontal ? lp.x : lp.y;
            }
            return value + float(edge->absolute);
        };
        // An edge without a target stays where the present position and size put it. Left and
        // bottom come first, since a free right or top edge is measured from them; with only the
        // left edge anchored the widget therefore slides and keeps its width.
        left = Exists(leftAnchor->target) ? along(leftAnchor, true) : pos.x - pvt.x * float(mWidth);
        right = Exists(rightAnchor->target) ? along(rightAnchor, true) : left + float(mWidth);
        bottom = Exists(bottomAnchor->target) ? along(bottomAnchor, false) : pos.y - pvt.y * float(mHeight);
        top = Exists(topAnchor->target) ? along(topAnchor, false) : bottom + float(mHeight);
    }

    const Vector3 newPos(Mathf::Lerp(left, right, pvt.x), Mathf::Lerp(bottom, top, pvt.y), pos.z);
    // Sizes are whole units, with halves rounded up, while the position keeps its fraction.
    std::int32_t w = std::int32_t(std::floor(right - left + 0.5f));
    std::int32_t h = std::int32_t(std::floor(top - bottom + 0.5f));
    // A ratio of 0 is skipped because it would divide by zero below. Any mode other than
    // BasedOnHeight takes the height from the width.
    if (keepAspectRatio != AspectRatioSource::Free && aspectRatio != 0.0f)
    {
        if (keepAspectRatio == AspectRatioSource::BasedOnHeight)
            w = Mathf::RoundToInt(float(h) * aspectRatio);
        else
            h = Mathf::RoundToInt(float(w) / aspectRatio);
    }
    if (w < get_minWidth())
        w = get_minWidth();
    if (h < get_minHeight())
        h = get_minHeight();

    // The limit is on the squared distance, so shifts under about 0.03 units are ignored and
    // rounding noise does not move the transform again on each pass.
    if (Vector3::SqrMagnitude(pos - newPos) > 0.001f)
    {
        trans->set_localPosition(newPos);
        if (isInFront)
            changed = true;
    }
    if (mWidth != w || mHeight != h)
    {
        // The fields are written directly, because set_width and set_height would adjust the
        // anchors this size has just come from.
        mWidth = w;
        mHeight = h;
        if (isInFront)
            changed = true;
        if (autoResizeBoxCollider)
            ResizeCollider();
    }
}

// Fits the widget to a rectangle in the parent's space, snapped to whole units. With a centre
// pivot, x = 10 and width 101 give fx = 60.5, a position of 61 and a width cut to 100, so the
// edges land on 11 and 111.
void UIWidget::SetRect(float x, float y, float width, float height)
{
    if (!LoomMath::AcceptFinite("UIWidget.SetRect", {x, y, width, height}))
        return;
    const Vector2 pvt = get_pivotOffset();
    const float fx = Mathf::Lerp(x, x + width, pvt.x);
    const float fy = Mathf::Lerp(y, y + height, pvt.y);
    std::int32_t fw = FloorHalfUp(width);
    std::int32_t fh = FloorHalfUp(height);
    // A centred pivot lies half the width from each edge, so an odd size would leave both edges on
    // half pixels.
    if (pvt.x == 0.5f)
        fw = EvenPart(fw);
    if (pvt.y == 0.5f)
        fh = EvenPart(fh);

    const Ref<Transform> t = get_cachedTransform();
    Vector3 pos = t->get_localPosition();
    pos.x = std::floor(fx + 0.5f);
    pos.y = std::floor(fy + 0.5f);
    if (fw < get_minWidth())
        fw = get_minWidth();
    if (fh < get_minHeight())
        fh = get_minHeight();
    t->set_localPosition(pos);
    set_width(fw);
    set_height(fh);

    // The anchors have to take over the requested rectangle as well, since the next OnAnchor
    // computes position and size from them.
    if (get_isAnchored())
        SetAnchoredEdges(t->get_parent(), x, y, width, height);
}

void UIWidget::MakePixelPerfect()
{
    const Ref<Transform> t = get_cachedTransform();
    Vector3 pos = t->get_localPosition();
    pos.x = Mathf::Round(pos.x);
    pos.y = Mathf::Round(pos.y);
    pos.z = Mathf::Round(pos.z);
    t->set_localPosition(pos);
    const Vector3 scale = t->get_localScale();
    // Only the sign of x and y survives, so a flipped widget stays flipped: (-2, 3, 5) becomes
    // (-1, 1, 1).
    t->set_localScale(Vector3(Mathf::Sign(scale.x), Mathf::Sign(scale.y), 1.0f));
}

// ---- Depth, drawing resources and callbacks ----

void UIWidget::set_depth(std::int32_t value)
{
    if (mDepth == value)
        return;
    // The widget leaves the panel while it still has its old depth and joins again with the new
    // one, so mDepth never changes while the panel holds it.
    if (Exists(panel))
        panel->RemoveWidget(this);
    mDepth = value;
    if (Exists(panel))
    {
        panel->AddWidget(this);
        // Outside play mode the order and the draw calls are rebuilt at once instead of being left
        // to a later update.
        if (!Application::get_isPlaying())
        {
            panel->SortWidgets();
            panel->RebuildAllDrawCalls();
        }
    }
}

// Ranks widgets across panels by giving each panel depth a band of 1000: depth 5 in a panel of
// depth 2 gives 2005. The bands hold only while widget depths stay inside them; depth 1005 in
// panel 0 outranks depth 2 in panel 1, which is 1002.
std::int32_t UIWidget::get_raycastDepth()
{
    if (panel == nullptr)
        CreatePanel();
    return Exists(panel) ? mDepth + panel->get_depth() * 1000 : mDepth;
}

void UIWidget::set_material(Ref<Material>)
{
    RaiseNoWriter(this, " does not support setting the material; use a widget type that draws with one.");
}

namespace
{
    // The answers remembered inside a MaterialLookupScope. The material is
    // compared by identity only; the scope's owner keeps it referenced.
    struct MaterialAnswers
    {
        // Scopes can nest, so they are counted; answers are remembered from the first opening to
        // the last closing.
        std::int32_t openScopes = 0;
        const System::Object* textureOf = nullptr;
        Ref<Texture> texture;
        const System::Object* shaderOf = nullptr;
        Ref<Shader> shader;
    };
    // One set serves all widgets, so neighbours that share a material share its answer.
    MaterialAnswers s_MaterialAnswers;

    // ask(mat) itself outside a scope; inside one, the answer remembered for
    // mat, asked again when mat is another material.
    template <class T, class Ask>
    Ref<T> AnswerFor(const Ref<Material>& mat, const System::Object*& answerOf, Ref<T>& answer, Ask ask)
    {
        if (s_MaterialAnswers.openScopes == 0)
            return ask(mat);
        // Null is asked every time, because a null answerOf also means that nothing has been
        // remembered yet.
        if (mat == nullptr || mat.Get() != answerOf)
        {
            answer = ask(mat);
            answerOf = mat.Get();
        }
        return answer;
    }
}

UIWidget::MaterialLookupScope::MaterialLookupScope()
{
    ++s_MaterialAnswers.openScopes;
}

UIWidget::MaterialLookupScope::~MaterialLookupScope()
{
    // Only the outermost scope clears the answers, which also releases the texture and shader
    // references.
    if (--s_MaterialAnswers.openScopes == 0)
        Forget();
}

// Answers are matched by material identity, so a material given another texture or shader inside
// an open scope keeps returning the old one until this runs.
void UIWidget::MaterialLookupScope::Forget()
{
    s_MaterialAnswers.textureOf = nullptr;
    s_MaterialAnswers.texture = nullptr;
    s_MaterialAnswers.shaderOf = nullptr;
    s_MaterialAnswers.shader = nullptr;
}

Ref<Texture> UIWidget::get_mainTexture()
{
    return AnswerFor(get_material(), s_MaterialAnswers.textureOf, s_MaterialAnswers.texture,
                     [](const Ref<Material>& mat) -> Ref<Texture> {
                         return Exists(mat) ? mat->GetTexture(UIDrawCall::MainTextureID()) : nullptr;
                     });
}

void UIWidget::set_mainTexture(Ref<Texture>)
{
    RaiseNoWriter(this, " does not support setting the main texture; use a widget type that draws one.");
}

Ref<Shader> UIWidget::get_shader()
{
    return AnswerFor(get_material(), s_MaterialAnswers.shaderOf, s_MaterialAnswers.shader,
                     [](const Ref<Material>& mat) -> Ref<Shader> { return Exists(mat) ? mat->get_shader() : nullptr; });
}

void UIWidget::set_shader(Ref<Shader>)
{
    RaiseNoWriter(this, " does not support setting the shader; use a widget type that draws with one.");
}

void UIWidget::OnFill(List<Vector3>, List<Vector2>, List<Color32>) {}

void UIWidget::set_onRender(Ref<UIDrawCall::OnRenderCallback> value)
{
    if (mOnRender == value)
        return;
    // The draw call's callback combines those of several widgets, so only this widget's old one is
    // taken out. Left in, it would go on being invoked next to the new one.
    if (Exists(drawCall) && drawCall->onRender != nullptr && mOnRender != nullptr)
        drawCall->onRender = Scripting::Remove(drawCall->onRender, mOnRender);
    mOnRender = value;
    if (Exists(drawCall))
        drawCall->onRender = Scripting::Combine(drawCall->onRender, value);
}

// ---- Panel membership ----

Ref<UIPanel> UIWidget::CreatePanel()
{
    // Joins a panel only when started, enabled, active and not yet a member, so repeated calls are
    // harmless and OnUpdate can simply try again while there is no panel.
    if (started && panel == nullptr && get_enabled() && LoomTools::GetActive(get_gameObject()))
    {
        panel = UIPanel::Find(get_cachedTransform(), true, get_cachedGameObject()->get_layer());
        if (Exists(panel))
        {
            parentFound = false;
            panel->AddWidget(this);
            CheckLayer();
            // Runs after the panel is set, because without one Invalidate returns before working
            // out visibility and alpha.
            Invalidate(true);
        }
    }
    return panel;
}

void UIWidget::RemoveFromPanel()
{
    if (Exists(panel))
    {
        panel->RemoveWidget(this);
        // CreatePanel attaches only when panel is null, so leaving the reference in place would
        // stop the widget from ever joining again.
        panel = nullptr;
    }
    // Cleared even without a live panel, so no setter writes into a draw call the widget has left.
    drawCall = nullptr;
}

// Compares the object's layer with the panel's and, on a mismatch, logs a warning and moves the
// object to the panel's layer.
void UIWidget::CheckLayer()
{
    if (!Exists(panel))
        return;
    const std::int32_t layer = panel->get_gameObject()->get_layer();
    if (layer == get_gameObject()->get_layer())
        return;
    const std::string name = Scripting::ToUTF8(get_gameObject()->get_name());
    Debug::LogWarning(Scripting::NewString("You can't place widgets on a layer different than the panel they belong "
                                           "to: moving \"" + name + "\" to the panel's layer."),
                      this);
    get_gameObject()->set_layer(layer);
}

void UIWidget::ParentHasChanged()
{
    UIAnchoredRect::ParentHasChanged();
    if (!Exists(panel))
        return;
    // A new parent may still lead to the same panel; membership is given up and rebuilt only when
    // the search finds another one.
    const Ref<UIPanel> now = UIPanel::Find(get_cachedTransform(), true, get_cachedGameObject()->get_layer());
    if (!Object::op_Equality(now, panel))
    {
        RemoveFromPanel();
        CreatePanel();
    }
}

// ---- Change recording, visibility and alpha ----

void UIWidget::MarkAsChanged()
{
    // Calls on an inactive widget are dropped without setting the flag.
    if (!LoomTools::GetActive(Ref<Behaviour>(this)))
        return;
    changed = true;
    // While playing, the panel's update picks the change up.
    if (Exists(panel) && get_enabled() && LoomTools::GetActive(get_gameObject()) && !playMode)
    {
        SetDirty();
        CheckLayer();
    }
}

// A widget in a draw call marks that call for rebuilding. One without a draw call, but visible and
// with vertices, tries to join a panel instead.
void UIWidget::SetDirty()
{
    if (Exists(drawCall))
        drawCall->isDirty = true;
    else if (get_isVisible() && get_hasVertices())
        CreatePanel();
}

void UIWidget::Invalidate(bool includeChildren)
{
    changed = true;
    // Discards this frame's cached alpha, so CalculateFinalAlpha cannot return a value from before
    // the change.
    alphaFrameID = -1;
    if (!Exists(panel))
        return;
    // The panel's visibility test is made only when clipping or hideIfOffScreen can matter;
    // otherwise the widget counts as visible to the panel.
    const bool byPanel = (hideIfOffScreen || panel->get_hasCumulativeClipping()) ? panel->IsVisible(Ref<UIWidget>(this))
                                                                                 : true;
    const std::int32_t frame = Time::get_frameCount();
    // Visibility goes first because UpdateFinalAlpha reads isVisibleByAlpha; in the other order a
    // widget that has just become visible would keep an alpha of 0.
    UpdateVisibility(CalculateCumulativeAlpha(frame) > kVisibleAlpha, byPanel);
    UpdateFinalAlpha(frame);
    if (includeChildren)
        UIAnchoredRect::Invalidate(true);
}

// Returns true and marks the widget changed only when one of the two answers differs from the
// stored one.
bool UIWidget::UpdateVisibility(bool visibleByAlpha, bool visibleByPanel)
{
    if (isVisibleByAlpha == visibleByAlpha && isVisibleByPanel == visibleByPanel)
        return false;
    changed = true;
    isVisibleByAlpha = visibleByAlpha;
    isVisibleByPanel = visibleByPanel;
    return true;
}

bool UIWidget::get_isVisible()
{
    // The same test as LoomTools::GetActive, through the cached game object:
    // panels ask every widget on each rebuild, and a component never moves
    // to another object.
    return isVisibleByPanel && isVisibleByAlpha && isInFront && finalAlpha > kVisibleAlpha &&
           Exists(Ref<Object>(this)) && get_enabled() && get_cachedGameObject()->get_activeInHierarchy();
}

// Alpha multiplies down the hierarchy: a parent at 0.5 and an own alpha of 0.5 give 0.25.
float UIWidget::CalculateCumulativeAlpha(std::int32_t frame)
{
    const Ref<UIAnchoredRect> above = get_parent();
    return Exists(above) ? above->CalculateFinalAlpha(frame) * mColor.a : mColor.a;
}

void UIWidget::UpdateFinalAlpha(std::int32_t frame)
{
    finalAlpha = (!isVisibleByAlpha || !isInFront) ? 0.0f : CalculateCumulativeAlpha(frame);
}

float UIWidget::CalculateFinalAlpha(std::int32_t frame)
{
    // The result is kept for the frame, so a parent asked by many children computes it once.
    if (alphaFrameID != frame)
    {
        alphaFrameID = frame;
        UpdateFinalAlpha(frame);
    }
    return finalAlpha;
}

// ---- Per-frame steps ----

Matrix4x4 UIWidget::PanelMatrix()
{
    // Maps widget space to panel space by way of world space. It reads panel unchecked, so
    // UpdateTransform and UpdateGeometry need a widget that belongs to one.
    return panel->get_cachedTransform()->get_worldToLocalMatrix() * get_cachedTransform()->get_localToWorldMatrix();
}

// Decides whether the widget moved relative to its panel, and returns whether anything needs
// updating. When moved is already set, the comparison is skipped since its answer is known.
bool UIWidget::UpdateTransform(std::int32_t frame)
{
    const Ref<Transform> t = get_cachedTransform();
    if (!moved && !panel->widgetsAreStatic && t->get_hasChanged())
    {
        // The engine's flag stays set until cleared, so without this the comparison would run
        // every frame.
        t->set_hasChanged(false);
        localToPanel = PanelMatrix();
        matrixFrame = frame;
        const Vector2 offset = get_pivotOffset();
        const float x0 = -offset.x * float(mWidth);
        const float y0 = -offset.y * float(mHeight);
        const Matrix4x4 toPanel = panel->get_cachedTransform()->get_worldToLocalMatrix();
        const Vector3 v0 = toPanel.MultiplyPoint3x4(t->TransformPoint(x0, y0, 0.0f));
        const Vector3 v1 = toPanel.MultiplyPoint3x4(t->TransformPoint(x0 + float(mWidth), y0 + float(mHeight), 0.0f));
        // Two opposite corners are compared in panel space, so a widget carried along by its panel
        // does not count as moved. The limit is on the squared distance, which makes it 0.001
        // units.
        if (Vector3::SqrMagnitude(mOldV0 - v0) > 0.000001f || Vector3::SqrMagnitude(mOldV1 - v1) > 0.000001f)
        {
            moved = true;
            mOldV0 = v0;
            mOldV1 = v1;
        }
    }
    if (!moved)
        return changed;
    if (onChange != nullptr)
        onChange->Invoke();
    return true;
}

// Brings the geometry up to date and returns true when the panel has to take it over again. A
// change of content refills and transforms it, a mere move only transforms the existing vertices,
// and a widget that has turned invisible clears them.
bool UIWidget::UpdateGeometry(std::int32_t frame)
{
    const float a = CalculateFinalAlpha(frame);
    // A new alpha counts as a change of content, so inherited fades refill the geometry as well.
    if (isVisibleByAlpha && a != lastAlpha)
        changed = true;
    lastAlpha = a;

    if (changed)
    {
        changed = false;
        if (isVisibleByAlpha && a > kVisibleAlpha && Exists(get_shader()))
        {
            // Remembered before the refill: if OnFill now produces nothing, the panel still has to
            // hear that the old vertices are gone.
            const bool hadVertices = geometry->get_hasVertices();
            // With fillGeometry off the present vertices are kept and only transformed again.
            if (fillGeometry)
            {
                geometry->Clear();
                OnFill(geometry->verts, geometry->uvs, geometry->cols);
            }
            if (geometry->get_hasVertices())
            {
                // UpdateTransform may have computed the matrix for this frame already; it is
                // worked out at most once per frame number.
                if (matrixFrame != frame)
                {
                    localToPanel = PanelMatrix();
                    matrixFrame = frame;
                }
                geometry->ApplyTransform(localToPanel);
                moved = false;
                return true;
            }
            return hadVertices;
        }
        // No longer drawable: the first such call reports true so the old vertices leave the draw
        // call. Once they are cleared, later calls report false.
        if (geometry->get_hasVertices())
        {
            if (fillGeometry)
                geometry->Clear();
            moved = false;
            return true;
        }
    }
    else if (moved && geometry->get_hasVertices())
    {
        if (matrixFrame != frame)
        {
            localToPanel = PanelMatrix();
            matrixFrame = frame;
        }
        geometry->ApplyTransform(localToPanel);
        moved = false;
        return true;
    }
    moved = false;
    return false;
}

void UIWidget::WriteToBuffers(List<Vector3> v, List<Vector2> u, List<Color32> c, List<Vector3> n, List<Vector4> t)
{
    geometry->WriteToBuffers(v, u, c, n, t);
}

// Orders by depth, then by material, so widgets of equal depth that share a material end up side
// by side. A missing material sorts last, and the instance id only serves to keep different
// materials apart in a consistent order.
std::int32_t UIWidget::PanelCompareFunc(Ref<UIWidget> a, Ref<UIWidget> b)
{
    if (a->mDepth < b->mDepth)
        return -1;
    if (a->mDepth > b->mDepth)
        return 1;
    const Ref<Material> left = a->get_material();
    const Ref<Material> right = b->get_material();
    if (Object::op_Equality(left, right))
        return 0;
    if (!Exists(left))
        return 1;
    if (!Exists(right))
        return -1;
    return left->GetInstanceID() < right->GetInstanceID() ? -1 : 1;
}

std::int32_t UIWidget::FullCompareFunc(Ref<UIWidget> a, Ref<UIWidget> b)
{
    // Widget depths are compared only when the panels tie, so a panel's order outweighs any widget
    // depth.
    const std::int32_t order = UIPanel::CompareFunc(a->panel, b->panel);
    return order == 0 ? PanelCompareFunc(a, b) : order;
}

// ---- Engine messages and hooks ----

void UIWidget::Awake()
{
    mGo = get_gameObject();
    playMode = Application::get_isPlaying();
}

void UIWidget::OnInit()
{
    UIAnchoredRect::OnInit();
    RemoveFromPanel();
    moved = true;
    const Ref<Transform> t = get_cachedTransform();
    // A size of 100 by 100 is what Construct sets, so together with a large scale it marks data
    // that kept the size in the scale. A scale of (200, 50, 1) becomes a 200 by 50 widget of scale
    // 1.
    if (mWidth == 100 && mHeight == 100 && Vector3::Magnitude(t->get_localScale()) > 8.0f)
    {
        // Has to read the scale before the next line resets it.
        UpgradeFromLegacyScale();
        t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    }
    Update();
}

void UIWidget::UpgradeFromLegacyScale()
{
    const Vector3 scale = get_cachedTransform()->get_localScale();
    // The absolute value is used because a flipped object has a negative scale.
    mWidth = Mathf::RoundToInt(std::fabs(scale.x));
    mHeight = Mathf::RoundToInt(std::fabs(scale.y));
    LoomTools::UpdateWidgetCollider(get_gameObject(), true);
}

OrvanEngine::Bounds UIWidget::CalculateBounds()
{
    return CalculateBounds(nullptr);
}

OrvanEngine::Bounds UIWidget::CalculateBounds(Ref<Transform> relativeParent)
{
    if (!Exists(relativeParent))
    {
        const Corners corners = get_localCorners();
        // Starting from the first corner rather than from empty bounds keeps the origin out of the
        // result unless the widget covers it.
        OrvanEngine::Bounds b(corners[0], Vector3(0.0f, 0.0f, 0.0f));
        for (std::int32_t i = 1; i < 4; ++i)
            b.Encapsulate(corners[i]);
        return b;
    }
    const OrvanEngine::Matrix4x4 toLocal = relativeParent->get_worldToLocalMatrix();
    const Corners corners = get_worldCorners();
    OrvanEngine::Bounds b(toLocal.MultiplyPoint3x4(corners[0]), Vector3(0.0f, 0.0f, 0.0f));
    // All four corners are needed: under rotation, two opposite ones no longer span the
    // axis-aligned box.
    for (std::int32_t i = 1; i < 4; ++i)
        b.Encapsulate(toLocal.MultiplyPoint3x4(corners[i]));
    return b;
}

bool UIWidget::get_hasBoxCollider()
{
    const Ref<OrvanEngine::Collider> collider = get_gameObject()->GetComponent<OrvanEngine::Collider>();
    // Of the 3D colliders only the one GetComponent returns is looked at; if that is not a box,
    // the 2D box decides.
    if (Scripting::As<OrvanEngine::BoxCollider>(collider) != nullptr)
        return true;
    return Exists(get_gameObject()->GetComponent<OrvanEngine::BoxCollider2D>());
}

void UIWidget::ResizeCollider()
{
    if (LoomTools::GetActive(Ref<OrvanEngine::Behaviour>(this)))
        LoomTools::UpdateWidgetCollider(get_gameObject(), false);
}

void UIWidget::OnStart()
{
    CreatePanel();
}

void UIWidget::OnUpdate()
{
    if (panel == nullptr)
        CreatePanel();
}

void UIWidget::OnDisable()
{
    // The widget leaves its panel before the base class's own disabling steps, so the panel stops
    // holding a disabled widget.
    RemoveFromPanel();
    UIAnchoredRect::OnDisable();
}

void UIWidget::OnDestroy()
{
    RemoveFromPanel();
}

void UIWidget::OnApplicationPause(bool paused)
{
    // Only resuming marks the widget, so its geometry is filled again after the pause.
    if (!paused)
        MarkAsChanged();
}
