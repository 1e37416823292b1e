/*
 * Clones assets, components and whole game object trees with the real GameObject and Transform
 * classes, then compares each copy with its source. The probe component carries a value and a
 * reference through serialization and writes its awakenings to a shared event log, which a message
 * handler also fills, so tests can check order as well as content. The fixture registers the test
 * classes, starts the object model and builds nodes that each hold a transform and a probe. Later
 * tests cover parenting modes, world poses, a large tree, cloning into the source's own tree, and
 * binding scripts before waking.
 */
#include "Runtime/Objects/CloneObject.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// What happened to the probes, in order: "awake <id> <mode>" and
// "children-changed <id>".
std::vector<std::string>& EventLog()
{
    // One log serves every test in the process, so SetUp empties it, and tests that compare it in
    // full clear it again after building their scene.
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Runs inside every probe's FinishLoad (null: none).
std::function<void(Object&)>& ProbeAwakeHook()
{
    static std::function<void(Object&)> s_Hook;
    return s_Hook;
}

// Test classes take ids that no engine class uses (below the class id bound).

// A component with a value and a reference, as script fields have them.
class CloneProbe : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(CloneProbe, Orvan::Component, 321, "CloneProbe", false)
    ORVAN_DECLARE_SERIALIZE(CloneProbe)

public:
    // The entry is logged before the hook runs, so anything the hook causes to be logged follows
    // the awakening it belongs to. The mode is written as its integer value.
    void FinishLoad(AwakeFromLoadMode mode) override
    {
        EventLog().push_back("awake " + std::to_string(GetInstanceID()) + " " + std::to_string(int(mode)));
        if (ProbeAwakeHook())
            ProbeAwakeHook()(*this);
    }

    int m_Value = 0;
    PPtr<Object> m_Target;

protected:
    explicit CloneProbe(MemoryLabel label) : Orvan::Component(label) {}
    ~CloneProbe() override = default;
};

// Cloned values travel through this function, so a new field must be transferred here for a clone
// to receive it. Reader and writer share the one body, which keeps the field order the same on
// both sides.
template <class TransferFunction>
void CloneProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    // Transferred as a PPtr, not as a raw pointer, so that cloning can recognize the reference and
    // redirect it when its target was cloned too.
    transfer.Transfer(m_Target, "m_Target");
}
ORVAN_IMPLEMENT_SERIALIZE(CloneProbe)

// A named asset with one field, as a material is.
class CloneAsset : public NamedObject
{
    ORVAN_OBJECT_CLASS(CloneAsset, NamedObject, 322, "CloneAsset", false)
    ORVAN_DECLARE_SERIALIZE(CloneAsset)

public:
    float m_Shininess = 0.0f;

protected:
    explicit CloneAsset(MemoryLabel label) : NamedObject(label) {}
    ~CloneAsset() override = default;
};

template <class TransferFunction>
void CloneAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shininess, "m_Shininess");
}
ORVAN_IMPLEMENT_SERIALIZE(CloneAsset)

void RecordChildrenChanged(Object* receiver, int, MessageData&)
{
    // The id logged is that of the probe receiving the message, not of its game object, so
    // expectations are built with ProbeOf(parent).
    EventLog().push_back("children-changed " + std::to_string(receiver->GetInstanceID()));
}

class CloneObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EventLog().clear();
        ProbeAwakeHook() = nullptr;
        RegisterClassCallbacks(CloneProbe::kClassID, &ObjectClass<CloneProbe>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(CloneAsset::kClassID, &ObjectClass<CloneAsset>::RegisterRTTI, nullptr, nullptr,
                               nullptr);
        // The engine's start-up with the real game object and transform
        // classes (no stand-ins).
        CreateObjectRegistry();
        CreateEventManager();
        StartObjectModelClasses();
        // The handler is added between the two start-up calls, once the probe's class has been
        // started and before start-up is finished.
        RegisterMessageHandler(CloneProbe::kClassID, kOnTransformChildrenChanged, &RecordChildrenChanged, 0);
        FinishObjectModelClasses();
    }
    void TearDown() override
    {
        // A test's hook may capture that test's locals by reference, and those are gone by now. It
        // is dropped before shutdown so that nothing can call it with dead captures.
        ProbeAwakeHook() = nullptr;
        StopObjectModel();
    }

    // An active game object with a transform (under parent, keeping its
    // local values) and a probe.
    static GameObject& NewGameObject(const char* name, Transform* parent = nullptr,
                                     int transformClassID = Transform::kClassID)
    {
        // The transform is added before the probe, so each node has exactly two components.
        // Parenting comes last and can notify the parent's probe, which is why building a scene
        // may leave entries in the event log.
        GameObject* gameObject = ProduceObject<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform =
            static_cast<Transform*>(Produce(transformClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        transform->Reset();
        gameObject->AddComponentInternal(*transform);
        CloneProbe* probe = ProduceObject<CloneProbe>();
        gameObject->AddComponentInternal(*probe);
        gameObject->Activate();
        if (parent != nullptr)
        {
            // Local values are kept, so a child built here starts at its reset pose relative to
            // the parent, wherever the parent stands.
            EXPECT_TRUE(transform->SetParent(parent, TransformParentMode::LocalPositionStays));
        }
        return *gameObject;
    }

    // These accessors dereference without a check, so they suit only objects that have the
    // component asked for, as those from NewGameObject and their clones do.
    static Transform& TransformOf(const GameObject& gameObject) { return *gameObject.QueryTransform(); }
    static CloneProbe& ProbeOf(const GameObject& gameObject) { return *gameObject.QueryComponentExact<CloneProbe>(); }
    static GameObject& GameObjectOf(const Transform& transform) { return *transform.GetGameObjectPtr(); }
};
} // namespace

TEST_F(CloneObjectTest, CloningAComponentCopiesItsHierarchyAndRedirectsInsideReferencesOnly)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewGameObject("Child", &TransformOf(root));
    GameObject& grandchild = NewGameObject("Grandchild", &TransformOf(child));
    GameObject& outside = NewGameObject("Outside");
    // The asset is no part of the hierarchy, so it must be shared by the clone and not copied.
    CloneAsset* asset = ProduceObject<CloneAsset>();
    TransformOf(child).SetLocalPosition(Vector3f(1, 2, 3));
    child.SetActive(false);
    child.SetLayer(5);
    ProbeOf(root).m_Value = 7;
    ProbeOf(root).m_Target = &ProbeOf(grandchild); // inside
    ProbeOf(child).m_Target = &outside;             // another scene object
    ProbeOf(grandchild).m_Target = asset;           // an asset

    // Cloning starts from a component, yet the whole game object with its descendants is copied.
    // The result is the counterpart of the object passed in, here the root clone's probe and not
    // its game object.
    Object* result = CloneObject(ProbeOf(root));

    CloneProbe* probe = ObjectCast<CloneProbe>(result);
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(probe, &ProbeOf(root));
    EXPECT_EQ(probe->m_Value, 7);
    GameObject& rootClone = probe->GetGameObject();
    // Only the top of the copy gets the suffix; the child below keeps its plain name.
    EXPECT_STREQ(rootClone.GetName(), "Root(Clone)");
    EXPECT_STREQ(root.GetName(), "Root");
    EXPECT_EQ(&ProbeOf(rootClone), probe);
    EXPECT_TRUE(rootClone.IsActive());

    Transform& cloneRoot = TransformOf(rootClone);
    EXPECT_EQ(cloneRoot.GetParent(), nullptr);
    ASSERT_EQ(cloneRoot.GetChildrenCount(), 1u);
    GameObject& childClone = GameObjectOf(*cloneRoot.GetChild(0));
    ASSERT_EQ(TransformOf(childClone).GetChildrenCount(), 1u);
    GameObject& grandchildClone = GameObjectOf(*TransformOf(childClone).GetChild(0));
    EXPECT_STREQ(childClone.GetName(), "Child");
    EXPECT_NE(&childClone, &child);
    EXPECT_NE(&grandchildClone, &grandchild);
    // The child's own inactive state, layer and local position are copied, while the root clone
    // stays active like its source.
    EXPECT_FALSE(childClone.IsActive());
    EXPECT_EQ(childClone.GetLayer(), 5u);
    EXPECT_TRUE(NearlyEqual(TransformOf(childClone).GetLocalPosition(), Vector3f(1, 2, 3)));
    // A clone without a parent has transform storage of its own. Sharing the source's would tie
    // the two trees together.
    EXPECT_NE(cloneRoot.GetTransformAccess().hierarchy, TransformOf(root).GetTransformAccess().hierarchy);
    ExpectHierarchyConsistent(cloneRoot);

    // Every component of a clone is attached to that clone.
    for (GameObject* clone : {&rootClone, &childClone, &grandchildClone})
    {
        // Two means the transform and the probe. A third would show that a component was copied or
        // attached twice.
        ASSERT_EQ(clone->GetComponentCount(), 2u);
        for (std::size_t i = 0; i < clone->GetComponentCount(); ++i)
            EXPECT_EQ(clone->GetComponentAtIndex(i).GetGameObjectPtr(), clone) << clone->GetName() << " " << i;
    }

    // The three kinds of reference in turn: the target inside the copied tree becomes its clone,
    // while the scene object outside it and the asset keep their original ids.
    EXPECT_EQ(probe->m_Target.GetInstanceID(), ProbeOf(grandchildClone).GetInstanceID());
    EXPECT_EQ(ProbeOf(childClone).m_Target.GetInstanceID(), outside.GetInstanceID());
    EXPECT_EQ(ProbeOf(grandchildClone).m_Target.GetInstanceID(), asset->GetInstanceID());

    // The sources are untouched.
    EXPECT_EQ(ProbeOf(root).m_Target.GetInstanceID(), ProbeOf(grandchild).GetInstanceID());
    // Still one child, so the parentless clone was not hung into the source tree.
    EXPECT_EQ(TransformOf(root).GetChildrenCount(), 1u);
    ExpectHierarchyConsistent(TransformOf(root));
}

