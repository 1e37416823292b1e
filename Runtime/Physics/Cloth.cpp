/*
 * Simulates the mesh of a SkinnedMeshRenderer as cloth and writes the result into the renderer's
 * vertex data. Initialize maps mesh vertices to particles, builds a fabric and a kit cloth, then
 * adds collision shapes and parameters. For a frame, UpdateFromSkin comes first: it reads the
 * skinned vertices, sets limits around them and remembers the buffers. WriteBackResults later
 * writes into those same buffers, so they must stay valid between the two calls. Particles and
 * collision spheres are held relative to the root bone's position and rotation, with its scale
 * already multiplied in.
 */
#include "Runtime/Physics/Cloth.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CollisionMeshes.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kSourceFile = "Runtime/Physics/Cloth.cpp";
constexpr std::uint32_t kLogError = 1;
constexpr std::uint32_t kLogPlain = 4;
constexpr float kOneThird = 0.33333334f;

void LogClothError(const char* message, int instanceID = 0)
{
    ReportLogEntry(message, 0, kSourceFile, 0, kLogError, instanceID);
}

// The lower bound, or 1 from above; the message when the value was outside.
float ClampParameter(float value, float lower, bool upperIsOne)
{
    if (value < lower)
    {
        LogClothError(lower == 1.0f ? "value must be greater than or equal to 1"
                                    : "value must be greater than or equal to 0");
        return lower;
    }
    if (upperIsOne && value > 1.0f)
    {
        LogClothError("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return PhysicsKit::Vec3{v.x, v.y, v.z};
}

Vector3f ToVector(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Particle limits are single distances, so a non-uniform scale is reduced to its average: (1, 2,
// 3) gives 2.
float MeanOf(const Vector3f& v)
{
    return (v.x + v.y + v.z) / 3.0f;
}

template <class T>
T* ResolveCollider(int instanceID)
{
    // Colliders are held by instance ID and looked up at each use. An ID of 0, an object that is
    // not found or one of another class gives null, and the class check must come before the cast.
    Object* object = instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(T::kClassID) ? static_cast<T*>(object) : nullptr;
}

Vector3f ReadVector(const void* buffer, int stride, std::size_t index)
{
    Vector3f v;
    // The stride is in bytes, so positions and normals can sit interleaved with other vertex data.
    // Copying bytes avoids any demand on the buffer's alignment.
    std::memcpy(&v, static_cast<const std::uint8_t*>(buffer) + index * static_cast<std::size_t>(stride), sizeof(v));
    return v;
}

void WriteVector(void* buffer, int stride, std::size_t index, const Vector3f& v)
{
    std::memcpy(static_cast<std::uint8_t*>(buffer) + index * static_cast<std::size_t>(stride), &v, sizeof(v));
}
} // namespace

void ComputeClothNormals(const Vector3f* positions, std::size_t count, const std::uint16_t* triangles,
                         std::size_t indexCount, dynamic_array<Vector3f>& normals)
{
    normals.resize_initialized(count, Vector3f::zero);
    // The array is reused from call to call, so sums from the previous call must be cleared before
    // faces are added.
    std::fill(normals.begin(), normals.end(), Vector3f::zero);
    for (std::size_t i = 0; i + 2 < indexCount; i += 3)
    {
        const std::uint16_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // The cross product is left unnormalised. Its length is twice the triangle's area, so
        // large faces weigh more in the sum at a shared particle.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vector3f& n : normals)
    {
        const float length = Magnitude(n);
        // A particle without faces, or whose faces cancel out, gets a zero normal instead of a
        // division by almost nothing.
        n = length > 1e-5f ? n / length : Vector3f::zero;
    }
}

void RemoveDegenerateTriangles(dynamic_array<std::uint16_t>& triangles)
{
    std::size_t count = triangles.size();
    // Writing the test as i + 2 < count avoids unsigned underflow on an empty list and ignores an
    // incomplete last triangle.
    for (std::size_t i = 0; i + 2 < count;)
    {
        const std::uint16_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a != b && b != c && a != c)
        {
            i += 3;
            continue;
        }
        // The last triangle fills the gap and i stays put, so the moved triangle is tested as
        // well. With triangles A, B, C and a degenerate A, the list becomes C, B: the order is not
        // kept, but nothing has to be shifted.
        triangles[i] = triangles[count - 3];
        triangles[i + 1] = triangles[count - 2];
        triangles[i + 2] = triangles[count - 1];
        count -= 3;
    }
    triangles.resize_uninitialized(count);
}

Cloth::Cloth(MemoryLabel label)
    : Orvan::Component(label), m_Coefficients(kMemPhysics), m_Positions(kMemPhysics), m_Triangles(kMemPhysics),
      m_VertexToParticle(kMemPhysics), m_Normals(kMemPhysics), m_SkinnedParticles(kMemPhysics)
{
}

Cloth::~Cloth()
{
    Cleanup();
}

void Cloth::CleanupBeforeDestroy()
{
    Cleanup();
    Orvan::Component::CleanupBeforeDestroy();
}

// ---- Parameters

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampParameter(value, 0.0f, true);
    if (m_KitCloth == nullptr)
        return;
    // The current config is read first so that the fabric phase keeps its other stretch settings.
    PhysicsKit::ClothStretchConfig config = m_KitCloth->getStretchConfig(PhysicsKit::kPhaseBending);
    config.stiffness = m_BendingStiffness;
    m_KitCloth->setStretchConfig(PhysicsKit::kPhaseBending, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0.0f)
    {
        LogClothError("value must be greater than 0");
        value = 0.0f;
    }
    else if (value > 1.0f)
    {
        LogClothError("value must be smaller than or equal to 1");
        value = 1.0f;
    }
    m_StretchingStiffness = value;
    if (m_KitCloth == nullptr)
        return;
    // Stretching covers the vertical and horizontal phases; bending has its own setter and phase.
    for (PhysicsKit::ClothFabricPhaseType phase : {PhysicsKit::kPhaseVertical, PhysicsKit::kPhaseHorizontal})
    {
        PhysicsKit::ClothStretchConfig config = m_KitCloth->getStretchConfig(phase);
        config.stiffness = value;
        m_KitCloth->setStretchConfig(phase, config);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    // Tethers hold free particles to fixed ones, so their stiffness is 0 when no particle is
    // fixed. Initialize must have set m_HasFixedParticles before this runs.
    if (m_KitCloth != nullptr)
        m_KitCloth->setTetherConfig(PhysicsKit::ClothTetherConfig{value && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f});
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The kit's flag disables gravity, hence the negation.
    if (m_KitCloth != nullptr)
        m_KitCloth->setActorFlag(PhysicsKit::kActorDisableGravity, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampParameter(value, 0.0f, true);
    if (m_KitCloth != nullptr)
        m_KitCloth->setDampingCoefficient(PhysicsKit::Vec3{m_Damping, m_Damping, m_Damping});
}

void Cloth::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_KitCloth == nullptr)
        return;
    m_KitCloth->setLinearInertiaScale(PhysicsKit::Vec3{value, value, value});
    m_KitCloth->setAngularInertiaScale(PhysicsKit::Vec3{value, value, value});
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampParameter(value, 0.0f, true);
    if (m_KitCloth != nullptr)
        m_KitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampParameter(value, 0.0f, false);
    if (m_KitCloth != nullptr)
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setClothFlag(PhysicsKit::kClothSweptContact, value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_KitCloth == nullptr)
        return;
    // One set of weights, a third for each corner, places a virtual particle at the centre of its
    // triangle.
    const PhysicsKit::Vec3 weights[1] = {{kOneThird, kOneThird, kOneThird}};
    if (!value)
    {
        // A count of 0 removes the virtual particles that were set earlier.
        m_KitCloth->setVirtualParticles(0, nullptr, 1, weights);
        return;
    }
    const std::size_t triangleCount = m_Triangles.size() / 3;
    std::vector<std::uint32_t> indices;
    indices.reserve(triangleCount * 4);
    for (std::size_t t = 0; t < triangleCount; ++t)
    {
        // An entry has four numbers: three particle indices and the index of the weight set, here
        // 0. Ten triangles therefore give 40 numbers.
        indices.push_back(m_Triangles[t * 3]);
        indices.push_back(m_Triangles[t * 3 + 1]);
        indices.push_back(m_Triangles[t * 3 + 2]);
        indices.push_back(0);
    }
    m_KitCloth->setVirtualParticles(static_cast<std::uint32_t>(triangleCount), indices.data(), 1, weights);
}

void Cloth::SetSolverFrequency(float value)
{
    m_SolverFrequency = ClampParameter(value, 1.0f, false);
    if (m_KitCloth != nullptr)
        m_KitCloth->setSolverFrequency(m_SolverFrequency);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampParameter(value, 0.0f, false);
    if (m_KitCloth != nullptr)
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Sends the stored values to a new kit cloth by running them through their own setters, so
// clamping and forwarding stay in one place. It needs m_KitCloth, m_Triangles and
// m_HasFixedParticles to be ready.
void Cloth::ApplyParameters()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetInertiaScale(m_InertiaScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// ---- Life cycle

SkinnedMeshRenderer* Cloth::FindRenderer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr
               ? static_cast<SkinnedMeshRenderer*>(gameObject->QueryComponentByClassID(SkinnedMeshRenderer::kClassID))
               : nullptr;
}

bool Cloth::MeshChanged(const SkinnedMeshRenderer& renderer) const
{
    const Mesh* mesh = renderer.GetMesh();
    const int id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    const std::uint32_t vertexCount = mesh != nullptr ? mesh->GetVertexCount() : 0;
    // The vertex count is compared too, because a mesh can be rebuilt under the same instance ID.
    return id != m_CachedMeshID || vertexCount != m_CachedVertexCount;
}

void Cloth::Cleanup()
{
    // The kit frees what is left of its cloths when it shuts down.
    if (GetPxPhysics() != nullptr)
    {
        // The cloth was created from the fabric, so it is released first. Clearing both pointers
        // afterwards lets Cleanup run again, as it does when CleanupBeforeDestroy is followed by
        // the destructor.
        if (m_KitCloth != nullptr)
            m_KitCloth->release();
        if (m_Fabric != nullptr)
            m_Fabric->release();
    }
    m_KitCloth = nullptr;
    m_Fabric = nullptr;
    // The link is removed only if it points here, so that another cloth on the same renderer keeps
    // its own.
    if (SkinnedMeshRenderer* renderer = FindRenderer(); renderer != nullptr && renderer->GetCloth() == this)
        renderer->SetCloth(nullptr);
    // The cached mesh and its vertex count stay: they decide whether the
    // coefficients survive the next initialisation.
    m_ParticleCount = 0;
    // With the buffers forgotten, WriteBackResults does nothing until the next UpdateFromSkin
    // supplies new ones.
    m_Vertices = nullptr;
    m_NormalBuffer = nullptr;
}

// Rebuilds everything from the renderer's current mesh. The early returns leave m_KitCloth null,
// which the setters and the per-frame methods accept as a cloth that is not running.
void Cloth::Initialize()
{
    Cleanup();
    PhysicsKit::Physics* physics = GetPxPhysics();
    SkinnedMeshRenderer* renderer = FindRenderer();
    if (renderer == nullptr)
    {
        LogClothError("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", GetInstanceID());
        return;
    }
    // The link is made before the mesh and the root bone are checked, so it remains when those
    // checks end the setup; Cleanup takes it away.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr || physics == nullptr)
        return;
    const Transform* root = renderer->GetActualRootBone();
    if (root == nullptr)
        return;
    m_PreviousRootPosition = root->GetPosition();
    // Coefficients are stored by particle index and mean nothing for a different mesh. For the
    // same mesh they survive a new initialisation.
    if (mesh->GetInstanceID() != m_CachedMeshID || mesh->GetVertexCount() != m_CachedVertexCount)
        m_Coefficients.clear();
    // These are stored before the steps that can fail below, so a mesh that cannot be used is not
    // tried again on every UpdateFromSkin.
    m_CachedMeshID = mesh->GetInstanceID();
    m_CachedVertexCount = mesh->GetVertexCount();

    if (!ExtractCollisionMeshData(*mesh, m_Positions, m_Triangles, m_VertexToParticle))
    {
        LogClothError("Cannot initialize Cloth: Unable to extract collision mesh", GetInstanceID());
        return;
    }
    // This runs before the normals and the fabric, as both take their triangles from the reduced
    // list.
    RemoveDegenerateTriangles(m_Triangles);
    ComputeClothNormals(m_Positions.data(), m_Positions.size(), m_Triangles.data(), m_Triangles.size(), m_Normals);

    PhysicsKit::Scene* scene = CreateClothScene();
    // The fabric builder uses the direction of gravity to tell vertical from horizontal threads,
    // so gravity must be in the same space as the particles.
    const Vector3f localGravity = RotateVectorByQuat(Inverse(root->GetRotation()), ToVector(scene->getGravity()));

    const std::size_t count = m_Positions.size();
    // Existing coefficients keep their values, and particles without one get the default.
    m_Coefficients.resize_initialized(count, ClothSkinningCoefficient{});
    const Vector3f scale = root->GetLossyScale();
    std::vector<PhysicsKit::ClothParticle> particles(count);
    m_HasFixedParticles = false;
    bool anyFree = false;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The kit's pose holds position and rotation but no scale, so the scale goes into the
        // particles themselves.
        const Vector3f p = Scale(m_Positions[i], scale);
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        // The fourth value is the inverse mass. A maximum distance of 0 gives 0, which the solver
        // cannot move; anything above it gives 1.
        particles[i] = PhysicsKit::ClothParticle{p.x, p.y, p.z, free ? 1.0f : 0.0f};
        anyFree = anyFree || free;
        m_HasFixedParticles = m_HasFixedParticles || !free;
    }
    if (!anyFree)
    {
        ReportLogEntry("All cloth particles are fixed so the Cloth component is not initialized", 0, kSourceFile, 0,
                       kLogPlain, GetInstanceID());
        return;
    }

    PhysicsKit::ClothMeshDesc desc;
    desc.points = particles.data();
    desc.pointCount = static_cast<std::uint32_t>(count);
    desc.pointStride = sizeof(PhysicsKit::ClothParticle);
    desc.triangles = m_Triangles.data();
    desc.triangleCount = static_cast<std::uint32_t>(m_Triangles.size() / 3);
    desc.triangleStride = 3 * sizeof(std::uint16_t);
    desc.flags = PhysicsKit::kMesh16BitIndices;
    m_Fabric = PhysicsKit::ClothFabricCreate(*physics, desc, ToKit(localGravity), true);
    if (m_Fabric == nullptr)
    {
        LogClothError("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
        return;
    }

    m_ParticleCount = static_cast<std::uint32_t>(count);
    m_KitCloth = physics->createCloth(PhysicsKit::Pose{}, *m_Fabric, particles.data(), 0);
    // The collision shapes need the kit cloth to exist, so this cannot move above its creation.
    SetupCollision();
    m_KitCloth->userData = this;
    scene->addActor(*m_KitCloth);
    m_Vertices = nullptr;
    m_NormalBuffer = nullptr;
    m_Stride = 0;
    // The bounds are filled now so that they are usable before the first simulation result.
    UpdateBounds();
    ApplyParameters();
}

// ---- Collision shapes

void Cloth::SetupCollision()
{
    m_UniqueSpheres.clear();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> capsules;
    auto listed = [this](int id) -> std::uint32_t {
        auto found = std::find(m_UniqueSpheres.begin(), m_UniqueSpheres.end(), id);
        if (found == m_UniqueSpheres.end())
        {
            m_UniqueSpheres.push_back(id);
            return static_cast<std::uint32_t>(m_UniqueSpheres.size() - 1);
        }
        return static_cast<std::uint32_t>(found - m_UniqueSpheres.begin());
    };
    for (const auto& [first, second] : m_SpherePairs)
    {
        const bool firstResolves = ResolveCollider<SphereCollider>(first) != nullptr;
        const bool secondResolves = ResolveCollider<SphereCollider>(second) != nullptr;
        // The 0 for an unresolved collider is a filler and is not used, because a capsule needs
        // both ends.
        const std::uint32_t a = firstResolves ? listed(first) : 0;
        const std::uint32_t b = secondResolves ? listed(second) : 0;
        // A pair with one usable collider, or with the same collider twice, adds a single sphere
        // and no capsule.
        if (firstResolves && secondResolves && first != second)
            capsules.emplace_back(a, b);
    }
    auto next = static_cast<std::uint32_t>(m_UniqueSpheres.size());
    for (int id : m_Capsules)
    {
        if (ResolveCollider<CapsuleCollider>(id) == nullptr)
            continue;
        capsules.emplace_back(next, next + 1);
        next += 2;
    }
    // The spheres are sent first because the capsules added next refer to them by index.
    UpdateCollisionSpheres();
    for (const auto& [a, b] : capsules)
        m_KitCloth->addCollisionCapsule(a, b);
}

void Cloth::UpdateCollisionSpheres()
{
    const SkinnedMeshRenderer* renderer = FindRenderer();
    const Transform* root = renderer != nullptr ? renderer->GetActualRootBone() : nullptr;
    if (m_KitCloth == nullptr || root == nullptr)
        return;
    const Vector3f rootPosition = root->GetPosition();
    const Quaternionf toRoot = Inverse(root->GetRotation());
    // Removes the root's position and rotation but not its scale, since the particles carry that
    // scale too.
    auto inRoot = [&](const Vector3f& world) { return RotateVectorByQuat(toRoot, world - rootPosition); };
    m_CollisionSpheres.clear();
    for (int id : m_UniqueSpheres)
    {
        PhysicsKit::ClothCollisionSphere sphere;
        if (const SphereCollider* collider = ResolveCollider<SphereCollider>(id))
        {
            const Transform* transform = collider->GetGameObject().QueryTransform();
            sphere.pos = ToKit(inRoot(transform->TransformPoint(collider->GetCenter())));
            sphere.radius = collider->GetScaledRadius();
        }
        // A sphere whose collider no longer resolves still gets an entry, so the indices after it,
        // which the capsules use, do not move.
        m_CollisionSpheres.push_back(sphere);
    }
    for (int id : m_Capsules)
    {
        const CapsuleCollider* capsule = ResolveCollider<CapsuleCollider>(id);
        if (capsule == nullptr)
            continue;
        const CapsuleGeometry geometry = capsule->GetGeometry();
        const PhysicsKit::Pose pose = capsule->GetWorldPose();
        const Vector3f centre = ToVector(pose.p);
        // Kit capsules lie along x, so turning the x axis by the pose gives the capsule's
        // direction in the world. The two spheres sit half a segment to either side of the centre.
        const Vector3f axis =
            RotateVectorByQuat(Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w), Vector3f(1.0f, 0.0f, 0.0f));
        const Vector3f half = axis * (geometry.segmentLength * 0.5f);
        m_CollisionSpheres.push_back(PhysicsKit::ClothCollisionSphere{ToKit(inRoot(centre + half)), geometry.scaledRadius});
        m_CollisionSpheres.push_back(PhysicsKit::ClothCollisionSphere{ToKit(inRoot(centre - half)), geometry.scaledRadius});
    }
    m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), static_cast<std::uint32_t>(m_CollisionSpheres.size()));
}

