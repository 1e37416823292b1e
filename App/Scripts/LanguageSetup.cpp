/*
 * Copies two lists from the ad client's snapshots at start, filters one by the other and hands a
 * single name to Localization. Construct has to run first, because it fills the two parallel
 * tables that the device lookup and indexOfName read. Start goes on to chooseLanguage only when
 * something is offered, and chooseLanguage then replaces offeredLanguages with the filtered list.
 */
#include "App/Scripts/LanguageSetup.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/UIToolkit/Interaction/Localization.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"

namespace AppScripts
{
    using AdScripts::Text;
    using AdScripts::Units;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // The result is a new list, so later changes to it do not touch the snapshot's array. A
        // null array gives an empty list, not null.
        Ref<LanguageSetup::TextList> Copy(const AdScripts::TextArray& texts)
        {
            const Ref<LanguageSetup::TextList> list = Scripting::NewList<StringRef>();
            for (std::int32_t i = 0; texts != nullptr && i < texts.Length(); ++i)
                list->Add(texts[i]);
            return list;
        }

        bool Contains(LanguageSetup::TextList& list, const StringRef& text)
        {
            for (std::int32_t i = 0; i < list.Count(); ++i)
                if (System::String::Equals(list[i].Get(), text.Get()))
                    return true;
            return false;
        }

        void Warn(std::u16string_view text)
        {
            OrvanEngine::Debug::LogWarning(Ref<System::Object>(Text(text)));
        }
    }

    void LanguageSetup::Construct()
    {
        availableLanguages = Scripting::NewList<StringRef>();
        offeredLanguages = Scripting::NewList<StringRef>();
        // The size and the loop bound must match the sixteen entries of the two constant tables.
        // Equal indices belong together: entry 2 is "German" with number 15.
        languageNames = Scripting::ArrayRef<StringRef>::New(16);
        systemLanguages = Scripting::ArrayRef<std::int32_t>::New(16);
        for (std::int32_t i = 0; i < 16; ++i)
        {
            languageNames[i] = Text(kLanguageNames[i]);
            systemLanguages[i] = kSystemLanguages[i];
        }
    }

    void LanguageSetup::Start()
    {
        const Ref<AdScripts::RBAdSettingsSnapshot> settings = AdScripts::RBAdConfigLoader::GetSettingsSnapshot();
        const Ref<AdScripts::RBAdOptionsSnapshot> lists = AdScripts::RBAdConfigLoader::GetOptionsSnapshot();
        if (settings == nullptr || lists == nullptr)
        {
            Warn(kNoConfiguration);
            return;
        }
        offeredLanguages = Copy(settings->textList);
        availableLanguages = Copy(lists->firstList);
        // An empty offer ends here without a warning; only offers that are all filtered out reach
        // the one in chooseLanguage.
        if (offeredLanguages->Count() > 0)
            chooseLanguage();
    }

    void LanguageSetup::chooseLanguage()
    {
        // Kept entries stay in order and duplicates are not merged, so the same available name
        // offered twice counts as two offers and takes the device branch below.
        const Ref<TextList> kept = Scripting::NewList<StringRef>();
        for (std::int32_t i = 0; i < offeredLanguages->Count(); ++i)
        {
            const StringRef entry = (*offeredLanguages)[i];
            if (Contains(*availableLanguages, entry))
                kept->Add(entry);
            else
                OrvanEngine::Debug::LogError(
                    Ref<System::Object>(Text(kUnavailableLead + Units(entry) + kUnavailableTrail)));
        }
        offeredLanguages = kept;
        if (offeredLanguages->Count() == 0)
        {
            Warn(kNothingOffered);
            return;
        }
        if (offeredLanguages->Count() > 1)
        {
            // Set before the search as the fallback: if no number matches the device's, the first
            // name stays.
            Localization::set_language(languageNames[0]);
            const std::int32_t device = OrvanEngine::Application::get_systemLanguage();
            for (std::int32_t i = 0; i < systemLanguages.Length(); ++i)
            {
                if (systemLanguages[i] == device)
                {
                    Localization::set_language(languageNames[i]);
                    // The first match wins. Number 10 stands at indices 0, 11 and 12, so it gives
                    // "English" and never one of the two regional names.
                    break;
                }
            }
            return;
        }
        // One offer outside the table would index out of range: the
        // language stays as it was.
        const std::int32_t index = indexOfName((*offeredLanguages)[0]);
        if (index < 0)
        {
            Warn(kUnknownLanguage + Units((*offeredLanguages)[0]));
            return;
        }
        Localization::set_language(languageNames[index]);
    }

    // Compares whole texts exactly and returns the first match: "Danish" gives 15, "danish" gives
    // -1. Callers must test for the negative result before indexing.
    std::int32_t LanguageSetup::indexOfName(StringRef name)
    {
        for (std::int32_t i = 0; i < languageNames.Length(); ++i)
            if (System::String::Equals(languageNames[i].Get(), name.Get()))
                return i;
        return -1;
    }
}
