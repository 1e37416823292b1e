#pragma once
// The stand-in's rasteriser: what one draw of a render encoder hands the GPU
// timeline, and the pixel codec it reads and writes attachments and
// textures with.
//
// A draw runs the pipeline's vertex function per vertex, clips each triangle
// to the view volume, and fills it with the top-left rule at every sample of
// the attachments, interpolating the vertex outputs perspective-correctly
// into the fragment function's inputs; then stencil, depth, blending, write
// masks and alpha to coverage as the state says. Points, lines and wireframe
// draw nothing.
//
// Thread contract: runs on the GPU timeline, one draw at a time.

#include "Platform/Metal/MetalDevice.h"

#include <cstdint>

struct MTLDrawCall
{
    struct BufferBinding
    {
        MTLRef<MTLBuffer> buffer;
        std::size_t offset = 0;
    };
    struct StageBindings
    {
        BufferBinding buffers[kMTLMaxBufferArguments];
        MTLRef<MTLTexture> textures[kMTLMaxBufferArguments];
        MTLRef<MTLSamplerState> samplers[kMTLMaxBufferArguments];
    };

    MTLRenderPassDescriptor pass;
    MTLRef<MTLRenderPipelineState> pipeline;
    MTLRef<MTLDepthStencilState> depthStencil;
    std::uint32_t stencilReference = 0;
    MTLCullMode cullMode = MTLCullMode::None;
    MTLWinding winding = MTLWinding::Clockwise;
    float depthBias = 0, slopeScale = 0, biasClamp = 0;
    MTLTriangleFillMode fillMode = MTLTriangleFillMode::Fill;
    bool hasViewport = false;
    double viewport[6] = {0, 0, 0, 0, 0, 1};  // x, y, width, height, near, far
    bool hasScissor = false;
    std::uint32_t scissor[4] = {0, 0, 0, 0};
    StageBindings vertex;
    StageBindings fragment;

    MTLPrimitiveType primitive = MTLPrimitiveType::Triangle;
    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t instanceCount = 1;
    bool indexed = false;
    MTLRef<MTLBuffer> indexBuffer;
    MTLIndexType indexType = MTLIndexType::UInt16;
    std::size_t indexOffset = 0;
    std::int32_t baseVertex = 0;
};

void MTLRasterize(const MTLDrawCall& draw);

// One texel or sample as red, green, blue, alpha (sRGB formats decoded);
// formats the codec does not know read as zero and write nothing.
void MTLReadPixel(MTLPixelFormat format, const std::uint8_t* bytes, float rgba[4]);
void MTLWritePixel(MTLPixelFormat format, const float rgba[4], std::uint8_t* bytes);
