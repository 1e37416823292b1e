/*
 * Runs the path helpers on short literal strings, mostly through tables of input and expected
 * output. The rows concentrate on the edges: empty strings, leading, trailing and repeated
 * separators, and dots in unusual places. All the functions work on the text alone, so no files or
 * directories need to exist.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct BinaryCase
{
    const char* a;
    const char* b;
    const char* expected;
};

struct UnaryCase
{
    const char* in;
    const char* expected;
};
} // namespace

TEST(PathTest, PathJoinCollapsesOrAddsExactlyOneSeparator)
{
    const BinaryCase kCases[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        // Only one slash on each side is merged; runs stay as given.
        {"a//", "/b", "a//b"},
        {"/", "b", "/b"},
    };
    for (const BinaryCase& c : kCases)
        EXPECT_EQ(PathJoin(c.a, c.b), c.expected) << '"' << c.a << "\" + \"" << c.b << '"';
}

TEST(PathTest, PathParentDropsTrailingSeparatorsAndLastComponent)
{
    // Separators are dropped on both sides of the removed component: "/a/b//" loses the trailing
    // "//", then "b", then the slash before it, leaving "/a". A root slash is kept, so "/a" gives
    // "/", while a single relative name gives an empty string.
    const UnaryCase kCases[] = {
        {"a/b/c", "a/b"},
        {"a/b/", "a"},
        {"/a", "/"},
        {"a", ""},
        {"", ""},
        {"a//b", "a"},
        {"//a", "/"},
        {"/a/b//", "/a"},
    };
    for (const UnaryCase& c : kCases)
    {
        EXPECT_EQ(PathParent(c.in), c.expected) << c.in;
        EXPECT_EQ(DeleteLastPathNameComponent(c.in), c.expected) << c.in;
    }
}

TEST(PathTest, ExtensionOnlyCountsInTheLastComponent)
{
    struct Case
    {
        const char* in;
        const char* extension;
        const char* withoutExtension;
    };
    // The dot in "dir.x/file" belongs to a directory and doesn't count. In the last component the
    // last dot decides, so "file.tar.gz" gives "gz". A leading dot is no exception: ".hidden" is
    // all extension and leaves an empty name.
    const Case kCases[] = {
        {"dir.x/file", "", "dir.x/file"},
        {"file.tar.gz", "gz", "file.tar"},
        {"a/b.txt", "txt", "a/b"},
        {"noext", "", "noext"},
        {"trailing.", "", "trailing"},
        {".hidden", "hidden", ""},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(GetPathNameExtension(c.in), c.extension) << c.in;
        EXPECT_EQ(PathRemoveExtension(c.in), c.withoutExtension) << c.in;
    }
    EXPECT_EQ(PathAppendExtension("a/b", "txt"), "a/b.txt");
    // An empty extension adds no dot either.
    EXPECT_EQ(PathAppendExtension("a/b", ""), "a/b");
}

TEST(PathTest, ComponentHelpers)
{
    EXPECT_EQ(PathLastComponent("a/b/c"), "c");
    EXPECT_EQ(PathLastComponent("abc"), "abc");
    EXPECT_EQ(PathLastComponent("a/"), "");

    EXPECT_EQ(GetPathAfterFirstSeparator("a/b/c"), "b/c");
    // Without a separator the result is empty, not the whole text.
    EXPECT_EQ(GetPathAfterFirstSeparator("abc"), "");
    EXPECT_EQ(GetPathAfterFirstSeparator("/abc"), "abc");

    // Only a single slash followed by something else is removed; "/" alone and a double slash stay
    // as they are.
    const UnaryCase kStrip[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a/b", "a/b"}, {"", ""}};
    for (const UnaryCase& c : kStrip)
        EXPECT_EQ(StripLeadingSlash(c.in), c.expected) << c.in;

    std::string windows = "C:\\dir\\file.txt";
    ConvertSeparatorsToForward(windows);
    EXPECT_EQ(windows, "C:/dir/file.txt");
    // The second form changes a character array in place. Each backslash becomes one slash, so a
    // double one stays double and the length doesn't change.
    char raw[] = "a\\b\\\\c";
    ConvertSeparatorsToForward(raw);
    EXPECT_STREQ(raw, "a/b//c");
}

TEST(PathTest, SkipPathPrefixAnchoredAndUnanchored)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool atStart;
        const char* expected;
    };
    const Case kCases[] = {
        {"res:/a/b", "res:", true, "a/b"},
        {"xres:/a", "res:", true, "xres:/a"},  // anchored: no match in the middle
        {"xres://a", "res:", false, "a"},      // unanchored: first occurrence, then every '/'
        {"abc", "zz", false, "abc"},
        {"/abc", "zz", true, "abc"},           // no match still skips separators
        {"data/data/x", "data", false, "data/x"},
    };
    for (const Case& c : kCases)
    {
        const char* result = SkipPathPrefix(c.text, c.prefix, std::char_traits<char>::length(c.prefix), c.atStart);
        EXPECT_STREQ(result, c.expected) << c.text << " / " << c.prefix;
        // The result points into the caller's text.
        EXPECT_GE(result, c.text);
    }
}

TEST(PathTest, FindSeparatedPathComponentsDropsEmptyPieces)
{
    const std::string text = "/a//b/c/";
    EXPECT_EQ(FindSeparatedPathComponents(text.c_str(), text.size(), '/'), (std::vector<std::string>{"a", "b", "c"}));
    // The length bounds the scan, not the terminator.
    EXPECT_EQ(FindSeparatedPathComponents("a/bc/d", 4, '/'), (std::vector<std::string>{"a", "bc"}));
    EXPECT_TRUE(FindSeparatedPathComponents("///", 3, '/').empty());
}
