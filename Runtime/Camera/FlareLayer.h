#pragma once
// FlareLayer (class id 124): the behaviour that makes its game object's
// camera draw lens flares. While it is enabled and its game object active,
// the lens flare manager keeps a brightness per flare for that camera; it
// has no fields of its own. A game object without a camera registers
// nothing.
//
// Main thread only. Created and destroyed through the class registry.

#include "Runtime/Objects/Behaviour.h"

class FlareLayer : public Behaviour
{
    ORVAN_OBJECT_CLASS(FlareLayer, Behaviour, 124, "FlareLayer", false)

public:
    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    explicit FlareLayer(MemoryLabel label) : Behaviour(label) {}
    ~FlareLayer() override = default;
};

void RegisterFlareLayerClass();
