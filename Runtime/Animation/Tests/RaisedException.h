/*
 * Lets a test check a script exception's class and message with one string comparison.
 */
#pragma once
// What a call raised for scripts, as "ExceptionClass: message", or
// "<nothing raised>".

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <functional>
#include <string>

// Catches script exceptions alone; any other C++ exception goes on to the caller. An exception
// without a message gives its class name followed by a colon and a space.
inline std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ThrownScriptingException& thrown)
    {
        ScriptingExceptionPtr exception = thrown.GetException();
        const std::string message =
            exception->m_Message.Get() != nullptr ? ScriptingStringToUTF8(exception->m_Message.Get()) : "";
        return std::string(ScriptingClassGetName(GetScriptingObjectClass(exception))) + ": " + message;
    }
    return "<nothing raised>";
}
