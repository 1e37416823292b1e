#include "Runtime/Objects/TransformWorld.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
constexpr float kMinScale = 1e-9f;
constexpr float kMinDeterminant = 1e-30f;

// The chain from the root down to a node, for the conversions into local
// space that must run root first. Short chains stay on the stack.
class RootDownChain
{
public:
    RootDownChain(const TransformHierarchy& hierarchy, std::int32_t node)
    {
        for (std::int32_t p = node; p != -1; p = hierarchy.parentIndices[p])
            ++m_Count;
        if (m_Count > kInlineCount)
        {
            m_Overflow.resize_uninitialized(m_Count, false);
            m_Nodes = m_Overflow.data();
        }
        std::uint32_t i = m_Count;
        for (std::int32_t p = node; p != -1; p = hierarchy.parentIndices[p])
            m_Nodes[--i] = p;
    }
    RootDownChain(const RootDownChain&) = delete;
    RootDownChain& operator=(const RootDownChain&) = delete;

    std::uint32_t size() const { return m_Count; }
    // 0 is the root, size() - 1 the node.
    std::int32_t operator[](std::uint32_t i) const { return m_Nodes[i]; }

private:
    static constexpr std::uint32_t kInlineCount = 64;
    std::int32_t m_Inline[kInlineCount];
    dynamic_array<std::int32_t> m_Overflow{kMemTempAlloc};
    std::int32_t* m_Nodes = m_Inline;
    std::uint32_t m_Count = 0;
};

bool HasSignBit(float value)
{
    return (FloatToBits(value) & 0x80000000u) != 0;
}

// -1 when exactly one of a and b has its sign bit set.
float SignOfProduct(float a, float b)
{
    return HasSignBit(a) != HasSignBit(b) ? -1.0f : 1.0f;
}

Vector3f FlipNegativeAxes(const Vector3f& v, const Vector3f& scale)
{
    return Vector3f(scale.x < 0.0f ? -v.x : v.x, scale.y < 0.0f ? -v.y : v.y, scale.z < 0.0f ? -v.z : v.z);
}

float SafeScale(float s)
{
    return std::fabs(s) < kMinScale ? 1.0f : s;
}

Matrix3x3 RotationMatrix(const Quaternionf& q)
{
    // Most nodes do not turn: the identity's matrix is converted once, the
    // same bits the conversion gives every time.
    static const Matrix3x3 s_Identity = [] {
        Matrix3x3 m;
        RotationMatrixFromQuaternion(Quaternionf(), m);
        return m;
    }();
    if (FloatToBits(q.x) == 0 && FloatToBits(q.y) == 0 && FloatToBits(q.z) == 0 &&
        FloatToBits(q.w) == FloatToBits(1.0f))
        return s_Identity;
    Matrix3x3 m;
    RotationMatrixFromQuaternion(q, m);
    return m;
}

Matrix3x3 Transposed(Matrix3x3 m)
{
    m.Transpose();
    return m;
}

// Most nodes of a deep tree (a canvas's panels, a list's content) neither
// turn nor scale. Such a node's matrix is exactly the identity, and a value
// passed through it comes out bit for bit as it went in when each part is
// finite and not -0: multiplying by 1 keeps it, and adding the products with
// 0 (+0 or -0) to it changes nothing but the sign of a -0. Only then is the
// node skipped; anything else is worked out as before.
bool HasIdentityRotation(const TransformTRS& trs)
{
    return FloatToBits(trs.rotation.x) == 0 && FloatToBits(trs.rotation.y) == 0 && FloatToBits(trs.rotation.z) == 0 &&
           FloatToBits(trs.rotation.w) == FloatToBits(1.0f);
}

bool PassesUnchanged(float value)
{
    const std::uint32_t bits = FloatToBits(value);
    return (bits & 0x7FFFFFFFu) < 0x7F800000u && bits != 0x80000000u;
}

