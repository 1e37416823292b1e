#pragma once
// Stand-in for the rigid-body physics kit: the foundation, the physics
// object, materials, scenes, static and dynamic actors, their shapes and the
// scene queries, in the shape the physics layer calls them. Bullet does the
// collision work (see README.md for how kit objects map onto it). Main
// thread only, like the engine's physics layer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PhysicsKit
{
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct Pose
{
    Quat q;
    Vec3 p;
};

struct Bounds
{
    Vec3 minimum, maximum;
};

struct SweepHit
{
    Vec3 position, normal;
    float distance = 0.0f;
    bool initialOverlap = false;
};

struct FilterData
{
    std::uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

enum GeometryType : int
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
};

class CollisionMeshData;

// Box: half extents; sphere: radius; capsule: radius and half height along
// x; triangle and convex meshes: the kit mesh (kept alive by the caller).
struct Geometry
{
    GeometryType type = kGeometryBox;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    float halfHeight = 0.0f;
    const CollisionMeshData* mesh = nullptr;
};

enum ShapeFlag : std::uint8_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8,
};

enum CombineMode : int
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};

class Physics;
class Scene;
class RigidActor;
class Shape;
class Cloth;
class ClothFabric;
struct ClothParticle;
struct ClothMeshDesc;

class Material
{
public:
    void release();
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    CombineMode frictionCombine = kCombineAverage;
    CombineMode restitutionCombine = kCombineAverage;
    bool frictionDisabled = false;

    // The value two materials in contact use under the combine mode of
    // higher precedence (average < min < multiply < max).
    static float Combine(float a, float b, CombineMode modeA, CombineMode modeB);

private:
    friend class Physics;
    explicit Material(Physics& owner) : m_Owner(&owner) {}
    Physics* m_Owner;
};

struct ShapeInternal;
struct ActorInternal;

class Shape
{
public:
    ~Shape();
    RigidActor* getActor() const { return m_Actor; }
    const Geometry& getGeometry() const { return m_Geometry; }
    void setGeometry(const Geometry& geometry);
    std::uint8_t getFlags() const { return m_Flags; }
    void setFlags(std::uint8_t flags);
    FilterData getSimulationFilterData() const { return m_SimulationFilter; }
    void setSimulationFilterData(const FilterData& data);
    FilterData getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const FilterData& data) { m_QueryFilter = data; }
    const Pose& getLocalPose() const { return m_LocalPose; }
    void setLocalPose(const Pose& pose);
    float getContactOffset() const { return m_ContactOffset; }
    void setContactOffset(float offset) { m_ContactOffset = offset; }
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset) { m_RestOffset = offset; }
    Material* getMaterial() const { return m_Material; }
    void setMaterial(Material* material) { m_Material = material; }
    Pose getGlobalPose() const;
    // The world box of the geometry at the given pose, its half size
    // multiplied by inflation.
    static Bounds ComputeWorldBounds(const Geometry& geometry, const Pose& pose, float inflation);
    // Whether a world point lies inside or on the shape.
    bool containsPoint(const Vec3& point) const;
    // Sweeps a sphere from centre along the unit direction for distance. A
    // sphere touching the shape at the start hits with initialOverlap set
    // and distance minus its penetration depth, when reportInitialOverlap
    // is set; otherwise it reports nothing.
    bool sweepSphere(const Vec3& centre, float radius, const Vec3& unitDirection, float distance,
                     SweepHit& hit, bool reportInitialOverlap) const;

    void* userData = nullptr;

private:
    friend class RigidActor;
    friend class Scene;
    Shape(RigidActor& actor, const Geometry& geometry, Material* material, std::uint8_t flags);
    void Rebuild();
    void SyncPose();

    RigidActor* m_Actor;
    Geometry m_Geometry;
    Material* m_Material;
    std::uint8_t m_Flags;
    FilterData m_SimulationFilter, m_QueryFilter;
    Pose m_LocalPose;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
    std::unique_ptr<ShapeInternal> m_Internal;
};

enum ActorType : int
{
    kActorRigidStatic = 1,
    kActorRigidDynamic = 2,
};

enum ActorFlag : std::uint32_t
{
    kActorDisableGravity = 2,
};

enum ForceMode : int
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};

enum RigidBodyFlag : std::uint32_t
{
    kRigidBodyKinematic = 1,
    kRigidBodyContinuous = 4,
};

