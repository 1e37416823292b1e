/*
 * Turns handler registrations into flat lookup arrays, so that sending a message needs a range
 * check, one load and a call. Two file-level pointers carry the state: the table itself and a
 * pending array, indexed by class id, which registrations fill. Message indexes have to be
 * assigned before the first registration, because they are the subscripts inside each pending
 * entry. The build step merges handlers down the inheritance chain, clears the bit of a pair with
 * a mismatched argument kind, and then derives the delivery functions from the bits.
 */
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

namespace
{
MessageHandler* s_MessageHandler = nullptr;
// Registrations collected between CreateMessageHandlerTable and
// BuildMessageHandlerTable, by class id.
dynamic_array<ClassMessageHandlers>* s_PendingHandlers = nullptr;
// Cached result of MaxComponentClassID; a negative value means it still has to be computed.
int s_MaxComponentClassID = -1;

bool SameParameterClassName(const char* a, const char* b)
{
    // strcmp must not see a null pointer. Null equals only null, so "NetworkPlayer" against null
    // counts as a conflict.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Logging does not stop the caller: Initialize carries on with the first definition, while
// RegisterMessageHandler returns.
void LogError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
}

ClassMessageHandlers* GrowPendingHandlers(int classID)
{
    if (s_PendingHandlers == nullptr || classID < 0)
    {
        ASSERT(false, "message handlers registered outside the registration window");
        return nullptr;
    }
    // Sizing for the largest component class up front avoids regrowing for each registration. If
    // that id is 300, registering class 54 makes 301 entries and class 114 then fits; a
    // non-component class 310 grows the array to 311.
    const std::size_t needed = static_cast<std::size_t>(std::max(classID, MaxComponentClassID())) + 1;
    if (s_PendingHandlers->size() < needed)
        s_PendingHandlers->resize_initialized(needed, ClassMessageHandlers());
    // The pointer is good only until the next growth of the array, so callers use it at once and
    // do not keep it.
    return &(*s_PendingHandlers)[classID];
}

// Grows both arrays to at least the given size and never shrinks them. New slots mean "no handler"
// and "any argument kind". Registering message index 5 first gives six slots, with 0 to 4 empty.
void GrowHandlerArrays(ClassMessageHandlers& handlers, std::size_t size)
{
    if (handlers.handlers.size() < size)
        handlers.handlers.resize_initialized(size, nullptr);
    if (handlers.parameterKinds.size() < size)
        handlers.parameterKinds.resize_initialized(size, 0);
}
} // namespace

MessageHandler::MessageHandler()
    : m_Bits(kMemPermanent), m_ClassHandlers(kMemNewDelete), m_Delivery(kMemPermanent), m_Messages(kMemNewDelete)
{
}

void MessageHandler::Initialize(MessageIdentifier* const* messages, std::size_t count)
{
    // The ordered map does two jobs: it drops duplicate names and its iteration order becomes the
    // index order.
    std::map<const char*, const MessageIdentifier*, NameLess> collected;
    for (std::size_t i = 0; i < count; ++i)
    {
        const MessageIdentifier& message = *messages[i];
        if ((message.options & kMessageNotDispatched) != 0)
            continue;
        auto [it, inserted] = collected.emplace(message.messageName, &message);
        if (inserted)
            continue;
        // emplace left the earlier entry in place, so a duplicate is only compared with it; its
        // own parameter and options never reach the table.
        const MessageIdentifier& first = *it->second;
        if (first.parameterClassID != message.parameterClassID ||
            !SameParameterClassName(first.parameterClassName, message.parameterClassName))
        {
            LogError(std::string("There are conflicting definitions of the message: ") + message.messageName +
                     ". The parameter of one message has to be the same across all definitions of that message.");
        }
        if (first.options != message.options)
            LogError(std::string("There are conflicting options of the message: ") + message.messageName);
    }

    static std::atomic<std::uint32_t> s_Generations{0};
    // The counter is shared by all tables and incremented first, so the first table gets 1 and
    // differs from the initial 0 of a table not yet initialized.
    m_Generation = ++s_Generations;
    m_Messages.clear();
    m_MessageNameToIndex.clear();
    m_Messages.resize_initialized(collected.size(), MessageIdentifier{});
    int index = 0;
    for (const auto& [name, message] : collected)
    {
        // The key is a view of the message's name, not a copy, so the name strings must outlive
        // the table.
        m_MessageNameToIndex.emplace(name, index);
        m_Messages[index] = *message;
        m_Messages[index].messageIndex = index;
        ++index;
    }
    m_MessageCount = index;

    // A second pass over the whole list is needed because the map holds only the first record of
    // each name; duplicates must receive the same index too.
    for (std::size_t i = 0; i < count; ++i)
    {
        MessageIdentifier& message = *messages[i];
        if ((message.options & kMessageNotDispatched) != 0)
            continue;
        message.messageIndex = MessageNameToIndex(message.messageName);
    }
}

int MessageHandler::MessageNameToIndex(const char* name) const
{
    auto it = m_MessageNameToIndex.find(name);
    return it != m_MessageNameToIndex.end() ? it->second : -1;
}

