#pragma once
// CloudWebServicesManager: the global manager (table slot 20, class 301) that
// owns one service context per kind of cloud service and drives every
// started context once per frame from the player loop's fourth early hook
// (CloudServicesUpdate), which its constructor installs. Its stored form is
// only the "Base" part.
//
// Main thread only.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Web/CloudServices/CloudServiceContext.h"

#include <list>
#include <map>

namespace OrvanEngine::CloudWebService
{
class CloudWebServicesManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager, 301, "CloudWebServicesManager", false)
    ORVAN_DECLARE_SERIALIZE(CloudWebServicesManager)

public:
    // The existing context of the kind, or a new one (not started); null for
    // the kinds that have no service.
    CloudServiceContext* GetOrCreateContext(CloudServiceKind kind);
    // The per-frame hook.
    void UpdateContexts();

    // Called by the contexts.
    void AddActiveContext(CloudServiceContext* context);
    void RemoveActiveContext(CloudServiceContext* context);
    void ForgetContext(CloudServiceContext* context);

    std::size_t GetActiveContextCount() const { return activeContexts.size(); }

protected:
    explicit CloudWebServicesManager(MemoryLabel label);
    ~CloudWebServicesManager() override;

private:
    std::map<std::int32_t, CloudServiceContext*> contexts;
    std::list<CloudServiceContext*> activeContexts;
};

// Slot 20, or null.
CloudWebServicesManager* GetCloudWebServicesManager();
} // namespace OrvanEngine::CloudWebService

// Enters the manager's class into the class registration table.
void RegisterCloudServicesClasses();
