#pragma once
// SharedString: the storage of object names. One pointer to the characters
// of an immutable, NUL-terminated text, either built in (the empty name and
// the common strings, never counted) or the characters of a heap block laid
// out as {int32 reference count, int32 memory label, characters, NUL}, which
// copies share.
//
// Threads: the reference count changes by atomic adds, so names may be
// shared with objects made on the loading thread; an instance itself belongs
// to one thread. A null text is assigned as the empty name.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>

class SharedString
{
public:
    // The built-in empty name.
    SharedString();
    SharedString(const SharedString& other);
    SharedString& operator=(const SharedString& other);
    ~SharedString();

    // Releases the old text; a built-in text is pointed at, any other text
    // gets a new block with count 1 under the label.
    void Assign(const char* text, MemoryLabel label);

    const char* c_str() const { return m_Characters; }
    bool IsBuiltin() const;
    // The count of a heap block; 0 for a built-in text.
    int GetRefCount() const;

    // The common strings that names point at instead of allocating: a buffer
    // of NUL-terminated texts, one after another, that lives for the process
    // (the type trees' built-in buffer). Set once at start-up; null clears.
    static void SetCommonStrings(const char* buffer, std::size_t size);

private:
    void Release();

    const char* m_Characters;
};
