#include "Runtime/Animator/rotavex/ValueArray.h"

#include "Runtime/Animator/rotavex/Memory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rotavex
{
using math::float4;

namespace
{
const char* const kBuiltinNames[kBuiltinValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX",
    "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT",
    "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX",
    "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY",
    "ScaleZ", "DynamicCurve"};

std::uint32_t s_BuiltinIDs[kBuiltinValueCount];
std::once_flag s_BuiltinOnce;

void BuildBuiltinIDs()
{
    for (std::uint32_t i = 0; i < kBuiltinValueCount; ++i)
        s_BuiltinIDs[i] = CRC32(kBuiltinNames[i]);
}

template <class T>
T* AllocArray(memory::Allocator& alloc, std::uint32_t count, std::size_t alignment)
{
    return count == 0 ? nullptr : static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignment));
}

struct KindCounts
{
    std::uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

// Each kind's tally slot; every other type (and kLastType) falls in slot 0.
enum KindSlot : std::uint8_t
{
    kNoSlot,
    kBoolSlot,
    kIntSlot,
    kFloatSlot,
    kPositionSlot,
    kQuaternionSlot,
    kScaleSlot,
    kSlotCount
};
constexpr std::uint32_t kSlottedTypes = 16;
static_assert(kLastType < kSlottedTypes);

constexpr auto kSlotOfType = [] {
    std::array<std::uint8_t, kSlottedTypes> slots{};
    slots[kBoolType] = kBoolSlot;
    slots[kTriggerType] = kBoolSlot;
    slots[kInt32Type] = kIntSlot;
    slots[kFloatType] = kFloatSlot;
    slots[kPositionType] = kPositionSlot;
    slots[kQuaternionType] = kQuaternionSlot;
    slots[kScaleType] = kScaleSlot;
    return slots;
}();

// Every array, mask and sum record of a node is shaped by a walk of the
// constant's few hundred entries: a tally by table, where the switch's
// jump cost a branch per entry.
KindCounts CountKinds(const ValueArrayConstant* constant)
{
    KindCounts c;
    if (constant == nullptr)
        return c;
    const ValueConstant* v = constant->m_ValueArray.Get();
    std::uint32_t tally[kSlotCount] = {};
    for (std::uint32_t i = 0, n = constant->m_Count; i < n; ++i)
    {
        const std::uint32_t type = v[i].m_Type;
        ++tally[type < kSlottedTypes ? kSlotOfType[type] : std::uint8_t{kNoSlot}];
    }
    c.bools = tally[kBoolSlot];
    c.ints = tally[kIntSlot];
    c.floats = tally[kFloatSlot];
    c.positions = tally[kPositionSlot];
    c.quaternions = tally[kQuaternionSlot];
    c.scales = tally[kScaleSlot];
    return c;
}

template <class T>
T* Make(memory::Allocator& alloc)
{
    void* p = alloc.Allocate(sizeof(T), 8);
    return p == nullptr ? nullptr : new (p) T();
}

template <class T>
void Release(OffsetPtr<T>& field, memory::Allocator& alloc)
{
    alloc.Deallocate(field.Get());
    field.Set(nullptr);
}

// Flags of a mask kind, or none: a mask without a part reads as unset.
inline bool Flag(const OffsetPtr<std::uint8_t>& flags, std::uint32_t count, std::uint32_t i)
{
    return i < count && flags.Get()[i] != 0;
}

template <class Mask, class F>
void ForEachMaskKind(Mask* mask, F f)
{
    f(mask->m_IntValues, mask->m_IntCount);
    f(mask->m_FloatValues, mask->m_FloatCount);
    f(mask->m_PositionValues, mask->m_PositionCount);
    f(mask->m_QuaternionValues, mask->m_QuaternionCount);
    f(mask->m_ScaleValues, mask->m_ScaleCount);
}

constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;

// Each byte of the word as 1 where it was non-zero, else 0.
inline std::uint64_t NonZeroBytes(std::uint64_t bytes)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ((((bytes & low7) + low7) | bytes) >> 7) & kByteOnes;
}

// Every flag of mask set from combine(its flags, the other's), eight at a
// time; past the other's count the other reads as unset. Masks are combined
// for every value of every evaluation: a flag at a time, with its bounds
// checks, was most of their cost.
//
// Combine gives Word(flags, other) over eight flags and, with SSE2, Lanes
// over sixteen, each flag of the result 0 or 1.
template <class Combine>
void CombineFlags(std::uint8_t* flags, std::uint32_t count, const std::uint8_t* other, std::uint32_t otherCount,
                  Combine combine)
{
#if defined(__SSE2__)
    if (count == otherCount && count >= 16)
    {
        // As with words below, the last sixteen overlap the ones before.
        const __m128i lastFlags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + count - 16));
        const __m128i lastOther = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + count - 16));
        for (std::uint32_t i = 0; i + 16 < count; i += 16)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i), Combine::Lanes(a, b));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + count - 16), Combine::Lanes(lastFlags, lastOther));
        return;
    }
#endif
    if (count == otherCount && count >= 8)
    {
        // The last word overlaps the one before: it is combined from the
        // flags as they were before any was written.
        std::uint64_t lastFlags, lastOther;
        std::memcpy(&lastFlags, flags + count - 8, 8);
        std::memcpy(&lastOther, other + count - 8, 8);
        for (std::uint32_t i = 0; i + 8 < count; i += 8)
        {
            std::uint64_t a, b;
            std::memcpy(&a, flags + i, 8);
            std::memcpy(&b, other + i, 8);
            a = combine.Word(a, b);
            std::memcpy(flags + i, &a, 8);
        }
        lastFlags = combine.Word(lastFlags, lastOther);
        std::memcpy(flags + count - 8, &lastFlags, 8);
        return;
    }
    const std::uint32_t shared = std::min(count, otherCount);
    std::uint32_t i = 0;
    for (; i + 8 <= shared; i += 8)
    {
        std::uint64_t a, b;
        std::memcpy(&a, flags + i, 8);
        std::memcpy(&b, other + i, 8);
        a = combine.Word(a, b);
        std::memcpy(flags + i, &a, 8);
    }
    for (; i < count; ++i)
        flags[i] = std::uint8_t(combine.Word(flags[i], i < shared ? other[i] : 0) & 1u);
}

// A mask's flags lie in one block, kind after kind in ForEachMaskKind's
// order, every kind's pointer inside it (CreateValueArrayMask): the block,
// or null when the mask has no flags or its ends do not agree.
template <class Mask>
auto FlagBlock(Mask* mask, std::uint32_t& total)
{
    total = mask->m_IntCount + mask->m_FloatCount + mask->m_PositionCount + mask->m_QuaternionCount +
            mask->m_ScaleCount;
    const auto start = mask->m_IntValues.Get();
    const bool whole = start != nullptr && mask->m_ScaleValues.Get() + mask->m_ScaleCount == start + total;
    return whole ? start : nullptr;
}

// Whether every flag of a mask in one block is 0; false for any other.
bool NoFlagSet(const ValueArrayMask* mask)
{
    std::uint32_t total = 0;
    const std::uint8_t* flags = FlagBlock(mask, total);
    if (flags == nullptr)
        return total == 0;
#if defined(__SSE2__)
    if (total >= 16)
    {
        // The last sixteen may overlap the ones before.
        const auto load = [flags](std::uint32_t i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + i));
        };
        __m128i any = _mm_or_si128(load(0), load(total - 16));
        for (std::uint32_t i = 16; i + 16 < total; i += 16)
            any = _mm_or_si128(any, load(i));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    if (total < 8)
        return std::all_of(flags, flags + total, [](std::uint8_t flag) { return flag == 0; });
    // The last word may overlap the one before.
    std::uint64_t any;
    std::memcpy(&any, flags + total - 8, 8);
    for (std::uint32_t i = 0; i + 8 < total; i += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, flags + i, 8);
        any |= word;
    }
    return any == 0;
}

