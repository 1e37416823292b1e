/*
 * Evaluates keyframed curves of floats, vectors or quaternions, and edits and serializes their
 * keys. Evaluate and EvaluateClamp first try their cached segment. On a miss, a time outside the
 * keys is held or wrapped, FindIndex picks the neighbouring keys, CalculateCacheData turns them
 * into cubic coefficients and EvaluateCache computes the result. Ping-pong times go through
 * EvaluateWithoutCache, which works from the keys directly. The searches need keys in time order,
 * and the caches hold data derived from the keys, so an edit to the keys has to invalidate both.
 */
#include "Runtime/Objects/AnimationCurve.h"

#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
// Serves as the slope that marks a step, as both bounds of an empty cache and as the reversed
// range of a curve without keys.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The smallest segment length the cache divides by; evaluation without the
// cache uses the true length.
constexpr float kMinimumSegmentLength = 0.0001f;
// How far before the first key a held start value is cached.
constexpr float kClampCacheLead = 1000.0f;

// Component access shared by the three value types. A quaternion segment is
// stepped as a whole when any component is; vector segments per component.
template <class T>
struct CurveValue;

// Only the specialisations are defined, so a curve of another value type does not compile until it
// gets one here.
template <>
struct CurveValue<float>
{
    static constexpr int kCount = 1;
    static constexpr bool kWholeSegmentSteps = false;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};

template <>
struct CurveValue<Vector3f>
{
    static constexpr int kCount = 3;
    static constexpr bool kWholeSegmentSteps = false;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};

template <>
struct CurveValue<Quaternionf>
{
    static constexpr int kCount = 4;
    static constexpr bool kWholeSegmentSteps = true;
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};

// An infinite slope would turn the cubic into NaN through infinity minus infinity, so callers test
// this first and keep the left key's value up to the next key. For quaternions the component
// argument is ignored: holding one component while the others move would mix parts of two
// rotations.
template <class T>
bool IsStepped(const T& outSlope, const T& inSlope, int component)
{
    using V = CurveValue<T>;
    if constexpr (V::kWholeSegmentSteps)
    {
        for (int i = 0; i < V::kCount; ++i)
            if (V::At(outSlope, i) == kInfinity || V::At(inSlope, i) == kInfinity)
                return true;
        return false;
    }
    else
    {
        return V::At(outSlope, component) == kInfinity || V::At(inSlope, component) == kInfinity;
    }
}

template <class T>
bool IsFiniteValue(const T& value)
{
    using V = CurveValue<T>;
    for (int i = 0; i < V::kCount; ++i)
        if (!std::isfinite(V::At(value, i)))
            return false;
    return true;
}

template <class T>
T EvaluateCache(const CurveSegmentCache<T>& cache, float t)
{
    using V = CurveValue<T>;
    // Measured from the cache's start, so a segment shifted by whole loops keeps the same
    // coefficients.
    const float u = t - cache.start;
    T result{};
    for (int i = 0; i < V::kCount; ++i)
        V::At(result, i) =
            V::At(cache.d, i) + u * (V::At(cache.c, i) + u * (V::At(cache.b, i) + u * V::At(cache.a, i)));
    return result;
}

// The end is excluded because the next key takes over there. Comparisons with NaN are false, so a
// NaN time is never covered, and an invalidated cache, with both bounds at +infinity, covers
// nothing.
template <class T>
bool CacheCovers(const CurveSegmentCache<T>& cache, float t)
{
    return cache.start <= t && t < cache.end;
}

// With a, b and c cleared the polynomial reduces to d, so a held value is read through
// EvaluateCache like a real segment.
template <class T>
void HoldValue(CurveSegmentCache<T>& cache, int index, float start, float end, const T& value)
{
    cache.index = index;
    cache.start = start;
    cache.end = end;
    cache.a = T{};
    cache.b = T{};
    cache.c = T{};
    cache.d = value;
}

