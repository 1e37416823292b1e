#pragma once
// The two stored fields of a controller asset that carry its constant:
// "m_ControllerSize", the bytes to reserve, and "m_Controller", the root.
// Readers make the constant in the allocator when the controller has none
// (reserving the stored size first when the data could fill it) and keep
// an existing root, making its arrays and records anew; the stream writer
// writes a controller without a constant as an empty one. Main thread, with
// the controller.

#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include <cstdint>

namespace rotavex
{
template <class TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, std::uint32_t& size, ControllerConstant*& constant,
                                memory::ChainedAllocator& allocator);
} // namespace rotavex
