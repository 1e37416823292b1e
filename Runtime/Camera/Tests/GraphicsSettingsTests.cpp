/*
 * Checks the graphics settings object: how its built-in shader entries are looked up, what a reset
 * touches, its stored layout and the order of its references. Further tests cover the materials
 * made from those entries and the warming up of shader variants. These reach shaders and materials
 * through a seam of replaceable functions, which FakeSeamTest fills with fakes that record into a
 * FakeShaderWorld. The last test starts and stops the object model itself and follows the render
 * manager through it.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using GraphicsSettingsTest = PlayerManagerTest;

// Shaders are stand-in objects whose pass counts the test sets; materials
// are stand-ins that remember their shader.
struct FakeShaderWorld
{
    // The keys also decide what resolves: an id without an entry here is treated as no shader,
    // even if an object with that id exists.
    std::map<int, int> passCounts; // shader instance id -> passes, -1 none
    // Material instance id to the shader it uses now. The pointers are not owned.
    std::map<int, Object*> materialShaders;
    // Collection ids in the order they were warmed up, so a test can check the sequence as well as
    // the set.
    std::vector<int> warmedUp;
    int materialsMade = 0;
};
// The seam's lambdas capture nothing and find the running test's world through this pointer, so it
// must be set whenever one of them is called.
FakeShaderWorld* g_World = nullptr;

BuiltinShaderSeam MakeFakeSeam()
{
    BuiltinShaderSeam seam;
    // Two conditions apply: the id must be registered in passCounts, and a live object must carry
    // it.
    seam.resolveShader = [](int instanceID) -> Object* {
        return g_World->passCounts.count(instanceID) != 0 ? FindObjectInIDMap(instanceID) : nullptr;
    };
    // operator[] adds a zero count for an id it does not know, after which resolveShader would
    // accept that id. Shaders should therefore come from MakeShader.
    seam.getActivePassCount = [](Object& shader) { return g_World->passCounts[shader.GetInstanceID()]; };
    seam.getMaterialShader = [](Object& material) { return g_World->materialShaders[material.GetInstanceID()]; };
    seam.setMaterialShader = [](Object& material, Object& shader) {
        g_World->materialShaders[material.GetInstanceID()] = &shader;
    };
    // The new material takes the hide flags it is given and its shader's name, and is linked to
    // the shader at once, so a later getMaterialShader finds it. The counter lets tests tell a
    // reused material from a new one.
    seam.createMaterial = [](Object& shader, int hideFlags) -> Object* {
        Object* material = ProduceObjectOfClass(StandInMaterial::kClassID);
        material->SetHideFlags(hideFlags);
        material->SetName(shader.GetName());
        g_World->materialShaders[material->GetInstanceID()] = &shader;
        ++g_World->materialsMade;
        return material;
    };
    seam.resolveVariantCollection = [](int instanceID) -> Object* { return FindObjectInIDMap(instanceID); };
    seam.warmUpVariantCollection = [](Object& collection) { g_World->warmedUp.push_back(collection.GetInstanceID()); };
    return seam;
}

class FakeSeamTest : public GraphicsSettingsTest
{
protected:
    // The world pointer is set before the seam goes in, and TearDown undoes the steps in reverse,
    // so the fake functions are not installed while g_World is null.
    void SetUp() override
    {
        GraphicsSettingsTest::SetUp();
        g_World = &m_World;
        SetBuiltinShaderSeam(MakeFakeSeam());
    }
    void TearDown() override
    {
        // A default-constructed seam goes back in, the state that WithoutTheSeamNoShaderResolves
        // relies on. A fake left behind would dereference the null g_World in a later test.
        SetBuiltinShaderSeam(BuiltinShaderSeam());
        g_World = nullptr;
        GraphicsSettingsTest::TearDown();
    }

    // Registering the pass count is what makes the shader resolvable. A count of -1 stands for a
    // shader that resolves but has no active passes.
    Object* MakeShader(const char* name, int passes)
    {
        Object* shader = ProduceObjectOfClass(StandInShader::kClassID);
        shader->SetName(name);
        m_World.passCounts[shader->GetInstanceID()] = passes;
        return shader;
    }

    FakeShaderWorld m_World;
};

// Copies the bytes out because the offset need not be aligned for an int. The caller must make
// sure that four bytes are left from the offset on.
std::int32_t IntAt(const Bytes& bytes, std::size_t offset)
{
    std::int32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}
} // namespace

TEST_F(GraphicsSettingsTest, EntriesByTypeNumber)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    struct Case
    {
        int type;
        BuiltinShaderSettings* entry;
    };
    // Motion vectors have number 8, not 7. The gap at 7 and numbers outside the range, such as 99
    // and -1, fall back to the deferred entry. Comparing addresses proves that the getter returns
    // the member itself and not a copy.
    const Case cases[] = {
        {0, &settings->m_Deferred},       {1, &settings->m_DeferredReflections}, {2, &settings->m_LegacyDeferred},
        {3, &settings->m_ScreenSpaceShadows}, {4, &settings->m_DepthNormals}, {5, &settings->m_LightHalo},
        {6, &settings->m_LensFlare},      {8, &settings->m_MotionVectors},       {7, &settings->m_Deferred},
        {99, &settings->m_Deferred},      {-1, &settings->m_Deferred},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&settings->GetBuiltinShaderSettings(static_cast<BuiltinShaderType>(c.type)), c.entry) << c.type;

    settings->m_SpritesDefaultMaterial = PPtr<Material>(42);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial(false).GetInstanceID(), 42);
    // Passing true gives a null reference even though a material is set.
    EXPECT_TRUE(settings->GetSpritesDefaultMaterial(true).IsNull());
    // Tier indices start at 0, so index 2 reads m_ShaderSettings_Tier3, and index 1 must not see
    // the change.
    settings->m_ShaderSettings_Tier3.useCascadedShadowMaps = true;
    EXPECT_TRUE(settings->GetTierSettings(2).useCascadedShadowMaps);
    EXPECT_FALSE(settings->GetTierSettings(1).useCascadedShadowMaps);
}

TEST_F(GraphicsSettingsTest, OnResetRestoresModesAndTiersOnly)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    settings->m_Deferred.m_Mode = 0;
    settings->m_MotionVectors.m_Mode = 2;
    settings->m_Deferred.m_Shader = PPtr<Shader>(7);
    settings->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(9));
    settings->m_ShaderSettings_Tier2.useCascadedShadowMaps = true;
    // Modes return to 1 and the tier settings to their defaults, while shader references and the
    // included list survive. Resetting those too would lose what a project has assigned.
    settings->OnReset();
    EXPECT_EQ(settings->m_Deferred.m_Mode, 1);
    EXPECT_EQ(settings->m_MotionVectors.m_Mode, 1);
    EXPECT_FALSE(settings->m_ShaderSettings_Tier2.useCascadedShadowMaps);
    EXPECT_EQ(settings->m_Deferred.m_Shader.GetInstanceID(), 7);
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 1u);
}

TEST_F(GraphicsSettingsTest, StoredFormAndRoundTrip)
{
    GraphicsSettings* source = ProduceObject<GraphicsSettings>();
    const Bytes defaults = StoredBytes(*source);
    // The 160 bytes are eight entries of 16 (a 4-byte mode and a 12-byte reference), two 4-byte
    // list counts, the 12-byte sprite material reference and three tiers of 4: 128 + 8 + 12 + 12.
    // A new or resized field changes this sum.
    ASSERT_EQ(defaults.size(), 160u);
    // Eight (mode, reference) pairs, then the two empty lists.
    for (int entry = 0; entry < 8; ++entry)
        EXPECT_EQ(IntAt(defaults, std::size_t(entry) * 16), 1) << entry;
    EXPECT_EQ(IntAt(defaults, 128), 0);
    EXPECT_EQ(IntAt(defaults, 132), 0);

    TypeTree tree;
    BuildTree(*source, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 7);
    const std::vector<std::string> names = ChildNames(root);
    // Eight shader entries, two lists, the sprite material and three tiers make 14. The stored
    // order is not that of the type numbers: screen-space shadows are type 3 but sit at index 2,
    // and motion vectors are type 8 but sit at index 5.
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names[2], "m_ScreenSpaceShadows");
    EXPECT_EQ(names[5], "m_MotionVectors");
    EXPECT_EQ(ChildNames(ChildNamed(root, "m_Deferred")), (std::vector<std::string>{"m_Mode", "m_Shader"}));
    EXPECT_STREQ(ChildNamed(ChildNamed(root, "m_Deferred"), "m_Shader").Type(), "PPtr<Shader>");
    EXPECT_STREQ(ChildNamed(root, "m_SpritesDefaultMaterial").Type(), "PPtr<Material>");
    // An array node has its size as first child and the element as second, so Next() steps over
    // the size to the element type.
    EXPECT_STREQ(ChildNamed(ChildNamed(root, "m_PreloadedShaders"), "Array").Children().Next().Type(),
                 "PPtr<ShaderVariantCollection>");
    EXPECT_STREQ(ChildNamed(root, "m_ShaderSettings_Tier1").Type(), "PlatformShaderSettings");

    // Both values differ from the defaults, so a layout that failed to carry them across would
    // show up in the copy.
    source->m_LightHalo.m_Mode = 0;
    source->m_ShaderSettings_Tier2.useCascadedShadowMaps = true;
    for (const WriterLayout& layout : kWriterLayouts)
    {
        GraphicsSettings* copy = WriteAndReadBack(*source, layout);
        ASSERT_NE(copy, nullptr) << layout.name;
        EXPECT_EQ(StoredBytes(*copy), StoredBytes(*source)) << layout.name;
        EXPECT_EQ(copy->m_LightHalo.m_Mode, 0) << layout.name;
        EXPECT_TRUE(copy->m_ShaderSettings_Tier2.useCascadedShadowMaps) << layout.name;
        DestroyObjectHighLevel(copy);
    }
}

TEST_F(GraphicsSettingsTest, ReferencesAreVisitedInStoredOrder)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(ProduceObjectOfClass(StandInShader::kClassID)->GetInstanceID());
    // The ids are handed out in the expected stored order: shader entries first, then the two
    // lists, then the sprite material. The recorded sequence can then be compared with ids
    // directly.
    settings->m_Deferred.m_Shader = PPtr<Shader>(ids[0]);
    settings->m_MotionVectors.m_Shader = PPtr<Shader>(ids[1]);
    settings->m_LensFlare.m_Shader = PPtr<Shader>(ids[2]);
    settings->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(ids[3]));
    settings->m_PreloadedShaders.push_back(PPtr<ShaderVariantCollection>(ids[4]));
    settings->m_SpritesDefaultMaterial = PPtr<Material>(ids[5]);

    struct Recorder final : GenerateIDFunctor
    {
        int MapInstanceID(int instanceID, std::uint32_t) override
        {
            // Unset references arrive as id 0 and are left out, since most entries have no shader
            // in this test.
            if (instanceID != 0)
                visited.push_back(instanceID);
            // Returning the id unchanged maps each reference to itself, so the walk only observes.
            return instanceID;
        }
        std::vector<int> visited;
    } recorder;
    ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::Off, &recorder);
    settings->TransferRemap(transfer);
    EXPECT_EQ(recorder.visited, ids);
}

TEST_F(GraphicsSettingsTest, WithoutTheSeamNoShaderResolves)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    Object* shader = ProduceObjectOfClass(StandInShader::kClassID);
    // The reference names a live object, so the empty slot below comes from the missing seam and
    // not from a bad id. The failure is also silent: no message is logged.
    settings->m_Deferred.m_Shader = PPtr<Shader>(shader->GetInstanceID());
    Object* slot = nullptr;
    ScopedLogCapture log;
    PrepareBuiltinShaderMaterial(settings->m_Deferred, slot, 2, 61);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(log.GetMessages().empty());
    // With nothing in the preload list this call only has to return normally.
    settings->PreloadShaders();
}

TEST_F(FakeSeamTest, TooFewPassesAreReportedOnTheShader)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    // Both counts fall short of the 3 passes asked for below: 2 is one too few, and -1 means no
    // active passes at all.
    for (const int passes : {2, -1})
    {
        Object* shader = MakeShader("Motion", passes);
        settings->m_MotionVectors.m_Shader = PPtr<Shader>(shader->GetInstanceID());
        Object* slot = nullptr;
        // The capture lives for one round of the loop, so the single entry expected below belongs
        // to the current shader.
        ScopedLogCapture log;
        PrepareBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(BuiltinShaderType::MotionVectors), slot, 3, 61);
        EXPECT_EQ(slot, nullptr) << passes;
        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        ASSERT_EQ(entries.size(), 1u) << passes;
        EXPECT_EQ(entries[0].message, "This custom render path shader needs to have at least 3 passes.");
        EXPECT_EQ(entries[0].type, LogType::Error);
        EXPECT_EQ(entries[0].instanceID, shader->GetInstanceID());
    }
    // No material may have been made, which means the pass count is checked before creation and
    // not afterwards.
    EXPECT_EQ(m_World.materialsMade, 0);
}

TEST_F(FakeSeamTest, OneMaterialPerSlotFollowsTheEntrysShader)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    // Exactly 2 passes for a minimum of 2 shows that the limit is inclusive.
    Object* first = MakeShader("Deferred", 2);
    Object* second = MakeShader("Other deferred", 4);
    settings->m_Deferred.m_Shader = PPtr<Shader>(first->GetInstanceID());
    Object* slot = nullptr;
    PrepareBuiltinShaderMaterial(settings->m_Deferred, slot, 2, 61);
    ASSERT_NE(slot, nullptr);
    Object* material = slot;
    // A second call with the same shader must keep the material already in the slot, so preparing
    // again does not pile up materials.
    PrepareBuiltinShaderMaterial(settings->m_Deferred, slot, 2, 61);
    EXPECT_EQ(slot, material);
    EXPECT_EQ(m_World.materialsMade, 1);
    EXPECT_EQ(material->GetHideFlags(), 61);
    EXPECT_STREQ(material->GetName(), "Deferred");
    EXPECT_EQ(m_World.materialShaders[material->GetInstanceID()], first);

    settings->m_Deferred.m_Shader = PPtr<Shader>(second->GetInstanceID());
    // When the entry's shader changes, the existing material is switched to it and not replaced,
    // so pointers to that material held elsewhere stay valid.
    PrepareBuiltinShaderMaterial(settings->m_Deferred, slot, 2, 61);
    EXPECT_EQ(slot, material);
    EXPECT_EQ(m_World.materialsMade, 1);
    EXPECT_EQ(m_World.materialShaders[material->GetInstanceID()], second);

    // A shader that does not resolve leaves the slot as it is.
    settings->m_Deferred.m_Shader = PPtr<Shader>(12345);
    PrepareBuiltinShaderMaterial(settings->m_Deferred, slot, 2, 61);
    EXPECT_EQ(m_World.materialShaders[material->GetInstanceID()], second);
}

TEST_F(FakeSeamTest, PreloadWarmsUpTheCollectionsThatResolve)
{
    GraphicsSettings* settings = ProduceObject<GraphicsSettings>();
    Object* first = ProduceObjectOfClass(StandInShader::kClassID);
    Object* second = ProduceObjectOfClass(StandInShader::kClassID);
    // The second object goes in first, so the expected result follows list order and not the order
    // of creation.
    settings->m_PreloadedShaders.push_back(PPtr<ShaderVariantCollection>(second->GetInstanceID()));
    // No object has this id. It sits between two good entries to show that a reference which does
    // not resolve is skipped without ending the loop.
    settings->m_PreloadedShaders.push_back(PPtr<ShaderVariantCollection>(-999999));
    settings->m_PreloadedShaders.push_back(PPtr<ShaderVariantCollection>(first->GetInstanceID()));
    settings->PreloadShaders();
    EXPECT_EQ(m_World.warmedUp, (std::vector<int>{second->GetInstanceID(), first->GetInstanceID()}));
}

TEST(GraphicsSettingsClass, StartAndShutdownDriveTheCameraManager)
{
    StartObjectModel();
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    // The clearing of intermediate renderers joins the release callbacks.
    const int callbacks = GetReleaseGraphicsResourcesCallbacks().GetNumRegistered();
    EXPECT_GE(callbacks, 1);
    StopObjectModel();
    EXPECT_EQ(nullptr, GetRenderManagerPtr());
    EXPECT_EQ(callbacks - 1, GetReleaseGraphicsResourcesCallbacks().GetNumRegistered());
}
