// Compute on the real driver: dispatches writing buffers read back, the
// barriers issued between a shader write and later reads, append counters
// sharing one counter slot, uniforms of the wrong size, random-write slots,
// and kernel binding tables resolved from the linked program.

#include "Platform/GLES/Tests/LevelDeviceOnMesa.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"
#include "Runtime/Shaders/ComputeKernelBindings.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/FakePropertySource.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Every glMemoryBarrier's bits while it lives, forwarded to the driver.
struct BarrierRecorder
{
    // Static because a GL entry point is a plain function pointer and carries no instance. One
    // recorder may live at a time: a second would save Record itself as the original, and Record
    // would then call itself without end.
    static inline PFNGLMEMORYBARRIERPROC original = nullptr;
    // Outlives the recorder, so it can still be read after the destructor has run; the next
    // constructor empties it.
    static inline std::vector<GLbitfield> issued;
    // The entry in the device's dispatch table, held by reference, so the table has to outlive the
    // recorder. In the tests the recorder is a local of the test body and is gone before TearDown.
    PFNGLMEMORYBARRIERPROC& slot;
    static void GL_APIENTRY Record(GLbitfield bits)
    {
        issued.push_back(bits);
        original(bits);
    }
    // The driver's pointer is saved before the slot is overwritten, since Record forwards through
    // it. Barriers issued before construction are not seen, so where a test creates the recorder
    // decides what it counts.
    explicit BarrierRecorder(PFNGLMEMORYBARRIERPROC& s) : slot(s)
    {
        original = s;
        issued.clear();
        slot = &Record;
    }
    ~BarrierRecorder() { slot = original; }
};

// Fixture for the compute tests: a started device, plus helpers that dispatch a kernel, read
// buffers back, draw into a small target and catch console text. What a test creates through the
// helpers it destroys itself.
class ComputeOnMesa : public LevelDeviceOnMesa
{
protected:
    void SetUp() override
    {
        LevelDeviceOnMesa::SetUp();
        // A skip raised in the base SetUp just returns from that function, so it has to be asked
        // for here; otherwise the device would be started for a test that will not run.
        if (IsSkipped())
            return;
        StartDevice(4);
    }
    ComputeProgram* Program(const char* text)
    {
        // The length leaves out the terminating zero. The test that asked for the program destroys
        // it.
        return device->CreateComputeProgram(reinterpret_cast<const std::uint8_t*>(text),
                                            std::uint32_t(std::strlen(text)));
    }
    // Reads the start of the program object as its GL name, so it holds as long as the name is
    // stored first there. Tests need the name to ask the driver directly about uniforms.
    static GLuint NameOf(ComputeProgram* program) { return *reinterpret_cast<GLuint*>(program); }
    // Writes the buffer as a kernel's random-write output at binding 0.
    void WriteWith(ComputeProgram* program, ComputeBufferID buffer, int groups, int counterOffset = -1)
    {
        ComputeResourceBindings resources;
        // The fields are texture, buffer, binding, counter binding and counter offset. Without a
        // counter offset the counter binding is -1 as well; with offset 0 the counter goes to
        // binding 0, which is where kCountingKernel declares its own.
        resources.randomWrites.push_back({0, buffer, 0, counterOffset < 0 ? -1 : 0, counterOffset});
        // The bindings have to be in place before the dispatch, which takes no resources of its
        // own.
        device->UpdateComputeResources(resources);
        device->DispatchComputeProgram(program, std::uint32_t(groups), 1, 1);
    }
    // The count is in elements of T and not in the buffer's own elements: 32 floats are 128 bytes,
    // or eight vec4 entries. The bytes asked for must lie within the buffer.
    template <class T>
    std::vector<T> Read(ComputeBufferID buffer, std::size_t count)
    {
        std::vector<T> values(count);
        device->GetComputeBufferData(buffer, values.data(), std::uint32_t(count * sizeof(T)));
        return values;
    }
    // A draw program made through the device; null (nothing left to free)
    // when the driver refuses it.
    GpuProgram* DrawProgram(const char* text, CreateGpuProgramOutput& output)
    {
        InitBuiltinParamNames();
        // The device is registered just for the creation call and taken back before the result is
        // looked at, so both ways out leave no device registered.
        SetRealGfxDevice(device.get());
        GpuProgram* program =
            device->CreateGpuProgram(kGpuProgramTypeGLES3, text, std::uint32_t(std::strlen(text)), output);
        SetRealGfxDevice(nullptr);
        if (program != nullptr && program->IsSupported())
            return program;
        // A refused program is freed here together with its output, so a caller that gets null
        // must not destroy the output again. On success both belong to the caller.
        device->DestroyGpuProgram(program);
        DestroyGpuProgramOutput(output);
        return nullptr;
    }
    // A 4x4 colour target, drawn without culling.
    RenderSurfaceBase* StartFourByFourTarget()
    {
        const TextureID target = device->CreateTextureID();
        RenderSurfaceBase* color = device->CreateRenderColorSurface(target, 4, 4, 1, 1, 2, 0, 0);
        device->SetRenderTargets(MakeRenderTargetSetup(color, nullptr));
        GfxRasterState noCull;
        // With culling off, the winding of the strip cannot decide whether its fragments run,
        // which the tests that count or mark each pixel depend on.
        noCull.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(noCull));
        return color;
    }
    // One strip over the whole target with the program and no property values.
    void DrawStrip(GpuProgram* program, const GpuProgramParameters& parameters)
    {
        FakePropertySource properties;
        dynamic_array<std::uint8_t> values;
        BindPreparedProgram(*device, program, parameters, properties, values);
        // Four vertices and no vertex buffer: the vertex shaders work out the corners from
        // gl_VertexID.
        device->DrawNullGeometry(kPrimitiveTriangleStrip, 4, 1);
    }
    // Unbinds the random-write targets and the program, and puts the back
    // buffer back in place of the target.
    void FinishFourByFourTarget(RenderSurfaceBase* color)
    {
        // Order matters: the slots and the program are let go first, and the back buffer takes
        // over as target before the surface is destroyed, so nothing bound refers to the target or
        // to a buffer the test frees next.
        device->ClearRandomWriteTargets();
        GpuProgramSet none;
        device->SetShadersThreadable(none, nullptr, nullptr);
        device->SetRenderTargets(MakeRenderTargetSetup(device->GetBackBufferColorSurface(),
                                                       device->GetBackBufferDepthSurface()));
        RenderSurfaceHandle handle{color};
        device->DestroyRenderSurface(handle);
    }
    // Runs the action with the console hook pointed at the collector and returns a copy of the
    // text, which a later capture does not change. The previous hook is put back afterwards.
    std::string Captured(const std::function<void()>& action)
    {
        ConsoleHook previous = GetConsoleHook();
        gConsole.clear();
        SetConsoleHook(&Collect);
        action();
        SetConsoleHook(previous);
        return gConsole;
    }
};

