#include "Scripts/EngineApi/Core/Camera.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    std::int32_t Camera::get_allCamerasCount()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_allCamerasCount").Call<std::int32_t>();
    }

    std::int32_t Camera::GetAllCameras(CameraArray cameras)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "GetAllCameras").Call<std::int32_t>(cameras.Get());
    }

    Ref<Object> Camera::get_targetTexture()
    {
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_targetTexture").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Rect Camera::get_pixelRect()
    {
        Rect rect{};
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_get_pixelRect").Call<void>(Raw(this), &rect);
        return rect;
    }

    std::int32_t Camera::get_eventMask()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_eventMask").Call<std::int32_t>(Raw(this));
    }

    std::int32_t Camera::get_cullingMask()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_cullingMask").Call<std::int32_t>(Raw(this));
    }

    float Camera::get_nearClipPlane()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_nearClipPlane").Call<float>(Raw(this));
    }

    float Camera::get_farClipPlane()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_farClipPlane").Call<float>(Raw(this));
    }

    std::int32_t Camera::get_clearFlags()
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_clearFlags").Call<std::int32_t>(Raw(this));
    }

    Ray Camera::ScreenPointToRay(Vector3 position)
    {
        Ray ray{};
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_ScreenPointToRay").Call<void>(Raw(this), &position, &ray);
        return ray;
    }

    Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, std::int32_t layerMask)
    {
        // Trigger interaction 0: as the physics settings say.
        return As<GameObject>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_RaycastTry")
                                  .Call<ScriptingObjectPtr>(Raw(this), &ray, distance, layerMask, std::int32_t(0)));
    }

    Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, std::int32_t layerMask)
    {
        return As<GameObject>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_RaycastTry2D")
                                  .Call<ScriptingObjectPtr>(Raw(this), &ray, distance, layerMask));
    }

    Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
    {
        return As<GUIElement>(ORVAN_ENGINE_ICALL("OrvanEngine.GUILayer", "INTERNAL_CALL_HitTest")
                                  .Call<ScriptingObjectPtr>(Raw(this), &screenPosition));
    }

    void RegisterCameraClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr behaviour = Behaviour::s_ScriptingClass;
        {
            Scripting::ClassBuilder<Camera> builder(image, kNamespace, "Camera", behaviour);
            builder.Method<&Camera::get_allCamerasCount>("get_allCamerasCount", kStatic);
            builder.Method<&Camera::GetAllCameras>("GetAllCameras", kStatic);
            ORVAN_SCRIPTING_METHOD(builder, get_targetTexture);
            ORVAN_SCRIPTING_METHOD(builder, get_pixelRect);
            ORVAN_SCRIPTING_METHOD(builder, get_eventMask);
            ORVAN_SCRIPTING_METHOD(builder, get_cullingMask);
            ORVAN_SCRIPTING_METHOD(builder, get_nearClipPlane);
            ORVAN_SCRIPTING_METHOD(builder, get_farClipPlane);
            ORVAN_SCRIPTING_METHOD(builder, get_clearFlags);
            ORVAN_SCRIPTING_METHOD(builder, ScreenPointToRay);
            builder.Method<&Camera::RaycastTry>("RaycastTry", kMethodAttributePrivate);
            builder.Method<&Camera::RaycastTry2D>("RaycastTry2D", kMethodAttributePrivate);
            builder.Property("allCamerasCount", "get_allCamerasCount")
                .Property("targetTexture", "get_targetTexture")
                .Property("pixelRect", "get_pixelRect")
                .Property("eventMask", "get_eventMask")
                .Property("cullingMask", "get_cullingMask")
                .Property("nearClipPlane", "get_nearClipPlane")
                .Property("farClipPlane", "get_farClipPlane")
                .Property("clearFlags", "get_clearFlags");
            builder.Register();
        }
        Scripting::RegisterClass<GUIElement>(image, kNamespace, "GUIElement", behaviour);
        {
            Scripting::ClassBuilder<GUILayer> builder(image, kNamespace, "GUILayer", behaviour);
            ORVAN_SCRIPTING_METHOD(builder, HitTest);
            builder.Register();
        }
    }
}
