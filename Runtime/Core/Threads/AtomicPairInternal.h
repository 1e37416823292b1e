#pragma once
// The 128-bit (pointer, tag) pair behind AtomicStack and AtomicQueue.
//
// The exchange must be one lock-free cmpxchg16b (or the platform's 128-bit
// equivalent): GCC routes 16-byte __atomic builtins to libatomic, which may
// take a lock, so the legacy __sync builtin is used, which the compiler
// inlines when the target has the instruction (-mcx16).

#include <cstdint>

#if !defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
#error "The lock-free containers need an inline 128-bit compare-exchange (build with -mcx16)."
#endif

namespace AtomicPair
{
    using Pair = unsigned __int128;
    using Word = std::uint64_t __attribute__((may_alias));

    inline Pair Make(const void* pointer, std::uint64_t tag)
    {
        return (Pair(tag) << 64) | Pair(reinterpret_cast<std::uintptr_t>(pointer));
    }

    template <typename T>
    inline T* PointerOf(Pair pair)
    {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(static_cast<std::uint64_t>(pair)));
    }

    inline std::uint64_t TagOf(Pair pair)
    {
        return static_cast<std::uint64_t>(pair >> 64);
    }

    // Two 64-bit loads, not one atomic 128-bit load: a torn result is a pair
    // that no longer is (or never was) current, so the exchange that follows
    // fails and hands back the real value.
    inline Pair Load(const Pair* pair)
    {
        const Word* words = reinterpret_cast<const Word*>(pair);
        std::uint64_t tag = __atomic_load_n(&words[1], __ATOMIC_ACQUIRE);
        std::uint64_t pointer = __atomic_load_n(&words[0], __ATOMIC_ACQUIRE);
        return (Pair(tag) << 64) | Pair(pointer);
    }

    inline std::uint64_t LoadPointerWord(const Pair* pair)
    {
        return __atomic_load_n(&reinterpret_cast<const Word*>(pair)[0], __ATOMIC_ACQUIRE);
    }

    // Full barrier; returns the value found, which equals expected on success.
    inline Pair CompareExchange(Pair* pair, Pair expected, Pair desired)
    {
        return __sync_val_compare_and_swap(pair, expected, desired);
    }
}
