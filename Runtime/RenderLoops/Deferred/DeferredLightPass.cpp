/*
 * Draws deferred lighting light by light, with the stencil buffer limiting the pixels that each
 * light reaches. PrepareLightsForRendering pairs lights with a cached shadow map or a shadow job,
 * RenderDeferredLighting draws them, and ReleasePreparedLights then gives up the jobs, so the
 * three belong in that order. For a single light, PlanDeferredLight turns bake state, layers and
 * clip plane crossings into a plan from which the stencil masks, references, culling and geometry
 * follow. Mesh and material ids are cached in file-level variables shared by all cameras.
 */
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Deferred/DeferredShared.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr int kSpotLight = 0;
constexpr int kDirectionalLight = 1;
constexpr int kPointLight = 2;
constexpr int kAreaLight = 3;
constexpr int kMixedLightmapping = 1;
constexpr int kHiddenHideFlags = 61;

// Compare functions, stencil operations and cull modes of the state records.
constexpr std::uint8_t kCompareLessEqual = 4;
constexpr std::uint8_t kCompareEqual = 3;
constexpr std::uint8_t kCompareGreater = 5;
constexpr std::uint8_t kCompareNotEqual = 6;
constexpr std::uint8_t kCompareAlways = 8;
constexpr std::uint8_t kStencilKeep = 0;
constexpr std::uint8_t kStencilZero = 1;
constexpr std::uint8_t kStencilInvert = 5;
constexpr int kCullOff = 0;
constexpr int kCullFront = 1;
constexpr int kCullBack = 2;

struct Properties
{
    std::int32_t lightPos = ShaderPropertyID::Lookup("_LightPos");
    std::int32_t lightDir = ShaderPropertyID::Lookup("_LightDir");
    std::int32_t lightColor = ShaderPropertyID::Lookup("_LightColor");
    std::int32_t lightAsQuad = ShaderPropertyID::Lookup("_LightAsQuad");
    std::int32_t lightTexture = ShaderPropertyID::Lookup("_LightTexture0");
    std::int32_t attenuation = ShaderPropertyID::Lookup("_LightTextureB0");
    std::int32_t srcBlend = ShaderPropertyID::Lookup("_SrcBlend");
    std::int32_t dstBlend = ShaderPropertyID::Lookup("_DstBlend");
    std::int32_t worldToLight = GetBuiltinPropertyID("orvan_WorldToLight");
    std::int32_t lightmapFade = GetBuiltinPropertyID("orvan_LightmapFade");
    std::int32_t shadowData = GetBuiltinPropertyID("_LightShadowData");
    std::int32_t shadowMap = ShaderPropertyID::Lookup("_ShadowMapTexture");
    std::int32_t normals = ShaderPropertyID::Lookup("_CameraNormalsTexture");
    std::int32_t lastNormals = ShaderPropertyID::Lookup("_LastCameraNormalsTexture");
};

// A function-local static is built on the first call, so the names are looked up when lighting
// first needs them and not during static initialisation.
const Properties& Props()
{
    static const Properties properties;
    return properties;
}

// Instance ids are kept instead of pointers, so a mesh that has since been destroyed shows up as a
// failed lookup and not as a dangling pointer.
struct VolumeMeshes
{
    std::int32_t pyramid = 0;
    std::int32_t icosphere = 0;
    std::int32_t icosahedron = 0;
};
VolumeMeshes s_Meshes;
std::int32_t s_StencilWriteMaterial = 0;

// The id is both input and output. When it no longer leads to a Mesh, the built-in resource is
// fetched by name and its id stored; if nothing is found the id becomes 0 and the next call tries
// again. Callers must handle a null result.
Mesh* ResolveMesh(std::int32_t& id, const char* name)
{
    if (auto* mesh = dynamic_cast<Mesh*>(DereferenceInstanceID(id)))
        return mesh;
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer();
    Object* object = resources != nullptr ? resources->GetResource(Mesh::kClassID, name) : nullptr;
    id = object != nullptr ? object->GetInstanceID() : 0;
    return dynamic_cast<Mesh*>(object);
}

