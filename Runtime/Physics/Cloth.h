#pragma once
// Cloth (class id 183): simulates the vertices of the skinned mesh renderer
// on its game object as a kit cloth in the cloth scene. The renderer links
// to it and hands it freshly skinned buffers (UpdateFromSkin, through the
// physics module); after the cloth scene ran, WriteBackResults puts the
// simulated positions and their normals into those buffers. Sphere-collider
// pairs and capsule colliders are its collision shapes. The class is not
// entered into the class registry here. Main thread.

#include "Platform/PhysicsKit/ClothKit.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>
#include <utility>
#include <vector>

class SkinnedMeshRenderer;
class Transform;

// How far a particle may leave its skinned position, and how far behind it
// (against its normal) it keeps from collision spheres.
struct ClothSkinningCoefficient
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;
};

class Cloth : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(Cloth, Orvan::Component, 183, "Cloth", false)

public:
    static constexpr float kNoLimit = 3.4028235e38f;

    // Range-checked parameters: out-of-range values log and are clamped.
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value);
    void SetInertiaScale(float value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetUseContinuousCollision(bool value);
    void SetUseVirtualParticles(bool value);
    void SetSolverFrequency(float value);
    void SetSleepThreshold(float value);
    void SetSimulationBlend(float value) { m_SimulationBlend = value; }
    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    float GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }

    // Every setter with the stored value, in the kit's order.
    void ApplyParameters();
    void Initialize();
    void Cleanup();
    void UpdateFromSkin(void* vertices, void* normals, int stride);
    void WriteBackResults();
    // The next update puts the particles back on the skinned positions.
    void RequestReset() { m_ResetRequested = true; }

    // One per particle; kept while the mesh and its vertex count stay.
    dynamic_array<ClothSkinningCoefficient>& GetCoefficients() { return m_Coefficients; }
    // Sphere colliders by instance id, in pairs (a pair of one is a sphere,
    // of two different ones a capsule between them); capsule colliders.
    void SetSphereColliders(std::vector<std::pair<int, int>> pairs) { m_SpherePairs = std::move(pairs); }
    void SetCapsuleColliders(std::vector<int> capsules) { m_Capsules = std::move(capsules); }

    PhysicsKit::Cloth* GetKitCloth() const { return m_KitCloth; }
    const dynamic_array<std::uint16_t>& GetTriangles() const { return m_Triangles; }
    const dynamic_array<Vector3f>& GetNormals() const { return m_Normals; }
    std::uint32_t GetParticleCount() const { return m_ParticleCount; }
    const Vector3f& GetBoundsCenter() const { return m_BoundsCenter; }
    const Vector3f& GetBoundsExtents() const { return m_BoundsExtents; }

    // The object's links into main-thread state go here, on the main
    // thread: its destructor may run on the batch deleter's.
    void CleanupBeforeDestroy() override;

protected:
    explicit Cloth(MemoryLabel label);
    ~Cloth() override;

private:
    SkinnedMeshRenderer* FindRenderer() const;
    bool MeshChanged(const SkinnedMeshRenderer& renderer) const;
    void SetupCollision();
    void UpdateCollisionSpheres();
    void UpdateBounds();
    // The skinned position of each particle, read through the mapping.
    void ReadSkinnedParticles(const void* vertices, int stride);

    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    float m_InertiaScale = 1.0f;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = true;
    bool m_UseVirtualParticles = false;
    float m_SolverFrequency = 120.0f;
    float m_SleepThreshold = 0.1f;
    float m_SimulationBlend = 1.0f;

    PhysicsKit::Cloth* m_KitCloth = nullptr;
    PhysicsKit::ClothFabric* m_Fabric = nullptr;
    int m_CachedMeshID = 0;
    std::uint32_t m_CachedVertexCount = 0;
    std::uint32_t m_ParticleCount = 0;
    dynamic_array<ClothSkinningCoefficient> m_Coefficients;
    dynamic_array<Vector3f> m_Positions;
    dynamic_array<std::uint16_t> m_Triangles;
    dynamic_array<std::uint16_t> m_VertexToParticle;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<Vector3f> m_SkinnedParticles;
    std::vector<std::pair<int, int>> m_SpherePairs;
    std::vector<int> m_Capsules;
    std::vector<int> m_UniqueSpheres;
    std::vector<PhysicsKit::ClothCollisionSphere> m_CollisionSpheres;
    void* m_Vertices = nullptr;
    void* m_NormalBuffer = nullptr;
    int m_Stride = 0;
    bool m_ResetRequested = false;
    bool m_HasFixedParticles = false;
    Vector3f m_PreviousRootPosition = Vector3f::zero;
    Vector3f m_BoundsCenter = Vector3f::zero;
    Vector3f m_BoundsExtents = Vector3f::zero;
};

// Sums the face normals around each particle and normalises; a sum of
// length 1e-5 or less gives zero.
void ComputeClothNormals(const Vector3f* positions, std::size_t count, const std::uint16_t* triangles,
                         std::size_t indexCount, dynamic_array<Vector3f>& normals);
// Replaces each triangle with two equal corners by the last one and drops
// the last.
void RemoveDegenerateTriangles(dynamic_array<std::uint16_t>& triangles);
