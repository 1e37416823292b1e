// The animation module's side of skinning from an Animator's skeleton: the
// bone map, the fence and the pose job, over a stand-in for the Animator's
// pose query and a skeleton-only avatar.

#include "Runtime/Animation/RotavexAnimation.h"

#include "Runtime/Animation/AnimatorPoseQuery.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>

namespace
{
// The avatar's name fills %s, or "NULL" when there is no avatar. The tests compare the whole
// logged text, so a change of wording or line break in the module must be made here too.
constexpr const char* kMismatch =
    "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in "
    "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";
constexpr const char* kNoPose = "no animated pose. thread failure.";

// Answers each query from plain fields that a test sets beforehand, and records what the job asked
// for and gave back. The interface's methods are const, so whatever they change or hand out for
// writing is mutable.
class FakePoseQuery final : public IAnimatorPoseQuery
{
public:
    bool HasTransformHierarchy(Object&) const override { return hierarchy; }
    const rotavex::AvatarConstant* GetAvatarConstant(Object&) const override { return constant; }
    const Object* GetAvatar(Object&) const override { return avatar; }
    JobFence* GetEvaluationFence(Object&) const override { return &fence; }
    const rotavex::MatrixPose* GetSkinningPose(Object&, std::int32_t rootNode, Quaternionf& rotation,
                                               bool& release) const override
    {
        askedRoot = rootNode;
        rotation = rootRotation;
        release = temporary;
        return pose;
    }
    void ReleaseSkinningPose(Object&, const rotavex::MatrixPose* released) const override
    {
        // The pose given back must be the very one handed out, not a copy or null.
        EXPECT_EQ(released, pose);
        ++releases;
    }

    bool hierarchy = false;
    const rotavex::AvatarConstant* constant = nullptr;
    const Object* avatar = nullptr;
    mutable JobFence fence;
    const rotavex::MatrixPose* pose = nullptr;
    Quaternionf rootRotation = Quaternionf::identity;
    // Handed to the job as the release flag: when true, the job owes one ReleaseSkinningPose call
    // for the pose it received.
    bool temporary = false;
    // Starts at a value no test passes as a root, so a check for root 0 cannot pass unless the
    // query was really asked.
    mutable std::int32_t askedRoot = -2;
    mutable int releases = 0;
};

// Builds a node's global matrix as the pose stores it. Both matrix types are taken to keep their
// columns in the same order, so the sixteen floats are copied straight across.
rotavex::Matrix PoseMatrix(const Vector3f& position, const Quaternionf& rotation, float scale)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(position, rotation, Vector3f(scale, scale, scale));
    rotavex::Matrix out;
    std::memcpy(out.m_Col, m.m_Data, sizeof(out.m_Col));
    // What a pose made from xforms keeps there: the translation's w is 0.
    out.m_Col[3].w = 0.0f;
    return out;
}

// Compares all 16 elements, the last one included: the expected matrices hold 1 there while the
// pose holds 0, so a job that copied the pose's columns unchanged would fail. The tolerance
// absorbs the rounding of the quarter turn.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], 1e-5f) << what << " element " << i;
}

class SkinningPoseTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The module is created only if none exists, and TearDown destroys it only in that case,
        // so a module that was already running outlives the test.
        m_Created = GetIAnimation() == nullptr;
        if (m_Created)
            CreateRotavexAnimation();
        // The installed query is a global pointer; it is kept so that TearDown can put it back.
        m_Installed = GetAnimatorPoseQuery();
        SetAnimatorPoseQuery(&query);
        animator = &CreateGameObject("Animator", {"Transform"});
        // A plain GameObject serves as the avatar, since the tests use only its name and instance
        // ID, both in the error.
        avatar = &CreateGameObject("Hero Avatar", {"Transform"});
        constant = rotavex::CreateAvatarConstant(skeleton.get(), nullptr, nullptr, nullptr, nullptr, -1,
                                                 rotavex::xform{}, alloc);
        pose = rotavex::CreateMatrixPose(skeleton.get(), alloc);
        query.constant = constant;
        query.avatar = avatar;
    }
    void TearDown() override
    {
        // The global must stop pointing at this fixture's query before the pose and constant that
        // the query refers to are destroyed.
        SetAnimatorPoseQuery(m_Installed);
        rotavex::DestroyMatrixPose(pose, alloc);
        rotavex::DestroyAvatarConstant(constant, alloc);
        if (m_Created)
            DestroyRotavexAnimation();
        ObjectModelTest::TearDown();
    }

    IAnimation& Module() { return *GetIAnimation(); }

    // Nodes 1000 (root), 1001 and 1003 below it, 1002 below 1001.
    rotavex::test::TestSkeleton skeleton{{-1, 0, 1, 0}};
    rotavex::memory::RotavexAllocator alloc{kMemAnimation};
    rotavex::AvatarConstant* constant = nullptr;
    rotavex::MatrixPose* pose = nullptr;
    FakePoseQuery query;
    GameObject* animator = nullptr;
    GameObject* avatar = nullptr;

