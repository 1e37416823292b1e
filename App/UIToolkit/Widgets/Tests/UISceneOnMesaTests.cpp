// Widgets of a headless scene drawn on the real driver: what the panels
// uploaded into the engine's meshes and materials (positions through each
// draw call's transform, colours, clip vectors, render queues) is drawn in
// queue order and read back through a PNG file. The expected image is
// worked out here from the root's scale, the widgets' pivots and the child
// panel's soft clip, without looking at any draw call.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/GLES/Tests/GLESOnMesaFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Tests/Support/SolidQuadWidget.h"
#include "Tests/Support/UiTestScene.h"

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

    // One draw call as the engine holds it: screen-pixel and panel-local
    // positions, colours, indices and its first clip region.
    struct Batch
    {
        std::int32_t queue = 0;
        std::vector<float> vertices;  // screen x, y, local x, y
        std::vector<std::uint8_t> colors;
        std::vector<std::uint16_t> indices;
        std::array<float, 4> clipRange{0.0f, 0.0f, 0.0f, 0.0f};
        std::array<float, 4> clipArgs{0.0f, 0.0f, 0.0f, 1.0f};
        bool clipped = false;
    };

    // A world point on screen, in pixels from the bottom left, through the
    // UI camera's orthographic projection.
    std::array<float, 2> ToScreen(const UiTestScene& scene, Script::Vector3 world)
    {
        const Script::Vector3 cam = scene.camera->get_transform()->get_position();
        const float halfHeight = scene.camera->get_orthographicSize();
        const float pixelsPerUnit = float(kHeight) / (2.0f * halfHeight);
        return {float(kWidth) / 2.0f + (world.x - cam.x) * pixelsPerUnit,
                float(kHeight) / 2.0f + (world.y - cam.y) * pixelsPerUnit};
    }

    ::Material* NativeOf(const Ref<Script::Material>& material)
    {
        return dynamic_cast<::Material*>(DereferenceInstanceID(material->GetInstanceID()));
    }

    std::vector<Batch> ReadBatches(const UiTestScene& scene)
    {
        std::vector<Batch> batches;
        const auto active = UIDrawCall::get_activeList();
        for (std::int32_t i = 0; i < active->size; ++i)
        {
            const Ref<UIDrawCall> dc = active->buffer[i];
            // What the camera's render asks of it before drawing.
            dc->OnWillRenderObject();
            Batch batch;
            batch.queue = dc->get_dynamicMaterial()->get_renderQueue();
            const Ref<Script::Mesh> mesh = dc->mMesh;
            const auto vertices = mesh->get_vertices();
            const auto colors = mesh->get_colors32();
            const Ref<Script::Transform> trans = dc->get_cachedTransform();
            for (std::int32_t v = 0; v < vertices.Length(); ++v)
            {
                const auto screen = ToScreen(scene, trans->TransformPoint(vertices[v]));
                batch.vertices.insert(batch.vertices.end(), {screen[0], screen[1], float(vertices[v].x), float(vertices[v].y)});
                batch.colors.insert(batch.colors.end(), {colors[v].r, colors[v].g, colors[v].b, colors[v].a});
            }
            const auto indices = mesh->GetIndices(0);
            for (std::int32_t k = 0; k < indices.Length(); ++k)
                batch.indices.push_back(std::uint16_t(indices[k]));
            // A base shader without clip variants takes the single-region
            // form: the region in the main texture's offset and scale, the
            // edge sharpness in a vector of its own.
            ::Material* material = NativeOf(dc->get_dynamicMaterial());
            EXPECT_NE(material, nullptr);
            if (material != nullptr && dc->panel->get_clipCount() > 0)
            {
                batch.clipped = true;
                const Vector4f st = material->GetTextureScaleAndOffset(ShaderPropertyID::Lookup("_MainTex"));
                const ColorRGBAf sharpness = material->GetColor(ShaderPropertyID::Lookup("_ClipSharpness"));
                batch.clipRange = {st.z, st.w, st.x, st.y};
                batch.clipArgs = {sharpness.r, sharpness.g, 0.0f, 1.0f};
            }
            batches.push_back(std::move(batch));
        }
        std::stable_sort(batches.begin(), batches.end(),
                         [](const Batch& a, const Batch& b) { return a.queue < b.queue; });
        return batches;
    }

    const char* kVertexSource = "#version 300 es\n"
                                "layout(location = 0) in vec4 vertex;\n"
                                "layout(location = 1) in vec4 color;\n"
                                "uniform vec2 screen;\n"
                                "out vec4 vColor;\n"
                                "out vec2 vLocal;\n"
                                "void main() {\n"
                                "  gl_Position = vec4(vertex.xy / screen * 2.0 - 1.0, 0.0, 1.0);\n"
                                "  vColor = color;\n"
                                "  vLocal = vertex.zw;\n"
                                "}\n";
    // The toolkit's clip falloff for one region: the nearest soft edge,
    // 0..1, in panel-local pixels.
    const char* kFragmentSource = "#version 300 es\n"
                                  "precision highp float;\n"
                                  "in vec4 vColor;\n"
                                  "in vec2 vLocal;\n"
                                  "uniform vec4 clipRange;\n"
                                  "uniform vec4 clipArgs;\n"
                                  "uniform float clipped;\n"
                                  "out vec4 color;\n"
                                  "void main() {\n"
                                  "  vec2 f = (vec2(1.0) - abs(vLocal * clipRange.zw + clipRange.xy)) * clipArgs.xy;\n"
                                  "  float k = mix(1.0, clamp(min(f.x, f.y), 0.0, 1.0), clipped);\n"
                                  "  color = vec4(vColor.rgb, vColor.a * k);\n"
                                  "}\n";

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

        GLuint Build()
        {
            GLESEntryPoints& gl = m_Table.api;
            const GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER);
            gl.glShaderSource(vs, 1, &kVertexSource, nullptr);
            gl.glCompileShader(vs);
            const GLuint fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
            gl.glShaderSource(fs, 1, &kFragmentSource, nullptr);
            gl.glCompileShader(fs);
            const GLuint program = gl.glCreateProgram();
            gl.glAttachShader(program, vs);
            gl.glAttachShader(program, fs);
            gl.glLinkProgram(program);
            gl.glDeleteShader(vs);
            gl.glDeleteShader(fs);
            return program;
        }

        // The batches drawn over opaque black, read back top row first
        // through a PNG file.
        FrameImage Draw(const std::vector<Batch>& batches, const std::string& name)
        {
            GLESEntryPoints& gl = m_Table.api;
            gl.glBindFramebuffer(GL_FRAMEBUFFER, GetShellBackBufferFramebuffer());
            gl.glViewport(0, 0, kWidth, kHeight);
            gl.glDisable(GL_CULL_FACE);
            gl.glDisable(GL_DEPTH_TEST);
            gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            gl.glEnable(GL_BLEND);
            gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            const GLuint program = Build();
            GLint linked = 0;
            gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
            EXPECT_EQ(GL_TRUE, linked);
            gl.glUseProgram(program);
            const float screen[2] = {float(kWidth), float(kHeight)};
            gl.glUniform2fv(gl.glGetUniformLocation(program, "screen"), 1, screen);
            GLuint buffers[3] = {0, 0, 0};
            gl.glGenBuffers(3, buffers);
            for (const Batch& b : batches)
            {
                gl.glUniform4fv(gl.glGetUniformLocation(program, "clipRange"), 1, b.clipRange.data());
                gl.glUniform4fv(gl.glGetUniformLocation(program, "clipArgs"), 1, b.clipArgs.data());
                const float clipped = b.clipped ? 1.0f : 0.0f;
                gl.glUniform1fv(gl.glGetUniformLocation(program, "clipped"), 1, &clipped);
                gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
                gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(float)), b.vertices.data(),
                                GL_STREAM_DRAW);
                gl.glEnableVertexAttribArray(0);
                gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
                gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
                gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.colors.size()), b.colors.data(), GL_STREAM_DRAW);
                gl.glEnableVertexAttribArray(1);
                gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
                gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
                gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * 2), b.indices.data(),
                                GL_STREAM_DRAW);
                gl.glDrawElements(GL_TRIANGLES, GLsizei(b.indices.size()), GL_UNSIGNED_SHORT, nullptr);
            }
            std::vector<std::uint8_t> rows(std::size_t(kWidth) * kHeight * 4);
            gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());
            gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            gl.glDeleteBuffers(3, buffers);
            gl.glUseProgram(0);
            gl.glDeleteProgram(program);
            gl.glDisable(GL_BLEND);

            FrameImage image;
            image.width = kWidth;
            image.height = kHeight;
            image.rgba.resize(rows.size());
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(rows.begin() + std::ptrdiff_t(y) * kWidth * 4, kWidth * 4,
                            image.rgba.begin() + std::ptrdiff_t(kHeight - 1 - y) * kWidth * 4);
            const std::string path = testing::TempDir() + "/" + name + ".png";
            FrameImage read;
            EXPECT_TRUE(WritePNG(path, image) && ReadPNG(path, read)) << path;
            return read;
        }

        GraphicsCaps m_Caps;
        DispatchTableGLES m_Table{m_Caps};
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

