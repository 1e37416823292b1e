// Arbitrary bytes as a stored Shader: read by the stream reader, then built
// on the null device (the blob decompressed and checked, its index table,
// the sub-program records and the source). Every blob entry is also looked
// up and decoded. Nothing may read outside the blob, allocate from an
// unchecked size or use an entry that reaches past it.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Serialization/GpuProgramData.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Shaders/Shader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // Broken shaders are reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    RunInitCallbacks();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    InstallShaderAssetHooks();
    SetGfxDevice(new GfxDeviceNull());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    data.assign(bytes, bytes + size);
    auto* shader = static_cast<Shader*>(Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    {
        MemoryCacheReader cache(data);
        StreamReadTransfer transfer(kNoTransferInstructionFlags, kMemSerialization);
        transfer.GetCachedReader().BeginRead(&cache, 0, data.size());
        shader->TransferStreamedRead(transfer);
        transfer.GetCachedReader().EndRead();
    }
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
    for (int index = 0; index < 64 && shader->GetSubProgramBlobEntry(index, begin, end); ++index)
    {
        if (begin < shader->GetSubProgramBlobBegin() ||
            end > shader->GetSubProgramBlobBegin() + shader->GetSubProgramBlobSize() || end < begin)
            __builtin_trap();
        (void)ReadGpuProgramData(begin, end);
    }
    shader->FinishLoad(AwakeFromLoadMode::Default);
    DestroyObjectHighLevel(shader);
    return 0;
}
