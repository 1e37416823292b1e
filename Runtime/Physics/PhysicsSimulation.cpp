// The physics side of the frame: the fixed step (simulate, wait, fetch,
// write-back by hierarchy depth, contact messages), interpolation between
// fixed steps, the cloth step and the vehicle bookkeeping.

#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// Used only when there is no TimeManager; 0.02 seconds makes 50 steps a second.
constexpr float kDefaultFixedStep = 0.02f;
constexpr std::uint32_t kDidVelocityChangeMessage = 0x20;

Vector3f ToVector(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Transform* TransformOf(const Rigidbody& body)
{
    GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// A body without an actor counts as asleep, so code that has skipped the sleepers can use
// GetActor() without a null check.
bool IsAsleep(const Rigidbody& body)
{
    const PhysicsKit::RigidDynamic* actor = body.GetActor();
    return actor == nullptr || actor->isSleeping();
}

float FixedStepLength()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : kDefaultFixedStep;
}

// The main thread runs queued jobs while the step it waits for runs, so the
// step cannot wait behind work only this thread would pick up.
void WaitForStep(const CompletionTask& task)
{
    while (!task.IsDone())
    {
        JobQueue* queue = GetJobQueue();
        // Yields when there is no queue or it had nothing to run, leaving the processor to the
        // threads that work on the step.
        if (queue == nullptr || !queue->ExecuteOneJob())
            std::this_thread::yield();
    }
}
} // namespace

// Files a body under its hierarchy depth. Write-back walks the lists from 0 up, so a parent is
// placed before its children; the other way round, moving the parent would carry along a child
// that already had its final pose.
void PhysicsManager::SetRigidbodyDepth(int depth, ListElement<Rigidbody>& node)
{
    // The last list is shared by every depth from kMaxDepth - 1 on. Bodies in it follow the order
    // of insertion, which need not be parent first, hence the warning.
    if (depth >= kMaxDepth - 1)
    {
        ReportLogEntry("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", 0,
                       "Runtime/Physics/PhysicsSimulation.cpp", 0, 1, 0);
        depth = kMaxDepth - 1;
    }
    // Unlinking first takes the body out of the list of its earlier depth. Inserting before the
    // head appends at the tail.
    node.Unlink();
    node.InsertBefore(m_DepthLists[std::max(depth, 0)]);
}

// The list only links the records; each one belongs to its Rigidbody. Unlinking first keeps a
// record from being entered twice.
void PhysicsManager::AddInterpolationRecord(RigidbodyInterpolationRecord& record)
{
    record.node.Unlink();
    record.node.InsertAfter(m_InterpolationList);
}

// Interpolation leaves transforms between or ahead of the simulated poses, so the actors' own
// poses are put back before fixed-step code reads them. No notification is sent, since
// Rigidbody::TransformChanged would take the write for a move from outside and mark the body as
// teleported.
void PhysicsManager::SyncPosesBeforeFixedSteps()
{
    for (auto* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        const Rigidbody& body = *node->owner->body;
        Transform* transform = TransformOf(body);
        if (IsAsleep(body) || transform == nullptr)
            continue;
        const PhysicsKit::Pose& pose = body.GetActor()->getGlobalPose();
        transform->SetPositionAndRotationWithoutNotification(ToVector(pose.p), ToQuaternion(pose.q));
    }
}

// Expects an awake body, which also means that the actor is not null.
void PhysicsManager::WriteBackBody(Rigidbody& body)
{
    PhysicsKit::RigidDynamic* actor = body.GetActor();
    // Constraints take frozen axes from the transform, so they must be applied while it still
    // holds the pose from before the step. After the write below, any drift would already be in
    // it.
    if (body.GetConstraints() != 0)
        body.ApplyConstraints();
    Transform* transform = TransformOf(body);
    // With a target pending the transform is ahead of the actor, and copying the actor's pose back
    // would undo the move.
    if (body.IsKinematicTargetPending() || transform == nullptr)
        return;
    const PhysicsKit::Pose& pose = actor->getGlobalPose();
    transform->SetPositionAndRotation(ToVector(pose.p), ToQuaternion(pose.q));
    GameObject* gameObject = body.GetGameObjectPtr();
    if ((gameObject->GetSupportedMessages() & kDidVelocityChangeMessage) != 0)
    {
        const Vector3f velocity = ToVector(actor->getLinearVelocity());
        // The message carries a pointer to a local variable, so a receiver must copy the velocity
        // if it wants to keep it.
        MessageData data = MessageData::FromPointer(kOnDidVelocityChange.parameterClassID, &velocity);
        gameObject->SendMessageAny(kOnDidVelocityChange, data);
    }
}

