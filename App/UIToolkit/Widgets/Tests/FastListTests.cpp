// The toolkit's list: growth, the forgiving insert and remove, shared
// arrays, the stable exchange sort, the enumerator that rereads the list,
// and the equality each element type uses.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using OrvanEngine::Vector3;
using Scripting::Ref;

namespace
{
    // Only ThrownScriptingException is caught, so any other C++ exception leaves the helper and
    // fails the test. The result is the class name as text, which lets one string comparison check
    // both the kind of error and, through the last return, its absence.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    // Reads the buffer directly up to size, so stale values in the spare slots stay out of the
    // result. A list without a buffer has size 0 and gives an empty vector, because the loop body
    // does not run.
    template <class T>
    std::vector<T> Contents(const Ref<FastList<T>>& list)
    {
        std::vector<T> items;
        for (std::int32_t i = 0; i < list->size; ++i)
            items.push_back(list->buffer[i]);
        return items;
    }

    // Built through Add, so a short non-empty list has 32 slots. Tests that read a slot just past
    // size rely on that spare room.
    Ref<FastList<std::int32_t>> Ints(std::initializer_list<std::int32_t> values)
    {
        auto list = FastList<std::int32_t>::New();
        for (const std::int32_t v : values)
            list->Add(v);
        return list;
    }
}

TEST(FastListTest, GrowsTo32ThenDoublesKeepingTheElements)
{
    auto list = FastList<std::int32_t>::New();
    EXPECT_TRUE(list->buffer.IsNull());
    list->Add(0);
    EXPECT_EQ(list->Capacity(), 32);
    // With 0 already stored, these 32 calls bring the count to 33, and the last one no longer fits
    // in 32 slots.
    for (std::int32_t i = 1; i < 33; ++i)
        list->Add(i);
    EXPECT_EQ(list->Capacity(), 64);
    EXPECT_EQ(list->size, 33);
    for (std::int32_t i = 0; i < 33; ++i)
        EXPECT_EQ(list->Get(i), i);
    // The capacity is checked, never the size; past it the index raises.
    EXPECT_EQ(list->Get(40), 0);
    // 64 is the first index past the capacity. The new list on the next line has no buffer to
    // check an index against, hence the different exception.
    EXPECT_EQ(Raised([&] { list->Get(64); }), "IndexOutOfRangeException");
    EXPECT_EQ(Raised([&] { FastList<std::int32_t>::New()->Get(0); }), "NullReferenceException");
}

// Repeated Add is the reference and AddRange must match it in capacity as well as contents. For
// example, 30 + 100 = 130 elements pass 32, 64 and 128 slots and end at 256, not at an exact fit.
TEST(FastListTest, AddingARunGrowsAsAddingEachItemDoes)
{
    std::vector<std::int32_t> run(100);
    for (std::int32_t i = 0; i < 100; ++i)
        run[std::size_t(i)] = i;
    // A quad's four values take their own copy: into a fresh list, a list
    // they exactly fill, one they overflow by a few, and one just grown.
    for (std::int32_t length : {100, 4})
    {
        // With four values, 28 ends exactly at 32 slots, 30 ends at 34 and needs 64, and 32 starts
        // from a full list.
        for (std::int32_t before : {0, 5, 28, 30, 32})
        {
            auto one = FastList<std::int32_t>::New();
            auto bulk = FastList<std::int32_t>::New();
            for (std::int32_t i = 0; i < before; ++i)
            {
                // Negated values differ from the run's, so earlier elements that were lost or
                // overwritten while growing show up in the comparison.
                one->Add(-i);
                bulk->Add(-i);
            }
            for (std::int32_t i = 0; i < length; ++i)
                one->Add(run[std::size_t(i)]);
            bulk->AddRange(run.data(), length);
            EXPECT_EQ(bulk->Capacity(), one->Capacity()) << length << " after " << before;
            EXPECT_EQ(Contents(bulk), Contents(one)) << length << " after " << before;
        }
    }
    auto empty = FastList<std::int32_t>::New();
    empty->AddRange(run.data(), 0);
    EXPECT_TRUE(empty->buffer.IsNull()) << "nothing added, nothing allocated";
}

