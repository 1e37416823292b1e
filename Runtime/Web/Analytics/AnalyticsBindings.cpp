/*
 * Bridges script calls to native analytics objects through the pointer kept in each script object.
 * Handler calls resolve the shared OrvanAnalytics, raise on missing arguments, answer
 * kAnalyticsNotInitialized when there is no service, and otherwise forward converted strings.
 * Event calls build up a UserCustomEvent that belongs to its script object from InternalCreate to
 * InternalDestroy. Both destroy calls clear the script field before giving up the native object,
 * so a repeated destroy finds null and returns.
 */
#include "Runtime/Web/Analytics/AnalyticsBindings.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/Analytics/OrvanAnalyticsManager.h"

#include <new>
#include <string>

using OrvanEngine::Analytics::OrvanAnalytics;
using OrvanEngine::Analytics::UserCustomEvent;

namespace
{
// Null and empty text look the same after this, so callers that must refuse null test the script
// string first.
std::string Utf8(ScriptingStringPtr text) { return text != nullptr ? ScriptingStringToUTF8(text) : std::string(); }

// Null for a null script object and after InternalDestroy has cleared the field.
OrvanAnalytics* Handler(ScriptingObjectPtr self)
{
    return self != nullptr ? static_cast<OrvanAnalytics*>(GetCachedPtrFromScriptingObject(self)) : nullptr;
}

UserCustomEvent* Event(ScriptingObjectPtr self)
{
    return self != nullptr ? static_cast<UserCustomEvent*>(GetCachedPtrFromScriptingObject(self)) : nullptr;
}

// The deduced Value type selects the AddParam overload, and with it the JSON type and the size
// counted, so the wrappers below cast to the type they want before calling.
template <class Value>
std::int32_t Add(ScriptingObjectPtr self, ScriptingStringPtr key, Value value)
{
    UserCustomEvent* event = Event(self);
    // The raise must not return: the next statement dereferences event.
    if (event == nullptr)
        RaiseNullReferenceException("%s", "UserCustomEvent has already been destroyed");
    // The converted key lives until the call ends, which is long enough because AddParam copies
    // the name. The answer is 0 for a key already present, and also once the parameters have been
    // moved into the message.
    return event->AddParam(Utf8(key).c_str(), value) ? 1 : 0;
}
} // namespace

void OrvanAnalyticsHandler_InternalCreate(ScriptingObjectPtr self)
{
    OrvanEngine::Analytics::OrvanAnalyticsManager* manager = OrvanEngine::Analytics::GetOrvanAnalyticsManager();
    // Leaves the script field untouched; a null field later shows up as kAnalyticsNotInitialized.
    if (manager == nullptr || self == nullptr)
        return;
    OrvanAnalytics* analytics = manager->GetOrCreateAnalytics();
    if (analytics == nullptr)
        return;
    // The script object's own reference, besides the one the manager drops in its destructor; the
    // service lives until both are released. Each create therefore needs one matching destroy.
    analytics->AddRef();
    SetCachedPtrOnScriptingObject(self, analytics);
}

void OrvanAnalyticsHandler_InternalDestroy(ScriptingObjectPtr self)
{
    OrvanAnalytics* analytics = Handler(self);
    if (analytics == nullptr)
        return;
    SetCachedPtrOnScriptingObject(self, nullptr);
    analytics->Release();
}

std::int32_t OrvanAnalyticsHandler_InternalTransaction(ScriptingObjectPtr self, ScriptingStringPtr productId,
                                                       double amount, ScriptingStringPtr currency,
                                                       ScriptingStringPtr receiptData, ScriptingStringPtr signature,
                                                       std::int32_t usingIAPService)
{
    // Null raises even without a service, as this comes before the handler check. An empty text
    // gets past here and is answered with kAnalyticsInvalidData by an enabled service. Receipt and
    // signature may be null: they become empty and are left out of the event.
    if (productId == nullptr)
        RaiseNullReferenceException("%s", "productId is null");
    if (currency == nullptr)
        RaiseNullReferenceException("%s", "currency is null");
    OrvanAnalytics* analytics = Handler(self);
    if (analytics == nullptr)
        return OrvanEngine::Analytics::kAnalyticsNotInitialized;
    return analytics->Transaction(Utf8(productId), Utf8(currency), Utf8(receiptData), Utf8(signature),
                                  usingIAPService != 0, amount);
}

