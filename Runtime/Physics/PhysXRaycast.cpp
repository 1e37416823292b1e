/*
 * Answers ray casts and batched sphere sweeps for other modules through the raycast interface.
 * Single rays are passed on to the physics manager, while the batched casts first discard shapes
 * and segments by their boxes and sweep only what remains. Without a physics manager the queries
 * find nothing. One instance exists at a time; it is installed by the create function and
 * withdrawn by the release function.
 */
#include "Runtime/Physics/PhysXRaycast.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
PhysXRaycast* s_Raycast = nullptr;

// Widens the boxes a little so that rounding does not discard a pair that just touches.
constexpr float kBoundsSlack = 1e-5f;
// Compared with a squared length, so it stands for a length of 1e-6.
constexpr float kMinimumSegmentLengthSquared = 1e-12f;

PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Vector3f FromKit(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The comparisons include equality, so boxes that share only a face still meet: 0 to 1 and 1 to 2
// on an axis overlap at 1.
bool Meet(const PhysicsKit::Bounds& a, const PhysicsKit::Bounds& b)
{
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
           b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

PhysicsKit::Bounds Grown(const Vector3f& minimum, const Vector3f& maximum, float by)
{
    const Vector3f slack(by, by, by);
    return {ToKit(minimum - slack), ToKit(maximum + slack)};
}

// The box around every segment, grown by the largest radius and the slack.
template <class Record>
PhysicsKit::Bounds SegmentsBounds(const dynamic_array<Record>& records, const CastSegment& (*segmentOf)(const Record&))
{
    // Starts inside out so the first segment replaces both corners. An empty list would leave it
    // that way, which is why both callers return before this on empty input.
    Vector3f minimum(INFINITY, INFINITY, INFINITY), maximum(-INFINITY, -INFINITY, -INFINITY);
    float radius = 0.0f;
    for (const Record& record : records)
    {
        const CastSegment& segment = segmentOf(record);
        minimum = Min(minimum, Min(segment.start, segment.end));
        maximum = Max(maximum, Max(segment.start, segment.end));
        radius = std::max(radius, segment.radius);
    }
    PhysicsKit::Bounds bounds = Grown(minimum, maximum, radius);
    return Grown(FromKit(bounds.minimum), FromKit(bounds.maximum), kBoundsSlack);
}

// Abs is needed because a segment may run towards smaller coordinates. From x = 4 to x = 0 with
// radius 0.5 the centre is 2 and the half size 2.5, giving -0.5 to 4.5 before the slack.
PhysicsKit::Bounds SegmentBox(const CastSegment& segment)
{
    const Vector3f centre = (segment.start + segment.end) * 0.5f;
    const Vector3f half = Abs((segment.end - segment.start) * 0.5f) +
                          Vector3f(segment.radius, segment.radius, segment.radius) +
                          Vector3f(kBoundsSlack, kBoundsSlack, kBoundsSlack);
    return {ToKit(centre - half), ToKit(centre + half)};
}

PhysicsKit::Bounds ShapeBox(const PhysicsKit::Shape& shape)
{
    const PhysicsKit::Bounds box = PhysicsKit::Shape::ComputeWorldBounds(shape.getGeometry(), shape.getGlobalPose(), 1.0f);
    return Grown(FromKit(box.minimum), FromKit(box.maximum), kBoundsSlack);
}

bool MeetsAny(const PhysicsKit::Bounds& box, const dynamic_array<PhysicsKit::Bounds>& boxes)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const PhysicsKit::Bounds& other) { return Meet(box, other); });
}

// This and SegmentOfAny let SegmentsBounds read both record types through one function pointer.
const CastSegment& SegmentOf(const CastSegment& segment)
{
    return segment;
}

const CastSegment& SegmentOfAny(const CastSegmentAny& record)
{
    return record.segment;
}
} // namespace

