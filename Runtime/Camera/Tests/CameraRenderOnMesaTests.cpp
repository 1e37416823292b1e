// Cameras rendering on the OpenGL ES device over the real driver: the
// camera manager's walk into the back buffer, read back through a PNG and
// compared with the image the test works out, and cube-map renders into a
// cube render texture and a readable cube map, face by face.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/StandaloneRender.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Textures/Cubemap.h"

#include <cmath>
#include <cstring>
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

// Colours here are RGBA bytes, so their channels compare directly with what is read back; the
// device clears take the same blue as floats, (0, 0, 1, 1).
constexpr Color kBlue = {0, 0, 255, 255};
constexpr Color kRed = {255, 0, 0, 255};
constexpr Color kGreen = {0, 255, 0, 255};

// Adds a flat-colour shader, baked at first use, and the emptying of the scene's global batches.
// The shader has no lighting or texture, so a covered pixel holds the material's colour itself,
// which lets the tests work out whole images by hand.
class CameraRenderOnMesa : public CameraOnMesa
{
protected:
    void TearDown() override
    {
        // The global batches outlast a render: the cube-map test draws the same six twice. They
        // name their materials by instance ID, so they have to leave the scene before the base
        // fixture takes down what they refer to.
        if (!IsSkipped())
            GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
        CameraOnMesa::TearDown();
    }

    // Makes a new material on each call, all sharing one baked shader. The bytes are divided by
    // 255 for the property, so {255, 0, 0, 255} reaches "_Color" as (1, 0, 0, 1).
    Material* MakeColorMaterial(const Color& color)
    {
        // The test framework builds a fresh fixture for each test, so the pointer starts out null
        // and the shader is baked at most once per test.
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

    // The camera lives on a new game object with a default transform; the tests below leave it
    // there and place their quads around the origin.
    static Camera& MakeCamera()
    {
        GameObject& gameObject = CreateGameObject("Camera", {"Transform", "Camera"});
        return *gameObject.QueryComponent<Camera>();
    }

    Shader* m_FlatColor = nullptr;
};
} // namespace

// Follows a whole frame through the render manager: a clear of the full screen, the camera's own
// clear limited to its viewport, then one batch from the scene's list and one from the camera's.
// Each of the three leaves its own colour, so a missing step shows up in the image.
TEST_F(CameraRenderOnMesa, TheWalkDrawsTheViewportAndItsCanvasBatches)
{
    // The value is set before the source is installed, so that linear space is already in place
    // for anything that reads it from then on. It matters for the background, whose stored value
    // differs between gamma and linear space.
    ColorSpace() = kLinearColorSpace;
    SetColorSpaceSource(&TestColorSpace, &AnyColorSpaceSupported);
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    // The rectangles painted further down are worked out for exactly this size, so another screen
    // size ends the test here instead of giving a confusing image difference.
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);

    // The viewport is (16, 12) to (48, 36) in pixels: 24 pixels high for an
    // orthographic size of 6, so two pixels per unit around the origin.
    Camera& camera = MakeCamera();
    // The orthographic size is half the height: 6 gives 12 units over 24 pixels. The viewport's
    // centre, pixel (32, 24), is the world origin, so a point (x, y) lands on pixel (32 + 2x, 24 +
    // 2y).
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));

    // A global batch over units (-4, -2) to (0, 2) and one of the camera's
    // own over (2, 0) to (6, 4), both five units ahead.
    const Vector3f ahead(0.0f, 0.0f, 1.0f);
    // By that mapping the corner (-4, -2) lands on (24, 20) and four units make 8 pixels, which is
    // the red square expected below.
    GetRendererScene().GetGlobalIntermediateRenderers().Add(
        new QuadCanvasBatch(QuadMatrix(Vector3f(-4, -2, 5), Vector3f(4, 0, 0), Vector3f(0, 4, 0), ahead),
                            MakeColorMaterial(kRed)->GetInstanceID()));
    // The corner (2, 0) lands on (36, 24), again 8 pixels a side. The two squares don't overlap,
    // so the order in which the lists are drawn has no effect on the image.
    camera.GetIntermediateRenderers().Add(
        new QuadCanvasBatch(QuadMatrix(Vector3f(2, 0, 5), Vector3f(4, 0, 0), Vector3f(0, 4, 0), ahead),
                            MakeColorMaterial(kGreen)->GetInstanceID()));

    // What lies outside the viewport must stay as it was.
    device->BeginFrame();
    // A null render texture selects the back buffer. The viewport is opened to the full screen
    // first, so that the blue also covers the border the camera must leave alone.
    RenderTexture::SetActive(nullptr);
    device->SetViewport(RectInt{0, 0, width, height});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);

    GetRenderManager().RenderCameras(0);
    // The drawing has to be complete before the back buffer is read, and the read comes before
    // EndFrame.
    device->FinishRendering();

    // The background: 0.5 in linear space is 0.214, stored as 55; alpha
    // stays 0.5.
    FrameImage expected = Filled(width, height, kBlue);
    // Rectangles are given as x, y, width and height. The background goes in first, because the
    // two squares lie on top of it.
    Paint(expected, 16, 12, 32, 24, {55, 55, 55, 128});
    Paint(expected, 24, 20, 8, 8, kRed);
    Paint(expected, 36, 24, 8, 8, kGreen);
    FrameImage screen = ReadShellBackBuffer();
    // The background may round either way.
    for (std::size_t i = 0; i < screen.rgba.size() && i < expected.rgba.size(); ++i)
    {
        // Values off by one take the expected value, so the exact comparison accepts them: an
        // alpha of 0.5 is 127.5 on the byte scale and may be stored as 127 or 128. A difference of
        // two or more stays and fails the test.
        if (std::abs(int(screen.rgba[i]) - int(expected.rgba[i])) <= 1)
            screen.rgba[i] = expected.rgba[i];
    }
    EXPECT_TRUE(MatchesThroughPNG(screen, expected, "camera-walk"));
    device->EndFrame();
    // The camera's own batches last one render.
    EXPECT_EQ(camera.GetIntermediateRenderers().size(), 0u);
}

