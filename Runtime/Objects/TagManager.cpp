/*
 * Maps tag names to ids and layer names to indexes in both directions, and keeps the sorting
 * layers in order. Reset rebuilds the built-in state, and a read starts there and adds the stored
 * names through RegisterTag and RegisterLayer, so built-in entries win a clash with stored ones.
 * The name maps and the slot array must be cleared together, and the index of the default sorting
 * layer must be found again whenever that list changes.
 */
#include "Runtime/Objects/TagManager.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>

namespace
{
// One row of the built-in tables; id is a tag id in one and a layer index in the other.
struct BuiltinName
{
    std::uint32_t id;
    const char* name;
};

// Registration order matters only for which of two clashing entries wins;
// "Player" goes last as it always has.
constexpr BuiltinName kBuiltinTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"},
    {6, "Player"},
};

// Slots 3, 6 and 7 have no row, so their names stay empty. Stored data cannot fill them either,
// because RegisterStoredLayers starts at slot 8.
constexpr BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

constexpr const char kDefaultSortingLayerName[] = "Default";
// Marks "tags" and "layers" in type trees.
constexpr TransferMetaFlags kNameListMetaFlag = 0x800;

// Whether the stored data of the current record has a field of that name:
// the type-tree read leaves absent fields untouched, which for a list that
// starts non-empty cannot be told from stored contents.
bool IsFieldStored(const TypeTreeReadTransfer& transfer, const char* name)
{
    // Looks at the direct children of the current node only; a field of that name nested deeper
    // does not count.
    const TypeTreeIterator node = transfer.GetCurrentStoredNode();
    if (node.IsNull())
        return false;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return true;
    }
    return false;
}
} // namespace

TagManager::TagManager(MemoryLabel label) : GlobalGameManager(label), m_SortingLayers(kMemManager)
{
    // During construction this virtual call runs TagManager's own Reset, so a new manager already
    // knows the built-in names before any read.
    Reset();
}

TagManager::~TagManager()
{
    ClearNames();
    m_SortingLayers.clear();
}

void TagManager::ClearNames()
{
    m_TagNameToID.clear();
    m_TagIDToName.clear();
    m_LayerNameToIndex.clear();
    // RegisterLayer takes a non-empty slot as occupied, so a name left here would block the next
    // registration of that index.
    for (LabelledString& name : m_LayerNames)
        name.clear();
}

void TagManager::Reset()
{
    GlobalGameManager::Reset();
    ClearNames();
    m_SortingLayers.clear();
    // The list always holds an entry with unique id 0; here it is the first one, which makes the
    // default index 0.
    m_SortingLayers.push_back(SortingLayerEntry(kDefaultSortingLayerName, 0));
    m_DefaultSortingLayerIndex = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.id, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.id, layer.name);
}

void TagManager::LogAlreadyRegistered(const char* format, const char* name) const
{
    const std::string message = Format(format, name);
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeLog, GetInstanceID());
}

void TagManager::RegisterTag(std::uint32_t tagID, const char* name)
{
    if (name == nullptr)
        name = "";
    // The two maps are filled independently, so a clash in one still adds to the other.
    // Registering "Player" as 20000 leaves TagIDFromName("Player") at 6, while
    // TagNameFromID(20000) answers "Player".
    if (!m_TagNameToID.emplace(LabelledString(name), tagID).second && name[0] != '\0')
        LogAlreadyRegistered("Default GameObject Tag: %s already registered", name);
    if (!m_TagIDToName.emplace(tagID, LabelledString(name)).second)
        LogAlreadyRegistered("Default GameObject Tag for name: %s already registered", name);
}

void TagManager::RegisterLayer(std::uint32_t index, const char* name)
{
    ASSERT(index < static_cast<std::uint32_t>(kLayerCount), "TagManager: layer index out of range");
    if (index >= static_cast<std::uint32_t>(kLayerCount))
        return;
    if (name == nullptr)
        name = "";
    // Unnamed user layers all register the empty name, so clashes on it are expected and not
    // logged. A stored "Water" in slot 9 is logged: the name still resolves to 4, but slot 9 shows
    // "Water" as well.
    if (!m_LayerNameToIndex.emplace(LabelledString(name), index).second && name[0] != '\0')
        LogAlreadyRegistered("Default GameObject BitMask: %s already registered", name);
    LabelledString& slot = m_LayerNames[index];
    if (slot.empty())
        slot = name;
    else
        LogAlreadyRegistered("Default GameObject BitMask for name: %s already registered", name);
}

std::uint32_t TagManager::TagIDFromName(const char* name) const
{
    // Null is looked up as the empty name, because NameLess passes the pointer to strcmp, which
    // needs a real string.
    const auto it = m_TagNameToID.find(name != nullptr ? name : "");
    return it != m_TagNameToID.end() ? it->second : kUndefinedTag;
}

const char* TagManager::TagNameFromID(std::uint32_t tagID) const
{
    const auto it = m_TagIDToName.find(tagID);
    return it != m_TagIDToName.end() ? it->second.c_str() : "";
}

int TagManager::LayerFromName(const char* name) const
{
    const auto it = m_LayerNameToIndex.find(name != nullptr ? name : "");
    return it != m_LayerNameToIndex.end() ? static_cast<int>(it->second) : kUndefinedLayer;
}

const char* TagManager::LayerName(std::uint32_t index) const
{
    if (index >= static_cast<std::uint32_t>(kLayerCount))
    {
        ReportLogEntry("Layer index out of bounds", 0, "", 0, kLogModeError, GetInstanceID());
        return "";
    }
    return m_LayerNames[index].c_str();
}

