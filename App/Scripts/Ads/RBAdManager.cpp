/*
 * Drives the ad client from engine callbacks: it waits for the config loader, registers with the
 * native ad side, turns native JSON messages into class events and runs a timed display sequence.
 * Awake leads to Initialize once the config is ready, and Initialize keeps a single instance,
 * names its object and passes that name to the native listeners. Update polls scene, time scale
 * and orientation and raises events, which the stored forwarders pass to RBAdMediation. The
 * sequence steps itself through coroutines that share static wait state. EnsureClassState builds
 * the static state on first use.
 */
#include "App/Scripts/Ads/RBAdManager.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBAdTestMenu.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "App/Scripts/Ads/RBWebClient.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <initializer_list>

namespace AdScripts
{
    using OrvanEngine::Object;
    using Scripting::Ref;
    using Scripting::StringRef;
    using ObjectRef = Ref<System::Object>;

    namespace
    {
        Ref<JsonObject> ReadOptionsFile(StringRef& path)
        {
            path = RBAdConfigLoader::StreamingAssetPath(RBAdConfigLoader::kOptionsFileName);
            return RBJson::AsObject(RBJson::Deserialize(System::IO::File::ReadAllText(path)));
        }

        // The member removed and added again with the value; the file then
        // holds the whole object, laid out.
        void StoreOption(const char16_t* key, bool value)
        {
            StringRef path;
            const Ref<JsonObject> root = ReadOptionsFile(path);
            if (root == nullptr)
                return;
            // Add raises on a key that is already there, as a managed dictionary does, so the old
            // entry goes first. The other members are written back as they were decoded.
            root->Remove(Text(key));
            root->Add(Text(key), RBJson::BoxBool(value));
            System::IO::File::WriteAllText(path, RBJson::PrettyPrint(RBJson::Serialize(root)));
        }

        // Numbers the names from 0 in the order given, so three names get 0, 1 and 2. The case
        // labels in onAdEvent rest on this order, and a name may be moved only together with its
        // case.
        Ref<RBAdManager::Table> MakeTable(std::initializer_list<const char16_t*> names)
        {
            const Ref<RBAdManager::Table> table = Scripting::NewDictionary<StringRef, std::int32_t>();
            std::int32_t value = 0;
            for (const char16_t* name : names)
                table->Add(Text(name), value++);
            return table;
        }

        // The table's value for the text; -1 for a null or absent text.
        std::int32_t Lookup(Ref<RBAdManager::Table>& table, std::initializer_list<const char16_t*> names, const StringRef& text)
        {
            // The names are used only to build the table on the first call. Later calls reuse it
            // until ResetStatics clears it, so a table must be passed the same names each time.
            if (table == nullptr)
                table = MakeTable(names);
            std::int32_t value = -1;
            // A failed managed lookup sets the out value to 0, which is the first name's number,
            // so a miss returns -1 explicitly.
            if (text == nullptr || !table->TryGetValue(text, value))
                return -1;
            return value;
        }

        // A payload member that must be present and a text or null.
        StringRef TextOrNull(const Ref<JsonObject>& map, const char16_t* key)
        {
            return Scripting::Cast<System::String>(map->get_Item(Text(key)));
        }

        Ref<JsonObject> PayloadObject(const StringRef& payload)
        {
            const Ref<JsonObject> map = RBJson::AsObject(RBJson::Deserialize(payload));
            if (map == nullptr)
                ThrowScriptingException(NewScriptingException(System::InvalidCastException::s_ScriptingClass,
                                                              "The payload is not a JSON object."));
            return map;
        }

        void RecordPayloadFailure(const StringRef& payload)
        {
            const std::u16string line = RBAdManager::kPayloadFailureLabel + Units(payload);
            RBAdManager::AppendHistory(line + u"\n");
            RBAdManager::get_logger()->Log(Text(line));
        }
    }

    void RBAdManager::Construct()
    {
        forwardEngineEvents = true;
        // An empty last name keeps the first scene from counting as a change, and a stored scale
        // of 1 keeps a first frame at normal speed from being examined as a time scale change.
        lastLevelName = Text(u"");
        lastTimeScale = 1.0f;
    }

