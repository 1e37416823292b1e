#pragma once
// Behaviour (class id 8, registered under "Behaviour" with base Component,
// abstract): the component that can be switched on and off and that may
// take part in the per-frame update lists.
//
// Invariant kept here: the behaviour is "in its managers" exactly while it is
// enabled and attached to a game object that is active in the hierarchy.
// Every way a behaviour comes to life (load, creation, cloning, activation)
// ends in FinishLoad, and every way it stops ends in Deactivate, so
// subclasses only say how to join and leave (AddToManager,
// RemoveFromManager); the flag is changed before those calls, so a
// subclass that re-enters SetEnabled from them sees the new state.
//
// Main thread only, no locks. A subclass must have left its managers (its
// list nodes unlinked) before it is freed; Deactivate with
// DeactivateMode::ComponentDestroyed does that.

#include "Runtime/Objects/Component.h"

#include <cstdint>

class Behaviour : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(Behaviour, Orvan::Component, 8, "Behaviour", true)
    // The component part, then "m_Enabled" (UInt8, meta 0x101), aligned.
    ORVAN_DECLARE_SERIALIZE(Behaviour)

public:
    // Object operations.
    // Restores the manager invariant for the current state.
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Leaves the managers when in them; the mode is not used here.
    void Deactivate(DeactivateMode mode) override;

    // Appended virtual operations, in this slot order.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // No effect when unchanged; otherwise stores the flag and restores the
    // invariant.
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // The audio mixer thread reads the flag while the main thread sets it.
    bool GetEnabled() const { return __atomic_load_n(&m_Enabled, __ATOMIC_RELAXED) != 0; }
    bool IsAddedToManager() const { return m_IsAddedToManager != 0; }
    // Joins or leaves the managers so that in-manager equals enabled and
    // active.
    void UpdateManagerState(bool active);

protected:
    explicit Behaviour(MemoryLabel label);
    ~Behaviour() override;

private:
    // True when attached to a game object that is active in the hierarchy.
    bool IsGameObjectActive() const;

    std::uint8_t m_Enabled = 1;
    std::uint8_t m_IsAddedToManager = 0;
};

// Registers Behaviour (class id 8); its class start-up creates the four
// update managers and its shutdown deletes them.
void RegisterBehaviourClass();
