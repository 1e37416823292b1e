#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
void* PayloadOf(std::uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

std::uintptr_t ValueOf(const AtomicNode* node, int word = 0)
{
    return reinterpret_cast<std::uintptr_t>(node->m_Data[word]);
}
} // namespace

TEST(AtomicStack, LastInFirstOutWithChains)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stack) % 16, 0u);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);

    AtomicNode nodes[5] = {};
    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    // A chain 2 -> 3 -> 4 goes on top as a whole, 2 first out.
    nodes[2].Link(&nodes[3]);
    nodes[3].Link(&nodes[4]);
    stack->PushAll(&nodes[2], &nodes[4]);
    EXPECT_FALSE(stack->IsEmpty());

    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), &nodes[3]);
    // PopAll hands back the rest, top first, still linked.
    AtomicNode* chain = stack->PopAll();
    ASSERT_EQ(chain, &nodes[4]);
    ASSERT_EQ(chain->Next(), &nodes[1]);
    ASSERT_EQ(chain->Next()->Next(), &nodes[0]);
    EXPECT_EQ(chain->Next()->Next()->Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());

    DestroyAtomicStack(stack);
    DestroyAtomicStack(nullptr);
}

TEST(AtomicStack, PopWhileTakesAcceptedNodesFromTheTopInOneStep)
{
    AtomicStack stack;
    auto isMarked = [](const AtomicNode* node, const void*) { return ValueOf(node) == 1; };
    int count = -1;
    EXPECT_EQ(stack.PopWhile(4, isMarked, nullptr, count), nullptr);
    EXPECT_EQ(count, 0);

    // Top first: 0 1 2 marked, 3 not, 4 marked.
    AtomicNode nodes[5] = {};
    for (int i = 4; i >= 0; --i)
    {
        nodes[i].m_Data[0] = PayloadOf(i == 3 ? 0 : 1);
        stack.Push(&nodes[i]);
    }
    ASSERT_EQ(stack.PopWhile(2, isMarked, nullptr, count), &nodes[0]);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(nodes[0].Next(), &nodes[1]);
    // Stops at the first node not accepted, however many were allowed.
    ASSERT_EQ(stack.PopWhile(4, isMarked, nullptr, count), &nodes[2]);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(stack.PopWhile(4, isMarked, nullptr, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stack.Pop(), &nodes[3]);
    ASSERT_EQ(stack.PopWhile(4, isMarked, nullptr, count), &nodes[4]);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicStack, PopRunTakesTheNodesDownToTheOneNamedInOneStep)
{
    AtomicStack stack;
    // Names the node as many down as the top's payload says (0: none).
    auto lastOf = [](const AtomicNode* top, const void*, int& count) -> const AtomicNode* {
        count = static_cast<int>(ValueOf(top));
        return count > 0 ? top + (count - 1) : nullptr;
    };
    int count = -1;
    EXPECT_EQ(stack.PopRun(lastOf, nullptr, count), nullptr);
    EXPECT_EQ(count, 0);

    // Top first, side by side as the runs assume: 0 says 3, 3 says 0, 4 says 1.
    AtomicNode nodes[5] = {};
    const int takes[5] = {3, 1, 1, 0, 1};
    for (int i = 4; i >= 0; --i)
    {
        nodes[i].m_Data[0] = PayloadOf(takes[i]);
        stack.Push(&nodes[i]);
    }
    ASSERT_EQ(stack.PopRun(lastOf, nullptr, count), &nodes[0]);
    EXPECT_EQ(count, 3);
    // Still linked, the last one's link into the stack.
    EXPECT_EQ(nodes[0].Next(), &nodes[1]);
    EXPECT_EQ(nodes[2].Next(), &nodes[3]);
    EXPECT_EQ(stack.PopRun(lastOf, nullptr, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stack.Pop(), &nodes[3]);
    ASSERT_EQ(stack.PopRun(lastOf, nullptr, count), &nodes[4]);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicQueue, FirstInFirstOutByPayload)
{
    AtomicQueue* queue = CreateAtomicQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    // One element: the node handed back carries its payload but is the old
    // dummy, and the queue is empty afterwards.
    AtomicNode single = {};
    single.m_Data[0] = PayloadOf(7);
    single.m_Data[1] = PayloadOf(8);
    single.m_Data[2] = PayloadOf(9);
    AtomicNode* dummy = queue->GetDummy();
    queue->Enqueue(&single);
    EXPECT_FALSE(queue->IsEmpty());
    AtomicNode* got = queue->Dequeue();
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, &single);
    EXPECT_EQ(got, dummy);
    EXPECT_EQ(ValueOf(got, 0), 7u);
    EXPECT_EQ(ValueOf(got, 1), 8u);
    EXPECT_EQ(ValueOf(got, 2), 9u);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->GetDummy(), &single);

    // Single nodes and a chain keep their order.
    AtomicNode nodes[4] = {};
    for (int i = 0; i < 4; ++i)
        nodes[i].m_Data[0] = PayloadOf(100 + i);
    queue->Enqueue(&nodes[0]);
    nodes[1].Link(&nodes[2]);
    queue->EnqueueAll(&nodes[1], &nodes[2]);
    queue->Enqueue(&nodes[3]);
    std::vector<AtomicNode*> handedOut = {got};
    for (std::uintptr_t expected = 100; expected < 104; ++expected)
    {
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ValueOf(node), expected);
        handedOut.push_back(node);
    }
    EXPECT_EQ(queue->Dequeue(), nullptr);

    // The queue's allocated dummy was handed out first; the last node
    // enqueued is the dummy now. Keep the queue from freeing a test node.
    AtomicNode* lastDummy = queue->GetDummy();
    EXPECT_EQ(lastDummy, &nodes[3]);
    AtomicNode* replacement = handedOut[0];
    // Swap the allocated node back in as dummy: enqueue it and take one out.
    replacement->m_Data[0] = nullptr;
    queue->Enqueue(replacement);
    ASSERT_NE(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->GetDummy(), replacement);
    DestroyAtomicQueue(queue);
    DestroyAtomicQueue(nullptr);
}

