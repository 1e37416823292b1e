#pragma once
// Writes GI data folders for tests: the chunk files of systems and probe
// sets, made from a description through the GI kit's precompute, named as
// the GI runtime looks for them. Knobs break a file the way a damaged
// download or an old build would.

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GIDataWriter
{
struct Knobs
{
    std::int64_t cutAt = -1;  // keep only this many bytes
    bool badMagic = false;
    bool badVersion = false;
};

Hash128 MakeHash(std::uint8_t first, std::uint8_t fill = 0x11);

// A kit object chunk: magic, version, header, then each block as type,
// platform, length and bytes.
std::vector<std::uint8_t> KitObjectChunk(const GIKit::PrecomputedBlocks& object, std::uint32_t version, const Knobs& knobs = {});

// Writes bytes as folder/<first two hex>/<hex>.<extension>, making folders.
bool WriteChunk(const std::string& folder, const Hash128& hash, const std::string& extension, std::vector<std::uint8_t> bytes,
                const Knobs& knobs = {});

// Every chunk of one system (iws.neo, vis, caw, rsc.neo, rgb, ecm) and of one
// probe set (rpc.neo, pos).
bool WriteSystem(const std::string& folder, const Hash128& hash, const GIKit::PrecomputeSystem& system);
bool WriteProbeSet(const std::string& folder, const Hash128& hash, const GIKit::PrecomputeSystem& system, const GIKit::Guid& systemGuid,
                   const std::vector<GIKit::Float3>& positions);

// A floor and a wall at right angles, one texel each.
GIKit::PrecomputeSystem FloorAndWall();
}  // namespace GIDataWriter