TEST_F(CloneObjectTest, CloningASingleAssetGivesOneVisibleNamedCopy)
{
    CloneAsset* asset = ProduceObject<CloneAsset>();
    asset->SetName("Shiny");
    asset->m_Shininess = 0.75f;
    // A non-zero value is needed here, or the later check that the clone's flags are 0 would prove
    // nothing.
    asset->SetHideFlags(5);

    CloneAsset* clone = ObjectCast<CloneAsset>(CloneObject(*asset));

    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, asset);
    EXPECT_STREQ(clone->GetName(), "Shiny(Clone)");
    EXPECT_STREQ(asset->GetName(), "Shiny");
    EXPECT_FLOAT_EQ(clone->m_Shininess, 0.75f);
    // Hide flags are left behind by cloning, while the source keeps its 5.
    EXPECT_EQ(clone->GetHideFlags(), 0);
    EXPECT_EQ(asset->GetHideFlags(), 5);
}

TEST_F(CloneObjectTest, CopySerializedDataFillsAnObjectOfTheSameClassOnly)
{
    CloneAsset* source = ProduceObject<CloneAsset>();
    source->SetName("Shiny");
    source->m_Shininess = 0.5f;
    CloneAsset* destination = ProduceObject<CloneAsset>();
    CopySerializedData(*source, *destination);
    // The name arrives without a suffix: adding "(Clone)" belongs to CloneObject, not to the plain
    // data copy.
    EXPECT_STREQ(destination->GetName(), "Shiny");
    EXPECT_FLOAT_EQ(destination->m_Shininess, 0.5f);

    GameObject* other = ProduceObject<GameObject>();
    ASSERT_NE(other, nullptr);
    // Capturing starts after both objects exist, so the single expected message can come only from
    // the refused copy.
    ScopedLogCapture capture;
    CopySerializedData(*source, *other);
    EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"Source and Destination Types do not match"});
    // The destination still has its empty name, so the class mismatch stopped the copy before the
    // source's name was written.
    EXPECT_STREQ(other->GetName(), "");
}

TEST_F(CloneObjectTest, CloneOfAHiddenGameObjectIsVisibleWithAllItsComponents)
{
    GameObject& hidden = NewGameObject("Hidden");
    hidden.SetHideFlags(3);

    GameObject* clone = ObjectCast<GameObject>(CloneObject(hidden));

    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetHideFlags(), 0);
    // Components have hide flags of their own, so a visible game object alone would not prove that
    // its components are visible.
    for (std::size_t i = 0; i < clone->GetComponentCount(); ++i)
        EXPECT_EQ(clone->GetComponentAtIndex(i).GetHideFlags(), 0) << i;
    EXPECT_EQ(hidden.GetHideFlags(), 3);
}

