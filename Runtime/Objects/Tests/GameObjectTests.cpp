// GameObject and Component: activation order, refusals, layers, load-time
// repairs, names and the serialized form.
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Lives at file scope because a message handler is a plain function and cannot reach the fixture.
// It outlasts a single test, so it has to be emptied before use.
std::vector<int> s_LayerMessages;

void RecordLayersChanged(Object* receiver, int, MessageData&)
{
    s_LayerMessages.push_back(receiver->GetInstanceID());
}

// Starts an object model whose mesh filters record layer messages, and builds game objects for the
// tests. Fixtures derived from this one start the model with other handlers, so their SetUp
// replaces this one without calling it and must repeat whatever they need from it, such as
// installing the component factories.
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_LayerMessages.clear();
        StartObjectModel(
            [] { RegisterMessageHandler(TestMeshFilter::kClassID, kOnLayersChanged, &RecordLayersChanged, 0); });
        InstallTestComponentFactories();
        GetComponentEvents().clear();
    }
    void TearDown() override { StopObjectModel(); }

    // Takes a game object through its creation steps in order: produce, reset, name, finish
    // loading. The result has no components, not even a Transform, and stays inactive until a test
    // activates it.
    static GameObject* NewGameObject(const char* name)
    {
        GameObject* gameObject = static_cast<GameObject*>(
            Produce(GameObject::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        gameObject->Reset();
        gameObject->SetName(name);
        gameObject->FinishLoad(AwakeFromLoadMode::Created);
        return gameObject;
    }
    // Adds the component through AddComponentInternal, the regular way. The load repair tests use
    // AppendComponentRaw or write to the container instead, to build lists that the regular way
    // would not give. The cast is unchecked, so the class id of T must be one for which Produce
    // makes a T.
    template <class T>
    static T* Attach(GameObject& gameObject)
    {
        T* component = static_cast<T*>(Produce(T::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        component->Reset();
        gameObject.AddComponentInternal(*component);
        return component;
    }
    // An inactive game object with a Transform and a recording MeshFilter,
    // under parent when given.
    static GameObject* NewNode(const char* name, GameObject* parent)
    {
        GameObject* gameObject = NewGameObject(name);
        // The Transform goes in first and the filter second. Tests count on these positions, both
        // for indices and for the order in which messages arrive.
        Transform* transform = Attach<Transform>(*gameObject);
        Attach<TestMeshFilter>(*gameObject);
        // Both transforms must exist by now, so parent has to be a game object that has one, such
        // as a result of NewNode.
        if (parent != nullptr)
            transform->SetParent(parent->QueryTransform(), TransformParentMode::LocalPositionStays);
        return gameObject;
    }
    // The game object must have a filter, as the result of the query is used unchecked. Where
    // there are two, the tests count on getting the one listed first.
    static int FilterID(const GameObject& gameObject)
    {
        return gameObject.QueryComponentByExactClassID(TestMeshFilter::kClassID)->GetInstanceID();
    }
    // The recording components' events of one kind, as (id, mode).
    static std::vector<std::pair<int, int>> Events(ComponentEventKind kind)
    {
        // Keeps the order of recording, so tests can compare the sequence in which components were
        // told and not just which ones were.
        std::vector<std::pair<int, int>> events;
        for (const ComponentEvent& event : GetComponentEvents())
        {
            if (event.kind == kind)
                events.emplace_back(event.instanceID, event.mode);
        }
        return events;
    }
};

TEST_F(GameObjectTest, ActivationQueuesChildrenFirstAndDeactivationStopsTheDeepestFirst)
{
    GameObject* root = NewNode("root", nullptr);
    GameObject* child = NewNode("child", root);
    GameObject* grandchild = NewNode("grandchild", child);
    // The grandchild's flag is set while both its ancestors are inactive, so it has no effect in
    // the hierarchy yet. Whatever was recorded up to here is dropped on the next line.
    grandchild->SetActive(true);
    GetComponentEvents().clear();

    // The parent is inactive: the flag is set, nothing wakes.
    child->SetActive(true);
    EXPECT_TRUE(child->IsActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_TRUE(Events(ComponentEventKind::FinishLoad).empty());

    // The flags set on child and grandchild take effect only now: one call wakes the whole
    // subtree, and a filter is told before the filters of its ancestors.
    root->SetActive(true);
    const int activated = static_cast<int>(AwakeFromLoadMode::Activated);
    EXPECT_EQ(Events(ComponentEventKind::FinishLoad),
              (std::vector<std::pair<int, int>>{
                  {FilterID(*grandchild), activated}, {FilterID(*child), activated}, {FilterID(*root), activated}}));
    EXPECT_TRUE(grandchild->IsActiveInHierarchy());

    // Only active objects are listed, untagged ones in the second list.
    dynamic_array<GameObject*> listed(kMemTempAlloc);
    ActiveGameObjectLists::CollectOldestFirst(GetActiveGameObjectLists().GetUntaggedHead(), listed);
    EXPECT_EQ(listed.size(), 3u);

    GetComponentEvents().clear();
    root->SetActive(false);
    EXPECT_EQ(Events(ComponentEventKind::Deactivate),
              (std::vector<std::pair<int, int>>{{FilterID(*grandchild), 0}, {FilterID(*child), 0}, {FilterID(*root), 0}}));
    // Deactivating the root leaves the child's own flag set and changes only its state in the
    // hierarchy, so "active" and "active in hierarchy" must be asked separately.
    EXPECT_TRUE(child->IsActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    listed.clear();
    ActiveGameObjectLists::CollectOldestFirst(GetActiveGameObjectLists().GetUntaggedHead(), listed);
    EXPECT_TRUE(listed.empty());
}

TEST_F(GameObjectTest, ReentrantActivationIsRefusedAndDestroyingObjectsStayInactive)
{
    GameObject* gameObject = NewNode("node", nullptr);
    gameObject->SetActive(true);
    GetComponentEvents().clear();
    // Runs while a component is being told of the deactivation and tries to switch the same game
    // object back on from inside that pass. Only the Deactivate event triggers it.
    GetComponentEventHook() = [gameObject](Orvan::Component&, ComponentEventKind kind, int) {
        if (kind == ComponentEventKind::Deactivate)
            gameObject->SetActive(true);
    };
    {
        ScopedLogCapture capture;
        // One refusal is expected because the node has one recording component, so the hook fires
        // once.
        gameObject->SetActive(false);
        EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"GameObject is already being activated or deactivated."});
    }
    // The hook is global and holds a pointer to this game object. Left in place, it would still
    // act on deactivations after this point, including those during teardown.
    GetComponentEventHook() = nullptr;
    EXPECT_EQ(Events(ComponentEventKind::FinishLoad).size(), 0u) << "no nested pass woke anything";
    // The refused call does not disturb the outer one, which still ends with the object inactive.
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());

    GameObject* doomed = NewNode("doomed", nullptr);
    // From this mark on the object supports no messages, and a request to activate it is refused
    // before even its flag changes.
    doomed->WillDestroyGameObject();
    EXPECT_EQ(doomed->GetSupportedMessages(), 0u);
    ScopedLogCapture capture;
    doomed->SetActive(true);
    EXPECT_EQ(capture.GetMessages(),
              std::vector<std::string>{"GameObjects can not be made active when they are being destroyed."});
    EXPECT_FALSE(doomed->IsActive());
}

// The player's shutdown and scene unloading delete objects one at a time in
// id order, which puts a game object before or after its components and a
// parent before or after its child as the ids fall. After each deletion no
// survivor may keep a link to a deleted object, and every survivor must
// still answer as a whole one: its activation walks the links.
TEST_F(GameObjectTest, ObjectsDeletedOneByOneLeaveNoSurvivorLinkedToThem)
{
    struct Case
    {
        const char* name;
        // Keys of the map built below. The filters appear in none of the orders; they are checked
        // as survivors, and what is left after the last step is deleted at the end of the case.
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a game object, then its transform", {"parent", "parent.transform"}},
        {"a transform, then its game object", {"parent.transform", "parent"}},
        {"the parent first, game objects before transforms", {"parent", "parent.transform", "child", "child.transform"}},
        {"the parent first, transforms before game objects", {"parent.transform", "parent", "child.transform", "child"}},
        {"the child first, game objects before transforms", {"child", "child.transform", "parent", "parent.transform"}},
        {"the child first, transforms before game objects", {"child.transform", "child", "parent.transform", "parent"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        GameObject* parent = NewNode("parent", nullptr);
        GameObject* child = NewNode("child", parent);
        parent->SetActive(true);
        child->SetActive(true);
        // The pointers are gathered before anything is deleted, because a deleted game object can
        // no longer be asked for its transform.
        std::map<std::string, Object*> named = {{"parent", parent},
                                                {"parent.transform", parent->QueryTransform()},
                                                {"child", child},
                                                {"child.transform", child->QueryTransform()}};
        // Every object of the case with its id; a deleted one is compared by
        // address only, never read.
        std::vector<std::pair<Object*, int>> objects;
        // Two game objects with two components each give six entries. The ids are stored now so
        // that a later lookup needs nothing from the object itself.
        for (GameObject* gameObject : {parent, child})
        {
            objects.emplace_back(gameObject, gameObject->GetInstanceID());
            for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
                objects.emplace_back(gameObject->GetComponentPtrAtIndex(i),
                                     gameObject->GetComponentPtrAtIndex(i)->GetInstanceID());
        }
        // An object counts as alive when its recorded id still leads to the same address. Null or
        // a pointer that is not in the list gives false, so the checks below test for null first
        // wherever a missing link is allowed.
        const auto alive = [&objects](const Object* object) {
            return std::any_of(objects.begin(), objects.end(), [object](const std::pair<Object*, int>& entry) {
                return entry.first == object && FindObjectInIDMap(entry.second) == object;
            });
        };

        for (const std::string& name : test.order)
        {
            SCOPED_TRACE("after deleting " + name);
            // Indexing a map with an unknown key inserts a null pointer, so the orders must use
            // exactly the four names above.
            DestroyObjectHighLevel(named[name]);
            for (const auto& entry : objects)
            {
                Object* object = entry.first;
                // Has to come before the casts below, which need a living object.
                if (!alive(object))
                    continue;
                if (GameObject* gameObject = ObjectCast<GameObject>(object))
                {
                    for (std::size_t i = 0; i < gameObject->GetComponentCount(); ++i)
                    {
                        Orvan::Component* component = gameObject->GetComponentPtrAtIndex(i);
                        // An assertion and not an expectation, as the next line reads from the
                        // component and must not run if it is gone.
                        ASSERT_TRUE(alive(component)) << "a survivor lists a deleted component";
                        EXPECT_EQ(component->GetGameObjectPtr(), gameObject);
                    }
                    // Both flags were set at the start of the case, so the first call is a real
                    // deactivation and the second a real activation. The flag ends as it began,
                    // ready for the next deletion.
                    gameObject->SetActive(false);
                    gameObject->SetActive(true);
                    continue;
                }
                // The list holds only game objects and their components, and the game objects were
                // dealt with above, so the cast is right.
                Orvan::Component& component = *static_cast<Orvan::Component*>(object);
                GameObject* owner = component.GetGameObjectPtr();
                // A component may outlive its game object, but then its link must be null. A
                // pointer to the deleted owner is what this rules out.
                ASSERT_TRUE(owner == nullptr || alive(owner)) << "a survivor keeps its deleted game object";
                Transform* transform = ObjectCast<Transform>(object);
                if (transform == nullptr)
                    continue;
                ASSERT_TRUE(transform->GetParent() == nullptr || alive(transform->GetParent()));
                for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
                    ASSERT_TRUE(alive(transform->GetChild(i)));
                ExpectHierarchyConsistent(*transform);
                // A transform that has lost its game object must still answer when asked for its
                // name, and the answer is empty.
                EXPECT_TRUE(owner != nullptr || std::string(transform->GetName()).empty());
            }
        }
        // Asks alive again for each entry, so an object that went together with an earlier one is
        // not deleted twice.
        for (const auto& entry : objects)
        {
            if (alive(entry.first))
                DestroyObjectHighLevel(entry.first);
        }
    }
}

TEST_F(GameObjectTest, LayersTagsAndPrefabs)
{
    GameObject* gameObject = NewNode("node", nullptr);
    {
        ScopedLogCapture capture;
        // The first value beyond the range 0 to 31. It is refused as a whole: the layer stays 0
        // and no component is told of a change.
        gameObject->SetLayer(32);
        EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"A game object can only be in one layer. The layer "
                                                                  "needs to be in the range [0...31]"});
    }
    EXPECT_EQ(gameObject->GetLayer(), 0u);
    EXPECT_TRUE(s_LayerMessages.empty());
    // The highest layer allowed. The game object is still inactive here, and its filter gets the
    // message all the same.
    gameObject->SetLayer(31);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(s_LayerMessages, std::vector<int>{FilterID(*gameObject)});

    // A tagged active object moves to the first list.
    gameObject->SetActive(true);
    gameObject->SetTag(5);
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    ActiveGameObjectLists::CollectOldestFirst(GetActiveGameObjectLists().GetTaggedHead(), tagged);
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0], gameObject);

    // A stored asset is never active, whatever its flag says.
    GameObject* prefab = NewGameObject("prefab");
    prefab->SetIsPersistent(true);
    prefab->SetActiveFlagInternal(true);
    EXPECT_FALSE(prefab->IsActiveInHierarchy());
    prefab->SetIsPersistent(false);
}

