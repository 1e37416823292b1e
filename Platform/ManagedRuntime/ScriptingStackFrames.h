#pragma once
// The script call stack of each thread.
//
// Script code is compiled C++, so the runtime cannot walk managed frames of
// its own. Instead every call the runtime routes (the invocation functions
// of ScriptingClass.h) enters a frame record for the method it calls, and
// leaves it when the call returns or unwinds. A frame knows its method and,
// once script code states it (SetScriptingFrameLocation), the file and line
// it is at. Raising a managed exception writes the frames of that moment
// into the exception's stack-trace text; the base library's
// System.Diagnostics.StackTrace reads them too.
//
// Frame records hold no managed references (only class and method records,
// which live in native memory, and static file texts). Each record lives in
// the scope object that entered it, on the C++ stack of the call it stands
// for, linked to the one outside it; the thread only keeps the innermost.
// Every routed call enters one, so entering and leaving is a few stores with
// no allocation and no call.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScriptingStackFrame
{
    ScriptingMethodPtr m_Method = nullptr;
    // Null until script code states where the frame is.
    const char* m_File = nullptr;
    std::int32_t m_Line = 0;
};

// Enters a frame for method on this thread; leaves it when destroyed.
// Entering a method whose frame is already the innermost enters nothing, so
// a method that enters its own frame (because C++ script code may call it
// directly) is not counted twice when the runtime called it.
class ScriptingFrameScope
{
public:
    explicit ScriptingFrameScope(ScriptingMethodPtr method) : m_Outer(s_Innermost)
    {
        if (m_Outer != nullptr && m_Outer->m_Frame.m_Method == method)
            return;
        m_Frame.m_Method = method;
        s_Innermost = this;
    }
    // Unconditional: a scope that entered no frame found m_Outer innermost,
    // and scopes end in reverse order, so that is what it leaves behind. (A
    // restore under a flag of the escaped object let the optimiser believe
    // this scope's address could outlive it.)
    ~ScriptingFrameScope() { s_Innermost = m_Outer; }
    ScriptingFrameScope(const ScriptingFrameScope&) = delete;
    ScriptingFrameScope& operator=(const ScriptingFrameScope&) = delete;

    // This thread's innermost entered scope, null outside every frame.
    static ScriptingFrameScope* Innermost() { return s_Innermost; }
    ScriptingStackFrame& GetFrame() { return m_Frame; }
    ScriptingFrameScope* GetOuter() const { return m_Outer; }

private:
    // Constant-initialised and trivially destructible: every translation
    // unit reads it directly, without a thread-local initialisation check.
    static inline thread_local ScriptingFrameScope* s_Innermost = nullptr;

    ScriptingStackFrame m_Frame;
    ScriptingFrameScope* m_Outer = nullptr;
};

// Records where the innermost frame of this thread is: C++ script code
// calls it with no argument before a call whose trace should carry its file
// and line. Does nothing while no frame is entered. (The compiler built-ins
// rather than std::source_location: the fuzz builds' clang lacks the
// latter with this standard library.)
void SetScriptingFrameLocation(const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The frames of this thread, innermost first, without the skip innermost
// ones.
std::vector<ScriptingStackFrame> CaptureScriptingStackFrames(int skip);

// The text the runtime writes into an exception: one line per frame with a
// method, innermost first, "  at Namespace.Class.Method (ParameterTypes)
// [0x00000] in File:Line", with "<filename unknown>:0" when the file is not
// known; lines are joined by line feeds.
std::string FormatScriptingExceptionFrames(const std::vector<ScriptingStackFrame>& frames);

namespace System::Diagnostics
{
    // One frame of a stack trace.
    class StackFrame
    {
    public:
        StackFrame() = default;
        StackFrame(const ScriptingStackFrame& frame, bool needFileInfo);

        // Null when the frame has no method.
        ScriptingMethodPtr GetMethod() const { return m_Method; }
        // Empty when the file is unknown or was not asked for.
        const std::string& GetFileName() const { return m_FileName; }
        std::int32_t GetFileLineNumber() const { return m_Line; }

    private:
        ScriptingMethodPtr m_Method = nullptr;
        std::string m_FileName;
        std::int32_t m_Line = 0;
    };

    // The frames of the calling thread, innermost first.
    class StackTrace
    {
    public:
        StackTrace(int skipFrames, bool needFileInfo);

        int FrameCount() const { return int(m_Frames.size()); }
        // Null outside [0, FrameCount()).
        const StackFrame* GetFrame(int index) const
        {
            return index >= 0 && index < FrameCount() ? &m_Frames[std::size_t(index)] : nullptr;
        }

    private:
        std::vector<StackFrame> m_Frames;
    };
}
