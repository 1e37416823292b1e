/*
 * Exercises the links between native objects and their managed wrappers: binding one wrapper per
 * object, clearing it on destruction, mapping classes both ways, and finding or destroying objects
 * on behalf of scripts. Native test components come from factories installed in SetUp, and
 * instance IDs connect the two sides. The destruction tests first install a delayed call manager,
 * because DestroyObjectFromScripting disables objects at once but leaves the destruction to a
 * queued call. A replacement behaviour can destroy a sibling in the middle of that disabling.
 */
#include "Runtime/Mono/ScriptingObjectHelpers.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/Transform.h"

#include <latch>
#include <thread>
#include <vector>

namespace
{
    // A behaviour whose disabling destroys another game object, as a
    // script's OnDisable may. Takes the place of class 124.
    class DestroyingBehaviour : public TestBehaviourBase
    {
    public:
        static constexpr int kClassID = 124;
        // Static because the factory creates the behaviour without test arguments, so the target
        // cannot be passed in. 0 means no victim.
        inline static int s_VictimID = 0;

        int GetClassID() const override { return kClassID; }
        void SetEnabled(bool enabled) override
        {
            TestBehaviourBase::SetEnabled(enabled);
            if (!enabled && s_VictimID != 0)
            {
                // The ID is taken and cleared before the destruction, so a disabling set off by
                // DestroyObject finds 0 and does not destroy again.
                const int victim = s_VictimID;
                s_VictimID = 0;
                DestroyObject(FindObjectInIDMap(victim));
            }
        }

        static Object* Produce(MemoryLabel label, ObjectCreationMode)
        {
            void* memory = LabelledNew(sizeof(DestroyingBehaviour), label, 16, "", 0);
            return memory != nullptr ? new (memory) DestroyingBehaviour(label) : nullptr;
        }
        static void InstallFactory()
        {
            // Overwrites the record of class 124, so AddComponent with that ID builds this type.
            // The size changes along with the factory to match what Produce allocates.
            RTTI* record = FindRTTIByClassID(kClassID);
            record->factory = &Produce;
            record->size = static_cast<int>(sizeof(DestroyingBehaviour));
        }

    protected:
        explicit DestroyingBehaviour(MemoryLabel label) : TestBehaviourBase(label) {}
        ~DestroyingBehaviour() override = default;
    };

    class ScriptingObjectHelpersTest : public MonoManagerTest
    {
    protected:
        void SetUp() override
        {
            MonoManagerTest::SetUp();
            InstallTestComponentFactories();
        }

        static ScriptingClassPtr Engine(const char* name) { return MonoTests::FindTestClass("OrvanEngine", name); }
        static ScriptingClassPtr Script(const char* name) { return MonoTests::FindTestClass("Scripts", name); }

        static GameObject& MakeChild(const char* name, GameObject& parent)
        {
            GameObject& child = CreateGameObject(name, {"Transform", "Camera"});
            child.QueryTransform()->SetParent(parent.QueryTransform(), TransformParentMode::LocalPositionStays);
            return child;
        }

        static bool CameraEnabled(GameObject& gameObject)
        {
            return static_cast<Behaviour*>(gameObject.QueryComponentByClassID(20))->GetEnabled();
        }

        static std::vector<int> InstanceIDs(ScriptingArrayPtr array)
        {
            std::vector<int> ids;
            for (int i = 0; i < GetScriptingArrayLength(array); ++i)
                ids.push_back(GetInstanceIDFromScriptingWrapper(ScriptingArrayGetReference(array, i)));
            return ids;
        }
    };
}

