/*
 * Draws small triangle lists with the Metal device and compares single pixels, depths and stencil
 * values with numbers worked out by hand. A Target holds the device, queue and attachments;
 * Pipeline compiles a shader source against those attachments, Draw records and commits one pass,
 * and the At functions read texture storage directly. Passes on one Target build on each other,
 * since the first clears and later ones load, so the order of draws matters wherever a test draws
 * more than once. The Vertex struct, the vertex descriptor in Pipeline and the In struct of the
 * shaders describe the same 32 bytes and have to change together.
 */
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/Tests/MetalTestTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Positions pass through untouched, so the tests give vertices directly in clip space. Pipeline
// looks the two functions up by the names v and f.
const char* const kColorSource = R"(#include <metal_stdlib>
using namespace metal;
struct In { float4 p [[attribute(0)]]; float4 c [[attribute(1)]]; };
struct V { float4 p [[position]]; float4 c; };
vertex V v(In in [[stage_in]]) { V o; o.p = in.p; o.c = in.c; return o; }
fragment float4 f(V in [[stage_in]]) { return in.c; }
)";

// Takes the texture coordinate from the first two floats of the colour, which lets both shaders
// share one vertex layout.
const char* const kTextureSource = R"(#include <metal_stdlib>
using namespace metal;
struct In { float4 p [[attribute(0)]]; float4 c [[attribute(1)]]; };
struct V { float4 p [[position]]; float2 uv; };
vertex V v(In in [[stage_in]]) { V o; o.p = in.p; o.uv = in.c.xy; return o; }
fragment half4 f(V in [[stage_in]], texture2d<half> t [[texture(0)]], sampler s [[sampler(0)]])
{
    return t.sample(s, in.uv);
}
)";

// A vertex: clip position and a colour (or texture coordinate).
struct Vertex
{
    float p[4];
    // Starts at byte 16, the offset Pipeline gives to attribute 1.
    float c[4];
};

// Two clockwise triangles over the rectangle (NDC), at depth z, one colour.
std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, std::vector<float> c)
{
    // Bottom left, top left, top right, then bottom right, with y pointing up. The order is
    // clockwise only while x0 < x1 and y0 < y1; swapping one pair turns the winding round. The
    // colour needs at least four entries.
    const Vertex a{{x0, y0, z, 1}, {c[0], c[1], c[2], c[3]}};
    const Vertex b{{x0, y1, z, 1}, {c[0], c[1], c[2], c[3]}};
    const Vertex d{{x1, y1, z, 1}, {c[0], c[1], c[2], c[3]}};
    const Vertex e{{x1, y0, z, 1}, {c[0], c[1], c[2], c[3]}};
    return {a, b, d, a, d, e};
}

// A device, a target of RGBA8 pixels, and draws of vertex lists through it.
class Target
{
public:
    // The device is made by its member initializer before this body runs, so the queue and
    // textures can be created from it here. Depth and stencil come together or not at all.
    Target(std::uint32_t width, std::uint32_t height, std::uint32_t samples = 1, bool depthStencil = false)
        : m_Width(width), m_Height(height)
    {
        m_Queue = MTLRef<MTLCommandQueue>::Adopt(m_Device->newCommandQueue());
        m_Color = Make(Texture2D(MTLPixelFormat::RGBA8Unorm, width, height, 1, samples));
        // The samples of a multisampled texture are not laid out one per pixel, so a second, plain
        // texture receives their average and is the one At reads.
        if (samples > 1)
            m_Resolved = Make(Texture2D(MTLPixelFormat::RGBA8Unorm, width, height));
        if (depthStencil)
        {
            // Metal wants one sample count across the attachments of a pass, so both follow the
            // colour texture.
            m_Depth = Make(Texture2D(MTLPixelFormat::Depth32Float, width, height, 1, samples));
            m_Stencil = Make(Texture2D(MTLPixelFormat::Stencil8, width, height, 1, samples));
        }
        m_Samples = samples;
    }

    MTLRef<MTLTexture> Make(const MTLTextureDescriptor& d)
    {
        return MTLRef<MTLTexture>::Adopt(m_Device->newTextureWithDescriptor(d));
    }

