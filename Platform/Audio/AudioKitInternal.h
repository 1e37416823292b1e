#pragma once
// Allocation of the library's own memory through the hooks of
// Memory_Initialize (or the C heap without them).

#include "Platform/Audio/MixerInternal.h"

#include <new>
#include <utility>

namespace AudioKit
{
template <class T, class... Args>
T* LibraryNew(unsigned type, Args&&... args)
{
    void* memory = LibraryAlloc(sizeof(T), type);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void LibraryDelete(T* object, unsigned type)
{
    if (object == nullptr)
        return;
    object->~T();
    LibraryFree(object, type);
}
} // namespace AudioKit
