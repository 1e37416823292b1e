#pragma once
// The clip stack of one display's GUI context: nested rectangular clip
// areas with scrolling and the GUI matrix over all GUI drawing. While an
// area is on top, the current event's mouse position is in that area's
// content coordinates and mouse-inside says whether it lies in the visible
// part; on repaint each change of the top area sets up the device's
// viewport, projection and GUI clip rectangle so that content coordinates
// land in the visible part.
//
// Misuse (unbalanced pushes and pops, a push on an empty stack, popping the
// top-level area, a singular matrix) logs the error and leaves the stack
// usable. Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

class InputEvent;

struct ClipEntry
{
    // Absolute GUI coordinates, after the parent's clipping.
    Rectf visibleRect;
    // As given to Push, in the parent's content coordinates.
    Rectf rect;
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

class ClipStack
{
public:
    // Starts a frame at the event's mouse position with the identity matrix
    // and the top-level area, whose content origin is the absolute origin.
    void Begin(InputEvent& event);
    // Ends a frame, checking the balance, and puts the event's absolute
    // mouse position and delta back.
    void End(InputEvent& event);
    // After an exception: every entry goes, without a check.
    void Clear() { m_Entries.clear(); }

    // scroll is read and rewritten (less what the parent clipped away).
    void Push(InputEvent& event, const Rectf& rect, Vector2f& scroll, const Vector2f& renderOffset, bool resetOffset);
    void Pop(InputEvent& event);
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }

    // An absolute point in the top area's content coordinates; (0, 0) on
    // an empty stack.
    Vector2f Unclip(const Vector2f& absolute) const;

    int GetCount() const { return int(m_Entries.size()); }
    const ClipEntry* GetTop() const { return m_Entries.empty() ? nullptr : &m_Entries.back(); }
    // The top area's visible part in its own content coordinates.
    const Rectf& GetTopVisibleRect() const { return m_TopVisibleRect; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

private:
    void Apply(InputEvent& event, const ClipEntry& entry);
    void SetUpDevice(const ClipEntry& entry);

    dynamic_array<ClipEntry> m_Entries{kMemEditorGui};
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_PreviousAbsoluteMousePosition;
    Rectf m_TopVisibleRect;
    int m_MouseInside = 0;
};

// The rectangle the GUI clip shaders clip against: the device's built-in
// GUI clip texture matrix maps it onto the inner texels of the clip
// texture. Also remembered for GetGUIClipRect.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