    // Builds a state that matches this Target's formats and sample count. A failure is recorded as
    // a test failure with the compiler's reason, and the result is then an empty reference.
    MTLRef<MTLRenderPipelineState> Pipeline(const char* source,
                                            const std::function<void(MTLRenderPipelineDescriptor&)>& configure = {})
    {
        MTLError error;
        auto library = MTLRef<MTLLibrary>::Adopt(m_Device->newLibraryWithSource(source, MTLCompileOptions{}, &error));
        EXPECT_TRUE(library) << error.localizedFailureReason;
        if (!library)
            return {};
        MTLRenderPipelineDescriptor d;
        d.vertexFunction = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("v"));
        d.fragmentFunction = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("f"));
        // Format, byte offset and buffer index: four floats at 0 and four more at 16, both from
        // buffer 0, with a stride of 32.
        d.vertexDescriptor.attributes[0] = {MTLVertexFormat::Float4, 0, 0};
        d.vertexDescriptor.attributes[1] = {MTLVertexFormat::Float4, 16, 0};
        d.vertexDescriptor.layouts[0] = {32, MTLVertexStepFunction::PerVertex, 1};
        d.colorAttachments[0].pixelFormat = MTLPixelFormat::RGBA8Unorm;
        d.sampleCount = m_Samples;
        // The pipeline has to name the same attachment formats as the pass it is used in, so this
        // follows the same condition as Draw.
        if (m_Depth)
        {
            d.depthAttachmentPixelFormat = MTLPixelFormat::Depth32Float;
            d.stencilAttachmentPixelFormat = MTLPixelFormat::Stencil8;
        }
        // Runs last, so a test can override the defaults set above, for example to turn on
        // blending.
        if (configure)
            configure(d);
        auto state = MTLRef<MTLRenderPipelineState>::Adopt(m_Device->newRenderPipelineStateWithDescriptor(d, &error));
        EXPECT_TRUE(state) << error.localizedFailureReason;
        return state;
    }

    // One pass: the first loads cleared attachments, later ones load.
    void Draw(MTLRenderPipelineState* pipeline, const std::vector<Vertex>& vertices,
              const std::function<void(MTLRenderCommandEncoder&)>& state = {})
    {
        auto buffer = MTLRef<MTLBuffer>::Adopt(m_Device->newBufferWithBytes(vertices.data(), vertices.size() * sizeof(Vertex)));
        RunInAutoreleasePool([&] {
            MTLCommandBuffer* commands = m_Queue->commandBuffer();
            MTLRenderPassDescriptor pass;
            // The counter moves once for each Draw, and colour, depth and stencil share the
            // outcome, so they are cleared together or kept together.
            const MTLLoadAction load = m_Passes++ == 0 ? MTLLoadAction::Clear : MTLLoadAction::Load;
            pass.colorAttachments[0].texture = m_Color;
            pass.colorAttachments[0].loadAction = load;
            // Resolving alone would drop the individual samples, and a later pass that loads the
            // attachment needs them.
            pass.colorAttachments[0].storeAction = m_Resolved ? MTLStoreAction::StoreAndMultisampleResolve
                                                              : MTLStoreAction::Store;
            pass.colorAttachments[0].resolveTexture = m_Resolved;
            for (int i = 0; i < 4; ++i)
                pass.clearColors[0][i] = m_Clear[i];
            // Clear depth and clear stencil are left at the descriptor's defaults.
            if (m_Depth)
            {
                pass.depthAttachment.texture = m_Depth;
                pass.depthAttachment.loadAction = load;
                pass.depthAttachment.storeAction = MTLStoreAction::Store;
                pass.stencilAttachment.texture = m_Stencil;
                pass.stencilAttachment.loadAction = load;
                pass.stencilAttachment.storeAction = MTLStoreAction::Store;
            }
            MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
            encoder->setRenderPipelineState(pipeline);
            encoder->setVertexBuffer(buffer.get(), 0, 0);
            // Called after the pipeline and vertex buffer are set and before the draw, so cull
            // mode, scissor, textures and the like apply to this draw alone.
            if (state)
                state(*encoder);
            encoder->drawPrimitives(MTLPrimitiveType::Triangle, 0, std::uint32_t(vertices.size()));
            encoder->endEncoding();
            commands->commit();
        });
        // Compared with an empty list and not just tested for emptiness, so that a failure prints
        // the messages.
        EXPECT_EQ(m_Device->ValidationErrors(), std::vector<std::string>{});
    }

    // Channel c of pixel (x, y), rows from the top.
    int At(std::uint32_t x, std::uint32_t y, int c, const MTLTexture* texture = nullptr) const
    {
        // A texture passed in wins, then the resolved one, then the colour target. The offset uses
        // the Target's width and 4 bytes a pixel, so a texture passed in must share both: with
        // width 8, channel 1 of pixel (3, 2) is byte (2 * 8 + 3) * 4 + 1 = 77.
        const MTLTexture* t = texture != nullptr ? texture : m_Resolved ? m_Resolved.get() : m_Color.get();
        return t->Storage(0, 0)[(std::size_t(y) * m_Width + x) * 4 + std::size_t(c)];
    }
    // Needs a Target made with depthStencil. The offset counts one float for each pixel, which
    // fits a single sample.
    float DepthAt(std::uint32_t x, std::uint32_t y) const
    {
        float depth;
        // Storage is bytes, so the float is copied out instead of being read through a cast
        // pointer.
        std::memcpy(&depth, m_Depth->Storage(0, 0).data() + (std::size_t(y) * m_Width + x) * 4, 4);
        return depth;
    }
    int StencilAt(std::uint32_t x, std::uint32_t y) const { return m_Stencil->Storage(0, 0)[std::size_t(y) * m_Width + x]; }

    MTLDevice& Device() { return *m_Device.get(); }
    // Takes effect in the first pass only, so it has to be set before the first Draw.
    float m_Clear[4] = {0, 0, 0, 0};

