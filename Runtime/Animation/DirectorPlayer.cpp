/*
 * Runs a playable graph through a director record that the player makes on Play and gives up on
 * Stop, on destruction or when a root is about to be destroyed. Giving it up only drops the
 * pointer: the module frees the record later, so an old record can outlive the call that replaced
 * it. In the processing stage the module hands the bound roots to ProcessDirectorPlayerFrames,
 * whose walk passes the record's frame to the nodes.
 */
#include "Runtime/Animation/DirectorPlayer.h"

#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>

namespace
{
struct ProcessWalk
{
    const PrepareFrameItem* item;
};

void ProcessNode(Playable& node, void* userData)
{
    const PrepareFrameItem& item = *static_cast<const ProcessWalk*>(userData)->item;
    node.ProcessFrame(item.outputIndex, item.record->frame, item.player, nullptr);
}
} // namespace

DirectorPlayer::DirectorPlayer(MemoryLabel label) : Behaviour(label)
{
}

DirectorPlayer::~DirectorPlayer() = default;

void DirectorPlayer::CleanupBeforeDestroy()
{
    // The module can be gone already at shutdown, hence the pointer form. Unregistering comes
    // while the record is still held.
    if (DirectorModule* module = GetDirectorModulePointer())
        module->UnregisterPlayer(this);
    if (m_Record != nullptr)
    {
        m_Record->Release();
        m_Record = nullptr;
    }
    Behaviour::CleanupBeforeDestroy();
}

void DirectorPlayer::AddProcessCallbacks(dynamic_array<ProcessCallbackEntry>& callbacks)
{
    callbacks.push_back(ProcessCallbackEntry{&ProcessDirectorPlayerFrames, 2});
}

void DirectorPlayer::OnGraphTopologyChanged(FrameInfo&, Playable*, std::int32_t)
{
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Record != nullptr)
        m_Record->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    return m_Record != nullptr ? m_Record->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* root, ScriptingObjectPtr userData)
{
    Stop();
    m_Record = NewPlayerRecord();
    // Time mode and stage are set before Start, because SetStage is ignored on a started record.
    // ApplyUpdateStage reads m_Record, so the record must be stored first.
    m_Record->SetTimeMode(GetTimeMode());
    ApplyUpdateStage();
    m_Record->Bind(root, this, -1, userData);
    m_Record->Start();
    GetDirectorModule().WatchPlayer(this);
}

void DirectorPlayer::Stop()
{
    if (m_Record == nullptr)
        return;
    m_Record->Release();
    m_Record = nullptr;
}

void DirectorPlayer::OnPlayablesDestroyed(const dynamic_array<Playable*>& doomed)
{
    if (m_Record == nullptr)
        return;
    for (const Playable* root : m_Record->roots)
        if (std::find(doomed.begin(), doomed.end(), root) != doomed.end())
        {
            // Stop gives up the record whose roots this loop is reading, so nothing may touch them
            // afterwards.
            Stop();
            return;
        }
}

void DirectorPlayer::ApplyUpdateStage()
{
    if (m_Record != nullptr)
        m_Record->SetStage(2);
}

void ProcessDirectorPlayerFrames(dynamic_array<PrepareFrameItem>& items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        ProcessWalk walk{&items[i]};
        PlayableVisitor visitor;
        visitor.callback = &ProcessNode;
        visitor.userData = &walk;
        visitor.visitZeroWeightPlaying = false;
        visitor.testScriptless = false;
        visitor.Visit(items[i].root, nullptr, 1.0f);
    }
}

void RegisterDirectorPlayerClass()
{
    RegisterEngineClassCallbacks(DirectorPlayer::kClassID, &ObjectClass<DirectorPlayer>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
