/*
 * Keeps callbacks in an append-only list whose positions serve as plug-in indices, so an index
 * holds until ClearNativePlugins empties the list and numbering restarts at 0.
 */
#include "Runtime/Player/NativePlugins.h"

#include <vector>

namespace
{
std::vector<AudioEffectDefinitionsCallback>& Plugins()
{
    static std::vector<AudioEffectDefinitionsCallback> s_Plugins;
    return s_Plugins;
}
} // namespace

int RegisterNativePlugin(AudioEffectDefinitionsCallback audioEffectDefinitions)
{
    Plugins().push_back(audioEffectDefinitions);
    return static_cast<int>(Plugins().size()) - 1;
}

void ClearNativePlugins()
{
    Plugins().clear();
}

int GetNativePluginCount()
{
    return static_cast<int>(Plugins().size());
}

int GetNativePluginAudioEffectDefinitions(int index, AudioEffectDefinition*** definitions)
{
    *definitions = nullptr;
    // A null callback still occupies an index, and the range tests must come before the subscript.
    if (index < 0 || index >= GetNativePluginCount() || Plugins()[index] == nullptr)
        return 0;
    const int count = Plugins()[index](definitions);
    return count > 0 && *definitions != nullptr ? count : 0;
}
