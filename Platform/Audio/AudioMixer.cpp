#include "Platform/Audio/MixerInternal.h"

#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Platform/Audio/VoiceInternal.h"

#include <cstring>

namespace AudioKit
{
namespace
{
thread_local bool t_InMixerBlock = false;
}

bool IsInMixerBlock()
{
    return t_InMixerBlock;
}

Mixer::Mixer(System* system, unsigned frames, int channels)
    : m_System(system), m_Frames(frames), m_Channels(channels),
      m_Samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels))
{
}

void Mixer::EnsureCapacity(std::size_t units, std::size_t connections)
{
    if (m_Plan.capacity() < units)
        m_Plan.reserve(units * 2);
    if (m_PlanInputs.capacity() < connections)
        m_PlanInputs.reserve(connections * 2);
}

void Mixer::Visit(DSP* unit)
{
    if (unit->m_PlanMark == m_Mark)
        return;
    unit->m_PlanMark = m_Mark;
    for (DSPConnection* connection : unit->m_Inputs)
        Visit(connection->m_Input);
    Node node{unit, m_PlanInputs.size(), unit->m_Inputs.size()};
    m_PlanInputs.insert(m_PlanInputs.end(), unit->m_Inputs.begin(), unit->m_Inputs.end());
    m_Plan.push_back(node);
}

void Mixer::Rebuild(DSP* root)
{
    m_Plan.clear();
    m_PlanInputs.clear();
    m_Root = root;
    // The mark lives in the system, so units that outlive a mixer (across
    // close and init) never carry a mark the new mixer would take as seen.
    m_Mark = ++m_System->m_PlanMark;
    if (m_Mark == 0)
        m_Mark = ++m_System->m_PlanMark;
    for (ChannelGroup* group : m_System->m_Groups)
    {
        group->m_Head->m_VoicesOf = nullptr;
        for (DSP* unit : group->m_Inserted)
            unit->m_VoicesOf = nullptr;
    }
    for (ChannelGroup* group : m_System->m_Groups)
        group->Bottom()->m_VoicesOf = group;
    if (root != nullptr)
        Visit(root);
    m_DirectHead = nullptr;
    m_DirectConnection = nullptr;
    if (root != nullptr && root->m_Inputs.size() == 1 && root->m_Inputs[0]->m_Input->m_Kind == DSP::Kind::GroupHead)
    {
        m_DirectConnection = root->m_Inputs[0];
        m_DirectHead = m_DirectConnection->m_Input;
    }
}

float Mixer::GroupGain(const DSP* head)
{
    const ChannelGroup* group = head->m_HeadOf;
    return group == nullptr || group->m_Mute.load(std::memory_order_relaxed)
               ? 0.0f
               : group->m_Volume.load(std::memory_order_relaxed);
}

