/*
 * Supplies the number, colour, rectangle, spring, distance, widget-resize, bounds and camera-space
 * helpers of the toolkit. No helper keeps state between calls: results come back by value, through
 * a reference argument, or as changes to the transform, widget or anchors passed in. Short
 * overloads mostly fill in defaults and forward to the longest one, so resizing ends in the
 * nine-argument AdjustWidgetEdges and relative bounds end in one BoundsWalk. The damping and
 * spring functions all take their step count from SpringSteps, which ties them to elapsed time
 * instead of frame count. Screen and world conversions go through cameras, mostly looked up by an
 * object's layer.
 */
#include "App/UIToolkit/Widgets/LoomMath.h"

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using OrvanEngine::Color;
using OrvanEngine::Mathf;
using OrvanEngine::Quaternion;
using OrvanEngine::Rect;
using Scripting::StringRef;
using Pivot = UIWidget::Pivot;

namespace
{
    // Writes from the right, taking the lowest four bits first, so unused places keep their '0'
    // and bits beyond the requested digits are dropped. 0x1F with two digits puts 'F' at index 1,
    // then '1' at index 0.
    StringRef HexText(std::uint32_t value, int digits)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text(std::size_t(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            text[std::size_t(i)] = kDigits[value & 0xF];
        return Scripting::NewString(text);
    }

    // A channel scaled to a byte, limited to 0..255.
    std::uint32_t ChannelByte(float channel)
    {
        // Signed, so that a negative channel is still seen as below 0 and limited before the
        // conversion to unsigned.
        const std::int32_t value = Mathf::RoundToInt(channel * 255.0f);
        return std::uint32_t(value < 0 ? 0 : value > 255 ? 255 : value);
    }

    // The platforms whose screens report no density but are dense: iPhone
    // player 8 and Android 11.
    constexpr std::int32_t kIPhonePlayer = 8;
    constexpr std::int32_t kAndroid = 11;
}

// max is a count, so the highest result is max - 1: ClampIndex(7, 5) gives 4. It has to be at
// least 1 for the result to be a usable index.
std::int32_t LoomMath::ClampIndex(std::int32_t val, std::int32_t max)
{
    return val < 0 ? 0 : val < max ? val : max - 1;
}

std::int32_t LoomMath::RepeatIndex(std::int32_t val, std::int32_t max)
{
    // Without at least one slot the loops below could not end, so 0 is returned instead.
    if (max < 1)
        return 0;
    // Steps by whole turns, so -1 with a max of 5 becomes 4 and 12 becomes 2. The time taken grows
    // with the distance of val from the range.
    while (val < 0)
        val += max;
    while (val >= max)
        val -= max;
    return val;
}

float LoomMath::WrapAngle(float angle)
{
    // Both ends are kept, so 180 and -180 stay as they are, while 190 becomes -170.
    while (angle > 180.0f)
        angle -= 360.0f;
    while (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

float LoomMath::Wrap01(float val)
{
    // Floor rounds towards minus infinity, which keeps negative input on the same repeating scale:
    // -0.25 minus -1 gives 0.75.
    return val - float(Mathf::FloorToInt(val));
}

float LoomMath::RotateTowards(float from, float to, float maxAngle)
{
    // Wrapping the difference picks the shorter way round. From 170 to -170 the raw difference of
    // -340 becomes 20, so a maxAngle of 5 gives 175.
    float diff = WrapAngle(to - from);
    if (Mathf::Abs(diff) > maxAngle)
        diff = maxAngle * Mathf::Sign(diff);
    // The sum is not wrapped again: the same turn with a maxAngle of 30 returns 190, not -170.
    return from + diff;
}

std::int32_t LoomMath::HexDigitToInt(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    return 15;
}

// Only the upper end is limited, with anything above 15 giving 'F', so num has to be 0 or more.
char16_t LoomMath::IntToHexDigit(std::int32_t num)
{
    if (num > 15)
        return u'F';
    if (num > 9)
        return char16_t(u'A' + (num - 10));
    return char16_t(u'0' + num);
}

StringRef LoomMath::ToHex8(std::int32_t num)
{
    return HexText(std::uint32_t(num) & 0xFFu, 2);
}

StringRef LoomMath::ToHex24(std::int32_t num)
{
    return HexText(std::uint32_t(num) & 0xFFFFFFu, 6);
}

StringRef LoomMath::ToHex32(std::int32_t num)
{
    return HexText(std::uint32_t(num), 8);
}

std::int32_t LoomMath::ColorToInt(Color c)
{
    // The bytes are combined unsigned so that red can fill the top bits, and the signed result is
    // negative once red reaches 128. Opaque red packs to 0xFF0000FF, and opaque white to -1.
    return std::int32_t(ChannelByte(c.r) << 24 | ChannelByte(c.g) << 16 | ChannelByte(c.b) << 8 | ChannelByte(c.a));
}

Color LoomMath::IntToColor(std::int32_t val)
{
    // The inverse of 255, so a full byte maps back to about 1.
    constexpr float kInv = 0.003921569f;
    // Shifting an unsigned value brings in zeros; a signed shift would smear the sign bit over red
    // whenever its top bit is set.
    const std::uint32_t bits = std::uint32_t(val);
    Color c;
    c.r = float(bits >> 24) * kInv;
    c.g = float((bits >> 16) & 0xFFu) * kInv;
    c.b = float((bits >> 8) & 0xFFu) * kInv;
    c.a = float(bits & 0xFFu) * kInv;
    return c;
}

StringRef LoomMath::ToBinaryText(std::int32_t val, std::int32_t bits)
{
    std::string text;
    for (std::int32_t i = bits; i > 0;)
    {
        // Separates the bytes, counted from the low end: 0xABC with 12 bits reads "1010 10111100".
        if (i == 8 || i == 16 || i == 24)
            text += ' ';
        --i;
        // The mask keeps the shift count below the 32 bits of the value.
        text += (val & (1 << (i & 31))) != 0 ? '1' : '0';
    }
    return Scripting::NewString(text);
}

Rect LoomMath::PixelsToTexCoords(Rect rect, std::int32_t width, std::int32_t height)
{
    Rect final = rect;
    // With a zero dimension the rectangle is returned unchanged, which avoids the division.
    if (width != 0.0f && height != 0.0f)
    {
        final.set_xMin(rect.get_xMin() / float(width));
        final.set_xMax(rect.get_xMax() / float(width));
        // The vertical axis flips between the two spaces, so the new minimum comes from the old
        // maximum. In a texture 100 high, pixel rows 10 to 30 become 0.7 to 0.9.
        final.set_yMin(1.0f - rect.get_yMax() / float(height));
        final.set_yMax(1.0f - rect.get_yMin() / float(height));
    }
    return final;
}

Rect LoomMath::TexCoordsToPixels(Rect rect, std::int32_t width, std::int32_t height, bool round)
{
    Rect final = rect;
    if (round)
    {
        // Rounds each edge rather than the position and size, so rectangles that share an edge
        // value still share it afterwards. The vertical flip mirrors the one in PixelsToTexCoords.
        final.set_xMin(float(Mathf::RoundToInt(rect.get_xMin() * float(width))));
        final.set_xMax(float(Mathf::RoundToInt(rect.get_xMax() * float(width))));
        final.set_yMin(float(Mathf::RoundToInt((1.0f - rect.get_yMax()) * float(height))));
        final.set_yMax(float(Mathf::RoundToInt((1.0f - rect.get_yMin()) * float(height))));
    }
    else
    {
        final.set_xMin(rect.get_xMin() * float(width));
        final.set_xMax(rect.get_xMax() * float(width));
        final.set_yMin((1.0f - rect.get_yMax()) * float(height));
        final.set_yMax((1.0f - rect.get_yMin()) * float(height));
    }
    return final;
}

Rect LoomMath::RoundRect(Rect rect)
{
    // rect is a by-value copy, so the caller's rectangle is untouched.
    rect.set_xMin(float(Mathf::RoundToInt(rect.get_xMin())));
    rect.set_yMin(float(Mathf::RoundToInt(rect.get_yMin())));
    rect.set_xMax(float(Mathf::RoundToInt(rect.get_xMax())));
    rect.set_yMax(float(Mathf::RoundToInt(rect.get_yMax())));
    return rect;
}

Rect LoomMath::RoundTexCoords(Rect rect, std::int32_t width, std::int32_t height)
{
    // Goes to whole pixels and back, which snaps each edge to a pixel border: with a width of 100,
    // 0.123 becomes pixel 12 and returns as 0.12.
    return PixelsToTexCoords(RoundRect(TexCoordsToPixels(rect, width, height, true)), width, height);
}

LoomMath::Vector2 LoomMath::ConstrainRect(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea)
{
    Vector2 offset(0.0f, 0.0f);
    const float contentX = maxRect.x - minRect.x;
    const float contentY = maxRect.y - minRect.y;
    const float areaX = maxArea.x - minArea.x;
    const float areaY = maxArea.y - minArea.y;
    // Content larger than the area cannot fit, so the area is widened by the full excess on both
    // sides. The content may then slide as long as it still covers the original area. For an area
    // of 0 to 100 and content of 20 to 170, the excess of 50 gives -50 to 150, and the offset of
    // -20 puts the content at 0 to 150.
    if (contentX > areaX)
    {
        const float diff = contentX - areaX;
        minArea.x -= diff;
        maxArea.x += diff;
    }
    if (contentY > areaY)
    {
        const float diff = contentY - areaY;
        minArea.y -= diff;
        maxArea.y += diff;
    }
    // The area is now at least as large as the content, so at most one of the two corrections on
    // each axis applies.
    if (minRect.x < minArea.x)
        offset.x += minArea.x - minRect.x;
    if (maxRect.x > maxArea.x)
        offset.x -= maxRect.x - maxArea.x;
    if (minRect.y < minArea.y)
        offset.y += minArea.y - minRect.y;
    if (maxRect.y > maxArea.y)
        offset.y -= maxRect.y - maxArea.y;
    return offset;
}

std::int32_t LoomMath::SpringSteps(float deltaTime)
{
    // The cap bounds the loops in SpringLerp to 1000 passes after a long stall.
    if (deltaTime > 1.0f)
        deltaTime = 1.0f;
    // A frame of 1/60 second gives 17 steps, and one shorter than half a millisecond gives none,
    // so springs and damped velocities do not change in it.
    return Mathf::RoundToInt(deltaTime * 1000.0f);
}

float LoomMath::DampenFactor(float strength, float deltaTime, float& decay)
{
    const std::int32_t ms = SpringSteps(deltaTime);
    // The share of velocity kept after one millisecond: strength 9 keeps 0.991.
    const float k = 1.0f - strength * 0.001f;
    // At 1000 and above the velocity is gone within the first step; the
    // logarithm below would be of zero or of a negative number.
    if (k <= 0.0f)
    {
        decay = 0.0f;
        return 0.0f;
    }
    // Raising k to the step count replaces a loop over the milliseconds. For strength 9 and 20 ms,
    // about 0.835 of the velocity remains.
    const float total = Mathf::Pow(k, float(ms));
    decay = total;
    const float logk = Mathf::Log(k);
    // No damping: the limit of (k^ms - 1) / ln k as k reaches 1 is ms.
    if (logk == 0.0f)
        return float(ms) * 0.06f;
    // The integral of k^t from 0 to ms, which is the distance covered while the velocity decays,
    // on the same 0.06 scale as the undamped case. Strength 9 over 20 ms gives about 18.3, so a
    // factor of about 1.1.
    return (total - 1.0f) / logk * 0.06f;
}

LoomMath::Vector3 LoomMath::DampenVelocity(Vector3& velocity, float strength, float deltaTime)
{
    float decay = 0.0f;
    const float factor = DampenFactor(strength, deltaTime, decay);
    // The offset needs the velocity from the start of the frame, so it is taken before the decay
    // is written back to the caller's variable.
    const Vector3 offset = Vector3::op_Multiply(velocity, factor);
    velocity = Vector3::op_Multiply(velocity, decay);
    return offset;
}

LoomMath::Vector2 LoomMath::DampenVelocity(Vector2& velocity, float strength, float deltaTime)
{
    float decay = 0.0f;
    const float factor = DampenFactor(strength, deltaTime, decay);
    const Vector2 offset = Vector2::op_Multiply(velocity, factor);
    velocity = Vector2::op_Multiply(velocity, decay);
    return offset;
}

float LoomMath::SpringLerp(float strength, float deltaTime)
{
    const std::int32_t ms = SpringSteps(deltaTime);
    float value = 0.0f;
    // Each step closes the same share of the remaining gap, so the result is a blend fraction that
    // approaches 1. With strength 100, two steps give 0.1 and then 0.19. The vector and quaternion
    // overloads use this fraction for a single interpolation.
    for (std::int32_t i = 0; i < ms; ++i)
        value = Mathf::Lerp(value, 1.0f, strength * 0.001f);
    return value;
}

float LoomMath::SpringLerp(float from, float to, float strength, float deltaTime)
{
    const std::int32_t ms = SpringSteps(deltaTime);
    // Steps the value itself instead of first building a fraction: from 0 to 10 at strength 100,
    // two steps give 1 and then 1.9.
    for (std::int32_t i = 0; i < ms; ++i)
        from = Mathf::Lerp(from, to, strength * 0.001f);
    return from;
}

LoomMath::Vector2 LoomMath::SpringLerp(Vector2 from, Vector2 to, float strength, float deltaTime)
{
    return Vector2::Lerp(from, to, SpringLerp(strength, deltaTime));
}

LoomMath::Vector3 LoomMath::SpringLerp(Vector3 from, Vector3 to, float strength, float deltaTime)
{
    return Vector3::Lerp(from, to, SpringLerp(strength, deltaTime));
}

Quaternion LoomMath::SpringLerp(Quaternion from, Quaternion to, float strength, float deltaTime)
{
    return Quaternion::Slerp(from, to, SpringLerp(strength, deltaTime));
}

float LoomMath::DistanceToSegment(Vector2 point, Vector2 a, Vector2 b)
{
    const Vector2 ab = Vector2::op_Subtraction(b, a);
    const float l2 = Vector2::SqrMagnitude(ab);
    // Both ends coincide, so the division below would be by zero; the segment is treated as a
    // point.
    if (l2 == 0.0f)
        return Vector2::op_Subtraction(point, a).get_magnitude();
    // The position of the nearest point along the line, 0 at a and 1 at b. Values outside that
    // range lie past an end, so the distance to that end is used. For point (3, 4) and a segment
    // from (0, 0) to (10, 0), t is 0.3 and the distance 4.
    const float t = Vector2::Dot(Vector2::op_Subtraction(point, a), ab) / l2;
    if (t < 0.0f)
        return Vector2::op_Subtraction(point, a).get_magnitude();
    if (t > 1.0f)
        return Vector2::op_Subtraction(point, b).get_magnitude();
    const Vector2 projection = Vector2::op_Addition(a, Vector2::op_Multiply(ab, t));
    return Vector2::op_Subtraction(point, projection).get_magnitude();
}

// Needs at least four points, given in order around the quad, because neighbours in the array are
// taken as its edges.
float LoomMath::DistanceToQuad(Scripting::ArrayRef<Vector2> screenPoints, Vector2 pos)
{
    const Vector2 p0 = screenPoints[0];
    const Vector2 p1 = screenPoints[1];
    const Vector2 p2 = screenPoints[2];
    const Vector2 p3 = screenPoints[3];
    // The first pair has no length and can never be crossed; the other four close the outline.
    const Vector2 edges[5][2] = {{p0, p0}, {p1, p0}, {p2, p1}, {p3, p2}, {p0, p3}};
    bool inside = false;
    for (const auto& edge : edges)
    {
        const Vector2 s = edge[0];
        const Vector2 e = edge[1];
        // Counts the edges crossed by a horizontal ray going right from pos; an odd count means
        // inside. The first test passes only when the edge's ends lie on different sides of pos.y,
        // so it must stay in front to keep the division away from a zero height.
        if ((s.y > pos.y) != (e.y > pos.y) && pos.x < (e.x - s.x) * (pos.y - s.y) / (e.y - s.y) + s.x)
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    // Negative means no distance has been measured yet, so the first side is always taken.
    float best = -1.0f;
    const Vector2 sides[4][2] = {{p0, p1}, {p1, p2}, {p2, p3}, {p3, p0}};
    for (const auto& side : sides)
    {
        const float distance = DistanceToSegment(pos, side[0], side[1]);
        if (distance < best || best < 0.0f)
            best = distance;
    }
    return best;
}

float LoomMath::DistanceToQuad(Scripting::ArrayRef<Vector3> worldPoints, Vector2 pos,
                               Scripting::Ref<OrvanEngine::Camera> cam)
{
    Scripting::ArrayRef<Vector2> screen = Scripting::ArrayRef<Vector2>::New(4);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        // Depth is dropped after projection, so the distance is measured in screen pixels.
        const Vector3 point = cam->WorldToScreenPoint(worldPoints[i]);
        screen[i] = Vector2(point.x, point.y);
    }
    return DistanceToQuad(screen, pos);
}

LoomMath::Vector2 LoomMath::GetPivotOffset(Pivot pv)
{
    // The numeric values form a grid of three columns and three rows, starting at the top left.
    // Value 5 is the right column of the middle row and gives (1, 0.5). Rows outside the first two
    // keep y at 0.
    const std::int32_t value = std::int32_t(pv);
    Vector2 offset(0.0f, 0.0f);
    if (value == 1 || value == 4 || value == 7)
        offset.x = 0.5f;
    else if (value == 2 || value == 5 || value == 8)
        offset.x = 1.0f;
    if (value >= 0 && value <= 2)
        offset.y = 1.0f;
    else if (value >= 3 && value <= 5)
        offset.y = 0.5f;
    return offset;
}

// Compares exactly with 0 and 1 and takes everything else as the middle, so (0.3, 1) gives Top.
Pivot LoomMath::PivotFromOffset(Vector2 offset)
{
    if (offset.x == 0.0f)
        return offset.y == 0.0f ? Pivot::BottomLeft : offset.y == 1.0f ? Pivot::TopLeft : Pivot::Left;
    if (offset.x == 1.0f)
        return offset.y == 0.0f ? Pivot::BottomRight : offset.y == 1.0f ? Pivot::TopRight : Pivot::Right;
    return offset.y == 0.0f ? Pivot::Bottom : offset.y == 1.0f ? Pivot::Top : Pivot::Center;
}

std::int32_t LoomMath::ScaleForDpi(float height)
{
    float dpi = OrvanEngine::Screen::get_dpi();
    // A density of 0 means the screen reports none, and dividing by it must be avoided, so an
    // assumed value for the platform takes its place.
    if (dpi == 0.0f)
    {
        const std::int32_t platform = OrvanEngine::Application::get_platform();
        dpi = platform == kIPhonePlayer || platform == kAndroid ? 160.0f : 96.0f;
    }
    // A height of 100 at 160 dpi becomes 60. Odd results go up by one: 55 at 96 dpi becomes 56.
    std::int32_t h = Mathf::RoundToInt(height * (96.0f / dpi));
    if ((h & 1) == 1)
        ++h;
    return h;
}

void LoomMath::MoveRect(Scripting::Ref<UIAnchoredRect> rect, float x, float y)
{
    // Halves go up here, unlike with RoundToInt: 2.5 becomes 3 and -0.5 becomes 0.
    const std::int32_t ix = std::int32_t(std::floor(x + 0.5f));
    const std::int32_t iy = std::int32_t(std::floor(y + 0.5f));
    const Scripting::Ref<OrvanEngine::Transform> t = rect->get_cachedTransform();
    t->set_localPosition(t->get_localPosition() + Vector3(float(ix), float(iy), 0.0f));
    // The offset of each side that has a target takes the same whole steps as the transform, so
    // position and anchors describe one movement. UpdateAnchors runs once, after the last offset
    // has changed.
    std::int32_t anchored = 0;
    if (rect->leftAnchor->target != nullptr)
    {
        ++anchored;
        rect->leftAnchor->absolute += ix;
    }
    if (rect->rightAnchor->target != nullptr)
    {
        ++anchored;
        rect->rightAnchor->absolute += ix;
    }
    if (rect->bottomAnchor->target != nullptr)
    {
        ++anchored;
        rect->bottomAnchor->absolute += iy;
    }
    if (rect->topAnchor->target != nullptr)
    {
        ++anchored;
        rect->topAnchor->absolute += iy;
    }
    if (anchored != 0)
        rect->UpdateAnchors();
}

void LoomMath::ResizeWidget(Scripting::Ref<UIWidget> w, Pivot pivot, float x, float y)
{
    ResizeWidget(w, pivot, x, y, 2, 2, 100000, 100000);
}

void LoomMath::ResizeWidget(Scripting::Ref<UIWidget> w, Pivot pivot, float x, float y, std::int32_t minWidth,
                            std::int32_t minHeight, std::int32_t maxWidth, std::int32_t maxHeight)
{
    // For Center, x and y are compared with the current size, so they act as the wanted width and
    // height, not as a movement. Going from 100 to 107 gives a difference of 7, moves each side by
    // 3 and ends at 106.
    if (pivot == Pivot::Center)
    {
        // Both sides move by half, so only the even part of a change counts.
        const std::int32_t diffX = Mathf::RoundToInt(x - float(w->get_width()));
        const std::int32_t diffY = Mathf::RoundToInt(y - float(w->get_height()));
        // Differences of 0 and 1 both mask to 0 and need no work. A difference of -1 masks to -2,
        // so a widget one pixel larger than asked still shrinks, by one pixel on each side.
        if ((diffX & ~1) == 0 && (diffY & ~1) == 0)
            return;
        AdjustWidgetEdges(w, float(-(diffX >> 1)), float(-(diffY >> 1)), float(diffX >> 1), float(diffY >> 1),
                          minWidth, minHeight);
        return;
    }
    // Turns the movement from the parent's axes to the widget's own, in which the edges are
    // measured. For a widget rotated by 90 degrees, (10, 0) becomes (0, -10).
    const Vector3 v = Quaternion::Inverse(w->get_cachedTransform()->get_localRotation()) * Vector3(x, y, 0.0f);
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    // Only the sides that belong to the pivot move; the rest stay at 0, which holds the opposite
    // sides in place. A side pivot such as Top ignores the movement along its own edge.
    switch (pivot)
    {
    case Pivot::TopLeft:
        left = v.x;
        top = v.y;
        break;
    case Pivot::Top:
        top = v.y;
        break;
    case Pivot::TopRight:
        right = v.x;
        top = v.y;
        break;
    case Pivot::Left:
        left = v.x;
        break;
    case Pivot::Right:
        right = v.x;
        break;
    case Pivot::BottomLeft:
        left = v.x;
        bottom = v.y;
        break;
    case Pivot::Bottom:
        bottom = v.y;
        break;
    case Pivot::BottomRight:
        right = v.x;
        bottom = v.y;
        break;
    default:
        return;
    }
    AdjustWidgetEdges(w, left, bottom, right, top, minWidth, minHeight, maxWidth, maxHeight);
}

void LoomMath::AdjustWidgetEdges(Scripting::Ref<UIWidget> w, float left, float bottom, float right, float top)
{
    AdjustWidgetEdges(w, left, bottom, right, top, 2, 2, 100000, 100000);
}

void LoomMath::AdjustWidgetEdges(Scripting::Ref<UIWidget> w, float left, float bottom, float right, float top,
                                 std::int32_t minWidth, std::int32_t minHeight)
{
    AdjustWidgetEdges(w, left, bottom, right, top, minWidth, minHeight, 100000, 100000);
}

// Changes the size and moves the transform together, so that edges which were not dragged stay
// where they are. The order matters: movements are rounded, turned into a pivot shift, limited in
// size, then applied to position, dimensions and finally anchors.
void LoomMath::AdjustWidgetEdges(Scripting::Ref<UIWidget> w, float left, float bottom, float right, float top,
                                 std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                                 std::int32_t maxHeight)
{
    const Vector2 piv = w->get_pivotOffset();
    const Scripting::Ref<OrvanEngine::Transform> t = w->get_cachedTransform();
    const Quaternion rot = t->get_localRotation();
    std::int32_t iLeft = std::int32_t(std::floor(left + 0.5f));
    std::int32_t iBottom = std::int32_t(std::floor(bottom + 0.5f));
    std::int32_t iRight = std::int32_t(std::floor(right + 0.5f));
    std::int32_t iTop = std::int32_t(std::floor(top + 0.5f));
    // A centred pivot moves by half of the size change. When only one side moves, its step is made
    // even so that the pivot lands on a whole pixel: a right step of 5 becomes 4 and shifts the
    // pivot by 2.
    if (piv.x == 0.5f && (iLeft == 0 || iRight == 0))
    {
        iLeft &= ~1;
        iRight &= ~1;
    }
    if (piv.y == 0.5f && (iBottom == 0 || iTop == 0))
    {
        iBottom &= ~1;
        iTop &= ~1;
    }

    // The edge steps are rotated into the parent's space, because the local position they will be
    // added to is measured there.
    const Vector3 tl = rot * Vector3(float(iLeft), float(iTop), 0.0f);
    const Vector3 tr = rot * Vector3(float(iRight), float(iTop), 0.0f);
    const Vector3 bl = rot * Vector3(float(iLeft), float(iBottom), 0.0f);
    const Vector3 br = rot * Vector3(float(iRight), float(iBottom), 0.0f);
    const Vector3 l = rot * Vector3(float(iLeft), 0.0f, 0.0f);
    const Vector3 r = rot * Vector3(float(iRight), 0.0f, 0.0f);
    const Vector3 tp = rot * Vector3(0.0f, float(iTop), 0.0f);
    const Vector3 bt = rot * Vector3(0.0f, float(iBottom), 0.0f);

    // The shift of the pivot that matches the moved edges. A corner pivot follows its corner, and
    // a centred axis takes the mean of its two sides: unrotated, with the right side moving by 4,
    // a centred pivot moves by 2. The comparisons are exact, so a pivot offset off this grid
    // leaves the shift at zero.
    Vector3 offset(0.0f, 0.0f, 0.0f);
    if (piv.x == 0.0f && piv.y == 1.0f)
        offset = Vector3(tl.x, tl.y, 0.0f);
    else if (piv.x == 1.0f && piv.y == 0.0f)
        offset = Vector3(br.x, br.y, 0.0f);
    else if (piv.x == 0.0f && piv.y == 0.0f)
        offset = Vector3(bl.x, bl.y, 0.0f);
    else if (piv.x == 1.0f && piv.y == 1.0f)
        offset = Vector3(tr.x, tr.y, 0.0f);
    else if (piv.x == 0.0f && piv.y == 0.5f)
        offset = Vector3(l.x + (tp.x + bt.x) * 0.5f, l.y + (tp.y + bt.y) * 0.5f, 0.0f);
    else if (piv.x == 1.0f && piv.y == 0.5f)
        offset = Vector3(r.x + (tp.x + bt.x) * 0.5f, r.y + (tp.y + bt.y) * 0.5f, 0.0f);
    else if (piv.x == 0.5f && piv.y == 1.0f)
        offset = Vector3(tp.x + (l.x + r.x) * 0.5f, tp.y + (l.y + r.y) * 0.5f, 0.0f);
    else if (piv.x == 0.5f && piv.y == 0.0f)
        offset = Vector3(bt.x + (l.x + r.x) * 0.5f, bt.y + (l.y + r.y) * 0.5f, 0.0f);
    else if (piv.x == 0.5f && piv.y == 0.5f)
        offset = Vector3((l.x + r.x + tp.x + bt.x) * 0.5f, (tp.y + bt.y + l.y + r.y) * 0.5f, 0.0f);

    // The widget's own minimum wins over a smaller one from the caller.
    minWidth = std::max(minWidth, w->get_minWidth());
    minHeight = std::max(minHeight, w->get_minHeight());

    Vector3 adjustment(0.0f, 0.0f, 0.0f);
    // Moving the left or bottom side in a positive direction shrinks the widget, hence the
    // subtraction: left -3 and right 3 add 6.
    std::int32_t finalWidth = w->get_width() + iRight - iLeft;
    std::int32_t finalHeight = w->get_height() + iTop - iBottom;
    const std::int32_t limitedWidth =
        finalWidth < minWidth ? minWidth : (finalWidth > maxWidth ? maxWidth : finalWidth);
    if (limitedWidth != finalWidth)
    {
        // The offset assumed the full movement, so whatever the limit takes back has to be
        // returned to the position, or the opposite side would drift. Take a width of 100, a left
        // pivot, a left step of 99 and a minimum of 2: the width of 1 is raised to 2, and the
        // pivot moves by 98 instead of 99, keeping the right side at 100. If both sides moved, the
        // left branch applies.
        const float diff = float(limitedWidth - finalWidth);
        if (iLeft != 0)
            adjustment.x -= Mathf::Lerp(diff, 0.0f, piv.x);
        else
            adjustment.x += Mathf::Lerp(0.0f, diff, piv.x);
        finalWidth = limitedWidth;
    }
    const std::int32_t limitedHeight =
        finalHeight < minHeight ? minHeight : (finalHeight > maxHeight ? maxHeight : finalHeight);
    if (limitedHeight != finalHeight)
    {
        // Same correction for the height, with the bottom side in the role of the left.
        const float diff = float(limitedHeight - finalHeight);
        if (iBottom != 0)
            adjustment.y -= Mathf::Lerp(diff, 0.0f, piv.y);
        else
            adjustment.y += Mathf::Lerp(0.0f, diff, piv.y);
        finalHeight = limitedHeight;
    }
    // An even size keeps each half whole around a centred pivot.
    if (piv.x == 0.5f)
        finalWidth &= ~1;
    if (piv.y == 0.5f)
        finalHeight &= ~1;

    // offset is already in the parent's space, while adjustment runs along the widget's own axes
    // and still needs the rotation.
    const Vector3 pos = t->get_localPosition() + offset + rot * adjustment;
    t->set_localPosition(pos);
    w->SetDimensions(finalWidth, finalHeight);

    if (w->get_isAnchored())
    {
        const Scripting::Ref<OrvanEngine::Transform> parent = t->get_parent();
        // The lower left corner, found by stepping back from the pivot: position 50, pivot 0.5 and
        // width 40 give sides at 30 and 70. The anchors are set from the final size, after the
        // limits, so they agree with the dimensions just applied.
        const float x = pos.x - piv.x * float(finalWidth);
        const float y = pos.y - piv.y * float(finalHeight);
        if (w->leftAnchor->target != nullptr)
            w->leftAnchor->SetHorizontal(parent, x);
        if (w->rightAnchor->target != nullptr)
            w->rightAnchor->SetHorizontal(parent, x + float(finalWidth));
        if (w->bottomAnchor->target != nullptr)
            w->bottomAnchor->SetVertical(parent, y);
        if (w->topAnchor->target != nullptr)
            w->topAnchor->SetVertical(parent, y + float(finalHeight));
    }
}

// ---- Widget bounds ----

namespace
{
    // Gathers the box around the widgets of one hierarchy. toLocal has to be set before Visit, and
    // vMin and vMax mean something only once found is true.
    struct BoundsWalk
    {
        OrvanEngine::Matrix4x4 toLocal;
        // Starts at the extremes of float, reversed, so that the first corner replaces both
        // limits.
        OrvanEngine::Vector3 vMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        OrvanEngine::Vector3 vMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
        bool considerInactive = false;
        bool found = false;

        void Add(UIAnchoredRect::Corners corners)
        {
            for (std::int32_t i = 0; i < corners.Length(); ++i)
            {
                const OrvanEngine::Vector3 v = toLocal.MultiplyPoint3x4(corners[i]);
                vMin = OrvanEngine::Vector3::Min(vMin, v);
                vMax = OrvanEngine::Vector3::Max(vMax, v);
            }
            found = true;
        }

        // Walks depth first. A return before the child loop leaves out the whole branch below t,
        // not just t itself.
        void Visit(const Scripting::Ref<OrvanEngine::Transform>& t, bool isRoot, bool considerChildren)
        {
            if (!OrvanEngine::Object::op_Implicit(t))
                return;
            if (!considerInactive && !LoomTools::GetActive(t->get_gameObject()))
                return;
            // The starting object's own panel is not examined, so measuring a clipping panel gives
            // the extent of its widgets rather than its rectangle.
            if (!isRoot)
            {
                const Scripting::Ref<UIPanel> p = t->GetComponent<UIPanel>();
                if (OrvanEngine::Object::op_Implicit(p))
                {
                    // A disabled panel hides its branch even when considerInactive is set.
                    if (!p->get_enabled())
                        return;
                    // What lies below a clipping panel cannot show outside its rectangle, so that
                    // rectangle stands for the branch. A panel without clipping adds nothing
                    // itself, and the walk goes on into it.
                    if (p->get_clipping() != std::int32_t(UIDrawCall::Clipping::None))
                    {
                        Add(p->get_worldCorners());
                        return;
                    }
                }
            }
            const Scripting::Ref<UIWidget> w = t->GetComponent<UIWidget>();
            // A disabled widget does not count, but its children are still visited.
            if (OrvanEngine::Object::op_Implicit(w) && w->get_enabled())
            {
                Add(w->get_worldCorners());
                // Stops only below an enabled widget. If the starting object has none, the walk
                // goes on despite the flag, and children are always visited with it set, so it
                // matters for the start alone.
                if (!considerChildren)
                    return;
            }
            const std::int32_t n = t->get_childCount();
            for (std::int32_t i = 0; i < n; ++i)
                Visit(t->GetChild(i), false, true);
        }
    };
}

OrvanEngine::Bounds LoomMath::RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> trans)
{
    return RelativeWidgetBounds(trans, trans, false, true);
}

OrvanEngine::Bounds LoomMath::RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> trans, bool considerInactive)
{
    return RelativeWidgetBounds(trans, trans, considerInactive, true);
}

OrvanEngine::Bounds LoomMath::RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> relativeTo,
                                                   Scripting::Ref<OrvanEngine::Transform> content)
{
    return RelativeWidgetBounds(relativeTo, content, false, true);
}

