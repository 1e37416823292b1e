// The rendering script classes against the engine's own internal calls and
// objects, drawn on the OpenGL ES device over the real driver: a script
// builds a mesh, a material, a texture and a camera, and the frame read back
// is compared with an image worked out here. Beside it, the values scripts
// read back through the real natives (material, renderer, mesh, texture).

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraOnMesaFixture.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/Texture2D.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/TestTempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;

    class EngineCallsEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            SetScriptingInternalCallRegistration(&RegisterEngineInternalCalls);
            static const char* const kArguments[] = {"EngineApiRenderingOnMesaTests"};
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineCallsEnvironment);

    // The texture times the vertex colour, drawn from both sides.
    constexpr const char* kTintedShader = R"shader(Shader "Test/Tinted" {
  Properties { _MainTex ("Texture", 2D) = "white" {} }
SubShader {
  Tags { "Queue" = "Geometry+7" }
  Pass {
    ZTest LEqual Cull Off
    Program "vp" {
      SubProgram "gles3 " { Bind "vertex" Vertex Bind "color" Color Bind "texcoord" TexCoord "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv) * tint; }
#endif
" }
    }
    Program "fp" {
      SubProgram "gles3 " { "#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 tint;
out highp vec2 uv;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in lowp vec4 tint;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv) * tint; }
#endif
" }
    }
  }
}
Fallback Off
}
)shader";

    Scripting::StringRef Text(const char* text) { return Scripting::NewString(text); }

    std::int32_t s_PreRenders = 0;
    void CountPreRender(Ref<Script::Camera>) { ++s_PreRenders; }
    void ThrowAfterRender(Ref<Script::Camera>) { ThrowScriptingNullReference(); }

    class RenderingOnMesa : public CameraOnMesa
    {
    protected:
        RenderingOnMesa() { m_ScriptBehaviours = ScriptBehaviours::Engine; }

        void SetUp() override
        {
            CameraOnMesa::SetUp();
            if (IsSkipped())
                return;
            if (GetLightManager() == nullptr)
            {
                InitializeLightManager();
                m_MadeLightManager = true;
            }
            // The engine's mesh in place of the object model's stand-in.
            RTTI* record = FindRTTIByClassID(::Mesh::kClassID);
            record->factory = &ObjectClass<::Mesh>::Produce;
            record->size = static_cast<int>(sizeof(::Mesh));
            m_Manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
            ASSERT_NE(m_Manager, nullptr);
            SetGlobalManager(ManagerContext::kMonoManager, m_Manager);
            m_Manager->SetAssemblyNames({"OrvanEngine.dll"});
            m_Manager->FinishLoad(AwakeFromLoadMode(0));
            s_PreRenders = 0;
        }
        void TearDown() override
        {
            Script::Camera::onPreCull = nullptr;
            Script::Camera::onPreRender = nullptr;
            Script::Camera::onPostRender = nullptr;
            CameraOnMesa::TearDown();
            if (m_MadeLightManager)
                CleanupLightManager();
        }

        // Every camera into the back buffer, read back.
        FrameImage RenderFrame()
        {
            device->BeginFrame();
            RenderTexture::SetActive(nullptr);
            device->SetViewport(RectInt{0, 0, GetShellScreenWidth(), GetShellScreenHeight()});
            const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            device->Clear(kGfxClearAll, grey, 1.0f, 0);
            // As the player loop does: renderers made since the last frame
            // join the scene first.
            ProcessPendingRenderers(true);
            GetRenderManager().RenderCameras(0);
            device->FinishRendering();
            FrameImage screen = ReadShellBackBuffer();
            device->EndFrame();
            return screen;
        }

        MonoManager* m_Manager = nullptr;
        bool m_MadeLightManager = false;
    };

    // Which side of the edge a to b the point lies, in units of distance.
    float EdgeDistance(float ax, float ay, float bx, float by, float px, float py)
    {
        const float ex = bx - ax, ey = by - ay;
        return ((px - ax) * ey - (py - ay) * ex) / std::sqrt(ex * ex + ey * ey);
    }
}