bool PassesUnchanged(const Vector3f& v)
{
    return PassesUnchanged(v.x) && PassesUnchanged(v.y) && PassesUnchanged(v.z);
}

bool PassesUnchanged(const Matrix3x3& m)
{
    for (int i = 0; i < 9; ++i)
    {
        if (!PassesUnchanged(m[i]))
            return false;
    }
    return true;
}

// A node that neither turns nor scales, read as four words rather than
// seven floats: the walks to the root test every node they pass.
bool IsPlainNode(const TransformTRS& trs)
{
    static_assert(offsetof(TransformTRS, rotation) == 16 && offsetof(TransformTRS, scale) == 32);
    constexpr std::uint64_t kOne = 0x3F800000u;
    const char* bytes = reinterpret_cast<const char*>(&trs);
    std::uint64_t rotationXY, rotationZW, scaleXY;
    std::uint32_t scaleZ;
    std::memcpy(&rotationXY, bytes + 16, 8);
    std::memcpy(&rotationZW, bytes + 24, 8);
    std::memcpy(&scaleXY, bytes + 32, 8);
    std::memcpy(&scaleZ, bytes + 40, 4);
    return (rotationXY | (rotationZW ^ kOne << 32) | (scaleXY ^ (kOne << 32 | kOne)) | (scaleZ ^ kOne)) == 0;
}

// Whether the identity rotation's matrix is the exact identity (ones, and
// +0 elsewhere), as the skip of a node in a matrix product needs.
bool IdentityMatrixIsExact()
{
    static const bool s_Exact = [] {
        const Matrix3x3 m = RotationMatrix(Quaternionf());
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                if (FloatToBits(m.Get(r, c)) != FloatToBits(r == c ? 1.0f : 0.0f))
                    return false;
            }
        }
        return true;
    }();
    return s_Exact;
}

// World matrices asked for again before any transform moved: a frame's
// passes (clipping, culling, the canvas renderers' sync) each want the same
// matrices, which take a walk to the root to make. Chains that neither turn
// nor scale are summed afresh instead of kept. The main thread's only; the
// matrix kept is the one the walk made.
struct WorldMatrixEntry
{
    const TransformHierarchy* hierarchy = nullptr;
    std::int32_t index = -1;
    // The edit count it was made at; 0 for none (the count starts at 1).
    std::uint64_t edits = 0;
    Matrix4x4f matrix;
};

class WorldMatrixCache
{
public:
    // The entry for the node, or null off the main thread.
    WorldMatrixEntry* Find(bool inverse, const TransformAccess& access)
    {
        if (!CurrentThread::IsMainThread())
            return nullptr;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(access.hierarchy) / alignof(TransformHierarchy) * 977u +
                                   static_cast<std::uint32_t>(access.index);
        return &(inverse ? m_ToLocal : m_ToWorld)[key % kEntries];
    }

    static bool Holds(const WorldMatrixEntry& entry, const TransformAccess& access)
    {
        return entry.edits == GetTransformEdits() && entry.hierarchy == access.hierarchy && entry.index == access.index;
    }

    static void Keep(WorldMatrixEntry& entry, const TransformAccess& access, const Matrix4x4f& matrix)
    {
        entry.hierarchy = access.hierarchy;
        entry.index = access.index;
        entry.edits = GetTransformEdits();
        entry.matrix = matrix;
    }

private:
    static constexpr std::size_t kEntries = 512;
    WorldMatrixEntry m_ToWorld[kEntries];
    WorldMatrixEntry m_ToLocal[kEntries];
};

WorldMatrixCache& GetWorldMatrixCache()
{
    static WorldMatrixCache* cache = new WorldMatrixCache();
    return *cache;
}
} // namespace

