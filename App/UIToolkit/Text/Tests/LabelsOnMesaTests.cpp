// Text drawn as the player draws it: the scene's player loop renders the UI
// camera and the overlay canvases through the OpenGL ES device on the real
// driver with the baked shaders, and the presented frame is read back. Each
// text's glyph area is held against FreeType rasterising the same string
// alone: the ink must overlap (at least 0.6 of the two inks' union, the rest
// is hinting and pixel snapping) and the mean colour over FreeType's solid
// ink must be the text's colour over black within 0.1.

#include "App/UIToolkit/Text/UIFont.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/GlyphInk.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;

    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    constexpr int kSize = 24;
    constexpr float kOverlap = 0.6f;
    constexpr float kColorTolerance = 0.1f;

    template <class T>
    Ref<T> Wrap(Object* object)
    {
        return Ref<T>(static_cast<T*>(static_cast<System::Object*>(InstanceIDToScriptingObject(object->GetInstanceID()))));
    }

    constexpr char kCJKFallbackPath[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

    // The engine's dynamic font over DejaVu Sans, its material the toolkit's
    // text shader over the font's glyph texture, as the app's data gives it;
    // a fallback family after it when one is named.
    Ref<Script::Font> NewDynamicFont(const char* fallback = nullptr)
    {
        std::ifstream in(TestBitmapFont::kDejaVuPath, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return nullptr;
        using TextRenderingPrivate::Font;
        auto* font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemFont, ObjectCreationMode::Default));
        font->SetConvertCase(Font::kDynamicConvertCase);
        font->SetFontSize(kSize);
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        if (fallback != nullptr)
            font->GetFontNames().push_back(fallback);
        auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemTexture, ObjectCreationMode::Default));
        font->SetTexture(PPtr<Texture>(texture));
        const Ref<Script::Material> material = Script::Material::New(Script::Shader::Find(Scripting::NewString("Loom/Text")));
        material->set_mainTexture(Wrap<Script::Texture>(texture));
        font->SetDefaultMaterial(PPtr<Material>(material->GetInstanceID()));
        font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        return Wrap<Script::Font>(font);
    }

    // A canvas text as the engine's text graphic makes it: the generator's
    // vertices of the dynamic font at y in canvas units, the font's glyph
    // texture and "UI/Default" on an overlay canvas. Its region on the frame
    // comes back in region.
    void AddCanvasText(const Ref<Script::Font>& font, const std::string& text, float y, GlyphInk::Region& region)
    {
        auto* native = static_cast<TextRenderingPrivate::Font*>(DereferenceInstanceID(font->GetInstanceID()));
        TextGenerationSettings settings;
        settings.text = text;
        settings.font = native;
        settings.color = ConvertToColorRGBA32(1.0f, 1.0f, 1.0f, 1.0f);
        settings.fontSize = kSize;
        settings.textAnchor = 4;
        settings.horizontalOverflow = 1;
        settings.verticalOverflow = 1;
        settings.generationExtents = Vector2f(float(kWidth), 40.0f);
        settings.pivot = Vector2f(0.5f, 0.5f);
        NativeTextGenerator generator;
        ASSERT_TRUE(TextGenerator::Populate(generator, settings));
        ASSERT_GE(generator.vertices.size(), 4u);

        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colors;
        std::vector<float> uvs;
        std::vector<std::uint32_t> indices;
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const UIVertex& v : generator.vertices)
        {
            positions.push_back(v.position + Vector3f(0.0f, y, 0.0f));
            colors.push_back(ColorRGBA32{std::uint8_t(v.color), std::uint8_t(v.color >> 8),
                                         std::uint8_t(v.color >> 16), std::uint8_t(v.color >> 24)});
            uvs.insert(uvs.end(), {v.uv0.x, v.uv0.y});
            x0 = std::min(x0, positions.back().x);
            x1 = std::max(x1, positions.back().x);
            y0 = std::min(y0, positions.back().y);
            y1 = std::max(y1, positions.back().y);
        }
        for (std::uint32_t quad = 0; quad + 4 <= positions.size(); quad += 4)
            indices.insert(indices.end(), {quad, quad + 1, quad + 2, quad + 2, quad + 3, quad});
        auto* mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemGeometry, ObjectCreationMode::Default));
        mesh->Reset();
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        mesh->SetVertices(positions.data(), std::uint32_t(positions.size()));
        mesh->SetColors32(colors.data(), std::uint32_t(colors.size()));
        mesh->SetUv(0, uvs.data(), 2, std::uint32_t(positions.size()));
        ASSERT_TRUE(mesh->SetTriangles(indices.data(), std::uint32_t(indices.size()), 0, 0, true));

        GameObject& canvasObject = CreateGameObject("Canvas", {"RectTransform", "Canvas"});
        canvasObject.QueryComponent<UI::Canvas>()->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        GameObject& textObject = CreateGameObject("Text", {"RectTransform", "CanvasRenderer"});
        ASSERT_TRUE(textObject.QueryTransform()->SetParent(canvasObject.QueryTransform(),
                                                          TransformParentMode::LocalPositionStays));
        UI::CanvasRenderer& renderer = *textObject.QueryComponent<UI::CanvasRenderer>();
        ::Shader* ui = GetScriptMapper()->FindShader("UI/Default");
        ASSERT_NE(ui, nullptr);
        renderer.SetMesh(mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(Material::CreateMaterial(ui, 0), 0);
        renderer.SetTexture(static_cast<const Texture*>(native->GetTexture() != 0 ? DereferenceInstanceID(native->GetTexture()) : nullptr));
        // The canvas's centre is the screen's; rows of the frame run down.
        region = {std::max(0, int(std::floor(float(kWidth) / 2.0f + x0)) - 3),
                  std::max(0, int(std::floor(float(kHeight) / 2.0f - y1)) - 3),
                  std::min(kWidth, int(std::ceil(float(kWidth) / 2.0f + x1)) + 3),
                  std::min(kHeight, int(std::ceil(float(kHeight) / 2.0f - y0)) + 3)};
    }

    struct Shown
    {
        const char* name;
        Ref<UILabel> label;
        std::array<float, 4> color;
        std::string text;
        GlyphInk::Kerning kerning = GlyphInk::Kerning::None;
    };

    Ref<UILabel> AddLabel(UiTestScene& scene, float y, const char* text, Script::Color color)
    {
        Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject());
        label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
        label->set_fontSize(kSize);
        label->set_text(Scripting::NewString(text));
        label->set_color(color);
        // A corner pivot on whole pixels: glyph quads land on pixel edges
        // whatever size the text gives the label.
        label->set_rawPivot(UIWidget::Pivot::TopLeft);
        label->get_cachedTransform()->set_localPosition(Script::Vector3(-120.0f, y, 0.0f));
        return label;
    }

    // The label's rectangle on the frame, top row first, a few pixels wider
    // than its corners.
    GlyphInk::Region RegionOf(UiTestScene& scene, const Ref<UILabel>& label)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        const auto corners = label->get_worldCorners();
        for (std::int32_t i = 0; i < corners.Length(); ++i)
        {
            const Script::Vector3 p = scene.camera->WorldToScreenPoint(corners[i]);
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, float(kHeight) - p.y);
            y1 = std::max(y1, float(kHeight) - p.y);
        }
        return {std::max(0, int(std::floor(x0)) - 3), std::max(0, int(std::floor(y0)) - 3),
                std::min(kWidth, int(std::ceil(x1)) + 3), std::min(kHeight, int(std::ceil(y1)) + 3)};
    }
}

