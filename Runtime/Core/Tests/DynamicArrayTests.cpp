/*
 * Pins down how the dynamic array grows, who owns its buffer and how it treats its elements.
 * Capacities are compared exactly, because callers can depend on when a buffer is replaced and how
 * large the next one is. An array either owns its buffer or borrows outside memory, and it changes
 * from borrowing to owning the first time it has to grow. Later tests use string elements, which
 * would break if they were moved as raw bytes or not destroyed.
 */
#include "Runtime/Core/Containers/dynamic_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> array(kMemTempAlloc);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
    // The capacity after each push. It doubles only when the array is full, so the fifth push goes
    // from 4 to 8 and the ninth from 8 to 16.
    const std::size_t kExpected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (std::size_t i = 0; i < std::size(kExpected); ++i)
    {
        array.push_back(int(i));
        EXPECT_EQ(array.capacity(), kExpected[i]) << "after push " << i + 1;
    }
    for (std::size_t i = 0; i < array.size(); ++i)
        EXPECT_EQ(array[i], int(i));
    EXPECT_EQ(array.get_memory_label(), kMemTempAlloc);
}

// Members written "name{kMemLabel}" once held the label as their only element.
TEST(DynamicArray, BracesAroundALabelMakeAnEmptyArrayUnderThatLabel)
{
    struct Holder
    {
        // The braces must select the constructor taking a label, not the one taking a list of
        // elements, even where a label could convert to the element type.
        dynamic_array<int> ints{kMemTempAlloc};
        dynamic_array<std::uint8_t> bytes{kMemTempAlloc};
    } holder;
    EXPECT_TRUE(holder.ints.empty());
    EXPECT_TRUE(holder.bytes.empty());
    EXPECT_EQ(holder.ints.get_memory_label(), kMemTempAlloc);

    const dynamic_array<int> listed({4, 5}, kMemTempAlloc);
    EXPECT_EQ(listed.size(), 2u);
}

TEST(DynamicArray, ReserveIsExactAndResizesDoubleOnlyWhenAsked)
{
    struct Case
    {
        const char* name;
        std::size_t initialCapacity;
        std::size_t newSize;
        bool doubling;
        std::size_t expectedCapacity;
    };
    // With doubling, the new capacity is the larger of twice the old one and the new size: 4
    // becomes 8 for size 5, but 9 for size 9. From zero, doubling gives nothing, so the size
    // decides.
    const Case kCases[] = {
        {"fits", 8, 5, true, 8},
        {"doubles", 4, 5, true, 8},
        {"double exactly enough", 4, 8, true, 8},
        {"double not enough", 4, 9, true, 9},
        {"no doubling", 4, 5, false, 5},
        {"from empty", 0, 3, true, 3},
    };
    for (const Case& c : kCases)
    {
        dynamic_array<int> initialized;
        initialized.reserve(c.initialCapacity);
        EXPECT_EQ(initialized.capacity(), c.initialCapacity) << c.name;
        initialized.resize_initialized(c.newSize, 7, c.doubling);
        EXPECT_EQ(initialized.capacity(), c.expectedCapacity) << c.name;
        EXPECT_EQ(initialized.size(), c.newSize) << c.name;
        for (int value : initialized)
            EXPECT_EQ(value, 7) << c.name;

        dynamic_array<int> uninitialized;
        uninitialized.reserve(c.initialCapacity);
        // Only capacity and size are checked here, since the new elements hold no defined values
        // to compare.
        uninitialized.resize_uninitialized(c.newSize, c.doubling);
        EXPECT_EQ(uninitialized.capacity(), c.expectedCapacity) << c.name;
        EXPECT_EQ(uninitialized.size(), c.newSize) << c.name;
    }

    // Reserving less than the capacity changes nothing; shrinking keeps it.
    dynamic_array<int> array;
    array.reserve(10);
    array.reserve(3);
    array.resize_initialized(2, 1);
    EXPECT_EQ(array.capacity(), 10u);
}

