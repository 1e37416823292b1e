#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/Tests/StateFixtureGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TextureFixture : StateFixture
{
    TexturesGLES textures{table, *state};

    void Upload(TextureID id, int format, int width, int height, int mips = 1)
    {
        GfxTextureUploadDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.mipCount = mips;
        const std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4 * 2);
        ASSERT_TRUE(textures.UploadTexture(id, 2, pixels.data(), std::uint32_t(pixels.size()), desc));
    }
};
}  // namespace

TEST(TexturesGLES, AnUnknownIdBindsTextureZeroAndDeletingForgetsItsUnits)
{
    TextureFixture f;
    GfxTextureBinding unknown;
    unknown.textureUnit = 1;
    unknown.texture = 99;
    f.state->BindTexture(1, 77, 2, kBuiltinSamplerNone);
    f.fake.ClearCalls();
    f.textures.SetTextures(1, &unknown);
    ASSERT_EQ(1, f.fake.Count("glBindTexture"));
    EXPECT_EQ((std::vector<double>{GL_TEXTURE_2D, 0}), f.fake.CallsTo("glBindTexture")[0].args);

    f.Upload(5, int(TextureFormat::RGBA32), 4, 4);
    const GLuint name = f.textures.GetNativeTexturePointer(5);
    GfxTextureBinding both[2];
    both[0].textureUnit = 0;
    both[0].texture = 5;
    both[1].textureUnit = 3;
    both[1].texture = 5;
    f.textures.SetTextures(2, both);
    f.fake.ClearCalls();
    f.textures.SetTextures(2, both);
    EXPECT_EQ(0, f.fake.Count("glBindTexture"));
    f.textures.DeleteTexture(5);
    EXPECT_EQ(0u, f.textures.GetNativeTexturePointer(5));
    EXPECT_EQ(kGLInvalidName, f.state->UnitTexture(0));
    EXPECT_EQ(kGLInvalidName, f.state->UnitTexture(3));
    EXPECT_NE(0u, name);
}

TEST(TexturesGLES, CopiesBetweenFormatGroupsAndMissingTexturesAreRefused)
{
    TextureFixture f;
    f.Upload(1, int(TextureFormat::RGBA32), 8, 8);
    f.Upload(2, int(TextureFormat::RGB565), 8, 8);
    ScopedLogCapture log;
    f.textures.CopyTexture(1, 2);
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture can only copy between same texture format groups (OpenGL "
                             "internal formats: src="));
    EXPECT_TRUE(log.Contains("blockSize=4 ; dst="));
    EXPECT_TRUE(log.Contains(", blockSize=2)"));
    f.textures.CopyTextureRegion(7, 0, 0, RectInt{0, 0, 2, 2}, 1, 0, 0, 0, 0);
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture could not find source GL texture object."));
    f.textures.CopyTextureSlice(1, 0, 0, 7, 0, 0);
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture could not find destination GL texture object."));
    EXPECT_EQ(0, f.fake.Count("glCopyImageSubData"));
}

TEST(TexturesGLES, TrilinearWithoutMipsIsSetAsBilinear)
{
    TextureFixture f;
    GfxTextureParams params;
    params.filterMode = 2;
    f.textures.SetTextureParams(3, params);
    bool sawMinFilter = false;
    for (const FakeGLES::Call& call : f.fake.CallsTo("glTexParameteri"))
        if (call.args[1] == GL_TEXTURE_MIN_FILTER)
        {
            EXPECT_EQ(GL_LINEAR, call.args[2]);
            sawMinFilter = true;
        }
    EXPECT_TRUE(sawMinFilter);
    params.dimension = 7;
    f.fake.ClearCalls();
    f.textures.SetTextureParams(4, params);
    EXPECT_TRUE(f.fake.Calls().empty());
}

TEST(TexturesGLES, DataShorterThanItsMipChainIsRefused)
{
    TextureFixture f;
    GfxTextureUploadDesc desc;
    desc.width = desc.height = 4;
    desc.format = int(TextureFormat::RGBA32);
    desc.mipCount = 3;  // 64 + 16 + 4 bytes of pixels
    const std::vector<std::uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4 + 3);
    ScopedLogCapture log;
    EXPECT_FALSE(f.textures.UploadTexture(1, 2, pixels.data(), std::uint32_t(pixels.size()), desc));
    EXPECT_EQ(0, f.fake.Count("glTexSubImage2D"));
    EXPECT_EQ(nullptr, f.textures.Find(1));
    EXPECT_TRUE(log.Contains("shorter than the mip chain"));
}

TEST(TexturesGLES, NativeTexturesAreNotDeletedWithTheirRecord)
{
    TextureFixture f;
    f.textures.RegisterNativeTexture(8, 42, 2);
    EXPECT_EQ(42u, f.textures.GetNativeTexturePointer(8));
    f.textures.UnregisterNativeTexture(8);
    EXPECT_EQ(0u, f.textures.GetNativeTexturePointer(8));
    EXPECT_EQ(0, f.fake.Count("glDeleteTextures"));
}
