#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Tests/Support/FakeGLES.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace
{
bool Quiet(int, const char*, va_list) { return false; }

struct BufferFixture
{
    GraphicsCaps caps;
    DispatchTableGLES table{caps};
    FakeGLES fake{table};
    BufferManagerGLES manager{table};
    int nextSync = 1;
    bool signalled = false;

    explicit BufferFixture(int major = 3)
    {
        SetTypicalAnswersGLES(fake, major, 0, major == 3 ? "OpenGL ES 3.0 Test" : "OpenGL ES 2.0 Test");
        ConsoleHook previous = GetConsoleHook();
        SetConsoleHook(&Quiet);
        int level = major == 3 ? 2 : 1;
        caps.gles.level = level;
        DetectCaps(table, caps, level);
        SetConsoleHook(previous);
        table.BuildTranslationTables();
        table.ResetState(GLContextOwnerGLES{});
        fake.SetHandler("glFenceSync", [this](const std::vector<double>&) { return double(nextSync++); });
        fake.SetHandler("glClientWaitSync",
                        [this](const std::vector<double>&) { return signalled ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED; });
        fake.ClearCalls();
    }
};
}  // namespace

TEST(BufferManagerGLES, APooledBufferIsReusedOnlyWhileItWastesLessThanHalf)
{
    BufferFixture f;
    DataBufferGLES* big = f.manager.AcquireBuffer(1500, 1);
    DataBufferGLES* fitting = f.manager.AcquireBuffer(1499, 1);
    f.manager.ReleaseBuffer(big);
    DataBufferGLES* fresh = f.manager.AcquireBuffer(1000, 1);
    EXPECT_NE(big, fresh);
    f.manager.ReleaseBuffer(fitting);
    EXPECT_EQ(fitting, f.manager.AcquireBuffer(1000, 1));
    f.manager.ReleaseBuffer(fresh);
    f.manager.ReleaseBuffer(fitting);
}

TEST(BufferManagerGLES, ABusyBufferWaitsForALaterFence)
{
    BufferFixture f;
    DataBufferGLES* buffer = f.manager.AcquireBuffer(64, 1);
    buffer->MarkUsed();
    f.manager.ReleaseBuffer(buffer);
    EXPECT_EQ(1u, f.manager.PendingCount());
    f.manager.AdvanceFrame();  // fences this frame; nothing signalled yet
    f.manager.AdvanceFrame();
    EXPECT_EQ(1u, f.manager.PendingCount());
    f.signalled = true;
    f.manager.AdvanceFrame();
    EXPECT_EQ(0u, f.manager.PendingCount());
    EXPECT_EQ(1u, f.manager.PooledCount(1));
    EXPECT_EQ(2, f.fake.Count("glDeleteSync"));
}

TEST(BufferManagerGLES, WithoutSyncObjectsABufferIsBusyForFourFrames)
{
    BufferFixture f(2);
    DataBufferGLES* buffer = f.manager.AcquireBuffer(64, 1);
    buffer->MarkUsed();
    f.manager.ReleaseBuffer(buffer);
    for (int frame = 0; frame < 3; ++frame)
        f.manager.AdvanceFrame();
    EXPECT_EQ(1u, f.manager.PendingCount());
    f.manager.AdvanceFrame();
    EXPECT_EQ(0u, f.manager.PendingCount());
    EXPECT_EQ(0, f.fake.Count("glFenceSync"));
}

TEST(BufferManagerGLES, UnusedPooledBuffersArePrunedBigOnesSooner)
{
    BufferFixture f(2);
    f.manager.ReleaseBuffer(f.manager.AcquireBuffer(300000, 0));
    f.manager.ReleaseBuffer(f.manager.AcquireBuffer(100, 1));
    for (int frame = 0; frame < 6; ++frame)  // to frame 10
        f.manager.AdvanceFrame();
    EXPECT_EQ(0u, f.manager.PooledCount(0));
    EXPECT_EQ(1u, f.manager.PooledCount(1));
}