private:
    bool m_Created = false;
    const IAnimatorPoseQuery* m_Installed = nullptr;
};
} // namespace

// Only an Animator without transforms and with an avatar skeleton maps; the
// first bone the skeleton lacks ends the map with the error, naming the
// avatar, and leaves the later outputs as they were.
TEST_F(SkinningPoseTest, BonesMapToAnOptimisedAvatarsSkeletonUpToTheFirstMissingOne)
{
    // The IDs are out of skeleton order, so the expected 3, 0, 2 can come only from looking up
    // each ID, not from counting positions.
    const std::uint32_t bones[] = {1003, 1000, 1002};
    // 7 is neither an expected index nor the missing-bone mark, so an entry still holding 7 was
    // not written.
    std::uint16_t out[3] = {7, 7, 7};
    // Held by pointer so that this capture can end before the mismatch cases below open their own.
    auto log = std::make_unique<ScopedLogCapture>();
    ASSERT_TRUE(Module().BindSkeletonIndices(*animator, bones, 3, out));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 2);
    EXPECT_TRUE(Module().BindSkeletonIndices(*animator, bones, 0, nullptr)) << "zero bones map";

    rotavex::AvatarConstant* empty =
        rotavex::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, rotavex::xform{}, alloc);
    struct Refusal
    {
        bool hierarchy;
        const rotavex::AvatarConstant* constant;
        bool installed;
        const char* what;
    };
    for (const Refusal& r : {Refusal{true, constant, true, "a transform hierarchy skins from its transforms"},
                             Refusal{false, empty, true, "an avatar without a skeleton"},
                             Refusal{false, nullptr, true, "no avatar constant"},
                             Refusal{false, constant, false, "no Animator answers"}})
    {
        query.hierarchy = r.hierarchy;
        query.constant = r.constant;
        SetAnimatorPoseQuery(r.installed ? &query : nullptr);
        std::uint16_t kept[3] = {7, 7, 7};
        EXPECT_FALSE(Module().BindSkeletonIndices(*animator, bones, 3, kept)) << r.what;
        EXPECT_EQ(kept[0], 7) << r.what;
        // Zero bones do not map by default: the skeleton is required first, so the same call that
        // succeeded above fails here.
        EXPECT_FALSE(Module().BindSkeletonIndices(*animator, bones, 0, nullptr)) << r.what;
    }
    rotavex::DestroyAvatarConstant(empty, alloc);
    // These refusals are silent; only a bone missing from an existing skeleton is an error.
    EXPECT_TRUE(log->GetEntries().empty());
    log.reset();

    // The last refusal left no query installed, so the full setup is restored before the mismatch
    // cases.
    SetAnimatorPoseQuery(&query);
    query.hierarchy = false;
    query.constant = constant;
    // 42 is not in the skeleton, while 1001 and 1002 are and would map to 1 and 2. Finding 7 in
    // their places shows that the loop ended rather than skipped the missing bone.
    const std::uint32_t missingFirst[] = {42, 1001, 1002};
    for (const Object* named : {static_cast<const Object*>(avatar), static_cast<const Object*>(nullptr)})
    {
        ScopedLogCapture mismatch;
        query.avatar = named;
        std::uint16_t partial[3] = {7, 7, 7};
        EXPECT_FALSE(Module().BindSkeletonIndices(*animator, missingFirst, 3, partial));
        EXPECT_EQ(partial[0], 0xFFFF);
        EXPECT_EQ(partial[1], 7) << "the map stops at the missing bone";
        EXPECT_EQ(partial[2], 7);
        const std::vector<ScopedLogCapture::Entry> entries = mismatch.GetEntries();
        // Asserted rather than expected, because the lines below index the first entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, Format(kMismatch, named != nullptr ? "Hero Avatar" : "NULL"));
        EXPECT_EQ(entries[0].type, LogType::Error);
        // With no avatar the error is tied to no object, which is instance ID 0.
        EXPECT_EQ(entries[0].instanceID, named != nullptr ? named->GetInstanceID() : 0);
    }
}

// The module passes on the pointer to the Animator's fence, not a copy, and gives null when no
// query is installed.
TEST_F(SkinningPoseTest, TheFenceIsTheAnimatorsOwn)
{
    EXPECT_EQ(Module().GetAnimatorJobFence(*animator), &query.fence);
    SetAnimatorPoseQuery(nullptr);
    EXPECT_EQ(Module().GetAnimatorJobFence(*animator), nullptr);
}

