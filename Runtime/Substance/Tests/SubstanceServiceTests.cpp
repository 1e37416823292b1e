// The procedural-material service end to end on the recording device: its
// queues, linking, computation and uploads, read back through the textures.

#include "Platform/SubstanceKit/SubstanceKitPackage.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Substance/SubstanceLinkedData.h"
#include "Runtime/Substance/SubstanceOutputImage.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Substance/Tests/SubstanceTestWorld.h"
#include "Platform/SubstanceKit/SubstanceKitEncode.h"
#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitLinker.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>
#include <cstring>
#include <map>

namespace
{
// Tests either drain the service with WaitForAll or step it with Frame to look at a state in
// between. After one Frame the images of a computation are posted but not yet uploaded, since
// uploading happens in the next Update.
class SubstanceServiceTest : public SubstanceTest
{
protected:
    void SetUp() override
    {
        SubstanceTest::SetUp();
        m_System->Start();
    }

    // One frame, then the processing side's run of what the frame handed it.
    void Frame()
    {
        m_System->Update(false);
        m_System->WaitForProcessingSide();
    }

    // Counts by the texture's current ID over everything the device has recorded, the placeholder
    // included. Compare two counts rather than expecting a fixed number.
    int UploadCount(const Texture* texture) const
    {
        int count = 0;
        for (const RecordedUpload& upload : m_Device.uploads)
            count += upload.id == texture->GetTextureID() ? 1 : 0;
        return count;
    }

    // Works only for a RAW output of a readable material, as the pixels come from the CPU copy. A
    // refused extraction is recorded as a failure but doesn't stop the test, because a fatal
    // assertion can't be used in a function that returns a value. Only the top level is compared.
    static std::vector<std::uint8_t> ReadBack(ProceduralTexture& texture)
    {
        const TextureParameters& shape = texture.GetBakedParameters();
        Image image(shape.width, shape.height, TextureFormat::RGBA32);
        EXPECT_TRUE(texture.ExtractImage(&image, 0, false, 0)) << texture.GetName();
        return std::vector<std::uint8_t>(image.GetImageData(),
                                         image.GetImageData() + std::size_t(shape.width) * shape.height * 4);
    }
};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 0.25 gives
// 64.25, cut to 64.
std::uint8_t Byte(float c)
{
    return c <= 0 ? 0 : c >= 1 ? 255 : std::uint8_t(c * 255.0f + 0.5f);
}

// The lattice is the kit's own (its tests hold it to the documented mix).
// The test package's outputs at 4 x 4 after the plain shuffle: red, green
// and blue as generated, alpha from red (a grey alpha source of itself).
std::vector<std::uint8_t> ExpectedChecker(const float tint[4], int cells)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Integer division puts each pixel in its cell. With 2 cells, x of 0 and 1 fall in
            // column 0, and 2 and 3 in column 1. Pixel (2, 0) sums to 1 and is black, while (2, 2)
            // sums to 2 and takes the tint.
            const bool odd = ((x * cells / 4) + (y * cells / 4)) % 2 == 1;
            const float black[4] = {0, 0, 0, 1};
            const float* color = odd ? black : tint;
            const std::uint8_t r = Byte(color[0]);
            // Red is written again as alpha. A tint of 1, 0.5, 0.25 gives 255, 128, 64, 255, and a
            // black pixel gives four zeros, whatever alpha the colour itself has.
            pixels.insert(pixels.end(), {r, Byte(color[1]), Byte(color[2]), r});
        }
    return pixels;
}