// Works like ResolveMesh, except that a miss creates a new material. The id has to be stored at
// once, or each marked light would create another one.
Material* StencilWriteMaterial()
{
    if (auto* material = dynamic_cast<Material*>(DereferenceInstanceID(s_StencilWriteMaterial)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-StencilWrite") : nullptr;
    Material* material = Material::CreateMaterial(shader, kHiddenHideFlags);
    s_StencilWriteMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

// Perspective from the cotangent of half the angle with near 0: the far
// plane then drops out of the matrix.
Matrix4x4f SpotPerspective(float cotangent)
{
    Matrix4x4f m;
    std::memset(m.m_Data, 0, sizeof(m.m_Data));
    m.Get(0, 0) = cotangent;
    m.Get(1, 1) = cotangent;
    m.Get(2, 2) = -1.0f;
    // This makes w equal to -z, so the later divide shrinks x and y with distance along the
    // light's axis.
    m.Get(3, 2) = -1.0f;
    return m;
}

Matrix4x4f CookieMatrix(const SharedLightData& light)
{
    switch (light.m_Type)
    {
    case kDirectionalLight:
        // Maps a square of m_CookieSize around the light's axis to 0..1: with size 10, light-space
        // x of -5, 0 and 5 gives 0, 0.5 and 1. The zero scale drops the depth. The size is a
        // divisor and must not be zero.
        return Translation(0.5f, 0.5f, 0.0f) * Scale(1.0f / light.m_CookieSize, 1.0f / light.m_CookieSize, 0.0f) *
               light.m_WorldToLight;
    case kSpotLight:
        // The rightmost matrix applies first. The -0.5 scale halves the projected range and
        // cancels the sign of w = -z; the 0.5 offset is multiplied by w and so survives the
        // divide. For a 90 degree spot (cotangent 1), the edge point (3, 0, 3) gives x = -1.5 -
        // 1.5 = -3 and w = -3, hence 1; a point on the axis gives 0.5.
        return Translation(0.5f, 0.5f, 0.0f) * SpotPerspective(light.m_CotanHalfSpotAngle) *
               Scale(-0.5f, -0.5f, 1.0f) * light.m_WorldToLight;
    default:
        return light.m_WorldToLight;
    }
}

float LightRange(const SharedLightData& light)
{
    return light.m_Type == kAreaLight ? light.m_AreaRange : light.m_Range;
}

// Covers the light's pixels with a screen quad or with the mesh of its volume. Both the marking
// and the lighting pass come through here, so a marked volume and the lit one have the same shape.
// Directional and area lights get the quad whatever asQuad says. In stereo the second eye's
// rectangle is drawn as well.
void DrawLightGeometry(GfxDevice& device, Camera& camera, const ActiveLight& active, bool asQuad,
                       const ChannelAssignments* channels)
{
    const SharedLightData& light = *active.light;
    const float near = camera.GetNear();
    if (asQuad || light.m_Type == kDirectionalLight || light.m_Type == kAreaLight)
    {
        DrawViewportQuad(device, camera, channels, active.screenRects[0], near * 1.001f);
        if (active.stereo)
            DrawViewportQuad(device, camera, channels, active.screenRects[1], near * 1.001f);
        return;
    }
    // The mesh draws take the channel assignments by reference, so a null pointer has to stop
    // here.
    if (channels == nullptr)
        return;
    const float range = LightRange(light);
    if (light.m_Type == kSpotLight)
    {
        if (Mesh* pyramid = ResolveMesh(s_Meshes.pyramid, "pyramid.fbx"))
        {
            // Dividing by the cotangent multiplies by the tangent of half the angle, which gives
            // the half width of the cone at full range. Range 10 gives 10 at 90 degrees and about
            // 5.77 at 60 degrees (cotangent 1.732).
            const float side = range / light.m_CotanHalfSpotAngle;
            DrawMeshWithMatrix(*channels, *pyramid, light.m_LocalToWorld * Scale(side, side, range), -1);
        }
        return;
    }
    // The rectangle is in viewport units, so a light taller than a quarter of the view gets the
    // icosphere and smaller ones the icosahedron. In stereo the first rectangle decides for both
    // eyes.
    const bool large = active.screenRects[0].height > 0.25f;
    Mesh* sphere = large ? ResolveMesh(s_Meshes.icosphere, "icosphere.fbx")
                         : ResolveMesh(s_Meshes.icosahedron, "icosahedron.fbx");
    if (sphere == nullptr)
        return;
    Matrix4x4f matrix = Translation(light.m_WorldPosition.x, light.m_WorldPosition.y, light.m_WorldPosition.z);
    // Setting the diagonal scales the sphere and leaves the translation column alone. The light's
    // rotation is left out, as it makes no difference to the reach of a point light.
    matrix.Get(0, 0) = matrix.Get(1, 1) = matrix.Get(2, 2) = range;
    DrawMeshWithMatrix(*channels, *sphere, matrix, -1);
}

// The marking and lighting passes both give false for depthWrite: they test against the scene's
// depth, which the lights after them still need unchanged.
void SetDepthAndRaster(GfxDevice& device, bool depthWrite, std::uint8_t compare, int cull)
{
    GfxDepthState depth;
    depth.depthWrite = depthWrite ? 1 : 0;
    depth.depthFunc = compare;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
}

// Sets the volume bit where the scene's surface lies inside the light volume, which the lighting
// pass then tests. It always draws the real volume, hence asQuad false.
void MarkLightVolume(GfxDevice& device, Camera& camera, const ActiveLight& light, const DeferredLightPlan& plan,
                     ShaderPassContext& passContext)
{
    const ChannelAssignments* channels =
        SetupLightStencilMarkStates(device, passContext, plan.layerBits, int(plan.layerBits | 192u));
    if (channels == nullptr)
        return;
    DrawLightGeometry(device, camera, light, false, channels);
    // The marking states mask off colour writes; a default blend state replaces them before the
    // light itself is drawn.
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
}

// Without quality settings this returns 0, which RenderDeferredLight takes as shadows off. Both
// output parameters are set on either path, so callers may read them without checking the result.
int CurrentShadowQuality(int& projection, float& distance)
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    if (quality == nullptr)
    {
        projection = 1;
        distance = 0.0f;
        return 0;
    }
    projection = quality->GetCurrent().shadowProjection;
    distance = quality->GetCurrent().shadowDistance;
    return quality->GetCurrent().shadows;
}

bool TierHasScreenSpaceShadows()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPointer();
    return settings != nullptr && settings->GetActiveTierSettings().useCascadedShadowMaps;
}

// What a light's shadows leave to give back to the pool once it is drawn.
struct LightShadowTextures
{
    // Two slots are enough: a stereo directional light can leave a map and a mask, other cases at
    // most one texture. Unused slots stay null and are skipped on release.
    RenderTexture* release[2] = {nullptr, nullptr};
};

// The light's shadow map drawn (or taken from the cache) and bound for the
// lighting pass; a directional light's is resolved on screen first. Maps
// that forward receivers will sample again stay in the camera's cache.
LightShadowTextures SetupLightShadows(RenderLoopContext& context, const PreparedLight& prepared,
                                      const DeferredLightingInputs& inputs, const DeviceStencilState* stencilOff,
                                      ShaderPassContext& passContext)
{
    LightShadowTextures result;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    const ActiveLight& active = *prepared.light;
    SharedLightData& light = *active.light;
    const Properties& props = Props();
    int projection = 1;
    float qualityDistance = 0.0f;
    const int qualityShadows = CurrentShadowQuality(projection, qualityDistance);
    // Hard-only quality draws every shadow hard.
    const int shadowType = qualityShadows == 1 ? std::min(light.m_Shadows.m_Type, 1) : light.m_Shadows.m_Type;
    const bool soft = IsSoftShadowsEnabled(qualityShadows, qualityDistance);
    SetShadowKeywords(passContext.keywords, light.m_Type, shadowType, projection, false, soft);
    device.SetViewMatrix(context.worldToCamera);
    // The previous light's stencil test may still be active and would cut holes into the shadow
    // map or the mask.
    device.SetStencilState(stencilOff, 0);

    const bool stereo = camera.GetStereoEnabled();
    const bool fromCache = prepared.cachedShadows != nullptr;
    // The map and the screen-space mask draw with matrices of their own.
    auto savedMatrices = std::make_unique<DeviceViewProjMatricesState>(device);
    // Filled from the cache or by drawing the job. The job is dereferenced without a check, so the
    // caller must have made sure that one of the two exists.
    CachedShadowData made;
    if (fromCache)
        made = *prepared.cachedShadows;
    else
        RenderShadowMapInto(*prepared.shadowJob, passContext, made);
    if (light.m_Type == kPointLight)
        WriteBuiltinVector(device, GetBuiltinPropertyID("_LightPositionRange"),
                           Vector4f(light.m_WorldPosition.x, light.m_WorldPosition.y, light.m_WorldPosition.z,
                                    1.0f / light.m_Range));

    RenderTexture* texture = made.shadowMap;
    if (texture != nullptr)
    {
        // The first component is what remains in full shadow: strength 0.75 gives 0.25.
        // RenderDeferredLight writes this vector again with the fade values before each of its
        // passes.
        WriteBuiltinVector(device, props.shadowData, Vector4f(1.0f - light.m_Shadows.m_Strength, 0.0f, 0.0f, 0.0f));
        BuiltinShaderParams& builtins = device.GetState().builtins;
        if (light.m_Type == kDirectionalLight || light.m_Type == kSpotLight)
            builtins.matrices[kBuiltinMatrixWorldToShadow0] = made.worldToShadow[0];
        if (light.m_Type == kDirectionalLight)
        {
            SetCascadeShadowParams(builtins, made.worldToShadow, made.cascadeCount, made.splitDistances,
                                   made.splitSphereCentersAndSquaredRadii, passContext.keywords);
            if (!fromCache || stereo)
            {
                // A mono camera's map goes back to the pool as the mask is
                // made: the mask is what is kept from then on.
                texture = CollectScreenSpaceShadows(camera, light, made.shadowMap, shadowType, projection, passContext);
                if (!stereo)
                    made.shadowMap = texture;
            }
            else
                // A mono camera caches the mask, not the map.
                SetScreenSpaceReceiverKeywords(passContext.keywords, shadowType, projection);
        }
    }

    if (!fromCache && made.shadowMap != nullptr)
    {
        // A stereo camera asks to keep its maps. A mono camera does so only when forward receivers
        // will sample them, and for a directional light only when the tier flag is also on.
        // Otherwise the textures are released once this light is drawn.
        const bool keep =
            stereo || (inputs.forwardReceivers && !(light.m_Type == kDirectionalLight && !TierHasScreenSpaceShadows()));
        // The cache takes the map over only if Insert returns true. With no cache or a refused
        // insert, the light still has to hand its textures back itself.
        const bool stored = keep && context.shadowMapCache != nullptr &&
                            context.shadowMapCache->Insert(made, active.instanceID);
        if (!stored)
        {
            result.release[0] = texture;
            // A stereo directional light also made a mask beside its map.
            if (made.shadowMap != texture)
                result.release[1] = made.shadowMap;
        }
        else if (stereo && light.m_Type == kDirectionalLight && texture != made.shadowMap)
            result.release[0] = texture;
    }

    // Uses the texture that is finally bound, which for a directional light can be the mask
    // instead of the map. If there is none, the shadow keywords chosen earlier must go again, so
    // that the light is drawn without shadows.
    if (texture != nullptr)
    {
        const float w = float(texture->GetDataWidth());
        const float h = float(texture->GetDataHeight());
        // The four offsets are written to consecutive ids starting here, so the matching built-in
        // properties must stay next to each other in order. Each value is half a texel: at a width
        // of 1024, 0.5 / 1024 is about 0.00049.
        const std::int32_t offsets = GetBuiltinPropertyID("_ShadowOffsets0");
        const Vector4f values[4] = {Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f), Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f),
                                    Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f), Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f)};
        for (int i = 0; i < 4; ++i)
            WriteBuiltinVector(device, offsets + i, values[i]);
        inputs.lightingMaterial->SetTexture(props.shadowMap, texture);
    }
    else
        ClearShadowKeywords(passContext.keywords);

    // Restored by hand and not at the end of the scope, because the restore has to come before the
    // camera's shader parameters are written again, not after.
    savedMatrices.reset();
    SetCameraShaderParameters(camera, passContext, ComputeCameraMatrices(camera));
    device.SetUserFrontFaceFlip(false);
    return result;
}

