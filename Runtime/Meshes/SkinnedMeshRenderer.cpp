/*
 * Holds the links between a skinned renderer, its mesh, root bone and cloth, and passes skinned
 * vertices on to the physics module for cloth simulation.
 */
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
}

Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    if (Transform* root = m_RootBone)
        return root;
    // Without a game object there is no transform to fall back on, so callers must expect null.
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone = root;
}

void SkinnedMeshRenderer::UpdateCloth(void* vertices, void* normals, int stride)
{
    IPhysics* physics = GetIPhysics();
    // Without a cloth or a physics module the buffers keep the skinned vertices unchanged.
    if (m_Cloth == nullptr || physics == nullptr)
        return;
    physics->UpdateClothVertices(*m_Cloth, GetMesh(), vertices, normals, stride, true);
}

void RegisterSkinnedMeshRendererClass()
{
    RegisterEngineClassCallbacks(SkinnedMeshRenderer::kClassID, &ObjectClass<SkinnedMeshRenderer>::RegisterRTTI,
                                 nullptr, nullptr, nullptr);
}
