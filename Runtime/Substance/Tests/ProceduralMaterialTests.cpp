// Procedural materials: their stored forms and read rules, the input table,
// animation, freezing, clones, the rebuild of every material, computed data
// and the package's linked-data store.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Substance/SubstanceOutputImage.h"
#include "Runtime/Substance/SubstancePackageData.h"
#include "Runtime/Substance/Tests/SubstanceTestWorld.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using ProceduralMaterialTest = SubstanceTest;

// An old stored form of the material: no Material fields (a type-tree read
// leaves what is not stored), one size before version 3, and the loading
// behaviour only when the data had it.
struct StoredProceduralMaterial
{
    // The type tree built from this struct carries the real class's name, so its bytes stand in
    // for a stored ProceduralMaterial.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    // Picks the size layout in Transfer: up to 2 one maximum size is written, from 3 on a width
    // and a height.
    int version = 3;
    bool hasLoadingBehavior = false;
    bool hasGenerateMipmaps = true;
    std::string name = "Stored";
    std::int32_t maximumSize = 512;
    // The two sides differ, so a read that swapped them or used one for both would show.
    std::int32_t width = 64, height = 32;
    bool generateMipmaps = false;
    std::uint32_t flags = 0;
    // Written only with hasLoadingBehavior. The value 2 differs from the 0 and 1 that the old flag
    // word yields, so a test can tell which source won.
    std::int32_t loadingBehavior = 2;
    // Left empty so that the read has to fall back on the material's name.
    std::string prototypeName;
    std::int32_t animationUpdateRate = 42;

    // BuildTree and WriteToBytes both work from this one function, so the tree and the bytes agree
    // on which fields exist and in which order. A new field must therefore be added here once,
    // under the same condition for both.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        if (version <= 2)
        {
            transfer.Transfer(maximumSize, "m_MaximumSize");
        }
        else
        {
            transfer.Transfer(width, "m_Width");
            transfer.Transfer(height, "m_Height");
        }
        if (hasGenerateMipmaps)
        {
            // The switch takes less than four bytes, so the padding belongs to it: a form without
            // the switch must leave out the Align as well.
            transfer.Transfer(generateMipmaps, "m_GenerateMipmaps");
            transfer.Align();
        }
        transfer.Transfer(flags, "m_Flags");
        if (hasLoadingBehavior)
            transfer.Transfer(loadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(prototypeName, "m_PrototypeName");
        transfer.Transfer(animationUpdateRate, "m_AnimationUpdateRate");
    }
};

// Writes the old form with its own type tree into an in-memory file, then reads that object into a
// real ProceduralMaterial. The caller gets null when the file does not open, with the failure
// already recorded, so it must check before using the result.
ProceduralMaterial* ReadStored(StoredProceduralMaterial& stored)
{
    TypeTree tree;
    BuildTree(stored, tree);
    SerializedFileWriter writer;
    // The object is stored under the identifier 1, the same one ReadObject asks for below.
    writer.AddRawObject(1, ProceduralMaterial::kClassID, WriteToBytes(stored), &tree);
    int result = 0;
    SerializedFilePtr file = OpenBytes(writer.Build(), &result);
    EXPECT_EQ(result, kSerializedFileOK);
    if (result != kSerializedFileOK)
        return nullptr;
    auto* material = ProduceObject<ProceduralMaterial>();
    bool safeRead = false;
    file->ReadObject(1, 0, false, nullptr, &safeRead, *material);
    // Confirms that the read went field by field through the type tree. A direct read would expect
    // the current layout and could not cope with the old one.
    EXPECT_TRUE(safeRead);
    return material;
}

// Ends the scripting runtime once after the whole test run rather than after each test, and only
// if it is still running.
class ScriptingRuntimeShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (IsScriptingRuntimeInitialized())
            CleanupScriptingRuntime();
    }
};

// Exceptions raised into scripts are managed objects: the runtime must run.
void StartScriptingRuntimeOnce()
{
    // Static, so the argument strings stay valid after this function returns.
    static const char* const kArgs[] = {"SubstanceTests"};
    // Returning here also keeps a second shutdown environment from being registered when several
    // tests ask for the runtime.
    if (IsScriptingRuntimeInitialized())
        return;
    // A failed start leaves this helper at once, so the shutdown environment is registered only
    // for a runtime that came up.
    ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
    ::testing::AddGlobalTestEnvironment(new ScriptingRuntimeShutdown);
}

