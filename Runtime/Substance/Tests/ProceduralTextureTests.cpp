// Procedural textures: baked data, the placeholder, computed outputs and
// their formats, the pixel read-back, and the stored form.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Substance/SubstanceOutputImage.h"
#include "Runtime/Substance/Tests/SubstanceTestWorld.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

#include <cstring>

namespace
{
using ProceduralTextureTest = SubstanceTest;

// Byte i is i * 5 + 1 cut to eight bits: 1, 6, 11, 16, and at i = 51 the sum of 256 wraps to 0.
// Since 5 is odd, the first 256 bytes all differ, so a moved, swapped or skipped byte shows in a
// plain comparison.
std::vector<std::uint8_t> Numbered(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = std::uint8_t(i * 5 + 1);
    return bytes;
}
} // namespace

TEST_F(ProceduralTextureTest, BakedDataUploadsOnceAndIsDropped)
{
    ProceduralTexture* texture = MakeTexture("baked", 1, 100, 1);
    // Three RGBA32 levels of 4 x 4, 2 x 2 and 1 x 1 are 16 + 4 + 1 = 21 pixels, thus 84 bytes. The
    // stored data has to cover exactly this chain to count as whole.
    const std::vector<std::uint8_t> pixels = Numbered(std::size_t(CalculateMipMapSize(4, 4, TextureFormat::RGBA32, 3)));
    texture->SetBakedData(pixels, TextureParameters{4, 4, 3, 4});
    texture->FinishLoad(AwakeFromLoadMode::Created);

    // Fatal on purpose: the reference taken next would index an empty list if nothing had been
    // uploaded.
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    const RecordedUpload& upload = m_Device.uploads[0];
    EXPECT_EQ(upload.id, texture->GetTextureID());
    EXPECT_EQ(upload.width, 4);
    EXPECT_EQ(upload.mipCount, 3);
    EXPECT_EQ(upload.format, 4);
    EXPECT_EQ(upload.bytes, pixels);
    EXPECT_EQ(texture->GetUploadState(), kSubstanceUploadBaked);
    // Once the device holds the pixels the CPU copy is released, so the shape has to be asked of
    // the uploaded parameters from here on, as the next checks do.
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(texture->GetUploadedParameters().width, 4);
    EXPECT_EQ(texture->GetMipmapCount(), 3);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    EXPECT_EQ(texture->GetOutputDesc().textureInstanceID, texture->GetInstanceID());
}

TEST_F(ProceduralTextureTest, WithoutWholeBakedDataTheTextureShowsTheRedPlaceholder)
{
    // One way of lacking usable baked data. The logged member separates a texture that simply has
    // none, which stays quiet, from one whose data contradicts its parameters, which is reported.
    struct Case
    {
        const char* name;
        std::size_t bakedBytes;
        TextureParameters parameters;
        bool logged;
    };
    // The short chain has the 64 bytes of a 4 x 4 top level, while three levels need 84. The
    // absurd size needs 4 * 2^30 * 4 = 2^34 bytes, which a 32-bit product would wrap to 0, so 64
    // bytes would then seem enough.
    const Case kCases[] = {
        {"no baked data", 0, TextureParameters{}, false},
        // Short of its chain: uploading would read past the stored bytes.
        {"short chain", 64, TextureParameters{4, 4, 3, 4}, true},
        {"absurd size", 64, TextureParameters{4, 1 << 30, 1, 4}, true},
    };
    for (const Case& c : kCases)
    {
        // The device is shared by the cases, so its record is emptied for the count of one below
        // to belong to this texture alone.
        m_Device.uploads.clear();
        ProceduralTexture* texture = MakeTexture(c.name, 1, 100, 1);
        texture->SetBakedData(Numbered(c.bakedBytes), c.parameters);
        // Opened after the data is set, so the entries counted below come from FinishLoad alone.
        ScopedLogCapture capture;
        texture->FinishLoad(AwakeFromLoadMode::Created);
        ASSERT_EQ(m_Device.uploads.size(), 1u) << c.name;
        const RecordedUpload& upload = m_Device.uploads[0];
        EXPECT_EQ(upload.width, 1) << c.name;
        EXPECT_EQ(upload.height, 1) << c.name;
        EXPECT_EQ(upload.format, 5) << c.name;
        EXPECT_EQ(upload.bytes, (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0xFF})) << c.name;
        EXPECT_EQ(texture->GetUploadState(), kSubstanceUploadPlaceholder) << c.name;
        const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
        ASSERT_EQ(entries.size(), c.logged ? 1u : 0u) << c.name;
        if (c.logged)
        {
            // The entry has to name the texture and carry its instance ID, so that the message
            // leads to the object with the bad data.
            EXPECT_NE(entries[0].message.find(c.name), std::string::npos) << entries[0].message;
            EXPECT_EQ(entries[0].instanceID, texture->GetInstanceID()) << c.name;
        }
    }
}

