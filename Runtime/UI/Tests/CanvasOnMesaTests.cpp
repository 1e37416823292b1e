// An overlay canvas drawn by the OpenGL ES device on the real driver with
// the baked "UI/Default" shader: two materials, an image clipped by its
// rectangle, a nested canvas and a canvas group at alpha 0.5, over a black
// target. The read-back frame goes through a PNG file and is compared with
// the image the test paints itself (within 1 per channel).

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Platform/GLES/FrameSink.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/GlyphInk.h"
#include "Tests/Support/ImageComparer.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace
{
// The size of the back buffer and of the painted image alike. With the origin at the centre,
// canvas space runs from -32 to 32 across and from -24 to 24 upwards.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The shader finder is a plain function pointer and can carry no state, so the fixture passes the
// shader through this variable. It is null until SetUp has baked the shader, and TearDown clears
// it again.
Shader* s_ErrorShader = nullptr;
Shader* FindErrorShader(const char* name)
{
    return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShader : nullptr;
}

// One element as the painter sees it: its rectangle in canvas space (the
// canvas's centre at the screen's centre), its colour after vertex colour,
// material tint and alphas, and its clip rectangle.
struct Painted
{
    // x and y are the lower left corner, as y grows upwards in canvas space.
    Rectf area;
    ColorRGBAf color;
    bool clipped = false;
    // Read only when clipped is set.
    Rectf clip;
};

// Works out the expected frame on the CPU. For each pixel the elements are blended in list order
// over black, so a later element covers an earlier one and the list has to follow the draw order.
FrameImage Paint(const std::vector<Painted>& elements)
{
    FrameImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.resize(std::size_t(kWidth) * kHeight * 4);
    for (int row = 0; row < kHeight; ++row)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            // Samples at the pixel's centre: column 0 lies at 0.5 - 32 = -31.5.
            const float cx = float(x) + 0.5f - kWidth / 2.0f;
            // Image rows run downwards and canvas space upwards, hence the flip: row 0 lies at
            // 47.5 - 24 = 23.5.
            const float cy = float(kHeight - 1 - row) + 0.5f - kHeight / 2.0f;
            float rgb[3] = {0.0f, 0.0f, 0.0f};
            for (const Painted& e : elements)
            {
                auto inside = [&](const Rectf& r) {
                    // Both edges count as inside. The rectangles used here have whole-number edges
                    // and the centres lie at halves, so no centre falls on an edge and no two
                    // adjoining areas claim the same pixel.
                    return cx >= r.x && cx <= r.x + r.width && cy >= r.y && cy <= r.y + r.height;
                };
                if (!inside(e.area) || (e.clipped && !inside(e.clip)))
                    continue;
                const float source[3] = {e.color.r, e.color.g, e.color.b};
                // Ordinary alpha blending: white at alpha 128/255 over black gives 128 in each
                // channel.
                for (int c = 0; c < 3; ++c)
                    rgb[c] = source[c] * e.color.a + rgb[c] * (1.0f - e.color.a);
            }
            std::uint8_t* pixel = &image.rgba[(std::size_t(row) * kWidth + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c)
                pixel[c] = std::uint8_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
            pixel[3] = 255;
        }
    }
    return image;
}

// Runs the UI world on a real OpenGL ES device. SetUp brings up the context, the device, the world
// and then the shaders; TearDown takes them down while the device still exists. The screen size
// and the shell's GL resources belong to the whole suite, the rest to a single test.
class CanvasOnMesa : public UITest
{
protected:
    static void SetUpTestSuite()
    {
        // Limits the threads of Mesa's software rasteriser. It is set here because the driver
        // reads it when it starts, which must not have happened yet.
        setenv("LP_NUM_THREADS", "2", 1);
        SetShellScreenSize(kWidth, kHeight);
    }
    static void TearDownTestSuite() { ReleaseShellGLResources(); }

