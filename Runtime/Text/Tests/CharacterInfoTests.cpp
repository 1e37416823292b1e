/*
 * Checks the glyph record and the sorted table that holds such records. Key() builds records that
 * differ only in the four fields the ordering reads; the tests then push them through
 * serialization, CharacterInfoLess and CharacterInfoTable. The table tests rest on the order set
 * out in the Ordering test: a lookup or insert position is right only if index, size, style and
 * scale are compared in that sequence and direction. The tests share no state, so each can run
 * alone.
 */
#include "Runtime/Text/CharacterInfo.h"

#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Sets just the fields that identify a glyph. Everything else keeps its default, so a test can
// tell a stored record with its own data from the bare key used to look it up.
CharacterInfo Key(std::uint32_t index, std::int32_t size, std::uint32_t style, float scale = 1.0f)
{
    CharacterInfo info;
    info.index = index;
    info.size = size;
    info.style = style;
    info.scale = scale;
    return info;
}

TEST(CharacterInfoTests, DefaultRecord)
{
    const CharacterInfo info;
    EXPECT_EQ(info.index, 0xFFFFFFFFu);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.style, 0u);
    EXPECT_EQ(info.scale, 1.0f);
    EXPECT_EQ(info.lastUsedFrame, 0);
    EXPECT_EQ(info.advance, 0.0f);
    EXPECT_FALSE(info.flipped);
}

TEST(CharacterInfoTests, OnlyTheStoredFieldsAreSerialized)
{
    // Every field gets a value other than its default, so a field that is lost, or one that is
    // stored by mistake, shows up after the round trip.
    CharacterInfo glyph = Key(65, 12, 2, 3.0f);
    glyph.uv = Rectf(1, 2, 3, 4);
    glyph.vert = Rectf(5, 6, 7, 8);
    glyph.advance = 9.5f;
    glyph.lastUsedFrame = 77;
    glyph.flipped = true;
    // The stored fields come to 44 bytes. Writing size, style, scale or lastUsedFrame as well
    // would lengthen the data and fail the size check before anything is read back.
    const Bytes bytes = WriteToBytes(glyph);
    // index, uv, vert, advance, flipped and its alignment.
    ASSERT_EQ(bytes.size(), 4u + 16 + 16 + 4 + 4);

    CharacterInfo back;
    const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, back);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(back.index, 65u);
    EXPECT_EQ(back.uv.height, 4.0f);
    EXPECT_EQ(back.vert.x, 5.0f);
    EXPECT_EQ(back.advance, 9.5f);
    EXPECT_TRUE(back.flipped);
    // In memory only: the defaults stay.
    EXPECT_EQ(back.size, 0);
    EXPECT_EQ(back.style, 0u);
    EXPECT_EQ(back.scale, 1.0f);
    EXPECT_EQ(back.lastUsedFrame, 0);

    // The type tree describes the same transfer by name. Comparing whole vectors checks the order
    // of the fields too, which has to match the order of the bytes.
    TypeTree tree(kMemTypeTree);
    BuildTree(glyph, tree);
    EXPECT_STREQ(tree.Root().Type(), "CharacterInfo");
    std::vector<std::string> fields;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        fields.push_back(field.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"index", "uv", "vert", "advance", "flipped"}));
}

TEST(CharacterInfoTests, Ordering)
{
    // Comparisons with NaN are false both ways, so a NaN scale is neither smaller nor larger than
    // 1 and the two records count as equivalent.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        CharacterInfo a, b;
        bool aBeforeB, bBeforeA;
    };
    // Each pair is compared in both directions, since a sorted table needs an order in which two
    // records never both come first. False both ways means equivalent. The values near 2^31 catch
    // a signed comparison: 0x80000000 read as signed is negative and would sort before 1 as an
    // index, and after 1 as a style, where the larger comes first.
    const Case cases[] = {
        // Index first, unsigned.
        {"smaller index", Key(10, 99, 0), Key(11, 1, 7), true, false},
        {"index above 2^31", Key(1, 0, 0), Key(0x80000000u, 0, 0), true, false},
        // Then size, signed.
        {"smaller size", Key(65, -1, 0), Key(65, 12, 0), true, false},
        // Then style, larger first.
        {"style 2 before style 0", Key(65, 12, 2), Key(65, 12, 0), true, false},
        {"style compared unsigned", Key(65, 12, 0x80000000u), Key(65, 12, 1), true, false},
        // Then scale.
        {"smaller scale", Key(65, 12, 0, 0.5f), Key(65, 12, 0, 2.0f), true, false},
        {"equal keys", Key(65, 12, 0), Key(65, 12, 0), false, false},
        {"NaN scale orders neither way", Key(65, 12, 0, nan), Key(65, 12, 0, 1.0f), false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CharacterInfoLess(c.a, c.b), c.aBeforeB) << c.name;
        EXPECT_EQ(CharacterInfoLess(c.b, c.a), c.bBeforeA) << c.name;
    }
}