TEST(DrawBufferGLES, AStreamWriteAtOffsetZeroOnABusyBufferLandsInAnotherBuffer)
{
    BufferFixture f;
    ASSERT_TRUE(f.caps.gles.hasMapBufferRange);
    static std::uint8_t mapped[256];
    f.fake.SetHandler("glMapBufferRange", [](const std::vector<double>&) { return double(std::uintptr_t(mapped)); });
    VertexBufferGLES buffer(f.manager, GfxBufferKind::Vertex);
    const std::vector<std::uint8_t> data(256, 7);
    buffer.Update(2, 0, 256, data.data());
    const GLuint first = buffer.GetDataBuffer()->GetName();
    buffer.GetDataBuffer()->MarkUsed();

    EXPECT_EQ(mapped, buffer.BeginWrite(0, 64));
    buffer.EndWrite(64);
    EXPECT_NE(first, buffer.GetDataBuffer()->GetName());
    const auto maps = f.fake.CallsTo("glMapBufferRange");
    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(double(GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT), maps[0].args[3]);
    EXPECT_EQ(1, f.fake.Count("glFlushMappedBufferRange"));

    IndexBufferGLES indices(f.manager, GfxBufferKind::Index);
    indices.Update(0, 0, 16, data.data());
    EXPECT_EQ(nullptr, indices.BeginWrite(0, 0));  // static buffers are only updated whole
    EXPECT_EQ(4, indices.GetDataBuffer()->GetUsage());
}

TEST(DrawBufferGLES, AStagedWritePastTheEndIsKeptWhole)
{
    BufferFixture f(2);
    f.caps.gles.hasMapBufferRange = false;
    VertexBufferGLES buffer(f.manager, GfxBufferKind::Vertex);
    buffer.Update(1, 0, 16, nullptr);
    auto* p = static_cast<std::uint8_t*>(buffer.BeginWrite(8, 32));
    ASSERT_NE(nullptr, p);
    std::memset(p, 0xAB, 32);
    std::vector<std::uint8_t> uploaded;
    f.fake.SetHandler("glBufferSubData", [&](const std::vector<double>& args) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(std::uintptr_t(args[3]));
        uploaded.assign(src, src + std::size_t(args[2]));
        return 0.0;
    });
    buffer.EndWrite(32);
    EXPECT_EQ(std::vector<std::uint8_t>(32, 0xAB), uploaded);
    EXPECT_GE(buffer.GetDataBuffer()->GetSize(), 40);
}

TEST(ConstantBufferSetGLES, ARegistrationWithoutDataUploadsZerosAndEqualBytesStayClean)
{
    BufferFixture f;
    ConstantBufferSetGLES set(f.manager);
    const std::uint64_t key = ConstantBufferSetGLES::Key(3, 16);
    set.Register(key, 16, nullptr);
    std::vector<std::uint8_t> uploaded;
    f.fake.SetHandler("glBufferData", [&](const std::vector<double>& args) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(std::uintptr_t(args[2]));
        uploaded.assign(src, src + std::size_t(args[1]));
        return 0.0;
    });
    EXPECT_EQ(0, set.FindAndBind(key, 2));
    EXPECT_EQ(-1, set.FindAndBind(ConstantBufferSetGLES::Key(4, 16), 1));
    set.UploadDirty();
    EXPECT_EQ(std::vector<std::uint8_t>(16, 0), uploaded);
    EXPECT_EQ(1, f.fake.Count("glBindBufferBase"));

    const float zero = 0.0f, one = 1.0f;
    set.Update(0, 4, &zero, 4);
    EXPECT_FALSE(set.GetEntry(0).dirty);
    set.Update(0, 4, &one, 4);
    EXPECT_TRUE(set.GetEntry(0).dirty);

    // Drawn from this frame: the next upload goes to a fresh buffer.
    set.MarkUsed();
    const GLuint before = set.GetEntry(0).buffer->GetName();
    set.UploadDirty();
    EXPECT_NE(before, set.GetEntry(0).buffer->GetName());
}

