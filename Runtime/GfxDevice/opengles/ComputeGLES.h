#pragma once
// Compute buffers, random-write targets and the memory barriers between
// shader writes and later reads on the OpenGL ES device. Every resource
// carries the serial of its last shader write; a read owes a barrier of its
// kind only when that serial is newer than the kind's last barrier, and the
// owed kinds are issued in one glMemoryBarrier per draw or dispatch. Owned
// by the device; run on the thread owning the GL context.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

#include <cstdint>
#include <map>

class TexturesGLES;
struct TextureGLES;

// Barrier kinds (bits in the translation tables).
enum BarrierKindGLES
{
    kBarrierKindVertexAttrib = 0,
    kBarrierKindElementArray,
    kBarrierKindUniform,
    kBarrierKindTextureFetch,
    kBarrierKindImageAccess,
    kBarrierKindCommand,
    kBarrierKindPixelBuffer,
    kBarrierKindTextureUpdate,
    kBarrierKindBufferUpdate,
    kBarrierKindFramebuffer,
    kBarrierKindTransformFeedback,
    kBarrierKindAtomicCounter,
    kBarrierKindShaderStorage,
    kBarrierKindCount
};

constexpr std::uint32_t kDrawBarrierMask = 15407;
constexpr std::uint32_t kIndirectDrawBarrierMask = 15471;
constexpr std::uint32_t kDispatchBarrierMask = 14380;

struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    DataBufferGLES* counter = nullptr;  // append and counter buffers
    std::uint32_t count = 0, stride = 0, flags = 0;
    std::uint64_t writeSerial = 0;
    int counterBinding = -1, counterOffset = -1;
    int counterSlot = -1;  // in the shared counter buffer
    std::uint64_t counterCopySerial = 0;
};

// Where a program reads a buffer's counter: atomic-counter binding and byte
// offset, negative when it reads none.
struct CounterBindingGLES
{
    int binding = -1;
    int offset = -1;
};

constexpr std::uint32_t kComputeBufferIndirectArguments = 1u << 8;
constexpr int kRandomWriteSlotCount = 8;
constexpr int kSharedCounterSlots = 256;

class ComputeGLES
{
public:
    ComputeGLES(DispatchTableGLES& api, BufferManagerGLES& buffers, TexturesGLES& textures)
        : m_Api(api), m_Buffers(buffers), m_Textures(textures)
    {
    }
    ~ComputeGLES();
    ComputeGLES(const ComputeGLES&) = delete;
    ComputeGLES& operator=(const ComputeGLES&) = delete;

    // Barriers.
    void ImmediateBarrier(int kind, std::uint64_t writeSerial);
    void IssuePendingBarriers();
    void AddPendingIfNewer(int kind, std::uint64_t writeSerial);
    void SetKindMask(std::uint32_t mask) { m_KindMask = mask; }
    std::uint32_t PendingBits() const { return m_Pending; }
    std::uint64_t BarrierCounter() const { return m_Counter; }

    // Compute buffers.
    void CreateBuffer(ComputeBufferID id, std::uint32_t count, std::uint32_t stride, std::uint32_t flags);
    void DestroyBuffer(ComputeBufferID id);
    void SetData(ComputeBufferID id, const void* data, std::uint32_t size);
    void GetData(ComputeBufferID id, void* destination, std::uint32_t size);
    void SetCounter(ComputeBufferID id, std::uint32_t value);
    void CopyCount(ComputeBufferID source, ComputeBufferID destination, std::uint32_t offset);
    ComputeBufferGLES* Find(ComputeBufferID id);
    // A storage binding below 0 binds no storage; a counter binding or
    // offset below 0 binds no counter.
    void BindBuffer(ComputeBufferID id, int storageBinding, int counterBinding, int counterOffset, bool markRead,
                    bool written);
    void BindImage(int unit, TextureID texture);
    // The texture's record, with the texture-fetch barrier owed when a shader
    // wrote it since the last one; none for an unknown id.
    TextureGLES* FetchTexture(TextureID texture);

    // Random-write targets.
    void SetRandomWriteTexture(int index, TextureID texture);
    void SetRandomWriteBuffer(int index, ComputeBufferID buffer);
    void ClearRandomWrites();
    bool HasRandomWrites() const { return m_HighestRandomWrite != -1; }
    // Before a draw: images and written buffers at their slots (a buffer
    // slot below the count takes the counter the program declares for it),
    // then the barriers they and earlier reads owe.
    void BindRandomWritesForDraw(const CounterBindingGLES* counters, int count);

    // Compute constant buffers.
    ComputeBufferID CreateConstantBuffer(ComputeBufferID id, std::uint32_t size);
    void DestroyConstantBuffer(ComputeBufferID id);
    // Uploads the bytes when dirty, into a fresh buffer while the GPU still
    // reads the old one, and binds it as a uniform buffer.
    void UpdateConstantBuffer(ComputeBufferID id, int binding, bool dirty, const void* data, std::uint32_t size);

private:
    void EnsureSharedCounters();
    void ReleaseSlot(ComputeBufferGLES& buffer);

    DispatchTableGLES& m_Api;
    BufferManagerGLES& m_Buffers;
    TexturesGLES& m_Textures;
    std::uint64_t m_LastBarrier[kBarrierKindCount] = {};
    std::uint64_t m_Counter = 0;
    std::uint32_t m_Pending = 0;
    std::uint32_t m_KindMask = kDrawBarrierMask;
    std::map<ComputeBufferID, ComputeBufferGLES*> m_ComputeBuffers;
    std::map<ComputeBufferID, DataBufferGLES*> m_ConstantBuffers;
    DataBufferGLES* m_SharedCounters = nullptr;
    ComputeBufferGLES* m_SlotOwners[kSharedCounterSlots] = {};
    TextureID m_RandomWriteTextures[kRandomWriteSlotCount] = {};
    ComputeBufferID m_RandomWriteBuffers[kRandomWriteSlotCount] = {};
    int m_HighestRandomWrite = -1;
};
