// The forward loop's shadows: which lights need a map for the receivers the
// loop collected, making those maps (or taking them from the camera's
// cache), and the values and keywords a receiving pass samples them with.

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cstring>

namespace
{
// Writes straight into the device's built-in shader values, so the vector stays in force for later
// draws until something overwrites that slot.
void SetVector(int slot, float x, float y, float z, float w)
{
    float* v = GetGfxDevice()->GetState().builtins.vectors[slot];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

// Read anew on each call, so keywords, fade values and the mask pass follow the current quality
// level. Without quality settings the value is 1.
int ShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
}

// Decides whether directional shadows go through a screen-space mask. Without graphics settings
// the answer is false, and receivers then sample the shadow map itself.
bool ScreenSpaceShadowsEnabled()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPointer();
    return settings != nullptr && settings->GetActiveTierSettings().useCascadedShadowMaps;
}

// Grows box to the union of both. A box still in its empty state (min 1e30, max -1e30) takes on
// exactly the other's bounds, so the first union needs no special case.
void Encapsulate(MinMaxAABB& box, const MinMaxAABB& other)
{
    box.m_Min = Vector3f(std::min(box.m_Min.x, other.m_Min.x), std::min(box.m_Min.y, other.m_Min.y),
                         std::min(box.m_Min.z, other.m_Min.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, other.m_Max.x), std::max(box.m_Max.y, other.m_Max.y),
                         std::max(box.m_Max.z, other.m_Max.z));
}

MinMaxAABB ToMinMax(const AABB& box)
{
    return MinMaxAABB{box.m_Center - box.m_Extent, box.m_Center + box.m_Extent};
}

// Visits the main entry whenever its light is set, even if PrepareShadowEntries found neither map
// nor job for it and returned null. Clean-up therefore reaches everything an entry may hold.
template <class Function>
void ForEachEntry(ForwardShaderRenderLoop& loop, Function&& function)
{
    if (loop.mainShadow.light != nullptr)
        function(loop.mainShadow);
    for (ShadowEntry& entry : loop.additionalShadows)
        function(entry);
}
} // namespace

// The order of the tests matters: the shared light data is read only once its pointer is known to
// be set. A light whose shadow type is 0 counts as having no shadows even when castsShadows is
// true.
bool LightHasShadows(const ActiveLight* light)
{
    return light != nullptr && light->castsShadows && light->light != nullptr &&
           light->light->m_Shadows.m_Type != 0;
}

// Gives an answer only after RenderShadowMaps has filled in the maps. A light whose entry ended up
// without a map yields null, the same as a light with no entry, so callers need just one check to
// draw it unshadowed.
const ShadowEntry* ForwardShaderRenderLoop::FindShadow(const ActiveLight* light) const
{
    if (light == nullptr)
        return nullptr;
    if (light == mainShadowedLight)
        return mainShadow.shadowMap != nullptr ? &mainShadow : nullptr;
    for (const ShadowEntry& entry : additionalShadows)
        if (entry.light == light)
            return entry.shadowMap != nullptr ? &entry : nullptr;
    return nullptr;
}

// Called once per receiver and light. The first receiver creates the light's entry, and later ones
// only widen its bounds, so each light has at most one entry in the array. The lookup is linear
// and compares addresses, so the ActiveLight objects must stay in place while the entries are in
// use.
void AddShadowReceiver(const AABB& nodeBounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                       dynamic_array<ShadowEntry>& entries, float shadowDistance)
{
    for (ShadowEntry& entry : entries)
        if (entry.light == &light)
        {
            Encapsulate(entry.receiverBounds, ToMinMax(nodeBounds));
            return;
        }
    if (light.type != kLightDirectional)
    {
        // The camera looks down -z: depth in front is -z.
        const float depth = -worldToCamera.MultiplyPoint3(light.position).z;
        // Skips lights whose nearest reach lies beyond the shadow distance. With a distance of 40,
        // a light 60 deep with range 10 begins at 50 and is dropped; with range 25 it begins at 35
        // and is kept. Directional lights have no such reach and skip the test.
        if (shadowDistance < depth - light.range)
            return;
    }
    ShadowEntry& entry = entries.emplace_back();
    entry.light = &light;
    entry.receiverBounds = ToMinMax(nodeBounds);
}

