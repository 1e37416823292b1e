// Objects, boxing, wrappers and arrays.

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#define ORVAN_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVAN_LEAK_CHECKER 1
#endif
#endif
#if ORVAN_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#endif

namespace
{
    // Where a nullable's two fields ("value", then "has_value") sit in the
    // unboxed value.
    struct NullableLayout
    {
        ScriptingClassPtr m_Underlying = nullptr;
        std::size_t m_ValueOffset = 0;
        std::size_t m_HasValueOffset = 0;
    };

    bool GetNullableLayout(ScriptingClassPtr klass, NullableLayout& layout)
    {
        if (klass == nullptr || klass->m_GenericDefinition == nullptr ||
            klass->m_GenericDefinition != GetScriptingNullableDefinition() || klass->m_GenericArguments.size() != 1 ||
            klass->m_Fields.size() != 2)
            return false;
        layout.m_Underlying = klass->m_GenericArguments[0];
        layout.m_ValueOffset = klass->m_Fields[0]->m_Offset - kScriptingObjectHeaderSize;
        layout.m_HasValueOffset = klass->m_Fields[1]->m_Offset - kScriptingObjectHeaderSize;
        return layout.m_Underlying != nullptr;
    }

    // The unboxing conversion accepts the exact value type, and an enum in
    // place of its underlying integer type or the other way round.
    bool UnboxCompatible(ScriptingClassPtr objectClass, ScriptingClassPtr target)
    {
        return objectClass == target || (objectClass->m_IsEnum && objectClass->m_EnumBaseClass == target) ||
               (target->m_IsEnum && target->m_EnumBaseClass == objectClass);
    }

    void LogNotInstantiable(ScriptingClassPtr klass)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "ManagedRuntime: cannot create an instance of %s.%s", klass->m_Namespace.c_str(),
                      klass->m_Name.c_str());
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }
}

ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // Strings and arrays have sizes of their own; abstract classes,
    // interfaces and void have no instances.
    if (klass->m_InstallVTable == nullptr || klass->m_ElementClass != nullptr ||
        klass == GetScriptingCorlibClasses().m_String)
    {
        LogNotInstantiable(klass);
        return nullptr;
    }
    return AllocateScriptingObject(klass, klass->m_InstanceSize);
}

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    return object != nullptr ? object->GetScriptingClass() : nullptr;
}

bool Scripting::IsInstanceOf(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    return object != nullptr && ScriptingClassIsSubclassOf(object->GetScriptingClass(), klass);
}

ScriptingObjectPtr BoxScriptingValue(ScriptingClassPtr klass, const void* address)
{
    if (klass == nullptr || address == nullptr)
        return nullptr;
    if (!klass->m_IsValueType)
        return *static_cast<const ScriptingObjectPtr*>(address);
    NullableLayout nullable;
    if (GetNullableLayout(klass, nullable))
    {
        const auto* bytes = static_cast<const unsigned char*>(address);
        if (bytes[nullable.m_HasValueOffset] == 0)
            return nullptr;
        return BoxScriptingValue(nullable.m_Underlying, bytes + nullable.m_ValueOffset);
    }
    if (klass->m_InstallVTable == nullptr)
        return nullptr;
    ScriptingObjectPtr boxed = AllocateScriptingObject(klass, klass->m_InstanceSize);
    if (boxed != nullptr)
        std::memcpy(reinterpret_cast<char*>(boxed) + kScriptingObjectHeaderSize, address, klass->m_ValueSize);
    return boxed;
}

void* UnboxScriptingObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    return reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize;
}

void UnboxScriptingValueInto(ScriptingClassPtr klass, ScriptingObjectPtr object, void* destination)
{
    if (klass == nullptr || destination == nullptr)
        return;
    if (!klass->m_IsValueType)
    {
        if (object != nullptr && !ScriptingClassIsSubclassOf(object->GetScriptingClass(), klass))
            ThrowScriptingInvalidCast();
        std::memcpy(destination, &object, sizeof(object));
        return;
    }
    NullableLayout nullable;
    if (GetNullableLayout(klass, nullable))
    {
        auto* bytes = static_cast<unsigned char*>(destination);
        if (object == nullptr)
        {
            std::memset(bytes, 0, klass->m_ValueSize);
            return;
        }
        if (!UnboxCompatible(object->GetScriptingClass(), nullable.m_Underlying))
            ThrowScriptingInvalidCast();
        std::memset(bytes, 0, klass->m_ValueSize);
        std::memcpy(bytes + nullable.m_ValueOffset, UnboxScriptingObject(object), nullable.m_Underlying->m_ValueSize);
        bytes[nullable.m_HasValueOffset] = 1;
        return;
    }
    if (object == nullptr)
        ThrowScriptingNullReference();
    if (!UnboxCompatible(object->GetScriptingClass(), klass))
        ThrowScriptingInvalidCast();
    std::memcpy(destination, UnboxScriptingObject(object), klass->m_ValueSize);
}