// The whole path a script takes to put a textured, coloured triangle on
// screen, through the engine's own bindings; the handler combined twice
// into the pre-render slot is called twice for the one camera.
TEST_F(RenderingOnMesa, AScriptBuiltTriangleShowsInTheFrame)
{
    ASSERT_EQ(GetShellScreenWidth(), 64);
    ASSERT_EQ(GetShellScreenHeight(), 48);
    Bake(kTintedShader);

    // The triangle's corners, in units from the camera's axis.
    const float corners[3][2] = {{-0.5f, -0.5f}, {0.75f, -0.5f}, {-0.5f, 0.75f}};
    const Ref<Script::Mesh> mesh = Script::Mesh::New();
    const auto vertices = Scripting::NewList<Script::Vector3>(8);
    for (const auto& corner : corners)
        vertices->Add(Script::Vector3(corner[0], corner[1], 0.0f));
    ASSERT_EQ(vertices->Count(), 3);
    mesh->SetVertices(vertices);
    auto uvs = Scripting::ArrayRef<Script::Vector2>::New(3);
    uvs[1] = Script::Vector2(1.0f, 0.0f);
    uvs[2] = Script::Vector2(0.0f, 1.0f);
    mesh->set_uv(uvs);
    auto colors = Scripting::ArrayRef<Script::Color32>::New(3);
    for (std::int32_t i = 0; i < 3; ++i)
        colors[i] = Script::Color32{255, 128, 255, 255};
    mesh->set_colors32(colors);
    auto triangles = Scripting::ArrayRef<std::int32_t>::New(3);
    triangles[1] = 1;
    triangles[2] = 2;
    mesh->set_triangles(triangles);
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    EXPECT_EQ(mesh->get_vertices().Length(), 3);

    const Ref<Script::Shader> shader = Script::Shader::Find(Text("Test/Tinted"));
    ASSERT_NE(shader, nullptr);
    const Ref<Script::Material> material = Script::Material::New(shader);
    const Ref<Script::Texture2D> texture = Script::Texture2D::New(4, 4);
    auto pixels = Scripting::ArrayRef<Script::Color>::New(16);
    for (std::int32_t i = 0; i < 16; ++i)
        pixels[i] = Script::Color(1.0f, 1.0f, 0.0f, 1.0f);
    texture->SetPixels(pixels);
    texture->Apply();
    material->set_mainTexture(texture);

    const Ref<Script::GameObject> shape = Script::GameObject::New(Text("Triangle"));
    shape->get_transform()->set_position(Script::Vector3(0.0f, 0.0f, 5.0f));
    shape->AddComponent<Script::MeshFilter>()->set_mesh(mesh);
    auto materials = Scripting::ArrayRef<Ref<Script::Material>>::New(1);
    materials[0] = material;
    shape->AddComponent<Script::MeshRenderer>()->set_sharedMaterials(materials);

    const Ref<Script::Camera> camera = Script::GameObject::New(Text("Camera"))->AddComponent<Script::Camera>();
    ASSERT_NE(camera, nullptr);
    camera->set_orthographic(true);
    camera->set_orthographicSize(1.0f);
    camera->set_clearFlags(2);
    camera->set_backgroundColor(Script::Color(0.0f, 0.0f, 0.0f, 1.0f));
    const auto handler = Scripting::NewStaticDelegate<Script::Camera::CameraCallback, &CountPreRender>();
    Script::Camera::onPreRender = Scripting::Combine(Scripting::Combine(Script::Camera::onPreRender, handler), handler);

    // A handler's exception is logged and the frame still completes.
    Script::Camera::onPostRender = Scripting::NewStaticDelegate<Script::Camera::CameraCallback, &ThrowAfterRender>();

    ScopedLogCapture log;
    const FrameImage screen = RenderFrame();
    EXPECT_EQ(s_PreRenders, 2);
    const auto entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeManagedException);
    EXPECT_EQ(entries[0].instanceID, camera->GetInstanceID()) << "logged against the camera";

    // 24 pixels to the unit; pixels whose centre lies within one pixel of
    // an edge are left out, as rasterisation rules decide them.
    const FrameImage read = [&] {
        const std::string path = TestTempDir() + "/script-triangle.png";
        FrameImage image;
        EXPECT_TRUE(WritePNG(path, screen) && ReadPNG(path, image));
        return image;
    }();
    ASSERT_EQ(read.width, 64);
    ASSERT_EQ(read.height, 48);
    int inside = 0, wrong = 0;
    std::string where;
    for (int row = 0; row < 48; ++row)
    {
        for (int x = 0; x < 64; ++x)
        {
            const int y = 47 - row;
            const float px = (float(x) + 0.5f - 32.0f) / 24.0f, py = (float(y) + 0.5f - 24.0f) / 24.0f;
            float nearest = 1e9f;
            bool in = true;
            for (int e = 0; e < 3; ++e)
            {
                const auto& a = corners[e];
                const auto& b = corners[(e + 1) % 3];
                // Counter-clockwise corners: inside is to the left of each edge.
                const float d = -EdgeDistance(a[0], a[1], b[0], b[1], px, py);
                in = in && d > 0.0f;
                nearest = std::min(nearest, std::fabs(d));
            }
            if (nearest < 1.0f / 24.0f)
                continue;
            inside += in ? 1 : 0;
            const int want[3] = {in ? 255 : 0, in ? 128 : 0, 0};
            for (int c = 0; c < 3; ++c)
            {
                const int got = read.rgba[std::size_t((row * 64 + x) * 4 + c)];
                if (std::abs(got - want[c]) > 2 && wrong++ == 0)
                    where = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                            " got " + std::to_string(got) + " want " + std::to_string(want[c]);
            }
        }
    }
    EXPECT_GT(inside, 300) << "the triangle covers about 450 pixels";
    EXPECT_EQ(wrong, 0) << where;
}

