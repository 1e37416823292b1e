#include "Runtime/Animation/RotavexAnimation.h"

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <new>

namespace
{
RotavexAnimation* s_Module = nullptr;

// Core start-up runs before the class start-ups that register bindings.
[[maybe_unused]] int s_ModuleRegistered = RegisterInitCleanupStatic(
    0, [](void*) { CreateRotavexAnimation(); }, [](void*) { DestroyRotavexAnimation(); }, 0, nullptr);
} // namespace

void RotavexAnimation::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->RegisterBinding(classID, customType, binding);
}

void CreateRotavexAnimation()
{
    CreateGenericAnimationBindingCache();
    if (s_Module != nullptr)
        return;
    void* block = LabelledAlloc(sizeof(RotavexAnimation), 16, kMemAnimation, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return;
    s_Module = new (block) RotavexAnimation();
    SetIAnimation(s_Module);
}

void DestroyRotavexAnimation()
{
    if (s_Module != nullptr)
    {
        if (GetIAnimation() == s_Module)
            SetIAnimation(nullptr);
        s_Module->~RotavexAnimation();
        LabelledFree(s_Module, kMemAnimation);
        s_Module = nullptr;
    }
    DestroyGenericAnimationBindingCache();
}
