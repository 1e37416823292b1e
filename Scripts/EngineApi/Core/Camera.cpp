/*
 * Forwards camera properties, point conversions and ray tests to native code through named
 * internal calls, and makes them visible to scripts. Numbers cross by value, booleans as 32-bit
 * integers, structs by address and objects as raw pointers that As wraps again on return. Control
 * also runs the other way: native code calls the FireOn methods, which pass the camera to the
 * handlers in the static slots. RegisterCameraClasses ties it together by publishing members under
 * the names that scripts and native code use, so a new member needs a declaration, a wrapper here
 * and an entry there.
 */
#include "Scripts/EngineApi/Core/Camera.h"

#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/Core/WrapperCalls.h"

namespace OrvanEngine
{
    using Scripting::Ref;
    using WrapperCalls::As;
    using WrapperCalls::Raw;

    namespace
    {
        // Shared by the three events. The handler runs synchronously on the calling thread, so the
        // native caller continues only after it returns.
        void Fire(const Camera::Callback& slot, Ref<Camera> camera)
        {
            if (slot != nullptr)
                slot->Invoke(camera);
        }

        // Common body of the five point conversions; the caller supplies the call site, which
        // decides the conversion. Only sites taking a camera, an input point and an output point
        // in that order may be passed, because the argument list is not checked against the native
        // side here.
        Vector3 ConvertPoint(InternalCallSite& site, Camera* camera, Vector3 position)
        {
            // Zeroed first, so the returned vector is defined even if the native call writes
            // nothing. The input is this function's own copy, which keeps the caller's vector out
            // of native reach.
            Vector3 result{};
            site.Call<void>(Raw(camera), &position, &result);
            return result;
        }
    }

    // The slots are passed by reference, so each event uses the handler list present at the moment
    // it fires.
    void Camera::FireOnPreCull(Ref<Camera> camera) { Fire(onPreCull, camera); }
    void Camera::FireOnPreRender(Ref<Camera> camera) { Fire(onPreRender, camera); }
    void Camera::FireOnPostRender(Ref<Camera> camera) { Fire(onPostRender, camera); }

    Ref<Camera> Camera::get_main()
    {
        // A static call, so no camera pointer is passed, unlike the instance members below that
        // start their arguments with Raw(this).
        return As<Camera>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_main").Call<ScriptingObjectPtr>());
    }

    Ref<Camera> Camera::get_current()
    {
        return As<Camera>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_current").Call<ScriptingObjectPtr>());
    }

// Builds both the C++ name and the native name from one token: ORVAN_CAMERA_GETTER(float, depth)
// defines Camera::get_depth and calls "get_depth". Type is also the type the native result is read
// as, so it must match the native signature exactly.
#define ORVAN_CAMERA_GETTER(Type, name) \
    Type Camera::get_##name() { return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_" #name).Call<Type>(Raw(this)); }
// The value is passed by value in its own type, which suits the floats and 32-bit integers listed
// below. Booleans and structs cross differently and therefore have handwritten setters.
#define ORVAN_CAMERA_SETTER(Type, name) \
    void Camera::set_##name(Type value) \
    { \
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "set_" #name).Call<void>(Raw(this), value); \
    }
    // Properties with only a setter in this list, such as the clip planes and the masks, have
    // their getters written out further down; adding a getter line for them would define the same
    // method twice.
    ORVAN_CAMERA_GETTER(float, fieldOfView)
    ORVAN_CAMERA_SETTER(float, fieldOfView)
    ORVAN_CAMERA_SETTER(float, nearClipPlane)
    ORVAN_CAMERA_SETTER(float, farClipPlane)
    ORVAN_CAMERA_GETTER(float, orthographicSize)
    ORVAN_CAMERA_SETTER(float, orthographicSize)
    ORVAN_CAMERA_GETTER(std::int32_t, transparencySortMode)
    ORVAN_CAMERA_SETTER(std::int32_t, transparencySortMode)
    ORVAN_CAMERA_GETTER(float, depth)
    ORVAN_CAMERA_SETTER(float, depth)
    ORVAN_CAMERA_GETTER(float, aspect)
    ORVAN_CAMERA_SETTER(std::int32_t, cullingMask)
    ORVAN_CAMERA_SETTER(std::int32_t, eventMask)
    ORVAN_CAMERA_SETTER(std::int32_t, clearFlags)
#undef ORVAN_CAMERA_GETTER
#undef ORVAN_CAMERA_SETTER

    bool Camera::get_orthographic()
    {
        // Native code answers with a 32-bit integer, so the macro form with bool would read the
        // wrong type; any nonzero value means true.
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_orthographic").Call<std::int32_t>(Raw(this)) != 0;
    }

