#include "Runtime/Player/UnusedAssets.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
std::string g_Console;

// Output is appended, so a test can search the text of several prints at once. A single print
// longer than 511 characters is cut off.
bool CaptureConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Console += text;
    return false;
}

// A material that refers to one texture.
class ReferringMaterial : public StandInMaterial
{
public:
    PPtr<Object> texture;
    // This is how the collector learns of the texture; a reference that is not transferred here
    // would not keep its target loaded.
    void TransferRemap(ReferenceRemapTransfer& transfer) override { transfer.TransferPPtr(texture); }

    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        // The memory is sized for this class and not for its base, because the texture field comes
        // on top. A failed allocation gives null instead of a constructor call on no memory.
        void* memory = LabelledNew(sizeof(ReferringMaterial), label, 16, "", 0);
        return memory != nullptr ? new (memory) ReferringMaterial(label) : nullptr;
    }

protected:
    explicit ReferringMaterial(MemoryLabel label) : StandInMaterial(label) {}
};

// A scene renderer that refers to one material.
class ReferringRenderer : public TestMeshRenderer
{
public:
    PPtr<Object> material;
    void TransferRemap(ReferenceRemapTransfer& transfer) override
    {
        // The base reports its own references first; without this call they would be lost to the
        // walk.
        TestMeshRenderer::TransferRemap(transfer);
        transfer.TransferPPtr(material);
    }

    static Object* Produce(MemoryLabel label, ObjectCreationMode)
    {
        void* memory = LabelledNew(sizeof(ReferringRenderer), label, 16, "", 0);
        return memory != nullptr ? new (memory) ReferringRenderer(label) : nullptr;
    }

protected:
    explicit ReferringRenderer(MemoryLabel label) : TestMeshRenderer(label) {}
};

void UseFactory(int classID, Object* (*produce)(MemoryLabel, ObjectCreationMode), int size)
{
    RTTI* record = FindRTTIByClassID(classID);
    ASSERT_NE(record, nullptr);
    record->factory = produce;
    record->size = size;
}

class UnusedAssetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel();
        InstallTestComponentFactories();
        // Done after the test factories are installed, since installing them later could put the
        // original factories back.
        UseFactory(ReferringMaterial::kClassID, &ReferringMaterial::Produce, sizeof(ReferringMaterial));
        UseFactory(ReferringRenderer::kClassID, &ReferringRenderer::Produce, sizeof(ReferringRenderer));
        g_Console.clear();
        SetConsoleHook(&CaptureConsole);
        // Whatever the environment left unreferenced goes first.
        UnloadUnusedAssets(false);
        // The collection just above prints a summary too, and the tests must not find that text in
        // place of their own.
        g_Console.clear();
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        StopObjectModel();
    }

    // Nothing refers to the new texture, so the next collection takes it unless the test gives it
    // a reference, a flag or a mark.
    Object* NewTexture()
    {
        Object* texture = ProduceObjectOfClass(StandInTexture2D::kClassID);
        texture->SetIsPersistent(true);
        return texture;
    }
};

// Managed statics holding something that is no engine object's wrapper.
class StaticText final : public System::Object
{
    ORVAN_SCRIPTING_CLASS(StaticText)
public:
    inline static Scripting::Ref<System::Object> s_Text;
};

// Takes an id and not a pointer, so it can be asked about an object that has already been
// destroyed.
bool Alive(int instanceID)
{
    return FindObjectInIDMap(instanceID) != nullptr;
}
}  // namespace

