/*
 * Drives GIDataStore through the life of its records: chunks written to a temporary folder are
 * loaded by hash, listed as newly loaded, moved to the selected set by a commit, and finally
 * pruned or unloaded. Files are deleted on purpose to see which failures discard a whole record
 * and which leave a partial one. The sorted hash sets that carry these selections are tested on
 * their own first, since pruning takes one as its list of what to keep.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Tests/Support/GIDataWriter.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
using namespace GIDataWriter;

class GIDataStoreTest : public GIDataFolderTest
{
protected:
    bool LoadAll(GIDataStore& store, const Hash128& hash)
    {
        // Loading stops at the first failure, with the core last. The core load also needs the
        // texture chunk.
        return store.LoadSystemInputWorkspace(m_Folder.Path(), hash) && store.LoadSystemVisibility(m_Folder.Path(), hash) &&
               store.LoadSystemMaterialData(m_Folder.Path(), hash) && store.LoadSystemCore(m_Folder.Path(), hash);
    }
    void RemoveChunk(const Hash128& hash, const char* extension)
    {
        std::remove((m_Folder.Path() + "/" + GetGIFileRelativeName(hash, extension)).c_str());
    }
};

TEST(Hash128SortedSetTest, SortsLazilyDropsDuplicatesAndHashesContent)
{
    Hash128SortedSet a, b;
    // The keys arrive unsorted with 1 given twice, and must come out as 1, 2, 3.
    for (std::uint8_t key : {3, 1, 2, 1})
        a.Add(MakeHash(key));
    for (std::uint8_t key : {2, 3, 1})
        b.Add(MakeHash(key));
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a.Elements()[0], MakeHash(1));
    // Insertion order and duplicates don't affect the hash, so two sets with equal contents
    // compare equal by it. No earlier call has asked b for its elements, so hashing has to put
    // them in order itself.
    EXPECT_EQ(a.GetContentHash(), b.GetContentHash());
    EXPECT_TRUE(a.Contains(MakeHash(2)));
    EXPECT_TRUE(a.Remove(MakeHash(1)));
    EXPECT_NE(a.GetContentHash(), b.GetContentHash());
    EXPECT_FALSE(a.Contains(MakeHash(1)));
    // An empty set hashes to the default Hash128.
    EXPECT_EQ(Hash128SortedSet().GetContentHash(), Hash128());

    struct WithPayload
    {
        Hash128 key;
        int payload;
    };
    SortedHash128Set<WithPayload> payloads;
    payloads.Add({MakeHash(2), 20});
    payloads.Add({MakeHash(1), 10});
    EXPECT_EQ(payloads.Find(MakeHash(2))->payload, 20);
    Hash128SortedSet keys;
    keys.Add(MakeHash(1));
    keys.Add(MakeHash(2));
    // Only the keys enter the hash: elements with payloads 10 and 20 match a plain set of the same
    // two keys.
    EXPECT_EQ(payloads.GetContentHash(), keys.GetContentHash());
}

TEST_F(GIDataStoreTest, LoadsCommitAndKeepOnlyTheWanted)
{
    GIDataStore store;
    const Hash128 first = MakeHash(0x10), second = MakeHash(0x20);
    ASSERT_TRUE(WriteSystem(m_Folder.Path(), first, FloorAndWall()));
    ASSERT_TRUE(WriteSystem(m_Folder.Path(), second, FloorAndWall()));
    ASSERT_TRUE(LoadAll(store, first));
    ASSERT_TRUE(LoadAll(store, second));
    // Four chunks were loaded for each system, yet each system is listed once.
    EXPECT_EQ(store.GetNewlyLoadedSystems().Size(), 2u);
    store.CommitNewlyLoaded();
    EXPECT_TRUE(store.GetNewlyLoadedSystems().IsEmpty());
    EXPECT_EQ(store.GetSelectedSystems().Size(), 2u);

    Hash128SortedSet same;
    same.Add(second);
    same.Add(first);
    // The set was filled in the opposite order to the loads, but it names both systems, so nothing
    // may be dropped.
    store.KeepOnlySystems(same);
    EXPECT_EQ(store.GetSystemCount(), 2u);
    Hash128SortedSet onlyFirst;
    onlyFirst.Add(first);
    store.KeepOnlySystems(onlyFirst);
    EXPECT_EQ(store.FindRadiosityData(second), nullptr);
    ASSERT_NE(store.FindRadiosityData(first), nullptr);
    store.KeepOnlySystems(Hash128SortedSet());
    EXPECT_EQ(store.GetSystemCount(), 0u);
    // Pruning also takes the dropped systems out of the selected set, so no selected hash is left
    // without data.
    EXPECT_TRUE(store.GetSelectedSystems().IsEmpty());

    const Hash128 probes = MakeHash(0x30);
    ASSERT_TRUE(WriteProbeSet(m_Folder.Path(), probes, FloorAndWall(), GIKit::Guid{}, {{0, 1, 0}}));
    ASSERT_TRUE(store.LoadProbeSet(m_Folder.Path(), probes));
    store.CommitNewlyLoaded();
    ASSERT_NE(store.FindProbeSetData(probes), nullptr);
    store.KeepOnlyProbeSets(Hash128SortedSet());
    EXPECT_EQ(store.FindProbeSetData(probes), nullptr);
}

TEST_F(GIDataStoreTest, FailedChunksKeepOrDropWhatTheyShould)
{
    GIDataStore store;
    ScopedLogCapture log;
    const Hash128 noTexture = MakeHash(0x40);
    ASSERT_TRUE(WriteSystem(m_Folder.Path(), noTexture, FloorAndWall()));
    RemoveChunk(noTexture, "rgb");
    EXPECT_TRUE(store.LoadSystemInputWorkspace(m_Folder.Path(), noTexture));
    // The core file is there but its texture isn't. The failure discards the whole record,
    // including the input workspace loaded just before, and takes the hash off the newly loaded
    // list.
    EXPECT_FALSE(store.LoadSystemCore(m_Folder.Path(), noTexture));
    EXPECT_EQ(store.FindRadiosityData(noTexture), nullptr);
    EXPECT_TRUE(store.GetNewlyLoadedSystems().IsEmpty());

    const Hash128 noWorkspace = MakeHash(0x50);
    ASSERT_TRUE(WriteSystem(m_Folder.Path(), noWorkspace, FloorAndWall()));
    RemoveChunk(noWorkspace, "iws.neo");
    EXPECT_FALSE(store.LoadSystemInputWorkspace(m_Folder.Path(), noWorkspace));
    // A missing input workspace doesn't block the other chunks, so the record is still built from
    // material data and core. It can be found before any commit.
    EXPECT_TRUE(store.LoadSystemMaterialData(m_Folder.Path(), noWorkspace));
    EXPECT_TRUE(store.LoadSystemCore(m_Folder.Path(), noWorkspace));
    RadiosityData* data = store.FindRadiosityData(noWorkspace);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->systemCore, nullptr);
    EXPECT_NE(data->materialData, nullptr);
    EXPECT_EQ(data->GetAlbedoBuffer(), nullptr);  // no workspace, no derived buffers

    const Hash128 noPositions = MakeHash(0x60);
    ASSERT_TRUE(WriteProbeSet(m_Folder.Path(), noPositions, FloorAndWall(), GIKit::Guid{}, {{0, 1, 0}}));
    RemoveChunk(noPositions, "pos");
    // A probe set needs both its core and its positions; with one missing, nothing is kept.
    EXPECT_FALSE(store.LoadProbeSet(m_Folder.Path(), noPositions));
    EXPECT_EQ(store.FindProbeSetData(noPositions), nullptr);
    EXPECT_TRUE(store.GetNewlyLoadedProbeSets().IsEmpty());
}

TEST_F(GIDataStoreTest, DerivedBuffersAreMadeOnce)
{
    GIDataStore store;
    const Hash128 hash = MakeHash(0x70);
    ASSERT_TRUE(WriteSystem(m_Folder.Path(), hash, FloorAndWall()));
    ASSERT_TRUE(LoadAll(store, hash));
    RadiosityData* data = store.FindRadiosityData(hash);
    ASSERT_NE(data, nullptr);
    // The raw getter only reports what exists. The texture appears once GetAlbedoBuffer has been
    // called, so the order of these calls matters.
    EXPECT_EQ(data->GetAlbedoTextureDataRaw(), nullptr);
    GIKit::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    ASSERT_NE(albedo, nullptr);
    std::uint8_t* texture = data->GetAlbedoTextureDataRaw();
    ASSERT_NE(texture, nullptr);
    // Nothing has written to the texture yet, so a zero here means its memory was cleared when it
    // was made.
    EXPECT_EQ(texture[7], 0);
    // Repeated calls must return the same pointers, since callers may still hold the earlier ones.
    EXPECT_EQ(data->GetAlbedoBuffer(), albedo);
    EXPECT_EQ(data->GetAlbedoTextureData(), texture);
    EXPECT_NE(data->GetEmissiveBuffer(), nullptr);
    EXPECT_NE(data->GetDynamicMaterialWorkspace(), nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(data->GetTextureSize(width, height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    // The record behind data, albedo and texture leaves the store here, so those pointers aren't
    // used again.
    store.UnloadSystem(hash);
    EXPECT_EQ(store.FindRadiosityData(hash), nullptr);
}
}  // namespace
