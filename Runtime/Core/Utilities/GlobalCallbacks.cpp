#include "Runtime/Core/Utilities/GlobalCallbacks.h"

#include <cstddef>

namespace
{
// Constant-initialised: static initialisers of other units may register
// before any dynamic initialisation of this one.
constinit GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    return s_GlobalCallbacks;
}

static_assert(offsetof(GlobalCallbacks, logMessageHooks) == 44 * sizeof(CallbackArray<>),
              "the log-message array is the 45th member");
static_assert(sizeof(GlobalCallbacks) == 48 * sizeof(CallbackArray<>), "48 callback arrays");