TEST(LabelsOnMesa, DynamicAndBitmapFontLabelsAndACanvasTextDrawTheirGlyphsInTheirColours)
{
    UiTestScene::Options options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.engineDevice = true;
    UiTestScene scene(options);
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    // One virtual pixel to a screen pixel.
    scene.root->minimumHeight = kHeight;
    const Ref<Script::Font> dynamic = NewDynamicFont();
    const Ref<UIFont> bitmap = TestBitmapFont::NewDejaVuFont("dejavu", kSize);
    if (dynamic == nullptr || bitmap == nullptr)
        GTEST_SKIP() << TestBitmapFont::kDejaVuPath << " is not installed";

    std::vector<Shown> shown = {
        {"white dynamic", AddLabel(scene, 110.0f, "Hello Text", Script::Color(1, 1, 1, 1)), {1, 1, 1, 1}, "Hello Text"},
        {"red dynamic", AddLabel(scene, 75.0f, "Red Glyphs", Script::Color(1, 0, 0, 1)), {1, 0, 0, 1}, "Red Glyphs"},
        {"half-transparent dynamic", AddLabel(scene, 40.0f, "Half Seen", Script::Color(1, 1, 1, 0.5f)),
         {1, 1, 1, 0.5f}, "Half Seen"},
        {"white bitmap", AddLabel(scene, 0.0f, "Bitmap Font", Script::Color(1, 1, 1, 1)), {1, 1, 1, 1},
         "Bitmap Font", GlyphInk::Kerning::Face},
    };
    for (std::size_t i = 0; i < 3; ++i)
        shown[i].label->set_engineFont(dynamic);
    shown[3].label->set_bitmapFont(bitmap);
    // The first frame asks for the labels' glyphs; the next draws them.
    scene.StepFrame();
    const std::string canvasText = "Canvas Gold";
    GlyphInk::Region canvasRegion{};
    AddCanvasText(dynamic, canvasText, -70.0f, canvasRegion);
    scene.StepFrame();
    scene.StepFrame();

    const FrameImage& frame = scene.PresentedFrame();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    for (const Shown& s : shown)
    {
        SCOPED_TRACE(s.name);
        const GlyphInk::Coverage reference = GlyphInk::RasteriseAlone(TestBitmapFont::kDejaVuPath, kSize, s.text, s.kerning);
        EXPECT_TRUE(GlyphInk::Matches(frame, RegionOf(scene, s.label), s.color, reference, kOverlap, kColorTolerance));
    }
    {
        SCOPED_TRACE("white canvas text");
        const GlyphInk::Coverage reference =
            GlyphInk::RasteriseAlone(TestBitmapFont::kDejaVuPath, kSize, canvasText, GlyphInk::Kerning::None);
        EXPECT_TRUE(GlyphInk::Matches(frame, canvasRegion, {1, 1, 1, 1}, reference, kOverlap, kColorTolerance));
    }
}

