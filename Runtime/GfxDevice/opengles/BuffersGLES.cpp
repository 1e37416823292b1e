/*
 * Gets data into GL buffers and decides when a buffer may be reused. A DataBufferGLES puts off
 * creating its GL name and storage until something needs them. Released buffers go to a pool by
 * usage, or wait in a pending list while the frame that last used them is unfinished. AdvanceFrame
 * moves completion forward, and without it no busy buffer would become free. The busy test rests
 * on the stamp set by MarkUsed, so whoever draws from a buffer has to mark it.
 */
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
struct UsageRow
{
    GLenum hint;
    int uploadTarget;
};

// Indexed by data usage, so the order is fixed by the usage mappers: rows 0 to 3 serve vertex
// buffers and 4 to 6 index buffers. Constant buffers ask for row 8.
constexpr UsageRow kUsages[kDataBufferUsageCount] = {
    {GL_STATIC_DRAW, kGLBufferArray},         {GL_DYNAMIC_DRAW, kGLBufferArray},
    {GL_STREAM_DRAW, kGLBufferArray},         {GL_STATIC_COPY, kGLBufferCopyWrite},
    {GL_STATIC_DRAW, kGLBufferElementArray},  {GL_DYNAMIC_DRAW, kGLBufferElementArray},
    {GL_STREAM_DRAW, kGLBufferElementArray},  {GL_STATIC_DRAW, kGLBufferCopyWrite},
    {GL_DYNAMIC_DRAW, kGLBufferCopyWrite},    {GL_DYNAMIC_DRAW, kGLBufferCopyWrite},
    {GL_DYNAMIC_DRAW, kGLBufferCopyWrite},
};

int UploadTargetOf(int usage)
{
    // An unknown usage still gets a valid target, so a buffer that the constructor complained
    // about can be filled all the same.
    return usage >= 0 && usage < kDataBufferUsageCount ? kUsages[usage].uploadTarget : kGLBufferCopyWrite;
}
}  // namespace

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, int usage, bool zeroFill)
    : m_Manager(manager), m_Size(size), m_Usage(usage)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
        ConsolePrint("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
    else
        m_Hint = kUsages[usage].hint;
    // Without zeroFill no GL call is made here. The size is then only a promise, which Upload or
    // EnsureStorage turns into storage later.
    if (zeroFill)
    {
        AllocateStorage(size, nullptr);
        ClearToZero();
    }
}

DataBufferGLES::~DataBufferGLES() { m_Manager.Api().DeleteBufferObject(m_Name); }

void DataBufferGLES::EnsureName()
{
    if (m_Name == 0)
        m_Manager.Api().api.glGenBuffers(1, &m_Name);
}

void DataBufferGLES::AllocateStorage(int size, const void* data)
{
    EnsureName();
    // Specifies the storage anew, so earlier contents are lost. It also changes m_Size, so it must
    // not run on a pooled buffer, which is filed under its old size.
    m_Manager.Api().BufferData(m_Name, UploadTargetOf(m_Usage), size, data, m_Hint);
    m_Size = size;
    m_HasStorage = true;
}

void DataBufferGLES::EnsureStorage(int size)
{
    if (!m_HasStorage || m_Size < size)
        AllocateStorage(size, nullptr);
}

void DataBufferGLES::Upload(int offset, int length, const void* data)
{
    if (!m_HasStorage)
    {
        // A first upload that covers the whole buffer allocates and fills it in one call. A
        // partial one allocates first and may enlarge the buffer: size 256 with offset 200 and
        // length 100 allocates 300 bytes.
        if (offset == 0 && length == m_Size)
        {
            AllocateStorage(m_Size, data);
            return;
        }
        AllocateStorage(std::max(m_Size, offset + length), nullptr);
    }
    // Once storage exists it does not grow here, so offset plus length must lie within m_Size.
    m_Manager.Api().BufferSubData(m_Name, UploadTargetOf(m_Usage), offset, length, data);
}

void* DataBufferGLES::Map(int offset, int length, GLbitfield access)
{
    // Makes the name but no storage. The caller runs EnsureStorage first, as BeginWrite does,
    // because GL cannot map a range that was never allocated.
    EnsureName();
    return m_Manager.Api().MapBufferRange(m_Name, UploadTargetOf(m_Usage), offset, length, access);
}