class RigidActor
{
public:
    virtual ~RigidActor();
    ActorType getType() const { return m_Type; }
    Scene* getScene() const { return m_Scene; }
    const Pose& getGlobalPose() const { return m_Pose; }
    void setGlobalPose(const Pose& pose, bool wake = true);
    Shape* createShape(const Geometry& geometry, Material* material, std::uint8_t flags);
    // Removes and destroys the shape.
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    const std::vector<std::unique_ptr<Shape>>& getShapes() const { return m_Shapes; }
    std::size_t getNbShapes() const { return m_Shapes.size(); }
    // Removes the actor from its scene and destroys it with its shapes.
    void release();
    std::uint32_t getActorFlags() const { return m_ActorFlags; }
    void setActorFlag(ActorFlag flag, bool value)
    {
        m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~static_cast<std::uint32_t>(flag));
    }

    void* userData = nullptr;

protected:
    RigidActor(Physics& physics, ActorType type, const Pose& pose);
    virtual void wakeUpIfDynamic() {}
    // Reports an error naming the call when finite is false.
    bool RefusedAsNotFinite(bool finite, const char* call) const;

private:
    friend class Scene;
    friend class Shape;
    Physics* m_Physics;
    ActorType m_Type;
    Pose m_Pose;
    Scene* m_Scene = nullptr;
    std::uint32_t m_ActorFlags = 0;
    std::vector<std::unique_ptr<Shape>> m_Shapes;
    // The actor's simulation body, rebuilt at the next step once marked.
    std::unique_ptr<ActorInternal> m_Internal;
    bool m_SimulationDirty = true;
    // The simulation body holds m_Pose already: the last step or fetch
    // put it there and nothing has moved the actor since.
    bool m_PoseInBody = false;
};

class RigidStatic final : public RigidActor
{
private:
    friend class Physics;
    RigidStatic(Physics& physics, const Pose& pose) : RigidActor(physics, kActorRigidStatic, pose) {}
};

class RigidDynamic final : public RigidActor
{
public:
    Vec3 getLinearVelocity() const { return m_LinearVelocity; }
    void setLinearVelocity(const Vec3& v, bool wake = true);
    Vec3 getAngularVelocity() const { return m_AngularVelocity; }
    void setAngularVelocity(const Vec3& v, bool wake = true);
    float getLinearDamping() const { return m_LinearDamping; }
    // Setters refuse what is not a finite number with an error report.
    void setLinearDamping(float d);
    float getAngularDamping() const { return m_AngularDamping; }
    void setAngularDamping(float d);
    float getMass() const { return m_Mass; }
    void setMass(float mass);
    Vec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    const Pose& getCMassLocalPose() const { return m_CenterOfMass; }
    void setCMassLocalPose(const Pose& pose);
    // Mass, centre of mass and inertia from the simulation shapes at the
    // given density (a body without such shapes keeps mass 1 at its origin).
    void updateMassAndInertia(float density);
    std::uint32_t getRigidBodyFlags() const { return m_Flags; }
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    void setKinematicTarget(const Pose& target);
    bool getKinematicTarget(Pose& target) const;
    bool isSleeping() const { return m_Sleeping; }
    void wakeUp();
    void putToSleep();
    float getSleepThreshold() const { return m_SleepThreshold; }
    void setSleepThreshold(float threshold) { m_SleepThreshold = threshold; }
    // Impulses and velocity changes act at once; forces and accelerations
    // wait for the next step (getPendingForce).
    void addForce(const Vec3& value, ForceMode mode, bool wake = true);
    Vec3 getPendingForce() const { return m_PendingForce; }
    void setSolverIterationCounts(std::uint32_t position, std::uint32_t velocity);
    std::uint32_t getPositionIterations() const { return m_PositionIterations; }
    std::uint32_t getVelocityIterations() const { return m_VelocityIterations; }

private:
    friend class Physics;
    friend class Scene;
    RigidDynamic(Physics& physics, const Pose& pose) : RigidActor(physics, kActorRigidDynamic, pose) {}
    void wakeUpIfDynamic() override;

    Vec3 m_LinearVelocity, m_AngularVelocity, m_PendingForce;
    float m_LinearDamping = 0.0f, m_AngularDamping = 0.05f;
    float m_Mass = 1.0f;
    Vec3 m_Inertia{1.0f, 1.0f, 1.0f};
    Pose m_CenterOfMass;
    std::uint32_t m_Flags = 0;
    Pose m_KinematicTarget;
    bool m_HasKinematicTarget = false;
    bool m_Sleeping = true;
    float m_SleepThreshold = 0.005f;
    std::uint32_t m_PositionIterations = 4, m_VelocityIterations = 1;
};

