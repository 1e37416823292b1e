#include "Runtime/Networking/NetworkView.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkScripting.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"

// "NetworkViewID": the id and the type; the level prefix is not stored.
template <>
struct SerializeTraits<NetworkViewID> : SerializeRecordTraits<NetworkViewID>
{
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction>
    static void Transfer(NetworkViewID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_ID, "m_ID");
        transfer.Transfer(data.m_Type, "m_Type");
    }
};

namespace
{
constexpr int kRigidbodyClassID = 54;
constexpr int kAnimationClassID = 111;
constexpr TransferMetaFlags kViewIDMetaFlag = 16;

ScriptStateSerializer s_ScriptStateSerializer = nullptr;
} // namespace

void SetScriptStateSerializer(ScriptStateSerializer serializer)
{
    s_ScriptStateSerializer = serializer;
}

NetworkView::NetworkView(MemoryLabel label) : Behaviour(label) {}

NetworkView::~NetworkView() = default;

template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.TransferWithTypeString(m_Observed, "m_Observed", "PPtr<Component>");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlag);
}

ORVAN_IMPLEMENT_SERIALIZE(NetworkView)

void NetworkView::Reset()
{
    Super::Reset();
    if (m_Observed.GetInstanceID() == 0)
    {
        if (const GameObject* gameObject = GetGameObjectPtr())
            m_Observed = gameObject->QueryComponentByClassID(Transform::kClassID);
    }
}

void NetworkView::AddToManager()
{
    if (m_Manager == nullptr)
        m_Manager = GetNetworkManagerPtr();
    if (m_Manager != nullptr)
        m_Manager->AddNetworkView(*this, m_StateSynchronization != kNoStateSynchronization);
}

void NetworkView::RemoveFromManager()
{
    if (m_Manager != nullptr)
        m_Manager->RemoveNetworkView(*this);
}

void NetworkView::CleanupBeforeDestroy()
{
    if (m_Manager != nullptr)
    {
        m_Manager->RemoveNetworkView(*this);
        m_Manager->RemoveLoadedView(*this);
    }
    m_Manager = nullptr;
    Super::CleanupBeforeDestroy();
}

