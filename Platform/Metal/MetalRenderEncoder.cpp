// The render encoder's state commands and its draws with the checks the
// platform's validation layer makes; the GPU rasterises what passes them.

#include "Platform/Metal/MetalDevice.h"

#include "Platform/Metal/MetalRasterizerInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Turns an object into the text used in command lines: a null pointer becomes "nil" and an empty
// label becomes "unnamed", so a line has a word in that place whatever was passed.
std::string Named(const MTLObject* object)
{
    if (object == nullptr)
        return "nil";
    return object->label().empty() ? "unnamed" : object->label();
}

// TriangleStrip leaves the switch by break and shares the final return with values outside the
// enumerators, so the function returns a string on every path.
const char* PrimitiveName(MTLPrimitiveType type)
{
    switch (type)
    {
        case MTLPrimitiveType::Point: return "point";
        case MTLPrimitiveType::Line: return "line";
        case MTLPrimitiveType::LineStrip: return "linestrip";
        case MTLPrimitiveType::Triangle: return "triangle";
        case MTLPrimitiveType::TriangleStrip: break;
    }
    return "trianglestrip";
}

// Gives the raw number of a pixel format, which ValidateDraw prints when an attachment and the
// pipeline disagree.
std::uint32_t FormatNumber(MTLPixelFormat format)
{
    return static_cast<std::uint32_t>(format);
}
} // namespace

// Keeps the pipeline for later draws and encodes a named command whose body is empty. The state
// takes effect through EncodeDraw, which copies the current members into each draw; the other
// state setters here work the same way.
void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    m_Pipeline = state;
    Encode("setRenderPipelineState " + Named(state), [] {});
}

void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    m_DepthStencil = state;
    Encode("setDepthStencilState " + Named(state), [] {});
}

void MTLRenderCommandEncoder::setStencilReferenceValue(std::uint32_t value)
{
    m_StencilReference = value;
    Encode("setStencilReferenceValue " + std::to_string(value), [] {});
}

void MTLRenderCommandEncoder::setCullMode(MTLCullMode mode)
{
    m_CullMode = mode;
    static const char* const kNames[] = {"none", "front", "back"};
    // The index is capped at 2, so a mode value above the last name still reads inside the table.
    // This affects the text alone; m_CullMode keeps the value as passed.
    Encode(std::string("setCullMode ") + kNames[std::min<std::uint32_t>(std::uint32_t(mode), 2)], [] {});
}

void MTLRenderCommandEncoder::setFrontFacingWinding(MTLWinding winding)
{
    m_Winding = winding;
    Encode(std::string("setFrontFacingWinding ") +
               (winding == MTLWinding::Clockwise ? "clockwise" : "counterclockwise"),
           [] {});
}

// The three values share one array in a fixed order: bias at 0, slope scale at 1, clamp at 2.
// EncodeDraw unpacks them by those positions, so both places must change together.
void MTLRenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float clamp)
{
    m_DepthBias[0] = depthBias;
    m_DepthBias[1] = slopeScale;
    m_DepthBias[2] = clamp;
    // The name takes 13 characters and %g prints a float in about 12 at the longest, such as
    // -1.17549e-38, so 96 bytes hold the whole line.
    char text[96];
    std::snprintf(text, sizeof(text), "setDepthBias %g %g %g", depthBias, slopeScale, clamp);
    Encode(text, [] {});
}

void MTLRenderCommandEncoder::setTriangleFillMode(MTLTriangleFillMode mode)
{
    m_FillMode = mode;
    Encode(std::string("setTriangleFillMode ") + (mode == MTLTriangleFillMode::Lines ? "lines" : "fill"), [] {});
}

