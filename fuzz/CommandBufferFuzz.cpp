// Arbitrary bytes as a recorded command buffer: the first four bytes give
// the recorded render node count and the flags, the rest is the stream.
// Preparation, execution and the global-state replay run on the null
// device; nothing may read or write outside the stream, whatever its ids,
// sizes, counts and property blocks say.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    RunInitCallbacks();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    SetGfxDevice(new GfxDeviceNull());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 4)
        return 0;
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    std::uint32_t header;
    std::memcpy(&header, bytes, 4);
    buffer->m_RenderNodeCount = header & 0xFFFFu;
    buffer->m_SetsGlobalState = (header & 0x10000u) != 0;
    buffer->m_Name = "fuzz";
    std::memcpy(buffer->m_Commands.Resize(size - 4), bytes + 4, size - 4);
    // Plug-in callbacks are raw function pointers recorded in-process: a
    // stream cannot carry a usable one, so they are cleared here.
    std::size_t position = 0;
    CommandView command;
    while (position < buffer->m_Commands.size &&
           DecodeCommand(buffer->m_Commands.data, buffer->m_Commands.size, position, command))
    {
        if (command.type == RenderCommandType::PluginEvent)
            std::memset(buffer->m_Commands.data + command.payload, 0, 8);
        position = AlignCommand4(command.end);
    }

    ShaderPassContext context(kMemTempAlloc);
    RenderNodeQueue queue(kMemTempAlloc);
    PrepareCommandBuffer(*buffer, context, queue);
    ExecuteCommandBuffer(*buffer, context, queue);
    ApplyGlobalState(*buffer, context);
    ReleaseCommandBufferResources(*buffer);
    queue.Clear();
    buffer->Release();
    return 0;
}