// A missing exception or message becomes an empty string, so a test that expected a raise fails on
// a readable comparison instead of a null access.
std::string MessageOf(ScriptingExceptionPtr exception)
{
    return exception != nullptr && exception->m_Message.Get() != nullptr
               ? ScriptingStringToUTF8(exception->m_Message.Get())
               : "";
}
} // namespace

// Each row describes one stored form and the state the material must have after the read. Flag
// 0x20000 is dropped and 0x80000 is added in all rows, whatever was stored.
TEST_F(ProceduralMaterialTest, OldStoredFormsReadByTheirRules)
{
    struct Case
    {
        const char* name;
        int version;
        bool hasLoadingBehavior;
        bool hasGenerateMipmaps;
        std::uint32_t storedFlags;
        int expectedBehavior;
        std::uint32_t expectedFlags;
        int expectedWidth, expectedHeight;
        // The rows that store the switch store false, so false proves it was read. The version 2
        // row stores none and keeps the true that the new material already had.
        bool expectedMipmaps;
    };
    // First row traced: the stored word 0x1 | 0x4 has bit 0x1 set, which gives behaviour 1. That
    // bit is then removed and 0x80000 added, leaving 0x4 | 0x80000.
    const Case kCases[] = {
        // The old flag word alone decides the behaviour and loses bit 0x1.
        {"old flag set", 3, false, true, 0x1 | 0x4, 1, 0x4 | 0x80000, 64, 32, false},
        {"old flag clear", 3, false, true, 0x4 | 0x20000, 0, 0x4 | 0x80000, 64, 32, false},
        // A stored behaviour overrides the flag.
        {"stored behaviour", 3, true, true, 0x1, 2, 0x80000, 64, 32, false},
        // Version 2 kept one size for both sides, and no mip switch.
        {"version 2", 2, false, false, 0, 0, 0x80000, 512, 512, true},
    };
    for (const Case& c : kCases)
    {
        // A fresh record per row, so no setting leaks from the row before.
        StoredProceduralMaterial stored;
        stored.version = c.version;
        stored.hasLoadingBehavior = c.hasLoadingBehavior;
        stored.hasGenerateMipmaps = c.hasGenerateMipmaps;
        stored.flags = c.storedFlags;
        ProceduralMaterial* material = ReadStored(stored);
        ASSERT_NE(material, nullptr) << c.name;
        const ProceduralMaterialData& data = material->GetSubstanceData();
        EXPECT_EQ(data.m_LoadingBehavior, c.expectedBehavior) << c.name;
        EXPECT_EQ(data.m_Flags, c.expectedFlags) << c.name;
        EXPECT_EQ(material->m_Width, c.expectedWidth) << c.name;
        EXPECT_EQ(material->m_Height, c.expectedHeight) << c.name;
        EXPECT_EQ(material->m_GenerateMipmaps, c.expectedMipmaps) << c.name;
        EXPECT_EQ(data.m_PrototypeName, "Stored") << c.name << ": an empty prototype takes the material's name";
    }
}

