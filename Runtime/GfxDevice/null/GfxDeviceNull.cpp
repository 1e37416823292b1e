/*
 * Keeps just enough state for callers to read back what they set, while draws and surfaces cost
 * nothing. Values with a getter live in Impl or in the base's m_State, and most other calls have
 * empty bodies. Buffers are the exception: they hold real bytes, are linked into the device's live
 * lists when created, and leave them in DeleteBuffer or in the destructor. The bound targets are
 * kept as well, so that target changes can be counted and a destroyed surface can be unbound.
 */
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include <cstring>
#include <vector>

namespace
{
// The bytes take the place of a GPU buffer. UpdateBuffer and BeginBufferWrite change bytes and the
// base's size together, so the two agree after either call.
struct GfxBufferNull : GfxBuffer
{
    dynamic_array<std::uint8_t> bytes{kMemGfxDevice};
};

// Unchecked downcast: the buffer must have been created by this device, because another device's
// buffer has no bytes member at this place.
GfxBufferNull* AsNull(GfxBuffer* buffer)
{
    return static_cast<GfxBufferNull*>(buffer);
}

// Interned states: equal descriptors (compared bytewise) give one object.
template <typename Object, typename Descriptor>
Object* Intern(std::vector<std::unique_ptr<Object>>& objects, const Descriptor& descriptor)
{
    // A linear search over the whole descriptor. The vector holds pointers, so a state handed out
    // earlier keeps its address when the vector grows, and the vector remains its owner.
    for (const std::unique_ptr<Object>& object : objects)
        if (std::memcmp(&object->sourceState, &descriptor, sizeof(Descriptor)) == 0)
            return object.get();
    objects.push_back(std::make_unique<Object>());
    objects.back()->sourceState = descriptor;
    return objects.back().get();
}
} // namespace

// One list for each kind of state, so descriptors are compared only with others of their own type.
// The states live until the device goes.
struct GfxDeviceNull::Impl
{
    std::vector<std::unique_ptr<DeviceBlendState>> blendStates;
    std::vector<std::unique_ptr<DeviceDepthState>> depthStates;
    std::vector<std::unique_ptr<DeviceStencilState>> stencilStates;
    std::vector<std::unique_ptr<DeviceRasterState>> rasterStates;

    RectInt viewport;
    RectInt scissor;
    bool scissorEnabled = false;
    bool sRGBWrite = false;
    bool wireframe = false;
    RenderTargetSetup activeTargets;
};

GfxDevice* CreateGfxDeviceNull()
{
    return new GfxDeviceNull();
}

GfxDeviceNull::GfxDeviceNull() : m_Impl(std::make_unique<Impl>())
{
    // The back buffer is a surface without storage, like every other.
    RenderSurfaceBase color{};
    // The size is nominal, as no pixels stand behind it. Depth starts as a copy of color, so both
    // surfaces agree in size and samples and differ only in colorSurface.
    color.width = 64;
    color.height = 64;
    color.samples = 1;
    color.volumeDepth = 1;
    color.dim = 2;
    color.colorSurface = 1;
    RenderSurfaceBase depth = color;
    depth.colorSurface = 0;
    SetBackBufferColorDepthSurface(&color, &depth);
    // The pointers come from the getters and not from the locals above, which end with this
    // constructor. With them bound, the active target queries have an answer before the first
    // SetRenderTargets.
    m_Impl->activeTargets.color[0] = GetBackBufferColorSurface();
    m_Impl->activeTargets.depth = GetBackBufferDepthSurface();
    m_Impl->activeTargets.colorCount = 1;
}

GfxDeviceNull::~GfxDeviceNull()
{
    // This runs in the destructor body, while m_Impl still exists for calls that come back into
    // this class. The dynamic VBO was built on this device, so it goes before the loop below
    // deletes the remaining buffers. That loop ends because DeleteBuffer unlinks the list head it
    // is given.
    DestroyBaseResources();
    ReleaseDynamicVBO();
    // Buffers the callers did not delete go with the device.
    for (int kind = 0; kind < 2; ++kind)
        while (GfxBuffer* buffer = m_State->liveBuffers[kind])
            DeleteBuffer(buffer);
}