// The mesh accessors' checks as the engine answers them: empty arrays for a
// new mesh and an absent channel, the native messages for an unreadable mesh
// and for sub-mesh numbers out of range, and a texture-coordinate set out of
// range logged without raising.
TEST_F(RenderingOnMesa, MeshChecksAgainstTheEngine)
{
    const Ref<Script::Mesh> mesh = Script::Mesh::New();
    const Scripting::ArrayRef<Script::Vector3> none = mesh->get_vertices();
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none.Length(), 0);

    auto vertices = Scripting::ArrayRef<Script::Vector3>::New(3);
    vertices[1] = Script::Vector3(1.0f, 0.0f, 0.0f);
    vertices[2] = Script::Vector3(0.0f, 1.0f, 0.0f);
    mesh->set_vertices(vertices);
    auto triangles = Scripting::ArrayRef<std::int32_t>::New(3);
    triangles[1] = 1;
    triangles[2] = 2;
    mesh->set_triangles(triangles);
    EXPECT_EQ(mesh->get_vertices().Length(), 3);
    EXPECT_EQ(mesh->get_uv2().Length(), 0);
    EXPECT_EQ(mesh->GetIndices(0).Length(), 3);

    ::Mesh* native = ResolveScriptingArgument<::Mesh>(mesh.Get());
    ASSERT_NE(native, nullptr);
    native->SetName("rock");
    native->SetSubMeshCount(2, false);
    const auto list = Scripting::NewList<std::int32_t>(3);
    for (std::int32_t i = 0; i < 3; ++i)
        list->Add(i);
    {
        ScopedLogCapture log;
        mesh->SetTriangles(list, 2);
        EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh index is out of bounds."));
        EXPECT_EQ(mesh->GetIndices(-1).Length(), 0);
        EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
        EXPECT_EQ(log.GetMessages().size(), 2u);
    }
    {
        ScopedLogCapture log;
        EXPECT_NO_THROW(mesh->SetTexCoords(4, Scripting::NewList<Script::Vector2>(3)));
        EXPECT_EQ(log.GetMessages().size(), 1u);
    }
    {
        native->SetIsReadable(false);
        ScopedLogCapture log;
        const Scripting::ArrayRef<Script::Vector3> hidden = mesh->get_vertices();
        ASSERT_FALSE(hidden.IsNull());
        EXPECT_EQ(hidden.Length(), 0);
        EXPECT_TRUE(log.Contains("Not allowed to access vertices on mesh 'rock'"));
    }
}

