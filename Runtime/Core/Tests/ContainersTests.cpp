/*
 * Checks containers and allocation helpers for where their memory comes from, how it is laid out
 * and whether it is returned. Tests built on the fixture register a recording allocator as a
 * custom label, run a container or helper under that label and then read the allocator's counters
 * and live blocks. The remaining tests use built-in labels or feed a grid from an in-memory
 * stream. Containers are put in inner scopes where their destruction has to happen before the
 * counters are read.
 */
#include "Runtime/Core/Containers/AlignedByteBuffer.h"
#include "Runtime/Core/Containers/GIDataGrid.h"
#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Containers/SingleBlockAllocation.h"
#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Memory/BaseAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// Records every block it hands out, so a test can see which label an
// allocation went to, at which alignment, and that it came back.
class RecordingAllocator : public BaseAllocator
{
public:
    RecordingAllocator() : BaseAllocator("RecordingAllocator") {}

    void* Allocate(std::size_t size, int alignment) override
    {
        const std::size_t a = std::size_t(alignment);
        // std::aligned_alloc expects a size that is a multiple of the alignment, so the size is
        // rounded up, and one more unit keeps it above zero. For 7 bytes at alignment 16 this
        // gives 16 + 16 = 32; for 0 bytes it gives 16.
        void* p = std::aligned_alloc(a, (size + a - 1) / a * a + a);
        // The map keeps the requested size, not the padded one, so GetPtrSize reports what the
        // caller asked for.
        m_Blocks[p] = size;
        ++allocations;
        alignments.push_back(alignment);
        return p;
    }
    void* Reallocate(void* ptr, std::size_t size, int alignment) override
    {
        // Moves the block by allocating anew and freeing the old one, so a reallocation counts as
        // one allocation and, for a non-null pointer, one free.
        void* p = Allocate(size, alignment);
        if (ptr != nullptr)
        {
            // The old size must be read before Deallocate erases it. Taking the smaller size keeps
            // the copy inside both blocks when shrinking or growing.
            std::memcpy(p, ptr, std::min(size, m_Blocks[ptr]));
            Deallocate(ptr);
        }
        return p;
    }
    void Deallocate(void* ptr) override
    {
        // Only an address that was handed out and is still live counts as a free. Tests rely on
        // this to show that a block came back by its exact start address. Null is not counted, and
        // std::free ignores it.
        if (m_Blocks.erase(ptr) == 1)
            ++frees;
        std::free(ptr);
    }
    bool Contains(const void* ptr) override { return m_Blocks.count(const_cast<void*>(ptr)) != 0; }
    std::size_t GetPtrSize(const void* ptr) override { return m_Blocks.at(const_cast<void*>(ptr)); }

    std::size_t LiveBlocks() const { return m_Blocks.size(); }

    int allocations = 0;
    int frees = 0;
    std::vector<int> alignments;

private:
    std::map<void*, std::size_t> m_Blocks;
};

// A custom label routed to a recording allocator for the test's duration.
class RecordedLabel : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Label = GetMemoryManager()->AddCustomAllocator(&m_Allocator);
        // A negative label means no slot was obtained, so the test is skipped instead of failing.
        if (m_Label < 0)
            GTEST_SKIP() << "custom allocator slots are not available";
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip in SetUp, hence the check. The label is
        // removed here, while the allocator member it refers to still exists.
        if (m_Label >= 0)
            GetMemoryManager()->RemoveCustomAllocator(m_Label);
    }

    RecordingAllocator m_Allocator;
    MemoryLabel m_Label = -1;
};

// Counts destructor runs outside the objects, since a destroyed object can't be asked. It is
// shared by both record types, so the test resets it first.
int g_SharedDestroyed = 0;

struct SharedRecord : ThreadSharedObject
{
    ~SharedRecord() override { ++g_SharedDestroyed; }
    int payload = 42;
};

// A base in front of ThreadSharedObject moves it away from the block start.
struct Other
{
    virtual ~Other() = default;
    double value = 0;
};

// The order of the bases matters: Other holds data and comes first, so the ThreadSharedObject part
// starts at a non-zero offset.
struct OffsetRecord : Other, ThreadSharedObject
{
    ~OffsetRecord() override { ++g_SharedDestroyed; }
};
}

TEST_F(RecordedLabel, ThreadSharedObjectFreedByTheLastRelease)
{
    g_SharedDestroyed = 0;
    // A new object starts with one reference, which belongs to the creator and needs its own
    // Release.
    SharedRecord* record = NewThreadSharedObject<SharedRecord>(m_Label);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetRefCount(), 1);

    record->AddRef();
    record->Release(m_Label);  // from 2: alive
    EXPECT_EQ(g_SharedDestroyed, 0);
    EXPECT_EQ(record->GetRefCount(), 1);
    EXPECT_EQ(record->payload, 42);

    record->Release(m_Label);  // from 1: destroyed and freed
    EXPECT_EQ(g_SharedDestroyed, 1);
    EXPECT_EQ(m_Allocator.LiveBlocks(), 0u);

    OffsetRecord* offset = NewThreadSharedObject<OffsetRecord>(m_Label);
    const ThreadSharedObject* base = offset;
    // Both sides are cast to void pointers to compare raw addresses. Comparing the typed pointers
    // would convert the derived one to its base and find them equal.
    EXPECT_NE(static_cast<const void*>(base), static_cast<const void*>(offset));
    // Releasing through the base must still run the full destructor and give the allocator the
    // start of the block, not the address of the base. The count of 2 frees below proves it, as an
    // inner address would not be counted.
    base->Release(m_Label);
    EXPECT_EQ(g_SharedDestroyed, 2);
    EXPECT_EQ(m_Allocator.frees, 2);
    EXPECT_EQ(m_Allocator.LiveBlocks(), 0u);
}

