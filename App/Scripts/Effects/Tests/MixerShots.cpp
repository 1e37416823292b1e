#include "App/Scripts/Effects/Tests/MixerShots.h"

#include "Tests/Support/ShotLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace MixerTests
{
    namespace
    {
        using ShotLayout::Box;
        using ShotLayout::Entry;
        using ShotLayout::Shot;

        constexpr char kMixer[] = "UI Root/Main/Mixer/";
        constexpr char kRows[] = "UI Root/Main/Mixer/Rows/";

        struct RowShown
        {
            const char* prefab;
            const char* title;
            int knobs;
            int meters;
        };

        const std::uint8_t* Pixel(const FrameImage& image, int x, int y)
        {
            return &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
        }

        // The whole pixels of a box, inset by a pixel from its filtered edges.
        struct Pixels
        {
            int x0, y0, x1, y1;
        };
        Pixels Inside(const Box& box, int inset = 1)
        {
            return {int(std::ceil(box.x0)) + inset, int(std::ceil(box.y0)) + inset, int(std::floor(box.x1)) - inset,
                    int(std::floor(box.y1)) - inset};
        }

        enum class RowsSeen
        {
            All,
            // Scrolled: some lie partly or wholly outside the view.
            Some,
        };

        // The frames of the shot's rows, top to bottom.
        std::vector<const Entry*> RowFrames(const Shot& shot)
        {
            std::vector<const Entry*> frames;
            for (const Entry* entry : shot.layout.Under(kRows))
                if (entry->path.find('/', sizeof kRows - 1) == std::string::npos &&
                    entry->path.rfind("(Clone)") == entry->path.size() - 7)
                    frames.push_back(entry);
            std::sort(frames.begin(), frames.end(), [](const Entry* a, const Entry* b) { return a->rect.y0 < b->rect.y0; });
            return frames;
        }

        // Each row of the shot's chain, top to bottom: a rectangle of the
        // rows' panel that holds everything of its row (header with title,
        // switch and remove button, knobs, meters), none overlapping
        // another, all in the panel's visible region unless scrolled.
        void ExpectRowsInTheirFrames(const char* shotName, const Shot& shot, const std::vector<RowShown>& rows,
                                     RowsSeen seen = RowsSeen::All)
        {
            SCOPED_TRACE(shotName);
            const std::vector<const Entry*> frames = RowFrames(shot);
            ASSERT_EQ(frames.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                const Entry& frame = *frames[i];
                const RowShown& want = rows[i];
                SCOPED_TRACE(frame.path);
                EXPECT_EQ(frame.path, std::string(kRows) + want.prefab + "(Clone)");
                ASSERT_TRUE(frame.drawn.HasArea()) << "the row draws its frame";
                EXPECT_TRUE(seen == RowsSeen::Some || frame.clip.Holds(frame.rect))
                    << frame.rect << " outside " << frame.clip;
                if (i > 0)
                {
                    EXPECT_FALSE(frame.rect.Overlaps(frames[i - 1]->rect)) << "the row overlaps the one above";
                }

                const std::string part = frame.path + "/";
                int knobs = 0, meters = 0;
                for (const Entry* entry : shot.layout.Under(part))
                {
                    EXPECT_TRUE(frame.rect.Holds(entry->rect)) << entry->path << " at " << entry->rect;
                    EXPECT_TRUE(!entry->drawn.valid || frame.rect.Holds(entry->drawn))
                        << entry->path << " drawn at " << entry->drawn;
                    const std::string name = entry->path.substr(part.size());
                    knobs += name.rfind("Knob", 0) == 0 && name.size() > 5 && name.compare(5, std::string::npos, "/Dial") == 0;
                    meters += name.rfind("Meter", 0) == 0 && name.find('/') == std::string::npos;
                }
                EXPECT_EQ(knobs, want.knobs);
                EXPECT_EQ(meters, want.meters);
                for (const char* header : {"Header", "Switch", "Remove", "Remove/Icon"})
                {
                    const Entry* drawn = shot.layout.Find(part + header);
                    ASSERT_NE(drawn, nullptr) << header;
                    EXPECT_TRUE(drawn->drawn.HasArea()) << header << " draws";
                }
                const Entry* title = shot.layout.Find(part + "Header/Title");
                ASSERT_NE(title, nullptr);
                EXPECT_EQ(title->text, want.title);
            }
        }

        // Every label of the mixer that shows text (in a scrolled list, every
        // one the view holds): its glyphs inside its own rectangle and its
        // panel's visible region, drawn as FreeType draws the text alone at
        // the label's size, not shrunk to fit.
        void ExpectLabelsAsFreeTypeDrawsThem(const char* shotName, const Shot& shot, RowsSeen seen = RowsSeen::All)
        {
            int compared = 0;
            for (const Entry* entry : shot.layout.Under(kMixer))
            {
                if (!entry->label || entry->alpha < 0.01f || !entry->rect.HasArea() ||
                    entry->text.find_first_not_of(' ') == std::string::npos ||
                    (seen == RowsSeen::Some && !entry->clip.Holds(entry->rect)))
                    continue;
                ++compared;
                EXPECT_TRUE(ShotLayout::LabelDraws(shot.image, *entry)) << shotName << ": " << entry->path << " \""
                                                                         << entry->text << "\"";
                EXPECT_FALSE(entry->shrunk) << shotName << ": " << entry->path << " \"" << entry->text
                                            << "\" is shrunk to fit";
            }
            EXPECT_GT(compared, 5) << shotName << ": the labels were found";
        }

        // The output knobs: each dial drawn and seen, in the dial's colour,
        // over most of the square inside its disc.
        void ExpectOutputKnobsDrawn(const char* shotName, const Shot& shot)
        {
            for (const char* knob : {"PowerKnob", "BalanceKnob"})
            {
                const Entry* dial = shot.layout.Find(std::string(kMixer) + knob + "/Dial");
                ASSERT_NE(dial, nullptr) << shotName << ": " << knob;
                ASSERT_TRUE(dial->drawn.HasArea()) << shotName << ": " << knob;
                // The dial's colour, as app.json gives it.
                const int want[3] = {217, 222, 230};
                const float r = dial->drawn.Width() * 0.5f * 0.7f;
                Box square;
                square.x0 = dial->drawn.CentreX() - r;
                square.x1 = dial->drawn.CentreX() + r;
                square.y0 = dial->drawn.CentreY() - r;
                square.y1 = dial->drawn.CentreY() + r;
                square.valid = true;
                const Pixels p = Inside(square, 0);
                int matching = 0, all = 0;
                for (int y = p.y0; y < p.y1; ++y)
                    for (int x = p.x0; x < p.x1; ++x, ++all)
                    {
                        const std::uint8_t* c = Pixel(shot.image, x, y);
                        matching += std::abs(c[0] - want[0]) < 12 && std::abs(c[1] - want[1]) < 12 &&
                                    std::abs(c[2] - want[2]) < 12;
                    }
                EXPECT_GT(matching, all * 7 / 10) << shotName << ": " << knob << " shows its dial in " << matching
                                                  << " of " << all << " pixels";
            }
        }

        // The pointer's angle on its dial, clockwise from straight up.
        float PointerDegrees(const Shot& shot, const std::string& knob)
        {
            const Entry* dial = shot.layout.Find(knob + "/Dial");
            const Entry* pointer = shot.layout.Find(knob + "/Dial/Pointer");
            if (dial == nullptr || pointer == nullptr || !dial->drawn.valid || !pointer->drawn.valid)
                return NAN;
            return std::atan2(pointer->drawn.CentreX() - dial->drawn.CentreX(),
                              dial->drawn.CentreY() - pointer->drawn.CentreY()) *
                   57.29578f;
        }

        // Pixels of a knob's ring box that differ between two shots.
        int ChangedPixels(const Shot& a, const Shot& b, const std::string& knob)
        {
            const Entry* ring = a.layout.Find(knob + "/Ring");
            const Entry* other = b.layout.Find(knob + "/Ring");
            if (ring == nullptr || other == nullptr || !ring->rect.Holds(other->rect, 0.01f) ||
                !other->rect.Holds(ring->rect, 0.01f))
                return -1;
            const Pixels p = Inside(ring->rect, 0);
            int changed = 0;
            for (int y = p.y0; y < p.y1; ++y)
                for (int x = p.x0; x < p.x1; ++x)
                {
                    const std::uint8_t* u = Pixel(a.image, x, y);
                    const std::uint8_t* v = Pixel(b.image, x, y);
                    changed += std::abs(u[0] - v[0]) > 40 || std::abs(u[1] - v[1]) > 40 || std::abs(u[2] - v[2]) > 40;
                }
            return changed;
        }

        // Whether the pixels of a region are one colour, give or take what
        // a filtered edge leaves: no drips or specks from outside a sprite.
        testing::AssertionResult OneColour(const FrameImage& image, const Box& box)
        {
            const Pixels p = Inside(box);
            if (p.x1 <= p.x0 || p.y1 <= p.y0)
                return testing::AssertionFailure() << "nothing to look at in " << box;
            std::map<std::uint32_t, int> counts;
            for (int y = p.y0; y < p.y1; ++y)
                for (int x = p.x0; x < p.x1; ++x)
                {
                    const std::uint8_t* c = Pixel(image, x, y);
                    ++counts[std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2]];
                }
            const std::uint32_t most =
                std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                    ->first;
            int off = 0;
            for (const auto& [colour, count] : counts)
                if (std::abs(int(colour >> 16) - int(most >> 16)) > 3 ||
                    std::abs(int(colour >> 8 & 255) - int(most >> 8 & 255)) > 3 ||
                    std::abs(int(colour & 255) - int(most & 255)) > 3)
                    off += count;
            if (off > 0)
                return testing::AssertionFailure() << off << " pixels of " << box << " stray from its colour";
            return testing::AssertionSuccess();
        }

        // The meters and the chain's scroll bar: where nothing fills them,
        // their track is one colour; the scroll bar's thumb too.
        void ExpectMetersAndScrollBarClean(const char* shotName, const Shot& shot)
        {
            for (const char* name : {"LeftMeter", "RightMeter", "ScrollBar"})
            {
                const Entry* track = shot.layout.Find(std::string(kMixer) + name);
                ASSERT_NE(track, nullptr) << shotName << ": " << name;
                ASSERT_TRUE(track->drawn.HasArea()) << shotName << ": " << name;
                const Entry* fill = shot.layout.Find(std::string(kMixer) + name + (name[0] == 'S' ? "/Thumb" : "/Fill"));
                Box empty = track->drawn;
                if (fill != nullptr && fill->drawn.HasArea())
                {
                    // The thumb or fill spans the track's width: what lies
                    // above or below it is empty.
                    EXPECT_TRUE(OneColour(shot.image, fill->drawn)) << shotName << ": " << fill->path;
                    Box above = track->drawn, below = track->drawn;
                    above.y1 = fill->drawn.y0;
                    below.y0 = fill->drawn.y1;
                    empty = above.Height() > below.Height() ? above : below;
                }
                if (empty.Height() > 3.0f)
                {
                    EXPECT_TRUE(OneColour(shot.image, empty)) << shotName << ": " << name;
                }
            }
        }
    }

    void ExpectALongChainToScroll(const std::string& shotFolder)
    {
        Shot added, scrolled;
        ASSERT_TRUE(ShotLayout::ReadShot(shotFolder, "added", added));
        ASSERT_TRUE(ShotLayout::ReadShot(shotFolder, "scrolled", scrolled));
        const std::vector<RowShown> rows = {{"MixerSlotGain", "Gain", 1, 1},
                                            {"MixerSlotEqualizer", "Equalizer", 0, 0},
                                            {"MixerSlotCompressor", "Compressor", 5, 1},
                                            {"MixerSlotStereoWidener", "Stereo Widener", 3, 0},
                                            {"MixerSlotMeterOnly", "Meter", 1, 1},
                                            {"MixerSlotBassBoost", "Bass Boost", 2, 1},
                                            {"MixerSlotDelay", "Delay", 3, 2}};
        for (const auto& [name, shot] : {std::pair{"added", &added}, std::pair{"scrolled", &scrolled}})
        {
            ExpectRowsInTheirFrames(name, *shot, rows, RowsSeen::Some);
            ExpectLabelsAsFreeTypeDrawsThem(name, *shot, RowsSeen::Some);
            ExpectMetersAndScrollBarClean(name, *shot);
        }

        // Added, the newest row scrolls into the view.
        const std::vector<const Entry*> addedRows = RowFrames(added);
        ASSERT_EQ(addedRows.size(), rows.size());
        EXPECT_TRUE(addedRows.back()->clip.Holds(addedRows.back()->rect))
            << "the new row at " << addedRows.back()->rect << " is out of the view " << addedRows.back()->clip;

        // Dragged up, the list stops with its footer in view, and the first
        // row, above the view, is cut off at the panel's edge: nothing of it
        // shows between the preset bar and the rows' view.
        const std::vector<const Entry*> scrolledRows = RowFrames(scrolled);
        ASSERT_EQ(scrolledRows.size(), rows.size());
        const Entry* footer = scrolled.layout.Find(std::string(kRows) + "AddEffect");
        ASSERT_NE(footer, nullptr);
        EXPECT_TRUE(footer->clip.Holds(footer->rect)) << "the footer at " << footer->rect << " is out of the view";
        const Box view = footer->clip;
        EXPECT_LT(scrolledRows.front()->rect.y0, view.y0 - 20.0f) << "the list did not scroll";
        Box above = scrolledRows.front()->rect;
        above.y1 = view.y0 - 5.0f;
        above.y0 = std::max(above.y0, view.y0 - 40.0f);
        EXPECT_TRUE(OneColour(scrolled.image, above)) << "the first row shows outside the view";
        // The scroll bar's thumb has left the top of its track.
        const Entry* track = scrolled.layout.Find(std::string(kMixer) + "ScrollBar");
        const Entry* thumb = scrolled.layout.Find(std::string(kMixer) + "ScrollBar/Thumb");
        ASSERT_NE(track, nullptr);
        ASSERT_NE(thumb, nullptr);
        EXPECT_GT(thumb->drawn.y0, track->drawn.y0 + 20.0f) << "the thumb at " << thumb->drawn;
    }

    void ExpectTheMixerScreensAsDrawn(const std::string& shotFolder)
    {
        Shot mixer, preset, options;
        ASSERT_TRUE(ShotLayout::ReadShot(shotFolder, "mixer", mixer));
        ASSERT_TRUE(ShotLayout::ReadShot(shotFolder, "preset", preset));
        ASSERT_TRUE(ShotLayout::ReadShot(shotFolder, "options", options));

        // The gain preset's row, then the reverb and the delay the road
        // added, in that order; the bass preset's one row.
        ExpectRowsInTheirFrames("mixer", mixer, {{"MixerSlotGain", "Gain", 1, 1},
                                                 {"MixerSlotReverb", "Reverb", 2, 1},
                                                 {"MixerSlotDelay", "Delay", 3, 2}});
        for (const auto& [name, shot] : {std::pair{"preset", &preset}, std::pair{"options", &options}})
            ExpectRowsInTheirFrames(name, *shot, {{"MixerSlotBassBoost", "Bass Boost", 2, 1}});

        for (const auto& [name, shot] : {std::pair{"mixer", &mixer}, std::pair{"preset", &preset}, std::pair{"options", &options}})
        {
            ExpectLabelsAsFreeTypeDrawsThem(name, *shot);
            ExpectOutputKnobsDrawn(name, *shot);
            ExpectMetersAndScrollBarClean(name, *shot);
        }

        // The road turns the boost knob up from the preset's 0.75 to the
        // top; the frequency knob stays at 0.9. A pointer shows each value
        // (-135 degrees at 0, 135 at 1), and only the knob turned changes.
        const std::string boost = std::string(kRows) + "MixerSlotBassBoost(Clone)/Knob0";
        const std::string frequency = std::string(kRows) + "MixerSlotBassBoost(Clone)/Knob1";
        EXPECT_NEAR(PointerDegrees(preset, boost), 67.5f, 4.0f);
        EXPECT_NEAR(PointerDegrees(options, boost), 135.0f, 4.0f);
        EXPECT_NEAR(PointerDegrees(options, frequency), 108.0f, 4.0f);
        EXPECT_GT(ChangedPixels(preset, options, boost), 30) << "the boost knob's pixels move with its value";
        EXPECT_EQ(ChangedPixels(preset, options, frequency), 0) << "the frequency knob stays as it was";
    }
}
