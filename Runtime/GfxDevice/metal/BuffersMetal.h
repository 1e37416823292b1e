#pragma once
// The Metal device's vertex and index buffers: up to four Metal buffers each,
// so that a buffer rewritten every frame never overwrites what the GPU may
// still read. A static buffer (mode 0) has one Metal buffer, replaced at every
// update; a dynamic one rotates its four at the first write of each frame and
// copies a slot the GPU has not finished with instead of waiting for it.
//
// Thread contract: the thread that drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class MTLBuffer;

struct BufferMetal : GfxBuffer
{
    struct Slot
    {
        MTLBuffer* buffer = nullptr;  // owned reference
        std::int64_t mapOffset = -1;
        std::int64_t mapSize = -1;
        std::int32_t frameStamp = 0;
    };

    std::int32_t target = 0;  // 0 vertex buffer, 1 index buffer
    std::int32_t mode = 0;    // 0 static, else dynamic
    std::int32_t callerValue = 0;
    std::int64_t length = 0;
    Slot slots[4];
    bool dynamic = false;
    std::int32_t currentSlot = 0;
    std::int32_t advanceFrame = 0;

    ~BufferMetal();
    // What draws bind: the current slot's buffer.
    MTLBuffer* Current() const { return slots[currentSlot].buffer; }
    // The current slot gets a new zero-filled buffer of the same length.
    void RecreateStorage();
};
