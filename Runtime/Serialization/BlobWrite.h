#pragma once
// BlobWriter lays out a tree of plain structures linked by OffsetPtr fields
// in one contiguous byte array, for a target platform's pointer width and
// byte order.
//
// The caller walks its structures field by field:
//   if (writer.HasPendingBlock()) writer.Push(sizeof(S), &s, alignof(S));
//   writer.Transfer(s.count);                       // scalars
//   BlobReference ref;
//   writer.TransferOffsetPtr(s.data != nullptr, ref, alignof(E));
//   if (writer.HasPendingBlock()) { writer.Push(n * sizeof(E), s.data, alignof(E)); ...; writer.Pop(); }
//   writer.ReduceCopy(ref, alignof(E));
//   writer.Pop();
// so blocks appear depth first, each at an aligned offset after everything
// written before it.
//
// The output array is owned by the caller and must outlive the writer. Writing
// past the current block or popping an empty stack is a caller bug (assert).
// One thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <type_traits>

// Target platforms whose blobs carry 64-bit offsets: -2 (the running
// platform), 19, 24 and 25.
bool UsesLargeOffsetPointers(int targetPlatform);

// Where an offset pointer was written and where its target went.
struct BlobReference
{
    static constexpr std::uint64_t kNone = 0xFFFFF;

    std::uint64_t m_PointerOffset = kNone;
    std::uint64_t m_TargetOffset = kNone;
    // The output length before the target was aligned and written.
    std::uint64_t m_LengthBefore = kNone;
};

class BlobWriter
{
public:
    BlobWriter(dynamic_array<std::uint8_t>& output, TransferInstructionFlags flags, int targetPlatform);
    BlobWriter(const BlobWriter&) = delete;
    BlobWriter& operator=(const BlobWriter&) = delete;

    // Opens a zeroed block of size bytes at the output length rounded up to
    // alignment (a power of two).
    void Push(std::uint64_t size, const void* source, std::uint64_t alignment);
    void Pop();

    // Writes a 1-, 2-, 4- or 8-byte scalar at the next position of the top
    // block aligned to its size.
    template <class T>
    void Transfer(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "blob scalars are numbers");
        WriteScalar(&value, sizeof(T));
    }

    // Writes an offset pointer at the top block's position as it stands (not
    // aligned to the pointer width: a caller whose layout pads before a
    // pointer writes the padding first): the distance to
    // where the target will land (the output length rounded up to alignment),
    // or 0 without a target, and records both places in reference.
    void TransferOffsetPtr(bool hasTarget, BlobReference& reference, std::uint64_t alignment);
    // Stores value in the pointer width at output offset position.
    void WriteOffsetValue(std::uint64_t position, std::int64_t value);
    // With reduce-copy on, after the target of reference was written: when an
    // earlier, finished copy of the same bytes exists at a multiple of
    // alignment, points the pointer there and drops the new copy.
    void ReduceCopy(const BlobReference& reference, std::uint64_t alignment);

    bool HasPendingBlock() const { return m_PendingBlock; }
    void SetReduceCopy(bool enabled) { m_ReduceCopy = enabled; }
    bool GetReduceCopy() const { return m_ReduceCopy; }
    bool IsSwapped() const { return (m_Flags & kSwapEndianess) != 0; }
    // 8 or 4.
    int GetPointerSize() const { return m_LargeOffsets ? 8 : 4; }
    TransferInstructionFlags GetFlags() const { return m_Flags; }
    std::size_t GetDepth() const { return m_Contexts.size(); }

private:
    struct Context
    {
        std::uint64_t m_Base;
        std::uint64_t m_Position;
        const void* m_Source;
        std::uint64_t m_Size;
    };

    void WriteScalar(const void* value, std::size_t size);
    // Whether [begin, end) may be shared: finished bytes only, never the
    // still unwritten rest of an open block.
    bool IsFinished(std::uint64_t begin, std::uint64_t end, std::uint64_t lengthBefore) const;

    dynamic_array<std::uint8_t>& m_Output;
    TransferInstructionFlags m_Flags;
    bool m_LargeOffsets;
    bool m_PendingBlock = true;
    bool m_ReduceCopy = false;
    dynamic_array<Context> m_Contexts;
};