    // Builds the class state once until the next reset. The history text and the logger are made
    // only when absent, because get_historyText and get_logger can create them earlier and what
    // they hold must stay.
    void RBAdManager::EnsureClassState()
    {
        if (classReady)
            return;
        classReady = true;
        overrides = Scripting::ArrayRef<Scripting::Bool>::New(5);
        useOverrides = false;
        title = Text(kTitle);
        if (historyText == nullptr)
            historyText = Text(u"");
        if (logger == nullptr)
            logger = RBScriptLogger::Create(Text(kLoggerPrefix));
        sequenceIndex = 0;
        sequenceTime = 30;
        waitStep = 0.5f;
        if (listenerName == nullptr)
            listenerName = Text(u"");
        testMenu = RBAdTestMenu::New();
        dialog = RBAdDialog::New();
        // Made once and kept, so that adding and removing use the same delegates. The index ties
        // each forwarder to its event: 0 new scene, 1 pause, 2 resume, 3 inactive, 4 orientation.
        forwarders = Scripting::ArrayRef<ActionRef>::New(5);
        forwarders[0] = Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::NewSceneEvent>();
        forwarders[1] = Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::PauseSceneEvent>();
        forwarders[2] = Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::ResumeSceneEvent>();
        forwarders[3] = Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::ApplicationInactiveEvent>();
        forwarders[4] = Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::OrientationChanged>();
    }

    // ---- Life cycle ----

    void RBAdManager::Awake()
    {
        EnsureClassState();
        if (!Object::op_Implicit(RBAdConfigLoader::host))
            OrvanEngine::GameObject::New(Scripting::NewString(RBAdConfigLoader::kObjectName))->AddComponent<RBAdConfigLoader>();
        const Ref<RBAdManager> self(this);
        // Initialize may run inside this call, when the files are already loaded, or later from
        // the loader's CheckReady.
        RBAdConfigLoader::WhenReady(
            Scripting::NewClosureDelegate<RBAdConfigLoader::ReadyHandler>([self] { self->Initialize(); }));
    }

    void RBAdManager::Initialize()
    {
        EnsureClassState();
        if (instance != nullptr)
        {
            Object::Destroy(get_gameObject());
            return;
        }
        instance = this;
        const Ref<OrvanEngine::GameObject> go = get_gameObject();
        Object::DontDestroyOnLoad(go);
        go->set_name(Scripting::NewString(kObjectName));
        // The native side is given this name for its listeners, so it must be set before
        // AddAdListener and before SetCrossPromoOnce, which fetches it through get_listenerName.
        listenerName = go->get_name();
        if (useOverrides)
            ApplyOverrides();
        if (forwardEngineEvents)
        {
            add_OnNewScene(forwarders[0]);
            add_OnPause(forwarders[1]);
            add_OnResume(forwarders[2]);
            add_OnApplicationInactive(forwarders[3]);
            add_OnOrientationChanged(forwarders[4]);
        }
        const Ref<RBAdManager> self(this);
        skipHandler = Scripting::NewClosureDelegate<RBAdAction>([self] { self->SkipSequence(); });
        noticeHandler = Scripting::NewClosureDelegate<RBAdAction>([] {});
        add_OnSkipRequest(skipHandler);
        add_OnSequenceNotice(noticeHandler);
        if (debugAdapter)
            RBAdMediation::SetDebugMode(true);
        if (showHistory)
            SubscribeHistory();
        for (const char16_t* kind : {kBannerKind, kInterstitialKind, kVideoKind, kRewardedKind})
            RBAdMediation::AddAdListener(listenerName, Text(kind));
        if (applyCrossPromoOnce)
            RBCrossPromoEvents::SetCrossPromoOnce(crossPromoOnce);
        // Set before the callbacks, so that one of them calling WhenReady is run at once.
        isReady = true;
        RaiseReady();
    }