TEST_F(ProceduralTextureTest, OutputsOfOneShapeUpdateTheDeviceTextureInPlace)
{
    ProceduralTexture* texture = MakeTexture("output", 1, 100, 1);
    texture->FinishLoad(AwakeFromLoadMode::Created);
    // FinishLoad has just uploaded the placeholder. Its upload and any deletion so far are
    // forgotten here, so the counts below cover the three outputs alone.
    m_Device.uploads.clear();
    m_Device.deleted.clear();
    std::vector<std::uint8_t> pixels = Numbered(std::size_t(CalculateMipMapSize(4, 4, TextureFormat::RGBA32, 3)));
    // The last member is the mip count. With 0 the upload works out the full chain from the sides,
    // 4, 2, 1, and stores 3 in the image, which is why the image is a named variable and not a
    // temporary.
    SubstanceOutputImage image{pixels.data(), 4, 4, kSubstanceKitFormatRaw, 0, 0};
    texture->UploadSubstanceOutput(image);
    EXPECT_EQ(image.mipCount, 3) << "0 means the full chain, written back";
    // States the count of 3 that the first upload worked out. Size, format and mip count all agree
    // with what the device holds, so no new device texture is needed.
    SubstanceOutputImage again{pixels.data(), 4, 4, kSubstanceKitFormatRaw, 0, 3};
    texture->UploadSubstanceOutput(again);
    // A 2 x 2 image with one level reads only the first 16 bytes of the buffer. The change of
    // shape is what matters: the device texture can't be updated in place and is created again.
    SubstanceOutputImage larger{pixels.data(), 2, 2, kSubstanceKitFormatRaw, 0, 1};
    texture->UploadSubstanceOutput(larger);

    ASSERT_EQ(m_Device.uploads.size(), 3u);
    // The flags are masked with the create bit before comparing, so other upload flags don't
    // disturb the check. For the second upload the masked value has to equal kUploadTextureUpdate.
    EXPECT_EQ(m_Device.uploads[0].flags & kUploadTextureCreate, kUploadTextureCreate);
    EXPECT_EQ(m_Device.uploads[0].bytes, pixels);
    EXPECT_EQ(m_Device.uploads[1].flags & kUploadTextureCreate, kUploadTextureUpdate) << "same shape: in place";
    EXPECT_EQ(m_Device.uploads[2].flags & kUploadTextureCreate, kUploadTextureCreate);
    // The placeholder went before the first, the first before the third.
    EXPECT_EQ(m_Device.deleted.size(), 2u);
    EXPECT_EQ(texture->GetUploadState(), kSubstanceUploadGenerated);
    EXPECT_EQ(texture->GetUploadedParameters().width, 2);
    EXPECT_TRUE(texture->GetBakedData().empty()) << "no CPU copy without a readable material";
}