// Draws one light from start to finish. Shadows are set up before the render target, matrices and
// stencil are settled, because drawing a map or mask disturbs those. The material is shared by all
// lights, so whatever differs between lights has to be written again here.
void RenderDeferredLight(RenderLoopContext& context, const PreparedLight& prepared, const DeferredLightingInputs& inputs,
                         const DeviceStencilState* stencilOff, ShaderPassContext& passContext)
{
    const ActiveLight& active = *prepared.light;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    const SharedLightData& light = *active.light;
    const Properties& props = Props();
    ShaderPropertySheet& global = passContext.properties;
    Material& material = *inputs.lightingMaterial;
    const DeferredLightPlan plan = PlanDeferredLight(active, *inputs.layerTable);

    SetLightKeywords(light, passContext.keywords);
    if (light.m_Type != kAreaLight)
        WriteBuiltinMatrix(device, props.worldToLight, CookieMatrix(light));
    if (light.m_Type != kAreaLight)
        SetLightCookie(light, material);
    global.SetFloat(props.lightAsQuad, 0, plan.asQuad ? 1.0f : 0.0f);
    // The inverse square goes into the w of the light position: a range of 10 gives 0.01. Lights
    // other than directional ones therefore need a range that is not zero.
    const float range = LightRange(light);
    // A directional light has no range: its w of 0 tells the shaders so.
    const float inverseRangeSquared = light.m_Type == kDirectionalLight ? 0.0f : 1.0f / (range * range);
    global.SetVector(props.lightPos,
                     Vector4f(light.m_WorldPosition.x, light.m_WorldPosition.y, light.m_WorldPosition.z,
                              inverseRangeSquared),
                     0);
    global.SetVector(props.lightDir,
                     Vector4f(light.m_WorldDirection.x, light.m_WorldDirection.y, light.m_WorldDirection.z, 0.0f), 0);
    const float* color = light.m_ShaderBlock.color;
    global.SetVector(props.lightColor, Vector4f(color[0], color[1], color[2], color[3]), 0);
    material.SetTexture(props.attenuation, GetAttenuationTexture());

    int projection = 1;
    float qualityDistance = 0.0f;
    const bool shadows = CurrentShadowQuality(projection, qualityDistance) != 0 &&
                         (prepared.shadowJob != nullptr || prepared.cachedShadows != nullptr);
    LightShadowTextures shadowTextures;
    if (shadows)
        shadowTextures = SetupLightShadows(context, prepared, inputs, stencilOff, passContext);
    else
        ClearShadowKeywords(passContext.keywords);

    RenderSurfaceBase* cameraDepth =
        inputs.cameraDepth != nullptr
            ? inputs.cameraDepth
            : (inputs.cameraTarget != nullptr ? inputs.cameraTarget->GetDepthSurface() : nullptr);
    // Drawing shadows may have switched to other targets. The lighting target is bound again only
    // if the active colour or depth surface differs, which spares unshadowed lights a needless
    // switch.
    if (inputs.lightingTarget != nullptr && cameraDepth != nullptr &&
        (device.GetActiveRenderColorSurface(0) != inputs.lightingTarget->GetColorSurface() ||
         device.GetActiveRenderDepthSurface() != cameraDepth))
    {
        RenderSurfaceBase* colorSurface = inputs.lightingTarget->GetColorSurface();
        RenderTexture* textures[1] = {inputs.lightingTarget};
        RenderTexture::SetActiveMRT(1, &colorSurface, cameraDepth, textures, 0, -1, 0, 0);
    }

    // Taken after the shadow setup has put the camera's matrices back, and restored on return, so
    // a quad's screen matrices do not leak into the next light.
    DeviceViewProjMatricesState savedMatrices(device);
    if (plan.asQuad)
        SetPixelSpaceMatrices(false, device, 0.0f, camera.GetFar());
    // Must come before the passes below, since with markVolume set their stencil test accepts only
    // pixels that carry the volume bit.
    if (plan.markVolume)
        MarkLightVolume(device, camera, active, plan, passContext);

    const Vector4f& fade = inputs.fade;
    // Holds the complement of the strength: a full strength of 1 gives 0, so nothing of the light
    // remains in shadow.
    const float shadowStrength = 1.0f - light.m_Shadows.m_Strength;
    for (int pass = 0; pass < plan.passCount; ++pass)
    {
        // The z and w of the fade reach only one of the two vectors in a pass: the shadow data in
        // the first pass, the lightmap fade in the second. Only lights of bake class 2 have a
        // second pass.
        const bool first = pass == 0 || plan.bakeClass == 0;
        WriteBuiltinVector(device, props.lightmapFade,
                         first ? Vector4f(fade.x, fade.y, 0.0f, 0.0f) : Vector4f(fade.x, fade.y, fade.z, fade.w));
        WriteBuiltinVector(device, props.shadowData,
                         first ? Vector4f(shadowStrength, fade.y, fade.z, fade.w)
                               : Vector4f(shadowStrength, fade.y, 0.0f, 0.0f));
        int materialPass = 0;
        // With a pre-pass, HDR is chosen by the material's pass index. Otherwise pass 0 serves
        // both and the blend factors differ, so they have to be set before SetPass applies them.
        if (inputs.prePass)
            materialPass = inputs.hdr ? 1 : 0;
        else
        {
            material.SetFloat(props.srcBlend, inputs.hdr ? 1.0f : 2.0f);
            material.SetFloat(props.dstBlend, inputs.hdr ? 1.0f : 0.0f);
        }
        const Shader* shader = material.GetShader();
        const ChannelAssignments* channels =
            material.SetPass(materialPass, passContext, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
        // Set after SetPass, so that the plan's stencil, depth and culling are the ones in force
        // and not those of the material's pass.
        device.SetStencilState(device.CreateStencilState(MakeLightPassStencilState(plan)),
                               GetLightPassStencilReference(plan, pass));
        SetLightDepthAndRaster(device, plan.cameraInsideVolume);
        DrawLightGeometry(device, camera, active, plan.asQuad, channels);
    }
    // Released only now because the passes above sample these textures; the pool may give them to
    // the next light straight away.
    if (RenderBufferManager* pool = GetRenderBufferManager())
        for (RenderTexture* texture : shadowTextures.release)
            if (texture != nullptr)
                pool->ReleaseTempBuffer(texture);
}
} // namespace