// Binds a buffer and a byte offset to one slot of the vertex stage. The offset is not compared
// with the buffer's length here; ValidateDraw adds it in when it works out how far a draw's
// attributes read.
void MTLRenderCommandEncoder::setVertexBuffer(MTLBuffer* buffer, std::size_t offset, std::uint32_t index)
{
    // The range check comes before the array is touched. A slot out of range is reported and
    // leaves both the bindings and the command stream as they were.
    if (index >= kMTLMaxBufferArguments)
    {
        m_Buffer.device().ReportValidationError("setVertexBuffer at index " + std::to_string(index));
        return;
    }
    m_VertexBuffers[index] = {MTLRef<MTLBuffer>(buffer), offset};
    Encode("setVertexBuffer " + std::to_string(index) + " offset " + std::to_string(offset) +
               (buffer == nullptr ? " nil" : ""),
           [] {});
}

void MTLRenderCommandEncoder::setFragmentBuffer(MTLBuffer* buffer, std::size_t offset, std::uint32_t index)
{
    // Same order as for vertex buffers: an index outside the table is reported and returns before
    // anything is stored or encoded.
    if (index >= kMTLMaxBufferArguments)
    {
        m_Buffer.device().ReportValidationError("setFragmentBuffer at index " + std::to_string(index));
        return;
    }
    m_FragmentBuffers[index] = {MTLRef<MTLBuffer>(buffer), offset};
    Encode("setFragmentBuffer " + std::to_string(index) + " offset " + std::to_string(offset), [] {});
}

void MTLRenderCommandEncoder::setVertexTexture(MTLTexture* texture, std::uint32_t index)
{
    // The guard keeps a large index from writing past the texture table.
    if (index < kMTLMaxBufferArguments)
        m_VertexTextures[index] = texture;
    Encode("setVertexTexture " + std::to_string(index) + " " + Named(texture), [] {});
}

void MTLRenderCommandEncoder::setFragmentTexture(MTLTexture* texture, std::uint32_t index)
{
    if (index < kMTLMaxBufferArguments)
        m_FragmentTextures[index] = texture;
    Encode("setFragmentTexture " + std::to_string(index) + " " + Named(texture), [] {});
}

void MTLRenderCommandEncoder::setVertexSamplerState(MTLSamplerState* sampler, std::uint32_t index)
{
    if (index < kMTLMaxBufferArguments)
        m_VertexSamplers[index] = sampler;
    Encode("setVertexSamplerState " + std::to_string(index) + " " + Named(sampler), [] {});
}

void MTLRenderCommandEncoder::setFragmentSamplerState(MTLSamplerState* sampler, std::uint32_t index)
{
    if (index < kMTLMaxBufferArguments)
        m_FragmentSamplers[index] = sampler;
    Encode("setFragmentSamplerState " + std::to_string(index) + " " + Named(sampler), [] {});
}

// Answers null both for an index outside the table and for a slot with nothing bound, so a caller
// cannot tell the two apart from the result.
MTLTexture* MTLRenderCommandEncoder::BoundFragmentTexture(std::uint32_t index) const
{
    return index < kMTLMaxBufferArguments ? m_FragmentTextures[index].get() : nullptr;
}

MTLSamplerState* MTLRenderCommandEncoder::BoundFragmentSampler(std::uint32_t index) const
{
    return index < kMTLMaxBufferArguments ? m_FragmentSamplers[index].get() : nullptr;
}

MTLBuffer* MTLRenderCommandEncoder::BoundVertexBuffer(std::uint32_t index) const
{
    return index < kMTLMaxBufferArguments ? m_VertexBuffers[index].buffer.get() : nullptr;
}