// Sends one material through each writer layout and checks that the stored state survives, while
// the flags are reset so that the loaded copy regenerates from all of its inputs.
TEST_F(ProceduralMaterialTest, EveryLayoutReadsInputsBackDirtyWithTheLoadFlags)
{
    ProceduralMaterial* source = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadCached, 0x20000 | 0x1000);
    ProceduralMaterialData& data = source->GetSubstanceData();
    // Cleared so that the copies have to take the name "Bricks" from the material.
    data.m_PrototypeName.clear();
    // Two flags go in but only value-changed may come back: the hint flag is dropped by the read,
    // which adds the dirty flag itself.
    data.m_Inputs[3].flags = kSubstanceInputSendAsHint | kSubstanceInputValueChanged;
    data.m_Inputs[3].alteredTexturesUID = {101, 100};
    data.m_Hash.bytes[0] = 7;
    source->m_AnimationUpdateRate = 17;
    for (const WriterLayout& layout : kWriterLayouts)
    {
        ProceduralMaterial* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        const ProceduralMaterialData& read = copy->GetSubstanceData();
        // The stored number of LoadCached, which the source was made with.
        EXPECT_EQ(read.m_LoadingBehavior, 4) << layout.name;
        EXPECT_EQ(read.m_Flags, 0x1000u | 0x80000u) << layout.name << ": loses inputs-changed, gains regenerate-all";
        ASSERT_EQ(read.m_Inputs.size(), 8u) << layout.name;
        for (const SubstanceInput& input : read.m_Inputs)
            EXPECT_TRUE((input.flags & kSubstanceInputDirty) != 0) << layout.name << " " << input.name;
        EXPECT_EQ(read.m_Inputs[3].flags, kSubstanceInputValueChanged | kSubstanceInputDirty) << layout.name;
        EXPECT_EQ(read.m_Inputs[3].alteredTexturesUID, (std::set<std::uint32_t>{100, 101})) << layout.name;
        EXPECT_EQ(read.m_Inputs[5].enumValues.size(), 2u) << layout.name;
        EXPECT_EQ(read.m_Inputs[5].enumValues[1].text, "nine") << layout.name;
        EXPECT_EQ(read.m_Inputs[4].maximum, 2.0f) << layout.name;
        EXPECT_EQ(read.m_PrototypeName, "Bricks") << layout.name;
        EXPECT_EQ(read.m_Hash.bytes[0], 7) << layout.name;
        EXPECT_EQ(copy->m_AnimationUpdateRate, 17) << layout.name;
    }
    // Writing the type tree clears inputs-changed on the live material.
    EXPECT_EQ(data.m_Flags & kSubstanceInputsChanged, 0u);
}

// The two bad numbers end differently: the NaN value reads as 0, while the infinite maximum reads
// as the largest finite float, 3.4028235e38. Exactly one message is logged for both together.
TEST_F(ProceduralMaterialTest, StoredNumbersThatAreNotFiniteReadAsZeroWithOneLog)
{
    ProceduralMaterial* source = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadNothing);
    source->GetSubstanceData().m_Inputs[3].value.scalar[0] = std::numeric_limits<float>::quiet_NaN();
    source->GetSubstanceData().m_Inputs[4].maximum = std::numeric_limits<float>::infinity();
    // Opened after the material is made, so messages from the setup are not counted.
    ScopedLogCapture capture;
    ProceduralMaterial* copy = WriteAndReadBack(*source, kWriterLayouts[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSubstanceData().m_Inputs[3].value.scalar[0], 0.0f);
    EXPECT_EQ(copy->GetSubstanceData().m_Inputs[4].maximum, 3.4028235e38f);
    EXPECT_EQ(capture.GetMessages().size(), 1u);
}

// Covers how a value is changed on its way in, which flags a change leaves on the input, and that
// a NaN is refused.
TEST_F(ProceduralMaterialTest, SetInputRoundsClampsAndKeepsEnumerationsToTheirItems)
{
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadNothing);
    SubstanceInput& huge = material->GetSubstanceData().m_Inputs[1];
    // The saturated case needs clamping switched on: without the flag its bounds would not come
    // into play.
    huge.flags |= kSubstanceInputClamp; // bounds left at the float extremes
    struct Case
    {
        const char* name;
        const char* input;
        float value;
        // Compared exactly. 2147483647 has no float of its own, so the literal becomes 2147483648,
        // which is also what the largest 32-bit integer turns into when it is stored as a float.
        float expected;
    };
    // In the clamped case 2.6 first rounds to 3 and is then cut to the maximum of 2. For "style",
    // 5 is not one of the items and ends as 4, while 9 is an item and stays.
    const Case kCases[] = {
        // Integers round half up.
        {"integer", "cells", 2.6f, 3.0f},
        {"integer down", "cells", 2.4f, 2.0f},
        // Clamped integers round, then clamp to the bounds.
        {"clamped high", "level", 2.6f, 2.0f},
        {"clamped low", "level", -5.0f, 0.0f},
        // Float bounds of 3.4e38 saturate instead of overflowing.
        {"saturated", "$randomseed", 1e30f, 2147483647.0f},
        // Enumerations keep to their items.
        {"unknown item", "style", 5.0f, 4.0f},
        {"known item", "style", 9.0f, 9.0f},
        // Found by label too.
        {"by label", "Label tint", 0.25f, 0.25f},
    };
    // All rows run in order on the same material, so values carry over. "cells" is last set to 2.4
    // and is left at 2, which the check after the loop relies on.
    for (const Case& c : kCases)
    {
        const float value[4] = {c.value, 0, 0, 0};
        material->SetInputByName(c.input, value);
        SubstanceInput* input = material->FindInput(c.input);
        ASSERT_NE(input, nullptr) << c.name;
        EXPECT_EQ(input->value.scalar[0], c.expected) << c.name;
    }

    SubstanceInput& cells = *material->FindInput("cells");
    // Cleared so that the comparisons below see only what the next two calls mark.
    cells.flags = 0;
    // Equal to the value "cells" already holds, so the call must return without touching the
    // flags.
    const float same[4] = {2, 0, 0, 0};
    material->SetInputByName("cells", same);
    EXPECT_EQ(cells.flags, 0u) << "setting the current value marks nothing";
    const float other[4] = {5, 0, 0, 0};
    material->SetInputByName("cells", other);
    EXPECT_EQ(cells.flags, kSubstanceInputValueChanged);

    ScopedLogCapture capture;
    // A NaN is turned away with one message, and the 5 set just before stays.
    const float nan[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    material->SetInputByName("cells", nan);
    EXPECT_EQ(cells.value.scalar[0], 5.0f);
    EXPECT_EQ(capture.GetMessages().size(), 1u);
}

