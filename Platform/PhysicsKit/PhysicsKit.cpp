/*
 * Runs rigid-body scenes on Bullet with two worlds per scene: a query world with one object per
 * shape for rays, overlaps, sweeps and triggers, and a simulation world with one body per actor.
 * The kit's actors hold the state callers see; simulate copies it into the bodies and submits the
 * step as a task, and fetchResults copies the outcome back and reports touching pairs. Fetched
 * poses reach the query world on demand, through a list of stale actors. Bullet's memory comes
 * from the foundation's allocator, so scenes and actors must be gone before the foundation is
 * released.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include "Platform/PhysicsKit/ClothKit.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btAlignedAllocator.h>
#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

namespace PhysicsKit
{
namespace
{
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Quat Conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
// Rotates by two cross products instead of building a matrix. The quaternion must be of unit
// length, otherwise the result is scaled as well.
Vec3 Rotate(const Quat& q, const Vec3& v)
{
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = Scale(Cross(u, v), 2.0f);
    return Add(Add(v, Scale(t, q.w)), Cross(u, t));
}
// The product applies b first and then a, which is the order Compose relies on.
Quat Multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Places b, given in a's space, into the space a is given in. A local offset of (1, 0, 0) under a
// pose at (5, 0, 0) without rotation lands at (6, 0, 0).
Pose Compose(const Pose& a, const Pose& b)
{
    return {Multiply(a.q, b.q), Add(a.p, Rotate(a.q, b.p))};
}
btTransform ToBullet(const Pose& pose)
{
    return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), btVector3(pose.p.x, pose.p.y, pose.p.z));
}

// Every Bullet allocation goes through the allocator the foundation was
// given, so the engine sees the kit's memory under its own label.
AllocatorCallback* s_Allocator = nullptr;

// Reached through Bullet's hook, which CreateFoundation installs after setting s_Allocator. The
// pointer is used without a check, so the two must be set and cleared together.
void* KitAlignedAlloc(std::size_t size, int alignment)
{
    (void)alignment; // the engine's kit allocator aligns to 16, which covers Bullet's needs
    return s_Allocator->allocate(size, "Bullet", __FILE__, __LINE__);
}

// A block must come back while the allocator that gave it is still installed. Bullet objects that
// outlive Foundation::release would be freed through Bullet's default function instead.
void KitAlignedFree(void* pointer)
{
    if (pointer != nullptr)
        s_Allocator->deallocate(pointer);
}

Backend s_BulletBackend;
// The backend in use, not owned here. SetBackend swaps it, and passing null brings the built-in
// one back.
Backend* s_Backend = &s_BulletBackend;

// Which triangle of a mesh a ray hit, and where on it.
struct RayFace
{
    int faceIndex = -1;
    float u = 0.0f, v = 0.0f;
};

// Meshes: the nearest triangle facing the ray (either side for convex
// hulls, whose inside answers distance 0).
bool RayMesh(const Geometry& g, const Vec3& o, const Vec3& d, float maxDistance, float& t, Vec3& n, RayFace* face)
{
    const CollisionMeshData* mesh = g.mesh;
    if (mesh == nullptr)
        return false;
    const bool convex = g.type == kGeometryConvexMesh;
    const Vec3* vertices = mesh->getVertices();
    const std::uint32_t* corners = mesh->getTriangles();
    // Assumed true for a hull until one triangle has the origin on its outer side. For triangle
    // meshes it stays false, so they have no inside.
    bool inside = convex;
    float best = std::numeric_limits<float>::infinity();
    std::uint32_t bestTriangle = 0;
    float bestU = 0.0f, bestV = 0.0f;
    for (std::uint32_t tri = 0; tri < mesh->getNbTriangles(); ++tri)
    {
        const Vec3& a = vertices[corners[3 * tri]];
        const Vec3 e1 = Sub(vertices[corners[3 * tri + 1]], a);
        const Vec3 e2 = Sub(vertices[corners[3 * tri + 2]], a);
        // The cross product is the face's outward normal. A positive dot product puts the origin
        // in front of that face, and being in front of one face is enough to be outside a convex
        // hull.
        if (convex && Dot(Cross(e1, e2), Sub(o, a)) > 0.0f)
            inside = false;
        const Vec3 p = Cross(d, e2);
        // This is the negated dot product of the direction and the unnormalised normal, so it is
        // positive when the ray runs against the normal. The small threshold also drops rays
        // parallel to the face, which would divide by almost zero below.
        const float det = Dot(e1, p);
        // Front faces only: the ray runs against the winding's normal.
        if (det <= 1e-12f)
            continue;
        const float inverse = 1.0f / det;
        const Vec3 s = Sub(o, a);
        // u and v are the weights of the second and third corner. For corners (0,0,0), (1,0,0),
        // (0,1,0) and a ray from (0.25, 0.25, 1) along -z, det is 1, u and v are both 0.25 and the
        // hit distance is 1.
        const float u = Dot(s, p) * inverse;
        if (u < 0.0f || u > 1.0f)
            continue;
        const Vec3 q = Cross(s, e1);
        const float v = Dot(d, q) * inverse;
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float hit = Dot(e2, q) * inverse;
        // Equal distances keep the earlier triangle, so a ray through a shared edge gives the same
        // face each time.
        if (hit < 0.0f || hit > maxDistance || hit >= best)
            continue;
        best = hit;
        bestTriangle = tri;
        bestU = u;
        bestV = v;
    }
    // An origin inside the hull answers at once with a normal facing back along the ray. The face
    // record is left alone, so its index stays -1.
    if (inside && mesh->getNbTriangles() > 0)
    {
        t = 0.0f;
        n = Scale(d, -1.0f);
        return true;
    }
    // Written as a negated comparison so that an untouched infinity, when no triangle was hit, is
    // refused as well.
    if (!(best <= maxDistance))
        return false;
    t = best;
    const Vec3& a = vertices[corners[3 * bestTriangle]];
    const Vec3 normal = Cross(Sub(vertices[corners[3 * bestTriangle + 1]], a), Sub(vertices[corners[3 * bestTriangle + 2]], a));
    const float length = std::sqrt(Dot(normal, normal));
    n = length > 0.0f ? Scale(normal, 1.0f / length) : Scale(d, -1.0f);
    if (face != nullptr)
    {
        // The caller gets the source triangle's number, not the position in the cooked list, since
        // cooking may have dropped triangles.
        face->faceIndex = static_cast<int>(mesh->getTrianglesRemap()[bestTriangle]);
        face->u = bestU;
        face->v = bestV;
    }
    return true;
}

// Local-space ray test against a geometry; the entry distance and normal,
// or false. A ray starting inside reports distance 0.
bool RayGeometry(const Geometry& g, const Vec3& o, const Vec3& d, float maxDistance, float& t, Vec3& n,
                 RayFace* face = nullptr)
{
    switch (g.type)
    {
    case kGeometryTriangleMesh:
    case kGeometryConvexMesh: return RayMesh(g, o, d, maxDistance, t, n, face);
    case kGeometryBox:
    {
        // Slab test: the ray is inside the box from the latest entry to the earliest exit over the
        // three axes. Starting the far end at maxDistance makes boxes beyond the reach fail the
        // same comparison.
        float tNear = 0.0f, tFar = maxDistance;
        int axisNear = -1;
        float signNear = 0.0f;
        const float origin[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
        const float half[3] = {g.halfExtents.x, g.halfExtents.y, g.halfExtents.z};
        for (int i = 0; i < 3; ++i)
        {
            // A ray parallel to a pair of faces cannot cross them. It either runs between them,
            // and the axis says nothing, or it misses the box. Skipping the axis also avoids a
            // division by zero.
            if (std::fabs(dir[i]) < 1e-30f)
            {
                if (origin[i] < -half[i] || origin[i] > half[i])
                    return false;
                continue;
            }
            // With half extent 1, origin -3 and direction 1, t0 is 2 and t1 is 4, and the entry
            // face is the negative one. From 3 with direction -1 the two come out as 4 and 2, so
            // they are swapped and the sign becomes positive.
            float t0 = (-half[i] - origin[i]) / dir[i], t1 = (half[i] - origin[i]) / dir[i];
            float sign = -1.0f;
            if (t0 > t1)
            {
                std::swap(t0, t1);
                sign = 1.0f;
            }
            // The comparison is strict and starts from 0, so an origin inside the box never sets
            // axisNear. That is how the code below knows to return distance 0 with the reversed
            // direction as normal.
            if (t0 > tNear)
            {
                tNear = t0;
                axisNear = i;
                signNear = sign;
            }
            tFar = std::min(tFar, t1);
            if (tNear > tFar)
                return false;
        }
        t = tNear;
        n = {0.0f, 0.0f, 0.0f};
        if (axisNear == 0) n.x = signNear;
        if (axisNear == 1) n.y = signNear;
        if (axisNear == 2) n.z = signNear;
        if (axisNear < 0)
            n = Scale(d, -1.0f);
        return true;
    }
    case kGeometrySphere:
    case kGeometryCapsule:
    {
        // A capsule is the sphere swept along x; test the segment's closest
        // sphere by a small iteration over the axis split.
        const float r = g.radius;
        const float h = g.type == kGeometryCapsule ? g.halfHeight : 0.0f;
        auto sphereHit = [&](const Vec3& c, float& hitT) {
            const Vec3 m = Sub(o, c);
            // With a unit direction the quadratic's leading factor is 1. An origin at x = -3,
            // radius 1 and direction +x give b = -3, cc = 8, a discriminant of 1 and a hit at 3 -
            // 1 = 2.
            const float b = Dot(m, d), cc = Dot(m, m) - r * r;
            if (cc <= 0.0f)
            {
                hitT = 0.0f;
                return true;
            }
            // The origin is outside at this point, so a positive b means the ray is heading away
            // from the centre and both roots lie behind it.
            if (b > 0.0f)
                return false;
            const float disc = b * b - cc;
            if (disc < 0.0f)
                return false;
            hitT = -b - std::sqrt(disc);
            return true;
        };
        // Starts at infinity so that the first hit wins. bestCentre is the point on the axis from
        // which the normal is measured later.
        float best = std::numeric_limits<float>::infinity();
        Vec3 bestCentre;
        float candidate;
        // For a plain sphere h is 0 and both passes test the same centre; the second cannot
        // replace the first because the comparison is strict.
        for (float end : {-h, h})
            if (sphereHit(Vec3{end, 0.0f, 0.0f}, candidate) && candidate < best)
            {
                best = candidate;
                bestCentre = {end, 0.0f, 0.0f};
            }
        if (h > 0.0f)
        {
            // Infinite cylinder along x, clipped to the segment.
            const float a = d.y * d.y + d.z * d.z;
            const float b = o.y * d.y + o.z * d.z;
            const float c = o.y * o.y + o.z * o.z - r * r;
            // The origin is within the tube and between its ends. The spheres cannot tell this for
            // a point near the middle of a long capsule, so it is tested here.
            if (c <= 0.0f && std::fabs(o.x) <= h)
            {
                best = 0.0f;
                bestCentre = {o.x, 0.0f, 0.0f};
            }
            else if (a > 1e-30f && b * b - a * c >= 0.0f)
            {
                const float tc = (-b - std::sqrt(b * b - a * c)) / a;
                const float x = o.x + d.x * tc;
                // A root whose x lies past the ends hits the infinite cylinder but not the
                // capsule. The end spheres tested above cover that case.
                if (tc >= 0.0f && std::fabs(x) <= h && tc < best)
                {
                    best = tc;
                    bestCentre = {x, 0.0f, 0.0f};
                }
            }
        }
        if (!(best <= maxDistance))
            return false;
        t = best;
        // Distance 0 means the ray began inside. There is no surface point to take a normal from,
        // so it faces back along the ray.
        if (t == 0.0f)
            n = Scale(d, -1.0f);
        else
        {
            n = Sub(Add(o, Scale(d, t)), bestCentre);
            const float len = std::sqrt(Dot(n, n));
            n = len > 0.0f ? Scale(n, 1.0f / len) : Scale(d, -1.0f);
        }
        return true;
    }
    default:
        return false;
    }
}
// The point of the geometry nearest to a local point (the point itself when
// inside) and how deep inside it lies (0 outside).
Vec3 ClosestPoint(const Geometry& g, const Vec3& p, float& depth)
{
    depth = 0.0f;
    if (g.type == kGeometrySphere || g.type == kGeometryCapsule)
    {
        const float h = g.type == kGeometryCapsule ? g.halfHeight : 0.0f;
        // The nearest point of the capsule's inner segment. With h = 0 the clamp gives the centre,
        // so the sphere needs no code of its own.
        const Vec3 axis{std::clamp(p.x, -h, h), 0.0f, 0.0f};
        const Vec3 offset = Sub(p, axis);
        const float length = std::sqrt(Dot(offset, offset));
        if (length <= g.radius)
        {
            depth = g.radius - length;
            return p;
        }
        // The point lies outside, so length is greater than the radius and cannot be zero in this
        // division.
        return Add(axis, Scale(offset, g.radius / length));
    }
    const Vec3 half = g.halfExtents;
    const Vec3 clamped{std::clamp(p.x, -half.x, half.x), std::clamp(p.y, -half.y, half.y),
                       std::clamp(p.z, -half.z, half.z)};
    // Clamping changed nothing, so the point is inside or on a face. The depth is the way out
    // through the closest face: for half extents (1, 2, 3) and the point (0.5, 0, 0) it is
    // min(0.5, 2, 3) = 0.5.
    if (clamped.x == p.x && clamped.y == p.y && clamped.z == p.z)
        depth = std::min({half.x - std::fabs(p.x), half.y - std::fabs(p.y), half.z - std::fabs(p.z)});
    return clamped;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Pose& pose)
{
    return Finite(pose.p) && std::isfinite(pose.q.x) && std::isfinite(pose.q.y) && std::isfinite(pose.q.z) &&
           std::isfinite(pose.q.w);
}

// Covers the sizes alone. Mesh vertices were tested for finite values by ReadMesh when the mesh
// was made.
bool Finite(const Geometry& g)
{
    return Finite(g.halfExtents) && std::isfinite(g.radius) && std::isfinite(g.halfHeight);
}
} // namespace

// The query world's side of a shape. The object is declared after the collision shape it points
// to, so it is destroyed first.
struct ShapeInternal
{
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
    // Tells whether the object is in the query world. Whoever adds or removes it must keep this
    // flag in step, because SyncPose refits the object's box on the strength of it.
    bool inWorld = false;
};

struct SceneInternal;

// The simulation's dispatcher knows its scene, so its near callback can ask
// the scene's filter shader about each pair before Bullet collides it.
struct SimulationDispatcher final : btCollisionDispatcher
{
    SimulationDispatcher(btCollisionConfiguration* configuration, SceneInternal& owner);
    SceneInternal* scene;
};

struct SceneInternal
{
    // The query world answers rays, overlaps, sweeps and trigger tests
    // straight from its tree: it never looks for pairs, so moving a shape
    // only refits its leaf instead of colliding it against the tree and
    // filling a pair cache nothing reads.
    SceneInternal() { broadphase.m_deferedcollide = true; }

    // The order of these members matters: the dispatcher takes the configuration's address, the
    // world takes the dispatcher's and the broad phase's. Destruction runs backwards, so each
    // world goes before the parts it points to.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btNullPairCache queryPairs;
    btDbvtBroadphase broadphase{&queryPairs};
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Scratch shared by the raycasts of this scene. A raycast clears it at the start, so a filter
    // callback must not cast another ray into the same scene.
    std::vector<RaycastHit> touches;

    // The simulation has a world of its own: one body per actor, its
    // simulation shapes one compound shifted by the centre of mass.
    SimulationDispatcher simulationDispatcher{&configuration, *this};
    SimulationFilterShader filterShader = nullptr;
    btDbvtBroadphase simulationBroadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld simulation{&simulationDispatcher, &simulationBroadphase, &solver, &configuration};
    // True from simulate until the matching fetchResults. It separates a finished step waiting to
    // be fetched from no step at all, since the done flag is true in both cases.
    bool stepped = false;
    Vec3 worldGravity;
    bool worldGravitySet = false;

    // The step as a task of the scene's dispatcher.
    struct StepTask final : BaseTask
    {
        // The fields are written by simulate before the task is submitted and read by run,
        // possibly on a worker. They must not change while done is false.
        btDiscreteDynamicsWorld* world = nullptr;
        float elapsed = 0.0f;
        BaseTask* completion = nullptr;
        std::atomic<bool> done{true};
        void run() override
        {
            // With zero allowed substeps Bullet advances by the whole elapsed time in one step,
            // instead of splitting it into fixed steps and carrying a rest over.
            world->stepSimulation(elapsed, 0, elapsed);
            // The completion task is taken out before done is set. After that store another thread
            // may fetch the results and start the next step, which writes this field again.
            BaseTask* after = completion;
            completion = nullptr;
            // The release store pairs with the acquire load in checkResults: whoever sees true
            // also sees what the step wrote into the bodies. It comes before the completion task
            // is let go, so that task finds the results ready.
            done.store(true, std::memory_order_release);
            if (after != nullptr)
                after->removeReference();
        }
        const char* getName() const override { return "Scene.step"; }
    } step;

    // Touching pairs as of the last fetch: contact pairs keyed by their
    // shapes in address order, trigger pairs by (trigger, other).
    struct Pair
    {
        Shape* shapes[2] = {nullptr, nullptr};
        RigidActor* actors[2] = {nullptr, nullptr};
        std::uint32_t pairFlags = 0;
        bool trigger = false;
        // Bit 0 stands for shapes[0] and bit 1 for shapes[1]; removedActors uses the same bits for
        // the actors. Once a bit is set the pointers may be dangling, and may be compared or
        // passed on but not followed.
        std::uint8_t removed = 0;
        std::uint8_t removedActors = 0;
        std::vector<ContactPoint> points;
    };
    using PairKey = std::pair<Shape*, Shape*>;
    struct KeyedPair
    {
        // Contact pairs put the lower address first here, whatever the order in pair.shapes.
        // Trigger pairs keep trigger first, so their two shapes are not sorted.
        PairKey key;
        Pair pair;
        bool matched = false;
        // The filter shader refused the pair in this fetch.
        bool refused = false;
    };
    // Kept in key order, the order reports go out in.
    std::vector<KeyedPair> touching;

    // A pair's key to its place in a list, so a fetch finds its pairs
    // without a tree or a sort of all of them. No pair has null shapes, so
    // the null key marks empty buckets.
    struct PairKeyHash
    {
        std::size_t operator()(const PairKey& key) const
        {
            // Addresses are aligned and their low bits hardly vary, while the hash table picks its
            // buckets from the low bits. The multiplications and shifts spread the differences
            // down to them. Swapping the two shapes gives another hash, as trigger keys need.
            std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.first) * 0x9E3779B97F4A7C15ull;
            h ^= reinterpret_cast<std::uintptr_t>(key.second) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
            h ^= h >> 31;
            h *= 0xBF58476D1CE4E5B9ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    struct PairIndex
    {
        google::dense_hash_map<PairKey, std::int32_t, PairKeyHash> places;

        // A dense_hash_map must be given its empty key before the first insertion, so the
        // constructor does it once.
        PairIndex() { places.set_empty_key(PairKey(nullptr, nullptr)); }
        // Empties the index, keeping room for count keys.
        void Reset(std::size_t count)
        {
            // Keeps the bucket array, so refilling the index on every fetch does not allocate
            // again once it has grown large enough.
            places.clear_no_resize();
            places.resize(count);
        }
        // The place of the key, -1 when absent.
        std::int32_t Find(const PairKey& key) const
        {
            const auto found = places.find(key);
            return found != places.end() ? found->second : -1;
        }
        // An existing key keeps its first place, because insert does not overwrite. Places are
        // positions in a vector and go stale as soon as that vector is reordered.
        void Insert(std::int32_t index, const PairKey& key) { places.insert({key, index}); }
    };

    // Scratch of the fetch, kept for its capacity.
    std::vector<KeyedPair> current;
    std::vector<KeyedPair> next;
    PairIndex touchingIndex;
    PairIndex currentIndex;
    // Positions in current of the pairs that started touching in this fetch. Sorting these numbers
    // is cheaper than moving the pairs themselves.
    std::vector<std::uint32_t> fresh;

    static bool KeyLess(const KeyedPair& a, const KeyedPair& b) { return a.key < b.key; }

    struct ScriptedContact
    {
        ContactPairHeader header;
        std::vector<ContactPair> pairs;
    };
    std::vector<ScriptedContact> scriptedContacts;
    std::vector<TriggerPair> scriptedTriggers;

    // Actors whose fetched poses the query world has not seen yet: queries
    // refit their shapes on demand, so fixed steps that no query follows
    // never pay for it.
    std::vector<RigidActor*> staleQueryPoses;

    // What the fetch's contact pass needs of each body in the simulation
    // world, packed and found through the body's user index: the manifolds
    // name bodies, and following them to their actors costs a cache miss a
    // side.
    struct BodyRecord
    {
        RigidActor* actor = nullptr;
        // The body's only simulation shape; null for several.
        Shape* lone = nullptr;
        // Every simulation shape of the body, in its compound's order.
        const std::vector<Shape*>* shapes = nullptr;
        // Collides as a compound of its shapes rather than as its one shape.
        bool compound = false;
        // Moves by simulation (dynamic, not kinematic).
        bool simulated = false;
        // Simulated and awake, or kinematic.
        bool moving = false;
        // The lone shape's filter attributes and data, as the step began.
        std::uint32_t attributes = 0;
        FilterData filter;
    };
    std::vector<BodyRecord> bodies;
    // The record of a body of the simulation world; null for none.
    const BodyRecord* RecordOf(const btCollisionObject* body) const
    {
        // A body without a record carries Bullet's default index of -1, which the cast turns into
        // a huge number. The bounds test then answers null without a separate check for negatives.
        const auto index = static_cast<std::size_t>(body->getUserIndex());
        return index < bodies.size() && bodies[index].actor != nullptr ? &bodies[index] : nullptr;
    }

    // Simulation shapes of one primitive are shared between bodies, as
    // Bullet allows: a thousand equal balls then give the narrow phase one
    // shape to read rather than a thousand.
    using PrimitiveKey = std::tuple<int, float, float, float, float>;
    // The key is the geometry type and its sizes, unused ones 0: a ball of radius 0.5 is stored as
    // (sphere, 0.5, 0, 0, 0). The entries are weak, so a shape dies with the last body using it.
    std::map<PrimitiveKey, std::weak_ptr<btCollisionShape>> primitives;

    // Counts the changes to shapes' filter data and flags in this scene.
    // Bodies copy their lone shape's filter from the simulation shapes once
    // per change rather than each pair following its shapes; the fetch
    // trusts the copies the step made while nothing has changed since.
    std::uint64_t filterChanges = 0;
    // The value of filterChanges when the last step began. If the two are still equal at the
    // fetch, the filter copies in the body records can be used.
    std::uint64_t filterChangesAtStep = 0;

    // Trigger shapes in the query world: without any, the fetch's trigger
    // tests need not walk the shapes.
    std::size_t triggerShapes = 0;
    // A shape that is not a trigger leaves the count alone. The flags passed with -1 must be the
    // ones counted before, which is why Shape::setFlags subtracts the old flags before it adds the
    // new.
    void CountTrigger(std::uint8_t flags, int change)
    {
        if ((flags & kShapeTrigger) != 0)
            triggerShapes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(triggerShapes) + change);
    }

    // Marks the pairs and does not erase them, so the next ReportPairs can still tell the callback
    // that the touch ended and which side went away. Both sides are compared because the shape can
    // stand on either.
    void ForgetShape(const Shape* shape)
    {
        for (KeyedPair& entry : touching)
            for (int side = 0; side < 2; ++side)
                if (entry.pair.shapes[side] == shape)
                    entry.pair.removed |= static_cast<std::uint8_t>(1u << side);
    }
    // Does for actors what ForgetShape does for shapes. Removing an actor sets both kinds of mark,
    // so the report can name the lost actor as well as the lost shape.
    void ForgetActor(const RigidActor* actor)
    {
        for (KeyedPair& entry : touching)
            for (int side = 0; side < 2; ++side)
                if (entry.pair.actors[side] == actor)
                    entry.pair.removedActors |= static_cast<std::uint8_t>(1u << side);
    }
};

struct ActorInternal
{
    // Declared in the order children, compound, body, so they are destroyed in reverse: the body
    // before the compound it collides with, and the compound before its children.
    std::vector<std::shared_ptr<btCollisionShape>> children;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    // The kit shape behind each child of the compound.
    std::vector<Shape*> childShapes;
    // The centre of mass the body was last placed with. simulate compares it with the actor's own
    // to find out whether the body's shapes or transform are out of date.
    Pose centreOfMass;
    // The lone simulation shape's filter attributes and data, copied when
    // the scene's filter changes count was filterStamp.
    std::uint32_t loneAttributes = 0;
    FilterData loneFilter;
    std::uint64_t filterStamp = 0;
    // The stamp alone is not enough: after a rebuild the lone shape may be another one although
    // the count has not moved. simulate therefore clears this flag when it rebuilds.
    bool filterCopied = false;
    // Set while the body is in a simulation world and null otherwise, so Remove may be called
    // repeatedly.
    btDiscreteDynamicsWorld* world = nullptr;
    // Bullet files a body under static or moving when it enters the world.
    bool enteredFixed = false;
    // Listed in the scene's stale query poses.
    bool queryPoseStale = false;
    // The mass, damping and sleep values last handed to the body: most steps
    // change none of them, and setting the mass divides three times.
    bool massPushed = false;
    float mass = 0.0f;
    Vec3 inertia;
    float linearDamping = 0.0f, angularDamping = 0.0f, sleepThreshold = 0.0f;

    ~ActorInternal() { Remove(); }
    // Takes the body out of the world but keeps it and its shapes, so it can enter again. It must
    // run before the body is destroyed, since the world holds a bare pointer to it.
    void Remove()
    {
        if (world != nullptr && body != nullptr)
            world->removeRigidBody(body.get());
        world = nullptr;
    }
};

// ---- Simulation filtering

namespace
{
// A trigger is the one property that is passed on to the filter shader as an attribute.
std::uint32_t ShapeAttributes(const Shape& shape)
{
    return (shape.getFlags() & kShapeTrigger) != 0 ? kFilterTriggerAttribute : 0u;
}

bool ShaderKeepsPair(SimulationFilterShader shader, const Shape& a, const Shape& b)
{
    // The flags the shader writes are dropped. Here just the keep or refuse answer counts;
    // ReportPairs asks the shader again when it needs the flags.
    std::uint32_t pairFlags = 0;
    return shader(ShapeAttributes(a), a.getSimulationFilterData(), ShapeAttributes(b), b.getSimulationFilterData(),
                  pairFlags) == 0;
}

// The pair of bodies being collided while some of their shape pairs are
// refused and some kept: Bullet asks about each pair of compound children
// through global hooks that carry no context of their own.
struct ChildFilter
{
    SimulationFilterShader shader = nullptr;
    // The shape of the side that is not a compound, if any.
    Shape* plain = nullptr;
};
// Thread-local, so a collision running on one worker does not see the filter of another. It is set
// for the length of a single near callback; while it is null ChildPairKept lets everything
// through.
thread_local const ChildFilter* t_ChildFilter = nullptr;

// Compound children carry their kit shape; a shape without one is the
// plain side's own.
Shape* KitShapeOf(const btCollisionShape* shape, const ChildFilter& filter)
{
    // Lone shapes can be shared by many bodies and so cannot point to one kit shape. simulate sets
    // the user pointer on compound children alone.
    auto* kit = static_cast<Shape*>(shape->getUserPointer());
    return kit != nullptr ? kit : filter.plain;
}

bool ChildPairKept(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const ChildFilter* filter = t_ChildFilter;
    if (filter == nullptr)
        return true;
    Shape* a = KitShapeOf(shape0, *filter);
    Shape* b = KitShapeOf(shape1, *filter);
    // A side that cannot be traced to a kit shape gives the shader nothing to judge, so the pair
    // is kept.
    return a == nullptr || b == nullptr || ShaderKeepsPair(filter->shader, *a, *b);
}

// Pairs the filter shader refuses take no part in the step: no contact,
// no response. A pair refused after it touched loses its contacts at once.
void FilteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    // The cast holds because this callback is installed by the SimulationDispatcher constructor
    // and nowhere else in this code.
    const SceneInternal& scene = *static_cast<SimulationDispatcher&>(dispatcher).scene;
    const auto* object0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const SceneInternal::BodyRecord* body0 = scene.RecordOf(object0);
    const SceneInternal::BodyRecord* body1 = scene.RecordOf(object1);
    // Without a shader or a record there is nothing to ask. Pairs that Bullet would drop by itself
    // take this route too, which spares them the shader call.
    if (scene.filterShader == nullptr || body0 == nullptr || body1 == nullptr ||
        !dispatcher.needsCollision(object0, object1))
    {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    std::size_t kept = 0;
    std::size_t refused = 0;
    if (body0->lone != nullptr && body1->lone != nullptr)
    {
        // The usual case of one shape against one. It reads the copies in the records, so the
        // shapes themselves need not be loaded from memory.
        std::uint32_t pairFlags = 0;
        ++(scene.filterShader(body0->attributes, body0->filter, body1->attributes, body1->filter, pairFlags) == 0
               ? kept
               : refused);
    }
    else
        for (const Shape* a : *body0->shapes)
            for (const Shape* b : *body1->shapes)
                ++(ShaderKeepsPair(scene.filterShader, *a, *b) ? kept : refused);
    // Counting both answers first sorts the pair into three cases. When nothing was refused,
    // Bullet can handle the pair without the child filter's extra cost.
    if (refused == 0)
    {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (kept == 0)
    {
        if (pair.m_algorithm != nullptr)
        {
            // Destroying the algorithm gives back its contact manifolds, and the dispatcher then
            // takes back the memory. The pair stays in the broad phase and is judged again in the
            // next step, so a changed filter can let it collide later.
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    ChildFilter filter;
    filter.shader = scene.filterShader;
    // Some shape pairs were kept and some refused, so at least one body has several shapes and is
    // a compound. Hence no more than one side is plain, and one pointer is enough: with one shape
    // against three, plain is the single one.
    filter.plain = !body0->compound ? body0->lone : !body1->compound ? body1->lone : nullptr;
    t_ChildFilter = &filter;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    // The filter lives on this function's stack, so the pointer must be cleared before returning.
    t_ChildFilter = nullptr;
}
} // namespace

// Stores the owner's address and reads nothing from it, because the owner is still being
// constructed at this point. The two child-pair hooks are global in Bullet; each scene sets the
// same functions, so it does not matter which scene came last.
SimulationDispatcher::SimulationDispatcher(btCollisionConfiguration* configuration, SceneInternal& owner)
    : btCollisionDispatcher(configuration), scene(&owner)
{
    setNearCallback(&FilteredNearCallback);
    gCompoundChildShapePairCallback = &ChildPairKept;
    gCompoundCompoundChildShapePairCallback = &ChildPairKept;
}

// ---- Material

void Material::release()
{
    // The material is destroyed by this erase. Shapes hold bare pointers to materials, so it must
    // no longer be used by one.
    auto& list = m_Owner->m_Materials;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& m) { return m.get() == this; }), list.end());
}

// The larger of the two enum values decides, so the result does not depend on which material comes
// first. For 0.2 and 0.6, min gives 0.2, multiply 0.12, max 0.6 and the default average 0.4.
float Material::Combine(float a, float b, CombineMode modeA, CombineMode modeB)
{
    switch (std::max(modeA, modeB))
    {
    case kCombineMin: return std::min(a, b);
    case kCombineMultiply: return a * b;
    case kCombineMax: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

// ---- Shape

Shape::Shape(RigidActor& actor, const Geometry& geometry, Material* material, std::uint8_t flags)
    : m_Actor(&actor), m_Geometry(geometry), m_Material(material), m_Flags(flags),
      m_Internal(std::make_unique<ShapeInternal>())
{
    // The query callbacks get from a Bullet object back to its kit shape through this pointer and
    // follow it without a null check.
    m_Internal->object.setUserPointer(this);
    Rebuild();
}

// The pairs are marked first, while the scene can still be reached through the actor. Then the
// object leaves the query world, which would otherwise keep a pointer into freed memory.
Shape::~Shape()
{
    if (m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->m_Internal->ForgetShape(this);
    if (m_Internal->inWorld && m_Actor->m_Scene != nullptr)
    {
        m_Actor->m_Scene->m_Internal->world.removeCollisionObject(&m_Internal->object);
        m_Actor->m_Scene->m_Internal->CountTrigger(m_Flags, -1);
    }
}

void Shape::Rebuild()
{
    std::unique_ptr<btCollisionShape> shape;
    const Geometry& g = m_Geometry;
    // Bullet's shapes only carry the broad-phase box here: ray tests are
    // exact against the geometry, so margins are zero.
    switch (g.type)
    {
    case kGeometrySphere: shape = std::make_unique<btSphereShape>(g.radius); break;
    // Bullet wants the distance between the two sphere centres, which is twice the half height.
    // Radius 0.5 and half height 1 give 2 here and a capsule 3 long in total.
    case kGeometryCapsule: shape = std::make_unique<btCapsuleShapeX>(g.radius, 2.0f * g.halfHeight); break;
    case kGeometryTriangleMesh:
    case kGeometryConvexMesh:
        if (g.mesh != nullptr && g.mesh->getNbVertices() > 0)
        {
            // The hull of the points gives the mesh's broad-phase box.
            shape = std::make_unique<btConvexHullShape>(&g.mesh->getVertices()[0].x,
                                                        static_cast<int>(g.mesh->getNbVertices()), sizeof(Vec3));
            break;
        }
        // A mesh geometry without vertices falls through and gets a box of its half extents, so
        // the object has a collision shape in either case.
        [[fallthrough]];
    default: shape = std::make_unique<btBoxShape>(btVector3(g.halfExtents.x, g.halfExtents.y, g.halfExtents.z)); break;
    }
    shape->setMargin(0.0f);
    const bool wasInWorld = m_Internal->inWorld;
    Scene* scene = m_Actor->m_Scene;
    // The object leaves the world before its shape is exchanged and comes back afterwards, so the
    // broad phase computes a fresh box for the new shape.
    if (wasInWorld)
        scene->m_Internal->world.removeCollisionObject(&m_Internal->object);
    // Cleared so that the SyncPose below does not refit the box of an object that is out of the
    // world at the moment.
    m_Internal->inWorld = false;
    // The object is pointed at the new shape before the assignment below frees the old one, so it
    // does not hold a dangling pointer in between.
    m_Internal->object.setCollisionShape(shape.get());
    m_Internal->shape = std::move(shape);
    m_Actor->m_SimulationDirty = true;
    SyncPose();
    if (wasInWorld)
    {
        scene->m_Internal->world.addCollisionObject(&m_Internal->object);
        m_Internal->inWorld = true;
    }
}

// Call this after the actor's pose or the local pose has changed, since both are read here.
// Outside the world just the transform is stored, and the box is computed when the object is
// added.
void Shape::SyncPose()
{
    m_Internal->object.setWorldTransform(ToBullet(getGlobalPose()));
    if (m_Internal->inWorld)
        m_Actor->m_Scene->m_Internal->world.updateSingleAabb(&m_Internal->object);
}

// A refused geometry leaves the old one in force in both worlds.
void Shape::setGeometry(const Geometry& geometry)
{
    if (m_Actor->RefusedAsNotFinite(Finite(geometry), "Shape::setGeometry"))
        return;
    m_Geometry = geometry;
    Rebuild();
}

void Shape::setFlags(std::uint8_t flags)
{
    if (m_Internal->inWorld && m_Actor->m_Scene != nullptr)
    {
        // The old flags are subtracted before m_Flags is overwritten, otherwise a shape turned
        // from trigger to solid would stay in the trigger count for good.
        m_Actor->m_Scene->m_Internal->CountTrigger(m_Flags, -1);
        m_Actor->m_Scene->m_Internal->CountTrigger(flags, 1);
    }
    m_Flags = flags;
    // Flags decide whether a shape belongs to the body at all, so the body is rebuilt by the next
    // simulate.
    m_Actor->m_SimulationDirty = true;
    if (m_Actor->m_Scene != nullptr)
        ++m_Actor->m_Scene->m_Internal->filterChanges;
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    // The body need not be rebuilt for this. Raising the scene's change count is enough to make
    // the filter copies be taken again.
    m_SimulationFilter = data;
    if (m_Actor->m_Scene != nullptr)
        ++m_Actor->m_Scene->m_Internal->filterChanges;
}

void Shape::setLocalPose(const Pose& pose)
{
    if (m_Actor->RefusedAsNotFinite(Finite(pose), "Shape::setLocalPose"))
        return;
    m_LocalPose = pose;
    // The shape's place inside the body has changed, so the body is rebuilt at the next step,
    // while the query world follows at once through SyncPose.
    m_Actor->m_SimulationDirty = true;
    SyncPose();
}

Pose Shape::getGlobalPose() const
{
    return Compose(m_Actor->getGlobalPose(), m_LocalPose);
}

// Inflation scales the box about its centre and is a factor, not a distance: 1.0 gives the plain
// box and 1.1 one that is ten percent larger in each direction.
Bounds Shape::ComputeWorldBounds(const Geometry& g, const Pose& pose, float inflation)
{
    if ((g.type == kGeometryTriangleMesh || g.type == kGeometryConvexMesh) && g.mesh != nullptr &&
        g.mesh->getNbVertices() > 0)
    {
        // Starts inverted, with low at the largest float and high at its negative, so the first
        // vertex sets both. At least one vertex is certain here.
        Vec3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
        Vec3 high = Scale(low, -1.0f);
        for (std::uint32_t i = 0; i < g.mesh->getNbVertices(); ++i)
        {
            const Vec3 p = Add(pose.p, Rotate(pose.q, g.mesh->getVertices()[i]));
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        const Vec3 centre = Scale(Add(low, high), 0.5f);
        const Vec3 half = Scale(Sub(high, low), 0.5f * inflation);
        return {Sub(centre, half), Add(centre, half)};
    }
    Vec3 half;
    if (g.type == kGeometrySphere)
        half = {g.radius, g.radius, g.radius};
    else if (g.type == kGeometryCapsule)
        half = {g.halfHeight + g.radius, g.radius, g.radius};
    else
        half = g.halfExtents;
    if (g.type != kGeometrySphere)
    {
        // The rotated box's extents: |R| times the half extents.
        const Vec3 ax = Rotate(pose.q, {1, 0, 0}), ay = Rotate(pose.q, {0, 1, 0}), az = Rotate(pose.q, {0, 0, 1});
        // Each world axis collects what the three rotated half extents contribute to it. A box of
        // (1, 2, 3) turned by 90 degrees about z becomes (2, 1, 3). A sphere looks the same under
        // rotation and skips this.
        half = {std::fabs(ax.x) * half.x + std::fabs(ay.x) * half.y + std::fabs(az.x) * half.z,
                std::fabs(ax.y) * half.x + std::fabs(ay.y) * half.y + std::fabs(az.y) * half.z,
                std::fabs(ax.z) * half.x + std::fabs(ay.z) * half.y + std::fabs(az.z) * half.z};
    }
    half = Scale(half, inflation);
    return {Sub(pose.p, half), Add(pose.p, half)};
}

bool Shape::containsPoint(const Vec3& point) const
{
    const Pose pose = getGlobalPose();
    const Vec3 local = Rotate(Conjugate(pose.q), Sub(point, pose.p));
    float t;
    Vec3 n;
    // A ray of length 0 hits when it starts inside, so its direction has no influence on that. t
    // is written on success alone, and the && keeps it from being read otherwise.
    return RayGeometry(m_Geometry, local, {1.0f, 0.0f, 0.0f}, 0.0f, t, n) && t == 0.0f;
}

// First tests whether the sphere already touches the shape at its start, then lets Bullet sweep
// it. An overlap at the start ends the call either way: with reportInitialOverlap unset it returns
// false and no sweep is made. The direction must be of unit length, because distances are
// multiplied with it.
bool Shape::sweepSphere(const Vec3& centre, float radius, const Vec3& unitDirection, float distance, SweepHit& hit,
                        bool reportInitialOverlap) const
{
    const Pose pose = getGlobalPose();
    float depth;
    // The conjugate undoes the rotation of a unit quaternion, which brings the centre into the
    // shape's own space where ClosestPoint works.
    const Vec3 local = Rotate(Conjugate(pose.q), Sub(centre, pose.p));
    const Vec3 nearest = ClosestPoint(m_Geometry, local, depth);
    const Vec3 gap = Sub(local, nearest);
    const float gapLength = std::sqrt(Dot(gap, gap));
    if (depth > 0.0f || gapLength <= radius)
    {
        if (!reportInitialOverlap)
            return false;
        hit.initialOverlap = true;
        hit.position = Add(pose.p, Rotate(pose.q, nearest));
        // Minus the penetration. For a box with half extent 1, a sphere of radius 1 centred at x =
        // 1.5 has a gap of 0.5 and gives -0.5. With the centre 0.25 inside the box the gap is 0
        // and the result is -1.25.
        hit.distance = -(radius - gapLength + depth);
        hit.normal = gapLength > 0.0f ? Rotate(pose.q, Scale(gap, 1.0f / gapLength)) : Scale(unitDirection, -1.0f);
        return true;
    }
    // The negated comparison turns away zero, negative and NaN distances together.
    if (!(distance > 0.0f))
        return false;
    // Bullet's convex cast does the sweep itself, against the shape's
    // current pose.
    if (m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->SyncQueryPoses();
    // By now the scene's stale poses have been synced. The cast below reads the object's stored
    // transform, which after a fetch can lag behind the actor's pose.
    btSphereShape sphere(radius);
    const btVector3 from(centre.x, centre.y, centre.z);
    const btVector3 to = from + btVector3(unitDirection.x, unitDirection.y, unitDirection.z) * distance;
    btCollisionWorld::ClosestConvexResultCallback result(from, to);
    btCollisionObject& object = m_Internal->object;
    // Casts against this one object, without the broad phase, so other shapes of the scene cannot
    // get in the way.
    btCollisionWorld::objectQuerySingle(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), &object,
                                        object.getCollisionShape(), object.getWorldTransform(), result, 0.0f);
    if (!result.hasHit())
        return false;
    hit.initialOverlap = false;
    // Bullet reports the hit as a fraction of the path: 0.25 of a sweep of 8 is a distance of 2.
    hit.distance = result.m_closestHitFraction * distance;
    hit.position = {result.m_hitPointWorld.x(), result.m_hitPointWorld.y(), result.m_hitPointWorld.z()};
    // The normal is scaled to unit length unless it is zero, which would mean a division by zero.
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() > 0.0f)
        normal.normalize();
    hit.normal = {normal.x(), normal.y(), normal.z()};
    return true;
}

// ---- Actors

RigidActor::RigidActor(Physics& physics, ActorType type, const Pose& pose)
    : m_Physics(&physics), m_Type(type), m_Pose(pose)
{
}

RigidActor::~RigidActor()
{
    // The body goes before the shapes. Its destructor leaves the simulation world, and that has to
    // happen while the data behind it still exists.
    m_Internal.reset();
    m_Shapes.clear();
}

// Returns true when the call must be dropped, so setters use it as a guard and keep their old
// value. The report goes through the foundation, whose error level may filter it out.
bool RigidActor::RefusedAsNotFinite(bool finite, const char* call) const
{
    // One such number in one body's broad-phase box makes every query in
    // the scene miss, so it never gets that far.
    if (finite)
        return false;
    const std::string message = std::string(call) + ": a value is not a finite number; the call is ignored.";
    m_Physics->m_Foundation->report(4, message.c_str(), __FILE__, __LINE__);
    return true;
}

// Moves the shapes in the query world at once. The body gets the pose at the next simulate, which
// sees the cleared m_PoseInBody.
void RigidActor::setGlobalPose(const Pose& pose, bool wake)
{
    if (RefusedAsNotFinite(Finite(pose), "RigidActor::setGlobalPose"))
        return;
    m_Pose = pose;
    m_PoseInBody = false;
    for (auto& shape : m_Shapes)
        shape->SyncPose();
    if (wake)
        wakeUpIfDynamic();
}

Shape* RigidActor::createShape(const Geometry& geometry, Material* material, std::uint8_t flags)
{
    // The actor owns the shape. The returned pointer stays valid while more shapes are added,
    // because the vector holds pointers and not shapes.
    m_Shapes.push_back(std::unique_ptr<Shape>(new Shape(*this, geometry, material, flags)));
    m_SimulationDirty = true;
    Shape* shape = m_Shapes.back().get();
    if (m_Scene != nullptr)
    {
        // An actor already in a scene must enter its new shape into the query world here. Without
        // a scene, addActor does this later for the whole list.
        m_Scene->m_Internal->world.addCollisionObject(&shape->m_Internal->object);
        m_Scene->m_Internal->CountTrigger(flags, 1);
        shape->m_Internal->inWorld = true;
    }
    return shape;
}

void RigidActor::detachShape(Shape& shape, bool wakeOnLostTouch)
{
    // Erasing the shape destroys it; its destructor takes it out of the query world and marks its
    // touching pairs as lost. The reference passed in must not be used afterwards.
    m_Shapes.erase(std::remove_if(m_Shapes.begin(), m_Shapes.end(), [&](const auto& s) { return s.get() == &shape; }),
                   m_Shapes.end());
    m_SimulationDirty = true;
    if (wakeOnLostTouch)
        wakeUpIfDynamic();
}

void RigidActor::release()
{
    // Leaving the scene comes first, because the scene holds a bare pointer to the actor and must
    // mark the pairs it took part in. The erase below then destroys the actor.
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    auto& list = m_Physics->m_Actors;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& a) { return a.get() == this; }), list.end());
}

void RigidDynamic::setLinearVelocity(const Vec3& v, bool wake)
{
    if (RefusedAsNotFinite(Finite(v), "RigidDynamic::setLinearVelocity"))
        return;
    // Stored on the actor alone. simulate hands the velocity to the body on each step, so this
    // value replaces whatever Bullet had.
    m_LinearVelocity = v;
    if (wake)
        wakeUp();
}

void RigidDynamic::setAngularVelocity(const Vec3& v, bool wake)
{
    if (RefusedAsNotFinite(Finite(v), "RigidDynamic::setAngularVelocity"))
        return;
    m_AngularVelocity = v;
    if (wake)
        wakeUp();
}

void RigidDynamic::setLinearDamping(float d)
{
    // Like mass and inertia, damping reaches the body at the next simulate, which compares it with
    // the value it handed over last.
    if (!RefusedAsNotFinite(Finite(d), "RigidDynamic::setLinearDamping"))
        m_LinearDamping = d;
}

void RigidDynamic::setAngularDamping(float d)
{
    if (!RefusedAsNotFinite(Finite(d), "RigidDynamic::setAngularDamping"))
        m_AngularDamping = d;
}

// Leaves the inertia tensor as it is. A caller who wants the two to match must set it too, or use
// updateMassAndInertia.
void RigidDynamic::setMass(float mass)
{
    if (!RefusedAsNotFinite(Finite(mass), "RigidDynamic::setMass"))
        m_Mass = mass;
}

void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    if (!RefusedAsNotFinite(Finite(inertia), "RigidDynamic::setMassSpaceInertiaTensor"))
        m_Inertia = inertia;
}

// The body's origin sits at this point. Moving it makes the next simulate rebuild the body with
// its shapes shifted the other way.
void RigidDynamic::setCMassLocalPose(const Pose& pose)
{
    if (!RefusedAsNotFinite(Finite(pose), "RigidDynamic::setCMassLocalPose"))
        m_CenterOfMass = pose;
}

void RigidDynamic::wakeUpIfDynamic()
{
    // Kinematic actors are driven by their target and need no waking. An actor without a scene is
    // left alone because addActor wakes it when it enters one.
    if ((m_Flags & kRigidBodyKinematic) == 0 && getScene() != nullptr)
        wakeUp();
}

void RigidDynamic::wakeUp()
{
    // Just a flag on the actor. The next simulate compares it with Bullet's activation state and
    // wakes the body if needed.
    m_Sleeping = false;
}

// Clears the velocities as well, so that the actor does not resume its old motion when it is woken
// later.
void RigidDynamic::putToSleep()
{
    m_Sleeping = true;
    m_LinearVelocity = {};
    m_AngularVelocity = {};
}

void RigidDynamic::setRigidBodyFlag(RigidBodyFlag flag, bool value)
{
    // Leaving kinematic mode drops a target that was not reached yet; otherwise it would come back
    // to life if the flag were set again.
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<std::uint32_t>(flag));
    if (flag == kRigidBodyKinematic && !value)
        m_HasKinematicTarget = false;
}

void RigidDynamic::setKinematicTarget(const Pose& target)
{
    if (RefusedAsNotFinite(Finite(target), "RigidDynamic::setKinematicTarget"))
        return;
    // Targets for actors that are not kinematic are ignored without a report. A second target
    // before the step replaces the first.
    if ((m_Flags & kRigidBodyKinematic) == 0)
        return;
    m_KinematicTarget = target;
    m_HasKinematicTarget = true;
}

bool RigidDynamic::getKinematicTarget(Pose& target) const
{
    if (!m_HasKinematicTarget)
        return false;
    target = m_KinematicTarget;
    return true;
}

// Impulses and velocity changes alter the velocity at once, while forces and accelerations add up
// until the next step. With mass 2, an impulse of 10 adds 5 to the velocity and an acceleration of
// 3 adds a force of 6. Forces are handed to the body by simulate and cleared by fetchResults.
void RigidDynamic::addForce(const Vec3& value, ForceMode mode, bool wake)
{
    if (RefusedAsNotFinite(Finite(value), "RigidDynamic::addForce"))
        return;
    // A mass of zero or less counts as immovable for impulses, which then change nothing, and the
    // division is avoided.
    const float inverseMass = m_Mass > 0.0f ? 1.0f / m_Mass : 0.0f;
    switch (mode)
    {
    case kImpulse: m_LinearVelocity = Add(m_LinearVelocity, Scale(value, inverseMass)); break;
    case kVelocityChange: m_LinearVelocity = Add(m_LinearVelocity, value); break;
    case kAcceleration: m_PendingForce = Add(m_PendingForce, Scale(value, m_Mass)); break;
    default: m_PendingForce = Add(m_PendingForce, value); break;
    }
    if (wake)
        wakeUp();
}

void RigidDynamic::setSolverIterationCounts(std::uint32_t position, std::uint32_t velocity)
{
    // Counts outside 1 to 255 are pulled to the nearest bound, so 0 becomes 1. The position count
    // then takes part in the scene-wide maximum in simulate.
    m_PositionIterations = std::clamp<std::uint32_t>(position, 1, 255);
    m_VelocityIterations = std::clamp<std::uint32_t>(velocity, 1, 255);
}

// Derives mass, centre of mass and inertia from the simulation shapes at one density. Other
// shapes, such as those used for queries alone, do not count.
void RigidDynamic::updateMassAndInertia(float density)
{
    float total = 0.0f;
    Vec3 weighted;
    Vec3 inertia;
    for (const auto& shape : getShapes())
    {
        if ((shape->getFlags() & kShapeSimulation) == 0)
            continue;
        const Geometry& g = shape->getGeometry();
        float volume, ix, iy, iz;
        if (g.type == kGeometrySphere || g.type == kGeometryCapsule)
        {
            const float r = g.radius, h = g.type == kGeometryCapsule ? g.halfHeight : 0.0f;
            // A ball plus a cylinder of length 2h. With h = 0 the cylinder vanishes and the
            // formula is that of the sphere; radius 1 and half height 1 give about 4.19 + 6.28 =
            // 10.47.
            volume = 4.0f / 3.0f * 3.14159265f * r * r * r + 3.14159265f * r * r * 2.0f * h;
            const float m = volume * density;
            ix = 0.4f * m * r * r;
            iy = iz = ix + m * h * h / 3.0f;
        }
        else
        {
            // Full edge lengths, as the box formula needs them. Half extents of 0.5 at density
            // 1000 give a volume of 1, a mass of 1000 and 1000 / 12 * 2, about 167, on each axis.
            const Vec3 e = Scale(g.halfExtents, 2.0f);
            volume = e.x * e.y * e.z;
            const float m = volume * density;
            ix = m / 12.0f * (e.y * e.y + e.z * e.z);
            iy = m / 12.0f * (e.x * e.x + e.z * e.z);
            iz = m / 12.0f * (e.x * e.x + e.y * e.y);
        }
        const float mass = volume * density;
        total += mass;
        weighted = Add(weighted, Scale(shape->getLocalPose().p, mass));
        inertia = Add(inertia, {ix, iy, iz});
    }
    // Without a simulation shape, or with a density of 0, there is nothing to divide by. The body
    // gets unit mass and inertia about its own origin, so it can still move.
    if (total <= 0.0f)
    {
        m_Mass = 1.0f;
        m_CenterOfMass = Pose{};
        m_Inertia = {1.0f, 1.0f, 1.0f};
        return;
    }
    m_Mass = total;
    // The mean of the shape positions weighted by mass: mass 1 at x = 0 and mass 3 at x = 4 put
    // the centre at 12 / 4 = 3.
    m_CenterOfMass = Pose{Quat{}, Scale(weighted, 1.0f / total)};
    m_Inertia = inertia;
}

// ---- Scene

Scene::Scene(Physics& physics, const SceneDesc& desc)
    : m_Physics(&physics), m_Gravity(desc.gravity), m_BounceThreshold(desc.bounceThreshold), m_Flags(desc.flags),
      m_FilterShader(desc.filterShader), m_TaskManager(desc.cpuDispatcher), m_Internal(std::make_unique<SceneInternal>())
{
    // The near callback sees the scene's internals and not the Scene itself, so the shader is
    // stored there as well.
    m_Internal->filterShader = m_FilterShader;
}

Scene::~Scene()
{
    // A step still running on a worker finishes before its world goes.
    checkResults(true);
    // removeActor takes the actor out of m_Actors, which is what ends this loop. Working from the
    // back keeps the erase short. The actors live on, since Physics owns them.
    while (!m_Actors.empty())
        removeActor(*m_Actors.back());
    while (!m_Cloths.empty())
        removeActor(*m_Cloths.back());
}

void Scene::release()
{
    // Destroys the scene through the owner's list, so the destructor waits for a running step and
    // lets the actors go.
    auto& list = m_Physics->m_Scenes;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& s) { return s.get() == this; }), list.end());
}

// An actor that is already in a scene, this one or another, is left where it is. The query world
// gets the shapes here; the simulation body is made by the next simulate.
void Scene::addActor(RigidActor& actor)
{
    if (actor.m_Scene != nullptr)
        return;
    // Must be set before the wake-up below, which does nothing for an actor without a scene.
    actor.m_Scene = this;
    m_Actors.push_back(&actor);
    // Actors enter a scene awake.
    actor.wakeUpIfDynamic();
    for (auto& shape : actor.m_Shapes)
    {
        // Brings the object's transform up to date before it is added, because the broad phase
        // computes its first box from it.
        shape->SyncPose();
        m_Internal->world.addCollisionObject(&shape->m_Internal->object);
        m_Internal->CountTrigger(shape->getFlags(), 1);
        shape->m_Internal->inWorld = true;
    }
}

// An actor of another scene, or of none, is ignored. Whatever holds a bare pointer to the actor or
// its shapes is cleared here: the stale list, the query world, the simulation world and the actor
// list. Touching pairs are marked instead, and reported as lost by the next fetch.
void Scene::removeActor(RigidActor& actor)
{
    if (actor.m_Scene != this)
        return;
    if (actor.m_Internal != nullptr && actor.m_Internal->queryPoseStale)
    {
        // The next SyncQueryPoses follows each pointer in this list, and the actor may be
        // destroyed right after this call.
        auto& stale = m_Internal->staleQueryPoses;
        stale.erase(std::remove(stale.begin(), stale.end(), &actor), stale.end());
        actor.m_Internal->queryPoseStale = false;
    }
    m_Internal->ForgetActor(&actor);
    for (auto& shape : actor.m_Shapes)
        m_Internal->ForgetShape(shape.get());
    for (auto& shape : actor.m_Shapes)
        if (shape->m_Internal->inWorld)
        {
            m_Internal->world.removeCollisionObject(&shape->m_Internal->object);
            m_Internal->CountTrigger(shape->getFlags(), -1);
            // Stops the shape's destructor and SyncPose from reaching into a world the object has
            // left.
            shape->m_Internal->inWorld = false;
        }
    if (actor.m_Internal != nullptr)
        actor.m_Internal->Remove();
    // Forces a new body when the actor enters a scene again. The old one refers to this scene's
    // shared shapes and filter count.
    actor.m_SimulationDirty = true;
    m_Actors.erase(std::remove(m_Actors.begin(), m_Actors.end(), &actor), m_Actors.end());
    actor.m_Scene = nullptr;
}

std::size_t Scene::getNbActors(std::uint32_t typeFlags) const
{
    // The type is used as a bit mask, so one call can ask for several types. Cloths are not rigid
    // actors and are counted from their own list.
    const auto rigid = static_cast<std::size_t>(std::count_if(m_Actors.begin(), m_Actors.end(), [&](const RigidActor* a) {
        return (static_cast<std::uint32_t>(a->getType()) & typeFlags) != 0;
    }));
    return rigid + ((typeFlags & kActorCloth) != 0 ? m_Cloths.size() : 0);
}

namespace
{
btVector3 ToBullet(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

Vec3 FromBullet(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

Pose FromBullet(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return {Quat{q.x(), q.y(), q.z(), q.w()}, FromBullet(t.getOrigin())};
}

// Undoes a pose: composing the result with the pose gives the identity. Like Conjugate, it relies
// on a unit quaternion.
Pose Inverse(const Pose& pose)
{
    const Quat q = Conjugate(pose.q);
    return {q, Scale(Rotate(q, pose.p), -1.0f)};
}

// Bullet's shapes come from its aligned allocator, so they are made with
// new rather than inside a shared control block.
std::shared_ptr<btCollisionShape> SimulationShape(SceneInternal& scene, const Geometry& g, bool shareable)
{
    if ((g.type == kGeometryTriangleMesh || g.type == kGeometryConvexMesh) && g.mesh != nullptr &&
        g.mesh->getNbVertices() > 0)
    {
        // Triangle meshes collide as their hull here.
        return std::shared_ptr<btCollisionShape>(new btConvexHullShape(
            &g.mesh->getVertices()[0].x, static_cast<int>(g.mesh->getNbVertices()), sizeof(Vec3)));
    }
    // Unused sizes are 0 so that equal primitives give equal keys. The type comes first, which
    // keeps a sphere apart from a capsule with the same radius and half height 0.
    SceneInternal::PrimitiveKey key;
    switch (g.type)
    {
    case kGeometrySphere: key = {kGeometrySphere, g.radius, 0.0f, 0.0f, 0.0f}; break;
    case kGeometryCapsule: key = {kGeometryCapsule, g.radius, g.halfHeight, 0.0f, 0.0f}; break;
    default: key = {kGeometryBox, 0.0f, g.halfExtents.x, g.halfExtents.y, g.halfExtents.z}; break;
    }
    // A size that is not a number has no place in an ordered map.
    shareable = shareable && std::apply([](int, auto... sizes) { return (!std::isnan(sizes) && ...); }, key);
    // Stands in for the map's entry when sharing is off. Being empty, it makes lock fail, and the
    // store further down lands in a local that is thrown away.
    std::weak_ptr<btCollisionShape> unshared;
    std::weak_ptr<btCollisionShape>& cached = shareable ? scene.primitives[key] : unshared;
    // An entry whose last body is gone fails to lock too, and is filled again below with a new
    // shape.
    if (std::shared_ptr<btCollisionShape> shape = cached.lock())
        return shape;
    std::shared_ptr<btCollisionShape> shape;
    switch (g.type)
    {
    case kGeometrySphere: shape.reset(new btSphereShape(g.radius)); break;
    case kGeometryCapsule: shape.reset(new btCapsuleShapeX(g.radius, 2.0f * g.halfHeight)); break;
    default: shape.reset(new btBoxShape(btVector3(g.halfExtents.x, g.halfExtents.y, g.halfExtents.z))); break;
    }
    cached = shape;
    return shape;
}

const Pose& CentreOfMass(const RigidActor& actor)
{
    // Static actors have no centre of mass of their own and share this identity pose. Being
    // static, it can be returned by reference.
    static const Pose s_Origin;
    return actor.getType() == kActorRigidDynamic ? static_cast<const RigidDynamic&>(actor).getCMassLocalPose()
                                                 : s_Origin;
}

// Exact on purpose: it answers whether a value changed since it was last copied, and a tolerance
// would let small changes pile up unseen.
bool SameVec(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SamePose(const Pose& a, const Pose& b)
{
    return SameVec(a.p, b.p) && a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z && a.q.w == b.q.w;
}

bool IsIdentity(const Pose& pose)
{
    // Callers skip a multiplication with the identity this way, which keeps the pose free of the
    // rounding it would add.
    return SamePose(pose, Pose{});
}

bool IsKinematic(const RigidActor* actor)
{
    return actor->getType() == kActorRigidDynamic &&
           (static_cast<const RigidDynamic*>(actor)->getRigidBodyFlags() & kRigidBodyKinematic) != 0;
}

} // namespace

// The passes over every actor read each actor, its internal record and its
// body, each load waiting on the one before, and a crowd of bodies is mostly
// out of cache by the next step: the actors a few places ahead are asked
// for a stage at a time so that their loads overlap the work before them.
// Prefetches never fault, and each stage only reads what an earlier stage
// asked for.
void Scene::PrefetchActorsAhead(const std::vector<RigidActor*>& actors, std::size_t index)
{
    // Asks for count cache lines of 64 bytes, so 4 lines cover 256 bytes and 12 cover 768.
    const auto lines = [](const void* address, int count) {
        for (int line = 0; line < count; ++line)
            __builtin_prefetch(static_cast<const char*>(address) + 64 * line);
    };
    // Three distances, one per link of the chain. With index 10, actor 18 is fetched, actor 15,
    // fetched earlier, is read for its internal record, and actor 12's record is read for its
    // body. Near the end of the list the bounds tests turn the stages off one by one.
    if (index + 8 < actors.size())
        lines(actors[index + 8], 4);
    if (index + 5 < actors.size())
        if (const ActorInternal* internal = actors[index + 5]->m_Internal.get())
            lines(internal, 3);
    if (index + 2 < actors.size())
        if (const ActorInternal* internal = actors[index + 2]->m_Internal.get())
            if (internal->body != nullptr)
                lines(internal->body.get(), 12);
}

namespace
{
// Moves by simulation and is awake, or is driven kinematically.
bool IsMoving(const RigidActor* actor)
{
    if (actor->getType() != kActorRigidDynamic)
        return false;
    return IsKinematic(actor) || !static_cast<const RigidDynamic*>(actor)->isSleeping();
}
} // namespace

// Brings each body in line with its actor and submits the step, possibly to a worker. Bodies are
// rebuilt where shapes changed, otherwise just the values that differ are handed over. The outcome
// stays in the bodies until fetchResults. A completion task gets a reference here, which the step
// gives back when it is done.
void Scene::simulate(float elapsedTime, BaseTask* completionTask, void* scratch, std::uint32_t scratchSize,
                     bool controlSimulation)
{
    (void)scratch;
    (void)scratchSize;
    (void)controlSimulation;
    btDiscreteDynamicsWorld& world = m_Internal->simulation;
    // Every dynamic body gets its own gravity below; the world's only seeds
    // bodies as they enter, so it is set when it changes, not every step.
    if (!m_Internal->worldGravitySet || !SameVec(m_Internal->worldGravity, m_Gravity))
    {
        world.setGravity(ToBullet(m_Gravity));
        m_Internal->worldGravity = m_Gravity;
        m_Internal->worldGravitySet = true;
    }
    int iterations = 1;
    // The records are made anew for each step. reserve makes room for one per actor, so references
    // and the pointers handed out by RecordOf do not move while the list fills.
    m_Internal->bodies.clear();
    m_Internal->bodies.reserve(m_Actors.size());
    for (std::size_t a = 0; a < m_Actors.size(); ++a)
    {
        RigidActor* actor = m_Actors[a];
        PrefetchActorsAhead(m_Actors, a);
        const Pose& centre = CentreOfMass(*actor);
        if (actor->m_Internal == nullptr)
            actor->m_Internal = std::make_unique<ActorInternal>();
        ActorInternal& internal = *actor->m_Internal;
        // A shift of the centre of mass moves the shapes relative to the body's origin, so it
        // calls for a rebuild just as a changed shape does.
        if (actor->m_SimulationDirty || !SameVec(internal.centreOfMass.p, centre.p))
        {
            // Rebuild the compound of the simulation shapes (triggers take
            // no part in the response).
            internal.Remove();
            internal.body.reset();
            internal.compound.reset();
            internal.children.clear();
            internal.childShapes.clear();
            internal.filterCopied = false;
            // Bullet turns a body about its origin, so the origin is put at the centre of mass and
            // the shapes are shifted the other way. With the centre at x = 1.5, a shape at x = 2
            // becomes a child at x = 0.5.
            const Pose toCentre = Inverse(centre);
            std::vector<Pose> childPoses;
            for (const auto& shape : actor->m_Shapes)
            {
                if ((shape->getFlags() & kShapeSimulation) == 0 || (shape->getFlags() & kShapeTrigger) != 0)
                    continue;
                childPoses.push_back(Compose(toCentre, shape->getLocalPose()));
                internal.childShapes.push_back(shape.get());
            }
            actor->m_SimulationDirty = false;
            // A new body has no transform of its own yet, so the pose must be handed over below.
            actor->m_PoseInBody = false;
            // An actor without simulation shapes gets no body. It takes no part in the step, and
            // fetchResults passes over it.
            if (!internal.childShapes.empty())
            {
                // A lone shape at the centre of mass collides as itself:
                // Bullet's compound pairs cost several times more.
                const Pose& first = childPoses.front();
                // Lone means one shape with neither offset nor rotation relative to the centre of
                // mass. A single shape that is shifted still needs a compound to carry its offset.
                const bool lone = internal.childShapes.size() == 1 && SameVec(first.p, Vec3{}) &&
                                  first.q.x == 0.0f && first.q.y == 0.0f && first.q.z == 0.0f;
                // A compound's children are its own and name their kit shape,
                // which the filter of child pairs asks for.
                for (Shape* shape : internal.childShapes)
                {
                    internal.children.push_back(SimulationShape(*m_Internal, shape->getGeometry(), lone));
                    if (!lone)
                        internal.children.back()->setUserPointer(shape);
                }
                if (!lone)
                {
                    internal.compound = std::make_unique<btCompoundShape>();
                    for (std::size_t i = 0; i < internal.children.size(); ++i)
                        internal.compound->addChildShape(ToBullet(childPoses[i]), internal.children[i].get());
                }
                btCollisionShape* bodyShape = lone ? internal.children.front().get()
                                                   : static_cast<btCollisionShape*>(internal.compound.get());
                // Made with mass 0 and no motion state. The real mass follows below for dynamic
                // actors, and the clear massPushed makes sure that it does.
                btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, bodyShape);
                internal.body = std::make_unique<btRigidBody>(info);
                internal.massPushed = false;
                internal.body->setUserPointer(actor);
            }
        }
        btRigidBody* body = internal.body.get();
        if (body == nullptr)
            continue;
        // A body the last fetch left where the actor is keeps Bullet's own
        // transform rather than a copy rebuilt from the actor's quaternion.
        if (!actor->m_PoseInBody || !SamePose(internal.centreOfMass, centre))
        {
            body->setWorldTransform(ToBullet(IsIdentity(centre) ? actor->getGlobalPose()
                                                                : Compose(actor->getGlobalPose(), centre)));
            internal.centreOfMass = centre;
            actor->m_PoseInBody = true;
        }
        if (actor->getType() == kActorRigidDynamic)
        {
            // From here the kinematic and the simulated case part. An actor may switch between
            // them from step to step, so each side also undoes what the other has set on the body.
            auto& dynamic = static_cast<RigidDynamic&>(*actor);
            const bool kinematic = (dynamic.m_Flags & kRigidBodyKinematic) != 0;
            if (kinematic)
            {
                // Zero mass makes the body immovable for the solver. That overwrites the mass
                // pushed before, so massPushed is cleared to have it sent again if the actor turns
                // dynamic.
                body->setMassProps(0.0f, btVector3(0, 0, 0));
                internal.massPushed = false;
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body->setActivationState(DISABLE_DEACTIVATION);
                // The body is put at the target before the step. The actor itself keeps its old
                // pose until fetchResults moves it there and drops the target.
                Pose target;
                if (dynamic.getKinematicTarget(target))
                    body->setWorldTransform(ToBullet(Compose(target, centre)));
            }
            else
            {
                // A fresh body, or one that was kinematic, takes over all values whatever the
                // remembered ones say.
                const bool fresh = !internal.massPushed;
                if (fresh || internal.mass != dynamic.m_Mass || !SameVec(internal.inertia, dynamic.m_Inertia))
                {
                    body->setMassProps(dynamic.m_Mass, ToBullet(dynamic.m_Inertia));
                    internal.mass = dynamic.m_Mass;
                    internal.inertia = dynamic.m_Inertia;
                }
                body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                body->setLinearVelocity(ToBullet(dynamic.m_LinearVelocity));
                body->setAngularVelocity(ToBullet(dynamic.m_AngularVelocity));
                if (fresh || internal.linearDamping != dynamic.m_LinearDamping ||
                    internal.angularDamping != dynamic.m_AngularDamping)
                {
                    body->setDamping(dynamic.m_LinearDamping, dynamic.m_AngularDamping);
                    internal.linearDamping = dynamic.m_LinearDamping;
                    internal.angularDamping = dynamic.m_AngularDamping;
                }
                if (fresh || internal.sleepThreshold != dynamic.m_SleepThreshold)
                {
                    // The energy threshold per unit mass as a speed: e = v^2 / 2.
                    const float speed = std::sqrt(2.0f * std::max(dynamic.m_SleepThreshold, 0.0f));
                    body->setSleepingThresholds(speed, speed);
                    internal.sleepThreshold = dynamic.m_SleepThreshold;
                }
                internal.massPushed = true;
                // A body that was kinematic is still in the state that forbids deactivation, and
                // setActivationState does not leave that state. The forced call does, and it has
                // to come before the sleep comparison below.
                if (body->getActivationState() == DISABLE_DEACTIVATION)
                    body->forceActivationState(ACTIVE_TAG);
                // The actor's flag wins over Bullet's state. Where both agree nothing is called,
                // so a body that is about to fall asleep keeps its timer.
                if (dynamic.m_Sleeping && body->isActive())
                    body->setActivationState(ISLAND_SLEEPING);
                else if (!dynamic.m_Sleeping && !body->isActive())
                    body->activate(true);
            }
            iterations = std::max<int>(iterations, static_cast<int>(dynamic.m_PositionIterations));
        }
        // Switching between kinematic and dynamic changes the group the body should be filed
        // under. Bullet picks that on entry, so the body leaves here and enters again just below.
        if (internal.world != nullptr && internal.enteredFixed != body->isStaticOrKinematicObject())
            internal.Remove();
        if (internal.world == nullptr)
        {
            world.addRigidBody(body);
            internal.world = &world;
            internal.enteredFixed = body->isStaticOrKinematicObject();
        }
        SceneInternal::BodyRecord& record = m_Internal->bodies.emplace_back();
        // The body's index and the record's position are the same number, which is the link
        // RecordOf follows. Both are set together on each step.
        body->setUserIndex(static_cast<int>(m_Internal->bodies.size() - 1));
        record.actor = actor;
        // Set for one shape even when an offset makes it a compound; the compound flag below tells
        // those two cases apart.
        record.lone = internal.childShapes.size() == 1 ? internal.childShapes.front() : nullptr;
        if (record.lone != nullptr)
        {
            // The shape is read when there is no copy yet or a filter in the scene has changed
            // since. In a quiet scene this saves a load per body and step.
            if (!internal.filterCopied || internal.filterStamp != m_Internal->filterChanges)
            {
                internal.loneAttributes = ShapeAttributes(*record.lone);
                internal.loneFilter = record.lone->getSimulationFilterData();
                internal.filterStamp = m_Internal->filterChanges;
                internal.filterCopied = true;
            }
            record.attributes = internal.loneAttributes;
            record.filter = internal.loneFilter;
        }
        // Points into the actor's internal record, which is allocated on its own and does not
        // move. The list must not change while the step runs.
        record.shapes = &internal.childShapes;
        record.compound = internal.compound != nullptr;
        record.simulated = actor->getType() == kActorRigidDynamic && !IsKinematic(actor);
        record.moving = IsMoving(actor);
        if (actor->getType() == kActorRigidDynamic)
        {
            auto& dynamic = static_cast<RigidDynamic&>(*actor);
            const bool noGravity = (actor->getActorFlags() & kActorDisableGravity) != 0;
            // Comes after the body has its mass and has entered the world: Bullet turns the
            // acceleration into a force with the mass, and entering the world overwrites the
            // body's gravity with the world's.
            body->setGravity(noGravity ? btVector3(0, 0, 0) : ToBullet(m_Gravity));
            body->clearForces();
            body->applyCentralForce(ToBullet(dynamic.m_PendingForce));
        }
    }
    // The scene solves with the largest count any body asks for.
    world.getSolverInfo().m_numIterations = iterations;
    SceneInternal::StepTask& step = m_Internal->step;
    step.world = &world;
    step.elapsed = elapsedTime;
    step.completion = completionTask;
    // Cleared before the task is submitted. Done later, it could wipe out the true that a fast
    // worker has already stored.
    step.done.store(false, std::memory_order_release);
    m_Internal->filterChangesAtStep = m_Internal->filterChanges;
    m_Internal->stepped = true;
    // The extra reference keeps the completion task from starting before the step has finished;
    // StepTask::run gives it back.
    if (completionTask != nullptr)
        completionTask->addReference();
    // Without a dispatcher the step runs inside this call, and the results are ready when it
    // returns. With one, bodies and records belong to the task until checkResults says it is done.
    m_TaskManager.submit(step);
}

// Moves the shapes of the actors that the last fetches changed. Call it before reading the query
// world; once the list is empty it costs next to nothing.
void Scene::SyncQueryPoses()
{
    for (RigidActor* actor : m_Internal->staleQueryPoses)
    {
        actor->m_Internal->queryPoseStale = false;
        for (auto& shape : actor->m_Shapes)
            shape->SyncPose();
    }
    m_Internal->staleQueryPoses.clear();
}

// Answers false when no step was started, even with block set, so waiting for a step that does not
// exist cannot hang. While waiting it yields the processor instead of sleeping.
bool Scene::checkResults(bool block) const
{
    if (!m_Internal->stepped)
        return false;
    while (block && !m_Internal->step.done.load(std::memory_order_acquire))
        std::this_thread::yield();
    return m_Internal->step.done.load(std::memory_order_acquire);
}

void Scene::getSimulationStatistics(SimulationStatistics& out) const
{
    // Starts from zero, so the result does not depend on what the caller passed in. An actor
    // counts as kinematic by its flag, with or without a body.
    out = SimulationStatistics{};
    for (const RigidActor* actor : m_Actors)
    {
        if (actor->getType() == kActorRigidStatic)
            ++out.nbStaticBodies;
        else if ((static_cast<const RigidDynamic*>(actor)->getRigidBodyFlags() & kRigidBodyKinematic) != 0)
            ++out.nbKinematicBodies;
        else
            ++out.nbDynamicBodies;
    }
}

void Scene::queueScriptedContactReport(const ContactPairHeader& header, std::vector<ContactPair> pairs)
{
    // Waits for the next fetch, which hands it out after the reports it computed itself.
    m_Internal->scriptedContacts.push_back({header, std::move(pairs)});
}

void Scene::queueScriptedTriggerPair(const TriggerPair& pair)
{
    m_Internal->scriptedTriggers.push_back(pair);
}

// Returns false and changes nothing while the step is running or when none was started. Otherwise
// it copies poses, velocities and sleep states back to the actors and then reports the pairs,
// which need those states. A second call without a new simulate returns false.
bool Scene::fetchResults(bool block)
{
    if (!checkResults(block))
        return false;
    m_Internal->stepped = false;
    for (std::size_t a = 0; a < m_Actors.size(); ++a)
    {
        RigidActor* actor = m_Actors[a];
        PrefetchActorsAhead(m_Actors, a);
        if (actor->getType() != kActorRigidDynamic || actor->m_Internal == nullptr || actor->m_Internal->body == nullptr)
            continue;
        auto& dynamic = static_cast<RigidDynamic&>(*actor);
        const btRigidBody& body = *actor->m_Internal->body;
        // The step has used the force, so the next one starts from zero. This comes before the
        // sleep test below, so sleeping actors lose theirs too.
        dynamic.m_PendingForce = {};
        if ((dynamic.m_Flags & kRigidBodyKinematic) != 0)
        {
            Pose target;
            if (dynamic.getKinematicTarget(target))
            {
                // The target is used up by one step. setGlobalPose also updates the query world
                // and marks the body's transform as out of date.
                dynamic.m_HasKinematicTarget = false;
                dynamic.setGlobalPose(target, false);
            }
            continue;
        }
        // Asleep before and after the step: the pose has not changed, so the actor is passed over
        // and its shapes need no refit.
        if (dynamic.m_Sleeping && !body.isActive())
            continue;
        // The body's origin is the centre of mass, so its inverse is applied to get back to the
        // actor's. A body at x = 5 with the centre at x = 1 and no rotation gives an actor at x =
        // 4.
        const Pose bodyPose = FromBullet(body.getWorldTransform());
        dynamic.m_Pose = IsIdentity(dynamic.m_CenterOfMass) ? bodyPose
                                                            : Compose(bodyPose, Inverse(dynamic.m_CenterOfMass));
        // The flag keeps an actor from being listed again when several steps pass without a query.
        if (!actor->m_Internal->queryPoseStale)
        {
            actor->m_Internal->queryPoseStale = true;
            m_Internal->staleQueryPoses.push_back(actor);
        }
        dynamic.m_LinearVelocity = FromBullet(body.getLinearVelocity());
        dynamic.m_AngularVelocity = FromBullet(body.getAngularVelocity());
        if (!Finite(dynamic.m_Pose) || !Finite(dynamic.m_LinearVelocity) || !Finite(dynamic.m_AngularVelocity))
        {
            // A step that overflowed a body puts it back at the origin, at
            // rest, before its box reaches the queries.
            dynamic.m_Pose = Pose{};
            dynamic.m_LinearVelocity = {};
            dynamic.m_AngularVelocity = {};
            // The body still holds the overflowed transform. Clearing this flag makes the next
            // simulate overwrite it with the reset pose.
            actor->m_PoseInBody = false;
            for (auto& shape : actor->m_Shapes)
                shape->SyncPose();
        }
        dynamic.m_Sleeping = !body.isActive();
        // The record was filled before the step. ReportPairs wants to know who moves after it, so
        // a body that just fell asleep or woke up is corrected here.
        m_Internal->bodies[static_cast<std::size_t>(body.getUserIndex())].moving = !dynamic.m_Sleeping;
        if (dynamic.m_Sleeping)
        {
            // Bullet may leave a small rest of speed on a body it puts to sleep, while a sleeping
            // actor reports none.
            dynamic.m_LinearVelocity = {};
            dynamic.m_AngularVelocity = {};
        }
    }
    ReportPairs();
    return true;
}

// ---- Contact and trigger reports

namespace
{
// Static and kinematic actors never pair with each other.
bool MayPair(const RigidActor* a, const RigidActor* b)
{
    // One side has to be moved by the solver. An actor is not paired with itself either, so two
    // shapes of the same actor give no trigger report.
    const bool aSimulated = a->getType() == kActorRigidDynamic && !IsKinematic(a);
    const bool bSimulated = b->getType() == kActorRigidDynamic && !IsKinematic(b);
    return a != b && (aSimulated || bSimulated);
}

// Finds the shapes a trigger's object touches in the query world.
struct TriggerTouchCallback final : btCollisionWorld::ContactResultCallback
{
    const btCollisionObject* self = nullptr;
    std::vector<Shape*> found;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override
    {
        // Bullet also reports points that are close but still apart. A positive distance is such a
        // gap and does not count as touching.
        if (point.getDistance() > 0.0f)
            return 0.0f;
        // Bullet may pass the two objects in either order, so the other one is found by comparing
        // with self.
        const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject()
                                                                          : a->getCollisionObject();
        auto* shape = static_cast<Shape*>(other->getUserPointer());
        // One shape can give several points; it is listed once. The lists are short, so a linear
        // search will do.
        if (shape != nullptr && std::find(found.begin(), found.end(), shape) == found.end())
            found.push_back(shape);
        return 0.0f;
    }
};
} // namespace

// Works out which pairs touch now and compares them with the pairs of the last fetch. It gathers
// contacts from the step's manifolds and trigger overlaps from the query world into current,
// reports lost, persisting and new pairs, and stores the new state in touching. The callbacks come
// last, when the lists are consistent again.
void Scene::ReportPairs()
{
    using Pair = SceneInternal::Pair;
    using PairKey = SceneInternal::PairKey;
    using KeyedPair = SceneInternal::KeyedPair;
    SceneInternal& in = *m_Internal;

    // A shape's filter attributes and data: a lone shape's as its body
    // record copied them for the step, while no filter has changed since.
    const bool recordsCurrent = in.filterChanges == in.filterChangesAtStep;
    struct ShapeFilter
    {
        std::uint32_t attributes;
        FilterData data;
    };
    const auto filterOf = [&](const Shape& shape, const SceneInternal::BodyRecord* body) {
        // The copies hold for the body's one shape. Shapes of a compound, and calls that pass no
        // body, read the shape itself.
        if (recordsCurrent && body != nullptr && body->lone == &shape)
            return ShapeFilter{body->attributes, body->filter};
        return ShapeFilter{ShapeAttributes(shape), shape.getSimulationFilterData()};
    };
    auto keepFiltered = [&](const ShapeFilter& f0, const ShapeFilter& f1, std::uint32_t& pairFlags) {
        // Without a shader every pair is kept, with the flags for solving and detecting contacts
        // alone.
        if (m_FilterShader == nullptr)
        {
            pairFlags = kPairSolveContact | kPairDetectDiscreteContact;
            return true;
        }
        // The flags are cleared first, so a shader that writes nothing asks for no reports.
        pairFlags = 0;
        return m_FilterShader(f0.attributes, f0.data, f1.attributes, f1.data, pairFlags) == 0;
    };
    auto keep = [&](Shape& s0, Shape& s1, std::uint32_t& pairFlags) {
        return keepFiltered(filterOf(s0, nullptr), filterOf(s1, nullptr), pairFlags);
    };

    in.touchingIndex.Reset(in.touching.size());
    for (std::size_t i = 0; i < in.touching.size(); ++i)
        in.touchingIndex.Insert(static_cast<std::int32_t>(i), in.touching[i].key);
    std::vector<KeyedPair>& current = in.current;
    current.clear();
    // Room for the pairs of the last fetch and a few new ones. The table grows by itself if more
    // turn up.
    in.currentIndex.Reset(in.touching.size() + 16);
    // A pair of this fetch under its key, added when new. The filter shader
    // decides once per fetch and pair; refused pairs stay in the list,
    // marked, so their other points are passed over.
    auto add = [&](const PairKey& key, Pair&& pair, const SceneInternal::BodyRecord* body0 = nullptr,
                   const SceneInternal::BodyRecord* body1 = nullptr) -> KeyedPair& {
        // The returned reference points into current and is good until the next add, which may
        // move the vector's contents.
        current.push_back({key, std::move(pair)});
        KeyedPair& entry = current.back();
        entry.refused = !keepFiltered(filterOf(*entry.pair.shapes[0], body0), filterOf(*entry.pair.shapes[1], body1),
                                      entry.pair.pairFlags);
        in.currentIndex.Insert(static_cast<std::int32_t>(current.size() - 1), key);
        return entry;
    };

    // Contact points of the step's manifolds, for pairs that moved; a
    // pair's points keep the manifolds' order.
    btCollisionDispatcher& dispatcher = in.simulationDispatcher;
    // Static and kinematic bodies never pair with each other, and pairs
    // that did not move are not looked at.
    const auto record = [&](const btCollisionObject* body) { return in.RecordOf(body); };
    // The shape behind a compound child, or the body's only shape.
    const auto shapeOf = [](const SceneInternal::BodyRecord& body, int child) {
        // A lone shape needs no child index. For a compound the index is forced into the list's
        // range: -1 becomes 0, and 5 in a list of three becomes 2.
        if (body.lone != nullptr)
            return body.lone;
        const auto& children = body.actor->m_Internal->childShapes;
        return children[std::min(child >= 0 ? static_cast<std::size_t>(child) : 0, children.size() - 1)];
    };
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const SceneInternal::BodyRecord* body0 = record(manifold->getBody0());
        const SceneInternal::BodyRecord* body1 = record(manifold->getBody1());
        // Skips bodies without a record, two fixed bodies and two that are at rest. Resting pairs
        // do not vanish by this: the loop over touching keeps them without a report.
        if (body0 == nullptr || body1 == nullptr || body0->actor == body1->actor ||
            !(body0->simulated || body1->simulated) || !(body0->moving || body1->moving))
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Manifolds hold points that are near but not yet in contact. A pair counts as
            // touching once one of its points has a distance of 0 or less.
            if (point.getDistance() > 0.0f)
                continue;
            Shape* s0 = shapeOf(*body0, point.m_index0);
            Shape* s1 = shapeOf(*body1, point.m_index1);
            // The lower address goes first, so the two orders in which Bullet can name the bodies
            // lead to one entry.
            const PairKey key = s0 < s1 ? PairKey{s0, s1} : PairKey{s1, s0};
            const std::int32_t found = in.currentIndex.Find(key);
            KeyedPair* entry = found >= 0 ? &current[static_cast<std::size_t>(found)] : nullptr;
            if (entry == nullptr)
            {
                // Keep the order the pair was first reported in.
                const std::int32_t previous = in.touchingIndex.Find(key);
                // Bullet may name the bodies the other way round than in the step when they first
                // met. The entry then follows the earlier order, so found, persists and lost
                // reports name the same side first. The body records are swapped along with the
                // shapes.
                const bool swap = previous >= 0 && in.touching[static_cast<std::size_t>(previous)].pair.shapes[0] == s1;
                // Each side's shape belongs to its body's actor.
                Pair pair;
                pair.shapes[0] = swap ? s1 : s0;
                pair.shapes[1] = swap ? s0 : s1;
                pair.actors[0] = swap ? body1->actor : body0->actor;
                pair.actors[1] = swap ? body0->actor : body1->actor;
                entry = swap ? &add(key, std::move(pair), body1, body0) : &add(key, std::move(pair), body0, body1);
            }
            // Points are only ever handed out with the pairs that ask.
            if (entry->refused || (entry->pair.pairFlags & kPairNotifyContactPoints) == 0)
                continue;
            // Taken per point, because the entry's order may differ from this manifold's. The
            // normal is then negated, so it keeps pointing from the second shape of the pair to
            // the first.
            const bool reversed = entry->pair.shapes[0] != s0;
            ContactPoint contact;
            contact.position = FromBullet(point.getPositionWorldOnB());
            contact.normal = FromBullet(reversed ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
            contact.separation = point.getDistance();
            contact.impulse = point.getAppliedImpulse();
            entry->pair.points.push_back(contact);
        }
    }

    // Trigger pairs from the query world.
    if (in.triggerShapes > 0)
        for (RigidActor* actor : m_Actors)
            for (const auto& shape : actor->m_Shapes)
            {
                // A trigger that has left the query world has no box there to test against, so it
                // is skipped.
                if ((shape->getFlags() & kShapeTrigger) == 0 || !shape->m_Internal->inWorld)
                    continue;
                // Placed inside the loop so that it runs when a trigger is really tested. After
                // the first trigger the list is empty and the call returns at once.
                SyncQueryPoses();
                TriggerTouchCallback callback;
                callback.self = &shape->m_Internal->object;
                in.world.contactTest(&shape->m_Internal->object, callback);
                for (Shape* other : callback.found)
                {
                    RigidActor* otherActor = other->getActor();
                    // Triggers see simulation shapes and not each other. As with contacts, one of
                    // the two must be simulated and one must be moving; a pair at rest is kept by
                    // the loop over touching.
                    if ((other->getFlags() & kShapeTrigger) != 0 || (other->getFlags() & kShapeSimulation) == 0 ||
                        !MayPair(actor, otherActor) || (!IsMoving(actor) && !IsMoving(otherActor)))
                        continue;
                    // Not sorted by address: the trigger stands first, and this fixes who is named
                    // as trigger in the report.
                    const PairKey key{shape.get(), other};
                    const std::int32_t found = in.currentIndex.Find(key);
                    if (found >= 0 && !current[static_cast<std::size_t>(found)].refused)
                        continue;
                    Pair pair;
                    pair.trigger = true;
                    pair.shapes[0] = shape.get();
                    pair.shapes[1] = other;
                    pair.actors[0] = actor;
                    pair.actors[1] = otherActor;
                    if (found < 0)
                        add(key, std::move(pair));
                    else
                    {
                        KeyedPair& entry = current[static_cast<std::size_t>(found)];
                        // The entry is replaced where it stands, so the index still points to it,
                        // and the shader is asked again for the new pair.
                        entry.pair = std::move(pair);
                        entry.refused = !keep(*entry.pair.shapes[0], *entry.pair.shapes[1], entry.pair.pairFlags);
                    }
                }
            }

    std::vector<TriggerPair> triggers;
    std::vector<std::pair<ContactPairHeader, ContactPair>> contacts;
    auto report = [&](const Pair& pair, std::uint32_t event, std::uint8_t flags, std::uint8_t actorFlags) {
        // An event goes out if the filter shader asked for it in the pair's flags; for the rest
        // the pair is tracked in silence.
        if ((pair.pairFlags & event) == 0)
            return;
        if (pair.trigger)
        {
            // Triggers tell of entering and leaving. That a touch goes on is not passed on,
            // whatever the flags ask for.
            if (event != kPairNotifyTouchPersists)
                triggers.push_back({pair.shapes[0], pair.actors[0], pair.shapes[1], pair.actors[1], event, flags});
            return;
        }
        ContactPairHeader header;
        header.actors[0] = pair.actors[0];
        header.actors[1] = pair.actors[1];
        header.flags = actorFlags;
        ContactPair contact;
        contact.shapes[0] = pair.shapes[0];
        contact.shapes[1] = pair.shapes[1];
        contact.events = event;
        contact.flags = flags;
        // A lost touch has no points to show. For the other events they are added when the shader
        // asked for them.
        if (event != kPairNotifyTouchLost && (pair.pairFlags & kPairNotifyContactPoints) != 0)
        {
            contact.points = pair.points;
            contact.hasImpulses = true;
        }
        contacts.emplace_back(header, std::move(contact));
    };

    // The touching pairs go in key order, then the new ones in key order.
    std::vector<KeyedPair>& next = in.next;
    next.clear();
    for (KeyedPair& entry : in.touching)
    {
        const std::int32_t index = in.currentIndex.Find(entry.key);
        KeyedPair* found = index >= 0 ? &current[static_cast<std::size_t>(index)] : nullptr;
        // A pair the shader refuses is treated as not found, so a touch ends when a filter change
        // forbids it, even if the shapes still overlap.
        if (found != nullptr && found->refused)
            found = nullptr;
        const Pair& pair = entry.pair;
        if (pair.removed != 0 || pair.removedActors != 0)
        {
            // Gone from the scene: lost, whatever the step found at the
            // same addresses is a new pair.
            report(pair, kPairNotifyTouchLost, pair.removed, pair.removedActors);
            continue;
        }
        if (found != nullptr)
        {
            // The report uses the flags and points of this fetch, while the entry carried on is
            // the old one. A later lost report therefore goes by the flags from when the touch
            // began.
            report(found->pair, kPairNotifyTouchPersists, 0, 0);
            found->matched = true;
            next.push_back(std::move(entry));
            continue;
        }
        // Pairs at rest were skipped when the contacts were gathered, so their absence from
        // current says nothing about the touch.
        if (!IsMoving(pair.actors[0]) && !IsMoving(pair.actors[1]))
        {
            // Resting pairs stay touching without reports.
            next.push_back(std::move(entry));
            continue;
        }
        report(pair, kPairNotifyTouchLost, 0, 0);
    }
    std::vector<std::uint32_t>& fresh = in.fresh;
    fresh.clear();
    for (std::size_t i = 0; i < current.size(); ++i)
        if (!current[i].matched && !current[i].refused)
            fresh.push_back(static_cast<std::uint32_t>(i));
    std::sort(fresh.begin(), fresh.end(),
              [&](std::uint32_t a, std::uint32_t b) { return current[a].key < current[b].key; });
    // Marks the border between two sorted runs: the kept pairs, still in the order of touching,
    // and the new ones sorted above.
    const std::size_t kept = next.size();
    for (std::uint32_t i : fresh)
    {
        KeyedPair& entry = current[i];
        report(entry.pair, kPairNotifyTouchFound, 0, 0);
        // The points were copied into the report already. Stored pairs do not need them, and
        // keeping them would hold on to memory.
        entry.pair.points.clear();
        next.push_back(std::move(entry));
    }
    // With A and C kept and B new, next holds A, C, B, and the merge makes it A, B, C. The next
    // fetch relies on this order for its reports.
    std::inplace_merge(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(kept), next.end(),
                       SceneInternal::KeyLess);
    // Swapping hands the old list's memory to the scratch vector, so later fetches seldom
    // allocate.
    in.touching.swap(next);
    next.clear();
    current.clear();

    for (const SceneInternal::ScriptedContact& scripted : in.scriptedContacts)
        for (const ContactPair& pair : scripted.pairs)
            contacts.emplace_back(scripted.header, pair);
    in.scriptedContacts.clear();
    triggers.insert(triggers.end(), in.scriptedTriggers.begin(), in.scriptedTriggers.end());
    in.scriptedTriggers.clear();

    // Checked after the state is updated and the scripted lists are emptied, so a callback set
    // later gets no reports from earlier steps.
    if (m_EventCallback == nullptr)
        return;
    // The triggers go out in one call, before the contacts, which go out one pair at a time. Both
    // lists are local, and touching is finished by now, so a callback that removes an actor just
    // marks pairs for the next fetch.
    if (!triggers.empty())
        m_EventCallback->onTrigger(triggers.data(), static_cast<std::uint32_t>(triggers.size()));
    for (const auto& [header, pair] : contacts)
        m_EventCallback->onContact(header, &pair, 1);
}

// ---- Tasks

void TaskManager::submit(BaseTask& task)
{
    // The dispatcher takes over running and releasing the task. Without one both happen here on
    // the caller's thread, so the work is done when submit returns.
    if (m_Dispatcher != nullptr)
    {
        m_Dispatcher->submitTask(task);
        return;
    }
    task.run();
    task.release();
}

// The task starts with one reference, held by the caller; dropping it sends the task off. The
// continuation gets one more, so it waits for this task. If B follows A, B goes from 1 to 2, the
// caller's release brings it to 1, and the end of A brings it to 0 and starts it.
void LightCpuTask::setContinuation(TaskManager& manager, BaseTask* continuation)
{
    m_Manager = &manager;
    m_Continuation = continuation;
    m_References.store(1, std::memory_order_relaxed);
    if (continuation != nullptr)
        continuation->addReference();
}

void LightCpuTask::addReference()
{
    m_References.fetch_add(1, std::memory_order_acq_rel);
}

void LightCpuTask::removeReference()
{
    // fetch_sub returns the value before the subtraction, so 1 means this call dropped the last
    // reference. Exactly one thread sees it, and that thread starts the task.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (m_Manager != nullptr)
        m_Manager->submit(*this);
    else
    {
        run();
        release();
    }
}

void LightCpuTask::release()
{
    // The member is cleared before the reference is dropped, because the continuation may start at
    // once and set this task up again.
    BaseTask* continuation = m_Continuation;
    m_Continuation = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
}

int LightCpuTask::getReference() const
{
    return m_References.load(std::memory_order_acquire);
}

namespace
{
// Bullet's broad phase walks the ray; each candidate is tested exactly here
// and never handed to Bullet's narrow phase.
struct KitRayCallback final : btCollisionWorld::RayResultCallback
{
    Vec3 origin, direction;
    float length = 0.0f;
    FilterData filterData;
    std::uint32_t queryFlags = 0;
    QueryFilterCallback* filter = nullptr;
    RaycastBuffer* buffer = nullptr;
    std::vector<RaycastHit>* touches = nullptr;

    // Bullet asks this for each object whose box the ray meets, and the whole test is done here.
    // The answer is false in all cases, so the ray is not shortened and objects behind a blocking
    // hit are visited too; raycast sorts those out afterwards.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The objects in the query world are those of kit shapes, whose constructor sets this
        // pointer.
        auto* shape = static_cast<Shape*>(object->getUserPointer());
        const RigidActor& actor = *shape->getActor();
        if ((shape->getFlags() & kShapeSceneQuery) == 0)
            return false;
        const std::uint32_t typeBit = actor.getType() == kActorRigidStatic ? kQueryStatic : kQueryDynamic;
        if ((queryFlags & typeBit) == 0)
            return false;
        // Without a filter a hit blocks. The pre-filter can change that before the exact test,
        // which is spared for shapes it rules out.
        QueryHitType type = kQueryBlock;
        if ((queryFlags & kQueryPreFilter) != 0 && filter != nullptr)
            type = filter->preFilter(filterData, *shape, actor);
        if (type == kQueryNone)
            return false;
        const Pose pose = shape->getGlobalPose();
        const Quat inverse = Conjugate(pose.q);
        // The ray is carried into the shape's space. Rotation and translation keep lengths, so the
        // distance found there holds in the world as well.
        const Vec3 localOrigin = Rotate(inverse, Sub(origin, pose.p));
        const Vec3 localDirection = Rotate(inverse, direction);
        float t;
        Vec3 n;
        RayFace face;
        if (!RayGeometry(shape->getGeometry(), localOrigin, localDirection, length, t, n, &face))
            return false;
        RaycastHit hit;
        hit.faceIndex = face.faceIndex;
        hit.u = face.u;
        hit.v = face.v;
        hit.shape = shape;
        hit.actor = shape->getActor();
        hit.distance = t;
        hit.position = Add(origin, Scale(direction, t));
        hit.normal = Rotate(pose.q, n);
        // The post-filter sees the finished hit and has the last word: it can turn a block into a
        // touch or drop the hit.
        if ((queryFlags & kQueryPostFilter) != 0 && filter != nullptr)
            type = filter->postFilter(filterData, hit);
        auto* self = const_cast<KitRayCallback*>(this);
        if (type == kQueryBlock)
        {
            // Objects come in the order of the tree and not by distance, so the nearest blocking
            // hit is kept by comparison.
            if (!buffer->hasBlock || t < buffer->block.distance)
            {
                buffer->block = hit;
                buffer->hasBlock = true;
            }
        }
        else if (type == kQueryTouch)
            self->touches->push_back(hit);
        return false;
    }

    // The base class demands this function. needsCollision refuses each object, so Bullet has no
    // result to hand in.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return 1.0f; }
};
} // namespace

// Returns whether something blocked the ray; touches are handed over through the buffer. The
// direction must be of unit length. The buffer is reset first, so a refused call leaves no old hit
// behind.
bool Scene::raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastBuffer& buffer,
                    const FilterData& filterData, std::uint32_t queryFlags, QueryFilterCallback* filter)
{
    buffer.hasBlock = false;
    buffer.nbTouches = 0;
    buffer.block = RaycastHit{};
    if (!(distance > 0.0f) || m_Actors.empty())
        return false;
    SyncQueryPoses();
    // Bullet walks a finite segment: stop it where it leaves the scene's box.
    btVector3 worldMin, worldMax;
    m_Internal->broadphase.getBroadphaseAabb(worldMin, worldMax);
    const btVector3 o(origin.x, origin.y, origin.z);
    // From the origin to the centre of the box plus the box's diagonal reaches past each corner.
    // For a box from -10 to 10 on each axis and an origin at x = 100 this is 100 + 34.6 + 1 =
    // 135.6. An infinite distance is cut to that, so the end point stays finite.
    const float reach = (worldMax - worldMin).length() + (o - (worldMin + worldMax) * 0.5f).length() + 1.0f;
    KitRayCallback callback;
    callback.origin = origin;
    callback.direction = unitDirection;
    callback.length = std::min(distance, reach);
    callback.filterData = filterData;
    callback.queryFlags = queryFlags;
    callback.filter = filter;
    callback.buffer = &buffer;
    callback.touches = &m_Internal->touches;
    m_Internal->touches.clear();
    const btVector3 to = o + btVector3(unitDirection.x, unitDirection.y, unitDirection.z) * callback.length;
    m_Internal->world.rayTest(o, to, callback);

    // Touches behind the blocking hit are not reported.
    std::uint32_t count = 0;
    for (const RaycastHit& hit : m_Internal->touches)
    {
        // A touch at the same distance as the block is still reported. The touches are not sorted
        // by distance.
        if (buffer.hasBlock && hit.distance > buffer.block.distance)
            continue;
        if (buffer.m_Capacity == 0)
            break;
        // The buffer is filled and handed over in batches. With room for 2 and 5 touches,
        // processTouches is called with 2, 2 and 1; a false from a full batch ends the delivery
        // early.
        buffer.m_Touches[count++] = hit;
        if (count == buffer.m_Capacity)
        {
            buffer.nbTouches = count;
            if (!buffer.processTouches(buffer.m_Touches, count))
                return buffer.hasBlock;
            count = 0;
        }
    }
    buffer.nbTouches = count;
    if (count > 0)
        buffer.processTouches(buffer.m_Touches, count);
    return buffer.hasBlock;
}

namespace
{
struct KitOverlapCallback final : btBroadphaseAabbCallback
{
    FilterData filterData;
    std::uint32_t queryFlags = 0;
    QueryFilterCallback* filter = nullptr;
    Shape** out = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;

    // Returns true in all cases, which tells Bullet to go on with the walk. Once the output is
    // full, further shapes are passed over but the filter is still asked about them.
    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* shape = static_cast<Shape*>(object->getUserPointer());
        const RigidActor& actor = *shape->getActor();
        if ((shape->getFlags() & kShapeSceneQuery) == 0)
            return true;
        const std::uint32_t typeBit = actor.getType() == kActorRigidStatic ? kQueryStatic : kQueryDynamic;
        if ((queryFlags & typeBit) == 0)
            return true;
        QueryHitType type = kQueryBlock;
        if ((queryFlags & kQueryPreFilter) != 0 && filter != nullptr)
            type = filter->preFilter(filterData, *shape, actor);
        // Blocking and touching count alike for an overlap; the filter can merely rule a shape
        // out.
        if (type != kQueryNone && count < capacity)
            out[count++] = shape;
        return true;
    }
};
} // namespace

// Compares boxes, not exact geometry, so a shape whose box reaches into the query is listed even
// if the shape itself does not. The result is the number of entries written to out and does not
// exceed capacity.
std::uint32_t Scene::overlapBox(const Bounds& box, Shape** out, std::uint32_t capacity, const FilterData& filterData,
                                std::uint32_t queryFlags, QueryFilterCallback* filter)
{
    SyncQueryPoses();
    KitOverlapCallback callback;
    callback.filterData = filterData;
    callback.queryFlags = queryFlags;
    callback.filter = filter;
    callback.out = out;
    callback.capacity = capacity;
    m_Internal->broadphase.aabbTest(btVector3(box.minimum.x, box.minimum.y, box.minimum.z),
                                    btVector3(box.maximum.x, box.maximum.y, box.maximum.z), callback);
    return callback.count;
}

// ---- Physics, foundation, backends

Physics::Physics(Foundation& foundation, const TolerancesScale& scale) : m_Foundation(&foundation), m_Scale(scale) {}

Physics::~Physics()
{
    // The order matters: cloths go before the fabrics they were made from, and scenes before
    // actors, because a scene's destructor still walks its actors to let them go. Materials come
    // last, as shapes point to them.
    m_Cloths.clear();
    m_Fabrics.clear();
    m_Scenes.clear();
    m_Actors.clear();
    m_Materials.clear();
}

void Physics::release()
{
    delete this;
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    // The scene is owned by the list. The constructor is not public, so the pointer is made with
    // new and not with make_unique.
    m_Scenes.push_back(std::unique_ptr<Scene>(new Scene(*this, desc)));
    return m_Scenes.back().get();
}

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    auto* actor = new RigidStatic(*this, pose);
    // An actor belongs to Physics from the start, in a scene or not, and lives until its release
    // or the end of Physics.
    m_Actors.emplace_back(actor);
    return actor;
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    auto* actor = new RigidDynamic(*this, pose);
    m_Actors.emplace_back(actor);
    return actor;
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    auto* material = new Material(*this);
    material->staticFriction = staticFriction;
    material->dynamicFriction = dynamicFriction;
    material->restitution = restitution;
    m_Materials.emplace_back(material);
    return material;
}

void Foundation::release()
{
    // The hooks are reset if they still use this foundation's allocator. Memory taken through them
    // must be back by now, so release Physics first.
    if (s_Allocator == m_Allocator)
    {
        btAlignedAllocSetCustomAligned(nullptr, nullptr);
        s_Allocator = nullptr;
    }
    delete this;
}

void Foundation::report(int code, const char* message, const char* file, int line)
{
    // The code is used as a bit: with an error level of 3, code 4 is dropped because 4 & 3 is 0.
    if ((static_cast<std::uint32_t>(code) & m_ErrorLevel) != 0)
        m_Errors->reportError(code, message, file, line);
}

Foundation* Backend::CreateFoundation(std::uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    // There can be one foundation at a time, because Bullet's allocation hooks are global. Both
    // refusals report through the callback passed in and return null.
    if (version != kVersion || s_Allocator != nullptr)
    {
        errors.reportError(4, "Foundation version mismatch or foundation already exists", __FILE__, __LINE__);
        return nullptr;
    }
    // Set before the hooks are installed, since an allocation through them follows this pointer at
    // once.
    s_Allocator = &allocator;
    btAlignedAllocSetCustomAligned(&KitAlignedAlloc, &KitAlignedFree);
    return new Foundation(allocator, errors);
}

Physics* Backend::CreatePhysics(Foundation& foundation, const TolerancesScale& scale)
{
    return new Physics(foundation, scale);
}

bool Backend::InitExtensions(Physics& physics)
{
    (void)physics;
    // Bullet needs no extra setup here, so this succeeds; FakeBackend overrides it to play through
    // a failure.
    return true;
}

Foundation* FakeBackend::CreateFoundation(std::uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    // The call is recorded before the outcome is decided, so failed attempts appear in the list
    // too.
    calls.emplace_back("CreateFoundation");
    // The number of failures still to come. With 2, the first two calls return null and the third
    // goes on to the real backend.
    if (failFoundation > 0)
    {
        --failFoundation;
        return nullptr;
    }
    return Backend::CreateFoundation(version, allocator, errors);
}

Physics* FakeBackend::CreatePhysics(Foundation& foundation, const TolerancesScale& scale)
{
    calls.emplace_back("CreatePhysics");
    // Counts down separately from the other calls, so a failure can be placed at a single stage of
    // the start-up.
    if (failPhysics > 0)
    {
        --failPhysics;
        return nullptr;
    }
    return Backend::CreatePhysics(foundation, scale);
}

bool FakeBackend::InitExtensions(Physics& physics)
{
    calls.emplace_back("InitExtensions");
    if (failExtensions > 0)
    {
        --failExtensions;
        return false;
    }
    return Backend::InitExtensions(physics);
}

void FakeBackend::CloseExtensions()
{
    calls.emplace_back("CloseExtensions");
}

Backend& GetBackend()
{
    return *s_Backend;
}

void SetBackend(Backend* backend)
{
    // The caller keeps ownership and must keep the backend alive until another one is set.
    s_Backend = backend != nullptr ? backend : &s_BulletBackend;
}
} // namespace PhysicsKit
