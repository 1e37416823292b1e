// Shaders built from source into runtime shaders, the shader asset (its
// rebuild, error-shader fallback, queries, sub-program blob, stored form and
// the per-frame reset lists) and the shader name mapping.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderFromSource.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/Tests/ParserShaderDump.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <algorithm>
#include <vector>

namespace
{
// A pass with a vertex and a fragment program whose code is given.
std::string PassSource(const std::string& inside, const char* vertex = "v")
{
    // The given text comes before the programs, so it can hold a name, tags or state: "Offset 1,
    // 1" gives Pass { Offset 1, 1 Program "vp" ... }.
    return "Pass { " + inside + " Program \"vp\" { SubProgram { \"" + vertex +
           "\" } } Program \"fp\" { SubProgram { \"f\" } } }";
}

std::string ShaderSource(const std::string& name, const std::string& body)
{
    return "Shader \"" + name + "\" { " + body + " }";
}

// Has both a vertex and a fragment program, so the error shader itself builds without needing a
// fallback.
const std::string kMagenta = ShaderSource("Hidden/InternalErrorShader", "SubShader { " + PassSource("") + " }");

Shader* s_BuiltinError = nullptr;
// Knows a single name and returns null for others. What it returns changes with s_BuiltinError,
// which a test may replace.
Shader* FindTestBuiltin(const char* name)
{
    return std::string(name) == "Internal-ErrorShader.shader" ? s_BuiltinError : nullptr;
}

// Starts the object model with the engine and shader classes, a recording device, a global name
// mapper and an error shader for each test. NewShader makes whole shader assets, while Build stops
// at the runtime shader and hands it to the caller.
class ShaderAssetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        StartObjectModel(nullptr, CoreClasses::Engine, ShaderClasses::Engine);
        // Installed before the first shader is made, since NewShader already builds below.
        InstallShaderAssetHooks();
        SetGfxDevice(&m_Device);
        // Tests change the capabilities of the whole program, so a copy is kept and put back in
        // TearDown.
        m_SavedCaps = GetGraphicsCaps();
        m_Console = std::make_unique<ConsoleCollector>();
        m_Mapper = ProduceObject<ScriptMapper>();
        // UsePass and the other lookups by name go through the global mapper, so a shader is found
        // only after NewShader has added it here.
        SetGlobalManager(ManagerContext::kScriptMapper, m_Mapper);
        // Built before the finder is installed, so the finder never hands out a null error shader
        // for this name.
        s_BuiltinError = NewShader(kMagenta);
        SetBuiltinShaderFinder(&FindTestBuiltin);
        // Fetches the error shader now. Whatever that prints is cleared on the next line, and a
        // test can compare the whole console text.
        ASSERT_NE(nullptr, GetErrorShaderAsset());
        m_Console->text.clear();
    }
    void TearDown() override
    {
        // Empties the reset queues while the queued shaders still exist; StopObjectModel comes
        // after it.
        Shader::ProcessPendingShaderResets();
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        StopObjectModel();
        // The default runtime is shared by the shaders that failed to build, so it goes only after
        // the object model has stopped.
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        m_Console.reset();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
    }

    Shader* NewShader(const std::string& source, const char* mappedName = nullptr)
    {
        auto* shader = ProduceObject<Shader>();
        // The result is not checked, because tests also use this for sources that fail. The shader
        // is returned either way.
        shader->SetScriptAndRebuild(source);
        if (mappedName != nullptr)
            m_Mapper->AddShader(shader, mappedName);
        return shader;
    }

    // The build's runtime shader (owned by the caller) and its reports.
    Quillmark::RuntimeShader* Build(const std::string& source, std::string* reports = nullptr)
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> parsed;
        // Each build lists only its own dependencies; without this a second build would add to
        // those of the first.
        m_Dependencies.clear();
        Quillmark::RuntimeShader* runtime = CreateShaderFromSource(source.data(), source.size(), &m_Dependencies,
                                                                   false, parsed, errors, 11, nullptr);
        if (reports != nullptr)
            *reports = DumpErrors(errors);
        return runtime;
    }

    ProgramRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::unique_ptr<ConsoleCollector> m_Console;
    ScriptMapper* m_Mapper = nullptr;
    dynamic_array<std::int32_t> m_Dependencies{kMemTempAlloc};
    ScopedLogCapture m_Log;
};

