// The Metal device's state objects: the interned engine states, the pipeline
// and depth-stencil caches, and the raster, depth and stencil state a draw
// applies on the encoder.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include <algorithm>
#include <cstdio>


namespace
{
// Turns the engine's blend, depth, stencil and raster descriptions into Metal state. Descriptions
// are interned, so equal ones share an address, and the setters store these addresses and raise
// dirty flags where the encoder must hear of a change. At a draw, ApplyDepthStencilAndRaster sends
// the dirty groups to the encoder, while MakePipelineKey gathers what a pipeline depends on and
// GetPipelineState finds or builds it. Both caches are keyed by object addresses, so a program
// must leave the pipeline cache before it is destroyed.
template <typename T, std::size_t N>
T FromTable(const T (&table)[N], int value, T fallback)
{
    // The length comes from the table's type, so a new entry widens the range by itself. With nine
    // entries, 8 is the last index read; 9 and -1 give the fallback.
    return value >= 0 && std::size_t(value) < N ? table[value] : fallback;
}

MTLCompareFunction CompareFunction(int value)
{
    using C = MTLCompareFunction;
    // Both 0 and 8 mean Always. For a stencil face 0 does not get this far, since
    // GetDepthStencilState takes it as no test on that face; a depth function of 0 does.
    static const C kTable[] = {C::Always, C::Never, C::Less, C::Equal, C::LessEqual,
                               C::Greater, C::NotEqual, C::GreaterEqual, C::Always};
    return FromTable(kTable, value, C::Always);
}

MTLStencilOperation StencilOperation(int value)
{
    using S = MTLStencilOperation;
    // The order is the engine's numbering: 3 and 4 stop at the ends of the range, 6 and 7 wrap
    // around. An unknown value keeps the stencil as it is.
    static const S kTable[] = {S::Keep, S::Zero, S::Replace, S::IncrementClamp,
                               S::DecrementClamp, S::Invert, S::IncrementWrap, S::DecrementWrap};
    return FromTable(kTable, value, S::Keep);
}

MTLBlendFactor BlendFactor(int value)
{
    using B = MTLBlendFactor;
    // GetPipelineState recognises a plain replace by the raw numbers 1 (One) and 0 (Zero), so
    // these two entries must keep their places.
    static const B kTable[] = {B::Zero, B::One, B::DestinationColor, B::SourceColor, B::OneMinusDestinationColor,
                               B::SourceAlpha, B::OneMinusSourceColor, B::DestinationAlpha,
                               B::OneMinusDestinationAlpha, B::SourceAlphaSaturated, B::OneMinusSourceAlpha};
    return FromTable(kTable, value, B::One);
}

MTLBlendOperation BlendOperation(int value)
{
    using O = MTLBlendOperation;
    // Add must stay at 0, which the replace test in GetPipelineState relies on.
    static const O kTable[] = {O::Add, O::Subtract, O::ReverseSubtract, O::Min, O::Max};
    return FromTable(kTable, value, O::Add);
}

MTLCullMode CullMode(int value)
{
    // ApplyDepthStencilAndRaster tests the raw value against 0 for no culling, so None must stay
    // first.
    static const MTLCullMode kTable[] = {MTLCullMode::None, MTLCullMode::Front, MTLCullMode::Back};
    return FromTable(kTable, value, MTLCullMode::None);
}

// Chooses by format first, then by component count. A pair without a Metal format here answers
// Invalid.
MTLVertexFormat VertexFormat(const ChannelInfo& channel)
{
    using V = MTLVertexFormat;
    const int n = channel.dimension;
    switch (channel.format)
    {
        case kVertexFormatFloat:
        {
            static const V kFloats[] = {V::Invalid, V::Float, V::Float2, V::Float3, V::Float4};
            return FromTable(kFloats, n, V::Invalid);
        }
        case kVertexFormatFloat16:
        {
            // A single half has no entry: dimension 1 gives Invalid, as do 0 and anything above 4.
            static const V kHalves[] = {V::Invalid, V::Invalid, V::Half2, V::Half3, V::Half4};
            return FromTable(kHalves, n, V::Invalid);
        }
        // The dimension is not consulted: a colour is four bytes, read by the shader as values
        // from 0 to 1.
        case kVertexFormatColor: return V::UChar4Normalized;
        case kVertexFormatByte:
        {
            // These reach the shader as integers from 0 to 255, unlike the normalised colour bytes
            // above.
            static const V kBytes[] = {V::Invalid, V::Invalid, V::UChar2, V::UChar3, V::UChar4};
            return FromTable(kBytes, n, V::Invalid);
        }
        default: break;
    }
    return V::Invalid;
}

// A missing texture reads as Invalid, which Metal defines as 0; the key's tests of its formats
// against 0 depend on that.
MTLPixelFormat FormatOf(const MTLTexture* texture)
{
    return texture != nullptr ? texture->pixelFormat() : MTLPixelFormat::Invalid;
}

// The address of the map's entry is handed out and later used inside cache keys, so the map must
// keep its entries in place as it grows.
template <typename Map, typename Descriptor, typename State>
State* Intern(Map& map, const Descriptor& descriptor)
{
    // An existing entry is left untouched, so asking again with an equal description answers the
    // same pointer.
    auto [entry, inserted] = map.try_emplace(descriptor);
    if (inserted)
        entry->second.sourceState = descriptor;
    return &entry->second;
}
} // namespace

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return Intern<decltype(m_BlendStates), GfxBlendState, DeviceBlendState>(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return Intern<decltype(m_DepthStates), GfxDepthState, DeviceDepthState>(m_DepthStates, state);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return Intern<decltype(m_StencilStates), GfxStencilState, DeviceStencilState>(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return Intern<decltype(m_RasterStates), GfxRasterState, DeviceRasterState>(m_RasterStates, state);
}

// Raises no dirty flag: blending is part of the pipeline in Metal, and MakePipelineKey reads this
// pointer when it builds the key.
void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    m_Blend = state;
}

