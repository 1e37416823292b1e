#pragma once
// Objects of this folder live under their Part's memory label: these make and
// destroy one object on a labelled block.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>
#include <utility>

template <class T, class... Args>
T* NewLabelledObject(MemoryLabel label, Args&&... args)
{
    void* memory = LabelledNew(sizeof(T), label, alignof(T) > 16 ? int(alignof(T)) : 16, __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteLabelledObject(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledDelete(object, label);
}
