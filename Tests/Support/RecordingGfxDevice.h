#pragma once
// A null graphics device that keeps a canonical log of every call made on it,
// so that two runs (the direct device and the threaded client replaying on a
// worker) can be compared line by line.
//
// Canonical means: device objects (states, buffers, surfaces, programs) are
// numbered in the order this device created them, texture and compute-buffer
// ids in the order they first appear, data passed by value or by pointer with
// a known size is hashed, and each line names the calling thread by the order
// it first called. Calls that the base behaviour makes on the device itself
// are logged indented below the call that made them.
//
// Any thread may call; the log is locked.

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct RecordingCallSignature;
class RecordingGfxLog;

// Every operation, logged, then passed to the null device.
class RecordingGfxDeviceCalls : public GfxDeviceNull
{
public:
    RecordingGfxDeviceCalls();
    ~RecordingGfxDeviceCalls() override;

#define GFX_RECORD(result, name, parameters, arguments) result name parameters override;
#define GFX_PURE GFX_RECORD
#define GFX_BASE GFX_RECORD
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE
#undef GFX_RECORD

    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override;

    // The log, one call per line.
    std::vector<std::string> GetLog() const;
    std::string GetLogText() const;
    void ClearLog();

protected:
    // Adds "payload=<hash>" to the next logged call.
    void NotePayload(const void* data, std::size_t size) const;

    std::unique_ptr<RecordingGfxLog> m_Log;
};

class RecordingGfxDevice : public RecordingGfxDeviceCalls
{
public:
    // The calls whose data the generic log cannot size.
    void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void UpdateConstantBuffer(std::uint32_t bufferID, std::uint32_t size, const void* data) override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                      std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override;
    void SetTextures(int programStage, int count, const GfxTextureBinding* bindings) override;
    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc& desc) override;
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc& desc) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, std::uint32_t size) override;

private:
    // Several buffers can be mapped at once (geometry jobs map vertices and
    // indices together): each write ends against its own mapping.
    std::map<GfxBuffer*, void*> m_WritePointers;
};
