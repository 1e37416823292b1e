/*
 * Edits the network of DSP units and their settings from the caller's thread while the mixer
 * thread renders. Connections change under the system's model lock, and the mixer takes them up
 * when it rebuilds its plan; mix, active, bypass and released are atomics. A connection stands in
 * two lists, the consumer's m_Inputs and the producer's m_Outputs, and both must change together.
 * Releasing a unit has a fixed order: mark it, bridge its neighbours, drop it from the system's
 * lists, then wait out the running block.
 */
#include "Platform/Audio/DSP.h"

#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/VoiceInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace AudioKit
{
RESULT DSPConnection::getInput(DSP** input)
{
    if (input == nullptr)
        return ERR_INVALID_PARAM;
    *input = m_Input;
    return OK;
}

RESULT DSPConnection::getOutput(DSP** output)
{
    if (output == nullptr)
        return ERR_INVALID_PARAM;
    *output = m_Output;
    return OK;
}

RESULT DSPConnection::setMix(float volume)
{
    // Written as a negated test so that NaN is refused along with negative volumes; there is no
    // upper limit.
    if (!(volume >= 0.0f))
        return ERR_INVALID_PARAM;
    m_Mix.store(volume, std::memory_order_relaxed);
    return OK;
}

RESULT DSPConnection::getMix(float* volume)
{
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = m_Mix.load(std::memory_order_relaxed);
    return OK;
}

DSP::DSP(System* system, Kind kind) : m_System(system), m_Kind(kind) {}
DSP::~DSP() = default;

void DSP::RemoveLocked()
{
    // Reconnect every input to every output, keeping the output side's mix.
    for (DSPConnection* outputConnection : m_Outputs)
        for (DSPConnection* inputConnection : m_Inputs)
        {
            // Two inputs and three outputs give six bridges; a unit with no outputs gives none,
            // and its inputs are simply cut loose.
            DSPConnection* bridge = nullptr;
            if (m_System->ConnectLocked(outputConnection->m_Output, inputConnection->m_Input, &bridge) == OK)
                bridge->m_Mix.store(outputConnection->m_Mix.load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
    // This has to follow the bridging, which reads the two lists that the disconnect takes apart.
    m_System->DisconnectLocked(this, true, true);
    if (m_InsertedIn != nullptr)
    {
        std::vector<DSP*>& chain = m_InsertedIn->m_Inserted;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
        m_InsertedIn = nullptr;
    }
}

// Ends a custom unit; group heads and the root are refused. After OK the caller must not use the
// pointer again, whether the unit was freed here or queued for update.
RESULT DSP::release()
{
    if (m_Kind != Kind::Custom)
        return ERR_INVALID_HANDLE;
    System* system = m_System;
    {
        std::unique_lock<std::mutex> lock(system->m_Lock);
        if (m_Released.load(std::memory_order_relaxed))
            return ERR_INVALID_HANDLE;
        // Release pairs with the mixer's acquire load: a block that starts
        // after this never calls the unit.
        m_Released.store(true, std::memory_order_release);
        RemoveLocked();
        system->m_Units.erase(std::remove(system->m_Units.begin(), system->m_Units.end(), this),
                              system->m_Units.end());
        // Channels playing the unit end (and are told in update).
        if (system->m_Voices != nullptr)
            system->m_Voices->ForgetGeneratorLocked(this);
        // The mixer thread cannot wait for the end of its own block without hanging, so a release
        // from a callback leaves here.
        if (IsInMixerBlock())
        {
            // Called from a callback: the block in progress may still name
            // the unit, so update frees it. Capacity was reserved at creation.
            system->m_Deferred.push_back(this);
            return OK;
        }
        // The wait comes after the unit has left the network, so the one block that can still name
        // it is the block in progress.
        system->WaitForBlockEnd(lock);
    }
    system->FinishRelease(this);
    return OK;
}

RESULT DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_System;
    return OK;
}

// Makes target feed this unit. Both must belong to the same system, as one lock and one plan cover
// the whole network.
RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (target == nullptr || target == this || target->m_System != m_System)
        return ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> lock(m_System->m_Lock);
    if (m_Released.load(std::memory_order_relaxed) || target->m_Released.load(std::memory_order_relaxed))
        return ERR_INVALID_HANDLE;
    // Room in the mixer's plan is reserved here, ahead of the connection, so that the rebuild at
    // the next block need not allocate on the mixer thread.
    m_System->ReservePlanLocked(lock, 1);
    // Refuse a loop: this unit must not already feed the target.
    std::vector<DSP*> pending{target};
    // Walks upstream from the target. If A already feeds B, then A.addInput(B) starts at B,
    // reaches A through B's inputs and answers 13. Units already seen are not remembered, so a
    // shared one is walked once per path, and the walk relies on the existing network having no
    // loop.
    while (!pending.empty())
    {
        DSP* unit = pending.back();
        pending.pop_back();
        if (unit == this)
            return 13;
        for (DSPConnection* input : unit->m_Inputs)
            pending.push_back(input->m_Input);
    }
    return m_System->ConnectLocked(this, target, connection);
}

// Cuts at most one connection per call, the first whose input is target; ERR_INVALID_PARAM also
// means that target was not an input.
RESULT DSP::disconnectFrom(DSP* target)
{
    if (target == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    for (DSPConnection* connection : m_Inputs)
    {
        if (connection->m_Input != target)
            continue;
        // The erase invalidates the iterators of the loop, so this branch has to return and not go
        // on searching.
        m_Inputs.erase(std::find(m_Inputs.begin(), m_Inputs.end(), connection));
        std::vector<DSPConnection*>& outputs = target->m_Outputs;
        outputs.erase(std::remove(outputs.begin(), outputs.end(), connection), outputs.end());
        m_System->RetireLocked(connection);
        m_System->MarkGraphChanged();
        return OK;
    }
    return ERR_INVALID_PARAM;
}

RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    m_System->DisconnectLocked(this, inputs, outputs);
    return OK;
}

// Bridges the unit out but leaves m_Released unset, so it can be connected again with addInput.
RESULT DSP::remove()
{
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    if (m_Kind != Kind::Custom)
        return ERR_INVALID_PARAM;
    RemoveLocked();
    return OK;
}

RESULT DSP::getNumInputs(int* numinputs)
{
    if (numinputs == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    *numinputs = static_cast<int>(m_Inputs.size());
    return OK;
}

RESULT DSP::getNumOutputs(int* numoutputs)
{
    if (numoutputs == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    *numoutputs = static_cast<int>(m_Outputs.size());
    return OK;
}

// An index holds until the inputs next change. A bad one sets input to null, if given, and leaves
// inputconnection as it was.
RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    if (index < 0 || index >= static_cast<int>(m_Inputs.size()))
    {
        if (input != nullptr)
            *input = nullptr;
        return ERR_INVALID_PARAM;
    }
    if (input != nullptr)
        *input = m_Inputs[index]->m_Input;
    if (inputconnection != nullptr)
        *inputconnection = m_Inputs[index];
    return OK;
}

RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    if (index < 0 || index >= static_cast<int>(m_Outputs.size()))
    {
        if (output != nullptr)
            *output = nullptr;
        return ERR_INVALID_PARAM;
    }
    if (output != nullptr)
        *output = m_Outputs[index]->m_Output;
    if (outputconnection != nullptr)
        *outputconnection = m_Outputs[index];
    return OK;
}

RESULT DSP::setActive(bool active)
{
    m_Active.store(active, std::memory_order_release);
    return OK;
}

RESULT DSP::getActive(bool* active)
{
    if (active == nullptr)
        return ERR_INVALID_PARAM;
    *active = m_Active.load(std::memory_order_acquire);
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    m_Bypass.store(bypass, std::memory_order_release);
    return OK;
}

RESULT DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return ERR_INVALID_PARAM;
    *bypass = m_Bypass.load(std::memory_order_acquire);
    return OK;
}