// count bytes of value by overlapping stores: a mask has a few dozen
// flags, fewer than the library fill's dispatch costs.
void FillFlags(std::uint8_t* flags, std::uint32_t count, std::uint8_t value)
{
#if defined(__SSE2__)
    if (count >= 16)
    {
        const __m128i lanes = _mm_set1_epi8(char(value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags), lanes);
        for (std::uint32_t i = 16; i + 16 < count; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i), lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + count - 16), lanes);
        return;
    }
    if (count >= 8)
    {
        const __m128i lanes = _mm_set1_epi8(char(value));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(flags), lanes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(flags + count - 8), lanes);
        return;
    }
#endif
    if (count >= 8)
    {
        const std::uint64_t word = kByteOnes * value;
        for (std::uint32_t i = 0; i + 8 < count; i += 8)
            std::memcpy(flags + i, &word, 8);
        std::memcpy(flags + count - 8, &word, 8);
        return;
    }
    if (count >= 4)
    {
        const std::uint32_t word = 0x01010101u * value;
        std::memcpy(flags, &word, 4);
        std::memcpy(flags + count - 4, &word, 4);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        flags[i] = value;
}

bool SameShape(const ValueArrayMask* a, const ValueArrayMask* b)
{
    return a->m_IntCount == b->m_IntCount && a->m_FloatCount == b->m_FloatCount &&
           a->m_PositionCount == b->m_PositionCount && a->m_QuaternionCount == b->m_QuaternionCount &&
           a->m_ScaleCount == b->m_ScaleCount;
}

// Kind by kind, for masks of different shapes; kept out of line so that
// the usual combination over whole blocks saves no registers for it.
template <class Combine>
[[gnu::noinline]] void CombineEachKind(ValueArrayMask* mask, const ValueArrayMask* other, Combine combine)
{
    CombineFlags(mask->m_IntValues.Get(), mask->m_IntCount, other->m_IntValues.Get(), other->m_IntCount, combine);
    CombineFlags(mask->m_FloatValues.Get(), mask->m_FloatCount, other->m_FloatValues.Get(), other->m_FloatCount,
                 combine);
    CombineFlags(mask->m_PositionValues.Get(), mask->m_PositionCount, other->m_PositionValues.Get(),
                 other->m_PositionCount, combine);
    CombineFlags(mask->m_QuaternionValues.Get(), mask->m_QuaternionCount, other->m_QuaternionValues.Get(),
                 other->m_QuaternionCount, combine);
    CombineFlags(mask->m_ScaleValues.Get(), mask->m_ScaleCount, other->m_ScaleValues.Get(), other->m_ScaleCount,
                 combine);
}

// Masks of one shape are combined over their blocks at once: a kind at a
// time, each kind's short tail went a flag at a time.
template <class Combine>
void ForEachMaskKindOfBoth(ValueArrayMask* mask, const ValueArrayMask* other, Combine combine)
{
    if (mask == other || SameShape(mask, other))
    {
        std::uint32_t total = 0;
        std::uint32_t otherTotal = 0;
        std::uint8_t* flags = FlagBlock(mask, total);
        const std::uint8_t* otherFlags = mask == other ? flags : FlagBlock(other, otherTotal);
        if (flags != nullptr && otherFlags != nullptr)
        {
            CombineFlags(flags, total, otherFlags, total, combine);
            return;
        }
    }
    CombineEachKind(mask, other, combine);
}

bool SameType(const ValueArrayConstant* a, std::uint32_t ai, const ValueArrayConstant* b, std::uint32_t bi)
{
    return ai < a->m_Count && bi < b->m_Count && a->m_ValueArray[ai].m_Type == b->m_ValueArray[bi].m_Type;
}

void CopyOneValue(std::uint32_t type, const ValueArray* source, std::uint32_t sourceIndex, ValueArray* destination,
                  std::uint32_t destinationIndex)
{
    switch (type)
    {
    case kBoolType:
    case kTriggerType:
        if (sourceIndex < source->m_BoolCount && destinationIndex < destination->m_BoolCount)
            destination->m_BoolValues[destinationIndex] = source->m_BoolValues[sourceIndex];
        break;
    case kInt32Type:
        if (sourceIndex < source->m_IntCount && destinationIndex < destination->m_IntCount)
            destination->m_IntValues[destinationIndex] = source->m_IntValues[sourceIndex];
        break;
    case kFloatType:
        if (sourceIndex < source->m_FloatCount && destinationIndex < destination->m_FloatCount)
            destination->m_FloatValues[destinationIndex] = source->m_FloatValues[sourceIndex];
        break;
    case kPositionType:
        if (sourceIndex < source->m_PositionCount && destinationIndex < destination->m_PositionCount)
            destination->m_PositionValues[destinationIndex] = source->m_PositionValues[sourceIndex];
        break;
    case kQuaternionType:
        if (sourceIndex < source->m_QuaternionCount && destinationIndex < destination->m_QuaternionCount)
            destination->m_QuaternionValues[destinationIndex] = source->m_QuaternionValues[sourceIndex];
        break;
    case kScaleType:
        if (sourceIndex < source->m_ScaleCount && destinationIndex < destination->m_ScaleCount)
            destination->m_ScaleValues[destinationIndex] = source->m_ScaleValues[sourceIndex];
        break;
    default: break;
    }
}
} // namespace