// In a cached material one changed input makes all of them dirty and asks for a full regeneration.
// It also undoes the fused constants, since a fused result no longer fits the new value.
TEST_F(ProceduralMaterialTest, CachedMaterialsMarkEveryInputWhenOneChanges)
{
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadCached);
    // Loading may have marked inputs already, so the flags are cleared to show that the single set
    // call below marks them.
    for (SubstanceInput& input : material->GetSubstanceData().m_Inputs)
        input.flags = 0;
    material->GetSubstanceData().m_Flags = kSubstanceConstantsFused;
    // Remembered before the change, to compare with the package held afterwards.
    SubstancePackageData* package = material->GetSubstanceData().GetPackageData();
    const float seed[4] = {11, 0, 0, 0};
    material->SetInputByName("$randomseed", seed);
    const ProceduralMaterialData& data = material->GetSubstanceData();
    // The mask includes the fused flag but the expected value does not, so this also checks that
    // the flag was removed.
    EXPECT_EQ(data.m_Flags & (kSubstanceInputsChanged | kSubstanceRegenerateAll | kSubstanceConstantsFused),
              kSubstanceInputsChanged | kSubstanceRegenerateAll);
    for (const SubstanceInput& input : data.m_Inputs)
        EXPECT_TRUE((input.flags & kSubstanceInputDirty) != 0) << input.name;
    EXPECT_EQ(data.GetPackageData(), package) << "the package is taken again after unfusing";
}

// Drives UpdateAnimation with chosen times and checks when "$time" takes the new one.
TEST_F(ProceduralMaterialTest, TimeFollowsTheUpdateRateAndEveryBackwardStep)
{
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadNothing);
    // The step table below is worked out for 42 ms, so another default rate must stop the test
    // here.
    ASSERT_EQ(material->m_AnimationUpdateRate, 42);
    // A reference into the material's own input table, so it shows the value after each call
    // without another lookup.
    const SubstanceInput& time = *material->FindInput("$time");
    struct Step
    {
        float at;
        float expected;
    };
    // Calls 10 ms apart: $time moves once 42 ms have passed since it was set.
    const Step kSteps[] = {{0.01f, 0.0f}, {0.02f, 0.0f}, {0.04f, 0.0f}, {0.05f, 0.05f}, {0.06f, 0.05f},
                           {0.09f, 0.05f}, {0.10f, 0.10f}, {0.11f, 0.10f},
                           // Back in time: always.
                           {0.03f, 0.03f}};
    for (const Step& step : kSteps)
    {
        material->UpdateAnimation(step.at);
        EXPECT_EQ(time.value.scalar[0], step.expected) << "at " << step.at;
    }
    material->m_AnimationUpdateRate = 0;
    // Far more time has passed than any earlier step needed, so only the rate of 0 can hold the
    // value at 0.03.
    material->UpdateAnimation(5.0f);
    EXPECT_EQ(time.value.scalar[0], 0.03f) << "a rate of 0 stops the animation";
}