// Query hits.
struct RaycastHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    Vec3 position, normal;
    float distance = 3.4028235e38f;
    int faceIndex = -1;
    float u = 0.0f, v = 0.0f;
};

enum QueryHitType : int
{
    kQueryNone = 0,
    kQueryTouch = 1,
    kQueryBlock = 2,
};

enum QueryFlag : std::uint32_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryPreFilter = 4,
    kQueryPostFilter = 8,
};

class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType preFilter(const FilterData& queryData, const Shape& shape, const RigidActor& actor) = 0;
    virtual QueryHitType postFilter(const FilterData& queryData, const RaycastHit& hit) = 0;
};

// Touching hits are written into the caller's buffer; processTouches runs
// whenever it is full and once at the end, and answers whether to go on.
class RaycastBuffer
{
public:
    RaycastBuffer(RaycastHit* touches, std::uint32_t capacity) : m_Touches(touches), m_Capacity(capacity) {}
    virtual ~RaycastBuffer() = default;
    virtual bool processTouches(const RaycastHit* touches, std::uint32_t count)
    {
        (void)touches;
        (void)count;
        return true;
    }
    RaycastHit block;
    bool hasBlock = false;
    std::uint32_t nbTouches = 0;

private:
    friend class Scene;
    RaycastHit* m_Touches;
    std::uint32_t m_Capacity;
};

// ---- Simulation events

// Pair flags a filter shader answers for a kept pair.
enum PairFlag : std::uint32_t
{
    kPairSolveContact = 1,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyContactPoints = 0x200,
    kPairDetectDiscreteContact = 0x400,
};

// Bits of a contact pair's or trigger pair's flags: the shape on that side
// was removed from the scene before the report.
enum RemovedFlag : std::uint8_t
{
    kRemovedShape0 = 1,
    kRemovedShape1 = 2,
};

// Bits of a pair header's flags: the actor on that side was removed.
enum RemovedActorFlag : std::uint8_t
{
    kRemovedActor0 = 1,
    kRemovedActor1 = 2,
};

// The shape attribute filter shaders see for trigger shapes.
constexpr std::uint32_t kFilterTriggerAttribute = 0x20;

// Answers 2 to drop the pair, 0 to keep it with the pair flags written.
using SimulationFilterShader = std::uint32_t (*)(std::uint32_t attributes0, const FilterData& data0,
                                                 std::uint32_t attributes1, const FilterData& data1,
                                                 std::uint32_t& pairFlags);

// One point of a contact pair. The normal points from shape 1 to shape 0;
// a negative separation is a penetration.
struct ContactPoint
{
    Vec3 position;
    float separation = 0.0f;
    Vec3 normal;
    float impulse = 0.0f;
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    // The points of the pair in the step, patch by patch.
    std::vector<ContactPoint> points;
    bool hasImpulses = false;
    // kPairNotifyTouchFound, ...Persists, ...Lost.
    std::uint32_t events = 0;
    std::uint8_t flags = 0;
};

struct ContactPairHeader
{
    RigidActor* actors[2] = {nullptr, nullptr};
    std::uint8_t flags = 0;
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    RigidActor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    RigidActor* otherActor = nullptr;
    // kPairNotifyTouchFound or kPairNotifyTouchLost.
    std::uint32_t status = 0;
    std::uint8_t flags = 0;
};

// Receives what a step found, from inside the blocking fetch.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void onConstraintBreak(void* const* constraints, std::uint32_t count) = 0;
    virtual void onWake(RigidActor* const* actors, std::uint32_t count) = 0;
    virtual void onSleep(RigidActor* const* actors, std::uint32_t count) = 0;
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, std::uint32_t count) = 0;
    virtual void onTrigger(const TriggerPair* pairs, std::uint32_t count) = 0;
};

struct SimulationStatistics
{
    std::uint32_t nbStaticBodies = 0;
    std::uint32_t nbDynamicBodies = 0; // dynamic and not kinematic
    std::uint32_t nbKinematicBodies = 0;
};

// ---- Tasks

// A unit of work a dispatcher runs. Reference-counted tasks start when their
// count falls to zero.
class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() {}
    virtual void addReference() {}
    virtual void removeReference() {}
};

