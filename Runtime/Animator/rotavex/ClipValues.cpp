#include "Runtime/Animator/rotavex/ClipValues.h"

#include "Runtime/Animator/rotavex/Axes.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/ControllerMemory.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/ValueArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rotavex
{
using math::float4;

namespace
{
// Rotation order k combines with entries 2k and 2k + 1: the joint axes'
// Euler signs.
constexpr const float4 (&RotationOrderSignTable)[12] = kAxisSignTable;

// The first of width curves when they all lie inside count values, else -1.
std::int32_t CurveOf(const std::int16_t* curves, std::uint32_t i, std::uint32_t width, std::uint32_t count)
{
    if (curves == nullptr || curves[i] < 0)
        return -1;
    const std::int32_t c = curves[i];
    return std::uint64_t(c) + width <= count ? c : -1;
}

// count flags of 1 by overlapping stores: a kind has a few dozen flags at
// most, fewer than the library fill's dispatch costs.
void MarkAll(std::uint8_t* flags, std::uint32_t count)
{
#if defined(__SSE2__)
    if (count >= 16)
    {
        const __m128i ones = _mm_set1_epi8(1);
        for (std::uint32_t i = 0; i + 16 < count; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + count - 16), ones);
        return;
    }
#endif
    if (count >= 8)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        for (std::uint32_t i = 0; i + 8 < count; i += 8)
            std::memcpy(flags + i, &ones, 8);
        std::memcpy(flags + count - 8, &ones, 8);
        return;
    }
    if (count >= 4)
    {
        constexpr std::uint32_t ones = 0x01010101u;
        std::memcpy(flags, &ones, 4);
        std::memcpy(flags + count - 4, &ones, 4);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        flags[i] = 1;
}

bool Marked(const OffsetPtr<std::uint8_t>& flags, std::uint32_t count, std::uint32_t i)
{
    return !flags.IsNull() && i < count && flags[i] != 0;
}

float4 Vector3(const float* v, std::int32_t c)
{
#if defined(__SSE2__)
    // Two loads and a shuffle, where three scalar stores went to the value;
    // w comes out +0 either way.
    float4 r;
    // The pair of floats lies at any float's alignment: an unaligned
    // 64-bit load, not a double's.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + c)));
    _mm_store_ps(&r.x, _mm_movelh_ps(xy, _mm_load_ss(v + c + 2)));
    return r;
#else
    return {v[c], v[c + 1], v[c + 2], 0.f};
#endif
}

std::int32_t ObjectReference(const ClipValueBinding& binding, std::int32_t stride, float value)
{
    // Toward zero; negative (and not a number) reads entry 0.
    const double n = value > 0.f ? std::floor(double(value)) : 0.0;
    if (binding.objectReferences == nullptr || stride <= 0 || !(n < double(binding.objectReferenceCount)))
        return 0;
    std::int32_t entry;
    std::memcpy(&entry, static_cast<const std::uint8_t*>(binding.objectReferences) + std::uint64_t(n) * stride,
                sizeof entry);
    return entry;
}

// A kind's first element without Get()'s null test: the writes by plan
// index a kind only below its count, checked against the plan.
template <class T>
inline T* Elements(OffsetPtr<T>& field)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&field) + field.GetOffset());
}

// Whether the plan was made for arrays of out's shape.
bool PlanFitsValues(const ClipValueBinding::WritePlan& plan, const ValueArray& out)
{
    return ((out.m_PositionCount ^ plan.positionCount) | (out.m_QuaternionCount ^ plan.quaternionCount) |
            (out.m_ScaleCount ^ plan.scaleCount) | (out.m_FloatCount ^ plan.floatCount) |
            (out.m_IntCount ^ plan.intCount)) == 0;
}

