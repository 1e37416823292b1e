#include "Runtime/Objects/TransformStorage.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/TempBuffer.h"
#include "Runtime/Objects/ComponentDelivery.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformGameObjectBridge.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
void LogTransformError(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, instanceID);
}

void EraseAll(dynamic_array<Transform*>& list, const Transform* value)
{
    for (std::size_t i = 0; i < list.size();)
    {
        if (list[i] == value)
            list.erase(list.begin() + i);
        else
            ++i;
    }
}

bool Contains(const dynamic_array<Transform*>& list, const Transform* value)
{
    for (const Transform* entry : list)
    {
        if (entry == value)
            return true;
    }
    return false;
}

// The transform where the chain of fathers starting at transform closes a
// cycle, or null when the chain ends at a root.
Transform* FindFatherCycleEntry(Transform& transform)
{
    Transform* slow = &transform;
    Transform* fast = &transform;
    for (;;)
    {
        if (fast->GetParent() == nullptr || fast->GetParent()->GetParent() == nullptr)
            return nullptr;
        slow = slow->GetParent();
        fast = fast->GetParent()->GetParent();
        if (slow == fast)
            break;
    }
    slow = &transform;
    while (slow != fast)
    {
        slow = slow->GetParent();
        fast = fast->GetParent();
    }
    return slow;
}

// Walks from transform to its root. Loaded father links may form a cycle,
// which would make every walk up the tree endless: it is cut at the
// transform where it closes, which becomes a root. On the way up every
// transform is put into its father's children when it is missing there.
Transform& FindRootRepairingLinks(Transform& transform)
{
    if (Transform* entry = FindFatherCycleEntry(transform))
    {
        Transform* father = entry->GetParent();
        EraseAll(father->GetChildrenInternal(), entry);
        entry->SetParentInternal(nullptr);
        LogTransformError(Format("Transform '%s' is its own ancestor: its loaded parent links form a cycle. The link "
                                 "to its parent has been removed.",
                                 entry->GetName()),
                          entry->GetInstanceID());
    }

    Transform* current = &transform;
    while (Transform* father = current->GetParent())
    {
        if (!Contains(father->GetChildrenInternal(), current))
            father->GetChildrenInternal().push_back(current);
        current = father;
    }
    return *current;
}

struct FillEntry
{
    Transform* transform;
    std::int32_t parentSlot;
};

// One receiver of a dispatch.
struct DispatchEntry
{
    Transform* transform;
    std::int32_t mask;
};

// The lines a move's handlers read first of the components of the object
// that get the message: each one's class, and the fields a handler keeps
// beside the component's own. Entry 0 is the transform, loaded already; a
// moved row has seldom more than two others. Inlined by force: a function
// of nothing but loads and prefetches counts as free of effects, and a
// call of it that is not inlined early is dropped.
[[gnu::always_inline]] inline void PrefetchReceivingComponents(const GameObject& gameObject,
                                                               const MessageHandler::DeliveryRow& delivery)
{
    const GameObject::Container& components = gameObject.GetComponentContainerInternal();
    const std::size_t count = std::min<std::size_t>(components.size(), 3);
    for (std::size_t k = 1; k < count; ++k)
    {
        if (delivery.Find(components[k].classID) == nullptr)
            continue;
        const char* component = reinterpret_cast<const char*>(components[k].component);
        __builtin_prefetch(component);
        __builtin_prefetch(component + 64);
    }
}
} // namespace

