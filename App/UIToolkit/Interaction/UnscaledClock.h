#pragma once
// The toolkit's time source for everything that keeps moving while the
// game's time scale is changed or paused: the engine's unscaled clock, read
// as it is. A component only so scenes can carry it; callers use the two
// class-wide reads.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class UnscaledClock : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UnscaledClock)
public:
    void Construct() {}

    // Seconds since start-up, fixed within a frame.
    static float get_time();
    // Seconds the last frame took.
    static float get_deltaTime();
};
