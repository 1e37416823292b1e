// Base behaviour of GfxDevice beyond state, matrices and buffers: render
// surfaces, textures, frames, statistics, plug-in events, compute, and the
// non-virtual helpers (default streams, live-buffer lists, reloads).

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <cstring>
#include <new>

// Render targets and surfaces.

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                       int volumeDepth, int dimension, int format,
                                                       std::uint32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    if (surface == nullptr)
        return nullptr;
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->volumeDepth = volumeDepth;
    surface->dim = dimension;
    surface->flags = createFlags;
    surface->backBuffer = 0;
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= kSurfaceFlagPlaceholder;
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                       int dimension, int depthFormat, std::uint32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    if (surface == nullptr)
        return nullptr;
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->volumeDepth = 1;
    surface->dim = dimension;
    surface->flags = createFlags;
    surface->backBuffer = 0;
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceFlagPlaceholder;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceBase* surface = handle.object;
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // Jobs still drawing into the surface must finish before it goes.
    GfxDevice* current = GetGfxDevice();
    (current != nullptr ? current : this)->WaitForPendingJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    handle.object = nullptr;
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase*)
{
}

void GfxDevice::ClearActiveSurfaceMarks()
{
}

void GfxDevice::ClearSurfaceMark(RenderSurfaceBase*)
{
}

int GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

RenderSurfaceBase* GfxDevice::GetBackBufferColorSurface()
{
    return m_State->backBufferColor;
}

RenderSurfaceBase* GfxDevice::GetBackBufferDepthSurface()
{
    return m_State->backBufferDepth;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    auto copyInto = [this](RenderSurfaceBase*& backBuffer, const RenderSurfaceBase* source, bool colorSurface) {
        if (source == nullptr)
            return;
        if (backBuffer == nullptr)
            backBuffer = AllocRenderSurface(colorSurface);
        if (backBuffer == nullptr)
            return;
        CopyRenderSurfaceDesc(backBuffer, source);
        backBuffer->backBuffer = 1;
    };
    copyInto(m_State->backBufferColor, color, true);
    copyInto(m_State->backBufferDepth, depth, false);
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    const std::size_t size = RenderSurfaceStructMemorySize(colorSurface);
    void* memory = LabelledAlloc(size, 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase{};
    surface->samples = 1;
    surface->colorSurface = colorSurface ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    LabelledFree(surface, kMemGfxDevice);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    std::memcpy(static_cast<void*>(destination), source, RenderSurfaceStructMemorySize(source->colorSurface != 0));
}

void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceBase*, TextureID)
{
}

RenderSurfaceBase* GfxDevice::AliasRenderSurface(const RenderSurfaceBase* source, TextureID texture)
{
    RenderSurfaceBase* alias = AllocRenderSurface(source->colorSurface != 0);
    if (alias == nullptr)
        return nullptr;
    CopyRenderSurfaceDesc(alias, source);
    alias->textureID = texture;
    alias->backBuffer = 0;
    AliasRenderSurfacePlatform(alias, source->textureID);
    return alias;
}

// Neither back end examines the formats; only the size limit refuses.
bool GfxDevice::IsRenderTargetConfigValid(int width, int height, int, int) const
{
    const int limit = GetGraphicsCaps().maxRenderTextureSize;
    return width <= limit && height <= limit;
}

// Textures.

void GfxDevice::FreeTextureID(TextureID)
{
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture, int)
{
    TextureIdMap::UpdateTexture(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::RemoveTexture(texture);
}

void GfxDevice::UploadTexture2DArray(TextureID, const std::uint8_t*, std::uint32_t, const GfxTextureUploadDesc&)
{
}

void GfxDevice::CopyTexture(TextureID, TextureID)
{
}

void GfxDevice::CopyTextureSlice(TextureID, int, int, TextureID, int, int)
{
}

void GfxDevice::CopyTextureRegion(TextureID, int, int, const RectInt&, TextureID, int, int, int, int)
{
}

SparseTileSize GfxDevice::CreateSparseTexture(TextureID, int, int, int, int, int)
{
    return SparseTileSize{};
}

void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const std::uint8_t*, int, int)
{
}

