#pragma once
// What the app's script class registrations share: the global namespace its
// classes live in, the member flags, and the behaviour base most of them take.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AppScripts::Registration
{
    constexpr char kNamespace[] = "";
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    // Run-time state of a component: kept out of stored data.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    // A field shared by every instance of its class.
    constexpr std::uint32_t kClassWide = kFieldAttributePrivate;

    inline ScriptingClassPtr Behaviour() { return OrvanEngine::MonoBehaviour::s_ScriptingClass; }
}