void MessageHandler::HandleMessage(Object* receiver, const MessageIdentifier& message, MessageData& data) const
{
    const int messageIndex = message.messageIndex;
    // An index of -1 becomes a huge unsigned number in GetDeliveryRow and fails its range test, so
    // an unindexed message is dropped here, as is any message sent before the table is built.
    if (MessageHandlerFunction handler = FindDelivery(receiver->GetStampedClassID(), messageIndex))
        handler(receiver, messageIndex, data);
}

bool MessageHandler::HasMessageCallback(Object* receiver, int classID, int messageIndex) const
{
    if (classID < 0 || classID >= m_ClassCount || messageIndex < 0 || messageIndex >= m_MessageCount)
        return false;
    const ClassMessageHandlers& handlers = m_ClassHandlers[classID];
    // The array reaches only as far as the highest message registered for the class or an
    // ancestor, so the length is tested before the slot is read.
    if (static_cast<std::size_t>(messageIndex) < handlers.handlers.size() && handlers.handlers[messageIndex] != nullptr)
        return true;
    if (handlers.allMessagesHandler == nullptr || (m_Messages[messageIndex].options & kMessageSendToScripts) == 0)
        return false;
    // A class that inherited its class-wide handler has no predicate of its
    // own: it is taken not to handle the message.
    if (handlers.canHandle == nullptr)
        return false;
    MessageData none;
    return handlers.canHandle(receiver, messageIndex, none, messageIndex);
}

void CreateMessageHandlerTable()
{
    // Makes a repeated call start afresh instead of leaking the previous table and its
    // registrations.
    DestroyMessageHandlerTable();
    s_MessageHandler = new (LabelledNew(sizeof(MessageHandler), kMemNewDelete, alignof(MessageHandler), "", 0))
        MessageHandler();
    s_PendingHandlers = new (LabelledNew(sizeof(dynamic_array<ClassMessageHandlers>), kMemNewDelete,
                                         alignof(dynamic_array<ClassMessageHandlers>), "", 0))
        dynamic_array<ClassMessageHandlers>(kMemNewDelete);
    s_MaxComponentClassID = -1;
    // Must come before any registration: RegisterMessageHandler refuses a message whose index is
    // still negative.
    s_MessageHandler->Initialize(GetMessageIdentifierList(), kEngineMessageCount);
}

void DestroyMessageHandlerTable()
{
    if (s_MessageHandler != nullptr)
    {
        // The objects were built by placement new in labelled memory, so the destructor is called
        // by hand and the memory goes back under the same label.
        s_MessageHandler->~MessageHandler();
        LabelledDelete(s_MessageHandler, kMemNewDelete);
        s_MessageHandler = nullptr;
    }
    if (s_PendingHandlers != nullptr)
    {
        s_PendingHandlers->~dynamic_array<ClassMessageHandlers>();
        LabelledDelete(s_PendingHandlers, kMemNewDelete);
        s_PendingHandlers = nullptr;
    }
}

MessageHandler& GetMessageHandlerTable()
{
    ASSERT(s_MessageHandler != nullptr, "the message handler table is used before it is created");
    return *s_MessageHandler;
}

void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterKind)
{
    if (message.messageIndex < 0)
    {
        LogError(Format("Cannot register a handler for the message %s, which takes no part in dispatch",
                        message.messageName));
        return;
    }
    ClassMessageHandlers* handlers = GrowPendingHandlers(classID);
    if (handlers == nullptr)
        return;
    GrowHandlerArrays(*handlers, static_cast<std::size_t>(message.messageIndex) + 1);
    handlers->handlers[message.messageIndex] = handler;
    handlers->parameterKinds[message.messageIndex] = parameterKind;
}

void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle)
{
    ClassMessageHandlers* handlers = GrowPendingHandlers(classID);
    if (handlers == nullptr)
        return;
    handlers->allMessagesHandler = handler;
    handlers->canHandle = canHandle;
}

int MaxComponentClassID()
{
    // With no component class registered the result stays -1, and the search is repeated on the
    // next call.
    if (s_MaxComponentClassID < 0)
    {
        dynamic_array<int> componentClasses(kMemTempAlloc);
        CollectDerivedClassIDs(kComponentClassID, componentClasses, ClassFilter::All);
        for (int classID : componentClasses)
            s_MaxComponentClassID = std::max(s_MaxComponentClassID, classID);
    }
    return s_MaxComponentClassID;
}