std::vector<std::uint8_t> ExpectedNoise(std::uint32_t seed, int cells)
{
    std::vector<std::uint8_t> pixels;
    // Smoothstep: flat at 0 and 1, so neighbouring cells join without a crease. At t = 0.25 it
    // gives 0.0625 * 2.5 = 0.15625.
    auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Samples at pixel centres. With 2 cells over 4 pixels the positions are 0.25, 0.75,
            // 1.25 and 1.75, so no sample falls on a lattice point.
            const float fx = (float(x) + 0.5f) * float(cells) / 4.0f, fy = (float(y) + 0.5f) * float(cells) / 4.0f;
            const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
            const float sx = smooth(fx - float(ix)), sy = smooth(fy - float(iy));
            // The lattice index wraps at the number of cells, so the right neighbour of cell 1 of
            // 2 is cell 0 again and the noise tiles.
            auto L = [&](int i, int j) {
                return float(SubstanceKit::NoiseLattice(seed, std::uint32_t(i % cells), std::uint32_t(j % cells)));
            };
            const float bottom = L(ix, iy) + (L(ix + 1, iy) - L(ix, iy)) * sx;
            const float top = L(ix, iy + 1) + (L(ix + 1, iy + 1) - L(ix, iy + 1)) * sx;
            // The lattice values are already on the byte scale, so the blend is only rounded and
            // not multiplied by 255.
            const std::uint8_t grey = std::uint8_t(bottom + (top - bottom) * sy + 0.5f);
            pixels.insert(pixels.end(), {grey, grey, grey, grey});
        }
    return pixels;
}

// The components left out are passed as zero, so the material always receives four floats, even
// for a scalar input.
void SetInput(ProceduralMaterial& material, const char* name, float v0, float v1 = 0, float v2 = 0, float v3 = 0)
{
    const float value[4] = {v0, v1, v2, v3};
    material.SetInputByName(name, value);
}
} // namespace

TEST_F(SubstanceServiceTest, ARawMaterialsTexturesFollowTheirFormulasAfterWaitForAll)
{
    // Has to come before MakeMaterial, which makes the output textures from these formats. Format
    // 1 is RAW. Without it the noise would be compressed and ReadBack would be refused.
    m_OutputFormats[1] = 1;
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate, kSubstanceReadable);
    m_System->WaitForAll();

    EXPECT_FALSE(material->GetSubstanceData().HasFlag(kSubstanceBroken));
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    // The tint, the seed of 3 and the 2 cells are the values MakeMaterial gives its inputs. The
    // expected images are worked out from them apart from the kit's generators, with only the
    // lattice shared.
    const float tint[4] = {1, 0.5f, 0.25f, 1};
    ProceduralTexture* checker = material->GetOutputTexture(0);
    ProceduralTexture* noise = material->GetOutputTexture(1);
    EXPECT_EQ(checker->GetUploadState(), kSubstanceUploadGenerated);
    EXPECT_EQ(checker->GetUploadedParameters().width, 4);
    EXPECT_EQ(ReadBack(*checker), ExpectedChecker(tint, 2));
    EXPECT_EQ(ReadBack(*noise), ExpectedNoise(3, 2));
    EXPECT_FALSE(m_System->IsProcessing());

    // A new seed: a new noise.
    SetInput(*material, "$randomseed", 9);
    // Setting an input computes nothing by itself. The new seed takes effect once a rebuild is
    // asked for and the service has run.
    material->RebuildTextures();
    m_System->WaitForAll();
    EXPECT_EQ(ReadBack(*noise), ExpectedNoise(9, 2));
    EXPECT_EQ(material->GetPendingGenerations(), 0);
}

TEST_F(SubstanceServiceTest, AChangedInputRebuildsOnlyTheOutputsItAlters)
{
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate);
    m_System->WaitForAll();
    ProceduralTexture* checker = material->GetOutputTexture(0);
    ProceduralTexture* noise = material->GetOutputTexture(1);
    // Taken after the first generation, so the checks below measure only what the changed tint
    // causes.
    const int checkerUploads = UploadCount(checker);
    const int noiseUploads = UploadCount(noise);
    ASSERT_GE(checkerUploads, 2) << "placeholder and generated";
    const int computed = m_System->GetKitComputeCount();

    // The tint is an operand of the checker alone. One more computation and one more checker
    // upload are expected, while the noise keeps its device data.
    SetInput(*material, "tint", 0, 1, 0, 1);
    material->RebuildTextures();
    m_System->WaitForAll();
    EXPECT_EQ(UploadCount(checker), checkerUploads + 1);
    EXPECT_EQ(UploadCount(noise), noiseUploads) << "the tint does not alter the noise";
    EXPECT_EQ(m_System->GetKitComputeCount(), computed + 1);

    // Nothing changed: the kit computes nothing and nothing is posted.
    material->RebuildTextures();
    m_System->WaitForAll();
    // A rebuild without a changed input still has to end its request: the counters stand still,
    // but the pending count returns to 0.
    EXPECT_EQ(m_System->GetKitComputeCount(), computed + 1);
    EXPECT_EQ(UploadCount(checker), checkerUploads + 1);
    EXPECT_EQ(material->GetPendingGenerations(), 0);
}

