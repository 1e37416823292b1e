#include "Runtime/Core/Streams/ThreadedByteStream.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <linux/membarrier.h>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr int kBufferAlignment = 64;
constexpr int kGrowAlignment = 16;

// Values of this size and up are copied by CopyValueBytes' own loop: the
// least size for which the C library can be set to use the string copy.
constexpr std::size_t kLargeValueBytes = 256;

// The stream's copies of a value's bytes into and out of the ring. From a few
// KB up the C library's memcpy switches to the processor's string copy, which
// on some processors runs at a twentieth of the vector copy's speed for some
// pairs of addresses, depending only on how the two are placed within their
// cache lines: the stream's speed then hung on where its callers' buffers
// happened to lie. Large values are moved in 64-byte blocks of unaligned
// vector loads and stores instead, whose speed does not depend on the
// addresses; a rest shorter than a block is copied as the value's last 64
// bytes, over bytes already copied. Smaller values go to memcpy.
void CopyValueBytes(void* destination, const void* source, std::size_t size)
{
    char* to = static_cast<char*>(destination);
    const char* from = static_cast<const char*>(source);
    if (size < kLargeValueBytes)
    {
        // Knowing the size small, the compiler would copy it inline with a
        // string instruction, slower than the library's call for these sizes.
        asm("" : "+r"(size));
        std::memcpy(to, from, size);
        return;
    }
    for (; size >= 64; to += 64, from += 64, size -= 64)
        std::memcpy(to, from, 64);
    if (size > 0)
        std::memcpy(to + size - 64, from + size - 64, 64);
}

Semaphore* NewSemaphore()
{
    void* memory = LabelledNew(sizeof(Semaphore), kMemThread, alignof(Semaphore), "", 0);
    return memory != nullptr ? new (memory) Semaphore() : nullptr;
}

void DeleteSemaphore(Semaphore* semaphore)
{
    if (semaphore == nullptr)
        return;
    semaphore->~Semaphore();
    LabelledDelete(semaphore, kMemThread);
}

inline void FullBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// A publish followed by a look at the other side's waiting flag needs a full
// barrier between the two, and one per value is what made the stream slow:
// it waits for every byte of the value to reach the other core. With the
// system's process-wide barrier the side about to sleep pays instead: its
// barrier call orders the publishing side's store and load as a fence would,
// so the publish is a plain release store. Without it, the publish keeps its
// own full barrier.
bool HasProcessBarrier()
{
    static const bool available = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
}

