// Blits and image filters on the OpenGL ES device over the real driver: the
// baked "Hidden/BlitCopy" copying one render texture into another, invalid
// and all-pass blits of a two-pass material, and a chain of three filters
// ping-ponging through the temporaries into the destination, each stage
// read back.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Pass 0 copies the source with a quarter of red added; pass 1 adds a
// quarter of green onto what is there.
constexpr const char* kAddShader = R"shader(Shader "Test/AddRedThenGreen" {
  Properties { _MainTex ("Base (RGB)", 2D) = "white" {} }
SubShader {
  Pass {
    ZTest Always Cull Off ZWrite Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
in highp vec2 uv;
out highp vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, uv) + vec4(0.25, 0.0, 0.0, 0.0);
}
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
in highp vec2 uv;
out highp vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, uv) + vec4(0.25, 0.0, 0.0, 0.0);
}
#endif
" }
    }
  }
  Pass {
    ZTest Always Cull Off ZWrite Off
    Blend One One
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
out highp vec4 fragColor;
void main() {
    fragColor = vec4(0.0, 0.25, 0.0, 0.0);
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
out highp vec4 fragColor;
void main() {
    fragColor = vec4(0.0, 0.25, 0.0, 0.0);
}
#endif
" }
    }
  }
}
Fallback Off
}
)shader";

// One quarter of red added to an 8-bit channel, as the target stores it.
int AddQuarter(int channel)
{
    return int(std::lround((float(channel) / 255.0f + 0.25f) * 255.0f));
}

class BlitOnMesa : public CameraOnMesa
{
protected:
    RenderTexture* MakeFilled(const float color[4])
    {
        RenderTexture* texture = MakeRenderTexture(16, 16);
        EXPECT_TRUE(RenderTexture::SetActive(texture));
        GraphicsHelper::Clear(kGfxClearAll, color, 1.0f, 0, Context());
        return texture;
    }
    static ShaderPassContext& Context() { return *GetGlobalShaderPassContext(); }
};

struct FilterStage
{
    Object* component;
    Object* source;
    Object* destination;
    std::vector<int> color;
};
std::vector<FilterStage>* s_Stages = nullptr;
Material* s_AddMaterial = nullptr;

// The texture's colour, or nothing when it is not one colour.
std::vector<int> ReadUniform(RenderTexture* texture)
{
    RenderTexture::SetActive(texture);
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    ImageReference image(width, height, width * 4, TextureFormat::RGBA32, pixels.data());
    if (!GetGfxDevice()->ReadbackImage(image, 0, 0, width, height, 0, 0))
        return {};
    for (std::size_t i = 4; i < pixels.size(); ++i)
    {
        if (pixels[i] != pixels[i % 4])
            return {};
    }
    return {pixels[0], pixels[1], pixels[2], pixels[3]};
}

// A filter that blits its source into its destination through pass 0 and
// records what it read, wrote and left there.
void AddRedFilter(Object* component, Object* source, Object* destination)
{
    auto* from = static_cast<RenderTexture*>(source);
    auto* to = static_cast<RenderTexture*>(destination);
    BlitWithMaterial(*GetGlobalShaderPassContext(), from, to, s_AddMaterial, 0, true, -1, Vector2f(1, 1),
                     Vector2f(0, 0));
    s_Stages->push_back({component, source, destination, ReadUniform(to)});
}
} // namespace

