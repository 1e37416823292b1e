#pragma once
// The message handler table: which class handles which engine message, and
// with which native handler.
//
// Start-up (main thread): CreateMessageHandlerTable assigns the message
// indexes; the classes' start-up callbacks register handlers
// (RegisterMessageHandler, RegisterAllMessagesHandler); after the post
// start-up callbacks BuildMessageHandlerTable merges every class's ancestors'
// handlers into it and fixes one bit per (message, class) pair. From then on
// the table is read-only and messages are sent on the main thread; whether a
// class handles a message is one bit test.
//
// Bad input: conflicting definitions of a message and handlers registered
// with another argument kind are logged as errors (the first definition
// wins; the mismatching class does not receive the message). Sending a
// message that a class does not handle does nothing.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/MessageIdentifier.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

// Called with (receiver, message index, argument).
using MessageHandlerFunction = void (*)(Object* receiver, int messageIndex, MessageData& data);
// Asked with (receiver, message index, an all-zero argument, message index)
// whether a class-wide handler serves the message for this receiver.
using CanHandleMessageFunction = bool (*)(Object* receiver, int messageIndex, MessageData& data, int messageIndexAgain);

struct ClassMessageHandlers
{
    ClassMessageHandlers() : handlers(kMemNewDelete), parameterKinds(kMemNewDelete) {}

    // By message index; null = none.
    dynamic_array<MessageHandlerFunction> handlers;
    // By message index: the argument kind the handler expects (0 = any).
    dynamic_array<int> parameterKinds;
    // Receives every message with kMessageSendToScripts, or null.
    MessageHandlerFunction allMessagesHandler = nullptr;
    CanHandleMessageFunction canHandle = nullptr;
};

class MessageHandler
{
public:
    MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Gives every message of the list without kMessageNotDispatched an
    // index, in name order (bytes compared unsigned), and writes the index
    // into the list's records.
    void Initialize(MessageIdentifier* const* messages, std::size_t count);

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    // Index must be below GetMessageCount.
    const char* GetMessageName(int messageIndex) const { return m_Messages[messageIndex].messageName; }
    int GetMessageParameterClassID(int messageIndex) const { return m_Messages[messageIndex].parameterClassID; }
    MessageIdentifier GetMessageIdentifier(int messageIndex) const { return m_Messages[messageIndex]; }
    // -1 for a name without index.
    int MessageNameToIndex(const char* name) const;
    // Changes whenever any table is initialized, so callers may keep indices
    // they looked up by name for as long as it stays the same.
    std::uint32_t GetGeneration() const { return m_Generation; }

    // The bit of (message index, class id); false outside the table.
    bool HasMessage(int classID, int messageIndex) const
    {
        if (classID < 0 || classID >= m_ClassCount || messageIndex < 0 || messageIndex >= m_MessageCount)
            return false;
        const std::size_t bit = static_cast<std::size_t>(classID) +
                                static_cast<std::size_t>(m_ClassCount) * static_cast<std::size_t>(messageIndex);
        return (m_Bits[bit / 32] >> (bit % 32) & 1u) != 0;
    }

    // The functions one message goes to, by class id: each class's own
    // handler, else its class-wide one, null where HasMessage is false.
    // Sending a message to every component of a game object asks it once
    // per component, so that a component whose class does not handle the
    // message costs a bounds test and one load.
    class DeliveryRow
    {
    public:
        MessageHandlerFunction Find(int classID) const
        {
            return static_cast<unsigned>(classID) < m_ClassCount ? m_Functions[classID] : nullptr;
        }

    private:
        friend class MessageHandler;
        const MessageHandlerFunction* m_Functions = nullptr;
        unsigned m_ClassCount = 0;
    };
    // A row that finds nothing for an index outside the table.
    DeliveryRow GetDeliveryRow(int messageIndex) const
    {
        DeliveryRow row;
        const std::size_t first = static_cast<std::size_t>(static_cast<unsigned>(messageIndex)) *
                                  static_cast<std::size_t>(m_ClassCount);
        if (static_cast<unsigned>(messageIndex) < static_cast<unsigned>(m_MessageCount) &&
            first + static_cast<std::size_t>(m_ClassCount) <= m_Delivery.size())
        {
            row.m_Functions = m_Delivery.data() + first;
            row.m_ClassCount = static_cast<unsigned>(m_ClassCount);
        }
        return row;
    }
    MessageHandlerFunction FindDelivery(int classID, int messageIndex) const
    {
        return GetDeliveryRow(messageIndex).Find(classID);
    }

    // Calls the receiver's class's handler (its own for the message, else its
    // class-wide one) when the class handles the message; otherwise nothing.
    void HandleMessage(Object* receiver, const MessageIdentifier& message, MessageData& data) const;
    // True when the class has its own handler for the message; otherwise its
    // class-wide handler's can-handle predicate decides, for messages sent to
    // scripts.
    bool HasMessageCallback(Object* receiver, int classID, int messageIndex) const;

private:
    friend void BuildMessageHandlerTable();

    dynamic_array<std::uint32_t> m_Bits;
    dynamic_array<ClassMessageHandlers> m_ClassHandlers;
    // By (message index, class id), laid out as the bits, once the table is
    // built; empty before.
    dynamic_array<MessageHandlerFunction> m_Delivery;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::uint32_t m_Generation = 0;
    dynamic_array<MessageIdentifier> m_Messages;

    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    // Hashed: activating a script component asks it for a dozen names.
    std::unordered_map<std::string_view, int> m_MessageNameToIndex;
};

// Creates the table and the registration array and assigns the message
// indexes of the engine's message list. Engine initialisation, after the
// class registry is built and before the class start-up callbacks.
void CreateMessageHandlerTable();
// Frees the table and the registration array (class shutdown).
void DestroyMessageHandlerTable();
MessageHandler& GetMessageHandlerTable();

// Registration, between CreateMessageHandlerTable and
// BuildMessageHandlerTable. A second registration for one (class, message)
// replaces the first. Messages without an index are refused with an error.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterKind);
void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle);
// The largest class id derived from Component (class 2), abstract ones
// included; computed on first use after CreateMessageHandlerTable.
int MaxComponentClassID();

// Graphics initialisation, after the class post start-up callbacks.
void BuildMessageHandlerTable();
