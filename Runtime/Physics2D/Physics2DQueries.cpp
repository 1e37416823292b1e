/*
 * Runs point and ray queries by handing callback objects to the Box2D world and shaping what they
 * gather. Each reported fixture goes through PassesFilter before a hit is recorded, and hits are
 * kept per collider, not per fixture. A 2D ray runs through ComputeCastReach, RayQuery and
 * CopyCastHits, with RayQuery borrowing the point overlap for colliders around the origin. The 3D
 * ray uses RayQuery on its XY projection to find candidates, then tests each on its own z plane.
 * No state lives here between calls, but the world must exist before a query reaches it.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DQueryFilter.h"

#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kFloatMax = 3.4028235e38f;
// Stands in for an infinite distance, so the ray has a finite end point. CopyCastHits multiplies
// by the same value to undo it, so the two uses must stay in step.
constexpr float kInfiniteRayLength = 100000.0f;
// Squared length, so rays up to about 1.2e-7 units long count as points: they are neither
// normalised nor passed to the world's ray cast, which needs a non-zero direction.
constexpr float kDegenerateLengthSq = 1.4210855e-14f;

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, int layerMask, const DepthRange& depths, const Collider2D* ignored,
                        std::vector<Collider2D*>& results)
        : m_Point(point.x, point.y), m_LayerMask(layerMask), m_Depths(depths), m_Ignored(ignored), m_Results(results)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = PassesFilter(fixture, m_LayerMask, m_Ignored, m_Depths);
        // A collider may own several fixtures, so it is looked up before being added. The exact
        // shape test comes last and is still needed, because the world reports fixtures by their
        // bounding boxes.
        if (collider != nullptr && std::find(m_Results.begin(), m_Results.end(), collider) == m_Results.end() &&
            fixture->TestPoint(m_Point))
            m_Results.push_back(collider);
        // Returning false would end the query at the first fixture.
        return true;
    }

private:
    b2Vec2 m_Point;
    int m_LayerMask;
    DepthRange m_Depths;
    const Collider2D* m_Ignored;
    // Refers to the caller's vector, which must outlive the query.
    std::vector<Collider2D*>& m_Results;
};

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(int layerMask, const DepthRange& depths, const Collider2D* ignored, const b2Vec2& origin,
                   std::vector<RaycastHit2D>& results)
        : m_LayerMask(layerMask), m_Depths(depths), m_Ignored(ignored), m_Origin(origin), m_Results(results)
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = PassesFilter(fixture, m_LayerMask, m_Ignored, m_Depths);
        if (collider == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f{point.x, point.y};
        hit.normal = Vector2f{normal.x, normal.y};
        hit.distance = fraction > 0.0f ? (point - m_Origin).Length() : 0.0f;
        hit.fraction = fraction;
        hit.collider = collider;
        for (RaycastHit2D& existing : m_Results)
        {
            if (existing.collider == collider)
            {
                // Box2D reports fixtures in no set order, so a later fixture of the same collider
                // can be nearer. With fractions 0.6 then 0.4, the 0.4 hit replaces the first.
                if (fraction < existing.fraction)
                    existing = hit;
                return 1.0f;
            }
        }
        m_Results.push_back(hit);
        // 1 keeps the ray at full length so farther colliders are still reported; returning the
        // fraction would clip it to this hit.
        return 1.0f;
    }

private:
    int m_LayerMask;
    DepthRange m_Depths;
    const Collider2D* m_Ignored;
    b2Vec2 m_Origin;
    std::vector<RaycastHit2D>& m_Results;
};

float ColliderZ(const RaycastHit2D& hit)
{
    return hit.collider->GetDepthZ();
}

// Appends to results without clearing it. For a ray of degenerate length, only the overlap at the
// origin can contribute hits.
void RayQuery(const Vector2f& origin, Vector2f end, int layerMask, const Collider2D* ignored, bool startInColliders,
              const DepthRange& depths, std::vector<RaycastHit2D>& results)
{
    const float dx = end.x - origin.x;
    const float dy = end.y - origin.y;
    const float lengthSq = dx * dx + dy * dy;
    if (startInColliders || GetPhysics2DSettings().m_QueriesStartInColliders)
    {
        std::vector<Collider2D*> inside;
        OverlapPointAll2D(origin, layerMask, ignored, inside, depths.min, depths.max);
        // A start-inside hit has no surface point, so its normal points back along the ray, or
        // stays zero when the ray has no usable direction.
        Vector2f normal{0.0f, 0.0f};
        if (lengthSq > kDegenerateLengthSq)
        {
            const float length = std::sqrt(lengthSq);
            normal = Vector2f{-dx / length, -dy / length};
        }
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = origin;
            hit.normal = normal;
            hit.collider = collider;
            results.push_back(hit);
        }
    }
    if (lengthSq > kDegenerateLengthSq)
    {
        // The query keeps one hit per collider, so a start-inside hit at
        // fraction 0 stays.
        Raycast2DQuery query(layerMask, depths, ignored, b2Vec2(origin.x, origin.y), results);
        GetPhysics2DWorld()->RayCast(&query, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
        std::sort(results.begin(), results.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
}
} // namespace

// Accepts the bounds in either order and makes infinities finite: (5, -infinity) becomes
// (-kFloatMax, 5). Normalising a finished range again leaves it unchanged, which matters because
// RayQuery passes its range on to OverlapPointAll2D.
DepthRange NormaliseDepths(float minDepth, float maxDepth)
{
    auto bound = [](float value) { return std::isinf(value) ? (value < 0.0f ? -kFloatMax : kFloatMax) : value; };
    DepthRange range{bound(minDepth), bound(maxDepth)};
    if (!(range.min < range.max))
        std::swap(range.min, range.max);
    return range;
}

// Returns the fixture's collider, or null if it is to be skipped. Both depth bounds are inclusive.
Collider2D* PassesFilter(b2Fixture* fixture, int layerMask, const Collider2D* ignored, const DepthRange& depths)
{
    if (fixture->IsSensor() && !GetPhysics2DSettings().m_QueriesHitTriggers)
        return nullptr;
    Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
    if (collider == nullptr || collider == ignored)
        return nullptr;
    const int layer = collider->GetLayer();
    // The layer range is checked before the shift, since shifting a 32-bit int by a negative count
    // or by more than 31 is undefined. A mask of 5 admits layers 0 and 2.
    if (collider->GetGameObjectPtr() == nullptr || layer < 0 || layer > 31 || (layerMask >> layer & 1) == 0)
        return nullptr;
    const float z = collider->GetDepthZ();
    if (z < depths.min || z > depths.max)
        return nullptr;
    return collider;
}

// The direction need not be unit length: origin (1, 2), direction (3, 4) and distance 10 give the
// end (7, 10). A zero direction leaves the end at the origin for a finite or positive infinite
// distance.
CastReach ComputeCastReach(const Vector2f& origin, const Vector2f& direction, float distance)
{
    Vector2f unit = direction;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length > 0.0f)
        unit = Vector2f{direction.x / length, direction.y / length};
    CastReach reach;
    reach.infinite = std::isinf(distance) && distance > 0.0f;
    const float along = reach.infinite ? kInfiniteRayLength : distance;
    reach.end = Vector2f{origin.x + along * unit.x, origin.y + along * unit.y};
    // Catches an end that overflowed although the distance was not positive infinity;
    // reach.infinite stays false then, so fractions are not rescaled.
    if (!std::isfinite(std::hypot(reach.end.x - origin.x, reach.end.y - origin.y)))
        reach.end = Vector2f{origin.x + kInfiniteRayLength * unit.x, origin.y + kInfiniteRayLength * unit.y};
    return reach;
}

// Results must already be in the wanted order, as the copy cuts off the tail. For an infinite cast
// a fraction of 0.0005 becomes 50 world units.
int CopyCastHits(const std::vector<RaycastHit2D>& results, RaycastHit2D* hits, int maxHits, bool infinite)
{
    const int count = std::min(maxHits, static_cast<int>(results.size()));
    for (int i = 0; i < count; ++i)
    {
        hits[i] = results[static_cast<std::size_t>(i)];
        if (infinite)
            hits[i].fraction *= kInfiniteRayLength;
    }
    return count;
}

int Raycast2D(const Vector2f& origin, const Vector2f& direction, int layerMask, const Collider2D* ignored,
              bool startInColliders, RaycastHit2D* hits, int maxHits, float distance, float minDepth,
              float maxDepth)
{
    if (maxHits <= 0)
        return 0;
    const CastReach reach = ComputeCastReach(origin, direction, distance);
    std::vector<RaycastHit2D> results;
    RayQuery(origin, reach.end, layerMask, ignored, startInColliders, NormaliseDepths(minDepth, maxDepth), results);
    return CopyCastHits(results, hits, maxHits, reach.infinite);
}

int OverlapPointAll2D(const Vector2f& point, int layerMask, const Collider2D* ignored,
                      std::vector<Collider2D*>& results, float minDepth, float maxDepth)
{
    results.clear();
    OverlapPointQuery2D query(point, layerMask, NormaliseDepths(minDepth, maxDepth), ignored, results);
    b2AABB box;
    box.lowerBound.Set(point.x, point.y);
    box.upperBound = box.lowerBound;
    GetPhysics2DWorld()->QueryAABB(&query, box);
    std::sort(results.begin(), results.end(), [](const Collider2D* a, const Collider2D* b) {
        return a->GetDepthZ() < b->GetDepthZ();
    });
    return static_cast<int>(results.size());
}

Collider2D* OverlapPoint2D(const Vector2f& point, int layerMask, const Collider2D* ignored, float minDepth,
                           float maxDepth)
{
    std::vector<Collider2D*> results;
    OverlapPointAll2D(point, layerMask, ignored, results, minDepth, maxDepth);
    // The results ascend in z, so the front one has the lowest z.
    return results.empty() ? nullptr : results.front();
}

int GetRayIntersectionAll2D(const Vector3f& origin, const Vector3f& direction, int layerMask,
                            const Collider2D* ignored, std::vector<RaycastHit2D>& results, float distance)
{
    results.clear();
    Vector3f unit = direction;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0.0f)
        unit = direction * (1.0f / length);
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float reach = infinite ? kInfiniteRayLength : distance;
    const float z0 = origin.z;
    const float z1 = z0 + reach * unit.z;
    // A ray that stays at one z crosses no collider plane. Results are already cleared, so the
    // caller sees an empty list.
    if (std::fabs(z0 - z1) <= 1e-6f)
        return 0;

    const Vector2f start{origin.x, origin.y};
    const Vector2f end{origin.x + reach * unit.x, origin.y + reach * unit.y};
    std::vector<RaycastHit2D> candidates;
    // Start-inside hits are forced on: a ray straight along z projects to a single point, and the
    // overlap there is its only source of candidates.
    RayQuery(start, end, layerMask, ignored, true, NormaliseDepths(z0, z1), candidates);
    const bool ascending = z1 > z0;
    std::sort(candidates.begin(), candidates.end(), [ascending](const RaycastHit2D& a, const RaycastHit2D& b) {
        return ascending ? ColliderZ(a) < ColliderZ(b) : ColliderZ(a) > ColliderZ(b);
    });
    const float normalZ = z0 < z1 ? 1.0f : -1.0f;
    for (RaycastHit2D hit : candidates)
    {
        const float facing = unit.z * normalZ;
        if (std::fabs(facing) <= 1e-6f)
            continue;
        // Distance along the ray to the collider's plane. From z -10 along (0, 0, 1) with distance
        // 20, a collider at z 0 gives t = 10 and fraction 0.5.
        const float t = (ColliderZ(hit) - z0) * normalZ / facing;
        // Drops planes at or behind the origin, which also leaves a negative distance without
        // hits.
        if (!(t > 0.0f))
            continue;
        const Vector2f planePoint{origin.x + t * unit.x, origin.y + t * unit.y};
        // The projected ray may cross the collider at a different depth from its plane, so the
        // actual crossing point is tested again.
        if (!hit.collider->OverlapPoint(planePoint))
            continue;
        hit.point = planePoint;
        hit.distance = hit.fraction = infinite ? t : t / distance;
        results.push_back(hit);
    }
    return static_cast<int>(results.size());
}