// The vector (i, 1, 0, 1) makes each result i times column 0, plus column 1, plus column 3; column
// 2 drops out. With the matrix holding 1 to 16 by columns, element 2 has 1 * 2 + 5 + 13 = 20 in
// its first row.
constexpr const char* kTransformKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 0) buffer Out { vec4 v[]; } o;\n"
    "uniform mat4 m;\n"
    "void main() { uint i = gl_GlobalInvocationID.x; o.v[i] = m * vec4(float(i), 1.0, 0.0, 1.0); }\n";

// Two indirect draw records: four strip vertices in three instances, then in
// one.
constexpr const char* kArgumentsKernel =
    "#version 310 es\n"
    "layout(local_size_x = 1) in;\n"
    "layout(std430, binding = 0) buffer Args { uint a[]; } o;\n"
    "void main() {\n"
    "  o.a[0] = 4u; o.a[1] = 3u; o.a[2] = 0u; o.a[3] = 0u;\n"
    "  o.a[4] = 4u; o.a[5] = 1u; o.a[6] = 0u; o.a[7] = 0u;\n"
    "}\n";

// Instance i fills pixel columns 2i and 2i + 1 of an 8-pixel-wide target.
constexpr const char* kColumnVertex =
    "#version 310 es\n"
    "void main() {\n"
    "  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
    "  float left = -1.0 + 0.5 * float(gl_InstanceID);\n"
    "  gl_Position = vec4(left + 0.5 * corner.x, corner.y * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// One increment per invocation and one invocation per group, so the number of groups dispatched is
// the number added to the counter. The buffer bound beside it is not written.
constexpr const char* kCountingKernel =
    "#version 310 es\n"
    "layout(local_size_x = 1) in;\n"
    "layout(binding = 0, offset = 0) uniform atomic_uint c;\n"
    "void main() { atomicCounterIncrement(c); }\n";
}  // namespace

// Sends a matrix one element short, then four elements too long, and lets the kernel work with
// what arrived. The buffer's content therefore also proves that the first 16 values of the long
// upload were used.
TEST_F(ComputeOnMesa, ADispatchWritesABufferThatReadsBackAndUniformSizesAreChecked)
{
    ComputeProgram* program = Program(kTransformKernel);
    ASSERT_NE(nullptr, program);
    ComputeUniformParam matrix;
    matrix.location = device->Api().api.glGetUniformLocation(NameOf(program), "m");
    // Four rows by four columns is where the 16 expected elements come from; the sizes passed
    // below are in bytes, four per element.
    matrix.rows = matrix.columns = 4;
    // Twenty values, so the call with too much data still reads inside the array.
    float values[20];
    for (int i = 0; i < 20; ++i)
        values[i] = float(i + 1);

    const std::string refused = Captured([&] { device->SetComputeUniform(program, matrix, 15 * 4, values); });
    EXPECT_NE(std::string::npos, refused.find("ComputeShader: Trying to set uniform with 15 elements whereas 16 "
                                              "were expected. Could not set uniform."));
    // Sixteen floats because glGetUniformfv writes the whole matrix. A linked program's uniforms
    // start at zero, and element 5 would read 6 had the short upload gone through.
    float read[16] = {};
    device->Api().api.glGetUniformfv(NameOf(program), matrix.location, read);
    EXPECT_EQ(0.0f, read[5]);
    const std::string trimmed = Captured([&] { device->SetComputeUniform(program, matrix, 20 * 4, values); });
    EXPECT_NE(std::string::npos, trimmed.find("ComputeShader: Trying to set uniform with 20 elements whereas only 16 "
                                              "were expected. The excess data is being discarded."));

    const ComputeBufferID buffer = device->CreateComputeBufferID();
    // Eight elements of 16 bytes, which two groups of four invocations fill exactly.
    device->CreateComputeBuffer(buffer, 8, 16, 0);
    WriteWith(program, buffer, 2);
    // Created after the dispatch, so what is recorded belongs to the reads alone.
    BarrierRecorder barriers(device->Api().api.glMemoryBarrier);
    const std::vector<float> written = Read<float>(buffer, 32);
    // The CPU read owes one buffer-update barrier, a second read none.
    EXPECT_EQ((std::vector<GLbitfield>{GL_BUFFER_UPDATE_BARRIER_BIT}), BarrierRecorder::issued);
    for (int i = 0; i < 8; ++i)
        for (int row = 0; row < 4; ++row)
        {
            // The kernel's product written out for a column-major matrix. All terms are small
            // whole numbers, 52 at most (4 * 7 + 8 + 16), so floats hold them exactly and the
            // comparison needs no tolerance.
            const float expected = values[row] * float(i) + values[4 + row] + values[12 + row];
            EXPECT_EQ(expected, written[std::size_t(i) * 4 + std::size_t(row)]) << i << " " << row;
        }
    Read<float>(buffer, 4);
    // Still the one barrier of the first read: no shader has written the buffer since.
    EXPECT_EQ(1u, BarrierRecorder::issued.size());

    device->DestroyComputeBuffer(buffer);
    device->DestroyComputeProgram(program);
    // Destroying takes the pointer by reference and clears it.
    EXPECT_EQ(nullptr, program);
}

