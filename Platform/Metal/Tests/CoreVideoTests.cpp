/*
 * Pushes known bytes through pixel buffers, the Metal and GL texture caches made over them, and a
 * layer's drawables, and compares what comes out at the other end. PatternBuffer supplies an image
 * whose bytes encode their own position, so a swapped channel or a wrong row step shows as a wrong
 * number. Objects handed out by create calls go into a CFHolder or are released by hand inside a
 * nested scope, and the live object count is read once that scope has closed, so a leaked
 * reference fails the test there. The current GL context and the shell's frame sink are shared
 * state: a test that sets one clears it again before its own objects go.
 */
#include "Platform/GLES/EAGLContext.h"
#include "Platform/GLES/FrameSink.h"
#include "Platform/GLES/ShellGL.h"
#include "Platform/Metal/CoreVideo.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalLayer.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Size and format are given here as keys and again as arguments to CVPixelBufferCreate, which
// refuses the pair when they disagree. The compatibility parameter is itself the key that is set
// to true, so a buffer made from these attributes declares itself for Metal or for GL, not for
// both.
CVAttributes BufferAttributes(std::int64_t width, std::int64_t height, const char* compatibility)
{
    CVAttributes attributes;
    attributes.setNumber(kCVPixelBufferPixelFormatTypeKey, kCVPixelFormatType_32BGRA);
    attributes.setNumber(kCVPixelBufferWidthKey, width);
    attributes.setNumber(kCVPixelBufferHeightKey, height);
    attributes.setBoolean(compatibility, true);
    // The value has to be a dictionary, even an empty one; a boolean under this key is refused as
    // an invalid argument.
    attributes.setDictionary(kCVPixelBufferIOSurfacePropertiesKey, CVAttributes());
    return attributes;
}

// A buffer of w x h whose pixel (x, y) is BGRA (x * 16, y * 16, 200, 255).
CVPixelBuffer* PatternBuffer(std::size_t width, std::size_t height, const char* compatibility)
{
    const CVAttributes attributes = BufferAttributes(std::int64_t(width), std::int64_t(height), compatibility);
    CVPixelBuffer* buffer = nullptr;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. The null check below does the stopping instead.
    EXPECT_EQ(CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, &attributes, &buffer),
              kCVReturnSuccess);
    if (buffer == nullptr)
        return nullptr;
    // The base address is null outside a lock, so the fill has to sit between this call and the
    // unlock.
    EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, 0), kCVReturnSuccess);
    auto* bytes = static_cast<std::uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
        {
            // The row step is asked of the buffer and not taken as width * 4, since rows may be
            // padded. With 32-byte rows, pixel (3, 2) starts at 2 * 32 + 3 * 4 = 76 and holds 48,
            // 32, 200, 255.
            std::uint8_t* pixel = bytes + y * CVPixelBufferGetBytesPerRow(buffer) + x * 4;
            // Distinct only up to 15 in x and y: 16 * 16 = 256 wraps to 0 in a byte.
            pixel[0] = std::uint8_t(x * 16);
            pixel[1] = std::uint8_t(y * 16);
            pixel[2] = 200;
            pixel[3] = 255;
        }
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnSuccess);
    return buffer;
}

// Lets unique_ptr give back one reference instead of calling delete. unique_ptr skips its deleter
// for null, so a holder can be given the pointer of a failed create without a check.
struct Released
{
    void operator()(MTLObject* object) const { CFRelease(object); }
};
template <typename T>
using CFHolder = std::unique_ptr<T, Released>;
} // namespace

