/*
 * Divides the work between one wrapper per GL buffer object, a manager that tracks frames and
 * reuse, and two kinds of owner that hold wrappers between acquire and release. Owners may
 * exchange their buffer at any write, so a GL name or DataBufferGLES pointer taken from them holds
 * only until the next one. They keep a reference to the manager and return buffers to it in their
 * destructors, so the manager must outlive them.
 */
#pragma once
// Buffer objects of the OpenGL ES device. Every GL buffer comes from the
// pool, which recycles buffers by usage and size and never hands out one the
// GPU may still read: exchanging a busy buffer for a pooled one is how the
// device avoids waiting for the GPU. Owned by the context's thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DispatchTableGLES.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class BufferManagerGLES;

// Sizes both the usage table and the array of pools, so a new usage needs a row in that table.
constexpr int kDataBufferUsageCount = 11;

class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& manager, int size, int usage, bool zeroFill);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void AllocateStorage(int size, const void* data);
    void EnsureStorage(int size);
    void Upload(int offset, int length, const void* data);
    void* Map(int offset, int length, GLbitfield access);
    void Flush(int offset, int length);
    void Unmap();
    void CopyTo(DataBufferGLES& destination, int sourceOffset, int destinationOffset, int length);
    void ClearToZero();
    void MarkUsed();
    bool IsInUse() const;
    void Release();

    GLuint GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetUsageHint() const { return m_Hint; }
    bool HasStorage() const { return m_HasStorage; }
    // The frame of the last MarkUsed. The initial 0 reads as not in use, because the completed
    // frame is never below it.
    std::uint32_t lastUseFrame = 0;

private:
    void EnsureName();

    BufferManagerGLES& m_Manager;
    GLuint m_Name = 0;
    // The requested size while m_HasStorage is false, and the allocated size afterwards.
    int m_Size = 0;
    int m_Usage = 0;
    GLenum m_Hint = GL_DYNAMIC_DRAW;
    bool m_HasStorage = false;
};

class BufferManagerGLES
{
public:
    explicit BufferManagerGLES(DispatchTableGLES& api);
    ~BufferManagerGLES();
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    DataBufferGLES* AcquireBuffer(int size, int usage, bool zeroFill = false);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    void DropAll();

    bool IsInUse(std::uint32_t lastUseFrame) const
    {
        // Busy means used in a frame that has begun but is not known to be finished. With current
        // frame 7 and completed frame 4, stamps 5 to 7 are busy and 4 or lower is free.
        return m_CurrentFrame >= lastUseFrame && m_CompletedFrame < lastUseFrame;
    }
    DispatchTableGLES& Api() const { return m_Api; }
    std::uint32_t CurrentFrame() const { return m_CurrentFrame; }
    std::uint32_t CompletedFrame() const { return m_CompletedFrame; }
    std::size_t PendingCount() const { return m_Pending.size(); }
    std::size_t PooledCount(int usage) const { return m_Pools[usage].size(); }

private:
    bool HasSyncObjects() const;
    void Prune();

    DispatchTableGLES& m_Api;
    // The lead over m_CompletedFrame is the delay kept where frames are only counted, so the two
    // starting values belong together.
    std::uint32_t m_CurrentFrame = 4;
    std::uint32_t m_CompletedFrame = 0;
    // Keyed by buffer size, as a multimap because several buffers can share one. The pools and
    // m_Pending own what they hold.
    std::multimap<int, DataBufferGLES*> m_Pools[kDataBufferUsageCount];
    std::vector<DataBufferGLES*> m_Pending;
    // Each fence with the frame it ends, oldest first.
    std::vector<std::pair<GLsync, std::uint32_t>> m_Fences;
};

struct IndexBufferUsageMapperGLES
{
    // Usages 0, 1 and 2 become 4, 5 and 6; anything higher is treated as dynamic and gives 5.
    static int Map(int engineUsage) { return engineUsage < 3 ? engineUsage + 4 : 5; }
};

struct VertexBufferUsageMapperGLES
{
    // Usages 0 to 3 are kept as they are, and higher ones become 1, the dynamic row.
    static int Map(int engineUsage) { return engineUsage < 4 ? engineUsage : 1; }
};

// The device's index or vertex buffer.
template <class UsageMapper>
class DrawBufferGLES : public GfxBuffer
{
public:
    DrawBufferGLES(BufferManagerGLES& manager, GfxBufferKind bufferKind);
    ~DrawBufferGLES();
    DrawBufferGLES(const DrawBufferGLES&) = delete;
    DrawBufferGLES& operator=(const DrawBufferGLES&) = delete;

    void Update(int engineUsage, int elementDescription, int byteSize, const void* data);
    // Length 0 means up to the end. Null for static and GPU-written buffers
    // when buffers can be mapped.
    void* BeginWrite(int offset, int length);
    void EndWrite(int bytesWritten);
    void EnsureDataBuffer(int byteSize);

    DataBufferGLES* GetDataBuffer() const { return m_Data; }
    int elementDescription = 0;

private:
    BufferManagerGLES& m_Manager;
    DataBufferGLES* m_Data = nullptr;
    int m_DataUsage = UsageMapper::Map(0);
    // Used only where buffers cannot be mapped; it holds the bytes between BeginWrite and
    // EndWrite.
    std::vector<std::uint8_t> m_Staging;
    bool m_Mapped = false;
    // Kept from BeginWrite because EndWrite is told only the number of bytes.
    int m_WriteOffset = 0;
};

using IndexBufferGLES = DrawBufferGLES<IndexBufferUsageMapperGLES>;
using VertexBufferGLES = DrawBufferGLES<VertexBufferUsageMapperGLES>;

class ConstantBufferSetGLES
{
public:
    struct Entry
    {
        // The current values. The GL buffer is a copy that may lag behind until UploadDirty, which
        // is why it can be exchanged freely.
        std::vector<std::uint8_t> bytes;
        DataBufferGLES* buffer = nullptr;
        // Negative means unbound: UploadDirty does not bind such an entry and MarkUsed does not
        // stamp it.
        std::int16_t bindIndex = -1;
        // Starts true so that the first UploadDirty fills the buffer even if no value was ever
        // set.
        bool dirty = true;
    };

    explicit ConstantBufferSetGLES(BufferManagerGLES& manager) : m_Manager(manager) {}
    ~ConstantBufferSetGLES() { Clear(); }
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    // The whole property id and the size: two buffers whose ids differ only
    // above the low 16 bits are distinct.
    static std::uint64_t Key(int id, int size) { return std::uint32_t(id) | (std::uint64_t(std::uint32_t(size)) << 32); }

    void Register(std::uint64_t key, int size, const void* data);
    int FindAndBind(std::uint64_t key, int bindIndex);
    void Update(int entry, int offset, const void* data, int length);
    void UploadDirty();
    void MarkUsed();
    void ResetBindings();
    void Clear();
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

private:
    BufferManagerGLES& m_Manager;
    std::vector<Entry> m_Entries;
    // Parallel to m_Entries, so a search runs over the keys alone.
    std::vector<std::uint64_t> m_Keys;
};