// Each on a line of its own: the animation jobs write the edit count and read
// the layout stamp, and the stamp's line must not follow the count's from
// processor to processor (aligning the stamp alone let the count share its
// line).
alignas(64) std::atomic<std::uint64_t> g_TransformEdits{1};
alignas(64) std::atomic<std::uint64_t> g_TransformLayoutStamp{1};
thread_local constinit int t_TransformEditRunDepth = 0;
thread_local constinit bool t_TransformEditRunNoted = false;

Quaternionf MirrorRotation(const Quaternionf& q, const Vector3f& scale)
{
    return Quaternionf(q.x * SignOfProduct(scale.y, scale.z), q.y * SignOfProduct(scale.x, scale.z),
                       q.z * SignOfProduct(scale.x, scale.y), q.w);
}

bool InvertRotationScale(const Matrix3x3& m, Matrix3x3& out)
{
    const float c00 = m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1);
    const float c01 = m.Get(1, 2) * m.Get(2, 0) - m.Get(1, 0) * m.Get(2, 2);
    const float c02 = m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0);
    const float determinant = m.Get(0, 0) * c00 + m.Get(0, 1) * c01 + m.Get(0, 2) * c02;
    if (!(std::fabs(determinant) >= kMinDeterminant))
    {
        out.SetIdentity();
        return false;
    }
    const float inverse = 1.0f / determinant;
    out.Get(0, 0) = c00 * inverse;
    out.Get(1, 0) = c01 * inverse;
    out.Get(2, 0) = c02 * inverse;
    out.Get(0, 1) = (m.Get(0, 2) * m.Get(2, 1) - m.Get(0, 1) * m.Get(2, 2)) * inverse;
    out.Get(1, 1) = (m.Get(0, 0) * m.Get(2, 2) - m.Get(0, 2) * m.Get(2, 0)) * inverse;
    out.Get(2, 1) = (m.Get(0, 1) * m.Get(2, 0) - m.Get(0, 0) * m.Get(2, 1)) * inverse;
    out.Get(0, 2) = (m.Get(0, 1) * m.Get(1, 2) - m.Get(0, 2) * m.Get(1, 1)) * inverse;
    out.Get(1, 2) = (m.Get(0, 2) * m.Get(1, 0) - m.Get(0, 0) * m.Get(1, 2)) * inverse;
    out.Get(2, 2) = (m.Get(0, 0) * m.Get(1, 1) - m.Get(0, 1) * m.Get(1, 0)) * inverse;
    return true;
}

namespace
{
// One step of a point up to the parent's space, as TransformPointRecursive
// takes it.
void TransformPointUp(const TransformTRS& trs, Vector3f& v)
{
    const Vector3f scaled = Scale(trs.scale, v);
    if (HasIdentityRotation(trs) && PassesUnchanged(scaled))
        v = trs.position + scaled;
    else
        v = trs.position + RotateVectorByQuat(trs.rotation, scaled);
}

// Whether world passes a plain node unchanged: found once, kept while
// plain nodes leave world as it is.
enum class Passes
{
    Unknown,
    Yes,
    No
};

// One step of a world rotation-and-scale up to the parent's.
void RotationScaleUp(const TransformTRS& trs, bool plain, Matrix3x3& world, Passes& passes)
{
    if (plain && IdentityMatrixIsExact())
    {
        if (passes == Passes::Unknown)
            passes = PassesUnchanged(world) ? Passes::Yes : Passes::No;
        if (passes == Passes::Yes)
            return;
    }
    Matrix3x3 parent = RotationMatrix(trs.rotation);
    parent.Scale(trs.scale);
    world = parent * world;
    passes = Passes::Unknown;
}

#if defined(__SSE2__)
// IsPlainNode and PassesUnchanged on the three used floats of a 16-byte
// vector, in vector compares: the walks of long plain runs (a canvas's rows)
// test every node they pass.
bool IsPlainNodeVector(const TransformTRS& trs)
{
    const __m128i rotation = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&trs.rotation));
    const __m128i scale = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&trs.scale));
    const __m128i identity = _mm_setr_epi32(0, 0, 0, 0x3F800000);
    // The fourth float of the scale is not a part of it.
    const __m128i ones = _mm_setr_epi32(0x3F800000, 0x3F800000, 0x3F800000, 0);
    const __m128i unused = _mm_setr_epi32(0, 0, 0, -1);
    const __m128i equal = _mm_and_si128(_mm_cmpeq_epi32(rotation, identity),
                                        _mm_or_si128(_mm_cmpeq_epi32(scale, ones), unused));
    return _mm_movemask_ps(_mm_castsi128_ps(equal)) == 0xF;
}