void DataBufferGLES::Flush(int offset, int length)
{
    m_Manager.Api().FlushMappedBufferRange(m_Name, UploadTargetOf(m_Usage), offset, length);
}

void DataBufferGLES::Unmap() { m_Manager.Api().UnmapBuffer(m_Name, UploadTargetOf(m_Usage)); }

void DataBufferGLES::CopyTo(DataBufferGLES& destination, int sourceOffset, int destinationOffset, int length)
{
    m_Manager.Api().CopyBufferSubData(m_Name, destination.m_Name, sourceOffset, destinationOffset, length);
}

void DataBufferGLES::ClearToZero()
{
    EnsureName();
    m_Manager.Api().ClearBuffer(m_Name, UploadTargetOf(m_Usage), m_Size);
}

void DataBufferGLES::MarkUsed() { lastUseFrame = m_Manager.CurrentFrame(); }

bool DataBufferGLES::IsInUse() const { return m_Manager.IsInUse(lastUseFrame); }

void DataBufferGLES::Release() { m_Manager.ReleaseBuffer(this); }

BufferManagerGLES::BufferManagerGLES(DispatchTableGLES& api) : m_Api(api) {}

BufferManagerGLES::~BufferManagerGLES() { DropAll(); }

DataBufferGLES* BufferManagerGLES::AcquireBuffer(int size, int usage, bool zeroFill)
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        auto& pool = m_Pools[usage];
        // Finds the smallest pooled buffer that is large enough. A request for 1000 bytes takes
        // one of 1000 to 1499 bytes; at 1500 a new buffer is made instead.
        auto it = pool.lower_bound(size);
        // A pooled buffer is worth taking only while it wastes less than half.
        if (it != pool.end() && it->first < size * 3 / 2)
        {
            DataBufferGLES* buffer = it->second;
            // Leaves the pool before it is handed out, so no second caller can get it. Its old
            // contents remain unless zeroFill is set.
            pool.erase(it);
            if (zeroFill)
                buffer->ClearToZero();
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, zeroFill);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    // Null is accepted, so owners can release a buffer they never acquired. In the other cases the
    // caller gives up ownership and must drop its pointer.
    if (!buffer)
        return;
    if (buffer->GetUsage() < 0 || buffer->GetUsage() >= kDataBufferUsageCount)
    {
        // No pool takes a buffer of an unknown usage.
        delete buffer;
        return;
    }
    if (buffer->IsInUse())
    {
        // The GPU may still read it, so it waits here until AdvanceFrame finds its last frame
        // completed.
        m_Pending.push_back(buffer);
        return;
    }
    m_Pools[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
}

bool BufferManagerGLES::HasSyncObjects() const
{
    const int level = m_Api.Caps().gles.level;
    return level >= 2 && level != 5;
}

