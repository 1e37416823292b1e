#include "Runtime/Serialization/AwakeFromLoadQueue.h"

#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <map>
#include <vector>

namespace
{
// Execution order by instance id. It is a global because ExecutionOrderOf is a free function and
// has no other way to reach a test's data.
std::map<int, int> g_ExecutionOrders;

int ExecutionOrderOf(Object& behaviour)
{
    auto it = g_ExecutionOrders.find(behaviour.GetInstanceID());
    return it != g_ExecutionOrders.end() ? it->second : 0;
}

class AwakeFromLoadQueueTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The queue is watched through the stand-ins' recorded wake calls.
        StartObjectModel(nullptr, CoreClasses::StandIns);
        // The map outlives a test, so an entry left by an earlier one would give its order to a
        // behaviour that has the same id.
        g_ExecutionOrders.clear();
        SetScriptExecutionOrderFunction(&ExecutionOrderOf);
    }
    void TearDown() override
    {
        SetScriptExecutionOrderFunction(nullptr);
        ObjectModelTest::TearDown();
    }

    // A loaded object: given id, made as on the loading thread.
    static Object* Loaded(int classID, int instanceID)
    {
        // LoadingThread mode keeps the object out of the id map until the queue's
        // RegisterObjectInstanceIDs has run.
        return Produce(classID, instanceID, kMemBaseObject, ObjectCreationMode::LoadingThread);
    }
    // Passes 0 as the id, so a test that needs the id asks the object for it.
    static Object* Made(int classID) { return Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default); }

    static std::vector<int> CalledIDs()
    {
        // The ids stay in call order and repeats are kept, so one comparison shows a missing,
        // doubled or misplaced wake.
        std::vector<int> ids;
        for (const FinishLoadCall& call : GetFinishLoadCalls())
            ids.push_back(call.instanceID);
        return ids;
    }
    static std::vector<int> CalledClasses()
    {
        std::vector<int> classes;
        for (const FinishLoadCall& call : GetFinishLoadCalls())
            classes.push_back(call.classID);
        return classes;
    }
};
} // namespace

TEST_F(AwakeFromLoadQueueTest, BucketsFollowTheOrderOfKinds)
{
    struct Case
    {
        int classID;
        int bucket;
        const char* why;
    };
    // Buckets 0 to 13 each have at least one row. Subclasses are not treated alike: a Texture
    // subclass (28) leaves bucket 3 for 7, while a Collider2D subclass (61) stays with its base in
    // 10.
    const Case cases[] = {
        {5, 0, "a global manager"},
        {104, 0, "a level manager"},
        {1, 1, "GameObject"},
        {4, 2, "Transform"},
        {224, 2, "RectTransform"},
        {27, 3, "Texture exactly"},
        {28, 7, "a Texture subclass is an ordinary asset"},
        {89, 7, "Cubemap"},
        {48, 4, "Shader"},
        {21, 5, "Material"},
        {156, 6, "class 156"},
        {43, 7, "Mesh"},
        {74, 7, "AnimationClip"},
        {223, 8, "Canvas"},
        {50, 9, "Rigidbody2D"},
        {54, 9, "Rigidbody"},
        {53, 10, "Collider2D"},
        {61, 10, "a Collider2D subclass"},
        {65, 11, "a 3D collider is an ordinary component"},
        {20, 11, "Camera"},
        {222, 11, "CanvasRenderer"},
        {95, 12, "Animator"},
        {114, 13, "MonoBehaviour"},
        {7, 7, "an unregistered id"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::GetBucket(c.classID), c.bucket) << c.classID << " " << c.why;
}

TEST_F(AwakeFromLoadQueueTest, CallsBucketByBucketInTheOrderOfKinds)
{
    // Added in the reverse of their kind order.
    const int classes[] = {114, 95, 65, 61, 50, 223, 43, 21, 48, 28, 4, 1, 78};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (int classID : classes)
        queue.Add(*Made(classID));
    EXPECT_EQ(queue.GetItemCount(), 13u);

    queue.AwakeFromLoad(AwakeFromLoadMode::Created);
    // Classes 43 and 28 share bucket 7, and the one added first is woken first.
    EXPECT_EQ(CalledClasses(), (std::vector<int>{78, 1, 4, 48, 21, 43, 28, 223, 50, 61, 65, 95, 114}));
    for (const FinishLoadCall& call : GetFinishLoadCalls())
        EXPECT_EQ(call.mode, AwakeFromLoadMode::Created);

    // Clearing empties the queue: a later pass makes no calls.
    GetFinishLoadCalls().clear();
    queue.Clear();
    queue.AwakeFromLoad(AwakeFromLoadMode::Activated);
    EXPECT_TRUE(GetFinishLoadCalls().empty());
}

TEST_F(AwakeFromLoadQueueTest, LoadedObjectsAreRegisteredThenWokenByKindAndId)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The Transform has the lowest id and is added first, and the game objects come in falling id
    // order. Neither the order of adding (10, 14, 12) nor plain id order (10, 12, 14) gives the
    // expected 12, 14, 10.
    queue.Add(*Loaded(StandInTransform::kClassID, 10));
    queue.Add(*Loaded(StandInGameObject::kClassID, 14));
    queue.Add(*Loaded(StandInGameObject::kClassID, 12));
    // Adding an object to the queue does not make its id resolve.
    EXPECT_EQ(FindObjectInIDMap(12), nullptr);

    queue.RegisterObjectInstanceIDs();
    for (int id : {10, 12, 14})
        EXPECT_NE(FindObjectInIDMap(id), nullptr) << id;

    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(CalledIDs(), (std::vector<int>{12, 14, 10}));
    for (const FinishLoadCall& call : GetFinishLoadCalls())
        EXPECT_EQ(call.mode, AwakeFromLoadMode::LoadedFromFile);
}

