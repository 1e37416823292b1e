#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Tests/Support/SanitizerDefaults.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // As the player's start-up does: the main thread's memory (allocators and
    // its temporary stack) is started before any engine code runs, and ended
    // last, which hands every label back to the bootstrap heap.
    StartMainThreadMemory();
    testing::InitGoogleTest(&argc, argv);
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
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
