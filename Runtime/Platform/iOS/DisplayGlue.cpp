/*
 * Joins the shell's displays to the graphics device: GL names or Metal textures made by the shell
 * are wrapped as render surfaces, installed as the back buffer and used as blit targets. For GLES
 * the shell's bridge is set first, and InitGLESContextBridge then fetches its contexts. Surfaces
 * are created or refilled next, their framebuffer is registered, and SetBackBuffer or
 * InstallMainDisplayBuffers puts them to use. Most calls choose their path by asking DeviceGLES or
 * DeviceMetal which device is active. The contexts, the display record and the Metal blitter are
 * file-wide state without a lock here.
 */
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include "Platform/GLES/EAGLContext.h"
#include "Platform/GLES/ShellGL.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Platform/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ScreenBlitterGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <cstring>

namespace
{
// One record serves all frames; ReportFrameStatistics passes its address to the shell.
OrvanFrameStats s_FrameStats = {};
// The shell's table is kept by pointer, not copied, so it must outlive its use here.
const GLESContextBridgeShell* s_BridgeShell = nullptr;
EAGLContext* s_EngineContext = nullptr;
// The main display's context, the one the device renders in.
EAGLContext* s_MainContext = nullptr;
DisplayInfo s_DisplayInfo[8] = {};

// The screen's display record: the texture it shows (an id of the device's
// texture table, pointing at the shell's GL texture or Metal texture) and
// its size.
DisplayTextureRecord s_MainDisplay;

// The process-wide Metal blit, made on first use for the device of the
// moment; the record's texture id belongs to that device too.
FinalBlitMetal* s_Blitter = nullptr;
// Used only for comparing addresses, never to reach the device.
const GfxDevice* s_BlitterDevice = nullptr;

constexpr int kColorFormatRGBA8 = 0;      // the render-texture format of RGBA8 colour
constexpr std::uint32_t kDepthStencilRow = 31;  // D24S8
constexpr std::uint32_t kDepthRow = 30;

// Null both when there is no device and when the device is of another kind, so callers need one
// test for the two cases.
GfxDeviceGLES* DeviceGLES()
{
    return dynamic_cast<GfxDeviceGLES*>(GetRealGfxDevice());
}

// The renderer number is checked before the static cast, which does no check of its own.
GfxDeviceMetal* DeviceMetal()
{
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device)
                                                                             : nullptr;
}

// Returns the blitter for this device, dropping the one made for another. A change of device also
// clears s_MainDisplay, so callers must fetch the blitter before they use or fill that record.
FinalBlitMetal& MetalBlitter(const GfxDeviceMetal& device)
{
    if (s_BlitterDevice != &device)
    {
        ReleaseDisplayBlitterMTL();
        s_BlitterDevice = &device;
        s_MainDisplay = DisplayTextureRecord{};
    }
    if (s_Blitter == nullptr)
        s_Blitter = new FinalBlitMetal();
    return *s_Blitter;
}

bool IsSRGBFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormat::BGRA8Unorm_sRGB || format == MTLPixelFormat::RGBA8Unorm_sRGB ||
           format == MTLPixelFormat::R8Unorm_sRGB;
}

// Replaces the surface's second texture and takes a reference to the new one. The surface must be
// a Metal record, and a null texture just clears the slot.
void AssignSecondTexture(RenderSurfaceBase* surface, MTLTexture* texture)
{
    RenderSurfaceMetal* metal = AsMetal(surface);
    // Retaining before releasing matters when the same texture is assigned again: releasing first
    // could drop its last reference.
    if (texture != nullptr)
        texture->retain();
    if (metal->secondTexture != nullptr)
        metal->secondTexture->release();
    metal->secondTexture = texture;
}

// The device keeps its binding cache for the context it renders in; other
// contexts (external displays) bind straight.
bool InDeviceContext()
{
    // Without a main context there is nothing to tell apart, so the current context counts as the
    // device's.
    return s_MainContext == nullptr || EAGLContext::CurrentContext() == s_MainContext;
}

