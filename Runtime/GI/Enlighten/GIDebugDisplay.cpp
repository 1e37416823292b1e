/*
 * Puts a selected renderer's GI texture, lightmap UVs and world bounds on top of the rendered
 * scene. Draw steps the selection if its timer is due, rebuilds the texture when the manager
 * reports another content hash, then draws the bounds and the texture, and the texture draw hands
 * over to DrawRendererLightmapUVs for the wireframe. Materials and the texture are held as
 * instance ids and looked up at use, so a destroyed object reads as null. The drawing functions
 * share the device's matrices, viewport and wireframe flag, so whoever changes one has to put it
 * back before control returns to the camera code.
 */
#include "Runtime/GI/Enlighten/GIDebugDisplay.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// Owned by Create and Destroy; null outside that span.
GIDebugDisplay* s_Display = nullptr;

const ColorRGBAf kWireColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const ColorRGBAf kBorderColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kAlternativeBorderColor(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);

// Each made once from its shader and kept (by id: the engine may destroy
// every object under it); null while the shader is missing.
Material* DebugMaterial(std::int32_t& id, const char* shaderName)
{
    // A material destroyed by the engine no longer resolves, so the code falls through and makes a
    // new one under the same id slot.
    if (auto* material = ObjectCast<Material>(DereferenceInstanceID(id)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    // Storing 0 on failure makes the next call try again.
    id = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
std::int32_t s_TextureUV = 0, s_UVsAsPositions = 0, s_UnlitColor = 0;

// All colours share one material, so a call recolours what earlier callers got. Draw with the
// result before asking for another colour, as the border quad does.
Material* UnlitColor(const ColorRGBAf& color)
{
    Material* material = DebugMaterial(s_UnlitColor, "Unlit/Color");
    if (material != nullptr)
        material->SetColor(ShaderPropertyID::Lookup("_Color"), color);
    return material;
}

// The unit square with its texture coordinates, in the viewport of rect.
void DrawQuadIn(GfxDevice& device, const GIDebugRect& rect, Material& material)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    // The viewport is left changed; DrawGIDebugTexture saves it beforehand and restores it at its
    // end.
    device.SetViewport(RectInt{rect.x, rect.y, rect.width, rect.height});
    const ChannelAssignments* channels = material.SetPass(0, *context, 0);
    if (channels != nullptr)
        GraphicsHelper::DrawQuad(device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

// Null for a renderer that is not a mesh renderer as well as for a mesh that no longer resolves.
Mesh* MeshOf(Renderer& renderer)
{
    auto* meshRenderer = FindMeshRendererByInstanceID(renderer.GetInstanceID());
    return meshRenderer != nullptr ? ObjectCast<Mesh>(DereferenceInstanceID(meshRenderer->GetMeshInstanceID())) : nullptr;
}

void DestroyTexture(std::int32_t& id)
{
    if (Object* texture = DereferenceInstanceID(id))
        DestroyObjectHighLevel(texture);
    // Cleared even when the object was already gone, so the stale id cannot be looked up again.
    id = 0;
}

[[maybe_unused]] int s_DisplayRegistered =
    RegisterInitCleanupStatic(0, [](void*) { GIDebugDisplay::Create(); }, [](void*) { GIDebugDisplay::Destroy(); }, 0, nullptr);
}  // namespace

bool GIDebugDisplay::Exists()
{
    return s_Display != nullptr;
}

// Valid only between Create and Destroy; callers check Exists first, because the pointer is
// dereferenced unchecked.
GIDebugDisplay& GIDebugDisplay::Get()
{
    return *s_Display;
}

void GIDebugDisplay::Create()
{
    if (s_Display != nullptr)
        return;
    // Memory and construction are separate steps here, so Destroy has to run the destructor itself
    // and free under the same kMemGI label.
    void* memory = LabelledNew(sizeof(GIDebugDisplay), kMemGI, 16, __FILE__, __LINE__);
    s_Display = new (memory) GIDebugDisplay();
}

void GIDebugDisplay::Destroy()
{
    if (s_Display == nullptr)
        return;
    s_Display->~GIDebugDisplay();
    LabelledFree(s_Display, kMemGI);
    s_Display = nullptr;
}

void GIDebugDisplay::Step(int count)
{
    LightmapSettings* settings = GetLightmapSettingsOrNull();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // No terrain module exists, so every renderer entry is its own step.
    const int length = int(mapping.m_Renderers.size());
    if (length == 0)
        return;
    // Wraps in both directions: with 5 entries, index 0 and count -1 give -1, then 4. Reducing
    // count first keeps the sum small for large counts. An index left from a longer list also
    // wraps: index 9 and count 1 on 4 entries give 2.
    int next = ((index + count % length) % length + length) % length;
    next = std::min(next, length - 1);
    // Stored before the entry is checked, so an entry whose renderer is gone is passed over by the
    // next step instead of blocking the cycle. The selection itself then stays as it was.
    index = next;
    const EnlightenRendererInformation& entry = mapping.m_Renderers[std::size_t(next)];
    if (DereferenceInstanceID(entry.renderer.GetInstanceID()) == nullptr)
        return;
    renderer = entry.renderer.GetInstanceID();
    // An entry without a valid system gets the zero hash rather than the previous renderer's
    // system.
    systemId = entry.systemId >= 0 && std::size_t(entry.systemId) < mapping.m_Systems.size()
                   ? mapping.m_Systems[std::size_t(entry.systemId)].inputSystemHash
                   : Hash128();
}

void GIDebugDisplay::Draw()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!IsPlaying() || manager == nullptr)
        return;
    // nextStepTime starts at 0, so the first draw after cycling is turned on steps at once. The
    // next time counts from now, not from the missed deadline: a step at 10.3 s with interval 2
    // sets 12.3 s, and a long stall causes one step, not several.
    if (cycling && !paused)
        if (TimeManager* time = GetTimeManager())
        {
            const double now = time->GetRealtimeSinceStartup();
            if (now > nextStepTime)
            {
                nextStepTime = now + interval;
                Step(1);
            }
        }
    // Looked up after the timer, since Step may just have changed the selection.
    auto* selected = dynamic_cast<Renderer*>(DereferenceInstanceID(renderer));
    if (renderer == 0 || selected == nullptr)
        return;
    const Hash128 hash = manager->GetGIDebugTextureHash(systemId, textureType);
    // The texture is rebuilt only when its content or the selection gives another hash; otherwise
    // the one from an earlier frame is shown.
    if (hash != contentHash)
    {
        contentHash = Hash128();
        DestroyTexture(texture);
        if (Texture2D* built = manager->CreateGIDebugTexture(systemId, textureType))
            texture = built->GetInstanceID();
        // Recorded even when no texture could be built, so a failed build is not repeated each
        // frame but waits for the hash to change.
        contentHash = hash;
    }
    Texture2D* shown = ObjectCast<Texture2D>(DereferenceInstanceID(texture));
    if (shown == nullptr)
        return;
    // The filter mode belongs to the texture, so it is changed for this draw alone and then put
    // back.
    const int previousFilter = shown->GetFilterMode();
    shown->SetFilterMode(filterMode);
    if (FindMeshRendererByInstanceID(renderer) != nullptr)
        DrawGIDebugBounds(selected->GetData().transformInfo.worldAABB);
    DrawGIDebugTexture(*shown, 1, selected, textureType, 1.0f);
    shown->SetFilterMode(previousFilter);
}

// At a positive scale the texture is fitted into the screen less a 5-pixel margin on each side,
// keeping its proportions. A 256x128 texture on 1920x1080 at scale 1 has aspect 0.5: the height
// allows 1070, the width allows 1910 * 0.5 = 955, so the smaller wins and the result is 1910x955
// at (5, 5). At scale 0 or below it stays 256x128.
GIDebugRect ComputeGIDebugTextureRect(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float scale)
{
    GIDebugRect rect;
    rect.x = rect.y = 5;
    rect.width = textureWidth;
    rect.height = textureHeight;
    if (scale > 0.0f && textureWidth > 0 && textureHeight > 0)
    {
        const float aspect = float(textureHeight) / float(textureWidth);
        const int byHeight = int((float(screenHeight) - 10.0f + 0.5f) * scale);
        const int byWidth = int(float(int((float(screenWidth) - 10.0f + 0.5f) * scale)) * aspect);
        rect.height = std::min(byHeight, byWidth);
        rect.width = int(float(rect.height) / aspect);
    }
    return rect;
}

// Both builtins get the same value, so a pass may read either one. They are not restored after a
// draw, so code that depends on them sets them first.
void SetLightmapScaleOffsetBuiltins(const Vector4f& scaleOffset)
{
    const float value[4] = {scaleOffset.x, scaleOffset.y, scaleOffset.z, scaleOffset.w};
    SetGIBuiltinVector("orvan_LightmapST", value);
    SetGIBuiltinVector("orvan_DynamicLightmapST", value);
}

void DrawGIDebugTexture(Texture2D& texture, int uvSet, Renderer* renderer, int type, float scale)
{
    GfxDevice* device = GetGfxDevice();
    ScreenManager* screen = GetScreenManager();
    if (device == nullptr)
        return;
    // Taken before the first change, because the overlay runs in the middle of camera rendering
    // and later draws still need the camera's matrices.
    const RectInt viewport = device->GetViewport();
    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix(), projection = device->GetProjectionMatrix();
    const GIDebugRect rect = ComputeGIDebugTextureRect(texture.GetDataWidth(), texture.GetDataHeight(),
                                                       screen != nullptr ? screen->GetWidth() : 0,
                                                       screen != nullptr ? screen->GetHeight() : 0, scale);
    // Maps the unit square onto the whole viewport, so the viewport alone decides where a quad
    // lands.
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity);

    bool drawn = false;
    if (Material* border = UnlitColor(scale > 0.0f ? kBorderColor : kAlternativeBorderColor))
    {
        // One pixel larger on each side and drawn first, so the texture covers all but a thin
        // frame: a rect at (5, 5) gets its border from (4, 4). The frame is white for a scaled
        // texture and orange for one at its own size.
        DrawQuadIn(*device, GIDebugRect{rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2}, *border);
        if (Material* shows = DebugMaterial(s_TextureUV, "Hidden/GIDebug/TextureUV"))
        {
            shows->SetTexture(ShaderPropertyID::Lookup("_MainTex"), &texture);
            shows->SetFloat(ShaderPropertyID::Lookup("_StaticUV1"), type == 5 || type == 6 ? 1.0f : 0.0f);
            // Type 3, the display's default, gets 5 here and, in gamma space, the linear
            // conversion below; type 5 gets the same 5 but is never converted.
            const float decode = type == 2 ? 97.0f : (type == 3 || type == 5) ? 5.0f : -1.0f;
            shows->SetColor(ShaderPropertyID::Lookup("_Decode_HDR"), ColorRGBAf(decode, 1.0f, 0.0f, 0.0f));
            const bool toLinear = (type == 2 || type == 3) && GetActiveColorSpace() == kGammaColorSpace;
            shows->SetFloat(ShaderPropertyID::Lookup("_ConvertToLinearSpace"), toLinear ? 1.0f : 0.0f);
            // Unit scale and zero offset show the whole texture; an earlier
            // DrawRendererLightmapUVs may have left one renderer's part set.
            SetLightmapScaleOffsetBuiltins(Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
            DrawQuadIn(*device, rect, *shows);
            drawn = true;
        }
    }
    // The wireframe needs a texture beneath it and a mesh to take UVs from, and is left out when
    // the texture is shown at its own size.
    if (scale > 0.0f && drawn && renderer != nullptr && FindMeshRendererByInstanceID(renderer->GetInstanceID()) != nullptr)
    {
        device->SetViewport(RectInt{rect.x, rect.y, rect.width, rect.height});
        DrawRendererLightmapUVs(uvSet, *renderer);
    }

    // Reached whether or not the materials were found, so a missing shader still leaves the
    // camera's state as it was.
    device->SetViewport(viewport);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
}

void DrawRendererLightmapUVs(int uvSet, Renderer& renderer)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    Mesh* mesh = MeshOf(renderer);
    Material* material = DebugMaterial(s_UVsAsPositions, "Hidden/GIDebug/UV1sAsPositions");
    // Checked before any device state is touched, so this return has nothing to undo.
    if (device == nullptr || context == nullptr || mesh == nullptr || material == nullptr)
        return;
    // Identity unless a better value is found: set 1 uses the realtime placement from the scene
    // mapping, set 0 the renderer's own lightmap transform. A renderer the mapping does not know
    // keeps identity.
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (uvSet == 1)
    {
        if (LightmapSettings* settings = GetLightmapSettingsOrNull())
        {
            const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
            if (const EnlightenRendererInformation* info = mapping.FindRendererInformation(renderer.GetInstanceID()))
                scaleOffset = mapping.GetRendererScaleOffset(&renderer, *info);
        }
    }
    else if (uvSet == 0)
        scaleOffset = renderer.GetData().lightmapST;
    material->SetColor(ShaderPropertyID::Lookup("_Color"), kWireColor);
    material->SetFloat(ShaderPropertyID::Lookup("_StaticUV1"), uvSet == 0 ? 1.0f : 0.0f);
    SetLightmapScaleOffsetBuiltins(scaleOffset);
    // The previous mode is kept rather than assumed off, since the camera may itself be drawing in
    // wireframe.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(true);
    const ChannelAssignments* channels = material->SetPass(0, *context, 0);
    if (channels != nullptr)
        for (unsigned subMesh = 0; subMesh < mesh->GetSubMeshCount(); ++subMesh)
            DrawMeshSubmesh(*channels, *mesh, int(subMesh));
    device->SetWireframe(wireframe);
}