// Gives each entry either the camera's cached shadow data or a prepared job; the drawing waits for
// RenderShadowMaps. An entry that gets neither stays in the array but is passed over there, so
// FindShadow returns null for it. Returns the main light, or null when its entry got neither.
const ActiveLight* PrepareShadowEntries(ForwardShaderRenderLoop& loop, const ActiveLight* mainShadowedLight,
                                        CullResults& cullResults)
{
    RenderLoopContext& context = *loop.context;
    auto prepare = [&](ShadowEntry& entry, bool additional) {
        const ActiveLight& light = *entry.light;
        // The cache is keyed by the light's instance ID, so another loop of the same camera can
        // reuse a map made earlier instead of drawing it again.
        entry.cached = context.shadowMapCache != nullptr ? context.shadowMapCache->Find(light.instanceID) : nullptr;
        if (entry.cached != nullptr)
        {
            if (additional)
                entry.worldToShadow = entry.cached->worldToShadow[0];
            return;
        }
        // Keeps a flat receiver from giving a box without volume: a ground plane with y from 0 to
        // 0 becomes -0.01 to 0.01.
        const Vector3f widen(0.01f, 0.01f, 0.01f);
        entry.receiverBounds.m_Min = entry.receiverBounds.m_Min - widen;
        entry.receiverBounds.m_Max = entry.receiverBounds.m_Max + widen;
        // The index selects the light's caster entry in the cull results. A negative or too large
        // index means there are no casters to draw, so no job is made.
        const int index = light.shadowedLightIndex;
        if (index < 0 || index >= cullResults.shadowCasterEntryCount || context.shadowCulling == nullptr)
            return;
        ShadowMapRequest request;
        request.culling = context.shadowCulling;
        request.light = &light;
        request.casterEntry = &cullResults.shadowCasterEntries[index];
        request.rendererLists = cullResults.parameters.renderers;
        // The request points into the entry, so the bounds must be final, widening included,
        // before PrepareShadowMap is called.
        request.receiverBounds = &entry.receiverBounds;
        request.pixelWidth = context.shadowCulling->pixelWidth;
        request.pixelHeight = context.shadowCulling->pixelHeight;
        request.tierCascadedShadows = ScreenSpaceShadowsEnabled() ? 1 : 0;
        entry.job = PrepareShadowMap(request);
    };
    if (mainShadowedLight != nullptr)
    {
        loop.mainShadow.light = mainShadowedLight;
        prepare(loop.mainShadow, false);
        // With neither cached data nor a job the main light is treated as unshadowed, and
        // FindShadow will not match it through mainShadowedLight.
        if (loop.mainShadow.cached == nullptr && loop.mainShadow.job == nullptr)
            mainShadowedLight = nullptr;
    }
    for (ShadowEntry& entry : loop.additionalShadows)
        prepare(entry, true);
    loop.mainShadowedLight = mainShadowedLight;
    return mainShadowedLight;
}

// Needs the entries as PrepareShadowEntries left them. Draws or adopts the main light's map first,
// then the others, and finally puts the camera's own render setup back for the forward passes.
void RenderShadowMaps(ForwardShaderRenderLoop& loop, const ActiveLight* mainShadowedLight, int setupFlags,
                      ShaderPassContext& passContext)
{
    ClearShadowKeywords(passContext.keywords);
    const QualitySettings* quality = GetQualitySettingsPointer();
    const bool soft = quality != nullptr &&
                      IsSoftShadowsEnabled(quality->GetCurrent().shadows, quality->GetCurrent().shadowDistance);
    if (soft)
        loop.flags |= ForwardShaderRenderLoop::kFlagSoftShadows;
    if (mainShadowedLight != nullptr || !loop.additionalShadows.empty())
        loop.flags |= ForwardShaderRenderLoop::kFlagShadowMaps;
    // The fade step works with the loop's two shadow distances, which SetShadowReceiverParams
    // reads again, also while a mask is made below. Keep it ahead of the maps.
    if (loop.context->shadowCulling != nullptr)
    {
        float fade[4];
        CalculateShadowFadeCenterAndType(*loop.context->shadowCulling, ShadowProjection(), fade, loop.shadowDistance,
                                         loop.shadowFadeDistance);
        SetVector(kBuiltinVectorShadowFadeCenterAndType, fade[0], fade[1], fade[2], fade[3]);
    }
    if (mainShadowedLight != nullptr && (loop.mainShadow.cached != nullptr || loop.mainShadow.job != nullptr))
        RenderLightShadowMap(loop, loop.mainShadow, soft, passContext);
    for (ShadowEntry& entry : loop.additionalShadows)
        if (entry.cached != nullptr || entry.job != nullptr)
            RenderLightShadowMap(loop, entry, soft, passContext);
    // Making maps moves the device to other targets and matrices, so the camera's target and
    // matrices are set again here. The keywords are cleared as well, so that a pass receives
    // shadows only after SetLightShadowReceiving has turned them on for its light.
    if ((loop.flags & ForwardShaderRenderLoop::kFlagShadowMaps) != 0)
    {
        Camera& camera = *loop.context->camera;
        SetupRender(camera, passContext, ComputeCameraMatrices(camera), setupFlags | kRenderFlagSetTarget);
        ClearShadowKeywords(passContext.keywords);
    }
}