TEST_F(UnusedAssetsTest, TextureSurvivesThroughASceneMaterialAndGoesWithoutIt)
{
    const int texture = NewTexture()->GetInstanceID();
    auto* material = static_cast<ReferringMaterial*>(ProduceObjectOfClass(ReferringMaterial::kClassID));
    material->texture = PPtr<Object>(texture);
    GameObject& node = CreateGameObject("node");
    auto* renderer = static_cast<ReferringRenderer*>(AddComponent(node, ReferringRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    // Completes the chain from the node through its renderer and the material to the texture. The
    // material is no scene object, so this link alone keeps it loaded.
    renderer->material = PPtr<Object>(material->GetInstanceID());

    UnloadUnusedAssets(false);
    EXPECT_TRUE(Alive(texture));
    EXPECT_TRUE(Alive(material->GetInstanceID()));
    EXPECT_NE(g_Console.find("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: "),
              std::string::npos)
        << g_Console;
    EXPECT_NE(g_Console.find("Total: "), std::string::npos);
    EXPECT_NE(g_Console.find(" ms  DeleteObjects: "), std::string::npos);

    // The id has to be read now, because the next collection destroys the material.
    const int materialID = material->GetInstanceID();
    // Cutting one link frees two objects: the material still refers to the texture, but a
    // reference from something unreachable does not count. The summary must therefore say 2.
    renderer->material = PPtr<Object>();
    g_Console.clear();
    UnloadUnusedAssets(false);
    EXPECT_FALSE(Alive(materialID));
    EXPECT_FALSE(Alive(texture));
    EXPECT_NE(g_Console.find("\nUnloading 2 unused Assets"), std::string::npos) << g_Console;
}

TEST_F(UnusedAssetsTest, DontUnloadSurvivesAndBundlesAreNeverCandidates)
{
    Object* kept = NewTexture();
    // None of the three objects here is referenced. This one stays because of its hide flags and
    // the bundle because of its class, so only the loose texture goes.
    kept->SetHideFlags(32);
    Object* bundle = ProduceObjectOfClass(142);
    ASSERT_NE(bundle, nullptr);
    const int loose = NewTexture()->GetInstanceID();

    UnloadUnusedAssets(false);
    EXPECT_TRUE(Alive(kept->GetInstanceID()));
    EXPECT_TRUE(Alive(bundle->GetInstanceID()));
    EXPECT_FALSE(Alive(loose));
}

TEST_F(UnusedAssetsTest, HooksReportRootsAndObjectsLoadedDuringTheWalkAreLogged)
{
    const int reported = NewTexture()->GetInstanceID();
    // The callback is a plain function pointer and its lambda cannot capture, so the id reaches it
    // through a static.
    static int s_Reported;
    s_Reported = reported;
    void (*hook)(UnusedAssetCollector&) = [](UnusedAssetCollector& collector) {
        // Marking the id makes the texture a root, although no object refers to it.
        UnusedAssetCollector::MarkInstanceID(s_Reported, collector);
        // Something made while the collection walks.
        ProduceObjectOfClass(StandInTexture2D::kClassID);
    };
    GlobalCallbacks::Get().unusedAssetCollection.Register(hook);
    ScopedLogCapture log;
    UnloadUnusedAssets(false);
    // The registry is global, so the hook is removed before the checks; a failing ASSERT returns
    // early and would otherwise leave it registered for later tests.
    GlobalCallbacks::Get().unusedAssetCollection.Unregister(hook);

    EXPECT_TRUE(Alive(reported));
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
}

TEST_F(UnusedAssetsTest, HeapWalkWithoutTheEngineObjectClassReadsNoOtherManagedObject)
{
    // The script runtime runs, but no scripting manager names the engine's
    // object class.
    ASSERT_TRUE(IsScriptingRuntimeInitialized());
    // The scripting class stays registered for the life of the process, so it is built only once
    // even when the test is repeated.
    if (StaticText::s_ScriptingClass == nullptr)
    {
        Scripting::ClassBuilder<StaticText> builder(CreateScriptingImage("UnusedAssetsTests.dll"), "Tests",
                                                    "StaticText", GetScriptingCorlibClasses().m_Object);
        // The static field has to be declared before the class is registered, so that the class is
        // complete when the walk comes to its statics.
        ORVAN_SCRIPTING_STATIC_FIELD(builder, s_Text);
        builder.Register();
    }
    StaticText::s_Text = NewScriptingString("not an engine object");
    const int loose = NewTexture()->GetInstanceID();

    // Passing true includes the managed heap. The walk meets the string in s_Text and must not
    // read it as a wrapper of an engine object.
    UnloadUnusedAssets(true);
    // Cleared before the checks, so the string is not held beyond this test.
    StaticText::s_Text = nullptr;
    EXPECT_FALSE(Alive(loose));
    // The count of 1 is the loose texture: the string neither kept it loaded nor added to the
    // number.
    EXPECT_NE(g_Console.find("\nUnloading 1 unused Assets"), std::string::npos) << g_Console;
}
