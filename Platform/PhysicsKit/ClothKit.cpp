#include "Platform/PhysicsKit/ClothKit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace PhysicsKit
{
namespace
{
std::string Text(const char* name, float value)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%s %g", name, static_cast<double>(value));
    return buffer;
}

std::string Text(const char* name, const Vec3& value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%s %g %g %g", name, static_cast<double>(value.x),
                  static_cast<double>(value.y), static_cast<double>(value.z));
    return buffer;
}

template <class T>
void Replace(std::vector<T>& into, const T* from, std::size_t count)
{
    if (from == nullptr)
        into.clear();
    else
        into.assign(from, from + count);
}
} // namespace

ClothFabric* Backend::CreateClothFabric(Physics& physics, const ClothMeshDesc& mesh, const Vec3& gravity,
                                        bool useGeodesicTether)
{
    (void)gravity;
    if (mesh.points == nullptr || mesh.pointCount == 0)
        return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(mesh.triangles);
    const bool small = (mesh.flags & kMesh16BitIndices) != 0;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t)
    {
        for (std::uint32_t corner = 0; corner < 3; ++corner)
        {
            std::uint32_t index = 0;
            if (small)
            {
                std::uint16_t value;
                std::memcpy(&value, bytes + t * mesh.triangleStride + corner * 2, 2);
                index = value;
            }
            else
            {
                std::memcpy(&index, bytes + t * mesh.triangleStride + corner * 4, 4);
            }
            if (index >= mesh.pointCount)
                return nullptr;
        }
    }
    auto* fabric = new ClothFabric(physics);
    fabric->m_ParticleCount = mesh.pointCount;
    fabric->m_Tethers = useGeodesicTether;
    if (mesh.triangleCount > 0)
        fabric->m_Phases = {kPhaseVertical, kPhaseHorizontal, kPhaseBending, kPhaseShearing};
    physics.m_Fabrics.emplace_back(fabric);
    return fabric;
}

ClothFabric* FakeBackend::CreateClothFabric(Physics& physics, const ClothMeshDesc& mesh, const Vec3& gravity,
                                            bool useGeodesicTether)
{
    // One literal each: the compiler warns wrongly about a string made from
    // either of two.
    if (useGeodesicTether)
        calls.emplace_back("createClothFabric tethers");
    else
        calls.emplace_back("createClothFabric");
    if (failFabric > 0)
    {
        --failFabric;
        return nullptr;
    }
    return Backend::CreateClothFabric(physics, mesh, gravity, useGeodesicTether);
}

ClothFabric* ClothFabricCreate(Physics& physics, const ClothMeshDesc& mesh, const Vec3& gravity,
                               bool useGeodesicTether)
{
    return GetBackend().CreateClothFabric(physics, mesh, gravity, useGeodesicTether);
}

void ClothFabric::release()
{
    // A cloth holds no count on its fabric: its owner releases the cloth
    // first.
    auto& list = m_Owner->m_Fabrics;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& f) { return f.get() == this; }),
               list.end());
}

Cloth* Physics::createCloth(const Pose& pose, ClothFabric& fabric, const ClothParticle* particles,
                            std::uint32_t flags)
{
    auto* cloth = new Cloth(*this, pose, fabric, particles);
    cloth->m_ClothFlags = flags;
    m_Cloths.emplace_back(cloth);
    return cloth;
}

Cloth::Cloth(Physics& physics, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles)
    : m_Physics(&physics), m_Fabric(&fabric), m_GlobalPose(pose), m_TargetPose(pose),
      m_Particles(particles, particles + fabric.getNbParticles()), m_Previous(m_Particles),
      m_Stretch(kPhaseShearing + 1)
{
    Record("createCloth");
}

Cloth::~Cloth()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
}

void Cloth::release()
{
    Record("release");
    auto& list = m_Physics->m_Cloths;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }),
               list.end());
}

void Cloth::Record(const std::string& call) const
{
    GetBackend().RecordClothCall(call);
}

void Cloth::setParticles(const ClothParticle* current, const ClothParticle* previous)
{
    Record("setParticles");
    if (current != nullptr)
        m_Particles.assign(current, current + m_Particles.size());
    if (previous != nullptr)
        m_Previous.assign(previous, previous + m_Particles.size());
}

void Cloth::setGlobalPose(const Pose& pose)
{
    Record("setGlobalPose");
    m_GlobalPose = pose;
}

void Cloth::setTargetPose(const Pose& pose)
{
    Record("setTargetPose");
    m_TargetPose = pose;
}

void Cloth::clearInertia()
{
    Record("clearInertia");
}

ClothStretchConfig Cloth::getStretchConfig(ClothFabricPhaseType type) const
{
    return m_Stretch[type];
}