// Fills entry.shadowMap with what receivers will sample. This is the light's own map, or for a
// directional light with screen-space shadows enabled, the mask computed from it. It also settles
// who gives the texture back: the camera's cache, or this loop through ownedMap or heldForStereo.
void RenderLightShadowMap(ForwardShaderRenderLoop& loop, ShadowEntry& entry, bool softShadows,
                          ShaderPassContext& passContext)
{
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    const ActiveLight& light = *entry.light;
    const SharedLightData& data = *light.light;
    const int shadowType = data.m_Shadows.m_Type;
    const int projection = ShadowProjection();
    SetShadowKeywords(passContext.keywords, data.m_Type, shadowType, projection, false, softShadows);
    GetGfxDevice()->SetViewMatrix(context.worldToCamera);

    // A local copy, so replacing the map with the mask further down does not alter the cache's
    // record.
    CachedShadowData made;
    if (entry.cached != nullptr)
        made = *entry.cached;
    else
        RenderShadowMapInto(*entry.job, passContext, made);
    entry.shadowMap = made.shadowMap;
    entry.worldToShadow = made.worldToShadow[0];
    entry.heldForStereo = false;
    entry.screenSpace = false;

    const bool stereo = camera.GetStereoEnabled();
    // Spot and point lights, and directional ones without screen-space shadows, are sampled from
    // the map directly and need no mask.
    if (!ScreenSpaceShadowsEnabled() || entry.shadowMap == nullptr || data.m_Type != kLightDirectional)
        ClearShadowKeywords(passContext.keywords);
    else if (stereo || entry.cached == nullptr)
    {
        SetShadowKeywords(passContext.keywords, kLightDirectional, shadowType, projection, false, softShadows);
        RenderTexture* mask = RenderScreenSpaceShadows(loop, made, light, passContext);
        entry.shadowMap = mask;
        entry.screenSpace = mask != nullptr;
        if (stereo)
        {
            entry.screenSpaceShadows = mask;
            entry.heldForStereo = mask != nullptr;
        }
        else
            // A mono camera's map went back to the pool with the mask made:
            // the mask is what later passes reuse.
            made.shadowMap = mask;
    }
    else
        entry.screenSpace = true;

    // Only data made here is offered to the cache. If there is no cache, or it refuses, the loop
    // keeps the texture and ReleaseShadowEntries returns it to the pool. A null mask is neither
    // cached nor owned.
    if (entry.cached == nullptr && made.shadowMap != nullptr &&
        (context.shadowMapCache == nullptr || !context.shadowMapCache->Insert(made, light.instanceID)))
        entry.ownedMap = made.shadowMap;
}

// Returns the mask texture, or null, which the caller must expect. The camera's matrices are set
// up first because drawing the shadow map may have replaced them; then the receiver, cascade and
// light values are set, which the collecting pass reads.
RenderTexture* RenderScreenSpaceShadows(ForwardShaderRenderLoop& loop, const CachedShadowData& shadows,
                                        const ActiveLight& light, ShaderPassContext& passContext)
{
    Camera& camera = *loop.context->camera;
    SetupRender(camera, passContext, ComputeCameraMatrices(camera), 0);
    // Binds the light's own map here, not the mask: this pass reads the map to produce the mask.
    SetShadowReceiverParams(loop, light, shadows.shadowMap, shadows.worldToShadow[0], passContext);
    SetCascadeShadowParams(GetGfxDevice()->GetState().builtins, shadows.worldToShadow, shadows.cascadeCount,
                           shadows.splitDistances, shadows.splitSphereCentersAndSquaredRadii, passContext.keywords);
    SetupLightColorAndTexture(*light.light, passContext.properties, light.light->GetCookie(), loop.spotCookie,
                              loop.attenuation, 1.0f);
    return CollectScreenSpaceShadows(camera, *light.light, shadows.shadowMap, light.light->m_Shadows.m_Type,
                                     ShadowProjection(), passContext);
}