// The kernel fills a buffer which a vertex shader then reads twice as point positions. The first
// draw has to wait for the shader write; the second has nothing new to wait for.
TEST_F(ComputeOnMesa, ABufferADispatchWroteOwesTheNextDrawOneBarrierAndTheSecondNone)
{
    ComputeProgram* kernel = Program(kTransformKernel);
    ASSERT_NE(nullptr, kernel);
    const ComputeBufferID buffer = device->CreateComputeBufferID();
    device->CreateComputeBuffer(buffer, 8, 16, 0);
    WriteWith(kernel, buffer, 2);

    DispatchTableGLES& api = device->Api();
    GLuint vertex = api.CreateShader(0, "#version 310 es\n"
                                        "layout(std430, binding = 0) readonly buffer In { vec4 v[]; } positions;\n"
                                        "void main() { gl_Position = positions.v[gl_VertexID]; gl_PointSize = 1.0; }\n");
    GLuint fragment = api.CreateShader(4, "#version 310 es\nprecision mediump float;\nout vec4 c;\n"
                                          "void main() { c = vec4(1.0); }\n");
    // ES 3.1 lets a driver offer no storage blocks in vertex shaders, so a refusal here is a limit
    // of the driver and skips the test. The fragment shader uses nothing optional and must
    // compile.
    if (!api.CheckShader(vertex))
        GTEST_SKIP() << "the driver reads no storage buffers in vertex shaders";
    ASSERT_TRUE(api.CheckShader(fragment));
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    // A linked program keeps its executable, so the shader objects can go before the program is
    // checked or used.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    ASSERT_TRUE(api.CheckProgram(program));
    device->State().BindProgram(program, false, 0);

    // Placed between the dispatch and the draws, so the list holds just what binding the buffer
    // and drawing issue.
    BarrierRecorder barriers(api.api.glMemoryBarrier);
    for (int draw = 0; draw < 2; ++draw)
    {
        // As a program's buffer binding reads it.
        device->Compute().BindBuffer(buffer, 0, -1, -1, true, false);
        // One point for each of the eight vec4 entries the kernel wrote.
        device->DrawNullGeometry(kPrimitivePoints, 8, 1);
    }
    // Compares the whole list: one call across both rounds, with the storage bit and no other.
    EXPECT_EQ((std::vector<GLbitfield>{GL_SHADER_STORAGE_BARRIER_BIT}), BarrierRecorder::issued);

    // Unbound first, because GL keeps a deleted program alive for as long as it is current.
    device->State().BindProgram(0, false, 0);
    api.DeleteProgram(program);
    device->DestroyComputeBuffer(buffer);
    device->DestroyComputeProgram(kernel);
}

// Both buffers use counter binding 0 at offset 0, so each dispatch with the other buffer takes the
// counter over. The count of the buffer giving way must be kept with it and loaded again on its
// return.
TEST_F(ComputeOnMesa, TwoAppendBuffersTakingTurnsOnOneCounterOffsetKeepTheirCounts)
{
    ComputeProgram* kernel = Program(kCountingKernel);
    ASSERT_NE(nullptr, kernel);
    const ComputeBufferID a = device->CreateComputeBufferID(), b = device->CreateComputeBufferID();
    const ComputeBufferID counts = device->CreateComputeBufferID();
    device->CreateComputeBuffer(a, 16, 4, 2);
    device->CreateComputeBuffer(b, 16, 4, 2);
    // Room for two unsigned counts; the copies below address them by byte offset, 0 for the first
    // buffer and 4 for the second.
    device->CreateComputeBuffer(counts, 2, 4, 0);

    WriteWith(kernel, a, 5, 0);
    WriteWith(kernel, b, 3, 0);
    device->CopyComputeBufferCount(a, counts, 0);
    device->CopyComputeBufferCount(b, counts, 4);
    // Five groups for the first buffer and three for the second. A shared count would show up as
    // 8, a lost one as 0.
    EXPECT_EQ((std::vector<std::uint32_t>{5, 3}), Read<std::uint32_t>(counts, 2));

    // Back on the slot, the first goes on from its own count.
    WriteWith(kernel, a, 2, 0);
    device->CopyComputeBufferCount(a, counts, 0);
    device->CopyComputeBufferCount(b, counts, 4);
    // 5 + 2 = 7 for the first buffer, while the second keeps its 3 although its counter was moved
    // off the slot.
    EXPECT_EQ((std::vector<std::uint32_t>{7, 3}), Read<std::uint32_t>(counts, 2));

    // The first buffer is the last one that used the slot, so a count set now has to replace the
    // one the slot still holds: 40 and one increment give 41, where the old count would give 8.
    device->SetComputeBufferCounter(a, 40);
    WriteWith(kernel, a, 1, 0);
    device->CopyComputeBufferCount(a, counts, 0);
    EXPECT_EQ(41u, Read<std::uint32_t>(counts, 1)[0]);

    for (ComputeBufferID id : {a, b, counts})
        device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(kernel);
}