void BufferManagerGLES::AdvanceFrame()
{
    GLESEntryPoints& gl = m_Api.api;
    if (HasSyncObjects())
    {
        std::size_t signalled = 0;
        for (; signalled < m_Fences.size(); ++signalled)
        {
            // The timeout of 0 makes this a query that does not wait. Fences are stored oldest
            // first, so the first unsignalled one ends the search.
            if (gl.glClientWaitSync(m_Fences[signalled].first, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = m_Fences[signalled].second;
            gl.glDeleteSync(m_Fences[signalled].first);
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + std::ptrdiff_t(signalled));
        // The fence follows the commands issued so far and is stored with the frame number before
        // the increment below, so its signal completes exactly that frame.
        m_Fences.emplace_back(gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame);
    }
    else
    {
        // Without fences, completion is assumed to trail by a fixed distance. From the starting
        // values 4 and 0, a buffer used in frame 4 becomes free after four advances.
        ++m_CompletedFrame;
    }
    ++m_CurrentFrame;
    for (std::size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        m_Pools[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
        // The last element fills the gap and i stays where it is, so the moved buffer is tested
        // next. The order of pending buffers does not matter.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }
    if (m_CurrentFrame % 10 == 0)
        Prune();
}

void BufferManagerGLES::Prune()
{
    for (auto& pool : m_Pools)
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Big buffers are given back to the driver sooner.
            const double weight = std::min(double(buffer->GetSize()) * 0.00016666666, 50.0);
            // Taken in double because the difference of two unsigned frame numbers could wrap.
            const double age = double(m_CurrentFrame) - double(buffer->lastUseFrame);
            // A buffer of 1000000 bytes has the full weight of 50 and can go at age 9, while one
            // of 600 bytes weighs about 0.1 and stays until 59. Pruning runs on every tenth frame,
            // so the actual age may be higher.
            if (age + weight >= 59.0 && !IsInUse(buffer->lastUseFrame))
            {
                delete buffer;
                it = pool.erase(it);
            }
            else
            {
                ++it;
            }
        }
}

void BufferManagerGLES::DropAll()
{
    for (auto& pool : m_Pools)
    {
        for (auto& entry : pool)
            delete entry.second;
        pool.clear();
    }
    // Pending buffers are deleted without the busy test. Buffers still held by draw buffers or
    // constant sets are in neither list and are not touched.
    for (DataBufferGLES* buffer : m_Pending)
        delete buffer;
    m_Pending.clear();
}

template <class UsageMapper>
DrawBufferGLES<UsageMapper>::DrawBufferGLES(BufferManagerGLES& manager, GfxBufferKind bufferKind)
    : m_Manager(manager)
{
    kind = bufferKind;
}

template <class UsageMapper>
DrawBufferGLES<UsageMapper>::~DrawBufferGLES()
{
    m_Manager.ReleaseBuffer(m_Data);
}

template <class UsageMapper>
void DrawBufferGLES<UsageMapper>::EnsureDataBuffer(int byteSize)
{
    // A busy or too small buffer is exchanged and its contents are not carried over, so the caller
    // has to write again whatever it needs.
    if (m_Data && (m_Data->GetSize() < byteSize || m_Data->IsInUse()))
    {
        m_Manager.ReleaseBuffer(m_Data);
        m_Data = nullptr;
    }
    if (!m_Data)
        m_Data = m_Manager.AcquireBuffer(byteSize, m_DataUsage);
    // Storage is made at once for this usage, without waiting for an upload.
    if (m_DataUsage == 3)
        m_Data->EnsureStorage(byteSize);
}

template <class UsageMapper>
void DrawBufferGLES<UsageMapper>::Update(int engineUsage, int description, int byteSize, const void* data)
{
    elementDescription = description;
    if (engineUsage != usage)
    {
        // The data usage selects the pool, so a changed usage means giving the old buffer back to
        // its own pool and taking one from another.
        usage = engineUsage;
        m_DataUsage = UsageMapper::Map(engineUsage);
        m_Manager.ReleaseBuffer(m_Data);
        m_Data = nullptr;
    }
    size = std::uint32_t(byteSize);
    EnsureDataBuffer(byteSize);
    if (data)
        m_Data->Upload(0, byteSize, data);
}

template <class UsageMapper>
void* DrawBufferGLES<UsageMapper>::BeginWrite(int offset, int length)
{
    // With size 1000 and offset 400, a length of 0 becomes 600.
    if (length == 0)
        length = int(size) - offset;
    m_WriteOffset = offset;
    if (m_Manager.Api().Caps().gles.hasMapBufferRange)
    {
        GLbitfield access = 0;
        if (usage == 1)
        {
            // Unsynchronized mapping makes GL skip its wait, which is correct only because a busy
            // buffer has just been exchanged. The old contents are discarded, so each write must
            // supply everything the draws will read.
            EnsureDataBuffer(offset + length);
            access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT |
                     GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else if (usage == 2)
        {
            // A write at offset 0 asks for the full size, so that later writes at higher offsets
            // fit into the same buffer. Nothing is invalidated in this mode, which keeps the
            // earlier ranges.
            if (offset == 0)
                EnsureDataBuffer(int(size));
            EnsureDataBuffer(offset + length);
            access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
        {
            return nullptr;
        }
        m_Data->EnsureStorage(offset + length);
        void* mapped = m_Data->Map(offset, length, access);
        // Tells EndWrite which path was taken. A failed map leaves it false and returns null.
        m_Mapped = mapped != nullptr;
        return mapped;
    }
    // The staging array covers the whole written range, even past the size.
    m_Staging.resize(std::max<std::size_t>(size, std::size_t(offset) + std::size_t(length)));
    return m_Staging.data() + offset;
}

template <class UsageMapper>
void DrawBufferGLES<UsageMapper>::EndWrite(int bytesWritten)
{
    if (m_Mapped)
    {
        // The flush offset counts from the start of the mapped range and not of the buffer, hence
        // 0 even when the write began further in.
        m_Data->Flush(0, bytesWritten);
        m_Data->Unmap();
        m_Mapped = false;
        return;
    }
    if (m_Staging.empty())
        return;
    EnsureDataBuffer(m_WriteOffset + bytesWritten);
    m_Data->Upload(m_WriteOffset, bytesWritten, m_Staging.data() + m_WriteOffset);
    // A static buffer is rarely written again, so its staging memory is given back; the swap does
    // this where clear would keep the capacity. Other usages keep the array for the next write.
    if (usage == 0)
        std::vector<std::uint8_t>().swap(m_Staging);
}

// The template bodies exist only in this file, so each mapper in use needs its instantiation here
// or the link fails.
template class DrawBufferGLES<IndexBufferUsageMapperGLES>;
template class DrawBufferGLES<VertexBufferUsageMapperGLES>;

void ConstantBufferSetGLES::Register(std::uint64_t key, int size, const void* data)
{
    auto it = std::find(m_Keys.begin(), m_Keys.end(), key);
    if (it != m_Keys.end())
    {
        // A known key keeps its entry, index and buffer, and only the values are replaced. The
        // data must cover the size given at the first registration.
        Entry& entry = m_Entries[std::size_t(it - m_Keys.begin())];
        if (data)
        {
            std::memcpy(entry.bytes.data(), data, entry.bytes.size());
            entry.dirty = true;
        }
        return;
    }
    Entry entry;
    entry.bytes.assign(std::size_t(size), 0);
    if (data)
        std::memcpy(entry.bytes.data(), data, std::size_t(size));
    entry.buffer = m_Manager.AcquireBuffer(size, 8);
    // Entries and keys grow together, so a key's position is also its entry's index. Indices stay
    // valid until Clear, as nothing is removed singly.
    m_Entries.push_back(std::move(entry));
    m_Keys.push_back(key);
}

int ConstantBufferSetGLES::FindAndBind(std::uint64_t key, int bindIndex)
{
    auto it = std::find(m_Keys.begin(), m_Keys.end(), key);
    if (it == m_Keys.end())
        return -1;
    const int index = int(it - m_Keys.begin());
    // A negative bind index only looks the entry up and leaves its binding alone.
    if (bindIndex >= 0)
        m_Entries[std::size_t(index)].bindIndex = std::int16_t(bindIndex);
    return index;
}

void ConstantBufferSetGLES::Update(int index, int offset, const void* data, int length)
{
    Entry& entry = m_Entries[std::size_t(index)];
    std::uint8_t* target = entry.bytes.data() + offset;
    // Equal values leave the entry clean and save an upload. Index and range are not checked, so
    // both must fit the registered entry.
    if (std::memcmp(target, data, std::size_t(length)) == 0)
        return;
    std::memcpy(target, data, std::size_t(length));
    entry.dirty = true;
}

void ConstantBufferSetGLES::UploadDirty()
{
    DispatchTableGLES& api = m_Manager.Api();
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
        {
            // A buffer marked in the current frame counts as busy too, so changing values between
            // two draws gives the second its own buffer and leaves the first draw's values intact.
            if (entry.buffer->IsInUse())
            {
                const int size = entry.buffer->GetSize();
                m_Manager.ReleaseBuffer(entry.buffer);
                entry.buffer = m_Manager.AcquireBuffer(size, 8);
            }
            // The whole block is sent even for a small change, because an exchanged buffer holds
            // none of the earlier values.
            entry.buffer->Upload(0, int(entry.bytes.size()), entry.bytes.data());
            entry.dirty = false;
        }
        // Bound after the upload, since an exchange changes the GL name. Clean entries are bound
        // as well.
        if (entry.bindIndex >= 0)
            api.BindUniformBufferBase(entry.bindIndex, entry.buffer->GetName());
    }
}

void ConstantBufferSetGLES::MarkUsed()
{
    // Belongs after UploadDirty: marking first would make each dirty buffer look busy and force an
    // exchange.
    for (Entry& entry : m_Entries)
        if (entry.bindIndex >= 0)
            entry.buffer->MarkUsed();
}

void ConstantBufferSetGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.bindIndex = -1;
}

void ConstantBufferSetGLES::Clear()
{
    for (Entry& entry : m_Entries)
        m_Manager.ReleaseBuffer(entry.buffer);
    m_Entries.clear();
    m_Keys.clear();
}
