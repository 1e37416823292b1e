/*
 * Builds the per-class record that tells the engine which managed methods a script class offers
 * for its callbacks and messages. Build classifies the class, gathers methods up its hierarchy,
 * picks one per name and passes each candidate through a signature check; a rejected candidate
 * leaves its entry empty. Fixed callbacks take their names and optional validators from a table
 * that can be changed by registration, so registrations must come before the builds they are meant
 * to affect. Messages take theirs from the message handler table. Errors go to the log against the
 * behaviour that caused the build.
 */
#include "Runtime/Mono/ScriptingMethodCache.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

#include <map>
#include <string>
#include <vector>

namespace
{
    constexpr const char* kCacheSourceFile = "Runtime/Mono/MonoScriptCache";
    constexpr std::uint32_t kLogModeScriptError = 0x804;

    // One fixed callback: the method name to look for and, optionally, the check that replaces the
    // default rules of CheckFixedSlot. An entry with a null name is skipped by Build.
    struct SlotEntry
    {
        const char* name;
        ScriptingMethodValidator validator;
    };

    // Needs exactly two parameters that can each take the render texture class. Like the other
    // validators it answers the empty method on rejection, after CheckParameters has logged why.
    ScriptingMethod ValidateOnRenderImage(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                          Object* behaviour)
    {
        ScriptingClassPtr texture = GetCoreScriptingClasses().m_RenderTexture;
        if (ScriptingMethodCache::CheckParameters(method, flag, klass, texture, texture, behaviour,
                                                  GetScriptingManager()))
            return ScriptingMethod(method, flag);
        return ScriptingMethod();
    }

    // Accepts two forms: the bit stream alone, or the bit stream followed by the message info.
    ScriptingMethod ValidateOnSerializeNetworkView(ScriptingMethodPtr method, std::uint8_t flag,
                                                   ScriptingClassPtr klass, Object* behaviour)
    {
        const CoreScriptingClasses& core = GetCoreScriptingClasses();
        bool accepted;
        // Only a count of one picks the short form. A method with zero or three parameters goes to
        // the two-parameter check and fails there, so its error asks for exactly 2 parameters.
        if (ScriptingMethodGetParamCount(method) == 1)
        {
            ScriptingClassPtr expected[] = {core.m_BitStream};
            accepted = ScriptingMethodCache::CheckParameters(method, flag, klass, expected, 1, behaviour,
                                                             GetScriptingManager());
        }
        else
            accepted = ScriptingMethodCache::CheckParameters(method, flag, klass, core.m_BitStream,
                                                             core.m_NetworkMessageInfo, behaviour, GetScriptingManager());
        return accepted ? ScriptingMethod(method, flag) : ScriptingMethod();
    }

    ScriptingMethod ValidateOnNetworkInstantiate(ScriptingMethodPtr method, std::uint8_t flag,
                                                 ScriptingClassPtr klass, Object* behaviour)
    {
        ScriptingClassPtr expected[] = {GetCoreScriptingClasses().m_NetworkMessageInfo};
        if (ScriptingMethodCache::CheckParameters(method, flag, klass, expected, 1, behaviour, GetScriptingManager()))
            return ScriptingMethod(method, flag);
        return ScriptingMethod();
    }

    // The expected pair is a float array and an int, taken from the manager's base-library classes
    // and not from the core engine classes.
    ScriptingMethod ValidateOnAudioFilterRead(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                              Object* behaviour)
    {
        ScriptingManager& manager = GetScriptingManager();
        const CommonScriptingClasses& common = manager.GetCommonScriptingClasses();
        if (ScriptingMethodCache::CheckParameters(method, flag, klass, common.floatSingleArray, common.int32,
                                                  behaviour, manager))
            return ScriptingMethod(method, flag);
        return ScriptingMethod();
    }

    // Constant-initialised, so registrations from start-up code of any
    // order land in it.
    SlotEntry s_Slots[kScriptingMethodNameTableSize] = {
        {"Update", nullptr},
        {"LateUpdate", nullptr},
        {"FixedUpdate", nullptr},
        {"Awake", nullptr},
        {"__internalAwake", nullptr},
        {"Start", nullptr},
        {"Main", nullptr},
        {"OnRenderObject", nullptr},
        {"OnEnable", nullptr},
        {"OnDisable", nullptr},
        {"OnDisableINTERNAL", nullptr},
        {"Start", nullptr},
        {"Main", nullptr},
        {"OnRenderImage", &ValidateOnRenderImage},
        {"OnDrawGizmos", nullptr},
        {"OnGUI", nullptr},
        {"OnValidate", nullptr},
        {"OnSerializeNetworkView", &ValidateOnSerializeNetworkView},
        {"OnNetworkInstantiate", &ValidateOnNetworkInstantiate},
        {"OnDestroy", nullptr},
        {"OnAudioFilterRead", &ValidateOnAudioFilterRead},
        {"OnDidApplyAnimationProperties", nullptr},
    };