void ProcessBarrier()
{
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A side that waited this long for the other one while it spins is almost
// surely waiting for a side the system took off its core, not for one that
// is merely a value behind: it sleeps then, rather than spend the rest of its
// spins, so that its own core goes to whoever can use it (under load, often
// the other side) and the wake that follows finds more than one value ready.
// A pause lasts from a cycle to a few dozen nanoseconds by processor, so the
// time is measured rather than counted in pauses.
constexpr std::chrono::nanoseconds kMaxSpinTime(5000);
// Pauses between looks at the clock.
constexpr std::int32_t kPausesPerClockLook = 16;

// A side that had to look at the other side's position goes on only once the
// other side is this far past the value it needs (at most a quarter of the
// ring ahead), as long as the other side keeps moving. Going on at the first
// value that fit let the two sides run in step one value apart: each
// published position and each value's bytes then crossed between the cores
// on their own, with the line still busy on the other side, and the stream
// ran at the pace of that crossing rather than of its copies. A batch apart,
// each side touches lines the other side is done with, and one look at the
// other side's position serves a batch of values.
constexpr std::int32_t kBatchBytes = 16 * 1024;
// While a side has room for its value and waits for the rest of a batch, it
// looks at the other side's position as seldom as it can: each look takes
// the line from the side that publishes, whose next publish then waits for
// the line to come back, and the stores behind it with it; looking every
// few pauses held the other side at the pace of the line's round trip
// between the cores. The first look comes after kFirstBatchLook; a position
// that did not move by then means the other side stopped (it has nothing
// more for now, or it waits itself), and the side goes on with what it has.
// Otherwise the side waits for as long as the rest of the batch should take
// at the pace just seen, and looks again.
constexpr std::chrono::nanoseconds kFirstBatchLook(250);
// The side goes on at the latest after this long, however the other side
// moves.
constexpr std::chrono::nanoseconds kMaxBatchWait(4000);

// A side's wait for the rest of a batch once its value fits.
class BatchWait
{
public:
    // Called after each look with the limit it gave: pauses until the next
    // look is due, or returns false when the side should go on instead.
    bool PauseBeforeLook(std::int32_t limit, std::int32_t wanted)
    {
        const auto now = std::chrono::steady_clock::now();
        std::chrono::nanoseconds delay = kFirstBatchLook;
        if (!m_Started)
        {
            m_Started = true;
            m_Start = now;
        }
        else
        {
            // The caller only asks again when the limit moved since the last look.
            const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_LastLook);
            const std::int64_t moved = std::max<std::int64_t>(1, limit - m_LastLimit);
            delay = std::chrono::nanoseconds(elapsed.count() * (static_cast<std::int64_t>(wanted) - limit) / moved);
        }
        m_LastLook = now;
        m_LastLimit = limit;
        const auto end = std::min(now + delay, m_Start + kMaxBatchWait);
        if (end <= now)
            return false;
        for (auto time = now; time < end; time = std::chrono::steady_clock::now())
            SpinPause();
        return true;
    }

private:
    bool m_Started = false;
    std::int32_t m_LastLimit = 0;
    std::chrono::steady_clock::time_point m_Start;
    std::chrono::steady_clock::time_point m_LastLook;
};

// How long a side spins before it sleeps while it waits for the other side,
// which was on otherCpu when it last had to look at this side. On the same
// processor the other side can only move once this one stops: spinning there
// only delayed it by the whole spin at every turn, so the side sleeps at once.
std::chrono::nanoseconds SpinTimeBeforeSleep(const std::atomic<std::int32_t>& otherCpu)
{
    const int cpu = sched_getcpu();
    return cpu >= 0 && otherCpu.load(std::memory_order_relaxed) == cpu ? std::chrono::nanoseconds(0) : kMaxSpinTime;
}

// Counts a side's spins while it waits for the other one.
class SpinWait
{
public:
    explicit SpinWait(std::int32_t limit) : m_Limit(limit) {}

    // The time is set before the first spin, once the side knows it must.
    bool HasMaxTime() const { return m_HasMaxTime; }
    void SetMaxTime(std::chrono::nanoseconds maxTime)
    {
        m_MaxTime = maxTime;
        m_HasMaxTime = true;
    }

    // Pauses once; false, without pausing, when the side should sleep: it
    // spun its limit, or for longer than its time.
    bool Spin()
    {
        if (m_Spins >= m_Limit)
            return false;
        if (m_Spins % kPausesPerClockLook == 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (m_Spins == 0)
                m_Start = now;
            else if (now - m_Start > m_MaxTime)
                return false;
        }
        ++m_Spins;
        SpinPause();
        return true;
    }
    // After a sleep, the next wait spins anew.
    void Restart() { m_Spins = 0; }

private:
    std::int32_t m_Limit;
    std::chrono::nanoseconds m_MaxTime = kMaxSpinTime;
    bool m_HasMaxTime = false;
    std::int32_t m_Spins = 0;
    std::chrono::steady_clock::time_point m_Start;
};
}

ThreadedByteStream::ThreadedByteStream()
{
    ResetFields();
}

ThreadedByteStream::ThreadedByteStream(ThreadedByteStreamMode mode, std::int32_t size)
{
    ResetFields();
    Create(mode, size);
}

