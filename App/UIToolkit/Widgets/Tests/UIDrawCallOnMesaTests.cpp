// Draw calls on the real driver: a hand-set panel's draw call is fed quads
// through its lists and rendered. What the script side handed the engine
// (the mesh arrays, the shader it chose, the clip vectors it set) is built
// into the engine's mesh and material with the toolkit's baked shaders and
// drawn; the read-back pixels are compared with an image computed here.
//
// The widgets sample no texture (the unit is empty, so it reads black with
// alpha 1) and the target is cleared to white: a pixel's red channel is
// then 255 x (1 - alpha x clip factor), which shows the alpha and the soft
// clip falloff exactly.

#include "App/UIToolkit/Widgets/Tests/FakeEngine.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using Scripting::Ref;
    namespace Script = OrvanEngine;

    constexpr int kWidth = 64;
    constexpr int kHeight = 48;

    ::Shader* s_ErrorShader = nullptr;
    ::Shader* FindErrorShader(const char* name)
    {
        return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShader : nullptr;
    }

    std::string ReadSource(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What the draw call handed the engine, read back from the stand-ins.
    struct Upload
    {
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colors;
        std::vector<float> uvs;
        std::vector<std::uint16_t> indices;
        std::string shader;
        std::map<std::string, ColorRGBAf> vectors;
    };

    Upload ReadUpload(const Ref<UIDrawCall>& dc)
    {
        Upload upload;
        FakeEngine::Record& mesh = FakeEngine::Get(dc->mMesh.Get());
        const Scripting::ArrayRef<Script::Vector3> vertices(mesh.channels.at(0));
        const Scripting::ArrayRef<Script::Color32> colors(mesh.channels.at(2));
        const Scripting::ArrayRef<Script::Vector2> uvs(mesh.channels.at(3));
        for (std::int32_t i = 0; i < mesh.channelCounts.at(0); ++i)
        {
            upload.positions.push_back(Vector3f(vertices[i].x, vertices[i].y, vertices[i].z));
            upload.colors.push_back(ColorRGBA32{colors[i].r, colors[i].g, colors[i].b, colors[i].a});
            upload.uvs.push_back(uvs[i].x);
            upload.uvs.push_back(uvs[i].y);
        }
        const Scripting::ArrayRef<std::int32_t> triangles(mesh.triangles);
        for (std::int32_t i = 0; i < triangles.Length(); ++i)
            upload.indices.push_back(std::uint16_t(triangles[i]));
        const FakeEngine::Record& material = FakeEngine::Get(dc->get_dynamicMaterial().Get());
        upload.shader = FakeEngine::At(material.shader).name;
        for (const auto& [name, id] : FakeEngine::GetWorld().propertyIds)
        {
            const auto it = material.vectors.find(id);
            if (it != material.vectors.end())
                upload.vectors[name] = ColorRGBAf(it->second.r, it->second.g, it->second.b, it->second.a);
        }
        return upload;
    }

    // A soft clip region in panel pixels: centre, half size, softness.
    struct Region
    {
        float cx, cy, hw, hh, sx, sy;
    };

    // The factor the shaders apply at a pixel centre: the nearest soft edge
    // of any region, 0..1.
    float ClipFactor(const std::vector<Region>& regions, float x, float y)
    {
        float f = 1.0f;
        for (const Region& r : regions)
        {
            const float ex = (r.hw - std::fabs(x - r.cx)) / (r.sx > 0.0f ? r.sx : r.hw / 1000.0f);
            const float ey = (r.hh - std::fabs(y - r.cy)) / (r.sy > 0.0f ? r.sy : r.hh / 1000.0f);
            f = std::min(f, std::min(ex, ey));
        }
        return std::clamp(f, 0.0f, 1.0f);
    }

    class UIDrawCallOnMesa : public ShadersOnMesa
    {
    protected:
        void SetUp() override
        {
            ShadersOnMesa::SetUp();
            if (IsSkipped())
                return;
            UIDrawCall::ResetStatics();
            FakeEngine::Reset();
            StartObjectModel(nullptr, CoreClasses::Engine, ShaderClasses::Engine);
            InstallShaderAssetHooks();
            m_Mapper = ProduceObject<ScriptMapper>();
            SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
            SetBuiltinShaderFinder(&FindErrorShader);
            s_ErrorShader = Bake(std::filesystem::path(ORVAN_SHADER_SOURCES) / "Internal-ErrorShader.shader");
            // The toolkit's shaders, and the same names in the stand-in
            // engine so the draw call finds its variants.
            for (const auto& entry : std::filesystem::directory_iterator(ORVAN_SHADER_SOURCES))
            {
                if (entry.path().filename().string().starts_with("Loom-"))
                {
                    ::Shader* shader = Bake(entry.path());
                    ASSERT_NE(shader, nullptr) << entry.path();
                    m_ShaderNames.push_back(shader->GetParsedName());
                }
            }
            RTTI* record = FindRTTIByClassID(::Mesh::kClassID);
            record->factory = &ObjectClass<::Mesh>::Produce;
            record->size = static_cast<int>(sizeof(::Mesh));
            NewScene();
        }

        // An empty script world that knows the toolkit's shaders.
        void NewScene()
        {
            UIDrawCall::ResetStatics();
            FakeEngine::Reset();
            for (const std::string& name : m_ShaderNames)
                FakeEngine::AddShader(name);
        }
        void TearDown() override
        {
            if (!IsSkipped())
            {
                SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
                StopObjectModel();
                ::Shader::UnloadDefaultShader();
                SetBuiltinShaderFinder(nullptr);
                s_ErrorShader = nullptr;
                UIDrawCall::ResetStatics();
                FakeEngine::Reset();
            }
            ShadersOnMesa::TearDown();
        }

        ::Shader* Bake(const std::filesystem::path& file)
        {
            BakedShader baked;
            std::string reason;
            EXPECT_TRUE(BakeShaderSource(ReadSource(file), baked, &reason)) << file << ": " << reason;
            auto* shader = ProduceObject<::Shader>();
            StoreBakedShader(baked, *shader);
            shader->FinishLoad(AwakeFromLoadMode::Default);
            m_Mapper->AddShader(shader, shader->GetParsedName());
            return shader;
        }

        static Ref<UIPanel> MakePanel(const Region* clip, Ref<UIPanel> parent)
        {
            Ref<Script::GameObject> go = Script::GameObject::New(Scripting::NewString("Panel"));
            Ref<UIPanel> panel = go->AddComponent<UIPanel>();
            panel->SetParentPanel(parent);
            if (clip != nullptr)
            {
                panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
                panel->drawCallClipRange = Script::Vector4(clip->cx, clip->cy, clip->hw, clip->hh);
                panel->set_clipSoftness(Script::Vector2(clip->sx, clip->sy));
            }
            return panel;
        }

        // One quad from (x0, y0) to (x1, y1) in panel pixels.
        static void AddQuad(const Ref<UIDrawCall>& dc, float x0, float y0, float x1, float y1, std::uint8_t alpha)
        {
            const Script::Vector3 corners[4] = {{x0, y0, 0.0f}, {x0, y1, 0.0f}, {x1, y1, 0.0f}, {x1, y0, 0.0f}};
            for (const Script::Vector3& corner : corners)
            {
                dc->verts->Add(corner);
                dc->uvs->Add(Script::Vector2(0.0f, 0.0f));
                dc->cols->Add(Script::Color32{255, 255, 255, alpha});
            }
        }

        // The upload drawn over a white target; panel pixels map 1:1.
        std::vector<std::uint8_t> Draw(const Upload& upload)
        {
            ::Shader* shader = m_Mapper->FindShader(upload.shader);
            EXPECT_NE(shader, nullptr) << upload.shader;
            if (shader == nullptr)
                return {};
            ::Mesh* mesh = ProduceObject<::Mesh>();
            mesh->Reset();
            mesh->FinishLoad(AwakeFromLoadMode::Created);
            mesh->SetVertices(upload.positions.data(), std::uint32_t(upload.positions.size()));
            mesh->SetColors32(upload.colors.data(), std::uint32_t(upload.colors.size()));
            mesh->SetUv(0, upload.uvs.data(), 2, std::uint32_t(upload.positions.size()));
            EXPECT_TRUE(mesh->SetIndices(upload.indices.data(), std::uint32_t(upload.indices.size()), 0,
                                         kPrimitiveTriangles, ::Mesh::kIndices16Bit));
            ::Material* material = ::Material::CreateMaterial(shader, 0);
            for (const auto& [name, value] : upload.vectors)
                material->SetColor(ShaderPropertyID::Lookup(name.c_str()), value);

            device->SetRenderTargets(
                MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
            device->SetViewport(RectInt{0, 0, kWidth, kHeight});
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            device->Clear(kGfxClearAll, white, 1.0f, 0);
            Matrix4x4f identity;
            identity.SetIdentity();
            device->SetProjectionMatrix(identity);
            device->SetViewMatrix(identity);
            Matrix4x4f toClip;
            toClip.SetIdentity();
            toClip.Get(0, 0) = 2.0f / float(kWidth);
            toClip.Get(1, 1) = 2.0f / float(kHeight);
            toClip.Get(0, 3) = -1.0f;
            toClip.Get(1, 3) = -1.0f;
            ShaderPassContext context(kMemShader);
            const ChannelAssignments* channels = material->SetPass(0, context, 0);
            EXPECT_NE(channels, nullptr);
            if (channels == nullptr)
                return {};
            DrawMeshWithMatrix(*channels, *mesh, toClip, -1);
            device->FinishRendering();
            return ReadShellBackBuffer().rgba;
        }

        // Pixels whose red channel is more than 2 away from the computed
        // one; the first of them described in where.
        static int WrongPixels(const std::vector<std::uint8_t>& pixels,
                               const std::function<int(float, float)>& expected, std::string& where)
        {
            int wrong = 0;
            for (int row = 0; row < kHeight; ++row)
            {
                for (int x = 0; x < kWidth; ++x)
                {
                    const int y = kHeight - 1 - row;
                    const int want = expected(float(x) + 0.5f, float(y) + 0.5f);
                    const int got = pixels[std::size_t((row * kWidth + x) * 4)];
                    if (std::abs(got - want) > 2 && wrong++ == 0)
                        where = "at " + std::to_string(x) + "," + std::to_string(y) + " got " + std::to_string(got) +
                                " want " + std::to_string(want);
                }
            }
            return wrong;
        }

        // Draws the upload and compares each pixel's red channel with
        // expected(x, y) at the pixel's centre.
        void ExpectImage(const Upload& upload, const std::function<int(float, float)>& expected);
        void PlainQuads();
        // A full-screen quad in the innermost of nested soft-clip panels.
        void ExpectClipped(const std::vector<Region>& outermostFirst);

        ScriptMapper* m_Mapper = nullptr;
        std::vector<std::string> m_ShaderNames;
    };
}

void UIDrawCallOnMesa::ExpectImage(const Upload& upload, const std::function<int(float, float)>& expected)
{
    const std::vector<std::uint8_t> pixels = Draw(upload);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight * 4));
    std::string where;
    EXPECT_EQ(0, WrongPixels(pixels, expected, where)) << where;
}