bool FiniteLanes(__m128 v)
{
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7FFFFFFF));
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x7F800000)))) & 7) == 7;
}

bool PassesUnchangedLanes(__m128 v)
{
    const __m128i bits = _mm_castps_si128(v);
    const __m128i negativeZero = _mm_cmpeq_epi32(bits, _mm_set1_epi32(std::int32_t(0x80000000u)));
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i finite = _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x7F800000));
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(negativeZero, finite))) & 7) == 7;
}
#endif

// The sums of a plain node's position up its run of plain ancestors, for
// ComputeWorldMatrix: false, and nothing changed, when the node is not
// plain, its position would not pass a node unchanged, or a sum leaves the
// finite range; otherwise p is the first ancestor that is not plain (-1 at
// the root).
#if defined(__SSE2__)
// Adds to sum the positions of the plain nodes from p up: false, and
// nothing changed, when the sum leaves the finite range; otherwise p is the
// first node that is not plain (-1 at the root). A value that passes plain
// nodes unchanged and ends finite passed every one unchanged: a sum is -0
// only when both parts are.
bool AddPlainRun(const TransformHierarchy& hierarchy, __m128 sum, std::int32_t& p, Vector3f& out)
{
    std::int32_t q = p;
    for (; q != -1; q = hierarchy.parentIndices[q])
    {
        const TransformTRS& trs = hierarchy.localTransforms[q];
        if (!IsPlainNodeVector(trs))
            break;
        // The stored fourth floats add up beside, unread.
        sum = _mm_add_ps(_mm_loadu_ps(&trs.position.x), sum);
    }
    if (!FiniteLanes(sum))
        return false;
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    out = Vector3f(lanes[0], lanes[1], lanes[2]);
    p = q;
    return true;
}
#endif

bool SumPlainRun(const TransformHierarchy& hierarchy, const TransformTRS& own, std::int32_t& p, Vector3f& position)
{
#if defined(__SSE2__)
    if (!IsPlainNodeVector(own) || !IdentityMatrixIsExact())
        return false;
    const __m128 start = _mm_loadu_ps(&own.position.x);
    return PassesUnchangedLanes(start) && AddPlainRun(hierarchy, start, p, position);
#else
    if (!IsPlainNode(own) || !IdentityMatrixIsExact() || !PassesUnchanged(own.position))
        return false;
    std::int32_t q = p;
    Vector3f sum = own.position;
    for (; q != -1; q = hierarchy.parentIndices[q])
    {
        const TransformTRS& trs = hierarchy.localTransforms[q];
        if (!IsPlainNode(trs))
            break;
        sum = trs.position + sum;
    }
    if (IsNonFinite(sum.x) || IsNonFinite(sum.y) || IsNonFinite(sum.z))
        return false;
    position = sum;
    p = q;
    return true;
#endif
}

