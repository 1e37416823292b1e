// Swept circles against the 2D world, and the batches built on the 2D
// queries. The library has no query that hands out broad-phase proxies and
// no public way to make a contact, so the proxies come from the contact
// manager's broad phase and the impact manifold from the shape-pair
// collide functions.

#include "Runtime/Physics2D/Physics2DCasts.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DBodies.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DQueryFilter.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Circles of this radius or smaller are never swept; CircleCast2D answers 0 hits for them.
constexpr float kMinimumCastRadius = 1e-4f;
// An impact time at or below this counts as touching at the very start of the sweep, where
// KeepCandidate looks closer before it keeps the candidate.
constexpr float kStartTouchTime = 1.1920929e-6f;
// Two manifold points whose separations differ by no more than this count as equally deep, and
// ComputeResult takes their midpoint.
constexpr float kEqualSeparation = 2.5e-5f;

// The broad phase answers proxy ids; the callback wants the fixture proxy.
struct ProxyForwarder
{
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
    // b2BroadPhase::Query calls this by name for each proxy it finds and stops on false, so the
    // callback's answer is passed straight through. The user data of a proxy is the b2FixtureProxy
    // its fixture registered.
    bool QueryCallback(int32 proxyId)
    {
        return callback->ReportProxy(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
};

// The manifold of a shape child against the circle; the shape is side A,
// so the world normal points from it towards the circle.
bool CollideWithCircle(const b2Shape& shape, int childIndex, const b2Transform& shapeTransform,
                       const b2CircleShape& circle, const b2Transform& circleTransform, b2Manifold& manifold)
{
    // Cleared first so that a shape type without a case below ends as "no contact" instead of
    // reading an unset count.
    manifold.pointCount = 0;
    switch (shape.GetType())
    {
    case b2Shape::e_circle:
        b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(&shape), shapeTransform, &circle,
                         circleTransform);
        break;
    case b2Shape::e_polygon:
        b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(&shape), shapeTransform, &circle,
                                  circleTransform);
        break;
    case b2Shape::e_edge:
        b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(&shape), shapeTransform, &circle,
                               circleTransform);
        break;
    case b2Shape::e_chain:
    {
        // A chain has no collide function of its own. GetChildEdge copies one segment with its
        // neighbouring vertices into a temporary edge, which only has to live through the call.
        b2EdgeShape edge;
        static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, childIndex);
        b2CollideEdgeAndCircle(&manifold, &edge, shapeTransform, &circle, circleTransform);
        break;
    }
    default:
        break;
    }
    return manifold.pointCount > 0;
}
} // namespace

void QueryProxies2D(b2QueryProxyCallback& callback, const b2AABB& box)
{
    // The world must exist. The tree holds enlarged boxes, so a proxy can be reported although its
    // exact box misses the query box; callers treat the answers as candidates.
    const b2BroadPhase& broadPhase = GetPhysics2DWorld()->GetContactManager().m_broadPhase;
    ProxyForwarder forwarder{&broadPhase, &callback};
    broadPhase.Query(&forwarder, box);
}

void Cast2DQueryBase::Setup(const Vector2f& origin, const Vector2f& end, float angle, int layerMask,
                            float minDepth, float maxDepth, const Collider2D* ignored, bool ignoreBody)
{
    // Only stores the arguments. The work waits for Initialise because the shape comes from a
    // virtual call, and clearing m_Initialised at the end makes the next Run rebuild the sweep and
    // the box.
    m_Origin = origin;
    m_End = end;
    m_Angle = angle;
    m_LayerMask = layerMask;
    m_MinDepth = minDepth;
    m_MaxDepth = maxDepth;
    m_Ignored = ignored;
    m_IgnoredBody = nullptr;
    if (ignoreBody && ignored != nullptr)
    {
        // Ignoring the body covers the sibling fixtures of the ignored collider too. A collider
        // with no attached body stands for the ground body, so everything on the ground body is
        // then skipped.
        m_IgnoredBody = ignored->GetAttachedBody();
        if (m_IgnoredBody == nullptr)
            m_IgnoredBody = GetPhysics2DGroundBody();
    }
    m_Initialised = false;
}

