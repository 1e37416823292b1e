/*
 * Brings the physics kit up and down with the process and runs the engine's contact filter,
 * overlap queries and ray casts on it. The kit's objects live in one file-wide state:
 * InitializePhysics fills it from the foundation up to the scene, and CleanupPhysics takes it down
 * in the opposite direction. The player loop reaches the manager through a table of hooks that
 * look the manager up at each call. Settings are read by Transfer and reach the running scene in
 * FinishLoad, which runs again after an emptied scene is replaced. The kit may fail to load, so
 * many functions return early without it.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterControllers.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshes.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StoredValueMender.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
constexpr const char* kSourceFile = "Runtime/Physics/PhysicsManager.cpp";
constexpr std::uint32_t kLogError = 1;
constexpr std::uint32_t kLogPlain = 4;
constexpr float kLargestFloat = 3.4028235e38f;

// The kit's memory, under the Physics label.
class NovodexAllocator final : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char* file, int line) override
    {
        return LabelledNew(size, kMemPhysics, 16, file, line);
    }
    void deallocate(void* pointer) override { LabelledFree(pointer, kMemPhysics); }
};

// The kit's reports: debug and performance warnings dropped, debug info as a
// plain line, everything else an error at the kit's file and line.
class ErrorStream final : public PhysicsKit::ErrorCallback
{
public:
    void reportError(int code, const char* message, const char* file, int line) override
    {
        if (code == 2 || code == 128)
            return;
        if (code == 1)
            ReportLogEntry(message, 0, "", 0, kLogPlain, 0);
        else
            ReportLogEntry(message, 0, file, line, kLogError, 0);
    }
};

// The process-wide kit objects. The allocator and the error stream are handed to the foundation,
// so they have to live at least as long as it does. A null pointer means the object is not up, and
// the functions below test for that.
struct PhysicsState
{
    NovodexAllocator allocator;
    ErrorStream errors;
    PhysicsKit::Foundation* foundation = nullptr;
    PhysicsKit::Physics* physics = nullptr;
    PhysicsKit::Scene* scene = nullptr;
    PhysicsKit::Scene* clothScene = nullptr;
    bool extensions = false;
    PhysicsKit::Material* defaultMaterial = nullptr;
    PhysicsKit::Material* frictionless = nullptr;
    PhysicsKit::Cooking* cooking = nullptr;
};

// Runs the kit's tasks as jobs of the engine's queue (at once without one).
class PhysxJobDispatcher final : public PhysicsKit::CpuDispatcher
{
public:
    // Without a queue the task has finished by the time this returns; with one it runs as a job
    // and nothing here waits for the fence.
    void submitTask(PhysicsKit::BaseTask& task) override
    {
        JobQueue* queue = GetJobQueue();
        if (queue == nullptr)
        {
            RunTask(&task);
            return;
        }
        JobFence fence;
        queue->ScheduleJob(fence, &RunTask, &task);
    }
    std::uint32_t getWorkerCount() const override { return GetJobQueueThreadCount(); }

private:
    // Takes void* to fit the job queue, so what is passed must be a BaseTask pointer. The release
    // comes last because the task may be gone after it.
    static void RunTask(void* data)
    {
        auto* task = static_cast<PhysicsKit::BaseTask*>(data);
        task->run();
        task->release();
    }
};

PhysicsState s_State;
// A second layer between the player loop and the manager: the loop's slots hold fixed functions
// that read this table at each call, so a step can be replaced or set to null without touching the
// loop.
PhysicsLoopHooks s_LoopHooks;
PhysxJobDispatcher s_Dispatcher;

void LogError(const char* message, int instanceID = 0)
{
    ReportLogEntry(message, 0, kSourceFile, 0, kLogError, instanceID);
}

void CallLoopStep(void (*step)())
{
    if (step != nullptr)
        step();
}

void PoseSyncHook() { CallLoopStep(s_LoopHooks.poseSync); }
void SimulationStepHook() { CallLoopStep(s_LoopHooks.simulationStep); }
void InterpolationHook() { CallLoopStep(s_LoopHooks.interpolation); }
void ClothHook()
{
    CallLoopStep(s_LoopHooks.clothStep);
    CallLoopStep(s_LoopHooks.clothCleanup);
}
void TimeStoppedHook() { GetPhysicsManagerPtr(); }

void SetPlayerLoopSlots(bool installed)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.PhysicsTimeStopped = installed ? &TimeStoppedHook : nullptr;
    hooks.PhysicsFirstFixedStep = installed ? &PoseSyncHook : nullptr;
    hooks.PhysicsFixedUpdate = installed ? &SimulationStepHook : nullptr;
    hooks.PhysicsAfterFixedSteps = installed ? &InterpolationHook : nullptr;
    hooks.PhysicsBeforeRender = installed ? &ClothHook : nullptr;
}

// Having the step as a template argument turns each member function into a plain function pointer
// with no state. The manager is looked up at every call, so a step does nothing while none is
// registered.
template <void (PhysicsManager::*Step)()>
void CallManagerStep()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        (manager->*Step)();
}

void InstallLoopHooks()
{
    s_LoopHooks.poseSync = &CallManagerStep<&PhysicsManager::SyncPosesBeforeFixedSteps>;
    s_LoopHooks.simulationStep = &CallManagerStep<&PhysicsManager::FixedUpdate>;
    s_LoopHooks.interpolation = &CallManagerStep<&PhysicsManager::Interpolate>;
    s_LoopHooks.clothStep = &CallManagerStep<&PhysicsManager::StepCloth>;
    s_LoopHooks.clothCleanup = &CallManagerStep<&PhysicsManager::FinishClothStep>;
    SetPlayerLoopSlots(true);
}
} // namespace

PhysicsLoopHooks& GetPhysicsLoopHooks()
{
    return s_LoopHooks;
}

PhysicsKit::Physics* GetPxPhysics()
{
    return s_State.physics;
}

PhysicsKit::Scene* GetPhysicsScene()
{
    return s_State.scene;
}

namespace
{
// Needs the kit to exist, as the bounce threshold is taken from its speed scale: a speed of 10
// would give 2. For the main scene, FinishLoad later overwrites gravity and threshold with the
// manager's settings.
PhysicsKit::SceneDesc MakeSceneDesc(std::uint32_t flags)
{
    PhysicsKit::SceneDesc desc;
    desc.gravity = {0.0f, -9.81f, 0.0f};
    desc.bounceThreshold = 0.2f * s_State.physics->getTolerancesScale().speed;
    desc.flags = flags;
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &s_Dispatcher;
    return desc;
}
} // namespace

PhysicsKit::Scene* GetClothScene()
{
    return s_State.clothScene;
}

PhysicsKit::Scene* CreateClothScene()
{
    if (s_State.clothScene != nullptr || s_State.physics == nullptr)
        return s_State.clothScene;
    PhysicsKit::SceneDesc desc = MakeSceneDesc(0u);
    desc.gravity = {0.0f, 0.0f, 0.0f};
    // The kit's default shader: the engine's contact filter has no say over
    // cloth.
    desc.filterShader = nullptr;
    s_State.clothScene = s_State.physics->createScene(desc);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    s_State.clothScene->setGravity({gravity.x, gravity.y, gravity.z});
    return s_State.clothScene;
}

void ReleaseClothScene()
{
    if (s_State.clothScene == nullptr)
        return;
    // Waits for a running step to end, since releasing the scene under it would pull the data from
    // its tasks.
    s_State.clothScene->fetchResults(true);
    s_State.clothScene->release();
    s_State.clothScene = nullptr;
}

PhysicsKit::Cooking* GetPhysicsCooking()
{
    if (s_State.cooking == nullptr && s_State.physics != nullptr)
        s_State.cooking = PhysicsKit::CreateCooking(PhysicsKit::CookingParams{});
    return s_State.cooking;
}

// Null while the slot is empty; the loop steps, the cloth scene and the filter shader test for
// this.
PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGlobalManagerPointer(ManagerContext::kPhysicsManager));
}

PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

// ---- Start-up and shutdown


void CreatePhysicsScene(bool adaptiveForce)
{
    if (s_State.physics == nullptr)
        return;
    // 20 is 4 with bit 16 added. Adaptive force is thus fixed when the scene is created, and a
    // change of the setting needs a new scene.
    s_State.scene = s_State.physics->createScene(MakeSceneDesc(adaptiveForce ? 20u : 4u));
    RecreateCharacterControllerManager();
    s_State.scene->setGravity({0.0f, -9.81f, 0.0f});
    s_State.clothScene = nullptr;
    // Two materials once per process: the default (overwritten by the
    // default-material setting) and a frictionless bouncy one.
    if (s_State.defaultMaterial == nullptr)
    {
        s_State.defaultMaterial = s_State.physics->createMaterial(1.0f, 1.0f, 0.01f);
        s_State.frictionless = s_State.physics->createMaterial(0.0f, 0.0f, 1.0f);
    }
    else
    {
        // The materials outlive the scene, so they are set back in place and pointers to them stay
        // valid. The values repeat those passed to createMaterial above and have to be kept equal
        // to them.
        s_State.defaultMaterial->staticFriction = 1.0f;
        s_State.defaultMaterial->dynamicFriction = 1.0f;
        s_State.defaultMaterial->restitution = 0.01f;
        s_State.frictionless->staticFriction = 0.0f;
        s_State.frictionless->dynamicFriction = 0.0f;
        s_State.frictionless->restitution = 1.0f;
    }
    s_State.frictionless->frictionDisabled = true;
}

void ReleasePhysicsScene()
{
    if (s_State.scene == nullptr)
        return;
    // The cloth scene goes first, then the running step is waited for; the pointer is cleared so
    // that a second call does nothing.
    ReleaseClothScene();
    s_State.scene->fetchResults(true);
    s_State.scene->release();
    s_State.scene = nullptr;
}

void InitializePhysics()
{
    // Lets stored data that uses the other spelling load into the field Transfer names. It stands
    // before the early return, so it runs at each start-up.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    CreatePhysXRaycast();
    // The kit comes up once per process: a second start-up keeps what runs.
    if (s_State.foundation != nullptr)
        return;
    PhysicsKit::Backend& backend = PhysicsKit::GetBackend();
    s_State.foundation = backend.CreateFoundation(PhysicsKit::kVersion, s_State.allocator, s_State.errors);
    if (s_State.foundation == nullptr)
        LogError("Couldn't load physics");
    else
    {
        // The mask has bits 2 and 128 cleared: 0xFFFFFFFF minus 0x82 is 0xFFFFFF7D. Those are the
        // codes reportError drops.
        s_State.foundation->setErrorLevel(0xFFFFFF7Du);
        s_State.physics = backend.CreatePhysics(*s_State.foundation, PhysicsKit::TolerancesScale{});
        if (s_State.physics == nullptr)
            LogError("Couldn't load physics");
    }
    if (s_State.physics != nullptr)
    {
        s_State.extensions = backend.InitExtensions(*s_State.physics);
        if (!s_State.extensions)
            LogError("PxInitExtensions failed!");
    }
    CreatePhysicsScene(false);
    CreateCharacterControllerManager();
    InstallLoopHooks();
    GlobalCallbacks::Get().levelObjectsUnloaded.Register(&PhysicsManager::RecreateSceneIfEmpty);
}

void CleanupPhysics()
{
    // The callback and the loop slots go first so that nothing steps or rebuilds the scene while
    // it is taken down.
    GlobalCallbacks::Get().levelObjectsUnloaded.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    ReleasePhysXRaycast();
    SetPlayerLoopSlots(false);
    s_LoopHooks = PhysicsLoopHooks{};
    if (s_State.cooking != nullptr)
        s_State.cooking->release();
    s_State.cooking = nullptr;
    if (s_State.physics != nullptr)
    {
        // Dependents go before what they stand on: controllers, scene, extensions, then the kit
        // and, last, the foundation.
        ReleaseCharacterControllerManager();
        ReleasePhysicsScene();
        if (s_State.extensions)
            PhysicsKit::GetBackend().CloseExtensions();
        s_State.physics->release();
    }
    if (s_State.foundation != nullptr)
        s_State.foundation->release();
    s_State.physics = nullptr;
    s_State.foundation = nullptr;
    s_State.scene = nullptr;
    s_State.extensions = false;
    // Cleared so the next CreatePhysicsScene makes new materials instead of writing to ones from
    // the released kit.
    s_State.defaultMaterial = nullptr;
    s_State.frictionless = nullptr;
}

// ---- The manager

PhysicsManager::PhysicsManager(MemoryLabel label)
    : GlobalGameManager(label), m_LayerCollisionMatrix(kMemPhysics), m_ColliderClassIDs(kMemPhysics),
      m_TouchBuffer(kMemPhysics), m_RaycastAllResults(kMemPhysics)
{
    m_DeferredMessages.MakeEmptyHead();
    m_InterpolationList.MakeEmptyHead();
    for (auto& list : m_DepthLists)
        list.MakeEmptyHead();
    m_Recorder = MakePhysicsContactRecorder(*this);
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    // This is the size of one batch of touches in RaycastAll, not a limit on its hits.
    m_TouchBuffer.resize_initialized(128, PhysicsKit::RaycastHit{});
    m_RaycastAllResults.reserve(128);
    if (s_State.physics == nullptr)
        return;
    UpdateDefaultMaterial();
    CollectDerivedClassIDs(Collider::kClassID, m_ColliderClassIDs, ClassFilter::OnlyConcrete);
    m_InterpolationAvailable = FindRTTIByClassID(54) != nullptr;
}

PhysicsManager::~PhysicsManager()
{
    while (!m_DeferredMessages.IsEmptyHead())
        m_DeferredMessages.next->Unlink();
    m_DeferredMessages.prev = m_DeferredMessages.next = nullptr;
    DetachLists();
    // The recorder dies with this manager, so the scene must not keep a pointer to it. The
    // comparison leaves another manager's recorder in place.
    if (s_State.scene != nullptr && s_State.scene->getSimulationEventCallback() == m_Recorder.get())
        s_State.scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::DetachLists()
{
    // The records and nodes belong to the rigid bodies: only the links go.
    auto empty = [](auto& head) {
        while (head.next != nullptr && !head.IsEmptyHead())
            head.next->Unlink();
    };
    empty(m_InterpolationList);
    for (auto& list : m_DepthLists)
        empty(list);
}

void PhysicsManager::AddDeferredMessage(DeferredPhysicsMessage& message)
{
    // Unlinking first makes a repeated add move the message instead of linking it twice.
    message.node.Unlink();
    message.node.InsertAfter(m_DeferredMessages);
}

void PhysicsManager::ReportDeferredMessages()
{
    while (!m_DeferredMessages.IsEmptyHead())
    {
        DeferredPhysicsMessage& message = *m_DeferredMessages.next->owner;
        message.node.Unlink();
        // The path follows after one space: "Bad mesh" on an object whose path text is "Root/Leg"
        // logs "Bad mesh Root/Leg". A null text counts as empty.
        std::string text = message.text != nullptr ? message.text : "";
        text += ' ';
        text += GetSceneHierarchyPathText(message.object);
        ReportLogEntryOnce(text.c_str(), message.isWarning ? 512u : kLogError,
                           message.object != nullptr ? message.object->GetInstanceID() : 0);
    }
}

std::size_t PhysicsManager::GetDeferredMessageCount() const
{
    std::size_t count = 0;
    for (const ListElement<DeferredPhysicsMessage>* node = m_DeferredMessages.next; node != &m_DeferredMessages;
         node = node->next)
        ++count;
    return count;
}

void PhysicsManager::ResetSettings()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    std::fill(m_LayerCollisionMatrix.begin(), m_LayerCollisionMatrix.end(), 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    m_SolverVelocityIterations = 1;
}

void PhysicsManager::Reset()
{
    Super::Reset();
    ClearContactState();
    if (s_State.physics != nullptr)
        ResetSettings();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    while (!m_DeferredMessages.IsEmptyHead())
        m_DeferredMessages.next->Unlink();
    Super::CleanupBeforeDestroy();
}

void PhysicsManager::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    if (s_State.scene != nullptr)
    {
        // The scene holds its own gravity and threshold, so a loaded setting takes effect here.
        // RecreateSceneIfEmpty calls this for the same reason, as a new scene starts from fixed
        // defaults.
        s_State.scene->setGravity({m_Gravity.x, m_Gravity.y, m_Gravity.z});
        s_State.scene->setBounceThreshold(m_BounceThreshold);
    }
    // The default material is shared by the process, so a manager loaded beside the registered one
    // must not write to it here.
    if (GetPhysicsManagerPtr() == this)
        UpdateDefaultMaterial();
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (s_State.physics == nullptr)
        return;
    if (value <= 0.0f)
    {
        LogError("The default contact offset must be greater than zero", GetInstanceID());
        return;
    }
    m_DefaultContactOffset = value;
}

// Copies the chosen material's values into the shared one instead of swapping pointers, so
// whatever holds the shared pointer sees the change.
void PhysicsManager::UpdateDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial;
    PhysicsKit::Material* target = s_State.defaultMaterial;
    if (target == nullptr)
        return;
    const PhysicsKit::Material* source =
        m_CachedDefaultMaterial != nullptr ? m_CachedDefaultMaterial->GetKitMaterial() : nullptr;
    if (source != nullptr)
    {
        target->dynamicFriction = source->dynamicFriction;
        target->staticFriction = source->staticFriction;
        // A restitution of 1.5 is stored as 1.
        target->restitution = std::clamp(source->restitution, 0.0f, 1.0f);
        target->frictionCombine = source->frictionCombine;
        target->restitutionCombine = source->restitutionCombine;
        return;
    }
    target->dynamicFriction = 0.6f;
    target->staticFriction = 0.6f;
    target->restitution = 0.0f;
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    if (s_State.physics == nullptr || s_State.scene == nullptr)
        return;
    s_State.scene->fetchResults(true);
    if (s_State.scene->getNbActors(PhysicsKit::kActorRigidStatic | PhysicsKit::kActorRigidDynamic) != 0)
        return;
    // Slot 9 may hold another manager while a test or a broken data set
    // puts one there: only a physics manager is re-applied.
    auto* manager = dynamic_cast<PhysicsManager*>(GetGlobalManager(ManagerContext::kPhysicsManager));
    if (manager != nullptr)
        manager->ClearContactState();
    ReleasePhysicsScene();
    CreatePhysicsScene(manager != nullptr && manager->m_EnableAdaptiveForce);
    if (manager != nullptr)
        manager->FinishLoad(AwakeFromLoadMode{});
}

namespace
{
// Logs the error for layers outside 0..31.
bool CheckLayers(int layerA, int layerB)
{
    // Guards both the matrix index and the shift by the layer number; shifting a 32-bit value by
    // 32 or more is undefined.
    constexpr int kLayers = PhysicsManager::kLayerCount;
    if (layerA >= 0 && layerA < kLayers && layerB >= 0 && layerB < kLayers)
        return true;
    char text[64];
    std::snprintf(text, sizeof(text), "layer numbers must be between 0 and %d", kLayers - 1);
    LogError(text);
    return false;
}
} // namespace

// A cleared bit means ignored. For layers 3 and 5 the test reads bit 5 (0x20) of row 3. A bad
// layer logs an error and returns false, so the pair counts as colliding.
bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (!CheckLayers(layerA, layerB))
        return false;
    return (m_LayerCollisionMatrix[static_cast<std::size_t>(layerA)] & (1u << layerB)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (!CheckLayers(layerA, layerB))
        return;
    // Both rows are written because a lookup reads just one: ignoring layers 3 and 5 clears 0x20
    // in row 3 and 0x8 in row 5. With equal layers the same bit is written twice.
    for (auto [a, b] : {std::pair{layerA, layerB}, std::pair{layerB, layerA}})
    {
        std::uint32_t& row = m_LayerCollisionMatrix[static_cast<std::size_t>(a)];
        row = ignore ? (row & ~(1u << b)) : (row | (1u << b));
    }
}

// Ten stored rows grow to 32, while 40 stored rows stay 40.
void PhysicsManager::ResizeLayerMatrix(std::size_t stored)
{
    // A stored matrix shorter than 32 rows would leave the layer test reading
    // past its end: the missing rows collide with everything.
    m_LayerCollisionMatrix.resize_initialized(std::max<std::size_t>(stored, kLayerCount), 0xFFFFFFFFu);
}

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x800);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", 0x800);
    // Passed through locals, so a stored value is mended, clamped or refused before it can reach
    // the member; when writing, the locals just carry the current values.
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    std::int32_t iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    std::int32_t velocityIterations = m_SolverVelocityIterations;
    transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
    if (transfer.IsVersionOrOlder(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if constexpr (TransferFunction::kIsReading)
    {
        {
            StoredValueMender mend(kClassName, GetInstanceID());
            mend.Finite(m_Gravity, Vector3f(0.0f, -9.81f, 0.0f), "m_Gravity");
            mend.InRange(m_BounceThreshold, 0.0f, std::numeric_limits<float>::max(), 2.0f, "m_BounceThreshold");
            mend.InRange(sleepThreshold, 0.0f, std::numeric_limits<float>::max(), 0.005f, "m_SleepThreshold");
            // Zero or less is refused, with its own error, by the setter.
            mend.Finite(contactOffset, 0.01f, "m_DefaultContactOffset");
        }
        ResizeLayerMatrix(m_LayerCollisionMatrix.size());
        // Without the kit these members keep what they had. The clamp turns 0 iterations into 1
        // and 300 into 255.
        if (s_State.physics != nullptr)
        {
            m_SleepThreshold = sleepThreshold;
            m_SolverIterationCount = std::clamp<std::int32_t>(iterations, 1, 255);
            m_SolverVelocityIterations = std::clamp<std::int32_t>(velocityIterations, 1, 255);
        }
        // An equal value skips the setter; a changed one goes through it, so its check for zero or
        // less applies to stored data as well.
        if (contactOffset != m_DefaultContactOffset)
            SetDefaultContactOffset(contactOffset);
    }
}

ORVAN_IMPLEMENT_SERIALIZE(PhysicsManager)

// ---- Contact filter

bool FilterDataPairIgnored(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b)
{
    if (!Collider::AnyIgnoring())
        return false;
    const Collider* first = Collider::FromFilterData(a);
    const Collider* second = Collider::FromFilterData(b);
    return first != nullptr && second != nullptr && first->IsIgnoring(*second);
}

// Decides for a pair of shapes whether the kit handles it and what it reports. The low byte of
// word0 is the layer, and the 16 bits above it are pair flags, joined by OR. With word0 of 0xC05
// and 0x103, the layers are 5 and 3 and the flags 0x0D, which become 0x40D for two solid shapes
// and 0x1D if either is a trigger.
std::uint32_t PhysicsFilterShader(std::uint32_t attributesA, const PhysicsKit::FilterData& a,
                                  std::uint32_t attributesB, const PhysicsKit::FilterData& b,
                                  std::uint32_t& pairFlags)
{
    constexpr std::uint32_t kSuppress = 2;
    constexpr std::uint32_t kTriggerAttribute = 0x20;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool layersIgnored =
        manager != nullptr && manager->GetIgnoreLayerCollision(static_cast<int>(a.word0 & 0xFF),
                                                               static_cast<int>(b.word0 & 0xFF));
    // Tested before the flags are built, so a suppressed pair leaves pairFlags as it came in. Bit
    // 0x10 in either shape's word2 means its body has detection off.
    if (((a.word2 | b.word2) & 0x10) != 0 || layersIgnored || FilterDataPairIgnored(a, b))
        return kSuppress;
    pairFlags = ((a.word0 | b.word0) >> 8) & 0xFFFF;
    if (((attributesA | attributesB) & kTriggerAttribute) == 0)
        pairFlags |= 0x401;
    else
        pairFlags |= 0x14;
    // Matches a bit of one shape with the bit two places higher in the other, in both directions:
    // word2 of 0x1 against 0x4 gives 0x1 & (0x4 >> 2) = 0x1 and adds 0x801, while 0x1 against 0x1
    // gives nothing.
    if ((((a.word2 & (b.word2 >> 2)) | (b.word2 & (a.word2 >> 2))) & 0x3FF3) != 0)
        pairFlags |= 0x801;
    return 0;
}

// ---- Ray casts

namespace
{
// Shared by the ray casts and the overlap query. The kind given at construction is what accepted
// shapes are reported as: a block for Raycast, which wants the nearest, and a touch for RaycastAll
// and CollectShapes.
class CastFilter final : public PhysicsKit::QueryFilterCallback
{
public:
    CastFilter(PhysicsKit::QueryHitType kind, int layerMask, bool reportTriggers)
        : m_Kind(kind), m_LayerMask(layerMask), m_ReportTriggers(reportTriggers)
    {
    }

    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::Shape& shape,
                                       const PhysicsKit::RigidActor& actor) override
    {
        if (m_IgnoredActor != nullptr && &actor == m_IgnoredActor)
            return PhysicsKit::kQueryNone;
        if ((shape.getFlags() & PhysicsKit::kShapeTrigger) != 0 && !m_ReportTriggers)
            return PhysicsKit::kQueryNone;
        const PhysicsKit::FilterData data = shape.getSimulationFilterData();
        // A rigid body with detection off marks its shapes in word 2.
        if (actor.userData != nullptr && (data.word2 & 0x10) != 0)
            return PhysicsKit::kQueryNone;
        // Layer 5 is accepted when the mask has 0x20. The & 31 keeps the shift within the 32-bit
        // mask.
        if (!FilterDataPairIgnored(queryData, data) && (m_LayerMask & (1 << (data.word0 & 31))) != 0)
            return m_Kind;
        return PhysicsKit::kQueryNone;
    }

    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit& hit) override
    {
        // Drops hits at distance zero, such as a shape the ray starts inside.
        return hit.distance > 0.0f ? m_Kind : PhysicsKit::kQueryNone;
    }

private:
    PhysicsKit::QueryHitType m_Kind;
    const PhysicsKit::RigidActor* m_IgnoredActor = nullptr;
    int m_LayerMask;
    bool m_ReportTriggers;
};

// 1 leaves triggers out, 2 takes them in, and other values fall back to the manager's setting.
bool ReportsTriggers(int interaction, bool queriesHitTriggers)
{
    if (interaction == 1)
        return false;
    if (interaction == 2)
        return true;
    return queriesHitTriggers;
}

void ConvertHit(const PhysicsKit::RaycastHit& from, RaycastHit& to)
{
    to.point = Vector3f(from.position.x, from.position.y, from.position.z);
    to.normal = Vector3f(from.normal.x, from.normal.y, from.normal.z);
    to.faceID = from.faceIndex;
    to.distance = from.distance;
    to.uv = Vector2f(from.u, from.v);
    to.collider = from.shape != nullptr ? static_cast<Collider*>(from.shape->userData) : nullptr;
}

class RaycastCallback final : public PhysicsKit::RaycastBuffer
{
public:
    RaycastCallback(PhysicsKit::RaycastHit* touches, std::uint32_t capacity, dynamic_array<RaycastHit>& out)
        : RaycastBuffer(touches, capacity), m_Out(out)
    {
    }
    // Receives the touches in batches no larger than the buffer, so results are appended: 300 hits
    // with a buffer of 128 come as 128, 128 and 44. Returning true asks the kit to go on.
    bool processTouches(const PhysicsKit::RaycastHit* touches, std::uint32_t count) override
    {
        m_Out.reserve(m_Out.size() + count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertHit(touches[i], hit);
            m_Out.push_back(hit);
        }
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Out;
};

float CastDistance(float maxDistance)
{
    return std::isinf(maxDistance) && maxDistance > 0.0f ? kLargestFloat : maxDistance;
}

constexpr std::uint32_t kAllQueryFlags = 15;

// Gathers what the cast filter accepts, height fields apart, and reports
// nothing to the kit.
class CollectBroadphaseTerrain final : public PhysicsKit::QueryFilterCallback
{
public:
    CollectBroadphaseTerrain(int layerMask, bool reportTriggers, std::size_t capacity,
                             dynamic_array<PhysicsKit::Shape*>& others)
        : m_Filter(PhysicsKit::kQueryTouch, layerMask, reportTriggers), m_Capacity(capacity), m_Others(others),
          m_HeightFields(kMemTempAlloc)
    {
    }

    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& queryData, const PhysicsKit::Shape& shape,
                                       const PhysicsKit::RigidActor& actor) override
    {
        // The capacity also counts shapes already in the caller's array: with a capacity of 16 and
        // 4 there at the start, 12 more are taken. Once full, the filter is no longer asked.
        if (m_Others.size() + m_HeightFields.size() >= m_Capacity ||
            m_Filter.preFilter(queryData, shape, actor) == PhysicsKit::kQueryNone)
            return PhysicsKit::kQueryNone;
        auto* collected = const_cast<PhysicsKit::Shape*>(&shape);
        if (shape.getGeometry().type == PhysicsKit::kGeometryHeightField)
            m_HeightFields.push_back(collected);
        else
            m_Others.push_back(collected);
        // Refusing a shape that was just stored keeps the kit from recording a hit, which is why
        // the query needs no result buffer.
        return PhysicsKit::kQueryNone;
    }

    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData&, const PhysicsKit::RaycastHit&) override
    {
        return PhysicsKit::kQueryNone;
    }

    // Puts the height fields behind the other shapes, last gathered first: H1, H2, H3 are appended
    // as H3, H2, H1. Calling this a second time would append them again.
    void AppendHeightFields()
    {
        for (std::size_t i = m_HeightFields.size(); i > 0; --i)
            m_Others.push_back(m_HeightFields[i - 1]);
    }

private:
    CastFilter m_Filter;
    std::size_t m_Capacity;
    dynamic_array<PhysicsKit::Shape*>& m_Others;
    dynamic_array<PhysicsKit::Shape*> m_HeightFields;
};
} // namespace

void PhysicsManager::CollectShapes(const PhysicsKit::Bounds& bounds, int layerMask, bool includeDynamic,
                                   int queryTriggerInteraction, int maxShapes, dynamic_array<PhysicsKit::Shape*>& out)
{
    // A negative limit would become a huge capacity in the cast to size_t below.
    if (s_State.scene == nullptr || maxShapes <= 0)
        return;
    CollectBroadphaseTerrain collector(layerMask, ReportsTriggers(queryTriggerInteraction, m_QueriesHitTriggers),
                                       static_cast<std::size_t>(maxShapes), out);
    // 7 and 5 differ by bit 2, which admits dynamic bodies; the other bits are the same in both.
    const std::uint32_t flags = includeDynamic ? 7u : 5u;
    s_State.scene->overlapBox(bounds, nullptr, 0, PhysicsKit::FilterData{}, flags, &collector);
    collector.AppendHeightFields();
}

// Reports the nearest accepted hit. The hit argument is written on success alone, so on false the
// caller keeps its old content.
bool PhysicsManager::Raycast(const Ray& ray, RaycastHit& hit, int layerMask, int queryTriggerInteraction,
                             float maxDistance)
{
    if (s_State.scene == nullptr)
        return false;
    CastFilter filter(PhysicsKit::kQueryBlock, layerMask, ReportsTriggers(queryTriggerInteraction, m_QueriesHitTriggers));
    PhysicsKit::RaycastBuffer buffer(nullptr, 0);
    const PhysicsKit::Vec3 origin{ray.origin.x, ray.origin.y, ray.origin.z};
    const PhysicsKit::Vec3 direction{ray.direction.x, ray.direction.y, ray.direction.z};
    s_State.scene->raycast(origin, direction, CastDistance(maxDistance), buffer, PhysicsKit::FilterData{},
                           kAllQueryFlags, &filter);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    ConvertHit(buffer.block, hit);
    return true;
}

// Returns the manager's own array, which the next call clears, so a caller must use or copy the
// hits before casting again. They are in the order the kit delivers them, with no sorting here.
const dynamic_array<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, int layerMask, int queryTriggerInteraction,
                                                            float maxDistance)
{
    m_RaycastAllResults.clear();
    if (s_State.scene == nullptr)
        return m_RaycastAllResults;
    RaycastCallback callback(m_TouchBuffer.data(), static_cast<std::uint32_t>(m_TouchBuffer.size()),
                             m_RaycastAllResults);
    // As touches, the hits do not stop the ray, so shapes behind the first one are found too.
    CastFilter filter(PhysicsKit::kQueryTouch, layerMask, ReportsTriggers(queryTriggerInteraction, m_QueriesHitTriggers));
    const PhysicsKit::Vec3 origin{ray.origin.x, ray.origin.y, ray.origin.z};
    const PhysicsKit::Vec3 direction{ray.direction.x, ray.direction.y, ray.direction.z};
    s_State.scene->raycast(origin, direction, CastDistance(maxDistance), callback, PhysicsKit::FilterData{},
                           kAllQueryFlags, &filter);
    return m_RaycastAllResults;
}

// ---- Registration

void RegisterPhysicsClasses()
{
    // Start-up and shutdown hang on the class registration, so the kit comes and goes with these
    // two callbacks.
    RegisterEngineClassCallbacks(PhysicsManager::kClassID, &ObjectClass<PhysicsManager>::RegisterRTTI,
                                 &InitializePhysics, nullptr, &CleanupPhysics);
    RegisterColliderClasses();
}