// Two rounds send new data with the dirty bit set, and a third passes different data with the bit
// clear. The last result must come from the second round's values.
TEST_F(ComputeOnMesa, AConstantBufferFeedsTheKernelAndADirtyOneIsSentAgain)
{
    ComputeProgram* kernel = Program("#version 310 es\n"
                                     "layout(local_size_x = 1) in;\n"
                                     "layout(std140, binding = 3) uniform Params { vec4 scale; };\n"
                                     "layout(std430, binding = 0) buffer Out { vec4 v[]; } o;\n"
                                     "void main() { o.v[0] = scale * 2.0; }\n");
    ASSERT_NE(nullptr, kernel);
    // One vec4, the whole of the std140 block.
    const std::uint32_t size = 16;
    ComputeBufferID constants = 0;
    device->CreateComputeConstantBuffers(1, &size, &constants);
    ASSERT_NE(0u, constants);
    const ComputeBufferID output = device->CreateComputeBufferID();
    device->CreateComputeBuffer(output, 1, 16, 0);
    ComputeBindingTables tables;
    // One entry per constant buffer, in the order of the ids passed; 3 is the binding the kernel's
    // block declares.
    tables.constantBufferBindings = {3};

    for (float base : {1.0f, 10.0f})
    {
        const float scale[4] = {base, base + 1, base + 2, base + 3};
        const void* data[1] = {scale};
        // Bit 0 stands for the first buffer in the list: its data has changed and has to be sent.
        tables.dirtyMask = 1;
        device->UpdateComputeConstantBuffers(1, &constants, &size, data, tables);
        WriteWith(kernel, output, 1);
        // Twice the input: the first round sends 1, 2, 3, 4 and reads 2, 4, 6, 8; the second reads
        // 20, 22, 24, 26.
        EXPECT_EQ((std::vector<float>{2 * base, 2 * base + 2, 2 * base + 4, 2 * base + 6}),
                  Read<float>(output, 4));
    }
    // Clean, it is only bound again.
    const float ignored[4] = {-1, -1, -1, -1};
    const void* data[1] = {ignored};
    tables.dirtyMask = 0;
    device->UpdateComputeConstantBuffers(1, &constants, &size, data, tables);
    WriteWith(kernel, output, 1);
    // Twice the 10 of the second round. Had the clean buffer been sent again, this would be -2.
    EXPECT_EQ(20.0f, Read<float>(output, 1)[0]);

    device->DestroyComputeConstantBuffers(1, &constants);
    device->DestroyComputeBuffer(output);
    device->DestroyComputeProgram(kernel);
}

// Slots run from 0 to 7. Index 8 warns and sets nothing, while slot 7 counts as set even when the
// buffer id given is 0, until the slots are cleared.
TEST_F(ComputeOnMesa, RandomWriteSlotsStopAtSeven)
{
    const TextureID texture = device->CreateTextureID();
    const std::string warned = Captured([&] { device->SetRandomWriteTargetTexture(8, texture); });
    EXPECT_NE(std::string::npos, warned.find("Random write target index out of bounds"));
    EXPECT_FALSE(device->HasRandomWriteTargets());
    device->SetRandomWriteTargetBuffer(7, 0);
    EXPECT_TRUE(device->HasRandomWriteTargets());
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasRandomWriteTargets());
}

// A kernel writes two draw records, and two indirect draws take their vertex and instance counts
// from them. The colours left in the target show which record each draw read, and the recorder
// shows that the pair shared one barrier.
TEST_F(ComputeOnMesa, IndirectDrawsReadTheArgumentsADispatchWroteAfterOneCommandBarrier)
{
    ComputeProgram* kernel = Program(kArgumentsKernel);
    ASSERT_NE(nullptr, kernel);
    const ComputeBufferID arguments = device->CreateComputeBufferID();
    // Eight unsigned values make two records of four, 16 bytes each; that size is the offset of
    // the second draw.
    device->CreateComputeBuffer(arguments, 8, 4, kComputeBufferIndirectArguments);
    WriteWith(kernel, arguments, 1);

    DispatchTableGLES& api = device->Api();
    auto& gl = api.api;
    GLuint vertex = api.CreateShader(0, kColumnVertex);
    GLuint fragment = api.CreateShader(4, "#version 310 es\nprecision mediump float;\nuniform vec4 colour;\n"
                                          "out vec4 c;\nvoid main() { c = colour; }\n");
    ASSERT_TRUE(api.CheckShader(vertex));
    ASSERT_TRUE(api.CheckShader(fragment));
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    ASSERT_TRUE(api.CheckProgram(program));

    const TextureID target = device->CreateTextureID();
    RenderSurfaceBase* color = device->CreateRenderColorSurface(target, 8, 8, 1, 1, 2, 0, 0);
    device->SetRenderTargets(MakeRenderTargetSetup(color, nullptr));
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    const float red[4] = {1, 0, 0, 1};
    // Red wherever no instance draws, so a wrong instance count shows in the columns.
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    device->State().BindProgram(program, false, 0);
    const GLint colour = gl.glGetUniformLocation(program, "colour");

    // Set after the dispatch and the clear, so the list belongs to the indirect draws.
    BarrierRecorder barriers(gl.glMemoryBarrier);
    const float green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    gl.glUniform4fv(colour, 1, green);
    // The record at offset 0 draws three instances, which cover columns 0 to 5 in green.
    device->DrawNullGeometryIndirect(kPrimitiveTriangleStrip, arguments, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());
    gl.glUniform4fv(colour, 1, blue);
    // The record at offset 16 draws one instance, so blue replaces green in columns 0 and 1 alone.
    // Reading the first record again would turn all six columns blue.
    device->DrawNullGeometryIndirect(kPrimitiveTriangleStrip, arguments, 16);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());
    // Unknown buffers draw nothing.
    device->DrawNullGeometryIndirect(kPrimitiveTriangleStrip, 0, 0);
    device->DrawNullGeometryIndirect(kPrimitiveTriangleStrip, arguments + 1000, 0);
    // Asserted before the element is read. The check that follows asks for the command bit and
    // allows others beside it, since a barrier may cover several uses in one call.
    ASSERT_EQ(1u, BarrierRecorder::issued.size());
    EXPECT_NE(0u, BarrierRecorder::issued[0] & GLbitfield(GL_COMMAND_BARRIER_BIT));

    // Columns 0-1 blue (second record), 2-5 green (three instances), 6-7 the clear.
    std::vector<std::uint8_t> pixels(8 * 8 * 4);
    // The read framebuffer is remembered because the pixels are read through one made just for
    // this, and the earlier binding is put back afterwards.
    const GLuint previous = api.GetBoundFramebuffer(1);
    GLuint reader = api.GenFramebuffer();
    api.BindFramebuffer(1, reader);
    // The native pointer carries the texture's GL name, which is cast back through an integer of
    // pointer size.
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                              GLuint(reinterpret_cast<std::uintptr_t>(device->GetNativeTexturePointer(target))), 0);
    gl.glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // With no known earlier binding the read target goes back to framebuffer 0.
    GLuint back = previous == kGLInvalidName ? 0 : previous;
    api.BindFramebuffer(1, back);
    api.DeleteFramebuffer(reader, back);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const std::uint8_t* p = &pixels[std::size_t(y * 8 + x) * 4];
            // In clip space an instance is 0.5 wide, which is two of eight pixels: instance 2
            // starts at -1 + 0.5 * 2 = 0 and fills columns 4 and 5. All rows are alike, so it does
            // not matter which one comes first.
            const std::array<int, 3> expected = x < 2 ? std::array<int, 3>{0, 0, 255}
                                                : x < 6 ? std::array<int, 3>{0, 255, 0}
                                                        : std::array<int, 3>{255, 0, 0};
            EXPECT_EQ(expected, (std::array<int, 3>{p[0], p[1], p[2]})) << x << "," << y;
        }

    device->State().BindProgram(0, false, 0);
    api.DeleteProgram(program);
    // The target is still the one being drawn to, so the back buffer replaces it before its
    // surface is destroyed.
    device->SetRenderTargets(MakeRenderTargetSetup(device->GetBackBufferColorSurface(),
                                                   device->GetBackBufferDepthSurface()));
    RenderSurfaceHandle handle{color};
    device->DestroyRenderSurface(handle);
    device->DestroyComputeBuffer(arguments);
    device->DestroyComputeProgram(kernel);
}

