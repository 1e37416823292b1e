// The shader baker: sub-program records read back as written, the demo
// shader sources baked and built into Shader objects, their Metal programs
// compiled and held against their constant-buffer records, and, over the real
// driver, a baked shader found by name drawing its colour (and a broken one
// drawing the error shader's magenta), a material's colour in both colour
// spaces, and a mesh of three submeshes drawn under a world matrix.

#include "Tools/ShaderBaker/ShaderBaker.h"

#include "Platform/Metal/MetalStates.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/Shaders/Tests/ShadersOnMesaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Opened in binary so that the bytes reach the baker as they are on disk, with no line-end
// translation. A file that cannot be opened gives an empty string and no error here.
std::string ReadSource(const char* file)
{
    std::ifstream in(std::string(ORVAN_SHADER_SOURCES) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Shared between a test, which sets it after baking the error shader, and FindErrorShader, which
// hands it out. It does not own the shader: the ShaderObjects destructor puts it back to null so
// that it cannot point at an object of a stopped object model.
Shader* s_ErrorShader = nullptr;
// Installed as the built-in shader finder. It answers a single file name and gives null for any
// other, and also null for that name while s_ErrorShader is unset, so a test that relies on the
// fallback has to bake the error shader first. The name must not be null, as it goes straight into
// a std::string.
Shader* FindErrorShader(const char* name)
{
    return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShader : nullptr;
}

// The engine's classes with the shader asset, the script mapper in its slot
// and built-in shaders from the test.
class ShaderObjects
{
public:
    // The object model has to run before ProduceObject can make the mapper, and the mapper must
    // exist before it goes into the manager slot. The finder can be installed while s_ErrorShader
    // is still null because it reads the pointer at each call.
    ShaderObjects()
    {
        StartObjectModel(nullptr, CoreClasses::Engine, ShaderClasses::Engine);
        InstallShaderAssetHooks();
        mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, mapper);
        SetBuiltinShaderFinder(&FindErrorShader);
    }
    // Takes down what the constructor set up. The manager slot is emptied before the object model
    // stops, so the global slot never names a mapper from a model that is gone; the finder and
    // s_ErrorShader are cleared so that the next test starts without this one's shader.
    ~ShaderObjects()
    {
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        StopObjectModel();
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        s_ErrorShader = nullptr;
    }

    // Takes a source file through baking, storing, loading and registration, so that the result
    // can be found by name through the mapper. A refused source gives null, with the reason in
    // *error when the caller passed one, and then no Shader object is made. A non-null result says
    // just that baking worked; whether the device can run the shader is for IsSupported to tell.
    Shader* Bake(const char* file, std::string* error = nullptr)
    {
        BakedShader baked;
        std::string reason;
        if (!BakeShaderSource(ReadSource(file), baked, &reason))
        {
            if (error != nullptr)
                *error = reason;
            return nullptr;
        }
        auto* shader = ProduceObject<Shader>();
        // The baked source and blob go in before FinishLoad, because that is the step that builds
        // the runtime shader from them. Registration comes last since it uses the parsed name.
        StoreBakedShader(baked, *shader);
        shader->FinishLoad(AwakeFromLoadMode::Default);
        mapper->AddShader(shader, shader->GetParsedName());
        return shader;
    }

    // Set once in the constructor and not deleted by this class; usable as long as the
    // ShaderObjects lives. Tests call FindShader on it directly.
    ScriptMapper* mapper;
};

// The graphics caps are one global that tests overwrite, for instance with a GLES level and
// platform tags. The fixture copies them before each test and puts the copy back afterwards, so no
// test sees another's settings.
class ShaderBakerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    GraphicsCaps m_SavedCaps;
};
} // namespace

