/*
 * Runs the window tests against a small scene list and platform number of their own, which five
 * replaced engine calls read and change. A global environment starts the scripting runtime once
 * for the whole test program, and the fixture puts the shared state back to its defaults around
 * each test. Tests build quads, buttons and window objects under the scene's panel, then drive
 * them with taps, the back key and frames. New components and input take effect as frames run, so
 * a test builds first, steps frames and then checks.
 */
#include "App/Scripts/Tests/WindowTestSupport.h"

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/WindowRegistration.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/InputManager.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Tests/Support/SolidQuadWidget.h"

#include <algorithm>
#include <atomic>

namespace WindowTests
{
    using OrvanEngine::Vector3;

    namespace
    {
        // Atomic, so a read from another thread while a test changes the number is no data race.
        std::atomic<std::int32_t> s_Platform{8};

        // Scene handles are build index + 1, so 0 names no scene.
        void GetActiveScene(std::int32_t* handle) { *handle = Scenes().active + 1; }
        std::int32_t GetBuildIndex(std::int32_t handle) { return handle - 1; }
        ScriptingStringPtr GetSceneName(std::int32_t handle)
        {
            const SceneList& scenes = Scenes();
            // With four scenes the handles 1 to 4 are valid, and 2 gives names[1], "Main". The
            // test for less than 1 comes first, so a negative handle is not cast to a huge size.
            if (handle < 1 || std::size_t(handle) > scenes.names.size())
                return nullptr;
            return NewScriptingString(scenes.names[std::size_t(handle - 1)].c_str());
        }

        // A name wins over the build index, which counts when the name is null. The last two
        // parameters are ignored, and the work is done before the call returns.
        ScriptingObjectPtr LoadScene(ScriptingStringPtr name, std::int32_t buildIndex, std::int32_t, std::int32_t)
        {
            SceneList& scenes = Scenes();
            std::int32_t index = buildIndex;
            if (name != nullptr)
            {
                const std::string text = ScriptingStringToUTF8(name);
                const auto found = std::find(scenes.names.begin(), scenes.names.end(), text);
                // An unknown name becomes -1 and so takes the same refusal as an index out of
                // range.
                index = found == scenes.names.end() ? -1 : std::int32_t(found - scenes.names.begin());
            }
            if (index < 0 || std::size_t(index) >= scenes.names.size())
            {
                // Shows the index as the caller passed it, not the one looked up: an unknown "Foo"
                // with -1 reads "Scene 'Foo' (-1) couldn't be loaded".
                const std::string message = "Scene '" + (name != nullptr ? ScriptingStringToUTF8(name) : std::string()) +
                                            "' (" + std::to_string(buildIndex) + ") couldn't be loaded";
                ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
                return nullptr;
            }
            for (const GameObjectRef& go : scenes.objects)
                OrvanEngine::Object::Destroy(go);
            // The list is emptied and the new index set before build runs, so objects that build
            // registers belong to the new scene and wait for the next load to be destroyed.
            scenes.objects.clear();
            scenes.active = index;
            scenes.loads.push_back(index);
            if (scenes.build)
                scenes.build(index);
            // Null after a successful load too: no operation object is made, so loads is where a
            // test sees what happened.
            return nullptr;
        }

        std::int32_t Platform() { return s_Platform.load(); }

        // Casts each function to the one pointer type the table holds. The cast drops the
        // signature, so the compiler no longer checks that a function's parameters match what the
        // managed side passes.
        template <class F>
        std::pair<const char*, InternalCallFunction> Entry(const char* name, F* function)
        {
            return {name, reinterpret_cast<InternalCallFunction>(function)};
        }

        class WindowEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                // A fatal failure in an environment's SetUp makes GoogleTest skip the tests, so
                // none runs without the runtime.
                ASSERT_TRUE(UiTestScene::StartRuntime(
                    "AppScriptsWindowsTests",
                    {Entry("OrvanEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &GetActiveScene),
                     Entry("OrvanEngine.SceneManagement.Scene::GetBuildIndexInternal", &GetBuildIndex),
                     Entry("OrvanEngine.SceneManagement.Scene::GetNameInternal", &GetSceneName),
                     Entry("OrvanEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &LoadScene),
                     Entry("OrvanEngine.Application::get_platform", &Platform)}));
                // Needs the running runtime, and must come before the first Quad, which adds a
                // SolidQuadWidget.
                SolidQuadWidget::Register(CreateScriptingImage("WindowTestScripts.dll"));
            }
            void TearDown() override { UiTestScene::StopRuntime(); }
        };

        // Initialised before main, so the environment is known when the tests start. GoogleTest
        // owns the object and deletes it.
        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new WindowEnvironment);