// Samples one texture at the same point with several sampler codes and tells the filter from the
// value read. The first code comes back at the end, so a sampler left over from the point case
// would be noticed.
TEST_F(ComputeOnMesa, TexturesTakeTheBuiltinSamplerTheKernelAsksFor)
{
    ComputeProgram* kernel = Program("#version 310 es\n"
                                     "layout(local_size_x = 1) in;\n"
                                     "layout(binding = 3) uniform highp sampler2D t;\n"
                                     "layout(std430, binding = 0) buffer Out { vec4 v[]; } o;\n"
                                     "void main() { o.v[0] = texture(t, vec2(0.5, 0.5)); }\n");
    ASSERT_NE(nullptr, kernel);
    // Black beside white: sampled between them, linear filtering gives grey.
    const TextureID texture = device->CreateTextureID();
    GfxTextureUploadDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.format = int(TextureFormat::RGBA32);
    // Two opaque texels with centres at 0.25 and 0.75. The kernel samples at 0.5, halfway between,
    // where linear filtering gives (0 + 1) / 2 = 0.5.
    const std::uint8_t pixels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    device->UploadTexture2D(texture, 2, pixels, sizeof(pixels), desc);
    const ComputeBufferID output = device->CreateComputeBufferID();
    device->CreateComputeBuffer(output, 1, 16, 0);

    struct Case
    {
        int sampler;
        // The accepted range for red, with some room for the precision of the filter's weights.
        // Equal bounds mark the point-filtered case, which is checked differently below.
        float low, high;
    };
    for (const Case& c : {Case{1, 0.45f, 0.55f}, Case{3, 0.45f, 0.55f}, Case{0, 0.0f, 0.0f}, Case{1, 0.45f, 0.55f}})
    {
        ComputeResourceBindings resources;
        // Unit 3 is the binding the kernel declares for its sampler; the last field picks the
        // built-in sampler.
        resources.textures.push_back({texture, 3, 2, c.sampler});
        resources.randomWrites.push_back({0, output, 0, -1, -1});
        device->UpdateComputeResources(resources);
        device->DispatchComputeProgram(kernel, 1, 1, 1);
        const float red = Read<float>(output, 4)[0];
        // Point filtering picks one of the two texels.
        if (c.low == c.high)
            EXPECT_TRUE(red == 0.0f || red == 1.0f) << c.sampler << ": " << red;
        else
            EXPECT_TRUE(red >= c.low && red <= c.high) << c.sampler << ": " << red;
    }

    device->DestroyComputeBuffer(output);
    device->DeleteTexture(texture);
    device->DestroyComputeProgram(kernel);
}

namespace
{
// A fragment per pixel takes the next place of its storage block through
// the counter named after the block, at binding 2, offset 4.
constexpr const char* kAppendingProgram =
    "#version 310 es\n"
    "#ifdef VERTEX\n"
    "void main() {\n"
    "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision highp float;\n"
    "layout(std430, binding = 1) buffer Hits { uint h[]; };\n"
    "layout(binding = 2, offset = 4) uniform atomic_uint Hits_counter;\n"
    "out vec4 c;\n"
    "void main() { h[atomicCounterIncrement(Hits_counter)] = 7u; c = vec4(1.0); }\n"
    "#endif\n";
}  // namespace