// The callback that SetGLESContextBridgeShell hands to the device setup; calling it runs the whole
// bridge start and gives null if any step of that fails.
EAGLContext* BridgeContext()
{
    return InitGLESContextBridge() ? s_MainContext : nullptr;
}

// Writes the fields common to all backends. Flags are overwritten, not merged, so a caller that
// wants others must set them afterwards, as ResetDepthSurface does.
void FillBase(RenderSurfaceBase& surface, bool color, int width, int height, int samples)
{
    surface.width = width;
    surface.height = height;
    surface.volumeDepth = 1;
    // Zero or negative sample counts become 1, meaning no multisampling.
    surface.samples = samples > 1 ? samples : 1;
    surface.dim = 2;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = 0;
    surface.flags = kSurfaceFlagExternalStorage;
}

// Wraps a GL renderbuffer or texture of the shell in a surface, reusing the given one where there
// is one. The texture needs an id in the device's table, which is kept across calls, so a resized
// display keeps its id while the GL name behind it changes. With no device the given surface comes
// back untouched.
RenderSurfaceBase* CreateExternal(RenderSurfaceBase* existing, bool color, unsigned renderbuffer, unsigned texture,
                                  int width, int height, int samples)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr)
        return existing;
    GfxDeviceGLES* gles = DeviceGLES();
    // A device other than GLES gets a record with the common fields only; the GL names are not
    // stored.
    if (gles == nullptr)
    {
        RenderSurfaceBase* surface = existing != nullptr ? existing : device->AllocRenderSurface(color);
        if (surface != nullptr)
            FillBase(*surface, color, width, height, samples);
        return surface;
    }
    TextureID id = existing != nullptr ? existing->textureID : 0;
    if (texture != 0 && id == 0)
        id = gles->CreateTextureID();
    // The surface had a texture and now has none, so its table entry goes. The record is forgotten
    // before the id is freed, because the GL texture belongs to the shell.
    if (texture == 0 && id != 0)
    {
        gles->Textures().ForgetRecord(id);
        gles->FreeTextureID(id);
        id = 0;
    }
    GfxDeviceGLES::ExternalSurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.samples = samples;
    RenderSurface* surface = gles->CreateExternalRenderSurface(AsGLES(existing), color, 2, id, renderbuffer,
                                                               kColorFormatRGBA8, kSurfaceFlagExternalStorage, desc);
    if (surface == nullptr)
        return nullptr;
    // Points the table entry at the shell's texture. ownsName is false so that the device does not
    // treat the GL name as its own to delete.
    if (id != 0)
        if (TextureGLES* record = gles->Textures().Find(id))
        {
            record->name = texture;
            record->width = width;
            record->height = height;
            record->ownsName = false;
        }
    return surface;
}
} // namespace

int GetSelectedRenderingAPI()
{
    return GetGfxShellRequestedApi();
}

// Installs the shell's functions, or removes them when null. Removal also forgets both contexts,
// so that later calls don't make a context of the departed shell current.
void SetGLESContextBridgeShell(const GLESContextBridgeShell* shell)
{
    s_BridgeShell = shell;
    SetShellContextBridge(shell != nullptr ? &BridgeContext : nullptr);
    if (shell == nullptr)
        s_EngineContext = s_MainContext = nullptr;
}

// Runs in a fixed order: fetch the probed context, let the shell set up the main display, then ask
// for the display's context. Missing functions in the table are tolerated, but a null context from
// either query ends the start with false.
bool InitGLESContextBridge()
{
    if (s_BridgeShell == nullptr)
        return false;
    s_EngineContext = s_BridgeShell->probedContext != nullptr ? s_BridgeShell->probedContext() : nullptr;
    if (s_EngineContext == nullptr)
        return false;
    // Comes before the query for the main display's context, which this setup may have to provide.
    if (s_BridgeShell->initMainDisplayRendering != nullptr)
        s_BridgeShell->initMainDisplayRendering();
    s_MainContext = s_BridgeShell->mainDisplayContext != nullptr ? s_BridgeShell->mainDisplayContext() : nullptr;
    if (s_MainContext == nullptr)
        return false;
    MakeMainContextCurrent();
    // The old record's texture id is dropped, so the next GLES blit makes a new one.
    s_MainDisplay = DisplayTextureRecord{};
    return true;
}

