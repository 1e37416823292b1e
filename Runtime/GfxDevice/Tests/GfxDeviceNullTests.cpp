/*
 * Checks what the null graphics device answers and records, using a device built on the stack in
 * each test. The tests read the fields of the returned surfaces, buffers and states directly, so
 * they pin the record contents as well as the return values. Creation comes first, then changes,
 * then destruction, because the handles and buffer lists are expected to follow each step. Two
 * tests also touch process-wide state: one writes the graphics caps, and the last one brings the
 * texture id map up and takes it down.
 */
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(GfxDeviceNull, SurfacesAndTheBackBuffer)
{
    GfxDeviceNull device;
    RenderSurfaceHandle color{device.CreateRenderColorSurface(20, 256, 128, 1, 1, 2, 0, 0x3)};
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(color.object->textureID, 20u);
    EXPECT_EQ(color.object->width, 256);
    EXPECT_EQ(color.object->samples, 1);
    EXPECT_EQ(color.object->colorSurface, 1);
    // Only the placeholder bit is masked out here, because the surface was created with 0x3 and
    // its other flag bits are not zero.
    EXPECT_EQ(color.object->flags & kSurfaceFlagPlaceholder, 0u);
    RenderSurfaceHandle depth{device.CreateRenderDepthSurface(20, 256, 128, 1, 2, 2, 0)};
    EXPECT_EQ(depth.object->volumeDepth, 1);
    EXPECT_EQ(depth.object->colorSurface, 0);

    // The second number is a mask of the old bits to keep, the first is what gets added. From 0x3,
    // keeping 0x1 drops bit 0x2, and adding 0x10 gives 0x11.
    device.SetSurfaceFlags(color.object, 0x10, 0x1);
    EXPECT_EQ(color.object->flags, 0x11u);

    // Back-buffer surfaces and their handles stay as they are.
    RenderSurfaceHandle backBuffer{device.GetBackBufferColorSurface()};
    ASSERT_TRUE(backBuffer.IsValid());
    EXPECT_EQ(backBuffer.object->backBuffer, 1);
    device.DestroyRenderSurface(backBuffer);
    // Comparing with a fresh query also shows that the device hands out the same back-buffer
    // record each time, not a new one per call.
    EXPECT_EQ(backBuffer.object, device.GetBackBufferColorSurface());
    EXPECT_EQ(backBuffer.object->backBuffer, 1);

    // An alias shares the record's description under a new id.
    RenderSurfaceHandle alias{device.AliasRenderSurface(color.object, 21)};
    ASSERT_TRUE(alias.IsValid());
    EXPECT_EQ(alias.object->textureID, 21u);
    EXPECT_EQ(alias.object->width, 256);
    EXPECT_EQ(alias.object->colorSurface, 1);
    device.DestroyRenderSurface(alias);

    // Destroying an empty handle must be accepted. No expectation follows, since reaching the next
    // call is the check.
    RenderSurfaceHandle none;
    device.DestroyRenderSurface(none);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    // Destruction clears the caller's handle as well as the record, so a handle cannot go on
    // pointing at a surface that is gone.
    EXPECT_FALSE(color.IsValid());
    EXPECT_FALSE(depth.IsValid());
}

// A device whose platform storage cannot be made.
class FailingSurfaceDevice : public GfxDeviceNull
{
public:
    // Surface creation passes through this hook, so returning false imitates a failed allocation
    // while the rest of the creation code runs unchanged.
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int) override { return false; }
};

TEST(GfxDeviceNull, FailedStorageLeavesAPlaceholder)
{
    FailingSurfaceDevice device;
    RenderSurfaceHandle surface{device.CreateRenderColorSurface(30, 8, 8, 1, 1, 2, 0, 0)};
    // Failure is not reported through an empty handle. The caller gets a valid record marked with
    // the placeholder bit, and still has to destroy it.
    ASSERT_TRUE(surface.IsValid());
    EXPECT_NE(surface.object->flags & kSurfaceFlagPlaceholder, 0u);
    device.DestroyRenderSurface(surface);
}

