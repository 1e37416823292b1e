// Materials: building the runtime sheet from the shader's defaults and the
// saved values, copy-on-write of the shared record, the stale rule, keywords,
// tag overrides, copies and instances, and the saved form.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MaterialTestWorld.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
std::string PassSource(const std::string& inside)
{
    return "Pass { " + inside + " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }";
}

std::string ShaderSource(const std::string& name, const std::string& body)
{
    return "Shader \"" + name + "\" { " + body + " }";
}

const std::string kErrorSource =
    ShaderSource("Hidden/InternalErrorShader", "SubShader { Tags { \"Queue\" = \"Overlay\" } " + PassSource("") +
                                                   PassSource("") + " }");

// A colour, a float read by the render state, a plain float and a texture.
const std::string kLitSource = ShaderSource(
    "Test/Lit", "Properties { _Color (\"C\", Color) = (1, 0.5, 0, 1) _ZWrite (\"Z\", Float) = 1 "
                "_Glossiness (\"G\", Float) = 0.5 _MainTex (\"T\", 2D) = \"white\" {} } "
                "SubShader { Tags { \"RenderType\" = \"Opaque\" } " +
                    PassSource("ZWrite [_ZWrite]") + PassSource("Tags { \"LightMode\" = \"ShadowCaster\" }") + " }");

class MaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Start(kErrorSource);
        m_Lit = NewShader(kLitSource);
        ASSERT_TRUE(m_Lit->IsSupported());
    }
    void TearDown() override { m_World.Stop(); }

    static Shader* NewShader(const std::string& source) { return MaterialTestWorld::NewShader(source); }
    static std::int32_t Id(const char* name) { return ShaderPropertyID::Lookup(name); }

    MaterialTestWorld m_World;
    Shader* m_Lit = nullptr;
    ScopedLogCapture m_Log;
};
} // namespace

TEST_F(MaterialTest, AHolderKeepsItsSnapshotWhileTheMaterialChanges)
{
    Material* material = Material::CreateMaterial(m_Lit, 0);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(held, material->GetSharedMaterialData());

    material->SetFloat(Id("_Glossiness"), 0.25f);
    EXPECT_NE(held, material->GetSharedMaterialData());
    EXPECT_EQ(0.25f, material->GetFloat(Id("_Glossiness")));
    const ShaderPropertySheet& snapshot = held->properties;
    EXPECT_EQ(0.5f, snapshot.GetFloatValue(snapshot.Find(kShaderPropFloat, Id("_Glossiness"))));
    EXPECT_EQ(1, held->GetRefCount());
    // Nothing the shadow caster or the render state reads: still fresh.
    EXPECT_FALSE(material->GetSharedMaterialData()->IsStale());
    SharedMaterialData* fresh = material->TryAcquireSharedMaterialData();
    ASSERT_NE(nullptr, fresh);
    fresh->Release(kMemMaterial);

    // A value the render state reads makes the record stale: no off-thread
    // acquisition until it is refreshed.
    material->SetFloat(Id("_ZWrite"), 0.0f);
    EXPECT_TRUE(material->GetSharedMaterialData()->IsStale());
    EXPECT_EQ(nullptr, material->TryAcquireSharedMaterialData());
    SharedMaterialData* refreshed = material->AcquireSharedMaterialData();
    EXPECT_FALSE(refreshed->IsStale());
    refreshed->Release(kMemMaterial);
    held->Release(kMemMaterial);
}

