/*
 * Parses a shot's tab-separated layout text into entries and values, then checks a label against
 * the pixels beside it. ReadShot loads the image and calls Read, which splits each line with
 * Fields, turns columns into boxes with ParseBox and undoes the escapes of free text. LabelDraws
 * works on one such entry: it tests the boxes first and compares pixels with a fresh rasterisation
 * last. A box that is not valid fails every test on it, so "none" flows through without special
 * cases.
 */
#include "Tests/Support/ShotLayout.h"

#include "Tests/Support/GlyphInk.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace ShotLayout
{
    namespace
    {
        // Empty fields are kept, so columns hold their positions: "a\t\tb" gives "a", "" and "b".
        // The result has at least one field, which is why Read may look at f[0] unchecked.
        std::vector<std::string> Fields(const std::string& line)
        {
            std::vector<std::string> fields;
            std::size_t start = 0;
            while (true)
            {
                const std::size_t tab = line.find('\t', start);
                fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                if (tab == std::string::npos)
                    return fields;
                start = tab + 1;
            }
        }

        // True for "none" too, which leaves the box invalid.
        bool ParseBox(const std::string& text, Box& box)
        {
            box = Box{};
            if (text == "none")
                return true;
            std::istringstream in(text);
            in >> box.x0 >> box.y0 >> box.x1 >> box.y1;
            // The stream fails when fewer than four numbers can be read, and the box then stays
            // invalid.
            box.valid = bool(in) && std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) &&
                        std::isfinite(box.y1);
            return box.valid;
        }

        // Runs after the split into fields, so an escaped tab inside a name or text cannot be
        // taken for a column break. A backslash followed by t or n becomes a tab or newline,
        // before another character it gives that character, and a lone one at the end is kept.
        std::string Unescaped(const std::string& text)
        {
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                if (text[i] != '\\' || i + 1 == text.size())
                {
                    out += text[i];
                    continue;
                }
                const char next = text[++i];
                out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
            }
            return out;
        }
    }

    bool Box::Holds(const Box& inner, float slack) const
    {
        // Slack widens this box on all four sides: with 0.5, a box from 0 to 10 still holds one
        // that reaches 10.4.
        return valid && inner.valid && inner.x0 >= x0 - slack && inner.y0 >= y0 - slack && inner.x1 <= x1 + slack &&
               inner.y1 <= y1 + slack;
    }

    bool Box::Overlaps(const Box& other, float slack) const
    {
        // Here slack works the other way and forgives a shallow overlap: with 0.5, spans 0 to 10
        // and 9.8 to 20 do not overlap, since 9.8 is not below 9.5.
        return valid && other.valid && other.x0 < x1 - slack && x0 < other.x1 - slack && other.y0 < y1 - slack &&
               y0 < other.y1 - slack;
    }

    Box Box::Intersection(const Box& other) const
    {
        Box out;
        out.x0 = std::max(x0, other.x0);
        out.y0 = std::max(y0, other.y0);
        out.x1 = std::min(x1, other.x1);
        out.y1 = std::min(y1, other.y1);
        // Boxes that only touch give a valid result of no width or height; callers that need
        // pixels ask HasArea as well. Disjoint boxes end with x0 past x1, or y0 past y1, and are
        // invalid.
        out.valid = valid && other.valid && out.x0 <= out.x1 && out.y0 <= out.y1;
        return out;
    }

    std::ostream& operator<<(std::ostream& out, const Box& box)
    {
        if (!box.valid)
            return out << "(none)";
        return out << "(" << box.x0 << ", " << box.y0 << ") - (" << box.x1 << ", " << box.y1 << ")";
    }

    const Entry* Layout::Find(const std::string& path) const
    {
        // The pointer goes into the entries vector, so it lasts only until that vector changes or
        // the layout goes.
        for (const Entry& entry : entries)
            if (entry.path == path)
                return &entry;
        return nullptr;
    }

    const Value* Layout::FindValue(const std::string& path) const
    {
        for (const Value& value : values)
            if (value.path == path)
                return &value;
        return nullptr;
    }

    std::vector<const Entry*> Layout::Under(const std::string& prefix) const
    {
        std::vector<const Entry*> found;
        // This compares characters, not path parts: the prefix "A/B" also takes "A/Bar". An empty
        // prefix takes every entry.
        for (const Entry& entry : entries)
            if (entry.path.compare(0, prefix.size(), prefix) == 0)
                found.push_back(&entry);
        return found;
    }

    bool Read(const std::string& path, Layout& layout, std::string* error)
    {
        std::ifstream in(path);
        if (!in)
        {
            *error = "cannot read " + path;
            return false;
        }
        // Cleared only once the file is open: a missing file leaves the layout as it was, while a
        // bad line leaves the records read before it.
        layout.entries.clear();
        layout.values.clear();
        std::string line;
        // The number counts blank and comment lines too, so that an error names the line as an
        // editor shows it.
        for (int number = 1; std::getline(in, line); ++number)
        {
            if (line.empty() || line[0] == '#')
                continue;
            const std::vector<std::string> f = Fields(line);
            if (f[0] == "value")
            {
                Value value;
                if (f.size() == 4)
                {
                    value.path = Unescaped(f[1]);
                    value.className = f[2];
                    value.value = std::strtof(f[3].c_str(), nullptr);
                }
                // The finite check is needed because strtof accepts "nan" and "inf".
                if (f.size() != 4 || !std::isfinite(value.value))
                {
                    *error = path + ":" + std::to_string(number) + ": not a line of a layout";
                    return false;
                }
                layout.values.push_back(std::move(value));
                continue;
            }
            Entry entry;
            entry.label = f[0] == "label";
            // Both kinds share fields 0 to 8; a label adds six more, 9 to 14, which makes 15. The
            // exact count is checked before any field past the first is read.
            const std::size_t expected = entry.label ? 15 : 9;
            bool ok = (f[0] == "widget" || entry.label) && f.size() == expected;
            if (ok)
            {
                entry.path = Unescaped(f[1]);
                entry.className = f[2];
                entry.panelDepth = std::atoi(f[3].c_str());
                entry.depth = std::atoi(f[4].c_str());
                entry.alpha = std::strtof(f[5].c_str(), nullptr);
                // A box of "none" passes here, so a widget that drew nothing is still a proper
                // line.
                ok = ParseBox(f[6], entry.rect) && ParseBox(f[7], entry.clip) && ParseBox(f[8], entry.drawn);
            }
            if (ok && entry.label)
            {
                entry.size = std::strtof(f[9].c_str(), nullptr);
                entry.shrunk = f[10] == "1";
                // The colour is a single tab field holding four numbers parted by spaces; with
                // fewer than four the stream fails and the line is refused.
                std::istringstream colour(f[11]);
                colour >> entry.color[0] >> entry.color[1] >> entry.color[2] >> entry.color[3];
                entry.bitmapFont = f[12] == "bitmap";
                entry.font = Unescaped(f[13]);
                entry.text = Unescaped(f[14]);
                ok = bool(colour) && std::isfinite(entry.size);
            }
            if (!ok)
            {
                *error = path + ":" + std::to_string(number) + ": not a line of a layout";
                return false;
            }
            layout.entries.push_back(std::move(entry));
        }
        return true;
    }

    std::vector<std::string> FontFiles(const Entry& label)
    {
        // The app's fonts are DejaVu Sans: baked at a size ("DejaVu Sans
        // 18"), or the engine's dynamic font, which falls back to
        // WenQuanYi Micro Hei for what DejaVu lacks.
        if (label.font.rfind("DejaVu Sans", 0) != 0 || label.font.find("Bold") != std::string::npos)
            return {};
        // The order matters, as the fallback comes second. A baked font gets no fallback file.
        std::vector<std::string> files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        if (!label.bitmapFont)
            files.push_back("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
        return files;
    }

    testing::AssertionResult LabelDraws(const FrameImage& shot, const Entry& label)
    {
        // Comes before the Holds tests, which fail on an invalid box and would report an overrun
        // instead of an empty label.
        if (!label.drawn.valid)
            return testing::AssertionFailure() << "it drew nothing";
        if (!label.rect.Holds(label.drawn, 1.0f))
            return testing::AssertionFailure() << "its glyphs " << label.drawn << " overrun its rectangle " << label.rect;
        if (!label.clip.Holds(label.drawn, 1.0f))
            return testing::AssertionFailure() << "its glyphs " << label.drawn << " overrun its panel's visible region "
                                               << label.clip;
        if (label.text.find('\n') != std::string::npos)
            return testing::AssertionFailure() << "it prints more than one line, which is not compared";
        const std::vector<std::string> files = FontFiles(label);
        if (files.empty())
            return testing::AssertionFailure() << "no font file is known for " << label.font;
        // The printed size is rounded to whole pixels, so 17.6 is rasterised at 18. Baked fonts
        // are compared with the face's kerning, dynamic ones without any.
        const GlyphInk::Coverage reference =
            GlyphInk::RasteriseAlone(files, int(std::lround(label.size)), label.text,
                                     label.bitmapFont ? GlyphInk::Kerning::Face : GlyphInk::Kerning::None);
        // Whole pixels of the rectangle inside the visible region and the
        // shot.
        Box screen;
        screen.x1 = float(shot.width);
        screen.y1 = float(shot.height);
        screen.valid = true;
        const Box area = label.rect.Intersection(label.clip).Intersection(screen);
        if (!area.HasArea())
            return testing::AssertionFailure() << "its rectangle " << label.rect << " is not in view";
        // Rounded inwards to leave out pixels the area covers only in part: 10.3 to 20.7 becomes
        // 11 to 20.
        const GlyphInk::Region region{int(std::ceil(area.x0)), int(std::ceil(area.y0)), int(std::floor(area.x1)),
                                      int(std::floor(area.y1))};
        return GlyphInk::Matches(shot, region, label.color, reference, 0.6f, 0.1f, GlyphInk::CommonColor(shot, region));
    }

    testing::AssertionResult ReadShot(const std::string& folder, const std::string& name, Shot& shot)
    {
        const std::string base = folder + "/" + name;
        if (!ReadPNG(base + ".png", shot.image))
            return testing::AssertionFailure() << "cannot read " << base << ".png";
        std::string error;
        // The error already carries the path, and the line number for a malformed line, so it is
        // passed on as it is.
        if (!Read(base + ".layout", shot.layout, &error))
            return testing::AssertionFailure() << error;
        return testing::AssertionSuccess();
    }
}
