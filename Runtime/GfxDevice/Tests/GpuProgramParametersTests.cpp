/*
 * Checks how program parameters are turned into the byte block that is later applied to a device.
 * Parameters are added by name, MakeReady is called, and PrepareValues then asks a property source
 * for each value and writes it out. Names become ids through a global resolver, which the fixture
 * points at a small fake registry. The expected blocks are written by hand as 32-bit words, so a
 * change of the format shows up here at once. Other tests cover patch recording, partial sheets,
 * built-in matrices, the value cache and the way prepared textures reach a device.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Tests/Support/FakePropertySource.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// User property ids the fake registry hands out.
const std::map<std::string, std::int32_t> kUserIDs = {
    {"_Scale", 1}, {"_Color", 2},   {"_Dir", 3},      {"_Mat", 4},   {"_Arr", 5},     {"_Missing", 6},
    {"_Tint", 7},  {"_MainTex", 8}, {"_BumpMap", 9},  {"_Data", 10}, {"_Absent", 11}, {"Globals", 12},
    {"Unused", 13}, {"PerDraw", 14},
};

// Built-in names win over the user table, and a name in neither gives -1.
std::int32_t ResolveFakeName(const char* name)
{
    std::int32_t id = -1;
    if (FindBuiltinShaderPropertyID(name, id))
        return id;
    const auto found = kUserIDs.find(name);
    return found != kUserIDs.end() ? found->second : -1;
}

std::uint32_t F(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// Copies the words in the machine's byte order, the same way the values are read back. The empty
// case is skipped because data() may then be null, which memcpy must not be given even for zero
// bytes.
std::vector<std::uint8_t> Bytes(const std::vector<std::uint32_t>& words)
{
    std::vector<std::uint8_t> bytes(words.size() * 4);
    if (!words.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Returns a std::vector so that the result can be compared with the expected bytes directly. The
// output starts empty here; appending is tested on its own further down.
std::vector<std::uint8_t> Prepare(const GpuProgramParameters& parameters, const GpuProgramPropertySource& source,
                                  bool* usedDefault = nullptr, PreparedValueRecorder* recorder = nullptr)
{
    dynamic_array<std::uint8_t> output(kMemTempAlloc);
    parameters.PrepareValues(source, output, recorder, usedDefault);
    return std::vector<std::uint8_t>(output.begin(), output.end());
}

std::vector<float> Sequence(float first, int count)
{
    std::vector<float> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = first + float(i);
    return values;
}

void AppendFloats(std::vector<std::uint32_t>& words, const std::vector<float>& values)
{
    for (float value : values)
        words.push_back(F(value));
}

// The built-in names have to be set up before the resolver is used, as ResolveFakeName looks there
// first. The resolver is global, so TearDown removes it, which also happens after a failed test.
class GpuProgramParametersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitBuiltinParamNames();
        SetShaderPropertyNameResolver(&ResolveFakeName);
    }
    void TearDown() override { SetShaderPropertyNameResolver(nullptr); }
};

TEST_F(GpuProgramParametersTest, PreparedBytesMatchTheHandWrittenLayout)
{
    struct Case
    {
        const char* name;
        std::function<void(GpuProgramParameters&, FakePropertySource&)> build;
        std::function<std::vector<std::uint32_t>()> expected;
        bool usesDefaultTexture;
    };
    // A value record is a header word, (element count << 16) | position in its list, followed by
    // the data. 0x0000FFFF ends each value list. Then come the texture count with three words per
    // texture, and the buffers with two words each up to 0xFFFFFFFF. An empty program still has
    // the three fixed words.
    const Case kCases[] = {
        {"empty program",
         [](GpuProgramParameters&, FakePropertySource&) {},
         [] { return std::vector<std::uint32_t>{0x0000FFFF, 0, 0xFFFFFFFF}; }, false},

        {"array of 4 with 2 supplied",
         [](GpuProgramParameters& p, FakePropertySource& s) {
             // The location 3 doesn't appear in the block: the header holds the position in the
             // list, here 0. Two of the four vectors are supplied, so 8 floats are followed by 8
             // zero words and the record keeps its full size.
             p.AddVectorParam("_Arr", 3, 4, kShaderParamFloat, 4, -1, nullptr);
             s.vectors[5] = {Sequence(1, 8)};
         },
         [] {
             std::vector<std::uint32_t> w{(4u << 16) | 0};
             AppendFloats(w, Sequence(1, 8));
             w.insert(w.end(), 8, 0u);
             w.insert(w.end(), {0x0000FFFF, 0, 0xFFFFFFFF});
             return w;
         },
         false},

        {"more elements than the array size",
         [](GpuProgramParameters& p, FakePropertySource& s) {
             // Five floats are offered for an array of two, and the other three must not be
             // written, or they would run into the next record.
             p.AddVectorParam("_Arr", 0, 2, kShaderParamFloat, 1, -1, nullptr);
             s.floats[5] = {Sequence(1, 5)};
         },
         [] { return std::vector<std::uint32_t>{(2u << 16) | 0, F(1), F(2), 0x0000FFFF, 0, 0xFFFFFFFF}; }, false},

        {"mixed scalars, vectors and matrices, sorted by size",
         [](GpuProgramParameters& p, FakePropertySource& s) {
             // Added largest first to show the sorting: the scalars come out at positions 0 and 1,
             // then the three-component vector, the four-component one and the matrix. An array
             // size of 0 means a single value and is written as count 1. The three-component
             // vector still takes four floats, and the missing integer becomes 0.
             p.AddMatrixParam("_Mat", 0, 0, kShaderParamFloat, 4, 4, -1, nullptr);
             p.AddVectorParam("_Color", 1, 0, kShaderParamFloat, 4, -1, nullptr);
             p.AddVectorParam("_Scale", 2, 0, kShaderParamFloat, 1, -1, nullptr);
             p.AddVectorParam("_Dir", 3, 0, kShaderParamFloat, 3, -1, nullptr);
             p.AddVectorParam("_Missing", 4, 0, kShaderParamInt, 1, -1, nullptr);
             s.matrices[4] = {Sequence(100, 16)};
             s.vectors[2] = {{0.5f, 0.25f, 0.125f, 1}};
             s.floats[1] = {{7}};
             s.vectors[3] = {{1, 2, 3, 4}};
         },
         [] {
             std::vector<std::uint32_t> w{(1u << 16) | 0, F(7), (1u << 16) | 1, 0,
                                          (1u << 16) | 2, F(1), F(2), F(3), F(4),
                                          (1u << 16) | 3, F(0.5f), F(0.25f), F(0.125f), F(1),
                                          (1u << 16) | 4};
             AppendFloats(w, Sequence(100, 16));
             w.insert(w.end(), {0x0000FFFF, 0, 0xFFFFFFFF});
             return w;
         },
         false},

        {"a bound and an unbound constant buffer",
         [](GpuProgramParameters& p, FakePropertySource& s) {
             const int globals = p.AddConstantBuffer("Globals", 32);
             const int unused = p.AddConstantBuffer("Unused", 16);
             // An unbound buffer writes none of its values, although the source has one for it,
             // but keeps its end marker. The block thus still has one list per buffer, and a
             // reader can match lists to buffers by order.
             p.GetConstantBuffers()[unused].m_Unbound = true;
             p.AddVectorParam("_Tint", 16, 0, kShaderParamFloat, 4, globals, nullptr);
             p.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, unused, nullptr);
             s.vectors[7] = {{1, 0, 0, 1}};
             s.vectors[2] = {{0, 1, 0, 1}};
         },
         [] {
             return std::vector<std::uint32_t>{0x0000FFFF, (1u << 16) | 0, F(1), 0, 0, F(1), 0x0000FFFF,
                                               0x0000FFFF, 0, 0xFFFFFFFF};
         },
         false},

        {"textures and buffers",
         [](GpuProgramParameters& p, FakePropertySource& s) {
             // Each texture is written as unit, sampler and texture id. The source has nothing for
             // the second one, so a default texture takes its place and the flag is raised. A
             // missing buffer gets id 0 and raises no flag. Buffers are numbered by position, 0
             // and 1, and not by their locations 2 and 3.
             p.AddTextureParam("_MainTex", 0, 0, 2, nullptr);
             p.AddTextureParam("_BumpMap", 1, -1, 4, nullptr);
             p.AddBufferParam("_Data", 2, nullptr, 0, 0);
             p.AddBufferParam("_Absent", 3, nullptr, 0, 0);
             s.textures[8] = {77, PropertyLocation::GlobalSheet};
             s.buffers[10] = {9, PropertyLocation::LocalSheet};
         },
         [] {
             return std::vector<std::uint32_t>{0x0000FFFF, 2, 0, 0, 77, 1, 0xFFFFFFFF, 5, 0, 9, 1, 0, 0xFFFFFFFF};
         },
         true},
    };

    for (const Case& c : kCases)
    {
        GpuProgramParameters parameters;
        FakePropertySource source;
        c.build(parameters, source);
        parameters.MakeReady();
        bool usedDefault = false;
        const std::vector<std::uint8_t> prepared = Prepare(parameters, source, &usedDefault);
        EXPECT_EQ(prepared, Bytes(c.expected())) << c.name;
        // The size is known without preparing anything, so it must agree with the bytes really
        // written, also where values are missing or a buffer is unbound.
        EXPECT_EQ(parameters.GetValuesSize(), prepared.size()) << c.name;
        EXPECT_EQ(usedDefault, c.usesDefaultTexture) << c.name;
    }
}

TEST_F(GpuProgramParametersTest, GroupsAndAppendingAfterEarlierBytes)
{
    GpuProgramParameters parameters;
    parameters.AddMatrixParam("_Mat", 0, 2, kShaderParamFloat, 4, 4, -1, nullptr);
    parameters.AddVectorParam("_Color", 1, 0, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddVectorParam("_Scale", 2, 3, kShaderParamFloat, 1, -1, nullptr);
    parameters.MakeReady();
    EXPECT_EQ(parameters.GetCounts().scalars, 1);
    EXPECT_EQ(parameters.GetCounts().vectors, 1);
    EXPECT_EQ(parameters.GetCounts().matrices, 1);
    // (3 x 4 + 4) + 20 + (2 x 64 + 4) + 4, no textures or buffers: + 8.
    EXPECT_EQ(parameters.GetValuesSize(), 16u + 20u + 132u + 4u + 8u);

    FakePropertySource source;
    dynamic_array<std::uint8_t> output(kMemTempAlloc);
    // Two bytes already in the output must survive, since PrepareValues appends. They also put the
    // block at an odd offset, which is why the header is read with memcpy and not through a word
    // pointer.
    output.push_back(0xAB);
    output.push_back(0xCD);
    parameters.PrepareValues(source, output, nullptr, nullptr);
    ASSERT_EQ(output.size(), 2 + parameters.GetValuesSize());
    EXPECT_EQ(output[0], 0xAB);
    EXPECT_EQ(output[1], 0xCD);
    std::uint32_t header = 0;
    std::memcpy(&header, output.data() + 2, 4);
    // The scalar array was added last but sorts to the front, so the first header shows its 3
    // elements at position 0.
    EXPECT_EQ(header, (3u << 16) | 0);
}

TEST_F(GpuProgramParametersTest, RecorderNotesSheetValuesAndDefaults)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Scale", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    parameters.AddVectorParam("_Color", 1, 0, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddVectorParam("_Time", 2, 0, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddVectorParam("_Dir", 3, 0, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddTextureParam("_MainTex", 0, 0, 2, nullptr);
    parameters.MakeReady();

    FakePropertySource source;
    // The location decides what the recorder notes as source: 0 for the local sheet, 1 for the
    // global sheet and -1 when no value was found.
    source.floats[1] = {{2}, PropertyLocation::GlobalSheet};
    source.vectors[2] = {{1, 1, 1, 1}, PropertyLocation::LocalSheet};
    source.vectors[70 | 0x40000000] = {{0, 1, 2, 3}, PropertyLocation::BuiltinBlock};

    PreparedValueRecorder recorder;
    bool usedDefault = false;
    const std::vector<std::uint8_t> prepared = Prepare(parameters, source, &usedDefault, &recorder);
    EXPECT_TRUE(usedDefault);

    // Scalar at 4; the vectors after it in the order they were added.
    const dynamic_array<PreparedValuePatch>& floats = recorder.patches[PreparedValueRecorder::kFloats];
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0].source, 1);
    EXPECT_EQ(floats[0].name, 1);
    EXPECT_EQ(floats[0].offset, 4u);
    EXPECT_EQ(floats[0].count, 1);

    // The built-in "_Time" is not noted; the missing "_Dir" is, as a default.
    const dynamic_array<PreparedValuePatch>& vectors = recorder.patches[PreparedValueRecorder::kVectors];
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0].source, 0);
    EXPECT_EQ(vectors[0].name, 2);
    // The scalar record takes bytes 0 to 7, so the first vector has its header at 8 and its data
    // at 12. Offsets point at the data and not at the header.
    EXPECT_EQ(vectors[0].offset, 12u);
    EXPECT_EQ(vectors[1].source, -1);
    EXPECT_EQ(vectors[1].name, 3);
    // The built-in vector leaves no patch but still takes up its 4 + 16 bytes, so this offset
    // comes to 52.
    EXPECT_EQ(vectors[1].offset, 12u + 16u + 4u + 16u + 4u);

    const dynamic_array<PreparedValuePatch>& textures = recorder.patches[PreparedValueRecorder::kTextures];
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].source, -1);
    EXPECT_EQ(textures[0].name, 8);
    EXPECT_EQ(prepared.size(), parameters.GetValuesSize());
}

TEST_F(GpuProgramParametersTest, FromSheetWritesOnlyWhatTheSheetHolds)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Scale", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    parameters.AddVectorParam("_Color", 1, 0, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddTextureParam("_MainTex", 0, 0, 2, nullptr);
    parameters.AddTextureParam("_BumpMap", 1, 1, 2, nullptr);
    parameters.AddBufferParam("_Data", 0, nullptr, 0, 0);
    parameters.AddBufferParam("_Absent", 1, nullptr, 0, 0);
    parameters.MakeReady();

    FakePropertySource sheet;
    sheet.vectors[2] = {{1, 2, 3, 4}};
    sheet.textures[9] = {31, PropertyLocation::LocalSheet};
    sheet.buffers[11] = {6, PropertyLocation::LocalSheet};

    dynamic_array<std::uint8_t> output(kMemTempAlloc);
    // Values the sheet lacks are left out and not replaced by defaults. The vector keeps position
    // 1 although nothing is written for position 0, so a reader has to go by the header and not by
    // the order of records. The texture count is 1, the number written and not the 2 declared, and
    // the one buffer likewise keeps its position 1.
    parameters.PrepareValuesFromSheet(sheet, output);
    const std::vector<std::uint32_t> expected = {(1u << 16) | 1, F(1), F(2), F(3), F(4), 0x0000FFFF,
                                                 1, 1, 1, 31, 1, 6, 0xFFFFFFFF};
    EXPECT_EQ(std::vector<std::uint8_t>(output.begin(), output.end()), Bytes(expected));
}

TEST_F(GpuProgramParametersTest, AddRulesBuiltinSlotsAndNamesList)
{
    GpuProgramParameters parameters;
    GpuProgramParameters::NameList names(kMemTempAlloc);
    const int perDraw = parameters.AddConstantBuffer("PerDraw", 256);
    // A built-in matrix goes to a slot of its own and not into the buffer's parameter list, which
    // is why that list has a single entry below.
    parameters.AddMatrixParam("glstate_matrix_mvp", 64, 0, kShaderParamFloat, 4, 4, perDraw, &names);
    parameters.AddValueParam("_Object2World", 7, 0, kShaderParamFloat, 4, 4, -1, 3, &names);
    parameters.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, perDraw, &names);
    parameters.AddVectorParam("_Time", 1, 0, kShaderParamFloat, 4, -1, &names);
    parameters.AddVectorParam("_NotRegistered", 2, 0, kShaderParamFloat, 4, -1, &names);
    parameters.AddTextureParam("_MainTex", 0, 0, 2, &names);
    parameters.AddTextureParam("white", 1, 1, 2, &names);
    parameters.AddBufferParam("_Data", 0, &names, 0, 0);

    const GpuProgramParameters::BuiltinMatrixSlot& mvp = parameters.GetBuiltinMatrixSlot(kBuiltinDrawMatrixMVP);
    EXPECT_EQ(mvp.m_Location, 64);
    EXPECT_EQ(mvp.m_RowCount, 4);
    EXPECT_EQ(mvp.m_ColumnCount, 4);
    // The key packs the buffer's name id, 14, into the low half and its size, 256, into the high
    // half. A matrix outside any buffer has key 0.
    EXPECT_EQ(mvp.m_ConstantBufferKey, 14u | (256u << 16));
    EXPECT_EQ(mvp.m_Flag, 0);
    const GpuProgramParameters::BuiltinMatrixSlot& objectToWorld =
        parameters.GetBuiltinMatrixSlot(kBuiltinDrawMatrixObjectToWorld);
    EXPECT_EQ(objectToWorld.m_Location, 7);
    EXPECT_EQ(objectToWorld.m_ConstantBufferKey, 0u);
    EXPECT_EQ(objectToWorld.m_Flag, 1);
    // This matrix was never added; a location of -1 marks an empty slot.
    EXPECT_EQ(parameters.GetBuiltinMatrixSlot(kBuiltinDrawMatrixMV).m_Location, -1);

    // Built-in matrices take no value record; "_Time" is one, with its id.
    ASSERT_EQ(parameters.GetValueParams().size(), 2u);
    EXPECT_EQ(parameters.GetValueParams()[0].m_Name, 70 | 0x40000000);
    // A name the resolver doesn't know still gets a record, with id -1, and the list of names
    // below holds that -1 too.
    EXPECT_EQ(parameters.GetValueParams()[1].m_Name, -1);
    ASSERT_EQ(parameters.GetConstantBuffers()[perDraw].m_Params.size(), 1u);
    EXPECT_EQ(parameters.GetConstantBuffers()[perDraw].m_Params[0].m_Name, 2);

    // Only user ids and -1 are collected.
    EXPECT_EQ(std::vector<std::int32_t>(names.begin(), names.end()), (std::vector<std::int32_t>{2, -1, 8, 10}));
}

TEST_F(GpuProgramParametersTest, ValueCacheHasOneQuietNaNPerComponent)
{
    GpuProgramParameters parameters;
    const int buffer = parameters.AddConstantBuffer("Globals", 64);
    parameters.AddMatrixParam("_Mat", 0, 0, kShaderParamFloat, 4, 4, buffer, nullptr);
    parameters.AddVectorParam("_Color", 0, 3, kShaderParamFloat, 4, -1, nullptr);
    parameters.AddVectorParam("_Scale", 1, 0, kShaderParamFloat, 1, -1, nullptr);
    // Called after the last parameter is added and before the cache is built, because the offsets
    // follow the sorted order.
    parameters.MakeReady();

    GpuProgramValueCache cache;
    parameters.BuildValueCache(cache);
    // Sorted loose list: "_Scale" (1 slot), "_Color" (3 x 4); then the buffer's matrix (16).
    EXPECT_EQ(std::vector<std::uint32_t>(cache.offsets.begin(), cache.offsets.end()),
              (std::vector<std::uint32_t>{0, 1, 13}));
    // 1 + 12 + 16 = 29 floats. An offset is the index of a parameter's first float, so the matrix
    // begins at 1 + 12 = 13.
    ASSERT_EQ(cache.values.size(), 29u);
    // Compared as bits, since a NaN is unequal to every float, itself included, and a plain
    // comparison of floats would fail.
    for (float value : cache.values)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x7FC00000u);
}

// Copies the bindings, because the pointer it is given need not stay valid after the call. Each
// call replaces the earlier contents, so the test sees just the last batch.
class TextureCapturingDevice : public GfxDeviceNull
{
public:
    void SetTextures(int programStage, int count, const GfxTextureBinding* bindings) override
    {
        stage = programStage;
        received.assign(bindings, bindings + count);
    }
    int stage = -1;
    std::vector<GfxTextureBinding> received;
};

TEST_F(GpuProgramParametersTest, PreparedTexturesReachTheDevice)
{
    GpuProgramParameters parameters;
    // Forty units, each with its sampler 100 higher, so that a mix-up of the two numbers or of the
    // order would show in the last binding.
    for (int unit = 0; unit < 40; ++unit)
        parameters.AddTextureParam("_MainTex", unit, unit + 100, 2, nullptr);
    parameters.MakeReady();
    FakePropertySource source;
    source.textures[8] = {42, PropertyLocation::LocalSheet};
    const std::vector<std::uint8_t> prepared = Prepare(parameters, source);

    TextureCapturingDevice device;
    const std::uint8_t* section = prepared.data() + 4;  // after the empty loose list
    const std::uint8_t* after = ApplyPreparedTextures(section, device, 2);
    // The returned pointer is where the next section begins: one count word plus 40 records of 12
    // bytes, 484 bytes in all.
    EXPECT_EQ(after, section + 4 + 40 * 12);
    EXPECT_EQ(device.stage, 2);
    // As a later call would overwrite an earlier one, finding 40 entries shows that one call
    // carried the whole set.
    ASSERT_EQ(device.received.size(), 40u);
    EXPECT_EQ(device.received[39].textureUnit, 39);
    EXPECT_EQ(device.received[39].samplerUnit, 139);
    EXPECT_EQ(device.received[39].texture, 42u);
}
} // namespace
