// The component and game object queries of "OrvanEngine.dll" over the
// engine's own game objects: the typed fast path, the plural getters and
// their flags, the list form, messages with their defaults, creation with
// components and the strict casts.

#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Scripts/EngineApi/Core/ComponentGenerics.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ComponentScripts
{
    using OrvanEngine::MonoBehaviour;
    using Scripting::Ref;

    // Has no message methods: it is there to be searched for, and to be an object's component that
    // a message finds no receiver in.
    class Speaker : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Speaker)
    };

    // Records what its message methods received.
    class Listener : public MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Listener)
    public:
        void Hear(Ref<System::Object> value)
        {
            // A value that is not null is taken to be a string without a check, so tests may send
            // only strings or null to Hear.
            s_Heard.push_back(value == nullptr ? "null" : ScriptingStringToUTF8(static_cast<System::String*>(value.Get())));
        }
        void Ping() { s_Heard.push_back("ping"); }
        // Shared by all listeners, so it shows the order of messages across objects. It also
        // outlives a test, which is why SetUp clears it.
        inline static std::vector<std::string> s_Heard;
    };

    void Register()
    {
        // Registers once per process however many tests call it, since each test's SetUp does.
        static const bool s_Done = [] {
            const ScriptingImagePtr image = CreateScriptingImage("ComponentScripts.dll");
            Scripting::RegisterClass<Speaker>(image, "ComponentScripts", "Speaker", MonoBehaviour::s_ScriptingClass);
            Scripting::ClassBuilder<Listener> builder(image, "ComponentScripts", "Listener",
                                                      MonoBehaviour::s_ScriptingClass);
            // Messages are sent by name, so Hear and Ping must be registered; Speaker has no
            // methods and needs no builder.
            ORVAN_SCRIPTING_METHOD(builder, Hear);
            ORVAN_SCRIPTING_METHOD(builder, Ping);
            builder.Register();
            return true;
        }();
        (void)s_Done;
    }
}

namespace
{
    using ComponentScripts::Listener;
    using ComponentScripts::Speaker;
    using OrvanEngine::Component;
    using Scripting::Ref;
    using WrappedGameObject = OrvanEngine::GameObject;

    // Runs the call and returns what it raised as "Class: message", or a fixed marker if it
    // returned normally. Only script exceptions are caught; a C++ exception of another kind goes
    // on to the test framework.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            const ScriptingExceptionPtr exception = thrown.GetException();
            // A null message reads the same as an empty one: both give "Class: " with nothing
            // after the space.
            const std::string message =
                exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
            return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
        }
        return "<nothing raised>";
    }

    // root (Speaker) > child (Listener) > grandchild, inactive (Speaker, Listener)
    class ComponentQueryTest : public testing::Test
    {
    protected:
        // Builds the object model and the script manager first, since the wrappers and script
        // components below depend on them, then the three-level hierarchy the tests share.
        void SetUp() override
        {
            ComponentScripts::Register();
            Listener::s_Heard.clear();
            StartObjectModel(nullptr, CoreClasses::Engine, ScriptBehaviours::Engine);
            auto* manager = static_cast<MonoManager*>(ProduceObjectOfClass(MonoManager::kClassID));
            ASSERT_NE(manager, nullptr);
            SetGlobalManager(ManagerContext::kMonoManager, manager);
            manager->SetAssemblyNames({"OrvanEngine.dll"});
            manager->FinishLoad(AwakeFromLoadMode(0));

            root = Wrap(CreateGameObject("root", {"Transform"}));
            child = Wrap(CreateGameObject("child", {"Transform"}));
            grandchild = Wrap(CreateGameObject("grandchild", {"Transform"}));
            Native(child).QueryTransform()->SetParent(Native(root).QueryTransform(),
                                                     TransformParentMode::LocalPositionStays);
            Native(grandchild).QueryTransform()->SetParent(Native(child).QueryTransform(),
                                                          TransformParentMode::LocalPositionStays);
            rootSpeaker = root->AddComponent<Speaker>();
            childListener = child->AddComponent<Listener>();
            grandchildSpeaker = grandchild->AddComponent<Speaker>();
            grandchildListener = grandchild->AddComponent<Listener>();
            // Switched off only after both components are added, so the grandchild has its Speaker
            // and Listener but counts as inactive in every search. The root and child stay active.
            grandchild->SetActive(false);
        }
        void TearDown() override { StopObjectModel(); }

        static Ref<WrappedGameObject> Wrap(GameObject& native)
        {
            // The cast is unchecked: it relies on the cached script object of a native game object
            // being its GameObject wrapper.
            return Ref<WrappedGameObject>(static_cast<WrappedGameObject*>(native.GetCachedScriptingObject()));
        }
        static GameObject& Native(const Ref<WrappedGameObject>& wrapper)
        {
            // The way back from wrapper to native object. It dereferences without a check, so the
            // wrapper must still have a live native object.
            return *reinterpret_cast<GameObject*>(wrapper->GetNativePointer());
        }
        // Turns a result array into plain pointers, so that comparing vectors checks identity,
        // order and length together. The pointers keep nothing alive; the fixture's references do.
        template <class T>
        static std::vector<const System::Object*> Items(Scripting::ArrayRef<Ref<T>> array)
        {
            std::vector<const System::Object*> items;
            for (std::int32_t i = 0; i < array.Length(); ++i)
                items.push_back(array[i].Get());
            return items;
        }

        Ref<WrappedGameObject> root, child, grandchild;
        Ref<Speaker> rootSpeaker, grandchildSpeaker;
        Ref<Listener> childListener, grandchildListener;
    };
}

