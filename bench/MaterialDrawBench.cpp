// A material's pass set and a quad mesh drawn under its own matrix on the
// OpenGL ES device, 1,000 one-pixel quads a frame, beside a raw GL loop that
// draws the same program from the same buffers with the same two uniforms.
// Both finish every frame; the software rasteriser's threads are pinned.

#include "bench/RatioReporter.h"

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Tools/ShaderBaker/ShaderBaker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// Shows what the engine's material and mesh path adds to a draw by timing it against bare GL calls
// over the same scene. The first benchmark to run builds the shared Scene, which starts the
// device, bakes the shaders and makes one material and one quad mesh; later runs reuse it. The
// engine loop goes through SetPass and DrawMeshWithMatrix for each quad, while the raw loop first
// takes the GL program and buffer names from the engine, then calls GL directly. main starts the
// object model beforehand and drops the Scene before tearing that model down.
constexpr int kQuads = 1000;

Shader* s_ErrorShader = nullptr;
Shader* FindBuiltin(const char* name)
{
    return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShader : nullptr;
}

// Owns the device alone; the other pointers are plain handles to produced objects. The constructor
// returns early when a step fails, so a null material or mesh is how a partial setup shows, and
// Ready must be checked before use.
struct Scene
{
    std::unique_ptr<GfxDeviceGLES> device;
    ScriptMapper* mapper = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    int width = 0, height = 0;

    // Bakes the text, stores the result in a new object, finishes its load, then registers it
    // under its parsed name, so the mapper must be set first. A source that fails to bake prints
    // its reason and gives null.
    Shader* Bake(const char* file)
    {
        std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        BakedShader baked;
        std::string reason;
        if (!BakeShaderSource(text.str(), baked, &reason))
        {
            std::fprintf(stderr, "%s: %s\n", file, reason.c_str());
            return nullptr;
        }
        auto* made = static_cast<Shader*>(Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        StoreBakedShader(baked, *made);
        made->FinishLoad(AwakeFromLoadMode::Default);
        mapper->AddShader(made, made->GetParsedName());
        return made;
    }

    Scene()
    {
        // Replaces any value already in the environment, and has to precede device creation
        // because Mesa's llvmpipe reads it as it starts.
        setenv("LP_NUM_THREADS", "2", 1);
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        if (!device)
            return;
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
        InstallShaderAssetHooks();
        mapper = static_cast<ScriptMapper*>(
            Produce(ScriptMapper::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        SetGlobalManager(ManagerContext::kScriptMapper, mapper);
        SetBuiltinShaderFinder(&FindBuiltin);
        s_ErrorShader = Bake("Internal-ErrorShader.shader");
        shader = Bake("Unlit-Color.shader");
        if (shader == nullptr || !shader->IsSupported())
            return;
        material = Material::CreateMaterial(shader, 0);
        material->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));

        // One pixel in clip space, placed by each draw's matrix.
        width = GetShellScreenWidth();
        height = GetShellScreenHeight();
        // Clip space spans 2 units across the screen, so a pixel is 2 / width by 2 / height; at
        // 400 x 200 that is 0.005 x 0.01.
        const float w = 2.0f / float(width), h = 2.0f / float(height);
        const Vector3f corners[4] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {w, h, 0}};
        const std::uint32_t indices[6] = {0, 2, 1, 2, 3, 1};
        mesh = static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        mesh->FinishLoad(AwakeFromLoadMode::Created);
        mesh->SetVertices(corners, 4);
        mesh->SetTriangles(indices, 6, 0, 0, true);
        mesh->UploadMeshData();

        // With view and projection both identity, a quad's own matrix is its full transform, which
        // lets the raw loop upload Place's result straight into glstate_matrix_mvp.
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetViewport(RectInt{0, 0, width, height});
    }
    // Without a device the constructor installed nothing, so there is nothing to undo. Otherwise
    // the default shader is unloaded while the device is still current, and the global device
    // pointers are cleared before the device they refer to is destroyed.
    ~Scene()
    {
        if (!device)
            return;
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
    }

