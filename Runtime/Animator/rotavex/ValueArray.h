#pragma once
// Typed value arrays of the animation runtime (controller parameters and the
// generic values of an Animator's bindings), their write masks and weight
// arrays, all shaped by a ValueArrayConstant, and the blends the mixers,
// layers and additive clips share. Plain records over self-relative
// pointers; every create goes through a rotavex::memory::Allocator and is
// released through the same one (destroy ignores null). Any thread: each
// operation works on arrays its caller owns; the built-in name table is
// built once, guarded.

#include "Runtime/Animator/rotavex/Math.h"
#include "Runtime/Serialization/OffsetPtr.h"

#include <cstdint>

namespace rotavex
{
namespace memory
{
class Allocator;
}

// Value kinds of ValueConstant::m_Type; other kinds take no storage.
enum ValueType : std::uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10,
};

struct ValueConstant
{
    std::uint32_t m_ID = 0;
    std::uint32_t m_TypeID = 0;
    std::uint32_t m_Type = kLastType;
    std::uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    std::uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;
};

struct ValueArray
{
    std::uint32_t m_BoolCount = 0;
    OffsetPtr<std::uint8_t> m_BoolValues;
    std::uint32_t m_IntCount = 0;
    OffsetPtr<std::int32_t> m_IntValues;
    std::uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    std::uint32_t m_PositionCount = 0;
    OffsetPtr<math::float4> m_PositionValues;
    std::uint32_t m_QuaternionCount = 0;
    OffsetPtr<math::float4> m_QuaternionValues;
    std::uint32_t m_ScaleCount = 0;
    OffsetPtr<math::float4> m_ScaleValues;
};

// One flag byte per value; the bool part is always empty, and an operation
// reading a mask's bool flags sees none set.
struct ValueArrayMask
{
    std::uint32_t m_BoolCount = 0;
    OffsetPtr<std::uint8_t> m_BoolValues;
    std::uint32_t m_IntCount = 0;
    OffsetPtr<std::uint8_t> m_IntValues;
    std::uint32_t m_FloatCount = 0;
    OffsetPtr<std::uint8_t> m_FloatValues;
    std::uint32_t m_PositionCount = 0;
    OffsetPtr<std::uint8_t> m_PositionValues;
    std::uint32_t m_QuaternionCount = 0;
    OffsetPtr<std::uint8_t> m_QuaternionValues;
    std::uint32_t m_ScaleCount = 0;
    OffsetPtr<std::uint8_t> m_ScaleValues;
};

struct ValueArrayWeight
{
    std::uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    std::uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    std::uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    std::uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    std::uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
};

constexpr std::uint32_t kBuiltinValueCount = 103;
constexpr std::uint32_t kGravityWeightValue = 43;
constexpr std::uint32_t kPositionXValue = 92;

// -1 for a null constant, no entries or no match; the first of equal ids.
std::int32_t FindValueIndex(const ValueArrayConstant* constant, std::uint32_t id);
std::uint32_t GetBuiltinValueID(std::uint32_t index);
const char* GetBuiltinValueName(std::uint32_t index);

ValueArrayConstant* CreateValueArrayConstant(std::uint32_t kind, std::uint32_t count, memory::Allocator& alloc);
void InitValueArrayConstant(ValueArrayConstant* constant, std::uint32_t kind, std::uint32_t count, memory::Allocator& alloc);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, std::uint32_t count, memory::Allocator& alloc);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc);

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArray(ValueArray* values, memory::Allocator& alloc);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& alloc);

void SetValueArrayMask(ValueArrayMask* mask, std::uint8_t value);
void ClearValueArrayMask(ValueArrayMask* mask);
void SetValueArrayWeight(ValueArrayWeight* weight, float value);
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);
void AndValueArrayMask(ValueArrayMask* mask, const ValueArrayMask* other);
// Whether every flag of every kind is set: such a mask passes every value.
bool AllValueArrayFlagsSet(const ValueArrayMask* mask);
void InvertValueArrayMask(ValueArrayMask* mask);

// Every value as CreateValueArray starts it.
void ResetValueArray(ValueArray* values);
void CopyValueArray(const ValueArray* source, ValueArray* destination);
void CopyValueArrayMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
void CopyValueArrayByDestinationMap(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                                    const ValueArrayConstant* destinationConstant, ValueArray* destination,
                                    const std::int32_t* map);
void CopyValueArrayBySourceMap(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                               const ValueArrayConstant* destinationConstant, ValueArray* destination,
                               const std::int32_t* map);

// What CopyValueArrayByDestinationMap copies for one map between two
// constants, found once: the float pairs in destination order, and the
// float counts their indices need. Owned by whoever holds the constants;
// it refers to them and the map by address, so it must not outlive them.
// Only maps that copy floats alone get one (null otherwise).
struct ValueCopyPlan
{
    const ValueArrayConstant* sourceConstant = nullptr;
    const ValueArrayConstant* destinationConstant = nullptr;
    const std::int32_t* map = nullptr;
    std::uint32_t sourceFloatsNeeded = 0;
    std::uint32_t destinationFloatsNeeded = 0;
    std::uint32_t pairCount = 0;
    // Source then destination float index, per pair, in the plan's block
    // right after the record: the copy of a few parameters reads one line.
    const std::uint16_t* Pairs() const { return reinterpret_cast<const std::uint16_t*>(this + 1); }
};

// Null for a null constant or map, a map that copies any kind but floats,
// or one with a float index past 16 bits.
ValueCopyPlan* CreateValueCopyPlan(const ValueArrayConstant* sourceConstant,
                                   const ValueArrayConstant* destinationConstant, const std::int32_t* map,
                                   memory::Allocator& alloc);
void DestroyValueCopyPlan(ValueCopyPlan* plan, memory::Allocator& alloc);
// The copy CopyValueArrayByDestinationMap makes, through the plan when it
// was made for these constants and map and the arrays hold its indices;
// otherwise (or with a null plan) through the map.
void CopyValueArrayByPlan(const ValueCopyPlan* plan, const ValueArrayConstant* sourceConstant,
                          const ValueArray* source, const ValueArrayConstant* destinationConstant,
                          ValueArray* destination, const std::int32_t* map);

// One weighted input of a mixer; FinishValueArrayBlend completes the blend
// against defaults (or none) and normalises the touched rotations.
void AccumulateValueArray(ValueArray* accumulator, ValueArrayWeight* weightSums, ValueArrayMask* touched,
                          const ValueArray* source, const ValueArrayMask* sourceMask, float weight);
// The first weighted input of a blend: as clearing touched, then
// AccumulateValueArray.
void StartValueArrayBlend(ValueArray* accumulator, ValueArrayWeight* weightSums, ValueArrayMask* touched,
                          const ValueArray* source, const ValueArrayMask* sourceMask, float weight);
void FinishValueArrayBlend(ValueArray* accumulator, const ValueArrayMask* touched, const ValueArrayWeight* weightSums,
                           const ValueArray* defaults);
enum class LayerBlend : std::uint8_t
{
    Override,
    Additive
};
void BlendValueArrayLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          LayerBlend mode, ValueArray* output, ValueArrayMask* untouched, float weight);
void SubtractValueArrayReference(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask);
void AddValueArrayDelta(const ValueArray* a, const ValueArray* b, ValueArray* target, const ValueArrayMask* mask,
                        float weight);
} // namespace rotavex
