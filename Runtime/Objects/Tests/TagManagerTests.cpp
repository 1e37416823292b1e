/*
 * Checks how the tag manager maps tags, layers and sorting layers between names and numbers, and
 * how it reads and writes them. StoredTagManager describes the stored data freely, and the
 * fixture's Load turns it into bytes and reads them into the global manager by one of three
 * routes. The tests then query names and numbers, so a route that disagrees with the others fails
 * the same expectations. Built-in names are present after a reset and after each load, with stored
 * names added on top. Repeated loads go into the same manager, which makes leftovers of an earlier
 * load visible.
 */
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/ClassList.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The prefix changes at the first user layer, so index 7 gives "Builtin Layer 7" and index 8 gives
// "User Layer 8". A field is found by this name in a type-tree read, so the spelling has to be
// exact.
std::string LayerFieldName(int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), index < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", index);
    return name;
}

// The manager's data as files store it, built field by field so that tests
// can write any stored contents, the old layout and missing fields.
struct StoredTagManager
{
    // The same type name as the manager itself has, so the stored tree describes the type that the
    // manager expects.
    static const char* GetTypeString() { return "TagManager"; }

    // Selects the layout: 1 stores each layer as a field of its own, other values store one list.
    int version = 2;
    // When false, version 2 data has no layers field at all, which differs from a list of empty
    // names. Version 1 ignores it.
    bool withLayers = true;
    // Version 1: how many of the layer fields are stored.
    int layerFieldCount = kLayerCount;
    std::vector<std::string> tags;
    // Version 2: the list; version 1: one field per layer.
    std::vector<std::string> layers = std::vector<std::string>(kLayerCount);
    std::vector<SortingLayerEntry> sortingLayers;

