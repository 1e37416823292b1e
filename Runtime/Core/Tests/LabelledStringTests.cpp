/*
 * Checks a string class that keeps up to 7 characters inline, owns longer ones in storage under a
 * memory label, or borrows characters from someone else. The tests push strings from one of these
 * states to another and then compare the text, the capacity, the state and the label. Results go
 * through two helpers, one copying the text by its reported size and one checking the terminator.
 * Replacement is compared with std::string, and borrowed sources are looked at again afterwards to
 * prove that they were not written.
 */
#include "Runtime/Core/Containers/LabelledString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
std::string Text(const LabelledString& s)
{
    return std::string(s.c_str(), s.size());
}

// Text copies by size and so cannot notice a lost terminator; this reads the one character behind
// the text.
bool TerminatedAtLength(const LabelledString& s)
{
    return s.c_str()[s.size()] == '\0';
}
}

TEST(LabelledString, InlineOwnedTransitions)
{
    LabelledString s("1234567", kMemTempAlloc);
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(s.capacity(), 7u);

    // One more character leaves the inline buffer; appends double.
    s.append("8");
    EXPECT_TRUE(s.owns_storage());
    EXPECT_GE(s.capacity(), 8u);
    // Growth doubles the old capacity: 8 characters are needed, 2 * 7 = 14 are reserved.
    EXPECT_EQ(s.capacity(), 14u);
    EXPECT_EQ(Text(s), "12345678");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.c_str()) % 16, 0u);

    // Shrinking to 3 characters and a capacity of 3 goes back inline.
    s.resize(3);
    s.set_capacity(3);
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(Text(s), "123");
    EXPECT_TRUE(TerminatedAtLength(s));
    EXPECT_EQ(s.get_memory_label(), kMemTempAlloc);

    // Texts longer than 7 are stored in exactly their length.
    LabelledString longer("twelve chars");
    EXPECT_TRUE(longer.owns_storage());
    EXPECT_EQ(longer.capacity(), 12u);
    EXPECT_EQ(longer.get_memory_label(), kMemString);
}

TEST(LabelledString, SetCapacityFromEachState)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool borrowed;
        std::size_t capacity;
        bool expectInline;
        // Differs from the requested capacity in one row: a request for 5 goes inline, where the
        // capacity is 7 whatever was asked.
        std::size_t expectedCapacity;
        const char* expectedText;
    };
    const Case kCases[] = {
        // Inline.
        {"inline stays", "abc", false, 7, true, 7, "abc"},
        {"inline to owned", "abc", false, 8, false, 8, "abc"},
        // Owned.
        {"owned grows", "0123456789", false, 40, false, 40, "0123456789"},
        {"owned to inline", "0123456789", false, 7, true, 7, "0123456"},
        {"owned cut", "0123456789", false, 8, false, 8, "01234567"},
        // Borrowed: copied, never written.
        {"borrowed to inline", "short", true, 5, true, 7, "short"},
        {"borrowed to owned", "borrowed text", true, 20, false, 20, "borrowed text"},
    };
    for (const Case& c : kCases)
    {
        // Declared before the string under test, so that it is destroyed after it; a borrowed
        // string points into this buffer.
        std::string source = c.text;
        LabelledString s;
        if (c.borrowed)
            s.assign_external(source.c_str(), source.size());
        else
            s.assign(c.text);
        // Confirms the starting state, as a borrowed row that had copied at once would pass the
        // later checks without testing anything.
        EXPECT_EQ(s.is_borrowed(), c.borrowed) << c.name;

        s.set_capacity(c.capacity);
        EXPECT_EQ(s.is_inline(), c.expectInline) << c.name;
        EXPECT_FALSE(s.is_borrowed()) << c.name;
        EXPECT_EQ(s.capacity(), c.expectedCapacity) << c.name;
        EXPECT_EQ(Text(s), c.expectedText) << c.name;
        EXPECT_TRUE(TerminatedAtLength(s)) << c.name;
        EXPECT_EQ(source, c.text) << c.name;
    }
}

TEST(LabelledString, BorrowedCharactersAreCopiedBeforeAnyChange)
{
    const std::string source = "borrowed characters";
    LabelledString s;
    s.assign_external(source.c_str(), source.size());
    EXPECT_TRUE(s.is_borrowed());
    // The same address shows that borrowing copies nothing.
    EXPECT_EQ(s.c_str(), source.c_str());
    EXPECT_EQ(s.capacity(), source.size());

    LabelledString shrunk(s);  // a copy owns its characters
    EXPECT_FALSE(shrunk.is_borrowed());

    s.resize(8);  // shorter: would write a terminator into the source
    EXPECT_EQ(Text(s), "borrowed");
    s.erase(0, 2);
    EXPECT_EQ(Text(s), "rrowed");
    EXPECT_EQ(source, "borrowed characters");

    LabelledString moved;
    // Borrows 8 of the 19 characters, so a space and not a terminator follows them. The push_back
    // below has to copy these 8 first, or '!' would overwrite that space in the source.
    moved.assign_external(source.c_str(), 8);
    LabelledString target(std::move(moved));
    // Moving hands the borrowing on, while the copy above got characters of its own.
    EXPECT_TRUE(target.is_borrowed());
    target.push_back('!');
    EXPECT_EQ(Text(target), "borrowed!");
    EXPECT_EQ(source, "borrowed characters");
}