TEST_F(CloneObjectTest, ClonesAreAwokenOnlyAfterAllExistInTheQueueOrder)
{
    GameObject& root = NewGameObject("Root");
    GameObject& a = NewGameObject("A", &TransformOf(root));
    GameObject& b = NewGameObject("B", &TransformOf(root));
    // A reference from a child's probe up to the root's probe: at the first awakening it must
    // already point at the root's clone.
    ProbeOf(b).m_Target = &ProbeOf(root);
    // Drops whatever building the scene logged, because the log is compared as a whole at the end.
    EventLog().clear();

    // At the first awake every clone exists, is visible and points at clones.
    bool checked = false;
    // The hook runs inside the first FinishLoad of a cloned probe, when cloning is still under
    // way. The checks must be made there, since after CloneObject returns the order could no
    // longer be seen.
    ProbeAwakeHook() = [&](Object& awoken) {
        if (checked)
            return;
        // Set before the assertions, because a failing one leaves this lambda early and later
        // probes would otherwise repeat the checks.
        checked = true;
        // Any of the three probes may be the first to wake, so the root clone is found by climbing
        // from whichever it is.
        Transform* top = static_cast<CloneProbe&>(awoken).GetGameObject().QueryTransform();
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        GameObject& rootClone = GameObjectOf(*top);
        ASSERT_EQ(TransformOf(rootClone).GetChildrenCount(), 2u);
        // B was parented after A, so its clone is child 1.
        GameObject& bClone = GameObjectOf(*TransformOf(rootClone).GetChild(1));
        EXPECT_EQ(ProbeOf(bClone).m_Target.GetInstanceID(), ProbeOf(rootClone).GetInstanceID());
        EXPECT_EQ(bClone.GetHideFlags(), 0);
    };

    GameObject* rootClone = ObjectCast<GameObject>(CloneObject(root));
    ASSERT_NE(rootClone, nullptr);
    // Without this the test could pass with a hook that never ran and so checked nothing.
    EXPECT_TRUE(checked);

    // Probes are awoken in the order they were queued: the table's order,
    // which follows the source ids.
    std::vector<std::pair<int, const CloneProbe*>> bySource;
    // Sources and clones are listed in the same order, so equal indices belong together when the
    // pairs are formed below.
    const GameObject* sources[] = {&root, &a, &b};
    const GameObject* clones[] = {rootClone, &GameObjectOf(*TransformOf(*rootClone).GetChild(0)),
                                  &GameObjectOf(*TransformOf(*rootClone).GetChild(1))};
    for (int i = 0; i < 3; ++i)
        bySource.emplace_back(ProbeOf(*sources[i]).GetInstanceID(), &ProbeOf(*clones[i]));
    // Pairs sort by the source probe's id first. Those ids are unique, so the clone pointers never
    // decide the order.
    std::sort(bySource.begin(), bySource.end());
    std::vector<std::string> expected;
    // The trailing 4 is the integer value of the mode that the probe's FinishLoad logs.
    for (const auto& [sourceID, clone] : bySource)
        expected.push_back("awake " + std::to_string(clone->GetInstanceID()) + " 4");
    // Comparing the full log also shows that linking the clones to one another sent no
    // children-changed message.
    EXPECT_EQ(EventLog(), expected);
}