TEST_F(RecordedLabel, LabelledContainersAllocateUnderTheirLabel)
{
    {
        LabelledVector<int> vector{LabelledStlAllocator<int>(m_Label)};
        vector.assign(100, 7);
        LabelledMap<int, int> map{LabelledStlAllocator<std::pair<const int, int>>(m_Label)};
        map[1] = 2;
        LabelledStdString<> text("a standard string long enough for the heap", LabelledStlAllocator<char>(m_Label));
        // At least one allocation each for the vector's buffer, the map's node and the string's
        // text, which is too long to be stored inline.
        EXPECT_GE(m_Allocator.allocations, 3);
        for (int alignment : m_Allocator.alignments)
            EXPECT_GE(alignment, 16);
    }
    EXPECT_EQ(m_Allocator.LiveBlocks(), 0u);
    EXPECT_EQ(m_Allocator.frees, m_Allocator.allocations);

    // Arrays and strings also allocate under their label and free it all.
    {
        dynamic_array<int> array(m_Label);
        // Pushing one element at a time forces repeated growth, so buffers that are replaced along
        // the way have to be returned too.
        for (int i = 0; i < 100; ++i)
            array.push_back(i);
        LabelledString s("more than seven characters", m_Label);
        s.append(" and then some");
    }
    EXPECT_EQ(m_Allocator.LiveBlocks(), 0u);
}

TEST(LabelledContainers, DefaultLabelIsStl)
{
    LabelledVector<int> vector;
    EXPECT_EQ(vector.get_allocator().GetLabel(), kMemSTL);
    LabelledSet<int, kMemTempAlloc> set;
    EXPECT_EQ(set.get_allocator().GetLabel(), kMemTempAlloc);
    // Allocators with different labels must compare unequal, because standard containers take
    // equality to mean that one may free the other's memory.
    EXPECT_NE(LabelledStlAllocator<int>(kMemFile), LabelledStlAllocator<int>(kMemSTL));
}

TEST_F(RecordedLabel, SingleBlockPlacesRecordAndArraysInOneAllocation)
{
    struct Record
    {
        std::int32_t count;
        float* floats;        // alignment 4
        double* doubles;      // alignment 8
        std::uint8_t* bytes;  // placed at alignment 16
    };
    Record* record = nullptr;
    SingleBlockAllocation plan;
    // An empty plan already reports alignment 4; entries can only raise it.
    EXPECT_EQ(plan.GetLargestAlignment(), 4);
    // The returned index, 0, is what the following calls name as their parent.
    EXPECT_EQ(plan.Add(&record, 1), 0);
    plan.AddInParent<float>(0, offsetof(Record, floats), 3);
    plan.AddInParent<double>(0, offsetof(Record, doubles), 5);
    // With a parent given, the destination is an offset inside that parent's record, cast to a
    // pointer, since the record has no address until Commit.
    plan.Add(reinterpret_cast<void*>(offsetof(Record, bytes)), 0, 7, 1, 16);

    // 32 record bytes (offset 0), 12 float bytes (32), 40 double bytes (48),
    // 7 bytes (96).
    static_assert(sizeof(Record) == 32);
    // Each entry starts at the previous end rounded up to its own alignment: 32 + 12 = 44 becomes
    // 48 for the doubles, and 48 + 40 = 88 becomes 96 for alignment 16.
    const std::uint64_t kOffsets[] = {0, 32, 48, 96};
    for (int i = 0; i < plan.GetEntryCount(); ++i)
        EXPECT_EQ(plan.GetEntry(i).offset, kOffsets[i]) << i;
    // 96 + 7 = 103, so the total is not padded at the end.
    EXPECT_EQ(plan.GetTotalSize(), 103u);
    EXPECT_EQ(plan.GetLargestAlignment(), 16);

    // Commit makes the single allocation and then fills in the destinations: first the local
    // record pointer, and inside the block the three array pointers.
    void* block = plan.Commit(m_Label);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(m_Allocator.allocations, 1);
    EXPECT_EQ(m_Allocator.alignments.back(), 16);
    EXPECT_EQ(static_cast<void*>(record), block);
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    EXPECT_EQ(address(record->floats), address(block) + 32);
    EXPECT_EQ(address(record->doubles), address(block) + 48);
    EXPECT_EQ(address(record->bytes), address(block) + 96);
    EXPECT_EQ(address(record->bytes) % 16, 0u);
    EXPECT_EQ(address(record->doubles) % 8, 0u);
    // One free is enough, because the arrays lie inside the record's block and must not be freed
    // separately.
    LabelledFree(block, m_Label);
}

