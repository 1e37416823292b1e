#pragma once
// The serialized form of Hash128 (Runtime/Core/Utilities/Hash128.h) as one
// call per transfer kind, for classes whose own routine is not a template:
// a "Hash128" of sixteen "UInt8" children "bytes[0]" to "bytes[15]",
// streamed as sixteen bytes in order, so byte swapping changes nothing. A
// type-tree read leaves bytes that are not stored unchanged.

#include "Runtime/Core/Utilities/Hash128.h"

class TypeTreeBuildTransfer;
class StreamReadTransfer;
class StreamReadSwapTransfer;
class StreamWriteTransfer;
class TypeTreeReadTransfer;

void TransferHash128TypeTree(Hash128& hash, const char* name, TypeTreeBuildTransfer& transfer);
void TransferHash128StreamedRead(Hash128& hash, const char* name, StreamReadTransfer& transfer);
void TransferHash128StreamedSwapRead(Hash128& hash, const char* name, StreamReadSwapTransfer& transfer);
void TransferHash128StreamedWrite(Hash128& hash, const char* name, StreamWriteTransfer& transfer);
void TransferHash128SafeRead(Hash128& hash, const char* name, TypeTreeReadTransfer& transfer);
