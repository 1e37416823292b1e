#pragma once
// The 155 human curve slots that humanoid and root-motion clip curves on the
// Animator class bind to: motion and root transforms (0-13), the four goal
// transforms (14-41), the muscles (42-93), the left and right finger
// degrees of freedom (94-133) and the translation degrees of freedom
// (134-154). A curve is a slot when the CRC-32 of its attribute equals that
// of the slot's name. The order is part of the stored clip format.
//
// Built once on the main thread at start-up, before any clip is bound;
// read-only afterwards, from any thread. Before the build no name is set
// and no hash is a slot.

#include <cstdint>

namespace rotavex
{
constexpr std::uint32_t kHumanCurveSlotCount = 155;

struct HumanCurveHash
{
    std::int32_t slot;
    std::uint32_t hash;
};

// The names, their hashes and the table sorted by hash.
void BuildHumanCurveNames();
// The slot whose name hashes to hash (the first in hash order); -1 when
// none does.
std::int32_t FindHumanCurveSlot(std::uint32_t hash);
bool CompareHumanCurveHash(const HumanCurveHash& a, const HumanCurveHash& b);
// The slot's name ("" before the build).
const char* GetHumanCurveName(std::uint32_t slot);
} // namespace rotavex
