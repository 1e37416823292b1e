#pragma once
// How script code reaches the engine's internal calls: one call site per
// table entry, found once by class and method name and kept; the site
// resolves its native function on first use and raises
// System.MissingMethodException while none is registered.
//
//     ORVAN_ENGINE_CALL("OrvanEngine.Object", "get_name").Call<ScriptingStringPtr>(self);

#include "Runtime/Mono/InternalCalls.h"

namespace OrvanEngine
{
    // The table's site for the call; a name outside the table is a fault of
    // the calling script, reported as a missing method on use.
    InternalCallSite& FindEngineCall(const char* className, const char* methodName);
}

#define ORVAN_ENGINE_CALL(className, methodName)                                                                    \
    ([]() -> InternalCallSite& {                                                                                    \
        static InternalCallSite& site = ::OrvanEngine::FindEngineCall(className, methodName);                       \
        return site;                                                                                                \
    }())
