/*
 * Exercises vertex storage: how channels are laid out in streams, and how values survive resizing,
 * copying, format conversion and byte swapping. Bit k of a mask stands for channel k, and the
 * four-entry arrays hold one such mask for each stream. Tests either let a VertexData own its
 * memory through Resize or point one at the test's own bytes with InitChannelView. Most expected
 * offsets follow from the default formats, where position takes 12 bytes, colour 4 and the first
 * texture coordinate 8.
 */
#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct Formats
{
    VertexFormatAndDimension f[kVertexChannelCount];
    // Works on a copy of the defaults, so that Set can change one channel without touching the
    // shared table.
    Formats() { std::memcpy(f, kDefaultChannelFormats, sizeof(f)); }
    // Returns the object itself so that it can be used inside an expression. The array of a
    // temporary such as Formats().Set(...).f lives only until the end of the full statement, which
    // is enough for a call but not for a stored pointer.
    Formats& Set(int channel, std::uint8_t format, std::uint8_t dimension)
    {
        f[channel] = {format, dimension};
        return *this;
    }
};

float ReadFloat(const std::uint8_t* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

TEST(VertexData, LayoutPacksChannelsAndAlignsStreams)
{
    VertexData data;
    // A container without any channels already counts as batchable.
    EXPECT_TRUE(data.IsBatchableLayout());
    const std::uint32_t oneStream[4] = {0x05, 0, 0, 0};
    // 0x05 selects channels 0 and 2. They are packed without a gap although channel 1 is absent:
    // 12 + 4 = 16 bytes a vertex, 160 for ten.
    data.UpdateLayout(10, 0x05, 0, oneStream, kDefaultChannelFormats);
    EXPECT_EQ(data.GetChannel(0).offset, 0);
    EXPECT_EQ(data.GetChannel(2).offset, 12);
    EXPECT_EQ(data.GetStream(0).stride, 16);
    EXPECT_EQ(data.GetDataSize(), 160u);

    const std::uint32_t twoStreams[4] = {0x05, 0x08, 0, 0};
    data.UpdateLayout(10, 0x0D, 0, twoStreams, kDefaultChannelFormats);
    // The first stream's 160 bytes are already aligned, so the second follows directly. Its 10 x 8
    // bytes bring the total to 240.
    EXPECT_EQ(data.GetStream(1).offset, 160u);
    EXPECT_EQ(data.GetStream(1).stride, 8);
    EXPECT_EQ(data.GetChannel(3).stream, 1);
    EXPECT_EQ(data.GetDataSize(), 240u);
    EXPECT_EQ(data.GetVertexSize(), 24u);

    // 3 x 12 = 36 rounds up to 48 for the second stream.
    const std::uint32_t strides[4] = {0x01, 0x08, 0, 0};
    data.UpdateLayout(3, 0x09, ~0u, strides, kDefaultChannelFormats);
    EXPECT_EQ(data.GetStream(1).offset, 48u);
    EXPECT_EQ(data.GetChannelMask(), 0x09u);
    EXPECT_FALSE(data.GetChannel(2).IsValid()) << "a channel no stream takes is cleared";
}

// A half-float position is refused even though its 8 bytes fill whole words. For texture
// coordinates the size decides between the two cases: one half takes 2 bytes and fails, two take 4
// and pass.
TEST(VertexData, BatchableLayoutFlag)
{
    const std::uint32_t streams[4] = {0xFF, 0, 0, 0};
    struct Case
    {
        const char* name;
        std::uint32_t mask;
        Formats formats;
        bool batchable;
    };
    const Case cases[] = {
        {"default formats", 0x8F, Formats(), true},
        {"half positions", 0x01, Formats().Set(0, kVertexFormatFloat16, 4), false},
        {"one half texture coordinate", 0x09, Formats().Set(3, kVertexFormatFloat16, 1), false},
        {"two half texture coordinates", 0x09, Formats().Set(3, kVertexFormatFloat16, 2), true},
    };
    for (const Case& c : cases)
    {
        VertexData data;
        data.UpdateLayout(4, c.mask, 0, streams, c.formats.f);
        EXPECT_EQ(data.IsBatchableLayout(), c.batchable) << c.name;
    }
}

TEST(VertexData, ResizeKeepsValuesInPlaceAndFreesAtZero)
{
    VertexData data;
    const std::uint32_t streams[4] = {0x01, 0, 0, 0};
    data.Resize(2, 0x01, 0, streams, kDefaultChannelFormats);
    ASSERT_NE(data.GetData(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data.GetData()) % 32, 0u);
    const float positions[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(data.GetData(), positions, sizeof(positions));

    // Mask 0 names no new channel, and the existing position channel stays. The two old vertices,
    // 24 bytes, must come through the growth unchanged.
    data.Resize(4, 0, 0, streams, kDefaultChannelFormats);
    EXPECT_EQ(std::memcmp(data.GetData(), positions, sizeof(positions)), 0);
    // Four vertices take 48 bytes, so the loop covers the two new vertices and another 16 bytes
    // behind the data, which must be readable and zero as well.
    for (int i = 24; i < 48 + 16; ++i)
        ASSERT_EQ(data.GetData()[i], 0) << "byte " << i;

    data.Resize(0, 0, 0, streams, kDefaultChannelFormats);
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetChannel(0).dimension, 3) << "the layout stays";
}

// One channel converted through Resize: source values in a view, copied in.
struct ConversionCase
{
    const char* name;
    int channel;
    VertexFormatAndDimension from;
    VertexFormatAndDimension to;
    // The bytes of a single vertex in the source format; expected holds the same vertex in the
    // destination format.
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> expected;
};

std::vector<std::uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(VertexData, CopyVertexChannelsConvertsAndWidens)
{
    const std::uint16_t halves[3] = {0x3C00, 0xC000, 0x3800};  // 1, -2, 0.5
    std::vector<std::uint8_t> halfBytes(6);
    std::memcpy(halfBytes.data(), halves, 6);
    // Values are clamped and then rounded: 1.2 gives 255, 0.5 x 255 = 127.5 gives 128, and -0.3
    // gives 0. Signed bytes scale by 127, so -1 is 0x81. When a copy widens a channel, the added
    // component is 0 for an unchanged format; with a format change it is 1 for a position but 0
    // for a normal, since a direction must not pick up a translation.
    const ConversionCase cases[] = {
        {"float colour to bytes", 2, {0, 4}, {2, 4}, Floats({1.2f, 0.5f, -0.3f, 1.0f}), {255, 128, 0, 255}},
        {"float to signed bytes", 1, {0, 3}, {3, 3}, Floats({-1.0f, 0.5f, 1.5f}), {0x81, 64, 127}},
        {"colour bytes to float", 2, {2, 1}, {0, 1}, {51}, Floats({0.2f})},
        {"widen same format zero-fills", 0, {0, 3}, {0, 4}, Floats({1, 2, 3}), Floats({1, 2, 3, 0})},
        {"widen with format change puts 1", 0, {1, 3}, {0, 4}, halfBytes, Floats({1, -2, 0.5f, 1})},
        {"widen a normal with format change puts 0", 1, {1, 3}, {0, 4}, halfBytes, Floats({1, -2, 0.5f, 0})},
        {"narrow", 3, {0, 2}, {0, 1}, Floats({7, 8}), Floats({7})},
    };
    for (const ConversionCase& c : cases)
    {
        VertexData source;
        std::vector<std::uint8_t> sourceBytes = c.source;
        InitChannelView(source, sourceBytes.data(), 1, c.channel, c.from);
        // The buffer is four bytes longer than the result and filled with 0xAA; the last of these
        // bytes is checked afterwards for writes beyond the channel.
        std::vector<std::uint8_t> out(c.expected.size() + 4, 0xAA);
        VertexData dest;
        InitChannelView(dest, out.data(), 1, c.channel, c.to);
        // The argument order differs between the two sides: channels come before streams for the
        // source, but streams before channels for the destination.
        CopyVertexChannels(1, 1u << c.channel, source.GetChannels(), source.GetStreams(), source.GetData(),
                           dest.GetStreams(), dest.GetChannels(), dest.GetData());
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(out.back(), 0xAA) << c.name << ": wrote past the channel";
    }
}

// Three floats into four halves is not a supported conversion. It must leave that channel's old
// bytes alone, log one message and still go on to the remaining channels in the mask.
TEST(VertexData, UnsupportedConversionKeepsDestinationAndCopiesOthers)
{
    ScopedLogCapture log;
    const std::uint32_t streams[4] = {0x03, 0, 0, 0};
    VertexData source;
    source.Resize(1, 0x03, 0, streams, kDefaultChannelFormats);
    const float values[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(source.GetData(), values, sizeof(values));

    VertexData dest;
    dest.Resize(1, 0x03, 0, streams, Formats().Set(0, kVertexFormatFloat16, 4).f);
    std::memset(dest.GetData(), 0x5A, 8);
    CopyVertexChannels(1, 0x03, source.GetChannels(), source.GetStreams(), source.GetData(), dest.GetStreams(),
                       dest.GetChannels(), dest.GetData());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dest.GetData()[i], 0x5A);
    // The destination's position takes only 4 x 2 = 8 bytes, so its normal starts at byte 8, while
    // in the source it starts at 12.
    EXPECT_EQ(ReadFloat(dest.GetData() + 8), 4.0f) << "the normal is still copied";
    ASSERT_EQ(log.GetMessages().size(), 1u);
    EXPECT_EQ(log.GetMessages()[0], "Unsupported conversion of vertex formats");
}

// Asking for the same channel in another format makes Resize rebuild it and carry the old values
// over: 0.5 becomes 128, and 32 bytes of floats shrink to 8 bytes of colour.
TEST(VertexData, ResizeConvertsARecreatedChannel)
{
    const std::uint32_t streams[4] = {0x04, 0, 0, 0};
    VertexData data;
    data.Resize(2, 0x04, 0, streams, Formats().Set(2, kVertexFormatFloat, 4).f);
    const float colours[8] = {1, 0, 0.5f, 1, 0, 1, 0, 0};
    std::memcpy(data.GetData(), colours, sizeof(colours));
    data.Resize(2, 0x04, 0, streams, kDefaultChannelFormats);
    const std::uint8_t expected[8] = {255, 0, 128, 255, 0, 255, 0, 0};
    EXPECT_EQ(std::memcmp(data.GetData(), expected, 8), 0);
}

TEST(VertexData, ChannelPointersCopiesFillAndByteSwap)
{
    const std::uint32_t streams[4] = {0x05, 0x08, 0, 0};
    VertexData data;
    data.Resize(3, 0x0D, 0, streams, kDefaultChannelFormats);
    std::uint32_t stride = 0;
    std::uint8_t* colour = data.GetChannelPointer(2, kVertexFormatColor, 4, &stride);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(stride, 16u);
    // The end pointer is one stride past the last vertex's colour, 3 x 16 = 48 bytes on, and not
    // the end of the memory.
    EXPECT_EQ(data.GetChannelEndPointer(2, kVertexFormatColor, 4, &stride), colour + 48);
    EXPECT_EQ(data.GetChannelPointer(2, kVertexFormatFloat, 4, &stride), nullptr) << "other format";
    EXPECT_EQ(data.GetChannelPointer(3, kVertexFormatFloat, 3, &stride), nullptr) << "too narrow";
    EXPECT_EQ(data.GetChannelPointer(1, kVertexFormatFloat, 3, &stride), nullptr) << "absent";

    // Fills two vertices starting at index 1. With a stride of 16 their colours are bytes 16 to 19
    // and 32 to 35, which must become white.
    FillNewVertices(1, 2, 0x0D, data);
    EXPECT_EQ(colour[0], 0) << "vertex 0 untouched";
    EXPECT_EQ(colour[16], 255);
    EXPECT_EQ(colour[35], 255);

    const float uv[2] = {1.0f, 2.0f};
    std::uint8_t* texCoord = data.GetChannelPointer(3, kVertexFormatFloat, 2, &stride);
    std::memcpy(texCoord, uv, 8);
    VertexData copy;
    copy.CopyWithChannels(data, 0x08);
    EXPECT_EQ(copy.GetChannelMask(), 0x08u);
    // Four bytes in is the second coordinate. Only the copy's own stride and offset matter here,
    // as its single channel is packed anew.
    EXPECT_EQ(ReadFloat(copy.GetChannelPointer(3, kVertexFormatFloat, 2, &stride) + 4), 2.0f);
    VertexData whole;
    whole.CopyWithChannels(data, 0x0D);
    EXPECT_EQ(std::memcmp(whole.GetData(), data.GetData(), data.GetDataSize()), 0);

    SwapVertexDataByteOrder(data);
    // 1.0 is 0x3F800000, whose little-endian bytes end in 0x3F; after the reversal that byte comes
    // first. Colours are separate bytes with no order to swap.
    EXPECT_EQ(texCoord[0], 0x3F) << "floats reversed";
    EXPECT_EQ(colour[16], 255) << "colour bytes left alone";

    copy.Swap(whole);
    EXPECT_EQ(copy.GetChannelMask(), 0x0Du);
}

// Element sizes with their own copy loops and one without, over counts of
// whole rounds of four, a tail alone and both; both sides strided.
TEST(VertexData, StridedElementCopiesLeaveTheBytesBetween)
{
    // The size of 6 is the one that is not a whole number of 4-byte words.
    const std::uint32_t sizes[] = {4, 8, 12, 16, 6};
    const std::uint32_t counts[] = {0, 3, 4, 7, 9};
    for (std::uint32_t size : sizes)
        for (std::uint32_t count : counts)
            for (std::uint32_t srcStride : {size, size + 4})
            {
                const std::uint32_t dstStride = size + 8;
                std::vector<std::uint8_t> src(std::size_t(srcStride) * count + 1);
                for (std::size_t i = 0; i < src.size(); ++i)
                    src[i] = std::uint8_t(i * 7 + 1);
                std::vector<std::uint8_t> dst(std::size_t(dstStride) * count + 1, 0xEE);
                // The destination starts 4 bytes into the buffer, so writes in front of the first
                // element are caught along with those between elements.
                CopyVertexElements(count, size, src.data(), srcStride, dst.data() + 4, dstStride);
                for (std::size_t i = 0; i + 1 < dst.size(); ++i)
                {
                    // Maps a buffer position back to an element and a byte within it. The first
                    // four bytes get a position past every element, so they must still be 0xEE.
                    // With size 4 and a destination stride of 12, position 16 is at = 12, byte 0
                    // of element 1, while position 8 is at = 4, in the gap.
                    const std::size_t at = i < 4 ? dst.size() : i - 4;
                    const std::size_t element = at / dstStride, byte = at % dstStride;
                    const std::uint8_t expected =
                        at < std::size_t(dstStride) * count && byte < size ? src[element * srcStride + byte] : 0xEE;
                    ASSERT_EQ(dst[i], expected) << "size " << size << " count " << count << " source stride "
                                                << srcStride << " byte " << i;
                }
            }
}

TEST(VertexData, SingleStreamLayouts)
{
    ChannelInfo channels[kVertexChannelCount] = {};
    // 0x8D selects channels 0, 2, 3 and 7, and their sizes of 12, 4, 8 and 16 add up to the 40
    // returned.
    EXPECT_EQ(BuildSingleStreamChannelLayout(0x8D, kDefaultChannelFormats, channels), 40u);
    EXPECT_EQ(channels[2].offset, 12);
    EXPECT_EQ(channels[3].offset, 16);
    EXPECT_EQ(channels[7].offset, 24);
    EXPECT_FALSE(channels[1].IsValid());
    std::uint32_t offsets[kVertexChannelCount] = {};
    // The form that yields only offsets must agree with the channel layout above.
    EXPECT_EQ(ComputeSingleStreamOffsets(0x8D, kDefaultChannelFormats, offsets), 40u);
    EXPECT_EQ(offsets[7], 24u);

    ChannelInfo merged[kVertexChannelCount] = {};
    // Each mask is read with its own format table: the position as four halves from the first, the
    // colour from the second. That makes 8 + 4 = 12 bytes, with the colour at 8.
    EXPECT_EQ(BuildMergedSingleStreamChannelLayout(0x01, Formats().Set(0, kVertexFormatFloat16, 4).f, 0x04,
                                                   kDefaultChannelFormats, merged),
              12u);
    EXPECT_EQ(merged[0].format, kVertexFormatFloat16);
    EXPECT_EQ(merged[2].offset, 8);
}
}  // namespace