// ---- Per frame

void Cloth::ReadSkinnedParticles(const void* vertices, int stride)
{
    m_SkinnedParticles.resize_initialized(m_ParticleCount, Vector3f::zero);
    const std::size_t vertexCount = m_VertexToParticle.size();
    for (std::size_t v = 0; v < vertexCount; ++v)
    {
        const std::uint16_t particle = m_VertexToParticle[v];
        // Several vertices can share a particle, for example along a texture seam; the last one
        // read supplies the position. An index beyond the particle count is skipped.
        if (particle < m_ParticleCount)
            m_SkinnedParticles[particle] = ReadVector(vertices, stride, v);
    }
}

void Cloth::UpdateFromSkin(void* vertices, void* normals, int stride)
{
    const SkinnedMeshRenderer* renderer = FindRenderer();
    // A changed mesh is handled before the buffers are read, because the old vertex map and
    // particle count do not fit it.
    if (renderer != nullptr && MeshChanged(*renderer))
        Initialize();
    if (m_KitCloth == nullptr || renderer == nullptr || vertices == nullptr)
        return;
    const Transform* root = renderer->GetActualRootBone();
    if (root == nullptr)
        return;
    const PhysicsKit::Pose target = ToKitPose(root->GetPosition(), root->GetRotation());
    m_KitCloth->setTargetPose(target);
    ReadSkinnedParticles(vertices, stride);

    // Outside play mode the cloth is put back onto the skin at each update; in play mode this
    // happens on request.
    if (m_ResetRequested || !IsPlaying())
    {
        std::vector<PhysicsKit::ClothParticle> particles = m_KitCloth->getParticles();
        for (std::size_t i = 0; i < particles.size() && i < m_SkinnedParticles.size(); ++i)
        {
            particles[i].x = m_SkinnedParticles[i].x;
            particles[i].y = m_SkinnedParticles[i].y;
            particles[i].z = m_SkinnedParticles[i].z;
        }
        // Passing the same array as current and previous positions leaves the particles without
        // velocity. The inverse masses in the fourth value are kept, as x, y and z alone were
        // replaced.
        m_KitCloth->setParticles(particles.data(), particles.data());
        m_KitCloth->setGlobalPose(target);
        // The jump to the new pose must not act on the cloth as movement, so the inertia is
        // cleared after the pose is set.
        m_KitCloth->clearInertia();
        m_ResetRequested = false;
    }

    const float meanScale = MeanOf(root->GetLossyScale());
    std::vector<PhysicsKit::ClothParticleMotionConstraint> motion(m_ParticleCount);
    bool anyLimit = false;
    for (std::uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        const float limit = m_Coefficients[i].maxDistance;
        const Vector3f& p = m_SkinnedParticles[i];
        const bool limited = limit < kNoLimit;
        // A limit of 0.5 under a mean scale of 2 becomes 1. A value at or above kNoLimit is passed
        // on unscaled, because a scale below 1 could turn it into a real limit.
        motion[i] = PhysicsKit::ClothParticleMotionConstraint{p.x, p.y, p.z, limited ? limit * meanScale : limit};
        anyLimit = anyLimit || limited;
    }
    // Without limits the constraints can be dropped, unless the blend differs from 1:
    // WriteBackResults reads the skinned positions back from them.
    m_KitCloth->setMotionConstraints(anyLimit || m_SimulationBlend != 1.0f ? motion.data() : nullptr);

    if (normals != nullptr)
    {
        const Mesh* mesh = renderer->GetMesh();
        const float meshExtent = mesh != nullptr ? Magnitude(mesh->GetLocalAABB().m_Extent) : 0.0f;
        std::vector<PhysicsKit::ClothParticleSeparationConstraint> separation(m_ParticleCount);
        dynamic_array<Vector3f> skinnedNormals(kMemTempAlloc);
        skinnedNormals.resize_initialized(m_ParticleCount, Vector3f::zero);
        for (std::size_t v = 0; v < m_VertexToParticle.size(); ++v)
            if (m_VertexToParticle[v] < m_ParticleCount)
                skinnedNormals[m_VertexToParticle[v]] = ReadVector(normals, stride, v);
        bool anyFinite = false;
        for (std::uint32_t i = 0; i < m_ParticleCount; ++i)
        {
            const ClothSkinningCoefficient& c = m_Coefficients[i];
            // The radius is twice the maximum distance, but at most the mesh extent, which keeps
            // it finite for unlimited particles.
            float e = std::min(2.0f * c.maxDistance, meshExtent);
            // Adding the radius puts the sphere's near surface collisionSphereDistance behind the
            // skin. With a maximum distance of 0.1, a collision distance of 0.05 and a large mesh,
            // e is 0.2 and d is 0.25, so the surface lies 0.05 behind the particle.
            float d = c.collisionSphereDistance + e;
            const bool finite = d < kNoLimit;
            if (finite)
            {
                d *= meanScale;
                e *= meanScale;
            }
            const Vector3f centre = m_SkinnedParticles[i] - skinnedNormals[i] * d;
            separation[i] = PhysicsKit::ClothParticleSeparationConstraint{centre.x, centre.y, centre.z, e};
            anyFinite = anyFinite || finite;
        }
        // If no particle has a finite distance, null is passed in place of the array.
        m_KitCloth->setSeparationConstraints(anyFinite ? separation.data() : nullptr);
    }

    // Only the pointers are kept, not a copy, for WriteBackResults to write through.
    m_Vertices = vertices;
    m_NormalBuffer = normals;
    m_Stride = stride;
    UpdateCollisionSpheres();
}