std::int32_t FindValueIndex(const ValueArrayConstant* constant, std::uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (std::uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::uint32_t GetBuiltinValueID(std::uint32_t index)
{
    std::call_once(s_BuiltinOnce, BuildBuiltinIDs);
    return index < kBuiltinValueCount ? s_BuiltinIDs[index] : 0;
}

const char* GetBuiltinValueName(std::uint32_t index)
{
    return index < kBuiltinValueCount ? kBuiltinNames[index] : nullptr;
}

void InitValueArrayConstant(ValueArrayConstant* constant, std::uint32_t kind, std::uint32_t count,
                            memory::Allocator& alloc)
{
    ValueConstant* entries = AllocArray<ValueConstant>(alloc, count, 4);
    constant->m_Count = entries == nullptr ? 0 : count;
    for (std::uint32_t i = 0; i < constant->m_Count; ++i)
        entries[i] = ValueConstant{0, 0, kind, i};
    constant->m_ValueArray.Set(entries);
}

ValueArrayConstant* CreateValueArrayConstant(std::uint32_t kind, std::uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* constant = Make<ValueArrayConstant>(alloc);
    if (constant != nullptr)
        InitValueArrayConstant(constant, kind, count, alloc);
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, std::uint32_t count,
                                           memory::Allocator& alloc)
{
    ValueArrayConstant* constant = Make<ValueArrayConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    count = source == nullptr ? 0 : std::min(count, source->m_Count);
    ValueConstant* entries = AllocArray<ValueConstant>(alloc, count, 4);
    constant->m_Count = entries == nullptr ? 0 : count;
    for (std::uint32_t i = 0; i < constant->m_Count; ++i)
        entries[i] = source->m_ValueArray[i];
    constant->m_ValueArray.Set(entries);
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    Release(constant->m_ValueArray, alloc);
    alloc.Deallocate(constant);
}

namespace
{
// Where a record made with its data in one block has that data: the first
// 16-byte boundary past the record.
template <class Record>
constexpr std::size_t kDataOffset = (sizeof(Record) + 15) & ~std::size_t(15);

// Points field at count elements from at onwards, or at none.
template <class T>
void PlaceArray(OffsetPtr<T>& field, std::uint32_t& countField, std::uint32_t count, std::uint8_t*& at)
{
    countField = count;
    field.Set(count != 0 ? reinterpret_cast<T*>(at) : nullptr);
    at += sizeof(T) * count;
}

// A value array or mask is read and written whole, every evaluation, after
// the other Animators' have pushed it out of the cache: its record and
// arrays share one block on a line boundary, so that each pass misses only
// the lines its bytes need, and misses them in address order.
constexpr std::size_t kBlockAlignment = 64;
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    const KindCounts c = CountKinds(constant);
    // In the order a clip writes them; the vectors first, on their 16-byte
    // boundaries.
    const std::size_t size = kDataOffset<ValueArray> + sizeof(float4) * (std::size_t(c.positions) + c.quaternions + c.scales) +
                             sizeof(float) * std::size_t(c.floats) + sizeof(std::int32_t) * std::size_t(c.ints) +
                             std::size_t(c.bools);
    void* memory = alloc.Allocate(size, kBlockAlignment);
    if (memory == nullptr)
        return nullptr;
    ValueArray* values = new (memory) ValueArray();
    std::uint8_t* at = static_cast<std::uint8_t*>(memory) + kDataOffset<ValueArray>;
    PlaceArray(values->m_PositionValues, values->m_PositionCount, c.positions, at);
    PlaceArray(values->m_QuaternionValues, values->m_QuaternionCount, c.quaternions, at);
    PlaceArray(values->m_ScaleValues, values->m_ScaleCount, c.scales, at);
    PlaceArray(values->m_FloatValues, values->m_FloatCount, c.floats, at);
    PlaceArray(values->m_IntValues, values->m_IntCount, c.ints, at);
    PlaceArray(values->m_BoolValues, values->m_BoolCount, c.bools, at);
    // New values are the defaults a reset gives.
    ResetValueArray(values);
    return values;
}

namespace
{
// Whether CreateValueArray made the arrays in the record's block: each
// non-empty kind starts where the one before it in the block ends. Arrays
// made elsewhere (a constant's defaults put together by hand) were each
// allocated on their own.
bool ArraysInRecordBlock(const ValueArray* values)
{
    const std::uint8_t* at = reinterpret_cast<const std::uint8_t*>(values) + kDataOffset<ValueArray>;
    bool inBlock = true;
    const auto follows = [&](const auto& field, std::uint32_t count) {
        using T = std::remove_cvref_t<decltype(*field.Get())>;
        if (count == 0)
            return;
        inBlock = inBlock && reinterpret_cast<const std::uint8_t*>(field.Get()) == at;
        at += sizeof(T) * count;
    };
    follows(values->m_PositionValues, values->m_PositionCount);
    follows(values->m_QuaternionValues, values->m_QuaternionCount);
    follows(values->m_ScaleValues, values->m_ScaleCount);
    follows(values->m_FloatValues, values->m_FloatCount);
    follows(values->m_IntValues, values->m_IntCount);
    follows(values->m_BoolValues, values->m_BoolCount);
    return inBlock;
}
} // namespace

void DestroyValueArray(ValueArray* values, memory::Allocator& alloc)
{
    if (values == nullptr)
        return;
    if (!ArraysInRecordBlock(values))
    {
        Release(values->m_BoolValues, alloc);
        Release(values->m_IntValues, alloc);
        Release(values->m_FloatValues, alloc);
        Release(values->m_PositionValues, alloc);
        Release(values->m_QuaternionValues, alloc);
        Release(values->m_ScaleValues, alloc);
    }
    alloc.Deallocate(values);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    const KindCounts c = CountKinds(constant);
    const std::uint32_t total = c.ints + c.floats + c.positions + c.quaternions + c.scales;
    void* memory = alloc.Allocate(kDataOffset<ValueArrayMask> + total, kBlockAlignment);
    if (memory == nullptr)
        return nullptr;
    ValueArrayMask* mask = new (memory) ValueArrayMask();
    std::uint8_t* at = static_cast<std::uint8_t*>(memory) + kDataOffset<ValueArrayMask>;
    if (total == 0)
        return mask;
    std::memset(at, 0, total);
    // ForEachMaskKind's order, which FlagBlock reads the block in; an empty
    // kind still points into the block, so that its ends agree.
    const std::uint32_t counts[] = {c.ints, c.floats, c.positions, c.quaternions, c.scales};
    std::uint32_t kind = 0;
    ForEachMaskKind(mask, [&](OffsetPtr<std::uint8_t>& f, std::uint32_t& n) {
        n = counts[kind++];
        f.Set(at);
        at += n;
    });
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc)
{
    // CreateValueArrayMask puts the flags in the record's block.
    if (mask != nullptr)
        alloc.Deallocate(mask);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    // A mixer's sums are written for every value of every blend: the record
    // and the sums share one block, in the order the blend reaches them.
    // Without room for it the record is made alone, with no sums.
    const KindCounts c = CountKinds(constant);
    const std::size_t total = std::size_t(c.positions) + c.quaternions + c.scales + c.floats + c.ints;
    void* memory = alloc.Allocate(kDataOffset<ValueArrayWeight> + sizeof(float) * total, kBlockAlignment);
    if (memory == nullptr)
        return Make<ValueArrayWeight>(alloc);
    ValueArrayWeight* weight = new (memory) ValueArrayWeight();
    std::uint8_t* at = static_cast<std::uint8_t*>(memory) + kDataOffset<ValueArrayWeight>;
    std::memset(at, 0, sizeof(float) * total);
    PlaceArray(weight->m_PositionValues, weight->m_PositionCount, c.positions, at);
    PlaceArray(weight->m_QuaternionValues, weight->m_QuaternionCount, c.quaternions, at);
    PlaceArray(weight->m_ScaleValues, weight->m_ScaleCount, c.scales, at);
    PlaceArray(weight->m_FloatValues, weight->m_FloatCount, c.floats, at);
    PlaceArray(weight->m_IntValues, weight->m_IntCount, c.ints, at);
    return weight;
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& alloc)
{
    // CreateValueArrayWeight puts the sums in the record's block.
    if (weight != nullptr)
        alloc.Deallocate(weight);
}

namespace
{
// Out of line, so that filling a mask in one block saves no registers for
// the kind-by-kind fill.
[[gnu::noinline]] void FillEachKind(ValueArrayMask* mask, std::uint8_t value)
{
    ForEachMaskKind(mask, [&](OffsetPtr<std::uint8_t>& f, std::uint32_t& n) { std::fill_n(f.Get(), n, value); });
}
} // namespace

void SetValueArrayMask(ValueArrayMask* mask, std::uint8_t value)
{
    // Every evaluation clears its result's mask twice and a clip's write
    // sets it: a mask laid out by CreateValueArrayMask, its flags right past
    // the record, is told from two offsets, with neither pointer decoded.
    constexpr std::int64_t kFlagsAt = kDataOffset<ValueArrayMask>;
    const std::uint32_t total = mask->m_IntCount + mask->m_FloatCount + mask->m_PositionCount +
                                mask->m_QuaternionCount + mask->m_ScaleCount;
    const std::int64_t start = std::int64_t(offsetof(ValueArrayMask, m_IntValues)) + mask->m_IntValues.GetOffset();
    const std::int64_t end = std::int64_t(offsetof(ValueArrayMask, m_ScaleValues)) +
                             mask->m_ScaleValues.GetOffset() + mask->m_ScaleCount;
    if (start == kFlagsAt && end == kFlagsAt + total)
    {
        FillFlags(reinterpret_cast<std::uint8_t*>(mask) + kFlagsAt, total, value);
        return;
    }
    std::uint32_t blockTotal = 0;
    if (std::uint8_t* block = FlagBlock(mask, blockTotal))
    {
        FillFlags(block, blockTotal, value);
        return;
    }
    FillEachKind(mask, value);
}

void ClearValueArrayMask(ValueArrayMask* mask)
{
    SetValueArrayMask(mask, 0);
}

void SetValueArrayWeight(ValueArrayWeight* weight, float value)
{
    ForEachMaskKind(weight, [&](OffsetPtr<float>& f, std::uint32_t& n) { std::fill_n(f.Get(), n, value); });
}

namespace
{
#if defined(__SSE2__)
// 1 in each lane that was non-zero, else 0.
inline __m128i NonZeroLanes(__m128i bytes)
{
    return _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi8(1));
}
#endif

struct CopyFlags
{
    static std::uint64_t Word(std::uint64_t, std::uint64_t other) { return NonZeroBytes(other); }
#if defined(__SSE2__)
    static __m128i Lanes(__m128i, __m128i other) { return NonZeroLanes(other); }
#endif
};

struct AndFlags
{
    static std::uint64_t Word(std::uint64_t flags, std::uint64_t with) { return NonZeroBytes(flags) & NonZeroBytes(with); }
#if defined(__SSE2__)
    static __m128i Lanes(__m128i flags, __m128i with) { return _mm_and_si128(NonZeroLanes(flags), NonZeroLanes(with)); }
#endif
};

struct InvertFlags
{
    static std::uint64_t Word(std::uint64_t flags, std::uint64_t) { return NonZeroBytes(flags) ^ kByteOnes; }
#if defined(__SSE2__)
    static __m128i Lanes(__m128i flags, __m128i)
    {
        return _mm_and_si128(_mm_cmpeq_epi8(flags, _mm_setzero_si128()), _mm_set1_epi8(1));
    }
#endif
};
} // namespace

void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ForEachMaskKindOfBoth(destination, source, CopyFlags());
}

