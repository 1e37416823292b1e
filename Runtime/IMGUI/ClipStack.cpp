/*
 * Translates the current event's absolute mouse position into the coordinates of the innermost
 * clip area and, on repaint, points the device at the same area. Begin keeps the absolute
 * positions; Push, Pop and SetMatrix change the stack or the matrix and then run Apply, which
 * derives position and delta afresh from those kept values, so nothing accumulates in the event
 * over nested areas. Apply hands a repaint on to SetUpDevice, which finishes with SetGUIClipRect.
 * Begin must come first in a frame, since it supplies the top-level area that Push builds on.
 */
#include "Runtime/IMGUI/ClipStack.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Index of "_GUIClipTextureMatrix" among the device's built-in matrices.
    constexpr int kBuiltinMatrixGUIClipTexture = 14;

    Rectf s_GUIClipRect;

    void LogError(const char* message) { ReportLogEntry(message, 0, "", 0, kLogModeError, 0); }

    // (x, y, 0, 1) through m, divided by w unless w is about 0.
    Vector2f Project(const Matrix4x4f& m, float x, float y, bool zeroWhenFlat)
    {
        const Vector4f p = m.MultiplyVector4(Vector4f(x, y, 0.0f, 1.0f));
        if (std::fabs(p.w) > 0.0000001f)
            return Vector2f(p.x / p.w, p.y / p.w);
        // Unclip and the mouse test take (0, 0) for such a point, while SetUpDevice's origins keep
        // their undivided x and y.
        return zeroWhenFlat ? Vector2f(0.0f, 0.0f) : Vector2f(p.x, p.y);
    }

    bool InsideRect(const Rectf& r, const Vector2f& p)
    {
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }
}

void ClipStack::Begin(InputEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    // Apply overwrites event.delta, so the position before the move is kept instead: a mouse at x
    // 50 with delta 10 came from 40.
    m_PreviousAbsoluteMousePosition = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Entries.clear();
    ClipEntry top;
    top.visibleRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    top.rect = top.visibleRect;
    // Cancels the rectangle's origin: Unclip turns absolute x 50 into 50 - (-10000) - 10000 = 50.
    top.scrollOffset = Vector2f(10000.0f, 10000.0f);
    m_Entries.push_back(top);
    Apply(event, m_Entries.back());
}

