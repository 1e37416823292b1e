#include "Runtime/Mono/MonoBehaviour.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/UnusedAssets.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/SerializedFileFormat.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/TestTempDir.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using Scripting::Ref;

    // What the test scripts did, in call order.
    std::vector<std::string> s_Log;
    // These switches outlive a single test, so the fixture's SetUp turns them off again. When set,
    // it makes the Life script's Awake raise an exception after logging itself.
    bool s_AwakeThrows = false;
    bool s_DestroyInOnDestroy = false;
    // SetUp resets neither this value nor the member name below, so they mean something only after
    // a call made in the same test.
    float s_LastFloat = 0.0f;
    std::string s_InvokeMemberName;

    // Puts the pointer to the native object ahead of the script's own fields. The behaviour and
    // asset scripts below derive from it, and NativeOf relies on finding the pointer here.
    class EngineLayout : public System::Object
    {
    public:
        void* m_CachedPtr;
    };

    // The stored pointer is untyped and is read back as an Object, so a caller that needs a
    // MonoBehaviour casts down itself. Nothing is checked here: the instance must be bound to a
    // native object.
    Object* NativeOf(EngineLayout* self)
    {
        return static_cast<Object*>(self->m_CachedPtr);
    }

    // A behaviour with serialized fields.
    class TunedScript : public EngineLayout
    {
        ORVAN_SCRIPTING_CLASS(TunedScript)
    public:
        // The streaming test compares raw bytes and expects the fields in this order: float,
        // 32-bit integer, string. Reordering or inserting a field changes that expected tail.
        float m_Wait;
        std::int32_t m_Count;
        Scripting::StringRef m_Title;
    };

    // Registered as "Life", the general-purpose script of these tests. Its hooks do little more
    // than log their own names, so the log shows which ones the engine called and in what order.
    class LifeScript : public EngineLayout
    {
        ORVAN_SCRIPTING_CLASS(LifeScript)
    public:
        void Awake()
        {
            // Logged before the raise, so an Awake that fails still leaves its entry. The life
            // cycle table depends on this when it expects "Awake OnDisable".
            s_Log.push_back("Awake");
            if (s_AwakeThrows)
                RaiseArgumentException("%s", "no awakening");
        }
        void OnEnable() { s_Log.push_back("OnEnable"); }
        void Start() { s_Log.push_back("Start"); }
        void Update() { s_Log.push_back("Update"); }
        void OnDisable() { s_Log.push_back("OnDisable"); }
        void OnDestroy()
        {
            // Logged before the nested destruction, so a second run of this hook would show up as
            // a second entry.
            s_Log.push_back("OnDestroy");
            // Re-entering destruction, as a second destroy of the same
            // game object from here would.
            if (s_DestroyInOnDestroy)
                static_cast<MonoBehaviour*>(NativeOf(this))->WillDestroyComponent();
        }
        void OnWillRenderObject() { s_Log.push_back("OnWillRenderObject"); }
        void OnBecameVisible() { s_Log.push_back("OnBecameVisible"); }
        // Keeps the argument as well as the call, so a test can see what number arrived after
        // conversion from another numeric type.
        void TakeFloat(float value)
        {
            s_LastFloat = value;
            s_Log.push_back("TakeFloat");
        }
        // The entry tells a direct call apart from the InvokeMember fallback: when the argument
        // cannot be converted, "TakeInt" must be missing from the log.
        void TakeInt(std::int32_t) { s_Log.push_back("TakeInt"); }
        void Ping() { s_Log.push_back("Ping"); }
        // The script side of InvokeRepeating("Ping", 0, rate).
        void RepeatPing(float rate) { static_cast<MonoBehaviour*>(NativeOf(this))->InvokeDelayed("Ping", 0.0f, rate); }
    };

    // Registered below ScriptableObject instead of MonoBehaviour, so it lives without a game
    // object. It has no Start or Update.
    class AssetScript : public EngineLayout
    {
        ORVAN_SCRIPTING_CLASS(AssetScript)
    public:
        void Awake() { s_Log.push_back("Awake"); }
        void OnEnable() { s_Log.push_back("OnEnable"); }
        void OnDisable() { s_Log.push_back("OnDisable"); }
        void OnDestroy() { s_Log.push_back("OnDestroy"); }
    };

    // Keeps managed references where only the heap walk of the unused-asset
    // collection sees them: typed as plain managed objects, so no field
    // stream reports them.
    class HolderScript : public EngineLayout
    {
        ORVAN_SCRIPTING_CLASS(HolderScript)
    public:
        // Reached through the instance of a behaviour in the scene, whereas the static field below
        // belongs to no instance. The collection test uses one of the two at a time.
        Ref<System::Object> m_Held;
        inline static Ref<System::Object> s_Held;
    };

    // Static helpers that the engine calls on the managed side: one receives method calls whose
    // arguments the engine could not convert itself, the other advances an enumerator.
    class SetupCoroutine : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SetupCoroutine)
    public:
        // Records just the requested member name and calls nothing, so a test can prove that the
        // fallback was taken without the target method running.
        static Ref<System::Object> InvokeMember(Ref<System::Object>, Ref<System::String> name, Ref<System::Object>)
        {
            s_InvokeMemberName = ScriptingStringToUTF8(name.Get());
            s_Log.push_back("InvokeMember");
            return nullptr;
        }
        // The engine's step of a coroutine: MoveNext's answer lands in the
        // byte at the given address.
        static void InvokeMoveNext(Ref<System::Object> enumerator, Scripting::NativeInt resultAddress)
        {
            // The method is looked up on the enumerator's own class, because the cached entry
            // names the interface method and not an implementation.
            const ScriptingMethodPtr moveNext = ScriptingObjectGetVirtualMethod(
                enumerator.Get(), GetScriptingManager().GetCommonScriptingClasses().iEnumeratorMoveNext);
            // The exception comes back through this variable, so it must be tested before the
            // result is unboxed: a failed call has no boxed answer to read. Raising it again
            // passes the failure on to whoever stepped the coroutine.
            ScriptingExceptionPtr exception = nullptr;
            const ScriptingObjectPtr result = InvokeScriptingMethod(moveNext, enumerator.Get(), nullptr, &exception);
            if (exception != nullptr)
                ThrowScriptingException(exception);
            *reinterpret_cast<std::uint8_t*>(resultAddress.m_Value) =
                *static_cast<std::uint8_t*>(UnboxScriptingObject(result));
        }
    };

    // Base fixture for the behaviour tests. It resets the shared log and switches and offers the
    // helpers that create behaviours and read the log.
    class MonoBehaviourTest : public MonoManagerTest
    {
    protected:
        void SetUp() override
        {
            MonoManagerTest::SetUp();
            // Cleared after the base set-up, so nothing logged by an earlier test or during that
            // set-up counts towards this test.
            s_Log.clear();
            s_AwakeThrows = false;
            s_DestroyInOnDestroy = false;
        }

        static ScriptingClassPtr Script(const char* name) { return MonoTests::FindTestClass("Scripts", name); }

        // Goes through the regular component path, so on an active game object Awake and OnEnable
        // have already been logged on return. Tests that look at later hooks clear s_Log first.
        static MonoBehaviour* AddLife(GameObject& gameObject)
        {
            return static_cast<MonoBehaviour*>(AddComponent(gameObject, MonoBehaviour::kClassID, Script("Life")));
        }

        // Makes a behaviour without a game object and does not call FinishLoad; a test that wants
        // an asset's Awake and OnEnable calls it afterwards. A null class gives a behaviour
        // without a script, to be bound later by SetScript or by reading. The caller destroys the
        // result.
        static MonoBehaviour* MakeDetached(ScriptingClassPtr klass)
        {
            auto* behaviour = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
            behaviour->SetClass(klass, nullptr);
            return behaviour;
        }

        // Calls the behaviour's message handler directly with the index found for the name, past
        // the game object's own dispatch. What is tested is therefore the handler's decision to
        // deliver or skip.
        static void SendToBehaviour(MonoBehaviour& behaviour, const char* messageName)
        {
            MessageData data;
            const int index = GetMessageHandlerTable().MessageNameToIndex(messageName);
            MonoBehaviour::HandleNotifyMessage(&behaviour, index, data);
        }

        // Puts a space between entries but not in front of the first: "Awake" and "OnEnable" give
        // "Awake OnEnable", and an empty log gives an empty string, which tests use to state that
        // nothing ran.
        static std::string Joined()
        {
            std::string text;
            for (const std::string& entry : s_Log)
                text += (text.empty() ? "" : " ") + entry;
            return text;
        }
    };
}

