// The canvas scaler and the raw image over real canvases and textures.

#include "Runtime/UI/Canvas.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/CanvasScaler.h"
#include "Scripts/EngineUI/UI/RawImage.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <cmath>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;

    TEST_F(LayoutTest, TheCanvasScalerMatchesInLogSpaceAndFallsBackTo96Dpi)
    {
        // This screen is twice the scaler's default reference in width and equal to it in height,
        // so the two ratios are 2 and 1.
        UiTestScene::SetScreenSize(1600, 600);
        const Ref<RectTransform> root = NewRect("canvas", nullptr, Vector2(1.0f, 1.0f));
        const Ref<OrvanEngine::Canvas> canvas = root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        reinterpret_cast<UI::Canvas*>(canvas->GetNativePointer())->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        // The object is inactive while the scaler is added and set up, so the scaler is first
        // enabled with its mode already in place.
        canvas->get_gameObject()->SetActive(false);
        const Ref<CanvasScaler> scaler = root->get_gameObject()->AddComponent<CanvasScaler>();
        scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        canvas->get_gameObject()->SetActive(true);
        struct Case
        {
            CanvasScaler::ScreenMatchMode mode;
            float match;
            float scale;
        };
        using M = CanvasScaler::ScreenMatchMode;
        // A match of 0.5 averages the logarithms: log2 of 2 and 1 are 1 and 0, and 2 to the power
        // 0.5 is about 1.41, where a plain average would give 1.5. Expand takes the smaller ratio,
        // Shrink the larger.
        const Case cases[] = {
            {M::MatchWidthOrHeight, 0.0f, 2.0f}, {M::MatchWidthOrHeight, 1.0f, 1.0f},
            {M::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)}, {M::Expand, 0.0f, 1.0f}, {M::Shrink, 0.0f, 2.0f},
        };
        for (const Case& c : cases)
        {
            scaler->set_screenMatchMode(c.mode);
            scaler->set_matchWidthOrHeight(c.match);
            scaler->Handle();
            EXPECT_NEAR(canvas->get_scaleFactor(), c.scale, 1e-5f) << int(c.mode) << " " << c.match;
        }
        // Physical size with no dots per inch reported: 96 / 72, and a
        // reference of 100 x 72 / 96.
        UiTestScene::SetDpi(0.0f);
        scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ConstantPhysicalSize);
        scaler->Handle();
        // Changed after Handle has written its results, so this value does not enter the two
        // checks below.
        UiTestScene::SetDpi(326.0f);
        EXPECT_NEAR(canvas->get_scaleFactor(), 96.0f / 72.0f, 1e-5f);
        EXPECT_NEAR(canvas->get_referencePixelsPerUnit(), 75.0f, 1e-4f);
        // An unknown match mode writes nothing.
        scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        // 7 names no mode, so the canvas keeps the 96 / 72 of the step before.
        scaler->set_screenMatchMode(CanvasScaler::ScreenMatchMode(7));
        scaler->Handle();
        EXPECT_NEAR(canvas->get_scaleFactor(), 96.0f / 72.0f, 1e-5f);

        // Zero is raised to a small positive value here and in the reference below, which the
        // screen size is divided by.
        scaler->set_scaleFactor(0.0f);
        EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
        scaler->set_referenceResolution(Vector2(0.0f, 600.0f));
        EXPECT_EQ(scaler->get_referenceResolution().x, 0.00001f);
        // Disabling the scaler gives the canvas its plain values back, in place of 96 / 72 and 75.
        scaler->set_enabled(false);
        EXPECT_EQ(canvas->get_scaleFactor(), 1.0f);
        EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
        UiTestScene::SetScreenSize(1136, 640);
    }

    TEST_F(LayoutTest, ARawImageShowsItsUvRectAndTakesItsNativeSize)
    {
        const Ref<RectTransform> root = NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
        root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        const Ref<RectTransform> rect = NewRect("raw", root, Vector2(10.0f, 20.0f));
        // Stretched anchors, so that the collapse checked at the end has something to undo.
        rect->set_anchorMax(Vector2(1.0f, 1.0f));
        rect->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
        const Ref<RawImage> raw = rect->get_gameObject()->AddComponent<RawImage>();
        const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(256, 128);
        raw->set_texture(Scripting::Ref<OrvanEngine::Texture>(texture));
        raw->set_uvRect(Rect(0.0f, 0.0f, 0.5f, 0.5f));
        const Ref<VertexHelper> vh = VertexHelper::New();
        raw->OnPopulateMesh(vh);
        ASSERT_EQ(vh->get_currentVertCount(), 4);
        OrvanEngine::UIVertex corner{};
        // Vertex 2 is the top right corner, so it carries the far end of the texture rectangle: 0
        // + 0.5 on both axes.
        vh->PopulateUIVertex(corner, 2);
        EXPECT_EQ(corner.uv0.x, 0.5f);
        EXPECT_EQ(corner.uv0.y, 0.5f);
        // The native size counts only the part of the texture on show: 256 * 0.5 = 128 by 128 *
        // 0.5 = 64.
        raw->SetNativeSize();
        EXPECT_EQ(rect->get_sizeDelta().x, 128.0f);
        EXPECT_EQ(rect->get_sizeDelta().y, 64.0f);
        EXPECT_EQ(rect->get_anchorMax().x, rect->get_anchorMin().x) << "the anchors collapse";
        // Without a texture of its own the shared white one shows.
        raw->set_texture(nullptr);
        EXPECT_EQ(raw->get_mainTexture(), Scripting::Ref<OrvanEngine::Texture>(Graphic::s_WhiteTexture));
    }
}
