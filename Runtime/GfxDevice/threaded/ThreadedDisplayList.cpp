#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>

ThreadedDisplayList::ThreadedDisplayList(const void* data, std::uint32_t size, const RecordingContext& context)
    : m_ShadersSet(context.shadersSet != 0), m_StencilRefBits(context.stencilRefBits)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes != nullptr)
        m_Data.assign(bytes, bytes + size);
    for (int kind = 0; kind < PreparedValueRecorder::kKindCount; ++kind)
        m_Patches.patches[kind] = context.patches.patches[kind];
    std::copy(std::begin(context.stageActive), std::end(context.stageActive), std::begin(m_StageActive));
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const GpuProgramPropertySource*)
{
    client.RestoreContextFromList(m_StageActive, m_StencilRefBits);
}
