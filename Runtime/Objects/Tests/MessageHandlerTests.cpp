/*
 * Covers message dispatch, from numbering the messages to calling a handler. The MessageIndexes
 * tests build a table directly, while the fixture tests register handlers inside the start-up
 * callback and then query the finished table or send messages through it. The recording handlers
 * differ only in the label they append to g_Calls, so the label tells which registration won.
 * g_Calls is shared by the whole file and cleared before each fixture test.
 */
#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
// One recorded delivery. The data is held by value, so the record keeps what the handler saw after
// the sender's MessageData is gone. The receiver is not owned.
struct HandlerCall
{
    const char* handler;
    Object* receiver;
    int messageIndex;
    MessageData data;
};
std::vector<HandlerCall> g_Calls;

void ComponentHandler(Object* receiver, int messageIndex, MessageData& data)
{
    g_Calls.push_back({"component", receiver, messageIndex, data});
}
void TransformHandler(Object* receiver, int messageIndex, MessageData& data)
{
    g_Calls.push_back({"transform", receiver, messageIndex, data});
}
void ScriptHandler(Object* receiver, int messageIndex, MessageData& data)
{
    g_Calls.push_back({"script", receiver, messageIndex, data});
}
// The predicate also checks how it is called: the data must have kind 0 and both index arguments
// must agree, otherwise it answers false and the expected collision callback is not found.
bool ScriptCanHandle(Object*, int messageIndex, MessageData& data, int messageIndexAgain)
{
    // Scripts "have a method" for collision messages only.
    return data.kind == 0 && messageIndex == messageIndexAgain && messageIndex == kOnCollisionEnter.messageIndex;
}

class MessageHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        // The capture opens before the start and closes after the stop, so messages logged while
        // classes and handlers are being registered are in it too.
        log.emplace();
        StartObjectModel([] {
            // Component's handlers are what its subclasses fall back to. RectTransform replaces
            // the one for OnTransformChanged, and MonoBehaviour adds a class-wide handler next to
            // one for a single message, so the tests can tell own, inherited and class-wide
            // handlers apart.
            RegisterMessageHandler(StandInComponent::kClassID, kOnTransformChanged, &ComponentHandler, kMessageArgInt);
            RegisterMessageHandler(StandInComponent::kClassID, kOnLayersChanged, &ComponentHandler, 0);
            RegisterMessageHandler(StandInRectTransform::kClassID, kOnTransformChanged, &TransformHandler,
                                   kMessageArgInt);
            RegisterAllMessagesHandler(StandInMonoBehaviour::kClassID, &ScriptHandler, &ScriptCanHandle);
            RegisterMessageHandler(StandInMonoBehaviour::kClassID, kOnDidAddComponent, &ComponentHandler, 0);
            // Registered with a kind that is not the message's (float for
            // an int message): the class must not receive it.
            RegisterMessageHandler(StandInCamera::kClassID, kOnTransformChanged, &TransformHandler, kMessageArgFloat);
        });
    }
    void TearDown() override
    {
        StopObjectModel();
        log.reset();
    }

    // Optional, so that SetUp and TearDown decide when the capture begins and ends, relative to
    // the object model's start and stop.
    std::optional<ScopedLogCapture> log;
};
} // namespace

