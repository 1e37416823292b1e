#include "Runtime/Serialization/StreamReadTransfer.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Core/Files/StreamedResource.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
struct TwoBoolsAndInt
{
    static const char* GetTypeString() { return "TwoBoolsAndInt"; }
    bool first = true;
    bool second = false;
    int value = 7;
    bool alignAfterBools = false; // not transferred: how the routine is written

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
        if (alignAfterBools)
            transfer.Align();
        transfer.Transfer(value, "value");
    }
};

struct Reference
{
    static const char* GetTypeString() { return "Reference"; }
    PPtr<Object> target;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "target");
    }
};

struct Blob
{
    static const char* GetTypeString() { return "Blob"; }
    std::vector<std::uint8_t> data;
    bool skip = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::uint32_t count = std::uint32_t(data.size());
        transfer.TransferTypeless(&count, "data");
        if constexpr (TransferFunction::kIsReading)
            data.resize(count);
        transfer.TransferTypelessData(count, skip ? nullptr : data.data());
    }
};
} // namespace

TEST(StreamTransfer, StringsAreLengthCharactersAndAlignment)
{
    const struct
    {
        const char* text;
        Bytes bytes;
    } kCases[] = {
        {"abc", {0x03, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"", {0, 0, 0, 0}},
        {"abcd", {0x04, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"x", {0x01, 0, 0, 0, 'x', 0, 0, 0}},
    };
    for (const auto& c : kCases)
    {
        LabelledString labelled(c.text);
        EXPECT_EQ(WriteToBytes(labelled), c.bytes) << c.text;
        std::string plain(c.text);
        EXPECT_EQ(WriteToBytes(plain), c.bytes) << c.text;

        LabelledString back("something else");
        const ReadResult result = ReadFromBytes<StreamReadTransfer>(c.bytes, back);
        EXPECT_STREQ(back.c_str(), c.text);
        EXPECT_EQ(result.position, c.bytes.size()) << c.text;
        EXPECT_FALSE(result.outOfBounds);
    }
}

TEST(StreamTransfer, ShortFieldsAreAlignedOnlyWhenTheRoutineAsks)
{
    TwoBoolsAndInt record;
    EXPECT_EQ(WriteToBytes(record), (Bytes{1, 0, 7, 0, 0, 0}));
    record.alignAfterBools = true;
    EXPECT_EQ(WriteToBytes(record), (Bytes{1, 0, 0, 0, 7, 0, 0, 0}));

    TwoBoolsAndInt back;
    back.first = false;
    back.value = 0;
    back.alignAfterBools = true;
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(Bytes{1, 0, 0, 0, 9, 0, 0, 0}, back).position, 8u);
    EXPECT_TRUE(back.first);
    EXPECT_EQ(back.value, 9);
}

TEST(StreamTransfer, StoredBoolBytesOtherThanZeroAndOneReadAsTrue)
{
    // A byte of 2 read as it stood made a rigid body's kinematic switch
    // pick a body type that does not exist.
    const Bytes stored{2, 0, 7, 0, 0, 0};
    const auto raw = [](const bool& flag) {
        std::uint8_t byte;
        std::memcpy(&byte, &flag, 1);
        return byte;
    };
    TwoBoolsAndInt streamed;
    ReadFromBytes<StreamReadTransfer>(stored, streamed);
    EXPECT_EQ(raw(streamed.first), 1u);
    TwoBoolsAndInt swapped;
    ReadFromBytes<StreamReadSwapTransfer>(stored, swapped);
    EXPECT_EQ(raw(swapped.first), 1u);

    TwoBoolsAndInt described;
    TypeTree tree;
    BuildTree(described, tree);
    described.first = false;
    EXPECT_FALSE(SafeReadBytes(tree, stored, described).outOfBounds);
    EXPECT_EQ(raw(described.first), 1u);
    EXPECT_EQ(raw(described.second), 0u);
    EXPECT_EQ(described.value, 7);
}

TEST(StreamTransfer, ReferencesCarryInstanceIdsOrFileReferences)
{
    Reference reference;
    reference.target.SetInstanceID(1234);
    // Without file references: the id and eight zero bytes.
    const Bytes plain = {0xD2, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(WriteToBytes(reference), plain);
    Reference back;
    ReadFromBytes<StreamReadTransfer>(plain, back);
    EXPECT_EQ(back.target.GetInstanceID(), 1234);

    // With them: {file index, local id} through the resolver, 12 bytes with
    // the local id not 8-aligned.
    FixedFileReferenceResolver resolver(42, FileReference{1, 0x0102030405});
    reference.target.SetInstanceID(42);
    const Bytes mapped = {1, 0, 0, 0, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0};
    EXPECT_EQ(WriteToBytes(reference, kReadWriteFromSerializedFile), mapped);
    ReadFromBytes<StreamReadTransfer>(mapped, back, kReadWriteFromSerializedFile);
    EXPECT_EQ(back.target.GetInstanceID(), 42);
    // The swapping reader reverses both values first.
    const Bytes swapped = {0, 0, 0, 1, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05};
    back.target.SetInstanceID(0);
    ReadFromBytes<StreamReadSwapTransfer>(swapped, back, kReadWriteFromSerializedFile);
    EXPECT_EQ(back.target.GetInstanceID(), 42);
}

TEST(StreamTransfer, SwappingReaderReversesMultiByteValuesOnly)
{
    int number = 0;
    ReadFromBytes<StreamReadSwapTransfer>(Bytes{0, 0, 0, 2}, number);
    EXPECT_EQ(number, 2);

    LabelledString text;
    EXPECT_EQ(ReadFromBytes<StreamReadSwapTransfer>(Bytes{0, 0, 0, 1, 0x78, 0, 0, 0}, text).position, 8u);
    EXPECT_STREQ(text.c_str(), "x");

    std::vector<std::uint32_t> words;
    ReadFromBytes<StreamReadSwapTransfer>(Bytes{0, 0, 0, 2, 1, 2, 3, 4, 0, 0, 0, 9}, words);
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0x01020304, 9}));

    std::vector<std::uint8_t> bytes;
    ReadFromBytes<StreamReadSwapTransfer>(Bytes{0, 0, 0, 3, 1, 2, 3}, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));

    double real = 0;
    ReadFromBytes<StreamReadSwapTransfer>(Bytes{0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, real);
    EXPECT_EQ(real, 1.5);
}

