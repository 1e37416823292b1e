/*
 * Lays out a scrolling list with a header and a footer in window pixels, turns mouse and key input
 * into an outcome, and paints the result in software into an RGBA image. The rectangles are worked
 * out afresh from the window size and the scroll offset, so input and painting agree on where a
 * row is. Input calls only change state and set m_NeedsPaint; Paint reads that state and clears
 * the flag. A mouse choice runs Press, Drag, Release, and the row index is in m_Chosen once
 * Release or KeyDown answers Chosen. Text is decoded from UTF-8, measured and drawn through one
 * glyph cache that belongs to the sheet.
 */
#include "Platform/Host/ListSheet.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace
{
const char kRegularFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kBoldFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// For the letters DejaVu lacks (Chinese, Japanese, Korean titles).
const char kFallbackFace[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The phone's screen is this many points tall: the sheet's sizes are in
// points of it.
constexpr double kScreenPoints = 667.0;
// The strip above the sheet stays outside it: no rectangle or picture covers it. At one pixel per
// point the list gets 667 - 24 - 52 - 36 = 555 pixels, which is nine rows and a quarter.
constexpr double kTopStripPoints = 24.0;
constexpr double kHeaderPoints = 52.0;
constexpr double kRowPoints = 60.0;
constexpr double kFooterPoints = 36.0;
constexpr double kMarginPoints = 16.0;
// A press that moves further than this scrolls instead of clicking.
constexpr double kDragSlopPoints = 8.0;

struct Colour
{
    std::uint8_t r, g, b;
};
constexpr Colour kSheetColour{255, 255, 255};
constexpr Colour kBarColour{246, 246, 248};
constexpr Colour kLineColour{216, 216, 222};
constexpr Colour kTextColour{20, 20, 24};
constexpr Colour kQuietColour{128, 128, 136};
constexpr Colour kAccentColour{0, 110, 230};
constexpr Colour kPressedColour{214, 214, 220};
constexpr Colour kFocusColour{226, 236, 252};

// One code point from UTF-8 text, at and past i; broken bytes read as the
// replacement character, one byte each.
char32_t NextCodePoint(const std::string& text, std::size_t& i)
{
    // Past the end this reads 0, which is no continuation byte, so a sequence cut short by the end
    // of the text fails the check below instead of reading outside the string.
    const auto byte = [&](std::size_t at) { return at < text.size() ? std::uint8_t(text[at]) : std::uint8_t(0); };
    const std::uint8_t lead = byte(i);
    // The lead byte's high bits give the length. A stray continuation byte (10xxxxxx) matches none
    // of them and gets 0.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0)
    {
        ++i;
        return U'\uFFFD';
    }
    // The mask keeps the lead's payload bits: for E2 80 A6 the length is 3, the mask 0x0F and the
    // value 2; the next two bytes make it 0x80, then 0x2026.
    char32_t value = length == 1 ? lead : (lead & (0x7F >> length));
    for (int k = 1; k < length; ++k)
    {
        const std::uint8_t next = byte(i + std::size_t(k));
        if ((next & 0xC0) != 0x80)
        {
            // Only the lead is skipped, so the byte that broke the sequence is read again on its
            // own: E2 41 gives the replacement character, then "A".
            ++i;
            return U'\uFFFD';
        }
        value = (value << 6) | (next & 0x3F);
    }
    i += std::size_t(length);
    return value;
}
} // namespace

// The faces and the glyphs painted so far (a sheet paints the same few
// letters again on every change).
struct ListSheet::Painter
{
    // One rendered character in pixels. left and top lead from the pen on the baseline to the
    // bitmap's top-left corner, top counting upwards; coverage holds one byte a pixel, rows packed
    // without padding.
    struct Glyph
    {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int advance = 0;
        std::vector<std::uint8_t> coverage;
    };

    // A failure here is not fatal: the face stays null and Get answers empty glyphs for it, so the
    // sheet still works without text.
    Painter()
    {
        if (FT_Init_FreeType(&library) != 0)
        {
            library = nullptr;
            return;
        }
        if (FT_New_Face(library, kRegularFace, 0, &faces[0]) != 0)
            faces[0] = nullptr;
        // Without the bold face the prompt is in the regular one.
        if (FT_New_Face(library, kBoldFace, 0, &faces[1]) != 0 && FT_New_Face(library, kRegularFace, 0, &faces[1]) != 0)
            faces[1] = nullptr;
        if (FT_New_Face(library, kFallbackFace, 0, &faces[2]) != 0)
            faces[2] = nullptr;
        // Static because each sheet makes its own painter: the message comes once a process, not
        // once a sheet.
        static bool s_Logged = false;
        if (faces[0] == nullptr && !s_Logged)
        {
            s_Logged = true;
            ReportLogEntry((std::string("ListSheet: cannot open the font '") + kRegularFace + "': the list shows no text")
                               .c_str(),
                           0, "", 0, kLogModeError, 0);
        }
    }

    ~Painter()
    {
        // The faces go before the library, since FT_Done_FreeType also frees the faces still open
        // and their pointers would then dangle.
        for (FT_Face face : faces)
            if (face != nullptr)
                FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    // Answers a cached glyph, rendering it on first use. The reference stays good while others are
    // added, because map nodes do not move.
    const Glyph& Get(bool bold, int pixels, char32_t code)
    {
        const auto key = std::make_tuple(bold, pixels, code);
        auto found = glyphs.find(key);
        if (found != glyphs.end())
            return found->second;
        // The entry is made before the rendering, so a character that fails is remembered as an
        // empty glyph of no width and is not tried again.
        Glyph& glyph = glyphs[key];
        FT_Face face = faces[bold ? 1 : 0];
        // The fallback face steps in only when it has the letter and the chosen face does not; a
        // letter missing from both is left to the chosen face.
        if (face != nullptr && faces[2] != nullptr && FT_Get_Char_Index(face, FT_ULong(code)) == 0 &&
            FT_Get_Char_Index(faces[2], FT_ULong(code)) != 0)
            face = faces[2];
        // The size is set for each new glyph because one face serves several text sizes; a width
        // of 0 means the same as the height.
        if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0 ||
            FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0)
            return glyph;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // FreeType gives the advance in 64ths of a pixel: 640 becomes 10.
        glyph.advance = int(slot->advance.x >> 6);
        // Other pixel modes do not hold one coverage byte a pixel, so the copy below would misread
        // them. Such a glyph keeps its advance and leaves a gap.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return glyph;
        glyph.width = int(bitmap.width);
        glyph.height = int(bitmap.rows);
        glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
        // Copied row by row because pitch, the step between bitmap rows, can be more than the
        // width; copied at all because the face's slot is reused by the next load.
        for (int y = 0; y < glyph.height; ++y)
            std::copy_n(bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch, glyph.width,
                        glyph.coverage.begin() + std::ptrdiff_t(y) * glyph.width);
        return glyph;
    }

    // Adds up the same advances that Canvas::Text steps by, without kerning, so centred and
    // right-aligned text lands where it was measured.
    int Width(const std::string& text, bool bold, int pixels)
    {
        int width = 0;
        for (std::size_t i = 0; i < text.size();)
            width += Get(bold, pixels, NextCodePoint(text, i)).advance;
        return width;
    }

    // The text cut with an ellipsis to fit the width.
    std::string Fit(const std::string& text, bool bold, int pixels, int width)
    {
        // Text that fits comes back unchanged. Otherwise letters are kept while they leave room
        // for the ellipsis: at width 100 with an ellipsis of 12, eleven letters of 10 are cut to
        // eight, as the ninth would reach 90 of 88. With no room for a letter the ellipsis stands
        // alone.
        if (Width(text, bold, pixels) <= width)
            return text;
        const std::string ellipsis = "\u2026";
        const int room = width - Width(ellipsis, bold, pixels);
        int used = 0;
        std::size_t end = 0;
        for (std::size_t i = 0; i < text.size();)
        {
            used += Get(bold, pixels, NextCodePoint(text, i)).advance;
            if (used > room)
                break;
            // Moves only past whole code points, so the cut never splits a UTF-8 sequence.
            end = i;
        }
        return text.substr(0, end) + ellipsis;
    }

    FT_Library library = nullptr;
    FT_Face faces[3] = {nullptr, nullptr, nullptr};  // regular, bold, fallback
    std::map<std::tuple<bool, int, char32_t>, Glyph> glyphs;
};

namespace
{
// Paints into an image whose top-left pixel is a window pixel, clipped to a
// rectangle of window pixels.
struct Canvas
{
    // Held by reference: the image must outlive the canvas and keep its size while it is painted.
    FrameImage& image;
    int originX;
    int originY;
    PixelRect clip;

    void Fill(const PixelRect& rect, Colour colour)
    {
        // The rectangle is cut to the clip first; when the two do not meet, the loops run zero
        // times.
        const int x0 = std::max(rect.x, clip.x), x1 = std::min(rect.x + rect.width, clip.x + clip.width);
        const int y0 = std::max(rect.y, clip.y), y1 = std::min(rect.y + rect.height, clip.y + clip.height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, colour, 255);
    }

    // Blends one pixel, alpha running from 0 to 255. It checks the image's bounds but not the
    // clip, which Fill and Text apply before they call.
    void Put(int x, int y, Colour colour, int alpha)
    {
        const int ix = x - originX, iy = y - originY;
        if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height || alpha <= 0)
            return;
        std::uint8_t* pixel = &image.rgba[(std::size_t(iy) * std::size_t(image.width) + std::size_t(ix)) * 4];
        const auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
            // The 127 rounds to the nearest value: 20 over 255 at alpha 128 gives (32385 + 2560 +
            // 127) / 255 = 137. At alpha 255 the result is exactly the new colour.
            return std::uint8_t((under * (255 - alpha) + over * alpha + 127) / 255);
        };
        pixel[0] = mix(pixel[0], colour.r);
        pixel[1] = mix(pixel[1], colour.g);
        pixel[2] = mix(pixel[2], colour.b);
        pixel[3] = 255;
    }

    // Text from x along the baseline (the painter is the sheet's own).
    template <class Painter>
    void Text(Painter& painter, const std::string& text, bool bold, int pixels, int x, int baseline,
              Colour colour)
    {
        for (std::size_t i = 0; i < text.size();)
        {
            const auto& glyph = painter.Get(bold, pixels, NextCodePoint(text, i));
            for (int gy = 0; gy < glyph.height; ++gy)
                for (int gx = 0; gx < glyph.width; ++gx)
                {
                    // Window rows count downwards and top counts upwards, hence the subtraction:
                    // with the baseline at 40 and top 12, the glyph's first row is 28.
                    const int px = x + glyph.left + gx, py = baseline - glyph.top + gy;
                    if (clip.Contains(px, py))
                        Put(px, py, colour, glyph.coverage[std::size_t(gy) * std::size_t(glyph.width) + std::size_t(gx)]);
                }
            x += glyph.advance;
        }
    }
};
} // namespace

