// Script fields as animation binds them: a script class over the engine's
// own "OrvanEngine.dll", a script behaviour with its managed instance, and
// the registry's script tables.

#include "Runtime/Animation/BoundCurveValues.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <gtest/gtest.h>

namespace
{
// Binds animation curves to the fields of a managed script object and checks where they lead. The
// fixture starts the script runtime, registers a script class, starts the object model and adds a
// behaviour whose managed instance the tests look into. Each test then calls Bind with a field's
// name, which makes a binding record and resolves it against the game object's transform. The
// result is a bind type for plain values, a class ID for references or -1 when nothing binds, and
// writes through the bound curve land in the managed object.
constexpr int kMonoBehaviourClassID = 114;
constexpr int kMaterialClassID = 21;

// A script with a field of each kind a script table tells apart.
class Mover : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(Mover)
public:
    float m_Speed;
    Scripting::Bool m_On;
    Scripting::Ref<OrvanEngine::Material> m_Skin;
    Scripting::Ref<Mover> m_Friend;
    std::int32_t m_Count;
};

// SetUp runs for each test, but the class is built only while its static pointer is null. The
// engine's assembly has to be loaded first, since the base class is taken from it.
void RegisterScripts()
{
    if (Mover::s_ScriptingClass != nullptr)
        return;
    ScriptingImagePtr scripts = CreateScriptingImage("Assembly-CSharp.dll");
    Scripting::ClassBuilder<Mover> builder(scripts, "", "Mover", OrvanEngine::MonoBehaviour::s_ScriptingClass);
    // The tests bind fields by these names.
    ORVAN_SCRIPTING_FIELD(builder, m_Speed);
    ORVAN_SCRIPTING_FIELD(builder, m_On);
    ORVAN_SCRIPTING_FIELD(builder, m_Skin);
    ORVAN_SCRIPTING_FIELD(builder, m_Friend);
    ORVAN_SCRIPTING_FIELD(builder, m_Count);
    builder.Register();
}

class ScriptFieldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetScriptingInternalCallRegistration(&RegisterEngineInternalCalls);
        static const char* const kArgs[] = {"AnimationTests"};
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        RegisterScripts();
        StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine);
        m_Mono = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
        ASSERT_NE(m_Mono, nullptr);
        SetGlobalManager(ManagerContext::kMonoManager, m_Mono);
        // Both assemblies are named because the script class lives in one and its base class in
        // the other.
        m_Mono->SetAssemblyNames({"OrvanEngine.dll", "Assembly-CSharp.dll"});
        {
            // Keeps messages of the load out of the test's output. The capture ends with this
            // block, so later messages are not swallowed.
            ScopedLogCapture quiet;
            m_Mono->FinishLoad(AwakeFromLoadMode(0));
        }
        m_GameObject = &CreateGameObject("Mover", {"Transform"});
        m_Behaviour = static_cast<MonoBehaviour*>(AddComponent(*m_GameObject, kMonoBehaviourClassID,
                                                               Mover::s_ScriptingClass));
        ASSERT_NE(m_Behaviour, nullptr);
        // As loaded behaviours are, bound to their script asset.
        Object* script = GetScriptBehaviourSupport().CreateMonoScriptForClass(Mover::s_ScriptingClass);
        ASSERT_NE(script, nullptr);
        // Bind asks the behaviour for this ID and puts it into each record, so the script must be
        // set before a test binds anything.
        m_Behaviour->SetScript(script->GetInstanceID(), nullptr);
        // The downcast is unchecked. It holds because the behaviour was added with this very
        // script class.
        m_Mover = static_cast<Mover*>(static_cast<System::Object*>(m_Behaviour->GetInstance()));
        ASSERT_NE(m_Mover, nullptr);
    }
    // The object model stops first, because its behaviours refer to managed instances that belong
    // to the runtime.
    void TearDown() override
    {
        StopObjectModel();
        CleanupScriptingRuntime();
    }

    // Makes a record and resolves it at once. The empty path stands for the transform passed in,
    // and the pptr flag has to be the same for the record and for the function that resolves it.
    int Bind(const char* attribute, bool pptr, BoundCurve& bound)
    {
        GenericBinding record;
        m_Cache.CreateGenericBinding("", kMonoBehaviourClassID, m_Behaviour->GetScriptInstanceID(), attribute, pptr,
                                     record);
        // Cleared so that a failed bind cannot show the target of an earlier one.
        bound = BoundCurve{};
        Transform& transform = *m_GameObject->QueryComponent<Transform>();
        return pptr ? m_Cache.BindPPtrBinding(record, transform, bound)
                    : m_Cache.BindGenericBinding(record, transform, bound);
    }

    GenericAnimationBindingCache m_Cache;
    MonoManager* m_Mono = nullptr;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    Mover* m_Mover = nullptr;
};
} // namespace