TEST(CharacterInfoTests, FindIgnoresEverythingButTheKey)
{
    CharacterInfoTable table;
    CharacterInfo glyph = Key(65, 12, 0, 1.0f);
    glyph.uv = Rectf(0.25f, 0.5f, 0.1f, 0.1f);
    glyph.vert = Rectf(0, -10, 8, 10);
    glyph.advance = 9.0f;
    glyph.lastUsedFrame = 1234;
    glyph.flipped = true;
    // The table now holds (65, 12), (65, 14) and (66, 12) at positions 0, 1 and 2; the positions
    // below refer to this.
    ASSERT_TRUE(table.Insert(glyph).second);
    ASSERT_TRUE(table.Insert(Key(65, 14, 0)).second);
    ASSERT_TRUE(table.Insert(Key(66, 12, 0)).second);

    // The probe has default uv, vert and advance, so an advance of 9 can only come from the stored
    // entry.
    CharacterInfoTable::iterator found = table.Find(Key(65, 12, 0, 1.0f));
    ASSERT_NE(found, table.end());
    EXPECT_EQ(found->advance, 9.0f);
    EXPECT_EQ(found->lastUsedFrame, 1234);

    // Each probe misses by one part of the key. With style 1 the first entry not ordered before
    // the probe is the stored glyph itself, as larger styles come first, so finding a position is
    // not enough: the key there must also be equal.
    EXPECT_EQ(table.Find(Key(65, 12, 0, 2.0f)), table.end());
    EXPECT_EQ(table.Find(Key(65, 12, 1, 1.0f)), table.end());
    EXPECT_EQ(table.Find(Key(67, 12, 0)), table.end());  // past the last entry
    EXPECT_EQ(table.Find(Key(1, 12, 0)), table.end());   // before the first
    // Size 13 falls between 12 and 14, which gives position 1 although no such entry exists.
    EXPECT_EQ(table.LowerBound(Key(65, 13, 0)) - table.begin(), 1);
    EXPECT_EQ(table.LowerBound(Key(99, 0, 0)), table.end());
}

TEST(CharacterInfoTests, InsertKeepsTheTableSortedAndUnique)
{
    // Inserted out of order, with one duplicate key carrying other data.
    const CharacterInfo keys[] = {Key(66, 12, 0), Key(65, 12, 0), Key(65, 12, 2), Key(65, 10, 0),
                                  Key(65, 12, 0, 0.5f), Key(200, 12, 0)};
    // The six keys differ pairwise in at least one key field, so each insert must report a new
    // entry.
    CharacterInfoTable table;
    for (const CharacterInfo& key : keys)
        EXPECT_TRUE(table.Insert(key).second);

    CharacterInfo duplicate = Key(65, 12, 2);
    duplicate.advance = 42.0f;
    // The iterator is used again further down, so nothing may be added to or erased from the table
    // until then.
    const std::pair<CharacterInfoTable::iterator, bool> again = table.Insert(duplicate);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->advance, 0.0f);  // the existing entry, unchanged
    ASSERT_EQ(table.size(), 6u);

    // Within index 65, size 10 comes before 12; within size 12, style 2 comes before style 0;
    // within style 0, scale 0.5 comes before 1. The size check above keeps the loop inside this
    // array.
    const CharacterInfo expected[] = {Key(65, 10, 0), Key(65, 12, 2), Key(65, 12, 0, 0.5f), Key(65, 12, 0),
                                      Key(66, 12, 0), Key(200, 12, 0)};
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ(table[i].index, expected[i].index) << i;
        EXPECT_EQ(table[i].size, expected[i].size) << i;
        EXPECT_EQ(table[i].style, expected[i].style) << i;
        EXPECT_EQ(table[i].scale, expected[i].scale) << i;
    }
    EXPECT_EQ(again.first - table.begin(), 1);

    // Inserting a copy of an entry of the table itself.
    const CharacterInfo& self = table[3];
    EXPECT_FALSE(table.Insert(self).second);
    // A copy, because the erase ends the life of the entry. Inserted again, index 200 is the
    // largest and returns to position 5.
    const CharacterInfo last = table[5];
    table.erase(table.begin() + 5);
    EXPECT_TRUE(table.Insert(last).second);
    EXPECT_EQ(table[5].index, 200u);
}
}  // namespace