// The lists as they stand, from node of the given list on: a velocity
// message may add or remove bodies, so each next body is taken before the
// one before it is written back.
void PhysicsManager::WriteBackListsFrom(int list, ListElement<Rigidbody>* node)
{
    for (; list < kMaxDepth; ++list)
    {
        ListElement<Rigidbody>& head = m_DepthLists[list];
        // Only the first list can be entered midway; node is null again for the later ones, which
        // start at their head. If the caller's next node was already the head, the inner loop does
        // not run and the walk moves on to the following list.
        if (node == nullptr)
            node = head.next;
        while (node != &head)
        {
            Rigidbody& body = *node->owner;
            node = node->next;
            if (!IsAsleep(body))
                WriteBackBody(body);
        }
        node = nullptr;
    }
}

// Each awake body's write-back follows the body to its game object, its
// component list, its transform, the transform's hierarchy and the
// components its change reaches, every load waiting on the one before; with
// a crowd of bodies these are mostly out of cache. So the awake bodies are
// listed first, and the links of those a few places ahead are asked for a
// stage at a time, their loads overlapping the writes before them. Nothing
// the write-back calls before the first velocity message can add or remove
// a body; from that message on, the lists are walked as they stand.
void PhysicsManager::WriteBackAwakeBodies()
{
    // The listing only follows the links; whether a body sleeps is read
    // with its other lines below.
    m_WriteBackBodies.clear();
    // Going through the depths in order keeps parents ahead of children in the array. The list
    // index is stored so that WriteBackListsFrom can take over from any entry.
    for (int list = 0; list < kMaxDepth; ++list)
        for (auto* node = m_DepthLists[list].next; node != &m_DepthLists[list]; node = node->next)
            m_WriteBackBodies.push_back(WriteBackEntry{node, list});
    const std::size_t count = m_WriteBackBodies.size();
    const WriteBackEntry* entries = m_WriteBackBodies.data();
    // Asks for count lines of 64 bytes, so a count of 4 covers 256 bytes. A prefetch is only a
    // hint and cannot fault, even past the end of the object.
    const auto lines = [](const void* address, int count) {
        for (int line = 0; line < count; ++line)
            __builtin_prefetch(static_cast<const char*>(address) + 64 * line);
    };
    const auto bodyAt = [&](std::size_t i) -> const Rigidbody& { return *entries[i].node->owner; };
    for (std::size_t i = 0; i < count; ++i)
    {
        // Each stage needs what an earlier one asked for. Body 8 has its game object and actor
        // requested at i = 0, its component array at i = 3, the components at i = 5 and its
        // hierarchy at i = 7, just before its own turn. The first few bodies skip the early stages
        // and load as they go.
        if (i + 8 < count)
        {
            const Rigidbody& ahead = bodyAt(i + 8);
            if (const GameObject* gameObject = ahead.GetGameObjectPtr())
                lines(gameObject, 2);
            if (const PhysicsKit::RigidDynamic* actor = ahead.GetActor())
                lines(actor, 4);
        }
        if (i + 5 < count)
            if (const GameObject* gameObject = bodyAt(i + 5).GetGameObjectPtr())
                __builtin_prefetch(gameObject->GetComponentContainerInternal().data());
        if (i + 3 < count)
            if (const GameObject* gameObject = bodyAt(i + 3).GetGameObjectPtr())
                for (const ComponentPair& pair : gameObject->GetComponentContainerInternal())
                    __builtin_prefetch(pair.component);
        if (i + 1 < count)
            if (const Transform* transform = TransformOf(bodyAt(i + 1)))
                if (const TransformHierarchy* hierarchy = transform->GetTransformAccess().hierarchy)
                    lines(hierarchy, 3);
        ListElement<Rigidbody>* node = entries[i].node;
        Rigidbody& body = *node->owner;
        if (IsAsleep(body))
            continue;
        const GameObject* gameObject = body.GetGameObjectPtr();
        // A handler may remove bodies whose nodes the array still holds, so the array is given up
        // after this one and the live lists are followed from its successor.
        if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kDidVelocityChangeMessage) != 0)
        {
            ListElement<Rigidbody>* next = node->next;
            WriteBackBody(body);
            WriteBackListsFrom(entries[i].list, next);
            return;
        }
        WriteBackBody(body);
    }
}