namespace MonoTests
{
    // The two engine base classes are looked up by name, so they have to be registered before this
    // runs. Each builder gets its own scope, adds its members first and calls Register last.
    void RegisterBehaviourTestClasses()
    {
        ScriptingImagePtr scripts = CreateScriptingImage("Assembly-CSharp.dll");
        ScriptingClassPtr monoBehaviour = FindTestClass("OrvanEngine", "MonoBehaviour");
        ScriptingClassPtr scriptableObject = FindTestClass("OrvanEngine", "ScriptableObject");
        {
            // The managed name is "Life", not the C++ name. Tests look the class up by it and
            // expect it in GetScriptClassName and in the size mismatch message.
            Scripting::ClassBuilder<LifeScript> builder(scripts, "Scripts", "Life", monoBehaviour);
            ORVAN_SCRIPTING_METHOD(builder, Awake);
            ORVAN_SCRIPTING_METHOD(builder, OnEnable);
            ORVAN_SCRIPTING_METHOD(builder, Start);
            ORVAN_SCRIPTING_METHOD(builder, Update);
            ORVAN_SCRIPTING_METHOD(builder, OnDisable);
            ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
            ORVAN_SCRIPTING_METHOD(builder, OnWillRenderObject);
            ORVAN_SCRIPTING_METHOD(builder, OnBecameVisible);
            ORVAN_SCRIPTING_METHOD(builder, TakeFloat);
            ORVAN_SCRIPTING_METHOD(builder, TakeInt);
            ORVAN_SCRIPTING_METHOD(builder, Ping);
            ORVAN_SCRIPTING_METHOD(builder, RepeatPing);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<TunedScript> builder(scripts, "Scripts", "Tuned", monoBehaviour);
            // Added in the order of declaration, which is also the order that the byte comparison
            // of the streamed behaviour expects.
            ORVAN_SCRIPTING_FIELD(builder, m_Wait);
            ORVAN_SCRIPTING_FIELD(builder, m_Count);
            ORVAN_SCRIPTING_FIELD(builder, m_Title);
            builder.Register();
        }
        {
            // The ScriptableObject base is what makes a behaviour of this class report the script
            // asset kind and take the life cycle that needs no game object.
            Scripting::ClassBuilder<AssetScript> builder(scripts, "Scripts", "AssetScript", scriptableObject);
            ORVAN_SCRIPTING_METHOD(builder, Awake);
            ORVAN_SCRIPTING_METHOD(builder, OnEnable);
            ORVAN_SCRIPTING_METHOD(builder, OnDisable);
            ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<HolderScript> builder(scripts, "Scripts", "Holder", monoBehaviour);
            ORVAN_SCRIPTING_FIELD(builder, m_Held);
            ORVAN_SCRIPTING_STATIC_FIELD(builder, s_Held);
            builder.Register();
        }
        {
            // Goes into the engine's existing image and namespace, not into the script assembly
            // created above, and derives from the plain managed object class.
            Scripting::ClassBuilder<SetupCoroutine> builder(FindScriptingImage("OrvanEngine.dll"), "OrvanEngine",
                                                            "SetupCoroutine", GetScriptingCorlibClasses().m_Object);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, InvokeMember);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, InvokeMoveNext);
            builder.Register();
        }
    }
}

namespace
{
    TEST_F(MonoBehaviourTest, LifeCycleOnGameObjects)
    {
        // One row of the life cycle table. Both expected strings are cumulative, since the log is
        // not cleared between adding the component and the updates.
        struct Case
        {
            const char* name;
            bool activeObject;
            bool enabled;
            bool awakeThrows;
            const char* afterAdd;
            const char* afterUpdates;
        };
        const Case cases[] = {
            {"inactive object gets nothing", false, true, false, "", ""},
            {"disabled behaviour gets Awake only", true, false, false, "Awake", "Awake"},
            {"enabled: Start once before the first Update", true, true, false, "Awake OnEnable",
             "Awake OnEnable Start Update Update"},
            // Disabling leaves the manager, which calls OnDisable after the
            // Awake attempt.
            {"throwing Awake disables, no Update", true, true, true, "Awake OnDisable", "Awake OnDisable"},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            // SetUp runs once for the whole table, so each row has to start with an empty log of
            // its own.
            s_Log.clear();
            s_AwakeThrows = test.awakeThrows;
            ScopedLogCapture capture;
            // The object starts inactive, so the class and the enabled flag can be set before a
            // hook has a chance to run. Rows with an active object then call Activate, and what
            // they expect in afterAdd comes from that step.
            GameObject& gameObject = CreateGameObjectWithHideFlags("Holder", false, 0, {"Transform"});
            auto* behaviour = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
            behaviour->SetClass(Script("Life"), nullptr);
            if (!test.enabled)
                behaviour->SetEnabled(false);
            gameObject.AddComponentInternal(*behaviour);
            behaviour->FinishLoad(AwakeFromLoadMode(0));
            if (test.activeObject)
                gameObject.Activate();
            EXPECT_EQ(Joined(), test.afterAdd);
            // Two passes show that Start belongs to the first one alone: the enabled row gains
            // "Start Update Update", not a second Start.
            GetBehaviourManager().Update();
            GetBehaviourManager().Update();
            EXPECT_EQ(Joined(), test.afterUpdates);
            // A throwing Awake also clears the enabled flag: the last row asks for enabled, and
            // true && !true gives false.
            EXPECT_EQ(behaviour->GetEnabled(), test.enabled && !test.awakeThrows);
            DestroyObject(&gameObject);
        }
    }

    TEST_F(MonoBehaviourTest, ScriptAssetAwakesAndEnablesWithoutGameObject)
    {
        MonoBehaviour* asset = MakeDetached(Script("AssetScript"));
        ASSERT_EQ(asset->GetScriptKind(), kScriptKindScriptableObject);
        // With no game object to activate, finishing the load is itself what triggers Awake and
        // OnEnable for a script asset.
        asset->FinishLoad(AwakeFromLoadMode(4));
        EXPECT_EQ(Joined(), "Awake OnEnable");
        // Leaves only the hooks of the destruction to compare, which must come as OnDisable and
        // then OnDestroy.
        s_Log.clear();
        DestroyObject(asset);
        EXPECT_EQ(Joined(), "OnDisable OnDestroy");
    }

