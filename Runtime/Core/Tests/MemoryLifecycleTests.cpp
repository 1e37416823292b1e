// The memory manager's life in a process of its own: this executable's main
// does not start the main thread's memory, so the tests see the bootstrap
// heap before set-up, the set-up itself, and the shutdown. Death tests run in
// a freshly started copy of the process (threadsafe style), so each one sets
// the allocators up with the command line it gives.

#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Tests/Support/SanitizerDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
bool EveryLabelIsServedBy(BaseAllocator* allocator)
{
    for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
        if (GetMemoryManager()->GetAllocator(label) != allocator)
            return false;
    return true;
}

// Allocates under several labels, TempAlloc included, and checks that the
// bootstrap heap served each block; frees them under other labels.
void ExpectBootstrapServesEverything()
{
    MemoryManager* manager = GetMemoryManager();
    BaseAllocator* bootstrap = manager->GetBootstrapAllocator();
    EXPECT_FALSE(manager->IsActive());
    EXPECT_STREQ(bootstrap->GetName(), "ALLOC_FALLBACK");
    EXPECT_TRUE(EveryLabelIsServedBy(bootstrap));
    EXPECT_EQ(manager->GetAllocatorCount(), 0);

    const MemoryLabel labels[] = {kMemTempAlloc, kMemTempJobAlloc, kMemDefault, kMemNewDelete, kMemTexture, kMemBaseObject};
    const int before = bootstrap->GetAllocationCount();
    void* blocks[6];
    for (int i = 0; i < 6; ++i)
    {
        blocks[i] = LabelledAlloc(100, 16, labels[i], 0, "", 0);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_TRUE(bootstrap->Contains(blocks[i])) << GetMemoryLabelName(labels[i]);
    }
#if !defined(ORVAN_TSAN) // whose runtime serves new and delete itself
    int* plain = new int(3);
    EXPECT_TRUE(bootstrap->Contains(plain));
    delete plain;
#endif

    void* moved = LabelledRealloc(blocks[2], 100000, 16, kMemDefault, 0, "", 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(bootstrap->Contains(moved));
    blocks[2] = moved;
    EXPECT_EQ(bootstrap->GetAllocationCount(), before + 6);
    for (int i = 0; i < 6; ++i)
        LabelledFree(blocks[i], labels[(i + 1) % 6]);
    EXPECT_EQ(bootstrap->GetAllocationCount(), before);
}
}

namespace
{
void BootstrapHeapServesEverythingBeforeSetUpAndAfterShutdown()
{
    MemoryManager* manager = GetMemoryManager();
    ExpectBootstrapServesEverything();
    BaseAllocator* bootstrap = manager->GetBootstrapAllocator();
    void* early = LabelledAlloc(64, 16, kMemDefault, 0, "", 0);

    StartMainThreadMemory();
    ASSERT_TRUE(manager->IsActive());
    EXPECT_STREQ(manager->GetAllocator(kMemDefault)->GetName(), "ALLOC_DEFAULT");
    EXPECT_STREQ(manager->GetAllocator(kMemTempAlloc)->GetName(), "ALLOC_TEMP_THREAD");
    EXPECT_TRUE(manager->GetThreadTempAllocator()->IsActiveOnThread());
    // A block from before set-up is still found and freed by its owner.
    EXPECT_EQ(manager->FindOwningAllocator(early), bootstrap);
    const int bootstrapBlocks = bootstrap->GetAllocationCount();
    LabelledFree(early, kMemDefault);
    EXPECT_EQ(bootstrap->GetAllocationCount(), bootstrapBlocks - 1);

    void* late = LabelledAlloc(64, 16, kMemDefault, 0, "", 0);
    void* temp = LabelledAlloc(64, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_FALSE(bootstrap->Contains(late));
    LabelledFree(temp, kMemTempAlloc);
    manager->FrameMaintenance(true);

    EndThreadMemory();
    EXPECT_EQ(manager->GetThreadTempAllocator(), nullptr);
    ExpectBootstrapServesEverything();
    {
        // Blocks of the allocators that were shut down are left alone, quietly.
        ScopedLogCapture log;
        LabelledFree(late, kMemDefault);
        EXPECT_TRUE(log.GetMessages().empty());
    }

    // The allocators are set up once per process.
    StartMainThreadMemory();
    EXPECT_FALSE(manager->IsActive());
    ExpectBootstrapServesEverything();
}
} // namespace

TEST(MemoryLifecycleDeathTest, BootstrapHeapServesEverythingBeforeSetUpAndAfterShutdown)
{
    // Set-up happens once per process: the lifecycle runs in a child of its
    // own, so that the test repeats. The child's failures are its exit code.
    EXPECT_EXIT(
        {
            BootstrapHeapServesEverythingBeforeSetUpAndAfterShutdown();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryLifecycleDeathTest, DebugAllocatorOptionSetsTheProtectionMode)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> argv;
        int mode;
    };
    const Case cases[] = {
        {"value 1", {"player", "-debugallocator", "1"}, 1},
        {"value 0", {"player", "-debugallocator", "0"}, 0},
        {"no value", {"player", "-debugallocator"}, 2},
        {"next switch", {"player", "-debugallocator", "-batchmode"}, 2},
        {"other character", {"player", "-debugallocator", "7"}, 2},
    };
    for (const Case& c : cases)
    {
        // The child reports by exit code: 10 + the mode when the set-up is
        // the debug one, 1 when anything else differs.
        EXPECT_EXIT(
            {
                std::vector<const char*> args = c.argv;
                SetupArgv(int(args.size()), args.data());
                StartMainThreadMemory();
                MemoryManager* manager = GetMemoryManager();
                auto* debug = static_cast<DebugAllocator*>(manager->GetAllocator(kMemTexture));
                bool ok = manager->IsActive() && manager->IsDebugAllocatorMode() && std::strcmp(debug->GetName(), "ALLOC_DEBUG") == 0 &&
                          manager->GetAllocatorCount() == 2 && manager->GetRegisteredAllocator(0) == debug &&
                          std::strcmp(manager->GetRegisteredAllocator(1)->GetName(), "ALLOC_TEMP_THREAD") == 0;
                for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
                    ok = ok && (label == kMemTempAlloc || manager->GetAllocator(label) == debug);
                // No thread gets a stack: TempAlloc ends in the debug allocator.
                void* temp = LabelledAlloc(32, 16, kMemTempAlloc, 0, "", 0);
                ok = ok && !manager->GetThreadTempAllocator()->IsActiveOnThread() && debug->Contains(temp);
                LabelledFree(temp, kMemTempAlloc);
                std::_Exit(ok ? 10 + debug->GetProtectionMode() : 1);
            },
            testing::ExitedWithCode(10 + c.mode), "")
            << c.name;
    }
}

TEST(MemoryLifecycleDeathTest, WritingPastABlockFaultsUnderTheDebugAllocator)
{
    static const char* argv[] = {"player", "-debugallocator"};
    auto writeAt = [](int offset) {
        SetupArgv(2, argv);
        StartMainThreadMemory();
        volatile char* p = static_cast<char*>(LabelledAlloc(64, 16, kMemDefault, 0, "", 0));
        p[offset] = 1;
        std::_Exit(0);
    };
    EXPECT_EXIT(writeAt(63), testing::ExitedWithCode(0), "");
    EXPECT_DEATH(writeAt(64), "");
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