void PhysicsManager::FixedUpdate()
{
    ReportDeferredMessages();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (GetPxPhysics() == nullptr || scene == nullptr)
        return;

    // This has to happen before the step: the pose kept here is the one the step starts from, and
    // InterpolateBodies blends it with the one it ends on. Mode 2 works from velocities and needs
    // no old pose. Clearing teleported lets a body that jumped be interpolated again.
    for (auto* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        RigidbodyInterpolationRecord& record = *node->owner;
        record.teleported = false;
        if (record.body->GetInterpolation() == 1 && record.body->GetActor() != nullptr)
        {
            const PhysicsKit::Pose& pose = record.body->GetActor()->getGlobalPose();
            record.position = ToVector(pose.p);
            record.rotation = ToQuaternion(pose.q);
        }
    }

    PhysicsKit::SimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    // Without dynamic bodies or marked vehicles the step is left out, and write-back and contact
    // handling with it.
    if (statistics.nbDynamicBodies == 0 && m_DirtyVehicles.empty())
        return;

    const float step = FixedStepLength();
    UpdateVehicles(step);
    scene->setSimulationEventCallback(m_Recorder.get());
    // The task is tied to the scene before simulate receives it, and the reference held here is
    // dropped only afterwards, so the task cannot complete before the step is under way. Results
    // are fetched once the wait has ended.
    m_CompletionTask.Prepare(scene->getTaskManager());
    scene->simulate(step, &m_CompletionTask, nullptr, 0, true);
    m_CompletionTask.removeReference();
    WaitForStep(m_CompletionTask);
    scene->fetchResults(true);

    // While this is off, Rigidbody::TransformChanged ignores awake dynamic bodies, so the poses
    // written here do not go back to the actors as teleports. It must be on again before contact
    // messages go out, as their handlers may really move objects.
    SetCollidersRespondToTransformChange(false);
    WriteBackAwakeBodies();
    SetCollidersRespondToTransformChange(true);

    ProcessContacts();
    EraseRemovedStays();
}

void PhysicsManager::Interpolate()
{
    const TimeManager* time = GetTimeManager();
    if (!m_InterpolationAvailable || time == nullptr)
        return;
    // The time gone by since the last fixed step: a frame at 1.03 after a step at 1.02 gives 0.01.
    const float diff = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime());
    InterpolateBodies(diff, time->GetFixedDeltaTime());
}

