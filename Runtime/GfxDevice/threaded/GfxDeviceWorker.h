#pragma once
// The render worker: owns the real device behind the threaded client and is
// the one interpreter of the command stream. Threaded, it reads the client's
// queue on its own thread; otherwise it has no thread, only makes the real
// device and replays display lists on the calling thread.
//
// Thread contract: the client's thread calls the waits, the queues and
// PlayDisplayList; RunLoop and RunCommand run on the worker thread while it
// owns the device (or on the client's thread for display lists without one).

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

class GfxDevice;
class GfxDeviceClient;
class ThreadedCommandReader;
class ThreadedDisplayList;
struct CreateGpuProgramOutput;
class GpuProgram;

// One program the client asks the worker to create, waited for on done.
struct GpuProgramRequest
{
    int programType = 0;
    const void* data = nullptr;
    std::uint32_t dataSize = 0;
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram* result = nullptr;
    Semaphore done;
};

// The worker thread's name, kept whole in the engine's thread record.
constexpr const char* kGfxDeviceWorkerThreadName = "OrvanGfxDeviceWorker";
constexpr int kMaxDisplayListNesting = 4;

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(GfxDeviceClient& client, ThreadedByteStream& stream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Tests put any device behind the worker; null restores the creators.
    using RealDeviceFactory = GfxDevice* (*)(int renderer);
    static void SetRealDeviceFactory(RealDeviceFactory factory);

    // Makes the real device, publishes it as the real device and, when asked,
    // starts the thread; null (and no thread) when no device could be made.
    GfxDevice* Startup(int renderer, bool runThread, bool passToWorker);
    // Joins the thread and destroys the real device.
    void Shutdown();
    bool IsRunningThread() const { return m_Thread.IsRunning(); }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    const Thread& GetThread() const { return m_Thread; }

    // Reads and executes exactly one command from the current stream.
    void RunCommand();
    // Replays a list on the calling thread, through the same interpreter.
    void PlayDisplayList(ThreadedDisplayList& list);

    // Waits made by the client.
    void WaitForCompletion();
    void WaitForPresent();
    void WaitOnFence(std::uint32_t fence);
    void QueueProgramRequest(GpuProgramRequest& request);
    // The worker's statistics snapshot, copied under its lock.
    void CopyStatistics(GfxDeviceStats& to);

    std::uint32_t GetCompletedFence() const { return m_CompletedFences.load(); }
    std::uint32_t GetLastPresentedFrame() const { return m_LastPresentedFrame.load(); }
    int GetPresentSignalCount() const { return m_PresentSignals.load(); }
    // What the worker waited for commands within the current frame; tests
    // set it in place of a measured wait.
    void AddReaderWaitTime(double seconds) { m_ReaderWaitTime += seconds; }

protected:
    virtual void ReportUnhandledCommand(std::uint32_t lastCommand, std::uint32_t command);

private:
    static void* ThreadEntry(void* worker);
    void RunLoop();
    bool Execute(std::uint32_t id, ThreadedCommandReader& reader);
    const void* ReadPayload(ThreadedCommandReader& reader, std::uint32_t size, bool byAddress);
    void ProcessProgramRequests();
    void EnterDisplayList(ThreadedDisplayList& list);
    void LeaveDisplayList();
    void Acknowledge() { m_Completion.Signal(); }
    // Large texture data is not kept between uploads.
    void FreeScratch() { m_Scratch = dynamic_array<std::uint8_t>(kMemDynamicArray); }

    GfxDeviceClient& m_Client;
    GfxDevice* m_RealDevice = nullptr;
    Thread m_Thread;
    ThreadedByteStream* m_CurrentStream;
    ThreadedByteStream* m_MainQueue;
    ThreadedByteStream m_Nested[kMaxDisplayListNesting];
    ThreadedDisplayList* m_NestedLists[kMaxDisplayListNesting] = {};
    int m_Depth = 0;
    bool m_Quit = false;
    bool m_OwnsDevice = true;
    dynamic_array<std::uint8_t> m_Scratch{kMemDynamicArray};
    Semaphore m_Completion;
    Semaphore m_Presented;
    Semaphore m_FenceSignal;
    std::atomic<std::uint32_t> m_CompletedFences{0};
    std::atomic<std::uint32_t> m_LastPresentedFrame{0};
    std::atomic<int> m_PresentSignals{0};
    Mutex m_RequestMutex;
    std::deque<GpuProgramRequest*> m_Requests;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsSnapshot;
    double m_ReaderWaitTime = 0.0;
    // The real chunk behind each chunk the client committed this frame.
    std::map<std::int32_t, DynamicVBOChunkHandle> m_Chunks;
};
