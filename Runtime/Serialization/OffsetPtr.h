#pragma once
// OffsetPtr: a relative pointer inside a blob. It stores the byte distance
// from its own position to its target, 0 for none, so a blob stays valid when
// copied or moved as a whole. In memory it is 64 bits wide; a blob built for a
// target platform with small offsets stores 32 bits (BlobWriter).

#include <cstdint>

template <class T>
class OffsetPtr
{
public:
    static const char* GetTypeString() { return "OffsetPtr"; }

    OffsetPtr() = default;
    // Copying would keep the distance but not the target; blobs are moved
    // as whole blocks instead.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    std::int64_t GetOffset() const { return m_Offset; }

    T* Get() { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(this) + m_Offset); }
    const T* Get() const
    {
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + m_Offset);
    }
    T* operator->() { return Get(); }
    const T* operator->() const { return Get(); }
    T& operator*() { return *Get(); }
    const T& operator*() const { return *Get(); }
    T& operator[](std::int64_t i) { return Get()[i]; }
    const T& operator[](std::int64_t i) const { return Get()[i]; }

    // target must lie in the same block as this pointer; null clears it.
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : reinterpret_cast<char*>(target) - reinterpret_cast<char*>(this);
    }

private:
    std::int64_t m_Offset = 0;
};
