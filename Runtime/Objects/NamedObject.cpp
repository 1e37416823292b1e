#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstring>
#include <type_traits>

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // A name holds no references: the remap has nothing to visit.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        (void)transfer;
    }
    else
    {
        // The shared storage is immutable, so the name goes through a
        // temporary string. It starts as the current name: a safe read of
        // data without "m_Name" leaves the name as it is.
        LabelledString name(m_Name.c_str(), kMemTempAlloc);
        transfer.Transfer(name, "m_Name", kHiddenMetaFlag);
        if constexpr (TransferFunction::kIsReading)
        {
            if (std::strcmp(name.c_str(), m_Name.c_str()) != 0)
                m_Name.Assign(name.c_str(), kMemString);
        }
    }
}

ORVAN_IMPLEMENT_SERIALIZE(NamedObject)
// For the routines of the named classes (Super::Transfer).
template void NamedObject::Transfer(StreamWriteTransfer&);
template void NamedObject::Transfer(StreamReadTransfer&);
template void NamedObject::Transfer(ReferenceRemapTransfer&);
template void NamedObject::Transfer(TypeTreeBuildTransfer&);
template void NamedObject::Transfer(StreamReadSwapTransfer&);
template void NamedObject::Transfer(TypeTreeReadTransfer&);
