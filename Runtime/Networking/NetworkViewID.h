#pragma once
// A view's name across the network: scene ids (numbered per scene, stamped
// with the level prefix) and allocated ids (from the batches the server hands
// out). Plain value; the all-zero id is the unassigned id.

#include <cstdint>
#include <string>

namespace NetKit { class BitStream; }

struct NetworkViewID
{
    std::uint32_t m_LevelPrefix = 0;
    std::uint32_t m_ID = 0;
    // 1 scene id, 0 allocated id.
    std::uint32_t m_Type = 0;

    static constexpr std::uint32_t kSceneType = 1;
    static constexpr std::uint32_t kAllocatedType = 0;

    static NetworkViewID GetUnassigned() { return {}; }
    static NetworkViewID Scene(std::uint32_t id, std::uint32_t levelPrefix) { return {levelPrefix, id, kSceneType}; }
    static NetworkViewID Allocated(std::uint32_t id) { return {0, id, kAllocatedType}; }

    bool IsSceneID() const { return m_Type == kSceneType; }

    // The largest numbers the compact forms carry.
    static constexpr std::uint32_t kMaxSceneID = 16383;
    static constexpr std::uint32_t kMaxLevelPrefix = 32767;
    static constexpr std::uint32_t kMaxAllocatedID = 536870911;
    // Whether some compact form carries this id. One that does not would go
    // out as its marker bits alone, and a receiver would read the bits after
    // it as the id: such ids are refused where they would be handed out.
    bool FitsWire() const
    {
        return IsSceneID() ? m_ID <= kMaxSceneID && m_LevelPrefix <= kMaxLevelPrefix : m_ID <= kMaxAllocatedID;
    }

    // The compact form; an id that fits no form writes nothing.
    void Write(NetKit::BitStream& stream) const;
    // Clears the id first; false (id unassigned) for a truncated stream.
    [[nodiscard]] bool Read(NetKit::BitStream& stream);
    std::string ToString() const;

    friend bool operator==(const NetworkViewID&, const NetworkViewID&) = default;
};