TEST(LabelledString, ReplaceMatchesStandardString)
{
    struct Case
    {
        const char* name;
        const char* start;
        std::size_t position;
        std::size_t count;
        const char* source;
    };
    const Case kCases[] = {
        {"append inline", "abc", 3, 0, "def"},
        {"append to owned", "abcdef", 6, 0, "ghijklmnop"},
        {"shrink middle", "0123456789abcdef", 2, 10, "xy"},
        {"grow middle", "0123456789", 2, 1, "ABCDEFGHIJ"},
        {"same size", "0123456789", 4, 3, "xyz"},
        {"count cut at end", "0123456789", 7, 100, "!"},
        {"erase all", "0123456789", 0, 100, ""},
        {"insert at start", "tail", 0, 0, "head-and-"},
        {"into empty", "", 0, 0, "x"},
    };
    for (const Case& c : kCases)
    {
        LabelledString s(c.start);
        s.replace(c.position, c.count, c.source, std::strlen(c.source));
        std::string expected = c.start;
        // std::string also cuts the count at the end: position 7 with count 100 removes the last 3
        // of 10 characters and gives "0123456!".
        expected.replace(c.position, c.count, c.source);
        EXPECT_EQ(Text(s), expected) << c.name;
        EXPECT_TRUE(TerminatedAtLength(s)) << c.name;
        EXPECT_LE(s.size(), s.capacity()) << c.name;
    }

    // Beyond the length: nothing happens.
    LabelledString s("abc");
    // Kept out of the table because std::string throws for a position beyond its length. Position
    // 3, the length itself, would still be an append.
    s.replace(4, 0, "x", 1);
    EXPECT_EQ(Text(s), "abc");

    // A source inside the string itself, while it grows out of inline.
    LabelledString self("abcdef");
    // The 6 + 6 = 12 characters no longer fit inline, so the source lies in the very buffer being
    // left. It must be read before that buffer is reused.
    self.replace(1, 0, self.c_str(), self.size());
    EXPECT_EQ(Text(self), "aabcdefbcdef");
}

TEST(LabelledString, CopyMoveAndAssignment)
{
    LabelledString owned("a text beyond inline", kMemFile);
    // Kept only to compare addresses, to tell adopted storage from copied storage.
    const char* storage = owned.c_str();

    LabelledString copy(owned);
    // A copy takes over the source's label, unlike the assignment further down.
    EXPECT_EQ(copy.get_memory_label(), kMemFile);
    EXPECT_NE(copy.c_str(), storage);
    EXPECT_EQ(copy, "a text beyond inline");

    LabelledString moved(std::move(owned));
    EXPECT_EQ(moved.c_str(), storage);
    EXPECT_TRUE(owned.empty());  // NOLINT: moved-from state is defined
    EXPECT_TRUE(owned.is_inline());

    // Assignment keeps the destination's label; storage under another label
    // is copied, not adopted.
    LabelledString other(kMemTempAlloc);
    other = std::move(moved);
    EXPECT_EQ(other.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(other, "a text beyond inline");

    LabelledString small("tiny");
    LabelledString fromSmall(std::move(small));
    // Inline characters live inside the object, so this move has no storage to hand over and must
    // carry the text itself.
    EXPECT_TRUE(fromSmall.is_inline());
    EXPECT_EQ(fromSmall, "tiny");

    other = "short";
    EXPECT_EQ(other, "short");
    EXPECT_TRUE(other.owns_storage());  // capacity never shrinks by assignment
    // Self-assignment must not release or clear the characters before reading them.
    other = other;
    EXPECT_EQ(other, "short");

    EXPECT_EQ(other.find("or"), 2u);
    EXPECT_EQ(other.find('t'), 4u);
    EXPECT_EQ(other.find("x"), LabelledString::npos);
    EXPECT_EQ(other.substr(1, 3), "hor");
    // A text that is a prefix of another sorts before it.
    EXPECT_LT(LabelledString("ab"), LabelledString("abc"));
    EXPECT_LT(LabelledString("abc"), LabelledString("abd"));
}