// Comparing pointers is enough to see a change, because CreateRasterState gives equal descriptions
// the same object.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_Raster)
        m_RasterDirty = true;
    m_Raster = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = state;
}

// A new reference alone marks the group dirty too, since the reference is sent to the encoder
// together with the state.
void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_Stencil = state;
    m_StencilRef = stencilRef;
}

// This flip is weighed against m_FrontFaceFlip when the winding is chosen, so a change has to send
// the raster group again.
void GfxDeviceMetal::SetUserFrontFaceFlip(bool enable)
{
    if (m_State->userFrontFaceFlip != enable)
        m_RasterDirty = true;
    m_State->userFrontFaceFlip = enable;
}

// A mode of -1 forces nothing and leaves the raster state's own cull mode in effect.
void GfxDeviceMetal::SetForceCullMode(int cullMode)
{
    if (m_State->forceCullMode != cullMode)
        m_RasterDirty = true;
    m_State->forceCullMode = cullMode;
}

void GfxDeviceMetal::SetWireframe(bool enable)
{
    if (m_Wireframe != enable)
        m_RasterDirty = true;
    m_Wireframe = enable;
}

bool GfxDeviceMetal::GetWireframe() const
{
    return m_Wireframe;
}

void GfxDeviceMetal::SetFrontFaceFlip(bool flip)
{
    if (m_FrontFaceFlip != flip)
        m_RasterDirty = true;
    m_FrontFaceFlip = flip;
}

// Marks the raster group without comparing, so even an unchanged bias is sent again at the next
// apply.
void GfxDeviceMetal::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    GfxDevice::SetGlobalDepthBias(depthBias, slopeDepthBias);
    m_RasterDirty = true;
}

