/*
 * Opens the analytics store once per process and gives out contexts on it. Creating the shared
 * instance asks for a first context, which makes the coordinator, which works out the file path,
 * creates its folder and opens the store; later contexts hang on that same coordinator. The
 * instance pointer is guarded by a file-level lock. The coordinator has no lock of its own and
 * relies on being filled before sharedManager() first returns.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsCoreDataManager.h"

#include "Platform/CoreData/NSPersistentStoreCoordinator.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace
{
    constexpr char kStoreFileName[] = "corvalin.db";
    constexpr char kModelName[] = "CorvalinModel";
    constexpr char kModelType[] = "momd";

    std::mutex s_SharedLock;
    QNAnalyticsCoreDataManager* s_Shared = nullptr;

    std::string AbsoluteFileURL(const std::string& path) { return "file://" + path; }
}

// The lock is taken on every call, not just the first, because the test reset may clear the
// pointer. It is not recursive, so nothing reached from the creation below may call
// sharedManager() again.
QNAnalyticsCoreDataManager& QNAnalyticsCoreDataManager::sharedManager()
{
    std::lock_guard lock(s_SharedLock);
    if (s_Shared == nullptr)
    {
        s_Shared = new QNAnalyticsCoreDataManager();
        // A first context sets the store up at once, inside the once-only
        // creation.
        s_Shared->managedObjectContext();
    }
    return *s_Shared;
}

// References handed out earlier dangle after this, so callers must fetch the manager again.
void QNAnalyticsCoreDataManager::resetSharedManagerForTesting()
{
    std::lock_guard lock(s_SharedLock);
    delete s_Shared;
    s_Shared = nullptr;
}

NSManagedObjectModel QNAnalyticsCoreDataManager::MakeModel()
{
    NSManagedObjectModel model;
    // Sessions are found by id and by status, records by their session.
    const bool added =
        model.addEntity({kQNSSIDEntity,
                         {{kQNSSIDName, NSAttributeType::String, true},
                          {kQNSSIDStatus, NSAttributeType::Integer64, true},
                          {kQNSSIDChangeStatusTime, NSAttributeType::Double, false}}}) &&
        model.addEntity(
            {kQNEventEntity,
             {{kQNEventSSID, NSAttributeType::String, true},
              {kQNEventBody, NSAttributeType::String, false},
              {kQNEventName, NSAttributeType::String, true}}});
    (void)added;  // constant names, always accepted
    return model;
}

std::shared_ptr<NSPersistentStoreCoordinator> QNAnalyticsCoreDataManager::storeCoordinator()
{
    // Called first inside the shared instance's creation, under its lock;
    // later calls only read the pointer made then.
    if (m_Coordinator != nullptr)
        return m_Coordinator;
    (void)coreDataModelFileURL();
    auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(MakeModel());
    const std::string path = dbFileURL();
    NSError error;
    if (!coordinator->addPersistentStoreWithType(NSBinaryStoreType, path, &error))
        QN_WARNING("error add persistent store for url %s %s", AbsoluteFileURL(path).c_str(),
                   error.description().c_str());
    // Kept even when the store could not be added: the warning appears once, opening is not
    // retried, and later contexts get a coordinator without that store.
    m_Coordinator = std::move(coordinator);
    return m_Coordinator;
}

std::unique_ptr<NSManagedObjectContext> QNAnalyticsCoreDataManager::managedObjectContext()
{
    // The caller owns the context, and the objects fetched or inserted through it are to be used
    // only while it lives.
    auto context = std::make_unique<NSManagedObjectContext>(NSManagedObjectContextConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(storeCoordinator());
    return context;
}

NSManagedObject* QNAnalyticsCoreDataManager::entityForName(std::string_view entityName, NSManagedObjectContext& context)
{
    return context.insertNewObjectForEntityForName(entityName);
}

std::string QNAnalyticsCoreDataManager::FolderNameForAppName(std::string_view appName)
{
    std::string name(appName);
    // Each offending byte is replaced by one "_", so the length stays the same: "Foo/Bar" becomes
    // "Foo_Bar".
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    // Only a whole name of dots is special, since as a path component it would mean the support
    // folder itself or its parent; "a.." passes unchanged.
    if (name == "." || name == "..")
        name = "_";
    return name;
}

// With the display name "Foo/Bar" the result is "Foo_Bar/corvalin.db" under Application Support.
// The path is returned even if the folder could not be made; the failure then shows again when the
// store is opened.
std::string QNAnalyticsCoreDataManager::dbFileURL()
{
    const NSBundle& bundle = NSBundle::mainBundle();
    // The second key is read only when the first is absent. An empty display name counts as
    // present and puts the file directly in the support folder.
    std::optional<std::string> appName = bundle.objectForInfoDictionaryKey("CFBundleDisplayName");
    if (!appName)
        appName = bundle.objectForInfoDictionaryKey("CFBundleName");
    const std::vector<std::string> support =
        NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true);
    std::filesystem::path folder = support.empty() ? std::filesystem::path() : std::filesystem::path(support.front());
    const std::string component = FolderNameForAppName(appName.value_or(""));
    if (!component.empty())
        folder /= component;
    // The error-code overloads keep a file system failure from throwing; it ends as a warning.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
    {
        std::filesystem::create_directories(folder, error);
        if (error)
            QN_WARNING("Wasn't able to create dir %s %s", folder.c_str(), error.message().c_str());
    }
    return (folder / kStoreFileName).string();
}

std::string QNAnalyticsCoreDataManager::coreDataModelFileURL()
{
    std::optional<std::string> path = NSBundle::mainBundle().pathForResource(kModelName, kModelType);
    if (!path)
    {
        QN_WARNING("Wasn't able to find %s.%s", kModelName, kModelType);
        return NSBundle::mainBundle().bundlePath() + "/" + kModelName + "." + kModelType;
    }
    return *path;
}
