#pragma once
// NetworkView (class id 148): puts one observed component of its game object
// on the network. It owns the view id, decides which players get its state
// (group, scope, initial state per player slot), packs the observed
// component's state at the manager's send rate and applies state that
// arrives for it. Rigid bodies, transforms, legacy animations and scripts
// are the kinds it synchronises.
//
// A view belongs to the network manager in slot 13 at the time it is added
// to its manager (enabled and active); it keeps that manager until removed.
//
// Main thread only. Created and destroyed through the class registry.

#include "Platform/NetKit/Peer.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class NetworkManager;
class NetworkStatePacker;
struct NetworkPlayerEntry;
class MonoBehaviour;
namespace NetKit { class BitStream; }

// What a script's network callbacks learn about a message: its time in
// seconds (-1 when unknown), the sending player (-1 when unknown) and the
// view it is for.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

// The script kind's half of packing and unpacking: runs the script's
// "OnSerializeNetworkView" over the packer; answers the packer's changed
// flag. Installed by the scripting layer; without it scripts pack nothing.
using ScriptStateSerializer = bool (*)(MonoBehaviour& script, NetworkStatePacker& packer, NetworkMessageInfo& info);
void SetScriptStateSerializer(ScriptStateSerializer serializer);

class NetworkView : public Behaviour
{
    ORVAN_OBJECT_CLASS(NetworkView, Behaviour, 148, "NetworkView", false)
    ORVAN_DECLARE_SERIALIZE(NetworkView)

public:
    enum : int
    {
        kNoStateSynchronization = 0,
        kReliableDeltaCompressed = 1,
        kUnreliableBruteForce = 2,
    };

    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Observes the game object's Transform when nothing is observed.
    void Reset() override;

    void SetViewID(const NetworkViewID& id);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    const NetKit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    std::uint32_t GetGroup() const { return m_Group; }
    void SetGroup(std::uint32_t group) { m_Group = group; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Takes effect on the manager lists when the view is next added.
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Orvan::Component* GetObserved() const { return m_Observed; }
    void SetObserved(Orvan::Component* observed) { m_Observed = observed; }
    NetworkManager* GetManager() const { return m_Manager; }

    void SendState(const NetKit::SystemAddress& target, bool broadcast);
    void SendToAllButOwner();
    // Writes the message header and the observed state; true when something
    // changed (always true without a reference).
    bool PackState(NetKit::BitStream& stream, std::vector<std::uint8_t>* newState,
                   const std::vector<std::uint8_t>* reference, std::uint8_t messageID);
    void ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, std::uint8_t messageID);

    // A slot past the scope set is in scope (and extends it).
    bool IsInScope(int slot);
    void SetScope(int slot, bool inScope);
    bool IsInitialStateSent(int slot) const;
    void SetInitialStateSent(int slot, bool sent);
    // Forgets every player's initial state and the owner's IPv4.
    void ResetConnectionState();
    // The manager is going away: forget it without touching its lists.
    void DetachFromManager() { m_Manager = nullptr; m_InLoadedList = false; }

protected:
    explicit NetworkView(MemoryLabel label);
    ~NetworkView() override;

private:
    // Packs or unpacks the observed kind; answers the packer's changed flag.
    bool SerializeObserved(NetworkStatePacker& packer, NetworkMessageInfo& info, bool reading);
    void SendToRows(const std::vector<int>& rows, const std::vector<NetworkPlayerEntry>& players,
                    const NetKit::BitStream& stream, NetKit::PacketReliability reliability, bool initial);

    NetworkViewID m_ViewID;
    PPtr<Orvan::Component> m_Observed;
    NetKit::SystemAddress m_OwnerAddress;
    std::uint32_t m_Group = 0;
    int m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<std::uint8_t> m_LastSentState;
    // The buffer of the state sent before the last, packed over next time.
    std::vector<std::uint8_t> m_SpareState;
    std::vector<std::uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    NetworkManager* m_Manager = nullptr;
    bool m_InLoadedList = false;
    bool m_InitialStateReceived = false;
};

void RegisterNetworkViewClass();
