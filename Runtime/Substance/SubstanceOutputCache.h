#pragma once
// The procedural output cache: materials that load or generate cached
// (behaviours 4 and 5) keep each computed output in an entry of the asset
// cache, one LZ4-compressed "%u.cache" file per output, so that a later run
// uploads them without computing. Used only while the material's inputs are
// unchanged since load.
//
// File form (little-endian): magic 0xF0000D01, width u16, height u16, kit
// format u8, pass-through u8, mip count u8, one reserved byte, compressed
// size N u32, uncompressed size U u32, then one LZ4 block of N bytes. A file
// is read only when N + 20 is its length, U is exactly the mip chain its
// header states (sides up to 4096, U at most what N bytes of LZ4 can hold)
// and the block decompresses to U bytes; any other file is deleted and its
// output computed again, and leaves no image.
//
// Processing side only, inside one computation.

#include "Runtime/Substance/SubstanceOutputImage.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class ProceduralMaterialData;
struct ProceduralOutputDesc;

constexpr std::uint32_t kSubstanceCacheMagic = 0xF0000D01u;
constexpr std::size_t kSubstanceCacheHeaderBytes = 20;

// True when every output came from the cache; cachedOutputs gets the
// package UIDs read, and the images read go to the service.
bool LoadFromCache(ProceduralMaterialData& request, std::set<std::uint32_t>& cachedOutputs);
void SaveToCache(ProceduralMaterialData& request, const std::map<std::int32_t, SubstanceOutputImage>& computedOutputs,
                 const std::set<std::uint32_t>& cachedOutputs);
// One file into images under the output's texture id; false (no image
// left) for a file that is missing or not whole.
bool ReadCacheFile(const std::string& path, const ProceduralOutputDesc& output,
                   std::map<std::int32_t, SubstanceOutputImage>& images);
bool WriteCacheFile(const std::string& path, const ProceduralOutputDesc& output, const SubstanceOutputImage& image);
// The bytes of a cache file in memory (the reader's checks, for fuzzing):
// the image's pixels on success, from the service's allocator.
bool DecodeCacheFile(const std::uint8_t* bytes, std::size_t size, SubstanceOutputImage& image);
// The entry's name for a material hash: each byte in decimal.
std::string SubstanceCacheEntryName(const std::uint8_t hash[16]);
