// The network manager's remote procedure calls: receiving, relaying and
// buffering script calls, their removal, and the built-in calls (destroy,
// view-id batches, instantiation).

#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Networking/NetworkScripting.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"

#include <set>

using NetKit::BitStream;
using NetKit::RPCParameters;
using NetKit::SystemAddress;

namespace
{
// Null until SetRPCInvoker is called; ReceiveRPC tests it before use, so a server goes on relaying
// and buffering calls even when no invoker is set.
RPCInvoker s_RPCInvoker = nullptr;

// The set is built on the first call, so names may be registered from static initialisers in
// whatever order those run. A name given twice is held once.
std::set<std::string>& RPCNames()
{
    static std::set<std::string> names;
    return names;
}

// Gives a new stream over the call's payload, with the length in bits because the header's 3-bit
// mode leaves the arguments off a byte boundary. A handler can thus parse one stream and pass on
// another that still starts at the header.
BitStream PayloadOf(const RPCParameters& call)
{
    return BitStream::FromBits(call.input, call.numberOfBitsOfData);
}

// Goes bit by bit because neither the read position nor the end need fall on a byte boundary. It
// stops when a read fails, which leaves 'from' used up.
void CopyRemainingBits(BitStream& from, BitStream& to)
{
    bool bit = false;
    while (from.ReadBit(bit))
        to.WriteBit(bit);
}

// The kit calls a plain function; 'user' is the manager pointer handed over at registration.
void ReceiveScriptRPC(RPCParameters& call)
{
    static_cast<NetworkManager*>(call.user)->ReceiveRPC(call);
}

// The handler is a template argument, so each built-in call gets a plain function of its own that
// the kit can hold as a pointer.
template <void (NetworkManager::*Handler)(const RPCParameters&)>
void ReceiveBuiltIn(RPCParameters& call)
{
    (static_cast<NetworkManager*>(call.user)->*Handler)(call);
}
} // namespace

void SetRPCInvoker(RPCInvoker invoker)
{
    s_RPCInvoker = invoker;
}

void RegisterRPCName(const char* name)
{
    // Building a std::string from null is undefined, so a null name is dropped before it reaches
    // the set.
    if (name == nullptr)
        return;
    // Stored before the manager is looked up: with no manager yet, the name waits here until
    // RegisterBuiltInRPCs goes through the set.
    RPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name);
}

void NetworkManager::RegisterBuiltInRPCs()
{
    m_Peer.RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate",
                                         &ReceiveBuiltIn<&NetworkManager::RPCNetworkInstantiate>, this);
    m_Peer.RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch",
                                         &ReceiveBuiltIn<&NetworkManager::RPCReceiveViewIDBatch>, this);
    m_Peer.RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch",
                                         &ReceiveBuiltIn<&NetworkManager::RPCRequestViewIDBatch>, this);
    m_Peer.RegisterAsRemoteProcedureCall("__RPCNetworkDestroy", &ReceiveBuiltIn<&NetworkManager::RPCNetworkDestroy>,
                                         this);
    // Script names announced before this manager existed are registered now; later ones come
    // straight from RegisterRPCName.
    for (const std::string& name : RPCNames())
        RegisterRPC(name);
}

// Script calls share one entry function; ReceiveRPC tells them apart by the function name the kit
// passes along.
void NetworkManager::RegisterRPC(const std::string& name)
{
    m_Peer.RegisterAsRemoteProcedureCall(name, &ReceiveScriptRPC, this);
}

// The low two bits of the mode are the target and bit 2 the buffered flag: kRPCAll | kRPCBuffered
// is 6, and 6 & 3 gives back 2. ReceiveRPC reads the fields in this same order, so the two must
// change together.
void NetworkManager::WriteRPCHeader(BitStream& out, const NetworkViewID& viewID, int mode, int targetPlayer)
{
    viewID.Write(out);
    out.WriteBits(static_cast<std::uint32_t>(mode) & 7u, 3);
    if ((mode & 3) == kRPCSpecificTarget)
    {
        // For mode 3 and player 5 this writes a set bit and then 5 in 32 bits, asking the receiver
        // to forward. A negative player writes a single clear bit, which tells the receiver that
        // the call is meant for it.
        out.WriteBit(targetPlayer >= 0);
        if (targetPlayer >= 0)
            out.WriteU32(static_cast<std::uint32_t>(targetPlayer));
    }
}

