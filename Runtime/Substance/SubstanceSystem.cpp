#include "Runtime/Substance/SubstanceSystem.h"

#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/SubstanceLinkedData.h"
#include "Runtime/Substance/SubstanceRequests.h"

#include <algorithm>

namespace
{
// Acquire pairs with the release store in SetSubstanceSystem: the loading
// thread reads it while the main thread installs a test system.
std::atomic<SubstanceSystem*> s_System{nullptr};

bool IsPlayingWith(const ProceduralMaterial& material, ProceduralLoadingBehavior behavior)
{
    return IsPlaying() && material.GetSubstanceData().GetLoadingBehavior() == behavior;
}
} // namespace

SubstanceSystem::SubstanceSystem() : m_ProcessingQueue(kMemSubstance)
{
}

SubstanceSystem::~SubstanceSystem()
{
    for (const SubstanceCommand& command : m_ProcessingQueue)
        DestroySubstanceRequest(command.request);
}

void SubstanceSystem::Update(bool flag)
{
    (void)flag;
    m_PendingLoads.store(0);
}

void SubstanceSystem::WaitForAll(SubstanceProgress* progress)
{
    // No processing side yet: there are no pending links to count.
    while (IsProcessing())
    {
        if (CurrentThread::IsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            progress->done = std::min(progress->done, progress->total);
            if (progress->value != nullptr)
                *progress->value =
                    progress->total == 0.0f ? 1.0f : progress->done * progress->scale / progress->total;
        }
        if (IsProcessing())
            Thread::Sleep(0.001);
    }
}

void SubstanceSystem::ReloadAllTextures(bool unload, bool reload)
{
    ProceduralMaterial::RebuildAll(unload, reload);
}

void SubstanceSystem::PushToProcessingQueue(const SubstanceCommand& command)
{
    m_PendingCommands.fetch_add(1);
    m_ProcessingQueue.push_back(command);
}

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool requeue)
{
    ProceduralMaterialData& data = material.GetSubstanceData();
    if (data.HasFlag(kSubstanceBroken))
        return;
    material.CheckFrozen("QueueSubstance");
    const std::int32_t id = material.GetInstanceID();
    SubstanceLinkedData* linked = data.GetLinkedData();
    if (linked != nullptr && linked->m_EngineHandle != nullptr)
    {
        SubstanceCommandKind kind = SubstanceCommandKind::Compute;
        if (requeue)
        {
            for (const SubstanceCommand& command : m_ProcessingQueue)
            {
                if (command.kind == SubstanceCommandKind::TrimPackageMemory && command.request != nullptr &&
                    command.request->GetLinkedData() == linked)
                    return;
            }
            kind = SubstanceCommandKind::TrimPackageMemory;
        }
        else
        {
            for (const SubstanceCommand& command : m_ProcessingQueue)
            {
                if (command.kind == SubstanceCommandKind::Compute && command.request != nullptr &&
                    command.request->m_MaterialInstanceID == id)
                {
                    // One computation with the newest inputs serves both.
                    ProceduralMaterialData::CopyForRequest(*command.request, material);
                    material.DecrementPendingGenerations();
                    return;
                }
            }
        }
        ProceduralMaterialData* request = CreateSubstanceRequest(material);
        if (request == nullptr)
            return;
        PushToProcessingQueue(SubstanceCommand{kind, request, id});
        return;
    }
    if (IsPlaying() && (data.GetLoadingBehavior() == ProceduralLoadingBehavior::LoadNothing ||
                        data.GetLoadingBehavior() == ProceduralLoadingBehavior::LoadNothingCached))
        data.m_Flags |= kSubstanceGenerateAfterLink;
    if (QueueLink(material) && !IsPlayingWith(material, ProceduralLoadingBehavior::BakeAndDiscard))
        material.DecrementPendingGenerations();
}

bool SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetSubstanceData();
    if (data.HasFlag(kSubstanceBroken) || data.GetLinkedData() != nullptr)
        return false;
    const std::int32_t id = material.GetInstanceID();
    for (const SubstanceCommand& command : m_ProcessingQueue)
    {
        if (command.kind == SubstanceCommandKind::AddPendingLink && command.materialInstanceID == id)
            return true;
    }
    ProceduralMaterialData* request = CreateSubstanceRequest(material);
    if (request == nullptr)
        return false;
    PushToProcessingQueue(SubstanceCommand{SubstanceCommandKind::AddPendingLink, request, id});
    m_LinkRequests.fetch_add(1);
    return false;
}

void SubstanceSystem::AddAnimatedMaterial(ProceduralMaterial& material)
{
    if (!material.GetSubstanceData().HasFlag(kSubstanceAnimated))
        return;
    const std::int32_t id = material.GetInstanceID();
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), id) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(id);
}

void SubstanceSystem::RemoveAnimatedMaterial(std::int32_t instanceID)
{
    auto found = std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), instanceID);
    if (found != m_AnimatedMaterials.end())
        m_AnimatedMaterials.erase(found);
}

void SubstanceSystem::UnregisterHandleMaterial(void* engineHandle, std::int32_t instanceID)
{
    // No handle exists before the linker runs.
    (void)engineHandle;
    (void)instanceID;
}

SubstanceSystem* GetSubstanceSystem()
{
    return s_System.load(std::memory_order_acquire);
}

void SetSubstanceSystem(SubstanceSystem* system)
{
    s_System.store(system, std::memory_order_release);
}