    // Serves for writing and for reading, depending on the transfer passed in. The order of tags,
    // layers and sorting layers must match the manager's, because a plain stream carries no names
    // by which to sort out fields in another order.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(tags, "tags", 0x800);
        if (version == 1)
        {
            for (int i = 0; i < layerFieldCount; ++i)
                transfer.Transfer(layers[static_cast<std::size_t>(i)], LayerFieldName(i).c_str());
        }
        else if (withLayers)
        {
            transfer.Transfer(layers, "layers", 0x800);
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

// The highest byte goes first, so 0x01020304 becomes 01 02 03 04 on a machine of either byte
// order. The shift is signed so that the loop can end by going below zero.
void PutBigEndian32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A string is its length, its characters and zeros up to a multiple of four. "Enemy" takes 4 + 5
// bytes and three zeros, 12 in total. The padding looks at the size of the whole buffer, which
// works because whatever was put in before also ended on a multiple of four.
void PutBigEndianString(Bytes& bytes, const std::string& text)
{
    PutBigEndian32(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// The version 2 layout as big-endian data stores it.
Bytes BigEndianBytes(const StoredTagManager& stored)
{
    // Built by hand because WriteToBytes isn't used for the swapped route. The version and
    // withLayers members are not consulted, so this suits data that has the layer list.
    Bytes bytes;
    PutBigEndian32(bytes, static_cast<std::uint32_t>(stored.tags.size()));
    for (const std::string& tag : stored.tags)
        PutBigEndianString(bytes, tag);
    PutBigEndian32(bytes, static_cast<std::uint32_t>(stored.layers.size()));
    for (const std::string& layer : stored.layers)
        PutBigEndianString(bytes, layer);
    PutBigEndian32(bytes, static_cast<std::uint32_t>(stored.sortingLayers.size()));
    for (const SortingLayerEntry& entry : stored.sortingLayers)
    {
        PutBigEndianString(bytes, entry.name.c_str());
        PutBigEndian32(bytes, entry.uniqueID);
    }
    return bytes;
}

// The stream kinds rely on the field order alone and differ in byte order. The type-tree kind
// matches fields by the stored description, which is why the tests use it for version 1 data and
// for missing fields.
enum class ReadKind
{
    Stream,
    Swapped,
    TypeTree,
};

const char* ReadKindName(ReadKind kind)
{
    switch (kind)
    {
    case ReadKind::Stream:
        return "stream read";
    case ReadKind::Swapped:
        return "byte-swapped read";
    case ReadKind::TypeTree:
        return "type-tree read";
    }
    // Reached just for a value outside the enumerators. The switch has no default, so a compiler
    // can still warn when a new kind lacks a case.
    return "";
}

// The tests that cover each route loop over this array. A new kind needs an entry here as well as
// a case in ReadKindName and in Load.
constexpr ReadKind kAllReadKinds[] = {ReadKind::Stream, ReadKind::Swapped, ReadKind::TypeTree};

class TagManagerTest : public testing::Test
{
protected:
    // The registry and the event manager come first and the classes are started and finished
    // before NewManager, because Produce creates the manager by its class ID. The manager is then
    // made the global one, which is what GetTagManager returns.
    void SetUp() override
    {
        CreateObjectRegistry();
        CreateEventManager();
        StartObjectModelClasses();
        FinishObjectModelClasses();
        m_Tags = NewManager();
        ASSERT_NE(m_Tags, nullptr);
        SetGlobalManager(ManagerContext::kTagManager, m_Tags);
    }
    void TearDown() override { StopObjectModel(); }

    // The new manager isn't made the global one, so tests can also use this for a second manager
    // to read into. The cast relies on the class ID passed to Produce.
    static TagManager* NewManager()
    {
        return static_cast<TagManager*>(Produce(TagManager::kClassID, 0, kMemManager, ObjectCreationMode::Default));
    }

    void Load(StoredTagManager& stored, ReadKind kind)
    {
        // Reads into the existing manager without a reset in between. The manager has to drop the
        // names of an earlier load by itself, which the tests that call this in a loop depend on.
        ReadResult result{};
        switch (kind)
        {
        case ReadKind::Stream:
            result = ReadFromBytes<StreamReadTransfer>(WriteToBytes(stored), *m_Tags);
            break;
        case ReadKind::Swapped:
            result = ReadFromBytes<StreamReadSwapTransfer>(BigEndianBytes(stored), *m_Tags);
            break;
        case ReadKind::TypeTree:
            // Takes the stored object and not its bytes, since this route needs the description of
            // the stored fields along with the data.
            result = SafeRead(stored, *m_Tags);
            break;
        }
        // A read past the end would mean that the reader and the stored layout disagree. Unread
        // bytes at the end are not noticed here.
        EXPECT_FALSE(result.outOfBounds);
    }

    TagManager* m_Tags = nullptr;
};

// Tests both directions of the lookup after a reset. An unknown name gives the undefined constant
// and an ID without a name gives an empty string, not null. The user names registered beforehand
// must be gone in both directions.
TEST_F(TagManagerTest, ResetLeavesTheBuiltInNames)
{
    EXPECT_EQ(GetTagManager(), m_Tags);
    EXPECT_STREQ(m_Tags->GetName(), "TagManager");
    EXPECT_EQ(m_Tags->GetClassID(), 78);

    // Some names first, so that the reset has something to drop.
    m_Tags->RegisterTag(20000, "Enemy");
    m_Tags->RegisterLayer(8, "Ground");
    {
        ScopedLogCapture log;
        m_Tags->Reset();
        EXPECT_TRUE(log.GetMessages().empty());
    }

    EXPECT_EQ(m_Tags->TagIDFromName("MainCamera"), 5u);
    EXPECT_EQ(m_Tags->TagIDFromName("Untagged"), 0u);
    EXPECT_EQ(m_Tags->TagIDFromName("Player"), 6u);
    EXPECT_EQ(m_Tags->TagIDFromName("GameController"), 7u);
    EXPECT_EQ(m_Tags->TagIDFromName("Enemy"), kUndefinedTag);
    EXPECT_EQ(m_Tags->TagIDFromName("No such tag"), kUndefinedTag);
    EXPECT_STREQ(m_Tags->TagNameFromID(4), "");
    EXPECT_STREQ(m_Tags->TagNameFromID(1), "Respawn");
    EXPECT_STREQ(m_Tags->TagNameFromID(20000), "");

    EXPECT_EQ(m_Tags->LayerFromName("Default"), 0);
    EXPECT_EQ(m_Tags->LayerFromName("Ignore Raycast"), 2);
    EXPECT_EQ(m_Tags->LayerFromName("UI"), 5);
    EXPECT_EQ(m_Tags->LayerFromName("Ground"), kUndefinedLayer);
    // Layer 3 has an empty name, yet the empty name finds no layer. A reset doesn't register empty
    // names, unlike loading a layer list.
    EXPECT_EQ(m_Tags->LayerFromName(""), kUndefinedLayer);
    EXPECT_STREQ(m_Tags->LayerName(4), "Water");
    EXPECT_STREQ(m_Tags->LayerName(3), "");
    EXPECT_STREQ(m_Tags->LayerName(8), "");

    ASSERT_EQ(m_Tags->GetSortingLayers().size(), 1u);
    EXPECT_STREQ(m_Tags->GetSortingLayers()[0].name.c_str(), "Default");
    EXPECT_EQ(m_Tags->GetSortingLayers()[0].uniqueID, 0u);
    EXPECT_EQ(m_Tags->GetDefaultSortingLayerIndex(), 0);
}

// 32 is the first index past the last layer, and 0xFFFFFFFF is what -1 becomes as an unsigned
// index. Each call logs one error and still returns a usable empty string.
TEST_F(TagManagerTest, LayerIndexesOutOfBoundsLogAndGiveEmptyNames)
{
    for (std::uint32_t index : {32u, 0xFFFFFFFFu})
    {
        ScopedLogCapture log;
        EXPECT_STREQ(m_Tags->LayerName(index), "") << index;
        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Layer index out of bounds");
        EXPECT_EQ(entries[0].type, LogType::Error);
    }
}

// A registration writes two maps, name to number and number to name, and each can be taken
// already. The first entry stays and the clash is logged as a plain message, not as an error.
TEST_F(TagManagerTest, FirstRegistrationWinsAndLaterOnesAreLogged)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and get the
        // manager as an argument.
        void (*registerName)(TagManager&);
        const char* message;
    };
    const Case cases[] = {
        {"tag name taken", [](TagManager& m) { m.RegisterTag(20000, "Player"); },
         "Default GameObject Tag: Player already registered"},
        {"tag id taken", [](TagManager& m) { m.RegisterTag(5, "Boss"); },
         "Default GameObject Tag for name: Boss already registered"},
        {"layer name taken", [](TagManager& m) { m.RegisterLayer(9, "Water"); },
         "Default GameObject BitMask: Water already registered"},
        {"layer slot taken", [](TagManager& m) { m.RegisterLayer(4, "Lava"); },
         "Default GameObject BitMask for name: Lava already registered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts each case from the built-in names, so that a clash comes from these and not from
        // the case before.
        m_Tags->Reset();
        ScopedLogCapture log;
        c.registerName(*m_Tags);
        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].type, LogType::Log);
    }

    // Each half of a registration is kept or refused on its own.
    m_Tags->Reset();
    {
        // The four messages were checked above, so here they are just kept out of the test output.
        ScopedLogCapture log;
        m_Tags->RegisterTag(20000, "Player");
        m_Tags->RegisterTag(5, "Boss");
        m_Tags->RegisterLayer(9, "Water");
        m_Tags->RegisterLayer(4, "Lava");
    }
    // Registering "Player" as 20000 leaves the name at 6 but gives the free ID 20000 the name.
    // Registering "Boss" as 5 works the other way round: the name finds 5, while 5 is still called
    // "MainCamera". Going from a name to a number and back can therefore end at a different name.
    EXPECT_EQ(m_Tags->TagIDFromName("Player"), 6u);
    EXPECT_STREQ(m_Tags->TagNameFromID(20000), "Player");
    EXPECT_EQ(m_Tags->TagIDFromName("Boss"), 5u);
    EXPECT_STREQ(m_Tags->TagNameFromID(5), "MainCamera");
    EXPECT_EQ(m_Tags->LayerFromName("Water"), 4);
    EXPECT_STREQ(m_Tags->LayerName(9), "Water");
    EXPECT_EQ(m_Tags->LayerFromName("Lava"), 4);
    EXPECT_STREQ(m_Tags->LayerName(4), "Water");
}

TEST_F(TagManagerTest, StoredTagsTakeUserIdsInEveryRead)
{
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        StoredTagManager stored;
        // IDs count up from 20000 over the names that are not empty: Enemy is 20000, the empty
        // entry is skipped without using a number, Pickup is 20001. Player uses up 20002 although
        // its name keeps pointing at 6.
        stored.tags = {"Enemy", "", "Pickup", "Player"};
        ScopedLogCapture log;
        Load(stored, kind);

        EXPECT_EQ(m_Tags->TagIDFromName("Enemy"), 20000u);
        EXPECT_EQ(m_Tags->TagIDFromName("Pickup"), 20001u);
        EXPECT_EQ(m_Tags->TagIDFromName(""), kUndefinedTag);
        // A stored "Player" keeps the built-in id for the name.
        EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Default GameObject Tag: Player already registered"});
        EXPECT_EQ(m_Tags->TagIDFromName("Player"), 6u);
        EXPECT_STREQ(m_Tags->TagNameFromID(20002), "Player");
        EXPECT_EQ(m_Tags->TagIDFromName("MainCamera"), 5u);
    }
}

