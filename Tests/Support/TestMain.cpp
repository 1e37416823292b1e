#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#if defined(ORVAN_SANITIZE)
// The engine answers an exhausted request with null (and tests ask for
// impossible sizes on purpose): the sanitizer's heap must do the same rather
// than stop the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    // As the player's start-up does: the main thread's memory (allocators and
    // its temporary stack) is started before any engine code runs, and ended
    // last, which hands every label back to the bootstrap heap.
    StartMainThreadMemory();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
