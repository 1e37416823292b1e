#pragma once
// PhysicsManager (class id 55, slot 9 of the global manager table): the 3D
// physics settings and the one kit scene every collider and rigid body lives
// in. InitializePhysics brings the kit up once per process (the class's
// start-up routine), CleanupPhysics takes it down (its shutdown routine).
// Every operation checks that the kit's physics object exists and otherwise
// does nothing or answers the neutral value. Main thread only.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/IntrusiveListNode.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class Collider;
class GameObject;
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
    IntrusiveListNode<DeferredPhysicsMessage> node{this};
    const char* text = nullptr;
    Object* object = nullptr;
    bool isWarning = false;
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
    IntrusiveListNode<DeferredPhysicsMessage> m_DeferredMessages;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

// The kit objects of the process; null before start-up or when the kit
// failed to load.
PhysicsKit::Physics* GetPxPhysics();
PhysicsKit::Scene* GetPhysicsScene();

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
