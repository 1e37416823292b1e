/*
 * Gives texture tests a controlled engine: the fixture fixes the graphics caps, starts the object
 * model and installs a device that stores texture calls in vectors. A test makes textures with
 * MakeTexture, applies them and reads those vectors, which grow in call order until the test
 * clears them. WriteObject and ReadObject pass an object through the streamed transfer as plain
 * bytes.
 */
#pragma once
// The object model with the engine's texture classes, a null device that
// records what textures send it, and the process-wide settings a texture
// test changes, restored afterwards.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

// Filled by position in the recording device, so the order of the fields matters. The 2D upload
// stops at the bytes and leaves the last four fields at their defaults.
struct TextureUploadCall
{
    TextureID id;
    int width;
    int height;
    int format;
    int mipCount;
    std::uint32_t flags;
    int usageMode;
    std::vector<std::uint8_t> bytes;  // every byte handed over
    int dimension = 2;                 // 3 volume, 4 cube, 5 array
    int depth = 1;
    std::uint32_t sliceSize = 0;       // face size of cubes, slice size of arrays
    int colorSpace = 0;
};

// Keeps every upload, the sampling settings per id, the deleted ids, and the
// pixel records handed back (released when the test says so, as a device
// that uploads later would).
class TextureRecordingDevice : public GfxDeviceNull
{
public:
    ~TextureRecordingDevice() override { ReleaseHeldRecords(); }

    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc& desc) override
    {
        (void)dimension;
        // Copies the pixels, because a texture that is not readable drops its own after the
        // upload.
        uploads.push_back(TextureUploadCall{texture, desc.width, desc.height, desc.format, desc.mipCount,
                                            desc.uploadFlags, desc.usageMode,
                                            std::vector<std::uint8_t>(data, data + dataSize)});
    }
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::uint32_t faceDataSize, int faceSize,
                           const GfxTextureUploadDesc& desc) override
    {
        // The size passed in is for one face, so the copy takes six of them lying back to back.
        uploads.push_back(TextureUploadCall{texture, faceSize, faceSize, desc.format, desc.mipCount, desc.uploadFlags,
                                            desc.usageMode, std::vector<std::uint8_t>(data, data + faceDataSize * 6),
                                            4, 6, faceDataSize, desc.colorSpace});
    }
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc& desc) override
    {
        uploads.push_back(TextureUploadCall{texture, desc.width, desc.height, desc.format, desc.mipCount,
                                            desc.uploadFlags, desc.usageMode,
                                            std::vector<std::uint8_t>(data, data + dataSize), 3, desc.depth, 0,
                                            desc.colorSpace});
    }
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint32_t sliceSize,
                              const GfxTextureUploadDesc& desc) override
    {
        // The slice size is widened before the multiplication: 64 slices of 64 MiB are 4 GiB,
        // which would wrap to 0 in 32 bits.
        uploads.push_back(TextureUploadCall{texture, desc.width, desc.height, desc.format, desc.mipCount,
                                            desc.uploadFlags, desc.usageMode,
                                            std::vector<std::uint8_t>(data, data + std::size_t(sliceSize) * desc.depth),
                                            5, desc.depth, sliceSize, desc.colorSpace});
    }
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override
    {
        settings.emplace_back(texture, params);
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    bool WaitForAsyncUpload(std::uint32_t texture, AsyncUploadRequest* request, std::uint32_t status,
                            int bufferSizeMB) override
    {
        // Answers at once without waiting, so a test sees that the wait was asked for, not that an
        // upload finished.
        waits.push_back(AsyncWait{texture, request, status, bufferSizeMB});
        return true;
    }
    void ReleaseSharedTextureData(const ThreadSharedObject* textureData) override
    {
        if (holdRecords)
            held.push_back(textureData);
        else
            GfxDevice::ReleaseSharedTextureData(textureData);
    }
    void ReleaseHeldRecords()
    {
        // The qualified call skips the override above, which with holdRecords set would push into
        // held while this loop walks it.
        for (const ThreadSharedObject* record : held)
            GfxDevice::ReleaseSharedTextureData(record);
        held.clear();
    }

    std::vector<TextureUploadCall> uploads;
    std::vector<std::pair<TextureID, GfxTextureParams>> settings;
    std::vector<TextureID> deleted;
    struct AsyncWait
    {
        std::uint32_t texture;
        AsyncUploadRequest* request;
        std::uint32_t status;
        int bufferSizeMB;
    };
    std::vector<AsyncWait> waits;
    std::vector<const ThreadSharedObject*> held;
    bool holdRecords = false;
};

class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the first change, so that TearDown can put back what the process had.
        m_Caps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npot = 2;
        caps.maxTextureSize = 8192;
        caps.compressedTexturesNeedPowerOfTwo = true;
        StartObjectModel(nullptr, CoreClasses::Engine, TextureClasses::Engine);
        SetGfxDevice(&m_Device);
        TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        // The object model stops first, while the device and the id map are still installed,
        // because a destroyed texture gives its ids back through the device. Held records are
        // released later, so records added during the shutdown are included.
        StopObjectModel();
        TextureIdMap::Uninitialize();
        SetGfxDevice(nullptr);
        m_Device.ReleaseHeldRecords();
        SetMasterTextureLimit(0, false);
        GetGraphicsCaps() = m_Caps;
    }

    // A texture of the size and format with every byte numbered.
    Texture2D* MakeTexture(int width, int height, TextureFormat format, int flags, int mipCount = -1)
    {
        Texture2D* texture = ProduceObject<Texture2D>();
        // An ASSERT would not compile in a function that returns a value, so a failed init is
        // reported and the code goes on; the null check in the loop covers a missing record.
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, mipCount, nullptr));
        SharedTextureData* record = const_cast<SharedTextureData*>(texture->GetPixelData());
        // The values wrap at 256: byte 36 holds 255 and byte 37 holds 6.
        for (std::int64_t i = 0; record != nullptr && i < record->GetDataSize(); ++i)
            record->GetData()[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return texture;
    }

    TextureRecordingDevice m_Device;
    GraphicsCaps m_Caps;
};

// The stream forms of one object.
inline Bytes WriteObject(Object& object)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    // Taken after FinishWrite, since the cached writer may hold back bytes until then.
    return Bytes(buffer.begin(), buffer.end());
}

template <class Transfer>
inline void ReadObject(const Bytes& bytes, Object& object)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    Transfer transfer;
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    // Chosen at compile time because each read function takes its own transfer type; with a plain
    // if, both calls would have to compile for one Transfer.
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        object.TransferStreamedSwapRead(transfer);
    else
        object.TransferStreamedRead(transfer);
    (void)transfer.GetCachedReader().EndRead();
}
