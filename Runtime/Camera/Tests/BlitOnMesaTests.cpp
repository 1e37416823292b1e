// Blits on the OpenGL ES device over the real driver: the baked
// "Hidden/BlitCopy" copying one render texture into another, read back, and
// an invalid pass drawing nothing.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Material.h"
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

class BlitOnMesa : public ShadersOnMesa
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
        InitializeImageFilters();
        s_ErrorShader = Bake("Internal-ErrorShader.shader");
        s_ClearShader = Bake("Internal-Clear.shader");
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            CleanupImageFilters();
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

    RenderTexture* MakeFilled(const float color[4])
    {
        auto* texture = ProduceObject<RenderTexture>();
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->FinishLoad(AwakeFromLoadMode::Default);
        EXPECT_TRUE(RenderTexture::SetActive(texture));
        GraphicsHelper::Clear(kGfxClearAll, color, 1.0f, 0, m_Context);
        return texture;
    }

    // The first pixel of the texture, read back.
    std::vector<int> FirstPixel(RenderTexture* texture)
    {
        RenderTexture::SetActive(texture);
        std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
        ImageReference image(16, 16, 16 * 4, TextureFormat::RGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, 16, 16, 0, 0));
        int mismatched = 0;
        for (std::size_t i = 4; i < pixels.size(); ++i)
            mismatched += pixels[i] != pixels[i % 4] ? 1 : 0;
        EXPECT_EQ(mismatched, 0) << "the texture is not one colour";
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }

    ScriptMapper* m_Mapper = nullptr;
    ShaderPassContext m_Context{kMemShader};
};
} // namespace

TEST_F(BlitOnMesa, BlitCopyCopiesTheSourceAndABadPassDrawsNothing)
{
    {
        ScopedLogCapture log;
        EXPECT_EQ(GetBlitCopyMaterial(), nullptr);
        EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!"));
    }
    ASSERT_TRUE(Bake("Internal-BlitCopy.shader")->IsSupported());
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetBlitCopyMaterial(), copy);

    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    RenderTexture* source = MakeFilled(orange);
    RenderTexture* destination = MakeFilled(blue);

    {
        ScopedLogCapture log;
        BlitWithMaterial(m_Context, source, destination, copy, 5, true, -1, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_TRUE(log.Contains("Invalid pass number (5) for Graphics.Blit (Material"));
        EXPECT_TRUE(log.Contains("with 1 passes)"));
    }
    EXPECT_EQ(FirstPixel(destination), (std::vector<int>{0, 0, 255, 255}));

    BlitWithMaterial(m_Context, source, destination, copy, -1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    const std::vector<int> copied = FirstPixel(destination);
    EXPECT_EQ(copied[0], 255);
    EXPECT_NEAR(copied[1], 128, 1);
    EXPECT_EQ(copied[2], 0);
    EXPECT_EQ(copied[3], 255);
}