void UIDrawCallOnMesa::PlainQuads()
{
    Ref<UIPanel> panel = MakePanel(nullptr, nullptr);
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);
    dc->panel = panel;
    AddQuad(dc, 0.0f, 0.0f, 32.0f, 48.0f, 255);
    AddQuad(dc, 32.0f, 8.0f, 64.0f, 40.0f, 102);
    dc->UpdateGeometry(2);
    dc->OnWillRenderObject();
    const Upload upload = ReadUpload(dc);
    EXPECT_EQ(upload.shader, ToolkitNames::kDefaultShader);
    ExpectImage(upload, [](float x, float y) {
        if (x < 32.0f)
            return 0;
        if (y > 8.0f && y < 40.0f)
            return int(std::lround(255.0 * (1.0 - 102.0 / 255.0)));
        return 255;
    });
}

void UIDrawCallOnMesa::ExpectClipped(const std::vector<Region>& outermostFirst)
{
    Ref<UIPanel> panel;
    for (const Region& region : outermostFirst)
        panel = MakePanel(&region, panel);
    Ref<UIDrawCall> dc = UIDrawCall::Create(panel, nullptr, nullptr, nullptr);
    dc->panel = panel;
    AddQuad(dc, 0.0f, 0.0f, float(kWidth), float(kHeight), 255);
    dc->UpdateGeometry(1);
    dc->OnWillRenderObject();
    const Upload upload = ReadUpload(dc);
    const std::size_t count = outermostFirst.size();
    EXPECT_EQ(upload.shader, std::string(ToolkitNames::kHiddenPrefix) + ToolkitNames::kDefaultShader + " " +
                                 std::to_string(count));
    EXPECT_EQ(upload.vectors.count("_ClipRange" + std::to_string(count)), 0u);
    ExpectImage(upload, [&](float x, float y) {
        return int(std::lround(255.0 * (1.0 - ClipFactor(outermostFirst, x, y))));
    });
}

// One test: the engine's mesh drawing keeps device objects from one device
// to the next, and each test of this fixture makes a new device.
TEST_F(UIDrawCallOnMesa, QuadsAndSoftClipRegionsRenderAsComputed)
{
    {
        SCOPED_TRACE("plain quads");
        PlainQuads();
    }
    {
        SCOPED_TRACE("one soft clip panel");
        NewScene();
        ExpectClipped({{32.0f, 24.0f, 20.0f, 12.0f, 8.0f, 4.0f}});
    }
    {
        // Regions 0 to 2: the draw call's own panel, then its ancestors; a
        // soft edge of 0 is sharp.
        SCOPED_TRACE("three nested soft clip panels");
        NewScene();
        ExpectClipped({{40.0f, 30.0f, 30.0f, 10.0f, 2.0f, 2.0f},
                       {20.0f, 24.0f, 16.0f, 20.0f, 4.0f, 4.0f},
                       {32.0f, 24.0f, 20.0f, 12.0f, 8.0f, 0.0f}});
    }
}
