#pragma once
// The kit's character-controller library, as an honest stub: a manager for
// one scene that makes no controllers, the controller type the callbacks
// name, and the callback interfaces with their hit records.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>

namespace PhysicsKit
{
// A character controller: its actor and the user data its owner set.
class Controller
{
public:
    virtual ~Controller() = default;
    virtual RigidDynamic* getActor() const = 0;
    void* getUserData() const { return m_UserData; }
    void setUserData(void* data) { m_UserData = data; }

private:
    void* m_UserData = nullptr;
};

struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// What a moving controller met.
struct ControllerHit
{
    Controller* controller = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    Vec3 dir;
    float length = 0.0f;
};

struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    std::uint32_t triangleIndex = 0;
};

struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};

struct ControllerObstacleHit : ControllerHit
{
    const void* userData = nullptr;
};

class UserControllerHitReport
{
public:
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit(const ControllerObstacleHit& hit) = 0;

protected:
    virtual ~UserControllerHitReport() = default;
};

class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() = default;
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};

class ControllerManager
{
public:
    void release();
    Scene& getScene() const { return *m_Scene; }
    std::uint32_t getNbControllers() const { return 0; }

private:
    friend ControllerManager* CreateControllerManager(Scene& scene);
    explicit ControllerManager(Scene& scene) : m_Scene(&scene) {}
    Scene* m_Scene;
};

ControllerManager* CreateControllerManager(Scene& scene);
} // namespace PhysicsKit