TEST_F(TagManagerTest, StoredLayersNameOnlyUserLayersInEveryRead)
{
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        StoredTagManager stored;
        // Slots 0 and 4 lie below the first user layer, so these names must be ignored without a
        // message. Slots 8 and 31 are the first and the last that a stored name can fill.
        stored.layers[0] = "Ground";
        stored.layers[4] = "Lava";
        stored.layers[8] = "Enemies";
        stored.layers[31] = "Last";
        ScopedLogCapture log;
        Load(stored, kind);

        EXPECT_STREQ(m_Tags->LayerName(0), "Default");
        EXPECT_STREQ(m_Tags->LayerName(4), "Water");
        EXPECT_EQ(m_Tags->LayerFromName("Ground"), kUndefinedLayer);
        EXPECT_EQ(m_Tags->LayerFromName("Lava"), kUndefinedLayer);
        EXPECT_EQ(m_Tags->LayerFromName("Enemies"), 8);
        EXPECT_EQ(m_Tags->LayerFromName("Last"), 31);
        // The empty name goes to the first empty user layer, silently.
        EXPECT_EQ(m_Tags->LayerFromName(""), 9);
        EXPECT_TRUE(log.GetMessages().empty());
    }
}

// The length of the list comes from the data. With 3 entries it ends before the user layers, with
// 9 it fills just layer 8, and with 40 the entries from 32 on are dropped. The built-in names stay
// the same in each case.
TEST_F(TagManagerTest, StoredLayerListsOfAnyLengthAreTaken)
{
    for (std::size_t count : {std::size_t(3), std::size_t(9), std::size_t(40)})
    {
        SCOPED_TRACE(count);
        StoredTagManager stored;
        stored.layers.assign(count, "");
        for (std::size_t i = 0; i < count; ++i)
            stored.layers[i] = "Layer " + std::to_string(i);
        Load(stored, ReadKind::Stream);
        EXPECT_EQ(m_Tags->LayerFromName("Layer 8"), count > 8 ? 8 : kUndefinedLayer);
        EXPECT_EQ(m_Tags->LayerFromName("Layer 31"), count > 31 ? 31 : kUndefinedLayer);
        EXPECT_EQ(m_Tags->LayerFromName("Layer 32"), kUndefinedLayer);
        EXPECT_STREQ(m_Tags->LayerName(1), "TransparentFX");
    }
}

