/*
 * Checks how surfaces map to Metal textures, how pixels are read back or grabbed from the
 * drawable, and what the plug-in interface hands out. The tests share the MetalDeviceTest fixture,
 * whose fake shell supplies the drawable and records validation errors. The readback test writes
 * known bytes straight into the drawable and follows them through the vertical flip and the
 * channel reordering. The plug-in test follows the encoder from an open pass, through its end by
 * the plug-in, to the pass that the next clear opens.
 */
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"
#include "Runtime/Math/Half.h"

TEST_F(MetalDeviceTest, SurfacesGetTheTexturesTheirSamplesAndDepthFormatsAsk)
{
    struct Case
    {
        int samples;
        std::uint32_t textureSamples;
        // A request for 8 samples is expected to give a texture of 4, so the requested and the
        // actual count are kept apart in the table.
        MTLTextureType type;
    } cases[] = {{1, 1, MTLTextureType::Type2D}, {4, 4, MTLTextureType::Type2DMultisample},
                 {8, 4, MTLTextureType::Type2DMultisample}};
    for (const Case& c : cases)
    {
        RenderSurfaceBase* color = Color(8, 8, 0, 2, c.samples);
        EXPECT_EQ(TextureOf(color)->pixelFormat(), MTLPixelFormat::BGRA8Unorm);
        EXPECT_EQ(TextureOf(color)->sampleCount(), c.textureSamples) << c.samples;
        EXPECT_EQ(TextureOf(color)->descriptor().textureType, c.type);
        // For a colour surface the second texture is the one samples resolve into, so a
        // single-sample surface has none.
        EXPECT_EQ(AsMetal(color)->secondTexture != nullptr, c.samples > 1);
    }
    // Depth format 2 keeps its stencil in a second texture of its own; format 1 has no stencil and
    // leaves that pointer null.
    RenderSurfaceBase* withStencil = Depth(8, 8, 2);
    RenderSurfaceBase* depthOnly = Depth(8, 8, 1);
    EXPECT_EQ(TextureOf(withStencil)->pixelFormat(), MTLPixelFormat::Depth32Float);
    ASSERT_NE(AsMetal(withStencil)->secondTexture, nullptr);
    EXPECT_EQ(AsMetal(withStencil)->secondTexture->pixelFormat(), MTLPixelFormat::Stencil8);
    EXPECT_EQ(AsMetal(depthOnly)->secondTexture, nullptr);

    // A copy onto a record of the same size keeps that record's flags.
    RenderSurfaceBase* back = m_Device->GetBackBufferColorSurface();
    m_Device->BeginFrame();
    m_Device->SetSurfaceFlags(back, kSurfaceMetalSingleSample, ~0u);
    m_Device->CopyRenderSurfaceDesc(back, m_Shell->ColorSurface());
    EXPECT_EQ(AsMetal(back)->surfaceFlags, kSurfaceMetalSingleSample);
    // The copy did take effect: the record now points to the drawable's texture, and only its
    // flags were left alone.
    EXPECT_EQ(TextureOf(back), m_Shell->Drawable());
}