TEST_F(AwakeFromLoadQueueTest, ScriptBehavioursRunByExecutionOrderThenNewestFirst)
{
    struct Behaviour
    {
        int id;
        int order;
    };
    const Behaviour behaviours[] = {{20, 0}, {30, 0}, {40, -100}, {50, 5}};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (const Behaviour& b : behaviours)
    {
        g_ExecutionOrders[b.id] = b.order;
        queue.Add(*Loaded(StandInMonoBehaviour::kClassID, b.id));
    }
    queue.RegisterObjectInstanceIDs();
    // The lookup starts from an id, so it must follow the registration; before it, 40 would not
    // resolve and would count as 0.
    EXPECT_EQ(GetScriptExecutionOrder(40), -100);
    EXPECT_EQ(GetScriptExecutionOrder(12345), 0) << "an id that does not resolve";

    queue.AwakeFromLoad(AwakeFromLoadMode::Created);
    // Order -100 puts 40 first, 30 and 20 tie at 0 and the higher id goes ahead, and order 5 puts
    // 50 last.
    EXPECT_EQ(CalledIDs(), (std::vector<int>{40, 30, 20, 50}));

    // The persistent manager's pass orders by id alone.
    GetFinishLoadCalls().clear();
    // The order function is still installed here, yet the -100 of 40 does not move it to the
    // front.
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(CalledIDs(), (std::vector<int>{20, 30, 40, 50}));
}

TEST_F(AwakeFromLoadQueueTest, ObjectsDestroyedDuringAPassAreSkippedAndAddedOnesWait)
{
    Object* gameObject = Made(StandInGameObject::kClassID);
    Object* victim = Made(StandInCamera::kClassID);
    // Read before the pass, because victim dangles once the hook has destroyed the object.
    const int victimID = victim->GetInstanceID();
    Object* latecomer = Made(StandInCamera::kClassID);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*gameObject);
    queue.Add(*victim);

    // The game object's FinishLoad destroys a component of a later bucket
    // and queues another one.
    GetFinishLoadHook() = [&](Object& object) {
        // Waking any other object must not run the lines below, which would destroy victim a
        // second time.
        if (&object != gameObject)
            return;
        DestroyObjectHighLevel(victim);
        queue.Add(*latecomer);
    };
    queue.AwakeFromLoad(AwakeFromLoadMode::Created);
    // Cameras are in bucket 11 and the game object in bucket 1, so both changes happen before the
    // pass gets to the cameras.
    EXPECT_EQ(CalledIDs(), (std::vector<int>{gameObject->GetInstanceID()}));
    EXPECT_EQ(FindObjectInIDMap(victimID), nullptr);

    // The hook has to go before the second pass: the game object is woken again, and the hook
    // would then destroy the dangling victim once more.
    GetFinishLoadHook() = nullptr;
    GetFinishLoadCalls().clear();
    queue.AwakeFromLoad(AwakeFromLoadMode::Created);
    // A pass does not empty the queue, so the game object is called again and the latecomer now
    // has its turn.
    EXPECT_EQ(CalledIDs(), (std::vector<int>{gameObject->GetInstanceID(), latecomer->GetInstanceID()}));
}