// Where the scene's tasks run; the engine passes one over its job queue.
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void submitTask(BaseTask& task) = 0;
    virtual std::uint32_t getWorkerCount() const = 0;
};

// Hands tasks to the scene's dispatcher, or runs them at once without one.
class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    void submit(BaseTask& task);
    CpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }

private:
    CpuDispatcher* m_Dispatcher;
};

// A task that runs once the references taken on it are all removed, then
// releases itself into its continuation. The task is the runner's until
// release returns: setContinuation may start it again only after that.
class LightCpuTask : public BaseTask
{
public:
    // Count 1, the continuation (may be null) holds one more reference.
    void setContinuation(TaskManager& manager, BaseTask* continuation);
    void addReference() override;
    void removeReference() override;
    void release() override;
    int getReference() const;

private:
    TaskManager* m_Manager = nullptr;
    BaseTask* m_Continuation = nullptr;
    std::atomic<int> m_References{0};
};

struct SceneDesc
{
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    float bounceThreshold = 2.0f;
    std::uint32_t flags = 4;
    SimulationFilterShader filterShader = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
};

struct SceneInternal;

class Scene
{
public:
    ~Scene();
    void release();
    void addActor(RigidActor& actor);
    void removeActor(RigidActor& actor);
    void addActor(Cloth& cloth);
    void removeActor(Cloth& cloth);
    // Counts the actors whose type bit (1 static, 2 dynamic, 32 cloth) is
    // in flags.
    std::size_t getNbActors(std::uint32_t typeFlags) const;
    const std::vector<Cloth*>& getCloths() const { return m_Cloths; }
    Vec3 getGravity() const { return m_Gravity; }
    void setGravity(const Vec3& gravity) { m_Gravity = gravity; }
    float getBounceThreshold() const { return m_BounceThreshold; }
    void setBounceThreshold(float t) { m_BounceThreshold = t; }
    std::uint32_t getFlags() const { return m_Flags; }
    // Advances the simulation by one step of elapsedTime as a task of the
    // scene's dispatcher; the completion task loses the reference the step
    // takes on it when the step has run. The results reach the actors at
    // fetchResults. Nothing may touch the scene in between.
    void simulate(float elapsedTime, BaseTask* completionTask = nullptr, void* scratch = nullptr,
                  std::uint32_t scratchSize = 0, bool controlSimulation = true);
    // Writes the step's poses, velocities and sleep states back to the
    // dynamic actors, then reports the step's contact and trigger pairs to
    // the event callback. True when a step's results were fetched.
    bool fetchResults(bool block);
    bool checkResults(bool block) const;
    void getSimulationStatistics(SimulationStatistics& out) const;
    void setSimulationEventCallback(SimulationEventCallback* callback) { m_EventCallback = callback; }
    SimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    TaskManager& getTaskManager() { return m_TaskManager; }
    // Reports the next fetch delivers after the step's own, as given (for
    // tests that need contact streams or removal flags the step cannot
    // produce on demand).
    void queueScriptedContactReport(const ContactPairHeader& header, std::vector<ContactPair> pairs);
    void queueScriptedTriggerPair(const TriggerPair& pair);

    // Casts a ray of unit direction up to distance. Shapes the ray starts
    // inside hit at distance 0. Returns whether a blocking hit was found.
    bool raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastBuffer& buffer,
                 const FilterData& filterData, std::uint32_t queryFlags, QueryFilterCallback* filter);
    // Box overlap: the shapes whose world boxes meet the box. The pre-filter
    // sees every candidate that passes the query flags; those it answers
    // with touch or block are written to out, at most capacity of them.
    // Returns the number written.
    std::uint32_t overlapBox(const Bounds& box, Shape** out, std::uint32_t capacity, const FilterData& filterData,
                             std::uint32_t queryFlags, QueryFilterCallback* filter);
private:
    friend class Physics;
    friend class Shape;
    friend class RigidActor;
    Scene(Physics& physics, const SceneDesc& desc);
    Physics* m_Physics;
    Vec3 m_Gravity;
    float m_BounceThreshold;
    std::uint32_t m_Flags;
    SimulationFilterShader m_FilterShader;
    TaskManager m_TaskManager;
    SimulationEventCallback* m_EventCallback = nullptr;
    std::vector<RigidActor*> m_Actors;
    std::vector<Cloth*> m_Cloths;
    std::unique_ptr<SceneInternal> m_Internal;
    void ReportPairs();
    // Asks for the lines of the actors after index that a pass over every
    // actor reads next.
    static void PrefetchActorsAhead(const std::vector<RigidActor*>& actors, std::size_t index);
    // Brings the query world's copies of the shapes that fetches moved up
    // to date; every query runs it first.
    void SyncQueryPoses();
};

