// Widgets of a headless scene drawn on the real driver. Most tests draw as
// the player does: the scene's player loop renders the UI camera through the
// OpenGL ES device with the baked toolkit shaders, and the presented frame is
// read back through a PNG file. The screen-resize test draws what the panels
// uploaded into the engine's meshes and materials on its own target, since
// the back buffer keeps the size it was made with. The expected images are
// worked out here from the root's scale, the widgets' pivots, the child
// panel's soft clip and the screen helpers' rules, without looking at any
// draw call.

#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Text/UITextList.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UIAnchor.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIStretch.h"
#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiBatchImage.h"
#include "Tests/Support/UiTestScene.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;
    using Pivot = UIWidget::Pivot;

    constexpr int kWidth = 64;
    constexpr int kHeight = 48;

    using UiBatchImage::Batch;

    std::vector<Batch> ReadBatches(const UiTestScene& scene, int width = kWidth, int height = kHeight)
    {
        return UiBatchImage::ReadBatches(scene, width, height);
    }

    class UISceneOnMesa : public GLESOnMesa
    {
    protected:
        // The engine's start-up callbacks, as the player runs them: among
        // them the shader property names the clip vectors are set by.
        void SetUp() override
        {
            RunInitCallbacks();
            GLESOnMesa::SetUp();
        }

        FrameImage Draw(const std::vector<Batch>& batches, const std::string& name, int width = kWidth,
                        int height = kHeight)
        {
            return UiBatchImage::Draw(m_Table.api, batches, name, width, height);
        }

        GraphicsCaps m_Caps;
        DispatchTableGLES m_Table{m_Caps};
    };

    // Scenes that draw through the engine.
    class UISceneThroughEngine : public testing::Test
    {
    protected:
        static UiTestScene::Options Screen(int width, int height)
        {
            UiTestScene::Options options;
            options.screenWidth = width;
            options.screenHeight = height;
            options.engineDevice = true;
            return options;
        }

        // The frame last presented, through a PNG file as the frame sink
        // keeps frames.
        static FrameImage Draw(const UiTestScene& scene, const std::string& name)
        {
            const std::string path = TestTempDir() + "/" + name + ".png";
            FrameImage image;
            if (!WritePNG(path, scene.PresentedFrame()) || !ReadPNG(path, image))
                ADD_FAILURE() << "cannot write or read " << path;
            return image;
        }

        // A material over the toolkit's own shader and no texture: the
        // shader's default white one, so it draws the vertex colour.
        static Ref<Script::Material> NewMaterial()
        {
            return Script::Material::New(Script::Shader::Find(Scripting::NewString(ToolkitNames::kDefaultShader)));
        }
    };

    // A solid rectangle as the test means it: its colour, its rectangle in
    // virtual pixels of its panel, and that panel's offset and soft clip.
    struct Expected
    {
        float r, g, b, a;
        float x0, y0, x1, y1;
        float panelX = 0.0f, panelY = 0.0f;
        bool clipped = false;
        float cx = 0.0f, cy = 0.0f, hw = 0.0f, hh = 0.0f, sx = 0.0f, sy = 0.0f;
    };

    // Pixels drawn over opaque black in the order given; a pixel centre
    // maps to virtual pixels through the root's scale.
    int WrongPixels(const FrameImage& image, const std::vector<Expected>& rects, float virtualPerPixel,
                    std::string& where)
    {
        int wrong = 0;
        for (int row = 0; row < kHeight; ++row)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                const int y = kHeight - 1 - row;
                const float vx = (float(x) + 0.5f - kWidth / 2.0f) * virtualPerPixel;
                const float vy = (float(y) + 0.5f - kHeight / 2.0f) * virtualPerPixel;
                float rgb[3] = {0.0f, 0.0f, 0.0f};
                for (const Expected& e : rects)
                {
                    const float lx = vx - e.panelX, ly = vy - e.panelY;
                    if (lx < e.x0 || lx > e.x1 || ly < e.y0 || ly > e.y1)
                        continue;
                    float k = 1.0f;
                    if (e.clipped)
                        k = std::clamp(std::min((e.hw - std::fabs(lx - e.cx)) / e.sx,
                                                (e.hh - std::fabs(ly - e.cy)) / e.sy),
                                       0.0f, 1.0f);
                    const float a = e.a * k;
                    const float c[3] = {e.r, e.g, e.b};
                    for (int i = 0; i < 3; ++i)
                        rgb[i] = c[i] * a + rgb[i] * (1.0f - a);
                }
                for (int i = 0; i < 3; ++i)
                {
                    const int want = int(std::lround(rgb[i] * 255.0f));
                    const int got = image.rgba[std::size_t((row * kWidth + x) * 4 + i)];
                    if (std::abs(got - want) > 3 && wrong++ == 0)
                        where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                                std::to_string(i) + " got " + std::to_string(got) + " want " + std::to_string(want);
                }
            }
        }
        return wrong;
    }

    Ref<SolidQuadWidget> AddQuad(Ref<Script::GameObject> parent, std::int32_t depth, Ref<Script::Material> material, Script::Color color,
                                 Pivot pivot, Script::Vector3 position, std::int32_t width, std::int32_t height)
    {
        Ref<SolidQuadWidget> w = LoomTools::AddChild(parent, false)->AddComponent<SolidQuadWidget>();
        w->set_depth(depth);
        w->mMaterial = material;
        w->set_color(color);
        w->set_rawPivot(pivot);
        w->SetDimensions(width, height);
        w->get_cachedTransform()->set_localPosition(position);
        return w;
    }
}