TEST_F(ScriptingObjectHelpersTest, RacingThreadsBindOneWrapperWhichDestructionClears)
{
    Object* camera = ProduceObjectOfClass(20);
    ASSERT_NE(camera, nullptr);
    ScriptingObjectPtr seen[2] = {};
    // Both threads attach to the runtime first and then wait for each other, so their first
    // requests for the wrapper can overlap. Each writes its own element of seen, read only after
    // the joins.
    std::latch start(2);
    auto ask = [&](int slot) {
        ScriptingThreadPtr thread = AttachScriptingThread(GetScriptingDomain());
        start.arrive_and_wait();
        seen[slot] = camera->GetCachedScriptingObject();
        DetachScriptingThread(thread);
    };
    std::thread first(ask, 0);
    std::thread second(ask, 1);
    first.join();
    second.join();

    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(camera->GetBoundScriptingObject(), seen[0]);
    // Camera has no managed class of its own: the nearest base's is used.
    EXPECT_EQ(GetScriptingObjectClass(seen[0]), Engine("Behaviour"));
    EXPECT_EQ(GetCachedPtrFromScriptingObject(seen[0]), camera);
    const int instanceID = camera->GetInstanceID();
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(seen[0]), instanceID);
    EXPECT_EQ(InstanceIDToScriptingObject(instanceID), seen[0]);

    // The wrapper outlives the native object: camera must not be used after the next line, while
    // the managed side stays readable and reports a null pointer and ID 0.
    ScriptingObjectPtr wrapper = seen[0];
    DestroyObjectHighLevel(camera);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(wrapper), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), 0);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
}

TEST_F(ScriptingObjectHelpersTest, ScriptBehavioursGetNoWrapperOnFirstUse)
{
    Object* behaviour = ProduceObjectOfClass(114);
    ASSERT_NE(behaviour, nullptr);
    // Unlike the camera above, which gets its wrapper on the first request, a script behaviour has
    // none until an instance is bound to it explicitly, as NewScriptingObjectBound does further
    // down.
    EXPECT_EQ(behaviour->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(ScriptingClassForClassID(20), Engine("Behaviour"));
    EXPECT_EQ(ScriptingClassForClassID(1), Engine("GameObject"));
}

TEST_F(ScriptingObjectHelpersTest, ManagedClassesMapToNativeClassIDs)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int classID;
    };
    // -1 means that there is no native counterpart, for a plain managed class as well as for null,
    // whereas 0 is a real answer, given for the engine's base object class.
    const Case kCases[] = {
        // A script class named like a native class stands for the script
        // behaviour, not for the native class.
        {Script("Camera"), 114},
        {Script("Settings"), 114},
        {Script("StateScript"), 114},
        {Engine("ScriptableObject"), 114},
        {Engine("MonoBehaviour"), 114},
        {Engine("GameObject"), 1},
        {Engine("Behaviour"), 8},
        {MonoTests::GetEngineObjectClass(), 0},
        {MonoTests::GetPlayerClass(), -1},
        {nullptr, -1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ScriptingClassToNativeClassID(c.klass), c.classID) << ScriptingClassGetName(c.klass);
}

TEST_F(ScriptingObjectHelpersTest, CompanionRecordsKeepOneWrapper)
{
    // A handle of 0 says that no wrapper exists yet. The first call stores a handle in the record,
    // and the second returns the same wrapper instead of making another.
    struct Record
    {
        ScriptingGCHandle handle;
        int value;
    } record = {0, 7};
    ScriptingClassPtr klass = Engine("BitStream");
    ScriptingObjectPtr wrapper = GetOrCreateCompanionWrapper(&record, klass);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(record.handle, 0u);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(wrapper), &record);
    EXPECT_EQ(GetOrCreateCompanionWrapper(&record, klass), wrapper);
    EXPECT_EQ(GetOrCreateCompanionWrapper(nullptr, klass), nullptr);
    // The record owns its handle, so it is freed by hand before the record leaves the stack.
    FreeGCHandle(record.handle);
}