// Covers the whole path of a counter in a draw: the program's description names the block and its
// counter, the buffer bound to the slot brings its own count, and the count after the draw can be
// copied out again.
TEST_F(ComputeOnMesa, ADrawAppendsToARandomWriteBufferThroughTheCounterItsProgramDeclares)
{
    CreateGpuProgramOutput output;
    GpuProgram* program = DrawProgram(kAppendingProgram, output);
    if (program == nullptr)
        GTEST_SKIP() << "the driver runs no storage blocks or counters in fragment shaders";
    // Binding 0 holds no block; binding 1 the block with its counter.
    const auto& buffers = output.parameters->GetBufferParams();
    // The position in the list is the storage binding, so a single block at binding 1 still makes
    // two entries, and the one for binding 0 has location -1.
    ASSERT_EQ(2u, buffers.size());
    EXPECT_EQ(-1, buffers[0].m_Location);
    EXPECT_EQ(1, buffers[1].m_Location);
    // For a block with a counter these two carry the counter's place as the shader declares it:
    // binding 2, byte offset 4.
    EXPECT_EQ(2, buffers[1].m_Value);
    EXPECT_EQ(4u, buffers[1].m_Flags);

    const ComputeBufferID hits = device->CreateComputeBufferID(), counts = device->CreateComputeBufferID();
    device->CreateComputeBuffer(hits, 32, 4, 2);
    device->CreateComputeBuffer(counts, 1, 4, 0);
    // A start other than zero, so a draw that began counting from nothing would end at 16 and
    // write the wrong places.
    device->SetComputeBufferCounter(hits, 3);
    RenderSurfaceBase* color = StartFourByFourTarget();
    // Slot 1 matches the block's binding. It has to be set before the draw, which looks up the
    // buffer there.
    device->SetRandomWriteTargetBuffer(1, hits);
    DrawStrip(program, *output.parameters);

    // Sixteen pixels counted on from the buffer's own count of 3.
    device->CopyComputeBufferCount(hits, counts, 0);
    EXPECT_EQ(19u, Read<std::uint32_t>(counts, 1)[0]);
    // Fragments take their places in no fixed order, so they all write the same 7 and just the
    // range is checked: 3 to 18 written, the rest still zero.
    const std::vector<std::uint32_t> written = Read<std::uint32_t>(hits, 32);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(i >= 3 && i < 19 ? 7u : 0u, written[i]) << i;

    // Clears the slot that holds the buffer before the buffer itself is destroyed.
    FinishFourByFourTarget(color);
    device->DestroyComputeBuffer(hits);
    device->DestroyComputeBuffer(counts);
    device->DestroyGpuProgram(program);
    DestroyGpuProgramOutput(output);
}

// Kernel binding tables resolved from the linked program.
namespace
{
// Every name gets the next id, as the property-id registry hands them out.
std::map<std::string, std::int32_t>& TestNames()
{
    // Kept for the whole run, so a name has the same id in every test and in every call.
    static std::map<std::string, std::int32_t> names;
    return names;
}

std::int32_t ResolveAnyName(const char* name)
{
    std::map<std::string, std::int32_t>& names = TestNames();
    // The size is taken before the insertion, so the first name gets 100 and the next 101; a known
    // name keeps the id it has. Starting at 100 keeps ids apart from the small binding numbers in
    // the tables.
    return names.emplace(name, std::int32_t(names.size()) + 100).first->second;
}

// One resource of each kind: a block of two members, a plain unsigned
// uniform, a texture, a storage block and an image.
constexpr const char* kResourceKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 2) in;\n"
    "layout(std140) uniform Params { vec4 scale; float gain; };\n"
    "uniform uint count;\n"
    "uniform highp sampler2D source;\n"
    "layout(std430, binding = 2) buffer Out { vec4 v[]; } o;\n"
    "layout(rgba8, binding = 1) writeonly uniform highp image2D target;\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  o.v[i] = scale * gain * float(count) + texture(source, vec2(0.5));\n"
    "  imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0));\n"
    "}\n";

// Each texel of a 4x4 image gets (x, y) / 4 in red and green.
constexpr const char* kImageKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "layout(rgba8, binding = 3) writeonly uniform highp image2D picture;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  imageStore(picture, p, vec4(float(p.x) / 4.0, float(p.y) / 4.0, 0.0, 1.0));\n"
    "}\n";

// Copies the 4x4 texture into a buffer, texel by texel.
constexpr const char* kFetchKernel =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "uniform highp sampler2D picture;\n"
    "layout(std430, binding = 0) buffer Out { vec4 v[]; } o;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  o.v[p.y * 4 + p.x] = texelFetch(picture, p, 0);\n"
    "}\n";

// The binding as the tables store it for an image: the unit with a flag added that tells it from a
// storage buffer at the same number.
std::int32_t Image(int unit) { return std::int32_t(std::uint32_t(unit) | kComputeImageBinding); }
}  // namespace

// Found by the test framework's printer through the tables' own namespace.
static void PrintTo(const ComputeKernelBinding& b, std::ostream* out)
{
    *out << "{" << b.name << ", " << b.binding << "}";
}
static void PrintTo(const ComputeKernelTextureBinding& b, std::ostream* out)
{
    *out << "{" << b.name << ", " << b.binding << ", " << b.samplerBinding << "}";
}

// Adds a name resolver to the compute fixture, so the ids in the resolved tables can be compared
// with Id of the names in the shader text.
class ComputeKernelOnMesa : public ComputeOnMesa
{
protected:
    void SetUp() override
    {
        // Installed before the device starts, so whatever is resolved from then on gets the test's
        // ids.
        SetShaderPropertyNameResolver(&ResolveAnyName);
        ComputeOnMesa::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the device goes down while the resolver is still in place.
        ComputeOnMesa::TearDown();
        SetShaderPropertyNameResolver(nullptr);
    }
    static std::int32_t Id(const char* name) { return ResolveAnyName(name); }
};