// Answers true even when there is no main context and nothing was switched.
bool MakeMainContextCurrent()
{
    if (s_MainContext != nullptr)
        EAGLContext::SetCurrentContext(s_MainContext);
    return true;
}

void ClearCurrentContext()
{
    EAGLContext::SetCurrentContext(nullptr);
}

EAGLContext* GetCurrentGLESContext()
{
    return EAGLContext::CurrentContext();
}

EAGLContext* GetEngineGLESContext()
{
    return s_EngineContext;
}

bool SupportsGLESContextSharing()
{
    return true;
}

bool QueryGLESMemoryless(int* memoryless)
{
    if (memoryless != nullptr)
        *memoryless = 0;
    return true;
}

RenderSurfaceBase* CreateColorSurfaceGLES(RenderSurfaceBase* existing, unsigned renderbuffer, unsigned texture,
                                          int width, int height, int samples)
{
    // A renderbuffer wins over a texture: when both are given, the texture is passed on as 0.
    return CreateExternal(existing, true, renderbuffer, renderbuffer != 0 ? 0 : texture, width, height, samples);
}

// Wraps the shell's depth renderbuffer. Without one the surface becomes a placeholder through
// ResetDepthSurface.
RenderSurfaceBase* CreateDepthSurfaceGLES(RenderSurfaceBase* existing, unsigned renderbuffer, bool packedStencil,
                                          int width, int height, int samples)
{
    if (renderbuffer == 0)
        return ResetDepthSurface(existing, width, height, samples);
    // A placeholder is not refilled as a real surface; it is destroyed and a new one is made.
    if (existing != nullptr && (existing->flags & kSurfaceFlagPlaceholder) != 0)
    {
        DestroyRenderSurface(existing);
        existing = nullptr;
    }
    RenderSurfaceBase* surface = CreateExternal(existing, false, renderbuffer, 0, width, height, samples);
    if (GfxDeviceGLES* gles = DeviceGLES(); gles != nullptr && surface != nullptr)
    {
        RenderSurface* record = AsGLES(surface);
        record->formatRow = packedStencil ? kDepthStencilRow : kDepthRow;
        // With packed depth and stencil, one renderbuffer serves both, so its name goes into both
        // fields; otherwise 0 marks the stencil as absent.
        record->stencilRenderbuffer = packedStencil ? renderbuffer : 0;
    }
    return surface;
}

// Gives a depth surface that has a size but no storage, for displays without a depth buffer. An
// existing placeholder is reused with its new size; with no device the given surface is returned
// as it is.
RenderSurfaceBase* ResetDepthSurface(RenderSurfaceBase* existing, int width, int height, int samples)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr)
        return existing;
    if (DeviceMetal() != nullptr)
    {
        SystemSurfaceDescMetal desc;
        desc.width = width;
        desc.height = height;
        desc.samples = samples;
        // The record is rewritten as one with nothing behind it (its
        // textures released), or made so.
        return SetupSystemSurfaceMetal(existing, false, 2, 0, kSurfaceFlagPlaceholder, desc);
    }
    // A surface with real storage can't just be relabelled here, since its GL names would stay in
    // the record, so it is destroyed first.
    if (existing != nullptr && (existing->flags & kSurfaceFlagPlaceholder) == 0)
    {
        DestroyRenderSurface(existing);
        existing = nullptr;
    }
    RenderSurfaceBase* surface = existing;
    if (surface == nullptr)
    {
        if (GfxDeviceGLES* gles = DeviceGLES())
            surface = gles->CreatePlaceholderSurface(false, width, height, false);
        else
            surface = device->AllocRenderSurface(false);
    }
    if (surface != nullptr)
    {
        FillBase(*surface, false, width, height, samples);
        // Must follow FillBase, which has just set the external-storage flag.
        surface->flags = kSurfaceFlagPlaceholder;
    }
    return surface;
}