// An inverted projection reverses the winding and is part of the depth-stencil key, so both groups
// go dirty along with the projection. An unchanged value returns early and costs nothing.
void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    if (m_State->invertProjectionMatrix == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_State->transformChanges |= kProjectionChanged;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

// Drops what is remembered of the encoder's state, so that the next draw sends it again. The
// chosen engine states stay, apart from the stencil reference.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    for (int i = 0; i < 4; ++i)
    {
        m_VertexBuffers[i] = nullptr;
        // No real offset is -1, so the remembered binding cannot be mistaken for a valid one.
        m_VertexBufferOffsets[i] = -1;
    }
    m_CurrentPipeline = nullptr;
    // With -1 remembered, the next SetStencilState with a reference of 0 or more counts as a
    // change, even for the same state.
    m_StencilRef = -1;
}

// Collects the programs, vertex layout, blend state and target formats of the coming draw. The
// targets are read from m_Setup, so the setup must be in place before the call.
PipelineKeyMetal GfxDeviceMetal::MakePipelineKey(const VertexDeclaration* declaration,
                                                 const ChannelAssignments& channels, const GfxVertexStream* streams,
                                                 int streamCount) const
{
    PipelineKeyMetal key;
    // Clears the padding as well as the fields, so keys with equal contents are equal byte for
    // byte and unused streams and attachments read as 0.
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = m_BoundPrograms[1];
    key.fragmentProgram = m_BoundPrograms[2];
    key.declaration = declaration;
    key.blendState = m_Blend;
    key.targetMask = channels.m_TargetMask;
    key.sourceMask = channels.m_SourceMask;
    std::memcpy(key.channels, channels.m_Channels, sizeof(key.channels));
    // Strides are narrowed to a byte, so 255 is the largest the key can hold.
    for (int i = 0; i < 4 && i < streamCount && streams != nullptr; ++i)
        key.streamStrides[i] = std::uint8_t(streams[i].stride);
    // An empty slot keeps the format 0, and GetPipelineState then leaves that attachment without
    // blending.
    for (int i = 0; i < m_Setup.colorCount && i < 8; ++i)
        if (const RenderSurfaceMetal* surface = AsMetal(m_Setup.color[i]))
            key.colorFormats[i] = std::uint64_t(FormatOf(surface->texture));
    // Without a main depth texture neither format is filled in, whatever the second texture holds.
    if (const RenderSurfaceMetal* depth = AsMetal(m_Setup.depth); depth != nullptr && depth->texture != nullptr)
    {
        key.depthFormat = std::uint64_t(FormatOf(depth->texture));
        key.stencilFormat = std::uint64_t(FormatOf(depth->secondTexture));
    }
    // The first colour target decides the count. The single-sample flag wins, then the real
    // texture's count, then the record's own number held to 1 through 4: with no texture yet, 8
    // samples become 4 and 0 becomes 1.
    key.sampleCount = 1;
    if (const RenderSurfaceMetal* color = AsMetal(m_Setup.color[0]))
    {
        if ((color->surfaceFlags & kSurfaceMetalSingleSample) != 0)
            key.sampleCount = 1;
        else if (color->texture != nullptr)
            key.sampleCount = std::int32_t(color->texture->sampleCount());
        else
            key.sampleCount = std::clamp(color->samples, 1, 4);
    }
    key.depthWrite = key.depthFormat != 0 && m_Depth != nullptr ? m_Depth->sourceState.depthWrite : 0;
    key.stencilPresent = key.stencilFormat != 0 ? 1 : 0;
    const auto* metalDeclaration = static_cast<const VertexDeclarationMetal*>(declaration);
    // Shader inputs from slot 12 up are the vertex attributes; GetPipelineState subtracts the same
    // 12.
    for (int slot = 12; slot < kShaderInputSlotCount; ++slot)
    {
        if ((channels.m_TargetMask & (1u << slot)) == 0)
            continue;
        const int channel = channels.m_Channels[slot];
        // The shader wants this input but the declaration does not supply it. The test must stay
        // the exact opposite of the one in GetPipelineState that picks the declared channel over
        // the default one.
        if (channel < 0 || channel >= kVertexChannelCount || metalDeclaration == nullptr ||
            metalDeclaration->Channel(channel).dimension == 0)
            key.defaultStream = 1;
    }
    return key;
}

