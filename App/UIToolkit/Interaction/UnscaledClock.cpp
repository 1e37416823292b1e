/*
 * Forwards both reads straight to the engine's time class and keeps no state.
 */
#include "App/UIToolkit/Interaction/UnscaledClock.h"

#include "Scripts/EngineApi/Core/Input.h"

float UnscaledClock::get_time()
{
    return OrvanEngine::Time::get_unscaledTime();
}

float UnscaledClock::get_deltaTime()
{
    return OrvanEngine::Time::get_unscaledDeltaTime();
}
