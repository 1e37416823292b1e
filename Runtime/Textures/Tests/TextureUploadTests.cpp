/*
 * Checks what textures send to the device: which mip levels are kept, how sizes that are not
 * powers of two are scaled and padded, which flags go along, and when pixels, ids and
 * registrations go away. A typical test sets caps or a limit, applies a texture and reads the
 * recording device's vectors. The streamed tests build the stored bytes of a texture whose pixels
 * lie in another file, load them into a new texture and follow its request through a stub manager
 * or the real one.
 */
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
using TextureUploadTest = TextureTest;

TEST_F(TextureUploadTest, TheMasterLimitSkipsTopLevelsButNotBelowEightPixels)
{
    struct Case
    {
        int side;
        int limit;
        int sentSide;
        int sentMips;
    };
    // Each level skipped halves the side: 256 with limit 2 sends 64, and 64, 32, 16, 8, 4, 2, 1
    // make 7 levels. 32 with limit 3 would give 4 but stops at 8, which leaves 4 levels.
    const Case cases[] = {
        {256, 2, 64, 7},
        {32, 2, 8, 4},
        {32, 3, 8, 4},
        {16, 2, 8, 4},
        {16, 0, 16, 5},
    };
    for (const Case& c : cases)
    {
        SetMasterTextureLimit(c.limit, false);
        m_Device.uploads.clear();
        Texture2D* texture = MakeTexture(c.side, c.side, TextureFormat::RGBA32, kTextureCreateMipChain);
        texture->Apply(false, false);
        ASSERT_EQ(m_Device.uploads.size(), 1u);
        const TextureUploadCall& call = m_Device.uploads[0];
        EXPECT_EQ(call.width, c.sentSide) << c.side << " limit " << c.limit;
        EXPECT_EQ(call.height, c.sentSide) << c.side << " limit " << c.limit;
        EXPECT_EQ(call.mipCount, c.sentMips) << c.side << " limit " << c.limit;
        // The full chain minus the kept chain is the size of the levels left out: for 256 and 64
        // it is 349524 - 21844 = 327680 bytes, the 256 and 128 levels together.
        const std::int64_t skipped = CalculateImageMipMapSize(c.side, c.side, TextureFormat::RGBA32) -
                                     CalculateImageMipMapSize(c.sentSide, c.sentSide, TextureFormat::RGBA32);
        EXPECT_EQ(call.bytes[0], texture->GetPixelData()->GetData()[skipped]) << "starts at the first kept level";
    }
}

