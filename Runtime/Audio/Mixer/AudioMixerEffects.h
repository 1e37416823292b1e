#pragma once
// The engine's own mixer effects, described to the native effect host as
// effect definitions: "Duck Volume" (a side-chain compressor), "Receive"
// (adds its side-chain buffer), "Send" (adds its input, at the entry's
// level, into its target's side-chain buffer), and the two faders
// "EmbeddedFader" and "VUFader" (gain ramp, RMS and peak meters with hold,
// level detection for suspension) on a FaderState.
//
// The definitions are made once and live as long as the process. Processing
// runs on the mixer thread, allocates nothing and never reaches past a
// side-chain buffer's own length.

class AudioPluginDefinition;
struct FaderState;

enum class MixerEngineEffect
{
    DuckVolume,
    Receive,
    Send,
    EmbeddedFader,
    VUFader,
};

const AudioPluginDefinition& GetMixerEffectDefinition(MixerEngineEffect effect);

// The meter's smoothing, release and hold settings for a sample rate.
void ComputeFaderCoefficients(FaderState& state, float sampleRate);