// A material's values as the engine keeps them: a vector as the colour, an
// integer as the nearest float, the texture offset beside the scale, the
// shader's queue back after -1, and a keyword listed once.
TEST_F(RenderingOnMesa, MaterialValuesAgainstTheEngine)
{
    Bake(kTintedShader);
    const Ref<Script::Material> material = Script::Material::New(Script::Shader::Find(Text("Test/Tinted")));
    ASSERT_NE(material, nullptr);
    ::Material* native = ResolveScriptingArgument<::Material>(material.Get());
    ASSERT_NE(native, nullptr);

    material->SetVector(Text("_Tint"), Script::Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    const Script::Color tint = material->GetColor(Text("_Tint"));
    EXPECT_EQ((std::vector<float>{tint.r, tint.g, tint.b, tint.a}), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));

    material->SetInt(Text("_Count"), 16777217);
    EXPECT_EQ(native->GetFloat(ShaderPropertyID::Lookup("_Count")), 16777216.0f);

    material->set_mainTextureScale(Script::Vector2(2.0f, 3.0f));
    material->set_mainTextureOffset(Script::Vector2(0.5f, 0.25f));
    const Vector4f pair = native->GetTextureScaleAndOffset(ShaderPropertyID::Lookup("_MainTex"));
    EXPECT_EQ((std::vector<float>{pair.x, pair.y, pair.z, pair.w}), (std::vector<float>{2.0f, 3.0f, 0.5f, 0.25f}));

    EXPECT_EQ(material->get_renderQueue(), 2007);
    material->set_renderQueue(2450);
    EXPECT_EQ(material->get_renderQueue(), 2450);
    material->set_renderQueue(-1);
    EXPECT_EQ(material->get_renderQueue(), 2007);

    material->EnableKeyword(Text("GLOW_ON"));
    material->EnableKeyword(Text("GLOW_ON"));
    const Scripting::ArrayRef<Scripting::StringRef> keywords = material->get_shaderKeywords();
    ASSERT_EQ(keywords.Length(), 1);
    EXPECT_EQ(ScriptingStringToUTF8(keywords[0].Get()), "GLOW_ON");
}

// SetPixels at mip level 3 of a 4 x 16 texture fills that level's 1 x 2
// block and leaves the level above alone.
TEST_F(RenderingOnMesa, SetPixelsAtAMipLevelWritesThatLevelsBlock)
{
    const Ref<Script::Texture2D> texture = Script::Texture2D::New(4, 16);
    ::Texture2D* native = ResolveScriptingArgument<::Texture2D>(texture.Get());
    ASSERT_NE(native, nullptr);
    ASSERT_GE(native->GetMipmapCount(), 4);
    std::vector<ColorRGBAf> before(4);
    ASSERT_TRUE(native->GetPixels(0, 0, 1, 4, 2, before.data(), 0));

    auto colors = Scripting::ArrayRef<Script::Color>::New(2);
    colors[0] = Script::Color(1.0f, 0.0f, 0.0f, 1.0f);
    colors[1] = Script::Color(0.0f, 0.0f, 1.0f, 1.0f);
    texture->SetPixels(colors, 3);

    std::vector<ColorRGBAf> block(2);
    ASSERT_TRUE(native->GetPixels(0, 0, 1, 2, 3, block.data(), 0));
    EXPECT_EQ(block[0], ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(block[1], ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    std::vector<ColorRGBAf> after(4);
    ASSERT_TRUE(native->GetPixels(0, 0, 1, 4, 2, after.data(), 0));
    EXPECT_EQ(after, before);
}