    // Called by Build once per method carrying the RPC attribute; while it is null that scan is
    // skipped.
    RPCRegistrationCallback s_RPCCallback = nullptr;

    // Id 0 stands for no object, so a cache can be built and its errors logged without a
    // behaviour.
    int InstanceIDOf(Object* behaviour)
    {
        return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    }

    void LogScriptError(const std::string& message, Object* behaviour)
    {
        ReportLogEntry(message.c_str(), 0, kCacheSourceFile, 0, kLogModeScriptError, InstanceIDOf(behaviour));
    }

    // The null check matters because constructing a std::string from a null pointer is undefined.
    std::string ClassName(ScriptingClassPtr klass)
    {
        const char* name = ScriptingClassGetName(klass);
        return name != nullptr ? name : "";
    }

    ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
    {
        return ScriptingClassFromType(ScriptingMethodGetParameterType(method, index));
    }

    // The class's methods, then its bases', up to and including the
    // engine's object class.
    void CollectHierarchyMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods)
    {
        // The walk goes from derived to base, and Build depends on that order to let overrides
        // win. If the engine object class is null the stop test never matches and the walk runs to
        // the root of the hierarchy.
        ScriptingClassPtr engineObject = GetCoreScriptingClasses().m_Object;
        for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
        {
            GetScriptingClassMethods(current, methods);
            if (current == engineObject)
                break;
        }
    }

    // True only when the declared return type is exactly the enumerator interface. A method
    // declared to return a class that implements it counts as an ordinary method.
    bool IsEnumeratorType(ScriptingTypePtr type, const CommonScriptingClasses& common)
    {
        ScriptingClassPtr returned = ScriptingClassFromType(type);
        if (returned == nullptr)
            return false;
        // The fallback serves builds without a manager, where the common classes are all null.
        ScriptingClassPtr enumerator = common.iEnumerator != nullptr ? common.iEnumerator : GetScriptingEnumeratorInterface();
        return returned == enumerator;
    }

    // Decides what a fixed slot keeps for the method found under its name. Without a validator the
    // rules are: no parameters, and an enumerator return only in the coroutine slots for Start and
    // Main.
    ScriptingMethod CheckFixedSlot(int slot, ScriptingMethodPtr method, ScriptingClassPtr klass, Object* behaviour,
                                   const CommonScriptingClasses& common)
    {
        const SlotEntry& entry = s_Slots[slot];
        // A validator has the final word: neither the parameter limit nor the coroutine test below
        // runs for its slot.
        if (entry.validator != nullptr)
            return entry.validator(method, 0, klass, behaviour);
        if (ScriptingMethodGetParamCount(method) > 0)
        {
            LogScriptError("Script error (" + ClassName(klass) + "): " + ScriptingMethodGetName(method) +
                               "() can not take parameters.",
                           behaviour);
            return ScriptingMethod();
        }
        if (IsEnumeratorType(ScriptingMethodGetReturnType(method), common))
        {
            // Start and Main each occupy two slots under the same name. An enumerator Start() is
            // dropped silently here because the coroutine slot picks it up; logging would report a
            // valid script. A void Start() passes the test above for both slots and so fills both.
            if (slot == kScriptingMethodStart || slot == kScriptingMethodMain)
                return ScriptingMethod();
            if (slot == kScriptingMethodCoroutineStart || slot == kScriptingMethodCoroutineMain)
                return ScriptingMethod(method);
            LogScriptError("Script error (" + ClassName(klass) + "): " + ScriptingMethodGetName(method) +
                               "() can not be a coroutine.",
                           behaviour);
            return ScriptingMethod();
        }
        return ScriptingMethod(method);
    }

    // The name of what a message's parameter must be, for the error text.
    std::string ExpectedMessageTypeName(const MessageIdentifier& message)
    {
        // An explicit class name takes precedence over the id. Ids outside the native range yield
        // an empty string, so the error text then ends without a type name.
        if (message.parameterClassName != nullptr)
            return message.parameterClassName;
        if (message.parameterClassID > 0 && message.parameterClassID < kMessageArgInt)
            return ClassIDToName(message.parameterClassID);
        return std::string();
    }

    // Decides whether a message's argument may be passed to a method declaring this parameter
    // class. The tests run from the named engine class through System.Object to the id, and one
    // match is enough.
    bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter,
                                 const ScriptingManager& manager)
    {
        const CommonScriptingClasses& common = manager.GetCommonScriptingClasses();
        if (message.parameterClassName != nullptr &&
            parameter == ScriptingClassFromName(common.engineImage, "OrvanEngine", message.parameterClassName))
            return true;
        if (parameter != nullptr && parameter == common.systemObject)
            return true;
        const int code = message.parameterClassID;
        // Codes below kMessageArgInt are native class ids, the rest are pseudo ids. For a native
        // id the declared parameter may be the message's class or a base of it, since the argument
        // is then still a valid value; a more derived parameter is refused.
        if (code < kMessageArgInt)
        {
            const int nativeID = ScriptingClassToNativeClassID(parameter);
            if (nativeID >= 0 && IsClassDerivedFrom(code, nativeID))
                return true;
        }
        else if (manager.ScriptingClassToClassID(parameter) == code)
            return true;
        // Messages carrying an arbitrary script object accept whatever class the method declares,
        // so this is the last resort after the specific tests.
        return code == kMessageArgScriptObject;
    }

    // Applies the message rules: no parameter is always fine, one must match the message's
    // argument, two or more are refused. Refusals are logged and leave the entry empty, so the
    // message skips the script.
    ScriptingMethod CheckMessageMethod(const MessageIdentifier& message, ScriptingMethodPtr method,
                                       ScriptingClassPtr klass, Object* behaviour, const ScriptingManager& manager)
    {
        // Only a warning: the method still goes through the checks below and is kept if it passes.
        // It is logged before them, so a method refused afterwards produces both entries.
        if (std::string(message.messageName) == "OnLevelWasLoaded")
        {
            std::string warning = std::string(message.messageName) + " was found on " + ClassName(klass) +
                                  "\nThis message has been deprecated and will be removed in a later version of "
                                  "Orvan.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications "
                                  "after scene loading has completed";
            ReportLogEntry(warning.c_str(), 0, kCacheSourceFile, 0, kLogModeWarning, InstanceIDOf(behaviour));
        }
        const std::string prefix = std::string("Script error: ") + message.messageName + "\n";
        const char* suffix = "The message will be ignored.";
        const int count = ScriptingMethodGetParamCount(method);
        if (count >= 2)
        {
            LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, behaviour);
            return ScriptingMethod();
        }
        // A script may ignore the argument, so a method without parameters is accepted even for a
        // message that carries one.
        if (count == 0)
            return ScriptingMethod(method);
        if (message.parameterClassID == kMessageArgNone)
        {
            LogScriptError(prefix + "The message may not have any parameters.\n" + suffix, behaviour);
            return ScriptingMethod();
        }
        if (AcceptsMessageParameter(message, ParameterClass(method, 0), manager))
            return ScriptingMethod(method);
        LogScriptError(prefix + "This message parameter has to be of type: " + ExpectedMessageTypeName(message) +
                           "\n" + suffix,
                       behaviour);
        return ScriptingMethod();
    }
}

