// Registration of the application, scene, resource, request and attribute
// helper classes, and the UI's bare event execution class, into
// "OrvanEngine.dll".

#include "Scripts/EngineApi/Core/EngineCoreClasses.h"

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/ComponentGenerics.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;
    using TypeRef = Ref<System::Type>;

    // Shared by the registrations outside RegisterScenes, which passes its own kScenes instead. A
    // class registered here under the wrong constant would land in another script namespace, and a
    // lookup by its full name would miss it.
    constexpr char kNamespace[] = "OrvanEngine";
    // For public static methods registered through an explicit function pointer. Private ones
    // spell out their own flags, so this constant must not be given to them.
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;

    // Registers Application first and its nested LogCallback delegate second, because the nested
    // type needs the finished Application class as its declaring type.
    // System::MulticastDelegate::s_ScriptingClass must already be set when this runs, as it is
    // read here as the delegate's parent.
    void RegisterApplication(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        Scripting::ClassBuilder<Application> builder(image, kNamespace, "Application", root);
        // The builder is handed the address of the C++ static, not a copy of its value. The
        // private flag describes the field to the script side only; C++ access does not follow
        // from it, and this very line takes the member's address from outside the class.
        builder.StaticField("s_LogCallbackHandler", &Application::s_LogCallbackHandler, kFieldAttributePrivate);
        builder.StaticField("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded,
                            kFieldAttributePrivate);
        builder.StaticField("s_RegisterLogCallbackDeprecated", &Application::s_RegisterLogCallbackDeprecated,
                            kFieldAttributePrivate);
        // The log events appear as add and remove pairs registered like ordinary static methods;
        // the property chain further down has no entry for them.
        ORVAN_SCRIPTING_STATIC_METHOD(builder, add_logMessageReceived);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_logMessageReceived);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, add_logMessageReceivedThreaded);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, remove_logMessageReceivedThreaded);
        // RegisterLogCallback is overloaded, so its bare name is ambiguous as a template argument
        // and the cast picks one form by its exact signature. The one-parameter form is public;
        // the form with the extra bool, below, shares the script name but is private. If a
        // signature changes in Application, the cast stops compiling rather than silently binding
        // another overload.
        builder.Method<static_cast<void (*)(Application::Handler)>(&Application::RegisterLogCallback)>(
            "RegisterLogCallback", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, RegisterLogCallbackThreaded);
        builder.Method<static_cast<void (*)(Application::Handler, bool)>(&Application::RegisterLogCallback)>(
            "RegisterLogCallback", kMethodAttributePrivate | kMethodAttributeStatic);
        // Registered through Method rather than the macro because the macro call takes just the
        // builder and the name, which leaves no place for the private flag.
        builder.Method<&Application::CallLogCallback>("CallLogCallback", kMethodAttributePrivate | kMethodAttributeStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, SetLogCallbackDefined);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, Quit);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_isPlaying);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_isEditor);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_platform);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, set_runInBackground);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_dataPath);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_streamingAssetsPath);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_persistentDataPath);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_cloudProjectId);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, OpenURL);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_systemLanguage);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_internetReachability);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_loadedLevel);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_loadedLevelName);
        // Two entries share the name LoadLevel and differ only in their parameter, an integer or a
        // string. A lookup by name alone therefore cannot tell them apart; the parameter type has
        // to be part of it.
        builder.Method<static_cast<void (*)(std::int32_t)>(&Application::LoadLevel)>("LoadLevel", kStatic);
        builder.Method<static_cast<void (*)(StringRef)>(&Application::LoadLevel)>("LoadLevel", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, LoadLevelAsync);
        // Each entry ties a property to accessors by their method names, as text. Renaming a
        // getter above without changing its string here still compiles but leaves the property
        // pointing at a name that is no longer registered. For runInBackground only
        // set_runInBackground is registered, so scripts can write it but not read it.
        builder.Property("isPlaying", "get_isPlaying")
            .Property("isEditor", "get_isEditor")
            .Property("platform", "get_platform")
            .Property("runInBackground", "", "set_runInBackground")
            .Property("dataPath", "get_dataPath")
            .Property("streamingAssetsPath", "get_streamingAssetsPath")
            .Property("persistentDataPath", "get_persistentDataPath")
            .Property("cloudProjectId", "get_cloudProjectId")
            .Property("systemLanguage", "get_systemLanguage")
            .Property("internetReachability", "get_internetReachability")
            .Property("loadedLevel", "get_loadedLevel")
            .Property("loadedLevelName", "get_loadedLevelName");
        // The returned class is kept because the delegate below is declared inside it.
        const ScriptingClassPtr application = builder.Register();
        Scripting::ClassBuilder<Application::LogCallback> callback(image, kNamespace, "LogCallback",
                                                                   System::MulticastDelegate::s_ScriptingClass);
        // Set before Register, so the delegate is registered as Application's nested type and not
        // as a top-level type of the namespace.
        callback.DeclaringType(application);
        callback.Register();
    }

    // The three request classes derive from AsyncOperation, whose class is read from its
    // s_ScriptingClass. It must therefore be registered before this runs. Each builder lives in
    // its own block, which lets the name be reused and ends one builder before the next begins.
    void RegisterOperations(ScriptingImagePtr image)
    {
        {
            Scripting::ClassBuilder<ResourceRequest> builder(image, kNamespace, "ResourceRequest",
                                                             AsyncOperation::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(builder, m_Path);
            ORVAN_SCRIPTING_FIELD(builder, m_Type);
            ORVAN_SCRIPTING_METHOD(builder, get_asset);
            builder.Property("asset", "get_asset");
            builder.Register();
        }
        // Declared outside the block so that the class outlives its builder and can still be
        // passed on as the enum's owner.
        ScriptingClassPtr create;
        {
            Scripting::ClassBuilder<AssetBundleCreateRequest> builder(image, kNamespace, "AssetBundleCreateRequest",
                                                                      AsyncOperation::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_assetBundle);
            ORVAN_SCRIPTING_METHOD(builder, get_compatibilityChecks);
            ORVAN_SCRIPTING_METHOD(builder, set_compatibilityChecks);
            builder.Property("assetBundle", "get_assetBundle")
                .Property("compatibilityChecks", "get_compatibilityChecks", "set_compatibilityChecks");
            create = builder.Register();
        }
        // CompatibilityCheck is nested in AssetBundleCreateRequest in C++, and passing create
        // keeps the same nesting on the script side. This has to follow the block above, since
        // create has no value until Register returns.
        Scripting::RegisterEnum<AssetBundleCreateRequest::CompatibilityCheck>(image, kNamespace, "CompatibilityCheck",
                                                                              create);
        {
            Scripting::ClassBuilder<AssetBundleRequest> builder(image, kNamespace, "AssetBundleRequest",
                                                                AsyncOperation::s_ScriptingClass);
            ORVAN_SCRIPTING_METHOD(builder, get_asset);
            ORVAN_SCRIPTING_METHOD(builder, get_allAssets);
            builder.Property("asset", "get_asset").Property("allAssets", "get_allAssets");
            builder.Register();
        }
    }

    // The untyped forms, apart from the generic overloads of the same names.
    Ref<Object> LoadAnyResource(StringRef path)
    {
        // The wrapper gives this overload a single address of its own, which can be passed as a
        // template argument without a cast. The script never sees the wrapper's name, because the
        // registration below supplies Load.
        return Resources::Load(path);
    }
    Ref<Object> LoadResource(StringRef path, TypeRef type)
    {
        return Resources::Load(path, type);
    }
    // Type comes first and path second here, the reverse of LoadResource. The order is part of the
    // registered signature, so making the two wrappers alike would change what scripts have to
    // pass.
    Ref<Object> LoadBuiltinResource(TypeRef type, StringRef path)
    {
        return Resources::GetBuiltinResource(type, path);
    }

    void RegisterResources(ScriptingImagePtr image)
    {
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        Scripting::ClassBuilder<Resources> builder(image, kNamespace, "Resources", root);
        // Both wrappers are registered as Load and are told apart by parameters: a path alone, or
        // a path and a type.
        builder.Method<&LoadAnyResource>("Load", kStatic);
        builder.Method<&LoadResource>("Load", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, LoadAll);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, FindObjectsOfTypeAll);
        builder.Method<&LoadBuiltinResource>("GetBuiltinResource", kStatic);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, UnloadUnusedAssets);
        builder.Register();
    }

    // Registers the scene types in dependency order: the mode enum, the Scene struct and the
    // delegates come before SceneManager, whose LoadScene methods take the enum.
    void RegisterScenes(ScriptingImagePtr image)
    {
        using namespace OrvanEngine::SceneManagement;
        constexpr char kScenes[] = "OrvanEngine.SceneManagement";
        Scripting::RegisterEnum<LoadSceneMode>(image, kScenes, "LoadSceneMode");
        {
            // Scene is a value type and gets no parent class here, unlike the classes registered
            // with an explicit base.
            Scripting::ClassBuilder<Scene> builder(image, kScenes, "Scene", nullptr, Scripting::ClassKind::ValueType);
            // States that the struct holds no managed references, which is a promise about its
            // fields. A reference field added to Scene would make it false, so this line has to
            // change together with the field list.
            builder.HasReferences(false);
            ORVAN_SCRIPTING_FIELD(builder, m_Handle);
            builder.Register();
        }
        // The base of the three scene delegates, which must be registered before this point. They
        // get no declaring type, so they are top-level types of the scene namespace, unlike
        // Application's LogCallback.
        const ScriptingClassPtr multicast = System::MulticastDelegate::s_ScriptingClass;
        Scripting::RegisterClass<SceneLoadedAction>(image, kScenes, "SceneLoadedAction", multicast);
        Scripting::RegisterClass<SceneUnloadedAction>(image, kScenes, "SceneUnloadedAction", multicast);
        Scripting::RegisterClass<ActiveSceneChangedAction>(image, kScenes, "ActiveSceneChangedAction", multicast);
        {
            Scripting::ClassBuilder<SceneManager> builder(image, kScenes, "SceneManager",
                                                          GetScriptingCorlibClasses().m_Object);
            builder.StaticField("sceneLoaded", &SceneManager::sceneLoaded, kFieldAttributePrivate);
            builder.StaticField("sceneUnloaded", &SceneManager::sceneUnloaded, kFieldAttributePrivate);
            builder.StaticField("activeSceneChanged", &SceneManager::activeSceneChanged, kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetActiveScene);
            // The casts separate loading by name from loading by integer. A function pointer
            // carries no default arguments, so the registered forms take the mode explicitly,
            // whatever defaults the C++ declaration may offer.
            builder.Method<static_cast<void (*)(StringRef, LoadSceneMode)>(&SceneManager::LoadScene)>("LoadScene",
                                                                                                    kStatic);
            builder.Method<static_cast<void (*)(std::int32_t, LoadSceneMode)>(&SceneManager::LoadScene)>("LoadScene",
                                                                                                       kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, LoadSceneAsync);
            // These three methods are registered although they are not public, which gives them an
            // entry under their own names while marking them as not meant for script callers.
            constexpr std::uint32_t kPrivateStatic = kMethodAttributePrivate | kMethodAttributeStatic;
            builder.Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded", kPrivateStatic);
            builder.Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded", kPrivateStatic);
            builder.Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged", kPrivateStatic);
            builder.Register();
        }
    }

    void RegisterAttributeHelper(ScriptingImagePtr image)
    {
        // Fetched by name from the core library image, then used as the parent of the four
        // attribute classes below. AttributeHelperEngine is not an attribute and derives from the
        // root object class instead.
        const ScriptingClassPtr attribute = ScriptingClassFromName(GetCorlibImage(), "System", "Attribute");
        Scripting::RegisterClass<DisallowMultipleComponent>(image, kNamespace, "DisallowMultipleComponent", attribute);
        Scripting::RegisterClass<ExecuteInEditMode>(image, kNamespace, "ExecuteInEditMode", attribute);
        {
            Scripting::ClassBuilder<RequireComponent> builder(image, kNamespace, "RequireComponent", attribute);
            ORVAN_SCRIPTING_FIELD(builder, m_Type0);
            ORVAN_SCRIPTING_FIELD(builder, m_Type1);
            ORVAN_SCRIPTING_FIELD(builder, m_Type2);
            // An instance constructor is named .ctor in managed metadata, so the C++ Construct
            // methods are registered under that name. The three overloads take one, two or three
            // types; with two types, for example, the second cast is the one that matches.
            builder.Method<static_cast<void (RequireComponent::*)(TypeRef)>(&RequireComponent::Construct)>(".ctor");
            builder.Method<static_cast<void (RequireComponent::*)(TypeRef, TypeRef)>(&RequireComponent::Construct)>(
                ".ctor");
            builder.Method<static_cast<void (RequireComponent::*)(TypeRef, TypeRef, TypeRef)>(
                &RequireComponent::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<ComponentMenuAttribute> builder(image, kNamespace, "ComponentMenuAttribute",
                                                                    attribute);
            ORVAN_SCRIPTING_FIELD(builder, m_AddComponentMenu);
            ORVAN_SCRIPTING_FIELD(builder, m_Ordering);
            builder.Method<static_cast<void (ComponentMenuAttribute::*)(StringRef)>(&ComponentMenuAttribute::Construct)>(
                ".ctor");
            // The second constructor adds an integer to the string. Both keep the same .ctor name,
            // so the parameter list alone selects between them.
            builder.Method<static_cast<void (ComponentMenuAttribute::*)(StringRef, std::int32_t)>(
                &ComponentMenuAttribute::Construct)>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<AttributeHelperEngine> builder(image, kNamespace, "AttributeHelperEngine",
                                                                   GetScriptingCorlibClasses().m_Object);
            builder.StaticField("_disallowMultipleComponentArray", &AttributeHelperEngine::_disallowMultipleComponentArray,
                                kFieldAttributePrivate);
            builder.StaticField("_executeInEditModeArray", &AttributeHelperEngine::_executeInEditModeArray,
                                kFieldAttributePrivate);
            builder.StaticField("_requireComponentArray", &AttributeHelperEngine::_requireComponentArray,
                                kFieldAttributePrivate);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetParentTypeDisallowingMultipleInclusion);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, GetRequiredComponents);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, CheckIsEditorScript);
            builder.Register();
        }
        // By this point the four attribute classes and the helper itself are registered, so the
        // initialization can rely on all of them. Moving the call further up would take that
        // guarantee away.
        AttributeHelperEngine::InitializeStatics();
    }
}

// The entry point, and the one function here visible to other source files. The delegate base,
// AsyncOperation and the core library classes must be in place before it is called, because the
// steps read them without checking. No step reports a result to the caller.
void RegisterEngineServiceClasses(ScriptingImagePtr image)
{
    Scripting::RegisterEnum<LogType>(image, kNamespace, "LogType");
    RegisterApplication(image);
    RegisterOperations(image);
    RegisterResources(image);
    RegisterScenes(image);
    RegisterAttributeHelper(image);
}