// Changes what is shown, not what is simulated: with both response flags off, colliders and bodies
// do not follow the transforms. Every way through the loop must reach the lines that turn them on
// again.
void PhysicsManager::InterpolateBodies(float diff, float fixedStep)
{
    SetCollidersRespondToTransformChange(false);
    m_RigidbodiesRespondToTransformChange = false;
    // Runs from 0 at the step's starting pose to 1 at its end; a diff of 0.005 with a step of 0.02
    // gives 0.25. A step of 0 would divide by zero, so it takes the end pose.
    const float alpha = fixedStep > 0.0f ? std::clamp(diff / fixedStep, 0.0f, 1.0f) : 1.0f;
    for (auto* node = m_InterpolationList.next; node != &m_InterpolationList; node = node->next)
    {
        const RigidbodyInterpolationRecord& record = *node->owner;
        const Rigidbody& body = *record.body;
        Transform* transform = TransformOf(body);
        // The stored pose of a teleported body dates from before the jump, and blending would drag
        // the body across the gap.
        if (record.teleported || IsAsleep(body) || transform == nullptr)
            continue;
        const PhysicsKit::RigidDynamic& actor = *body.GetActor();
        const Vector3f position = ToVector(actor.getGlobalPose().p);
        const Quaternionf rotation = ToQuaternion(actor.getGlobalPose().q);
        // Mode 2 runs ahead of the simulation, carrying the pose on by diff seconds at the present
        // velocity; mode 1 trails it by up to one step.
        if (body.GetInterpolation() == 2)
        {
            const Vector3f spin = ToVector(actor.getAngularVelocity());
            const float length = Magnitude(spin);
            Quaternionf delta = Quaternionf::identity;
            // Builds the turn made in diff seconds about the spin axis; a quaternion takes half
            // the angle, so 2 radians a second over 0.01 seconds gives half = 0.01. A spin this
            // close to 0 has no dependable axis and leaves the rotation as it is.
            if (length > 1e-5f)
            {
                const Vector3f axis = spin / length;
                const float half = diff * length * 0.5f;
                const float s = std::sin(half);
                const Quaternionf raw(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
                delta = Magnitude(raw) < 1e-5f ? Quaternionf::identity : Normalize(raw);
            }
            transform->SetPositionAndRotation(position + ToVector(actor.getLinearVelocity()) * diff, delta * rotation);
        }
        else if (body.GetInterpolation() == 1)
        {
            transform->SetPositionAndRotation(position * alpha + record.position * (1.0f - alpha),
                                              Slerp(record.rotation, rotation, alpha));
        }
    }
    SetCollidersRespondToTransformChange(true);
    m_RigidbodiesRespondToTransformChange = true;
}

void PhysicsManager::StepCloth()
{
    const TimeManager* time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A running average in which the new frame weighs one hundredth: 0.020 followed by a frame of
    // 0.030 gives 0.0201. A frame of 0 starts it again from 0.
    m_SmoothedClothFrameTime = delta == 0.0f ? delta : 0.99f * m_SmoothedClothFrameTime + 0.01f * delta;
    PhysicsKit::Scene* scene = GetClothScene();
    if (scene == nullptr)
        return;
    // Skinning hands each cloth its skinned vertices before the step.
    ScheduleMeshDeformations(false, &m_ClothDeformations);
    // Once the last cloth is gone the scene is given up. The deformations scheduled above stay
    // listed for FinishClothStep.
    if (scene->getNbActors(PhysicsKit::kActorCloth) == 0)
    {
        ReleaseClothScene();
        return;
    }
    // Cloth advances by the frame time, not the fixed step, and holds still outside play or when
    // no time passes.
    if (IsPlaying() && delta > 0.0f)
    {
        m_ClothCompletionTask.Prepare(scene->getTaskManager());
        scene->simulate(delta, &m_ClothCompletionTask, nullptr, 0, true);
        m_ClothCompletionTask.removeReference();
        WaitForStep(m_ClothCompletionTask);
    }
    scene->fetchResults(true);
    // userData leads from the kit's cloth back to the engine's component; one without it has
    // nowhere to write.
    for (PhysicsKit::Cloth* cloth : scene->getCloths())
        if (cloth->userData != nullptr)
            static_cast<Cloth*>(cloth->userData)->WriteBackResults();
}

// Has to follow StepCloth, which fills the list used and emptied here.
void PhysicsManager::FinishClothStep()
{
    // The cloths wrote their simulated vertices into the skinned output.
    ApplyClothResults(m_ClothDeformations, nullptr);
    m_ClothDeformations.clear();
}

// Keeps each index once, so marking 3 twice leaves a single 3. A mark also makes FixedUpdate run
// its step when there are no dynamic bodies.
void PhysicsManager::MarkVehicleDirty(int index)
{
    const auto value = static_cast<std::uint32_t>(index);
    if (std::find(m_DirtyVehicles.begin(), m_DirtyVehicles.end(), value) == m_DirtyVehicles.end())
        m_DirtyVehicles.push_back(value);
}

void PhysicsManager::ForgetColliderInWheelResults(Collider& collider)
{
    // No wheel queries run without vehicles.
    (void)collider;
}

// The tests run in turn and the first one to object drops the shape; a shape that passes them all
// blocks the ray.
PhysicsKit::QueryHitType VehicleRaycastPreFilter(const PhysicsKit::FilterData& query,
                                                 const PhysicsKit::FilterData& shape)
{
    constexpr std::uint32_t kDetectionOff = 0x10;
    const std::uint32_t queryVehicle = query.word2 >> 16;
    // The upper 16 bits of word2 hold a vehicle number, with 0 for none. If both words are
    // 0x00030000, ray and shape belong to vehicle 3 and the ray passes through its own vehicle.
    if (queryVehicle != 0 && queryVehicle == shape.word2 >> 16)
        return PhysicsKit::kQueryNone;
    if (query.word1 == 0 && query.word3 == 0)
        return PhysicsKit::kQueryNone;
    const Collider* collider = Collider::FromFilterData(shape);
    if (collider != nullptr && collider->GetIsTrigger())
        return PhysicsKit::kQueryNone;
    if (((query.word2 | shape.word2) & kDetectionOff) != 0)
        return PhysicsKit::kQueryNone;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Only the low 8 bits of word0 are the layer; Rigidbody::SupportedMessagesDidChange puts pair
    // flags above them.
    const int layerA = static_cast<int>(query.word0 & 0xFFu);
    const int layerB = static_cast<int>(shape.word0 & 0xFFu);
    if (manager != nullptr && manager->GetIgnoreLayerCollision(layerA, layerB))
        return PhysicsKit::kQueryNone;
    if (FilterDataPairIgnored(query, shape))
        return PhysicsKit::kQueryNone;
    return PhysicsKit::kQueryBlock;
}

void PhysicsManager::UpdateVehicles(float stepLength)
{
    (void)stepLength;
    // The vehicle list is always empty: marks are dropped once seen.
    m_DirtyVehicles.clear();
}
