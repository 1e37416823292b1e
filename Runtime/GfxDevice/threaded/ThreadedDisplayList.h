#pragma once
// A recorded run of client commands that can be called again later: the
// recorded bytes and what the recording context held when it ended.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>

class GfxDeviceClient;
class GpuProgramPropertySource;
struct RecordingContext;

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    ThreadedDisplayList(const void* data, std::uint32_t size, const RecordingContext& context);
    ~ThreadedDisplayList() override = default;

    // Runs the list on the client's device: through the worker's stream
    // while threaded, else at once on the calling thread.
    void Call(GfxDeviceClient& client, const GpuProgramPropertySource* patchSource);
    void Release() const { ThreadSharedObject::Release(kMemGfxDevice); }

    const std::uint8_t* GetData() const { return m_Data.data(); }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_Data.size()); }
    const PreparedValueRecorder& GetPatches() const { return m_Patches; }
    bool HasSetShaders() const { return m_ShadersSet; }

private:
    dynamic_array<std::uint8_t> m_Data{kMemGfxDevice};
    PreparedValueRecorder m_Patches;
    bool m_ShadersSet = false;
    std::uint8_t m_StageActive[kGpuProgramStageSlots] = {};
    std::uint32_t m_StencilRefBits = 0;
};