TEST_F(ProceduralTextureTest, KitFormatsMapToEngineFormats)
{
    struct Case
    {
        int kitFormat;
        int engineFormat;
        bool logged;
    };
    // Each row gives the kit's format number, the engine's format number and whether a message is
    // expected. Format 3 shares the engine format 4 with kit format 0, so only the log tells the
    // two apart.
    const Case kCases[] = {{0, 4, false}, {1, 10, false}, {7, 33, false}, {11, 34, false}, {17, 12, false},
                           // Outside the table: logged, uploaded as RGBA.
                           {3, 4, true}};
    // Larger than one 8 x 8 level needs: even RGBA takes only 8 * 8 * 4 = 256 bytes. The upload
    // must therefore take its length from the mapped format and not from the buffer.
    std::vector<std::uint8_t> pixels(4096, 0x11);
    for (const Case& c : kCases)
    {
        ProceduralTexture* texture = MakeTexture("format", 0, 100, 1);
        // Cleared after the texture is made and before the upload, so that uploads[0] is the
        // computed output of this row.
        m_Device.uploads.clear();
        ScopedLogCapture capture;
        SubstanceOutputImage image{pixels.data(), 8, 8, std::uint8_t(c.kitFormat), 0, 1};
        texture->UploadSubstanceOutput(image);
        ASSERT_EQ(m_Device.uploads.size(), 1u) << c.kitFormat;
        EXPECT_EQ(m_Device.uploads[0].format, c.engineFormat) << c.kitFormat;
        EXPECT_EQ(std::int64_t(m_Device.uploads[0].bytes.size()),
                  CalculateMipMapSize(8, 8, TextureFormat(c.engineFormat), 1))
            << c.kitFormat;
        // The same text, with its 3, is searched for in every row. Comparing the result with the
        // logged member checks both that the unmapped format reports itself and that the mapped
        // ones don't.
        EXPECT_EQ(capture.Contains("Substance output format 3 is not supposed to be generated by the Substance "
                                   "engine"),
                  c.logged)
            << c.kitFormat;
    }
}

TEST_F(ProceduralTextureTest, PixelsReadBackOnlyFromReadableRawOutputs)
{
    ProceduralMaterial* readable = MakeMaterial("Readable", ProceduralLoadingBehavior::LoadNothing, kSubstanceReadable);
    ProceduralMaterial* hidden = MakeMaterial("Hidden", ProceduralLoadingBehavior::LoadNothing);
    std::vector<std::uint8_t> pixels = Numbered(4 * 4 * 4);
    // Both outputs of both materials receive the same RAW image. What then decides whether pixels
    // can be read is the material's readable flag and the output's own Format, not the uploaded
    // data.
    for (ProceduralMaterial* material : {readable, hidden})
    {
        for (std::size_t i = 0; i < 2; ++i)
        {
            SubstanceOutputImage image{pixels.data(), 4, 4, kSubstanceKitFormatRaw, 0, 1};
            material->GetOutputTexture(i)->UploadSubstanceOutput(image);
        }
    }

    // The readable RAW output: the pixels as computed, in either layout.
    Image rgba(4, 4, TextureFormat::RGBA32);
    ASSERT_TRUE(readable->GetOutputTexture(0)->ExtractImage(&rgba, 0, false, 0));
    EXPECT_EQ(std::memcmp(rgba.GetImageData(), pixels.data(), pixels.size()), 0);
    // The source pixel starts 1, 6, 11, 16 in RGBA order. In an ARGB32 target it has to start 16,
    // 1, so the extraction converts to the layout of the image it is given.
    Image argb(4, 4, TextureFormat::ARGB32);
    ASSERT_TRUE(readable->GetOutputTexture(0)->ExtractImage(&argb, 0, false, 0));
    EXPECT_EQ(argb.GetImageData()[0], pixels[3]) << "alpha first";
    EXPECT_EQ(argb.GetImageData()[1], pixels[0]);

    struct Case
    {
        const char* name;
        ProceduralTexture* texture;
        const char* warning;
    };
    // Each row fails one condition only: the first is readable but its second output isn't RAW,
    // the other is RAW but its material isn't readable. The warning has to name the condition that
    // failed.
    const Case kCases[] = {
        {"compressed", readable->GetOutputTexture(1),
         "Substance Readable should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {"not readable", hidden->GetOutputTexture(0),
         "The isReadable property of Substance Hidden should be set to true in order to use GetPixels32 on its "
         "texture outputs."},
    };
    for (const Case& c : kCases)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(c.texture->ExtractImage(&rgba, 0, false, 0)) << c.name;
        const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
        // A refusal logs twice: first the warning with the reason, then the general error, which
        // carries the texture's instance ID. The order is part of the check.
        ASSERT_EQ(entries.size(), 2u) << c.name;
        EXPECT_EQ(entries[0].message, c.warning);
        EXPECT_EQ(entries[0].type, LogType::Warning) << c.name;
        EXPECT_EQ(entries[1].message, "Texture data not accessible.") << c.name;
        EXPECT_EQ(entries[1].type, LogType::Error) << c.name;
        EXPECT_EQ(entries[1].instanceID, c.texture->GetInstanceID()) << c.name;
    }
    // The source here is the output that was read successfully above, so the refusal can only come
    // from the target image having no memory to write to.
    Image empty;
    EXPECT_FALSE(readable->GetOutputTexture(0)->ExtractImage(&empty, 0, false, 0)) << "no pixel memory";
}