// The node's world matrix: the rotation-and-scale of GetWorldRotationAndScale
// and the position of GetWorldPosition, bit for bit, in one walk to the
// root instead of two. True when world is the exact identity the plain
// nodes all the way to the root leave.
// ComputeWorldMatrix after SumPlainRun: summed tells whether the run was
// summed into position (and p is the first node past it), otherwise p is
// the node's parent.
void ContinueWorldMatrix(const TransformHierarchy& hierarchy, const TransformTRS& own, bool summed, std::int32_t p,
                         Matrix3x3& world, Vector3f& position)
{
    Passes passes = Passes::Unknown;
    if (summed)
    {
        // What the identity's matrix scaled by ones gives.
        world = Matrix3x3();
        passes = Passes::Yes;
    }
    else
    {
        position = own.position;
        if (IsPlainNode(own) && IdentityMatrixIsExact())
        {
            world = Matrix3x3();
        }
        else
        {
            world = RotationMatrix(own.rotation);
            world.Scale(own.scale);
        }
    }
    for (; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformTRS& trs = hierarchy.localTransforms[p];
        TransformPointUp(trs, position);
        RotationScaleUp(trs, IsPlainNode(trs), world, passes);
    }
}

bool ComputeWorldMatrix(const TransformHierarchy& hierarchy, std::int32_t node, Matrix3x3& world, Vector3f& position)
{
    const TransformTRS& own = hierarchy.localTransforms[node];
    std::int32_t p = hierarchy.parentIndices[node];
    // A plain node whose position passes plain nodes unchanged starts from
    // the exact identity, which plain nodes leave as it is: up to the first
    // node that turns or scales, only the position moves, by plain sums. A
    // sum is -0 only when both parts are, and it stays finite all the way
    // when it ends finite: then every step passed its value unchanged, as
    // the general step asks, and the sums are its bits. Otherwise the walk
    // is done step by step.
    const bool summed = SumPlainRun(hierarchy, own, p, position);
    if (summed && p == -1)
    {
        world = Matrix3x3();
        return true;
    }
    ContinueWorldMatrix(hierarchy, own, summed, p, world, position);
    return false;
}
} // namespace

Vector3f TransformPointRecursive(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& point)
{
    Vector3f v = point;
    std::int32_t p = node;
#if defined(__SSE2__)
    // A run of plain nodes from the first adds their positions, as their
    // steps do when the point passes each unchanged: SumPlainRun's sums, from
    // the point instead of a node's position (each corner of a list's
    // content walks its chain every frame).
    if (p != -1 && IsPlainNodeVector(hierarchy.localTransforms[p]))
    {
        const __m128 start = _mm_setr_ps(v.x, v.y, v.z, 0.0f);
        if (PassesUnchangedLanes(start))
            AddPlainRun(hierarchy, start, p, v);
    }
#endif
    for (; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformTRS& trs = hierarchy.localTransforms[p];
        const Vector3f scaled = Scale(trs.scale, v);
        if (HasIdentityRotation(trs) && PassesUnchanged(scaled))
            v = trs.position + scaled;
        else
            v = trs.position + RotateVectorByQuat(trs.rotation, scaled);
    }
    return v;
}

Vector3f GetWorldPosition(const TransformHierarchy& hierarchy, std::int32_t node)
{
    return TransformPointRecursive(hierarchy, hierarchy.parentIndices[node], hierarchy.localTransforms[node].position);
}

Quaternionf GetWorldRotation(const TransformHierarchy& hierarchy, std::int32_t node)
{
    Quaternionf q = hierarchy.localTransforms[node].rotation;
    for (std::int32_t p = hierarchy.parentIndices[node]; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformTRS& trs = hierarchy.localTransforms[p];
        q = trs.rotation * MirrorRotation(q, trs.scale);
    }
    return q;
}

Matrix3x3 GetWorldRotationAndScale(const TransformHierarchy& hierarchy, std::int32_t node)
{
    Matrix3x3 world = RotationMatrix(hierarchy.localTransforms[node].rotation);
    world.Scale(hierarchy.localTransforms[node].scale);
    Passes passes = Passes::Unknown;
    for (std::int32_t p = hierarchy.parentIndices[node]; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformTRS& trs = hierarchy.localTransforms[p];
        RotationScaleUp(trs, IsPlainNode(trs), world, passes);
    }
    return world;
}

