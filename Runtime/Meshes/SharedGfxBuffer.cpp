/*
 * Wraps a device buffer in a counted record: Create makes both, Unshare swaps a shared one for a
 * fresh one before writing, and the last Release deletes the buffer through the destructor.
 */
#include "Runtime/Meshes/SharedGfxBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteBuffer(m_Buffer);
}

SharedGfxBuffer* SharedGfxBuffer::Create(GfxBufferKind kind)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    GfxBuffer* buffer = kind == GfxBufferKind::Index ? device->CreateIndexBuffer() : device->CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    SharedGfxBuffer* shared = NewThreadSharedObject<SharedGfxBuffer>(kMemGeometry, buffer);
    // No record took the buffer, so it must be deleted here or it would leak.
    if (shared == nullptr)
        device->DeleteBuffer(buffer);
    return shared;
}

SharedGfxBuffer* SharedGfxBuffer::Unshare(SharedGfxBuffer* buffer)
{
    if (buffer == nullptr || buffer->GetRefCount() == 1)
        return buffer;
    const GfxBufferKind kind = buffer->GetKind();
    // The old reference is given up even when Create returns null, so the caller must keep only
    // the returned pointer.
    SharedGfxBuffer* fresh = Create(kind);
    buffer->ThreadSharedObject::Release(kMemGeometry);
    return fresh;
}

void SharedGfxBuffer::Release(const SharedGfxBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->ThreadSharedObject::Release(kMemGeometry);
}
