/*
 * Wraps null-device operations so that each call leaves a text line in a shared log. A call builds
 * a CallScope, which writes the line from the arguments; then the base behaviour runs and its
 * result is appended. Some overrides in RecordingGfxDevice first leave a note about data behind
 * pointers, which the call's line picks up. Addresses and ids become numbers and raw data becomes
 * hashes, so that equal runs give equal text. The log's mutex is held while text is built but not
 * across the base call, because nested calls take it again.
 */
#include "Tests/Support/RecordingGfxDevice.h"

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <pthread.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>

namespace
{
// Picks the numbering an integral value is logged with; Format ignores it for values of other
// types.
enum class ArgKind
{
    Plain,
    Texture,
    ComputeBuffer,
};

// Calls the base behaviour makes on the device itself are nested below the
// call that made them.
thread_local int t_Depth = 0;

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

// The seed is fixed, so the same bytes give the same text in every run.
std::string HashBytes(const void* data, std::size_t size)
{
    return "h:" + Hex(MurmurHash2A(data, size, 0));
}

// For " int " first is 1 and last is 3, giving "int". Text that is empty or all blanks has no
// first, and substr would throw on it.
std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Only the exact spelling counts: "const TextureID" or "TextureID*" is Plain.
ArgKind KindOfType(const std::string& type)
{
    if (type == "TextureID")
        return ArgKind::Texture;
    if (type == "ComputeBufferID")
        return ArgKind::ComputeBuffer;
    return ArgKind::Plain;
}

// Lets Format single out a type that is only forward declared here, before it reaches traits that
// need a complete one.
template <typename T>
concept Complete = requires { sizeof(T); };
} // namespace

// The name and argument kinds of one operation, read once from its declaration.
struct RecordingCallSignature
{
    RecordingCallSignature(const char* name, const char* result, const char* parameters) : name(name)
    {
        resultKind = KindOfType(Trim(result));
        // Searching backwards from position 0 can match only at the start, so these are prefix
        // tests.
        forgetsArguments = this->name.rfind("Delete", 0) == 0 || this->name.rfind("Destroy", 0) == 0 ||
                           this->name.rfind("Dealloc", 0) == 0;
        // "(TextureID texture, int width) const": the type is what precedes the last word.
        std::string text = parameters;
        // Cuts from the first '(' to the last ')', which drops a trailing "const" but keeps the
        // inner parentheses of a function pointer parameter.
        text = text.substr(text.find('(') + 1, text.rfind(')') - text.find('(') - 1);
        std::size_t start = 0;
        int nesting = 0;
        // Runs one step past the end, because no comma follows the last parameter to close it.
        for (std::size_t i = 0; i <= text.size(); ++i)
        {
            if (i < text.size() && (text[i] == '(' || text[i] == '['))
                ++nesting;
            if (i < text.size() && (text[i] == ')' || text[i] == ']'))
                --nesting;
            // A comma inside brackets does not split: "void (*f)(int, int)" stays one parameter.
            if (i == text.size() || (text[i] == ',' && nesting == 0))
            {
                const std::string parameter = Trim(text.substr(start, i - start));
                // "()" gives one empty piece, which adds no kind. A one-word parameter has no
                // blank, so the whole word is taken as its type.
                if (!parameter.empty())
                    argumentKinds.push_back(KindOfType(Trim(parameter.substr(0, parameter.find_last_of(' ')))));
                start = i + 1;
            }
        }
    }

    std::string name;
    ArgKind resultKind = ArgKind::Plain;
    bool forgetsArguments = false;
    std::vector<ArgKind> argumentKinds;
};

// The lines, and the tables that give addresses, ids and threads their numbers. The methods do not
// lock: the caller holds the mutex, which is not recursive, so locking again inside them would
// deadlock.
class RecordingGfxLog
{
public:
    std::mutex lock;
    std::vector<std::string> lines;
    // A note waits for the next call of the thread that made it: with a
    // worker thread the caller's thread may log a call in between.
    std::unordered_map<std::thread::id, std::string> pendingNotes;

