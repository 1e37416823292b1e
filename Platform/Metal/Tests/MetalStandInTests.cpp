/*
 * Exercises the Metal device classes from object lifetime through textures, command buffers,
 * shader libraries and draw checks. Work is encoded into a command buffer and committed; its
 * effects are then read back from texture storage, buffer contents or the device's command log.
 * Misuse is collected in the device's validation errors, which tests count, search and clear
 * between steps. Tests that switch on the manual timeline hold committed work until AdvanceGpu,
 * which lets them look at the state before and after the GPU reaches it. Command buffers and
 * encoders are used as plain pointers inside an autorelease pool, whereas objects from the new
 * methods are mostly kept in an MTLRef.
 */
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/Tests/MetalTestTextures.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Matches a part of a line, so callers can give just the telling words of a longer message. An
// empty list gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// The platform device is destroyed with every reference dropped; tests keep
// theirs in an MTLRef.
MTLRef<MTLDevice> MakeDevice()
{
    return MTLRef<MTLDevice>::Adopt(new MTLDevice());
}
} // namespace

TEST(MetalStandIn, ObjectsArePooledAndDescriptorClassesFoundByName)
{
    int released = 0;
    // Counts destructions in a variable of the test, which can still be read once the object is
    // gone.
    struct Counted : MTLObject
    {
        // The parameter hides the member of the same name: the initialiser binds the member
        // reference to the caller's counter.
        explicit Counted(int& released) : released(released) {}
        ~Counted() override { ++released; }
        int& released;
    };
    RunInAutoreleasePool([&] {
        // The count goes from 1 to 2 with retain. Autorelease only puts off one release until the
        // pool ends, so the explicit release leaves 1 and the object is still alive at the check
        // below.
        auto* object = new Counted(released);
        object->retain();
        object->autorelease();
        EXPECT_EQ(GetAutoreleasedCount(), 1);
        object->release();
        EXPECT_EQ(released, 0);
    });
    // Leaving the pool carries out the delayed release, the last one, which destroys the object
    // exactly once.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(GetAutoreleasedCount(), 0);

    for (const char* name : {"MTLDepthStencilDescriptor", "MTLRenderPassColorAttachmentDescriptor", "MTLCompileOptions"})
        ASSERT_NE(MTLClassNamed(name), nullptr) << name;
    EXPECT_STREQ(MTLClassNamed("MTLTextureDescriptor")->name(), "MTLTextureDescriptor");
    // An unknown class name gives null, so callers can probe for a class.
    EXPECT_EQ(MTLClassNamed("MTLNoSuchDescriptor"), nullptr);
}

TEST(MetalStandIn, RegionsRoundTripAndBadOnesAreReported)
{
    MTLRef<MTLDevice> device = MakeDevice();
    auto texture = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::RGBA8Unorm, 8, 4, 2)));
    // Three by two pixels of four bytes. The values 1 to 24 are distinct and nonzero, so a
    // misplaced or unwritten byte shows up in the comparison.
    std::vector<std::uint8_t> block(3 * 2 * 4);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i + 1);
    const MTLRegion region{{2, 1, 0}, {3, 2, 1}};
    // The source is tightly packed: 3 pixels * 4 bytes = 12 a row, and 2 rows = 24 an image. Here
    // level and slice follow the region, while getBytes takes them last.
    texture->replaceRegion(region, 0, 0, block.data(), 12, 24);
    std::vector<std::uint8_t> back(block.size(), 0);
    texture->getBytes(back.data(), 12, 24, region, 0, 0);
    EXPECT_EQ(back, block);
    // Row 1, pixel 2 starts 8 * 4 + 2 * 4 bytes in.
    EXPECT_EQ(texture->Storage(0, 0)[40], 1);
    // Level 1 is half as wide: 4 pixels * 4 bytes.
    EXPECT_EQ(texture->BytesPerRow(1), 16u);

    ScopedLogCapture log;
    // Starts at x 6 and is 3 wide, so it would end at 9 in a texture 8 wide.
    texture->replaceRegion(MTLRegion{{6, 0, 0}, {3, 1, 1}}, 0, 0, block.data(), 12, 12);
    // The texture has only levels 0 and 1, so level 2 does not exist.
    texture->getBytes(back.data(), 12, 12, region, 2, 0);
    // One error for each bad call, which also shows that the round trip before them reported
    // nothing.
    EXPECT_EQ(device->ValidationErrors().size(), 2u);

    // Block formats move whole blocks; PVRTC keeps two blocks a side.
    auto etc = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::ETC2_RGB8, 8, 8)));
    // ETC2 RGB8 stores 4 by 4 pixels in 8 bytes, so 8 pixels across are two blocks, 16 bytes, and
    // two rows of blocks make 32.
    EXPECT_EQ(etc->BytesPerRow(0), 16u);
    EXPECT_EQ(etc->BytesPerImage(0), 32u);
    auto pvrtc = MTLRef<MTLTexture>::Adopt(
        device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::PVRTC_RGBA_2BPP, 8, 8, 4)));
    // Level 3 of an 8 by 8 texture is a single pixel, yet it still takes the minimum of 2 by 2
    // blocks of 8 bytes.
    EXPECT_EQ(pvrtc->BytesPerImage(3), 2u * 2u * 8u);
}