// The fallback cookie from the render settings is used whatever the light's type. If that is
// missing too, null is bound, which also removes the cookie that the previous light left on the
// shared material.
void SetLightCookie(const SharedLightData& light, Material& material)
{
    Texture* cookie = light.GetCookie();
    const RenderSettings* settings = GetRenderSettingsPointer();
    if (cookie == nullptr && settings != nullptr)
        cookie = settings->GetSpotCookie();
    material.SetTexture(Props().lightTexture, cookie);
}

// Fills the cached ids ahead of drawing. RenderDeferredLighting calls it before it changes any
// device state, so resource lookups do not fall in the middle of a light.
void LoadLightVolumeMeshes()
{
    ResolveMesh(s_Meshes.pyramid, "pyramid.fbx");
    ResolveMesh(s_Meshes.icosphere, "icosphere.fbx");
    ResolveMesh(s_Meshes.icosahedron, "icosahedron.fbx");
}

// Takes a rectangle in viewport units; the full view (0, 0, 1, 1) gives the corners (0,0), (0,1),
// (1,1) and (1,0). The normals carry the world-space point behind each corner, at depth z. The
// vertices themselves stay at depth 0, so z alters the normals but never moves the quad.
void DrawViewportQuad(GfxDevice& device, Camera& camera, const ChannelAssignments* channels, const Rectf& rect,
                      float z)
{
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
        rays[i] = camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], z));
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(rays[i].x, rays[i].y, rays[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}

// A null result means that there is nothing to draw with and the caller has to skip marking. On
// success colour writes stay masked off until the caller sets another blend state.
const ChannelAssignments* SetupLightStencilMarkStates(GfxDevice& device, ShaderPassContext& passContext,
                                                     std::uint32_t layerBits, int reference)
{
    Material* material = StencilWriteMaterial();
    if (material == nullptr)
        return nullptr;
    const ChannelAssignments* channels = material->SetPass(0, passContext, 0);
    GfxBlendState blend;
    blend.renderTargetWriteMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    // Culling is off because marking counts front and back faces alike; with either side missing,
    // the inversion would leave wrong marks.
    SetDepthAndRaster(device, false, kCompareLessEqual, kCullOff);
    device.SetStencilState(device.CreateStencilState(MakeLightMarkStencilState(layerBits)), reference);
    return channels;
}

// From outside, the front faces are drawn where they lie before the scene. Once the volume crosses
// the near plane its front faces may be clipped away, so the back faces are drawn instead, where
// they lie behind the scene's surface.
void SetLightDepthAndRaster(GfxDevice& device, bool insideVolume)
{
    if (insideVolume)
        SetDepthAndRaster(device, false, kCompareGreater, kCullFront);
    else
        SetDepthAndRaster(device, false, kCompareLessEqual, kCullBack);
}

// Returns 0 for a light without baked data, 1 for a baked mixed light and 2 for other baked
// lights. The area test comes first, so an area light is class 2 even with a negative baked index.
int GetLightBakeClass(const SharedLightData& light)
{
    if (light.m_Type == kAreaLight)
        return 2;
    if (light.m_BakedIndex < 0)
        return 0;
    return light.m_Lightmapping == kMixedLightmapping ? 1 : 2;
}

// Decides up front how a light is drawn, without touching the device. The stencil test compares
// only the bits in readMask: a class 0 light ignores the no-baked-lighting bit, while a class 1
// light has it in both mask and reference and so reaches only pixels where it is set.
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LightLayerStencilTable& table)
{
    DeferredLightPlan plan;
    const SharedLightData& data = *light.light;
    plan.bakeClass = GetLightBakeClass(data);
    switch (plan.bakeClass)
    {
    case 0:
        plan.passCount = 1;
        plan.references[0] = kStencilBitNonBackground;
        break;
    case 1:
        plan.passCount = 1;
        plan.references[0] = kStencilBitNonBackground | kStencilBitNoBakedLighting;
        break;
    default:
        plan.passCount = 2;
        plan.references[0] = kStencilBitNonBackground | kStencilBitNoBakedLighting;
        plan.references[1] = kStencilBitNonBackground;
        break;
    }
    // The layer bits enter the read mask but not the references, so a pixel with any of them set
    // fails the equality test and the light leaves it out.
    plan.layerBits = GetLightLayerStencilBits(data.m_CullingMask, table);
    plan.readMask = (plan.bakeClass == 1 ? kStencilBitNonBackground | kStencilBitNoBakedLighting
                                         : std::uint32_t(kStencilBitNonBackground)) |
                    plan.layerBits;
    // At most one of the three flags is set. A volume crossing both planes becomes a quad, one
    // crossing only the near plane is drawn by its back faces, and one crossing neither may be
    // marked first. A volume crossing only the far plane sets none of them and is drawn plainly by
    // its front faces.
    const bool volumeLight = data.m_Type == kSpotLight || data.m_Type == kPointLight;
    plan.asQuad = data.m_Type == kDirectionalLight || (light.crossesNearPlane && light.crossesFarPlane);
    plan.markVolume = volumeLight && plan.bakeClass == 0 && !light.crossesNearPlane && !light.crossesFarPlane;
    plan.cameraInsideVolume = volumeLight && light.crossesNearPlane && !light.crossesFarPlane;
    return plan;
}