TEST_F(UISceneOnMesa, OverlappingWidgetsAndASoftClippedPanelDrawAsComputed)
{
    if (IsSkipped())
        return;
    ASSERT_GE(Initialize(m_Table, 3), 3);

    UiTestScene::Options options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    UiTestScene scene(options);
    // One virtual pixel to a screen pixel: edges fall between pixel centres.
    scene.root->minimumHeight = kHeight;
    const Ref<Script::Material> m1 = UiSceneTests::NewMaterial();
    const Ref<Script::Material> m2 = UiSceneTests::NewMaterial();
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
        EXPECT_EQ(0, WrongPixels(Draw(batches, "ui-scene-placed"), rects, virtualPerPixel, where)) << where;
    }
    {
        SCOPED_TRACE("one widget moved");
        const std::int32_t fills = c->fills;
        c->get_cachedTransform()->set_localPosition(Script::Vector3(-6.0f, -4.0f, 0.0f));
        scene.StepFrame();
        EXPECT_EQ(c->fills, fills) << "a move re-transforms without filling";
        rects[2] = {0.0f, 0.0f, 1.0f, 0.8f, -22.0f, -16.0f, -6.0f, -4.0f};
        std::string where;
        EXPECT_EQ(0, WrongPixels(Draw(ReadBatches(scene), "ui-scene-moved"), rects, virtualPerPixel, where))
            << where;
    }
}