// The repeat wrap: first + ((t - first) - len floor((t - first) / len)). A
// curve whose keys all share one time has no length to repeat over.
float RepeatTime(float t, float first, float last)
{
    // With keys from 1 to 3, t = 6 gives 1 + (5 - 2 * 2) = 2. Floor rounds down, so times before
    // the first key work too: t = 0 gives 1 + (-1 + 2) = 2.
    const float length = last - first;
    if (!(length > 0.0f))
        return first;
    return first + ((t - first) - length * std::floor((t - first) / length));
}

// A forward and a backward pass make a period of twice the length, and the absolute value folds
// the second half back. With keys from 1 to 3, t = 4 gives u = 3 and 1 + (2 - |3 - 2|) = 2, while
// t = 5 gives u = 0 and is back at 1.
float PingPongTime(float t, float first, float last)
{
    const float length = last - first;
    if (!(length > 0.0f))
        return first;
    const float u = (t - first) - 2.0f * length * std::floor((t - first) / (2.0f * length));
    return first + (length - std::fabs(u - length));
}
} // namespace

template <class T>
CurveSegmentCache<T>::CurveSegmentCache() : start(kInfinity), end(kInfinity)
{
}

// The coefficients can stay, since no time reaches them through CacheCovers. Index 0 is where the
// next search starts.
template <class T>
void CurveSegmentCache<T>::Invalidate()
{
    index = 0;
    start = kInfinity;
    end = kInfinity;
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl() : m_Curve(kMemDynamicArray)
{
}

template <class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_EvalCache.Invalidate();
    m_ClampCache.Invalidate();
}

// Needs at least one key. The hint pays off when time moves in small steps: three segments
// forwards or backwards from it are tried before the binary search. With keys at 0, 1, 2, 3 and 4
// and hint 1, t = 2.5 is not before key 2 but is before key 3, which gives {2, 3}.
template <class T>
std::pair<int, int> AnimationCurveTpl<T>::FindIndex(float t, int hint) const
{
    const int n = GetKeyCount();
    // A hint outside the array starts the search at key 0.
    const int h = hint >= 0 && hint < n ? hint : 0;
    auto timeAt = [this](int i) { return m_Curve[static_cast<std::size_t>(i)].time; };

    if (t > timeAt(h))
    {
        for (int i = 0; i < 3; ++i)
            if (h + i + 1 < n && t < timeAt(h + i + 1))
                return {h + i, std::min(h + i + 1, n - 1)};
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            if (h - i >= 0 && t >= timeAt(h - i))
                return {h - i, std::min(h - i + 1, n - 1)};
    }

    const KeyType* found = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                            [](float value, const KeyType& key) { return value < key.time; });
    // p is the first key later than t. Past the last key both indices become n - 1 and before the
    // first key both become 0, so the caller gets a key paired with itself, not an invalid index.
    const int p = static_cast<int>(found - m_Curve.begin());
    return {std::max(p - 1, 0), std::min(p, n - 1)};
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(int lhs, int rhs, float offset, CurveSegmentCache<T>& cache) const
{
    using V = CurveValue<T>;
    const KeyType& left = m_Curve[static_cast<std::size_t>(lhs)];
    const KeyType& right = m_Curve[static_cast<std::size_t>(rhs)];
    // Keys at equal times would divide by zero. Only the length used for the coefficients is
    // raised; the bounds below keep the real times, so a zero-length segment covers no time and is
    // computed anew on the next call.
    const float dx = std::max(right.time - left.time, kMinimumSegmentLength);
    const float inverseSquare = 1.0f / (dx * dx);

    cache.index = lhs;
    cache.start = left.time + offset;
    cache.end = right.time + offset;
    for (int i = 0; i < V::kCount; ++i)
    {
        const float d = V::At(left.value, i);
        if (IsStepped(left.outSlope, right.inSlope, i))
        {
            V::At(cache.a, i) = 0.0f;
            V::At(cache.b, i) = 0.0f;
            V::At(cache.c, i) = 0.0f;
            V::At(cache.d, i) = d;
            continue;
        }
        const float dy = V::At(right.value, i) - d;
        const float m1 = V::At(left.outSlope, i);
        const float m2 = V::At(right.inSlope, i);
        // The Hermite cubic in powers of u. Keys (0, 0) and (2, 4) with flat slopes have dx = 2
        // and dy = 4, which gives a = -1, b = 3 and c = d = 0: u = 1 yields 2 and u = 2 yields 4.
        V::At(cache.a, i) = inverseSquare * (dx * m1 + dx * m2 - dy - dy) / dx;
        V::At(cache.b, i) = inverseSquare * (3.0f * dy - 2.0f * dx * m1 - dx * m2);
        V::At(cache.c, i) = m1;
        V::At(cache.d, i) = d;
    }
}

