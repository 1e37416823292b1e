/*
 * Holds a mesh as an instance id and passes that id on to the MeshRenderer of the same game
 * object. Loading and the component-added message both go through AssignMeshToRenderer, so either
 * component may arrive first. SetSharedMesh stores the id before passing it on, and
 * GetInstantiatedMesh uses it to switch to the filter's own copy. The id is turned into a mesh
 * only on request.
 */
#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <type_traits>

namespace
{
// The filter's own field: the mesh reference is part of the saved asset.
constexpr TransferMetaFlags kMeshMetaFlags = 0x800;

// The lookup is by exact class id, which is what makes the static cast valid. Null when there is
// no game object or no such renderer.
MeshRenderer* FindRenderer(const Orvan::Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<MeshRenderer*>(
                                       gameObject->QueryComponentByExactClassID(MeshRenderer::kClassID))
                                 : nullptr;
}

void OnFilterDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
} // namespace

void MeshFilter::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(std::int32_t meshInstanceID)
{
    m_Mesh = meshInstanceID;
    // Passed on even if the id is unchanged, which makes the renderer resolve it again.
    if (MeshRenderer* renderer = FindRenderer(*this))
        renderer->SetMesh(meshInstanceID);
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return PPtr<Mesh>(m_Mesh).Dereference();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::InstantiateForMeshFilter(GetSharedMesh(), *this);
    const std::int32_t id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    // When the filter already has its own copy the ids match and the renderer is left alone. A
    // null mesh gives id 0, which clears the reference.
    if (id != m_Mesh)
        SetSharedMesh(id);
    return mesh;
}

void MeshFilter::AssignMeshToRenderer()
{
    MeshRenderer* renderer = FindRenderer(*this);
    if (renderer != nullptr && renderer->GetMeshInstanceID() != m_Mesh)
        renderer->SetMesh(m_Mesh);
}

void MeshFilter::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnFilterDidAddComponent, 2);
    // Older files kept the mesh under the level-of-detail name.
    RegisterFieldRename(kClassName, "m_LodMesh", "m_Mesh");
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<Mesh> mesh(m_Mesh);
    transfer.Transfer(mesh, "m_Mesh", kMeshMetaFlags);
    // The temporary reference is copied back only when the transfer can have changed it; plain
    // writing leaves the member untouched.
    if constexpr (TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        m_Mesh = mesh.GetInstanceID();
}

ORVAN_IMPLEMENT_SERIALIZE(MeshFilter)

void RegisterMeshFilterClass()
{
    RegisterEngineClassCallbacks(MeshFilter::kClassID, &ObjectClass<MeshFilter>::RegisterRTTI,
                                 &MeshFilter::InitializeClass, nullptr, nullptr);
}