    bool Ready() const { return device && material != nullptr && mesh != nullptr; }

    // Walks the screen row by row, wrapping to the first row once all are used. At 400 x 200, q =
    // 0 gives (-1, -1), and q = 401 is column 1, row 1, giving (-0.995, -0.99).
    Matrix4x4f Place(int q) const
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(float(q % width) * 2.0f / float(width) - 1.0f,
                                     float((q / width) % height) * 2.0f / float(height) - 1.0f, 0.0f));
        return matrix;
    }
};

// main resets this by hand; left to static destruction, the Scene would go only after the object
// model had been torn down.
std::unique_ptr<Scene> g_Scene;
Scene& TheScene()
{
    if (!g_Scene)
        g_Scene = std::make_unique<Scene>();
    return *g_Scene;
}

void BM_MaterialMeshDraws(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.Ready())
    {
        state.SkipWithError("no OpenGL ES context or shader here");
        return;
    }
    ShaderPassContext context(kMemTempAlloc);
    for (auto _ : state)
    {
        for (int q = 0; q < kQuads; ++q)
        {
            const ChannelAssignments* channels = scene.material->SetPass(0, context, 0);
            if (channels != nullptr)
                DrawMeshWithMatrix(*channels, *scene.mesh, scene.Place(q), 0);
        }
        // Waits for the queued rendering inside the timed loop, so the figure covers finished
        // draws and one iteration's work can't spill into the next.
        scene.device->Api().api.glFinish();
    }
}

void BM_RawGLDraws(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.Ready())
    {
        state.SkipWithError("no OpenGL ES context or shader here");
        return;
    }
    // The program and buffers the material and mesh drew with.
    ShaderPassContext context(kMemTempAlloc);
    scene.material->SetPass(0, context, 0);
    Quillmark::Pass& pass = *scene.shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
    Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
    ApplyPassPrograms(pass, 0, nullptr, context, scene.shader, nullptr, bound);
    if (bound[1] == nullptr || bound[1]->GetGpuProgram() == nullptr)
    {
        state.SkipWithError("no vertex program bound");
        return;
    }
    MeshBuffers buffers;
    if (!scene.mesh->GetMeshBuffers(buffers, 1, nullptr, 0))
    {
        state.SkipWithError("mesh has no buffers");
        return;
    }
    auto& gl = scene.device->Api().api;
    const GLuint program = static_cast<GlslGpuProgramGLES*>(bound[1]->GetGpuProgram())->GetGLProgram();
    const GLint mvp = gl.glGetUniformLocation(program, "glstate_matrix_mvp");
    const GLint color = gl.glGetUniformLocation(program, "_Color");
    const GLuint vertexName =
        static_cast<VertexBufferGLES*>(buffers.vertexStreams.streams[0].buffer)->GetDataBuffer()->GetName();
    const GLuint indexName = static_cast<IndexBufferGLES*>(buffers.indexBuffer)->GetDataBuffer()->GetName();
    const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    for (auto _ : state)
    {
        gl.glUseProgram(program);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexName);
        gl.glEnableVertexAttribArray(0);
        // Twelve bytes is three packed floats: the mesh was given positions and no other channel,
        // so nothing lies between vertices.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexName);
        for (int q = 0; q < kQuads; ++q)
        {
            // Built here too, so both loops pay for the matrix and it doesn't count against the
            // engine.
            const Matrix4x4f matrix = scene.Place(q);
            gl.glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix.GetPtr());
            gl.glUniform4fv(color, 1, tint);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    // The device's caches no longer know what is bound.
    scene.device->InvalidateState();
}
} // namespace

// Wall time is the measure because the rasteriser works on its own threads, which the main
// thread's CPU time would miss. It also adds the /real_time suffix that the names given to
// PrintRatio must carry.
BENCHMARK(BM_MaterialMeshDraws)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RunInitCallbacks();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_MaterialMeshDraws/real_time", "BM_RawGLDraws/real_time", "aim: within 1.3x per draw");
    g_Scene.reset();
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
