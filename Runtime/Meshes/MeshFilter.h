#pragma once
// MeshFilter (class id 33): names the mesh its game object shows and hands
// it to the game object's MeshRenderer, at load, when a renderer joins the
// game object and whenever the mesh changes.
//
// Thread contract: main thread. A mesh reference that resolves to nothing
// (or to an object that is not a mesh) shows nothing.

#include "Runtime/Objects/Component.h"

#include <cstdint>

class Mesh;

class MeshFilter : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(MeshFilter, Orvan::Component, 33, "MeshFilter", false)
    ORVAN_DECLARE_SERIALIZE(MeshFilter)

public:
    void FinishLoad(AwakeFromLoadMode mode) override;

    // Stores the reference and hands it to the game object's MeshRenderer.
    void SetSharedMesh(std::int32_t meshInstanceID);
    std::int32_t GetSharedMeshInstanceID() const { return m_Mesh; }
    // The shared mesh, loaded on demand; null when none.
    Mesh* GetSharedMesh() const;
    // The mesh of this filter alone (a copy of the shared one made on first
    // request), which becomes the shared mesh; null when none could be made.
    Mesh* GetInstantiatedMesh();
    // Gives the game object's MeshRenderer the mesh when it has another.
    void AssignMeshToRenderer();

    static void InitializeClass();

protected:
    explicit MeshFilter(MemoryLabel label) : Orvan::Component(label) {}
    ~MeshFilter() override = default;

private:
    std::int32_t m_Mesh = 0;
};

void RegisterMeshFilterClass();