    // Copies the values in the order SetOverrides stores them. Update calls this on each frame
    // while useOverrides is set, so the handlers are rebuilt only when the forwarding flag
    // differs; the casts compare the two as truth values.
    void RBAdManager::ApplyOverrides()
    {
        debugAdapter = overrides[0];
        showHistory = overrides[1];
        applyCrossPromoOnce = overrides[3];
        crossPromoOnce = overrides[4];
        if (bool(overrides[2]) != bool(forwardEngineEvents))
        {
            forwardEngineEvents = overrides[2];
            ApplyEngineEventForwarding();
        }
    }

    // Removing comes first so that a repeated call replaces the subscriptions instead of adding to
    // them. Removing a handler that is not subscribed changes nothing.
    void RBAdManager::ApplyEngineEventForwarding()
    {
        EnsureClassState();
        remove_OnNewScene(forwarders[0]);
        remove_OnPause(forwarders[1]);
        remove_OnResume(forwarders[2]);
        remove_OnApplicationInactive(forwarders[3]);
        remove_OnOrientationChanged(forwarders[4]);
        if (!forwardEngineEvents)
            return;
        add_OnNewScene(forwarders[0]);
        add_OnPause(forwarders[1]);
        add_OnResume(forwarders[2]);
        add_OnApplicationInactive(forwarders[3]);
        add_OnOrientationChanged(forwarders[4]);
    }

    void RBAdManager::Update()
    {
        if (useOverrides)
            ApplyOverrides();
        // The timer is summed from frame times and normally trails the engine's time since the
        // level load. When a load sets that time back, say from 12 to 0.1 seconds, the timer is
        // suddenly ahead and the scene name is checked.
        if (levelTimer >= OrvanEngine::Time::get_timeSinceLevelLoad())
            CheckSceneChange();
        else
            levelTimer += OrvanEngine::Time::get_deltaTime();
        if (OrvanEngine::Time::get_timeScale() != lastTimeScale)
            CheckTimeScale();
        CheckOrientation();
    }

    void RBAdManager::CheckSceneChange()
    {
        const StringRef name = OrvanEngine::Application::get_loadedLevelName();
        if (System::String::Equals(name.Get(), lastLevelName.Get()))
            return;
        // A change counts only when the scene just left had a name and was not the start level.
        // Only then are the loaded objects searched, and one whose name holds the marker cancels
        // the event.
        bool counts = lastLevelName != nullptr && lastLevelName->GetLength() > 0 && Units(lastLevelName) != kStartLevelName;
        if (counts)
        {
            const auto objects = Object::FindObjectsOfType<OrvanEngine::GameObject>();
            for (std::int32_t i = 0; i < objects.Length() && counts; ++i)
            {
                if (Units(objects[i]->get_name()).find(kNoAdSceneMarker) != std::u16string::npos)
                    counts = false;
            }
        }
        // Stored also for a change that does not count, and before the event, so the same change
        // is not examined again on the next frame even if a handler throws.
        levelTimer = 0.0f;
        lastLevelName = name;
        if (counts)
            RaiseNewScene();
    }

    // Only a move to or from 0 raises an event. Going from 1 to 0.5 just stores 0.5, from 0.5 to 0
    // raises the pause, and from 0 to 0.5 the resume. Update calls this only when the scale
    // differs from the stored one, so a lasting 0 does not repeat the pause.
    void RBAdManager::CheckTimeScale()
    {
        const float scale = OrvanEngine::Time::get_timeScale();
        if (scale != 0.0f)
        {
            const float previous = lastTimeScale;
            lastTimeScale = scale;
            if (previous == 0.0f)
                RaiseResume();
            return;
        }
        RaisePause();
        lastTimeScale = 0.0f;
    }

    void RBAdManager::CheckOrientation()
    {
        const std::int32_t orientation = OrvanEngine::Screen::get_orientation();
        if (orientation == lastOrientation)
            return;
        lastOrientation = orientation;
        RaiseOrientationChanged();
    }

    void RBAdManager::WhenReady(ActionRef callback)
    {
        if (isReady)
        {
            callback->Invoke();
            return;
        }
        add_OnReady(callback);
    }