// Each case starts from attributes that match its own size and then lets its edit change them, so
// a row of the table states just what differs from a plain request.
TEST(CoreVideo, PixelBufferAttributesAreCheckedAndItsBytesShowOnlyWhileLocked)
{
    struct Case
    {
        const char* name;
        std::size_t width, height;
        OSType format;
        // Runs after the attributes are built from the row's width and height. The row with no
        // width therefore has a key of 0 that agrees with its argument, and it is the zero itself
        // that is refused.
        std::function<void(CVAttributes&)> edit;
        CVReturn expected;
    };
    const char* metal = kCVPixelBufferMetalCompatibilityKey;
    for (const Case& c : std::vector<Case>{
             {"as the shell asks", 8, 4, kCVPixelFormatType_32BGRA, [](CVAttributes&) {}, kCVReturnSuccess},
             {"another pixel format", 8, 4, 0x34323076, [](CVAttributes&) {}, kCVReturnInvalidPixelFormat},
             {"a format key that disagrees", 8, 4, kCVPixelFormatType_32BGRA,
              [](CVAttributes& a) { a.setNumber(kCVPixelBufferPixelFormatTypeKey, 0x34323076); },
              kCVReturnInvalidPixelFormat},
             {"no width", 0, 4, kCVPixelFormatType_32BGRA, [](CVAttributes&) {}, kCVReturnInvalidSize},
             {"a width key that disagrees", 8, 4, kCVPixelFormatType_32BGRA,
              [](CVAttributes& a) { a.setNumber(kCVPixelBufferWidthKey, 9); }, kCVReturnInvalidSize},
             {"a compatibility that is no boolean", 8, 4, kCVPixelFormatType_32BGRA,
              [metal](CVAttributes& a) { a.setNumber(metal, 1); }, kCVReturnInvalidArgument},
             {"surface properties that are no dictionary", 8, 4, kCVPixelFormatType_32BGRA,
              [](CVAttributes& a) { a.setBoolean(kCVPixelBufferIOSurfacePropertiesKey, true); },
              kCVReturnInvalidArgument},
         })
    {
        SCOPED_TRACE(c.name);
        CVAttributes attributes = BufferAttributes(std::int64_t(c.width), std::int64_t(c.height), metal);
        c.edit(attributes);
        CVPixelBuffer* made = nullptr;
        EXPECT_EQ(CVPixelBufferCreate(nullptr, c.width, c.height, c.format, &attributes, &made), c.expected);
        // Taken over before the checks, so the buffer is released on every way out of the loop
        // body, including the return inside ASSERT_EQ.
        CFHolder<CVPixelBuffer> buffer(made);
        // The pointer started as null, so this also shows that a refused create leaves it alone.
        EXPECT_EQ(made != nullptr, c.expected == kCVReturnSuccess);
        if (made == nullptr)
            continue;
        EXPECT_TRUE(made->metalCompatible());
        EXPECT_FALSE(made->openGLESCompatible());
        // 8 pixels of 4 bytes, with no padding at this width.
        EXPECT_EQ(CVPixelBufferGetBytesPerRow(made), 32u);
        EXPECT_EQ(CVPixelBufferGetBaseAddress(made), nullptr);
        // An unlock with no lock before it is an error, not a no-op.
        EXPECT_EQ(CVPixelBufferUnlockBaseAddress(made, 0), kCVReturnInvalidArgument);
        ASSERT_EQ(CVPixelBufferLockBaseAddress(made, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
        EXPECT_NE(CVPixelBufferGetBaseAddress(made), nullptr);
        // The flags of the unlock repeat those of the lock. Once the two balance, the address is
        // hidden again, which the next line checks.
        EXPECT_EQ(CVPixelBufferUnlockBaseAddress(made, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
        EXPECT_EQ(CVPixelBufferGetBaseAddress(made), nullptr);
    }
    // Read after the loop, when the last holder has let go of its buffer.
    EXPECT_EQ(CVLiveObjectCount(), 0);
}

// Covers the refusals first, then both directions of sharing: buffer to texture by getBytes, and
// texture to buffer by a blit followed by a lock.
TEST(CoreVideo, AMetalCacheTextureIsTheBuffersBytesBothWays)
{
    // Declared outside the inner scope because the cache creations at the end of the test still
    // need a device.
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice());
    {
        CVMetalTextureCache* made = nullptr;
        ASSERT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, device.get(), nullptr, &made), kCVReturnSuccess);
        CFHolder<CVMetalTextureCache> cache(made);
        CFHolder<CVPixelBuffer> buffer(PatternBuffer(8, 4, kCVPixelBufferMetalCompatibilityKey));
        CFHolder<CVPixelBuffer> glOnly(PatternBuffer(8, 4, kCVPixelBufferOpenGLESCompatibilityKey));

        CVMetalTexture* texture = nullptr;
        // The size and format fit this buffer, so the missing Metal key is the one thing left to
        // refuse.
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache.get(), glOnly.get(), nullptr,
                                                            MTLPixelFormat::BGRA8Unorm, 8, 4, 0, &texture),
                  kCVReturnPixelBufferNotMetalCompatible);
        // Five rows are asked of a buffer that has four.
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache.get(), buffer.get(), nullptr,
                                                            MTLPixelFormat::BGRA8Unorm, 8, 5, 0, &texture),
                  kCVReturnInvalidSize);
        ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache.get(), buffer.get(), nullptr,
                                                            MTLPixelFormat::BGRA8Unorm, 8, 4, 0, &texture),
                  kCVReturnSuccess);
        CFHolder<CVMetalTexture> cacheTexture(texture);
        // Used as a plain pointer without a reference of its own; cacheTexture stays in scope for
        // as long as the pointer is used.
        MTLTexture* metal = CVMetalTextureGetTexture(texture);
        ASSERT_NE(metal, nullptr);
        EXPECT_EQ(metal->pixelFormat(), MTLPixelFormat::BGRA8Unorm);
        EXPECT_EQ(metal->width(), 8u);

        // The texture shows what was written into the buffer before it was made.
        std::uint8_t texel[4] = {};
        // Reads the single texel (3, 2), so a row is 4 bytes. The pattern gives 3 * 16 = 48 for
        // blue and 2 * 16 = 32 for green.
        metal->getBytes(texel, 4, 0, MTLRegion{{3, 2, 0}, {1, 1, 1}}, 0, 0);
        EXPECT_EQ(texel[0], 48);
        EXPECT_EQ(texel[1], 32);
        EXPECT_EQ(texel[2], 200);

        // What the GPU writes into the texture is what a lock of the buffer reads.
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = MTLPixelFormat::BGRA8Unorm;
        descriptor.width = 8;
        descriptor.height = 4;
        MTLRef<MTLTexture> source = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(descriptor));
        // The pattern holds 0 in the buffer's first byte and 255 in its last, so finding 0x11 in
        // both shows that the copy reached the two ends.
        std::vector<std::uint8_t> fill(8 * 4 * 4, 0x11);
        source->replaceRegion(MTLRegion{{0, 0, 0}, {8, 4, 1}}, 0, 0, fill.data(), 32, 0);
        // The command buffer and its encoder are used only inside the pool and belong to it, which
        // is why neither is released by hand.
        RunInAutoreleasePool([&] {
            MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
            MTLCommandBuffer* commands = queue->commandBuffer();
            MTLBlitCommandEncoder* blit = commands->blitCommandEncoder();
            blit->copyFromTexture(source.get(), 0, 0, MTLOrigin{}, MTLSize{8, 4, 1}, metal, 0, 0, MTLOrigin{});
            blit->endEncoding();
            commands->commit();
            // Without this wait the lock below could read the buffer before the copy has run.
            commands->waitUntilCompleted();
        });
        // The address PatternBuffer wrote through ended with its unlock, so the buffer is locked
        // anew and asked again.
        ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer.get(), 0), kCVReturnSuccess);
        const auto* bytes = static_cast<const std::uint8_t*>(CVPixelBufferGetBaseAddress(buffer.get()));
        EXPECT_EQ(bytes[0], 0x11);
        EXPECT_EQ(bytes[8 * 4 * 4 - 1], 0x11);
        CVPixelBufferUnlockBaseAddress(buffer.get(), 0);

        // A second texture of the same buffer is the same storage; another
        // format cannot be.
        CVMetalTexture* again = nullptr;
        ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache.get(), buffer.get(), nullptr,
                                                            MTLPixelFormat::BGRA8Unorm, 8, 4, 0, &again),
                  kCVReturnSuccess);
        EXPECT_EQ(CVMetalTextureGetTexture(again), metal);
        // Released by hand because the same variable is passed as the out pointer of the next
        // call.
        CFRelease(again);
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache.get(), buffer.get(), nullptr,
                                                            MTLPixelFormat::BGRA8Unorm_sRGB, 8, 4, 0, &again),
                  kCVReturnInvalidPixelFormat);
        // The refused requests above report through their return codes and leave no entry here.
        EXPECT_TRUE(device->ValidationErrors().empty());
    }
    EXPECT_EQ(CVLiveObjectCount(), 0);

    CVMetalTextureCache* refused = nullptr;
    // The forced failure is used up by one create. The call after it gets past that and fails on
    // its own account, for want of a device.
    CVFailNextTextureCacheCreate(-6660);
    EXPECT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, device.get(), nullptr, &refused), -6660);
    EXPECT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, nullptr, nullptr, &refused), kCVReturnInvalidArgument);
    // Neither failed create wrote to the out pointer.
    EXPECT_EQ(refused, nullptr);
}

