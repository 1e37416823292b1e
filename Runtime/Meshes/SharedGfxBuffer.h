#pragma once
// A device vertex or index buffer shared between its owner and whoever draws
// from it later (render nodes, intermediate renderers): a reference-counted
// holder created under kMemGeometry with a count of 1. The last release
// deletes the device buffer on the current device.
//
// A holder that wants to write the buffer while someone else still holds it
// swaps it for a fresh one first (Unshare), so readers keep the old bytes.
//
// Counts: any thread. Creation, Unshare and the last release: the thread
// that drives the device.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}

    // A holder of a new, empty device buffer of the kind; null when there is
    // no device or it makes no buffers.
    static SharedGfxBuffer* Create(GfxBufferKind kind);
    // With a count of 1 the buffer itself; otherwise a holder of a new empty
    // buffer of the same kind, one reference of the old one dropped. Null
    // stays null; null also when no new buffer can be made (the old
    // reference is dropped all the same).
    static SharedGfxBuffer* Unshare(SharedGfxBuffer* buffer);

    GfxBuffer* GetBuffer() const { return m_Buffer; }
    GfxBufferKind GetKind() const { return m_Buffer->kind; }

protected:
    ~SharedGfxBuffer() override;

private:
    GfxBuffer* m_Buffer;
};