struct RuntimeDeleter
{
    // Runtime shaders are released through DeleteShaderRecord and not by a plain delete.
    void operator()(Quillmark::RuntimeShader* runtime) const { Quillmark::DeleteShaderRecord(runtime); }
};
using RuntimePtr = std::unique_ptr<Quillmark::RuntimeShader, RuntimeDeleter>;
} // namespace

TEST_F(ShaderAssetTest, UsePassesTakeTheNamedPassesOfAnotherShader)
{
    // Declared as "base" but found below as "BASE": the stored pass name is upper case, while the
    // name in UsePass is taken as written, so "Other/base" finds nothing.
    NewShader(ShaderSource("Other", "SubShader { " + PassSource("Name \"base\"") + " }"), "Other");
    const std::string notSupported = "Shader is not supported. Are you creating a fixed function shader using "
                                     "Material(string) constructor?";
    // Each case gives the expected number of subshaders and the exact report text. A missing
    // shader or pass is silent under Fallback Off, while a path that cannot be split is an error
    // even then.
    struct Case
    {
        const char* name;
        std::string body;
        int subShaders;
        std::string reports;
    } cases[] = {
        {"a known pass", "SubShader { UsePass \"Other/BASE\" }", 1, ""},
        {"an unknown shader", "SubShader { UsePass \"Missing/BASE\" }", 0, "warning -1 " + notSupported + "\n"},
        {"an unknown shader without fallback", "SubShader { UsePass \"Missing/BASE\" } Fallback Off", 0, ""},
        {"a lower-case pass name", "SubShader { UsePass \"Other/base\" } Fallback Off", 0, ""},
        {"no slash", "SubShader { UsePass \"OtherBASE\" } Fallback Off", 0,
         "error -1 UsePass: unable to separate shader/passname part in 'OtherBASE'\n"},
        {"a leading slash", "SubShader { UsePass \"/BASE\" } Fallback Off", 0,
         "error -1 UsePass: unable to separate shader/passname part in '/BASE'\n"},
        {"a long shader name", "SubShader { UsePass \"" + std::string(300, 'x') + "/BASE\" } Fallback Off", 0, ""},
    };
    for (const Case& c : cases)
    {
        std::string reports;
        RuntimePtr runtime(Build(ShaderSource("User", c.body), &reports));
        // A build that yields no runtime shader counts as zero subshaders.
        EXPECT_EQ(c.subShaders, runtime ? runtime->GetSubShaderCount() : 0) << c.name;
        EXPECT_EQ(c.reports, reports) << c.name;
    }
    // The used shader became a dependency.
    RuntimePtr runtime(Build(ShaderSource("User", "SubShader { UsePass \"Other/BASE\" }")));
    ASSERT_EQ(1u, m_Dependencies.size());
    EXPECT_EQ("BASE", runtime->GetSubShader(0).GetPass(0)->m_Name);
    // The pass is shared and not copied: one reference belongs to "Other" and one to this shader.
    EXPECT_EQ(2, runtime->GetSubShader(0).GetPass(0)->GetRefCount());
}