Vector3f InverseTransformPointRecursive(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& point)
{
    Vector3f v = point;
    const RootDownChain chain(hierarchy, node);
    for (std::uint32_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& trs = hierarchy.localTransforms[chain[i]];
        v = RotateVectorByQuat(Conjugate(trs.rotation), v - trs.position);
        v = Vector3f(v.x / SafeScale(trs.scale.x), v.y / SafeScale(trs.scale.y), v.z / SafeScale(trs.scale.z));
    }
    return v;
}

Vector3f TransformDirectionRecursive(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& direction)
{
    Vector3f d = RotateVectorByQuat(hierarchy.localTransforms[node].rotation, direction);
    for (std::int32_t p = hierarchy.parentIndices[node]; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformTRS& trs = hierarchy.localTransforms[p];
        d = RotateVectorByQuat(trs.rotation, FlipNegativeAxes(d, trs.scale));
    }
    return d;
}

Vector3f InverseTransformDirectionRecursive(const TransformHierarchy& hierarchy, std::int32_t node,
                                           const Vector3f& direction)
{
    Vector3f d = direction;
    const RootDownChain chain(hierarchy, node);
    for (std::uint32_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& trs = hierarchy.localTransforms[chain[i]];
        d = RotateVectorByQuat(Conjugate(trs.rotation), d);
        if (chain[i] != node)
            d = FlipNegativeAxes(d, trs.scale);
    }
    return d;
}

Quaternionf InverseTransformRotationRecursive(const TransformHierarchy& hierarchy, std::int32_t node,
                                              const Quaternionf& rotation)
{
    Quaternionf q = rotation;
    const RootDownChain chain(hierarchy, node);
    for (std::uint32_t i = 0; i < chain.size(); ++i)
    {
        const TransformTRS& trs = hierarchy.localTransforms[chain[i]];
        q = MirrorRotation(Conjugate(trs.rotation) * q, trs.scale);
    }
    return q;
}

bool StoreLocalPositionAndMark(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& position)
{
    TransformTRS& trs = hierarchy.localTransforms[node];
    if (trs.position == position)
        return false;
    NoteTransformEdit();
    trs.position = position;
    TransformHierarchy::SetHasChangedDeep(hierarchy, node);
    return true;
}

bool StoreLocalRotationAndMark(TransformHierarchy& hierarchy, std::int32_t node, const Quaternionf& rotation)
{
    TransformTRS& trs = hierarchy.localTransforms[node];
    if (trs.rotation == rotation)
        return false;
    NoteTransformEdit();
    trs.rotation = rotation;
    TransformHierarchy::SetHasChangedDeep(hierarchy, node);
    return true;
}

bool StoreLocalScaleAndMark(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& scale)
{
    TransformTRS& trs = hierarchy.localTransforms[node];
    if (trs.scale == scale)
        return false;
    NoteTransformEdit();
    trs.scale = scale;
    TransformHierarchy::UpdateTransformType(hierarchy, node);
    TransformHierarchy::SetHasChangedDeep(hierarchy, node);
    return true;
}

bool SetWorldPose(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& worldPosition,
                  const Quaternionf& worldRotation, const Matrix3x3& worldScale)
{
    const std::int32_t parent = hierarchy.parentIndices[node];
    const Vector3f localPosition =
        parent == -1 ? worldPosition : InverseTransformPointRecursive(hierarchy, parent, worldPosition);
    const Quaternionf localRotation = NormalizeTransformRotation(
        parent == -1 ? worldRotation : InverseTransformRotationRecursive(hierarchy, parent, worldRotation));

    const Matrix3x3 world = RotationMatrix(worldRotation) * worldScale;
    Matrix3x3 local = world;
    if (parent != -1)
    {
        Matrix3x3 parentInverse;
        InvertRotationScale(GetWorldRotationAndScale(hierarchy, parent), parentInverse);
        local = parentInverse * world;
    }
    const Matrix3x3 scaleOnly = Transposed(RotationMatrix(localRotation)) * local;
    const Vector3f localScale(scaleOnly.Get(0, 0), scaleOnly.Get(1, 1), scaleOnly.Get(2, 2));

    bool changed = StoreLocalPositionAndMark(hierarchy, node, localPosition);
    changed |= StoreLocalRotationAndMark(hierarchy, node, localRotation);
    changed |= StoreLocalScaleAndMark(hierarchy, node, localScale);
    return changed;
}

