/*
 * Holds a single heap table of managed class pointers behind s_Classes. The first getter call
 * builds it and registers the build and release functions, through which a script reload replaces
 * it.
 */
#include "Runtime/Animator/AnimationScriptingClasses.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"

#include <cstring>

namespace
{
constexpr const char kEngineAssembly[] = "OrvanEngine.dll";
constexpr const char kEngineNamespace[] = "OrvanEngine";
constexpr const char kDirectorNamespace[] = "OrvanEngine.Experimental.Director";

AnimationScriptingClasses* s_Classes = nullptr;

ScriptingClassPtr Logged(const char* nameSpace, const char* name)
{
    return FindScriptingClassOrLog(kEngineAssembly, nameSpace, name);
}

ScriptingClassPtr Silent(const char* nameSpace, const char* name)
{
    return FindScriptingClassByName(kEngineAssembly, nameSpace, name);
}
} // namespace

void ReleaseAnimationScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    LabelledFree(s_Classes, kMemScriptManager);
    s_Classes = nullptr;
}

void BuildAnimationScriptingClasses()
{
    // On a reload the former table may still be there; releasing it first keeps it from leaking,
    // and does nothing when there is none.
    ReleaseAnimationScriptingClasses();
    auto* table = static_cast<AnimationScriptingClasses*>(
        LabelledAlloc(sizeof(AnimationScriptingClasses), 16, kMemScriptManager, 0, __FILE__, __LINE__));
    // The allocated block has no defined content. Zeroed, a field added without a lookup below
    // reads as null, just as a missing class does.
    std::memset(table, 0, sizeof(AnimationScriptingClasses));
    table->animationEvent = Logged(kEngineNamespace, "AnimationEvent");
    table->animationState = Silent(kEngineNamespace, "AnimationState");
    table->animator = Silent(kEngineNamespace, "Animator");
    table->animatorClipInfo = Silent(kEngineNamespace, "AnimatorClipInfo");
    table->animatorStateInfo = Logged(kEngineNamespace, "AnimatorStateInfo");
    table->animatorTransitionInfo = Logged(kEngineNamespace, "AnimatorTransitionInfo");
    table->animationClipPlayable = Silent(kDirectorNamespace, "AnimationClipPlayable");
    table->animationLayerMixerPlayable = Silent(kDirectorNamespace, "AnimationLayerMixerPlayable");
    table->animationMixerPlayable = Silent(kDirectorNamespace, "AnimationMixerPlayable");
    table->animationPlayable = Silent(kDirectorNamespace, "AnimationPlayable");
    table->animatorControllerPlayable = Silent(kDirectorNamespace, "AnimatorControllerPlayable");
    table->customAnimationPlayable = Logged(kDirectorNamespace, "CustomAnimationPlayable");
    table->humanBone = Logged(kEngineNamespace, "HumanBone");
    table->skeletonBone = Logged(kEngineNamespace, "SkeletonBone");
    // Published only once it is filled, so s_Classes is either null or a complete table.
    s_Classes = table;
}

// A rebuild frees the table a former call referred to, so callers should fetch it at each use and
// not hold the reference across a reload.
const AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        BuildAnimationScriptingClasses();
        // Registered after the first build, so that the reload functions are known only once there
        // is a table to replace.
        RegisterScriptingClassLookups(&BuildAnimationScriptingClasses, &ReleaseAnimationScriptingClasses);
    }
    return *s_Classes;
}