    // ---- Native events ----

    void RBAdManager::onAdEvent(StringRef payload)
    {
        EnsureClassState();
        StringRef kind;
        StringRef event;
        try
        {
            // kind is stored before event is read, so a failure in the event member keeps a kind
            // that was read. A JSON null does not raise; it leaves a null text, which Lookup turns
            // into -1.
            const Ref<JsonObject> map = PayloadObject(payload);
            kind = TextOrNull(map, kKindKey);
            event = TextOrNull(map, kEventKey);
        }
        catch (const ThrownScriptingException&)
        {
            RecordPayloadFailure(payload);
            if (kind == nullptr)
                kind = RBAdConfigLoader::DefaultMode();
            event = RBAdConfigLoader::DefaultMode();
        }
        // The order of the names fixes the case numbers, here and in the inner switches. An
        // unknown kind falls to the default case and an unknown event to its kind's Other event;
        // video events go through the interstitial hub.
        const std::int32_t kindValue = Lookup(kinds, {kBannerKind, kInterstitialKind, kVideoKind, kRewardedKind}, kind);
        switch (kindValue)
        {
        case 0:
            switch (Lookup(bannerEvents, {kLoadEvent, kImpressionEvent}, event))
            {
            case 0:
                RBBannerEvents::RaiseBannerLoaded();
                return;
            case 1:
                RBBannerEvents::RaiseBannerShown();
                return;
            default:
                RBBannerEvents::RaiseBannerOther();
                return;
            }
        case 1:
            switch (Lookup(interstitialEvents, {kLoadEvent, kImpressionEvent, kCloseEvent}, event))
            {
            case 0:
                RBInterstitialEvents::RaiseInterstitialLoaded();
                return;
            case 1:
                RBInterstitialEvents::RaiseInterstitialShown();
                return;
            case 2:
                RBInterstitialEvents::RaiseInterstitialClosed();
                return;
            default:
                RBInterstitialEvents::RaiseInterstitialOther();
                return;
            }
        case 2:
            switch (Lookup(videoEvents, {kLoadEvent, kImpressionEvent, kCloseEvent}, event))
            {
            case 0:
                RBInterstitialEvents::RaiseVideoLoaded();
                return;
            case 1:
                RBInterstitialEvents::RaiseVideoShown();
                return;
            case 2:
                RBInterstitialEvents::RaiseVideoClosed();
                return;
            default:
                RBInterstitialEvents::RaiseVideoOther();
                return;
            }
        case 3:
            switch (Lookup(rewardedEvents, {kLoadEvent, kImpressionEvent, kRewardEvent}, event))
            {
            case 0:
                RBRewardedEvents::RaiseRewardedLoaded();
                return;
            case 1:
                RBRewardedEvents::RaiseRewardedShown();
                return;
            case 2:
                RewardPath(payload);
                return;
            default:
                RBRewardedEvents::RaiseRewardedOther();
                return;
            }
        default:
            RBCrossPromoEvents::RaiseOtherAdEvent();
        }
    }

    // The native side sends the amount under "reward" in "data" and no name:
    // a missing name is the empty text, not a failure.
    void RBAdManager::RewardPath(const StringRef& payload)
    {
        // A payload that cannot be read still raises the reward event, with amount 0, so
        // subscribers must allow for 0. The name is kept if it was read before the failure.
        std::int32_t amount = 0;
        StringRef name = Text(u"");
        try
        {
            const Ref<JsonObject> data = Scripting::Cast<JsonObject>(PayloadObject(payload)->get_Item(Text(kDataKey)));
            if (data == nullptr)
                ThrowScriptingNullReference();
            ObjectRef value;
            if (data->TryGetValue(Text(kNameKey), value) && value != nullptr)
                name = Scripting::Cast<System::String>(value);
            // The amount is unboxed as a double, so a text or null there raises and ends in the
            // catch below.
            amount = Scripting::ConvertToInt32(Scripting::Unbox<double>(data->get_Item(Text(kAmountKey))));
        }
        catch (const ThrownScriptingException&)
        {
            RecordPayloadFailure(payload);
            amount = 0;
        }
        RBRewardedEvents::RaiseRewarded(amount, name);
    }