ThreadedByteStream::~ThreadedByteStream()
{
    Destroy();
}

void ThreadedByteStream::ResetFields()
{
    m_Mode = kStreamModeExternal;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowthMinimum = kDefaultGrowthMinimum;
    m_SpinCount = kDefaultSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_OwnsBuffer = false;
    m_ProcessBarrier = false;
    m_WriterWaiting.store(0, std::memory_order_relaxed);
    m_ReaderWaiting.store(0, std::memory_order_relaxed);
    m_ReaderPublished.store(0, std::memory_order_relaxed);
    m_WriterPublished.store(0, std::memory_order_relaxed);
    m_ReaderOffset = 0;
    m_ReaderLimit = 0;
    m_ReaderLapBase = 0;
    m_ReaderSleepCount.store(0, std::memory_order_relaxed);
    m_ReaderCpu.store(-1, std::memory_order_relaxed);
    m_WriterOffset = 0;
    m_WriterLimit = 0;
    m_WriterLapBase = 0;
    m_WriterSleepCount.store(0, std::memory_order_relaxed);
    m_WriterCpu.store(-1, std::memory_order_relaxed);
}

void ThreadedByteStream::Create(ThreadedByteStreamMode mode, std::int32_t size)
{
    Destroy();
    m_Mode = mode;
    if (size > 0)
    {
        m_Buffer = static_cast<char*>(LabelledAlloc(static_cast<std::uint64_t>(size), kBufferAlignment, kMemUtility,
                                                    kAllocateOptionNone, "", 0));
        m_Size = m_Buffer != nullptr ? size : 0;
        // Owned whatever the mode: a buffer this stream allocated is this
        // stream's to free, even in the external mode.
        m_OwnsBuffer = m_Buffer != nullptr;
    }
    m_WriterLimit = m_Size;
    if (mode == kStreamModeThreaded)
    {
        m_WriterSemaphore = NewSemaphore();
        m_ReaderSemaphore = NewSemaphore();
        m_ProcessBarrier = HasProcessBarrier();
    }
}

