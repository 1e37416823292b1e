// The engine's script bases and the script classes that the wrapper and
// method-cache tests look up by name.

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace MonoTests
{
    namespace
    {
        using Scripting::ArrayRef;
        using Scripting::Ref;

        // The layout of every engine object wrapper: the native address
        // first.
        class EngineLayout : public System::Object
        {
        public:
            void* m_CachedPtr;
        };

        // One C++ type per managed class: the class is found through the
        // object's virtual table.
        template <int Tag, class Base>
        class Managed : public Base
        {
            // Tag does nothing but make each alias a type of its own: Managed<1, EngineLayout> and
            // Managed<2, EngineLayout> have equal contents but separate virtual tables, and so
            // separate managed classes. Two aliases with the same tag and base would be one type.
            ORVAN_SCRIPTING_CLASS(Managed)
        };

        using GameObjectClass = Managed<1, EngineLayout>;
        using BehaviourClass = Managed<2, EngineLayout>;
        using MonoBehaviourClass = Managed<3, EngineLayout>;
        using ScriptableObjectClass = Managed<4, EngineLayout>;
        using StateMachineBehaviourClass = Managed<5, EngineLayout>;
        using RenderTextureClass = Managed<6, EngineLayout>;
        // A handle class: its first field holds the native companion.
        class BitStreamClass : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(BitStreamClass)
        public:
            void* m_Ptr;
        };
        using NetworkMessageInfoClass = Managed<8, System::Object>;
        using RPCClass = Managed<9, System::Attribute>;
        using SharedBetweenAnimatorsClass = Managed<10, System::Attribute>;
        using UnrelatedClass = Managed<11, System::Object>;
        using ImageEffectOpaqueClass = Managed<12, System::Attribute>;

        // Names of the HookedScript methods in the order they ran. Nothing in this code empties
        // the list, so entries stay until a test clears it through GetHookCalls.
        std::vector<std::string> s_HookCalls;

        using Enumerator = Ref<System::Object>;

        // The argument of each SendReapplyDrivenProperties call in order, a null one included,
        // since it is stored untested.
        std::vector<ScriptingObjectPtr> s_ReapplyArguments;

        // Its one static method records the object it is given, so a test can see for which
        // objects the call was made.
        class RectTransformClass : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(RectTransformClass)
        public:
            static void SendReapplyDrivenProperties(Ref<RectTransformClass> driven)
            {
                s_ReapplyArguments.push_back(driven.Get());
            }
        };

        // An empty script, registered as Camera. AttributeHelperEngine names it as what the Hooked
        // script requires.
        class CameraScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(CameraScript)
        };

        // The managed parent of CacheScript. OnDestroy is declared in both classes and Awake only
        // here, so a look-up on CacheScript meets one repeated and one inherited method.
        class CacheBase : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(CacheBase)
        public:
            void OnDestroy() {}
            void Awake() {}
        };

        // The bodies do nothing; what counts is the names and signatures, which differ in the
        // number and types of their parameters.
        class CacheScript : public CacheBase
        {
            ORVAN_SCRIPTING_CLASS(CacheScript)
        public:
            void Start() {}
            void Update(std::int32_t) {}
            // Enumerator is only a reference to a plain object, so the C++ type does not tell that
            // this method is a coroutine. RegisterBridgeTestClasses marks it once the class is
            // registered.
            Enumerator OnEnable() { return nullptr; }
            void OnDestroy() {}
            // Takes the samples alone, while the methods of this name in HookedScript and
            // CoroutineScript also take an integer, so both shapes can be looked up.
            void OnAudioFilterRead(ArrayRef<float>) {}
            void OnRenderImage(Ref<RenderTextureClass>, Ref<RenderTextureClass>) {}
            // The parameter is a BitStream, not the NetworkMessageInfo class that is registered as
            // well.
            void OnNetworkInstantiate(Ref<BitStreamClass>) {}
            void OnTriggerEnter(Ref<System::Object>) {}
            void OnApplicationPause(Ref<UnrelatedClass>) {}
            void OnBecameVisible(std::int32_t) {}
            void OnJointBreak(float) {}
            void OnTransformParentChanged(std::int32_t, std::int32_t) {}
            // The only method of this class that is registered with an attribute, the RPC one.
            void Ping() {}
        };

        // A script with the methods that the GUI, render, image-effect and
        // audio modules call.
        class HookedScript : public EngineLayout
        {
            // Registered under the name Hooked, which is the name look-ups have to use.
            ORVAN_SCRIPTING_CLASS(HookedScript)
        public:
            void Start() { s_HookCalls.push_back("Start"); }
            void OnGUI() { s_HookCalls.push_back("OnGUI"); }
            void OnRenderObject() { s_HookCalls.push_back("OnRenderObject"); }
            void OnRenderImage(Ref<RenderTextureClass>, Ref<RenderTextureClass>)
            {
                s_HookCalls.push_back("OnRenderImage");
            }
            // Leaves no entry in s_HookCalls, unlike the other methods of this class.
            void OnAudioFilterRead(ArrayRef<float>, std::int32_t) {}
        };

        // The engine library's attribute helper: Hooked requires a Camera
        // script; Unrelated's look-up throws.
        class AttributeHelperEngine : public System::Object
        {
            ORVAN_SCRIPTING_CLASS(AttributeHelperEngine)
        public:
            static ArrayRef<Ref<System::Type>> GetRequiredComponents(Ref<System::Type> type)
            {
                // Goes from the type object to its class, so the tests below can compare class
                // pointers with the registered classes.
                const ScriptingClassPtr klass = ScriptingClassFromTypeOf(type.Get());
                if (klass == FindTestClass("Scripts", "Unrelated"))
                    RaiseArgumentException("%s", "no requirements today");
                // Null stands for no requirements, so callers meet three outcomes: an exception,
                // null, or an array with one element.
                if (klass != FindTestClass("Scripts", "Hooked"))
                    return nullptr;
                auto types = ArrayRef<Ref<System::Type>>::New(1);
                // The array holds type objects, not classes, so the Camera class is turned into
                // its type first.
                types[0] = Ref<System::Type>(
                    static_cast<System::Type*>(ScriptingClassGetSystemType(FindTestClass("Scripts", "Camera"))));
                return types;
            }
        };

        // Its Start is marked as returning an enumerator, while the Start of HookedScript returns
        // nothing. Together they give tests a plain start method and a coroutine one.
        class CoroutineScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(CoroutineScript)
        public:
            Enumerator Start() { return nullptr; }
            void OnAudioFilterRead(ArrayRef<float>, std::int32_t) {}
        };

        // Update is static here, so a look-up by that name finds a method that takes no receiver.
        class StaticScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(StaticScript)
        public:
            static void Update() {}
        };

        // The C++ class is concrete; the managed class becomes abstract through the flags set at
        // its registration.
        class AbstractScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(AbstractScript)
        };

        // Registered with ScriptableObject as its parent, so it is a script class that is not a
        // MonoBehaviour.
        class SettingsScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(SettingsScript)
        };

        // Registered below StateMachineBehaviour and thus, through it, below ScriptableObject.
        class StateScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(StateScript)
        };

        // The method names First and Second exist only in C++; registration gives them the two
        // names that managed look-ups use.
        class CollidingScript : public EngineLayout
        {
            ORVAN_SCRIPTING_CLASS(CollidingScript)
        public:
            void First() {}
            void Second() {}
        };

        template <class T>
        ScriptingClassPtr Register(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                   ScriptingClassPtr parent)
        {
            // For classes that add no methods, fields or attributes. The managed parent is the one
            // passed in here; the C++ base only supplies the layout, so the two may differ.
            return Scripting::RegisterClass<T>(image, nameSpace, name, parent);
        }

        void ReturnsEnumerator(ScriptingClassPtr klass, const char* methodName)
        {
            MarkReturnsEnumerator(klass, methodName);
        }
    }

    // Changes each method of that name in the class's own list, overloads included; inherited
    // methods are not touched and an unknown name changes nothing. The class has to be registered
    // first, because the list is read from it.
    void MarkReturnsEnumerator(ScriptingClassPtr klass, const char* methodName)
    {
        for (ScriptingMethodPtr method : klass->m_Methods)
        {
            // The return class is kept as a function that yields it, so the interface is not
            // looked up at this point.
            if (method->m_Name == methodName)
                method->m_ReturnClass = &GetScriptingEnumeratorInterface;
        }
    }

    // Builds two images: the engine's base classes, then the scripts derived from them. Parents
    // come before children, because each registration needs the class pointer of its parent. The
    // names given here are the ones FindTestClass looks up, and they can differ from the C++
    // names, as with Hooked for HookedScript.
    void RegisterBridgeTestClasses()
    {
        ScriptingImagePtr engine = CreateScriptingImage("OrvanEngine.dll");
        ScriptingClassPtr object = GetEngineObjectClass();
        ScriptingClassPtr systemObject = GetScriptingCorlibClasses().m_Object;
        ScriptingClassPtr attribute = ScriptingClassFromName(GetCorlibImage(), "System", "Attribute");

        Register<GameObjectClass>(engine, "OrvanEngine", "GameObject", object);
        // Going up from a script, the chain is MonoBehaviour, Behaviour and the engine's component
        // class, so parent checks have several levels to cross.
        ScriptingClassPtr behaviour = Register<BehaviourClass>(engine, "OrvanEngine", "Behaviour", GetEngineComponentClass());
        ScriptingClassPtr monoBehaviour = Register<MonoBehaviourClass>(engine, "OrvanEngine", "MonoBehaviour", behaviour);
        ScriptingClassPtr scriptableObject =
            Register<ScriptableObjectClass>(engine, "OrvanEngine", "ScriptableObject", object);
        ScriptingClassPtr stateMachine =
            Register<StateMachineBehaviourClass>(engine, "OrvanEngine", "StateMachineBehaviour", scriptableObject);
        Register<RenderTextureClass>(engine, "OrvanEngine", "RenderTexture", object);
        {
            Scripting::ClassBuilder<RectTransformClass> builder(engine, "OrvanEngine", "RectTransform",
                                                                GetEngineComponentClass());
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SendReapplyDrivenProperties);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<BitStreamClass> builder(engine, "OrvanEngine", "BitStream", systemObject);
            // The only field registered in this function.
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Register();
        }
        Register<NetworkMessageInfoClass>(engine, "OrvanEngine", "NetworkMessageInfo", systemObject);
        Register<RPCClass>(engine, "OrvanEngine", "RPC", attribute);
        Register<SharedBetweenAnimatorsClass>(engine, "OrvanEngine", "SharedBetweenAnimatorsAttribute", attribute);
        Register<ImageEffectOpaqueClass>(engine, "OrvanEngine", "ImageEffectOpaque", attribute);
        {
            Scripting::ClassBuilder<AttributeHelperEngine> builder(engine, "OrvanEngine", "AttributeHelperEngine",
                                                                   systemObject);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetRequiredComponents);
            builder.Register();
        }

        // The second image holds the user scripts. Unrelated hangs directly below the system
        // object, so it is no engine object at all.
        ScriptingImagePtr scripts = CreateScriptingImage("Assembly-CSharp.dll");
        Register<UnrelatedClass>(scripts, "Scripts", "Unrelated", systemObject);
        Register<CameraScript>(scripts, "Scripts", "Camera", monoBehaviour);
        ScriptingClassPtr cacheBase;
        {
            Scripting::ClassBuilder<CacheBase> builder(scripts, "Scripts", "CacheBase", monoBehaviour);
            ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
            ORVAN_SCRIPTING_METHOD(builder, Awake);
            // Kept because CacheScript, registered next, names this class as its parent.
            cacheBase = builder.Register();
        }
        {
            Scripting::ClassBuilder<CacheScript> builder(scripts, "Scripts", "CacheScript", cacheBase);
            ORVAN_SCRIPTING_METHOD(builder, Start);
            ORVAN_SCRIPTING_METHOD(builder, Update);
            ORVAN_SCRIPTING_METHOD(builder, OnEnable);
            // Registered for CacheBase too, so the chain holds two methods with this name and a
            // look-up should meet the derived one first.
            ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
            ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
            ORVAN_SCRIPTING_METHOD(builder, OnRenderImage);
            ORVAN_SCRIPTING_METHOD(builder, OnNetworkInstantiate);
            ORVAN_SCRIPTING_METHOD(builder, OnTriggerEnter);
            ORVAN_SCRIPTING_METHOD(builder, OnApplicationPause);
            ORVAN_SCRIPTING_METHOD(builder, OnBecameVisible);
            ORVAN_SCRIPTING_METHOD(builder, OnJointBreak);
            ORVAN_SCRIPTING_METHOD(builder, OnTransformParentChanged);
            // The attribute applies to the method just added, not to the class.
            ORVAN_SCRIPTING_METHOD(builder, Ping).Attribute<RPCClass>();
            // The mark edits the finished class's method list, so it has to come after Register.
            ReturnsEnumerator(builder.Register(), "OnEnable");
        }
        {
            Scripting::ClassBuilder<CoroutineScript> builder(scripts, "Scripts", "CoroutineScript", monoBehaviour);
            ORVAN_SCRIPTING_METHOD(builder, Start);
            ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
            ReturnsEnumerator(builder.Register(), "Start");
        }
        {
            Scripting::ClassBuilder<HookedScript> builder(scripts, "Scripts", "Hooked", monoBehaviour);
            ORVAN_SCRIPTING_METHOD(builder, Start);
            ORVAN_SCRIPTING_METHOD(builder, OnGUI);
            ORVAN_SCRIPTING_METHOD(builder, OnRenderObject);
            // This OnRenderImage carries the attribute and the one in CacheScript does not, which
            // gives tests both cases.
            ORVAN_SCRIPTING_METHOD(builder, OnRenderImage).Attribute<ImageEffectOpaqueClass>();
            ORVAN_SCRIPTING_METHOD(builder, OnAudioFilterRead);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<StaticScript> builder(scripts, "Scripts", "StaticScript", monoBehaviour);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Update);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AbstractScript> builder(scripts, "Scripts", "AbstractScript", monoBehaviour);
            // Flags takes the whole set, so public is named again next to abstract.
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
            builder.Register();
        }
        Register<SettingsScript>(scripts, "Scripts", "Settings", scriptableObject);
        {
            Scripting::ClassBuilder<StateScript> builder(scripts, "Scripts", "StateScript", stateMachine);
            // Put on the class itself, in contrast to the method attributes above.
            builder.ClassAttribute<SharedBetweenAnimatorsClass>();
            builder.Register();
        }
        {
            // Two names whose 32-bit hashes collide.
            Scripting::ClassBuilder<CollidingScript> builder(scripts, "Scripts", "Colliding", monoBehaviour);
            // A cache that compared hashes alone would answer the same method for both names. As
            // the two names lead to different methods, a test can tell whether the names are
            // compared as well.
            builder.Method<&CollidingScript::First>("Probe84828");
            builder.Method<&CollidingScript::Second>("Probe310006");
            builder.Register();
        }
    }

    // A reference to the list itself, so a test can clear it before the calls it wants to count.
    std::vector<std::string>& GetHookCalls()
    {
        return s_HookCalls;
    }

    std::vector<ScriptingObjectPtr>& GetReapplyArguments()
    {
        return s_ReapplyArguments;
    }

    // Searches the engine image first, so a name present in both images would give the engine's
    // class. The namespace has to match too: Camera is found under Scripts, in the second image.
    // Null when neither image has the class.
    ScriptingClassPtr FindTestClass(const char* nameSpace, const char* name)
    {
        const char* const kImages[] = {"OrvanEngine.dll", "Assembly-CSharp.dll"};
        for (const char* image : kImages)
        {
            if (ScriptingClassPtr klass = ScriptingClassFromName(FindScriptingImage(image), nameSpace, name))
                return klass;
        }
        return nullptr;
    }
}
