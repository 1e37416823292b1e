#pragma once
// Cameras, blits and image filters on the OpenGL ES device over the real
// driver: the object model with the engine's cameras, shaders, materials and
// textures, the temporary texture pool, the screen of the shell's size and
// the global shader state; shaders are baked from source (the project's own
// files or a test's text) and found by name. Beside it, what the tests read
// back and compare.

#include "Platform/GLES/FrameSink.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/ImageComparer.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include "Tests/Support/TestTempDir.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace CameraOnMesaSupport
{
using Color = std::array<std::uint8_t, 4>;

inline Shader*& ErrorShader()
{
    static Shader* s_Shader = nullptr;
    return s_Shader;
}
inline Shader*& ClearShader()
{
    static Shader* s_Shader = nullptr;
    return s_Shader;
}
inline Shader* FindBuiltin(const char* name)
{
    const std::string wanted(name);
    if (wanted == "Internal-ErrorShader.shader")
        return ErrorShader();
    return wanted == "Internal-Clear.shader" ? ClearShader() : nullptr;
}

inline int& ColorSpace()
{
    static int s_ColorSpace = kGammaColorSpace;
    return s_ColorSpace;
}
inline bool TestColorSpace(int& out)
{
    out = ColorSpace();
    return true;
}
inline bool AnyColorSpaceSupported(int)
{
    return true;
}

class ShellScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return GetShellScreenWidth(); }
    int GetHeight() const override { return GetShellScreenHeight(); }
};

inline FrameImage Filled(int width, int height, Color color)
{
    FrameImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        std::copy(color.begin(), color.end(), image.rgba.begin() + std::ptrdiff_t(i));
    return image;
}

// Paints a rectangle given in GL coordinates (rows from the bottom) into a
// top-down image.
inline void Paint(FrameImage& image, int x, int y, int width, int height, Color color)
{
    for (int gy = y; gy < y + height; ++gy)
        for (int gx = x; gx < x + width; ++gx)
        {
            const std::size_t row = std::size_t(image.height - 1 - gy);
            std::copy(color.begin(), color.end(),
                      image.rgba.begin() + std::ptrdiff_t((row * std::size_t(image.width) + std::size_t(gx)) * 4));
        }
}

// Compares after a trip through a PNG file, as a presented frame would be.
inline testing::AssertionResult MatchesThroughPNG(const FrameImage& actual, const FrameImage& expected,
                                                  const std::string& name)
{
    const std::string path = TestTempDir() + "/" + name + ".png";
    FrameImage read;
    if (!WritePNG(path, actual) || !ReadPNG(path, read))
        return testing::AssertionFailure() << "cannot write or read " << path;
    return ImagesEqual(read, expected, name);
}

// The first pass of the node's material draws the unit square of the
// node's world matrix.
inline void DrawUnitSquareNode(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    const SharedMaterialData* data = node.materials[0].sharedMaterialData;
    Quillmark::RuntimeShader* runtime = data->shader->GetRuntimeShader();
    const ChannelAssignments* channels = SharedMaterialData::SetPass(
        *data, context, data->shader, *runtime->GetActiveSubShader().GetPass(0), 0, nullptr, nullptr);
    GfxDevice& device = *GetGfxDevice();
    device.SetWorldMatrix(node.rendererData.transformInfo.worldMatrix);
    GraphicsHelper::DrawQuad(device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

// A canvas batch of one flat quad: the unit square carried by its world
// matrix, drawn in the material's colour.
class QuadCanvasBatch final : public IntermediateRenderer
{
public:
    QuadCanvasBatch(const Matrix4x4f& worldMatrix, std::int32_t material) : IntermediateRenderer(kRendererCanvasBatch)
    {
        Initialize(worldMatrix, AABB(Vector3f(0.5f, 0.5f, 0.1f), Vector3f(0.5f, 0.5f, 0.0f)), material, 0, 0, 0);
    }
    void ReleaseSourceData() override {}
    std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request) override
    {
        const std::uint32_t index = IntermediateRenderer::FlattenToRenderNode(nodes, request);
        nodes[index].draw = &kRenderNodeDraw<&DrawUnitSquareNode>;
        return index;
    }
};

// The matrix that lays the unit square (at its depth 0.1) from origin along
// u and v, facing along normal.
inline Matrix4x4f QuadMatrix(const Vector3f& origin, const Vector3f& u, const Vector3f& v, const Vector3f& normal)
{
    Matrix4x4f matrix;
    const Vector3f columns[3] = {u, v, normal};
    for (int column = 0; column < 3; ++column)
    {
        matrix.Get(0, column) = columns[column].x;
        matrix.Get(1, column) = columns[column].y;
        matrix.Get(2, column) = columns[column].z;
    }
    const Vector3f translation = origin - normal * 0.1f;
    matrix.Get(0, 3) = translation.x;
    matrix.Get(1, 3) = translation.y;
    matrix.Get(2, 3) = translation.z;
    return matrix;
}
} // namespace CameraOnMesaSupport