void ThreadedByteStream::Publish(std::atomic<std::int32_t>& position, std::int32_t value)
{
    if (m_ProcessBarrier)
    {
        position.store(value, std::memory_order_release);
        // The sleeper's process barrier stands in for a fence here; the
        // compiler must still keep the store before the flag's load.
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    else
    {
        // One exchange is a full barrier on both sides of the store.
        position.exchange(value);
    }
}

void ThreadedByteStream::BarrierBeforeSleep()
{
    FullBarrier();
    if (m_ProcessBarrier)
        ProcessBarrier();
}

std::int32_t ThreadedByteStream::BatchEnd(std::int32_t end) const
{
    return std::max(end, std::min(m_Size, end + std::min(kBatchBytes, m_Size / 4)));
}

void ThreadedByteStream::CreateFromMemory(void* buffer, std::int32_t size)
{
    Destroy();
    m_Mode = kStreamModeExternal;
    m_Buffer = static_cast<char*>(buffer);
    m_Size = buffer != nullptr ? size : 0;
    m_ReaderLimit = m_Size;
    m_WriterPublished.store(m_Size, std::memory_order_relaxed);
}

void ThreadedByteStream::ResetWriteState()
{
    m_ReaderOffset = 0;
    m_ReaderLimit = 0;
    m_ReaderLapBase = 0;
    m_WriterOffset = 0;
    m_WriterLapBase = 0;
    m_WriterLimit = m_Size;
    // Both sides start again at stream position 0, so what they published
    // before no longer describes the buffer.
    m_ReaderPublished.store(0, std::memory_order_relaxed);
    m_WriterPublished.store(0, std::memory_order_relaxed);
}

void ThreadedByteStream::Destroy()
{
    if (m_Buffer != nullptr && m_OwnsBuffer)
        LabelledFree(m_Buffer, kMemUtility);
    DeleteSemaphore(m_WriterSemaphore);
    DeleteSemaphore(m_ReaderSemaphore);
    ResetFields();
}

std::int32_t ThreadedByteStream::GetAllocatedSize() const
{
    return m_Mode == kStreamModeGrowable ? m_WriterOffset : m_Size;
}

// --- Writer side -----------------------------------------------------------

void* ThreadedByteStream::GetWriteDataPointer(std::int32_t size, std::int32_t alignment)
{
    std::int32_t start = AlignUp(m_WriterOffset, alignment);
    const std::int64_t wideEnd = static_cast<std::int64_t>(start) + size;
    if (size < 0 || wideEnd > std::numeric_limits<std::int32_t>::max())
    {
        ASSERT(false, "ThreadedByteStream: value size out of range");
        return nullptr;
    }
    std::int32_t end = static_cast<std::int32_t>(wideEnd);
    if (end > m_WriterLimit && !HandleWriteOverflow(start, end))
        return nullptr;
    m_WriterOffset = end;
    return m_Buffer + start;
}

void ThreadedByteStream::WriteBytes(const void* data, std::int32_t size)
{
    void* destination = GetWriteDataPointer(size, 1);
    if (destination != nullptr && size > 0)
        CopyValueBytes(destination, data, static_cast<std::size_t>(size));
}

void ThreadedByteStream::WriteSubmitData()
{
    Publish(m_WriterPublished, PositionAdd(m_WriterLapBase, m_WriterOffset));
    WakeReader();
}

// A plain look first: the exchange would fail on 0 anyway, and a failed
// exchange still takes the cache line away from the other side.
void ThreadedByteStream::WakeReader()
{
    std::int32_t expected = 1;
    if (m_ReaderWaiting.load() == 1 && m_ReaderWaiting.compare_exchange_strong(expected, 0))
        m_ReaderSemaphore->Signal();
}

void ThreadedByteStream::WakeWriter()
{
    std::int32_t expected = 1;
    if (m_WriterWaiting.load() == 1 && m_WriterWaiting.compare_exchange_strong(expected, 0))
        m_WriterSemaphore->Signal();
}

bool ThreadedByteStream::HandleWriteOverflow(std::int32_t& start, std::int32_t& end)
{
    if (m_Mode == kStreamModeGrowable)
    {
        const std::int64_t growth = std::max<std::int64_t>(m_GrowthMinimum, end - start);
        // Alignment padding can put the start past the old size; the new size
        // must still reach the value's end.
        const std::int64_t newSize = std::max<std::int64_t>(static_cast<std::int64_t>(m_Size) + growth, end);
        if (newSize > std::numeric_limits<std::int32_t>::max())
        {
            ASSERT(false, "ThreadedByteStream: growable stream too large");
            return false;
        }
        void* grown = LabelledRealloc(m_OwnsBuffer ? m_Buffer : nullptr, static_cast<std::uint64_t>(newSize),
                                      kGrowAlignment, kMemUtility, kAllocateOptionNone, "", 0);
        if (grown == nullptr)
            return false;
        m_Buffer = static_cast<char*>(grown);
        m_OwnsBuffer = true;
        m_Size = static_cast<std::int32_t>(newSize);
        m_WriterLimit = m_Size;
        return true;
    }

    const std::int32_t length = end - start;
    if (m_Mode != kStreamModeThreaded || length > m_Size)
    {
        ASSERT(false, "ThreadedByteStream: value does not fit the stream");
        return false;
    }

    // Wrap-around: a value is never split. It moves to offset 0 of the next
    // lap; the reader makes the same move at the same value.
    if (end > m_Size)
    {
        start = 0;
        end = length;
        m_WriterOffset = 0;
        m_WriterLapBase = PositionAdd(m_WriterLapBase, m_Size);
    }

    // The writer may write up to the reader's position one lap earlier.
    auto writableLimit = [this](std::int32_t readerPublished) {
        const std::int32_t ahead = PositionAdd(m_Size, PositionDifference(readerPublished, m_WriterLapBase));
        return std::min(m_Size, std::max(0, ahead));
    };

    std::int32_t lastReaderPublished = m_ReaderPublished.load(std::memory_order_acquire);
    std::int32_t limit = writableLimit(lastReaderPublished);
    const std::int32_t wanted = BatchEnd(end);
    m_WriterCpu.store(sched_getcpu(), std::memory_order_relaxed);
    SpinWait spin(m_SpinCount);
    BatchWait batch;
    while (limit < wanted)
    {
        if (limit >= end)
        {
            if (!batch.PauseBeforeLook(limit, wanted))
                break;
            const std::int32_t published = m_ReaderPublished.load(std::memory_order_acquire);
            if (published == lastReaderPublished)
                break;
            lastReaderPublished = published;
            limit = writableLimit(published);
            continue;
        }
        if (!spin.HasMaxTime())
            spin.SetMaxTime(SpinTimeBeforeSleep(m_ReaderCpu));
        if (!spin.Spin())
        {
            m_WriterWaiting.fetch_add(1);
            BarrierBeforeSleep();
            // A release that slipped in between the last look and the flag
            // would not wake us: wake ourselves so the wait returns at once.
            if (m_ReaderPublished.load(std::memory_order_acquire) != lastReaderPublished)
                WakeWriter();
            // Never let both sides sleep together.
            WakeReader();
            m_WriterSleepCount.fetch_add(1, std::memory_order_relaxed);
            m_WriterSemaphore->WaitForSignal();
            spin.Restart();
        }
        lastReaderPublished = m_ReaderPublished.load(std::memory_order_acquire);
        limit = writableLimit(lastReaderPublished);
    }
    m_WriterLimit = limit;
    return true;
}

void ThreadedByteStream::WriteStreamingData(const void* data, std::uint32_t size, std::int32_t alignment,
                                            std::uint32_t chunkSize)
{
    WriteValue<std::uint32_t>(size);
    if (chunkSize == 0 || chunkSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() / 2))
        chunkSize = size;
    const std::int32_t granule = std::max(alignment, 4);
    const std::int32_t placement = alignment > 4 ? alignment : 1;
    const char* source = static_cast<const char*>(data);
    for (std::uint32_t offset = 0; offset < size; offset += chunkSize)
    {
        const std::uint32_t length = std::min(chunkSize, size - offset);
        const std::int32_t occupied = AlignUp(static_cast<std::int32_t>(length), granule);
        void* destination = GetWriteDataPointer(occupied, placement);
        if (destination != nullptr)
            CopyValueBytes(destination, source + offset, length);
        WriteValue<std::uint32_t>(kStreamChunkMarker);
        WriteSubmitData();
    }
    WriteSubmitData();
}