ListSheet::ListSheet(ListSheetContent content, int windowWidth, int windowHeight)
    : m_Content(std::move(content)), m_Painter(std::make_unique<Painter>())
{
    Resize(windowWidth, windowHeight);
}

// Defined here, where Painter is a complete type, as unique_ptr needs in order to delete it.
ListSheet::~ListSheet() = default;

void ListSheet::Resize(int windowWidth, int windowHeight)
{
    m_Width = std::max(1, windowWidth);
    m_Height = std::max(1, windowHeight);
    // Pixels per point, from the height alone: a window 1334 tall gives 2, so a row is 120 pixels,
    // and a wider window only gets longer rows. It must be set before ClampScroll, which measures
    // the list with it.
    m_Unit = std::max(0.25, m_Height / kScreenPoints);
    ClampScroll();
    m_NeedsPaint = true;
}

PixelRect ListSheet::SheetRect() const
{
    const int top = int(std::lround(Points(kTopStripPoints)));
    return {0, top, m_Width, std::max(0, m_Height - top)};
}

PixelRect ListSheet::CancelRect() const
{
    const PixelRect sheet = SheetRect();
    // The width of the word and a margin on each side, as a finger needs.
    return {0, sheet.y, int(std::lround(Points(96.0))), int(std::lround(Points(kHeaderPoints)))};
}