// Replaces both name and validator of a slot; an index outside the table is ignored. The name
// pointer is stored as is and must stay valid as long as the slot is used. Records already built
// keep the methods they found under the old entry.
void RegisterScriptingMethodSlot(int slot, ScriptingMethodValidator validator, const char* name)
{
    if (slot < 0 || slot >= kScriptingMethodNameTableSize)
        return;
    s_Slots[slot] = SlotEntry{name, validator};
}

const char* GetScriptingMethodSlotName(int slot)
{
    if (slot < 0 || slot >= kScriptingMethodNameTableSize)
        return nullptr;
    return s_Slots[slot].name;
}

void SetRPCRegistrationCallback(RPCRegistrationCallback callback)
{
    s_RPCCallback = callback;
}

// Always returns a new record, never null; the outcome for unusable classes is in m_Kind. Those
// classes return early, before the method table is sized, so the kind has to be checked before
// methods are looked up by slot.
ScriptingMethodCache* ScriptingMethodCache::Build(ScriptingClassPtr klass, Object* behaviour)
{
    auto* cache = new ScriptingMethodCache(klass);
    if (klass == nullptr)
    {
        cache->m_Kind = kScriptKindNoClass;
        return cache;
    }
    // The order of the tests decides which kind is reported: a class both abstract and generic
    // comes out as abstract.
    if (ScriptingClassIsAbstract(klass))
    {
        cache->m_Kind = kScriptKindAbstract;
        return cache;
    }
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
    {
        cache->m_Kind = kScriptKindGeneric;
        return cache;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.m_MonoBehaviour != nullptr && ScriptingClassHasParent(klass, core.m_MonoBehaviour))
        cache->m_Kind = kScriptKindMonoBehaviour;
    else if (core.m_ScriptableObject != nullptr && ScriptingClassHasParent(klass, core.m_ScriptableObject))
        cache->m_Kind = kScriptKindScriptableObject;
    else
    {
        cache->m_Kind = kScriptKindNotDerived;
        return cache;
    }

    ScriptingManager* manager = GetScriptingManagerPtr();
    const MessageHandler& messages = GetMessageHandlerTable();
    const int messageCount = messages.GetMessageCount();
    // One array holds both groups: fixed slots first, then one entry per message. Message index 3
    // sits at kScriptingMethodSlotCount + 3, even if earlier messages have no method, so lookups
    // need no search.
    cache->m_Methods.resize_initialized(std::size_t(kScriptingMethodSlotCount + messageCount), ScriptingMethod());

    std::vector<ScriptingMethodPtr> collected;
    CollectHierarchyMethods(klass, collected);
    std::map<std::string, ScriptingMethodPtr> byName;
    // Walking backwards stores base methods first and lets derived ones overwrite them. If B
    // derives from A and both have Update, collected holds B's then A's; the loop stores A's, then
    // B's, and B's stays. Overloads share a single entry too, since the key is the name alone.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
    {
        // Static methods never fill a slot, and a static one in a derived class doesn't hide an
        // instance method of that name in a base.
        if (ScriptingMethodIsInstance(*it))
            byName[ScriptingMethodGetName(*it)] = *it;
    }
    auto find = [&byName](const char* name) -> ScriptingMethodPtr {
        auto found = byName.find(name);
        return found != byName.end() ? found->second : nullptr;
    };

    // Static because common below is a reference that must outlive the expression choosing it.
    static const CommonScriptingClasses kNoCommonClasses = {};
    const CommonScriptingClasses& common = manager != nullptr ? manager->GetCommonScriptingClasses() : kNoCommonClasses;
    for (int slot = 0; slot < kScriptingMethodSlotCount; ++slot)
    {
        if (s_Slots[slot].name == nullptr)
            continue;
        if (ScriptingMethodPtr method = find(s_Slots[slot].name))
            cache->m_Methods[std::size_t(slot)] = CheckFixedSlot(slot, method, klass, behaviour, common);
    }

    // Checking a message parameter needs the manager's class tables, so without a manager the
    // message entries stay empty.
    if (manager != nullptr)
    {
        for (int index = 0; index < messageCount; ++index)
        {
            const MessageIdentifier message = messages.GetMessageIdentifier(index);
            // Skipped messages keep their empty entry, which preserves the index layout.
            if ((message.options & kMessageSendToScripts) == 0)
                continue;
            if (ScriptingMethodPtr method = find(message.messageName))
                cache->m_Methods[std::size_t(kScriptingMethodSlotCount + index)] =
                    CheckMessageMethod(message, method, klass, behaviour, *manager);
        }
    }

    if (s_RPCCallback != nullptr && core.m_RPC != nullptr)
    {
        // Runs over the full list and not byName, so an overload or a base method hidden by an
        // override is reported as well. The callback can therefore receive the same name more than
        // once for one class.
        for (ScriptingMethodPtr method : collected)
        {
            if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, core.m_RPC))
                s_RPCCallback(ScriptingMethodGetName(method));
        }
    }

    cache->m_IsStateMachineBehaviour =
        core.m_StateMachineBehaviour != nullptr && ScriptingClassHasParent(klass, core.m_StateMachineBehaviour) ? 1 : 0;
    cache->m_SharedBetweenAnimators =
        core.m_SharedBetweenAnimatorsAttribute != nullptr &&
                ScriptingClassHasAttribute(klass, core.m_SharedBetweenAnimatorsAttribute)
            ? 1
            : 0;
    return cache;
}

