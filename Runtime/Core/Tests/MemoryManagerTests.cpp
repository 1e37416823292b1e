// The memory manager as the engine sees it: labels, routing, ownership,
// reallocation across allocators and the out-of-memory report. The test main
// has started the main thread's memory, as the player's start-up does.

#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string NameOf(BaseAllocator* allocator)
{
    // A missing allocator becomes the text "(none)", so an expected absence can be compared like
    // any other name and nothing is called through null.
    return allocator ? allocator->GetName() : "(none)";
}

BaseAllocator* Allocator(MemoryLabel label)
{
    return GetMemoryManager()->GetAllocator(label);
}

// Byte i becomes seed + i * 7 modulo 256: seed 11 gives 11, 18, 25 and so on. Because 7 is odd,
// the pattern repeats only after 256 bytes, so most misplaced copies show up in Holds.
void Fill(void* ptr, std::size_t size, unsigned seed)
{
    unsigned char* p = static_cast<unsigned char*>(ptr);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}

// Checks the pattern Fill wrote, so the seed must be the same one. The size may be smaller than
// what was filled, which is how the tests check only the bytes that a reallocation has to
// preserve.
bool Holds(const void* ptr, std::size_t size, unsigned seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

// Collects everything printed on the console while it lives, and every log
// entry (through the log capture, which also keeps the console stream quiet).
class ConsoleAndLogCapture
{
public:
    ConsoleAndLogCapture()
    {
        // The text is static and shared by all instances, so each capture starts by emptying it.
        // Two captures alive at once would mix their output; the tests keep one at a time.
        s_Text.clear();
        // The current hook has to be read before it is replaced, otherwise the destructor would
        // have nothing to restore.
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    // This body runs before the members are destroyed, so the console hook is put back while the
    // log capture is still active.
    ~ConsoleAndLogCapture() { SetConsoleHook(m_Previous); }

    const std::string& Console() const { return s_Text; }
    ScopedLogCapture& Log() { return m_Log; }

private:
    // The hook is a plain function without an instance, which is why it appends to static text.
    // Output longer than 39999 characters in one call is cut off by vsnprintf; the large buffer
    // leaves room for a whole memory overview.
    static bool Hook(int, const char* format, va_list args)
    {
        char buffer[40000];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }

    static inline std::string s_Text;
    ConsoleHook m_Previous;
    ScopedLogCapture m_Log;
};

// Never serves anything: makes any request under its custom label exhausted.
class RefusingAllocator : public BaseAllocator
{
public:
    RefusingAllocator() : BaseAllocator("Refusing") {}
    void* Allocate(std::size_t, int) override { return nullptr; }
    void* Reallocate(void*, std::size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    // Claims no pointer, so an ownership search can never end at this allocator.
    bool Contains(const void*) override { return false; }
    std::size_t GetPtrSize(const void*) override { return 0; }
};

// A request no system heap can serve, still far from the size overflow test.
constexpr std::uint64_t kHugeSize = std::uint64_t(1) << 50;
}

TEST(MemoryLabels, NamesFollowTheLabelTable)
{
    struct Case
    {
        MemoryLabel label;
        const char* name;
    };
    // Reserved and negative labels are expected to give an empty string, not null: EXPECT_STREQ
    // treats the two as different.
    const Case cases[] = {
        {kMemTempLabels, "TempLabels"},
        {kMemTempOverflow, "TempOverflow"},
        {kMemNewDelete, "NewDelete"},
        {kMemTexture, "Texture"},
        {kMemFMOD, "FMOD"},
        {kMemBaseObject, "BaseObject"},
        {kMemUTF16String, "UTF16String"},
        {kMemYaml, "Yaml"},
        {kMemReserved105, ""},
        {kMemCADImporter, "CADImporter"},
        {kMemPS3VideoMemory, "PS3VideoMemory"},
        {kMemSpatialMapping, "SpatialMapping"},
        // Above the built-in labels every label is a custom one.
        {kMemFirstCustomLabel, "Custom"},
        {kMemFirstCustomLabel + kMemCustomLabelCount, "Custom"},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetMemoryLabelName(c.label), c.name) << "label " << c.label;
}

TEST(MemoryManager, LabelsAreServedByTheirAllocators)
{
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
    };
    const Case cases[] = {
        {kMemTempLabels, "ALLOC_DEFAULT"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemDefault, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"},
        {kMemManager, "ALLOC_DEFAULT"},
        // The geometry labels and Texture, but not Particles between them.
        {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},
        {kMemTexture, "ALLOC_GFX"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemWebCam, "ALLOC_DEFAULT"},
        {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemCulling, "ALLOC_DEFAULT"},
        {kMemSpatialMapping, "ALLOC_DEFAULT"},
        // A free custom slot yields no allocator.
        {kMemFirstCustomLabel + kMemCustomLabelCount - 1, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(Allocator(c.label)), c.allocator) << GetMemoryLabelName(c.label);

    // The registration order is the order of the memory overview.
    MemoryManager* manager = GetMemoryManager();
    // Names are collected by index, so both the set of registered allocators and their order are
    // fixed by the comparison. The out-of-memory test relies on the same order for its lines.
    std::vector<std::string> order;
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        order.push_back(manager->GetRegisteredAllocator(i)->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
                                               "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"}));
    // The bootstrap allocator is reachable through its own getter and does not appear among the
    // registered ones above.
    EXPECT_EQ(NameOf(manager->GetBootstrapAllocator()), "ALLOC_FALLBACK");
    EXPECT_TRUE(manager->IsActive());
    EXPECT_FALSE(manager->IsDebugAllocatorMode());
}

TEST(MemoryManager, EveryBlockIsAlignedToAtLeastSixteenBytes)
{
    const MemoryLabel labels[] = {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemTexture, kMemBaseObject};
    struct Case
    {
        int requested;
        std::uintptr_t guaranteed;
    };
    // Alignments below 16 are raised to 16, larger ones are kept as asked. With six labels, six
    // alignments and three sizes this makes 108 allocations.
    const Case cases[] = {{1, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {4096, 4096}};
    for (MemoryLabel label : labels)
    {
        for (const Case& c : cases)
        {
            for (std::uint64_t size : {1u, 24u, 1000u})
            {
                void* p = LabelledAlloc(size, c.requested, label, 0, "", 0);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.guaranteed, 0u)
                    << GetMemoryLabelName(label) << " alignment " << c.requested << " size " << size;
                // Writing every byte makes sure the aligned block really has the requested size
                // available, not just a suitable start address.
                Fill(p, size, 3);
                LabelledFree(p, label);
            }
        }
    }
}

TEST(MemoryManager, ZeroSizesNullPointersAndReallocationEdges)
{
    BaseAllocator* defaultAllocator = Allocator(kMemDefault);
    // Other code in the process may hold blocks of this allocator, so the test compares against a
    // starting count and does not expect zero.
    const int before = defaultAllocator->GetAllocationCount();

    // A request of 0 bytes yields a 1-byte block.
    void* p = LabelledAlloc(0, 16, kMemDefault, 0, "", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(defaultAllocator->GetPtrSize(p), 1u);

    // Reallocating to 0 frees the block and answers null.
    EXPECT_EQ(LabelledRealloc(p, 0, 16, kMemDefault, 0, "", 0), nullptr);
    EXPECT_EQ(defaultAllocator->GetAllocationCount(), before);

    // A null pointer: ignored by the frees, allocated by the reallocation.
    LabelledFree(nullptr, kMemDefault);
    LabelledDelete(nullptr, kMemTexture);
    void* q = LabelledRealloc(nullptr, 40, 16, kMemDefault, 0, "", 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(defaultAllocator->GetPtrSize(q), 40u);
    LabelledFree(q, kMemDefault);
    EXPECT_EQ(defaultAllocator->GetAllocationCount(), before);

    // Calloc clears what it returns.
    unsigned char* zeros = static_cast<unsigned char*>(LabelledCalloc(25, 8, 16, kMemDefault, 0, "", 0));
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(std::count(zeros, zeros + 200, 0), 200);
    LabelledFree(zeros, kMemDefault);
}

TEST(MemoryManager, BlockFreedUnderAnotherLabelIsFreedByItsOwner)
{
    BaseAllocator* gfx = Allocator(kMemTexture);
    BaseAllocator* defaultAllocator = Allocator(kMemDefault);
    // Count and used bytes are both recorded, because a free booked on the wrong allocator would
    // leave at least one of them off.
    const int gfxBefore = gfx->GetAllocationCount();
    const std::uint64_t gfxUsedBefore = gfx->GetUsedBytes();

    void* texture = LabelledAlloc(300, 16, kMemTexture, 0, "", 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(gfx->GetAllocationCount(), gfxBefore + 1);
    EXPECT_FALSE(defaultAllocator->Contains(texture));
    EXPECT_EQ(GetMemoryManager()->FindOwningAllocator(texture), gfx);

    // The label passed here is deliberately wrong. The free has to find the owner by address, so
    // the graphics allocator's figures drop back although the default label was named.
    LabelledFree(texture, kMemDefault);
    EXPECT_EQ(gfx->GetAllocationCount(), gfxBefore);
    EXPECT_EQ(gfx->GetUsedBytes(), gfxUsedBefore);
    // The freed address is only looked up, never read. An allocator has to forget a block once it
    // is released.
    EXPECT_EQ(GetMemoryManager()->FindOwningAllocator(texture), nullptr);
}

TEST(MemoryManager, ReallocationUnderAnotherLabelMovesTheBlock)
{
    BaseAllocator* defaultAllocator = Allocator(kMemDefault);
    BaseAllocator* gfx = Allocator(kMemTexture);
    struct Case
    {
        const char* name;
        std::uint64_t from, to;
    };
    const Case cases[] = {
        {"grow", 64, 1000},
        {"shrink", 1000, 10},
    };
    // Both directions are needed because the copy length differs: growing must keep all 64 old
    // bytes, while shrinking must copy only 10 of the 1000 and not write past the new block.
    for (const Case& c : cases)
    {
        const int defaultBefore = defaultAllocator->GetAllocationCount();
        const int gfxBefore = gfx->GetAllocationCount();
        void* p = LabelledAlloc(c.from, 16, kMemDefault, 0, "", 0);
        ASSERT_NE(p, nullptr);
        Fill(p, c.from, 11);

        // The label belongs to a different allocator than the block, so the call has to allocate
        // there, copy the contents and release the old block. From here on only the returned
        // pointer is valid.
        void* moved = LabelledRealloc(p, c.to, 16, kMemTexture, 0, "", 0);
        ASSERT_NE(moved, nullptr) << c.name;
        EXPECT_EQ(GetMemoryManager()->FindOwningAllocator(moved), gfx) << c.name;
        EXPECT_TRUE(Holds(moved, std::min(c.from, c.to), 11)) << c.name;
        // The default count is back at its start, so the old block was released, and the graphics
        // count is one higher, so exactly one new block exists.
        EXPECT_EQ(defaultAllocator->GetAllocationCount(), defaultBefore) << c.name;
        EXPECT_EQ(gfx->GetAllocationCount(), gfxBefore + 1) << c.name;
        LabelledFree(moved, kMemTexture);
    }

    // Under its own label the block stays with its allocator and keeps its bytes.
    void* p = LabelledAlloc(100, 16, kMemDefault, 0, "", 0);
    Fill(p, 100, 5);
    // The contents are checked only for the first 100 bytes, since the bytes gained by growing to
    // 5000 have no defined value.
    void* grown = LabelledRealloc(p, 5000, 16, kMemDefault, 0, "", 0);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(defaultAllocator->Contains(grown));
    EXPECT_EQ(defaultAllocator->GetPtrSize(grown), 5000u);
    EXPECT_TRUE(Holds(grown, 100, 5));
    LabelledFree(grown, kMemDefault);
}

TEST(MemoryManager, PointerNoAllocatorOwnsIsReportedAndLeftAlone)
{
    // A stack address and an address inside a live block: handing either to
    // the system heap would corrupt it.
    alignas(16) char local[64] = {};
    // The block stays live during the loop, so block + 32 is a valid address that is not the start
    // of any allocation. Ownership is answered for block starts, not for addresses within them.
    char* block = static_cast<char*>(LabelledAlloc(256, 16, kMemDefault, 0, "", 0));
    ConsoleAndLogCapture capture;
    for (void* foreign : {static_cast<void*>(local), static_cast<void*>(block + 32)})
    {
        // Without clearing, the message logged for the stack address would also satisfy the check
        // for the address inside the block.
        capture.Log().Clear();
        EXPECT_EQ(GetMemoryManager()->FindOwningAllocator(foreign), nullptr);
        LabelledFree(foreign, kMemDefault);
        LabelledFree(foreign, kMemNewDelete);
        EXPECT_TRUE(capture.Log().Contains("belongs to no allocator; it is not freed"));
        // Without an owner there is no size to copy: the move is refused.
        EXPECT_EQ(LabelledRealloc(foreign, 10, 16, kMemTexture, 0, "", 0), nullptr);
    }
    // The block must have survived all the refused calls on its interior address; it is then
    // released through its real start.
    EXPECT_TRUE(Allocator(kMemDefault)->Contains(block));
    LabelledFree(block, kMemDefault);
}

TEST(MemoryManager, OutOfMemoryReportNamesTheRequestAndEveryAllocator)
{
    ConsoleAndLogCapture capture;
    void* p = LabelledAlloc(kHugeSize, 32, kMemTexture, 0, "TextureUpload.cpp", 42);
    EXPECT_EQ(p, nullptr);

    const std::string expectedHead = "Could not allocate memory: System out of memory!\n"
                                     "Trying to allocate: 1125899906842624B with 32 alignment. MemoryLabel: Texture\n"
                                     "Allocation happend at: Line:42 in TextureUpload.cpp\n"
                                     "Memory overview\n\n";
    const std::string& console = capture.Console();
    // Only the start of the text is compared, because the figures after it vary from run to run.
    // This has to be an assertion: the walk below starts directly behind the head.
    ASSERT_EQ(console.compare(0, expectedHead.size(), expectedHead), 0) << console;

    // One line per registered allocator, in registration order.
    std::size_t position = expectedHead.size();
    for (const char* name : {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER",
                             "ALLOC_TEMP_THREAD"})
    {
        std::string lineStart = std::string("[ ") + name + " ] used: ";
        ASSERT_EQ(console.compare(position, lineStart.size(), lineStart), 0) << name << "\n" << console;
        // The line ending is a space and a newline, so adding 2 to its position lands on the first
        // character of the next allocator's line. An allocator missing or out of order makes the
        // next comparison fail.
        position = console.find(" \n", position) + 2;
    }
    // This whole line can be compared, as the new and delete allocator reports zero for all three
    // figures. The per-thread allocator's figures vary, so only its beginning is looked for.
    EXPECT_NE(console.find("[ IOS new_delete ] used: 0B | peak: 0B | reserved: 0B \n"), std::string::npos);
    EXPECT_NE(console.find("[ ALLOC_TEMP_THREAD ] used: "), std::string::npos);

    // The same text is logged once, as an error.
    std::vector<ScopedLogCapture::Entry> entries = capture.Log().GetEntries();
    // The count is asserted before entries[0] is read, and it also rules out a second log entry
    // for the same failure.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_EQ(entries[0].message.compare(0, expectedHead.size(), expectedHead), 0);
}

TEST(MemoryManager, OutOfMemoryUnderACustomLabelSaysCustom)
{
    // Declared outside the capture's scope because the manager keeps using its address until the
    // label is removed.
    RefusingAllocator refusing;
    MemoryLabel label = GetMemoryManager()->AddCustomAllocator(&refusing);
    ASSERT_GE(label, kMemFirstCustomLabel);
    EXPECT_EQ(GetMemoryManager()->GetAllocator(label), &refusing);
    {
        ConsoleAndLogCapture capture;
        // 64 bytes would fit in any heap, so the null answer shows that the manager does not fall
        // back to another allocator when a custom one refuses.
        EXPECT_EQ(LabelledAlloc(64, 16, label, 0, "", 7), nullptr);
        EXPECT_NE(capture.Console().find("Trying to allocate: 64B with 16 alignment. MemoryLabel: Custom\n"), std::string::npos)
            << capture.Console();
    }
    // The slot has to be given back before the allocator goes out of scope. The test that fills
    // all custom slots also counts on finding every one free.
    GetMemoryManager()->RemoveCustomAllocator(label);
    EXPECT_EQ(GetMemoryManager()->GetAllocator(label), nullptr);
}

TEST(MemoryManager, ReturnNullOnFailureIsSilent)
{
    ConsoleAndLogCapture capture;
    // The same huge request without this option produces the full report, as the out-of-memory
    // test shows.
    EXPECT_EQ(LabelledAlloc(kHugeSize, 16, kMemDefault, kAllocReturnNullOnFailure, "", 0), nullptr);
    void* p = LabelledAlloc(64, 16, kMemDefault, 0, "", 0);
    Fill(p, 64, 1);
    // A failed move keeps the old block as it was.
    EXPECT_EQ(LabelledRealloc(p, kHugeSize, 16, kMemDefault, kAllocReturnNullOnFailure, "", 0), nullptr);
    // The label differs from the block's owner, so this takes the path that allocates elsewhere
    // first. The old block may be released only after that allocation succeeds, which the pattern
    // check below confirms.
    EXPECT_EQ(LabelledRealloc(p, kHugeSize, 16, kMemTexture, kAllocReturnNullOnFailure, "", 0), nullptr);
    EXPECT_TRUE(Holds(p, 64, 1));
    EXPECT_TRUE(Allocator(kMemDefault)->Contains(p));
    LabelledFree(p, kMemDefault);
    EXPECT_EQ(capture.Console(), "");
    EXPECT_TRUE(capture.Log().GetEntries().empty());
}

TEST(MemoryManager, SizesNearTheTopOfTheRangeOverflow)
{
    struct Case
    {
        const char* name;
        int options;
        LogType type;
    };
    // The option does not silence an overflow as it does exhaustion: the message is still logged,
    // only as a warning instead of an error.
    const Case cases[] = {
        {"reported", 0, LogType::Error},
        {"quiet", kAllocReturnNullOnFailure, LogType::Warning},
    };
    for (const Case& c : cases)
    {
        ConsoleAndLogCapture capture;
        // The size is 2^64 - 101. It fits the type, but adding alignment and bookkeeping to it can
        // wrap round to a small number, so it must be refused before any heap is asked.
        EXPECT_EQ(LabelledAlloc(~std::uint64_t(0) - 100, 16, kMemDefault, c.options, "", 0), nullptr) << c.name;
        std::vector<ScopedLogCapture::Entry> entries = capture.Log().GetEntries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].message, "Overflow in memory allocator.") << c.name;
        EXPECT_EQ(entries[0].type, c.type) << c.name;
    }

    ConsoleAndLogCapture capture;
    // 2^33 times 2^33 is 2^66, which is 0 in 64 bits. Multiplying unchecked would turn this into a
    // tiny request that succeeds, so the product itself has to be tested.
    EXPECT_EQ(LabelledCalloc(std::uint64_t(1) << 33, std::uint64_t(1) << 33, 16, kMemDefault, 0, "", 0), nullptr);
    EXPECT_TRUE(capture.Log().Contains("Overflow in memory allocator."));
}

TEST(MemoryManager, CustomSlotsAreTakenAndGivenBack)
{
    MemoryManager* manager = GetMemoryManager();
    // The vector gets its full size at once and never grows, so the addresses registered with the
    // manager stay valid.
    std::vector<RefusingAllocator> allocators(kMemCustomLabelCount);
    std::vector<MemoryLabel> labels;
    for (RefusingAllocator& allocator : allocators)
    {
        MemoryLabel label = manager->AddCustomAllocator(&allocator);
        // A negative label means no slot was free; stopping here leaves the shortfall to the size
        // check below.
        if (label < 0)
            break;
        labels.push_back(label);
    }
    // Every slot, then no more.
    ASSERT_EQ(labels.size(), std::size_t(kMemCustomLabelCount));
    RefusingAllocator extra;
    EXPECT_EQ(manager->AddCustomAllocator(&extra), -1);

    // A returned slot is the next one taken.
    manager->RemoveCustomAllocator(labels[100]);
    EXPECT_EQ(manager->GetAllocator(labels[100]), nullptr);
    // The extra allocator now sits under labels[100], so the closing loop over labels releases it
    // together with the others.
    EXPECT_EQ(manager->AddCustomAllocator(&extra), labels[100]);
    EXPECT_EQ(manager->GetAllocator(labels[100]), &extra);

    // All slots are emptied while the allocators still exist, so the manager keeps no pointer to a
    // destroyed object.
    for (MemoryLabel label : labels)
        manager->RemoveCustomAllocator(label);
    for (MemoryLabel label : labels)
        EXPECT_EQ(manager->GetAllocator(label), nullptr);
}

TEST(MemoryManager, TempAllocUsesTheCallingThreadsStack)
{
    // The cast is valid only because this label is served by the per-thread stack allocator.
    auto* threadTemp = static_cast<TLSAllocator<StackAllocator>*>(Allocator(kMemTempAlloc));
    StackAllocator* mainStack = threadTemp->GetCurrentStack();
    ASSERT_NE(mainStack, nullptr);
    EXPECT_EQ(mainStack->GetBlockSize(), MemoryManager::kMainThreadStackSize);
    EXPECT_EQ(mainStack->GetOverflowLabel(), kMemTempJobAlloc);

    // This block is held until the end of the test, so the main stack is in use while the other
    // threads create and destroy theirs.
    void* onMain = LabelledAlloc(128, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_TRUE(mainStack->InBlock(onMain));
    EXPECT_EQ(threadTemp->GetPtrSize(onMain), 128u);

    // Past the main stack's block the request goes to TempJobAlloc; its size
    // is still known through the stack.
    void* beyond = LabelledAlloc(MemoryManager::kMainThreadStackSize + 16, 16, kMemTempAlloc, 0, "", 0);
    ASSERT_NE(beyond, nullptr);
    EXPECT_FALSE(mainStack->InBlock(beyond));
    EXPECT_EQ(threadTemp->GetPtrSize(beyond), MemoryManager::kMainThreadStackSize + 16);
    // The block lives in another allocator but is freed under the label it was requested with. The
    // stack passes the free on and takes the size off its overflow count.
    LabelledFree(beyond, kMemTempAlloc);
    EXPECT_EQ(mainStack->GetOverflowBytes(), 0u);

    // A thread that never started memory has no stack: TempOverflow serves it.
    BaseAllocator* defaultAllocator = Allocator(kMemDefault);
    // Joining at once keeps the captured locals alive and the steps in order. A failed assertion
    // inside leaves only the lambda, not the test.
    std::thread([&] {
        EXPECT_FALSE(threadTemp->IsActiveOnThread());
        void* p = LabelledAlloc(128, 16, kMemTempAlloc, 0, "", 0);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(defaultAllocator->Contains(p));
        void* grown = LabelledRealloc(p, 4000, 16, kMemTempAlloc, 0, "", 0);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(defaultAllocator->Contains(grown));
        LabelledFree(grown, kMemTempAlloc);
        EXPECT_FALSE(defaultAllocator->Contains(grown));
    }).join();

    // A started thread gets a stack of its own, overflowing to TempOverflow,
    // and EndThread destroys it.
    std::thread([&] {
        GetMemoryManager()->StartThread(65536);
        StackAllocator* stack = threadTemp->GetCurrentStack();
        ASSERT_NE(stack, nullptr);
        EXPECT_NE(stack, mainStack);
        EXPECT_EQ(stack->GetBlockSize(), 65536u);
        EXPECT_EQ(stack->GetOverflowLabel(), kMemTempOverflow);
        void* p = LabelledAlloc(256, 16, kMemTempAlloc, 0, "", 0);
        EXPECT_TRUE(stack->InBlock(p));
        // The manager names the per-thread allocator as owner, not the individual stack behind it.
        EXPECT_EQ(GetMemoryManager()->FindOwningAllocator(p), threadTemp);
        // The block must be freed before EndThread, because the stack that holds it is destroyed
        // there.
        LabelledFree(p, kMemTempAlloc);
        GetMemoryManager()->EndThread();
        EXPECT_EQ(threadTemp->GetCurrentStack(), nullptr);
    }).join();

    EXPECT_EQ(threadTemp->GetCurrentStack(), mainStack);
    LabelledFree(onMain, kMemTempAlloc);
}

TEST(MemoryManager, OverflowedStackGrowsAtFrameMaintenance)
{
    auto* threadTemp = static_cast<TLSAllocator<StackAllocator>*>(Allocator(kMemTempAlloc));
    std::thread([&] {
        // The block is kept to 4096 bytes so that a modest request of 6000 is enough to overflow
        // it.
        GetMemoryManager()->StartThread(4096);
        StackAllocator* stack = threadTemp->GetCurrentStack();
        ASSERT_NE(stack, nullptr);

        // Too big for the block: served by the overflow label's allocator,
        // still freed (and sized) through the stack.
        void* big = LabelledAlloc(6000, 16, kMemTempAlloc, 0, "", 0);
        ASSERT_NE(big, nullptr);
        EXPECT_FALSE(stack->InBlock(big));
        EXPECT_TRUE(Allocator(kMemTempOverflow)->Contains(big));
        EXPECT_EQ(threadTemp->GetPtrSize(big), 6000u);
        EXPECT_EQ(stack->GetOverflowBytes(), 6000u);

        // No growth while overflow memory is held.
        ThreadFrameMaintenance();
        EXPECT_EQ(stack->GetBlockSize(), 4096u);
        LabelledFree(big, kMemTempAlloc);
        EXPECT_EQ(stack->GetOverflowBytes(), 0u);

        // Freeing the overflow block did not enlarge the stack by itself; growth waits for this
        // call. The same StackAllocator object is kept, so the stack pointer taken earlier remains
        // usable.
        ThreadFrameMaintenance();
        EXPECT_EQ(stack->GetBlockSize(), 16384u); // 4096 + 6000 rounded up
        // The request that overflowed before now fits: 6000 is below the new 16384.
        void* fits = LabelledAlloc(6000, 16, kMemTempAlloc, 0, "", 0);
        EXPECT_TRUE(stack->InBlock(fits));
        LabelledFree(fits, kMemTempAlloc);
        GetMemoryManager()->EndThread();
    }).join();
}

TEST(MemoryManager, OverloadedOperatorsUseTheNewDeleteLabel)
{
#if defined(ORVAN_TSAN)
    GTEST_SKIP() << "the thread sanitizer's runtime serves new and delete";
#endif
    BaseAllocator* newDelete = Allocator(kMemNewDelete);
    // An alignment above the default one makes the compiler choose the operator new overloads that
    // take an alignment, so these are covered as well.
    struct alignas(64) Wide
    {
        char bytes[64];
    };

    int* one = new int(7);
    EXPECT_TRUE(newDelete->Contains(one));
    delete one;
    EXPECT_FALSE(newDelete->Contains(one));

    // The language requires a non-null pointer even for an empty array, and it still has to be
    // deleted.
    char* array = new char[0];
    EXPECT_TRUE(newDelete->Contains(array));
    // Only a lower bound is checked, since the system heap may round a size up.
    EXPECT_GE(newDelete->GetPtrSize(array), 4u);
    delete[] array;

    Wide* wide = new Wide[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
    EXPECT_TRUE(newDelete->Contains(wide));
    delete[] wide;

    // The nothrow form has to answer null on exhaustion; the ordinary form ends the process, as
    // the death test below expects.
    void* quiet = ::operator new(std::size_t(kHugeSize), std::nothrow);
    EXPECT_EQ(quiet, nullptr);
}

TEST(MemoryManagerDeathTest, ThrowingNewReportsExhaustionAndAborts)
{
#if defined(ORVAN_TSAN)
    GTEST_SKIP() << "the thread sanitizer's runtime serves new and delete";
#endif
    // The statement runs in a child process and must end it, with the pattern found in its stderr;
    // therefore the console is directed there first. If operator new returned, the child would
    // survive and the test would fail, with the printed pointer as a hint.
    EXPECT_DEATH(
        {
            SetConsoleStream(stderr);
            void* p = ::operator new(std::size_t(kHugeSize));
            std::fprintf(stderr, "returned %p\n", p);
        },
        "Trying to allocate: 1125899906842624B with 16 alignment\\. MemoryLabel: NewDelete");
}