void RemoveInconsistentChildren(Transform& transform)
{
    dynamic_array<Transform*>& children = transform.GetChildrenInternal();
    for (std::size_t i = 0; i < children.size();)
    {
        Transform* child = children[i];
        if (child == nullptr)
        {
            children.erase(children.begin() + i);
            LogTransformError("CheckConsistency: Transform child can't be loaded", transform.GetInstanceID());
            continue;
        }
        if (child->GetParent() != &transform)
        {
            children.erase(children.begin() + i);
            LogTransformError("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removedDuplicate = false;
        for (std::size_t j = i + 1; j < children.size();)
        {
            if (children[j] == child)
            {
                children.erase(children.begin() + j);
                removedDuplicate = true;
            }
            else
            {
                ++j;
            }
        }
        if (removedDuplicate)
            LogTransformError("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

void ResizeHierarchyCapacity(Transform& transform, std::uint32_t capacity)
{
    TransformHierarchy* old = transform.GetTransformAccess().hierarchy;
    if (old == nullptr || old->capacity == capacity)
        return;
    TransformHierarchy* resized = TransformHierarchy::Create(capacity);
    TransformHierarchy::CopySubtreeToNewHierarchy(*old, 0, *resized);
    FixupTransformIndices(*resized, 0);
    TransformHierarchy::Destroy(old);
}

void EnsureHierarchyCapacity(Transform& transform, std::uint32_t additional)
{
    const TransformHierarchy* hierarchy = transform.GetTransformAccess().hierarchy;
    if (hierarchy == nullptr)
        return;
    const std::uint32_t needed = hierarchy->deepChildCounts[0] + additional;
    if (needed > hierarchy->capacity)
        ResizeHierarchyCapacity(transform, 2 * needed);
}

void FixupTransformIndices(TransformHierarchy& hierarchy, std::int32_t node)
{
    NoteTransformEdit();
    const std::uint32_t count = hierarchy.deepChildCounts[node];
    std::int32_t slot = node;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        Transform* transform = hierarchy.transforms[slot];
        transform->SetTransformAccessInternal(&hierarchy, slot);
        const Transform* father = transform->GetParent();
        hierarchy.parentIndices[slot] = (slot == 0 || father == nullptr) ? -1 : father->GetTransformAccess().index;
        slot = hierarchy.nextIndices[slot];
    }
}

void RebuildClonedTransforms(TransformHierarchy& hierarchy, Transform* const* sourceTransforms,
                             const std::int32_t* slotMap, std::int32_t firstNode)
{
    for (std::int32_t slot = firstNode; slot != -1; slot = hierarchy.nextIndices[slot])
    {
        Transform* clone = hierarchy.transforms[slot];
        clone->SetTransformAccessInternal(&hierarchy, slot);
        const std::int32_t parent = hierarchy.parentIndices[slot];
        clone->SetParentInternal(parent == -1 ? nullptr : hierarchy.transforms[parent]);

        const dynamic_array<Transform*>& sourceChildren = sourceTransforms[slot]->GetChildrenInternal();
        dynamic_array<Transform*>& children = clone->GetChildrenInternal();
        children.resize_uninitialized(sourceChildren.size(), false);
        for (std::size_t i = 0; i < sourceChildren.size(); ++i)
            children[i] = hierarchy.transforms[slotMap[sourceChildren[i]->GetTransformAccess().index]];
    }
}

std::uint32_t CountTransformSubtree(const Transform& transform)
{
    std::uint32_t count = 0;
    dynamic_array<const Transform*> pending(kMemTempAlloc);
    pending.push_back(&transform);
    while (!pending.empty())
    {
        const Transform* current = pending.back();
        pending.pop_back();
        ++count;
        for (const Transform* child : current->GetChildrenInternal())
            pending.push_back(child);
    }
    return count;
}

void BuildTransformHierarchy(Transform& transform)
{
    ASSERT(CurrentThread::IsMainThread(), "transform hierarchies are built on the main thread");
    Transform& root = FindRootRepairingLinks(transform);
    TransformHierarchy* previous = root.GetTransformAccess().hierarchy;

    // Make the children lists consistent before counting: every later walk
    // trusts that each listed child names this father exactly once.
    std::uint32_t count = 0;
    {
        dynamic_array<Transform*> pending(kMemTempAlloc);
        pending.push_back(&root);
        while (!pending.empty())
        {
            Transform* current = pending.back();
            pending.pop_back();
            RemoveInconsistentChildren(*current);
            ++count;
            for (Transform* child : current->GetChildrenInternal())
                pending.push_back(child);
        }
    }

    TransformHierarchy* hierarchy = TransformHierarchy::Create(count);
    TransformHierarchy::ReserveFirstNodes(*hierarchy, static_cast<std::int32_t>(count) - 1);
    TransformGameObjectBridge& bridge = GetTransformGameObjectBridge();

    // Depth-first pre-order over the children lists, with an explicit stack:
    // loaded trees may be deeper than the thread's stack allows recursion.
    std::int32_t nextSlot = 0;
    dynamic_array<FillEntry> pending(kMemTempAlloc);
    pending.push_back(FillEntry{&root, -1});
    while (!pending.empty())
    {
        const FillEntry entry = pending.back();
        pending.pop_back();
        Transform& current = *entry.transform;
        const std::int32_t slot = nextSlot++;
        const TransformAccess old = current.GetTransformAccess();
        current.SetTransformAccessInternal(hierarchy, slot);
        hierarchy->parentIndices[slot] = entry.parentSlot;
        hierarchy->transforms[slot] = &current;
        if (old.hierarchy != nullptr)
        {
            hierarchy->localTransforms[slot] = old.hierarchy->localTransforms[old.index];
            hierarchy->transformTypes[slot] = old.hierarchy->transformTypes[old.index];
            hierarchy->SetChangeInterest(slot, old.hierarchy->GetChangeInterest(old.index));
            hierarchy->hasChangedFlags[slot] = 0;
        }
        else
        {
            TransformHierarchy::SetLocalTRS(*hierarchy, slot, current.GetSerializedLocalPosition(),
                                            current.GetSerializedLocalRotation(), current.GetSerializedLocalScale());
            hierarchy->SetChangeInterest(slot, bridge.HandlesTransformChanged(current));
            hierarchy->hasChangedFlags[slot] = 1;
        }
        hierarchy->pendingChangeMasks[slot] = 0;
        hierarchy->deepChildCounts[slot] = 1;

        const dynamic_array<Transform*>& children = current.GetChildrenInternal();
        for (std::size_t i = children.size(); i > 0; --i)
            pending.push_back(FillEntry{children[i - 1], slot});
    }
    ASSERT(static_cast<std::uint32_t>(nextSlot) == count, "the fill visited another number of transforms");

    // Slots are in pre-order, so every child's slot is above its parent's.
    for (std::int32_t slot = nextSlot - 1; slot > 0; --slot)
        hierarchy->deepChildCounts[hierarchy->parentIndices[slot]] += hierarchy->deepChildCounts[slot];

    if (previous != hierarchy)
        TransformHierarchy::Destroy(previous);
}

void DissolveTransformHierarchy(Transform& transform)
{
    TransformHierarchy* hierarchy = transform.GetTransformAccess().hierarchy;
    if (hierarchy == nullptr)
        return;
    std::int32_t slot = 0;
    const std::uint32_t count = hierarchy->deepChildCounts[0];
    for (std::uint32_t k = 0; k < count; ++k)
    {
        Transform* node = hierarchy->transforms[slot];
        const TransformTRS& trs = hierarchy->localTransforms[slot];
        node->SetSerializedLocalValues(trs.position, trs.rotation, trs.scale);
        node->SetTransformAccessInternal(nullptr, node->GetTransformAccess().index);
        slot = hierarchy->nextIndices[slot];
    }
    TransformHierarchy::Destroy(hierarchy);
}

void MoveTransformSubtree(Transform& child, Transform* oldFather, Transform* newFather, std::int32_t insertionPoint)
{
    TransformHierarchy* source = child.GetTransformAccess().hierarchy;
    const std::int32_t node = child.GetTransformAccess().index;
    const std::int32_t count = static_cast<std::int32_t>(source->deepChildCounts[node]);
    const std::int32_t last = TransformHierarchy::GetLastDescendantIndex(*source, node);

    if (oldFather != nullptr && newFather != nullptr && newFather->GetTransformAccess().hierarchy == source)
    {
        // When the run is the tail of the new parent's subtree (the new parent
        // is a farther ancestor), the insertion point lies inside the run
        // itself; the node before the run is then the place to put it back.
        if (insertionPoint == last)
            insertionPoint = source->prevIndices[node];
        TransformHierarchy::UnlinkRun(*source, node, last);
        TransformHierarchy::AdjustDeepChildCounts(*source, oldFather->GetTransformAccess().index, -count);
        TransformHierarchy::InsertRunAfter(*source, insertionPoint, node, last);
        TransformHierarchy::AdjustDeepChildCounts(*source, newFather->GetTransformAccess().index, count);
        FixupTransformIndices(*source, node);
    }
    else if (oldFather != nullptr && newFather != nullptr)
    {
        TransformHierarchy& destination = *newFather->GetTransformAccess().hierarchy;
        const TransformNodeRun run = TransformHierarchy::CopySubtreeIntoHierarchy(*source, node, destination);
        TransformHierarchy::UnlinkRun(*source, node, last);
        TransformHierarchy::AdjustDeepChildCounts(*source, oldFather->GetTransformAccess().index, -count);
        TransformHierarchy::FreeRun(*source, node, last);
        TransformHierarchy::InsertRunAfter(destination, insertionPoint, run.first, run.last);
        TransformHierarchy::AdjustDeepChildCounts(destination, newFather->GetTransformAccess().index, count);
        FixupTransformIndices(destination, run.first);
    }
    else if (oldFather != nullptr)
    {
        TransformHierarchy* created = TransformHierarchy::Create(static_cast<std::uint32_t>(count));
        TransformHierarchy::CopySubtreeToNewHierarchy(*source, node, *created);
        TransformHierarchy::UnlinkRun(*source, node, last);
        TransformHierarchy::FreeRun(*source, node, last);
        TransformHierarchy::AdjustDeepChildCounts(*source, oldFather->GetTransformAccess().index, -count);
        FixupTransformIndices(*created, 0);
    }
    else if (newFather != nullptr)
    {
        TransformHierarchy& destination = *newFather->GetTransformAccess().hierarchy;
        const TransformNodeRun run = TransformHierarchy::CopySubtreeIntoHierarchy(*source, 0, destination);
        TransformHierarchy::InsertRunAfter(destination, insertionPoint, run.first, run.last);
        TransformHierarchy::AdjustDeepChildCounts(destination, newFather->GetTransformAccess().index, count);
        FixupTransformIndices(destination, run.first);
        TransformHierarchy::Destroy(source);
    }
}

void MoveTransformRunAfter(Transform& transform, std::int32_t insertionPoint)
{
    TransformHierarchy& hierarchy = *transform.GetTransformAccess().hierarchy;
    const std::int32_t node = transform.GetTransformAccess().index;
    const std::int32_t last = TransformHierarchy::GetLastDescendantIndex(hierarchy, node);
    TransformHierarchy::UnlinkRun(hierarchy, node, last);
    TransformHierarchy::InsertRunAfter(hierarchy, insertionPoint, node, last);
}

void RemoveTransformRun(Transform& transform)
{
    TransformHierarchy& hierarchy = *transform.GetTransformAccess().hierarchy;
    const std::int32_t node = transform.GetTransformAccess().index;
    const std::int32_t count = static_cast<std::int32_t>(hierarchy.deepChildCounts[node]);
    const std::int32_t last = TransformHierarchy::GetLastDescendantIndex(hierarchy, node);
    const std::int32_t parent = hierarchy.parentIndices[node];
    TransformHierarchy::UnlinkRun(hierarchy, node, last);
    TransformHierarchy::FreeRun(hierarchy, node, last);
    TransformHierarchy::AdjustDeepChildCounts(hierarchy, parent, -count);
}

void DispatchTransformChanges(TransformHierarchy& hierarchy, std::int32_t node, std::int32_t mask)
{
    ASSERT(CurrentThread::IsMainThread(), "transform changes are dispatched on the main thread");
    const std::uint32_t count = hierarchy.deepChildCounts[node];
    // A leaf nobody listens to (each animated bone, mostly) has only its
    // pending bits to drop.
    if (count == 1 && !hierarchy.GetChangeInterest(node))
    {
        hierarchy.pendingChangeMasks[node] = 0;
        return;
    }
    hierarchy.pendingChangeMasks[node] |= static_cast<std::uint8_t>(mask & kPendingChangeBits);

    // Freed on every way out, also when a handler raises an exception.
    DispatchEntry stackEntries[kDispatchStackEntries];
    const TempBuffer heapEntries(count > kDispatchStackEntries
                                     ? LabelledAlloc(std::uint64_t(count) * sizeof(DispatchEntry), 16, kMemTempAlloc,
                                                     kAllocateOptionNone, __FILE__, __LINE__)
                                     : nullptr);
    DispatchEntry* entries = heapEntries.Get() != nullptr ? heapEntries.As<DispatchEntry>() : stackEntries;
    // Only when the memory manager could not serve the block (and reported
    // it) are receivers beyond the stack's room dropped.
    const std::uint32_t room = heapEntries.Get() != nullptr ? count : kDispatchStackEntries;

    // The arrays, held here: the bytes written below may alias anything, and
    // the hierarchy's pointers would be loaded again after each.
    std::uint8_t* const pending = hierarchy.pendingChangeMasks;
    const std::int32_t* const parents = hierarchy.parentIndices;
    Transform* const* const transforms = hierarchy.transforms;
    // A descendant's byte: its own bits, its parent's final ones and the
    // move every descendant takes part in.
    const auto inherit = [&](std::int32_t slot) {
        const std::uint8_t own = pending[slot];
        std::uint8_t value =
            static_cast<std::uint8_t>(own | pending[parents[slot]] | (kPositionChanged | kChangedThroughAncestor));
        if (own != 0)
            value = static_cast<std::uint8_t>(value & ~kChangedThroughAncestor);
        pending[slot] = value;
    };
    std::uint32_t receivers = 0;
    const auto collect = [&](std::int32_t slot) {
        if (hierarchy.GetChangeInterest(slot) && receivers < room)
            entries[receivers++] = DispatchEntry{transforms[slot], mask | pending[slot]};
    };

    // Parents come before their children in the sequence, so each parent's
    // byte is final when its children read it. A subtree in slot order (a
    // lone node, each body's root mostly, is in order by itself) needs no
    // links and is walked once, its bytes cleared after; otherwise the links
    // are walked twice, the second walk clearing each byte once read.
    if (count == 1 || TransformHierarchy::IsSubtreeInSlotOrder(hierarchy, node, count))
    {
        for (std::uint32_t k = 1; k < count; ++k)
            inherit(node + std::int32_t(k));
        // The receivers in slot order, a word of interest bits at a time.
        const std::uint32_t first = static_cast<std::uint32_t>(node);
        const std::uint32_t end = first + count;
        for (std::uint32_t word = first / 32; word * 32 < end; ++word)
        {
            std::uint32_t bits = hierarchy.changeInterest[word];
            if (word == first / 32)
                bits &= ~0u << (first % 32);
            if (end - word * 32 < 32)
                bits &= (1u << (end - word * 32)) - 1;
            for (; bits != 0 && receivers < room; bits &= bits - 1)
            {
                const std::uint32_t slot = word * 32 + static_cast<std::uint32_t>(__builtin_ctz(bits));
                entries[receivers++] = DispatchEntry{transforms[slot], mask | pending[slot]};
            }
        }
        std::memset(pending + node, 0, count);
    }
    else
    {
        std::int32_t slot = hierarchy.nextIndices[node];
        for (std::uint32_t k = 1; k < count; ++k, slot = hierarchy.nextIndices[slot])
            inherit(slot);
        slot = node;
        for (std::uint32_t k = 0; k < count; ++k, slot = hierarchy.nextIndices[slot])
        {
            collect(slot);
            pending[slot] = 0;
        }
    }

    // Handlers run once the whole subtree's bookkeeping is final; they may
    // change the hierarchy, so only the collected transforms are used.
    if (!IsBaseTransformGameObjectBridgeInUse())
    {
        TransformGameObjectBridge& bridge = GetTransformGameObjectBridge();
        for (std::uint32_t i = 0; i < receivers; ++i)
        {
            MessageData data = MessageData::FromInt(entries[i].mask);
            bridge.SendMessage(*entries[i].transform, kOnTransformChanged, data);
        }
        return;
    }

    // What the base bridge's SendMessage does, with the message's handlers
    // found once for the whole subtree.
    const MessageHandler& table = GetMessageHandlerTable();
    const int messageIndex = kOnTransformChanged.messageIndex;
    const MessageHandler::DeliveryRow delivery = table.GetDeliveryRow(messageIndex);
    const auto deliver = [&](std::uint32_t i) {
        MessageData data = MessageData::FromInt(entries[i].mask);
        Transform& transform = *entries[i].transform;
        if (GameObject* gameObject = transform.GetGameObjectPtr())
            DeliverToComponents(*gameObject, delivery, messageIndex, data);
        else
            table.HandleMessage(&transform, kOnTransformChanged, data);
    };
    // A delivery follows the transform to its game object, to its component
    // list and to each component, every load waiting on the one before, and
    // the receivers of a moved list are mostly out of cache: the links of
    // the receivers a few places ahead are asked for a stage at a time, so
    // that their loads overlap the deliveries before them.
    constexpr std::uint32_t kAhead = 4;
    std::uint32_t i = 0;
    for (; i + kAhead < receivers; ++i)
    {
        __builtin_prefetch(entries[i + 4].transform);
        // The game object's component list and its active state (which a
        // handler may ask) lie on up to two lines.
        if (const GameObject* gameObject = entries[i + 3].transform->GetGameObjectPtr())
        {
            __builtin_prefetch(gameObject);
            __builtin_prefetch(reinterpret_cast<const char*>(gameObject) + 64);
        }
        if (const GameObject* gameObject = entries[i + 2].transform->GetGameObjectPtr())
            __builtin_prefetch(gameObject->GetComponentContainerInternal().data());
        if (const GameObject* gameObject = entries[i + 1].transform->GetGameObjectPtr())
            PrefetchReceivingComponents(*gameObject, delivery);
        deliver(i);
    }
    for (; i < receivers; ++i)
        deliver(i);
}

namespace
{
#if defined(__SSE2__)
// OnlyQuietLeavesPending's test for the sixteen slots from first on (first
// + 16 at most the capacity): the bytes that are set, against the interest
// bits and the deep counts of those sixteen.
bool OnlyQuietLeavesPendingAt(const TransformHierarchy& hierarchy, std::uint32_t first)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hierarchy.pendingChangeMasks + first));
    const std::uint32_t set =
        ~std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) & 0xFFFFu;
    if (set == 0)
        return true;
    // The window's interest bits, from the next word too where it reaches
    // into it (that word exists then: the window ends inside the capacity).
    const std::uint32_t word = first / 32;
    const std::uint32_t shift = first % 32;
    std::uint64_t interest = hierarchy.changeInterest[word];
    if (shift > 16)
        interest |= std::uint64_t(hierarchy.changeInterest[word + 1]) << 32;
    if ((set & std::uint32_t(interest >> shift)) != 0)
        return false;
    // The sixteen leaf tests narrowed to bytes in slot order, one mask.
    const __m128i one = _mm_set1_epi32(1);
    const auto* counts = reinterpret_cast<const __m128i*>(hierarchy.deepChildCounts + first);
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(counts), one),
                                        _mm_cmpeq_epi32(_mm_loadu_si128(counts + 1), one));
    const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(counts + 2), one),
                                         _mm_cmpeq_epi32(_mm_loadu_si128(counts + 3), one));
    const std::uint32_t leaves = std::uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    return (set & ~leaves) == 0;
}
#endif

