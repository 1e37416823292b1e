/*
 * Turns analytics calls into stored event records and, except for session ends and crashes,
 * repeats them to a delegate. Game, free-form and timed events pass a shared gate, build a dotted
 * name, save through the library's queue and then tell the delegate; lifecycle events check the
 * inner id but not the app's state. A session end updates the session's existing record where
 * there is one, under its own lock. load() must run before the start broadcast, whose observer
 * installs crash capture and turns crash texts kept in the user defaults into events.
 */
#include "Pods/Corvalin/Corvalin/QNAnalyticsCollector.h"

#include "Platform/CoreData/NSManagedObjectContext.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Host/UIApplication.h"
#include "Pods/Corvalin/Corvalin/Corvalin.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsClock.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsDBManager.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsQueue.h"
#include "Pods/Corvalin/Corvalin/QNEventBuilder.h"
#include "Pods/Corvalin/Corvalin/QNLogInternal.h"
#include "Pods/Corvalin/Corvalin/QNSessionManager.h"
#include "Pods/Corvalin/Corvalin/QNStaticAnalyticsInfo.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <initializer_list>
#include <mutex>

namespace
{
    std::mutex s_DelegateLock;
    std::shared_ptr<RBAnalyticsCollectorDelegate>* s_Delegate = new std::shared_ptr<RBAnalyticsCollectorDelegate>();
    // Two session-end updates never interleave.
    std::mutex s_SessionEndLock;
    // The observer identity of the class-load subscription.
    constexpr char kCrashObserver = 0;

    bool ApplicationActive() { return UIApplication::sharedApplication().applicationState() == UIApplicationStateActive; }

    // Decides whether an event may be recorded: an inner id must be set, the app must be active or
    // background sessions enabled, and the session manager must not be force-stopped. Once it
    // returns true, callers dereference the texts they listed, so each optional text they use has
    // to be in the list.
    bool PassesGate(std::initializer_list<const QNText*> texts)
    {
        if (!Corvalin::innerId())
            return false;
        if (!ApplicationActive() && !Corvalin::backgroundSessionEnabled())
            return false;
        if (QNSessionManager::sharedManager().isForceStop())
            return false;
        // Pointers, because an initializer_list cannot hold references. The test is for absence:
        // an empty text passes.
        for (const QNText* text : texts)
            if (!*text)
                return false;
        return true;
    }

    void Store(const std::optional<std::string>& name, const std::optional<QNDictionary>& data)
    {
        // The task borrows name and data by reference, and callers pass temporaries such as Join's
        // result, so it must have finished when addTask returns. An addTask that merely queued the
        // work would leave it reading dead objects.
        QNAnalyticsQueue::addTask([&] {
            std::unique_ptr<NSManagedObjectContext> context =
                QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
            NSManagedObject* record = QNEventBuilder::createEventWithName(name, data, *context);
            QNAnalyticsDBManager::sharedManager().eventDataAccess()->saveEvent(record, *context);
        });
    }

    template <typename Call>
    void TellDelegate(Call call)
    {
        // The local shared_ptr keeps the delegate alive for the whole call even if it is replaced
        // meanwhile. The delegate lock is free again by then, so the delegate may itself call the
        // setter.
        if (std::shared_ptr<RBAnalyticsCollectorDelegate> delegate = QNAnalyticsCollector::collectorDelegate())
            call(*delegate);
    }

    // Separates parts with dots, with none before the first: {"a", "b", "3"} gives "a.b.3". An
    // empty later part keeps its dot, so {"a", "", "b"} gives "a..b".
    std::string Join(std::initializer_list<std::string> parts)
    {
        std::string text;
        for (const std::string& part : parts)
            text += (text.empty() ? "" : ".") + part;
        return text;
    }

    // Free-form and timed names carry a trailing dot, so "boss" is stored and reported as "boss.".
    std::string Suffixed(const std::string& name) { return name + "."; }

    // Text for the warning about an unusable body. A failed parse leaves no value to print, hence
    // "(null)"; a valid value is written out again compactly, so "[1, 2]" shows as "[1,2]".
    std::string ParsedValueText(const rapidjson::Document& document)
    {
        if (document.HasParseError())
            return "(null)";
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        return std::string(buffer.GetString(), buffer.GetSize());
    }
}

