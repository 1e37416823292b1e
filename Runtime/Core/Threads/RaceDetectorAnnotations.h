#pragma once
// What the thread sanitizer cannot know about the lock-free containers, told
// to it; empty in every other build.
//
// A pop or dequeue reads words of a node it does not own yet (the link, the
// payload) before its exchange: another thread may meanwhile have taken that
// node and be writing it. The exchange fails when anything moved, and the
// words read are then thrown away, so the read is a race only in name. Such
// reads go between ORVAN_SPECULATIVE_READS_BEGIN and _END, which hide the
// accesses (atomics still order as they do). Once the exchange has given the
// thread the node, ORVAN_OWNED_READ shows the sanitizer a read of a word it
// read before, at the point where the thread owns it: a write that reaches
// the node without being ordered before its hand-over is still reported.

#if defined(ORVAN_TSAN)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
extern "C" void __tsan_read8(void* address);

#define ORVAN_SPECULATIVE_READS_BEGIN() __tsan_ignore_thread_begin()
#define ORVAN_SPECULATIVE_READS_END() __tsan_ignore_thread_end()
#define ORVAN_OWNED_READ(address) __tsan_read8(const_cast<void*>(static_cast<const volatile void*>(address)))
#else
#define ORVAN_SPECULATIVE_READS_BEGIN() ((void)0)
#define ORVAN_SPECULATIVE_READS_END() ((void)0)
#define ORVAN_OWNED_READ(address) ((void)sizeof(address))
#endif