// Raw matrices are the nodes' own; otherwise they are seen from the root
// node's position and rotation (not its scale), times the bind poses when
// the mesh data comes along. A pose made for the job goes back once.
TEST_F(SkinningPoseTest, ThePoseJobWritesSkinMatricesRelativeToTheRootOrRaw)
{
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f);
    // The scale of 2 is there to be ignored: if it were divided out, the first bone would land at
    // x = -1 instead of -2 below.
    pose->m_M[0] = PoseMatrix(Vector3f(1, 2, 3), turn, 2.0f);
    pose->m_M[1] = PoseMatrix(Vector3f(1, 2, 5), Quaternionf::identity, 1.0f);
    pose->m_M[2] = PoseMatrix(Vector3f(4, 0, 0), turn, 1.0f);
    query.pose = pose;
    query.rootRotation = turn;
    query.temporary = true;
    // Ties the direct calls below to the function the module hands out for skinning.
    ASSERT_EQ(Module().GetSkinMatrixJob(), &SkinningPoseJob);

    const std::uint16_t map[] = {1, 2};
    Matrix4x4f out[2];
    // Root 99 lies outside the four nodes; raw output must not depend on it.
    SkinMatrixJobData raw{animator, map, 99, 2, nullptr, 1, out};
    ScopedLogCapture log;
    SkinningPoseJob(&raw);
    Matrix4x4f expected;
    expected.SetTranslationRotation(Vector3f(1, 2, 5), Quaternionf::identity);
    ExpectMatrixNear(expected, out[0], "raw, with a root outside the skeleton");
    expected.SetTranslationRotation(Vector3f(4, 0, 0), turn);
    ExpectMatrixNear(expected, out[1], "raw");
    EXPECT_EQ(query.releases, 1);

    // The root at (1, 2, 3), turned a quarter about y: (1, 2, 5) lies 2
    // along its -x.
    SkinMatrixJobData relative{animator, map, 0, 2, nullptr, 0, out};
    SkinningPoseJob(&relative);
    EXPECT_EQ(query.askedRoot, 0);
    expected.SetTranslationRotation(Vector3f(-2, 0, 0), Inverse(turn));
    ExpectMatrixNear(expected, out[0], "relative to the root");
    // (4, 0, 0) less the root's (1, 2, 3) is (3, -2, -3); turned back a quarter about y it becomes
    // (3, -2, 3). The node's own turn cancels against the root's, leaving the identity.
    expected.SetTranslationRotation(Vector3f(3, -2, 3), Quaternionf::identity);
    ExpectMatrixNear(expected, out[1], "relative to the root");

    auto* mesh = new (LabelledAlloc(sizeof(SharedMeshData), 16, kMemVertexData, 0, __FILE__, __LINE__))
        SharedMeshData(kMemVertexData);
    mesh->m_BindPose.resize_initialized(2, Matrix4x4f());
    mesh->m_BindPose[0].SetTranslate(Vector3f(0, -1, 0));
    // A second reference for the job to give back; the test keeps the first until its own Release
    // below.
    mesh->AddRef();
    auto* job = new (LabelledAlloc(sizeof(SkinMatrixJobData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__))
        SkinMatrixJobData{animator, map, 0, 2, mesh, 0, out};
    RunSkinMatrixJob(job);
    EXPECT_EQ(mesh->GetRefCount(), 1) << "the job gives its reference back";
    // The bind pose moves by -1 along y, which a turn about y leaves alone, so (-2, 0, 0) becomes
    // (-2, -1, 0).
    expected.SetTranslationRotation(Vector3f(-2, -1, 0), Inverse(turn));
    ExpectMatrixNear(expected, out[0], "times the bind pose");
    expected.SetTranslationRotation(Vector3f(3, -2, 3), Quaternionf::identity);
    ExpectMatrixNear(expected, out[1], "an identity bind pose");
    mesh->Release(kMemVertexData);
    // Three jobs ran with a temporary pose, so there was one release for each.
    EXPECT_EQ(query.releases, 3);
    EXPECT_TRUE(log.GetEntries().empty());
}

// Without a pose (no query, or the Animator has none) every matrix is the
// identity and the failure is logged once a job.
TEST_F(SkinningPoseTest, WithoutAPoseTheJobWritesIdentities)
{
    const std::uint16_t map[] = {1, 2};
    for (const bool installed : {true, false})
    {
        SetAnimatorPoseQuery(installed ? &query : nullptr);
        Matrix4x4f out[2];
        // The outputs start as something other than the identity, because a default matrix would
        // pass the check even if the job wrote nothing.
        out[0].SetTranslate(Vector3f(1, 2, 3));
        out[1].SetScale(Vector3f(2, 2, 2));
        SkinMatrixJobData job{animator, map, 0, 2, nullptr, 0, out};
        ScopedLogCapture log;
        SkinningPoseJob(&job);
        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        // Two bones but one entry: the error is logged for the job, not for each matrix.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, kNoPose);
        EXPECT_EQ(entries[0].type, LogType::Error);
        for (const Matrix4x4f& m : out)
            ExpectMatrixNear(Matrix4x4f(), m, "identity");
    }
    // No pose was handed out, so there must be nothing to give back.
    EXPECT_EQ(query.releases, 0);
}
