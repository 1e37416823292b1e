/*
 * Holds a package's own copy of its assembly and a store of linked binaries keyed by prototype
 * name, which are copied in once, handed out as pointers that stay owned by the package, and freed
 * with it.
 */
#include "Runtime/Substance/SubstancePackageData.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstring>

SubstancePackageData::SubstancePackageData(const std::uint8_t* assembly, std::size_t size)
{
    if (assembly != nullptr)
        m_Assembly.assign(assembly, assembly + size);
}

SubstancePackageData::~SubstancePackageData()
{
    // LinkedBinary has no destructor of its own, so the blocks must be freed here, under the label
    // they were allocated with.
    for (auto& [name, binary] : m_LinkedData)
        LabelledFree(binary.data, kMemSubstance);
}

bool SubstancePackageData::HasLinkedData(const std::string& prototypeName) const
{
    return m_LinkedData.find(prototypeName) != m_LinkedData.end();
}

const void* SubstancePackageData::GetLinkedData(const std::string& prototypeName) const
{
    auto found = m_LinkedData.find(prototypeName);
    return found != m_LinkedData.end() ? found->second.data : nullptr;
}

std::size_t SubstancePackageData::GetLinkedDataSize(const std::string& prototypeName) const
{
    auto found = m_LinkedData.find(prototypeName);
    return found != m_LinkedData.end() ? found->second.size : 0;
}

bool SubstancePackageData::SaveLinkedData(const std::string& prototypeName, const void* data, std::size_t size)
{
    if (HasLinkedData(prototypeName))
    {
        ReportLogEntry("Trying to save linked substance data to a package that already has it", 0, __FILE__,
                       __LINE__, kLogModeWarning, 0);
        return false;
    }
    // A size of zero allocates nothing but still makes an entry: HasLinkedData then gives true
    // while GetLinkedData gives null, so presence must be tested with HasLinkedData.
    void* copy = size != 0 ? LabelledAlloc(size, 32, kMemSubstance, kAllocReturnNullOnFailure,
                                           __FILE__, __LINE__)
                           : nullptr;
    if (copy == nullptr && size != 0)
    {
        ReportLogEntry("Could not allocate memory for a Substance package linked data", 0, __FILE__, __LINE__,
                       kLogModeWarning, 0);
        return false;
    }
    if (size != 0)
        std::memcpy(copy, data, size);
    // Reached only after the duplicate and allocation checks, so a call that gives false leaves
    // the store unchanged.
    m_LinkedData.emplace(prototypeName, LinkedBinary{copy, size});
    return true;
}

SubstancePackageData* CreateSubstancePackageData(const std::uint8_t* assembly, std::size_t size)
{
    return NewThreadSharedObject<SubstancePackageData>(kMemSubstance, assembly, size);
}
