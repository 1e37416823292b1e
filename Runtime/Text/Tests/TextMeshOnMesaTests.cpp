// A cached text mesh drawn by the OpenGL ES device over the real driver: a
// two-line wrapped, centred label in DejaVu Sans, drawn with the text vertex
// declaration and the font's own material (the toolkit's "Loom/Text" baked
// from Data/Shaders over the glyph texture, as the app's data gives the
// built-in font) over black. The frame goes through a PNG file and is
// compared with the image the test composes from FreeType's own bitmaps at
// pen positions it sums from FreeType's own advances (within 1).

#include "Platform/GLES/FrameSink.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/ImageComparer.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include "Tests/Support/TestTempDir.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

constexpr int kWidth = 128;
constexpr int kHeight = 64;
// The layout's y = 0 lands this many rows below the top of the frame.
constexpr int kTop = 8;
constexpr int kSize = 16;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Layout coordinates (y down, lines centred on x = 0, the first baseline
// kTop rows below the top) to clip space.
Matrix4x4f LayoutToClip()
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = 2.0f / float(kWidth);
    matrix.Get(1, 1) = -2.0f / float(kHeight);
    matrix.Get(1, 3) = 1.0f - 2.0f * float(kTop) / float(kHeight);
    return matrix;
}

// The toolkit's text shader from the project's data folder.
Shader* BakeTextShader()
{
    std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/Loom-Text.shader", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    BakedShader baked;
    std::string reason;
    EXPECT_TRUE(BakeShaderSource(text.str(), baked, &reason)) << reason;
    Shader* shader = ProduceObject<Shader>();
    StoreBakedShader(baked, *shader);
    shader->FinishLoad(AwakeFromLoadMode::Default);
    return shader;
}

std::vector<char> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TextMeshOnMesa : public ShadersOnMesa
{
protected:
    static void SetUpTestSuite()
    {
        ShadersOnMesa::SetUpTestSuite();
        SetShellScreenSize(kWidth, kHeight);
    }

    void SetUp() override
    {
        ShadersOnMesa::SetUp();
        if (IsSkipped())
            return;
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                         ShaderClasses::Engine, CameraClasses::StandIn);
        InstallShaderAssetHooks();
        // The object model's tests put a stand-in under the mesh class id;
        // the cache makes the engine's meshes.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
        TextureIdMap::Initialize();
        StaticObjectRegistry::CreateVertexFormats();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            ClearCachedTextMeshes();
            StopObjectModel();
            Shader::UnloadDefaultShader();
            TextureIdMap::Uninitialize();
        }
        ShadersOnMesa::TearDown();
    }
};

