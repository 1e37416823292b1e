#pragma once
// PhysicsManager (class id 55, slot 9 of the global manager table): the 3D
// physics settings and the one kit scene every collider and rigid body lives
// in. InitializePhysics brings the kit up once per process (the class's
// start-up routine), CleanupPhysics takes it down (its shutdown routine).
// Every operation checks that the kit's physics object exists and otherwise
// does nothing or answers the neutral value. Main thread only.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class Collider;
class GameObject;
class Rigidbody;
class SkinnedRendererData;
struct MessageIdentifier;
struct Ray;

// The serialized physic material asset. No class is registered for it in
// this system, so references to it resolve to nothing; it names the type.
class PhysicMaterial : public NamedObject
{
public:
    static constexpr int kClassID = 134;
    static constexpr const char* kClassName = "PhysicMaterial";
    PhysicsKit::Material* GetKitMaterial() const { return m_KitMaterial; }

protected:
    explicit PhysicMaterial(MemoryLabel label) : NamedObject(label) {}
    PhysicsKit::Material* m_KitMaterial = nullptr;
};

// One hit of a 3D ray cast (48 bytes, the managed value's layout but for the
// collider, which the managed one holds as its wrapper).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    std::int32_t faceID = -1;
    float distance = 0.0f;
    Vector2f uv;
    Collider* collider = nullptr;
};

// A message about an object that waits for the next fixed step, which
// reports it once (the text, a space and the object's scene path) and
// empties the list. Linked at most once at a time.
struct DeferredPhysicsMessage
{
    ListElement<DeferredPhysicsMessage> node{this};
    const char* text = nullptr;
    Object* object = nullptr;
    bool isWarning = false;
};

// The pose an interpolated rigid body had before the last fixed step. Linked
// at the front of the manager's interpolation list while the body
// interpolates and is in the scene; teleported bodies skip one frame.
struct RigidbodyInterpolationRecord
{
    ListElement<RigidbodyInterpolationRecord> node{this};
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Rigidbody* body = nullptr;
    bool teleported = true;
};

// One contact point of a collision record; a collider is null when its
// shape was gone before the report.
struct CollisionContact
{
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    float separation = 0.0f;
};

// One contact pair of a fixed step, the argument of the collision messages.
// flipped tells which side receives it: 0 side A, 1 side B.
struct Collision
{
    static constexpr std::size_t kMaxContacts = 16;
    std::uint32_t events = 0;
    std::uint8_t flipped = 0;
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f impulse{0.0f, 0.0f, 0.0f};
    Vector3f unused{0.0f, 0.0f, 0.0f};
    Vector3f relativeVelocity{0.0f, 0.0f, 0.0f};
    dynamic_array<CollisionContact> contacts;
};

// The completion task of a simulation step: it only sets the done flag the
// main thread waits on. The flag is set once the task has let go of its
// continuation, its last touch of the task: the main thread prepares the
// task for the next step as soon as it sees the flag, so setting it in run
// let that step's continuation be written while a worker still released
// the last one.
class CompletionTask final : public PhysicsKit::LightCpuTask
{
public:
    void Prepare(PhysicsKit::TaskManager& manager)
    {
        m_Done.store(false, std::memory_order_release);
        setContinuation(manager, nullptr);
    }
    void run() override {}
    void release() override
    {
        LightCpuTask::release();
        m_Done.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "PhysicsStepCompletion"; }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Done{true};
};

class PhysicsManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55, "PhysicsManager", false)
    ORVAN_DECLARE_SERIALIZE(PhysicsManager)

