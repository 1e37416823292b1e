// Mouse messages over cameras whose answers the test gives: fakes stand in
// for the camera internal calls, registered after the engine's bindings.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Scripts/EngineApi/Core/MouseEvents.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace MouseScripts
{
    using Scripting::Ref;

    // One list for all listeners, in the order the messages arrive. The fixture's Heard() empties
    // it on reading, so each expectation covers only what came since the previous one.
    inline std::vector<std::string> s_Heard;

    class Listener : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(Listener)
    public:
        // Writes the tag and the message as one word, such as "A:Enter", so two listeners can be
        // told apart in the shared list.
        void Hear(const char* message) { s_Heard.push_back(Scripting::ToUTF8(m_Tag) + ":" + message); }
        void OnMouseEnter() { Hear("Enter"); }
        void OnMouseOver() { Hear("Over"); }
        void OnMouseExit() { Hear("Exit"); }
        void OnMouseDown() { Hear("Down"); }
        void OnMouseDrag() { Hear("Drag"); }
        void OnMouseUp() { Hear("Up"); }
        void OnMouseUpAsButton() { Hear("UpAsButton"); }

        // Set by Listening() right after the component is added, before any frame sends messages.
        Ref<System::String> m_Tag;
    };

    void Register()
    {
        // A function-local static runs its initializer once per process, so every SetUp may call
        // Register and the class is still built a single time.
        static const bool s_Done = [] {
            const ScriptingImagePtr image = CreateScriptingImage("MouseScripts.dll");
            // The class gets MonoBehaviour's script class as its parent, which is what lets
            // AddComponent treat it as a behaviour. A new handler in Listener also needs its line
            // below.
            Scripting::ClassBuilder<Listener> builder(image, "MouseScripts", "Listener",
                                                      OrvanEngine::MonoBehaviour::s_ScriptingClass);
            ORVAN_SCRIPTING_FIELD(builder, m_Tag);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseEnter);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseOver);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseExit);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseDown);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseDrag);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseUp);
            ORVAN_SCRIPTING_METHOD(builder, OnMouseUpAsButton);
            builder.Register();
            return true;
        }();
        (void)s_Done;
    }
}

namespace
{
    using OrvanEngine::Camera;
    using OrvanEngine::Rect;
    using OrvanEngine::SendMouseEvents;
    using OrvanEngine::Vector3;
    using MouseScripts::s_Heard;
    using Scripting::Ref;
    using WrappedGameObject = OrvanEngine::GameObject;

    // What one fake camera answers.
    struct FakeCamera
    {
        // The key that Fake() searches by. The other defaults describe a camera that takes part:
        // its rectangle holds the mouse at (10, 10), its event mask has every bit set, it renders
        // to no texture and it hits nothing until a test says so.
        ScriptingObjectPtr wrapper = nullptr;
        Rect pixelRect{0, 0, 100, 100};
        std::int32_t eventMask = -1;
        std::int32_t clearFlags = 1;
        Vector3 direction{0, 0, 1};
        ScriptingObjectPtr targetTexture = nullptr;
        ScriptingObjectPtr hit3D = nullptr;
        ScriptingObjectPtr hit2D = nullptr;
    };

    // The order here is the order in which the cameras are reported, so index 0 is the first
    // camera a test added and later entries can override it.
    std::vector<FakeCamera> s_Fakes;
    // Distance passed to the latest 3D raycast, kept because it is computed inside the code under
    // test and shows nowhere else.
    float s_LastDistance = 0.0f;

    // Finds the answers by wrapper identity. An unknown camera fails the test but still gets the
    // first fake's answers, so the internal call can return normally.
    FakeCamera& Fake(ScriptingObjectPtr camera)
    {
        for (FakeCamera& fake : s_Fakes)
        {
            if (fake.wrapper == camera)
                return fake;
        }
        ADD_FAILURE() << "not a fake camera";
        return s_Fakes.front();
    }

