#pragma once
// The animation module object: the engine's IAnimation, through which other
// subsystems register their animation bindings and skinned renderers fetch
// an animator's pose. Published at engine core start-up, before the
// classes' own start-ups register their bindings, together with the
// skinning pose-fetch hook; both are withdrawn at shutdown. Main thread
// only, except the pose fetch, which runs where the skinning runs it.

#include "Runtime/Player/ModuleInterfaces.h"

class RotavexAnimation final : public IAnimation
{
public:
    // Forwards to the binding registry; dropped (with the registry's
    // error) when it is out of range.
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding) override;
    // The installed pose-fetch hook; null after shutdown.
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

// The pose-fetch hook's body: the bone matrices of the linked animator's
// current pose into the record's output. No animator of this engine
// evaluates a pose yet, so every matrix is the identity and the missing
// pose is reported.
void FetchSkinningPose(void* poseFetchJob);