TEST_F(ProceduralTextureTest, StoredFormsRoundTripAndFormatsAboveThreeReadAsCompressed)
{
    ProceduralTexture* source = MakeTexture("stored", 1, 100, 1);
    ProceduralOutputDesc& desc = source->GetOutputDesc();
    desc.AlphaSource = 2;
    // Bits are set in both halves of the 64-bit UID. Stored through 32 bits it would come back as
    // 9 and the comparison below would fail.
    desc.m_AlphaSourceUID = 0x1234567800000009ull;
    desc.AlphaSourceIsGrayscale = false;
    desc.m_AlphaSourceIsInverted = true;
    // A marker rather than a real mip count. The last part of this test searches the written bytes
    // for it to find the integer that follows.
    desc.m_Mipmaps = 0x5A5A5A5A;
    source->SetBakedData(Numbered(64), TextureParameters{4, 4, 1, 4});
    source->SetUsageMode(3);
    // The object is written and read in each layout, and the copy has to match before
    // FinishLoadThreaded runs, because that call changes the usage mode and fills in the texture
    // format.
    for (const WriterLayout& layout : kWriterLayouts)
    {
        ProceduralTexture* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        const ProceduralOutputDesc& read = copy->GetOutputDesc();
        EXPECT_EQ(read.m_SubstanceTextureUID, desc.m_SubstanceTextureUID) << layout.name;
        EXPECT_EQ(read.m_AlphaSourceUID, desc.m_AlphaSourceUID) << layout.name;
        EXPECT_FALSE(read.AlphaSourceIsGrayscale) << layout.name;
        EXPECT_TRUE(read.m_AlphaSourceIsInverted) << layout.name;
        EXPECT_EQ(read.Format, 1) << layout.name;
        EXPECT_EQ(copy->GetBakedData(), source->GetBakedData()) << layout.name;
        EXPECT_EQ(copy->GetBakedParameters().mipLevels, 1) << layout.name;
        copy->FinishLoadThreaded();
        EXPECT_EQ(copy->GetOutputDesc().textureFormat, 4) << layout.name;
        EXPECT_EQ(copy->GetUsageMode(), 4) << layout.name << ": usage mode 3 becomes 4";
        EXPECT_EQ(copy->GetOutputDesc().usageMode, 4) << layout.name;
    }

    // A stored Format of 7: the integer right behind m_Mipmaps.
    Bytes bytes = WriteObject(*source);
    // All four bytes are 5A, so the pattern is the same in either byte order. The baked bytes
    // can't match it, since neighbours in Numbered always differ.
    const std::uint32_t marker = 0x5A5A5A5A;
    auto found = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(&marker),
                             reinterpret_cast<const std::uint8_t*>(&marker) + 4);
    ASSERT_NE(found, bytes.end());
    const std::uint32_t seven = 7;
    // Writes over the four bytes behind the marker, where Format is stored, so the object read
    // next sees 7 in place of 1.
    std::memcpy(&*(found + 4), &seven, 4);
    ProceduralTexture* read = ProduceObject<ProceduralTexture>(kMemTexture);
    ReadObject<StreamReadTransfer>(bytes, *read);
    // Reading already turns the 7 into 0, the compressed Format, so later code never meets the
    // stored number. FinishLoadThreaded then gives 33, where the Format of 1 gave 4.
    EXPECT_EQ(read->GetOutputDesc().Format, 0);
    read->FinishLoadThreaded();
    EXPECT_EQ(read->GetOutputDesc().textureFormat, 33);
}