// Checks the encoder's present state against the pipeline before a draw is encoded: first that a
// pipeline is set, then attachment formats, then sample counts, then the reach of the vertex
// attributes. The first mismatch is reported under the name in what and ends the check with false.
// It encodes nothing itself; the callers log the refused line.
bool MTLRenderCommandEncoder::ValidateDraw(const char* what, std::uint32_t firstVertex, std::uint32_t vertexCount,
                                           std::uint32_t instanceCount)
{
    MTLDevice& device = m_Buffer.device();
    auto refuse = [&](const std::string& why) {
        device.ReportValidationError(std::string(what) + ": " + why);
        return false;
    };
    // This test must stay first, because the checks below read the pipeline's descriptor.
    if (!m_Pipeline)
        return refuse("no render pipeline state is set");
    const MTLRenderPipelineDescriptor& pipeline = m_Pipeline->descriptor();
    std::uint32_t passSamples = 0;
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        const MTLTexture* texture = m_Pass.colorAttachments[i].texture.get();
        // A missing texture counts as the format Invalid. An empty slot therefore matches only a
        // pipeline that declares Invalid there, and a bound texture the pipeline does not expect
        // is refused too.
        const MTLPixelFormat format = texture != nullptr ? texture->pixelFormat() : MTLPixelFormat::Invalid;
        if (format != pipeline.colorAttachments[i].pixelFormat)
            return refuse("colour attachment " + std::to_string(i) + " has pixel format " +
                          std::to_string(FormatNumber(format)) + " but the pipeline expects " +
                          std::to_string(FormatNumber(pipeline.colorAttachments[i].pixelFormat)));
        // The first bound colour attachment gives the sample count of the pass. Zero means that
        // none has been found yet.
        if (texture != nullptr && passSamples == 0)
            passSamples = texture->sampleCount();
    }
    const MTLTexture* depth = m_Pass.depthAttachment.texture.get();
    const MTLTexture* stencil = m_Pass.stencilAttachment.texture.get();
    if ((depth != nullptr ? depth->pixelFormat() : MTLPixelFormat::Invalid) != pipeline.depthAttachmentPixelFormat)
        return refuse("the depth attachment does not match the pipeline's depth pixel format");
    if ((stencil != nullptr ? stencil->pixelFormat() : MTLPixelFormat::Invalid) != pipeline.stencilAttachmentPixelFormat)
        return refuse("the stencil attachment does not match the pipeline's stencil pixel format");
    // A depth-only pass has no colour texture to ask, so the depth texture supplies the count. If
    // the count is still zero, the comparison below is skipped.
    if (passSamples == 0 && depth != nullptr)
        passSamples = depth->sampleCount();
    if (passSamples != 0 && passSamples != pipeline.sampleCount)
        return refuse("the pass has " + std::to_string(passSamples) + " samples but the pipeline " +
                      std::to_string(pipeline.sampleCount));

    // Despite its name this is one past the last vertex: a start of 4 and a count of 3 give 7, the
    // number of elements a per-vertex stream must hold. The sum is made in 64 bits so that two
    // large 32-bit values do not wrap.
    const std::uint64_t lastVertex = std::uint64_t(firstVertex) + vertexCount;
    for (std::uint32_t attribute : pipeline.vertexFunction->Attributes())
    {
        const MTLVertexAttributeDescriptor& layout = pipeline.vertexDescriptor.attributes[attribute];
        const std::uint32_t index = layout.bufferIndex;
        if (index >= kMTLMaxBufferArguments || !m_VertexBuffers[index].buffer)
            return refuse("vertex attribute " + std::to_string(attribute) + " reads buffer " + std::to_string(index) +
                          " but none is bound");
        const MTLVertexBufferLayoutDescriptor& stream = pipeline.vertexDescriptor.layouts[index];
        // One element is the answer for a stream that steps neither per vertex nor per instance,
        // and for a per-instance stream with a step rate of zero. Otherwise instances are divided
        // by the rate and rounded up: 5 instances at rate 2 need (5 + 2 - 1) / 2 = 3 elements.
        std::uint64_t elements = 1;
        if (stream.stepFunction == MTLVertexStepFunction::PerVertex)
            elements = lastVertex;
        else if (stream.stepFunction == MTLVertexStepFunction::PerInstance && stream.stepRate != 0)
            elements = (std::uint64_t(instanceCount) + stream.stepRate - 1) / stream.stepRate;
        // With no elements nothing is read. Going on would compute elements - 1 on an unsigned
        // zero and wrap to a huge value.
        if (elements == 0)
            continue;
        // The last element needs only its own attribute bytes, not a full stride. With 3 elements,
        // stride 16, attribute offset 12, a 4-byte format and buffer offset 0, the end is 2 * 16 +
        // 12 + 4 = 48.
        const std::uint64_t end = m_VertexBuffers[index].offset + (elements - 1) * stream.stride + layout.offset +
                                  MTLVertexFormatSize(layout.format);
        if (end > m_VertexBuffers[index].buffer->length())
            return refuse("vertex attribute " + std::to_string(attribute) + " reads " + std::to_string(end) +
                          " bytes of buffer " + std::to_string(index) + ", which holds " +
                          std::to_string(m_VertexBuffers[index].buffer->length()));
    }
    return true;
}

