// Program binding, constants in the ring, built-in matrices and draws of the
// Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Math/Half.h"

#include <cmath>
#include <cstring>

namespace
{
// Copies the word instead of dereferencing, so the position need not be aligned, and moves the
// caller's pointer past it.
std::uint32_t ReadWord(const std::uint8_t*& at)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    at += 4;
    return word;
}

// Skips one list of the prepared values; answers where it ended.
const std::uint8_t* SkipList(const GpuProgramParameters::GroupCounts& counts, const std::uint8_t* at)
{
    for (;;)
    {
        // An entry starts with a word that holds the parameter's position in its low half and the
        // element count in its high half; a low half of 0xFFFF ends the list, so each list must
        // have that end. 0x00020005 announces two elements of parameter 5.
        const std::uint32_t header = ReadWord(at);
        if ((header & 0xFFFFu) == 0xFFFFu)
            return at;
        const std::size_t position = header & 0xFFFFu;
        // Positions run over scalars, then vectors, then matrices, and the group alone sets the
        // packed size of an element. With 4 scalars and 3 vectors, position 5 is a vector, so two
        // elements take 32 bytes.
        const std::size_t elementBytes = position < std::size_t(counts.scalars)                  ? 4
                                         : position < std::size_t(counts.scalars + counts.vectors) ? 16
                                                                                                   : 64;
        at += std::size_t(header >> 16) * elementBytes;
    }
}

// Bytes of one value of a parameter's type in the constant buffer.
std::size_t ValueBytes(int type)
{
    switch (type)
    {
        case kShaderParamBool: return 1;
        case kShaderParamHalf:
        case kShaderParamShort: return 2;
        default: break;
    }
    return 4;
}

void StoreValue(int type, float value, std::uint8_t* out)
{
    switch (type)
    {
        case kShaderParamFloat: std::memcpy(out, &value, 4); break;
        case kShaderParamBool: *out = value != 0.0f ? 1 : 0; break;
        case kShaderParamHalf:
        {
            const std::uint16_t half = ConvertFloatToHalf(value);
            std::memcpy(out, &half, 2);
            break;
        }
        case kShaderParamShort:
        {
            // Converting a NaN or an infinity to an integer is undefined in C++, so those become
            // 0. Other values lose their fraction: 2.9 gives 2 and -2.9 gives -2.
            const std::int16_t truncated = std::isfinite(value) ? std::int16_t(std::trunc(value)) : 0;
            std::memcpy(out, &truncated, 2);
            break;
        }
        default:
        {
            const std::int32_t truncated = std::isfinite(value) ? std::int32_t(std::trunc(value)) : 0;
            std::memcpy(out, &truncated, 4);
            break;
        }
    }
}

// One list of a constant buffer's values, written at the parameters' offsets.
// Vectors keep the shading language's strides: two components take two
// values' room, three and four take four.
const std::uint8_t* WriteList(const GpuProgramParameters::ConstantBuffer& block, const std::uint8_t* at,
                              std::uint8_t* destination)
{
    const GpuProgramParameters::GroupCounts& counts = block.m_Counts;
    for (;;)
    {
        const std::uint32_t header = ReadWord(at);
        if ((header & 0xFFFFu) == 0xFFFFu)
            return at;
        const std::size_t position = header & 0xFFFFu;
        const std::size_t elements = header >> 16;
        const std::size_t elementBytes = position < std::size_t(counts.scalars)                  ? 4
                                         : position < std::size_t(counts.scalars + counts.vectors) ? 16
                                                                                                   : 64;
        const std::uint8_t* values = at;
        // Moved on before the checks, so that an entry left out below still leaves the position at
        // the next header.
        at += elements * elementBytes;
        if (position >= block.m_Params.size())
            continue;
        const GpuProgramParameters::ValueParameter& param = block.m_Params[position];
        const std::size_t size = ValueBytes(param.m_ValueType);
        const int columns = param.IsMatrix() ? 16 : std::clamp<int>(param.m_ColumnCount, 1, 4);
        // A half vector of three components has size 2 and stride 8: its components lie at 0, 2
        // and 4, and the next element starts at 8. A matrix is 16 components without gaps.
        const std::size_t stride = param.IsMatrix() ? 16 * size : columns == 1 ? size : columns == 2 ? 2 * size : 4 * size;
        // The whole entry is dropped when its last element, counted with the full stride, would
        // end past the block.
        if (param.m_Location < 0 ||
            std::size_t(param.m_Location) + elements * stride > std::size_t(std::max(block.m_Size, 0)))
            continue;
        // The source steps by the packed size and the target by the stride: element 1 of a
        // two-component float array is read at byte 16 and written at byte 8.
        for (std::size_t e = 0; e < elements; ++e)
            for (int c = 0; c < columns; ++c)
            {
                float value;
                std::memcpy(&value, values + e * elementBytes + std::size_t(c) * 4, 4);
                StoreValue(param.m_ValueType, value, destination + param.m_Location + e * stride + std::size_t(c) * size);
            }
    }
}

