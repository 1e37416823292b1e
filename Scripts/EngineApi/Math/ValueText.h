#pragma once
// The value types' ToString: the values boxed into an object array and
// passed with the type's format text to FormatHelper::Format.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"

namespace OrvanEngine
{
    template <class... T>
    Scripting::StringRef FormatBoxed(const char* format, const T&... values)
    {
        auto args = Scripting::ArrayRef<Scripting::Ref<System::Object>>::New(std::intptr_t(sizeof...(T)));
        std::intptr_t index = 0;
        ((args[index++] = Scripting::Ref<System::Object>(BoxScriptingValue(Scripting::ClassOf<T>::Get(), &values))), ...);
        return FormatHelper::Format(Scripting::NewString(format), args);
    }

    // A ValueFormatter that writes a value type through its ToString.
    template <class T>
    void FormatThroughToString(const void* value, std::string_view, std::string& out)
    {
        out += Scripting::ToUTF8(static_cast<const T*>(value)->ToString());
    }
}