TEST(ConstantBufferSetGLES, IdsThatDifferAboveTheLow16BitsAreDistinctBuffers)
{
    BufferFixture f;
    ConstantBufferSetGLES set(f.manager);
    set.Register(ConstantBufferSetGLES::Key(5, 16), 16, nullptr);
    EXPECT_EQ(-1, set.FindAndBind(ConstantBufferSetGLES::Key(5 + 0x10000, 16), 0));
    set.Register(ConstantBufferSetGLES::Key(5 + 0x10000, 16), 16, nullptr);
    EXPECT_EQ(1, set.FindAndBind(ConstantBufferSetGLES::Key(5 + 0x10000, 16), 0));
    EXPECT_EQ(0, set.FindAndBind(ConstantBufferSetGLES::Key(5, 16), 1));
}

// Where each kind of buffer is uploaded: the copy-write target only where
// copy buffers exist, indices on the element-array target otherwise.
TEST(DataBufferGLES, UploadsUseATargetTheContextHasForTheBuffersKind)
{
    struct Case
    {
        const char* name;
        int major;
        bool mali;
        int usage;
        GLenum target;
    };
    const Case cases[] = {
        {"ES 3 vertex", 3, false, 0, GL_COPY_WRITE_BUFFER},
        {"ES 3 index", 3, false, 4, GL_COPY_WRITE_BUFFER},
        {"ES 3 Mali index", 3, true, 4, GL_ELEMENT_ARRAY_BUFFER},
        {"ES 3 Mali uniform", 3, true, 8, GL_COPY_WRITE_BUFFER},
        {"ES 2 vertex", 2, false, 0, GL_ARRAY_BUFFER},
        {"ES 2 index", 2, false, 4, GL_ELEMENT_ARRAY_BUFFER},
        {"ES 2 other", 2, false, 7, GL_ARRAY_BUFFER},
        {"ES 2 Mali uniform", 2, true, 8, GL_ARRAY_BUFFER},
    };
    for (const Case& c : cases)
    {
        BufferFixture f(c.major);
        f.caps.gles.isMaliGpu = c.mali;
        DataBufferGLES* buffer = f.manager.AcquireBuffer(64, c.usage);
        f.fake.ClearCalls();
        const std::vector<std::uint8_t> bytes(64, 1);
        buffer->Upload(0, 64, bytes.data());
        const std::vector<FakeGLES::Call> binds = f.fake.CallsTo("glBindBuffer");
        const std::vector<FakeGLES::Call> data = f.fake.CallsTo("glBufferData");
        ASSERT_EQ(1u, binds.size()) << c.name;
        ASSERT_EQ(1u, data.size()) << c.name;
        EXPECT_EQ(double(c.target), binds[0].args[0]) << c.name;
        EXPECT_EQ(double(c.target), data[0].args[0]) << c.name;
        f.manager.ReleaseBuffer(buffer);
    }
}

// Without buffer clearing a range is zeroed through a write mapping that
// invalidates that range only: the bytes around it are kept.
TEST(DispatchTableGLES, ClearingARangeWithoutBufferClearingMapsOnlyThatRange)
{
    BufferFixture f;
    f.caps.gles.hasClearBufferObject = false;
    std::vector<std::uint8_t> storage(64, 0xEE);
    f.fake.SetHandler("glMapBufferRange", [&](const std::vector<double>& args) {
        return double(std::uintptr_t(storage.data() + std::size_t(args[1])));
    });
    f.table.ClearBufferRange(3, kGLBufferCopyWrite, 16, 32);
    const std::vector<FakeGLES::Call> maps = f.fake.CallsTo("glMapBufferRange");
    ASSERT_EQ(1u, maps.size());
    EXPECT_EQ(double(GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT), maps[0].args[3]);
    EXPECT_EQ(1, f.fake.Count("glUnmapBuffer"));
    EXPECT_EQ(0xEE, storage[15]);
    EXPECT_EQ(0x00, storage[16]);
    EXPECT_EQ(0x00, storage[47]);
    EXPECT_EQ(0xEE, storage[48]);
}
