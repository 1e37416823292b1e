/*
 * Checks culling groups through their manager: each test registers groups, culls them against a
 * single plane and compares the state bytes and the events passed to a recording sink. A state
 * byte combines a visible bit with a distance band. Groups hold a pointer to the caller's spheres
 * and the manager holds pointers to the groups, so tests that own their groups remove them before
 * they go out of scope. The last tests cover the script side, where the native group is destroyed
 * through its script object.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Culling/CullingGroup.h"
#include "Runtime/RenderLoops/Culling/Tests/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>

namespace
{
// One call of the event sink. Calls without events are kept too, since the tests count them.
struct SentPass
{
    CullingGroup* group;
    std::vector<CullingGroupEvent> events;
};
std::vector<SentPass> s_Sent;

void RecordEvents(CullingGroup& group, const CullingGroupEvent* events, int count)
{
    // Copies the events, so the checks after the cull do not depend on how long the manager keeps
    // its buffer.
    s_Sent.push_back(SentPass{&group, std::vector<CullingGroupEvent>(events, events + count)});
}

// An arbitrary id; what matters is whether it equals a group's m_TargetCamera.
constexpr std::int32_t kCamera = 42;

// A manager with one plane x >= 0 and recorded events.
class CullingGroups : public ::testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override
    {
        // The manager has to exist before the sink can be set on it. Each test gets a new one.
        InitializeCullingGroupManager();
        GetCullingGroupManager()->SetEventSink(&RecordEvents);
        Plane plane;
        plane.normal = Vector3f(1, 0, 0);
        m_Parameters.SetCullingPlanes(&plane, 1);
        s_Sent.clear();
    }
    void TearDown() override { CleanupCullingGroupManager(); }

    void Cull(std::int32_t camera = kCamera)
    {
        GetCullingGroupManager()->CullAndSendEvents(m_Parameters, camera, SceneCullingState(), JobFence());
    }

    // As a fixture member the queue is built before SetUp and destroyed after TearDown, so it
    // outlives the manager whose culling may use it.
    ScopedGlobalJobQueue m_Queue{GetParam()};
    SceneCullingParameters m_Parameters;
};

TEST_P(CullingGroups, SphereTouchingAPlaneFromBehindIsVisible)
{
    // The first sphere reaches the plane exactly, -2 + 2 = 0, and counts as visible. The second
    // ends at -0.001 and is culled.
    BoundingSphere spheres[2] = {{Vector3f(-2.0f, 0, 0), 2.0f}, {Vector3f(-2.001f, 0, 0), 2.0f}};
    CullingGroup group;
    group.m_TargetCamera = kCamera;
    group.SetBoundingSpheres(spheres, 2);
    GetCullingGroupManager()->Add(group);
    Cull();
    EXPECT_EQ(group.m_States[0], kCullingGroupVisibleBit);
    EXPECT_EQ(group.m_States[1], 0);
    GetCullingGroupManager()->Remove(group);
}

TEST_P(CullingGroups, DistanceBandsAndTheBeyondLastBandRule)
{
    // Reference point at the origin, radius 0: t is the squared distance.
    BoundingSphere spheres[5] = {{Vector3f(2, 0, 0), 0}, {Vector3f(std::sqrt(4.0001f), 0, 0), 0},
                                 {Vector3f(5, 0, 0), 0}, {Vector3f(3, 0, 0), 1.0f}, {Vector3f(9, 0, 0), 0}};
    // Two thresholds make three bands, and a value equal to a threshold stays in the lower one: 4
    // gives band 0, 4.0001 band 1, 25 and 81 band 2.
    const float thresholds[2] = {4.0f, 16.0f};
    CullingGroup group;
    group.m_TargetCamera = kCamera;
    group.SetBoundingSpheres(spheres, 5);
    group.SetDistanceThresholds(thresholds, 2);
    GetCullingGroupManager()->Add(group);
    Cull();
    const std::uint8_t v = kCullingGroupVisibleBit;
    EXPECT_EQ(group.m_States[0], v | 0);
    EXPECT_EQ(group.m_States[1], v | 1);
    EXPECT_EQ(group.m_States[2], v | 2);
    EXPECT_EQ(group.m_States[3], v | 1);  // 9 - 1 = 8
    EXPECT_EQ(group.m_States[4], v | 2);

    // Spheres past the last threshold now lose the visible bit but keep their band number; those
    // in band 1 are unaffected.
    group.m_VisibleBeyondLastBand = false;
    Cull();
    EXPECT_EQ(group.m_States[2], 2);
    EXPECT_EQ(group.m_States[4], 2);
    EXPECT_EQ(group.m_States[1], v | 1);

    // Another camera rewrites the bands only (dropping the visible bit) and
    // sends nothing.
    s_Sent.clear();
    // The group reads the caller's array at every cull, so moving a sphere needs no second
    // SetBoundingSpheres. Here 81 is above 16, hence band 2.
    spheres[0].position = Vector3f(-9, 0, 0);
    Cull(kCamera + 1);
    EXPECT_EQ(group.m_States[0], 2);
    EXPECT_TRUE(s_Sent.empty());
    GetCullingGroupManager()->Remove(group);
}

TEST_P(CullingGroups, BecomingVisibleComesFirstBecomingInvisibleSecond)
{
    BoundingSphere spheres[2] = {{Vector3f(5, 0, 0), 1}, {Vector3f(-5, 0, 0), 1}};
    CullingGroup group;
    group.m_TargetCamera = kCamera;
    group.SetBoundingSpheres(spheres, 2);
    GetCullingGroupManager()->Add(group);
    Cull();
    // Each cull by the target camera makes two calls for the group: first the spheres that became
    // visible, then those that became invisible. The sphere that was hidden from the start appears
    // in neither.
    ASSERT_EQ(s_Sent.size(), 2u);
    ASSERT_EQ(s_Sent[0].events.size(), 1u);
    EXPECT_EQ(s_Sent[0].events[0].index, 0);
    EXPECT_EQ(s_Sent[0].events[0].thisState, kCullingGroupVisibleBit);
    EXPECT_TRUE(s_Sent[1].events.empty());

    s_Sent.clear();
    spheres[0].position = Vector3f(-5, 0, 0);
    Cull();
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_TRUE(s_Sent[0].events.empty());
    ASSERT_EQ(s_Sent[1].events.size(), 1u);
    EXPECT_EQ(s_Sent[1].events[0].prevState, kCullingGroupVisibleBit);
    EXPECT_EQ(s_Sent[1].events[0].thisState, 0);

    // Nothing changed: still two calls, both empty.
    s_Sent.clear();
    Cull();
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_TRUE(s_Sent[0].events.empty() && s_Sent[1].events.empty());
    GetCullingGroupManager()->Remove(group);
}

TEST_P(CullingGroups, ManySpheresOverManyGroupsAgreeWithOneSphereAtATime)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-30.0f, 30.0f);
    std::vector<std::vector<BoundingSphere>> sphereSets;
    std::vector<std::unique_ptr<CullingGroup>> groups;
    const float thresholds[3] = {10.0f, 100.0f, 400.0f};
    for (int g = 0; g < 5; ++g)
    {
        // The sets hold 3, 703, 1403, 2103 and 2803 spheres. When the outer vector grows, the
        // inner vectors are moved and keep their buffers, so the pointers already given to earlier
        // groups stay valid.
        sphereSets.emplace_back(std::size_t(g * 700 + 3));
        for (BoundingSphere& s : sphereSets.back())
            s = BoundingSphere{Vector3f(position(random), position(random), position(random)), 1.5f};
        // Held by pointer because the manager refers to groups by address, which must not change
        // as this vector grows.
        groups.push_back(std::make_unique<CullingGroup>());
        groups.back()->m_TargetCamera = kCamera;
        groups.back()->SetBoundingSpheres(sphereSets.back().data(), int(sphereSets.back().size()));
        if (g % 2 == 0)
            groups.back()->SetDistanceThresholds(thresholds, 3);
        GetCullingGroupManager()->Add(*groups.back());
    }
    Cull();
    for (int g = 0; g < 5; ++g)
    {
        const CullingGroup& group = *groups[std::size_t(g)];
        for (int i = 0; i < group.m_SphereCount; ++i)
        {
            std::uint8_t expected = 0;
            // Culling one sphere alone gives the reference for the visible bit; the band is worked
            // out by hand below.
            CullSpheresAgainstPlanes(m_Parameters, &group.m_Spheres[i], &expected, 1);
            if (g % 2 == 0)
            {
                const float t = SqrMagnitude(group.m_Spheres[i].position) - 1.5f * 1.5f;
                // The number of thresholds exceeded is the band: t = 150 passes 10 and 100, giving
                // 2. Beyond 400 the band is 3 and the visible bit stays, as
                // m_VisibleBeyondLastBand keeps its default.
                expected = std::uint8_t(expected | ((t > 10.0f) + (t > 100.0f) + (t > 400.0f)));
            }
            ASSERT_EQ(group.m_States[std::size_t(i)], expected) << g << " " << i;
        }
    }
    for (auto& group : groups)
        GetCullingGroupManager()->Remove(*group);
}

TEST_P(CullingGroups, RemovingMovesTheLastGroupIntoTheSlot)
{
    CullingGroup a, b, c;
    CullingGroupManager& manager = *GetCullingGroupManager();
    manager.Add(a);
    manager.Add(b);
    manager.Add(c);
    // The last group, c, takes slot 0 and has its stored index updated, while b stays in slot 1.
    // Indices are therefore not stable across a removal.
    manager.Remove(a);
    EXPECT_EQ(a.m_ManagerIndex, -1);
    EXPECT_EQ(c.m_ManagerIndex, 0);
    EXPECT_EQ(manager.GetGroup(0), &c);
    EXPECT_EQ(manager.GetGroupCount(), 2);
    manager.Remove(b);
    manager.Remove(c);
}

// A script object's memory: the header, then the native pointer.
struct FakeScriptObject
{
    alignas(16) unsigned char bytes[kScriptingObjectHeaderSize + sizeof(void*)] = {};
    ScriptingObjectPtr Get() { return reinterpret_cast<ScriptingObjectPtr>(bytes); }
    // Copies the pointer as bytes, since the storage is a plain byte array and not a pointer
    // object.
    void Set(void* pointer) { std::memcpy(bytes + kScriptingObjectHeaderSize, &pointer, sizeof(pointer)); }
    void* GetPointer() const
    {
        void* pointer;
        std::memcpy(&pointer, bytes + kScriptingObjectHeaderSize, sizeof(pointer));
        return pointer;
    }
};

// Allocates under the culling label, as the script entry points destroy the group themselves; a
// group on the stack could not be handed to them.
CullingGroup* NewScriptGroup()
{
    return new (LabelledNew(sizeof(CullingGroup), kMemCulling, 16, __FILE__, __LINE__)) CullingGroup();
}

TEST_P(CullingGroups, DisposeDestroysAndUnregisters)
{
    CullingGroup* group = NewScriptGroup();
    GetCullingGroupManager()->Add(*group);
    FakeScriptObject script;
    script.Set(group);
    CullingGroup_Dispose(script.Get());
    EXPECT_EQ(script.GetPointer(), nullptr);
    EXPECT_EQ(GetCullingGroupManager()->GetGroupCount(), 0);
    // The first call cleared the script object's pointer, which is what makes a repeated Dispose
    // harmless.
    CullingGroup_Dispose(script.Get());  // already gone: skipped
}

TEST_P(CullingGroups, FinalizerFailureLeavesTheDestructionToTheMainThread)
{
    ScopedLogCapture log;
    // Has to outlive the cull below, because the group is still registered after the finalizer has
    // run.
    BoundingSphere sphere{Vector3f(1, 0, 0), 1};
    CullingGroup* group = NewScriptGroup();
    group->m_TargetCamera = kCamera;
    group->SetBoundingSpheres(&sphere, 1);
    GetCullingGroupManager()->Add(*group);
    FakeScriptObject script;
    script.Set(group);
    // Runs on a second thread, which may only queue the group. Joining first makes the checks
    // below see the finished result.
    std::thread finalizer([&] { CullingGroup_FinalizerFailure(script.Get()); });
    finalizer.join();
    EXPECT_TRUE(log.Contains("Culling group was not disposed. You have to call Dispose explicitly from the main "
                             "thread. This will likely result in a crash."));
    EXPECT_EQ(script.GetPointer(), nullptr);
    // Still registered until the main thread's next culling.
    EXPECT_EQ(GetCullingGroupManager()->GetGroupCount(), 1);
    EXPECT_EQ(GetCullingGroupManager()->GetQueuedDestructionCount(), 1);
    // Culling on the main thread works off the queue, which both unregisters the group and empties
    // the list.
    Cull();
    EXPECT_EQ(GetCullingGroupManager()->GetGroupCount(), 0);
    EXPECT_EQ(GetCullingGroupManager()->GetQueuedDestructionCount(), 0);
}

// Runs every test with queue parameters 0 and 2; the expected states and events are the same for
// both.
INSTANTIATE_TEST_SUITE_P(Workers, CullingGroups, ::testing::Values(0u, 2u));
}
