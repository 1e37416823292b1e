#pragma once
// What the effect tests share: the engine's output rate as the effects read
// it (a stand-in internal call), and the managed object makers for the
// components, which the tests run without a scene.

#include "App/Scripts/Effects/EffectChain.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace EffectsTests
{
    // The rate get_outputSampleRate answers; 44100 unless a test changes it.
    void SetOutputRate(std::int32_t rate);
    // The frame time Time.deltaTime answers; 0 unless a test changes it.
    void SetDeltaTime(float seconds);
    // Integer preferences the scripts stored, by key.
    std::map<std::string, std::int32_t>& Preferences();

    // A chain and its rows as plain managed objects (no game object): the
    // chain started, its rows holding the given effects in order.
    Scripting::Ref<AppScripts::EffectChain> NewChain(const std::vector<Scripting::Ref<AppScripts::AudioEffect>>& effects);
    // Gives a started chain rows (plain managed objects) holding the effects.
    void SetRows(const Scripting::Ref<AppScripts::EffectChain>& chain,
                 const std::vector<Scripting::Ref<AppScripts::AudioEffect>>& effects);

    // All seven effects (eight bands, eight reverb lines), switched on, with
    // settings that make each one work.
    std::vector<Scripting::Ref<AppScripts::AudioEffect>> AllSeven();

    Scripting::ArrayRef<float> ToArray(const std::vector<float>& values);
    std::vector<float> FromArray(Scripting::ArrayRef<float> values);
    // The bits of a float, for exact comparisons that also tell -0 and NaNs
    // apart.
    std::uint32_t Bits(float value);
}
