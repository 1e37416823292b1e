#include "CorvalinTestSupport.h"

#include "Platform/CoreData/NSPersistentStoreCoordinator.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDataAccess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
    QNAnalyticsCoreDataManager& Store() { return QNAnalyticsCoreDataManager::sharedManager(); }
    QNAnalyticsDBManager& DB() { return QNAnalyticsDBManager::sharedManager(); }

    void SaveEvent(const std::string& ssid, const std::string& body)
    {
        std::unique_ptr<NSManagedObjectContext> context = Store().managedObjectContext();
        NSManagedObject* event = Store().entityForName(kQNEventEntity, *context);
        ASSERT_NE(event, nullptr);
        event->setValueForKey(ssid, kQNEventSSID);
        event->setValueForKey(body, kQNEventBody);
        DB().eventDataAccess()->saveEvent(event, *context);
    }

    std::vector<std::string> Bodies(const std::string& ssid)
    {
        std::unique_ptr<NSManagedObjectContext> context = Store().managedObjectContext();
        std::vector<std::string> bodies;
        for (NSManagedObject* event : DB().eventDataAccess()->eventsForSSIDString(ssid, true, *context))
            bodies.push_back(event->stringForKey(kQNEventBody).value_or("<none>"));
        return bodies;
    }

    struct SessionRow
    {
        std::string name;
        std::int64_t status = -1;
        double changeStatusTime = 0.0;
    };
    std::vector<SessionRow> Rows()
    {
        std::unique_ptr<NSManagedObjectContext> context = Store().managedObjectContext();
        std::vector<SessionRow> rows;
        for (NSManagedObject* row : DB().ssidDataAccess()->allSSIDWithFetchedPropertyValues(true, *context))
            rows.push_back({row->stringForKey(kQNSSIDName).value_or(""), row->integerForKey(kQNSSIDStatus).value_or(-1),
                            row->doubleForKey(kQNSSIDChangeStatusTime).value_or(0.0)});
        return rows;
    }
}

TEST_F(CorvalinTest, StatusWrittenTwiceKeepsOneRowWithARenewedTime)
{
    double now = 1000.25;
    DB().setSsidDataAccess(std::make_shared<QNAnalyticsSSIDDataAccessDefault>([&] { return now; }));
    DB().ssidDataAccess()->saveOrUpdateSSID("A", int(QNSessionStatus::Active));
    now = 1060.5;
    DB().ssidDataAccess()->saveOrUpdateSSID("A", int(QNSessionStatus::Done));
    const std::vector<SessionRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "A");
    EXPECT_EQ(rows[0].status, 1);
    EXPECT_DOUBLE_EQ(rows[0].changeStatusTime, 1060.5);

    std::unique_ptr<NSManagedObjectContext> context = Store().managedObjectContext();
    EXPECT_EQ(DB().ssidDataAccess()->allSSIDWithStatus(1, false, *context).size(), 1u);
    EXPECT_TRUE(DB().ssidDataAccess()->allSSIDWithStatus(0, false, *context).empty());
}

TEST_F(CorvalinTest, DeletingASessionsDataTakesItsRowAndRecordsOnly)
{
    for (const char* ssid : {"kept", "empty", "full"})
        DB().ssidDataAccess()->saveOrUpdateSSID(ssid, 1);
    SaveEvent("full", "{\"n\":1}");
    SaveEvent("full", "{\"n\":2}");
    SaveEvent("kept", "{\"n\":3}");

    // Without records, the row still goes.
    DB().deleteAllDataForSession("empty");
    // An unknown id changes nothing.
    DB().deleteAllDataForSession("unknown");
    DB().deleteAllDataForSession("full");

    const std::vector<SessionRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "kept");
    EXPECT_TRUE(Bodies("full").empty());
    EXPECT_EQ(Bodies("kept"), std::vector<std::string>{"{\"n\":3}"});

    DB().deleteAllObjects();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Bodies("kept").empty());
}

TEST_F(CorvalinTest, NamesAreValuesNeverQueryText)
{
    // Texts that would change a query pasted together, or a format.
    for (const std::string name : {"it's", "100%", "%@", "a\" OR 1=1 --", "x'); DROP TABLE QNEvent; --"})
    {
        DB().ssidDataAccess()->saveOrUpdateSSID(name, 1);
        SaveEvent(name, "body of " + name);
        std::unique_ptr<NSManagedObjectContext> context = Store().managedObjectContext();
        const std::vector<NSManagedObject*> found = DB().ssidDataAccess()->ssidWithName(name, true, *context);
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_EQ(found[0]->stringForKey(kQNSSIDName), name);
        EXPECT_EQ(Bodies(name), std::vector<std::string>{"body of " + name}) << name;
    }
    EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(CorvalinTest, TheFolderIsMadeOnceAndTheStoreReopenedInPlace)
{
    EXPECT_FALSE(std::filesystem::exists(StoreFolder()));
    testing::internal::CaptureStderr();
    SaveEvent("S", "first");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(StoreFolder() / "corvalin.db"));

    ResetStore();
    SaveEvent("S", "second");
    EXPECT_EQ(Bodies("S"), (std::vector<std::string>{"first", "second"}));
}