void BuildMessageHandlerTable()
{
    if (s_MessageHandler == nullptr || s_PendingHandlers == nullptr)
    {
        ASSERT(false, "BuildMessageHandlerTable runs before CreateMessageHandlerTable");
        return;
    }
    MessageHandler& table = *s_MessageHandler;
    dynamic_array<ClassMessageHandlers>& pending = *s_PendingHandlers;

    // Starting at -1 makes an empty registry give a class count of 0. Ids may have gaps; the table
    // still spans them, and the merge skips ids without an RTTI.
    int largestClassID = -1;
    dynamic_array<int> registered(kMemTempAlloc);
    CollectDerivedClassIDs(0, registered, ClassFilter::All);
    for (int classID : registered)
        largestClassID = std::max(largestClassID, classID);
    const int classCount = largestClassID + 1;
    pending.resize_initialized(static_cast<std::size_t>(classCount), ClassMessageHandlers());

    // Merge each class's ancestors' handlers, nearest first: the class's own
    // and the nearer ancestor's win, so dispatch never walks the chain.
    for (int classID = 0; classID < classCount; ++classID)
    {
        const RTTI* rtti = FindRTTIByClassID(classID);
        if (rtti == nullptr)
            continue;
        ClassMessageHandlers& own = pending[classID];
        // The walk stops at class id 0, so handlers registered for that root class are not
        // inherited.
        for (const RTTI* ancestor = rtti->base; ancestor != nullptr && ancestor->classID != 0; ancestor = ancestor->base)
        {
            if (ancestor->classID >= classCount)
                continue;
            // The ancestor may or may not have been merged already, depending on its id. The
            // outcome is the same, because the walk covers the whole chain and fills only empty
            // slots.
            const ClassMessageHandlers& inherited = pending[ancestor->classID];
            const std::size_t length = std::max(own.handlers.size(), inherited.handlers.size());
            GrowHandlerArrays(own, length);
            for (std::size_t i = 0; i < inherited.handlers.size(); ++i)
            {
                if (own.handlers[i] == nullptr && inherited.handlers[i] != nullptr)
                {
                    own.handlers[i] = inherited.handlers[i];
                    own.parameterKinds[i] = inherited.parameterKinds[i];
                }
            }
            // canHandle is not passed down, so an inheriting class is delivered script messages
            // although HasMessageCallback answers false for those without a specific handler.
            if (own.allMessagesHandler == nullptr)
                own.allMessagesHandler = inherited.allMessagesHandler;
        }
    }

    table.m_ClassHandlers = pending;
    table.m_ClassCount = classCount;
    // One bit per pair, rounded up to whole words: 71 messages and 100 classes need 7100 bits,
    // hence 222 words.
    const std::size_t bitCount = static_cast<std::size_t>(table.m_MessageCount) * static_cast<std::size_t>(classCount);
    table.m_Bits.resize_initialized((bitCount + 31) / 32, 0u);

    for (int classID = 0; classID < classCount; ++classID)
    {
        const ClassMessageHandlers& handlers = table.m_ClassHandlers[classID];
        for (int messageIndex = 0; messageIndex < table.m_MessageCount; ++messageIndex)
        {
            const MessageIdentifier& message = table.m_Messages[messageIndex];
            const bool hasOwn = static_cast<std::size_t>(messageIndex) < handlers.handlers.size() &&
                                handlers.handlers[messageIndex] != nullptr;
            bool handled = hasOwn || (handlers.allMessagesHandler != nullptr &&
                                      (message.options & kMessageSendToScripts) != 0);
            if (handled && static_cast<std::size_t>(messageIndex) < handlers.parameterKinds.size())
            {
                // Kind 0 accepts any argument. A handler registered with kind 1 for
                // OnTriggerEnter, whose kind is 56, switches the message off for the class, even
                // if it also has a class-wide handler.
                const int kind = handlers.parameterKinds[messageIndex];
                if (kind != 0 && kind != message.parameterClassID)
                {
                    LogError(Format("The message: %s in the class with classID: %d uses a parameter type that is "
                                    "different from the message's parameter type: %d != %d.",
                                    message.messageName, classID, kind, message.parameterClassID));
                    handled = false;
                }
            }
            // All classes of one message lie together, which lets GetDeliveryRow return a
            // contiguous row. With 100 classes, message 3 and class 43 give bit 343: word 10, bit
            // 23.
            const std::size_t bit =
                static_cast<std::size_t>(classID) + static_cast<std::size_t>(classCount) * static_cast<std::size_t>(messageIndex);
            if (handled)
                table.m_Bits[bit / 32] |= 1u << (bit % 32);
            else
                table.m_Bits[bit / 32] &= ~(1u << (bit % 32));
        }
    }

    // Each handled message's function, found once here rather than on
    // every delivery.
    table.m_Delivery.clear();
    table.m_Delivery.resize_initialized(bitCount, nullptr);
    for (int classID = 0; classID < classCount; ++classID)
    {
        const ClassMessageHandlers& handlers = table.m_ClassHandlers[classID];
        for (int messageIndex = 0; messageIndex < table.m_MessageCount; ++messageIndex)
        {
            // Relies on the bits written above, so pairs rejected for their argument kind keep a
            // null function.
            if (!table.HasMessage(classID, messageIndex))
                continue;
            const bool hasOwn = static_cast<std::size_t>(messageIndex) < handlers.handlers.size() &&
                                handlers.handlers[messageIndex] != nullptr;
            table.m_Delivery[static_cast<std::size_t>(classCount) * static_cast<std::size_t>(messageIndex) +
                             static_cast<std::size_t>(classID)] =
                hasOwn ? handlers.handlers[messageIndex] : handlers.allMessagesHandler;
        }
    }

    // The handlers now live in the table. The emptied array itself stays allocated until
    // DestroyMessageHandlerTable.
    pending.clear();
}
