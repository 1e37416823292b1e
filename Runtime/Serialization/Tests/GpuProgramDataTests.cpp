/*
 * Builds GPU program records as bytes and checks what the reader makes of them, then checks the
 * keyword map and keyword sets. Header, EmptyBody, Param and FullRecord lay the fields down in the
 * order the reader expects: header, keywords, code, channels, parameter groups, resources. The
 * Read helpers pass the bytes as a begin and an end pointer, and a record that is cut short or
 * holds a refused value gives null. Keywords of a record are looked up in the process-wide
 * ShaderKeywordMap::Global(), while the test that needs exact free indices makes a map of its own.
 */
#include "Runtime/Serialization/GpuProgramData.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The fixed header: check word, program type, three unused words.
ByteBuilder Header(std::int32_t programType, std::uint32_t magic = kGpuProgramDataMagic)
{
    // The three unused words are nonzero on purpose: a reader that took one of them for the
    // keyword count would run past the end and fail.
    ByteBuilder b;
    b.U32(magic).I32(programType).U32(0xAAAAAAAA).U32(0xBBBBBBBB).U32(0xCCCCCCCC);
    return b;
}

// A record with no keywords, code, channels, parameters or resources.
ByteBuilder EmptyBody(ByteBuilder b)
{
    // Six zero words, 24 bytes, after the 20-byte header make a 44-byte record. The builder comes
    // in by value, so the caller's header is left as it was.
    b.U32(0);        // keywords
    b.U32(0);        // code bytes
    b.U32(0).U32(0); // extra source mask, channel pairs
    b.U32(0);        // parameter groups
    b.U32(0);        // resources
    return b;
}

// A parameter: name, value type, rows, columns, matrix flag, array size, index.
void Param(ByteBuilder& b, const char* name, std::uint32_t type, std::uint32_t rows, std::uint32_t columns,
           std::uint32_t matrix, std::uint32_t arraySize, std::uint32_t index)
{
    // The matrix word decides where the parameter is filed: 1 puts it with the matrix parameters,
    // 0 with the vector parameters.
    b.String(name).U32(type).U32(rows).U32(columns).U32(matrix).U32(arraySize).U32(index);
}

std::vector<std::uint8_t> Prefix(const ByteBuilder& b, std::size_t length)
{
    // Makes a copy of exactly length bytes, so a read past the prefix leaves the allocation
    // instead of landing in the rest of the record. length must not exceed b.Size().
    return std::vector<std::uint8_t>(b.Get().begin(), b.Get().begin() + std::ptrdiff_t(length));
}

std::unique_ptr<GpuProgramData> Read(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    return ReadGpuProgramData(bytes.data(), bytes.data() + length);
}
std::unique_ptr<GpuProgramData> Read(const ByteBuilder& b)
{
    return Read(b.Get(), b.Size());
}

// Uses every section of the format.
ByteBuilder FullRecord()
{
    ByteBuilder b = Header(7);
    b.U32(2).String("GPUTEST_FOG").String("GPUTEST_SHADOWS");
    // The stored size counts the six real bytes only; the reader has to step over the two padding
    // bytes by itself to find the channel section.
    b.U32(6).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).Align();  // code, padded to 8
    b.U32(0x100).U32(2).U32(0).U32(0).U32(3).U32(5);     // sources 0 -> slot 0, 3 -> slot 5
    b.U32(2);                                            // groups
    b.String("$Globals").U32(0).U32(2);                  // group 0: loose parameters
    Param(b, "_Color", 0, 1, 4, 0, 0, 16);
    Param(b, "_World", 0, 4, 4, 1, 2, 32);
    b.String("PerDraw").U32(128).U32(2);                 // group 1: a constant buffer
    Param(b, "_Tint", 1, 1, 3, 0, 0, 0);
    Param(b, "_MVP", 0, 4, 4, 1, 0, 64);
    b.U32(3);                                            // resources
    // After the name come the kind, the index and a packed word. Kind 0 is a texture, 1 a constant
    // buffer binding and 2 a buffer; the packed word matters for textures, where the low byte is
    // the dimension and the bits above it are the sampler.
    b.String("_MainTex").U32(0).U32(1).U32(0x00000305);
    b.String("PerDraw").U32(1).U32(4).U32(0);
    b.String("_Bones").U32(2).U32(9).U32(0);
    return b;
}

