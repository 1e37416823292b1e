/*
 * Each function forwards to the Transfer template of one concrete transfer class, whose
 * definitions come in through TransferFunctions.h; callers need only the header's forward
 * declarations. All five must keep making the same call, or the stored layouts would diverge.
 */
#include "Runtime/Serialization/SerializeHash128.h"

#include "Runtime/Serialization/TransferFunctions.h"

void TransferHash128TypeTree(Hash128& hash, const char* name, TypeTreeBuildTransfer& transfer)
{
    transfer.Transfer(hash, name);
}

void TransferHash128StreamedRead(Hash128& hash, const char* name, StreamReadTransfer& transfer)
{
    transfer.Transfer(hash, name);
}

void TransferHash128StreamedSwapRead(Hash128& hash, const char* name, StreamReadSwapTransfer& transfer)
{
    transfer.Transfer(hash, name);
}

void TransferHash128StreamedWrite(Hash128& hash, const char* name, StreamWriteTransfer& transfer)
{
    transfer.Transfer(hash, name);
}

void TransferHash128SafeRead(Hash128& hash, const char* name, TypeTreeReadTransfer& transfer)
{
    transfer.Transfer(hash, name);
}
