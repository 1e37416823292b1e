/*
 * Copies a texture onto a destination surface by drawing one textured quad in its own render pass.
 * Prepare must run before Draw: it builds the shader functions and the two buffers once, picks or
 * builds the pipeline for the destination's pixel format, and remembers the destination. Draw
 * takes no destination argument and works on the one Prepare stored, using the device's shared
 * command context, so an encoder still open there is ended first. The pipeline, functions and
 * buffers live until the destructor, while the destination is only pointed to.
 */
#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <cstring>

namespace
{
const char kFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData { float4 in_pos [[attribute(0)]]; };\n"
    "struct BlitVertex { float4 position [[position]]; float2 texcoord; };\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "vertex BlitVertex vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    BlitVertex output;\n"
    "    output.position = float4(input.in_pos.x, input.in_pos.y, 0.0, 1.0);\n"
    "    output.texcoord = input.in_pos.zw;\n"
    "    return output;\n"
    "}\n"
    "fragment half4 fshader(BlitVertex input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    return tex.sample(blit_tex_sampler, input.texcoord);\n"
    "}\n";

// x, y, u, v: the drawable's top-left corner samples the texture's v = 0.
const float kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// The corners in kQuad run top left, bottom left, bottom right, top right. Triangle 0, 1, 2 covers
// the lower left half and 2, 3, 0 the upper right, sharing the diagonal between corners 2 and 0.
const std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Takes the pointer by reference so the member itself becomes null; a second release of the same
// member then does nothing.
template <typename T>
void Release(T*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace

FinalBlitMetal::~FinalBlitMetal()
{
    Release(m_VertexFunction);
    Release(m_FragmentFunction);
    Release(m_Vertices);
    Release(m_Indices);
    Release(m_Pipeline);
}

bool FinalBlitMetal::Prepare(RenderSurfaceBase* destination)
{
    MTLDevice* device = GetGfxMetalDevice();
    if (device == nullptr || destination == nullptr)
        return false;
    if (!m_Built)
    {
        // Set before the work, so the library is compiled at most once per object, even when
        // compilation fails. The functions then stay null and later calls keep returning false.
        m_Built = true;
        // The length counts the terminating zero.
        MTLRef<MTLLibrary> library =
            MTLRef<MTLLibrary>::Adopt(CompileMetalLibrary(kFinalBlitSource, sizeof(kFinalBlitSource)));
        if (library)
        {
            m_VertexFunction = library->newFunctionWithName("vprog");
            m_FragmentFunction = library->newFunctionWithName("fshader");
        }
        m_Vertices = device->newBufferWithBytes(kQuad, sizeof(kQuad));
        m_Indices = device->newBufferWithBytes(kQuadIndices, sizeof(kQuadIndices));
    }
    MTLTexture* target = AsMetal(destination)->texture;
    const MTLPixelFormat format = target != nullptr ? target->pixelFormat() : MTLPixelFormat::Invalid;
    const MTLTexture* previous = m_Destination != nullptr ? AsMetal(m_Destination)->texture : nullptr;
    if (previous != nullptr && m_Pipeline != nullptr && previous->pixelFormat() == format)
    {
        m_Destination = destination;
        return m_VertexFunction != nullptr;
    }
    MTLRenderPipelineDescriptor descriptor;
    descriptor.sampleCount = 1;
    descriptor.colorAttachments[0].pixelFormat = format;
    descriptor.vertexFunction = m_VertexFunction;
    descriptor.fragmentFunction = m_FragmentFunction;
    descriptor.vertexDescriptor.attributes[0] = {MTLVertexFormat::Float4, 0, 0};
    // One vertex is four floats, 4 * 4 = 16 bytes, so the 64 bytes of kQuad hold four vertices.
    // The stride must follow any change to the layout of kQuad or to in_pos.
    descriptor.vertexDescriptor.layouts[0] = {16, MTLVertexStepFunction::PerVertex, 1};
    descriptor.label = "Final Blit";
    MTLError error;
    // The old pipeline goes before the new one is requested. If creation fails the member stays
    // null, which makes Draw return early and makes the next Prepare try again, since reuse needs
    // a non-null pipeline.
    Release(m_Pipeline);
    m_Pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (m_Pipeline == nullptr)
        ConsolePrintError("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                          error.localizedFailureReason.c_str());
    m_Destination = destination;
    return m_VertexFunction != nullptr;
}

void FinalBlitMetal::Draw(GfxDeviceMetal& device, TextureID texture)
{
    CommandContextMetal& context = device.GetCommandContext();
    if (context.renderEncoder != nullptr)
        context.EndEncoder();
    // Without a pipeline or a destination there is nothing to draw into.
    if (m_Pipeline == nullptr || m_Destination == nullptr || AsMetal(m_Destination)->texture == nullptr)
        return;
    device.EnsureCommandBuffer();
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = AsMetal(m_Destination)->texture;
    // The quad spans -1 to 1 on both axes and covers the whole target, so its old contents need
    // not be loaded.
    pass.colorAttachments[0].loadAction = MTLLoadAction::DontCare;
    pass.colorAttachments[0].storeAction = MTLStoreAction::Store;
    context.BeginEncoder(pass, false);
    MTLRenderCommandEncoder* encoder = context.renderEncoder;
    if (encoder == nullptr)
        return;
    const TextureRecordMetal* record = LookupTextureMetal(texture);
    encoder->setRenderPipelineState(m_Pipeline);
    encoder->setCullMode(MTLCullMode::None);
    encoder->setVertexBuffer(m_Vertices, 0, 0);
    // An id without a record binds a null texture; the draw itself still goes ahead.
    encoder->setFragmentTexture(record != nullptr ? record->texture : nullptr, 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveType::Triangle, 6, MTLIndexType::UInt16, m_Indices, 0);
    context.EndEncoder();
}