TEST_F(ShaderAssetTest, PassStatesComeFromTheParsedPass)
{
    // Devices made by other tests of this program may have claimed deferred
    // shading; this one has none until the end.
    const bool hadDeferredShading = GetGraphicsCaps().hasDeferredShading;
    GetGraphicsCaps().hasDeferredShading = false;
    std::string reports;
    // Six passes go in: two shadow casters with different offsets, a plain one with an offset, one
    // with lighting, a deferred one and a grab pass. The source also names itself as its fallback,
    // which is reported and leaves the fallback name empty.
    RuntimePtr runtime(Build(
        ShaderSource("State", "SubShader { " + PassSource("Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 1") +
                                  PassSource("Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 2") +
                                  PassSource("Offset 1, 1") + PassSource("Lighting On") +
                                  PassSource("Tags { \"LightMode\" = \"Deferred\" }") +
                                  "GrabPass { \"_Behind\" } } Fallback \"State\""),
        &reports));
    ASSERT_TRUE(runtime);
    EXPECT_EQ("warning 0 can't fallback to the same shader name 'State'\n", reports);
    EXPECT_EQ("", runtime->m_FallbackName);
    const Quillmark::SubShader& subShader = runtime->GetSubShader(0);
    // The deferred pass is dropped on a device without deferred shading.
    ASSERT_EQ(5, subShader.GetPassCount());
    const Quillmark::PassState& caster = subShader.GetPass(0)->GetState();
    // An offset of 1, 1 on a shadow caster becomes 0, 0. The same offset on the third pass, which
    // has no caster tag, stays, and so does 1, 2 on a caster.
    EXPECT_TRUE(caster.depthOffsetUnits.IsLiteral(0.0f));
    EXPECT_TRUE(caster.depthOffsetFactor.IsLiteral(0.0f));
    const Quillmark::PassState& biased = subShader.GetPass(1)->GetState();
    // The first number in the source is the factor and the second the units, so "Offset 1, 2"
    // gives units 2 and factor 1.
    EXPECT_TRUE(biased.depthOffsetUnits.IsLiteral(2.0f));
    EXPECT_TRUE(biased.depthOffsetFactor.IsLiteral(1.0f));
    EXPECT_TRUE(subShader.GetPass(2)->GetState().depthOffsetUnits.IsLiteral(1.0f));
    // The source gives this pass no LightMode; "Lighting On" alone makes it a "Vertex" pass.
    EXPECT_EQ(GetShaderTagID("Vertex"), subShader.GetPass(3)->GetTag(0));
    // The grab pass was sixth in the source and is at index 4 because the deferred pass before it
    // was dropped.
    EXPECT_EQ(Quillmark::Pass::kGrab, subShader.GetPass(4)->GetKind());
    EXPECT_EQ(ShaderPropertyID::Lookup("_Behind"), subShader.GetPass(4)->m_GrabTextureName);
    EXPECT_FALSE(subShader.GetPass(0)->GetState().GetDeviceStates().empty());

    // The same kind of pass is kept once the device claims deferred shading, so the drop above
    // came from the capability and not from the source.
    GetGraphicsCaps().hasDeferredShading = true;
    RuntimePtr deferred(Build(ShaderSource("D", "SubShader { " + PassSource("Tags { \"LightMode\" = \"Deferred\" }") +
                                                    " }")));
    GetGraphicsCaps().hasDeferredShading = hadDeferredShading;
    EXPECT_EQ(1, deferred->GetSubShader(0).GetPassCount());

    // A stencil reference from a property is among what the pass reads; a literal one is not.
    RuntimePtr stencil(Build(ShaderSource("S", "SubShader { " + PassSource("Stencil { Ref [_StencilRef] }") +
                                                   PassSource("Stencil { Ref 3 }") + " }")));
    ASSERT_TRUE(stencil);
    const std::int32_t stencilRef = ShaderPropertyID::Lookup("_StencilRef");
    Quillmark::PassState& fromPropertyState = stencil->GetSubShader(0).GetPass(0)->GetState();
    // The list holds the ids of properties the pass needs at draw time. With [_StencilRef] the id
    // must be in it, or the reference could not follow the property; Ref 3 needs no lookup.
    const dynamic_array<std::int32_t>& fromProperty = fromPropertyState.GetProgramPropertyIds();
    EXPECT_EQ(stencilRef, fromPropertyState.stencilRef.name);
    EXPECT_NE(fromProperty.end(), std::find(fromProperty.begin(), fromProperty.end(), stencilRef));
    const dynamic_array<std::int32_t>& literal =
        stencil->GetSubShader(0).GetPass(1)->GetState().GetProgramPropertyIds();
    EXPECT_EQ(literal.end(), std::find(literal.begin(), literal.end(), stencilRef));
}

TEST_F(ShaderAssetTest, DefaultPropertiesKeepColoursInGamma)
{
    RuntimePtr runtime(Build(ShaderSource(
        "Props", "Properties { _C (\"C\", Color) = (1, 0.5, 0, 1) _V (\"V\", Vector) = (1, 0.5, 0, 1) "
                 "[Gamma] _G (\"G\", Vector) = (1, 0.5, 0, 1) _F (\"F\", Float) = 2 _T (\"T\", 2D) = \"white\" {} } "
                 "SubShader { " + PassSource("") + " }")));
    ASSERT_TRUE(runtime);
    ShaderPropertySheet& sheet = runtime->GetDefaultProperties();
    // Find gives a negative position for a property the sheet lacks, so the descriptor is read
    // only after that check.
    auto colourBit = [&](const char* name) {
        const int position = sheet.Find(kShaderPropVector, ShaderPropertyID::Lookup(name));
        return position >= 0 && (sheet.GetDescriptor(position) & kShaderPropColorBit) != 0;
    };
    // All three hold the same numbers, (1, 0.5, 0, 1). The Color type and the [Gamma] attribute
    // set the colour bit; a plain Vector does not.
    EXPECT_TRUE(colourBit("_C"));
    EXPECT_FALSE(colourBit("_V"));
    EXPECT_TRUE(colourBit("_G"));
    EXPECT_EQ(2.0f, sheet.GetFloatValue(sheet.Find(kShaderPropFloat, ShaderPropertyID::Lookup("_F"))));
    EXPECT_GE(sheet.Find(kShaderPropTexture, ShaderPropertyID::Lookup("_T")), 0);
}