// Whether every pending node of the hierarchy (its free slots included, to
// be safe) is a leaf nobody listens to: the flush of the whole hierarchy
// (an animated character's, mostly) then only clears the bytes, in the
// order of the slots rather than of the sequence.
bool OnlyQuietLeavesPending(const TransformHierarchy& hierarchy)
{
    const std::uint32_t capacity = hierarchy.capacity;
#if defined(__SSE2__)
    // Sixteen slots at a time; the last window ends at the capacity and may
    // test some slots twice, which answers the same.
    if (capacity >= 16)
    {
        std::uint32_t slot = 0;
        for (; slot + 16 <= capacity; slot += 16)
            if (!OnlyQuietLeavesPendingAt(hierarchy, slot))
                return false;
        return slot == capacity || OnlyQuietLeavesPendingAt(hierarchy, capacity - 16);
    }
#endif
    const std::uint8_t* pending = hierarchy.pendingChangeMasks;
    // Eight slots at a time (the last ones padded with clear bytes): the
    // bytes that are set, against the eight interest bits, then the deep
    // counts of those only.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (std::uint32_t slot = 0; slot < capacity; slot += 8)
    {
        std::uint64_t word = 0;
        if (slot + 8 <= capacity)
            std::memcpy(&word, pending + slot, sizeof(word));
        else if (capacity >= 8)
        {
            // The last eight bytes, shifted down to the ones past slot.
            std::memcpy(&word, pending + capacity - 8, sizeof(word));
            word >>= 8 * (slot + 8 - capacity);
        }
        else
            for (std::uint32_t k = slot; k < capacity; ++k)
                word |= std::uint64_t(pending[k]) << (8 * (k - slot));
        if (word == 0)
            continue;
        const std::uint64_t highBits = (((word & kLow7) + kLow7) | word) & ~kLow7;
        std::uint32_t set = std::uint32_t(((highBits >> 7) * 0x0102040810204080ull) >> 56);
        const std::uint32_t interest = (hierarchy.changeInterest[slot / 32] >> (slot % 32)) & 0xFFu;
        if ((set & interest) != 0)
            return false;
#if defined(__SSE2__)
        if (slot + 8 <= capacity)
        {
            const __m128i one = _mm_set1_epi32(1);
            const auto* counts = reinterpret_cast<const __m128i*>(hierarchy.deepChildCounts + slot);
            const std::uint32_t leaves =
                std::uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(counts), one)))) |
                std::uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(counts + 1), one))))
                    << 4;
            if ((set & ~leaves) != 0)
                return false;
            continue;
        }