public:
    static constexpr int kClassVersion = 2;
    static constexpr int kLayerCount = 32;

    void FinishLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    const Vector3f& GetGravity() const { return m_Gravity; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    int GetSolverVelocityIterations() const { return m_SolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    const dynamic_array<std::uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // True when the two layers do not collide; layers outside 0..31 log an
    // error and answer false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    void UpdateDefaultMaterial();
    // After a scene unload: rebuilds the kit scene when no actor is left.
    static void RecreateSceneIfEmpty();

    // The closest blocking hit; interaction 1 never reports triggers, 2
    // always, anything else follows m_QueriesHitTriggers.
    bool Raycast(const Ray& ray, RaycastHit& hit, int layerMask, int queryTriggerInteraction, float maxDistance);
    // Every hit along the ray in the kit's order (not sorted); valid until
    // the next call.
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int layerMask, int queryTriggerInteraction,
                                                float maxDistance);

    // The shapes whose world boxes meet the bounds, filtered as ray casts
    // filter them, at most maxShapes: the others in the kit's order, then
    // height fields in reverse order. For the batched segment casts.
    void CollectShapes(const PhysicsKit::Bounds& bounds, int layerMask, bool includeDynamic,
                       int queryTriggerInteraction, int maxShapes, dynamic_array<PhysicsKit::Shape*>& out);

    // Links the record at the front of the pending list (unlinking it first).
    void AddDeferredMessage(DeferredPhysicsMessage& message);
    // Reports every pending record once and empties the list; the fixed step
    // runs it at its start.
    void ReportDeferredMessages();
    std::size_t GetDeferredMessageCount() const;

    // The class ids derived from Collider (concrete only), collected at
    // construction when the kit is up.
    const dynamic_array<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

    // ---- The fixed step (player-loop hooks)

    // Puts the simulated poses of awake interpolated bodies back on their
    // transforms (no notification) before the frame's first fixed step.
    void SyncPosesBeforeFixedSteps();
    // One fixed step: deferred messages, simulation, write-back by depth,
    // contact and trigger messages. Skipped when no dynamic body exists.
    void FixedUpdate();
    // Smooths interpolated and extrapolated bodies between fixed steps.
    void Interpolate();
    // Interpolate's work for a time since the last fixed step and a step
    // length.
    void InterpolateBodies(float diff, float fixedStep);
    bool GetRigidbodiesRespondToTransformChange() const { return m_RigidbodiesRespondToTransformChange; }
    void StepCloth();
    void FinishClothStep();
    float GetSmoothedClothFrameTime() const { return m_SmoothedClothFrameTime; }

    static constexpr int kMaxDepth = 64;
    // Appends the node to the list of its hierarchy depth (63 at most).
    void SetRigidbodyDepth(int depth, ListElement<Rigidbody>& node);
    // Off while the step writes poses, so colliders and bodies do not take
    // those writes for teleports.
    void SetCollidersRespondToTransformChange(bool respond) { m_CollidersRespondToTransformChange = respond; }
    bool GetCollidersRespondToTransformChange() const { return m_CollidersRespondToTransformChange; }
    void AddInterpolationRecord(RigidbodyInterpolationRecord& record);
    const ListElement<Rigidbody>& GetDepthList(int depth) const { return m_DepthLists[depth]; }

    // Wheel vehicles: no component makes them, so the lists stay empty.
    void MarkVehicleDirty(int index);
    void ForgetColliderInWheelResults(Collider& collider);
    void UpdateVehicles(float stepLength);

    // ---- Contacts and triggers

    // Turns the recorded triggers, collisions and joint breaks of the step
    // into script messages; immediate destruction is refused meanwhile.
    void ProcessContacts();
    void EraseRemovedStays();
    void RekeyRigidbodyStays(Rigidbody& rigidbody);
    void ForgetRigidbodyStays(Rigidbody& rigidbody);
    void CopyColliderStaysToListening(Collider& collider);
    void ForgetColliderStays(Collider& collider);
    // Live entries of the stay map (listening or silent).
    std::size_t GetStayCount(bool listening) const;
    const std::vector<Collision>& GetRecordedCollisions() const { return m_Collisions; }

protected:
    explicit PhysicsManager(MemoryLabel label);
    ~PhysicsManager() override;

private:
    void ResetSettings();
    void ResizeLayerMatrix(std::size_t stored);

    Vector3f m_Gravity{0.0f, -9.81f, 0.0f};
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold = 2.0f;
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    std::int32_t m_SolverIterationCount = 6;
    std::int32_t m_SolverVelocityIterations = 1;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    dynamic_array<std::uint32_t> m_LayerCollisionMatrix;

    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    dynamic_array<int> m_ColliderClassIDs;
    bool m_InterpolationAvailable = false;
    dynamic_array<PhysicsKit::RaycastHit> m_TouchBuffer;
    dynamic_array<RaycastHit> m_RaycastAllResults;
    ListElement<DeferredPhysicsMessage> m_DeferredMessages;

    friend class PhysicsContactRecorder;
    void DetachLists();
    void ClearContactState();
    void ProcessTriggerEnterExit();
    void ProcessTriggerStays();
    void ProcessCollisions();

    ListElement<RigidbodyInterpolationRecord> m_InterpolationList;
    ListElement<Rigidbody> m_DepthLists[kMaxDepth];
    // The awake bodies of a write-back, in list order, with the depth list
    // of each; kept for capacity.
    struct WriteBackEntry
    {
        ListElement<Rigidbody>* node;
        int list;
    };
    dynamic_array<WriteBackEntry> m_WriteBackBodies{kMemPhysics};
    void WriteBackAwakeBodies();
    void WriteBackListsFrom(int list, ListElement<Rigidbody>* node);
    void WriteBackBody(Rigidbody& body);
    bool m_CollidersRespondToTransformChange = true;
    bool m_RigidbodiesRespondToTransformChange = true;
    float m_SmoothedClothFrameTime = 0.0f;
    CompletionTask m_CompletionTask;
    CompletionTask m_ClothCompletionTask;
    // The skinned renderers the cloth step deformed, uploaded by its clean-up.
    dynamic_array<SkinnedRendererData*> m_ClothDeformations{kMemPhysics};
    dynamic_array<std::uint32_t> m_DirtyVehicles;

    struct TriggerEvent
    {
        std::uint32_t status;
        Collider* trigger;
        Collider* other;
    };
    struct StayEntry
    {
        bool removed = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };
    using StayKey = std::pair<const PhysicsKit::Shape*, const PhysicsKit::Shape*>;
    struct StayMap
    {
        std::map<StayKey, StayEntry> entries;
        std::vector<StayKey> removals;
        bool MarkRemoved(const StayKey& key, StayEntry* taken = nullptr);
    };
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<Collision> m_Collisions;
    std::vector<int> m_BrokenJoints;
    StayMap m_ListeningStays;
    StayMap m_SilentStays;
    std::unique_ptr<PhysicsKit::SimulationEventCallback> m_Recorder;
};

