/*
 * Emits the one explicit instantiation that the header declares extern.
 */
#include "Runtime/Core/Memory/OrvanDefaultAllocator.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/OrvanDefaultAllocator.inl"

template class OrvanDefaultAllocator<LowLevelAllocator>;