// Two rectangles of one canvas batch, each sub-draw in its sheet's colour,
// turned a quarter round and moved by the batch's matrix. The node is drawn
// after the batch's source went away, from the references it holds itself.
TEST_F(CameraRenderOnMesa, ACanvasBatchNodeDrawsItsSubDrawsWithTheirSheets)
{
    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    GfxDevice& gfx = *GetGfxDevice();

    // Rectangle A over (0, 0) to (8, 4), rectangle B over (10, 0) to (14, 6).
    const float positions[] = {0, 0, 0, 8, 0, 0, 8, 4, 0, 0, 4, 0, 10, 0, 0, 14, 0, 0, 14, 6, 0, 10, 6, 0};
    // Both rectangles share one index buffer: six 16-bit indices each, the second set counting on
    // from vertex 4.
    const std::uint16_t corners[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    VertexFormatAndDimension formats[kVertexChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    VertexChannelLayout layout;
    // The channel mask 1 keeps the first channel alone, the position. Three floats make the 12
    // bytes asserted below, which matches how the positions array is packed.
    const std::uint32_t stride = BuildSingleStreamChannelLayout(1, formats, layout.channels);
    ASSERT_EQ(stride, 12u);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    ASSERT_NE(format, nullptr);
    SharedGfxBuffer* vertices = SharedGfxBuffer::Create(GfxBufferKind::Vertex);
    SharedGfxBuffer* indices = SharedGfxBuffer::Create(GfxBufferKind::Index);
    ASSERT_TRUE(vertices != nullptr && indices != nullptr);
    gfx.UpdateBuffer(vertices->GetBuffer(), 1, 0, sizeof(positions), positions, 0);
    gfx.UpdateBuffer(indices->GetBuffer(), 1, 0, sizeof(corners), corners, 0);

    // A quarter turn about z: (x, y) goes to (30 - y, 10 + x).
    Matrix4x4f matrix;
    // The entries not set here keep what the matrix was constructed with. Rectangle A then covers
    // x from 30 - 4 to 30 and y from 10 to 18; rectangle B covers x from 24 to 30 and y from 20 to
    // 24.
    matrix.Get(0, 0) = 0.0f;
    matrix.Get(0, 1) = -1.0f;
    matrix.Get(1, 0) = 1.0f;
    matrix.Get(1, 1) = 0.0f;
    matrix.Get(0, 3) = 30.0f;
    matrix.Get(1, 3) = 10.0f;
    // The material is white while the sheets are red and green, so a sub-draw that missed its
    // sheet would show as a white rectangle.
    Material* material = MakeColorMaterial({255, 255, 255, 255});
    CanvasBatchIntermediateRenderer::SourceNode source;
    // The head must be a valid empty list before the batch is created with it. The bounds passed
    // to Create are a centre and half sizes: (7, 3) with (7, 3) spans (0, 0) to (14, 6), which
    // holds both rectangles.
    source.MakeEmptyHead();
    CanvasBatchIntermediateRenderer* batch = CanvasBatchIntermediateRenderer::Create(
        &source, vertices, format->GetVertexDeclaration(1), stride, indices, matrix, 1,
        AABB(Vector3f(7, 3, 0), Vector3f(7, 3, 0)), material->GetInstanceID(), 0, 0, 0, nullptr);
    const int colorID = ShaderPropertyID::Lookup("_Color");
    const ColorRGBAf colors[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1)};
    for (int i = 0; i < 2; ++i)
    {
        // The test gives up its own reference to the sheet once AddSubDraw has been called, so the
        // later draw depends on the references taken by the batch and its node.
        ShaderPropertySheet* sheet = NewThreadSharedObject<ShaderPropertySheet>(kMemShader, kMemShader);
        sheet->SetVector(colorID, Vector4f(colors[i].r, colors[i].g, colors[i].b, colors[i].a), 0);
        DrawBuffersRange range;
        // The range starts at a byte, not at an index: six indices of two bytes put the second
        // sub-draw at byte 12. The vertex count spans the whole buffer of 8, because the indices
        // are not relative to a rectangle.
        range.firstIndexByte = std::uint32_t(i) * 12u;
        range.indexCount = 6;
        range.vertexCount = 8;
        batch->AddSubDraw(range, sheet);
        sheet->Release(kMemShader);
    }
    SharedGfxBuffer::Release(vertices);
    SharedGfxBuffer::Release(indices);

    RenderNodeQueue queue(kMemRenderer);
    // The queue is filled by hand instead of by a render loop. The storage must exist before the
    // batch writes node 0 into it, and the node count is set once the returned index has confirmed
    // that the node was written.
    queue.m_Nodes.resize_uninitialized(1);
    PageBuffer pages(queue.GetAllocator());
    ASSERT_EQ(batch->FlattenToRenderNode(queue.GetNodes(), {batch, 0.0f, 0, &pages}), 0u);
    queue.m_NodeCount = 1;
    // From here on the batch has no source data. The draw below must get its buffers and sheets
    // from the node.
    batch->ReleaseSourceData();

    gfx.BeginFrame();
    RenderTexture::SetActive(nullptr);
    gfx.SetViewport(RectInt{0, 0, width, height});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    gfx.Clear(kGfxClearAll, blue, 1.0f, 0);
    Matrix4x4f ortho;
    // One unit is one pixel in this projection, and the view matrix is a default one, so the
    // batch's transformed coordinates can be read directly as pixels of the expected image.
    ortho.SetOrtho(0.0f, float(width), 0.0f, float(height), -10.0f, 10.0f);
    gfx.SetProjectionMatrix(ortho);
    gfx.SetViewMatrix(Matrix4x4f());
    RenderNode& node = queue.GetNode(0);
    const SharedMaterialData* data = node.materials[0].sharedMaterialData;
    ASSERT_NE(data, nullptr);
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    // The pass is set first, then the node's world matrix, then the draw runs through the function
    // the node itself carries.
    SharedMaterialData::SetPass(*data, context, data->shader,
                                *data->shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0), 0, nullptr,
                                nullptr);
    ApplyNodeTransform(node.rendererData.transformInfo.worldMatrix, int(node.rendererData.transformInfo.transformType));
    node.draw->single(queue, 0, context, 0);
    gfx.FinishRendering();

    FrameImage expected = Filled(width, height, kBlue);
    Paint(expected, 26, 10, 4, 8, kRed);
    Paint(expected, 24, 20, 6, 4, kGreen);
    EXPECT_TRUE(MatchesThroughPNG(ReadShellBackBuffer(), expected, "canvas-batch-node"));
    gfx.EndFrame();

    // Clearing the queue ends the first node's use of the resources. A second flatten must then be
    // refused with kNoRenderNode, since the batch's source is already released.
    queue.Clear();
    queue.m_Nodes.resize_uninitialized(1);
    PageBuffer after(queue.GetAllocator());
    EXPECT_EQ(batch->FlattenToRenderNode(queue.GetNodes(), {batch, 0.0f, 0, &after}), kNoRenderNode);
}