TEST_F(CloneObjectTest, CloneUnderAParentKeepsTheWorldOrTheLocalPose)
{
    struct Case
    {
        const char* name;
        TransformParentMode mode;
    };
    const Case kCases[] = {
        {"world position stays", TransformParentMode::WorldPositionStays},
        {"local position stays", TransformParentMode::LocalPositionStays},
    };
    for (const Case& c : kCases)
    {
        GameObject& holder = NewGameObject("Holder");
        TransformOf(holder).SetLocalPosition(Vector3f(1, 2, 3));
        TransformOf(holder).SetLocalScale(Vector3f(2, 2, 2));
        GameObject& source = NewGameObject("Source", &TransformOf(holder));
        // With the holder at (1, 2, 3) and scaled by 2, the source stands in the world at (1 + 2 *
        // 1, 2, 3) = (3, 2, 3). Keeping the world pose must put the clone there, while keeping the
        // local pose must leave it at (1, 0, 0) relative to the new parent.
        TransformOf(source).SetLocalPosition(Vector3f(1, 0, 0));
        GameObject& parent = NewGameObject("Parent");
        // A child that is already there makes the position of the clone visible: it must be
        // appended as child 1, not put in front.
        GameObject& sibling = NewGameObject("Sibling", &TransformOf(parent));
        TransformOf(parent).SetLocalPosition(Vector3f(10, 0, 0));
        // A quarter turn about Y. It makes the two modes differ in rotation as well as in
        // position.
        TransformOf(parent).SetLocalRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
        EventLog().clear();

        GameObject* clone = ObjectCast<GameObject>(CloneObjectWithParent(source, TransformOf(parent), c.mode));

        ASSERT_NE(clone, nullptr) << c.name;
        Transform& cloneTransform = TransformOf(*clone);
        EXPECT_EQ(cloneTransform.GetParent(), &TransformOf(parent)) << c.name;
        ASSERT_EQ(TransformOf(parent).GetChildrenCount(), 2u) << c.name;
        EXPECT_EQ(TransformOf(parent).GetChild(0), &TransformOf(sibling)) << c.name;
        EXPECT_EQ(TransformOf(parent).GetChild(1), &cloneTransform) << c.name;
        ExpectHierarchyConsistent(TransformOf(parent));
        if (c.mode == TransformParentMode::WorldPositionStays)
        {
            EXPECT_TRUE(NearlyEqual(cloneTransform.GetPosition(), TransformOf(source).GetPosition())) << c.name;
            EXPECT_TRUE(NearlyEqual(cloneTransform.GetRotation(), TransformOf(source).GetRotation())) << c.name;
            // The new parent is unscaled, so the clone has to take over the factor 2 that its
            // source inherited from the holder.
            EXPECT_TRUE(NearlyEqual(cloneTransform.GetLossyScale(), Vector3f(2, 2, 2))) << c.name;
        }
        else
        {
            // The local position is copied as it is, although the new parent's offset and turn
            // place the clone elsewhere in the world.
            EXPECT_TRUE(NearlyEqual(cloneTransform.GetLocalPosition(), Vector3f(1, 0, 0))) << c.name;
        }

        // The parent hears of its new child after the clone was awoken.
        const std::vector<std::string> expected = {
            "awake " + std::to_string(ProbeOf(*clone).GetInstanceID()) + " 4",
            "children-changed " + std::to_string(ProbeOf(parent).GetInstanceID()),
        };
        EXPECT_EQ(EventLog(), expected) << c.name;
    }
}

TEST_F(CloneObjectTest, RectTransformCloneKeepsItsWorldRectangleUnderANewParent)
{
    constexpr int kRect = UI::RectTransform::kClassID;
    GameObject& canvas = NewGameObject("Canvas", nullptr, kRect);
    // The root rectangle has no parent rectangle to stretch with, so its size is the size delta,
    // 200 by 100.
    static_cast<UI::RectTransform&>(TransformOf(canvas)).SetSizeDelta(Vector2f(200, 100));
    GameObject& panel = NewGameObject("Panel", &TransformOf(canvas), kRect);
    auto& panelRect = static_cast<UI::RectTransform&>(TransformOf(panel));
    panelRect.SetAnchorMin(Vector2f(0, 0));
    panelRect.SetAnchorMax(Vector2f(1, 1));
    // The anchors span the whole canvas, so the panel measures 200 - 20 = 180 by 100 - 10 = 90.
    panelRect.SetSizeDelta(Vector2f(-20, -10));
    panelRect.SetAnchoredPosition(Vector2f(5, 7));
    GameObject& other = NewGameObject("Other", nullptr, kRect);
    TransformOf(other).SetLocalPosition(Vector3f(30, 40, 0));
    // The new parent is smaller than the canvas. With an unchanged size delta the clone would
    // shrink to 50 - 20 = 30 by 50 - 10 = 40.
    static_cast<UI::RectTransform&>(TransformOf(other)).SetSizeDelta(Vector2f(50, 50));

    GameObject* clone = ObjectCast<GameObject>(
        CloneObjectWithParent(panel, TransformOf(other), TransformParentMode::WorldPositionStays));

    ASSERT_NE(clone, nullptr);
    auto* cloneRect = ObjectCast<UI::RectTransform>(&TransformOf(*clone));
    ASSERT_NE(cloneRect, nullptr);
    EXPECT_EQ(cloneRect->GetParent(), &TransformOf(other));
    EXPECT_TRUE(NearlyEqual(cloneRect->GetPosition(), panelRect.GetPosition()));
    EXPECT_FLOAT_EQ(cloneRect->GetRect().width, panelRect.GetRect().width);
    EXPECT_FLOAT_EQ(cloneRect->GetRect().height, panelRect.GetRect().height);
    // The anchors stay stretched, so the size delta has to take up the difference: 180 - 50 = 130
    // and 90 - 50 = 40.
    EXPECT_EQ(cloneRect->GetAnchorMax(), Vector2f(1, 1));
}

