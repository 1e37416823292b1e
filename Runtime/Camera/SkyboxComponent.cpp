/*
 * Stores one material reference, serialized after the base class's fields, and resolves it on
 * request.
 */
#include "Runtime/Camera/SkyboxComponent.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    // Base fields come first, and reading and writing share this order.
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

ORVAN_IMPLEMENT_SERIALIZE(Skybox)

template void Skybox::Transfer(StreamWriteTransfer&);
template void Skybox::Transfer(StreamReadTransfer&);
template void Skybox::Transfer(TypeTreeBuildTransfer&);
template void Skybox::Transfer(TypeTreeReadTransfer&);

Material* Skybox::GetMaterial() const
{
    // Resolved at each call, so no raw pointer is kept here.
    return m_CustomSkybox.Dereference();
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = material;
}

// Gives the registry Skybox's RTTI callback and no others.
void RegisterSkyboxClass()
{
    RegisterEngineClassCallbacks(Skybox::kClassID, &ObjectClass<Skybox>::RegisterRTTI, nullptr, nullptr, nullptr);
}
