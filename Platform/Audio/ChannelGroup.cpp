/*
 * Edits the tree of groups and holds the values set on a group. Sound runs from the heads of the
 * child groups into Bottom(), through the inserted units and into m_Head, which feeds the parent's
 * Bottom(). The lists (m_Parent, m_Children, m_Inserted) and the connections between units
 * describe the same tree, so both change together under the system's m_Lock. Volume, pitch and
 * mute bypass that lock as relaxed atomics, so setting them never waits for it.
 */
#include "Platform/Audio/ChannelGroup.h"

#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/DSP.h"
#include "Platform/Audio/VoiceInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AudioKit
{
ChannelGroup::ChannelGroup(System* system, const char* name) : m_System(system), m_Name(name) {}
ChannelGroup::~ChannelGroup() = default;

DSP* ChannelGroup::Bottom() const
{
    // m_Inserted runs from the bottom up: addDSP(A) and then addDSP(B) gives children, A, B, head,
    // so the front element is the one the children feed.
    return m_Inserted.empty() ? m_Head : m_Inserted.front();
}

RESULT ChannelGroup::release()
{
    System* system = m_System;
    {
        std::unique_lock<std::mutex> lock(system->m_Lock);
        if (this == system->m_Master)
            return ERR_INVALID_HANDLE;
        // The head may be in the block being rendered.
        if (IsInMixerBlock())
            return ERR_UNSUPPORTED;
        // Children move to the master group, so nothing below goes silent.
        ChannelGroup* master = system->m_Master;
        std::vector<ChannelGroup*> children = m_Children;
        for (ChannelGroup* child : children)
        {
            // Cuts just the child's output side; what feeds the child stays connected, so its
            // whole subtree moves as one.
            system->DisconnectLocked(child->m_Head, false, true);
            child->m_Parent = master;
            if (master != nullptr)
            {
                master->m_Children.push_back(child);
                // Joins at the master's Bottom(), not its head, so the moved child also passes
                // through the units inserted in the master group.
                system->ConnectLocked(master->Bottom(), child->m_Head, nullptr);
            }
        }
        m_Children.clear();
        system->DestroyGroupLocked(this);
        system->m_Groups.erase(std::remove(system->m_Groups.begin(), system->m_Groups.end(), this),
                               system->m_Groups.end());
        // A block that began before the disconnects may still read the head, so its memory has to
        // outlive that block. A caller inside a block would wait here for itself, which is why
        // such calls are turned away above.
        system->WaitForBlockEnd(lock);
    }
    system->FreeUnit(m_Head);
    // The group's pointer is dead from here on, and so is the head that getDSPHead handed out.
    LibraryDelete(this, MEMORY_NORMAL);
    return OK;
}

RESULT ChannelGroup::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_System;
    return OK;
}

// Moves a group with all that feeds it below this one. The group may already have a parent, this
// group included; it then leaves the old place first and goes to the end of the list, so it is
// never listed twice.
RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this)
        return ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> lock(m_System->m_Lock);
    if (const RESULT fault = m_System->TakeFault(FaultPoint::AddGroup); fault != OK)
        return fault;
    // Runs before the tree is checked: it is handed the lock object and works between blocks, so
    // the checks below must see the tree as it stands afterwards.
    m_System->ReservePlanLocked(lock, 1);
    if (group == m_System->m_Master)
        return ERR_INVALID_PARAM;
    // Refuses a loop. If A is the parent of B, B.addGroup(A) starts at B's parent, finds A and
    // fails; linking them would make each feed the other.
    for (ChannelGroup* ancestor = m_Parent; ancestor != nullptr; ancestor = ancestor->m_Parent)
        if (ancestor == group)
            return ERR_INVALID_PARAM;
    if (ChannelGroup* parent = group->m_Parent)
        parent->m_Children.erase(std::remove(parent->m_Children.begin(), parent->m_Children.end(), group),
                                 parent->m_Children.end());
    m_System->DisconnectLocked(group->m_Head, false, true);
    group->m_Parent = this;
    m_Children.push_back(group);
    return m_System->ConnectLocked(Bottom(), group->m_Head, nullptr);
}

RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    if (numgroups == nullptr)
        return ERR_INVALID_PARAM;
    // Counts direct children; groups further down are not included.
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    *numgroups = static_cast<int>(m_Children.size());
    return OK;
}

RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    if (index < 0 || index >= static_cast<int>(m_Children.size()))
    {
        *group = nullptr;
        return ERR_INVALID_PARAM;
    }
    *group = m_Children[index];
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    *group = m_Parent;
    return OK;
}

RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    if (numchannels == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    *numchannels = 0;
    // There may be no voice table, and then the count stays 0. Channels of child groups are not
    // counted.
    if (VoiceTable* voices = m_System->m_Voices.get())
        for (int slot = 0; slot < voices->Count(); ++slot)
            if (voices->At(slot).active && voices->At(slot).control.group == this)
                ++*numchannels;
    return OK;
}

RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    if (channel == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_System->m_Lock);
    *channel = nullptr;
    // The index is lowered only at slots that match, since && stops earlier for the others. With
    // index 1 the first match leaves 0 and the second is returned. An index is good for the moment
    // only: when a lower voice ends, the later ones move down.
    if (VoiceTable* voices = m_System->m_Voices.get())
        for (int slot = 0; slot < voices->Count(); ++slot)
            if (voices->At(slot).active && voices->At(slot).control.group == this && index-- == 0)
            {
                *channel = voices->HandleOf(slot);
                return OK;
            }
    return ERR_INVALID_PARAM;
}

RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (dsp == nullptr || dsp->m_Kind != DSP::Kind::Custom || dsp->m_System != m_System)
        return ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> lock(m_System->m_Lock);
    if (const RESULT fault = m_System->TakeFault(FaultPoint::AddDSP); fault != OK)
        return fault;
    m_System->ReservePlanLocked(lock, 1);
    if (dsp->m_Released.load(std::memory_order_relaxed))
        return ERR_INVALID_HANDLE;
    // Has to come before the head's inputs are read. If the unit still fed this head, the loop
    // below would turn its own output connection back into it.
    if (dsp->m_InsertedIn != nullptr || !dsp->m_Outputs.empty())
        dsp->RemoveLocked();
    // Directly below the head: whatever fed the head now feeds the unit.
    for (DSPConnection* input : m_Head->m_Inputs)
    {
        input->m_Output = dsp;
        dsp->m_Inputs.push_back(input);
    }
    // The connections now belong to the unit's input list, so the head must forget them before the
    // unit becomes its input. The head is then fed by this unit alone.
    m_Head->m_Inputs.clear();
    dsp->m_InsertedIn = this;
    m_Inserted.push_back(dsp);
    // The connection handed back is the one from the unit to the head, not those from the children
    // to the unit.
    return m_System->ConnectLocked(m_Head, dsp, connection);
}

RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = m_Head;
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    // Tested first because std::max(NaN, 0.0f) would return the NaN.
    if (std::isnan(volume))
        return ERR_INVALID_PARAM;
    // Negative volumes become 0 and still answer OK; there is no upper limit, so 2.0 is stored as
    // it is.
    m_Volume.store(std::max(volume, 0.0f), std::memory_order_relaxed);
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = m_Volume.load(std::memory_order_relaxed);
    return OK;
}

RESULT ChannelGroup::setPitch(float pitch)
{
    // Written as a negated comparison so that NaN fails too. Unlike the volume, a negative pitch
    // is refused and the old value stays.
    if (!(pitch >= 0.0f))
        return ERR_INVALID_PARAM;
    m_Pitch.store(pitch, std::memory_order_relaxed);
    return OK;
}

RESULT ChannelGroup::getPitch(float* pitch)
{
    if (pitch == nullptr)
        return ERR_INVALID_PARAM;
    *pitch = m_Pitch.load(std::memory_order_relaxed);
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    m_Mute.store(mute, std::memory_order_relaxed);
    return OK;
}

RESULT ChannelGroup::getMute(bool* mute)
{
    if (mute == nullptr)
        return ERR_INVALID_PARAM;
    *mute = m_Mute.load(std::memory_order_relaxed);
    return OK;
}

RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return ERR_INVALID_PARAM;
    // Leaves room for the terminator. "Music" with namelen 4 copies min(5, 3) = 3 characters and
    // gives "Mus"; a shortened name still answers OK.
    const std::size_t count = std::min(m_Name.size(), static_cast<std::size_t>(namelen - 1));
    std::memcpy(name, m_Name.data(), count);
    name[count] = '\0';
    return OK;
}

RESULT ChannelGroup::setUserData(void* userdata)
{
    m_UserData = userdata;
    return OK;
}

RESULT ChannelGroup::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = m_UserData;
    return OK;
}
} // namespace AudioKit