TEST_F(GameObjectTest, ComponentNamesFollowTheirGameObject)
{
    GameObject* gameObject = NewGameObject("owner");
    // This game object has no Transform, so the filter is the component at index 0 that is removed
    // further down.
    TestMeshFilter* filter = Attach<TestMeshFilter>(*gameObject);
    EXPECT_STREQ(filter->GetName(), "owner");
    // A component has no name of its own while it is attached: setting one renames the game
    // object.
    filter->SetName("renamed");
    EXPECT_STREQ(gameObject->GetName(), "renamed");

    gameObject->RemoveComponentAtIndex(0);
    // Once removed, the filter has lost its link and falls back to its class name. Setting a name
    // then no longer reaches the former owner, which stays "renamed".
    EXPECT_EQ(filter->GetGameObjectPtr(), nullptr);
    EXPECT_STREQ(filter->GetName(), "MeshFilter");
    filter->SetName("ignored");
    EXPECT_STREQ(gameObject->GetName(), "renamed");
    // Nothing handles this message: it is dropped.
    MessageData data;
    gameObject->SendMessageAny(kOnDidModifyMesh, data);
}

TEST_F(GameObjectTest, LoadRepairMergesTransformIntoTheRectTransform)
{
    GameObject* parent = NewNode("parent", nullptr);
    GameObject* loaded = NewGameObject("loaded");
    GameObject* child = NewNode("child", nullptr);
    Transform* parentTransform = parent->QueryTransform();
    Transform* childTransform = child->QueryTransform();

    // As a load leaves them: plain links and serialized values, no
    // hierarchy, the RectTransform listed after the Transform.
    TestMeshFilter* filter = static_cast<TestMeshFilter*>(
        Produce(TestMeshFilter::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    Transform* transform =
        static_cast<Transform*>(Produce(Transform::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(
        Produce(UI::RectTransform::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    transform->Reset();
    rect->Reset();
    // Values that the RectTransform has to take over when the two are merged. They are set on the
    // Transform only, so finding them on the RectTransform later shows that they were carried
    // across.
    transform->SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(2, 2, 2));
    // The filter is listed first on purpose: the repair must leave the RectTransform at index 0
    // and move the filter to index 1.
    for (Orvan::Component* component : {static_cast<Orvan::Component*>(filter), static_cast<Orvan::Component*>(transform),
                                        static_cast<Orvan::Component*>(rect)})
        loaded->AppendComponentRaw(*component);
    // The nodes made by NewNode already have hierarchies of their own. These are dissolved first
    // so that the links written by hand below are all that remains, as after a load.
    DissolveTransformHierarchy(*parentTransform);
    DissolveTransformHierarchy(*childTransform);
    // Both directions of each link are written: parent to child and child to parent. All of them
    // name the Transform that is about to be merged away, so the repair has to redirect every one
    // to the RectTransform.
    transform->SetParentInternal(parentTransform);
    parentTransform->GetChildrenInternal().push_back(transform);
    transform->GetChildrenInternal().push_back(childTransform);
    childTransform->SetParentInternal(transform);
    // Taken now, because the repair destroys the Transform and it cannot be asked afterwards.
    const int transformID = transform->GetInstanceID();

    ScopedLogCapture capture;
    loaded->CheckConsistency();
    EXPECT_EQ(capture.GetMessages(),
              std::vector<std::string>{"GameObject has multiple Transform components! Merged into single one."});

    ASSERT_EQ(loaded->GetComponentCount(), 2u);
    EXPECT_EQ(&loaded->GetComponentAtIndex(0), rect);
    EXPECT_EQ(&loaded->GetComponentAtIndex(1), filter);
    EXPECT_EQ(FindObjectInIDMap(transformID), nullptr) << "the merged Transform is destroyed";
    EXPECT_EQ(rect->GetParent(), parentTransform);
    // A single child shows that the RectTransform took the place of the Transform in the list and
    // was not added beside it.
    ASSERT_EQ(parentTransform->GetChildrenCount(), 1u);
    EXPECT_EQ(parentTransform->GetChild(0), rect);
    ASSERT_EQ(rect->GetChildrenCount(), 1u);
    EXPECT_EQ(rect->GetChild(0), childTransform);
    EXPECT_EQ(childTransform->GetParent(), rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
    // Here the anchored position comes to the x and y of the local position (1, 2, 3).
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(1, 2));
    EXPECT_TRUE(rect->HasHierarchy());
    // The child shares the hierarchy of the RectTransform, so the repair built one for the
    // connected transforms and did not leave each with its own.
    EXPECT_EQ(rect->GetTransformAccess().hierarchy, childTransform->GetTransformAccess().hierarchy);
}

TEST_F(GameObjectTest, LoadRepairDropsBrokenEntriesAndAddsAMissingTransform)
{
    GameObject* loaded = NewGameObject("loaded");
    GameObject* other = NewGameObject("other");
    // Produces a bare component without reset or attachment, so that each of the broken states
    // below can be set up by hand.
    auto make = [](int classID) {
        return static_cast<Orvan::Component*>(Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default));
    };
    Orvan::Component* filter = make(TestMeshFilter::kClassID);
    Orvan::Component* orphan = make(TestMeshRenderer::kClassID);
    Orvan::Component* foreign = make(TestSpriteRenderer::kClassID);
    Orvan::Component* unlisted = make(TestMeshFilter::kClassID);
    // The same component is listed twice. The first entry is to stay and the second to go.
    loaded->AppendComponentRaw(*filter);
    loaded->AppendComponentRaw(*filter);
    loaded->AppendComponentRaw(*orphan);
    // Cleared after the component was appended, so the list names it while its own link is
    // missing. This is the one broken entry that is mended and not dropped.
    orphan->SetGameObjectInternal(nullptr);
    // Written straight into the container, and the component itself names another game object. The
    // list and the link disagree, and the link wins.
    loaded->GetComponentContainerInternal().push_back(ComponentPair{TestSpriteRenderer::kClassID, foreign});
    foreign->SetGameObjectInternal(other);
    // An entry with a class id but no component behind it. The name in its message can therefore
    // only come from the id.
    loaded->GetComponentContainerInternal().push_back(ComponentPair{33, nullptr});

    ScopedLogCapture capture;
    loaded->CheckConsistency();
    // The messages follow the order of the list: the duplicate, the missing link, the foreign
    // component and the null entry. The missing Transform is noticed last, after the list has been
    // repaired.
    EXPECT_EQ(capture.GetMessages(),
              (std::vector<std::string>{
                  "Object GameObject (named 'loaded') has multiple entries of the same MeshFilter component. Removing it!",
                  "Component (MeshRenderer) has a broken GameObject reference. Fixing!",
                  "Failed to load component (SpriteRenderer)! Removing it!",
                  "Failed to load component (MeshFilter)! Removing it!",
                  "Transform component could not be found on game object. Adding one!",
              }));
    EXPECT_EQ(foreign->GetHideFlags(), 61);
    // The foreign component is only taken off this list. It is not destroyed and still belongs to
    // the other game object.
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
    EXPECT_EQ(orphan->GetGameObjectPtr(), loaded);
    // Five entries minus the duplicate, the foreign one and the null one leave two, and the added
    // Transform makes three.
    ASSERT_EQ(loaded->GetComponentCount(), 3u);
    // The new Transform goes to the front, which moves the filter to index 1 and the mended
    // renderer to index 2.
    EXPECT_EQ(loaded->GetComponentClassIDAtIndex(0), Transform::kClassID);
    EXPECT_EQ(loaded->GetComponentPtrAtIndex(1), filter);
    EXPECT_EQ(loaded->GetComponentPtrAtIndex(2), orphan);

    // A component that names the game object without being listed joins it.
    unlisted->SetGameObjectInternal(loaded);
    // Uses a capture of its own so that the five messages from before are not part of this
    // comparison.
    ScopedLogCapture componentCapture;
    unlisted->CheckConsistency();
    EXPECT_EQ(componentCapture.GetMessages(),
              std::vector<std::string>{"CheckConsistency: GameObject does not reference component MeshFilter. Fixing."});
    EXPECT_EQ(loaded->GetComponentIndex(unlisted), 3);
}

TEST_F(GameObjectTest, FieldsRoundTripThroughStreamsAndTypeTrees)
{
    GameObject* source = NewNode("Player One", nullptr);
    source->SetLayer(7);
    source->SetTag(3);
    source->SetActive(true);

    TypeTree tree;
    BuildTree(*source, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(std::string(field.Name()) + ":" + field.Type());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Component:vector", "m_Layer:unsigned int", "m_Name:string",
                                               "m_Tag:UInt16", "m_IsActive:bool"}));

    // "Player One" has 10 characters, padded to 12, and a component entry takes 4 + 4 + 8 = 16
    // bytes, so the total is 59. The first 36 of them, the count and the two entries, are what is
    // left out when component links are skipped at the end of this test.
    const Bytes bytes = WriteToBytes(*source);
    // Count, two {class id, file id, path id} entries, layer, name length
    // and characters padded to 4, tag, flag.
    EXPECT_EQ(bytes.size(), 4u + 2 * 16u + 4u + 4u + 12u + 2u + 1u);

    // The same bytes are read in two ways: directly in the field order of the current code, and
    // with the help of the stored type tree. Both must give the same object.
    GameObject* streamed = NewGameObject("");
    EXPECT_FALSE(ReadFromBytes<StreamReadTransfer>(bytes, *streamed).outOfBounds);
    GameObject* safe = NewGameObject("");
    EXPECT_FALSE(SafeReadBytes(tree, bytes, *safe).outOfBounds);
    for (GameObject* copy : {streamed, safe})
    {
        EXPECT_STREQ(copy->GetName(), "Player One");
        EXPECT_EQ(copy->GetLayer(), 7u);
        EXPECT_EQ(copy->GetTag(), 3);
        EXPECT_TRUE(copy->IsActive());
        ASSERT_EQ(copy->GetComponentCount(), 2u);
        // The links are stored as ids and lead back to the very components of source, not to
        // copies of them.
        EXPECT_EQ(copy->GetComponentPtrAtIndex(0), source->GetComponentPtrAtIndex(0));
        EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), TestMeshFilter::kClassID);
        // The copies only borrowed the list: drop it before teardown.
        copy->GetComponentContainerInternal().clear();
    }

    // Stored game objects of version 3 and older read as active; others
    // keep their flag.
    source->SetActive(false);
    // The stored flag is false for the three cases below, so an object that reads as active got
    // that from the version rule and not from the data.
    const Bytes inactiveBytes = WriteToBytes(*source);
    // Turning active takes both an old version and a persistent object. Version 3 with persistent
    // gives true; the same version on a scene object, or version 4 on a persistent one, keeps the
    // stored false.
    struct Case
    {
        const char* name;
        std::int16_t version;
        bool persistent;
        bool active;
    };
    for (const Case& c : {Case{"old prefab", 3, true, true}, Case{"old scene object", 3, false, false},
                          Case{"current prefab", 4, true, false}})
    {
        // A copy of the current tree in which only the root's version is changed. The bytes and
        // fields stay the same, so a different result can only come from the version.
        TypeTree stored = tree;
        stored.GetNode(stored.Root()).m_Version = c.version;
        GameObject* read = NewGameObject("");
        // Set before the read, because the outcome depends on it while the data is being read.
        read->SetIsPersistent(c.persistent);
        SafeReadBytes(stored, inactiveBytes, *read);
        EXPECT_EQ(read->IsActive(), c.active) << c.name;
        read->SetIsPersistent(false);
        read->GetComponentContainerInternal().clear();
    }

    // Collecting an object's own references leaves the component links out.
    EXPECT_EQ(WriteToBytes(*source, kSkipComponentLinksTransferFlag).size(), bytes.size() - 36u);
}
} // namespace

