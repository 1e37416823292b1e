#pragma once
// MessageLoopQueue: any thread posts a command object; the main thread runs
// every posted command once per frame (the player loop calls ExecuteAll).
// Posting is lock-free. A command is allocated under label MessageLoop (use
// PostMessageLoopCommand); the queue runs it, destroys it and frees it.
//
// Thread contract: Post from any thread; ExecuteAll on the main thread only.
// Commands still queued when the queue is destroyed are destroyed unrun.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Pools/AtomicNodePool.h"

#include <new>
#include <utility>

class AtomicQueue;

class MessageLoopCommand
{
public:
    virtual ~MessageLoopCommand() = default;
    virtual void Execute() = 0;
};

class MessageLoopQueue
{
public:
    static constexpr int kPrefilledNodes = 8;

    MessageLoopQueue();
    ~MessageLoopQueue();
    MessageLoopQueue(const MessageLoopQueue&) = delete;
    MessageLoopQueue& operator=(const MessageLoopQueue&) = delete;

    // Takes ownership of a command allocated under label MessageLoop.
    void Post(MessageLoopCommand* command);
    // Runs commands until the queue is empty, in posting order; commands
    // posted meanwhile run in the same call.
    void ExecuteAll();

private:
    static void DestroyCommand(MessageLoopCommand* command);

    AtomicQueue* m_Queue;
    AtomicNodePool m_Nodes;
};

// The global instance (built by its init entry, order 0); null outside
// start-up .. shutdown.
MessageLoopQueue* GetMessageLoopQueue();

// Allocates a T under label MessageLoop and posts it.
template <typename T, typename... Args>
void PostMessageLoopCommand(MessageLoopQueue& queue, Args&&... args)
{
    void* memory = LabelledNew(sizeof(T), kMemMessageLoop, alignof(T) > 16 ? alignof(T) : 16, "", 0);
    if (memory != nullptr)
        queue.Post(new (memory) T(std::forward<Args>(args)...));
}
