// The network layer's calls into scripts: an arriving RPC matched to a
// script method of the view's game object and invoked with the arguments
// decoded from its payload, and a script view's "OnSerializeNetworkView"
// over the state packer through a script BitStream.

#include "Runtime/Networking/NetworkScripting.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Networking/NetworkBindings.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// More parameters than an RPC method can take here are a mismatch.
constexpr int kMaxRPCParameters = 16;
// Tested ahead of the dynamic_cast in FindAndInvokeRPC: a component without this class ID is
// skipped silently, while one that has it but is no MonoBehaviour ends the call with an error.
constexpr int kMonoBehaviourClassID = 114;

// The managed layouts of the network value types.
struct ScriptNetworkMessageInfo
{
    // In seconds for an RPC: InvokeRPCMethod divides its integer timestamp by 1000, so 2500
    // becomes 2.5. The struct is boxed straight from its address, so field order and sizes have to
    // match the managed type.
    double timestamp;
    // The index NetworkManager::FindPlayerIndex gives for the sender's address, or -1 when there
    // is no manager.
    std::int32_t sender;
    NetworkViewID viewID;
};

// Searches from the class itself up through its parents, so a method in a derived class hides one
// of the same name in a base. Static methods are passed over. Only the name is compared: with
// overloads, the first one listed is returned whatever its parameters are. A null class gives
// null.
ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name)
{
    std::vector<ScriptingMethodPtr> methods;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        methods.clear();
        GetScriptingClassMethods(current, methods);
        for (ScriptingMethodPtr method : methods)
            if (ScriptingMethodIsInstance(method) && std::strcmp(ScriptingMethodGetName(method), name) == 0)
                return method;
    }
    return nullptr;
}

// Element size of an array parameter the payload may fill with raw bytes;
// 0 for an element type it may not.
int SupportedArrayElementSize(ScriptingClassPtr element)
{
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Must come before the comparisons below: a core class that was not found would be null, and a
    // null element would compare equal to it.
    if (element == nullptr)
        return 0;
    // A whole byte for each Boolean in an array, unlike a single bool parameter, which the packer
    // reads as one bit.
    if (element == corlib.m_Boolean || element == corlib.m_Byte)
        return 1;
    if (element == corlib.m_Int32 || element == corlib.m_Single || element == core.m_NetworkPlayer)
        return 4;
    // View IDs in an array are raw 12-byte values; a single view ID parameter goes through
    // NetworkViewID::Read instead.
    if (element == core.m_NetworkViewID || element == core.m_Vector3)
        return 12;
    if (element == core.m_Quaternion)
        return 16;
    return 0;
}

