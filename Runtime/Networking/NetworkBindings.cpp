/*
 * Carries calls from the network script classes to the native state packer and the network
 * manager. A stream call finds its packer through the pointer that SetScriptBitStreamPacker stored
 * in the script object, then hands the value over by reference, so the same call can send the
 * script's variable or overwrite it, depending on the packer's mode. The player and view-id calls
 * keep no state of their own: those that need the manager look it up afresh and answer with a
 * fixed value when there is none.
 */
#include "Runtime/Networking/NetworkBindings.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"

#include <cstring>
#include <string>

namespace
{
constexpr const char* kMissingPacker = "CHECK_PTR";

NetworkStatePacker& PackerOf(ScriptingObjectPtr self)
{
    // A null stream has no field to read the packer from, so it raises here; a stream object
    // without a packer is left to the resolver, under the same text.
    if (self == nullptr)
        RaiseNullReferenceException("%s", kMissingPacker);
    return *ResolveScriptingCompanion<NetworkStatePacker>(self, kMissingPacker);
}

ScriptingStringPtr NewString(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return NewScriptingStringWithLength(text.data(), text.size());
}
} // namespace

// Only the raw pointer is stored and nothing here keeps the packer alive, so the stream has to be
// detached with null before its packer goes away.
void SetScriptBitStreamPacker(ScriptingObjectPtr stream, NetworkStatePacker* packer)
{
    if (stream == nullptr)
        return;
    // The native pointer is the stream's first field.
    void** field = reinterpret_cast<void**>(reinterpret_cast<char*>(stream) + 16);
    *field = packer;
}

void BitStream_Serializeb(ScriptingObjectPtr self, std::int32_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // The script's bool is a 32-bit word, but one byte goes through the packer: 5 is handed over
    // as 1, and any nonzero byte that comes in is stored as 1.
    char byte = *value != 0 ? 1 : 0;
    packer.Serialize(byte);
    *value = byte != 0 ? 1 : 0;
}

void BitStream_Serializec(ScriptingObjectPtr self, char16_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // Only the low byte travels: 0x0141 goes out as 0x41. On the way back the byte passes through
    // unsigned char, because a signed 0xE9 would widen to 0xFFE9.
    char byte = static_cast<char>(*value & 0xFF);
    packer.Serialize(byte);
    *value = static_cast<char16_t>(static_cast<unsigned char>(byte));
}

void BitStream_Serializes(ScriptingObjectPtr self, std::int16_t* value)
{
    short word = *value;
    PackerOf(self).Serialize(word);
    *value = word;
}

void BitStream_Serializei(ScriptingObjectPtr self, std::int32_t* value)
{
    int word = *value;
    PackerOf(self).Serialize(word);
    *value = word;
}

void BitStream_Serializef(ScriptingObjectPtr self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializen(ScriptingObjectPtr self, NetworkViewID* value)
{
    PackerOf(self).Serialize(*value);
}

void BitStream_Serialize(ScriptingObjectPtr self, ScriptingStringPtr* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // A managed string is not filled in place: reading builds a new one, while writing leaves the
    // script's variable as it was.
    if (packer.IsReading())
    {
        std::string text;
        packer.Serialize(text);
        *value = NewString(text);
        return;
    }
    // A null string is sent as an empty one, so the receiver cannot tell the two apart.
    std::string text = *value != nullptr ? ScriptingStringToUTF8(*value) : std::string();
    packer.Serialize(text);
}

std::int32_t BitStream_get_isReading(ScriptingObjectPtr self)
{
    return PackerOf(self).IsReading() ? 1 : 0;
}

std::int32_t BitStream_get_isWriting(ScriptingObjectPtr self)
{
    return PackerOf(self).IsReading() ? 0 : 1;
}

ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(std::int32_t player)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetIPAddress(player) : std::string());
}

std::int32_t NetworkPlayer_Internal_GetPort(std::int32_t player)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort(player) : 0;
}

ScriptingStringPtr NetworkPlayer_Internal_GetGUID(std::int32_t player)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetGUID(player) : std::string("0"));
}

ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetExternalIP() : std::string());
}

std::int32_t NetworkPlayer_Internal_GetExternalPort()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP()
{
    return NewString(GetLocalIP());
}

std::int32_t NetworkPlayer_Internal_GetLocalPort()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}

ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager != nullptr ? manager->GetLocalGUID() : std::string("0"));
}

std::int32_t NetworkPlayer_Internal_GetPlayerIndex()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    // -1 is also the player id the manager holds outside a session.
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

void NetworkViewID_INTERNAL_get_unassigned(NetworkViewID* result)
{
    *result = NetworkViewID::GetUnassigned();
}

std::int32_t NetworkViewID_INTERNAL_CALL_Internal_IsMine(NetworkViewID* id)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->IsMine(*id) ? 1 : 0;
}

void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(NetworkViewID* id, std::int32_t* player)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    *player = manager != nullptr ? manager->GetOwner(*id) : -1;
}

ScriptingStringPtr NetworkViewID_INTERNAL_CALL_Internal_GetString(NetworkViewID* id)
{
    return NewString(id->ToString());
}

std::int32_t NetworkViewID_INTERNAL_CALL_Internal_Compare(NetworkViewID* a, NetworkViewID* b)
{
    // The result is 1 for equal ids and 0 otherwise, not an ordering.
    return *a == *b ? 1 : 0;
}

ScriptingObjectPtr NetworkView_INTERNAL_CALL_Find(NetworkViewID* id)
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    // The manager's lookup logs an error on a miss, so a script that merely probes for an id
    // leaves a log entry.
    NetworkView* view = manager != nullptr ? manager->ViewIDToNetworkView(*id) : nullptr;
    return view != nullptr ? ScriptingWrapperOf(view) : nullptr;
}

ScriptingObjectPtr NetworkMessageInfo_NullNetworkView()
{
    return nullptr;
}
