/*
 * Sends messages by object and method name and checks how they reach a receiver, then how message
 * arguments turn into scripting objects and how SHA-1 digests are written. OrvanSendMessage just
 * queues, from whatever thread calls it; DeliverQueuedMessages, called on the test's thread, finds
 * the object and calls the installed Receive. Receive records each accepted message in g_Received
 * and then runs g_OnReceive, through which a test sends more messages in the middle of a delivery.
 */
#include "Runtime/Platform/iOS/SendMessage.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingSendMessage.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string g_Console;
std::vector<std::string> g_Received;
// Optional step run for each accepted message; its return value is ignored. As a plain function
// pointer it takes lambdas that capture nothing.
bool (*g_OnReceive)(const std::string& method) = nullptr;

bool CaptureConsole(int, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    g_Console += line;
    return false;
}

// Objects answer methods whose name starts "On"; the received text is kept.
bool Receive(GameObject& gameObject, const char* method, ScriptingObjectPtr argument)
{
    const std::string name(method);
    // A prefix test: rfind with position 0 can match just at the start. Returning false is what
    // makes the delivery report a missing receiver, as for "Missing" below.
    if (name.rfind("On", 0) != 0)
        return false;
    std::string text = argument != nullptr ? ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(argument)) : "";
    g_Received.push_back(std::string(gameObject.GetName()) + "." + name + "(" + text + ")");
    // Runs after the message is recorded, so a message sent from here is listed behind the one
    // that caused it.
    if (g_OnReceive != nullptr)
        g_OnReceive(name);
    return true;
}

class SendMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const char* const kArgs[] = {"PlatformIOSTests"};
        // If this fails, the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
        StartObjectModel();
        g_Console.clear();
        g_Received.clear();
        // Needed because some tests leave their own function set when they end.
        g_OnReceive = nullptr;
        SetScriptingMessageReceiver(&Receive);
        SetConsoleHook(&CaptureConsole);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        // The receiver goes first, so draining the queue can neither record nor send anything
        // more. The drain itself comes before the object model and the runtime stop, since
        // delivery looks up objects and may convert arguments.
        SetScriptingMessageReceiver(nullptr);
        DeliverQueuedMessages(GetMessageQueue());
        StopObjectModel();
        CleanupScriptingRuntime();
    }
};
}  // namespace

TEST_F(SendMessageTest, MessagesFromAWorkerArriveInOrderAtTheNextDelivery)
{
    CreateGameObject("Library", {"Transform"});
    std::thread worker([] {
        OrvanSendMessage("Library", "OnItems", "first");
        OrvanSendMessage("Library", "OnItems", "second");
    });
    // Both sends are complete after the join, so the empty g_Received below shows that sending
    // queues without delivering, not that the worker was late.
    worker.join();
    EXPECT_TRUE(g_Received.empty());
    DeliverQueuedMessages(GetMessageQueue());
    EXPECT_EQ(g_Received, (std::vector<std::string>{"Library.OnItems(first)", "Library.OnItems(second)"}));
    EXPECT_TRUE(GetMessageQueue().records.empty());
}

TEST_F(SendMessageTest, MissingObjectsAndReceiversPrintTheirLine)
{
    CreateGameObject("Library", {"Transform"});
    OrvanSendMessage("Nobody", "OnItems", "x");
    // A null object name is accepted and printed as empty text, which leaves two spaces in the
    // expected line.
    OrvanSendMessage(nullptr, "OnItems", "x");
    OrvanSendMessage("Library", "Missing", "x");
    DeliverQueuedMessages(GetMessageQueue());
    EXPECT_EQ(g_Console, "SendMessage: object Nobody not found!\n"
                         "SendMessage: object  not found!\n"
                         "SendMessage: object Library does not have receiver for function Missing!\n");
    EXPECT_TRUE(g_Received.empty());
}

// Delivery keeps going while new messages turn up: OnFirst is recorded and queues OnSecond, which
// the same DeliverQueuedMessages call then delivers.
TEST_F(SendMessageTest, ReceiverSendingDuringDeliveryIsServedInTheSameFrame)
{
    CreateGameObject("Library", {"Transform"});
    g_OnReceive = [](const std::string& method) {
        if (method == "OnFirst")
            OrvanSendMessage("Library", "OnSecond", "again");
        return true;
    };
    OrvanSendMessage("Library", "OnFirst", "");
    DeliverQueuedMessages(GetMessageQueue());
    EXPECT_EQ(g_Received, (std::vector<std::string>{"Library.OnFirst()", "Library.OnSecond(again)"}));
}