private:
    // Declared first so that it is created before the queue and textures and destroyed after them.
    MTLRef<MTLDevice> m_Device = MTLRef<MTLDevice>::Adopt(new MTLDevice());
    MTLRef<MTLCommandQueue> m_Queue;
    MTLRef<MTLTexture> m_Color, m_Resolved, m_Depth, m_Stencil;
    std::uint32_t m_Width, m_Height, m_Samples = 1;
    int m_Passes = 0;
};

// Source plus destination on all four channels. A pixel drawn twice ends up twice as bright, which
// makes overlaps visible that plain overwriting would hide.
void Additive(MTLRenderPipelineDescriptor& d)
{
    d.colorAttachments[0].blendingEnabled = true;
    d.colorAttachments[0].sourceRGBBlendFactor = MTLBlendFactor::One;
    d.colorAttachments[0].destinationRGBBlendFactor = MTLBlendFactor::One;
    d.colorAttachments[0].sourceAlphaBlendFactor = MTLBlendFactor::One;
    d.colorAttachments[0].destinationAlphaBlendFactor = MTLBlendFactor::One;
}
} // namespace

// One list holds a visible quad, a back face and a clipped triangle, each in its own colour
// channel, so a wrong channel tells which rule failed.
TEST(MetalRasterizer, TrianglesCoverEachPixelOnceByTheTopLeftRuleAndCullByWinding)
{
    Target target(8, 8);
    // The target is square, so the diagonal from corner to corner passes exactly through the
    // centres of the pixels along it, where a loose edge rule would draw twice or not at all.
    auto pipeline = target.Pipeline(kColorSource, Additive);
    // The shared diagonal runs through pixel centres; each pixel is drawn once.
    std::vector<Vertex> vertices = Quad(-1, -1, 1, 1, 0, {0.25f, 0, 0, 1});
    // Counterclockwise on screen: culled as a back face.
    vertices.push_back({{-1, -1, 0, 1}, {0, 1, 0, 0}});
    vertices.push_back({{1, -1, 0, 1}, {0, 1, 0, 0}});
    vertices.push_back({{1, 1, 0, 1}, {0, 1, 0, 0}});
    // Out of the view volume behind the camera: clipped away.
    vertices.push_back({{-1, -1, -1, 1}, {0, 0, 1, 0}});
    // Metal's clip volume runs from z = 0 to z = w, so -1 lies outside it, while GL's volume would
    // still include it.
    vertices.push_back({{-1, 1, -1, 1}, {0, 0, 1, 0}});
    vertices.push_back({{1, 1, -1, 1}, {0, 0, 1, 0}});
    target.Draw(pipeline.get(), vertices, [](MTLRenderCommandEncoder& e) {
        e.setCullMode(MTLCullMode::Back);
        e.setFrontFacingWinding(MTLWinding::Clockwise);
    });
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
        {
            // 0.25 * 255 = 63.75 rounds to 64. A pixel covered by both triangles would show about
            // 128, a missed one 0.
            EXPECT_EQ(target.At(x, y, 0), 64) << x << ", " << y;
            EXPECT_EQ(target.At(x, y, 1), 0) << x << ", " << y;
            EXPECT_EQ(target.At(x, y, 2), 0) << x << ", " << y;
        }

    // The same triangles with the other winding in front are culled.
    Target other(4, 4);
    auto plain = other.Pipeline(kColorSource);
    other.Draw(plain.get(), Quad(-1, -1, 1, 1, 0, {1, 1, 1, 1}), [](MTLRenderCommandEncoder& e) {
        e.setCullMode(MTLCullMode::Back);
        e.setFrontFacingWinding(MTLWinding::CounterClockwise);
    });
    // Still the clear value: the white quad left nothing behind.
    EXPECT_EQ(other.At(1, 1, 0), 0);
}

