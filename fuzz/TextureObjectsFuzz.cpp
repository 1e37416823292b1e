// Stored textures read and prepared for upload. Byte 0: bit 0 reads the
// other byte order, bits 1-2 the device's non-power-of-two level, bit 3 a
// small maximum texture size, bits 4-5 the master texture limit, bits 6-7
// the class (Texture2D, Cubemap, Texture2DArray, Texture3D); the rest is the
// object's stored form. Whatever the stored sizes, format, mip count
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
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
// Turns a wrong size into a real memory access. The overridden uploads pass the pointer and the
// byte count they were given to Read, so a count larger than the pixels behind it runs off their
// buffer during the upload itself.
class ReadingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID, int, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc&) override
    {
        Read(data, dataSize);
    }
    void UploadTextureCube(TextureID, const std::uint8_t* data, std::uint32_t faceDataSize, int,
                           const GfxTextureUploadDesc&) override
    {
        // The size covers one face and the six faces follow each other in memory. Widening before
        // the multiplication keeps large sizes exact: 0x30000000 bytes a face gives 0x120000000,
        // which 32 bits cannot hold.
        Read(data, std::uint64_t(faceDataSize) * 6);
    }
    void UploadTexture3D(TextureID, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc&) override
    {
        Read(data, dataSize);
    }
    void UploadTexture2DArray(TextureID, const std::uint8_t* data, std::uint32_t sliceSize,
                              const GfxTextureUploadDesc& desc) override
    {
        // A negative depth becomes 0 slices before the unsigned conversion; unclamped, -1 would
        // turn into 4294967295 slices.
        Read(data, std::uint64_t(sliceSize) * std::uint32_t(std::max(desc.depth, 0)));
    }
    void Read(const std::uint8_t* data, std::uint64_t size)
    {
        // With a size of 0 the pointer is not touched, so null is fine there. The sum gives each
        // load a use; its value is not consulted, and unsigned wrap-around is well defined.
        for (std::uint64_t i = 0; i < size; ++i)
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
    // Cubemaps are measured through this struct too, under the same type string.
    static const char* GetTypeString() { return "Texture2D"; }
    LabelledString name{kMemTempAlloc};
    std::int32_t width = 0, height = 0, imageSize = 0, format = 0, mipCount = 0;
    bool readable = false, readAllowed = false;
    std::int32_t imageCount = 0;
    // Stream readers take fields in call order, so this sequence has to follow the texture's own
    // stored layout. The two flags take a byte each, and without the Align after them imageCount
    // would be read from the wrong position.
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

// The stored form of arrays (volume = false) and volumes up to the size of
// their image data.
template <bool volume>
struct StoredBufferHead
{
    static const char* GetTypeString() { return volume ? "Texture3D" : "Texture2DArray"; }
    LabelledString name{kMemTempAlloc};
    std::int32_t width = 0, height = 0, depth = 0, format = 0, mipCount = 0, colorSpace = 0;
    // Two separate numbers from the file that need not agree: dataSize stands among the header
    // fields, storedSize directly before the image bytes. FitsInMemory looks at storedSize alone.
    std::uint32_t dataSize = 0, storedSize = 0;
    GLTextureSettings settings;
    bool readable = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount");
        // The two layouts differ in two places: volumes align before the data size, while arrays
        // carry a colour space after the settings. Both branches are compiled for either value of
        // volume, so colorSpace exists in volumes as well and stays 0 there.
        if (volume)
            transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        if (!volume)
            transfer.Transfer(colorSpace, "m_ColorSpace");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(storedSize, "size");
    }
};

// Uses a cache and a transfer of its own, so the later read of the real object starts again at
// offset 0. The result of EndRead is dropped: a head cut short is not a reason to reject the input
// here.
template <class Transfer, class Head>
Head ReadHead(dynamic_array<std::uint8_t>& buffer)
{
    MemoryCacheReader cache(buffer);
    Transfer transfer;
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    Head head;
    transfer.Transfer(head, "Base");
    (void)transfer.GetCachedReader().EndRead();
    return head;
}

template <class Transfer>
bool FitsInMemory(dynamic_array<std::uint8_t>& buffer, int classIndex)
{
    if (classIndex >= 2)
    {
        // The reader allocates the stored size before reading the bytes.
        const std::uint32_t stored = classIndex == 2 ? ReadHead<Transfer, StoredBufferHead<false>>(buffer).storedSize
                                                     : ReadHead<Transfer, StoredBufferHead<true>>(buffer).storedSize;
        // The limit is 67108864 bytes. The comparison is unsigned, so a stored 0xFFFFFFFF counts
        // as huge and is refused rather than passing as -1.
        return stored <= (std::uint32_t(64) << 20);
    }
    const StoredHead head = ReadHead<Transfer, StoredHead>(buffer);
    // The factors are widened first, since 65536 by 65536 would overflow 32 bits. The second limit
    // is 4194304 pixels: 2048 by 2048 just passes, 4096 by 2048 does not. A negative product
    // passes both tests, so a texture with one negative side still reaches the reader.
    return std::int64_t(head.imageSize) * head.imageCount <= (std::int64_t(64) << 20) &&
           std::int64_t(head.width) * head.height <= (std::int64_t(4) << 20);
}

// Indexed by the top two option bits. The order is relied on elsewhere: FitsInMemory and the
// upload step treat 0 and 1 as the Texture2D kind, and 2 as the array.
constexpr int kClassIDs[4] = {Texture2D::kClassID, Cubemap::kClassID, Texture2DArray::kClassID, Texture3D::kClassID};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs once, before the first input. The registry and the classes have to be in place before
    // Produce can create a texture from its class ID.
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    GetGraphicsCaps().has2DArrayTexture = true;
    GetGraphicsCaps().has3DTexture = true;
    GetGraphicsCaps().maxTextureArraySlices = 256;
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
    // These settings are global, so each is assigned for every input and none carries over from
    // the last one. For example, options 0xAD selects swapped order, npot 2, a maximum size of 64,
    // master limit 2 and class 2, the array.
    caps.npot = (options >> 1) & 3;
    caps.maxTextureSize = (options & 8) != 0 ? 64 : 4096;
    SetMasterTextureLimit((options >> 4) & 3, false);

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(data + 1, data + size);
    const bool swapped = (options & 1) != 0;
    const int classIndex = options >> 6;
    // Measured in the same byte order as the real read, or the limits would be applied to
    // different numbers. It comes before Produce, so a refused input leaves no object to destroy.
    if (!(swapped ? FitsInMemory<StreamReadSwapTransfer>(buffer, classIndex)
                  : FitsInMemory<StreamReadTransfer>(buffer, classIndex)))
        return 0;
    MemoryCacheReader cache(buffer);
    Texture* texture =
        static_cast<Texture*>(Produce(kClassIDs[classIndex], 0, kMemBaseObject, ObjectCreationMode::Default));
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
    // Follows the order of a load: fields first, then the consistency check, then the finish.
    // Truncated data gets this far too, because EndRead's result is ignored above.
    texture->CheckConsistency();
    texture->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // The cast relies on Cubemap deriving from Texture2D. Arrays and volumes must not take this
    // branch and upload through the base class call.
    if (classIndex < 2)
        static_cast<Texture2D*>(texture)->Apply(true, false);
    else
        texture->UploadToGfxDevice();
    DestroyObjectHighLevel(texture);
    return 0;
}