// Resolves a kernel with one resource of each kind and checks every table, then resolves it again
// and once without a program, to show what is refilled, what is added to and what is left alone.
TEST_F(ComputeKernelOnMesa, AKernelResolvesItsBlocksUniformsTexturesBuffersAndImages)
{
    ComputeProgram* kernel = Program(kResourceKernel);
    ASSERT_NE(nullptr, kernel);
    ComputeKernelBindings tables;
    // An entry the kernel does not have. It must be gone afterwards, which shows that a full
    // resolve starts the table afresh.
    tables.textures.push_back({Id("stale"), 9, 9});
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    device->ResolveComputeProgramResources(kernel, tables, constantBuffers, uniforms, false);

    // The kernel gives no size for z, which then counts as 1.
    EXPECT_EQ((std::vector<std::uint32_t>{4, 2, 1}),
              std::vector<std::uint32_t>(std::begin(tables.threadGroupSize), std::end(tables.threadGroupSize)));
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Params"), 0}}), tables.constantBuffers);
    EXPECT_EQ((std::vector<ComputeKernelTextureBinding>{{Id("source"), 0, 0}}), tables.textures);
    // Listed under the block's name Out, not under the instance name o that the shader code uses.
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Out"), 2}}), tables.buffers);
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("target"), Image(1)}}), tables.randomWrites);

    ASSERT_EQ(1u, constantBuffers.buffers.size());
    const ComputeShaderConstantBuffer& block = constantBuffers.buffers[0];
    EXPECT_EQ(Id("Params"), block.name);
    // The vector takes 16 bytes and the float 4 more; the 20 bytes are rounded up to the next
    // multiple of 16.
    EXPECT_EQ(32u, block.byteSize);
    ASSERT_EQ(2u, block.params.size());
    // Members by size: the float, then the vector, at their std140 offsets.
    EXPECT_EQ(Id("gain"), block.params[0].name);
    // For a member of a block the location is its byte offset in the block, not a GL uniform
    // location: the float follows the vector at 16.
    EXPECT_EQ(16, block.params[0].uniform.location);
    EXPECT_EQ(1, block.params[0].uniform.columns);
    EXPECT_EQ(Id("scale"), block.params[1].name);
    EXPECT_EQ(0, block.params[1].uniform.location);
    EXPECT_EQ(4, block.params[1].uniform.columns);

    // Just the plain uniform: block members, the sampler and the image belong to other tables and
    // must not turn up here.
    ASSERT_EQ(1u, uniforms.uniforms.size());
    const ComputeShaderParam& count = uniforms.uniforms[0];
    EXPECT_EQ(Id("count"), count.name);
    EXPECT_EQ(device->Api().api.glGetUniformLocation(NameOf(kernel), "count"), count.uniform.location);
    EXPECT_EQ(2, count.uniform.elementType);
    EXPECT_EQ(1, count.uniform.arraySize);
    // The resolved description sets the unsigned uniform.
    const std::uint32_t seven = 7;
    device->SetComputeUniform(kernel, count.uniform, 4, &seven);
    // GL raises an error when an unsigned uniform is set through the signed or float call, so a
    // clean state here shows that the element type led to the right one.
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->Api().api.glGetError());
    GLint read = 0;
    device->Api().api.glGetUniformiv(NameOf(kernel), count.uniform.location, &read);
    EXPECT_EQ(7, read);

    // A block already listed is not listed twice.
    device->ResolveComputeProgramResources(kernel, tables, constantBuffers, uniforms, false);
    // The list of blocks is added to across calls, unlike the kernel's own tables, so the second
    // resolve has to recognise the block by name.
    EXPECT_EQ(1u, constantBuffers.buffers.size());
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Params"), 0}}), tables.constantBuffers);

    // No program: nothing is touched.
    ComputeKernelBindings untouched;
    untouched.buffers.push_back({Id("Out"), 5});
    device->ResolveComputeProgramResources(nullptr, untouched, constantBuffers, uniforms, false);
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Out"), 5}}), untouched.buffers);
    device->DestroyComputeProgram(kernel);
}

// With the last argument true, the entries already in the tables are looked up by name and given
// their new bindings, instead of the tables being filled from the program. The starting tables mix
// names the kernel has with names it lacks.
TEST_F(ComputeKernelOnMesa, UpdateOnlyRebindsKnownEntriesAndDropsVanishedRandomWrites)
{
    ComputeProgram* kernel = Program(kResourceKernel);
    ASSERT_NE(nullptr, kernel);
    ComputeKernelBindings tables;
    tables.constantBuffers.push_back({Id("OldParams"), 4});
    tables.textures = {{Id("source"), 7, 7}, {Id("unused"), 6, 6}};
    tables.buffers = {{Id("Out"), 9}, {Id("Input"), 5}};
    // A written storage block, an image, and a target the program lost.
    tables.randomWrites = {{Id("Out"), 0}, {Id("target"), 0}, {Id("Gone"), 3}};
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    device->ResolveComputeProgramResources(kernel, tables, constantBuffers, uniforms, true);

    // Constant buffers are the exception: they are listed anew from the program, so the old block
    // is gone and Params appears without having been there.
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Params"), 0}}), tables.constantBuffers);
    // The known texture moves from 7 to 0, while the unknown one keeps its 6; the buffers below
    // behave the same way.
    EXPECT_EQ((std::vector<ComputeKernelTextureBinding>{{Id("source"), 0, 0}, {Id("unused"), 6, 6}}),
              tables.textures);
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Out"), 2}, {Id("Input"), 5}}), tables.buffers);
    // A random write may be a storage block or an image, and the lookup covers both: Out gets the
    // plain binding 2, target gets unit 1 with the image flag. Gone matches neither and is
    // removed, where an unknown texture or buffer would stay.
    EXPECT_EQ((std::vector<ComputeKernelBinding>{{Id("Out"), 2}, {Id("target"), Image(1)}}), tables.randomWrites);
    EXPECT_EQ(1u, constantBuffers.buffers.size());
    EXPECT_EQ(1u, uniforms.uniforms.size());
    device->DestroyComputeProgram(kernel);
}

