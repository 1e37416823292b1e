#pragma once
// The shell's copy of an off-screen render target onto the drawable at
// present: a full-screen quad of the source texture, one pipeline kept for
// the last destination pixel format.
//
// Thread contract: the thread that drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceMetal;
class MTLBuffer;
class MTLFunction;
class MTLRenderPipelineState;

class FinalBlitMetal
{
public:
    FinalBlitMetal() = default;
    ~FinalBlitMetal();
    FinalBlitMetal(const FinalBlitMetal&) = delete;
    FinalBlitMetal& operator=(const FinalBlitMetal&) = delete;

    // Builds what the blit needs the first time and a pipeline when the
    // destination's pixel format changed; whether the vertex function exists.
    bool Prepare(RenderSurfaceBase* destination);
    // Draws the texture of the id over the destination in a pass of its own.
    void Draw(GfxDeviceMetal& device, TextureID texture);

    MTLRenderPipelineState* GetPipelineState() const { return m_Pipeline; }

private:
    MTLFunction* m_VertexFunction = nullptr;  // owned references
    MTLFunction* m_FragmentFunction = nullptr;
    MTLBuffer* m_Vertices = nullptr;
    MTLBuffer* m_Indices = nullptr;
    MTLRenderPipelineState* m_Pipeline = nullptr;
    RenderSurfaceBase* m_Destination = nullptr;
    bool m_Built = false;
};
