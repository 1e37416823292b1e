#pragma once
// WeakPtrSharedData: the shared control record of a weak pointer. The owner
// of the tracked object clears it when the object dies; every weak pointer
// holds a reference on the record and reads the tracked pointer through it.
//
// Thread contract: any thread may read the pointer and add or drop
// references; the owner clears the pointer.

#include "Runtime/Core/Containers/ThreadSharedObject.h"

#include <atomic>

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(void* object) : m_Object(object) {}

    void* Get() const { return m_Object.load(std::memory_order_acquire); }
    void Clear() { m_Object.store(nullptr, std::memory_order_release); }

    // Left to subclasses; never called on this class.
    virtual void OnTargetCleared() {}

protected:
    ~WeakPtrSharedData() override = default;

private:
    std::atomic<void*> m_Object;
};
