/*
 * Checks that JSON text is turned into a tree of typed objects, and that broken or too deeply
 * nested text yields an empty optional instead of a partial tree.
 */
#include "Platform/Foundation/NSPropertyListObject.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(NSPropertyListObjectTest, JSONBecomesTypedObjects)
{
    // Seven members are written but "b" appears twice, so six remain and the later false is the
    // value kept.
    const std::optional<NSPropertyListObject> object =
        NSPropertyListObjectFromJSON(R"({"b":true,"i":42,"d":1.5,"s":"x","a":[null],"b2":false,"b":false})");
    ASSERT_TRUE(object.has_value());
    ASSERT_TRUE(object->isKindOf(NSPropertyListObject::Kind::Dictionary));
    EXPECT_EQ(object->count(), 6u) << "a repeated key replaces its value in place";
    // The type codes tell a boolean from a number: "c" for true and false, "q" for whole numbers,
    // "d" for fractions.
    EXPECT_STREQ(object->objectForKey("b")->objCType(), "c");
    EXPECT_FALSE(object->objectForKey("b")->boolValue());
    EXPECT_STREQ(object->objectForKey("i")->objCType(), "q");
    EXPECT_EQ(object->objectForKey("i")->intValue(), 42);
    EXPECT_STREQ(object->objectForKey("d")->objCType(), "d");
    EXPECT_EQ(object->objectForKey("d")->doubleValue(), 1.5);
    EXPECT_EQ(object->objectForKey("s")->stringValue(), "x");
    EXPECT_TRUE(object->objectForKey("a")->items().at(0).isKindOf(NSPropertyListObject::Kind::Null));
    EXPECT_EQ(object->objectForKey("missing"), nullptr);
}

TEST(NSPropertyListObjectTest, MalformedOrTooDeepTextGivesNothing)
{
    EXPECT_FALSE(NSPropertyListObjectFromJSON("{\"a\":").has_value());
    EXPECT_FALSE(NSPropertyListObjectFromJSON("").has_value());
    // Nested empty arrays: kMaxJSONDepth levels must parse and two levels more must fail. The
    // level in between is not pinned down here.
    const std::string deep(kMaxJSONDepth + 2, '[');
    EXPECT_FALSE(NSPropertyListObjectFromJSON(deep + std::string(kMaxJSONDepth + 2, ']')).has_value());
    const std::string fits(kMaxJSONDepth, '[');
    EXPECT_TRUE(NSPropertyListObjectFromJSON(fits + std::string(kMaxJSONDepth, ']')).has_value());
    // Numbers beyond 64 bits saturate when read as integers.
    EXPECT_EQ(NSPropertyListObjectFromJSON("1e300")->longLongValue(), INT64_MAX);
}
} // namespace
