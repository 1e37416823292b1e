/*
 * Creates managed exception objects and throws them through C++ frames inside a wrapper that owns
 * a GC handle. NewScriptingException makes the object, ThrowScriptingException gives it a stack
 * trace if it has none and throws the wrapper, and the helpers at the end join the two for common
 * errors. A failed creation passes null along this path, and the throw still happens.
 */
#include "Platform/ManagedRuntime/ScriptingException.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"

ThrownScriptingException::ThrownScriptingException(ScriptingExceptionPtr exception)
    : m_Handle(NewGCHandle(exception))
{
}

// Each copy takes a handle of its own, since every destructor frees one; sharing the handle would
// free it twice when C++ copies the exception during a throw.
ThrownScriptingException::ThrownScriptingException(const ThrownScriptingException& other)
    : m_Handle(NewGCHandle(other.GetException()))
{
}

ThrownScriptingException::~ThrownScriptingException()
{
    FreeGCHandle(m_Handle);
}

ScriptingExceptionPtr ThrownScriptingException::GetException() const
{
    return static_cast<ScriptingExceptionPtr>(GetGCHandleTarget(m_Handle));
}

ScriptingExceptionPtr NewScriptingException(ScriptingClassPtr exceptionClass, const char* message)
{
    if (!ScriptingClassHasParent(exceptionClass, GetScriptingCorlibClasses().m_Exception))
        return nullptr;
    auto* exception = static_cast<ScriptingExceptionPtr>(NewScriptingObject(exceptionClass));
    if (exception != nullptr && message != nullptr)
        exception->m_Message = NewScriptingString(message);
    return exception;
}

void ThrowScriptingException(ScriptingExceptionPtr exception)
{
    // The trace of the first raise stays: passing an exception on keeps the
    // place it came from.
    if (exception != nullptr && exception->m_StackTraceString == nullptr)
    {
        // If no frames can be formatted the field stays null, so a later raise of the same object
        // tries again.
        const std::string frames = FormatScriptingExceptionFrames(CaptureScriptingStackFrames(0));
        if (!frames.empty())
            exception->m_StackTraceString = NewScriptingStringWithLength(frames.data(), frames.size());
    }
    // Thrown even for null, because callers rely on control not coming back; whoever catches it
    // must expect GetException to return null.
    throw ThrownScriptingException(exception);
}

void ThrowScriptingOverflow()
{
    ThrowScriptingException(NewScriptingException(System::OverflowException::s_ScriptingClass,
                                                  "Arithmetic operation resulted in an overflow."));
}

void ThrowScriptingNullReference()
{
    ThrowScriptingException(NewScriptingException(System::NullReferenceException::s_ScriptingClass,
                                                  "Object reference not set to an instance of an object."));
}

void ThrowScriptingIndexOutOfRange()
{
    ThrowScriptingException(NewScriptingException(System::IndexOutOfRangeException::s_ScriptingClass,
                                                  "Index was outside the bounds of the array."));
}

void ThrowScriptingInvalidCast()
{
    ThrowScriptingException(NewScriptingException(System::InvalidCastException::s_ScriptingClass,
                                                  "Specified cast is not valid."));
}