// The first part bounds a draw by two rectangles, the second checks that a colour is interpolated
// in proportion to depth.
TEST(MetalRasterizer, ViewportAndScissorBoundTheDrawAndVaryingsArePerspectiveCorrect)
{
    Target target(8, 8);
    auto pipeline = target.Pipeline(kColorSource);
    target.Draw(pipeline.get(), Quad(-1, -1, 1, 1, 0, {1, 1, 1, 1}), [](MTLRenderCommandEncoder& e) {
        // The viewport squeezes the whole quad into columns 2 to 5, and the scissor keeps rows 2
        // to 5 at full width. What remains is the 4 x 4 square in the middle.
        e.setViewport(2, 0, 4, 8, 0, 1);
        e.setScissorRect(0, 2, 8, 4);
    });
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(target.At(x, y, 0), x >= 2 && x < 6 && y >= 2 && y < 6 ? 255 : 0) << x << ", " << y;

    // The right edge is three times as far as the left: across the screen
    // the colour runs as s / (3 - 2 s), not as s.
    Target far(8, 1);
    auto shaded = far.Pipeline(kColorSource);
    // The two left corners have w = 1 and the two right ones w = 3. Since 3 / 3 = 1, the quad
    // still fills the target exactly.
    const Vertex a{{-1, -1, 0, 1}, {0, 0, 0, 1}}, b{{-1, 1, 0, 1}, {0, 0, 0, 1}};
    const Vertex c{{3, 3, 0, 3}, {1, 0, 0, 1}}, d{{3, -3, 0, 3}, {1, 0, 0, 1}};
    far.Draw(shaded.get(), {a, b, c, a, c, d});
    for (std::uint32_t x = 0; x < 8; ++x)
    {
        // Colour over w runs as s / 3 and 1 / w as 1 - 2 s / 3, and their quotient is s / (3 - 2
        // s). At x = 3, s = 0.4375 and the red is about 52, where interpolation straight across
        // the screen would give about 112.
        const double s = (x + 0.5) / 8.0;
        EXPECT_NEAR(far.At(x, 0, 0), 255.0 * s / (3.0 - 2.0 * s), 1.0) << x;
    }
}