void Cloth::setStretchConfig(ClothFabricPhaseType type, const ClothStretchConfig& config)
{
    Record(Text(type == kPhaseBending ? "setStretchConfig bending" : "setStretchConfig stretch", config.stiffness));
    m_Stretch[type] = config;
}

void Cloth::setTetherConfig(const ClothTetherConfig& config)
{
    Record(Text("setTetherConfig", config.stiffness));
    m_Tether = config;
}

void Cloth::setDampingCoefficient(const Vec3& damping)
{
    Record(Text("setDampingCoefficient", damping));
    m_Damping = damping;
}

void Cloth::setLinearInertiaScale(const Vec3& scale)
{
    Record(Text("setLinearInertiaScale", scale));
    m_LinearInertia = scale;
}

void Cloth::setAngularInertiaScale(const Vec3& scale)
{
    Record(Text("setAngularInertiaScale", scale));
    m_AngularInertia = scale;
}

void Cloth::setFrictionCoefficient(float friction)
{
    Record(Text("setFrictionCoefficient", friction));
    m_Friction = friction;
}

void Cloth::setCollisionMassScale(float scale)
{
    Record(Text("setCollisionMassScale", scale));
    m_CollisionMassScale = scale;
}

void Cloth::setClothFlag(ClothFlag flag, bool value)
{
    Record(Text("setClothFlag", value ? static_cast<float>(flag) : 0.0f));
    m_ClothFlags = value ? (m_ClothFlags | flag) : (m_ClothFlags & ~static_cast<std::uint32_t>(flag));
}

void Cloth::setVirtualParticles(std::uint32_t count, const std::uint32_t* indices, std::uint32_t weightCount,
                                const Vec3* weights)
{
    Record(Text("setVirtualParticles", static_cast<float>(count)));
    Replace(m_VirtualIndices, indices, count * 4u);
    Replace(m_VirtualWeights, weights, weightCount);
}

void Cloth::setSolverFrequency(float frequency)
{
    Record(Text("setSolverFrequency", frequency));
    m_SolverFrequency = frequency;
}

void Cloth::setSleepLinearVelocity(float threshold)
{
    Record(Text("setSleepLinearVelocity", threshold));
    m_SleepVelocity = threshold;
}

void Cloth::setActorFlag(ActorFlag flag, bool value)
{
    Record(Text("setActorFlag", value ? static_cast<float>(flag) : 0.0f));
    m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~static_cast<std::uint32_t>(flag));
}

void Cloth::setMotionConstraints(const ClothParticleMotionConstraint* constraints)
{
    Record(constraints != nullptr ? "setMotionConstraints" : "setMotionConstraints none");
    Replace(m_Motion, constraints, m_Particles.size());
}

void Cloth::setSeparationConstraints(const ClothParticleSeparationConstraint* constraints)
{
    Record(constraints != nullptr ? "setSeparationConstraints" : "setSeparationConstraints none");
    Replace(m_Separation, constraints, m_Particles.size());
}

void Cloth::setCollisionSpheres(const ClothCollisionSphere* spheres, std::uint32_t count)
{
    Record(Text("setCollisionSpheres", static_cast<float>(count)));
    Replace(m_Spheres, spheres, count);
}

void Cloth::addCollisionCapsule(std::uint32_t first, std::uint32_t second)
{
    Record("addCollisionCapsule");
    m_Capsules.push_back(first);
    m_Capsules.push_back(second);
}

Bounds Cloth::getWorldBounds(float inflation) const
{
    Bounds bounds;
    if (m_Particles.empty())
        return bounds;
    Vec3 low{m_Particles[0].x, m_Particles[0].y, m_Particles[0].z};
    Vec3 high = low;
    for (const ClothParticle& p : m_Particles)
    {
        low = Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Vec3 centre{(low.x + high.x) * 0.5f + m_GlobalPose.p.x, (low.y + high.y) * 0.5f + m_GlobalPose.p.y,
                      (low.z + high.z) * 0.5f + m_GlobalPose.p.z};
    const Vec3 half{(high.x - low.x) * 0.5f * inflation, (high.y - low.y) * 0.5f * inflation,
                    (high.z - low.z) * 0.5f * inflation};
    bounds.minimum = Vec3{centre.x - half.x, centre.y - half.y, centre.z - half.z};
    bounds.maximum = Vec3{centre.x + half.x, centre.y + half.y, centre.z + half.z};
    return bounds;
}

void Scene::addActor(Cloth& cloth)
{
    if (cloth.m_Scene != nullptr)
        return;
    cloth.Record("addActor");
    cloth.m_Scene = this;
    m_Cloths.push_back(&cloth);
}

void Scene::removeActor(Cloth& cloth)
{
    if (cloth.m_Scene != this)
        return;
    m_Cloths.erase(std::remove(m_Cloths.begin(), m_Cloths.end(), &cloth), m_Cloths.end());
    cloth.m_Scene = nullptr;
}
} // namespace PhysicsKit
