/*
 * Replays command records as calls on the real device. Startup makes that device and, for a
 * threaded stream, a thread whose loop repeats RunCommand until the quit record: RunCommand reads
 * an id, and Execute reads that record's operands and makes the call. A called display list puts
 * its own stream on top of the main queue, so the same two methods interpret both until the list
 * ends. Results go back through addresses in the record, followed by Acknowledge where the client
 * waits. Reads must match the client's writes in size, alignment and order, because nothing else
 * marks where a record ends.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedCommandStream.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Shared by all workers. While it is null, Startup falls back to CreateRealGfxDevice.
GfxDeviceWorker::RealDeviceFactory s_Factory = nullptr;

// The last command the interpreter executed, for the unhandled-command report.
std::uint32_t s_LastCommand = 0;

// Picks a value out of a record's bytes at a fixed offset. The copy goes through memcpy, so the
// offset need not be aligned for T, and a null item yields a zero value instead of a read.
template <typename T>
T Field(const std::uint8_t* item, std::size_t offset)
{
    T value{};
    if (item != nullptr)
        std::memcpy(&value, item + offset, sizeof(T));
    return value;
}

// Addresses take eight bytes in a record whatever the size of a pointer, which keeps the offsets
// of the fields behind them fixed. A null item gives a null pointer, through Field.
template <typename T>
T* AddressField(const std::uint8_t* item, std::size_t offset)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(Field<std::uint64_t>(item, offset)));
}

// The cast is unchecked: T has to be the type whose address the client wrote. An address of a
// derived object read back as its base, or the reverse, is not adjusted here.
template <typename T>
T* ReadAddressAs(ThreadedCommandReader& reader)
{
    return static_cast<T*>(const_cast<void*>(reader.ReadAddress()));
}

// Reads the fixed part of a record in one piece, so that its fields can be picked by offset. The
// size has to include padding and unused tail bytes, or the next read starts in the middle of this
// record.
const std::uint8_t* ReadBlock(ThreadedCommandReader& reader, std::uint32_t size, std::uint32_t alignment)
{
    return static_cast<const std::uint8_t*>(reader.ReadItem(size, alignment));
}

// Copies just the base part. What a derived surface keeps behind it, such as the `real` pointer of
// a ClientRenderSurface, stays as it was in the destination.
void CopyCommonSurfaceFields(RenderSurfaceBase& destination, const RenderSurfaceBase& source)
{
    std::memcpy(&destination, &source, sizeof(RenderSurfaceBase));
}

// For addresses known to be the client's own surface record, where the caller needs its `real`
// field. Addresses that are only to be turned into the device's surface go through RealSurface
// instead.
ClientRenderSurface* ClientSurface(void* address)
{
    return static_cast<ClientRenderSurface*>(address);
}
} // namespace

// Read only by Startup, so it has to be set before then to have an effect. Null brings back the
// default way of making the device.
void GfxDeviceWorker::SetRealDeviceFactory(RealDeviceFactory factory)
{
    s_Factory = factory;
}

// Starts nothing and makes no device. The client and the stream are held by reference and pointer,
// so both have to outlive the worker. m_MainQueue stays fixed from here on, while m_CurrentStream
// moves with the display lists.
GfxDeviceWorker::GfxDeviceWorker(GfxDeviceClient& client, ThreadedByteStream& stream)
    : m_Client(client), m_CurrentStream(&stream), m_MainQueue(&stream)
{
}

// Shutdown may already have been called by then; the second call finds no device and returns.
GfxDeviceWorker::~GfxDeviceWorker()
{
    Shutdown();
}

// Has three outcomes: null when no device could be made, a device the caller drives itself, or a
// device that a running thread now owns. In the last two the worker keeps the ownership of the
// object, and Shutdown deletes it.
GfxDevice* GfxDeviceWorker::Startup(int renderer, bool runThread, bool)
{
    m_RealDevice = s_Factory != nullptr ? s_Factory(renderer) : CreateRealGfxDevice(renderer);
    if (m_RealDevice == nullptr)
        return nullptr;
    // Set before the thread starts, so commands on the new thread already find the device through
    // the global.
    SetRealGfxDevice(m_RealDevice);
    // A stream in another mode has no second thread reading it, so even with runThread set the
    // caller keeps the device and its ownership.
    if (!runThread || m_MainQueue->GetMode() != kStreamModeThreaded)
        return m_RealDevice;
    m_Thread.SetName(kGfxDeviceWorkerThreadName);
    m_Thread.SetTempAllocatorSize(256 * 1024);
    // Has to come before Run: ThreadEntry acquires the device as its first step, and that must not
    // overlap with the ownership of this thread. If Run fails, the branch below takes the device
    // back.
    m_RealDevice->ReleaseThreadOwnership();
    if (!m_Thread.Run(&GfxDeviceWorker::ThreadEntry, this))
    {
        // Without a thread the client drives the device itself.
        m_RealDevice->AcquireThreadOwnership();
        return m_RealDevice;
    }
    m_Thread.SetPriority(kNormalPriority);
    return m_RealDevice;
}

// Joins the thread, then deletes the device on the calling thread. The order matters: the thread
// uses m_RealDevice up to its last step.
void GfxDeviceWorker::Shutdown()
{
    // The wait does not end the loop by itself. RunLoop stops after kGfxCmd_Quit, so that record
    // has to be in the queue before this is called on a running thread.
    if (m_Thread.IsRunning())
        m_Thread.WaitForExit(ThreadQuitMode::JustWait);
    if (m_RealDevice == nullptr)
        return;
    // The thread has given the device up at the end of ThreadEntry, or never had it. The calling
    // thread takes it over before deleting it.
    SetRealGfxDeviceOwnerThread();
    m_RealDevice->AcquireThreadOwnership();
    // The global is cleared only if it still names this device; one that was set in the meantime
    // stays.
    if (GetRealGfxDevice() == m_RealDevice)
        SetRealGfxDevice(nullptr);
    delete m_RealDevice;
    m_RealDevice = nullptr;
    // LeaveDisplayList clears its slot, so a slot still set here belongs to a list that was
    // entered and not left. It holds one reference, which is dropped now.
    for (ThreadedDisplayList*& list : m_NestedLists)
    {
        if (list != nullptr)
            list->Release();
        list = nullptr;
    }
}

// Brackets the loop with ownership: acquired on this thread before the first command and released
// after the last, so that the thread which joins can acquire it in Shutdown.
void* GfxDeviceWorker::ThreadEntry(void* worker)
{
    auto* self = static_cast<GfxDeviceWorker*>(worker);
    self->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceOwnerThread();
    self->RunLoop();
    self->m_RealDevice->ReleaseThreadOwnership();
    return nullptr;
}

// m_Quit is set by Execute on this same thread and tested between commands, so the quit record is
// finished, including the release of its bytes, before the loop ends.
void GfxDeviceWorker::RunLoop()
{
    while (!m_Quit)
    {
        // A scope per command: what a command leaves for release goes with it.
        RunCommand();
    }
}

// Ids are printed as signed numbers. The fixed text is 42 characters and two ints take at most 11
// each, so with the terminator 65 of the 96 bytes are enough.
void GfxDeviceWorker::ReportUnhandledCommand(std::uint32_t lastCommand, std::uint32_t command)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", static_cast<int>(command),
                  static_cast<int>(lastCommand));
    ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
}

// Runs one record from whichever stream is current. RunLoop calls it for the thread and
// PlayDisplayList for a list played on the calling thread. Entering or leaving a list inside
// Execute only changes what the next call reads.
void GfxDeviceWorker::RunCommand()
{
    ThreadedCommandReader reader(*m_CurrentStream);
    std::uint32_t id;
    // Only the main queue can be empty while the client is still writing; a list's bytes are
    // complete before it is entered. The time gathered here is subtracted again by
    // kGfxCmd_EndFrameStats.
    if (m_CurrentStream == m_MainQueue && m_Thread.IsRunning())
    {
        // The first read blocks while the queue is empty: that wait is not rendering.
        const double start = GetTimeSinceStartup();
        id = reader.ReadCommand();
        m_ReaderWaitTime += GetTimeSinceStartup() - start;
    }
    else
        id = reader.ReadCommand();
    // The id is checked first, so Execute is not entered with an id that no operation may write.
    // False from either one means that the operands were not read.
    const bool handled = IsWritableGfxCommand(id) && Execute(id, reader);
    if (!handled)
    {
        // Kept before s_LastCommand is overwritten, so that the report names the predecessor. If
        // 12 ran and then 9000 is not handled, the text reads "9000 (Last command: 12)".
        const std::uint32_t lastCommand = s_LastCommand;
        ReportUnhandledCommand(lastCommand, id);
        s_LastCommand = id;
        // The record's length is unknown: a list is abandoned and its caller
        // goes on; in the main queue nothing after it can be read.
        if (m_Depth > 0)
        {
            LeaveDisplayList();
            return;
        }
        std::fprintf(stderr, "Gfx command not handled: %d (Last command: %d)\n", static_cast<int>(id),
                     static_cast<int>(lastCommand));
        std::abort();
    }
    s_LastCommand = id;
    // Comes after Execute because the cases work with pointers to the record's bytes, and released
    // space may be written again by the client. The bytes of a list are not released: they are
    // needed for its next replay.
    if (m_CurrentStream == m_MainQueue && m_MainQueue->GetMode() == kStreamModeThreaded)
        reader.Release();
}

// Gets a record's bulk data in one of three ways and returns one contiguous block in each. The
// client has to choose by the same conditions when it writes. The pointer is good for the current
// record at most, and data in m_Scratch ends with the next use of that buffer.
const void* GfxDeviceWorker::ReadPayload(ThreadedCommandReader& reader, std::uint32_t size, bool byAddress)
{
    // The record holds just an address here, so the memory behind it has to stay alive and
    // unchanged until the device has used it.
    if (byAddress)
        return reader.ReadAddress();
    // Up to half the stream the data is used where it lies. With the 8 MiB default the limit is
    // 4194304 bytes: a payload of exactly that size is read in place, one byte more goes through
    // m_Scratch. Inside a list the size does not matter, because the list's memory is one block.
    if (m_Depth > 0 || size <= static_cast<std::uint32_t>(m_CurrentStream->GetSize()) / 2u)
        return reader.ReadItem(size, 4);
    m_Scratch.resize_uninitialized(size);
    // ReadStreamed fills the whole buffer, which is why it was resized without being initialised,
    // and the device still gets one contiguous block.
    reader.ReadStreamed(m_Scratch.data(), size);
    return m_Scratch.data();
}

// Makes a list the current stream without running any of it; the following RunCommand calls do
// that. It takes over one reference from the caller, which is dropped here if the call is skipped
// and in LeaveDisplayList otherwise.
void GfxDeviceWorker::EnterDisplayList(ThreadedDisplayList& list)
{
    // A skipped call leaves m_Depth and m_CurrentStream alone, so the commands after the call go
    // on as usual and the loop in PlayDisplayList ends at once.
    if (m_Depth >= kMaxDisplayListNesting)
    {
        ReportLogEntry("Display lists nest deeper than the worker replays: the call is skipped", 0, "", 0,
                       kLogModeError, 0);
        list.Release();
        return;
    }
    ThreadedByteStream& stream = m_Nested[m_Depth];
    // The stream wants a writable pointer, but the worker only reads through it.
    stream.CreateFromMemory(const_cast<std::uint8_t*>(list.GetData()), static_cast<std::int32_t>(list.GetSize()));
    // Stream and list share one index, taken before m_Depth grows: the first list uses slot 0 at
    // depth 1. LeaveDisplayList lowers m_Depth first to reach the same slot.
    m_NestedLists[m_Depth] = &list;
    ++m_Depth;
    m_CurrentStream = &stream;
}

// Goes back to the stream that made the call. It is reached by the list's end record, and by
// RunCommand when a list holds a command it cannot handle. With no list entered it does nothing.
void GfxDeviceWorker::LeaveDisplayList()
{
    if (m_Depth == 0)
        return;
    --m_Depth;
    if (m_NestedLists[m_Depth] != nullptr)
        m_NestedLists[m_Depth]->Release();
    m_NestedLists[m_Depth] = nullptr;
    m_Nested[m_Depth].Destroy();
    // Leaving at depth 2 makes m_Nested[0] current again, and leaving at depth 1 the main queue.
    // Each stream has kept its own read position, so reading goes on right behind the call.
    m_CurrentStream = m_Depth > 0 ? &m_Nested[m_Depth - 1] : m_MainQueue;
}

// Plays a list to its end on the calling thread. The added reference is the one EnterDisplayList
// takes over, so the caller's own stays untouched.
void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list)
{
    list.AddRef();
    const int outer = m_Depth;
    EnterDisplayList(list);
    // Compares with the depth at the start and not with zero, so it also works from inside another
    // list. Started at depth 1, a list that calls one more goes 2, 3, 2, 1 and the loop ends
    // there.
    while (m_Depth > outer)
        RunCommand();
}

// The client's side of a record that ends in Acknowledge. One such record answers one wait;
// waiting after a record that does not acknowledge would block. Without a thread there is nobody
// to wait for, and it returns at once.
void GfxDeviceWorker::WaitForCompletion()
{
    if (m_Thread.IsRunning())
        m_Completion.WaitForSignal();
}

// Waits for a present record whose signal byte was set. A present written without that byte does
// not raise m_Presented, so it must not be waited for here.
void GfxDeviceWorker::WaitForPresent()
{
    if (m_Thread.IsRunning())
        m_Presented.WaitForSignal();
}

// The difference is taken as signed, so the counter may wrap: with fence 2 and 0xFFFFFFFF
// completed it is 3, and the wait goes on; with fence 5 and 7 completed it is -2, and it returns.
// This holds while the two are less than 2^31 apart. It loops because a signal may belong to an
// earlier fence.
void GfxDeviceWorker::WaitOnFence(std::uint32_t fence)
{
    while (m_Thread.IsRunning() && static_cast<std::int32_t>(fence - m_CompletedFences.load()) > 0)
        m_FenceSignal.WaitForSignal();
}

// Keeps the pointer, not a copy: the request has to live until its `done` is signalled. Queue it
// before writing the kGfxCmd_CreateGpuProgram record, or the worker may look at an empty queue and
// leave the request until the next such record.
void GfxDeviceWorker::QueueProgramRequest(GpuProgramRequest& request)
{
    Mutex::AutoLock lock(m_RequestMutex);
    m_Requests.push_back(&request);
}

// Empties the queue instead of taking one request per record. If two requests are queued before
// the first record runs, that record serves both and the second finds nothing to do, which is
// normal.
void GfxDeviceWorker::ProcessProgramRequests()
{
    for (;;)
    {
        GpuProgramRequest* request = nullptr;
        {
            // The lock covers only the queue, so other threads can add requests while the device
            // is busy creating a program.
            Mutex::AutoLock lock(m_RequestMutex);
            if (m_Requests.empty())
                return;
            request = m_Requests.front();
            m_Requests.pop_front();
        }
        request->result =
            m_RealDevice->CreateGpuProgram(request->programType, request->data, request->dataSize, *request->output);
        // The last use of the request. Result and output are written by now, and once it is
        // signalled the waiting thread may destroy the object.
        request->done.Signal();
    }
}

// With a thread running it returns the counters of the last kGfxCmd_SynchronizeStats record, not
// current ones, because the device's own statistics are being changed by the worker. Without a
// thread it reads them directly. With neither thread nor device `to` is left as it is.
void GfxDeviceWorker::CopyStatistics(GfxDeviceStats& to)
{
    Mutex::AutoLock lock(m_StatsMutex);
    if (m_Thread.IsRunning())
        to.CopyCountersFrom(m_StatsSnapshot);
    else if (m_RealDevice != nullptr)
        to.CopyCountersFrom(m_RealDevice->GetState().stats);
}

// The interpreter: each case reads exactly what the client's operation wrote.
bool GfxDeviceWorker::Execute(std::uint32_t id, ThreadedCommandReader& reader)
{
    // Returning true means that the record was read to its end. A case that cannot do its work,
    // for example because a real object is null, still has to read its operands first, or the next
    // id would be taken from their bytes.
    GfxDevice& device = *m_RealDevice;
    switch (id)
    {
        case kGfxCmd_InvalidateState: device.InvalidateState(); return true;
        case kGfxCmd_SetDeviceStateWord: device.SetDeviceStateWord(reader.ReadU32()); return true;
        case kGfxCmd_Clear:
        {
            // The layout is a word at 0, four floats from 4 to 19, a float at 20 and an int at 24,
            // 28 bytes in all. The colour is copied out because the device takes it as an array of
            // floats.
            const std::uint8_t* item = ReadBlock(reader, 28, 4);
            float color[4];
            std::memcpy(color, item + 4, 16);
            device.Clear(Field<std::uint32_t>(item, 0), color, Field<float>(item, 20), Field<std::int32_t>(item, 24));
            return true;
        }
        case kGfxCmd_SetUserFrontFaceFlip: device.SetUserFrontFaceFlip(reader.ReadU32() != 0); return true;
        case kGfxCmd_SetForceCullMode: device.SetForceCullMode(static_cast<std::int32_t>(reader.ReadU32())); return true;
        case kGfxCmd_SetInvertProjectionMatrix: device.SetInvertProjectionMatrix(reader.ReadU32() != 0); return true;
        case kGfxCmd_BlendBarrier: device.BlendBarrier(); return true;
        case kGfxCmd_CreateBlendState:
        {
            // The client handed out this record before the real object existed. Filling `real` now
            // is early enough for the commands that use it, since they stand later in the same
            // stream. The other state, buffer and program records work the same way.
            auto* record = ReadAddressAs<ClientDeviceBlendState>(reader);
            record->real = device.CreateBlendState(record->sourceState);
            return true;
        }
        case kGfxCmd_CreateDepthState:
        {
            auto* record = ReadAddressAs<ClientDeviceDepthState>(reader);
            record->real = device.CreateDepthState(record->sourceState);
            return true;
        }
        case kGfxCmd_CreateStencilState:
        {
            auto* record = ReadAddressAs<ClientDeviceStencilState>(reader);
            record->real = device.CreateStencilState(record->sourceState);
            return true;
        }
        case kGfxCmd_CreateRasterState:
        {
            auto* record = ReadAddressAs<ClientDeviceRasterState>(reader);
            record->real = device.CreateRasterState(record->sourceState);
            return true;
        }
        case kGfxCmd_SetBlendState:
        {
            auto* record = ReadAddressAs<ClientDeviceBlendState>(reader);
            // `real` is looked up when the command runs, not when it was written. A null record is
            // a valid operand and is passed on as null.
            device.SetBlendState(record != nullptr ? record->real : nullptr);
            return true;
        }
        case kGfxCmd_SetDepthState:
        {
            auto* record = ReadAddressAs<ClientDeviceDepthState>(reader);
            device.SetDepthState(record != nullptr ? record->real : nullptr);
            return true;
        }
        case kGfxCmd_SetStencilState:
        {
            auto* record = ReadAddressAs<ClientDeviceStencilState>(reader);
            const int reference = static_cast<std::int32_t>(reader.ReadU32());
            device.SetStencilState(record != nullptr ? record->real : nullptr, reference);
            return true;
        }
        case kGfxCmd_SetRasterState:
        {
            auto* record = ReadAddressAs<ClientDeviceRasterState>(reader);
            device.SetRasterState(record != nullptr ? record->real : nullptr);
            return true;
        }
        case kGfxCmd_SetSRGBWrite: device.SetSRGBWrite(reader.ReadU32() != 0); return true;
        case kGfxCmd_SetWorldMatrix: device.SetWorldMatrix(reader.ReadItem<Matrix4x4f>(4)); return true;
        case kGfxCmd_SetViewMatrix: device.SetViewMatrix(reader.ReadItem<Matrix4x4f>(4)); return true;
        case kGfxCmd_SetProjectionMatrix: device.SetProjectionMatrix(reader.ReadItem<Matrix4x4f>(4)); return true;
        case kGfxCmd_UpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); return true;
        case kGfxCmd_SetFrontFaceFlip: device.SetFrontFaceFlip(reader.ReadU8In4() != 0); return true;
        case kGfxCmd_SetViewport: device.SetViewport(reader.ReadItem<RectInt>(4)); return true;
        case kGfxCmd_SetScissorRect: device.SetScissorRect(reader.ReadItem<RectInt>(4)); return true;
        case kGfxCmd_DisableScissor: device.DisableScissor(); return true;
        case kGfxCmd_SetTextures:
        {
            const int stage = static_cast<std::int32_t>(reader.ReadU32());
            const std::uint32_t count = reader.ReadU32();
            // With a count of zero no bindings were written, so nothing may be read and the device
            // gets a null pointer.
            const auto* bindings = count != 0 ? static_cast<const GfxTextureBinding*>(
                                                    reader.ReadItem(count * static_cast<std::uint32_t>(sizeof(GfxTextureBinding)), 4))
                                              : nullptr;
            device.SetTextures(stage, static_cast<int>(count), bindings);
            return true;
        }
        case kGfxCmd_SetTextureParams:
        {
            const std::uint8_t* item = ReadBlock(reader, 36, 4);
            GfxTextureParams params;
            params.dimension = Field<std::int32_t>(item, 4);
            params.filterMode = Field<std::int32_t>(item, 8);
            params.wrapMode = Field<std::int32_t>(item, 12);
            params.anisoLevel = Field<std::int32_t>(item, 16);
            params.mipBias = Field<float>(item, 20);
            // A single byte at 24 with the next field at 28; bytes 25 to 27 are padding that was
            // read with the block.
            params.hasMipMaps = item[24];
            params.shadowCompare = static_cast<std::uint8_t>(Field<std::uint32_t>(item, 28));
            params.unusedSetting = Field<std::uint32_t>(item, 32);
            device.SetTextureParams(Field<std::uint32_t>(item, 0), params);
            return true;
        }
        case kGfxCmd_SetShaderPropertiesCopied:
        {
            const auto size = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            // The block is read before it is known whether ReadFlat accepts it. A rejected one
            // costs only this call to the device, and the stream stays in step.
            const void* block = reader.ReadItem(size, 4);
            // Rebuilt from the bytes for this one call and destroyed at the end of the case.
            ShaderPropertySheet sheet(kMemShader);
            if (sheet.ReadFlat(block, size))
                device.SetShaderPropertiesCopied(sheet);
            return true;
        }
        case kGfxCmd_SetShaderPropertiesShared:
        {
            const auto* sheet = static_cast<const ShaderPropertySheet*>(reader.ReadAddress());
            device.SetShaderPropertiesShared(*sheet);
            // The record carried a reference that kept the sheet alive on its way through the
            // stream. It is given back only after the device has used the sheet.
            sheet->Release(kMemShader);
            return true;
        }
        case kGfxCmd_SetShadersMainThread:
        {
            // Two tables of eight-byte addresses, programs from 0 and parameters from 48, which
            // leaves room for six stages each. Stage 2 has its program at 16 and its parameters at
            // 64.
            const std::uint8_t* table = ReadBlock(reader, 96, 8);
            GpuProgramSet programs;
            GpuProgramParameterRecords parameters;
            GpuProgramPreparedValues values;
            for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
            {
                programs.programs[stage] = AddressField<GpuProgram>(table, std::size_t(stage) * 8);
                parameters.parameters[stage] = AddressField<const GpuProgramParameters>(table, 48 + std::size_t(stage) * 8);
            }
            // Value blocks follow the table only for stages with a program, in stage order, each
            // as a size word and that many bytes. With programs in stages 0 and 4 there are two
            // blocks, so the other stages have to be passed over without reading.
            for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
            {
                if (programs.programs[stage] == nullptr)
                    continue;
                const std::uint32_t n = reader.ReadU32();
                values.values[stage] = static_cast<const std::uint8_t*>(reader.ReadItem(n, 4));
            }
            // Only a device with the GfxThreadableDevice interface can take the prepared values.
            // For another device they have been read, which the stream needs, but are not used.
            if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
                threadable->SetShadersThreadable(programs, &parameters, &values);
            else
                device.SetShadersMainThread(programs, &parameters);
            return true;
        }
        case kGfxCmd_DestroySubProgram: device.DestroySubProgram(ReadAddressAs<SubProgram>(reader)); return true;
        case kGfxCmd_UpdateConstantBuffer:
        {
            const std::uint8_t* head = ReadBlock(reader, 24, 8);
            const auto size = static_cast<std::uint32_t>(Field<std::uint64_t>(head, 8));
            // The byte at 16 tells whether data follows. Without it the device gets the size
            // together with a null pointer, and nothing more is read from the stream.
            const bool hasData = head[16] != 0;
            const std::uint32_t bufferID = Field<std::uint32_t>(head, 0);
            device.UpdateConstantBuffer(bufferID, size, hasData ? reader.ReadItem(size, 4) : nullptr);
            return true;
        }
        case kGfxCmd_CountSetPassCall: device.CountSetPassCall(); return true;
        // Runs behind the records written before it, so data that those read by address is still
        // alive when they need it. The two release records below differ in the type of memory
        // label alone.
        case kGfxCmd_ReleaseSharedMeshData:
            static_cast<const ThreadSharedObject*>(reader.ReadAddress())->Release(kMemVertexData);
            return true;
        case kGfxCmd_ReleaseSharedTextureData:
            static_cast<const ThreadSharedObject*>(reader.ReadAddress())->Release(kMemTexture);
            return true;
        case kGfxCmd_ReleaseAsyncCommandArg:
            static_cast<const ThreadSharedObject*>(reader.ReadAddress())->Release(kMemTempJobAlloc);
            return true;
        case kGfxCmd_CreateGPUSkinPoseBuffer:
            ReadAddressAs<ThreadedGPUSkinPoseBuffer>(reader)->real = device.CreateGPUSkinPoseBuffer();
            return true;
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            auto* pose = ReadAddressAs<ThreadedGPUSkinPoseBuffer>(reader);
            if (pose->real != nullptr)
                device.DeleteGPUSkinPoseBuffer(pose->real);
            // The worker destroys the client's record as well, because it is the last to use it:
            // commands that name it were written earlier and have already run. Buffers, surfaces
            // and compute programs are handled alike.
            delete pose;
            return true;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            auto* pose = ReadAddressAs<ThreadedGPUSkinPoseBuffer>(reader);
            const std::uint32_t bones = reader.ReadU32();
            // A matrix is 16 floats or 64 bytes, so 30 bones read 1920 bytes. The payload is read
            // before `real` is tested, which keeps the stream in step when there is no real
            // buffer.
            const void* matrices = ReadPayload(reader, bones * 64u, false);
            if (pose->real != nullptr)
                device.UpdateSkinPoseBuffer(pose->real, static_cast<const Matrix4x4f*>(matrices), static_cast<int>(bones));
            return true;
        }
        case kGfxCmd_SkinOnGPU:
        {
            const std::uint8_t* item = ReadBlock(reader, 56, 8);
            GPUSkinningInfo info;
            // Buffer addresses in a record are those of the client. RealBuffer gives the object
            // the device made for them, and that works only once their creation record has run,
            // which the order of the stream ensures.
            info.source.buffer = RealBuffer(AddressField<GfxBuffer>(item, 0));
            info.source.stride = Field<std::uint32_t>(item, 8);
            info.boneInfluences = RealBuffer(AddressField<GfxBuffer>(item, 16));
            auto* pose = AddressField<ThreadedGPUSkinPoseBuffer>(item, 24);
            info.destination = RealBuffer(AddressField<GfxBuffer>(item, 32));
            info.vertexCount = Field<std::uint32_t>(item, 40);
            info.bonesPerVertex = Field<std::uint32_t>(item, 44);
            info.channelFlags = Field<std::uint32_t>(item, 48);
            info.executeNow = item[52] != 0;
            device.SkinOnGPU(info, pose != nullptr ? pose->real : nullptr);
            return true;
        }
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            ClientRenderSurface* surface = ClientSurface(ReadAddressAs<void>(reader));
            const int format = static_cast<std::int32_t>(reader.ReadU32());
            // Without a real surface there is nothing to create on, and both operands have been
            // read already, so the command simply ends.
            RenderSurfaceBase* real = surface->real;
            if (real == nullptr)
                return true;
            // The client may have set fields in its own record since the real surface was
            // allocated. They are brought over first, because the device creates the surface from
            // them.
            CopyCommonSurfaceFields(*real, *surface);
            const bool made = id == kGfxCmd_CreateColorRenderSurfacePlatform
                                  ? device.CreateColorRenderSurfacePlatform(real, format)
                                  : device.CreateDepthRenderSurfacePlatform(real, format);
            // A failure is kept as a flag on the surface instead of an error. The line below hands
            // the flags, and no other field, back to the client's record.
            if (!made)
                real->flags |= kSurfaceFlagPlaceholder;
            surface->flags = real->flags;
            return true;
        }
        case kGfxCmd_AliasRenderSurfacePlatform:
        {
            ClientRenderSurface* surface = ClientSurface(ReadAddressAs<void>(reader));
            const TextureID texture = reader.ReadU32();
            if (surface->real != nullptr)
            {
                CopyCommonSurfaceFields(*surface->real, *surface);
                device.AliasRenderSurfacePlatform(surface->real, texture);
            }
            return true;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
        {
            RenderSurfaceBase* real = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            if (real != nullptr)
                device.DestroyRenderSurfacePlatform(real);
            return true;
        }
        case kGfxCmd_DiscardContents:
        {
            RenderSurfaceHandle handle{RealSurface(ReadAddressAs<RenderSurfaceBase>(reader))};
            device.DiscardContents(handle);
            return true;
        }
        case kGfxCmd_SetRenderTargets:
        {
            // A copy, because the client's addresses in it are replaced by real ones. The recorded
            // bytes have to keep the client's addresses, or a second replay of a list would
            // translate them twice.
            RenderTargetSetup setup = reader.ReadItem<RenderTargetSetup>(8);
            for (int i = 0; i < setup.colorCount && i < kMaxColorRenderTargets; ++i)
            {
                RenderSurfaceBase* real = RealSurface(setup.color[i]);
                // A target without a real surface stands for the back buffer. It is looked up when
                // the command runs, so a list uses the back buffer current at that moment. The
                // depth target follows the same rule.
                setup.color[i] = real != nullptr ? real : device.GetBackBufferColorSurface();
            }
            RenderSurfaceBase* depth = RealSurface(setup.depth);
            setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
            device.SetRenderTargets(setup);
            return true;
        }
        case kGfxCmd_ResolveColorSurface:
        {
            RenderSurfaceBase* source = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            RenderSurfaceBase* destination = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            device.ResolveColorSurface(source, destination);
            return true;
        }
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            const std::uint8_t* item = ReadBlock(reader, 16, 8);
            device.ResolveDepthIntoTexture(RealSurface(AddressField<RenderSurfaceBase>(item, 0)),
                                           RealSurface(AddressField<RenderSurfaceBase>(item, 8)));
            return true;
        }
        case kGfxCmd_SetSurfaceFlags:
        {
            const std::uint8_t* item = ReadBlock(reader, 16, 8);
            RenderSurfaceBase* real = RealSurface(AddressField<RenderSurfaceBase>(item, 0));
            if (real != nullptr)
                device.SetSurfaceFlags(real, Field<std::uint32_t>(item, 8), Field<std::uint32_t>(item, 12));
            return true;
        }
        case kGfxCmd_RegisterNativeTexture:
        {
            const std::uint8_t* item = ReadBlock(reader, 24, 8);
            device.RegisterNativeTexture(Field<std::uint32_t>(item, 0), AddressField<void>(item, 8),
                                         Field<std::int32_t>(item, 16));
            return true;
        }
        case kGfxCmd_UnregisterNativeTexture: device.UnregisterNativeTexture(reader.ReadU32()); return true;
        case kGfxCmd_UploadTexture2D:
        {
            // The head gives the payload's size at 8 and the upload flags at 28. All its fields
            // are taken into locals before ReadPayload moves the stream on.
            const std::uint8_t* head = ReadBlock(reader, 40, 4);
            GfxTextureUploadDesc desc;
            desc.width = Field<std::int32_t>(head, 12);
            desc.height = Field<std::int32_t>(head, 16);
            desc.format = Field<std::int32_t>(head, 20);
            desc.mipCount = Field<std::int32_t>(head, 24);
            desc.uploadFlags = Field<std::uint32_t>(head, 28);
            desc.usageMode = Field<std::int32_t>(head, 32);
            desc.colorSpace = Field<std::int32_t>(head, 36);
            const std::uint32_t size = Field<std::uint32_t>(head, 8);
            const TextureID texture = Field<std::uint32_t>(head, 0);
            const int dimension = Field<std::int32_t>(head, 4);
            // Bit 0 of the upload flags says that the record holds the address of the data instead
            // of the data itself. The other full texture uploads below use the same bit.
            const void* data = ReadPayload(reader, size, (desc.uploadFlags & 1u) != 0);
            device.UploadTexture2D(texture, dimension, static_cast<const std::uint8_t*>(data), size, desc);
            // The data may lie in m_Scratch, so this has to wait until the device has returned
            // from the upload.
            FreeScratch();
            return true;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            const std::uint8_t* head = ReadBlock(reader, 36, 4);
            const std::uint32_t size = Field<std::uint32_t>(head, 4);
            const RectInt rect{Field<std::int32_t>(head, 12), Field<std::int32_t>(head, 16),
                               Field<std::int32_t>(head, 20), Field<std::int32_t>(head, 24)};
            const TextureID texture = Field<std::uint32_t>(head, 0);
            const int mip = Field<std::int32_t>(head, 8);
            const int format = Field<std::int32_t>(head, 28);
            const int colorSpace = Field<std::int32_t>(head, 32);
            // This record has no by-address form: the pixels are always in the stream, so the
            // caller's memory is not touched here.
            const void* data = ReadPayload(reader, size, false);
            device.UploadTextureSubData2D(texture, static_cast<const std::uint8_t*>(data), mip, rect, format, colorSpace);
            FreeScratch();
            return true;
        }
        case kGfxCmd_UploadTextureCube:
        {
            const std::uint8_t* head = ReadBlock(reader, 32, 4);
            GfxTextureUploadDesc desc;
            // One edge length serves as width and height. Two sizes are carried as well: `size` is
            // what has to be read from the stream, `faceDataSize` is what the device gets to step
            // from face to face.
            const int faceSize = Field<std::int32_t>(head, 12);
            desc.width = faceSize;
            desc.height = faceSize;
            desc.format = Field<std::int32_t>(head, 16);
            desc.mipCount = Field<std::int32_t>(head, 20);
            desc.uploadFlags = Field<std::uint32_t>(head, 24);
            desc.colorSpace = Field<std::int32_t>(head, 28);
            const TextureID texture = Field<std::uint32_t>(head, 0);
            const std::uint32_t size = Field<std::uint32_t>(head, 4);
            const std::uint32_t faceDataSize = Field<std::uint32_t>(head, 8);
            const void* data = ReadPayload(reader, size, (desc.uploadFlags & 1u) != 0);
            device.UploadTextureCube(texture, static_cast<const std::uint8_t*>(data), faceDataSize, faceSize, desc);
            FreeScratch();
            return true;
        }
        case kGfxCmd_UploadTexture3D:
        {
            const std::uint8_t* head = ReadBlock(reader, 32, 4);
            GfxTextureUploadDesc desc;
            desc.width = Field<std::int32_t>(head, 8);
            desc.height = Field<std::int32_t>(head, 12);
            desc.depth = Field<std::int32_t>(head, 16);
            desc.format = Field<std::int32_t>(head, 20);
            desc.mipCount = Field<std::int32_t>(head, 24);
            desc.uploadFlags = Field<std::uint32_t>(head, 28);
            const TextureID texture = Field<std::uint32_t>(head, 0);
            const std::uint32_t size = Field<std::uint32_t>(head, 4);
            const void* data = ReadPayload(reader, size, (desc.uploadFlags & 1u) != 0);
            device.UploadTexture3D(texture, static_cast<const std::uint8_t*>(data), size, desc);
            FreeScratch();
            return true;
        }
        case kGfxCmd_UploadTexture2DArray:
        {
            const std::uint8_t* head = ReadBlock(reader, 48, 8);
            GfxTextureUploadDesc desc;
            const TextureID texture = Field<std::uint32_t>(head, 0);
            const auto sliceSize = static_cast<std::uint32_t>(Field<std::uint64_t>(head, 8));
            desc.width = Field<std::int32_t>(head, 16);
            desc.height = Field<std::int32_t>(head, 20);
            desc.depth = Field<std::int32_t>(head, 24);
            desc.format = Field<std::int32_t>(head, 28);
            desc.mipCount = Field<std::int32_t>(head, 32);
            desc.uploadFlags = Field<std::uint32_t>(head, 36);
            desc.colorSpace = Field<std::int32_t>(head, 40);
            // The record holds the size of one slice, and the total follows from the depth: 4
            // slices of 65536 bytes read 262144. The device gets the slice size and finds the
            // count in desc.depth.
            const std::uint32_t slices = static_cast<std::uint32_t>(desc.depth);
            const void* data = ReadPayload(reader, sliceSize * slices, (desc.uploadFlags & 1u) != 0);
            device.UploadTexture2DArray(texture, static_cast<const std::uint8_t*>(data), sliceSize, desc);
            FreeScratch();
            return true;
        }
        case kGfxCmd_DeleteTexture: device.DeleteTexture(reader.ReadU32()); return true;
        case kGfxCmd_CreateSparseTexture:
        {
            const std::uint8_t* item = ReadBlock(reader, 32, 8);
            auto* result = AddressField<SparseTileSize>(item, 24);
            *result = device.CreateSparseTexture(Field<std::uint32_t>(item, 0), Field<std::int32_t>(item, 4),
                                                 Field<std::int32_t>(item, 8), Field<std::int32_t>(item, 12),
                                                 Field<std::int32_t>(item, 16), Field<std::int32_t>(item, 20));
            // Has to follow the write to `result`: the address belongs to the client, which goes
            // on, and may give up that memory, as soon as it is answered.
            Acknowledge();
            return true;
        }
        case kGfxCmd_UploadSparseTextureTile:
        {
            const std::uint8_t* head = ReadBlock(reader, 24, 4);
            const std::int32_t size = Field<std::int32_t>(head, 16);
            const std::int32_t words[4] = {Field<std::int32_t>(head, 0), Field<std::int32_t>(head, 4),
                                           Field<std::int32_t>(head, 8), Field<std::int32_t>(head, 12)};
            const std::int32_t pitch = Field<std::int32_t>(head, 20);
            // A size of zero or less has no payload in the stream; the device is then called with
            // null data and the size as it stands.
            const void* data = size > 0 ? ReadPayload(reader, static_cast<std::uint32_t>(size), false) : nullptr;
            device.UploadSparseTextureTile(static_cast<TextureID>(words[0]), words[1], words[2], words[3],
                                           static_cast<const std::uint8_t*>(data), size, pitch);
            FreeScratch();
            return true;
        }
        case kGfxCmd_CopyTexture:
        {
            const std::uint8_t* item = ReadBlock(reader, 8, 4);
            device.CopyTexture(Field<std::uint32_t>(item, 0), Field<std::uint32_t>(item, 4));
            return true;
        }
        case kGfxCmd_CopyTextureSlice:
        {
            const std::uint8_t* item = ReadBlock(reader, 32, 4);
            device.CopyTextureSlice(Field<std::uint32_t>(item, 0), Field<std::int32_t>(item, 4),
                                    Field<std::int32_t>(item, 8), Field<std::uint32_t>(item, 12),
                                    Field<std::int32_t>(item, 16), Field<std::int32_t>(item, 20));
            return true;
        }
        case kGfxCmd_CopyTextureRegion:
        {
            // The last field used ends at byte 48, but the record is 56 bytes long and has to be
            // read in full.
            const std::uint8_t* item = ReadBlock(reader, 56, 4);
            const RectInt rect{Field<std::int32_t>(item, 12), Field<std::int32_t>(item, 16),
                               Field<std::int32_t>(item, 20), Field<std::int32_t>(item, 24)};
            device.CopyTextureRegion(Field<std::uint32_t>(item, 0), Field<std::int32_t>(item, 4),
                                     Field<std::int32_t>(item, 8), rect, Field<std::uint32_t>(item, 28),
                                     Field<std::int32_t>(item, 32), Field<std::int32_t>(item, 36),
                                     Field<std::int32_t>(item, 40), Field<std::int32_t>(item, 44));
            return true;
        }
        case kGfxCmd_BeginFrame: device.BeginFrame(); return true;
        case kGfxCmd_EndFrame: device.EndFrame(); return true;
        case kGfxCmd_PresentFrameForView:
        {
            const std::uint8_t* head = ReadBlock(reader, 8, 4);
            const bool signal = head[0] != 0;
            const bool hasView = head[1] != 0;
            const std::uint32_t frame = Field<std::uint32_t>(head, 4);
            // A view adds a second block of 36 bytes, of which only the address at its start is
            // used. The block is aligned to four bytes, which is enough because Field copies the
            // address out.
            if (hasView)
                device.PresentFrameForView(AddressField<void>(ReadBlock(reader, 36, 4), 0));
            else
                device.PresentFrame();
            if (signal)
            {
                // Counted before the signal, so a thread woken by it already sees the new count.
                m_PresentSignals.fetch_add(1);
                m_Presented.Signal();
            }
            // Stored after the present call and with release order: a thread that loads this
            // number with acquire order also sees what was written here before it.
            m_LastPresentedFrame.store(frame, std::memory_order_release);
            return true;
        }
        case kGfxCmd_Flush: device.Flush(); return true;
        case kGfxCmd_FinishRendering:
            device.FinishRendering();
            Acknowledge();
            return true;
        case kGfxCmd_InsertCPUFence:
        {
            // The record carries no number: the client and the worker count fences separately and
            // have to count alike. Zero is left out, so 0xFFFFFFFF is followed by 1.
            std::uint32_t next = m_CompletedFences.load() + 1;
            if (next == 0)
                next = 1;
            // Stored before the signal, because WaitOnFence compares again when it wakes and would
            // otherwise go back to sleep.
            m_CompletedFences.store(next);
            m_FenceSignal.Signal();
            return true;
        }
        case kGfxCmd_ImmediateVertex:
        {
            const std::uint8_t* item = ReadBlock(reader, 12, 4);
            device.ImmediateVertex(Field<float>(item, 0), Field<float>(item, 4), Field<float>(item, 8));
            return true;
        }
        case kGfxCmd_ImmediateNormal:
        {
            const std::uint8_t* item = ReadBlock(reader, 12, 4);
            device.ImmediateNormal(Field<float>(item, 0), Field<float>(item, 4), Field<float>(item, 8));
            return true;
        }
        case kGfxCmd_ImmediateColor:
        {
            const std::uint8_t* item = ReadBlock(reader, 16, 4);
            device.ImmediateColor(Field<float>(item, 0), Field<float>(item, 4), Field<float>(item, 8),
                                  Field<float>(item, 12));
            return true;
        }
        case kGfxCmd_ImmediateTexCoordAll:
        {
            const std::uint8_t* item = ReadBlock(reader, 12, 4);
            device.ImmediateTexCoordAll(Field<float>(item, 0), Field<float>(item, 4), Field<float>(item, 8));
            return true;
        }
        case kGfxCmd_ImmediateTexCoord:
        {
            const std::uint8_t* item = ReadBlock(reader, 16, 4);
            device.ImmediateTexCoord(Field<std::int32_t>(item, 0), Field<float>(item, 4), Field<float>(item, 8),
                                     Field<float>(item, 12));
            return true;
        }
        case kGfxCmd_ImmediateBegin:
        {
            const std::uint8_t* head = ReadBlock(reader, 8, 4);
            const ChannelAssignments* channels =
                Field<std::uint32_t>(head, 4) != 0 ? static_cast<const ChannelAssignments*>(reader.ReadItem(36, 4))
                                                   : nullptr;
            device.ImmediateBegin(Field<std::int32_t>(head, 0), channels);
            return true;
        }
        case kGfxCmd_ImmediateEnd: device.ImmediateEnd(); return true;
        case kGfxCmd_CaptureScreenshot:
        {
            // The device writes the pixels straight into the client's buffer, whose address is at
            // 16, and the result goes as one byte to the address at 24. Both stay valid because
            // the client waits for the answer.
            const std::uint8_t* item = ReadBlock(reader, 32, 8);
            const bool captured = device.CaptureScreenshot(Field<std::int32_t>(item, 0), Field<std::int32_t>(item, 4),
                                                           Field<std::int32_t>(item, 8), Field<std::int32_t>(item, 12),
                                                           AddressField<std::uint8_t>(item, 16));
            *AddressField<std::uint8_t>(item, 24) = captured ? 1 : 0;
            Acknowledge();
            return true;
        }
        case kGfxCmd_ReadbackImage:
        {
            const std::uint8_t* item = ReadBlock(reader, 40, 8);
            const bool read = device.ReadbackImage(*AddressField<ImageReference>(item, 0), Field<std::int32_t>(item, 8),
                                                   Field<std::int32_t>(item, 12), Field<std::int32_t>(item, 16),
                                                   Field<std::int32_t>(item, 20), Field<std::int32_t>(item, 24),
                                                   Field<std::int32_t>(item, 28));
            *AddressField<std::uint8_t>(item, 32) = read ? 1 : 0;
            Acknowledge();
            return true;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            const std::uint8_t* item = ReadBlock(reader, 32, 8);
            RenderSurfaceHandle color{RealSurface(AddressField<RenderSurfaceBase>(item, 0))};
            RenderSurfaceHandle depth{RealSurface(AddressField<RenderSurfaceBase>(item, 8))};
            device.GrabIntoRenderTexture(color, depth, Field<std::int32_t>(item, 16), Field<std::int32_t>(item, 20),
                                         Field<std::int32_t>(item, 24), Field<std::int32_t>(item, 28));
            return true;
        }
        case kGfxCmd_SetCurrentContext:
        {
            void* context = ReadAddressAs<void>(reader);
            ClientRenderSurface* color = ClientSurface(ReadAddressAs<void>(reader));
            ClientRenderSurface* depth = ClientSurface(ReadAddressAs<void>(reader));
            // The back buffers are asked for after the switch, since those from before it may
            // belong to another context. The client's two surface records point to the current
            // ones before it is answered.
            device.SetCurrentContext(context);
            color->real = device.GetBackBufferColorSurface();
            depth->real = device.GetBackBufferDepthSurface();
            Acknowledge();
            return true;
        }
        case kGfxCmd_ResetFrameStats: device.ResetFrameStats(); return true;
        case kGfxCmd_BeginFrameStats:
            device.BeginFrameStats();
            // Waiting from before the frame must not be taken off this frame's time.
            m_ReaderWaitTime = 0.0;
            return true;
        case kGfxCmd_EndFrameStats:
        {
            // Time spent waiting for commands is not rendering.
            GfxDeviceStats& stats = device.GetState().stats;
            // EndFrameStats changes frameTime, so the difference is what this frame added. With
            // 2.000 before, 2.016 after and 0.010 waited, the render thread's time grows by 0.006.
            const float before = stats.frameTime;
            device.EndFrameStats();
            stats.renderThreadFrameTime += static_cast<float>((stats.frameTime - before) - m_ReaderWaitTime);
            return true;
        }
        case kGfxCmd_SaveStats: device.SaveStats(); return true;
        case kGfxCmd_RestoreStats: device.RestoreStats(); return true;
        case kGfxCmd_SynchronizeStats:
        {
            // CopyStatistics reads the snapshot on another thread; the lock keeps it from seeing a
            // half-copied one. This record is also the only point at which a client with a worker
            // thread gets newer counters.
            Mutex::AutoLock lock(m_StatsMutex);
            m_StatsSnapshot = device.GetState().stats;
            return true;
        }
        case kGfxCmd_SetGlobalDepthBias:
        {
            const float bias = reader.ReadItem<float>(4);
            const float slope = reader.ReadItem<float>(4);
            device.SetGlobalDepthBias(bias, slope);
            return true;
        }
        case kGfxCmd_SetWireframe: device.SetWireframe(reader.ReadU32() != 0); return true;
        case kGfxCmd_Quit:
            // The loop sees this only when the current command returns. The answer is therefore
            // sent while the thread is still running, and Shutdown still has to wait for its exit.
            m_Quit = true;
            Acknowledge();
            return true;
        case kGfxCmd_CreateIndexBuffer:
            ReadAddressAs<ThreadedBuffer>(reader)->real = device.CreateIndexBuffer();
            return true;
        case kGfxCmd_CreateVertexBuffer:
            ReadAddressAs<ThreadedBuffer>(reader)->real = device.CreateVertexBuffer();
            return true;
        case kGfxCmd_DeleteBuffer:
        {
            auto* buffer = ReadAddressAs<ThreadedBuffer>(reader);
            if (buffer->real != nullptr)
                device.DeleteBuffer(buffer->real);
            delete buffer;
            return true;
        }
        case kGfxCmd_UpdateBuffer:
        {
            const std::uint8_t* head = ReadBlock(reader, 32, 8);
            auto* buffer = AddressField<ThreadedBuffer>(head, 0);
            const int usage = Field<std::int32_t>(head, 8);
            const int mode = Field<std::int32_t>(head, 12);
            const auto size = static_cast<std::uint32_t>(Field<std::uint64_t>(head, 16));
            const std::uint32_t flags = Field<std::uint32_t>(head, 24);
            const bool hasData = Field<std::uint32_t>(head, 28) != 0;
            // The word at 28 tells whether there is data at all, and bit 0 of the flags whether it
            // comes by address. Without data the buffer is still updated, with its size and a null
            // pointer.
            const void* data = hasData ? ReadPayload(reader, size, (flags & 1u) != 0) : nullptr;
            if (buffer->real != nullptr)
                device.UpdateBuffer(buffer->real, usage, mode, size, data, flags);
            return true;
        }
        case kGfxCmd_EndBufferWrite:
        {
            // One record stands for a whole write: the client has gathered the bytes already, and
            // mapping, copying and ending happen together here.
            const std::uint8_t* head = ReadBlock(reader, 24, 8);
            auto* buffer = AddressField<ThreadedBuffer>(head, 0);
            const std::uint64_t offset = Field<std::uint64_t>(head, 8);
            const std::uint64_t size = Field<std::uint64_t>(head, 16);
            const void* data = ReadPayload(reader, static_cast<std::uint32_t>(size), false);
            GfxBuffer* real = buffer->real;
            if (real == nullptr)
                return true;
            // Compared in 64 bits, so the sum of two 32-bit values cannot wrap: offset 4294967295
            // with size 2 gives 4294967297 and is refused. The data has been read by then, so the
            // next record is found either way.
            if (offset + size > real->size)
            {
                ReportLogEntry("Illegal offset/size in BeginBufferWrite()", 0, "", 0, kLogModeError, 0);
                return true;
            }
            // The device may refuse the mapping. Then nothing is copied, and EndBufferWrite must
            // not be called, as no write has begun.
            if (void* mapped = device.BeginBufferWrite(real, static_cast<std::uint32_t>(offset),
                                                       static_cast<std::uint32_t>(size)))
            {
                std::memcpy(mapped, data, static_cast<std::size_t>(size));
                device.EndBufferWrite(real, static_cast<std::uint32_t>(size));
            }
            return true;
        }
        case kGfxCmd_DrawBuffers:
        {
            // A head of 64 bytes, then 16 bytes for each stream and 32 for each range. Two streams
            // and three ranges make 64 + 32 + 96 = 192 bytes. A block with a count of zero is left
            // out.
            const std::uint8_t* head = ReadBlock(reader, 64, 8);
            const std::uint32_t streamCount = Field<std::uint32_t>(head, 8);
            const std::uint32_t rangeCount = Field<std::uint32_t>(head, 12);
            GfxVertexStream streams[4];
            if (streamCount != 0)
            {
                const std::uint8_t* items = ReadBlock(reader, streamCount * 16u, 8);
                for (std::uint32_t i = 0; i < streamCount && i < 4; ++i)
                    streams[i] = {RealBuffer(AddressField<GfxBuffer>(items, i * 16u)),
                                  Field<std::uint32_t>(items, i * 16u + 8)};
            }
            // Up to 16 ranges stay on the stack, and only a longer list takes temporary memory.
            // The array is declared outside the branch because the pointer to it is used until the
            // draw.
            DrawBuffersRange ranges[16];
            dynamic_array<DrawBuffersRange> manyRanges(kMemTempAlloc);
            DrawBuffersRange* rangePointer = ranges;
            if (rangeCount > 16)
            {
                manyRanges.resize_initialized(rangeCount);
                rangePointer = manyRanges.data();
            }
            if (rangeCount != 0)
            {
                const std::uint8_t* items = ReadBlock(reader, rangeCount * 32u, 4);
                for (std::uint32_t i = 0; i < rangeCount; ++i)
                    std::memcpy(&rangePointer[i], items + i * 32u, sizeof(DrawBuffersRange));
            }
            ChannelAssignments channels;
            std::memcpy(&channels, head + 24, sizeof(ChannelAssignments));
            // The byte is set when there are no channel assignments. Their 36 bytes from 24 to 59
            // are part of the head in both cases, so they can be copied without asking.
            const bool hasChannels = head[60] == 0;
            device.DrawBuffers(RealBuffer(AddressField<GfxBuffer>(head, 0)), streams, static_cast<int>(streamCount),
                               rangePointer, static_cast<int>(rangeCount),
                               ResolveVertexDeclaration(device, AddressField<VertexDeclaration>(head, 16)),
                               hasChannels ? &channels : nullptr);
            return true;
        }
        case kGfxCmd_DynamicVBOChunkRelease:
        {
            const std::uint8_t* head = ReadBlock(reader, 40, 8);
            const std::uint32_t stride = Field<std::uint32_t>(head, 0);
            const std::uint32_t vertexCount = Field<std::uint32_t>(head, 4);
            const std::uint32_t indexCount = Field<std::uint32_t>(head, 8);
            const int topology = Field<std::int32_t>(head, 12);
            const DynamicVBOChunkHandle clientHandle = Field<DynamicVBOChunkHandle>(head, 16);
            // The client filled memory of its own. The real chunk is requested only now, on the
            // thread that owns the device, and may be unavailable while the device's state is not
            // valid.
            DynamicVBO* vbo = device.IsValidState() ? device.GetDynamicVBO() : nullptr;
            DynamicVBOChunkHandle handle;
            const bool granted = vbo != nullptr && vbo->GetChunk(stride, vertexCount, indexCount, topology, &handle);
            // The vertices have to be taken out of the stream even if no chunk was granted; the
            // destination is null then. With a stride of 24 and 100 vertices that is 2400 bytes,
            // and 150 indices of two bytes add 300.
            reader.ReadStreamed(granted ? handle.vertexPointer : nullptr, stride * vertexCount);
            if (indexCount != 0)
                reader.ReadStreamed(granted ? handle.indexPointer : nullptr, indexCount * 2u);
            if (granted)
            {
                vbo->ReleaseChunk(handle, vertexCount, indexCount);
                // Draw records name the chunk by the client's id, and this entry leads them to the
                // real handle. A chunk that was not granted gets no entry here.
                m_Chunks[clientHandle.id] = handle;
            }
            return true;
        }
        case kGfxCmd_DynamicVBOChunkDraw:
        {
            const std::uint8_t* head = ReadBlock(reader, 80, 8);
            const std::uint32_t rangeCount = Field<std::uint32_t>(head, 72);
            // Ranges take 20 bytes each and are used where they lie. They are read before the
            // chunk is looked up, so that a draw that is dropped leaves nothing behind in the
            // stream.
            const auto* ranges =
                rangeCount != 0 ? static_cast<const ChunkDrawRange*>(reader.ReadItem(rangeCount * 20u, 4)) : nullptr;
            const DynamicVBOChunkHandle clientHandle = Field<DynamicVBOChunkHandle>(head, 48);
            DynamicVBO* vbo = device.IsValidState() ? device.GetDynamicVBO() : nullptr;
            const auto found = m_Chunks.find(clientHandle.id);
            // No entry means that the chunk was not granted or that its frame has ended. There is
            // nothing to draw from, so the draw is left out.
            if (vbo == nullptr || found == m_Chunks.end())
                return true;
            ChannelAssignments channels;
            std::memcpy(&channels, head, sizeof(ChannelAssignments));
            vbo->DrawChunk(found->second, &channels, Field<std::uint32_t>(head, 36),
                           ResolveVertexDeclaration(device, AddressField<VertexDeclaration>(head, 40)), ranges,
                           static_cast<int>(rangeCount));
            return true;
        }
        case kGfxCmd_EndDynamicVBOFrame:
            device.EndDynamicVBOFrame(static_cast<std::uint16_t>(reader.ReadU32()));
            // The real handles are good for one frame only. Dropping them keeps a later draw from
            // reaching a chunk of this frame through an old id.
            m_Chunks.clear();
            return true;
        case kGfxCmd_CallDisplayList:
        {
            auto* list = ReadAddressAs<ThreadedDisplayList>(reader);
            const std::uint32_t size = reader.ReadU32();
            // The values have to be in the list before its first command is read. The call record
            // brings them along, so each call can play the same list with different ones.
            list->ApplyPatchValues(static_cast<const std::uint8_t*>(reader.ReadItem(size, 4)), size);
            // Inside a list the call holds no reference of its own (the
            // recorded bytes are played again); leaving releases this one.
            if (m_Depth > 0)
                list->AddRef();
            // Returns before any of the list has run. Its commands come with the next RunCommand
            // calls, and the records behind this one wait until the end record.
            EnterDisplayList(*list);
            return true;
        }
        case kGfxCmd_EndDisplayList:
            LeaveDisplayList();
            return true;
        case kGfxCmd_AllocRenderSurface:
        {
            ClientRenderSurface* surface = ClientSurface(ReadAddressAs<void>(reader));
            surface->real = device.AllocRenderSurface(reader.ReadU8In4() != 0);
            return true;
        }
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            RenderSurfaceBase* destination = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            RenderSurfaceBase* source = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            // Both real surfaces are needed, and either may be missing if the device could not
            // allocate it. The two addresses are read one after the other, destination first.
            if (destination != nullptr && source != nullptr)
                device.CopyRenderSurfaceDesc(destination, source);
            return true;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientRenderSurface* surface = ClientSurface(ReadAddressAs<void>(reader));
            if (surface->real != nullptr)
                device.DeallocRenderSurface(surface->real);
            // Surface records come from labelled memory and not from new, so they go back with the
            // same label. The real surface has to go first, as its address is in the record.
            LabelledFree(surface, kMemGfxThread);
            return true;
        }
        case kGfxCmd_AcquireThreadOwnership:
            // The client takes the device: give it up on this thread.
            device.ReleaseThreadOwnership();
            m_OwnsDevice = false;
            // Answered last, so the client goes on only when this thread no longer holds the
            // device. The record below is the way back, and there the answer comes once the device
            // is held here again.
            Acknowledge();
            return true;
        case kGfxCmd_ReleaseThreadOwnership:
            // The names of the two records speak of the client: when it releases the device, this
            // thread acquires it and becomes the owner thread again.
            device.AcquireThreadOwnership();
            SetRealGfxDeviceOwnerThread();
            m_OwnsDevice = true;
            Acknowledge();
            return true;
        case kGfxCmd_InsertCustomMarker: device.InsertCustomMarker(static_cast<std::int32_t>(reader.ReadU32())); return true;
        case kGfxCmd_IssuePluginEvent:
        {
            auto function = reinterpret_cast<PluginRenderEventFunc>(const_cast<void*>(reader.ReadAddress()));
            device.IssuePluginEvent(function, static_cast<std::int32_t>(reader.ReadU32()));
            return true;
        }
        case kGfxCmd_SetComputeBufferData:
        {
            const ComputeBufferID buffer = reader.ReadU32();
            const auto size = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            // Compute data goes through m_Scratch whatever its size, unlike ReadPayload, which
            // uses small blocks in place. The client has to write it streamed in each case.
            m_Scratch.resize_uninitialized(size);
            reader.ReadStreamed(m_Scratch.data(), size);
            device.SetComputeBufferData(buffer, m_Scratch.data(), size);
            return true;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            const ComputeBufferID buffer = reader.ReadU32();
            const auto size = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            // The device writes straight to the caller's memory, so the answer must not be sent
            // before this returns.
            device.GetComputeBufferData(buffer, ReadAddressAs<void>(reader), size);
            Acknowledge();
            return true;
        }
        case kGfxCmd_SetComputeBufferCounter:
        {
            const ComputeBufferID buffer = reader.ReadU32();
            device.SetComputeBufferCounter(buffer, reader.ReadU32());
            return true;
        }
        case kGfxCmd_CopyComputeBufferCount:
        {
            // Operands get lines of their own because C++ does not fix the order in which
            // arguments are evaluated, and two reads in one call could be swapped. A single last
            // read may stay in the call.
            const ComputeBufferID source = reader.ReadU32();
            const ComputeBufferID destination = reader.ReadU32();
            device.CopyComputeBufferCount(source, destination, reader.ReadU32());
            return true;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        {
            const int index = static_cast<std::int32_t>(reader.ReadU32());
            device.SetRandomWriteTargetTexture(index, reader.ReadU32());
            return true;
        }
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int index = static_cast<std::int32_t>(reader.ReadU32());
            device.SetRandomWriteTargetBuffer(index, reader.ReadU32());
            return true;
        }
        case kGfxCmd_ClearRandomWriteTargets: device.ClearRandomWriteTargets(); return true;
        case kGfxCmd_CreateComputeProgram:
        {
            auto* handle = ReadAddressAs<ClientComputeProgram>(reader);
            const auto size = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            m_Scratch.resize_uninitialized(size);
            reader.ReadStreamed(m_Scratch.data(), size);
            handle->real = device.CreateComputeProgram(m_Scratch.data(), size);
            return true;
        }
        case kGfxCmd_DestroyComputeProgram:
        {
            auto* handle = ReadAddressAs<ClientComputeProgram>(reader);
            if (handle->real != nullptr)
                device.DestroyComputeProgram(handle->real);
            delete handle;
            return true;
        }
        case kGfxCmd_ResolveComputeProgramResources:
        {
            const std::uint8_t* item = ReadBlock(reader, 40, 8);
            auto* handle = AddressField<ClientComputeProgram>(item, 0);
            // The three tables are the client's own objects, used directly through their
            // addresses. That works because the client is waiting; the answer below ends the time
            // in which they may be touched.
            device.ResolveComputeProgramResources(handle->real, *AddressField<ComputeKernelBindings>(item, 8),
                                                  *AddressField<ComputeConstantBufferList>(item, 16),
                                                  *AddressField<ComputeUniformList>(item, 24), item[32] != 0);
            Acknowledge();
            return true;
        }
        case kGfxCmd_CreateComputeConstantBuffers:
        {
            const std::uint32_t count = reader.ReadU32();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const ComputeBufferID id = reader.ReadU32();
                const std::uint32_t size = reader.ReadU32();
                // A constant buffer is made as a single element as large as the whole buffer: a
                // size of 256 gives count 1, stride 256 and no flags.
                device.CreateComputeBuffer(id, 1, size, 0);
            }
            return true;
        }
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            const std::uint32_t count = reader.ReadU32();
            for (std::uint32_t i = 0; i < count; ++i)
                device.DestroyComputeBuffer(reader.ReadU32());
            return true;
        }
        case kGfxCmd_CreateComputeBuffer:
        {
            const ComputeBufferID buffer = reader.ReadU32();
            const auto count = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            const auto stride = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            device.CreateComputeBuffer(buffer, count, stride, reader.ReadU32());
            return true;
        }
        case kGfxCmd_DestroyComputeBuffer: device.DestroyComputeBuffer(reader.ReadU32()); return true;
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const std::uint32_t count = reader.ReadU32();
            ComputeBindingTables bindings;
            bindings.dirtyMask = reader.ReadU32();
            dynamic_array<ComputeBufferID> ids(kMemTempAlloc);
            dynamic_array<std::uint32_t> sizes(kMemTempAlloc);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                // Three words for each buffer, spread over parallel arrays: index i in ids, sizes
                // and bindings means the same buffer.
                ids.push_back(reader.ReadU32());
                sizes.push_back(reader.ReadU32());
                bindings.constantBufferBindings.push_back(static_cast<std::int32_t>(reader.ReadU32()));
            }
            const auto total = static_cast<std::uint32_t>(reader.ReadItem<std::uint64_t>(8));
            // Sized once for all buffers before pointers into it are taken, since another resize
            // could move the memory under them.
            m_Scratch.resize_uninitialized(total);
            reader.ReadStreamed(m_Scratch.data(), total);
            dynamic_array<const void*> data(kMemTempAlloc);
            std::uint32_t offset = 0;
            for (std::uint32_t i = 0; i < count; ++i)
            {
                // The contents lie back to back without padding. Sizes of 64, 16 and 32 start at
                // 0, 64 and 80 and make a total of 112, which has to be the total in the record.
                data.push_back(m_Scratch.data() + offset);
                offset += sizes[i];
            }
            device.UpdateComputeConstantBuffers(static_cast<int>(count), ids.data(), sizes.data(), data.data(), bindings);
            return true;
        }
        case kGfxCmd_UpdateComputeResources:
        {
            ComputeResourceBindings resources;
            // Three lists follow in a fixed order, each with its count in front and with 4, 4 and
            // 5 words for an entry. One texture, one buffer and two random writes take 3 + 4 + 4 +
            // 10 = 21 words.
            resources.textures.resize(reader.ReadU32());
            for (ComputeTextureInput& texture : resources.textures)
            {
                texture.texture = reader.ReadU32();
                texture.unit = static_cast<std::int32_t>(reader.ReadU32());
                texture.dimension = static_cast<std::int32_t>(reader.ReadU32());
                texture.builtinSampler = static_cast<std::int32_t>(reader.ReadU32());
            }
            resources.inputBuffers.resize(reader.ReadU32());
            for (ComputeBufferInput& buffer : resources.inputBuffers)
            {
                buffer.buffer = reader.ReadU32();
                buffer.binding = static_cast<std::int32_t>(reader.ReadU32());
                buffer.counterBinding = static_cast<std::int32_t>(reader.ReadU32());
                buffer.counterOffset = static_cast<std::int32_t>(reader.ReadU32());
            }
            resources.randomWrites.resize(reader.ReadU32());
            for (ComputeRandomWrite& write : resources.randomWrites)
            {
                write.texture = reader.ReadU32();
                write.buffer = reader.ReadU32();
                write.binding = static_cast<std::int32_t>(reader.ReadU32());
                write.counterBinding = static_cast<std::int32_t>(reader.ReadU32());
                write.counterOffset = static_cast<std::int32_t>(reader.ReadU32());
            }
            device.UpdateComputeResources(resources);
            return true;
        }
        case kGfxCmd_DestroyComputeBufferHandle: device.DestroyComputeBufferHandle(ReadAddressAs<void>(reader)); return true;
        case kGfxCmd_DispatchComputeProgram:
        {
            auto* handle = ReadAddressAs<ClientComputeProgram>(reader);
            const std::uint32_t x = reader.ReadU32();
            const std::uint32_t y = reader.ReadU32();
            device.DispatchComputeProgram(handle->real, x, y, reader.ReadU32());
            return true;
        }
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            auto* handle = ReadAddressAs<ClientComputeProgram>(reader);
            const ComputeBufferID buffer = reader.ReadU32();
            device.DispatchComputeProgramIndirect(handle->real, buffer, reader.ReadU32());
            return true;
        }
        case kGfxCmd_DrawNullGeometry:
        {
            const int topology = static_cast<std::int32_t>(reader.ReadU32());
            const int vertexCount = static_cast<std::int32_t>(reader.ReadU32());
            device.DrawNullGeometry(topology, vertexCount, static_cast<std::int32_t>(reader.ReadU32()));
            return true;
        }
        case kGfxCmd_DrawNullGeometryIndirect:
        {
            const int topology = static_cast<std::int32_t>(reader.ReadU32());
            const ComputeBufferID buffer = reader.ReadU32();
            device.DrawNullGeometryIndirect(topology, buffer, reader.ReadU32());
            return true;
        }
        case kGfxCmd_DestroyGpuProgram: device.DestroyGpuProgram(ReadAddressAs<GpuProgram>(reader)); return true;
        case kGfxCmd_SetStereoTarget: device.SetStereoTarget(reader.ReadU32() != 0); return true;
        // The record holds only the mode word, so the second argument is a fixed zero.
        case kGfxCmd_SetStereoMode: device.SetStereoMode(reader.ReadU32(), 0.0f); return true;
        case kGfxCmd_ForwardToOptionalModule:
        {
            const std::uint8_t* item = ReadBlock(reader, 8, 4);
            device.ForwardToOptionalModule(Field<std::uint32_t>(item, 0), Field<std::uint32_t>(item, 4));
            return true;
        }
        // The record has no operands. The requests wait in m_Requests, and this only makes the
        // thread that owns the device look there.
        case kGfxCmd_CreateGpuProgram: ProcessProgramRequests(); return true;
        case kGfxCmd_SetTextureName:
        {
            const std::uint8_t* head = ReadBlock(reader, 8, 4);
            // The device gets the pointer without a length, so the length in the head has to count
            // the terminating zero.
            const auto* name = static_cast<const char*>(reader.ReadItem(Field<std::uint32_t>(head, 4), 4));
            device.SetTextureName(Field<std::uint32_t>(head, 0), name);
            return true;
        }
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetBufferName:
        case kGfxCmd_SetGpuProgramName:
        {
            // The three naming records share one layout, and the id decides what the address
            // means. Surfaces and buffers are the client's and have to be resolved, and are passed
            // over if they have no real object; a GpuProgram address is the real one already.
            const std::uint8_t* head = ReadBlock(reader, 16, 8);
            const auto* name = static_cast<const char*>(reader.ReadItem(Field<std::uint32_t>(head, 8), 4));
            if (id == kGfxCmd_SetRenderSurfaceName)
            {
                if (RenderSurfaceBase* real = RealSurface(AddressField<RenderSurfaceBase>(head, 0)))
                    device.SetRenderSurfaceName(real, name);
            }
            else if (id == kGfxCmd_SetBufferName)
            {
                if (GfxBuffer* real = RealBuffer(AddressField<GfxBuffer>(head, 0)))
                    device.SetBufferName(real, name);
            }
            else
                device.SetGpuProgramName(AddressField<GpuProgram>(head, 0), name);
            return true;
        }
        case kGfxCmd_QueryHookD: device.QueryHookD(reader.ReadU32()); return true;
        case kGfxCmd_SetAsyncUploadSettings:
        {
            const int timeSlice = static_cast<std::int32_t>(reader.ReadU32());
            device.SetAsyncUploadSettings(timeSlice, static_cast<std::int32_t>(reader.ReadU32()));
            return true;
        }
        case kGfxCmd_WaitForAsyncUpload:
        {
            // Read to keep the stream in step, although its name says it has no use; it is passed
            // on unchanged.
            const std::uint32_t ignored = reader.ReadU32();
            // An eight-byte aligned block behind a single word can leave a gap of four bytes. It
            // is skipped correctly only because size and alignment here are those the record was
            // written with.
            const std::uint8_t* pair = ReadBlock(reader, 16, 8);
            const int bufferSize = static_cast<std::int32_t>(reader.ReadU32());
            device.WaitForAsyncUpload(ignored, AddressField<AsyncUploadRequest>(pair, 0),
                                      static_cast<std::uint32_t>(Field<std::uint64_t>(pair, 8)), bufferSize);
            Acknowledge();
            return true;
        }
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            RenderSurfaceBase* depth = RealSurface(ReadAddressAs<RenderSurfaceBase>(reader));
            device.SetBackBufferColorDepthSurface(color, depth);
            return true;
        }
        default:
            // Written by no operation of this player (10081, 10166, 10167, and
            // the geometry-job and batching records the client runs itself).
            return false;
    }
}