TEST_F(ScriptFieldTest, FieldsOfTheManagedInstanceBindByKind)
{
    struct Case
    {
        const char* attribute;
        bool pptr;
        // A bind type for values, the referenced asset's class ID for references, or -1 for no
        // binding.
        int expected;
        const void* field;
    };
    const Case cases[] = {
        {"m_Speed", false, kBindTypeFloat, &m_Mover->m_Speed},
        {"m_On", false, kBindTypeBool, &m_Mover->m_On},
        // A reference to an engine asset gives the asset's class.
        {"m_Skin", true, kMaterialClassID, &m_Mover->m_Skin},
        // Not to a script, and never for the wrong kind of curve.
        {"m_Friend", true, -1, nullptr},
        {"m_Skin", false, -1, nullptr},
        {"m_Speed", true, -1, nullptr},
        {"m_Count", false, -1, nullptr},
        // The behaviour's own native fields are not the script's.
        {"m_Enabled", false, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        EXPECT_EQ(Bind(c.attribute, c.pptr, bound), c.expected) << c.attribute;
        // The pointer leads into the managed instance itself, while the target object is the
        // native behaviour that owns it. A refused field leaves both null.
        EXPECT_EQ(bound.targetPtr, c.field) << c.attribute;
        EXPECT_EQ(bound.targetObject, c.expected == -1 ? nullptr : m_Behaviour) << c.attribute;
    }

    BoundCurve speed;
    ASSERT_EQ(Bind("m_Speed", false, speed), kBindTypeFloat);
    // Goes through the bound pointer into the script's own field, without a call on the behaviour.
    EXPECT_TRUE(BoundCurveSetFloat(speed, 4.0f));
    EXPECT_EQ(m_Mover->m_Speed, 4.0f);
}

TEST_F(ScriptFieldTest, ReferencesStoreTheObjectsWrapperAndVanishedOnesNull)
{
    BoundCurve skin;
    ASSERT_EQ(Bind("m_Skin", true, skin), kMaterialClassID);
    Object* material = ProduceObjectOfClass(kMaterialClassID);
    ASSERT_NE(material, nullptr);
    // Kept as a number because the object is destroyed further down while its ID is used again.
    const int id = material->GetInstanceID();

    EXPECT_TRUE(BoundCurveSetPPtr(skin, id));
    EXPECT_NE(m_Mover->m_Skin.Get(), nullptr);
    EXPECT_EQ(BoundCurveGetPPtr(skin), id);
    // Setting the reference that is already there reports false, so true means that the field
    // changed.
    EXPECT_FALSE(BoundCurveSetPPtr(skin, id));

    DestroyObject(material);
    // The ID no longer leads to an object, so null is stored. That counts as a change because the
    // field still held the wrapper, and reading the curve then gives 0.
    EXPECT_TRUE(BoundCurveSetPPtr(skin, id));
    EXPECT_EQ(m_Mover->m_Skin.Get(), nullptr);
    EXPECT_EQ(BoundCurveGetPPtr(skin), 0);
}

TEST_F(ScriptFieldTest, AFlushDropsScriptTablesAndTheNextBindingRebuildsThem)
{
    BoundCurve bound;
    ASSERT_EQ(Bind("m_Speed", false, bound), kBindTypeFloat);
    ASSERT_EQ(Bind("m_On", false, bound), kBindTypeBool);
    // Both fields belong to one script and share its table, so two binds make one table and not
    // two.
    EXPECT_EQ(m_Cache.GetScriptTableCount(), 1);
    m_Cache.FlushScriptTables();
    EXPECT_EQ(m_Cache.GetScriptTableCount(), 0);
    EXPECT_EQ(Bind("m_Speed", false, bound), kBindTypeFloat);
    EXPECT_EQ(m_Cache.GetScriptTableCount(), 1);

    // A record whose script is no script binds nothing.
    GenericBinding record;
    // Built by hand because Bind would fill in the behaviour's real script. Here a game object's
    // ID takes that place, with a field name that would otherwise bind.
    m_Cache.CreateGenericBinding("", kMonoBehaviourClassID, m_GameObject->GetInstanceID(), "m_Speed", false, record);
    bound = BoundCurve{};
    EXPECT_EQ(m_Cache.BindGenericBinding(record, *m_GameObject->QueryComponent<Transform>(), bound), -1);
    EXPECT_EQ(bound.targetType, 0u);
}