// Object lifetime and state.

void GfxDeviceNull::Clear(std::uint32_t, const float*, float, int)
{
}

// Render states.

DeviceBlendState* GfxDeviceNull::CreateBlendState(const GfxBlendState& state)
{
    // Equal descriptors give the same pointer, so callers can compare states by address. The same
    // holds for the three functions below.
    return Intern(m_Impl->blendStates, state);
}

DeviceDepthState* GfxDeviceNull::CreateDepthState(const GfxDepthState& state)
{
    return Intern(m_Impl->depthStates, state);
}

DeviceStencilState* GfxDeviceNull::CreateStencilState(const GfxStencilState& state)
{
    return Intern(m_Impl->stencilStates, state);
}

DeviceRasterState* GfxDeviceNull::CreateRasterState(const GfxRasterState& state)
{
    return Intern(m_Impl->rasterStates, state);
}

void GfxDeviceNull::SetBlendState(const DeviceBlendState*)
{
}

void GfxDeviceNull::SetRasterState(const DeviceRasterState*)
{
}

void GfxDeviceNull::SetDepthState(const DeviceDepthState*)
{
}

void GfxDeviceNull::SetStencilState(const DeviceStencilState*, int)
{
}

void GfxDeviceNull::SetSRGBWrite(bool enable)
{
    // Stored only so that GetSRGBWrite returns what was set; nothing is drawn with it.
    m_Impl->sRGBWrite = enable;
}

bool GfxDeviceNull::GetSRGBWrite()
{
    return m_Impl->sRGBWrite;
}

void GfxDeviceNull::SetUserFrontFaceFlip(bool enable)
{
    // Goes to the shared device state and not to Impl, as does the forced cull mode below.
    m_State->userFrontFaceFlip = enable;
}

void GfxDeviceNull::SetForceCullMode(int cullMode)
{
    m_State->forceCullMode = cullMode;
}

void GfxDeviceNull::SetWireframe(bool enable)
{
    m_Impl->wireframe = enable;
}

bool GfxDeviceNull::GetWireframe() const
{
    return m_Impl->wireframe;
}

void GfxDeviceNull::SetFrontFaceFlip(bool)
{
}

// Viewport, scissor, textures, shaders.

void GfxDeviceNull::SetViewport(const RectInt& rect)
{
    m_Impl->viewport = rect;
}

RectInt GfxDeviceNull::GetViewport() const
{
    return m_Impl->viewport;
}

void GfxDeviceNull::SetScissorRect(const RectInt& rect)
{
    m_Impl->scissor = rect;
    // Setting a rectangle also turns the scissor on. DisableScissor clears only the flag, so
    // GetScissorRect still returns the last rectangle afterwards.
    m_Impl->scissorEnabled = true;
}

void GfxDeviceNull::DisableScissor()
{
    m_Impl->scissorEnabled = false;
}

bool GfxDeviceNull::IsScissorEnabled() const
{
    return m_Impl->scissorEnabled;
}

RectInt GfxDeviceNull::GetScissorRect() const
{
    return m_Impl->scissor;
}

void GfxDeviceNull::SetTextures(int, int, const GfxTextureBinding*)
{
}

void GfxDeviceNull::SetTextureParams(TextureID, const GfxTextureParams&)
{
}

void GfxDeviceNull::SetShaderPropertiesCopied(const ShaderPropertySheet&)
{
}

void GfxDeviceNull::SetShadersMainThread(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters)
{
    // Forwards to the threadable base where the neighbouring calls do nothing, so the base's own
    // handling of a shader change still takes place.
    GfxThreadableDevice::SetShadersMainThread(programs, parameters);
}

