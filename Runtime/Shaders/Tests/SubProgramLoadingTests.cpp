// Sub-programs loaded from parsed records and from the binary records of a
// shader's sub-program blob: fall-backs to the inline code, texture samplers,
// constant buffers with their size checks and bind points, programs of a
// stage.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/SubProgramLoading.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes the binary record format.
class RecordWriter
{
public:
    // Appends the value as four bytes, least significant first, whatever the byte order of the
    // machine: 0x0C02CD60 is stored as 60 CD 02 0C.
    void Word(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    }
    // The length word counts the text alone, not the zero bytes that follow. Padding runs until
    // the whole record is a multiple of four long, so the next word starts aligned: "blob code"
    // takes 4 bytes of length, 9 of text and 3 of padding.
    void String(const std::string& text)
    {
        Word(std::uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
};

// The entries stand for the shader's blob; a record's m_BlobIndex selects one by position.
struct Blob
{
    std::vector<std::vector<std::uint8_t>> entries;
};
// The blob hook captures nothing, so it finds the running test's entries through this pointer. It
// is set at the end of SetUp and cleared first in TearDown, and the hook answers false while it is
// null.
Blob* s_Blob = nullptr;

// A record of one texture binding and one constant buffer of the given name
// and size with one vector, and the bindings given.
std::vector<std::uint8_t> MakeRecord(std::uint32_t textureExtra, const std::string& buffer, std::uint32_t size,
                                     const std::vector<std::pair<std::string, int>>& bufferBindings)
{
    // The format has no field tags, so the reader depends on this exact order of words and
    // strings; a word added or left out shifts everything after it.
    RecordWriter w;
    w.Word(0x0C02CD60);
    w.Word(4);
    w.Word(0);
    w.Word(0);
    w.Word(0);
    w.Word(0);              // keywords
    w.String("blob code");  // code
    w.Word(0);              // source mask
    w.Word(0);              // channel pairs
    // Two blocks are written, but the first has neither a size nor vectors, and the tests expect a
    // single constant buffer: the second.
    w.Word(2);              // blocks
    w.String("");
    w.Word(0);
    w.Word(0);
    w.String(buffer);
    w.Word(size);
    w.Word(1);
    w.String("_Tint");
    for (std::uint32_t word : {0u, 1u, 4u, 0u, 0u, 0u})
        w.Word(word);
    // The count covers the texture and every buffer binding, so it has to follow the size of the
    // list given. The word after each name tells the kinds apart: 0 for the texture, 1 for a
    // buffer.
    w.Word(std::uint32_t(1 + bufferBindings.size()));
    w.String("_MainTex");
    w.Word(0);
    w.Word(0);
    w.Word(textureExtra);
    for (const auto& [name, index] : bufferBindings)
    {
        w.String(name);
        w.Word(1);
        w.Word(std::uint32_t(index));
        w.Word(0);
    }
    return w.bytes;
}

// Runs the loader against a recording device and an in-memory blob. The device, the graphics level
// and the asset hooks are global state, so TearDown puts each back or clears it; otherwise later
// tests would see this fixture's values.
class SubProgramLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        SetGfxDevice(&m_Device);
        // The records are OpenGL ES 3 programs.
        m_SavedLevel = GetGraphicsCaps().gles.level;
        GetGraphicsCaps().gles.level = 2;
        ShaderAssetHooks hooks;
        hooks.getSubProgramBlobEntry = [](Shader*, int index, const std::uint8_t*& begin, const std::uint8_t*& end) {
            // Returning false is how a test presents a missing entry. An entry that exists but is
            // empty or damaged still returns true and leaves the decision to the loader.
            if (s_Blob == nullptr || index < 0 || index >= int(s_Blob->entries.size()))
                return false;
            begin = s_Blob->entries[std::size_t(index)].data();
            end = begin + s_Blob->entries[std::size_t(index)].size();
            return true;
        };
        hooks.getShaderName = [](Shader*) { return "Test/Blob"; };
        SetShaderAssetHooks(hooks);
        s_Blob = &m_Blob;
    }
    void TearDown() override
    {
        s_Blob = nullptr;
        SetShaderAssetHooks(ShaderAssetHooks{});
        GetGraphicsCaps().gles.level = m_SavedLevel;
        SetGfxDevice(nullptr);
    }