void QNAnalyticsCollector::load()
{
    // Registering does not install crash capture; that waits for the broadcast, which startSession
    // posts after storing the id. The address of kCrashObserver is the identity by which the
    // subscription is removed later.
    NSNotificationCenter::defaultCenter().addObserver(&kCrashObserver, kQNCorvalinDidStartNotification,
                                                      [](const NSNotification&) { subscribeToCrash(); });
}

void QNAnalyticsCollector::setAnalyticsCollectorDelegate(std::shared_ptr<RBAnalyticsCollectorDelegate> delegate)
{
    std::lock_guard lock(s_DelegateLock);
    *s_Delegate = std::move(delegate);
}

std::shared_ptr<RBAnalyticsCollectorDelegate> QNAnalyticsCollector::collectorDelegate()
{
    std::lock_guard lock(s_DelegateLock);
    return *s_Delegate;
}

// Game events.

void QNAnalyticsCollector::sceneStartWithIdName(std::int32_t sceneId, const QNText& name)
{
    if (!PassesGate({&name}))
        return;
    // The name comes before the id here, although the parameters are the other way round: "Menu"
    // and 3 end the event name with ".Menu.3".
    Store(Join({kSceneStart, *name, std::to_string(sceneId)}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.sceneStartWithNameAndId(*name, sceneId); });
}

void QNAnalyticsCollector::buttonClickWithName(const QNText& name)
{
    if (!PassesGate({&name}))
        return;
    Store(Join({kButtonClick, *name}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.buttonClickWithName(*name); });
}

void QNAnalyticsCollector::levelStartWithNameMode(const QNText& name, const QNText& mode)
{
    if (!PassesGate({&name, &mode}))
        return;
    Store(Join({kLevelStart, *name, *mode}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.levelStartWithNameAndMode(*name, *mode); });
}

void QNAnalyticsCollector::levelWinWithNameMode(const QNText& name, const QNText& mode)
{
    if (!PassesGate({&name, &mode}))
        return;
    Store(Join({kLevelWin, *name, *mode}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.levelWinWithNameAndMode(*name, *mode); });
}

void QNAnalyticsCollector::levelLoseWithNameMode(const QNText& name, const QNText& mode)
{
    if (!PassesGate({&name, &mode}))
        return;
    Store(Join({kLevelLose, *name, *mode}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.levelLoseWithNameAndMode(*name, *mode); });
}

void QNAnalyticsCollector::lootAppendWithNameVolume(const QNText& name, std::int32_t volume)
{
    if (!PassesGate({&name}))
        return;
    Store(Join({kLootAppend, *name, std::to_string(volume)}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.lootAppendWithNameAndVolume(*name, volume); });
}

void QNAnalyticsCollector::lootConsumeWithNameVolumeTarget(const QNText& name, std::int32_t volume, const QNText& target)
{
    if (!PassesGate({&name, &target}))
        return;
    Store(Join({kLootConsume, *name, std::to_string(volume), *target}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.lootConsumeWithNameAndVolumeAndTarget(*name, volume, *target); });
}

void QNAnalyticsCollector::gameOverWithMode(const QNText& mode)
{
    if (!PassesGate({&mode}))
        return;
    Store(Join({kGameOver, *mode}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.gameOverWithMode(*mode); });
}

void QNAnalyticsCollector::inAppShopButtonClick()
{
    if (!PassesGate({}))
        return;
    Store(std::string(kInappShopButtonClick), QNDictionary{});
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappShopButtonClick(); });
}

void QNAnalyticsCollector::inAppItemButtonClickWithNameItemId(const QNText& name, const QNText& itemId)
{
    if (!PassesGate({&name, &itemId}))
        return;
    Store(Join({kInappItemButtonClick, *name, *itemId}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappItemButtonClickWithNameAndInappItemId(*name, *itemId); });
}

void QNAnalyticsCollector::inAppPurchaseCompletedWithItemId(const QNText& itemId)
{
    if (!PassesGate({&itemId}))
        return;
    Store(Join({kInappPurchaseCompleted, *itemId}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappPurchaseCompletedWithInappItemId(*itemId); });
}

