/*
 * Runs a camera's image filter chains and the full-screen blits that go with them. Prepare takes
 * two temporaries from the render buffer pool, GetTargetTexture tells which of them to use, and
 * DoRender passes the image from filter to filter, once for the after-opaque list and once for the
 * normal list, which ends by giving both temporaries back. While a filter runs, s_FilterContext
 * tells GetTargetSurfaces the two ends of the chain, so a blit into the destination can go on
 * using the scene's depth. The blits activate a target if needed, set the matrices and draw one
 * quad per shader pass. InitializeImageFilters has to run first, because it fills the property ids
 * the blits look up.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>

namespace
{
// Hide flags of the engine's hidden runtime objects.
constexpr int kHiddenRuntimeHideFlags = 61;
// The surface flag that marks a multisampled intermediate target.
constexpr std::uint32_t kSurfaceMultisampledIntermediate = 4;

// The two ends of the running chain, not the source and target of the current filter. DoRender
// fills it, raises inFilter only around a filter's own turn, and restores the previous value when
// it ends.
struct ImageFilterContext
{
    bool inFilter = false;
    RenderTexture* currentSource = nullptr;
    RenderTexture* currentDestination = nullptr;
};
ImageFilterContext s_FilterContext;

Material* s_BlitCopyMaterial = nullptr;
// Stays -1 until InitializeImageFilters runs; the blits bind their source texture under this id.
std::int32_t s_MainTexID = -1;
std::int32_t s_DepthTextureST = -1;
std::int32_t s_DepthNormalsTextureST = -1;
std::int32_t s_LastDepthTextureST = -1;
std::int32_t s_LastDepthNormalsTextureST = -1;

// Prepare and DoRender both ask this: Prepare logs the failure and takes no textures, DoRender
// then returns without touching anything.
bool CanUseImageFilters()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderToTexture && caps.npotRT > 0;
}

// The sort key of the filter lists: the component's place on its game object. Null, an object that
// is no component, or a component without a game object gives -1 and so sorts ahead of index 0.
int ComponentIndexOf(const Object* object)
{
    const auto* component = dynamic_cast<const Orvan::Component*>(object);
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
        return -1;
    return component->GetGameObjectPtr()->GetComponentIndex(component);
}

// Only the component and function identify a filter. The flags are ignored, so adding the same
// pair with other flags replaces the old entry.
bool SameFilter(const ImageFilter& filter, const Object* component, RenderImageFilterFunction renderFunc)
{
    return filter.component == component && filter.renderFunc == renderFunc;
}

// remove_if keeps the order of the entries that stay, which the binary search in AddImageFilter
// relies on.
void RemoveEqual(dynamic_array<ImageFilter>& list, const Object* component, RenderImageFilterFunction renderFunc)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const ImageFilter& f) { return SameFilter(f, component, renderFunc); }),
               list.end());
}

// Colour with the given depth surface, or the texture's own surfaces; the
// back buffer for null. False when the texture cannot be created.
bool GetTargetSurfaces(RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    GfxDevice& device = *GetGfxDevice();
    if (texture == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    // Create first: the surfaces read below belong to a created texture.
    if (texture->CreateIfNeeded() == nullptr)
        return false;
    const ImageFilterContext& c = s_FilterContext;
    // The scene's depth can only be paired with a colour surface of the same size. With a
    // 1920x1080 source, a 1920x1080 destination gets the source's depth, while a 960x540 one falls
    // through to its own.
    if (texture == c.currentDestination && c.inFilter && c.currentSource != nullptr &&
        c.currentSource->GetDataWidth() == texture->GetDataWidth() &&
        c.currentSource->GetDataHeight() == texture->GetDataHeight())
    {
        // Drawing into the destination keeps the scene's depth.
        c.currentSource->CreateIfNeeded();
        color = texture->GetColorSurface();
        depth = c.currentSource->GetDepthSurface();
        return true;
    }
    color = texture->GetColorSurface();
    depth = texture->GetDepthSurface();
    return true;
}

// Surfaces with fewer than two samples are left alone. The colour surface decides for both, and
// depth may be null.
void MarkMultisampled(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr || color->samples < 2)
        return;
    GfxDevice& device = *GetGfxDevice();
    device.SetSurfaceFlags(color, kSurfaceMultisampledIntermediate, ~0u);
    if (depth != nullptr)
        device.SetSurfaceFlags(depth, kSurfaceMultisampledIntermediate, ~0u);
}

// If the destination cannot be created, the target that was active stays active and the caller's
// draw lands there.
void ActivateBlitTarget(RenderTexture* destination, int cubeFace, std::uint32_t flags)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (!GetTargetSurfaces(destination, color, depth))
        return;
    RenderTexture* textures[1] = {destination};
    RenderTexture::SetActiveMRT(1, &color, depth, textures, 0, cubeFace, 0, flags);
}

// Without forceTarget the destination is activated only when the current target is multisampled,
// and then with the resolve flag. Otherwise the argument has no effect and the quad goes to
// whatever is active already.
void PrepareBlitTarget(RenderTexture* destination, bool forceTarget, int cubeFace)
{
    const RenderTexture* previous = RenderTexture::GetActive();
    const bool multisampled = previous != nullptr && previous->GetAntiAliasing() > 1;
    if (multisampled || forceTarget)
        ActivateBlitTarget(destination, cubeFace, multisampled ? kRTActivateResolveAll : 0);
}

// Overwrites the device's matrices without saving them, so the caller holds a DeviceMatricesState
// around the call.
void LoadBlitMatrices(GfxDevice& device)
{
    SetPixelSpaceMatrices(false, device, -1.0f, 100.0f);
    device.SetViewMatrix(Matrix4x4f());
}

// A null or unpadded source gives the full 0 to 1 rectangle. The size checks also keep the
// divisions below away from zero.
Rectf BlitUVRect(const Texture* source)
{
    Rectf uv(0.0f, 0.0f, 1.0f, 1.0f);
    // A padded texture samples only its image part.
    if (source != nullptr && source->GetUsageMode() == 6 && source->GetGPUWidth() > 0 && source->GetGPUHeight() > 0)
    {
        // An 800x600 image in a 1024x1024 texture gives a width of 0.78125 and a height of
        // 0.5859375, so the padding is never stretched over the target.
        uv.width = float(source->GetDataWidth()) / float(source->GetGPUWidth());
        uv.height = float(source->GetDataHeight()) / float(source->GetGPUHeight());
    }
    return uv;
}

// Draws passes [first, last] of the shader's active subshader with the
// given properties, the material's keywords added to the context's.
void DrawBlitPasses(ShaderPassContext& context, Shader* shader, const SharedMaterialData& data,
                    const ShaderPropertySheet& properties, int first, int last, bool flipY, const Rectf& uv)
{
    Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    Quillmark::SubShader& subShader = runtime->GetActiveSubShader();
    GfxDevice& device = *GetGfxDevice();
    // The keywords are merged into the caller's context, so they are saved here and put back after
    // the loop; otherwise this material's keywords would select variants in later draws.
    const ShaderKeywordSet saved = context.keywords;
    context.keywords.m_Bits[0] |= data.keywords.m_Bits[0];
    context.keywords.m_Bits[1] |= data.keywords.m_Bits[1];
    // The caller's last pass may come from the material's count, so the active subshader's own
    // count bounds the loop as well. A last below first draws nothing.
    for (int pass = first; pass <= last && pass < subShader.GetPassCount(); ++pass)
    {
        const ChannelAssignments* channels = ApplyPassPrograms(*subShader.GetPass(pass), std::int32_t(data.stateKey),
                                                               &properties, context, shader, nullptr, nullptr);
        GraphicsHelper::DrawQuad(device, channels, flipY, uv);
    }
    context.keywords = saved;
}

// Accepts null, and does nothing once the pool itself is gone, so the destructor can call it
// without checks.
void ReleaseToPool(RenderTexture* texture)
{
    if (texture != nullptr && GetRenderBufferManager() != nullptr)
        GetRenderBufferManager()->ReleaseTempBuffer(texture);
}

// The camera-side registry the scripting bridge adds filters through.
class CameraImageFilterRegistry final : public ICameraImageFilters
{
public:
    // Components that are not cameras are ignored, here and in the removal below.
    void AddImageFilter(Orvan::Component& camera, const ImageFilter& filter) override
    {
        if (auto* c = dynamic_cast<Camera*>(&camera))
            c->GetImageFilters().AddImageFilter(filter);
    }
    void RemoveImageFilter(Orvan::Component& camera, const ImageFilter& filter) override
    {
        if (auto* c = dynamic_cast<Camera*>(&camera))
            c->GetImageFilters().RemoveImageFilter(filter.component, filter.renderFunc);
    }
};
CameraImageFilterRegistry s_Registry;
} // namespace

// ---------------------------------------------------------------------------
// The chain

ImageFilters::~ImageFilters()
{
    // Covers a chain that was prepared but whose normal pass never ran. Both members can hold the
    // same texture, which must go back to the pool only once.
    ReleaseToPool(m_FirstTempTexture);
    if (m_SecondTempTexture != m_FirstTempTexture)
        ReleaseToPool(m_SecondTempTexture);
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Removes from both lists, so a filter whose afterOpaque flag changed moves to the other list
    // instead of running twice.
    RemoveImageFilter(filter.component, filter.renderFunc);
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaqueFilters : m_Filters;
    const int index = ComponentIndexOf(filter.component);
    // After every entry of an equal or lower index.
    auto position = std::upper_bound(list.begin(), list.end(), index, [](int value, const ImageFilter& entry) {
        return value < ComponentIndexOf(entry.component);
    });
    list.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const Object* component, RenderImageFilterFunction renderFunc)
{
    RemoveEqual(m_AfterOpaqueFilters, component, renderFunc);
    RemoveEqual(m_Filters, component, renderFunc);
}

// Returns the second temporary only if after-opaque filters exist, something later reads their
// output, and either an intermediate is used or preferFirst is false. DoRender picks the normal
// pass's source by the same conditions, with sceneOnBackBuffer in the place of preferFirst, so the
// two must change together.
RenderTexture* ImageFilters::GetTargetTexture(bool usesIntermediate, bool preferFirst) const
{
    if (m_AfterOpaqueFilters.empty() || (m_Filters.empty() && !usesIntermediate) ||
        (!usesIntermediate && preferFirst))
        return m_FirstTempTexture;
    return m_SecondTempTexture;
}

void ImageFilters::Prepare(bool usesIntermediate, bool hdr, int antiAliasing)
{
    if (!HasFilters() && !usesIntermediate)
        return;
    if (!CanUseImageFilters())
    {
        ReportLogEntryOnce("can't use image filters (npot-RT are not supported or RT are disabled completely)",
                           kLogModeError, 0);
        return;
    }
    // Only the first temporary asks for depth; filters that draw into a same-sized destination
    // borrow it through GetTargetSurfaces.
    m_FirstTempTexture = GetImageEffectTempTexture(true, hdr, antiAliasing);
    // The second temporary receives the output of the after-opaque list, so a single filter there
    // that transforms to LDR is enough to drop its HDR format. The first keeps the format asked
    // for.
    bool secondHDR = hdr;
    for (const ImageFilter& filter : m_AfterOpaqueFilters)
    {
        if (filter.transformsToLDR)
            secondHDR = false;
    }
    m_SecondTempTexture = GetImageEffectTempTexture(false, secondHDR, antiAliasing);
}

// Takes the spare by reference and updates whichever member still names it before the release, so
// no member is left pointing at a texture the pool may hand out again.
void ImageFilters::ReplaceTempTexture(RenderTexture*& spare, RenderTexture* replacement)
{
    if (spare == m_FirstTempTexture)
        m_FirstTempTexture = replacement;
    if (spare == m_SecondTempTexture)
        m_SecondTempTexture = replacement;
    ReleaseToPool(spare);
    spare = replacement;
}

// Clears the matching members first, so the release at the end of DoRender does not return the
// same texture a second time.
void ImageFilters::ReleaseTempTexture(RenderTexture* texture)
{
    if (texture == m_FirstTempTexture)
        m_FirstTempTexture = nullptr;
    if (texture == m_SecondTempTexture)
        m_SecondTempTexture = nullptr;
    ReleaseToPool(texture);
}

// Runs one of the two lists from a source temporary to the destination. The after-opaque call
// comes first, since it may leave its output in the second temporary for the normal call, and the
// normal call gives both temporaries up.
void ImageFilters::DoRender(ShaderPassContext& context, RenderTexture* destination, bool usesIntermediate,
                            bool afterOpaquePass, bool sceneOnBackBuffer, bool hdr)
{
    if (!CanUseImageFilters())
        return;
    GfxDevice& device = *GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The answer if nothing is drawn: the target that was active on entry. It is replaced near the
    // end only when a filter or the plain copy ran.
    m_ResultTexture = RenderTexture::GetActive();

    RenderTexture* source = nullptr;
    if (afterOpaquePass)
    {
        source = m_FirstTempTexture;
        // A later stage will read this output, so it goes to the second temporary instead of the
        // caller's destination.
        if (usesIntermediate || (!m_Filters.empty() && !sceneOnBackBuffer))
            destination = m_SecondTempTexture;
    }
    else if (!m_AfterOpaqueFilters.empty() && (!m_Filters.empty() || usesIntermediate) &&
             (usesIntermediate || !sceneOnBackBuffer))
        source = m_SecondTempTexture;
    else
        source = m_FirstTempTexture;

    // Saved so that a DoRender started from inside a filter leaves the outer chain's context as it
    // was.
    const ImageFilterContext savedContext = s_FilterContext;
    s_FilterContext = ImageFilterContext{false, source, destination};

    // A copy: a filter may add or remove filters while it runs.
    const dynamic_array<ImageFilter> list(afterOpaquePass ? m_AfterOpaqueFilters : m_Filters);
    RenderTexture* spare = nullptr;
    bool isHDR = hdr;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = list[i];
        RenderTexture* target = destination;
        // Only the last filter writes to the destination; the others write to the spare. With
        // three filters and no format change, the first goes from the source S to a new texture T,
        // the second from T back to S, and the third from S to the destination.
        if (i + 1 < count)
        {
            if (filter.transformsToLDR && isHDR)
            {
                // From this filter on the image is LDR, so an HDR spare is exchanged for an LDR
                // one before it becomes the target. The last filter skips this, as its target is
                // fixed.
                ReplaceTempTexture(spare, GetImageEffectTempTexture(false, false, 1));
                isHDR = false;
            }
            if (spare == nullptr)
                spare = GetImageEffectTempTexture(false, isHDR, 1);
            target = spare;
        }

        // Set before GetTargetSurfaces, which lends the scene's depth only while this is true.
        // Blits made inside renderFunc depend on it too.
        s_FilterContext.inFilter = true;
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        if (GetTargetSurfaces(target, color, depth))
        {
            // Only the chain's final target is marked, and only if the caller uses an
            // intermediate; the spares are requested with one sample.
            if (target == destination && usesIntermediate && caps.allowsMultiSampledIntermediates)
                MarkMultisampled(color, depth);
            const bool keepsDestination = target == destination && target != nullptr && target->IsDiscardable();
            if (color != nullptr && !color->backBuffer && !keepsDestination)
            {
                RenderSurfaceHandle handle{color};
                device.DiscardContents(handle);
            }
            // Depth survives if it is the source's own, which GetTargetSurfaces may have lent, or
            // the back buffer's. Discarding it would lose the scene's depth for this filter and
            // whatever draws later.
            const bool keepDepth = source != nullptr && depth != nullptr &&
                                   (depth == source->GetDepthSurface() || depth->backBuffer);
            if (!keepDepth && depth != nullptr)
            {
                RenderSurfaceHandle handle{depth};
                device.DiscardContents(handle);
            }
            filter.renderFunc(filter.component, source, target);
        }
        s_FilterContext.inFilter = false;

        // The source just read would become the next spare. Once the chain has turned to LDR it is
        // released instead, so the next filter takes a fresh LDR texture rather than writing into
        // an HDR one.
        if (hdr && filter.transformsToLDR && source != nullptr && !isHDR)
        {
            ReleaseTempTexture(source);
            source = nullptr;
        }
        if (source != nullptr)
            source->SetTexelSizeFlip(true);
        // Ping-pong: this target is the next source.
        RenderTexture* previous = source;
        source = target;
        spare = previous;
    }

    // With an intermediate but no normal filters the image would never reach the destination, so a
    // plain copy stands in for the chain.
    const bool emptyIntermediate = usesIntermediate && !afterOpaquePass && count == 0;
    if (emptyIntermediate)
    {
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        if (caps.allowsMultiSampledIntermediates && GetTargetSurfaces(destination, color, depth))
            MarkMultisampled(color, depth);
        if (destination == nullptr && device.GetBackBufferDepthSurface() != nullptr)
            device.GetBackBufferDepthSurface()->loadAction = 1;
        BlitToTarget(context, source, destination);
    }

    if (s_FilterContext.currentSource != nullptr && s_FilterContext.currentDestination != nullptr)
    {
        RenderTexture* sceneSource = s_FilterContext.currentSource;
        RenderSurfaceBase* sourceDepth = sceneSource->GetDepthSurface();
        RenderSurfaceBase* activeDepth = device.GetActiveRenderDepthSurface();
        RenderSurfaceBase* activeColor = device.GetActiveRenderColorSurface(0);
        // Puts the scene's depth back under the active colour surface, so later drawing can test
        // against it. Samples, width and height must agree, because surfaces bound together need
        // matching sizes and sample counts.
        if (sourceDepth != nullptr && sourceDepth != activeDepth && activeColor != nullptr &&
            sourceDepth->samples == activeColor->samples && sourceDepth->width == activeColor->width &&
            sourceDepth->height == activeColor->height)
        {
            RenderTexture* active[1] = {RenderTexture::GetActive()};
            RenderTexture::SetActiveMRT(1, &activeColor, sourceDepth, active, 0, -1, 0, 0);
        }
    }

    if (count != 0 || emptyIntermediate)
        m_ResultTexture = destination;

    for (RenderTexture* leftover : {source, spare})
    {
        if (leftover != nullptr && leftover != m_FirstTempTexture && leftover != m_SecondTempTexture &&
            leftover != destination)
            ReleaseToPool(leftover);
    }
    // The after-opaque pass keeps both temporaries, because the normal pass still reads one of
    // them.
    if (!afterOpaquePass)
    {
        // The second temporary is about to return to the pool, so the result must not go on naming
        // it.
        if (m_ResultTexture == m_SecondTempTexture && m_SecondTempTexture != nullptr)
            m_ResultTexture = nullptr;
        ReleaseToPool(m_FirstTempTexture);
        if (m_SecondTempTexture != m_FirstTempTexture)
            ReleaseToPool(m_SecondTempTexture);
        m_FirstTempTexture = m_SecondTempTexture = nullptr;
    }
    s_FilterContext = savedContext;
}

// A null source with a real destination means the image is in the active target, so it is grabbed
// from there. The other combinations draw a quad with the copy material.
void ImageFilters::BlitToTarget(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination)
{
    if (source != nullptr || destination == nullptr)
    {
        BlitWithMaterial(context, source, destination, GetBlitCopyMaterial(), -1, true, -1, Vector2f(1.0f, 1.0f),
                         Vector2f(0.0f, 0.0f));
        return;
    }
    Rectf rect(0.0f, 0.0f, float(destination->GetDataWidth()), float(destination->GetDataHeight()));
    // The current camera's rectangle, if there is one, limits the grab to the area it renders;
    // otherwise the whole destination is filled.
    if (const Camera* camera = GetRenderManager().GetCurrentCamera())
        rect = camera->GetRenderRectangle();
    const RectInt pixels = RoundRectToPixels(rect);
    destination->ResolveOrGrab(pixels.x, pixels.y, pixels.width, pixels.height);
}

// ---------------------------------------------------------------------------
// Temporaries and blits

RenderTexture* GetImageEffectTempTexture(bool withDepth, bool hdr, int antiAliasing)
{
    // The caller owes the texture back to the pool. The result is null if there is no pool or it
    // has no texture to give.
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, withDepth ? 2 : 0, hdr ? kRTFormatDefaultHDR : kRTFormatDefault,
                                                 0, 0, 0, antiAliasing);
    if (texture != nullptr)
    {
        texture->SetTexelSizeFlip(true);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

// A pass of -1 draws them all. With three passes, -1 gives 0 to 2, 1 gives only 1, and 3 is
// reported as an error. That check comes before the target changes, so a bad pass number leaves
// the active target as it was.
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                      int pass, bool forceTarget, int cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    if (material == nullptr)
        return;
    const int passCount = material->GetPassCount();
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ReportLogEntry(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                              material->GetName(), passCount)
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, material->GetInstanceID());
        return;
    }
    PrepareBlitTarget(destination, forceTarget, cubeFace);
    // Acquired here and released at the end; a return added in between has to release it as well.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data == nullptr)
        return;
    // The source texture is set on this local sheet, so the blit does not alter the material's own
    // properties.
    ShaderPropertySheet local(kMemTempAlloc, data->properties);
    GfxDevice& device = *GetGfxDevice();
    {
        DeviceMatricesState guard(device);
        LoadBlitMatrices(device);
        bool flipY = false;
        if (source != nullptr)
        {
            if (material->HasProperty(s_MainTexID))
            {
                local.SetTexture(s_MainTexID, source);
                if (scale.x != 1.0f || scale.y != 1.0f || offset.x != 0.0f || offset.y != 0.0f)
                {
                    const float s[2] = {scale.x, scale.y};
                    const float o[2] = {offset.x, offset.y};
                    local.SetTextureScaleOffset(s_MainTexID, s, o);
                }
            }
            // A negative texel height marks a texture stored upside down for this draw. It is
            // honoured even if the shader has no _MainTex.
            flipY = source->GetTexelSizeY() < 0.0f;
        }
        const int first = pass == -1 ? 0 : pass;
        const int last = pass == -1 ? passCount - 1 : pass;
        DrawBlitPasses(context, material->GetShader(), *data, local, first, last, flipY, BlitUVRect(source));
    }
    data->Release(kMemMaterial);
}

// Draws with the caller's material data as it is: the source is not bound here and only decides
// the flip and the UV rectangle, so its texture must already be in the properties. The data is not
// released either.
void BlitWithShaderPass(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                        const SharedMaterialData& materialData, Shader* shader, int pass, bool forceTarget,
                        int cubeFace)
{
    Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // A missing shader counts as zero passes: -1 then spans 0 to -1 and draws nothing, while any
    // other number is reported as invalid.
    const int passCount = runtime != nullptr && runtime->GetSubShaderCount() > 0
                              ? runtime->GetActiveSubShader().GetPassCount()
                              : 0;
    // Unlike in BlitWithMaterial, the target is activated before the pass check, so it stays
    // active after an error.
    PrepareBlitTarget(destination, forceTarget, cubeFace);
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        const char* name = shader != nullptr ? shader->GetName() : "";
        ReportLogEntry(
            Format("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass, name, passCount).c_str(),
            0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    DeviceMatricesState guard(device);
    SetPixelSpaceMatrices(false, device, -1.0f, 100.0f);
    const bool flipY = source != nullptr && source->GetTexelSizeY() < 0.0f;
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount - 1 : pass;
    DrawBlitPasses(context, shader, materialData, materialData.properties, first, last, flipY, BlitUVRect(source));
}

// Changes the material itself, unlike BlitWithMaterial. Scale and offset are reset to 1 and 0, so
// values left from an earlier texture do not crop or shift this one.
void SetBlitSourceOnMaterial(Material* material, Texture* texture)
{
    if (material == nullptr || texture == nullptr || !material->HasProperty(s_MainTexID))
        return;
    material->SetTexture(s_MainTexID, texture);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    material->SetTextureScaleAndOffset(s_MainTexID, scale, offset);
}

// Made on first use and then kept. A failed lookup is not remembered, so a call made before the
// shader is available logs an error and a later one can still succeed.
Material* GetBlitCopyMaterial()
{
    if (s_BlitCopyMaterial != nullptr)
        return s_BlitCopyMaterial;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
    {
        ReportLogEntry("Unable to use Blit. Shader is not yet initialized!", 0, __FILE__, __LINE__, kLogModeError, 0);
        return nullptr;
    }
    s_BlitCopyMaterial = Material::CreateMaterial(shader, kHiddenRuntimeHideFlags);
    return s_BlitCopyMaterial;
}

void InitializeImageFilters()
{
    ShaderPropertyID::Init(s_MainTexID, "_MainTex");
    ShaderPropertyID::Init(s_DepthTextureST, "_CameraDepthTexture_ST");
    ShaderPropertyID::Init(s_DepthNormalsTextureST, "_CameraDepthNormalsTexture_ST");
    ShaderPropertyID::Init(s_LastDepthTextureST, "_LastCameraDepthTexture_ST");
    ShaderPropertyID::Init(s_LastDepthNormalsTextureST, "_LastCameraDepthNormalsTexture_ST");
    SetCameraImageFilters(&s_Registry);
}

void CleanupImageFilters()
{
    // Forgotten, not destroyed: the object registry owns it and may already
    // have let it go.
    s_BlitCopyMaterial = nullptr;
    // Withdraws the registry only if it is still the installed one, so another set in the meantime
    // stays in place.
    if (GetCameraImageFilters() == &s_Registry)
        SetCameraImageFilters(nullptr);
}
