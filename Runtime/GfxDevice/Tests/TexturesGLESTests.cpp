/*
 * Runs the GL texture code against a fake driver that records each call, so tests can check which
 * calls went out and with which arguments. TextureFixture puts the texture store on top of the
 * shared state fixture, and SparseFixture adds the driver answers that sparse textures need. Tests
 * clear the recorded calls just before a step whose calls they count, or the set-up would be
 * counted too. Most refusals are checked twice, by the logged message and by the GL call that did
 * not happen.
 */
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
    // The base class is constructed before this member, so the state record it refers to already
    // exists.
    TexturesGLES textures{table, *state};

    void Upload(TextureID id, int format, int width, int height, int mips = 1)
    {
        GfxTextureUploadDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.mipCount = mips;
        // Eight bytes per pixel, twice what RGBA32 needs for level 0, which leaves room for a mip
        // chain: 4 x 4 gives 128 bytes where the level takes 64.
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
    // Puts some other texture on unit 1 first, so that binding texture 0 is a real change and not
    // skipped as already bound.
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
    // The same bindings again: the state record knows both units hold this texture, so no GL call
    // is expected.
    f.textures.SetTextures(2, both);
    EXPECT_EQ(0, f.fake.Count("glBindTexture"));
    f.textures.DeleteTexture(5);
    EXPECT_EQ(0u, f.textures.GetNativeTexturePointer(5));
    // GL may hand out a deleted name again. If the units still remembered it, binding the new
    // texture of that name would be skipped as already done.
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
    // ID 7 was never uploaded; it is the source here and the destination in the next call, and
    // each gives its own message.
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
    // Without this flag the loop would also pass if the filter were never set at all.
    bool sawMinFilter = false;
    for (const FakeGLES::Call& call : f.fake.CallsTo("glTexParameteri"))
        if (call.args[1] == GL_TEXTURE_MIN_FILTER)
        {
            EXPECT_EQ(GL_LINEAR, call.args[2]);
            sawMinFilter = true;
        }
    EXPECT_TRUE(sawMinFilter);
    // A dimension with no texture target: the whole call is expected to do nothing, not just to
    // skip the filter.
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
    // 64 + 16 + 3 = 83 bytes, one short of the 84 the three levels need.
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
    // The name 42 was made outside this store, so forgetting the record must not delete the GL
    // texture.
    f.textures.UnregisterNativeTexture(8);
    EXPECT_EQ(0u, f.textures.GetNativeTexturePointer(8));
    EXPECT_EQ(0, f.fake.Count("glDeleteTextures"));
}

namespace
{
// A driver with the sparse extension: 128 x 128 tiles and a tail from level 3.
struct SparseFixture : TextureFixture
{
    SparseFixture()
    {
        // The fake hands over arguments as doubles, so the output pointer, the fifth argument, is
        // cast back before writing. Every query gets 128, which makes the tiles square.
        fake.SetHandler("glGetInternalformativ", [](const std::vector<double>& args) {
            *reinterpret_cast<GLint*>(std::uintptr_t(args[4])) = 128;
            return 0.0;
        });
        fake.SetHandler("glGetTexParameteriv", [](const std::vector<double>& args) {
            // Other queries leave the caller's variable as it was.
            if (args[1] == GL_NUM_SPARSE_LEVELS_EXT)
                *reinterpret_cast<GLint*>(std::uintptr_t(args[2])) = 3;
            return 0.0;
        });
    }
    std::uint32_t Row() const { return table.Tables().RowOfTextureFormat(int(TextureFormat::RGBA32), false); }
};
}  // namespace

TEST(SparseTexturesGLES, ASizeOffTheTileGridFailsWithTheMessage)
{
    SparseFixture f;
    ScopedLogCapture log;
    // 1024 is 8 tiles of 128, but 1000 is not a whole number of them. A returned tile of 1 x 1
    // stands for the failure, and a later tile upload to this ID does nothing.
    const SparseTileSize tile = f.textures.CreateSparseTexture(1, 1000, 1024, f.Row(), 4);
    EXPECT_EQ(1, tile.width);
    EXPECT_EQ(1, tile.height);
    EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                             "128x128; trying to create texture of size 1000x1024"));
    EXPECT_EQ(0, f.fake.Count("glTexStorage2D"));
    f.textures.UploadSparseTextureTile(1, 0, 0, 0, nullptr);
    EXPECT_EQ(0, f.fake.Count("glTexPageCommitment"));
}

TEST(SparseTexturesGLES, TilesCommitOrReleaseAboveTheTailOnly)
{
    SparseFixture f;
    const SparseTileSize tile = f.textures.CreateSparseTexture(1, 1024, 512, f.Row(), 6);
    EXPECT_EQ(128, tile.width);
    ASSERT_EQ(1, f.fake.Count("glTexPageCommitment"));  // the tail, whole
    // Level 3 of 1024 x 512 is 128 x 64. The final GL_TRUE commits memory, where GL_FALSE would
    // release it.
    EXPECT_EQ((std::vector<double>{GL_TEXTURE_2D, 3, 0, 0, 0, 128, 64, 1, GL_TRUE}),
              f.fake.CallsTo("glTexPageCommitment")[0].args);

    f.fake.ClearCalls();
    // Column 2, row 1 of level 0 without pixels: the tile at 2 x 128 = 256, 1 x 128 = 128 is
    // released and nothing is uploaded.
    f.textures.UploadSparseTextureTile(1, 2, 1, 0, nullptr);
    ASSERT_EQ(1, f.fake.Count("glTexPageCommitment"));
    EXPECT_EQ((std::vector<double>{GL_TEXTURE_2D, 0, 256, 128, 0, 128, 128, 1, GL_FALSE}),
              f.fake.CallsTo("glTexPageCommitment")[0].args);
    EXPECT_EQ(0, f.fake.Count("glTexSubImage2D"));

    f.fake.ClearCalls();
    const std::vector<std::uint8_t> pixels(128 * 128 * 4);
    // Level 4 lies in the tail, which was committed at creation, so only pixels are sent, and only
    // as many as the level holds.
    f.textures.UploadSparseTextureTile(1, 0, 0, 4, pixels.data());
    EXPECT_EQ(0, f.fake.Count("glTexPageCommitment"));
    ASSERT_EQ(1, f.fake.Count("glTexSubImage2D"));
    const std::vector<double> args = f.fake.CallsTo("glTexSubImage2D")[0].args;  // a copy: the call list is a temporary
    EXPECT_EQ(64, args[4]);  // level 4 of 1024 x 512 is 64 x 32
    EXPECT_EQ(32, args[5]);

    // A tile inside a level lands at its offset.
    f.fake.ClearCalls();
    f.textures.UploadSparseTextureTile(1, 2, 1, 0, pixels.data());
    ASSERT_EQ(1, f.fake.Count("glTexSubImage2D"));
    const std::vector<double> tileArgs = f.fake.CallsTo("glTexSubImage2D")[0].args;
    // Only target, level, offset and size are compared; the format, type and pixel pointer after
    // them are left out.
    EXPECT_EQ((std::vector<double>{GL_TEXTURE_2D, 0, 256, 128, 128, 128}),
              std::vector<double>(tileArgs.begin(), tileArgs.begin() + 6));

    EXPECT_TRUE(f.textures.RemoveSparseTexture(1));
    f.textures.DeleteTexture(1);
    EXPECT_FALSE(f.textures.RemoveSparseTexture(1));
}