    TEST_F(MonoBehaviourTest, UnusedScriptAssetHearsOnDestroyBeforeTheCollectionDeletesIt)
    {
        MonoBehaviour* asset = MakeDetached(Script("AssetScript"));
        // The asset has to be awake and enabled first, otherwise the collection would have no
        // OnDisable to send before OnDestroy.
        asset->FinishLoad(AwakeFromLoadMode(4));
        // The ID is saved now because the pointer dangles once the collection has deleted the
        // asset; afterwards the tests look the ID up instead.
        const int assetID = asset->GetInstanceID();
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        // Life logs the same hook names as the asset script, so a single "OnDisable OnDestroy"
        // below also shows that the behaviour in the scene was left alone.
        MonoBehaviour* inScene = AddLife(gameObject);
        ASSERT_NE(inScene, nullptr);
        s_Log.clear();
        // The argument leaves out the walk of the managed heap, so an asset that no native object
        // refers to counts as unused.
        UnloadUnusedAssets(false);
        EXPECT_EQ(Joined(), "OnDisable OnDestroy");
        EXPECT_EQ(FindObjectInIDMap(assetID), nullptr);
        EXPECT_EQ(FindObjectInIDMap(inScene->GetInstanceID()), inScene);
        DestroyObject(&gameObject);
    }

    // Covers four rounds: held by a static field or by an instance field, with the asset
    // persistent or not. In every round the asset survives the collection that walks the managed
    // heap and is deleted by the one that does not.
    TEST_F(MonoBehaviourTest, ScriptAssetHeldOnlyByTheManagedHeapSurvivesOnlyTheHeapWalk)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        auto* holder =
            static_cast<MonoBehaviour*>(AddComponent(gameObject, MonoBehaviour::kClassID, Script("Holder")));
        ASSERT_NE(holder, nullptr);
        // The field of this instance is written directly, without telling the native side, so
        // native references cannot account for the asset's survival.
        auto* holderInstance = static_cast<HolderScript*>(holder->GetInstance());
        ASSERT_NE(holderInstance, nullptr);
        enum class HeldBy
        {
            StaticField,
            SceneBehaviourField
        };
        for (HeldBy heldBy : {HeldBy::StaticField, HeldBy::SceneBehaviourField})
        {
            for (bool persistent : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "static " << (heldBy == HeldBy::StaticField) << " persistent "
                                                << persistent);
                // A new asset for every round, because the second collection below deletes the one
                // in use.
                MonoBehaviour* asset = MakeDetached(Script("AssetScript"));
                asset->SetIsPersistent(persistent);
                const int assetID = asset->GetInstanceID();
                ASSERT_NE(asset->GetInstance(), nullptr);
                (heldBy == HeldBy::StaticField ? HolderScript::s_Held : holderInstance->m_Held) = asset->GetInstance();

                // The heap walk finds the managed instance in the chosen field and keeps the
                // native asset that belongs to it.
                UnloadUnusedAssets(true);
                EXPECT_EQ(FindObjectInIDMap(assetID), asset);
                // The managed reference still stands at this point, yet without the heap walk it
                // does not count and the asset goes.
                UnloadUnusedAssets(false);
                EXPECT_EQ(FindObjectInIDMap(assetID), nullptr);
                // Both fields are emptied, so the next round's asset hangs on one reference alone
                // and no field keeps the instance of an asset already deleted.
                HolderScript::s_Held = nullptr;
                holderInstance->m_Held = nullptr;
            }
        }
        // The holder sits in the scene and has to outlast all eight collections, two in each of
        // the four rounds.
        EXPECT_EQ(FindObjectInIDMap(holder->GetInstanceID()), holder);
        DestroyObject(&gameObject);
    }

    TEST_F(MonoBehaviourTest, DestroyingItselfInOnDestroyRunsNothingTwice)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        s_Log.clear();
        // Set after the behaviour is in place; from here on its OnDestroy calls back into
        // WillDestroyComponent while the outer destruction is still running.
        s_DestroyInOnDestroy = true;
        ScopedLogCapture capture;
        DestroyObject(behaviour);
        // One entry for each hook means that the nested call ran no script code again; it is
        // answered with the logged message checked below.
        EXPECT_EQ(Joined(), "OnDisable OnDestroy");
        EXPECT_TRUE(capture.Contains(
            "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"));
        // Just the component was destroyed above, so the game object still has to be cleaned up.
        DestroyObject(&gameObject);
    }

    TEST_F(MonoBehaviourTest, MessagesWithSkipOptionReachEnabledBehavioursOnly)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        s_Log.clear();
        SendToBehaviour(*behaviour, "OnWillRenderObject");
        SendToBehaviour(*behaviour, "OnBecameVisible");
        behaviour->SetEnabled(false);
        // Drops the OnDisable that switching the behaviour off has just logged, so only the two
        // messages sent next can appear.
        s_Log.clear();
        SendToBehaviour(*behaviour, "OnWillRenderObject");
        SendToBehaviour(*behaviour, "OnBecameVisible");
        // For a disabled behaviour OnWillRenderObject is dropped, while OnBecameVisible still
        // arrives.
        EXPECT_EQ(Joined(), "OnBecameVisible");
        EXPECT_NE(behaviour->GetSupportedMessages() & 0x10, 0);
        DestroyObject(&gameObject);
    }

    TEST_F(MonoBehaviourTest, CallMethodConvertsNumbersAndFallsBackToInvokeMember)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        s_Log.clear();
        // A boxed 32-bit integer goes to a parameter of type float: 7 must arrive as 7.0, which
        // shows that the argument is converted by value and not copied bit for bit.
        const std::int32_t seven = 7;
        ScriptingExceptionPtr exception = nullptr;
        behaviour->CallMethod(behaviour->FindMethod("TakeFloat"),
                              BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &seven), &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_FLOAT_EQ(s_LastFloat, 7.0f);
        // A string is not converted to an integer, even when it holds digits. The call is handed
        // to InvokeMember with the method's name, so "TakeInt" appears in s_InvokeMemberName but
        // not in the log.
        behaviour->CallMethod(behaviour->FindMethod("TakeInt"), NewScriptingString("12"), &exception);
        EXPECT_EQ(Joined(), "TakeFloat InvokeMember");
        EXPECT_EQ(s_InvokeMemberName, "TakeInt");
        DestroyObject(&gameObject);
    }
}

namespace
{
    // Adds the manager that queues delayed calls and the clock they are timed by. Both must be
    // installed before a behaviour calls InvokeDelayed.
    class InvokeTest : public MonoBehaviourTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first, because the managers produced below need the
            // environment it creates.
            MonoBehaviourTest::SetUp();
            m_Calls = static_cast<DelayedCallManager*>(
                Produce(DelayedCallManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
            SetGlobalManager(ManagerContext::kDelayedCallManager, m_Calls);
            // Invokes run on the frame and fixed-step clocks, both at 0 here.
            SetGlobalManager(ManagerContext::kTimeManager,
                             static_cast<TimeManager*>(Produce(TimeManager::kClassID, 0, kMemManager,
                                                              ObjectCreationMode::Default)));
        }

        // The script's InvokeRepeating; the exception it raised, if any.
        static ScriptingExceptionPtr Repeat(MonoBehaviour& behaviour, float rate)
        {
            // Null on return means that the script call went through. The rate is boxed as a
            // Single to match the parameter of RepeatPing, so no conversion gets in the way.
            ScriptingExceptionPtr exception = nullptr;
            behaviour.CallMethod(behaviour.FindMethod("RepeatPing"),
                                 BoxScriptingValue(GetScriptingCorlibClasses().m_Single, &rate), &exception);
            return exception;
        }

        // The same object that is installed as the global manager, so tests can count what
        // behaviours have queued and step the queue by hand.
        DelayedCallManager* m_Calls = nullptr;
    };