// Sets the values a receiving pass samples with: matrix, texture, fade and filter offsets. They
// are global to the device and the pass context, so they must be set again whenever the light
// changes.
void SetShadowReceiverParams(const ForwardShaderRenderLoop& loop, const ActiveLight& light,
                             const RenderTexture* shadowMap, const Matrix4x4f& worldToShadow,
                             ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    device.GetState().builtins.matrices[kBuiltinMatrixWorldToShadow0] = worldToShadow;
    static const std::int32_t shadowMapTexture = ShaderPropertyID::Lookup("_ShadowMapTexture");
    passContext.properties.SetTexture(shadowMapTexture, shadowMap);
    const SharedLightData& data = *light.light;
    // Point lights also need position and inverse range, so that a distance can be scaled to the
    // light's range: with range 10, w is 0.1 and a receiver 5 away gets 0.5.
    if (data.m_Type == kLightPoint)
        SetVector(kBuiltinVectorLightPositionRange, data.m_WorldPosition.x, data.m_WorldPosition.y,
                  data.m_WorldPosition.z, 1.0f / data.m_Range);
    float shadowData[4];
    const float cameraFar = loop.context->camera != nullptr ? loop.context->camera->GetFar() : 0.0f;
    CalculateLightShadowData(cameraFar, shadowData, data.m_Shadows.m_Strength, loop.shadowDistance,
                             loop.shadowFadeDistance);
    // The same four values go into two slots, which must stay equal.
    for (int slot : {kBuiltinVectorLightShadowData, kBuiltinVectorLightmapFade})
        SetVector(slot, shadowData[0], shadowData[1], shadowData[2], shadowData[3]);
    // Four offsets of half a texel towards the corners. For a map 1024 wide, x is plus or minus
    // 0.5 / 1024, about 0.000488. Without a map the size counts as 1, which avoids a division by
    // null data.
    const float w = shadowMap != nullptr ? float(shadowMap->GetDataWidth()) : 1.0f;
    const float h = shadowMap != nullptr ? float(shadowMap->GetDataHeight()) : 1.0f;
    const int offsets = kBuiltinVectorShadowOffsets0;
    SetVector(offsets + 0, -0.5f / w, -0.5f / h, 0.0f, 0.0f);
    SetVector(offsets + 1, 0.5f / w, -0.5f / h, 0.0f, 0.0f);
    SetVector(offsets + 2, -0.5f / w, 0.5f / h, 0.0f, 0.0f);
    SetVector(offsets + 3, 0.5f / w, 0.5f / h, 0.0f, 0.0f);
}

// Call before drawing a pass lit by this light, with an entry from FindShadow so that a map is
// present. The screen-space keyword variant is chosen only if the pass is directional and the
// entry really holds a mask; a plain map needs the variant that projects into it.
void SetLightShadowReceiving(ShadowReceivingHolder& holder, const ActiveLight& light, const ShadowEntry& entry,
                             bool directional)
{
    SetShadowReceiverParams(*holder.loop, light, entry.shadowMap, entry.worldToShadow, *holder.passContext);
    SetShadowKeywords(holder.passContext->keywords, light.light->m_Type, light.light->m_Shadows.m_Type,
                      ShadowProjection(), directional && entry.screenSpace,
                      (holder.loop->flags & ForwardShaderRenderLoop::kFlagSoftShadows) != 0);
    holder.keywordsSet = true;
}

// Call once drawing is done, as the textures may be reused as soon as they are back in the pool.
// Maps the cache accepted are left alone. Each pointer is cleared after its release, so a repeated
// visit frees nothing twice.
void ReleaseShadowEntries(ForwardShaderRenderLoop* loop)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    ForEachEntry(*loop, [&](ShadowEntry& entry) {
        if (entry.heldForStereo && entry.screenSpaceShadows != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.screenSpaceShadows);
        entry.screenSpaceShadows = nullptr;
        entry.heldForStereo = false;
        if (entry.ownedMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.ownedMap);
        entry.ownedMap = nullptr;
        if (entry.job != nullptr)
            ReleaseShadowMapJobHeader(entry.job);
        entry.job = nullptr;
    });
    // Must come last: this may drop the final reference and destroy the loop together with its
    // entries.
    GetGfxDevice()->ReleaseAsyncCommandArg(loop);
}
