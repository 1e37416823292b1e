#pragma once
// AudioBehaviour (class id 180, abstract): the behaviour base of audio
// sources and listeners; no fields of its own. Main thread.

#include "Runtime/Objects/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    ORVAN_OBJECT_CLASS(AudioBehaviour, Behaviour, 180, "AudioBehaviour", true)

protected:
    explicit AudioBehaviour(MemoryLabel label) : Behaviour(label) {}
    ~AudioBehaviour() override = default;
};