// Writes one record holding every kind of parameter used below and compares what comes back field
// by field. Most values differ from their neighbours, so two fields swapped by the writer or the
// reader would show up.
TEST_F(ShaderBakerTest, RecordsReadBackAsTheyWereWritten)
{
    GpuProgramData record;
    record.m_ProgramType = kGpuProgramTypeGLES3;
    const std::string code = "void main() {}";
    // Copies the 14 characters of the code without a terminating zero; the comparison further down
    // expects exactly that length back.
    record.m_Code.assign(reinterpret_cast<const std::uint8_t*>(code.data()),
                         reinterpret_cast<const std::uint8_t*>(code.data()) + code.size());
    SetKeywordsFromString("BAKE_A BAKE_B", record.m_KeywordSet);
    ASSERT_TRUE(record.m_Channels.Bind(0, 0));
    // Source channel 3 feeds target 4. The two numbers differ on purpose of the check on
    // m_SourceMap[4], which would fail if source and target changed places.
    ASSERT_TRUE(record.m_Channels.Bind(3, 4));
    // The order of these calls decides where a parameter lands. Those added before
    // AddConstantBuffer stay in the record's own lists, those added after it go into the buffer
    // just opened. That is why the checks expect one vector parameter in the record and another
    // one, at 64, in "Globals".
    record.AddVectorParam("_Loose", 0, 0, 0, 4);
    // Byte index 16 and array size 2, in that argument order; both are checked after the read.
    record.AddMatrixParam("_LooseMatrix", 16, 2, 0, 4);
    record.AddConstantBuffer("Globals", 96);
    record.AddVectorParam("_Tint", 64, 0, 3, 3);
    record.AddMatrixParam("_M", 0, 0, 0, 4);
    record.AddTextureParam("_MainTex", 0, 3, 2);
    // A sampler index of -1 has to survive the trip as a signed number, so a writer that narrowed
    // it to an unsigned field would be caught here.
    record.AddTextureParam("_Lone", 1, -1, 3);
    record.AddConstantBufferBinding("Globals", 2);
    record.AddBufferParam("_Data", 5);

    const std::vector<std::uint8_t> bytes = WriteSubProgramRecord(record);
    // The type can be had from the front of the raw bytes without building a GpuProgramData; the
    // Metal test below uses this to skip records it does not want.
    EXPECT_EQ(kGpuProgramTypeGLES3, PeekGpuProgramType(bytes.data(), bytes.data() + bytes.size()));
    std::unique_ptr<GpuProgramData> read = ReadGpuProgramData(bytes.data(), bytes.data() + bytes.size());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(record.m_KeywordSet, read->m_KeywordSet);
    EXPECT_EQ(code, std::string(read->m_Code.begin(), read->m_Code.end()));
    EXPECT_EQ(record.m_Channels.m_TargetMask, read->m_Channels.m_TargetMask);
    EXPECT_EQ(record.m_Channels.m_SourceMask, read->m_Channels.m_SourceMask);
    // The map is indexed by target and holds the source, so slot 4 must hold 3.
    EXPECT_EQ(3, read->m_Channels.m_SourceMap[4]);
    ASSERT_EQ(1u, read->m_VectorParams.size());
    ASSERT_EQ(1u, read->m_MatrixParams.size());
    EXPECT_EQ(2, read->m_MatrixParams[0].m_ArraySize);
    EXPECT_EQ(16, read->m_MatrixParams[0].m_Index);
    ASSERT_EQ(1u, read->m_ConstantBuffers.size());
    const GpuConstantBuffer& buffer = read->m_ConstantBuffers[0];
    EXPECT_EQ("Globals", std::string(buffer.m_Name.c_str()));
    EXPECT_EQ(96, buffer.m_Size);
    ASSERT_EQ(1u, buffer.m_VectorParams.size());
    EXPECT_EQ(64, buffer.m_VectorParams[0].m_Index);
    EXPECT_EQ(3, buffer.m_VectorParams[0].m_ValueType);
    EXPECT_EQ(3, buffer.m_VectorParams[0].m_ColumnCount);
    ASSERT_EQ(2u, read->m_TextureParams.size());
    EXPECT_EQ(3, read->m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(2, read->m_TextureParams[0].m_Dimension);
    EXPECT_EQ(-1, read->m_TextureParams[1].m_SamplerIndex);
    EXPECT_EQ(3, read->m_TextureParams[1].m_Dimension);
    ASSERT_EQ(1u, read->m_ConstantBufferBindings.size());
    EXPECT_EQ(2, read->m_ConstantBufferBindings[0].m_Index);
    ASSERT_EQ(1u, read->m_BufferParams.size());
    EXPECT_EQ(5, read->m_BufferParams[0].m_Index);
}

// Each case fails for a different reason: a platform without a program type, a block that runs
// into the end of the text, a SubProgram with no name string, and a body with a lone Bind. The
// sources are otherwise complete enough to get as far as that check.
TEST_F(ShaderBakerTest, SourcesWithoutAKnownPlatformOrAClosedBlockAreRefused)
{
    struct Case
    {
        const char* name;
        const char* source;
        // Compared as a whole string, including the blank that ends the quoted platform name, so a
        // reworded message in the baker needs the same change here.
        const char* error;
    } cases[] = {
        {"unknown platform", "Shader \"A\" { SubShader { Pass { Program \"vp\" { SubProgram \"d3d11 \" { \"x\" } } } } }",
         "sub-program \"d3d11 \" of \"A\" names no known platform"},
        {"not closed", "Shader \"B\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { \"x\" ",
         "sub-program \"gles3 \" of \"B\" is not closed"},
        {"no platform name", "Shader \"C\" { SubShader { Pass { Program \"vp\" { SubProgram { \"x\" } } } } }",
         "a sub-program of \"C\" has no platform name"},
        {"bad body", "Shader \"D\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { Bind } } } } }",
         "a sub-program does not parse: Parse error: syntax error"},
    };
    // Uses EXPECT rather than ASSERT, so one failing case does not hide the ones after it; the
    // case name tells them apart.
    for (const Case& c : cases)
    {
        BakedShader baked;
        std::string error;
        EXPECT_FALSE(BakeShaderSource(c.source, baked, &error)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }
}

// Checks baking and building without a driver: the recording device takes the place of a real one,
// and the caps say that GLES3 programs are the ones wanted. The blob holds Metal programs too, yet
// the variant counts below cover just the GLES ones, so this also tests the choice by platform
// tag.
TEST_F(ShaderBakerTest, TheDemoShadersBakeAndBuildForTheDevice)
{
    ProgramRecordingDevice device;
    SetGfxDevice(&device);
    GetGraphicsCaps().gles.level = 2;
    // The tag ends in a blank, as the platform name does in the sources' SubProgram lines. It has
    // to be set before the first shader is built, since building picks programs by it.
    GetGraphicsCaps().gles.shaderPlatformTags[0] = "gles3 ";
    GetGraphicsCaps().gles.shaderPlatformTagCount = 1;
    {
        // The inner block makes the shaders and the mapper go away while the device is still
        // installed.
        ShaderObjects objects;
        const struct
        {
            const char* file;
            const char* name;
            int passes;
            // The lighting shaders carry shadow and spot variants of their
            // lighting passes' GLES programs.
            int programs = 0;  // 0: a GLES and a Metal one per stage and pass
            // One more than 1 for each keyword variant. UI-Default has 2 GLES variants in each of
            // two stages and one Metal program per stage, 2 * 2 + 2 = 6 programs, of which its
            // vertex program keeps 2.
            int variants = 1;  // of the first pass's vertex program
        } shaders[] = {
            {"Internal-ErrorShader.shader", "Hidden/InternalErrorShader", 1},
            {"Internal-Clear.shader", "Hidden/Internal-Clear", 8},
            {"Unlit-Color.shader", "Unlit/Color", 1},
            {"Unlit-Texture.shader", "Unlit/Texture", 1},
            {"Sprites-Default.shader", "Sprites/Default", 1},
            // Its alpha-clip variant of the GLES programs.
            {"UI-Default.shader", "UI/Default", 1, 6, 2},
            {"Internal-Halo.shader", "Hidden/Internal-Halo", 1},
            {"Internal-GUITexture.shader", "Hidden/Internal-GUITexture", 1},
            {"Internal-DeferredShading.shader", "Hidden/Internal-DeferredShading", 2, 22, 8},
            {"Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting", 2, 36, 8},
            {"Internal-DeferredReflections.shader", "Hidden/Internal-DeferredReflections", 2},
            {"Internal-StencilWrite.shader", "Hidden/Internal-StencilWrite", 1},
            {"Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals", 1},
            {"Internal-MotionVectors.shader", "Hidden/Internal-MotionVectors", 3},
            {"Internal-Flare.shader", "Hidden/Internal-Flare", 1},
            {"Internal-CubeBlend.shader", "Hidden/CubeBlend", 1},
            {"Internal-CubeCopy.shader", "Hidden/CubeCopy", 1},
            {"Internal-CubeBlur.shader", "Hidden/CubeBlur", 1},
        };
        // The error shader must stay the first row: the loop takes the first shader it builds as
        // the fallback, and the later rows are built with it in place.
        for (const auto& s : shaders)
        {
            // This bake is for looking at the name, the source and the blob; objects.Bake below
            // bakes the same file again to get a Shader object.
            BakedShader baked;
            std::string error;
            ASSERT_TRUE(BakeShaderSource(ReadSource(s.file), baked, &error)) << s.file << ": " << error;
            EXPECT_EQ(s.name, baked.name);
            // Every program went into the blob, a GLES and a Metal one per stage.
            EXPECT_EQ(std::string::npos, baked.source.find("#version")) << s.file;
            // The first blob byte is the low byte of the 32-bit entry count, which is enough while
            // a shader has fewer than 256 programs. By default the count is two stages times two
            // platforms per pass: Internal-Clear with 8 passes gives 32. Rows with keyword
            // variants state their own number.
            EXPECT_EQ(std::uint32_t(s.programs != 0 ? s.programs : 4 * s.passes), std::uint32_t(baked.blob[0])) << s.file;

            Shader* shader = nullptr;
            {
                // Open just around the build, so that any warning logged while the programs are
                // chosen and created fails the row that caused it.
                ConsoleCollector console;
                shader = objects.Bake(s.file);
                EXPECT_EQ("", console.text) << s.file;
            }
            ASSERT_NE(nullptr, shader);
            // On the first turn the shader becomes the fallback, and the engine's own lookup must
            // then return the same object through FindErrorShader. From the second turn on, the
            // shader must be supported in its own right.
            if (s_ErrorShader == nullptr)
            {
                s_ErrorShader = shader;
                ASSERT_EQ(shader, GetErrorShaderAsset());
            }
            else
                EXPECT_TRUE(shader->IsSupported()) << s.file;
            Quillmark::RuntimeShader* runtime = shader->GetRuntimeShader();
            ASSERT_NE(nullptr, runtime);
            ASSERT_EQ(s.passes, runtime->GetSubShader(0).GetPassCount()) << s.file;
            const Quillmark::Program* vertex = runtime->GetSubShader(0).GetPass(0)->GetState().GetProgram(1);
            ASSERT_NE(nullptr, vertex);
            // Counts the variants kept for this device, not those in the blob: Unlit-Color has a
            // GLES and a Metal vertex program baked, but 1 here.
            ASSERT_EQ(s.variants, vertex->GetVariantCount()) << s.file;
            EXPECT_EQ(kGpuProgramTypeGLES3, vertex->GetVariant(0)->GetProgramType());
        }
        EXPECT_EQ("Unlit/Color", std::string(objects.mapper->FindShader("Unlit/Color")->GetParsedName()));
    }
    // Uninstalled after the shader objects are gone and before the local device is destroyed, so
    // the global never points at a dead device.
    SetGfxDevice(nullptr);
}

namespace
{
// Bytes a constant-buffer record's value takes in a struct, as the shading
// language lays it out: three components in the room of four, matrices as
// four such columns, arrays of such elements.
std::uint32_t RecordBytes(int valueType, int columns, int arraySize, bool matrix)
{
    // Value type 3 is the two-byte scalar, any other counts as four bytes. A three-component
    // vector of type 0 takes 16 bytes and one of type 3 takes 8; a matrix takes 64 or 32, and an
    // array of two type 0 matrices 128. The column count is ignored for matrices, and an array
    // size of 0 means a single value.
    const std::uint32_t scalar = valueType == 3 ? 2 : 4;
    const std::uint32_t vector = matrix ? 4 * scalar : columns == 1 ? scalar : columns == 2 ? 2 * scalar : 4 * scalar;
    const std::uint32_t element = matrix ? 4 * vector : vector;
    return element * std::uint32_t(std::max(arraySize, 1));
}
} // namespace

// Every Metal sub-program of the demo shaders compiles on the stand-in's
// compiler, names a constant buffer for each buffer its entry reads, bound at
// the entry's index, of its struct's size, with a value record for each
// member at the member's offset; and binds every vertex attribute it reads.
TEST_F(ShaderBakerTest, EveryBakedMetalSubProgramCompilesAndItsRecordsMatchItsStructs)
{
    // Taken from the directory, so a new .shader source is tested without being listed. Sorted
    // because directory iteration has no fixed order, which keeps failures in the same order from
    // run to run.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVAN_SHADER_SOURCES))
        if (entry.path().extension() == ".shader")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        BakedShader baked;
        std::string bakeError;
        ASSERT_TRUE(BakeShaderSource(ReadSource(file.c_str()), baked, &bakeError)) << file << ": " << bakeError;
        std::uint32_t count = 0;
        // The index table follows the 4-byte count with 8 bytes per entry, offset then length.
        // Entry 2 has its offset at byte 20 and its length at byte 24. Offsets count from the
        // start of the blob, not from the end of the table. memcpy is used because the bytes carry
        // no alignment promise.
        std::memcpy(&count, baked.blob.data(), 4);
        int gles = 0, metal = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint32_t offset = 0, length = 0;
            std::memcpy(&offset, baked.blob.data() + 4 + 8 * i, 4);
            std::memcpy(&length, baked.blob.data() + 8 + 8 * i, 4);
            const std::uint8_t* begin = baked.blob.data() + offset;
            const std::int32_t type = PeekGpuProgramType(begin, begin + length);
            // Counted before the skip below, since the GLES programs are needed for the comparison
            // at the end of the loop although they are not compiled here.
            gles += type == kGpuProgramTypeGLES3 ? 1 : 0;
            if (type != kGpuProgramTypeMetalVertex && type != kGpuProgramTypeMetalFragment)
                continue;
            ++metal;
            const std::string where = file + " program " + std::to_string(i);
            std::unique_ptr<GpuProgramData> record = ReadGpuProgramData(begin, begin + length);
            ASSERT_NE(nullptr, record) << where;
            const std::string code(record->m_Code.begin(), record->m_Code.end());
            MTLError error;
            auto library = MTLRef<MTLLibrary>::Adopt(MTLCompileLibrary(code, MTLCompileOptions{}, &error));
            ASSERT_TRUE(library) << where << ": " << error.localizedFailureReason;
            // The entry point has the same name in both stages, so the function type check that
            // follows is what tells a vertex program from a fragment one stored under the wrong
            // type.
            auto function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("xlatMtlMain"));
            ASSERT_TRUE(function) << where;
            EXPECT_EQ(function->functionType(), type == kGpuProgramTypeMetalVertex ? MTLFunctionType::Vertex
                                                                                    : MTLFunctionType::Fragment)
                << where;

            const std::vector<MTLArgument> arguments = function->BufferArguments();
            // Equal counts here, together with a buffer found for each argument below, leave no
            // room for a record naming a buffer that the entry does not take.
            EXPECT_EQ(arguments.size(), record->m_ConstantBuffers.size()) << where;
            for (const MTLArgument& argument : arguments)
            {
                // Found in two steps, because the binding holds just a name and an index while the
                // size and members are in the constant buffer of that name. A buffer that is in
                // the record but has no binding at this index stays unfound.
                const GpuConstantBuffer* buffer = nullptr;
                for (const GpuConstantBufferBinding& binding : record->m_ConstantBufferBindings)
                    if (binding.m_Index == int(argument.index))
                        for (const GpuConstantBuffer& candidate : record->m_ConstantBuffers)
                            if (std::strcmp(candidate.m_Name.c_str(), binding.m_Name.c_str()) == 0)
                                buffer = &candidate;
                ASSERT_NE(nullptr, buffer) << where << ": no constant buffer bound at " << argument.index;
                EXPECT_EQ(argument.typeName, buffer->m_Name.c_str()) << where;
                EXPECT_EQ(argument.size, std::uint32_t(buffer->m_Size)) << where;
                std::size_t records = 0;
                // Compares one value record with the struct member of the same name. The ASSERT
                // inside leaves the lambda and not the test, so the remaining records are still
                // checked; the count goes up first, so an unmatched record is counted too.
                auto check = [&](const char* name, int offset, std::uint32_t bytes) {
                    ++records;
                    const MTLStructMember* member = nullptr;
                    for (const MTLStructMember& m : argument.members)
                        if (m.name == name)
                            member = &m;
                    ASSERT_NE(nullptr, member) << where << ": " << name << " is no member of " << argument.typeName;
                    EXPECT_EQ(member->offset, std::uint32_t(offset)) << where << ": " << name;
                    EXPECT_EQ(member->size, bytes) << where << ": " << name << " (" << member->typeName << ")";
                };
                for (const GpuVectorParameter& v : buffer->m_VectorParams)
                    check(v.m_Name.c_str(), v.m_Index, RecordBytes(v.m_ValueType, v.m_ColumnCount, v.m_ArraySize, false));
                for (const GpuMatrixParameter& m : buffer->m_MatrixParams)
                    check(m.m_Name.c_str(), m.m_Index, RecordBytes(m.m_ValueType, m.m_RowCount, m.m_ArraySize, true));
                // check goes from records to members; this goes the other way. A struct of five
                // members with four matching records passes every check above and fails here.
                EXPECT_EQ(records, argument.members.size()) << where << ": members without a record";
            }
            // Vertex attributes sit in the target mask from bit 12 up: attribute 0 is bit 12,
            // attribute 3 is bit 15. An unbound attribute would leave the vertex program reading
            // data that no channel supplies.
            for (std::uint32_t attribute : function->Attributes())
                EXPECT_NE(0u, record->m_Channels.m_TargetMask & (1u << (12 + attribute)))
                    << where << ": attribute " << attribute << " is not bound";
        }
        // The lit demo, the screen-space shadows and the toolkit's shaders
        // have a Metal program beside each GLES one.
        if (file == "Demo-Lit.shader" || file == "Internal-ScreenSpaceShadows.shader" || file.rfind("Loom-", 0) == 0)
        {
            // Other shaders may have more GLES programs than Metal ones, as UI-Default does with 4
            // against 2, so equality is asked just of these files. The rfind at position 0 is a
            // prefix test.
            EXPECT_EQ(gles, metal) << file << ": a GLES program without its Metal one";
        }
    }
}

