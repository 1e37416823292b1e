// A scene written by the data builder as the player reads it: an Animation
// whose stored default clip plays on load, driving its child's position and
// the red of the child renderer's material through the frame loop.

#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <cstring>
#include <filesystem>

using namespace LegacyAnimationTests;

namespace
{
// Position keys (0, (0, 0, 0)) and (2, (4, 2, 0)), red (0, 0) and (2, 1),
// each with the slope of its line, held at the ends (wrap mode 2).
const char* const kScene = R"({"objects": [
 {"key": "slide", "file": "level0", "class": "AnimationClip",
  "fields": {"m_Name": "Slide", "m_Legacy": true,
   "m_PositionCurves": [{"path": "Child", "curve": {"m_Curve": [
      {"time": 0, "value": [0, 0, 0], "inSlope": [2, 1, 0], "outSlope": [2, 1, 0]},
      {"time": 2, "value": [4, 2, 0], "inSlope": [2, 1, 0], "outSlope": [2, 1, 0]}],
      "m_PreInfinity": 2, "m_PostInfinity": 2}}],
   "m_FloatCurves": [{"path": "Child", "attribute": "_Color.r", "classID": 21, "curve": {"m_Curve": [
      {"time": 0, "value": 0, "inSlope": 0.5, "outSlope": 0.5},
      {"time": 2, "value": 1, "inSlope": 0.5, "outSlope": 0.5}],
      "m_PreInfinity": 2, "m_PostInfinity": 2}}]}},
 {"key": "tint", "file": "level0", "class": "Material",
  "fields": {"m_Name": "Tint"}}
 ],
 "hierarchies": [
  {"file": "level0", "name": "Slider",
   "components": [{"class": "Animation",
                   "fields": {"m_Animation": "slide", "m_Animations": ["slide"], "m_PlayAutomatically": true}}],
   "children": [{"name": "Child", "position": [9, 9, 9],
                 "components": [{"class": "MeshRenderer", "fields": {"m_Materials": ["tint"]}}]}]}
 ]})";

// Walks the game objects in instance ID order and returns the first whose name matches exactly, so
// the choice between two of one name is repeatable. Null when there is none.
GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(GameObject::kClassID, objects, ObjectOrder::ByInstanceID);
    for (Object* object : objects)
        if (std::strcmp(static_cast<GameObject*>(object)->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

class LegacyAnimationSceneTest : public testing::Test
{
protected:
    LegacyAnimationSceneTest() : scene(EmptySceneOptions()) {}

    void SetUp() override
    {
        m_Folder = std::filesystem::path(scene.DataFolder()) / "Built";
        // The scene's script manager is remembered across the build and put back before the result
        // is checked, so a failed build also leaves the scene with its own manager.
        MonoManager* sceneScripts = GetMonoManagerPtr();
        std::string error;
        const bool built = BuildDataFolder(kScene, m_Folder.string(), &error);
        SetGlobalManager(ManagerContext::kMonoManager, sceneScripts);
        ASSERT_TRUE(built) << error;
        // The persistent manager comes up last, after the file system and the read manager;
        // TearDown takes the three down in the opposite order.
        CreateFileSystem();
        CreateAsyncReadManager();
        CreatePersistentManager();
        // The test loads by the bare name level0; the redirect sends that name to the file just
        // built.
        GetPersistentManager().SetPathRedirect("level0", (m_Folder / "level0").c_str());
    }

    void TearDown() override
    {
        CleanupPersistentManager();
        DestroyAsyncReadManager();
        DestroyFileSystem();
    }

    UiTestScene scene;
    std::filesystem::path m_Folder;
};
} // namespace

// Takes the stored data from file to running scene: load, clone, then compare the child with the
// curves' lines frame by frame, up to and past the clip's end. The child is stored at (9, 9, 9),
// which no point of the curve matches, so a clip that wrote nothing fails at the first frame.
TEST_F(LegacyAnimationSceneTest, AStoredAnimationPlaysItsClipIntoTheHierarchy)
{
    // The first frames after the clock's reset take nominal steps. Spending them before the load
    // makes each later frame worth 0.25 s of clip time.
    scene.StepFrame(0.25);
    scene.StepFrame(0.25);
    ASSERT_EQ(GetPersistentManager().LoadFileCompletely("level0"), 0);
    GameObject* stored = FindGameObject("Slider");
    ASSERT_NE(stored, nullptr);
    // A file read outside a level load stays an asset: its copy is the live
    // scene, with references between its objects following the copies.
    auto* slider = static_cast<GameObject*>(CloneObject(*stored));
    ASSERT_NE(slider, nullptr);
    Transform* childTransform = slider->QueryTransform()->FindChildByPath("Child", TransformPathSearch::All);
    ASSERT_NE(childTransform, nullptr);
    auto* animation = slider->QueryComponent<::Animation>();
    auto* renderer = childTransform->GetGameObject().QueryComponent<MeshRenderer>();
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(renderer, nullptr);
    // Checked before another frame is stepped: the clone must already have started its default
    // clip.
    EXPECT_TRUE(animation->IsPlaying("Slide")) << "played when it woke";
    const std::int32_t color = ShaderPropertyID::Lookup("_Color");

    Transform& child = *childTransform;
    // Seven frames stay inside the 2 s clip, from t = 0.25 to 1.75. Frame 3 has t = 0.75, so the
    // position is (1.5, 0.75, 0) and the red 0.375.
    for (int frame = 1; frame <= 7; ++frame)
    {
        scene.StepFrame(0.25);
        const float t = 0.25f * float(frame);
        const Vector3f position = child.GetLocalPosition();
        EXPECT_NEAR(position.x, 2.0f * t, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(position.y, t, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(position.z, 0.0f, 1e-4f) << "frame " << frame;
        // Asked for again on each frame, so the check reads whichever material the renderer holds
        // at that moment.
        auto* material = static_cast<Material*>(DereferenceInstanceID(renderer->GetMaterial(0)));
        ASSERT_NE(material, nullptr);
        EXPECT_NEAR(material->GetColor(color).r, 0.5f * t, 1e-4f) << "frame " << frame;
    }
    // These two reach t = 2 and t = 2.25, so the play has passed its end whether it stops on the
    // end or just after it.
    scene.StepFrame(0.25);
    scene.StepFrame(0.25);
    EXPECT_FALSE(animation->IsPlaying()) << "the clip's end stops it";
    EXPECT_NEAR(child.GetLocalPosition().x, 4.0f, 1e-4f) << "at its last pose";
    EXPECT_NEAR(child.GetLocalPosition().y, 2.0f, 1e-4f);
}