TEST_F(MaterialTest, BuildingAndPropertyRules)
{
    Quillmark::RuntimeShader* error = m_World.errorShader->GetRuntimeShader();
    Material* bare = Material::CreateMaterial(nullptr, 0);
    EXPECT_EQ(m_World.errorShader, bare->GetShader());
    EXPECT_EQ(error->GetActiveSubShader().GetPassCount(), bare->GetPassCount());
    EXPECT_EQ(error->GetQueue(), bare->GetActualRenderQueue());
    EXPECT_EQ(4000, bare->GetActualRenderQueue());

    Material* lit = Material::CreateMaterial(m_Lit, 0);
    EXPECT_EQ("Test/Lit", std::string(lit->GetName()));
    struct QueueCase
    {
        int custom;
        int actual;
    } queues[] = {{-1, 2000}, {0, 0}, {3000, 3000}};
    for (const QueueCase& c : queues)
    {
        lit->SetCustomRenderQueue(c.custom);
        EXPECT_EQ(c.actual, lit->GetActualRenderQueue()) << c.custom;
    }

    // The shader's defaults complete the saved maps.
    const OrvanPropertySheet& saved = lit->GetSavedProperties();
    ASSERT_EQ(1u, saved.m_Colors.count(Id("_Color")));
    EXPECT_EQ(0.5f, saved.m_Colors.at(Id("_Color")).g);
    ASSERT_EQ(1u, saved.m_TexEnvs.count(Id("_MainTex")));
    const OrvanTexEnv& env = saved.m_TexEnvs.at(Id("_MainTex"));
    EXPECT_EQ((std::vector<float>{1, 1, 0, 0, 0}),
              (std::vector<float>{env.scale[0], env.scale[1], env.offset[0], env.offset[1], float(env.m_Texture)}));
    EXPECT_EQ(0u, saved.m_Colors.count(Id("_MainTex_ST")));

    // An undeclared float lives only in the sheet, until the next build.
    lit->SetFloat(Id("_Undeclared"), 3.0f);
    EXPECT_EQ(3.0f, lit->GetFloat(Id("_Undeclared")));
    EXPECT_EQ(0u, saved.m_Floats.count(Id("_Undeclared")));
    lit->BuildProperties();
    EXPECT_FALSE(lit->HasProperty(Id("_Undeclared")));

    // A saved float the shader does not declare stays saved, outside the sheet.
    lit->GetSavedProperties().m_Floats[Id("_Extra")] = 7.0f;
    lit->BuildProperties();
    EXPECT_EQ(1u, saved.m_Floats.count(Id("_Extra")));
    EXPECT_FALSE(lit->HasProperty(Id("_Extra")));

    // Getters of missing names.
    EXPECT_EQ(0.0f, lit->GetFloat(Id("_Missing")));
    EXPECT_EQ(0.0f, lit->GetColor(Id("_Missing")).a);
    const Vector4f st = lit->GetTextureScaleAndOffset(Id("_MissingTex"));
    EXPECT_EQ((std::vector<float>{1, 1, 0, 0}), (std::vector<float>{st.x, st.y, st.z, st.w}));

    const float scale[2] = {2.0f, 3.0f};
    const float offset[2] = {0.5f, 0.25f};
    lit->SetTextureScaleAndOffset(Id("_MainTex"), scale, offset);
    lit->SetTextureScaleAndOffsetIndexed(Id("_MainTex"), 3, 0.75f);
    const Vector4f mainST = lit->GetTextureScaleAndOffset(Id("_MainTex"));
    EXPECT_EQ((std::vector<float>{2, 3, 0.5f, 0.75f}), (std::vector<float>{mainST.x, mainST.y, mainST.z, mainST.w}));
    EXPECT_EQ(0.75f, saved.m_TexEnvs.at(Id("_MainTex")).offset[1]);

    lit->SetColorIndexed(Id("_Color"), 2, 0.125f);
    EXPECT_EQ(0.125f, saved.m_Colors.at(Id("_Color")).b);
    EXPECT_EQ(0.125f, lit->GetColor(Id("_Color")).b);
}

