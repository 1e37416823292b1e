#pragma once
// The bases of the settings and manager objects: GameManager (class id 9,
// abstract), LevelGameManager (3, one per scene) and GlobalGameManager (6,
// one per application). Their factories produce nothing; the concrete
// managers derive from them. A manager that is destroyed removes itself from
// every slot of the global manager table that holds it.
//
// Serialized form: GameManager keeps Object's transfers (nothing); the two
// kinds of manager declare a routine without fields, so their own type tree
// is the single node "Base" of their class name and the concrete managers
// start theirs with Super::Transfer.
//
// Main thread, like every object.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferMacros.h"

class GameManager : public Object
{
    ORVAN_OBJECT_CLASS(GameManager, Object, 9, "GameManager", true)

public:
    // Clears every slot of the manager table that holds this manager.
    void CleanupBeforeDestroy() override;

    // Appended after Object's operations. Called on the network managers
    // (slots 13 and 14): once when the application quits, after the scripts
    // got "OnApplicationQuit", and once per frame by the player loop.
    virtual void OnQuit() {}
    virtual void OnFrameUpdate() {}

protected:
    explicit GameManager(MemoryLabel label) : Object(label) {}
    ~GameManager() override = default;
};

class LevelGameManager : public GameManager
{
    ORVAN_OBJECT_CLASS(LevelGameManager, GameManager, 3, "LevelGameManager", true)
    ORVAN_DECLARE_SERIALIZE(LevelGameManager)

public:
    // The class name.
    const char* GetName() const override;

protected:
    explicit LevelGameManager(MemoryLabel label) : GameManager(label) {}
    ~LevelGameManager() override = default;
};

class GlobalGameManager : public GameManager
{
    ORVAN_OBJECT_CLASS(GlobalGameManager, GameManager, 6, "GlobalGameManager", true)
    ORVAN_DECLARE_SERIALIZE(GlobalGameManager)

public:
    // The class name.
    const char* GetName() const override;

protected:
    explicit GlobalGameManager(MemoryLabel label) : GameManager(label) {}
    ~GlobalGameManager() override = default;
};

// No fields of their own; defined here so that every manager's routine can
// call them for any visitor.
template <class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    (void)transfer;
}

template <class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    (void)transfer;
}