TEST_F(TextureUploadTest, TheDeviceMaximumSkipsLevelsOrSendsThePlaceholder)
{
    GetGraphicsCaps().maxTextureSize = 2048;
    // A side of 4096 has 13 levels; without the top one, 12 are left, from 2048 down to 1.
    Texture2D* withMips = MakeTexture(4096, 4096, TextureFormat::Alpha8, kTextureCreateMipChain);
    withMips->Apply(false, false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 2048);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 12);

    m_Device.uploads.clear();
    // With one level there is nothing smaller to fall back on, so a single pixel goes out in its
    // place.
    Texture2D* single = MakeTexture(4096, 4096, TextureFormat::Alpha8, 0);
    single->Apply(false, false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    const TextureUploadCall& call = m_Device.uploads[0];
    EXPECT_EQ(call.width, 1);
    EXPECT_EQ(call.height, 1);
    EXPECT_EQ(call.format, ToInt(TextureFormat::ARGB32));
    // ARGB32 stores alpha first, so this is opaque with half red, half green and full blue.
    EXPECT_EQ(call.bytes, (std::vector<std::uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(TextureUploadTest, WithoutNonPowerOfTwoSupportBothIdsAreFilled)
{
    GetGraphicsCaps().npot = 0;
    Texture2D* texture = MakeTexture(100, 100, TextureFormat::RGBA32, 0);
    ASSERT_EQ(texture->GetGPUWidth(), 128);
    // One colour left of column 50, another right of it; the top row apart.
    ImageReference image;
    ASSERT_TRUE(texture->GetWriteImageReference(&image, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // The four bytes of a pixel get the same value, so the checks below need to read just
            // the first.
            std::uint8_t* pixel = image.GetRowPtr(y) + x * 4;
            const std::uint8_t value = y == 99 ? 200 : (x < 50 ? 10 : 90);
            std::memset(pixel, value, 4);
        }
    texture->Apply(false, false);

    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // These refer into the uploads vector, so no further upload may happen while they are in use.
    const TextureUploadCall& scaled = m_Device.uploads[0];
    const TextureUploadCall& padded = m_Device.uploads[1];
    EXPECT_NE(scaled.id, padded.id);
    EXPECT_EQ(padded.id, texture->GetSecondaryTextureID());
    for (const TextureUploadCall* call : {&scaled, &padded})
    {
        EXPECT_EQ(call->width, 128);
        EXPECT_EQ(call->height, 128);
        EXPECT_EQ(call->flags & 3u, 3u);
    }
    // Finds the first byte of a pixel in rows of 128 pixels with 4 bytes each: (60, 10) is at (10
    // * 128 + 60) * 4 = 5360.
    auto at = [](const TextureUploadCall& call, int x, int y) { return call.bytes[std::size_t((y * 128 + x) * 4)]; };
    // Resampled: the colour edge moves to column 64.
    EXPECT_EQ(at(scaled, 60, 10), 10);
    // Column 50 lands at 50 * 128 / 100 = 64; 60 and 68 keep some distance from pixels that
    // filtering may have blended.
    EXPECT_EQ(at(scaled, 68, 10), 90);
    // Padded: the picture at the origin, its last column and row repeated.
    EXPECT_EQ(at(padded, 49, 10), 10);
    EXPECT_EQ(at(padded, 50, 10), 90);
    // Columns 100 to 127 repeat column 99, and rows 100 to 127 repeat row 99, which holds 200. Row
    // 98 still has 10 on the left.
    EXPECT_EQ(at(padded, 127, 10), 90);
    EXPECT_EQ(at(padded, 10, 127), 200);
    EXPECT_EQ(at(padded, 10, 98), 10);
    EXPECT_TRUE(texture->HasSecondaryTextureID());
    // Once the second id is filled, GetTextureID hands out the padded image, while a lookup by
    // either id finds the texture.
    EXPECT_EQ(texture->GetTextureID(), padded.id);
    EXPECT_EQ(Texture::FindTextureByID(padded.id), texture);
    EXPECT_EQ(Texture::FindTextureByID(scaled.id), texture);
}

TEST_F(TextureUploadTest, PaddedUsageModeNeverUsesTheSecondId)
{
    GetGraphicsCaps().npot = 0;
    Texture2D* texture = MakeTexture(100, 60, TextureFormat::RGBA32, 0);
    texture->SetUsageMode(kUsageModePaddedNoResample);
    texture->Apply(false, false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    // Each side is rounded up by itself: 100 to 128 and 60 to 64.
    EXPECT_EQ(m_Device.uploads[0].width, 128);
    EXPECT_EQ(m_Device.uploads[0].height, 64);
    EXPECT_EQ(m_Device.uploads[0].usageMode, kUsageModePaddedNoResample);
    EXPECT_FALSE(texture->HasSecondaryTextureID());
    EXPECT_EQ(texture->GetTextureID(), m_Device.uploads[0].id);
}

TEST_F(TextureUploadTest, UploadFlagsCreateOnceThenUpdate)
{
    Texture2D* texture = MakeTexture(8, 8, TextureFormat::RGBA32, kTextureCreateDeviceFlag);
    texture->Apply(false, false);
    texture->Apply(false, false);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // The first Apply creates the texture on the device and the next one updates it, with the
    // other flags unchanged.
    EXPECT_EQ(m_Device.uploads[0].flags, kUploadTextureCreate | kUploadTextureDeviceFlag | kUploadTextureReadable);
    EXPECT_EQ(m_Device.uploads[1].flags, kUploadTextureUpdate | kUploadTextureDeviceFlag | kUploadTextureReadable);
    texture->UploadToGfxDevice();
    EXPECT_EQ(m_Device.uploads[2].flags & 3u, kUploadTextureCreate) << "a forced upload re-creates";
}

TEST_F(TextureUploadTest, ANonReadableTextureDropsItsPixelsAfterUpload)
{
    Texture2D* texture = MakeTexture(8, 8, TextureFormat::RGBA32, 0);
    texture->SetIsReadable(false);
    // The pixels are sent first and dropped afterwards, so this upload still goes through, without
    // the readable flag.
    texture->Apply(false, false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].flags & kUploadTextureReadable, 0u);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_FALSE(texture->IsUploadable()) << "not persistent: no file to reload from";

    // Capture starts after the first Apply, so the message can only come from the second, which
    // finds no pixels.
    ScopedLogCapture log;
    texture->Apply(false, false);
    EXPECT_TRUE(log.Contains("No texture data available to upload"));
}

TEST_F(TextureUploadTest, AMasterLimitChangeReuploadsEveryLiveTexture)
{
    Texture2D* readable = MakeTexture(64, 64, TextureFormat::RGBA32, kTextureCreateMipChain);
    Texture2D* discarded = MakeTexture(64, 64, TextureFormat::RGBA32, kTextureCreateMipChain);
    readable->Apply(false, false);
    // The second argument drops the pixels after the upload, which leaves this texture nothing to
    // send again.
    discarded->Apply(false, true);
    m_Device.uploads.clear();
    m_Device.deleted.clear();

    // The id is deleted and created again rather than updated, since the size on the device
    // changes: 64 with limit 2 becomes 16.
    SetMasterTextureLimit(2, true);
    ASSERT_EQ(m_Device.uploads.size(), 1u) << "a texture without pixels and file is skipped";
    EXPECT_EQ(m_Device.uploads[0].id, readable->GetTextureID());
    EXPECT_EQ(m_Device.uploads[0].width, 16);
    EXPECT_EQ(m_Device.uploads[0].flags & 3u, kUploadTextureCreate);
    EXPECT_EQ(m_Device.deleted, std::vector<TextureID>{readable->GetTextureID()});

    SetMasterTextureLimit(2, true);
    EXPECT_EQ(m_Device.uploads.size(), 1u) << "an unchanged limit reloads nothing";
}

TEST_F(TextureUploadTest, IdsAreDistinctAndTheFirstRegistrationStays)
{
    Texture2D* first = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    Texture2D* second = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    const TextureID ids[] = {first->GetTextureID(), first->GetSecondaryTextureID(), second->GetTextureID(),
                             second->GetSecondaryTextureID()};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(ids[i], ids[j]);

    EXPECT_EQ(Texture::FindTextureByID(first->GetTextureID()), nullptr) << "never uploaded";
    first->Apply(false, false);
    // The id already belongs to first, so this registration changes nothing.
    Texture::RegisterTextureID(first->GetTextureID(), second);
    EXPECT_EQ(Texture::FindTextureByID(first->GetTextureID()), first);
    // Read before the destruction, after which first must not be used.
    const TextureID id = first->GetTextureID();
    DestroyObjectHighLevel(first);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    EXPECT_NE(std::find(m_Device.deleted.begin(), m_Device.deleted.end(), id), m_Device.deleted.end());
}

TEST_F(TextureUploadTest, ATextureNeverUploadedStillFreesItsIds)
{
    struct FreeCounter : TextureRecordingDevice
    {
        // Records the id without calling the base, so the list shows the order in which ids come
        // back.
        void FreeTextureID(TextureID texture) override { freed.push_back(texture); }
        std::vector<TextureID> freed;
    };
    FreeCounter device;
    // Installed before the texture is made and kept until it is destroyed, so the free calls
    // arrive here. m_Device goes back in before this local device leaves scope, since TearDown
    // still works with the installed one.
    SetGfxDevice(&device);
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    const TextureID main = texture->GetTextureID();
    const TextureID second = texture->GetSecondaryTextureID();
    DestroyObjectHighLevel(texture);
    SetGfxDevice(&m_Device);
    // The second id comes back before the main one, and ids without an upload are freed rather
    // than deleted.
    EXPECT_EQ(device.freed, (std::vector<TextureID>{second, main}));
    EXPECT_TRUE(device.deleted.empty()) << "nothing was on the device";
}

TEST_F(TextureUploadTest, HalfTexturesOnDevicesWithoutHalfFilteringArePointFiltered)
{
    GetGraphicsCaps().hasHalfFloatFilter = false;
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::RHalf, 0);
    texture->ApplySettings();
    // The mode is forced on the texture itself, not just in the parameters sent, so the getter
    // reports it too.
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(m_Device.settings.back().second.filterMode, 0);
}

TEST_F(TextureUploadTest, AnisotropyModeChangesReapplyEveryTexture)
{
    Texture2D* texture = MakeTexture(4, 4, TextureFormat::RGBA32, 0);
    texture->SetAnisoLevel(4);
    // The fixture does not restore this mode, so the test puts it back at the end.
    const int mode = GetAnisotropicFilteringMode();
    m_Device.settings.clear();
    SetAnisotropicFilteringMode(2, true);
    ASSERT_EQ(m_Device.settings.size(), 1u);
    EXPECT_EQ(m_Device.settings[0].first, texture->GetTextureID());
    // Mode 2 raises the texture's level of 4 to 9 in what is sent.
    EXPECT_EQ(m_Device.settings[0].second.anisoLevel, 9);
    SetAnisotropicFilteringMode(mode, true);
}
// Streamed textures ---------------------------------------------------------

class OneRequestManager : public AsyncUploadManager
{
public:
    // Hands out the same request at each call, so it serves one texture; the test reads the filled
    // request afterwards.
    AsyncUploadRequest* AcquireRequest() override { return &request; }
    AsyncUploadTicket QueueRequest(AsyncUploadRequest* queued) override
    {
        ++queuedCount;
        EXPECT_EQ(queued, &request);
        // Nothing is read or uploaded. The 77 is a marker that must come back as the status in the
        // device's wait.
        return AsyncUploadTicket{1, 77, true};
    }
    AsyncUploadRequest request;
    int queuedCount = 0;
};

// The stored form of a texture whose pixels lie in a stream file: not
// readable, no image bytes, the stream data at the end.
Bytes StreamedForm(Texture2D& texture, const char* path)
{
    // Writes a normal, filled texture and then replaces its tail, so the leading fields keep the
    // layout the reader expects.
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().BeginWrite(&cache);
    texture.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    Bytes bytes(buffer.begin(), buffer.end());
    // Unnamed: m_IsReadable at 24, the image byte count at 60, the bytes at 64.
    std::int32_t count = 0;
    // Taken before the tail is cut off, because it becomes the size field of the stream data.
    std::memcpy(&count, bytes.data() + 60, 4);
    bytes[24] = 0;
    bytes.erase(bytes.begin() + 60, bytes.end());
    // Appends the value in host byte order, which fits a reader that does not swap.
    auto put = [&](std::uint32_t value) { bytes.insert(bytes.end(), reinterpret_cast<std::uint8_t*>(&value), reinterpret_cast<std::uint8_t*>(&value) + 4); };
    put(0);            // no image bytes
    put(4096);         // offset
    put(std::uint32_t(count));
    // The path is stored as its length, its characters without a terminator, and zeros up to a
    // multiple of 4: level0.resS has 11 characters, so one zero follows.
    put(std::uint32_t(std::strlen(path)));
    bytes.insert(bytes.end(), path, path + std::strlen(path));
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

TEST_F(TextureUploadTest, AStreamedTextureQueuesItsUploadAndWaitsForIt)
{
    GetGraphicsCaps().npot = 0;
    OneRequestManager manager;
    SetAsyncUploadManager(&manager);
    Texture2D* source = MakeTexture(100, 100, TextureFormat::DXT5, 0);
    const Bytes bytes = StreamedForm(*source, "level0.resS");

    Texture2D* loaded = ProduceObject<Texture2D>();
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    StreamReadTransfer transfer;
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    loaded->TransferStreamedRead(transfer);
    // Reading must end exactly at the last byte, which shows that the hand-built tail matches what
    // the reader takes.
    EXPECT_EQ(transfer.GetCachedReader().EndRead(), bytes.size());
    EXPECT_EQ(loaded->GetStreamData().offset, 4096u);
    // Fills the request and queues it. The stub manager reads no file, so level0.resS need not
    // exist.
    loaded->FinishLoadThreaded();
    SetAsyncUploadManager(nullptr);

    ASSERT_EQ(manager.queuedCount, 1);
    const AsyncUploadRequest& request = manager.request;
    EXPECT_EQ(request.path, "level0.resS");
    // DXT5 takes 16 bytes per 4x4 block: 25 * 25 blocks make 10000 bytes here, and the padded
    // 128x128 image has 32 * 32 * 16 = 16384.
    EXPECT_EQ(request.size, std::uint32_t(CalculateImageSize(100, 100, TextureFormat::DXT5)));
    EXPECT_NE(request.textureID, 0u);
    EXPECT_NE(request.textureID, request.secondaryTextureID);
    EXPECT_EQ(request.secondaryTextureID, loaded->GetSecondaryTextureID());
    EXPECT_EQ(request.packed & 0xFFu, 1u);
    EXPECT_NE(request.packed & AsyncUploadRequest::kConversionBit, 0u);
    EXPECT_NE(request.packed & AsyncUploadRequest::kPaddedUploadBit, 0u);
    EXPECT_EQ(request.scaledWidth, 128);
    // Resampling works on single pixels, so the scaled image is RGBA32, while padding keeps the
    // block format.
    EXPECT_EQ(request.scaledFormat, ToInt(TextureFormat::RGBA32));
    EXPECT_EQ(request.paddedFormat, ToInt(TextureFormat::DXT5));
    EXPECT_EQ(request.paddedImageSize, CalculateImageSize(128, 128, TextureFormat::DXT5));
    EXPECT_TRUE(loaded->IsUploaded());
    EXPECT_TRUE(loaded->HasSecondaryTextureID());

    // Waits for the queued upload through the device and sends no pixels itself.
    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_TRUE(m_Device.uploads.empty());
    ASSERT_EQ(m_Device.waits.size(), 1u);
    EXPECT_EQ(m_Device.waits[0].request, &manager.request);
    EXPECT_EQ(m_Device.waits[0].status, 77u);
    EXPECT_EQ(m_Device.waits[0].bufferSizeMB, 4);
    EXPECT_EQ(loaded->GetPixelData(), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(request.textureID), loaded);
    EXPECT_EQ(Texture::FindTextureByID(request.secondaryTextureID), loaded);
}
// The texture's request as the real manager takes it: read from the stream
// file, uploaded under the texture's id with its sampler state.
TEST_F(TextureUploadTest, AStreamedTextureIsReadAndUploadedByTheUploadManager)
{
    // The process may already have a read manager; the test destroys it at the end only if it made
    // it.
    const bool ownReads = GetAsyncReadManager() == nullptr;
    if (ownReads)
        CreateAsyncReadManager();
    AsyncUploadManager manager;
    SetAsyncUploadManager(&manager);
    Texture2D* source = MakeTexture(16, 16, TextureFormat::RGBA32, 0);
    const std::uint8_t* pixels = source->GetPixelData()->GetData();
    const std::vector<std::uint8_t> expected(pixels, pixels + 16 * 16 * 4);
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("streamed-texture-" + std::to_string(::getpid()) + ".resS")).string();
    {
        // The pixels start at byte 4096, the offset that StreamedForm writes.
        std::vector<std::uint8_t> file(4096 + expected.size(), 0);
        std::copy(expected.begin(), expected.end(), file.begin() + 4096);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the manager reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    }
    const Bytes bytes = StreamedForm(*source, path.c_str());

    Texture2D* loaded = ProduceObject<Texture2D>();
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    StreamReadTransfer transfer;
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    loaded->TransferStreamedRead(transfer);
    (void)transfer.GetCachedReader().EndRead();
    loaded->FinishLoadThreaded();
    AsyncUploadRequest* request = loaded->GetAsyncUploadRequest();
    ASSERT_NE(request, nullptr);
    const std::uint32_t seen = request->queuedSerial;
    // A completion serial equal to the queued one means the request is still open. Each pass lets
    // the manager work on the device and then waits for a read. The limit of 1000 passes ends the
    // loop if the serial does not move, and the check below then fails.
    for (int pass = 0; pass < 1000 && request->completionSerial.load() == seen; ++pass)
    {
        manager.Process(m_Device, 100, 4);
        manager.WaitForOldestRead();
    }
    SetAsyncUploadManager(nullptr);
    std::filesystem::remove(path);
    if (ownReads)
        DestroyAsyncReadManager();

    EXPECT_NE(request->completionSerial.load(), seen);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    const TextureUploadCall& call = m_Device.uploads[0];
    EXPECT_EQ(call.id, loaded->GetTextureID());
    EXPECT_EQ(call.width, 16);
    EXPECT_EQ(call.format, ToInt(TextureFormat::RGBA32));
    EXPECT_TRUE(call.bytes == expected);
    ASSERT_FALSE(m_Device.settings.empty());
    // The sampler settings must go to the same id as the pixels.
    EXPECT_EQ(m_Device.settings.back().first, loaded->GetTextureID());
}
} // namespace
