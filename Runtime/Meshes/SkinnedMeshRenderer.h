#pragma once
// SkinnedMeshRenderer (class id 137), in the least form the cloth needs:
// its mesh, the root transform skinning works in, and the link to the cloth
// that simulates its vertices. Skinning and drawing are not here; whoever
// skins hands the skinned buffers to UpdateCloth. Main thread.

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Cloth;
class Mesh;
class Transform;

class SkinnedMeshRenderer final : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(SkinnedMeshRenderer, Orvan::Component, 137, "SkinnedMeshRenderer", false)

public:
    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    // The root bone, or the renderer's own transform without one.
    Transform* GetActualRootBone() const;
    void SetRootBone(Transform* root);
    Cloth* GetCloth() const { return m_Cloth; }
    void SetCloth(Cloth* cloth) { m_Cloth = cloth; }
    // While a cloth is linked: hands the skinned positions (and normals,
    // when given) to the physics module, which writes the simulated ones
    // back into the same buffers. stride is the byte step between vertices.
    void UpdateCloth(void* vertices, void* normals, int stride);

protected:
    explicit SkinnedMeshRenderer(MemoryLabel label) : Orvan::Component(label) {}
    ~SkinnedMeshRenderer() override = default;

private:
    PPtr<Mesh> m_Mesh;
    PPtr<Transform> m_RootBone;
    Cloth* m_Cloth = nullptr;
};

// Enters the class into the class registry. The renderer is not among the
// classes the player registers yet; its owner calls this once it is.
void RegisterSkinnedMeshRendererClass();
