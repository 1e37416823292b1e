/*
 * Links animation to skinning and to the generic binding cache through one module object and a few
 * file-level pointers. CreateRotavexAnimation builds the cache, the module and a RectTransform
 * binding, then installs SkinningPoseJob as the player loop's pose fetch hook;
 * DestroyRotavexAnimation undoes this. BindSkeletonIndices turns bone name hashes into skeleton
 * node indices, and the job uses such indices to pick pose matrices. Both depend on the pose query
 * set through SetAnimatorPoseQuery: without one, binding fails and the job writes identities.
 */
#include "Runtime/Animation/RotavexAnimation.h"

#include "Runtime/Animation/AnimatorPoseQuery.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animator/rotavex/Avatar.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Player/PlayerLoop.h"

#include <cstring>
#include <new>

namespace
{
constexpr int kRectTransformClassID = 224;
constexpr int kRectTransformCustomType = 28;

// The RectTransform's own binding object speaks in targets and attribute
// hashes; the registry asks for bound curves and records.
class RectTransformAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return m_Binding.GetFloatValue(bound.targetObject);
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        m_Binding.SetFloatValue(bound.targetObject, value);
    }
    // PPtr curves have no effect on this binding: writes are dropped and reads give 0.
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        std::uint32_t hash = 0;
        // The hash reaches the binding only on success, so a refused attribute leaves the caller's
        // binding as it was.
        if (!m_Binding.BindAttribute(attribute.c_str(), isPPtrCurve ? 1 : 0, hash))
            return false;
        binding.attribute = hash;
        return true;
    }
    // Works from the attribute hash alone, which must be one GenerateBinding stored. The bound
    // curve is not filled in here, yet the float accessors read its targetObject, so the caller
    // has to set that.
    int BindValue(Object&, const GenericBinding& binding, BoundCurve&) const override
    {
        return m_Binding.GetValueType(binding.attribute);
    }

private:
    RectTransformPropertyBinding m_Binding;
};

RotavexAnimation* s_Module = nullptr;
// Borrowed: this code never deletes it, so whoever sets it must keep it alive or set null first.
const IAnimatorPoseQuery* s_PoseQuery = nullptr;
RectTransformAnimationBinding* s_RectTransformBinding = nullptr;

// Never cleared, not even by DestroyRotavexAnimation, so the init and cleanup pair is registered
// at most once per process.
bool s_ModuleRegistered = false;

// Gives null when the allocation fails. Free the result with DeleteAnimationObject, which uses the
// same memory label.
template <class T>
T* NewAnimationObject()
{
    void* block = LabelledAlloc(sizeof(T), 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    return block != nullptr ? new (block) T() : nullptr;
}

// Takes the pointer by reference to null it, so a second call does nothing.
template <class T>
void DeleteAnimationObject(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledFree(object, kMemAnimation);
    object = nullptr;
}

// Poses keep whatever their sums left in the fourth row (a translation
// column's w is 0 in a pose made from xforms); skin matrices are affine.
void SetAffineRow(Matrix4x4f& matrix)
{
    // The data is stored column by column, so indices 3, 7, 11 and 15 form the fourth row.
    matrix.m_Data[3] = 0.0f;
    matrix.m_Data[7] = 0.0f;
    matrix.m_Data[11] = 0.0f;
    matrix.m_Data[15] = 1.0f;
}

Matrix4x4f AffineMatrix(const rotavex::Matrix& pose)
{
    Matrix4x4f matrix;
    static_assert(sizeof(pose.m_Col) == sizeof(matrix.m_Data), "both are four columns of four floats");
    std::memcpy(matrix.m_Data, pose.m_Col, sizeof(matrix.m_Data));
    SetAffineRow(matrix);
    return matrix;
}

// Into the root node's space: its inverse rotation, then its position
// taken away; its scale is left out.
Matrix4x4f InverseRootMatrix(const rotavex::Matrix& root, const Quaternionf& rotation)
{
    Matrix4x4f inverse;
    inverse.SetTranslationRotation(Vector3f(0.0f, 0.0f, 0.0f), Conjugate(rotation));
    const rotavex::math::float4& t = root.m_Col[3];
    // The rotation must already be in place, because the negated position has to be rotated too.
    // With no rotation and a root at (0, 2, 0) the result moves by (0, -2, 0), so a bone at (0, 3,
    // 0) lands at (0, 1, 0).
    inverse.SetPosition(inverse.MultiplyVector3(Vector3f(-t.x, -t.y, -t.z)));
    return inverse;
}

void WriteIdentities(Matrix4x4f* out, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        out[i].SetIdentity();
}
} // namespace

void SetAnimatorPoseQuery(const IAnimatorPoseQuery* query)
{
    s_PoseQuery = query;
}

const IAnimatorPoseQuery* GetAnimatorPoseQuery()
{
    return s_PoseQuery;
}

void RegisterAnimationModule()
{
    if (s_ModuleRegistered)
        return;
    s_ModuleRegistered = true;
    RegisterInitCleanup([](void*) { CreateRotavexAnimation(); }, [](void*) { DestroyRotavexAnimation(); }, 0,
                        nullptr);
}

void RotavexAnimation::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    // Without a cache the binding is silently dropped.
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->RegisterBinding(classID, customType, binding);
}

