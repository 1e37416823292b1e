#pragma once
// The internal calls of the legacy network script classes: the script
// BitStream over the state packer it is handed, the player and view-id
// facts from the network manager, and the lookup of a view by id.
// Value types arrive by address in their managed layout (a view id is its
// three words: level prefix, id, type; a player its index).

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

struct NetworkViewID;
struct Quaternionf;
struct Vector3f;
class NetworkStatePacker;

// The script stream's companion is the packer at its first field; null
// detaches it (calls then raise "CHECK_PTR").
void SetScriptBitStreamPacker(ScriptingObjectPtr stream, NetworkStatePacker* packer);

// BitStream; a stream without its packer raises
// System.NullReferenceException "CHECK_PTR".
void BitStream_Serializeb(ScriptingObjectPtr self, std::int32_t* value);
void BitStream_Serializec(ScriptingObjectPtr self, char16_t* value);
void BitStream_Serializes(ScriptingObjectPtr self, std::int16_t* value);
void BitStream_Serializei(ScriptingObjectPtr self, std::int32_t* value);
void BitStream_Serializef(ScriptingObjectPtr self, float* value, float maxDelta);
void BitStream_INTERNAL_CALL_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta);
void BitStream_INTERNAL_CALL_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta);
void BitStream_INTERNAL_CALL_Serializen(ScriptingObjectPtr self, NetworkViewID* value);
void BitStream_Serialize(ScriptingObjectPtr self, ScriptingStringPtr* value);
std::int32_t BitStream_get_isReading(ScriptingObjectPtr self);
std::int32_t BitStream_get_isWriting(ScriptingObjectPtr self);

// NetworkPlayer: facts of the manager in slot 13 ("", 0, "0" without one).
ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(std::int32_t player);
std::int32_t NetworkPlayer_Internal_GetPort(std::int32_t player);
ScriptingStringPtr NetworkPlayer_Internal_GetGUID(std::int32_t player);
ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP();
std::int32_t NetworkPlayer_Internal_GetExternalPort();
ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP();
std::int32_t NetworkPlayer_Internal_GetLocalPort();
ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID();
std::int32_t NetworkPlayer_Internal_GetPlayerIndex();

// NetworkViewID
void NetworkViewID_INTERNAL_get_unassigned(NetworkViewID* result);
std::int32_t NetworkViewID_INTERNAL_CALL_Internal_IsMine(NetworkViewID* id);
void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(NetworkViewID* id, std::int32_t* player);
ScriptingStringPtr NetworkViewID_INTERNAL_CALL_Internal_GetString(NetworkViewID* id);
std::int32_t NetworkViewID_INTERNAL_CALL_Internal_Compare(NetworkViewID* a, NetworkViewID* b);

// NetworkView and NetworkMessageInfo
ScriptingObjectPtr NetworkView_INTERNAL_CALL_Find(NetworkViewID* id);
ScriptingObjectPtr NetworkMessageInfo_NullNetworkView();