void QNAnalyticsCollector::inAppPurchaseFailedWithItemId(const QNText& itemId)
{
    if (!PassesGate({&itemId}))
        return;
    Store(Join({kInappPurchaseFailed, *itemId}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappPurchaseFailedWithInappItemId(*itemId); });
}

void QNAnalyticsCollector::inAppPurchaseCancelledWithItemId(const QNText& itemId)
{
    if (!PassesGate({&itemId}))
        return;
    Store(Join({kInappPurchaseCancelled, *itemId}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappPurchaseCancelledWithInappItemId(*itemId); });
}

void QNAnalyticsCollector::inAppPurchaseRefundedWithItemId(const QNText& itemId)
{
    if (!PassesGate({&itemId}))
        return;
    Store(Join({kInappPurchaseRefunded, *itemId}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappPurchaseRefundedWithInappItemId(*itemId); });
}

void QNAnalyticsCollector::inAppPurchaseRestoredWithResult(bool result)
{
    if (!PassesGate({}))
        return;
    // The result becomes part of the event name as "1" or "0", while the delegate gets the bool
    // itself.
    Store(Join({kInappPurchaseRestored, result ? "1" : "0"}), std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.inappPurchaseRestoredWithResult(result); });
}

// Free-form and timed events.

void QNAnalyticsCollector::customEventEventData(const QNText& name, const std::optional<QNDictionary>& data)
{
    if (!PassesGate({&name}))
        return;
    const std::string suffixed = Suffixed(*name);
    Store(suffixed, data);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) {
        // The delegate call has no separate name argument, so the name travels in a copy of the
        // data, replacing an entry already under that key. The stored data stays as the caller
        // gave it.
        QNDictionary copy = data.value_or(QNDictionary{});
        copy["custom_event_name"] = suffixed;
        d.custom(copy);
    });
}

void QNAnalyticsCollector::logEvent(const QNText& name)
{
    if (!PassesGate({&name}))
        return;
    const std::string suffixed = Suffixed(*name);
    Store(suffixed, std::nullopt);
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.logEvent(suffixed); });
}

void QNAnalyticsCollector::logEventEventData(const QNText& name, const std::optional<QNDictionary>& data)
{
    if (!PassesGate({&name}))
        return;
    const std::string suffixed = Suffixed(*name);
    Store(suffixed, data);
    // Missing data reaches the delegate as an empty dictionary, while the store is given none.
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.logEventWithParameters(suffixed, data.value_or(QNDictionary{})); });
}

void QNAnalyticsCollector::logTimedEvent(const QNText& name)
{
    if (!PassesGate({&name}))
        return;
    const std::string suffixed = Suffixed(*name);
    // A timed event is stored as two records with the same suffixed name: false under this key
    // marks the start and true, from endTimedEvent, the end. Nothing here pairs them or measures
    // the time between.
    Store(suffixed, QNDictionary{{kQNEndTimedEventKey, false}});
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.logTimedEvent(suffixed); });
}

void QNAnalyticsCollector::logTimedEventEventData(const QNText& name, const std::optional<QNDictionary>& data)
{
    if (!PassesGate({&name}))
        return;
    const std::string suffixed = Suffixed(*name);
    QNDictionary stored = data.value_or(QNDictionary{});
    // Set after the copy, so a caller's own entry under this key cannot override the marker. The
    // delegate gets the caller's data without this change.
    stored[kQNEndTimedEventKey] = false;
    Store(suffixed, stored);
    TellDelegate(
        [&](RBAnalyticsCollectorDelegate& d) { d.logTimedEventWithParameters(suffixed, data.value_or(QNDictionary{})); });
}

void QNAnalyticsCollector::endTimedEvent(const QNText& name)
{
    if (!PassesGate({&name}))
        return;
    const std::string suffixed = Suffixed(*name);
    Store(suffixed, QNDictionary{{kQNEndTimedEventKey, true}});
    TellDelegate([&](RBAnalyticsCollectorDelegate& d) { d.endTimedEvent(suffixed); });
}

// Lifecycle events.

void QNAnalyticsCollector::appInstall()
{
    // Lifecycle events test the id alone, not PassesGate, so they are stored whatever the app's
    // state and even after a forced stop.
    if (!Corvalin::innerId())
        return;
    Store(std::string(kAppInstall), QNDictionary{});
    TellDelegate([](RBAnalyticsCollectorDelegate& d) { d.appInstall(); });
}

