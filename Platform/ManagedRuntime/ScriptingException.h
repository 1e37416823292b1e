#pragma once
// How managed exceptions travel through C++ frames.
//
// Raising a managed exception throws a ThrownScriptingException, a C++
// exception that holds the managed exception object through a strong GC
// handle (C++ exception objects live in native memory, which the collector
// does not scan). The invocation boundary catches it and hands the managed
// exception back to its caller. It deliberately does not derive from
// std::exception, so generic C++ handlers do not swallow managed exceptions.

#include "Platform/ManagedRuntime/Forward.h"

class ThrownScriptingException
{
public:
    explicit ThrownScriptingException(ScriptingExceptionPtr exception);
    ThrownScriptingException(const ThrownScriptingException& other);
    ThrownScriptingException& operator=(const ThrownScriptingException&) = delete;
    ~ThrownScriptingException();

    // Null when the exception object could not be made (for instance on a
    // thread that may not allocate).
    ScriptingExceptionPtr GetException() const;

private:
    ScriptingGCHandle m_Handle;
};

// Makes an instance of an exception class (a class deriving from
// System.Exception) with the given message (null for none). Runs no
// constructor. Null when the class is not an exception class or the thread
// may not allocate.
ScriptingExceptionPtr NewScriptingException(ScriptingClassPtr exceptionClass, const char* message);

[[noreturn]] void ThrowScriptingException(ScriptingExceptionPtr exception);
// System.OverflowException "Arithmetic operation resulted in an overflow.".
[[noreturn]] void ThrowScriptingOverflow();
// ThrowScriptingNullReference, ThrowScriptingIndexOutOfRange and
// ThrowScriptingInvalidCast are declared in ManagedRef.h.