    TEST_F(InvokeTest, RepeatRatesBelowTheLimitRaiseAndQueueNothing)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        // Taken after the behaviour is set up, so the later comparison measures the rejected calls
        // alone.
        const std::size_t before = m_Calls->GetCallCount();
        // The limit itself is refused as well: 0.00001 is not larger than 0.00001. A negative rate
        // fails in the same way, while exactly zero is accepted and covered by the next test.
        for (float rate : {0.00001f, -1.0f})
        {
            ScriptingExceptionPtr exception = Repeat(*behaviour, rate);
            ASSERT_NE(exception, nullptr) << rate;
            ScriptingExceptionRecord record;
            ExtractScriptingExceptionText(exception, record);
            EXPECT_NE(record.message.find("Invoke repeat rate has to be larger than 0.00001F)"), std::string::npos);
        }
        EXPECT_EQ(m_Calls->GetCallCount(), before);
        EXPECT_FALSE(behaviour->IsInvokingAll());
        DestroyObject(&gameObject);
    }

    TEST_F(InvokeTest, RateZeroRunsOnceEvenWhenDisabled)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        // Rate zero means a single call without repetition, so it raises nothing although it lies
        // below the limit for repeating.
        EXPECT_EQ(Repeat(*behaviour, 0.0f), nullptr);
        EXPECT_TRUE(behaviour->IsInvoking("Ping"));
        EXPECT_FALSE(behaviour->IsInvoking("Pong"));
        // Disabling does not take queued calls away; the call must still run on a disabled
        // behaviour. The log is then cleared to drop the OnDisable entry.
        behaviour->SetEnabled(false);
        s_Log.clear();
        // The delay is zero and the clock stands at 0, so the call is due on the first pass. The
        // second pass would log another "Ping" if the call had stayed in the queue.
        m_Calls->Update(kRunDynamicFrameRate);
        m_Calls->Update(kRunDynamicFrameRate);
        EXPECT_EQ(Joined(), "Ping");
        EXPECT_FALSE(behaviour->IsInvoking("Ping"));
        DestroyObject(&gameObject);
    }

    TEST_F(InvokeTest, CancelInvokeSparesOtherBehaviours)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* first = AddLife(gameObject);
        MonoBehaviour* second = AddLife(gameObject);
        ASSERT_NE(second, nullptr);
        // The behaviour gets a single and a repeating "Ping" and one call of another name, and its
        // neighbour on the same game object gets a "Ping" too. With the clock at 0 and delays of 5
        // and 6 nothing comes due, so entries leave only by cancelling.
        first->InvokeDelayed("Ping", 5.0f, 0.0f);
        first->InvokeDelayed("Ping", 6.0f, 1.0f);
        first->InvokeDelayed("Awake", 6.0f, 0.0f);
        second->InvokeDelayed("Ping", 5.0f, 0.0f);
        // Must take both "Ping" entries of this behaviour, whatever their delay and rate, and
        // match on the behaviour as well as on the name.
        first->CancelInvoke("Ping");
        EXPECT_FALSE(first->IsInvoking("Ping"));
        EXPECT_TRUE(first->IsInvoking("Awake"));
        EXPECT_TRUE(second->IsInvoking("Ping"));
        // Empties what is left of the first behaviour's calls; the neighbour's entry has to
        // outlast this too.
        first->CancelInvokeAll();
        EXPECT_FALSE(first->IsInvokingAll());
        EXPECT_TRUE(second->IsInvokingAll());
        DestroyObject(&gameObject);
    }
}

namespace
{
    TEST_F(InvokeTest, ScriptFacingCallsReachTheBehaviour)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        // These entry points take the managed instance and find the behaviour from it, as a call
        // from a script would.
        const ScriptingObjectPtr self = behaviour->GetInstance();
        MonoBehaviour_Invoke(self, NewScriptingString("Ping"), 5.0f);
        // A second name stays queued, so after "Ping" is cancelled the question about any call at
        // all still answers 1. The answers are integers, 1 or 0.
        MonoBehaviour_InvokeRepeating(self, NewScriptingString("Awake"), 5.0f, 1.0f);
        EXPECT_EQ(MonoBehaviour_IsInvoking(self, NewScriptingString("Ping")), 1);
        MonoBehaviour_CancelInvoke(self, NewScriptingString("Ping"));
        EXPECT_EQ(MonoBehaviour_IsInvoking(self, NewScriptingString("Ping")), 0);
        EXPECT_EQ(MonoBehaviour_Internal_IsInvokingAll(self), 1);
        MonoBehaviour_Internal_CancelInvokeAll(self);
        EXPECT_EQ(MonoBehaviour_Internal_IsInvokingAll(self), 0);

        EXPECT_EQ(MonoBehaviour_get_useGUILayout(self), 1);
        // Checked on the native behaviour, not through the getter, to show that the managed setter
        // really reaches it.
        MonoBehaviour_set_useGUILayout(self, 0);
        EXPECT_FALSE(behaviour->GetUseGUILayout());
        DestroyObject(&gameObject);
    }

    // Keeps the arguments of the last registration, so a test can see which binding was handed to
    // the animation module and for which class and type.
    class RecordingAnimation : public IAnimation
    {
    public:
        void RegisterBinding(int classID, int customType, IAnimationBinding* binding) override
        {
            registeredClass = classID;
            registeredType = customType;
            registered = binding;
        }
        int registeredClass = 0;
        int registeredType = 0;
        IAnimationBinding* registered = nullptr;
    };

    TEST_F(MonoBehaviourTest, EnabledCurveBindingWithAnimationModuleOnly)
    {
        // With no animation module installed, initializing creates no binding, and the cleanup
        // after it has to cope with that.
        InitializeMonoBehaviourAnimationBindingInterface();
        EXPECT_EQ(GetMonoBehaviourAnimationBinding(), nullptr);
        CleanupMonoBehaviourAnimationBindingInterface();

        RecordingAnimation animation;
        // The module must be in place before the initialization, since that is when the binding is
        // registered with it.
        SetIAnimation(&animation);
        InitializeMonoBehaviourAnimationBindingInterface();
        MonoBehaviourPropertyBinding* binding = GetMonoBehaviourAnimationBinding();
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(animation.registered, binding);
        EXPECT_EQ(animation.registeredClass, 114);
        EXPECT_EQ(animation.registeredType, 24);

        GenericBinding record;
        // Fills the record that BindValue uses below. The same property name is refused when the
        // second argument is true, and so is m_Script in either case shown here.
        EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false, record));
        EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true, record));
        EXPECT_FALSE(binding->GenerateBinding("m_Script", false, record));

        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        BoundCurve bound;
        bound.targetObject = behaviour;
        EXPECT_EQ(binding->BindValue(*behaviour, record, bound), kBindTypeBool);
        // Animated values are floats but the property is a flag. Values very close to zero on
        // either side mean off, while 0.5 and -1 mean on, so the sign plays no part.
        const struct
        {
            float value;
            bool enabled;
        } cases[] = {{0.0005f, false}, {0.5f, true}, {-0.0005f, false}, {-1.0f, true}, {0.0f, false}};
        for (const auto& test : cases)
        {
            binding->SetFloatValue(bound, test.value);
            EXPECT_EQ(behaviour->GetEnabled(), test.enabled) << test.value;
            // Reading gives the flag and not the value that was set: after 0.5 it returns 1, after
            // 0.0005 it returns 0.
            EXPECT_EQ(binding->GetFloatValue(bound), test.enabled ? 1.0f : 0.0f);
        }
        DestroyObject(&gameObject);
        // The binding is cleaned up while the module is still installed. The module lives on this
        // test's stack, so its global pointer has to be cleared before the test returns.
        CleanupMonoBehaviourAnimationBindingInterface();
        SetIAnimation(nullptr);
        EXPECT_EQ(GetMonoBehaviourAnimationBinding(), nullptr);
    }
}