namespace
{
// Adds drawing and pixel comparison to the Mesa fixture. A test gets its pixels from one of the
// DrawQuad forms, or calls ClearTarget and draws by itself, and then passes them to WrongPixels.
class ShaderOnMesa : public ShadersOnMesa
{
protected:
    // Clears, applies the shader's first pass with the material and draws a
    // quad over the whole target; the read-back pixels.
    std::vector<std::uint8_t> DrawQuad(Shader& shader, const ShaderPropertySheet* material)
    {
        // Hands the shader's first pass to the general form below. The device states are created
        // before the programs are applied, with the same property sheets for both. The material
        // may be null, which is how the broken shader is drawn.
        return DrawQuad([&](ShaderPassContext& context) {
            Quillmark::Pass& pass = *shader.GetRuntimeShader()->GetActiveSubShader().GetPass(0);
            pass.GetState().CreateDeviceStates(0, material, &context.properties);
            return ApplyPassPrograms(pass, 0, material, context, &shader, nullptr, nullptr);
        });
    }

    // The same with the pass applied by the caller.
    std::vector<std::uint8_t> DrawQuad(const std::function<const ChannelAssignments*(ShaderPassContext&)>& apply)
    {
        // The target and matrices are set up before the caller applies its pass. The context lives
        // until the function returns, so it outlasts the draw that depends on it.
        ClearTarget();
        ShaderPassContext context(kMemShader);
        const ChannelAssignments* channels = apply(context);
        // An EXPECT, because gtest's ASSERT cannot be used in a function that returns a value.
        // With no channels the draw is skipped and the black of the clear comes back, which then
        // fails the colour comparison as well.
        EXPECT_NE(nullptr, channels);
        if (channels != nullptr)
            DrawClipSpaceQuad(*device, channels, true);
        // Rendering is finished before the read-back, so that the pixels include the quad.
        device->FinishRendering();
        return ReadShellBackBuffer().rgba;
    }