// While playing, a BakeAndDiscard material keeps its input values and logs one warning tied to its
// own instance ID.
TEST_F(ProceduralMaterialTest, BakeAndDiscardRefusesInputsWhilePlaying)
{
    // The playing state is global, so it is saved here and put back before the first check. An
    // assertion that leaves the test early then cannot pass it on to later tests.
    const bool wasPlaying = IsPlaying();
    SetIsPlaying(true);
    ProceduralMaterial* material = MakeMaterial("Baked", ProceduralLoadingBehavior::BakeAndDiscard);
    ScopedLogCapture capture;
    const float value[4] = {7, 0, 0, 0};
    material->SetInputByName("cells", value);
    SetIsPlaying(wasPlaying);
    EXPECT_EQ(material->FindInput("cells")->value.scalar[0], 2.0f);
    const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "ProceduralMaterial Baked is in 'BakeAndDiscard' mode and its inputs cannot be set.");
    EXPECT_EQ(entries[0].type, LogType::Warning);
    EXPECT_EQ(entries[0].instanceID, material->GetInstanceID());
}

// The service is not started in this test, so nothing consumes the queue and the commands can be
// inspected where they were put.
TEST_F(ProceduralMaterialTest, LoadingQueuesOneLinkAndKeepsThePendingCountBalanced)
{
    SubstanceSystem& system = *m_System;
    ProceduralMaterial* generated = MakeMaterial("Generated", ProceduralLoadingBehavior::LoadGenerate,
                                                 kSubstanceAnimated);
    ASSERT_EQ(system.GetProcessingQueue().size(), 1u);
    EXPECT_EQ(system.GetProcessingQueue()[0].kind, SubstanceCommandKind::AddPendingLink);
    EXPECT_EQ(system.GetProcessingQueue()[0].materialInstanceID, generated->GetInstanceID());
    // The request carries the prototype name, which differs from the material's own name
    // "Generated".
    EXPECT_EQ(system.GetProcessingQueue()[0].request->m_PrototypeName, "Bricks");
    // The material's own count and the service's counters must rise together by one for the single
    // link; a count raised twice would keep loading waiting.
    EXPECT_EQ(generated->GetPendingGenerations(), 1);
    EXPECT_EQ(system.GetLinkRequests(), 1);
    EXPECT_EQ(system.GetPendingCommands(), 1);
    // A second request before the link finds it queued.
    generated->RebuildTextures();
    EXPECT_EQ(system.GetProcessingQueue().size(), 1u);
    EXPECT_EQ(generated->GetPendingGenerations(), 1);
    EXPECT_EQ(system.GetAnimatedMaterials(), std::vector<std::int32_t>{generated->GetInstanceID()});

    // LoadNothing adds no command and no pending generation, so the queue still holds just the
    // first link.
    ProceduralMaterial* idle = MakeMaterial("Idle", ProceduralLoadingBehavior::LoadNothing);
    EXPECT_EQ(system.GetProcessingQueue().size(), 1u);
    EXPECT_EQ(idle->GetPendingGenerations(), 0);

    // Built by hand with a texture but no package. FinishLoad marks it broken and queues nothing
    // for it.
    ProceduralMaterial* orphan = ProduceObject<ProceduralMaterial>(kMemMaterial);
    orphan->SetTextureIDs({MakeTexture("t", 1, 100, 1)->GetInstanceID()});
    orphan->FinishLoad(AwakeFromLoadMode::Created);
    EXPECT_TRUE(orphan->GetSubstanceData().HasFlag(kSubstanceBroken)) << "no package";
    EXPECT_EQ(system.GetProcessingQueue().size(), 1u);

    // Destroying the material must also take its ID off the animated list, or the service would
    // keep stepping an object that is gone.
    DestroyObjectHighLevel(generated);
    EXPECT_TRUE(system.GetAnimatedMaterials().empty());
}

// The message names QueueSubstance(), the step that refuses, although the test calls
// RebuildTextures.
TEST_F(ProceduralMaterialTest, AFrozenMaterialRaisesNamingTheCall)
{
    StartScriptingRuntimeOnce();
    SubstanceSystem& system = *m_System;
    ProceduralMaterial* material = MakeMaterial("Frozen", ProceduralLoadingBehavior::LoadNothing);
    material->GetSubstanceData().m_Flags |= kSubstanceFrozen;
    // Stays null when nothing is raised; the message then reads as empty and the comparison fails.
    ScriptingExceptionPtr raised = nullptr;
    try
    {
        material->RebuildTextures();
    }
    catch (const ThrownScriptingException& thrown)
    {
        raised = thrown.GetException();
    }
    EXPECT_EQ(MessageOf(raised), "ProceduralMaterial Frozen has been frozen with FreezeAndReleaseSourceData() and "
                                 "QueueSubstance() cannot be used anymore.");
    // The raise has to come before anything is queued, so no command is left behind for the frozen
    // material.
    EXPECT_TRUE(system.GetProcessingQueue().empty());
}

