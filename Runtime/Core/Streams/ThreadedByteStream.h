#pragma once
// ThreadedByteStream: a ring of bytes that carries values from exactly one
// writer thread to exactly one reader thread without locks (mode
// kStreamModeThreaded), a growable single-thread recording buffer
// (kStreamModeGrowable), or a read-only view on outside memory
// (kStreamModeExternal, the default of a new stream).
//
// The stream carries no type information: the reader must read exactly the
// values the writer wrote, in the same order, with the same sizes and
// alignments. A value is never split: when its end would pass the end of the
// ring it is placed at offset 0 and the bytes left at the end are skipped, by
// both sides alike.
//
// Thread contract: in kStreamModeThreaded one thread writes (Write*,
// GetWriteDataPointer, WriteSubmitData, WriteStreamingData) and one other
// thread reads (Read*, GetReadDataPointer, ReadReleaseData,
// ReadStreamingData); Create and Destroy belong to the owner while neither
// side runs. The other modes are used by one thread at a time.
//
// A full ring blocks the writer until the reader releases space; an empty
// ring blocks the reader until the writer submits. A side first spins, then
// sleeps on its semaphore; the other side's next publish wakes it. Once its
// value fits, a side that had to look at the other side's position waits a
// little longer, without sleeping, while the other side still moves, for
// room or data for a batch of values, so that the two do not run in step a
// value apart (see kBatchBytes); it never waits so for more than a few
// microseconds, and goes on as soon as the other side stops. A single
// value larger than the ring can never fit: callers keep values small and
// stream large blocks in chunks of at most GetMaxChunkSize. Asking for more
// than can ever fit, or reading past the data of a non-threaded stream, is a
// bug: it asserts and the data pointer is null (a typed write is dropped, a
// typed read yields a zero value).

#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class Semaphore;

enum ThreadedByteStreamMode : std::int32_t
{
    kStreamModeThreaded = 0,  // one writer thread, one reader thread
    kStreamModeExternal = 1,  // buffer given from outside, not owned
    kStreamModeGrowable = 2,  // one thread writes, the buffer grows
};

// Written after every chunk of streamed data; the reader skips it unchecked.
constexpr std::uint32_t kStreamChunkMarker = 1234;

class ThreadedByteStream
{
public:
    static constexpr std::int32_t kDefaultGrowthMinimum = 8192;
    static constexpr std::int32_t kDefaultSpinCount = 10000;

    ThreadedByteStream();
    ThreadedByteStream(ThreadedByteStreamMode mode, std::int32_t size);
    ~ThreadedByteStream();
    ThreadedByteStream(const ThreadedByteStream&) = delete;
    ThreadedByteStream& operator=(const ThreadedByteStream&) = delete;

    // Sets the mode; a non-zero size allocates the buffer (label Utility,
    // alignment 64). In kStreamModeThreaded it creates the two semaphores.
    void Create(ThreadedByteStreamMode mode, std::int32_t size);
    // kStreamModeExternal over outside memory: the reader may read exactly
    // size bytes; nothing can be written; nothing is freed.
    void CreateFromMemory(void* buffer, std::int32_t size);
    // Both sides start again at offset 0 (records anew into a growable stream).
    void ResetWriteState();
    // Frees an owned buffer and the semaphores; back to the defaults.
    void Destroy();

    // Rounds spun at most before a side sleeps (it sleeps sooner once the
    // other side has not moved for a few microseconds). Tests lower it to
    // make both sides sleep.
    void SetSpinCount(std::int32_t spinCount) { m_SpinCount = spinCount; }

    // Writer side.
    template <typename T>
    void WriteValue(const T& value);
    // Room for size bytes at the given alignment; the bytes must be filled
    // before the next write.
    void* GetWriteDataPointer(std::int32_t size, std::int32_t alignment);
    void WriteBytes(const void* data, std::int32_t size);
    void WriteSubmitData();
    void WriteStreamingData(const void* data, std::uint32_t size, std::int32_t alignment, std::uint32_t chunkSize);

    // Reader side.
    template <typename T>
    T ReadValue();
    template <typename T>
    void ReadValue(T& value) { value = ReadValue<T>(); }
    const void* GetReadDataPointer(std::int32_t size, std::int32_t alignment);
    void ReadBytes(void* destination, std::int32_t size);
    void ReadReleaseData();
    // A null destination skips the block.
    void ReadStreamingData(void* destination, std::uint32_t size, std::int32_t alignment, std::uint32_t chunkSize);

