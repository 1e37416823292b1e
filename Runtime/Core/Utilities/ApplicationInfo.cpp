/*
 * Builds, hands out and destroys the application record. A static initialiser registers Create and
 * Destroy with the init/cleanup table and passes the holder as their user data. GetApplicationInfo
 * answers null until Create has filled the holder, and again after Destroy.
 */
#include "Runtime/Core/Utilities/ApplicationInfo.h"

#include <cstring>
#include <new>

void ApplicationInfo::Create(void* holder)
{
    ApplicationInfoHolder* owner = static_cast<ApplicationInfoHolder*>(holder);
    if (owner->m_Object != nullptr)
        return;
    void* memory = owner->AllocateObject(sizeof(ApplicationInfo));
    // A failed allocation leaves the holder empty, so a later Create tries again.
    if (memory == nullptr)
        return;
    std::memset(memory, 0, sizeof(ApplicationInfo));
    owner->m_Object = new (memory) ApplicationInfo();
}

void ApplicationInfo::Destroy(void* holder)
{
    ApplicationInfoHolder* owner = static_cast<ApplicationInfoHolder*>(holder);
    ApplicationInfo* info = owner->Get();
    if (info == nullptr)
        return;
    // Members go in reverse declaration order: install source, version,
    // bundle identifier.
    info->~ApplicationInfo();
    // Placement new built the record, so its destructor is called by hand before the holder takes
    // the memory back.
    owner->FreeObject(info);
    // With the holder empty, a second Destroy does nothing and Create can build a new record.
    owner->m_Object = nullptr;
}

int ApplicationInfoHolder::SetUp(InitCleanupTable& table)
{
    CopyNames("", "");
    table.Register(&ApplicationInfo::Create, &ApplicationInfo::Destroy, 0, this);
    return 0;
}

namespace
{
ApplicationInfoHolder s_ApplicationInfoHolder;
// Registers the holder's entry before the engine starts.
[[maybe_unused]] const int s_ApplicationInfoHolderSetUp = s_ApplicationInfoHolder.SetUp(GetInitCleanupTable());
} // namespace

ApplicationInfo* GetApplicationInfo()
{
    return s_ApplicationInfoHolder.Get();
}

const char* GetInstallModeName(std::int32_t installMode)
{
    switch (installMode)
    {
        case 1:
            return "store";
        case 2:
            return "dev_release";
        case 3:
            return "adhoc";
        case 4:
            return "enterprise";
        case 5:
            return "editor";
        default:
            return "";
    }
}