    // Both hooks ignore their Shader argument, so the blob's address serves merely as a non-null
    // handle. It does not point at a Shader and must not be dereferenced as one.
    Shader* TheShader() { return reinterpret_cast<Shader*>(&m_Blob); }

    ProgramRecordingDevice m_Device;
    int m_SavedLevel = 0;
    Blob m_Blob;
    ScopedLogCapture m_Log;
};
} // namespace

TEST_F(SubProgramLoadingTest, AMissingOrDamagedBlobEntryFallsBackToTheInlineCode)
{
    // With three entries, index 3 is one past the end and counts as missing. Entry 0 exists but
    // holds three bytes, fewer than a single word of the format, so it counts as damaged. Each
    // path has its own log message but the same result, the inline code.
    m_Blob.entries = {{1, 2, 3}, {}, {}};
    ParserSubProgram record;
    const char inlineCode[] = "inline";
    // The end pointer leaves out the literal's closing zero, which is why a code size of 6 is
    // expected below.
    record.m_Code.assign(inlineCode, inlineCode + 6);
    record.m_BlobIndex = 3;
    Quillmark::SubProgram* missing = LoadSubProgramFromBlob(record, nullptr, TheShader());
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(6u, missing->GetCodeSize());
    EXPECT_TRUE(m_Log.Contains("Failed to find expected binary shader data in 'Test/Blob'."));
    // Position 0 of the vertex input is fed by the vertex position.
    EXPECT_EQ(0, missing->GetChannels().GetSourceChannel(0));
    Quillmark::DeleteShaderRecord(missing);

    record.m_BlobIndex = 0;
    Quillmark::SubProgram* damaged = LoadSubProgramFromBlob(record, nullptr, TheShader());
    ASSERT_NE(nullptr, damaged);
    EXPECT_EQ(6u, damaged->GetCodeSize());
    EXPECT_TRUE(m_Log.Contains("Failed to load GpuProgram from binary shader data in 'Test/Blob'."));
    Quillmark::DeleteShaderRecord(damaged);
}

