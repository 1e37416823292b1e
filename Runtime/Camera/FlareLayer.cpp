/*
 * Passes the camera on the layer's own game object to the lens flare manager, once to add it and
 * once to remove it. Both calls look the camera up afresh through CameraOf and do nothing when it
 * finds none. The class is registered without start-up or shutdown callbacks.
 */
#include "Runtime/Camera/FlareLayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LensFlareManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
const Camera* CameraOf(const FlareLayer& layer)
{
    const GameObject* gameObject = layer.GetGameObjectPtr();
    // Checked: a test may stand another class in for the camera.
    return gameObject != nullptr ? dynamic_cast<const Camera*>(gameObject->QueryComponentByClassID(Camera::kClassID))
                                 : nullptr;
}
} // namespace

void FlareLayer::AddToManager()
{
    if (const Camera* camera = CameraOf(*this))
        GetLensFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    if (const Camera* camera = CameraOf(*this))
        GetLensFlareManager().RemoveCamera(*camera);
}

void RegisterFlareLayerClass()
{
    RegisterEngineClassCallbacks(FlareLayer::kClassID, &ObjectClass<FlareLayer>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
