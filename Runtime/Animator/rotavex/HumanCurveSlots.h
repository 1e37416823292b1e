#pragma once
// The human curve slots that humanoid and root-motion clip curves on the
// Animator class bind to. Read-only after start-up: any thread.

#include <cstdint>

namespace rotavex
{
// The slot whose name hashes (CRC-32) to hash; -1 when none does. No slot
// table is built yet, so every hash is unclaimed.
std::int32_t FindHumanCurveSlot(std::uint32_t hash);
} // namespace rotavex