    void SetUp() override
    {
        // The base class's SetUp is not called; StartWorld below starts the world on the real
        // device instead.
        RunInitCallbacks();
        if (!CreateMasterGraphicsContext(3))
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        m_Device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        ASSERT_NE(nullptr, m_Device);
        // Has to come before StartWorld and the baking, so that what they create finds this
        // device.
        SetRealGfxDevice(m_Device.get());
        StartWorld(*m_Device, ShaderClasses::Engine, TextureClasses::Engine, kWidth, kHeight);
        InstallShaderAssetHooks();
        // The mapper must exist before the first Bake, which registers its shader there.
        m_Mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        SetBuiltinShaderFinder(&FindErrorShader);
        // Until this assignment the finder answers null even for the error shader's name. It is
        // baked first so that it can be found while the next shader is made.
        s_ErrorShader = Bake("Internal-ErrorShader.shader");
        m_UIShader = Bake("UI-Default.shader");
        CreateGlobalShaderPassContext();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, and in that case there is no world to
        // take down.
        if (!m_Device)
            return;
        DestroyGlobalShaderPassContext();
        // Pending resets are worked off while the shaders and the device are still there.
        Shader::ProcessPendingShaderResets();
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        UITest::TearDown();
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        s_ErrorShader = nullptr;
        // GL keeps an error until it is asked for, so this also catches one raised earlier in the
        // test or during the teardown above. It needs the device, so it comes before the reset.
        EXPECT_EQ(GLenum(GL_NO_ERROR), m_Device->Api().api.glGetError());
        // The global pointer is cleared before the object it points to is destroyed.
        SetRealGfxDevice(nullptr);
        m_Device.reset();
    }