// Three passes over one target, each relying on the depth and stencil the one before left behind.
TEST(MetalRasterizer, DepthAndStencilDecideWhatIsWritten)
{
    Target target(4, 2, 1, true);
    auto pipeline = target.Pipeline(kColorSource);
    // Only the front face is given a stencil rule. That is enough here, because Quad is clockwise
    // and Metal takes clockwise as front unless told otherwise.
    auto depthStencil = [&](MTLCompareFunction depth, bool write, MTLCompareFunction stencil, MTLStencilOperation pass) {
        MTLDepthStencilDescriptor d;
        d.depthCompareFunction = depth;
        d.depthWriteEnabled = write;
        d.hasFrontFaceStencil = true;
        d.frontFaceStencil.stencilCompareFunction = stencil;
        d.frontFaceStencil.depthStencilPassOperation = pass;
        return MTLRef<MTLDepthStencilState>::Adopt(target.Device().newDepthStencilStateWithDescriptor(d));
    };
    // The left half at depth 0.5 marks stencil 5.
    auto mark = depthStencil(MTLCompareFunction::Less, true, MTLCompareFunction::Always, MTLStencilOperation::Replace);
    target.Draw(pipeline.get(), Quad(-1, -1, 1, 1, 0.5f, {1, 0, 0, 1}), [&](MTLRenderCommandEncoder& e) {
        e.setDepthStencilState(mark.get());
        e.setStencilReferenceValue(5);
        // Keeps the first pass to columns 0 and 1 although the quad spans the target; the right
        // half stays at its cleared depth and stencil.
        e.setScissorRect(0, 0, 2, 2);
    });
    // Farther, everywhere: only where nothing is nearer.
    auto behind = depthStencil(MTLCompareFunction::Less, true, MTLCompareFunction::Always, MTLStencilOperation::Keep);
    // On the left 0.7 is not less than the stored 0.5, so nothing changes. On the right it beats
    // the cleared depth, so green and 0.7 are written and the stencil is kept at 0.
    target.Draw(pipeline.get(), Quad(-1, -1, 1, 1, 0.7f, {0, 1, 0, 1}),
                [&](MTLRenderCommandEncoder& e) { e.setDepthStencilState(behind.get()); });
    // Farther still but depth always: only where the stencil is 5.
    auto masked = depthStencil(MTLCompareFunction::Always, false, MTLCompareFunction::Equal, MTLStencilOperation::Keep);
    // Depth writes are off, so 0.9 is stored nowhere and the depths checked below are those of the
    // first two passes.
    target.Draw(pipeline.get(), Quad(-1, -1, 1, 1, 0.9f, {0, 0, 1, 1}), [&](MTLRenderCommandEncoder& e) {
        e.setDepthStencilState(masked.get());
        e.setStencilReferenceValue(5);
    });
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
        {
            // The left half ends blue, at depth 0.5 with stencil 5; the right half ends green, at
            // depth 0.7 with stencil 0.
            const bool left = x < 2;
            EXPECT_EQ(target.At(x, y, 1), left ? 0 : 255) << x << ", " << y;
            EXPECT_EQ(target.At(x, y, 2), left ? 255 : 0) << x << ", " << y;
            EXPECT_FLOAT_EQ(target.DepthAt(x, y), left ? 0.5f : 0.7f) << x << ", " << y;
            EXPECT_EQ(target.StencilAt(x, y), left ? 5 : 0) << x << ", " << y;
        }
}

// Each row blends one colour over an opaque white target and lists the four resulting bytes.
TEST(MetalRasterizer, BlendFactorsAndWriteMasksCombineWithTheTarget)
{
    struct Case
    {
        const char* name;
        MTLBlendFactor source, destination;
        MTLBlendOperation operation;
        std::uint32_t mask;
        float color[4];
        int expected[4];
    };
    using B = MTLBlendFactor;
    // Worked for alpha over white with source (0, 0, 1, 0.25): red is 0 * 0.25 + 1 * 0.75 = 0.75,
    // or 191; blue is 0.25 + 0.75 = 1, or 255; alpha is 0.25 * 0.25 + 0.75 = 0.8125, or 207.
    // Reverse subtract is target minus source, so red is 1 - 0.5, or 128.
    const Case kCases[] = {
        {"premultiplied over white", B::One, B::OneMinusSourceAlpha, MTLBlendOperation::Add, kMTLColorWriteMaskAll,
         {0.5f, 0, 0, 0.5f}, {255, 128, 128, 255}},
        {"alpha over white", B::SourceAlpha, B::OneMinusSourceAlpha, MTLBlendOperation::Add, kMTLColorWriteMaskAll,
         {0, 0, 1, 0.25f}, {191, 191, 255, 207}},
        {"multiply", B::DestinationColor, B::Zero, MTLBlendOperation::Add, kMTLColorWriteMaskAll,
         {0.5f, 0.25f, 1, 1}, {128, 64, 255, 255}},
        {"reverse subtract", B::One, B::One, MTLBlendOperation::ReverseSubtract, kMTLColorWriteMaskAll,
         {0.5f, 0.25f, 1, 0}, {128, 191, 0, 255}},
        {"red only", B::One, B::Zero, MTLBlendOperation::Add, kMTLColorWriteMaskRed, {0, 0, 0, 0}, {0, 255, 255, 255}},
        {"nothing", B::One, B::Zero, MTLBlendOperation::Add, 0, {0, 0, 0, 0}, {255, 255, 255, 255}},
    };
    for (const Case& c : kCases)
    {
        // A new Target for each row, because a second Draw on the same one would load the previous
        // row's result instead of white.
        Target target(2, 2);
        for (float& channel : target.m_Clear)
            channel = 1.0f;
        auto pipeline = target.Pipeline(kColorSource, [&](MTLRenderPipelineDescriptor& d) {
            MTLRenderPipelineColorAttachmentDescriptor& a = d.colorAttachments[0];
            a.blendingEnabled = true;
            // Colour and alpha share one factor, so the expected alpha follows the same formula as
            // the other channels.
            a.sourceRGBBlendFactor = a.sourceAlphaBlendFactor = c.source;
            a.destinationRGBBlendFactor = a.destinationAlphaBlendFactor = c.destination;
            a.rgbBlendOperation = a.alphaBlendOperation = c.operation;
            a.writeMask = c.mask;
        });
        target.Draw(pipeline.get(), Quad(-1, -1, 1, 1, 0, {c.color[0], c.color[1], c.color[2], c.color[3]}));
        // The tolerance of 1 takes in halves such as 0.5 * 255 = 127.5, which can round either
        // way.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(target.At(1, 1, channel), c.expected[channel], 1) << c.name << " channel " << channel;
    }
}