template <class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (t < first)
    {
        if (m_PreInfinity == static_cast<int>(WrapMode::Clamp))
            return first;
        if (m_PreInfinity == static_cast<int>(WrapMode::PingPong))
            return PingPongTime(t, first, last);
        // Modes are plain integers, so a value outside the enum ends up here and repeats.
        return RepeatTime(t, first, last);
    }
    if (t > last)
    {
        if (m_PostInfinity == static_cast<int>(WrapMode::Clamp))
            return last;
        if (m_PostInfinity == static_cast<int>(WrapMode::PingPong))
            return PingPongTime(t, first, last);
        return RepeatTime(t, first, last);
    }
    return t;
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    using V = CurveValue<T>;
    if (m_Curve.empty())
        return T{};
    if (m_Curve.size() == 1)
        return m_Curve[0].value;

    const float w = WrapTime(t);
    // The index is read only as a starting point for the search; the cached segment itself is not
    // consulted.
    const std::pair<int, int> segment = FindIndex(w, m_EvalCache.index);
    const KeyType& left = m_Curve[static_cast<std::size_t>(segment.first)];
    const KeyType& right = m_Curve[static_cast<std::size_t>(segment.second)];
    const float dx = right.time - left.time;
    // s runs from 0 to 1 across the segment. For a key paired with itself there is no length to
    // divide by, and s = 0 selects the left value.
    const float s = dx != 0.0f ? (w - left.time) / dx : 0.0f;
    const float s2 = s * s;
    const float s3 = s2 * s;

    T result{};
    for (int i = 0; i < V::kCount; ++i)
    {
        if (IsStepped(left.outSlope, right.inSlope, i))
        {
            V::At(result, i) = V::At(left.value, i);
            continue;
        }
        // Slopes are per unit of time while the cubic runs over s, so they are scaled by the
        // segment length. At s = 0.5 each value weighs 0.5, p0 weighs 0.125 and p1 weighs -0.125.
        const float p0 = dx != 0.0f ? dx * V::At(left.outSlope, i) : 0.0f;
        const float p1 = dx != 0.0f ? dx * V::At(right.inSlope, i) : 0.0f;
        V::At(result, i) = V::At(left.value, i) * (2.0f * s3 - 3.0f * s2 + 1.0f) + p0 * (s3 - 2.0f * s2 + s) +
                           p1 * (s3 - s2) + V::At(right.value, i) * (3.0f * s2 - 2.0f * s3);
    }
    return result;
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    const int n = GetKeyCount();
    // A single key answers for every time, whatever the wrap modes.
    if (n == 1)
        return m_Curve[0].value;
    // Tested before the empty check, so a curve emptied by RemoveKeys gets past this only because
    // that edit invalidated the cache.
    if (CacheCovers(m_EvalCache, t))
        return EvaluateCache(m_EvalCache, t);
    if (n == 0)
        return T{};
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // An infinite or NaN end time would make the wrapping below produce NaN.
    if (!std::isfinite(first) || !std::isfinite(last))
        return T{};

    // The last key's own time belongs to this branch: with keys from 1 to 3 and Repeat, t = 3
    // wraps to 1, and with Clamp the hold begins there.
    if (t >= last)
    {
        if (m_PostInfinity == static_cast<int>(WrapMode::Repeat))
        {
            // Rounding in the wrap can land just outside the keys; the clamp brings the time back
            // into their range.
            const float w = std::clamp(RepeatTime(t, first, last), first, last);
            // With keys at 0, 1 and 2, t = 5.5 wraps to 1.5 in segment {1, 2}. The offset t - w is
            // 4, so the cache covers 5 up to 6.
            const std::pair<int, int> segment = FindIndex(w, m_EvalCache.index);
            // Stored at its real time, so the cache stays valid across the
            // loop boundary.
            CalculateCacheData(segment.first, segment.second, t - w, m_EvalCache);
        }
        else if (m_PostInfinity == static_cast<int>(WrapMode::Clamp))
        {
            HoldValue(m_EvalCache, n - 1, last, kInfinity, m_Curve.back().value);
        }
        else
        {
            // Ping-pong plays every second pass backwards, and a shift in time cannot describe a
            // mirrored segment, so nothing is cached.
            return EvaluateWithoutCache(t);
        }
    }
    else if (t < first)
    {
        if (m_PreInfinity == static_cast<int>(WrapMode::Repeat))
        {
            const float w = RepeatTime(t, first, last);
            const std::pair<int, int> segment = FindIndex(w, m_EvalCache.index);
            CalculateCacheData(segment.first, segment.second, t - w, m_EvalCache);
        }
        else if (m_PreInfinity == static_cast<int>(WrapMode::Clamp))
        {
            // The lead lets later calls at somewhat earlier times hit as well: with the first key
            // at 2, t = -5 caches -1005 up to 2.
            HoldValue(m_EvalCache, 0, t - kClampCacheLead, first, m_Curve.front().value);
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }
    else
    {
        const std::pair<int, int> segment = FindIndex(t, m_EvalCache.index);
        CalculateCacheData(segment.first, segment.second, 0.0f, m_EvalCache);
    }
    return EvaluateCache(m_EvalCache, t);
}