// Ends a surface record while leaving the shell's GL objects alive. A null surface or a missing
// device makes it do nothing.
void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    GfxDevice* device = GetRealGfxDevice();
    if (surface == nullptr || device == nullptr)
        return;
    if (DeviceMetal() != nullptr)
    {
        device->DestroyRenderSurfacePlatform(surface);
        device->DeallocRenderSurface(surface);
        return;
    }
    if (GfxDeviceGLES* gles = DeviceGLES())
    {
        // The GL objects are the shell's: the device forgets them first, so
        // that destroying its record deletes none of them.
        RenderSurface* record = AsGLES(surface);
        // Needs the texture id and renderbuffer name still in the record, so it runs before they
        // are zeroed below.
        gles->GetCurrentFramebuffer().ForgetFramebuffersReferring(record->textureID, record->renderbuffer);
        if (record->textureID != 0)
        {
            gles->Textures().ForgetRecord(record->textureID);
            gles->FreeTextureID(record->textureID);
            record->textureID = 0;
        }
        record->renderbuffer = 0;
        record->stencilRenderbuffer = 0;
    }
    RenderSurfaceHandle handle{surface};
    device->DestroyRenderSurface(handle);
}

// Wraps a Metal texture as a surface, refilling the parent if there is one. Without a texture the
// surface is a placeholder, and under any other device the parent is returned unchanged.
RenderSurfaceBase* CreateRenderSurfaceMTL(RenderSurfaceBase* parent, bool colorSurface, MTLTexture* texture,
                                          const DisplaySurfaceDescMTL& desc)
{
    if (DeviceMetal() == nullptr)
        return parent;
    SystemSurfaceDescMetal system;
    system.width = desc.width;
    system.height = desc.height;
    system.samples = desc.samples;
    system.texture = texture;
    std::uint32_t flags = kSurfaceFlagPlaceholder;
    // The sRGB flag follows the texture's pixel format, not a setting of the caller.
    if (texture != nullptr)
        flags = IsSRGBFormat(texture->pixelFormat()) ? kSurfaceFlagSRGB : 0;
    RenderSurfaceBase* surface = SetupSystemSurfaceMetal(parent, colorSurface, 2, 0, flags, system);
    if (surface != nullptr)
        surface->colorSurface = colorSurface ? 1 : 0;
    return surface;
}

RenderSurfaceBase* CreateColorSurfaceMTL(RenderSurfaceBase* parent, MTLTexture* texture, MTLTexture* resolveTexture,
                                         const DisplaySurfaceDescMTL& desc)
{
    RenderSurfaceBase* surface = CreateRenderSurfaceMTL(parent, true, texture, desc);
    // The device is checked again because under another device the call above returns the parent,
    // which is no Metal record. A resolve texture without a main texture is not kept.
    if (surface != nullptr && DeviceMetal() != nullptr)
        AssignSecondTexture(surface, texture != nullptr ? resolveTexture : nullptr);
    return surface;
}

// The same scheme as for colour, with the stencil texture in the second slot.
RenderSurfaceBase* CreateDepthSurfaceMTL(RenderSurfaceBase* parent, MTLTexture* depthTexture,
                                         MTLTexture* stencilTexture, const DisplaySurfaceDescMTL& desc)
{
    RenderSurfaceBase* surface = CreateRenderSurfaceMTL(parent, false, depthTexture, desc);
    if (surface == nullptr || DeviceMetal() == nullptr)
        return surface;
    AssignSecondTexture(surface, depthTexture != nullptr ? stencilTexture : nullptr);
    if (RenderSurfaceMetalDepth* depth = AsMetalDepth(surface))
        depth->depthFormat = depthTexture == nullptr ? 0 : stencilTexture != nullptr ? 2 : 1;
    return surface;
}

