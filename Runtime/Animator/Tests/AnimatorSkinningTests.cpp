// Skinning from an Animator's avatar skeleton, through the animation module
// and the Animator's answers to its pose query: the bone map of an
// optimised Animator, the pose job before and after its bindings, and the
// renderers' links to it.

#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimatorPoseQuery.h"
#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Animation/RotavexAnimation.h"
#include "Runtime/Animator/Tests/AnimatorScriptingTestSupport.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kNoPose = "no animated pose. thread failure.";

// Nodes 1000 (root), 1001 below it, 1002 below 1001; 1001 sits one up,
// 1002 two along x from it.
struct SkeletonAvatar
{
    SkeletonAvatar()
    {
        pose = rotavex::CreateSkeletonPose(skeleton.get(), alloc);
        pose->m_X[1].t = rotavex::math::float4{0.f, 1.f, 0.f, 0.f};
        pose->m_X[2].t = rotavex::math::float4{2.f, 0.f, 0.f, 0.f};
        constant = rotavex::CreateAvatarConstant(skeleton.get(), pose, nullptr, nullptr, nullptr, -1, rotavex::xform{},
                                                 alloc);
    }
    ~SkeletonAvatar()
    {
        rotavex::DestroyAvatarConstant(constant, alloc);
        rotavex::DestroySkeletonPose(pose, alloc);
    }

    rotavex::test::TestSkeleton skeleton{{-1, 0, 1}};
    rotavex::memory::RotavexAllocator alloc{kMemAnimation};
    rotavex::SkeletonPose* pose = nullptr;
    rotavex::AvatarConstant* constant = nullptr;
};

const SkeletonAvatar* s_Avatar = nullptr;
int s_AvatarID = 0;

const rotavex::AvatarConstant* LookUpAvatar(int instanceID)
{
    return s_Avatar != nullptr && instanceID == s_AvatarID ? s_Avatar->constant : nullptr;
}

class AnimatorSkinningTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateDirectorModule();
        m_CreatedModule = GetIAnimation() == nullptr;
        if (m_CreatedModule)
            CreateRotavexAnimation();
        ASSERT_NE(GetAnimatorPoseQuery(), nullptr) << "the Animator's class answers the module";
        rootRef = UiTestScene::NewObject("Root");
        avatarRef = UiTestScene::NewObject("Hero Avatar");
        root = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(rootRef.Get()));
        avatarObject = static_cast<Object*>(GetCachedPtrFromScriptingObject(avatarRef.Get()));
        s_Avatar = &avatar;
        s_AvatarID = avatarObject->GetInstanceID();
        SetAvatarConstantLookup(&LookUpAvatar);
        animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID));
        ASSERT_NE(animator, nullptr);
        animator->SetAvatarInstanceID(s_AvatarID);
        animator->ReleaseBindings();
    }

    // Without transforms below it, rebuilt on next use.
    void Optimise()
    {
        animator->SetHasTransformHierarchy(false);
        animator->ReleaseBindings();
    }

    void TearDown() override
    {
        if (animator != nullptr)
            DestroyObject(animator);
        SetAvatarConstantLookup(nullptr);
        s_Avatar = nullptr;
        scene.StepFrame(1.0 / 32.0);
        if (m_CreatedModule)
            DestroyRotavexAnimation();
        DestroyDirectorModule();
    }

    // Raw matrices of the bones at those nodes, through the module's job.
    std::vector<Matrix4x4f> RawPose(const std::vector<std::uint16_t>& nodes)
    {
        std::vector<Matrix4x4f> out(nodes.size());
        SkinMatrixJobData job{animator, nodes.data(), 0, std::int32_t(nodes.size()), nullptr, 1, out.data()};
        GetIAnimation()->GetSkinMatrixJob()(&job);
        return out;
    }

    SkeletonAvatar avatar;
    UiTestScene scene{EmptyAnimatorScene()};
    Scripting::Ref<OrvanEngine::GameObject> rootRef;
    Scripting::Ref<OrvanEngine::GameObject> avatarRef;
    GameObject* root = nullptr;
    Object* avatarObject = nullptr;
    Animator* animator = nullptr;

