/*
 * Stores computed outputs on disk, with one folder per request hash, one file per output and an
 * info file that lists them. LoadFromCache checks and inflates the files, passes the images to the
 * substance system and notes in cachedOutputs which outputs it served. SaveToCache skips the
 * outputs in such a set and writes the others, so loading comes before saving. Each file is a
 * little-endian header followed by one LZ4 block, and the header must agree with the file's length
 * before memory is sized from it. Files that fail are deleted and unlisted, and a folder with
 * nothing left in its list is removed.
 */
#include "Runtime/Substance/SubstanceOutputCache.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Platform/iOS/BackupExclusion.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Substance/ProceduralMaterialData.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace
{
// Gates both loading and saving, so a request whose inputs changed neither takes entries from the
// cache nor adds any.
bool UsesCache(const ProceduralMaterialData& request)
{
    const ProceduralLoadingBehavior behavior = request.GetLoadingBehavior();
    return (behavior == ProceduralLoadingBehavior::LoadCached ||
            behavior == ProceduralLoadingBehavior::LoadNothingCached) &&
           !request.HasFlag(kSubstanceInputsChanged);
}

// Loading passes false for create and takes an empty result as no entry; saving passes true.
std::string EntryFolder(const ProceduralMaterialData& request, bool create)
{
    return GetCachingManager().GetCurrentCache().GetEntryFolder(SubstanceCacheEntryName(request.m_Hash.bytes), create);
}

std::string OutputPath(const std::string& folder, const ProceduralOutputDesc& output)
{
    // Named by package UID rather than texture instance id, so the name does not depend on which
    // texture object holds the output.
    return folder + "/" + Format("%u.cache", output.PackageUID());
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Lowest byte first, the order ReadU32 expects on any processor: 0x12345678 is stored as 78 56 34
// 12.
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// The byte count of the chain a header states; 0 when it states none.
std::uint64_t StatedChainSize(int width, int height, int kitFormat, int mipCount)
{
    const int format = SubstanceKitFormatToTextureFormat(kitFormat);
    if (format < 0 || width <= 0 || height <= 0)
        return 0;
    const int full = CalculateFullMipCount(width, height);
    // A count of 0 stands for the full chain. For 256 x 256 that is 9 levels, so 0 and 9 give the
    // same size, while 10 is refused with 0.
    const int mips = mipCount == 0 ? full : mipCount;
    if (mips > full)
        return 0;
    return std::uint64_t(CalculateMipMapSize(width, height, static_cast<TextureFormat>(format), mips));
}

// The parsed fields, not an overlay of the file: ParseHeader picks each one from its byte offset,
// so padding in this struct does not matter. Byte 11 of the file is not read.
struct Header
{
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t format;
    std::uint8_t passThrough;
    std::uint8_t mipCount;
    std::uint32_t compressed;
    std::uint32_t uncompressed;
};

Header ParseHeader(const std::uint8_t* bytes)
{
    Header header;
    header.width = std::uint16_t(bytes[4] | bytes[5] << 8);
    header.height = std::uint16_t(bytes[6] | bytes[7] << 8);
    header.format = bytes[8];
    header.passThrough = bytes[9];
    header.mipCount = bytes[10];
    header.compressed = ReadU32(bytes + 12);
    header.uncompressed = ReadU32(bytes + 16);
    return header;
}

// An LZ4 block grows at most about 255 times when decompressed, and the kit
// makes no side above 4096: a header claiming more is not one of ours, and
// memory is never sized from it.
constexpr std::uint64_t kLz4MaxRatio = 255;
constexpr int kMaxCachedSide = 4096;

bool HeaderIsWhole(const Header& header, std::uint64_t fileLength)
{
    // The products and sums are done in 64 bits, since a 32-bit compressed size times 255 could
    // wrap. With 100 compressed bytes, the most that may be claimed is 100 * 255 + 64 = 25564. The
    // length must match exactly, so both a truncated file and one with trailing bytes fail. The
    // last test ties the pixel count to the stated shape, so later readers of the chain stay
    // inside the buffer.
    return header.compressed != 0 && header.uncompressed != 0 && header.width <= kMaxCachedSide &&
           header.height <= kMaxCachedSide &&
           std::uint64_t(header.uncompressed) <= std::uint64_t(header.compressed) * kLz4MaxRatio + 64 &&
           std::uint64_t(header.compressed) + kSubstanceCacheHeaderBytes == fileLength &&
           header.uncompressed == StatedChainSize(header.width, header.height, header.format, header.mipCount);
}

// Decompresses exactly uncompressed bytes into service memory.
bool Inflate(const std::uint8_t* block, const Header& header, SubstanceOutputImage& image)
{
    auto* pixels = static_cast<std::uint8_t*>(SubstanceSystem::OnMalloc(header.uncompressed, 16));
    if (pixels == nullptr)
        return false;
    // Both counts go in as limits, and produced comes back as the bytes written. A block that ends
    // early is refused, as the tail of the pixels would be uninitialised.
    std::uint64_t consumed = header.compressed;
    std::uint64_t produced = header.uncompressed;
    const Lz4Decompressor decompressor;
    if (!decompressor.Decompress(block, &consumed, pixels, &produced) || produced != header.uncompressed)
    {
        LabelledFree(pixels, kMemSubstance);
        return false;
    }
    // The image is touched only on success, and from here it holds the pixel memory that the
    // receiver must free.
    image.pixels = pixels;
    image.width = header.width;
    image.height = header.height;
    image.format = header.format;
    image.passThrough = header.passThrough;
    image.mipCount = header.mipCount;
    return true;
}

// Removes every copy of the path and does nothing when it is not listed.
void RemovePath(std::vector<std::string>& names, const std::string& path)
{
    names.erase(std::remove(names.begin(), names.end(), path), names.end());
}
} // namespace

std::string SubstanceCacheEntryName(const std::uint8_t hash[16])
{
    std::string name;
    for (int i = 0; i < 16; ++i)
        name += Format("%d", int(hash[i]));
    return name;
}

bool DecodeCacheFile(const std::uint8_t* bytes, std::size_t size, SubstanceOutputImage& image)
{
    // The size test comes first, so the magic and header reads stay inside the buffer.
    if (bytes == nullptr || size < kSubstanceCacheHeaderBytes || ReadU32(bytes) != kSubstanceCacheMagic)
        return false;
    const Header header = ParseHeader(bytes);
    if (!HeaderIsWhole(header, size))
        return false;
    return Inflate(bytes + kSubstanceCacheHeaderBytes, header, image);
}

bool ReadCacheFile(const std::string& path, const ProceduralOutputDesc& output,
                   std::map<std::int32_t, SubstanceOutputImage>& images)
{
    File file;
    if (!file.Open(path.c_str(), kFileModeRead, 0))
        return false;
    std::uint8_t head[kSubstanceCacheHeaderBytes];
    const std::uint64_t length = file.GetFileLength();
    bool ok = length >= kSubstanceCacheHeaderBytes && file.ReadAt(0, head, sizeof(head)) == sizeof(head) &&
              ReadU32(head) == kSubstanceCacheMagic;
    // On failure the header is all zeros and is not used, since ok stays false.
    const Header header = ok ? ParseHeader(head) : Header{};
    // A file that is not whole is not read any further.
    ok = ok && HeaderIsWhole(header, length);
    SubstanceOutputImage image;
    if (ok)
    {
        // The header check has already matched this size to the real file length, so a damaged
        // header cannot cause an oversized allocation.
        std::vector<std::uint8_t> block(header.compressed);
        ok = file.ReadAt(kSubstanceCacheHeaderBytes, block.data(), block.size()) == block.size() &&
             Inflate(block.data(), header, image);
    }
    file.Close();
    if (!ok)
        return false;
    // When two outputs share a texture id the later image wins. The earlier pixels are freed
    // first, because overwriting the map entry would lose the only pointer to them.
    auto previous = images.find(output.textureInstanceID);
    if (previous != images.end())
        SubstanceSystem::FreeImage(previous->second);
    images[output.textureInstanceID] = image;
    return true;
}

bool WriteCacheFile(const std::string& path, const ProceduralOutputDesc& output, const SubstanceOutputImage& image)
{
    // An existing file is kept for an output in either of these upload states, and reported as
    // success so that the caller keeps it listed.
    if (IsFileCreated(path.c_str()) &&
        (output.uploadState == kSubstanceUploadBaked || output.uploadState == kSubstanceUploadGenerated))
        return true;
    const int full = CalculateFullMipCount(image.width, image.height);
    // The header gets the resolved level count: an image of 256 x 256 with mipCount 0 is written
    // as 9.
    const int mips = image.mipCount == 0 ? full : image.mipCount;
    const std::uint64_t size = StatedChainSize(image.width, image.height, image.format, mips);
    if (size == 0 || image.pixels == nullptr)
        return false;
    File file;
    if (!file.Open(path.c_str(), kFileModeWrite, 0))
        return false;
    const Lz4Compressor compressor;
    // The worst-case size for incompressible pixels, so the compressor has room for any input.
    const std::uint64_t bound = compressor.GetMaxCompressedSize(size);
    void* buffer = LabelledAlloc(bound, 16, kMemTempAlloc, kAllocReturnNullOnFailure, __FILE__, __LINE__);
    bool ok = buffer != nullptr;
    if (!ok)
        ReportLogEntry(Format("Could not allocate %d bytes for cache data compression", int(bound)).c_str(), 0,
                       __FILE__, __LINE__, kLogModeError, 0);
    // Carries the buffer's capacity in and the block's real size out; only that many bytes are
    // written.
    std::uint64_t compressed = bound;
    if (ok && !compressor.Compress(image.pixels, size, buffer, &compressed, 0))
    {
        ReportLogEntry("LZ4 compression failure during cache data compression", 0, __FILE__, __LINE__,
                       kLogModeError, 0);
        ok = false;
    }
    // A full cache refuses room quietly: the output is computed next time.
    ok = ok && GetCachingManager().GetCurrentCache().FreeSpace(std::int64_t(compressed + kSubstanceCacheHeaderBytes));
    if (ok)
    {
        // Zeroed so that the unused byte 11 has a fixed value.
        std::uint8_t head[kSubstanceCacheHeaderBytes] = {};
        PutU32(head, kSubstanceCacheMagic);
        head[4] = std::uint8_t(image.width);
        head[5] = std::uint8_t(image.width >> 8);
        head[6] = std::uint8_t(image.height);
        head[7] = std::uint8_t(image.height >> 8);
        head[8] = image.format;
        head[9] = image.passThrough;
        head[10] = std::uint8_t(mips);
        PutU32(head + 12, std::uint32_t(compressed));
        PutU32(head + 16, std::uint32_t(size));
        if (!file.Write(head, sizeof(head)) || !file.Write(buffer, compressed))
        {
            ReportLogEntry("Error while writing compressed cache data", 0, __FILE__, __LINE__, kLogModeError, 0);
            ok = false;
        }
    }
    // Success and failure both pass here, so the buffer is freed and the file closed before the
    // caller deletes a failed path.
    if (buffer != nullptr)
        LabelledFree(buffer, kMemTempAlloc);
    file.Close();
    (void)SetExcludedFromBackup(path.c_str(), true);
    return ok;
}

// Returns true only when every output with a texture was read. False can still mean that some
// were, and cachedOutputs tells which.
bool LoadFromCache(ProceduralMaterialData& request, std::set<std::uint32_t>& cachedOutputs)
{
    if (!UsesCache(request))
        return false;
    const std::string folder = EntryFolder(request, false);
    std::int64_t time = 0;
    std::vector<std::string> names;
    if (folder.empty() || !Cache::ReadInfoFile(folder, &time, &names) || names.empty())
        return false;
    bool result = true;
    std::map<std::int32_t, SubstanceOutputImage> images;
    for (const ProceduralOutputDesc& output : request.m_Outputs)
    {
        if (output.textureInstanceID == 0)
            continue;
        const std::string path = OutputPath(folder, output);
        if (ReadCacheFile(path, output, images))
        {
            cachedOutputs.insert(output.PackageUID());
            continue;
        }
        // One bad or absent file costs only its own output: it is removed and unlisted, and the
        // loop goes on with the others.
        DeleteFileOrDirectory(path.c_str());
        RemovePath(names, path);
        result = false;
    }
    // Runs even after a partial load, so the images that were read are still used.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetComputationOutputs(images);
    if (names.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return false;
    }
    // One time value serves both the info file and the cache's index, so the two agree on when the
    // entry was last used.
    const std::int64_t now = GetCacheTime();
    Cache::WriteInfoFile(folder, names, now);
    GetCachingManager().GetCurrentCache().UpdateEntryTimestamp(folder, now);
    return result;
}

void SaveToCache(ProceduralMaterialData& request, const std::map<std::int32_t, SubstanceOutputImage>& computedOutputs,
                 const std::set<std::uint32_t>& cachedOutputs)
{
    // The flag is set at the end of a successful save, so repeated calls for the same request do
    // no work.
    if (!UsesCache(request) || request.HasFlag(kSubstanceOutputsCached))
        return;
    const std::string folder = EntryFolder(request, true);
    if (folder.empty())
        return;
    std::int64_t time = 0;
    std::vector<std::string> names;
    (void)Cache::ReadInfoFile(folder, &time, &names);
    for (const auto& [textureID, image] : computedOutputs)
    {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const std::int32_t id = textureID;
        auto output = std::find_if(request.m_Outputs.begin(), request.m_Outputs.end(),
                                   [id](const ProceduralOutputDesc& candidate) {
                                       return candidate.textureInstanceID == id;
                                   });
        // Skips images that match no output of this request and outputs whose file was just read
        // from the cache.
        if (output == request.m_Outputs.end() || cachedOutputs.count(output->PackageUID()) != 0)
            continue;
        const std::string path = OutputPath(folder, *output);
        if (!WriteCacheFile(path, *output, image))
        {
            // A failed write may leave a partial file, and the path may be listed from an earlier
            // save, so both are removed.
            DeleteFileOrDirectory(path.c_str());
            RemovePath(names, path);
        }
        else if (std::find(names.begin(), names.end(), path) == names.end())
        {
            names.push_back(path);
        }
    }
    if (names.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return;
    }
    // Summed from the files on disk after writing, so the index counts compressed sizes with
    // headers, including files kept from earlier saves.
    std::int64_t total = 0;
    for (const std::string& name : names)
        total += std::int64_t(GetFileLength(name.c_str()));
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.AddEntryToIndex(folder, total);
    Cache::WriteInfoFile(folder, names, GetCacheTime());
    // Reached only with at least one file listed; the early returns leave the flag clear, so a
    // later call can try again.
    request.m_Flags |= kSubstanceOutputsCached;
}
