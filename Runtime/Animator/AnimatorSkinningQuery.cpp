// The Animator's answers to the animation module's pose query: what the
// skinning of an optimised hierarchy asks of it.
#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimatorPoseQuery.h"

namespace
{
class AnimatorSkinningQuery final : public IAnimatorPoseQuery
{
public:
    bool HasTransformHierarchy(Object& animator) const override
    {
        const Animator* a = Of(animator);
        return a == nullptr || a->GetHasTransformHierarchy();
    }
    const rotavex::AvatarConstant* GetAvatarConstant(Object& animator) const override
    {
        Animator* a = Of(animator);
        return a != nullptr ? a->GetAvatarConstant() : nullptr;
    }
    const Object* GetAvatar(Object& animator) const override
    {
        const Animator* a = Of(animator);
        return a != nullptr ? FindObjectInIDMap(a->GetAvatarInstanceID()) : nullptr;
    }
    JobFence* GetEvaluationFence(Object& animator) const override
    {
        Animator* a = Of(animator);
        return a != nullptr ? &a->GetJobFence() : nullptr;
    }
    const rotavex::MatrixPose* GetSkinningPose(Object& animator, std::int32_t rootNode, Quaternionf& rootRotation,
                                               bool& release) const override
    {
        release = false;
        Animator* a = Of(animator);
        return a != nullptr ? a->GetSkinningPose(rootNode, rootRotation, release) : nullptr;
    }
    void ReleaseSkinningPose(Object&, const rotavex::MatrixPose* pose) const override
    {
        Animator::ReleaseSkinningPose(pose);
    }

private:
    // The module is asked about whatever object a renderer found; only an
    // Animator answers.
    static Animator* Of(Object& object)
    {
        return object.IsDerivedFrom(Animator::kClassID) ? static_cast<Animator*>(&object) : nullptr;
    }
};
} // namespace

void InstallAnimatorPoseQuery()
{
    // Lives as long as the process: the module may ask until it goes.
    static const AnimatorSkinningQuery* const s_Query = new AnimatorSkinningQuery();
    SetAnimatorPoseQuery(s_Query);
}
