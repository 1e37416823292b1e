#pragma once
// Lock annotations checked by Clang's -Wthread-safety; they expand to nothing
// on other compilers, so annotated code builds everywhere.
//
//   class Cache
//   {
//       void Insert(int key) EXCLUDES(m_Lock);
//       void InsertLocked(int key) REQUIRES(m_Lock);
//       Mutex m_Lock;
//       int m_Count GUARDED_BY(m_Lock);
//   };

#if defined(__clang__)
#define ORVAN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORVAN_THREAD_ANNOTATION(x)
#endif

// On a lock type and its scoped guard.
#define CAPABILITY(name) ORVAN_THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY ORVAN_THREAD_ANNOTATION(scoped_lockable)

// On data.
#define GUARDED_BY(lock) ORVAN_THREAD_ANNOTATION(guarded_by(lock))
#define PT_GUARDED_BY(lock) ORVAN_THREAD_ANNOTATION(pt_guarded_by(lock))
#define ACQUIRED_BEFORE(...) ORVAN_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ORVAN_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// On functions.
#define REQUIRES(...) ORVAN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) ORVAN_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define EXCLUDES(...) ORVAN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) ORVAN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ORVAN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ORVAN_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(lock) ORVAN_THREAD_ANNOTATION(assert_capability(lock))
#define RETURN_CAPABILITY(lock) ORVAN_THREAD_ANNOTATION(lock_returned(lock))
#define NO_THREAD_SAFETY_ANALYSIS ORVAN_THREAD_ANNOTATION(no_thread_safety_analysis)