void Cast2DQueryBase::Initialise()
{
    m_CastShape = GetCastShape();
    const DepthRange depths = NormaliseDepths(m_MinDepth, m_MaxDepth);
    m_MinDepth = depths.min;
    m_MaxDepth = depths.max;
    // Time 0 puts the shape at the origin and time 1 at the end, with the angle constant. The zero
    // local centre makes the sweep centre equal to the transform position: from (0,0) to (10,0),
    // time 0.25 gives (2.5,0).
    m_CastSweep.localCenter.SetZero();
    m_CastSweep.c0.Set(m_Origin.x, m_Origin.y);
    m_CastSweep.c.Set(m_End.x, m_End.y);
    m_CastSweep.a0 = m_CastSweep.a = m_Angle;
    m_CastSweep.alpha0 = 0.0f;
    b2Transform start, end;
    m_CastSweep.GetTransform(&start, 0.0f);
    m_CastSweep.GetTransform(&end, 1.0f);
    // The shape only translates, so the union of its boxes at both ends encloses every pose
    // between them.
    b2AABB atEnd;
    m_CastShape->ComputeAABB(&m_Box, start, 0);
    m_CastShape->ComputeAABB(&atEnd, end, 0);
    m_Box.Combine(atEnd);
    m_Initialised = true;
}

bool Cast2DQueryBase::ReportProxy(b2FixtureProxy* proxy)
{
    b2Fixture* fixture = proxy->fixture;
    const DepthRange depths{m_MinDepth, m_MaxDepth};
    // Rejected fixtures still answer true, since false would end the broad-phase query and lose
    // the proxies not yet visited.
    if (PassesFilter(fixture, m_LayerMask, m_Ignored, depths) == nullptr)
        return true;
    if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
        return true;
    CastCandidate2D candidate;
    // The proxy is copied, which keeps its child index with the candidate; the fixture inside is
    // still a borrowed pointer.
    candidate.proxy = *proxy;
    m_Candidates.push_back(candidate);
    return true;
}

bool Cast2DQueryBase::KeepCandidate(CastCandidate2D& candidate) const
{
    const b2Fixture& fixture = *candidate.proxy.fixture;
    const b2Body& body = *fixture.GetBody();
    b2TOIInput input;
    // A is the cast shape and B the fixture child, so the sweeps below must be assigned in the
    // same order.
    input.proxyA.Set(m_CastShape, 0);
    input.proxyB.Set(fixture.GetShape(), candidate.proxy.childIndex);
    input.sweepA = m_CastSweep;
    input.sweepB.localCenter = body.GetLocalCenter();
    // Equal start and end values make the target stand still during the sweep: the cast tests the
    // world as it is now, whatever velocity the body has.
    input.sweepB.c0 = input.sweepB.c = body.GetWorldCenter();
    input.sweepB.a0 = input.sweepB.a = body.GetAngle();
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);

    const bool startInColliders = GetPhysics2DSettings().m_QueriesStartInColliders;
    bool keep = false;
    if (output.state == b2TOIOutput::e_touching)
    {
        // Reaching the target after the start is a plain hit. With a touch at the start, the
        // setting decides, or else the overlap test below.
        keep = output.t > kStartTouchTime || startInColliders;
        if (!keep)
        {
            // Starting in contact is still a hit when the two shapes do not truly overlap at the
            // start pose; a real overlap drops the candidate.
            b2Transform start;
            m_CastSweep.GetTransform(&start, 0.0f);
            keep = !b2TestOverlap(m_CastShape, 0, fixture.GetShape(), candidate.proxy.childIndex, start,
                                  body.GetTransform());
        }
    }
    else if (output.state == b2TOIOutput::e_overlapped)
    {
        // Overlap from the start gives time 0, hence fraction and distance 0. Separated and failed
        // results leave keep false and are dropped.
        keep = startInColliders;
    }
    if (!keep)
        return false;
    candidate.fraction = output.t;
    m_CastSweep.GetTransform(&candidate.castTransform, output.t);
    candidate.bodyTransform = body.GetTransform();
    // The distance is how far the centre travelled, not the gap to the contact point: a hit at
    // 0.25 of a sweep of length 10 gives 2.5.
    const b2Vec2 moved = candidate.castTransform.p - m_CastSweep.c0;
    candidate.distance = moved.Length();
    return true;
}

