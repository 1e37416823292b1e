/*
 * Turns device calls into records in a byte stream that a worker reads and carries out on the real
 * device, or passes them straight to that device when no record is needed. Setters update the
 * client's own copy of the state, which getters answer from, and m_Serialize then picks record or
 * direct call. Created objects are client records whose real pointer may be filled in later, so
 * the stream carries the client object's address. Calls that need an answer send an address and
 * wait. BeginRecording and EndRecording swap m_Writer and m_CurrentContext to a second stream and
 * back.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// DrawBuffers copies these 36 bytes to offset 24 of its 64-byte head, so they end at byte 60,
// which is the flag for missing assignments. A larger struct would run into that flag.
static_assert(sizeof(ChannelAssignments) == 36, "channel assignments travel as 36 bytes");
static_assert(sizeof(RenderTargetSetup) == 112, "the render-target setup travels as 112 bytes");
// SetRenderTargets writes the struct into the stream as raw bytes. Padding would carry
// indeterminate values along, and two equal setups could then give different records.
static_assert(std::has_unique_object_representations_v<RenderTargetSetup>,
              "every byte of the recorded render-target setup is a member's, none padding");
// An upper bound rather than an equality: each range gets a 32-byte slot in DrawBuffers and
// sizeof(DrawBuffersRange) bytes are copied into it, so a larger struct would spill into the next
// slot.
static_assert(sizeof(DrawBuffersRange) <= 32, "draw ranges travel as 32 bytes");
// Matches the 16-byte step DrawBuffers uses per stream: the buffer address in the first 8 bytes
// and the stride in the next 4.
static_assert(sizeof(GfxVertexStream) == 16, "vertex streams travel as 16 bytes");
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "chunk handles travel as 24 bytes");

namespace
{
void LogClientError(const char* message)
{
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}

// Answers every lookup with a default: what the interface form of
// SetShadersMainThread prepares from, having no sheets to read.
class NoPropertySource final : public GpuProgramPropertySource
{
public:
    PropertyValues LookupFloats(std::int32_t) const override { return {}; }
    PropertyValues LookupVectors(std::int32_t) const override { return {}; }
    PropertyValues LookupMatrices(std::int32_t) const override { return {}; }
    PropertyTexture LookupTexture(std::int32_t, int) const override { return {}; }
    PropertyBuffer LookupBuffer(std::int32_t) const override { return {}; }
};

} // namespace

// The source holds no state, so one function-local static can serve all callers. It is built on
// the first call, which C++ makes thread-safe, and the returned reference stays usable until
// static destruction.
const GpuProgramPropertySource& GetDefaultsOnlyPropertySource()
{
    static const NoPropertySource s_Source;
    return s_Source;
}

namespace
{
// Zero is kept free because InsertCPUFence and GetNextCPUFence return it when there is no worker
// to fence. The counter therefore wraps from 0xFFFFFFFF to 1 and skips 0.
std::uint32_t NextFence(std::uint32_t fence)
{
    ++fence;
    return fence == 0 ? 1 : fence;
}

// Copies just the base part of a surface. A client record keeps its own real pointer and contents
// mark, while fields of the base, such as backBuffer, are overwritten and may have to be set again
// by the caller.
void CopyCommonSurfaceFields(RenderSurfaceBase& destination, const RenderSurfaceBase& source)
{
    std::memcpy(&destination, &source, sizeof(RenderSurfaceBase));
}

// An unchecked downcast: the surface must be a record made by NewSurfaceRecord, not one of the
// real device's surfaces. A null pointer stays null.
ClientRenderSurface* AsClientSurface(RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}
} // namespace

// m_Writer binds to the main context's stream, which the initializer creates in the same
// expression. Members are initialized in declaration order, so m_Contexts has to be declared
// before m_Writer; otherwise the stream assigned here would be lost when m_Contexts is
// constructed.
GfxDeviceClient::GfxDeviceClient(std::uint32_t flags, std::int32_t ringSize)
    : m_Flags(flags),
      m_Threaded((flags & kGfxCreateThreaded) != 0),
      m_Serialize((flags & kGfxCreateThreaded) != 0),
      m_CurrentContext(&m_Contexts[0]),
      m_Writer(*(m_Contexts[0].stream = std::make_unique<ThreadedByteStream>()))
{
    // An unthreaded client leaves its main stream without a buffer, since m_Serialize starts false
    // and its calls go directly to the real device.
    if (m_Threaded)
        m_Contexts[0].stream->Create(kStreamModeThreaded, ringSize);
    // The second context belongs to display-list recording. It is growable because nobody consumes
    // it while it is being written, so a fixed ring would fill up.
    m_Contexts[1].stream = std::make_unique<ThreadedByteStream>();
    m_Contexts[1].stream->Create(kStreamModeGrowable, 0);

    // Identity matrices with all three change bits set: whatever is derived from the transforms
    // counts as out of date from the start.
    GfxDeviceState& state = GetState();
    state.worldMatrix.SetIdentity();
    state.projectionMatrix.SetIdentity();
    state.worldViewMatrix.SetIdentity();
    state.transformChanges = kWorldChanged | kViewChanged | kProjectionChanged;

    // The worker keeps working on the main stream passed here, which is why the destructor resets
    // the worker before it resets the streams. Client-only and secondary clients get no worker at
    // all.
    if ((flags & (kGfxCreateClientOnly | kGfxCreateSecondary)) == 0)
        m_Worker = std::make_unique<GfxDeviceWorker>(*this, *m_Contexts[0].stream);

    // The back-buffer records belong to the client for its whole life. Their real pointers are
    // null until Initialize copies them from the real device.
    state.backBufferColor = NewSurfaceRecord(true);
    state.backBufferColor->backBuffer = 1;
    state.backBufferDepth = NewSurfaceRecord(false);
    state.backBufferDepth->backBuffer = 1;
    // Balanced by the Release at the end of the destructor.
    ThreadedVertexDeclarationCache::Acquire();
}

// Ends in one of three states. A client-only device has no real device and succeeds at once. With
// a worker thread the client stays serializing. With a worker that runs no thread, m_Threaded and
// m_Serialize are cleared and calls go straight to the device. A missing worker or a failed
// startup returns false.
bool GfxDeviceClient::Initialize(int renderer)
{
    // m_RealDevice stays null here. m_Threaded and m_Serialize are left as the flags set them, so
    // a client-only device created with the threaded flag goes on writing records into its stream.
    if ((m_Flags & kGfxCreateClientOnly) != 0)
    {
        SetRenderer(0);
        GetState().deviceStateWord = 1;
        m_HookValue = 0;
        return true;
    }
    if (m_Worker == nullptr)
        return false;
    // Both conditions count: the threaded flag together with the synchronous-worker flag gives
    // runThread false, and the client then falls back to direct calls below.
    const bool runThread = (m_Flags & kGfxCreateThreaded) != 0 && (m_Flags & kGfxCreateSynchronousWorker) == 0;
    m_RealDevice = m_Worker->Startup(renderer, runThread, (m_Flags & kGfxCreatePassToWorker) != 0);
    if (m_RealDevice == nullptr)
        return false;
    // Without a thread the records would wait for a reader that never comes:
    // the client then calls the real device itself.
    if (!m_Worker->IsRunningThread())
    {
        m_Threaded = false;
        m_Serialize = false;
    }
    // Renderer, state word and hook value are taken over once, so that later queries can be
    // answered from the client without touching a device the worker owns.
    SetRenderer(m_RealDevice->GetRenderer());
    GetState().deviceStateWord = m_RealDevice->GetState().deviceStateWord;
    m_HookValue = static_cast<std::uint32_t>(m_RealDevice->QueryHookB());
    CopyRealBackBuffers();

    // The creation callback runs on this thread, so the device is borrowed from the worker around
    // it. For a client that is no longer threaded, acquire and release return at once and the
    // callback is a plain call.
    AcquireThreadOwnership();
    if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        threadable->OnDeviceCreated();
    ReleaseThreadOwnership();
    return true;
}

// The order carries the teardown. Buffers are deleted while the stream and the worker can still
// take their records, the quit record comes after those, the worker goes next, and the streams it
// reads go last.
GfxDeviceClient::~GfxDeviceClient()
{
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->MergePendingDeclarations();
    // The back-buffer records are the client's alone; the real device frees
    // the surfaces behind them itself.
    LabelledFree(GetState().backBufferColor, kMemGfxThread);
    LabelledFree(GetState().backBufferDepth, kMemGfxThread);
    // Cleared right after freeing, so that the remaining teardown steps cannot reach the freed
    // records through the state.
    GetState().backBufferColor = nullptr;
    GetState().backBufferDepth = nullptr;
    DestroyBaseResources();
    ReleaseDynamicVBO();
    // Buffers their owners never deleted go with the device, as on the real one.
    for (int kind = 0; kind < 2; ++kind)
        while (GfxBuffer* buffer = GetState().liveBuffers[kind])
            DeleteBuffer(buffer);
    // This has to come after the loop above, because on a client-only device DeleteBuffer itself
    // appends to this list.
    for (ThreadedBuffer* buffer : m_UnreadDeletedBuffers)
        delete buffer;
    m_UnreadDeletedBuffers.clear();
    if (m_Worker != nullptr)
    {
        // A recording may still be open, so the context and the writer are first put back on the
        // main stream. Written into the display-list stream, the quit record would not reach the
        // worker and the wait would not end.
        if (m_Threaded && m_RealDevice != nullptr)
        {
            m_CurrentContext = &m_Contexts[0];
            m_Writer.SetStream(*m_Contexts[0].stream, false);
            m_Writer.WriteCommand(kGfxCmd_Quit);
            SubmitAndWait(kGfxCmd_Quit);
        }
        m_Worker->Shutdown();
    }
    // The worker holds a reference to the main stream, so it must be gone before the contexts
    // release their streams below.
    m_Worker.reset();
    ThreadedVertexDeclarationCache::Release();
    for (RecordingContext& context : m_Contexts)
        context.stream.reset();
}

// Helpers.

void GfxDeviceClient::WaitForWorker()
{
    // Without a running thread nobody would signal completion, so there is nothing to wait for.
    if (m_Worker != nullptr && m_Worker->IsRunningThread())
        m_Worker->WaitForCompletion();
}

// Publishing has to come first: the worker cannot finish a record it has not been shown. Callers
// rely on the wait because their records hold addresses of locals such as a result byte, which die
// when the caller returns. The command argument is not used.
void GfxDeviceClient::SubmitAndWait(std::uint32_t)
{
    m_Writer.Publish();
    WaitForWorker();
}

// EndBufferWrite frees its staging block directly after passing byAddress as false, so with false
// the bytes must be taken before this returns. The callers that pass true derive it from bit 0 of
// the caller's flags.
void GfxDeviceClient::WriteBufferData(const void* data, std::uint32_t size, bool byAddress)
{
    m_Writer.WriteBufferData(data, size, byAddress);
}

// Marks the open recording as one that cannot be replayed. EndRecording then runs the commands
// once and hands no list to the caller. Outside a recording this has no effect.
void GfxDeviceClient::MarkInvalid()
{
    if (m_RecordingDepth != 0)
        m_CurrentContext->invalid = 1;
}

// Reads the flag inside the statistics, not GetState().insideFrame, which BeginFrame and EndFrame
// set. Surface marks made by Clear, SetRenderTargets and BeforeDrawCall depend on this one.
bool GfxDeviceClient::KeepsMarks() const
{
    return GetState().stats.insideFrame;
}

void GfxDeviceClient::MarkSurface(RenderSurfaceBase* surface, std::uint32_t mark)
{
    if (surface != nullptr)
        AsClientSurface(surface)->contentsMark = mark;
}

// The record is raw zeroed memory and no constructor runs, so ClientRenderSurface has to remain a
// type for which that is enough. It must be freed with LabelledFree under the same label, not with
// delete. Zeroing also leaves real null and the contents mark empty until something sets them.
ClientRenderSurface* GfxDeviceClient::NewSurfaceRecord(bool colorSurface)
{
    auto* record = static_cast<ClientRenderSurface*>(
        LabelledAlloc(sizeof(ClientRenderSurface), 16, kMemGfxThread, 0, __FILE__, __LINE__));
    std::memset(record, 0, sizeof(ClientRenderSurface));
    record->samples = 1;
    record->dim = 2;
    record->colorSurface = colorSurface ? 1 : 0;
    return record;
}

// Refreshes the real pointers behind the client's back-buffer records. Needed after startup and
// after a direct context change, since the real device may then answer with other surfaces.
void GfxDeviceClient::CopyRealBackBuffers()
{
    if (m_RealDevice == nullptr)
        return;
    AsClientSurface(GetState().backBufferColor)->real = m_RealDevice->GetBackBufferColorSurface();
    AsClientSurface(GetState().backBufferDepth)->real = m_RealDevice->GetBackBufferDepthSurface();
}

// Replaces the values UpdateBuffer stored from the caller's arguments by those the real buffer
// ended up with. A buffer that has no real counterpart yet keeps the client's values.
void GfxDeviceClient::ReadBufferFields(ThreadedBuffer& buffer) const
{
    if (buffer.real == nullptr)
        return;
    buffer.usage = buffer.real->usage;
    buffer.size = buffer.real->size;
}

// Works on a copy: the caller's records keep the client buffers, and out, whose earlier contents
// are replaced, holds the same records with the real device's buffers in their place.
void GfxDeviceClient::TranslateJobRecords(GeometryJobData* records, int recordCount,
                                          dynamic_array<GeometryJobData>& out) const
{
    out.assign(records, records + recordCount);
    for (GeometryJobData& record : out)
    {
        record.vertexBuffer = RealBuffer(record.vertexBuffer);
        record.indexBuffer = RealBuffer(record.indexBuffer);
    }
}

// Calls the real device when there is one; the client-only form has none.
#define CLIENT_DIRECT(call)          \
    do                               \
    {                                \
        if (m_RealDevice != nullptr) \
            m_RealDevice->call;      \
    } while (false)

// Empty on the client.

void GfxDeviceClient::BeforePluginRender()
{
}

void GfxDeviceClient::AfterPluginRender()
{
}

void GfxDeviceClient::ReloadResources()
{
}

// Passed to the real device.

int GfxDeviceClient::GetDeviceLevel() const
{
    // Level 0 stands for a client that has no real device.
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

// Asked of the real device directly, with no record and no change of ownership, so the device must
// be able to answer while the worker is running. Without a device the qualified call runs the base
// class's version instead of dispatching back to this method.
bool GfxDeviceClient::IsRenderTargetConfigValid(int width, int height, int colorFormat, int depthFormat) const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetConfigValid(width, height, colorFormat, depthFormat)
                                   : GfxDevice::IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
}

// A client without a real device counts as valid, which makes HandleInvalidState return before it
// touches any frame or ownership.
bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice != nullptr ? m_RealDevice->IsValidState() : true;
}

bool GfxDeviceClient::IsValidFrame() const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsValidFrame() : GfxDevice::IsValidFrame();
}

bool GfxDeviceClient::WaitsForJobsAfterRender() const
{
    return m_RealDevice != nullptr && m_RealDevice->WaitsForJobsAfterRender();
}

void GfxDeviceClient::SpareDeviceHook()
{
    GetRealGfxDevice()->SpareDeviceHook();
}

int GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

bool GfxDeviceClient::QueryHookA()
{
    return m_RealDevice != nullptr && m_RealDevice->QueryHookA();
}

// Taking ownership makes the worker finish what has been recorded and stops it from using the
// device during the query. On a threaded client this is a full stall, so it is not a call for the
// middle of a frame's hot path.
void* GfxDeviceClient::GetNativeGfxDevice()
{
    if (m_RealDevice == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return native;
}

// Acquiring ownership first drains the stream. A texture whose upload was recorded just before
// this call has therefore been handled by the worker before its native pointer is asked for.
void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    if (m_RealDevice == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return native;
}

// State and transforms.

void GfxDeviceClient::InvalidateState()
{
    // The client resets its own matrices in addition to the base class's work, so that its copy
    // and the device start again from the same transforms.
    GfxDevice::InvalidateState();
    GfxDeviceState& state = GetState();
    state.worldMatrix.SetIdentity();
    state.projectionMatrix.SetIdentity();
    state.worldViewMatrix.SetIdentity();
    state.transformChanges = kWorldChanged | kViewChanged | kProjectionChanged;
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_InvalidateState);
    else
        CLIENT_DIRECT(InvalidateState());
}

void GfxDeviceClient::SetDeviceStateWord(std::uint32_t word)
{
    GfxDevice::SetDeviceStateWord(word);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetDeviceStateWord);
        m_Writer.WriteU32(word);
    }
    else
        CLIENT_DIRECT(SetDeviceStateWord(word));
}

// The color array is read in full on the recorded path even when clearFlags has no color bit, so
// it must not be null for a depth-only clear.
void GfxDeviceClient::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // Inside a statistics frame the surfaces touched by the clear are marked as cleared: the bound
    // colors for the color flag, the bound depth surface for either the depth or the stencil flag.
    if (KeepsMarks())
    {
        if ((clearFlags & kGfxClearColor) != 0)
            for (int i = 0; i < m_ActiveColorCount && i < kMaxColorRenderTargets; ++i)
                MarkSurface(m_ActiveColor[i], kSurfaceMarkCleared);
        if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0)
            MarkSurface(m_ActiveDepth, kSurfaceMarkCleared);
    }
    if (!m_Serialize)
    {
        CLIENT_DIRECT(Clear(clearFlags, color, depth, stencil));
        return;
    }
    // Seven 4-byte fields without gaps, 28 bytes in all, so writing the struct as one item sends
    // no padding.
    struct Payload
    {
        std::uint32_t flags;
        float color[4];
        float depth;
        std::int32_t stencil;
    };
    Payload payload{clearFlags, {color[0], color[1], color[2], color[3]}, depth, stencil};
    m_Writer.WriteCommand(kGfxCmd_Clear);
    m_Writer.WriteItem(payload, 4);
    m_Writer.EndCommand(kGfxCmd_Clear);
}

// A repeated value sends nothing. The comparison uses the client's copy, which therefore has to
// follow each change made on the device.
void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (GetState().invertProjectionMatrix == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
        m_Writer.WriteU32(enable ? 1u : 0u);
    }
    else
        CLIENT_DIRECT(SetInvertProjectionMatrix(enable));
}

void GfxDeviceClient::BlendBarrier()
{
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_BlendBarrier);
    else
        CLIENT_DIRECT(BlendBarrier());
}

// One record per descriptor: callers compare state objects by identity.
#define CLIENT_CREATE_STATE(Kind, map, command)                                                \
    Device##Kind##State* GfxDeviceClient::Create##Kind##State(const Gfx##Kind##State& state)  \
    {                                                                                          \
        auto found = map.find(state);                                                          \
        if (found != map.end())                                                                \
            return found->second.get();                                                        \
        auto record = std::make_unique<ClientDevice##Kind##State>();                           \
        record->sourceState = state;                                                           \
        ClientDevice##Kind##State* result = record.get();                                      \
        map.emplace(state, std::move(record));                                                 \
        if (m_Serialize)                                                                       \
        {                                                                                      \
            m_Writer.WriteCommand(command);                                                    \
            m_Writer.WriteAddress(result);                                                     \
            m_Writer.EndCommand(command);                                                      \
        }                                                                                      \
        else if (m_RealDevice != nullptr)                                                      \
            result->real = m_RealDevice->Create##Kind##State(state);                           \
        return result;                                                                         \
    }
// Asking twice for the same descriptor returns the same record. The map owns the records through
// unique_ptr, so a record's address stays the same while the map grows, and that address is what
// goes into the stream. On the recorded path real is still null when the pointer is returned; the
// record must therefore live as long as commands may refer to it.
CLIENT_CREATE_STATE(Blend, m_BlendStates, kGfxCmd_CreateBlendState)
CLIENT_CREATE_STATE(Depth, m_DepthStates, kGfxCmd_CreateDepthState)
CLIENT_CREATE_STATE(Stencil, m_StencilStates, kGfxCmd_CreateStencilState)
CLIENT_CREATE_STATE(Raster, m_RasterStates, kGfxCmd_CreateRasterState)
#undef CLIENT_CREATE_STATE

#define CLIENT_SET_STATE(Kind, command)                                                         \
    void GfxDeviceClient::Set##Kind##State(const Device##Kind##State* state)                    \
    {                                                                                           \
        const auto* record = static_cast<const ClientDevice##Kind##State*>(state);              \
        if (m_Serialize)                                                                        \
        {                                                                                       \
            m_Writer.WriteCommand(command);                                                     \
            m_Writer.WriteAddress(record);                                                      \
        }                                                                                       \
        else                                                                                    \
            CLIENT_DIRECT(Set##Kind##State(record != nullptr ? record->real : nullptr));        \
    }
CLIENT_SET_STATE(Blend, kGfxCmd_SetBlendState)
CLIENT_SET_STATE(Depth, kGfxCmd_SetDepthState)
CLIENT_SET_STATE(Raster, kGfxCmd_SetRasterState)
#undef CLIENT_SET_STATE

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The address of the client's record is sent, not its real state, because the worker may not
    // have created the real state yet. By the time the worker reads this command it has passed the
    // earlier create command. On the direct path a null state is passed on as null.
    const auto* record = static_cast<const ClientDeviceStencilState*>(state);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetStencilState);
        m_Writer.WriteAddress(record);
        m_Writer.WriteU32(static_cast<std::uint32_t>(stencilRef));
    }
    else
        CLIENT_DIRECT(SetStencilState(record != nullptr ? record->real : nullptr, stencilRef));
}

// No command is written. The bits are kept both in the device state and in the current context, so
// a display list made from that context can hand them back through RestoreContextFromList.
void GfxDeviceClient::SetStencilRefBits(std::uint32_t bits)
{
    GetState().stencilRefBits = bits;
    m_CurrentContext->stencilRefBits = bits;
}

// A bool32 record, or the direct call.
#define CLIENT_BOOL_COMMAND(command, value, directCall) \
    if (m_Serialize)                                    \
    {                                                   \
        m_Writer.WriteCommand(command);                 \
        m_Writer.WriteU32((value) ? 1u : 0u);           \
    }                                                   \
    else                                                \
        CLIENT_DIRECT(directCall)

// The client remembers the value, so GetSRGBWrite can answer at once instead of waiting for the
// worker to catch up.
void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    CLIENT_BOOL_COMMAND(kGfxCmd_SetSRGBWrite, enable, SetSRGBWrite(enable));
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void GfxDeviceClient::SetUserFrontFaceFlip(bool enable)
{
    GetState().userFrontFaceFlip = enable;
    CLIENT_BOOL_COMMAND(kGfxCmd_SetUserFrontFaceFlip, enable, SetUserFrontFaceFlip(enable));
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    GetState().forceCullMode = cullMode;
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetForceCullMode);
        m_Writer.WriteU32(static_cast<std::uint32_t>(cullMode));
    }
    else
        CLIENT_DIRECT(SetForceCullMode(cullMode));
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    CLIENT_BOOL_COMMAND(kGfxCmd_SetWireframe, enable, SetWireframe(enable));
}

bool GfxDeviceClient::GetWireframe() const
{
    return m_Wireframe;
}

// The base version updates the client's matrices and can call the virtual
// UpdateViewProjectionMatrix on the way. m_InBaseBehaviour is raised around it so that the nested
// call writes no command of its own; without it one matrix change could put two commands into the
// stream.
#define CLIENT_MATRIX(Name, command)                           \
    void GfxDeviceClient::Name(const Matrix4x4f& matrix)       \
    {                                                          \
        m_InBaseBehaviour = true;                              \
        GfxDevice::Name(matrix);                               \
        m_InBaseBehaviour = false;                             \
        if (m_Serialize)                                       \
        {                                                      \
            m_Writer.WriteCommand(command);                    \
            m_Writer.WriteItem(matrix, 4);                     \
        }                                                      \
        else                                                   \
            CLIENT_DIRECT(Name(matrix));                       \
    }
CLIENT_MATRIX(SetWorldMatrix, kGfxCmd_SetWorldMatrix)
CLIENT_MATRIX(SetViewMatrix, kGfxCmd_SetViewMatrix)
CLIENT_MATRIX(SetProjectionMatrix, kGfxCmd_SetProjectionMatrix)
#undef CLIENT_MATRIX

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // The client's own products are refreshed in every case; just the command below depends on who
    // called.
    GfxDevice::UpdateViewProjectionMatrix();
    // Inside a matrix operation's base behaviour: the device derives the
    // products itself when it receives the matrix.
    if (m_InBaseBehaviour)
        return;
    // Reached when the update is requested on its own, outside the three matrix setters. The
    // device then gets no matrix to derive from and has to be told.
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_UpdateViewProjectionMatrix);
    else
        CLIENT_DIRECT(UpdateViewProjectionMatrix());
}

// The client keeps no copy of this value, unlike the one in SetUserFrontFaceFlip. The bool travels
// as one byte in a 4-byte slot, which keeps the stream's 4-byte steps.
void GfxDeviceClient::SetFrontFaceFlip(bool flip)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetFrontFaceFlip);
        m_Writer.WriteU8In4(flip ? 1 : 0);
    }
    else
        CLIENT_DIRECT(SetFrontFaceFlip(flip));
}

// The rectangle is stored so that GetViewport answers with the latest request, even if the worker
// has not applied it yet.
void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetViewport);
        m_Writer.WriteItem(rect, 4);
    }
    else
        CLIENT_DIRECT(SetViewport(rect));
}

RectInt GfxDeviceClient::GetViewport() const
{
    return m_Viewport;
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetScissorRect);
        m_Writer.WriteItem(m_ScissorRect, 4);
    }
    else
        CLIENT_DIRECT(SetScissorRect(rect));
}

void GfxDeviceClient::DisableScissor()
{
    // The rectangle itself is left alone, so GetScissorRect still returns the last one set after
    // scissoring is off. A new SetScissorRect is what turns it on again.
    m_ScissorState = 0;
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_DisableScissor);
    else
        CLIENT_DIRECT(DisableScissor());
}

bool GfxDeviceClient::IsScissorEnabled() const
{
    return m_ScissorState == 1;
}

RectInt GfxDeviceClient::GetScissorRect() const
{
    return m_ScissorRect;
}

void GfxDeviceClient::SetTextures(int programStage, int count, const GfxTextureBinding* bindings)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(SetTextures(programStage, count, bindings));
        return;
    }
    // A negative count becomes 0, since the cast alone would turn -1 into 4294967295. The count is
    // always written, and the bindings follow just when it is not zero, so the reader can tell
    // where the record ends.
    const std::uint32_t n = count > 0 ? static_cast<std::uint32_t>(count) : 0u;
    m_Writer.WriteCommand(kGfxCmd_SetTextures);
    m_Writer.WriteU32(static_cast<std::uint32_t>(programStage));
    m_Writer.WriteU32(n);
    if (n != 0)
        m_Writer.WriteBytes(bindings, n * static_cast<std::uint32_t>(sizeof(GfxTextureBinding)));
}

// Goes into the stream on a threaded client even while this thread owns the device, by the same
// test the texture uploads use. Parameters and uploads for one texture therefore stay in the order
// in which they were called.
void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    if (!m_Threaded && !m_Serialize)
    {
        CLIENT_DIRECT(SetTextureParams(texture, params));
        return;
    }
    // Layout of the 36 bytes: five words at 0 to 19, the mip bias at 20, the mip-map flag as one
    // byte at 24, the shadow compare widened to a word at 28, and the last setting at 32. Bytes 25
    // to 27 stay zero from the initializer.
    std::uint8_t payload[36] = {};
    const std::uint32_t words[5] = {texture, static_cast<std::uint32_t>(params.dimension),
                                    static_cast<std::uint32_t>(params.filterMode),
                                    static_cast<std::uint32_t>(params.wrapMode),
                                    static_cast<std::uint32_t>(params.anisoLevel)};
    std::memcpy(payload, words, sizeof(words));
    std::memcpy(payload + 20, &params.mipBias, 4);
    payload[24] = params.hasMipMaps;
    const std::uint32_t shadowCompare = params.shadowCompare;
    std::memcpy(payload + 28, &shadowCompare, 4);
    std::memcpy(payload + 32, &params.unusedSetting, 4);
    m_Writer.WriteCommand(kGfxCmd_SetTextureParams);
    m_Writer.WriteBytes(payload, sizeof(payload));
    m_Writer.EndCommand(kGfxCmd_SetTextureParams);
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // An empty sheet changes nothing, so it costs no command.
    if (properties.GetEntryCount() == 0)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(SetShaderPropertiesCopied(properties));
        return;
    }
    // The size goes first and the sheet then writes itself straight into the reserved stream
    // space, without a temporary buffer. GetFlatSize and WriteFlat have to agree to the byte. Once
    // this returns the caller may change the sheet, because the stream holds a flat copy.
    const std::uint64_t size = properties.GetFlatSize();
    m_Writer.WriteCommand(kGfxCmd_SetShaderPropertiesCopied);
    m_Writer.WriteItem(size, 8);
    if (void* block = m_Writer.ReserveItem(static_cast<std::uint32_t>(size), 4))
        properties.WriteFlat(block);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (properties.GetEntryCount() == 0)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(SetShaderPropertiesShared(properties));
        return;
    }
    // The stream holds just the sheet's address, so an extra reference is taken for it, and taken
    // before the command is written: once the record is visible the worker could already be using
    // the sheet. The direct path needs none, since the call is over on return.
    properties.AddRef();
    m_Writer.WriteCommand(kGfxCmd_SetShaderPropertiesShared);
    m_Writer.WriteAddress(&properties);
}

// Shaders and programs.

void GfxDeviceClient::SetShadersMainThread(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters)
{
    SetShadersMainThreadFrom(programs, parameters, GetDefaultsOnlyPropertySource());
}

// Notes which stages the set makes active, then takes one of two paths. Direct: values are packed
// into m_DirectValues and handed over as pointers, or the plain interface is used if the device is
// not threadable. Recorded: a table of programs and parameters is followed by one counted block of
// values per stage that has a program. During a recording the places of the values are also noted
// as patches, so that a replay can fill in newer ones.
void GfxDeviceClient::SetShadersMainThreadFrom(const GpuProgramSet& programs,
                                               const GpuProgramParameterRecords* parameters,
                                               const GpuProgramPropertySource& source)
{
    RecordingContext& context = *m_CurrentContext;
    // Flags of the previous set are cleared first; otherwise a stage missing from the new set
    // would still be reported as active.
    std::fill(std::begin(context.stageActive), std::end(context.stageActive), std::uint8_t{0});
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        const GpuProgram* program = programs.programs[stage];
        if (program == nullptr)
            continue;
        const int kind = program->GetKind();
        if (kind == stage)
            context.stageActive[stage] = 1;
        // There are six slots, 0 to 5, so kind 6 cannot match its slot in the test above. A
        // program of that kind switches on stages 1 and 2 together, whichever slot it is in.
        if (kind == 6)
        {
            context.stageActive[1] = 1;
            context.stageActive[2] = 1;
        }
    }
    context.shadersSet = 1;

    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
        {
            // The values of all stages are prepared before any pointer is taken. m_DirectValues
            // can move while it grows, so pointers collected during the preparation could dangle.
            PrepareShaderValues(programs, parameters, source);
            GpuProgramPreparedValues prepared;
            std::size_t offset = 0;
            for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
            {
                const GpuProgramParameters* set = parameters != nullptr ? parameters->parameters[stage] : nullptr;
                // Must skip exactly the stages PrepareShaderValues skips. If one stage were
                // counted here but not packed there, the pointers of all later stages would be
                // shifted.
                if (programs.programs[stage] == nullptr || set == nullptr)
                    continue;
                // The blocks lie end to end. If stage 1 has 64 bytes of values and stage 2 has 32,
                // stage 1 starts at offset 0, stage 2 at 64, and offset ends at 96. This relies on
                // GetValuesSize being the number of bytes PrepareValues appends.
                prepared.values[stage] = m_DirectValues.data() + offset;
                offset += set->GetValuesSize();
            }
            // The prepared pointers refer to m_DirectValues, which the next call clears and fills
            // again, so they are good for the duration of this call.
            threadable->SetShadersThreadable(programs, parameters, &prepared);
        }
        else
            m_RealDevice->SetShadersMainThread(programs, parameters);
        return;
    }

    struct Table
    {
        const GpuProgram* programs[kGpuProgramStageSlots];
        const GpuProgramParameters* parameters[kGpuProgramStageSlots];
    };
    Table table{};
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        table.programs[stage] = programs.programs[stage];
        // A parameter set without a program is dropped from the table, so the loop below and the
        // reader see the same stages as in use.
        table.parameters[stage] = programs.programs[stage] != nullptr && parameters != nullptr
                                      ? parameters->parameters[stage]
                                      : nullptr;
    }
    // Two arrays of six pointers at 8 bytes each: 2 * 6 * 8 = 96. The format therefore assumes
    // 64-bit pointers.
    static_assert(sizeof(Table) == 96, "the program table travels as 96 bytes");
    m_Writer.WriteCommand(kGfxCmd_SetShadersMainThread);
    m_Writer.WriteItem(table, 8);
    // Patches are wanted just for a display list, whose values can be replaced when it is called
    // later. Ordinary frame commands are read once and need none.
    PreparedValueRecorder* recorder = m_RecordingDepth != 0 ? &context.patches : nullptr;
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        // A stage without a program writes no block at all, not even a zero count. The reader has
        // to skip it by looking at the same program table.
        if (table.programs[stage] == nullptr)
            continue;
        const GpuProgramParameters* set = table.parameters[stage];
        m_DirectValues.clear();
        // The patch lists collect entries for the whole recording. Remembering their lengths
        // before this stage lets the loop further down move just the entries this stage adds;
        // rebasing older ones again would spoil their offsets.
        std::size_t patchCounts[PreparedValueRecorder::kKindCount] = {};
        if (recorder != nullptr)
            for (int kind = 0; kind < PreparedValueRecorder::kKindCount; ++kind)
                patchCounts[kind] = recorder->patches[kind].size();
        bool usedDefaultTexture = false;
        if (set != nullptr)
            set->PrepareValues(source, m_DirectValues, recorder, recorder != nullptr ? &usedDefaultTexture : nullptr);
        // Written even when it is 0, as for a program without parameters, because the reader
        // expects a count for each program in the table.
        const std::uint32_t n = static_cast<std::uint32_t>(m_DirectValues.size());
        m_Writer.WriteU32(n);
        auto* area = static_cast<std::uint8_t*>(m_Writer.ReserveItem(n, 4));
        if (area != nullptr && n != 0)
            std::memcpy(area, m_DirectValues.data(), n);
        // The patches point into the recorded bytes from now on.
        if (recorder != nullptr && area != nullptr)
        {
            // PrepareValues counts patch offsets from the start of this stage's values; adding
            // base makes them count from the start of the stream buffer. With the block at byte
            // 400, a patch at 16 becomes 416. Offsets are kept rather than pointers, so they stay
            // right when the recorded bytes are moved or copied.
            const auto base = static_cast<std::uint32_t>(area - static_cast<std::uint8_t*>(m_Writer.GetStream().GetBuffer()));
            for (int kind = 0; kind < PreparedValueRecorder::kKindCount; ++kind)
                for (std::size_t i = patchCounts[kind]; i < recorder->patches[kind].size(); ++i)
                    recorder->patches[kind][i].offset += base;
        }
        // A default texture is bound by id at recording time and would not
        // follow a later change of the sheet.
        if (usedDefaultTexture)
            context.invalid = 1;
    }
}

// Packs the values of all used stages one after another into m_DirectValues. The buffer is cleared
// once at the start and not between stages, since SetShadersMainThreadFrom finds each stage by
// adding up the sizes before it.
void GfxDeviceClient::PrepareShaderValues(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                                          const GpuProgramPropertySource& source)
{
    m_DirectValues.clear();
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        const GpuProgramParameters* set = parameters != nullptr ? parameters->parameters[stage] : nullptr;
        if (programs.programs[stage] != nullptr && set != nullptr)
            set->PrepareValues(source, m_DirectValues, nullptr, nullptr);
    }
}

// Answers for the context in use, so the result can change when a recording begins or ends. A
// stage outside the slots is reported as inactive rather than read past the array.
bool GfxDeviceClient::IsShaderStageActive(int programStage) const
{
    if (programStage < 0 || programStage >= kGpuProgramStageSlots)
        return false;
    return m_CurrentContext->stageActive[programStage] != 0;
}

void GfxDeviceClient::DestroySubProgram(SubProgram* subProgram)
{
    // A replayed list would destroy the same object a second time, so a recording that contains
    // this cannot be kept.
    MarkInvalid();
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_DestroySubProgram);
        m_Writer.WriteAddress(subProgram);
    }
    else
        CLIENT_DIRECT(DestroySubProgram(subProgram));
}

// Creates the program on the worker and waits for the result. The direct path covers a client
// without a running worker and a call that already comes from the device's own thread; queued from
// there, the request would wait for the very thread that has to serve it.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const void* data, std::uint32_t dataSize,
                                              CreateGpuProgramOutput& output)
{
    if (!m_Threaded || IsRealGfxDeviceThread() || m_Worker == nullptr || !m_Worker->IsRunningThread())
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(programType, data, dataSize, output)
                                       : nullptr;
    // The request lives on this stack frame and points to the caller's data and output. That works
    // because the function does not return before the worker has signalled it.
    GpuProgramRequest request;
    request.programType = programType;
    request.data = data;
    request.dataSize = dataSize;
    request.output = &output;
    // Queued before the command is written, so that the worker finds the request in the queue when
    // it reaches the command. The command itself carries no address.
    m_Worker->QueueProgramRequest(request);
    // The request goes to the worker's own stream, whatever is being recorded.
    ThreadedByteStream& previous = m_Writer.GetStream();
    // The recording mode is saved with the stream and put back afterwards, so that a recording in
    // progress goes on where it was. Nothing of this request ends up in the display list, which is
    // why the list is not marked invalid.
    const bool wasRecording = m_Writer.IsRecording();
    m_Writer.SetStream(*m_Contexts[0].stream, false);
    m_Writer.WriteCommand(kGfxCmd_CreateGpuProgram);
    // No Publish follows, so the wait below depends on EndCommand handing the record to the
    // worker.
    m_Writer.EndCommand(kGfxCmd_CreateGpuProgram);
    m_Writer.SetStream(previous, wasRecording);
    // Waits for this one request, not for the whole stream to be worked off as SubmitAndWait does.
    request.done.WaitForSignal();
    return request.result;
}

// Here the calling thread decides, not m_Serialize. From a thread that is not the device's own,
// the destruction is queued behind the commands that may still use the program. In a recording it
// marks the list invalid, as a replay would destroy the program twice.
void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_Threaded && !IsRealGfxDeviceThread())
    {
        MarkInvalid();
        m_Writer.WriteCommand(kGfxCmd_DestroyGpuProgram);
        m_Writer.WriteAddress(program);
    }
    else
        CLIENT_DIRECT(DestroyGpuProgram(program));
}

// Buffers and draws.

void GfxDeviceClient::UpdateConstantBuffer(std::uint32_t bufferID, std::uint32_t size, const void* data)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(UpdateConstantBuffer(bufferID, size, data));
        return;
    }
    // Head of 24 bytes: the id at 0, the size as 64 bits at 8, and at 16 a flag for whether bytes
    // follow. The gaps are zero from the initializer. With null data the size is still sent, but
    // no block comes after the head.
    std::uint8_t head[24] = {};
    const std::uint64_t size64 = size;
    std::memcpy(head, &bufferID, 4);
    std::memcpy(head + 8, &size64, 8);
    head[16] = data != nullptr ? 1 : 0;
    m_Writer.WriteCommand(kGfxCmd_UpdateConstantBuffer);
    if (void* item = m_Writer.ReserveItem(24, 8))
        std::memcpy(item, head, 24);
    if (data != nullptr)
        m_Writer.WriteBytes(data, size);
}

// Returns a client record at once. Its real buffer is made by the worker when it reads the
// command, so real can still be null while the caller already records further commands for it.
GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    auto* buffer = new ThreadedBuffer();
    buffer->kind = GfxBufferKind::Index;
    // The live list is what the destructor walks to delete buffers whose owners did not.
    DeviceBufferList::Link(*this, buffer);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_CreateIndexBuffer);
        m_Writer.WriteAddress(buffer);
        m_Writer.EndCommand(kGfxCmd_CreateIndexBuffer);
    }
    else if (m_RealDevice != nullptr)
        buffer->real = m_RealDevice->CreateIndexBuffer();
    return buffer;
}

// Works as CreateIndexBuffer does; kind also sorts the buffer into its own live list.
GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    auto* buffer = new ThreadedBuffer();
    buffer->kind = GfxBufferKind::Vertex;
    DeviceBufferList::Link(*this, buffer);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_CreateVertexBuffer);
        m_Writer.WriteAddress(buffer);
        m_Writer.EndCommand(kGfxCmd_CreateVertexBuffer);
    }
    else if (m_RealDevice != nullptr)
        buffer->real = m_RealDevice->CreateVertexBuffer();
    return buffer;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                                   std::uint32_t flags)
{
    auto* threaded = static_cast<ThreadedBuffer*>(buffer);
    if (threaded == nullptr)
        return;
    // The client's usage and size change at once, before the worker has seen the update.
    // BeginBufferWrite depends on this when it is asked for the whole buffer right after an
    // update.
    threaded->usage = usage;
    threaded->size = size;
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr && threaded->real != nullptr)
        {
            m_RealDevice->UpdateBuffer(threaded->real, usage, mode, size, data, flags);
            ReadBufferFields(*threaded);
        }
        return;
    }
    // The 32 bytes hold the buffer's address at 0, usage at 8, mode at 12, the size as 64 bits at
    // 16, the flags at 24 and the data flag at 28. The data flag is needed because size does not
    // tell: an update of 256 bytes with null data sends size 256 and no bytes.
    std::uint8_t head[32] = {};
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(threaded);
    const std::uint64_t size64 = size;
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(usage), static_cast<std::uint32_t>(mode)};
    const std::uint32_t hasData = data != nullptr ? 1u : 0u;
    std::memcpy(head, &address, 8);
    std::memcpy(head + 8, words, 8);
    std::memcpy(head + 16, &size64, 8);
    std::memcpy(head + 24, &flags, 4);
    std::memcpy(head + 28, &hasData, 4);
    m_Writer.WriteCommand(kGfxCmd_UpdateBuffer);
    if (void* item = m_Writer.ReserveItem(32, 8))
        std::memcpy(item, head, 32);
    if (data != nullptr)
        WriteBufferData(data, size, (flags & 1u) != 0);
    m_Writer.EndCommand(kGfxCmd_UpdateBuffer, data != nullptr);
}

// On the recorded path the caller gets a staging block in client memory, and EndBufferWrite copies
// it into the stream. The block does not hold the buffer's present contents, so the caller has to
// write all bytes it later reports as written. On the direct path the real device's own pointer is
// returned.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size)
{
    auto* threaded = static_cast<ThreadedBuffer*>(buffer);
    if (threaded == nullptr)
        return nullptr;
    if (!m_Serialize)
        return m_RealDevice != nullptr && threaded->real != nullptr
                   ? m_RealDevice->BeginBufferWrite(threaded->real, offset, size)
                   : nullptr;
    // The whole buffer for offset 0 and size 0.
    const std::uint32_t bytes = (offset == 0 && size == 0) ? threaded->size : size;
    // A second Begin without an End drops the first block and what was written into it; the buffer
    // has room for one open write.
    LabelledFree(threaded->staging, kMemGfxThread);
    // At least one byte is allocated, so a write of size 0 still gets a block of its own.
    // stagingSize keeps the true size, 0 in that case.
    threaded->staging = static_cast<std::uint8_t*>(LabelledAlloc(bytes != 0 ? bytes : 1, 32, kMemGfxThread, 0, __FILE__, __LINE__));
    threaded->stagingOffset = offset;
    threaded->stagingSize = bytes;
    return threaded->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten)
{
    auto* threaded = static_cast<ThreadedBuffer*>(buffer);
    if (threaded == nullptr)
        return;
    // No staging block means the write was begun on the real device, so it is ended there as well.
    if (threaded->staging == nullptr)
    {
        if (m_RealDevice != nullptr && threaded->real != nullptr)
        {
            m_RealDevice->EndBufferWrite(threaded->real, bytesWritten);
            ReadBufferFields(*threaded);
        }
        return;
    }
    // More than was handed out would be read past the staging block.
    if (bytesWritten > threaded->stagingSize)
    {
        LogClientError("EndBufferWrite: more bytes written than BeginBufferWrite handed out");
        // The excess is cut off, not sent: with 256 bytes handed out and 300 reported, an error is
        // logged and 256 bytes are recorded.
        bytesWritten = threaded->stagingSize;
    }
    // A write of zero bytes records nothing but still releases the staging block below.
    if (bytesWritten != 0)
    {
        // Address at 0, target offset at 8 and byte count at 16, the last two widened to 64 bits.
        // The offset was remembered by BeginBufferWrite.
        std::uint8_t head[24] = {};
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(threaded);
        const std::uint64_t offset64 = threaded->stagingOffset;
        const std::uint64_t written64 = bytesWritten;
        std::memcpy(head, &address, 8);
        std::memcpy(head + 8, &offset64, 8);
        std::memcpy(head + 16, &written64, 8);
        m_Writer.WriteCommand(kGfxCmd_EndBufferWrite);
        if (void* item = m_Writer.ReserveItem(24, 8))
            std::memcpy(item, head, 24);
        // Must go as bytes and not by address, because the staging block is freed a few lines
        // further down.
        WriteBufferData(threaded->staging, bytesWritten, false);
        m_Writer.EndCommand(kGfxCmd_EndBufferWrite);
    }
    LabelledFree(threaded->staging, kMemGfxThread);
    threaded->staging = nullptr;
    threaded->stagingSize = 0;
}

// Accepts null. An unfinished BeginBufferWrite is discarded with the buffer.
void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    auto* threaded = static_cast<ThreadedBuffer*>(buffer);
    if (threaded == nullptr)
        return;
    LabelledFree(threaded->staging, kMemGfxThread);
    threaded->staging = nullptr;
    // Taking the buffer off the live list is also what ends the destructor's loop, which keeps
    // deleting the first entry until the list is empty.
    DeviceBufferList::Unlink(*this, threaded);
    if (m_Serialize)
    {
        // The worker deletes the real buffer and frees the record. A client
        // of its own has no worker: its records are read in place, where the
        // address must stay this buffer's, and the client frees them last.
        m_Writer.WriteCommand(kGfxCmd_DeleteBuffer);
        m_Writer.WriteAddress(threaded);
        m_Writer.EndCommand(kGfxCmd_DeleteBuffer);
        if ((m_Flags & kGfxCreateClientOnly) != 0)
            m_UnreadDeletedBuffers.push_back(threaded);
        return;
    }
    // On the direct path no record can still hold the address, so both the real buffer and the
    // client's record go at once.
    if (m_RealDevice != nullptr && threaded->real != nullptr)
        m_RealDevice->DeleteBuffer(threaded->real);
    delete threaded;
}

// Layouts are looked up in the cache shared by the clients, so no command is written. The result
// is null if the cache does not exist. New declarations may sit in a pending list, which EndFrame
// and the destructor merge.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    return cache != nullptr ? cache->GetVertexDeclaration(layout) : nullptr;
}

// Sends a draw with its streams and ranges as one record, or translates the client objects to real
// ones and draws at once. The record is a 64-byte head, then 16 bytes per stream, then 32 bytes
// per range. Client addresses are sent, because the real buffers may not exist before the worker
// gets there.
void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssignments* channels)
{
    constexpr int kMaxStreams = 4;
    // The direct path translates the streams into an array of 4 on the stack. The same limit is
    // applied to the recorded path, so a draw is accepted or refused alike in both.
    if (streamCount < 0 || streamCount > kMaxStreams)
    {
        LogClientError("DrawBuffers: at most 4 vertex streams can be drawn");
        return;
    }
    // A negative count would turn into a huge unsigned one in the head. Zero ranges are let
    // through.
    if (rangeCount < 0)
        return;
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return;
        // The caller's streams name client buffers, so a local copy with real buffers is handed to
        // the device and the caller's array stays unchanged.
        GfxVertexStream real[kMaxStreams];
        for (int i = 0; i < streamCount; ++i)
            real[i] = {RealBuffer(streams[i].buffer), streams[i].stride};
        m_RealDevice->DrawBuffers(RealBuffer(indexBuffer), real, streamCount, ranges, rangeCount,
                                  ResolveVertexDeclaration(*m_RealDevice, declaration), channels);
        return;
    }
    // Layout of the head: index buffer at 0, stream count at 8, range count at 12, declaration at
    // 16, channel assignments at 24 to 59, and at 60 the flag that says there are none.
    std::uint8_t head[64] = {};
    const std::uint64_t index = reinterpret_cast<std::uintptr_t>(indexBuffer);
    const std::uint32_t counts[2] = {static_cast<std::uint32_t>(streamCount), static_cast<std::uint32_t>(rangeCount)};
    const std::uint64_t declarationAddress = reinterpret_cast<std::uintptr_t>(declaration);
    std::memcpy(head, &index, 8);
    std::memcpy(head + 8, counts, 8);
    std::memcpy(head + 16, &declarationAddress, 8);
    if (channels != nullptr)
        std::memcpy(head + 24, channels, sizeof(ChannelAssignments));
    else
        head[60] = 1;  // no assignments: the worker passes null
    m_Writer.WriteCommand(kGfxCmd_DrawBuffers);
    if (void* item = m_Writer.ReserveItem(64, 8))
        std::memcpy(item, head, 64);
    // Field by field: the padding after the stride is not the caller's to send.
    if (streamCount != 0)
        if (auto* item = static_cast<std::uint8_t*>(m_Writer.ReserveItem(static_cast<std::uint32_t>(streamCount) * 16u, 8)))
            for (int i = 0; i < streamCount; ++i)
            {
                const std::uint64_t buffer = reinterpret_cast<std::uintptr_t>(streams[i].buffer);
                std::memcpy(item + i * 16, &buffer, 8);
                std::memcpy(item + i * 16 + 8, &streams[i].stride, 4);
            }
    // Each range starts at a multiple of 32 whatever the struct's own size is, so range 2 is at
    // byte 64. With no ranges no item is written, and the count in the head tells the reader so.
    if (rangeCount != 0)
        if (auto* item = static_cast<std::uint8_t*>(m_Writer.ReserveItem(static_cast<std::uint32_t>(rangeCount) * 32u, 4)))
            for (int i = 0; i < rangeCount; ++i)
                std::memcpy(item + i * 32, &ranges[i], sizeof(DrawBuffersRange));
    m_Writer.EndCommand(kGfxCmd_DrawBuffers);
}

// Shared data and skinning: the worker drops the reference the caller hands over.

#define CLIENT_RELEASE_SHARED(Name, command)                          \
    void GfxDeviceClient::Name(const ThreadSharedObject* object)      \
    {                                                                 \
        if (m_Threaded)                                               \
        {                                                             \
            m_Writer.WriteCommand(command);                           \
            m_Writer.WriteAddress(object);                            \
        }                                                             \
        else if (m_RealDevice != nullptr)                             \
            m_RealDevice->Name(object);                               \
        else                                                          \
            GfxDevice::Name(object);                                  \
    }
// The caller gives up its reference with the call. While threaded, the release waits in the stream
// behind the commands that may still read the object; releasing it here could free it under the
// worker. A client without any device leaves the object to the base class.
CLIENT_RELEASE_SHARED(ReleaseSharedMeshData, kGfxCmd_ReleaseSharedMeshData)
CLIENT_RELEASE_SHARED(ReleaseSharedTextureData, kGfxCmd_ReleaseSharedTextureData)
CLIENT_RELEASE_SHARED(ReleaseAsyncCommandArg, kGfxCmd_ReleaseAsyncCommandArg)
#undef CLIENT_RELEASE_SHARED

void GfxDeviceClient::CountSetPassCall()
{
    if (m_Threaded)
        m_Writer.WriteCommand(kGfxCmd_CountSetPassCall);
    else
        CLIENT_DIRECT(CountSetPassCall());
}

// The pose record is not linked into a live list as buffers are, so its owner has to call
// DeleteGPUSkinPoseBuffer. On a threaded client real is null until the worker has read the
// command.
GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    auto* pose = new ThreadedGPUSkinPoseBuffer();
    if (m_Threaded)
    {
        m_Writer.WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
        m_Writer.WriteAddress(pose);
        m_Writer.EndCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
    }
    else if (m_RealDevice != nullptr)
        pose->real = m_RealDevice->CreateGPUSkinPoseBuffer();
    return pose;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    auto* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (pose == nullptr)
        return;
    // The record is not freed here while threaded, since earlier commands in the stream may still
    // hold its address. It belongs to the reader of this command from now on.
    if (m_Threaded)
    {
        m_Writer.WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        m_Writer.WriteAddress(pose);
        m_Writer.EndCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        return;
    }
    if (m_RealDevice != nullptr && pose->real != nullptr)
        m_RealDevice->DeleteGPUSkinPoseBuffer(pose->real);
    delete pose;
}

// Null poses and negative counts are ignored. The bone count is kept on the client as soon as the
// call is made, even if the matrices are still waiting in the stream.
void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    auto* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (pose == nullptr || boneCount < 0)
        return;
    pose->boneCount = boneCount;
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr && pose->real != nullptr)
            m_RealDevice->UpdateSkinPoseBuffer(pose->real, boneMatrices, boneCount);
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    m_Writer.WriteAddress(pose);
    m_Writer.WriteU32(static_cast<std::uint32_t>(boneCount));
    // A matrix is 16 floats, that is 64 bytes, so 3 bones send 192 bytes. They are copied, and the
    // caller may reuse its array after the call.
    WriteBufferData(boneMatrices, static_cast<std::uint32_t>(boneCount) * 64u, false);
    m_Writer.EndCommand(kGfxCmd_UpdateSkinPoseBuffer);
}

void GfxDeviceClient::SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer)
{
    auto* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return;
        // The info is copied and its three buffers replaced by the real ones, so that the caller's
        // struct goes on naming client buffers.
        GPUSkinningInfo real = info;
        real.source.buffer = RealBuffer(info.source.buffer);
        real.boneInfluences = RealBuffer(info.boneInfluences);
        real.destination = RealBuffer(info.destination);
        m_RealDevice->SkinOnGPU(real, pose != nullptr ? pose->real : nullptr);
        return;
    }
    // The source stride takes 4 bytes at offset 8 and leaves a gap, so that the next address
    // starts at 16. Pose and destination follow at 24 and 32, the three counts at 40 to 51, and
    // the execute flag at 52. Unused bytes are zero.
    std::uint8_t payload[56] = {};
    const std::uint64_t addresses[4] = {reinterpret_cast<std::uintptr_t>(info.source.buffer),
                                        reinterpret_cast<std::uintptr_t>(info.boneInfluences),
                                        reinterpret_cast<std::uintptr_t>(pose),
                                        reinterpret_cast<std::uintptr_t>(info.destination)};
    const std::uint32_t words[3] = {info.vertexCount, info.bonesPerVertex, info.channelFlags};
    std::memcpy(payload, &addresses[0], 8);
    std::memcpy(payload + 8, &info.source.stride, 4);
    std::memcpy(payload + 16, &addresses[1], 8);
    std::memcpy(payload + 24, &addresses[2], 8);
    std::memcpy(payload + 32, &addresses[3], 8);
    std::memcpy(payload + 40, words, 12);
    payload[52] = info.executeNow ? 1 : 0;
    m_Writer.WriteCommand(kGfxCmd_SkinOnGPU);
    if (void* item = m_Writer.ReserveItem(56, 8))
        std::memcpy(item, payload, 56);
    m_Writer.EndCommand(kGfxCmd_SkinOnGPU);
}

// Render targets and surfaces.

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The count is limited before it is used as a bound for m_ActiveColor, so a count that is too
    // large or negative cannot run past the array.
    const int newCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    // Surfaces that stop being bound are marked as left with contents, provided they had a mark at
    // all. The test goes slot by slot: changing from A, B to A, C marks B and leaves A alone. It
    // has to run before the active surfaces are replaced below.
    if (KeepsMarks())
    {
        for (int i = 0; i < m_ActiveColorCount && i < kMaxColorRenderTargets; ++i)
        {
            auto* surface = AsClientSurface(m_ActiveColor[i]);
            if (surface != nullptr && (i >= newCount || setup.color[i] != surface) && surface->contentsMark != 0)
                surface->contentsMark = kSurfaceMarkLeftWithContents;
        }
        auto* depth = AsClientSurface(m_ActiveDepth);
        if (depth != nullptr && setup.depth != depth && depth->contentsMark != 0)
            depth->contentsMark = kSurfaceMarkLeftWithContents;
    }
    // Slots from newCount on are set to null, so no surface of an earlier, larger setup stays
    // visible through the getters. What is stored are the client's surfaces, not the real ones.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_ActiveColor[i] = i < newCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = newCount;
    GetState().activeCubeFace = setup.cubemapFace;
    GetState().activeDepthSlice = setup.depthSlice;
    // A mismatch is reported but does not stop the call. The back buffer is left out, since its
    // client record can still have width and height 0 while the real surface has a size.
    const RenderSurfaceBase* color0 = m_ActiveColor[0];
    if (color0 != nullptr && color0->backBuffer == 0 && m_ActiveDepth != nullptr &&
        (color0->width != m_ActiveDepth->width || color0->height != m_ActiveDepth->height))
        LogClientError("Dimensions of color surface does not match dimensions of depth surface");

    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetRenderTargets);
        // The setup goes out with the client's surface addresses in it; translating them here
        // would read real pointers the worker may not have filled in yet.
        m_Writer.WriteItem(setup, 8);
        m_Writer.EndCommand(kGfxCmd_SetRenderTargets);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // Translation on a copy. A surface with no real counterpart stands for the back buffer, so the
    // real device's own color or depth surface is put in its place.
    RenderTargetSetup real = setup;
    for (int i = 0; i < newCount; ++i)
    {
        RenderSurfaceBase* surface = RealSurface(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : m_RealDevice->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurface(setup.depth);
    real.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

// Two client surfaces, 8-aligned each.
#define CLIENT_TWO_SURFACES(Name, command, twoInOneItem)                                    \
    void GfxDeviceClient::Name(RenderSurfaceBase* source, RenderSurfaceBase* destination)   \
    {                                                                                       \
        if (!m_Serialize)                                                                   \
        {                                                                                   \
            CLIENT_DIRECT(Name(RealSurface(source), RealSurface(destination)));             \
            return;                                                                         \
        }                                                                                   \
        m_Writer.WriteCommand(command);                                                     \
        if (twoInOneItem)                                                                   \
        {                                                                                   \
            const std::uint64_t pair[2] = {reinterpret_cast<std::uintptr_t>(source),        \
                                           reinterpret_cast<std::uintptr_t>(destination)};  \
            m_Writer.WriteItem(pair, 8);                                                    \
        }                                                                                   \
        else                                                                                \
        {                                                                                   \
            m_Writer.WriteAddress(source);                                                  \
            m_Writer.WriteAddress(destination);                                             \
        }                                                                                   \
    }
// The macro's last argument selects the layout: the color resolve writes two separate addresses,
// the depth resolve one 16-byte item with both. Each command's reader has to expect its own form,
// so the two are not interchangeable.
CLIENT_TWO_SURFACES(ResolveColorSurface, kGfxCmd_ResolveColorSurface, false)
CLIENT_TWO_SURFACES(ResolveDepthIntoTexture, kGfxCmd_ResolveDepthIntoTexture, true)
#undef CLIENT_TWO_SURFACES

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& handle)
{
    if (!handle.IsValid())
        return;
    // Set whether or not a statistics frame is open, unlike the marks in Clear and BeforeDrawCall:
    // discarded contents are gone in any case.
    MarkSurface(handle.object, kSurfaceMarkNone);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_DiscardContents);
        m_Writer.WriteAddress(handle.object);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The real device gets a handle of its own, so whatever it does to that handle does not change
    // the caller's.
    RenderSurfaceHandle real{RealSurface(handle.object)};
    m_RealDevice->DiscardContents(real);
}

// Resets the marks of the bound targets just on the client; no command is written.
void GfxDeviceClient::ClearActiveSurfaceMarks()
{
    for (int i = 0; i < m_ActiveColorCount && i < kMaxColorRenderTargets; ++i)
        MarkSurface(m_ActiveColor[i], kSurfaceMarkNone);
    MarkSurface(m_ActiveDepth, kSurfaceMarkNone);
}

void GfxDeviceClient::ClearSurfaceMark(RenderSurfaceBase* surface)
{
    MarkSurface(surface, kSurfaceMarkNone);
}

// Marks the bound targets as drawn to while a statistics frame is open. ImmediateEnd calls it
// before it takes either path, so the marks are the same for recorded and direct drawing.
void GfxDeviceClient::BeforeDrawCall()
{
    if (!KeepsMarks())
        return;
    for (int i = 0; i < m_ActiveColorCount && i < kMaxColorRenderTargets; ++i)
        MarkSurface(m_ActiveColor[i], kSurfaceMarkDrawn);
    MarkSurface(m_ActiveDepth, kSurfaceMarkDrawn);
}

// An index outside the slots gives null, as does a slot with nothing bound.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxColorRenderTargets ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    return m_ActiveDepth;
}

int GfxDeviceClient::GetActiveRenderTargetCount() const
{
    return m_ActiveColorCount;
}

// The client record's own width wins if it has one. A back-buffer record starts zeroed, so its
// width of 0 leads to the real surface instead. With nothing bound, or no real surface yet, the
// answer is 0.
int GfxDeviceClient::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->width != 0)
        return surface->width;
    const RenderSurfaceBase* real = RealSurface(surface);
    return real != nullptr ? real->width : 0;
}

// The same steps as for the width, decided by the height alone.
int GfxDeviceClient::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    const RenderSurfaceBase* real = RealSurface(surface);
    return real != nullptr ? real->height : 0;
}

// The client keeps its two back-buffer records and copies the given descriptions into them instead
// of adopting the pointers, so the caller still owns what it passes. A null argument leaves that
// record's description as it was.
void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetBackBufferColorDepthSurface);
        m_Writer.WriteAddress(color);
        m_Writer.WriteAddress(depth);
        m_Writer.EndCommand(kGfxCmd_SetBackBufferColorDepthSurface);
    }
    else
        CLIENT_DIRECT(SetBackBufferColorDepthSurface(RealSurface(color), RealSurface(depth)));
    auto* ownColor = AsClientSurface(GetState().backBufferColor);
    auto* ownDepth = AsClientSurface(GetState().backBufferDepth);
    if (color != nullptr)
    {
        CopyCommonSurfaceFields(*ownColor, *color);
        ownColor->real = RealSurface(color);
    }
    if (depth != nullptr)
    {
        CopyCommonSurfaceFields(*ownDepth, *depth);
        ownDepth->real = RealSurface(depth);
    }
    // Set again because copying the base part has just overwritten the flag with the given
    // surface's value.
    ownColor->backBuffer = 1;
    ownDepth->backBuffer = 1;
}

// Color and depth surfaces use the same client record, so the argument makes no difference.
std::size_t GfxDeviceClient::RenderSurfaceStructMemorySize(bool) const
{
    return sizeof(ClientRenderSurface);
}

// The record is returned before a real surface exists on the recorded path. Further commands name
// it by its address, which must stay valid until DeallocRenderSurface.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    ClientRenderSurface* record = NewSurfaceRecord(colorSurface);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_AllocRenderSurface);
        m_Writer.WriteAddress(record);
        m_Writer.WriteU8In4(colorSurface ? 1 : 0);
    }
    else if (m_RealDevice != nullptr)
        record->real = m_RealDevice->AllocRenderSurface(colorSurface);
    return record;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The record is not freed here, because commands still in the stream may hold its address. On
    // the direct path below nothing is pending and it is freed at once.
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_DeallocRenderSurface);
        m_Writer.WriteAddress(surface);
        return;
    }
    if (m_RealDevice != nullptr && RealSurface(surface) != nullptr)
        m_RealDevice->DeallocRenderSurface(RealSurface(surface));
    LabelledFree(surface, kMemGfxThread);
}

// The real surface takes the record's description before it is made.
#define CLIENT_SURFACE_PLATFORM(Name, command, Argument)                             \
    bool GfxDeviceClient::Name(RenderSurfaceBase* surface, Argument value)           \
    {                                                                                \
        if (m_Serialize)                                                             \
        {                                                                            \
            m_Writer.WriteCommand(command);                                          \
            m_Writer.WriteAddress(surface);                                          \
            m_Writer.WriteU32(static_cast<std::uint32_t>(value));                    \
            return true;                                                             \
        }                                                                            \
        RenderSurfaceBase* real = RealSurface(surface);                              \
        if (m_RealDevice == nullptr || real == nullptr)                              \
            return false;                                                            \
        CopyCommonSurfaceFields(*real, *surface);                                    \
        const bool made = m_RealDevice->Name(real, value);                           \
        surface->flags = real->flags;                                                \
        return made;                                                                 \
    }
// On the recorded path the result is true without knowing whether the surface can be made, since
// nothing waits for the worker; failure shows up in the return value just on the direct path.
// There the description is copied to the real surface first, and the flags the device settled on
// are copied back to the client's record.
CLIENT_SURFACE_PLATFORM(CreateColorRenderSurfacePlatform, kGfxCmd_CreateColorRenderSurfacePlatform, int)
CLIENT_SURFACE_PLATFORM(CreateDepthRenderSurfacePlatform, kGfxCmd_CreateDepthRenderSurfacePlatform, int)
#undef CLIENT_SURFACE_PLATFORM

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID texture)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_AliasRenderSurfacePlatform);
        m_Writer.WriteAddress(surface);
        m_Writer.WriteU32(texture);
        return;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    if (m_RealDevice == nullptr || real == nullptr)
        return;
    // The real surface has to know its size and format before the device ties it to the texture,
    // so the description is copied first.
    CopyCommonSurfaceFields(*real, *surface);
    m_RealDevice->AliasRenderSurfacePlatform(real, texture);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
        m_Writer.WriteAddress(surface);
    }
    else if (RealSurface(surface) != nullptr)
        CLIENT_DIRECT(DestroyRenderSurfacePlatform(RealSurface(surface)));
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Both surfaces keep their own real pointers; this copies a description, not an identity. The
    // client's copy changes at once and the real surfaces follow through the command or the direct
    // call.
    if (destination == nullptr || source == nullptr)
        return;
    CopyCommonSurfaceFields(*destination, *source);
    std::memcpy(&AsClientSurface(destination)->zero, &static_cast<const ClientRenderSurface*>(source)->zero, 8);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
        m_Writer.WriteAddress(destination);
        m_Writer.WriteAddress(source);
    }
    else if (RealSurface(destination) != nullptr && RealSurface(source) != nullptr)
        CLIENT_DIRECT(CopyRenderSurfaceDesc(RealSurface(destination), RealSurface(source)));
}

// Bits in keepMask survive and bits are added on top: flags 6 with keepMask 4 and bits 1 give (6 &
// 4) | 1 = 5. To add without losing any flag, keepMask must have all bits set. The client's record
// and the real surface get the same operation.
void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceBase* surface, std::uint32_t bits, std::uint32_t keepMask)
{
    if (surface != nullptr)
        surface->flags = (surface->flags & keepMask) | bits;
    if (m_Serialize)
    {
        std::uint8_t payload[16] = {};
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(surface);
        std::memcpy(payload, &address, 8);
        std::memcpy(payload + 8, &bits, 4);
        std::memcpy(payload + 12, &keepMask, 4);
        m_Writer.WriteCommand(kGfxCmd_SetSurfaceFlags);
        m_Writer.WriteItem(payload, 8);
    }
    else if (RealSurface(surface) != nullptr)
        CLIENT_DIRECT(SetSurfaceFlags(RealSurface(surface), bits, keepMask));
}

RenderSurfaceBase* GfxDeviceClient::ResolveRenderSurface(RenderSurfaceBase* surface)
{
    return RealSurface(surface);
}

// Textures.

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(RegisterNativeTexture(texture, nativeTexture, dimension));
        return;
    }
    // The id takes 4 bytes, then a gap, so the native pointer lies 8-aligned at offset 8; the
    // dimension follows at 16. The pointer is sent as a plain value, so the native texture must
    // still exist when the worker reads the record.
    std::uint8_t payload[24] = {};
    const std::uint64_t native = reinterpret_cast<std::uintptr_t>(nativeTexture);
    std::memcpy(payload, &texture, 4);
    std::memcpy(payload + 8, &native, 8);
    std::memcpy(payload + 16, &dimension, 4);
    m_Writer.WriteCommand(kGfxCmd_RegisterNativeTexture);
    m_Writer.WriteItem(payload, 8);
    m_Writer.EndCommand(kGfxCmd_RegisterNativeTexture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(UnregisterNativeTexture(texture));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_UnregisterNativeTexture);
    m_Writer.WriteU32(texture);
    m_Writer.EndCommand(kGfxCmd_UnregisterNativeTexture);
}

// Texture uploads cannot be replayed: the pixels are the caller's at the time.
#define CLIENT_TEXTURE_RECORDED (m_Threaded || m_Serialize)

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                                      const GfxTextureUploadDesc& desc)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(UploadTexture2D(texture, dimension, data, dataSize, desc));
        return;
    }
    // Ten words, 40 bytes. The data size is the third one, so the reader knows the length of the
    // pixel data before it reaches it. Signed fields are cast without change of their bits.
    const std::uint32_t head[10] = {texture,
                                    static_cast<std::uint32_t>(dimension),
                                    dataSize,
                                    static_cast<std::uint32_t>(desc.width),
                                    static_cast<std::uint32_t>(desc.height),
                                    static_cast<std::uint32_t>(desc.format),
                                    static_cast<std::uint32_t>(desc.mipCount),
                                    desc.uploadFlags,
                                    static_cast<std::uint32_t>(desc.usageMode),
                                    static_cast<std::uint32_t>(desc.colorSpace)};
    m_Writer.WriteCommand(kGfxCmd_UploadTexture2D);
    m_Writer.WriteItem(head, 4);
    // Bit 0 of the upload flags decides whether the pixels are passed by address. The same bit is
    // used by the cube, volume and array uploads.
    WriteBufferData(data, dataSize, (desc.uploadFlags & 1u) != 0);
    m_Writer.EndCommand(kGfxCmd_UploadTexture2D);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int mipLevel,
                                             const RectInt& rect, int format, int colorSpace)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(UploadTextureSubData2D(texture, data, mipLevel, rect, format, colorSpace));
        return;
    }
    // The caller gives no size, so it is worked out from the rectangle, with rows taken as tightly
    // packed. A rectangle of 16 by 8 in a format of 4 bytes per pixel gives 64 * 8 = 512 bytes. An
    // empty or negative rectangle gives 0.
    const std::uint32_t size =
        rect.width > 0 && rect.height > 0
            ? static_cast<std::uint32_t>(GetRowBytesFromWidthAndFormat(rect.width, static_cast<TextureFormat>(format))) *
                  static_cast<std::uint32_t>(rect.height)
            : 0u;
    const std::uint32_t head[9] = {texture,
                                   size,
                                   static_cast<std::uint32_t>(mipLevel),
                                   static_cast<std::uint32_t>(rect.x),
                                   static_cast<std::uint32_t>(rect.y),
                                   static_cast<std::uint32_t>(rect.width),
                                   static_cast<std::uint32_t>(rect.height),
                                   static_cast<std::uint32_t>(format),
                                   static_cast<std::uint32_t>(colorSpace)};
    m_Writer.WriteCommand(kGfxCmd_UploadTextureSubData2D);
    m_Writer.WriteItem(head, 4);
    WriteBufferData(data, size, false);
    m_Writer.EndCommand(kGfxCmd_UploadTextureSubData2D);
}

// The eight words of the cube and volume uploads: the arguments, the
// description's fields that the upload reads among them.
void GfxDeviceClient::UploadTextureCube(TextureID texture, const std::uint8_t* data, std::uint32_t faceDataSize,
                                        int faceSize, const GfxTextureUploadDesc& desc)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(UploadTextureCube(texture, data, faceDataSize, faceSize, desc));
        return;
    }
    // The six faces are expected one after another in data: 1024 bytes per face make 6144. The
    // product is 32-bit, so faceDataSize must stay at or below 715827882. Both sizes are sent.
    const std::uint32_t size = faceDataSize * 6u;
    const std::uint32_t head[8] = {texture,
                                   size,
                                   faceDataSize,
                                   static_cast<std::uint32_t>(faceSize),
                                   static_cast<std::uint32_t>(desc.format),
                                   static_cast<std::uint32_t>(desc.mipCount),
                                   desc.uploadFlags,
                                   static_cast<std::uint32_t>(desc.colorSpace)};
    m_Writer.WriteCommand(kGfxCmd_UploadTextureCube);
    m_Writer.WriteItem(head, 4);
    WriteBufferData(data, size, (desc.uploadFlags & 1u) != 0);
    m_Writer.EndCommand(kGfxCmd_UploadTextureCube);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::uint32_t dataSize,
                                      const GfxTextureUploadDesc& desc)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(UploadTexture3D(texture, data, dataSize, desc));
        return;
    }
    const std::uint32_t head[8] = {texture,
                                   dataSize,
                                   static_cast<std::uint32_t>(desc.width),
                                   static_cast<std::uint32_t>(desc.height),
                                   static_cast<std::uint32_t>(desc.depth),
                                   static_cast<std::uint32_t>(desc.format),
                                   static_cast<std::uint32_t>(desc.mipCount),
                                   desc.uploadFlags};
    m_Writer.WriteCommand(kGfxCmd_UploadTexture3D);
    m_Writer.WriteItem(head, 4);
    WriteBufferData(data, dataSize, (desc.uploadFlags & 1u) != 0);
    m_Writer.EndCommand(kGfxCmd_UploadTexture3D);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint32_t sliceSize,
                                           const GfxTextureUploadDesc& desc)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(UploadTexture2DArray(texture, data, sliceSize, desc));
        return;
    }
    // A depth of 0 or less counts as one slice, so the size below is not zero for a description
    // that leaves depth unset.
    const std::uint32_t slices = static_cast<std::uint32_t>(std::max(desc.depth, 1));
    // The texture id is at 0, the slice size as 64 bits at 8, and the seven words at 16 to 43. The
    // last 4 bytes stay zero and round the head up to a multiple of 8.
    std::uint8_t head[48] = {};
    const std::uint64_t slice64 = sliceSize;
    const std::uint32_t words[7] = {static_cast<std::uint32_t>(desc.width),
                                    static_cast<std::uint32_t>(desc.height),
                                    slices,
                                    static_cast<std::uint32_t>(desc.format),
                                    static_cast<std::uint32_t>(desc.mipCount),
                                    desc.uploadFlags,
                                    static_cast<std::uint32_t>(desc.colorSpace)};
    std::memcpy(head, &texture, 4);
    std::memcpy(head + 8, &slice64, 8);
    std::memcpy(head + 16, words, sizeof(words));
    m_Writer.WriteCommand(kGfxCmd_UploadTexture2DArray);
    m_Writer.WriteItem(head, 8);
    // The total is a 32-bit product of slice size and slice count: three slices of 4096 bytes send
    // 12288. Larger arrays have to keep that product within 32 bits.
    WriteBufferData(data, sliceSize * slices, (desc.uploadFlags & 1u) != 0);
    m_Writer.EndCommand(kGfxCmd_UploadTexture2DArray);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Jobs that are still running may refer to the texture, so they are waited for before the
    // deletion is recorded or carried out.
    WaitForAllGfxJobs();
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_DeleteTexture);
        m_Writer.WriteU32(texture);
    }
    else
        CLIENT_DIRECT(DeleteTexture(texture));
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(CopyTexture(source, destination));
        return;
    }
    const std::uint32_t payload[2] = {source, destination};
    m_Writer.WriteCommand(kGfxCmd_CopyTexture);
    m_Writer.WriteItem(payload, 4);
}

void GfxDeviceClient::CopyTextureSlice(TextureID source, int sourceSlice, int sourceMip, TextureID destination,
                                       int destinationSlice, int destinationMip)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(CopyTextureSlice(source, sourceSlice, sourceMip, destination, destinationSlice, destinationMip));
        return;
    }
    // Eight words are written though six are named; the last two are zero from the initializer.
    // The array's length sets the size of the record, so shortening it would change the format.
    const std::int32_t payload[8] = {static_cast<std::int32_t>(source), sourceSlice, sourceMip,
                                     static_cast<std::int32_t>(destination), destinationSlice, destinationMip};
    m_Writer.WriteCommand(kGfxCmd_CopyTextureSlice);
    m_Writer.WriteItem(payload, 4);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceSlice, int sourceMip, const RectInt& sourceRect,
                                        TextureID destination, int destinationSlice, int destinationMip,
                                        int destinationX, int destinationY)
{
    MarkInvalid();
    if (!CLIENT_TEXTURE_RECORDED)
    {
        CLIENT_DIRECT(CopyTextureRegion(source, sourceSlice, sourceMip, sourceRect, destination, destinationSlice,
                                        destinationMip, destinationX, destinationY));
        return;
    }
    // Twelve values in a 14-word record, with two zero words at the end. The position in the array
    // is the format, so a new field cannot be put in between without changing the reader too.
    const std::int32_t payload[14] = {static_cast<std::int32_t>(source),
                                      sourceSlice,
                                      sourceMip,
                                      sourceRect.x,
                                      sourceRect.y,
                                      sourceRect.width,
                                      sourceRect.height,
                                      static_cast<std::int32_t>(destination),
                                      destinationSlice,
                                      destinationMip,
                                      destinationX,
                                      destinationY};
    m_Writer.WriteCommand(kGfxCmd_CopyTextureRegion);
    m_Writer.WriteItem(payload, 4);
}
#undef CLIENT_TEXTURE_RECORDED

SparseTileSize GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                                    int colorSpace)
{
    MarkInvalid();
    if (!m_Serialize)
        return m_RealDevice != nullptr
                   ? m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace)
                   : SparseTileSize{};
    SparseTileSize result;  // 1 x 1 unless the worker answers
    // Six words fill bytes 0 to 23, and the address of the local result follows at 24, already
    // 8-aligned.
    std::uint8_t payload[32] = {};
    const std::int32_t words[6] = {static_cast<std::int32_t>(texture), width, height, format, mipCount, colorSpace};
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(&result);
    std::memcpy(payload, words, sizeof(words));
    std::memcpy(payload + 24, &address, 8);
    m_Writer.WriteCommand(kGfxCmd_CreateSparseTexture);
    m_Writer.WriteItem(payload, 8);
    // The worker writes into result, a local of this function, so returning before it is done
    // would let it write into a dead stack frame.
    SubmitAndWait(kGfxCmd_CreateSparseTexture);
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                              const std::uint8_t* data, int dataSize, int dataRowPitch)
{
    MarkInvalid();
    if (!m_Serialize)
    {
        CLIENT_DIRECT(UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize, dataRowPitch));
        return;
    }
    // Null data or a size of 0 or less both mean that no bytes follow. The head then says 0, so a
    // caller's size given with null data does not mislead the reader.
    const bool dataFollows = data != nullptr && dataSize > 0;
    const std::int32_t head[6] = {static_cast<std::int32_t>(texture), tileX, tileY, mipLevel,
                                  dataFollows ? dataSize : 0, dataRowPitch};
    m_Writer.WriteCommand(kGfxCmd_UploadSparseTextureTile);
    m_Writer.WriteItem(head, 4);
    if (dataFollows)
        WriteBufferData(data, static_cast<std::uint32_t>(dataSize), false);
    m_Writer.EndCommand(kGfxCmd_UploadSparseTextureTile, dataFollows);
}

// Frames and presentation.

bool GfxDeviceClient::IsReadyToRender() const
{
    // A threaded client can take commands at any time, so it reports ready without asking a device
    // that the worker owns.
    if (m_Threaded)
        return true;
    return m_RealDevice == nullptr || m_RealDevice->IsReadyToRender();
}

void GfxDeviceClient::BeginFrame()
{
    GetState().insideFrame = true;
    if (m_Serialize)
    {
        // Keeps the client from running ahead without limit: once a present has been recorded, the
        // next frame starts after the worker has reported it. The flag is cleared even if no
        // thread is running, so it cannot hold up later frames.
        if (m_PresentPending)
        {
            if (m_Worker != nullptr && m_Worker->IsRunningThread())
                m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        m_Writer.WriteCommand(kGfxCmd_BeginFrame);
    }
    else
        CLIENT_DIRECT(BeginFrame());
    // Only the device's owner may ask it: while the worker owns it the value
    // taken at creation stands.
    if (m_RealDevice != nullptr && !m_Serialize)
        m_HookValue = static_cast<std::uint32_t>(m_RealDevice->QueryHookB());
}

void GfxDeviceClient::EndFrame()
{
    // A call without an open frame does nothing, so a frame closed early, as in
    // HandleInvalidState, is not closed twice.
    if (!GetState().insideFrame)
        return;
    GetState().insideFrame = false;
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_EndFrame);
    else
        CLIENT_DIRECT(EndFrame());
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->MergePendingDeclarations();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameForView(nullptr);
}

void GfxDeviceClient::PresentFrameForView(void* view)
{
    // After presenting, the contents of the back buffer are no longer counted on, so both marks
    // are cleared whether the present is recorded or direct.
    AsClientSurface(GetState().backBufferColor)->contentsMark = kSurfaceMarkNone;
    AsClientSurface(GetState().backBufferDepth)->contentsMark = kSurfaceMarkNone;
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
        {
            if (view != nullptr)
                m_RealDevice->PresentFrameForView(view);
            else
                m_RealDevice->PresentFrame();
        }
        return;
    }
    // The first head byte is 1 just for the first present since BeginFrame last cleared the flag.
    // Two presents in a row without a BeginFrame between them send 1 and then 0. The value has to
    // be read before the flag is set.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    // The running number goes along at offset 4 of the head. It counts recorded presents; direct
    // ones return above and are not counted.
    ++m_PresentCount;
    std::uint8_t head[8] = {};
    head[0] = wasPending ? 0 : 1;
    head[1] = view != nullptr ? 1 : 0;
    std::memcpy(head + 4, &m_PresentCount, 4);
    m_Writer.WriteCommand(kGfxCmd_PresentFrameForView);
    m_Writer.WriteItem(head, 4);
    if (view != nullptr)
    {
        // The view travels by address in the first eight bytes of its record.
        std::uint8_t record[36] = {};
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(view);
        std::memcpy(record, &address, 8);
        m_Writer.WriteItem(record, 4);
    }
    m_Writer.EndCommand(kGfxCmd_PresentFrameForView);
}

void GfxDeviceClient::EndDynamicVBOFrame(std::uint16_t frameIndex)
{
    if (m_Threaded)
    {
        m_Writer.WriteCommand(kGfxCmd_EndDynamicVBOFrame);
        m_Writer.WriteU32(frameIndex);
        m_Writer.EndCommand(kGfxCmd_EndDynamicVBOFrame);
    }
    else
        CLIENT_DIRECT(EndDynamicVBOFrame(frameIndex));
    // The client's base class ends the frame too, because the client has a dynamic vertex buffer
    // of its own besides the real device's.
    GfxDevice::EndDynamicVBOFrame(frameIndex);
}

// Returns true at once if nothing is wrong. Otherwise geometry jobs and the open frame are ended
// first, so that no work is under way while the device recovers, and the device is borrowed from
// the worker for the attempt. The frame is opened again just when recovery succeeded; after a
// failure it stays closed and the caller gets false.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndAllGeometryJobs();
    const bool frameWasOpen = GetState().insideFrame;
    if (frameWasOpen)
        EndFrame();
    AcquireThreadOwnership();
    const bool handled = m_RealDevice != nullptr && m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (handled && frameWasOpen)
        BeginFrame();
    return handled;
}

void GfxDeviceClient::Flush()
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_Flush);
        m_Writer.EndCommand(kGfxCmd_Flush);
    }
    else
        CLIENT_DIRECT(Flush());
}

void GfxDeviceClient::FinishRendering()
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_FinishRendering);
        // Returns when the worker has gone through everything recorded so far, including this
        // command. Flush by contrast does not wait.
        SubmitAndWait(kGfxCmd_FinishRendering);
    }
    else
        CLIENT_DIRECT(FinishRendering());
}

// CPU fences.

std::uint32_t GfxDeviceClient::InsertCPUFence()
{
    // Without a worker everything has already run when a call returns, so 0 stands for no fence
    // needed.
    if (!m_Threaded)
        return 0;
    // The record carries no number. Client and worker each have to count these commands in step,
    // so one command must go with exactly one advance of m_LastCPUFence.
    m_Writer.WriteCommand(kGfxCmd_InsertCPUFence);
    m_Writer.EndCommand(kGfxCmd_InsertCPUFence);
    m_LastCPUFence = NextFence(m_LastCPUFence);
    return m_LastCPUFence;
}

// Tells the number the next InsertCPUFence will return, without writing anything. It lets a caller
// note the fence before inserting it; waiting for it is possible just after the insertion.
std::uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? NextFence(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(std::uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order right across the wrap. With the last fence at 5, fence
    // 6 gives 1 and is refused, because nothing would ever signal it. With the last at 2, fence
    // 0xFFFFFFFF gives -3 and counts as older.
    if (static_cast<std::int32_t>(fence - m_LastCPUFence) > 0)
    {
        LogClientError("CPU fence is invalid or very old!");
        return;
    }
    if (m_Worker != nullptr && m_Worker->IsRunningThread())
    {
        // The fence command may still be unpublished. Waiting without publishing it could block
        // forever.
        m_Writer.Publish();
        m_Worker->WaitOnFence(fence);
    }
}

// Thread ownership.

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    // Calls nest. Just the outermost acquire stops the worker; inner ones raise the depth and
    // return, as this thread already owns the device.
    if (m_OwnershipDepth++ != 0)
        return;
    // The command lets the worker finish everything recorded before it and give the device up.
    // After the wait this thread takes the device over, and clearing m_Serialize last makes the
    // calls that follow go to it directly.
    m_Writer.WriteCommand(kGfxCmd_AcquireThreadOwnership);
    SubmitAndWait(kGfxCmd_AcquireThreadOwnership);
    if (m_RealDevice != nullptr)
    {
        m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceOwnerThread();
    }
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    // A release without a matching acquire is ignored, so the depth cannot fall below 0.
    if (!m_Threaded || m_OwnershipDepth == 0)
        return;
    if (--m_OwnershipDepth != 0)
        return;
    // The reverse of acquiring: this thread lets go of the device before the worker is told to
    // take it back, so that the two do not hold it at the same time. The final wait ensures the
    // worker has it again when the caller goes on.
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    m_Writer.WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWait(kGfxCmd_ReleaseThreadOwnership);
}

// Immediate mode.

#define CLIENT_IMMEDIATE(Name, command, parameters, arguments, ...) \
    void GfxDeviceClient::Name parameters                           \
    {                                                               \
        if (!m_Serialize)                                           \
        {                                                           \
            CLIENT_DIRECT(Name arguments);                          \
            return;                                                 \
        }                                                           \
        const float payload[] = {__VA_ARGS__};                      \
        m_Writer.WriteCommand(command);                             \
        m_Writer.WriteItem(payload, 4);                             \
        m_Writer.EndCommand(command);                               \
    }
// The payload array takes its size from the listed arguments: three floats are 12 bytes, the
// color's four are 16. Changing an argument list therefore changes the record.
CLIENT_IMMEDIATE(ImmediateVertex, kGfxCmd_ImmediateVertex, (float x, float y, float z), (x, y, z), x, y, z)
CLIENT_IMMEDIATE(ImmediateNormal, kGfxCmd_ImmediateNormal, (float x, float y, float z), (x, y, z), x, y, z)
CLIENT_IMMEDIATE(ImmediateColor, kGfxCmd_ImmediateColor, (float r, float g, float b, float a), (r, g, b, a), r, g, b, a)
CLIENT_IMMEDIATE(ImmediateTexCoordAll, kGfxCmd_ImmediateTexCoordAll, (float x, float y, float z), (x, y, z), x, y, z)
#undef CLIENT_IMMEDIATE

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(ImmediateTexCoord(unit, x, y, z));
        return;
    }
    // The unit is an integer among floats, so the 16 bytes are put together by hand: the unit at 0
    // and the three coordinates at 4, 8 and 12.
    std::uint8_t payload[16];
    const float values[3] = {x, y, z};
    std::memcpy(payload, &unit, 4);
    std::memcpy(payload + 4, values, 12);
    m_Writer.WriteCommand(kGfxCmd_ImmediateTexCoord);
    m_Writer.WriteItem(payload, 4);
}

void GfxDeviceClient::ImmediateBegin(int primitiveType, const ChannelAssignments* channels)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(ImmediateBegin(primitiveType, channels));
        return;
    }
    // The second word says whether channel assignments follow, so null needs no placeholder in the
    // stream.
    const std::uint32_t head[2] = {static_cast<std::uint32_t>(primitiveType), channels != nullptr ? 1u : 0u};
    m_Writer.WriteCommand(kGfxCmd_ImmediateBegin);
    m_Writer.WriteItem(head, 4);
    if (channels != nullptr)
        m_Writer.WriteItem(*channels, 4);
    m_Writer.EndCommand(kGfxCmd_ImmediateBegin);
}

void GfxDeviceClient::ImmediateEnd()
{
    // Ending the batch is what draws, so the bound targets are marked here and not in
    // ImmediateBegin.
    BeforeDrawCall();
    if (!m_Serialize)
    {
        CLIENT_DIRECT(ImmediateEnd());
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_ImmediateEnd);
    m_Writer.EndCommand(kGfxCmd_ImmediateEnd);
}

// Readback.

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, std::uint8_t* rgba32)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    // Starts as 0, so the method returns false if nobody carries the command out.
    std::uint8_t result = 0;
    // The four rectangle words fill the first 16 bytes. The addresses of the caller's pixel buffer
    // and of the local result follow at 16 and 24. Both are written by the worker, hence the wait
    // before returning.
    std::uint8_t payload[32] = {};
    const std::int32_t words[4] = {x, y, width, height};
    const std::uint64_t addresses[2] = {reinterpret_cast<std::uintptr_t>(rgba32),
                                        reinterpret_cast<std::uintptr_t>(&result)};
    std::memcpy(payload, words, 16);
    std::memcpy(payload + 16, addresses, 16);
    m_Writer.WriteCommand(kGfxCmd_CaptureScreenshot);
    m_Writer.WriteItem(payload, 8);
    SubmitAndWait(kGfxCmd_CaptureScreenshot);
    return result != 0;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr &&
               m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
    std::uint8_t result = 0;
    // Image address at 0, the six integers at 8 to 31, result address at 32. The image is the
    // caller's and is written in place, so the call has to wait like CaptureScreenshot.
    std::uint8_t payload[40] = {};
    const std::uint64_t imageAddress = reinterpret_cast<std::uintptr_t>(&image);
    const std::int32_t words[6] = {left, bottom, width, height, destX, destY};
    const std::uint64_t resultAddress = reinterpret_cast<std::uintptr_t>(&result);
    std::memcpy(payload, &imageAddress, 8);
    std::memcpy(payload + 8, words, 24);
    std::memcpy(payload + 32, &resultAddress, 8);
    m_Writer.WriteCommand(kGfxCmd_ReadbackImage);
    m_Writer.WriteItem(payload, 8);
    SubmitAndWait(kGfxCmd_ReadbackImage);
    return result != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle& color, RenderSurfaceHandle& depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        RenderSurfaceHandle realColor{RealSurface(color.object)};
        RenderSurfaceHandle realDepth{RealSurface(depth.object)};
        m_RealDevice->GrabIntoRenderTexture(realColor, realDepth, x, y, width, height);
        return;
    }
    // Surface addresses at 0 and 8, the rectangle at 16 to 31. Nothing comes back to the client,
    // so this does not wait.
    std::uint8_t payload[32] = {};
    const std::uint64_t addresses[2] = {reinterpret_cast<std::uintptr_t>(color.object),
                                        reinterpret_cast<std::uintptr_t>(depth.object)};
    const std::int32_t words[4] = {x, y, width, height};
    std::memcpy(payload, addresses, 16);
    std::memcpy(payload + 16, words, 16);
    m_Writer.WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    m_Writer.WriteItem(payload, 8);
    m_Writer.EndCommand(kGfxCmd_GrabIntoRenderTexture);
}

void GfxDeviceClient::SetCurrentContext(void* nativeContext)
{
    if (m_Serialize)
    {
        // The addresses of both back-buffer records go along with the context, so the worker can
        // reach them. The wait makes sure the change is complete before the client uses those
        // records again; the direct path refreshes them itself with CopyRealBackBuffers.
        m_Writer.WriteCommand(kGfxCmd_SetCurrentContext);
        m_Writer.WriteAddress(nativeContext);
        m_Writer.WriteAddress(GetState().backBufferColor);
        m_Writer.WriteAddress(GetState().backBufferDepth);
        SubmitAndWait(kGfxCmd_SetCurrentContext);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    m_RealDevice->SetCurrentContext(nativeContext);
    CopyRealBackBuffers();
}

// Statistics.

void GfxDeviceClient::ResetFrameStats()
{
    // Three counters and the frame time are reset on the client; the real device resets its own
    // through the command.
    GfxDeviceStats& stats = GetState().stats;
    stats.counters.shadowCasters = 0;
    stats.counters.clientCounter = 0;
    stats.counters.clearTicks = 0;
    stats.frameTime = 0.0f;
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_ResetFrameStats);
    else
        CLIENT_DIRECT(ResetFrameStats());
}

void GfxDeviceClient::BeginFrameStats()
{
    GetState().stats.BeginFrameStats();
    AsClientSurface(GetState().backBufferColor)->contentsMark = kSurfaceMarkNone;
    AsClientSurface(GetState().backBufferDepth)->contentsMark = kSurfaceMarkNone;
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_BeginFrameStats);
    else
        CLIENT_DIRECT(BeginFrameStats());
}

void GfxDeviceClient::EndFrameStats()
{
    GetState().stats.EndFrameStats();
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_EndFrameStats);
    else
        CLIENT_DIRECT(EndFrameStats());
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_SaveStats);
    else
        CLIENT_DIRECT(SaveStats());
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_RestoreStats);
    else
        CLIENT_DIRECT(RestoreStats());
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            GetState().stats.CopyCountersFrom(m_RealDevice->GetState().stats);
        return;
    }
    // The copy comes first and nothing waits for the command after it, so the numbers the command
    // asks for can show up in a later call at the earliest. This avoids a stall at the price of
    // slightly older figures.
    if (m_Worker != nullptr)
        m_Worker->CopyStatistics(GetState().stats);
    m_Writer.WriteCommand(kGfxCmd_SynchronizeStats);
}

void GfxDeviceClient::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    GfxDevice::SetGlobalDepthBias(depthBias, slopeDepthBias);
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetGlobalDepthBias);
        m_Writer.WriteItem(depthBias, 4);
        m_Writer.WriteItem(slopeDepthBias, 4);
    }
    else
        CLIENT_DIRECT(SetGlobalDepthBias(depthBias, slopeDepthBias));
}

// Names: a recording cannot replay them.

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    MarkInvalid();
    if (m_Serialize)
        m_Writer.WriteTextureName(texture, name);
    else
        CLIENT_DIRECT(SetTextureName(texture, name));
}

// The client record's address is sent with the name, since the real surface may not exist yet. On
// the direct path a surface without a real counterpart gets no name.
void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    MarkInvalid();
    if (m_Serialize)
        m_Writer.WriteObjectName(kGfxCmd_SetRenderSurfaceName, reinterpret_cast<std::uintptr_t>(surface), name);
    else if (RealSurface(surface) != nullptr)
        CLIENT_DIRECT(SetRenderSurfaceName(RealSurface(surface), name));
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    MarkInvalid();
    if (m_Serialize)
        m_Writer.WriteObjectName(kGfxCmd_SetBufferName, reinterpret_cast<std::uintptr_t>(buffer), name);
    else if (RealBuffer(buffer) != nullptr)
        CLIENT_DIRECT(SetBufferName(RealBuffer(buffer), name));
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    MarkInvalid();
    if (m_Serialize)
        m_Writer.WriteObjectName(kGfxCmd_SetGpuProgramName, reinterpret_cast<std::uintptr_t>(program), name);
    else
        CLIENT_DIRECT(SetGpuProgramName(program, name));
}

// Shows the worker what has been written so far without waiting for it.
void GfxDeviceClient::WakeRenderThread()
{
    if (m_Serialize)
        m_Writer.Publish();
}

void GfxDeviceClient::InsertCustomMarker(int marker)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_InsertCustomMarker);
        m_Writer.WriteU32(static_cast<std::uint32_t>(marker));
    }
    else
        CLIENT_DIRECT(InsertCustomMarker(marker));
}

// The function is called by whoever reads the record, later and on another thread when a worker
// runs. It must stay loaded until then.
void GfxDeviceClient::IssuePluginEvent(PluginRenderEventFunc function, int eventID)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_IssuePluginEvent);
        m_Writer.WriteAddress(reinterpret_cast<const void*>(function));
        m_Writer.WriteU32(static_cast<std::uint32_t>(eventID));
    }
    else
        CLIENT_DIRECT(IssuePluginEvent(function, eventID));
}

// Compute.

namespace
{
// The ComputeProgram pointer that callers hold is really a ClientComputeProgram, cast in
// CreateComputeProgram. This undoes the cast, so it must be given handles of this client and not
// the real device's programs.
ComputeProgram* RealProgram(ComputeProgram* program)
{
    return program != nullptr ? reinterpret_cast<ClientComputeProgram*>(program)->real : nullptr;
}
} // namespace

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, std::uint32_t size)
{
    // The recording would replay the old bytes over newer contents of the buffer, so the list is
    // marked as not replayable.
    MarkInvalid();
    if (!m_Serialize)
    {
        CLIENT_DIRECT(SetComputeBufferData(id, data, size));
        return;
    }
    const std::uint64_t size64 = size;
    m_Writer.WriteCommand(kGfxCmd_SetComputeBufferData);
    m_Writer.WriteU32(id);
    m_Writer.WriteItem(size64, 8);
    m_Writer.WriteStreamed(data, size);
    m_Writer.EndCommand(kGfxCmd_SetComputeBufferData);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* destination, std::uint32_t size)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(GetComputeBufferData(id, destination, size));
        return;
    }
    const std::uint64_t size64 = size;
    m_Writer.WriteCommand(kGfxCmd_GetComputeBufferData);
    m_Writer.WriteU32(id);
    m_Writer.WriteItem(size64, 8);
    // The worker writes into the caller's memory by address, so the call blocks until the data is
    // there. All earlier commands are finished by then, and a dispatch recorded before is
    // included.
    m_Writer.WriteAddress(destination);
    SubmitAndWait(kGfxCmd_GetComputeBufferData);
}

// The arguments after the first four are written one word each in the order given. They stand in
// one braced list, which needs a single element type, so signed and boolean arguments have to be
// cast to std::uint32_t by the user of the macro.
#define CLIENT_WORDS(Name, command, parameters, arguments, ...) \
    void GfxDeviceClient::Name parameters                      \
    {                                                          \
        if (!m_Serialize)                                      \
        {                                                      \
            CLIENT_DIRECT(Name arguments);                     \
            return;                                            \
        }                                                      \
        m_Writer.WriteCommand(command);                        \
        for (std::uint32_t word : {__VA_ARGS__})               \
            m_Writer.WriteU32(word);                           \
    }
CLIENT_WORDS(SetComputeBufferCounter, kGfxCmd_SetComputeBufferCounter, (ComputeBufferID id, std::uint32_t value),
             (id, value), id, value)
CLIENT_WORDS(CopyComputeBufferCount, kGfxCmd_CopyComputeBufferCount,
             (ComputeBufferID source, ComputeBufferID destination, std::uint32_t destinationOffset),
             (source, destination, destinationOffset), source, destination, destinationOffset)
CLIENT_WORDS(SetRandomWriteTargetBuffer, kGfxCmd_SetRandomWriteTargetBuffer, (int index, ComputeBufferID buffer),
             (index, buffer), static_cast<std::uint32_t>(index), buffer)
CLIENT_WORDS(DrawNullGeometry, kGfxCmd_DrawNullGeometry, (int topology, int vertexCount, int instanceCount),
             (topology, vertexCount, instanceCount), static_cast<std::uint32_t>(topology),
             static_cast<std::uint32_t>(vertexCount), static_cast<std::uint32_t>(instanceCount))
CLIENT_WORDS(DrawNullGeometryIndirect, kGfxCmd_DrawNullGeometryIndirect,
             (int topology, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset),
             (topology, argumentBuffer, argumentOffset), static_cast<std::uint32_t>(topology), argumentBuffer,
             argumentOffset)
CLIENT_WORDS(SetStereoTarget, kGfxCmd_SetStereoTarget, (bool rightEye), (rightEye), rightEye ? 1u : 0u)
CLIENT_WORDS(SetAsyncUploadSettings, kGfxCmd_SetAsyncUploadSettings, (int timeSliceMs, int bufferSizeMB),
             (timeSliceMs, bufferSizeMB), static_cast<std::uint32_t>(timeSliceMs),
             static_cast<std::uint32_t>(bufferSizeMB))
#undef CLIENT_WORDS

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_RandomWriteTargets = true;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(SetRandomWriteTargetTexture(index, texture));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    m_Writer.WriteU32(static_cast<std::uint32_t>(index));
    m_Writer.WriteU32(texture);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    if (m_Serialize)
        m_Writer.WriteCommand(kGfxCmd_ClearRandomWriteTargets);
    else
        CLIENT_DIRECT(ClearRandomWriteTargets());
}

bool GfxDeviceClient::HasRandomWriteTargets() const
{
    // A target that was set does not count on hardware without compute shaders.
    return GetGraphicsCaps().hasComputeShaders && m_RandomWriteTargets;
}

// The handle is usable as soon as it is returned, although its real program may be created later
// by the worker. The code bytes are streamed, so the caller's memory is read during the call. In a
// recording the list is marked invalid, since a replay would create the program again into the
// same handle.
ComputeProgram* GfxDeviceClient::CreateComputeProgram(const std::uint8_t* code, std::uint32_t size)
{
    MarkInvalid();
    auto* handle = new ClientComputeProgram();
    if (m_Serialize)
    {
        const std::uint64_t size64 = size;
        m_Writer.WriteCommand(kGfxCmd_CreateComputeProgram);
        m_Writer.WriteAddress(handle);
        m_Writer.WriteItem(size64, 8);
        m_Writer.WriteStreamed(code, size);
        m_Writer.EndCommand(kGfxCmd_CreateComputeProgram);
    }
    else if (m_RealDevice != nullptr)
        handle->real = m_RealDevice->CreateComputeProgram(code, size);
    return reinterpret_cast<ComputeProgram*>(handle);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    auto* handle = reinterpret_cast<ClientComputeProgram*>(program);
    // The caller's pointer is cleared before either path is taken, so it cannot be used or
    // destroyed again. The handle lives on in the local variable.
    program = nullptr;
    if (m_Serialize)
    {
        // The worker destroys the real program and frees the handle.
        m_Writer.WriteCommand(kGfxCmd_DestroyComputeProgram);
        m_Writer.WriteAddress(handle);
        return;
    }
    if (m_RealDevice != nullptr && handle->real != nullptr)
        m_RealDevice->DestroyComputeProgram(handle->real);
    delete handle;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelBindings& kernel,
                                                     ComputeConstantBufferList& constantBuffers,
                                                     ComputeUniformList& uniforms, bool updateOnly)
{
    // The three containers are the caller's and are filled in through their addresses. The
    // recorded path therefore waits, and the caller must not touch them from another thread in the
    // meantime.
    if (program == nullptr)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(ResolveComputeProgramResources(RealProgram(program), kernel, constantBuffers, uniforms, updateOnly));
        return;
    }
    std::uint8_t payload[40] = {};
    const std::uint64_t addresses[4] = {
        reinterpret_cast<std::uintptr_t>(program), reinterpret_cast<std::uintptr_t>(&kernel),
        reinterpret_cast<std::uintptr_t>(&constantBuffers), reinterpret_cast<std::uintptr_t>(&uniforms)};
    std::memcpy(payload, addresses, 32);
    payload[32] = updateOnly ? 1 : 0;
    m_Writer.WriteCommand(kGfxCmd_ResolveComputeProgramResources);
    m_Writer.WriteItem(payload, 8);
    SubmitAndWait(kGfxCmd_ResolveComputeProgramResources);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeBufferID* outIDs)
{
    // A count of 0 or less also takes the direct call, so a record with an empty or negative count
    // is not written.
    if (!m_Serialize || count <= 0)
    {
        CLIENT_DIRECT(CreateComputeConstantBuffers(count, sizes, outIDs));
        return;
    }
    // Ids are the client's to hand out; the worker makes the buffers behind them.
    m_Writer.WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    m_Writer.WriteU32(static_cast<std::uint32_t>(count));
    // Each buffer adds its id and its size, so two buffers make a record of one count and four
    // words. outIDs is filled during the call, and the ids can be used in later commands before
    // the buffers exist.
    for (int i = 0; i < count; ++i)
    {
        outIDs[i] = CreateComputeBufferID();
        m_Writer.WriteU32(outIDs[i]);
        m_Writer.WriteU32(sizes[i]);
    }
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, const ComputeBufferID* ids)
{
    if (!m_Serialize || count <= 0)
    {
        CLIENT_DIRECT(DestroyComputeConstantBuffers(count, ids));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
    m_Writer.WriteU32(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i)
        m_Writer.WriteU32(ids[i]);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, std::uint32_t count, std::uint32_t stride,
                                          std::uint32_t flags)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(CreateComputeBuffer(id, count, stride, flags));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_CreateComputeBuffer);
    m_Writer.WriteU32(id);
    // Count and stride are widened to 64 bits in the record; their braces forbid any narrowing
    // conversion.
    m_Writer.WriteItem(std::uint64_t{count}, 8);
    m_Writer.WriteItem(std::uint64_t{stride}, 8);
    m_Writer.WriteU32(flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    // Id 0 stands for no buffer, so destroying it is a harmless no-op and costs no command.
    if (id == 0)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(DestroyComputeBuffer(id));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_DestroyComputeBuffer);
    m_Writer.WriteU32(id);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, const std::uint32_t* sizes,
                                                   const void* const* data, const ComputeBindingTables& bindings)
{
    if (count <= 0)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(UpdateComputeConstantBuffers(count, ids, sizes, data, bindings));
        return;
    }
    // Per buffer: id, size, uniform binding; then every buffer's bytes in one
    // streamed block, so that the worker holds them all at once.
    std::uint64_t total = 0;
    // Summed in 64 bits, so adding many sizes does not wrap here. The streamed write below takes a
    // 32-bit size, so the total still has to fit into 32 bits.
    for (int i = 0; i < count; ++i)
        total += sizes[i];
    m_Writer.WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    m_Writer.WriteU32(static_cast<std::uint32_t>(count));
    m_Writer.WriteU32(bindings.dirtyMask);
    for (int i = 0; i < count; ++i)
    {
        const std::size_t index = static_cast<std::size_t>(i);
        // Buffers beyond the end of the binding list get -1, which travels as 0xFFFFFFFF and has
        // to be read back as a signed value.
        const int binding =
            index < bindings.constantBufferBindings.size() ? bindings.constantBufferBindings[index] : -1;
        m_Writer.WriteU32(ids[i]);
        m_Writer.WriteU32(sizes[i]);
        m_Writer.WriteU32(static_cast<std::uint32_t>(binding));
    }
    dynamic_array<std::uint8_t> joined(kMemTempAlloc);
    joined.reserve(static_cast<std::size_t>(total));
    for (int i = 0; i < count; ++i)
    {
        // A null entry is replaced by zeros of its size instead of being left out. Sizes of 16, 32
        // and 16 put the buffers at 0, 16 and 48 of a 64-byte block, and the reader finds them by
        // adding up sizes, so a missing one would shift all that follow.
        const auto* bytes = static_cast<const std::uint8_t*>(data[i]);
        if (bytes != nullptr)
            joined.insert(joined.end(), bytes, bytes + sizes[i]);
        else
            joined.resize_initialized(joined.size() + sizes[i], 0);
    }
    m_Writer.WriteItem(total, 8);
    m_Writer.WriteStreamed(joined.data(), static_cast<std::uint32_t>(total));
    m_Writer.EndCommand(kGfxCmd_UpdateComputeConstantBuffers);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& resources)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(UpdateComputeResources(resources));
        return;
    }
    // Three lists, each led by its length: textures and input buffers take 4 words per entry,
    // random writes take 5. Two textures, one buffer and no random write make 1 + 8 + 1 + 4 + 1 =
    // 15 words after the command. Empty lists still write their length.
    m_Writer.WriteCommand(kGfxCmd_UpdateComputeResources);
    m_Writer.WriteU32(static_cast<std::uint32_t>(resources.textures.size()));
    for (const ComputeTextureInput& texture : resources.textures)
        for (std::int32_t word : {static_cast<std::int32_t>(texture.texture), texture.unit, texture.dimension,
                                  texture.builtinSampler})
            m_Writer.WriteU32(static_cast<std::uint32_t>(word));
    m_Writer.WriteU32(static_cast<std::uint32_t>(resources.inputBuffers.size()));
    for (const ComputeBufferInput& buffer : resources.inputBuffers)
        for (std::int32_t word : {static_cast<std::int32_t>(buffer.buffer), buffer.binding, buffer.counterBinding,
                                  buffer.counterOffset})
            m_Writer.WriteU32(static_cast<std::uint32_t>(word));
    m_Writer.WriteU32(static_cast<std::uint32_t>(resources.randomWrites.size()));
    for (const ComputeRandomWrite& write : resources.randomWrites)
        for (std::int32_t word : {static_cast<std::int32_t>(write.texture), static_cast<std::int32_t>(write.buffer),
                                  write.binding, write.counterBinding, write.counterOffset})
            m_Writer.WriteU32(static_cast<std::uint32_t>(word));
}

void GfxDeviceClient::DestroyComputeBufferHandle(void* bufferHandle)
{
    if (bufferHandle == nullptr)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(DestroyComputeBufferHandle(bufferHandle));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_DestroyComputeBufferHandle);
    m_Writer.WriteAddress(bufferHandle);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, std::uint32_t threadGroupsX,
                                             std::uint32_t threadGroupsY, std::uint32_t threadGroupsZ)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(DispatchComputeProgram(RealProgram(program), threadGroupsX, threadGroupsY, threadGroupsZ));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_DispatchComputeProgram);
    // The client handle is sent, not the real program, because the program's creation may still be
    // waiting earlier in the same stream.
    m_Writer.WriteAddress(program);
    m_Writer.WriteU32(threadGroupsX);
    m_Writer.WriteU32(threadGroupsY);
    m_Writer.WriteU32(threadGroupsZ);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID argumentBuffer,
                                                     std::uint32_t argumentOffset)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
    {
        CLIENT_DIRECT(DispatchComputeProgramIndirect(RealProgram(program), argumentBuffer, argumentOffset));
        return;
    }
    m_Writer.WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
    m_Writer.WriteAddress(program);
    m_Writer.WriteU32(argumentBuffer);
    m_Writer.WriteU32(argumentOffset);
}

// Stereo, hooks and asynchronous uploads.

void GfxDeviceClient::SetStereoMode(std::uint32_t modeWord, float value)
{
    // Setting the same mode word again is dropped before anything is written, judged by the
    // client's copy.
    if (GetState().stereoModeWord == modeWord)
        return;
    GetState().stereoModeWord = modeWord;
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_SetStereoMode);
        m_Writer.WriteU32(modeWord);
    }
    else
        CLIENT_DIRECT(SetStereoMode(modeWord, value));
}

void GfxDeviceClient::ForwardToOptionalModule(std::uint32_t first, std::uint32_t second)
{
    if (!m_Serialize)
    {
        CLIENT_DIRECT(ForwardToOptionalModule(first, second));
        return;
    }
    const std::uint32_t payload[2] = {first, second};
    m_Writer.WriteCommand(kGfxCmd_ForwardToOptionalModule);
    m_Writer.WriteItem(payload, 4);
}

// Answers from the value taken at startup or refreshed by BeginFrame when calls are direct. The
// worker's device is not asked.
int GfxDeviceClient::QueryHookB()
{
    return static_cast<int>(m_HookValue);
}

bool GfxDeviceClient::QueryHookD(std::uint32_t value)
{
    if (m_Serialize)
    {
        m_Writer.WriteCommand(kGfxCmd_QueryHookD);
        m_Writer.WriteU32(value);
        m_Writer.EndCommand(kGfxCmd_QueryHookD);
    }
    else
        CLIENT_DIRECT(QueryHookD(value));
    // The device's own answer is not passed on in either path; on the recorded path nobody waits
    // for one.
    return true;
}

bool GfxDeviceClient::WaitForAsyncUpload(std::uint32_t ignored, AsyncUploadRequest* request, std::uint32_t seenSerial,
                                         int bufferSizeMB)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr && m_RealDevice->WaitForAsyncUpload(ignored, request, seenSerial, bufferSizeMB);
    // The serial is widened to 64 bits so that it can share one 8-aligned item with the request's
    // address.
    const std::uint64_t pair[2] = {reinterpret_cast<std::uintptr_t>(request), seenSerial};
    m_Writer.WriteCommand(kGfxCmd_WaitForAsyncUpload);
    m_Writer.WriteU32(ignored);
    m_Writer.WriteItem(pair, 8);
    m_Writer.WriteU32(static_cast<std::uint32_t>(bufferSizeMB));
    // The request is used through its address, so the call does not return before the worker has
    // handled it. The result is then true; just the direct path can return false.
    SubmitAndWait(kGfxCmd_WaitForAsyncUpload);
    return true;
}

void GfxDeviceClient::CopyStateFromClient(const GfxDevice& client)
{
    if (&client == this)
        return;
    GfxDevice::CopyStateFromClient(client);
    // The surfaces bound on the other client are not taken over. This client starts with no active
    // targets, and they have to be set again after the copy.
    std::fill(std::begin(m_ActiveColor), std::end(m_ActiveColor), nullptr);
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    if (const auto* other = dynamic_cast<const GfxDeviceClient*>(&client))
        m_SRGBWrite = other->m_SRGBWrite;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return new ThreadedDynamicVBO(*this);
}

// Display lists.

bool GfxDeviceClient::BeginRecording()
{
    // Recordings do not nest; a second begin returns false and leaves the running one untouched.
    if (m_RecordingDepth != 0)
        return false;
    m_RecordingDepth = 1;
    GetState().recording = true;
    RecordingContext& list = m_Contexts[1];
    // The list starts with the active stages of the context it was begun in, so
    // IsShaderStageActive keeps its answer. This has to be copied before m_CurrentContext is
    // switched to the list's context.
    std::copy(std::begin(m_CurrentContext->stageActive), std::end(m_CurrentContext->stageActive),
              std::begin(list.stageActive));
    list.shadersSet = 0;
    list.stencilRefBits = 0;
    list.invalid = 0;
    m_CurrentContext = &list;
    list.stream->ResetWriteState();
    m_Writer.SetStream(*list.stream, true);
    // Recording needs commands even on an unthreaded client or while this thread owns the device.
    // EndRecording works out the normal value again.
    m_Serialize = true;
    return true;
}

// Closes the list, puts the client back on its main stream and then calls the list once, because
// the recorded commands have not been carried out yet. The result is true if the list can be
// replayed. With outList the caller receives the list and has to release it; without it the list
// is released here.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const GpuProgramPropertySource* patchSource)
{
    // Cleared first, so each way of returning false leaves the caller with null and not with an
    // old pointer.
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    RecordingContext& context = m_Contexts[1];
    // Written while the writer is still on the list's stream; it marks where a reader of the list
    // has to stop.
    m_Writer.WriteCommand(kGfxCmd_EndDisplayList);
    // Read before the context is reset below, because the decision about keeping the list is made
    // after that.
    const bool invalid = context.invalid != 0;
    // The list is given the stream's buffer and the context here, and both are emptied right
    // after. It must have taken what it needs by the end of its constructor.
    auto* list = new ThreadedDisplayList(context.stream->GetBuffer(),
                                         static_cast<std::uint32_t>(context.stream->GetAllocatedSize()), context);
    context.invalid = 0;
    context.shadersSet = 0;
    context.stencilRefBits = 0;
    std::fill(std::begin(context.stageActive), std::end(context.stageActive), std::uint8_t{0});
    for (auto& patches : context.patches.patches)
        patches.clear();
    context.stream->ResetWriteState();

    m_RecordingDepth = 0;
    GetState().recording = false;
    // Not simply restored to an old value: recording is the normal state just for a threaded
    // client whose device is not borrowed. If ownership is held at this point, calls go on
    // directly.
    m_Serialize = m_Threaded && m_OwnershipDepth == 0;
    m_CurrentContext = &m_Contexts[0];
    m_Writer.SetStream(*m_Contexts[0].stream, false);

    // Comes after the switch back, so that the call goes to the main stream or the device and not
    // into the recording it came from. It is made for an invalid list as well: its commands are
    // wanted this once, even though it cannot be kept.
    list->Call(*this, patchSource);
    if (invalid)
    {
        list->Release();
        return false;
    }
    if (outList != nullptr)
        *outList = list;
    else
        list->Release();
    return true;
}

// The list goes by address and must stay alive until the record has been read. The values for this
// call are copied into the stream, so one list can be called several times with different values
// and the calls do not disturb each other.
void GfxDeviceClient::WriteDisplayListCall(const ThreadedDisplayList& list, const std::uint8_t* values,
                                           std::uint32_t size)
{
    m_Writer.WriteCommand(kGfxCmd_CallDisplayList);
    m_Writer.WriteAddress(&list);
    m_Writer.WriteU32(size);
    m_Writer.WriteBytes(values, size);
}

// After a list has been called, the client's stage flags and stencil bits are set to those the
// list ended with, as if its commands had been issued one by one.
void GfxDeviceClient::RestoreContextFromList(const std::uint8_t stageActive[kGpuProgramStageSlots],
                                             std::uint32_t stencilRefBits)
{
    std::copy(stageActive, stageActive + kGpuProgramStageSlots, std::begin(m_CurrentContext->stageActive));
    SetStencilRefBits(stencilRefBits);
}

// Creation.

GfxDevice* CreateGfxDeviceClient(int renderer, std::uint32_t flags, bool)
{
    // Bit 5 leaves no worker to start; only with bit 3 is there nothing to start.
    if ((flags & kGfxCreateSecondary) != 0 && (flags & kGfxCreateClientOnly) == 0)
    {
        LogClientError("GfxDevice: a secondary device client needs the client-only flag");
        return nullptr;
    }
    auto* client = new GfxDeviceClient(flags);
    // A failed start deletes the client again, so the destructor has to cope with a client that
    // has no real device. It does so by writing the quit record just when there is one.
    if (!client->Initialize(renderer))
    {
        delete client;
        return nullptr;
    }
    return client;
}

// Called during static initialization through the constant below, so SetGfxDeviceClientCreator has
// to work before main starts and cannot rely on other files' dynamic initializers having run.
void RegisterGfxDeviceClientCreator()
{
    SetGfxDeviceClientCreator(&CreateGfxDeviceClient);
}

namespace
{
// The client is the creator CreateGfxDevice uses for every device that is not direct.
const bool s_ClientCreatorRegistered = (RegisterGfxDeviceClientCreator(), true);
} // namespace