void GfxDeviceNull::SetShadersThreadable(const GpuProgramSet&, const GpuProgramParameterRecords*, const void*)
{
}

bool GfxDeviceNull::IsShaderStageActive(int) const
{
    return false;
}

void GfxDeviceNull::DestroySubProgram(SubProgram*)
{
}

// Buffers and drawing.

GfxBuffer* GfxDeviceNull::CreateIndexBuffer()
{
    GfxBufferNull* buffer = new GfxBufferNull();
    // The kind is set before linking, because the live buffers are kept in one list per kind.
    buffer->kind = GfxBufferKind::Index;
    DeviceBufferList::Link(*this, buffer);
    return buffer;
}

GfxBuffer* GfxDeviceNull::CreateVertexBuffer()
{
    GfxBufferNull* buffer = new GfxBufferNull();
    buffer->kind = GfxBufferKind::Vertex;
    DeviceBufferList::Link(*this, buffer);
    return buffer;
}

void GfxDeviceNull::UpdateBuffer(GfxBuffer* buffer, int usage, int, std::uint32_t size, const void* data,
                                 std::uint32_t)
{
    if (buffer == nullptr)
        return;
    GfxBufferNull* memory = AsNull(buffer);
    memory->usage = usage;
    memory->size = size;
    // The bytes are resized even when data is null, so a caller can reserve a size first and fill
    // it through BeginBufferWrite.
    memory->bytes.resize_initialized(size, 0);
    if (data != nullptr && size != 0)
        std::memcpy(memory->bytes.data(), data, size);
}

void* GfxDeviceNull::BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size)
{
    if (buffer == nullptr)
        return nullptr;
    GfxBufferNull* memory = AsNull(buffer);
    // A write past the end grows the buffer, in 64-bit so it cannot wrap.
    const std::uint64_t end = std::uint64_t(offset) + size;
    // With offset 0xFFFFFFF0 and size 0x20 the end is 0x100000010 and the write is refused; in 32
    // bits it would have come out as 0x10 and passed as a small write.
    if (end > 0xFFFFFFFFu)
        return nullptr;
    if (end > memory->bytes.size())
    {
        memory->bytes.resize_initialized(std::size_t(end), 0);
        memory->size = std::uint32_t(end);
    }
    // The pointer goes straight into the buffer's storage, which is why EndBufferWrite has nothing
    // to do. A later update or growing write can move that storage, so the pointer must not be
    // kept past the write.
    return memory->bytes.data() + offset;
}

void GfxDeviceNull::EndBufferWrite(GfxBuffer*, std::uint32_t)
{
}

void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked before it is freed; a buffer left in the live list would be deleted a second time
    // by the destructor.
    DeviceBufferList::Unlink(*this, buffer);
    delete AsNull(buffer);
}

const std::uint8_t* GfxDeviceNull::GetBufferData(const GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<const GfxBufferNull*>(buffer)->bytes.data() : nullptr;
}

void GfxDeviceNull::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream*, int, const DrawBuffersRange* ranges,
                                int rangeCount, VertexDeclaration*, const ChannelAssignments*)
{
    // Each range counts as a draw record, and only the first is flagged as the start of the call:
    // three ranges give three records with the flags true, false, false.
    for (int i = 0; i < rangeCount; ++i)
        m_State->stats.AddDrawRecord(ranges[i], indexBuffer != nullptr, i == 0);
}

// Render targets and surfaces.

void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Compared before the copy below overwrites the old setup. Binding the same setup again adds
    // nothing to the counter.
    if (std::memcmp(&setup, &m_Impl->activeTargets, sizeof(RenderTargetSetup)) != 0)
        ++m_State->stats.counters.renderTargetChanges;
    m_Impl->activeTargets = setup;
    m_State->activeCubeFace = setup.cubemapFace;
    m_State->activeDepthSlice = setup.depthSlice;
}