// Passes the buffers and textures of both stages to Use. Both draw methods call it after
// validation and before EncodeDraw, so a refused draw registers nothing.
void MTLRenderCommandEncoder::UseBoundResources()
{
    for (int i = 0; i < kMTLMaxBufferArguments; ++i)
    {
        Use(m_VertexBuffers[i].buffer.get());
        Use(m_FragmentBuffers[i].buffer.get());
        Use(m_VertexTextures[i].get());
        Use(m_FragmentTextures[i].get());
    }
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, std::uint32_t vertexStart,
                                             std::uint32_t vertexCount, std::uint32_t instanceCount)
{
    const std::string line = std::string("drawPrimitives ") + PrimitiveName(type) + " " +
                             std::to_string(vertexStart) + " " + std::to_string(vertexCount) + " " +
                             std::to_string(instanceCount);
    // ValidateDraw has already reported the reason, so this branch just records the refused line.
    if (!ValidateDraw("drawPrimitives", vertexStart, vertexCount, instanceCount))
    {
        m_Buffer.device().LogCommand("render " + line + " refused");
        return;
    }
    UseBoundResources();
    EncodeDraw(line, [=](MTLDrawCall& draw) {
        draw.primitive = type;
        draw.vertexStart = vertexStart;
        draw.vertexCount = vertexCount;
        draw.instanceCount = instanceCount;
    });
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, std::uint32_t indexCount,
                                                    MTLIndexType indexType, MTLBuffer* indexBuffer,
                                                    std::size_t indexBufferOffset, std::uint32_t instanceCount,
                                                    std::int32_t baseVertex)
{
    // The line is built before the checks because a refusal logs it as well.
    const std::string line = std::string("drawIndexedPrimitives ") + PrimitiveName(type) + " " +
                             std::to_string(indexCount) + (indexType == MTLIndexType::UInt16 ? " u16" : " u32") +
                             " offset " + std::to_string(indexBufferOffset) + " " + std::to_string(instanceCount) +
                             " base " + std::to_string(baseVertex);
    MTLDevice& device = m_Buffer.device();
    auto refuse = [&](const std::string& why) {
        device.ReportValidationError("drawIndexedPrimitives: " + why);
        device.LogCommand("render " + line + " refused");
    };
    const std::size_t indexBytes = indexType == MTLIndexType::UInt16 ? 2 : 4;
    if (indexBuffer == nullptr)
        return refuse("no index buffer");
    // Indices are 2 or 4 bytes wide and the offset must be a multiple of that: offset 6 passes for
    // 16-bit indices and is refused for 32-bit ones, as 6 % 4 is 2.
    if (indexBufferOffset % indexBytes != 0)
        return refuse("index buffer offset " + std::to_string(indexBufferOffset) + " is not aligned to the index size");
    // The byte range is computed in 64 bits, since an index count times 4 can exceed 32 bits. It
    // must be checked before the loop below reads the buffer.
    const std::uint64_t end = std::uint64_t(indexBufferOffset) + std::uint64_t(indexCount) * indexBytes;
    if (end > indexBuffer->length())
        return refuse("indices up to byte " + std::to_string(end) + " of an index buffer of " +
                      std::to_string(indexBuffer->length()));
    // The vertices the indices reach must lie in the vertex buffers.
    std::int64_t highest = -1;
    const auto* bytes = static_cast<const std::uint8_t*>(indexBuffer->contents()) + indexBufferOffset;
    // Walks the indices on the CPU as they stand when the draw is encoded. Indices 0, 2, 1 with
    // base vertex 4 reach vertex 6, so ValidateDraw is asked about 7 vertices from zero. With no
    // indices the value stays -1 and the count is 0.
    for (std::uint32_t i = 0; i < indexCount; ++i)
    {
        std::uint32_t index = 0;
        if (indexBytes == 2)
        {
            std::uint16_t small;
            std::memcpy(&small, bytes + i * 2, 2);
            index = small;
        }
        else
            std::memcpy(&index, bytes + i * 4, 4);
        highest = std::max<std::int64_t>(highest, std::int64_t(index) + baseVertex);
    }
    if (highest < -1)
        return refuse("a base vertex below zero");
    if (!ValidateDraw("drawIndexedPrimitives", 0, std::uint32_t(highest + 1), instanceCount))
    {
        device.LogCommand("render " + line + " refused");
        return;
    }
    UseBoundResources();
    Use(indexBuffer);
    // vertexCount carries the number of indices here, and the indexed flag tells the two meanings
    // apart. vertexStart keeps its default of 0, as the start is expressed by indexOffset.
    EncodeDraw(line, [=](MTLDrawCall& draw) {
        draw.primitive = type;
        draw.vertexCount = indexCount;
        draw.instanceCount = instanceCount;
        draw.indexed = true;
        draw.indexBuffer = indexBuffer;
        draw.indexType = indexType;
        draw.indexOffset = indexBufferOffset;
        draw.baseVertex = baseVertex;
    });
}

