#pragma once
// The mouse as per-object script messages ("OrvanEngine.dll"): once a frame
// the engine asks which GUI element, 3D collider and 2D collider lies under
// the mouse through every camera, and the objects hit get press, drag,
// release, enter, over and exit messages.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"

#include <cstdint>

namespace OrvanEngine
{
    class SendMouseEvents : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SendMouseEvents)
    public:
        // The object hit and the camera it was hit through; both null when
        // nothing was.
        struct HitInfo
        {
            inline static ScriptingClassPtr s_ScriptingClass = nullptr;

            Scripting::Ref<GameObject> target;
            Scripting::Ref<Camera> camera;

            // Both still alive.
            bool IsSet() const;
            bool Equals(const HitInfo& other) const;
            void SendMessage(const char* name) const;
        };
        using HitArray = Scripting::ArrayRef<HitInfo>;

        // Hit kinds: the index into the three arrays.
        static constexpr std::int32_t kGUIElement = 0;
        static constexpr std::int32_t kPhysics3D = 1;
        static constexpr std::int32_t kPhysics2D = 2;

        // The GUI took the mouse: this frame finds no hits.
        static void SetMouseMoved();
        // Once a frame before the updates; cameras drawing into a texture
        // are left out unless skipRTCameras is 0.
        static void DoSendMouseEvents(std::int32_t skipRTCameras);
        // The start-up state: no hits, no cameras.
        static void ResetStatics();

        inline static bool s_MouseUsed;
        inline static HitArray m_LastHit;
        inline static HitArray m_MouseDownHit;
        inline static HitArray m_CurrentHit;
        inline static Camera::CameraArray m_Cameras;

    private:
        static void SendEvents(std::int32_t i, const HitInfo& hit);
    };

    void RegisterMouseEventClasses(ScriptingImagePtr image);
}