void AndValueArrayMask(ValueArrayMask* mask, const ValueArrayMask* other)
{
    ForEachMaskKindOfBoth(mask, other, AndFlags());
}

bool AllValueArrayFlagsSet(const ValueArrayMask* mask)
{
    bool all = true;
    ForEachMaskKind(mask, [&](const OffsetPtr<std::uint8_t>& f, std::uint32_t n) {
        const std::uint8_t* flags = f.Get();
        all = all && (n == 0 || (flags != nullptr && std::all_of(flags, flags + n, [](std::uint8_t b) { return b != 0; })));
    });
    return all;
}

void InvertValueArrayMask(ValueArrayMask* mask)
{
#if defined(__SSE2__)
    // Every evaluation inverts its result's mask of a few dozen flags: the
    // two loads are taken before either store, since they may overlap.
    std::uint32_t total = 0;
    std::uint8_t* block = FlagBlock(mask, total);
    if (block != nullptr && total >= 16 && total <= 32)
    {
        __m128i* first = reinterpret_cast<__m128i*>(block);
        __m128i* last = reinterpret_cast<__m128i*>(block + total - 16);
        const __m128i a = _mm_loadu_si128(first);
        const __m128i b = _mm_loadu_si128(last);
        _mm_storeu_si128(first, InvertFlags::Lanes(a, a));
        _mm_storeu_si128(last, InvertFlags::Lanes(b, b));
        return;
    }
#endif
    ForEachMaskKindOfBoth(mask, mask, InvertFlags());
}

namespace
{
// A mixer resets its scratch values for every blend: a few floats, where
// the library fill's call and dispatch cost more than the stores.
void ZeroFloats(float* values, std::uint32_t count)
{
#if defined(__SSE2__)
    if (count >= 4)
    {
        // The last four overlap the ones before.
        const __m128 zero = _mm_setzero_ps();
        for (std::uint32_t i = 0; i + 4 < count; i += 4)
            _mm_storeu_ps(values + i, zero);
        _mm_storeu_ps(values + count - 4, zero);
        return;
    }
#endif
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = 0.f;
}

void FillVectors(float4* values, std::uint32_t count, const float4& value)
{
#pragma GCC unroll 2
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = value;
}
} // namespace

void ResetValueArray(ValueArray* values)
{
    std::fill_n(values->m_BoolValues.Get(), values->m_BoolCount, std::uint8_t(0));
    std::fill_n(values->m_IntValues.Get(), values->m_IntCount, 0);
    ZeroFloats(values->m_FloatValues.Get(), values->m_FloatCount);
    FillVectors(values->m_PositionValues.Get(), values->m_PositionCount, float4{});
    FillVectors(values->m_QuaternionValues.Get(), values->m_QuaternionCount, math::QuatIdentity());
    FillVectors(values->m_ScaleValues.Get(), values->m_ScaleCount, float4{1.f, 1.f, 1.f, 1.f});
}

namespace
{
#if defined(__SSE2__)
// A node's values are copied on every transition frame: a few floats and
// vectors, by hand, where the library copy's call and dispatch cost more
// than the loads and stores.
void CopyFloats(const float* from, float* to, std::uint32_t count)
{
    if (count >= 4)
    {
        // The last four overlap the ones before; copied again, they are
        // the same.
        const __m128 last = _mm_loadu_ps(from + count - 4);
        for (std::uint32_t i = 0; i + 4 < count; i += 4)
            _mm_storeu_ps(to + i, _mm_loadu_ps(from + i));
        _mm_storeu_ps(to + count - 4, last);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        to[i] = from[i];
}

void CopyVectors(const float4* from, float4* to, std::uint32_t count)
{
#pragma GCC unroll 2
    for (std::uint32_t i = 0; i < count; ++i)
        _mm_storeu_ps(&to[i].x, _mm_loadu_ps(&from[i].x));
}
#else
void CopyFloats(const float* from, float* to, std::uint32_t count)
{
    std::copy_n(from, count, to);
}

void CopyVectors(const float4* from, float4* to, std::uint32_t count)
{
    std::copy_n(from, count, to);
}
#endif
} // namespace

void CopyValueArray(const ValueArray* source, ValueArray* destination)
{
    std::copy_n(source->m_BoolValues.Get(), std::min(source->m_BoolCount, destination->m_BoolCount),
                destination->m_BoolValues.Get());
    std::copy_n(source->m_IntValues.Get(), std::min(source->m_IntCount, destination->m_IntCount),
                destination->m_IntValues.Get());
    CopyFloats(source->m_FloatValues.Get(), destination->m_FloatValues.Get(),
               std::min(source->m_FloatCount, destination->m_FloatCount));
    CopyVectors(source->m_PositionValues.Get(), destination->m_PositionValues.Get(),
                std::min(source->m_PositionCount, destination->m_PositionCount));
    CopyVectors(source->m_QuaternionValues.Get(), destination->m_QuaternionValues.Get(),
                std::min(source->m_QuaternionCount, destination->m_QuaternionCount));
    CopyVectors(source->m_ScaleValues.Get(), destination->m_ScaleValues.Get(),
                std::min(source->m_ScaleCount, destination->m_ScaleCount));
}

namespace
{
// Out of line, so that the usual call, which finds no flag set, saves no
// registers for the copy.
[[gnu::noinline]] void CopyFlaggedValues(const ValueArray* source, ValueArray* destination,
                                         const ValueArrayMask* mask)
{
    for (std::uint32_t i = 0; i < destination->m_PositionCount; ++i)
        if (Flag(mask->m_PositionValues, mask->m_PositionCount, i) && i < source->m_PositionCount)
            destination->m_PositionValues[i] = source->m_PositionValues[i];
    for (std::uint32_t i = 0; i < destination->m_QuaternionCount; ++i)
        if (Flag(mask->m_QuaternionValues, mask->m_QuaternionCount, i) && i < source->m_QuaternionCount)
            destination->m_QuaternionValues[i] = source->m_QuaternionValues[i];
    for (std::uint32_t i = 0; i < destination->m_ScaleCount; ++i)
        if (Flag(mask->m_ScaleValues, mask->m_ScaleCount, i) && i < source->m_ScaleCount)
            destination->m_ScaleValues[i] = source->m_ScaleValues[i];
    for (std::uint32_t i = 0; i < destination->m_FloatCount; ++i)
        if (Flag(mask->m_FloatValues, mask->m_FloatCount, i) && i < source->m_FloatCount)
            destination->m_FloatValues[i] = source->m_FloatValues[i];
    for (std::uint32_t i = 0; i < destination->m_IntCount; ++i)
        if (Flag(mask->m_IntValues, mask->m_IntCount, i) && i < source->m_IntCount)
            destination->m_IntValues[i] = source->m_IntValues[i];
    for (std::uint32_t i = 0; i < destination->m_BoolCount; ++i)
        if (Flag(mask->m_BoolValues, mask->m_BoolCount, i) && i < source->m_BoolCount)
            destination->m_BoolValues[i] = source->m_BoolValues[i];
}
} // namespace

void CopyValueArrayMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    // Mostly every value was written and none is asked for.
    if (mask->m_BoolCount == 0 && NoFlagSet(mask))
        return;
    CopyFlaggedValues(source, destination, mask);
}

