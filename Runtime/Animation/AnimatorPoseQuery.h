#pragma once
// What the animation module asks of an Animator to skin a mesh from its
// avatar skeleton rather than from bone transforms. The Animator's class
// installs its answers at start-up and withdraws them at shutdown; while
// none is installed no Animator maps bones, none has a fence and every pose
// job finds no pose.
//
// All on the main thread except the pose and its release, which the
// skinning pose job asks for on a worker after the Animator's fence.

#include <cstdint>

class Object;
struct Quaternionf;
struct JobFence;
namespace rotavex
{
struct AvatarConstant;
struct MatrixPose;
} // namespace rotavex

class IAnimatorPoseQuery
{
public:
    virtual ~IAnimatorPoseQuery() = default;

    // True when the hierarchy below the Animator exists as transforms; its
    // skinned meshes then skin from those.
    virtual bool HasTransformHierarchy(Object& animator) const = 0;
    // The avatar constant the Animator evaluates with; null while it has
    // none.
    virtual const rotavex::AvatarConstant* GetAvatarConstant(Object& animator) const = 0;
    // The avatar asset that messages name; null without one.
    virtual const Object* GetAvatar(Object& animator) const = 0;
    // The fence of the Animator's evaluation jobs, which skinning jobs wait
    // for and extend.
    virtual JobFence* GetEvaluationFence(Object& animator) const = 0;
    // The avatar skeleton's global matrices and the global rotation of
    // rootNode; null when there is no pose. A pose made for the call sets
    // release and goes back through ReleaseSkinningPose.
    virtual const rotavex::MatrixPose* GetSkinningPose(Object& animator, std::int32_t rootNode,
                                                       Quaternionf& rootRotation, bool& release) const = 0;
    virtual void ReleaseSkinningPose(Object& animator, const rotavex::MatrixPose* pose) const = 0;
};

// The installed query (not owned), or null.
void SetAnimatorPoseQuery(const IAnimatorPoseQuery* query);
const IAnimatorPoseQuery* GetAnimatorPoseQuery();
