/*
 * Runs compute shaders on OpenGL ES and keeps shader writes visible to whatever reads them next.
 * Resources carry the serial of their last write, and each barrier kind remembers the serial at
 * which it was last issued; comparing the two decides whether a barrier is owed. Binding a
 * resource collects the owed kinds as pending bits, and the draw or dispatch that follows issues
 * them in one call, so binding has to come first. Uploads, readbacks and counter copies can't wait
 * and issue theirs at once. The device methods further down check handles and capabilities,
 * resolve program bindings and pass the work on to the buffer tracker.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/ComputeKernelBindings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Barrier kinds are small indices into m_LastBarrier; GL and m_Pending work with bits, and this
// maps one to the other.
std::uint32_t Bit(int kind) { return GLTables::MemoryBarrier(kind); }
}  // namespace

ComputeGLES::~ComputeGLES()
{
    // The map holds raw pointers that CreateBuffer allocated, so each record is deleted here once
    // its GL buffers have gone back to the pool.
    for (auto& [id, buffer] : m_ComputeBuffers)
    {
        m_Buffers.ReleaseBuffer(buffer->data);
        m_Buffers.ReleaseBuffer(buffer->counter);
        delete buffer;
    }
    for (auto& [id, buffer] : m_ConstantBuffers)
        m_Buffers.ReleaseBuffer(buffer);
    m_Buffers.ReleaseBuffer(m_SharedCounters);
}

// Issues one kind of barrier now, for work done outside a draw or dispatch. The serial moves on
// afterwards, so a later write counts as newer: with m_Counter at 5, the barrier is stamped 5 and
// a write stamped 6 owes another one. A pending bit of the same kind is dropped, since this
// barrier has covered it.
void ComputeGLES::ImmediateBarrier(int kind, std::uint64_t writeSerial)
{
    if (writeSerial <= m_LastBarrier[kind])
        return;
    m_Api.api.glMemoryBarrier(Bit(kind));
    m_LastBarrier[kind] = m_Counter++;
    m_Pending &= ~Bit(kind);
}

// The deferred counterpart of ImmediateBarrier: it notes the kind and leaves the GL call to
// IssuePendingBarriers, so many bindings can share one barrier.
void ComputeGLES::AddPendingIfNewer(int kind, std::uint64_t writeSerial)
{
    if (writeSerial > m_LastBarrier[kind])
        m_Pending |= Bit(kind);
}

void ComputeGLES::IssuePendingBarriers()
{
    // Texture records raise their own bits when fetched or updated.
    if (m_Textures.pendingBarriers & kBarrierTextureFetch)
        m_Pending |= Bit(kBarrierKindTextureFetch);
    if (m_Textures.pendingBarriers & kBarrierTextureUpdate)
        m_Pending |= Bit(kBarrierKindTextureUpdate);
    // The bits now live in m_Pending; left set here, they would ask for the same barrier again at
    // the next draw or dispatch.
    m_Textures.pendingBarriers = 0;
    // Every draw and dispatch starts a new serial, barrier or not: writes
    // stamped before it are then newer than no barrier issued after it, and
    // a buffer written once owes each kind of read one barrier only.
    const std::uint32_t issued = m_Pending & m_KindMask;
    if (issued != 0)
        m_Api.api.glMemoryBarrier(issued);
    // Just the issued kinds are stamped. A kind that the mask holds back keeps its old stamp and
    // its pending bit, so a later call whose mask includes it can still issue it.
    for (int kind = 0; kind < kBarrierKindCount; ++kind)
        if (issued & Bit(kind))
            m_LastBarrier[kind] = m_Counter;
    ++m_Counter;
    if (m_Pending == 0)
        return;
    m_Pending &= ~issued;
    m_KindMask = kDrawBarrierMask;
    // Textures get a copy of the two stamps that concern them, next to the pending bits they raise
    // themselves.
    m_Textures.lastTextureFetchBarrier = m_LastBarrier[kBarrierKindTextureFetch];
    m_Textures.lastTextureUpdateBarrier = m_LastBarrier[kBarrierKindTextureUpdate];
}

ComputeBufferGLES* ComputeGLES::Find(ComputeBufferID id)
{
    const auto found = m_ComputeBuffers.find(id);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

// Id 0 means no buffer, and an id already in the map keeps its existing record, so a repeated
// create changes nothing. A buffer gets its own 4-byte counter when either bit of the mask 6 is
// set in its flags; the other methods take a null counter to mean that the buffer has none.
void ComputeGLES::CreateBuffer(ComputeBufferID id, std::uint32_t count, std::uint32_t stride, std::uint32_t flags)
{
    if (id == 0 || Find(id) != nullptr)
        return;
    auto* buffer = new ComputeBufferGLES();
    buffer->data = m_Buffers.AcquireBuffer(int(count * stride), 9, true);
    if (flags & 6u)
        buffer->counter = m_Buffers.AcquireBuffer(4, 9, true);
    buffer->count = count;
    buffer->stride = stride;
    buffer->flags = flags;
    m_ComputeBuffers[id] = buffer;
}

void ComputeGLES::ReleaseSlot(ComputeBufferGLES& buffer)
{
    // The owner entry is cleared if it still points at this buffer, so that another buffer's claim
    // on the slot survives.
    if (buffer.counterSlot >= 0 && m_SlotOwners[buffer.counterSlot] == &buffer)
        m_SlotOwners[buffer.counterSlot] = nullptr;
    buffer.counterSlot = -1;
}

void ComputeGLES::DestroyBuffer(ComputeBufferID id)
{
    ComputeBufferGLES* buffer = Find(id);
    if (buffer == nullptr)
        return;
    m_Buffers.ReleaseBuffer(buffer->data);
    m_Buffers.ReleaseBuffer(buffer->counter);
    // Slot owners are raw pointers that BindBuffer dereferences, so the claim has to go before the
    // record is deleted.
    ReleaseSlot(*buffer);
    // Random write slots refer to buffers by id. Clearing them keeps a later buffer created under
    // the same id from being bound through an old slot.
    for (ComputeBufferID& slot : m_RandomWriteBuffers)
        if (slot == id)
            slot = 0;
    delete buffer;
    m_ComputeBuffers.erase(id);
}

void ComputeGLES::SetData(ComputeBufferID id, const void* data, std::uint32_t size)
{
    ComputeBufferGLES* buffer = Find(id);
    if (buffer == nullptr || data == nullptr)
        return;
    // Storage that is still in use or too small is swapped for another buffer, which spares
    // waiting for the GPU; the old content isn't carried over. Storage that stays needs a barrier
    // first, so that earlier shader writes land before the upload and not on top of it.
    if (buffer->data->IsInUse() || std::uint32_t(buffer->data->GetSize()) < size)
    {
        m_Buffers.ReleaseBuffer(buffer->data);
        buffer->data = m_Buffers.AcquireBuffer(int(size), 9);
    }
    else
        ImmediateBarrier(kBarrierKindBufferUpdate, buffer->writeSerial);
    buffer->data->Upload(0, int(size), data);
    // The upload is stamped as a write too, so later reads through other paths see a newer serial
    // and ask for their own barrier.
    buffer->writeSerial = m_Counter;
    AddPendingIfNewer(kBarrierKindBufferUpdate, buffer->writeSerial);
}

void ComputeGLES::GetData(ComputeBufferID id, void* destination, std::uint32_t size)
{
    ComputeBufferGLES* buffer = Find(id);
    if (buffer == nullptr || destination == nullptr)
        return;
    // Shader writes must be made visible before the buffer is mapped, or the copy could read old
    // data. The size is cut to what the buffer holds: asking for 256 bytes of a 64-byte buffer
    // copies 64. If mapping yields null, the destination stays untouched.
    ImmediateBarrier(kBarrierKindBufferUpdate, buffer->writeSerial);
    size = std::min<std::uint32_t>(size, std::uint32_t(buffer->data->GetSize()));
    if (const void* mapped = buffer->data->Map(0, int(size), GL_MAP_READ_BIT))
    {
        std::memcpy(destination, mapped, size);
        buffer->data->Unmap();
    }
}

void ComputeGLES::SetCounter(ComputeBufferID id, std::uint32_t value)
{
    ComputeBufferGLES* buffer = Find(id);
    if (buffer == nullptr || buffer->counter == nullptr)
        return;
    // The count can live in two places: the buffer's own counter and, while it holds a slot, the
    // shared buffer that shaders count in. Both are written so they agree. Slots are 4 bytes wide,
    // so slot 3 starts at byte 12.
    buffer->counter->Upload(0, 4, &value);
    if (buffer->counterSlot >= 0 && m_SharedCounters != nullptr)
        m_SharedCounters->Upload(buffer->counterSlot * 4, 4, &value);
}

// Copies the current count into another buffer, for example as an argument of an indirect draw.
// The source needs a counter binding, which BindBuffer records, and the 4 bytes must fit: a
// 16-byte destination takes offset 12 and refuses 13.
void ComputeGLES::CopyCount(ComputeBufferID sourceId, ComputeBufferID destinationId, std::uint32_t offset)
{
    ComputeBufferGLES* source = Find(sourceId);
    ComputeBufferGLES* destination = Find(destinationId);
    if (source == nullptr || destination == nullptr || source->counterBinding < 0 || m_SharedCounters == nullptr ||
        offset + 4 > std::uint32_t(destination->data->GetSize()))
        return;
    // The count may have been changed by atomic operations and is about to be read by a buffer
    // copy, and the destination may have shader writes of its own. Each call returns early if its
    // kind already covers the serial.
    ImmediateBarrier(kBarrierKindBufferUpdate, source->writeSerial);
    ImmediateBarrier(kBarrierKindAtomicCounter, source->writeSerial);
    ImmediateBarrier(kBarrierKindBufferUpdate, destination->writeSerial);
    // While a buffer holds a slot, its live count is in the shared buffer and its own counter may
    // lag behind. Without a slot, its own counter has the count.
    if (source->counterSlot >= 0)
        m_SharedCounters->CopyTo(*destination->data, source->counterSlot * 4, int(offset), 4);
    else if (source->counter != nullptr)
        source->counter->CopyTo(*destination->data, 0, int(offset), 4);
}

void ComputeGLES::EnsureSharedCounters()
{
    if (m_SharedCounters == nullptr)
        m_SharedCounters = m_Buffers.AcquireBuffer(kSharedCounterSlots * 4, 10, true);
}

// Binds a buffer for the next draw or dispatch and, if the shader uses its counter, moves the
// count into the shared counter buffer. Id 0 and unknown ids are ignored, and a negative storage
// binding skips just the storage part. Pending barriers are collected here and issued later by
// IssuePendingBarriers.
void ComputeGLES::BindBuffer(ComputeBufferID id, int storageBinding, int counterBinding, int counterOffset,
                             bool markRead, bool written)
{
    ComputeBufferGLES* buffer = id != 0 ? Find(id) : nullptr;
    if (buffer == nullptr)
        return;
    if (storageBinding >= 0)
    {
        m_Api.BindShaderStorageBufferBase(storageBinding, buffer->data->GetName());
        if (markRead)
            buffer->data->MarkUsed();
    }
    // The old serial has to be compared before the code below replaces it, since what this shader
    // must see is the previous write.
    AddPendingIfNewer(kBarrierKindShaderStorage, buffer->writeSerial);
    // An argument buffer may be read as draw or dispatch commands next. Its bit waits in m_Pending
    // until a call whose mask includes that kind.
    if (buffer->flags & kComputeBufferIndirectArguments)
        AddPendingIfNewer(kBarrierKindCommand, buffer->writeSerial);
    // The write happens after the coming IssuePendingBarriers, which stamps its barriers with
    // m_Counter and then adds one. With m_Counter at 7, the write gets 8 and those barriers get 7,
    // so the next use finds 8 > 7 and asks for a new barrier.
    if (written)
        buffer->writeSerial = m_Counter + 1;
    if (counterBinding < 0 || counterOffset < 0 || buffer->counter == nullptr)
        return;
    buffer->counterBinding = counterBinding;
    buffer->counterOffset = counterOffset;
    EnsureSharedCounters();
    // The shader's byte offset picks the slot: offset 12 is counter 3, wrapped to the number of
    // slots. Two buffers can thus want the same slot, and the one bound last gets it.
    const int slot = (counterOffset / 4) % kSharedCounterSlots;
    ComputeBufferGLES* owner = m_SlotOwners[slot];
    if (owner != nullptr && owner != buffer)
    {
        // The slot's holder keeps its count in its own counter buffer.
        ImmediateBarrier(kBarrierKindAtomicCounter, owner->writeSerial);
        m_SharedCounters->CopyTo(*owner->counter, slot * 4, 0, 4);
        ReleaseSlot(*owner);
    }
    // A buffer new to this slot brings its count along, from its previous slot if it still owns
    // that one, else from its own counter. The barrier comes first because the copy reads what
    // shaders counted. If the buffer already holds the slot, the count is in place and a deferred
    // barrier is enough.
    if (m_SlotOwners[slot] != buffer)
    {
        ImmediateBarrier(kBarrierKindAtomicCounter, buffer->writeSerial);
        if (buffer->counterSlot >= 0 && m_SlotOwners[buffer->counterSlot] == buffer)
            m_SharedCounters->CopyTo(*m_SharedCounters, buffer->counterSlot * 4, slot * 4, 4);
        else
            buffer->counter->CopyTo(*m_SharedCounters, 0, slot * 4, 4);
    }
    else
        AddPendingIfNewer(kBarrierKindAtomicCounter, buffer->writeSerial);
    buffer->counterCopySerial = m_Counter;
    // The old slot is given up after the copy above has read it and before counterSlot changes,
    // because ReleaseSlot finds the slot through that field.
    if (buffer->counterSlot != slot)
        ReleaseSlot(*buffer);
    buffer->counterSlot = slot;
    m_SlotOwners[slot] = buffer;
    m_Api.BindAtomicCounterBufferBase(counterBinding, m_SharedCounters->GetName());
}

void ComputeGLES::BindImage(int unit, TextureID texture)
{
    TextureGLES* record = m_Textures.Find(texture);
    if (record == nullptr)
        return;
    // As with buffers, the earlier write is compared first and then replaced by the serial of the
    // write to come.
    AddPendingIfNewer(kBarrierKindImageAccess, record->writeSerial);
    record->writeSerial = m_Counter + 1;
    const GLFormatRow& row = m_Api.Tables().FormatRow(record->formatRow);
    // Level 0 is bound. With any dimension other than 2, all layers are bound together, so the
    // shader can pick the layer or face itself; otherwise layer 0 alone is bound.
    const bool layered = record->dimension != 2;
    m_Api.api.glBindImageTexture(GLuint(unit), record->name, 0, layered ? GL_TRUE : GL_FALSE, 0, GL_WRITE_ONLY,
                                 row.internalFormat);
}

// Notes the barrier that sampling this texture needs and hands back its record, or null for an
// unknown id. Binding the texture is left to the caller.
TextureGLES* ComputeGLES::FetchTexture(TextureID texture)
{
    TextureGLES* record = m_Textures.Find(texture);
    if (record != nullptr)
        AddPendingIfNewer(kBarrierKindTextureFetch, record->writeSerial);
    return record;
}

void ComputeGLES::SetRandomWriteTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        ConsolePrintWarning("Random write target index out of bounds\n");
        return;
    }
    // The highest index used bounds the loops that bind and clear the slots, so unused slots
    // beyond it cost nothing.
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteTextures[index] = texture;
    // A slot holds a texture or a buffer, so setting one clears the other. The bind loop tests the
    // texture first, and a stale one would hide the buffer.
    m_RandomWriteBuffers[index] = 0;
}

void ComputeGLES::SetRandomWriteBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        ConsolePrintWarning("Random write target index out of bounds\n");
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
}

void ComputeGLES::ClearRandomWrites()
{
    for (int i = 0; i <= m_HighestRandomWrite; ++i)
    {
        m_RandomWriteTextures[i] = 0;
        m_RandomWriteBuffers[i] = 0;
    }
    // With -1 the loops run zero times until a target is set again.
    m_HighestRandomWrite = -1;
}

// The slot index serves as the image unit or the storage binding. Slots past the end of the
// counter list get a default CounterBindingGLES. Barriers are issued last because binding is what
// collects them, and they are issued even if no slot is set, for bits that other resources raised.
void ComputeGLES::BindRandomWritesForDraw(const CounterBindingGLES* counters, int count)
{
    for (int i = 0; i <= m_HighestRandomWrite; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            BindImage(i, m_RandomWriteTextures[i]);
        else if (m_RandomWriteBuffers[i] != 0)
        {
            const CounterBindingGLES counter = i < count ? counters[i] : CounterBindingGLES{};
            BindBuffer(m_RandomWriteBuffers[i], i, counter.binding, counter.offset, true, true);
        }
    }
    IssuePendingBarriers();
}

ComputeBufferID ComputeGLES::CreateConstantBuffer(ComputeBufferID id, std::uint32_t size)
{
    m_ConstantBuffers[id] = m_Buffers.AcquireBuffer(int(size), 8);
    return id;
}

void ComputeGLES::UpdateConstantBuffer(ComputeBufferID id, int binding, bool dirty, const void* data,
                                       std::uint32_t size)
{
    const auto found = m_ConstantBuffers.find(id);
    if (found == m_ConstantBuffers.end() || binding < 0)
        return;
    // This is a reference to the map's own pointer, so replacing the buffer below also updates the
    // map.
    DataBufferGLES*& buffer = found->second;
    if (dirty && data != nullptr)
    {
        // Uniform data that is still in use isn't overwritten; a second buffer of the same size
        // takes its place under the same id.
        if (buffer->IsInUse())
        {
            const int bytes = buffer->GetSize();
            m_Buffers.ReleaseBuffer(buffer);
            buffer = m_Buffers.AcquireBuffer(bytes, 8);
        }
        size = std::min<std::uint32_t>(size, std::uint32_t(buffer->GetSize()));
        buffer->EnsureStorage(buffer->GetSize());
        buffer->Upload(0, int(size), data);
    }
    // Binding happens on clean calls too, since another kernel may have used this binding point in
    // the meantime.
    m_Api.BindUniformBufferBase(binding, buffer->GetName());
}

void ComputeGLES::DestroyConstantBuffer(ComputeBufferID id)
{
    const auto found = m_ConstantBuffers.find(id);
    if (found == m_ConstantBuffers.end())
        return;
    m_Buffers.ReleaseBuffer(found->second);
    m_ConstantBuffers.erase(found);
}

namespace
{
// The opaque program handle is really a pointer to a heap-allocated GL name. A null handle gives
// 0, which the callers treat as nothing to do.
GLuint ProgramName(ComputeProgram* program) { return program != nullptr ? *reinterpret_cast<GLuint*>(program) : 0; }

bool HasCompute() { return GetGraphicsCaps().hasComputeShaders; }
}  // namespace

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const std::uint8_t* code, std::uint32_t size)
{
    if (!HasCompute() || code == nullptr)
        return nullptr;
    // The code is shader source text with an explicit size; the copy supplies the terminator that
    // c_str needs.
    const std::string source(reinterpret_cast<const char*>(code), size);
    GLuint shader = m_Api->CreateShader(5, source.c_str());
    // No cleanup is needed on this path, as CheckShader has already deleted a shader that failed.
    if (!m_Api->CheckShader(shader))
        return nullptr;
    auto& gl = m_Api->api;
    GLuint program = m_Api->CompileComputeProgramGL(shader);
    m_Api->DeleteShader(shader);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        ConsolePrintError("ERROR: Unable to link compute shader!\n");
        m_Api->DeleteProgram(program);
        return nullptr;
    }
    // The caller owns this allocation and gives it back through DestroyComputeProgram.
    return reinterpret_cast<ComputeProgram*>(new GLuint(program));
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    auto* name = reinterpret_cast<GLuint*>(program);
    // The program is unbound while its name is still valid. GL may hand a deleted name out again,
    // and the tracked state would then mistake the new program for the old one.
    if (m_DeviceState->CurrentProgram() == *name)
        m_DeviceState->BindProgram(0, false, 0);
    m_Api->DeleteProgram(*name);
    delete name;
    program = nullptr;
}

namespace
{
ComputeShaderParam ToComputeParam(const GpuProgramParameters::ValueParameter& param)
{
    ComputeShaderParam result;
    result.name = param.m_Name;
    ComputeUniformParam& uniform = result.uniform;
    uniform.location = param.m_Location;
    // Element types are 0 for float and half, 2 for unsigned int and 1 for the rest.
    // SetComputeUniform picks its GL setter by these numbers.
    uniform.elementType = param.m_ValueType == kShaderParamFloat || param.m_ValueType == kShaderParamHalf ? 0
                          : param.m_ValueType == kShaderParamUInt                                         ? 2
                                                                                                          : 1;
    uniform.rows = param.m_RowCount;
    uniform.columns = param.m_ColumnCount;
    uniform.arraySize = param.GetElementCount();
    // A matrix the program declares as an array of vectors is set as one.
    if (param.IsMatrix() && (param.m_Flags & 2) != 0)
    {
        // The element total stays the same for square matrices: two 4x4 matrices become arraySize
        // 8, columns 4, rows 1, still 32 elements, and go through the vec4 setter. Rows is reset
        // last because both lines above read it.
        uniform.arraySize *= uniform.rows;
        uniform.columns = uniform.rows;
        uniform.rows = 1;
    }
    return result;
}

const GpuProgramParameters::TextureParameter* FindTexture(const GpuProgramParameters& reflected, std::int32_t name)
{
    for (const GpuProgramParameters::TextureParameter& texture : reflected.GetTextureParams())
        if (texture.m_Name == name)
            return &texture;
    return nullptr;
}

// The storage binding of the named block, -1 when the program has none.
std::int32_t FindStorageBinding(const GpuProgramParameters& reflected, std::int32_t name)
{
    for (const GpuProgramParameters::BufferParameter& buffer : reflected.GetBufferParams())
        if (buffer.m_Location >= 0 && buffer.m_Name == name)
            return buffer.m_Location;
    return -1;
}

// An image's unit with the image flag, else a storage block's binding; false
// when the program declares neither under the name.
bool FindRandomWriteBinding(const GpuProgramParameters& reflected, std::int32_t name, std::int32_t& binding)
{
    for (const GpuProgramParameters::ImageParameter& image : reflected.GetImageParams())
        if (image.m_Name == name)
        {
            // The flag tells images from storage blocks in a single integer:
            // UpdateComputeResources takes a negative binding for an image and masks off the top
            // bit to get the unit.
            binding = std::int32_t(std::uint32_t(image.m_Unit) | kComputeImageBinding);
            return true;
        }
    binding = FindStorageBinding(reflected, name);
    return binding >= 0;
}
}  // namespace

// Fills a kernel's bindings from what the linked program declares. A full resolve rebuilds the
// kernel's lists, while updateOnly keeps the existing entries and refreshes their bindings by
// name. Constant blocks and loose uniforms are handled the same way in both modes.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelBindings& kernel,
                                                   ComputeConstantBufferList& constantBuffers,
                                                   ComputeUniformList& uniforms, bool updateOnly)
{
    const GLuint name = ProgramName(program);
    if (name == 0)
        return;
    m_DeviceState->BindProgram(name, false, 0);
    GLint groupSize[3] = {};
    m_Api->api.glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = std::uint32_t(std::max(groupSize[i], 0));
    GpuProgramParameters reflected;
    ReflectUniforms(*m_Api, name, reflected);

    // Reflection gives block i binding i.
    kernel.constantBuffers.clear();
    const auto& blocks = reflected.GetConstantBuffers();
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const GpuProgramParameters::ConstantBuffer& block = blocks[i];
        kernel.constantBuffers.push_back({block.m_Name, std::int32_t(i)});
        // The constant buffer list is passed in and may already hold blocks from earlier calls, so
        // a block whose name is known is not added twice. The kernel still records its own binding
        // for it above.
        const bool known = std::any_of(constantBuffers.buffers.begin(), constantBuffers.buffers.end(),
                                       [&](const ComputeShaderConstantBuffer& b) { return b.name == block.m_Name; });
        if (known)
            continue;
        ComputeShaderConstantBuffer& entry = constantBuffers.buffers.emplace_back();
        entry.name = block.m_Name;
        entry.byteSize = std::uint32_t(std::max(block.m_Size, 0));
        for (const GpuProgramParameters::ValueParameter& member : block.m_Params)
            entry.params.push_back(ToComputeParam(member));
    }
    for (const GpuProgramParameters::ValueParameter& param : reflected.GetValueParams())
        uniforms.uniforms.push_back(ToComputeParam(param));

    if (!updateOnly)
    {
        kernel.textures.clear();
        kernel.buffers.clear();
        kernel.randomWrites.clear();
        for (const GpuProgramParameters::TextureParameter& texture : reflected.GetTextureParams())
            kernel.textures.push_back({texture.m_Name, texture.m_Location, texture.m_Location});
        for (const GpuProgramParameters::BufferParameter& buffer : reflected.GetBufferParams())
            if (buffer.m_Location >= 0)
                kernel.buffers.push_back({buffer.m_Name, buffer.m_Location});
        for (const GpuProgramParameters::ImageParameter& image : reflected.GetImageParams())
            kernel.randomWrites.push_back(
                {image.m_Name, std::int32_t(std::uint32_t(image.m_Unit) | kComputeImageBinding)});
        return;
    }
    // A texture or buffer that the program doesn't declare keeps its entry and its old binding,
    // unlike the random write targets further down.
    for (ComputeKernelTextureBinding& entry : kernel.textures)
        if (const GpuProgramParameters::TextureParameter* texture = FindTexture(reflected, entry.name))
            entry.binding = entry.samplerBinding = texture->m_Location;
    for (ComputeKernelBinding& entry : kernel.buffers)
    {
        const std::int32_t binding = FindStorageBinding(reflected, entry.name);
        if (binding >= 0)
            entry.binding = binding;
    }
    // Targets the program no longer declares are dropped.
    std::vector<ComputeKernelBinding> kept;
    for (const ComputeKernelBinding& entry : kernel.randomWrites)
    {
        std::int32_t binding = -1;
        if (FindRandomWriteBinding(reflected, entry.name, binding))
            kept.push_back({entry.name, binding});
    }
    kernel.randomWrites = std::move(kept);
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& parameter,
                                      std::uint32_t count, const void* data)
{
    const GLuint name = ProgramName(program);
    if (name == 0 || data == nullptr)
        return;
    // The count is in bytes and each element takes 4. A float4 array of 2 expects 8 elements: 48
    // bytes make 12, which warns and uses the first 8, while 16 bytes make 4 and are refused,
    // since GL would read past the end of the data.
    const int elements = int(count / 4);
    const int expected = parameter.rows * parameter.columns * parameter.arraySize;
    if (expected < elements)
        ConsolePrintWarning("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                            "excess data is being discarded.\n",
                            elements, expected);
    else if (elements < expected)
    {
        ConsolePrintError("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not "
                          "set uniform.\n",
                          elements, expected);
        return;
    }
    auto& gl = m_Api->api;
    const GLint location = parameter.location;
    const GLsizei size = parameter.arraySize;
    const int rows = parameter.rows, columns = parameter.columns;
    // Scalars and vectors, with one row or one column, use the setters indexed by component count.
    // The glProgramUniform calls take the program name, so nothing has to be bound for them.
    if (rows <= 1 || columns <= 1)
    {
        const int components = rows * columns;
        const auto* f = static_cast<const GLfloat*>(data);
        const auto* i = static_cast<const GLint*>(data);
        const auto* u = static_cast<const GLuint*>(data);
        using FloatSetter = PFNGLPROGRAMUNIFORM1FVPROC;
        using IntSetter = PFNGLPROGRAMUNIFORM1IVPROC;
        using UintSetter = PFNGLPROGRAMUNIFORM1UIVPROC;
        const FloatSetter floats[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv,
                                       gl.glProgramUniform4fv};
        const IntSetter ints[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv,
                                   gl.glProgramUniform4iv};
        const UintSetter uints[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv,
                                     gl.glProgramUniform4uiv};
        // Both tests guard the array index below, which is the component count minus one.
        if (components < 1 || components > 4)
            return;
        if (parameter.elementType == 0)
            floats[components - 1](name, location, size, f);
        else if (parameter.elementType == 1)
            ints[components - 1](name, location, size, i);
        else if (parameter.elementType == 2)
            uints[components - 1](name, location, size, u);
        return;
    }
    // Past this point rows and columns are at least 2, so these limits keep both table indices
    // within 0 to 2. GL ES has matrix setters for floats alone.
    if (parameter.elementType != 0 || rows > 4 || columns > 4)
        return;
    using MatrixSetter = PFNGLPROGRAMUNIFORMMATRIX2FVPROC;
    // By columns, then rows: GL's matCxR has C columns of R rows.
    const MatrixSetter matrices[3][3] = {
        {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
        {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
        {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv}};
    // Three rows and four columns pick matrices[2][1], the 4x3 setter. GL_FALSE means the data is
    // already laid out column by column.
    matrices[columns - 2][rows - 2](name, location, size, GL_FALSE, static_cast<const GLfloat*>(data));
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceBindings& resources)
{
    if (!HasCompute())
        return;
    const int units = std::min(GetGraphicsCaps().maxTexImageUnits, kMaxTextureUnitsGLES);
    for (const ComputeTextureInput& texture : resources.textures)
    {
        // The fetch comes before the unit test, so a texture with an unusable unit still gets its
        // barrier noted but isn't bound.
        TextureGLES* record = m_Compute->FetchTexture(texture.texture);
        if (record == nullptr || texture.unit < 0 || texture.unit >= units)
            continue;
        const bool builtin = texture.builtinSampler >= 0 && texture.builtinSampler < kBuiltinSamplerNone;
        m_DeviceState->BindTexture(texture.unit, record->name, texture.dimension,
                                   builtin ? texture.builtinSampler : kBuiltinSamplerNone);
    }
    // Inputs go before outputs: a buffer in both lists is first checked against its earlier write,
    // and only then stamped with the write of the coming dispatch.
    for (const ComputeBufferInput& input : resources.inputBuffers)
        m_Compute->BindBuffer(input.buffer, input.binding, input.counterBinding, input.counterOffset, true, false);
    for (const ComputeRandomWrite& output : resources.randomWrites)
    {
        if (output.binding < 0)
            m_Compute->BindImage(int(std::uint32_t(output.binding) & 0x7FFFFFFFu), output.texture);
        else
            m_Compute->BindBuffer(output.buffer, output.binding, output.counterBinding, output.counterOffset, true,
                                  true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    const GLuint name = ProgramName(program);
    if (name == 0)
        return;
    m_DeviceState->BindProgram(name, false, 0);
    // The mask must be set before barriers are issued, because it selects which pending kinds go
    // out with this dispatch.
    m_Compute->SetKindMask(kDispatchBarrierMask);
    m_Compute->IssuePendingBarriers();
    m_Api->api.glDispatchCompute(x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID argumentBuffer,
                                                   std::uint32_t argumentOffset)
{
    const GLuint name = ProgramName(program);
    ComputeBufferGLES* arguments = m_Compute->Find(argumentBuffer);
    if (name == 0 || arguments == nullptr)
        return;
    m_DeviceState->BindProgram(name, false, 0);
    // Arguments a shader wrote are read as commands.
    m_Compute->AddPendingIfNewer(kBarrierKindCommand, arguments->writeSerial);
    // The command kind is added for this dispatch because GL reads the group counts from the
    // buffer; the offset passed below is in bytes from its start.
    m_Compute->SetKindMask(kDispatchBarrierMask | GLTables::MemoryBarrier(kBarrierKindCommand));
    m_Compute->IssuePendingBarriers();
    m_Api->BindDispatchIndirectBuffer(arguments->data->GetName());
    m_Api->api.glDispatchComputeIndirect(GLintptr(argumentOffset));
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer,
                                             std::uint32_t argumentOffset)
{
    ComputeBufferGLES* arguments = argumentBuffer != 0 ? m_Compute->Find(argumentBuffer) : nullptr;
    if (arguments == nullptr)
        return;
    // The pending bit and the mask are set ahead of BeforeDrawCall, as this method issues no
    // barrier itself.
    m_Compute->AddPendingIfNewer(kBarrierKindCommand, arguments->writeSerial);
    m_Compute->SetKindMask(kIndirectDrawBarrierMask);
    BeforeDrawCall();
    m_Api->BindDrawIndirectBuffer(arguments->data->GetName());
    m_Api->DrawArraysIndirect(topology, argumentOffset);
    // Marking the buffer after the draw lets SetData see that it may still be in use and swap the
    // storage instead of overwriting it.
    arguments->data->MarkUsed();
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeBufferID* outIDs)
{
    // Without compute support the ids come back as 0 and no buffer is made.
    for (int i = 0; i < count; ++i)
        outIDs[i] = HasCompute() ? m_Compute->CreateConstantBuffer(CreateComputeBufferID(), sizes[i]) : 0;
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, const ComputeBufferID* ids)
{
    for (int i = 0; i < count; ++i)
        m_Compute->DestroyConstantBuffer(ids[i]);
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, const std::uint32_t* sizes,
                                                 const void* const* data, const ComputeBindingTables& bindings)
{
    // The shorter of the two lists sets the limit. The dirty mask has a bit for each of the first
    // 32 buffers: mask 5 uploads buffers 0 and 2 and merely binds buffer 1. The i < 32 test comes
    // first because a larger shift would be undefined; buffers from index 32 on are passed as not
    // dirty.
    for (int i = 0; i < count && i < int(bindings.constantBufferBindings.size()); ++i)
        m_Compute->UpdateConstantBuffer(ids[i], bindings.constantBufferBindings[std::size_t(i)],
                                        i < 32 && (bindings.dirtyMask & (1u << i)) != 0, data[i], sizes[i]);
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, std::uint32_t count, std::uint32_t stride,
                                        std::uint32_t flags)
{
    if (HasCompute())
        m_Compute->CreateBuffer(id, count, stride, flags);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id) { m_Compute->DestroyBuffer(id); }

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, std::uint32_t size)
{
    m_Compute->SetData(id, data, size);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, std::uint32_t size)
{
    m_Compute->GetData(id, destination, size);
}

void GfxDeviceGLES::SetComputeBufferCounter(ComputeBufferID id, std::uint32_t value)
{
    m_Compute->SetCounter(id, value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                           std::uint32_t destinationOffset)
{
    m_Compute->CopyCount(source, destination, destinationOffset);
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_Compute->SetRandomWriteTexture(index, texture);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_Compute->SetRandomWriteBuffer(index, buffer);
}

void GfxDeviceGLES::ClearRandomWriteTargets() { m_Compute->ClearRandomWrites(); }

bool GfxDeviceGLES::HasRandomWriteTargets() const { return m_Compute->HasRandomWrites(); }
