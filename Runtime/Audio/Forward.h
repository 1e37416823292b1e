/*
 * Lets headers name audio types by pointer or reference without including their definitions; code
 * that needs a type's size or members must include its definition.
 */
#pragma once
// Public types of the audio layer.

class AudioManager;
class AudioSourceLink;
class AudioListenerLink;
class AudioMixerLink;
class IAudioMixer;
struct AudioMixerGroupLink;
class ScriptSampleBuffers;
class SoundManager;
class SoundHandle;
class SoundChannel;
class SoundChannelInstance;
class SampleClip;
class AudioPluginDefinition;
struct AudioPluginDescription;
struct AudioEffectDefinition;
struct AudioEffectParameterDefinition;
struct AudioEffectState;
struct AudioSharedDSPState;
struct SpatializerData;