    void RBAdManager::OnCrossPromoMessage(StringRef)
    {
        RBAdMediation::CrossPromoCallback();
    }

    void RBAdManager::OnAdDisabledMessage(StringRef answer)
    {
        RBAdMediation::AdDisabledCallback(answer != nullptr ? answer : Text(u""));
    }

    // ---- The options file ----

    void RBAdManager::LoadSettingsFromOptionsFile()
    {
        StringRef path;
        const Ref<JsonObject> root = ReadOptionsFile(path);
        if (root == nullptr)
            return;
        // The file holds the flag in the opposite sense: true for disabling means no forwarding.
        // StoreEngineEventsToOptionsFile inverts it again on the way back.
        forwardEngineEvents =
            !Scripting::Unbox<Scripting::Bool>(root->get_Item(Text(RBAdConfigLoader::kDisableEngineEventsKey)));
        applyCrossPromoOnce = Scripting::Unbox<Scripting::Bool>(root->get_Item(Text(RBAdConfigLoader::kApplyCrossPromoOnceKey)));
    }

    void RBAdManager::StoreEngineEventsToOptionsFile()
    {
        StoreOption(RBAdConfigLoader::kDisableEngineEventsKey, !forwardEngineEvents);
    }

    void RBAdManager::StoreCrossPromoToOptionsFile()
    {
        StoreOption(RBAdConfigLoader::kApplyCrossPromoOnceKey, applyCrossPromoOnce);
    }

    // ---- The display sequence ----

    void RBAdManager::StartSequence(Items items, bool speedUp)
    {
        EnsureClassState();
        sequenceItems = items;
        speedUpOnSkip = speedUp;
        // Starts at -1 because NextSequenceStep counts up before it uses the index. An empty list
        // therefore goes straight to the closing part.
        sequenceIndex = -1;
        skipRequested = false;
        NextSequenceStep();
    }

    void RBAdManager::NextSequenceStep()
    {
        if (skipRequested)
        {
            // skipRequested stays set, so with speedUpOnSkip each later step keeps the short
            // delays and the closing part still sees the skip. Otherwise the index jumps to the
            // end: with 5 items it becomes 5, then 6 below, and the sequence closes.
            if (speedUpOnSkip)
                shortDelays = true;
            else
                sequenceIndex = sequenceItems.Length();
        }
        ++sequenceIndex;
        const std::int32_t count = sequenceItems.Length();
        if (sequenceIndex < count)
        {
            // Shares the total time among the items: 30 seconds and 5 items give c = 6 and a
            // normal wait d between 3 and 6. The division sits inside the range test, so count is
            // not 0 here.
            const float c = float(sequenceTime) / float(count);
            // One draw per step: a float draw before the integer one would
            // shift every later random number.
            const float d = shortDelays ? float(OrvanEngine::Random::Range(std::int32_t(2), std::int32_t(4)))
                                        : OrvanEngine::Random::Range(c * 0.5f, c);
            // Step 0 only waits and announces no item. The second argument comes to 0.75 * c / d;
            // with c = 6 and d = 4.5 it is 1, and a shorter wait gives a larger value.
            if (sequenceIndex != 0 && OnSequenceItem != nullptr)
                OnSequenceItem->Invoke(sequenceItems[sequenceIndex], (c - 0.25f * c) / d);
            const Ref<RBAdManager> self(this);
            StartCoroutine(WaitAndCall(d, Scripting::NewClosureDelegate<RBAdAction>([self] { self->NextSequenceStep(); })));
            return;
        }
        remove_OnSkipRequest(skipHandler);
        remove_OnSequenceNotice(noticeHandler);
        RBAdMediation::RemoveInterstitialListener();
        RaiseSequenceFinished();
        // Only a skipped sequence records the day and shows the mandatory interstitial;
        // CheckDailyGate compares the stored day. sequenceDone is set in both cases and closes
        // that gate until ResetStatics.
        if (skipRequested)
        {
            OrvanEngine::PlayerPrefs::SetInt(Text(kDayKey), LocalDayOfYear());
            OrvanEngine::PlayerPrefs::Save();
            RBAdMediation::ShowMandatoryInterstitial();
            shownToday = true;
        }
        sequenceDone = true;
    }