TEST_F(BlitOnMesa, BlitCopyCopiesTheSourceAndBadPassesDrawNothing)
{
    {
        ScopedLogCapture log;
        EXPECT_EQ(GetBlitCopyMaterial(), nullptr);
        EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!"));
    }
    ASSERT_TRUE(BakeFile("Internal-BlitCopy.shader")->IsSupported());
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetBlitCopyMaterial(), copy);

    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    RenderTexture* source = MakeFilled(orange);
    RenderTexture* destination = MakeFilled(blue);

    BlitWithMaterial(Context(), source, destination, copy, -1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    const std::vector<int> copied = UniformColor(destination);
    EXPECT_EQ(copied[0], 255);
    EXPECT_NEAR(copied[1], 128, 1);
    EXPECT_EQ(copied[2], 0);
    EXPECT_EQ(copied[3], 255);

    // A pass out of range on a two-pass material: the message with both
    // numbers, nothing drawn; all passes draw both.
    Shader* add = Bake(kAddShader);
    ASSERT_TRUE(add->IsSupported());
    Material* twoPass = Material::CreateMaterial(add, 0);
    ASSERT_EQ(twoPass->GetPassCount(), 2);
    RenderTexture* target = MakeFilled(blue);
    {
        ScopedLogCapture log;
        BlitWithMaterial(Context(), source, target, twoPass, 5, true, -1, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_TRUE(log.Contains("Invalid pass number (5) for Graphics.Blit (Material \"Test/AddRedThenGreen\" with "
                                 "2 passes)"));
    }
    EXPECT_EQ(UniformColor(target), (std::vector<int>{0, 0, 255, 255}));
    BlitWithMaterial(Context(), source, target, twoPass, -1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    const std::vector<int> both = UniformColor(target);
    EXPECT_EQ(both[0], 255);
    EXPECT_NEAR(both[1], AddQuarter(128), 1);
    EXPECT_EQ(both[2], 0);
}

TEST_F(BlitOnMesa, ThreeFiltersRunInComponentOrderThroughTheTemporaries)
{
    Shader* add = Bake(kAddShader);
    ASSERT_TRUE(add->IsSupported());
    s_AddMaterial = Material::CreateMaterial(add, 0);

    // Three components of one game object own the filters. The temporaries
    // take the size of the current camera's viewport.
    GameObject& effects = CreateGameObject("Effects", {"Transform", "Camera", "CanvasGroup", "CanvasRenderer"});
    ASSERT_EQ(effects.GetComponentCount(), 4u);
    GetRenderManager().SetCurrentCamera(effects.QueryComponent<Camera>());
    std::vector<Object*> components;
    for (int i = 1; i <= 3; ++i)
        components.push_back(effects.GetComponentPtrAtIndex(i));

    ImageFilters filters;
    // Added backwards, the middle one twice: they run once each, in their
    // order on the game object.
    for (int i : {2, 1, 0, 1})
        filters.AddImageFilter(ImageFilter{components[std::size_t(i)], &AddRedFilter, false, false});

    const int width = GetShellScreenWidth();
    const int height = GetShellScreenHeight();
    RenderTexture* destination = MakeRenderTexture(width, height);
    filters.Prepare(false, false, 1);
    RenderTexture* scene = filters.GetFirstTempTexture();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetDataWidth(), width);
    const float start[4] = {0.0f, 0.2f, 0.4f, 1.0f};
    RenderTexture::SetActive(scene);
    GraphicsHelper::Clear(kGfxClearAll, start, 1.0f, 0, Context());
    const std::vector<int> initial = UniformColor(scene);

    std::vector<FilterStage> stages;
    s_Stages = &stages;
    filters.DoRender(Context(), destination, false, false, false, false);
    s_Stages = nullptr;

    ASSERT_EQ(stages.size(), 3u);
    // S to T, T to S, S to the destination.
    Object* temporary = stages[0].destination;
    const std::vector<std::pair<Object*, Object*>> expectedFlow = {
        {scene, temporary}, {temporary, scene}, {scene, destination}};
    int red = initial[0];
    for (std::size_t i = 0; i < stages.size(); ++i)
    {
        EXPECT_EQ(stages[i].component, components[i]) << "stage " << i;
        EXPECT_EQ(stages[i].source, expectedFlow[i].first) << "stage " << i;
        EXPECT_EQ(stages[i].destination, expectedFlow[i].second) << "stage " << i;
        red = AddQuarter(red);
        ASSERT_EQ(stages[i].color.size(), 4u) << "stage " << i << " is not one colour";
        EXPECT_NEAR(stages[i].color[0], red, 1) << "stage " << i;
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(stages[i].color[std::size_t(c)], initial[std::size_t(c)]) << "stage " << i << " channel " << c;
    }
    EXPECT_NE(temporary, scene);
    EXPECT_NE(temporary, destination);
    EXPECT_EQ(filters.GetResultTexture(), destination);
    const std::vector<int> result = UniformColor(destination);
    EXPECT_NEAR(result[0], red, 1);
    s_AddMaterial = nullptr;
}