TEST(MessageIndexes, AreAssignedByNameOrderToTheDispatchedMessages)
{
    // No fixture is used here, so the test has to pair the creation of the global table with its
    // destruction itself; elsewhere StopObjectModel does that.
    CreateMessageHandlerTable();
    const MessageHandler& table = GetMessageHandlerTable();
    EXPECT_EQ(table.GetMessageCount(), 71);

    struct Case
    {
        const MessageIdentifier& message;
        int index;
    };
    // With 71 messages the indexes run from 0 to 70, so the record at 70 has the last name in the
    // order. A name that begins with another, as the 2D collision message does, sorts right after
    // the shorter one: 17, then 18. Messages that are not dispatched keep -1.
    const Case cases[] = {
        {kForceRecreateCollider, 0},
        {kOnAnimatorIK, 1},
        {kOnCollisionEnter, 17},
        {kOnCollisionEnter2D, 18},
        {kOnWillRenderObject, 70},
        {kOnDestroyedComponent, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message.messageIndex, c.index) << c.message.messageName;

    // Every indexed record's copy sits at its index, in strictly increasing
    // name order.
    MessageIdentifier* const* list = GetMessageIdentifierList();
    for (int i = 0; i < kEngineMessageCount; ++i)
    {
        const MessageIdentifier& message = *list[i];
        if (message.messageIndex < 0)
            continue;
        EXPECT_STREQ(table.GetMessageName(message.messageIndex), message.messageName);
        EXPECT_EQ(table.GetMessageParameterClassID(message.messageIndex), message.parameterClassID);
        EXPECT_EQ(table.GetMessageIdentifier(message.messageIndex).messageIndex, message.messageIndex);
    }
    // Strictly less also proves that no name occurs twice, since equal names would compare as 0.
    for (int i = 1; i < table.GetMessageCount(); ++i)
        EXPECT_LT(std::strcmp(table.GetMessageName(i - 1), table.GetMessageName(i)), 0) << i;
    DestroyMessageHandlerTable();
}

TEST(MessageIndexes, ConflictingDefinitionsAreLoggedAndTheFirstIsIndexed)
{
    // Each later OnPing differs from the first in one field: the kind, the parameter class name or
    // the options. The order in the list matters, because the first definition is the reference
    // for the others.
    MessageIdentifier first = {"OnPing", nullptr, -1, kMessageArgInt, kMessageSendToScripts};
    MessageIdentifier otherKind = {"OnPing", nullptr, -1, kMessageArgFloat, kMessageSendToScripts};
    MessageIdentifier otherType = {"OnPing", "NetworkPlayer", -1, kMessageArgInt, kMessageSendToScripts};
    MessageIdentifier otherOptions = {"OnPing", nullptr, -1, kMessageArgInt, 0};
    // This name sorts before OnPing, so if it were indexed by mistake, OnPing would move from 0 to
    // 1 and the checks below would fail.
    MessageIdentifier notDispatched = {"OnAardvark", nullptr, -1, 0, kMessageNotDispatched};
    MessageIdentifier* list[] = {&first, &otherKind, &otherType, &otherOptions, &notDispatched};

    ScopedLogCapture log;
    MessageHandler table;
    table.Initialize(list, 5);
    const std::string conflict = "There are conflicting definitions of the message: OnPing. The parameter of one "
                                 "message has to be the same across all definitions of that message.";
    // The whole log is compared, so an extra line fails as well. The differing kind and the
    // differing class name each give the parameter message, and the differing options give the
    // other one.
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{conflict, conflict, "There are conflicting options of the message: OnPing"}));
    EXPECT_EQ(table.GetMessageCount(), 1);
    EXPECT_EQ(table.GetMessageParameterClassID(0), kMessageArgInt);
    EXPECT_EQ(first.messageIndex, 0);
    // A duplicate is not left without an index: it shares the one of the first definition with its
    // name.
    EXPECT_EQ(otherOptions.messageIndex, 0);
    EXPECT_EQ(notDispatched.messageIndex, -1);
}