TEST(AtomicStack, EightThreadsMoveNodesWithoutLosingOrDuplicatingAny)
{
    // Nodes bounce between two stacks, singly and in short chains, some taken
    // with PopWhile; a node popped by two threads at once, or an exchange that
    // missed a concurrent pop and push of the same node, shows up as a lost
    // or repeated node.
    constexpr int kThreads = 8;
    constexpr int kNodes = 512;
    constexpr int kIterations = 40000;

    struct Shared
    {
        AtomicStack stacks[2];
        std::atomic<int> ready{0};
    } shared;

    std::vector<AtomicNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i] = AtomicNode{};
        nodes[i].m_Data[0] = PayloadOf(i);
        shared.stacks[i % 2].Push(&nodes[i]);
    }

    Thread threads[kThreads];
    for (Thread& thread : threads)
    {
        ASSERT_TRUE(thread.Run(
            [](void* userData) -> void* {
                Shared* s = static_cast<Shared*>(userData);
                s->ready.fetch_add(1);
                while (s->ready.load() < kThreads)
                    Thread::Sleep(0);
                for (int i = 0; i < kIterations; ++i)
                {
                    AtomicStack& from = s->stacks[i % 2];
                    AtomicStack& to = s->stacks[(i + 1) % 2];
                    if (i % 7 == 0)
                    {
                        // Move a chain of up to three nodes at once.
                        AtomicNode* first = from.Pop();
                        if (first == nullptr)
                            continue;
                        AtomicNode* last = first;
                        first->Link(nullptr);
                        for (int n = 0; n < 2; ++n)
                        {
                            AtomicNode* more = from.Pop();
                            if (more == nullptr)
                                break;
                            more->Link(nullptr);
                            last->Link(more);
                            last = more;
                        }
                        to.PushAll(first, last);
                    }
                    else if (i % 7 == 3)
                    {
                        // Take up to three from the top in one step, stopping
                        // at a node whose payload is a multiple of five.
                        int count = 0;
                        AtomicNode* first = from.PopWhile(
                            3, [](const AtomicNode* node, const void*) { return ValueOf(node) % 5 != 0; }, nullptr,
                            count);
                        if (first == nullptr)
                            continue;
                        AtomicNode* last = first;
                        for (int n = 1; n < count; ++n)
                            last = last->Next();
                        last->Link(nullptr);
                        to.PushAll(first, last);
                    }
                    else if (AtomicNode* node = from.Pop())
                    {
                        to.Push(node);
                    }
                }
                return nullptr;
            },
            &shared));
    }
    for (Thread& thread : threads)
        thread.WaitForExit();

    std::vector<int> seen(kNodes, 0);
    int total = 0;
    for (AtomicStack& stack : shared.stacks)
    {
        for (AtomicNode* node = stack.PopAll(); node != nullptr && total <= kNodes; node = node->Next())
        {
            ++seen[ValueOf(node)];
            ++total;
        }
    }
    EXPECT_EQ(total, kNodes);
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(seen[i], 1) << "node " << i;
}

