// The session-end update in a session of 10,000 records beside the one
// indexed UPDATE and COMMIT it comes down to on a bare database with the
// same settings and rows.

#include "RatioReporter.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    // Both fixtures hold this many button_click rows, so the two benchmarks search tables of about
    // the same size.
    constexpr int kRecords = 10000;

    // Makes a new empty directory for each call, so no run sees a database left by an earlier one.
    std::filesystem::path MakeHome()
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and
        // not a literal; afterwards it holds the name of the directory just created.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }

    void BM_SessionEnd(benchmark::State& state)
    {
        const std::filesystem::path home = MakeHome();
        FoundationSetHomeDirectory(home.string());
        // The home directory is changed before the shared store is reset, so the store is next
        // opened with the new directory in force.
        QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
        Corvalin::initialize();
        QNAnalyticsCollector::resetForTesting();
        Corvalin::startSession(std::string("BENCH"));
        UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
        // One transaction for the fixture's records.
        {
            const std::string session = QNSessionManager::sharedManager().currentSessionId();
            // The benchmark calls this body more than once in one process:
            // the session manager keeps its session, but each call opens a
            // fresh store, which needs that session's active row again.
            QNAnalyticsDBManager::sharedManager().ssidDataAccess()->saveOrUpdateSSID(session, 0);
            std::unique_ptr<NSManagedObjectContext> context =
                QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
            for (int i = 0; i < kRecords; ++i)
            {
                // Every record goes into the same context and is written by the single save after
                // the loop, which keeps the fixture's 10,000 rows from costing 10,000 commits.
                NSManagedObject* record = context->insertNewObjectForEntityForName(kQNEventEntity);
                record->setValueForKey(session, kQNEventSSID);
                record->setValueForKey("{\"event\":\"button_click.b" + std::to_string(i) +
                                           "\",\"app_id\":\"BENCH\",\"timestamp\":1,\"data\":\"{}\",\"end_timed_event\":false}",
                                       kQNEventBody);
                record->setValueForKey("button_click.b" + std::to_string(i), kQNEventName);
            }
            (void)context->save(nullptr);
        }
        // One call runs before the timing starts, so whatever only the first session end of a
        // store has to do is left out and the loop measures the repeated update.
        QNAnalyticsCollector::sessionEnd();
        for (auto _ : state)
            QNAnalyticsCollector::sessionEnd();
        // The store is let go before its directory is deleted, and the next call of this body
        // starts from a reset store.
        QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
        std::filesystem::remove_all(home);
    }

    // The floor for the comparison: one prepared UPDATE in its own transaction, with no object
    // layer above SQLite.
    void BM_IndexedUpdate(benchmark::State& state)
    {
        const std::filesystem::path home = MakeHome();
        sqlite3* db = nullptr;
        sqlite3_open((home / "bare.db").c_str(), &db);
        // In WAL mode with synchronous=NORMAL a commit appends to the log without syncing it each
        // time; syncs come with checkpoints. The timed commits therefore measure mostly SQLite's
        // own work and not the disk's flush time.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE QNEvent (Z_PK INTEGER PRIMARY KEY, ssid TEXT, body TEXT, event TEXT);"
                     "CREATE INDEX QNEvent_ssid ON QNEvent (ssid); CREATE INDEX QNEvent_event ON QNEvent (event);",
                     nullptr, nullptr, nullptr);
        // Without this explicit transaction each INSERT would commit by itself, and filling the
        // table would take 10,001 commits.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO QNEvent (ssid, body, event) VALUES ('S', ?1, ?2)", -1, &insert, nullptr);
        // The bound is inclusive on purpose: passes 0 to 9999 insert button_click rows and pass
        // 10000 inserts the one session_end row that the UPDATE below looks for.
        for (int i = 0; i <= kRecords; ++i)
        {
            const std::string name = i == kRecords ? "session_end" : "button_click.b" + std::to_string(i);
            const std::string body = "{\"event\":\"" + name + "\",\"timestamp\":1,\"data\":\"{}\"}";
            // SQLITE_TRANSIENT makes SQLite copy the text. The strings die at the end of each pass
            // while sqlite3_reset keeps the bindings, so an uncopied pointer would be left
            // dangling in the statement.
            sqlite3_bind_text(insert, 1, body.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* update = nullptr;
        // All rows share ssid 'S', so only the event condition narrows the search, down to one
        // row. The statement changes body alone, which is in neither index, so no index entry has
        // to be rewritten.
        sqlite3_prepare_v2(db, "UPDATE QNEvent SET body = ?1 WHERE event = 'session_end' AND ssid = 'S'", -1, &update,
                           nullptr);
        // Declared outside the loop so that it outlives every step; this is what allows
        // SQLITE_STATIC below, which binds the pointer without a copy.
        const std::string body = "{\"event\":\"session_end\",\"timestamp\":2,\"data\":\"{\\\"time_on\\\":5}\"}";
        for (auto _ : state)
        {
            // IMMEDIATE takes the write lock at BEGIN and not at the first write inside the
            // transaction.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_text(update, 1, body.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(update);
            // A statement that has been stepped must be reset before it can be bound again;
            // otherwise the bind in the next pass fails with SQLITE_MISUSE.
            sqlite3_reset(update);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        // Statements are finalized before the close, because sqlite3_close refuses with
        // SQLITE_BUSY and keeps the connection open while a prepared statement remains.
        sqlite3_finalize(update);
        sqlite3_close(db);
        std::filesystem::remove_all(home);
    }
}

int main(int argc, char** argv)
{
    // The player starts the engine's memory before analytics runs, so the
    // collector's allocations take the same paths here.
    StartMainThreadMemory();
    benchmark::RegisterBenchmark("AnalyticsSessionEnd/session_end", BM_SessionEnd)->UseRealTime();
    benchmark::RegisterBenchmark("AnalyticsSessionEnd/indexed_update", BM_IndexedUpdate)->UseRealTime();
    RatioReporter reporter;
    // The result is held until the end, so the ratio is printed and the memory shut down whatever
    // the run returned.
    const int result = RunWithRatios(argc, argv, reporter);
    // UseRealTime adds "/real_time" to the registered names, so the lookup has to use the longer
    // form.
    reporter.PrintRatio("AnalyticsSessionEnd/session_end/real_time", "AnalyticsSessionEnd/indexed_update/real_time",
                        "aim 3x");
    FoundationSetHomeDirectory("");
    GetMemoryManager()->FrameMaintenance(true);
    EndThreadMemory();
    return result;
}