void CopyValueArrayByDestinationMap(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                                    const ValueArrayConstant* destinationConstant, ValueArray* destination,
                                    const std::int32_t* map)
{
    // Every curve-driven parameter of every evaluation comes through here:
    // the entries are reached once, not through their records per value.
    const ValueConstant* from = sourceConstant->m_ValueArray.Get();
    const ValueConstant* to = destinationConstant->m_ValueArray.Get();
    const std::uint32_t fromCount = sourceConstant->m_Count;
    // Floats, the kind curves drive parameters with, without the general
    // copy's dispatch.
    // The counts are read once: no copy changes an array's size.
    const float* fromFloats = source->m_FloatValues.Get();
    float* toFloats = destination->m_FloatValues.Get();
    const std::uint32_t fromFloatCount = source->m_FloatCount;
    const std::uint32_t toFloatCount = destination->m_FloatCount;
    for (std::uint32_t i = 0, n = destinationConstant->m_Count; i < n; ++i)
    {
        // A negative entry (none) made unsigned lies past every count.
        const std::uint32_t m = std::uint32_t(map[i]);
        if (m >= fromCount || from[m].m_Type != to[i].m_Type)
            continue;
        const std::uint32_t type = from[m].m_Type;
        const std::uint32_t fromIndex = from[m].m_Index;
        const std::uint32_t toIndex = to[i].m_Index;
        if (type == kFloatType)
        {
            if (fromIndex < fromFloatCount && toIndex < toFloatCount)
                toFloats[toIndex] = fromFloats[fromIndex];
            continue;
        }
        CopyOneValue(type, source, fromIndex, destination, toIndex);
    }
}

ValueCopyPlan* CreateValueCopyPlan(const ValueArrayConstant* sourceConstant,
                                   const ValueArrayConstant* destinationConstant, const std::int32_t* map,
                                   memory::Allocator& alloc)
{
    if (sourceConstant == nullptr || destinationConstant == nullptr || map == nullptr)
        return nullptr;
    const ValueConstant* from = sourceConstant->m_ValueArray.Get();
    const ValueConstant* to = destinationConstant->m_ValueArray.Get();
    const std::uint32_t fromCount = sourceConstant->m_Count;
    const std::uint32_t n = destinationConstant->m_Count;
    // The same tests as the copy by map, so that the plan skips what it skips.
    std::uint32_t pairCount = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint32_t m = std::uint32_t(map[i]);
        if (m >= fromCount || from[m].m_Type != to[i].m_Type)
            continue;
        if (from[m].m_Type != kFloatType || from[m].m_Index > UINT16_MAX || to[i].m_Index > UINT16_MAX)
            return nullptr;
        ++pairCount;
    }
    static_assert(sizeof(ValueCopyPlan) % alignof(std::uint16_t) == 0);
    void* memory = alloc.Allocate(sizeof(ValueCopyPlan) + sizeof(std::uint16_t) * 2 * pairCount, 64);
    if (memory == nullptr)
        return nullptr;
    ValueCopyPlan* plan = new (memory) ValueCopyPlan();
    plan->sourceConstant = sourceConstant;
    plan->destinationConstant = destinationConstant;
    plan->map = map;
    plan->pairCount = pairCount;
    auto* pairs = reinterpret_cast<std::uint16_t*>(plan + 1);
    std::uint32_t p = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint32_t m = std::uint32_t(map[i]);
        if (m >= fromCount || from[m].m_Type != to[i].m_Type)
            continue;
        pairs[p++] = std::uint16_t(from[m].m_Index);
        pairs[p++] = std::uint16_t(to[i].m_Index);
        plan->sourceFloatsNeeded = std::max(plan->sourceFloatsNeeded, from[m].m_Index + 1);
        plan->destinationFloatsNeeded = std::max(plan->destinationFloatsNeeded, to[i].m_Index + 1);
    }
    return plan;
}

void DestroyValueCopyPlan(ValueCopyPlan* plan, memory::Allocator& alloc)
{
    // The pairs live in the plan's block.
    if (plan != nullptr)
        alloc.Deallocate(plan);
}

void CopyValueArrayByPlan(const ValueCopyPlan* plan, const ValueArrayConstant* sourceConstant,
                          const ValueArray* source, const ValueArrayConstant* destinationConstant,
                          ValueArray* destination, const std::int32_t* map)
{
    // An array too short for some pair skips only that pair in the copy by
    // map; it is never so in practice, so the map handles it.
    if (plan == nullptr || plan->sourceConstant != sourceConstant ||
        plan->destinationConstant != destinationConstant || plan->map != map ||
        source->m_FloatCount < plan->sourceFloatsNeeded || destination->m_FloatCount < plan->destinationFloatsNeeded)
    {
        CopyValueArrayByDestinationMap(sourceConstant, source, destinationConstant, destination, map);
        return;
    }
    const float* fromFloats = source->m_FloatValues.Get();
    float* toFloats = destination->m_FloatValues.Get();
    const std::uint16_t* pair = plan->Pairs();
    for (std::uint32_t i = 0, n = plan->pairCount; i < n; ++i, pair += 2)
        toFloats[pair[1]] = fromFloats[pair[0]];
}

void CopyValueArrayBySourceMap(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                               const ValueArrayConstant* destinationConstant, ValueArray* destination,
                               const std::int32_t* map)
{
    for (std::uint32_t i = 0; i < sourceConstant->m_Count; ++i)
    {
        if (map[i] < 0 || !SameType(sourceConstant, i, destinationConstant, static_cast<std::uint32_t>(map[i])))
            continue;
        const ValueConstant& s = sourceConstant->m_ValueArray[i];
        CopyOneValue(s.m_Type, source, s.m_Index, destination, destinationConstant->m_ValueArray[map[i]].m_Index);
    }
}

namespace
{
// A kind's elements without Get()'s null test, which the blends paid for
// some twenty arrays a call: they index a kind's arrays only below the
// accumulator's count of it, which a blend's arrays share.
template <class T>
inline T* Elements(OffsetPtr<T>& field)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&field) + field.GetOffset());
}
template <class T>
inline const T* Elements(const OffsetPtr<T>& field)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(&field) + field.GetOffset());
}

// Clears a value on its first touch by a mixer input.
template <class T>
bool FirstTouch(std::uint8_t& touched, float& weightSum, T& value, float startSum, const T& zero)
{
    if (touched != 0)
        return false;
    weightSum = startSum;
    value = zero;
    touched = 1;
    return true;
}

constexpr std::uint32_t kFourFlags = 0x01010101u;

inline std::uint32_t FourFlags(const std::uint8_t* flags)
{
    std::uint32_t word;
    std::memcpy(&word, flags, sizeof word);
    return word;
}

#if defined(__SSE2__)
// Most of a transition's blend is dot products, taken here four at once:
// the pairs' products are transposed and summed column by column, which
// adds them in the scalar Dot's order, x + y, then z, then w.
inline __m128 FourDots(const __m128 (&a)[4], const __m128 (&b)[4])
{
    __m128 p0 = _mm_mul_ps(a[0], b[0]);
    __m128 p1 = _mm_mul_ps(a[1], b[1]);
    __m128 p2 = _mm_mul_ps(a[2], b[2]);
    __m128 p3 = _mm_mul_ps(a[3], b[3]);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(p0, p1), p2), p3);
}