TEST(MetalStandIn, PassesApplyLoadStoreAndResolveOnTheGpuTimeline)
{
    MTLRef<MTLDevice> device = MakeDevice();
    // Holds committed buffers back until AdvanceGpu, which makes the check that nothing has run
    // yet repeatable.
    device->SetManualTimeline(true);
    auto queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
    auto color = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::BGRA8Unorm, 2, 2)));
    auto multisampled =
        MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2, 1, 4)));
    auto resolved = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2)));
    auto depth = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::Depth32Float, 2, 2)));

    // Samples of one pixel differ: the resolve averages them.
    std::vector<std::uint8_t>& samples = multisampled->Storage(0, 0);
    // The samples of a pixel lie next to each other, 4 bytes each, so this sets the red of the
    // first pixel's four samples to 0, 40, 80 and 120.
    for (int s = 0; s < 4; ++s)
        samples[std::size_t(s) * 4] = std::uint8_t(s * 40);

    RunInAutoreleasePool([&] {
        MTLCommandBuffer* buffer = queue->commandBuffer();
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = color;
        pass.colorAttachments[0].loadAction = MTLLoadAction::Clear;
        pass.colorAttachments[0].storeAction = MTLStoreAction::Store;
        // Given as red, green, blue, alpha, whatever the byte order of the texture.
        const float clear[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        std::memcpy(pass.clearColors[0], clear, sizeof(clear));
        pass.colorAttachments[1].texture = multisampled;
        // Load keeps the samples written above; a clear would replace them before the resolve
        // could average them.
        pass.colorAttachments[1].loadAction = MTLLoadAction::Load;
        pass.colorAttachments[1].storeAction = MTLStoreAction::MultisampleResolve;
        pass.colorAttachments[1].resolveTexture = resolved;
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = MTLLoadAction::DontCare;
        pass.depthAttachment.storeAction = MTLStoreAction::DontCare;
        MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // Inside a lambda an assertion returns only from the lambda, so the checks after the pool
        // would still run.
        ASSERT_NE(encoder, nullptr);
        // A second encoder while the first is open is refused.
        ScopedLogCapture log;
        // Refusal means a null encoder and one validation error, the single one counted at the end
        // of the test.
        EXPECT_EQ(buffer->blitCommandEncoder(), nullptr);
        encoder->setViewport(0, 0, 2, 2, 0, 1);
        // Closes the pass before the buffer is committed.
        encoder->endEncoding();
        buffer->commit();
    });
    // Nothing ran before the GPU reached the buffer.
    EXPECT_EQ(color->Storage(0, 0)[0], 0);
    EXPECT_EQ(device->PendingCommandBuffers(), 1);
    EXPECT_TRUE(device->AdvanceGpu(1));

    const std::vector<std::uint8_t>& pixels = color->Storage(0, 0);
    // The texture stores blue first, so the clear colour comes out reversed: blue 0, green 0.5 *
    // 255 = 127.5 rounded to 128, red 255.
    EXPECT_EQ(pixels[0], 0);    // blue
    EXPECT_EQ(pixels[1], 128);  // green
    EXPECT_EQ(pixels[2], 255);  // red
    // The mean of the four samples: (0 + 40 + 80 + 120) / 4 = 60.
    EXPECT_EQ(resolved->Storage(0, 0)[0], 60);
    // Resolving without storing gives up the multisampled contents. They are overwritten with a
    // poison byte, so code that relies on them afterwards reads recognisable rubbish.
    EXPECT_EQ(multisampled->Storage(0, 0)[0], kMTLPoisonByte);
    // The depth attachment is neither loaded nor stored, so it ends up poisoned as well.
    EXPECT_EQ(depth->Storage(0, 0)[3], kMTLPoisonByte);
    const std::vector<std::string> commands = device->CommandLog();
    // The pass, the viewport and the end of encoding. The refused blit encoder adds no entry.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], "render beginPass color0=clear/store color1=load/resolve depth=dontcare/dontcare");
    EXPECT_EQ(commands[1], "render setViewport 0 0 2 2 0 1");
    EXPECT_EQ(device->ValidationErrors().size(), 1u);
}

