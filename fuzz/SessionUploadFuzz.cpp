// Arbitrary store rows (session ids, statuses, status times, record bodies)
// and arbitrary server answers for the analytics uploads. The loop and one
// direct send per done session run to the end on a manual clock against a
// loopback server; every send must complete exactly once, and the store
// must be left with no session still sending.

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsConfig.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // Turns the fuzz bytes into queued HTTP statuses and store rows, then drives the uploader over
    // them and checks the outcome. Process-wide setup happens on the first input; the later steps
    // clear the singletons and refill the queue, so one input's rows and answers do not reach the
    // next. The route handler pops from the same queue that the fuzz entry point fills, which is
    // why both sides take s_AnswerLock. Rows must be saved before the sends start, and the checks
    // are valid only after the manager is idle.
    std::mutex s_AnswerLock;
    std::deque<int>* s_Answers = new std::deque<int>();

    // The work hangs on a function-local static, so repeated calls cost nothing. Folders, clock
    // and upload URL are set before Corvalin::initialize() and startSession(), so neither runs
    // with the defaults.
    void SetUpOnce()
    {
        static const bool s_Done = [] {
            const std::string pattern = MakeTempFolderRemovedAtExit("orvan-fuzz-sessionupload");
            // Going on with an empty path would leave the store without its temporary folder.
            if (pattern.empty())
                std::abort();
            FoundationSetHomeDirectory(pattern);
            FoundationSetMainBundlePath(pattern);
            // Static because SetFoundationClock() is given its address and later inputs still run
            // on it.
            static FoundationManualClock s_Clock(720000000.0);
            SetFoundationClock(&s_Clock);
            static LoopbackHttpServer s_Server;
            s_Server.Route("/stat/4", [](const LoopbackHttpServer::Request&) {
                LoopbackHttpServer::Response response;
                std::lock_guard lock(s_AnswerLock);
                response.status = 200;
                if (!s_Answers->empty())
                {
                    response.status = s_Answers->front();
                    s_Answers->pop_front();
                }
                return response;
            });
            QNAnalyticsConfig::sharedConfig().setUrl(s_Server.Url("/stat/4"));
            Corvalin::initialize();
            QNAnalyticsCollector::resetForTesting();
            QNSessionManager::unloadForTesting();
            Corvalin::startSession(std::string("FUZZ"));
            UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
            return true;
        }();
        (void)s_Done;
    }

    // A spent input reads as zeros instead of failing, so any length gives a full run: an empty
    // input means no queued answers, no rows and no sends.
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
        std::string Text(std::size_t max)
        {
            // std::min takes size by reference, so it sees the value after Byte() has used up the
            // length byte. With max 8, a byte of 20 asks for 20 % 9 = 2 characters, fewer if the
            // input is shorter.
            const std::size_t length = std::min<std::size_t>(Byte() % (max + 1), size);
            std::string text(reinterpret_cast<const char*>(data), length);
            data += length;
            size -= length;
            return text;
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetUpOnce();
    QNAnalyticsDBManager& db = QNAnalyticsDBManager::sharedManager();
    QNSessionManager& manager = QNSessionManager::sharedManager();
    manager.resetForTesting();
    db.deleteAllObjects();
    Reader in{data, size};
    {
        std::lock_guard lock(s_AnswerLock);
        s_Answers->clear();
        // Every status from 100 to 599 can come; after them the server accepts.
        for (std::uint8_t count = in.Byte() % 8; count > 0; --count)
            s_Answers->push_back(100 + (in.Byte() * 2 + in.Byte()) % 500);
    }
    std::vector<std::string> names;
    {
        std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        for (std::uint8_t rows = in.Byte() % 6; rows > 0; --rows)
        {
            const std::string name = in.Text(8);
            // Duplicate and empty names are kept, so there is one send per row, not per distinct
            // name.
            names.push_back(name);
            NSManagedObject* row = context->insertNewObjectForEntityForName(kQNSSIDEntity);
            row->setValueForKey(name, kQNSSIDName);
            // Any status but sending, so a sending row at the end is the
            // manager's own.
            constexpr std::int64_t kStatuses[] = {0, 1, 3, 4, 7};
            row->setValueForKey(kStatuses[in.Byte() % 5], kQNSSIDStatus);
            // 978307200 is the number of seconds from 1970 to 2001; the row's time lies 0 to 255
            // seconds before the clock's starting value, counted from 1970.
            row->setValueForKey(720000000.0 + 978307200.0 - double(in.Byte()), kQNSSIDChangeStatusTime);
            for (std::uint8_t records = in.Byte() % 4; records > 0; --records)
            {
                NSManagedObject* record = context->insertNewObjectForEntityForName(kQNEventEntity);
                // Records refer to their session by name alone, so rows with equal names share
                // them.
                record->setValueForKey(name, kQNEventSSID);
                if (in.Byte() & 1)
                    record->setValueForKey(in.Text(32), kQNEventBody);
            }
        }
        (void)context->save(nullptr);
    }

    manager.startSendAllInactiveSessions();
    // One counter per send (names may repeat).
    std::vector<std::atomic<int>> completions(names.size());
    // The callbacks hold a reference to completions, so the vector must keep its size and outlive
    // the last send.
    for (std::size_t i = 0; i < names.size(); ++i)
        manager.sendSession(names[i], [&completions, i](const std::optional<NSError>&) { ++completions[i]; });
    // Must come before the counters are read and before completions goes out of scope.
    manager.waitUntilIdleForTesting();
    for (const std::atomic<int>& count : completions)
        if (count.load() != 1)
            __builtin_trap();

    // A new context, as the one that inserted the rows is gone; 2 is the sending status left out
    // of kStatuses.
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
    for (NSManagedObject* row : db.ssidDataAccess()->allSSIDWithFetchedPropertyValues(true, *context))
        if (row->integerForKey(kQNSSIDStatus) == 2)
            __builtin_trap();
    return 0;
}