    // Turns a shader source file into a loaded Shader: the text is baked, the result is stored in
    // a new object, FinishLoad completes it, and the mapper gets it under the name parsed from the
    // source, not the file name.
    Shader* Bake(const char* file)
    {
        std::ifstream in(std::filesystem::path(ORVAN_SHADER_SOURCES) / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        BakedShader baked;
        std::string reason;
        EXPECT_TRUE(BakeShaderSource(text.str(), baked, &reason)) << file << ": " << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        m_Mapper->AddShader(shader, shader->GetParsedName());
        return shader;
    }

    // A texture of pure white multiplies by 1, so the colours on screen come from the vertex
    // colour, the material tint and the alphas alone.
    Texture2D& WhiteTexture()
    {
        Texture2D* texture = ProduceObject<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(2, 2, TextureFormat::RGBA32, 0, 1, 1, nullptr));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                texture->SetPixel(0, x, y, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        texture->Apply(false, false);
        return *texture;
    }

    // An element over the area of its parent's space.
    UI::CanvasRenderer& Element(const char* name, GameObject& parent, Material* material, const Rectf& area,
                                const ColorRGBAf& color)
    {
        UI::CanvasRenderer& renderer = MakeQuad(name, parent, material, area);
        // m_White must be set before the first call; the test does that, not SetUp.
        renderer.SetTexture(m_White);
        renderer.SetColor(color);
        return renderer;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_UIShader = nullptr;
    Texture2D* m_White = nullptr;
};
} // namespace

TEST_F(CanvasOnMesa, AnOverlayCanvasDrawsAsPainted)
{
    ASSERT_TRUE(m_UIShader != nullptr && m_UIShader->IsSupported());
    m_White = &WhiteTexture();
    Material* plain = Material::CreateMaterial(m_UIShader, 0);
    Material* blue = Material::CreateMaterial(m_UIShader, 0);
    // Tint and vertex colour multiply, so the white element drawn with this material comes out
    // blue.
    blue->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

    UI::Canvas& canvas = MakeCanvas("canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    GameObject& root = ObjectOf(canvas);
    // Spans 8 to 24 across and -8 to 8 upwards, wholly within the green element. Of that element
    // only columns 40 to 55 and rows 16 to 31 may show.
    const Rectf clip(8.0f, -8.0f, 16.0f, 16.0f);
    // The siblings overlap on purpose: blue covers part of red, and the clipped green covers part
    // of blue, so a wrong draw order changes the image.
    Element("red", root, plain, Rectf(-32, -24, 32, 48), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Element("blue", root, blue, Rectf(-16, -16, 32, 32), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Element("clipped", root, plain, Rectf(0, -24, 32, 48), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f))
        .EnableRectClipping(clip);
    // The nested canvas gets no render mode of its own. Its element lies over red, so it shows
    // only if it is drawn after it.
    UI::Canvas& nested = MakeCanvas("nested", &root);
    Element("yellow", ObjectOf(nested), plain, Rectf(-28, 12, 8, 8), ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    GameObject& faded = MakeObject("faded", {"CanvasGroup"}, &root);
    static_cast<UI::CanvasGroup*>(faded.QueryComponent<UI::CanvasGroup>())->SetAlpha(0.5f);
    // Touches no other element, so the group's alpha shows as plain grey over black.
    Element("white", faded, plain, Rectf(20, 10, 10, 10), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));

    // The frame's steps: sizing, then batching, then the overlay pass.
    GetCanvasManager()->UpdateCanvasRectTransforms();
    GetCanvasManager()->WillRenderCanvases();
    m_Device->SetRenderTargets(
        MakeRenderTargetSetup(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface()));
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    GetCanvasManager()->DrawOverlayCanvases(0);
    // Finishes the drawing before the back buffer is read.
    m_Device->FinishRendering();

    // Through a PNG file, as the frame sink keeps frames.
    const std::string path = TestTempDir() + "/canvas-overlay.png";
    ASSERT_TRUE(WritePNG(path, ReadShellBackBuffer()));
    FrameImage actual;
    ASSERT_TRUE(ReadPNG(path, actual));
    // Removed before the comparison, so a mismatch leaves no file behind.
    std::filesystem::remove(path);

    // An alpha of 0.5 is 127.5 in eight bits, taken here as 128.
    const float half = 128.0f / 255.0f;
    const FrameImage expected = Paint({
        {Rectf(-32, -24, 32, 48), ColorRGBAf(1, 0, 0, 1)},
        {Rectf(-16, -16, 32, 32), ColorRGBAf(0, 0, 1, 1)},
        {Rectf(0, -24, 32, 48), ColorRGBAf(0, 1, 0, 1), true, clip},
        {Rectf(-28, 12, 8, 8), ColorRGBAf(1, 1, 0, 1)},
        {Rectf(20, 10, 10, 10), ColorRGBAf(1, 1, 1, half)},
    });
    // Blending may round a channel either way; alpha is not compared.
    ASSERT_EQ(expected.rgba.size(), actual.rgba.size());
    // Differences of at most 1 are overwritten with the expected value, so the comparison
    // afterwards sees only larger ones: 127 against 128 becomes 128, while 126 stays and fails.
    for (std::size_t i = 0; i < actual.rgba.size(); ++i)
    {
        if (i % 4 == 3)
            actual.rgba[i] = 255;
        else if (std::abs(int(actual.rgba[i]) - int(expected.rgba[i])) <= 1)
            actual.rgba[i] = expected.rgba[i];
    }
    EXPECT_TRUE(ImagesEqual(actual, expected, "canvas-overlay"));
}

// A canvas text as the engine's text graphic makes it: the generator's
// vertices of a dynamic font's glyphs, the font's 8-bit alpha texture and
// "UI/Default", whose sample offset turns alpha-only texels white. Its glyph
// area is held against FreeType rasterising the string alone (the generator
// lays glyphs out without kerning): the ink overlaps by at least 0.6 and the
// mean colour over the solid ink is within 0.1 of the text's.
TEST_F(CanvasOnMesa, ACanvasTextDrawsItsGlyphsInItsColour)
{
    constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(kFontFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        GTEST_SKIP() << kFontFile << " is not installed";
    using TextRenderingPrivate::Font;
    Font* font = ProduceObject<Font>();
    font->SetConvertCase(Font::kDynamicConvertCase);
    font->SetFontSize(16);
    // The font file's bytes, the names and the texture are all in place before FinishLoad, which
    // completes the font from them.
    font->GetFontData().assign(bytes.begin(), bytes.end());
    font->GetFontNames().push_back("DejaVu Sans");
    Texture2D* texture = ProduceObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture));
    font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    const std::string text = "Gold";
    TextGenerationSettings settings;
    settings.text = text;
    settings.font = font;
    settings.color = ConvertToColorRGBA32(1.0f, 1.0f, 1.0f, 1.0f);
    settings.fontSize = 16;
    settings.textAnchor = 4;
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.generationExtents = Vector2f(float(kWidth), float(kHeight));
    settings.pivot = Vector2f(0.5f, 0.5f);
    NativeTextGenerator generator;
    ASSERT_TRUE(TextGenerator::Populate(generator, settings));
    // Four glyphs with four vertices each.
    ASSERT_GE(generator.vertices.size(), 16u);

    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uvs;
    std::vector<std::uint32_t> indices;
    for (const UIVertex& v : generator.vertices)
    {
        positions.push_back(v.position);
        // The generator packs a colour into 32 bits with the first channel in the lowest byte:
        // 0x80FF0000 unpacks to 0, 0, 255, 128. The casts drop the higher bits.
        colors.push_back(ColorRGBA32{std::uint8_t(v.color), std::uint8_t(v.color >> 8), std::uint8_t(v.color >> 16),
                                     std::uint8_t(v.color >> 24)});
        uvs.insert(uvs.end(), {v.uv0.x, v.uv0.y});
    }
    // Two triangles per quad: vertices 0 to 3 give 0, 1, 2 and 2, 3, 0. The bound leaves out an
    // incomplete quad at the end, and 16 vertices yield 24 indices.
    for (std::uint32_t quad = 0; quad + 4 <= positions.size(); quad += 4)
        indices.insert(indices.end(), {quad, quad + 1, quad + 2, quad + 2, quad + 3, quad});
    mesh->SetVertices(positions.data(), std::uint32_t(positions.size()));
    mesh->SetColors32(colors.data(), std::uint32_t(colors.size()));
    // Two floats per vertex, so the count passed is that of the vertices, not of the floats.
    mesh->SetUv(0, uvs.data(), 2, std::uint32_t(positions.size()));
    ASSERT_TRUE(mesh->SetTriangles(indices.data(), std::uint32_t(indices.size()), 0, 0, true));

    UI::Canvas& canvas = MakeCanvas("canvas");
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    UI::CanvasRenderer& renderer = MakeRenderer("text", &ObjectOf(canvas));
    renderer.SetMesh(mesh);
    // The count comes first, because a material index at or above it is refused.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(Material::CreateMaterial(m_UIShader, 0), 0);
    // The glyph texture is set on the renderer; the material is created without one.
    renderer.SetTexture(texture);

    GetCanvasManager()->UpdateCanvasRectTransforms();
    GetCanvasManager()->WillRenderCanvases();
    m_Device->SetRenderTargets(
        MakeRenderTargetSetup(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface()));
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    GetCanvasManager()->DrawOverlayCanvases(0);
    m_Device->FinishRendering();

    // Rasterised at the same 16 as the font and the text settings; another size would shift the
    // ink and spoil the overlap.
    const GlyphInk::Coverage reference = GlyphInk::RasteriseAlone(kFontFile, 16, text, GlyphInk::Kerning::None);
    EXPECT_TRUE(GlyphInk::Matches(ReadShellBackBuffer(), {0, 0, kWidth, kHeight}, {1.0f, 1.0f, 1.0f, 1.0f}, reference,
                                  0.6f, 0.1f));
}
