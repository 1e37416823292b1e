/*
 * Tests the two-way links between user lists and nodes, then message delivery while those links
 * change. A link between two lists is stored on both sides, with each entry holding the other list
 * and the index of its counterpart there; a node holds its one list and its index. Removing an
 * entry can move the last one into the gap, and the moved entry's peer then has to learn the new
 * index. The delivery test records receivers in globals that its fixture clears.
 */
#include "Runtime/Player/ObjectUserList.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Tests/TestComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
std::vector<Object*> g_Received;
std::function<void(Object*)> g_OnReceive;

void RecordReceiver(Object* receiver, int, MessageData&)
{
    g_Received.push_back(receiver);
    // The receiver is recorded before the callback, which may unlink it or other users while the
    // message is still being delivered.
    if (g_OnReceive)
        g_OnReceive(receiver);
}

// Every entry's peer points back at it.
void ExpectConsistent(const ObjectUserList& list)
{
    for (std::size_t i = 0; i < list.GetCount(); ++i)
    {
        const ObjectUserList::Entry& entry = list.GetEntry(i);
        // The sign of peerIndex tells what the peer is: negative for a node, otherwise an index
        // into another list. The cast has to follow it.
        if (entry.peerIndex < 0)
        {
            const ObjectUserNode* node = static_cast<const ObjectUserNode*>(entry.peer);
            EXPECT_EQ(node->GetList(), &list);
            EXPECT_EQ(node->GetIndex(), static_cast<std::int32_t>(i));
        }
        else
        {
            const ObjectUserList* peer = static_cast<const ObjectUserList*>(entry.peer);
            // Stops before GetEntry is given an index past the peer's end. The assertion leaves
            // this helper, not the calling test.
            ASSERT_LT(static_cast<std::size_t>(entry.peerIndex), peer->GetCount());
            EXPECT_EQ(peer->GetEntry(entry.peerIndex).peer, &list);
            EXPECT_EQ(peer->GetEntry(entry.peerIndex).peerIndex, static_cast<std::int32_t>(i));
        }
    }
}
}  // namespace

TEST(ObjectUserList, UnlinkingKeepsBackLinksAndTheLastEntryMovesNothing)
{
    ObjectUserList clip(nullptr);
    ObjectUserList a(nullptr), b(nullptr);
    ObjectUserNode n1(nullptr), n2(nullptr);
    // After these four links clip holds a, n1, b and n2 at indices 0 to 3.
    ObjectUserList::Link(clip, a);
    ObjectUserNode::Link(clip, n1);
    ObjectUserList::Link(clip, b);
    ObjectUserNode::Link(clip, n2);
    ExpectConsistent(clip);
    ExpectConsistent(a);

    // The last entry goes without moving any other.
    const ObjectUserList::Entry before = clip.GetEntry(2);
    n2.Unlink();
    EXPECT_EQ(clip.GetCount(), 3u);
    EXPECT_EQ(clip.GetEntry(2).peer, before.peer);
    EXPECT_EQ(n2.GetList(), nullptr);
    EXPECT_EQ(n2.GetIndex(), -1);
    n2.Unlink();

    // A middle entry: the last one moves into its place and learns it.
    n1.Unlink();
    // b has moved from index 2 to 1, so the entry in b that points at clip must now say 1.
    ExpectConsistent(clip);
    ExpectConsistent(b);

    // Linking a node again moves it to the other list.
    ObjectUserNode::Link(clip, n1);
    ObjectUserNode::Link(a, n1);
    EXPECT_EQ(n1.GetList(), &a);
    ExpectConsistent(clip);
    ExpectConsistent(a);
}

TEST(ObjectUserList, UnlinkAllLeavesNoPeerPointingBack)
{
    ObjectUserList clip(nullptr), other(nullptr);
    ObjectUserList a(nullptr), b(nullptr);
    ObjectUserNode node(nullptr);
    // This order puts clip last in a but first in b. Removing it from b moves b's link to other
    // from index 1 to 0, and other's entry for b has to follow.
    ObjectUserList::Link(a, other);
    ObjectUserList::Link(a, clip);
    ObjectUserList::Link(clip, b);
    ObjectUserList::Link(b, other);
    ObjectUserNode::Link(clip, node);

    clip.UnlinkAll();
    EXPECT_EQ(clip.GetCount(), 0u);
    EXPECT_EQ(node.GetList(), nullptr);
    for (ObjectUserList* list : {&a, &b, &other})
    {
        ExpectConsistent(*list);
        for (std::size_t i = 0; i < list->GetCount(); ++i)
            EXPECT_NE(list->GetEntry(i).peer, &clip);
    }
    EXPECT_EQ(a.GetCount(), 1u);
    EXPECT_EQ(b.GetCount(), 1u);
}

class ObjectUserListMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Received.clear();
        g_OnReceive = nullptr;
        StartObjectModel(
            [] { RegisterMessageHandler(TestRecorder::kClassID, kOnLayersChanged, &RecordReceiver, kMessageArgNone); });
        InstallTestComponentFactories();
    }
    void TearDown() override
    {
        // The callback holds references to locals of the test body, which are gone by now, so it
        // is dropped before the object model stops.
        g_OnReceive = nullptr;
        StopObjectModel();
    }
};

TEST_F(ObjectUserListMessageTest, UsersUnlinkingDuringDeliveryAreEachReachedOnce)
{
    constexpr int kUsers = 6;
    ObjectUserList clip(nullptr);
    // Links keep the addresses of lists and nodes, so these live on the heap and stay in place
    // while the vectors grow.
    std::vector<std::unique_ptr<ObjectUserList>> lists;
    std::vector<std::unique_ptr<ObjectUserNode>> nodes;
    std::map<Object*, std::function<void()>> unlinkOf;
    for (int i = 0; i < kUsers; ++i)
    {
        Object* owner = ProduceObject<TestRecorder>();
        if (i % 2 == 0)
        {
            lists.push_back(std::make_unique<ObjectUserList>(owner));
            ObjectUserList::Link(clip, *lists.back());
            ObjectUserList* list = lists.back().get();
            unlinkOf[owner] = [list] { list->UnlinkAll(); };
        }
        else
        {
            nodes.push_back(std::make_unique<ObjectUserNode>(owner));
            ObjectUserNode::Link(clip, *nodes.back());
            ObjectUserNode* node = nodes.back().get();
            unlinkOf[owner] = [node] { node->Unlink(); };
        }
    }

    // The first two users reached stay linked; every later one unlinks
    // itself, and the fourth also unlinks the first, already reached.
    std::vector<Object*> order;
    g_OnReceive = [&](Object* receiver) {
        order.push_back(receiver);
        if (order.size() > 2)
            unlinkOf[receiver]();
        if (order.size() == 4)
            unlinkOf[order.front()]();
    };
    MessageData data;
    clip.SendMessage(kOnLayersChanged, data);

    std::map<Object*, int> counts;
    for (Object* receiver : g_Received)
        ++counts[receiver];
    // The third to sixth receivers and the first have unlinked, five of the six users, so the
    // second one reached is the one left.
    EXPECT_EQ(clip.GetCount(), 1u);
    EXPECT_EQ(counts.size(), static_cast<std::size_t>(kUsers));
    for (const auto& [receiver, count] : counts)
        EXPECT_EQ(count, 1);
}