// Whether the plan was made for arrays of out's and mask's shape, and the
// mask's flags lie in one block (which then starts at its int flags).
bool PlanFits(const ClipValueBinding::WritePlan& plan, const ValueArray& out, const ValueArrayMask& mask)
{
    // One test for all ten counts.
    const std::uint32_t differ =
        (out.m_PositionCount ^ plan.positionCount) | (out.m_QuaternionCount ^ plan.quaternionCount) |
        (out.m_ScaleCount ^ plan.scaleCount) | (out.m_FloatCount ^ plan.floatCount) |
        (out.m_IntCount ^ plan.intCount) | (mask.m_PositionCount ^ plan.positionCount) |
        (mask.m_QuaternionCount ^ plan.quaternionCount) | (mask.m_ScaleCount ^ plan.scaleCount) |
        (mask.m_FloatCount ^ plan.floatCount) | (mask.m_IntCount ^ plan.intCount);
    const std::uint8_t* start = mask.m_IntValues.Get();
    const std::uint8_t* scales = mask.m_ScaleValues.Get();
    const std::uint32_t total =
        plan.positionCount + plan.quaternionCount + plan.scaleCount + plan.floatCount + plan.intCount;
    return differ == 0 && start != nullptr && scales != nullptr && scales + plan.scaleCount == start + total;
}

#if defined(__SSE2__)
// A position or scale from one load of four floats, the fourth cleared: the
// plan only runs where the sample holds it.
inline void StoreVector3(float4& target, const float* first)
{
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    _mm_store_ps(&target.x, _mm_and_ps(_mm_loadu_ps(first), xyz));
}
// The floats a vector value's read takes from its first curve on.
constexpr std::uint32_t kVector3Reach = 4;
#else
inline void StoreVector3(float4& target, const float* first)
{
    target = {first[0], first[1], first[2], 0.f};
}
constexpr std::uint32_t kVector3Reach = 3;
#endif

// Every value from its curves, all inside the sample: no value needs a
// test, and the flags (where there is a mask) are set at once.
void WriteByPlan(const ClipValueBinding& binding, const float* v, std::int32_t stride, ValueArray& out,
                 ValueArrayMask* mask)
{
    // A copy: the value stores could alias the binding, which would have
    // each loop read its count again for every value.
    const ClipValueBinding::WritePlan plan = binding.writePlan;
    const std::int16_t* curves = plan.curves;
    if (mask != nullptr)
    {
#if defined(__SSE2__)
        const std::uint32_t flagCount =
            plan.positionCount + plan.quaternionCount + plan.scaleCount + plan.floatCount + plan.intCount;
        // The usual few dozen flags by overlapping stores, where the
        // general fill would find the block again.
        if (flagCount >= 16)
        {
            std::uint8_t* flags = Elements(mask->m_IntValues);
            const __m128i ones = _mm_set1_epi8(1);
            for (std::uint32_t i = 0; i + 16 < flagCount; i += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i), ones);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + flagCount - 16), ones);
        }
        else
#endif
            SetValueArrayMask(mask, 1);
    }
    float4* positions = Elements(out.m_PositionValues);
#pragma GCC unroll 2
    for (std::uint32_t i = 0; i < plan.positionCount; ++i)
        StoreVector3(positions[i], v + curves[i]);
    curves += plan.positionCount;
    float4* quaternions = Elements(out.m_QuaternionValues);
#pragma GCC unroll 2
    for (std::uint32_t i = 0; i < plan.quaternionCount; ++i)
    {
        const float* q = v + curves[i];
#if defined(__SSE2__)
        _mm_store_ps(&quaternions[i].x, _mm_loadu_ps(q));
#else
        quaternions[i] = {q[0], q[1], q[2], q[3]};
#endif
    }
    curves += plan.quaternionCount;
    float4* scales = Elements(out.m_ScaleValues);
    for (std::uint32_t i = 0; i < plan.scaleCount; ++i)
        StoreVector3(scales[i], v + curves[i]);
    curves += plan.scaleCount;
    float* floats = Elements(out.m_FloatValues);
    for (std::uint32_t i = 0; i < plan.floatCount; ++i)
        floats[i] = v[curves[i]];
    curves += plan.floatCount;
    std::int32_t* ints = Elements(out.m_IntValues);
    for (std::uint32_t i = 0; i < plan.intCount; ++i)
        ints[i] = ObjectReference(binding, stride, v[curves[i]]);
}

// Start, stop or reference values of a group of width curves from c.
struct CurveSource
{
    const ValueDelta* delta;
    std::uint32_t deltaCount;
    const float* reference;
    std::uint32_t referenceCount;

