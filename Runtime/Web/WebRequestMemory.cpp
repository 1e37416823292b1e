/*
 * Routes new and delete of derived objects through the labelled allocator; both must name the same
 * label.
 */
#include "Runtime/Web/WebRequestMemory.h"

#include "Runtime/Core/Memory/MemoryManager.h"

void* WebRequestAllocated::operator new(std::size_t size)
{
    return LabelledNew(size, kMemWebRequest, 16, __FILE__, __LINE__);
}

void WebRequestAllocated::operator delete(void* memory)
{
    LabelledDelete(memory, kMemWebRequest);
}
