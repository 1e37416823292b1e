#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
IAudio* s_Audio = nullptr;
} // namespace

IAudio* GetIAudio()
{
    return s_Audio;
}

void SetIAudio(IAudio* audio)
{
    s_Audio = audio;
}
