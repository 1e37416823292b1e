// The list the desktop host shows over the app: what the pointer and the
// keys do to it, without a window.

#include "Platform/Host/ListSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <string>
#include <vector>

namespace
{
// The phone's screen at two pixels a point, as the desktop window opens.
constexpr int kWidth = 750;
constexpr int kHeight = 1334;

ListSheetContent Rows(int count)
{
    ListSheetContent content;
    content.prompt = "Add songs to play";
    content.help = "Click a song to pick it";
    content.emptyText = "Nothing here";
    for (int i = 0; i < count; ++i)
        content.rows.push_back({"Song " + std::to_string(i), "Band", "0:0" + std::to_string(i % 10)});
    return content;
}

// A point well inside the row, where a person would click.
struct Point
{
    int x;
    int y;
};
Point On(const ListSheet& sheet, int row)
{
    const PixelRect rect = sheet.RowRect(row);
    return {rect.x + rect.width / 3, rect.CentreY()};
}
} // namespace

TEST(ListSheetTest, AClickIsAPressAndAReleaseOnTheSameRow)
{
    struct Case
    {
        const char* name;
        int pressRow;
        int releaseRow;
        int moveY;  // pixels moved between press and release, held
        ListSheet::Outcome outcome;
        int chosen;
    };
    const Case cases[] = {
        {"click", 2, 2, 0, ListSheet::Outcome::Chosen, 2},
        {"small shake", 3, 3, 6, ListSheet::Outcome::Chosen, 3},
        {"release on another row", 2, 3, 0, ListSheet::Outcome::StillOpen, -1},
        {"a drag scrolls and picks nothing", 8, 8, -200, ListSheet::Outcome::StillOpen, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListSheet sheet(Rows(40), kWidth, kHeight);
        const Point press = On(sheet, c.pressRow);
        const Point release = On(sheet, c.releaseRow);
        sheet.Press(press.x, press.y);
        if (c.moveY != 0)
            sheet.Drag(release.x, release.y + c.moveY);
        EXPECT_EQ(sheet.Release(release.x, release.y + c.moveY), c.outcome);
        if (c.outcome == ListSheet::Outcome::Chosen)
        {
            EXPECT_EQ(sheet.ChosenRow(), c.chosen);
        }
        if (c.moveY < -20)
        {
            EXPECT_EQ(sheet.ScrollPixels(), -c.moveY);
        }
    }

    // "Cancel" in the header, and a release with no press before it.
    ListSheet sheet(Rows(3), kWidth, kHeight);
    const PixelRect cancel = sheet.CancelRect();
    EXPECT_EQ(sheet.Release(cancel.CentreX(), cancel.CentreY()), ListSheet::Outcome::StillOpen);
    sheet.Press(cancel.CentreX(), cancel.CentreY());
    EXPECT_EQ(sheet.Release(cancel.CentreX(), cancel.CentreY()), ListSheet::Outcome::Cancelled);
    // Below the last row and above the sheet there is nothing to pick.
    const PixelRect below = sheet.RowRect(3);
    sheet.Press(below.CentreX(), below.CentreY());
    EXPECT_EQ(sheet.Release(below.CentreX(), below.CentreY()), ListSheet::Outcome::StillOpen);
    sheet.Press(10, sheet.SheetRect().y - 2);
    EXPECT_EQ(sheet.Release(10, sheet.SheetRect().y - 2), ListSheet::Outcome::StillOpen);
}

TEST(ListSheetTest, TheListScrollsWithinItsRowsAndTheRowsMoveWithIt)
{
    ListSheet sheet(Rows(40), kWidth, kHeight);
    const PixelRect list = sheet.ListRect();
    const int rowHeight = sheet.RowRect(1).y - sheet.RowRect(0).y;
    const int most = 40 * rowHeight - list.height;
    ASSERT_GT(most, 0);

    sheet.Wheel(-2);
    EXPECT_EQ(sheet.ScrollPixels(), 2 * rowHeight);
    EXPECT_EQ(sheet.RowAt(list.x + 10, list.y + 1), 2);
    sheet.Wheel(5);
    EXPECT_EQ(sheet.ScrollPixels(), 0);
    sheet.Wheel(-1000);
    EXPECT_EQ(sheet.ScrollPixels(), most);
    // The last row ends where the list does.
    EXPECT_EQ(sheet.RowRect(39).y + sheet.RowRect(39).height, list.y + list.height);
    // A taller window shows more: the scroll stays within what is left.
    sheet.Resize(kWidth, kHeight * 4);
    EXPECT_LE(sheet.ScrollPixels(), std::max(0, 40 * (sheet.RowRect(1).y - sheet.RowRect(0).y) - sheet.ListRect().height));

    // A short list does not scroll; an empty one picks nothing.
    ListSheet few(Rows(3), kWidth, kHeight);
    few.Wheel(-3);
    EXPECT_EQ(few.ScrollPixels(), 0);
    ListSheet none(Rows(0), kWidth, kHeight);
    EXPECT_EQ(none.RowAt(none.ListRect().CentreX(), none.ListRect().CentreY()), -1);
    EXPECT_EQ(none.KeyDown(ListSheet::Key::Down), ListSheet::Outcome::StillOpen);
    EXPECT_EQ(none.KeyDown(ListSheet::Key::Return), ListSheet::Outcome::StillOpen);
    EXPECT_EQ(none.KeyDown(ListSheet::Key::Escape), ListSheet::Outcome::Cancelled);
}

TEST(ListSheetTest, TheKeysMoveTheHighlightInSightAndReturnPicksIt)
{
    ListSheet sheet(Rows(40), kWidth, kHeight);
    // Return with nothing highlighted picks nothing.
    EXPECT_EQ(sheet.KeyDown(ListSheet::Key::Return), ListSheet::Outcome::StillOpen);
    struct Case
    {
        ListSheet::Key key;
        int row;  // highlighted after it
    };
    const int page = sheet.ListRect().height / (sheet.RowRect(1).y - sheet.RowRect(0).y);
    const Case cases[] = {
        {ListSheet::Key::Down, 0},      {ListSheet::Key::Down, 1},       {ListSheet::Key::Up, 0},
        {ListSheet::Key::Up, 0},        {ListSheet::Key::End, 39},       {ListSheet::Key::Down, 39},
        {ListSheet::Key::PageUp, 39 - page}, {ListSheet::Key::Home, 0}, {ListSheet::Key::PageDown, page},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sheet.KeyDown(c.key), ListSheet::Outcome::StillOpen);
        ASSERT_EQ(sheet.KeyDown(ListSheet::Key::Return), ListSheet::Outcome::Chosen);
        EXPECT_EQ(sheet.ChosenRow(), c.row);
        // The highlighted row is in sight, whole.
        const PixelRect row = sheet.RowRect(c.row);
        const PixelRect list = sheet.ListRect();
        EXPECT_GE(row.y, list.y) << c.row;
        EXPECT_LE(row.y + row.height, list.y + list.height) << c.row;
    }
}