TEST_F(MessageHandlerTest, SubclassesInheritTheNearestAncestorsHandlers)
{
    Object* transform = ProduceObjectOfClass(StandInTransform::kClassID);
    Object* rect = ProduceObjectOfClass(StandInRectTransform::kClassID);
    const MessageHandler& table = GetMessageHandlerTable();

    MessageData data = MessageData::FromInt(5);
    table.HandleMessage(transform, kOnTransformChanged, data);
    table.HandleMessage(rect, kOnTransformChanged, data);
    // Not handled by anybody: nothing happens.
    table.HandleMessage(transform, kOnBecameVisible, data);
    // This message has index -1, so the call also covers sending something that has no place in
    // the table.
    table.HandleMessage(transform, kOnDestroyedComponent, data);

    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_STREQ(g_Calls[0].handler, "component");
    EXPECT_EQ(g_Calls[0].receiver, transform);
    EXPECT_EQ(g_Calls[0].messageIndex, kOnTransformChanged.messageIndex);
    EXPECT_EQ(g_Calls[0].data.GetInt(), 5);
    EXPECT_STREQ(g_Calls[1].handler, "transform");
    EXPECT_EQ(g_Calls[1].receiver, rect);
    // The box collider reaches the handler through its ancestor Component, while a mesh is a
    // NamedObject outside that branch.
    EXPECT_TRUE(table.HasMessage(StandInBoxCollider::kClassID, kOnTransformChanged.messageIndex));
    EXPECT_FALSE(table.HasMessage(StandInMesh::kClassID, kOnTransformChanged.messageIndex));
}

TEST_F(MessageHandlerTest, ScriptBehavioursGetEveryScriptMessageAndNoOther)
{
    const MessageHandler& table = GetMessageHandlerTable();
    MessageIdentifier* const* list = GetMessageIdentifierList();
    for (int i = 0; i < kEngineMessageCount; ++i)
    {
        const MessageIdentifier& message = *list[i];
        if (message.messageIndex < 0)
            continue;
        // OnDidAddComponent counts through the class's own registration and the other two through
        // Component's handlers, whatever their options say.
        const bool expected = (message.options & kMessageSendToScripts) != 0 || &message == &kOnDidAddComponent ||
                              &message == &kOnTransformChanged || &message == &kOnLayersChanged;
        EXPECT_EQ(table.HasMessage(StandInMonoBehaviour::kClassID, message.messageIndex), expected)
            << message.messageName;
    }

    Object* behaviour = ProduceObject<StandInMonoBehaviour>();
    MessageData none;
    table.HandleMessage(behaviour, kOnApplicationQuit, none);
    table.HandleMessage(behaviour, kOnDidAddComponent, none);
    ASSERT_EQ(g_Calls.size(), 2u);
    // OnApplicationQuit has no handler of its own here and goes to the class-wide one.
    // OnDidAddComponent has one, which wins over the class-wide handler.
    EXPECT_STREQ(g_Calls[0].handler, "script");
    EXPECT_STREQ(g_Calls[1].handler, "component");

    // Its own handlers always count; the class-wide one asks the predicate.
    EXPECT_TRUE(table.HasMessageCallback(behaviour, StandInMonoBehaviour::kClassID, kOnDidAddComponent.messageIndex));
    // HasMessage answers for a class, while this call narrows the answer to one object through the
    // predicate. The same class-wide handler therefore gives true for the collision message and
    // false for the trigger message.
    EXPECT_TRUE(table.HasMessageCallback(behaviour, StandInMonoBehaviour::kClassID, kOnCollisionEnter.messageIndex));
    EXPECT_FALSE(table.HasMessageCallback(behaviour, StandInMonoBehaviour::kClassID, kOnTriggerEnter.messageIndex));
    // Messages that scripts never receive are not asked about.
    EXPECT_FALSE(table.HasMessageCallback(behaviour, StandInMonoBehaviour::kClassID, kOnDidModifyMesh.messageIndex));
}

TEST_F(MessageHandlerTest, ArgumentKindsOfHandlersAreChecked)
{
    const MessageHandler& table = GetMessageHandlerTable();
    // Kind 0 accepts any argument kind.
    EXPECT_TRUE(table.HasMessage(StandInComponent::kClassID, kOnLayersChanged.messageIndex));
    // A mismatching kind is an error and the class does not get the message.
    EXPECT_FALSE(table.HasMessage(StandInCamera::kClassID, kOnTransformChanged.messageIndex));
    MessageData data = MessageData::FromInt(1);
    table.HandleMessage(ProduceObjectOfClass(StandInCamera::kClassID), kOnTransformChanged, data);
    // Camera derives from Component, which does handle this message, yet nothing is recorded: a
    // rejected registration does not fall back to the ancestor's handler.
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_TRUE(log->Contains("The message: OnTransformChanged in the class with classID: 20 uses a parameter type "
                              "that is different from the message's parameter type: 100002 != 100000."));
    // The space after the 4 keeps longer ids such as 43 or 48 from matching.
    EXPECT_FALSE(log->Contains("classID: 4 "));
}