// Decodes one parameter into a boxed argument; false for a type the
// payload cannot carry.
bool DecodeArgument(ScriptingTypePtr type, NetworkStatePacker& packer, NetKit::BitStream& payload,
                    const ScriptNetworkMessageInfo& info, ScriptingObjectPtr& argument)
{
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    const int kind = ScriptingTypeGetKind(type);
    if (kind == static_cast<int>(ScriptingTypeKind::SZArray))
    {
        // An array is sent as a 32-bit element count followed directly by the elements' raw bytes.
        ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(type);
        const int size = SupportedArrayElementSize(element);
        int count = 0;
        packer.Serialize(count);
        // The size is tested here also because the bound below divides by it. A count that could
        // not be read stays 0, so only ReadOK tells it from an empty array.
        if (size == 0 || count < 0 || !packer.ReadOK())
            return false;
        // No more elements than the payload's bits can fill.
        if (static_cast<std::size_t>(count) > payload.GetNumberOfUnreadBits() / 8 / static_cast<std::size_t>(size))
            return false;
        // Allocated only once the count has passed the bound, so a few bytes of payload cannot ask
        // for a huge array. With 800 bits unread and 12-byte elements, 800 / 8 / 12 allows 8
        // elements and a count of 9 is refused.
        ScriptingArrayPtr array = NewScriptingArray(element, size, count);
        // Read from the stream itself, which the packer shares, so the bytes start right after the
        // count. An empty array skips this, having no element 0 to address, and is passed as an
        // empty array rather than null.
        if (count > 0 && !payload.ReadBytes(ScriptingArrayElementAddress(array, 0, size),
                                            static_cast<std::size_t>(count) * static_cast<std::size_t>(size)))
            return false;
        argument = reinterpret_cast<ScriptingObjectPtr>(array);
        return true;
    }
    // From here on a failed read does not show in the return value. The packer clears its ReadOK
    // flag, and InvokeRPCMethod checks that after the last argument.
    if (klass == corlib.m_Boolean)
    {
        bool value = false;
        packer.Serialize(value);
        const std::uint8_t byte = value ? 1 : 0;
        argument = BoxScriptingValue(klass, &byte);
        return true;
    }
    // A NetworkPlayer travels and is boxed as a plain 32-bit integer. Its class is checked for
    // null because klass itself may still be null at this point.
    if (klass == corlib.m_Int32 || (core.m_NetworkPlayer != nullptr && klass == core.m_NetworkPlayer))
    {
        int value = 0;
        packer.Serialize(value);
        argument = BoxScriptingValue(klass, &value);
        return true;
    }
    if (klass == corlib.m_Single)
    {
        float value = 0.0f;
        // The delta matters only when writing against a reference. Reading here, the packer takes
        // the full float and refuses NaN and infinity.
        packer.Serialize(value, 0.0f);
        argument = BoxScriptingValue(klass, &value);
        return true;
    }
    if (klass == corlib.m_String)
    {
        std::string value;
        packer.Serialize(value);
        // Passed with its length, so a zero byte inside the text does not cut it short.
        argument = reinterpret_cast<ScriptingObjectPtr>(NewScriptingStringWithLength(value.data(), value.size()));
        return true;
    }
    // Keeps a parameter type without a class from matching one of the core classes below that was
    // not found.
    if (klass == nullptr)
        return false;
    if (klass == core.m_NetworkViewID)
    {
        NetworkViewID value;
        packer.Serialize(value);
        argument = BoxScriptingValue(klass, &value);
        return true;
    }
    if (klass == core.m_Vector3)
    {
        Vector3f value;
        packer.Serialize(value, 0.0f);
        argument = BoxScriptingValue(klass, &value);
        return true;
    }
    if (klass == core.m_Quaternion)
    {
        Quaternionf value;
        packer.Serialize(value, 0.0f);
        argument = BoxScriptingValue(klass, &value);
        return true;
    }
    // Filled in from the call itself and takes no bits from the payload, so it may stand anywhere
    // in the parameter list: (int, NetworkMessageInfo) reads just the 32 bits of the int.
    if (klass == core.m_NetworkMessageInfo)
    {
        argument = BoxScriptingValue(klass, &info);
        return true;
    }
    return false;
}
} // namespace

bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethodPtr method, NetKit::BitStream& payload,
                     const NetKit::SystemAddress& sender, const NetworkViewID& viewID, std::uint64_t timestamp)
{
    ScriptNetworkMessageInfo info{};
    info.timestamp = static_cast<double>(timestamp) / 1000.0;
    const NetworkManager* manager = GetNetworkManagerPtr();
    info.sender = manager != nullptr ? manager->FindPlayerIndex(sender) : -1;
    info.viewID = viewID;

    const int count = ScriptingMethodGetParamCount(method);
    ScriptingObjectPtr arguments[kMaxRPCParameters] = {};
    // Also guards the loop below: with 17 parameters it is false from the start, and the 16-entry
    // array is never indexed past its end.
    bool matched = count <= kMaxRPCParameters;
    NetworkStatePacker packer(payload, NetworkStatePacker::Direction::Reading);
    for (int i = 0; matched && i < count; ++i)
        matched = DecodeArgument(ScriptingMethodGetParameterType(method, i), packer, payload, info, arguments[i]);
    const ScriptingClassPtr klass = script.GetClass();
    // Both tests are needed: DecodeArgument rejects unsupported types and bad arrays, while a
    // single value cut short shows only in ReadOK. The method is not run with partly decoded
    // arguments.
    if (!matched || !packer.ReadOK())
    {
        LogAlways(Format("Failed to invoke arriving RPC method because the parameters didn't match the function "
                         "declaration. '%s' of '%s'.",
                         ScriptingMethodGetName(method), klass != nullptr ? ScriptingClassGetName(klass) : ""),
                  kLogModeError);
        return false;
    }
    ScriptingObjectPtr result = nullptr;
    try
    {
        if (!InvokeScriptingMethodBoxed(method, script.GetInstance(), arguments, count, &result))
        {
            LogAlways(Format("Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. '%s' of '%s'.",
                             ScriptingMethodGetName(method), klass != nullptr ? ScriptingClassGetName(klass) : ""),
                      kLogModeError);
            return false;
        }
    }
    catch (const ThrownScriptingException& thrown)
    {
        // The exception stops here and does not reach the network code. The false result makes
        // FindAndInvokeRPC go on to the next script.
        LogScriptingException(thrown.GetException(), script.GetInstanceID());
        return false;
    }
    script.StartCoroutineIfEnumerator(ScriptingMethod(method), result);
    return true;
}

// Tries the scripts in component order. A loaded script without the method is passed over, and so
// is one whose invocation failed. A script that could not be loaded, or a method without the RPC
// attribute, ends the search at once, even if a later script could have taken the call.
bool FindAndInvokeRPC(NetworkView& view, const std::string& name, NetKit::BitStream& payload,
                      const NetKit::SystemAddress& sender, std::uint64_t timestamp)
{
    GameObject* object = view.GetGameObjectPtr();
    if (object == nullptr)
        return false;
    const ScriptingClassPtr rpcAttribute = GetCoreScriptingClasses().m_RPC;
    // Where the arguments begin; each attempt starts reading from here again.
    const std::size_t parameters = payload.GetReadOffset();
    for (std::size_t i = 0; i < object->GetComponentCount(); ++i)
    {
        Orvan::Component& component = object->GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(kMonoBehaviourClassID))
            continue;
        auto* script = dynamic_cast<MonoBehaviour*>(&component);
        if (script == nullptr)
        {
            LogAlways("RPC call failed because the observed object is not a script.", kLogModeError);
            return false;
        }
        const ScriptingClassPtr klass = script->GetClass();
        ScriptingMethodPtr method = klass != nullptr ? FindMethodInHierarchy(klass, name.c_str()) : nullptr;
        if (method == nullptr)
        {
            // An existing instance means the script is loaded and simply lacks the method. Without
            // one, nobody can tell whether it would have had it, so the call fails.
            if (script->GetInstance() != nullptr)
                continue;
            LogAlways(Format("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                             name.c_str()),
                      kLogModeError);
            return false;
        }
        // The name comes from the message, so the attribute is what opens a method to remote
        // calls. If the attribute class itself is missing, no method qualifies.
        if (rpcAttribute == nullptr || !ScriptingMethodHasAttribute(method, rpcAttribute))
        {
            LogAlways(Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You "
                             "need to add the RPC attribute in front of the function declaration",
                             name.c_str(), ScriptingClassGetName(klass)),
                      kLogModeError);
            return false;
        }
        // An earlier script's failed attempt may have consumed part of the payload. Without the
        // rewind, this method would decode its arguments from the middle of them.
        payload.SetReadOffset(parameters);
        if (InvokeRPCMethod(*script, method, payload, sender, view.GetViewID(), timestamp))
            return true;
    }
    LogAlways(Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                     name.c_str(), object->GetName()),
              kLogModeError);
    return false;
}

