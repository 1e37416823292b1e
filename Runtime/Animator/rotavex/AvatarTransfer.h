#pragma once
// An avatar constant as stored data: the constant with its skeletons,
// poses, joint axes, human and hands, each record behind an "OffsetPtr"
// whose "data" is the record and each array a "vector". This is how a
// humanoid avatar is supplied, since no asset class carries one.
//
// Readers make a fresh constant and everything it points at in the
// allocator, then check it (ValidateAvatarConstant): a constant that fails,
// or whose data ends inside it, is reported once as an error and comes
// back null (its memory stays in
// the allocator until that is released). Writers leave the constant as it
// is and store a missing record as an empty one, which reads back as an
// empty record, not as none. Main thread, or any one thread with its own
// allocator.

#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/Memory.h"

namespace rotavex
{
// The constant as one field named "m_Avatar".
template <class TransferFunction>
void TransferAvatarConstant(TransferFunction& transfer, AvatarConstant*& constant, memory::ChainedAllocator& allocator);

// Null when the runtime can evaluate the constant without reading outside
// its records; otherwise the record at fault, with a detail when asked.
// Checks every skeleton's node order and axes indices, that poses and
// index maps fit their skeletons, that a human maps the bones the solvers
// read without checking onto nodes it has, and that every stored float is
// finite.
const char* ValidateAvatarConstant(const AvatarConstant& constant, const char** detail = nullptr);
} // namespace rotavex
