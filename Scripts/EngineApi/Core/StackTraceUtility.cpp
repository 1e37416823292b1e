/*
 * Turns managed stacks and exceptions into readable trace text, and rewrites raw runtime traces
 * into much the same form. Live stacks go through FormatFrames, which writes one line a frame; an
 * exception's stored traces are joined from the innermost outwards, with the current stack added
 * after them. Postprocess works on finished text instead, dropping, shortening and rewriting it
 * line by line. Both routes cut the project folder from file paths, so SetProjectFolder has to run
 * first for paths to come out relative. The tracked references at the end compare native pointers,
 * with null equal to a zero pointer.
 */
#include "Scripts/EngineApi/Core/StackTraceUtility.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <string_view>
#include <vector>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // Lines starting with this are dropped whether or not stripping is asked for.
        constexpr std::string_view kUnmanagedFrame = "(wrapper managed-to-native)";
        constexpr std::string_view kGuiEntry = "OrvanEngine.GUIUtility:DoGUI";
        constexpr std::string_view kLocation = " (at ";
        // Looked for anywhere in a line, not just at its start.
        constexpr std::string_view kGeneratedFrames[] = {"(wrapper delegate-invoke)", "(wrapper runtime-invoke)",
                                                         "<unknown method>"};
        constexpr std::string_view kFramePrefix = "at ";
        constexpr std::string_view kOffset = "[0x";
        constexpr std::string_view kNoFile = " in <filename unknown>:0";
        // Two spaces: one stood before the offset and one after it, and both remain once the
        // offset is cut out.
        constexpr std::string_view kFileMarker = "  in ";
        // Each name ends in a dot or colon, so a class such as Systems.Foo does not count as a
        // system frame.
        constexpr std::string_view kSystemPrefixes[] = {"System.", "System:", "Mono.", "Mono:", "OrvanEngine.Internal.",
                                                        "OrvanEngine.Internal:"};

        // substr stops at the end of the text, so a text shorter than the prefix simply compares
        // unequal.
        bool StartsWith(std::string_view text, std::string_view prefix)
        {
            return text.substr(0, prefix.size()) == prefix;
        }

        std::string Trim(std::string_view line)
        {
            constexpr std::string_view kSpace = " \t\r\v\f";
            const std::size_t first = line.find_first_not_of(kSpace);
            // A blank line has no first character to keep, and substr would throw for npos.
            if (first == std::string_view::npos)
                return std::string();
            return std::string(line.substr(first, line.find_last_not_of(kSpace) - first + 1));
        }

        void EraseAll(std::string& line, std::string_view what)
        {
            // An empty search text is found at every position and erases nothing, so the loop
            // would never end. This happens whenever no project folder is set.
            if (what.empty())
                return;
            // The search resumes where the text was cut, so a match formed across the cut is left:
            // erasing "ab" from "aabb" leaves "ab".
            for (std::size_t at = line.find(what); at != std::string::npos; at = line.find(what, at))
                line.erase(at, what.size());
        }

        // Empty while no folder is set, which both users take as leaving paths whole.
        std::string ProjectFolder()
        {
            return StackTraceUtility::projectFolder != nullptr
                       ? ScriptingStringToUTF8(StackTraceUtility::projectFolder.Get())
                       : std::string();
        }
    }

    // The folder is cut off exactly as given, so it needs its closing separator: with "/p/" the
    // file "/p/Assets/A.cs" becomes "Assets/A.cs", with "/p" it becomes "/Assets/A.cs".
    void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
    {
        projectFolder = folder;
    }

    namespace
    {
        // The engine's own logging classes: their frames carry no location,
        // which would only point into the logger.
        constexpr std::pair<std::string_view, std::string_view> kLoggingTypes[] = {
            {"OrvanEngine", "Debug"}, {"OrvanEngine", "Logger"}, {"OrvanEngine", "DebugLogHandler"},
            {"OrvanEngine", "StackTraceUtility"}};

        bool IsLoggingType(ScriptingClassPtr klass)
        {
            const std::string_view nameSpace = ScriptingClassGetNamespace(klass);
            const std::string_view name = ScriptingClassGetName(klass);
            for (const auto& [typeNamespace, typeName] : kLoggingTypes)
                if (nameSpace == typeNamespace && name == typeName)
                    return true;
            return false;
        }

        // Writes a frame as "Game.Player:Hit (Int32, String) (at Assets/Player.cs:12)". The
        // namespace is left out when empty, and the location when the file is unknown. Parameter
        // types appear by class name, without their namespace.
        std::string FormatFrames(const System::Diagnostics::StackTrace& trace)
        {
            const std::string folder = ProjectFolder();
            std::string text;
            text.reserve(255);
            for (int index = 0; index < trace.FrameCount(); ++index)
            {
                const System::Diagnostics::StackFrame& frame = *trace.GetFrame(index);
                ScriptingMethodPtr method = frame.GetMethod();
                ScriptingClassPtr klass = ScriptingMethodGetClass(method);
                if (method == nullptr || klass == nullptr)
                    continue;
                const std::string_view nameSpace = ScriptingClassGetNamespace(klass);
                if (!nameSpace.empty())
                {
                    text += nameSpace;
                    text += '.';
                }
                text += ScriptingClassGetName(klass);
                text += ':';
                text += ScriptingMethodGetName(method);
                text += " (";
                for (int parameter = 0, count = ScriptingMethodGetParamCount(method); parameter < count; ++parameter)
                {
                    if (parameter > 0)
                        text += ", ";
                    text += ScriptingClassGetName(
                        ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParameterType(method, parameter)));
                }
                text += ')';
                const std::string& file = frame.GetFileName();
                if (!file.empty())
                {
                    if (IsLoggingType(klass))
                    {
                        // Ends the line here, since continue skips the newline written at the
                        // bottom of the loop.
                        text += '\n';
                        continue;
                    }
                    text += " (at ";
                    // Only a path that begins with the folder is shortened; files elsewhere keep
                    // their full path.
                    text += !folder.empty() && StartsWith(file, folder) ? file.substr(folder.size()) : file;
                    text += ':';
                    text += std::to_string(frame.GetFileLineNumber());
                    text += ')';
                }
                text += '\n';
            }
            return text;
        }

        Ref<System::String> ToString(const std::string& text)
        {
            return NewScriptingStringWithLength(text.data(), text.size());
        }

        // Finds the scripting method that belongs to a C++ function's address, for the frame
        // scopes below.
        template <class F>
        ScriptingMethodPtr OwnMethod(F function)
        {
            return ScriptingMethodFromPointer(reinterpret_cast<const void*>(function));
        }
    }

    Ref<System::String> StackTraceUtility::ExtractStackTrace()
    {
        // C++ script code calls this directly, without the runtime's frame.
        ScriptingFrameScope self(OwnMethod(&StackTraceUtility::ExtractStackTrace));
        return ExtractFormattedStackTrace(System::Diagnostics::StackTrace(1, true));
    }

    Ref<System::String> StackTraceUtility::ExtractFormattedStackTrace(const System::Diagnostics::StackTrace& trace)
    {
        return ToString(FormatFrames(trace));
    }

    // Describes an exception and its inner ones. The message ends up as that of the innermost
    // exception, the root cause, and the trace starts there too. Either output pointer may be null
    // and is then skipped.
    void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject,
                                                               Ref<System::String>* message,
                                                               Ref<System::String>* stackTrace)
    {
        // Gives this method a frame of its own, which the skip count of 1 in the trace below
        // leaves out.
        ScriptingFrameScope self(OwnMethod(&StackTraceUtility::ExtractStringFromExceptionInternal));
        if (exceptionObject == nullptr)
            RaiseArgumentException("%s", "The exception to describe is null.");
        // Must come before the cast, which checks nothing itself.
        if (!Scripting::IsInstanceOf(exceptionObject.Get(), GetScriptingCorlibClasses().m_Exception))
            RaiseArgumentException("%s", "The object to describe is not an exception.");

        auto* exception = static_cast<System::Exception*>(exceptionObject.Get());
        const std::string ownTrace =
            exception->m_StackTraceString != nullptr ? ScriptingStringToUTF8(exception->m_StackTraceString.Get()) : "";
        std::string result;
        result.reserve(ownTrace.empty() ? 512 : ownTrace.size() * 2);
        std::string errorText;
        std::string traceText;
        // Walks from the outer exception inwards, putting each level in front of what is gathered.
        // For A: a with trace TA around B: b with trace TB, the text is first "Rethrow as A: a",
        // TA, and then TB, "Rethrow as A: a", TA, while errorText ends as "B: b".
        for (System::Exception* level = exception; level != nullptr; level = level->m_InnerException.Get())
        {
            std::string levelTrace =
                level->m_StackTraceString != nullptr ? ScriptingStringToUTF8(level->m_StackTraceString.Get()) : "";
            traceText = traceText.empty() ? levelTrace : levelTrace + "\n" + traceText;

            errorText = ScriptingClassGetName(GetScriptingObjectClass(level));
            const std::string levelMessage =
                level->m_Message != nullptr ? ScriptingStringToUTF8(level->m_Message.Get()) : "";
            // A message of nothing but white space counts as none, so the class name stands
            // without a colon.
            if (!Trim(levelMessage).empty())
                errorText += ": " + levelMessage;
            if (level->m_InnerException != nullptr)
                traceText = "Rethrow as " + errorText + "\n" + traceText;
        }
        result += traceText;
        result += '\n';
        // An exception's own trace reaches only from the throw to the catch; the current stack
        // adds the callers beyond it.
        result += FormatFrames(System::Diagnostics::StackTrace(1, true));
        if (message != nullptr)
            *message = ToString(errorText);
        if (stackTrace != nullptr)
            *stackTrace = ToString(result);
    }

    bool StackTraceUtility::IsSystemFrame(const std::string& line)
    {
        for (std::string_view prefix : kSystemPrefixes)
            if (StartsWith(line, prefix))
                return true;
        return false;
    }

    // Null gives false, while an object that is not a string raises an invalid cast.
    bool StackTraceUtility::IsSystemStacktraceType(Ref<System::Object> name)
    {
        if (name != nullptr && GetScriptingObjectClass(name.Get()) != System::String::s_ScriptingClass)
            RaiseInvalidCastException("%s", "Specified cast is not valid.");
        return name != nullptr && IsSystemFrame(ScriptingStringToUTF8(static_cast<System::String*>(name.Get())));
    }

    // Rewrites a trace line by line. With strip set it also shortens runs of system frames, stops
    // at the GUI entry point and drops lines wholly in square brackets.
    std::string StackTraceUtility::Postprocess(const std::string& text, bool strip)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(Trim(std::string_view(text).substr(start, end - start)));
        // The piece after the last newline is added even when empty, so a text ending in a newline
        // still gives its last frame a following line for the look-ahead below.
        lines.push_back(Trim(std::string_view(text).substr(start)));

        const std::string folder = ProjectFolder();
        std::string result;
        result.reserve(text.size());
        for (std::size_t index = 0; index < lines.size(); ++index)
        {
            std::string line = lines[index];
            if (line.empty() || StartsWith(line, kUnmanagedFrame))
                continue;
            if (strip)
            {
                // Ends the whole trace, not just this line: the frames after the GUI entry point
                // are left out too.
                if (StartsWith(line, kGuiEntry))
                    break;
                // Of a run of system frames only the last is kept, without its location. Given
                // System.A:X, System.B:Y (at b.cs:3) and Game:Z, the first is dropped, the second
                // becomes System.B:Y, and the third stays.
                if (index + 1 < lines.size() && IsSystemFrame(line))
                {
                    if (IsSystemFrame(lines[index + 1]))
                        continue;
                    const std::size_t location = line.find(kLocation);
                    if (location != std::string::npos)
                        line.erase(location);
                }
            }
            bool generated = false;
            for (std::string_view marker : kGeneratedFrames)
                generated = generated || line.find(marker) != std::string::npos;
            if (generated || (strip && StartsWith(line, "[") && line.back() == ']'))
                continue;
            if (StartsWith(line, kFramePrefix))
                line.erase(0, kFramePrefix.size());
            // Traced with folder "/p/": "at Foo.Bar () [0x00012] in /p/a.cs:7" has lost its "at "
            // by now. It then loses the offset, leaving two spaces before "in", then the folder,
            // and ends as "Foo.Bar () (at a.cs:7)".
            const std::size_t offset = line.find(kOffset);
            if (offset != std::string::npos)
            {
                const std::size_t close = line.find(']', offset);
                if (close != std::string::npos)
                    line.erase(offset, close - offset + 1);
            }
            // Has to precede the file marker search, which would otherwise turn the unknown file
            // into a location.
            EraseAll(line, kNoFile);
            // Runs before backslashes are turned, so the folder must use the same separators as
            // the trace.
            EraseAll(line, folder);
            for (char& c : line)
                if (c == '\\')
                    c = '/';
            const std::size_t file = line.rfind(kFileMarker);
            if (file != std::string::npos)
            {
                // The marker becomes an opening bracket and the path runs to the end of the line,
                // so the closing bracket can simply be appended.
                line.replace(file, kFileMarker.size(), kLocation);
                line += ')';
            }
            result += line;
            result += '\n';
        }
        return result;
    }

    Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> text, bool strip)
    {
        // Null text gives an empty string, not null.
        if (text == nullptr)
            return NewScriptingString("");
        const std::string result = Postprocess(ScriptingStringToUTF8(text.Get()), strip);
        return NewScriptingStringWithLength(result.data(), result.size());
    }

    // A reference whose native pointer is zero equals null, so scripts can test for a missing
    // native object with a plain comparison.
    bool TrackedReference::op_Equality(Ref<TrackedReference> x, Ref<TrackedReference> y)
    {
        if (x == nullptr && y == nullptr)
            return true;
        if (x == nullptr)
            return y->m_Ptr.m_Value == 0;
        if (y == nullptr)
            return x->m_Ptr.m_Value == 0;
        return x->m_Ptr.m_Value == y->m_Ptr.m_Value;
    }

    bool TrackedReference::Equals(Ref<System::Object> other)
    {
        Ref<TrackedReference> reference;
        // An object of an unrelated class leaves the reference null and is then compared as null.
        if (other != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(other.Get()), s_ScriptingClass))
            reference = static_cast<TrackedReference*>(other.Get());
        return op_Equality(reference, this);
    }
}
