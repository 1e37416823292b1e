#pragma once
// A stand-in for an outside ad network: what it answers to each ad request
// is a script of steps per ad kind, played in order: a fill (the ad is shown
// and, for a rewarded video, rewards the given amount), a no-fill, or a
// failure. A kind whose script is played out answers no-fill. Any thread
// (internally locked).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

enum class ScriptedAdKind
{
    Banner,
    Interstitial,
    Video,
    RewardedVideo,
};

enum class ScriptedAdOutcome
{
    Fill,
    NoFill,
    Failure,
};

struct ScriptedAdStep
{
    ScriptedAdOutcome outcome = ScriptedAdOutcome::NoFill;
    std::int32_t rewardAmount = 0;  // a rewarded video's fill only
};

class ScriptedAdNetwork
{
public:
    // Replaces the kind's script.
    void setScript(ScriptedAdKind kind, std::vector<ScriptedAdStep> steps);
    // The answer to one request of the kind.
    ScriptedAdStep nextStep(ScriptedAdKind kind);
    std::size_t remainingSteps(ScriptedAdKind kind) const;

private:
    static constexpr std::size_t kKinds = 4;
    mutable std::mutex m_Lock;
    std::deque<ScriptedAdStep> m_Scripts[kKinds];
};