template <int kLane>
inline __m128 Lane(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

// Each of other negated where its dot with the reference has the sign bit
// set, as QuatAlign does it, by flipping the sign bits.
inline void AlignFour(const __m128 (&reference)[4], __m128 (&other)[4])
{
    const __m128 signs = _mm_and_ps(FourDots(reference, other), _mm_set1_ps(-0.f));
    other[0] = _mm_xor_ps(other[0], Lane<0>(signs));
    other[1] = _mm_xor_ps(other[1], Lane<1>(signs));
    other[2] = _mm_xor_ps(other[2], Lane<2>(signs));
    other[3] = _mm_xor_ps(other[3], Lane<3>(signs));
}

inline void LoadFour(const float4* v, __m128 (&out)[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = _mm_loadu_ps(&v[j].x);
}

// Four values that the source sets, all untouched (first) or all touched
// before: the scalar steps for each, with the same roundings.
template <bool kRotation>
void AccumulateFour(float4* acc, float* sums, std::uint8_t* touched, const float4* src, float w, bool first)
{
    const __m128 weight = _mm_set1_ps(w);
    __m128 a[4];
    __m128 b[4];
    if (first)
        a[0] = a[1] = a[2] = a[3] = _mm_setzero_ps();
    else
        LoadFour(acc, a);
    LoadFour(src, b);
    if (kRotation)
        AlignFour(a, b);
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(&acc[j].x, _mm_add_ps(a[j], _mm_mul_ps(b[j], weight)));
    const __m128 sum = first ? _mm_setzero_ps() : _mm_loadu_ps(sums);
    _mm_storeu_ps(sums, _mm_add_ps(sum, weight));
    if (first)
        std::memcpy(touched, &kFourFlags, sizeof kFourFlags);
}
#endif

// A transition blends two inputs every frame: the kind is fixed per loop and
// the source's flags are read without a bounds test per value. Mostly the
// source sets every value and the first input touches them all, so values
// go four at a time where their flags agree.
template <bool kRotation>
void AccumulateVectors(float4* acc, float* sums, std::uint8_t* touched, const float4* src,
                       const OffsetPtr<std::uint8_t>& srcMask, std::uint32_t maskCount, std::uint32_t n, float w)
{
    const std::uint8_t* flags = srcMask.Get();
    const std::uint32_t flagged = flags != nullptr ? std::min(n, maskCount) : 0;
    std::uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= flagged; i += 4)
    {
        const std::uint32_t before = FourFlags(touched + i);
        if (FourFlags(flags + i) != kFourFlags || (before != 0 && before != kFourFlags))
            break;
        AccumulateFour<kRotation>(acc + i, sums + i, touched + i, src + i, w, before == 0);
    }
#endif
    for (; i < flagged; ++i)
    {
        if (flags[i] == 0)
            continue;
        FirstTouch(touched[i], sums[i], acc[i], 0.f, float4{});
        sums[i] += w;
        acc[i] = acc[i] + w * (kRotation ? math::QuatAlign(acc[i], src[i]) : src[i]);
    }
}

// As AccumulateVectors, for floats: the arrays are reached once, not
// through their records for every value, which the flag stores could alias.
void AccumulateFloats(float* acc, float* sums, std::uint8_t* touched, const float* src,
                      const OffsetPtr<std::uint8_t>& srcMask, std::uint32_t maskCount, std::uint32_t n, float w)
{
    const std::uint8_t* flags = srcMask.Get();
    const std::uint32_t flagged = flags != nullptr ? std::min(n, maskCount) : 0;
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 weight = _mm_set1_ps(w);
    for (; i + 4 <= flagged; i += 4)
    {
        const std::uint32_t before = FourFlags(touched + i);
        if (FourFlags(flags + i) != kFourFlags || (before != 0 && before != kFourFlags))
            break;
        const bool first = before == 0;
        const __m128 value = first ? _mm_setzero_ps() : _mm_loadu_ps(acc + i);
        _mm_storeu_ps(acc + i, _mm_add_ps(value, _mm_mul_ps(weight, _mm_loadu_ps(src + i))));
        const __m128 sum = first ? _mm_setzero_ps() : _mm_loadu_ps(sums + i);
        _mm_storeu_ps(sums + i, _mm_add_ps(sum, weight));
        if (first)
            std::memcpy(touched + i, &kFourFlags, sizeof kFourFlags);
    }
#endif
    for (; i < flagged; ++i)
    {
        if (flags[i] == 0)
            continue;
        FirstTouch(touched[i], sums[i], acc[i], 0.f, 0.f);
        sums[i] += w;
        acc[i] += w * src[i];
    }
}

#if defined(__SSE2__)
// Four touched values completed against their defaults where their sums
// fall short of 1; the others are stored back unchanged.
template <bool kRotation>
void CompleteFour(float4* acc, const float* sums, const float4* def)
{
    const __m128 one = _mm_set1_ps(1.f);
    const __m128 sum = _mm_loadu_ps(sums);
    const __m128 short4 = _mm_cmplt_ps(sum, one);
    if (_mm_movemask_ps(short4) == 0)
        return;
    const __m128 rest = _mm_sub_ps(one, sum);
    __m128 a[4];
    __m128 d[4];
    LoadFour(acc, a);
    LoadFour(def, d);
    if (kRotation)
        AlignFour(a, d);
    const __m128 rests[4] = {Lane<0>(rest), Lane<1>(rest), Lane<2>(rest), Lane<3>(rest)};
    const __m128 shorts[4] = {Lane<0>(short4), Lane<1>(short4), Lane<2>(short4), Lane<3>(short4)};
    for (int j = 0; j < 4; ++j)
    {
        const __m128 completed = _mm_add_ps(a[j], _mm_mul_ps(d[j], rests[j]));
        _mm_storeu_ps(&acc[j].x, _mm_or_ps(_mm_and_ps(shorts[j], completed), _mm_andnot_ps(shorts[j], a[j])));
    }
}

// QuatNormalize of four rotations, RSqrt's steps lane by lane.
void NormalizeFour(float4* q)
{
    __m128 v[4];
    LoadFour(q, v);
    const __m128 len2 = FourDots(v, v);
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128i notFinite = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(len2), exponent), exponent);
    const __m128 usable = _mm_andnot_ps(_mm_castsi128_ps(notFinite), _mm_cmpgt_ps(len2, _mm_setzero_ps()));
    __m128 y = _mm_div_ps(_mm_set1_ps(1.f), _mm_sqrt_ps(len2));
    y = _mm_and_ps(y, _mm_castsi128_ps(_mm_set1_epi32(int(0xFFFFF000u))));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    const __m128 halfLen2 = _mm_mul_ps(half, len2);
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(halfLen2, y), y)));
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(halfLen2, y), y)));
    const __m128 identity = _mm_set_ps(1.f, 0.f, 0.f, 0.f);
    const __m128 scales[4] = {Lane<0>(y), Lane<1>(y), Lane<2>(y), Lane<3>(y)};
    const __m128 usables[4] = {Lane<0>(usable), Lane<1>(usable), Lane<2>(usable), Lane<3>(usable)};
    for (int j = 0; j < 4; ++j)
    {
        const __m128 scaled = _mm_mul_ps(v[j], scales[j]);
        _mm_storeu_ps(&q[j].x, _mm_or_ps(_mm_and_ps(usables[j], scaled), _mm_andnot_ps(usables[j], identity)));
    }
}
#endif

template <bool kRotation>
void CompleteVectors(float4* acc, const float* sums, const std::uint8_t* flags, const float4* def, std::uint32_t n)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n && FourFlags(flags + i) == kFourFlags; i += 4)
        CompleteFour<kRotation>(acc + i, sums + i, def + i);