        // A function, so that the constructor can pass the changed options in its initialiser
        // list.
        UiTestScene::Options WithPhysics()
        {
            UiTestScene::Options options;
            options.physics = true;
            return options;
        }
    }

    SceneList& Scenes()
    {
        // Created on first use, so it is ready whichever caller comes first.
        static SceneList s_Scenes;
        return s_Scenes;
    }

    void SetPlatform(std::int32_t platform)
    {
        s_Platform.store(platform);
    }

    // The first frame is long: a first tap within the double-click window of
    // the clock's start would count as a second one.
    WindowTest::WindowTest() : scene(WithPhysics()), fingers(scene)
    {
        Scenes() = SceneList{};
        SetPlatform(8);
        AppScripts::ResetWindowStatics();
        scene.StepFrame(1.0);
    }

    WindowTest::~WindowTest()
    {
        // The input manager is not part of the fixture, so a key left held would still be down in
        // the next test.
        SetBackKey(false);
        AppScripts::ResetWindowStatics();
        // Drops the object references and the build function, which may capture the test, while
        // the scene member is still alive.
        Scenes() = SceneList{};
    }

    // Has no collider, so a tap passes through it unless the caller adds one.
    Ref<UIWidget> WindowTest::Quad(const char* name, float x, float y, std::int32_t w, std::int32_t h,
                                   GameObjectRef parent, std::int32_t depth)
    {
        Ref<UIWidget> widget = LoomTools::AddWidgetChild<SolidQuadWidget>(parent, depth);
        widget->SetDimensions(w, h);
        GameObjectRef go = widget->get_gameObject();
        go->set_name(Scripting::NewString(name));
        go->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
        return widget;
    }

    Ref<UIButton> WindowTest::Button(const char* name, float x, float y, std::int32_t w, std::int32_t h,
                                     GameObjectRef parent, std::int32_t depth)
    {
        GameObjectRef go =
            Quad(name, x, y, w, h, parent != nullptr ? parent : scene.panel->get_gameObject(), depth)->get_gameObject();
        // The collider matches the quad's size and is 1 deep, as the touch is matched against it
        // and not the drawn widget.
        go->AddComponent<OrvanEngine::BoxCollider>()->set_size(Vector3(float(w), float(h), 1.0f));
        return go->AddComponent<UIButton>();
    }

    void WindowTest::MainScreen()
    {
        // Registered as a scene object, so a scene load takes the main screen away as well.
        SceneObject("Main")->AddComponent<AppScripts::BackKeyStack>();
        scene.StepFrame();
    }

    GameObjectRef WindowTest::WindowObject(const char* name)
    {
        // Not listed in Scenes().objects, so a scene load does not destroy it by itself.
        GameObjectRef go = LoomTools::AddChild(scene.panel->get_gameObject());
        go->set_name(Scripting::NewString(name));
        Ref<TweenScale> open = go->AddComponent<TweenScale>();
        open->from = Vector3(0.5f, 0.5f, 1.0f);
        open->to = Vector3(1.0f, 1.0f, 1.0f);
        open->duration = kOpenSeconds;
        return go;
    }

    GameObjectRef WindowTest::SceneObject(const char* name)
    {
        GameObjectRef go = UiTestScene::NewObject(name);
        Scenes().objects.push_back(go);
        return go;
    }

    void WindowTest::Tap(GameObjectRef go)
    {
        // Aims at the object's own position, which is the middle of a quad. Whatever lies on top
        // at that point gets the touch.
        const Vector3 world = go->get_transform()->get_position();
        const Vector3 p = scene.camera->WorldToScreenPoint(world);
        fingers.Down(1, p.x, p.y);
        // A frame for the press and another for the release, so the two are seen as separate
        // steps.
        fingers.Frame();
        fingers.Up(1, p.x, p.y);
        fingers.Frame();
    }

    void WindowTest::Settle()
    {
        // A fixed number of frames, not a wait for an event: a tween much longer than kOpenSeconds
        // may still be running afterwards.
        for (int i = 0; i < 30; ++i)
            fingers.Frame();
    }

    void WindowTest::SetBackKey(bool held)
    {
        // Just sets the state; a frame has to run before the key is acted on, and the key stays
        // down until it is set back.
        GetInputManager()->SetKeyState(AppScripts::BackKeyStack::kBackKeyCode, held);
    }

    int WindowTest::Logged(const char* text) const
    {
        // The whole log since the fixture was built is searched, so a test that wants new lines
        // takes the difference of two counts. The match is by part of a line, so a short text also
        // counts longer lines.
        const std::vector<std::string> lines = log.GetMessages();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [text](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    bool WindowTest::QuitRequested() const
    {
        return GetInputManager()->GetQuitRequested();
    }
}