TEST_F(UISceneThroughEngine, OverlappingWidgetsAndASoftClippedPanelDrawAsComputed)
{
    UiTestScene scene(Screen(kWidth, kHeight));
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    // One virtual pixel to a screen pixel: edges fall between pixel centres.
    scene.root->minimumHeight = kHeight;
    const Ref<Script::Material> m1 = NewMaterial();
    const Ref<Script::Material> m2 = NewMaterial();
    const Ref<Script::GameObject> host = scene.panel->get_gameObject();
    AddQuad(host, 1, m1, Script::Color(1.0f, 0.0f, 0.0f, 1.0f), Pivot::Center, Script::Vector3(-8.0f, 0.0f, 0.0f), 32, 24);
    AddQuad(host, 2, m2, Script::Color(0.0f, 1.0f, 0.0f, 0.6f), Pivot::BottomLeft, Script::Vector3(-4.0f, -6.0f, 0.0f), 20, 16);
    Ref<SolidQuadWidget> c =
        AddQuad(host, 3, m1, Script::Color(0.0f, 0.0f, 1.0f, 0.8f), Pivot::TopRight, Script::Vector3(4.0f, 10.0f, 0.0f), 16, 12);

    Ref<UIPanel> child = LoomTools::AddChild(host, false)->AddComponent<UIPanel>();
    child->set_depth(scene.panel->get_depth() + 1);
    child->get_cachedTransform()->set_localPosition(Script::Vector3(12.0f, -6.0f, 0.0f));
    child->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
    child->set_baseClipRegion(Script::Vector4(0.0f, 0.0f, 20.0f, 16.0f));
    child->set_clipSoftness(Script::Vector2(4.0f, 2.0f));
    AddQuad(child->get_gameObject(), 1, m1, Script::Color(1.0f, 1.0f, 1.0f, 1.0f), Pivot::Center, Script::Vector3(2.0f, 0.0f, 0.0f),
            24, 24);
    scene.StepFrame();
    scene.StepFrame();

    const float rootScale = scene.root->get_transform()->get_localScale().y;
    const float virtualPerPixel = 2.0f * scene.camera->get_orthographicSize() / (float(kHeight) * rootScale);
    std::vector<Expected> rects = {
        {1.0f, 0.0f, 0.0f, 1.0f, -24.0f, -12.0f, 8.0f, 12.0f},
        {0.0f, 1.0f, 0.0f, 0.6f, -4.0f, -6.0f, 16.0f, 10.0f},
        {0.0f, 0.0f, 1.0f, 0.8f, -12.0f, -2.0f, 4.0f, 10.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, -10.0f, -12.0f, 14.0f, 12.0f, 12.0f, -6.0f, true, 0.0f, 0.0f, 10.0f, 8.0f, 4.0f, 2.0f},
    };

    {
        SCOPED_TRACE("as placed");
        const std::vector<Batch> batches = ReadBatches(scene);
        EXPECT_EQ(batches.size(), 4u) << "m1, m2, m1, then the child panel";
        std::string where;
        EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-scene-placed"), rects, virtualPerPixel, where)) << where;
    }
    {
        SCOPED_TRACE("one widget moved");
        const std::int32_t fills = c->fills;
        c->get_cachedTransform()->set_localPosition(Script::Vector3(-6.0f, -4.0f, 0.0f));
        scene.StepFrame();
        EXPECT_EQ(c->fills, fills) << "a move re-transforms without filling";
        rects[2] = {0.0f, 0.0f, 1.0f, 0.8f, -22.0f, -16.0f, -6.0f, -4.0f};
        std::string where;
        EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-scene-moved"), rects, virtualPerPixel, where))
            << where;
    }
}