// Records the shell's framebuffer under its colour and depth pair, the same pair with which
// SetBackBuffer later asks for a framebuffer.
void RegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, unsigned framebuffer)
{
    // Framebuffers belong to one context: another display's are no use to
    // the device, which renders in the main display's.
    if (GfxDeviceGLES* gles = DeviceGLES(); gles != nullptr && framebuffer != 0 && InDeviceContext())
        gles->GetCurrentFramebuffer().RegisterFramebufferForSetup(MakeRenderTargetSetup(color, depth), framebuffer);
}

void BindFramebufferGLES(int targetIndex, unsigned framebuffer)
{
    GfxDeviceGLES* gles = DeviceGLES();
    if (gles != nullptr && InDeviceContext())
    {
        // Goes through the device's own interface so that its record of the current binding stays
        // true.
        gles->Api().BindFramebuffer(targetIndex, framebuffer);
        return;
    }
    using BindFunction = void (*)(GLenum target, GLuint framebuffer);
    // Looked up once, on the first bind outside the device's context. Here index 1 is the read
    // framebuffer and any other index the draw framebuffer.
    static const auto bind = reinterpret_cast<BindFunction>(EAGLGetProcAddress("glBindFramebuffer"));
    bind(targetIndex == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}

// Makes the pair the device's back buffer. A null colour surface changes nothing, while depth may
// be null on the GLES path. Devices other than GLES take the surfaces directly.
void SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || color == nullptr)
        return;
    GfxDeviceGLES* gles = DeviceGLES();
    if (gles == nullptr)
    {
        device->SetBackBufferColorDepthSurface(color, depth);
        return;
    }
    FramebufferGLES& framebuffer = gles->GetCurrentFramebuffer();
    // Asked for with the original surfaces, before the copies exist, since the framebuffer was
    // registered for that pair.
    const GLuint name = framebuffer.GetFramebuffer(MakeRenderTargetSetup(color, depth));
    // The device's back-buffer records are copies that own nothing.
    RenderSurface colorCopy = *AsGLES(color);
    colorCopy.sharedCount = nullptr;
    RenderSurface depthCopy{};
    if (depth != nullptr)
    {
        depthCopy = *AsGLES(depth);
        depthCopy.sharedCount = nullptr;
    }
    gles->SetBackBufferColorDepthSurface(&colorCopy, depth != nullptr ? &depthCopy : nullptr);
    GfxDeviceState& state = gles->GetState();
    // Tied to the records in the device's state, not to the local copies, which end with this
    // call.
    framebuffer.SetBackBufferFramebuffer(state.backBufferColor, state.backBufferDepth, name);
    SetShellBackBufferFramebuffer(name, color->width, color->height);
}

void SetDisplayRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device != nullptr && color != nullptr)
        device->SetRenderTargets(MakeRenderTargetSetup(color, depth));
}