namespace
{
// The answer ScriptHasMethod gives for whatever message it is asked about. Tests switch it halfway
// through to compare both answers on the same object.
bool s_ScriptHasMethod = false;
// (receiver id, message index) of each script message delivered.
std::vector<std::pair<int, int>> s_ScriptMessages;

void RecordScriptMessage(Object* receiver, int messageIndex, MessageData&)
{
    s_ScriptMessages.emplace_back(receiver->GetInstanceID(), messageIndex);
}
// The counterpart of RecordScriptMessage: this one says whether a message would be handled, the
// other receives it. It looks at neither the receiver nor the message.
bool ScriptHasMethod(Object*, int, MessageData&, int)
{
    return s_ScriptHasMethod;
}

// Script behaviours answer through a class-wide handler that asks whether
// the script has the method.
class WillHandleMessageTest : public GameObjectTest
{
protected:
    // Replaces the base SetUp, which would start the model without the script handler. It does not
    // empty s_LayerMessages, so a test that checks them has to do that itself.
    void SetUp() override
    {
        s_ScriptHasMethod = false;
        s_ScriptMessages.clear();
        StartObjectModel([] {
            RegisterMessageHandler(TestMeshFilter::kClassID, kOnLayersChanged, &RecordLayersChanged, 0);
            RegisterAllMessagesHandler(TestScriptBehaviour::kClassID, &RecordScriptMessage, &ScriptHasMethod);
        });
        InstallTestComponentFactories();
    }
};
} // namespace