TEST_F(MessageHandlerTest, DeliveryFollowsTheBitsOfEveryClassAndMessage)
{
    const MessageHandler& table = GetMessageHandlerTable();
    const int classes = table.GetClassCount();
    const int messages = table.GetMessageCount();
    // Class ids are walked as a plain range from 0 to the count minus one, so the count has to
    // exceed the highest id the loop should reach. This guards against a table too short to
    // include the camera.
    ASSERT_GT(classes, StandInCamera::kClassID);
    int handled = 0;
    for (int messageIndex = 0; messageIndex < messages; ++messageIndex)
    {
        const MessageHandler::DeliveryRow row = table.GetDeliveryRow(messageIndex);
        for (int classID = 0; classID < classes; ++classID)
        {
            // Three routes have to agree for each pair: the direct lookup, the lookup through the
            // message's row, and the HasMessage bit.
            const MessageHandlerFunction found = table.FindDelivery(classID, messageIndex);
            EXPECT_EQ(found != nullptr, table.HasMessage(classID, messageIndex)) << classID << " " << messageIndex;
            EXPECT_EQ(row.Find(classID), found);
            handled += found != nullptr;
        }
        // -1 and the class count are the nearest ids outside the valid range on either side.
        EXPECT_EQ(row.Find(-1), nullptr);
        EXPECT_EQ(row.Find(classes), nullptr);
    }
    // Without this the loop would also pass on a table in which nothing is handled.
    EXPECT_GT(handled, 0);
    // Each class's own function, its nearest ancestor's, or the class-wide one.
    EXPECT_EQ(table.FindDelivery(StandInRectTransform::kClassID, kOnTransformChanged.messageIndex), &TransformHandler);
    EXPECT_EQ(table.FindDelivery(StandInTransform::kClassID, kOnTransformChanged.messageIndex), &ComponentHandler);
    EXPECT_EQ(table.FindDelivery(StandInMonoBehaviour::kClassID, kOnApplicationQuit.messageIndex), &ScriptHandler);
    EXPECT_EQ(table.FindDelivery(StandInCamera::kClassID, kOnTransformChanged.messageIndex), nullptr);
    // Outside the table nothing is found.
    EXPECT_EQ(table.GetDeliveryRow(-1).Find(StandInComponent::kClassID), nullptr);
    EXPECT_EQ(table.GetDeliveryRow(messages).Find(StandInComponent::kClassID), nullptr);
}

TEST_F(MessageHandlerTest, ARebuiltTableDeliversAHandlerAClassGained)
{
    // The index is kept across the restart. That works because indexes follow from the order of
    // the message names, which registering other handlers does not change.
    const int messageIndex = kOnBecameVisible.messageIndex;
    EXPECT_EQ(GetMessageHandlerTable().FindDelivery(StandInMesh::kClassID, messageIndex), nullptr);
    StopObjectModel();
    StartObjectModel([] { RegisterMessageHandler(StandInMesh::kClassID, kOnBecameVisible, &ComponentHandler, 0); });
    // The stop destroyed the earlier table, so the reference has to be fetched again after the new
    // start. TearDown later stops this second start.
    const MessageHandler& table = GetMessageHandlerTable();
    EXPECT_EQ(table.FindDelivery(StandInMesh::kClassID, messageIndex), &ComponentHandler);
    // The handlers of the earlier start are gone with it.
    EXPECT_NE(table.FindDelivery(StandInRectTransform::kClassID, kOnTransformChanged.messageIndex), &TransformHandler);
}