    static float4 Read(const float* first, std::uint32_t step, std::uint32_t width)
    {
        float4 v;
        float* out = &v.x;
        for (std::uint32_t k = 0; k < width; ++k)
            out[k] = first[k * step];
        return v;
    }
    float4 Start(std::int32_t c, std::uint32_t width) const { return Read(&delta[c].m_Start, 2, width); }
    float4 Stop(std::int32_t c, std::uint32_t width) const { return Read(&delta[c].m_Stop, 2, width); }
    // The reference pose where the clip has one for these curves.
    float4 Reference(std::int32_t c, std::uint32_t width) const
    {
        if (reference != nullptr && std::uint64_t(c) + width <= referenceCount)
            return Read(reference + c, 1, width);
        return Start(c, width);
    }
};
static_assert(sizeof(ValueDelta) == 2 * sizeof(float));
} // namespace

float4 EulerToQuaternion(const float4& degrees, std::int32_t order)
{
    const float4 half = degrees * (0.017453292f * 0.5f);
    const float cx = math::FastCos(half.x), cy = math::FastCos(half.y), cz = math::FastCos(half.z);
    const float sx = math::FastSin(half.x), sy = math::FastSin(half.y), sz = math::FastSin(half.z);
    const std::int32_t k = order >= 0 && order < 6 ? order : 0;
    const float4& a = RotationOrderSignTable[2 * k];
    const float4& b = RotationOrderSignTable[2 * k + 1];
    const float4 first = float4{sx * cz, sx * sz, cx * sz, cx * cz} * cy;
    const float4 second = float4{cx * sz, cx * cz, sx * cz, sx * sz} * sy;
    return math::Mul(a, first) + math::Mul(b, second);
}

void BuildCurveWritePlan(ClipValueBinding& binding, const ClipValueCounts& counts, memory::Allocator& alloc)
{
    if (binding.writePlan.curves != nullptr)
        alloc.Deallocate(binding.writePlan.curves);
    binding.writePlan = {};
    struct Kind
    {
        const std::int16_t* curves;
        std::uint32_t count;
        std::uint32_t width;
    };
    // Widths as the plan reads them.
    const Kind kinds[] = {{binding.positionCurves, counts.positions, kVector3Reach},
                          {binding.quaternionCurves, counts.quaternions, 4},
                          {binding.scaleCurves, counts.scales, kVector3Reach},
                          {binding.floatCurves, counts.floats, 1},
                          {binding.intCurves, counts.ints, 1}};
    std::uint32_t total = 0;
    std::uint32_t sampleCount = 0;
    for (const Kind& kind : kinds)
    {
        for (std::uint32_t i = 0; i < kind.count; ++i)
        {
            if (kind.curves == nullptr || kind.curves[i] < 0)
                return;
            sampleCount = std::max(sampleCount, std::uint32_t(kind.curves[i]) + kind.width);
        }
        total += kind.count;
    }
    if (total == 0)
        return;
    // One line holds the list of a few dozen values.
    auto* curves = static_cast<std::int16_t*>(alloc.Allocate(sizeof(std::int16_t) * total, 64));
    if (curves == nullptr)
        return;
    std::int16_t* at = curves;
    for (const Kind& kind : kinds)
        at = std::copy(kind.curves, kind.curves + kind.count, at);
    binding.writePlan = {curves,        sampleCount,    counts.positions, counts.quaternions,
                         counts.scales, counts.floats, counts.ints};
}

