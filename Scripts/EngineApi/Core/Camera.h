#pragma once
// The camera component as scripts see it ("OrvanEngine.dll"), with the GUI
// layer that hit-tests GUI elements on its screen. Apart from the three
// static callback slots every member wraps one internal call.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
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

        class CameraCallback final : public Scripting::Delegate<void(Scripting::Ref<Camera>)>
        {
            ORVAN_SCRIPTING_CLASS(CameraCallback)
        };
        using Callback = Scripting::Ref<CameraCallback>;

        // Every camera fires these around culling and rendering; scripts
        // assign or combine handlers into them directly.
        inline static Callback onPreCull;
        inline static Callback onPreRender;
        inline static Callback onPostRender;
        // Called by native code by name; nothing happens without a handler,
        // and a handler's exception goes back to the native caller.
        static void FireOnPreCull(Scripting::Ref<Camera> camera);
        static void FireOnPreRender(Scripting::Ref<Camera> camera);
        static void FireOnPostRender(Scripting::Ref<Camera> camera);

        static Scripting::Ref<Camera> get_main();
        static Scripting::Ref<Camera> get_current();
        float get_fieldOfView();
        void set_fieldOfView(float value);
        void set_nearClipPlane(float value);
        void set_farClipPlane(float value);
        float get_orthographicSize();
        void set_orthographicSize(float value);
        bool get_orthographic();
        void set_orthographic(bool value);
        std::int32_t get_transparencySortMode();
        void set_transparencySortMode(std::int32_t value);
        float get_depth();
        void set_depth(float value);
        float get_aspect();
        void set_cullingMask(std::int32_t value);
        void set_eventMask(std::int32_t value);
        void set_clearFlags(std::int32_t value);
        void set_backgroundColor(Color value);
        Rect get_rect();
        void set_rect(Rect value);
        Vector3 WorldToScreenPoint(Vector3 position);
        Vector3 WorldToViewportPoint(Vector3 position);
        Vector3 ViewportToWorldPoint(Vector3 position);
        Vector3 ScreenToWorldPoint(Vector3 position);
        Vector3 ScreenToViewportPoint(Vector3 position);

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
        // layerMask, or null; triggers always as the physics settings say.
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