    std::int32_t CamerasCount() { return std::int32_t(s_Fakes.size()); }
    std::int32_t AllCameras(ScriptingArrayPtr cameras)
    {
        // Fills the caller's array in place. Slots past the last fake are set to null, so no
        // camera from an earlier frame lingers, and the return value is the number of fakes, not
        // the array length.
        Camera::CameraArray array(cameras);
        for (std::int32_t i = 0; i < array.Length(); ++i)
            array[i] = i < CamerasCount() ? static_cast<Camera*>(s_Fakes[std::size_t(i)].wrapper) : nullptr;
        return CamerasCount();
    }
    ScriptingObjectPtr TargetTexture(ScriptingObjectPtr camera) { return Fake(camera).targetTexture; }
    void PixelRect(ScriptingObjectPtr camera, Rect* rect) { *rect = Fake(camera).pixelRect; }
    std::int32_t EventMask(ScriptingObjectPtr camera) { return Fake(camera).eventMask; }
    std::int32_t CullingMask(ScriptingObjectPtr) { return -1; }
    // Near 1 and far 11 leave a depth of 10, the figure the ray distance test relies on.
    float NearClip(ScriptingObjectPtr) { return 1.0f; }
    float FarClip(ScriptingObjectPtr) { return 11.0f; }
    std::int32_t ClearFlags(ScriptingObjectPtr camera) { return Fake(camera).clearFlags; }
    void PointToRay(ScriptingObjectPtr camera, Vector3* position, OrvanEngine::Ray* ray)
    {
        // No projection happens: the screen position becomes the origin, and the direction is
        // whatever the test chose.
        ray->origin = *position;
        ray->direction = Fake(camera).direction;
    }
    ScriptingObjectPtr Raycast(ScriptingObjectPtr camera, OrvanEngine::Ray*, float distance, std::int32_t, std::int32_t)
    {
        // The ray and the masks are ignored; the hit is decided by the test alone.
        s_LastDistance = distance;
        return Fake(camera).hit3D;
    }
    ScriptingObjectPtr Raycast2D(ScriptingObjectPtr camera, OrvanEngine::Ray*, float, std::int32_t)
    {
        // No test here sets hit2D, so the 2D query finds nothing and every message comes from the
        // 3D hit.
        return Fake(camera).hit2D;
    }

    // Registered after the engine's own camera bindings, which they replace.
    template <class F>
    void Fakes(const char* name, F* function)
    {
        // The cast erases the signature, so the compiler cannot check it: each fake must take
        // exactly the arguments and return type of the binding it replaces.
        AddInternalCallFake(name, reinterpret_cast<void (*)()>(function));
    }

    // Runs during static initialization, so the fakes are already noted when the first test starts
    // the runtime. SetUp asserts the result.
    const bool s_Registered = [] {
        Fakes("OrvanEngine.Camera::get_allCamerasCount", &CamerasCount);
        Fakes("OrvanEngine.Camera::GetAllCameras", &AllCameras);
        Fakes("OrvanEngine.Camera::get_targetTexture", &TargetTexture);
        Fakes("OrvanEngine.Camera::INTERNAL_get_pixelRect", &PixelRect);
        Fakes("OrvanEngine.Camera::get_eventMask", &EventMask);
        Fakes("OrvanEngine.Camera::get_cullingMask", &CullingMask);
        Fakes("OrvanEngine.Camera::get_nearClipPlane", &NearClip);
        Fakes("OrvanEngine.Camera::get_farClipPlane", &FarClip);
        Fakes("OrvanEngine.Camera::get_clearFlags", &ClearFlags);
        Fakes("OrvanEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &PointToRay);
        Fakes("OrvanEngine.Camera::INTERNAL_CALL_RaycastTry", &Raycast);
        Fakes("OrvanEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Raycast2D);
        return true;
    }();

    class MouseEventsTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(s_Registered);
            // The listener class is registered before the base fixture starts the runtime; the
            // input manager can only be produced afterwards, once the object model is up.
            MouseScripts::Register();
            SceneScriptTest::SetUp();
            s_Heard.clear();
            s_Fakes.clear();
            SendMouseEvents::ResetStatics();
            m_Input = static_cast<InputManager*>(ProduceObjectOfClass(InputManager::kClassID));
            ASSERT_NE(m_Input, nullptr);
            SetGlobalManager(ManagerContext::kInputManager, m_Input);
            // Inside the default 100 by 100 rectangle, and exactly on the right edge of the 10
            // wide one used in the camera cases.
            m_Input->SetMousePosition(Vector2f(10.0f, 10.0f));
        }
        void TearDown() override
        {
            // The fakes hold raw wrapper pointers and the statics hold cameras and hits, so both
            // are emptied before the object model stops.
            s_Fakes.clear();
            SendMouseEvents::ResetStatics();
            SceneScriptTest::TearDown();
        }

        // A game object whose listener hears as tag.
        static Ref<WrappedGameObject> Listening(const char* tag)
        {
            GameObject& native = CreateGameObject(tag, {"Transform"});
            Ref<WrappedGameObject> wrapper(static_cast<WrappedGameObject*>(native.GetCachedScriptingObject()));
            // The tag serves twice, as the game object's name and as the prefix of what its
            // listener records.
            wrapper->AddComponent<MouseScripts::Listener>()->m_Tag = Scripting::NewString(tag);
            return wrapper;
        }

        // A camera wrapper over a real component, so its own component
        // lookups reach a game object (which has no GUI layer).
        Ref<Camera> AddCamera()
        {
            GameObject& holder = CreateGameObject("Eye", {"Transform"});
            auto* camera = static_cast<Camera*>(NewScriptingObject(Camera::s_ScriptingClass));
            camera->m_NativePointer.m_Value = reinterpret_cast<std::intptr_t>(holder.QueryTransform());
            FakeCamera fake;
            // The fake keeps only a raw pointer, so tests hold the returned Ref in a local even
            // when they never read it.
            fake.wrapper = camera;
            s_Fakes.push_back(fake);
            return camera;
        }

        // One frame: button state, the messages, then the frame's end.
        void Frame(bool pressed)
        {
            // The button state must be set before the messages are sent, and EndFrame must follow
            // them: it closes the frame, so a button held over two frames counts as pressed only
            // in the first. Frame(true) twice therefore gives Down, then Drag.
            m_Input->SetKeyState(kMouseButtonKeyCode, pressed);
            SendMouseEvents::DoSendMouseEvents(1);
            m_Input->EndFrame();
        }

        // Joins the messages with single spaces and clears the list; a quiet frame gives an empty
        // string.
        static std::string Heard()
        {
            std::string text;
            for (const std::string& message : s_Heard)
                text += (text.empty() ? "" : " ") + message;
            s_Heard.clear();
            return text;
        }

        InputManager* m_Input = nullptr;
    };

