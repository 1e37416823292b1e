#pragma once
// The process-wide map from texture id to the record a device keeps for it
// (the base device stores outside native texture objects there; the OpenGL ES
// device its own texture records).
//
// Open addressing over a power-of-two bucket array of at least 32 buckets:
// key 0xFFFFFFFF marks an empty bucket and 0xFFFFFFFE a deleted one, so those
// two ids cannot be stored (texture ids never reach them). The table grows
// when more than half of it is in use and shrinks when fewer than a fifth of
// its buckets hold entries.
//
// The process-wide instance lives from device creation (Initialize) to device
// destruction (Uninitialize); only the thread that drives the device uses it,
// without a lock.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>

class TextureIdMap
{
public:
    static constexpr TextureID kEmptyKey = 0xFFFFFFFFu;
    static constexpr TextureID kDeletedKey = 0xFFFFFFFEu;
    static constexpr std::size_t kMinimumBuckets = 32;

    TextureIdMap();
    ~TextureIdMap();
    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // Null when the id is absent.
    void* Find(TextureID id) const;
    // Inserts the id or replaces its value. Ignores the two marker keys.
    void Insert(TextureID id, void* value);
    // True when the id was there.
    bool Erase(TextureID id);

    std::size_t Size() const { return m_Size; }
    std::size_t BucketCount() const { return m_BucketCount; }

    // The process-wide instance.
    static void Initialize();
    static void Uninitialize();
    static TextureIdMap* Get();  // null outside Initialize .. Uninitialize

    // Shorthands on the process-wide instance; they do nothing (or answer
    // null) while it does not exist.
    static void* QueryNativeTexture(TextureID id);
    static void UpdateTexture(TextureID id, void* value);
    static void RemoveTexture(TextureID id);

private:
    struct Bucket
    {
        TextureID key;
        void* value;
    };

    std::size_t FindBucket(TextureID id) const;  // m_BucketCount when absent
    void Rehash(std::size_t bucketCount);

    Bucket* m_Buckets = nullptr;
    std::size_t m_BucketCount = 0;
    std::size_t m_Size = 0;
    std::size_t m_Deleted = 0;
};