PixelRect ListSheet::ListRect() const
{
    const PixelRect sheet = SheetRect();
    const int top = sheet.y + int(std::lround(Points(kHeaderPoints)));
    // Measured up from the window's bottom edge. In a window too short for header and footer the
    // list's height becomes 0, not negative.
    const int bottom = m_Height - int(std::lround(Points(kFooterPoints)));
    return {0, top, m_Width, std::max(0, bottom - top)};
}

PixelRect ListSheet::RowRect(int index) const
{
    const int rowHeight = int(std::lround(Points(kRowPoints)));
    // The index is not checked and the rectangle is not clipped: a row scrolled out of view lies
    // above or below the list.
    return {0, ListRect().y + index * rowHeight - m_Offset, m_Width, rowHeight};
}

int ListSheet::RowAt(int x, int y) const
{
    const PixelRect list = ListRect();
    if (!list.Contains(x, y))
        return -1;
    const int rowHeight = std::max(1, int(std::lround(Points(kRowPoints))));
    // The inverse of RowRect. With rows of 60 and an offset of 90, a point 40 below the list's top
    // is (40 + 90) / 60 = row 2. The offset is never negative here, so neither is the index.
    const int index = (y - list.y + m_Offset) / rowHeight;
    return index < RowCount() ? index : -1;
}