void ClipStack::End(InputEvent& event)
{
    const bool quiet = event.type == InputEvent::kIgnore || event.type == InputEvent::kUsed || m_Entries.size() == 1;
    if (!quiet)
    {
        if (m_Entries.empty())
        {
            LogError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        LogError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Takes off a single entry; after an unbalanced frame the next Begin clears the others.
    if (!m_Entries.empty())
        m_Entries.pop_back();
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = Vector2f(m_AbsoluteMousePosition.x - m_PreviousAbsoluteMousePosition.x,
                           m_AbsoluteMousePosition.y - m_PreviousAbsoluteMousePosition.y);
}

void ClipStack::Push(InputEvent& event, const Rectf& r, Vector2f& scroll, const Vector2f& renderOffset,
                     bool resetOffset)
{
    if (m_Entries.empty())
    {
        LogError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const ClipEntry parent = m_Entries.back();
    const Rectf& pv = parent.visibleRect;
    float left = r.x + pv.x + parent.scrollOffset.x;
    float top = r.y + pv.y + parent.scrollOffset.y;
    float right = pv.x + r.x + r.width + parent.scrollOffset.x;
    float bottom = pv.y + r.y + r.height + parent.scrollOffset.y;
    // What the parent cuts off at the left goes into scroll, so the content stays where it was.
    // With an unscrolled parent from 0 to 100, r.x -20, width 50 and scroll 0, left is -20 and
    // right 30; left becomes 0, scroll.x -20 and the width 30, and content x 20 stands at the
    // visible edge.
    if (left < pv.x)
    {
        scroll.x += left - pv.x;
        left = pv.x;
    }
    if (top < pv.y)
    {
        scroll.y += top - pv.y;
        top = pv.y;
    }
    // The outer max keeps an area wholly outside its parent from getting a negative size: left 150
    // and right 170 in a parent ending at 100 give right 150 and width 0, which InsideRect finds
    // to hold no point.
    right = std::max(std::min(right, pv.x + pv.width), left);
    bottom = std::max(std::min(bottom, pv.y + pv.height), top);
    const float width = right - left;
    const float height = bottom - top;

    ClipEntry entry;
    entry.rect = r;
    if (!resetOffset)
    {
        entry.visibleRect = Rectf(left, top, width, height);
        entry.scrollOffset = scroll;
        entry.globalScrollOffset = parent.globalScrollOffset + scroll;
        entry.renderOffset = parent.renderOffset + renderOffset;
    }
    else
    {
        // The area ignores the GUI matrix's scale and translation.
        const float kx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
        // The small term keeps the divisor from being 0 for an invertible matrix with a zero
        // diagonal, such as one that swaps x and y. At scale 2 and translation 30 the factor is
        // about 0.5, scroll becomes about 15 whatever was passed in, and a width of 100 shrinks
        // about its centre to 50.
        const float ky = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        scroll = Vector2f(kx * m_Matrix.Get(0, 3), ky * m_Matrix.Get(1, 3));
        entry.visibleRect = Rectf(left + width * (1.0f - kx) * 0.5f, top + height * (1.0f - ky) * 0.5f, width * kx,
                                  height * ky);
        entry.scrollOffset = scroll;
        entry.globalScrollOffset = parent.globalScrollOffset + scroll;
        // SetUpDevice subtracts this from the visible origin, which therefore drops out: with an
        // identity matrix and no offset given, content (0, 0) is drawn at the target's origin. The
        // parent's renderOffset is not carried on.
        entry.renderOffset = Vector2f(entry.visibleRect.x + scroll.x + renderOffset.x,
                                      entry.visibleRect.y + scroll.y + renderOffset.y);
    }
    m_Entries.push_back(entry);
    Apply(event, m_Entries.back());
}

void ClipStack::Pop(InputEvent& event)
{
    if (m_Entries.size() <= 1)
    {
        LogError("Invalid GUIClip stack popping");
        return;
    }
    m_Entries.pop_back();
    Apply(event, m_Entries.back());
}

void ClipStack::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so that a rejected matrix leaves both members as they were and
    // still each other's inverse.
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert(matrix, inverse))
    {
        LogError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 "
                 "on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Entries.empty())
        Apply(event, m_Entries.back());
}

Vector2f ClipStack::Unclip(const Vector2f& absolute) const
{
    if (m_Entries.empty())
        return Vector2f(0.0f, 0.0f);
    const ClipEntry& top = m_Entries.back();
    const Vector2f p = Project(m_InverseMatrix, absolute.x, absolute.y, true);
    return Vector2f(p.x - top.visibleRect.x - top.scrollOffset.x, p.y - top.visibleRect.y - top.scrollOffset.y);
}

void ClipStack::Apply(InputEvent& event, const ClipEntry& entry)
{
    if (!m_Entries.empty())
    {
        event.mousePosition = Unclip(m_AbsoluteMousePosition);
        // visibleRect is in absolute GUI coordinates, so the test undoes the matrix but not the
        // area's origin and scrolling, which Unclip also removes.
        const Vector2f through = Project(m_InverseMatrix, m_AbsoluteMousePosition.x, m_AbsoluteMousePosition.y, true);
        m_MouseInside = InsideRect(entry.visibleRect, through) ? 1 : 0;
        // A wheel event's delta is the wheel's, not the mouse's.
        if (event.type != 6)
        {
            // Both ends go through Unclip so that the matrix scales the delta too: at scale 2, a
            // move of 10 becomes 5.
            const Vector2f previous = Unclip(m_PreviousAbsoluteMousePosition);
            event.delta = Vector2f(event.mousePosition.x - previous.x, event.mousePosition.y - previous.y);
        }
    }
    // In the example in Push this gives x 20 and width 30, the part of the content from 20 to 50
    // that shows.
    m_TopVisibleRect = Rectf(-entry.scrollOffset.x, -entry.scrollOffset.y, entry.visibleRect.width,
                             entry.visibleRect.height);
    if (event.type == 7)
        SetUpDevice(entry);
    RefreshGUIPassState();
}

void ClipStack::SetUpDevice(const ClipEntry& entry)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const float w = std::max(entry.visibleRect.width, 0.0f);
    const float h = std::max(entry.visibleRect.height, 0.0f);
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        targetWidth = float(active->GetDataWidth());
        targetHeight = float(active->GetDataHeight());
    }
    else if (ScreenManager* screen = GetScreenManager())
    {
        targetWidth = float(screen->GetWidth());
        targetHeight = float(screen->GetHeight());
    }
    if (targetWidth <= 0.0f || targetHeight <= 0.0f)
        return;
    // The viewport is the whole target, so this factor and the projection's range together put
    // content at its absolute place. With an identity matrix, no offsets, visible x 100, width 200
    // and a target 800 wide, the factor is 0.25: content x 0 goes to 25 in a range of 0 to 200, an
    // eighth of the way across, which is pixel 100.
    const Vector3f scale(w / targetWidth, h / targetHeight, 1.0f);
    const Vector2f a = Project(m_Matrix, entry.visibleRect.x - entry.renderOffset.x,
                               entry.visibleRect.y - entry.renderOffset.y, false);
    Matrix4x4f transform;
    transform.SetScale(scale);
    transform.SetPosition(Vector3f(scale.x * a.x, scale.y * a.y, 0.0f));

    device->SetViewport(RectInt{0, 0, int(targetWidth), int(targetHeight)});

    const DisplayGUIContext* context = GetCurrentGUIContextOrNull();
    const float pixelsPerPoint = context != nullptr && context->pixelsPerPoint > 0.0f ? context->pixelsPerPoint : 1.0f;
    const Vector2f b = Project(m_Matrix, -entry.scrollOffset.x, -entry.scrollOffset.y, false);
    const float left = scale.x * b.x;
    const float top = scale.y * b.y;
    // At 2 pixels per point the range is halved, so one point covers two pixels.
    const float right = left + entry.visibleRect.width / pixelsPerPoint;
    const float bottom = top + entry.visibleRect.height / pixelsPerPoint;
    // y grows downwards: the top edge maps to the top of the target.
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    projection *= transform;
    projection *= m_Matrix;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f());
    SetGUIClipRect(m_TopVisibleRect);
}

void SetGUIClipRect(const Rectf& rect)
{
    s_GUIClipRect = rect;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Matrix4x4f m;
    // The clip texture has 16 texels a side, so 0.0625 is one border texel and 0.875 the 14 inner
    // ones. For x 20 and width 30, position 20 maps to 0.0625 and 50 to 0.9375; beyond them lie
    // the transparent texels.
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : kInfinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : kInfinity;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    device->GetState().builtins.matrices[kBuiltinMatrixGUIClipTexture] = m;
}

const Rectf& GetGUIClipRect() { return s_GUIClipRect; }
