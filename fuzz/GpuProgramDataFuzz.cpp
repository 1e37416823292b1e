// Arbitrary bytes as a GPU program's binary record. The input supplies
// everything after the check word, which the harness writes itself so that
// the fuzzer does not spend its time guessing it. Nothing may read outside
// the record, allocate from an unchecked count or bind a slot that does not
// exist. A record read whole is also loaded as a sub-program on the null
// device.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Serialization/GpuProgramData.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/SubProgramLoading.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // A full keyword map reports every further keyword.
    SetConsoleStream(nullptr);
    RunInitCallbacks();
    static GfxDeviceNull s_Device;
    SetGfxDevice(&s_Device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // An exact-size copy, so that any overread leaves the buffer.
    std::vector<std::uint8_t> record(4 + size);
    const std::uint32_t magic = kGpuProgramDataMagic;
    std::memcpy(record.data(), &magic, 4);
    if (size != 0)
        std::memcpy(record.data() + 4, bytes, size);
    const std::uint8_t* begin = record.data();
    const std::uint8_t* end = begin + record.size();

    (void)PeekGpuProgramType(begin, end);
    std::unique_ptr<GpuProgramData> data = ReadGpuProgramData(begin, end);
    if (data != nullptr && data->m_Channels.m_TargetMask >> kGpuProgramChannelSlotCount != 0)
        __builtin_trap();
    if (data != nullptr)
    {
        dynamic_array<std::int32_t> ids;
        Quillmark::DeleteShaderRecord(LoadSubProgramFromBlob(*data, &ids, nullptr));
    }
    return 0;
}
