#pragma once
// Messages from native plug-ins to scripts: a plug-in names a game object, a
// method and a text from any thread; the message waits in the process-wide
// queue until the main thread delivers the queue once per frame. Also the
// SHA-1 hex digest the player's caches use for names.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A counted copy of a text: the length and a heap copy with a terminating
// zero; length 0 and no copy for an absent text.
struct CountedString
{
    CountedString() = default;
    CountedString(const char* text, std::size_t length);

    std::int32_t length = 0;
    std::unique_ptr<char[]> bytes;
};

// Argument kinds the script conversion knows; any other converts to null.
enum MessageArgumentKind : std::int32_t
{
    kMessageArgumentInt = 2,
    kMessageArgumentFloat = 3,
    kMessageArgumentText = 4,
    kMessageArgumentArray = 5,
};

struct MessageArgument
{
    std::int32_t kind = 0;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    CountedString text;
    std::int32_t count = 0;
    std::unique_ptr<MessageArgument[]> array;
};

struct MessageRecord
{
    CountedString objectName;
    CountedString methodName;
    MessageArgument argument;
};

struct MessageQueue
{
    std::recursive_mutex lock;
    std::vector<MessageRecord> records;
};

// Queues the message (kind text, integer -1, float -1.0, no array). Any
// thread; the strings stay the caller's.
extern "C" void OrvanSendMessage(const char* objectName, const char* methodName, const char* message);
// Created on first use, never destroyed.
MessageQueue& GetMessageQueue();
// Delivers the queued messages in sending order; main thread, once per
// frame. Senders are never blocked while scripts run: messages sent meanwhile
// (by a receiver or another thread) are delivered in the same frame, up to
// kMaxDeliveryRounds batches; later ones wait for the next frame.
void DeliverQueuedMessages(MessageQueue& queue);
inline constexpr int kMaxDeliveryRounds = 16;

// The argument as a script object: a boxed Int32 or Single, a string, or an
// object array converted element by element; null for other kinds and for
// arrays nested deeper than kMaxMessageArgumentDepth.
ScriptingObjectPtr ConvertMessageArgument(const MessageArgument& argument, int depth = 0);
inline constexpr int kMaxMessageArgumentDepth = 10;

// 40 lowercase hexadecimal characters.
std::string Sha1Hex(const void* bytes, std::size_t length);