TEST(DynamicArray, OutsideMemoryIsNeverWrittenByGrowthNorFreed)
{
    int outside[3] = {10, 20, 30};
    {
        dynamic_array<int> array;
        array.push_back(1);  // an owned buffer, freed by assign_external
        // Switches the array to borrowed memory. The capacity equals the length of the range, so
        // there is no spare room and the next push has to grow.
        array.assign_external(outside, outside + 3);
        EXPECT_EQ(array.data(), outside);
        EXPECT_EQ(array.size(), 3u);
        EXPECT_EQ(array.capacity(), 3u);
        EXPECT_FALSE(array.owns_data());

        // The first growth copies into a buffer of its own, doubling.
        array.push_back(40);
        EXPECT_NE(array.data(), outside);
        EXPECT_TRUE(array.owns_data());
        EXPECT_EQ(array.capacity(), 6u);
        EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{10, 20, 30, 40}));
        // Writes to the array's own copy. The check after the scope shows that the outside memory
        // was left alone.
        array[0] = 99;
    }
    EXPECT_EQ(outside[0], 10);

    // Reserve on outside memory copies exactly; destruction frees nothing.
    dynamic_array<int> array;
    array.assign_external(outside, outside + 3);
    array.reserve(5);
    // Exactly 5, where growth by push_back would have given 2 * 3 = 6.
    EXPECT_EQ(array.capacity(), 5u);
    EXPECT_TRUE(array.owns_data());

    dynamic_array<int> borrowed;
    // There is nothing to assert: the memory is on the stack, so an attempt to free it on
    // destruction would be an invalid free.
    borrowed.assign_external(outside, outside + 2);
}

TEST(DynamicArray, BuffersTakeTheAlignmentOfTheElement)
{
    struct alignas(64) Wide
    {
        float values[16];
    };
    dynamic_array<Wide> array;
    // Five pushes take the capacity through 1, 2, 4 and 8, so the alignment is checked on several
    // buffers and not just the first.
    for (int i = 0; i < 5; ++i)
    {
        array.push_back(Wide{});
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.data()) % 64, 0u) << i;
    }
}

TEST(DynamicArray, AssignCopiesAndMoveStealsTheBuffer)
{
    const int values[] = {1, 2, 3, 4, 5};
    dynamic_array<int> array(kMemFile);
    array.assign(values, values + 5);
    // Assigning to an empty array allocates exactly the length of the range.
    EXPECT_EQ(array.capacity(), 5u);

    dynamic_array<int> copy(array);
    EXPECT_EQ(copy.get_memory_label(), kMemFile);
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_NE(copy.data(), array.data());

    // Remembered before the move, as the source gives its buffer away and is left empty with a
    // null pointer.
    const int* buffer = array.data();
    dynamic_array<int> moved(std::move(array));
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_EQ(array.size(), 0u);  // NOLINT: moved-from state is defined
    EXPECT_EQ(array.data(), nullptr);

    copy = moved;
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(DynamicArray, InsertAndEraseKeepOrderForOwningElements)
{
    // std::string elements check that growth, insertion and erasure move and
    // destroy elements instead of copying bytes.
    dynamic_array<std::string> array;
    for (const char* text : {"alpha", "beta", "gamma", "a string too long for any small buffer"})
        array.push_back(text);
    // The steps give: alpha, new, new, beta, gamma, long text; erasing index 3 removes beta; "end"
    // is appended; erase_swap_back then fills the place of alpha with the last element, "end",
    // without shifting the rest.
    array.insert(array.begin() + 1, 2, std::string("new"));
    array.erase(array.begin() + 3);
    array.insert(array.end(), std::string("end"));
    array.erase_swap_back(array.begin());
    const std::vector<std::string> expected = {"end", "new", "new", "gamma", "a string too long for any small buffer"};
    EXPECT_EQ(std::vector<std::string>(array.begin(), array.end()), expected);

    array.resize_initialized(2, std::string());
    // Resizing down keeps the capacity, so the explicit shrink is what brings it to 2.
    array.shrink_to_fit();
    EXPECT_EQ(array.capacity(), 2u);
    EXPECT_EQ(array.back(), "new");

    // Inserting an element of the array itself while it grows.
    dynamic_array<std::string> self;
    self.push_back("only");
    // The argument refers to an element in the buffer that growth replaces and insertion shifts,
    // so its value has to be secured before either happens.
    self.insert(self.begin(), self[0]);
    EXPECT_EQ(self[0], "only");
    EXPECT_EQ(self[1], "only");
    // Appending one: the array is full (capacity 2), so the copy must be taken before it grows.
    self.push_back(self[0]);
    // The push doubled the capacity to 4, so this append fits in the spare slot without growing.
    self.emplace_back(self[1]);
    EXPECT_EQ(std::vector<std::string>(self.begin(), self.end()), std::vector<std::string>(4, "only"));
}
