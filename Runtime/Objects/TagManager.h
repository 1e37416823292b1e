#pragma once
// TagManager: the global manager (table slot 2) that names the numbers game
// objects store: 16-bit tag ids and layer indexes 0-31. It also keeps the
// ordered list of sorting layers that renderers and canvases draw by; a
// layer's sorting value is its position relative to the "Default" layer
// (unique id 0), so layers listed before it draw first with negative values.
//
// Built-in tags take ids 0-7, tags loaded from data take 20000 upward in
// stored order. Layers 0-7 are built-in and never renamed by data; layers
// 8-31 are the user's. The first registration of a name, id or layer slot
// wins; later ones are logged and ignored.
//
// Unknown names and ids answer kUndefinedTag / kUndefinedLayer or "" without
// a log; LayerName of an index of 32 or more logs an error.
//
// Main thread only; no locks. Filled from "globalgamemanagers", then read
// only.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <cstring>

constexpr std::uint32_t kUndefinedTag = 0xFFFFFFFFu;
constexpr int kUndefinedLayer = -1;
constexpr int kLayerCount = 32;
constexpr int kFirstUserLayer = 8;
constexpr std::uint32_t kFirstUserTag = 20000;
// Tags above this id are never written back.
constexpr std::uint32_t kLastUserTag = 30000;

// One sorting layer, in drawing order.
struct SortingLayerEntry
{
    static const char* GetTypeString() { return "SortingLayerEntry"; }

    // Declared so that the record is no aggregate: "{}" must run the
    // string's explicit default constructor.
    SortingLayerEntry() = default;
    SortingLayerEntry(const char* entryName, std::uint32_t entryUniqueID) : name(entryName), uniqueID(entryUniqueID) {}

    LabelledString name;
    std::uint32_t uniqueID = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

class TagManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(TagManager, GlobalGameManager, 78, "TagManager", false)
    // Class version 2: "tags" (user tags), "layers" (all 32 names),
    // "m_SortingLayers". Version 1 stored the layers as 32 fields
    // "Builtin Layer %d" / "User Layer %d"; the type-tree read accepts it.
    // Every read starts from Reset.
    ORVAN_DECLARE_SERIALIZE(TagManager)

public:
    // Only the built-in tags and layers, and the single "Default" sorting
    // layer.
    void Reset() override;

    void RegisterTag(std::uint32_t tagID, const char* name);
    // index must lie in 0..31; other indexes are refused (debug builds
    // assert).
    void RegisterLayer(std::uint32_t index, const char* name);

    std::uint32_t TagIDFromName(const char* name) const;
    // "" for an unknown id. Valid while the manager lives and the tag stays.
    const char* TagNameFromID(std::uint32_t tagID) const;
    int LayerFromName(const char* name) const;
    // "" (and an error) for an index of 32 or more.
    const char* LayerName(std::uint32_t index) const;

    // 0 for the default layer and for ids that name no layer.
    int GetSortingLayerValueFromUniqueID(std::uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(std::uint32_t uniqueID) const;

    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

protected:
    explicit TagManager(MemoryLabel label);
    ~TagManager() override;

private:
    // Finds entries by a plain C string without building a key string.
    struct NameLess
    {
        using is_transparent = void;
        bool operator()(const LabelledString& a, const LabelledString& b) const { return a < b; }
        bool operator()(const LabelledString& a, const char* b) const { return std::strcmp(a.c_str(), b) < 0; }
        bool operator()(const char* a, const LabelledString& b) const { return std::strcmp(a, b.c_str()) < 0; }
    };

    template <class TransferFunction>
    void ReadFields(TransferFunction& transfer);
    template <class TransferFunction>
    void WriteFields(TransferFunction& transfer);
    // Registers the stored user layers of list (entries 8 to count - 1).
    void RegisterStoredLayers(const dynamic_array<LabelledString>& list);
    void ClearNames();
    void LogAlreadyRegistered(const char* format, const char* name) const;

    LabelledMap<LabelledString, std::uint32_t, kMemManager, NameLess> m_TagNameToID;
    LabelledMap<std::uint32_t, LabelledString, kMemManager> m_TagIDToName;
    LabelledMap<LabelledString, std::uint32_t, kMemManager, NameLess> m_LayerNameToIndex;
    LabelledString m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};

// Slot 2 of the global manager table; null before the managers are loaded.
TagManager* GetTagManager();

// Enters TagManager into the class registration table (class id 78) unless
// a class is registered under that id already.
void RegisterTagManagerClass();
