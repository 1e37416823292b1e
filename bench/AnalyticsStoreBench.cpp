// 10,000 analytics event saves through the store (a fresh context, one record,
// one committed save each) beside bare prepared INSERTs committed per row on a
// database with the same settings, and the same rows in one transaction.

#include "RatioReporter.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    // One benchmark iteration writes this many events, so a reported time is for 10,000 saves; the
    // item count multiplies it back in to give events per second.
    constexpr int kEvents = 10000;

    // Each iteration gets its own directory, so every run begins with an empty database and insert
    // costs do not grow from one iteration to the next.
    std::filesystem::path MakeHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }

    // Builds the event text used by both the store and the bare inserts, so both write the same
    // bytes. The number makes each row distinct: Body(7) names the event scene_start.menu.7.
    std::string Body(int i)
    {
        return "{\"name\":\"scene_start.menu." + std::to_string(i) +
               "\",\"timestamp\":1700000000000,\"background\":false,\"inner_id\":\"A\",\"data\":\"\"}";
    }

    void BM_StoreSaves(benchmark::State& state)
    {
        for (auto _ : state)
        {
            // Creating the directory and resetting the store happen with the clock stopped; only
            // the loop of saves is timed.
            state.PauseTiming();
            const std::filesystem::path home = MakeHome();
            FoundationSetHomeDirectory(home.string());
            QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
            // The reference is taken after the reset and is not used past the next one; each
            // iteration fetches it anew.
            QNAnalyticsCoreDataManager& store = QNAnalyticsCoreDataManager::sharedManager();
            std::shared_ptr<QNAnalyticsEventDataAccess> events = QNAnalyticsDBManager::sharedManager().eventDataAccess();
            state.ResumeTiming();
            for (int i = 0; i < kEvents; ++i)
            {
                // The context is created and destroyed inside the timed loop, so its cost counts
                // in every save. The event is a raw pointer obtained through this context and is
                // used only while the context is alive.
                std::unique_ptr<NSManagedObjectContext> context = store.managedObjectContext();
                NSManagedObject* event = store.entityForName(kQNEventEntity, *context);
                event->setValueForKey(std::string("SESSION-ID"), kQNEventSSID);
                event->setValueForKey(Body(i), kQNEventBody);
                events->saveEvent(event, *context);
            }
            state.PauseTiming();
            QNAnalyticsCoreDataManager::resetSharedManagerForTesting();
            std::filesystem::remove_all(home);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kEvents);
    }

    // With oneTransaction false an iteration runs 10,000 BEGIN IMMEDIATE and COMMIT pairs, one
    // around each row; with true it runs a single pair around all of them. The difference between
    // the two rows is the price of committing.
    void BareInserts(benchmark::State& state, bool oneTransaction)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            const std::filesystem::path home = MakeHome();
            sqlite3* db = nullptr;
            sqlite3_open((home / "bare.db").c_str(), &db);
            // A locked database is retried for up to 5,000 milliseconds before a statement fails
            // with SQLITE_BUSY.
            sqlite3_busy_timeout(db, 5000);
            // The table has to exist before the INSERT is prepared, since preparing compiles the
            // statement against the schema. The ssid index is kept up to date by every insert and
            // so is part of the timed work.
            sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE QNEvent (Z_PK INTEGER PRIMARY KEY, ssid TEXT, body TEXT);"
                         "CREATE INDEX QNEvent_ssid ON QNEvent (ssid);",
                         nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            // Prepared once per iteration with the clock stopped, so parsing the SQL is not part
            // of the cost per row.
            sqlite3_prepare_v2(db, "INSERT INTO QNEvent (ssid, body) VALUES (?1, ?2)", -1, &insert, nullptr);
            state.ResumeTiming();
            if (oneTransaction)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < kEvents; ++i)
            {
                if (!oneTransaction)
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                const std::string body = Body(i);
                // The session literal lives for the whole program and can be bound without a copy;
                // body ends with this pass, so the next line asks SQLite to copy it.
                sqlite3_bind_text(insert, 1, "SESSION-ID", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, body.c_str(), int(body.size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                // Makes the statement ready for the next pass; binding to it without a reset would
                // fail.
                sqlite3_reset(insert);
                if (!oneTransaction)
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            if (oneTransaction)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            state.PauseTiming();
            // Order matters: an unfinalized statement would keep the connection from closing, and
            // the files go only after the close. Closing the last connection of a WAL database
            // also checkpoints the log, and that work stays outside the timing.
            sqlite3_finalize(insert);
            sqlite3_close(db);
            std::filesystem::remove_all(home);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kEvents);
    }
}

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("AnalyticsStore/saves", BM_StoreSaves)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("AnalyticsStore/bare_inserts", [](benchmark::State& s) { BareInserts(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("AnalyticsStore/bare_one_transaction", [](benchmark::State& s) { BareInserts(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    // The first ratio compares equal numbers of commits; the second shows how far per-event
    // commits are from a single batch.
    reporter.PrintRatio("AnalyticsStore/saves/real_time", "AnalyticsStore/bare_inserts/real_time", "aim 1.5x");
    reporter.PrintRatio("AnalyticsStore/saves/real_time", "AnalyticsStore/bare_one_transaction/real_time", "for reference");
    FoundationSetHomeDirectory("");
    return result;
}