RESULT DSP::reset()
{
    if (m_Description.reset != nullptr)
        return m_Description.reset(&m_State);
    return OK;
}

RESULT DSP::setParameter(int index, float value)
{
    // The index is checked against m_ParameterValues but then used on paramdesc, so the two must
    // have the same length.
    if (index < 0 || index >= static_cast<int>(m_ParameterValues.size()))
        return ERR_INVALID_PARAM;
    const DSP_PARAMETERDESC& description = m_Description.paramdesc[index];
    // Values outside the range are refused, not clamped: with limits 0 and 1, a 1.5 leaves the
    // stored value alone.
    if (value < description.min || value > description.max)
        return ERR_INVALID_PARAM;
    m_ParameterValues[index] = value;
    if (m_Description.setparameter != nullptr)
        return m_Description.setparameter(&m_State, index, value);
    return OK;
}

RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    if (index < 0 || index >= static_cast<int>(m_ParameterValues.size()))
        return ERR_INVALID_PARAM;
    // The stored value is the starting point; a getparameter callback may replace both it and the
    // text, and if it fails the caller's buffers stay untouched.
    float current = m_ParameterValues[index];
    char text[32] = {};
    if (m_Description.getparameter != nullptr)
    {
        const RESULT result = m_Description.getparameter(&m_State, index, &current, text);
        if (result != OK)
            return result;
    }
    else
    {
        std::snprintf(text, sizeof(text), "%.2f", current);
    }
    if (value != nullptr)
        *value = current;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        // strncpy adds no terminator when the text fills the count, so the last byte is set by
        // hand. With valuestrlen 4, the text 12.50 is cut to its first three characters and a zero
        // byte.
        std::strncpy(valuestr, text, static_cast<std::size_t>(valuestrlen) - 1);
        valuestr[valuestrlen - 1] = '\0';
    }
    return OK;
}

