/*
 * Checks a property sheet by writing through its setters and reading back through the lookup
 * functions, which try the local sheet, then a global sheet, then the builtin values of the
 * installed device. The fixture supplies what those paths depend on: registered names, a null
 * device and a colour space the test can switch. Names become integer ids through the registry,
 * and sheets work only with those ids. Entries are grouped by kind, floats first, so the tests
 * keep three numbers apart: a position in the whole sheet, an index within a kind, and a byte
 * offset into the value buffer. Later tests cover the flat form, hashes, versions, the shared pass
 * context and the time parameters.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/GlobalTimeShaderParams.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The colour space source is installed as plain functions that carry no state, so the value they
// report lives here. It outlasts a test, which is why SetUp sets it again.
int s_ColorSpace = kGammaColorSpace;

bool TestColorSpace(int& outColorSpace)
{
    outColorSpace = s_ColorSpace;
    return true;
}

// Ignores its argument, so the linear tests do not depend on what the null device could do.
bool AnySupported(int)
{
    return true;
}

class ShaderPropertySheetTest : public testing::Test
{
protected:
    // The callbacks run first because ID() needs the name registry. They run again before each
    // test of the fixture, so a repeated call has to be harmless.
    void SetUp() override
    {
        RunInitCallbacks();
        SetColorSpace(kGammaColorSpace);
        SetGfxDevice(&m_Device);
    }
    // Runs before the fixture's members are destroyed, so the global device pointer is cleared
    // while m_Device still exists. Without it the pointer would dangle between tests.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetColorSpaceSource(nullptr, nullptr);
    }
    // Installs the source again on each call, since TearDown removes it. Values already in a sheet
    // are not touched; only later writes and reads see the new space.
    static void SetColorSpace(int colorSpace)
    {
        s_ColorSpace = colorSpace;
        SetColorSpaceSource(&TestColorSpace, &AnySupported);
    }
    // Looking up a name that is not yet registered registers it, so a test can use any new name
    // and get a valid id without further set-up.
    static std::int32_t ID(const char* name) { return ShaderPropertyID::Lookup(name); }
    // Returns the four floats as they lie in the buffer, with no conversion back to gamma. That is
    // the difference from GetVectorValue, and it lets a test see what a shader would be given.
    static Vector4f StoredVector(const ShaderPropertySheet& sheet, std::int32_t id)
    {
        const ShaderPropertyLookup lookup = LookupVectorProperty(&sheet, nullptr, id);
        const float* v = static_cast<const float*>(lookup.value);
        return {v[0], v[1], v[2], v[3]};
    }

    // Built anew for each test along with the fixture, so builtin values that one test writes into
    // its state cannot show up in the next.
    GfxDeviceNull m_Device;
    ShaderPropertySheet m_Sheet{kMemShader};
};

// Conversion happens on the way in: gamma 0.5 is stored as about 0.2140, while w, the alpha, stays
// exactly 0.5. GetVectorValue undoes it on the way out.
TEST_F(ShaderPropertySheetTest, ColoursAreStoredLinearAndReadBackInGamma)
{
    SetColorSpace(kLinearColorSpace);
    const std::int32_t color = ID("_Color");
    const int position = m_Sheet.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropFlagColor);
    const Vector4f stored = StoredVector(m_Sheet, color);
    EXPECT_NEAR(stored.x, 0.2140f, 1e-4f);
    EXPECT_NEAR(stored.z, 0.2140f, 1e-4f);
    EXPECT_EQ(stored.w, 0.5f);
    // SetVector returned a position in the whole sheet, but GetVectorValue counts from the first
    // vector, so the start of the vector range is subtracted.
    const Vector4f read = m_Sheet.GetVectorValue(position - m_Sheet.GetKindBegin(kShaderPropVector));
    EXPECT_NEAR(read.x, 0.5f, 1e-5f);
    EXPECT_EQ(read.w, 0.5f);

    // The descriptor decides: a later write without the flag still converts.
    const std::int32_t glow = ID("_Glow");
    m_Sheet.SetFloat(glow, kShaderPropFlagColor, 0.5f);
    // Passes no flag, yet 2.0 is stored as 2 to the power 2.2, about 4.595, because the entry was
    // created as a colour. Inputs above 1 are converted too, not clamped.
    m_Sheet.SetFloat(glow, 0, 2.0f);
    const float* value = static_cast<const float*>(LookupFloatProperty(&m_Sheet, nullptr, glow).value);
    EXPECT_NEAR(*value, std::pow(2.0f, 2.2f), 1e-4f);
    EXPECT_NEAR(m_Sheet.GetFloatValue(0), 2.0f, 1e-4f);

    SetColorSpace(kGammaColorSpace);
    // A new sheet is needed because the stored form is fixed at the time of the write. In gamma
    // the colour flag changes nothing, so 0.5 stays 0.5.
    ShaderPropertySheet gamma(kMemShader);
    gamma.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropFlagColor);
    EXPECT_EQ(StoredVector(gamma, color).x, 0.5f);
}

// Entries are ordered by kind but values are appended to the buffer in order of creation. A new
// float therefore moves the positions of the later kinds, while the offsets in their descriptors
// must stay valid. Code that keeps a position across a write of a new name would read another
// entry.
TEST_F(ShaderPropertySheetTest, AddingAFloatShiftsPositionsButNoOffsets)
{
    m_Sheet.SetVector(ID("_V"), Vector4f(1, 2, 3, 4), 0);
    m_Sheet.SetMatrix(ID("_M"), Matrix4x4f(), 0);
    m_Sheet.AddTexture(ID("_Tex"), nullptr);
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < m_Sheet.GetEntryCount(); ++i)
        offsets.push_back(m_Sheet.GetDescriptor(i) & kShaderPropOffsetMask);
    const int textureBegin = m_Sheet.GetKindBegin(kShaderPropTexture);

    // The first float takes position 0. What was at position i is now at i + 1, which is why the
    // loop below compares shifted descriptors with the offsets saved before.
    m_Sheet.SetFloat(ID("_F"), 0, 3.0f);
    EXPECT_EQ(m_Sheet.GetKindBegin(kShaderPropVector), 1);
    EXPECT_EQ(m_Sheet.GetKindBegin(kShaderPropTexture), textureBegin + 1);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(m_Sheet.GetDescriptor(int(i) + 1) & kShaderPropOffsetMask, offsets[i]);
    EXPECT_EQ(StoredVector(m_Sheet, ID("_V")).z, 3.0f);
}

// One id may name a float and a vector at once, and each is searched for only within its own kind.
// An absent entry gives -1, which cannot be confused with the valid offset 0.
TEST_F(ShaderPropertySheetTest, FloatAndVectorOffsetsAreFoundInTheirOwnKindOnly)
{
    const std::int32_t shared = ID("_Shared");
    EXPECT_EQ(m_Sheet.FindFloatOffset(shared), -1);
    EXPECT_EQ(m_Sheet.FindVectorOffset(shared), -1);
    // A vector of the id leaves the float range empty.
    m_Sheet.SetVector(shared, Vector4f(1, 2, 3, 4), 0);
    EXPECT_EQ(m_Sheet.FindFloatOffset(shared), -1);
    EXPECT_EQ(m_Sheet.FindVectorOffset(shared), 0);

    // Offsets are the values' places in the buffer, not positions.
    m_Sheet.SetFloat(ID("_First"), 0, 1.0f);
    m_Sheet.SetFloat(shared, 0, 2.0f);
    // The vector written first fills bytes 0 to 15, so the first float lands at 16 and the next at
    // 20, although floats come before vectors in position.
    EXPECT_EQ(m_Sheet.FindFloatOffset(ID("_First")), 16);
    EXPECT_EQ(m_Sheet.FindFloatOffset(shared), 20);
    EXPECT_EQ(m_Sheet.FindVectorOffset(shared), 0);
    EXPECT_EQ(m_Sheet.FindVectorOffset(ID("_First")), -1);
}

// Covers two limits: the largest element count a descriptor can record, and the size an array was
// given when first set. Both are reported and cut down rather than refused.
TEST_F(ShaderPropertySheetTest, ArraysWarnAndCap)
{
    std::vector<Vector4f> many(2000, Vector4f(1, 1, 1, 1));
    ScopedLogCapture capture;
    // Unlike SetVector, SetArray returns an index within the kind, so the start of the vectors is
    // added below to reach the descriptor.
    const int index = m_Sheet.SetArray(ID("_Many"), kShaderPropVector, many.data(), 16, 2000);
    EXPECT_TRUE(capture.Contains("Property (_Many) exceeds maximum allowed array size (2000). Cap to (1023)."));
    const int position = m_Sheet.GetKindBegin(kShaderPropVector) + index;
    EXPECT_EQ((m_Sheet.GetDescriptor(position) >> kShaderPropArraySizeShift) & kShaderPropArraySizeMask, 1023u);
    // Only the recorded count is capped. The buffer still grows by all 2000 vectors, 32000 bytes,
    // so the value size cannot be worked out from the descriptors' counts.
    EXPECT_EQ(m_Sheet.GetValueSize(), 2000u * 16u);

    capture.Clear();
    std::vector<Vector4f> four(4, Vector4f(0, 0, 0, 0));
    std::vector<Vector4f> ten(10, Vector4f(7, 7, 7, 7));
    const std::int32_t small = ID("_Small");
    m_Sheet.SetArray(small, kShaderPropVector, four.data(), 16, 4);
    const std::size_t sizeAfterFour = m_Sheet.GetValueSize();
    // A longer write into an existing array must not grow it, since the bytes after it may belong
    // to another entry. Four of the ten vectors are copied and the rest dropped.
    m_Sheet.SetArray(small, kShaderPropVector, ten.data(), 16, 10);
    EXPECT_TRUE(capture.Contains("Property (_Small) exceeds previous array size (10 vs 4). Cap to previous size."));
    EXPECT_EQ(m_Sheet.GetValueSize(), sizeAfterFour);
    const ShaderPropertyLookup lookup = LookupVectorProperty(&m_Sheet, nullptr, small);
    EXPECT_EQ(lookup.arraySize, 4);
    // Float 15 is the last component of the fourth vector, so a 7 here shows that the cut write
    // still filled the whole old array.
    EXPECT_EQ(static_cast<const float*>(lookup.value)[15], 7.0f);
    // An empty array is refused with -1, even for a name that already has an entry.
    EXPECT_EQ(m_Sheet.SetArray(small, kShaderPropVector, ten.data(), 16, 0), -1);
}

// A descriptor keeps the value's offset in a limited number of bits. A value that would start past
// the largest offset cannot be addressed, so it has to be turned away.
TEST_F(ShaderPropertySheetTest, ValuesPastOneMebibyteAreRefused)
{
    std::vector<float> block(kShaderPropMaxArraySize * 16, 0.0f);
    // Stops as soon as the buffer is longer than the largest offset, which means the next value
    // appended would start out of reach. Each round uses a new name, because writing an old one
    // would not grow the buffer.
    for (int i = 0; m_Sheet.GetValueSize() <= kShaderPropOffsetMask; ++i)
        m_Sheet.SetArray(ID(("_Fill" + std::to_string(i)).c_str()), kShaderPropMatrix, block.data(), 64,
                         kShaderPropMaxArraySize);
    const int count = m_Sheet.GetEntryCount();
    ScopedLogCapture capture;
    EXPECT_EQ(m_Sheet.SetFloat(ID("_TooFar"), 0, 1.0f), -1);
    // The refusal must come before anything is added. An entry without a reachable value would
    // make later lookups of the name succeed with wrong data.
    EXPECT_EQ(m_Sheet.GetEntryCount(), count);
    EXPECT_TRUE(capture.Contains("_TooFar"));
    EXPECT_EQ(LookupFloatProperty(&m_Sheet, nullptr, ID("_TooFar")).source, PropertyLocation::Missing);
}

// Adding a texture with a declaration also creates vectors that belong to it, found by the
// texture's name plus a suffix. The scale and offset setters write into the first of these.
TEST_F(ShaderPropertySheetTest, TexturesMakeCompanionsAndSnapScaleOffset)
{
    ShaderTextureDeclaration declaration;
    declaration.requiredDimension = kTexDim2D;
    declaration.defaultTextureName = "white";
    const std::int32_t mainTex = ID("_MainTex");
    m_Sheet.AddTexture(mainTex, &declaration);
    const ShaderTextureRecord* record = m_Sheet.FindTexture(mainTex);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->defaultName, ID("white"));
    // Counts from the first vector, not from the start of the sheet, so adding floats later does
    // not make it stale.
    EXPECT_EQ(record->scaleOffsetIndex, 0);
    const int stPosition = m_Sheet.GetKindBegin(kShaderPropVector);
    EXPECT_EQ(m_Sheet.GetName(stPosition), ID("_MainTex_ST"));
    EXPECT_NE(m_Sheet.GetDescriptor(stPosition) & kShaderPropCompanionBit, 0u);
    EXPECT_EQ(StoredVector(m_Sheet, ID("_MainTex_TexelSize")).w, 1.0f);

    // The first value is a few float steps above 1, so it does differ from 1 before the call. It
    // is stored as exactly 1, whereas 1.5 further down is kept as given.
    const float nearOne[2] = {1.0000005f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    m_Sheet.SetTextureScaleOffset(mainTex, nearOne, offset);
    EXPECT_EQ(StoredVector(m_Sheet, ID("_MainTex_ST")).x, 1.0f);
    const float wide[2] = {1.5f, 1.0f};
    m_Sheet.SetTextureScaleOffset(mainTex, wide, offset);
    EXPECT_EQ(StoredVector(m_Sheet, ID("_MainTex_ST")).x, 1.5f);
    // Component 3 is the last of the four floats, the second offset value. Only that one may
    // change: x keeps the 1.5 from the call before.
    m_Sheet.SetTextureScaleOffsetComponent(mainTex, 3, 0.25f);
    const Vector4f st = StoredVector(m_Sheet, ID("_MainTex_ST"));
    EXPECT_EQ(st.x, 1.5f);
    EXPECT_EQ(st.w, 0.25f);

    // A cube on a 2D property is reported and kept.
    ScopedLogCapture capture;
    m_Sheet.SetTextureIDAndDimension(mainTex, 42, kTexDimCube);
    EXPECT_TRUE(capture.Contains("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"));
    EXPECT_EQ(m_Sheet.FindTexture(mainTex)->entry.texture, 42u);
    EXPECT_EQ(m_Sheet.FindTexture(mainTex)->entry.dimension, kTexDimCube);
}

// A declared texture that has none assigned falls back to its default name. That name resolves
// only if it is a builtin texture, otherwise the search goes on to the global sheet.
TEST_F(ShaderPropertySheetTest, TextureLookupsFallBackThroughDefaultsAndTheBuiltinBlock)
{
    ShaderTextureDeclaration declaration{kTexDim2D, "white"};
    const std::int32_t mainTex = ID("_MainTex");
    m_Sheet.AddTexture(mainTex, &declaration);
    // Slot 0 is the one the name "white" refers to, so filling it gives the default something to
    // find.
    BuiltinTextureSlot& white = m_Device.GetState().builtins.textures[0];
    white.texture = 77;
    white.dimension = kTexDim2D;
    ShaderTextureLookup lookup = LookupTextureProperty(&m_Sheet, nullptr, mainTex, kTexDim2D);
    EXPECT_EQ(lookup.texture, 77u);
    EXPECT_EQ(lookup.source, PropertyLocation::BuiltinBlock);

    ShaderTextureDeclaration custom{kTexDim2D, "_NotBuiltinDefault"};
    m_Sheet.AddTexture(ID("_Detail"), &custom);
    lookup = LookupTextureProperty(&m_Sheet, nullptr, ID("_Detail"), kTexDim2D);
    // The entry exists in the local sheet, but with no texture assigned and a default that is not
    // builtin the result is still Missing, with texture 0.
    EXPECT_EQ(lookup.source, PropertyLocation::Missing);
    EXPECT_EQ(lookup.texture, 0u);

    ShaderPropertySheet global(kMemShader);
    global.SetTextureIDAndDimension(ID("_Detail"), 9, kTexDim2D);
    lookup = LookupTextureProperty(&m_Sheet, &global, ID("_Detail"), kTexDim2D);
    EXPECT_EQ(lookup.texture, 9u);
    EXPECT_EQ(lookup.source, PropertyLocation::GlobalSheet);
    // The global sheet has a 2D texture under this id. A lookup for a cube must not return it,
    // because the dimension is part of the match.
    EXPECT_EQ(LookupTextureProperty(&m_Sheet, &global, ID("_Detail"), kTexDimCube).source, PropertyLocation::Missing);
    // An id of -1 gives Missing for textures even when any dimension is accepted; the value
    // lookups report it as UnsetName instead.
    EXPECT_EQ(LookupTextureProperty(&m_Sheet, &global, -1, kTexDimAny).source, PropertyLocation::Missing);

    const GfxTextureBinding binding = MakeTextureBinding(*global.FindTexture(ID("_Detail")), 3, 5);
    EXPECT_EQ(binding.textureUnit, 3);
    EXPECT_EQ(binding.samplerUnit, 5);
    EXPECT_EQ(binding.texture, 9u);
}

// The local sheet wins over the global one, and the builtin block answers for builtin ids. The
// source field tells the caller which of them supplied the value.
TEST_F(ShaderPropertySheetTest, ValueLookupsReadLocalGlobalAndBuiltins)
{
    const std::int32_t tint = ID("_Tint");
    ShaderPropertySheet global(kMemShader);
    global.SetVector(tint, Vector4f(1, 2, 3, 4), 0);
    ShaderPropertyLookup lookup = LookupVectorProperty(&m_Sheet, &global, tint);
    EXPECT_EQ(lookup.source, PropertyLocation::GlobalSheet);
    m_Sheet.SetVector(tint, Vector4f(5, 6, 7, 8), 0);
    lookup = LookupVectorProperty(&m_Sheet, &global, tint);
    EXPECT_EQ(lookup.source, PropertyLocation::LocalSheet);
    EXPECT_EQ(static_cast<const float*>(lookup.value)[0], 5.0f);

    EXPECT_EQ(LookupVectorProperty(&m_Sheet, &global, -1).source, PropertyLocation::UnsetName);
    lookup = LookupMatrixProperty(&m_Sheet, &global, ID("_Nothing"));
    EXPECT_EQ(lookup.source, PropertyLocation::Missing);
    // A lookup that finds nothing still points at readable data. Element 5 is on the diagonal of a
    // 4x4 matrix, so the fallback has a 1 there, as an identity matrix does.
    EXPECT_EQ(static_cast<const float*>(lookup.value)[5], 1.0f);

    m_Device.GetState().builtins.vectors[0][0] = 0.75f;
    // The builtin is a vector, and asking for it as a float gives its first component, the 0.75
    // written above.
    lookup = LookupFloatProperty(&m_Sheet, &global, ID("orvan_LightColor0"));
    EXPECT_EQ(lookup.source, PropertyLocation::BuiltinBlock);
    EXPECT_EQ(*static_cast<const float*>(lookup.value), 0.75f);
    // This name shares its id with orvan_LightColor0, and the lookup reports the whole run of 8
    // vectors, not just the first.
    EXPECT_EQ(LookupVectorProperty(&m_Sheet, &global, ID("orvan_LightColor")).arraySize, 8);

    // Wraps the two sheets behind one lookup interface. The local value 5, 6, 7, 8 still hides the
    // global one, so element 1 is 6. A vector entry does not answer a buffer lookup.
    const ShaderPropertySheetSource source(&m_Sheet, &global);
    EXPECT_EQ(source.LookupVectors(tint).values[1], 6.0f);
    EXPECT_EQ(source.LookupBuffer(tint).location, PropertyLocation::Missing);
}

// The id search compares blocks of ids at a time: every position of ranges
// around the block sizes must be found, and never an id of a neighbouring kind.
TEST_F(ShaderPropertySheetTest, VectorLookupsFindEveryPositionOfTheirRange)
{
    const std::int32_t shared = ID("_SharedName");
    const std::int32_t globalOnly = ID("_GlobalOnly");
    ShaderPropertySheet global(kMemShader);
    // Global values are negative and the sheet's own vectors are not, so the sign of a result
    // shows which sheet it came from.
    global.SetVector(shared, Vector4f(-1, 0, 0, 0), 0);
    global.SetVector(globalOnly, Vector4f(-2, 0, 0, 0), 0);
    // The counts lie on both sides of multiples of 4 and 16, so whole blocks, leftovers and ranges
    // shorter than one block are all searched.
    for (const int count : {1, 3, 4, 5, 15, 16, 17, 33, 40})
    {
        SCOPED_TRACE(count);
        ShaderPropertySheet sheet(kMemShader);
        // Puts an entry with this id directly before the vector range, and the matrix added below
        // puts one directly after it. A search that runs over either end would find them.
        sheet.SetFloat(shared, 0, 99.0f);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < count; ++i)
        {
            ids.push_back(ID(("_Range" + std::to_string(i)).c_str()));
            sheet.SetVector(ids.back(), Vector4f(float(i), 0, 0, 0), 0);
        }
        sheet.SetMatrix(globalOnly, Matrix4x4f(), 0);
        for (int i = 0; i < count; ++i)
        {
            const ShaderPropertyLookup lookup = LookupVectorProperty(&sheet, &global, ids[i]);
            EXPECT_EQ(lookup.source, PropertyLocation::LocalSheet);
            EXPECT_EQ(lookup.index, i);
            EXPECT_EQ(static_cast<const float*>(lookup.value)[0], float(i));
        }
        // The float and the matrix of those names are not vectors.
        EXPECT_EQ(static_cast<const float*>(LookupVectorProperty(&sheet, &global, shared).value)[0], -1.0f);
        EXPECT_EQ(static_cast<const float*>(LookupVectorProperty(&sheet, &global, globalOnly).value)[0], -2.0f);
        EXPECT_EQ(LookupVectorProperty(&sheet, nullptr, shared).source, PropertyLocation::Missing);
        // Now the id is a vector as well. It is appended after the others, so its index equals
        // count, and the float of the same id has to keep its 99.
        sheet.SetVector(shared, Vector4f(7, 0, 0, 0), 0);
        const ShaderPropertyLookup last = LookupVectorProperty(&sheet, &global, shared);
        EXPECT_EQ(last.index, count);
        EXPECT_EQ(static_cast<const float*>(last.value)[0], 7.0f);
        EXPECT_EQ(*static_cast<const float*>(LookupFloatProperty(&sheet, &global, shared).value), 99.0f);
    }
}
// Large sheets find their entries through an index of ids: every entry of
// every kind must still be found at its position (an id may name entries of
// several kinds, and an appended repeat must not hide the first entry), also
// after a copy, after a flat round trip (which compares ids) and its copy
// written again, after a clear, and past the largest sheet the index holds.
TEST_F(ShaderPropertySheetTest, LargeSheetsFindEveryEntryOfEveryKind)
{
    // Expects id 1 + 7i to hold vector i, and for every third i also a float of -i. With i = 3
    // that is id 22, vector x 3 and float -3. The last check uses the next id in the series, which
    // was never added.
    const auto expectAll = [](const ShaderPropertySheet& sheet, int count, const char* what) {
        SCOPED_TRACE(what);
        for (int i = 0; i < count; ++i)
        {
            const std::int32_t id = 1 + i * 7;
            const ShaderPropertyLookup vector = LookupVectorProperty(&sheet, nullptr, id);
            ASSERT_EQ(vector.source, PropertyLocation::LocalSheet) << i;
            EXPECT_EQ(vector.index, i);
            EXPECT_EQ(static_cast<const float*>(vector.value)[0], float(i));
            const ShaderPropertyLookup number = LookupFloatProperty(&sheet, nullptr, id);
            if (i % 3 == 0)
                EXPECT_EQ(*static_cast<const float*>(number.value), -float(i));
            else
                EXPECT_EQ(number.source, PropertyLocation::Missing);
            EXPECT_EQ(LookupMatrixProperty(&sheet, nullptr, id).source, PropertyLocation::Missing);
        }
        EXPECT_EQ(LookupVectorProperty(&sheet, nullptr, 1 + count * 7).source, PropertyLocation::Missing);
    };
    for (const int count : {15, 16, 40, 300})
    {
        SCOPED_TRACE(count);
        ShaderPropertySheet sheet(kMemShader);
        for (int i = 0; i < count; ++i)
        {
            // Floats go before the vectors, moving every vector's position.
            if (i % 3 == 0)
                sheet.SetFloat(1 + i * 7, 0, -float(i));
            sheet.SetVector(1 + i * 7, Vector4f(float(i), 0, 0, 0), 0);
        }
        // The append flag adds a second entry for id 1 instead of overwriting the first. Lookups
        // must still return the first, whose x is 0 and not -5.
        sheet.SetVector(1, Vector4f(-5, 0, 0, 0), kShaderPropFlagAppend);
        expectAll(sheet, count, "made");

        ShaderPropertySheet copy(kMemShader, sheet);
        expectAll(copy, count, "copied");

        // The flat size is in bytes and is rounded up to whole 32-bit words: 41 bytes would need
        // 11 words. Using words also gives the block their alignment.
        std::vector<std::uint32_t> block((sheet.GetFlatSize() + 3) / 4);
        sheet.WriteFlat(block.data());
        ShaderPropertySheet flat(kMemShader);
        ASSERT_TRUE(flat.ReadFlat(block.data(), sheet.GetFlatSize()));
        expectAll(flat, count, "read flat");
        ShaderPropertySheet written(kMemShader, flat);
        // Id 2 is not in the 1 + 7i series, so both writes add entries. Writing to a copy of a
        // flat sheet must leave the entries it copied reachable.
        written.SetFloat(2, 0, 3.0f);
        written.SetVector(2, Vector4f(4, 0, 0, 0), 0);
        expectAll(written, count, "copied from flat and written");
        EXPECT_EQ(*static_cast<const float*>(LookupFloatProperty(&written, nullptr, 2).value), 3.0f);
        // After the vectors and the repeat of the first.
        EXPECT_EQ(LookupVectorProperty(&written, nullptr, 2).index, count + 1);

        // The same ids are used again after the clear. An index that kept old positions would
        // still find the float of id 1, which is checked to be gone.
        sheet.Clear(true);
        for (int i = 0; i < 20; ++i)
            sheet.SetVector(1 + i * 7, Vector4f(float(i), 0, 0, 0), 0);
        EXPECT_EQ(LookupVectorProperty(&sheet, nullptr, 1 + 19 * 7).index, 19);
        EXPECT_EQ(LookupFloatProperty(&sheet, nullptr, 1).source, PropertyLocation::Missing);
    }

    ShaderPropertySheet huge(kMemShader);
    constexpr int kHuge = 8300;
    for (int i = 0; i < kHuge; ++i)
        huge.SetVector(1 + i * 7, Vector4f(float(i), 0, 0, 0), 0);
    // Probes both ends and the entries around 8192, where the way of searching may change. Vector
    // i was added i-th, so its index is i.
    for (const int i : {0, 8190, 8191, 8192, kHuge - 1})
    {
        const ShaderPropertyLookup lookup = LookupVectorProperty(&huge, nullptr, 1 + i * 7);
        EXPECT_EQ(lookup.index, i);
        EXPECT_EQ(static_cast<const float*>(lookup.value)[0], float(i));
    }
}

// Writes a sheet to one block of memory and reads it into another sheet, which must then answer
// lookups with the same bytes, indices and hashes. Linear colour space is used so that the stored
// colour differs from the one passed in.
TEST_F(ShaderPropertySheetTest, FlatFormReproducesLookupsAndHashes)
{
    SetColorSpace(kLinearColorSpace);
    m_Sheet.SetFloat(ID("_Gloss"), 0, 0.25f);
    m_Sheet.SetVector(ID("_Color"), Vector4f(0.5f, 0.25f, 1.0f, 1.0f), kShaderPropFlagColor);
    float rows[16 * 2] = {};
    // Element 17 lies in the second matrix, so the 128-byte comparison below fails if only the
    // first matrix survives.
    rows[17] = 3.0f;
    m_Sheet.SetArray(ID("_Bones"), kShaderPropMatrix, rows, 64, 2);
    m_Sheet.AddTexture(ID("_MainTex"), nullptr);
    m_Sheet.SetTextureIDAndDimension(ID("_MainTex"), 12, kTexDim2D);
    // Must come before WriteFlat: the hashes of the sheet that is read back are compared without
    // calling ComputeHashes on it.
    m_Sheet.ComputeHashes();
    EXPECT_NE(m_Sheet.GetLayoutHash(), 0u);

    std::vector<std::uint32_t> block((m_Sheet.GetFlatSize() + 3) / 4);
    m_Sheet.WriteFlat(block.data());
    ShaderPropertySheet flat(kMemShader);
    ASSERT_TRUE(flat.ReadFlat(block.data(), m_Sheet.GetFlatSize()));
    EXPECT_EQ(flat.GetContentHash(), m_Sheet.GetContentHash());
    EXPECT_EQ(flat.GetLayoutHash(), m_Sheet.GetLayoutHash());
    // A copy of the flat sheet computes its hashes anew, which shows that the entries themselves,
    // and not just the carried hashes, came through.
    ShaderPropertySheet copy(kMemShader, flat);
    copy.ComputeHashes();
    EXPECT_EQ(copy.GetContentHash(), m_Sheet.GetContentHash());

    for (int i = 0; i < m_Sheet.GetEntryCount(); ++i)
    {
        const std::int32_t id = m_Sheet.GetName(i);
        EXPECT_EQ(flat.GetName(i), id);
        EXPECT_EQ(flat.GetDescriptor(i), m_Sheet.GetDescriptor(i));
    }
    // Compares the pointed-to bytes, since the two sheets hold their values in different memory.
    // The caller passes the size because a lookup gives only an element count.
    const auto same = [&](ShaderPropertyLookup a, ShaderPropertyLookup b, std::size_t bytes) {
        EXPECT_EQ(a.source, b.source);
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.arraySize, b.arraySize);
        EXPECT_EQ(std::memcmp(a.value, b.value, bytes), 0);
    };
    same(LookupFloatProperty(&m_Sheet, nullptr, ID("_Gloss")), LookupFloatProperty(&flat, nullptr, ID("_Gloss")), 4);
    same(LookupVectorProperty(&m_Sheet, nullptr, ID("_Color")), LookupVectorProperty(&flat, nullptr, ID("_Color")), 16);
    same(LookupMatrixProperty(&m_Sheet, nullptr, ID("_Bones")), LookupMatrixProperty(&flat, nullptr, ID("_Bones")),
         128);
    EXPECT_NEAR(flat.GetVectorValue(flat.Find(kShaderPropVector, ID("_Color")) - flat.GetKindBegin(kShaderPropVector)).y,
                0.25f, 1e-5f);
    const ShaderTextureLookup a = LookupTextureProperty(&m_Sheet, nullptr, ID("_MainTex"), kTexDim2D);
    const ShaderTextureLookup b = LookupTextureProperty(&flat, nullptr, ID("_MainTex"), kTexDim2D);
    EXPECT_EQ(a.texture, 12u);
    EXPECT_EQ(b.texture, a.texture);
    EXPECT_EQ(b.index, a.index);

    // A block shorter than it claims is refused.
    EXPECT_FALSE(flat.ReadFlat(block.data(), 40));
    // A refused block leaves the sheet empty, so the entries from the earlier successful read are
    // gone too.
    EXPECT_EQ(flat.GetEntryCount(), 0);
}

// The layout hash covers ids and descriptors, and the content hash continues from it over the
// values. Sheets that differ only in values therefore share a layout hash. An empty sheet has
// layout hash 0.
TEST_F(ShaderPropertySheetTest, HashesFollowTheLayoutAndValues)
{
    m_Sheet.ComputeHashes();
    EXPECT_EQ(m_Sheet.GetLayoutHash(), 0u);
    const std::int32_t id = ID("_Gloss");
    m_Sheet.SetFloat(id, 0, 1.0f);
    m_Sheet.ComputeHashes();
    const std::uint32_t descriptor = m_Sheet.GetDescriptor(0);
    // The hash of the ids is the seed for the hash of the descriptors, so the order of the two
    // steps matters. The content hash in turn is seeded with this result.
    const std::uint32_t expectedLayout = MurmurHash2A(&descriptor, 4, MurmurHash2A(&id, 4, 0x9747B28Cu));
    EXPECT_EQ(m_Sheet.GetLayoutHash(), expectedLayout);
    EXPECT_EQ(m_Sheet.GetContentHash(), MurmurHash2A(m_Sheet.GetValueAt(0), 4, expectedLayout));
    const std::uint32_t layout = m_Sheet.GetLayoutHash();
    const std::uint32_t content = m_Sheet.GetContentHash();
    // Overwrites the value in place, so id, offset and flags stay as they were and only the
    // content hash may move.
    m_Sheet.SetFloat(id, 0, 2.0f);
    m_Sheet.ComputeHashes();
    EXPECT_EQ(m_Sheet.GetLayoutHash(), layout);
    EXPECT_NE(m_Sheet.GetContentHash(), content);
}

// The global context exists only between the create and destroy calls; after the latter the getter
// returns null.
TEST_F(ShaderPropertySheetTest, GlobalContextCopiesEverything)
{
    CreateGlobalShaderPassContext();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->setPassStencilState);
    EXPECT_FALSE(context->jobifiedRendering);
    ShaderPassContext other(kMemShader);
    // Sets each field to something the new global context does not hold, so a field left out by
    // CopyFrom would show in the checks.
    other.renderLoopWord = 5;
    other.keywords.Enable(3);
    other.properties.SetFloat(ID("_Gloss"), 0, 1.0f);
    other.setPassStencilState = false;
    context->CopyFrom(other);
    EXPECT_EQ(context->renderLoopWord, 5u);
    EXPECT_TRUE(context->keywords.IsEnabled(3));
    EXPECT_TRUE(context->properties.HasProperty(ID("_Gloss")));
    EXPECT_FALSE(context->setPassStencilState);
    DestroyGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
}

// Passes no sheets, so a builtin name can only be answered from the state of the device that SetUp
// installed.
Vector4f Builtin(GfxDevice& device, const char* name)
{
    const ShaderPropertyLookup lookup = LookupVectorProperty(nullptr, nullptr, ShaderPropertyID::Lookup(name));
    (void)device;
    const float* v = static_cast<const float*>(lookup.value);
    return {v[0], v[1], v[2], v[3]};
}

// The time vectors hold fixed multiples of the time t: for t = 4, _Time is t/20, t, 2t and 3t. The
// colour space constants are written by the same call.
TEST_F(ShaderPropertySheetTest, TimeAndColourSpaceParameters)
{
    SetGlobalTimeShaderParams(4.0f);
    Vector4f time = Builtin(m_Device, "_Time");
    EXPECT_FLOAT_EQ(time.x, 0.2f);
    EXPECT_EQ(time.y, 4.0f);
    EXPECT_EQ(time.z, 8.0f);
    EXPECT_EQ(time.w, 12.0f);
    // The time is wrapped at pi: 4 is reduced to about 0.858.
    EXPECT_FLOAT_EQ(Builtin(m_Device, "_PiTime").x, 4.0f - 3.1415927f);
    EXPECT_FLOAT_EQ(Builtin(m_Device, "_SinTime").w, std::sin(4.0f));
    // No time manager: the deltas are 0 and clamp to the lower bound.
    Vector4f delta = Builtin(m_Device, "orvan_DeltaTime");
    EXPECT_EQ(delta.x, 0.005f);
    // The second component is the reciprocal of the clamped delta, 1 / 0.005 = 200. The lower
    // bound thus also keeps a delta of 0 from causing a division by zero.
    EXPECT_FLOAT_EQ(delta.y, 200.0f);
    EXPECT_EQ(Builtin(m_Device, "orvan_ColorSpaceGrey").x, 0.5f);
    EXPECT_EQ(Builtin(m_Device, "orvan_ColorSpaceLuminance").y, 0.707f);

    SetColorSpace(kLinearColorSpace);
    // Switching the space alone does not change the builtin values. They are written together with
    // the time, so the call has to be repeated.
    SetGlobalTimeShaderParams(4.0f);
    EXPECT_EQ(Builtin(m_Device, "orvan_ColorSpaceGrey").x, 0.21404114f);
    EXPECT_EQ(Builtin(m_Device, "orvan_ColorSpaceDouble").x, 4.594794f);
    const Vector4f dielectric = Builtin(m_Device, "orvan_ColorSpaceDielectricSpec");
    EXPECT_EQ(dielectric.x, 0.039999984f);
    EXPECT_EQ(dielectric.w, 1.0f - 0.039999984f);
    EXPECT_EQ(Builtin(m_Device, "orvan_ColorSpaceLuminance").w, 1.0f);

    // The delta of 1.0 is clamped to the upper bound 0.2, whose reciprocal is 5, while 0.1 passes
    // through unchanged. The colour space comes from the argument, so grey is 0.5 again although
    // the installed source still says linear.
    WriteTimeShaderParams(m_Device.GetState().builtins, 4.0f, 1.0f, 0.1f, kGammaColorSpace);
    delta = Builtin(m_Device, "orvan_DeltaTime");
    EXPECT_EQ(delta.x, 0.2f);
    EXPECT_FLOAT_EQ(delta.y, 5.0f);
    EXPECT_EQ(delta.z, 0.1f);
    EXPECT_EQ(Builtin(m_Device, "orvan_ColorSpaceGrey").x, 0.5f);
}
} // namespace

// A version identifies one state of one sheet, so a cache can compare versions instead of
// contents. That works only if each modifying call moves it and two sheets never hold the same
// one.
TEST_F(ShaderPropertySheetTest, EveryChangeMovesTheVersionAndNoTwoSheetsShareOne)
{
    const std::int32_t f = ID("_F"), v = ID("_V"), m = ID("_M"), a = ID("_A"), tex = ID("_Tex");
    ShaderPropertySheet other(kMemShader);
    // Gives the copying calls in the table a texture entry to copy from.
    other.AddTexture(tex, nullptr);
    // The table's functions capture this by reference. The loop fills it from the current sheet
    // before the change runs, so ReadFlat gets a valid block.
    std::vector<std::uint8_t> flat;
    const float scale[2] = {2.0f, 2.0f}, offset[2] = {0.5f, 0.5f};
    ShaderTextureInfo info;
    info.texture = 7;
    info.dimension = kTexDim2D;
    // Pairs one modifying call with a name that is printed when a check on it fails. A new
    // modifying method needs a row in the table below to be covered.
    struct Change
    {
        const char* name;
        std::function<void(ShaderPropertySheet&)> apply;
    };
    // Each on a sheet that already holds every entry, so that writes into
    // existing values count as well as appended ones.
    const Change changes[] = {
        {"SetFloat", [&](ShaderPropertySheet& s) { s.SetFloat(f, 0, 2.0f); }},
        {"SetVector", [&](ShaderPropertySheet& s) { s.SetVector(v, Vector4f(2, 2, 2, 2), 0); }},
        {"SetVectorComponent", [&](ShaderPropertySheet& s) { s.SetVectorComponent(v, 1, Vector4f(), 0, 3.0f); }},
        {"SetMatrix", [&](ShaderPropertySheet& s) { s.SetMatrix(m, Matrix4x4f(), 0); }},
        {"SetArray", [&](ShaderPropertySheet& s) { s.SetArray(a, kShaderPropFloat, nullptr, 4, 3); }},
        {"SetTextureScaleOffset", [&](ShaderPropertySheet& s) { s.SetTextureScaleOffset(tex, scale, offset); }},
        {"SetTextureScaleOffsetComponent",
         [&](ShaderPropertySheet& s) { s.SetTextureScaleOffsetComponent(tex, 2, 0.75f); }},
        {"SetTextureInfo", [&](ShaderPropertySheet& s) { s.SetTextureInfo(tex, &info); }},
        {"SetTextureFromID", [&](ShaderPropertySheet& s) { s.SetTextureFromID(tex, 8, 4, 4, 0.25f, 0.25f); }},
        {"SetTextureIDAndDimension", [&](ShaderPropertySheet& s) { s.SetTextureIDAndDimension(tex, 9, kTexDim2D); }},
        {"SetTextureRecord", [&](ShaderPropertySheet& s) { s.SetTextureRecord(tex, *other.FindTexture(tex)); }},
        {"AddTexture", [&](ShaderPropertySheet& s) { s.AddTexture(ID("_Added"), nullptr); }},
        {"CopyTextureProperty", [&](ShaderPropertySheet& s) { s.CopyTextureProperty(tex, other); }},
        {"CopyFrom", [&](ShaderPropertySheet& s) { s.CopyFrom(other); }},
        {"Clear", [&](ShaderPropertySheet& s) { s.Clear(true); }},
        {"ReadFlat", [&](ShaderPropertySheet& s) { s.ReadFlat(flat.data(), flat.size()); }},
    };
    for (const Change& change : changes)
    {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetFloat(f, 0, 1.0f);
        sheet.SetVector(v, Vector4f(1, 1, 1, 1), 0);
        sheet.SetMatrix(m, Matrix4x4f(), 0);
        sheet.SetArray(a, kShaderPropFloat, nullptr, 4, 3);
        sheet.AddTexture(tex, nullptr);
        flat.assign(sheet.GetFlatSize(), 0);
        sheet.WriteFlat(flat.data());
        // Taken after the set-up writes, since those move the version as well. The reads that
        // follow must not, or cached results would be dropped for nothing.
        const std::uint64_t before = sheet.GetVersion();
        // Reads leave it.
        sheet.FindTexture(tex);
        sheet.GetVectorValue(0);
        LookupVectorProperty(&sheet, nullptr, v);
        EXPECT_EQ(before, sheet.GetVersion()) << change.name;
        // Some rows write what is already there, as ReadFlat does with the sheet's own bytes. The
        // version must move even then, because it counts writes and does not compare values.
        change.apply(sheet);
        EXPECT_NE(before, sheet.GetVersion()) << change.name;
        // No sheet made afterwards shares it.
        EXPECT_NE(sheet.GetVersion(), ShaderPropertySheet(kMemShader).GetVersion()) << change.name;
    }
}