TEST_F(SubstanceServiceTest, TwoRequestsBeforeProcessingMakeOneComputeWithTheNewestInputs)
{
    m_OutputFormats[1] = 1;
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate, kSubstanceReadable);
    m_System->WaitForAll();

    // No frame runs between the two requests, so the first is still queued when the second
    // arrives. The second has to be merged into it rather than queued behind it.
    SetInput(*material, "$randomseed", 5);
    material->RebuildTextures();
    SetInput(*material, "$randomseed", 6);
    material->RebuildTextures();
    int computes = 0;
    for (const SubstanceCommand& command : m_System->GetProcessingQueue())
    {
        if (command.kind == SubstanceCommandKind::Compute)
        {
            ++computes;
            // Input 1 is the seed. The queued request carries its own input values, and these have
            // to be the 6 of the later call, not the 5 they were queued with.
            EXPECT_EQ(command.request->m_Inputs[1].value.scalar[0], 6.0f);
        }
    }
    EXPECT_EQ(computes, 1);
    // One and not two: the merged request is counted once, so the single result brings the count
    // back to 0.
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    m_System->WaitForAll();
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    EXPECT_EQ(ReadBack(*material->GetOutputTexture(1)), ExpectedNoise(6, 2));
}

TEST_F(SubstanceServiceTest, AMaterialDestroyedAfterComputingFreesItsImagesAndTheWaitEnds)
{
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate);
    m_System->WaitForAll();
    SetInput(*material, "cells", 4);
    material->RebuildTextures();
    // A single frame runs the computation and leaves its images waiting for the next Update. That
    // is the state in which the material is to be destroyed.
    Frame();
    ASSERT_TRUE(m_System->IsProcessing());
    // Noted before the destruction, so that an upload for the dead material would show as a higher
    // count.
    const int uploads = int(m_Device.uploads.size());
    DestroyObjectHighLevel(material);
    m_System->WaitForAll();
    // The waiting images have to be taken off this count when they are dropped. If they stayed on
    // it, the service would go on reporting work and the wait would not end.
    EXPECT_EQ(m_System->GetOutputsAwaitingUpload(), 0);
    EXPECT_EQ(int(m_Device.uploads.size()), uploads);
    EXPECT_FALSE(m_System->IsProcessing());
}

