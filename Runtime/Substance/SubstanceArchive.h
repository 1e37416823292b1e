#pragma once
// SubstanceArchive: a substance package asset (class id 188, under
// NamedObject): the package's bytes (the kit's assembly) and the shared
// SubstancePackageData that procedural materials take a reference on.
//
// The shared block is made on first request from the bytes stored at that
// moment; reading new bytes drops the archive's reference, so materials
// keep the block they took. Main thread.

#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <vector>

class SubstancePackageData;

class SubstanceArchive : public NamedObject
{
    ORVAN_OBJECT_CLASS(SubstanceArchive, NamedObject, 188, "SubstanceArchive", false)
    ORVAN_DECLARE_SERIALIZE(SubstanceArchive)

public:
    // The archive's block (its own reference); null only when allocation
    // failed.
    SubstancePackageData* GetSharedPackageData();
    const std::vector<std::uint8_t>& GetPackageBytes() const { return m_PackageData; }
    // Tools and tests: the package's bytes (the shared block follows them).
    void SetPackageBytes(std::vector<std::uint8_t> bytes);

protected:
    explicit SubstanceArchive(MemoryLabel label);
    ~SubstanceArchive() override;

private:
    void DropSharedPackageData();

    std::vector<std::uint8_t> m_PackageData;
    SubstancePackageData* m_Shared = nullptr;
};
