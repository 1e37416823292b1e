#pragma once
// DirectorPlayer (class id 320, abstract, base Behaviour): plays one playable
// graph. Play binds the root into a new record of the director and starts it
// (it is scheduled from the next stage hook); by default the graph is
// processed in stage 2, every node reached with a weight above 0 receiving
// ProcessFrame, parents before their inputs. The animator derives from it
// and overrides the scheduling operations. Enabling the component is not
// consulted: the record runs until Stop or destruction.
//
// Main thread only. Serialized as its Behaviour part.

#include "Runtime/Animation/DirectorModule.h"
#include "Runtime/Objects/Behaviour.h"

class DirectorPlayer : public Behaviour
{
    ORVAN_OBJECT_CLASS(DirectorPlayer, Behaviour, 320, "DirectorPlayer", true)

public:
    void CleanupBeforeDestroy() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The (callback, stage) pairs that process this player's graphs.
    virtual void AddProcessCallbacks(dynamic_array<ProcessCallbackEntry>& callbacks);
    virtual void OnGraphTopologyChanged(FrameInfo& frame, Playable* root, std::int32_t outputIndex);
    virtual void ReservedHook() {}
    virtual std::int32_t GetTimeMode() const { return PlayerRecord::kScaled; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    // Replaces any record; a null root logs and leaves an empty record.
    virtual void Play(Playable* root, ScriptingObjectPtr userData);
    virtual void Stop();
    virtual void ApplyUpdateStage();
    // The nodes the director is about to destroy, still connected: a player
    // whose root is among them stops, as it would with no graph.
    virtual void OnPlayablesDestroyed(const dynamic_array<Playable*>& doomed);

    PlayerRecord* GetRecord() const { return m_Record; }
    // What the director's walks of the first graph reach while its shape
    // stays (a hint for the player's own walks of it).
    AccessFootprint& GetGraphFootprint() { return m_GraphFootprint; }
    const AccessFootprint& GetGraphFootprint() const { return m_GraphFootprint; }

protected:
    explicit DirectorPlayer(MemoryLabel label);
    ~DirectorPlayer() override;

private:
    PlayerRecord* m_Record = nullptr;
    AccessFootprint m_GraphFootprint;
};

// The stage-2 processing of the default player: each item's graph walked
// with ProcessFrame on every weighted node.
void ProcessDirectorPlayerFrames(dynamic_array<PrepareFrameItem>& items);

void RegisterDirectorPlayerClass();