// Serves sending and receiving alike: the packer holds the direction, and the script's calls on
// the stream follow it.
bool CallOnSerializeNetworkView(MonoBehaviour& script, NetworkStatePacker& packer, NetworkMessageInfo& info)
{
    const GameObject* object = script.GetGameObjectPtr();
    const ScriptingClassPtr klass = script.GetClass();
    const ScriptingClassPtr streamClass = GetCoreScriptingClasses().m_BitStream;
    // An inactive object or an unloaded script leaves the packer untouched, so the flag is
    // returned as it stood.
    if (object == nullptr || !object->IsActiveInHierarchy() || script.GetInstance() == nullptr || klass == nullptr ||
        streamClass == nullptr)
        return packer.HasChanged();
    ScriptingMethodPtr method = FindMethodInHierarchy(klass, "OnSerializeNetworkView");
    if (method == nullptr)
        return packer.HasChanged();
    ScriptingObjectPtr stream = NewScriptingObject(streamClass);
    SetScriptBitStreamPacker(stream, &packer);
    ScriptNetworkMessageInfo scriptInfo{info.timestamp, info.sender, info.viewID};
    ScriptingObjectPtr arguments[2] = {stream, nullptr};
    // One parameter gets the stream, two get the stream and the message info. With any other count
    // the method is not called.
    const int count = ScriptingMethodGetParamCount(method);
    if (count == 2)
        arguments[1] = BoxScriptingValue(GetCoreScriptingClasses().m_NetworkMessageInfo, &scriptInfo);
    try
    {
        if (count >= 1 && count <= 2)
            (void)InvokeScriptingMethodBoxed(method, script.GetInstance(), arguments, count, nullptr);
    }
    catch (const ThrownScriptingException& thrown)
    {
        // Logged and not passed on, so the detaching below still runs. Values packed before the
        // throw stay in the stream and count in the changed flag.
        LogScriptingException(thrown.GetException(), script.GetInstanceID());
    }
    // Detached: a script that kept the stream cannot reach a packer that is
    // gone.
    SetScriptBitStreamPacker(stream, nullptr);
    return packer.HasChanged();
}

void CallOnNetworkInstantiate(Transform& root, const NetKit::SystemAddress& sender, std::uint64_t timestamp)
{
    if (GameObject* object = root.GetGameObjectPtr())
    {
        for (std::size_t i = 0; i < object->GetComponentCount(); ++i)
        {
            auto* script = dynamic_cast<MonoBehaviour*>(&object->GetComponentAtIndex(i));
            if (script == nullptr)
                continue;
            // Unlike in FindAndInvokeRPC, a script that is not loaded is reported and skipped, and
            // the remaining scripts still get their call.
            if (script->GetInstance() == nullptr)
            {
                ReportLogEntry(Format("Network instantiated object, %s, has a missing script component attached",
                                      object->GetName())
                                   .c_str(),
                               0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
                continue;
            }
            const ScriptingClassPtr klass = script->GetClass();
            ScriptingMethodPtr method = klass != nullptr ? FindMethodInHierarchy(klass, "OnNetworkInstantiate") : nullptr;
            if (method == nullptr)
                continue;
            // With no payload, only parameters that need no bits can be decoded, so the method may
            // take a NetworkMessageInfo or nothing. An int parameter would fail to read and be
            // logged as a mismatch.
            NetKit::BitStream empty;
            (void)InvokeRPCMethod(*script, method, empty, sender, NetworkViewID::GetUnassigned(), timestamp);
        }
    }
    // Runs after the object's own scripts, so a parent is notified before its children, and also
    // when the root has no game object.
    for (std::size_t i = 0; i < root.GetChildrenCount(); ++i)
        CallOnNetworkInstantiate(*root.GetChild(i), sender, timestamp);
}

void InstallNetworkScripting()
{
    // Handed over as plain function pointers, so the signatures of these functions have to stay in
    // step with the callback types the setters take.
    SetRPCInvoker(&FindAndInvokeRPC);
    SetScriptStateSerializer(&CallOnSerializeNetworkView);
    SetRPCRegistrationCallback(&RegisterRPCName);
}
