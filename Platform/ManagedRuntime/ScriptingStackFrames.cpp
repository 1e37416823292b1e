#include "Platform/ManagedRuntime/ScriptingStackFrames.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"

namespace
{
    thread_local std::vector<ScriptingStackFrame> t_Frames;

    std::string TypeName(ScriptingTypePtr type)
    {
        if (type == nullptr)
            return std::string();
        std::string name = ScriptingClassGetName(ScriptingTypeGetClassOrElementClass(type));
        if (type->m_Kind == ScriptingTypeKind::SZArray || type->m_Kind == ScriptingTypeKind::Array)
            name += "[]";
        return name;
    }
}

ScriptingFrameScope::ScriptingFrameScope(ScriptingMethodPtr method)
{
    if (!t_Frames.empty() && t_Frames.back().m_Method == method)
        return;
    t_Frames.push_back(ScriptingStackFrame{method, nullptr, 0});
    m_Entered = true;
}

ScriptingFrameScope::~ScriptingFrameScope()
{
    if (m_Entered)
        t_Frames.pop_back();
}

void SetScriptingFrameLocation(const char* file, int line)
{
    if (t_Frames.empty())
        return;
    t_Frames.back().m_File = file;
    t_Frames.back().m_Line = std::int32_t(line);
}

std::vector<ScriptingStackFrame> CaptureScriptingStackFrames(int skip)
{
    std::vector<ScriptingStackFrame> frames;
    const int count = int(t_Frames.size()) - (skip > 0 ? skip : 0);
    if (count <= 0)
        return frames;
    frames.reserve(std::size_t(count));
    for (int index = count - 1; index >= 0; --index)
        frames.push_back(t_Frames[std::size_t(index)]);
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