TEST_F(CloneObjectTest, InstantiatePutsTheCloneAtTheWorldPose)
{
    const Vector3f position(4, 5, 6);
    const Quaternionf rotation(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    GameObject& source = NewGameObject("Source");
    // The source's own pose differs from the requested one, so a clone that merely kept the copied
    // pose would fail.
    TransformOf(source).SetLocalPosition(Vector3f(-1, -1, -1));
    GameObject& parent = NewGameObject("Parent");
    TransformOf(parent).SetLocalPosition(Vector3f(0, 10, 0));
    // A quarter turn about X. To reach the world position (4, 5, 6), the clone under this parent
    // needs the local position (4, 6, 5): the turn makes it (4, -5, 6) and the offset adds 10 to
    // y.
    TransformOf(parent).SetLocalRotation(Quaternionf(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)));

    GameObject* free = ObjectCast<GameObject>(InstantiateObject(source, position, rotation));
    GameObject* parented =
        ObjectCast<GameObject>(InstantiateObjectWithParent(source, TransformOf(parent), position, rotation));

    ASSERT_NE(free, nullptr);
    ASSERT_NE(parented, nullptr);
    EXPECT_STREQ(free->GetName(), "Source(Clone)");
    EXPECT_EQ(TransformOf(*free).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(*parented).GetParent(), &TransformOf(parent));
    // The same world pose is expected of both clones, so the pose arguments are not relative to
    // the parent.
    for (GameObject* clone : {free, parented})
    {
        EXPECT_TRUE(NearlyEqual(TransformOf(*clone).GetPosition(), position)) << clone->GetInstanceID();
        EXPECT_TRUE(NearlyEqual(TransformOf(*clone).GetRotation(), rotation)) << clone->GetInstanceID();
    }
    EXPECT_TRUE(NearlyEqual(TransformOf(source).GetPosition(), Vector3f(-1, -1, -1)));
    // Only the last entry is compared, because building the scene and making the first clone have
    // filled the log by now.
    EXPECT_EQ(EventLog().back(), "children-changed " + std::to_string(ProbeOf(parent).GetInstanceID()));
}

// Many pairs: every reference is looked up by bisection in the sorted table,
// and the hierarchy's scratch maps outgrow the stack.
TEST_F(CloneObjectTest, LargeHierarchyRemapsEveryReference)
{
    constexpr int kNodes = 300;
    std::vector<GameObject*> nodes;
    nodes.push_back(&NewGameObject("Node0"));
    // Each node takes up to three children: nodes 1 to 3 hang under node 0 and nodes 4 to 6 under
    // node 1. Parents have lower indices, so they exist before their children.
    for (int i = 1; i < kNodes; ++i)
        nodes.push_back(&NewGameObject(("Node" + std::to_string(i)).c_str(), &TransformOf(*nodes[(i - 1) / 3])));
    // Since 7 and 300 share no factor, every probe is the target of exactly one other; node 0
    // points at node 3 and node 50 at (350 + 3) % 300 = 53. No node points at itself.
    for (int i = 0; i < kNodes; ++i)
        ProbeOf(*nodes[i]).m_Target = &ProbeOf(*nodes[(i * 7 + 3) % kNodes]);
    // Replaces the reference to node 38's probe that the loop gave node 5.
    ProbeOf(*nodes[5]).m_Target = nodes[17]; // a game object, not a component

    GameObject* rootClone = ObjectCast<GameObject>(CloneObject(*nodes[0]));
    ASSERT_NE(rootClone, nullptr);
    ExpectHierarchyConsistent(TransformOf(*rootClone));

    // Clones by source index: the clone hierarchy mirrors the source's child
    // order, so walk both in step.
    std::vector<GameObject*> clones(kNodes, nullptr);
    // A stack of source and clone pairs still to visit. Pushing the children of both at the same
    // index keeps the pairs matched down the tree.
    std::vector<std::pair<Transform*, Transform*>> pending = {{&TransformOf(*nodes[0]), &TransformOf(*rootClone)}};
    std::map<const GameObject*, int> indexOf;
    for (int i = 0; i < kNodes; ++i)
        indexOf[nodes[i]] = i;
    while (!pending.empty())
    {
        auto [source, clone] = pending.back();
        pending.pop_back();
        // Each source reached here descends from node 0 and is in the map, so the lookup does not
        // insert a default index.
        clones[indexOf[&GameObjectOf(*source)]] = &GameObjectOf(*clone);
        // Must hold before the loop, which takes the clone's children by the source's count.
        ASSERT_EQ(source->GetChildrenCount(), clone->GetChildrenCount());
        for (std::size_t c = 0; c < source->GetChildrenCount(); ++c)
            pending.emplace_back(source->GetChild(c), clone->GetChild(c));
    }
    for (int i = 0; i < kNodes; ++i)
    {
        // A null entry means that the walk did not reach the clone of this node.
        ASSERT_NE(clones[i], nullptr) << i;
        EXPECT_NE(clones[i], nodes[i]) << i;
        // Node 5 is the exception made above: its expected target is the game object of clone 17,
        // not a probe.
        const int expected = i == 5 ? clones[17]->GetInstanceID()
                                    : ProbeOf(*clones[(i * 7 + 3) % kNodes]).GetInstanceID();
        EXPECT_EQ(ProbeOf(*clones[i]).m_Target.GetInstanceID(), expected) << i;
    }
}

