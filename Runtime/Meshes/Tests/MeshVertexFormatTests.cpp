/*
 * Checks how vertex layouts become shared formats, how a format turns a channel mask into a device
 * declaration, and how default streams stand in for channels the geometry lacks. Masks hold one
 * bit per channel, so 0x0D means channels 0, 2 and 3. The fixture's recording device shows which
 * lookups got past a format's cache, and the required mask in the global graphics caps steers
 * which missing channels receive defaults.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/VertexData.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
VertexChannelLayout SingleStream(std::uint32_t mask)
{
    VertexChannelLayout layout;
    BuildSingleStreamChannelLayout(mask, kDefaultChannelFormats, layout.channels);
    return layout;
}

bool SameRecord(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}

// The current device and the graphics caps are global, so the fixture restores the required mask
// and detaches m_Device before that member is destroyed.
class MeshVertexFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedRequired = GetGraphicsCaps().requiredVertexChannels;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().requiredVertexChannels = m_SavedRequired;
    }
    // The log survives a device switch, so expected values are running totals over the whole test.
    int DeclarationRequests() const
    {
        const std::vector<std::string> log = m_Device.GetLog();
        return int(std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.find("GetVertexDeclaration") != std::string::npos;
        }));
    }

    RecordingGfxDevice m_Device;
    std::uint32_t m_SavedRequired = 0;
};

TEST_F(MeshVertexFormatTest, OneFormatPerLayout)
{
    MeshVertexFormatManager manager;
    MeshVertexFormat* first = manager.GetMeshVertexFormat(SingleStream(0x0D));
    EXPECT_EQ(manager.GetMeshVertexFormat(SingleStream(0x0D)), first);
    EXPECT_EQ(first->GetId(), 1u);
    EXPECT_EQ(first->GetAvailableChannels(), 0x0Du);

    // An absent channel's bytes still tell layouts apart.
    VertexChannelLayout odd = SingleStream(0x0D);
    odd.channels[1].stream = 1;
    MeshVertexFormat* second = manager.GetMeshVertexFormat(odd);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetId(), 2u);
    EXPECT_EQ(manager.GetFormatCount(), 2u);
}

TEST_F(MeshVertexFormatTest, DeclarationsAreCachedByReducedMaskAndAdditionalFormat)
{
    GetGraphicsCaps().requiredVertexChannels = 0x04;
    MeshVertexFormat format(1, SingleStream(0x09), DeclarationSource::CurrentDevice);
    MeshVertexFormat extra(2, SingleStream(0x02), DeclarationSource::CurrentDevice);
    MeshVertexFormat other(3, SingleStream(0x02), DeclarationSource::CurrentDevice);

    EXPECT_EQ(format.GetVertexDeclaration(0x09), nullptr) << "the base device has none";
    // Reduction drops bit 1, so this lookup has the same key as the one before. A null declaration
    // is cached like any other result: the device is asked once, not twice.
    format.GetVertexDeclaration(0x09 | 0x02);  // the normal is neither present nor required
    EXPECT_EQ(format.GetCachedDeclarationCount(), 1u);
    EXPECT_EQ(DeclarationRequests(), 1);

    format.GetVertexDeclaration(0x09, &extra);
    // The layouts of extra and other are equal, yet each gets its own entry beside the one made
    // without an additional format, which makes three.
    format.GetVertexDeclaration(0x09, &other);
    EXPECT_EQ(format.GetCachedDeclarationCount(), 3u);
    EXPECT_EQ(DeclarationRequests(), 3);

    // A new device (even at the same address) owns none of the old declarations.
    SetGfxDevice(nullptr);
    SetGfxDevice(&m_Device);
    format.GetVertexDeclaration(0x09);
    // The three older entries are gone and only the newest lookup remains.
    EXPECT_EQ(format.GetCachedDeclarationCount(), 1u);
    EXPECT_EQ(DeclarationRequests(), 4);
}

TEST_F(MeshVertexFormatTest, DeclarationLayouts)
{
    GetGraphicsCaps().requiredVertexChannels = 0x04;
    const VertexChannelLayout uv0Only = SingleStream(0x09);
    MeshVertexFormat format(1, uv0Only, DeclarationSource::CurrentDevice);

    // A missing set reads the nearest lower present set.
    VertexChannelLayout layout = format.BuildDeclarationLayout(format.ReduceChannelMask(0x41), nullptr);
    // 0x41 asks for channels 0 and 6; channel 3 is the nearest set present, so record 6 repeats
    // its stream, offset, format and dimension.
    EXPECT_TRUE(SameRecord(layout.channels[6], uv0Only.channels[3]));

    // Colour is required and missing: a default stream after the geometry's.
    layout = format.BuildDeclarationLayout(format.ReduceChannelMask(0x05), nullptr);
    EXPECT_TRUE(SameRecord(layout.channels[2], ChannelInfo{1, 0, kVertexFormatColor, 4}));

    // A texture-coordinate set with none present and not required stays empty.
    MeshVertexFormat positions(2, SingleStream(0x01), DeclarationSource::CurrentDevice);
    layout = positions.BuildDeclarationLayout(positions.ReduceChannelMask(0x09), nullptr);
    EXPECT_FALSE(layout.channels[3].IsValid());

    // Normal and tangent share one default stream.
    GetGraphicsCaps().requiredVertexChannels = 0x86;
    // The format was built while the required mask was 0x04, so the new mask has to be read at
    // call time. Geometry keeps stream 0, normal and tangent sit at offsets 0 and 4 of stream 1,
    // and colour moves to stream 2.
    layout = positions.BuildDeclarationLayout(positions.ReduceChannelMask(0x87), nullptr);
    EXPECT_TRUE(SameRecord(layout.channels[1], ChannelInfo{1, 0, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(layout.channels[2], ChannelInfo{2, 0, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(layout.channels[7], ChannelInfo{1, 4, kVertexFormatColor, 4}));

    // An empty layout's first default stream is stream 1.
    MeshVertexFormat empty(3, VertexChannelLayout(), DeclarationSource::CurrentDevice);
    layout = empty.BuildDeclarationLayout(empty.ReduceChannelMask(0x04), nullptr);
    EXPECT_EQ(layout.channels[2].stream, 1);

    // An additional format's streams follow, and its channels win.
    MeshVertexFormat normals(4, SingleStream(0x02), DeclarationSource::CurrentDevice);
    // The additional format's own stream 0 becomes stream 1. Its float normal replaces the default
    // that 0x86 would bring in, and the colour default then lands in stream 2.
    layout = positions.BuildDeclarationLayout(positions.ReduceChannelMask(0x07), &normals);
    EXPECT_TRUE(SameRecord(layout.channels[1], ChannelInfo{1, 0, kVertexFormatFloat, 3}));
    EXPECT_EQ(layout.channels[2].stream, 2);
}

TEST_F(MeshVertexFormatTest, DefaultStreamsMatchTheDeclaration)
{
    GetGraphicsCaps().requiredVertexChannels = 0x86;
    VertexStreamSource streams;
    streams.streamCount = 1;
    // Bit 0 is supplied, while bits 1, 2 and 7 need defaults. These take two streams in the order
    // BuildDeclarationLayout numbers them, normal with tangent and then colour; another order
    // would feed colour data to the normal.
    ASSERT_TRUE(AddDefaultVertexStreams(m_Device, streams, 5, 0x87, 0x01));
    ASSERT_EQ(streams.streamCount, 3);
    EXPECT_EQ(streams.streams[1].buffer, m_Device.GetDefaultVertexStream(1, 5));
    EXPECT_EQ(streams.streams[2].buffer, m_Device.GetDefaultVertexStream(0, 5));
    EXPECT_EQ(streams.streams[2].stride, 8u);
    const std::uint8_t* white = GfxDeviceNull::GetBufferData(streams.streams[2].buffer);
    EXPECT_EQ(white[0], 255);

    ScopedLogCapture log;
    streams.streamCount = 4;
    // Four streams leave no room for the colour default, so the call fails, logs one message and
    // keeps the count unchanged.
    EXPECT_FALSE(AddDefaultVertexStreams(m_Device, streams, 5, 0x04, 0x01));
    EXPECT_EQ(streams.streamCount, 4);
    EXPECT_EQ(log.GetMessages().size(), 1u);
}

TEST_F(MeshVertexFormatTest, StaticFormatsReceiveTheirFormatAtStart)
{
    // The registry is global and receives addresses of locals, so it is emptied here and again
    // before they go out of scope.
    StaticObjectRegistry::ClearForTests();
    StaticVertexFormat sprite, normalsOnly;
    ASSERT_TRUE(StaticObjectRegistry::Register(&sprite, 13));
    ASSERT_TRUE(StaticObjectRegistry::Register(&normalsOnly, 2));
    EXPECT_EQ(sprite.format, nullptr);
    StaticObjectRegistry::CreateVertexFormats();
    ASSERT_NE(sprite.format, nullptr);
    EXPECT_EQ(sprite.format->GetLayout(), SingleStream(13));
    EXPECT_EQ(normalsOnly.format->GetAvailableChannels(), 2u);
    StaticObjectRegistry::ClearForTests();
}
}  // namespace
