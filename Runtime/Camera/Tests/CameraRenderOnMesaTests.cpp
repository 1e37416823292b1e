// Cameras rendering on the OpenGL ES device over the real driver: the
// camera manager's walk into the back buffer, read back through a PNG and
// compared with the image the test works out, and cube-map renders into a
// cube render texture and a readable cube map, face by face.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/StandaloneRender.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Cubemap.h"

#include <cmath>
#include <string>
#include <vector>

using namespace CameraOnMesaSupport;

namespace
{
// One colour from "_Color", both faces, depth tested.
constexpr const char* kFlatColorShader = R"shader(Shader "Test/FlatColor" {
  Properties { _Color ("Main Color", Color) = (1, 1, 1, 1) }
SubShader {
  Pass {
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() {
    fragColor = _Color;
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() {
    fragColor = _Color;
}
#endif
" }
    }
  }
}
Fallback Off
}
)shader";

constexpr Color kBlue = {0, 0, 255, 255};
constexpr Color kRed = {255, 0, 0, 255};
constexpr Color kGreen = {0, 255, 0, 255};

class CameraRenderOnMesa : public CameraOnMesa
{
protected:
    void TearDown() override
    {
        if (!IsSkipped())
            GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
        CameraOnMesa::TearDown();
    }

    Material* MakeColorMaterial(const Color& color)
    {
        if (m_FlatColor == nullptr)
        {
            m_FlatColor = Bake(kFlatColorShader);
            EXPECT_TRUE(m_FlatColor->IsSupported());
        }
        Material* material = Material::CreateMaterial(m_FlatColor, 0);
        material->SetColor(ShaderPropertyID::Lookup("_Color"),
                           ColorRGBAf(color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f));
        return material;
    }

    static Camera& MakeCamera()
    {
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
        return *gameObject.QueryComponent<Camera>();
    }

    Shader* m_FlatColor = nullptr;
};
} // namespace

TEST_F(CameraRenderOnMesa, TheWalkDrawsTheViewportAndItsCanvasBatches)
{
    ColorSpace() = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnyColorSpaceSupported);
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);

    // The viewport is (16, 12) to (48, 36) in pixels: 24 pixels high for an
    // orthographic size of 6, so two pixels per unit around the origin.
    Camera& camera = MakeCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));

    // A global batch over units (-4, -2) to (0, 2) and one of the camera's
    // own over (2, 0) to (6, 4), both five units ahead.
    const Vector3f ahead(0.0f, 0.0f, 1.0f);
    GetRendererScene().GetGlobalIntermediateRenderers().Add(
        new QuadCanvasBatch(QuadMatrix(Vector3f(-4, -2, 5), Vector3f(4, 0, 0), Vector3f(0, 4, 0), ahead),
                            MakeColorMaterial(kRed)->GetInstanceID()));
    camera.GetIntermediateRenderers().Add(
        new QuadCanvasBatch(QuadMatrix(Vector3f(2, 0, 5), Vector3f(4, 0, 0), Vector3f(0, 4, 0), ahead),
                            MakeColorMaterial(kGreen)->GetInstanceID()));

    // What lies outside the viewport must stay as it was.
    device->BeginFrame();
    RenderTexture::SetActive(nullptr);
    device->SetViewport(RectInt{0, 0, width, height});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);

    GetRenderManager().RenderCameras(0);
    device->FinishRendering();

    // The background: 0.5 in linear space is 0.214, stored as 55; alpha
    // stays 0.5.
    FrameImage expected = Filled(width, height, kBlue);
    Paint(expected, 16, 12, 32, 24, {55, 55, 55, 128});
    Paint(expected, 24, 20, 8, 8, kRed);
    Paint(expected, 36, 24, 8, 8, kGreen);
    FrameImage screen = ReadShellBackBuffer();
    // The background may round either way.
    for (std::size_t i = 0; i < screen.rgba.size() && i < expected.rgba.size(); ++i)
    {
        if (std::abs(int(screen.rgba[i]) - int(expected.rgba[i])) <= 1)
            screen.rgba[i] = expected.rgba[i];
    }
    EXPECT_TRUE(MatchesThroughPNG(screen, expected, "camera-walk"));
    device->EndFrame();
    // The camera's own batches last one render.
    EXPECT_EQ(camera.GetIntermediateRenderers().size(), 0u);
}

TEST_F(CameraRenderOnMesa, CubemapRendersFillEachFaceWithWhatItLooksAt)
{
    ASSERT_TRUE(BakeFile("Internal-BlitCopy.shader")->IsSupported());
    // Six quads make a box of side 10 around the camera, one colour a side,
    // in the faces' order: +x, -x, +y, -y, +z, -z.
    const Color colors[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    IntermediateRenderers& global = GetRendererScene().GetGlobalIntermediateRenderers();
    for (int face = 0; face < 6; ++face)
    {
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        const Vector3f normal = axes[axis] * sign;
        const Vector3f& u = axes[(axis + 1) % 3];
        const Vector3f& v = axes[(axis + 2) % 3];
        const Vector3f origin = normal * 5.0f - u * 5.0f - v * 5.0f;
        global.Add(new QuadCanvasBatch(QuadMatrix(origin, u * 10.0f, v * 10.0f, normal),
                                       MakeColorMaterial(colors[face])->GetInstanceID()));
    }
    Camera& camera = MakeCamera();
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    RenderTexture* cube = MakeRenderTexture(16, 16, kRTDimensionCube);
    ASSERT_TRUE(RenderToCubemap(camera, cube, 0x3F));
    for (int face = 0; face < 6; ++face)
    {
        const Color& c = colors[face];
        EXPECT_EQ(UniformColor(cube, face), (std::vector<int>{c[0], c[1], c[2], c[3]})) << "render texture face "
                                                                                         << face;
    }

    auto* readable = ProduceObject<Cubemap>();
    ASSERT_TRUE(readable->InitTexture(16, 16, TextureFormat::ARGB32, 0, 6, 1, nullptr));
    readable->SetIsReadable(true);
    ASSERT_TRUE(RenderToCubemap(camera, readable, 0x3F));
    for (int face = 0; face < 6; ++face)
    {
        std::vector<ColorRGBAf> pixels(16 * 16);
        ASSERT_TRUE(readable->GetPixels(0, 0, 16, 16, 0, pixels.data(), face));
        int differing = 0;
        for (const ColorRGBAf& p : pixels)
        {
            const Color& c = colors[face];
            differing += std::lround(p.r * 255.0f) != c[0] || std::lround(p.g * 255.0f) != c[1] ||
                                 std::lround(p.b * 255.0f) != c[2]
                             ? 1
                             : 0;
        }
        EXPECT_EQ(differing, 0) << "cube map face " << face;
    }
}
