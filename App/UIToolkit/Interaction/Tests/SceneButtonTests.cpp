// A button written by the data builder as a scene stores it: its collider,
// sprite and button with a click list naming a handler's method and binding
// the argument to another object's property. The scene file is read, a copy
// of its root placed under the panel, and the button tapped by injected
// touches. The handler's behaviour comes first in the file: the sprite and
// button keep their own scripts' fields all the same.

#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <filesystem>

using namespace InteractionTests;
using OrvanEngine::Color;
using CallList = std::vector<std::string>;

namespace
{
    const char* const kScene = R"({"objects": [
 {"key": "monoManager", "file": "globalgamemanagers", "class": "MonoManager",
  "fields": {"m_AssemblyNames": ["OrvanEngine.dll", "Assembly-CSharp.dll", "InteractionTestScripts.dll"]}},
 {"key": "spriteScript", "file": "globalgamemanagers.assets", "class": "MonoScript",
  "fields": {"m_Name": "UISprite", "m_ClassName": "UISprite", "m_Namespace": "",
             "m_AssemblyName": "Assembly-CSharp.dll"}},
 {"key": "buttonScript", "file": "globalgamemanagers.assets", "class": "MonoScript",
  "fields": {"m_Name": "UIButton", "m_ClassName": "UIButton", "m_Namespace": "",
             "m_AssemblyName": "Assembly-CSharp.dll"}},
 {"key": "handlerScript", "file": "globalgamemanagers.assets", "class": "MonoScript",
  "fields": {"m_Name": "HandlerScript", "m_ClassName": "HandlerScript", "m_Namespace": "TestScripts",
             "m_AssemblyName": "InteractionTestScripts.dll"}},

 {"key": "root", "file": "level0", "class": "GameObject",
  "fields": {"m_Name": "Controls", "m_IsActive": true, "m_Layer": 5,
             "m_Component": [{"first": 4, "second": "rootTransform"}]}},
 {"key": "rootTransform", "file": "level0", "class": "Transform",
  "fields": {"m_GameObject": "root", "m_LocalScale": [1, 1, 1], "m_LocalRotation": [0, 0, 0, 1],
             "m_Children": ["handlerTransform", "sourceTransform", "buttonTransform"]}},

 {"key": "handler", "file": "level0", "class": "GameObject",
  "fields": {"m_Name": "Handler", "m_IsActive": true,
             "m_Component": [{"first": 4, "second": "handlerTransform"}, {"first": 114, "second": "handlerBehaviour"}]}},
 {"key": "handlerTransform", "file": "level0", "class": "Transform",
  "fields": {"m_GameObject": "handler", "m_Father": "rootTransform", "m_LocalScale": [1, 1, 1],
             "m_LocalRotation": [0, 0, 0, 1]}},
 {"key": "handlerBehaviour", "file": "level0", "class": "MonoBehaviour",
  "fields": {"m_GameObject": "handler", "m_Enabled": 1, "m_Script": "handlerScript"}},

 {"key": "source", "file": "level0", "class": "GameObject",
  "fields": {"m_Name": "Source", "m_IsActive": true,
             "m_Component": [{"first": 4, "second": "sourceTransform"}, {"first": 114, "second": "sourceBehaviour"}]}},
 {"key": "sourceTransform", "file": "level0", "class": "Transform",
  "fields": {"m_GameObject": "source", "m_Father": "rootTransform", "m_LocalScale": [1, 1, 1],
             "m_LocalRotation": [0, 0, 0, 1]}},
 {"key": "sourceBehaviour", "file": "level0", "class": "MonoBehaviour",
  "fields": {"m_GameObject": "source", "m_Enabled": 1, "m_Script": "handlerScript", "level": 0.25}},

