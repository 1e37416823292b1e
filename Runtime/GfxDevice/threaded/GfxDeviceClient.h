#pragma once
// The device the main thread talks to when rendering is threaded. Each
// operation is written as a command record for the render worker, answered
// from what the client keeps, or (for results needed at once) written and
// waited for. Without a worker thread the client calls the real device on the
// calling thread and keeps the same bookkeeping. While a display list is
// recorded, commands go to a growable stream whose bytes become the list.
//
// Thread contract: one thread drives the client at a time; it is the only
// writer of the worker's stream.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientGroups.h"
#include "Runtime/GfxDevice/threaded/ThreadedCommandStream.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

class GfxDeviceWorker;
class GpuProgramPropertySource;
class ThreadedByteStream;
class ThreadedDisplayList;

// Descriptors order as their bytes compare, unsigned.
struct DescriptorLess
{
    template <typename T>
    bool operator()(const T& a, const T& b) const
    {
        return std::memcmp(&a, &b, sizeof(T)) < 0;
    }
};

// The stream, patch lists and flags of one recording context: 0 feeds the
// worker, 1 records display lists.
struct RecordingContext
{
    std::unique_ptr<ThreadedByteStream> stream;
    PreparedValueRecorder patches;
    std::uint8_t invalid = 0;
    std::uint8_t shadersSet = 0;
    std::uint8_t stageActive[kGpuProgramStageSlots] = {};
    std::uint32_t stencilRefBits = 0;
};

constexpr std::int32_t kGfxWorkerStreamSize = 8 * 1024 * 1024;

class GfxDeviceClient : public GfxDevice
{
public:
    // ringSize is the worker stream's capacity (tests use smaller rings).
    explicit GfxDeviceClient(std::uint32_t flags, std::int32_t ringSize = kGfxWorkerStreamSize);
    ~GfxDeviceClient() override;

    // Starts the worker and takes over the real device's identity; false
    // when no real device could be made.
    bool Initialize(int renderer);

#define GFX_CLIENT_CAT_I(a, b) a##b
#define GFX_CLIENT_CAT(a, b) GFX_CLIENT_CAT_I(a, b)
#define GFX_CLIENT_DECLARE_Recorded(result, name, parameters) result name parameters override;
#define GFX_CLIENT_DECLARE_ThreadedOnly GFX_CLIENT_DECLARE_Recorded
#define GFX_CLIENT_DECLARE_RecordedEither GFX_CLIENT_DECLARE_Recorded
#define GFX_CLIENT_DECLARE_Answered GFX_CLIENT_DECLARE_Recorded
#define GFX_CLIENT_DECLARE_Passed GFX_CLIENT_DECLARE_Recorded
#define GFX_CLIENT_DECLARE_Empty GFX_CLIENT_DECLARE_Recorded
#define GFX_CLIENT_DECLARE_Base(result, name, parameters)
#define GFX_CLIENT_DECLARE(result, name, parameters) \
    GFX_CLIENT_CAT(GFX_CLIENT_DECLARE_, GFX_CLIENT_GROUP_##name)(result, name, parameters)
#define GFX_PURE(result, name, parameters, arguments) GFX_CLIENT_DECLARE(result, name, parameters)
#define GFX_BASE(result, name, parameters, arguments) GFX_CLIENT_DECLARE(result, name, parameters)
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE

    // Starts a display list; false while one is being recorded already.
    virtual bool BeginRecording();
    // Ends it, runs the recorded work once with patchSource supplying the
    // patched values, and hands out the list, or null (result false) when the
    // recording held something that cannot be replayed.
    virtual bool EndRecording(ThreadedDisplayList** outList, const GpuProgramPropertySource* patchSource);

    // SetShadersMainThread with the sheets the values come from (the
    // interface form prepares every value as its default).
    void SetShadersMainThreadFrom(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                                  const GpuProgramPropertySource& source);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker.get(); }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    bool IsRecording() const { return m_RecordingDepth != 0; }
    ThreadedByteStream& GetCurrentStream() { return *m_CurrentContext->stream; }
    ThreadedByteStream& GetWorkerStream() { return *m_Contexts[0].stream; }
    RecordingContext& GetCurrentContext() { return *m_CurrentContext; }
    std::uint32_t GetPresentCount() const { return m_PresentCount; }
    // Writes the record that calls a display list, its patch values after it.
    void WriteDisplayListCall(const ThreadedDisplayList& list, const std::uint8_t* values, std::uint32_t size);
    // What a called display list puts back into the current context.
    void RestoreContextFromList(const std::uint8_t stageActive[kGpuProgramStageSlots], std::uint32_t stencilRefBits);
    ThreadedCommandWriter& GetWriter() { return m_Writer; }

    void SetLastCPUFenceForTesting(std::uint32_t fence) { m_LastCPUFence = fence; }

private:
    void WaitForWorker();
    void SubmitAndWait(std::uint32_t id);
    void WriteBufferData(const void* data, std::uint32_t size, bool byAddress);
    void MarkInvalid();
    void MarkSurface(RenderSurfaceBase* surface, std::uint32_t mark);
    bool KeepsMarks() const;
    void PrepareShaderValues(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                             const GpuProgramPropertySource& source);
    ClientRenderSurface* NewSurfaceRecord(bool colorSurface);
    void CopyRealBackBuffers();
    void ReadBufferFields(ThreadedBuffer& buffer) const;
    void TranslateJobRecords(GeometryJobData* records, int recordCount, dynamic_array<GeometryJobData>& out) const;

    std::uint32_t m_Flags;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serialize;
    int m_RecordingDepth = 0;
    RecordingContext m_Contexts[2];
    RecordingContext* m_CurrentContext;
    ThreadedCommandWriter m_Writer;

    std::map<GfxBlendState, std::unique_ptr<ClientDeviceBlendState>, DescriptorLess> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<ClientDeviceDepthState>, DescriptorLess> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<ClientDeviceStencilState>, DescriptorLess> m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<ClientDeviceRasterState>, DescriptorLess> m_RasterStates;

    RectInt m_Viewport;
    RectInt m_ScissorRect;
    int m_ScissorState = -1;
    RenderSurfaceBase* m_ActiveColor[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
    bool m_RandomWriteTargets = false;
    int m_OwnershipDepth = 0;
    std::uint32_t m_LastCPUFence = 0;
    std::uint32_t m_HookValue = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    std::uint32_t m_PresentCount = 0;
    bool m_InBaseBehaviour = false;
    // Prepared values for the direct path's threadable call.
    dynamic_array<std::uint8_t> m_DirectValues{kMemGfxThread};
    // A client of its own (no worker) keeps the records of the buffers it
    // deleted until it ends: its records name them by address.
    dynamic_array<ThreadedBuffer*> m_UnreadDeletedBuffers{kMemGfxThread};
};

// A source that answers every lookup with its default.
const GpuProgramPropertySource& GetDefaultsOnlyPropertySource();

// The client's creator for CreateGfxDevice.
GfxDevice* CreateGfxDeviceClient(int renderer, std::uint32_t flags, bool threaded);
// Installs it (device set-up calls this once).
void RegisterGfxDeviceClientCreator();
