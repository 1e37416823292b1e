/*
 * SetUp calls MakeDevice, which resets the global caps, makes the fake shell and then the device;
 * Color and Depth add surfaces and note them in m_Surfaces. TearDown gives all of it back in an
 * order that keeps the device alive for its surfaces and the shell alive for the device. Console
 * capture goes through one global pointer, so one ConsoleRecorder at a time collects lines. The
 * using directive at the end lets an including test use these names without a prefix.
 */
#pragma once
// The Metal device on a fake shell for tests: a fresh device and shell per
// test, surfaces given back in order, console lines recorded on request, and
// a compiled pair of programs.

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/FakeMetalShell.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace MetalTest
{
inline std::vector<std::string>* s_ConsoleLines = nullptr;

inline bool RecordConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a longer line at 1023 characters and still ends it with a zero, so a search
    // for text past that point finds nothing.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    if (s_ConsoleLines != nullptr)
        s_ConsoleLines->push_back(text);
    return false;
}

// Console lines printed while it lives.
struct ConsoleRecorder
{
    std::vector<std::string> lines;
    // This initializer runs before the constructor body, so it gets the hook that was set before
    // RecordConsole goes in.
    ConsoleHook previous = GetConsoleHook();
    ConsoleRecorder()
    {
        s_ConsoleLines = &lines;
        SetConsoleHook(&RecordConsole);
    }
    ~ConsoleRecorder()
    {
        SetConsoleHook(previous);
        s_ConsoleLines = nullptr;
    }
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

inline int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeDevice(160, 120); }

    void MakeDevice(std::uint32_t width, std::uint32_t height)
    {
        // Takes the lines printed while the device is made and drops them on return. It also sets
        // s_ConsoleLines, so a test that calls MakeDevice itself should start its own recorder
        // afterwards.
        ConsoleRecorder quiet;
        TextureIdMap::Initialize();
        // The caps are global, so without this the new device would start from values left by an
        // earlier one.
        GetGraphicsCaps() = GraphicsCaps();
        m_Shell = std::make_unique<FakeMetalShell>(width, height);
        m_Device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
    }

    void TearDown() override
    {
        // The pool drains first, while the device and the shell still exist.
        m_Pool.reset();
        for (RenderSurfaceBase* surface : m_Surfaces)
        {
            RenderSurfaceHandle handle{surface};
            m_Device->DestroyRenderSurface(handle);
        }
        m_Shell->ReleaseSurfaces();
        // The global pointer is cleared before the delete, so it does not dangle.
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Shell.reset();
        TextureIdMap::Uninitialize();
        TextureRecordPool::Destroy();
        GetGraphicsCaps() = GraphicsCaps();
    }

    // Each colour surface gets a fresh texture ID. Dimension comes before samples here but after
    // them in the device call, so mind the order when passing both.
    RenderSurfaceBase* Color(int width, int height, int format = 0, int dimension = 2, int samples = 1)
    {
        RenderSurfaceBase* surface =
            m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, samples, 1, dimension, format, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }

    RenderSurfaceBase* Depth(int width, int height, int depthFormat = 2)
    {
        RenderSurfaceBase* surface =
            m_Device->CreateRenderDepthSurface(0, width, height, 1, 2, depthFormat, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }

    // The first frame, then the back buffer bound as the shell binds it.
    void StartFirstFrame()
    {
        m_Device->BeginFrame();
        BindMainDisplayBackBuffer();
    }

    std::vector<std::string> Log() { return m_Shell->Device().CommandLog(); }

    std::unique_ptr<MTLAutoreleasePoolScope> m_Pool = std::make_unique<MTLAutoreleasePoolScope>();
    std::unique_ptr<FakeMetalShell> m_Shell;
    GfxDeviceMetal* m_Device = nullptr;
    // Surfaces TearDown will destroy; one that a test destroys itself must be taken out, or it is
    // given back twice.
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

inline MTLTexture* TextureOf(RenderSurfaceBase* surface)
{
    return AsMetal(surface)->texture;
}

// Every pixel of a texture's level 0 equals the pixel given.
inline void ExpectFilled(MTLTexture* texture, const std::vector<std::uint8_t>& pixel, const char* what)
{
    ASSERT_NE(texture, nullptr) << what;
    const std::vector<std::uint8_t>& image = texture->Storage(0, 0);
    std::vector<std::uint8_t> expected;
    // A 4 x 4 level with 4-byte pixels has 64 bytes, so 16 copies are built. The pixel must not be
    // empty, as its size is the divisor; leftover bytes make the sizes differ and the check fail.
    for (std::size_t i = 0; i < image.size() / pixel.size(); ++i)
        expected.insert(expected.end(), pixel.begin(), pixel.end());
    EXPECT_EQ(image, expected) << what;
}

// Bytes in the machine's own order, usable as the pixel for ExpectFilled: 1.0f gives 00 00 80 3F
// on a little-endian machine.
inline std::vector<std::uint8_t> FloatBytes(float value)
{
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
} // namespace MetalTest

namespace MetalTest
{
inline const char* const kProgramSource = R"(
struct Inputs { float4 position [[attribute(0)]]; float4 color [[attribute(1)]]; };
vertex float4 mainVertex(Inputs input [[stage_in]]) { return input.position; }
fragment half4 mainFragment() { return half4(1.0); }
)";

// Members are destroyed in reverse order, so both programs go before the library their functions
// came from.
struct Programs
{
    MTLRef<MTLLibrary> library;
    std::unique_ptr<GpuProgramMetal> vertex;
    std::unique_ptr<GpuProgramMetal> fragment;
};

inline Programs Compile(MTLDevice& device, const char* source)
{
    Programs programs;
    MTLError error;
    programs.library = MTLRef<MTLLibrary>::Adopt(device.newLibraryWithSource(source, MTLCompileOptions{}, &error));
    auto function = [&](const char* name) {
        return MTLRef<MTLFunction>::Adopt(programs.library->newFunctionWithName(name));
    };
    programs.vertex = std::make_unique<GpuProgramMetal>(1, function("mainVertex").get());
    programs.fragment = std::make_unique<GpuProgramMetal>(2, function("mainFragment").get());
    programs.fragment->SetLabel("Unlit");
    return programs;
}

// Position from channel 0 at input 12, colour from nothing at input 13.
inline ChannelAssignments PositionAndMissingColor()
{
    ChannelAssignments channels;
    channels.Bind(0, 12);
    // The bit is set by hand, without Bind, so input 13 is wanted while no channel is bound to it.
    channels.m_TargetMask |= 1u << 13;
    return channels;
}

inline VertexChannelLayout PositionOnly()
{
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return layout;
}
} // namespace MetalTest

using namespace MetalTest;
