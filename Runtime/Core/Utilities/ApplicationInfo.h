#pragma once
// One process-wide record of facts about the running application that the
// engine's analytics reports. The record only stores them: the analytics code
// fills each field the first time it is asked for and reads the cached value
// afterwards. It is built by its init entry at the first RunInitCallbacks
// (label Manager, alignment 16, order 0) and destroyed by the cleanup walk.
// No lock: the analytics code guards the install mode with a run-once.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <cstdint>

struct ApplicationInfo
{
    // Empty until first asked for, then the bundle's identifier.
    LabelledString m_BundleIdentifier;
    // Empty until first asked for, then the bundle's short version text, or
    // its build version when the short version is missing.
    LabelledString m_ApplicationVersion;
    // Empty until first asked for.
    LabelledString m_InstallSource;
    // 0 until determined, then 1 to 5 (see GetInstallModeName).
    std::int32_t m_InstallMode = 0;

    // Init entry (user data: the ApplicationInfoHolder): builds a zeroed
    // record when the holder is still empty.
    static void Create(void* holder);
    // Cleanup entry: destroys the strings (install source, version, bundle
    // identifier), frees the record and empties the holder.
    static void Destroy(void* holder);
};

// The holder of the record; the engine has one, set up during static
// initialisation. Tests make their own with a table of their own.
class ApplicationInfoHolder : public StaticObjectHolderBase
{
public:
    static constexpr int kAlignment = 16;

    constexpr ApplicationInfoHolder() : StaticObjectHolderBase(kMemManager, kAlignment) {}

    // Empty names, built by the init entry (mode 1), order 0. Returns 0 for
    // use as an initialiser.
    int SetUp(InitCleanupTable& table);

    ApplicationInfo* Get() const { return static_cast<ApplicationInfo*>(m_Object); }

private:
    friend struct ApplicationInfo;
};

// The record, or null before the init/cleanup table has run (and after its
// cleanup).
ApplicationInfo* GetApplicationInfo();

// How the analytics code reports an install mode: "store" (1), "dev_release"
// (2), "adhoc" (3), "enterprise" (4), "editor" (5); the empty text otherwise.
const char* GetInstallModeName(std::int32_t installMode);
