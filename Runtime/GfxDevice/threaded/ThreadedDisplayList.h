#pragma once
// A recorded run of client commands that can be called again: the recorded
// bytes (ending with the end-of-list record), the places in them where
// shader values were written, and what the recording left in the client.
// Each call patches those values from the sheet it is given.
//
// Thread contract: built and called on the client's thread; the worker
// patches and replays it. A list is not called from two threads at once.
// A list recorded calling another holds no reference to it: the caller keeps
// the called list while the calling one may still be played.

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

    // Replays the list: through the worker's stream while the client
    // serializes, else at once on the calling thread. patchSource may be null
    // (every patched value then takes its default).
    void Call(GfxDeviceClient& client, const GpuProgramPropertySource* patchSource);
    void Release() const { ThreadSharedObject::Release(kMemGfxDevice); }

    // The values of every patch, kind by kind: floats, vectors, matrices,
    // texture ids, buffer values. What the source lacks is zero (matrices:
    // identity); an array shorter than the patch is padded the same way.
    void ComputePatchValues(const GpuProgramPropertySource* source, dynamic_array<std::uint8_t>& out) const;
    // Writes values laid out as ComputePatchValues gives them into the bytes.
    void ApplyPatchValues(const std::uint8_t* values, std::uint32_t size);

    const std::uint8_t* GetData() const { return m_Data.data(); }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_Data.size()); }
    const PreparedValueRecorder& GetPatches() const { return m_Patches; }

private:
    dynamic_array<std::uint8_t> m_Data{kMemGfxDevice};
    // Offsets are from the start of the recorded bytes.
    PreparedValueRecorder m_Patches;
    std::uint8_t m_StageActive[kGpuProgramStageSlots] = {};
    std::uint32_t m_StencilRefBits = 0;
};
