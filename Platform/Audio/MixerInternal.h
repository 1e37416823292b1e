#pragma once
// The mixer: renders one block of the DSP network per call, on whichever
// thread the output calls it from (the mixer thread).
//
// At the start of a block it takes the system's model lock for a few
// instructions: it rebuilds its render plan when the network changed and
// marks the block as running; DSP callbacks run without the lock. The plan
// is a post-order walk from the root, each unit once. Its arrays are
// reserved by the main thread (EnsureCapacity), so a steady mixer does not
// allocate, log or wait.

#include "Platform/Audio/AudioOutput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioKit
{
class System;
class DSP;
class DSPConnection;
class VoiceTable;

// True on the thread that is rendering a block right now.
bool IsInMixerBlock();

void* LibraryAlloc(std::size_t size, unsigned type);
void LibraryFree(void* block, unsigned type);

class Mixer final : public Renderer
{
public:
    Mixer(System* system, unsigned frames, int channels);

    void RenderBlock(float* out) override;
    // Model lock held, no block in progress.
    void EnsureCapacity(std::size_t units, std::size_t connections);
    std::size_t UnitCapacity() const { return m_Plan.capacity(); }
    std::size_t ConnectionCapacity() const { return m_PlanInputs.capacity(); }

private:
    struct Node
    {
        DSP* unit;
        std::size_t firstInput;
        std::size_t inputCount;
    };

    void Rebuild(DSP* root);
    void Visit(DSP* unit);
    void Process(const Node& node);
    static float GroupGain(const DSP* head);

    System* m_System;
    unsigned m_Frames;
    int m_Channels;
    std::size_t m_Samples;
    std::vector<Node> m_Plan;
    std::vector<DSPConnection*> m_PlanInputs;
    unsigned m_PlanVersion = 0;
    unsigned m_Mark = 0;
    DSP* m_Root = nullptr;
    // The root's only input when that is a group head, and its connection.
    DSP* m_DirectHead = nullptr;
    DSPConnection* m_DirectConnection = nullptr;
    VoiceTable* m_Voices = nullptr;
    std::uint64_t m_BlockClock = 0;
    // The block being rendered (RenderBlock's out), while it renders.
    float* m_Out = nullptr;
    int m_Rate = 48000;
};
} // namespace AudioKit