// The clone goes into the tree it is copied from, below one of the copied
// nodes: the copy must be of the tree as it was.
TEST_F(CloneObjectTest, CloneUnderItsOwnDescendantCopiesTheOriginalSubtree)
{
    GameObject& root = NewGameObject("Root");
    GameObject& top = NewGameObject("Top", &TransformOf(root));
    GameObject& middle = NewGameObject("Middle", &TransformOf(top));
    GameObject& leaf = NewGameObject("Leaf", &TransformOf(middle));
    // Follows the copied run in the sequence.
    GameObject& after = NewGameObject("After", &TransformOf(root));
    // Leaf is both inside the copied tree and the clone's future parent. The reference must still
    // go to Leaf's clone.
    ProbeOf(top).m_Target = &ProbeOf(leaf);

    GameObject* clone =
        ObjectCast<GameObject>(CloneObjectWithParent(top, TransformOf(leaf), TransformParentMode::LocalPositionStays));

    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(TransformOf(*clone).GetParent(), &TransformOf(leaf));
    // Top's clone has Middle's clone as its single child, like Top itself.
    ASSERT_EQ(TransformOf(*clone).GetChildrenCount(), 1u);
    Transform& middleClone = *TransformOf(*clone).GetChild(0);
    ASSERT_EQ(middleClone.GetChildrenCount(), 1u);
    Transform& leafClone = *middleClone.GetChild(0);
    // The original Leaf gains a child through this very call. Its clone has none, which shows that
    // the tree was read as it stood before the attachment.
    EXPECT_EQ(leafClone.GetChildrenCount(), 0u);
    EXPECT_EQ(ProbeOf(*clone).m_Target.GetInstanceID(), ProbeOf(GameObjectOf(leafClone)).GetInstanceID());
    // After keeps its parent and gains no children, although three nodes were inserted ahead of it
    // in the sequence.
    EXPECT_EQ(TransformOf(after).GetParent(), &TransformOf(root));
    EXPECT_EQ(TransformOf(after).GetChildrenCount(), 0u);
    // The root's count includes itself: five original nodes plus the clones of Top, Middle and
    // Leaf make 8.
    EXPECT_EQ(TransformOf(root).GetTransformAccess().hierarchy->deepChildCounts[0], 8u);
    ExpectHierarchyConsistent(TransformOf(root));
}

namespace
{
// A script seam that binds clones as a script runtime would and records
// each binding with whether the clone had been awoken yet.
class BindingRecorder final : public IScriptBehaviourSupport
{
public:
    // Ids are stored instead of pointers, so a binding can still be compared without touching the
    // objects.
    struct Binding
    {
        int cloneID;
        int sourceID;
        bool cloneAwokenBefore;
    };
    std::vector<Binding> bindings;

