#pragma once
// A device that accepts every call and draws nothing: states are interned,
// surfaces have no storage, buffers are plain memory (so buffer writers and
// geometry jobs work), and draws are counted in the statistics. The player
// uses it in batch mode; tests and subsystems that draw use it where no real
// device exists.
//
// Threadable, so it may run behind the threaded client. Driven by one thread
// at a time, like every device.

#include "Runtime/GfxDevice/GfxDevice.h"

#include <memory>

class GfxDeviceNull : public GfxThreadableDevice
{
public:
    GfxDeviceNull();
    ~GfxDeviceNull() override;

#define GFX_PURE(result, name, parameters, arguments) result name parameters override;
#define GFX_BASE(result, name, parameters, arguments)
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE

    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                      std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssignments* channels) override;

    void SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                              const void* preparedValues) override;

    // The bytes a buffer of this device holds (tests read what writers wrote).
    static const std::uint8_t* GetBufferData(const GfxBuffer* buffer);

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

GfxDevice* CreateGfxDeviceNull();