TEST(GfxDeviceNull, DefaultVertexStreams)
{
    GfxDeviceNull device;
    // A request for zero elements still yields one whole 8-byte element, so the returned stream is
    // never empty.
    GfxBuffer* white = device.GetDefaultVertexStream(0, 0);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->size, 8u);
    const std::uint8_t whiteBytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(GfxDeviceNull::GetBufferData(white), whiteBytes, 8), 0);

    GfxBuffer* direction = device.GetDefaultVertexStream(1, 5);
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->size, 8u * 8u);  // grown to 8 elements
    const std::uint8_t directionBytes[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    // Every element is compared, not just the first, because growing the stream has to fill the
    // added elements with the same pattern.
    for (int element = 0; element < 8; ++element)
        EXPECT_EQ(std::memcmp(GfxDeviceNull::GetBufferData(direction) + element * 8, directionBytes, 8), 0) << element;
    // Eight elements already fit in the 64 bytes made for the request of 5, so the same buffer
    // comes back unchanged. Nine do not fit, and the size becomes 16 elements, or 128 bytes. That
    // check reads only the size and does not rely on the pointer surviving growth.
    EXPECT_EQ(device.GetDefaultVertexStream(1, 8), direction);
    EXPECT_EQ(direction->size, 64u);
    EXPECT_EQ(device.GetDefaultVertexStream(1, 9)->size, 16u * 8u);
    EXPECT_EQ(device.GetDefaultVertexStream(2, 1), nullptr);
}

TEST(GfxDeviceNull, StatesAreInternedAndBuffersListed)
{
    GfxDeviceNull device;
    GfxBlendState blend;
    DeviceBlendState* a = device.CreateBlendState(blend);
    EXPECT_EQ(device.CreateBlendState(blend), a);
    // The same local variable is altered and passed again, so the lookup has to compare contents
    // against the device's own copy. Matching by address would wrongly return the first state.
    blend.dstBlend = 10;
    EXPECT_NE(device.CreateBlendState(blend), a);
    GfxRasterState raster;
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));

    GfxBuffer* first = device.CreateVertexBuffer();
    GfxBuffer* second = device.CreateVertexBuffer();
    GfxBuffer* index = device.CreateIndexBuffer();
    // Vertex and index buffers hang on separate lists, at index 0 and 1, and a new buffer goes in
    // at the head. The second vertex buffer therefore points on to the first.
    EXPECT_EQ(device.GetState().liveBuffers[0], second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(device.GetState().liveBuffers[1], index);
    // Removing the head is the case where the list's start has to move. The next buffer becomes
    // the head, and its back link must turn null.
    device.DeleteBuffer(second);
    EXPECT_EQ(device.GetState().liveBuffers[0], first);
    EXPECT_EQ(first->previous, nullptr);

    // Writers see plain memory.
    auto* bytes = static_cast<std::uint8_t*>(device.BeginBufferWrite(first, 4, 4));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, "abcd", 4);
    device.EndBufferWrite(first, 4);
    EXPECT_EQ(first->size, 8u);
    EXPECT_EQ(std::memcmp(GfxDeviceNull::GetBufferData(first) + 4, "abcd", 4), 0);
    // The end of this range wraps in 32 bits: 0xFFFFFFF0 + 0x20 is 0x10. The request has to be
    // refused with null and not mistaken for a small write ending at byte 16.
    EXPECT_EQ(device.BeginBufferWrite(first, 0xFFFFFFF0u, 0x20), nullptr);
}

