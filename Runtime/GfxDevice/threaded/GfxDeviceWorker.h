#pragma once
// The render worker: owns the real device behind the threaded client and
// executes the client's command stream on its own thread. Started without a
// thread it only makes the real device, and the client calls that directly.
//
// Thread contract: the client's thread calls everything here; the worker
// thread (when running) only reads the stream and signals.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <cstdint>
#include <deque>

class GfxDevice;
class GfxDeviceClient;
class GfxDeviceStats;
class ThreadedByteStream;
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

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(GfxDeviceClient& client, ThreadedByteStream& stream);
    ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Tests put any device behind the worker; null restores the creators.
    using RealDeviceFactory = GfxDevice* (*)(int renderer);
    static void SetRealDeviceFactory(RealDeviceFactory factory);

    // Makes the real device and publishes it as the real device; null when
    // none could be made.
    GfxDevice* Startup(int renderer, bool runThread, bool passToWorker);
    // Destroys the real device.
    void Shutdown();
    bool IsRunningThread() const { return m_RunningThread; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }

    // Waits made by the client.
    void WaitForCompletion();
    void WaitForPresent();
    void WaitOnFence(std::uint32_t fence);
    void QueueProgramRequest(GpuProgramRequest& request);
    // The worker's statistics, copied under its lock.
    void CopyStatistics(GfxDeviceStats& to);

private:
    GfxDeviceClient& m_Client;
    ThreadedByteStream& m_Stream;
    GfxDevice* m_RealDevice = nullptr;
    bool m_RunningThread = false;
    Semaphore m_Completion;
    Semaphore m_Presented;
    Mutex m_RequestMutex;
    std::deque<GpuProgramRequest*> m_Requests;
    Mutex m_StatsMutex;
};