int TagManager::GetSortingLayerValueFromUniqueID(std::uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (std::size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // With unique ids {5, 0, 9} in list order the default index is 1, so id 5 gives 0 - 1 = -1
        // and id 9 gives 2 - 1 = 1.
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(std::uint32_t uniqueID) const
{
    // Agrees with GetSortingLayerValueFromUniqueID, which also answers for id 0 without a search.
    // For other ids this call tells an unknown layer from one whose value is really 0.
    if (uniqueID == 0)
        return true;
    return std::any_of(m_SortingLayers.begin(), m_SortingLayers.end(),
                       [uniqueID](const SortingLayerEntry& entry) { return entry.uniqueID == uniqueID; });
}

void TagManager::RegisterStoredLayers(const dynamic_array<LabelledString>& list)
{
    // Stored names of the built-in layers are never taken.
    const std::size_t count = std::min<std::size_t>(list.size(), kLayerCount);
    // A list shorter than 32 entries leaves the remaining slots as they were.
    for (std::size_t i = kFirstUserLayer; i < count; ++i)
        RegisterLayer(static_cast<std::uint32_t>(i), list[i].c_str());
}

template <class TransferFunction>
void TagManager::ReadFields(TransferFunction& transfer)
{
    // Must come first: since the first registration wins, names from an earlier load would
    // otherwise beat the ones about to be read.
    Reset();

    dynamic_array<LabelledString> tags(kMemTempAlloc);
    transfer.Transfer(tags, "tags", kNameListMetaFlag);
    // Empty entries take no id. A type-tree read without the field leaves
    // the list empty, which registers nothing.
    std::uint32_t nextTagID = kFirstUserTag;
    // Stored {"A", "", "B"} gives A 20000 and B 20001. The id is used up even when the name
    // clashes with a registered one.
    for (const LabelledString& tag : tags)
    {
        if (!tag.empty())
            RegisterTag(nextTagID++, tag.c_str());
    }

    dynamic_array<LabelledString> layers(kMemTempAlloc);
    // Gives the list its 32 elements up front, since the version 1 branch indexes layers[i]
    // directly.
    layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        if (transfer.IsVersion(1))
        {
            char fieldName[32];
            for (int i = 0; i < kLayerCount; ++i)
            {
                std::snprintf(fieldName, sizeof(fieldName), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d",
                              i);
                const bool stored = IsFieldStored(transfer, fieldName);
                LabelledString& name = layers[static_cast<std::size_t>(i)];
                transfer.Transfer(name, fieldName);
                // Built-in fields are read but not registered, and a missing user field registers
                // nothing, not even an empty name.
                if (stored && i >= kFirstUserLayer)
                    RegisterLayer(static_cast<std::uint32_t>(i), name.c_str());
            }
        }
        else if (IsFieldStored(transfer, "layers"))
        {
            transfer.Transfer(layers, "layers", kNameListMetaFlag);
            RegisterStoredLayers(layers);
        }
    }
    else
    {
        transfer.Transfer(layers, "layers", kNameListMetaFlag);
        RegisterStoredLayers(layers);
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    const auto isDefault = [](const SortingLayerEntry& entry) { return entry.uniqueID == 0; };
    if (std::none_of(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault))
    {
        // Putting the missing default in front gives the stored layers values from 1 upward and
        // keeps their order.
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry(kDefaultSortingLayerName, 0));
    }
    // The insertion above guarantees a match, so the index is in range; of several entries with id
    // 0 the first counts.
    m_DefaultSortingLayerIndex = static_cast<int>(
        std::find_if(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault) - m_SortingLayers.begin());
}

template <class TransferFunction>
void TagManager::WriteFields(TransferFunction& transfer)
{
    // Built-in tags are not stored: every read registers them anew.
    dynamic_array<LabelledString> tags(kMemTempAlloc);
    // The map iterates by id, so tags are stored in id order. Gaps are not kept: ids 20000 and
    // 20002 come back as 20000 and 20001.
    for (auto it = m_TagIDToName.lower_bound(kFirstUserTag); it != m_TagIDToName.end() && it->first <= kLastUserTag;
         ++it)
        tags.push_back(it->second);
    transfer.Transfer(tags, "tags", kNameListMetaFlag);

    dynamic_array<LabelledString> layers(kMemTempAlloc);
    // All 32 names go out so that an entry's position is its layer index; a read skips the first
    // eight.
    layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers", kNameListMetaFlag);

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsReading)
        ReadFields(transfer);
    else if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        WriteFields(transfer);
    // The reference remap visits nothing: the manager holds no references.
}

ORVAN_IMPLEMENT_SERIALIZE(TagManager)
// Also reachable directly, for the records that embed or copy the manager.
template void TagManager::Transfer(StreamWriteTransfer&);
template void TagManager::Transfer(StreamReadTransfer&);
template void TagManager::Transfer(ReferenceRemapTransfer&);
template void TagManager::Transfer(TypeTreeBuildTransfer&);
template void TagManager::Transfer(StreamReadSwapTransfer&);
template void TagManager::Transfer(TypeTreeReadTransfer&);

TagManager* GetTagManager()
{
    // The cast is unchecked, so this slot must hold a TagManager or null; null stays null.
    return static_cast<TagManager*>(GetGlobalManager(ManagerContext::kTagManager));
}

void RegisterTagManagerClass()
{
    RegisterEngineClassCallbacks(TagManager::kClassID, &ObjectClass<TagManager>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