// Renders a closed box from its centre. A face looks at a 90 degree view, and a side 10 wide at
// distance 5 fills that exactly, so each face must come out in a single colour; a swapped or
// turned-away face would show another one.
TEST_F(CameraRenderOnMesa, CubemapRendersFillEachFaceWithWhatItLooksAt)
{
    // The faces reach the cube through a blit, so this shader must be there; without it they are
    // rendered but not copied.
    ASSERT_TRUE(BakeFile("Internal-BlitCopy.shader")->IsSupported());
    // Six quads make a box of side 10 around the camera, one colour a side,
    // in the faces' order: +x, -x, +y, -y, +z, -z.
    const Color colors[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    IntermediateRenderers& global = GetRendererScene().GetGlobalIntermediateRenderers();
    for (int face = 0; face < 6; ++face)
    {
        // Faces come in pairs per axis, the positive side first. Face 3 gives axis 1 and sign -1:
        // the normal is (0, -1, 0), u is z, v is x, and the quad starts at (-5, -5, -5). The
        // shader culls neither side, so the winding of the quads does not matter.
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
    // The mask has one bit per face, so 0x3F asks for all six.
    ASSERT_TRUE(RenderToCubemap(camera, cube, 0x3F));
    for (int face = 0; face < 6; ++face)
    {
        const Color& c = colors[face];
        EXPECT_EQ(UniformColor(cube, face), (std::vector<int>{c[0], c[1], c[2], c[3]})) << "render texture face "
                                                                                         << face;
    }

    auto* readable = ProduceObject<Cubemap>();
    ASSERT_TRUE(readable->InitTexture(16, 16, TextureFormat::ARGB32, 0, 6, 1, nullptr));
    // RenderToCubemap refuses a cube map that is not readable. The same global batches serve this
    // second render.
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
            // Alpha is left out of the comparison. Counting the differing pixels gives one failure
            // per face with a number, not up to 256 separate ones.
            differing += std::lround(p.r * 255.0f) != c[0] || std::lround(p.g * 255.0f) != c[1] ||
                                 std::lround(p.b * 255.0f) != c[2]
                             ? 1
                             : 0;
        }
        EXPECT_EQ(differing, 0) << "cube map face " << face;
    }
}

