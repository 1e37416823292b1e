/*
 * Carries messages from plug-in threads to scripts. OrvanSendMessage copies its texts into a
 * MessageRecord and appends it under the queue's lock; DeliverQueuedMessages takes the records out
 * in batches, finds the game object by name, converts the argument to a script object and calls
 * the method. The queue's lock covers just the append and the swap. Sha1Hex stands apart and
 * shares no state with the queue.
 */
#include "Runtime/Platform/iOS/SendMessage.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingSendMessage.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"

#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <utility>

// A null text leaves no copy, while an empty one gets a one-byte copy holding just the zero.
// Exactly the given number of bytes is copied, so the source needs no terminator of its own.
CountedString::CountedString(const char* text, std::size_t length)
{
    if (text == nullptr)
        return;
    this->length = static_cast<std::int32_t>(length);
    bytes = std::make_unique<char[]>(length + 1);
    std::memcpy(bytes.get(), text, length);
    bytes[length] = '\0';
}

extern "C" void OrvanSendMessage(const char* objectName, const char* methodName, const char* message)
{
    MessageRecord record;
    // An absent name becomes a CountedString without bytes, which Deliver reads as "".
    record.objectName = CountedString(objectName, objectName != nullptr ? std::strlen(objectName) : 0);
    record.methodName = CountedString(methodName, methodName != nullptr ? std::strlen(methodName) : 0);
    record.argument.kind = kMessageArgumentText;
    record.argument.intValue = -1;
    record.argument.floatValue = -1.0f;
    record.argument.text = CountedString(message, message != nullptr ? std::strlen(message) : 0);

    MessageQueue& queue = GetMessageQueue();
    // The record is complete before the lock is taken, so copying the texts does not hold up other
    // senders or the delivery.
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    queue.records.push_back(std::move(record));
}

MessageQueue& GetMessageQueue()
{
    // Left alive on purpose of its static pointer: a thread still sending while the process exits
    // finds a live queue.
    static MessageQueue* const queue = new MessageQueue();
    return *queue;
}

ScriptingObjectPtr ConvertMessageArgument(const MessageArgument& argument, int depth)
{
    // The outermost argument has depth 0, so depths 0 to 10 are converted. An element at depth 11
    // becomes null inside its array; the arrays around it are still built.
    if (depth > kMaxMessageArgumentDepth)
        return nullptr;
    const ScriptingCorlibClasses& classes = GetScriptingCorlibClasses();
    switch (argument.kind)
    {
        case kMessageArgumentInt:
            return BoxScriptingValue(classes.m_Int32, &argument.intValue);
        case kMessageArgumentFloat:
            return BoxScriptingValue(classes.m_Single, &argument.floatValue);
        case kMessageArgumentText:
            // An absent text converts to an empty string of length 0, not to null.
            return static_cast<ScriptingObjectPtr>(NewScriptingStringWithLength(
                argument.text.bytes ? argument.text.bytes.get() : "", static_cast<std::size_t>(argument.text.length)));
        case kMessageArgumentArray:
        {
            // A count without an array is taken as 0, so the loop does not index a null pointer.
            const std::int32_t count = argument.array ? argument.count : 0;
            ScriptingArrayPtr array = NewScriptingArray(classes.m_Object, sizeof(ScriptingObjectPtr), count);
            if (array == nullptr)
                return nullptr;
            for (std::int32_t i = 0; i < count; ++i)
                ScriptingArraySetReference(array, i, ConvertMessageArgument(argument.array[i], depth + 1));
            return static_cast<ScriptingObjectPtr>(array);
        }
        default:
            return nullptr;
    }
}

namespace
{
void Deliver(const MessageRecord& record)
{
    const char* objectName = record.objectName.bytes ? record.objectName.bytes.get() : "";
    const char* methodName = record.methodName.bytes ? record.methodName.bytes.get() : "";
    GameObject* gameObject = FindGameObjectByName(objectName);
    if (gameObject == nullptr)
    {
        ConsolePrint("SendMessage: object %s not found!\n", objectName);
        return;
    }
    // Conversion waits until the object is found, so a message to an unknown object creates no
    // script objects.
    if (!ScriptingSendMessage(*gameObject, methodName, ConvertMessageArgument(record.argument)))
        ConsolePrint("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
}
}  // namespace

void DeliverQueuedMessages(MessageQueue& queue)
{
    // The records leave the queue before any script runs: a script may wait
    // for a thread that is itself sending.
    for (int round = 0; round < kMaxDeliveryRounds; ++round)
    {
        std::vector<MessageRecord> batch;
        {
            std::lock_guard<std::recursive_mutex> guard(queue.lock);
            // The swap keeps the sending order and leaves the queue empty. The batch is new in
            // each round, so its records are freed without the lock held.
            batch.swap(queue.records);
        }
        if (batch.empty())
            return;
        for (const MessageRecord& record : batch)
            Deliver(record);
    }
}

std::string Sha1Hex(const void* bytes, std::size_t length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    // Null stands for empty input and must come with length 0, as the substitute holds no bytes to
    // hash.
    SHA1(static_cast<const unsigned char*>(bytes != nullptr ? bytes : ""), length, digest);
    std::string text;
    char pair[3];
    for (unsigned char byte : digest)
    {
        // Two digits with a leading zero keep the length fixed: byte 10 gives "0a". The third
        // character of pair is the terminating zero.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}