void QNAnalyticsCollector::appOpen()
{
    if (!Corvalin::innerId())
        return;
    Store(std::string(kAppOpen), QNDictionary{});
    TellDelegate([](RBAnalyticsCollectorDelegate& d) { d.appStart(); });
}

void QNAnalyticsCollector::appInfo()
{
    if (!Corvalin::innerId())
        return;
    Store(std::string(kAppInfo), QNStaticAnalyticsInfo::appInfo());
    TellDelegate([](RBAnalyticsCollectorDelegate& d) { d.appInfo(); });
}

void QNAnalyticsCollector::geoInfo()
{
    if (!Corvalin::innerId())
        return;
    Store(std::string(kGeoInfo), QNStaticAnalyticsInfo::geoInfo());
    TellDelegate([](RBAnalyticsCollectorDelegate& d) { d.geoInfo(); });
}

void QNAnalyticsCollector::deviceInfo()
{
    if (!Corvalin::innerId())
        return;
    Store(std::string(kDeviceInfo), QNStaticAnalyticsInfo::deviceInfo());
    TellDelegate([](RBAnalyticsCollectorDelegate& d) { d.deviceInfo(); });
}

// Writes the length of the current session into a session_end record. It takes the change-status
// time from the session's row, looks for a session_end record already saved for this session, then
// rewrites that record's body or creates a new one. Calling it again in the same session therefore
// updates the time instead of adding a record. It works directly on the calling thread rather than
// through the queue, and does not tell the delegate.
void QNAnalyticsCollector::sessionEnd()
{
    if (!Corvalin::innerId())
        return;
    // Covers the search as well as the save: two callers that both found no record would otherwise
    // both create one.
    std::lock_guard lock(s_SessionEndLock);
    QNAnalyticsDBManager& db = QNAnalyticsDBManager::sharedManager();
    const std::string session = QNSessionManager::sharedManager().currentSessionId();
    // Owns the rows and records found below, so their plain pointers are valid just as long as it
    // lives.
    std::unique_ptr<NSManagedObjectContext> context = QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();

    std::vector<NSManagedObject*> rows;
    for (NSManagedObject* row : db.ssidDataAccess()->allSSIDWithStatus(0, true, *context))
        if (row->stringForKey(kQNSSIDName) == session)
            rows.push_back(row);
    // A wrong count is reported and the work goes on; with several rows the first supplies the
    // time.
    if (rows.size() != 1)
        QN_WARNING("Session inconsistency! Application must have one active session with current session id only but "
                   "has %i",
                   int(rows.size()));

    // Only records written as "session_end" can be one: the indexed name
    // column finds them without reading every body of the session.
    std::vector<NSManagedObject*> records;
    for (NSManagedObject* record :
         QNFetch(*context, kQNEventEntity, NSPredicate::predicateWithFormat("(event == %@)", std::string(kSessionEnd)),
                 true))
    {
        // A record without a session id compares unequal to session and is skipped as well.
        const std::optional<std::string> ssid = record->stringForKey(kQNEventSSID);
        const std::optional<std::string> body = record->stringForKey(kQNEventBody);
        if (ssid != session || !body)
            continue;
        // A body is a few hundred bytes: a pool on the stack spares the
        // default 64 KB chunk, which costs the heap a consolidation on
        // every session end.
        char pool[2048];
        // Declared before the document, which must not outlive it, and inside the loop, so each
        // body starts with the whole buffer. A body that needs more makes the allocator take heap
        // chunks. The 256 is the initial capacity of the parser's stack.
        rapidjson::MemoryPoolAllocator<> values(pool, sizeof pool);
        rapidjson::Document document(&values, 256);
        // Iterative parsing keeps the call depth constant however deeply the body nests.
        document.Parse<rapidjson::kParseIterativeFlag>(body->data(), body->size());
        if (document.HasParseError() || !document.IsObject())
        {
            QN_WARNING("event body isn't a valid json format %s", ParsedValueText(document).c_str());
            continue;
        }
        // FindMember needs an object, which the check above ensures. The name inside the body has
        // to agree with the name column before the record counts as the session's end.
        auto event = document.FindMember("event");
        if (event != document.MemberEnd() && event->value.IsString() && std::string_view(event->value.GetString()) == kSessionEnd)
            records.push_back(record);
    }
    if (records.size() > 1)
        QN_WARNING("amount of end_session events for session %s is %i, but must be 0 or 1 only!", session.c_str(),
                   int(records.size()));

    const double changed = rows.empty() ? 0.0 : std::trunc(rows.front()->doubleForKey(kQNSSIDChangeStatusTime).value_or(0.0));
    // Both steps drop fractions: a change at 1000.7 becomes 1000, and at 1060.5 the difference of
    // 60.5 becomes 60.
    const double spent = std::trunc(QNAnalyticsNow() - changed);
    // The store's times are the library's own; a value outside the 64-bit
    // range is taken as 0 rather than converted undefined.
    const std::int64_t timeOn = std::isfinite(spent) && std::fabs(spent) < 9.2e18 ? std::int64_t(spent) : 0;
    // 1 marks an end reached with background sessions enabled and the app not active; any other
    // case is 0.
    const std::int64_t type = Corvalin::backgroundSessionEnabled() && !ApplicationActive() ? 1 : 0;
    const QNDictionary data{{"time_on", timeOn}, {"type", type}};

    NSManagedObject* record = nullptr;
    if (!records.empty())
    {
        // Just the first record is rewritten; further ones, reported above, stay as they are.
        record = records.front();
        std::optional<std::string> body = QNEventBuilder::createEventBodyWithName(std::string(kSessionEnd), data);
        record->setValueForKey(body ? NSAttributeValue(std::move(*body)) : NSAttributeValue(), kQNEventBody);
    }
    else
        record = QNEventBuilder::createEventWithNameForSession(std::string(kSessionEnd), data, session, *context);
    db.eventDataAccess()->saveEvent(record, *context);
}

