// Render textures on the OpenGL ES device over the real driver: made the
// target, cleared through the clear helper, drawn into with the baked unlit
// colour shader and read back.

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
Shader* FindBuiltin(const char* name)
{
    const std::string wanted(name);
    if (wanted == "Internal-ErrorShader.shader")
        return s_ErrorShader;
    return wanted == "Internal-Clear.shader" ? s_ClearShader : nullptr;
}

class RenderTextureOnMesa : public ShadersOnMesa
{
protected:
    void SetUp() override
    {
        ShadersOnMesa::SetUp();
        if (IsSkipped())
            return;
        StartObjectModel(nullptr, CoreClasses::Engine, ShaderClasses::Engine);
        InstallShaderAssetHooks();
        m_Mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        SetBuiltinShaderFinder(&FindBuiltin);
        CreateRenderSurfaceRegistry();
        s_ErrorShader = Bake("Internal-ErrorShader.shader");
        s_ClearShader = Bake("Internal-Clear.shader");
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            RenderTexture::SetActive(nullptr);
            SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
            StopObjectModel();
            Shader::UnloadDefaultShader();
            SetBuiltinShaderFinder(nullptr);
            DestroyRenderSurfaceRegistry();
            s_ErrorShader = s_ClearShader = nullptr;
        }
        ShadersOnMesa::TearDown();
    }

    Shader* Bake(const char* file)
    {
        std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        BakedShader baked;
        std::string reason;
        EXPECT_TRUE(BakeShaderSource(text.str(), baked, &reason)) << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        m_Mapper->AddShader(shader, shader->GetParsedName());
        return shader;
    }

    std::vector<std::uint8_t> Read(int width, int height)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0);
        ImageReference image(width, height, width * 4, TextureFormat::RGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        return pixels;
    }

    ScriptMapper* m_Mapper = nullptr;
};
} // namespace

TEST_F(RenderTextureOnMesa, ATextureMadeActiveIsClearedDrawnIntoAndReadBack)
{
    Shader* unlit = Bake("Unlit-Color.shader");
    ASSERT_TRUE(unlit->IsSupported());
    ASSERT_NE(nullptr, GetClearShader());

    auto* texture = ProduceObject<RenderTexture>();
    texture->SetWidth(32);
    texture->SetHeight(16);
    texture->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(texture, RenderTexture::GetActive());

    ShaderPassContext context(kMemShader);
    const float clearColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    GraphicsHelper::Clear(kGfxClearAll, clearColor, 1.0f, 0, context);

    // The left half in the material's colour.
    device->SetViewport(RectInt{0, 0, 16, 16});
    ShaderPropertySheet material(kMemShader);
    material.SetVector(ShaderPropertyID::Lookup("_Color"), Vector4f(1.0f, 0.5f, 0.0f, 1.0f), 0);
    {
        DeviceMatricesState saved(*device);
        SetPixelSpaceMatrices(0, *device, -1.0f, 100.0f);
        Quillmark::Pass& pass = *unlit->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
        pass.GetState().CreateDeviceStates(0, &material, &context.properties);
        const ChannelAssignments* channels = ApplyPassPrograms(pass, 0, &material, context, unlit, nullptr, nullptr);
        ASSERT_NE(nullptr, channels);
        device->SetForceCullMode(0);
        GraphicsHelper::DrawQuad(*device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        device->SetForceCullMode(-1);
    }
    device->SetViewport(RectInt{0, 0, 32, 16});

    const std::vector<std::uint8_t> pixels = Read(32, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const std::uint8_t* pixel = &pixels[(std::size_t(y) * 32 + x) * 4];
            const int expected[4] = {x < 16 ? 255 : 0, x < 16 ? 128 : 0, x < 16 ? 0 : 255, 255};
            for (int c = 0; c < 4; ++c)
                wrong += std::abs(int(pixel[c]) - expected[c]) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(0, wrong) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2])
                        << ", last " << int(pixels[pixels.size() - 4]) << " " << int(pixels[pixels.size() - 3])
                        << " " << int(pixels[pixels.size() - 2]);

    ScopedLogCapture log;
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}