OrvanEngine::Bounds LoomMath::RelativeWidgetBounds(Scripting::Ref<OrvanEngine::Transform> relativeTo,
                                                   Scripting::Ref<OrvanEngine::Transform> content,
                                                   bool considerInactive, bool considerChildren)
{
    const OrvanEngine::Bounds empty(OrvanEngine::Vector3(0.0f, 0.0f, 0.0f), OrvanEngine::Vector3(0.0f, 0.0f, 0.0f));
    if (!OrvanEngine::Object::op_Implicit(content) || !OrvanEngine::Object::op_Implicit(relativeTo))
        return empty;
    BoundsWalk walk;
    walk.toLocal = relativeTo->get_worldToLocalMatrix();
    walk.considerInactive = considerInactive;
    walk.Visit(content, true, considerChildren);
    if (!walk.found)
        return empty;
    // Starts as a point at the minimum corner and grows to the maximum. Starting from the empty
    // bounds instead would pull the origin into the box.
    OrvanEngine::Bounds b(walk.vMin, OrvanEngine::Vector3(0.0f, 0.0f, 0.0f));
    b.Encapsulate(walk.vMax);
    return b;
}

// Looks only at widgets and not at panels, so unlike in RelativeWidgetBounds, widgets that extend
// past a clipping panel count in full.
OrvanEngine::Bounds LoomMath::WorldWidgetBounds(Scripting::Ref<OrvanEngine::Transform> trans)
{
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    if (!OrvanEngine::Object::op_Implicit(trans))
        return OrvanEngine::Bounds(zero, zero);
    Scripting::ArrayRef<Scripting::Ref<UIWidget>> widgets = trans->GetComponentsInChildren<UIWidget>();
    Vector3 vMin(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    Vector3 vMax(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    bool found = false;
    for (std::int32_t i = 0; i < widgets.Length(); ++i)
    {
        const Scripting::Ref<UIWidget> w = widgets[i];
        if (!w->get_enabled())
            continue;
        const UIAnchoredRect::Corners corners = w->get_worldCorners();
        for (std::int32_t j = 0; j < corners.Length(); ++j)
        {
            vMin = Vector3::Min(vMin, corners[j]);
            vMax = Vector3::Max(vMax, corners[j]);
        }
        found = true;
    }
    // Also reached when widgets exist but all are disabled; the limits still hold their starting
    // extremes then and must not be used.
    if (!found)
        return OrvanEngine::Bounds(trans->get_position(), zero);
    OrvanEngine::Bounds b(vMin, zero);
    b.Encapsulate(vMax);
    return b;
}

// ---- Screen, world and UI coordinates ----

bool LoomMath::AcceptFinite(const char* what, std::initializer_list<float> values)
{
    bool finite = true;
    for (float v : values)
        finite = finite && std::isfinite(v);
    if (finite)
        return true;
    std::string message = std::string(what) + ": refused a value that is not finite (";
    const char* separator = "";
    // Lists the finite values too, so the position of the bad one in the argument list can be
    // seen.
    for (float v : values)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(v));
        message += separator;
        message += text;
        separator = ", ";
    }
    OrvanEngine::Debug::LogError(Scripting::NewString(message + ")"));
    return false;
}

