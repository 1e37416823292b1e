// Render textures on the OpenGL ES device over the real driver: made the
// target, cleared through the clear helper, drawn into with the baked unlit
// colour shader and read back; grab passes copying the target into pooled
// render textures that a later pass reads.

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Kept at file scope because FindBuiltin is installed as a plain function pointer and has no
// fixture to ask.
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
// Answers for the two built-in names the fixture bakes and gives null for the rest. Until SetUp
// has baked a shader its pointer is null as well, so a lookup during baking finds nothing.
Shader* FindBuiltin(const char* name)
{
    const std::string wanted(name);
    if (wanted == "Internal-ErrorShader.shader")
        return s_ErrorShader;
    return wanted == "Internal-Clear.shader" ? s_ClearShader : nullptr;
}

// Adds the object model, a shader mapper and the render surface registry to the shader fixture, so
// that render textures can be produced as objects and cleared with the real clear shader.
class RenderTextureOnMesa : public ShadersOnMesa
{
protected:
    void SetUp() override
    {
        ShadersOnMesa::SetUp();
        // When the base class skips the test, nothing below is started; TearDown asks the same
        // question so that it does not stop what was not begun.
        if (IsSkipped())
            return;
        // The object model comes first because the mapper and the shaders below are produced
        // through it. The mapper in turn must exist before Bake, which adds its shader to it.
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
            // The active texture is let go first, while the object model and the surface registry
            // are still there.
            RenderTexture::SetActive(nullptr);
            SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
            StopObjectModel();
            Shader::UnloadDefaultShader();
            SetBuiltinShaderFinder(nullptr);
            DestroyRenderSurfaceRegistry();
            // Cleared so that no pointer to a shader of this test is left for the next one to
            // find.
            s_ErrorShader = s_ClearShader = nullptr;
        }
        ShadersOnMesa::TearDown();
    }

    // Takes a shader source from file to usable object: read, bake, store into a Shader, finish
    // its load and register it with the mapper.
    Shader* Bake(const char* file)
    {
        std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        BakedShader baked;
        std::string reason;
        // A failed bake is reported with its reason but does not stop the function, so callers
        // still receive a shader object. The first test checks IsSupported before it draws.
        EXPECT_TRUE(BakeShaderSource(text.str(), baked, &reason)) << reason;
        auto* shader = ProduceObject<Shader>();
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        // The shader is registered under the name parsed from its source, which need not be the
        // file name passed in.
        m_Mapper->AddShader(shader, shader->GetParsedName());
        return shader;
    }

    // Reads the current target into tightly packed RGBA, so pixel (x, y) starts at (y x width + x)
    // x 4. The image reference wraps the vector's memory, and the readback lands directly in the
    // returned bytes.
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
    // Without a clear shader the helper's quad path would have nothing to draw with, so the test
    // stops here if the finder did not deliver one.
    ASSERT_NE(nullptr, GetClearShader());

    auto* texture = ProduceObject<RenderTexture>();
    // Size is set before FinishLoad and activation, since settings are meant to be fixed once the
    // surfaces exist.
    texture->SetWidth(32);
    texture->SetHeight(16);
    texture->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(texture, RenderTexture::GetActive());

    ShaderPassContext context(kMemShader);
    const float clearColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Everything becomes blue first. The right half is not touched again, so it proves the clear,
    // while the left half proves the draw on top.
    GraphicsHelper::Clear(kGfxClearAll, clearColor, 1.0f, 0, context);

    // The left half in the material's colour.
    device->SetViewport(RectInt{0, 0, 16, 16});
    ShaderPropertySheet material(kMemShader);
    material.SetVector(ShaderPropertyID::Lookup("_Color"), Vector4f(1.0f, 0.5f, 0.0f, 1.0f), 0);
    {
        DeviceMatricesState saved(*device);
        SetPixelSpaceMatrices(0, *device, -1.0f, 100.0f);
        Quillmark::Pass& pass = *unlit->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
        // The pass's device states are built from the material's properties before the programs
        // are applied.
        pass.GetState().CreateDeviceStates(0, &material, &context.properties);
        const ChannelAssignments* channels = ApplyPassPrograms(pass, 0, &material, context, unlit, nullptr, nullptr);
        ASSERT_NE(nullptr, channels);
        // The cull override is in force just for this quad and is set back to -1 right after, so
        // that later draws follow their own pass state.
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
            // The material's green 0.5 is 127.5 of 255, so 128 is expected and the tolerance of 1
            // accepts 127 too.
            const int expected[4] = {x < 16 ? 255 : 0, x < 16 ? 128 : 0, x < 16 ? 0 : 255, 255};
            // Deviating channels are counted over all 32 x 16 x 4 = 2048 values and reported once,
            // which keeps a wrong picture from printing thousands of failures.
            for (int c = 0; c < 4; ++c)
                wrong += std::abs(int(pixel[c]) - expected[c]) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(0, wrong) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2])
                        << ", last " << int(pixels[pixels.size() - 4]) << " " << int(pixels[pixels.size() - 3])
                        << " " << int(pixels[pixels.size() - 2]);

    ScopedLogCapture log;
    // Releasing the active texture is allowed: it logs a message and leaves no texture active.
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