class CameraOnMesa : public ShadersOnMesa
{
protected:
    void SetUp() override
    {
        ShadersOnMesa::SetUp();
        if (IsSkipped())
            return;
        using namespace CameraOnMesaSupport;
        SetScreenManagerCreator([]() -> ScreenManager* { return new ShellScreen(); });
        CreateScreenManager();
        StartObjectModel(nullptr, CoreClasses::Engine, m_ScriptBehaviours, TextureClasses::Engine,
                         ShaderClasses::Engine, CameraClasses::Engine);
        TextureIdMap::Initialize();
        CreateJobQueue(2);
        InstallShaderAssetHooks();
        m_Mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        SetBuiltinShaderFinder(&FindBuiltin);
        CreateRenderSurfaceRegistry();
        InitializeRenderBufferManager();
        InitializeImageFilters();
        if (GetGlobalShaderPassContext() == nullptr)
        {
            CreateGlobalShaderPassContext();
            m_MadeContext = true;
        }
        ColorSpace() = kGammaColorSpace;
        SetColorSpaceSource(&TestColorSpace, &AnyColorSpaceSupported);
        ErrorShader() = BakeFile("Internal-ErrorShader.shader");
        ClearShader() = BakeFile("Internal-Clear.shader");
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            using namespace CameraOnMesaSupport;
            CleanupImageFilters();
            RenderTexture::SetActive(nullptr);
            CleanupRenderBufferManager();
            SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
            StopObjectModel();
            DestroyJobQueue();
            TextureIdMap::Uninitialize();
            Shader::UnloadDefaultShader();
            SetBuiltinShaderFinder(nullptr);
            DestroyRenderSurfaceRegistry();
            if (m_MadeContext)
                DestroyGlobalShaderPassContext();
            SetColorSpaceSource(nullptr, nullptr);
            DestroyScreenManager();
            SetScreenManagerCreator(nullptr);
            ErrorShader() = ClearShader() = nullptr;
        }
        ShadersOnMesa::TearDown();
    }

    // A shader of the project's data folder.
    Shader* BakeFile(const char* file)
    {
        std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return Bake(text.str());
    }
    // A shader from its text, found by its name afterwards.
    Shader* Bake(const std::string& text)
    {
        BakedShader baked;
        std::string reason;
        EXPECT_TRUE(BakeShaderSource(text, baked, &reason)) << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        m_Mapper->AddShader(shader, shader->GetParsedName());
        return shader;
    }

    static RenderTexture* MakeRenderTexture(int width, int height, int dimension = kRTDimension2D)
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDimension(dimension);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        return texture;
    }

    // The active target's pixels (0, 0, width, height), rows from the
    // bottom as the device reads them.
    std::vector<std::uint8_t> ReadActive(int width, int height)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
        ImageReference image(width, height, width * 4, TextureFormat::RGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        return pixels;
    }

    // The texture's one colour (face for a cube), or a failure naming the
    // first pixel that differs.
    std::vector<int> UniformColor(RenderTexture* texture, int face = -1)
    {
        RenderTexture::SetActive(texture, 0, face);
        const std::vector<std::uint8_t> pixels = ReadActive(texture->GetDataWidth(), texture->GetDataHeight());
        for (std::size_t i = 4; i < pixels.size(); ++i)
        {
            if (pixels[i] != pixels[i % 4])
            {
                ADD_FAILURE() << "pixel " << i / 4 << " differs from the first";
                break;
            }
        }
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }

    ScriptMapper* m_Mapper = nullptr;
    bool m_MadeContext = false;
    // Tests that run scripts against the engine's objects ask for the
    // bridge's own behaviour class.
    ScriptBehaviours m_ScriptBehaviours = ScriptBehaviours::StandIn;
};