// Follows one texture from sharing to separation: the clone first uses the source's textures, gets
// its own on its first rebuild, and shows them only once they hold pixels.
TEST_F(ProceduralMaterialTest, AnInstanceSharesTexturesUntilItsFirstGenerationThenShowsItsCopies)
{
    ProceduralMaterial* source = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadGenerate);
    const std::int32_t mainTex = ShaderPropertyID::Lookup("_MainTex");
    ProceduralTexture* sourceDiffuse = source->GetOutputTexture(0);
    // Binds the output to a shader property, so that the later switch to the copy can be seen
    // through GetTexture.
    source->SetTexture(mainTex, sourceDiffuse);

    Material* instanced = Material::GetInstantiatedMaterial(source, 1234, 1);
    auto* clone = ObjectCast<ProceduralMaterial>(instanced);
    ASSERT_NE(clone, nullptr) << "a procedural material is instanced by its own clone";
    EXPECT_STREQ(clone->GetName(), "Bricks (Instance)");
    EXPECT_EQ(clone->GetTextureIDs(), source->GetTextureIDs());
    // Instancing renames the shared texture itself, and the copy made later has the same name.
    // Names cannot tell the two apart, so the checks below compare pointers.
    EXPECT_STREQ(sourceDiffuse->GetName(), "Bricks_diffuse (Clone)");
    EXPECT_TRUE(clone->GetSubstanceData().HasFlag(kSubstanceOutputsShared));
    EXPECT_TRUE(clone->GetSubstanceData().HasFlag(kSubstanceUseStoredLinkedData));
    EXPECT_EQ(clone->GetTexture(mainTex), sourceDiffuse);
    EXPECT_EQ(clone->GetSubstanceData().GetPackageData(), source->GetSubstanceData().GetPackageData());

    // The first generation request ends the sharing: the clone gets textures that name it as their
    // owner.
    clone->RebuildTextures();
    EXPECT_FALSE(clone->GetSubstanceData().HasFlag(kSubstanceOutputsShared));
    ProceduralTexture* copy = clone->GetOutputTexture(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, sourceDiffuse);
    EXPECT_STREQ(copy->GetName(), "Bricks_diffuse (Clone)");
    EXPECT_EQ(copy->GetOwningMaterial(), clone);
    EXPECT_EQ(copy->GetSubstanceMaterialID(), clone->GetInstanceID());
    EXPECT_EQ(clone->GetTexture(mainTex), sourceDiffuse) << "until the copy has pixels";

    // 4 by 4 pixels of 4 bytes each, 64 bytes in all.
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x80);
    SubstanceOutputImage image{pixels.data(), 4, 4, 0, 0, 1};
    // Uploads by hand in place of a finished computation. This is the moment at which the clone's
    // property moves from the source's texture to the copy.
    copy->UploadSubstanceOutput(image);
    EXPECT_EQ(clone->GetTexture(mainTex), copy);
    EXPECT_EQ(source->GetTexture(mainTex), sourceDiffuse) << "the source keeps its own texture";
    EXPECT_EQ(copy->GetOutputDesc().textureFlags & kSubstanceTextureRebindPending, 0u);
}