TEST(MetalStandIn, BlitsCopyAndFilterMipmaps)
{
    MTLRef<MTLDevice> device = MakeDevice();
    auto queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
    auto texture =
        MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2, 2)));
    // Four RGBA pixels. Red is 0, 100, 200 and 100, and alpha is 0 except for 255 in the last one.
    const std::uint8_t level0[16] = {0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 100, 0, 0, 255};
    auto staging = MTLRef<MTLBuffer>::Adopt(device->newBufferWithBytes(level0, sizeof(level0)));
    auto readback = MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(4));
    RunInAutoreleasePool([&] {
        MTLCommandBuffer* buffer = queue->commandBuffer();
        MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
        // Rows are 2 pixels * 4 bytes = 8 bytes apart, and the whole image is 16.
        blit->copyFromBuffer(staging.get(), 0, 8, 16, MTLSize{2, 2, 1}, texture.get(), 0, 0, MTLOrigin{});
        // Filters from level 0, so it has to come after the copy that fills that level.
        blit->generateMipmapsForTexture(texture.get());
        // Reads slice 0, level 1, which is one pixel and so exactly fills the 4-byte buffer.
        blit->copyFromTexture(texture.get(), 0, 1, MTLOrigin{}, MTLSize{1, 1, 1}, readback.get(), 0, 4, 4);
        blit->endEncoding();
        buffer->commit();
        // The readback buffer holds the result only once the commands have run. This device is not
        // on the manual timeline, so waiting needs no AdvanceGpu.
        buffer->waitUntilCompleted();
        EXPECT_EQ(buffer->status(), MTLCommandBufferStatus::Completed);
    });
    const auto* mip = static_cast<const std::uint8_t*>(readback->contents());
    // Each channel is averaged by itself: red is 400 / 4 = 100, and alpha is 255 / 4 = 63.75,
    // rounded to 64.
    EXPECT_EQ(mip[0], 100);
    EXPECT_EQ(mip[3], 64);
    EXPECT_TRUE(device->ValidationErrors().empty());
}