TEST_F(SubstanceServiceTest, FortyOneMaterialsFinishingTogetherUploadOverTwoFramesInAscendingID)
{
    std::vector<ProceduralMaterial*> materials;
    // One material more than a single frame takes: 40 materials with two outputs each make the 80
    // uploads checked below, and the last one is left over.
    for (int i = 0; i < 41; ++i)
        materials.push_back(MakeMaterial(("M" + std::to_string(i)).c_str(), ProceduralLoadingBehavior::LoadGenerate));
    m_System->WaitForAll();
    for (ProceduralMaterial* material : materials)
    {
        ASSERT_FALSE(material->GetSubstanceData().HasFlag(kSubstanceBroken)) << material->GetName();
        SetInput(*material, "cells", 4);
        material->RebuildTextures();
    }
    Frame(); // every computation runs and posts its images
    // Drops the placeholders and first results, so that the list holds only the uploads of the two
    // frames that follow.
    m_Device.uploads.clear();
    m_System->Update(false);
    EXPECT_EQ(m_System->GetReadyMaterialCount(), 1u);
    EXPECT_EQ(m_Device.uploads.size(), 80u);
    // Ascending material id, the highest left for the next frame.
    std::vector<int> order;
    // Matches the first output only, so each uploaded material enters the list once, in upload
    // order, and not twice.
    for (const RecordedUpload& upload : m_Device.uploads)
    {
        for (ProceduralMaterial* material : materials)
        {
            if (material->GetOutputTexture(0)->GetTextureID() == upload.id)
                order.push_back(material->GetInstanceID());
        }
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    int highest = 0;
    for (ProceduralMaterial* material : materials)
        highest = std::max(highest, material->GetInstanceID());
    // Sorted order alone wouldn't show who was left out. The material kept for the next frame has
    // to be the one with the highest ID.
    EXPECT_EQ(std::count(order.begin(), order.end(), highest), 0);
    m_System->Update(false);
    EXPECT_EQ(m_System->GetReadyMaterialCount(), 0u);
    // The second frame adds the two outputs of the remaining material: 80 + 2.
    EXPECT_EQ(m_Device.uploads.size(), 82u);
    m_System->WaitForAll();
    for (ProceduralMaterial* material : materials)
        EXPECT_EQ(material->GetPendingGenerations(), 0) << material->GetName();
}

TEST_F(SubstanceServiceTest, ProgressWithATotalOfZeroReadsOne)
{
    MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate);
    ASSERT_TRUE(m_System->IsProcessing());
    // Starts outside the range of a progress value, so the 1 at the end must have been written by
    // the wait. A total of zero offers nothing to divide by, and the progress has to read as
    // complete.
    float value = -1.0f;
    SubstanceProgress progress{&value, 1.0f, 0.0f, 0.0f};
    m_System->WaitForAll(&progress);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(SubstanceServiceTest, TwoMaterialsOfOnePrototypeInABatchGetTheirOwnUIDs)
{
    ProceduralMaterial* first = MakeMaterial("First", ProceduralLoadingBehavior::LoadGenerate);
    ProceduralMaterial* second = MakeMaterial("Second", ProceduralLoadingBehavior::LoadGenerate);
    // Both of one package: the second push of its graph is renamed.
    second->SetPackage(ObjectCast<SubstanceArchive>(DereferenceInstanceID(first->GetPackageID())));
    // The package is replaced after MakeMaterial has set the outputs up, so they are refreshed
    // before the service gets to link them.
    second->RefreshOutputs();
    m_System->WaitForAll();
    const ProceduralMaterialData& a = first->GetSubstanceData();
    const ProceduralMaterialData& b = second->GetSubstanceData();
    ASSERT_FALSE(a.HasFlag(kSubstanceBroken));
    ASSERT_FALSE(b.HasFlag(kSubstanceBroken));
    // Nothing ran between the two materials, so they are linked together and share one linked
    // package.
    EXPECT_EQ(a.GetLinkedData(), b.GetLinkedData()) << "one batch, one linked package";
    // Inside the shared package each graph needs UIDs of its own, or the result of one material
    // would reach the other. The package UID stays equal, as both come from the same output of the
    // same graph.
    EXPECT_NE(a.m_Outputs[0].LinkedUID(), b.m_Outputs[0].LinkedUID());
    EXPECT_EQ(a.m_Outputs[0].PackageUID(), b.m_Outputs[0].PackageUID());
    EXPECT_NE(a.m_Inputs[3].linkedIdentifier, b.m_Inputs[3].linkedIdentifier);
    EXPECT_NE(a.m_Inputs[3].internalIndex, b.m_Inputs[3].internalIndex);
    EXPECT_EQ(first->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadGenerated);
    EXPECT_EQ(second->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadGenerated);
}

TEST_F(SubstanceServiceTest, AnInputTheLinkedPackageLacksBreaksTheMaterial)
{
    ProceduralMaterial* material = ProduceObject<ProceduralMaterial>(kMemMaterial);
    {
        // Made by hand so that its input names a UID the package has not.
        ProceduralMaterial* model = MakeMaterial("Model", ProceduralLoadingBehavior::LoadNothing);
        material->SetName("Broken");
        material->SetPackage(ObjectCast<SubstanceArchive>(DereferenceInstanceID(model->GetPackageID())));
        ProceduralTexture* texture = MakeTexture("t", 1, 100, 1);
        material->SetTextureIDs({texture->GetInstanceID()});
        ProceduralMaterialData& data = material->GetSubstanceData();
        // The prototype does exist in the borrowed package, and so does the cells input. Only UID
        // 999 can't be found, so the failure has to come from matching the inputs and not from the
        // lookup of the graph.
        data.m_PrototypeName = "Bricks";
        data.m_Inputs = {MakeInput("cells", 4, 4, 2), MakeInput("ghost", 999, 4, 1)};
    }
    ScopedLogCapture capture;
    material->FinishLoad(AwakeFromLoadMode::Created);
    m_System->WaitForAll();
    EXPECT_TRUE(material->GetSubstanceData().HasFlag(kSubstanceBroken));
    EXPECT_TRUE(capture.Contains("Failed to pack substances (SubstanceInputDesc)"));
    const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_FALSE(entries.empty());
    // The first entry has to carry the material's instance ID, so that the message leads to the
    // material rather than to its package.
    EXPECT_EQ(entries[0].instanceID, material->GetInstanceID());
}

TEST_F(SubstanceServiceTest, AnUndecodableTextureInputActsAsRedWithOneMessage)
{
    // A graph whose output is its picture input tinted white.
    SubstanceKit::Package package;
    SubstanceKit::Graph graph;
    graph.prototypeName = "Picture";
    SubstanceKit::InputDesc size;
    size.uid = 1;
    size.name = "$outputsize";
    size.type = SubstanceKit::ValueType::Int2;
    // The size is given as a power of two: 1 means sides of 2, hence the 2 x 2 image expected
    // below.
    size.defaultValue[0] = size.defaultValue[1] = 1;
    SubstanceKit::InputDesc picture;
    picture.uid = 8;
    picture.name = "picture";
    picture.type = SubstanceKit::ValueType::Image;
    graph.inputs = {size, picture};
    SubstanceKit::OutputDesc output;
    output.uid = 100;
    output.usage = 1;
    output.generator = SubstanceKit::GeneratorKind::TintedImage;
    // The first operand is the picture, named by its UID of 8, and the second is constant white.
    // Multiplying by white changes nothing, so the output shows exactly which pixels the kit was
    // given.
    output.operands[0].fromInput = true;
    output.operands[0].inputUID = 8;
    output.operands[1].constant[0] = output.operands[1].constant[1] = output.operands[1].constant[2] =
        output.operands[1].constant[3] = 1;
    graph.outputs = {output};
    package.graphs = {graph};
    auto* archive = ProduceObject<SubstanceArchive>();
    archive->SetPackageBytes(SubstanceKit::WritePackage(package));

    auto* source = ProduceObject<Texture2D>(); // never given pixels
    ProceduralTexture* texture = MakeTexture("tinted", 1, 100, 1);
    texture->FinishLoad(AwakeFromLoadMode::Created);
    auto* material = ProduceObject<ProceduralMaterial>(kMemMaterial);
    material->SetName("Pictured");
    material->SetPackage(archive);
    material->SetTextureIDs({texture->GetInstanceID()});
    ProceduralMaterialData& data = material->GetSubstanceData();
    data.m_PrototypeName = "Picture";
    data.m_LoadingBehavior = int(ProceduralLoadingBehavior::LoadGenerate);
    data.m_Flags = kSubstanceReadable;
    // The input is marked as an image for the kit and as a texture for the engine, and its value
    // is the instance ID of the source. UID 8 ties it to the picture input of the graph.
    SubstanceInput input = MakeInput("picture", 8, kSubstanceInternalTypeImage);
    input.type = kSubstanceInputTypeTexture;
    input.value.texture = source->GetInstanceID();
    data.m_Inputs = {MakeInput("$outputsize", 1, 8, 1), input};
    ScopedLogCapture capture;
    material->FinishLoad(AwakeFromLoadMode::Created);
    m_System->WaitForAll();

    ASSERT_FALSE(data.HasFlag(kSubstanceBroken));
    const std::vector<std::uint8_t> pixels = ReadBack(*texture);
    // The placeholder is red as well but only 1 x 1. Sixteen bytes prove that the red pixels come
    // from a computation.
    ASSERT_EQ(pixels.size(), 2u * 2u * 4u);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 4)),
                  (std::vector<std::uint8_t>{255, 0, 0, 255}))
            << i / 4;
    int messages = 0;
    for (const ScopedLogCapture::Entry& entry : capture.GetEntries())
    {
        // A find result of 0 means the message starts with this prefix. Other messages may be
        // logged, but just one may speak for this material, and it has to point at the source
        // texture.
        if (entry.message.find("ProceduralMaterial(Pictured):") == 0)
        {
            ++messages;
            EXPECT_EQ(entry.instanceID, source->GetInstanceID());
        }
    }
    EXPECT_EQ(messages, 1);
}