// --- Reader side -----------------------------------------------------------

const void* ThreadedByteStream::GetReadDataPointer(std::int32_t size, std::int32_t alignment)
{
    std::int32_t start = AlignUp(m_ReaderOffset, alignment);
    const std::int64_t wideEnd = static_cast<std::int64_t>(start) + size;
    if (size < 0 || wideEnd > std::numeric_limits<std::int32_t>::max())
    {
        ASSERT(false, "ThreadedByteStream: value size out of range");
        return nullptr;
    }
    std::int32_t end = static_cast<std::int32_t>(wideEnd);
    if (end > m_ReaderLimit && !HandleReadOverflow(start, end))
        return nullptr;
    m_ReaderOffset = end;
    return m_Buffer + start;
}

void ThreadedByteStream::ReadBytes(void* destination, std::int32_t size)
{
    const void* source = GetReadDataPointer(size, 1);
    if (size <= 0)
        return;
    if (source != nullptr)
        CopyValueBytes(destination, source, static_cast<std::size_t>(size));
    else
        std::memset(destination, 0, static_cast<std::size_t>(size));
}

void ThreadedByteStream::ReadReleaseData()
{
    Publish(m_ReaderPublished, PositionAdd(m_ReaderLapBase, m_ReaderOffset));
    WakeWriter();
}