bool Cast2DQueryBase::ComputeResult(const CastCandidate2D& candidate, RaycastHit2D& hit) const
{
    const b2Fixture& fixture = *candidate.proxy.fixture;
    b2Manifold manifold;
    // The cast relies on GetCastShape returning a circle; a subclass that sweeps another shape
    // needs its own way to build the manifold.
    const auto& circle = static_cast<const b2CircleShape&>(*m_CastShape);
    // At the impact time Box2D usually leaves the shapes slightly overlapped, which is what gives
    // the manifold a point. Without one the candidate yields no result and hit stays untouched.
    if (!CollideWithCircle(*fixture.GetShape(), candidate.proxy.childIndex, candidate.bodyTransform, circle,
                           candidate.castTransform, manifold))
        return false;
    b2WorldManifold world;
    world.Initialize(&manifold, candidate.bodyTransform, fixture.GetShape()->m_radius, candidate.castTransform,
                     circle.m_radius);
    b2Vec2 point = world.points[0];
    // Of two points the deeper one wins: separations -0.01 and -0.03 pick the second. If they are
    // equal within the tolerance, points (1,0) and (3,0) give (2,0), so rounding does not decide
    // the side.
    if (manifold.pointCount == 2)
    {
        if (std::fabs(world.separations[0] - world.separations[1]) <= kEqualSeparation)
            point = 0.5f * (world.points[0] + world.points[1]);
        else if (world.separations[1] < world.separations[0])
            point = world.points[1];
    }
    hit.collider = reinterpret_cast<Collider2D*>(candidate.proxy.fixture->GetUserData().pointer);
    hit.normal = Vector2f{world.normal.x, world.normal.y};
    hit.fraction = candidate.fraction;
    hit.distance = candidate.distance;
    // The centroid is the circle's centre at impact, while hit.point lies at the contact.
    const b2Vec2 centre = b2Mul(candidate.castTransform, circle.m_p);
    hit.centroid = Vector2f{centre.x, centre.y};
    hit.point = Vector2f{point.x, point.y};
    return true;
}

void Cast2DQueryBase::Run(std::vector<RaycastHit2D>& results)
{
    if (!m_Initialised)
        Initialise();
    // Both lists are emptied before the query because ReportProxy appends to m_Candidates while
    // QueryProxies2D runs.
    results.clear();
    m_Candidates.clear();
    QueryProxies2D(*this, m_Box);

    // Compacts in place: kept never passes the element being read, so no unread candidate is
    // overwritten. Of four candidates with the second dropped, the third and fourth move to slots
    // 1 and 2 and the list shrinks to three.
    std::size_t kept = 0;
    for (CastCandidate2D& candidate : m_Candidates)
    {
        if (KeepCandidate(candidate))
            m_Candidates[kept++] = candidate;
    }
    m_Candidates.resize(kept);
    // Sorting by fraction makes the first usable candidate of each collider its nearest one and
    // leaves the results nearest first. Equal fractions come in no fixed order.
    std::sort(m_Candidates.begin(), m_Candidates.end(),
              [](const CastCandidate2D& a, const CastCandidate2D& b) { return a.fraction < b.fraction; });

    for (const CastCandidate2D& candidate : m_Candidates)
    {
        const auto* collider = reinterpret_cast<const Collider2D*>(candidate.proxy.fixture->GetUserData().pointer);
        // A collider can own several fixtures, and a chain several children, yet it gets one hit.
        // A candidate without a manifold adds nothing, which leaves the next candidate of that
        // collider its chance.
        auto existing = std::find_if(results.begin(), results.end(),
                                     [collider](const RaycastHit2D& hit) { return hit.collider == collider; });
        RaycastHit2D hit;
        if (existing != results.end())
        {
            if (candidate.fraction < existing->fraction && ComputeResult(candidate, hit))
                *existing = hit;
        }
        else if (ComputeResult(candidate, hit))
        {
            results.push_back(hit);
        }
    }
}

const b2Shape* CircleCast2DQuery::GetCastShape()
{
    // The circle keeps its default centre at the local origin. The returned pointer is to a
    // member, so it is good only while the query object lives.
    m_Circle.m_radius = m_Radius;
    return &m_Circle;
}

int CircleCast2D(const Vector2f& origin, const Vector2f& direction, int layerMask, const Collider2D* ignored,
                 bool ignoreBody, RaycastHit2D* hits, int maxHits, float radius, float distance, float minDepth,
                 float maxDepth)
{
    if (radius <= kMinimumCastRadius || maxHits <= 0)
        return 0;
    const CastReach reach = ComputeCastReach(origin, direction, distance);
    CircleCast2DQuery query(radius);
    query.Setup(origin, reach.end, 0.0f, layerMask, minDepth, maxDepth, ignored, ignoreBody);
    std::vector<RaycastHit2D> results;
    query.Run(results);
    return CopyCastHits(results, hits, maxHits, reach.infinite);
}

