#pragma once
// The ad client's configuration ("Assembly-CSharp.dll"): two JSON files in
// the streaming-assets folder, the settings file and the options file, read
// once per process by the first RBAdConfigLoader that starts (later loaders
// destroy their objects), checked value by value and kept in two class-wide
// records. The options file is read first; with local files both are read
// inside the loader's Start, so the configuration is ready on its first
// frame. A path with a URL marker is downloaded instead.
//
// Every failed check logs its own error line and asks the application to
// quit; a missing member or one of the wrong type logs the read-failure
// label with the exception's text and quits too. The failing record stays
// unloaded, so the configuration never becomes ready. A step value that is
// no integer reads as 0, silently. Main thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AdScripts
{
    class RBScriptLogger;

    struct RBAdStep
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        std::int32_t first;
        std::int32_t second;
        std::int32_t third;
    };

    using TextArray = Scripting::ArrayRef<Scripting::StringRef>;

    class RBAdSettingsConfig final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdSettingsConfig)
    public:
        inline static Scripting::StringRef primaryText;
        inline static Scripting::StringRef secondaryText;
        inline static Scripting::StringRef tertiaryText;
        inline static TextArray textList;
        inline static Scripting::StringRef modeText;
        inline static Scripting::Bool firstFlag;
        inline static Scripting::Bool secondFlag;
        inline static Scripting::StringRef choice;
        inline static Scripting::Bool isLoaded;
    };

    class RBAdOptionsConfig final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdOptionsConfig)
    public:
        inline static TextArray firstList;
        inline static TextArray secondList;
        inline static Scripting::StringRef mode;
        inline static Scripting::StringRef pairFirst;
        inline static Scripting::StringRef pairSecond;
        inline static Scripting::StringRef variant;
        inline static Scripting::ArrayRef<RBAdStep> steps;
        inline static Scripting::Bool disableEngineEvents;
        inline static Scripting::Bool applyCrossPromoOnce;
        inline static Scripting::Bool thirdFlag;
        inline static Scripting::Bool isLoaded;
    };

    class RBAdSettingsSnapshot final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdSettingsSnapshot)
    public:
        Scripting::StringRef primaryText;
        Scripting::StringRef secondaryText;
        Scripting::StringRef tertiaryText;
        TextArray textList;
        Scripting::StringRef modeText;
        Scripting::Bool firstFlag;
        Scripting::Bool secondFlag;
        Scripting::StringRef choice;
        Scripting::Bool isLoaded;
    };

    class RBAdOptionsSnapshot final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdOptionsSnapshot)
    public:
        TextArray firstList;
        TextArray secondList;
        Scripting::StringRef mode;
        Scripting::StringRef pairFirst;
        Scripting::StringRef pairSecond;
        Scripting::StringRef variant;
        Scripting::Bool settingsLoaded;
        Scripting::ArrayRef<RBAdStep> steps;
        Scripting::Bool disableEngineEvents;
        Scripting::Bool applyCrossPromoOnce;
        Scripting::Bool thirdFlag;
    };

    class RBAdConfigLoader final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RBAdConfigLoader)
    public:
        class ReadyHandler final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(ReadyHandler)
        };
        using Handler = Scripting::Ref<ReadyHandler>;

        static constexpr char kSettingsFileName[] = "RBAdSettings.json";
        static constexpr char kOptionsFileName[] = "RBAdOptions.json";
        static constexpr char16_t kUrlMarker[] = u"://";
        static constexpr char kObjectName[] = "RBAdConfigLoader";
        static constexpr char16_t kLoggerPrefix[] = u"[RBAdConfigLoader] ";
        static constexpr char16_t kReadFailureLabel[] = u"Could not read the ad configuration: ";
        static constexpr char16_t kSearchFailureLabel[] = u"Could not search the allowed values: ";

        // Member keys of the settings file.
        static constexpr char16_t kSettingsListKey[] = u"settings";
        static constexpr char16_t kPrimaryKey[] = u"primaryText";
        static constexpr char16_t kSecondaryKey[] = u"secondaryText";
        static constexpr char16_t kTertiaryKey[] = u"tertiaryText";
        static constexpr char16_t kTextListKey[] = u"textList";
        static constexpr char16_t kModeTextKey[] = u"modeText";
        static constexpr char16_t kFirstFlagKey[] = u"firstFlag";
        static constexpr char16_t kSecondFlagKey[] = u"secondFlag";
        static constexpr char16_t kChoiceKey[] = u"choice";
        // Member keys of the options file.
        static constexpr char16_t kOptionsKey[] = u"options";
        static constexpr char16_t kFirstListKey[] = u"firstList";
        static constexpr char16_t kStepsKey[] = u"steps";
        static constexpr char16_t kStepFirstKey[] = u"first";
        static constexpr char16_t kStepSecondKey[] = u"second";
        static constexpr char16_t kStepThirdKey[] = u"third";
        static constexpr char16_t kModeKey[] = u"mode";
        static constexpr char16_t kPairKey[] = u"pair";
        static constexpr char16_t kPairFirstKey[] = u"first";
        static constexpr char16_t kPairSecondKey[] = u"second";
        static constexpr char16_t kVariantKey[] = u"variant";
        static constexpr char16_t kSecondListKey[] = u"secondList";
        static constexpr char16_t kDisableEngineEventsKey[] = u"disableEngineEvents";
        static constexpr char16_t kApplyCrossPromoOnceKey[] = u"applyCrossPromoOnce";
        static constexpr char16_t kThirdFlagKey[] = u"thirdFlag";

        // The one message of a check that the tests name.
        static constexpr char16_t kModeNotAllowed[] = u"The options' mode is not one of the allowed modes";

        void Start();

        static void WhenReady(Handler callback);
        static void add_OnReady(Handler handler);
        static void remove_OnReady(Handler handler);
        static Scripting::Ref<RBAdSettingsSnapshot> GetSettingsSnapshot();
        static Scripting::Ref<RBAdOptionsSnapshot> GetOptionsSnapshot();
        static bool IsAllowed(Scripting::StringRef value, TextArray allowed);

        // The file's text read and checked into its record; a failed check
        // logs and asks to quit, a missing or mistyped member raises.
        static void ParseSettings(Scripting::StringRef text);
        static void ParseOptions(Scripting::StringRef text);
        static void CheckReady();
        // The path of a file of the streaming-assets folder.
        static Scripting::StringRef StreamingAssetPath(const char* fileName);

        // The first of the modes: also the default text of the ad-event
        // dispatcher.
        static Scripting::StringRef DefaultMode();
        static Scripting::Ref<RBScriptLogger> get_logger();

        static void ResetStatics();

        inline static Scripting::Ref<RBScriptLogger> logger;
        inline static Scripting::Bool settingsLoadStarted;
        inline static Scripting::Bool optionsLoadStarted;
        inline static Scripting::Ref<RBAdConfigLoader> host;
        inline static Scripting::Bool isReady;
        inline static TextArray firstPairChoices;
        inline static TextArray secondPairChoices;
        inline static TextArray settingsChoices;
        inline static TextArray modes;
        inline static TextArray variants;
        inline static Handler OnReady;

    private:
        Scripting::Enumerator ReadFile(const char* fileName, void (*parse)(Scripting::StringRef), Scripting::Bool* started);
    };
}