TEST_F(WillHandleMessageTest, AsksSpecificHandlersAndTheScriptsMethods)
{
    GameObject* gameObject = NewNode("node", nullptr);
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnLevelWasLoaded));

    Attach<TestScriptBehaviour>(*gameObject);
    // Having a script attached is not enough: its class-wide handler is asked, and for now the
    // answer is no.
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnLevelWasLoaded));
    s_ScriptHasMethod = true;
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnLevelWasLoaded));
    // A message that scripts never receive stays unhandled.
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnTransformChanged));
}

TEST_F(WillHandleMessageTest, SendingReachesEachComponentsOwnOrClassWideHandlerInOrder)
{
    GameObject* gameObject = NewNode("node", nullptr);
    const int first = FilterID(*gameObject);
    // The script is placed between two filters, so the checks below also show that a component
    // which does not handle a message is stepped over and the ones after it are still reached.
    const int script = Attach<TestScriptBehaviour>(*gameObject)->GetInstanceID();
    const int second = Attach<TestMeshFilter>(*gameObject)->GetInstanceID();
    s_LayerMessages.clear();

    MessageData data;
    // The filters' own handler; scripts never get this message.
    gameObject->SendMessageAny(kOnLayersChanged, data);
    EXPECT_EQ(s_LayerMessages, (std::vector<int>{first, second}));
    EXPECT_TRUE(s_ScriptMessages.empty());
    // The script's class-wide handler, and only the script's.
    gameObject->SendMessageAny(kOnLevelWasLoaded, data);
    // Delivered although s_ScriptHasMethod is false in this test: the answer matters to
    // WillHandleMessage and does not hold back a send.
    EXPECT_EQ(s_ScriptMessages, (std::vector<std::pair<int, int>>{{script, kOnLevelWasLoaded.messageIndex}}));
    // Handled by none of them.
    gameObject->SendMessageAny(kOnTransformChanged, data);
    EXPECT_EQ(s_LayerMessages.size(), 2u);
    EXPECT_EQ(s_ScriptMessages.size(), 1u);
}