TEST(GpuProgramDataTests, NewRecordState)
{
    GpuProgramData data;
    EXPECT_EQ(data.m_ProgramType, 0);
    EXPECT_TRUE(data.m_Code.empty());
    EXPECT_EQ(data.m_BlobIndex, -1);
    // Source 0 is a real channel, so a slot without a source has to hold -1.
    for (std::int32_t source : data.m_Channels.m_SourceMap)
        EXPECT_EQ(source, -1);
    EXPECT_EQ(data.m_Channels.m_TargetMask, 0u);
    EXPECT_EQ(data.m_Channels.m_SourceMask, 0u);
    EXPECT_TRUE(data.m_KeywordSet.IsEmpty());
    // reserve may give more room than was asked for, so the capacities are checked as lower
    // bounds.
    EXPECT_GE(data.m_VectorParams.capacity(), 8u);
    EXPECT_GE(data.m_MatrixParams.capacity(), 4u);
    EXPECT_GE(data.m_TextureParams.capacity(), 4u);
}

TEST(GpuProgramDataTests, PeekProgramType)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int32_t expected;
    };
    // The type occupies bytes 4 to 7, right after the check word, so eight bytes suffice and seven
    // do not. Failure returns 0, which a caller cannot tell from a stored type of 0. The -3 case
    // shows that the sign is kept.
    const Case cases[] = {
        {"whole record", EmptyBody(Header(11)).Get(), 11},
        {"eight bytes are enough", Prefix(Header(-3), 8), -3},
        {"seven bytes", Prefix(Header(11), 7), 0},
        {"wrong check word", EmptyBody(Header(11, 0x0C02CD61)).Get(), 0},
        {"empty", {}, 0},
    };
    // data() of an empty vector may be null, so the last case may pass two null pointers as an
    // empty range.
    for (const Case& c : cases)
        EXPECT_EQ(PeekGpuProgramType(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.expected) << c.name;
}