int ListSheet::ListContentHeight() const
{
    return RowCount() * int(std::lround(Points(kRowPoints)));
}

void ListSheet::ClampScroll()
{
    // Keeps the offset between 0 and the content that does not fit: 20 rows of 60 in a list of 555
    // scroll at most 645, and a list that fits does not scroll.
    const int most = std::max(0, ListContentHeight() - ListRect().height);
    const int clamped = std::clamp(m_Offset, 0, most);
    if (clamped != m_Offset)
        m_NeedsPaint = true;
    m_Offset = clamped;
}

void ListSheet::ScrollBy(int pixels)
{
    m_Offset += pixels;
    m_NeedsPaint = true;
    ClampScroll();
}

void ListSheet::ShowRow(int index)
{
    // Scrolls by the least that brings the whole row into view: row 9 spans 540 to 600 in a list
    // of 555, so the list moves 45. A row already in full view moves nothing.
    const PixelRect list = ListRect();
    const PixelRect row = RowRect(index);
    if (row.y < list.y)
        ScrollBy(row.y - list.y);
    else if (row.y + row.height > list.y + list.height)
        ScrollBy(row.y + row.height - (list.y + list.height));
}

void ListSheet::Press(int x, int y)
{
    m_ButtonDown = true;
    m_Dragging = false;
    m_PressY = y;
    // Drag works from the place and offset of the press, so they are kept until the next one.
    m_PressOffset = m_Offset;
    m_PressedCancel = CancelRect().Contains(x, y);
    // Cancel and a row are never pressed together; -1 means no row.
    m_Pressed = m_PressedCancel ? -1 : RowAt(x, y);
    m_NeedsPaint = true;
}

void ListSheet::Drag(int x, int y)
{
    if (!m_ButtonDown)
        return;
    // Only a press that began on a row can turn into a scroll, and only vertical movement counts.
    // Dropping the pressed row means the release chooses nothing, even back at the starting point.
    if (!m_Dragging && m_Pressed >= 0 && std::abs(y - m_PressY) > Points(kDragSlopPoints))
    {
        m_Dragging = true;
        m_Pressed = -1;
        m_NeedsPaint = true;
    }
    if (m_Dragging)
    {
        // The row stays under the pointer: pressed at 300 with offset 120, a pointer at 260 wants
        // offset 160. As this counts from the press, a pull beyond the list's end must be retraced
        // before the list moves back.
        const int wanted = m_PressOffset - (y - m_PressY);
        ScrollBy(wanted - m_Offset);
    }
    else if (m_PressedCancel && !CancelRect().Contains(x, y))
    {
        // Leaving the button gives the cancel up for this press; coming back does not arm it
        // again.
        m_PressedCancel = false;
        m_NeedsPaint = true;
    }
}