// Each search is tried from a component and, in part, from its game object. The root has only a
// Speaker and the child only a Listener, so a wrong scope gives a wrong or null result.
TEST_F(ComponentQueryTest, SingleGettersFollowTheirSearchRules)
{
    ASSERT_NE(rootSpeaker, nullptr);
    ASSERT_NE(grandchildListener, nullptr);
    // Absent on the object itself: null, nothing raised.
    EXPECT_EQ(rootSpeaker->GetComponent<Listener>(), nullptr);
    // The search covers the whole object, so a component can find itself.
    EXPECT_EQ(childListener->GetComponent<Listener>(), childListener);
    EXPECT_EQ(root->GetComponent<Speaker>(), rootSpeaker);
    // Children: the inactive grandchild only when asked for.
    EXPECT_EQ(childListener->GetComponentInChildren<Speaker>(), nullptr);
    // The same search as above with the inactive flag set: the child has no Speaker, and the one
    // below it now counts.
    EXPECT_EQ(childListener->GetComponentInChildren<Speaker>(true), grandchildSpeaker);
    // The root has no Listener, so the search goes down to the child's.
    EXPECT_EQ(rootSpeaker->GetComponentInChildren<Listener>(), childListener);
    // Parents never include inactive objects, the start included.
    EXPECT_EQ(grandchildListener->GetComponentInParent<Speaker>(), rootSpeaker);
    // The form that takes a type object also begins at the starting object, which is active here,
    // and so returns the caller itself.
    EXPECT_EQ(childListener->GetComponentInParent(OrvanEngine::TypeOf<Listener>()), childListener);
}

TEST_F(ComponentQueryTest, PluralGettersPassTheirFlags)
{
    using Objects = std::vector<const System::Object*>;
    // The child has no Speaker and the grandchild is inactive, so without the flag only the root's
    // own is left.
    EXPECT_EQ(Items(rootSpeaker->GetComponentsInChildren<Speaker>()), Objects{rootSpeaker.Get()});
    EXPECT_EQ(Items(rootSpeaker->GetComponentsInChildren<Speaker>(true)),
              (Objects{rootSpeaker.Get(), grandchildSpeaker.Get()}));
    // Results run from the starting object upwards: the grandchild's Listener comes before the
    // child's. The flag is what lets the inactive start in.
    EXPECT_EQ(Items(grandchildListener->GetComponentsInParent<Listener>(true)),
              (Objects{grandchildListener.Get(), childListener.Get()}));
    // GetComponents: inactive objects included, never recursive; an empty
    // array rather than null.
    EXPECT_EQ(Items(grandchild->GetComponents<Speaker>()), Objects{grandchildSpeaker.Get()});
    EXPECT_EQ(root->GetComponents<Listener>().Length(), 0);
    const Component::ComponentArray untyped = root->GetComponents(OrvanEngine::TypeOf<Speaker>());
    // The array's class is the component array even though Speaker was asked for; only the typed
    // getters give an array of the requested type.
    EXPECT_EQ(GetScriptingObjectClass(untyped.Get()),
              Scripting::ClassOf<Component::ComponentArray>::Get());
    EXPECT_EQ(Items(untyped), Objects{rootSpeaker.Get()});
    // Asking through a component gives the same result as asking its game object.
    EXPECT_EQ(Items(rootSpeaker->GetComponents<Speaker>()), Items(root->GetComponents<Speaker>()));
}