TEST(AtomicQueue, FourProducersFourConsumersDeliverEveryPayloadOnceInOrder)
{
    // Few nodes for many payloads: consumers hand every node back through a
    // free stack and producers reuse it at once, so the same node passes the
    // head again and again while other threads still hold stale views of it.
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr int kPerProducer = 20000;
    constexpr int kTotal = kProducers * kPerProducer;
    constexpr int kNodes = 32;

    struct Shared
    {
        AtomicQueue* queue = nullptr;
        AtomicStack freeNodes;
        std::atomic<int> ready{0};
        std::atomic<int> consumed{0};
        // Per consumer: the payloads in the order it got them.
        std::vector<std::uintptr_t> received[kConsumers];
    };
    auto shared = std::make_unique<Shared>();
    shared->queue = CreateAtomicQueue();
    ASSERT_NE(shared->queue, nullptr);
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& node : nodes)
        shared->freeNodes.Push(&node);

    struct Worker
    {
        Shared* shared;
        int index;
    };
    Worker workers[kProducers + kConsumers];
    Thread threads[kProducers + kConsumers];

    for (int p = 0; p < kProducers; ++p)
    {
        workers[p] = {shared.get(), p};
        ASSERT_TRUE(threads[p].Run(
            [](void* userData) -> void* {
                Worker* w = static_cast<Worker*>(userData);
                Shared* s = w->shared;
                s->ready.fetch_add(1);
                while (s->ready.load() < kProducers + kConsumers)
                    Thread::Sleep(0);
                for (int i = 0; i < kPerProducer;)
                {
                    AtomicNode* node = s->freeNodes.Pop();
                    if (node == nullptr)
                    {
                        Thread::Sleep(0);
                        continue;
                    }
                    // Payload: producer in the high bits, sequence in the low bits.
                    node->m_Data[0] = PayloadOf((std::uintptr_t(w->index) << 32) | std::uintptr_t(i));
                    s->queue->Enqueue(node);
                    ++i;
                }
                return nullptr;
            },
            &workers[p]));
    }
    for (int c = 0; c < kConsumers; ++c)
    {
        workers[kProducers + c] = {shared.get(), c};
        ASSERT_TRUE(threads[kProducers + c].Run(
            [](void* userData) -> void* {
                Worker* w = static_cast<Worker*>(userData);
                Shared* s = w->shared;
                s->ready.fetch_add(1);
                while (s->ready.load() < kProducers + kConsumers)
                    Thread::Sleep(0);
                while (s->consumed.load() < kTotal)
                {
                    AtomicNode* node = s->queue->Dequeue();
                    if (node == nullptr)
                    {
                        Thread::Sleep(0);
                        continue;
                    }
                    s->consumed.fetch_add(1);
                    s->received[w->index].push_back(ValueOf(node));
                    s->freeNodes.Push(node);
                }
                return nullptr;
            },
            &workers[kProducers + c]));
    }
    for (Thread& thread : threads)
        thread.WaitForExit();

    // Every payload exactly once, and each producer's payloads in the order
    // it enqueued them within every consumer's share.
    std::vector<int> seen(kTotal, 0);
    for (int c = 0; c < kConsumers; ++c)
    {
        std::vector<long long> lastSequence(kProducers, -1);
        for (std::uintptr_t value : shared->received[c])
        {
            int producer = int(value >> 32);
            int sequence = int(value & 0xFFFFFFFFu);
            ASSERT_LT(producer, kProducers);
            ASSERT_LT(sequence, kPerProducer);
            ++seen[producer * kPerProducer + sequence];
            EXPECT_GT(sequence, lastSequence[producer]) << "consumer " << c << " producer " << producer;
            lastSequence[producer] = sequence;
        }
    }
    for (int i = 0; i < kTotal; ++i)
        ASSERT_EQ(seen[i], 1) << "payload " << i;

    // No node is lost or doubled: the free stack and the dummy hold the test's
    // nodes and the queue's own dummy, each once.
    EXPECT_TRUE(shared->queue->IsEmpty());
    std::vector<AtomicNode*> all;
    for (AtomicNode* node = shared->freeNodes.PopAll(); node != nullptr && all.size() <= kNodes + 1; node = node->Next())
        all.push_back(node);
    all.push_back(shared->queue->GetDummy());
    ASSERT_EQ(all.size(), std::size_t(kNodes + 1));
    std::vector<int> uses(kNodes, 0);
    AtomicNode* queueNode = nullptr;
    for (AtomicNode* node : all)
    {
        if (node >= nodes.data() && node < nodes.data() + kNodes)
            ++uses[node - nodes.data()];
        else
        {
            EXPECT_EQ(queueNode, nullptr) << "a second foreign node";
            queueNode = node;
        }
    }
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(uses[i], 1) << "node " << i;
    ASSERT_NE(queueNode, nullptr);

    // Leave the queue's own node as its dummy before freeing it.
    if (shared->queue->GetDummy() != queueNode)
    {
        shared->queue->Enqueue(queueNode);
        ASSERT_NE(shared->queue->Dequeue(), nullptr);
    }
    ASSERT_EQ(shared->queue->GetDummy(), queueNode);
    DestroyAtomicQueue(shared->queue);
}

