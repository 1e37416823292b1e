#include "Runtime/Player/ModuleCallbacks.h"

#include "Runtime/Core/Utilities/InitCleanup.h"

namespace
{
constinit StaticObjectHolder<ModuleCallbacks> s_ModuleCallbacks(kMemManager, 16);
} // namespace

ModuleCallbacks& ModuleCallbacks::Get()
{
    // The holder's clean-up entry is entered with the first use, so a process
    // that never asks for the registry pays nothing.
    static const int s_SetUp = s_ModuleCallbacks.SetUp("", "", StaticObjectMode::BuildOnFirstGet, 0);
    (void)s_SetUp;
    return *s_ModuleCallbacks.GetOrBuild();
}

void ModuleCallbacks::RunPreInitialize()
{
    if (preInitializeDone)
        return;
    RunInitCallbacks();
    preInitialize.Invoke(this);
    preInitializeDone = true;
}
