/*
 * Builds the binary chunks of GI systems and probe sets in memory and writes each to its own file
 * under a folder named from the hash. WriteSystem and WriteProbeSet run the kit's precompute, wrap
 * its blocks through KitObjectChunk and pass everything to WriteChunk. Damage from Knobs is
 * applied to the finished bytes, so a broken file differs from a good one only where asked.
 */
#include "Tests/Support/GIDataWriter.h"

#include "Runtime/Core/Utilities/StringUtility.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace GIDataWriter
{
namespace
{
constexpr std::uint32_t kMagic = 0xAD105174u;

// Copies the value's memory as it lies, in the host's byte order, so T must be a plain type
// without padding or pointers.
template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void Apply(std::vector<std::uint8_t>& bytes, const Knobs& knobs)
{
    // Flips the first byte of the magic, then one bit of the version at offset 4: version 16
    // becomes 80. Data too short to hold the field is left alone.
    if (knobs.badMagic && bytes.size() >= 4)
        bytes[0] ^= 0xFF;
    if (knobs.badVersion && bytes.size() >= 8)
        bytes[4] ^= 0x40;
    // A cut of 0 empties the data; one at or past the end changes nothing.
    if (knobs.cutAt >= 0 && std::size_t(knobs.cutAt) < bytes.size())
        bytes.resize(std::size_t(knobs.cutAt));
}
}  // namespace

Hash128 MakeHash(std::uint8_t first, std::uint8_t fill)
{
    Hash128 hash;
    std::memset(hash.bytes, fill, 16);
    hash.bytes[0] = first;
    return hash;
}

std::vector<std::uint8_t> KitObjectChunk(const GIKit::PrecomputedBlocks& object, std::uint32_t version, const Knobs& knobs)
{
    std::vector<std::uint8_t> bytes;
    Append(bytes, kMagic);
    Append(bytes, version);
    bytes.insert(bytes.end(), object.header.begin(), object.header.end());
    for (const std::vector<std::uint8_t>& block : object.blocks)
    {
        // Each block costs 8 bytes ahead of its data (2 + 2 + 4), so a 10-byte block takes 18.
        Append(bytes, std::uint16_t(1));
        Append(bytes, std::uint16_t(5));
        Append(bytes, std::int32_t(block.size()));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    Apply(bytes, knobs);
    return bytes;
}

bool WriteChunk(const std::string& folder, const Hash128& hash, const std::string& extension, std::vector<std::uint8_t> bytes,
                const Knobs& knobs)
{
    // The bytes came by value, so the caller's copy stays whole. Passing the same badMagic here
    // and to KitObjectChunk flips the byte twice and restores it.
    Apply(bytes, knobs);
    const std::string hex = BytesToHexString(hash.bytes);
    // mkdir makes one level at a time, so the parent comes first. Its result is ignored since the
    // folder may exist already; a real failure shows when the file is opened.
    const std::string sub = folder + "/" + hex.substr(0, 2);
    ::mkdir(folder.c_str(), 0755);
    ::mkdir(sub.c_str(), 0755);
    std::FILE* file = std::fopen((sub + "/" + hex + "." + extension).c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may be lost there.
    return std::fclose(file) == 0 && written;
}

bool WriteSystem(const std::string& folder, const Hash128& hash, const GIKit::PrecomputeSystem& system)
{
    GIKit::Guid guid;
    std::memcpy(guid.words, hash.bytes, 16);
    GIKit::PrecomputedSystem blocks;
    if (!GIKit::Precompute(system, guid, blocks))
        return false;
    std::vector<std::uint8_t> vis;
    Append(vis, std::uint32_t(8));
    // Four bytes are there already, so this adds eight of filler.
    vis.resize(12, 0x5A);
    std::vector<std::uint8_t> rgbx(std::size_t(system.outputWidth) * system.outputHeight * 4, 0x80);
    std::vector<std::uint8_t> ecm;
    Append(ecm, std::int32_t(system.outputWidth));
    Append(ecm, std::int32_t(system.outputHeight));
    // Each texel gets its own index. FloorAndWall gives 2, 1, 0, 1, which is 16 bytes.
    for (std::size_t i = 0; i < system.texelClusters.size(); ++i)
        Append(ecm, std::uint32_t(i));
    // Stops at the first file that fails, leaving those already written in place.
    return WriteChunk(folder, hash, "iws.neo", KitObjectChunk(blocks.inputWorkspace, 16)) && WriteChunk(folder, hash, "vis", vis) &&
           WriteChunk(folder, hash, "caw", KitObjectChunk(blocks.materialData, 12)) &&
           WriteChunk(folder, hash, "rsc.neo", KitObjectChunk(blocks.core, 37)) &&
           WriteChunk(folder, hash, "rgb", GIKit::WriteRGBXTexture(system.outputWidth, system.outputHeight, rgbx.data())) &&
           WriteChunk(folder, hash, "ecm", ecm);
}

bool WriteProbeSet(const std::string& folder, const Hash128& hash, const GIKit::PrecomputeSystem& system, const GIKit::Guid& systemGuid,
                   const std::vector<GIKit::Float3>& positions)
{
    std::vector<std::uint8_t> pos;
    Append(pos, std::uint32_t(positions.size()));
    for (const GIKit::Float3& p : positions)
    {
        Append(pos, p);
        Append(pos, 1.0f);
    }
    return WriteChunk(folder, hash, "rpc.neo", KitObjectChunk(GIKit::PrecomputeProbeSet(system, systemGuid, positions), 30)) &&
           WriteChunk(folder, hash, "pos", pos);
}

GIKit::PrecomputeSystem FloorAndWall()
{
    GIKit::PrecomputeSystem system;
    GIKit::PrecomputeCluster floor, wall;
    floor.normal = {0, 1, 0};
    floor.albedo = {0.5f, 0.5f, 0.5f};
    wall.centre = {0, 1, -1};
    wall.normal = {0, 0, 1};
    wall.materialId = 1;
    system.clusters = {floor, wall};
    system.outputWidth = 2;
    system.outputHeight = 1;
    system.texelClusters = {0, 1};
    return system;
}
}  // namespace GIDataWriter