// Parses the header, then either forwards the call to one player or handles it here: find the
// view, check the sender's group, relay, invoke the script. A failure at one step ends the call,
// so a call for a missing view or a disabled group is neither relayed nor buffered.
void NetworkManager::ReceiveRPC(const RPCParameters& call)
{
    const std::string name = call.functionName;
    BitStream payload = PayloadOf(call);
    NetworkViewID viewID;
    std::uint32_t mode = 0;
    if (!viewID.Read(payload) || !payload.ReadBits(mode, 3))
    {
        LogNetworkError("Could't invoke RPC function '%s' because its payload is cut short", name.c_str());
        return;
    }
    LogNetworkFull("Received RPC '%s'- mode %d - sender %s", name.c_str(), static_cast<int>(mode & 3),
                   call.sender.ToString().c_str());
    if ((mode & 3) == kRPCSpecificTarget)
    {
        bool forward = false;
        if (!payload.ReadBit(forward))
            return;
        // Forwarding comes before the view lookup, so a call can be passed on to its player
        // without this peer having the view.
        if (forward)
        {
            std::uint32_t target = 0;
            if (!payload.ReadU32(target))
                return;
            LogNetworkFull("Relay RPC to specifc target - player ID %s", std::to_string(target).c_str());
            BitStream relayed;
            // Player -1 clears the forward bit, so the target runs the call instead of forwarding
            // it again. The arguments follow unchanged.
            WriteRPCHeader(relayed, viewID, static_cast<int>(mode), -1);
            CopyRemainingBits(payload, relayed);
            PerformRPCSpecificTarget(name, relayed, static_cast<int>(target));
            return;
        }
    }
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        LogNetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name.c_str(),
                        viewID.ToString().c_str());
        return;
    }
    if (!MayReceiveFrom(call.sender, static_cast<int>(view->GetGroup())))
    {
        LogNetworkInfo("RPC %s is ignored since the group of the network view is disabled.", name.c_str());
        return;
    }
    // The first argument's position: past the view id and mode, and for target 3 past the forward
    // bit too. The invoker has to start reading there.
    const std::size_t arguments = payload.GetReadOffset();
    BitStream whole = PayloadOf(call);
    // Relaying comes before the script runs: the script may destroy the view, whose group is
    // needed here, and calls it makes in turn go out after this one. The relay takes the whole
    // payload, header included, since receivers parse the header again.
    PerformRPCRelay(name, static_cast<int>(mode), viewID, view->GetGroup(), call.remoteTimestamp, call.sender, whole);
    payload.SetReadOffset(arguments);
    if (s_RPCInvoker != nullptr)
        s_RPCInvoker(*view, name, payload, call.sender, call.remoteTimestamp);
}

void NetworkManager::PerformRPCRelay(const std::string& name, int mode, const NetworkViewID& viewID,
                                     std::uint32_t group, std::uint64_t timestamp, const SystemAddress& sender,
                                     const BitStream& payload)
{
    LogNetworkFull("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str());
    // On a client this does nothing beyond the log line.
    if (!IsServer())
        return;
    const int target = mode & 3;
    // Others and all are treated alike here because the broadcast leaves out the sender. Buffering
    // is a separate choice: mode 6 is sent now and kept, while mode 4 (server, buffered) is only
    // kept.
    if (target == kRPCOthers || target == kRPCAll)
        BroadcastRPC(name, payload, sender, timestamp, group);
    if ((mode & kRPCBuffered) != 0)
        AddRPC(name, FindPlayerIndex(sender), viewID, group, payload);
}

bool NetworkManager::SendRPCTo(const NetworkPlayerEntry& player, const std::string& name, const BitStream& payload,
                               std::uint64_t timestamp)
{
    BitStream call;
    NetKit::WriteRPCPacket(call, name, payload, timestamp);
    // Ordered delivery matters: an instantiation must arrive before calls to the views it creates.
    return SendToPlayer(player, call, NetKit::PacketReliability::ReliableOrdered);
}

void NetworkManager::BroadcastRPC(const std::string& name, const BitStream& payload, const SystemAddress& excluded,
                                  std::uint64_t timestamp, std::uint32_t group)
{
    // GetPlayerTable returns a copy, so the loop doesn't depend on m_Players staying unchanged
    // while it sends. A failed send is logged and the remaining players are still tried.
    for (const NetworkPlayerEntry& player : GetPlayerTable())
    {
        if (player.address == excluded || player.disconnected)
            continue;
        if (!MaySendTo(player.address, static_cast<int>(group)))
            continue;
        if (!SendRPCTo(player, name, payload, timestamp))
            LogNetworkError(player.proxied ? "Couldn't send RPC function '%s' through proxy\n"
                                           : "Couldn't send RPC function '%s'\n",
                            name.c_str());
    }
}

void NetworkManager::PerformRPCSpecificTarget(const std::string& name, const BitStream& payload, int targetPlayer)
{
    for (const NetworkPlayerEntry& player : m_Players)
    {
        if (player.playerIndex != targetPlayer)
            continue;
        if (player.proxied)
            LogNetworkFull("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                           player.address.ToString().c_str());
        // The forwarded call carries this peer's current time, not the timestamp it arrived with.
        if (!SendRPCTo(player, name, payload, NetKit::GetTimeMS()))
            LogNetworkError("Couldn't relay RPC call '%s'", name.c_str());
        return;
    }
    LogNetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), targetPlayer);
}

