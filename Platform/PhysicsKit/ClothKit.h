#pragma once
// The kit's cloth, as an honest stub: the fabric cooker keeps the particles,
// triangles and phases it was given; a cloth stores its particles, targets,
// constraints, collision shapes and settings and hands its particles back
// unchanged (no solver runs). A cloth scene lists its cloths as actors of
// type kActorCloth. Every call reaches the backend's cloth-call record.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PhysicsKit
{
// Actor-type bit of cloths in Scene::getNbActors and Scene::getCloths.
constexpr std::uint32_t kActorCloth = 32;

struct ClothParticle
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float invWeight = 0.0f;
};

enum ClothFabricPhaseType : std::uint32_t
{
    kPhaseInvalid = 0,
    kPhaseVertical = 1,
    kPhaseHorizontal = 2,
    kPhaseBending = 3,
    kPhaseShearing = 4,
};

struct ClothStretchConfig
{
    float stiffness = 1.0f;
    float stiffnessMultiplier = 1.0f;
    float compressionLimit = 1.0f;
    float stretchLimit = 1.0f;
};

struct ClothTetherConfig
{
    float stiffness = 1.0f;
    float stretchLimit = 1.0f;
};

struct ClothParticleMotionConstraint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float radius = 0.0f;
};

struct ClothParticleSeparationConstraint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float radius = 0.0f;
};

struct ClothCollisionSphere
{
    Vec3 pos;
    float radius = 0.0f;
};

enum ClothFlag : std::uint32_t
{
    kClothGpu = 1,
    kClothSweptContact = 2,
};

// The points carry their inverse masses (stride 16); triangles are 16-bit
// when the flag says so.
struct ClothMeshDesc
{
    const void* points = nullptr;
    std::uint32_t pointCount = 0;
    std::uint32_t pointStride = 16;
    const void* triangles = nullptr;
    std::uint32_t triangleCount = 0;
    std::uint32_t triangleStride = 6;
    std::uint32_t flags = 0;
};

class ClothFabric
{
public:
    void release();
    std::uint32_t getNbParticles() const { return m_ParticleCount; }
    std::uint32_t getNbPhases() const { return static_cast<std::uint32_t>(m_Phases.size()); }
    ClothFabricPhaseType getPhaseType(std::uint32_t index) const { return m_Phases[index]; }
    bool usesTethers() const { return m_Tethers; }

private:
    friend class Backend;
    explicit ClothFabric(Physics& owner) : m_Owner(&owner) {}
    Physics* m_Owner;
    std::uint32_t m_ParticleCount = 0;
    std::vector<ClothFabricPhaseType> m_Phases;
    bool m_Tethers = false;
};

class Cloth
{
public:
    ~Cloth();
    // Leaves its scene and is destroyed.
    void release();
    Scene* getScene() const { return m_Scene; }

    std::uint32_t getNbParticles() const { return static_cast<std::uint32_t>(m_Particles.size()); }
    const std::vector<ClothParticle>& getParticles() const { return m_Particles; }
    // Current and previous particles; a null array keeps that side.
    void setParticles(const ClothParticle* current, const ClothParticle* previous);
    const Pose& getGlobalPose() const { return m_GlobalPose; }
    void setGlobalPose(const Pose& pose);
    const Pose& getTargetPose() const { return m_TargetPose; }
    void setTargetPose(const Pose& pose);
    // Forgets the motion carried over from the previous pose.
    void clearInertia();

    ClothStretchConfig getStretchConfig(ClothFabricPhaseType type) const;
    void setStretchConfig(ClothFabricPhaseType type, const ClothStretchConfig& config);
    ClothTetherConfig getTetherConfig() const { return m_Tether; }
    void setTetherConfig(const ClothTetherConfig& config);
    void setDampingCoefficient(const Vec3& damping);
    void setLinearInertiaScale(const Vec3& scale);
    void setAngularInertiaScale(const Vec3& scale);
    void setFrictionCoefficient(float friction);
    void setCollisionMassScale(float scale);
    void setClothFlag(ClothFlag flag, bool value);
    std::uint32_t getClothFlags() const { return m_ClothFlags; }
    // Four indices per virtual particle (three particles and a weight).
    void setVirtualParticles(std::uint32_t count, const std::uint32_t* indices, std::uint32_t weightCount,
                             const Vec3* weights);
    std::uint32_t getNbVirtualParticles() const { return static_cast<std::uint32_t>(m_VirtualIndices.size() / 4); }
    void setSolverFrequency(float frequency);
    void setSleepLinearVelocity(float threshold);
    std::uint32_t getActorFlags() const { return m_ActorFlags; }
    void setActorFlag(ActorFlag flag, bool value);

    // One per particle; null removes them.
    void setMotionConstraints(const ClothParticleMotionConstraint* constraints);
    const std::vector<ClothParticleMotionConstraint>& getMotionConstraints() const { return m_Motion; }
    void setSeparationConstraints(const ClothParticleSeparationConstraint* constraints);
    const std::vector<ClothParticleSeparationConstraint>& getSeparationConstraints() const { return m_Separation; }
    void setCollisionSpheres(const ClothCollisionSphere* spheres, std::uint32_t count);
    const std::vector<ClothCollisionSphere>& getCollisionSpheres() const { return m_Spheres; }
    void addCollisionCapsule(std::uint32_t first, std::uint32_t second);
    std::uint32_t getNbCollisionCapsules() const { return static_cast<std::uint32_t>(m_Capsules.size() / 2); }
    // The box around the particles at the global pose, its half size
    // multiplied by inflation.
    Bounds getWorldBounds(float inflation) const;

    void* userData = nullptr;

private:
    friend class Physics;
    friend class Scene;
    Cloth(Physics& physics, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles);
    void Record(const std::string& call) const;

    Physics* m_Physics;
    Scene* m_Scene = nullptr;
    ClothFabric* m_Fabric;
    Pose m_GlobalPose, m_TargetPose;
    std::vector<ClothParticle> m_Particles, m_Previous;
    std::vector<ClothStretchConfig> m_Stretch;
    ClothTetherConfig m_Tether;
    Vec3 m_Damping, m_LinearInertia{1, 1, 1}, m_AngularInertia{1, 1, 1};
    float m_Friction = 0.0f, m_CollisionMassScale = 0.0f, m_SolverFrequency = 60.0f, m_SleepVelocity = 0.0f;
    std::uint32_t m_ClothFlags = 0, m_ActorFlags = 0;
    std::vector<std::uint32_t> m_VirtualIndices;
    std::vector<Vec3> m_VirtualWeights;
    std::vector<ClothParticleMotionConstraint> m_Motion;
    std::vector<ClothParticleSeparationConstraint> m_Separation;
    std::vector<ClothCollisionSphere> m_Spheres;
    std::vector<std::uint32_t> m_Capsules;
};

// Cooks a fabric from the mesh, its gravity deciding the phases; null when
// the backend refuses it or the mesh holds no particle or index past them.
ClothFabric* ClothFabricCreate(Physics& physics, const ClothMeshDesc& mesh, const Vec3& gravity,
                               bool useGeodesicTether);
} // namespace PhysicsKit