TEST_F(GameObjectTest, ReachabilityMarksComponentsAndTheirGameObject)
{
    GameObject* gameObject = NewNode("node", nullptr);
    Orvan::Component* filter = gameObject->QueryComponentByExactClassID(TestMeshFilter::kClassID);
    GameObject* other = NewGameObject("other");

    UnusedAssetCollector fromGameObject;
    fromGameObject.Track(filter->GetInstanceID());
    // Tracked but not linked to the node, so it shows that a mark comes from following a link and
    // not from being tracked.
    fromGameObject.Track(other->GetInstanceID());
    gameObject->CollectReachable(fromGameObject);
    EXPECT_TRUE(fromGameObject.IsMarked(filter->GetInstanceID()));
    EXPECT_FALSE(fromGameObject.IsMarked(other->GetInstanceID()));

    // A fresh collector for the opposite direction, from component to game object, so that marks
    // from the first pass cannot count.
    UnusedAssetCollector fromComponent;
    fromComponent.Track(gameObject->GetInstanceID());
    filter->CollectReachable(fromComponent);
    EXPECT_TRUE(fromComponent.IsMarked(gameObject->GetInstanceID()));
}

namespace
{
// (receiver id, mask) of each "OnTransformChanged" that reached a filter or
// a transform.
std::vector<std::pair<int, int>> s_TransformChanges;
// Runs at each recorded change (null: none).
std::function<void(Object&)> s_OnTransformChange;

void RecordTransformChanged(Object* receiver, int, MessageData& data)
{
    // Recorded before the callback runs, so the list keeps the order of delivery even if the
    // callback causes further changes.
    s_TransformChanges.emplace_back(receiver->GetInstanceID(), data.GetInt());
    if (s_OnTransformChange)
        s_OnTransformChange(*receiver);
}

// Filters and plain transforms record their changes; no bridge is
// installed, so a move reaches the game objects themselves.
class TransformChangeDeliveryTest : public GameObjectTest
{
protected:
    // Replaces the base SetUp so that the model starts with handlers for transform changes. Layer
    // messages are not recorded in these tests.
    void SetUp() override
    {
        s_TransformChanges.clear();
        s_OnTransformChange = nullptr;
        StartObjectModel([] {
            RegisterMessageHandler(TestMeshFilter::kClassID, kOnTransformChanged, &RecordTransformChanged,
                                   kMessageArgInt);
            // Transforms get a handler too, which makes a transform without a game object visible
            // as a receiver.
            RegisterMessageHandler(Transform::kClassID, kOnTransformChanged, &RecordTransformChanged, kMessageArgInt);
        });
        InstallTestComponentFactories();
    }
    void TearDown() override
    {
        // The callback may refer to local variables of the test body, which are gone by now, so it
        // is dropped before the base class stops the model.
        s_OnTransformChange = nullptr;
        GameObjectTest::TearDown();
    }
};
} // namespace

