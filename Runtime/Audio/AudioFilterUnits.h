#pragma once
// The script filter units of a game object, in component order, as sources
// and listeners chain them. The script filter layer supplies the units
// through a hook (one unit per script component that has a filter
// callback); without the hook a game object has no units. Main thread.

#include "Platform/Audio/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class GameObject;
namespace Orvan
{
class Component;
}

struct AudioFilterHooks
{
    // The unit of a component; created when create is set. Null when the
    // component is no script component with a filter.
    AudioKit::DSP* (*getDSP)(Orvan::Component& component, bool create) = nullptr;
    // Releases the component's unit, if any (the library is about to close).
    void (*cleanup)(Orvan::Component& component) = nullptr;
};
void SetAudioFilterHooks(const AudioFilterHooks& hooks);

// Appends the units of the game object's script components.
void CollectFilterDSPs(const GameObject& gameObject, bool create, dynamic_array<AudioKit::DSP*>& out);
// Releases the units of the game object's script components.
void CleanupFilterDSPs(const GameObject& gameObject);