TEST(FastListTest, InsertOutOfRangeAppendsAndAFullListGrowsFirst)
{
    auto list = Ints({1, 2, 3});
    list->Insert(1, 9);
    // An index equal to size is the ordinary append; -1 and size + 5 then end up in the same
    // place, each after the value before it.
    list->Insert(list->size, 10);
    list->Insert(-1, 11);
    list->Insert(list->size + 5, 12);
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{1, 9, 2, 3, 10, 11, 12}));

    auto full = FastList<std::int32_t>::New();
    for (std::int32_t i = 0; i < 32; ++i)
        full->Add(i);
    // Index 100 lies far past size 32, so the value goes to slot 32, which exists only after the
    // growth to 64.
    full->Insert(100, 32);
    EXPECT_EQ(full->Capacity(), 64);
    EXPECT_EQ(full->Get(32), 32);
}

TEST(FastListTest, RemovalClearsVacatedSlotsAndIgnoresBadIndices)
{
    auto list = Ints({5, 7, 5, 8});
    EXPECT_TRUE(list->Remove(5));
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{7, 5, 8}));
    // Size is now 3, but Get checks the capacity, so the slot behind the last element can still be
    // read.
    EXPECT_EQ(list->Get(3), 0) << "the vacated last slot";
    EXPECT_FALSE(list->Remove(42));

    // Size itself is the lowest index that is too high; together with -1 it covers both edges of
    // the valid range.
    list->RemoveAt(list->size);
    list->RemoveAt(-1);
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{7, 5, 8}));
    list->RemoveAt(0);
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{5, 8}));

    EXPECT_EQ(list->Pop(), 8);
    EXPECT_EQ(list->Get(1), 0);
    auto empty = FastList<std::int32_t>::New();
    // An empty list hands back the default value, and size must stay 0 rather than drop to -1.
    EXPECT_EQ(empty->Pop(), 0);
    EXPECT_EQ(empty->size, 0);
    EXPECT_FALSE(empty->Remove(1));
}

TEST(FastListTest, ClearKeepsStorageAndToArraySharesTheBuffer)
{
    auto list = Ints({4, 5, 6, 7, 8});
    list->Clear();
    EXPECT_EQ(list->size, 0);
    EXPECT_EQ(list->Get(0), 4) << "Clear writes nothing into the buffer";

    auto empty = FastList<std::int32_t>::New();
    empty->Add(1);
    empty->Clear();
    // The list had a 32-slot buffer after Add and Clear; ToArray with size 0 drops it and returns
    // null instead of an empty array.
    EXPECT_TRUE(empty->ToArray().IsNull());
    EXPECT_TRUE(empty->buffer.IsNull());

    auto exact = FastList<std::int32_t>::New();
    for (std::int32_t i = 0; i < 32; ++i)
        exact->Add(i);
    const auto shared = exact->ToArray();
    // All 32 slots are in use, so nothing needs trimming and the caller gets the list's own
    // buffer. A later Set is therefore visible through the array.
    EXPECT_EQ(shared.Get(), exact->buffer.Get());
    exact->Set(3, 99);
    EXPECT_EQ(shared[3], 99);

    auto partial = Ints({1, 2});
    const auto trimmed = partial->ToArray();
    EXPECT_EQ(trimmed.Length(), 2);
    // Two elements in 32 slots are trimmed to a new length of 2, and the list adopts that array as
    // its buffer, so sharing holds here too.
    EXPECT_EQ(partial->buffer.Get(), trimmed.Get());

    partial->Release();
    EXPECT_TRUE(partial->buffer.IsNull());
    EXPECT_EQ(partial->size, 0);
}