    // Numbers of live objects by address. Deleting an object drops its entry while nextObject only
    // grows, so an address that comes back after #1 was deleted gets a new number.
    std::unordered_map<const void*, int> objects;
    int nextObject = 1;
    // Index 0 is for textures, 1 for compute buffers. Entries are not removed, so an id used again
    // after a delete keeps its number.
    std::unordered_map<std::uint32_t, int> ids[2];
    std::vector<pthread_t> threads;

    int ThreadNumber()
    {
        const pthread_t self = pthread_self();
        for (std::size_t i = 0; i < threads.size(); ++i)
            if (pthread_equal(threads[i], self))
                return int(i);
        threads.push_back(self);
        return int(threads.size() - 1);
    }

    // With 'create' false an unknown address becomes "ptr", which keeps raw addresses out of the
    // log. Only a call's result passes true.
    std::string Object(const void* pointer, bool create)
    {
        if (pointer == nullptr)
            return "null";
        auto found = objects.find(pointer);
        if (found == objects.end())
        {
            if (!create)
                return "ptr";
            found = objects.emplace(pointer, nextObject++).first;
        }
        return "#" + std::to_string(found->second);
    }

    std::string Id(ArgKind kind, std::uint32_t id)
    {
        if (id == 0)
            return "none";
        std::unordered_map<std::uint32_t, int>& table = ids[kind == ArgKind::Texture ? 0 : 1];
        // An existing entry is left alone: ids 57, 12, 57 give tex1, tex2, tex1.
        auto found = table.emplace(id, int(table.size()) + 1).first;
        return (kind == ArgKind::Texture ? "tex" : "cb") + std::to_string(found->second);
    }

    // The order of the branches matters. bool is also an integral type, so it comes first;
    // pointers and the types that hold them come before the byte hash, since a hashed address
    // would differ between runs.
    template <typename T>
    std::string Format(ArgKind kind, const T& value)
    {
        using V = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<V, bool>)
            return value ? "true" : "false";
        else if constexpr (std::is_integral_v<V>)
        {
            if (kind != ArgKind::Plain)
                return Id(kind, std::uint32_t(value));
            return std::to_string(value);
        }
        else if constexpr (std::is_enum_v<V>)
            return std::to_string(static_cast<long long>(value));
        else if constexpr (std::is_floating_point_v<V>)
        {
            char text[32];
            // Six significant digits: a smaller difference between two values does not show in the
            // log.
            std::snprintf(text, sizeof(text), "%g", double(value));
            return text;
        }
        else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>)
            return value != nullptr ? "\"" + std::string(value) + "\"" : "null";
        else if constexpr (std::is_pointer_v<V> && std::is_function_v<std::remove_pointer_t<V>>)
            return value != nullptr ? "fn" : "null";
        else if constexpr (std::is_pointer_v<V>)
            return Object(static_cast<const void*>(value), false);
        else if constexpr (!Complete<V>)
            return "ref";
        else if constexpr (std::is_same_v<V, RenderSurfaceHandle>)
            return "handle " + Object(value.object, false);
        else if constexpr (std::is_same_v<V, RenderTargetSetup>)
        {
            std::string text = "targets(";
            for (int i = 0; i < value.colorCount && i < kMaxColorRenderTargets; ++i)
                text += Object(value.color[i], false) + " ";
            // Hashes the remaining fields from a copy with its pointers cleared, since those are
            // already named by number. Two colours and a depth read "targets(#4 #5 depth #6
            // h:...)".
            RenderTargetSetup rest = value;
            std::fill(std::begin(rest.color), std::end(rest.color), nullptr);
            rest.depth = nullptr;
            return text + "depth " + Object(value.depth, false) + " " + HashBytes(&rest, sizeof(rest)) + ")";
        }
        else if constexpr (std::is_same_v<V, JobFence>)
            return value.IsEmpty() ? "no fence" : "fence";
        else if constexpr (std::is_base_of_v<GfxDevice, V>)
            return "device";
        else if constexpr (std::is_trivially_copyable_v<V>)
            return HashBytes(&value, sizeof(V));
        else
            return "value";
    }
};

