#pragma once
// The flags the engine UI's class registrations share.

#include "Platform/ManagedRuntime/ScriptingClass.h"

#include <cstdint>

namespace OrvanEngine::UI::Registration
{
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    constexpr std::uint32_t kAbstract = kVirtual | kMethodAttributeAbstract;
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Run-time state of a component: kept out of stored data.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kInterfaceFlags = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
}
