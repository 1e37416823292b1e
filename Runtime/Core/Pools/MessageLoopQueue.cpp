#include "Runtime/Core/Pools/MessageLoopQueue.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

namespace
{
StaticObjectHolder<MessageLoopQueue> s_MessageLoopQueue(kMemMessageLoop, 16);
[[maybe_unused]] int s_MessageLoopQueueSetUp =
    s_MessageLoopQueue.SetUp("MessageLoop", "MessageLoopQueue", StaticObjectMode::BuildOnInit, 0);
}

MessageLoopQueue::MessageLoopQueue()
    : m_Queue(CreateAtomicQueue())
    , m_Nodes(kPrefilledNodes, kMemMessageLoop)
{
}

MessageLoopQueue::~MessageLoopQueue()
{
    if (m_Queue == nullptr)
        return;
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        DestroyCommand(static_cast<MessageLoopCommand*>(node->m_Data[0]));
        m_Nodes.Free(node);
    }
    DestroyAtomicQueue(m_Queue);
}

void MessageLoopQueue::DestroyCommand(MessageLoopCommand* command)
{
    if (command == nullptr)
        return;
    // The block starts at the most derived object.
    void* block = dynamic_cast<void*>(command);
    command->~MessageLoopCommand();
    LabelledDelete(block, kMemMessageLoop);
}

void MessageLoopQueue::Post(MessageLoopCommand* command)
{
    AtomicNode* node = m_Nodes.Allocate();
    if (node == nullptr || m_Queue == nullptr)
    {
        // Without a node the command cannot travel; it is dropped, not leaked.
        if (node != nullptr)
            m_Nodes.Free(node);
        DestroyCommand(command);
        return;
    }
    node->m_Data[0] = command;
    m_Queue->Enqueue(node);
}

void MessageLoopQueue::ExecuteAll()
{
    ASSERT(CurrentThread::IsMainThread(), "MessageLoopQueue::ExecuteAll called off the main thread");
    if (m_Queue == nullptr)
        return;
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        MessageLoopCommand* command = static_cast<MessageLoopCommand*>(node->m_Data[0]);
        m_Nodes.Free(node);
        command->Execute();
        DestroyCommand(command);
    }
}

MessageLoopQueue* GetMessageLoopQueue()
{
    return s_MessageLoopQueue.Get();
}
