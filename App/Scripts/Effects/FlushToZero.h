#pragma once
// FlushToZeroScope: while alive, the calling thread's floating-point unit
// flushes denormal results to zero and reads denormal inputs as zero; the
// previous mode comes back when it ends. Every loop that runs the effect
// chain (the live filter callback and the offline renders) holds one, so a
// decaying echo or filter tail costs nothing and both paths give the same
// bits. Any thread; no allocation.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace AppScripts
{
    class FlushToZeroScope
    {
    public:
        FlushToZeroScope()
        {
#if defined(__x86_64__) || defined(__i386__)
            // FTZ (bit 15) and DAZ (bit 6) of MXCSR.
            m_Saved = _mm_getcsr();
            _mm_setcsr(m_Saved | 0x8040u);
#elif defined(__aarch64__)
            std::uint64_t fpcr;
            __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
            m_Saved = fpcr;
            // FZ is bit 24.
            fpcr |= std::uint64_t(1) << 24;
            __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
        }
        ~FlushToZeroScope()
        {
#if defined(__x86_64__) || defined(__i386__)
            _mm_setcsr(static_cast<unsigned>(m_Saved));
#elif defined(__aarch64__)
            __asm__ volatile("msr fpcr, %0" : : "r"(m_Saved));
#endif
        }
        FlushToZeroScope(const FlushToZeroScope&) = delete;
        FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

    private:
        std::uint64_t m_Saved = 0;
    };
}