// Answers the cached pipeline or builds one. The count of colour attachments comes from m_Setup
// and not from the key, so the targets must still be those the key was made from. The answer can
// be null.
MTLRenderPipelineState* GfxDeviceMetal::GetPipelineState(const PipelineKeyMetal& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;

    MTLRenderPipelineDescriptor descriptor;
    descriptor.depthAttachmentPixelFormat = MTLPixelFormat(key.depthFormat);
    descriptor.stencilAttachmentPixelFormat = MTLPixelFormat(key.stencilFormat);
    descriptor.sampleCount = std::uint32_t(key.sampleCount);
    const GfxBlendState* blend = key.blendState != nullptr ? &key.blendState->sourceState : nullptr;
    // Alpha to coverage has a meaning only with several samples, so a single-sample pipeline
    // leaves it at the descriptor's default.
    if (key.sampleCount > 1 && blend != nullptr)
        descriptor.alphaToCoverageEnabled = blend->alphaToMask != 0;
    for (int i = 0; i < m_Setup.colorCount && i < 8; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& color = descriptor.colorAttachments[i];
        color.pixelFormat = MTLPixelFormat(key.colorFormats[i]);
        if (blend == nullptr || color.pixelFormat == MTLPixelFormat::Invalid)
            continue;
        // A replace with a partial write mask still blends, so that the mask applies.
        const bool replace = blend->srcBlend == 1 && blend->dstBlend == 0 && blend->srcBlendAlpha == 1 &&
                             blend->dstBlendAlpha == 0 && blend->blendOp == 0 && blend->blendOpAlpha == 0 &&
                             blend->renderTargetWriteMask == 15;
        // Factors 1 and 0, Add and mask 15 leave the attachment at its defaults. With mask 7 the
        // same state goes on and blends with One, Zero and Add, which gives the source colour in
        // the masked channels.
        if (replace)
            continue;
        color.blendingEnabled = true;
        color.rgbBlendOperation = BlendOperation(blend->blendOp);
        color.alphaBlendOperation = BlendOperation(blend->blendOpAlpha);
        color.sourceRGBBlendFactor = BlendFactor(blend->srcBlend);
        color.destinationRGBBlendFactor = BlendFactor(blend->dstBlend);
        color.sourceAlphaBlendFactor = BlendFactor(blend->srcBlendAlpha);
        color.destinationAlphaBlendFactor = BlendFactor(blend->dstBlendAlpha);
        color.writeMask = blend->renderTargetWriteMask;
    }
    if (key.vertexProgram != nullptr)
        descriptor.vertexFunction = key.vertexProgram->GetMetalFunction();
    if (key.fragmentProgram != nullptr)
    {
        descriptor.fragmentFunction = key.fragmentProgram->GetMetalFunction();
        descriptor.label = key.fragmentProgram->GetLabel();
    }

    // Entries 0 to 3 are the caller's streams; 4 is the constant stream behind inputs the mesh
    // does not supply.
    bool streamUsed[5] = {};
    const auto* declaration = static_cast<const VertexDeclarationMetal*>(key.declaration);
    for (int slot = 12; slot < kShaderInputSlotCount; ++slot)
    {
        if ((key.targetMask & (1u << slot)) == 0)
            continue;
        const int channel = key.channels[slot];
        // Starts from the default channel and replaces it when the declaration has the wanted one,
        // so a shader input is not left without a source.
        ChannelInfo layout = m_DefaultChannel;
        if (channel >= 0 && channel < kVertexChannelCount && declaration != nullptr &&
            declaration->Channel(channel).dimension != 0)
            layout = declaration->Channel(channel);
        // Slot 12 becomes attribute 0, slot 13 attribute 1, and so on.
        MTLVertexAttributeDescriptor& attribute = descriptor.vertexDescriptor.attributes[slot - 12];
        attribute.format = VertexFormat(layout);
        attribute.offset = layout.offset;
        // Vertex streams sit one buffer index higher than their number, which leaves index 0 free:
        // stream 0 is buffer 1 and stream 4 buffer 5. The layouts below must use the same shift.
        attribute.bufferIndex = std::uint32_t(layout.stream) + 1;
        if (layout.stream < 5)
            streamUsed[layout.stream] = true;
    }
    for (int stream = 0; stream < 4; ++stream)
        if (streamUsed[stream] && key.streamStrides[stream] != 0)
            descriptor.vertexDescriptor.layouts[stream + 1] = {key.streamStrides[stream],
                                                               MTLVertexStepFunction::PerVertex, 1};
    // Every vertex reads the same four 1.0 floats.
    if (streamUsed[4])
        descriptor.vertexDescriptor.layouts[5] = {16, MTLVertexStepFunction::Constant, 0};

    MTLError error;
    // With no device the state stays null and follows the path of a refused pipeline: logged once
    // and cached.
    MTLDevice* device = GetGfxMetalDevice();
    MTLRenderPipelineState* state =
        device != nullptr ? device->newRenderPipelineStateWithDescriptor(descriptor, &error) : nullptr;
    if (state == nullptr)
        ConsolePrintError("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                          error.localizedFailureReason.c_str());
    // A refused key is remembered too: later draws neither retry nor log.
    m_Pipelines.emplace(key, state);
    return state;
}

// Keys hold plain addresses, so a later object at the same address would match a pipeline built
// for the old one. One pass serves programs and declarations, as the address is compared with all
// three fields.
void GfxDeviceMetal::ForgetPipelinesOf(const void* object)
{
    for (auto entry = m_Pipelines.begin(); entry != m_Pipelines.end();)
    {
        const PipelineKeyMetal& key = entry->first;
        if (key.vertexProgram != object && key.fragmentProgram != object && key.declaration != object)
        {
            ++entry;
            continue;
        }
        // Cleared before the release, so that the remembered pipeline does not point at a state
        // given up here.
        if (entry->second == m_CurrentPipeline)
            m_CurrentPipeline = nullptr;
        // Null entries stand for refused keys and hold nothing to release.
        if (entry->second != nullptr)
            entry->second->release();
        // Erasing answers the next entry, so the loop advances by itself only over entries it
        // keeps.
        entry = m_Pipelines.erase(entry);
    }
}

// The bindings and cached pipelines go first, while the program still exists; the base class
// destroys it last.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    for (GpuProgramMetal*& bound : m_BoundPrograms)
        if (bound == program)
            bound = nullptr;
    ForgetPipelinesOf(program);
    GfxDevice::DestroyGpuProgram(program);
}