namespace
{
// Draws a full-screen triangle sampling unit 0 into the bound framebuffer.
GLuint SamplingProgram()
{
    // The corners come from gl_VertexID, so no vertex buffer is needed. Ids 0, 1 and 2 give p =
    // (0, 0), (2, 0), (0, 2), which become clip positions (-1, -1), (3, -1), (-1, 3). The triangle
    // covers the whole viewport, and uv runs from 0 to 1 across the visible part.
    const char* vertex = "#version 300 es\n"
                         "out highp vec2 uv;\n"
                         "void main() {\n"
                         "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                         "  uv = p;\n"
                         "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                         "}\n";
    // The sampler uniform is not set anywhere; GL starts it at 0, which is texture unit 0. The
    // version directive has to be the first line of the text.
    const char* fragment = "#version 300 es\n"
                           "uniform lowp sampler2D tex;\n"
                           "in highp vec2 uv;\n"
                           "out lowp vec4 color;\n"
                           "void main() { color = texture(tex, uv); }\n";
    const auto compile = [](GLenum kind, const char* text) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    return program;
}
} // namespace

// Goes both ways as the Metal test does: GL samples the buffer's pattern, then draws over it, and
// a lock reads the result.
TEST(CoreVideo, AGLCacheTextureSamplesTheBuffersTexelsAndALockReadsWhatGLDrew)
{
    // Read by Mesa's software rasterizer when it starts up, so it has to be set before the context
    // is created.
    setenv("LP_NUM_THREADS", "2", 1);
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    if (context == nullptr)
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    {
        CVOpenGLESTextureCache* made = nullptr;
        ASSERT_EQ(CVOpenGLESTextureCacheCreate(nullptr, nullptr, context.get(), nullptr, &made), kCVReturnSuccess);
        CFHolder<CVOpenGLESTextureCache> cache(made);
        CFHolder<CVPixelBuffer> buffer(PatternBuffer(8, 4, kCVPixelBufferOpenGLESCompatibilityKey));
        CVOpenGLESTexture* texture = nullptr;
        // Differs from the accepted call below only in the format argument, so the format is what
        // is refused.
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache.get(), buffer.get(), nullptr,
                                                               kCVGLTexture2D, kCVGLRGBA, 8, 4, 0x1908,
                                                               kCVGLUnsignedByte, 0, &texture),
                  kCVReturnInvalidPixelFormat);
        ASSERT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache.get(), buffer.get(), nullptr,
                                                               kCVGLTexture2D, kCVGLRGBA, 8, 4, kCVGLBGRA,
                                                               kCVGLUnsignedByte, 0, &texture),
                  kCVReturnSuccess);
        const GLuint name = CVOpenGLESTextureGetName(texture);
        ASSERT_NE(name, 0u);
        EXPECT_EQ(CVOpenGLESTextureGetTarget(texture), kCVGLTexture2D);

        // Sampled texel for texel into an 8 x 4 target: red is the buffer's
        // third byte, blue its first.
        GLuint target = 0, framebuffer = 0, vertexArray = 0;
        // A texture of its own, since GL leaves the result undefined when a draw samples the
        // texture it is rendering into.
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        const GLuint program = SamplingProgram();
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, name);
        // GL's default minifying filter expects mipmaps, and a texture without them would count as
        // incomplete and sample as black. Nearest also returns the bytes unblended, so they can be
        // compared exactly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The viewport has the buffer's size, so each fragment centre falls on a texel centre:
        // column 3 samples u = 3.5 / 8.
        glViewport(0, 0, 8, 4);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<std::uint8_t> drawn(8 * 4 * 4);
        // Row 0 of the result is v = 0, the first row of the buffer, so the two are compared
        // without a flip. Pixel (3, 2), stored as 48, 32, 200, reads back as 200, 32, 48.
        glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const std::uint8_t* pixel = &drawn[std::size_t(y * 8 + x) * 4];
                EXPECT_EQ(pixel[0], 200) << x << ", " << y;
                EXPECT_EQ(pixel[1], y * 16) << x << ", " << y;
                EXPECT_EQ(pixel[2], x * 16) << x << ", " << y;
            }

        // GL draws into the cache texture; the next lock has it in the bytes.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // No glFinish comes before this; the lock itself has to bring the clear into the bytes.
        ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer.get(), kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
        const auto* bytes = static_cast<const std::uint8_t*>(CVPixelBufferGetBaseAddress(buffer.get()));
        // Opaque red is 0, 0, 255, 255 in the buffer's order. The third byte was 200 before the
        // clear, so 255 proves the new drawing arrived; pixel 31 is the last of the 8 x 4.
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[2], 255);
        EXPECT_EQ(bytes[31 * 4 + 2], 255);
        CVPixelBufferUnlockBaseAddress(buffer.get(), kCVPixelBufferLock_ReadOnly);

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);

        // The name stays the cache's until a flush after its texture went.
        CFRelease(texture);
        EXPECT_TRUE(glIsTexture(name));
        // The cache is still held here, so it is the flush and not the end of the cache that frees
        // the name. The context has to be current for this and for glIsTexture.
        CVOpenGLESTextureCacheFlush(cache.get(), 0);
        EXPECT_FALSE(glIsTexture(name));
    }
    EXPECT_EQ(CVLiveObjectCount(), 0);
    CVOpenGLESTextureCache* refused = nullptr;
    EXPECT_EQ(CVOpenGLESTextureCacheCreate(nullptr, nullptr, nullptr, nullptr, &refused), kCVReturnInvalidArgument);
    // Cleared before the unique_ptr destroys the context at the end of the test.
    EAGLContext::SetCurrentContext(nullptr);
}