// A layer's value is its position minus the position of the default layer. Back, Default and Front
// sit at 0, 1 and 2, which gives -1, 0 and 1, so layers listed before the default one are
// negative.
TEST_F(TagManagerTest, SortingLayerValuesCountFromDefaultInEveryRead)
{
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        StoredTagManager stored;
        stored.sortingLayers = {SortingLayerEntry("Back", 17), SortingLayerEntry("Default", 0),
                                SortingLayerEntry("Front", 42)};
        Load(stored, kind);

        EXPECT_EQ(m_Tags->GetDefaultSortingLayerIndex(), 1);
        EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(17), -1);
        EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(0), 0);
        EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(42), 1);
        EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(99), 0);
        // An unknown ID gives the value 0, the same as the default layer, so this check is needed
        // to tell them apart.
        EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(0));
        EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(42));
        EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(99));

        // Without a default layer one is put in front.
        stored.sortingLayers = {SortingLayerEntry("Sky", 5), SortingLayerEntry("Ground", 0x01020304)};
        // With the default layer put in front, Sky and Ground move to positions 1 and 2. The four
        // different bytes of 0x01020304 would show a wrong byte order in the swapped read.
        Load(stored, kind);
        ASSERT_EQ(m_Tags->GetSortingLayers().size(), 3u);
        EXPECT_STREQ(m_Tags->GetSortingLayers()[0].name.c_str(), "Default");
        EXPECT_EQ(m_Tags->GetDefaultSortingLayerIndex(), 0);
        EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(5), 1);
        EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(0x01020304), 2);
        // 17 came from the first load of this round and must not outlast the second.
        EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(17));
    }
}

