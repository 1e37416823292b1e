#include "Runtime/Animator/rotavex/HumanCurveSlots.h"

namespace rotavex
{
std::int32_t FindHumanCurveSlot(std::uint32_t hash)
{
    (void)hash;
    return -1;
}
} // namespace rotavex
