#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdlib>

void ContainerAllocationFailed()
{
    // The memory manager has already reported the exhaustion; carrying on
    // would write past the end of the old buffer.
    std::abort();
}
