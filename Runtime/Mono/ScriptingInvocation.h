#pragma once
// Calling managed methods from native code.
//
// A ScriptingInvocation is a prepared call: the method, the target object
// (null for static methods), up to 10 typed arguments, the instance id of the
// engine object whose script is called (named in the exception log) and what
// to do with an exception. Invoking returns the managed result (a boxed value
// for value-type results, null for void methods and after an exception); an
// exception never escapes: it comes back in the caller's slot, is kept in the
// invocation and, unless m_LogException is cleared, is logged with
// LogScriptingException.
//
// Invocations are values on the caller's stack: the argument list holds
// addresses of its own slots, so an invocation is neither copied nor moved.
// Used by the one thread that built it, which must be attached to the
// runtime. A null method calls nothing and returns null; a method with more
// parameters than arguments is not called (an error is logged).

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Mono/ScriptingMethod.h"

#include <cstddef>
#include <cstdint>

class Object;

// The argument list of an invocation, cleared as a whole on construction.
// An 11th argument is refused with an error, and an invocation whose list
// refused one does not call its method.
class InvocationArguments
{
public:
    static constexpr int kMaxArguments = 10;

    // What each adder records in the kind list.
    enum Kind : std::int32_t
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kPointer = 4,
        kValueReference = 5,
        kObject = 6,
        kEnum = 7,
        kInt64 = 8,
        kIntPtr = 9,
    };

    InvocationArguments();
    InvocationArguments(const InvocationArguments&) = delete;
    InvocationArguments& operator=(const InvocationArguments&) = delete;

    // By value: the value is copied into a slot of the list.
    void AddBoolean(bool value);
    void AddInt(std::int32_t value);
    void AddFloat(float value);
    void AddEnum(std::int32_t value);
    void AddInt64(std::int64_t value);
    void AddIntPtr(std::intptr_t value);
    // A new managed string of the UTF-8 text (null for null), also returned.
    ScriptingStringPtr AddString(const char* utf8);
    // Passed as they are: a reference, or the address of an out parameter.
    void AddPointer(void* pointer);
    // The caller's address of a value; a struct passed by value is read
    // from there when the method is called.
    void AddValueReference(void* address);
    void AddObject(ScriptingObjectPtr object);

    // Drops the arguments the method has no parameters for.
    void AdjustToMethod(ScriptingMethodPtr method);
    // The count equals the method's parameter count.
    bool MatchesMethod(ScriptingMethodPtr method) const;

    int GetCount() const { return m_Count; }
    // Kind code of argument index (0 to count - 1).
    std::int32_t GetKind(int index) const { return m_Kinds[index]; }
    void** GetArguments() { return m_Arguments; }
    // True once an argument beyond the 10th was refused.
    bool HasOverflowed() const { return m_Overflowed; }

private:
    // The next slot index, or -1 (after an error) when the list is full.
    int Reserve(Kind kind);
    // Copies a value into the next slot, whose address becomes the entry.
    void StoreValue(Kind kind, const void* value, std::size_t size);

    // 8 bytes each, enough for any value an adder takes.
    std::uint64_t m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    std::int32_t m_Kinds[kMaxArguments];
    std::int32_t m_Count;
    bool m_Overflowed;
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethod method);
    ScriptingInvocationNoArgs(ScriptingObjectPtr object, ScriptingMethod method)
        : m_Method(method), m_Object(object)
    {
    }
    ScriptingInvocationNoArgs(const ScriptingInvocationNoArgs&) = delete;
    ScriptingInvocationNoArgs& operator=(const ScriptingInvocationNoArgs&) = delete;
    virtual ~ScriptingInvocationNoArgs() = default;

    // exceptionOut (may be null) is cleared first and receives the thrown
    // exception. Inline (below) with InvokeDefault, so that an invocation
    // built on the caller's stack, as every per-frame message is, costs the
    // caller one call into the runtime.
    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut);
    // Whether the prepared call fits its method; always true here.
    virtual bool Check() const;

    // Invoke with a slot of its own: the invocation keeps and logs the
    // exception.
    ScriptingObjectPtr InvokeDefault()
    {
        ScriptingExceptionPtr exception = nullptr;
        return Invoke(&exception);
    }
    // Invoke when Check succeeds, else null without calling.
    ScriptingObjectPtr InvokeChecked();

    ScriptingMethod m_Method;
    ScriptingObjectPtr m_Object = nullptr;
    // The engine object whose script is called, for the exception log.
    int m_InstanceIDForExceptionLog = 0;
    bool m_LogException = true;
    // The last exception thrown by an invoke.
    ScriptingExceptionPtr m_Exception = nullptr;

protected:
    // Steps 3 and 4 of every invoke: keep and log an exception.
    ScriptingObjectPtr FinishInvoke(ScriptingObjectPtr result, ScriptingExceptionPtr exception)
    {
        if (exception == nullptr)
            return result;
        KeepException(exception);
        return nullptr;
    }

private:
    void KeepException(ScriptingExceptionPtr exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethod method);
    ScriptingInvocation(ScriptingObjectPtr object, ScriptingMethod method);
    // The class in the loaded assemblies (no nested paths) and its method
    // of that name with any parameter count; the method stays empty when
    // either is missing.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                        const char* methodName);
    // The class's method of that name with any parameter count.
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut) override;
    // The argument count equals the method's parameter count.
    bool Check() const override;

    ScriptingObjectPtr InvokeObject(ScriptingExceptionPtr* exceptionOut) { return Invoke(exceptionOut); }
    // False after an exception, else the boxed boolean result.
    bool InvokeBoolean(ScriptingExceptionPtr* exceptionOut);
    // 0 after an exception, else the boxed 32-bit result.
    std::int32_t InvokeInt(ScriptingExceptionPtr* exceptionOut);
    void AdjustArgumentsToMethod() { m_Arguments.AdjustToMethod(m_Method.m_Method); }

    InvocationArguments m_Arguments;
};

// The runtime-level calls. A null exceptionOut drops a thrown exception:
// the caller only sees a null result. A method whose parameters the
// arguments do not cover (or a list that refused an argument) is not called,
// with an error.
ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                         InvocationArguments& arguments, ScriptingExceptionPtr* exceptionOut);
ScriptingObjectPtr InvokeScriptingMethodNoArgs(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                               ScriptingExceptionPtr* exceptionOut);

// Calls the static method with one argument, the managed wrapper of
// nativeObject (null for null), with the default exception handling.
void InvokeWithObjectArgument(ScriptingMethodPtr method, Object* nativeObject);

inline ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingExceptionPtr exception = nullptr;
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethodNoArgs(m_Method.m_Method, m_Object, &exception);
    if (exceptionOut != nullptr)
        *exceptionOut = exception;
    return FinishInvoke(result, exception);
}