GfxStencilState MakeLightPassStencilState(const DeferredLightPlan& plan)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = std::uint8_t(plan.readMask);
    state.writeMask = 255;
    state.stencilFuncFront = state.stencilFuncBack = kCompareEqual;
    std::uint8_t op = kStencilKeep;
    if (plan.markVolume)
    {
        // The mark is both tested and erased here. Zero applies to pass, fail and depth fail
        // alike, and the write mask limits it to the volume bit, so the other bits survive.
        // Marking works by inversion, so a leftover bit would turn the next light's marks around.
        state.readMask = std::uint8_t(plan.readMask | kStencilBitLightVolume);
        state.writeMask = kStencilBitLightVolume;
        op = kStencilZero;
    }
    state.stencilPassOpFront = state.stencilFailOpFront = state.stencilZFailOpFront = op;
    state.stencilPassOpBack = state.stencilFailOpBack = state.stencilZFailOpBack = op;
    return state;
}

// The volume bit has to be added here because MakeLightPassStencilState adds it to the read mask;
// the two must agree or no marked pixel would match. pass must be below plan.passCount.
int GetLightPassStencilReference(const DeferredLightPlan& plan, int pass)
{
    const std::uint32_t reference = plan.references[pass];
    return int(plan.markVolume ? reference | kStencilBitLightVolume : reference);
}