TEST_F(CorvalinTest, AnAppNameIsOnePathComponent)
{
    EXPECT_EQ(QNAnalyticsCoreDataManager::FolderNameForAppName("My/App"), "My_App");
    EXPECT_EQ(QNAnalyticsCoreDataManager::FolderNameForAppName(".."), "_");
    EXPECT_EQ(QNAnalyticsCoreDataManager::FolderNameForAppName("Demo Player"), "Demo Player");
    // The display name first, then the bundle name.
    WriteInfo("<key>CFBundleName</key><string>../Escape</string>");
    EXPECT_EQ(Store().dbFileURL(), (m_Home / "Library/Application Support/.._Escape/corvalin.db").string());
}

TEST_F(CorvalinTest, AStoreThatCannotOpenWarnsAndFailsSoftly)
{
    struct Case
    {
        const char* name;
        void (*spoil)(const std::filesystem::path& folder);
        const char* warning;
    };
    const Case cases[] = {
        {"the file is a folder",
         [](const std::filesystem::path& folder) { std::filesystem::create_directories(folder / "corvalin.db"); },
         "error add persistent store for url file://"},
        {"the file is no database",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directories(folder);
             std::ofstream(folder / "corvalin.db") << std::string(4096, 'x');
         },
         "error add persistent store for url file://"},
        {"the folder is a file",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directories(folder.parent_path());
             std::ofstream(folder) << "in the way";
         },
         "Wasn't able to create dir "},
    };
    for (const Case& c : cases)
    {
        ResetStore();
        std::filesystem::remove_all(m_Home / "Library/Application Support");
        c.spoil(StoreFolder());
        testing::internal::CaptureStderr();
        SaveEvent("S", "lost");
        const std::vector<std::string> bodies = Bodies("S");
        DB().ssidDataAccess()->saveOrUpdateSSID("S", 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(bodies.empty()) << c.name;
        EXPECT_NE(log.find(std::string("Corvalin Debug: WARNINGS: '") ), std::string::npos) << c.name << log;
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.name << log;
        EXPECT_NE(log.find("Corvalin: Warning! Wasn't able to save event with reason "), std::string::npos) << c.name;
    }
}

TEST_F(CorvalinTest, AMissingModelResourceIsWarnedOnce)
{
    std::filesystem::remove_all(m_Bundle / "CorvalinModel.momd");
    testing::internal::CaptureStderr();
    SaveEvent("S", "kept");
    SaveEvent("S", "kept too");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Wasn't able to find CorvalinModel.momd"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wasn't able to find"), log.rfind("Wasn't able to find"));
    EXPECT_EQ(Bodies("S").size(), 2u);
}

TEST_F(CorvalinTest, TwoThreadsSavingAtOnceLoseNothing)
{
    constexpr int kEach = 200;
    std::thread other([] {
        for (int i = 0; i < kEach; ++i)
            SaveEvent("S", "other " + std::to_string(i));
    });
    for (int i = 0; i < kEach; ++i)
        SaveEvent("S", "main " + std::to_string(i));
    other.join();
    const std::vector<std::string> bodies = Bodies("S");
    EXPECT_EQ(std::set<std::string>(bodies.begin(), bodies.end()).size(), 2u * kEach);
}

TEST_F(CorvalinTest, AKilledWriterLosesNothingItWasToldWasSaved)
{
    // Make the store (and its folder) in the parent first, as a previous run.
    SaveEvent("S", "before");
    const std::string path = Store().dbFileURL();
    ResetStore();

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(pipeFds[0]);
        // Saves without end; each acknowledgement follows a completed save.
        for (int i = 0;; ++i)
        {
            SaveEvent("S", "{\"index\":" + std::to_string(i) + ",\"pad\":\"" + std::string(200, 'p') + "\"}");
            if (::write(pipeFds[1], &i, sizeof i) != sizeof i)
                ::_exit(2);
        }
    }
    ::close(pipeFds[1]);
    int acknowledged = -1;
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(::read(pipeFds[0], &acknowledged, sizeof acknowledged), ssize_t(sizeof acknowledged));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    const std::vector<std::string> bodies = Bodies("S");
    ASSERT_GE(bodies.size(), std::size_t(acknowledged) + 2);
    EXPECT_EQ(bodies[0], "before");
    for (int i = 0; i <= acknowledged; ++i)
        EXPECT_EQ(bodies[std::size_t(i) + 1],
                  "{\"index\":" + std::to_string(i) + ",\"pad\":\"" + std::string(200, 'p') + "\"}");
}