TEST_F(ProceduralMaterialTest, RebuildAllSkipsAMaterialWithATextureNeverUploadedButStillUnloads)
{
    // RebuildAll needs a running service here, since its generations must actually reach the kit.
    m_System->Start();
    // Both textures generated; and one baked beside one in state 0.
    ProceduralMaterial* whole = MakeMaterial("Whole", ProceduralLoadingBehavior::LoadNothing);
    ProceduralMaterial* partial = MakeMaterial("Partial", ProceduralLoadingBehavior::LoadNothing);
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x40);
    for (ProceduralTexture* texture : {whole->GetOutputTexture(0), whole->GetOutputTexture(1)})
    {
        SubstanceOutputImage image{pixels.data(), 4, 4, 0, 0, 1};
        texture->UploadSubstanceOutput(image);
    }
    partial->GetOutputTexture(0)->SetBakedData(pixels, TextureParameters{4, 4, 1, 4});
    partial->GetOutputTexture(0)->UploadBakedData();
    ASSERT_EQ(partial->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadBaked);
    // Puts the second texture back to the state of never having been uploaded, which is what makes
    // the rebuild skip this material.
    partial->GetOutputTexture(1)->DeleteDeviceTexture();
    ASSERT_EQ(partial->GetOutputTexture(1)->GetUploadState(), kSubstanceUploadNothing);
    // Forgets deletions made during the setup, so the count below covers the rebuild alone.
    m_Device.deleted.clear();

    ProceduralMaterial::RebuildAll(true, true);

    EXPECT_EQ(partial->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadNothing) << "baked textures unload";
    EXPECT_EQ(partial->GetOutputTexture(0)->GetUploadedParameters().textureFormat, 62);
    // Two textures of the whole material and the baked one of the partial material. The fourth had
    // no device texture left to delete.
    EXPECT_EQ(m_Device.deleted.size(), 3u);
    EXPECT_EQ(m_System->GetKitComputeCount(), 1) << "only the whole material is generated again";
    for (ProceduralTexture* texture : {whole->GetOutputTexture(0), whole->GetOutputTexture(1)})
        EXPECT_EQ(texture->GetUploadState(), kSubstanceUploadGenerated) << texture->GetName();
    // The skipped material is marked as well, and neither may be left with a pending generation.
    for (ProceduralMaterial* material : {whole, partial})
    {
        EXPECT_TRUE(material->GetSubstanceData().HasFlag(kSubstanceRebuiltByRebuildAll)) << material->GetName();
        EXPECT_EQ(material->GetPendingGenerations(), 0) << material->GetName();
    }

    // The texture reload walk reaches it through the service: unload only.
    m_System->ReloadAllTextures(true, false);
    EXPECT_EQ(whole->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadNothing);
    // Still the one computation from before, because the reload flag was false.
    EXPECT_EQ(m_System->GetKitComputeCount(), 1);
}

// Plays the part of the processing side: a request is copied from the material, altered as if
// computed, and applied after the user has set an input in between.
TEST_F(ProceduralMaterialTest, ComputedDataKeepsValuesSetMeanwhileAndTheTexturesUploadState)
{
    ProceduralMaterial* material = MakeMaterial("Bricks", ProceduralLoadingBehavior::LoadNothing);
    ProceduralMaterialData request;
    ProceduralMaterialData::CopyForRequest(request, *material);
    EXPECT_TRUE(request.m_Outputs[0].generated) << "in a request: the texture is alive";
    // The request holds 99 while the material is set to 6 below, so the check shows which of the
    // two values survives.
    request.m_Inputs[3].value.scalar[0] = 99;
    request.m_Inputs[3].flags = 0;
    request.m_Outputs[0].m_Mipmaps = 5;
    // Upload state belongs to the live texture. This value must not reach it, whereas the mip
    // count set above must.
    request.m_Outputs[0].uploadState = 4;
    request.m_Flags |= kSubstanceOutputsCached;
    const float meanwhile[4] = {6, 0, 0, 0};
    material->SetInputByName("cells", meanwhile);

    material->ApplyComputedData(request);
    const ProceduralMaterialData& data = material->GetSubstanceData();
    EXPECT_EQ(data.m_Inputs[3].value.scalar[0], 6.0f);
    // Setting the input meanwhile had marked it as changed; applying the request replaces those
    // flags with its own, and only the value is kept.
    EXPECT_EQ(data.m_Inputs[3].flags, 0u) << "the rest of the input is the request's";
    EXPECT_TRUE(data.HasFlag(kSubstanceOutputsCached));
    const ProceduralOutputDesc& own = material->GetOutputTexture(0)->GetOutputDesc();
    EXPECT_EQ(own.m_Mipmaps, 5);
    EXPECT_EQ(own.uploadState, kSubstanceUploadPlaceholder);
    EXPECT_FALSE(own.generated) << "a placeholder is no uploaded pixel data";
    EXPECT_FALSE(data.m_Outputs[0].generated);
}