TEST_F(TransformChangeDeliveryTest, AMoveReachesEachHandlingComponentOfTheSubtreeInOrder)
{
    ASSERT_TRUE(IsBaseTransformGameObjectBridgeInUse());
    GameObject* root = NewNode("root", nullptr);
    GameObject* child = NewNode("child", root);
    // Scripts have no handler in this fixture, so this component must not appear among the
    // receivers although it sits between two filters.
    Attach<TestScriptBehaviour>(*child);
    const int secondFilter = Attach<TestMeshFilter>(*child)->GetInstanceID();
    // A transform of no game object gets the message through its own class.
    Transform* loose =
        static_cast<Transform*>(Produce(Transform::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    loose->Reset();
    loose->FinishLoad(AwakeFromLoadMode::Created);
    // Attached before the grandchild is made, so it is the child's first child transform and comes
    // earlier in the expected order.
    loose->SetParent(child->QueryTransform(), TransformParentMode::LocalPositionStays);
    GameObject* grandchild = NewNode("grandchild", child);

    // A filter added by a handler during the send is reached in the same
    // send, after the ones listed before it.
    int added = 0;
    // Reacts to the child's first filter only, and the test on added keeps it to one new filter.
    // The new one ends up behind secondFilter in the component list.
    s_OnTransformChange = [&](Object& receiver) {
        if (receiver.GetInstanceID() == FilterID(*child) && added == 0)
            added = Attach<TestMeshFilter>(*child)->GetInstanceID();
    };
    // Building the tree may have recorded changes of its own, so the list is emptied right before
    // the move.
    s_TransformChanges.clear();
    root->QueryTransform()->SetLocalPositionAndNotify(Vector3f(1.0f, 2.0f, 3.0f));
    s_OnTransformChange = nullptr;

    std::vector<int> receivers;
    for (const auto& [id, mask] : s_TransformChanges)
        receivers.push_back(id);
    // Parents come before children, and within a game object its components come in list order.
    // That makes 2 receivers for the root, 4 for the child including the filter added on the way,
    // 1 for the loose transform and 2 for the grandchild, 9 in all.
    const std::vector<int> expected = {root->QueryTransform()->GetInstanceID(),
                                       FilterID(*root),
                                       child->QueryTransform()->GetInstanceID(),
                                       FilterID(*child),
                                       secondFilter,
                                       added,
                                       loose->GetInstanceID(),
                                       grandchild->QueryTransform()->GetInstanceID(),
                                       FilterID(*grandchild)};
    EXPECT_EQ(receivers, expected);
    // The moved transform's own components are told it moved, the rest that
    // an ancestor did.
    for (std::size_t i = 0; i < s_TransformChanges.size(); ++i)
    {
        // Entries 0 and 1 are the root's transform and filter, which moved themselves. From entry
        // 2 on the mask must also carry the ancestor bit, while the position bit is set for the
        // whole subtree.
        const int mask = s_TransformChanges[i].second;
        EXPECT_NE(mask & kPositionChanged, 0) << i;
        EXPECT_EQ((mask & kChangedThroughAncestor) != 0, i >= 2) << i;
    }
}