// Takes the same box through the reflection probe manager: a request, one update, then a look at
// the texture the probe ended up with.
TEST_F(CameraRenderOnMesa, RealtimeProbeSeesTheBoxAroundIt)
{
    ASSERT_TRUE(BakeFile("Internal-BlitCopy.shader")->IsSupported());
    ASSERT_TRUE(BakeFile("Internal-CubeBlend.shader")->IsSupported());
    // The box of the cube-map test: one colour a side, in the faces' order.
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
    auto* quality = ProduceObject<QualitySettings>();
    quality->Reset();
    // Realtime probes depend on the current quality level, so the switch is set on that level and
    // the settings are installed before the manager updates.
    quality->GetLevels()[std::size_t(quality->GetCurrentIndex())].realtimeReflectionProbes = true;
    SetGlobalManager(ManagerContext::kQualitySettings, quality);

    ReflectionProbes& manager = *GetReflectionProbes();
    ReflectionProbe probe;
    probe.mode = kReflectionProbeRealtime;
    probe.resolution = 16;
    probe.hdr = false;
    probe.clearFlags = kCameraClearSolidColor;
    // Black is not among the six side colours, so a face that only got the background can't pass.
    probe.backgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    probe.name = "Probe";
    manager.AddProbe(probe);
    // Without time slicing the whole probe is expected from the single Update that follows; the
    // test does not step any further frames.
    RequestProbeUpdate(probe, kProbeTimeSlicingNone, 0, false);
    manager.Update();
    auto* texture = dynamic_cast<RenderTexture*>(DereferenceInstanceID(GetProbeTextureID(probe)));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(probe.realtimeTextureValid);
    for (int face = 0; face < 6; ++face)
    {
        const Color& c = colors[face];
        EXPECT_EQ(UniformColor(texture, face), (std::vector<int>{c[0], c[1], c[2], c[3]})) << "probe face " << face;
    }
    // The render target goes back to the back buffer before the probe is destroyed. The probe is a
    // local variable, so the manager has to let go of it before the test returns.
    RenderTexture::SetActive(nullptr);
    manager.ProbeDestroyed(probe);
    SetGlobalManager(ManagerContext::kQualitySettings, nullptr);
}