TEST_F(MetalDeviceTest, ReadbackTakesTheRowsOfTheRectangleBottomRowFirst)
{
    // SetUp has already built a 160x120 device, so it is torn down and built again in the size
    // needed. This must happen before any surface is made, because TearDown does not empty
    // m_Surfaces and runs once more after the test.
    m_Pool.reset();
    TearDown();
    m_Pool = std::make_unique<MTLAutoreleasePoolScope>();
    MakeDevice(640, 480);
    StartFirstFrame();
    // Each Metal row holds its number (top row 0).
    MTLTexture* drawable = m_Shell->Drawable();
    std::vector<std::uint8_t> rows(640 * 4 * 480);
    for (std::size_t row = 0; row < 480; ++row)
        for (std::size_t x = 0; x < 640; ++x)
        {
            std::uint8_t* pixel = rows.data() + (row * 640 + x) * 4;
            // Row numbers go above 255, so they are split over two bytes. Row 479 is stored as
            // blue 223 and green 1, since 256 + 223 = 479.
            pixel[0] = std::uint8_t(row & 255);  // blue
            pixel[1] = std::uint8_t(row >> 8);   // green
            pixel[2] = 7;                        // red
            pixel[3] = 255;
        }
    drawable->replaceRegion(MTLRegion{{0, 0, 0}, {640, 480, 1}}, 0, 0, rows.data(), 640 * 4, 640 * 4 * 480);

    Image image(100, 50, TextureFormat::RGBA32);
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 100, 50, 0, 0));
    const std::uint8_t* bottom = image.GetRowPtr(0);
    // Image row 0 is the lowest Metal row, 479. The drawable's blue, green, red order becomes red,
    // green, blue, which gives 7, 1, 223, 255.
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2], bottom[3]}), (std::vector<int>{7, 1, 479 & 255, 255}));
    const std::uint8_t* top = image.GetRowPtr(49);
    // Image row 49 lies 49 rows above the bottom: 479 - 49 = 430, and 430 & 255 is 174.
    EXPECT_EQ(top[2], 430 & 255);
    EXPECT_FALSE(m_Device->IsRenderPassOpen());
    // Outside the target nothing is read.
    EXPECT_FALSE(m_Device->ReadbackImage(image, 700, 0, 10, 10, 0, 0));
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());

    // A grab into a half-float texture holds the drawable's values, rows in
    // the order Metal keeps them (the region's top row, 476, first).
    RenderSurfaceBase* half = Color(4, 4, 2);
    RenderSurfaceHandle destination{half};
    RenderSurfaceHandle none;
    // The rectangle counts from the bottom, so its four rows are Metal rows 476 to 479.
    m_Device->GrabIntoRenderTexture(destination, none, 0, 0, 4, 4);
    const std::vector<std::uint8_t>& pixels = TextureOf(half)->Storage(0, 0);
    std::uint16_t red;
    std::memcpy(&red, pixels.data(), 2);
    EXPECT_NEAR(ConvertHalfToFloat(red), 7.0f / 255.0f, 1e-3f);
    std::uint16_t blue;
    // Each channel is a two-byte half, so blue, the third one, starts at byte 4. Its value is 220
    // / 255, about 0.863, and the tolerance leaves room for half precision.
    std::memcpy(&blue, pixels.data() + 4, 2);
    EXPECT_NEAR(ConvertHalfToFloat(blue), float(476 & 255) / 255.0f, 1e-3f);
}

TEST_F(MetalDeviceTest, PluginsEndTheEncoderAndTheNextClearOpensAPassOnTheBackBuffer)
{
    // What the registry hands plug-ins under the interface's identifier.
    const MetalPluginInterface* plugin = &GetMetalPluginInterface();
    StartFirstFrame();
    RenderSurfaceBase* color = Color(8, 8);
    SetRenderTargets(*m_Device, 1, &color, nullptr, 0, -1, 0, 0);
    // An encoder exists only while a pass is open, so the pass is forced open before the interface
    // is asked for it.
    m_Device->EnsureRenderPass();
    EXPECT_EQ(plugin->GetMetalDevice(), &m_Shell->Device());
    EXPECT_EQ(plugin->GetCurrentCommandEncoder(), m_Device->GetRenderEncoder());
    EXPECT_EQ(plugin->GetCurrentCommandBuffer(), GetCurrentCommandBufferForPresent());
    plugin->EndCurrentCommandEncoder();
    EXPECT_EQ(plugin->GetCurrentCommandEncoder(), nullptr);
    m_Shell->Device().ClearCommandLog();
    const float black[4] = {};
    m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
    ASSERT_NE(m_Device->GetRenderEncoder(), nullptr);
    // The new pass goes to the drawable, not to the colour surface that was the target when the
    // plug-in ended the encoder.
    EXPECT_EQ(m_Device->GetRenderEncoder()->Pass().colorAttachments[0].texture.get(), m_Shell->Drawable());

    EXPECT_EQ(plugin->TextureFromRenderSurface(color), TextureOf(color));
    EXPECT_EQ(plugin->ResolveTextureFromRenderSurface(color), nullptr);
    RenderSurfaceBase* depth = Depth(8, 8, 1);
    EXPECT_EQ(plugin->ResolveTextureFromRenderSurface(depth), nullptr);
    EXPECT_EQ(plugin->StencilTextureFromRenderSurface(depth), nullptr);
    EXPECT_NE(plugin->StencilTextureFromRenderSurface(Depth(8, 8, 2)), nullptr);
}