    ObjectRef RBAdManager::WaitAndCall(float seconds, ActionRef callback)
    {
        return WaitSteps(seconds, callback);
    }

    Scripting::Enumerator RBAdManager::WaitSteps(float seconds, ActionRef callback)
    {
        // Waits in slices of waitStep so that a skip takes effect at the end of the current slice.
        // For 3.2 seconds and slices of 0.5 the loop runs 7 times, 3.5 seconds in all. The elapsed
        // time is static, so only one wait may run at a time.
        while (waitElapsed < seconds && !waitCancelled)
        {
            waitElapsed += waitStep;
            co_yield OrvanEngine::WaitForSeconds::New(waitStep);
        }
        // Reset before the callback, which may start the next wait on these same fields.
        waitElapsed = 0.0f;
        waitCancelled = false;
        callback->Invoke();
    }

    void RBAdManager::SkipSequence()
    {
        get_logger()->Log(Text(kSkipText));
        skipRequested = true;
        waitCancelled = true;
    }

    // Tells the caller whether the sequence should start now. A managed exception in the gate is
    // logged and counts as no.
    bool RBAdManager::ShouldRunSequence()
    {
        EnsureClassState();
        if (instance == nullptr)
            return false;
        try
        {
            return CheckDailyGate();
        }
        catch (const ThrownScriptingException& thrown)
        {
            const auto* exception = static_cast<System::Exception*>(thrown.GetException());
            get_logger()->Log(Text(kGateFailureLabel + Units(exception != nullptr ? exception->GetMessage() : nullptr)));
            return false;
        }
    }

    bool RBAdManager::CheckDailyGate()
    {
        if (sequenceDone)
            return false;
        // The native listener is set even when shownToday is already true, as this call comes
        // before that test.
        listenerAccepted = RBAdMediation::SetInterstitialListener(get_listenerName());
        if (shownToday)
            return false;
        if (!RBWebClient::IsInternetReachable())
            return false;
        if (!listenerAccepted)
            return false;
        // A missing entry reads as -1, which no day number equals, as those run from 1 to 366, so
        // a first run passes. On a match shownToday is set, which ends later checks before the
        // network and the stored day are looked at.
        if (OrvanEngine::PlayerPrefs::GetInt(Text(kDayKey), -1) != LocalDayOfYear())
            return true;
        shownToday = true;
        return false;
    }

    void RBAdManager::ShowExitOrMandatory(bool onExit)
    {
        if (onExit)
            RBAdMediation::ShowInterstitialOnExit();
        else
            RBAdMediation::ShowMandatoryInterstitial();
    }

    // Gives the day of the year from 1 to 366 in local time. The date is found by integer
    // arithmetic on years that start in March, which puts the leap day last, in eras of 400 years
    // or 146097 days.
    std::int32_t RBAdManager::LocalDayOfYear()
    {
        // Days since 0001-01-01 of the local time, to the civil date.
        const std::int64_t days = System::DateTime::get_Now().m_Ticks / (System::DateTime::kTicksPerSecond * 86400);
        // Shifted to days since 1970-01-01 for the civil-date arithmetic.
        const std::int64_t z = days - 719162 + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const std::int64_t doe = z - era * 146097;
        // doe is the day within the era. The three divisors correct for the leap days of 4, 100
        // and 400 years, so that dividing by 365 gives the year of the era.
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // mp counts months from March as 0. Values 0 to 9 are March to December, and 10 and 11 are
        // January and February, which belong to the next calendar year, hence the 1 added to year.
        const std::int64_t mp = (5 * doy + 2) / 153;
        const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
        const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
        static constexpr std::int32_t kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // For the first of March in a leap year doy is 0, so mp is 0, month 3 and day 1, and the
        // result is 59 + 1 + 1 = 61.
        return kBefore[month - 1] + std::int32_t(day) + (leap && month > 2 ? 1 : 0);
    }