// Metal has no quad type, so quads map to triangles, as does every value not listed.
MTLPrimitiveType PrimitiveType(int topology)
{
    switch (topology)
    {
        case kPrimitiveTriangleStrip: return MTLPrimitiveType::TriangleStrip;
        case kPrimitiveLines: return MTLPrimitiveType::Line;
        case kPrimitiveLineStrip: return MTLPrimitiveType::LineStrip;
        case kPrimitivePoints: return MTLPrimitiveType::Point;
        default: break;
    }
    return MTLPrimitiveType::Triangle;
}

// The tests before subtracting keep the unsigned count from wrapping: a strip of 1 vertex gives 0.
// A quad counts as two triangles and an incomplete one as none, so 10 vertices give 4.
std::uint32_t Primitives(int topology, std::uint32_t n)
{
    switch (topology)
    {
        case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads: return n / 4 * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
        default: break;
    }
    return n / 3;
}
} // namespace

// Reads prepared values in the order they are packed: the parameters' own list, one list per
// constant buffer, then the textures. Lists that are not written are still walked, because the
// next part is found only by reaching the end of the one before.
void GfxDeviceMetal::WriteStageConstants(int stage, const GpuProgramParameters& parameters, const std::uint8_t* values)
{
    std::uint8_t* destination = m_Ring.StageData(stage);
    if (values == nullptr)
        return;
    const std::uint8_t* at = SkipList(parameters.GetCounts(), values);
    const auto& blocks = parameters.GetConstantBuffers();
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        // Only the first constant buffer is used on this device.
        if (i == 0 && destination != nullptr)
            at = WriteList(blocks[i], at, destination);
        else
            at = SkipList(blocks[i].m_Counts, at);
    }
    std::uint32_t count;
    // The count is only peeked at: ApplyPreparedTextures gets the position of the count itself.
    std::memcpy(&count, at, 4);
    if (count != 0)
        ApplyPreparedTextures(at, *this, stage);
}

// Makes the programs current and gives them a new block in the ring. All stages reserve before a
// constant is written, because FinishReservation may move the block to another buffer. Null
// prepared values leave the block unwritten, and DrawClearQuad relies on that to put saved
// constants back itself.
void GfxDeviceMetal::SetShadersThreadable(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters,
                                          const void* preparedValues)
{
    EnsureRenderPass();
    m_Ring.BeginBlock();
    for (int stage = 1; stage < 6; ++stage)
    {
        m_BoundPrograms[stage] = static_cast<GpuProgramMetal*>(programs.programs[stage]);
        m_BoundParameters[stage] = parameters != nullptr ? parameters->parameters[stage] : nullptr;
        const GpuProgramParameters* stageParameters = m_BoundParameters[stage];
        if (m_BoundPrograms[stage] != nullptr && stageParameters != nullptr &&
            !stageParameters->GetConstantBuffers().empty())
            m_Ring.Reserve(stage, stageParameters->GetConstantBuffers()[0].m_Size);
    }
    // Kept for the calls that follow: while it is false, SetShaderPropertiesCopied and DrawBuffers
    // return without effect, until a later binding fits.
    m_ConstantsFit = m_Ring.FinishReservation();
    if (!m_ConstantsFit)
    {
        ConsolePrintError("Metal: the constants of a pass take %d bytes, more than a ring buffer holds\n",
                          int(m_Ring.BlockSize()));
        return;
    }
    const auto* values = static_cast<const GpuProgramPreparedValues*>(preparedValues);
    for (int stage = 1; stage < 6 && values != nullptr; ++stage)
        if (m_BoundPrograms[stage] != nullptr && m_BoundParameters[stage] != nullptr)
            WriteStageConstants(stage, *m_BoundParameters[stage], values->values[stage]);
}

