#pragma once
// The network layer's calls into scripts. Installed by the network view's
// class start-up: arriving RPCs reach script methods, script views pack
// their state, and script RPC names reach the kit.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>
#include <string>

class MonoBehaviour;
class NetworkStatePacker;
class NetworkView;
class Transform;
struct NetworkMessageInfo;
struct NetworkViewID;
namespace NetKit { class BitStream; struct SystemAddress; }

// Decodes the method's arguments from the payload's parameters and invokes
// it on the script (an enumerator result starts a coroutine). False, logged,
// when the arguments do not match or the method threw.
bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethodPtr method, NetKit::BitStream& payload,
                     const NetKit::SystemAddress& sender, const NetworkViewID& viewID, std::uint64_t timestamp);
// The first script of the view's game object whose RPC method takes the
// call; false, logged, when none did.
bool FindAndInvokeRPC(NetworkView& view, const std::string& name, NetKit::BitStream& payload,
                      const NetKit::SystemAddress& sender, std::uint64_t timestamp);
// Runs the script's "OnSerializeNetworkView" with a script BitStream over
// the packer, detached afterwards; answers the packer's changed flag.
bool CallOnSerializeNetworkView(MonoBehaviour& script, NetworkStatePacker& packer, NetworkMessageInfo& info);
// Depth first over the hierarchy: every script with "OnNetworkInstantiate"
// gets it with the call's time and sender (and no view).
void CallOnNetworkInstantiate(Transform& root, const NetKit::SystemAddress& sender, std::uint64_t timestamp);
void InstallNetworkScripting();