TEST_F(SubstanceServiceTest, CompressedOutputsDecodeBackWithinTheFormatsError)
{
    // The noise output is stored compressed (Format 0: PVRTC with alpha).
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate);
    m_System->WaitForAll();
    ProceduralTexture* noise = material->GetOutputTexture(1);
    const RecordedUpload* upload = nullptr;
    // The format is checked along with the ID because the placeholder went up for the same
    // texture. If several match, the last one is kept. The pointer into the list stays valid,
    // since nothing uploads after this loop.
    for (const RecordedUpload& candidate : m_Device.uploads)
    {
        if (candidate.id == noise->GetTextureID() && candidate.format == int(TextureFormat::PVRTC_RGBA_4BPP))
            upload = &candidate;
    }
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->mipCount, 3);
    std::vector<std::uint8_t> decoded(4 * 4 * 4);
    // The upload holds the whole chain of 4 x 4, 2 x 2 and 1 x 1. Only the top level is decoded
    // and compared.
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::PVRTC_RGBA_4BPP, 4, 4, upload->bytes.data(),
                                              upload->bytes.size(), 4, 4, decoded.data()));
    const std::vector<std::uint8_t> expected = ExpectedNoise(3, 2);
    int worst = 0;
    // Takes the largest difference over all channels, alpha included, so one bad byte fails the
    // check even when the average is good.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        worst = std::max(worst, std::abs(int(decoded[i]) - int(expected[i])));
    EXPECT_LE(worst, 40) << "PVRTC's two upscaled colours per block";

    // ETC1 of a smooth picture, through the engine's own decoder.
    std::vector<std::uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            std::uint8_t* p = &rgba[(std::size_t(y) * 8 + x) * 4];
            // Red rises with x and green with y, from 0 to 7 * 30 = 210, so neither wraps. Small
            // steps suit a format that stores few colours for each block.
            p[0] = std::uint8_t(x * 30);
            p[1] = std::uint8_t(y * 30);
            p[2] = 128;
            p[3] = 255;
        }
    // The buffer is sized by the encoder's own rule. ETC1 takes 8 bytes for each 4 x 4 block, so
    // an 8 x 8 picture needs four blocks, or 32 bytes.
    std::vector<std::uint8_t> etc(SubstanceKit::EncodedSize(SubstanceKit::kKitFormatETC1, 8, 8));
    ASSERT_TRUE(SubstanceKit::EncodeImage(SubstanceKit::kKitFormatETC1, rgba.data(), 8, 8, etc.data()));
    std::vector<std::uint8_t> back(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(TextureFormat::ETC1_RGB8, 8, 8, etc.data(), etc.size(), 8, 8,
                                              back.data()));
    worst = 0;
    // Alpha is compared too. ETC1 doesn't store it, so the decoder has to fill in an opaque value
    // near the 255 of the source.
    for (std::size_t i = 0; i < back.size(); ++i)
        worst = std::max(worst, std::abs(int(back[i]) - int(rgba[i])));
    EXPECT_LE(worst, 40) << "ETC1: one mean colour per half block and four modifiers";
}
