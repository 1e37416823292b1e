/*
 * Creates the manager for one scene with new; its release deletes it.
 */
#include "Platform/PhysicsKit/ControllerKit.h"

namespace PhysicsKit
{
ControllerManager* CreateControllerManager(Scene& scene)
{
    return new ControllerManager(scene);
}

void ControllerManager::release()
{
    delete this;
}
} // namespace PhysicsKit
