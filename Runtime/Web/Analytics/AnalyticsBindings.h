#pragma once
// The internal calls behind the script analytics handler and its custom
// event data (OrvanEngine.Analytics). Each script object holds its native
// object in its native-pointer field: the handler a reference to the
// analytics service, the event data its own event. Main thread.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

// OrvanAnalyticsHandler
void OrvanAnalyticsHandler_InternalCreate(ScriptingObjectPtr self);
void OrvanAnalyticsHandler_InternalDestroy(ScriptingObjectPtr self);
std::int32_t OrvanAnalyticsHandler_InternalTransaction(ScriptingObjectPtr self, ScriptingStringPtr productId,
                                                       double amount, ScriptingStringPtr currency,
                                                       ScriptingStringPtr receiptData, ScriptingStringPtr signature,
                                                       std::int32_t usingIAPService);
std::int32_t OrvanAnalyticsHandler_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData);
std::int32_t OrvanAnalyticsHandler_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name);

// CustomEventData; the adds answer 1 when the parameter was added.
void CustomEventData_InternalCreate(ScriptingObjectPtr self, ScriptingStringPtr name);
void CustomEventData_InternalDestroy(ScriptingObjectPtr self);
std::int32_t CustomEventData_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value);
std::int32_t CustomEventData_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, std::int32_t value);
std::int32_t CustomEventData_AddChar(ScriptingObjectPtr self, ScriptingStringPtr key, char16_t value);
std::int32_t CustomEventData_AddByte(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint8_t value);
std::int32_t CustomEventData_AddSByte(ScriptingObjectPtr self, ScriptingStringPtr key, std::int8_t value);
std::int32_t CustomEventData_AddInt16(ScriptingObjectPtr self, ScriptingStringPtr key, std::int16_t value);
std::int32_t CustomEventData_AddUInt16(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint16_t value);
std::int32_t CustomEventData_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, std::int32_t value);
std::int32_t CustomEventData_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint32_t value);
std::int32_t CustomEventData_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, std::int64_t value);
std::int32_t CustomEventData_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint64_t value);
std::int32_t CustomEventData_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value);