TEST(MetalStandIn, HandlersRunInCommitOrderOnTheirThreadAndCPUWritesInUseAreFlagged)
{
    MTLRef<MTLDevice> device = MakeDevice();
    device->SetManualTimeline(true);
    auto queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
    auto texture = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::R8Unorm, 4, 4)));
    // Guards order and threads, which the handlers write on another thread and the test reads.
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    RunInAutoreleasePool([&] {
        for (int i = 0; i < 3; ++i)
        {
            MTLCommandBuffer* buffer = queue->commandBuffer();
            MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
            // Makes the texture a resource of this command buffer, which is what the write check
            // further down looks for.
            blit->generateMipmapsForTexture(texture.get());
            blit->endEncoding();
            // The index is captured by value because the loop is over by the time a handler runs.
            // The lock and the vectors are captured by reference and live until the test ends.
            buffer->addCompletedHandler([&, i](MTLCommandBuffer*) {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
            buffer->commit();
        }
    });
    const std::uint8_t value = 7;
    ScopedLogCapture log;
    // Three buffers that use the texture are still waiting, so writing to it from the CPU is
    // reported.
    texture->replaceRegion(MTLRegion{{0, 0, 0}, {1, 1, 1}}, 0, 0, &value, 1, 1);
    EXPECT_TRUE(Contains(device->ValidationErrors(), "CPU write to a texture that an unfinished command buffer uses"));
    // Cleared so that the count after the next write covers that write alone.
    device->ClearValidationErrors();

    EXPECT_TRUE(device->AdvanceGpu(2));
    // Handlers run on their own thread, so the GPU having advanced does not mean they have
    // finished.
    device->WaitForCompletionHandlers();
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(order, (std::vector<int>{0, 1}));
    }
    texture->replaceRegion(MTLRegion{{0, 0, 0}, {1, 1, 1}}, 0, 0, &value, 1, 1);
    // The third buffer is still unfinished, so the write is flagged once more.
    EXPECT_EQ(device->ValidationErrors().size(), 1u);
    // Asked for five buffers with one left, it runs that one and answers false.
    EXPECT_FALSE(device->AdvanceGpu(5));
    device->WaitForCompletionHandlers();
    device->ClearValidationErrors();
    texture->replaceRegion(MTLRegion{{0, 0, 0}, {1, 1, 1}}, 0, 0, &value, 1, 1);
    // With no unfinished buffer left, the same write is accepted.
    EXPECT_TRUE(device->ValidationErrors().empty());
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (const std::thread::id& thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(MetalStandIn, SampleCountAnswersAreWhatTestsSet)
{
    MTLRef<MTLDevice> device = MakeDevice();
    // The query counts as unsupported until a test sets an answer.
    EXPECT_FALSE(device->RespondsToSampleCountQuery());
    device->SetSampleCountAnswer(2, true);
    device->SetSampleCountAnswer(4, true);
    // A count answered with false is different from having no answer: the query itself is still
    // supported.
    device->SetSampleCountAnswer(8, false);
    EXPECT_TRUE(device->RespondsToSampleCountQuery());
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(8));
    device->SetFeatureSetAnswer(1, false);
    EXPECT_FALSE(device->supportsFeatureSet(1));
    // Feature set 0 was given no answer and is reported as supported, so only a refusal has to be
    // set.
    EXPECT_TRUE(device->supportsFeatureSet(0));
}

TEST(MetalStandIn, TheCompilerFindsFunctionsByEntryNameAndFailsOnAnError)
{
    MTLRef<MTLDevice> device = MakeDevice();
    MTLError error;
    auto library = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(
        "struct In { float3 p [[attribute(2)]]; };\n"
        "vertex float4 vert(In in [[stage_in]]) { return float4(in.p, 1); }\n"
        "fragment half4 frag() { return half4(1); }\n",
        MTLCompileOptions{}, &error));
    ASSERT_TRUE(library) << error.localizedFailureReason;
    // Names come in the order of the source, not sorted.
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"vert", "frag"}));
    auto vertex = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("vert"));
    ASSERT_TRUE(vertex);
    EXPECT_EQ(vertex->functionType(), MTLFunctionType::Vertex);
    EXPECT_EQ(vertex->Attributes(), (std::vector<std::uint32_t>{2}));
    // A name that the library lacks gives null.
    EXPECT_EQ(library->newFunctionWithName("xlatMtlMain"), nullptr);

    EXPECT_EQ(device->newLibraryWithSource("vertex float4 v() {}\n  #error no such type\n", MTLCompileOptions{}, &error),
              nullptr);
    EXPECT_EQ(error.localizedDescription, "Compilation failed");
    // The column is that of the word after the hash sign: two spaces and the sign put it at 4. The
    // reason ends with the directive's own text.
    EXPECT_EQ(error.localizedFailureReason, "program_source:2:4: error: no such type");
}