 {"key": "button", "file": "level0", "class": "GameObject",
  "fields": {"m_Name": "Play", "m_IsActive": true, "m_Layer": 5,
             "m_Component": [{"first": 4, "second": "buttonTransform"}, {"first": 65, "second": "box"},
                             {"first": 114, "second": "sprite"}, {"first": 114, "second": "uiButton"}]}},
 {"key": "buttonTransform", "file": "level0", "class": "Transform",
  "fields": {"m_GameObject": "button", "m_Father": "rootTransform", "m_LocalScale": [1, 1, 1],
             "m_LocalRotation": [0, 0, 0, 1]}},
 {"key": "box", "file": "level0", "class": "BoxCollider",
  "fields": {"m_GameObject": "button", "m_Size": [120, 80, 1]}},
 {"key": "sprite", "file": "level0", "class": "MonoBehaviour",
  "fields": {"m_GameObject": "button", "m_Enabled": 1, "m_Script": "spriteScript",
             "mColor": [0.5, 1, 1, 1], "mWidth": 120, "mHeight": 80, "mDepth": 1}},
 {"key": "uiButton", "file": "level0", "class": "MonoBehaviour",
  "fields": {"m_GameObject": "button", "m_Enabled": 1, "m_Script": "buttonScript",
             "clickEvents": [{"target": "handlerBehaviour", "methodName": "Take",
                              "arguments": [{"source": "sourceBehaviour", "memberName": "level"}],
                              "oneShot": 0}]}}
]})";

    // Local ids follow the description's order within the file.
    constexpr LocalIdentifierInFileType kRootObject = 1;

    void ExpectColor(Color actual, Color expected, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
        EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
        EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
        EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
    }

    class SceneButtonTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            HandlerBase::Calls().clear();
            m_Folder = std::filesystem::path(scene.DataFolder()) / "Built";
            // The builder runs the script manager of its description while it
            // works; the scene's own comes back afterwards.
            MonoManager* sceneScripts = GetMonoManagerPtr();
            std::string error;
            const bool built = BuildDataFolder(kScene, m_Folder.string(), &error);
            SetGlobalManager(ManagerContext::kMonoManager, sceneScripts);
            ASSERT_TRUE(built) << error;
            // The scene's scripts now reach the handler's image as well.
            sceneScripts->SetAssemblyNames({"OrvanEngine.dll", "Assembly-CSharp.dll", "InteractionTestScripts.dll"});
            sceneScripts->FinishLoad(AwakeFromLoadMode(0));

            CreateFileSystem();
            CreateAsyncReadManager();
            CreatePersistentManager();
            for (const char* name : {"globalgamemanagers.assets", "level0"})
                GetPersistentManager().SetPathRedirect(name, (m_Folder / name).c_str());
        }

        void TearDown() override
        {
            CleanupPersistentManager();
            DestroyAsyncReadManager();
            DestroyFileSystem();
        }

        // The stored objects, read as the file holds them.
        GameObjectRef LoadRoot()
        {
            // The scripts first, then the scene as one load, awoken together.
            PersistentManager& files = GetPersistentManager();
            if (files.LoadFileCompletely("globalgamemanagers.assets") || files.LoadFileCompletely("level0"))
                return nullptr;
            const int id = files.InstanceIDFromPathAndLocalID("level0", kRootObject);
            if (DereferenceInstanceID(id) == nullptr)
                return nullptr;
            return static_cast<OrvanEngine::GameObject*>(InstanceIDToScriptingObject(id));
        }

        std::filesystem::path m_Folder;
    };
}

TEST_F(SceneButtonTest, ATapRunsTheStoredHandlerOnceWithTheBoundValueAndAHeldTouchPresses)
{
    const GameObjectRef stored = LoadRoot();
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(stored));
    // A file read outside a level load stays an asset: its copy under the
    // panel is the live scene, references between its objects following
    // the copies.
    const GameObjectRef controls = OrvanEngine::CastAs<OrvanEngine::GameObject>(
        OrvanEngine::Object::Instantiate(stored, scene.panel->get_transform(), false));
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(controls));
    Ref<UIButton> button = controls->GetComponentInChildren<UIButton>();
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(button));
    const GameObjectRef go = button->get_gameObject();
    Ref<UISprite> sprite = go->GetComponent<UISprite>();
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(sprite));
    const Color storedColor(0.5f, 1.0f, 1.0f, 1.0f);
    ExpectColor(sprite->get_color(), storedColor, "the stored colour");
    EXPECT_EQ(sprite->get_width(), 120);
    EXPECT_EQ(sprite->get_height(), 80);
    ASSERT_EQ(button->clickEvents->Count(), 1);
    scene.StepFrame();

    // Near a corner: the stored collider size holds.
    const auto p = ScreenOf(go, 55.0f, -35.0f);
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    fingers.Frame();
    EXPECT_EQ(HandlerBase::Calls(), (CallList{"Take 0.25 from Play"}));
    EXPECT_EQ(UIButton::clickingButton.Get(), nullptr) << "set only while the list runs";

    // Held past the colour transition (0.2 s) on the scene's clock.
    fingers.Down(1, p.x, p.y);
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    ExpectColor(sprite->get_color(), button->pressedColor, "held");
    fingers.Up(1, p.x, p.y);
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    ExpectColor(sprite->get_color(), storedColor, "a touch release restores the stored colour");
}
