/*
 * Writes small GI data files into a temporary folder or an in-memory archive, loads them back
 * through the Load...Chunk functions, and checks the objects, null results and log messages that
 * come out. The input is mostly one precomputed floor-and-wall scene, whose chunks are used whole,
 * cut short or patched at chosen offsets. Loads hand back objects through a pointer reference, and
 * the test then owns them and must release each in the way its type needs. The last test skips the
 * loaders and drives OrvanGeoStream directly to count how many bytes it takes from the file.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Containers/GIDataGrid.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Tests/Support/GIDataWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace GIDataWriter;

class GIDataFilesTest : public GIDataFolderTest
{
protected:
    // Gives the path below the data folder, including the two-digit subfolder. The loaders print
    // this same relative form in their messages, so the expected warnings are built from it.
    std::string Relative(const Hash128& hash, const char* extension) const { return GetGIFileRelativeName(hash, extension); }
};

TEST_F(GIDataFilesTest, NamesTagsAndFolders)
{
    // Index -1 gives the same tag as index 5, while 7 has a tag of its own. A null core is also
    // accepted and reports "ref".
    EXPECT_STREQ(GetGIPlatformTag(-1), "neo");
    EXPECT_STREQ(GetGIPlatformTag(0), "ref");
    EXPECT_STREQ(GetGIPlatformTag(1), "sse");
    EXPECT_STREQ(GetGIPlatformTag(5), "neo");
    EXPECT_STREQ(GetGIPlatformTag(7), "nil");
    EXPECT_STREQ(GetDataPlatformTag(static_cast<const GIKit::RadSystemCore*>(nullptr)), "ref");
    // The subfolder is the first two hex digits of the hash, so a hash starting 0a lands in "0a/",
    // and the file name still repeats the whole hash.
    EXPECT_EQ(GetGIFileRelativeName(MakeHash(0x0a), "rsc.neo"), "0a/0a111111111111111111111111111111.rsc.neo");
    EXPECT_EQ(GetGIFileFullPath("/data/gi", "0a/x.vis"), "/data/gi/0a/x.vis");
}

// Round trip for each kind of chunk: the writer's output must load without damage, and one or two
// values from each object show that its contents arrived, not just that the call returned true.
TEST_F(GIDataFilesTest, WrittenSystemLoadsEveryChunk)
{
    const Hash128 hash = MakeHash(0x3c);
    ASSERT_TRUE(WriteSystem(m_Folder.Path(), hash, FloorAndWall()));
    GIKit::InputWorkspace* workspace = nullptr;
    GIKit::RadSystemCore* core = nullptr;
    GIKit::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
    void* visibility = nullptr;
    GIKit::RGBXTexture* rgbx = nullptr;
    GIDataGrid* ids = nullptr;
    ASSERT_TRUE(LoadInputWorkspaceChunk(workspace, m_Folder.Path(), hash));
    ASSERT_TRUE(LoadSystemCoreChunk(core, m_Folder.Path(), hash));
    ASSERT_TRUE(LoadMaterialDataChunk(materials, m_Folder.Path(), hash));
    ASSERT_TRUE(LoadVisibilityChunk(visibility, m_Folder.Path(), hash));
    ASSERT_TRUE(LoadRGBXTextureChunk(rgbx, m_Folder.Path(), hash));
    ASSERT_TRUE(LoadTexelIdMapChunk(ids, m_Folder.Path(), hash));
    EXPECT_EQ(workspace->clusterCount, 2u);
    EXPECT_EQ(core->outputWidth, 2u);
    // The scene has two clusters and an output two texels wide, so the second texel mapping to
    // cluster 1 shows the index data was read in order.
    EXPECT_EQ(core->texelClusters[1], 1);
    EXPECT_EQ(core->blocks[2].data, nullptr);  // the third block is skipped
    EXPECT_STREQ(GetDataPlatformTag(core), "neo");
    EXPECT_EQ(materials->materialIds[1], 1u);
    EXPECT_EQ(static_cast<std::uint8_t*>(visibility)[0], 0x5A);
    EXPECT_EQ(rgbx->width, 2u);
    EXPECT_EQ(ids->width, 2);
    EXPECT_EQ(ids->values[1], 1u);
    // Each kind of object has its own way out: kit objects go through ReleaseGIKitObject, the raw
    // visibility memory through GIKit::Free, the texture through its own Release, and the grid
    // through its static Destroy.
    ReleaseGIKitObject(workspace);
    ReleaseGIKitObject(core);
    ReleaseGIKitObject(materials);
    GIKit::Free(visibility);
    rgbx->Release();
    GIDataGrid::Destroy(ids);

    const Hash128 probes = MakeHash(0x44);
    ASSERT_TRUE(WriteProbeSet(m_Folder.Path(), probes, FloorAndWall(), GIKit::Guid{}, {{0, 1, 0}, {1, 1, 0}}));
    GIKit::RadProbeSetCore* probeCore = nullptr;
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(LoadProbeSetCoreChunk(probeCore, m_Folder.Path(), probes));
    ASSERT_TRUE(LoadProbeSetPositionsChunk(positions, m_Folder.Path(), probes));
    EXPECT_EQ(probeCore->probeCount, 2u);
    ASSERT_EQ(positions->GetPositions().size(), 2u);
    // The second probe was written at (1, 1, 0) and the first at (0, 1, 0), so x being 1 here
    // shows the positions kept their order.
    EXPECT_EQ(positions->GetPositions()[1].x, 1.0f);
    ReleaseGIKitObject(probeCore);
    ProbeSetPositions::Destroy(positions);
}

TEST_F(GIDataFilesTest, MissingAndDamagedFilesSayWhy)
{
    const Hash128 hash = MakeHash(0x51);
    // Starts non-null and points at no real core, so the missing-file path must not read or
    // release whatever the caller's pointer held before.
    GIKit::RadSystemCore* core = reinterpret_cast<GIKit::RadSystemCore*>(this);
    {
        ScopedLogCapture log;
        EXPECT_FALSE(LoadSystemCoreChunk(core, m_Folder.Path(), hash));
        // A missing file gives the open message alone; the "Failed reading from" warning is kept
        // for files that open but can't be used.
        EXPECT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(Count(log, ("Failed opening GI file: '" + Relative(hash, "rsc.neo") + "'.").c_str()), 1u);
    }
    GIKit::PrecomputedSystem blocks;
    ASSERT_TRUE(GIKit::Precompute(FloorAndWall(), GIKit::Guid{}, blocks));
    const std::string warning = "Failed reading from: '" + Relative(hash, "rsc.neo") + "'.";
    struct Case
    {
        const char* name;
        Knobs knobs;
        const char* readerMessage;  // null: none
    };
    const std::vector<std::uint8_t> whole = KitObjectChunk(blocks.core, 37);
    // The knobs are the length to cut to (-1 keeps the whole chunk), then the flags for a bad
    // magic and a bad version. A cut at 20 falls within the 48 bytes that follow the first 8,
    // while 8 + 48 + 8 + 5 = 69 gets past them and stops five bytes into a block the reader needs.
    const Case cases[] = {
        {"wrong magic", {-1, true, false}, "ReadRadSystemCore failed : invalid data format"},
        {"wrong version", {-1, false, true}, nullptr},
        {"cut inside the header", {20, false, false}, "ReadRadSystemCore failed : corrupt data"},
        {"cut inside a wanted block", {8 + 48 + 8 + 5, false, false}, "ReadRadSystemCore failed : corrupt data"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "rsc.neo", whole, c.knobs));
        // Capture starts after the file is written, and afresh for each case, so the counts below
        // cover this one load.
        ScopedLogCapture log;
        core = nullptr;
        EXPECT_FALSE(LoadSystemCoreChunk(core, m_Folder.Path(), hash)) << c.name;
        EXPECT_EQ(core, nullptr);
        EXPECT_EQ(Count(log, warning.c_str()), 1u) << c.name;
        // A damaged chunk logs the reader's own message and then the general warning, which makes
        // two. A wrong version is turned down without a reader message, leaving one.
        EXPECT_EQ(log.GetMessages().size(), c.readerMessage != nullptr ? 2u : 1u) << c.name;
        // With no reader message expected, the search falls back to "failed :", the part the
        // reader messages share, and must find nothing.
        EXPECT_EQ(Count(log, c.readerMessage != nullptr ? c.readerMessage : "failed :"), c.readerMessage != nullptr ? 1u : 0u) << c.name;
    }
    // The third block is skipped by its length, so a cut one still loads.
    const std::size_t thirdStart = whole.size() - blocks.core.blocks[2].size();
    // The third block is the last thing in the chunk, so its start is found by counting back from
    // the end. Keeping three of its bytes leaves the blocks before it whole.
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "rsc.neo", whole, {std::int64_t(thirdStart + 3), false, false}));
    ASSERT_TRUE(LoadSystemCoreChunk(core, m_Folder.Path(), hash));
    ReleaseGIKitObject(core);
}

TEST_F(GIDataFilesTest, ArchiveFoldersFallBackToLightmapsTwoLevelsUp)
{
    FilesTests::TestMemoryHandler archive("archive:/", FilesTests::TestMemoryHandler::Access::ReadOnly);
    ASSERT_TRUE(GetFileSystem().Mount(&archive));
    const Hash128 hash = MakeHash(0x0a);
    const std::string folder = "archive:/CAB-scene/GIData";
    // The first four bytes are the little-endian length 4 and the payload follows, so the first
    // loaded byte is 9.
    std::vector<std::uint8_t> vis = {4, 0, 0, 0, 9, 8, 7, 6};
    // Two levels up from "archive:/CAB-scene/GIData" is the archive root, so the file is placed
    // under "archive:/Lightmaps/" and not in the folder passed to the loader.
    archive.AddFile("archive:/Lightmaps/" + Relative(hash, "vis"), std::string(vis.begin(), vis.end()));
    void* visibility = nullptr;
    {
        ScopedLogCapture log;
        ASSERT_TRUE(LoadVisibilityChunk(visibility, folder, hash));
        // Missing the first location is normal for an archive, so a load that succeeds through the
        // fallback must stay silent.
        EXPECT_TRUE(log.GetMessages().empty());
    }
    EXPECT_EQ(static_cast<std::uint8_t*>(visibility)[0], 9);
    GIKit::Free(visibility);
    {
        ScopedLogCapture log;
        GIDataGrid* ids = nullptr;
        EXPECT_FALSE(LoadTexelIdMapChunk(ids, folder, hash));
        // Both locations lack this file, yet the failure is reported once, with the relative name.
        EXPECT_EQ(log.GetMessages().size(), 1u);
        EXPECT_EQ(Count(log, "Failed opening GI file: '0a/0a111111111111111111111111111111.ecm'."), 1u);
    }
    // Counts open files after one successful and one failed load, so neither path may leave a
    // handle open.
    EXPECT_EQ(archive.GetOpenFileCount(), 0);
    GetFileSystem().Unmount(&archive);
}

TEST_F(GIDataFilesTest, ForgedSizesFailBeforeAllocating)
{
    const Hash128 hash = MakeHash(0x62);
    auto bytes = [](std::initializer_list<std::uint32_t> words) {
        std::vector<std::uint8_t> out;
        for (std::uint32_t w : words)
            out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&w), reinterpret_cast<const std::uint8_t*>(&w) + 4);
        return out;
    };
    // One capture spans the whole test and collects messages from every load, so the checks below
    // look for a text instead of counting messages.
    ScopedLogCapture log;
    // Claims 0xF0000000 bytes, about 3.75 GiB, with four bytes behind the size.
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "vis", bytes({0xF0000000u, 1})));
    void* visibility = nullptr;
    EXPECT_FALSE(LoadVisibilityChunk(visibility, m_Folder.Path(), hash));
    // 60000 x 60000 is 3.6 billion values, more than a signed 32-bit count can hold, and just two
    // follow.
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "ecm", bytes({60000, 60000, 1, 2})));
    GIDataGrid* ids = nullptr;
    EXPECT_FALSE(LoadTexelIdMapChunk(ids, m_Folder.Path(), hash));
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "pos", bytes({0x10000000u, 0, 0, 0, 0})));
    ProbeSetPositions* positions = nullptr;
    EXPECT_FALSE(LoadProbeSetPositionsChunk(positions, m_Folder.Path(), hash));
    // Empty ones are fine.
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "ecm", bytes({0, 5})));
    ASSERT_TRUE(LoadTexelIdMapChunk(ids, m_Folder.Path(), hash));
    // A width of 0 makes the grid empty whatever its height. The load still succeeds and returns a
    // grid to destroy, but with no value array.
    EXPECT_EQ(ids->values, nullptr);
    GIDataGrid::Destroy(ids);
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "pos", bytes({0})));
    ASSERT_TRUE(LoadProbeSetPositionsChunk(positions, m_Folder.Path(), hash));
    EXPECT_TRUE(positions->GetPositions().empty());
    ProbeSetPositions::Destroy(positions);

    // A block claiming more than the file holds.
    GIKit::PrecomputedSystem blocks;
    ASSERT_TRUE(GIKit::Precompute(FloorAndWall(), GIKit::Guid{}, blocks));
    std::vector<std::uint8_t> chunk = KitObjectChunk(blocks.inputWorkspace, 16);
    // Still positive as a signed 32-bit number, but adding 16 or more to it would overflow, so a
    // bounds check that adds an offset first could be fooled.
    const std::int32_t huge = 0x7FFFFFF0;
    std::memcpy(chunk.data() + 8 + 16 + 4, &huge, 4);
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "iws.neo", chunk));
    GIKit::InputWorkspace* workspace = nullptr;
    EXPECT_FALSE(LoadInputWorkspaceChunk(workspace, m_Folder.Path(), hash));
    EXPECT_TRUE(log.Contains("ReadInputWorkspace failed : corrupt data"));

    // A material id far past the clusters: the material workspace made for
    // the loaded data would have a slot for every id up to it.
    GIKit::PrecomputedBlocks farMaterial = blocks.materialData;
    const std::uint32_t farId = 0xFFFFFF00u;
    // Patches the first material id in a copy, leaving the sizes intact, so the chunk can be
    // refused only for the value of its contents.
    std::memcpy(farMaterial.blocks[1].data(), &farId, 4);
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "caw", KitObjectChunk(farMaterial, 12)));
    GIKit::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
    EXPECT_FALSE(LoadMaterialDataChunk(materials, m_Folder.Path(), hash));
    EXPECT_EQ(materials, nullptr);
    EXPECT_TRUE(log.Contains("ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data"));
}

TEST_F(GIDataFilesTest, StreamReadsInsideAPageFromTheWindow)
{
    // Three pages of a pattern in which the byte at offset i is i * 7 modulo 256, so a byte read
    // shows which offset it came from.
    std::vector<std::uint8_t> file(3 * 4096);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = std::uint8_t(i * 7);
    const Hash128 hash = MakeHash(0x70);
    ASSERT_TRUE(WriteChunk(m_Folder.Path(), hash, "vis", file));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open((m_Folder.Path() + "/" + Relative(hash, "vis")).c_str(), kFileModeRead, 0));
    OrvanGeoStream stream(accessor);
    std::uint8_t bytes[64];
    ASSERT_EQ(stream.Read(bytes, 4, 2), 2u);
    EXPECT_EQ(stream.GetFileReadCount(), 4096u);  // one page
    // The first read consumed 4 x 2 = 8 bytes, so this one covers offsets 8 to 23, still within
    // the page already fetched.
    ASSERT_EQ(stream.Read(bytes, 16, 1), 1u);
    EXPECT_EQ(stream.GetFileReadCount(), 4096u);  // still the window
    EXPECT_EQ(bytes[0], std::uint8_t(8 * 7));
    // Across the boundary: straight from the file.
    stream.SetPosition(4096 - 8);
    ASSERT_EQ(stream.Read(bytes, 16, 1), 1u);
    // Offsets 4088 to 4103 straddle two pages, so exactly the 16 bytes asked for are added to the
    // count, not another page.
    EXPECT_EQ(stream.GetFileReadCount(), 4096u + 16u);
    // Byte 8 of this read is file offset 4096, whose value is 28672 modulo 256 = 0. The previous
    // read left 112 there, so stale contents would show.
    EXPECT_EQ(bytes[8], std::uint8_t(4096 * 7));
    // A short read clears the flag and keeps the position.
    stream.SetPosition(file.size() - 4);
    // Four bytes remain but one element needs eight, so no whole element is read and the result is
    // 0.
    EXPECT_EQ(stream.Read(bytes, 8, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.GetPosition(), file.size() - 4);
    // What remains ends, however the stream stands.
    stream.SetPosition(file.size() - 10);
    EXPECT_EQ(stream.ReadRemaining().size(), 0u);
}
}  // namespace