TEST_F(MaterialTest, KeywordsComeOutInByteOrderAndSetPassRestoresTheContext)
{
    Material* material = Material::CreateMaterial(m_Lit, 0);
    material->EnableKeyword("ZED");
    material->EnableKeyword("ALPHA");
    material->EnableKeyword("MID");
    EXPECT_EQ("ALPHA MID ZED", material->GetShaderKeywordString());
    EXPECT_EQ((std::vector<std::string>{"ALPHA", "MID", "ZED"}), material->GetShaderKeywords());

    // Enabling it again changes nothing, not even the stale bit.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    material->EnableKeyword("MID");
    EXPECT_EQ("ALPHA MID ZED", material->GetShaderKeywordString());
    EXPECT_FALSE(material->GetSharedMaterialData()->IsStale());
    material->DisableKeyword("MID");
    EXPECT_EQ("ALPHA ZED", material->GetShaderKeywordString());
    EXPECT_NE(held, material->GetSharedMaterialData());
    EXPECT_TRUE(material->GetSharedMaterialData()->IsStale());
    held->Release(kMemMaterial);

    ShaderPassContext context(kMemTempAlloc);
    context.keywords.Enable(ShaderKeywordMap::Create("GLOBAL_ONE"));
    const ShaderKeywordSet before = context.keywords;
    material->SetPass(0, context, 0);
    EXPECT_EQ(before, context.keywords);
    material->SetPass(9, context, 0);
    EXPECT_EQ(before, context.keywords);
}

TEST_F(MaterialTest, TagOverridesAndShaderChanges)
{
    Material* material = Material::CreateMaterial(m_Lit, 0);
    material->SetOverrideTag("RenderType", "Transparent");
    EXPECT_EQ("Transparent", material->GetOverrideTag("RenderType"));
    material->SetOverrideTag("RenderType", "Cutout");
    EXPECT_EQ("Cutout", material->GetOverrideTag("RenderType"));
    material->SetOverrideTag("RenderType", "");
    EXPECT_EQ("", material->GetOverrideTag("RenderType"));

    material->SetOverrideTag("RenderType", "Transparent");
    material->SetCustomRenderQueue(3100);
    material->SetShader(m_Lit);
    EXPECT_EQ("", material->GetOverrideTag("RenderType"));
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
}

TEST_F(MaterialTest, CopiesAndInstances)
{
    Material* source = Material::CreateMaterial(m_Lit, 0);
    source->SetFloat(Id("_Glossiness"), 0.9f);
    source->EnableKeyword("KW_A");
    source->SetCustomRenderQueue(2500);
    source->SetOverrideTag("Custom", "Yes");

    Material* copy = Material::CreateMaterialCopy(*source, 0);
    EXPECT_EQ(0.9f, copy->GetFloat(Id("_Glossiness")));
    EXPECT_EQ("KW_A", copy->GetShaderKeywordString());
    EXPECT_EQ(2500, copy->GetActualRenderQueue());
    EXPECT_EQ("Yes", copy->GetOverrideTag("Custom"));

    Material* other = Material::CreateMaterial(nullptr, 0);
    other->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(0.9f, other->GetFloat(Id("_Glossiness")));
    EXPECT_EQ(m_World.errorShader, other->GetShader());

    SetIsPlaying(false);
    Material* instance = Material::GetInstantiatedMaterial(source, 77, 0);
    EXPECT_TRUE(m_Log.Contains("Instantiating material due to calling renderer.material during edit mode."));
    EXPECT_EQ("Test/Lit (Instance)", std::string(instance->GetName()));
    EXPECT_EQ(77, instance->GetOwnerRenderer());
    EXPECT_EQ(instance->GetInstanceID(), instance->GetSharedMaterialData()->ownerMaterial);
    EXPECT_EQ(0.9f, instance->GetFloat(Id("_Glossiness")));
    EXPECT_EQ(instance, Material::GetInstantiatedMaterial(instance, 77, 1));
    Material* second = Material::GetInstantiatedMaterial(instance, 78, 1);
    EXPECT_NE(instance, second);
    EXPECT_EQ("Test/Lit (Instance) (Instance)", std::string(second->GetName()));
}

namespace
{
// The material alone: its shader reference is written as null.
std::vector<std::uint8_t> WriteFile(Material& material)
{
    SerializedFileWriter writer;
    writer.AddObject(material, 2);
    return writer.Build();
}

// The material of a file written by WriteFile, read into a new object.
Material* ReadFile(const std::vector<std::uint8_t>& bytes)
{
    int result = -1;
    SerializedFilePtr file = OpenBytes(bytes, &result);
    EXPECT_EQ(0, result);
    Material* loaded = ProduceObject<Material>();
    bool safeRead = false;
    if (file != nullptr && result == 0)
        file->ReadObject(2, 0, true, nullptr, &safeRead, *loaded);
    return loaded;
}

// Where each name's bytes first occur.
std::vector<std::size_t> Positions(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& names)
{
    std::vector<std::size_t> out;
    const std::string text(bytes.begin(), bytes.end());
    for (const std::string& name : names)
        out.push_back(text.find(name));
    return out;
}
} // namespace