// Appends one result for each segment that hits and returns how many were added. Segments without
// a hit leave no entry, so results are matched to segments by segmentIndex and not by position;
// earlier contents of results stay.
int PhysXRaycast::CastSegmentsClosest(const dynamic_array<CastSegment>& segments,
                                      dynamic_array<CastSegmentHit>& results, int layerMask, bool includeDynamic,
                                      int maxShapes, int queryTriggerInteraction, bool acceptStartInside)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (maxShapes <= 0 || manager == nullptr || segments.empty())
        return 0;
    dynamic_array<PhysicsKit::Shape*> shapes(kMemTempAlloc);
    // Shapes are gathered once for the box around the whole batch, so maxShapes is a limit for all
    // the segments together and not for each one.
    manager->CollectShapes(SegmentsBounds(segments, &SegmentOf), layerMask, includeDynamic, queryTriggerInteraction,
                           maxShapes, shapes);
    // Runs parallel to shapes: boxes[s] belongs to shapes[s], and both loops below rely on that.
    dynamic_array<PhysicsKit::Bounds> boxes(kMemTempAlloc);
    boxes.reserve(shapes.size());
    for (const PhysicsKit::Shape* shape : shapes)
        boxes.push_back(ShapeBox(*shape));

    // A sweep that begins in contact reports a distance of 0 or less. Against -1 a distance of 0
    // passes, against 0 it is dropped, so the flag decides whether such starts count.
    const float acceptAbove = acceptStartInside ? -1.0f : 0.0f;
    int written = 0;
    for (std::size_t index = 0; index < segments.size(); ++index)
    {
        const CastSegment& segment = segments[index];
        const PhysicsKit::Bounds segmentBox = SegmentBox(segment);
        const Vector3f along = segment.end - segment.start;
        const float lengthSquared = SqrMagnitude(along);
        // Written as a negated comparison so that a NaN length is skipped as well; it also keeps
        // the division below away from zero.
        if (!(lengthSquared > kMinimumSegmentLengthSquared) || !MeetsAny(segmentBox, boxes))
            continue;
        const float length = std::sqrt(lengthSquared);
        const PhysicsKit::Vec3 direction = ToKit(along / length);
        bool kept = false;
        float nearest = 0.0f;
        PhysicsKit::SweepHit best;
        const Collider* bestCollider = nullptr;
        for (std::size_t s = 0; s < shapes.size(); ++s)
        {
            if (!Meet(segmentBox, boxes[s]))
                continue;
            const auto* collider = static_cast<const Collider*>(shapes[s]->userData);
            // Triggers are left out here whatever queryTriggerInteraction let into the list.
            if (collider == nullptr || collider->GetIsTrigger())
                continue;
            PhysicsKit::SweepHit hit;
            if (!shapes[s]->sweepSphere(ToKit(segment.start), segment.radius, direction, length, hit, true) ||
                !(hit.distance > acceptAbove))
                continue;
            // Nearest means the contact point closest to the segment's start, not the shortest
            // sweep distance; the two differ when a wide sphere touches something at its side. On
            // a tie the earlier shape stays.
            const float squared = SqrMagnitude(FromKit(hit.position) - segment.start);
            if (!kept || squared < nearest)
            {
                kept = true;
                nearest = squared;
                best = hit;
                bestCollider = collider;
            }
        }
        if (!kept)
            continue;
        CastSegmentHit result;
        result.segmentIndex = static_cast<std::int32_t>(index);
        // For a start in contact the point and normal are rebuilt from the sphere. With start (0,
        // 1, 0), contact (0, 0.8, 0) and radius 0.5 the normal is (0, 1, 0) and the point (0, 0.5,
        // 0). A contact at the centre gives no direction, so up is used.
        if (best.distance <= 0.0f)
        {
            const Vector3f away = segment.start - FromKit(best.position);
            const float awayLength = Magnitude(away);
            result.normal = awayLength < 1e-5f ? Vector3f(0.0f, 1.0f, 0.0f) : away / awayLength;
            result.point = segment.start - result.normal * segment.radius;
        }
        else
        {
            result.point = FromKit(best.position);
            result.normal = FromKit(best.normal);
        }
        result.colliderInstanceID = bestCollider->GetInstanceID();
        const Rigidbody* body = bestCollider->GetRigidbody();
        // The owner is the rigidbody when there is one, so colliders of one body share an owner
        // ID; otherwise it is the collider itself.
        result.ownerInstanceID = body != nullptr ? body->GetInstanceID() : bestCollider->GetInstanceID();
        results.push_back(result);
        ++written;
    }
    return written;
}