// One kernel stores into an image and another fetches the same texture into a buffer, each bound
// with the numbers its resolved tables gave. This ties the resolved bindings to what the dispatch
// accepts.
TEST_F(ComputeKernelOnMesa, AnImageADispatchWroteThroughItsResolvedBindingReadsBack)
{
    ComputeProgram* writer = Program(kImageKernel);
    ComputeProgram* reader = Program(kFetchKernel);
    ASSERT_NE(nullptr, writer);
    ASSERT_NE(nullptr, reader);
    ComputeKernelBindings writes, reads;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    device->ResolveComputeProgramResources(writer, writes, constantBuffers, uniforms, false);
    device->ResolveComputeProgramResources(reader, reads, constantBuffers, uniforms, false);
    // Assertions, because the first entries of these tables are used as bindings further down.
    ASSERT_EQ((std::vector<ComputeKernelBinding>{{Id("picture"), Image(3)}}), writes.randomWrites);
    ASSERT_EQ(1u, reads.textures.size());
    ASSERT_EQ(1u, reads.buffers.size());

    const TextureID picture = device->CreateTextureID();
    GfxTextureUploadDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = int(TextureFormat::RGBA32);
    const std::vector<std::uint8_t> black(4 * 4 * 4, 0);
    // The upload gives the texture its storage before it is bound as an image, and black makes a
    // store that did not happen visible.
    device->UploadTexture2D(picture, 2, black.data(), std::uint32_t(black.size()), desc);
    const ComputeBufferID texels = device->CreateComputeBufferID();
    device->CreateComputeBuffer(texels, 16, 16, 0);

    ComputeResourceBindings write;
    // The resolved binding goes in unchanged, image flag included, with the texture id in the
    // first field and no buffer.
    write.randomWrites.push_back({picture, 0, writes.randomWrites[0].binding, -1, -1});
    device->UpdateComputeResources(write);
    device->DispatchComputeProgram(writer, 1, 1, 1);

    // Set after the writing dispatch, so the first barrier recorded is the one the reading side
    // issues.
    BarrierRecorder barriers(device->Api().api.glMemoryBarrier);
    ComputeResourceBindings read;
    read.textures.push_back({picture, reads.textures[0].binding, 2, 0});
    read.randomWrites.push_back({0, texels, reads.buffers[0].binding, -1, -1});
    device->UpdateComputeResources(read);
    device->DispatchComputeProgram(reader, 1, 1, 1);
    // The fetch of what the image store wrote waits for it.
    ASSERT_FALSE(BarrierRecorder::issued.empty());
    EXPECT_NE(0u, BarrierRecorder::issued[0] & GLbitfield(GL_TEXTURE_FETCH_BARRIER_BIT));

    const std::vector<float> values = Read<float>(texels, 64);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const float* texel = &values[std::size_t(y * 4 + x) * 4];
            // 8-bit storage: within one step.
            EXPECT_NEAR(float(x) / 4.0f, texel[0], 1.0f / 255.0f) << x << "," << y;
            // The image holds eight bits per channel: 0.25 * 255 = 63.75 is stored as 64 and reads
            // back as about 0.251, well inside one step of 1/255. The 1.0 in alpha is stored
            // exactly and needs no tolerance.
            EXPECT_NEAR(float(y) / 4.0f, texel[1], 1.0f / 255.0f) << x << "," << y;
            EXPECT_EQ(1.0f, texel[3]) << x << "," << y;
        }

    device->DestroyComputeBuffer(texels);
    device->DeleteTexture(picture);
    device->DestroyComputeProgram(writer);
    device->DestroyComputeProgram(reader);
}

namespace
{
// Every fragment of a full-target quad marks its texel of the image at unit 2.
constexpr const char* kMarkingProgram =
    "#version 310 es\n"
    "#ifdef VERTEX\n"
    "void main() {\n"
    "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision highp float;\n"
    "layout(rgba8, binding = 2) writeonly uniform highp image2D marks;\n"
    "out vec4 c;\n"
    "void main() {\n"
    "  imageStore(marks, ivec2(gl_FragCoord.xy), vec4(0.0, 1.0, 0.0, 1.0));\n"
    "  c = vec4(1.0);\n"
    "}\n"
    "#endif\n";
}  // namespace

// The draw's counterpart of the image test: the program's description gives the unit, the slot of
// that number supplies the texture, and a kernel reads back what the fragments stored.
TEST_F(ComputeKernelOnMesa, ADrawWritesTheImageItsProgramDeclaresThroughTheRandomWriteSlot)
{
    CreateGpuProgramOutput output;
    GpuProgram* program = DrawProgram(kMarkingProgram, output);
    if (program == nullptr)
        GTEST_SKIP() << "the driver writes no images from fragment shaders";
    const auto& images = output.parameters->GetImageParams();
    // Asserted because the entry's unit chooses the random-write slot below.
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(Id("marks"), images[0].m_Name);
    EXPECT_EQ(2, images[0].m_Unit);

    GfxTextureUploadDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = int(TextureFormat::RGBA32);
    const std::vector<std::uint8_t> black(4 * 4 * 4, 0);
    const TextureID marks = device->CreateTextureID();
    device->UploadTexture2D(marks, 2, black.data(), std::uint32_t(black.size()), desc);
    RenderSurfaceBase* color = StartFourByFourTarget();
    device->SetRandomWriteTargetTexture(images[0].m_Unit, marks);
    DrawStrip(program, *output.parameters);
    // Takes the texture out of the random-write slot before the kernel samples it.
    FinishFourByFourTarget(color);

    // Read back by a kernel, after the barrier the fetch owes the draw.
    ComputeProgram* reader = Program(kFetchKernel);
    ASSERT_NE(nullptr, reader);
    const ComputeBufferID texels = device->CreateComputeBufferID();
    device->CreateComputeBuffer(texels, 16, 16, 0);
    ComputeResourceBindings read;
    // The kernel's sampler declares no binding and so stays at unit 0, the value it starts with;
    // no resolve is needed to know it.
    read.textures.push_back({marks, 0, 2, 0});
    read.randomWrites.push_back({0, texels, 0, -1, -1});
    device->UpdateComputeResources(read);
    device->DispatchComputeProgram(reader, 1, 1, 1);
    const std::vector<float> written = Read<float>(texels, 64);
    for (std::size_t i = 0; i < 16; ++i)
    {
        const auto texel = written.begin() + std::ptrdiff_t(i * 4);
        // Zero and one survive eight-bit storage exactly, so the texels are compared without
        // tolerance. All 16 must be marked, as the strip covers the whole 4x4 target.
        EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), std::vector<float>(texel, texel + 4)) << i;
    }

    device->DestroyComputeBuffer(texels);
    device->DeleteTexture(marks);
    device->DestroyComputeProgram(reader);
    device->DestroyGpuProgram(program);
    DestroyGpuProgramOutput(output);
}