namespace
{
// Clip-space positions; the grabbed target is read where the fragment lies.
constexpr const char* kComplementProgram =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\n"
    "out highp vec2 uv;\n"
    "void main() { gl_Position = in_POSITION0; uv = in_POSITION0.xy * 0.5 + 0.5; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _GrabTexture;\n"
    "in highp vec2 uv;\n"
    "out highp vec4 c;\n"
    "void main() { c = vec4(1.0 - texture(_GrabTexture, uv).rgb, 1.0); }\n"
    "#endif\n";

// Reports a rendering camera whose rectangle has the size of the 32x16 target the test below uses.
class FixedCamera : public RenderCamera
{
public:
    Rectf GetPixelRect() const override { return Rectf(0.0f, 0.0f, 32.0f, 16.0f); }
    bool IsRendering() const override { return true; }
};

// One pass writing 1 - the grabbed colour, opaque, without depth.
Quillmark::Pass* MakeComplementPass(ShaderPassContext& context)
{
    // The fields are filled in before CreateDeviceStates, which turns them into device objects; a
    // change made after that call would not be in those objects. The caller releases the returned
    // pass.
    Quillmark::Pass* pass = MakeGlslPass(kComplementProgram);
    Quillmark::PassState& state = pass->GetState();
    state.blend[Quillmark::PassState::kSrcFactor] = 1.0f;
    state.blend[Quillmark::PassState::kSrcFactorAlpha] = 1.0f;
    // 15 has the four low bits set, one for each colour channel, so alpha is written too.
    state.blend[Quillmark::PassState::kColorMask] = 15.0f;
    state.depthFunc = 8.0f;
    state.depthWrite = 0.0f;
    state.cullMode = 0.0f;
    state.CreateDeviceStates(0, &context.properties, &context.properties);
    return pass;
}
} // namespace

TEST_F(RenderTextureOnMesa, AGrabPassLetsALaterPassTurnTheTargetIntoItsComplement)
{
    ASSERT_NE(nullptr, GetRenderBufferManager());
    auto* target = ProduceObject<RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(16);
    target->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float clearColor[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, clearColor, 1.0f, 0);
    FixedCamera camera;
    // The manager is given the address of a local, so it must be taken out again before this test
    // ends.
    GetRenderManager().SetRenderCameraStandIn(&camera);

    ShaderPassContext context(kMemShader);
    auto* grab = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kGrab));
    Quillmark::Pass* complement = MakeComplementPass(context);
    // The order matters: the grab pass copies the cleared target first, and the complement pass
    // then samples that copy. The other way round the complement would be set up before there was
    // a picture to read.
    ApplyPassPrograms(*grab, 0, nullptr, context, nullptr, nullptr, nullptr);
    const ChannelAssignments* channels = ApplyPassPrograms(*complement, 0, nullptr, context, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, channels);

    DrawClipSpaceQuad(*device, channels, false);

    const std::vector<std::uint8_t> pixels = Read(32, 16);
    int expected[4];
    // 0.2, 0.6 and 1.0 are stored as 51, 153 and 255, so the complements are 204, 102 and 0. Alpha
    // is written as 1 by the shader and is therefore not inverted.
    for (int c = 0; c < 3; ++c)
        expected[c] = 255 - int(std::lround(clearColor[c] * 255.0f));
    expected[3] = 255;
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        wrong += std::abs(int(pixels[i]) - expected[i % 4]) > 1 ? 1 : 0;
    EXPECT_EQ(0, wrong) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2])
                        << ", expected " << expected[0] << " " << expected[1] << " " << expected[2];

    // Collected draws: the default texture is copied at each grab pass, a
    // named one once per camera.
    auto* named = Quillmark::NewShaderRecord<Quillmark::Pass>(int(Quillmark::Pass::kGrab));
    // Giving the pass a texture name is what separates it from the default grab above.
    named->m_GrabTextureName = ShaderPropertyID::Lookup("_NamedGrab");
    GrabRecordMap records;
    ASSERT_TRUE(PrepareGrabPass(records, *grab));
    ASSERT_TRUE(PrepareGrabPass(records, *named));
    // The counter already includes the grab made earlier in this test, so the difference is what
    // is compared.
    const std::uint32_t before = device->GetFrameStats().counters.grabs;
    for (int i = 0; i < 2; ++i)
    {
        ApplyPassPrograms(*grab, 0, nullptr, context, nullptr, &records, nullptr);
        ApplyPassPrograms(*named, 0, nullptr, context, nullptr, &records, nullptr);
    }
    // Two rounds cost two copies for the default pass and one for the named pass, whose second use
    // finds its texture already filled: 2 + 1 = 3.
    EXPECT_EQ(3u, device->GetFrameStats().counters.grabs - before);
    DestroyGrabRecordMap(&records);

    // Back to the pool when the camera is done.
    const int taken = GetRenderBufferManager()->GetTakenCount();
    ReleaseGrabTextures();
    // The grab passes were applied five times in all, yet just two textures go back, one for the
    // default name and one for the named grab.
    EXPECT_EQ(taken - 2, GetRenderBufferManager()->GetTakenCount());
    // Detaches the camera before it goes out of scope.
    GetRenderManager().SetRenderCameraStandIn(nullptr);
    grab->Release();
    named->Release();
    complement->Release();
}
