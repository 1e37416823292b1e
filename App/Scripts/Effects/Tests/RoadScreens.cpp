/*
 * Judges the pixels of a shot against the layout that came with it, and answers with gtest results
 * whose messages say what was measured. The label check walks the layout's entries, drops those
 * nobody could see and hands the rest to ShotLayout::LabelDraws. The bar check finds its sprite by
 * path ending and scans one row of pixels through its centre. No state is kept between calls.
 */
#include "App/Scripts/Effects/Tests/RoadScreens.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace RoadScreens
{
    using ShotLayout::Box;
    using ShotLayout::Entry;

    namespace
    {
        bool EndsWith(const std::string& text, const std::string& end)
        {
            // The size test must come first: with a longer end the subtraction would wrap and
            // compare would throw. An empty end matches every text.
            return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
        }

        // Drawn after the label: a panel above its panel, or its own panel
        // at a greater depth.
        bool DrawnAfter(const Entry& over, const Entry& label)
        {
            return over.panelDepth > label.panelDepth ||
                   (over.panelDepth == label.panelDepth && over.depth > label.depth);
        }

        // One sprite has to hold the whole label; two that cover it only between them do not
        // count, and the label is still checked.
        bool Covered(const ShotLayout::Layout& layout, const Entry& label)
        {
            for (const Entry& over : layout.entries)
            {
                if (!over.label && over.className == "UISprite" && over.alpha >= 0.99f && DrawnAfter(over, label) &&
                    over.rect.Holds(label.rect, 0.0f))
                    return true;
            }
            return false;
        }

        const std::uint8_t* Pixel(const FrameImage& image, int x, int y)
        {
            // Four bytes a pixel, row by row: x 3, y 2 in an image 100 wide starts at byte 812.
            // Nothing is range-checked here, so callers clamp first.
            return &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
        }
    }

    // The pointers lead into layout.entries, in its order, so the layout must outlive them and
    // stay unchanged.
    std::vector<const Entry*> Ending(const ShotLayout::Layout& layout, const std::string& pathEnd)
    {
        std::vector<const Entry*> found;
        for (const Entry& entry : layout.entries)
            if (EndsWith(entry.path, pathEnd))
                found.push_back(&entry);
        return found;
    }

    testing::AssertionResult LabelsAreWhole(const std::string& name, const ShotLayout::Shot& shot)
    {
        Box screen;
        screen.x1 = float(shot.image.width);
        screen.y1 = float(shot.image.height);
        screen.valid = true;
        std::ostringstream faults;
        int checked = 0;
        for (const Entry& label : shot.layout.entries)
        {
            // A label partly out of view is still checked, as long as some area of it is left
            // inside both its clip and the screen.
            if (!label.label || label.alpha < 0.01f || label.text.find_first_not_of(" \t\n") == std::string::npos ||
                !label.rect.Intersection(label.clip).Intersection(screen).HasArea() || Covered(shot.layout, label))
                continue;
            ++checked;
            const testing::AssertionResult draws = ShotLayout::LabelDraws(shot.image, label);
            if (!draws)
                faults << "\n  \"" << label.text << "\" (" << label.path << "): " << draws.message();
        }
        // Without this a shot with no visible labels would pass, having nothing to fail on.
        if (checked == 0)
            return testing::AssertionFailure() << name << ": no label is seen";
        if (!faults.str().empty())
            return testing::AssertionFailure() << name << ":" << faults.str();
        return testing::AssertionSuccess() << name << ": " << checked << " labels whole";
    }

    testing::AssertionResult BarShows(const std::string& name, const ShotLayout::Shot& shot, const std::string& slider,
                                      float fraction, float border)
    {
        const Entry* bar = nullptr;
        // When several sprites match, the last one in the layout wins.
        for (const Entry* entry : Ending(shot.layout, slider))
            bar = entry->className == "UISprite" ? entry : bar;
        const FrameImage& frame = shot.image;
        if (bar == nullptr || !bar->rect.HasArea() || frame.width == 0)
            return testing::AssertionFailure() << name << ": no shot or no bar " << slider;
        const Box& r = bar->rect;
        const int y = int(r.CentreY());
        const int x0 = std::max(0, int(std::floor(r.x0))), x1 = std::min(frame.width, int(std::ceil(r.x1)));
        // The thumb may stand out past the bar's ends.
        const int reach = int(r.Height()) * 2;
        const int t0 = std::max(0, x0 - reach), t1 = std::min(frame.width, x1 + reach);
        // The bar's colours: the fill's blue, the thumb's light grey.
        const auto isFill = [&](int x) {
            const std::uint8_t* p = Pixel(frame, x, y);
            return p[2] > 150 && p[0] < 120;
        };
        const auto isThumb = [&](int x) {
            const std::uint8_t* p = Pixel(frame, x, y);
            return p[0] > 180 && p[1] > 180 && p[2] > 180;
        };
        // These starting values mean nothing found: any hit lowers thumbLeft or raises the other
        // two from -1.
        int thumbLeft = t1, thumbRight = -1, fillRight = -1;
        for (int x = t0; x < t1; ++x)
        {
            if (isThumb(x))
            {
                thumbLeft = std::min(thumbLeft, x);
                thumbRight = std::max(thumbRight, x);
            }
            else if (isFill(x) && x >= x0 && x < x1)
                fillRight = x;
        }
        std::ostringstream report;
        report << name << ": bar " << r << " at row " << y << ", fraction " << fraction;
        if (thumbRight < 0)
            return testing::AssertionFailure() << report.str() << ": no thumb drawn";
        // The thumb travels between the insets, the fill over the full width. For x0 10, width
        // 200, border 10 and fraction 0.25, the thumb belongs at 65 and the fill's end at 60.
        const float thumbWant = r.x0 + border + fraction * (r.Width() - 2.0f * border);
        // The 1 counts the last pixel's own width: pixels 60 to 69 span 60 to 70, centre 65.
        const float thumbAt = float(thumbLeft + thumbRight + 1) * 0.5f;
        const float fillWant = r.x0 + fraction * r.Width();
        report << "; thumb at " << thumbAt << " (want " << thumbWant << "), fill to " << fillRight + 1 << " (want "
               << fillWant << ")";
        if (std::fabs(thumbAt - thumbWant) > 2.0f)
            return testing::AssertionFailure() << report.str() << ": the thumb is elsewhere";
        // The fill runs from the bar's rounded end to the thumb (the pixels
        // at either edge blend), and not on.
        for (int x = int(std::ceil(r.x0 + border)); x < std::min(thumbLeft, int(std::floor(fillWant))) - 2; ++x)
        {
            if (!isFill(x))
                return testing::AssertionFailure() << report.str() << ": no fill at " << x;
        }
        // The fill may end anywhere under the thumb, which hides it, so the limit is whichever
        // reaches further right, plus a pixel for blending.
        if (float(fillRight) > std::max(fillWant, float(thumbRight)) + 1.0f)
            return testing::AssertionFailure() << report.str() << ": the fill runs past the position";
        return testing::AssertionSuccess() << report.str();
    }
}
