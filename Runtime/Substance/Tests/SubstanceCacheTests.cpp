// The procedural output cache: computed outputs kept in the asset cache and
// read back by a later material of the same hash instead of the kit.

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Substance/SubstanceOutputCache.h"
#include "Runtime/Substance/Tests/SubstanceTestWorld.h"

#include <filesystem>
#include <fstream>

namespace
{
// The time the cache sees, moved by hand so that a recorded time can be compared exactly. It
// outlives a single test, so SetUp puts it back to 1000.
std::int64_t s_Now = 1000;
std::int64_t FakeClock()
{
    return s_Now;
}

// Runs each test against a cache below its own temporary home folder, with the service started.
// The playing flag, clock, home folder and current cache are global, so TearDown has to put each
// of them back for the tests that follow.
class SubstanceCacheTest : public SubstanceTest
{
protected:
    void SetUp() override
    {
        SubstanceTest::SetUp();
        m_WasPlaying = IsPlaying();
        SetIsPlaying(true);
        SetCacheClock(&FakeClock);
        s_Now = 1000;
        // The home folder is switched before the cache is opened, and the cache is opened before
        // the service starts, so that no work of the service can reach the cache of an earlier
        // test.
        FoundationSetHomeDirectory(m_Temp.Path());
        OpenCache(kCacheUnlimitedBytes);
        m_System->Start();
    }
    void TearDown() override
    {
        // The service stops first, so nothing is still reading or writing the cache while the home
        // folder changes. The cache is then opened again, so the manager doesn't keep pointing
        // into this test's folder.
        m_System->Stop();
        FoundationSetHomeDirectory("");
        OpenCache(kCacheUnlimitedBytes);
        SubstanceTest::TearDown();
        SetCacheClock(nullptr);
        SetIsPlaying(m_WasPlaying);
    }

    static void OpenCache(std::int64_t maximumBytes)
    {
        GetCachingManager().SetCurrentCache(kSharedCacheName, maximumBytes);
        // Waiting for the index makes the cache ready on return. Without it a test could ask for
        // an entry while the index is still being read.
        GetCachingManager().GetCurrentCache().WaitForIndex();
    }

    // A material that generates only when asked, keyed by one hash.
    ProceduralMaterial* CachedMaterial(const char* name)
    {
        ProceduralMaterial* material = MakeMaterial(name, ProceduralLoadingBehavior::LoadNothingCached);
        // The hash has to be set before the rebuild, which looks the entry up by it. Every
        // material made here gets the same bytes, so a second one finds what the first one stored.
        material->GetSubstanceData().m_Hash.bytes[0] = 1;
        material->GetSubstanceData().m_Hash.bytes[1] = 255;
        material->RebuildTextures();
        m_System->WaitForAll();
        return material;
    }

    std::string EntryFolder() const
    {
        // Has to match the bytes set in CachedMaterial. The fourteen not listed are zero.
        std::uint8_t hash[16] = {1, 255};
        return GetCachingManager().GetCurrentCache().GetEntryFolder(SubstanceCacheEntryName(hash), false);
    }

    FilesTests::TempDirectory m_Temp;
    bool m_WasPlaying = true;
};
} // namespace

TEST_F(SubstanceCacheTest, AllOutputsCachedSkipTheKitAndRenewTheEntry)
{
    ProceduralMaterial* first = CachedMaterial("First");
    ASSERT_EQ(m_System->GetKitComputeCount(), 1);
    EXPECT_TRUE(first->GetSubstanceData().HasFlag(kSubstanceOutputsCached));
    const std::string folder = EntryFolder();
    // The name strings the hash bytes together in decimal without padding: 1, 255 and 0 give
    // 12550. Searching backwards from position 0 makes this a test of the prefix.
    EXPECT_EQ(SubstanceCacheEntryName(first->GetSubstanceData().m_Hash.bytes).rfind("12550", 0), 0u);
    EXPECT_TRUE(IsFileCreated((folder + "/100.cache").c_str()));
    EXPECT_TRUE(IsFileCreated((folder + "/101.cache").c_str()));

    // Moved on so that a renewed entry, stamped 5000, can be told from one that kept its first
    // time of 1000.
    s_Now = 5000;
    ProceduralMaterial* later = CachedMaterial("Later");
    EXPECT_EQ(m_System->GetKitComputeCount(), 1) << "read from the cache";
    EXPECT_EQ(later->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadGenerated);
    EXPECT_EQ(later->GetOutputTexture(1)->GetUploadedParameters().width, 4);
    std::int64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(Cache::ReadInfoFile(folder, &time, &names));
    EXPECT_EQ(time, 5000);
    EXPECT_EQ(names.size(), 2u);
    // Outputs taken from the cache have to clear the dirty flags just as a computation would,
    // though the kit never ran for this material.
    for (const SubstanceInput& input : later->GetSubstanceData().m_Inputs)
        EXPECT_EQ(input.flags & kSubstanceInputDirty, 0u) << input.name;
}

