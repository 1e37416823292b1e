/*
 * Fills a GLES function table with recorders, so rendering code can run without a driver while
 * tests inspect its calls. Each table entry is a Recorder function that turns its arguments into
 * doubles and passes them with its slot number to Dispatch on the current FakeGLES. Dispatch logs
 * the call, then lets a handler set for that name answer, or falls back to built-in answers taken
 * from the object's public fields. A FakeGLES must therefore be alive whenever the table is
 * called.
 */
#include "Tests/Support/FakeGLES.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
// Generated from the same list as kSlotNames, so a slot number is also the index of its name. Both
// must keep expanding that one list.
enum SlotId
{
#define FAKE_GLES_SLOT_ID(name, type) kSlot_##name,
    ORVAN_GLES_ENTRY_POINTS(FAKE_GLES_SLOT_ID)
#undef FAKE_GLES_SLOT_ID
    kSlotCount
};

const char* const kSlotNames[] = {
#define FAKE_GLES_SLOT_NAME(name, type) #name,
    ORVAN_GLES_ENTRY_POINTS(FAKE_GLES_SLOT_NAME)
#undef FAKE_GLES_SLOT_NAME
};

FakeGLES* gCurrent = nullptr;

// A double holds integers exactly up to 2^53, so a pointer below that value comes back unchanged
// through Out.
template <class T>
double ToArg(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<std::uintptr_t>(value));
    else
        return double(value);
}

template <class R>
R FromResult(double value)
{
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(static_cast<std::uintptr_t>(value));
    else
        return static_cast<R>(value);
}

template <int Id, class F>
struct Recorder;

// Splits a function pointer type into result and arguments. Id makes a distinct static function
// for each slot, which is how a plain function pointer without context knows its entry point.
template <int Id, class R, class... A>
struct Recorder<Id, R (*)(A...)>
{
    static R Call(A... args)
    {
        double result = FakeGLES::Current()->Dispatch(Id, std::vector<double>{ToArg(args)...});
        if constexpr (!std::is_void_v<R>)
            return FromResult<R>(result);
        else
            (void)result;
    }
};

template <class T>
T* Out(double address)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}

// Follows the GL rule that the maximum length includes the terminator: "error" with a maximum of 4
// gives "err" and a null. A null buffer or no room writes nothing.
void CopyText(const std::string& text, double maxLength, double buffer)
{
    char* out = Out<char>(buffer);
    const std::size_t room = std::size_t(maxLength);
    if (!out || room == 0)
        return;
    const std::size_t n = std::min(room - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}
}  // namespace

// The newest object becomes current and receives the calls of every table filled so far, as the
// recorders look it up on each call.
FakeGLES::FakeGLES(DispatchTableGLES& table)
{
    gCurrent = this;
#define FAKE_GLES_FILL(name, type) table.api.name = &Recorder<kSlot_##name, type>::Call;
    ORVAN_GLES_ENTRY_POINTS(FAKE_GLES_FILL)
#undef FAKE_GLES_FILL
}

FakeGLES::~FakeGLES()
{
    // Destroying an older object leaves a newer one current.
    if (gCurrent == this)
        gCurrent = nullptr;
}

FakeGLES* FakeGLES::Current()
{
    return gCurrent;
}

std::vector<FakeGLES::Call> FakeGLES::CallsTo(const char* name) const
{
    std::vector<Call> result;
    for (const Call& call : m_Calls)
        if (call.name == name)
            result.push_back(call);
    return result;
}

int FakeGLES::Count(const char* name) const
{
    return int(std::count_if(m_Calls.begin(), m_Calls.end(), [name](const Call& c) { return c.name == name; }));
}