namespace
{
// Value by value through the binding's lists, each tested against the
// sample; out of line, so that a write by plan saves none of its registers.
[[gnu::noinline]] void WriteByLists(const ValueArray* defaults, const float* v, std::uint32_t n,
                                    const ClipValueBinding& binding, std::int32_t stride, ValueArray* out,
                                    ValueArrayMask* mask, std::uint8_t defaultMark)
{
    // Each kind's lists are read once: the mask's byte stores could alias
    // anything, so a list reached through its record would be read again
    // for every value.
    struct Flags
    {
        std::uint8_t* bytes;
        std::uint32_t count;
        void Mark(std::uint32_t i, std::uint8_t value) const
        {
            if (bytes != nullptr && i < count)
                bytes[i] = value;
        }
    };
    const auto flagsOf = [mask](OffsetPtr<std::uint8_t> ValueArrayMask::*flags, std::uint32_t ValueArrayMask::*count) {
        return mask != nullptr ? Flags{(mask->*flags).Get(), mask->*count} : Flags{nullptr, 0};
    };

    // Curve c starts a group of width values inside the sample when
    // uint32(c) < insideLimit(width): one test per value, which also fails
    // a negative c, since the cap lies below every negative int16 made
    // unsigned.
    const auto insideLimit = [n](std::uint32_t width) -> std::uint32_t {
        return n >= width ? std::min<std::uint32_t>(n - width + 1, 0x8000u) : 0u;
    };

    // Values of one kind whose curves lie inside the sample, from read(first
    // curve); the others take their defaults.
    const auto writeKind = [&](auto* target, const auto* fallback, std::uint32_t count, const std::int16_t* curves,
                               std::uint32_t width, const Flags& flags, auto read) {
        // The usual shape, a curve list and a flag for every value, needs
        // neither tested per value.
        if (curves != nullptr && flags.bytes != nullptr && flags.count >= count)
        {
            // Mostly every value has its curves: the flags are all set at
            // once and a value without them clears its own.
            std::uint8_t* marks = flags.bytes;
            const std::uint32_t limit = insideLimit(width);
            MarkAll(marks, count);
#pragma GCC unroll 2
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const std::int32_t c = curves[i];
                if (std::uint32_t(c) < limit) [[likely]]
                    target[i] = read(c);
                else
                {
                    target[i] = fallback[i];
                    marks[i] = defaultMark;
                }
            }
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::int32_t c = CurveOf(curves, i, width, n);
            target[i] = c >= 0 ? read(c) : fallback[i];
            flags.Mark(i, c >= 0 ? 1 : defaultMark);
        }
    };
    const auto vector = [v](std::int32_t c) { return Vector3(v, c); };
    writeKind(out->m_PositionValues.Get(), defaults->m_PositionValues.Get(), out->m_PositionCount,
              binding.positionCurves, 3, flagsOf(&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_PositionCount),
              vector);
    {
        const Flags flags = flagsOf(&ValueArrayMask::m_QuaternionValues, &ValueArrayMask::m_QuaternionCount);
        float4* target = out->m_QuaternionValues.Get();
        const float4* fallback = defaults->m_QuaternionValues.Get();
        const std::int16_t* quaternions = binding.quaternionCurves;
        const std::int16_t* eulers = binding.eulerCurves;
        const std::uint32_t count = out->m_QuaternionCount;
        // A rotation without quaternion curves inside the sample takes its
        // Euler angles, else its default.
        const auto other = [&](std::uint32_t i) {
            const std::int32_t e = CurveOf(eulers, i, 3, n);
            if (e >= 0)
                target[i] =
                    EulerToQuaternion(Vector3(v, e), binding.rotationOrders != nullptr ? binding.rotationOrders[i] : 0);
            else
                target[i] = fallback[i];
            flags.Mark(i, e >= 0 ? 1 : defaultMark);
        };
        if (quaternions != nullptr && flags.bytes != nullptr && flags.count >= count)
        {
            const std::uint32_t limit = insideLimit(4);
            MarkAll(flags.bytes, count);
#pragma GCC unroll 2
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const std::int32_t q = quaternions[i];
                if (std::uint32_t(q) < limit) [[likely]]
                    target[i] = {v[q], v[q + 1], v[q + 2], v[q + 3]};
                else
                    other(i);
            }
        }
        else
        {
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const std::int32_t q = CurveOf(quaternions, i, 4, n);
                if (q >= 0)
                {
                    target[i] = {v[q], v[q + 1], v[q + 2], v[q + 3]};
                    flags.Mark(i, 1);
                }
                else
                    other(i);
            }
        }
    }
    // Most clips move no scale and no object reference: an empty kind
    // reads none of its lists.
    if (out->m_ScaleCount != 0)
        writeKind(out->m_ScaleValues.Get(), defaults->m_ScaleValues.Get(), out->m_ScaleCount, binding.scaleCurves, 3,
                  flagsOf(&ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_ScaleCount), vector);
    writeKind(out->m_FloatValues.Get(), defaults->m_FloatValues.Get(), out->m_FloatCount, binding.floatCurves, 1,
              flagsOf(&ValueArrayMask::m_FloatValues, &ValueArrayMask::m_FloatCount),
              [v](std::int32_t c) { return v[c]; });
    if (out->m_IntCount != 0)
        writeKind(out->m_IntValues.Get(), defaults->m_IntValues.Get(), out->m_IntCount, binding.intCurves, 1,
                  flagsOf(&ValueArrayMask::m_IntValues, &ValueArrayMask::m_IntCount),
                  [&](std::int32_t c) { return ObjectReference(binding, stride, v[c]); });
}

} // namespace