    void CopyScriptFrom(Orvan::Component& clone, const Orvan::Component& source) override
    {
        bool awoken = false;
        // Any recorded event with the clone's id counts as already awoken. The answer has to be
        // taken during the call, since the clone wakes later and would then be in the list anyway.
        for (const ComponentEvent& event : GetComponentEvents())
            awoken = awoken || event.instanceID == clone.GetInstanceID();
        bindings.push_back(Binding{clone.GetInstanceID(), source.GetInstanceID(), awoken});
        // Does the actual binding, which the test reads back from the clone at its end. Both casts
        // rely on only TestScriptBehaviour components being passed in.
        static_cast<TestScriptBehaviour&>(clone).scriptClass =
            static_cast<const TestScriptBehaviour&>(source).scriptClass;
    }

    // The remaining overrides only complete the interface, with empty or neutral answers; scripts
    // are reported as valid.
    void SetScriptByInstanceID(Orvan::Component&, int) override {}
    void SetScriptByClass(Orvan::Component&, ScriptingClassPtr) override {}
    ScriptingClassPtr GetBehaviourScriptClass(const Orvan::Component&) override { return nullptr; }
    std::string GetScriptClassName(const Orvan::Component&) override { return {}; }
    std::string ScriptingClassGetName(ScriptingClassPtr) override { return {}; }
    std::string ScriptingClassGetNamespace(ScriptingClassPtr) override { return {}; }
    bool ScriptingClassIsSubclassOf(ScriptingClassPtr a, ScriptingClassPtr b) override { return a == b; }
    ScriptingClassPtr GetScriptBehaviourBaseClass() override { return nullptr; }
    bool IsBehaviourBeingDestroyed(const Orvan::Component&) override { return false; }
    Object* FindScriptByClass(ScriptingClassPtr) override { return nullptr; }
    Object* FindScriptByClassName(const char*) override { return nullptr; }
    ScriptingClassPtr GetScriptClass(Object&) override { return nullptr; }
    int GetScriptStatus(Object&) override { return kScriptStatusValid; }
    bool IsScriptValid(Object&) override { return true; }
    void SetBehaviourScript(Orvan::Component&, int) override {}
    void SetupScript(Orvan::Component&, ScriptingClassPtr, Object*) override {}
    bool IsEditorScript(Object&) override { return false; }
    Object* CreateMonoScriptForClass(ScriptingClassPtr) override { return nullptr; }
    void GetRequiredComponentTypes(ScriptingClassPtr, dynamic_array<ScriptingClassPtr>&) override {}
    ScriptingClassPtr GetSingleInstanceBase(ScriptingClassPtr) override { return nullptr; }
    ScriptingObjectPtr GetScriptingWrapper(Object&) override { return nullptr; }
    void RaiseNullReferenceException(const char*) override {}
};
} // namespace

TEST_F(CloneObjectTest, ScriptBehaviourCloneIsBoundToTheSourcesScriptBeforeItWakes)
{
    InstallTestComponentFactories();
    BindingRecorder recorder;
    SetScriptBehaviourSupport(&recorder);
    GameObject& source = NewGameObject("Scripted");
    TestScriptBehaviour* behaviour = ProduceObject<TestScriptBehaviour>();
    static int s_ScriptClassStandIn;
    // The address serves only as a distinct non-null class pointer to compare. It does not refer
    // to a real script class, so it must not be dereferenced.
    behaviour->scriptClass = reinterpret_cast<ScriptingClassPtr>(&s_ScriptClassStandIn);
    source.AddComponentInternal(*behaviour);

    GameObject* clone = ObjectCast<GameObject>(CloneObject(source));
    // Removed right after the clone and before the first assertion: a failing ASSERT returns
    // early, and the global seam would be left pointing at a recorder on a dead stack frame.
    SetScriptBehaviourSupport(nullptr);

    ASSERT_NE(clone, nullptr);
    TestScriptBehaviour* cloneBehaviour = clone->QueryComponentExact<TestScriptBehaviour>();
    ASSERT_NE(cloneBehaviour, nullptr);
    // The source also has a transform and a CloneProbe, so one binding shows that only the script
    // behaviour goes through the seam.
    ASSERT_EQ(recorder.bindings.size(), 1u);
    EXPECT_EQ(recorder.bindings[0].cloneID, cloneBehaviour->GetInstanceID());
    EXPECT_EQ(recorder.bindings[0].sourceID, behaviour->GetInstanceID());
    EXPECT_FALSE(recorder.bindings[0].cloneAwokenBefore);
    EXPECT_EQ(cloneBehaviour->scriptClass, behaviour->scriptClass);
}
