#pragma once
// Animation (class id 111): the legacy animation component. It holds one
// play state per clip (name, length, time, speed, playing flag); while the
// component is enabled and its game object active, the playing states
// advance by the frame's delta time. A state played forward to the end of
// its clip stops and rewinds; one played backward stops at 0. Playing one state stops the others: there is one layer.
//
// The states carry no curves yet, so sampling poses nothing.
//
// Main thread only. Created and destroyed through the class registry.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

#include <memory>
#include <string>
#include <vector>

class AnimationState
{
public:
    AnimationState(std::string name, float length);
    // Detaches the script wrapper, whose calls then raise.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const std::string& GetName() const { return m_Name; }
    float GetLength() const { return m_Length; }
    double GetTime() const { return m_Time; }
    void SetTime(double time) { m_Time = time; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool IsPlaying() const { return m_Playing; }
    void SetPlaying(bool playing) { m_Playing = playing; }

    // Moves the time by speed x dt while playing; see the class comment for
    // the ends.
    void Advance(float deltaTime);

    // The script wrapper, made on first use and kept for the state's life;
    // null without a wrapper class.
    ScriptingObjectPtr GetScriptingWrapper(ScriptingClassPtr wrapperClass);

private:
    std::string m_Name;
    float m_Length;
    double m_Time = 0.0;
    float m_Speed = 1.0f;
    bool m_Playing = false;
    ScriptingGCHandle m_Wrapper = 0;
};

class Animation : public Behaviour
{
    ORVAN_OBJECT_CLASS(Animation, Behaviour, 111, "Animation", false)

public:
    // A state for a clip of that name and length, replacing a state of the
    // same name. The first clip added is the default one unless one is set.
    AnimationState& AddClip(const std::string& name, float length);
    void SetDefaultClip(const std::string& name) { m_DefaultClip = name; }

    int GetStateCount() const { return static_cast<int>(m_States.size()); }
    // Null outside 0..count-1.
    AnimationState* GetStateAtIndex(int index) const;
    AnimationState* FindState(const std::string& name) const;

    // Starts the named state and stops the others; false when no state has
    // that name.
    bool Play(const std::string& name);
    // Play of the default clip; logs and returns false when it has no state.
    bool PlayDefault();
    bool IsPlaying() const;
    bool IsPlaying(const std::string& name) const;
    // Applies the current pose at once.
    void Sample() {}

    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    explicit Animation(MemoryLabel label);
    ~Animation() override;

private:
    BehaviourListNode m_UpdateNode;
    std::vector<std::unique_ptr<AnimationState>> m_States;
    std::string m_DefaultClip;
};

void RegisterAnimationClasses();