// Transform's world values -----------------------------------------------------

bool Transform::CheckHierarchy() const
{
    ASSERT(HasHierarchy(), "world values of a transform that has not finished loading");
    return HasHierarchy();
}

Vector3f Transform::GetPosition() const
{
    return CheckHierarchy() ? GetWorldPosition(*m_Access.hierarchy, m_Access.index) : Vector3f::zero;
}

Quaternionf Transform::GetRotation() const
{
    return CheckHierarchy() ? GetWorldRotation(*m_Access.hierarchy, m_Access.index) : Quaternionf::identity;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    // A root's world values are its local ones (every Animator's that is a
    // root, each frame).
    if (HasHierarchy() && m_Access.hierarchy->parentIndices[m_Access.index] == -1)
    {
        const TransformTRS& trs = m_Access.hierarchy->localTransforms[m_Access.index];
        position = trs.position;
        rotation = trs.rotation;
        return;
    }
    position = GetPosition();
    rotation = GetRotation();
}

Matrix3x3 Transform::GetWorldScaleMatrix() const
{
    if (!CheckHierarchy())
        return Matrix3x3::identity;
    const Matrix3x3 world = GetWorldRotationAndScale(*m_Access.hierarchy, m_Access.index);
    return Transposed(RotationMatrix(GetRotation())) * world;
}

Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3 scale = GetWorldScaleMatrix();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