    // The back buffer cleared to black, drawn in clip space.
    void ClearTarget()
    {
        const int width = GetShellScreenWidth(), height = GetShellScreenHeight();
        device->SetRenderTargets(
            MakeRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        device->SetViewport(RectInt{0, 0, width, height});
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        // With projection, view and world all identity, a vertex position is already its
        // clip-space position. The mesh test also relies on the world matrix being identity from
        // here on.
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
    }

    // Counts differing bytes, not whole pixels: a black pixel against 255, 128, 64, 255 adds 3. A
    // difference of 1 is allowed because 0.5 is 127.5 in eight bits and may round either way. An
    // empty vector gives 0, so the result means something just when pixels did come back.
    static int WrongPixels(const std::vector<std::uint8_t>& pixels, const int expected[4])
    {
        int wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (std::abs(int(pixels[i]) - expected[i % 4]) > 1)
                ++wrong;
        return wrong;
    }

};
} // namespace

TEST_F(ShaderOnMesa, ABakedShaderFoundByNameDrawsItsColour)
{
    ShaderObjects objects;
    // Baked and set first, so that the fallback is there before any other shader is built.
    s_ErrorShader = objects.Bake("Internal-ErrorShader.shader");
    ASSERT_NE(nullptr, GetErrorShaderAsset());
    ASSERT_NE(nullptr, objects.Bake("Unlit-Color.shader"));
    // Looked up by name instead of using the pointer Bake returned, because registration in the
    // mapper is part of what is tested.
    Shader* shader = objects.mapper->FindShader("Unlit/Color");
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(shader->IsSupported());

    ShaderPropertySheet material(kMemShader);
    const Vector4f color(1.0f, 0.5f, 0.25f, 1.0f);
    // Set as a plain vector, so the numbers reach the shader without colour conversion: 0.5 * 255
    // rounds to 128 and 0.25 * 255 to 64.
    material.SetVector(ShaderPropertyID::Lookup("_Color"), color, 0);
    const std::vector<std::uint8_t> pixels = DrawQuad(*shader, &material);
    ASSERT_FALSE(pixels.empty());
    const int expected[4] = {255, 128, 64, 255};
    EXPECT_EQ(0, WrongPixels(pixels, expected))
        << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);

