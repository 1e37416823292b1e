// Arbitrary bytes as a packet from a peer, read as the kit's fields and
// strings, as view ids, and through the state packer with and without a
// reference state (the first byte says how much of the rest is the
// reference). Reads stay inside the packet; a refused string leaves the read
// position where it was; no float taken from the packet is NaN or infinite.

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadKitFields(const std::uint8_t* data, std::size_t size)
{
    NetKit::BitStream stream(data, size);
    while (stream.GetNumberOfUnreadBits() > 0)
    {
        const std::size_t before = stream.GetReadOffset();
        std::string text;
        if (!stream.ReadString(text))
        {
            Check(stream.GetReadOffset() == before && text.empty());
            std::uint32_t bits = 0;
            if (!stream.ReadBits(bits, 13))
                break;
        }
        Check(text.size() <= NetKit::kMaxStringBytes);
    }
}

void ReadViewIDs(const std::uint8_t* data, std::size_t size)
{
    NetKit::BitStream stream(data, size);
    NetworkViewID id;
    while (id.Read(stream))
    {
        // Every id read writes back to the same id.
        NetKit::BitStream again;
        id.Write(again);
        NetworkViewID back;
        Check(back.Read(again) && back == id);
    }
    Check(id == NetworkViewID::GetUnassigned());
}

void ReadState(NetworkStatePacker& packer)
{
    for (int round = 0; round < 4; ++round)
    {
        bool b = false;
        char c = 0;
        short s = 0;
        int i = 0;
        float f = 0;
        Vector3f v;
        Quaternionf q;
        NetworkViewID id;
        std::string text;
        std::uint8_t block[5] = {};
        NetworkTransformState transforms[2];
        packer.Serialize(b);
        packer.Serialize(c);
        packer.Serialize(s);
        packer.Serialize(i);
        packer.Serialize(f, 0.01f);
        packer.Serialize(v, 0.0f);
        packer.Serialize(q, 0.1f);
        packer.Serialize(id);
        packer.Serialize(text);
        packer.Serialize(block, sizeof block);
        packer.SerializeTransforms(transforms, 1e-5f, 1e-4f, 1e-5f);
        for (const NetworkTransformState& t : transforms)
            Check(std::isfinite(t.position.x) && std::isfinite(t.rotation.w) && std::isfinite(t.scale.z));
        Check(std::isfinite(f) && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        Check(std::isfinite(q.x) && std::isfinite(q.w));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScopedLogCapture capture;
    ReadKitFields(data, size);
    ReadViewIDs(data, size);
    {
        NetKit::BitStream stream(data, size);
        NetworkStatePacker packer(stream, NetworkStatePacker::Direction::Reading);
        ReadState(packer);
    }
    if (size > 0)
    {
        const std::size_t referenceSize = data[0] < size - 1 ? data[0] : size - 1;
        // The reference is this peer's own last state, never a peer's bytes.
        std::vector<std::uint8_t> reference(referenceSize, 0);
        NetKit::BitStream stream(data + 1 + referenceSize, size - 1 - referenceSize);
        std::vector<std::uint8_t> next;
        NetworkStatePacker packer(stream, &next, reference.data(), static_cast<int>(reference.size()),
                                  NetworkStatePacker::Direction::Reading);
        ReadState(packer);
        Check(packer.GetNewStateSize() <= static_cast<int>(next.size()));
    }
    return 0;
}