TEST(GpuProgramDataTests, ReadsEverySection)
{
    const ByteBuilder b = FullRecord();
    std::unique_ptr<GpuProgramData> data = Read(b);
    ASSERT_NE(data, nullptr);

    EXPECT_EQ(data->m_ProgramType, 7);
    EXPECT_EQ(data->m_BlobIndex, -1);
    // The set holds indices handed out by the global map. They depend on which names were added
    // earlier in the process, so they are looked up by name here and not written as numbers.
    EXPECT_TRUE(data->m_KeywordSet.IsEnabled(ShaderKeywordMap::Global().Find("GPUTEST_FOG")));
    EXPECT_TRUE(data->m_KeywordSet.IsEnabled(ShaderKeywordMap::Global().Find("GPUTEST_SHADOWS")));
    EXPECT_EQ(std::vector<std::uint8_t>(data->m_Code.begin(), data->m_Code.end()),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(data->m_Channels.m_SourceMap[0], 0);
    EXPECT_EQ(data->m_Channels.m_SourceMap[5], 3);
    EXPECT_EQ(data->m_Channels.m_SourceMap[1], -1);
    // The pairs (0, 0) and (3, 5) set target bits 0 and 5, which is 0x21. Their source bits are
    // added to the extra mask: 0x100 + 1 + 8 = 0x109.
    EXPECT_EQ(data->m_Channels.m_TargetMask, (1u << 0) | (1u << 5));
    EXPECT_EQ(data->m_Channels.m_SourceMask, 0x100u | (1u << 0) | (1u << 3));

    // The device's form keeps both masks (the extra source bit too) and the slots.
    const ChannelAssignments assignments = data->m_Channels.ToChannelAssignments();
    EXPECT_EQ(assignments.m_TargetMask, data->m_Channels.m_TargetMask);
    EXPECT_EQ(assignments.m_SourceMask, data->m_Channels.m_SourceMask);
    for (int slot = 0; slot < kGpuProgramChannelSlotCount; ++slot)
        EXPECT_EQ(assignments.GetSourceChannel(slot), data->m_Channels.m_SourceMap[slot]) << slot;

    // Group 0 is loose; its name and size are dropped.
    ASSERT_EQ(data->m_VectorParams.size(), 1u);
    // Wrapped in std::string so that the text is compared and not the two pointers.
    EXPECT_EQ(std::string(data->m_VectorParams[0].m_Name.c_str()), "_Color");
    EXPECT_EQ(data->m_VectorParams[0].m_Index, 16);
    EXPECT_EQ(data->m_VectorParams[0].m_ColumnCount, 4);
    ASSERT_EQ(data->m_MatrixParams.size(), 1u);
    EXPECT_EQ(data->m_MatrixParams[0].m_Index, 32);
    EXPECT_EQ(data->m_MatrixParams[0].m_ArraySize, 2);
    EXPECT_EQ(data->m_MatrixParams[0].m_RowCount, 4);

    // Group 1 becomes the only constant buffer, with its own parameters.
    ASSERT_EQ(data->m_ConstantBuffers.size(), 1u);
    const GpuConstantBuffer& cb = data->m_ConstantBuffers[0];
    EXPECT_EQ(std::string(cb.m_Name.c_str()), "PerDraw");
    EXPECT_EQ(cb.m_Size, 128);
    ASSERT_EQ(cb.m_VectorParams.size(), 1u);
    EXPECT_EQ(std::string(cb.m_VectorParams[0].m_Name.c_str()), "_Tint");
    EXPECT_EQ(cb.m_VectorParams[0].m_ValueType, 1);
    EXPECT_EQ(cb.m_VectorParams[0].m_ColumnCount, 3);
    ASSERT_EQ(cb.m_MatrixParams.size(), 1u);
    EXPECT_EQ(std::string(cb.m_MatrixParams[0].m_Name.c_str()), "_MVP");
    EXPECT_EQ(cb.m_MatrixParams[0].m_Index, 64);

    ASSERT_EQ(data->m_TextureParams.size(), 1u);
    EXPECT_EQ(data->m_TextureParams[0].m_Index, 1);
    // The packed word 0x305 splits into sampler 0x305 >> 8 = 3 and dimension 0x305 & 0xFF = 5.
    EXPECT_EQ(data->m_TextureParams[0].m_SamplerIndex, 3);
    EXPECT_EQ(data->m_TextureParams[0].m_Dimension, 5);
    ASSERT_EQ(data->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(data->m_ConstantBufferBindings[0].m_Index, 4);
    ASSERT_EQ(data->m_BufferParams.size(), 1u);
    EXPECT_EQ(std::string(data->m_BufferParams[0].m_Name.c_str()), "_Bones");
    EXPECT_EQ(data->m_BufferParams[0].m_Index, 9);
}

TEST(GpuProgramDataTests, MinimalRecordSetsOnlyTheProgramType)
{
    ByteBuilder b = EmptyBody(Header(4));
    b.U32(0xDEADBEEF);  // trailing bytes are ignored
    std::unique_ptr<GpuProgramData> data = Read(b);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_ProgramType, 4);
    EXPECT_TRUE(data->m_Code.empty());
    EXPECT_TRUE(data->m_KeywordSet.IsEmpty());
    EXPECT_EQ(data->m_Channels.m_TargetMask, 0u);
    EXPECT_EQ(data->m_Channels.m_SourceMask, 0u);
    EXPECT_TRUE(data->m_VectorParams.empty() && data->m_MatrixParams.empty() && data->m_TextureParams.empty() &&
                data->m_BufferParams.empty() && data->m_ConstantBuffers.empty() &&
                data->m_ConstantBufferBindings.empty());
}

TEST(GpuProgramDataTests, ChannelsAndResources)
{
    struct Case
    {
        const char* name;
        std::uint32_t extraMask;
        std::vector<std::uint32_t> pairs;  // source, target, ...
        std::uint32_t sourceMask, targetMask;
    };
    // A source sets its bit even when its target is 0xFFFFFFFF, which means unbound: source 2
    // gives mask 4 and no target bit. Slot 27 is the highest one accepted; 28 is refused in
    // DamagedRecordsGiveNull. Source 33 sets bit 33 % 32 = 1.
    const Case cases[] = {
        {"extra mask only", 0x5, {}, 0x5, 0},
        {"unbound target marks the source", 0, {2, 0xFFFFFFFF}, 1u << 2, 0},
        {"last slot", 0, {1, 27}, 1u << 1, 1u << 27},
        {"source taken modulo 32", 0, {33, 4}, 1u << 1, 1u << 4},
    };
    for (const Case& c : cases)
    {
        ByteBuilder b = Header(1);
        // pairs is flat, so {33, 4} is two words but a count of one.
        b.U32(0).U32(0).U32(c.extraMask).U32(std::uint32_t(c.pairs.size() / 2));
        for (std::uint32_t w : c.pairs)
            b.U32(w);
        // Zero groups and zero resources complete the record; without them the read would fail for
        // lack of bytes.
        b.U32(0).U32(0);
        std::unique_ptr<GpuProgramData> data = Read(b);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->m_Channels.m_SourceMask, c.sourceMask) << c.name;
        EXPECT_EQ(data->m_Channels.m_TargetMask, c.targetMask) << c.name;
    }

    // Texture sampler packing and unknown resource kinds.
    ByteBuilder b = Header(1);
    b.U32(0).U32(0).U32(0).U32(0).U32(0);
    b.U32(3);
    // The low byte gives dimension 2; the bits above it are all ones and come out as sampler -1.
    b.String("_A").U32(0).U32(0).U32(0xFFFFFF02);
    b.String("_B").U32(3).U32(1).U32(0x12345678);  // unknown kind: consumed, adds nothing
    b.String("_C").U32(0).U32(2).U32(0x00000305);
    std::unique_ptr<GpuProgramData> data = Read(b);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_TextureParams.size(), 2u);
    EXPECT_EQ(data->m_TextureParams[0].m_SamplerIndex, -1);
    EXPECT_EQ(data->m_TextureParams[0].m_Dimension, 2);
    // _C arriving intact shows that the reader was still in step after the unknown kind before it.
    EXPECT_EQ(std::string(data->m_TextureParams[1].m_Name.c_str()), "_C");
    EXPECT_EQ(data->m_TextureParams[1].m_SamplerIndex, 3);
    EXPECT_EQ(data->m_TextureParams[1].m_Dimension, 5);
    EXPECT_TRUE(data->m_BufferParams.empty() && data->m_ConstantBufferBindings.empty());
}