// A vertical edge at x = 2.5 covers two of the four samples of pixel 2.
TEST(MetalRasterizer, EverySampleOfAMultisampledTargetIsTestedAndWrittenAndAlphaCanCoverPartOfThem)
{
    Target target(4, 1, 4, true);
    auto pipeline = target.Pipeline(kColorSource);
    // The right edge at 0.25 lies at (0.25 + 1) / 2 * 4 = 2.5 pixels.
    target.Draw(pipeline.get(), Quad(-1, -1, 0.25f, 1, 0, {1, 1, 1, 1}));
    EXPECT_EQ(target.At(0, 0, 0), 255);
    EXPECT_EQ(target.At(1, 0, 0), 255);
    // Two samples of 255 and two of 0 average to 127.5.
    EXPECT_EQ(target.At(2, 0, 0), 128);
    EXPECT_EQ(target.At(3, 0, 0), 0);

    // Alpha to coverage: an alpha of a quarter covers one sample in four.
    Target covered(2, 1, 4);
    auto coverage = covered.Pipeline(kColorSource, [](MTLRenderPipelineDescriptor& d) { d.alphaToCoverageEnabled = true; });
    // An alpha of 0.25 times four samples leaves one sample written in each pixel.
    covered.Draw(coverage.get(), Quad(-1, -1, 1, 1, 0, {1, 1, 1, 0.25f}));
    // One red sample of 255 among four gives 63.75. The alpha on the next line is reduced twice:
    // the covered sample itself holds only 0.25, about 64, and a quarter of that is 16.
    EXPECT_EQ(covered.At(0, 0, 0), 64);
    EXPECT_EQ(covered.At(1, 0, 3), 16);
}