void DrawGIDebugBounds(const AABB& bounds)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    Material* material = UnlitColor(kWireColor);
    if (device == nullptr || context == nullptr || material == nullptr)
        return;
    const Matrix4x4f world = device->GetWorldMatrix();
    // The bounds are already in world space, so a leftover object matrix would move the box. View
    // and projection stay the camera's.
    device->SetWorldMatrix(Matrix4x4f::identity);
    const ChannelAssignments* channels = material->SetPass(0, *context, 0);
    if (channels != nullptr)
    {
        const Vector3f c = bounds.m_Center;
        // One percent larger, so the lines do not coincide with flat faces of the mesh lying on
        // its bounds: an extent of 2 becomes 2.02.
        const Vector3f e = bounds.m_Extent * 1.01f;
        // Bits 0, 1 and 2 of i choose the positive side in x, y and z: corner 5 is +x, -y, +z.
        const auto corner = [&](int i) {
            return Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
        };
        device->ImmediateBegin(kPrimitiveLines, channels);
        // Twelve edges: corners differing in one axis bit.
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if ((i & bit) == 0)
                {
                    // An edge is drawn from the end whose bit is clear, which gives it once:
                    // corner 0 starts three edges, to 1, 2 and 4, and corner 7 starts none.
                    const Vector3f a = corner(i), b = corner(i | bit);
                    device->ImmediateVertex(a.x, a.y, a.z);
                    device->ImmediateVertex(b.x, b.y, b.z);
                }
        device->ImmediateEnd();
    }
    device->SetWorldMatrix(world);
}