namespace
{
    constexpr const char* kNoCameraForLayer = "No camera draws the layer of this object; layer ";
}

// layerOf only selects the camera, while space decides the coordinates of the result. They differ
// when a point is wanted in the space of the object's parent.
LoomMath::Vector2 LoomMath::ScreenToSpace(Vector2 pos, Scripting::Ref<OrvanEngine::Transform> layerOf,
                                          Scripting::Ref<OrvanEngine::Transform> space)
{
    const std::int32_t layer = layerOf->get_gameObject()->get_layer();
    const Scripting::Ref<OrvanEngine::Camera> cam = LoomTools::FindCameraForLayer(layer);
    if (!OrvanEngine::Object::op_Implicit(cam))
    {
        OrvanEngine::Debug::LogWarning(Scripting::NewString(std::string(kNoCameraForLayer) + std::to_string(layer)));
        return pos;
    }
    const Vector3 world = cam->ScreenToWorldPoint(Vector3(pos.x, pos.y, 0.0f));
    const Vector3 local = space->InverseTransformPoint(world);
    return Vector2(local.x, local.y);
}

LoomMath::Vector2 LoomMath::ScreenToLocal(Vector2 pos, Scripting::Ref<OrvanEngine::Transform> relativeTo)
{
    return ScreenToSpace(pos, relativeTo, relativeTo);
}