    TEST_F(MouseEventsTest, HoverAndClickGiveTheWholeSequence)
    {
        [[maybe_unused]] const Ref<Camera> camera = AddCamera();
        const Ref<WrappedGameObject> a = Listening("A");
        s_Fakes[0].hit3D = a.Get();
        Frame(false);
        // Entering and hovering come in the same frame: there was no earlier target, so nothing
        // gets an Exit.
        EXPECT_EQ(Heard(), "A:Enter A:Over");
        Frame(true);
        // Button messages come before the hover messages, and Enter is not repeated while the
        // target stays the same.
        EXPECT_EQ(Heard(), "A:Down A:Over");
        Frame(true);
        EXPECT_EQ(Heard(), "A:Drag A:Over");
        Frame(false);
        // The release is over the object that was pressed, so UpAsButton is sent, and it comes
        // before Up.
        EXPECT_EQ(Heard(), "A:UpAsButton A:Up A:Over");
        s_Fakes[0].hit3D = nullptr;
        Frame(false);
        EXPECT_EQ(Heard(), "A:Exit");
        Frame(false);
        EXPECT_EQ(Heard(), "");
    }

    TEST_F(MouseEventsTest, ReleaseElsewhereGuiUseAndDestroyedTargets)
    {
        [[maybe_unused]] const Ref<Camera> camera = AddCamera();
        const Ref<WrappedGameObject> a = Listening("A");
        const Ref<WrappedGameObject> b = Listening("B");
        s_Fakes[0].hit3D = a.Get();
        Frame(true);
        // Pressing in the very first frame shows the order again: Down arrives even before Enter.
        EXPECT_EQ(Heard(), "A:Down A:Enter A:Over");
        s_Fakes[0].hit3D = b.Get();
        Frame(false);
        // The press belongs to A, so A gets the Up although the mouse is now over B. UpAsButton is
        // missing because press and release targets differ.
        EXPECT_EQ(Heard(), "A:Up A:Exit B:Enter B:Over");

        // The GUI took the mouse: no hit this frame.
        SendMouseEvents::SetMouseMoved();
        Frame(false);
        EXPECT_EQ(Heard(), "B:Exit");
        Frame(false);
        // The GUI's claim lasts one frame. B was left in that frame, so it is entered anew
        // although the fake's hit never changed.
        EXPECT_EQ(Heard(), "B:Enter B:Over");

        Frame(true);
        EXPECT_EQ(Heard(), "B:Down B:Over");
        // B is both pressed and hovered here, and the fake still answers with its wrapper. With
        // the native object gone, the release sends no Up, no Exit and no new Enter.
        DestroyObject(reinterpret_cast<GameObject*>(b->GetNativePointer()));
        Frame(false);
        EXPECT_EQ(Heard(), "");
    }