TEST_F(ShaderAssetTest, AShaderThatDoesNotBuildTakesTheErrorShader)
{
    Shader* good = NewShader(ShaderSource("Good", "SubShader { " + PassSource("") + " }"));
    EXPECT_TRUE(good->IsSupported());
    EXPECT_EQ("Good", good->GetParsedName());
    EXPECT_EQ("", m_Console->text);

    // The source breaks off inside a pass, yet the name was already read and appears in the
    // warning.
    Shader* broken = NewShader("Shader \"Broken\" { SubShader { Pass { ");
    EXPECT_FALSE(broken->IsSupported());
    // The shader takes the shared default runtime itself and not a copy, so comparing pointers is
    // enough.
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), broken->GetRuntimeShader());
    EXPECT_EQ("WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n", m_Console->text);

    m_Console->text.clear();
    // No subshader the device can run.
    Shader* partial =
        NewShader(ShaderSource("Partial", "SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } } }"));
    EXPECT_FALSE(partial->IsSupported());
    // Searches the text instead of comparing it whole, so other messages may stand beside the
    // warning.
    EXPECT_NE(std::string::npos, m_Console->text.find("WARNING: Shader Unsupported: 'Partial' - Setting to default shader.\n"));

    // A good source brings it back.
    EXPECT_TRUE(broken->SetScriptAndRebuild(ShaderSource("Fixed", "SubShader { " + PassSource("") + " }")));
    EXPECT_EQ("Fixed", std::string(broken->GetName()));
}

TEST_F(ShaderAssetTest, QueriesOfTheRuntimeShader)
{
    Shader* shader = NewShader(ShaderSource(
        "Q", "SubShader { Tags { \"RenderType\" = \"Opaque\" \"DisableBatching\" = \"LODFading\" } " +
                 PassSource("") + PassSource("Tags { \"LightMode\" = \"ShadowCaster\" }") + " }"));
    EXPECT_EQ(0, shader->GetSubShaderWithTagValue(GetShaderTagID("RenderType"), GetShaderTagID("Opaque")));
    // -1 means that no subshader has the tag with that value.
    EXPECT_EQ(-1, shader->GetSubShaderWithTagValue(GetShaderTagID("RenderType"), GetShaderTagID("Transparent")));
    // With "LODFading" the answer depends on the argument: batching stays on at 0 and is disabled
    // at 0.5.
    EXPECT_FALSE(shader->IsBatchingDisabled(0.0f));
    EXPECT_TRUE(shader->IsBatchingDisabled(0.5f));
    ASSERT_NE(nullptr, shader->GetShadowCasterPass());
    int passIndex = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(), shader->GetShadowCasterPassToUse(0, passIndex));
    // The first pass has no caster tag, so the search ends at index 1 and writes it over the -1
    // set above.
    EXPECT_EQ(1, passIndex);
}