void NetworkView::FinishLoad(AwakeFromLoadMode mode)
{
    if (m_Manager == nullptr)
        m_Manager = GetNetworkManagerPtr();
    if (m_Manager != nullptr && !m_InLoadedList)
    {
        m_Manager->AddLoadedView(*this);
        m_InLoadedList = true;
    }
    Super::FinishLoad(mode);
    if (m_Manager == nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && !IsPlaying())
    {
        // Views placed in a scene number themselves while it is edited.
        if (m_ViewID == NetworkViewID::GetUnassigned())
        {
            if (m_Manager->GetDebugLevel() > 0)
                LogAlways("Allocating scene view ID to new object", kLogModeLog);
            m_ViewID = m_Manager->NextSceneViewID();
        }
        else
        {
            m_ViewID = m_Manager->ValidateSceneViewID(*this, m_ViewID);
        }
    }
    if ((static_cast<int>(mode) & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.m_LevelPrefix = static_cast<std::uint32_t>(m_Manager->GetLevelPrefix());
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    if (!id.FitsWire())
    {
        LogAlways(("View ID '" + id.ToString() + "' cannot be sent over the network; the view keeps '" +
                   m_ViewID.ToString() + "'")
                      .c_str(),
                  kLogModeError, GetInstanceID());
        return;
    }
    NetworkManager* manager = m_Manager != nullptr ? m_Manager : GetNetworkManagerPtr();
    if (manager == nullptr)
    {
        m_ViewID = id;
        return;
    }
    manager->LogNetworkFull("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                            id.ToString().c_str());
    if (manager->IsMine(id))
        m_OwnerAddress = manager->GetPeer().GetInternalID();
    else if (manager->IsServer())
        m_OwnerAddress = manager->GetPlayerAddress(manager->GetOwner(id));
    else
        m_OwnerAddress.binaryAddress = 0;
    m_Scope.resize(manager->GetUsedSlots().size(), true);
    m_ViewID = id;
}

void NetworkView::SendToAllButOwner()
{
    SendState(m_OwnerAddress, true);
}

void NetworkView::SendToRows(const std::vector<int>& rows, const std::vector<NetworkPlayerEntry>& players,
                             const NetKit::BitStream& stream, NetKit::PacketReliability reliability, bool initial)
{
    for (int row : rows)
    {
        const NetworkPlayerEntry& player = players[static_cast<std::size_t>(row)];
        if (player.proxied)
            m_Manager->LogNetworkFull(initial ? "Sending initial state relay message through proxy, destination is %s"
                                              : "Sending state update relay message through proxy, destination is %s",
                                      player.address.ToString().c_str());
        if (!m_Manager->SendToPlayer(player, stream, reliability))
        {
            const char* text = player.proxied ? (initial ? "Failed to send relayed initial update"
                                                         : "Failed to send relayed state update")
                                              : (initial ? "Failed to send initial update" : "Failed to send state update");
            if (m_Manager->GetDebugLevel() >= 0)
                LogAlways(text, kLogModeError, GetInstanceID());
        }
    }
}

void NetworkView::SendState(const NetKit::SystemAddress& target, bool broadcast)
{
    if (m_Manager == nullptr)
        return;
    NetworkManager& manager = *m_Manager;
    const std::vector<NetworkPlayerEntry> players = manager.GetPlayerTable();
    std::vector<int> updates;
    std::vector<int> initials;
    for (std::size_t i = 0; i < players.size(); ++i)
    {
        const NetworkPlayerEntry& player = players[i];
        const bool matches = broadcast ? !(player.address == target) : player.address == target;
        if (manager.IsServer() && (!matches || !manager.MaySendTo(player.address, static_cast<int>(m_Group))))
            continue;
        if (!IsInScope(player.slotIndex))
            continue;
        if (IsInitialStateSent(player.slotIndex))
        {
            updates.push_back(static_cast<int>(i));
        }
        else
        {
            initials.push_back(static_cast<int>(i));
            SetInitialStateSent(player.slotIndex, true);
        }
    }

    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    const char* broadcastText = broadcast ? "on" : "off";
    NetKit::BitStream stream;
    if (!updates.empty())
    {
        // Packed over the bytes of an older state (its buffer kept for the
        // purpose) rather than into a new buffer that would be zero-filled
        // to the state's size first, every send.
        std::vector<std::uint8_t> next;
        next.swap(m_SpareState);
        if (PackState(stream, delta ? &next : nullptr, delta ? &m_LastSentState : nullptr,
                      NetworkManager::kMsgStateUpdate))
        {
            SendToRows(updates, players, stream,
                       delta ? NetKit::PacketReliability::ReliableOrdered
                             : NetKit::PacketReliability::UnreliableSequenced,
                       false);
            manager.LogNetworkFull("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                                   m_ViewID.ToString().c_str());
        }
        if (delta)
            m_LastSentState.swap(next);
        m_SpareState.swap(next);
    }
    if (!initials.empty() && m_ViewID.FitsWire())
    {
        std::vector<std::uint8_t> next;
        const std::vector<std::uint8_t> empty;
        (void)PackState(stream, delta ? &next : nullptr, delta ? &empty : nullptr,
                        NetworkManager::kMsgStateUpdateInitial);
        SendToRows(initials, players, stream, NetKit::PacketReliability::ReliableOrdered, true);
        manager.LogNetworkFull("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText,
                               m_ViewID.ToString().c_str());
        if (delta)
            m_LastSentState.swap(next);
    }
}

bool NetworkView::PackState(NetKit::BitStream& stream, std::vector<std::uint8_t>* newState,
                            const std::vector<std::uint8_t>* reference, std::uint8_t messageID)
{
    stream.Reset();
    // The header would carry the marker bits alone, and every state bit after
    // them would be read as the id.
    if (!m_ViewID.FitsWire())
    {
        LogAlways(("View ID '" + m_ViewID.ToString() + "' cannot be sent over the network; its state stays here")
                      .c_str(),
                  kLogModeError, GetInstanceID());
        return false;
    }
    if (m_Manager != nullptr && m_Manager->GetUseProxy() && m_Manager->IsClient())
        stream.WriteU8(NetworkManager::kMsgRelayMarker);
    stream.WriteU8(NetworkManager::kTimestampMarker);
    stream.WriteU64(NetKit::GetTimeMS());
    stream.WriteU8(messageID);
    m_ViewID.Write(stream);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    if (newState != nullptr)
    {
        bool packed;
        int stateSize;
        {
            NetworkStatePacker packer(stream, newState, reference->empty() ? nullptr : reference->data(),
                                      static_cast<int>(reference->size()), NetworkStatePacker::Direction::Writing);
            packed = SerializeObserved(packer, info, false);
            stateSize = packer.GetNewStateSize();
        }
        // The buffer may have held a longer state than this one.
        newState->resize(static_cast<std::size_t>(stateSize));
        return packed;
    }
    NetworkStatePacker packer(stream, NetworkStatePacker::Direction::Writing);
    return SerializeObserved(packer, info, false);
}

void NetworkView::ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, std::uint8_t messageID)
{
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (messageID == NetworkManager::kMsgStateUpdateInitial)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (delta && !m_InitialStateReceived)
    {
        if (m_Manager != nullptr)
            m_Manager->LogNetworkError(
                "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                m_ViewID.ToString().c_str());
        return;
    }
    NetworkMessageInfo messageInfo = info;
    if (delta)
    {
        std::vector<std::uint8_t> next(m_LastReceivedState.size(), 0);
        {
            NetworkStatePacker packer(stream, &next,
                                      m_LastReceivedState.empty() ? nullptr : m_LastReceivedState.data(),
                                      static_cast<int>(m_LastReceivedState.size()),
                                      NetworkStatePacker::Direction::Reading);
            SerializeObserved(packer, messageInfo, true);
            next.resize(static_cast<std::size_t>(packer.GetNewStateSize()));
        }
        m_LastReceivedState.swap(next);
    }
    else
    {
        NetworkStatePacker packer(stream, NetworkStatePacker::Direction::Reading);
        SerializeObserved(packer, messageInfo, true);
    }
    if (m_Manager != nullptr)
        m_Manager->LogNetworkFull("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
}

bool NetworkView::SerializeObserved(NetworkStatePacker& packer, NetworkMessageInfo& info, bool reading)
{
    Orvan::Component* observed = m_Observed;
    if (observed == nullptr)
    {
        if (reading)
            LogAlways("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists",
                      kLogModeLog, GetInstanceID());
        return false;
    }
    if (observed->IsDerivedFrom(kRigidbodyClassID))
    {
        IPhysics* physics = GetIPhysics();
        IPhysics::RigidbodyState state;
        if (physics != nullptr && !reading)
            physics->GetRigidbodyState(*observed, state);
        packer.Serialize(state.position, 1e-5f);
        Quaternionf rotation(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]);
        packer.Serialize(rotation, 1e-4f);
        state.rotation[0] = rotation.x;
        state.rotation[1] = rotation.y;
        state.rotation[2] = rotation.z;
        state.rotation[3] = rotation.w;
        packer.Serialize(state.velocity, 1e-5f);
        packer.Serialize(state.angularVelocity, 1e-5f);
        // A cut-short or refused state moves nothing.
        if (reading && physics != nullptr && packer.ReadOK())
            physics->SetRigidbodyState(*observed, state);
        return packer.HasChanged();
    }
    if (auto* transform = dynamic_cast<Transform*>(observed))
    {
        Vector3f position = transform->GetLocalPosition();
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f scale = transform->GetLocalScale();
        packer.SerializeTransform(position, 1e-5f, rotation, 1e-4f, scale, 1e-5f);
        if (reading && packer.ReadOK())
            transform->SetLocalTRSAndNotify(position, rotation, scale);
        return packer.HasChanged();
    }
    if (observed->IsDerivedFrom(kAnimationClassID))
    {
        IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
        if (provider == nullptr)
            return false;
        const int count = provider->GetNetworkStateCount(*observed);
        if (count <= 0)
            return packer.HasChanged();
        std::vector<IAnimationStateNetworkProvider::AnimationNetworkState> states(static_cast<std::size_t>(count));
        provider->GetNetworkStates(*observed, states.data(), count);
        for (auto& state : states)
        {
            packer.Serialize(state.enabled);
            packer.Serialize(state.weight, 0.01f);
            packer.Serialize(state.time, 0.01f);
        }
        if (reading && packer.ReadOK())
            provider->SetNetworkStates(*observed, states.data(), count);
        return packer.HasChanged();
    }
    if (auto* script = dynamic_cast<MonoBehaviour*>(observed))
    {
        if (s_ScriptStateSerializer == nullptr)
            return false;
        return s_ScriptStateSerializer(*script, packer, info);
    }
    if (reading)
        LogAlways("Network View synchronization error. Received packet but the observed class is not supported as a "
                  "synchronization type",
                  kLogModeError, GetInstanceID());
    else
        LogAlways(Format("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                         GetObjectClassName(observed)),
                  kLogModeError, GetInstanceID());
    return false;
}

bool NetworkView::IsInScope(int slot)
{
    if (slot < 0)
        return false;
    if (static_cast<std::size_t>(slot) < m_Scope.size())
        return m_Scope[static_cast<std::size_t>(slot)];
    SetScope(slot, true);
    return true;
}

void NetworkView::SetScope(int slot, bool inScope)
{
    if (slot < 0)
        return;
    const auto index = static_cast<std::size_t>(slot);
    const bool inside = index < m_Scope.size();
    if (!inside)
        m_Scope.resize(index + 1, false);
    m_Scope[index] = inScope;
    if (m_Manager != nullptr)
        m_Manager->LogNetworkInfo(inside ? "Scope index %d is now %s scope for %s"
                                         : "New scope index %d is now %s scope for %s",
                                  slot, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

bool NetworkView::IsInitialStateSent(int slot) const
{
    return slot >= 0 && static_cast<std::size_t>(slot) < m_InitialStateSent.size() &&
           m_InitialStateSent[static_cast<std::size_t>(slot)];
}

void NetworkView::SetInitialStateSent(int slot, bool sent)
{
    if (slot < 0)
        return;
    const auto index = static_cast<std::size_t>(slot);
    if (index < m_InitialStateSent.size())
    {
        m_InitialStateSent[index] = sent;
        if (m_Manager != nullptr)
            m_Manager->LogNetworkInfo("Initial state being sent to index %d", slot);
        return;
    }
    if (!sent)
        return;
    m_InitialStateSent.resize(index + 1, false);
    m_InitialStateSent[index] = true;
}

void NetworkView::ResetConnectionState()
{
    m_InitialStateSent.clear();
    m_OwnerAddress.binaryAddress = 0;
}

namespace
{
void InitializeNetworkViewClass()
{
    InstallNetworkScripting();
}
} // namespace

void RegisterNetworkViewClass()
{
    RegisterEngineClassCallbacks(NetworkView::kClassID, &ObjectClass<NetworkView>::RegisterRTTI,
                                 &InitializeNetworkViewClass, nullptr, nullptr);
}
