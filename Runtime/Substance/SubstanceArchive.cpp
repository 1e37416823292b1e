/*
 * Keeps a package's stored bytes and the shared block made from them in step. Loading or replacing
 * the bytes drops the block, and the next GetSharedPackageData builds one from the current bytes.
 */
#include "Runtime/Substance/SubstanceArchive.h"

#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Substance/SubstancePackageData.h"

SubstanceArchive::SubstanceArchive(MemoryLabel label) : NamedObject(label)
{
}

SubstanceArchive::~SubstanceArchive()
{
    DropSharedPackageData();
}

template <class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The remap pass skips the bytes, as a byte array has no object references to rewrite.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_PackageData, "m_PackageData");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            DropSharedPackageData();
    }
}

ORVAN_IMPLEMENT_SERIALIZE(SubstanceArchive)

SubstancePackageData* SubstanceArchive::GetSharedPackageData()
{
    if (m_Shared == nullptr)
        m_Shared = CreateSubstancePackageData(m_PackageData.data(), m_PackageData.size());
    return m_Shared;
}

void SubstanceArchive::SetPackageBytes(std::vector<std::uint8_t> bytes)
{
    m_PackageData = std::move(bytes);
    DropSharedPackageData();
}

void SubstanceArchive::DropSharedPackageData()
{
    if (m_Shared != nullptr)
        m_Shared->Release();
    // Cleared so that the next request builds a fresh block and a repeated drop releases nothing.
    m_Shared = nullptr;
}