TEST_F(SubstanceCacheTest, AFileCutShortIsDeletedAndOnlyItsOutputComputedAgain)
{
    CachedMaterial("First");
    const std::string folder = EntryFolder();
    const std::string shortened = folder + "/101.cache";
    // Three bytes off the end leave the header intact, so the damage shows only when the stated
    // size is compared with what is there.
    std::filesystem::resize_file(shortened, std::filesystem::file_size(shortened) - 3);
    const auto keptTime = std::filesystem::last_write_time(folder + "/100.cache");

    ProceduralMaterial* later = CachedMaterial("Later");
    // The count runs over both materials: one run for the first, one more for the missing output.
    EXPECT_EQ(m_System->GetKitComputeCount(), 2);
    EXPECT_EQ(later->GetOutputTexture(1)->GetUploadState(), kSubstanceUploadGenerated);
    // Written again whole; the other one left alone.
    std::map<std::int32_t, SubstanceOutputImage> images;
    ProceduralOutputDesc output = later->GetSubstanceData().m_Outputs[1];
    EXPECT_TRUE(ReadCacheFile(shortened, output, images));
    // ReadCacheFile allocates the pixels and hands them to the caller, who has to free each image
    // in the map.
    for (auto& [id, image] : images)
        SubstanceSystem::FreeImage(image);
    EXPECT_EQ(std::filesystem::last_write_time(folder + "/100.cache"), keptTime);
}

TEST_F(SubstanceCacheTest, ChangedInputsBypassTheCache)
{
    ProceduralMaterial* material = CachedMaterial("First");
    const float value[4] = {4, 0, 0, 0};
    // The hash isn't changed with the input, so the entry still matches by name but holds outputs
    // of the old value. The changed flag is what keeps the material from reading or writing it.
    material->SetInputByName("cells", value);
    EXPECT_TRUE(material->GetSubstanceData().HasFlag(kSubstanceInputsChanged));
    // With the entry gone, a file found there at the end could only have been written by this
    // rebuild.
    std::filesystem::remove_all(EntryFolder());
    material->RebuildTextures();
    m_System->WaitForAll();
    EXPECT_EQ(m_System->GetKitComputeCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(EntryFolder() + "/100.cache")) << "nothing written";
}

TEST_F(SubstanceCacheTest, ACacheRefusingRoomLogsNothing)
{
    // Replaces the unlimited cache from SetUp. No output file fits in 8 bytes, as the header alone
    // is longer, so the outputs must still reach their textures without the cached flag and
    // without a message.
    OpenCache(8);
    ScopedLogCapture capture;
    ProceduralMaterial* material = CachedMaterial("First");
    EXPECT_EQ(material->GetOutputTexture(0)->GetUploadState(), kSubstanceUploadGenerated);
    EXPECT_FALSE(material->GetSubstanceData().HasFlag(kSubstanceOutputsCached));
    EXPECT_TRUE(capture.GetMessages().empty());
}

TEST_F(SubstanceCacheTest, OnlyWholeFilesOfTheirStatedChainAreRead)
{
    CachedMaterial("First");
    const std::string path = EntryFolder() + "/100.cache";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), kSubstanceCacheHeaderBytes);
    // Returns the good file with a single byte replaced, so each case below departs from it in one
    // field.
    auto patched = [&](std::size_t offset, std::uint8_t value) {
        std::vector<std::uint8_t> copy = whole;
        copy[offset] = value;
        return copy;
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool read;
    };
    // Offsets 4 and 5 are the low and high byte of the width. Writing 8 to the first turns 4 into
    // 8, and 0x40 to the second turns 4 into 0x4004, or 16388. The last two cases keep the header
    // as it is but lose one byte of the data, or all of it.
    const Case kCases[] = {
        {"whole", whole, true},
        {"magic", patched(0, 0), false},
        // The stated chain no longer matches the stored size.
        {"width", patched(4, 8), false},
        // Sides beyond the kit's, which would size a large buffer.
        {"huge side", patched(5, 0x40), false},
        {"mip count", patched(10, 2), false},
        {"format", patched(8, 3), false},
        {"uncompressed size", patched(16, whole[16] + 1), false},
        {"cut short", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), false},
        {"header only", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20), false},
    };
    for (const Case& c : kCases)
    {
        SubstanceOutputImage image;
        EXPECT_EQ(DecodeCacheFile(c.bytes.data(), c.bytes.size(), image), c.read) << c.name;
        EXPECT_EQ(image.pixels != nullptr, c.read) << c.name << ": a failed file leaves no image";
        SubstanceSystem::FreeImage(image);
    }
}