    // A source that does not parse draws the error shader's magenta.
    auto* broken = ProduceObject<Shader>();
    {
        ConsoleCollector console;
        // The source breaks off after the name was read, so the call fails and the warning can
        // still say 'Broken'. The object stays usable afterwards, with the default shader in place
        // of its own.
        EXPECT_FALSE(broken->SetScriptAndRebuild("Shader \"Broken\" { SubShader { Pass { "));
        EXPECT_EQ("WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n", console.text);
    }
    const std::vector<std::uint8_t> magenta = DrawQuad(*broken, nullptr);
    const int expectedMagenta[4] = {255, 0, 255, 255};
    EXPECT_EQ(0, WrongPixels(magenta, expectedMagenta))
        << "first pixel " << int(magenta[0]) << " " << int(magenta[1]) << " " << int(magenta[2]);
}

namespace
{
// Read by ProjectColorSpace at each call, so a test picks the colour space by assigning here
// before it installs the callback.
int s_ProjectColorSpace = kGammaColorSpace;
bool ProjectColorSpace(int& outColorSpace)
{
    outColorSpace = s_ProjectColorSpace;
    return true;
}
// Says yes to every colour space, so the linear case is not turned down on account of the device's
// abilities.
bool AnyColorSpaceSupported(int)
{
    return true;
}
} // namespace