// Writing collects the user tags without gaps and in ID order: 20000, 20001 and 30000 come out as
// three entries. The tag at 30001 is left out, so 30000 is the last ID that is stored.
TEST_F(TagManagerTest, WritingStoresUserTagsAllLayersAndSortingLayers)
{
    StoredTagManager stored;
    stored.tags = {"Enemy", "", "Pickup"};
    stored.layers[8] = "Enemies";
    stored.sortingLayers = {SortingLayerEntry("Back", 17), SortingLayerEntry("Default", 0)};
    Load(stored, ReadKind::Stream);
    m_Tags->RegisterTag(30000, "Edge");
    m_Tags->RegisterTag(30001, "Beyond");

    const Bytes bytes = WriteToBytes(*m_Tags);
    StoredTagManager written;
    // Emptied so that the number of layers checked below comes from the bytes and not from the
    // default of the structure.
    written.layers.clear();
    const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, written);
    EXPECT_FALSE(result.outOfBounds);
    // Ending exactly at the last byte shows that the manager wrote nothing beyond the three fields
    // read here.
    EXPECT_EQ(result.position, bytes.size());
    EXPECT_EQ(written.tags, (std::vector<std::string>{"Enemy", "Pickup", "Edge"}));
    ASSERT_EQ(written.layers.size(), std::size_t(kLayerCount));
    // Built-in layer names are written too, although a later read ignores them. This keeps each
    // name at the position of its layer.
    EXPECT_EQ(written.layers[0], "Default");
    EXPECT_EQ(written.layers[5], "UI");
    EXPECT_EQ(written.layers[8], "Enemies");
    ASSERT_EQ(written.sortingLayers.size(), 2u);
    EXPECT_STREQ(written.sortingLayers[0].name.c_str(), "Back");
    EXPECT_EQ(written.sortingLayers[0].uniqueID, 17u);

    // And the manager reads its own data back to the same state.
    TagManager* copy = NewManager();
    ReadFromBytes<StreamReadTransfer>(bytes, *copy);
    EXPECT_EQ(copy->TagIDFromName("Pickup"), 20001u);
    // Tags are stored without their IDs, so Edge comes back as 20002, its place in the list, and
    // not as 30000. A manager with gaps in its IDs doesn't survive a round trip unchanged.
    EXPECT_EQ(copy->TagIDFromName("Edge"), 20002u);
    EXPECT_EQ(copy->LayerFromName("Enemies"), 8);
    EXPECT_EQ(copy->GetSortingLayerValueFromUniqueID(17), -1);
}