TEST_F(TextMeshOnMesa, AWrappedCentredLabelDrawsAsFreeTypeComposesIt)
{
    if (IsSkipped())
        return;
    const std::vector<char> bytes = ReadFile(kFontFile);
    if (bytes.empty())
        GTEST_SKIP() << kFontFile << " is not installed";
    Font* font = ProduceObject<Font>();
    font->SetConvertCase(Font::kDynamicConvertCase);
    font->SetFontSize(kSize);
    font->GetFontData().assign(bytes.begin(), bytes.end());
    font->GetFontNames().push_back("DejaVu Sans");
    Texture2D* texture = ProduceObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture));
    Shader* shader = BakeTextShader();
    ASSERT_TRUE(shader->IsSupported());
    Material* fontMaterial = Material::CreateMaterial(shader, 0);
    font->SetDefaultMaterial(PPtr<Material>(fontMaterial->GetInstanceID()));
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    // "Wrapped" does not fit beside "Label" in 80 units: the second word
    // moves to the second line, and each line is centred on x = 0.
    const std::string text = "Label Wrapped";
    const std::vector<std::uint16_t> units(text.begin(), text.end());
    CachedTextMesh* entry = GetCachedTextMesh(units.data(), int(units.size()), font, 0, 1, false, true,
                                              0xFFFFFFFFu, kSize, 80.0f, 4.0f, 1.0f, 1.0f, 0);
    ASSERT_NE(entry->mesh, nullptr);
    const Mesh& mesh = *entry->mesh;

    // The mesh's vertices and indices into device buffers, drawn with the
    // text declaration.
    VertexDeclaration* declaration = GetTextVertexDeclaration();
    ASSERT_NE(declaration, nullptr);
    const VertexData& data = mesh.GetVertexData();
    ASSERT_EQ(data.GetDataSize(), mesh.GetVertexCount() * data.GetStream(0).stride);
    dynamic_array<std::uint32_t> indices32(kMemTempAlloc);
    mesh.GetIndices(indices32, 0);
    const std::vector<std::uint16_t> indices(indices32.begin(), indices32.end());
    ASSERT_EQ(indices.size(), std::size_t(text.size() - 1) * 6);  // no quad for the blank

    device->SetRenderTargets(
        MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->SetViewport(RectInt{0, 0, kWidth, kHeight});
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(LayoutToClip());
    // The glyph texture exists once the mesh asked for its glyphs.
    Material* material = font->GetDefaultMaterial().Dereference();
    ASSERT_NE(material, nullptr);
    material->SetTexture(ShaderPropertyID::Lookup("_MainTex"), texture);
    ShaderPassContext context(kMemShader);
    const ChannelAssignments* channels = material->SetPass(0, context, 0);
    ASSERT_NE(nullptr, channels);

    GfxBuffer* vertexBuffer = device->CreateVertexBuffer();
    GfxBuffer* indexBuffer = device->CreateIndexBuffer();
    device->UpdateBuffer(vertexBuffer, 0, 0, data.GetDataSize(), data.GetData(), 0);
    device->UpdateBuffer(indexBuffer, 0, 0, std::uint32_t(indices.size() * 2), indices.data(), 0);
    GfxVertexStream stream{vertexBuffer, data.GetStream(0).stride};
    DrawBuffersRange range;
    range.indexCount = std::uint32_t(indices.size());
    range.vertexCount = mesh.GetVertexCount();
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, channels);
    device->DeleteBuffer(vertexBuffer);
    device->DeleteBuffer(indexBuffer);
    device->FinishRendering();

    // Through a PNG file, as a screen capture would be kept.
    const std::filesystem::path png = std::filesystem::path(TestTempDir()) / "text-mesh-on-mesa.png";
    ASSERT_TRUE(WritePNG(png.string(), ReadShellBackBuffer()));
    FrameImage actual;
    ASSERT_TRUE(ReadPNG(png.string(), actual));
    std::filesystem::remove(png);

    // The test's own image: FreeType's bitmaps at pens summed from its own
    // advances (rounded to whole pixels, as pixel-correct layout places them),
    // each line centred, baselines from the font's snapped metrics.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                                 &face),
              0);
    FT_Set_Char_Size(face, 0, kSize * 64, 72, 72);
    auto advance = [&](char c) {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_HINTING);
        return std::floor(float(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f);
    };
    const float ascent = std::floor(font->GetAscent() + 0.5f);
    const float lineSpacing = std::floor(font->GetLineSpacing() + 0.5f);
    std::vector<float> coverage(std::size_t(kWidth) * kHeight, 0.0f);
    const char* lines[] = {"Label", "Wrapped"};
    for (int line = 0; line < 2; ++line)
    {
        float width = 0.0f;
        for (const char* c = lines[line]; *c != '\0'; ++c)
            width += advance(*c);
        float pen = -std::floor(width / 2.0f + 0.5f);
        const float baseline = ascent + float(line) * lineSpacing;
        for (const char* c = lines[line]; *c != '\0'; ++c)
        {
            ASSERT_EQ(FT_Load_Char(face, FT_ULong(*c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
            const FT_GlyphSlot slot = face->glyph;
            const int left = int(pen) + kWidth / 2 + slot->bitmap_left;
            const int top = int(baseline) + kTop - slot->bitmap_top;
            for (int row = 0; row < int(slot->bitmap.rows); ++row)
            {
                for (int column = 0; column < int(slot->bitmap.width); ++column)
                {
                    const int x = left + column, y = top + row;
                    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                        continue;
                    const float a = float(slot->bitmap.buffer[row * slot->bitmap.pitch + column]) / 255.0f;
                    float& pixel = coverage[std::size_t(y) * kWidth + std::size_t(x)];
                    pixel = a + pixel * (1.0f - a);
                }
            }
            pen += advance(*c);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    FrameImage expected;
    expected.width = kWidth;
    expected.height = kHeight;
    expected.rgba.resize(std::size_t(kWidth) * kHeight * 4);
    std::size_t inked = 0;
    for (std::size_t i = 0; i < coverage.size(); ++i)
    {
        const auto value = std::uint8_t(std::lround(std::clamp(coverage[i], 0.0f, 1.0f) * 255.0f));
        expected.rgba[i * 4 + 0] = expected.rgba[i * 4 + 1] = expected.rgba[i * 4 + 2] = value;
        expected.rgba[i * 4 + 3] = 255;
        inked += value != 0 ? 1 : 0;
    }
    ASSERT_GT(inked, 100u);
    ASSERT_EQ(actual.rgba.size(), expected.rgba.size());
    // The pass blends alpha as it blends colour: only colour is compared.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < expected.rgba.size(); ++i)
    {
        if (i % 4 == 3)
            actual.rgba[i] = expected.rgba[i];
        wrong += std::abs(int(actual.rgba[i]) - int(expected.rgba[i])) > 1 ? 1 : 0;
    }
    // On a difference the comparer writes both images and their difference.
    EXPECT_EQ(wrong, 0u) << (wrong != 0 ? ImagesEqual(actual, expected, "text-mesh-on-mesa").message() : "");

}
} // namespace
