/*
 * Looks up fonts by family name and style and checks the record that comes back, then the list of
 * fallback names. FindSystemFont describes the face it found, not the one asked for, so its names
 * and flags can differ from the request.
 */
#include "Runtime/Platform/iOS/SystemFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(SystemFontsTest, FamilyThatIsNotInstalledGivesTheEmptyRecord)
{
    // Names match by exact case, so "dejavu sans" finds nothing although "DejaVu Sans" is found
    // below. The bold and italic requests do not leak into the empty record's flags.
    for (const char* family : {"No Such Family", "", "dejavu sans"})
    {
        const SystemFontRecord record = FindSystemFont(family, true, kSystemFontTraitItalic);
        EXPECT_TRUE(record.fontName.empty() && record.familyName.empty() && record.styleName.empty() &&
                    record.path.empty() && !record.bold && !record.italic)
            << family;
    }
    EXPECT_TRUE(FindSystemFont(nullptr, false, 0).path.empty());
}

TEST(SystemFontsTest, FlagsAndNamesDescribeTheMatchedFace)
{
    struct Case
    {
        const char* family;
        bool bold;
        std::uint32_t traits;
        const char* fontName;
        bool isBold;
        bool isItalic;
    };
    // Bold can be asked for by the flag or by the trait bit, and either one is enough. "Helvetica"
    // is answered with a DejaVu Sans face, so an italic request gives DejaVuSans-Oblique.
    const Case cases[] = {
        {"DejaVu Sans", false, 0, "DejaVuSans", false, false},
        {"DejaVu Sans", true, 0, "DejaVuSans-Bold", true, false},
        {"DejaVu Sans", false, kSystemFontTraitBold, "DejaVuSans-Bold", true, false},
        {"DejaVu Serif", true, kSystemFontTraitItalic, "DejaVuSerif-BoldItalic", true, true},
        {"Helvetica", false, kSystemFontTraitItalic, "DejaVuSans-Oblique", false, true},
    };
    for (const Case& c : cases)
    {
        const SystemFontRecord record = FindSystemFont(c.family, c.bold, c.traits);
        EXPECT_EQ(record.fontName, c.fontName) << c.family;
        EXPECT_EQ(record.bold, c.isBold) << c.family;
        EXPECT_EQ(record.italic, c.isItalic) << c.family;
        // A prefix test on the found family, which for "Helvetica" is not the requested name.
        EXPECT_EQ(record.familyName.rfind("DejaVu", 0), 0u) << c.family;
        EXPECT_FALSE(record.styleName.empty()) << c.family;
        EXPECT_NE(record.path.find(std::string(c.fontName) + ".ttf"), std::string::npos) << record.path;
    }
    // A single-face family answers that face whatever is asked.
    const SystemFontRecord cjk = FindSystemFont("Heiti SC", true, kSystemFontTraitItalic);
    EXPECT_EQ(cjk.familyName, "WenQuanYi Micro Hei");
    // Bold and italic were both asked for, but the flags stay false because the face has neither.
    EXPECT_FALSE(cjk.bold);
    EXPECT_FALSE(cjk.italic);
}

TEST(SystemFontsTest, FallbackListIsTheDevicesInOrder)
{
    std::vector<std::string> names;
    // The list ends with a null pointer, not with a count.
    for (const char* const* name = GetSystemFontFallbackNames(); *name != nullptr; ++name)
        names.emplace_back(*name);
    // Must stop the test on a mismatch, since names[4], front and back need those entries to
    // exist.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(names[4], ".Sukhumvit Set UI");
    EXPECT_EQ(names.back(), ".LastResort");
    // Compares pointers: both functions must hand out the same list, not equal copies.
    EXPECT_EQ(GetSystemFontFallbackNames(), GetFallbackFontNames());
}
} // namespace