std::int32_t OrvanAnalyticsHandler_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData)
{
    // Covers a null script object as well as an event already destroyed. The event stays owned by
    // its script object after sending.
    UserCustomEvent* event = Event(eventData);
    if (event == nullptr)
        RaiseNullReferenceException("%s", "UserCustomEvent is null");
    OrvanAnalytics* analytics = Handler(self);
    if (analytics == nullptr)
        return OrvanEngine::Analytics::kAnalyticsNotInitialized;
    return analytics->SendCustomEvent(*event);
}

std::int32_t OrvanAnalyticsHandler_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (name == nullptr)
        RaiseNullReferenceException("%s", "customEventName is null");
    OrvanAnalytics* analytics = Handler(self);
    if (analytics == nullptr)
        return OrvanEngine::Analytics::kAnalyticsNotInitialized;
    return analytics->SendCustomEventName(Utf8(name));
}

void CustomEventData_InternalCreate(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Labelled memory plus placement new: the destroy call has to mirror this with an explicit
    // destructor call and LabelledDelete under the same label, not a plain delete.
    void* memory = LabelledNew(sizeof(UserCustomEvent), kMemDefault, alignof(UserCustomEvent), __FILE__, __LINE__);
    SetCachedPtrOnScriptingObject(self, new (memory) UserCustomEvent(Utf8(name)));
}

void CustomEventData_InternalDestroy(ScriptingObjectPtr self)
{
    UserCustomEvent* event = Event(self);
    if (event == nullptr)
        return;
    SetCachedPtrOnScriptingObject(self, nullptr);
    event->~UserCustomEvent();
    LabelledDelete(event, kMemDefault);
}

// A null value is stored as an empty string, not as JSON null.
std::int32_t CustomEventData_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value)
{
    return Add(self, key, Utf8(value));
}
std::int32_t CustomEventData_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, std::int32_t value)
{
    // The comparison yields a bool, so the event holds true or false and counts 1 byte instead of
    // an integer's 4.
    return Add(self, key, value != 0);
}
std::int32_t CustomEventData_AddChar(ScriptingObjectPtr self, ScriptingStringPtr key, char16_t value)
{
    // Written as the character's code, not as text: 'A' becomes 65.
    return Add(self, key, std::int32_t(value));
}
std::int32_t CustomEventData_AddByte(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint8_t value)
{
    // Widening keeps the value, so 255 stays 255, and it counts 4 bytes like the other small
    // integers.
    return Add(self, key, std::int32_t(value));
}
std::int32_t CustomEventData_AddSByte(ScriptingObjectPtr self, ScriptingStringPtr key, std::int8_t value)
{
    return Add(self, key, std::int32_t(value));
}
std::int32_t CustomEventData_AddInt16(ScriptingObjectPtr self, ScriptingStringPtr key, std::int16_t value)
{
    return Add(self, key, std::int32_t(value));
}
std::int32_t CustomEventData_AddUInt16(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint16_t value)
{
    return Add(self, key, std::int32_t(value));
}
std::int32_t CustomEventData_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, std::int32_t value)
{
    return Add(self, key, value);
}
std::int32_t CustomEventData_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint32_t value)
{
    // Stays unsigned: as a signed 32-bit value 4294967295 would be written as -1.
    return Add(self, key, value);
}
// Written signed: the unsigned form would turn -1 into 18446744073709551615.
std::int32_t CustomEventData_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, std::int64_t value)
{
    return Add(self, key, value);
}
std::int32_t CustomEventData_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, std::uint64_t value)
{
    return Add(self, key, value);
}
std::int32_t CustomEventData_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value)
{
    return Add(self, key, value);
}
