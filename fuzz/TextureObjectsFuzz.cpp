// Stored Texture2D objects read and prepared for upload. Byte 0: bit 0 reads
// the other byte order, bits 1-2 the device's non-power-of-two level, bit 3
// a small maximum texture size, bits 4-5 the master texture limit; the rest
// is the object's stored form. Whatever the stored sizes, format, mip count
// and image bytes say, the reader and the upload must stay inside the
// pixels: the device below reads every byte it is handed.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstddef>
#include <cstdint>

namespace
{
class ReadingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID, int, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc&) override
    {
        for (std::uint32_t i = 0; i < dataSize; ++i)
            m_Sum += data[i];
    }
    std::uint32_t m_Sum = 0;
};

ReadingDevice* s_Device = nullptr;

// The stored form up to the image count: inputs whose pixels would take
// more than the fuzzer's memory are left out (a readable texture gets its
// bytes even when the file holds none).
struct StoredHead
{
    static const char* GetTypeString() { return "Texture2D"; }
    LabelledString name{kMemTempAlloc};
    std::int32_t width = 0, height = 0, imageSize = 0, format = 0, mipCount = 0;
    bool readable = false, readAllowed = false;
    std::int32_t imageCount = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
    }
};

template <class Transfer>
bool FitsInMemory(dynamic_array<std::uint8_t>& buffer)
{
    MemoryCacheReader cache(buffer);
    Transfer transfer;
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    StoredHead head;
    transfer.Transfer(head, "Base");
    (void)transfer.GetCachedReader().EndRead();
    return std::int64_t(head.imageSize) * head.imageCount <= (std::int64_t(64) << 20) &&
           std::int64_t(head.width) * head.height <= (std::int64_t(4) << 20);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    s_Device = new ReadingDevice();
    SetGfxDevice(s_Device);
    TextureIdMap::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t options = data[0];
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npot = (options >> 1) & 3;
    caps.maxTextureSize = (options & 8) != 0 ? 64 : 4096;
    SetMasterTextureLimit((options >> 4) & 3, false);

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(data + 1, data + size);
    const bool swapped = (options & 1) != 0;
    if (!(swapped ? FitsInMemory<StreamReadSwapTransfer>(buffer) : FitsInMemory<StreamReadTransfer>(buffer)))
        return 0;
    MemoryCacheReader cache(buffer);
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (swapped)
    {
        StreamReadSwapTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
        texture->TransferStreamedSwapRead(transfer);
        (void)transfer.GetCachedReader().EndRead();
    }
    else
    {
        StreamReadTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
        texture->TransferStreamedRead(transfer);
        (void)transfer.GetCachedReader().EndRead();
    }
    texture->CheckConsistency();
    texture->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    texture->Apply(true, false);
    DestroyObjectHighLevel(texture);
    return 0;
}
