#pragma once
// What the controls' read-back tests share: a scene that draws as the player
// does (the OpenGL ES device on the real driver, the baked toolkit shaders,
// the UI camera and the player loop), the frame it presented last read back
// through a PNG file, and an expected image the test paints itself from
// rectangles in the panel's space, compared pixel by pixel. Pixels whose
// centre lies within a pixel of a painted edge may go either way on the
// rasteriser and are not compared.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "Platform/GLES/FrameSink.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace InteractionTests
{
    class ControlsOnMesa : public testing::Test
    {
    protected:
        // The scene of the event camera's tests, drawing through the engine;
        // a test skips when its DeviceReady() is false.
        static UiTestScene::Options EngineScene()
        {
            UiTestScene::Options options = WithPhysics();
            options.engineDevice = true;
            return options;
        }

        // A solid rectangle in image pixels, origin at the bottom left.
        struct Paint
        {
            float x0, y0, x1, y1;
            std::array<int, 3> rgb;
        };

        // The frame last presented, through a PNG file as the frame sink
        // keeps frames.
        FrameImage Draw(const UiTestScene& scene, const char* name)
        {
            const std::string path = TestTempDir() + "/" + name + ".png";
            FrameImage image;
            if (!WritePNG(path, scene.PresentedFrame()) || !ReadPNG(path, image))
                ADD_FAILURE() << "cannot write or read " << path;
            return image;
        }

        // A point of the panel's space in image pixels.
        OrvanEngine::Vector2 ImagePoint(const UiTestScene& scene, OrvanEngine::Vector3 panelPoint)
        {
            const OrvanEngine::Vector3 world = scene.panel->get_transform()->TransformPoint(panelPoint);
            const OrvanEngine::Vector3 screen = scene.camera->WorldToScreenPoint(world);
            const float k = float(imageWidth) / float(OrvanEngine::Screen::get_width());
            return OrvanEngine::Vector2(screen.x * k, screen.y * k);
        }

        // The panel-space rectangle (x0, y0)-(x1, y1) painted in a colour.
        Paint PanelRect(const UiTestScene& scene, float x0, float y0, float x1, float y1,
                               std::array<int, 3> rgb)
        {
            const OrvanEngine::Vector2 a = ImagePoint(scene, OrvanEngine::Vector3(x0, y0, 0.0f));
            const OrvanEngine::Vector2 b = ImagePoint(scene, OrvanEngine::Vector3(x1, y1, 0.0f));
            return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), rgb};
        }

        static std::array<int, 3> Rgb(OrvanEngine::Color c)
        {
            return {int(std::lround(c.r * 255.0f)), int(std::lround(c.g * 255.0f)),
                    int(std::lround(c.b * 255.0f))};
        }

        // The paints laid over black in order; the count of pixels more
        // than 3 levels off, the first described in where.
        static int WrongPixels(const FrameImage& image, const std::vector<Paint>& paints, std::string& where)
        {
            int wrong = 0;
            for (int row = 0; row < image.height; ++row)
            {
                for (int x = 0; x < image.width; ++x)
                {
                    const float cx = float(x) + 0.5f;
                    const float cy = float(image.height - 1 - row) + 0.5f;
                    std::array<int, 3> want{0, 0, 0};
                    bool edge = false;
                    for (const Paint& p : paints)
                    {
                        const bool nearX = std::fabs(cx - p.x0) < 1.0f || std::fabs(cx - p.x1) < 1.0f;
                        const bool nearY = std::fabs(cy - p.y0) < 1.0f || std::fabs(cy - p.y1) < 1.0f;
                        const bool withinX = cx > p.x0 - 1.0f && cx < p.x1 + 1.0f;
                        const bool withinY = cy > p.y0 - 1.0f && cy < p.y1 + 1.0f;
                        edge = edge || (nearX && withinY) || (nearY && withinX);
                        if (cx > p.x0 && cx < p.x1 && cy > p.y0 && cy < p.y1)
                            want = p.rgb;
                    }
                    if (edge)
                        continue;
                    for (int i = 0; i < 3; ++i)
                    {
                        const int got = image.rgba[std::size_t((row * image.width + x) * 4 + i)];
                        if (std::abs(got - want[std::size_t(i)]) > 3 && wrong++ == 0)
                            where = "at " + std::to_string(x) + "," + std::to_string(image.height - 1 - row) +
                                    " channel " + std::to_string(i) + " got " + std::to_string(got) + " want " +
                                    std::to_string(want[std::size_t(i)]);
                    }
                }
            }
            return wrong;
        }

        // The read-back's size: the scene's screen.
        int imageWidth = 1136;
        int imageHeight = 640;
    };
}