TEST(GfxDeviceNull, BaseAnswers)
{
    GfxDeviceNull device;
    GetGraphicsCaps().maxRenderTextureSize = 128;
    // The limit is inclusive, so 128 passes and 129 fails. Width and height are each pushed over
    // it alone, to show that both are checked.
    EXPECT_TRUE(device.IsRenderTargetConfigValid(128, 128, 0, 2));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(129, 1, 0, 2));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(1, 129, 0, 2));
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), 2);
    EXPECT_TRUE(device.QueryHookA());
    EXPECT_TRUE(device.HandleInvalidState());
    // Records this layer only passes on; their contents do not matter here.
    alignas(16) unsigned char opaque[64] = {};
    EXPECT_EQ(device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(opaque)), nullptr);
    const SparseTileSize tile = device.CreateSparseTexture(40, 64, 64, 4, 1, 0);
    EXPECT_EQ(tile.width, 1);
    EXPECT_EQ(tile.height, 1);
    device.DestroyGpuProgram(nullptr);

    // Capture starts here and lasts to the end of the test. Messages accumulate, so each check
    // looks for a text of its own.
    ScopedLogCapture log;
    device.DrawImmediateShape(2, 0, 0, 0, 1);
    EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));
    device.SetShadersMainThread(*reinterpret_cast<const GpuProgramSet*>(opaque), nullptr);
    EXPECT_TRUE(log.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    device.ReloadDeviceResources(2);
    EXPECT_TRUE(log.Contains("Cannot reload shaders on this platform"));
}

// The plug-in callback receives nothing but the event number, so the result has to travel through
// a global.
int s_EventID = 0;
void RecordEvent(int eventID)
{
    s_EventID = eventID;
}

struct CountingCommand : GfxDeviceAsyncCommand
{
    // Must be set before the command is executed, because the completion hook dereferences it
    // without a test.
    int* completions = nullptr;
    void AfterExecute() override { ++*completions; }
};

// The step size encodes whether the device was filled in before the callback ran. Three good runs
// add up to 3, while one run without a device would make the sum 102.
void RunCommand(GfxDeviceAsyncCommand* record, const void* userData)
{
    *static_cast<int*>(const_cast<void*>(userData)) += record->device != nullptr ? 1 : 100;
}

TEST(GfxDeviceNull, PluginEventsAsyncCommandsAndNativeTextures)
{
    GfxDeviceNull device;
    // Both values are moved off their defaults first, otherwise the reset caused by the plug-in
    // event could not be seen.
    device.SetUserFrontFaceFlip(true);
    device.SetForceCullMode(2);
    device.IssuePluginEvent(RecordEvent, 42);
    EXPECT_EQ(s_EventID, 42);
    EXPECT_FALSE(device.GetState().userFrontFaceFlip);  // state invalidated around the plug-in
    EXPECT_EQ(device.GetState().forceCullMode, -1);

    int runs = 0;
    int completions = 0;
    CountingCommand commands[3];
    GfxDeviceAsyncCommand* records[3];
    for (int i = 0; i < 3; ++i)
    {
        commands[i].completions = &completions;
        records[i] = &commands[i];
    }
    // The counters are plain integers read right after the call, so the test relies on all three
    // commands having run and completed by the time it returns.
    device.ExecuteAsync(3, RunCommand, records, &runs, JobFence());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(completions, 3);
    EXPECT_EQ(commands[2].device, &device);

    struct Arg : GfxDeviceAsyncCommand::Arg
    {
    };
    Arg* argument = NewThreadSharedObject<Arg>(kMemTempJobAlloc);
    // This second reference lets the count be read after the first release, which takes it from 2
    // to 1. The last release gives up the remaining one, so the argument must not be touched after
    // it.
    argument->AddRef();
    device.ReleaseAsyncCommandArg(argument);
    EXPECT_EQ(argument->GetRefCount(), 1);
    device.ReleaseAsyncCommandArg(argument);

    // The map is global and has to exist before a texture is registered. The address of a local
    // integer is enough as a native texture, since only the pointer is compared.
    TextureIdMap::Initialize();
    int native = 0;
    device.RegisterNativeTexture(50, &native, 2);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(50), &native);
    device.UnregisterNativeTexture(50);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(50), nullptr);
    TextureIdMap::Uninitialize();
}
} // namespace