namespace
{
// One logged call: the line is written when the call starts, so that nested
// calls follow it, and the result is added when it returns.
class CallScope
{
public:
    template <typename... Args>
    CallScope(RecordingGfxLog& log, const RecordingCallSignature& signature, const Args&... args)
        : m_Log(log), m_Signature(signature)
    {
        std::lock_guard<std::mutex> guard(m_Log.lock);
        std::string line = "t" + std::to_string(m_Log.ThreadNumber()) + " " + std::string(std::size_t(t_Depth) * 2, ' ') +
                           signature.name + "(";
        // Pairs each argument with its parsed kind; the comma fold runs left to right, so index
        // keeps step with the arguments.
        std::size_t index = 0;
        ((line += (index > 0 ? ", " : "") +
                  m_Log.Format(index < signature.argumentKinds.size() ? signature.argumentKinds[index] : ArgKind::Plain,
                               args),
          ++index),
         ...);
        line += ")";
        // Taken before the base behaviour runs, so the note lands on this call and not on one
        // nested in it.
        const auto note = m_Log.pendingNotes.find(std::this_thread::get_id());
        if (note != m_Log.pendingNotes.end())
        {
            line += " " + note->second;
            m_Log.pendingNotes.erase(note);
        }
        // An index, not a reference: nested calls and other threads add lines meanwhile, which can
        // move the strings.
        m_Line = m_Log.lines.size();
        m_Log.lines.push_back(line);
        if (signature.forgetsArguments)
            (Forget(args), ...);
        // Raised only after this line is built, so just the calls made inside are indented: on
        // thread 0 the first level starts with "t0" and three blanks.
        ++t_Depth;
    }

    // Forgotten at the end, so that nested calls still name what is deleted.
    ~CallScope()
    {
        // The depth belongs to the thread, so it needs no lock.
        --t_Depth;
        std::lock_guard<std::mutex> guard(m_Log.lock);
        for (const void* object : m_Forget)
            m_Log.objects.erase(object);
    }

    template <typename R>
    void Result(const R& result)
    {
        std::lock_guard<std::mutex> guard(m_Log.lock);
        std::string text;
        // Mapped memory and native objects are not device objects: their
        // addresses may come back as objects later.
        if constexpr (std::is_same_v<R, void*>)
            text = result != nullptr ? "ptr" : "null";
        else if constexpr (std::is_pointer_v<R> && !std::is_function_v<std::remove_pointer_t<R>>)
            text = m_Log.Object(static_cast<const void*>(result), true);
        else
            text = m_Log.Format(m_Signature.resultKind, result);
        m_Log.lines[m_Line] += " -> " + text;
    }

private:
    // Collects addresses only; ids and plain values pass through without effect.
    template <typename T>
    void Forget(const T& value)
    {
        if constexpr (std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>)
            m_Forget.push_back(static_cast<const void*>(value));
        else if constexpr (std::is_same_v<std::remove_cv_t<T>, RenderSurfaceHandle>)
            m_Forget.push_back(value.object);
    }

    RecordingGfxLog& m_Log;
    const RecordingCallSignature& m_Signature;
    std::size_t m_Line = 0;
    std::vector<const void*> m_Forget;
};
} // namespace

RecordingGfxDeviceCalls::RecordingGfxDeviceCalls() : m_Log(std::make_unique<RecordingGfxLog>())
{
}

RecordingGfxDeviceCalls::~RecordingGfxDeviceCalls() = default;

