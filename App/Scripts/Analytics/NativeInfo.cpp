/*
 * Carries analytics calls from script code to C functions, through a table of function pointers
 * shared by the whole class. A typical method runs its work inside Guarded, where Utf8 makes the
 * temporary C strings, the table entry is called, and Line then logs the text put together with
 * Shown. Events with a dictionary pass through DictionaryJson first, so a failure there prevents
 * both the native call and the log line. The table, the logger and the logging switch are static
 * state that lasts until ResetStatics puts it back.
 */
#include "App/Scripts/Analytics/NativeInfo.h"

#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Pods/Corvalin/Corvalin/CorvalinEntryPoints.h"

#include <exception>
#include <optional>
#include <string>

namespace AppScripts
{
    namespace
    {
        using Scripting::StringRef;

        // The table lives on the heap and is not deleted, so calls made during static destruction
        // still find it. Replacing the entries overwrites the table's contents and leaves this
        // pointer alone.
        NativeInfoEntryPoints* s_EntryPoints = new NativeInfoEntryPoints(NativeLibraryEntryPoints());

        // A UTF-8 copy that lives for the call; none stays a null pointer.
        class Utf8
        {
        public:
            explicit Utf8(const StringRef& text)
            {
                // A null text leaves the optional empty, while an empty text fills it, so the
                // native side can tell a null pointer from "".
                if (text != nullptr)
                    m_Text = Scripting::ToUTF8(text);
            }
            // The pointer belongs to m_Text and dies with this object. In the calls below the
            // temporary lasts until the end of the full expression, which is just after the native
            // function returns; a native function that keeps the text has to copy it.
            const char* get() const { return m_Text ? m_Text->c_str() : nullptr; }

        private:
            std::optional<std::string> m_Text;
        };

        // Null and empty texts look the same in a log line, unlike in the native call.
        std::string Shown(const StringRef& text) { return text != nullptr ? Scripting::ToUTF8(text) : std::string(); }