bool ThreadedByteStream::HandleReadOverflow(std::int32_t& start, std::int32_t& end)
{
    auto readableLimit = [this](std::int32_t writerPublished) {
        return std::min(m_Size, std::max(0, PositionDifference(writerPublished, m_ReaderLapBase)));
    };

    const std::int32_t length = end - start;
    if (m_Mode != kStreamModeThreaded)
    {
        // One thread at a time: what was written is all there will be.
        const std::int32_t limit = readableLimit(m_WriterPublished.load(std::memory_order_acquire));
        if (limit < end)
        {
            ASSERT(false, "ThreadedByteStream: read past the data of the stream");
            return false;
        }
        m_ReaderLimit = limit;
        return true;
    }
    if (length > m_Size)
    {
        ASSERT(false, "ThreadedByteStream: value does not fit the stream");
        return false;
    }

    if (end > m_Size)
    {
        start = 0;
        end = length;
        m_ReaderOffset = 0;
        m_ReaderLapBase = PositionAdd(m_ReaderLapBase, m_Size);
    }

    std::int32_t lastWriterPublished = m_WriterPublished.load(std::memory_order_acquire);
    std::int32_t limit = readableLimit(lastWriterPublished);
    const std::int32_t wanted = BatchEnd(end);
    m_ReaderCpu.store(sched_getcpu(), std::memory_order_relaxed);
    SpinWait spin(m_SpinCount);
    BatchWait batch;
    while (limit < wanted)
    {
        if (limit >= end)
        {
            if (!batch.PauseBeforeLook(limit, wanted))
                break;
            const std::int32_t published = m_WriterPublished.load(std::memory_order_acquire);
            if (published == lastWriterPublished)
                break;
            lastWriterPublished = published;
            limit = readableLimit(published);
            continue;
        }
        if (!spin.HasMaxTime())
            spin.SetMaxTime(SpinTimeBeforeSleep(m_WriterCpu));
        if (!spin.Spin())
        {
            m_ReaderWaiting.fetch_add(1);
            BarrierBeforeSleep();
            if (m_WriterPublished.load(std::memory_order_acquire) != lastWriterPublished)
                WakeReader();
            WakeWriter();
            m_ReaderSleepCount.fetch_add(1, std::memory_order_relaxed);
            m_ReaderSemaphore->WaitForSignal();
            spin.Restart();
        }
        lastWriterPublished = m_WriterPublished.load(std::memory_order_acquire);
        limit = readableLimit(lastWriterPublished);
    }
    m_ReaderLimit = limit;
    return true;
}

void ThreadedByteStream::ReadStreamingData(void* destination, std::uint32_t size, std::int32_t alignment,
                                           std::uint32_t chunkSize)
{
    // The size and the markers are the writer's bookkeeping; the reader
    // trusts its own arguments.
    ReadValue<std::uint32_t>();
    if (chunkSize == 0 || chunkSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() / 2))
        chunkSize = size;
    const std::int32_t granule = std::max(alignment, 4);
    const std::int32_t placement = alignment > 4 ? alignment : 1;
    char* target = static_cast<char*>(destination);
    for (std::uint32_t offset = 0; offset < size; offset += chunkSize)
    {
        const std::uint32_t length = std::min(chunkSize, size - offset);
        const std::int32_t occupied = AlignUp(static_cast<std::int32_t>(length), granule);
        const void* source = GetReadDataPointer(occupied, placement);
        if (target != nullptr && source != nullptr)
            CopyValueBytes(target + offset, source, length);
        ReadValue<std::uint32_t>();
        ReadReleaseData();
    }
}