RESULT DSP::getNumParameters(int* numparams)
{
    if (numparams == nullptr)
        return ERR_INVALID_PARAM;
    *numparams = static_cast<int>(m_ParameterValues.size());
    return OK;
}

RESULT DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min,
                             float* max)
{
    if (index < 0 || index >= static_cast<int>(m_ParameterValues.size()))
        return ERR_INVALID_PARAM;
    const DSP_PARAMETERDESC& parameter = m_Description.paramdesc[index];
    if (name != nullptr)
    {
        // The whole fixed-size field is copied, so the caller's buffer must hold at least
        // sizeof(parameter.name) bytes.
        std::memcpy(name, parameter.name, sizeof(parameter.name));
        name[sizeof(parameter.name) - 1] = '\0';
    }
    if (label != nullptr)
    {
        std::memcpy(label, parameter.label, sizeof(parameter.label));
        label[sizeof(parameter.label) - 1] = '\0';
    }
    if (description != nullptr && descriptionlen > 0)
    {
        std::strncpy(description, parameter.description != nullptr ? parameter.description : "",
                     static_cast<std::size_t>(descriptionlen) - 1);
        description[descriptionlen - 1] = '\0';
    }
    if (min != nullptr)
        *min = parameter.min;
    if (max != nullptr)
        *max = parameter.max;
    return OK;
}

RESULT DSP::getInfo(char* name, unsigned* version, int* channels, int* configwidth, int* configheight)
{
    if (name != nullptr)
    {
        // As with parameter names, the buffer must have room for the whole name field of the
        // description.
        std::memcpy(name, m_Description.name, sizeof(m_Description.name));
        name[sizeof(m_Description.name) - 1] = '\0';
    }
    if (version != nullptr)
        *version = m_Description.version;
    if (channels != nullptr)
        *channels = m_Description.channels;
    if (configwidth != nullptr)
        *configwidth = m_Description.configwidth;
    if (configheight != nullptr)
        *configheight = m_Description.configheight;
    return OK;
}

RESULT DSP::setUserData(void* userdata)
{
    m_UserData.store(userdata, std::memory_order_relaxed);
    return OK;
}

RESULT DSP::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = m_UserData.load(std::memory_order_relaxed);
    return OK;
}
} // namespace AudioKit
