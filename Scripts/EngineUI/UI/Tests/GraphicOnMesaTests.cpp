// A screen-space camera canvas drawn by its camera in the player loop on the
// OpenGL ES device with the baked UI shader: quads under a smaller stencil
// mask read back as the coverage computed here, also with the mask
// disabled and with its graphic hidden.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/GraphicRaycaster.h"
#include "Scripts/EngineUI/EventSystems/InputModules.h"
#include "Scripts/EngineUI/UI/DefaultControls.h"
#include "Scripts/EngineUI/UI/Dropdown.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/InputField.h"
#include "Scripts/EngineUI/UI/Selectable.h"
#include "Tests/Support/UiTouchScript.h"
#include "Scripts/EngineUI/UI/RawImage.h"
#include "Scripts/EngineUI/UI/ScrollRect.h"
#include "Scripts/EngineUI/UI/Text.h"
#include "Tests/Support/GlyphInk.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    namespace ES = OrvanEngine::EventSystems;

    namespace
    {
        constexpr int kSize = 64;

        struct Box
        {
            float x0, y0, x1, y1;
            bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
        };

        class MaskOnMesa : public testing::Test
        {
        protected:
            MaskOnMesa() : scene(Options()) {}
            ~MaskOnMesa() override { ResetEngineUIStatics(); }
            static UiTestScene::Options Options()
            {
                UiTestScene::Options options;
                options.createHierarchy = false;
                options.engineDevice = true;
                options.screenWidth = kSize;
                options.screenHeight = kSize;
                return options;
            }

            // Pixels that differ from white where white is expected, red
            // where red is, black elsewhere; the first one is described.
            int WrongPixels(const Box& white, const Box& red, bool whiteShown, std::string& where)
            {
                const FrameImage& image = scene.PresentedFrame();
                int wrong = 0;
                for (int row = 0; row < kSize; ++row)
                {
                    for (int x = 0; x < kSize; ++x)
                    {
                        const int y = kSize - 1 - row;
                        const float cx = float(x) + 0.5f;
                        const float cy = float(y) + 0.5f;
                        int want[3] = {0, 0, 0};
                        if (red.Contains(cx, cy))
                            want[0] = 255;
                        else if (whiteShown && white.Contains(cx, cy))
                            want[0] = want[1] = want[2] = 255;
                        for (int c = 0; c < 3; ++c)
                        {
                            const int got = image.rgba[std::size_t((row * kSize + x) * 4 + c)];
                            if (std::abs(got - want[c]) > 2 && wrong++ == 0)
                                where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                                        std::to_string(c) + " got " + std::to_string(got) + " want " +
                                        std::to_string(want[c]);
                        }
                    }
                }
                return wrong;
            }

            UiTestScene scene;
        };

        // A canvas of the screen's size drawn by an orthographic camera
        // that clears to opaque black.
        Ref<RectTransform> CameraCanvas(int width, int height)
        {
            const Ref<OrvanEngine::GameObject> cameraObject = UiTestScene::NewObject("camera");
            const Ref<OrvanEngine::Camera> camera = cameraObject->AddComponent<OrvanEngine::Camera>();
            camera->set_clearFlags(2);
            camera->set_backgroundColor(OrvanEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
            camera->set_orthographic(true);
            camera->set_orthographicSize(float(height) / 2.0f);
            camera->set_nearClipPlane(0.3f);
            camera->set_farClipPlane(1000.0f);
            const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(float(width), float(height)));
            const Ref<OrvanEngine::Canvas> canvas = root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            auto* native = reinterpret_cast<UI::Canvas*>(canvas->GetNativePointer());
            native->SetRenderMode(UI::Canvas::kScreenSpaceCamera);
            native->SetCamera(reinterpret_cast<::Camera*>(camera->GetNativePointer()));
            native->SetPlaneDistance(10.0f);
            return root;
        }
    }

    TEST_F(MaskOnMesa, QuadsUnderAStencilMaskDrawOnlyInsideIt)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<RectTransform> root = CameraCanvas(kSize, kSize);
        // The mask covers (16, 16)-(48, 48) of the screen; the red quad,
        // its child, (8, 8)-(40, 40).
        const Ref<RectTransform> maskRect = LayoutTest::NewRect("mask", root, Vector2(32.0f, 32.0f));
        maskRect->set_anchoredPosition(Vector2(16.0f, 16.0f));
        maskRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        maskRect->get_gameObject()->AddComponent<TestQuad>();
        const Ref<Mask> mask = maskRect->get_gameObject()->AddComponent<Mask>();
        const Ref<RectTransform> redRect = LayoutTest::NewRect("red", maskRect, Vector2(32.0f, 32.0f));
        redRect->set_anchoredPosition(Vector2(-8.0f, -8.0f));
        redRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        redRect->get_gameObject()->AddComponent<TestQuad>()->set_color(OrvanEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));

        const Box maskBox{16.0f, 16.0f, 48.0f, 48.0f};
        const Box redBox{8.0f, 8.0f, 40.0f, 40.0f};
        const Box redInside{16.0f, 16.0f, 40.0f, 40.0f};
        {
            SCOPED_TRACE("masked");
            scene.StepFrame();
            scene.StepFrame();
            std::string where;
            EXPECT_EQ(WrongPixels(maskBox, redInside, true, where), 0) << where;
        }
        {
            SCOPED_TRACE("mask graphic hidden");
            mask->set_showMaskGraphic(false);
            scene.StepFrame();
            std::string where;
            EXPECT_EQ(WrongPixels(maskBox, redInside, false, where), 0) << where;
        }
        {
            SCOPED_TRACE("mask disabled");
            mask->set_showMaskGraphic(true);
            mask->set_enabled(false);
            scene.StepFrame();
            std::string where;
            EXPECT_EQ(WrongPixels(maskBox, redBox, true, where), 0) << where;
        }
    }

    namespace
    {
        constexpr int kTextWidth = 128;
        constexpr int kTextHeight = 64;

        class TextOnMesa : public testing::Test
        {
        protected:
            TextOnMesa() : scene(Options()) {}
            ~TextOnMesa() override { ResetEngineUIStatics(); }
            static UiTestScene::Options Options()
            {
                UiTestScene::Options options;
                options.createHierarchy = false;
                options.engineDevice = true;
                options.screenWidth = kTextWidth;
                options.screenHeight = kTextHeight;
                return options;
            }
            UiTestScene scene;
        };

        Ref<Text> AddText(const Ref<RectTransform>& root, const char* text, Vector2 position, OrvanEngine::Color color,
                          const Ref<OrvanEngine::Font>& font)
        {
            const Ref<RectTransform> rect = LayoutTest::NewRect(text, root, Vector2(float(kTextWidth), 32.0f));
            rect->set_anchoredPosition(position);
            rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
            const Ref<Text> label = rect->get_gameObject()->AddComponent<Text>();
            label->set_font(font);
            label->set_fontSize(16);
            label->set_alignment(OrvanEngine::TextAnchor::MiddleCenter);
            label->set_horizontalOverflow(OrvanEngine::HorizontalWrapMode::Overflow);
            label->set_verticalOverflow(OrvanEngine::VerticalWrapMode::Overflow);
            label->set_color(color);
            label->set_text(Scripting::NewString(text));
            return label;
        }
    }

    // A white and a red text in the dynamic DejaVu font, drawn through the
    // camera: each glyph area matches FreeType rasterising its string alone.
    TEST_F(TextOnMesa, TextsDrawTheirGlyphsInTheirColours)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        std::ifstream in(kFontFile, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            GTEST_SKIP() << kFontFile << " is not installed";
        const Ref<OrvanEngine::Font> font = DynamicFont(bytes);
        const Ref<RectTransform> root = CameraCanvas(kTextWidth, kTextHeight);
        AddText(root, "Gold", Vector2(0.0f, 32.0f), OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f), font);
        AddText(root, "Red", Vector2(0.0f, 0.0f), OrvanEngine::Color(1.0f, 0.0f, 0.0f, 1.0f), font);
        scene.StepFrame();
        scene.StepFrame();
        const FrameImage& frame = scene.PresentedFrame();
        const GlyphInk::Coverage gold = GlyphInk::RasteriseAlone(kFontFile, 16, "Gold", GlyphInk::Kerning::None);
        const GlyphInk::Coverage red = GlyphInk::RasteriseAlone(kFontFile, 16, "Red", GlyphInk::Kerning::None);
        ASSERT_GT(gold.width, 0);
        EXPECT_TRUE(GlyphInk::Matches(frame, {0, 0, kTextWidth, 32}, {1.0f, 1.0f, 1.0f, 1.0f}, gold, 0.6f, 0.1f));
        EXPECT_TRUE(GlyphInk::Matches(frame, {0, 32, kTextWidth, 64}, {1.0f, 0.0f, 0.0f, 1.0f}, red, 0.6f, 0.1f));
    }

    namespace
    {
        // A texture of one colour inside a frame of another (frame pixels
        // wide), or of one colour in its lower left quarter.
        Ref<OrvanEngine::Texture2D> FramedTexture(int size, int frame, OrvanEngine::Color inner, OrvanEngine::Color outer,
                                                  bool quarter)
        {
            const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(size, size);
            auto colors = Scripting::ArrayRef<OrvanEngine::Color>::New(size * size);
            for (int y = 0; y < size; ++y)
            {
                for (int x = 0; x < size; ++x)
                {
                    const bool in = quarter ? (x < size / 2 && y < size / 2)
                                            : (x >= frame && y >= frame && x < size - frame && y < size - frame);
                    colors[y * size + x] = in ? inner : outer;
                }
            }
            texture->SetPixels(colors);
            texture->Apply();
            return texture;
        }

        // Pixels away from the edges (by margin) of the box that are not
        // the colour; boxes in screen pixels with y up.
        int WrongInside(const FrameImage& image, float x0, float y0, float x1, float y1, const int want[3], float margin,
                        std::string& where)
        {
            int wrong = 0;
            for (int row = 0; row < image.height; ++row)
            {
                for (int x = 0; x < image.width; ++x)
                {
                    const float cx = float(x) + 0.5f;
                    const float cy = float(image.height - 1 - row) + 0.5f;
                    if (cx < x0 + margin || cx > x1 - margin || cy < y0 + margin || cy > y1 - margin)
                        continue;
                    for (int c = 0; c < 3; ++c)
                    {
                        const int got = image.rgba[std::size_t((row * image.width + x) * 4 + c)];
                        if (std::abs(got - want[c]) > 3 && wrong++ == 0)
                            where = "at " + std::to_string(x) + "," + std::to_string(int(cy)) + " got " +
                                    std::to_string(got) + " want " + std::to_string(want[c]);
                    }
                }
            }
            return wrong;
        }
    }

    // A 32 x 32 sprite with 8-pixel borders sliced at 64 x 48 keeps its
    // borders 8 pixels wide; a raw image showing the lower left quarter of
    // its texture shows that quarter's colour only.
    TEST_F(TextOnMesa, ASlicedSpriteAndARawImageDrawAsComputed)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<RectTransform> root = CameraCanvas(kTextWidth, kTextHeight);
        const OrvanEngine::Color blue(0.0f, 0.0f, 1.0f, 1.0f);
        const OrvanEngine::Color green(0.0f, 1.0f, 0.0f, 1.0f);
        const OrvanEngine::Color red(1.0f, 0.0f, 0.0f, 1.0f);
        const Ref<RectTransform> imageRect = LayoutTest::NewRect("image", root, Vector2(64.0f, 48.0f));
        imageRect->set_anchoredPosition(Vector2(0.0f, 8.0f));
        imageRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<Image> image = imageRect->get_gameObject()->AddComponent<Image>();
        image->set_sprite(NewSprite(FramedTexture(32, 8, blue, green, false), OrvanEngine::Vector4(8, 8, 8, 8)));
        image->set_type(Image::Type::Sliced);

        const Ref<RectTransform> rawRect = LayoutTest::NewRect("raw", root, Vector2(32.0f, 32.0f));
        rawRect->set_anchoredPosition(Vector2(80.0f, 16.0f));
        rawRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<RawImage> raw = rawRect->get_gameObject()->AddComponent<RawImage>();
        raw->set_texture(Ref<OrvanEngine::Texture>(FramedTexture(8, 0, red, blue, true)));
        raw->set_uvRect(Rect(0.0f, 0.0f, 0.5f, 0.5f));
        scene.StepFrame();
        scene.StepFrame();
        const FrameImage& frame = scene.PresentedFrame();
        const int kBlue[3] = {0, 0, 255};
        const int kGreen[3] = {0, 255, 0};
        const int kRed[3] = {255, 0, 0};
        std::string where;
        EXPECT_EQ(WrongInside(frame, 8.0f, 16.0f, 56.0f, 48.0f, kBlue, 1.5f, where), 0) << "centre " << where;
        EXPECT_EQ(WrongInside(frame, 0.0f, 8.0f, 8.0f, 56.0f, kGreen, 1.5f, where), 0) << "left border " << where;
        EXPECT_EQ(WrongInside(frame, 56.0f, 8.0f, 64.0f, 56.0f, kGreen, 1.5f, where), 0) << "right border " << where;
        EXPECT_EQ(WrongInside(frame, 8.0f, 48.0f, 56.0f, 56.0f, kGreen, 1.5f, where), 0) << "top border " << where;
        // A texel spans 8 pixels: the filter blends the next quarter's
        // colour into the last half texel before the cut.
        EXPECT_EQ(WrongInside(frame, 80.0f, 16.0f, 112.0f, 48.0f, kRed, 4.5f, where), 0) << "raw image " << where;
    }

    // A checkerboard-alpha sprite: hits pass only on its opaque cells.
    TEST_F(TextOnMesa, AlphaHitsPassOnlyOnOpaqueCells)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        // Cells of 2 x 2 texels, read where the bilinear read (which wraps)
        // sees only that cell's texels.
        const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(4, 4);
        auto colors = Scripting::ArrayRef<OrvanEngine::Color>::New(16);
        for (int i = 0; i < 16; ++i)
        {
            const bool opaque = ((i % 4) < 2) == ((i / 4) < 2);
            colors[i] = OrvanEngine::Color(1.0f, 1.0f, 1.0f, opaque ? 1.0f : 0.0f);
        }
        texture->SetPixels(colors);
        texture->Apply();
        const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
        root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        const Ref<RectTransform> rect = LayoutTest::NewRect("image", root, Vector2(100.0f, 100.0f));
        rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<Image> image = rect->get_gameObject()->AddComponent<Image>();
        image->set_sprite(NewSprite(texture, OrvanEngine::Vector4(0, 0, 0, 0)));
        image->set_alphaHitTestMinimumThreshold(0.5f);
        EXPECT_TRUE(image->IsRaycastLocationValid(Vector2(10.0f, 10.0f), nullptr));
        EXPECT_FALSE(image->IsRaycastLocationValid(Vector2(60.0f, 10.0f), nullptr));
        EXPECT_FALSE(image->IsRaycastLocationValid(Vector2(10.0f, 60.0f), nullptr));
        EXPECT_TRUE(image->IsRaycastLocationValid(Vector2(60.0f, 60.0f), nullptr));
    }

    // An event system, a camera canvas with a graphic ray caster and a
    // button (image and text) built in code: fingers on the headless host
    // click it through the standalone input module.
    TEST_F(TextOnMesa, AnInjectedTapClicksAButton)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        std::ifstream in(kFontFile, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            GTEST_SKIP() << kFontFile << " is not installed";
        UiTouchScript fingers(scene);
        scene.StepFrame(1.0);
        const Ref<OrvanEngine::GameObject> systemObject = UiTestScene::NewObject("event system");
        systemObject->AddComponent<ES::EventSystem>();
        systemObject->AddComponent<ES::StandaloneInputModule>();
        const Ref<RectTransform> root = CameraCanvas(kTextWidth, kTextHeight);
        root->get_gameObject()->AddComponent<GraphicRaycaster>();
        const Ref<RectTransform> rect = LayoutTest::NewRect("button", root, Vector2(64.0f, 32.0f));
        rect->set_anchoredPosition(Vector2(32.0f, 16.0f));
        rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        rect->get_gameObject()->AddComponent<Image>();
        const Ref<Button> button = rect->get_gameObject()->AddComponent<Button>();
        AddText(rect, "Go", Vector2(0.0f, 0.0f), OrvanEngine::Color(0.0f, 0.0f, 0.0f, 1.0f), DynamicFont(bytes))
            ->set_raycastTarget(false);
        std::int32_t* const clicks = new std::int32_t(0);
        button->get_onClick()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<>>([clicks] { ++*clicks; }));
        scene.StepFrame();
        scene.StepFrame();

        // Down and up on the button: one click.
        fingers.Down(1, 40.0f, 24.0f);
        fingers.Frame();
        fingers.Frame();
        // The frame after the press shows the pressed tint on its way. In
        // the press frame the enter and the select each start a fade to the
        // highlighted colour and the press one to the pressed colour, each
        // from where the last left off and each taking its first tick at
        // once; the next frame takes the pressed fade's second tick.
        const ColorBlock colors = button->get_colors();
        const float tick = (1.0f / 60.0f) / colors.m_FadeDuration;
        const float highlighted = colors.m_HighlightedColor.r * colors.m_ColorMultiplier;
        const float pressed = colors.m_PressedColor.r * colors.m_ColorMultiplier;
        float tint = colors.m_NormalColor.r * colors.m_ColorMultiplier;
        tint += (highlighted - tint) * tick;
        tint += (highlighted - tint) * tick;
        tint += (pressed - tint) * 2.0f * tick;
        const FrameImage& pressing = scene.PresentedFrame();
        const int row = kTextHeight - 1 - 20;
        const int shown = pressing.rgba[std::size_t((row * kTextWidth + 36) * 4)];
        EXPECT_NEAR(shown, tint * 255.0f, 1.0f);
        fingers.Up(1, 40.0f, 24.0f);
        fingers.Frame();
        EXPECT_EQ(*clicks, 1);

        // Begun beside it, ended on it: nothing.
        fingers.Down(2, 110.0f, 60.0f);
        fingers.Frame();
        fingers.Move(2, 40.0f, 24.0f);
        fingers.Frame();
        fingers.Up(2, 40.0f, 24.0f);
        fingers.Frame();
        EXPECT_EQ(*clicks, 1);
        delete clicks;
    }

    namespace
    {
        // Row i of the scroll test's content: a colour no other row has.
        OrvanEngine::Color RowColor(int row) { return OrvanEngine::Color(1.0f, float(row * 5) / 255.0f, 0.5f, 1.0f); }
    }

    // Fifty image rows in a clipped viewport, dragged by a finger through
    // the standalone input module: the viewport shows exactly the rows
    // that the finger's travel since the drag began places there, each
    // row cut at the viewport's edges, and nothing shows outside it.
    TEST_F(TextOnMesa, ADraggedScrollRectShowsOnlyTheRowsInsideItsViewport)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        UiTouchScript fingers(scene);
        scene.StepFrame(1.0);
        const Ref<OrvanEngine::GameObject> systemObject = UiTestScene::NewObject("event system");
        systemObject->AddComponent<ES::EventSystem>();
        systemObject->AddComponent<ES::StandaloneInputModule>();
        const Ref<RectTransform> root = CameraCanvas(kTextWidth, kTextHeight);
        root->get_gameObject()->AddComponent<GraphicRaycaster>();

        // The scroll rect covers (32, 8)-(96, 56) of the screen; rows are
        // 8 high, row 0 at the top of the content.
        constexpr float kLeft = 32.0f, kBottom = 8.0f, kWidth = 64.0f, kHeight = 48.0f, kRow = 8.0f;
        constexpr int kRows = 50;
        const Ref<RectTransform> own = LayoutTest::NewRect("scroll", root, Vector2(kWidth, kHeight));
        own->set_anchoredPosition(Vector2(kLeft, kBottom));
        const Ref<RectTransform> viewport = LayoutTest::NewRect("viewport", own, Vector2(0.0f, 0.0f));
        viewport->set_anchorMax(Vector2(1.0f, 1.0f));
        viewport->get_gameObject()->AddComponent<RectMask2D>();
        const Ref<RectTransform> content = LayoutTest::NewRect("content", viewport, Vector2(kWidth, kRow * kRows));
        content->set_anchorMin(Vector2(0.0f, 1.0f));
        content->set_anchorMax(Vector2(0.0f, 1.0f));
        content->set_pivot(Vector2(0.0f, 1.0f));
        std::vector<Ref<OrvanEngine::CanvasRenderer>> renderers;
        for (int i = 0; i < kRows; ++i)
        {
            const Ref<RectTransform> row = LayoutTest::NewRect("row", content, Vector2(kWidth, kRow));
            row->set_anchoredPosition(Vector2(0.0f, kRow * float(kRows - 1 - i)));
            renderers.push_back(row->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>());
            row->get_gameObject()->AddComponent<Image>()->set_color(RowColor(i));
        }
        const Ref<ScrollRect> scroll = own->get_gameObject()->AddComponent<ScrollRect>();
        scroll->set_viewport(viewport);
        scroll->set_content(content);
        scroll->set_horizontal(false);
        scene.StepFrame();
        scene.StepFrame();

        // The drag begins on the frame the finger passes the threshold, at
        // that frame's position; only the travel after it moves the rows.
        fingers.Down(1, 64.0f, 20.0f);
        fingers.Frame();
        fingers.Move(1, 64.0f, 40.0f);
        fingers.Frame();
        fingers.Move(1, 64.0f, 53.0f);
        fingers.Frame();
        fingers.Frame();
        const float offset = 13.0f;
        ASSERT_FLOAT_EQ(content->get_anchoredPosition().y, offset);

        const FrameImage& frame = scene.PresentedFrame();
        int wrong = 0;
        std::string where;
        for (int y = 0; y < kTextHeight; ++y)
        {
            for (int x = 0; x < kTextWidth; ++x)
            {
                const float cx = float(x) + 0.5f;
                const float cy = float(y) + 0.5f;
                int want[3] = {0, 0, 0};
                if (cx > kLeft && cx < kLeft + kWidth && cy > kBottom && cy < kBottom + kHeight)
                {
                    const int row = int((kBottom + kHeight + offset - cy) / kRow);
                    const OrvanEngine::Color color = RowColor(row);
                    want[0] = int(color.r * 255.0f + 0.5f);
                    want[1] = int(color.g * 255.0f + 0.5f);
                    want[2] = int(color.b * 255.0f + 0.5f);
                }
                const int imageRow = kTextHeight - 1 - y;
                for (int c = 0; c < 3; ++c)
                {
                    const int got = frame.rgba[std::size_t((imageRow * kTextWidth + x) * 4 + c)];
                    if (std::abs(got - want[c]) > 2 && wrong++ == 0)
                        where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                                " got " + std::to_string(got) + " want " + std::to_string(want[c]);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << where;

        // Rows wholly outside the viewport are culled, the ones inside not.
        for (int i = 0; i < kRows; ++i)
        {
            const float top = kBottom + kHeight + offset - kRow * float(i);
            const bool inside = top - kRow < kBottom + kHeight && top > kBottom;
            EXPECT_EQ(renderers[std::size_t(i)]->get_cull(), !inside) << "row " << i;
        }
        fingers.Up(1, 64.0f, 53.0f);
        fingers.Frame();
    }

    namespace
    {
        // The screen box of a rectangle in the text's local space: a camera
        // canvas of the screen's size makes one unit one pixel.
        Box ScreenBox(const Ref<Text>& text, float x0, float y0, float x1, float y1)
        {
            auto corners = Scripting::ArrayRef<OrvanEngine::Vector3>::New(4);
            text->get_rectTransform()->GetWorldCorners(corners);
            const Rect local = text->get_rectTransform()->get_rect();
            const float left = corners[0].x - local.x;
            const float bottom = corners[0].y - local.y;
            return Box{left + x0, bottom + y0, left + x1, bottom + y1};
        }

        // Pixels inside the box, away from its edges by a pixel, that are not
        // the colour, and pixels in a band of two pixels around it that are.
        int WrongAround(const FrameImage& image, const Box& box, const int want[3], std::string& where)
        {
            int wrong = 0;
            for (int row = 0; row < image.height; ++row)
            {
                for (int x = 0; x < image.width; ++x)
                {
                    const float cx = float(x) + 0.5f;
                    const float cy = float(image.height - 1 - row) + 0.5f;
                    const bool inside = cx > box.x0 + 1.0f && cx < box.x1 - 1.0f && cy > box.y0 + 1.0f && cy < box.y1 - 1.0f;
                    const bool near = cx > box.x0 - 3.0f && cx < box.x1 + 3.0f && cy > box.y0 - 3.0f && cy < box.y1 + 3.0f;
                    const bool outside = near && !(cx > box.x0 - 1.0f && cx < box.x1 + 1.0f && cy > box.y0 - 1.0f && cy < box.y1 + 1.0f);
                    if (!inside && !outside)
                        continue;
                    bool matches = true;
                    for (int c = 0; c < 3; ++c)
                        matches = matches && std::abs(image.rgba[std::size_t((row * image.width + x) * 4 + c)] - want[c]) <= 3;
                    if (matches != inside && wrong++ == 0)
                        where = std::string(inside ? "missing" : "spilled") + " at " + std::to_string(x) + "," +
                                std::to_string(int(cy));
                }
            }
            return wrong;
        }
    }

    // A focused field of spaces drawn through the camera: its selection and
    // then its caret read back as the rectangles the label's generator
    // places them at.
    TEST_F(TextOnMesa, AFocusedFieldsSelectionAndCaretDrawWhereTheGeneratorPutsThem)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<OrvanEngine::Font> font = DejaVuFont();
        if (font == nullptr)
            GTEST_SKIP() << kFontFile << " is not installed";
        // Edited in place: no on-screen keyboard off the player's platform.
        TestPlatform() = 2;
        const Ref<OrvanEngine::GameObject> systemObject = UiTestScene::NewObject("event system");
        systemObject->AddComponent<ES::EventSystem>();
        const Ref<RectTransform> root = CameraCanvas(kTextWidth, kTextHeight);
        const Ref<RectTransform> fieldRect = LayoutTest::NewRect("field", root, Vector2(120.0f, 40.0f));
        fieldRect->set_anchoredPosition(Vector2(4.0f, 12.0f));
        const Ref<RectTransform> textRect = LayoutTest::NewRect("text", fieldRect, Vector2(100.0f, 24.0f));
        textRect->set_anchoredPosition(Vector2(10.0f, 8.0f));
        textRect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<Text> text = textRect->get_gameObject()->AddComponent<Text>();
        text->set_font(font);
        text->set_fontSize(16);
        text->set_supportRichText(false);
        const Ref<InputField> field = fieldRect->get_gameObject()->AddComponent<InputField>();
        field->set_textComponent(text);
        field->set_caretBlinkRate(0.0f);
        field->set_caretWidth(4);
        field->set_customCaretColor(true);
        field->set_caretColor(OrvanEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
        field->set_selectionColor(OrvanEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
        field->set_text(Scripting::NewString("      "));
        field->ActivateInputField();
        scene.StepFrame();
        scene.StepFrame();
        scene.StepFrame();
        ASSERT_TRUE(field->get_isFocused());
        ASSERT_TRUE(field->get_hasTextSelection()) << "focus selects everything";

        const Ref<OrvanEngine::TextGenerator> gen = text->get_cachedTextGenerator();
        ASSERT_GT(gen->get_lineCount(), 0);
        const float ppu = text->get_pixelsPerUnit();
        const auto characters = gen->get_characters();
        const OrvanEngine::UILineInfo line = (*gen->get_lines())[0];
        const float top = line.topY / ppu;
        const float bottom = top - float(line.height) / ppu;
        {
            SCOPED_TRACE("selection");
            const OrvanEngine::UICharInfo first = (*characters)[0];
            const OrvanEngine::UICharInfo last = (*characters)[5];
            const Box box = ScreenBox(text, first.cursorPos.x / ppu, bottom, (last.cursorPos.x + last.charWidth) / ppu, top);
            const int green[3] = {0, 255, 0};
            std::string where;
            EXPECT_EQ(WrongAround(scene.PresentedFrame(), box, green, where), 0) << where;
        }
        {
            SCOPED_TRACE("caret");
            field->MoveTextEnd(false);
            scene.StepFrame();
            const float x = (*characters)[6].cursorPos.x / ppu;
            const Box box = ScreenBox(text, x, bottom, x + 4.0f, top);
            const int red[3] = {255, 0, 0};
            std::string where;
            EXPECT_EQ(WrongAround(scene.PresentedFrame(), box, red, where), 0) << where;
        }
    }

    namespace
    {
        constexpr int kControlsSize = 256;

        class ControlsOnMesa : public testing::Test
        {
        protected:
            ControlsOnMesa() : scene(Options()) {}
            ~ControlsOnMesa() override { ResetEngineUIStatics(); }
            static UiTestScene::Options Options()
            {
                UiTestScene::Options options;
                options.createHierarchy = false;
                options.engineDevice = true;
                options.screenWidth = kControlsSize;
                options.screenHeight = kControlsSize;
                return options;
            }
            // A default control placed with its lower left corner there.
            static Ref<OrvanEngine::GameObject> Place(const Ref<OrvanEngine::GameObject>& control, const Ref<RectTransform>& root,
                                                      Vector2 position)
            {
                DefaultControls::SetParentAndAlign(control, root->get_gameObject());
                const Ref<RectTransform> rect = control->GetComponent<RectTransform>();
                rect->set_anchorMin(Vector2(0.0f, 0.0f));
                rect->set_anchorMax(Vector2(0.0f, 0.0f));
                rect->set_pivot(Vector2(0.0f, 0.0f));
                rect->set_anchoredPosition(position);
                return control;
            }
            int Red(int x, int y) const
            {
                const FrameImage& frame = scene.PresentedFrame();
                return frame.rgba[std::size_t(((kControlsSize - 1 - y) * kControlsSize + x) * 4)];
            }
            UiTestScene scene;
        };
    }

    // The default button and dropdown on a camera canvas, tapped by a finger
    // through the standalone input module: the button clicks once; the
    // dropdown opens its three options over the canvas with the first as
    // caption, its rows inside the list's viewport only, and a tap on the
    // third chooses it and closes the list, which is gone from the frame
    // once its fade has run.
    TEST_F(ControlsOnMesa, TapsClickTheDefaultButtonAndChooseFromTheDefaultDropdown)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        UiTouchScript fingers(scene);
        scene.StepFrame(1.0);
        const Ref<OrvanEngine::GameObject> systemObject = UiTestScene::NewObject("event system");
        systemObject->AddComponent<ES::EventSystem>();
        systemObject->AddComponent<ES::StandaloneInputModule>();
        const Ref<RectTransform> root = CameraCanvas(kControlsSize, kControlsSize);
        root->get_gameObject()->AddComponent<GraphicRaycaster>();
        const Ref<Button> button =
            Place(DefaultControls::CreateButton(DefaultControls::Resources{}), root, Vector2(8.0f, 8.0f))->GetComponent<Button>();
        std::int32_t* const clicks = new std::int32_t(0);
        button->get_onClick()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<>>([clicks] { ++*clicks; }));
        const Ref<Dropdown> dropdown =
            Place(DefaultControls::CreateDropdown(DefaultControls::Resources{}), root, Vector2(48.0f, 180.0f))->GetComponent<Dropdown>();
        scene.StepFrame();
        scene.StepFrame();

        fingers.Down(1, 40.0f, 20.0f);
        fingers.Frame();
        fingers.Up(1, 40.0f, 20.0f);
        fingers.Frame();
        EXPECT_EQ(*clicks, 1);
        delete clicks;

        EXPECT_EQ(Scripting::ToUTF8(dropdown->get_captionText()->get_text()),
                  Scripting::ToUTF8((*dropdown->get_options())[0]->get_text()));
        fingers.Down(2, 100.0f, 195.0f);
        fingers.Frame();
        fingers.Up(2, 100.0f, 195.0f);
        fingers.Frame();
        ASSERT_NE(dropdown->m_Dropdown, nullptr) << "opened by the tap";
        ASSERT_EQ(dropdown->m_Items->Count(), 3);
        // Frames through the fingers: each takes a fresh touch snapshot, so
        // no ended touch is seen twice.
        for (int i = 0; i < 12; ++i)
            fingers.Frame();

        // Three rows fit, so the list's bar hides and leaves its room to the
        // viewport: the rows' grey reaches the list's edge and no further.
        // Corners go to the screen through the canvas's camera.
        const Ref<OrvanEngine::Camera> camera = root->GetComponent<OrvanEngine::Canvas>()->get_worldCamera();
        const auto screenBox = [&](const Ref<RectTransform>& rect) {
            auto corners = Scripting::ArrayRef<OrvanEngine::Vector3>::New(4);
            rect->GetWorldCorners(corners);
            const OrvanEngine::Vector3 low = camera->WorldToScreenPoint(corners[0]);
            const OrvanEngine::Vector3 high = camera->WorldToScreenPoint(corners[2]);
            return Box{low.x, low.y, high.x, high.y};
        };
        const Box row = screenBox((*dropdown->m_Items)[2]->get_rectTransform());
        const Box listBox = screenBox(dropdown->m_Dropdown->GetComponent<RectTransform>());
        const int rowX = int((row.x0 + row.x1) / 2.0f);
        const int rowY = int((row.y0 + row.y1) / 2.0f);
        EXPECT_NEAR(Red(rowX, rowY), 245, 3) << "a row's background";
        EXPECT_NEAR(Red(int(listBox.x1) - 2, rowY), 245, 3) << "the viewport took the hidden bar's room";
        EXPECT_NEAR(Red(int(listBox.x1) + 6, rowY), 0, 3) << "nothing beside the list";
        EXPECT_FALSE(dropdown->m_Dropdown->GetComponentInChildren<Scrollbar>(true)->get_gameObject()->get_activeSelf());

        // The third row, tapped: chosen, caption follows, the list closes.
        fingers.Down(3, float(rowX), float(rowY));
        fingers.Frame();
        fingers.Up(3, float(rowX), float(rowY));
        fingers.Frame();
        EXPECT_EQ(dropdown->get_value(), 2);
        EXPECT_EQ(Scripting::ToUTF8(dropdown->get_captionText()->get_text()),
                  Scripting::ToUTF8((*dropdown->get_options())[2]->get_text()));
        for (int i = 0; i < 20; ++i)
            fingers.Frame();
        EXPECT_EQ(dropdown->m_Dropdown, nullptr);
        EXPECT_NEAR(Red(rowX, rowY), 0, 3) << "gone from the frame";
    }
}
