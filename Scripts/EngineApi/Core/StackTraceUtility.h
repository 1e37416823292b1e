#pragma once
// Script stack texts ("OrvanEngine.dll"): the engine's log writer asks this
// class, by name, to tidy every script stack it records.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"

#include <string>

namespace OrvanEngine
{
    class StackTraceUtility : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(StackTraceUtility)
    public:
        static void SetProjectFolder(Scripting::Ref<System::String> folder);
        // The caller's frames, with files and lines, one per line.
        static Scripting::Ref<System::String> ExtractStackTrace();
        // One line per frame that has a method: "Namespace.Class:Method
        // (ParameterTypes)", then " (at File:Line)" with the project folder
        // cut off, except for frames of the engine's logging classes.
        static Scripting::Ref<System::String> ExtractFormattedStackTrace(const System::Diagnostics::StackTrace& trace);
        // The innermost exception's "Class: message" and the traces of the
        // whole chain, innermost first, each outer level introduced by
        // "Rethrow as Class: message", then the caller's frames. A null or non-exception
        // object raises System.ArgumentException.
        static void ExtractStringFromExceptionInternal(Scripting::Ref<System::Object> exceptionObject,
                                                       Scripting::Ref<System::String>* message,
                                                       Scripting::Ref<System::String>* stackTrace);
        // Drops blank, unmanaged and runtime-generated frames, offsets and
        // unknown-file suffixes; with stripEngineInternalInformation also the
        // frames above the engine's GUI entry and runs of system frames.
        static Scripting::Ref<System::String> PostprocessStacktrace(Scripting::Ref<System::String> text,
                                                                    bool stripEngineInternalInformation);
        // A string naming a frame of a system namespace; anything else but a
        // string raises System.InvalidCastException.
        static bool IsSystemStacktraceType(Scripting::Ref<System::Object> name);

        // The same, on UTF-8 text.
        static std::string Postprocess(const std::string& text, bool stripEngineInternalInformation);
        static bool IsSystemFrame(const std::string& line);

        inline static Scripting::Ref<System::String> projectFolder;
    };

    // A handle whose only field points to a native object; handles are equal
    // when their pointers are, and a zero pointer equals null.
    class TrackedReference : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(TrackedReference)
    public:
        static bool op_Equality(Scripting::Ref<TrackedReference> x, Scripting::Ref<TrackedReference> y);
        static bool op_Inequality(Scripting::Ref<TrackedReference> x, Scripting::Ref<TrackedReference> y)
        {
            return !op_Equality(x, y);
        }
        bool Equals(Scripting::Ref<System::Object> other);
        std::int32_t GetHashCode() const { return static_cast<std::int32_t>(m_Ptr.m_Value); }

        Scripting::NativeInt m_Ptr;
    };
}