TEST(SingleBlockAllocation, RefusesEntriesBeyondThirtyTwo)
{
    SingleBlockAllocation plan;
    void* destinations[33] = {};
    // A parent of -1 marks an entry without a parent, so its destination is an ordinary address.
    for (int i = 0; i < SingleBlockAllocation::kMaxEntries; ++i)
        EXPECT_EQ(plan.Add(&destinations[i], -1, 1, 4, 4), i);
    EXPECT_EQ(plan.Add(&destinations[32], -1, 1, 4, 4), -1);
    // 32 entries of 4 bytes make 128; the refused one adds nothing.
    EXPECT_EQ(plan.GetTotalSize(), 128u);
}

TEST(AlignedByteBuffer, CopyTakesCapacitySizeAndUserValue)
{
    AlignedByteBuffer buffer;
    const char text[] = "command bytes";
    buffer.Append(text, sizeof(text));
    buffer.Reserve(200);
    buffer.SetUserValue(0x1234);

    AlignedByteBuffer copy(buffer);
    // The copy takes the reserved 200 bytes, not just the 14 in use (13 characters and the
    // terminator).
    EXPECT_EQ(copy.capacity(), 200u);
    EXPECT_EQ(copy.size(), sizeof(text));
    EXPECT_EQ(copy.GetUserValue(), 0x1234u);
    EXPECT_NE(copy.data(), buffer.data());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.data()) % 64, 0u);
    EXPECT_EQ(std::memcmp(copy.data(), text, sizeof(text)), 0);

    AlignedByteBuffer empty;
    // Assigning an empty buffer drops the old storage instead of keeping its capacity for reuse.
    copy = empty;
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.capacity(), 0u);
}

namespace
{
// A stream over bytes that reads whole 4-byte elements, like the GI file
// stream.
struct ByteStream
{
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;

    std::size_t Read(void* destination, std::size_t elementSize, std::size_t count)
    {
        // Integer division leaves out a partial element at the end. With 6 bytes left and 4-byte
        // elements, one is read and 2 bytes stay unread.
        const std::size_t available = (bytes.size() - position) / elementSize;
        const std::size_t n = count < available ? count : available;
        std::memcpy(destination, bytes.data() + position, n * elementSize);
        position += n * elementSize;
        return n;
    }

    void Put(std::uint32_t value)
    {
        // Writes the lowest byte first, which matches the memcpy in Read on a little-endian
        // machine.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    }
};
}

TEST(GIDataGrid, ReadsDimensionsThenValues)
{
    struct Case
    {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        int valuesWritten;
        bool expected;
        bool keepsOldValues;
    };
    // An empty or negative dimension with a non-positive product succeeds without touching the
    // values. Two negatives multiply to a positive count, -2 * -2 = 4, yet must be refused even
    // though four values follow.
    const Case kCases[] = {
        {"full grid", 2, 3, 6, true, false},
        {"zero width", 0, 5, 0, true, true},
        {"negative height", 4, -1, 0, true, true},
        {"short values", 2, 2, 3, false, false},
        {"both negative", -2, -2, 4, false, true},
    };
    for (const Case& c : kCases)
    {
        GIDataGrid* grid = GIDataGrid::Create(1, 1);
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->values, nullptr);
        grid->values[0] = 0xdeadbeef;
        // Keeping the pointer as well as the marker value shows that the buffer was neither
        // replaced nor overwritten.
        std::uint32_t* oldValues = grid->values;

        ByteStream stream;
        stream.Put(std::uint32_t(c.width));
        stream.Put(std::uint32_t(c.height));
        for (int i = 0; i < c.valuesWritten; ++i)
            stream.Put(100 + i);

        EXPECT_EQ(grid->Read(stream), c.expected) << c.name;
        // The dimensions are stored even when Read fails or keeps the old values, so after such a
        // read they need not describe the buffer.
        EXPECT_EQ(grid->width, c.width) << c.name;
        EXPECT_EQ(grid->height, c.height) << c.name;
        if (c.keepsOldValues)
        {
            EXPECT_EQ(grid->values, oldValues) << c.name;
            EXPECT_EQ(grid->values[0], 0xdeadbeef) << c.name;
        }
        else if (c.expected)
        {
            for (int i = 0; i < c.width * c.height; ++i)
                EXPECT_EQ(grid->values[i], std::uint32_t(100 + i)) << c.name;
        }
        GIDataGrid::Destroy(grid);
    }

    // A stream that ends inside the dimensions.
    GIDataGrid* grid = GIDataGrid::Create(0, 0);
    EXPECT_EQ(grid->values, nullptr);
    ByteStream shortStream;
    // Supplies the first of the two dimensions only, so Read must report failure.
    shortStream.Put(3);
    EXPECT_FALSE(grid->Read(shortStream));
    GIDataGrid::Destroy(grid);
}