void Transform::GetWorldTransformInto(Matrix4x4f& out) const
{
    if (!CheckHierarchy())
    {
        out.SetIdentity();
        return;
    }
    const TransformHierarchy& hierarchy = *m_Access.hierarchy;
    const TransformTRS& own = hierarchy.localTransforms[m_Access.index];
    std::int32_t p = hierarchy.parentIndices[m_Access.index];
    Vector3f position;
    const bool summed = SumPlainRun(hierarchy, own, p, position);
    if (summed && p == -1)
    {
        // Plain all the way up: the sums cost less than a kept matrix's
        // lines, which a moving list's rows would each fetch and write once
        // a frame for nothing. What the identity's widening and the position
        // give, in four column stores.
#if defined(__SSE2__)
        float* columns = &out.Get(0, 0);
        _mm_storeu_ps(columns, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f));
        _mm_storeu_ps(columns + 4, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
        _mm_storeu_ps(columns + 8, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
        _mm_storeu_ps(columns + 12, _mm_setr_ps(position.x, position.y, position.z, 1.0f));
#else
        out.SetTranslate(position);
#endif
        return;
    }
    WorldMatrixEntry* entry = GetWorldMatrixCache().Find(false, m_Access);
    if (entry != nullptr && WorldMatrixCache::Holds(*entry, m_Access))
    {
        out = entry->matrix;
        return;
    }
    Matrix3x3 world;
    ContinueWorldMatrix(hierarchy, own, summed, p, world, position);
    world.ToMatrix4x4(out);
    out.SetPosition(position);
    if (entry != nullptr)
        WorldMatrixCache::Keep(*entry, m_Access, out);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f out;
    GetWorldTransformInto(out);
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f out;
    if (!CheckHierarchy())
        return out;
    WorldMatrixEntry* entry = GetWorldMatrixCache().Find(true, m_Access);
    if (entry != nullptr && WorldMatrixCache::Holds(*entry, m_Access))
        return entry->matrix;
    Matrix3x3 world;
    Vector3f position;
    ComputeWorldMatrix(*m_Access.hierarchy, m_Access.index, world, position);
    Matrix3x3 inverse;
    InvertRotationScale(world, inverse);
    inverse.ToMatrix4x4(out);
    out.SetPosition(-inverse.MultiplyVector3(position));
    if (entry != nullptr)
        WorldMatrixCache::Keep(*entry, m_Access, out);
    return out;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f out;
    if (!CheckHierarchy())
        return out;
    out.SetTranslationRotation(GetPosition(), GetRotation());
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f out;
    if (!CheckHierarchy())
        return out;
    const Matrix3x3 inverseRotation = Transposed(RotationMatrix(GetRotation()));
    inverseRotation.ToMatrix4x4(out);
    out.SetPosition(-inverseRotation.MultiplyVector3(GetPosition()));
    return out;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return CheckHierarchy() ? TransformPointRecursive(*m_Access.hierarchy, m_Access.index, point) : point;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return CheckHierarchy() ? InverseTransformPointRecursive(*m_Access.hierarchy, m_Access.index, point) : point;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return CheckHierarchy() ? TransformDirectionRecursive(*m_Access.hierarchy, m_Access.index, direction)
                            : direction;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return CheckHierarchy() ? InverseTransformDirectionRecursive(*m_Access.hierarchy, m_Access.index, direction)
                            : direction;
}

namespace
{
// The local values that give a world position or rotation to the node.
Vector3f WorldToLocalPosition(const TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& position)
{
    const std::int32_t parent = hierarchy.parentIndices[node];
    return parent == -1 ? position : InverseTransformPointRecursive(hierarchy, parent, position);
}

Quaternionf WorldToLocalRotation(const TransformHierarchy& hierarchy, std::int32_t node, const Quaternionf& rotation)
{
    const std::int32_t parent = hierarchy.parentIndices[node];
    return NormalizeTransformRotation(
        parent == -1 ? rotation : InverseTransformRotationRecursive(hierarchy, parent, rotation));
}
} // namespace

void Transform::SetPosition(const Vector3f& position)
{
    if (!CheckHierarchy())
        return;
    TransformHierarchy& hierarchy = *m_Access.hierarchy;
    if (StoreLocalPositionAndMark(hierarchy, m_Access.index, WorldToLocalPosition(hierarchy, m_Access.index, position)))
        DispatchTransformChanges(hierarchy, m_Access.index, kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (!CheckHierarchy())
        return;
    TransformHierarchy& hierarchy = *m_Access.hierarchy;
    if (StoreLocalRotationAndMark(hierarchy, m_Access.index, WorldToLocalRotation(hierarchy, m_Access.index, rotation)))
        DispatchTransformChanges(hierarchy, m_Access.index, kRotationChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    if (!CheckHierarchy())
        return;
    TransformHierarchy& hierarchy = *m_Access.hierarchy;
    const bool positionChanged = StoreLocalPositionAndMark(hierarchy, m_Access.index,
                                                           WorldToLocalPosition(hierarchy, m_Access.index, position));
    const bool rotationChanged = StoreLocalRotationAndMark(hierarchy, m_Access.index,
                                                           WorldToLocalRotation(hierarchy, m_Access.index, rotation));
    if (positionChanged || rotationChanged)
        DispatchTransformChanges(hierarchy, m_Access.index, kPositionChanged | kRotationChanged);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    if (CheckHierarchy())
        StoreLocalPositionAndMark(*m_Access.hierarchy, m_Access.index,
                                  WorldToLocalPosition(*m_Access.hierarchy, m_Access.index, position));
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    if (CheckHierarchy())
        StoreLocalRotationAndMark(*m_Access.hierarchy, m_Access.index,
                                  WorldToLocalRotation(*m_Access.hierarchy, m_Access.index, rotation));
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionWithoutNotification(position);
    SetRotationWithoutNotification(rotation);
}
