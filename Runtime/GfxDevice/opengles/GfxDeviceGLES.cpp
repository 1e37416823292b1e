/*
 * Drives rendering through OpenGL and OpenGL ES by handing the work to helper objects that Init
 * builds: a dispatch table of GL calls, cached device state, textures, buffers, constant buffers,
 * skinning and compute. Framebuffers and vertex arrays are kept per context in m_Contexts, and
 * m_Current points at the entry in use. Target and matrix changes are recorded first and take
 * effect later, through ApplyPending and BeforeDrawCall. When GL state may have changed behind the
 * caches, InvalidateState or SetCurrentContext resets them. Init has to succeed before the
 * rendering methods are used, because they dereference the helpers without a check.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"

#include "Platform/GLES/ShellGL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginGraphicsInterface.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace
{
// Levels 6 (OpenGL 3.2) to 13 (OpenGL 4.5) count as desktop here. Level 5, the deprecated 2.1, and
// level 0 do not, so code that branches on this treats them like neither desktop nor ES.
bool IsDesktop(int level)
{
    return level >= 6 && level <= 13;
}

// A made-up key for the master context, not an address to dereference. Init passes it to
// SetCurrentContext, and ContextFor turns it into m_Master from then on.
const void* const kMasterContextKey = reinterpret_cast<const void*>(std::uintptr_t(1));

// The position logged is that of this helper, so callers can be told apart by their message text
// alone.
void WarningStringGLES(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeWarning, 0);
}

// The cast is unchecked: the caller must have looked at buffer->kind and chosen the matching
// class.
template <class Buffer>
Buffer* AsDrawBuffer(GfxBuffer* buffer)
{
    return static_cast<Buffer*>(buffer);
}
}  // namespace

// For the ES 3.x renderer the level is one less than the shell's API number: 3 gives level 2,
// OpenGL ES 3.0. A number outside 2 to 5 falls back to 4, the highest ES level. A renderer that
// matches none of the three gives 0.
ContextLevelGLES RequestedContextLevel(int renderer, int esApi)
{
    if (renderer == kGfxRendererOpenGLES3x)
        return (esApi >= 2 && esApi <= 5) ? esApi - 1 : 4;
    if (renderer == kGfxRendererOpenGLCore)
        return 13;
    if (renderer == kGfxRendererOpenGLES20)
        return 1;
    return 0;
}

// Level 2 with clamped set gives " <OpenGL ES 3.0 (no extensions)>". Levels 0 and 5 do not get the
// suffix, and a level outside the table is named like level 0 instead of reading past the array.
std::string ContextLevelName(ContextLevelGLES level, bool clamped)
{
    // Indexed by level, so the order must follow the level numbers and the length must agree with
    // the upper bound of 13 tested below.
    static const char* const kNames[14] = {"OpenGL",         "OpenGL ES 2.0", "OpenGL ES 3.0", "OpenGL ES 3.1",
                                           "OpenGL ES 3.1 AEP", "OpenGL 2.1 (deprecated)", "OpenGL 3.2",
                                           "OpenGL 3.3",     "OpenGL 4.0",    "OpenGL 4.1",    "OpenGL 4.2",
                                           "OpenGL 4.3",     "OpenGL 4.4",    "OpenGL 4.5"};
    if (level < 0 || level > 13)
        level = 0;
    std::string name = std::string(" <") + kNames[level];
    if (clamped && level != 0 && level != 5)
        name += " (no extensions)";
    return name + ">";
}

// The caller owns the returned device. On failure it gets null, and the delete is cheap: Init
// fails before m_Api exists, which makes the destructor return at once.
GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    GfxDeviceGLES* device = new GfxDeviceGLES();
    if (!device->Init(RequestedContextLevel(renderer, GetGfxShellRequestedApi())))
    {
        delete device;
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES() : m_Caps(&GetGraphicsCaps())
{
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // Init creates m_Api before the other helpers, so without it there are none to tear down and
    // no GL objects of theirs to delete.
    if (!m_Api)
        return;
    // The deletions below are GL calls and act on whichever context is current, so the master has
    // to be made current first.
    MakeMasterContextCurrent();
    // Listeners are told while the context and the helpers still exist, so they can still release
    // GL objects of their own.
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    DestroyBaseResources();
    ReleaseDynamicVBO();
    m_Skinning.reset();
    m_Compute.reset();
    // DeleteBuffer unlinks the buffer from its list, which moves the head on and lets the loop
    // end. The buffers were built with a reference to *m_Buffers, so they have to go before the
    // manager is reset.
    for (int kind = 0; kind < 2; ++kind)
        while (GfxBuffer* buffer = m_State->liveBuffers[kind])
            DeleteBuffer(buffer);
    // The helpers go in reverse order of construction, because the later ones hold references to
    // the earlier: constant buffers use m_Buffers, and textures use m_DeviceState.
    m_ConstantBuffers.reset();
    m_Buffers.reset();
    m_Textures.reset();
    m_DeviceState.reset();
    // Framebuffers and vertex arrays belong to one context: only the master's,
    // current now, are deleted; the others go with their contexts.
    if (m_Master != nullptr)
    {
        // The back buffer's surfaces went with the base resources.
        m_Master->framebuffer.ForgetBackBufferSurfaces();
        m_Master->framebuffer.DropAllFramebuffers(true);
        if (m_Master->vertexArray != 0)
            m_Api->api.glDeleteVertexArrays(1, &m_Master->vertexArray);
    }
    // m_Master and m_Current point into this map and dangle from here on, so the master's GL
    // objects had to be deleted before it.
    m_Contexts.clear();
    // The table pointer is shared outside the device, so it is cleared only if it still names this
    // device's table and not one that another device has set.
    if (GetDispatchTableGLES() == m_Api.get())
        SetDispatchTableGLES(nullptr);
    // This pointer was obtained from m_Api, so it is dropped before the table it came from.
    m_BoundStateGeneration = nullptr;
    m_Api.reset();
    ReleaseShellGLResources();
}

// Creates the context, then the helpers in order of dependence, then the back buffer. The only
// failure reported is that of creating the master context.
bool GfxDeviceGLES::Init(ContextLevelGLES level)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.level = level;
    // The context stand-in makes desktop levels as a core context of its own.
    const int api = level == 1 ? 2 : (IsDesktop(level) ? 45 : 3);
    // Level 1 asks for API 2, levels 6 to 13 for 45, and the rest for 3, including levels 0 and 5.
    if (!CreateMasterGraphicsContext(api))
        return false;
    // Levels 0 and 5 match neither branch and leave the renderer as it was.
    if (level >= 1 && level <= 4)
        SetRenderer(level == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x);
    else if (IsDesktop(level))
        SetRenderer(kGfxRendererOpenGLCore);

    m_Api = std::make_unique<DispatchTableGLES>(caps);
    m_BoundStateGeneration = m_Api->BoundStateGeneration();
    const void* native = GetCurrentNativeContext();
    // The level handed back, which need not be the one requested, is what the later branches on
    // m_Level go by. It has to be known before SetCurrentContext, since ContextFor decides from it
    // whether to make a vertex array.
    m_Level = m_Api->Initialize(level, native);
    m_DeviceState = std::make_unique<DeviceStateGLES>(*m_Api);
    m_Textures = std::make_unique<TexturesGLES>(*m_Api, *m_DeviceState);
    m_Buffers = std::make_unique<BufferManagerGLES>(*m_Api);
    m_ConstantBuffers = std::make_unique<ConstantBufferSetGLES>(*m_Buffers);
    m_VertexDeclarations = std::make_unique<VertexDeclarationCacheGLES>();
    m_Skinning = std::make_unique<TransformFeedbackSkinningGLES>(*m_Api, *m_DeviceState, *m_Buffers);
    m_Compute = std::make_unique<ComputeGLES>(*m_Api, *m_Buffers, *m_Textures);
    SetGpuProgramCreator(GpuProgramFamily::GLSL, &CreateGlslGpuProgramGLES);

    // m_Master is still null, so the entry created by this call becomes the master. It needs m_Api
    // and m_DeviceState, and therefore comes after the helpers.
    SetCurrentContext(const_cast<void*>(kMasterContextKey));
    ConsolePrint("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const bool es = m_Level >= 1 && m_Level <= 4;
    ConsolePrint("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 es ? " ES " : " ", caps.gles.majorVersion, caps.gles.minorVersion,
                 ContextLevelName(m_Level, HasCommandLineArgument("force-clamped")).c_str(),
                 int(reinterpret_cast<std::intptr_t>(native)));

    // The shell's screen: its own framebuffer, RGBA8 with packed depth and stencil.
    RenderSurface color{};
    color.width = GetShellScreenWidth();
    color.height = GetShellScreenHeight();
    color.volumeDepth = 1;
    color.samples = 1;
    color.dim = 2;
    color.colorSurface = 1;
    color.formatRow = 3;
    // Copying the colour surface gives both the same size, sample count and dimension, as
    // attachments of one framebuffer. Only the colour flag and the format row differ.
    RenderSurface depth = color;
    depth.colorSurface = 0;
    depth.formatRow = 31;
    // The base version is named on purpose: the override would pass the surfaces to the
    // framebuffer without the shell's framebuffer name, which SetBackBufferFramebuffer supplies
    // below.
    GfxDevice::SetBackBufferColorDepthSurface(&color, &depth);
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.SetBackBufferFramebuffer(m_State->backBufferColor, m_State->backBufferDepth,
                                         GetShellBackBufferFramebuffer());
    framebuffer.SetBackBufferAsTarget(0);

    ProbeRenderTextureFormats();
    // Comes after the probe, so that bindings it may have left are forgotten before listeners hear
    // of the new device.
    InvalidateState();
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(kGfxDeviceEventInitialize);
    return true;
}

// Tells the dispatch table which names stand for "default" in the current context. Before a
// context is selected only the native handle is filled in.
GLContextOwnerGLES GfxDeviceGLES::Owner() const
{
    GLContextOwnerGLES owner;
    owner.nativeContext = GetCurrentNativeContext();
    if (m_Current != nullptr)
    {
        owner.defaultFramebuffer = m_Current->framebuffer.BackBufferFramebuffer();
        owner.defaultVertexArray = m_Current->vertexArray;
    }
    return owner;
}

// Finds the entry for a context or creates it on first use. The entries are held by unique_ptr, so
// the returned reference and m_Current stay valid when the map grows.
ContextGLES& GfxDeviceGLES::ContextFor(const void* nativeContext)
{
    if (nativeContext == kMasterContextKey && m_Master != nullptr)
        return *m_Master;
    std::unique_ptr<ContextGLES>& slot = m_Contexts[nativeContext];
    if (!slot)
    {
        slot = std::make_unique<ContextGLES>(*this);
        // A core profile has no usable default vertex array, so each desktop context needs one of
        // its own; levels 3 and 4 get one too. Vertex arrays are not shared between contexts, so
        // the context in question must already be current in GL.
        if (IsDesktop(m_Level) || m_Level == 3 || m_Level == 4)
            slot->vertexArray = m_Api->GenVertexArray();
        // The first entry made is the master and stays so for the life of the device.
        if (m_Master == nullptr)
            m_Master = slot.get();
    }
    return *slot;
}

// Switches the device's bookkeeping to a context; it does not make that context current in GL,
// which the caller must have done, as Owner reads the native handle from the platform.
void GfxDeviceGLES::SetCurrentContext(void* nativeContext)
{
    // Asked before ContextFor, which would create the missing entry and make every context look
    // known.
    const bool known = m_Contexts.count(nativeContext) != 0 || (nativeContext == kMasterContextKey && m_Master);
    ContextGLES& context = ContextFor(nativeContext);
    m_Current = &context;
    m_CurrentNative = nativeContext;
    if (m_State->backBufferColor != nullptr)
    {
        // Framebuffers are not shared between contexts: only the master
        // context has the shell's screen; others have framebuffer 0.
        const GLuint screen = &context == m_Master ? GetShellBackBufferFramebuffer() : 0;
        context.framebuffer.SetBackBufferFramebuffer(m_State->backBufferColor, m_State->backBufferDepth, screen);
        // A context met for the first time has no target yet and starts on the back buffer. A
        // known one keeps the target it last requested.
        if (!known)
            context.framebuffer.SetBackBufferAsTarget(0);
    }
    // The cached bindings describe the context used before. Left in place, they would cause binds
    // the new context needs to be skipped as redundant.
    m_Api->ResetState(Owner());
    m_DeviceState->Invalidate();
    context.framebuffer.MarkUnknown();
    // Mip maps queued earlier and deletions this context's framebuffer put off can run now that a
    // context is current and the caches are reset.
    GenerateQueuedMipMaps();
    context.framebuffer.ProcessDeferredDeletions();
}

// Frames.

void GfxDeviceGLES::BeginFrame()
{
    m_State->insideFrame = true;
    GetCurrentFramebuffer().SetBackBufferAsTarget(2);
}

void GfxDeviceGLES::EndFrame()
{
    // The depth of the back buffer is given up here, so nothing may rely on it surviving into the
    // next frame.
    GetCurrentFramebuffer().InvalidateBackBufferDepth();
    m_Buffers->AdvanceFrame();
    m_State->insideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    // The shell presents its displays from the frame statistics it is handed;
    // without the shell's displays (a context of our own, as in tests) the
    // back buffer the device drew into goes to the frame sink here.
    ReportFrameStatistics();
    PresentFrameToScreen();
}

bool GfxDeviceGLES::IsReadyToRender() const
{
    return true;
}

// Reports validity without testing anything; a lost context is detected in HandleInvalidState,
// through CheckContextState.
bool GfxDeviceGLES::IsValidState()
{
    return true;
}

// False means there is no usable context and the caller must not render. A recreated context has
// lost its GL objects, so those are dropped first.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreated = false;
    if (!CheckContextState(recreated))
        return false;
    if (recreated)
        ReloadResources();
    // Runs on both paths, so a context that survived also starts with reset caches.
    InvalidateState();
    return true;
}

// Makes the helpers forget names that belonged to the lost context, so that they are built anew on
// next use.
void GfxDeviceGLES::ReloadResources()
{
    m_Skinning->DropPrograms();
    m_Buffers->DropAll();
    ReleaseDynamicVBO();
    // False, where the destructor passes true for the master: these names died with their context,
    // and deleting them could hit unrelated objects that received the same numbers in the new one.
    for (auto& entry : m_Contexts)
        entry.second->framebuffer.DropAllFramebuffers(false);
    // The old handle no longer names a context. m_Current is kept, so InvalidateState still marks
    // its framebuffer as unknown.
    m_CurrentNative = nullptr;
    InvalidateState();
}

void GfxDeviceGLES::Flush()
{
    m_Api->api.glFlush();
}

void GfxDeviceGLES::FinishRendering()
{
    // Unlike glFlush, which only submits the queued commands, this blocks until the GPU has
    // completed them.
    m_Api->api.glFinish();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    MakeMasterContextCurrent();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // The flush has to come first: once no context is current, GL calls have nothing to act on,
    // and commands still queued would not be submitted for other contexts to see.
    m_Api->api.glFlush();
    EAGLContext::SetCurrentContext(nullptr);
}

// State.

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State->transformChanges |= kWorldChanged | kViewChanged | kProjectionChanged;
    m_Api->ResetState(Owner());
    m_DeviceState->Invalidate();
    // Bit 1 is world, 2 is view and 4 is projection, so 7 makes the next BeforeDrawCall upload
    // every matrix the program reads.
    m_DeviceState->matrixDirty = 7;
    // ApplyFrontFace calls GL directly, so it follows the reset and puts back the winding the two
    // flip flags ask for.
    ApplyFrontFace();
    if (m_Current != nullptr)
        m_Current->framebuffer.MarkUnknown();
}

// Two flips cancel out: with both flags false or both true the result is GL_CW, and with just one
// set it is GL_CCW.
void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api->api.glFrontFace(m_FrontFaceFlip == m_State->userFrontFaceFlip ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::BeforePluginRender()
{
    // A plug-in draws with raw GL calls that do not pass through BeforeDrawCall, so the requested
    // target has to be bound for it here.
    GetCurrentFramebuffer().ApplyPending();
    CheckErrorsGLES(*m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    // Errors are read before InvalidateState makes GL calls of its own, whose errors would
    // otherwise be put down to the plug-in. The invalidation is needed because a plug-in may
    // change GL state unseen by the caches.
    CheckErrorsGLES(*m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    InvalidateState();
}

void GfxDeviceGLES::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    m_Api->NoteBoundStateChange();
    GetCurrentFramebuffer().Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceGLES::BlendBarrier()
{
    m_DeviceState->BlendBarrier();
}

// The const_cast here and in the three methods below only fits the interface's return type. The
// state helper hands the objects out as const, and the Set methods take them back as const, so
// they should not be modified.
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return const_cast<BlendStateGLES*>(m_DeviceState->CreateBlendState(state));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<DepthStateGLES*>(m_DeviceState->CreateDepthState(state));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<StencilStateGLES*>(m_DeviceState->CreateStencilState(state));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<RasterStateGLES*>(m_DeviceState->CreateRasterState(state));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    // The requested target is consulted, not the bound one, because a change of target may still
    // be pending. The colour count is tested first, so color[0] is not read for a depth-only
    // setup.
    const RenderTargetSetup& applied = GetCurrentFramebuffer().Requested();
    m_DeviceState->SetBlendState(static_cast<const BlendStateGLES*>(state),
                                 applied.colorCount > 0 && IsPlaceholder(applied.color[0]));
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    m_DeviceState->SetRasterState(static_cast<const RasterStateGLES*>(state));
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const RenderTargetSetup& applied = GetCurrentFramebuffer().Requested();
    m_DeviceState->SetDepthState(static_cast<const DepthStateGLES*>(state), IsPlaceholder(applied.depth));
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_DeviceState->SetStencilState(static_cast<const StencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_DeviceState->SetSRGBWrite(enable);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    return m_DeviceState->GetSRGBWrite();
}

void GfxDeviceGLES::SetUserFrontFaceFlip(bool enable)
{
    // The flag is kept in two places. ApplyFrontFace reads the copy in m_State, so updating just
    // the helper would bring the old winding back at the next InvalidateState. SetFrontFaceFlip
    // keeps its own flag twice for the same reason.
    m_State->userFrontFaceFlip = enable;
    m_DeviceState->SetUserFrontFaceFlip(enable);
}

void GfxDeviceGLES::SetFrontFaceFlip(bool flip)
{
    m_FrontFaceFlip = flip;
    m_DeviceState->SetFrontFaceFlip(flip);
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    m_State->forceCullMode = cullMode;
    m_DeviceState->SetForceCullMode(cullMode);
}

void GfxDeviceGLES::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    GfxDevice::SetGlobalDepthBias(depthBias, slopeDepthBias);
    m_DeviceState->SetGlobalDepthBias(depthBias, slopeDepthBias);
}

// Requests are ignored, as OpenGL ES has no polygon mode, and GetWireframe therefore answers false
// whatever was asked.
void GfxDeviceGLES::SetWireframe(bool)
{
}

bool GfxDeviceGLES::GetWireframe() const
{
    return false;
}

void GfxDeviceGLES::SetSurfaceFlags(RenderSurfaceBase*, std::uint32_t, std::uint32_t)
{
}

void GfxDeviceGLES::SetLineSmooth(bool enable)
{
    // GL_LINE_SMOOTH does not exist in OpenGL ES, so the setting is passed on for desktop levels
    // alone.
    if (IsDesktop(m_Level))
        m_DeviceState->SetLineSmooth(enable);
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    return GetGraphicsCaps().gles.defaultRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Callers must not assume an HDR format: where format 2 is unsupported they get the same
    // answer as from GetDefaultRTFormat.
    return caps.supportsRenderTextureFormat[2] ? 2 : caps.gles.defaultRenderTextureFormat;
}

// Matrices and built-in uniforms.

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // Setters just mark a bit; the upload waits for BeforeDrawCall, so several changes between two
    // draws cost one upload.
    m_DeviceState->matrixDirty |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // The world matrix the program holds is left as it is: a view change
    // alone rewrites the products only.
    m_DeviceState->matrixDirty |= 2;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    // With bit 4 alone, BeforeDrawCall rewrites slot 0 and leaves the other matrices as they are.
    m_DeviceState->matrixDirty |= 4;
}

// Sends one matrix to where the program declares it. A constant buffer takes precedence over a
// plain uniform, and a slot with neither is ignored, so callers may pass slots the program does
// not read.
void GfxDeviceGLES::UploadMatrix(const BuiltinMatrixSlotGLES& slot, const Matrix4x4f& matrix)
{
    if (slot.constantBuffer >= 0)
    {
        // The key is built from id and size, just as CreateConstantBuffer builds it, so both must
        // agree for the buffer to be found. The 64 bytes written are 16 floats of 4 bytes.
        const int entry =
            m_ConstantBuffers->FindAndBind(ConstantBufferSetGLES::Key(slot.constantBuffer, slot.constantBufferSize), -1);
        if (entry >= 0)
            m_ConstantBuffers->Update(entry, slot.offset, matrix.GetPtr(), 64);
        return;
    }
    if (slot.location < 0)
        return;
    // Some programs declare the matrix as an array of four vectors. The same 16 floats are sent
    // either way, without transposing, but GL requires the call to match the declared type.
    if (slot.vectorArray)
        m_Api->api.glUniform4fv(slot.location, 4, matrix.GetPtr());
    else
        m_Api->api.glUniformMatrix4fv(slot.location, 1, GL_FALSE, matrix.GetPtr());
}

// Has to run before a draw, since it turns recorded state into GL state: first the target, then
// the matrices, then constant buffers and random-write buffers.
void GfxDeviceGLES::BeforeDrawCall()
{
    GetCurrentFramebuffer().ApplyPending();
    const Matrix4x4f& modelView = GetWorldViewMatrix();
    const std::uint32_t dirty = m_DeviceState->matrixDirty;
    if (m_ProgramBuiltins != nullptr && dirty != 0)
    {
        // Slot 0 takes projection times world-view, 1 world-view, 2 world, 3 inverse world, 4
        // transposed world-view and 5 the inverse transpose of world-view.
        const BuiltinMatrixSlotGLES* slots = m_ProgramBuiltins->matrices;
        Matrix4x4f mvp = GetDeviceProjectionMatrix();
        mvp.Multiply(modelView);
        // Depends on all three matrices, so it is rebuilt whenever a bit is set.
        UploadMatrix(slots[0], mvp);
        // A matrix the program does not read is neither built nor uploaded.
        if (dirty & 3)
        {
            // World-view and what derives from it change with the world or view bit. After a
            // projection change alone, 4 & 3 is 0 and this block is skipped.
            if (slots[1].location >= 0 || slots[1].constantBuffer >= 0)
                UploadMatrix(slots[1], modelView);
            if (slots[4].location >= 0 || slots[4].constantBuffer >= 0)
            {
                Matrix4x4f transposed = modelView;
                UploadMatrix(slots[4], transposed.Transpose());
            }
            if (slots[5].location >= 0 || slots[5].constantBuffer >= 0)
            {
                // The inverse transpose keeps normals perpendicular to their surface when the
                // matrix scales unevenly.
                Matrix4x4f inverse;
                Matrix4x4f::Invert(modelView, inverse);
                UploadMatrix(slots[5], inverse.Transpose());
            }
        }
        if (dirty & 1)
        {
            if (slots[2].location >= 0 || slots[2].constantBuffer >= 0)
                UploadMatrix(slots[2], m_State->worldMatrix);
            if (slots[3].location >= 0 || slots[3].constantBuffer >= 0)
            {
                Matrix4x4f inverse;
                // A world matrix is taken to be affine, with a last row of 0 0 0 1, which allows a
                // simpler inverse than the general one used for slot 5.
                Matrix4x4f::InvertAffine(m_State->worldMatrix, inverse);
                UploadMatrix(slots[3], inverse);
            }
        }
    }
    // Cleared even when no program is set. Nothing is lost by that, because SetShadersThreadable
    // sets all three bits when a different program arrives.
    m_DeviceState->matrixDirty = 0;
    // Must follow the matrices: UploadMatrix may have just written some of them into these
    // buffers.
    m_ConstantBuffers->UploadDirty();
    if (m_Caps->hasComputeShaders)
    {
        // A random-write buffer takes the counter of the program's storage
        // block at the same binding.
        CounterBindingGLES counters[kRandomWriteSlotCount];
        int declared = 0;
        if (m_CurrentParameters != nullptr && m_Compute->HasRandomWrites())
        {
            const auto& buffers = m_CurrentParameters->GetBufferParams();
            // Capped at the length of the counters array. An entry counts only if its location
            // equals its index: with locations 0, 1 and 5, declared is 3 but just the first two
            // counters are filled. The flags are reread as signed, so 0xFFFFFFFF becomes -1.
            declared = int(std::min<std::size_t>(buffers.size(), kRandomWriteSlotCount));
            for (int i = 0; i < declared; ++i)
                if (buffers[std::size_t(i)].m_Location == i)
                    counters[i] = {int(buffers[std::size_t(i)].m_Value),
                                   int(std::int32_t(buffers[std::size_t(i)].m_Flags))};
        }
        m_Compute->BindRandomWritesForDraw(counters, declared);
    }
}

// Viewport, scissor, textures, programs.

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_DeviceState->SetViewport(rect);
    // The framebuffer keeps the rectangle as well, since SetRenderTargets later reads the viewport
    // back from it. The scissor is recorded on both sides in the same way.
    GetCurrentFramebuffer().SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport() const
{
    return m_DeviceState->GetViewport();
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    m_DeviceState->SetScissorRect(rect);
    GetCurrentFramebuffer().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    m_DeviceState->DisableScissor();
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_DeviceState->IsScissorEnabled();
}

RectInt GfxDeviceGLES::GetScissorRect() const
{
    return m_DeviceState->GetScissorRect();
}

// The first argument is ignored: in GL the stages of a program share one set of texture units.
void GfxDeviceGLES::SetTextures(int, int count, const GfxTextureBinding* bindings)
{
    m_Textures->SetTextures(count, bindings);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    m_Textures->SetTextureParams(texture, params);
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // Only what the sheet holds is sent; the rest of the program's values
    // stay as the pass left them.
    if (m_CurrentProgram == nullptr || m_CurrentParameters == nullptr)
        return;
    dynamic_array<std::uint8_t> values{kMemTempAlloc};
    if (PrepareValuesOfSheet(properties, *m_CurrentParameters, values) && !values.empty())
        ApplyGpuProgram(*m_CurrentProgram, *m_CurrentParameters, values.data());
}

namespace
{
// One GLSL program carries every stage; the first stage slot holding one
// gives the program of the pass.
int ProgramStageOf(const GpuProgramSet& programs)
{
    // The search starts at slot 1 and yields kGpuProgramStageSlots if no slot is filled, so
    // callers must compare against that before using the result as an index.
    int stage = 1;
    while (stage < kGpuProgramStageSlots && programs.programs[stage] == nullptr)
        ++stage;
    return stage;
}
}  // namespace

// One bit is returned although the program covers all stages, because SetShadersThreadable takes
// the prepared values from that stage's entry. A program in slot 1 gives the mask 2, and an empty
// set gives 0.
std::uint32_t GfxDeviceGLES::GetValueStagesRead(const GpuProgramSet& programs) const
{
    const int stage = ProgramStageOf(programs);
    return stage < kGpuProgramStageSlots ? 1u << stage : 0u;
}

void GfxDeviceGLES::SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                                         const void* preparedValues)
{
    const int stage = ProgramStageOf(programs);
    GpuProgram* program = stage < kGpuProgramStageSlots ? programs.programs[stage] : nullptr;
    // The kind test is what justifies the static_cast further down. Anything unusable unbinds the
    // program and clears the three pointers together, since BeforeDrawCall tests m_ProgramBuiltins
    // while other methods test m_CurrentProgram.
    if (program == nullptr || program->GetKind() != 6 || parameters == nullptr ||
        parameters->parameters[stage] == nullptr)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
        m_ProgramBuiltins = nullptr;
        m_DeviceState->BindProgram(0, false, 0);
        return;
    }
    auto* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // Uniform values belong to a GL program, so a different one has not seen the current matrices
    // and needs them all. The same program set again still holds its own.
    if (m_CurrentProgram != glsl)
        m_DeviceState->matrixDirty |= 7;
    m_CurrentProgram = glsl;
    m_CurrentParameters = parameters->parameters[stage];
    // Points into the program object, so it must not outlive it; DestroyGpuProgram clears it.
    m_ProgramBuiltins = &glsl->GetBuiltins();
    const auto* values = static_cast<const GpuProgramPreparedValues*>(preparedValues);
    ApplyGpuProgram(*glsl, *parameters->parameters[stage], values != nullptr ? values->values[stage] : nullptr);
}

// Programs find the buffer under the same key when they first apply it.
void GfxDeviceGLES::CreateConstantBuffer(int propertyID, int size, const void* data)
{
    m_Api->NoteBoundStateChange();
    m_ConstantBuffers->Register(ConstantBufferSetGLES::Key(propertyID, size), size, data);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    m_Api->NoteBoundStateChange();
    // A program still in use is unbound and forgotten before the base class destroys it, or the
    // next draw would follow dangling pointers.
    if (program != nullptr && program == m_CurrentProgram)
    {
        m_CurrentProgram = nullptr;
        m_CurrentParameters = nullptr;
        m_ProgramBuiltins = nullptr;
        m_DeviceState->BindProgram(0, false, 0);
    }
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::SetShadersMainThread(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters)
{
    GfxThreadableDevice::SetShadersMainThread(programs, parameters);
}

bool GfxDeviceGLES::IsShaderStageActive(int stage) const
{
    // Stages: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    if (m_CurrentProgram == nullptr)
        return false;
    // A linked program is taken to have vertex and fragment stages. Hull and domain come as a
    // pair, so one test answers for both.
    switch (stage)
    {
    case 1:
    case 2: return true;
    case 3: return m_CurrentProgram->HasGeometry();
    case 4:
    case 5: return m_CurrentProgram->HasTessellation();
    default: return false;
    }
}

void GfxDeviceGLES::DestroySubProgram(SubProgram*)
{
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 1, 0, 0);
}

// Buffers.

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    auto* buffer = new IndexBufferGLES(*m_Buffers, GfxBufferKind::Index);
    // The list lets the destructor delete buffers still alive at shutdown. Buffers must therefore
    // be released through DeleteBuffer, as a plain delete would leave a dangling entry.
    DeviceBufferList::Link(*this, buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    auto* buffer = new VertexBufferGLES(*m_Buffers, GfxBufferKind::Vertex);
    DeviceBufferList::Link(*this, buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                                 std::uint32_t)
{
    if (buffer == nullptr)
        return;
    // Any kind other than Index is handled as a vertex buffer, here and in the methods below.
    // Sizes are narrowed to int, so they must stay below 2^31.
    if (buffer->kind == GfxBufferKind::Index)
        AsDrawBuffer<IndexBufferGLES>(buffer)->Update(usage, mode, int(size), data);
    else
        AsDrawBuffer<VertexBufferGLES>(buffer)->Update(usage, mode, int(size), data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->kind == GfxBufferKind::Index)
        return AsDrawBuffer<IndexBufferGLES>(buffer)->BeginWrite(int(offset), int(size));
    return AsDrawBuffer<VertexBufferGLES>(buffer)->BeginWrite(int(offset), int(size));
}

// Ends the write begun by BeginBufferWrite on the same buffer. A null buffer is ignored, matching
// the null pointer returned there.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    if (buffer->kind == GfxBufferKind::Index)
        AsDrawBuffer<IndexBufferGLES>(buffer)->EndWrite(int(bytesWritten));
    else
        AsDrawBuffer<VertexBufferGLES>(buffer)->EndWrite(int(bytesWritten));
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinking needs the buffer still alive, so it comes before the delete, which goes through
    // the concrete class that kind selects.
    DeviceBufferList::Unlink(*this, buffer);
    if (buffer->kind == GfxBufferKind::Index)
        delete AsDrawBuffer<IndexBufferGLES>(buffer);
    else
        delete AsDrawBuffer<VertexBufferGLES>(buffer);
}

// Render targets.

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The blend and depth states a pass sets depend on the target's surfaces.
    m_Api->NoteBoundStateChange();
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.SetRenderTargets(setup);
    // A new target brings its own viewport. Without this line GetViewport would go on answering
    // with the previous one.
    m_DeviceState->SetViewport(framebuffer.RequestedViewport());
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    const RenderTargetSetup& setup = m_Current->framebuffer.Requested();
    // Reports what was requested, even if it is not yet bound. With a colour count of 1, index 1
    // gives null. A context must have been selected, as m_Current is dereferenced unchecked.
    return index >= 0 && index < setup.colorCount ? setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return m_Current->framebuffer.Requested().depth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return m_Current->framebuffer.Requested().colorCount;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_Api->NoteBoundStateChange();
    // The base class goes first, because the next line reads the pair back from m_State.
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    GetCurrentFramebuffer().SetBackBufferColorDepthSurface(m_State->backBufferColor, m_State->backBufferDepth);
}

std::size_t GfxDeviceGLES::RenderSurfaceStructMemorySize(bool) const
{
    return sizeof(RenderSurface);
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    // GL has separate internal formats for sRGB, so the flag takes part in the choice of table
    // row.
    const bool sRGB = (surface->flags & kSurfaceFlagSRGB) != 0;
    CreateColorSurfaceStorage(AsGLES(surface), m_Api->Tables().RowOfRenderTextureFormat(format, sRGB));
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    CreateDepthSurfaceStorage(AsGLES(surface), m_Api->Tables().RowOfDepthFormat(depthFormat));
    return true;
}

void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID texture)
{
    AliasSurfaceStorage(AsGLES(surface), texture);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // Framebuffers in other contexts may refer to this surface too. Their GL names cannot be
    // deleted from here, hence false, while the current context is told true below.
    for (auto& entry : m_Contexts)
        if (entry.second.get() != m_Current)
            entry.second->framebuffer.DestroySurface(surface, false);
    // The queue holds raw pointers, so an entry left behind would make GenerateQueuedMipMaps read
    // a destroyed surface.
    std::erase(m_MipQueue, AsGLES(surface));
    GetCurrentFramebuffer().DestroySurface(surface, true);
    DestroyRenderSurfaceStorage(AsGLES(surface));
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& handle)
{
    GetCurrentFramebuffer().DiscardContents(handle.object);
}

void GfxDeviceGLES::QueueMipGeneration(RenderSurface* surface)
{
    // A surface drawn to several times is queued once, so its mip chain is generated once.
    if (std::find(m_MipQueue.begin(), m_MipQueue.end(), surface) == m_MipQueue.end())
        m_MipQueue.push_back(surface);
}

void GfxDeviceGLES::GenerateQueuedMipMaps()
{
    // A surface whose texture is unknown or has no GL name is skipped, yet it leaves the queue
    // with the rest.
    for (RenderSurface* surface : m_MipQueue)
        if (TextureGLES* texture = m_Textures->Find(surface->textureID); texture != nullptr && texture->name != 0)
            m_Api->GenerateMipmap(texture->name, texture->dimension);
    m_MipQueue.clear();
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        WarningStringGLES("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const TextureGLES* texture = m_Textures->Find(destination->textureID);
    // The source must have a renderbuffer, and the destination a texture that already has a GL
    // name.
    if (texture == nullptr || texture->name == 0 || AsGLES(source)->renderbuffer == 0)
    {
        WarningStringGLES("RenderTexture: Resolving NULL buffers.");
        return;
    }
    GetCurrentFramebuffer().ApplyPending();
    ResolveColorSurfaceInto(AsGLES(destination), AsGLES(source));
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    if (!m_Api->Caps().gles.hasBlitFramebuffer || destination == nullptr)
        return;
    // The source argument is ignored and the depth comes from the bound framebuffer, so the
    // pending target must be bound before it is asked for.
    framebuffer.ApplyPending();
    const GLuint target = framebuffer.GetDepthSurfaceFramebuffer(destination);
    m_Api->Blit(framebuffer.BoundFramebuffer(), 1, target, destination->width, destination->height, 1);
    // The blit may leave other framebuffers bound, so the cached binding is discarded and the next
    // ApplyPending starts afresh.
    framebuffer.MarkUnknown();
}

void GfxDeviceGLES::SetStereoTarget(bool rightEye)
{
    GfxDevice::SetStereoTarget(rightEye);
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    if (!m_Api->api.glDrawBuffers)
        return;
    // The choice of draw buffer is stored in the framebuffer bound at the time, so the back buffer
    // is bound for the call and the earlier binding restored. If the cache did not know that
    // binding, framebuffer 0 is bound instead.
    const GLuint previous = m_Api->GetBoundFramebuffer(0);
    m_Api->BindFramebuffer(0, framebuffer.BackBufferFramebuffer());
    // GL_BACK_RIGHT and GL_BACK_LEFT: desktop names the ES headers lack.
    const GLenum buffer = rightEye ? 0x0403 : 0x0402;
    m_Api->api.glDrawBuffers(1, &buffer);
    m_Api->BindFramebuffer(0, previous == kGLInvalidName ? 0 : previous);
}

// The caller supplies width * height * 4 bytes: 1920 by 1080 takes 8294400. GL delivers the bottom
// row first.
bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, std::uint8_t* rgba32)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.ApplyPending();
    m_Api->BindFramebuffer(1, framebuffer.BoundFramebuffer());
    // A read GL refuses (a multisampled framebuffer, one without colour)
    // leaves the pixels unwritten: that is a failed capture, not an image.
    for (int stale = 0; stale < 8 && m_Api->api.glGetError() != GL_NO_ERROR; ++stale)
    {
    }
    // Older errors were drained above, so the check after this call answers for the read alone.
    // The limit of 8 keeps that loop finite should glGetError keep returning errors.
    m_Api->api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return m_Api->api.glGetError() == GL_NO_ERROR;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                  int destY)
{
    GetCurrentFramebuffer().ApplyPending();
    return Readback(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle& color, RenderSurfaceHandle&, int x, int y, int width,
                                          int height)
{
    // The back buffer is refused as a destination along with null. The copy is taken from the
    // current target, which is why pending changes are applied first.
    if (color.object == nullptr || color.object->backBuffer)
        return;
    GetCurrentFramebuffer().ApplyPending();
    GrabInto(AsGLES(color.object), x, y, width, height);
}

// Textures.

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    m_Textures->DeleteTexture(texture);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension)
{
    // The pointer carries a GL texture name, not an address: texture 7 arrives as the pointer
    // value 7. GetNativeTexturePointer converts the other way.
    m_Textures->RegisterNativeTexture(texture, GLuint(reinterpret_cast<std::uintptr_t>(nativeTexture)), dimension);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    m_Textures->UnregisterNativeTexture(texture);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    return reinterpret_cast<void*>(std::uintptr_t(m_Textures->GetNativeTexturePointer(texture)));
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    m_Textures->CopyTexture(source, destination);
}

void GfxDeviceGLES::CopyTextureSlice(TextureID source, int sourceSlice, int sourceMip, TextureID destination,
                                     int destinationSlice, int destinationMip)
{
    m_Textures->CopyTextureSlice(source, sourceSlice, sourceMip, destination, destinationSlice, destinationMip);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceSlice, int sourceMip, const RectInt& sourceRect,
                                      TextureID destination, int destinationSlice, int destinationMip,
                                      int destinationX, int destinationY)
{
    // No destination size is passed, so the width and height of sourceRect serve both sides and
    // the copy does not scale.
    m_Textures->CopyTextureRegion(source, sourceSlice, sourceMip, sourceRect, destination, destinationSlice,
                                  destinationMip, destinationX, destinationY);
}