#endif
    for (; i < n; ++i)
        if (flags[i] != 0 && sums[i] < 1.f)
            acc[i] = acc[i] + (1.f - sums[i]) * (kRotation ? math::QuatAlign(acc[i], def[i]) : def[i]);
}

void NormalizeTouched(float4* q, const std::uint8_t* flags, std::uint32_t n)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n && FourFlags(flags + i) == kFourFlags; i += 4)
        NormalizeFour(q + i);
#endif
    for (; i < n; ++i)
        if (flags[i] != 0)
            q[i] = math::QuatNormalize(q[i]);
}
#if defined(__SSE2__)
// Whether every one of total (at least one) flags is set.
bool EveryFlagSet(const std::uint8_t* flags, std::uint32_t total)
{
    if (total >= 16)
    {
        // The last sixteen may overlap the ones before.
        const __m128i zero = _mm_setzero_si128();
        const auto unset = [&](std::uint32_t i) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + i)), zero);
        };
        __m128i any = _mm_or_si128(unset(0), unset(total - 16));
        for (std::uint32_t i = 16; i + 16 < total; i += 16)
            any = _mm_or_si128(any, unset(i));
        return _mm_movemask_epi8(any) == 0;
    }
    return std::all_of(flags, flags + total, [](std::uint8_t flag) { return flag != 0; });
}

void FillSums(float* sums, std::uint32_t count, __m128 value)
{
    if (count >= 4)
    {
        for (std::uint32_t i = 0; i + 4 < count; i += 4)
            _mm_storeu_ps(sums + i, value);
        _mm_storeu_ps(sums + count - 4, value);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        sums[i] = _mm_cvtss_f32(value);
}

// A first touch of every value: the steps AccumulateVectors takes from a
// cleared value, with the same roundings (0 + w * v keeps a -0 product +0,
// and a rotation is aligned to the cleared value as the later ones are).
template <bool kRotation>
void StartVectors(float4* acc, const float4* src, std::uint32_t n, float w)
{
    const __m128 weight = _mm_set1_ps(w);
    const __m128 zero = _mm_setzero_ps();
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a[4] = {zero, zero, zero, zero};
        __m128 b[4];
        LoadFour(src + i, b);
        if (kRotation)
            AlignFour(a, b);
        for (int j = 0; j < 4; ++j)
            _mm_storeu_ps(&acc[i + j].x, _mm_add_ps(zero, _mm_mul_ps(b[j], weight)));
    }
    for (; i < n; ++i)
        acc[i] = float4{} + w * (kRotation ? math::QuatAlign(float4{}, src[i]) : src[i]);
}

void StartFloats(float* acc, const float* src, std::uint32_t n, float w)
{
    const __m128 weight = _mm_set1_ps(w);
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(acc + i, _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(weight, _mm_loadu_ps(src + i))));
    for (; i < n; ++i)
        acc[i] = 0.f + w * src[i];
}
#endif
} // namespace

void StartValueArrayBlend(ValueArray* accumulator, ValueArrayWeight* weightSums, ValueArrayMask* touched,
                          const ValueArray* source, const ValueArrayMask* sourceMask, float weight)
{
#if defined(__SSE2__)
    // Mostly the first input sets every value, so that each value is
    // touched and its sum is its weight: the mask is filled and the sums
    // set at once, where the accumulation tests every flag it clears.
    // Ints keep the accumulation's way (the heavier input wins).
    const ValueArray& a = *accumulator;
    const ValueArrayMask& t = *touched;
    const ValueArrayMask& m = *sourceMask;
    const ValueArrayWeight& s = *weightSums;
    const ValueArray& v = *source;
    const bool sameShape =
        a.m_IntCount == 0 && t.m_IntCount == 0 && m.m_IntCount == 0 && SameShape(touched, sourceMask) &&
        a.m_PositionCount == t.m_PositionCount && a.m_QuaternionCount == t.m_QuaternionCount &&
        a.m_ScaleCount == t.m_ScaleCount && a.m_FloatCount == t.m_FloatCount &&
        s.m_PositionCount == t.m_PositionCount && s.m_QuaternionCount == t.m_QuaternionCount &&
        s.m_ScaleCount == t.m_ScaleCount && s.m_FloatCount == t.m_FloatCount &&
        v.m_PositionCount >= t.m_PositionCount && v.m_QuaternionCount >= t.m_QuaternionCount &&
        v.m_ScaleCount >= t.m_ScaleCount && v.m_FloatCount >= t.m_FloatCount;
    std::uint32_t total = 0;
    std::uint32_t sourceTotal = 0;
    std::uint8_t* flags = sameShape ? FlagBlock(touched, total) : nullptr;
    const std::uint8_t* sourceFlags = flags != nullptr ? FlagBlock(sourceMask, sourceTotal) : nullptr;
    if (sourceFlags != nullptr && total != 0 && EveryFlagSet(sourceFlags, total))
    {
        FillFlags(flags, total, 1);
        const __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_set1_ps(weight));
        FillSums(Elements(weightSums->m_PositionValues), s.m_PositionCount, sum);
        FillSums(Elements(weightSums->m_QuaternionValues), s.m_QuaternionCount, sum);
        FillSums(Elements(weightSums->m_ScaleValues), s.m_ScaleCount, sum);
        FillSums(Elements(weightSums->m_FloatValues), s.m_FloatCount, sum);
        StartVectors<false>(Elements(accumulator->m_PositionValues), Elements(source->m_PositionValues),
                            t.m_PositionCount, weight);
        StartVectors<true>(Elements(accumulator->m_QuaternionValues), Elements(source->m_QuaternionValues),
                           t.m_QuaternionCount, weight);
        StartVectors<false>(Elements(accumulator->m_ScaleValues), Elements(source->m_ScaleValues),
                            t.m_ScaleCount, weight);
        StartFloats(Elements(accumulator->m_FloatValues), Elements(source->m_FloatValues), t.m_FloatCount, weight);
        return;
    }
#endif
    ClearValueArrayMask(touched);
    AccumulateValueArray(accumulator, weightSums, touched, source, sourceMask, weight);
}

void AccumulateValueArray(ValueArray* accumulator, ValueArrayWeight* weightSums, ValueArrayMask* touched,
                          const ValueArray* source, const ValueArrayMask* sourceMask, float weight)
{
    AccumulateVectors<false>(Elements(accumulator->m_PositionValues), Elements(weightSums->m_PositionValues),
                             Elements(touched->m_PositionValues), Elements(source->m_PositionValues),
                             sourceMask->m_PositionValues, sourceMask->m_PositionCount, accumulator->m_PositionCount,
                             weight);
    AccumulateVectors<true>(Elements(accumulator->m_QuaternionValues), Elements(weightSums->m_QuaternionValues),
                            Elements(touched->m_QuaternionValues), Elements(source->m_QuaternionValues),
                            sourceMask->m_QuaternionValues, sourceMask->m_QuaternionCount,
                            accumulator->m_QuaternionCount, weight);
    AccumulateVectors<false>(Elements(accumulator->m_ScaleValues), Elements(weightSums->m_ScaleValues),
                             Elements(touched->m_ScaleValues), Elements(source->m_ScaleValues),
                             sourceMask->m_ScaleValues, sourceMask->m_ScaleCount, accumulator->m_ScaleCount, weight);
    AccumulateFloats(Elements(accumulator->m_FloatValues), Elements(weightSums->m_FloatValues),
                     Elements(touched->m_FloatValues), Elements(source->m_FloatValues), sourceMask->m_FloatValues,
                     sourceMask->m_FloatCount, accumulator->m_FloatCount, weight);
    for (std::uint32_t i = 0; i < accumulator->m_IntCount; ++i)
    {
        if (!Flag(sourceMask->m_IntValues, sourceMask->m_IntCount, i))
            continue;
        FirstTouch(touched->m_IntValues[i], weightSums->m_IntValues[i], accumulator->m_IntValues[i], -1.f,
                   std::int32_t{0});
        if (weightSums->m_IntValues[i] < weight)
        {
            weightSums->m_IntValues[i] = weight;
            accumulator->m_IntValues[i] = source->m_IntValues[i];
        }
    }
}

