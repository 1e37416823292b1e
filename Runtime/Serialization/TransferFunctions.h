#pragma once
// The six transfer visitors, for the .cpp files that instantiate transfer
// routines (ORVAN_IMPLEMENT_SERIALIZE). Headers name them through
// Forward.h instead.

#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"
