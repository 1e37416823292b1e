#include "Runtime/Core/Containers/ThreadSharedObject.h"

void ThreadSharedObject::DestroyAndFree(MemoryLabel label) const
{
    // The block starts at the most derived object, which need not be where
    // this base lies.
    void* block = dynamic_cast<void*>(const_cast<ThreadSharedObject*>(this));
    const_cast<ThreadSharedObject*>(this)->~ThreadSharedObject();
    LabelledFree(block, label);
}