// Walks the declared layout node by node, because stored data is matched against these names,
// types and their order. A renamed or reordered field would make the test fail even if the manager
// could still read its own output.
TEST_F(TagManagerTest, TypeTreeDeclaresTheVersion2Layout)
{
    TypeTree tree;
    BuildTree(*m_Tags, tree);
    EXPECT_STREQ(tree.Root().Type(), "TagManager");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);

    TypeTreeIterator tags = tree.Root().Children();
    ASSERT_FALSE(tags.IsNull());
    TypeTreeIterator layers = tags.Next();
    ASSERT_FALSE(layers.IsNull());
    TypeTreeIterator sorting = layers.Next();
    ASSERT_FALSE(sorting.IsNull());
    // Nothing may follow the sorting layers, so a new field has to be added here as well.
    EXPECT_TRUE(sorting.Next().IsNull());

    EXPECT_STREQ(tags.Name(), "tags");
    EXPECT_STREQ(layers.Name(), "layers");
    EXPECT_STREQ(sorting.Name(), "m_SortingLayers");
    for (const TypeTreeIterator& list : {tags, layers, sorting})
        EXPECT_STREQ(list.Type(), "vector");
    // The flag is set on the same two lists for which StoredTagManager passes it, and not on the
    // sorting layers.
    EXPECT_NE(tags.GetNode().m_MetaFlag & 0x800, 0u);
    EXPECT_NE(layers.GetNode().m_MetaFlag & 0x800, 0u);
    EXPECT_EQ(sorting.GetNode().m_MetaFlag & 0x800, 0u);
    // A vector node holds an array node, whose second child describes the element. The same path
    // leads to the sorting layer entry below.
    EXPECT_STREQ(tags.Children().Children().Next().Type(), "string");

    const TypeTreeIterator entry = sorting.Children().Children().Next();
    EXPECT_STREQ(entry.Type(), "SortingLayerEntry");
    EXPECT_STREQ(entry.Children().Name(), "name");
    EXPECT_STREQ(entry.Children().Type(), "string");
    EXPECT_STREQ(entry.Children().Next().Name(), "uniqueID");
    EXPECT_STREQ(entry.Children().Next().Type(), "unsigned int");

    // Data written by the manager reads back through its own tree.
    m_Tags->RegisterTag(20000, "Enemy");
    m_Tags->RegisterLayer(12, "Props");
    TagManager* copy = NewManager();
    const ReadResult result = SafeRead(*m_Tags, *copy);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(copy->TagIDFromName("Enemy"), 20000u);
    EXPECT_EQ(copy->LayerFromName("Props"), 12);
}

// Old data has one named field for each layer, which the type-tree read picks up by name. The
// results match those of a version 2 list: built-in slots are ignored, user slots are taken, and
// the empty name goes to layer 9, the first user layer left unnamed.
TEST_F(TagManagerTest, TypeTreeReadTakesVersion1LayerFields)
{
    StoredTagManager stored;
    stored.version = 1;
    stored.tags = {"Enemy"};
    stored.layers[0] = "Ground";
    stored.layers[8] = "Enemies";
    stored.layers[30] = "Props";
    ScopedLogCapture log;
    Load(stored, ReadKind::TypeTree);

    EXPECT_EQ(m_Tags->TagIDFromName("Enemy"), 20000u);
    EXPECT_STREQ(m_Tags->LayerName(0), "Default");
    EXPECT_EQ(m_Tags->LayerFromName("Ground"), kUndefinedLayer);
    EXPECT_EQ(m_Tags->LayerFromName("Enemies"), 8);
    EXPECT_EQ(m_Tags->LayerFromName("Props"), 30);
    EXPECT_EQ(m_Tags->LayerFromName(""), 9);
    // Data without sorting layers still has the default one.
    EXPECT_EQ(m_Tags->GetSortingLayers().size(), 1u);
    EXPECT_TRUE(log.GetMessages().empty());

    // Layer fields missing from the data register nothing.
    stored.layerFieldCount = 9;
    // With nine fields the data ends at layer 8, which has a name, so no empty user field is left
    // to register the empty name. Props from the previous load must be gone as well.
    Load(stored, ReadKind::TypeTree);
    EXPECT_EQ(m_Tags->LayerFromName("Enemies"), 8);
    EXPECT_EQ(m_Tags->LayerFromName("Props"), kUndefinedLayer);
    EXPECT_EQ(m_Tags->LayerFromName(""), kUndefinedLayer);
}

TEST_F(TagManagerTest, TypeTreeReadRegistersOnlyStoredFields)
{
    StoredTagManager stored;
    // Removes the field from the stored description too. The layers keep their built-in names, and
    // the sorting layers after the gap must still be read correctly.
    stored.withLayers = false;
    stored.sortingLayers = {SortingLayerEntry("Front", 42)};
    Load(stored, ReadKind::TypeTree);

    // No stored layers: not even the empty name is registered.
    EXPECT_EQ(m_Tags->LayerFromName(""), kUndefinedLayer);
    EXPECT_STREQ(m_Tags->LayerName(4), "Water");
    EXPECT_EQ(m_Tags->TagIDFromName("Respawn"), 1u);
    // The default layer is put in front of Front, so 42 sits at position 1 and has the value 1.
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(42), 1);
}
} // namespace
