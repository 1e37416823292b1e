/*
 * Expands the message list twice, into the records and into an array of pointers to them, so both
 * share one order.
 */
#include "Runtime/Objects/MessageIdentifier.h"

#define ORVAN_DEFINE_MESSAGE(name, kind, options, parameterClassName) \
    MessageIdentifier k##name = {#name, parameterClassName, -1, kind, options};
ORVAN_ENGINE_MESSAGES(ORVAN_DEFINE_MESSAGE)
#undef ORVAN_DEFINE_MESSAGE

namespace
{
#define ORVAN_MESSAGE_POINTER(name, kind, options, parameterClassName) &k##name,
MessageIdentifier* const kMessageList[] = {ORVAN_ENGINE_MESSAGES(ORVAN_MESSAGE_POINTER)};
#undef ORVAN_MESSAGE_POINTER

// CreateMessageHandlerTable passes this constant as the list's length.
static_assert(sizeof(kMessageList) / sizeof(kMessageList[0]) == kEngineMessageCount);
} // namespace

MessageIdentifier* const* GetMessageIdentifierList()
{
    return kMessageList;
}
