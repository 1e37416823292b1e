// The immediate-mode GUI drawn as the player draws it: in the frame loop's
// GUI repaint stage, through the OpenGL ES device on the real driver, the
// GUI clip materials baked from Data/Shaders and the clip stack's
// projection, then read back from the presented frame. A nine-sliced box
// with a label, partly outside a clip area, must read back as computed
// here, its glyphs as FreeType draws the string.

#include "Runtime/IMGUI/ClipStack.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/GlyphInk.h"
#include "Tests/Support/TestBitmapFont.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    using TextRenderingPrivate::Font;

    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    constexpr int kFontSize = 24;
    constexpr int kBorder = 4;
    const ColorRGBA32 kRed{255, 0, 0, 255};
    const ColorRGBA32 kBlack{0, 0, 0, 255};

    class Environment : public testing::Environment
    {
    public:
        void SetUp() override { ASSERT_TRUE(UiTestScene::StartRuntime("IMGUIOnMesaTests")); }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);

    // What the repaint stage draws this frame.
    const Rectf kBox(40.0f, 40.0f, 200.0f, 100.0f);
    const Rectf kClip(50.0f, 20.0f, 220.0f, 200.0f);
    GUIStyle* s_Style = nullptr;
    GUIContentData* s_Content = nullptr;

    void RepaintGUI(int displayIndex)
    {
        DisplayGUIContext& context = *GetGUIContext(displayIndex);
        InputEvent event(displayIndex);
        event.type = GUIEventKind::kRepaint;
        SetNativeEvent(context, &event);
        PushGUIDisplay(displayIndex);
        ControlIdList ids;
        BeginOnGUI(context, ids);
        context.clipStack.Begin(event);
        Vector2f scroll(0.0f, 0.0f);
        context.clipStack.Push(event, kClip, scroll, Vector2f(0.0f, 0.0f), false);
        // In the clip area's coordinates.
        const Rectf box(kBox.x - kClip.x, kBox.y - kClip.y, kBox.width, kBox.height);
        s_Style->Draw(context, box, *s_Content, false, false, false, false);
        context.clipStack.Pop(event);
        context.clipStack.End(event);
        EndOnGUI(context);
        PopGUIDisplay();
        SetNativeEvent(context, nullptr);
    }

    // 16 x 16: a red band of the border's width around black, sampled by
    // point so that each slice is exact.
    Texture2D* MakeBoxTexture()
    {
        auto* texture = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemTexture, ObjectCreationMode::Default));
        texture->Reset();
        texture->FinishLoad(AwakeFromLoadMode::Created);
        if (!texture->InitTexture(16, 16, TextureFormat::RGBA32, 0, 1, 1, nullptr))
            return nullptr;
        std::vector<ColorRGBA32> pixels;
        for (int y = 0; y < 16; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                const bool band = x < kBorder || y < kBorder || x >= 16 - kBorder || y >= 16 - kBorder;
                pixels.push_back(band ? kRed : kBlack);
            }
        }
        texture->SetPixelsFromColor32(0, pixels.data(), std::int64_t(pixels.size()));
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }

    Font* MakeDejaVuFont()
    {
        std::ifstream in(TestBitmapFont::kDejaVuPath, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return nullptr;
        auto* font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemFont, ObjectCreationMode::Default));
        font->SetConvertCase(Font::kDynamicConvertCase);
        font->SetFontSize(kFontSize);
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        auto* glyphs = static_cast<Texture2D*>(Produce(Texture2D::kClassID, 0, kMemTexture, ObjectCreationMode::Default));
        font->SetTexture(PPtr<Texture>(glyphs));
        font->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        return font;
    }

    bool Inside(const Rectf& r, int x, int y)
    {
        return float(x) >= r.x && float(x) < r.x + r.width && float(y) >= r.y && float(y) < r.y + r.height;
    }
}

TEST(GUIOnMesa, ANineSlicedBoxWithALabelInANarrowerClipAreaReadsBackAsComputed)
{
    UiTestScene::Options options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.engineDevice = true;
    UiTestScene scene(options);
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    Font* font = MakeDejaVuFont();
    if (font == nullptr)
        GTEST_SKIP() << TestBitmapFont::kDejaVuPath << " is not installed";
    Texture2D* box = MakeBoxTexture();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(GetGUIClipMaterial(), nullptr);
    ASSERT_NE(GetGUIClipTextMaterial(), nullptr);
    // The clip texture the materials sample: transparent outer texels.
    for (const auto& [x, y, alpha] : {std::tuple{0, 5, 0.0f}, std::tuple{1, 1, 1.0f}})
    {
        ColorRGBAf texel;
        ASSERT_TRUE(GetGUIClipTexture()->GetPixels(x, y, 1, 1, 0, &texel, 0));
        EXPECT_EQ(texel.a, alpha) << x << ", " << y;
    }

    GUIStyle style;
    style.m_Normal.m_Background = PPtr<Object>(box);
    style.m_Normal.m_TextColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    style.m_Border = RectOffset{kBorder, kBorder, kBorder, kBorder};
    style.m_Alignment = 4;
    style.m_Font = PPtr<Object>(font);
    style.m_FontSize = kFontSize;
    GUIContentData content;
    const std::string text = "Clip Me";
    content.text = std::u16string(text.begin(), text.end());
    s_Style = &style;
    s_Content = &content;

    // The player starts the text services with its modules.
    const bool startText = GetITextRendering() == nullptr;
    if (startText)
        InitializeTextRenderingModule();
    CreateGUIContext(0);
    GetPlayerLoopHooks().IMGUIRenderOverlay = &RepaintGUI;
    // The first frame asks for the glyphs; the next draws them.
    scene.StepFrame();
    scene.StepFrame();
    GetPlayerLoopHooks().IMGUIRenderOverlay = nullptr;
    DestroyGUIContext(0);
    DestroyGlobalControlState();
    if (startText)
        CleanupTextRenderingModule();
    s_Style = nullptr;
    s_Content = nullptr;

    const FrameImage& frame = scene.PresentedFrame();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    // The text sits in the box's black middle; everything else is the
    // box's red band where box and clip area meet, black elsewhere.
    const Rectf middle(kBox.x + kBorder, kBox.y + kBorder, kBox.width - 2 * kBorder, kBox.height - 2 * kBorder);
    int wrong = 0;
    int red = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            if (Inside(middle, x, y))
                continue;
            const bool shown = Inside(kBox, x, y) && Inside(kClip, x, y);
            const ColorRGBA32 expected = shown ? kRed : kBlack;
            const std::uint8_t* p = &frame.rgba[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
            const bool matches = std::abs(int(p[0]) - int(expected.r)) <= 2 && std::abs(int(p[1]) - int(expected.g)) <= 2 &&
                                 std::abs(int(p[2]) - int(expected.b)) <= 2;
            if (!matches && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
            red += shown ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The clip area cut the box's left band off.
    EXPECT_EQ(red, 2 * (200 - 10) * kBorder + 2 * (100 - 2 * kBorder) * kBorder - (100 - 2 * kBorder) * kBorder);

    const GlyphInk::Coverage reference =
        GlyphInk::RasteriseAlone(TestBitmapFont::kDejaVuPath, kFontSize, text, GlyphInk::Kerning::None);
    const GlyphInk::Region region{int(middle.x), int(middle.y), int(middle.x + middle.width),
                                  int(middle.y + middle.height)};
    EXPECT_TRUE(GlyphInk::Matches(frame, region, {1, 1, 1, 1}, reference, 0.6f, 0.1f));
}