TEST_F(ShaderOnMesa, AMaterialColourIsDrawnInTheProjectsColourSpace)
{
    ShaderObjects objects;
    s_ErrorShader = objects.Bake("Internal-ErrorShader.shader");
    ASSERT_NE(nullptr, objects.Bake("Unlit-Color.shader"));
    Shader* shader = objects.mapper->FindShader("Unlit/Color");
    ASSERT_NE(nullptr, shader);
    const std::int32_t color = ShaderPropertyID::Lookup("_Color");
    // The sRGB curve: 12.92 below the knee, else the 2.4 power.
    const double linearGrey = std::pow((0.5 + 0.055) / 1.055, 2.4);
    const struct
    {
        int colorSpace;
        int expected;
    } cases[] = {{kLinearColorSpace, int(std::lround(255.0 * linearGrey))},
                 {kGammaColorSpace, int(std::lround(255.0 * 0.5))}};
    ASSERT_EQ(55, cases[0].expected);
    for (const auto& c : cases)
    {
        s_ProjectColorSpace = c.colorSpace;
        // Installed before the material exists and left in place through the draw, so that setting
        // the colour and applying the pass see the same colour space.
        SetColorSpaceSource(&ProjectColorSpace, &AnyColorSpaceSupported);
        // A new material for each case, so nothing stored under the previous colour space carries
        // over.
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        const std::vector<std::uint8_t> pixels =
            DrawQuad([&](ShaderPassContext& context) { return material->SetPass(0, context, 0); });
        // Removed before the assertions, because a failing ASSERT returns at once and would
        // otherwise leave the callbacks installed for later tests.
        SetColorSpaceSource(nullptr, nullptr);
        ASSERT_FALSE(pixels.empty());
        // Alpha is expected at 255 in both cases: the curve is for the colour channels.
        const int expected[4] = {c.expected, c.expected, c.expected, 255};
        EXPECT_EQ(0, WrongPixels(pixels, expected)) << "colour space " << c.colorSpace << ", first pixel "
                                                    << int(pixels[0]) << " " << int(pixels[1]) << " "
                                                    << int(pixels[2]);
    }
}