// Ignores the wrap modes. Its separate cache keeps calls to this method and to Evaluate at
// different times from evicting each other's segment.
template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    const int n = GetKeyCount();
    if (n == 0)
        return T{};
    if (n == 1)
        return m_Curve[0].value;
    if (CacheCovers(m_ClampCache, t))
        return EvaluateCache(m_ClampCache, t);

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (t > last)
    {
        HoldValue(m_ClampCache, n - 1, last, kInfinity, m_Curve.back().value);
    }
    else if (t < first)
    {
        HoldValue(m_ClampCache, 0, t - kClampCacheLead, first, m_Curve.front().value);
    }
    else
    {
        const std::pair<int, int> segment = FindIndex(t, m_ClampCache.index);
        CalculateCacheData(segment.first, segment.second, 0.0f, m_ClampCache);
    }
    return EvaluateCache(m_ClampCache, t);
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The reversed range leaves a minimum and maximum gathered over several curves unchanged.
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const KeyType& key)
{
    InvalidateCache();
    KeyType* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                         [](const KeyType& existing, float time) { return existing.time < time; });
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    // Taken before the insert, which may move the array and leave the pointer dangling. Adding
    // time 3 to keys at 0, 2 and 5 returns 2.
    const int index = static_cast<int>(position - m_Curve.begin());
    m_Curve.insert(position, key);
    return index;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    const int n = GetKeyCount();
    // The order matters: last is clamped against the already clamped first, so a reversed range
    // such as (2, 1) becomes empty. With four keys, (-3, 2) removes keys 0 and 1.
    first = std::clamp(first, 0, n);
    last = std::clamp(last, first, n);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::CompactKeys()
{
    // Slopes are not tested, because an infinite one is the valid mark of a step. The kept keys
    // stay in their order.
    KeyType* kept = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const KeyType& key) {
        return !std::isfinite(key.time) || !IsFiniteValue(key.value);
    });
    m_Curve.erase(kept, m_Curve.end());
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    using V = CurveValue<T>;
    for (KeyType& key : m_Curve)
    {
        key.time *= factor;
        for (int i = 0; i < V::kCount; ++i)
        {
            // Twice the time for the same rise halves the slope: 3 becomes 1.5 for a factor of 2.
            // An infinite slope stays infinite under a positive finite factor, so steps survive.
            V::At(key.inSlope, i) /= factor;
            V::At(key.outSlope, i) /= factor;
        }
    }
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::Assign(const KeyType* keys, std::size_t count)
{
    m_Curve.assign(keys, keys + count);
    // Has to run before the sort, because a NaN time breaks the ordering that the sort's
    // comparison must provide.
    CompactKeys();
    InvalidateCache();
    std::stable_sort(m_Curve.begin(), m_Curve.end(),
                     [](const KeyType& a, const KeyType& b) { return a.time < b.time; });
    InvalidateCache();
}