// Frames, threads and fences.

void GfxDevice::PresentFrameForView(void*)
{
    PresentFrame();
}

void GfxDevice::EndDynamicVBOFrame(std::uint16_t frameIndex)
{
    if (DynamicVBO* buffer = GetDynamicVBO())
        buffer->EndFrame(frameIndex);
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

// Every device of this player draws each frame it begins to the end.
bool GfxDevice::IsValidFrame() const
{
    return true;
}

// No device here defers its pending jobs past the render step.
bool GfxDevice::WaitsForJobsAfterRender() const
{
    return false;
}

void GfxDevice::FlushPendingBufferWrites()
{
}

// One display: the back buffer is the only target there is.
void GfxDevice::SetActiveDisplay(int)
{
}

void GfxDevice::SpareDeviceHook()
{
}

void GfxDevice::Flush()
{
}

std::uint32_t GfxDevice::InsertCPUFence()
{
    return 0;
}

std::uint32_t GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(std::uint32_t)
{
}

void GfxDevice::AcquireThreadOwnership()
{
}

void GfxDevice::ReleaseThreadOwnership()
{
}

// Immediate mode, readback and statistics.

void GfxDevice::SpareHookC()
{
}

void GfxDevice::SetCurrentContext(void*)
{
}

void GfxDevice::ResetFrameStats()
{
    m_State->stats.ResetFrameStats();
}

void GfxDevice::BeginFrameStats()
{
    m_State->stats.BeginFrameStats();
}

void GfxDevice::EndFrameStats()
{
    m_State->stats.EndFrameStats();
}

void GfxDevice::SaveStats()
{
    m_State->savedStats.CopyCountersFrom(m_State->stats);
}

void GfxDevice::RestoreStats()
{
    m_State->stats.CopyCountersFrom(m_State->savedStats);
}

void GfxDevice::SynchronizeStats()
{
}

void GfxDevice::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    m_State->globalDepthBias = depthBias;
    m_State->globalSlopeDepthBias = slopeDepthBias;
}

// Names, formats and native objects.

void GfxDevice::SetTextureName(TextureID, const char*)
{
}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*)
{
}

void GfxDevice::SetBufferName(GfxBuffer*, const char*)
{
}

void GfxDevice::SetGpuProgramName(GpuProgram*, const char*)
{
}

void GfxDevice::WakeRenderThread()
{
}

int GfxDevice::GetDefaultRTFormat() const
{
    return 0;
}

int GfxDevice::GetDefaultHDRRTFormat() const
{
    return 2;
}

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

RenderSurfaceBase* GfxDevice::ResolveRenderSurface(RenderSurfaceBase* surface)
{
    return surface;
}

void GfxDevice::InsertCustomMarker(int marker)
{
    if (PluginCustomMarkerSender sender = GetPluginCustomMarkerSender())
        sender(marker);
}

void GfxDevice::IssuePluginEvent(PluginRenderEventFunc function, int eventID)
{
    BeforePluginRender();
    if (function != nullptr)
        function(eventID);
    AfterPluginRender();
}

// Compute and random-write targets: no compute on the base device.

void GfxDevice::FreeComputeBufferID(ComputeBufferID)
{
}

void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, std::uint32_t)
{
}

void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, std::uint32_t)
{
}

void GfxDevice::SetComputeBufferCounter(ComputeBufferID, std::uint32_t)
{
}

void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, std::uint32_t)
{
}

void GfxDevice::SetRandomWriteTargetTexture(int, TextureID)
{
}

void GfxDevice::SetRandomWriteTargetBuffer(int, ComputeBufferID)
{
}

void GfxDevice::ClearRandomWriteTargets()
{
}

bool GfxDevice::HasRandomWriteTargets() const
{
    return false;
}

ComputeProgram* GfxDevice::CreateComputeProgram(const std::uint8_t*, std::uint32_t)
{
    return nullptr;
}

void GfxDevice::DestroyComputeProgram(ComputeProgram*&)
{
}

void GfxDevice::ResolveComputeProgramResources(ComputeProgram*, ComputeKernelBindings&, ComputeConstantBufferList&,
                                               ComputeUniformList&, bool)
{
}