TEST_F(ComponentQueryTest, TheListFormSetsCountAndVersion)
{
    const auto list = Scripting::NewList<Ref<Component>>();
    // Five entries, more than the query will find, so the test can see what becomes of the
    // surplus.
    for (int i = 0; i < 5; ++i)
        list->Add(rootSpeaker);
    const std::int32_t version = list->m_Version;
    // Asks for the base class, which matches both scripts on the grandchild but not its Transform.
    // Five old entries therefore shrink to two, in the order the scripts were added.
    grandchildSpeaker->GetComponents(OrvanEngine::TypeOf<OrvanEngine::MonoBehaviour>(), list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ((*list)[0], grandchildSpeaker);
    EXPECT_EQ((*list)[1], grandchildListener);
    // Slot 2 held the root's Speaker before the call. The surplus slots are cleared, so the list
    // does not keep old components reachable beyond its count.
    EXPECT_EQ(list->m_Items[2], nullptr);
    // Enumerators of a managed list use the version to notice changes, so filling it from native
    // code has to alter the version as Add would.
    EXPECT_NE(list->m_Version, version);
}

TEST_F(ComponentQueryTest, ADestroyedComponentsFastPathRaisesWithAnEmptyMessage)
{
    // Destroys only the native component; the fixture's script wrapper remains, and the call below
    // is made on it.
    DestroyObject(reinterpret_cast<Object*>(childListener->GetNativePointer()));
    // Nothing follows the colon, unlike the full null-reference text expected for a null type
    // array in the creation test.
    EXPECT_EQ(Raised([&] { childListener->GetComponent<Speaker>(); }), "NullReferenceException: ");
}

TEST_F(ComponentQueryTest, MessagesFillTheirDefaults)
{
    // The shorter forms send no value: the option never travels as one.
    const Ref<System::String> ping = NewScriptingString("Ping");
    childListener->SendMessage(ping);
    // The option is an argument of its own type here, so it must not reach a receiver as the
    // message's value.
    child->SendMessage(ping, OrvanEngine::SendMessageOptions::DontRequireReceiver);
    // Goes down from the root to the child's Listener. The inactive grandchild has a Listener too,
    // but it is not reached: that would add another "ping".
    rootSpeaker->BroadcastMessage(ping);
    // The cast makes the string the message's value, picking the overload that carries one.
    childListener->SendMessage(NewScriptingString("Hear"), Ref<System::Object>(NewScriptingString("hello")));
    // No receiver on the root: nothing is reported, whatever the option.
    rootSpeaker->SendMessage(ping);
    // Two sends to the child and one broadcast give three pings, then comes the value; the send to
    // the root adds nothing. The order is the order of the calls.
    EXPECT_EQ(Listener::s_Heard, (std::vector<std::string>{"ping", "ping", "ping", "hello"}));
}

TEST_F(ComponentQueryTest, CreationAddsComponentsInOrderAndCastsAreStrict)
{
    // Listener before Speaker, the reverse of the order used on the grandchild, so the result must
    // follow this array.
    auto types = WrappedGameObject::TypeArray::New(2);
    types[0] = OrvanEngine::TypeOf<Listener>();
    types[1] = OrvanEngine::TypeOf<Speaker>();
    const Ref<WrappedGameObject> made = WrappedGameObject::New(NewScriptingString("made"), types);
    const auto components = made->GetComponents(OrvanEngine::TypeOf<Component>());
    // One more than the two types passed: the object has a component of its own in slot 0, and the
    // requested ones follow in slots 1 and 2.
    ASSERT_EQ(components.Length(), 3);
    EXPECT_STREQ(ScriptingClassGetName(GetScriptingObjectClass(components[1].Get())), "Listener");
    EXPECT_STREQ(ScriptingClassGetName(GetScriptingObjectClass(components[2].Get())), "Speaker");
    // A null type array is an error, not a request for an object without extra components.
    EXPECT_EQ(Raised([] { WrappedGameObject::New(NewScriptingString("bare"), nullptr); }), "NullReferenceException: "
                                                                                           "Object reference not set "
                                                                                           "to an instance of an "
                                                                                           "object.");
    // Speaker and Listener share a base class but neither derives from the other, so going through
    // Component compiles and fails only at run time. The message names the object's real class,
    // not Component.
    EXPECT_EQ(Raised([&] { OrvanEngine::CastStrict<Listener>(Ref<Component>(rootSpeaker)); }),
              "InvalidCastException: Unable to cast object of type 'Speaker' to type 'Listener'.");
    // The same mismatch gives null here instead of raising.
    EXPECT_EQ(OrvanEngine::CastAs<Listener>(Ref<Component>(rootSpeaker)), nullptr);
}

TEST_F(ComponentQueryTest, TypedHelpersFindAddAndCheck)
{
    // Get-or-add adds only where the component is missing.
    EXPECT_EQ(OrvanEngine::GetOrAddComponent<Speaker>(root), rootSpeaker);
    // The child starts with only a Listener, so this call has to add a Speaker, and the lookup
    // below must find that same one.
    const Ref<Speaker> added = OrvanEngine::GetOrAddComponent<Speaker>(child);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(child->GetComponent<Speaker>(), added);
    // The Listeners of every game object the object search finds, which
    // leaves the inactive grandchild out.
    const auto listeners = OrvanEngine::FindComponentsOfType<Listener>();
    // Only the child counts: the root has no Listener, and the grandchild's is left out with its
    // object.
    ASSERT_EQ(listeners.Length(), 1);
    EXPECT_EQ(listeners[0], childListener);
}

// One list goes through all the getters without being cleared in between, so each check also
// proves that a getter replaces the old contents instead of adding to them.
TEST_F(ComponentQueryTest, TypedListGettersFillTheCallersList)
{
    using Objects = std::vector<const System::Object*>;
    auto items = [](const Component::ResultList<Speaker>& list) {
        Objects found;
        for (std::int32_t i = 0; i < list->Count(); ++i)
            found.push_back((*list)[i].Get());
        return found;
    };
    const auto speakers = Scripting::NewList<Ref<Speaker>>();
    grandchild->GetComponents<Speaker>(speakers);
    EXPECT_EQ(items(speakers), Objects{grandchildSpeaker.Get()}) << "an inactive object's own components count";
    // The list still holds the grandchild's Speaker from the call before; it must be gone
    // afterwards, as this search leaves inactive objects out.
    root->GetComponentsInChildren<Speaker>(false, speakers);
    EXPECT_EQ(items(speakers), Objects{rootSpeaker.Get()});
    // Leaving out the flag has to give the same result as passing false above.
    rootSpeaker->GetComponentsInChildren<Speaker>(speakers);
    EXPECT_EQ(items(speakers), Objects{rootSpeaker.Get()});
    rootSpeaker->GetComponentsInChildren<Speaker>(true, speakers);
    EXPECT_EQ(items(speakers), (Objects{rootSpeaker.Get(), grandchildSpeaker.Get()}));
    // The walk goes upwards and the child has no Speaker, so the grandchild's is followed directly
    // by the root's, the reverse of the order in the search through children.
    grandchildSpeaker->GetComponentsInParent<Speaker>(true, speakers);
    EXPECT_EQ(items(speakers), (Objects{grandchildSpeaker.Get(), rootSpeaker.Get()}));
    // Shrinks the list from two entries to one, so the root's Speaker from the parent search must
    // not remain.
    grandchildSpeaker->GetComponents<Speaker>(speakers);
    EXPECT_EQ(items(speakers), Objects{grandchildSpeaker.Get()});
}

