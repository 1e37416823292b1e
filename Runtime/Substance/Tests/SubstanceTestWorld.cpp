/*
 * Surrounds each test with a small running engine and builds the objects the tests work on. The
 * same graph is described twice, once as a kit package and once as the stored inputs of a
 * material, and the two are tied together by uids: 1 to 8 for inputs, 100 and 101 for outputs.
 * SetUp has to run before the fixture's Make methods, since they produce objects and MakeMaterial
 * uses the textured shader. The error shader travels through a static slot because the finder is a
 * plain function that can't reach the fixture.
 */
#include "Runtime/Substance/Tests/SubstanceTestWorld.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
std::string PassSource()
{
    return "Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }";
}

// Slot shared by SetUp, TearDown and FindErrorShader. It outlives the fixture, so TearDown must
// null it or the next test would begin with the previous test's pointer.
Shader*& ErrorShader()
{
    static Shader* s_ErrorShader = nullptr;
    return s_ErrorShader;
}

// Matches the resource file name, not the name declared in the shader source, which is
// Hidden/InternalErrorShader. Other names give null. The name itself must not be null, as it goes
// straight into a std::string.
Shader* FindErrorShader(const char* name)
{
    return std::string(name) == "Internal-ErrorShader.shader" ? ErrorShader() : nullptr;
}

Shader* NewShader(const std::string& source)
{
    auto* shader = ProduceObject<Shader>();
    shader->SetScriptAndRebuild(source);
    return shader;
}

using namespace SubstanceKit;

Operand FromInput(std::uint32_t uid)
{
    Operand operand;
    operand.fromInput = true;
    operand.inputUID = uid;
    return operand;
}

Operand Constant(float r, float g, float b, float a)
{
    Operand operand;
    operand.constant[0] = r;
    operand.constant[1] = g;
    operand.constant[2] = b;
    operand.constant[3] = a;
    return operand;
}

// The value fills the first two components, enough for the Int2 size, which becomes (2, 2). A
// Float4 such as tint keeps InputDesc's own values in the other two.
InputDesc KitInput(std::uint32_t uid, const char* name, ValueType type, float value)
{
    InputDesc input;
    input.uid = uid;
    input.name = name;
    input.type = type;
    input.defaultValue[0] = value;
    input.defaultValue[1] = value;
    return input;
}
} // namespace

// Operands refer to inputs by uid: the checker reads tint (7) and cells (4) beside a constant
// opaque black, the noise reads the seed (2) and cells (4). Changing a uid or an operand here
// means changing MakeMaterial too, whose alteredTexturesUID lists repeat these links.
SubstanceKit::Package MakeTestPackage()
{
    Graph graph;
    graph.prototypeName = "Bricks";
    graph.inputs = {KitInput(1, "$outputsize", ValueType::Int2, 2), KitInput(2, "$randomseed", ValueType::Int1, 3),
                    KitInput(3, "$time", ValueType::Float1, 0), KitInput(4, "cells", ValueType::Int1, 2),
                    KitInput(5, "level", ValueType::Int1, 1), KitInput(6, "style", ValueType::Int1, 0),
                    KitInput(7, "tint", ValueType::Float4, 1), KitInput(8, "picture", ValueType::Image, 0)};
    OutputDesc checker;
    checker.uid = 100;
    checker.usage = 1;
    checker.generator = GeneratorKind::Checker;
    checker.operands[0] = FromInput(7);
    checker.operands[1] = Constant(0, 0, 0, 1);
    checker.operands[2] = FromInput(4);
    OutputDesc noise;
    noise.uid = 101;
    noise.usage = 2;
    noise.generator = GeneratorKind::Noise;
    noise.operands[0] = FromInput(2);
    noise.operands[1] = FromInput(4);
    graph.outputs = {checker, noise};
    Package package;
    package.graphs = {graph};
    return package;
}

// Sets one scalar and clears the flags; callers add further components, limits and flags. In
// MakeMaterial, internalType 0 goes with the kit's Float1, 3 with Float4, 4 with Int1 and 8 with
// Int2.
SubstanceInput MakeInput(const char* name, std::uint32_t uid, int internalType, float value)
{
    SubstanceInput input;
    input.name = name;
    input.label = std::string("Label ") + name;
    input.internalType = internalType;
    input.internalIdentifier = uid;
    input.value.scalar[0] = value;
    input.flags = 0;
    return input;
}

// The object model starts before the first ProduceObject, and the device and script mapper are in
// place before the first shader is built.
void SubstanceTest::SetUp()
{
    RunInitCallbacks();
    CreateFileSystem();
    StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::StandIn, TextureClasses::Engine,
                     ShaderClasses::Engine);
    InstallShaderAssetHooks();
    SetGfxDevice(&m_Device);
    TextureIdMap::Initialize();
    SetGlobalManager(ManagerContext::kScriptMapper, ProduceObject<ScriptMapper>());
    m_System = std::make_unique<SubstanceSystem>();
    SetSubstanceSystem(m_System.get());
    m_ErrorShader = NewShader("Shader \"Hidden/InternalErrorShader\" { SubShader { " + PassSource() + " } }");
    // Filled before the finder is installed, so a lookup through the finder gets the shader.
    ErrorShader() = m_ErrorShader;
    SetBuiltinShaderFinder(&FindErrorShader);
    m_TexturedShader = NewShader("Shader \"Test/Textured\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} "
                                 "_BumpMap (\"B\", 2D) = \"white\" {} } SubShader { " +
                                 PassSource() + " } }");
}

