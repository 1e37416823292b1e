#pragma once
// A GL stand-in for the OpenGL ES device's tests: every slot of a dispatch
// table is filled with a recorder, and the queries answer from canned values
// a test sets, including answers no real driver gives (an ES 2.0 context, a
// given renderer string, sample counts of 0, any extension list).
//
// One fake is current at a time (the slots are plain functions); it belongs
// to the test's thread.

#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeGLES
{
public:
    struct Call
    {
        std::string name;
        // Arguments in order: integers and enums as they are, pointers as
        // addresses, floats as their values.
        std::vector<double> args;
    };
    using Handler = std::function<double(const std::vector<double>& args)>;

    explicit FakeGLES(DispatchTableGLES& table);
    ~FakeGLES();
    FakeGLES(const FakeGLES&) = delete;
    FakeGLES& operator=(const FakeGLES&) = delete;

    // Canned answers.
    std::map<GLenum, GLint> integers;          // glGetIntegerv
    std::map<GLenum, std::string> strings;     // glGetString (GL_EXTENSIONS comes from extensions)
    std::vector<std::string> extensions;       // glGetStringi, GL_NUM_EXTENSIONS, GL_EXTENSIONS
    std::string extensionString;               // GL_EXTENSIONS when not empty (an ES 2.0 list as one text)
    std::deque<GLenum> errors;                 // glGetError
    std::map<GLenum, GLint> shaderParameters;  // glGetShaderiv
    std::map<GLenum, GLint> programParameters; // glGetProgramiv
    std::string shaderInfoLog;
    std::string shaderSource;
    std::string programInfoLog;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    GLint highFloatRange[2] = {127, 127};
    GLint highFloatPrecision = 23;

    // Replaces the canned behaviour of one function.
    void SetHandler(const char* name, Handler handler) { m_Handlers[name] = std::move(handler); }

    const std::vector<Call>& Calls() const { return m_Calls; }
    std::vector<Call> CallsTo(const char* name) const;
    int Count(const char* name) const;
    void ClearCalls() { m_Calls.clear(); }

    // Used by the recorders.
    static FakeGLES* Current();
    double Dispatch(int slot, std::vector<double>&& args);

private:
    std::vector<Call> m_Calls;
    std::map<std::string, Handler> m_Handlers;
    std::string m_JoinedExtensions;
    GLuint m_NextName = 1;
};

// The fake carrying an ES 3.2-like context with a few defaults every detection
// needs (limits, version, strings), so a test sets only what it is about.
void SetTypicalAnswersGLES(FakeGLES& fake, int major, int minor, const char* version);
