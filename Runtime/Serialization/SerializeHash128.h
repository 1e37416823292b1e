#pragma once
// Hash128: a 128-bit hash kept as sixteen bytes, and its serialized form
// shared by the assets that store one: a "Hash128" of sixteen "UInt8"
// children "bytes[0]" to "bytes[15]", streamed as sixteen bytes in order,
// so byte swapping changes nothing. A type-tree read leaves bytes that are
// not stored unchanged.

#include "Runtime/Serialization/SerializeTraits.h"

#include <cstdint>

struct Hash128
{
    std::uint8_t bytes[16];

    bool operator==(const Hash128& other) const
    {
        for (int i = 0; i < 16; ++i)
        {
            if (bytes[i] != other.bytes[i])
                return false;
        }
        return true;
    }
};

template <>
struct SerializeTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static constexpr const char* kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                                   "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                                   "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                                   "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
        {
            unsigned char& byte = data.bytes[i];
            transfer.Transfer(byte, kNames[i]);
        }
    }
};

class TypeTreeBuildTransfer;
class StreamReadTransfer;
class StreamReadSwapTransfer;
class StreamWriteTransfer;
class TypeTreeReadTransfer;

// The shared form as one call per transfer kind, for classes whose own
// routine is not a template.
void TransferHash128TypeTree(Hash128& hash, const char* name, TypeTreeBuildTransfer& transfer);
void TransferHash128StreamedRead(Hash128& hash, const char* name, StreamReadTransfer& transfer);
void TransferHash128StreamedSwapRead(Hash128& hash, const char* name, StreamReadSwapTransfer& transfer);
void TransferHash128StreamedWrite(Hash128& hash, const char* name, StreamWriteTransfer& transfer);
void TransferHash128SafeRead(Hash128& hash, const char* name, TypeTreeReadTransfer& transfer);
