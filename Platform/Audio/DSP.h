#pragma once
// DSP units and their connections.
//
// A unit takes the sum of its inputs (each scaled by its connection's mix)
// and produces one block. Kinds: a custom unit runs its description's read
// callback (its output block arrives holding a copy of the input; bypassed
// units are not called and pass the input; inactive units give silence), a
// group head applies its group's volume and mute, and the system's root
// hands the mix to the output.
//
// Thread contract: any thread may call (the model lock is taken inside and
// never held while a callback runs). After release returns, the unit's read
// callback never runs again; released from inside a callback on the mixer
// thread, the unit is freed by the next System::update. A null out pointer
// gives 37.

#include "Platform/Audio/AudioKitTypes.h"

#include <atomic>
#include <vector>

namespace AudioKit
{
class DSPConnection
{
public:
    RESULT getInput(DSP** input);
    RESULT getOutput(DSP** output);
    RESULT setMix(float volume);
    RESULT getMix(float* volume);

private:
    friend class DSP;
    friend class System;
    friend class ChannelGroup;
    friend class Mixer;
    AUDIOKIT_ALLOCATED_BY_LIBRARY();
    DSP* m_Input = nullptr;
    DSP* m_Output = nullptr;
    std::atomic<float> m_Mix{1.0f};
};

class DSP
{
public:
    RESULT release();
    RESULT getSystemObject(System** system);

    RESULT addInput(DSP* target, DSPConnection** connection);
    RESULT disconnectFrom(DSP* target);
    RESULT disconnectAll(bool inputs, bool outputs);
    // Leaves the network, handing its inputs to its outputs.
    RESULT remove();
    RESULT getNumInputs(int* numinputs);
    RESULT getNumOutputs(int* numoutputs);
    RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);

    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT setBypass(bool bypass);
    RESULT getBypass(bool* bypass);
    RESULT reset();

    RESULT setParameter(int index, float value);
    RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    RESULT getNumParameters(int* numparams);
    RESULT getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min,
                            float* max);
    RESULT getInfo(char* name, unsigned* version, int* channels, int* configwidth, int* configheight);

    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

    // Blocks whose read callback answered an error since creation.
    unsigned getReadErrorCount() const { return m_ReadErrors.load(std::memory_order_relaxed); }

private:
    friend class System;
    friend class ChannelGroup;
    friend class Mixer;
    friend class VoiceTable;
    AUDIOKIT_ALLOCATED_BY_LIBRARY();

    enum class Kind
    {
        Custom,
        GroupHead,
        Root,
    };

    DSP(System* system, Kind kind);
    ~DSP();
    // Model lock held: leaves the network (inputs handed to the outputs) and
    // its group's chain.
    void RemoveLocked();

    System* m_System;
    Kind m_Kind;
    ChannelGroup* m_HeadOf = nullptr;     // for group heads
    ChannelGroup* m_InsertedIn = nullptr; // the group whose chain holds it
    DSP_DESCRIPTION m_Description = {};
    DSP_STATE m_State = {};
    std::vector<float> m_ParameterValues;
    // Read by callbacks on the mixer thread (relaxed: the pointer is all).
    std::atomic<void*> m_UserData{nullptr};
    // Guarded by the system's model lock.
    std::vector<DSPConnection*> m_Inputs;
    std::vector<DSPConnection*> m_Outputs;
    // Read by the mixer without the lock: paired release stores on the main
    // thread, acquire loads on the mixer thread.
    std::atomic<bool> m_Active{true};
    std::atomic<bool> m_Bypass{false};
    std::atomic<bool> m_Released{false};
    std::atomic<unsigned> m_ReadErrors{0};
    // The mixer's own: two blocks and the plan mark.
    float* m_InBuffer = nullptr;
    float* m_OutBuffer = nullptr;
    float* m_Result = nullptr;
    bool m_Created = false;
    // False while m_OutBuffer is the description's output buffer.
    bool m_OwnsOutBuffer = true;
    std::size_t m_BufferSamples = 0;
    unsigned m_PlanMark = 0;
    // The group whose channels are mixed into this unit's input (a group's
    // bottom unit); set by the mixer's plan under the lock.
    ChannelGroup* m_VoicesOf = nullptr;
};
} // namespace AudioKit