ListSheet::Outcome ListSheet::Release(int x, int y)
{
    if (!m_ButtonDown)
        return Outcome::StillOpen;
    // The release point counts as a last movement, so the scroll and cancel rules hold even when
    // no move event came before it. The pressed state is therefore read only afterwards.
    Drag(x, y);
    m_ButtonDown = false;
    const int pressed = m_Pressed;
    const bool cancel = m_PressedCancel;
    m_Pressed = -1;
    m_PressedCancel = false;
    m_NeedsPaint = true;
    if (cancel && CancelRect().Contains(x, y))
        return Outcome::Cancelled;
    // A short move across a row's edge can stay below the drag limit; pressing one row and
    // releasing on its neighbour chooses neither.
    if (pressed >= 0 && RowAt(x, y) == pressed)
    {
        m_Chosen = pressed;
        return Outcome::Chosen;
    }
    return Outcome::StillOpen;
}

void ListSheet::Wheel(int steps)
{
    // Positive steps go towards the top of the list, one row each.
    ScrollBy(-steps * int(std::lround(Points(kRowPoints))));
}

ListSheet::Outcome ListSheet::KeyDown(Key key)
{
    // The number of whole rows in view: 555 / 60 gives 9.
    const int page = std::max(1, ListRect().height / std::max(1, int(std::lround(Points(kRowPoints)))));
    const int last = RowCount() - 1;
    int focus = m_Focus;
    switch (key)
    {
        case Key::Escape:
            return Outcome::Cancelled;
        case Key::Return:
            // With an empty list last is -1, so this refuses whatever the focus is.
            if (m_Focus < 0 || m_Focus > last)
                return Outcome::StillOpen;
            m_Chosen = m_Focus;
            return Outcome::Chosen;
        case Key::Up:
            // A negative focus means no row has it yet: Up then starts from the last row, while
            // Down starts from row 0 as -1 + 1. Moves past either end are clamped below and do not
            // wrap.
            focus = focus < 0 ? last : focus - 1;
            break;
        case Key::Down:
            focus = focus + 1;
            break;
        case Key::PageUp:
            focus = focus < 0 ? 0 : focus - page;
            break;
        case Key::PageDown:
            focus = focus < 0 ? std::min(last, page - 1) : focus + page;
            break;
        case Key::Home:
            focus = 0;
            break;
        case Key::End:
            focus = last;
            break;
    }
    // Must come before the clamp, whose upper bound may not be below its lower one.
    if (last < 0)
        return Outcome::StillOpen;
    m_Focus = std::clamp(focus, 0, last);
    ShowRow(m_Focus);
    m_NeedsPaint = true;
    return Outcome::StillOpen;
}