TEST(FastListTest, SortIsStableAndLeavesShortListsAlone)
{
    // Pairs sorted by x; y tells equal ones apart.
    using OrvanEngine::Vector2;
    auto pairs = FastList<Vector2>::New();
    for (const Vector2 p : {Vector2(2, 'a'), Vector2(1, 'b'), Vector2(2, 'c'), Vector2(1, 'd')})
        pairs->Add(p);
    // The difference is cut to an integer, which is enough because the x values are whole numbers.
    pairs->Sort([](Vector2 left, Vector2 right) { return std::int32_t(left.x - right.x); });
    std::string order;
    for (const Vector2& p : Contents(pairs))
        order += std::to_string(std::int32_t(p.x)) + char(p.y);
    EXPECT_EQ(order, "1b1d2a2c");

    // A longer case against the library's stable sort.
    auto ints = FastList<std::int32_t>::New();
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < 50; ++i)
    {
        // 37 leaves 4 when divided by 11, so the values run 0, 4, 8, 1, 5 and so on, repeating
        // after eleven steps. Fifty of them give an unsorted input with many duplicates.
        const std::int32_t v = (i * 37) % 11;
        ints->Add(v);
        expected.push_back(v);
    }
    ints->Sort([](std::int32_t a, std::int32_t b) { return a - b; });
    std::stable_sort(expected.begin(), expected.end());
    EXPECT_EQ(Contents(ints), expected);

    std::int32_t calls = 0;
    auto one = Ints({3});
    one->Sort([&](std::int32_t, std::int32_t) { return ++calls; });
    FastList<std::int32_t>::New()->Sort([&](std::int32_t, std::int32_t) { return ++calls; });
    EXPECT_EQ(calls, 0);

    // An absent function fails only when there is something to compare.
    const FastList<std::int32_t>::OrderFunc none = nullptr;
    // The list holds one element, so there is no pair to compare and the null function is not
    // called.
    EXPECT_EQ(Raised([&] { one->Sort(none); }), "<nothing raised>");
    EXPECT_EQ(Raised([&] { Ints({2, 1})->Sort(none); }), "NullReferenceException");
}

TEST(FastListTest, EnumeratorRereadsTheListOnEveryAdvance)
{
    auto list = Ints({1, 2, 3});
    auto it = list->Enumerate();
    std::vector<std::int32_t> seen;
    while (it.MoveNext())
    {
        seen.push_back(it.Current());
        // Adding during the loop raises no error, and the new 4 is still visited because size is
        // read again on each advance.
        if (it.Current() == 2)
            list->Add(4);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_FALSE(it.MoveNext());

    auto none = FastList<std::int32_t>::New()->Enumerate();
    EXPECT_FALSE(none.MoveNext());
    EXPECT_EQ(Raised([&] { none.Reset(); }), "NotSupportedException");
}

TEST(FastListTest, EqualityFollowsTheElementType)
{
    auto floats = FastList<float>::New();
    floats->Add(1.0f);
    floats->Add(std::numeric_limits<float>::quiet_NaN());
    // NaN is unequal to itself under ==, so finding it shows that the list uses another comparison
    // for floats.
    EXPECT_TRUE(floats->Contains(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(floats->IndexOf(std::numeric_limits<float>::quiet_NaN()), 1);

    auto vectors = FastList<Vector3>::New();
    vectors->Add(Vector3(1.0f, 1.0f, 1.0f));
    const Vector3 near(1.0f, 1.0f, 1.000001f);
    // Makes sure the sample is close enough for the vector's tolerant operator; otherwise the next
    // check would not tell exact from approximate comparison.
    ASSERT_TRUE(Vector3::op_Equality(near, Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_FALSE(vectors->Contains(near));
    EXPECT_TRUE(vectors->Contains(Vector3(1.0f, 1.0f, 1.0f)));

    // Texts compare by content; an absent entry fails Contains but not
    // Remove.
    auto texts = FastList<Scripting::StringRef>::New();
    texts->Add(nullptr);
    texts->Add(Scripting::NewString("a"));
    // The null entry sits at index 0, so the search meets it before it reaches "a".
    EXPECT_EQ(Raised([&] { texts->Contains(Scripting::NewString("a")); }), "NullReferenceException");
    // Steps over the null at index 0 and matches "a" by content, since the argument is a newly
    // made string. The null left behind then matches a null argument.
    EXPECT_TRUE(texts->Remove(Scripting::NewString("a")));
    EXPECT_TRUE(texts->Remove(nullptr));
    EXPECT_EQ(texts->size, 0);
}