namespace
{
// A blob of the given entries, LZ4-compressed.
std::vector<std::uint8_t> BlobOf(const std::vector<std::vector<std::uint8_t>>& entries)
{
    // Layout: the number of entries, then an offset and a size for each, then the entries' bytes
    // one after another. The result is the plain form; Compress packs it.
    std::vector<std::uint8_t> blob;
    auto word = [&](std::uint32_t v) {
        // Writes the lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            blob.push_back(std::uint8_t(v >> (8 * i)));
    };
    word(std::uint32_t(entries.size()));
    // Offsets count from the start of the blob, so the first entry begins behind the table. With
    // two entries of 3 and 5 bytes the table ends at 4 + 8 * 2 = 20, and the offsets are 20 and
    // 23.
    std::uint32_t offset = 4 + 8 * std::uint32_t(entries.size());
    for (const auto& entry : entries)
    {
        word(offset);
        word(std::uint32_t(entry.size()));
        offset += std::uint32_t(entry.size());
    }
    for (const auto& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& data)
{
    Lz4Compressor compressor;
    std::vector<std::uint8_t> out(compressor.GetMaxCompressedSize(data.size()));
    // Goes in as the room available and comes back as the bytes used. The buffer starts at the
    // largest possible size and is cut to this.
    std::uint64_t size = out.size();
    EXPECT_TRUE(compressor.Compress(data.data(), data.size(), out.data(), &size, 0));
    out.resize(size);
    return out;
}

Bytes WriteObject(Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(flags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    return Bytes(buffer.begin(), buffer.end());
}

// Pass the same flags as for the write: they decide which fields are in the bytes.
void ReadObject(const Bytes& bytes, Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    StreamReadTransfer transfer(flags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    object.TransferStreamedRead(transfer);
    // The read must end exactly at the last byte, which catches a field that is written but not
    // read, or the other way round.
    EXPECT_EQ(transfer.GetCachedReader().EndRead(), bytes.size());
}
} // namespace

TEST_F(ShaderAssetTest, TheSubProgramBlobIsCheckedAndKeptThroughTheStoredForm)
{
    const std::vector<std::uint8_t> blob = BlobOf({{1, 2, 3}, {4, 5, 6, 7, 8}});
    const std::vector<std::uint8_t> packed = Compress(blob);
    auto* shader = ProduceObject<Shader>();
    shader->StoreScriptText(ShaderSource("Blob", "SubShader { " + PassSource("") + " }"));
    // The last argument is the size after unpacking, here 28 bytes: a table of 20 and entries of 3
    // and 5.
    shader->SetCompressedSubProgramBlob(packed.data(), packed.size(), std::uint32_t(blob.size()));
    shader->SetBaked(true);
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
    ASSERT_TRUE(shader->GetSubProgramBlobEntry(1, begin, end));
    EXPECT_EQ(std::vector<std::uint8_t>({4, 5, 6, 7, 8}), std::vector<std::uint8_t>(begin, end));
    // Two entries give the valid indices 0 and 1, so 2 is the first one outside.
    EXPECT_FALSE(shader->GetSubProgramBlobEntry(2, begin, end));

    // The stored form keeps the compressed bytes and their size.
    const Bytes stored = WriteObject(*shader);
    auto* copy = ProduceObject<Shader>();
    ReadObject(stored, *copy);
    EXPECT_TRUE(copy->IsBaked());
    EXPECT_EQ(blob.size(), copy->GetSubProgramBlobSize());
    ASSERT_TRUE(copy->GetSubProgramBlobEntry(0, begin, end));
    EXPECT_EQ(3, end - begin);
    // The first build releases the blob.
    copy->FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_TRUE(copy->IsSupported());
    EXPECT_EQ(0u, copy->GetSubProgramBlobSize());
    EXPECT_FALSE(copy->GetSubProgramBlobEntry(0, begin, end));

    // An entry reaching past the blob counts as missing.
    std::vector<std::uint8_t> reaching = BlobOf({{1, 2, 3}});
    // Byte 8 is the lowest byte of the first entry's size, after the count and the offset. The
    // entry starts at 12 and would now end at 212, far past the blob's 15 bytes.
    reaching[8] = 200;
    const std::vector<std::uint8_t> packedReaching = Compress(reaching);
    shader->SetCompressedSubProgramBlob(packedReaching.data(), packedReaching.size(), std::uint32_t(reaching.size()));
    EXPECT_FALSE(shader->GetSubProgramBlobEntry(0, begin, end));

    // A size the block does not make leaves no blob and warns.
    for (std::uint32_t size : {std::uint32_t(blob.size() + 1), std::uint32_t(blob.size() - 1), 0xFFFFFFF0u})
    {
        // Cleared on each round, so that the one entry expected below belongs to this size.
        m_Log.Clear();
        shader->SetCompressedSubProgramBlob(packed.data(), packed.size(), size);
        // The sizes tried are 29 and 27 around the true 28, and one near the top of the 32-bit
        // range. The blob set earlier is gone as well.
        EXPECT_EQ(0u, shader->GetSubProgramBlobSize()) << size;
        EXPECT_EQ(1u, m_Log.GetEntries().size()) << size;
    }
}

TEST_F(ShaderAssetTest, DrawTimeFailuresResetTheShaderOnTheNextFrame)
{
    Shader* shader = NewShader(ShaderSource("Late", "SubShader { " + PassSource("") + " }"));
    ASSERT_TRUE(shader->IsSupported());
    Shader::QueueRecompute(shader);
    // A null shader may be queued and is ignored.
    Shader::QueueRecompute(nullptr);
    // Still usable: it keeps its runtime.
    Shader::ProcessPendingShaderResets();
    EXPECT_TRUE(shader->IsSupported());

    // A variant the device refuses at draw time: the error shader's first
    // pass draws instead and the shader is queued; its next step removes
    // the dead subshader and, none being left, gives it the error runtime.
    constexpr int kKeyword = 40;
    Quillmark::Pass* pass = shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    Quillmark::Program* refused = MakeProgram(1, {{Keys({kKeyword}), "refused"}});
    pass->GetState().AddProgram(1, refused);
    // Gives up the test's own reference; the pass goes on using the program.
    refused->Release(kMemShader);
    ShaderPassContext context(kMemShader);
    // These keywords match the refused variant, so the draw below picks it and runs into the
    // failure.
    context.keywords = Keys({kKeyword});
    Quillmark::SubProgram* bound[Quillmark::kProgramStageCount] = {};
    ApplyPassPrograms(*pass, 0, nullptr, context, shader, nullptr, bound);
    const Quillmark::PassState& errorPass =
        s_BuiltinError->GetRuntimeShader()->GetActiveSubShader().GetPass(0)->GetState();
    // Both stages come from the error shader, although only the program at index 1 was refused;
    // the two are not mixed.
    EXPECT_EQ(errorPass.GetProgram(1)->GetVariant(0), bound[1]);
    EXPECT_EQ(errorPass.GetProgram(2)->GetVariant(0), bound[2]);
    // Drawing only queues the shader. Its runtime is exchanged in ProcessPendingShaderResets, so
    // it still counts as supported until then.
    EXPECT_TRUE(shader->IsSupported());
    Shader::ProcessPendingShaderResets();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), shader->GetRuntimeShader());

    Shader* other = NewShader(ShaderSource("Reset", "SubShader { " + PassSource("") + " }"));
    Shader::QueueResetToDefault(other);
    Shader::ProcessPendingShaderResets();
    EXPECT_FALSE(other->IsSupported());
    // The shader now has the default runtime, and the error shader used here has no caster pass to
    // offer.
    EXPECT_EQ(nullptr, other->GetShadowCasterPass());
}

TEST_F(ShaderAssetTest, NamesFindShadersThroughTheRenameTable)
{
    Shader* legacy = NewShader(ShaderSource("Legacy Shaders/Diffuse", "SubShader { " + PassSource("") + " }"),
                               "Legacy Shaders/Diffuse");
    // No shader is mapped as plain "Diffuse" yet, so the old name leads to the one under "Legacy
    // Shaders/".
    EXPECT_EQ(legacy, m_Mapper->FindShader("Diffuse"));
    EXPECT_EQ(legacy, m_Mapper->FindShader(" Diffuse"));
    // A leading space is skipped, but a trailing one is part of the name and finds nothing.
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Diffuse "));
    EXPECT_STREQ("Skybox/6 Sided", FindLegacyShaderName("RenderFX/Skybox"));
    EXPECT_STREQ("Legacy Shaders/Diffuse Fast", FindLegacyShaderName("Diffuse Fast"));
    // A name that is already current has no entry, so null here means "not renamed".
    EXPECT_EQ(nullptr, FindLegacyShaderName("Legacy Shaders/Diffuse"));

    Shader* plain = NewShader(ShaderSource("Diffuse", "SubShader { " + PassSource("") + " }"), "Diffuse");
    // A shader that really has the name wins over the rename table.
    EXPECT_EQ(plain, m_Mapper->FindShader("Diffuse"));

    // Ties: the later one unless it carries every hidden bit.
    Shader* later = NewShader(ShaderSource("Diffuse", "SubShader { " + PassSource("") + " }"), "Diffuse");
    EXPECT_EQ(later, m_Mapper->FindShader("Diffuse"));
    later->SetHideFlags(61);
    EXPECT_EQ(plain, m_Mapper->FindShader("Diffuse"));
    plain->SetHideFlags(61);
    // With both hidden the earlier one is kept: the later one takes over only when it is not
    // hidden.
    EXPECT_EQ(plain, m_Mapper->FindShader("Diffuse"));
}

TEST_F(ShaderAssetTest, LookupsRecordDependencies)
{
    Shader* target = NewShader(ShaderSource("Legacy Shaders/VertexLit", "SubShader { " + PassSource("") + " }"),
                               "Legacy Shaders/VertexLit");
    dynamic_array<std::int32_t> list(kMemTempAlloc);
    EXPECT_EQ(target, FindShaderRecordingDependency("VertexLit", &list, false));
    EXPECT_EQ(target, FindShaderRecordingDependency("VertexLit", &list, false));
    // The second lookup found the same shader and added no second entry.
    ASSERT_EQ(1u, list.size());
    // The list alone: by parsed name or the old name's current one.
    dynamic_array<std::int32_t> searched(kMemTempAlloc);
    // With the last argument true the search stays within the given list. That list is empty, so
    // the shader is not found although the mapper has it, and nothing is added.
    EXPECT_EQ(nullptr, FindShaderRecordingDependency("Legacy Shaders/VertexLit", &searched, true));
    // The list now holds the shader from the lookups above, so the old name finds it, again with
    // the leading space skipped.
    EXPECT_EQ(target, FindShaderRecordingDependency(" VertexLit", &list, true));
    EXPECT_EQ(1u, list.size());
    EXPECT_TRUE(searched.empty());
}

TEST_F(ShaderAssetTest, TheMapperStoresItsShadersUnlessTheOptionLeavesThemOut)
{
    Shader* shader = NewShader(ShaderSource("Stored", "SubShader { " + PassSource("") + " }"), "Stored");
    const Bytes full = WriteObject(*m_Mapper);
    const Bytes withoutShaders = WriteObject(*m_Mapper, TransferInstructionFlags(ScriptMapper::kDontLoadShadersOption));
    // Only the name and the preload flag are left.
    EXPECT_LT(withoutShaders.size(), full.size());

    auto* copy = ProduceObject<ScriptMapper>();
    ReadObject(full, *copy);
    // The shader is stored as a reference, so reading it back gives the same living object and not
    // a second one.
    EXPECT_EQ(shader, copy->FindShader("Stored"));
    auto* bare = ProduceObject<ScriptMapper>();
    ReadObject(withoutShaders, *bare, TransferInstructionFlags(ScriptMapper::kDontLoadShadersOption));
    EXPECT_EQ(nullptr, bare->FindShader("Stored"));

    m_Mapper->SetPreloadShaders(true);
    const Bytes preloaded = WriteObject(*m_Mapper, TransferInstructionFlags(ScriptMapper::kDontLoadShadersOption));
    // The preload flag overrides the option. The flag takes the same space whether set or not, so
    // equal sizes mean that the shaders were written again.
    EXPECT_EQ(full.size(), preloaded.size());
}

TEST_F(ShaderAssetTest, AShaderMadeOnTheLoadingThreadLeavesTheCasterSearchToItsLoad)
{
    // An error shader with a caster pass, so that the default runtime has one to find.
    Shader::UnloadDefaultShader();
    DestroyObjectHighLevel(s_BuiltinError);
    s_BuiltinError = NewShader(ShaderSource(
        "Hidden/InternalErrorShader", "SubShader { " + PassSource("Tags { \"LightMode\" = \"ShadowCaster\" }") + " }"));
    ASSERT_NE(nullptr, GetErrorShaderAsset());
    ASSERT_NE(nullptr, Shader::GetDefaultRuntimeShader());

    auto* made = static_cast<Shader*>(Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    ASSERT_NE(nullptr, made);
    // A shader made in the default mode takes the default runtime and looks for its caster pass at
    // once.
    EXPECT_NE(nullptr, made->GetShadowCasterPass());
    Object* loading = Produce(Shader::kClassID, 0, kMemBaseObject, ObjectCreationMode::LoadingThread);
    ASSERT_NE(nullptr, loading);
    // In the loading thread mode the search has not run yet, so the pass is null although the
    // default runtime has one.
    EXPECT_EQ(nullptr, static_cast<Shader*>(loading)->GetShadowCasterPass());
    // Made without an instance id, it was given one and entered the map.
    DestroyObjectHighLevel(loading);
}