private:
    bool m_CreatedModule = false;
};
} // namespace

// Only an optimised Animator maps bones to its skeleton; zero bones map,
// and a missing first bone stops the map with the error naming the avatar.
TEST_F(AnimatorSkinningTest, AnOptimisedAnimatorMapsBonesToItsAvatarSkeleton)
{
    IAnimation& module = *GetIAnimation();
    const std::uint32_t bones[] = {1002, 1000};
    std::uint16_t out[2] = {7, 7};
    ScopedLogCapture log;
    EXPECT_FALSE(module.BindSkeletonIndices(*animator, bones, 2, out)) << "a transform hierarchy maps nothing";
    EXPECT_EQ(out[0], 7);
    EXPECT_FALSE(module.BindSkeletonIndices(*avatarObject, bones, 2, out)) << "no Animator";

    Optimise();
    EXPECT_TRUE(module.BindSkeletonIndices(*animator, bones, 0, nullptr));
    ASSERT_TRUE(module.BindSkeletonIndices(*animator, bones, 2, out));
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0);
    EXPECT_TRUE(log.GetEntries().empty());

    const std::uint32_t missingFirst[] = {42, 1001};
    std::uint16_t partial[2] = {7, 7};
    EXPECT_FALSE(module.BindSkeletonIndices(*animator, missingFirst, 2, partial));
    EXPECT_EQ(partial[1], 7);
    const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message.rfind("The input bones do not match the skeleton of the Avatar(Hero Avatar).\n", 0), 0u)
        << entries[0].message;
    EXPECT_EQ(entries[0].instanceID, s_AvatarID);
    EXPECT_EQ(module.GetAnimatorJobFence(*animator), &animator->GetJobFence());
}

// Before any evaluation the pose is the avatar's default one below the
// Animator's place; once the bindings are gone there is none.
TEST_F(AnimatorSkinningTest, ThePoseJobReadsTheAnimatorsSkeletonUntilItsBindingsGo)
{
    root->QueryTransform()->SetPosition(Vector3f(0.f, 0.f, 5.f));
    Optimise();
    animator->EnsureBound();
    ScopedLogCapture log;
    const std::vector<Matrix4x4f> bound = RawPose({1, 2});
    EXPECT_EQ(bound[0].GetPosition(), Vector3f(0.f, 1.f, 5.f));
    EXPECT_EQ(bound[1].GetPosition(), Vector3f(2.f, 1.f, 5.f));
    EXPECT_TRUE(log.GetEntries().empty());

    animator->ReleaseBindings();
    const std::vector<Matrix4x4f> released = RawPose({1, 2});
    for (const Matrix4x4f& m : released)
        EXPECT_EQ(std::memcmp(m.m_Data, Matrix4x4f().m_Data, sizeof m.m_Data), 0);
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].message, kNoPose);
}

// A skinned renderer below the Animator links to it by its bone names and
// lets go when the Animator is destroyed.
TEST_F(AnimatorSkinningTest, DestroyingTheAnimatorReleasesTheRenderersLinks)
{
    Optimise();
    Mesh& mesh = *static_cast<Mesh*>(Produce(Mesh::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    const Matrix4x4f bindPoses[2];
    const std::uint32_t names[] = {1001, 1002};
    mesh.SetBindPoses(bindPoses, 2);
    mesh.SetBoneNameHashes(names, 2);
    SkinnedRendererData renderer;
    renderer.gameObject = root;
    renderer.mesh = &mesh;
    BindSkinToAnimator(renderer);
    ASSERT_EQ(renderer.animator, animator);
    ASSERT_EQ(renderer.skeletonIndices.size(), 2u);
    EXPECT_EQ(renderer.skeletonIndices[0], 1);
    EXPECT_EQ(renderer.skeletonIndices[1], 2);

    DestroyObject(animator);
    animator = nullptr;
    EXPECT_EQ(renderer.animator, nullptr);
    EXPECT_TRUE(renderer.skeletonIndices.empty());
    renderer.mesh = nullptr;
    DestroyObject(&mesh);
}