namespace
{
    constexpr int kImageWidth = 800;
    constexpr int kImageHeight = 600;

    Ref<UISprite> AddSprite(const Ref<Script::GameObject>& parent, const Ref<UIAtlas>& atlas, const char* name,
                            UISpriteBase::Type type, Script::Vector3 position, std::int32_t width, std::int32_t height)
    {
        Ref<UISprite> s = LoomTools::AddSpriteChild(parent, atlas, Scripting::NewString(name));
        s->set_type(type);
        s->SetDimensions(width, height);
        s->get_cachedTransform()->set_localPosition(position);
        return s;
    }
}

// A sliced sprite whose corners keep their size and colour, a tiled one
// whose last tile is cut, a radial fill and a grid of solid sprites,
// against an image worked out from the layout rules alone.
TEST_F(UISceneThroughEngine, ImageWidgetsAndAGridDrawAsComputed)
{
    UiTestScene scene(Screen(kImageWidth, kImageHeight));
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    scene.root->minimumHeight = kImageHeight;
    using Paint = TestAtlas::Paint;
    const Ref<UIAtlas> atlas = TestAtlas::New(
        "atlas", 256, 128,
        {{.name = "s1", .x = 0, .y = 64, .width = 16, .height = 16},
         {.name = "s2", .x = 16, .y = 64, .width = 16, .height = 16},
         {.name = "s3", .x = 32, .y = 64, .width = 16, .height = 16},
         {.name = "s4", .x = 48, .y = 64, .width = 16, .height = 16},
         {.name = "s5", .x = 64, .y = 64, .width = 16, .height = 16},
         {.name = "s6", .x = 80, .y = 64, .width = 16, .height = 16},
         {.name = "s7", .x = 96, .y = 64, .width = 16, .height = 16},
         {.name = "sliced", .width = 40, .height = 40, .border = {10, 10, 10, 10}, .paint = Paint::NineSlice},
         {.name = "tile", .x = 40, .width = 32, .height = 32, .paint = Paint::Halves},
         {.name = "disc", .x = 80, .width = 32, .height = 32}});
    const Ref<Script::GameObject> host = scene.panel->get_gameObject();

    AddSprite(host, atlas, "sliced", UISpriteBase::Type::Sliced, Script::Vector3(-320.0f, 200.0f, 0.0f), 100, 50);
    AddSprite(host, atlas, "tile", UISpriteBase::Type::Tiled, Script::Vector3(-320.0f, -150.0f, 0.0f), 100, 40);
    Ref<UISprite> disc =
        AddSprite(host, atlas, "disc", UISpriteBase::Type::Filled, Script::Vector3(320.0f, 0.0f, 0.0f), 100, 100);
    disc->set_fillDirection(UISpriteBase::FillDirection::Radial360);
    disc->set_fillAmount(0.625f);

    Ref<UIGrid> grid = LoomTools::AddChild(host, false)->AddComponent<UIGrid>();
    grid->maxPerLine = 3;
    grid->pivot = Pivot::Center;
    const char* names[] = {"s1", "s2", "s3", "s4", "s5", "s6", "s7"};
    for (const char* name : names)
        AddSprite(grid->get_gameObject(), atlas, name, UISpriteBase::Type::Simple, Script::Vector3(0.0f, 0.0f, 0.0f),
                  40, 40);
    scene.StepFrame();
    scene.StepFrame();
    EXPECT_FALSE(grid->get_enabled()) << "the grid laid out once after start";

    const FrameImage image = Draw(scene, "ui-image-widgets");
    // The colour a pixel centre (in virtual pixels from the screen's centre)
    // must have; false for pixels on the radial cut.
    const auto expected = [](float x, float y, Script::Color& c) {
        c = Script::Color(0.0f, 0.0f, 0.0f, 1.0f);
        if (x > -370.0f && x < -270.0f && y > 175.0f && y < 225.0f)
        {
            const int column = x < -360.0f ? 0 : x > -280.0f ? 2 : 1;
            const int row = y < 185.0f ? 0 : y > 215.0f ? 2 : 1;
            c = TestAtlas::CellColor(row * 3 + column);
        }
        else if (x > -370.0f && x < -270.0f && y > -170.0f && y < -130.0f)
            c = TestAtlas::CellColor(std::fmod(x + 370.0f, 32.0f) < 16.0f ? 0 : 1);
        else if (x > 270.0f && x < 370.0f && y > -50.0f && y < 50.0f)
        {
            // Swept from the top through the left to 225 degrees.
            const float dx = x - 320.0f, dy = y;
            if (dx > 0.0f && dy < 0.0f && std::fabs(dx + dy) < 1.0f)
                return false;
            if (dx < 0.0f || (dy < 0.0f && dx < -dy))
                c = TestAtlas::SolidColor(10);
        }
        for (int i = 0; i < 7; ++i)
        {
            const float cx = 200.0f * float(i % 3) - 200.0f, cy = 200.0f - 200.0f * float(i / 3);
            if (std::fabs(x - cx) < 20.0f && std::fabs(y - cy) < 20.0f)
                c = TestAtlas::SolidColor(i + 1);
        }
        return true;
    };
    int wrong = 0;
    std::string where;
    for (int row = 0; row < kImageHeight; ++row)
    {
        for (int px = 0; px < kImageWidth; ++px)
        {
            const float x = float(px) + 0.5f - kImageWidth / 2.0f;
            const float y = float(kImageHeight - 1 - row) + 0.5f - kImageHeight / 2.0f;
            Script::Color c;
            if (!expected(x, y, c))
                continue;
            const float want[3] = {c.r, c.g, c.b};
            for (int i = 0; i < 3; ++i)
            {
                const int got = image.rgba[std::size_t((row * kImageWidth + px) * 4 + i)];
                if (std::abs(got - int(std::lround(want[i] * 255.0f))) > 3 && wrong++ == 0)
                    where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(i) +
                            " got " + std::to_string(got);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << where;
}

namespace
{
    constexpr int kLabelWidth = 200;
    constexpr int kLabelHeight = 100;

    Ref<UILabel> AddLabel(const Ref<Script::GameObject>& parent, const Ref<UIFont>& font, const char* text,
                          Script::Color color, Pivot pivot, Script::Vector3 position, std::int32_t width,
                          std::int32_t height)
    {
        Ref<UILabel> label = LoomTools::AddWidgetChild<UILabel>(parent);
        label->set_bitmapFont(font);
        label->set_text(Scripting::NewString(text));
        label->set_color(color);
        label->set_rawPivot(pivot);
        label->SetDimensions(width, height);
        label->get_cachedTransform()->set_localPosition(position);
        return label;
    }

    // A quad leaning right by slant at its top, as the text layout prints
    // italics: 1 inside by more than margin, -1 outside by more, 0 on the edge.
    int Side(float x, float y, float x0, float y0, float x1, float y1, float slant, float margin)
    {
        if (y < y0 - margin || y > y1 + margin)
            return -1;
        const float t = (y - y0) / (y1 - y0);
        const float left = x0 - slant + 2.0f * slant * t;
        const float right = x1 - slant + 2.0f * slant * t;
        if (y > y0 + margin && y < y1 - margin && x > left + margin && x < right - margin)
            return 1;
        if (x < left - margin || x > right + margin)
            return -1;
        return 0;
    }
}

// A centred label with a kerned pair, an eight-way outline and a bold italic
// glyph from the block font, against an image worked out from advances,
// kerning, centring, pivots, effect offsets and the slant.
TEST_F(UISceneThroughEngine, LabelsDrawAsComputed)
{
    UiTestScene scene(Screen(kLabelWidth, kLabelHeight));
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    scene.root->minimumHeight = kLabelHeight;
    const Ref<UIFont> font = TestBitmapFont::NewBlockFont("block");
    // Solid glyphs: every texel white.
    const Ref<Script::Texture2D> texture(dynamic_cast<Script::Texture2D*>(font->get_texture().Get()));
    ASSERT_NE(texture, nullptr);
    for (int y = 0; y < texture->get_height(); ++y)
        for (int x = 0; x < texture->get_width(); ++x)
            texture->SetPixel(x, y, Script::Color(1.0f, 1.0f, 1.0f, 1.0f));
    texture->Apply();

    const Ref<Script::GameObject> host = scene.panel->get_gameObject();
    AddLabel(host, font, "AV", Script::Color(1.0f, 0.0f, 0.0f, 1.0f), Pivot::Center, Script::Vector3(-50.0f, 20.0f, 0.0f),
             80, 20);
    Ref<UILabel> outlined = AddLabel(host, font, "A", Script::Color(0.0f, 1.0f, 0.0f, 1.0f), Pivot::TopLeft,
                                     Script::Vector3(0.0f, 40.0f, 0.0f), 40, 20);
    outlined->set_effectStyle(UILabel::Effect::Outline8);
    outlined->set_effectColor(Script::Color(0.0f, 0.0f, 1.0f, 1.0f));
    AddLabel(host, font, "[b][i]A", Script::Color(1.0f, 1.0f, 0.0f, 1.0f), Pivot::TopLeft,
             Script::Vector3(40.0f, -20.0f, 0.0f), 40, 20);
    scene.StepFrame();
    scene.StepFrame();

    const FrameImage image = Draw(scene, "ui-labels");

    // "AV" prints 15 + 15 - 3 = 27 wide; centred in 80 it moves by 26.5,
    // plus half a pixel because 53 is odd and 80 even. The pivot moves the
    // text by -40 and the 16-pixel line to the middle of the 20-pixel box.
    const float shift = 26.5f + 0.5f;
    const float ax = -50.0f - 40.0f + shift, ay = 20.0f + 8.0f;
    const auto expected = [&](float x, float y, Script::Color& c) {
        c = Script::Color(0.0f, 0.0f, 0.0f, 1.0f);
        const bool a = x > ax + 1.0f && x < ax + 14.0f && y > ay - 16.0f && y < ay;
        const bool v = x > ax + 13.0f && x < ax + 26.0f && y > ay - 16.0f && y < ay;
        if (a || v)
            c = Script::Color(1.0f, 0.0f, 0.0f, 1.0f);
        // Eight shadows one pixel around the glyph, the glyph on top.
        if (x > 0.0f && x < 15.0f && y > 40.0f - 17.0f && y < 41.0f)
            c = Script::Color(0.0f, 0.0f, 1.0f, 1.0f);
        if (x > 1.0f && x < 14.0f && y > 40.0f - 16.0f && y < 40.0f)
            c = Script::Color(0.0f, 1.0f, 0.0f, 1.0f);
        // Four copies a quarter pixel apart, each leaning by a tenth of
        // its height.
        int inside = -1;
        for (int k = 0; k < 4; ++k)
        {
            const float ox = 40.0f + LoomText::boldOffsets[2 * k];
            const float oy = -20.0f + LoomText::boldOffsets[2 * k + 1];
            inside = std::max(inside, Side(x, y, ox + 1.0f, oy - 16.0f, ox + 14.0f, oy, 1.6f, 0.3f));
        }
        if (inside == 0)
            return false;
        if (inside == 1)
            c = Script::Color(1.0f, 1.0f, 0.0f, 1.0f);
        return true;
    };
    int wrong = 0;
    std::string where;
    for (int row = 0; row < kLabelHeight; ++row)
    {
        for (int px = 0; px < kLabelWidth; ++px)
        {
            const float x = float(px) + 0.5f - kLabelWidth / 2.0f;
            const float y = float(kLabelHeight - 1 - row) + 0.5f - kLabelHeight / 2.0f;
            Script::Color c;
            if (!expected(x, y, c))
                continue;
            const float want[3] = {c.r, c.g, c.b};
            for (int i = 0; i < 3; ++i)
            {
                const int got = image.rgba[std::size_t((row * kLabelWidth + px) * 4 + i)];
                if (std::abs(got - int(std::lround(want[i] * 255.0f))) > 3 && wrong++ == 0)
                    where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(i) +
                            " got " + std::to_string(got);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << where;
}

// A sprite stretched over the screen, a corner sprite anchored to the top
// right with a pixel offset, and a text list of two lines, drawn at one
// screen size and again after the screen changed size: the stretch and the
// anchor follow the change without being enabled again. The expected image
// is worked out from the screen size and the stretch and anchor rules.
TEST_F(UISceneOnMesa, StretchedAndAnchoredSpritesFollowAScreenResize)
{
    if (IsSkipped())
        return;
    ASSERT_GE(Initialize(m_Table, 3), 3);

    UiTestScene::Options options;
    options.screenWidth = 160;
    options.screenHeight = 120;
    UiTestScene scene(options);
    // One virtual pixel to a screen pixel at both sizes.
    scene.root->minimumHeight = 50;
    scene.root->maximumHeight = 2000;
    const Ref<UIAtlas> atlas = TestAtlas::New("atlas", 64, 32,
                                              {{.name = "back", .width = 16, .height = 16},
                                               {.name = "corner", .x = 16, .width = 16, .height = 16}});
    const Ref<Script::GameObject> host = scene.panel->get_gameObject();

    const Ref<UISprite> back =
        AddSprite(host, atlas, "back", UISpriteBase::Type::Simple, Script::Vector3(0.0f, 0.0f, 0.0f), 10, 10);
    back->set_depth(0);
    const Ref<UIStretch> stretch = back->get_gameObject()->AddComponent<UIStretch>();
    stretch->container = host;
    stretch->style = UIStretch::Style::Both;

    const Ref<UISprite> corner =
        AddSprite(host, atlas, "corner", UISpriteBase::Type::Simple, Script::Vector3(0.0f, 0.0f, 0.0f), 20, 10);
    corner->set_rawPivot(Pivot::TopRight);
    corner->set_depth(2);
    const Ref<UIAnchor> anchor = corner->get_gameObject()->AddComponent<UIAnchor>();
    anchor->target = host;
    anchor->side = UIAnchor::Side::TopRight;
    anchor->pixelOffset = Script::Vector2(-4.0f, -6.0f);

    const Ref<UIFont> font = TestBitmapFont::NewBlockFont("block");
    const Ref<Script::Texture2D> texture(dynamic_cast<Script::Texture2D*>(font->get_texture().Get()));
    ASSERT_NE(texture, nullptr);
    for (int y = 0; y < texture->get_height(); ++y)
        for (int x = 0; x < texture->get_width(); ++x)
            texture->SetPixel(x, y, Script::Color(1.0f, 1.0f, 1.0f, 1.0f));
    texture->Apply();
    const Ref<UILabel> label = AddLabel(host, font, "", Script::Color(1.0f, 1.0f, 0.0f, 1.0f), Pivot::TopLeft,
                                        Script::Vector3(-40.0f, 30.0f, 0.0f), 60, 40);
    label->set_depth(1);
    const Ref<UITextList> list = label->get_gameObject()->AddComponent<UITextList>();
    scene.StepFrame();
    list->Add(Scripting::NewString("A"));
    list->Add(Scripting::NewString("AA"));
    EXPECT_EQ(Scripting::ToUTF8(label->get_text()), "A\nAA");

    // The root sets its scale once, at start: the second size keeps the
    // height, so a virtual pixel stays a screen pixel.
    for (const auto& [width, height] : {std::pair{160, 120}, std::pair{200, 120}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        UiTestScene::SetScreenSize(width, height);
        scene.StepFrame();
        scene.StepFrame();
        EXPECT_FALSE(stretch->get_enabled());
        EXPECT_FALSE(anchor->get_enabled());
        EXPECT_EQ(back->get_width(), width);
        EXPECT_EQ(back->get_height(), height);

        const FrameImage image = Draw(ReadBatches(scene, width, height), "ui-screen-helpers-" + std::to_string(width),
                                      width, height);
        const float right = float(width) / 2.0f - 4.0f, top = float(height) / 2.0f - 6.0f;
        const auto expected = [&](float x, float y) {
            // The glyphs: 13-pixel blocks one pixel right of the pen, 16
            // high, lines 16 apart from the label's top at y = 30.
            for (int line = 0; line < 2; ++line)
            {
                const float y1 = 30.0f - 16.0f * float(line), y0 = y1 - 16.0f;
                for (int k = 0; k <= line; ++k)
                {
                    const float x0 = -40.0f + 15.0f * float(k) + 1.0f;
                    if (x > x0 && x < x0 + 13.0f && y > y0 && y < y1)
                        return Script::Color(1.0f, 1.0f, 0.0f, 1.0f);
                }
            }
            if (x > right - 20.0f && x < right && y > top - 10.0f && y < top)
                return TestAtlas::SolidColor(2);
            return TestAtlas::SolidColor(1);
        };
        int wrong = 0;
        std::string where;
        for (int row = 0; row < height; ++row)
        {
            for (int px = 0; px < width; ++px)
            {
                const float x = float(px) + 0.5f - float(width) / 2.0f;
                const float y = float(height - 1 - row) + 0.5f - float(height) / 2.0f;
                const Script::Color c = expected(x, y);
                const float want[3] = {c.r, c.g, c.b};
                for (int i = 0; i < 3; ++i)
                {
                    const int got = image.rgba[std::size_t((row * width + px) * 4 + i)];
                    if (std::abs(got - int(std::lround(want[i] * 255.0f))) > 3 && wrong++ == 0)
                        where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                                std::to_string(i) + " got " + std::to_string(got);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << where;
    }
}