// The common check behind the validators and the overloads below. The flag is not used. It stops
// at the first unsuitable parameter, so one call logs at most one error.
bool ScriptingMethodCache::CheckParameters(ScriptingMethodPtr method, std::uint8_t, ScriptingClassPtr klass,
                                           const ScriptingClassPtr* expected, int count, Object* behaviour,
                                           ScriptingManager& manager)
{
    const std::string className = ClassName(klass);
    const std::string methodName = ScriptingMethodGetName(method) != nullptr ? ScriptingMethodGetName(method) : "";
    if (ScriptingMethodGetParamCount(method) != count)
    {
        LogScriptError("Script error (" + className + "): " + methodName + ".\nThe function must have exactly " +
                           std::to_string(count) + " parameters.\nThe function will be ignored.",
                       behaviour);
        return false;
    }
    ScriptingClassPtr systemObject = manager.GetCommonScriptingClasses().systemObject;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr declared = ParameterClass(method, i);
        // The declared type may be wider than the expected one, as the engine passes the expected
        // type: System.Object or a base class passes, a subclass or an unresolved type fails. The
        // exact type passes through ScriptingClassHasParent, which must count a class as its own
        // parent.
        if (declared != nullptr && (declared == systemObject || ScriptingClassHasParent(expected[i], declared)))
            continue;
        // The message lists the whole expected signature, not just the failing parameter; three
        // types read "A and B and C".
        std::string names;
        for (int j = 0; j < count; ++j)
        {
            if (j > 0)
                names += " and ";
            names += ClassName(expected[j]);
        }
        LogScriptError("Script error(" + className + "): " + methodName +
                           ".\nThe function parameters have to be of type: " + names +
                           ".\nThe function will be ignored.",
                       behaviour);
        return false;
    }
    return true;
}

