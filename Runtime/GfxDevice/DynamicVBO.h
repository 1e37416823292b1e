#pragma once
// Memory for geometry generated every frame, handed out in chunks that are
// filled, released and drawn within the frame. The device owns one
// (GfxDevice::GetDynamicVBO); each device kind makes its own implementation.

#include <cstdint>

class DynamicVBO
{
public:
    DynamicVBO() = default;
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // The frame with this number ended: chunks handed out off the main
    // thread are forgotten.
    virtual void EndFrame(std::uint32_t frameNumber) { (void)frameNumber; }
};