TEST(StreamTransfer, ArraysResizeToTheStoredCount)
{
    std::vector<int> values = {5, 6, 7};
    ReadFromBytes<StreamReadTransfer>(Bytes{0, 0, 0, 0}, values);
    EXPECT_TRUE(values.empty());

    const Bytes two = {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    ReadFromBytes<StreamReadTransfer>(two, values);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(WriteToBytes(values), two);

    // An engine array without a buffer takes the label of the object read.
    dynamic_array<int> labelled;
    ReadFromBytes<StreamReadTransfer>(two, labelled, kNoTransferInstructionFlags, kMemAudio);
    EXPECT_EQ(labelled.get_memory_label(), kMemAudio);
    ASSERT_EQ(labelled.size(), 2u);
    EXPECT_EQ(labelled[1], 2);

    std::vector<std::string> strings = {"ab", "", "xyz"};
    const Bytes stringBytes = WriteToBytes(strings);
    EXPECT_EQ(stringBytes, (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z', 0}));
    std::vector<std::string> backStrings;
    ReadFromBytes<StreamReadTransfer>(stringBytes, backStrings);
    EXPECT_EQ(backStrings, strings);
}

TEST(StreamTransfer, CountsThatCannotFitAreReportedAndGiveEmptyContainers)
{
    const struct
    {
        const char* name;
        Bytes bytes;
        bool damagedForBytes; // a string of 3 characters fits in 8 bytes
    } kCases[] = {
        {"count past the data", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, true},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, true},
        {"one element short", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, false},
    };
    for (const auto& c : kCases)
    {
        ScopedLogCapture log;
        std::vector<int> values = {9};
        const ReadResult result = ReadFromBytes<StreamReadTransfer>(c.bytes, values);
        EXPECT_TRUE(values.empty()) << c.name;
        EXPECT_TRUE(result.outOfBounds) << c.name;
        EXPECT_TRUE(log.Contains("is corrupted!")) << c.name;

        LabelledString text("keep");
        ReadFromBytes<StreamReadTransfer>(c.bytes, text);
        EXPECT_EQ(text.empty(), c.damagedForBytes) << c.name;

        // A pair of ints takes 8 bytes: one pair short is damaged too.
        std::map<int, int> map = {{1, 1}};
        ReadFromBytes<StreamReadSwapTransfer>(c.bytes, map);
        EXPECT_TRUE(map.empty()) << c.name;
    }
}

TEST(StreamTransfer, TypelessDataIsCountBytesAndAlignment)
{
    Blob blob;
    blob.data = {0xAA, 0xBB, 0xCC};
    const Bytes bytes = {3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0};
    EXPECT_EQ(WriteToBytes(blob), bytes);

    Blob back;
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(bytes, back).position, 8u);
    EXPECT_EQ(back.data, blob.data);
    // Without a buffer the bytes are skipped, alignment included.
    Blob skipped;
    skipped.skip = true;
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(bytes, skipped).position, 8u);

    ScopedLogCapture log;
    Blob damaged;
    ReadFromBytes<StreamReadTransfer>(Bytes{0xFF, 0, 0, 0, 1, 2}, damaged);
    EXPECT_TRUE(damaged.data.empty());
    EXPECT_TRUE(log.Contains("is corrupted!"));
}

