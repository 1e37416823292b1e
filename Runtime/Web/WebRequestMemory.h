#pragma once
// Base of the objects that web transfers share across threads: they are
// allocated under the WebRequest label, 16-byte aligned.

#include <cstddef>

class WebRequestAllocated
{
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* memory);
};