namespace
{
// A void result cannot be stored, so it gets no "->" part. decltype(auto) keeps a returned
// reference a reference instead of copying the object.
template <typename R, typename Call>
R RunRecorded(CallScope& scope, Call&& call)
{
    if constexpr (std::is_void_v<R>)
        call();
    else
    {
        decltype(auto) value = call();
        scope.Result(value);
        return value;
    }
}
} // namespace

// Splices an argument list "(a, b)" behind the two leading arguments.
#define RECORD_MORE_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
// The signature is a function static, so the declaration is parsed on the first call only and
// outlives each scope. The qualified GfxDeviceNull call is needed: an unqualified one would
// dispatch back to this override without end. For "()" __VA_OPT__ drops the comma.
#define GFX_RECORD(result, name, parameters, arguments)                                              \
    result RecordingGfxDeviceCalls::name parameters                                                  \
    {                                                                                                \
        static const RecordingCallSignature s_Signature(#name, #result, #parameters);               \
        CallScope scope(*m_Log, s_Signature RECORD_MORE_ARGUMENTS arguments);                      \
        return RunRecorded<result>(scope, [&]() -> result { return GfxDeviceNull::name arguments; }); \
    }
#define GFX_PURE GFX_RECORD
#define GFX_BASE GFX_RECORD
#include "Runtime/GfxDevice/GfxDeviceOperations.inl"
#undef GFX_PURE
#undef GFX_BASE
#undef GFX_RECORD

// Takes the same steps as GFX_RECORD by hand; the parameter text has to follow the real
// parameters, as the argument kinds are read from it.
void RecordingGfxDeviceCalls::SetShadersThreadable(const GpuProgramSet& programs,
                                                   const GpuProgramParameterRecords* parameters,
                                                   const void* preparedValues)
{
    static const RecordingCallSignature s_Signature("SetShadersThreadable", "void",
                                                    "(const GpuProgramSet& programs, const GpuProgramParameterRecords* parameters, const void* preparedValues)");
    CallScope scope(*m_Log, s_Signature, programs, parameters, preparedValues);
    GfxDeviceNull::SetShadersThreadable(programs, parameters, preparedValues);
}

// Returns a copy, so the caller can read it while other threads go on logging.
std::vector<std::string> RecordingGfxDeviceCalls::GetLog() const
{
    std::lock_guard<std::mutex> guard(m_Log->lock);
    return m_Log->lines;
}

std::string RecordingGfxDeviceCalls::GetLogText() const
{
    std::string text;
    // GetLog takes the lock itself; holding it here as well would deadlock.
    for (const std::string& line : GetLog())
        text += line + "\n";
    return text;
}

// Drops the lines only. Numbers and waiting notes stay, so an object logged as #3 before is still
// #3 afterwards.
void RecordingGfxDeviceCalls::ClearLog()
{
    std::lock_guard<std::mutex> guard(m_Log->lock);
    m_Log->lines.clear();
}

// Call it on the same thread, just before the call it describes: that thread's next line takes the
// note, and a second note before then replaces the first. Null data gives "payload=none" whatever
// the size.
void RecordingGfxDeviceCalls::NotePayload(const void* data, std::size_t size) const
{
    std::lock_guard<std::mutex> guard(m_Log->lock);
    m_Log->pendingNotes[std::this_thread::get_id()] =
        "payload=" + (data != nullptr ? HashBytes(data, size) : std::string("none"));
}

// The calls whose data the generic log cannot size.

void RecordingGfxDevice::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // Despite the [4], color is a pointer here, so the size of the four floats is spelled out.
    NotePayload(color, color != nullptr ? 4 * sizeof(float) : 0);
    RecordingGfxDeviceCalls::Clear(clearFlags, color, depth, stencil);
}

void RecordingGfxDevice::UpdateConstantBuffer(std::uint32_t bufferID, std::uint32_t size, const void* data)
{
    NotePayload(data, size);
    RecordingGfxDeviceCalls::UpdateConstantBuffer(bufferID, size, data);
}