FrameImage ListSheet::Paint()
{
    m_NeedsPaint = false;
    const PixelRect sheet = SheetRect();
    FrameImage image;
    image.width = sheet.width;
    image.height = sheet.height;
    // Starts as opaque white. The image covers only the sheet, so its first pixel is the sheet's
    // corner and the canvas takes that corner as its origin.
    image.rgba.assign(std::size_t(image.width) * std::size_t(image.height) * 4, 255);
    Painter& painter = *m_Painter;
    Canvas canvas{image, sheet.x, sheet.y, sheet};
    const int margin = int(std::lround(Points(kMarginPoints)));
    // Thin lines keep at least one pixel and text at least six, however small the window is.
    const int line = std::max(1, int(std::lround(Points(0.5))));
    const int titlePixels = std::max(6, int(std::lround(Points(17.0))));
    const int smallPixels = std::max(6, int(std::lround(Points(13.0))));
    const int detailPixels = std::max(6, int(std::lround(Points(15.0))));

    // The header: "Cancel" on the left, the prompt in the middle.
    const PixelRect cancel = CancelRect();
    const int headerHeight = int(std::lround(Points(kHeaderPoints)));
    canvas.Fill({0, sheet.y, m_Width, headerHeight}, kBarColour);
    if (m_PressedCancel)
        canvas.Fill(cancel, kPressedColour);
    const int headerBaseline = sheet.y + int(std::lround(Points(kHeaderPoints / 2.0 + 6.0)));
    canvas.Text(painter, "Cancel", false, titlePixels, margin, headerBaseline, kAccentColour);
    // Cancel's width is kept free on both sides because the prompt is centred in the window: 375 -
    // 2 * 96 leaves 183.
    const int promptRoom = m_Width - 2 * cancel.width;
    const std::string prompt = painter.Fit(m_Content.prompt, true, titlePixels, std::max(0, promptRoom));
    canvas.Text(painter, prompt, true, titlePixels, (m_Width - painter.Width(prompt, true, titlePixels)) / 2,
                headerBaseline, kTextColour);
    canvas.Fill({0, sheet.y + headerHeight - line, m_Width, line}, kLineColour);

    // The rows, clipped to the list.
    const PixelRect list = ListRect();
    // A second canvas on the same image: its clip keeps a row scrolled partly out of the list from
    // painting over the header.
    Canvas rows{image, sheet.x, sheet.y, list};
    canvas.Fill(list, kSheetColour);
    if (RowCount() == 0)
    {
        const std::string text = painter.Fit(m_Content.emptyText, false, titlePixels, m_Width - 2 * margin);
        rows.Text(painter, text, false, titlePixels, (m_Width - painter.Width(text, false, titlePixels)) / 2,
                  list.y + int(std::lround(Points(80.0))), kQuietColour);
    }
    // Starts at the row under the list's top edge, so rows scrolled away above cost nothing. RowAt
    // gives -1 for an empty list or one without height, and the loop is skipped.
    for (int index = RowAt(0, list.y); index >= 0 && index < RowCount(); ++index)
    {
        const PixelRect row = RowRect(index);
        if (row.y >= list.y + list.height)
            break;
        const ListSheetRow& content = m_Content.rows[std::size_t(index)];
        // The pressed colour wins when the row also has the focus.
        if (index == m_Pressed)
            rows.Fill(row, kPressedColour);
        else if (index == m_Focus)
            rows.Fill(row, kFocusColour);
        const std::string detail = content.detail;
        const int detailWidth = painter.Width(detail, false, detailPixels);
        // The detail is drawn uncut and the title and subtitle give way to it: width 375, margins
        // of 16 and a detail of 40 leave 375 - 32 - 56 = 287.
        const int textRoom = std::max(0, m_Width - 2 * margin - (detailWidth > 0 ? detailWidth + margin : 0));
        const bool twoLines = !content.subtitle.empty();
        const int titleBaseline = row.y + int(std::lround(Points(twoLines ? 26.0 : 36.0)));
        rows.Text(painter, painter.Fit(content.title, false, titlePixels, textRoom), false, titlePixels, margin,
                  titleBaseline, kTextColour);
        if (twoLines)
            rows.Text(painter, painter.Fit(content.subtitle, false, smallPixels, textRoom), false, smallPixels, margin,
                      row.y + int(std::lround(Points(46.0))), kQuietColour);
        if (detailWidth > 0)
            rows.Text(painter, detail, false, detailPixels, m_Width - margin - detailWidth,
                      row.y + int(std::lround(Points(36.0))), kQuietColour);
        // Drawn after the row's background, which would cover it.
        rows.Fill({margin, row.y + row.height - line, m_Width - margin, line}, kLineColour);
    }

    // The help line at the bottom.
    const int footerTop = list.y + list.height;
    // Takes the space from the list's end to the window's bottom edge, so rounding leaves no gap
    // between them.
    canvas.Fill({0, footerTop, m_Width, m_Height - footerTop}, kBarColour);
    canvas.Fill({0, footerTop, m_Width, line}, kLineColour);
    const std::string help = painter.Fit(m_Content.help, false, smallPixels, m_Width - 2 * margin);
    canvas.Text(painter, help, false, smallPixels, (m_Width - painter.Width(help, false, smallPixels)) / 2,
                footerTop + int(std::lround(Points(kFooterPoints / 2.0 + 4.5))), kQuietColour);
    return image;
}