void Cloth::WriteBackResults()
{
    if (m_KitCloth == nullptr || m_Vertices == nullptr)
        return;
    const std::vector<PhysicsKit::ClothParticle>& simulated = m_KitCloth->getParticles();
    const std::vector<PhysicsKit::ClothParticleMotionConstraint>& skinned = m_KitCloth->getMotionConstraints();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    positions.resize_initialized(simulated.size(), Vector3f::zero);
    // Blending needs a skinned position for each particle. If the sizes differ, the simulated
    // positions are used unblended.
    const bool blend = m_SimulationBlend < 1.0f && skinned.size() == simulated.size();
    for (std::size_t i = 0; i < simulated.size(); ++i)
    {
        const Vector3f s(simulated[i].x, simulated[i].y, simulated[i].z);
        // At a blend of 0.25 the result is a quarter simulation and three quarters skin.
        positions[i] = blend ? s * m_SimulationBlend +
                                   Vector3f(skinned[i].x, skinned[i].y, skinned[i].z) * (1.0f - m_SimulationBlend)
                             : s;
    }
    for (std::size_t v = 0; v < m_VertexToParticle.size(); ++v)
        if (m_VertexToParticle[v] < positions.size())
            WriteVector(m_Vertices, m_Stride, v, positions[m_VertexToParticle[v]]);
    if (m_NormalBuffer != nullptr)
    {
        // The normals come from the blended positions, so the shading matches the surface that is
        // written out.
        ComputeClothNormals(positions.data(), positions.size(), m_Triangles.data(), m_Triangles.size(), m_Normals);
        for (std::size_t v = 0; v < m_VertexToParticle.size(); ++v)
            if (m_VertexToParticle[v] < m_Normals.size())
                WriteVector(m_NormalBuffer, m_Stride, v, m_Normals[m_VertexToParticle[v]]);
    }
    UpdateBounds();
}

void Cloth::UpdateBounds()
{
    // Both callers make sure that the kit cloth exists before this call. The factor 1 leaves the
    // box at its own size; corners (-1, 0, 0) and (3, 2, 0) give the centre (1, 1, 0) and the
    // extents (2, 1, 0).
    const PhysicsKit::Bounds bounds = m_KitCloth->getWorldBounds(1.0f);
    const Vector3f low = ToVector(bounds.minimum);
    const Vector3f high = ToVector(bounds.maximum);
    m_BoundsCenter = (low + high) * 0.5f;
    m_BoundsExtents = (high - low) * 0.5f;
}