namespace
{
    TEST_F(MonoBehaviourTest, ScriptCodeCreatesScriptAssets)
    {
        // Starts from the managed type object, the way script code asks for an instance, and gets
        // back the managed instance, not the native asset.
        ScriptingObjectPtr wrapper =
            CreateScriptableObjectFromType(ScriptingClassGetSystemType(Script("AssetScript")), true);
        ASSERT_NE(wrapper, nullptr);
        // Follows the pointer stored in the managed instance to its native asset; the check after
        // it follows the link back. Awake and OnEnable have already run by then.
        auto* asset = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingObject(wrapper));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->GetInstance(), wrapper);
        EXPECT_EQ(Joined(), "Awake OnEnable");
        // A null type simply gives null, while an unknown name below also logs a message that
        // quotes the name.
        EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);

        ScopedLogCapture capture;
        EXPECT_EQ(CreateScriptableObjectByName("Nowhere"), nullptr);
        EXPECT_TRUE(capture.Contains("Instance of Nowhere couldn't be created because there is no script with that name."));
        // Destroying the native asset is the clean-up here; the test never owns the managed
        // instance directly.
        DestroyObject(asset);
    }
}

namespace
{
    TEST_F(MonoBehaviourTest, BindingToScripts)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddLife(gameObject);
        ASSERT_NE(behaviour, nullptr);
        // AddLife bound the class without a script object. This creates one for the same class, so
        // setting it below counts as a change although the class stays "Life".
        auto* script = static_cast<MonoScript*>(GetScriptBehaviourSupport().CreateMonoScriptForClass(Script("Life")));
        ASSERT_NE(script, nullptr);

        // A new script on an enabled behaviour: a new instance, OnEnable again.
        const ScriptingObjectPtr first = behaviour->GetInstance();
        s_Log.clear();
        behaviour->SetScript(script->GetInstanceID(), nullptr);
        // The old instance hears OnDisable and the new one OnEnable. Awake and OnDestroy are
        // absent: exchanging the script is not a new life for the component.
        EXPECT_EQ(Joined(), "OnDisable OnEnable");
        // The old pointer is only compared, never followed, since nothing here keeps that instance
        // alive.
        EXPECT_NE(behaviour->GetInstance(), first);
        EXPECT_EQ(behaviour->GetScriptClassName(), "Life");

        // The same script again keeps the instance.
        const ScriptingObjectPtr second = behaviour->GetInstance();
        s_Log.clear();
        behaviour->SetScript(script->GetInstanceID(), nullptr);
        EXPECT_EQ(behaviour->GetInstance(), second);
        EXPECT_EQ(Joined(), "");

        // A clone gets a new instance of the same script.
        auto* clone = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
        // The clone copies which script it runs and not the instance, so the two behaviours do not
        // share managed state.
        GetScriptBehaviourSupport().CopyScriptFrom(*clone, *behaviour);
        EXPECT_EQ(clone->GetScriptInstanceID(), script->GetInstanceID());
        ASSERT_NE(clone->GetInstance(), nullptr);
        EXPECT_NE(clone->GetInstance(), second);

        // An abstract script warns and gets no instance.
        ScopedLogCapture capture;
        MonoBehaviour* abstract = MakeDetached(Script("AbstractScript"));
        EXPECT_EQ(abstract->GetInstance(), nullptr);
        // Exactly one message is expected: the refusal is reported once and the behaviour stays
        // without an instance.
        EXPECT_EQ(capture.GetMessages().size(), 1u);
        DestroyObject(abstract);
        DestroyObject(clone);
        DestroyObject(&gameObject);
    }
}

namespace
{
    TEST_F(MonoBehaviourTest, StreamedBehaviourBindsItsScript)
    {
        auto* script = static_cast<MonoScript*>(GetScriptBehaviourSupport().CreateMonoScriptForClass(Script("Life")));
        ASSERT_NE(script, nullptr);
        // Starts without a class, so the script arrives through the instance ID set next. That ID
        // is what the stream carries.
        MonoBehaviour* source = MakeDetached(nullptr);
        source->SetScript(script->GetInstanceID(), nullptr);
        source->SetName("Named");
        const Bytes bytes = WriteToBytes(*source);

        MonoBehaviour* target = MakeDetached(nullptr);
        // The target knows nothing of the script beforehand. Reading the script's ID has to bind
        // it and create the instance.
        ReadFromBytes<StreamReadTransfer>(bytes, *target);
        EXPECT_EQ(target->GetScriptInstanceID(), script->GetInstanceID());
        EXPECT_STREQ(target->GetName(), "Named");
        ASSERT_NE(target->GetInstance(), nullptr);

        // Reading the same script again keeps the instance.
        const ScriptingObjectPtr instance = target->GetInstance();
        // Keeping the instance matters because a replacement would lose the state that the script
        // has built up since the first read.
        ReadFromBytes<StreamReadTransfer>(bytes, *target);
        EXPECT_EQ(target->GetInstance(), instance);
        DestroyObject(source);
        DestroyObject(target);
    }
}

namespace
{
    TEST_F(MonoBehaviourTest, EngineClassListRegistersTheBehaviourClassAndItsStartUp)
    {
        const RTTI* record = FindRTTIByClassID(MonoBehaviour::kClassID);
        ASSERT_NE(record, nullptr);
        // The registered factory must be the very function that produces MonoBehaviour objects,
        // otherwise creation by class ID would make something else.
        EXPECT_EQ(record->factory, &ObjectClass<MonoBehaviour>::Produce);
        EXPECT_EQ(record->base, FindRTTIByClassID(Behaviour::kClassID));
        EXPECT_STREQ(ClassIDToName(MonoBehaviour::kClassID), "MonoBehaviour");

        // The lookup takes the class and a field name and yields the set of other names known for
        // that field.
        const FieldRenameSet* renames = FindFieldRenames("MonoBehaviour", "m_ScriptingClassIdentifier");
        ASSERT_NE(renames, nullptr);
        EXPECT_EQ(renames->count("m_EditorClassIdentifier"), 1u);
        ASSERT_NE(FindFieldRenames("GUISkin", "m_CustomStyles"), nullptr);

        // The start-up's handler delivers messages sent through the game object.
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        ASSERT_NE(AddLife(gameObject), nullptr);
        s_Log.clear();
        MessageData data;
        // Unlike SendToBehaviour this takes the route through the game object, so it works only if
        // start-up has registered the handler for behaviours.
        gameObject.SendMessageAny(kOnBecameVisible, data);
        EXPECT_EQ(Joined(), "OnBecameVisible");
        DestroyObject(&gameObject);
    }

    TEST_F(MonoBehaviourTest, LoadedBehaviourIsBoundBeforeItsDataIsRead)
    {
        auto* script = static_cast<MonoScript*>(GetScriptBehaviourSupport().CreateMonoScriptForClass(Script("Life")));
        ASSERT_NE(script, nullptr);
        MonoBehaviour* source = MakeDetached(nullptr);
        source->SetScript(script->GetInstanceID(), nullptr);
        const Bytes bytes = WriteToBytes(*source);

        // What the persistent manager does for a produced behaviour.
        auto* loaded = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
        IScriptBehaviourSupport& support = GetScriptBehaviourSupport();
        // The script ID goes in first and SetupScript then creates the instance, before a byte of
        // data is read. An instance has to exist by then, because the script's fields are read
        // into it.
        support.SetBehaviourScript(*loaded, script->GetInstanceID());
        support.SetupScript(*loaded, support.GetScriptClass(*script), script);
        const ScriptingObjectPtr instance = loaded->GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(loaded->GetClass(), Script("Life"));
        // The stream names the script that is already bound, so the read must fill the existing
        // instance and not create another.
        ReadFromBytes<StreamReadTransfer>(bytes, *loaded);
        EXPECT_EQ(loaded->GetInstance(), instance);

        // A script that was not found: no instance, and none from reading.
        auto* orphan = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
        support.SetBehaviourScript(*orphan, script->GetInstanceID());
        // With a null class the behaviour keeps the ID of its script but gets no instance.
        support.SetupScript(*orphan, nullptr, nullptr);
        EXPECT_EQ(orphan->GetInstance(), nullptr);
        DestroyObject(orphan);
        DestroyObject(loaded);
        DestroyObject(source);
    }