// Finds or builds the state for a key. A null answer from a missing device is cached like any
// other.
MTLDepthStencilState* GfxDeviceMetal::GetDepthStencilState(const DepthStencilKeyMetal& key)
{
    auto found = m_DepthStencilStates.find(key);
    if (found != m_DepthStencilStates.end())
        return found->second;
    MTLDepthStencilDescriptor descriptor;
    // Without a stencil texture neither face gets a test, whatever the stencil state asks for.
    if (key.stencilState != nullptr && key.stencilPresent != 0)
    {
        const GfxStencilState& stencil = key.stencilState->sourceState;
        // The faces differ in function and operations but share the read and write masks.
        auto face = [&stencil](int compare, int pass, int fail, int depthFail) {
            MTLStencilDescriptor face;
            face.stencilCompareFunction = CompareFunction(compare);
            face.depthStencilPassOperation = StencilOperation(pass);
            face.stencilFailureOperation = StencilOperation(fail);
            face.depthFailureOperation = StencilOperation(depthFail);
            face.readMask = stencil.readMask;
            face.writeMask = stencil.writeMask;
            return face;
        };
        // Function 0 switches the test off for this face alone; the back face is decided
        // separately.
        if (stencil.stencilFuncFront != 0)
        {
            descriptor.hasFrontFaceStencil = true;
            descriptor.frontFaceStencil = face(stencil.stencilFuncFront, stencil.stencilPassOpFront,
                                               stencil.stencilFailOpFront, stencil.stencilZFailOpFront);
        }
        if (stencil.stencilFuncBack != 0)
        {
            descriptor.hasBackFaceStencil = true;
            descriptor.backFaceStencil = face(stencil.stencilFuncBack, stencil.stencilPassOpBack,
                                              stencil.stencilFailOpBack, stencil.stencilZFailOpBack);
        }
    }
    if (key.depthState != nullptr)
    {
        descriptor.depthCompareFunction = CompareFunction(key.depthState->sourceState.depthFunc);
        // Writing needs both the state's wish and a depth texture to write to.
        descriptor.depthWriteEnabled = key.depthState->sourceState.depthWrite != 0 && key.depthPresent != 0;
    }
    // The player runs on iOS 8.2 and later, where the faces need no swap
    // for an inverted projection.
    char label[32];
    // The size is taken before the insertion, so the first state is labelled number 0.
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencilStates.size()));
    descriptor.label = label;
    MTLDevice* device = GetGfxMetalDevice();
    MTLDepthStencilState* state = device != nullptr ? device->newDepthStencilStateWithDescriptor(descriptor) : nullptr;
    m_DepthStencilStates.emplace(key, state);
    return state;
}