bool ScriptingClassIsNullable(ScriptingClassPtr klass)
{
    NullableLayout nullable;
    return GetNullableLayout(klass, nullable);
}

ScriptingClassPtr ScriptingNullableUnderlyingClass(ScriptingClassPtr klass)
{
    NullableLayout nullable;
    return GetNullableLayout(klass, nullable) ? nullable.m_Underlying : nullptr;
}

#if ORVAN_LEAK_CHECKER
namespace
{
// The leak checker reads stacks, globals and the native heap, never the
// collector's: a native held by a managed object still uncollected when the
// process ends would look lost, though releasing it is the holder's
// finaliser's work. So the natives managed objects hold are counted here and
// told to the checker at exit, only those still held then: a native whose
// wrapper let it go (its cached pointer cleared or replaced) and that nobody
// freed is reported like any other block. The table keeps the addresses
// bit-inverted, so that it does not itself make them reachable.
struct HeldNatives
{
    std::mutex lock;
    std::unordered_map<std::uintptr_t, int> counts;
};

void IgnoreHeldNativesAtExit();

HeldNatives& Held()
{
    // Never freed: read by the exit handler, after static destruction began.
    static HeldNatives* const held = [] {
        auto* made = new HeldNatives();
        // Registered after the checker's own exit check, so it runs before.
        std::atexit(&IgnoreHeldNativesAtExit);
        return made;
    }();
    return *held;
}

void IgnoreHeldNativesAtExit()
{
    HeldNatives& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    for (const auto& [inverted, count] : held.counts)
        if (count > 0)
            __lsan_ignore_object(reinterpret_cast<const void*>(~inverted));
}

void LetGoOfNative(const void* native)
{
    if (native == nullptr)
        return;
    HeldNatives& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    const auto found = held.counts.find(~reinterpret_cast<std::uintptr_t>(native));
    if (found != held.counts.end() && --found->second <= 0)
        held.counts.erase(found);
}
} // namespace
#endif

void SetCachedPtrOnScriptingObject(ScriptingObjectPtr wrapper, void* address)
{
    if (wrapper == nullptr)
        return;
#if ORVAN_LEAK_CHECKER
    void* previous = GetCachedPtrFromScriptingObject(wrapper);
    if (previous == address)
        return;
    LetGoOfNative(previous);
#endif
    std::memcpy(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize, &address, sizeof(address));
    KeepNativeOfScriptingObject(address);
}

void KeepNativeOfScriptingObject(const void* native)
{
#if ORVAN_LEAK_CHECKER
    if (native == nullptr)
        return;
    HeldNatives& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    ++held.counts[~reinterpret_cast<std::uintptr_t>(native)];
#else
    (void)native;
#endif
}

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int, std::intptr_t length)
{
    if (elementClass == nullptr)
        return nullptr;
    if (length < 0)
        ThrowScriptingOverflow();
    ScriptingClassPtr arrayClass = ScriptingArrayClassOf(elementClass, 1);
    std::size_t elementSize = elementClass->m_ArrayElementSize;
    // Lengths are read as 32-bit counts.
    if (length > std::numeric_limits<std::int32_t>::max() ||
        (elementSize != 0 && std::size_t(length) > (std::numeric_limits<std::size_t>::max() - kScriptingArrayHeaderSize) / elementSize))
        ThrowScriptingOverflow();
    std::size_t bytes = kScriptingArrayHeaderSize + std::size_t(length) * elementSize;
    void* memory = AllocateScriptingMemory(bytes, !arrayClass->m_HasReferences);
    if (memory == nullptr)
        return nullptr;
    arrayClass->m_InstallVTable(memory);
    auto* array = static_cast<System::Array*>(memory);
    array->m_Bounds = arrayClass;
    array->m_Length = std::uintptr_t(length);
    return array;
}

std::int32_t GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? std::int32_t(array->m_Length) : 0;
}

std::int32_t GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array)
{
    return std::int32_t(array->m_Length);
}

void* ScriptingArrayElementAddress(ScriptingArrayPtr array, std::intptr_t index, int elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayHeaderSize + index * elementSize;
}

ScriptingObjectPtr* ScriptingArrayElementAddressPtr(ScriptingArrayPtr array, std::intptr_t index)
{
    return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, int(sizeof(void*))));
}

void ScriptingArraySetReference(ScriptingArrayPtr array, std::intptr_t index, ScriptingObjectPtr reference)
{
    *ScriptingArrayElementAddressPtr(array, index) = reference;
}

ScriptingObjectPtr ScriptingArrayGetReference(ScriptingArrayPtr array, std::intptr_t index)
{
    return *ScriptingArrayElementAddressPtr(array, index);
}
