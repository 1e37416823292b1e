#include "Runtime/Core/Utilities/Format.h"

#include "Runtime/Core/Containers/LabelledString.h"

#include <gtest/gtest.h>

#include <string>

TEST(Format, FormatsLikePrintf)
{
    EXPECT_EQ(Format("%s '%s' bad header (magic %08x)", "Archive:", "a.bin", 0xbeefu),
              "Archive: 'a.bin' bad header (magic 0000beef)");
    EXPECT_EQ(Format("%i|%5.2f|%-3s|", -7, 3.14159, "a"), "-7| 3.14|a  |");
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(Format, OutputIsCutAt10239Characters)
{
    const std::string big(20000, 'x');
    struct Case
    {
        const char* name;
        std::size_t length;
        std::size_t expected;
    };
    const Case kCases[] = {
        {"fits", 10238, 10238},
        {"exactly the limit", 10239, 10239},
        {"one over", 10240, 10239},
        {"far over", 20000, 10239},
    };
    for (const Case& c : kCases)
    {
        const std::string text = Format("%.*s", int(c.length), big.c_str());
        EXPECT_EQ(text.size(), c.expected) << c.name;
        const LabelledString labelled = FormatToLabelledString(kMemTempAlloc, "%.*s", int(c.length), big.c_str());
        EXPECT_EQ(labelled.size(), c.expected) << c.name;
    }
}

TEST(Format, IntoLabelledStringUnderItsLabel)
{
    const LabelledString shortText = FormatToLabelledString(kMemFile, "%d-%d", 1, 2);
    EXPECT_EQ(shortText, "1-2");
    EXPECT_TRUE(shortText.is_inline());
    EXPECT_EQ(shortText.get_memory_label(), kMemFile);

    const LabelledString longText = FormatToLabelledString(kMemFile, "value %s", "beyond the inline buffer");
    EXPECT_EQ(longText, "value beyond the inline buffer");
    EXPECT_TRUE(longText.owns_storage());
    EXPECT_EQ(longText.get_memory_label(), kMemFile);
}
