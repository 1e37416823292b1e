/*
 * Runs GUI code against a recording device and turns its draws into plain lists a test can
 * compare. A test calls BeginEvent, which fills the event, begins the clip stack and empties the
 * lists, then calls a control or style. Rectangles pass through CapturingVBO, which measures the
 * vertices on release and adds the texture on draw; texts are noticed by Device when the view
 * matrix moves. The context works on the fixture's own event, so a test sees at once when a
 * control has used it. SetUp and TearDown change global state and depend on their order.
 */
#pragma once
// The immediate-mode GUI drawing on the recording device: the object model
// with the engine's shader, material and texture classes, the GUI's clip
// shaders baked from Data/Shaders and found by name, the text services with
// the grid font as the GUI's default font, and display 0's context with its
// own event. Every textured rectangle drawn is kept with its colour and the
// texture it was drawn with; every text draw with its position and colour.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/RenderLoops/GUILayer/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ScreenTestSupport.h"
#include "Runtime/Text/CachedTextMesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/GridFont.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace GUIDraw
{
    // The bounds are those of the vertices as written to the buffer, before a matrix is applied.
    // The texture stays 0 when the clip material is missing or has no _MainTex record.
    struct Quad
    {
        Rectf bounds;
        ColorRGBA32 color;
        // The texture the clip material drew with.
        TextureID texture;
    };
    struct Text
    {
        Vector2f position;
        ColorRGBAf color;
    };

    // Builds a Quad in two steps, because the vertices are readable at release while the texture
    // is looked up at draw. A single pending slot is enough as long as each chunk is drawn before
    // the next one is released.
    class CapturingVBO final : public GenericDynamicVBO
    {
    public:
        explicit CapturingVBO(GfxDevice& device) : GenericDynamicVBO(device, 1, 0, 0) {}
        void ReleaseChunk(DynamicVBOChunkHandle& handle, std::uint32_t vertexCount, std::uint32_t indexCount) override
        {
            // The cast holds only for chunks filled with GUITextureVertex. The vertices are read
            // before the base class gets the handle back.
            const auto* v = static_cast<const GUITextureVertex*>(handle.vertexPointer);
            // Starts inside out so that the first vertex replaces both limits. Corners (10, 10)
            // and (110, 40) end as Rectf(10, 10, 100, 30).
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (std::uint32_t i = 0; i < vertexCount; ++i)
            {
                x0 = std::min(x0, v[i].x);
                x1 = std::max(x1, v[i].x);
                y0 = std::min(y0, v[i].y);
                y1 = std::max(y1, v[i].y);
            }
            ColorRGBA32 color;
            // The first vertex speaks for the whole chunk, which must therefore hold at least one.
            // Copying the bytes avoids reading the packed colour through a pointer of another
            // type.
            std::memcpy(static_cast<void*>(&color), &v[0].color, sizeof(color));
            pending = Quad{Rectf(x0, y0, x1 - x0, y1 - y0), color, 0};
            GenericDynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
        }
        void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssignments* channels, std::uint32_t available,
                       VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount) override
        {
            // Works on a copy, so drawing the same chunk again records a second quad with the
            // texture bound by then.
            Quad quad = pending;
            if (Material* material = GetGUIClipMaterial())
            {
                const auto* shared = material->GetSharedMaterialData();
                if (const ShaderTextureRecord* record = shared->properties.FindTexture(ShaderPropertyID::Lookup("_MainTex")))
                    quad.texture = record->entry.texture;
            }
            quads.push_back(quad);
            GenericDynamicVBO::DrawChunk(handle, channels, available, declaration, ranges, rangeCount);
        }

        Quad pending{};
        std::vector<Quad> quads;
    };

    class Device final : public RecordingGfxDevice
    {
    public:
        // The caller gets the buffer and vbo is a second pointer to it, which this class never
        // deletes. A later call makes vbo point to the newer buffer.
        DynamicVBO* CreateDynamicVBO() override { return vbo = new CapturingVBO(*this); }
        void SetViewMatrix(const Matrix4x4f& matrix) override
        {
            // The text draws are the only ones that move the view.
            if (matrix.Get(0, 3) != 0.0f || matrix.Get(1, 3) != 0.0f)
            {
                // Elements (0, 3) and (1, 3) are the x and y translation: a view moved by (12, 30)
                // is kept as a text at (12, 30), while an identity view records nothing. The
                // colour is the one the material holds at this moment, or transparent black
                // without a material.
                ColorRGBAf color(0, 0, 0, 0);
                if (Material* material = GetGUIClipTextMaterial())
                    color = material->GetColor(ShaderPropertyID::Lookup("_Color"));
                texts.push_back(Text{Vector2f(matrix.Get(0, 3), matrix.Get(1, 3)), color});
            }
            RecordingGfxDevice::SetViewMatrix(matrix);
        }

        CapturingVBO* vbo = nullptr;
        std::vector<Text> texts;
    };

    inline std::string ReadShader(const char* file)
    {
        std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    class Fixture : public testing::Test
    {
    protected:
        using Font = TextRenderingPrivate::Font;

        // Each step builds on earlier ones: the device and the object model come before the
        // objects, the script mapper before the shaders added to it, and the text module before
        // the font.
        void SetUp() override
        {
            RunInitCallbacks();
            // A full copy, taken before the two limits below are fixed, so that TearDown can put
            // the process-wide values back.
            m_Caps = GetGraphicsCaps();
            GetGraphicsCaps().maxTextureSize = 8192;
            GetGraphicsCaps().npot = 2;
            SetGfxDevice(&m_Device);
            StartObjectModel(nullptr, CoreClasses::Engine, CameraClasses::StandIn, ShaderClasses::Engine,
                             TextureClasses::Engine);
            // The object model's tests put a stand-in under the mesh class
            // id; the text cache makes the engine's meshes.
            RTTI* record = FindRTTIByClassID(Mesh::kClassID);
            record->factory = &ObjectClass<Mesh>::Produce;
            // Factory and size have to change together, since both describe the class the record
            // produces.
            record->size = static_cast<int>(sizeof(Mesh));
            StaticObjectRegistry::CreateVertexFormats();
            TextureIdMap::Initialize();
            InstallShaderAssetHooks();
            m_Mapper = ProduceObject<ScriptMapper>();
            SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
            // Another user may already have made the context; m_MadeContext makes TearDown destroy
            // it only if it was made here.
            if (GetGlobalShaderPassContext() == nullptr)
            {
                CreateGlobalShaderPassContext();
                m_MadeContext = true;
            }
            // Cursors and selections are the white texture.
            InitializeBuiltinTextures();
            for (const char* file : {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader"})
                BakeShader(file);
            InitializeTextRenderingModule();
            m_Font = ProduceObject<Font>();
            GridFont::Fill(*m_Font);
            GUIStyle::SetDefaultFont(m_Font);

            CreateGUIContext(0);
            m_Context = GetGUIContext(0);
            // The context gets the address of m_Event, so tests change the event in place without
            // setting it again.
            SetNativeEvent(*m_Context, &m_Event);
        }

        // The GUI context goes first, while the font and textures it may use still exist. The
        // default font is cleared before the object model stops, and the device is unset before
        // m_Device dies with the fixture.
        void TearDown() override
        {
            DestroyGUIContext(0);
            DestroyGlobalControlState();
            GUIStyle::SetDefaultFont(nullptr);
            CleanupTextRenderingModule();
            SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
            StopObjectModel();
            ForgetBuiltinTextures();
            TextureIdMap::Uninitialize();
            if (m_MadeContext)
                DestroyGlobalShaderPassContext();
            SetGfxDevice(nullptr);
            GetGraphicsCaps() = m_Caps;
        }

        void BakeShader(const char* file)
        {
            BakedShader baked;
            std::string reason;
            // A failed assertion leaves only this function, so SetUp carries on with the next
            // shader and the test is still marked as failed.
            ASSERT_TRUE(BakeShaderSource(ReadShader(file), baked, &reason)) << file << ": " << reason;
            auto* shader = ProduceObject<Shader>();
            StoreBakedShader(baked, *shader);
            shader->FinishLoad(AwakeFromLoadMode::Default);
            // Registered under the name parsed from the shader source, not the file name, because
            // lookups go by that name.
            m_Mapper->AddShader(shader, shader->GetParsedName());
        }

        Texture2D* MakeTexture(int width, int height)
        {
            Texture2D* texture = ProduceObject<Texture2D>();
            // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that
            // returns a value. The pixels are left unset.
            EXPECT_TRUE(texture->InitTexture(width, height, TextureFormat::RGBA32, 0, 1, 1, nullptr));
            return texture;
        }

        // A frame of one event at the mouse position: the clip stack begun.
        void BeginEvent(int kind, Vector2f mouse = Vector2f(0.0f, 0.0f))
        {
            m_Event.type = kind;
            m_Event.mousePosition = mouse;
            m_Event.delta = Vector2f(0.0f, 0.0f);
            m_Context->clipStack.Begin(m_Event);
            // Makes the device create its buffer if it has none yet; the next line dereferences
            // vbo, which starts out null.
            m_Device.GetDynamicVBO();
            m_Device.vbo->quads.clear();
            m_Device.texts.clear();
        }

        // Valid only after the first BeginEvent, and holds just the quads drawn since the latest
        // one.
        std::vector<Quad>& Quads() { return m_Device.vbo->quads; }

        Device m_Device;
        ScopedTestScreen m_Screen;
        GraphicsCaps m_Caps;
        ScriptMapper* m_Mapper = nullptr;
        bool m_MadeContext = false;
        Font* m_Font = nullptr;
        DisplayGUIContext* m_Context = nullptr;
        InputEvent m_Event;
    };
}
