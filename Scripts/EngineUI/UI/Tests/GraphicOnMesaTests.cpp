// A screen-space camera canvas drawn by its camera in the player loop on the
// OpenGL ES device with the baked UI shader: quads under a smaller stencil
// mask read back as the coverage computed here, also with the mask
// disabled and with its graphic hidden.

#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <cstdlib>
#include <string>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;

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
    }

    TEST_F(MaskOnMesa, QuadsUnderAStencilMaskDrawOnlyInsideIt)
    {
        if (!scene.DeviceReady())
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        const Ref<OrvanEngine::GameObject> cameraObject = UiTestScene::NewObject("camera");
        const Ref<OrvanEngine::Camera> camera = cameraObject->AddComponent<OrvanEngine::Camera>();
        camera->set_clearFlags(2);
        camera->set_backgroundColor(OrvanEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
        camera->set_orthographic(true);
        camera->set_orthographicSize(float(kSize) / 2.0f);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(1000.0f);

        const Ref<RectTransform> root = LayoutTest::NewRect("canvas", nullptr, Vector2(float(kSize), float(kSize)));
        const Ref<OrvanEngine::Canvas> canvas = root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        auto* native = reinterpret_cast<UI::Canvas*>(canvas->GetNativePointer());
        native->SetRenderMode(UI::Canvas::kScreenSpaceCamera);
        native->SetCamera(reinterpret_cast<::Camera*>(camera->GetNativePointer()));
        native->SetPlaneDistance(10.0f);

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
}
