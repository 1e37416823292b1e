#pragma once
// ScriptingMethod: a managed method as the engine keeps and calls it: the
// runtime's method record and a flag byte that travels with the method into
// every invocation. The empty value is {null, 0}.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

struct ScriptingMethod
{
    ScriptingMethodPtr m_Method = nullptr;
    std::uint8_t m_Flags = 0;

    ScriptingMethod() = default;
    // Implicit: a method record is a method with no flags.
    ScriptingMethod(ScriptingMethodPtr method, std::uint8_t flags = 0) // NOLINT: implicit by design
        : m_Method(method), m_Flags(flags)
    {
    }

    bool IsEmpty() const { return m_Method == nullptr; }
    bool operator==(const ScriptingMethod& other) const
    {
        return m_Method == other.m_Method && m_Flags == other.m_Flags;
    }
};
