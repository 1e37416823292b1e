/*
 * Draws one quad that resolves a light's shadow map into a temporary mask texture, then leaves the
 * shader keywords set for receivers that read the mask. CollectScreenSpaceShadows drives it: it
 * fetches the hidden material, switches the keywords to reading the map, clears the mask and draws
 * between the light's two screen-space command events. The pass context belongs to the caller, so
 * the keyword changes outlive the call. Between calls the material is remembered by instance ID
 * alone.
 */
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kHiddenHideFlags = 61;
// By id: the hidden material dies with the other objects at shutdown.
std::int32_t s_MaterialID = 0;

Material* PrepareMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    if (settings == nullptr)
        return nullptr;
    Object* slot = s_MaterialID != 0 ? dynamic_cast<Material*>(DereferenceInstanceID(s_MaterialID)) : nullptr;
    PrepareBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(BuiltinShaderType::ScreenSpaceShadows), slot, 1,
                                 kHiddenHideFlags);
    // The slot is read back because the call above may have put a new material in it. If it is
    // still null, the ID returns to 0 and the next call starts afresh.
    s_MaterialID = slot != nullptr ? slot->GetInstanceID() : 0;
    return dynamic_cast<Material*>(slot);
}

void ForgetMaterial(void*) { s_MaterialID = 0; }

void RunLightEvent(SharedLightData& light, LightCommandEvent event, ShaderPassContext& context)
{
    RenderNodeQueue queue(kMemTempAlloc);
    PrepareEvent(light.m_RenderEvents, int(event), context, queue);
    ExecuteEvent(light.m_RenderEvents, int(event), context, queue);
    queue.Clear();
}
} // namespace

int ChooseScreenSpaceShadowSubShader(const Shader& shader, int shadowType, int qualityShadows,
                                     float qualityShadowDistance, bool isOpenGLES2, int shaderLevel)
{
    // Sub-shader 0 is the fallback. Type 2 at quality 2, distance 40 and shader level 30 goes on
    // to the tag search; quality 1 or level 25 returns 0 at once.
    if (qualityShadows <= 1 || isOpenGLES2 || shadowType != 2 || qualityShadowDistance <= 0.0f || shaderLevel < 30)
        return 0;
    const int index = shader.GetSubShaderWithTagValue(GetShaderTagID("ShadowmapFilter"), GetShaderTagID("PCF_5x5"));
    return index < 1 ? 0 : index;
}

void SetScreenSpaceReceiverKeywords(ShaderKeywordSet& keywords, int shadowType, int projectionType)
{
    keywords.Set(kKeywordShadowsSoft, shadowType == 2);
    // Split spheres is turned off here but not on: for projectionType 1 with shadows, the value
    // CollectScreenSpaceShadows set earlier is kept.
    if (!(projectionType == 1 && shadowType != 0))
        keywords.Disable(kKeywordShadowsSplitSpheres);
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsScreen);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsScreen);
}

RenderTexture* CollectScreenSpaceShadows(Camera& camera, SharedLightData& light, RenderTexture* shadowMap,
                                         int shadowType, int projectionType, ShaderPassContext& passContext)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    const bool stereo = camera.GetStereoEnabled();
    Material* material = PrepareMaterial();
    if (material == nullptr || pool == nullptr)
    {
        ReportLogEntryOnce("Screenspace cascaded shadow map support is disabled in graphics settings", 512, 0);
        // A stereo camera's map stays with the caller on this exit, as on the later ones.
        if (!stereo && pool != nullptr && shadowMap != nullptr)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    ShaderKeywordSet& keywords = passContext.keywords;
    // Wipes the whole run of shadow keywords so nothing from an earlier light survives; this
    // relies on their values being contiguous. Depth is enabled afterwards because the quad reads
    // the shadow map itself.
    for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSplitSpheres; ++k)
        keywords.Disable(k);
    keywords.Set(kKeywordShadowsSplitSpheres, projectionType == 1 && shadowType != 0);
    keywords.Enable(kKeywordShadowsDepth);

    RenderTexture* mask = pool->GetTempBuffer(-1, -1, 0, 0, 0, 1, 0, 1);
    if (mask == nullptr)
    {
        // The map goes back to the pool on this way out too, as when no mask can be drawn at all.
        if (!stereo && shadowMap != nullptr)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    // Bound and cleared before the begin event, so that whatever its commands draw into the mask
    // is not wiped.
    RenderTexture::SetActive(mask, 0, -1, 0, 0);
    const float clearColor[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    GraphicsHelper::Clear(1, clearColor, 1.0f, 0, passContext);

    GfxDevice& device = *GetGfxDevice();
    SetPixelSpaceMatrices(false, device, -1.0f, 100.0f);
    static const std::int32_t shadowMapTexture = ShaderPropertyID::Lookup("_ShadowMapTexture");
    material->SetTexture(shadowMapTexture, shadowMap);

    RunLightEvent(light, LightCommandEvent::ScreenspaceShadowBegin, passContext);

    const QualitySettings* quality = GetQualitySettingsPointer();
    int subShader = 0;
    if (quality != nullptr && material->GetShader() != nullptr)
        subShader = ChooseScreenSpaceShadowSubShader(*material->GetShader(), shadowType,
                                                     quality->GetCurrent().shadows,
                                                     quality->GetCurrent().shadowDistance,
                                                     device.GetRenderer() == kGfxRendererOpenGLES20,
                                                     GetGraphicsCaps().shaderLevel);
    // Has to follow the keyword and texture changes above, since the pass is set up from them.
    const ChannelAssignments* channels = material->SetPass(0, passContext, subShader);

    // Rays to the far plane through the four corners, in camera space with z
    // pointing forward.
    const float far = camera.GetProjectionFar();
    // View space looks down negative z. Negating it turns the -1000 of a far plane at 1000 into a
    // ray z of 1000.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f toCamera = flip * camera.GetWorldToCameraMatrix();
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
        rays[i] = toCamera.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], far)));
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        // Texture coordinate and normal apply to the vertex that follows, so the vertex call comes
        // last. The normal carries the far-plane ray, not a surface direction.
        device.ImmediateTexCoordAll(corners[i][0], corners[i][1], 0.0f);
        device.ImmediateNormal(rays[i].x, rays[i].y, rays[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.1f);
    }
    device.ImmediateEnd();

    // The map is held until here because the quad samples it.
    if (!stereo && shadowMap != nullptr)
        pool->ReleaseTempBuffer(shadowMap);
    // Switched before the end event, so its commands already run with the receivers' keywords. The
    // mask itself is not released here; it passes to the caller.
    SetScreenSpaceReceiverKeywords(keywords, shadowType, projectionType);
    RunLightEvent(light, LightCommandEvent::ScreenspaceShadowEnd, passContext);
    return mask;
}

namespace
{
[[maybe_unused]] const int s_ScreenSpaceShadowsRegistered =
    RegisterInitCleanupStatic(0, nullptr, &ForgetMaterial, 0, nullptr);
} // namespace