double FakeGLES::Dispatch(int slot, std::vector<double>&& args)
{
    const std::string name = kSlotNames[slot];
    // Logged before any handler runs, so handled calls are counted as well.
    m_Calls.push_back({name, args});
    auto handler = m_Handlers.find(name);
    // A handler replaces the built-in answer completely, including any writes through output
    // pointers, which it must do itself.
    if (handler != m_Handlers.end())
        return handler->second(args);

    switch (slot)
    {
    case kSlot_glGetIntegerv:
    {
        const GLenum pname = GLenum(args[0]);
        auto found = integers.find(pname);
        GLint value = 0;
        // An explicit entry wins over the extension count, and a name with neither yields 0. Just
        // one GLint is written, whatever is queried.
        if (found != integers.end())
            value = found->second;
        else if (pname == GL_NUM_EXTENSIONS)
            value = GLint(extensions.size());
        *Out<GLint>(args[1]) = value;
        return 0;
    }
    case kSlot_glGetString:
    {
        const GLenum pname = GLenum(args[0]);
        if (pname == GL_EXTENSIONS)
        {
            // Joined in a member, not a local, because the caller keeps the returned pointer; it
            // holds until the next query of this string. A non-empty extensionString is used as it
            // is, otherwise {"A", "B"} becomes "A B".
            m_JoinedExtensions = extensionString;
            if (m_JoinedExtensions.empty())
                for (const std::string& ext : extensions)
                    m_JoinedExtensions += (m_JoinedExtensions.empty() ? "" : " ") + ext;
            return ToArg(m_JoinedExtensions.c_str());
        }
        auto found = strings.find(pname);
        return found == strings.end() ? 0.0 : ToArg(found->second.c_str());
    }
    case kSlot_glGetStringi:
    {
        const std::size_t index = std::size_t(args[1]);
        // An index past the end yields null.
        return index < extensions.size() ? ToArg(extensions[index].c_str()) : 0.0;
    }
    case kSlot_glGetError:
    {
        // Errors come out one per call, oldest first, then GL_NO_ERROR, so a loop that drains
        // errors ends.
        if (errors.empty())
            return GL_NO_ERROR;
        const GLenum error = errors.front();
        errors.pop_front();
        return error;
    }
    case kSlot_glCreateShader:
    case kSlot_glCreateProgram:
        // Shaders, programs and generated objects share one counter, so no two get the same name:
        // if it stands at 5, generating two textures gives 5 and 6 and the next shader is 7.
        return m_NextName++;
    case kSlot_glGenBuffers:
    case kSlot_glGenTextures:
    case kSlot_glGenFramebuffers:
    case kSlot_glGenRenderbuffers:
    case kSlot_glGenVertexArrays:
    case kSlot_glGenSamplers:
    case kSlot_glGenQueries:
    {
        GLuint* out = Out<GLuint>(args[1]);
        for (int i = 0; i < int(args[0]); ++i)
            out[i] = m_NextName++;
        return 0;
    }
    case kSlot_glGetShaderiv:
    {
        // Looked up by parameter alone; the shader name is ignored, so all shaders answer alike.
        // Programs below work the same way.
        auto found = shaderParameters.find(GLenum(args[1]));
        *Out<GLint>(args[2]) = found == shaderParameters.end() ? 0 : found->second;
        return 0;
    }
    case kSlot_glGetProgramiv:
    {
        auto found = programParameters.find(GLenum(args[1]));
        *Out<GLint>(args[2]) = found == programParameters.end() ? 0 : found->second;
        return 0;
    }
    case kSlot_glGetShaderInfoLog:
        CopyText(shaderInfoLog, args[1], args[3]);
        return 0;
    case kSlot_glGetShaderSource:
        CopyText(shaderSource, args[1], args[3]);
        return 0;
    case kSlot_glGetProgramInfoLog:
        CopyText(programInfoLog, args[1], args[3]);
        return 0;
    case kSlot_glCheckFramebufferStatus:
        return framebufferStatus;
    case kSlot_glGetShaderPrecisionFormat:
        // The same range and precision answer for any shader stage and precision type.
        Out<GLint>(args[2])[0] = highFloatRange[0];
        Out<GLint>(args[2])[1] = highFloatRange[1];
        *Out<GLint>(args[3]) = highFloatPrecision;
        return 0;
    case kSlot_glGetTexParameteriv:
        *Out<GLint>(args[2]) = 0;
        return 0;
    default:
        // Calls without a case still get logged; those that return something yield 0, or null for
        // pointers.
        return 0;
    }
}

// Assigns over entries already present, so a test should make its own changes after this call. The
// version numbers and the version text are set separately and the caller keeps them in agreement.
void SetTypicalAnswersGLES(FakeGLES& fake, int major, int minor, const char* version)
{
    fake.integers[GL_MAJOR_VERSION] = major;
    fake.integers[GL_MINOR_VERSION] = minor;
    fake.strings[GL_VENDOR] = "Test Vendor";
    fake.strings[GL_RENDERER] = "Test Renderer";
    fake.strings[GL_VERSION] = version;
    fake.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 32;
    fake.integers[GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS] = 16;
    fake.integers[GL_MAX_TEXTURE_SIZE] = 8192;
    fake.integers[GL_MAX_CUBE_MAP_TEXTURE_SIZE] = 8192;
    fake.integers[GL_MAX_ARRAY_TEXTURE_LAYERS] = 256;
    fake.integers[GL_MAX_RENDERBUFFER_SIZE] = 8192;
    fake.integers[GL_MAX_COLOR_ATTACHMENTS] = 8;
    fake.integers[GL_MAX_SAMPLES] = 4;
    fake.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    fake.integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 72;
    fake.integers[GL_MAX_UNIFORM_BLOCK_SIZE] = 16384;
    fake.integers[GL_MAX_TRANSFORM_FEEDBACK_BUFFERS] = 4;
    fake.integers[GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = 32;
    fake.integers[GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS] = 16;
    fake.integers[GL_MAX_VERTEX_UNIFORM_VECTORS] = 256;
    // Matches the vector limit above: 256 vectors of 4 components make 1024.
    fake.integers[GL_MAX_VERTEX_UNIFORM_COMPONENTS] = 1024;
    fake.integers[GL_RED_BITS] = 8;
    fake.integers[GL_GREEN_BITS] = 8;
    fake.integers[GL_BLUE_BITS] = 8;
}
