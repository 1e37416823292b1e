/*
 * Supplies the table of open, read and close functions that file reading goes through, with a
 * POSIX version as the default. The current table is held in an atomic pointer that can be
 * replaced at run time.
 */
#include "Runtime/Core/Files/AsyncReadSeam.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace
{
// The descriptor travels as the handle, offset by one so that descriptor 0
// is not the null handle.
void* HandleOf(int fd)
{
    // Descriptor 0 becomes handle 1, and DescriptorOf subtracts the one again.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

int DescriptorOf(void* file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file) - 1);
}

void* PosixOpen(const char* path)
{
    int fd;
    do
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd >= 0 ? HandleOf(fd) : nullptr;
}

std::uint64_t PosixRead(void* file, std::uint64_t position, void* buffer, std::uint64_t size)
{
    const int fd = DescriptorOf(file);
    char* out = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    // Caps one pread call: a 3 GiB read takes at least three passes.
    constexpr std::uint64_t kMaxStep = 1u << 30;
    const std::uint64_t maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    while (done < size)
    {
        // Tests position + done against the largest off_t without computing a sum that could
        // overflow.
        if (position > maxOffset - done)
            break;
        const std::uint64_t step = size - done < kMaxStep ? size - done : kMaxStep;
        const ssize_t got = ::pread(fd, out + done, static_cast<size_t>(step), static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file, a negative value an error; both return the bytes read so far,
        // which the caller sees as a short count.
        if (got <= 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

bool PosixClose(void* file)
{
    // close is not retried on EINTR: the descriptor is gone either way.
    return ::close(DescriptorOf(file)) == 0;
}

constexpr AsyncReadSeam kPosixSeam = {&PosixOpen, &PosixRead, &PosixClose};

std::atomic<const AsyncReadSeam*> s_Seam{&kPosixSeam};
}

const AsyncReadSeam& GetAsyncReadSeam()
{
    return *s_Seam.load(std::memory_order_acquire);
}

void SetAsyncReadSeam(const AsyncReadSeam* seam)
{
    // Null restores the POSIX table. Only the pointer is kept, so the table must outlive its use.
    s_Seam.store(seam != nullptr ? seam : &kPosixSeam, std::memory_order_release);
}

const AsyncReadSeam& GetPosixAsyncReadSeam()
{
    return kPosixSeam;
}
