#pragma once
// The audio manager's state for code that cannot include the object model
// (its ScriptingObjectPtr clashes with the script runtime's).

#include "Platform/Audio/Forward.h"

// True when there is no audio manager or its audio is disabled.
bool IsAudioManagerMissingOrDisabled();
// The manager's library system, or null.
AudioKit::System* GetAudioManagerSystem();