    void Camera::set_orthographic(bool value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "set_orthographic").Call<void>(Raw(this), std::int32_t(value ? 1 : 0));
    }

    void Camera::set_backgroundColor(Color value)
    {
        // Structs go by address, and the native name carries the INTERNAL_ prefix. The address is
        // that of the parameter, so it is valid only for the duration of the call.
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_set_backgroundColor").Call<void>(Raw(this), &value);
    }

    Rect Camera::get_rect()
    {
        // Struct results come back through an out pointer rather than as a return value; starting
        // from zeroes gives an all-zero rectangle if nothing is written.
        Rect rect{};
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_get_rect").Call<void>(Raw(this), &rect);
        return rect;
    }

    void Camera::set_rect(Rect value)
    {
        // Native code receives a pointer to this method's copy, so changing the caller's rectangle
        // later has no effect until it is set again.
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_set_rect").Call<void>(Raw(this), &value);
    }

    Vector3 Camera::WorldToScreenPoint(Vector3 position)
    {
        // The macro is expanded here rather than inside ConvertPoint, since the native name is
        // given as a literal at each call.
        return ConvertPoint(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_WorldToScreenPoint"), this, position);
    }

    Vector3 Camera::WorldToViewportPoint(Vector3 position)
    {
        // Same signature as the screen variant, so only the call name separates the two; a
        // mixed-up name would still compile and return points in the wrong space.
        return ConvertPoint(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_WorldToViewportPoint"), this,
                            position);
    }

    Vector3 Camera::ViewportToWorldPoint(Vector3 position)
    {
        return ConvertPoint(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_ViewportToWorldPoint"), this,
                            position);
    }

    Vector3 Camera::ScreenToWorldPoint(Vector3 position)
    {
        return ConvertPoint(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_ScreenToWorldPoint"), this, position);
    }

    Vector3 Camera::ScreenToViewportPoint(Vector3 position)
    {
        return ConvertPoint(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_ScreenToViewportPoint"), this,
                            position);
    }

    std::int32_t Camera::get_allCamerasCount()
    {
        // The count is a snapshot. An array sized from it for GetAllCameras fits only as long as
        // no camera is added in between.
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_allCamerasCount").Call<std::int32_t>();
    }

    // The caller allocates the array and native code fills it in place. Only the first
    // returned-count elements were written by this call; with 5 slots and a result of 3, elements
    // 3 and 4 keep what they held before.
    std::int32_t Camera::GetAllCameras(CameraArray cameras)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "GetAllCameras").Call<std::int32_t>(cameras.Get());
    }

    Ref<Object> Camera::get_targetTexture()
    {
        // Typed as the general Object, so a caller that needs texture members has to cast the
        // result.
        return As<Object>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "get_targetTexture").Call<ScriptingObjectPtr>(Raw(this)));
    }

    Rect Camera::get_pixelRect()
    {
        // Follows the same out-pointer pattern as get_rect, with a native call of its own.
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
        // The out value here is a whole Ray, so native code writes its full layout through the
        // pointer; the C++ struct must keep the layout the native side expects.
        Ray ray{};
        ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_ScreenPointToRay").Call<void>(Raw(this), &position, &ray);
        return ray;
    }

    // The ray goes by address, while distance, mask and trigger setting go by value. The order
    // must match the native signature, because swapped arguments of compatible types would not be
    // caught by the compiler.
    Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, std::int32_t layerMask)
    {
        // Trigger interaction 0 (use the global setting), whatever the caller.
        return As<GameObject>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_RaycastTry")
                                  .Call<ScriptingObjectPtr>(Raw(this), &ray, distance, layerMask, std::int32_t(0)));
    }

    // The 2D call takes one argument fewer than RaycastTry: it has no trigger-interaction value,
    // so the two argument lists must not be unified.
    Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, std::int32_t layerMask)
    {
        return As<GameObject>(ORVAN_ENGINE_ICALL("OrvanEngine.Camera", "INTERNAL_CALL_RaycastTry2D")
                                  .Call<ScriptingObjectPtr>(Raw(this), &ray, distance, layerMask));
    }

    // Raw(this) is the GUI layer here, not the camera, and the call belongs to the GUILayer class
    // on the native side.
    Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
    {
        return As<GUIElement>(ORVAN_ENGINE_ICALL("OrvanEngine.GUILayer", "INTERNAL_CALL_HitTest")
                                  .Call<ScriptingObjectPtr>(Raw(this), &screenPosition));
    }

    // Publishes the camera, its callback delegate and the two GUI classes in the given image.
    // Behaviour and the multicast delegate class must be registered before this runs, because
    // their class pointers are read here as parents.
    void RegisterCameraClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr behaviour = Behaviour::s_ScriptingClass;
        // Declared outside the block because the callback class below needs it after the camera's
        // builder is gone.
        ScriptingClassPtr camera;
        {
            Scripting::ClassBuilder<Camera> builder(image, kNamespace, "Camera", behaviour);
            // Binds the script-visible static field to the address of the C++ slot, so a handler a
            // script assigns is the one Fire reads.
            builder.StaticField("onPreCull", &Camera::onPreCull);
            builder.StaticField("onPreRender", &Camera::onPreRender);
            builder.StaticField("onPostRender", &Camera::onPostRender);
            // Private to scripts yet found by native code through its name, so the string must
            // stay in step with the native side even though no C++ caller uses it.
            builder.Method<&Camera::FireOnPreCull>("FireOnPreCull", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&Camera::FireOnPreRender>("FireOnPreRender", kMethodAttributePrivate | kMethodAttributeStatic);
            builder.Method<&Camera::FireOnPostRender>("FireOnPostRender",
                                                      kMethodAttributePrivate | kMethodAttributeStatic);
            // Static methods spell out their flags, whereas public instance methods use the
            // shorter macro, which takes just the method name.
            builder.Method<&Camera::get_main>("get_main", kStatic);
            builder.Method<&Camera::get_current>("get_current", kStatic);
            ORVAN_SCRIPTING_METHOD(builder, get_fieldOfView);
            ORVAN_SCRIPTING_METHOD(builder, set_fieldOfView);
            ORVAN_SCRIPTING_METHOD(builder, set_nearClipPlane);
            ORVAN_SCRIPTING_METHOD(builder, set_farClipPlane);
            ORVAN_SCRIPTING_METHOD(builder, get_orthographicSize);
            ORVAN_SCRIPTING_METHOD(builder, set_orthographicSize);
            ORVAN_SCRIPTING_METHOD(builder, get_orthographic);
            ORVAN_SCRIPTING_METHOD(builder, set_orthographic);
            ORVAN_SCRIPTING_METHOD(builder, get_transparencySortMode);
            ORVAN_SCRIPTING_METHOD(builder, set_transparencySortMode);
            ORVAN_SCRIPTING_METHOD(builder, get_depth);
            ORVAN_SCRIPTING_METHOD(builder, set_depth);
            ORVAN_SCRIPTING_METHOD(builder, get_aspect);
            ORVAN_SCRIPTING_METHOD(builder, set_cullingMask);
            ORVAN_SCRIPTING_METHOD(builder, set_eventMask);
            ORVAN_SCRIPTING_METHOD(builder, set_clearFlags);
            ORVAN_SCRIPTING_METHOD(builder, set_backgroundColor);
            ORVAN_SCRIPTING_METHOD(builder, get_rect);
            ORVAN_SCRIPTING_METHOD(builder, set_rect);
            ORVAN_SCRIPTING_METHOD(builder, WorldToScreenPoint);
            ORVAN_SCRIPTING_METHOD(builder, WorldToViewportPoint);
            ORVAN_SCRIPTING_METHOD(builder, ViewportToWorldPoint);
            ORVAN_SCRIPTING_METHOD(builder, ScreenToWorldPoint);
            ORVAN_SCRIPTING_METHOD(builder, ScreenToViewportPoint);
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
            // Registered by hand because the access is private, and without the static flag since
            // both ray tests need a camera instance.
            builder.Method<&Camera::RaycastTry>("RaycastTry", kMethodAttributePrivate);
            builder.Method<&Camera::RaycastTry2D>("RaycastTry2D", kMethodAttributePrivate);
            // Properties refer to their accessors by the names registered above. These are plain
            // strings, so a misspelt accessor is not caught at compile time. Properties given only
            // a getter, such as main, depthless aspect or pixelRect, offer no setter to scripts.
            builder.Property("allCamerasCount", "get_allCamerasCount")
                .Property("targetTexture", "get_targetTexture")
                .Property("pixelRect", "get_pixelRect")
                .Property("eventMask", "get_eventMask", "set_eventMask")
                .Property("cullingMask", "get_cullingMask", "set_cullingMask")
                .Property("nearClipPlane", "get_nearClipPlane", "set_nearClipPlane")
                .Property("farClipPlane", "get_farClipPlane", "set_farClipPlane")
                .Property("clearFlags", "get_clearFlags", "set_clearFlags")
                .Property("main", "get_main")
                .Property("current", "get_current")
                .Property("fieldOfView", "get_fieldOfView", "set_fieldOfView")
                .Property("orthographicSize", "get_orthographicSize", "set_orthographicSize")
                .Property("orthographic", "get_orthographic", "set_orthographic")
                .Property("transparencySortMode", "get_transparencySortMode", "set_transparencySortMode")
                .Property("depth", "get_depth", "set_depth")
                .Property("aspect", "get_aspect")
                .Property("backgroundColor", "", "set_backgroundColor")
                .Property("rect", "get_rect", "set_rect");
            // Completes the class and yields the pointer used as declaring type below, so fields,
            // methods and properties have to be added before this point.
            camera = builder.Register();
        }
        {
            Scripting::ClassBuilder<Camera::CameraCallback> builder(image, kNamespace, "CameraCallback",
                                                                    System::MulticastDelegate::s_ScriptingClass);
            // Nests the delegate type inside Camera, matching the C++ nesting; this is why the
            // camera has to be registered first.
            builder.DeclaringType(camera);
            builder.Register();
        }
        // Has no members of its own to publish, so the short registration form is enough and no
        // builder is needed.
        Scripting::RegisterClass<GUIElement>(image, kNamespace, "GUIElement", behaviour);
        {
            Scripting::ClassBuilder<GUILayer> builder(image, kNamespace, "GUILayer", behaviour);
            ORVAN_SCRIPTING_METHOD(builder, HitTest);
            builder.Register();
        }
    }
}