// Linked data is stored per prototype name. The first save wins, and a second under the same name
// returns false, logs one message and leaves the bytes alone.
TEST_F(ProceduralMaterialTest, ThePackageStoreKeepsTheFirstBinaryOfAName)
{
    SubstanceArchive* archive = MakeArchive();
    SubstancePackageData* package = archive->GetSharedPackageData();
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->GetAssemblySize(), archive->GetPackageBytes().size());
    // An array rather than a pointer, so sizeof gives the whole content with its closing zero: 13
    // bytes here and 7 for the second.
    const char first[] = "first binary";
    const char second[] = "second";
    ScopedLogCapture capture;
    EXPECT_FALSE(package->HasLinkedData("Bricks"));
    // Asking for a missing name gives null without a message, as the empty capture below confirms.
    EXPECT_EQ(package->GetLinkedData("Bricks"), nullptr);
    EXPECT_TRUE(package->SaveLinkedData("Bricks", first, sizeof(first)));
    EXPECT_TRUE(capture.GetMessages().empty());
    EXPECT_FALSE(package->SaveLinkedData("Bricks", second, sizeof(second)));
    EXPECT_EQ(capture.GetMessages(),
              std::vector<std::string>{"Trying to save linked substance data to a package that already has it"});
    EXPECT_EQ(std::memcmp(package->GetLinkedData("Bricks"), first, sizeof(first)), 0);
    EXPECT_EQ(package->GetLinkedDataSize("Bricks"), sizeof(first));
    // Another prototype name is another entry.
    EXPECT_TRUE(package->SaveLinkedData("Tiles", second, sizeof(second)));
    EXPECT_EQ(std::memcmp(package->GetLinkedData("Tiles"), second, sizeof(second)), 0);
    // Checked again after "Tiles" was added, since a new entry must not disturb the bytes of an
    // older one.
    EXPECT_EQ(std::memcmp(package->GetLinkedData("Bricks"), first, sizeof(first)), 0);
}

namespace
{
// Records every visited reference and moves each one by 1000.
class ShiftingFunctor final : public GenerateIDFunctor
{
public:
    int MapInstanceID(int instanceID, std::uint32_t) override
    {
        visited.push_back(instanceID);
        // 0 means no reference and has to stay 0; shifting it would turn an empty reference into
        // one that points at 1000.
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    // Holds the IDs as they were before the shift, in visiting order and with repeats.
    std::vector<int> visited;
};
} // namespace

// Checks that remapping reaches each kind of reference the material holds and writes the new IDs
// back. The order of the visits is not checked.
TEST_F(ProceduralMaterialTest, RemappingVisitsTexturesPackageAndInputTexturesThenNamesThePrototype)
{
    ProceduralMaterial* material = MakeMaterial("Remapped", ProceduralLoadingBehavior::LoadNothing);
    auto* picture = ProduceObject<Texture2D>();
    material->FindInput("picture")->value.texture = picture->GetInstanceID();
    material->GetSubstanceData().m_PrototypeName.clear();
    // Copied before the remap, which overwrites the IDs inside the material.
    const std::vector<std::int32_t> textures = material->GetTextureIDs();
    const int package = material->GetPackageID();

    ShiftingFunctor functor;
    // With write-back on, the IDs returned by the functor replace the stored ones; the checks
    // below depend on that.
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On, &functor);
    material->TransferRemap(remap);
    for (int id : {textures[0], textures[1], package, picture->GetInstanceID()})
        EXPECT_NE(std::find(functor.visited.begin(), functor.visited.end(), id), functor.visited.end()) << id;
    EXPECT_EQ(material->GetTextureIDs()[0], textures[0] + 1000);
    EXPECT_EQ(material->GetPackageID(), package + 1000);
    // Only the stored reference moves. The picture object keeps its own ID, so it can still serve
    // as the base for the comparison.
    EXPECT_EQ(material->FindInput("picture")->value.texture, picture->GetInstanceID() + 1000);
    // The prototype name was cleared above, so the remap had to fill it in from the material's
    // name.
    EXPECT_EQ(material->GetSubstanceData().m_PrototypeName, "Remapped");

    // The opposite direction: a texture's reference back to its material must be remapped too,
    // here with a functor of its own.
    ProceduralTexture* texture = MakeTexture("t", 1, 100, 1);
    texture->SetSubstanceMaterialID(material->GetInstanceID());
    ShiftingFunctor textureFunctor;
    ReferenceRemapTransfer textureRemap(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::On,
                                        &textureFunctor);
    texture->TransferRemap(textureRemap);
    EXPECT_EQ(texture->GetSubstanceMaterialID(), material->GetInstanceID() + 1000);
}