// Checks nearest lookup, linear blending with wraparound and the choice of mip level, all drawn
// into the same target.
TEST(MetalRasterizer, TexturesAreSampledWithTheirFilterAddressModeAndLevel)
{
    Target target(4, 4);
    auto pipeline = target.Pipeline(kTextureSource);
    // Four texels: red, green / blue, white; row 0 is v = 0.
    auto texture = target.Make(Texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2));
    const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Two texels of 4 bytes make a row of 8, and two rows an image of 16.
    texture->replaceRegion({{0, 0, 0}, {2, 2, 1}}, 0, 0, texels, 8, 16);
    auto sampler = [&](MTLSamplerMinMagFilter filter, MTLSamplerAddressMode address, MTLSamplerMipFilter mip) {
        MTLSamplerDescriptor d;
        d.minFilter = d.magFilter = filter;
        d.sAddressMode = d.tAddressMode = address;
        d.mipFilter = mip;
        return MTLRef<MTLSamplerState>::Adopt(target.Device().newSamplerStateWithDescriptor(d));
    };
    auto nearest = sampler(MTLSamplerMinMagFilter::Nearest, MTLSamplerAddressMode::ClampToEdge,
                           MTLSamplerMipFilter::NotMipmapped);
    // uv from (0, 0) at the top left to (1, 1) at the bottom right.
    auto quad = [](float u0, float v0, float u1, float v1) {
        const Vertex a{{-1, -1, 0, 1}, {u0, v1, 0, 0}}, b{{-1, 1, 0, 1}, {u0, v0, 0, 0}};
        const Vertex c{{1, 1, 0, 1}, {u1, v0, 0, 0}}, d{{1, -1, 0, 1}, {u1, v1, 0, 0}};
        return std::vector<Vertex>{a, b, c, a, c, d};
    };
    // Later passes load the earlier picture, but each quad covers the whole target without
    // blending, so nothing of it remains.
    auto drawSampled = [&](auto* sampled, auto* samplerState, const std::vector<Vertex>& vertices) {
        target.Draw(pipeline.get(), vertices, [&](MTLRenderCommandEncoder& e) {
            e.setFragmentTexture(sampled, 0);
            e.setFragmentSamplerState(samplerState, 0);
        });
    };
    drawSampled(texture.get(), nearest.get(), quad(0, 0, 1, 1));
    // Pixel 0 samples u = 0.125 and pixel 3 samples u = 0.875, well inside the left and right
    // texels, so each corner of the target shows one texel unmixed.
    EXPECT_EQ(target.At(0, 0, 0), 255);
    EXPECT_EQ(target.At(3, 0, 1), 255);
    EXPECT_EQ(target.At(0, 3, 2), 255);
    EXPECT_EQ(target.At(3, 3, 0), 255);
    EXPECT_EQ(target.At(3, 3, 1), 255);

    // Linear between the texel centres; repeat wraps the right edge to the left.
    auto linear = sampler(MTLSamplerMinMagFilter::Linear, MTLSamplerAddressMode::Repeat,
                          MTLSamplerMipFilter::NotMipmapped);
    // The constant v = 0.25 is the centre of the top row, so blue and white from the row below do
    // not mix in.
    drawSampled(texture.get(), linear.get(), quad(0.25f, 0.25f, 1.25f, 0.25f));
    // Pixel 1's centre samples u = 0.25 + 1.5 / 4 = 0.625: three quarters of the way to green.
    EXPECT_NEAR(target.At(1, 0, 0), 64, 1);
    EXPECT_NEAR(target.At(1, 0, 1), 191, 1);
    // Pixel 3 at u = 1.125 is three quarters of the way from green to the wrapped red.
    EXPECT_NEAR(target.At(3, 0, 0), 191, 1);
    EXPECT_NEAR(target.At(3, 0, 1), 64, 1);

    // Shown at half size, a mipmapped texture is read from its second level.
    auto mipmapped = target.Make(Texture2D(MTLPixelFormat::RGBA8Unorm, 8, 8, 3));
    for (std::uint32_t level = 0; level < 3; ++level)
    {
        const std::uint32_t size = 8 >> level;
        std::vector<std::uint8_t> pixels(std::size_t(size) * size * 4, 0);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
        {
            // The level number picks the channel: level 0 is red, level 1 green, level 2 blue. The
            // colour that comes out names the level that was read.
            pixels[i + level] = 255;
            pixels[i + 3] = 255;
        }
        mipmapped->replaceRegion({{0, 0, 0}, {size, size, 1}}, level, 0, pixels.data(), size * 4, 0);
    }
    // The nearest mip filter takes a single level, so no second colour is blended in.
    auto mips = sampler(MTLSamplerMinMagFilter::Linear, MTLSamplerAddressMode::ClampToEdge, MTLSamplerMipFilter::Nearest);
    // Eight texels fall on four pixels, two for each pixel, and log2(2) = 1 selects level 1, the
    // green one.
    drawSampled(mipmapped.get(), mips.get(), quad(0, 0, 1, 1));
    EXPECT_EQ(target.At(1, 1, 0), 0);
    EXPECT_EQ(target.At(1, 1, 1), 255);
    EXPECT_EQ(target.At(1, 1, 2), 0);
}
