#pragma once
// The native plug-ins registered with the player, in registration order, as
// far as the engine asks them for something: each may offer a callback that
// fills a pointer to its array of audio effect definitions and answers their
// count.
//
// Main thread. A plug-in without the callback answers 0 definitions.

struct AudioEffectDefinition;

using AudioEffectDefinitionsCallback = int (*)(AudioEffectDefinition*** definitions);

// Returns the plug-in's index.
int RegisterNativePlugin(AudioEffectDefinitionsCallback audioEffectDefinitions);
void ClearNativePlugins();
int GetNativePluginCount();
// The plug-in's definitions through its callback; 0 (and null) without one
// or for an index outside the list.
int GetNativePluginAudioEffectDefinitions(int index, AudioEffectDefinition*** definitions);
