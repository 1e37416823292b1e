/*
 * Drives the Metal device on a simulated GPU and checks the commands it encodes, the bytes it
 * writes and the pixels it leaves. A draw test binds programs with a stream of prepared constants,
 * draws, then reads the constant ring and the command log; clearing the log first limits the
 * counts to what follows. The buffer tests take over the GPU's timeline, so the number of
 * unfinished frames is exact. The clear tests check that a clear inside an open pass leaves the
 * bound programs and their constants usable for the next draw.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <functional>
#include <set>

namespace
{
// The prepared values of one constant buffer as the parameters lay them out:
// the loose list's end, each parameter's header and elements, the texture
// count and the end word.
class ValueStream
{
public:
    void Word(std::uint32_t word) { Bytes(&word, 4); }
    void Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    }
    void Value(std::uint32_t position, std::vector<float> element)
    {
        // The header has 1 in its upper half and the parameter's position in the lower one, so
        // position 3 gives 0x00010003. The position is an index into the parameter list, not a
        // byte offset.
        Word((1u << 16) | position);
        Bytes(element.data(), element.size() * 4);
    }
    // The pointer goes into the vector's storage: it is valid until the next append and no longer
    // than the stream itself.
    const std::uint8_t* data() const { return m_Bytes.data(); }

private:
    std::vector<std::uint8_t> m_Bytes;
};

// A constant buffer of 256 bytes: the model-view-projection matrix at 0, a
// colour at 64, a bool at 80, a half at 84, an int at 88.
struct Constants
{
    GpuProgramParameters parameters;
    // Positions in the buffer's parameter list, looked up after the parameters are ready, since
    // the order there need not be the order of the Add calls.
    std::uint32_t color = 0, flag = 0, half = 0, integer = 0;

    explicit Constants(int size = 256)
    {
        // The built-in names must exist before glstate_matrix_mvp is added, so that it is known as
        // a matrix the device supplies. That is why Values writes no matrix.
        InitBuiltinParamNames();
        parameters.AddConstantBuffer("Globals", size);
        parameters.AddValueParam("glstate_matrix_mvp", 0, 0, kShaderParamFloat, 4, 4, 0, 0, nullptr);
        parameters.AddVectorParam("_Color", 64, 0, kShaderParamFloat, 4, 0, nullptr);
        parameters.AddVectorParam("_Flag", 80, 0, kShaderParamBool, 1, 0, nullptr);
        parameters.AddVectorParam("_Half", 84, 0, kShaderParamHalf, 1, 0, nullptr);
        parameters.AddVectorParam("_Count", 88, 0, kShaderParamInt, 1, 0, nullptr);
        parameters.MakeReady();
        const auto& params = parameters.GetConstantBuffers()[0].m_Params;
        for (std::uint32_t i = 0; i < params.size(); ++i)
        {
            // Matches by byte location because the order in the list is not assumed. The last
            // branch takes whatever is left, here 88, so a further parameter would need a branch
            // of its own.
            const int location = params[i].m_Location;
            (location == 64 ? color : location == 80 ? flag : location == 84 ? half : integer) = i;
        }
    }

    // Builds a complete stream in which only the red component varies between calls, so two binds
    // differ in four bytes of the values. The bool, half and int get floats that show the
    // conversion: 0.5, 1.0 and -2.75.
    ValueStream Values(float red) const
    {
        ValueStream stream;
        // There are no loose values, so the stream opens with that list's end mark.
        stream.Word(kPreparedListEnd);
        // Scalars first, as the parameters order them.
        for (std::uint32_t position = 0; position < 4; ++position)
        {
            if (position == flag)
                stream.Value(position, {0.5f});
            else if (position == half)
                stream.Value(position, {1.0f});
            else if (position == integer)
                stream.Value(position, {-2.75f});
        }
        stream.Value(color, {red, 0.5f, 0.25f, 1.0f});
        // Closes the buffer's parameters; after it come a texture count of zero and the word that
        // ends the stream.
        stream.Word(kPreparedListEnd);
        stream.Word(0);
        stream.Word(kPreparedValuesEnd);
        return stream;
    }
};

class MetalDrawTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the shell and the
        // device.
        MetalDeviceTest::SetUp();
        StartFirstFrame();
        m_Programs = Compile(m_Shell->Device(), kProgramSource);
        m_Declaration = m_Device->GetVertexDeclaration(PositionOnly());
        m_Channels = PositionAndMissingColor();
        m_Vertices = m_Device->CreateVertexBuffer();
        const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        m_Device->UpdateBuffer(m_Vertices, 0, 0, sizeof(positions), positions, 0);
        m_Indices = m_Device->CreateIndexBuffer();
        const std::uint16_t quad[4] = {0, 1, 2, 3};
        m_Device->UpdateBuffer(m_Indices, 0, 0, sizeof(quad), quad, 0);
    }

    void TearDown() override
    {
        // The buffers are deleted through the device, so this must happen before the base class
        // tears down.
        m_Device->DeleteBuffer(m_Vertices);
        m_Device->DeleteBuffer(m_Indices);
        MetalDeviceTest::TearDown();
    }

    // Binds the vertex program at index 1 and the fragment program at 2, with constants for the
    // vertex stage alone. The tests pass a temporary value stream, which is gone when this call
    // ends, so the device has to read the values during SetShadersThreadable. The parameters are
    // passed by address and must live on through the draws.
    void Bind(const GpuProgramParameters& parameters, const ValueStream& values)
    {
        GpuProgramSet programs;
        programs.programs[1] = m_Programs.vertex.get();
        programs.programs[2] = m_Programs.fragment.get();
        GpuProgramParameterRecords records;
        records.parameters[1] = &parameters;
        GpuProgramPreparedValues prepared;
        prepared.values[1] = values.data();
        m_Device->SetShadersThreadable(programs, &records, &prepared);
    }

    void DrawQuad(int topology = kPrimitiveQuads)
    {
        const GfxVertexStream stream{m_Vertices, 12};
        DrawBuffersRange range;
        range.topology = topology;
        range.indexCount = 4;
        range.vertexCount = 4;
        m_Device->DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration, &m_Channels);
    }

    // Copies the bytes, so a block saved here can be compared after later draws. The offset refers
    // to the ring's current buffer and means nothing once the ring has moved to another one.
    std::vector<std::uint8_t> RingBytes(std::int32_t offset, std::size_t size)
    {
        const auto* contents = static_cast<const std::uint8_t*>(m_Device->GetConstantRing().CurrentBuffer()->contents());
        return std::vector<std::uint8_t>(contents + offset, contents + offset + size);
    }

    Programs m_Programs;
    VertexDeclaration* m_Declaration = nullptr;
    ChannelAssignments m_Channels;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
};
} // namespace

TEST_F(MetalDrawTest, ASecondDrawRewritesOnlyWhatChangedInACopyOfTheFirstBlock)
{
    Constants constants;
    m_Device->SetProjectionMatrix(Matrix4x4f());
    Bind(constants.parameters, constants.Values(1.0f));
    // Read after the bind and before the draw, while the ring still points at the block that this
    // draw will use.
    const std::int32_t first = m_Device->GetConstantRing().BlockStart();
    m_Shell->Device().ClearCommandLog();
    DrawQuad();
    const std::vector<std::uint8_t> firstBlock = RingBytes(first, 256);

    // Values as the shading language takes them.
    EXPECT_EQ(firstBlock[80], 1);
    // The half 1.0 is 0x3C00, stored low byte first. The bool at 80 turned 0.5 into 1, as any
    // value other than zero does.
    EXPECT_EQ(firstBlock[84], 0x00);
    EXPECT_EQ(firstBlock[85], 0x3C);
    std::int32_t integer;
    std::memcpy(&integer, firstBlock.data() + 88, 4);
    // -2.75 is cut toward zero; rounding to the nearest integer would give -3.
    EXPECT_EQ(integer, -2);

    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1, 2, 3));
    m_Device->SetWorldMatrix(moved);
    Bind(constants.parameters, constants.Values(0.0f));
    const std::int32_t second = m_Device->GetConstantRing().BlockStart();
    DrawQuad();
    std::vector<std::uint8_t> secondBlock = RingBytes(second, 256);
    EXPECT_NE(second, first);
    EXPECT_NE(std::vector<std::uint8_t>(secondBlock.begin(), secondBlock.begin() + 64),
              std::vector<std::uint8_t>(firstBlock.begin(), firstBlock.begin() + 64));
    EXPECT_NE(std::vector<std::uint8_t>(secondBlock.begin() + 64, secondBlock.begin() + 68),
              std::vector<std::uint8_t>(firstBlock.begin() + 64, firstBlock.begin() + 68));
    // All but the matrix and the red value.
    std::copy(firstBlock.begin(), firstBlock.begin() + 68, secondBlock.begin());
    // With bytes 0 to 67 made equal, the other 188 must match: the rest of the colour and the
    // scalars were carried over from the first block.
    EXPECT_EQ(secondBlock, firstBlock);

    const std::vector<std::string> log = Log();
    // The pipeline state and vertex buffer slot 1 are set once and serve both draws, while slot 5
    // is set again for each draw.
    EXPECT_EQ(CountLines(log, "render setRenderPipelineState Unlit"), 1);
    EXPECT_EQ(CountLines(log, "render drawIndexedPrimitives triangle 4 u16 offset 0"), 2);
    EXPECT_EQ(CountLines(log, "render setVertexBuffer 5 offset 0"), 2);
    EXPECT_EQ(CountLines(log, "render setVertexBuffer 1 offset 0"), 1);
    EXPECT_EQ(CountLines(log, "render setVertexBuffer 0 offset " + std::to_string(first)), 1);
    EXPECT_EQ(CountLines(log, "refused"), 0);
    // A quad counts as two primitives, so two draws make four primitives in two batches.
    EXPECT_EQ(m_Device->GetFrameStats().counters.primitives, 4u);
    EXPECT_EQ(m_Device->GetFrameStats().counters.batches, 2u);
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
}

TEST_F(MetalDrawTest, APassAPlugInEndedGetsItsStateAgainAtTheNextDraw)
{
    Constants constants;
    Bind(constants.parameters, constants.Values(1.0f));
    DrawQuad();
    // Ends the pass behind the bound state. A new Metal encoder inherits nothing from the last
    // one, so the next draw has to open a pass and set the pipeline and buffers again, although no
    // bind took place in between.
    m_Device->EndRenderPass();
    m_Shell->Device().ClearCommandLog();
    DrawQuad();
    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountLines(log, "render beginPass"), 1);
    EXPECT_EQ(CountLines(log, "render setRenderPipelineState Unlit"), 1);
    EXPECT_EQ(CountLines(log, "render setVertexBuffer 1 offset 0"), 1);
    EXPECT_EQ(CountLines(log, "refused"), 0);
}

TEST_F(MetalDrawTest, BlocksPastOneRingBufferMoveOnAndOversizedOnesDrawNothing)
{
    // A block of 300000 bytes still fits into one ring buffer. The draw makes the ring move on to
    // another buffer, where the block lies at offset 0.
    Constants big(300000);
    Bind(big.parameters, big.Values(1.0f));
    const int before = m_Device->GetConstantRing().CurrentIndex();
    DrawQuad();
    EXPECT_NE(m_Device->GetConstantRing().CurrentIndex(), before);
    EXPECT_EQ(m_Device->GetConstantRing().BlockStart(), 0);

    ConsoleRecorder console;
    Constants huge(600000);
    Bind(huge.parameters, huge.Values(1.0f));
    m_Shell->Device().ClearCommandLog();
    DrawQuad();
    // 600064 is the next multiple of 256 above 600000. The message must come once, and the draw
    // must be dropped altogether instead of running with part of its constants.
    EXPECT_EQ(console.Count("Metal: the constants of a pass take 600064 bytes, more than a ring buffer holds"), 1);
    EXPECT_EQ(CountLines(Log(), "drawIndexedPrimitives"), 0);
}

namespace
{
// Frames after each of which the GPU has finished all but the last "behind"
// (at least 1: the frame just handed over) when the next frame starts.
void RunFrames(GfxDeviceMetal& device, MTLDevice& gpu, int frames, int behind,
               const std::function<void()>& inFrame = {})
{
    for (int i = 0; i < frames; ++i)
    {
        device.BeginFrame();
        if (inFrame)
            inFrame();
        // Leaves one frame fewer than asked for, because PresentFrame hands over one more: with
        // behind at 3, two stay pending here and three are pending when the next frame starts.
        // With behind at 0 the loop would never end.
        while (gpu.PendingCommandBuffers() > behind - 1)
            gpu.AdvanceGpu(1);
        // Waits until the completion handlers have run, so the device knows which buffers are free
        // before it goes on.
        gpu.WaitForCompletionHandlers();
        device.PresentFrame();
    }
}
} // namespace

// The ring checks its free places every 60 frames; each block below is one
// such window.
TEST_F(MetalDeviceTest, TheRingGrowsOnlyWhenTheGpuIsFourFramesBehindAndShrinksWhenBuffersStayFree)
{
    MTLDevice& gpu = m_Shell->Device();
    // On the manual timeline the GPU moves on through AdvanceGpu, which lets RunFrames fix how far
    // it lags.
    gpu.SetManualTimeline(true);
    ConstantBufferRingMetal& ring = m_Device->GetConstantRing();
    // The ring needs one place more than there are unfinished frames: 3 behind fit into 4 places,
    // 4 behind need 5, and 10 behind need 11.
    RunFrames(*m_Device, gpu, 10, 3);
    EXPECT_EQ(ring.Count(), 4);
    RunFrames(*m_Device, gpu, 10, 4);
    EXPECT_EQ(ring.Count(), 5);
    // These frames complete the first window of 60. Two places are free now, but fewer were free
    // earlier in the same window, so nothing is removed yet.
    RunFrames(*m_Device, gpu, 40, 3);
    EXPECT_EQ(ring.Count(), 5);
    // Two free at every frame end: one place goes.
    RunFrames(*m_Device, gpu, 60, 3);
    EXPECT_EQ(ring.Count(), 4);
    // Grown to eleven; then ten free: three go; then one free: none.
    RunFrames(*m_Device, gpu, 60, 10);
    EXPECT_EQ(ring.Count(), 11);
    RunFrames(*m_Device, gpu, 60, 1);
    EXPECT_EQ(ring.Count(), 8);
    RunFrames(*m_Device, gpu, 60, 7);
    EXPECT_EQ(ring.Count(), 8);
    gpu.SetManualTimeline(false);
}

TEST_F(MetalDeviceTest, DynamicBuffersRotateFourSlotsAndCopyOnlyWhatTheGpuStillReads)
{
    MTLDevice& gpu = m_Shell->Device();
    gpu.SetManualTimeline(true);
    GfxBuffer* gfxBuffer = m_Device->CreateVertexBuffer();
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    m_Device->UpdateBuffer(gfxBuffer, 2, 0, 64, nullptr, 0);
    std::vector<MTLBuffer*> written;
    // Stamps byte 16 of the buffer with the number of the write, then binds the buffer in the open
    // pass so that the frame's commands really use it. Without that bind no slot would count as in
    // flight. The ASSERT leaves only the lambda, not the test.
    auto write = [&] {
        auto* bytes = static_cast<std::uint8_t*>(m_Device->BeginBufferWrite(gfxBuffer, 16, 16));
        ASSERT_NE(bytes, nullptr);
        bytes[0] = std::uint8_t(written.size());
        m_Device->EndBufferWrite(gfxBuffer, 16);
        written.push_back(buffer->Current());
        // What a draw does with it.
        m_Device->EnsureRenderPass();
        m_Device->GetRenderEncoder()->setVertexBuffer(buffer->Current(), 0, 1);
    };
    // In time: the four slots in turn, the fifth write in the first slot's buffer.
    RunFrames(*m_Device, gpu, 5, 3, write);
    EXPECT_EQ(std::set<MTLBuffer*>(written.begin(), written.begin() + 4).size(), 4u);
    // With three frames unfinished, the first frame is done by the time of the fifth, so its
    // buffer can be written again without a copy.
    EXPECT_EQ(written[4], written[0]);
    // Two writes in one frame share a slot.
    m_Device->BeginFrame();
    write();
    write();
    EXPECT_EQ(written[5], written[6]);
    m_Device->PresentFrame();
    EXPECT_TRUE(gpu.ValidationErrors().empty());

    // Five frames unfinished: the slot in flight is copied, its bytes kept.
    written.clear();
    RunFrames(*m_Device, gpu, 5, 5, write);
    // With five frames allowed to lag, none of the first four has finished at the fifth write. The
    // slot's turn has come but its buffer is still being read, so the write must go to another
    // buffer.
    EXPECT_NE(written[4], written[0]);
    // The list was cleared, so the fifth write carries the stamp 4, at the offset of 16 where the
    // write began.
    EXPECT_EQ(static_cast<const std::uint8_t*>(written[4]->contents())[16], 4);
    EXPECT_TRUE(gpu.ValidationErrors().empty());
    gpu.SetManualTimeline(false);

    // A same-size update keeps the slots no command buffer still uses.
    m_Device->UpdateBuffer(gfxBuffer, 1, 0, 64, nullptr, 0);
    MTLBuffer* kept = buffer->Current();
    const std::uint8_t bytes[64] = {9};
    m_Device->UpdateBuffer(gfxBuffer, 1, 0, 64, bytes, 0);
    EXPECT_EQ(buffer->Current(), kept);
    EXPECT_EQ(static_cast<const std::uint8_t*>(kept->contents())[0], 9);
    // 60 + 8 = 68 runs past the 64 bytes of the buffer, so the write is refused with null.
    EXPECT_EQ(m_Device->BeginBufferWrite(gfxBuffer, 60, 8), nullptr);
    m_Device->DeleteBuffer(gfxBuffer);
}

TEST_F(MetalDrawTest, AClearInAnOpenPassIsAQuadThatWritesOnlyWhatItClearsAndRestoresThePass)
{
    RenderSurfaceBase* color = Color(8, 8);
    RenderSurfaceBase* depth = Depth(8, 8);
    SetRenderTargets(*m_Device, 1, &color, depth, 0, -1, 0, 0);
    Constants constants;
    Bind(constants.parameters, constants.Values(1.0f));
    DrawQuad();
    const std::vector<std::uint8_t> before = RingBytes(m_Device->GetConstantRing().BlockStart(), 256);
    m_Shell->Device().ClearCommandLog();

    const float red[4] = {1, 0, 0, 1};
    // The colour is passed without its flag, so it must not reach the target; the checks below
    // look at how the quad's state ensures that.
    m_Device->Clear(kGfxClearDepth | kGfxClearStencil, red, 0.25f, 5);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(CountLines(log, "beginPass"), 0);
    EXPECT_EQ(CountLines(log, "render setRenderPipelineState Hidden/InternalClearMetal"), 1);
    EXPECT_EQ(CountLines(log, "render setStencilReferenceValue 5"), 1);
    EXPECT_EQ(CountLines(log, "render drawIndexedPrimitives triangle 6"), 1);
    EXPECT_EQ(CountLines(log, "refused"), 0);
    // The encoder still holds the state of the clear quad here. The earlier programs are bound
    // again in the device, but their pipeline reaches the encoder with the next draw.
    MTLRenderCommandEncoder* encoder = m_Device->GetRenderEncoder();
    const MTLRenderPipelineColorAttachmentDescriptor& target =
        encoder->CurrentPipelineState()->descriptor().colorAttachments[0];
    EXPECT_TRUE(target.blendingEnabled);
    // A write mask of 0 keeps the colour as it was while the quad still covers the target.
    EXPECT_EQ(target.writeMask, 0u);
    const MTLDepthStencilDescriptor& state = encoder->CurrentDepthStencilState()->descriptor();
    EXPECT_TRUE(state.depthWriteEnabled);
    // The quad must pass at any stored depth, or it would leave pixels uncleared. Replace then
    // writes the reference value of 5 set above.
    EXPECT_EQ(state.depthCompareFunction, MTLCompareFunction::Always);
    EXPECT_EQ(state.frontFaceStencil.depthStencilPassOperation, MTLStencilOperation::Replace);

    // The pass's programs are bound again with the constants they had.
    EXPECT_TRUE(m_Device->IsShaderStageActive(1));
    EXPECT_EQ(RingBytes(m_Device->GetConstantRing().BlockStart(), 256), before);
    DrawQuad();
    // The log was cleared before the clear, so this one setting of the Unlit pipeline belongs to
    // the draw just made.
    EXPECT_EQ(CountLines(Log(), "render setRenderPipelineState Unlit"), 1);
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
}

namespace
{
// A program pair that draws the colour of its fragment constants.
const char* const kColorProgramSource = R"(#include <metal_stdlib>
using namespace metal;
struct VGlobals { float4x4 glstate_matrix_mvp; };
struct FGlobals { float4 _Color; };
struct Inputs { float4 position [[attribute(0)]]; };
vertex float4 mainVertex(Inputs input [[stage_in]], constant VGlobals& g [[buffer(0)]])
{
    return g.glstate_matrix_mvp * input.position;
}
fragment half4 mainFragment(constant FGlobals& g [[buffer(0)]]) { return half4(g._Color); }
)";

// The pixel at (x, y), rows from the bottom, of the current target.
std::vector<int> PixelAt(GfxDeviceMetal& device, int x, int y, int width, int height)
{
    Image image(width, height, TextureFormat::RGBA32);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, width, height, 0, 0));
    const std::uint8_t* pixel = image.GetRowPtr(y) + x * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Reads the texture's storage directly as 4-byte floats and does not wait for the GPU, so the
// tests do a readback first. At width 8, the pixel (3, 3) is element 27, at byte 108.
float DepthAt(RenderSurfaceBase* depth, int x, int y)
{
    MTLTexture* texture = TextureOf(depth);
    float value;
    std::memcpy(&value, texture->Storage(0, 0).data() + (std::size_t(y) * texture->width() + std::size_t(x)) * 4, 4);
    return value;
}

int StencilAt(RenderSurfaceBase* depth, int x, int y)
{
    // Stencil values lie in the surface's second texture, one byte per pixel, apart from the
    // depth.
    MTLTexture* stencil = AsMetal(depth)->secondTexture;
    return stencil->Storage(0, 0)[std::size_t(y) * stencil->width() + std::size_t(x)];
}
} // namespace

// The clear quad honours the depth and stencil asked for, as a clear by load
// actions does, and the programs it displaced draw with their own constants.
TEST_F(MetalDrawTest, QuadClearsReadBackWhatTheyClearAndTheRestoredProgramDrawsItsOwnColour)
{
    RenderSurfaceBase* color = Color(8, 8);
    RenderSurfaceBase* depth = Depth(8, 8);
    SetRenderTargets(*m_Device, 1, &color, depth, 0, -1, 0, 0);
    Programs programs = Compile(m_Shell->Device(), kColorProgramSource);
    GpuProgramParameters vertexParameters, fragmentParameters;
    InitBuiltinParamNames();
    vertexParameters.AddConstantBuffer("VGlobals", 64);
    vertexParameters.AddValueParam("glstate_matrix_mvp", 0, 0, kShaderParamFloat, 4, 4, 0, 0, nullptr);
    vertexParameters.MakeReady();
    fragmentParameters.AddConstantBuffer("FGlobals", 16);
    fragmentParameters.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    fragmentParameters.MakeReady();
    // The vertex stage has just the matrix that the device supplies, so its stream holds end marks
    // and a texture count of zero but no values.
    ValueStream vertexValues;
    vertexValues.Word(kPreparedListEnd);
    vertexValues.Word(kPreparedListEnd);
    vertexValues.Word(0);
    vertexValues.Word(kPreparedValuesEnd);
    ValueStream fragmentValues;
    fragmentValues.Word(kPreparedListEnd);
    fragmentValues.Value(0, {1.0f, 0.0f, 0.0f, 1.0f});
    fragmentValues.Word(kPreparedListEnd);
    fragmentValues.Word(0);
    fragmentValues.Word(kPreparedValuesEnd);
    GpuProgramSet set;
    set.programs[1] = programs.vertex.get();
    set.programs[2] = programs.fragment.get();
    GpuProgramParameterRecords records;
    records.parameters[1] = &vertexParameters;
    records.parameters[2] = &fragmentParameters;
    GpuProgramPreparedValues prepared;
    prepared.values[1] = vertexValues.data();
    prepared.values[2] = fragmentValues.data();
    GfxDepthState always;
    always.depthFunc = 8;
    // The quads must leave the depth alone, so that whatever DepthAt finds was written by a clear.
    always.depthWrite = 0;
    m_Device->SetDepthState(m_Device->CreateDepthState(always));
    Matrix4x4f ortho;
    // Maps 0 to 1 in x and y onto the whole target, so the unit quad covers each of the 8 by 8
    // pixels.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    m_Device->SetProjectionMatrix(ortho);
    m_Device->SetViewMatrix(Matrix4x4f());
    m_Device->SetWorldMatrix(Matrix4x4f());
    auto draw = [&] {
        m_Device->SetShadersThreadable(set, &records, &prepared);
        DrawQuad();
    };

    // Depth only: the colour stays, the depth is the one asked for.
    draw();
    const float blue[4] = {0, 0, 1, 1};
    m_Device->Clear(kGfxClearDepth, blue, 0.25f, 0);
    EXPECT_EQ(PixelAt(*m_Device, 3, 3, 8, 8), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_NEAR(DepthAt(depth, 3, 3), 0.25f, 1e-5f);

    // Stencil 5 gives 5, in an open pass.
    draw();
    m_Device->Clear(kGfxClearStencil, blue, 1.0f, 5);
    // The result is not needed. The readback gets the recorded pass carried out before StencilAt
    // looks at the storage.
    PixelAt(*m_Device, 0, 0, 8, 8);
    EXPECT_EQ(StencilAt(depth, 0, 0), 5);
    EXPECT_EQ(StencilAt(depth, 7, 7), 5);
    // The stencil clear was given a depth of 1.0 without the depth flag, so the 0.25 from the
    // earlier clear must still be there.
    EXPECT_NEAR(DepthAt(depth, 3, 3), 0.25f, 1e-5f);

    // A colour clear in the pass, then the displaced programs draw again
    // without being bound anew: red from their carried constants.
    draw();
    m_Device->Clear(kGfxClearColor, blue, 1.0f, 0);
    EXPECT_EQ(PixelAt(*m_Device, 3, 3, 8, 8), (std::vector<int>{0, 0, 255, 255}));
    draw();
    m_Device->Clear(kGfxClearColor, blue, 1.0f, 0);
    DrawQuad();
    // Had the constants of the clear quad stayed bound, this draw would have come out blue again.
    EXPECT_EQ(PixelAt(*m_Device, 3, 3, 8, 8), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_TRUE(m_Shell->Device().ValidationErrors().empty());
}
