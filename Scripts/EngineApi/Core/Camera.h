#pragma once
// The camera component as scripts see it ("OrvanEngine.dll"), with the GUI
// layer that hit-tests GUI elements on its screen: the members the mouse
// events reach. Every member wraps one internal call.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Camera : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(Camera)
    public:
        using CameraArray = Scripting::ArrayRef<Scripting::Ref<Camera>>;

        static std::int32_t get_allCamerasCount();
        // Fills cameras with the counted cameras and returns how many it wrote.
        static std::int32_t GetAllCameras(CameraArray cameras);
        // The render texture it draws into, or null.
        Scripting::Ref<Object> get_targetTexture();
        Rect get_pixelRect();
        std::int32_t get_eventMask();
        std::int32_t get_cullingMask();
        float get_nearClipPlane();
        float get_farClipPlane();
        // The clear-flags value: 1 skybox, 2 solid colour, 3 depth, 4 nothing.
        std::int32_t get_clearFlags();
        Ray ScreenPointToRay(Vector3 position);
        // The game object the ray hits within distance on the layers of
        // layerMask, or null; triggers as the physics settings say.
        Scripting::Ref<GameObject> RaycastTry(Ray ray, float distance, std::int32_t layerMask);
        Scripting::Ref<GameObject> RaycastTry2D(Ray ray, float distance, std::int32_t layerMask);
    };

    class GUIElement : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(GUIElement)
    };

    class GUILayer : public Behaviour
    {
        ORVAN_SCRIPTING_CLASS(GUILayer)
    public:
        // The topmost GUI element under the screen point, or null.
        Scripting::Ref<GUIElement> HitTest(Vector3 screenPosition);
    };

    void RegisterCameraClasses(ScriptingImagePtr image);
}