TEST_F(ShaderOnMesa, EverySubmeshOfAMeshIsDrawnUnderTheGivenMatrix)
{
    ShaderObjects objects;
    s_ErrorShader = objects.Bake("Internal-ErrorShader.shader");
    Shader* shader = objects.Bake("Unlit-Color.shader");
    ASSERT_NE(nullptr, shader);
    // The engine's meshes in place of the stand-in.
    RTTI* record = FindRTTIByClassID(Mesh::kClassID);
    // Has to happen before ProduceObject<Mesh> below. The size changes along with the factory,
    // because it describes the class that the factory now makes.
    record->factory = &ObjectClass<Mesh>::Produce;
    record->size = static_cast<int>(sizeof(Mesh));

    // Three unit columns side by side over x 0..3, y 0..1, one per submesh,
    // each drawn with both windings.
    Mesh* mesh = ProduceObject<Mesh>();
    mesh->Reset();
    mesh->FinishLoad(AwakeFromLoadMode::Created);
    const Vector3f positions[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0},
                                  {2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0}};
    // Two vertices per x position: an even index is the bottom one, the odd index after it the top
    // one.
    mesh->SetVertices(positions, 8);
    mesh->SetSubMeshCount(3, false);
    for (int column = 0; column < 3; ++column)
    {
        // Each column starts two vertices after the previous one and shares an edge with it.
        // Column 1 has a = 2 and uses vertices 2 to 5: triangles 2 4 3 and 3 4 5, then the same
        // two turned round. Whichever face the pass culls, one pair remains.
        const std::uint16_t a = std::uint16_t(2 * column);
        const std::uint16_t quad[12] = {a,
                                        std::uint16_t(a + 2),
                                        std::uint16_t(a + 1),
                                        std::uint16_t(a + 1),
                                        std::uint16_t(a + 2),
                                        std::uint16_t(a + 3),
                                        a,
                                        std::uint16_t(a + 1),
                                        std::uint16_t(a + 2),
                                        std::uint16_t(a + 1),
                                        std::uint16_t(a + 3),
                                        std::uint16_t(a + 2)};
        ASSERT_TRUE(mesh->SetIndices(quad, 12, column, kPrimitiveTriangles, Mesh::kIndices16Bit));
    }

    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(ShaderPropertyID::Lookup("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // x * 2/3 - 1 and y * 2 - 1: the columns cover the target only together.
    Matrix4x4f toClip;
    toClip.SetIdentity();
    // x 0, 1, 2, 3 map to -1, -1/3, 1/3, 1, and y 0, 1 to -1, 1, so each submesh covers a third of
    // the width. One that was not drawn would leave its third black and be counted by WrongPixels.
    toClip.Get(0, 0) = 2.0f / 3.0f;
    toClip.Get(1, 1) = 2.0f;
    toClip.Get(0, 3) = -1.0f;
    toClip.Get(1, 3) = -1.0f;
    ClearTarget();
    ShaderPassContext context(kMemShader);
    const ChannelAssignments* channels = material->SetPass(0, context, 0);
    ASSERT_NE(nullptr, channels);
    // The -1 asks for all submeshes instead of a single one.
    DrawMeshWithMatrix(*channels, *mesh, toClip, -1);
    // Read right after the draw: the helper must put back the identity that ClearTarget set, or
    // later draws would be moved by toClip. The loop at the end compares all 16 elements exactly.
    const Matrix4x4f worldAfter = device->GetWorldMatrix();
    device->FinishRendering();
    const std::vector<std::uint8_t> pixels = ReadShellBackBuffer().rgba;
    ASSERT_FALSE(pixels.empty());
    const int expected[4] = {255, 128, 64, 255};
    EXPECT_EQ(0, WrongPixels(pixels, expected))
        << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << ", last "
        << int(pixels[pixels.size() - 4]) << " " << int(pixels[pixels.size() - 3]);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity.m_Data[i], worldAfter.m_Data[i]) << i;
}

// Every pass of the render loops' own shaders compiles and links on the
// real driver: applying it gives channel bindings and logs nothing.
TEST_F(ShaderOnMesa, TheLoopShadersCompileOnTheDriver)
{
    ShaderObjects objects;
    s_ErrorShader = objects.Bake("Internal-ErrorShader.shader");
    for (const char* file : {"Internal-GUITexture.shader", "Internal-DeferredShading.shader",
                             "Internal-PrePassLighting.shader", "Internal-DeferredReflections.shader",
                             "Internal-StencilWrite.shader", "Internal-CombineDepthNormals.shader",
                             "Internal-MotionVectors.shader"})
    {
        Shader* shader = objects.Bake(file);
        ASSERT_NE(nullptr, shader) << file;
        Material* material = Material::CreateMaterial(shader, 0);
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            // One collector and one context per pass, so a compile message is reported against the
            // pass that caused it and no properties pass from one to the next.
            ConsoleCollector console;
            ShaderPassContext context(kMemShader);
            EXPECT_NE(nullptr, material->SetPass(pass, context, 0)) << file << " pass " << pass;
            EXPECT_EQ("", console.text) << file << " pass " << pass;
        }
    }
}
