/*
 * Plugs engine memory, atlas textures and threads into the kit's update manager. Systems made by
 * the manager flag their atlas record whenever an output step wrote something. The thread group
 * runs one batch at a time: it puts a task in each worker's record, signals the start semaphores,
 * then waits on every done semaphore. Without Start there are no records and a batch runs nothing,
 * and Stop must not overlap a running batch.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GI/Enlighten/GIAtlasTextures.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace
{
template <class T, class... Args>
T* NewGI(Args&&... args)
{
    void* memory = LabelledNew(sizeof(T), kMemGI, 16, __FILE__, __LINE__);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template <class T>
void DeleteGI(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledFree(object, kMemGI);
}
}  // namespace

AtlasedSystem::~AtlasedSystem()
{
    if (m_AtlasTextures != nullptr)
    {
        m_AtlasTextures->useCount.fetch_sub(1);
        m_AtlasTextures->useCount.fetch_sub(1);
    }
}

bool AtlasedSystem::OutputStep()
{
    const bool wrote = GIKit::CpuSystem::OutputStep();
    // A step that wrote nothing leaves the flags as they are, so a change marked earlier is not
    // lost.
    if (wrote && m_AtlasTextures != nullptr)
        m_AtlasTextures->dirty[0] = m_AtlasTextures->dirty[1] = true;
    return wrote;
}

void HLRTManager::Release()
{
    // The object came from GIKit::New, so its memory goes back through GIKit::Free, after an
    // explicit destructor call. Nothing may use the manager after this.
    this->~HLRTManager();
    GIKit::Free(this);
}

GIKit::BaseSystem* HLRTManager::CreateSystem(const GIKit::InputWorkspace& workspace, const void* visibility)
{
    return GIKit::New<AtlasedSystem>(workspace, visibility);
}

HLRTManager* CreateHLRTManager(const GIKit::UpdateManagerProperties& properties)
{
    return GIKit::New<HLRTManager>(properties);
}

HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount)
{
    return NewGI<HLRTThreadGroup>(threadCount);
}

int CalculateGIWorkerThreadCount(int processorCount, int runtimeCPUUsage)
{
    // For example, 8 processors at 25 percent give 2 threads, while 4 at 10 percent give 0.4,
    // truncated to 0 and raised to 1. Usage above 100 counts as 100.
    const float share = std::clamp(float(runtimeCPUUsage) / 100.0f, 0.0f, 1.0f);
    const int wanted = int(float(processorCount) * share);
    return std::max(1, std::min(processorCount, wanted));
}

HLRTThreadGroup::HLRTThreadGroup(int threadCount)
    : m_ThreadCount(threadCount), m_Threads(kMemDynamicArray), m_Records(kMemDynamicArray)
{
}

void HLRTThreadGroup::Release()
{
    DeleteGI(this);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    Stop();
}

void HLRTThreadGroup::Start()
{
    // Ends and frees the workers of an earlier start, so a restart does not leak them; on the
    // first start the arrays are empty and this does nothing.
    Stop();
    m_Threads.resize_initialized(m_ThreadCount, nullptr);
    m_Records.resize_initialized(m_ThreadCount, nullptr);
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[i] = NewGI<Thread>();
        m_Records[i] = NewGI<WorkerRecord>();
        m_Records[i]->start = NewGI<Semaphore>();
        m_Records[i]->done = NewGI<Semaphore>();
    }
    ConsolePrint("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int i = 0; i < m_ThreadCount; ++i)
    {
        WorkerRecord& record = *m_Records[i];
        record.task = nullptr;
        record.thread = m_Threads[i];
        record.start->Recreate();
        record.thread->SetName("EnlightenWorker");
        record.thread->Run(&HLRTThreadGroup::WorkerLoop, &record);
    }
}

void* HLRTThreadGroup::WorkerLoop(void* userData)
{
    WorkerRecord& record = *static_cast<WorkerRecord*>(userData);
    record.thread->SetPriority(kBelowNormalPriority);
    ConsolePrint("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(GetCurrentThreadID()),
                 record.thread->GetPriority());
    while (!record.thread->IsQuitSignaled())
    {
        record.start->WaitForSignal();
        // Stop wakes the worker without giving it a task, so the quit flag is tested again before
        // the record is used.
        if (record.thread->IsQuitSignaled())
            break;
        if (record.task != nullptr)
            GIKit::RunThreadTask(*record.task);
        // The record is reset before done is signalled. Once done is signalled the caller may post
        // the next batch, and a later reset would wipe out its task or its start signal.
        record.task = nullptr;
        record.start->Recreate();
        record.done->Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::RunOnAllThreads(GIKit::ThreadTask* tasks)
{
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        m_Records[i]->task = &tasks[i];
        // The task and the fresh done semaphore must be in place before start is signalled,
        // because the worker may finish at once. The tasks array needs one entry per worker.
        m_Records[i]->done->Recreate();
        m_Records[i]->start->Signal();
    }
    for (std::size_t i = 0; i < m_Records.size(); ++i)
        m_Records[i]->done->WaitForSignal();
}

void HLRTThreadGroup::Stop()
{
    for (std::size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        // The quit flag is set before the wake-up signal, so a worker blocked on start sees it on
        // waking and leaves its loop.
        thread->SignalQuit();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_Records[i]->start->Signal();
        // The worker uses its thread object and record until it exits, so both are deleted only
        // after this wait.
        thread->WaitForExit(ThreadQuitMode::JustWait);
        DeleteGI(thread);
    }
    for (std::size_t i = 0; i < m_Records.size(); ++i)
    {
        DeleteGI(m_Records[i]->start);
        DeleteGI(m_Records[i]->done);
        DeleteGI(m_Records[i]);
    }
    m_Threads.clear();
    m_Records.clear();
}
