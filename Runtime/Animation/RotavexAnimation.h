#pragma once
// The animation module object: the engine's IAnimation, through which other
// subsystems register their animation bindings and skinned renderers map
// their bones to an animator's skeleton, wait for its evaluation and fetch
// its pose. Published at engine core start-up, before the classes' own
// start-ups register their bindings, together with the skinning pose job;
// both are withdrawn at shutdown. Main thread only, except the pose job,
// which runs where the skinning runs it. What it needs of an Animator comes
// through the Animator's pose query (AnimatorPoseQuery.h).

#include "Runtime/Player/ModuleInterfaces.h"

class RotavexAnimation final : public IAnimation
{
public:
    // Forwards to the binding registry; dropped (with the registry's
    // error) when it is out of range.
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding) override;
    // Each bone's avatar skeleton node, in order, stopping at the first bone
    // the skeleton lacks (an error naming the avatar; the later outputs
    // keep their values). False for an Animator that keeps its transform
    // hierarchy or has no avatar skeleton; zero bones map.
    bool BindSkeletonIndices(Object& animator, const std::uint32_t* nameHashes, int count,
                             std::uint16_t* skeletonIndices) override;
    JobFence* GetAnimatorJobFence(Object& animator) override;
    // The installed pose job; null after shutdown.
    SkinMatrixJobFunction GetSkinMatrixJob() override;
};

// Enters the module's creation and destruction into the engine's start-up
// table (once), whose inits run before the classes' start-ups.
void RegisterAnimationModule();
// Creates the binding registry and the module object, registers the
// RectTransform binding, installs the pose-fetch hook and publishes the
// module; again while it exists does nothing.
void CreateRotavexAnimation();
// Clears the hook, publishes null and frees what the creation made.
void DestroyRotavexAnimation();

// The pose job, over a SkinMatrixJobData: one matrix per bone from the
// animator's global skeleton pose, either the node's matrix itself (raw
// mode) or relative to the root node's position and rotation (its scale
// left out), times the bone's bind pose when the record holds the mesh
// data. Without a pose every matrix is the identity and the missing pose is
// reported. The record stays the caller's (RunSkinMatrixJob frees it).
void SkinningPoseJob(void* jobData);