    void RBAdManager::RaiseSequenceNotice()
    {
        if (instance != nullptr && OnSequenceNotice != nullptr)
            OnSequenceNotice->Invoke();
    }

    // ---- Class state ----

    StringRef RBAdManager::get_listenerName()
    {
        EnsureClassState();
        return listenerName;
    }

    StringRef RBAdManager::get_historyText()
    {
        // Works before EnsureClassState has run, which then keeps the text made here.
        if (historyText == nullptr)
            historyText = Text(u"");
        return historyText;
    }

    void RBAdManager::AppendHistory(std::u16string_view text)
    {
        historyText = Text(Units(get_historyText()) + std::u16string(text));
    }

    Ref<RBScriptLogger> RBAdManager::get_logger()
    {
        if (logger == nullptr)
            logger = RBScriptLogger::Create(Text(kLoggerPrefix));
        return logger;
    }

    void RBAdManager::SetOverrides(bool debug, bool history, bool forward, bool applyOnce, bool once)
    {
        EnsureClassState();
        overrides[0] = debug;
        overrides[1] = history;
        overrides[2] = forward;
        overrides[3] = applyOnce;
        overrides[4] = once;
        // Set last, once the array is filled. The values take effect at the next ApplyOverrides,
        // from Initialize or Update.
        useOverrides = true;
    }

    // useOverrides must be cleared together with the overrides array, since ApplyOverrides indexes
    // it without a null test. Clearing classReady lets the next EnsureClassState build the state
    // again; the 30 and 0.5 repeat its starting values.
    void RBAdManager::ResetStatics()
    {
        OnNewScene = nullptr;
        OnPause = nullptr;
        OnResume = nullptr;
        OnApplicationInactive = nullptr;
        OnOrientationChanged = nullptr;
        OnSkipRequest = nullptr;
        OnSequenceFinished = nullptr;
        OnReady = nullptr;
        OnSequenceNotice = nullptr;
        OnSequenceItem = nullptr;
        overrides = nullptr;
        useOverrides = false;
        title = nullptr;
        historyText = nullptr;
        logger = nullptr;
        instance = nullptr;
        isReady = false;
        sequenceItems = nullptr;
        sequenceIndex = 0;
        speedUpOnSkip = false;
        shortDelays = false;
        sequenceTime = 30;
        shownToday = false;
        listenerAccepted = false;
        skipRequested = false;
        sequenceDone = false;
        waitElapsed = 0.0f;
        waitStep = 0.5f;
        waitCancelled = false;
        listenerName = nullptr;
        testMenu = nullptr;
        dialog = nullptr;
        forwarders = nullptr;
        skipHandler = nullptr;
        noticeHandler = nullptr;
        historyWriters = nullptr;
        disabledWriter = nullptr;
        rewardWriter = nullptr;
        dialogOpener = nullptr;
        RBAdDialog::ResetStatics();
        kinds = nullptr;
        bannerEvents = nullptr;
        interstitialEvents = nullptr;
        videoEvents = nullptr;
        rewardedEvents = nullptr;
        classReady = false;
    }

    // ---- RBUserInfo ----

    void RBUserInfo::Send()
    {
        const Ref<JsonObject> info = RBJson::NewObject();
        info->Add(Text(u"gender"), gender);
        info->Add(Text(u"birthday"), birthday);
        info->Add(Text(u"maritalStatus"), maritalStatus);
        info->Add(Text(u"age"), age);
        // Serialised once, so the log and the native side get the same text.
        const StringRef text = RBJson::Serialize(info);
        RBAdManager::get_logger()->Log(Text(kUserInfoLabel + Units(text)));
        RBAdMediation::SetDebugMode(true);
        RBAdMediation::SetUserInfo(text);
    }
}
