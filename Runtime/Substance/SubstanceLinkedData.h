#pragma once
// SubstanceLinkedData: one linked package in use, the linked binary and the
// kit engine handle made from it, shared by the packing step and every
// material and request that points here.
//
// References and users are atomic: requests are released on the processing
// side while materials release theirs on the main thread. The last Release
// frees the binary (unless the package's store owns it) and the record.

namespace SubstanceKit
{
struct EngineHandle;
}

#include <atomic>
#include <cstddef>
#include <cstdint>

class SubstanceLinkedData
{
public:
    // Takes the binary; ownedByPackage says the package store keeps it.
    static SubstanceLinkedData* Create(const void* linkedData, std::size_t size, bool ownedByPackage);

    void AddReference() { m_References.fetch_add(1); }
    void Release();
    int GetReferenceCount() const { return m_References.load(); }

    const void* m_LinkedData = nullptr;
    std::size_t m_LinkedSize = 0;
    SubstanceKit::EngineHandle* m_EngineHandle = nullptr;
    std::atomic<std::int32_t> m_Users{0};
    bool m_OwnedByPackage = false;
    std::int32_t m_ActiveLevel = 0;
    std::int32_t m_InactiveLevel = 4;

private:
    SubstanceLinkedData() = default;
    ~SubstanceLinkedData() = default;

    std::atomic<std::int32_t> m_References{1};
};