    void* GetBuffer() const { return m_Buffer; }
    ThreadedByteStreamMode GetMode() const { return static_cast<ThreadedByteStreamMode>(m_Mode); }
    std::int32_t GetSize() const { return m_Size; }
    // In kStreamModeGrowable the bytes written so far, else the buffer size.
    std::int32_t GetAllocatedSize() const;
    std::int32_t GetMaxChunkSize() const { return m_Size / 2; }

    // How often each side went to sleep. Only its own side changes a counter;
    // any thread may read it (tests wait for a side to be asleep).
    std::int32_t GetWriterSleepCount() const { return m_WriterSleepCount.load(std::memory_order_relaxed); }
    std::int32_t GetReaderSleepCount() const { return m_ReaderSleepCount.load(std::memory_order_relaxed); }

    // The bytes that values of type T are placed at: 8-byte and larger
    // alignments are honoured, everything else is packed.
    template <typename T>
    static constexpr std::int32_t ValueAlignment()
    {
        return alignof(T) >= 8 ? static_cast<std::int32_t>(alignof(T)) : 1;
    }

private:
    // Both return false when the value can never fit (the caller gets null).
    bool HandleWriteOverflow(std::int32_t& start, std::int32_t& end);
    bool HandleReadOverflow(std::int32_t& start, std::int32_t& end);
    void WakeReader();
    void WakeWriter();
    // Publishes a side's position so that the next look at the other side's
    // waiting flag cannot pass it (see BarrierBeforeSleep).
    void Publish(std::atomic<std::int32_t>& position, std::int32_t value);
    void BarrierBeforeSleep();
    // Where a side that has to look at the other one would like that side to
    // be before it goes on with a value ending at end (see kBatchBytes).
    std::int32_t BatchEnd(std::int32_t end) const;
    void ResetFields();

    // Stream positions are 32-bit counters that wrap around; they are only
    // compared through their difference, computed without signed overflow.
    static std::int32_t PositionDifference(std::int32_t a, std::int32_t b)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    }
    static std::int32_t PositionAdd(std::int32_t a, std::int32_t b)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static std::int32_t AlignUp(std::int32_t offset, std::int32_t alignment)
    {
        return alignment > 1 ? (offset + alignment - 1) & ~(alignment - 1) : offset;
    }

    // Shared settings, written only by the owner.
    std::int32_t m_Mode;
    char* m_Buffer;
    std::int32_t m_Size;
    std::int32_t m_GrowthMinimum;
    std::int32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    bool m_OwnsBuffer;
    bool m_ProcessBarrier = false;

    // Each published position shares its line with the other side's waiting
    // flag: the side that publishes is the one that then looks at the flag.
    // A flag is 1 while its side is about to sleep or sleeps; the other side
    // changes it back to 0 (compare-exchange) and only then signals.
    //
    // Published by the reader (Publish), read by the writer.
    alignas(64) std::atomic<std::int32_t> m_ReaderPublished;
    std::atomic<std::int32_t> m_WriterWaiting;
    // The processor the reader was on when it last had to look at the
    // writer's position; the writer reads it before it spins.
    std::atomic<std::int32_t> m_ReaderCpu;
    // Published by the writer (Publish), read by the reader.
    alignas(64) std::atomic<std::int32_t> m_WriterPublished;
    std::atomic<std::int32_t> m_ReaderWaiting;
    // The writer's processor likewise, for the reader.
    std::atomic<std::int32_t> m_WriterCpu;

    // The reader's own state.
    alignas(64) std::int32_t m_ReaderOffset;
    std::int32_t m_ReaderLimit;
    std::int32_t m_ReaderLapBase;
    std::atomic<std::int32_t> m_ReaderSleepCount;

    // The writer's own state.
    alignas(64) std::int32_t m_WriterOffset;
    std::int32_t m_WriterLimit;
    std::int32_t m_WriterLapBase;
    std::atomic<std::int32_t> m_WriterSleepCount;
};

template <typename T>
void ThreadedByteStream::WriteValue(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values travel through the stream");
    void* destination = GetWriteDataPointer(static_cast<std::int32_t>(sizeof(T)), ValueAlignment<T>());
    if (destination != nullptr)
        std::memcpy(destination, &value, sizeof(T));
}

template <typename T>
T ThreadedByteStream::ReadValue()
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values travel through the stream");
    T value{};
    const void* source = GetReadDataPointer(static_cast<std::int32_t>(sizeof(T)), ValueAlignment<T>());
    if (source != nullptr)
        std::memcpy(&value, source, sizeof(T));
    return value;
}