TEST_F(ScriptingObjectHelpersTest, DestroyWithoutDelayDisablesTheObjectAndItsChildrenAtOnce)
{
    auto* calls = static_cast<DelayedCallManager*>(
        Produce(DelayedCallManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kDelayedCallManager, calls);

    GameObject& root = CreateGameObject("root", {"Transform", "Camera"});
    GameObject& child = MakeChild("child", root);
    GameObject& grandchild = MakeChild("grandchild", child);
    // Cameras have to start out enabled; otherwise the checks for disabled ones below would pass
    // for nothing.
    ASSERT_TRUE(CameraEnabled(grandchild));

    const int rootID = root.GetInstanceID();
    // Disabling reaches the object and its direct children only, so of root, child and grandchild
    // the last keeps its camera on.
    DestroyObjectFromScripting(rootID, 0.0f);
    EXPECT_FALSE(CameraEnabled(root));
    EXPECT_FALSE(CameraEnabled(child));
    EXPECT_TRUE(CameraEnabled(grandchild));
    // The destruction itself waits for its delayed call.
    EXPECT_EQ(FindObjectInIDMap(rootID), &root);
    EXPECT_EQ(calls->GetCallCount(), 1u);

    // With a delay nothing is disabled now.
    GameObject& later = CreateGameObject("later", {"Transform", "Camera"});
    DestroyObjectFromScripting(later.GetInstanceID(), 2.0f);
    EXPECT_TRUE(CameraEnabled(later));
    EXPECT_EQ(calls->GetCallCount(), 2u);
}

TEST_F(ScriptingObjectHelpersTest, DestroySkipsAChildThatABehaviourDestroyedOnDisable)
{
    DestroyingBehaviour::InstallFactory();
    auto* calls = static_cast<DelayedCallManager*>(
        Produce(DelayedCallManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    SetGlobalManager(ManagerContext::kDelayedCallManager, calls);

    // The first child's behaviour destroys its sibling while the children
    // are being disabled.
    GameObject& root = CreateGameObject("root", {"Transform", "Camera"});
    GameObject& first = CreateGameObject("first", {"Transform"});
    ASSERT_NE(AddComponent(first, DestroyingBehaviour::kClassID), nullptr);
    first.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays);
    GameObject& doomed = MakeChild("doomed", root);
    GameObject& last = MakeChild("last", root);
    const int doomedID = doomed.GetInstanceID();
    // Armed only after the hierarchy is complete, so nothing during setup can trigger it. The call
    // below disables first, whose behaviour destroys doomed; the walk over the children has to
    // skip that one and still reach last.
    DestroyingBehaviour::s_VictimID = doomedID;

    DestroyObjectFromScripting(root.GetInstanceID(), 0.0f);
    EXPECT_EQ(FindObjectInIDMap(doomedID), nullptr);
    EXPECT_FALSE(CameraEnabled(root));
    EXPECT_FALSE(CameraEnabled(last));
    EXPECT_EQ(calls->GetCallCount(), 1u);
}

TEST_F(ScriptingObjectHelpersTest, FindAllObjectsOfTypeFiltersByMode)
{
    GameObject& active = CreateGameObject("active", {"Transform"});
    GameObject& inactive = CreateGameObject("inactive", {"Transform"});
    inactive.SetActive(false);
    GameObject& asset = CreateGameObject("asset", {"Transform"});
    asset.SetIsPersistent(true);
    GameObject& hidden = CreateGameObject("hidden", {"Transform"});
    hidden.SetHideFlags(4);

    ScriptingObjectPtr type = ScriptingClassGetSystemType(Engine("GameObject"));
    // SceneObjects leaves out the inactive, the persistent and the hidden object; Default leaves
    // out the hidden one only, and Everything keeps all four.
    const std::vector<int> sceneOnly = {active.GetInstanceID()};
    EXPECT_EQ(InstanceIDs(FindAllObjectsOfType(type, FindObjectsMode::SceneObjects)), sceneOnly);

    std::vector<int> all = InstanceIDs(FindAllObjectsOfType(type, FindObjectsMode::Everything));
    std::vector<int> expected = {active.GetInstanceID(), inactive.GetInstanceID(), asset.GetInstanceID(),
                                 hidden.GetInstanceID()};
    // Only the expected list is sorted, so the comparison also requires the result in ascending
    // order of instance ID. Erasing one element below keeps that order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);

    std::vector<int> notHidden = InstanceIDs(FindAllObjectsOfType(type, FindObjectsMode::Default));
    expected.erase(std::find(expected.begin(), expected.end(), hidden.GetInstanceID()));
    EXPECT_EQ(notHidden, expected);
    asset.SetIsPersistent(false);
}

TEST_F(ScriptingObjectHelpersTest, FindAllObjectsOfTypeRefusesOtherTypes)
{
    ScopedLogCapture capture;
    EXPECT_EQ(FindAllObjectsOfType(nullptr, FindObjectsMode::Default), nullptr);
    EXPECT_EQ(FindAllObjectsOfType(ScriptingClassGetSystemType(MonoTests::GetPlayerClass()), FindObjectsMode::Default),
              nullptr);
    // One message per refused call, in call order, as neither list is sorted.
    const std::vector<std::string> expected = {
        "FindAllObjectsOfType: Invalid Type",
        "FindAllObjectsOfType: The type has to be derived from OrvanEngine.Object. Type is Player.",
    };
    EXPECT_EQ(capture.GetMessages(), expected);
}

TEST_F(ScriptingObjectHelpersTest, GetComponentByClassNameFindsNativeAndScriptComponents)
{
    GameObject& holder = CreateGameObject("holder", {"Transform", "Camera"});
    Orvan::Component* camera = holder.QueryComponentByClassID(20);
    EXPECT_EQ(GetComponentByClassName(holder, "Camera"), camera->GetCachedScriptingObject());
    // A base class name matches as well, and since the check above already created the wrapper,
    // asking for the bound one is enough.
    EXPECT_EQ(GetComponentByClassName(holder, "Behaviour"), camera->GetBoundScriptingObject());
    EXPECT_EQ(GetComponentByClassName(holder, "GameObject"), nullptr);
    EXPECT_EQ(GetComponentByClassName(holder, ""), nullptr);

    // A script behaviour whose instance is bound: found through its script
    // asset's class name.
    Orvan::Component* behaviour = AddComponent(holder, 114);
    ASSERT_NE(behaviour, nullptr);
    ScriptingObjectPtr instance = NewScriptingObjectBound(Script("CacheScript"), behaviour);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(NewScriptingObjectBound(Script("CacheScript"), behaviour), instance);
    // A bound instance is not enough: the name is looked up through script assets, and this test
    // has created none for CacheScript.
    EXPECT_EQ(GetComponentByClassName(holder, "CacheScript"), nullptr);

    // With an asset for CacheBase the same instance is found, because CacheScript derives from it.
    auto* script = static_cast<MonoScript*>(GetScriptBehaviourSupport().CreateMonoScriptForClass(Script("CacheBase")));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(GetComponentByClassName(holder, "CacheBase"), instance);
}

TEST_F(ScriptingObjectHelpersTest, RectTransformTellsScriptsToReapplyDrivenProperties)
{
    MonoTests::GetReapplyArguments().clear();
    auto* rect = static_cast<UI::RectTransform*>(ProduceObjectOfClass(UI::RectTransform::kClassID));
    ASSERT_NE(rect, nullptr);
    // The test has asked for no wrapper so far, so one has to be bound by the time the script
    // receives its argument.
    rect->SendReapplyDrivenProperties();
    ASSERT_EQ(MonoTests::GetReapplyArguments().size(), 1u);
    EXPECT_EQ(MonoTests::GetReapplyArguments()[0], rect->GetBoundScriptingObject());
    // RectTransform has a managed class of its own, so there is no fallback to a base as with
    // Camera.
    EXPECT_EQ(GetScriptingObjectClass(rect->GetBoundScriptingObject()), Engine("RectTransform"));
}