// This hangs if delivery holds the queue's lock while a receiver runs: the exporter would wait for
// the lock in its send, and the receiver would wait for the exporter in join.
TEST_F(SendMessageTest, ReceiverWaitingForASendingThreadDoesNotDeadlock)
{
    CreateGameObject("Library", {"Transform"});
    // The receiver waits for a thread that sends before it finishes, as a
    // script waiting for an export whose progress is reported by message.
    g_OnReceive = [](const std::string& method) {
        if (method == "OnStart")
        {
            std::thread exporter([] { OrvanSendMessage("Library", "OnProgress", "done"); });
            exporter.join();
        }
        return true;
    };
    OrvanSendMessage("Library", "OnStart", "");
    DeliverQueuedMessages(GetMessageQueue());
    EXPECT_EQ(g_Received, (std::vector<std::string>{"Library.OnStart()", "Library.OnProgress(done)"}));
}

// Each OnTick queues the next one, so a delivery that ran until the queue was empty would not
// return. One message is served per round, which makes the count equal to kMaxDeliveryRounds.
TEST_F(SendMessageTest, EndlessSendingStopsAtTheFrameBound)
{
    CreateGameObject("Library", {"Transform"});
    g_OnReceive = [](const std::string&) {
        OrvanSendMessage("Library", "OnTick", "");
        return true;
    };
    OrvanSendMessage("Library", "OnTick", "");
    DeliverQueuedMessages(GetMessageQueue());
    EXPECT_EQ(g_Received.size(), std::size_t(kMaxDeliveryRounds));
    // The message sent in the last round is kept for a later delivery, not dropped.
    EXPECT_EQ(GetMessageQueue().records.size(), 1u);
    g_OnReceive = nullptr;
}

TEST_F(SendMessageTest, ArgumentsConvertByKind)
{
    MessageArgument number;
    number.kind = kMessageArgumentInt;
    number.intValue = 42;
    ScriptingObjectPtr boxed = ConvertMessageArgument(number);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(boxed), GetScriptingCorlibClasses().m_Int32);
    // Unboxing gives a pointer to the value inside the object, so the cast has to match the class
    // checked just above.
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(boxed)), 42);

    MessageArgument real;
    real.kind = kMessageArgumentFloat;
    real.floatValue = 2.5f;
    ScriptingObjectPtr boxedFloat = ConvertMessageArgument(real);
    EXPECT_EQ(GetScriptingObjectClass(boxedFloat), GetScriptingCorlibClasses().m_Single);
    EXPECT_EQ(*static_cast<float*>(UnboxScriptingObject(boxedFloat)), 2.5f);

    MessageArgument text;
    text.kind = kMessageArgumentText;
    // The explicit length keeps the zero byte; taken as a C string, the text would end after "a".
    text.text = CountedString("a\0b", 3);
    ScriptingObjectPtr string = ConvertMessageArgument(text);
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(string)), std::string("a\0b", 3));

    MessageArgument unknown;
    // A kind the conversion does not know gives null instead of an object.
    unknown.kind = 7;
    EXPECT_EQ(ConvertMessageArgument(unknown), nullptr);

    // An array nesting arrays eleven deep: the innermost converts to null.
    MessageArgument outer;
    MessageArgument* level = &outer;
    // Builds kMaxMessageArgumentDepth + 2 nested arrays of one element, one more than the
    // conversion accepts. Each array is owned by the argument above it, so level may point into it
    // for as long as outer lives.
    for (int depth = 0; depth <= kMaxMessageArgumentDepth + 1; ++depth)
    {
        level->kind = kMessageArgumentArray;
        level->count = 1;
        level->array = std::make_unique<MessageArgument[]>(1);
        level = &level->array[0];
    }
    level->kind = kMessageArgumentInt;
    ScriptingObjectPtr current = ConvertMessageArgument(outer);
    int arrays = 0;
    // Walks down through element 0 and counts the arrays. Depths 0 to kMaxMessageArgumentDepth
    // give real arrays; the next one was converted to null, which ends the loop before the int at
    // the bottom.
    while (current != nullptr)
    {
        ASSERT_EQ(GetScriptingArrayLength(static_cast<ScriptingArrayPtr>(current)), 1);
        current = ScriptingArrayGetReference(static_cast<ScriptingArrayPtr>(current), 0);
        ++arrays;
    }
    EXPECT_EQ(arrays, kMaxMessageArgumentDepth + 1);
}

// Digests come out as 40 lowercase hex digits, two for each of the 20 bytes, and a null pointer is
// accepted when the length is 0.
TEST(Sha1HexTest, KnownDigests)
{
    EXPECT_EQ(Sha1Hex(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
