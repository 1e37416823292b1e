/*
 * Turns OpenGL ES failures into log output and a plain result for the caller. The shader and
 * program checks take the name by reference: on failure they log what GL reports, delete the
 * object and overwrite the name, so the caller has nothing left to free. The framebuffer check
 * answers through its return value and puts the earlier binding back. The error check stands apart
 * and drains GL's error flags into the log under the caller's file and line.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <string>
#include <vector>

namespace
{
void LogError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}
}  // namespace

bool DispatchTableGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    api.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    api.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength == 0)
    {
        LogError("GLSL compilation failed, no infolog provided");
    }
    else
    {
        // One zeroed char beyond the reported length keeps the text terminated whatever GL writes:
        // a length of 20 gives 21 chars.
        std::vector<char> log(std::size_t(logLength) + 1, '\0');
        api.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        // The source is read back from GL because the caller passes just a name. A length of 0
        // skips the dump and the stage name, while the info log is still printed.
        GLint sourceLength = 0;
        api.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source(std::size_t(sourceLength) + 1, '\0');
            api.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            api.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            const std::uint32_t stage = GLTables::ShaderStageOfGLType(GLuint(type));
            ConsolePrint("-------- Shader compilation failed\n");
            ConsolePrintLongText(source.data());
            ConsolePrint("-------- failed compiling:\n");
            if (stage != kInvalidGLValue)
                ConsolePrint("%s\n", GLTables::ShaderStageName(int(stage)));
        }
        ConsolePrint("%s\n", log.data());
    }
    DeleteShader(shader);
    shader = kGLInvalidName;
    return false;
}

bool DispatchTableGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    api.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        std::vector<char> log(std::size_t(logLength) + 1, '\0');
        api.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        const std::string message = std::string("-------- GLSL link error: ") + log.data() + "\n\n";
        LogError(message.c_str());
    }
    else
    {
        LogError("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    program = kGLInvalidName;
    return false;
}

bool DispatchTableGLES::CheckFramebuffer(GLuint framebuffer)
{
    // GL reports the status of the bound framebuffer, so the one under test is bound for the query
    // and the tracked one is restored on both outcomes.
    const GLuint previous = m_Framebuffers[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    BindFramebuffer(0, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void CheckErrorsGLES(DispatchTableGLES& api, const char* context, const char* file, int line)
{
    if (!api.api.glGetError)
        return;
    // GL can hold several error flags and each glGetError call clears one, hence the loop. The cap
    // ends it when errors keep coming: the 11th is still logged, then the function gives up.
    constexpr int kMaxReported = 10;
    int reported = 0;
    for (GLenum error = api.api.glGetError(); error != GL_NO_ERROR; error = api.api.glGetError())
    {
        const char* text = "Unknown error";
        switch (error)
        {
        case 1280: text = "GL_INVALID_ENUM: enum argument out of range"; break;
        case 1281: text = "GL_INVALID_VALUE: Numeric argument out of range"; break;
        case 1282: text = "GL_INVALID_OPERATION: Operation illegal in current state"; break;
        case 1283: text = "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"; break;
        case 1284: text = "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"; break;
        case 1285: text = "GL_OUT_OF_MEMORY: Not enough memory left to execute command"; break;
        case 1286:
            text = "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
            break;
        default: break;
        }
        const std::string message = context ? std::string(context) + ": " + text : std::string(text);
        ReportLogEntry(message.c_str(), 0, file, line, kLogModeAssert, 0);
        if (++reported > kMaxReported)
        {
            ConsolePrint("GLES: error count exceeds %i, stop reporting errors\n", kMaxReported);
            return;
        }
    }
}