#endif
        for (; set != 0; set &= set - 1)
            if (hierarchy.deepChildCounts[slot + std::uint32_t(__builtin_ctz(set))] != 1)
                return false;
    }
    return true;
}
} // namespace

bool FlushOnlyClearsPending(const Transform& transform)
{
    const TransformAccess access = transform.GetTransformAccess();
    return access.hierarchy != nullptr && access.index == 0 && OnlyQuietLeavesPending(*access.hierarchy);
}

bool FlushPendingTransformChanges(Transform& transform)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return false;
    TransformHierarchy& hierarchy = *access.hierarchy;
    if (FlushOnlyClearsPending(transform))
    {
        std::memset(hierarchy.pendingChangeMasks, 0, hierarchy.capacity);
        return false;
    }
    const std::uint32_t total = hierarchy.deepChildCounts[access.index];
    std::uint32_t visited = 0;
    std::int32_t slot = access.index;
    bool sent = false;
    while (visited < total && slot != -1)
    {
        const std::uint8_t pending = hierarchy.pendingChangeMasks[slot];
        if (pending == 0)
        {
            slot = hierarchy.nextIndices[slot];
            ++visited;
            continue;
        }
        const std::uint32_t subtree = hierarchy.deepChildCounts[slot];
        // The dispatch of a leaf nobody listens to (each animated bone,
        // mostly) only drops its bits: done here, with no handler to have
        // changed the links the walk follows.
        if (subtree == 1 && !hierarchy.GetChangeInterest(slot))
        {
            hierarchy.pendingChangeMasks[slot] = 0;
            slot = hierarchy.nextIndices[slot];
            ++visited;
            continue;
        }
        const std::int32_t last = TransformHierarchy::GetLastDescendantIndex(hierarchy, slot);
        DispatchTransformChanges(hierarchy, slot, pending);
        sent = true;
        // A handler that restructured the tree leaves the rest pending for
        // the next flush rather than have this walk follow stale links.
        const TransformAccess now = transform.GetTransformAccess();
        if (now.hierarchy != access.hierarchy || now.index != access.index ||
            access.hierarchy->deepChildCounts[access.index] != total)
            return true;
        slot = hierarchy.nextIndices[last];
        visited += subtree;
    }
    return sent;
}