// Finds surfaces inside a closed volume by flipping the volume bit wherever a face fails the depth
// test. A surface inside is behind the front face and before the back face, so one flip leaves the
// bit set. A surface before the volume is flipped twice and one behind it not at all, so both end
// clear. This needs the bit clear at the start and a volume not cut open by the near or far plane,
// which is why markVolume excludes those crossings.
GfxStencilState MakeLightMarkStencilState(std::uint32_t layerBits)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 255;
    state.writeMask = kStencilBitLightVolume;
    state.stencilFuncFront = state.stencilFuncBack = layerBits != 0 ? kCompareNotEqual : kCompareAlways;
    state.stencilPassOpFront = state.stencilFailOpFront = kStencilKeep;
    state.stencilPassOpBack = state.stencilFailOpBack = kStencilKeep;
    state.stencilZFailOpFront = state.stencilZFailOpBack = kStencilInvert;
    return state;
}

// Returns before changing any state if the device, camera, material or layer table is missing. If
// only the lights are missing, both camera events still run, so work attached to them is not lost.
void RenderDeferredLighting(RenderLoopContext& context, const DeferredLightingInputs& inputs,
                            ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || context.camera == nullptr || inputs.lightingMaterial == nullptr ||
        inputs.layerTable == nullptr)
        return;
    const Properties& props = Props();
    LoadLightVolumeMeshes();
    if (inputs.normals != nullptr)
    {
        passContext.properties.SetTexture(props.normals, inputs.normals);
        passContext.properties.SetTexture(props.lastNormals, inputs.normals);
    }
    // In wireframe the quads and volumes would light only the pixels along their edges, so it is
    // switched off and the earlier setting put back at the end.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->SetUserFrontFaceFlip(false);
    GfxStencilState disabled;
    const DeviceStencilState* stencilOff = device->CreateStencilState(disabled);
    DeviceViewProjMatricesState savedMatrices(*device);
    device->SetWorldMatrix(Matrix4x4f::identity);

    RunCameraEvent(*context.camera, kCameraEventLightingBegin);
    if (inputs.lights != nullptr)
    {
        for (const PreparedLight& light : inputs.lights->lights)
            RenderDeferredLight(context, light, inputs, stencilOff, passContext);
        // The main light is held apart from the list and drawn after the others; its light pointer
        // is null when there is none.
        if (inputs.lights->mainLight.light != nullptr)
            RenderDeferredLight(context, inputs.lights->mainLight, inputs, stencilOff, passContext);
    }
    // The last light's shadow keywords would otherwise stay in the pass context for whatever is
    // drawn next.
    ClearShadowKeywords(passContext.keywords);
    device->SetStencilState(stencilOff, 0);
    RunCameraEvent(*context.camera, kCameraEventLightingEnd);
    device->SetWireframe(wireframe);
}

