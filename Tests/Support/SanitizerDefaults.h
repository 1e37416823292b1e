#pragma once
// Included by exactly one source of each test program (the one holding main).
//
// The engine answers an exhausted request with null (and tests ask for
// impossible sizes on purpose): a sanitizer's heap must do the same rather
// than stop the process. Each runtime reads only its own hook.

#if defined(ORVAN_SANITIZE)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