LoomMath::Vector2 LoomMath::ScreenToParentLocal(Vector2 pos, Scripting::Ref<OrvanEngine::Transform> relativeTo)
{
    const Scripting::Ref<OrvanEngine::Transform> parent = relativeTo->get_parent();
    // An object without a parent falls back to its own space.
    return ScreenToSpace(pos, relativeTo, OrvanEngine::Object::op_Implicit(parent) ? parent : relativeTo);
}

LoomMath::Vector3 LoomMath::WorldToUiLocal(Vector3 worldPos, Scripting::Ref<OrvanEngine::Camera> worldCam,
                                           Scripting::Ref<OrvanEngine::Camera> uiCam,
                                           Scripting::Ref<OrvanEngine::Transform> relativeTo)
{
    // Viewport coordinates are relative to each camera's view, which lets two cameras with
    // different positions and projections agree: a point in the middle of worldCam's view lands in
    // the middle of uiCam's.
    const Vector3 p = uiCam->ViewportToWorldPoint(worldCam->WorldToViewportPoint(worldPos));
    if (!OrvanEngine::Object::op_Implicit(relativeTo))
        return p;
    const Scripting::Ref<OrvanEngine::Transform> parent = relativeTo->get_parent();
    // At the top of the hierarchy local and world position are the same, so the world point can be
    // returned as it is.
    if (!OrvanEngine::Object::op_Implicit(parent))
        return p;
    return parent->InverseTransformPoint(p);
}

