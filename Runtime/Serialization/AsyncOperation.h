#pragma once
// AsyncOperation: the script-visible handle of work that finishes later
// (asynchronous loads, scene loads, unused-asset collections). It is a
// reference-counted record: the creator holds one reference, the preload
// manager's queues hold another while the work is queued; the last Release
// destroys it and frees it under the label it was allocated with (see
// CreateAsyncOperation).
//
// A coroutine waiting on the operation registers a completion callback, an
// owner object (kept by instance id, so a destroyed owner is detected) and a
// clean-up callback. InvokeCoroutine calls them once the work is done;
// CleanupCoroutine is for work that will never be done. Either runs at most
// once: the completion callback is cleared by the first of them.
//
// Threads: reference counting from any thread; the coroutine callbacks and
// their invocation on the main thread only.

#include "Runtime/Core/Containers/ThreadSharedObject.h"

#include <utility>

class Object;

class AsyncOperation : public ThreadSharedObject
{
public:
    // The owner resolved on the main thread and the coroutine's data.
    using CompletionCallback = void (*)(Object& owner, void* userData);
    using CleanupCallback = void (*)(void* userData);

    // Virtual operations, in slot order after the two destructor slots.
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    // Drops one reference; the last one destroys the operation.
    virtual void Release() { ThreadSharedObject::Release(m_MemoryLabel); }

    // Stores the callbacks; owner may be null (instance id 0: never resolves,
    // so only the clean-up callback will run).
    void SetCoroutineCallback(CompletionCallback completion, Object* owner, void* userData,
                              CleanupCallback cleanup);
    bool HasCoroutineCallback() const { return m_CompletionCallback != nullptr; }
    int GetCoroutineOwnerInstanceID() const { return m_OwnerInstanceID; }

    // When a completion callback is set: the completion callback with the
    // owner when the owner still exists, then the clean-up callback; clears
    // the completion callback.
    void InvokeCoroutine();
    // When a completion callback is set: only the clean-up callback; clears
    // the completion callback.
    void CleanupCoroutine();

    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }

protected:
    AsyncOperation() = default;
    ~AsyncOperation() override = default;

private:
    template <class T, class... Args>
    friend T* CreateAsyncOperation(MemoryLabel label, Args&&... args);

    CompletionCallback m_CompletionCallback = nullptr;
    CleanupCallback m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    int m_OwnerInstanceID = 0;
    MemoryLabel m_MemoryLabel = kMemDefault;
};

// Allocates an operation of type T under label with one reference (the
// caller's) and remembers the label for its last Release. Null when the
// allocation fails (the memory manager has reported it).
template <class T, class... Args>
T* CreateAsyncOperation(MemoryLabel label, Args&&... args)
{
    T* operation = NewThreadSharedObject<T>(label, std::forward<Args>(args)...);
    if (operation != nullptr)
        operation->m_MemoryLabel = label;
    return operation;
}
