#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"

namespace
{
GfxDeviceWorker::RealDeviceFactory s_Factory = nullptr;
}

void GfxDeviceWorker::SetRealDeviceFactory(RealDeviceFactory factory)
{
    s_Factory = factory;
}

GfxDeviceWorker::GfxDeviceWorker(GfxDeviceClient& client, ThreadedByteStream& stream)
    : m_Client(client), m_Stream(stream)
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    Shutdown();
}

GfxDevice* GfxDeviceWorker::Startup(int renderer, bool, bool)
{
    m_RealDevice = s_Factory != nullptr ? s_Factory(renderer) : CreateRealGfxDevice(renderer);
    if (m_RealDevice == nullptr)
        return nullptr;
    SetRealGfxDevice(m_RealDevice);
    return m_RealDevice;
}

void GfxDeviceWorker::Shutdown()
{
    if (m_RealDevice == nullptr)
        return;
    if (GetRealGfxDevice() == m_RealDevice)
        SetRealGfxDevice(nullptr);
    delete m_RealDevice;
    m_RealDevice = nullptr;
}

void GfxDeviceWorker::WaitForCompletion()
{
    if (m_RunningThread)
        m_Completion.WaitForSignal();
}

void GfxDeviceWorker::WaitForPresent()
{
    if (m_RunningThread)
        m_Presented.WaitForSignal();
}

void GfxDeviceWorker::WaitOnFence(std::uint32_t)
{
}

void GfxDeviceWorker::QueueProgramRequest(GpuProgramRequest& request)
{
    Mutex::AutoLock lock(m_RequestMutex);
    m_Requests.push_back(&request);
}

void GfxDeviceWorker::CopyStatistics(GfxDeviceStats& to)
{
    Mutex::AutoLock lock(m_StatsMutex);
    if (m_RealDevice != nullptr)
        to.CopyCountersFrom(m_RealDevice->GetState().stats);
}