void LoomMath::PlaceOverWorldPoint(Scripting::Ref<OrvanEngine::Transform> trans, Vector3 worldPos,
                                   Scripting::Ref<OrvanEngine::Camera> worldCam,
                                   Scripting::Ref<OrvanEngine::Camera> myCam)
{
    // WorldToUiLocal answers in the space of trans's parent, which is the space a local position
    // is measured in.
    trans->set_localPosition(WorldToUiLocal(worldPos, worldCam, myCam, trans));
}

void LoomMath::PlaceOverWorldPoint(Scripting::Ref<OrvanEngine::Transform> trans, Vector3 worldPos,
                                   Scripting::Ref<OrvanEngine::Camera> worldCam)
{
    const Scripting::Ref<OrvanEngine::Camera> myCam =
        LoomTools::FindCameraForLayer(trans->get_gameObject()->get_layer());
    // Only the looked-up camera is tested; worldCam comes from the caller and has to exist.
    if (OrvanEngine::Object::op_Implicit(myCam))
        PlaceOverWorldPoint(trans, worldPos, worldCam, myCam);
}

void LoomMath::PlaceOverWorldPoint(Scripting::Ref<OrvanEngine::Transform> trans,
                                   Scripting::Ref<OrvanEngine::Transform> target)
{
    const Scripting::Ref<OrvanEngine::Camera> myCam =
        LoomTools::FindCameraForLayer(trans->get_gameObject()->get_layer());
    // The target's layer selects the camera that sees it, which may differ from the one that draws
    // trans. If either is absent, trans stays where it is.
    const Scripting::Ref<OrvanEngine::Camera> worldCam =
        LoomTools::FindCameraForLayer(target->get_gameObject()->get_layer());
    if (OrvanEngine::Object::op_Implicit(myCam) && OrvanEngine::Object::op_Implicit(worldCam))
        PlaceOverWorldPoint(trans, target->get_position(), worldCam, myCam);
}