template <class T>
template <class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    // Vector and quaternion parts are compact records; float keys have none.
    constexpr TransferMetaFlags parts = std::is_same_v<T, float> ? kNoTransferMetaFlags : kCompactRecordMetaFlag;
    // The field order has to match the member order of the struct, since the native reader fills
    // whole keys from one block.
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value", parts);
    transfer.Transfer(inSlope, "inSlope", parts);
    transfer.Transfer(outSlope, "outSlope", parts);
}

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (std::is_same_v<TransferFunction, StreamReadTransfer>)
    {
        // Keys are plain floats without padding: native data is one block.
        static_assert(sizeof(KeyType) == sizeof(float) * (1 + 3 * sizeof(T) / sizeof(float)));
        std::int32_t count = 0;
        transfer.TransferBasicData(count);
        // A negative count, or one that needs more bytes than the reader has left, loads as no
        // keys before any memory is sized from it. The 64-bit product cannot overflow for a 32-bit
        // count.
        if (count < 0 || !transfer.GetCachedReader().CheckAvailable(std::uint64_t(count) * sizeof(KeyType)))
            count = 0;
        // The reader's label is taken only while the array has no storage, so an existing
        // allocation keeps the label it has.
        if (m_Curve.capacity() == 0 && m_Curve.owns_data())
            m_Curve.set_memory_label(transfer.GetMemoryLabel());
        // The elements can stay uninitialized because the block read overwrites all of them.
        m_Curve.resize_uninitialized(std::size_t(count), false);
        if (count > 0)
            transfer.ReadDirect(m_Curve.data(), std::uint64_t(count) * sizeof(KeyType));
    }
    else
    {
        transfer.Transfer(m_Curve, "m_Curve", kHiddenMetaFlag);
    }
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHiddenMetaFlag);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHiddenMetaFlag);
    transfer.Transfer(m_RotationOrder, "m_RotationOrder", kHiddenMetaFlag);
    // A cached segment would otherwise still describe the keys from before the load.
    if constexpr (TransferFunction::kIsReading)
        InvalidateCache();
}

// Transfer is defined in this source file, and instantiating the class does not instantiate its
// member templates, so each transfer type used elsewhere needs a line here.
#define ORVAN_INSTANTIATE_CURVE_TRANSFERS(Value)                                       \
    template void KeyframeTpl<Value>::Transfer(StreamWriteTransfer&);                 \
    template void KeyframeTpl<Value>::Transfer(StreamReadTransfer&);                  \
    template void KeyframeTpl<Value>::Transfer(ReferenceRemapTransfer&);              \
    template void KeyframeTpl<Value>::Transfer(TypeTreeBuildTransfer&);               \
    template void KeyframeTpl<Value>::Transfer(StreamReadSwapTransfer&);              \
    template void KeyframeTpl<Value>::Transfer(TypeTreeReadTransfer&);                \
    template void AnimationCurveTpl<Value>::Transfer(StreamWriteTransfer&);           \
    template void AnimationCurveTpl<Value>::Transfer(StreamReadTransfer&);            \
    template void AnimationCurveTpl<Value>::Transfer(ReferenceRemapTransfer&);        \
    template void AnimationCurveTpl<Value>::Transfer(TypeTreeBuildTransfer&);         \
    template void AnimationCurveTpl<Value>::Transfer(StreamReadSwapTransfer&);        \
    template void AnimationCurveTpl<Value>::Transfer(TypeTreeReadTransfer&);

ORVAN_INSTANTIATE_CURVE_TRANSFERS(float)
ORVAN_INSTANTIATE_CURVE_TRANSFERS(Vector3f)
ORVAN_INSTANTIATE_CURVE_TRANSFERS(Quaternionf)

template struct CurveSegmentCache<float>;
template struct CurveSegmentCache<Vector3f>;
template struct CurveSegmentCache<Quaternionf>;
// These pair with the extern template declarations in the header; a further value type needs both,
// plus a line for its transfers above.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