void Mixer::Process(const Node& node)
{
    DSP* unit = node.unit;
    if (unit->m_InBuffer == nullptr || unit->m_BufferSamples < m_Samples)
    {
        unit->m_Result = nullptr;
        return;
    }
    // The root sums straight into the output's block: nothing reads it but
    // RenderBlock, and that saves a copy per block.
    float* in = unit == m_Root && m_Out != nullptr ? m_Out : unit->m_InBuffer;
    // So does a unit-gain group head that is all the root hears: its sum is
    // the block itself (what the root's plain copy of it would make).
    float headGain = 0.0f;
    bool headGainRead = false;
    if (unit == m_DirectHead && m_Out != nullptr && m_DirectConnection->m_Mix.load(std::memory_order_relaxed) == 1.0f)
    {
        headGain = GroupGain(unit);
        headGainRead = true;
        if (headGain == 1.0f)
            in = m_Out;
    }
    // The first input is written over the buffer (0 + x, the same bits as
    // clearing and adding), so the buffer is not cleared first.
    bool written = false;
    for (std::size_t i = 0; i < node.inputCount; ++i)
    {
        DSPConnection* connection = m_PlanInputs[node.firstInput + i];
        const float* source = connection->m_Input->m_Result;
        if (source == nullptr)
            continue;
        const float mix = connection->m_Mix.load(std::memory_order_relaxed);
        const DSP* from = connection->m_Input;
        // The direct head above summed into this very block.
        if (!written && source == in)
        {
            written = true;
            continue;
        }
        // A group head that passed its summed buffer on holds no negative
        // zero (sums that start from +0 never make one), so 0 + x * 1 is x
        // itself: the root of a single group takes its block by a plain copy.
        if (!written && node.inputCount == 1 && in == m_Out && mix == 1.0f &&
            from->m_Kind == DSP::Kind::GroupHead && source == from->m_InBuffer)
        {
            std::memcpy(in, source, m_Samples * sizeof(float));
            written = true;
            continue;
        }
        if (written)
            for (std::size_t s = 0; s < m_Samples; ++s)
                in[s] += source[s] * mix;
        else
            for (std::size_t s = 0; s < m_Samples; ++s)
                in[s] = 0.0f + source[s] * mix;
        written = true;
    }
    // Voices write over a block no input wrote, so it is not cleared first.
    const bool voices = unit->m_VoicesOf != nullptr && m_Voices != nullptr && m_Channels == 2;
    if (!written && !voices)
        std::memset(in, 0, m_Samples * sizeof(float));
    if (voices)
        m_Voices->MixGroup(unit->m_VoicesOf, in, m_Frames, m_BlockClock, m_Rate, !written);

    float* out = unit->m_OutBuffer;
    switch (unit->m_Kind)
    {
    case DSP::Kind::Root:
        unit->m_Result = in;
        return;
    case DSP::Kind::GroupHead:
    {
        const float gain = headGainRead ? headGain : GroupGain(unit);
        // Unit gain leaves every sample as it is.
        if (gain == 1.0f)
        {
            unit->m_Result = in;
            return;
        }
        for (std::size_t s = 0; s < m_Samples; ++s)
            out[s] = in[s] * gain;
        unit->m_Result = out;
        return;
    }
    case DSP::Kind::Custom:
        break;
    }

    // Acquire pairs with the release stores of release/setActive/setBypass.
    if (unit->m_Released.load(std::memory_order_acquire) || !unit->m_Active.load(std::memory_order_acquire))
    {
        std::memset(out, 0, m_Samples * sizeof(float));
        unit->m_Result = out;
        return;
    }
    if (unit->m_Bypass.load(std::memory_order_acquire) || unit->m_Description.read == nullptr)
    {
        unit->m_Result = in;
        return;
    }
    std::memcpy(out, in, m_Samples * sizeof(float));
    const RESULT result = unit->m_Description.read(&unit->m_State, in, out, m_Frames, m_Channels, m_Channels);
    if (result != OK)
        unit->m_ReadErrors.fetch_add(1, std::memory_order_relaxed);
    unit->m_Result = out;
}

void Mixer::RenderBlock(float* out)
{
    t_InMixerBlock = true;
    {
        std::lock_guard<std::mutex> guard(m_System->m_Lock);
        const unsigned version = m_System->m_GraphVersion.load(std::memory_order_acquire);
        if (version != m_PlanVersion || m_Root != m_System->m_Root)
        {
            Rebuild(m_System->m_Root);
            m_PlanVersion = version;
        }
        ++m_System->m_BlockSerial;
        m_Voices = m_System->m_Voices.get();
        m_Rate = m_System->m_SampleRate;
        if (m_Voices != nullptr)
            m_Voices->PublishLocked();
    }
    m_BlockClock = m_System->m_DSPClock.load(std::memory_order_acquire);

    m_Out = out;
    for (const Node& node : m_Plan)
        Process(node);
    m_Out = nullptr;
    const float* mix = m_Root != nullptr ? m_Root->m_Result : nullptr;
    if (mix == nullptr)
        std::memset(out, 0, m_Samples * sizeof(float));
    else if (mix != out)
        std::memcpy(out, mix, m_Samples * sizeof(float));
    // Readers of the clock (any thread) see whole blocks.
    m_System->m_DSPClock.fetch_add(m_Frames, std::memory_order_release);

    {
        std::lock_guard<std::mutex> guard(m_System->m_Lock);
        if (m_Voices != nullptr)
            m_Voices->ReportLocked();
        ++m_System->m_BlockSerial;
    }
    m_System->m_BlockEnded.notify_all();
    t_InMixerBlock = false;
}
} // namespace AudioKit
