#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Tests/Support/SanitizerDefaults.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
// Whatever a test leaves in the temporary folder or the app's home (the
// analytics store, the defaults, folders made with mkdtemp) goes to a folder
// of this process's own, removed when it ends (kept when a test failed): the
// user's home is never written, and processes run side by side share
// nothing. Children a test starts inherit both. The paths die here, while
// the engine's heap that holds them still lives.
void UseScratchFolders()
{
    const std::filesystem::path scratch = TestTempDir();
    std::error_code ignored;
    std::filesystem::create_directories(scratch / "tmp", ignored);
    std::filesystem::create_directories(scratch / "home", ignored);
    ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "home").c_str(), 1);
}

// A failed test's message may point at a log its child process wrote there:
// the folder of a failed run is kept for it.
void RemoveScratchFolders(bool failed)
{
    if (failed)
    {
        std::fprintf(stderr, "A test failed: its scratch folder %s is kept.\n", TestTempDir().c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(TestTempDir(), ignored);
}
} // namespace

int main(int argc, char** argv)
{
    // As the player's start-up does: the main thread's memory (allocators and
    // its temporary stack) is started before any engine code runs, and ended
    // last, which hands every label back to the bootstrap heap.
    StartMainThreadMemory();
    testing::InitGoogleTest(&argc, argv);
    UseScratchFolders();
    int result = RUN_ALL_TESTS();
    // The player stops the background workers before its memory ends; a
    // test that started them must not leave a worker still starting up
    // while the allocators go away.
    if (BackgroundJobQueue* background = GetBackgroundJobQueueIfCreated())
        background->Stop();
    // Likewise a URL send's thread: its handler may have told a test it was
    // answered while the thread still frees what the send held.
    NSURLConnection::finishAsynchronousRequests();
    // As the player's shutdown does: the standard defaults a test left open
    // go back to the heap they came from while it still runs.
    NSUserDefaults::resetStandardUserDefaults();
    RemoveScratchFolders(result != 0);
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