TEST(ListSheetTest, ThePictureCoversTheSheetAndChangesWithWhatItShows)
{
    ListSheetContent content = Rows(2);
    // A title far too long for the row is cut before the duration.
    content.rows[1].title = std::string(400, 'W');
    ListSheet sheet(std::move(content), kWidth, kHeight);
    EXPECT_TRUE(sheet.NeedsPaint());
    const FrameImage first = sheet.Paint();
    EXPECT_FALSE(sheet.NeedsPaint());
    const PixelRect rect = sheet.SheetRect();
    ASSERT_EQ(first.width, rect.width);
    ASSERT_EQ(first.height, rect.height);
    ASSERT_GT(rect.y, 0);  // the app shows above it

    // Dark pixels (text) in the row's title, none at the row's right edge,
    // which the uncut title would reach.
    const auto darkIn = [&](const FrameImage& image, const PixelRect& area) {
        int dark = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                const std::uint8_t* p = &image.rgba[(std::size_t(y - rect.y) * std::size_t(image.width) + std::size_t(x)) * 4];
                dark += p[0] < 128 && p[1] < 128 && p[2] < 128;
            }
        return dark;
    };
    const PixelRect row = sheet.RowRect(1);
    EXPECT_GT(darkIn(first, {row.x, row.y, row.width / 2, row.height}), 0);
    EXPECT_EQ(darkIn(first, {row.x + row.width - 8, row.y, 8, row.height}), 0);

    // A press shows, and so does its release.
    sheet.Press(On(sheet, 0).x, On(sheet, 0).y);
    EXPECT_TRUE(sheet.NeedsPaint());
    const FrameImage pressed = sheet.Paint();
    EXPECT_NE(HashFrame(pressed), HashFrame(first));
    sheet.Release(0, 0);
    EXPECT_EQ(HashFrame(sheet.Paint()), HashFrame(first));
}