struct TolerancesScale
{
    float length = 1.0f, mass = 1000.0f, speed = 10.0f;
};

// The byte streams cooking writes to and mesh creation reads from.
class OutputStream
{
public:
    virtual std::uint32_t write(const void* source, std::uint32_t count) = 0;

protected:
    ~OutputStream() = default;
};

class InputStream
{
public:
    virtual std::uint32_t read(void* destination, std::uint32_t count) = 0;

protected:
    ~InputStream() = default;
};

// ---- Collision meshes

enum MeshFlag : std::uint32_t
{
    kMeshFlipNormals = 1,
    kMesh16BitIndices = 2,
};

struct TriangleMeshDesc
{
    const void* points = nullptr;
    std::uint32_t pointCount = 0;
    std::uint32_t pointStride = 12;
    const void* triangles = nullptr;
    std::uint32_t triangleCount = 0;
    std::uint32_t triangleStride = 12;
    std::uint32_t flags = 0;
    float convexEdgeThreshold = 0.001f;
};

enum ConvexFlag : std::uint32_t
{
    kConvexComputeHull = 4,
};

struct ConvexMeshDesc
{
    const void* points = nullptr;
    std::uint32_t pointCount = 0;
    std::uint32_t pointStride = 12;
    std::uint32_t flags = 0;
    std::uint32_t vertexLimit = 256;
};

struct CookingParams
{
    std::uint32_t targetPlatform = 0;
};

// The mesh data both mesh kinds keep: vertices, triangles (three indices
// each, outward winding) and the index of the source triangle of each.
class CollisionMeshData
{
public:
    std::uint32_t getNbVertices() const { return static_cast<std::uint32_t>(m_Vertices.size()); }
    const Vec3* getVertices() const { return m_Vertices.data(); }
    std::uint32_t getNbTriangles() const { return static_cast<std::uint32_t>(m_Indices.size() / 3); }
    const std::uint32_t* getTriangles() const { return m_Indices.data(); }
    const std::uint32_t* getTrianglesRemap() const { return m_Remap.data(); }
    bool has16BitIndices() const { return m_16Bit; }

protected:
    friend class Physics;
    friend class Cooking;
    std::vector<Vec3> m_Vertices;
    std::vector<std::uint32_t> m_Indices;
    std::vector<std::uint32_t> m_Remap;
    bool m_16Bit = false;
};

class TriangleMesh final : public CollisionMeshData
{
public:
    void release();

private:
    friend class Physics;
    explicit TriangleMesh(Physics& owner) : m_Owner(&owner) {}
    Physics* m_Owner;
};

// A convex hull of at most 256 vertices, triangulated for queries.
class ConvexMesh final : public CollisionMeshData
{
public:
    static constexpr std::uint32_t kMaxVertices = 256;
    void release();

private:
    friend class Physics;
    explicit ConvexMesh(Physics& owner) : m_Owner(&owner) {}
    Physics* m_Owner;
};

// Writes meshes in the kit's cooked form: magic, version, kind, flags,
// vertices, triangles, source-triangle indices. Readers refuse any other
// magic, version, kind or count that the bytes cannot hold.
class Cooking
{
public:
    static constexpr std::uint32_t kMagic = 0x4D43564Fu; // "OVCM"
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kKindTriangles = 1;
    static constexpr std::uint32_t kKindConvex = 2;

    explicit Cooking(const CookingParams& params) : m_Params(params) {}
    void release();
    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }
    // Drops degenerate triangles (two equal corners); fails for indices
    // past the points or an empty result.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
    // Fails when the hull is flat or needs more vertices than the limit
    // (at most 256).
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;

private:
    CookingParams m_Params;
};

Cooking* CreateCooking(const CookingParams& params);

class Foundation;