TEST_F(SubProgramLoadingTest, BlobRecordsGiveSamplersConstantBuffersAndTheirChecks)
{
    struct Case
    {
        const char* name;
        // Two numbers share this word: the low byte is the dimension and the signed remainder is
        // the sampler. 0x302 gives dimension 2 and sampler 3, while 0xFFFFFF02 gives dimension 2
        // and sampler -1, meaning none.
        std::uint32_t textureExtra;
        const char* buffer;
        std::uint32_t size;
        std::vector<std::pair<std::string, int>> bindings;
        int sampler;
        // Sizes round up to a multiple of 16: 40 becomes 48, 1080 becomes 1088 and 1100 becomes
        // 1104. The stereo warning goes by the rounded size, so 1080 passes and 1100 warns.
        int roundedSize;
        // Binding names are matched with their case, so "globals" leaves the buffer "Globals"
        // unbound although the buffer itself is still made.
        bool unbound;
        bool warns;
    } cases[] = {
        {"sampler 3", 0x00000302, "Globals", 40, {{"Globals", 1}}, 3, 48, false, false},
        {"no sampler", 0xFFFFFF02, "Globals", 16, {{"Globals", 1}, {"Globals", 2}}, -1, 16, false, false},
        {"stereo globals 1080", 0x302, "OrvanStereoGlobals", 1080, {{"OrvanStereoGlobals", 0}}, 3, 1088, false, false},
        {"stereo globals 1100", 0x302, "OrvanStereoGlobals", 1100, {{"OrvanStereoGlobals", 0}}, 3, 1104, false, true},
        {"binding in another case", 0x302, "Globals", 16, {{"globals", 4}}, 3, 16, true, false},
    };
    for (const Case& c : cases)
    {
        // The log and the device's list gather across iterations; without clearing them a warning
        // or buffer of one case would be counted in the next.
        m_Log.Clear();
        m_Device.constantBuffers.clear();
        m_Blob.entries = {MakeRecord(c.textureExtra, c.buffer, c.size, c.bindings)};
        ParserSubProgram record;
        record.m_BlobIndex = 0;
        dynamic_array<std::int32_t> ids;
        Quillmark::SubProgram* subProgram = LoadSubProgramFromBlob(record, &ids, TheShader());
        ASSERT_NE(nullptr, subProgram) << c.name;
        // Nine is the length of "blob code". The record has no inline code here, so this size
        // shows that the blob's text was used.
        EXPECT_EQ(9u, subProgram->GetCodeSize()) << c.name;
        const GpuProgramParameters& parameters = subProgram->GetParameters();
        ASSERT_EQ(1u, parameters.GetTextureParams().size()) << c.name;
        EXPECT_EQ(c.sampler, parameters.GetTextureParams()[0].m_SamplerLocation) << c.name;
        EXPECT_EQ(2, parameters.GetTextureParams()[0].m_Dimension) << c.name;
        ASSERT_EQ(1u, parameters.GetConstantBuffers().size()) << c.name;
        EXPECT_EQ(c.roundedSize, parameters.GetConstantBuffers()[0].m_Size) << c.name;
        EXPECT_EQ(c.unbound, parameters.GetConstantBuffers()[0].m_Unbound) << c.name;
        EXPECT_EQ(1u, parameters.GetConstantBuffers()[0].m_Params.size()) << c.name;
        // The device makes the buffer under its name's id and rounded size.
        const std::vector<std::pair<int, int>> made = {{parameters.GetConstantBuffers()[0].m_Name, c.roundedSize}};
        EXPECT_EQ(made, m_Device.constantBuffers) << c.name;
        EXPECT_EQ(c.warns, m_Log.Contains("Expected size of OrvanStereoGlobals constant buffer is 1088, but found "
                                          "1104 in shader 'Test/Blob'. Stereo rendering may not work."))
            << c.name;
        // The user properties read reach the pass's list.
        EXPECT_EQ(2u, ids.size()) << c.name;
        Quillmark::DeleteShaderRecord(subProgram);
    }
}

// The refused variant comes first in the list, so the test shows that loading goes on past it. Its
// keywords, 41, end up in the unsupported list, and the one variant kept is the one with keyword
// 40.
TEST_F(SubProgramLoadingTest, AnUnsupportedFirstVariantStillYieldsAProgram)
{
    ParserSubProgramList list;
    for (const char* code : {"refused", "fine"})
    {
        auto record = std::make_unique<ParserSubProgram>();
        record->m_Code.assign(code, code + std::strlen(code));
        record->m_KeywordSet = Keys({std::strcmp(code, "fine") == 0 ? 40 : 41});
        list.push_back(std::move(record));
    }
    Quillmark::Program* program = BuildProgram(list, 1, 7, nullptr, nullptr);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(7, program->GetGpuProgramID());
    EXPECT_TRUE(program->HasVariants());
    ASSERT_EQ(1, program->GetVariantCount());
    EXPECT_EQ(Keys({40}), program->GetVariant(0)->GetKeywords());
    const ShaderKeywordSetList& unsupported = program->GetUnsupportedList();
    EXPECT_TRUE(ContainsKeywordSet(unsupported, Keys({41})));
    // The reference taken above belongs to the program's list, so it is not read again after this
    // call.
    program->ReleaseUnsupportedList();
    program->Release(kMemShader);
}
