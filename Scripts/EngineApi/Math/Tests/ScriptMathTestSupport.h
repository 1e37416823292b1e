#pragma once
// The script runtime started once for the folder's tests, with the engine's
// internal calls registered and "OrvanEngine.dll" loaded through the
// assembly table.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

namespace ScriptMathTests
{
    ScriptingImagePtr GetEngineImage();

    template <class T>
    Scripting::Ref<System::Object> Box(const T& value)
    {
        return Scripting::Ref<System::Object>(BoxScriptingValue(Scripting::ClassOf<T>::Get(), &value));
    }

    inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

    // "Namespace.Class: message" of the managed exception call raises, or
    // "<nothing raised>".
    std::string RaisedBy(const std::function<void()>& call);
}