TEST(MetalStandIn, DrawsAreCheckedAgainstThePassAndTheBoundState)
{
    MTLRef<MTLDevice> device = MakeDevice();
    auto queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
    auto color = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(Texture2D(MTLPixelFormat::BGRA8Unorm, 4, 4)));
    auto library = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(
        "struct In { float4 p [[attribute(0)]]; };\nvertex float4 v(In in [[stage_in]]) { return in.p; }\n",
        MTLCompileOptions{}, nullptr));
    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("v"));
    MTLError error;
    // Attribute 0 without a format is refused.
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(descriptor, &error), nullptr);
    EXPECT_NE(error.localizedFailureReason.find("Vertex attribute 0"), std::string::npos);
    // A float4 at offset 0 of buffer 1, whose stride of 16 is exactly one such vertex.
    descriptor.vertexDescriptor.attributes[0] = {MTLVertexFormat::Float4, 0, 1};
    descriptor.vertexDescriptor.layouts[1].stride = 16;
    // Created while the colour attachment format is still unset, so it cannot match the BGRA8
    // pass. The format is set only afterwards, for the second pipeline.
    auto wrongFormat = MTLRef<MTLRenderPipelineState>::Adopt(device->newRenderPipelineStateWithDescriptor(descriptor, &error));
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormat::BGRA8Unorm;
    auto pipeline = MTLRef<MTLRenderPipelineState>::Adopt(device->newRenderPipelineStateWithDescriptor(descriptor, &error));
    ASSERT_TRUE(pipeline);
    // Room for vertices 0, 1 and 2: 48 bytes.
    auto vertices = MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(3 * 16));
    // Index 3 lies one past the last vertex. The first two indices are valid, which the accepted
    // draw at the end makes use of.
    const std::uint16_t indices[3] = {0, 1, 3};
    auto indexBuffer = MTLRef<MTLBuffer>::Adopt(device->newBufferWithBytes(indices, sizeof(indices)));

    ScopedLogCapture log;
    RunInAutoreleasePool([&] {
        MTLCommandBuffer* buffer = queue->commandBuffer();
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = color;
        pass.colorAttachments[0].storeAction = MTLStoreAction::Store;
        MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // Each step pairs part of the expected error with the draw that causes it. Steps build on
        // one another: the pipeline and vertex buffer bound in one stay bound for the next, so
        // reordering them changes which error appears. The index buffer holds 3 * 2 = 6 bytes, so
        // four indices reach byte 8. Offset 1 is not a multiple of the index size, although that
        // single index would end at byte 3 and so fit.
        struct Step
        {
            const char* error;
            std::function<void()> draw;
        } steps[] = {
            {"no render pipeline state", [&] { encoder->drawPrimitives(MTLPrimitiveType::Triangle, 0, 3); }},
            {"colour attachment 0 has pixel format",
             [&] {
                 encoder->setRenderPipelineState(wrongFormat.get());
                 encoder->drawPrimitives(MTLPrimitiveType::Triangle, 0, 3);
             }},
            {"reads buffer 1 but none is bound",
             [&] {
                 encoder->setRenderPipelineState(pipeline.get());
                 encoder->drawPrimitives(MTLPrimitiveType::Triangle, 0, 3);
             }},
            {"reads 64 bytes of buffer 1",
             [&] {
                 encoder->setVertexBuffer(vertices.get(), 0, 1);
                 // Starting at vertex 1, three vertices end with vertex 3, so the draw needs 4 *
                 // 16 = 64 bytes of a 48-byte buffer.
                 encoder->drawPrimitives(MTLPrimitiveType::Triangle, 1, 3);
             }},
            {"indices up to byte 8", [&] { encoder->drawIndexedPrimitives(MTLPrimitiveType::Triangle, 4, MTLIndexType::UInt16, indexBuffer.get(), 0); }},
            {"is not aligned", [&] { encoder->drawIndexedPrimitives(MTLPrimitiveType::Triangle, 1, MTLIndexType::UInt16, indexBuffer.get(), 1); }},
            // Index 3 reaches a fourth vertex of a buffer of three.
            {"reads 64 bytes", [&] { encoder->drawIndexedPrimitives(MTLPrimitiveType::Triangle, 3, MTLIndexType::UInt16, indexBuffer.get(), 0); }},
        };
        for (const Step& step : steps)
        {
            // Without this, an error left by an earlier step could satisfy the search for this
            // one.
            device->ClearValidationErrors();
            step.draw();
            EXPECT_TRUE(Contains(device->ValidationErrors(), step.error)) << step.error;
        }
        device->ClearValidationErrors();
        // Relies on the pipeline and vertex buffer that the steps left bound.
        encoder->drawPrimitives(MTLPrimitiveType::Triangle, 0, 3);
        // Stops after indices 0 and 1, so the largest vertex read is 1 and the buffer is big
        // enough.
        encoder->drawIndexedPrimitives(MTLPrimitiveType::Triangle, 2, MTLIndexType::UInt16, indexBuffer.get(), 0);
        EXPECT_TRUE(device->ValidationErrors().empty());
        encoder->endEncoding();
        buffer->commit();
    });
    EXPECT_EQ(device->CommandLog().back(), "render endEncoding");
    EXPECT_TRUE(Contains(device->CommandLog(), "render drawPrimitives triangle 0 3 1"));
    // A refused draw is still logged, with its start, vertex count and instance count, and is
    // marked as refused at the end.
    EXPECT_TRUE(Contains(device->CommandLog(), "render drawPrimitives triangle 1 3 1 refused"));
}