        // Runs the call; a failure goes to the bridge's exception log.
        template <class Call>
        void Guarded(Call call)
        {
            try
            {
                call();
            }
            catch (const ThrownScriptingException& thrown)
            {
                // This reads the field and not get_logger, so handling a failure does not create a
                // logger. While none has been made, the failure is dropped without a record.
                const Scripting::Ref<AdScripts::RBScriptLogger> log = NativeInfo::logger;
                if (log != nullptr)
                    log->LogException(Scripting::Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())));
            }
            catch (const std::exception& failure)
            {
                // The native side's own failure (out of memory): stopped here.
                const Scripting::Ref<AdScripts::RBScriptLogger> log = NativeInfo::logger;
                if (log != nullptr)
                    log->LogError(Scripting::NewString(std::string("native call failed: ") + failure.what()));
            }
        }

        // The line, while logging is on.
        void Line(const std::string& text)
        {
            // The switch is tested first, so with logging off no logger is created here. The
            // caller has already built the text by then, whatever the switch says.
            if (NativeInfo::LoggingEnabled && NativeInfo::get_logger() != nullptr)
                NativeInfo::get_logger()->Log(Scripting::NewString(text));
        }

        constexpr char kModeSeparator[] = ", mode ";
        constexpr char kVolumeSeparator[] = ", volume ";
        constexpr char kTargetSeparator[] = ", target ";
        constexpr char kDataSeparator[] = ", data ";
        constexpr char kItemSeparator[] = ", item ";
        constexpr char kSceneSeparator[] = ", scene ";
        constexpr char kStartedText[] = "Application started";
        constexpr char kPausedText[] = "Application paused";
    }

    NativeInfoEntryPoints NativeLibraryEntryPoints()
    {
        // The entries are matched to the fields of NativeInfoEntryPoints by position. Many share a
        // signature, so two swapped lines would still compile and send the wrong event; a new
        // field needs its entry at the same place.
        return {&_qnButtonClick,
                &_qnSceneStart,
                &_qnLevelStart,
                &_qnLevelWin,
                &_qnLevelLose,
                &_qnLootAppend,
                &_qnLootConsume,
                &_qnGameOver,
                &_qnInAppShopButtonClick,
                &_qnInAppItemButtonClick,
                &_qnInAppPurchaseCompleted,
                &_qnInAppPurchaseFailed,
                &_qnInAppPurchaseCancelled,
                &_qnInAppPurchaseRefunded,
                &_qnInAppPurchaseRestored,
                &_qnCustomEvent,
                &_qnLogEvent,
                &_qnLogEventWithData,
                &_qnLogTimedEvent,
                &_qnLogTimedEventWithData,
                &_qnEndTimedEvent,
                &_qnStubA,
                &_qnStubB};
    }

    // The struct is copied into the table, so the caller's own may go away afterwards.
    void NativeInfo::SetEntryPoints(const NativeInfoEntryPoints& entryPoints) { *s_EntryPoints = entryPoints; }

    Scripting::Ref<AdScripts::RBScriptLogger> NativeInfo::get_logger()
    {
        // Made on first use, and made anew on the first use after ResetStatics has cleared it.
        if (logger == nullptr)
            logger = AdScripts::RBScriptLogger::Create(Scripting::NewString(std::u16string_view(kLoggerPrefix)));
        return logger;
    }

    void NativeInfo::ResetStatics()
    {
        logger = nullptr;
        LoggingEnabled = false;
        *s_EntryPoints = NativeLibraryEntryPoints();
    }

    StringRef NativeInfo::DictionaryJson(const Scripting::Ref<TextDictionary>& data)
    {
        // The logging methods call this inside Guarded, which catches the exception; code that
        // calls DictionaryJson directly receives it.
        if (data == nullptr)
            ThrowScriptingNullReference();
        const Scripting::Ref<AdScripts::JsonObject> table = AdScripts::RBJson::NewObject();
        data->ForEach([&](const StringRef& key, const StringRef& value) {
            table->set_Item(key, Scripting::Ref<System::Object>(value.Get()));
        });
        return AdScripts::RBJson::Serialize(Scripting::Ref<System::Object>(table.Get()));
    }

    void NativeInfo::ButtonClick(StringRef name)
    {
        Guarded([&] {
            // The log line follows the native call here and in the methods below, so a line shows
            // that the call has returned.
            s_EntryPoints->buttonClick(Utf8(name).get());
            Line("ButtonClick: " + Shown(name));
        });
    }

    void NativeInfo::SceneStart(std::int32_t sceneId, StringRef name)
    {
        Guarded([&] {
            // The native entry takes the name first and the id second, the reverse of this
            // method's parameters and of the log line.
            s_EntryPoints->sceneStart(Utf8(name).get(), sceneId);
            Line("SceneStart: " + std::to_string(sceneId) + kSceneSeparator + Shown(name));
        });
    }

    void NativeInfo::LevelStart(StringRef name, StringRef mode)
    {
        Guarded([&] {
            s_EntryPoints->levelStart(Utf8(name).get(), Utf8(mode).get());
            Line("LevelStart: " + Shown(name) + kModeSeparator + Shown(mode));
        });
    }

    void NativeInfo::LevelWin(StringRef name, StringRef mode)
    {
        Guarded([&] {
            s_EntryPoints->levelWin(Utf8(name).get(), Utf8(mode).get());
            Line("LevelWin: " + Shown(name) + kModeSeparator + Shown(mode));
        });
    }

    void NativeInfo::LevelLose(StringRef name, StringRef mode)
    {
        Guarded([&] {
            s_EntryPoints->levelLose(Utf8(name).get(), Utf8(mode).get());
            Line("LevelLose: " + Shown(name) + kModeSeparator + Shown(mode));
        });
    }

    void NativeInfo::LootAppend(StringRef name, std::int32_t volume)
    {
        Guarded([&] {
            s_EntryPoints->lootAppend(Utf8(name).get(), volume);
            Line("LootAppend: " + Shown(name) + kVolumeSeparator + std::to_string(volume));
        });
    }

    void NativeInfo::LootConsume(StringRef name, std::int32_t volume, StringRef target)
    {
        Guarded([&] {
            // Both temporary copies live in the same full expression, so both pointers hold until
            // the call returns.
            s_EntryPoints->lootConsume(Utf8(name).get(), volume, Utf8(target).get());
            Line("LootConsume: " + Shown(name) + kVolumeSeparator + std::to_string(volume) + kTargetSeparator +
                 Shown(target));
        });
    }

    void NativeInfo::GameOver(StringRef mode)
    {
        Guarded([&] {
            s_EntryPoints->gameOver(Utf8(mode).get());
            Line("GameOver: " + Shown(mode));
        });
    }

    void NativeInfo::InAppShopButtonClick()
    {
        Guarded([&] {
            s_EntryPoints->inAppShopButtonClick();
            Line("InAppShopButtonClick");
        });
    }

    void NativeInfo::InAppItemButtonClick(StringRef name, StringRef itemId)
    {
        Guarded([&] {
            s_EntryPoints->inAppItemButtonClick(Utf8(name).get(), Utf8(itemId).get());
            Line("InAppItemButtonClick: " + Shown(name) + kItemSeparator + Shown(itemId));
        });
    }

    void NativeInfo::InAppPurchaseCompleted(StringRef itemId)
    {
        Guarded([&] {
            s_EntryPoints->inAppPurchaseCompleted(Utf8(itemId).get());
            Line("InAppPurchaseCompleted: " + Shown(itemId));
        });
    }

    void NativeInfo::InAppPurchaseFailed(StringRef itemId)
    {
        Guarded([&] {
            s_EntryPoints->inAppPurchaseFailed(Utf8(itemId).get());
            Line("InAppPurchaseFailed: " + Shown(itemId));
        });
    }

    void NativeInfo::InAppPurchaseCancelled(StringRef itemId)
    {
        Guarded([&] {
            s_EntryPoints->inAppPurchaseCancelled(Utf8(itemId).get());
            Line("InAppPurchaseCancelled: " + Shown(itemId));
        });
    }

    void NativeInfo::InAppPurchaseRefunded(StringRef itemId)
    {
        Guarded([&] {
            s_EntryPoints->inAppPurchaseRefunded(Utf8(itemId).get());
            Line("InAppPurchaseRefunded: " + Shown(itemId));
        });
    }

    void NativeInfo::InAppPurchaseRestored(bool result)
    {
        Guarded([&] {
            s_EntryPoints->inAppPurchaseRestored(result);
            // The words are spelled out because std::to_string would turn the flag into 1 or 0.
            Line(std::string("InAppPurchaseRestored: ") + (result ? "True" : "False"));
        });
    }

    void NativeInfo::CustomEvent(StringRef json)
    {
        Guarded([&] {
            // The text goes over as it is; nothing here checks that it is JSON.
            s_EntryPoints->customEvent(Utf8(json).get());
            Line("CustomEvent: " + Shown(json));
        });
    }

    void NativeInfo::LogEvent(StringRef logEventName)
    {
        Guarded([&] {
            s_EntryPoints->logEvent(Utf8(logEventName).get());
            Line("LogEvent: " + Shown(logEventName));
        });
    }

    void NativeInfo::LogEvent(StringRef logEventName, Scripting::Ref<TextDictionary> data)
    {
        Guarded([&] {
            // Converted before anything is sent, so a null dictionary raises at this point and the
            // event is neither sent nor logged. The result is kept for both the native call and
            // the line.
            const StringRef json = DictionaryJson(data);
            s_EntryPoints->logEventWithData(Utf8(logEventName).get(), Utf8(json).get());
            Line("LogEvent: " + Shown(logEventName) + kDataSeparator + Shown(json));
        });
    }

    void NativeInfo::LogTimedEvent(StringRef name)
    {
        Guarded([&] {
            s_EntryPoints->logTimedEvent(Utf8(name).get());
            Line("LogTimedEvent: " + Shown(name));
        });
    }

    void NativeInfo::LogTimedEvent(StringRef name, Scripting::Ref<TextDictionary> data)
    {
        Guarded([&] {
            // The same order as in LogEvent with data: a failed conversion means that no timed
            // event is started.
            const StringRef json = DictionaryJson(data);
            s_EntryPoints->logTimedEventWithData(Utf8(name).get(), Utf8(json).get());
            Line("LogTimedEvent: " + Shown(name) + kDataSeparator + Shown(json));
        });
    }

    void NativeInfo::EndTimedEvent(StringRef name)
    {
        Guarded([&] {
            s_EntryPoints->endTimedEvent(Utf8(name).get());
            Line("EndTimedEvent: " + Shown(name));
        });
    }

    void NativeInfo::ApplicationStarted()
    {
        Guarded([&] {
            // The start goes to stubB and the pause to stubA. Their signatures are equal, so the
            // compiler would not notice an exchange.
            s_EntryPoints->stubB();
            Line(kStartedText);
        });
    }

    void NativeInfo::ApplicationPaused()
    {
        Guarded([&] {
            s_EntryPoints->stubA();
            Line(kPausedText);
        });
    }

    // Resuming is reported exactly as a start: stubB is called again and the log line reads
    // "Application started".
    void NativeInfo::ApplicationResumed() { ApplicationStarted(); }
}