void GfxDevice::CreateComputeConstantBuffers(int, const std::uint32_t*, ComputeBufferID*)
{
}

void GfxDevice::DestroyComputeConstantBuffers(int, const ComputeBufferID*)
{
}

void GfxDevice::CreateComputeBuffer(ComputeBufferID, std::uint32_t, std::uint32_t, std::uint32_t)
{
}

void GfxDevice::DestroyComputeBuffer(ComputeBufferID)
{
}

void GfxDevice::SetComputeUniform(ComputeProgram*, const ComputeUniformParam&, std::uint32_t, const void*)
{
}

void GfxDevice::UpdateComputeConstantBuffers(int, const ComputeBufferID*, const std::uint32_t*, const void* const*,
                                             const ComputeBindingTables&)
{
}

void GfxDevice::UpdateComputeResources(const ComputeResourceBindings&)
{
}

void GfxDevice::DestroyComputeBufferHandle(void*)
{
}

void GfxDevice::DispatchComputeProgram(ComputeProgram*, std::uint32_t, std::uint32_t, std::uint32_t)
{
}

void GfxDevice::DispatchComputeProgramIndirect(ComputeProgram*, ComputeBufferID, std::uint32_t)
{
}

void GfxDevice::DrawNullGeometry(int, int, int)
{
}

void GfxDevice::DrawNullGeometryIndirect(int, ComputeBufferID, std::uint32_t)
{
}

// Stereo, spare queries, uploads and asynchronous work.

void GfxDevice::SetStereoTarget(bool rightEye)
{
    m_State->activeEye = rightEye ? 1 : 0;
}

void GfxDevice::SetStereoMode(std::uint32_t, float)
{
}

void GfxDevice::ForwardToOptionalModule(std::uint32_t, std::uint32_t)
{
    // No optional module is registered in this system.
}

bool GfxDevice::QueryHookA()
{
    return true;
}

int GfxDevice::QueryHookB()
{
    return 0;
}

int GfxDevice::QueryHookC()
{
    return 0;
}

bool GfxDevice::QueryHookD(std::uint32_t)
{
    return false;
}

void GfxDevice::SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB)
{
    GetAsyncUploadManager().Process(*this, timeSliceMs, bufferSizeMB);
}

bool GfxDevice::WaitForAsyncUpload(std::uint32_t, AsyncUploadRequest* request, std::uint32_t seenSerial,
                                   int bufferSizeMB)
{
    if (request == nullptr)
        return true;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    while (request->completionSerial.load() == seenSerial)
    {
        manager.Process(*this, 2, bufferSizeMB);
        manager.WaitForOldestRead();
    }
    return true;
}

int GfxDevice::QueryHookE()
{
    return 0;
}

void GfxDevice::CopyStateFromClient(const GfxDevice& client)
{
    const GfxDeviceState& from = *client.m_State;
    GfxDeviceState& to = *m_State;
    to.worldMatrix = from.worldMatrix;
    to.projectionMatrix = from.projectionMatrix;
    to.worldViewMatrix = from.worldViewMatrix;
    to.transformChanges = from.transformChanges;
    to.builtins = from.builtins;
    to.insideFrame = from.insideFrame;
    to.activeCubeFace = from.activeCubeFace;
    to.activeDepthSlice = from.activeDepthSlice;
    to.stereoModeWord = from.stereoModeWord;
    to.invertProjectionMatrix = from.invertProjectionMatrix;
    to.userFrontFaceFlip = from.userFrontFaceFlip;
    to.forceCullMode = from.forceCullMode;
    to.globalDepthBias = from.globalDepthBias;
    to.globalSlopeDepthBias = from.globalSlopeDepthBias;
}

void GfxDevice::ExecuteAsync(int count, GfxDeviceAsyncCommandFunc function, GfxDeviceAsyncCommand** records,
                             const void* userData, const JobFence& waitFirst)
{
    if (!waitFirst.IsEmpty())
        WaitForJobFence(waitFirst);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand* record = records[i];
        record->device = this;
        function(record, userData);
        record->AfterExecute();
    }
}