void WriteCurveValues(const ValueArray* defaults, const ClipOutput& values, const ClipValueBinding& binding,
                      std::int32_t stride, ValueArray* out, ValueArrayMask* mask, std::uint8_t defaultMark)
{
    const float* v = values.values;
    const std::uint32_t n = v != nullptr ? values.count : 0;
    // Mostly every value has its curves inside the sample: one list, read
    // in the order the values are written, and no per-kind setup.
    if (binding.writePlan.curves != nullptr && n >= binding.writePlan.sampleCount &&
        (mask != nullptr ? PlanFits(binding.writePlan, *out, *mask) : PlanFitsValues(binding.writePlan, *out)))
    {
        WriteByPlan(binding, v, stride, *out, mask);
        return;
    }
    WriteByLists(defaults, v, n, binding, stride, out, mask, defaultMark);
}

void WriteCurveStartStopValues(const ClipMuscleConstant& clip, const ClipValueBinding& binding,
                               const ValueArrayMask* mask, ValueArray* start, ValueArray* stop,
                               ValueArray* reference)
{
    const CurveSource source{clip.m_ValueArrayDelta.Get(),
                             clip.m_ValueArrayDelta.IsNull() ? 0 : clip.m_ValueArrayDeltaCount,
                             clip.m_ValueArrayReferencePose.Get(),
                             clip.m_ValueArrayReferencePose.IsNull() ? 0 : clip.m_ValueArrayReferencePoseCount};
    const std::uint32_t n = source.deltaCount;

    for (std::uint32_t i = 0; i < start->m_PositionCount; ++i)
    {
        const std::int32_t c = CurveOf(binding.positionCurves, i, 3, n);
        if (c < 0 || !Marked(mask->m_PositionValues, mask->m_PositionCount, i))
            continue;
        start->m_PositionValues[i] = source.Start(c, 3);
        stop->m_PositionValues[i] = source.Stop(c, 3);
        reference->m_PositionValues[i] = source.Reference(c, 3);
    }
    for (std::uint32_t i = 0; i < start->m_QuaternionCount; ++i)
    {
        if (!Marked(mask->m_QuaternionValues, mask->m_QuaternionCount, i))
            continue;
        const std::int32_t q = CurveOf(binding.quaternionCurves, i, 4, n);
        const std::int32_t e = CurveOf(binding.eulerCurves, i, 3, n);
        if (q >= 0)
        {
            start->m_QuaternionValues[i] = source.Start(q, 4);
            stop->m_QuaternionValues[i] = source.Stop(q, 4);
            reference->m_QuaternionValues[i] = source.Reference(q, 4);
        }
        else if (e >= 0)
        {
            const std::int32_t order = binding.rotationOrders != nullptr ? binding.rotationOrders[i] : 0;
            start->m_QuaternionValues[i] = EulerToQuaternion(source.Start(e, 3), order);
            stop->m_QuaternionValues[i] = EulerToQuaternion(source.Stop(e, 3), order);
            reference->m_QuaternionValues[i] = EulerToQuaternion(source.Reference(e, 3), order);
        }
    }
    for (std::uint32_t i = 0; i < start->m_ScaleCount; ++i)
    {
        const std::int32_t c = CurveOf(binding.scaleCurves, i, 3, n);
        if (c < 0 || !Marked(mask->m_ScaleValues, mask->m_ScaleCount, i))
            continue;
        start->m_ScaleValues[i] = source.Start(c, 3);
        stop->m_ScaleValues[i] = source.Stop(c, 3);
        reference->m_ScaleValues[i] = source.Reference(c, 3);
    }
    for (std::uint32_t i = 0; i < start->m_FloatCount; ++i)
    {
        const std::int32_t c = CurveOf(binding.floatCurves, i, 1, n);
        if (c < 0 || !Marked(mask->m_FloatValues, mask->m_FloatCount, i))
            continue;
        start->m_FloatValues[i] = source.Start(c, 1).x;
        stop->m_FloatValues[i] = source.Stop(c, 1).x;
        reference->m_FloatValues[i] = source.Reference(c, 1).x;
    }
}
} // namespace rotavex