void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, std::uint32_t size, const void* data,
                                      std::uint32_t flags)
{
    NotePayload(data, size);
    RecordingGfxDeviceCalls::UpdateBuffer(buffer, usage, mode, size, data, flags);
}

void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, std::uint32_t offset, std::uint32_t size)
{
    void* pointer = RecordingGfxDeviceCalls::BeginBufferWrite(buffer, offset, size);
    // Kept until EndBufferWrite, which is given the buffer but not the address.
    m_WritePointers[buffer] = pointer;
    return pointer;
}

void RecordingGfxDevice::EndBufferWrite(GfxBuffer* buffer, std::uint32_t bytesWritten)
{
    // What the writer put into the mapped range is the payload.
    const auto found = m_WritePointers.find(buffer);
    if (found != m_WritePointers.end())
    {
        // Hashed before the base call ends the write, while the range is still mapped. Only the
        // bytes reported as written count, so leftover memory behind them cannot make two runs
        // differ.
        NotePayload(found->second, bytesWritten);
        m_WritePointers.erase(found);
    }
    RecordingGfxDeviceCalls::EndBufferWrite(buffer, bytesWritten);
}

void RecordingGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                     const ChannelAssignments* channels)
{
    std::string note;
    {
        // Object reads the shared tables, so the lock is taken here. The block ends before the
        // base call, whose CallScope locks again.
        std::lock_guard<std::mutex> guard(m_Log->lock);
        // One stream from buffer #3 with stride 32 and null ranges and channels gives
        // "streams(#3/32 ) ranges=none channels=none".
        note = "streams(";
        for (int i = 0; i < streamCount && streams != nullptr; ++i)
            note += m_Log->Object(streams[i].buffer, false) + "/" + std::to_string(streams[i].stride) + " ";
        note += ") ranges=" + (ranges != nullptr ? HashBytes(ranges, sizeof(DrawBuffersRange) * std::size_t(rangeCount))
                                                 : std::string("none"));
        note += " channels=" + (channels != nullptr ? HashBytes(channels, sizeof(ChannelAssignments)) : std::string("none"));
        m_Log->pendingNotes[std::this_thread::get_id()] = note;
    }
    RecordingGfxDeviceCalls::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
}

void RecordingGfxDevice::SetTextures(int programStage, int count, const GfxTextureBinding* bindings)
{
    {
        std::lock_guard<std::mutex> guard(m_Log->lock);
        // Texture 57, seen for the first time, on unit 0 and sampler 0 gives "bindings(0:0:tex1
        // )". Textures are numbered here, in binding order, before the call's own line is built.
        std::string note = "bindings(";
        for (int i = 0; i < count && bindings != nullptr; ++i)
            note += std::to_string(bindings[i].textureUnit) + ":" + std::to_string(bindings[i].samplerUnit) + ":" +
                    m_Log->Id(ArgKind::Texture, bindings[i].texture) + " ";
        m_Log->pendingNotes[std::this_thread::get_id()] = note + ")";
    }
    RecordingGfxDeviceCalls::SetTextures(programStage, count, bindings);
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data,
                                         std::uint32_t dataSize, const GfxTextureUploadDesc& desc)
{
    // Covers the pixel bytes only; desc is an ordinary argument of the logged call.
    NotePayload(data, dataSize);
    RecordingGfxDeviceCalls::UploadTexture2D(texture, dimension, data, dataSize, desc);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::uint32_t dataSize,
                                         const GfxTextureUploadDesc& desc)
{
    NotePayload(data, dataSize);
    RecordingGfxDeviceCalls::UploadTexture3D(texture, data, dataSize, desc);
}

void RecordingGfxDevice::SetComputeBufferData(ComputeBufferID id, const void* data, std::uint32_t size)
{
    // The generic log sees just a void pointer, so this hash is what shows a change in the
    // contents.
    NotePayload(data, size);
    RecordingGfxDeviceCalls::SetComputeBufferData(id, data, size);
}