    TEST_F(MonoBehaviourTest, ScriptFieldsFollowTheNativeFieldsOfTheStreamedBehaviour)
    {
        auto* script = static_cast<MonoScript*>(GetScriptBehaviourSupport().CreateMonoScriptForClass(Script("Tuned")));
        ASSERT_NE(script, nullptr);
        MonoBehaviour* source = MakeDetached(nullptr);
        source->SetScript(script->GetInstanceID(), nullptr);
        auto* fields = static_cast<TunedScript*>(source->GetInstance());
        ASSERT_NE(fields, nullptr);
        // Both 2.5 here and the values compared later have an exact binary form, so plain equality
        // is enough after the round trip.
        fields->m_Wait = 2.5f;
        fields->m_Count = 3;
        fields->m_Title = Scripting::NewString("tuned");
        const Bytes bytes = WriteToBytes(*source);
        // The script fields as they end the stream: 2.5 as a little-endian float is 00 00 20 40,
        // then 3 as four bytes, then the string length 5, its five letters and three zero bytes
        // that pad them to a multiple of four. That makes 4 + 4 + 4 + 5 + 3 = 20 bytes.
        const Bytes tail = {0, 0, 0x20, 0x40, 3, 0, 0, 0, 5, 0, 0, 0, 't', 'u', 'n', 'e', 'd', 0, 0, 0};
        // The native fields come first, so the stream must be longer than the tail. This also
        // keeps the iterator arithmetic below within the buffer.
        ASSERT_GT(bytes.size(), tail.size());
        EXPECT_EQ(Bytes(bytes.end() - std::ptrdiff_t(tail.size()), bytes.end()), tail);

        // What the persistent manager does for a produced behaviour.
        auto* loaded = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
        IScriptBehaviourSupport& support = GetScriptBehaviourSupport();
        support.SetBehaviourScript(*loaded, script->GetInstanceID());
        support.SetupScript(*loaded, support.GetScriptClass(*script), script);
        const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, *loaded);
        // The reader has to stop exactly at the end, padding of the last string included; a
        // smaller position would mean that some script field was not read.
        EXPECT_EQ(result.position, bytes.size());
        auto* read = static_cast<TunedScript*>(loaded->GetInstance());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_Wait, 2.5f);
        EXPECT_EQ(read->m_Count, 3);
        EXPECT_EQ(Scripting::ToUTF8(read->m_Title), "tuned");
        DestroyObject(loaded);
        DestroyObject(source);
    }

    TEST_F(MonoBehaviourTest, ScriptFieldsRoundTripThroughASerializedFileAndTheLoader)
    {
        // A manager that already exists is used as it is and left running. This test destroys just
        // the one it created.
        const bool ownsReadManager = GetAsyncReadManager() == nullptr;
        if (ownsReadManager)
            CreateAsyncReadManager();
        CreatePersistentManager();
        std::string pattern = TestTempPattern("orvan-scriptfields");
        // mkdtemp replaces the end of the pattern in place with a unique name, so the folder can
        // be copied from it only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const std::string folder = pattern;
        std::vector<std::string> paths;
        // The same values go through one file in each byte order: level0 is little-endian and
        // level1 big-endian. The loaded fields must come out identical.
        for (const bool bigEndian : {false, true})
        {
            auto* script =
                static_cast<MonoScript*>(GetScriptBehaviourSupport().CreateMonoScriptForClass(Script("Tuned")));
            ASSERT_NE(script, nullptr);
            MonoBehaviour* source = MakeDetached(nullptr);
            source->SetScript(script->GetInstanceID(), nullptr);
            auto* fields = static_cast<TunedScript*>(source->GetInstance());
            ASSERT_NE(fields, nullptr);
            fields->m_Wait = 1.75f;
            fields->m_Count = 9;
            fields->m_Title = Scripting::NewString("from file");

            // The behaviour's script is a reference inside the file.
            SerializedWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            // Both objects get their local IDs before either is written, so the reference from the
            // behaviour to its script can be stored as an ID within the file.
            writer.DeclareObject(*script, 1);
            writer.DeclareObject(*source, 2);
            ASSERT_TRUE(writer.AddObject(*script, 1));
            ASSERT_TRUE(writer.AddObject(*source, 2));
            paths.push_back(folder + (bigEndian ? "/level1" : "/level0"));
            ASSERT_TRUE(writer.WriteToFile(paths.back()));
            // The originals go away before loading, so the values checked below can come only from
            // the file.
            DestroyObject(source);
            DestroyObject(script);

            // A level loads its objects in order: the script comes first.
            PersistentManager& persistent = GetPersistentManager();
            // The path and local ID give an instance ID, and converting the PPtr to a pointer
            // loads the object on demand. Loading the script first means that its class is known
            // when the behaviour's fields are read.
            MonoScript* loadedScript = PPtr<MonoScript>(persistent.InstanceIDFromPathAndLocalID(paths.back().c_str(), 1));
            ASSERT_NE(loadedScript, nullptr) << bigEndian;
            MonoBehaviour* loaded = PPtr<MonoBehaviour>(persistent.InstanceIDFromPathAndLocalID(paths.back().c_str(), 2));
            ASSERT_NE(loaded, nullptr) << bigEndian;
            // The reference stored in the file must resolve to the object loaded a moment ago and
            // not to a second copy of the script.
            EXPECT_EQ(loaded->GetScript(), loadedScript) << bigEndian;
            EXPECT_EQ(loaded->GetClass(), Script("Tuned"));
            auto* read = static_cast<TunedScript*>(loaded->GetInstance());
            ASSERT_NE(read, nullptr) << bigEndian;
            EXPECT_EQ(read->m_Wait, 1.75f) << bigEndian;
            EXPECT_EQ(read->m_Count, 9) << bigEndian;
            EXPECT_EQ(Scripting::ToUTF8(read->m_Title), "from file") << bigEndian;
            DestroyObject(loaded);
            DestroyObject(loadedScript);
        }
        // The persistent manager goes first, then the read manager that was there before it, and
        // the files are deleted only after both.
        CleanupPersistentManager();
        if (ownsReadManager)
            DestroyAsyncReadManager();
        for (const std::string& path : paths)
            std::remove(path.c_str());
        // rmdir removes empty directories only, hence the files are deleted before it.
        rmdir(folder.c_str());
    }

    TEST_F(MonoBehaviourTest, SurplusBytesNameTheScriptInTheMismatchMessage)
    {
        MonoBehaviour* source = MakeDetached(nullptr);
        Bytes data = WriteToBytes(*source);
        // Eight bytes that no field accounts for. The read therefore ends eight bytes short of the
        // recorded object size and triggers the message under test.
        data.insert(data.end(), 8, 0);
        SerializedWriterOptions options;
        // Without type trees the file carries no description of the fields, so the object is read
        // by the layout in the code.
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        writer.AddRawObject(2, MonoBehaviour::kClassID, data, nullptr);
        int result = -1;
        SerializedFilePtr file = OpenBytes(writer.Build(), &result);
        ASSERT_EQ(result, 0);

        // The message names the class when the behaviour is already bound to one and says that the
        // script is unknown otherwise.
        const struct
        {
            ScriptingClassPtr klass;
            const char* named;
        } cases[] = {{Script("Life"), "(probably Life?)"}, {nullptr, "(script unknown or not yet loaded)"}};
        for (const auto& test : cases)
        {
            auto* target = static_cast<MonoBehaviour*>(ProduceObjectOfClass(MonoBehaviour::kClassID));
            target->SetupScript(test.klass, nullptr);
            ScopedLogCapture capture;
            file->ReadObject(2, 0, false, nullptr, nullptr, *target);
            EXPECT_TRUE(capture.Contains(test.named)) << test.named;
            // If the behaviour itself writes N bytes, the data holds N + 8, and the message must
            // say that N were read and N + 8 expected.
            const std::string sizes = "(Read " + std::to_string(data.size() - 8) + " bytes but expected " +
                                      std::to_string(data.size()) + " bytes)";
            EXPECT_TRUE(capture.Contains(sizes.c_str())) << test.named;
            DestroyObject(target);
        }
        DestroyObject(source);
    }

    TEST_F(MonoBehaviourTest, ScriptFieldReferencesFromTheLoadingThreadLookUpLoadedObjectsOnly)
    {
        MonoBehaviour* behaviour = MakeDetached(Script("AssetScript"));
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        const int id = behaviour->GetInstanceID();
        // For an object that is already loaded and for ID 0 the loading thread gets the same
        // answers as other callers. The case after the loop uses an ID with no object behind it
        // and must give null instead of trying to load.
        for (std::uint32_t flags : {0u, kTransferFlagLoadingThread})
        {
            EXPECT_EQ(TransferInstanceIDToScriptingObject(id, flags), behaviour->GetInstance()) << flags;
            EXPECT_EQ(TransferInstanceIDToScriptingObject(0, flags), nullptr) << flags;
        }
        // Not loaded, and no persistent manager to load it from.
        EXPECT_EQ(TransferInstanceIDToScriptingObject(id + 1000, kTransferFlagLoadingThread), nullptr);
        DestroyObject(behaviour);
    }

    TEST_F(MonoBehaviourTest, RequiredComponentsComeFromTheEngineLibrary)
    {
        const ScriptingArrayPtr types = GetRequiredComponentsOfClass(MonoTests::FindTestClass("Scripts", "Hooked"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(GetScriptingArrayLength(types), 1);
        dynamic_array<ScriptingClassPtr> classes(kMemTempAlloc);
        // The same requirement seen from the native side: the managed array of types becomes a
        // list of classes, here the single Camera.
        GetScriptBehaviourSupport().GetRequiredComponentTypes(MonoTests::FindTestClass("Scripts", "Hooked"), classes);
        ASSERT_EQ(classes.size(), 1u);
        EXPECT_EQ(classes[0], MonoTests::FindTestClass("Scripts", "Camera"));

        // For this class the managed side fails. The error text ends up in the log and the caller
        // gets null, the same result as for a null class.
        ScopedLogCapture capture;
        EXPECT_EQ(GetRequiredComponentsOfClass(MonoTests::FindTestClass("Scripts", "Unrelated")), nullptr);
        EXPECT_TRUE(capture.Contains("no requirements today"));
        EXPECT_EQ(GetRequiredComponentsOfClass(nullptr), nullptr);
    }
}

namespace
{
    // Collects console text apart from the script log, so that the expected message can be
    // compared in full.
    std::string s_Console;

    bool RecordConsole(int, const char* format, va_list args)
    {
        // Longer messages are cut to 511 characters plus the terminator, so the buffer cannot
        // overflow; the text expected here is far shorter.
        char buffer[512];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Console += buffer;
        return false;
    }

    // Stands in for the GUI module and records what a behaviour asks of it: being listed, and
    // running one GUI pass.
    class RecordingGUI final : public IIMGUI
    {
    public:
        bool RunOnGUI(int displayIndex, ControlIdList& controlIds, bool useLayout, int skinMode,
                      ScriptingMethodPtr method, int, int instanceID) override
        {
            runs.push_back(Run{displayIndex, &controlIds, useLayout, skinMode, method, instanceID});
            // DoGUI hands this answer on, so true in a test shows that the pass reached the
            // module.
            return true;
        }
        void AddGUIBehaviour(ListElement<Behaviour>& node) override { added.push_back(node.owner); }
        ScriptingClassPtr GetGUIStyleClass() override { return nullptr; }
        // An arbitrary mask that differs from the value 1 reported without a module, so a test can
        // tell where the answer came from.
        int GetOnGUITargetDisplayMask(ScriptingClassPtr) override { return 6; }

        struct Run
        {
            int display;
            // Kept as an address to check identity: the pass must use the behaviour's own list and
            // not a copy.
            ControlIdList* controlIds;
            bool layout;
            int skinMode;
            ScriptingMethodPtr method;
            int instanceID;
        };
        std::vector<Run> runs;
        std::vector<Behaviour*> added;
    };

    // Stores copies of the filters as they are added and removed, so a test can call the render
    // function itself and match the removal with the addition.
    class RecordingFilters final : public ICameraImageFilters
    {
    public:
        void AddImageFilter(Orvan::Component& camera, const ImageFilter& filter) override
        {
            added.push_back(filter);
            lastCamera = &camera;
        }
        void RemoveImageFilter(Orvan::Component&, const ImageFilter& filter) override { removed.push_back(filter); }

        std::vector<ImageFilter> added;
        std::vector<ImageFilter> removed;
        Orvan::Component* lastCamera = nullptr;
    };

    // The audio module's filter slots; the rest do nothing.
    class RecordingAudio final : public IAudio
    {
    public:
        void SetPause(bool) override {}
        void SetPlayerPause(bool) override {}
        void FixedUpdate() override {}
        void Update() override {}
        void RefreshVideoTextures() override {}
        void UpdateVideoTextures() override {}
        void NotifyVideoTexturesSceneLoad() override {}
        void NotifyVideoTexturesA() override {}
        void NotifyVideoTexturesB() override {}
        AudioClip* CreateAudioClipFromWWW(WWW*, bool, bool, int) override { return nullptr; }
        bool IsFormatSupportedByPlatform(const char*) override { return false; }
        // Gives the same address for any filter, which is enough because tests look at identity
        // and never use the object.
        AudioKit::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override { return Dsp(filter); }
        AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
        {
            created.push_back(behaviour);
            // A made-up, non-null handle: the address of a plain integer. It must never be
            // dereferenced as a filter.
            return reinterpret_cast<AudioCustomFilter*>(&m_Filter);
        }
        void DestroyAudioCustomFilter(AudioCustomFilter*) override { ++destroyed; }
        AudioKit::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override { return Dsp(filter); }
        int SetBypassOnDSP(AudioKit::DSP* dsp, bool bypass) override
        {
            // Records true only when bypass is requested for this module's own DSP, so a call with
            // a foreign pointer cannot pass for a correct one.
            bypasses.push_back(dsp == Dsp(nullptr) && bypass);
            return 0;
        }
        void ApplyAudioSettings(int) override {}
        bool SetOutputDevice(const void*) override { return false; }
        void SetInputDeviceId(const void*) override {}
        int GetNumDrivers() override { return 0; }
        bool IsAudioDisabled() override { return false; }

        std::vector<MonoBehaviour*> created;
        int destroyed = 0;
        std::vector<bool> bypasses;

    private:
        AudioKit::DSP* Dsp(AudioCustomFilter*) { return reinterpret_cast<AudioKit::DSP*>(&m_Dsp); }
        int m_Filter = 0;
        int m_Dsp = 0;
    };

    // Fixture for the tests that install optional modules. The recorders are locals of those
    // tests, and only their addresses are handed to the engine.
    class ModuleHookTest : public MonoBehaviourTest
    {
    protected:
        void SetUp() override
        {
            MonoBehaviourTest::SetUp();
            MonoTests::GetHookCalls().clear();
            s_Console.clear();
        }
        void TearDown() override
        {
            // The recorders died with the test body, so the module pointers are cleared before the
            // base class tears down objects that might still call a module.
            SetIIMGUI(nullptr);
            SetCameraImageFilters(nullptr);
            SetIAudio(nullptr);
            MonoBehaviourTest::TearDown();
        }

        // The Hooked script has the GUI, rendering and audio callbacks that Life lacks. Modules
        // must be installed before this call, since the behaviour joins them while it is added.
        static MonoBehaviour* AddHooked(GameObject& gameObject)
        {
            return static_cast<MonoBehaviour*>(
                AddComponent(gameObject, MonoBehaviour::kClassID, MonoTests::FindTestClass("Scripts", "Hooked")));
        }

        // Like Joined, but reads the separate list in which the Hooked script records its calls.
        static std::string Calls()
        {
            std::string text;
            for (const std::string& entry : MonoTests::GetHookCalls())
                text += (text.empty() ? "" : " ") + entry;
            return text;
        }
    };

    TEST_F(ModuleHookTest, WithoutModulesOnGUIIsReportedAndRenderObjectStillJoins)
    {
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        // The console hook is replaced just while the component is added and put back before the
        // first assertion, so a failing test cannot leave it installed.
        const ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&RecordConsole);
        MonoBehaviour* behaviour = AddHooked(gameObject);
        SetConsoleHook(previous);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(s_Console,
                  "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
        EXPECT_FALSE(behaviour->DoGUI(true, 0, 0));
        // Without a module to ask, the behaviour falls back to 1 as its display value.
        EXPECT_EQ(behaviour->GetGUITargetDisplay(), 1);

        BehaviourListNode& list = GetRenderManager().GetOnRenderObjectList();
        // The list is a ring that includes its head. The head leads to the behaviour and the
        // behaviour leads back to the head, which proves that it is the sole entry.
        ASSERT_FALSE(list.IsEmptyHead());
        EXPECT_EQ(list.next->owner, behaviour);
        EXPECT_EQ(list.next->next, &list);
        static_cast<MonoBehaviour*>(list.next->owner)->CallOnRenderObject();
        // No update has run yet, so the render callback has to run the pending Start first; a
        // script must not see a callback before its Start.
        EXPECT_EQ(Calls(), "Start OnRenderObject");

        behaviour->SetEnabled(false);
        // Disabling has to unlink the node, otherwise rendering would go on calling a disabled
        // behaviour.
        EXPECT_TRUE(list.IsEmptyHead());
        DestroyObject(&gameObject);
    }

    TEST_F(ModuleHookTest, GUIModuleListsTheBehaviourAndRunsItsPass)
    {
        RecordingGUI gui;
        SetIIMGUI(&gui);
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddHooked(gameObject);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_EQ(gui.added.size(), 1u);
        EXPECT_EQ(gui.added[0], behaviour);
        EXPECT_EQ(behaviour->GetGUITargetDisplay(), 6);

        // The two numbers arrive at the module in the opposite order: 2 is the skin mode and 3 the
        // display. Different values make a mix-up visible.
        EXPECT_TRUE(behaviour->DoGUI(true, 2, 3));
        ASSERT_EQ(gui.runs.size(), 1u);
        EXPECT_EQ(gui.runs[0].display, 3);
        EXPECT_TRUE(gui.runs[0].layout);
        EXPECT_EQ(gui.runs[0].skinMode, 2);
        EXPECT_EQ(gui.runs[0].controlIds, &behaviour->GetOrCreateGUIState());
        EXPECT_NE(gui.runs[0].method, nullptr);
        EXPECT_EQ(gui.runs[0].instanceID, behaviour->GetInstanceID());
        // Start runs once, before the first GUI pass.
        EXPECT_EQ(Calls(), "Start");

        // Life has no OnGUI: not listed, no pass.
        MonoBehaviour* life = AddLife(gameObject);
        // The count stays at the one entry made for the Hooked script, because a script without
        // the callback is not listed at all.
        EXPECT_EQ(gui.added.size(), 1u);
        EXPECT_FALSE(life->DoGUI(true, 0, 0));
        DestroyObject(&gameObject);
    }

    TEST_F(ModuleHookTest, CameraOfTheGameObjectRunsTheImageEffect)
    {
        RecordingFilters filters;
        SetCameraImageFilters(&filters);
        GameObject& withCamera = CreateGameObject("Viewer", {"Transform", "Camera"});
        MonoBehaviour* behaviour = AddHooked(withCamera);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_EQ(filters.added.size(), 1u);
        // A copy is enough, since the filter carries both the component and the function needed to
        // call it later.
        const ImageFilter filter = filters.added[0];
        EXPECT_EQ(filter.component, behaviour);
        EXPECT_TRUE(filter.afterOpaque);
        EXPECT_FALSE(filter.transformsToLDR);
        // The filter is attached to the camera component of the behaviour's own game object.
        EXPECT_EQ(filters.lastCamera, withCamera.QueryComponentByClassID(kCameraClassID));

        // Calls the effect the way the camera would. The function gets the component as its first
        // argument and turns it back into a script call, running the pending Start before
        // OnRenderImage.
        filter.renderFunc(filter.component, nullptr, nullptr);
        EXPECT_EQ(Calls(), "Start OnRenderImage");
        behaviour->SetEnabled(false);
        ASSERT_EQ(filters.removed.size(), 1u);
        EXPECT_EQ(filters.removed[0].component, behaviour);
        // Removal has to carry the same component and function as the addition, as these two
        // identify the filter.
        EXPECT_EQ(filters.removed[0].renderFunc, filter.renderFunc);

        GameObject& withoutCamera = CreateGameObject("Holder", {"Transform"});
        ASSERT_NE(AddHooked(withoutCamera), nullptr);
        // The script has the callback, but its game object has no camera to attach to, so the
        // count does not grow.
        EXPECT_EQ(filters.added.size(), 1u);
        DestroyObject(&withoutCamera);
        DestroyObject(&withCamera);
    }

    TEST_F(ModuleHookTest, AudioFilterFollowsTheBehaviour)
    {
        RecordingAudio audio;
        SetIAudio(&audio);
        GameObject& gameObject = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* behaviour = AddHooked(gameObject);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_EQ(audio.created.size(), 1u);
        EXPECT_EQ(audio.created[0], behaviour);
        EXPECT_NE(behaviour->GetAudioCustomFilter(), nullptr);
        behaviour->SetEnabled(false);
        // Enabling lifts the bypass and disabling sets it again. The filter itself stays in place
        // and is not created anew.
        EXPECT_EQ(audio.bypasses, (std::vector<bool>{false, true}));

        // A script without OnAudioFilterRead gets no filter.
        MonoBehaviour* life = AddLife(gameObject);
        EXPECT_EQ(life->GetAudioCustomFilter(), nullptr);
        EXPECT_EQ(audio.created.size(), 1u);
        DestroyObject(&gameObject);
        // Two behaviours go with the game object, but one of them owned a filter, so exactly one
        // is destroyed.
        EXPECT_EQ(audio.destroyed, 1);

        // From here on there is no audio module, so even a script with the callback gets no filter
        // and asking for one returns null.
        SetIAudio(nullptr);
        GameObject& silent = CreateGameObject("Holder", {"Transform"});
        MonoBehaviour* unheard = AddHooked(silent);
        EXPECT_EQ(unheard->GetOrCreateAudioCustomFilter(), nullptr);
        DestroyObject(&silent);
    }
}
