#pragma once
// AnimationCurve: the engine's keyframed curve, a list of keys sorted by time
// with cubic Hermite interpolation between them and a wrap mode before the
// first and after the last key. Vector3Curve and QuaternionCurve are the
// same curve with vector or quaternion values (quaternion results are not
// normalised). A slope of +infinity marks a stepped segment.
//
// Each curve keeps two one-segment caches (for Evaluate and EvaluateClamp)
// so that evaluation at slowly advancing times costs one polynomial. The
// caches are scratch state: key edits invalidate them, evaluation refills
// them, so evaluation is not const and one curve must not be evaluated from
// two threads at once. Separate curves are independent.
//
// Bad input is answered, never reported: an empty curve evaluates to zero,
// keys with non-finite times make Evaluate answer zero until CompactKeys
// removes them.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstddef>
#include <utility>

template <class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value{};
    T inSlope{};
    T outSlope{};

    KeyframeTpl() = default;
    // Both slopes zero.
    KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue) {}

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

using Keyframe = KeyframeTpl<float>;

enum class WrapMode : int
{
    PingPong = 0,
    Repeat = 1,
    Clamp = 2,
};

// One cached segment: valid for start <= t < end; the value at t is
// d + u (c + u (b + u a)) with u = t - start.
template <class T>
struct CurveSegmentCache
{
    int index = 0;
    float start;
    float end;
    T a{};
    T b{};
    T c{};
    T d{};

    CurveSegmentCache();
    void Invalidate();
};

template <class T>
class AnimationCurveTpl
{
public:
    using KeyType = KeyframeTpl<T>;
    using KeyArray = dynamic_array<KeyType>;

    AnimationCurveTpl();

    T Evaluate(float t);
    T EvaluateClamp(float t);
    // Evaluates at the wrapped time without writing a cache.
    T EvaluateWithoutCache(float t) const;
    // The wrapped time by the curve's wrap modes.
    float WrapTime(float t) const;
    // (first time, last time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // The index of the inserted key, or -1 when a key of exactly that time
    // exists (the curve is unchanged then).
    int AddKey(const KeyType& key);
    // Removes the keys in [first, last).
    void RemoveKeys(int first, int last);
    // Removes every key whose time or value is infinite or NaN.
    void CompactKeys();
    // Times multiplied by the factor, slopes divided by it.
    void ScaleTime(float factor);
    // Takes the keys over as a script hands them in: copied, non-finite keys
    // removed, then sorted by time (stable for equal times).
    void Assign(const KeyType* keys, std::size_t count);
    void InvalidateCache();

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyType& GetKey(int index) const { return m_Curve[static_cast<std::size_t>(index)]; }
    const KeyArray& GetKeys() const { return m_Curve; }

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int mode) { m_PreInfinity = mode; }
    void SetPostInfinity(int mode) { m_PostInfinity = mode; }
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    // The segment search with a cache's index as hint.
    std::pair<int, int> FindIndex(float t, int hint) const;
    // Fills the cache with the segment [lhs, rhs] shifted by offset.
    void CalculateCacheData(int lhs, int rhs, float offset, CurveSegmentCache<T>& cache) const;

    // Class version 2: "m_Curve", "m_PreInfinity", "m_PostInfinity",
    // "m_RotationOrder". Reading invalidates the caches.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const CurveSegmentCache<T>& GetEvalCache() const { return m_EvalCache; }
    const CurveSegmentCache<T>& GetClampCache() const { return m_ClampCache; }

private:
    CurveSegmentCache<T> m_EvalCache;
    CurveSegmentCache<T> m_ClampCache;
    KeyArray m_Curve;
    int m_PreInfinity = static_cast<int>(WrapMode::Clamp);
    int m_PostInfinity = static_cast<int>(WrapMode::Clamp);
    int m_RotationOrder = 4;
};

using AnimationCurve = AnimationCurveTpl<float>;
using Vector3Curve = AnimationCurveTpl<Vector3f>;
using QuaternionCurve = AnimationCurveTpl<Quaternionf>;

extern template struct CurveSegmentCache<float>;
extern template struct CurveSegmentCache<Vector3f>;
extern template struct CurveSegmentCache<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