// Takes a snapshot of the encoder's state, lets the caller add the fields of its kind of draw, and
// encodes a command that rasterises the snapshot. State set after this call changes the members
// but not the draws already encoded.
void MTLRenderCommandEncoder::EncodeDraw(const std::string& line, const std::function<void(MTLDrawCall&)>& fill)
{
    // The draw is held by a shared pointer that the command's lambda captures, so copies of the
    // lambda share one draw and it lives as long as the last of them.
    auto draw = std::make_shared<MTLDrawCall>();
    draw->pass = m_Pass;
    draw->pipeline = m_Pipeline;
    draw->depthStencil = m_DepthStencil;
    draw->stencilReference = m_StencilReference;
    draw->cullMode = m_CullMode;
    draw->winding = m_Winding;
    draw->depthBias = m_DepthBias[0];
    draw->slopeScale = m_DepthBias[1];
    draw->biasClamp = m_DepthBias[2];
    draw->fillMode = m_FillMode;
    draw->hasViewport = m_HasViewport;
    std::copy(m_Viewport, m_Viewport + 6, draw->viewport);
    draw->hasScissor = m_HasScissor;
    std::copy(m_Scissor, m_Scissor + 4, draw->scissor);
    for (int i = 0; i < kMTLMaxBufferArguments; ++i)
    {
        draw->vertex.buffers[i] = {m_VertexBuffers[i].buffer, m_VertexBuffers[i].offset};
        draw->fragment.buffers[i] = {m_FragmentBuffers[i].buffer, m_FragmentBuffers[i].offset};
        draw->vertex.textures[i] = m_VertexTextures[i];
        draw->fragment.textures[i] = m_FragmentTextures[i];
        draw->vertex.samplers[i] = m_VertexSamplers[i];
        draw->fragment.samplers[i] = m_FragmentSamplers[i];
    }
    // Runs at once, after the state is copied, so what the caller sets wins over the snapshot and
    // its captures need not outlive this call.
    fill(*draw);
    Encode(line, [draw] { MTLRasterize(*draw); });
}
