/*
 * Appends nested blocks to one growing byte array and links them by offsets measured from each
 * pointer's own position. Push adds a zeroed block on top of a stack, the scalar and pointer
 * writers fill the top block, and Pop returns to the enclosing one. TransferOffsetPtr stores the
 * distance before the target exists, so the caller must push that target next, with the same
 * alignment. ReduceCopy follows once the target is complete.
 */
#include "Runtime/Serialization/BlobWrite.h"

#include "Runtime/Core/Logging/Assert.h"

#include <cstring>

bool UsesLargeOffsetPointers(int targetPlatform)
{
    return targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

namespace
{
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    // Alignments 0 and 1 leave the value alone, which also avoids a division by zero below.
    // Otherwise 13 with alignment 8 becomes 20 / 8 * 8 = 16, and 16 stays 16.
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

void StoreBytes(std::uint8_t* out, const void* value, std::size_t size, bool swap)
{
    std::memcpy(out, value, size);
    if (swap)
    {
        for (std::size_t i = 0; i < size / 2; ++i)
        {
            const std::uint8_t t = out[i];
            out[i] = out[size - 1 - i];
            out[size - 1 - i] = t;
        }
    }
}
}  // namespace

BlobWriter::BlobWriter(dynamic_array<std::uint8_t>& output, TransferInstructionFlags flags, int targetPlatform)
    : m_Output(output), m_Flags(flags), m_LargeOffsets(UsesLargeOffsetPointers(targetPlatform)),
      m_Contexts(kMemSerialization)
{
}

void BlobWriter::Push(std::uint64_t size, const void* source, std::uint64_t alignment)
{
    const std::uint64_t base = AlignUp(m_Output.size(), alignment);
    m_Contexts.push_back(Context{base, 0, source, size});
    m_Output.resize_initialized(base + size, 0);
    m_PendingBlock = false;
}

void BlobWriter::Pop()
{
    ASSERT(!m_Contexts.empty(), "BlobWriter: Pop without a block");
    if (!m_Contexts.empty())
        m_Contexts.pop_back();
}

void BlobWriter::WriteScalar(const void* value, std::size_t size)
{
    ASSERT(!m_Contexts.empty(), "BlobWriter: scalar written outside a block");
    if (m_Contexts.empty())
        return;
    Context& top = m_Contexts.back();
    // Alignment counts from the start of the output, not of the block: base 4 and position 1 give
    // offset 5, so a 4-byte value moves on to offset 8. Skipped bytes keep the zeros from Push.
    while ((top.m_Base + top.m_Position) % size != 0)
        ++top.m_Position;
    ASSERT(top.m_Position + size <= top.m_Size, "BlobWriter: scalar written past the end of its block");
    if (top.m_Position + size > top.m_Size)
        return;
    StoreBytes(m_Output.data() + top.m_Base + top.m_Position, value, size, IsSwapped());
    top.m_Position += size;
}

void BlobWriter::WriteOffsetValue(std::uint64_t position, std::int64_t value)
{
    const std::size_t width = std::size_t(GetPointerSize());
    ASSERT(position + width <= m_Output.size(), "BlobWriter: offset pointer outside the output");
    if (position + width > m_Output.size())
        return;
    if (m_LargeOffsets)
    {
        StoreBytes(m_Output.data() + position, &value, 8, IsSwapped());
    }
    else
    {
        // Narrowed as a number first, because copying four bytes straight out of the 64-bit value
        // would take the wrong half on a big-endian host.
        const std::int32_t narrow = std::int32_t(value);
        StoreBytes(m_Output.data() + position, &narrow, 4, IsSwapped());
    }
}

void BlobWriter::TransferOffsetPtr(bool hasTarget, BlobReference& reference, std::uint64_t alignment)
{
    ASSERT(!m_Contexts.empty(), "BlobWriter: offset pointer written outside a block");
    if (m_Contexts.empty())
        return;
    m_PendingBlock = hasTarget;
    Context& top = m_Contexts.back();
    const std::uint64_t p = top.m_Base + top.m_Position;
    const std::uint64_t lengthBefore = m_Output.size();
    // Push rounds the same length the same way, so the target lands at t. A pointer at 8, output
    // length 20 and alignment 16 give t = 32 and a stored 24.
    const std::uint64_t t = AlignUp(lengthBefore, alignment);
    WriteOffsetValue(p, hasTarget ? std::int64_t(t - p) : 0);
    if (hasTarget)
        reference = BlobReference{p, t, lengthBefore};
    else
        reference = BlobReference{};
    top.m_Position += std::uint64_t(GetPointerSize());
}

bool BlobWriter::IsFinished(std::uint64_t begin, std::uint64_t end, std::uint64_t lengthBefore) const
{
    // Bytes past the length before the target are cut away with it.
    if (end > lengthBefore)
        return false;
    for (const Context& context : m_Contexts)
    {
        const std::uint64_t unwrittenBegin = context.m_Base + context.m_Position;
        const std::uint64_t unwrittenEnd = context.m_Base + context.m_Size;
        // Half-open overlap test: with a block from 0 to 32 written up to 12, the range 8 to 16 is
        // refused and 4 to 12 passes.
        if (begin < unwrittenEnd && unwrittenBegin < end)
            return false;
    }
    return true;
}

void BlobWriter::ReduceCopy(const BlobReference& reference, std::uint64_t alignment)
{
    const std::uint64_t t = reference.m_TargetOffset;
    if (!m_ReduceCopy || t == BlobReference::kNone || t == 0 || t > m_Output.size())
        return;
    const std::uint64_t step = alignment == 0 ? 1 : alignment;
    // Covers the target and whatever was nested behind it, since all of that was appended after t.
    const std::uint64_t length = m_Output.size() - t;
    const std::uint8_t* bytes = m_Output.data();
    for (std::uint64_t s = 0; s < t; s += step)
    {
        if (!IsFinished(s, s + length, reference.m_LengthBefore))
            continue;
        if (length != 0 && std::memcmp(bytes + s, bytes + t, length) != 0)
            continue;
        WriteOffsetValue(reference.m_PointerOffset, std::int64_t(s) - std::int64_t(reference.m_PointerOffset));
        // Cutting at the length before alignment also removes the padding in front of t, so the
        // next block starts from there.
        m_Output.resize_uninitialized(reference.m_LengthBefore);
        return;
    }
}