// A user's text beyond ASCII on the dynamic font: accents and a symbol from
// DejaVu, CJK from the fallback face, a joiner drawn as nothing, and the
// replacement character where no installed face has the character (Thai).
TEST(LabelsOnMesa, ADynamicFontLabelDrawsEveryCharacterAFaceHasAndMarksTheRest)
{
    UiTestScene::Options options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.engineDevice = true;
    UiTestScene scene(options);
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    if (!std::ifstream(kCJKFallbackPath))
        GTEST_SKIP() << kCJKFallbackPath << " is not installed";
    scene.root->minimumHeight = kHeight;
    const Ref<Script::Font> font = NewDynamicFont("WenQuanYi Micro Hei");
    if (font == nullptr)
        GTEST_SKIP() << TestBitmapFont::kDejaVuPath << " is not installed";

    struct Case
    {
        const char* name;
        const char* text;
        const char* drawn;
    };
    const Case cases[] = {
        {"accents, CJK and a symbol", "Caf\u00e9 \u65e5\u672c \u2603 \u00dcn\u00efc\u00f6d\u00e9",
         "Caf\u00e9 \u65e5\u672c \u2603 \u00dcn\u00efc\u00f6d\u00e9"},
        {"a joiner and a character no face has", "Thai \u0e01 a\u200db", "Thai \ufffd ab"},
    };
    std::vector<Ref<UILabel>> labels;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        labels.push_back(AddLabel(scene, 100.0f - 60.0f * float(i), cases[i].text, Script::Color(1, 1, 1, 1)));
        labels.back()->set_engineFont(font);
    }
    scene.StepFrame();
    scene.StepFrame();

    const FrameImage& frame = scene.PresentedFrame();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const GlyphInk::Coverage reference = GlyphInk::RasteriseAlone(
            {TestBitmapFont::kDejaVuPath, kCJKFallbackPath}, kSize, cases[i].drawn, GlyphInk::Kerning::None);
        EXPECT_TRUE(GlyphInk::Matches(frame, RegionOf(scene, labels[i]), {1, 1, 1, 1}, reference, kOverlap,
                                      kColorTolerance));
    }
}