    TEST_F(MouseEventsTest, LaterCamerasOverrideAndSkippedCamerasFindNothing)
    {
        const Ref<WrappedGameObject> a = Listening("A");
        const Ref<WrappedGameObject> b = Listening("B");
        // One setup of the second camera and the target expected afterwards. The first camera
        // keeps its defaults and hits A in every case, so "A" means the second camera changed
        // nothing.
        struct Case
        {
            const char* what;
            std::int32_t secondClearFlags;
            std::int32_t secondEventMask;
            bool secondRendersToTexture;
            Rect secondRect;
            ScriptingObjectPtr secondHit;
            const char* current;
        };
        const Rect screen{0, 0, 100, 100};
        // A skipped camera does not clear either: with event mask 0 the clear flags are 1, yet A
        // stays. In the last case the mouse is at x = 10 and the rectangle spans 0 to 10, so the
        // point counts as outside.
        const Case cases[] = {
            {"a later hit wins", 3, -1, false, screen, b.Get(), "B"},
            {"a clearing camera hides earlier hits", 1, -1, false, screen, nullptr, "none"},
            {"solid colour clears too", 2, -1, false, screen, nullptr, "none"},
            {"depth only keeps them", 3, -1, false, screen, nullptr, "A"},
            {"no event mask: no physics test", 1, 0, false, screen, b.Get(), "A"},
            {"render-texture camera skipped", 1, -1, true, screen, b.Get(), "A"},
            {"mouse outside its rectangle (right edge excluded)", 1, -1, false, Rect{0, 0, 10, 100}, b.Get(), "A"},
        };
        [[maybe_unused]] const Ref<Camera> first = AddCamera();
        [[maybe_unused]] const Ref<Camera> second = AddCamera();
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.what);
            s_Fakes[0].hit3D = a.Get();
            FakeCamera& fake = s_Fakes[1];
            fake.clearFlags = test.secondClearFlags;
            fake.eventMask = test.secondEventMask;
            // Only null or not null matters for the skip, so A's wrapper does as the texture.
            fake.targetTexture = test.secondRendersToTexture ? ScriptingObjectPtr(a.Get()) : nullptr;
            fake.pixelRect = test.secondRect;
            fake.hit3D = test.secondHit;
            Frame(false);
            // Read from the statics rather than from messages, since Enter and Exit would depend
            // on the case before. An unexpected target shows as "?".
            const SendMouseEvents::HitInfo hit = SendMouseEvents::m_CurrentHit[SendMouseEvents::kPhysics3D];
            const std::string current = hit.target == a ? "A" : hit.target == b ? "B" : hit.target == nullptr ? "none" : "?";
            EXPECT_EQ(current, test.current);
        }
    }

    TEST_F(MouseEventsTest, CameraArrayIsReusedWhileTheCountStaysAndRaysParallelToTheScreenReachFar)
    {
        [[maybe_unused]] const Ref<Camera> first = AddCamera();
        Frame(false);
        const auto kept = SendMouseEvents::m_Cameras;
        // The depth between the clip planes divided by the direction's z: (11 - 1) / 1 = 10.
        EXPECT_FLOAT_EQ(s_LastDistance, 10.0f);
        // With z = 0 the ray never reaches the far plane, so the expected distance is infinite.
        s_Fakes[0].direction = Vector3{1, 0, 0};
        Frame(false);
        // Compares the array's identity, not its contents: one camera in both frames means no new
        // array.
        EXPECT_EQ(SendMouseEvents::m_Cameras, kept);
        EXPECT_TRUE(std::isinf(s_LastDistance));
        // The count drops from 1 to 0, which forces a new array, here an empty one.
        s_Fakes.clear();
        Frame(false);
        EXPECT_EQ(SendMouseEvents::m_Cameras.Length(), 0);
    }
}