std::unique_ptr<PhysicsKit::SimulationEventCallback> MakePhysicsContactRecorder(PhysicsManager& manager);

// Whether the game objects of a trigger pair include one with a trigger-stay
// listener (the trigger's, the other's, and the game objects of their
// attached rigid bodies).
bool TriggerPairListensForStay(const Collider& trigger, const Collider& other);
// Sends a trigger message to the trigger's game object, the other side's
// rigid body (or collider) game object, the other collider's own game object
// when it is a trigger reached through a body, and the trigger's body.
void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message);

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

// The kit objects of the process; null before start-up or when the kit
// failed to load.
PhysicsKit::Physics* GetPxPhysics();
PhysicsKit::Scene* GetPhysicsScene();
// The second scene cloths simulate in: made on first use with the
// manager's gravity, gone after a frame that ends with no cloth in it.
PhysicsKit::Scene* CreateClothScene();
PhysicsKit::Scene* GetClothScene();
void ReleaseClothScene();

void InitializePhysics();
void CleanupPhysics();
void CreatePhysicsScene(bool adaptiveForce);
void ReleasePhysicsScene();

// The contact filter: for each shape its attributes (0x20 trigger) and
// simulation filter data. Answers the filter flags (2 suppress, 0 keep) and
// writes the pair flags of a kept pair.
std::uint32_t PhysicsFilterShader(std::uint32_t attributesA, const PhysicsKit::FilterData& a,
                                  std::uint32_t attributesB, const PhysicsKit::FilterData& b,
                                  std::uint32_t& pairFlags);
// Whether the colliders named by words 1 and 3 of the two filter datas
// ignore each other.
bool FilterDataPairIgnored(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b);
// The pre-filter of the wheels' suspension ray casts: the query's filter
// data is the wheel's (words 1 and 3 its collider, the high half of word 2
// its vehicle's tag). Blocking for a shape of another vehicle that collides
// with the wheel; none for the wheel's own vehicle, triggers, shapes with
// detection off, ignored layers and ignored pairs.
PhysicsKit::QueryHitType VehicleRaycastPreFilter(const PhysicsKit::FilterData& query,
                                                 const PhysicsKit::FilterData& shape);

// The player-loop steps the kit start-up installs. They are empty here: the
// fixed-step simulation fills them, and the player loop calls them at its
// places (first fixed pass, every fixed pass, after the fixed loop, late in
// the frame).
struct PhysicsLoopHooks
{
    void (*poseSync)() = nullptr;
    void (*simulationStep)() = nullptr;
    void (*interpolation)() = nullptr;
    void (*clothStep)() = nullptr;
    void (*clothCleanup)() = nullptr;
};
PhysicsLoopHooks& GetPhysicsLoopHooks();

// Enters PhysicsManager and the collider classes into the class registration table.
void RegisterPhysicsClasses();