#if defined(ORVAN_TSAN)
namespace
{
// A node's link written again after its push (the same value, so the stack
// stays whole): the popping thread reads that link without any order to the
// write.
void LinkWrittenAfterThePush()
{
    AtomicStack stack;
    AtomicNode node = {};
    std::thread pusher([&] {
        stack.Push(&node);
        node.Link(nullptr);
    });
    std::thread popper([&] {
        while (stack.Pop() == nullptr)
        {
        }
    });
    pusher.join();
    popper.join();
    std::exit(0);
}

// A payload written again after its node was enqueued: the consumer that
// takes the node in turn (as the old dummy) writes the next payload into it
// without any order to that write. A third thread enqueues the next node so
// that the late writer's later enqueue does not order it.
void PayloadWrittenAfterTheEnqueue()
{
    AtomicNode dummy = {};
    AtomicNode first = {};
    AtomicNode second = {};
    AtomicQueue queue(&dummy);
    std::atomic<bool> firstIn{false};
    std::thread writer([&] {
        first.m_Data[0] = PayloadOf(1);
        queue.Enqueue(&first);
        firstIn.store(true, std::memory_order_relaxed);
        first.m_Data[0] = PayloadOf(1);
    });
    std::thread other([&] {
        while (!firstIn.load(std::memory_order_relaxed))
        {
        }
        second.m_Data[0] = PayloadOf(2);
        queue.Enqueue(&second);
    });
    std::thread consumer([&] {
        for (int taken = 0; taken < 2;)
            taken += queue.Dequeue() != nullptr ? 1 : 0;
    });
    writer.join();
    other.join();
    consumer.join();
    std::exit(0);
}
} // namespace

// What the containers tell the thread sanitizer hides only the reads a failed
// exchange throws away: a write that reaches a node after it was handed over
// is still reported (the sanitizer's exit status is 66).
TEST(AtomicContainersUnderTheRaceDetector, AWriteAfterTheHandOverIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LinkWrittenAfterThePush(), testing::ExitedWithCode(66), "data race");
    EXPECT_EXIT(PayloadWrittenAfterTheEnqueue(), testing::ExitedWithCode(66), "data race");
}
#endif
