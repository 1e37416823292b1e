#pragma once
// A device buffer shared by counted references between its owner (a
// deformed renderer, a canvas batch) and the render nodes that draw from it,
// so the render thread can keep drawing last frame's buffer while the owner
// writes a new one. Copy-on-write: an owner that wants to write a buffer
// others still hold replaces its reference with a fresh buffer (Unshare).
//
// Thread contract: counts are atomic, any thread may drop a reference; the
// device buffer is deleted on the thread that drops the last one, through
// the current device. Created and unshared on the main thread.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    // Takes ownership of the device buffer (may be null).
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}

    // A new record (count 1, label Geometry) around a new empty device
    // buffer of the kind; null when there is no device or no memory.
    static SharedGfxBuffer* Create(GfxBufferKind kind);
    // The holder's reference made exclusive: the buffer itself when nobody
    // else holds it, else a new empty buffer of the same kind, the old
    // reference being released. Null stays null.
    static SharedGfxBuffer* Unshare(SharedGfxBuffer* buffer);
    // Drops one reference (label Geometry); null is ignored.
    static void Release(const SharedGfxBuffer* buffer);

    GfxBuffer* GetBuffer() const { return m_Buffer; }
    // Vertex for a holder without a device buffer.
    GfxBufferKind GetKind() const { return m_Buffer != nullptr ? m_Buffer->kind : GfxBufferKind::Vertex; }

protected:
    ~SharedGfxBuffer() override;

private:
    GfxBuffer* m_Buffer;
};