int CircleCastAll2D(const CircleCastSegment2D* segments, int segmentCount, CircleCastContact2D* out, int layerMask,
                    int limit)
{
    const float infinity = std::numeric_limits<float>::infinity();
    int written = 0;
    for (int i = 0; i < segmentCount; ++i)
    {
        // Each segment is a cast of its own that keeps just the nearest hit. Misses write nothing,
        // so out is packed and contact.id is what ties a record to its segment.
        const CircleCastSegment2D& segment = segments[i];
        const Vector2f start{segment.startX, segment.startY};
        const Vector2f along{segment.endX - segment.startX, segment.endY - segment.startY};
        RaycastHit2D hit;
        const float length = std::sqrt(along.x * along.x + along.y * along.y);
        if (CircleCast2D(start, along, layerMask, nullptr, false, &hit, 1, segment.radius, length, -infinity,
                         infinity) == 0)
            continue;
        // The position is moved off the surface along the normal, which points towards the circle.
        // With a hit at (5,0), normal (-1,0) and push 0.01 it becomes (4.99,0).
        const float push = GetPhysics2DSettings().m_MinPenetrationForPenalty;
        CircleCastContact2D& contact = out[written];
        contact.id = segment.id;
        contact.position[0] = hit.point.x + hit.normal.x * push;
        contact.position[1] = hit.point.y + hit.normal.y * push;
        contact.position[2] = segment.z;
        contact.normal[0] = hit.normal.x;
        contact.normal[1] = hit.normal.y;
        contact.zero = 0.0f;
        contact.colliderInstanceID = hit.collider->GetInstanceID();
        const Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false);
        // A collider without a rigid body reports its own id in the body's place.
        contact.rigidbodyInstanceID = body != nullptr ? body->GetInstanceID() : contact.colliderInstanceID;
        // One hit more than the limit ends the batch, and limit + 1 signals the overflow: with a
        // limit of 4 the fifth hit returns 5.
        if (written == limit)
            return limit + 1;
        ++written;
    }
    return written;
}

int GetCollidersOfObjects2D(const int* instanceIDs, Collider2D** out, int count)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        // Id 0 and ids that resolve to no object are skipped, so the output is packed and its
        // indices need not match those of instanceIDs.
        Object* object = instanceIDs[i] != 0 ? FindObjectInIDMap(instanceIDs[i]) : nullptr;
        if (object == nullptr)
            continue;
        const GameObject* gameObject = nullptr;
        // An id may name a game object or one of its components; a component leads to its game
        // object. Each id adds at most one collider, and two ids on the same object add it twice.
        if (object->IsDerivedFrom<GameObject>())
            gameObject = static_cast<const GameObject*>(object);
        else if (object->IsDerivedFrom<Orvan::Component>())
            gameObject = static_cast<const Orvan::Component*>(object)->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        if (auto* collider = static_cast<Collider2D*>(gameObject->QueryComponentByClassID(Collider2D::kClassID)))
            out[written++] = collider;
    }
    return written;
}

void TestSegmentsAgainstColliders2D(ColliderSegmentTest2D* segments, int segmentCount, Collider2D* const* colliders,
                                    int colliderCount)
{
    for (int i = 0; i < segmentCount; ++i)
    {
        ColliderSegmentTest2D& segment = segments[i];
        const b2Vec2 start(segment.startX, segment.startY);
        b2RayCastInput ray;
        ray.p1 = start;
        ray.p2.Set(segment.endX, segment.endY);
        // A fraction of 1 limits the ray to the segment between the two ends.
        ray.maxFraction = 1.0f;
        for (int c = 0; c < colliderCount; ++c)
        {
            for (b2Fixture* fixture : colliders[c]->GetFixtures())
            {
                const b2Shape& shape = *fixture->GetShape();
                const b2Transform& transform = fixture->GetBody()->GetTransform();
                bool hit = false;
                for (int child = 0; child < shape.GetChildCount() && !hit; ++child)
                {
                    b2RayCastOutput output;
                    // A Box2D ray that starts inside a solid shape reports no hit, so the start
                    // point is tested first; a segment wholly inside a collider still counts.
                    hit = shape.TestPoint(transform, start) || shape.RayCast(&output, ray, transform, child);
                }
                if (hit)
                {
                    // The field is only ever set here; a segment that meets nothing keeps the
                    // value the caller put in.
                    segment.hit = 1;
                    break;
                }
            }
        }
    }
}

int Physics2DManager::CircleCastAll(const CircleCastSegment2D* segments, int segmentCount, CircleCastContact2D* out,
                                    int layerMask, int limit)
{
    return CircleCastAll2D(segments, segmentCount, out, layerMask, limit);
}

int Physics2DManager::GetCollidersOfObjects(const int* instanceIDs, Collider2D** out, int count)
{
    return GetCollidersOfObjects2D(instanceIDs, out, count);
}

void Physics2DManager::TestSegmentsAgainstColliders(ColliderSegmentTest2D* segments, int segmentCount,
                                                    Collider2D* const* colliders, int colliderCount)
{
    TestSegmentsAgainstColliders2D(segments, segmentCount, colliders, colliderCount);
}
