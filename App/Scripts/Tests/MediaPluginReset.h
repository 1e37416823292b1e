#pragma once
// Back to a fresh music-library plug-in between tests: the main run loop,
// queued plug-in messages, the plug-in's manager and music players, and the
// receiver's and plug-in managers' class-wide state.

namespace MediaScriptTests
{
    void ResetMediaPlugin();
}