TEST(StreamTransfer, MapsArePairArrays)
{
    std::map<int, float> map = {{1, 2.0f}, {3, -1.0f}};
    const Bytes bytes = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 3, 0, 0, 0, 0, 0, 0x80, 0xBF};
    EXPECT_EQ(WriteToBytes(map), bytes);
    std::map<int, float> back = {{9, 9.0f}};
    ReadFromBytes<StreamReadTransfer>(bytes, back);
    EXPECT_EQ(back, map);
}

TEST(StreamTransfer, ValueRecordsHaveTheirFixedForms)
{
    Vector3f vector(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(WriteToBytes(vector), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}));

    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    const Bytes boxBytes = WriteToBytes(box);
    EXPECT_EQ(boxBytes.size(), 24u);
    AABB backBox;
    ReadFromBytes<StreamReadTransfer>(boxBytes, backBox);
    EXPECT_EQ(backBox, box);

    Rectf rect(1, 2, 3, 4);
    EXPECT_EQ(WriteToBytes(rect).size(), 16u);
    ColorRGBAf color(0.5f, 0.25f, 1.0f, 0.0f);
    EXPECT_EQ(WriteToBytes(color).size(), 16u);
    Quaternionf rotation(0, 0, 0, 1);
    EXPECT_EQ(WriteToBytes(rotation), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}));

    // The colour's "rgba" holds r in its low byte: in a little-endian stream
    // the bytes are r, g, b, a.
    ColorRGBA32 bytesColor(1, 2, 3, 4);
    EXPECT_EQ(WriteToBytes(bytesColor), (Bytes{1, 2, 3, 4}));
    ColorRGBA32 backColor;
    ReadFromBytes<StreamReadTransfer>(Bytes{1, 2, 3, 4}, backColor);
    EXPECT_EQ(backColor.GetUInt32(), bytesColor.GetUInt32());

    StreamingInfo info;
    info.offset = 16;
    info.size = 3;
    info.path = "ab";
    EXPECT_EQ(WriteToBytes(info), (Bytes{16, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0}));

    // The path, padded to 4 bytes, then two 8-byte values.
    StreamedResource resource;
    resource.m_Source = "abc";
    resource.m_Offset = 0x0102;
    resource.m_Size = 7;
    const Bytes resourceBytes{3, 0, 0, 0, 'a', 'b', 'c', 0, 2, 1, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(WriteToBytes(resource), resourceBytes);
    StreamedResource backResource;
    ReadFromBytes<StreamReadTransfer>(resourceBytes, backResource);
    EXPECT_EQ(backResource, resource);
    // Byte-swapped data reverses all eight bytes of each value.
    const Bytes swappedResource{0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 7};
    StreamedResource swappedBack;
    ReadFromBytes<StreamReadSwapTransfer>(swappedResource, swappedBack);
    EXPECT_EQ(swappedBack, resource);
}
