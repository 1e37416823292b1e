#pragma once
// A list a person chooses one row of, laid over the desktop window: the
// desktop host's stand-in for a system screen the app presents (the media
// picker). It covers the window below a strip where the app still shows: a
// header with the prompt and "Cancel", the rows (a title, a smaller line
// under it, a text on the right such as a duration), and a line of help at
// the bottom. Sizes follow the window's height as a phone's screen follows
// its points, so the sheet looks the same in a window scaled to the desktop.
//
// The sheet only lays out, answers the pointer and the keys and paints; the
// host puts the pictures in the window (DesktopHost::presentSheet). A click
// is a press and a release on the same row (or on "Cancel"); a press that
// moves further than a few points scrolls the list as a finger would, and
// picks nothing. Painted in software, top-down RGBA rows, with the machine's
// DejaVu faces (and a CJK face for what they lack) through FreeType; without
// them the rows are painted with no text, and that is logged once. Main
// thread.

#include "Platform/GLES/FrameSink.h"

#include <memory>
#include <string>
#include <vector>

struct ListSheetRow
{
    std::string title;
    std::string subtitle;  // the smaller line under the title; may be empty
    std::string detail;    // right-aligned on the row; may be empty
};

struct ListSheetContent
{
    std::string prompt;
    std::vector<ListSheetRow> rows;
    std::string help;       // the line at the bottom
    std::string emptyText;  // shown in place of the rows when there are none
};

// A rectangle of window pixels, y down from the window's top.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

class ListSheet
{
public:
    // What a release or a key did. (Not "None": Xlib makes that a macro.)
    enum class Outcome
    {
        StillOpen,
        Chosen,     // chosenRow() is the row
        Cancelled,
    };

    ListSheet(ListSheetContent content, int windowWidth, int windowHeight);
    ~ListSheet();
    ListSheet(const ListSheet&) = delete;
    ListSheet& operator=(const ListSheet&) = delete;

    // The window's new size in pixels; the scroll position is kept where it can be.
    void Resize(int windowWidth, int windowHeight);

    // Where the parts are, in window pixels.
    PixelRect SheetRect() const;
    PixelRect CancelRect() const;
    PixelRect ListRect() const;
    // Where the row is with the list as it is scrolled now (it may lie
    // outside the list's rectangle, which clips it).
    PixelRect RowRect(int index) const;
    // The row shown at the window pixel, or -1.
    int RowAt(int x, int y) const;
    int RowCount() const { return int(m_Content.rows.size()); }

    // The left button: press, move with it held, release.
    void Press(int x, int y);
    void Drag(int x, int y);
    Outcome Release(int x, int y);
    // Wheel steps, positive towards the first row.
    void Wheel(int steps);
    // Arrow keys move the highlighted row, pages scroll a listful, Return
    // picks the highlighted row and Escape cancels.
    enum class Key
    {
        Up,
        Down,
        PageUp,
        PageDown,
        Home,
        End,
        Return,
        Escape,
    };
    Outcome KeyDown(Key key);
    int ChosenRow() const { return m_Chosen; }
    int ScrollPixels() const { return m_Offset; }

    // True from any change of what is shown until the next Paint.
    bool NeedsPaint() const { return m_NeedsPaint; }
    // The picture of SheetRect(), its top-left pixel at the rectangle's.
    FrameImage Paint();

private:
    struct Metrics;
    struct Painter;
    double Points(double points) const { return points * m_Unit; }
    int ListContentHeight() const;
    void ScrollBy(int pixels);
    void ClampScroll();
    void ShowRow(int index);

    ListSheetContent m_Content;
    int m_Width = 0;
    int m_Height = 0;
    double m_Unit = 1.0;  // window pixels per point
    int m_Offset = 0;     // pixels of the list scrolled above its top
    int m_Focus = -1;     // the row the keys move, or -1
    int m_Pressed = -1;   // the row under a press that may become a click
    bool m_PressedCancel = false;
    bool m_Dragging = false;
    bool m_ButtonDown = false;
    int m_PressY = 0;
    int m_PressOffset = 0;
    int m_Chosen = -1;
    bool m_NeedsPaint = true;
    std::unique_ptr<Painter> m_Painter;
};
