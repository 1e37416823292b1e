/*
 * Walks a game object's components in index order and passes each non-null one to an installed
 * hook, which supplies or releases its filter unit. While a hook is null, its walk does nothing.
 */
#include "Runtime/Audio/AudioFilterUnits.h"

#include "Runtime/Objects/GameObject.h"

namespace
{
AudioFilterHooks g_FilterHooks;

// The hook tells which components have a unit (script components with a
// filter callback).
template <class Function>
void ForEachScriptComponent(const GameObject& gameObject, Function function)
{
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Orvan::Component* component = gameObject.GetComponentPtrAtIndex(i))
            function(*component);
}
} // namespace

void SetAudioFilterHooks(const AudioFilterHooks& hooks)
{
    // Replaces both hooks together, so passing a default AudioFilterHooks switches both walks off.
    g_FilterHooks = hooks;
}

void CollectFilterDSPs(const GameObject& gameObject, bool create, dynamic_array<AudioKit::DSP*>& out)
{
    if (g_FilterHooks.getDSP == nullptr)
        return;
    ForEachScriptComponent(gameObject, [&](Orvan::Component& component) {
        // Components without a unit are skipped, so no null is appended.
        if (AudioKit::DSP* dsp = g_FilterHooks.getDSP(component, create))
            out.push_back(dsp);
    });
}

void CleanupFilterDSPs(const GameObject& gameObject)
{
    if (g_FilterHooks.cleanup == nullptr)
        return;
    ForEachScriptComponent(gameObject, [](Orvan::Component& component) { g_FilterHooks.cleanup(component); });
}