// The system stops while the objects it may be working on still exist. Its global pointer is
// cleared before the system is destroyed, so the global doesn't dangle in between.
void SubstanceTest::TearDown()
{
    m_System->Stop();
    Shader::ProcessPendingShaderResets();
    SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
    StopObjectModel();
    SetSubstanceSystem(nullptr);
    m_System.reset();
    Shader::UnloadDefaultShader();
    SetBuiltinShaderFinder(nullptr);
    TextureIdMap::Uninitialize();
    SetGfxDevice(nullptr);
    ErrorShader() = nullptr;
    DestroyFileSystem();
}

// Each call serialises a new package into a new archive, so materials from MakeMaterial don't
// share one.
SubstanceArchive* SubstanceTest::MakeArchive()
{
    auto* archive = ProduceObject<SubstanceArchive>();
    archive->SetName("package");
    archive->SetPackageBytes(WritePackage(MakeTestPackage()));
    return archive;
}

// Returns the texture before FinishLoad, so the caller can still change its description.
ProceduralTexture* SubstanceTest::MakeTexture(const char* name, int format, std::uint32_t packageUID, int type)
{
    auto* texture = ProduceObject<ProceduralTexture>(kMemTexture);
    texture->SetName(name);
    ProceduralOutputDesc& desc = texture->GetOutputDesc();
    desc.Format = format;
    desc.Type = type;
    // The uid sits in both halves, so 100 gives 100 * 2^32 + 100 = 429496729700. The cast comes
    // first because a 32-bit value can't be shifted by 32.
    desc.m_SubstanceTextureUID = std::uint64_t(packageUID) << 32 | packageUID;
    return texture;
}

// The output formats are read from m_OutputFormats during the call, so a test that wants others
// must set them beforehand.
ProceduralMaterial* SubstanceTest::MakeMaterial(const char* name, ProceduralLoadingBehavior behavior,
                                                std::uint32_t flags)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralTexture* diffuse = MakeTexture((std::string(name) + "_diffuse").c_str(), m_OutputFormats[0], 100, 1);
    ProceduralTexture* normal = MakeTexture((std::string(name) + "_normal").c_str(), m_OutputFormats[1], 101, 2);
    diffuse->FinishLoad(AwakeFromLoadMode::Created);
    normal->FinishLoad(AwakeFromLoadMode::Created);

    auto* material = ProduceObject<ProceduralMaterial>(kMemMaterial);
    material->SetName(name);
    material->SetShader(m_TexturedShader);
    material->SetPackage(archive);
    material->SetTextureIDs({diffuse->GetInstanceID(), normal->GetInstanceID()});
    ProceduralMaterialData& data = material->GetSubstanceData();
    data.m_PrototypeName = "Bricks";
    data.m_LoadingBehavior = int(behavior);
    data.m_Flags = flags;
    SubstanceInput level = MakeInput("level", 5, 4, 1);
    level.flags = kSubstanceInputClamp;
    level.minimum = 0;
    level.maximum = 2;
    SubstanceInput style = MakeInput("style", 6, 4, 0);
    style.type = kSubstanceInputTypeEnum;
    style.enumValues = {SubstanceEnumItem{4, "four"}, SubstanceEnumItem{9, "nine"}};
    // An enumeration holds the value of an item, not its index: 9 selects "nine", the second
    // entry.
    style.value.scalar[0] = 9;
    SubstanceInput tint = MakeInput("tint", 7, 3, 1);
    tint.value = SubstanceValue{{1, 0.5f, 0.25f, 1}, 0};
    tint.alteredTexturesUID = {100};
    SubstanceInput size = MakeInput("$outputsize", 1, 8, 2);
    size.value.scalar[1] = 2;
    size.alteredTexturesUID = {100, 101};
    SubstanceInput seed = MakeInput("$randomseed", 2, 4, 3);
    seed.alteredTexturesUID = {101};
    SubstanceInput cells = MakeInput("cells", 4, 4, 2);
    cells.alteredTexturesUID = {100, 101};
    SubstanceInput picture = MakeInput("picture", 8, kSubstanceInternalTypeImage);
    picture.type = kSubstanceInputTypeTexture;
    // Same order as the package's inputs, uids 1 to 8.
    data.m_Inputs = {size, seed, MakeInput("$time", 3, 0, 0), cells, level, style, tint, picture};
    // As loaded data is: every input to send, every output to make.
    for (SubstanceInput& input : data.m_Inputs)
        input.flags |= kSubstanceInputDirty;
    // Or-ed in to keep the caller's flags, just as the loop keeps the clamp flag of level. Both
    // happen before FinishLoad, so loading sees the marks.
    data.m_Flags |= kSubstanceRegenerateAll;
    material->FinishLoad(AwakeFromLoadMode::Created);
    return material;
}