bool RotavexAnimation::BindSkeletonIndices(Object& animator, const std::uint32_t* nameHashes, int count,
                                           std::uint16_t* skeletonIndices)
{
    const IAnimatorPoseQuery* query = s_PoseQuery;
    // An animator that has a transform hierarchy is turned down here without a log entry.
    if (query == nullptr || query->HasTransformHierarchy(animator))
        return false;
    const rotavex::AvatarConstant* constant = query->GetAvatarConstant(animator);
    const rotavex::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const std::int32_t node = rotavex::SkeletonFindNode(skeleton, nameHashes[i]);
        // Stored before the check, so a missing bone leaves 65535 (-1 cut to 16 bits). If the
        // second of three bones is missing, entry 0 is valid, entry 1 is 65535 and entry 2 is
        // untouched; on false the array must not be used.
        skeletonIndices[i] = static_cast<std::uint16_t>(node);
        if (node != -1)
            continue;
        const Object* avatar = query->GetAvatar(animator);
        ReportLogEntry(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the "
                              "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                              "SkinnedMeshRenderer.",
                              avatar != nullptr ? avatar->GetName() : "NULL")
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, avatar != nullptr ? avatar->GetInstanceID() : 0);
        return false;
    }
    return true;
}

JobFence* RotavexAnimation::GetAnimatorJobFence(Object& animator)
{
    return s_PoseQuery != nullptr ? s_PoseQuery->GetEvaluationFence(animator) : nullptr;
}

IAnimation::SkinMatrixJobFunction RotavexAnimation::GetSkinMatrixJob()
{
    // Read from the hook, so the result is null after DestroyRotavexAnimation has cleared it.
    return GetPlayerLoopHooks().SkinningPoseFetch;
}

void SkinningPoseJob(void* jobData)
{
    auto* job = static_cast<SkinMatrixJobData*>(jobData);
    if (job == nullptr)
        return;
    const IAnimatorPoseQuery* query = s_PoseQuery;
    Quaternionf rootRotation = Quaternionf::identity;
    bool release = false;
    const rotavex::MatrixPose* pose =
        query != nullptr && job->animator != nullptr
            ? query->GetSkinningPose(*job->animator, job->rootIndex, rootRotation, release)
            : nullptr;
    // A bone map or root made against another skeleton than the pose's
    // would read past the pose: such a matrix stays the identity.
    const std::uint32_t nodes = pose != nullptr ? pose->m_Count : 0;
    // Every matrix is still written when there is no pose, so later readers never see unset
    // memory.
    if (pose == nullptr)
    {
        ReportLogEntry("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogModeError, 0);
        WriteIdentities(job->matrices, job->boneCount);
    }
    else if (job->mode != 0)
    {
        // A nonzero mode wants the bare node matrices: neither the root's inverse nor the bind
        // poses are applied.
        for (std::int32_t i = 0; i < job->boneCount; ++i)
        {
            const std::uint32_t node = job->skeletonIndices[i];
            job->matrices[i] = node < nodes ? AffineMatrix(pose->m_M[node]) : Matrix4x4f();
        }
    }
    else if (job->rootIndex < 0 || std::uint32_t(job->rootIndex) >= nodes)
        WriteIdentities(job->matrices, job->boneCount);
    else
    {
        const Matrix4x4f toRoot = InverseRootMatrix(pose->m_M[job->rootIndex], rootRotation);
        const dynamic_array<Matrix4x4f>* bindPoses =
            job->sharedMeshData != nullptr ? &job->sharedMeshData->m_BindPose : nullptr;
        for (std::int32_t i = 0; i < job->boneCount; ++i)
        {
            const std::uint32_t node = job->skeletonIndices[i];
            Matrix4x4f& out = job->matrices[i];
            if (node >= nodes)
            {
                out.SetIdentity();
                continue;
            }
            // The order matters, as matrix products do not commute: root inverse, then node pose,
            // then bind pose.
            out = toRoot;
            out.Multiply(AffineMatrix(pose->m_M[node]));
            // With five bones and four bind poses, the fifth bone goes without one instead of
            // reading past the array.
            if (bindPoses != nullptr && std::size_t(i) < bindPoses->size())
                out.Multiply((*bindPoses)[std::size_t(i)]);
            SetAffineRow(out);
        }
    }
    // Comes last because the loops above read the pose. The flag starts false and only
    // GetSkinningPose can raise it, so query and animator are non-null here.
    if (release)
        query->ReleaseSkinningPose(*job->animator, pose);
}

void CreateRotavexAnimation()
{
    // Must precede RegisterBinding, which needs the cache, and runs even when the module already
    // exists.
    CreateGenericAnimationBindingCache();
    if (s_Module != nullptr)
        return;
    s_Module = NewAnimationObject<RotavexAnimation>();
    if (s_Module == nullptr)
        return;
    s_RectTransformBinding = NewAnimationObject<RectTransformAnimationBinding>();
    // If this allocation failed, the module is still installed, only without RectTransform
    // support.
    if (s_RectTransformBinding != nullptr)
        s_Module->RegisterBinding(kRectTransformClassID, kRectTransformCustomType, s_RectTransformBinding);
    GetPlayerLoopHooks().SkinningPoseFetch = &SkinningPoseJob;
    SetIAnimation(s_Module);
}

void DestroyRotavexAnimation()
{
    if (s_Module != nullptr)
    {
        // Another IAnimation installed in the meantime stays in place.
        if (GetIAnimation() == s_Module)
            SetIAnimation(nullptr);
        GetPlayerLoopHooks().SkinningPoseFetch = nullptr;
        DeleteAnimationObject(s_Module);
        DeleteAnimationObject(s_RectTransformBinding);
    }
    // Outside the check because the cache is created even when the module could not be allocated.
    DestroyGenericAnimationBindingCache();
}