// Stores a crash under the session the caller names rather than the current one, hence the builder
// call that takes a session. Without a crash text or an inner id nothing is stored.
void QNAnalyticsCollector::appCrashAtSession(const QNText& crash, const std::string& session)
{
    if (!crash || !Corvalin::innerId())
        return;
    // As in Store, the arguments are borrowed by reference, so the task has to finish before
    // addTask returns.
    QNAnalyticsQueue::addTask([&] {
        std::unique_ptr<NSManagedObjectContext> context =
            QNAnalyticsCoreDataManager::sharedManager().managedObjectContext();
        NSManagedObject* record = QNEventBuilder::createEventWithNameForSession(
            std::string(kAppCrash), QNDictionary{{"stacktrace", *crash}}, session, *context);
        QNAnalyticsDBManager::sharedManager().eventDataAccess()->saveEvent(record, *context);
    });
}

// Installs the capture, then turns the crash log kept in the user defaults into events. The log is
// a JSON object from session id to crash text, so {"s1":"trace","s2":5} yields one event, for s1;
// the number is skipped.
void QNAnalyticsCollector::subscribeToCrash()
{
    QNAnalyticsCrashCapture::install();
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    if (const std::optional<std::string> stored = defaults.stringForKey(kRBCrashLogKey))
    {
        if (const std::optional<QNDictionary> crashes = QNDictionaryFromJSON(stored->c_str()))
            for (const auto& [session, text] : *crashes)
                if (const std::string* crash = std::get_if<std::string>(&text))
                    appCrashAtSession(*crash, session);
        // Removed after the events are handed to the store, so a process that dies in between
        // repeats a crash rather than losing it. A log that does not parse is removed too and is
        // not tried again at the next start.
        defaults.removeObjectForKey(kRBCrashLogKey);
        defaults.synchronize();
    }
    // Ends the subscription from inside its own callback, so a later broadcast does not install
    // the capture again.
    NSNotificationCenter::defaultCenter().removeObserver(&kCrashObserver);
}

void QNAnalyticsCollector::resetForTesting()
{
    setAnalyticsCollectorDelegate(nullptr);
    // Needed when no broadcast has come yet, since the subscription would otherwise reach into the
    // next test.
    NSNotificationCenter::defaultCenter().removeObserver(&kCrashObserver);
}
