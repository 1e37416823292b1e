#include "Scripts/EngineApi/Core/EngineCoreClasses.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/MouseEvents.h"
#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/ObjectStack.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/StackTraceUtility.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Core/WWW.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

namespace
{
    using namespace OrvanEngine;

    constexpr char kNamespace[] = "OrvanEngine";

    // A class whose registration adds nothing to its parent's.
    template <class T>
    ScriptingClassPtr Plain(ScriptingImagePtr image, const char* name, ScriptingClassPtr parent)
    {
        return Scripting::RegisterClass<T>(image, kNamespace, name, parent);
    }

    void RegisterObjects(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        using Scripting::Ref;
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        ScriptingClassPtr object;
        {
            Scripting::ClassBuilder<Object> builder(image, kNamespace, "Object", root);
            ORVAN_SCRIPTING_FIELD(builder, m_NativePointer);
            builder.StaticField("s_InstanceIdOffset", &Object::s_InstanceIdOffset, kFieldAttributePrivate);
            constexpr std::uint32_t kPrivateStatic = kMethodAttributePrivate | kMethodAttributeStatic;
            constexpr std::uint32_t kOverride = kMethodAttributePublic | kMethodAttributeVirtual;
            builder.Method<static_cast<bool (*)(const Object*, const Object*)>(&Object::CompareEngineObjects)>(
                "CompareEngineObjects", kPrivateStatic);
            builder.Method<&Object::HasNativeObject>("HasNativeObject", kPrivateStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Implicit);
            builder.Method<&Object::Equals>("Equals", kOverride);
            builder.Method<&Object::GetHashCode>("GetHashCode", kOverride);
            ORVAN_SCRIPTING_METHOD(builder, GetInstanceID);
            ORVAN_SCRIPTING_METHOD(builder, GetNativePointer);
            ORVAN_SCRIPTING_METHOD(builder, get_name);
            ORVAN_SCRIPTING_METHOD(builder, set_name);
            ORVAN_SCRIPTING_METHOD(builder, get_hideFlags);
            ORVAN_SCRIPTING_METHOD(builder, set_hideFlags);
            builder.Method<&Object::ToString>("ToString", kOverride);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Destroy);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, DestroyImmediate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, DestroyObject);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, DontDestroyOnLoad);
            builder.Method<static_cast<Scripting::ArrayRef<Ref<Object>> (*)(Ref<System::Type>)>(
                &Object::FindObjectsOfType)>("FindObjectsOfType", kStatic);
            builder.Method<static_cast<Ref<Object> (*)(Ref<System::Type>)>(&Object::FindObjectOfType)>(
                "FindObjectOfType", kStatic);
            builder.Method<static_cast<Ref<Object> (*)(Ref<Object>)>(&Object::Instantiate)>("Instantiate", kStatic);
            builder.Method<static_cast<Ref<Object> (*)(Ref<Object>, Vector3, Quaternion)>(&Object::Instantiate)>(
                "Instantiate", kStatic);
            builder.Method<static_cast<Ref<Object> (*)(Ref<Object>, Vector3, Quaternion, Ref<Transform>)>(
                &Object::Instantiate)>("Instantiate", kStatic);
            builder.Method<static_cast<Ref<Object> (*)(Ref<Object>, Ref<Transform>)>(&Object::Instantiate)>(
                "Instantiate", kStatic);
            builder.Method<static_cast<Ref<Object> (*)(Ref<Object>, Ref<Transform>, bool)>(&Object::Instantiate)>(
                "Instantiate", kStatic);
            builder.Property("name", "get_name", "set_name").Property("hideFlags", "get_hideFlags", "set_hideFlags");
            object = builder.Register();
        }
        Scripting::RegisterEnum<SendMessageOptions>(image, kNamespace, "SendMessageOptions");
        using Scripting::ArrayRef;
        using TypeRef = Ref<System::Type>;
        using StringRef = Ref<System::String>;
        using ValueRef = Ref<System::Object>;
        ScriptingClassPtr component;
        {
            Scripting::ClassBuilder<Component> builder(image, kNamespace, "Component", object);
            using Array = Component::ComponentArray;
            ORVAN_SCRIPTING_METHOD(builder, get_transform);
            ORVAN_SCRIPTING_METHOD(builder, get_gameObject);
            builder.Method<static_cast<Ref<Component> (Component::*)(TypeRef)>(&Component::GetComponent)>("GetComponent");
            builder.Method<static_cast<Ref<Component> (Component::*)(StringRef)>(&Component::GetComponent)>(
                "GetComponent");
            builder.Method<static_cast<Ref<Component> (Component::*)(TypeRef, bool)>(&Component::GetComponentInChildren)>(
                "GetComponentInChildren");
            builder.Method<static_cast<Ref<Component> (Component::*)(TypeRef)>(&Component::GetComponentInChildren)>(
                "GetComponentInChildren");
            builder.Method<static_cast<Array (Component::*)(TypeRef, bool)>(&Component::GetComponentsInChildren)>(
                "GetComponentsInChildren");
            builder.Method<static_cast<Array (Component::*)(TypeRef)>(&Component::GetComponentsInChildren)>(
                "GetComponentsInChildren");
            builder.Method<static_cast<Ref<Component> (Component::*)(TypeRef)>(&Component::GetComponentInParent)>(
                "GetComponentInParent");
            builder.Method<static_cast<Array (Component::*)(TypeRef, bool)>(&Component::GetComponentsInParent)>(
                "GetComponentsInParent");
            builder.Method<static_cast<Array (Component::*)(TypeRef)>(&Component::GetComponentsInParent)>(
                "GetComponentsInParent");
            builder.Method<static_cast<Array (Component::*)(TypeRef)>(&Component::GetComponents)>("GetComponents");
            builder.Method<static_cast<void (Component::*)(TypeRef, ValueRef)>(&Component::GetComponents)>(
                "GetComponents");
            ORVAN_SCRIPTING_METHOD(builder, get_tag);
            ORVAN_SCRIPTING_METHOD(builder, set_tag);
            ORVAN_SCRIPTING_METHOD(builder, CompareTag);
            using Full = void (Component::*)(StringRef, ValueRef, SendMessageOptions);
            using WithValue = void (Component::*)(StringRef, ValueRef);
            using NameOnly = void (Component::*)(StringRef);
            using WithOption = void (Component::*)(StringRef, SendMessageOptions);
            builder.Method<static_cast<Full>(&Component::SendMessageUpwards)>("SendMessageUpwards");
            builder.Method<static_cast<WithValue>(&Component::SendMessageUpwards)>("SendMessageUpwards");
            builder.Method<static_cast<NameOnly>(&Component::SendMessageUpwards)>("SendMessageUpwards");
            builder.Method<static_cast<WithOption>(&Component::SendMessageUpwards)>("SendMessageUpwards");
            builder.Method<static_cast<Full>(&Component::SendMessage)>("SendMessage");
            builder.Method<static_cast<WithValue>(&Component::SendMessage)>("SendMessage");
            builder.Method<static_cast<NameOnly>(&Component::SendMessage)>("SendMessage");
            builder.Method<static_cast<WithOption>(&Component::SendMessage)>("SendMessage");
            builder.Method<static_cast<Full>(&Component::BroadcastMessage)>("BroadcastMessage");
            builder.Method<static_cast<WithValue>(&Component::BroadcastMessage)>("BroadcastMessage");
            builder.Method<static_cast<NameOnly>(&Component::BroadcastMessage)>("BroadcastMessage");
            builder.Method<static_cast<WithOption>(&Component::BroadcastMessage)>("BroadcastMessage");
            builder.Property("transform", "get_transform")
                .Property("gameObject", "get_gameObject")
                .Property("tag", "get_tag", "set_tag");
            component = builder.Register();
        }
        Transform::RegisterClasses(image, component);
        ScriptingClassPtr behaviour;
        {
            Scripting::ClassBuilder<Behaviour> builder(image, kNamespace, "Behaviour", component);
            ORVAN_SCRIPTING_METHOD(builder, get_enabled);
            ORVAN_SCRIPTING_METHOD(builder, set_enabled);
            ORVAN_SCRIPTING_METHOD(builder, get_isActiveAndEnabled);
            builder.Property("enabled", "get_enabled", "set_enabled")
                .Property("isActiveAndEnabled", "get_isActiveAndEnabled");
            behaviour = builder.Register();
        }
        {
            Scripting::ClassBuilder<MonoBehaviour> builder(image, kNamespace, "MonoBehaviour", behaviour);
            using CoroutineRef = Ref<Coroutine>;
            ORVAN_SCRIPTING_METHOD(builder, Invoke);
            ORVAN_SCRIPTING_METHOD(builder, InvokeRepeating);
            builder.Method<static_cast<void (MonoBehaviour::*)()>(&MonoBehaviour::CancelInvoke)>("CancelInvoke");
            builder.Method<static_cast<void (MonoBehaviour::*)(StringRef)>(&MonoBehaviour::CancelInvoke)>(
                "CancelInvoke");
            builder.Method<static_cast<bool (MonoBehaviour::*)(StringRef)>(&MonoBehaviour::IsInvoking)>("IsInvoking");
            builder.Method<static_cast<bool (MonoBehaviour::*)()>(&MonoBehaviour::IsInvoking)>("IsInvoking");
            builder.Method<static_cast<CoroutineRef (MonoBehaviour::*)(ValueRef)>(&MonoBehaviour::StartCoroutine)>(
                "StartCoroutine");
            ORVAN_SCRIPTING_METHOD(builder, StartCoroutine_Auto);
            builder.Method<static_cast<CoroutineRef (MonoBehaviour::*)(StringRef, ValueRef)>(
                &MonoBehaviour::StartCoroutine)>("StartCoroutine");
            builder.Method<static_cast<CoroutineRef (MonoBehaviour::*)(StringRef)>(&MonoBehaviour::StartCoroutine)>(
                "StartCoroutine");
            builder.Method<static_cast<void (MonoBehaviour::*)(StringRef)>(&MonoBehaviour::StopCoroutine)>(
                "StopCoroutine");
            builder.Method<static_cast<void (MonoBehaviour::*)(ValueRef)>(&MonoBehaviour::StopCoroutine)>(
                "StopCoroutine");
            builder.Method<static_cast<void (MonoBehaviour::*)(CoroutineRef)>(&MonoBehaviour::StopCoroutine)>(
                "StopCoroutine");
            ORVAN_SCRIPTING_METHOD(builder, StopAllCoroutines);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, print);
            ORVAN_SCRIPTING_METHOD(builder, get_useGUILayout);
            ORVAN_SCRIPTING_METHOD(builder, set_useGUILayout);
            builder.Property("useGUILayout", "get_useGUILayout", "set_useGUILayout");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GameObject> builder(image, kNamespace, "GameObject", object);
            using Array = Component::ComponentArray;
            builder.Method<static_cast<void (GameObject::*)()>(&GameObject::Construct)>(".ctor");
            builder.Method<static_cast<void (GameObject::*)(StringRef)>(&GameObject::Construct)>(".ctor");
            builder.Method<static_cast<void (GameObject::*)(StringRef, GameObject::TypeArray)>(&GameObject::Construct)>(
                ".ctor");
            builder.Method<static_cast<Ref<Component> (GameObject::*)(TypeRef)>(&GameObject::AddComponent)>(
                "AddComponent");
            builder.Method<static_cast<Ref<Component> (GameObject::*)(TypeRef)>(&GameObject::GetComponent)>(
                "GetComponent");
            builder.Method<static_cast<Ref<Component> (GameObject::*)(TypeRef, bool)>(&GameObject::GetComponentInChildren)>(
                "GetComponentInChildren");
            builder.Method<static_cast<Ref<Component> (GameObject::*)(TypeRef)>(&GameObject::GetComponentInParent)>(
                "GetComponentInParent");
            builder.Method<static_cast<Array (GameObject::*)(TypeRef)>(&GameObject::GetComponents)>("GetComponents");
            builder.Method<static_cast<Array (GameObject::*)(TypeRef, bool)>(&GameObject::GetComponentsInChildren)>(
                "GetComponentsInChildren");
            builder.Method<static_cast<Array (GameObject::*)(TypeRef, bool)>(&GameObject::GetComponentsInParent)>(
                "GetComponentsInParent");
            ORVAN_SCRIPTING_METHOD(builder, get_transform);
            ORVAN_SCRIPTING_METHOD(builder, get_layer);
            ORVAN_SCRIPTING_METHOD(builder, set_layer);
            ORVAN_SCRIPTING_METHOD(builder, SetActive);
            ORVAN_SCRIPTING_METHOD(builder, get_activeSelf);
            ORVAN_SCRIPTING_METHOD(builder, get_activeInHierarchy);
            ORVAN_SCRIPTING_METHOD(builder, get_tag);
            ORVAN_SCRIPTING_METHOD(builder, set_tag);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, FindGameObjectWithTag);
            builder.Method<static_cast<void (GameObject::*)(StringRef, ValueRef, SendMessageOptions)>(
                &GameObject::SendMessage)>("SendMessage");
            builder.Method<static_cast<void (GameObject::*)(StringRef, SendMessageOptions)>(&GameObject::SendMessage)>(
                "SendMessage");
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Find);
            builder.Property("transform", "get_transform")
                .Property("layer", "get_layer", "set_layer")
                .Property("activeSelf", "get_activeSelf")
                .Property("activeInHierarchy", "get_activeInHierarchy")
                .Property("tag", "get_tag", "set_tag");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ScriptableObject> builder(image, kNamespace, "ScriptableObject", object);
            builder.Method<&ScriptableObject::Construct>(".ctor");
            builder.Method<static_cast<Ref<ScriptableObject> (*)(StringRef)>(&ScriptableObject::CreateInstance)>(
                "CreateInstance", kStatic);
            builder.Method<static_cast<Ref<ScriptableObject> (*)(TypeRef)>(&ScriptableObject::CreateInstance)>(
                "CreateInstance", kStatic);
            builder.Register();
        }
    }

    void RegisterYieldInstructions(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        const ScriptingClassPtr yield = Plain<YieldInstruction>(image, "YieldInstruction", root);
        {
            Scripting::ClassBuilder<Coroutine> builder(image, kNamespace, "Coroutine", yield);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<WaitForSeconds> builder(image, kNamespace, "WaitForSeconds", yield);
            ORVAN_SCRIPTING_FIELD(builder, m_Seconds);
            builder.Method<&WaitForSeconds::Construct>(".ctor");
            builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
            builder.Register();
        }
        ScriptingClassPtr custom;
        {
            Scripting::ClassBuilder<CustomYieldInstruction> builder(image, kNamespace, "CustomYieldInstruction", root);
            builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract).Interface(GetScriptingEnumeratorInterface());
            constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
            builder.Method<&CustomYieldInstruction::MoveNext>("MoveNext", kVirtual);
            builder.Method<&CustomYieldInstruction::get_Current>("get_Current", kVirtual);
            builder.Method<&CustomYieldInstruction::Reset>("Reset", kVirtual);
            builder.Method<&CustomYieldInstruction::get_keepWaiting>("get_keepWaiting",
                                                                     kVirtual | kMethodAttributeAbstract);
            builder.Property("Current", "get_Current").Property("keepWaiting", "get_keepWaiting");
            custom = builder.Register();
        }
        {
            Scripting::ClassBuilder<WaitForSecondsRealtime> builder(image, kNamespace, "WaitForSecondsRealtime", custom);
            ORVAN_SCRIPTING_FIELD(builder, waitTime);
            builder.Method<&WaitForSecondsRealtime::Construct>(".ctor");
            builder.Method<&WaitForSecondsRealtime::get_keepWaiting>("get_keepWaiting",
                                                                     kMethodAttributePublic | kMethodAttributeVirtual);
            builder.Register();
        }
        Plain<WaitForEndOfFrame>(image, "WaitForEndOfFrame", yield);
        Plain<WaitForFixedUpdate>(image, "WaitForFixedUpdate", yield);
        {
            Scripting::ClassBuilder<AsyncOperation> builder(image, kNamespace, "AsyncOperation", yield);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<SetupCoroutine> builder(image, kNamespace, "SetupCoroutine", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, InvokeMoveNext);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, InvokeMember);
            builder.Register();
        }
    }

    void RegisterLog(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        constexpr std::uint32_t kInterface = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
        constexpr std::uint32_t kAbstract = kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract;
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        using Scripting::Ref;
        using LogFormatMethod = void (ILogHandler::*)(LogType, Ref<Object>, Ref<System::String>, LogArguments);
        using LogMethod = void (ILogger::*)(LogType, Ref<System::Object>);
        using LogWithContextMethod = void (ILogger::*)(LogType, Ref<System::Object>, Ref<Object>);
        ScriptingClassPtr handler;
        {
            Scripting::ClassBuilder<ILogHandler> builder(image, kNamespace, "ILogHandler", nullptr);
            builder.Flags(kInterface);
            builder.Method<static_cast<LogFormatMethod>(&ILogHandler::LogFormat)>("LogFormat", kAbstract);
            builder.Method<&ILogHandler::LogException>("LogException", kAbstract);
            handler = builder.Register();
        }
        ScriptingClassPtr logger;
        {
            Scripting::ClassBuilder<ILogger> builder(image, kNamespace, "ILogger", nullptr);
            builder.Flags(kInterface).Interface(handler);
            builder.Method<static_cast<LogMethod>(&ILogger::Log)>("Log", kAbstract);
            builder.Method<static_cast<LogWithContextMethod>(&ILogger::Log)>("Log", kAbstract);
            logger = builder.Register();
        }
        {
            Scripting::ClassBuilder<Logger> builder(image, kNamespace, "Logger", root);
            builder.Interface(logger).Interface(handler);
            builder.Field("logHandler", &Logger::logHandler, kFieldAttributePrivate);
            builder.Field("logEnabled", &Logger::logEnabled, kFieldAttributePrivate);
            builder.Field("filterLogType", &Logger::filterLogType, kFieldAttributePrivate);
            builder.Method<&Logger::Construct>(".ctor");
            ORVAN_SCRIPTING_METHOD(builder, IsLogTypeAllowed);
            builder.Method<static_cast<void (Logger::*)(LogType, Ref<System::Object>)>(&Logger::Log)>("Log", kVirtual);
            builder.Method<static_cast<void (Logger::*)(LogType, Ref<System::Object>, Ref<Object>)>(&Logger::Log)>(
                "Log", kVirtual);
            builder.Method<static_cast<void (Logger::*)(LogType, Ref<Object>, Ref<System::String>, LogArguments)>(
                &Logger::LogFormat)>("LogFormat", kVirtual);
            builder.Method<&Logger::LogException>("LogException", kVirtual);
            ORVAN_SCRIPTING_METHOD(builder, get_logHandler);
            ORVAN_SCRIPTING_METHOD(builder, set_logHandler);
            ORVAN_SCRIPTING_METHOD(builder, get_logEnabled);
            ORVAN_SCRIPTING_METHOD(builder, set_logEnabled);
            ORVAN_SCRIPTING_METHOD(builder, get_filterLogType);
            ORVAN_SCRIPTING_METHOD(builder, set_filterLogType);
            builder.Property("logHandler", "get_logHandler", "set_logHandler")
                .Property("logEnabled", "get_logEnabled", "set_logEnabled")
                .Property("filterLogType", "get_filterLogType", "set_filterLogType");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<DebugLogHandler> builder(image, kNamespace, "DebugLogHandler", root);
            builder.Interface(handler);
            builder.Method<static_cast<void (DebugLogHandler::*)(LogType, Ref<Object>, Ref<System::String>, LogArguments)>(
                &DebugLogHandler::LogFormat)>("LogFormat", kVirtual);
            builder.Method<&DebugLogHandler::LogException>("LogException", kVirtual);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Debug> builder(image, kNamespace, "Debug", root);
            builder.StaticField("s_Logger", &Debug::s_Logger, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_logger);
            builder.Method<static_cast<void (*)(Ref<System::Object>, Ref<Object>)>(&Debug::Log)>(
                "Log", kMethodAttributePublic | kMethodAttributeStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, LogWarning);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, LogError);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, LogWarningFormat);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, LogException);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, DrawLine);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_isDebugBuild);
            builder.Property("logger", "get_logger").Property("isDebugBuild", "get_isDebugBuild");
            builder.Register();
        }
        {
            using Message = Ref<System::String>;
            Scripting::ClassBuilder<OrvanException> builder(image, kNamespace, "OrvanException",
                                                            GetScriptingCorlibClasses().m_Exception);
            builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
            builder.Method<static_cast<void (OrvanException::*)()>(&OrvanException::Construct)>(".ctor");
            builder.Method<static_cast<void (OrvanException::*)(Message)>(&OrvanException::Construct)>(".ctor");
            builder.Method<static_cast<void (OrvanException::*)(Message, Ref<System::Exception>)>(
                &OrvanException::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<StackTraceUtility> builder(image, kNamespace, "StackTraceUtility", root);
            builder.StaticField("projectFolder", &StackTraceUtility::projectFolder, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetProjectFolder);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, ExtractStackTrace);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, ExtractStringFromExceptionInternal);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, PostprocessStacktrace);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, IsSystemStacktraceType);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<TrackedReference> builder(image, kNamespace, "TrackedReference", root);
            ORVAN_SCRIPTING_FIELD(builder, m_Ptr);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Equality);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, op_Inequality);
            builder.Method<&TrackedReference::Equals>("Equals", kVirtual);
            builder.Method<&TrackedReference::GetHashCode>("GetHashCode", kVirtual);
            builder.Register();
        }
    }

    void RegisterSystemClasses(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        {
            Scripting::ClassBuilder<SystemInfo> builder(image, kNamespace, "SystemInfo", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_operatingSystem);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_systemMemorySize);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_graphicsDeviceVersion);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_graphicsShaderLevel);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_deviceName);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_deviceModel);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_deviceType);
            builder.Property("operatingSystem", "get_operatingSystem")
                .Property("systemMemorySize", "get_systemMemorySize")
                .Property("graphicsDeviceVersion", "get_graphicsDeviceVersion")
                .Property("graphicsShaderLevel", "get_graphicsShaderLevel")
                .Property("deviceName", "get_deviceName")
                .Property("deviceModel", "get_deviceModel")
                .Property("deviceType", "get_deviceType");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<TextAsset> builder(image, kNamespace, "TextAsset", Object::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_text);
            ORVAN_SCRIPTING_METHOD(builder, get_bytes);
            builder.Method<&TextAsset::ToString>("ToString", kMethodAttributePublic | kMethodAttributeVirtual);
            builder.Property("text", "get_text").Property("bytes", "get_bytes");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<SortingLayer> builder(image, kNamespace, "SortingLayer", nullptr,
                                                          Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Id);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetLayerValueFromID);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<SystemClock> builder(image, kNamespace, "SystemClock", root);
            builder.StaticField("s_Epoch", &SystemClock::s_Epoch, kFieldAttributePrivate | kFieldAttributeInitOnly);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GenericStack> builder(
                image, kNamespace, "GenericStack",
                ScriptingClassFromName(GetCorlibImage(), "System.Collections", "Stack"));
            builder.Method<&GenericStack::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<UnhandledExceptionHandler> builder(image, kNamespace, "UnhandledExceptionHandler", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, RegisterUECatcher);
            builder.Method<static_cast<void (*)(Scripting::Ref<System::Object>,
                                                Scripting::Ref<System::UnhandledExceptionEventArgs>)>(
                &UnhandledExceptionHandler::HandleUnhandledException)>("HandleUnhandledException",
                                                                      kMethodAttributePrivate | kMethodAttributeStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, NativeUnhandledExceptionHandler);
            builder.Register();
        }
    }

    void RegisterAttributes(ScriptingImagePtr image)
    {
        const ScriptingClassPtr attribute = ScriptingClassFromName(GetCorlibImage(), "System", "Attribute");
        Plain<SerializeField>(image, "SerializeField", attribute);
        Plain<SerializePrivateVariables>(image, "SerializePrivateVariables", attribute);
        Plain<HideInInspector>(image, "HideInInspector", attribute);
        Plain<RPC>(image, "RPC", attribute);
        Plain<SharedBetweenAnimatorsAttribute>(image, "SharedBetweenAnimatorsAttribute", attribute);
        Plain<AssemblyIsEditorAssembly>(image, "AssemblyIsEditorAssembly", attribute);
        Plain<ImageEffectOpaque>(image, "ImageEffectOpaque", attribute);
        Plain<ImageEffectTransformsToLDR>(image, "ImageEffectTransformsToLDR", attribute);
        Plain<ThreadAndSerializationSafeAttribute>(image, "ThreadAndSerializationSafeAttribute", attribute);
        Plain<WrapperlessIcall>(image, "WrapperlessIcall", attribute);
        Plain<WritableAttribute>(image, "WritableAttribute", attribute);
        {
            Scripting::ClassBuilder<SpaceAttribute> builder(image, kNamespace, "SpaceAttribute", attribute);
            ORVAN_SCRIPTING_FIELD(builder, height);
            builder.Method<static_cast<void (SpaceAttribute::*)()>(&SpaceAttribute::Construct)>(".ctor");
            builder.Method<static_cast<void (SpaceAttribute::*)(float)>(&SpaceAttribute::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<TextAreaAttribute> builder(image, kNamespace, "TextAreaAttribute", attribute);
            ORVAN_SCRIPTING_FIELD(builder, minLines);
            ORVAN_SCRIPTING_FIELD(builder, maxLines);
            builder.Method<&TextAreaAttribute::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<TooltipAttribute> builder(image, kNamespace, "TooltipAttribute", attribute);
            ORVAN_SCRIPTING_FIELD(builder, tooltip);
            builder.Method<&TooltipAttribute::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ISerializationCallbackReceiver> builder(image, kNamespace,
                                                                            "ISerializationCallbackReceiver", nullptr);
            builder.Flags(kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract);
            constexpr std::uint32_t kAbstract = kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract;
            builder.Method<&ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize", kAbstract);
            builder.Method<&ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize", kAbstract);
            builder.Register();
        }
    }
}

void RegisterEngineCoreClasses(ScriptingImagePtr image)
{
    RegisterObjects(image);
    RegisterYieldInstructions(image);
    RegisterLog(image);
    RegisterSystemClasses(image);
    RegisterAttributes(image);
    RegisterInputClasses(image);
    RegisterPreferenceClasses(image);
    RegisterDownloadClasses(image);
    RegisterDisplayClasses(image);
    RegisterCameraClasses(image);
    RegisterMouseEventClasses(image);
    OrvanEngine::RegisterObjectStackClass(image);
}