// Overwrites constants of the programs already bound. After a draw the current block is the copy
// made by CarryForward, so that draw keeps its values and only later ones see the change.
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (!m_ConstantsFit)
        return;
    for (int stage = 1; stage < 6; ++stage)
    {
        if (m_BoundPrograms[stage] == nullptr || m_BoundParameters[stage] == nullptr)
            continue;
        dynamic_array<std::uint8_t> values{kMemTempAlloc};
        if (PrepareValuesOfSheet(properties, *m_BoundParameters[stage], values) && !values.empty())
            WriteStageConstants(stage, *m_BoundParameters[stage], values.data());
    }
}

// Completes the current block and binds it for one draw. CarryForward must come last: the encoder
// then already holds the offset of the completed block, and the ring moves on to a copy for the
// next draw.
void GfxDeviceMetal::BeforeDrawCall()
{
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    EnsureRenderPass();
    MTLRenderCommandEncoder* encoder = m_Context.renderEncoder;
    for (int stage = 1; stage < 6; ++stage)
    {
        const GpuProgramParameters* parameters = m_BoundParameters[stage];
        if (m_BoundPrograms[stage] == nullptr)
            continue;
        std::uint8_t* block = m_Ring.StageData(stage);
        if (parameters != nullptr && block != nullptr)
            for (int slot = 0; slot < 6; ++slot)
            {
                // A negative location means that the program has no place for this matrix.
                const int offset = parameters->GetBuiltinMatrixSlot(slot).m_Location;
                if (offset < 0)
                    continue;
                const Matrix4x4f& world = m_State->worldMatrix;
                Matrix4x4f matrix;
                // Slot 0 is projection times world-view, 1 world-view, 2 world, 3 the inverse of
                // world, 4 the transpose of world-view and 5 the transposed inverse of world-view,
                // the form that transforms normals.
                switch (slot)
                {
                    case 0:
                        matrix = m_State->builtins.matrices[kBuiltinMatrixProjection];
                        matrix.Multiply(worldView);
                        break;
                    case 1: matrix = worldView; break;
                    case 2: matrix = world; break;
                    case 3: Matrix4x4f::InvertAffine(world, matrix); break;
                    case 4:
                        matrix = worldView;
                        matrix.Transpose();
                        break;
                    default:
                        Matrix4x4f::InvertAffine(worldView, matrix);
                        matrix.Transpose();
                        break;
                }
                // Counted from the start of the block, so the stage's offset is added here, while
                // the block pointer already contains it. A matrix that would end past the ring
                // buffer is not written.
                const std::size_t end = std::size_t(m_Ring.StageOffset(stage)) + std::size_t(offset) + 64;
                if (std::int64_t(m_Ring.BlockStart()) + std::int64_t(end) <= ConstantBufferRingMetal::kBufferBytes)
                    std::memcpy(block + offset, matrix.GetPtr(), 64);
            }
        if (encoder != nullptr && m_Ring.CurrentBuffer() != nullptr)
            m_Ring.Bind(stage, *encoder);
    }
    m_Ring.CarryForward();
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelAssignments* channels)
{
    if (declaration == nullptr || channels == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // A pass whose constants did not fit in a ring buffer draws nothing.
    if (!m_ConstantsFit)
        return;
    const PipelineKeyMetal key = MakePipelineKey(declaration, *channels, streams, streamCount);
    MTLRenderPipelineState* pipeline = GetPipelineState(key);
    BeforeDrawCall();
    // Read only now, since EnsureRenderPass inside BeforeDrawCall may have changed the encoder.
    MTLRenderCommandEncoder* encoder = m_Context.renderEncoder;
    // Without a pipeline (refused and already logged) nothing can be drawn.
    if (pipeline == nullptr || encoder == nullptr)
        return;
    // A pipeline the encoder already has is not set again. The remembered one is valid for a
    // single encoder, as a new Metal encoder starts with no pipeline set.
    if (pipeline != m_CurrentPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_CurrentPipeline = pipeline;
    }
    ApplyDepthStencilAndRaster();
    if (m_TexturesDirty)
    {
        for (int stage = 0; stage < 6; ++stage)
            for (int unit = 0; unit < 32; ++unit)
            {
                const TextureID texture = m_BoundTextures[stage][unit];
                if (texture != 0 && texture != TextureID(-1))
                    BindTexture(stage, unit, unit, texture, encoder);
            }
        m_TexturesDirty = false;
    }
    GfxDeviceStats::Counters& counters = GetFrameStats().counters;
    auto* index = static_cast<BufferMetal*>(indexBuffer);
    // The GPU may read what this draw binds until this frame completes.
    const std::int32_t frame = GetMetalFrameCounter();
    // UpdateBuffer and BeginBufferWrite compare these stamps with the last completed frame before
    // they reuse a slot. Without them a slot could be overwritten while the GPU reads it.
    if (index != nullptr)
        index->slots[index->currentSlot].frameStamp = frame;
    for (int k = 0; k < streamCount && k < 4; ++k)
        if (auto* stream = static_cast<BufferMetal*>(streams[k].buffer))
            stream->slots[stream->currentSlot].frameStamp = frame;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // The base vertex is applied as a byte offset into each stream and not passed to the draw,
        // so streams need another look only when it changes. Base vertex 100 with a stride of 32
        // gives offset 3200.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
            for (int k = 0; k < streamCount && k < 4; ++k)
            {
                MTLBuffer* buffer =
                    streams[k].buffer != nullptr ? static_cast<BufferMetal*>(streams[k].buffer)->Current() : nullptr;
                const int offset = int(range.baseVertex * streams[k].stride);
                if (buffer != m_VertexBuffers[k] || offset != m_VertexBufferOffsets[k])
                {
                    // Index 0 belongs to the constants bound by the ring, so streams 0 to 3 take
                    // indices 1 to 4 and the default attributes take 5.
                    encoder->setVertexBuffer(buffer, std::size_t(offset), std::uint32_t(k + 1));
                    m_VertexBuffers[k] = buffer;
                    m_VertexBufferOffsets[k] = offset;
                }
            }
        if (key.defaultStream != 0)
            encoder->setVertexBuffer(m_DefaultAttributes, 0, 5);
        const MTLPrimitiveType type = PrimitiveType(range.topology);
        if (index != nullptr)
            encoder->drawIndexedPrimitives(type, range.indexCount, MTLIndexType::UInt16, index->Current(),
                                           range.firstIndexByte);
        else
            encoder->drawPrimitives(type, range.firstVertex, range.vertexCount);
        const std::uint32_t n = index != nullptr ? range.indexCount : range.vertexCount;
        // Ranges count as draw calls of their own but share one batch: three ranges add 3 and 1.
        ++counters.drawCalls;
        counters.primitives += Primitives(range.topology, n);
        counters.primitivesSecond += Primitives(range.topology, n);
        counters.vertices += range.vertexCount;
        if (r == 0)
            ++counters.batches;
    }
}