// Starts from empty lists, so without a shared scene nothing is left to draw. The entries point
// into the scene's active lights, which must therefore stay in place until the prepared lights
// have been drawn and released.
void PrepareLightsForRendering(RenderLoopContext& context, CullResults& cullResults, const MinMaxAABB& receiverBounds,
                               PreparedLights& prepared)
{
    prepared.lights.clear();
    prepared.mainLight = PreparedLight();
    if (context.sharedScene == nullptr)
        return;
    const QualitySettings* quality = GetQualitySettingsPointer();
    const bool shadowsOn = quality != nullptr && quality->GetCurrent().shadows != 0;
    auto prepare = [&](const ActiveLight& light) {
        PreparedLight entry;
        entry.light = &light;
        entry.cachedShadows =
            context.shadowMapCache != nullptr ? context.shadowMapCache->Find(light.instanceID) : nullptr;
        const int index = light.shadowedLightIndex;
        // A job is made only if the cache has no map for the light. An index outside 0 to
        // shadowCasterEntryCount - 1 has no caster entry, so that light goes on without shadows.
        if (entry.cachedShadows == nullptr && shadowsOn && index >= 0 && index < cullResults.shadowCasterEntryCount &&
            context.shadowCulling != nullptr)
        {
            ShadowMapRequest request;
            request.culling = context.shadowCulling;
            request.light = &light;
            request.casterEntry = &cullResults.shadowCasterEntries[index];
            request.rendererLists = cullResults.parameters.renderers;
            request.receiverBounds = &receiverBounds;
            request.pixelWidth = context.shadowCulling->pixelWidth;
            request.pixelHeight = context.shadowCulling->pixelHeight;
            request.tierCascadedShadows = TierHasScreenSpaceShadows() ? 1 : 0;
            entry.shadowJob = PrepareShadowMap(request);
        }
        return entry;
    };
    const ActiveLights& lights = context.sharedScene->activeLights;
    // The main light, when flagged, is the first element; -1 matches no index, so all lights then
    // take the ordinary path.
    const int mainIndex = lights.hasMainLight && !lights.lights.empty() ? 0 : -1;
    for (int i = 0; i < int(lights.lights.size()); ++i)
    {
        const ActiveLight& light = lights.lights[std::size_t(i)];
        if (light.light == nullptr)
            continue;
        // The main light is prepared without looking at onScreen; other lights are dropped when
        // they are off screen.
        if (i == mainIndex)
            prepared.mainLight = prepare(light);
        else if (light.onScreen)
            prepared.lights.push_back(prepare(light));
    }
}

// Gives up the shadow jobs, then clears the entries, so a second call finds no job to release
// twice. Cached shadow data is left alone, because it belongs to the cache.
void ReleasePreparedLights(PreparedLights& prepared)
{
    for (PreparedLight& light : prepared.lights)
        if (light.shadowJob != nullptr)
            ReleaseShadowMapJobHeader(light.shadowJob);
    if (prepared.mainLight.shadowJob != nullptr)
        ReleaseShadowMapJobHeader(prepared.mainLight.shadowJob);
    prepared.lights.clear();
    prepared.mainLight = PreparedLight();
}
