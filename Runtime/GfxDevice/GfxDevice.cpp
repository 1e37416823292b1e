/*
 * Implements the base graphics device: matrix and built-in shader parameter tracking, id counters,
 * helper buffers made on demand, and empty fallbacks for buffers, drawing and skinning. The
 * device's state lives in a GfxDeviceState that the constructor creates and the destructor takes
 * down. View and projection setters write into the built-in parameters and mark what changed, and
 * GetWorldViewMatrix multiplies again only when a mark asks for it. Helper buffers are made and
 * deleted through virtual calls, so DestroyBaseResources has to run while the derived device still
 * exists.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace
{
// Process-wide id counters: the texture ids start after the ten that the
// built-in textures of older data assumed; 0 always means none.
constexpr std::uint32_t kFirstTextureIDCounter = 10;
std::atomic<std::uint32_t> s_TextureIDCounter{kFirstTextureIDCounter};
std::atomic<std::uint32_t> s_ComputeBufferIDCounter{0};

void LogError(const char* message)
{
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}

// r = a x b, column-major.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            // Element (row, column) sits at column * 4 + row, so a row of a is read in steps of 4:
            // r[12] is a[0]*b[12] + a[4]*b[13] + a[8]*b[14] + a[12]*b[15].
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    return r;
}

// The inverse of an affine view matrix: the 3x3 by cofactors, the translation
// through it; all zero when the squared determinant is below 1e-25.
Matrix4x4f InvertAffineView(const Matrix4x4f& m)
{
    auto at = [&m](int row, int column) { return m[column * 4 + row]; };
    // These three cofactors serve twice: with the top row they give the determinant, and scaled
    // they form the first column of the inverse.
    const float c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    const float c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
    const float c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    const float determinant = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    Matrix4x4f r;
    // Squaring drops the sign, so a mirrored view with a negative determinant is still inverted;
    // the limit is a determinant of about 3e-13 in size.
    if (determinant * determinant < 1e-25f)
    {
        for (int i = 0; i < 16; ++i)
            r[i] = 0.0f;
        return r;
    }
    const float inv = 1.0f / determinant;
    float i3[3][3];
    i3[0][0] = c00 * inv;
    i3[1][0] = c01 * inv;
    i3[2][0] = c02 * inv;
    i3[0][1] = (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) * inv;
    i3[1][1] = (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) * inv;
    i3[2][1] = (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) * inv;
    i3[0][2] = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * inv;
    i3[1][2] = (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) * inv;
    i3[2][2] = (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) * inv;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            r[column * 4 + row] = i3[row][column];
        // The old translation goes through the inverted 3x3 and is negated: a view that only moves
        // by (2, 0, 0) gives r[12] = -2.
        r[12 + row] = -(i3[row][0] * at(0, 3) + i3[row][1] * at(1, 3) + i3[row][2] * at(2, 3));
        r[row * 4 + 3] = 0.0f;
    }
    r[15] = 1.0f;
    return r;
}

// The depth and y conventions are taken from the real device when one exists, so a different
// device object computes the same matrix as the real one; otherwise self answers.
GfxDevice& DeviceForProjection(GfxDevice& self)
{
    GfxDevice* real = GetRealGfxDevice();
    return real != nullptr ? *real : self;
}
} // namespace

BuiltinShaderParams::BuiltinShaderParams()
{
    std::memset(vectors, 0, sizeof(vectors));
    // A light slot that nothing has been written to holds a non-zero vector, with x = 1.
    for (int i = 0; i < kBuiltinVectorLightPositionCount; ++i)
        vectors[kBuiltinVectorLightPosition0 + i][0] = 1.0f;
    for (Matrix4x4f& matrix : matrices)
        for (int i = 0; i < 16; ++i)
            matrix[i] = 0.0f;
}

// Ids given out before this call are given out again after it, so nothing that still holds an old
// id may be in use.
void ResetGfxDeviceIdCountersForTesting()
{
    s_TextureIDCounter.store(kFirstTextureIDCounter);
    s_ComputeBufferIDCounter.store(0);
}

GfxDevice::GfxDevice()
{
    void* memory = LabelledAlloc(sizeof(GfxDeviceState), alignof(GfxDeviceState), kMemGfxDevice, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    // Placement new in labelled memory means the destructor must call ~GfxDeviceState itself and
    // then free the block under the same label.
    m_State = new (memory) GfxDeviceState();
    m_State->immediate.Initialize();
}

GfxDevice::~GfxDevice()
{
    // The device's own buffers are gone by now: only let running jobs finish.
    for (GeometryJobSlot& slot : m_State->geometryJobs.slots)
        SyncFence(slot.fence);
    // Null after ReleaseDynamicVBO or when no buffer was made, which delete ignores.
    delete m_State->dynamicVBO;
    m_State->~GfxDeviceState();
    LabelledFree(m_State, kMemGfxDevice);
}

GfxDeviceStats& GfxDevice::GetFrameStats()
{
    return m_State->stats;
}

const GfxDeviceStats& GfxDevice::GetSavedStats() const
{
    return m_State->savedStats;
}

// Object lifetime and state.

void GfxDevice::InvalidateState()
{
    m_State->userFrontFaceFlip = false;
    m_State->forceCullMode = -1;
    m_State->immediate.ResetCurrentVertex();
}

void GfxDevice::BeforePluginRender()
{
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

int GfxDevice::GetDeviceLevel() const
{
    return 0;
}

void GfxDevice::SetActiveTier(int tier)
{
    // The tier is kept in the shared caps rather than in this device's state, so every reader of
    // the caps sees the change.
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetDeviceStateWord(std::uint32_t word)
{
    m_State->deviceStateWord = word;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // This test is more than a shortcut: the code below negates matrix elements in place, so a
    // repeated call with the same value would undo the flip.
    if (m_State->invertProjectionMatrix == enable)
        return;
    m_State->invertProjectionMatrix = enable;
    m_State->builtins.vectors[kBuiltinVectorProjectionParams][0] = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_State->builtins.matrices[kBuiltinMatrixProjection];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    UpdateViewProjectionMatrix();
}

void GfxDevice::BlendBarrier()
{
}

void GfxDevice::SetStencilRefBits(std::uint32_t bits)
{
    m_State->stencilRefBits = bits;
}

// Matrices.

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    // Bit 2 of the type carries the flip: type 4 turns it on, type 3 leaves it off.
    SetFrontFaceFlip(((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State->worldMatrix = matrix;
    m_State->transformChanges |= kWorldChanged;
}

// Setting the view also resets the world matrix to identity, so the view has to be set first: a
// world matrix set before it is lost.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State->transformChanges |= kWorldChanged | kViewChanged;
    m_State->builtins.matrices[kBuiltinMatrixView] = matrix;
    m_State->builtins.matrices[kBuiltinMatrixInverseView] = InvertAffineView(matrix);
    m_State->worldMatrix.SetIdentity();
    UpdateViewProjectionMatrix();
}

// Keeps the caller's matrix as given and derives the device's form in the built-in parameters. The
// view-projection product is not refreshed here; SetViewMatrix, SetInvertProjectionMatrix or a
// direct UpdateViewProjectionMatrix does that.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State->projectionMatrix = matrix;
    Matrix4x4f& device = m_State->builtins.matrices[kBuiltinMatrixProjection];
    device = matrix;
    DeviceForProjection(*this).CalculateDeviceProjectionMatrix(
        device, GetGraphicsCaps().usesMinusOneToOneClipDepth, m_State->invertProjectionMatrix);
    m_State->transformChanges |= kProjectionChanged;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    BuiltinShaderParams& b = m_State->builtins;
    // With column vectors the right-hand factor applies first, so the view must stand on the right
    // of the projection.
    b.matrices[kBuiltinMatrixViewProjection] = Multiply(b.matrices[kBuiltinMatrixProjection], b.matrices[kBuiltinMatrixView]);
}

// The projection mark stays set, since this product does not contain the projection. The returned
// reference is to the cached matrix, whose contents change with the next recomputation.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if ((m_State->transformChanges & (kWorldChanged | kViewChanged)) != 0)
    {
        m_State->worldViewMatrix = Multiply(m_State->builtins.matrices[kBuiltinMatrixView], m_State->worldMatrix);
        m_State->transformChanges &= ~(kWorldChanged | kViewChanged);
    }
    return m_State->worldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_State->worldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_State->builtins.matrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_State->projectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_State->builtins.matrices[kBuiltinMatrixProjection];
}

// Works in place on the caller's matrix. When usesClipDepth is set, invertY has no effect either,
// because the return comes before the flip.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesClipDepth, bool invertY) const
{
    // Clip space that already spans -w..w in depth needs no change.
    if (usesClipDepth)
        return;
    if (invertY)
        for (int column = 0; column < 4; ++column)
            matrix[column * 4 + 1] = -matrix[column * 4 + 1];
    // Depth becomes half of z plus half of w, which maps -w..w to 0..w: z = -w gives 0 and z = w
    // gives w.
    for (int column = 0; column < 4; ++column)
        matrix[column * 4 + 2] = 0.5f * matrix[column * 4 + 2] + 0.5f * matrix[column * 4 + 3];
}

// Shaders.

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    // The base has no sharing of its own, so a device that overrides only the copying variant
    // handles both calls.
    SetShaderPropertiesCopied(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const void* data, std::uint32_t dataSize,
                                        CreateGpuProgramOutput& output)
{
    return CreateGpuProgramOfType(programType, data, dataSize, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxThreadableDevice::SetShadersMainThread(const GpuProgramSet&, const GpuProgramParameterRecords*)
{
    LogError("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// Buffers and drawing.

// Devices without a constant-buffer cache make their buffers when a program
// first uses them.
void GfxDevice::CreateConstantBuffer(int, int, const void*)
{
}

void GfxDevice::UpdateConstantBuffer(std::uint32_t, std::uint32_t, const void*)
{
}

GfxBuffer* GfxDevice::CreateIndexBuffer()
{
    return nullptr;
}

GfxBuffer* GfxDevice::CreateVertexBuffer()
{
    // GetDefaultVertexStream passes this null on to its caller and tries again at the next
    // request.
    return nullptr;
}

void GfxDevice::UpdateBuffer(GfxBuffer*, int, int, std::uint32_t, const void*, std::uint32_t)
{
}

void* GfxDevice::BeginBufferWrite(GfxBuffer*, std::uint32_t, std::uint32_t)
{
    // Null tells ScheduleGeometryJobs that nothing was mapped, so no EndBufferWrite follows for
    // the range.
    return nullptr;
}

void GfxDevice::EndBufferWrite(GfxBuffer*, std::uint32_t)
{
}

void GfxDevice::DeleteBuffer(GfxBuffer*)
{
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelLayout&)
{
    return nullptr;
}

void GfxDevice::DrawBuffers(GfxBuffer*, const GfxVertexStream*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                            const ChannelAssignments*)
{
}

void GfxDevice::WaitForPendingJobs()
{
    // All fences are synced before the list is emptied; clearing it first would drop them with
    // jobs still running.
    for (JobFence& fence : m_State->pendingJobFences)
        SyncFence(fence);
    m_State->pendingJobFences.clear();
}

void GfxDevice::CountSetPassCall()
{
    ++m_State->stats.counters.setPassCalls;
}

void GfxDevice::ReleaseSharedMeshData(const ThreadSharedObject* meshData)
{
    if (meshData != nullptr)
        meshData->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(const ThreadSharedObject* textureData)
{
    if (textureData != nullptr)
        textureData->Release(kMemTexture);
}

void GfxDevice::ReleaseAsyncCommandArg(const ThreadSharedObject* argument)
{
    if (argument != nullptr)
        argument->Release(kMemTempJobAlloc);
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*)
{
}

void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int)
{
}

void GfxDevice::SkinOnGPU(const GPUSkinningInfo&, GPUSkinPoseBuffer*)
{
}

// Ids.

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add gives the old value, so adding 1 makes the first id 11. Being atomic, the counter
    // gives concurrent callers different ids.
    return s_TextureIDCounter.fetch_add(1) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1) + 1;
}

// The non-virtual helpers.

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    // DynamicVBO's constructor looks at the thread it runs on, so it matters which thread asks
    // first. When CreateDynamicVBO returns null, the next call tries again.
    if (m_State->dynamicVBO == nullptr)
        m_State->dynamicVBO = CreateDynamicVBO();
    return m_State->dynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO()
{
    delete m_State->dynamicVBO;
    // With the pointer null, GetDynamicVBO can make a new buffer and the destructor has nothing
    // left to delete.
    m_State->dynamicVBO = nullptr;
}

// Gives a buffer in which every element holds the same default value. It grows on demand and does
// not shrink; growing refills the same buffer object, so a pointer from an earlier call stays
// usable until DestroyBaseResources. Kinds other than 0 and 1 get null.
GfxBuffer* GfxDevice::GetDefaultVertexStream(int kind, int vertexCount)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    // A count of zero or below still asks for one element.
    const std::uint32_t needed = std::uint32_t(std::max(vertexCount, 1));
    GfxBuffer*& buffer = m_State->defaultStreams[kind];
    std::uint32_t& elements = m_State->defaultStreamElements[kind];
    if (buffer != nullptr && elements >= needed)
        return buffer;
    if (buffer == nullptr)
    {
        buffer = CreateVertexBuffer();
        if (buffer == nullptr)
            return nullptr;
    }
    // Sizes double so that slowly rising counts do not refill the buffer each time: 100 vertices
    // make 128 elements, and a later request for 120 returns early.
    std::uint32_t grown = 1;
    while (grown < needed)
        grown *= 2;
    // Kind 0 is opaque white in every colour layout; kind 1 holds the bytes
    // 00 00 FF 00 FF 00 00 00, the default normal and tangent.
    const std::uint32_t pattern[2][2] = {{0xFFFFFFFFu, 0u}, {0x00FF0000u, 0x000000FFu}};
    dynamic_array<std::uint32_t> words(std::size_t(grown) * 2, 0u, kMemTempAlloc);
    for (std::uint32_t i = 0; i < grown; ++i)
    {
        words[i * 2] = pattern[kind][0];
        words[i * 2 + 1] = pattern[kind][1];
    }
    UpdateBuffer(buffer, 0, 0, grown * kDefaultVertexStreamStride, words.data(), 0);
    // Recorded only after the fill, so the count describes what the buffer holds.
    elements = grown;
    return buffer;
}

// Every pointer is set to null after its release, so a second call finds nothing to delete and
// GetDefaultVertexStream can start afresh.
void GfxDevice::DestroyBaseResources()
{
    for (GfxBuffer** buffer : {&m_State->immediate.vertexBuffer, &m_State->immediate.quadIndexBuffer})
    {
        if (*buffer != nullptr)
            DeleteBuffer(*buffer);
        *buffer = nullptr;
    }
    for (int kind = 0; kind < 2; ++kind)
    {
        if (m_State->defaultStreams[kind] != nullptr)
            DeleteBuffer(m_State->defaultStreams[kind]);
        m_State->defaultStreams[kind] = nullptr;
        m_State->defaultStreamElements[kind] = 0;
    }
    for (RenderSurfaceBase** surface : {&m_State->backBufferColor, &m_State->backBufferDepth})
    {
        if (*surface != nullptr)
            DeallocRenderSurface(*surface);
        *surface = nullptr;
    }
}

// The flags are independent bits, taken in the order 4, 2, 1: a value of 5 reloads the textures
// and then releases the render textures, while 2 only logs an error.
void GfxDevice::ReloadDeviceResources(std::uint32_t flags)
{
    const GfxDeviceTextureHooks& hooks = GetGfxDeviceTextureHooks();
    if ((flags & 4) != 0 && hooks.reloadAllTextures != nullptr)
        hooks.reloadAllTextures();
    if ((flags & 2) != 0)
        LogError("Cannot reload shaders on this platform");
    if ((flags & 1) != 0)
    {
        // The active render texture is unset first, so that none is still active when they are all
        // released.
        if (hooks.setNoActiveRenderTexture != nullptr)
            hooks.setNoActiveRenderTexture();
        if (hooks.releaseAllRenderTextures != nullptr)
            hooks.releaseAllRenderTextures();
    }
}

// Puts the buffer at the head of the list for its kind. The links are stored in the buffer itself,
// so it can be in one list at a time, and linking it twice would corrupt the chain.
void DeviceBufferList::Link(GfxDevice& device, GfxBuffer* buffer)
{
    GfxBuffer*& head = device.GetState().liveBuffers[int(buffer->kind)];
    buffer->previous = nullptr;
    buffer->next = head;
    if (head != nullptr)
        head->previous = buffer;
    head = buffer;
}

void DeviceBufferList::Unlink(GfxDevice& device, GfxBuffer* buffer)
{
    // The kind picks the list, so it must not have changed since Link.
    GfxBuffer*& head = device.GetState().liveBuffers[int(buffer->kind)];
    if (buffer->previous != nullptr)
        buffer->previous->next = buffer->next;
    else if (head == buffer)
        head = buffer->next;
    if (buffer->next != nullptr)
        buffer->next->previous = buffer->previous;
    // With its links cleared, a buffer that is unlinked again is neither the head nor has
    // neighbours, and the list stays as it is.
    buffer->previous = nullptr;
    buffer->next = nullptr;
}