TEST_F(MaterialTest, TheSavedFormRoundTripsInNameOrder)
{
    // Ids assigned in the order opposite to the names'.
    const std::int32_t zulu = Id("_Zulu_Float");
    const std::int32_t alpha = Id("_Alpha_Float");
    ASSERT_LT(zulu, alpha);
    Material* material = Material::CreateMaterial(m_Lit, 0);
    material->GetSavedProperties().m_Floats[zulu] = 1.0f;
    material->GetSavedProperties().m_Floats[alpha] = 2.0f;
    material->SetColor(Id("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    material->SetOverrideTag("RenderType", "Transparent");
    material->EnableKeyword("KW_B");
    material->SetCustomRenderQueue(2450);
    material->SetLightmapFlags(2);

    const std::vector<std::uint8_t> bytes = WriteFile(*material);
    ASSERT_FALSE(bytes.empty());
    const std::vector<std::size_t> at = Positions(bytes, {"_Alpha_Float", "_Glossiness", "_Zulu_Float"});
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_NE(std::string::npos, at[2]);

    Material* loaded = ReadFile(bytes);
    loaded->FinishLoad(AwakeFromLoadMode::LoadedFromFile);

    const OrvanPropertySheet& a = material->GetSavedProperties();
    const OrvanPropertySheet& b = loaded->GetSavedProperties();
    EXPECT_EQ(a.m_Floats, b.m_Floats);
    ASSERT_EQ(a.m_Colors.size(), b.m_Colors.size());
    EXPECT_EQ(0.3f, b.m_Colors.at(Id("_Color")).b);
    ASSERT_EQ(a.m_TexEnvs.size(), b.m_TexEnvs.size());
    EXPECT_EQ("Transparent", loaded->GetOverrideTag("RenderType"));
    EXPECT_EQ("KW_B", loaded->GetShaderKeywordString());
    EXPECT_EQ((std::vector<std::string>{"KW_B"}), loaded->GetShaderKeywords());
    EXPECT_EQ(2450, loaded->GetCustomRenderQueue());
    EXPECT_EQ(2u, loaded->GetLightmapFlags());
    EXPECT_EQ("Test/Lit", std::string(loaded->GetName()));
}

TEST_F(MaterialTest, ARepeatedSavedNameKeepsItsFirstValue)
{
    Material* material = Material::CreateMaterial(m_Lit, 0);
    material->GetSavedProperties().m_Floats.clear();
    material->GetSavedProperties().m_Floats[Id("_Dup_A")] = 1.0f;
    material->GetSavedProperties().m_Floats[Id("_Dup_B")] = 2.0f;
    std::vector<std::uint8_t> bytes = WriteFile(*material);
    // Rename the second entry to the first one's name (same length).
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t second = text.find("_Dup_B");
    ASSERT_NE(std::string::npos, second);
    bytes[second + 5] = 'A';

    Material* loaded = ReadFile(bytes);
    ASSERT_EQ(1u, loaded->GetSavedProperties().m_Floats.size());
    EXPECT_EQ(1.0f, loaded->GetSavedProperties().m_Floats.at(Id("_Dup_A")));
}

TEST_F(MaterialTest, ShutdownClearsEveryMaterialsProperties)
{
    Material* material = Material::CreateMaterial(m_Lit, 0);
    material->SetFloat(Id("_Glossiness"), 0.25f);
    ASSERT_TRUE(material->GetSharedMaterialData()->properties.HasProperty(Id("_Glossiness")));
    GlobalCallbacks::Get().beforeCleanupObjects.Invoke();
    EXPECT_FALSE(material->GetSharedMaterialData()->properties.HasProperty(Id("_Glossiness")));
}