bool ScriptingMethodCache::CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                           ScriptingClassPtr first, ScriptingClassPtr second, Object* behaviour,
                                           ScriptingManager& manager)
{
    const ScriptingClassPtr expected[] = {first, second};
    return CheckParameters(method, flag, klass, expected, 2, behaviour, manager);
}

bool ScriptingMethodCache::CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                           ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                                           Object* behaviour, ScriptingManager& manager)
{
    const ScriptingClassPtr expected[] = {first, second, third};
    return CheckParameters(method, flag, klass, expected, 3, behaviour, manager);
}

bool ScriptingMethodCache::CheckParameters(ScriptingMethodPtr method, std::uint8_t flag, ScriptingClassPtr klass,
                                           ScriptingClassPtr first, ScriptingClassPtr second, ScriptingClassPtr third,
                                           ScriptingClassPtr fourth, Object* behaviour, ScriptingManager& manager)
{
    const ScriptingClassPtr expected[] = {first, second, third, fourth};
    return CheckParameters(method, flag, klass, expected, 4, behaviour, manager);
}

// With a manager the record is shared by all behaviours of the class. Without one each call builds
// its own, so two calls for the same class give two separate records.
ScriptingMethodCache* AcquireScriptingMethodCache(ScriptingClassPtr klass, Object* behaviour)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        return manager->AcquireScriptCache(klass, behaviour);
    return ScriptingMethodCache::Build(klass, behaviour);
}

// Turns a kind into the text shown to the user. A null or empty class name is replaced by
// "Unknown".
std::string ScriptKindErrorMessage(int kind, const char* className)
{
    const std::string name = className != nullptr && className[0] != 0 ? className : "Unknown";
    switch (kind)
    {
        case kScriptKindNoClass:
            return "The referenced script on this Behaviour is missing!";
        case kScriptKindGeneric:
            return "The class named '" + name + "' is generic. Generic MonoBehaviours are not supported!";
        case kScriptKindInterface:
            return "The class named '" + name + "' is an interface. The script can't be an interface!";
        case kScriptKindAbstract:
            return "The class named '" + name + "' is abstract. The script class can't be abstract!";
        case kScriptKindMissingClass:
            return "The class named '" + name + "' does not exist!";
        case kScriptKindNotDerived:
            return "The class named '" + name + "' is not derived from MonoBehaviour or ScriptableObject!";
        case kScriptKindNotInitialized:
            return "The class named '" + name + "' is not yet initialized!";
        // The kinds of usable scripts, MonoBehaviour and ScriptableObject, end up here, so an
        // empty string means there is nothing to report.
        default:
            return std::string();
    }
}
