#pragma once
// What a state query reports, and the stretch of a clip one evaluation
// played, from which the main thread fires the clip's animation events.

#include <cstdint>

class AnimationClip;

struct AnimatorStateInfo
{
    std::uint32_t nameID = 0;
    std::uint32_t pathID = 0;
    std::uint32_t fullPathID = 0;
    float normalizedTime = 0.f;
    float duration = 0.f;
    float speed = 0.f;
    float speedMultiplier = 0.f;
    std::uint32_t tagID = 0;
    std::int32_t loop = 0;
};

struct ClipEventWindow
{
    AnimationClip* clip = nullptr;
    // Seconds, unwrapped across loops.
    float time = 0.f;
    float previousTime = 0.f;
    AnimatorStateInfo stateInfo;
    std::int32_t clipInstanceID = 0;
    float weight = 0.f;
    // Speed times the state's speed modifier.
    float effectiveSpeed = 0.f;
};
