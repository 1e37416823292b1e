// The analytics store over a file it did not write. The first byte picks the
// form: odd, the rest of the input is the whole store file; even, a store
// with the model's tables gets arbitrary rows (ids, statuses, times and
// bodies of any stored kind, or missing). Either way the store is opened,
// every query runs, values are read and sessions are deleted; nothing may
// crash, and a row the store reads back keeps the kind of its attribute.

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    const std::filesystem::path& Home()
    {
        static const std::filesystem::path* s_Home = [] {
            const std::string pattern = MakeTempFolderRemovedAtExit("orvan-fuzz-analyticsstore");
            if (pattern.empty())
                std::abort();
            FoundationSetHomeDirectory(pattern);
            // No bundle names the app: the store lies in Application Support.
            FoundationSetMainBundlePath(pattern);
            return new std::filesystem::path(pattern);
        }();
        return *s_Home;
    }

    struct Reader
    {
        const std::uint8_t* data;
        std::size_t size;
        std::uint8_t Byte()
        {
            if (size == 0)
                return 0;
            --size;
            return *data++;
        }
        std::string Text()
        {
            const std::size_t length = std::min<std::size_t>(Byte(), size);
            std::string text(reinterpret_cast<const char*>(data), length);
            data += length;
            size -= length;
            return text;
        }
    };

    // One value of any stored kind, bound as SQLite would store it.
    void BindAny(sqlite3_stmt* statement, int index, Reader& in)
    {
        switch (in.Byte() % 5)
        {
            case 0: sqlite3_bind_null(statement, index); break;
            case 1: sqlite3_bind_int64(statement, index, std::int64_t(in.Byte()) - 128); break;
            case 2: sqlite3_bind_double(statement, index, double(in.Byte()) / 3.0); break;
            case 3:
            {
                const std::string text = in.Text();
                sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
            {
                const std::string blob = in.Text();
                sqlite3_bind_blob(statement, index, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
                break;
            }
        }
    }

    void WriteRows(const std::string& path, Reader& in)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        {
            sqlite3_close(db);
            return;
        }
        sqlite3_exec(db,
                     "CREATE TABLE QNSSID (Z_PK INTEGER PRIMARY KEY, name TEXT, status INTEGER, changeStatusTime REAL);"
                     "CREATE TABLE QNEvent (Z_PK INTEGER PRIMARY KEY, ssid TEXT, body TEXT);"
                     // One commit for all the rows: a sync for each would
                     // spend the input's time on the disk.
                     "BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* session = nullptr;
        sqlite3_stmt* event = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO QNSSID (name, status, changeStatusTime) VALUES (?1, ?2, ?3)", -1, &session,
                           nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO QNEvent (ssid, body) VALUES (?1, ?2)", -1, &event, nullptr);
        while (in.size > 0 && session != nullptr && event != nullptr)
        {
            sqlite3_stmt* row = (in.Byte() & 1) ? session : event;
            const int columns = row == session ? 3 : 2;
            for (int i = 1; i <= columns; ++i)
                BindAny(row, i, in);
            sqlite3_step(row);
            sqlite3_reset(row);
            sqlite3_clear_bindings(row);
        }
        sqlite3_finalize(session);
        sqlite3_finalize(event);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path folder = Home() / "Library/Application Support";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / "corvalin.db").string();
    Reader in{data, size};
    if (in.Byte() & 1)
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(in.data), std::streamsize(in.size));
    else
        WriteRows(path, in);

    QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
    QNAnalyticsCoreDataManager& store = QNAnalyticsCoreDataManager::sharedManager();
    QNAnalyticsDBManager& db = QNAnalyticsDBManager::sharedManager();
    std::unique_ptr<NSManagedObjectContext> context = store.managedObjectContext();
    std::vector<std::string> names;
    for (std::int64_t status : {0, 1, 2})
        for (NSManagedObject* row : db.ssidDataAccess()->allSSIDWithStatus(status, true, *context))
        {
            if (row->integerForKey(kQNSSIDStatus) != status)
                __builtin_trap();
            (void)row->doubleForKey(kQNSSIDChangeStatusTime);
        }
    for (NSManagedObject* row : db.ssidDataAccess()->allSSIDWithFetchedPropertyValues(false, *context))
        if (std::optional<std::string> name = row->stringForKey(kQNSSIDName))
            names.push_back(*name);
    for (const std::string& name : names)
    {
        for (NSManagedObject* event : db.eventDataAccess()->eventsForSSIDString(name, false, *context))
            (void)event->stringForKey(kQNEventBody);
        db.ssidDataAccess()->saveOrUpdateSSID(name, 2);
        db.deleteAllDataForSession(name);
    }
    db.deleteAllObjects();
    QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
    return 0;
}