// Follows drawables from the refusals, through the limit on textures in flight, to a present that
// waits for the GPU.
TEST(MetalLayer, DrawablesHaveTheLayersFormatAndSizeAndReachTheSinkWhenTheirBufferCompletes)
{
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice());
    MTLRef<CAMetalLayer> layer = MTLRef<CAMetalLayer>::Adopt(new CAMetalLayer());
    RecordingFrameSink sink;
    // The sink is a local variable, so the shell's pointer to it is taken back on the last line.
    SetShellFrameSink(&sink);
    RunInAutoreleasePool([&] {
        EXPECT_EQ(layer->nextDrawable(), nullptr) << "no device, no size";
        layer->setDevice(device.get());
        layer->setDrawableSize(6, 3);
        // A refused format leaves the previous one in place, here the BGRA8Unorm a new layer
        // starts with.
        layer->setPixelFormat(MTLPixelFormat::RGBA8Unorm);
        EXPECT_EQ(layer->pixelFormat(), MTLPixelFormat::BGRA8Unorm) << "a format a layer cannot show is refused";
        layer->setPixelFormat(MTLPixelFormat::BGRA8Unorm_sRGB);
        CAMetalDrawable* drawable = layer->nextDrawable();
        ASSERT_NE(drawable, nullptr);
        ASSERT_NE(drawable->texture(), nullptr);
        EXPECT_EQ(drawable->texture()->pixelFormat(), MTLPixelFormat::BGRA8Unorm_sRGB);
        EXPECT_EQ(drawable->texture()->width(), 6u);
        EXPECT_EQ(drawable->texture()->height(), 3u);

        // One request fails and the next works again.
        layer->FailNextDrawables(1);
        EXPECT_EQ(layer->nextDrawable(), nullptr);
        layer->SetDrawablesWithoutTexture(true);
        CAMetalDrawable* empty = layer->nextDrawable();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->texture(), nullptr);
        layer->SetDrawablesWithoutTexture(false);
        // Three textures at most are out at once; a shown one comes back.
        ASSERT_NE(layer->nextDrawable(), nullptr);
        // With the first drawable still out, this makes three. The failed request and the drawable
        // without a texture used up none of them, or the null would come earlier than the next
        // line.
        ASSERT_NE(layer->nextDrawable(), nullptr);
        EXPECT_EQ(layer->nextDrawable(), nullptr);

        // Blue-green-red-alpha bytes reach the sink as red-green-blue-alpha.
        const std::vector<std::uint8_t> bgra(6 * 3 * 4, 0);
        std::vector<std::uint8_t> pixels = bgra;
        for (std::size_t at = 0; at < pixels.size(); at += 4)
        {
            pixels[at] = 10;
            pixels[at + 1] = 20;
            pixels[at + 2] = 30;
            pixels[at + 3] = 255;
        }
        // Rows of 6 pixels are 24 bytes.
        drawable->texture()->replaceRegion(MTLRegion{{0, 0, 0}, {6, 3, 1}}, 0, 0, pixels.data(), 24, 0);
        layer->setShowsOnScreen(true);
        // Turned on before the commit, so that the command buffer stays unfinished until
        // AdvanceGpu and the time before completion can be looked at.
        device->SetManualTimeline(true);
        MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
        MTLCommandBuffer* commands = queue->commandBuffer();
        // The callback captures this reference by value, so the drawable is still alive when
        // present runs.
        const MTLRef<CAMetalDrawable> held(drawable);
        commands->presentDrawable([held] { held->present(); });
        commands->commit();
        // Gives a present that came too early the chance to reach the sink before the check for an
        // empty list.
        device->WaitForCompletionHandlers();
        EXPECT_TRUE(sink.Hashes().empty()) << "shown before its command buffer completed";
        device->AdvanceGpu(-1);
        device->WaitForCompletionHandlers();
        ASSERT_EQ(sink.Hashes().size(), 1u);
        EXPECT_EQ(sink.LastFrame().width, 6);
        // Byte 2 of the texture, 30, comes out first and byte 0, 10, comes out third. The layer's
        // format is sRGB, yet the values pass through unconverted.
        EXPECT_EQ(sink.LastFrame().rgba[0], 30);
        EXPECT_EQ(sink.LastFrame().rgba[2], 10);
        EXPECT_EQ(layer->DrawablesPresented(), 1);
        EXPECT_NE(layer->nextDrawable(), nullptr) << "the shown drawable's texture is free again";
    });
    SetShellFrameSink(nullptr);
}
