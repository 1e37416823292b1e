#pragma once
// The graphics device: the one interface through which renderers, textures,
// meshes, render loops and GUI painters reach the graphics API.
//
// GfxDevice is not a thin interface: it keeps the transform state and the
// built-in shader values derived from it, render-surface records and the
// back-buffer surfaces, texture ids, default vertex streams, live-buffer
// lists, statistics, plug-in events and the synchronous running of
// asynchronous render commands (GfxDeviceState.h holds that state). Each
// operation's base behaviour applies where a device does not override it;
// creation operations may answer null and callers cope.
//
// Thread contract: one thread drives a device at a time (the main thread in
// direct use, the render worker behind the threaded client). CreateTextureID
// and CreateComputeBufferID may be called from any thread. No exception
// crosses the interface.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

struct ChannelAssignments;
class ComputeProgram;
class DynamicVBO;
class GfxDeviceStats;
class GpuProgram;
class ImageReference;
class Matrix4x4f;
class ShaderPropertySheet;
class SubProgram;
class ThreadSharedObject;
class VertexData;
class VertexDeclaration;
struct AsyncUploadRequest;
struct ComputeBindingTables;
struct ComputeConstantBufferList;
struct ComputeKernelBindings;
struct ComputeResourceBindings;
struct ComputeUniformList;
struct ComputeUniformParam;
struct CreateGpuProgramOutput;
struct DynamicVBOChunkHandle;
struct GfxDeviceState;
struct GeometryJobSlot;
struct GPUSkinningInfo;
struct GPUSkinPoseBuffer;
struct GpuProgramParameterRecords;
struct GpuProgramSet;
struct JobFence;
struct VertexChannelLayout;

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define GFX_PURE(result, name, parameters, arguments) virtual result name parameters = 0;
#define GFX_BASE(result, name, parameters, arguments) virtual result name parameters;
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE

    // The dynamic vertex buffer, made through CreateDynamicVBO on first use
    // (null when the device makes none).
    DynamicVBO* GetDynamicVBO();
    // Deletes the dynamic vertex buffer and forgets it.
    void ReleaseDynamicVBO();
    // A vertex buffer of at least max(vertexCount, 1) 8-byte elements: kind 0
    // opaque white, kind 1 the default direction. Null when the device makes
    // no buffers or the kind is unknown. The stride is 8.
    GfxBuffer* GetDefaultVertexStream(int kind, int vertexCount);
    static constexpr std::uint32_t kDefaultVertexStreamStride = 8;
    // A surface of the source's kind that shares its storage under another
    // texture id; null when no record could be allocated.
    RenderSurfaceBase* AliasRenderSurface(const RenderSurfaceBase* source, TextureID texture);
    // A fence handle for ScheduleGeometryJobs and
    // ScheduleDynamicVBOGeometryJobs; 0 when none is left.
    GeometryJobFenceID AllocateGeometryJobFence();
    // Device destructors call it first, while DeleteBuffer still works.
    void DestroyBaseResources();
    // Bit 2 reloads every texture, bit 1 logs that shaders cannot be
    // reloaded, bit 0 releases every render texture.
    void ReloadDeviceResources(std::uint32_t flags);

    // State the base keeps, for devices, the threaded client and tests.
    GfxDeviceState& GetState() { return *m_State; }
    const GfxDeviceState& GetState() const { return *m_State; }
    GfxDeviceStats& GetFrameStats();
    const GfxDeviceStats& GetSavedStats() const;

    int GetRenderer() const { return m_Renderer; }
    void SetRenderer(int renderer) { m_Renderer = renderer; }

protected:
    void FinishGeometryJobSlot(GeometryJobSlot& slot);

    GfxDeviceState* m_State;
    int m_Renderer = kGfxRendererNone;
};

// A device that can run on the render worker thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Refuses with an error: threadable devices bind through SetShadersThreadable.
    void SetShadersMainThread(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters) override;

    // Called once after creation with thread ownership held.
    virtual void OnDeviceCreated() {}
    virtual void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                                      const void* preparedValues) = 0;
    // The stages, as bits, whose prepared values SetShadersThreadable reads
    // for these programs; the others need not be prepared.
    virtual std::uint32_t GetValueStagesRead(const GpuProgramSet&) const { return ~0u; }
};

// Live device buffers, one list per buffer kind; devices link what they create
// and unlink what they delete.
struct DeviceBufferList
{
    static void Link(GfxDevice& device, GfxBuffer* buffer);
    static void Unlink(GfxDevice& device, GfxBuffer* buffer);
};