// Tests only the colliders passed in and stores yes or no in each record. A segment whose box
// meets no collider box is skipped and its hit field keeps the value it came with, so a caller
// that needs false there must set it beforehand.
void PhysXRaycast::CastSegmentsAny(dynamic_array<CastSegmentAny>& segments, Collider* const* colliders,
                                   int colliderCount)
{
    if (segments.empty() || colliderCount <= 0 || GetPhysicsManagerPtr() == nullptr)
        return;
    const PhysicsKit::Bounds bounds = SegmentsBounds(segments, &SegmentOfAny);
    dynamic_array<const PhysicsKit::Shape*> kept(kMemTempAlloc);
    dynamic_array<PhysicsKit::Bounds> boxes(kMemTempAlloc);
    for (int i = 0; i < colliderCount; ++i)
    {
        const Collider* collider = colliders[i];
        const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
        // Null entries, inactive objects and colliders without a shape are passed over. Triggers
        // are not filtered here, unlike in CastSegmentsClosest.
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || collider->GetShape() == nullptr)
            continue;
        const PhysicsKit::Bounds box = ShapeBox(*collider->GetShape());
        if (!Meet(box, bounds))
            continue;
        kept.push_back(collider->GetShape());
        boxes.push_back(box);
    }
    for (CastSegmentAny& record : segments)
    {
        const CastSegment& segment = record.segment;
        if (!MeetsAny(SegmentBox(segment), boxes))
            continue;
        const Vector3f along = segment.end - segment.start;
        const float length = Magnitude(along);
        // A segment too short to have a direction is still tested, as a sweep of length 0 at its
        // start; the up vector just supplies a valid unit direction.
        const Vector3f direction = length > 1e-6f ? along / length : Vector3f(0.0f, 1.0f, 0.0f);
        const float sweep = length > 1e-6f ? length : 0.0f;
        // Stops at the first shape hit, since neither the nearest one nor its details are wanted.
        record.hit = std::any_of(kept.begin(), kept.end(), [&](const PhysicsKit::Shape* shape) {
            PhysicsKit::SweepHit hit;
            return shape->sweepSphere(ToKit(segment.start), segment.radius, ToKit(direction), sweep, hit, true);
        });
    }
}

bool PhysXRaycast::Raycast(const Ray& ray, int layerMask, int queryTriggerInteraction, RaycastHit& hit,
                           float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, hit, layerMask, queryTriggerInteraction, maxDistance);
}

void PhysXRaycast::RaycastAll(const Ray& ray, int layerMask, int queryTriggerInteraction,
                              dynamic_array<RaycastHit>& out, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, layerMask, queryTriggerInteraction, maxDistance);
    // Hits are added after whatever out already holds; the caller clears it if it wants only
    // these.
    out.reserve(out.size() + hits.size());
    for (const RaycastHit& hit : hits)
        out.push_back(hit);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit) const
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body's object wins over the collider's, so a hit on a child collider reports the object
    // that carries the rigidbody.
    if (const Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void CreatePhysXRaycast()
{
    // A repeated call reuses the instance and merely installs it again.
    if (s_Raycast == nullptr)
    {
        // The object is built in labelled memory, so release has to run the destructor by hand and
        // free with the same label.
        void* memory = LabelledNew(sizeof(PhysXRaycast), kMemPhysics, 16, __FILE__, __LINE__);
        s_Raycast = new (memory) PhysXRaycast();
    }
    SetIRaycast(s_Raycast);
}

void ReleasePhysXRaycast()
{
    // The interface is cleared first so that nobody can fetch the object through it while it is
    // being destroyed.
    SetIRaycast(nullptr);
    if (s_Raycast != nullptr)
    {
        s_Raycast->~PhysXRaycast();
        LabelledFree(s_Raycast, kMemPhysics);
        s_Raycast = nullptr;
    }
}