TEST(GpuProgramDataTests, AlignedStringConsumesPadding)
{
    ByteBuilder b;
    // The count, three letters and one padding byte make 8 bytes. The padding is 0xEE, so the
    // reader cannot be relying on zeros there. A zero count and a huge count follow.
    b.U32(3).U8('a').U8('b').U8('c').U8(0xEE).U32(0).U32(0xFFFFFFFF);
    const std::uint8_t* cursor = b.Get().data();
    const std::uint8_t* end = cursor + b.Size();
    std::string_view text;
    ASSERT_TRUE(ReadAlignedString(cursor, end, text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(cursor - b.Get().data(), 8);
    ASSERT_TRUE(ReadAlignedString(cursor, end, text));  // empty string
    EXPECT_TRUE(text.empty());
    // The cursor is 12 bytes in, at the huge count. A failed read must leave it there. Rounding
    // 0xFFFFFFFF up to a multiple of 4 in 32 bits wraps to 0, so a bounds check on such a rounded
    // size would wrongly pass.
    const std::uint8_t* before = cursor;
    EXPECT_FALSE(ReadAlignedString(cursor, end, text));  // 4 GiB claimed
    EXPECT_EQ(cursor, before);
    EXPECT_FALSE(ReadAlignedString(cursor, cursor + 3, text));  // no room for the count
    // The padding must be there too.
    ByteBuilder shortPad;
    // Seven bytes in all: the letters fit, but the eighth byte, their padding, does not exist.
    shortPad.U32(3).U8('a').U8('b').U8('c');
    cursor = shortPad.Get().data();
    EXPECT_FALSE(ReadAlignedString(cursor, cursor + shortPad.Size(), text));
}

TEST(GpuProgramDataTests, DamagedRecordsGiveNull)
{
    struct Case
    {
        const char* name;
        ByteBuilder bytes;
    };
    // Writes the claimed size and then present bytes, which need not agree, with no padding and no
    // later sections.
    auto withCode = [](std::uint32_t size, int present) {
        ByteBuilder b = Header(1);
        b.U32(0).U32(size);
        for (int i = 0; i < present; ++i)
            b.U8(std::uint8_t(i));
        return b;
    };
    // One pair from source 0, followed by zero groups and zero resources. The record is otherwise
    // whole, so only the target can make it fail.
    auto withPair = [](std::uint32_t target) {
        ByteBuilder b = Header(1);
        b.U32(0).U32(0).U32(0).U32(1).U32(0).U32(target).U32(0).U32(0);
        return b;
    };
    // The record stops right after the first nonzero count, so the entries it promises have no
    // bytes at all.
    auto withCounts = [](std::uint32_t keywords, std::uint32_t groups, std::uint32_t resources) {
        ByteBuilder b = Header(1);
        b.U32(keywords);
        if (keywords == 0)
            b.U32(0).U32(0).U32(0).U32(groups);
        if (keywords == 0 && groups == 0)
            b.U32(resources);
        return b;
    };
    std::vector<Case> cases;
    cases.push_back({"wrong check word", EmptyBody(Header(1, 0x60CD020C))});
    // Five bytes of code take up eight with their padding, so five remaining bytes are not enough.
    cases.push_back({"code of 5 with 5 bytes left", withCode(5, 5)});
    cases.push_back({"code near 4 GiB", withCode(0xFFFFFFFF, 8)});
    cases.push_back({"channel target 28", withPair(28)});
    cases.push_back({"channel target far out", withPair(0x7FFFFFFF)});
    // As a signed number this is -2. Only 0xFFFFFFFF counts as unbound; other values from 28 up
    // tried here are refused.
    cases.push_back({"channel target -2", withPair(0xFFFFFFFE)});
    cases.push_back({"keyword count past the end", withCounts(0xFFFFFFFF, 0, 0)});
    cases.push_back({"group count past the end", withCounts(0, 0x10000000, 0)});
    cases.push_back({"resource count past the end", withCounts(0, 0, 2)});
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.bytes), nullptr) << c.name;

    // A code size of 5 is fine once its padding is there.
    EXPECT_EQ(Read(withCode(5, 8)), nullptr);  // still short of the sections after the code
    ByteBuilder padded = withCode(5, 8);
    // The four words are the extra source mask, the pair count, the group count and the resource
    // count.
    padded.U32(0).U32(0).U32(0).U32(0);
    std::unique_ptr<GpuProgramData> data = Read(padded);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Code.size(), 5u);
}

