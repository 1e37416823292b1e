#include "Runtime/Web/CloudServices/CloudWebServicesManager.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>

namespace OrvanEngine::CloudWebService
{
namespace
{
void UpdateCloudServices()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->UpdateContexts();
}
} // namespace

CloudWebServicesManager::CloudWebServicesManager(MemoryLabel label) : GlobalGameManager(label)
{
    GetPlayerLoopHooks().CloudServicesUpdate = &UpdateCloudServices;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // Each context is stopped and let go of; one still referenced elsewhere
    // lives on without a manager.
    const std::map<std::int32_t, CloudServiceContext*> owned = std::move(contexts);
    contexts.clear();
    activeContexts.clear();
    for (const auto& [kind, context] : owned)
    {
        (void)kind;
        context->Stop();
        context->DetachManager();
        context->Release();
    }
}

template <class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(CloudWebServicesManager)

CloudServiceContext* CloudWebServicesManager::GetOrCreateContext(CloudServiceKind kind)
{
    const auto found = contexts.find(std::int32_t(kind));
    if (found != contexts.end())
        return found->second;
    const char* serviceName = GetCloudServiceName(kind);
    if (serviceName == nullptr)
        return nullptr;
    CloudServiceContext* context = new CloudServiceContext(this, kind, serviceName);
    contexts[std::int32_t(kind)] = context;
    return context;
}

void CloudWebServicesManager::AddActiveContext(CloudServiceContext* context)
{
    RemoveActiveContext(context);
    activeContexts.push_front(context);
}

void CloudWebServicesManager::RemoveActiveContext(CloudServiceContext* context)
{
    activeContexts.remove(context);
}

void CloudWebServicesManager::ForgetContext(CloudServiceContext* context)
{
    RemoveActiveContext(context);
    for (auto entry = contexts.begin(); entry != contexts.end(); ++entry)
    {
        if (entry->second == context)
        {
            contexts.erase(entry);
            return;
        }
    }
}

void CloudWebServicesManager::UpdateContexts()
{
    for (auto entry = activeContexts.begin(); entry != activeContexts.end();)
    {
        CloudServiceContext* context = *entry;
        if (!context->IsStarted() || context->GetKind() == CloudServiceKind::EditorAnalytics)
        {
            entry = activeContexts.erase(entry);
            continue;
        }
        ++entry;
        context->Update();
    }
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return dynamic_cast<CloudWebServicesManager*>(GetGlobalManager(ManagerContext::kCloudWebServicesManager));
}
} // namespace OrvanEngine::CloudWebService

void RegisterCloudServicesClasses()
{
    using OrvanEngine::CloudWebService::CloudWebServicesManager;
    RegisterEngineClassCallbacks(CloudWebServicesManager::kClassID, &ObjectClass<CloudWebServicesManager>::RegisterRTTI,
                                 nullptr, nullptr, nullptr);
}