// Draws the source's picture over the whole colour target. Both paths refresh s_MainDisplay first,
// so the blit reads this call's source and the record shows its size.
void BlitToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceMetal* metal = DeviceMetal())
    {
        if (source == nullptr || color == nullptr)
            return;
        FinalBlitMetal& blitter = MetalBlitter(*metal);
        const RenderSurfaceMetal* from = AsMetal(source);
        // When the source has a second texture, which for colour is the resolve texture, that one
        // holds the picture to show.
        MTLTexture* texture = from->secondTexture != nullptr ? from->secondTexture : from->texture;
        s_MainDisplay.texture = RegisterSurfaceTextureMetal(s_MainDisplay.texture, texture);
        s_MainDisplay.width = source->width;
        s_MainDisplay.height = source->height;
        s_MainDisplay.texelSize[0] = source->width > 0 ? 1.0f / float(source->width) : 0.0f;
        // Negative here and positive on the GLES path: a height of 1080 gives -1/1080. A height of
        // 0 gives 0 instead of a division by zero.
        s_MainDisplay.texelSize[1] = source->height > 0 ? -1.0f / float(source->height) : 0.0f;
        metal->SetRenderTargets(MakeRenderTargetSetup(color, depth));
        metal->EndRenderPass();
        blitter.Prepare(color);
        blitter.Draw(*metal, s_MainDisplay.texture);
        return;
    }
    GfxDeviceGLES* gles = DeviceGLES();
    if (gles == nullptr || source == nullptr || color == nullptr)
        return;
    TexturesGLES& textures = gles->Textures();
    // The id is made once and then kept; later blits only point it at another GL texture.
    if (s_MainDisplay.texture == 0)
        s_MainDisplay.texture = gles->CreateTextureID();
    TextureGLES* record = textures.Find(s_MainDisplay.texture);
    if (record == nullptr)
    {
        TextureGLES made;
        made.dimension = 2;
        made.formatRow = 3;
        made.ownsName = false;
        textures.SetRecord(s_MainDisplay.texture, made);
        // Looked up again because the fields below must be written to the table's record, not to
        // the local one.
        record = textures.Find(s_MainDisplay.texture);
    }
    const TextureGLES* sourceTexture = source->textureID != 0 ? textures.Find(source->textureID) : nullptr;
    // A source without a texture, such as one made from a renderbuffer, leaves the name 0, so no
    // stale texture stays behind the id.
    record->name = sourceTexture != nullptr ? sourceTexture->name : 0;
    record->width = s_MainDisplay.width = source->width;
    record->height = s_MainDisplay.height = source->height;
    s_MainDisplay.texelSize[0] = source->width > 0 ? 1.0f / float(source->width) : 0.0f;
    s_MainDisplay.texelSize[1] = source->height > 0 ? 1.0f / float(source->height) : 0.0f;

    gles->SetRenderTargets(MakeRenderTargetSetup(color, depth));
    FramebufferGLES& framebuffer = gles->GetCurrentFramebuffer();
    // Applies the new target before the scissor and viewport are changed; the second call below
    // applies what is pending after them.
    framebuffer.ApplyPending();
    // A scissor left over from earlier drawing would clip the blit.
    gles->DisableScissor();
    gles->SetViewport(RectInt{0, 0, color->width, color->height});
    framebuffer.ApplyPending();
    framebuffer.GetScreenBlitter().Blit(s_MainDisplay.texture);
}

// Installs the main display's buffers as back buffer and as current target. The void pointers must
// be surfaces made by the functions above.
void InstallMainDisplayBuffers(int width, int height, void* colorBuffer, void* depthBuffer)
{
    auto* color = static_cast<RenderSurfaceBase*>(colorBuffer);
    auto* depth = static_cast<RenderSurfaceBase*>(depthBuffer);
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || color == nullptr)
    {
        // Without a device or colour surface there is nothing to bind, but the screen size is
        // still recorded.
        SetScreenSize(width, height);
        return;
    }
    GfxDeviceGLES* gles = DeviceGLES();
    GfxDeviceMetal* metal = DeviceMetal();
    // The calls below may come between frames. A frame is opened only if none is running, and only
    // that one is closed at the end, so a caller's own frame stays open.
    const bool openFrame = (gles != nullptr || metal != nullptr) && !device->GetState().insideFrame;
    if (openFrame)
        device->BeginFrame();
    SetBackBuffer(color, depth);
    SetScreenSize(width, height);
    if (gles != nullptr)
        gles->GetCurrentFramebuffer().SetBackBufferAsTarget(0);
    else
        device->SetRenderTargets(MakeRenderTargetSetup(device->GetBackBufferColorSurface(),
                                                       device->GetBackBufferDepthSurface()));
    // The Metal device binds the display's own pair as well.
    if (metal != nullptr)
        BindMainDisplayBackBuffer();
    if (openFrame)
        device->EndFrame();
}

const DisplayTextureRecord& GetMainDisplayTextureRecord()
{
    return s_MainDisplay;
}

