#pragma once
// Optional module interfaces: a module registers its interface object at
// start-up and everyone else reaches it through a getter that answers null
// while the module is absent. The registry does not own the objects.
//
// Main thread only; a getter returns the stored pointer without checks and a
// setter overwrites it.

// The audio module as the player code calls it. Only the level-change hook
// has a caller so far.
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopStreams() = 0;
    virtual void UpdateStreams() = 0;
    // A single-scene load calls it before the previous scene is unloaded:
    // the module walks its live audio sources.
    virtual void OnLevelChange() = 0;
};

// Null until the audio module registers.
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