void GfxDeviceNull::ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*)
{
}

void GfxDeviceNull::DiscardContents(RenderSurfaceHandle&)
{
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderColorSurface(int index) const
{
    // Checked against both the bound count and the array's capacity. A valid index can still give
    // null, since destroying a surface empties its slot without lowering colorCount.
    if (index < 0 || index >= m_Impl->activeTargets.colorCount || index >= kMaxColorRenderTargets)
        return nullptr;
    return m_Impl->activeTargets.color[index];
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderDepthSurface() const
{
    return m_Impl->activeTargets.depth;
}

int GfxDeviceNull::GetActiveRenderTargetCount() const
{
    return m_Impl->activeTargets.colorCount;
}

std::size_t GfxDeviceNull::RenderSurfaceStructMemorySize(bool) const
{
    return sizeof(RenderSurfaceBase);
}

bool GfxDeviceNull::CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int)
{
    // Reports success although nothing is allocated, so that surface creation goes on as it would
    // on a real device.
    return true;
}

bool GfxDeviceNull::CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int)
{
    return true;
}

void GfxDeviceNull::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // A destroyed surface must not stay bound.
    for (RenderSurfaceBase*& color : m_Impl->activeTargets.color)
        if (color == surface)
            color = nullptr;
    // Depth has a single slot, while the loop above visits every color slot, since one surface may
    // be bound in several.
    if (m_Impl->activeTargets.depth == surface)
        m_Impl->activeTargets.depth = nullptr;
}

void GfxDeviceNull::SetSurfaceFlags(RenderSurfaceBase* surface, std::uint32_t bits, std::uint32_t keepMask)
{
    // Bits outside keepMask are cleared, then the new ones are added: flags 0110 with keepMask
    // 0100 and bits 0001 become 0101.
    if (surface != nullptr)
        surface->flags = (surface->flags & keepMask) | bits;
}

// Textures.

void GfxDeviceNull::UploadTexture2D(TextureID, int, const std::uint8_t*, std::uint32_t, const GfxTextureUploadDesc&)
{
}

void GfxDeviceNull::UploadTextureSubData2D(TextureID, const std::uint8_t*, int, const RectInt&, int, int)
{
}

void GfxDeviceNull::UploadTextureCube(TextureID, const std::uint8_t*, std::uint32_t, int, const GfxTextureUploadDesc&)
{
}

void GfxDeviceNull::UploadTexture3D(TextureID, const std::uint8_t*, std::uint32_t, const GfxTextureUploadDesc&)
{
}

void GfxDeviceNull::DeleteTexture(TextureID)
{
}

// Frames.

bool GfxDeviceNull::IsReadyToRender() const
{
    return true;
}

void GfxDeviceNull::BeginFrame()
{
    m_State->insideFrame = true;
}

void GfxDeviceNull::EndFrame()
{
    m_State->insideFrame = false;
}

void GfxDeviceNull::PresentFrame()
{
}

bool GfxDeviceNull::IsValidState()
{
    return true;
}

void GfxDeviceNull::FinishRendering()
{
}

// Readback: there are no pixels to read.

bool GfxDeviceNull::CaptureScreenshot(int, int, int, int, std::uint8_t*)
{
    // False tells the caller that the destination was not written, as does ReadbackImage below.
    return false;
}

bool GfxDeviceNull::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    return false;
}

void GfxDeviceNull::GrabIntoRenderTexture(RenderSurfaceHandle&, RenderSurfaceHandle&, int, int, int, int)
{
}

void GfxDeviceNull::BeforeDrawCall()
{
}

void GfxDeviceNull::ReloadResources()
{
}

DynamicVBO* GfxDeviceNull::CreateDynamicVBO()
{
    // Plain-memory buffers: one per chunk, sized exactly.
    return new GenericDynamicVBO(*this, 1, 0, 0);
}