TEST(GpuProgramDataTests, EveryTruncationOfAWholeRecordFails)
{
    // The record ends with its last resource, so every shorter prefix is
    // missing some field: a read that stops early or overreads shows here
    // (and under the address sanitizer).
    const ByteBuilder b = FullRecord();
    // The whole record must read first; otherwise the failures in the loop would prove nothing
    // about truncation.
    ASSERT_NE(Read(b), nullptr);
    for (std::size_t length = 0; length < b.Size(); ++length)
    {
        const std::vector<std::uint8_t> prefix = Prefix(b, length);
        EXPECT_EQ(Read(prefix, prefix.size()), nullptr) << "length " << length;
    }
}

TEST(GpuProgramDataTests, AddOperationsFileUnderTheLastConstantBuffer)
{
    GpuProgramData data;
    data.AddVectorParam("loose", 0, 0, 0, 4);
    // Parameters go to the constant buffer added last, or to the record itself while there is
    // none. A buffer's parameters therefore have to be added before the next buffer: once "B"
    // exists, these calls no longer reach "A".
    data.AddConstantBuffer("A", 16);
    data.AddConstantBuffer("B", 32);
    data.AddMatrixParam("inB", 1, 0, 0, 4);
    data.AddVectorParam("alsoInB", 2, 0, 0, 2);
    EXPECT_EQ(data.m_VectorParams.size(), 1u);
    EXPECT_TRUE(data.m_MatrixParams.empty());
    EXPECT_TRUE(data.m_ConstantBuffers[0].m_VectorParams.empty());
    EXPECT_EQ(data.m_ConstantBuffers[1].m_MatrixParams.size(), 1u);
    EXPECT_EQ(data.m_ConstantBuffers[1].m_VectorParams.size(), 1u);
}

