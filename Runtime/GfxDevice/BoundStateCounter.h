#pragma once
// The count a device keeps of changes to what it has bound: programs and
// their values, constant buffers, textures on units and the texture objects
// behind ids, render states, targets, and every reset or loss of the
// context's state. Only draws and transform changes leave it where it was.
// A pass set again over an unchanged count (and unchanged sheets) finds the
// device exactly as its last set left it.
//
// Read on the thread that drives the device.

#include <cstdint>

class GfxBoundStateCounter
{
public:
    // Null while the device keeps no count.
    const std::uint64_t* GetBoundStateGeneration() const { return m_BoundStateGeneration; }

protected:
    GfxBoundStateCounter() = default;
    ~GfxBoundStateCounter() = default;

    const std::uint64_t* m_BoundStateGeneration = nullptr;
};
