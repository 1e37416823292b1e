/*
 * Passes the base class's data, the asset references and the dependency names to a transfer
 * function in that fixed order, and registers the class with no further callbacks.
 */
#include "Runtime/Serialization/PreloadData.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <type_traits>

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // Names hold no references: the remap visits the assets only.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        transfer.Transfer(m_Dependencies, "m_Dependencies");
}

ORVAN_IMPLEMENT_SERIALIZE(PreloadData)

void RegisterSerializationClasses()
{
    // Must run before preload data can be produced by its class id.
    RegisterClassCallbacks(PreloadData::kClassID, &ObjectClass<PreloadData>::RegisterRTTI, nullptr, nullptr, nullptr);
}
