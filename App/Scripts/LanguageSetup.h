#pragma once
// LanguageSetup: chooses the UI toolkit's localisation language at start.
// The languages offered come with the ad client's settings, less those its
// options do not list as available (one error line each); of several the
// device's language picks by a fixed table of sixteen names and engine
// language numbers (else the first name), a single one is taken by name.
// Without the client's configuration, or with a single offer outside the
// table, it warns and keeps the language. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AppScripts
{
    class LanguageSetup final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LanguageSetup)
    public:
        using TextList = System::Collections::Generic::List<Scripting::StringRef>;

        static constexpr const char16_t* kLanguageNames[16] = {
            u"English", u"Chinese", u"German",    u"Spanish",   u"French",  u"Italian",
            u"Japanese", u"Korean", u"Polish",    u"Portuguese", u"Russian", u"English (UK)",
            u"English (US)", u"Turkish", u"Indonesian", u"Danish"};
        static constexpr std::int32_t kSystemLanguages[16] = {10, 6, 15, 34, 14, 21, 22, 23, 27, 28, 30, 10, 10, 37, 20, 8};
        static constexpr char16_t kNoConfiguration[] = u"LanguageSetup: the ad client has no configuration yet";
        static constexpr char16_t kUnavailableLead[] = u"LanguageSetup: the language '";
        static constexpr char16_t kUnavailableTrail[] = u"' is offered but not available";
        static constexpr char16_t kNothingOffered[] = u"LanguageSetup: no available language is offered";
        static constexpr char16_t kUnknownLanguage[] = u"LanguageSetup: the offered language is not one of ours: ";

        void Construct();
        // Engine message.
        void Start();
        void chooseLanguage();
        std::int32_t indexOfName(Scripting::StringRef name);

        Scripting::Ref<TextList> availableLanguages;
        Scripting::Ref<TextList> offeredLanguages;
        Scripting::ArrayRef<Scripting::StringRef> languageNames;
        Scripting::ArrayRef<std::int32_t> systemLanguages;
    };
}