// Sends the dirty groups to the open encoder. Without one it returns with the flags still raised,
// so the work waits for a later call.
void GfxDeviceMetal::ApplyDepthStencilAndRaster()
{
    MTLRenderCommandEncoder* encoder = m_Context.renderEncoder;
    if (encoder == nullptr)
        return;
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKeyMetal key;
        std::memset(&key, 0, sizeof(key));
        key.depthState = m_Depth;
        key.stencilState = m_Stencil;
        key.invertProjection = m_State->invertProjectionMatrix ? 1 : 0;
        const RenderSurfaceMetal* depth = AsMetal(m_Setup.depth);
        key.depthPresent = depth != nullptr && depth->texture != nullptr ? 1 : 0;
        key.stencilPresent = depth != nullptr && depth->secondTexture != nullptr ? 1 : 0;
        MTLDepthStencilState* state = GetDepthStencilState(key);
        // The state is set only with a depth texture present, while the stencil reference below is
        // sent in either case.
        if (key.depthPresent != 0)
            encoder->setDepthStencilState(state);
        encoder->setStencilReferenceValue(std::uint32_t(m_StencilRef));
    }
    // With no raster state chosen yet the flag stays up, and the group is sent once there is one.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        const int cull = m_State->forceCullMode != -1 ? m_State->forceCullMode : m_Raster->sourceState.cullMode;
        encoder->setCullMode(CullMode(cull));
        const bool flipsAgree = m_FrontFaceFlip == m_State->userFrontFaceFlip;
        // With culling on and both flips equal, a normal projection gives Clockwise and an
        // inverted one CounterClockwise. If just one flip is set, the two swap. Without culling
        // the winding is Clockwise throughout.
        const bool counterClockwise = cull != 0 && flipsAgree == m_State->invertProjectionMatrix;
        encoder->setFrontFacingWinding(counterClockwise ? MTLWinding::CounterClockwise : MTLWinding::Clockwise);
        // The global bias is added to the state's own; the last argument of 0 means the bias is
        // not clamped.
        encoder->setDepthBias(m_Raster->sourceState.depthBias + m_State->globalDepthBias,
                              m_Raster->sourceState.slopeScaledDepthBias + m_State->globalSlopeDepthBias, 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillMode::Lines : MTLTriangleFillMode::Fill);
    }
}
