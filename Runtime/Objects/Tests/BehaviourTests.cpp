// Behaviour membership in the update lists and the update pass's tolerance
// of changes made from inside the calls.
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// A behaviour that joins the frame's update list at its execution order and
// records each call by name.
class UpdateProbe : public Behaviour
{
    ORVAN_OBJECT_CLASS(UpdateProbe, Behaviour, 325, "UpdateProbe", false)

public:
    void Update() override
    {
        CallLog().push_back(m_Label);
        if (onUpdate)
            onUpdate();
    }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, executionOrder); }
    void RemoveFromManager() override { m_Node.Unlink(); }

    std::string m_Label;
    int executionOrder = 0;
    std::function<void()> onUpdate;

protected:
    explicit UpdateProbe(MemoryLabel label) : Behaviour(label), m_Node(this) {}
    ~UpdateProbe() override = default;

private:
    BehaviourListNode m_Node;
};

class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CallLog().clear();
        RegisterClassCallbacks(UpdateProbe::kClassID, &ObjectClass<UpdateProbe>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        StartObjectModel();
        m_GameObject = static_cast<GameObject*>(
            Produce(GameObject::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        m_GameObject->Reset();
        m_GameObject->FinishLoad(AwakeFromLoadMode::Created);
        m_GameObject->SetActive(true);
    }
    void TearDown() override { StopObjectModel(); }

    UpdateProbe* Add(const char* label, int executionOrder = 0, GameObject* gameObject = nullptr)
    {
        UpdateProbe* probe =
            static_cast<UpdateProbe*>(Produce(UpdateProbe::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        probe->m_Label = label;
        probe->executionOrder = executionOrder;
        (gameObject != nullptr ? gameObject : m_GameObject)->AddComponentInternal(*probe);
        return probe;
    }
    static std::vector<std::string> Pass()
    {
        CallLog().clear();
        GetBehaviourManager().Update();
        return CallLog();
    }
    using Names = std::vector<std::string>;

    GameObject* m_GameObject = nullptr;
};

TEST_F(BehaviourTest, InTheListExactlyWhileEnabledAndActive)
{
    GameObject* inactive = static_cast<GameObject*>(
        Produce(GameObject::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    inactive->FinishLoad(AwakeFromLoadMode::Created);
    UpdateProbe* probe = Add("probe", 0, inactive);
    probe->SetEnabled(false);
    probe->SetEnabled(true);
    EXPECT_FALSE(probe->IsAddedToManager()) << "enabled on an inactive game object only stores the flag";
    EXPECT_EQ(Pass(), Names{});

    inactive->SetActive(true);
    EXPECT_TRUE(probe->IsAddedToManager());
    EXPECT_EQ(Pass(), Names{"probe"});

    probe->SetEnabled(false);
    EXPECT_EQ(Pass(), Names{});
    probe->SetEnabled(true);
    inactive->SetActive(false);
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_EQ(Pass(), Names{});
    EXPECT_EQ(GetBehaviourManager().GetListedCount(), 0u);
}

TEST_F(BehaviourTest, ExecutionOrderBucketsThenOrderAdded)
{
    Add("late", 10);
    Add("first-default");
    Add("early", -5);
    Add("second-default");
    EXPECT_EQ(Pass(), (Names{"early", "first-default", "second-default", "late"}));
}

TEST_F(BehaviourTest, PassSurvivesChangesMadeFromInsideTheCalls)
{
    UpdateProbe* a = Add("a");
    UpdateProbe* b = Add("b");
    UpdateProbe* c = Add("c");
    UpdateProbe* d = Add("d");
    UpdateProbe* e = Add("e");
    UpdateProbe* added = nullptr;

    // a: disables itself; b: destroys c (a later turn); d: disables and
    // re-enables itself; e: adds a behaviour with a lower order.
    a->onUpdate = [a] { a->SetEnabled(false); };
    b->onUpdate = [b, c] {
        DestroyObject(c);
        b->onUpdate = nullptr;
    };
    d->onUpdate = [d] {
        d->SetEnabled(false);
        d->SetEnabled(true);
        d->onUpdate = nullptr;
    };
    e->onUpdate = [this, e, &added] {
        added = Add("added", -1);
        e->onUpdate = nullptr;
    };
    EXPECT_EQ(Pass(), (Names{"a", "b", "d", "e"}));
    ASSERT_NE(added, nullptr);
    // The newcomer runs from the next pass on, first by its order; the
    // re-enabled one has moved to the end of its bucket.
    EXPECT_EQ(Pass(), (Names{"added", "b", "e", "d"}));
    EXPECT_EQ(Pass(), (Names{"added", "b", "e", "d"}));
}

TEST_F(BehaviourTest, EnabledFlagIsSerializedAsAnAlignedByte)
{
    UpdateProbe* probe = Add("probe");
    probe->SetEnabled(false);
    TypeTree tree;
    BuildTree(*probe, tree);
    const TypeTreeIterator enabled = tree.Root().Children().Next();
    EXPECT_STREQ(enabled.Name(), "m_Enabled");
    EXPECT_STREQ(enabled.Type(), "UInt8");
    // The game object reference, the flag, three bytes of padding.
    const Bytes bytes = WriteToBytes(*probe);
    ASSERT_EQ(bytes.size(), 12u + 4u);
    EXPECT_EQ(bytes[12], 0);

    UpdateProbe* copy = Add("copy");
    EXPECT_FALSE(ReadFromBytes<StreamReadTransfer>(bytes, *copy).outOfBounds);
    EXPECT_FALSE(copy->GetEnabled());
    // A read does not move the behaviour; its next wake does.
    copy->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_FALSE(copy->IsAddedToManager());
}
} // namespace