void FinishValueArrayBlend(ValueArray* accumulator, const ValueArrayMask* touched, const ValueArrayWeight* weightSums,
                           const ValueArray* defaults)
{
    if (defaults != nullptr)
    {
        CompleteVectors<false>(Elements(accumulator->m_PositionValues), Elements(weightSums->m_PositionValues),
                               Elements(touched->m_PositionValues), Elements(defaults->m_PositionValues),
                               accumulator->m_PositionCount);
        CompleteVectors<true>(Elements(accumulator->m_QuaternionValues), Elements(weightSums->m_QuaternionValues),
                              Elements(touched->m_QuaternionValues), Elements(defaults->m_QuaternionValues),
                              accumulator->m_QuaternionCount);
        CompleteVectors<false>(Elements(accumulator->m_ScaleValues), Elements(weightSums->m_ScaleValues),
                               Elements(touched->m_ScaleValues), Elements(defaults->m_ScaleValues),
                               accumulator->m_ScaleCount);
        // The arrays once: a float's store could alias the flags, which
        // would be found again through their record for every value.
        float* values = Elements(accumulator->m_FloatValues);
        const std::uint8_t* flags = Elements(touched->m_FloatValues);
        const float* sums = Elements(weightSums->m_FloatValues);
        const float* fallback = Elements(defaults->m_FloatValues);
        for (std::uint32_t i = 0, n = accumulator->m_FloatCount; i < n; ++i)
            if (flags[i] != 0 && sums[i] < 1.f)
                values[i] += (1.f - sums[i]) * fallback[i];
    }
    NormalizeTouched(Elements(accumulator->m_QuaternionValues), Elements(touched->m_QuaternionValues),
                     accumulator->m_QuaternionCount);
}

void BlendValueArrayLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          LayerBlend mode, ValueArray* output, ValueArrayMask* untouched, float w)
{
    const bool additive = mode == LayerBlend::Additive;
    auto linear = [&](const float4* def, const float4* lay, const OffsetPtr<std::uint8_t>& flags,
                      std::uint32_t flagCount, float4* out, std::uint8_t* fresh, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            if (!Flag(flags, flagCount, i))
                continue;
            const float4 base = fresh[i] != 0 ? def[i] : out[i];
            out[i] = additive ? w * lay[i] + base : w >= 1.f ? lay[i] : base + w * (lay[i] - base);
            fresh[i] = 0;
        }
    };
    linear(defaults->m_PositionValues.Get(), layer->m_PositionValues.Get(), layerMask->m_PositionValues,
           layerMask->m_PositionCount, output->m_PositionValues.Get(), untouched->m_PositionValues.Get(),
           layer->m_PositionCount);
    linear(defaults->m_ScaleValues.Get(), layer->m_ScaleValues.Get(), layerMask->m_ScaleValues,
           layerMask->m_ScaleCount, output->m_ScaleValues.Get(), untouched->m_ScaleValues.Get(),
           layer->m_ScaleCount);
    for (std::uint32_t i = 0; i < layer->m_QuaternionCount; ++i)
    {
        if (!Flag(layerMask->m_QuaternionValues, layerMask->m_QuaternionCount, i))
            continue;
        const float4 base =
            untouched->m_QuaternionValues[i] != 0 ? defaults->m_QuaternionValues[i] : output->m_QuaternionValues[i];
        const float4 q = layer->m_QuaternionValues[i];
        float4& out = output->m_QuaternionValues[i];
        if (additive)
            out = math::QuatMul(base, math::QuatNormalize({w * q.x, w * q.y, w * q.z, q.w}));
        else if (w >= 1.f)
            out = q;
        else
            out = math::QuatNormalize(base + w * (math::QuatAlign(base, q) - base));
        untouched->m_QuaternionValues[i] = 0;
    }
    for (std::uint32_t i = 0; i < layer->m_FloatCount; ++i)
    {
        if (!Flag(layerMask->m_FloatValues, layerMask->m_FloatCount, i))
            continue;
        const float base =
            untouched->m_FloatValues[i] != 0 ? defaults->m_FloatValues[i] : output->m_FloatValues[i];
        const float v = layer->m_FloatValues[i];
        output->m_FloatValues[i] = additive ? v * w + base : w >= 1.f ? v : v * w + (1.f - w) * base;
        untouched->m_FloatValues[i] = 0;
    }
    for (std::uint32_t i = 0; i < layer->m_IntCount; ++i)
    {
        if (!Flag(layerMask->m_IntValues, layerMask->m_IntCount, i))
            continue;
        const std::int32_t base =
            untouched->m_IntValues[i] != 0 ? defaults->m_IntValues[i] : output->m_IntValues[i];
        output->m_IntValues[i] = w > 0.5f ? layer->m_IntValues[i] : base;
        untouched->m_IntValues[i] = 0;
    }
}

void SubtractValueArrayReference(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask)
{
    for (std::uint32_t i = 0; i < values->m_PositionCount; ++i)
        if (Flag(mask->m_PositionValues, mask->m_PositionCount, i))
            values->m_PositionValues[i] = values->m_PositionValues[i] - reference->m_PositionValues[i];
    for (std::uint32_t i = 0; i < values->m_ScaleCount; ++i)
        if (Flag(mask->m_ScaleValues, mask->m_ScaleCount, i))
            values->m_ScaleValues[i] = values->m_ScaleValues[i] - reference->m_ScaleValues[i];
    for (std::uint32_t i = 0; i < values->m_FloatCount; ++i)
        if (Flag(mask->m_FloatValues, mask->m_FloatCount, i))
            values->m_FloatValues[i] -= reference->m_FloatValues[i];
    for (std::uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        if (Flag(mask->m_QuaternionValues, mask->m_QuaternionCount, i))
            values->m_QuaternionValues[i] = math::QuatNormalize(
                math::QuatMul(math::QuatConj(reference->m_QuaternionValues[i]), values->m_QuaternionValues[i]));
}

void AddValueArrayDelta(const ValueArray* a, const ValueArray* b, ValueArray* target, const ValueArrayMask* mask,
                        float w)
{
    for (std::uint32_t i = 0; i < target->m_PositionCount; ++i)
        if (Flag(mask->m_PositionValues, mask->m_PositionCount, i))
            target->m_PositionValues[i] =
                target->m_PositionValues[i] + w * (a->m_PositionValues[i] - b->m_PositionValues[i]);
    for (std::uint32_t i = 0; i < target->m_ScaleCount; ++i)
        if (Flag(mask->m_ScaleValues, mask->m_ScaleCount, i))
            target->m_ScaleValues[i] = target->m_ScaleValues[i] + w * (a->m_ScaleValues[i] - b->m_ScaleValues[i]);
    for (std::uint32_t i = 0; i < target->m_FloatCount; ++i)
        if (Flag(mask->m_FloatValues, mask->m_FloatCount, i))
            target->m_FloatValues[i] += (a->m_FloatValues[i] - b->m_FloatValues[i]) * w;
    for (std::uint32_t i = 0; i < target->m_QuaternionCount; ++i)
    {
        if (!Flag(mask->m_QuaternionValues, mask->m_QuaternionCount, i))
            continue;
        const float4 d = math::QuatMul(math::QuatConj(b->m_QuaternionValues[i]), a->m_QuaternionValues[i]);
        const float4 r = math::QuatNormalize({w * d.x, w * d.y, w * d.z, d.w});
        target->m_QuaternionValues[i] = math::QuatNormalize(math::QuatMul(target->m_QuaternionValues[i], r));
    }
}
} // namespace rotavex
