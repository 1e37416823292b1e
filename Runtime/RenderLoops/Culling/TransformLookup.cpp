/*
 * Resolves an instance id to a world position; on failure the caller's position is left as it was.
 */
#include "Runtime/RenderLoops/Culling/TransformLookup.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"

bool FindTransformPosition(std::int32_t instanceID, Vector3f& position)
{
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr || !object->IsDerivedFrom<Transform>())
        return false;
    position = static_cast<Transform*>(object)->GetPosition();
    return true;
}
