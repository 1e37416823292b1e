#pragma once
// A behaviour outside the registry for the update benches: an update pass
// needs nothing but the object and its node, and each call only counts.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

#include <new>

class CountingBehaviour final : public Behaviour
{
public:
    static CountingBehaviour* Make()
    {
        void* memory = LabelledNew(sizeof(CountingBehaviour), kMemBaseObject, 16, "", 0);
        return new (memory) CountingBehaviour(kMemBaseObject);
    }

    void Update() override { ++calls; }
    void AddToManager() override {}
    void RemoveFromManager() override { node.Unlink(); }

    BehaviourListNode node{this};
    int calls = 0;

private:
    explicit CountingBehaviour(MemoryLabel label) : Behaviour(label) {}
};