void NetworkManager::AddRPC(const std::string& name, int player, const NetworkViewID& viewID, std::uint32_t group,
                            const BitStream& payload)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.player = player;
    entry.group = group;
    // Takes the payload from its first bit, wherever its read position stands, so the stored call
    // keeps its header and can be replayed as it is.
    entry.parameters = BitStream::FromBits(payload.GetData(), payload.GetNumberOfBitsUsed());
    // Appending keeps calls in order of arrival, which SendBufferedRPCs relies on when it replays
    // them.
    m_RPCBuffer.push_back(std::move(entry));
    LogNetworkInfo("Added RPC '%s' to buffer.", name.c_str());
}

void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, std::uint32_t groupMask)
{
    // A client leaves its own buffer alone and sends the request on. The order of fields, message
    // id, player, view id, mask, is the one MsgRemoveRPCs reads; player -1 travels as 0xFFFFFFFF
    // and turns back into -1 there.
    if (IsClient())
    {
        m_Scratch.Reset();
        m_Scratch.WriteU8(kMsgRemoveRPCs);
        m_Scratch.WriteU32(static_cast<std::uint32_t>(player));
        viewID.Write(m_Scratch);
        m_Scratch.WriteU32(groupMask);
        if (SendEngineMessage(m_Scratch, m_ServerAddress))
            LogNetworkInfo("Sent remove RPCs player command to server");
        else
            LogNetworkError("Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID::GetUnassigned();
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // Shifting a 32-bit value by 32 or more is undefined, hence the range test; an entry with
        // such a group is not selected by any mask.
        const bool groupSelected = it->group < 32 && (groupMask & (1u << it->group)) != 0;
        // An entry goes only if group, view and player all match. With player 2, the unassigned id
        // and mask 1, player 2's group 0 calls are removed for whatever view, while those in group
        // 1 stay.
        const bool keep = !groupSelected || (!anyView && !(viewID == it->viewID)) ||
                          (player != -1 && player != it->player);
        if (keep)
        {
            ++it;
            continue;
        }
        LogNetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                       it->viewID.ToString().c_str(), it->player, static_cast<int>(it->group));
        // erase returns the entry after the removed one, so 'it' must not be advanced on this
        // path.
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    LogNetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::MsgRemoveRPCs()
{
    RefillScratch();
    std::uint8_t skip = 0;
    std::uint32_t player = 0;
    NetworkViewID viewID;
    std::uint32_t groupMask = 0;
    // The first byte is the message id, read only to step past it. If a field is missing nothing
    // is removed, so a half-read request can't act on default values.
    if (!m_Scratch.ReadU8(skip) || !m_Scratch.ReadU32(player) || !viewID.Read(m_Scratch) ||
        !m_Scratch.ReadU32(groupMask))
    {
        LogNetworkError("Unhandled message %d from %s", kMsgRemoveRPCs, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(static_cast<int>(player), viewID, groupMask);
}

void NetworkManager::SendBufferedRPCs(const NetworkPlayerEntry& player)
{
    // Taken once, so the replayed calls share the time of the replay rather than the times they
    // were first made.
    const std::uint64_t now = NetKit::GetTimeMS();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        if (!SendRPCTo(player, entry.name, entry.parameters, now))
            LogAlways(player.proxied ? "Couldn't send buffered RPCs to proxied client"
                                     : "Couldn't send buffered RPCs to client",
                      kLogModeError);
    }
}

void NetworkManager::RPCNetworkDestroy(const RPCParameters& call)
{
    BitStream payload = PayloadOf(call);
    NetworkViewID viewID;
    if (!viewID.Read(payload))
        return;
    LogNetworkFull("Network destroying view ID '%s'", viewID.ToString().c_str());
    // Only the view's owner (through the server) may destroy it: a server
    // takes the call from the player owning the id, a client from the server.
    const bool allowed = IsServer() ? FindPlayerIndex(call.sender) >= 0 &&
                                          GetOwner(viewID) == FindPlayerIndex(call.sender)
                                    : call.sender == (m_UseProxy ? m_ProxyAddress : m_ServerAddress);
    if (!allowed)
    {
        LogNetworkError("Network.Destroy of view '%s' from %s was ignored since the sender does not own it",
                        viewID.ToString().c_str(), call.sender.ToString().c_str());
        return;
    }
    // Copied from the view before its object is destroyed, because the broadcast below still needs
    // it. If the view isn't found the group stays 0, and a server still passes the call on.
    std::uint32_t group = 0;
    if (NetworkView* view = ViewIDToNetworkView(viewID))
    {
        group = view->GetGroup();
        if (GameObject* object = view->GetGameObjectPtr())
            DestroyObject(object);
    }
    else
    {
        LogNetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                        viewID.ToString().c_str());
    }
    if (IsServer())
        BroadcastRPC("__RPCNetworkDestroy", PayloadOf(call), call.sender, 0, group);
}

void NetworkManager::RPCRequestViewIDBatch(const RPCParameters& call)
{
    const int player = FindPlayerIndex(call.sender);
    if (!IsServer() || player < 0)
    {
        LogNetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The batch is assigned to the player before sending; a failed send is logged and does not
    // hand it back.
    const std::uint32_t batch = m_ViewIDAllocator.AllocateBatch(player);
    BitStream out;
    out.WriteU32(batch);
    // Used without a null test below, relying on the sender having been found by FindPlayerIndex
    // above.
    const NetworkPlayerEntry* entry = FindPlayerEntry(call.sender);
    if (SendRPCTo(*entry, "__RPCReceiveViewIDBatch", out, NetKit::GetTimeMS()))
        LogNetworkFull("Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                       static_cast<int>(m_ViewIDAllocator.GetBatchSize()), player);
    else
        LogNetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(const RPCParameters& call)
{
    BitStream payload = PayloadOf(call);
    std::uint32_t batch = 0;
    if (!payload.ReadU32(batch) || !(call.sender == m_ServerAddress))
    {
        LogNetworkError("Failed receiving RPC batch index");
        return;
    }
    if (!m_ViewIDAllocator.AddBatch(batch))
        LogNetworkError("View ID batch %u of size %u lies past the ids the network can carry", batch,
                        m_ViewIDAllocator.GetBatchSize());
    // The request counts as answered even when AddBatch refused the range; a reply that failed the
    // check above leaves the count as it was.
    m_ViewIDAllocator.OutstandingBatchRequests() -= 1;
}

void NetworkManager::RPCNetworkInstantiate(const RPCParameters& call)
{
    BitStream payload = PayloadOf(call);
    std::uint32_t group = 0;
    const NetworkPlayerEntry* entry = FindPlayerEntry(call.sender);
    // The order of tests matters: the entry must exist before its mask is read, and the group must
    // be below 32 before the shift. A mask of 5 accepts groups 0 and 2 and refuses group 1.
    if (!payload.ReadU32(group) || entry == nullptr || group >= 32 || (entry->receiveGroupMask & (1u << group)) == 0)
    {
        LogNetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A second stream from the start, since NetworkInstantiateFromStream reads the group again as
    // its first field.
    BitStream instantiation = PayloadOf(call);
    NetworkInstantiateFromStream(instantiation, call.sender, call.remoteTimestamp);
    // The result of the instantiation isn't consulted, so a server that lacks the prefab still
    // relays and buffers the call. It is buffered under the unassigned view id, so RemoveRPCs with
    // a particular view's id leaves it in place; removal by player and group with the unassigned
    // id reaches it.
    PerformRPCRelay("__RPCNetworkInstantiate", kRPCAll | kRPCBuffered, NetworkViewID::GetUnassigned(), group,
                    call.remoteTimestamp, call.sender, PayloadOf(call));
}

namespace
{
// Depth first, each game object's components before its children: every
// view takes the next id while ids remain. Answers the ids left over, or -1
// once a view found none.
int AssignInstantiatedViewIDs(Transform& transform, const std::vector<NetworkViewID>& ids, std::size_t& next)
{
    GameObject* object = transform.GetGameObjectPtr();
    if (object != nullptr)
    {
        for (std::size_t i = 0; i < object->GetComponentCount(); ++i)
        {
            auto* view = dynamic_cast<NetworkView*>(&object->GetComponentAtIndex(i));
            if (view == nullptr)
                continue;
            // Running out ends the whole walk, and the views not yet reached keep the ids they
            // had.
            if (next >= ids.size())
                return -1;
            view->SetViewID(ids[next++]);
        }
    }
    // 'next' is shared by reference through the recursion, so a child carries on where its
    // parent's components stopped. The order must match the one in which the sender listed the
    // ids.
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (AssignInstantiatedViewIDs(*transform.GetChild(i), ids, next) < 0)
            return -1;
    // Three ids for two views leave 1, one id for two views gives -1; only 0 means the counts
    // agree.
    return static_cast<int>(ids.size() - next);
}
} // namespace

GameObject* NetworkManager::NetworkInstantiateFromStream(BitStream& payload, const SystemAddress& sender,
                                                         std::uint64_t timestamp)
{
    NetworkStatePacker packer(payload, NetworkStatePacker::Direction::Reading);
    int group = 0;
    GUID guid;
    int words[4] = {};
    char component = 0;
    Vector3f position;
    Quaternionf rotation;
    int count = 0;
    // These reads follow the wire layout: group, four GUID words, component index, position,
    // rotation, id count. The group is read just to reach what follows, and one ReadOK test after
    // the last field covers them together.
    packer.Serialize(group);
    for (int& word : words)
        packer.Serialize(word);
    packer.Serialize(component);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    packer.Serialize(count);
    if (!packer.ReadOK())
        return nullptr;
    // A view id takes at least 16 bits: no more ids than the payload holds.
    const std::size_t most = payload.GetNumberOfUnreadBits() / 16;
    std::vector<NetworkViewID> ids;
    // A count of 1000 with 64 unread bits stops at 4 ids, and a negative count reads none. A list
    // cut short isn't fatal here: the mismatch shows up when the ids are assigned.
    for (int i = 0; i < count && ids.size() < most; ++i)
    {
        NetworkViewID id;
        packer.Serialize(id);
        if (!packer.ReadOK())
            break;
        ids.push_back(id);
    }
    for (int i = 0; i < 4; ++i)
        guid.data[i] = static_cast<std::uint32_t>(words[i]);
    const auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        LogNetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                        "the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    // A registered GUID can still resolve to no game object, which is a different failure from an
    // unknown GUID.
    if (prefab == nullptr)
    {
        LogNetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // char may be signed, so the byte is made unsigned first: -1 becomes 255, which stands for the
    // game object itself. Other values index the prefab's components.
    const auto index = static_cast<std::uint8_t>(component);
    if (index != 255)
    {
        if (index >= prefab->GetComponentCount())
        {
            LogNetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(index);
    }
    TempRemapTable table;
    Object* clone = CloneObjectImpl(*source, nullptr, table);
    auto* cloneObject = dynamic_cast<GameObject*>(clone);
    // Cloning from a component gives back a component, so the new game object is reached through
    // it.
    if (cloneObject == nullptr)
        if (auto* cloneComponent = dynamic_cast<Orvan::Component*>(clone))
            cloneObject = cloneComponent->GetGameObjectPtr();
    Transform* root = cloneObject != nullptr ? cloneObject->QueryComponent<Transform>() : nullptr;
    // Without a transform there is nowhere to apply the position or start assigning ids, but the
    // clones in the table still have to be awakened.
    if (root == nullptr)
    {
        AwakeClones(table);
        return cloneObject;
    }
    // Position and view ids are set before AwakeClones, so code that runs on awakening finds them
    // in place.
    root->SetPositionAndRotation(position, rotation);
    std::size_t next = 0;
    // Too few ids and too many are both reported, yet the clone is kept and awakened.
    if (AssignInstantiatedViewIDs(*root, ids, next) != 0)
        LogNetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeClones(table);
    // Comes after awakening, so the notification reaches objects that are fully set up.
    CallOnNetworkInstantiate(*root, sender, timestamp);
    return cloneObject;
}
