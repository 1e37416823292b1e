/*
 * Hands the lock over through counts packed in one word: the value a thread replaces tells it
 * whether to go on, to sleep or to wake others. A woken thread is already counted as a holder, so
 * it does not check the word again. WriteUnlock favours the readers that queued up meanwhile, and
 * the last of them wakes the next writer in ReadUnlock.
 */
#include "Runtime/Files/ReadWriteLock.h"

#include "Runtime/Core/Logging/Assert.h"

namespace
{
constexpr int kWaitingReadersShift = 21;
constexpr int kWritersShift = 42;
// A reader field holds at most 2097151; one more would carry into the field above it.
constexpr std::uint64_t kFieldMask21 = (std::uint64_t(1) << 21) - 1;

constexpr std::uint64_t kOneActiveReader = 1;
constexpr std::uint64_t kOneWaitingReader = std::uint64_t(1) << kWaitingReadersShift;
constexpr std::uint64_t kOneWriter = std::uint64_t(1) << kWritersShift;

std::uint64_t ActiveReaders(std::uint64_t state)
{
    return state & kFieldMask21;
}

std::uint64_t WaitingReaders(std::uint64_t state)
{
    return (state >> kWaitingReadersShift) & kFieldMask21;
}

std::uint64_t Writers(std::uint64_t state)
{
    return state >> kWritersShift;
}
} // namespace

// Every change is a compare-and-swap on the whole word with sequentially
// consistent ordering: the counts and the semaphore hand-offs must be seen
// in one order by all threads.

void ReadWriteLock::ReadLock()
{
    std::uint64_t oldState = m_State.load();
    std::uint64_t newState;
    do
    {
        newState = Writers(oldState) != 0 ? oldState + kOneWaitingReader : oldState + kOneActiveReader;
    } while (!m_State.compare_exchange_weak(oldState, newState));

    // After the successful exchange oldState is the value that was replaced, so it tells which
    // count this thread was added to.
    if (Writers(oldState) != 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    const std::uint64_t oldState = m_State.fetch_sub(kOneActiveReader);
    ASSERT(ActiveReaders(oldState) != 0, "ReadUnlock without a read lock");
    // Only the last active reader wakes a writer, and only one, since the others must wait for
    // that writer's unlock.
    if (ActiveReaders(oldState) == 1 && Writers(oldState) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const std::uint64_t oldState = m_State.fetch_add(kOneWriter);
    if (ActiveReaders(oldState) != 0 || Writers(oldState) != 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    std::uint64_t oldState = m_State.load();
    std::uint64_t newState;
    std::uint64_t released;
    do
    {
        ASSERT(Writers(oldState) != 0, "WriteUnlock without a write lock");
        newState = oldState - kOneWriter;
        released = WaitingReaders(oldState);
        if (released != 0)
        {
            // Every waiting reader becomes active at once.
            newState &= ~(kFieldMask21 << kWaitingReadersShift);
            newState += released * kOneActiveReader;
        }
    } while (!m_State.compare_exchange_weak(oldState, newState));

    // With two writers and three waiting readers, the word changes to one writer and three active
    // readers. Three reader signals follow and no writer signal; the last ReadUnlock wakes the
    // remaining writer.
    for (std::uint64_t i = 0; i < released; ++i)
        m_ReaderSemaphore.Signal();
    if (released == 0 && Writers(newState) != 0)
        m_WriterSemaphore.Signal();
}

std::uint32_t ReadWriteLock::GetActiveReaders() const
{
    return static_cast<std::uint32_t>(ActiveReaders(m_State.load()));
}

std::uint32_t ReadWriteLock::GetWaitingReaders() const
{
    return static_cast<std::uint32_t>(WaitingReaders(m_State.load()));
}

std::uint32_t ReadWriteLock::GetWriters() const
{
    return static_cast<std::uint32_t>(Writers(m_State.load()));
}
