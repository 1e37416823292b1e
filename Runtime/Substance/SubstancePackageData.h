#pragma once
// SubstancePackageData: the shared block of one substance package (a
// SubstanceArchive): its assembly, which the linker pushes, and the store of
// linked binaries, one per prototype name, that materials linked alone reuse.
//
// Reference counted (ThreadSharedObject, label Substance): one reference per
// material or request that points here, plus the archive's own. The store
// and the batch state change only on the processing side while it packs;
// the count is atomic because requests are released on either thread.

#include "Runtime/Core/Containers/ThreadSharedObject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class SubstancePackageData : public ThreadSharedObject
{
public:
    // Copies the assembly bytes.
    SubstancePackageData(const std::uint8_t* assembly, std::size_t size);

    const std::uint8_t* GetAssemblyData() const { return m_Assembly.data(); }
    std::size_t GetAssemblySize() const { return m_Assembly.size(); }

    bool HasLinkedData(const std::string& prototypeName) const;
    // The stored binary, null when the store has none for the name.
    const void* GetLinkedData(const std::string& prototypeName) const;
    std::size_t GetLinkedDataSize(const std::string& prototypeName) const;
    // Copies a linked binary into the store. A name already stored keeps its
    // binary (warning, false); a failed allocation warns and gives false.
    bool SaveLinkedData(const std::string& prototypeName, const void* data, std::size_t size);

    void Release() const { ThreadSharedObject::Release(kMemSubstance); }

    // The packing batch's state (processing side only).
    bool m_PushedInBatch = false;
    std::set<std::string> m_BatchPrototypeNames;

private:
    ~SubstancePackageData() override;

    struct LinkedBinary
    {
        void* data;
        std::size_t size;
    };

    std::vector<std::uint8_t> m_Assembly;
    // Byte-wise order of the names; the binaries are owned here.
    std::map<std::string, LinkedBinary> m_LinkedData;
};

// A new block under label Substance with one reference; null when the
// allocation failed.
SubstancePackageData* CreateSubstancePackageData(const std::uint8_t* assembly, std::size_t size);
