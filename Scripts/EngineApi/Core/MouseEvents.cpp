/*
 * Finds what lies under the mouse and turns changes between frames into script messages.
 * DoSendMouseEvents drives it: it fills m_CurrentHit by trying each usable camera, then hands each
 * of the three hit kinds to SendEvents. SendEvents compares that hit with m_LastHit for enter,
 * over and exit, and with m_MouseDownHit for drag and release, so both arrays must survive from
 * one frame to the next. SetMouseMoved has to come before the frame's call to have an effect on
 * it.
 */
#include "Scripts/EngineApi/Core/MouseEvents.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <cmath>
#include <limits>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        bool Alive(const Object* object)
        {
            return !Object::CompareEngineObjects(object, nullptr);
        }

        // Only m_LastHit is tested because the three arrays are created together here and dropped
        // together in ResetStatics. Dropping a single one elsewhere would break that pairing.
        void EnsureHitArrays()
        {
            if (SendMouseEvents::m_LastHit.IsNull())
            {
                SendMouseEvents::m_LastHit = SendMouseEvents::HitArray::New(3);
                SendMouseEvents::m_MouseDownHit = SendMouseEvents::HitArray::New(3);
                SendMouseEvents::m_CurrentHit = SendMouseEvents::HitArray::New(3);
            }
        }
    }

    // A target or camera destroyed since the hit was recorded makes the hit unset, so a stored hit
    // can lapse between frames.
    bool SendMouseEvents::HitInfo::IsSet() const
    {
        return Alive(target.Get()) && Alive(camera.Get());
    }

    // The same object seen through another camera is a different hit and causes an exit and an
    // enter. Two empty hits are equal, which keeps SendEvents quiet while nothing is under the
    // mouse.
    bool SendMouseEvents::HitInfo::Equals(const HitInfo& other) const
    {
        return OrvanEngine::Object::CompareEngineObjects(target.Get(), other.target.Get()) &&
               OrvanEngine::Object::CompareEngineObjects(camera.Get(), other.camera.Get());
    }

    // The target is used without a test, so the caller must have checked IsSet first. Objects
    // without a handler for the message are normal, hence DontRequireReceiver.
    void SendMouseEvents::HitInfo::SendMessage(const char* name) const
    {
        target->SendMessage(Scripting::NewString(name), nullptr, SendMessageOptions::DontRequireReceiver);
    }

    void SendMouseEvents::SetMouseMoved()
    {
        s_MouseUsed = true;
    }

    // Clearing m_LastHit is what makes the next DoSendMouseEvents allocate fresh arrays.
    void SendMouseEvents::ResetStatics()
    {
        s_MouseUsed = false;
        m_LastHit = nullptr;
        m_MouseDownHit = nullptr;
        m_CurrentHit = nullptr;
        m_Cameras = nullptr;
    }

    void SendMouseEvents::DoSendMouseEvents(std::int32_t skipRTCameras)
    {
        EnsureHitArrays();
        const Vector3 mouse = Input::get_mousePosition();
        const std::int32_t count = Camera::get_allCamerasCount();
        // The array is reused while the number of cameras stays the same, which avoids an
        // allocation each frame.
        if (m_Cameras.IsNull() || m_Cameras.Length() != count)
            m_Cameras = Camera::CameraArray::New(count);
        Camera::GetAllCameras(m_Cameras);
        for (std::int32_t i = 0; i < 3; ++i)
            m_CurrentHit[i] = HitInfo{};
        if (!s_MouseUsed)
        {
            for (std::int32_t index = 0; index < m_Cameras.Length(); ++index)
            {
                const Ref<Camera> camera = m_Cameras[index];
                // The liveness test comes first because the texture is read through the camera.
                if (!Alive(camera.Get()) || (skipRTCameras != 0 && Alive(camera->get_targetTexture().Get())))
                    continue;
                const Rect rect = camera->get_pixelRect();
                // The right and top borders are excluded: with x 0 and width 400, 399 is inside
                // and 400 belongs to a neighbouring view.
                if (!(mouse.x >= rect.x && mouse.x < rect.x + rect.width && mouse.y >= rect.y &&
                      mouse.y < rect.y + rect.height))
                    continue;
                // The GUI test runs before the event mask is looked at, so a camera with mask 0
                // can still give a GUI hit. A layer that finds nothing erases an earlier camera's
                // GUI hit, while a camera without a layer leaves it.
                const Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
                if (Alive(layer.Get()))
                {
                    const Ref<GUIElement> element = layer->HitTest(mouse);
                    if (Alive(element.Get()))
                        m_CurrentHit[kGUIElement] = HitInfo{element->get_gameObject(), camera};
                    else
                        m_CurrentHit[kGUIElement] = HitInfo{};
                }
                if (camera->get_eventMask() == 0)
                    continue;
                const Ray ray = camera->ScreenPointToRay(mouse);
                const float z = ray.direction.z;
                // Stretches the depth range along a slanted ray: near 1, far 101 and z 0.5 give
                // 200. A z close to 0 would divide by zero, so the ray is then unlimited.
                const float distance = Mathf::Approximately(0.0f, z)
                                           ? std::numeric_limits<float>::infinity()
                                           : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
                const std::int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
                // A camera that clears its screen hides what earlier ones hit.
                const std::int32_t clearFlags = camera->get_clearFlags();
                const bool clears = clearFlags == 1 || clearFlags == 2;
                const Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, mask);
                if (Alive(hit3D.Get()))
                    m_CurrentHit[kPhysics3D] = HitInfo{hit3D, camera};
                else if (clears)
                    m_CurrentHit[kPhysics3D] = HitInfo{};
                const Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, mask);
                if (Alive(hit2D.Get()))
                    m_CurrentHit[kPhysics2D] = HitInfo{hit2D, camera};
                else if (clears)
                    m_CurrentHit[kPhysics2D] = HitInfo{};
            }
        }
        // Runs even when the GUI took the mouse: the hits are then empty, so the last objects
        // still get their exit and a pressed one its drag or release.
        for (std::int32_t i = 0; i < 3; ++i)
            SendEvents(i, m_CurrentHit[i]);
        s_MouseUsed = false;
    }

    void SendMouseEvents::SendEvents(std::int32_t i, const HitInfo& hit)
    {
        const bool down = Input::GetMouseButtonDown(0);
        const bool held = Input::GetMouseButton(0);
        if (down)
        {
            if (hit.IsSet())
            {
                // The pressed object is remembered so that drag and release reach it even after
                // the mouse has left it.
                m_MouseDownHit[i] = hit;
                m_MouseDownHit[i].SendMessage("OnMouseDown");
            }
        }
        else if (!held)
        {
            if (m_MouseDownHit[i].IsSet())
            {
                // Counts as a click only when the mouse is released over the hit it was pressed
                // on; OnMouseUp follows either way.
                if (hit.Equals(m_MouseDownHit[i]))
                    m_MouseDownHit[i].SendMessage("OnMouseUpAsButton");
                m_MouseDownHit[i].SendMessage("OnMouseUp");
                // This branch runs in every frame without the button, so the hit is cleared to
                // send the release once.
                m_MouseDownHit[i] = HitInfo{};
            }
        }
        else if (m_MouseDownHit[i].IsSet())
        {
            m_MouseDownHit[i].SendMessage("OnMouseDrag");
        }

        // Going from A to B sends exit to A, then enter and over to B. Staying on B sends just
        // over.
        if (hit.Equals(m_LastHit[i]))
        {
            if (hit.IsSet())
                hit.SendMessage("OnMouseOver");
        }
        else
        {
            if (m_LastHit[i].IsSet())
                m_LastHit[i].SendMessage("OnMouseExit");
            if (hit.IsSet())
            {
                hit.SendMessage("OnMouseEnter");
                hit.SendMessage("OnMouseOver");
            }
        }
        m_LastHit[i] = hit;
    }

    void RegisterMouseEventClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        ScriptingClassPtr sender;
        {
            Scripting::ClassBuilder<SendMouseEvents> builder(image, kNamespace, "SendMouseEvents",
                                                             GetScriptingCorlibClasses().m_Object);
            builder.StaticField("s_MouseUsed", &SendMouseEvents::s_MouseUsed, kFieldAttributePrivate);
            builder.StaticField("m_LastHit", &SendMouseEvents::m_LastHit, kFieldAttributePrivate);
            builder.StaticField("m_MouseDownHit", &SendMouseEvents::m_MouseDownHit, kFieldAttributePrivate);
            builder.StaticField("m_CurrentHit", &SendMouseEvents::m_CurrentHit, kFieldAttributePrivate);
            builder.StaticField("m_Cameras", &SendMouseEvents::m_Cameras, kFieldAttributePrivate);
            builder.Method<&SendMouseEvents::SetMouseMoved>("SetMouseMoved", kStatic);
            builder.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", kStatic);
            // HitInfo is nested in this class, so the outer class must be registered before
            // DeclaringType can name it.
            sender = builder.Register();
        }
        Scripting::ClassBuilder<SendMouseEvents::HitInfo> builder(image, kNamespace, "HitInfo", nullptr,
                                                                  Scripting::ClassKind::ValueType);
        builder.DeclaringType(sender);
        builder.Field("target", &SendMouseEvents::HitInfo::target);
        builder.Field("camera", &SendMouseEvents::HitInfo::camera);
        builder.Register();
    }
}