void ReleaseDisplayBlitterMTL()
{
    delete s_Blitter;
    s_Blitter = nullptr;
    // Cleared so that the next MetalBlitter call sees a changed device, even if a new one lands at
    // the old address.
    s_BlitterDevice = nullptr;
    // The display's texture id was the device's.
    if (DeviceMetal() != nullptr)
        s_MainDisplay = DisplayTextureRecord{};
}

// Moves cameras off a display that is going away, so that none keeps drawing to its buffers.
void OnDisplayDisconnected(void* colorBuffer, void* depthBuffer)
{
    // Pending GL work may still use the buffers, so it is finished first, even when both pointers
    // are null.
    if (GfxDeviceGLES* gles = DeviceGLES())
        gles->FinishRendering();
    if (colorBuffer == nullptr && depthBuffer == nullptr)
        return;
    dynamic_array<Object*> cameras(kMemTempAlloc);
    FindObjectsOfClassID(Camera::kClassID, cameras, ObjectOrder::MapOrder);
    const RenderSurfaceHandle none;
    RenderTexture* const noTexture[1] = {nullptr};
    for (Object* object : cameras)
    {
        Camera& camera = static_cast<Camera&>(*object);
        // A match on depth or on any one colour buffer is enough. Null buffers are left out, or
        // cameras without a target of their own would match.
        bool targets = depthBuffer != nullptr && camera.GetTargetDepthBuffer().object == depthBuffer;
        for (int i = 0; i < camera.GetTargetColorBufferCount() && !targets; ++i)
            targets = colorBuffer != nullptr && camera.GetTargetColorBuffer(i).object == colorBuffer;
        // One empty colour handle and an empty depth handle replace all the camera's targets.
        if (targets)
            camera.SetTargetBuffers(nullptr, 1, &none, RenderSurfaceHandle(), noTexture);
    }
}

// Passes the shell's screen handles to the scripts as an array of pointer-sized integers. With 2
// screens the array has 2 elements, each holding a pointer's value.
void RecreateDisplayList(const void* const* screens, int count)
{
    // Set before the early returns, so the event is noted even if scripting isn't ready.
    SetDeferredPlayerEvent(kDeferredDisplaysUpdated);
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || manager->GetCommonScriptingClasses().intPtr == nullptr || count < 0)
        return;
    ScriptingArrayPtr array =
        NewScriptingArray(manager->GetCommonScriptingClasses().intPtr, int(sizeof(std::intptr_t)), count);
    if (array == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const std::intptr_t handle = reinterpret_cast<std::intptr_t>(screens[i]);
        std::memcpy(ScriptingArrayElementAddress(array, i, int(sizeof(handle))), &handle, sizeof(handle));
    }
    ScriptingInvocation invocation("OrvanEngine.dll", "OrvanEngine", "Display", "RecreateDisplayList");
    invocation.m_Arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
    invocation.Invoke(nullptr);
}

// Returns a pointer into a static table, which stays valid, though the next call for the same
// index may change its contents. An index outside the table's 8 entries or the shell's count gives
// null.
const DisplayInfo* GetDisplayInfo(int index)
{
    if (index < 0 || index > 7 || index >= ShellDisplayCount())
        return nullptr;
    DisplayInfo& info = s_DisplayInfo[index];
    // Only entries 6 and 7 are refreshed, on each call, so a changed rendering resolution shows
    // up.
    ShellDisplayRenderingResolutionAt(index, &info.values[6], &info.values[7]);
    return &info;
}

// Ignores the coordinates and reports display 0 at position 0, 0; either output pointer may be
// null.
int GetRelativeMouseAt(float, float, int* display, float* position)
{
    if (display != nullptr)
        *display = 0;
    if (position != nullptr)
        position[0] = position[1] = 0.0f;
    return 0;
}

void ReportFrameStatistics()
{
    // Counted before the shell is told, so the first report carries 1.
    ++s_FrameStats.frameIndex;
    NotifyShellPresent(&s_FrameStats);
}