class Physics
{
public:
    ~Physics();
    void release();
    Scene* createScene(const SceneDesc& desc);
    RigidStatic* createRigidStatic(const Pose& pose);
    RigidDynamic* createRigidDynamic(const Pose& pose);
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    // Materials in creation order; the first serves as the default.
    std::size_t getNbMaterials() const { return m_Materials.size(); }
    Material* getMaterial(std::size_t index) const { return m_Materials[index].get(); }
    const TolerancesScale& getTolerancesScale() const { return m_Scale; }
    // Null when the stream does not hold a cooked mesh of that kind.
    TriangleMesh* createTriangleMesh(InputStream& stream);
    ConvexMesh* createConvexMesh(InputStream& stream);
    std::size_t getNbTriangleMeshes() const { return m_TriangleMeshes.size(); }
    std::size_t getNbConvexMeshes() const { return m_ConvexMeshes.size(); }
    // A cloth of the fabric's particles at the pose, in no scene yet.
    Cloth* createCloth(const Pose& pose, ClothFabric& fabric, const ClothParticle* particles, std::uint32_t flags);
    std::size_t getNbCloths() const { return m_Cloths.size(); }
    std::size_t getNbClothFabrics() const { return m_Fabrics.size(); }

private:
    friend class Backend;
    friend class Cloth;
    friend class ClothFabric;
    friend class TriangleMesh;
    friend class ConvexMesh;
    friend class Material;
    friend class RigidActor;
    friend class Scene;
    Physics(Foundation& foundation, const TolerancesScale& scale);
    Foundation* m_Foundation;
    TolerancesScale m_Scale;
    std::vector<std::unique_ptr<Material>> m_Materials;
    std::vector<std::unique_ptr<Scene>> m_Scenes;
    std::vector<std::unique_ptr<RigidActor>> m_Actors;
    std::vector<std::unique_ptr<TriangleMesh>> m_TriangleMeshes;
    std::vector<std::unique_ptr<ConvexMesh>> m_ConvexMeshes;
    std::vector<std::unique_ptr<ClothFabric>> m_Fabrics;
    std::vector<std::unique_ptr<Cloth>> m_Cloths;
};

// What the engine gives the kit for its memory and its error reports.
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    virtual void* allocate(std::size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
};

class Foundation
{
public:
    void release();
    std::uint32_t getErrorLevel() const { return m_ErrorLevel; }
    void setErrorLevel(std::uint32_t mask) { m_ErrorLevel = mask; }
    // Forwards to the error callback when the code passes the level mask.
    void report(int code, const char* message, const char* file, int line);
    AllocatorCallback& getAllocator() const { return *m_Allocator; }

private:
    friend class Backend;
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(&allocator), m_Errors(&errors) {}
    AllocatorCallback* m_Allocator;
    ErrorCallback* m_Errors;
    std::uint32_t m_ErrorLevel = 0xFFFFFFFFu;
};

// Creates the kit's top objects. The Bullet backend makes them; the fake
// backend fails where failures were queued and records every call.
class Backend
{
public:
    virtual ~Backend() = default;
    virtual Foundation* CreateFoundation(std::uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
    virtual Physics* CreatePhysics(Foundation& foundation, const TolerancesScale& scale);
    virtual bool InitExtensions(Physics& physics);
    virtual void CloseExtensions() {}
    // The fabric cooker; null for a mesh without particles or with indices
    // past them.
    virtual ClothFabric* CreateClothFabric(Physics& physics, const ClothMeshDesc& mesh, const Vec3& gravity,
                                           bool useGeodesicTether);
    // Hears every call made on a cloth, as text.
    virtual void RecordClothCall(const std::string& call) { (void)call; }
};

class FakeBackend final : public Backend
{
public:
    Foundation* CreateFoundation(std::uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors) override;
    Physics* CreatePhysics(Foundation& foundation, const TolerancesScale& scale) override;
    bool InitExtensions(Physics& physics) override;
    void CloseExtensions() override;
    ClothFabric* CreateClothFabric(Physics& physics, const ClothMeshDesc& mesh, const Vec3& gravity,
                                   bool useGeodesicTether) override;
    void RecordClothCall(const std::string& call) override { calls.push_back(call); }

    // Queued failures, consumed in order by the next call of that kind.
    int failFoundation = 0, failPhysics = 0, failExtensions = 0, failFabric = 0;
    std::vector<std::string> calls;
};

// The backend start-up uses (the Bullet one unless replaced).
Backend& GetBackend();
void SetBackend(Backend* backend);

constexpr std::uint32_t kVersion = 0x03030100;
} // namespace PhysicsKit
