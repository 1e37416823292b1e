/*
 * Builds managed stack traces from the linked chain of ScriptingFrameScope objects, innermost
 * first. Code records its current file and line in the innermost scope, capture copies the frames
 * outwards, and the copies become either exception text or System::Diagnostics objects.
 */
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"

namespace
{
    std::string TypeName(ScriptingTypePtr type)
    {
        if (type == nullptr)
            return std::string();
        std::string name = ScriptingClassGetName(ScriptingTypeGetClassOrElementClass(type));
        // Both array kinds get the same suffix after the element's name: an array of Int32 gives
        // "Int32[]".
        if (type->m_Kind == ScriptingTypeKind::SZArray || type->m_Kind == ScriptingTypeKind::Array)
            name += "[]";
        return name;
    }
}

void SetScriptingFrameLocation(const char* file, int line)
{
    ScriptingFrameScope* innermost = ScriptingFrameScope::Innermost();
    if (innermost == nullptr)
        return;
    // Only the pointer is kept, so the file text must outlive this frame and every captured copy
    // of it.
    innermost->GetFrame().m_File = file;
    innermost->GetFrame().m_Line = std::int32_t(line);
}

std::vector<ScriptingStackFrame> CaptureScriptingStackFrames(int skip)
{
    std::vector<ScriptingStackFrame> frames;
    ScriptingFrameScope* scope = ScriptingFrameScope::Innermost();
    // With three scopes, skip 1 returns the outer two and skip 5 returns an empty list; a negative
    // skip drops nothing.
    for (int skipped = 0; scope != nullptr && skipped < skip; ++skipped)
        scope = scope->GetOuter();
    for (; scope != nullptr; scope = scope->GetOuter())
        frames.push_back(scope->GetFrame());
    return frames;
}

std::string FormatScriptingExceptionFrames(const std::vector<ScriptingStackFrame>& frames)
{
    std::string text;
    for (const ScriptingStackFrame& frame : frames)
    {
        ScriptingClassPtr klass = ScriptingMethodGetClass(frame.m_Method);
        if (klass == nullptr)
            continue;
        // The separator goes before a line, so frames without a class leave no blank line and the
        // text has no trailing newline.
        if (!text.empty())
            text += '\n';
        text += "  at ";
        const std::string nameSpace = ScriptingClassGetNamespace(klass);
        if (!nameSpace.empty())
            text += nameSpace + '.';
        text += ScriptingClassGetName(klass);
        text += '.';
        text += ScriptingMethodGetName(frame.m_Method);
        text += " (";
        for (int index = 0, count = ScriptingMethodGetParamCount(frame.m_Method); index < count; ++index)
        {
            if (index > 0)
                text += ", ";
            text += TypeName(ScriptingMethodGetParameterType(frame.m_Method, index));
        }
        // The offset is fixed text. A full line reads "  at Game.Player.Hit (Int32, String[])
        // [0x00000] in Player.cs:42".
        text += ") [0x00000] in ";
        if (frame.m_File != nullptr)
            text += std::string(frame.m_File) + ':' + std::to_string(frame.m_Line);
        else
            text += "<filename unknown>:0";
    }
    return text;
}

namespace System::Diagnostics
{
    StackFrame::StackFrame(const ScriptingStackFrame& frame, bool needFileInfo) : m_Method(frame.m_Method)
    {
        // The method is kept in either case; file and line are filled together or not at all.
        if (needFileInfo && frame.m_File != nullptr)
        {
            m_FileName = frame.m_File;
            m_Line = frame.m_Line;
        }
    }

    StackTrace::StackTrace(int skipFrames, bool needFileInfo)
    {
        for (const ScriptingStackFrame& frame : CaptureScriptingStackFrames(skipFrames))
            m_Frames.emplace_back(frame, needFileInfo);
    }
}
