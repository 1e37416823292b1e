#pragma once
// The TLS model of the engine's thread-locals on its hottest paths (the
// memory manager's temporary stack and per-thread counters): one load from
// the thread pointer either way. Linked into an executable, as the player
// is, they sit at an offset fixed at link time (local-exec). The sanitizer
// builds link the engine once as a shared library that every program loads
// at start-up, where the offset is fixed at load time (initial-exec).
#if defined(ORVAN_SHARED_ENGINE)
#define ORVAN_ENGINE_TLS_MODEL __attribute__((tls_model("initial-exec")))
#else
#define ORVAN_ENGINE_TLS_MODEL __attribute__((tls_model("local-exec")))
#endif
