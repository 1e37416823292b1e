/*
 * Keeps one copied callback table; the reference handed out shows whatever was installed last.
 */
#include "Platform/Metal/MetalShell.h"

namespace
{
MetalShellCallbacks s_Callbacks;
}

void SetMetalShellCallbacks(const MetalShellCallbacks& callbacks)
{
    s_Callbacks = callbacks;
}

const MetalShellCallbacks& GetMetalShellCallbacks()
{
    return s_Callbacks;
}