TEST(GpuProgramDataTests, KeywordMapSeedsTheBuiltinsAndRefusesNamesPastTheLimit)
{
    ShaderKeywordMap map;
    // Adding a name the map already holds returns its index, so this reads the built-in order
    // back. New names are numbered from kBuiltinShaderKeywordCount, and letter case counts:
    // "fog_linear" is not "FOG_LINEAR".
    EXPECT_EQ(map.Add("SPOT"), 0);
    EXPECT_EQ(map.Add("FOG_LINEAR"), 17);
    EXPECT_EQ(map.Add("ETC1_EXTERNAL_ALPHA"), 28);
    EXPECT_EQ(map.Add("A"), kBuiltinShaderKeywordCount);
    EXPECT_EQ(map.Add("fog_linear"), kBuiltinShaderKeywordCount + 1);
    EXPECT_EQ(map.Add("A"), kBuiltinShaderKeywordCount);
    // Fills every index that is left, up to 127, so that the next new name finds the map full.
    for (int i = map.GetCount(); i < kMaxShaderKeywords; ++i)
        EXPECT_EQ(map.Add("K" + std::to_string(i)), i);
    EXPECT_STREQ(map.GetName(127), "K127");
    EXPECT_STREQ(map.GetName(128), "");

    ScopedLogCapture capture;
    EXPECT_EQ(map.Add("OneTooMany"), -1);
    EXPECT_TRUE(capture.Contains("Maximum number (128) of shader keywords exceeded, keyword OneTooMany will be "
                                 "ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                                 "Keywords used in project now: A DIRECTIONAL"));
    // The message lists names in byte order: capitals first, then the underscore (0x5F), then
    // small letters (from 0x61). That puts "_EMISSION" directly before "fog_linear".
    EXPECT_TRUE(capture.Contains(" _EMISSION fog_linear"));
    EXPECT_EQ(map.Find("OneTooMany"), -1);
    EXPECT_EQ(map.GetCount(), kMaxShaderKeywords);

    // The refused keyword switches nothing on.
    ShaderKeywordSet set;
    // Add returns -1 for a refused name, and Enable ignores it, so a caller may pass the result
    // straight on.
    set.Enable(-1);
    EXPECT_TRUE(set.IsEmpty());
    set.Enable(0);
    set.Enable(64);
    set.Enable(127);
    // Each word holds 64 keywords: 0 is bit 0 of the first word, 64 is bit 0 of the second, and
    // 127 is bit 127 - 64 = 63 of the second.
    EXPECT_EQ(set.m_Bits[0], 1u);
    EXPECT_EQ(set.m_Bits[1], (std::uint64_t(1) << 63) | 1u);
    EXPECT_EQ(CountKeywords(set), 3);
}

TEST(GpuProgramDataTests, KeywordStringsSplitOnSpacesAndJoinInByteOrder)
{
    ShaderKeywordSet set;
    // The leading, doubled and trailing spaces must not produce keywords of their own.
    SetKeywordsFromString("  FOG_EXP  _EMISSION ", set);
    ShaderKeywordSet expected;
    expected.Enable(18);
    expected.Enable(20);
    EXPECT_EQ(set, expected);
    SetKeywordsFromString("", set);
    EXPECT_TRUE(set.IsEmpty());

    // Only the space separates: a tab belongs to the name.
    SetKeywordsFromString("GPUTEST_TAB\tNAME", set);
    EXPECT_EQ(CountKeywords(set), 1);
    EXPECT_GE(ShaderKeywordMap::Global().Find("GPUTEST_TAB\tNAME"), kBuiltinShaderKeywordCount);

    ShaderKeywordSet two;
    // Enabled in reverse, which has no effect on the text: 'D' (0x44) sorts before '_' (0x5F), so
    // "DIRECTIONAL" comes first.
    two.Enable(20);
    two.Enable(1);
    LabelledStdString<kMemShader> text;
    KeywordSetToString(two, text);
    EXPECT_EQ(text, "DIRECTIONAL _EMISSION");
    KeywordSetToString(ShaderKeywordSet(), text);
    EXPECT_EQ(text, "");
    EXPECT_STREQ(ShaderKeywordMap::GetKeywordName(28), "ETC1_EXTERNAL_ALPHA");
}
}  // namespace
