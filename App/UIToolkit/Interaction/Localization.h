#pragma once
// The toolkit's class-wide text table: a key gives its text in the current
// language. Texts come from one combined CSV table (a column per language),
// or from one key = value asset per language, loaded on first use through
// textLoader or the engine's resources. The chosen language is kept in the
// preferences; a change calls onLanguageChanged and sends OnLanguageChanged
// through every UI root.
//
// Failures are quiet: unreadable tables load nothing (false), an unknown key
// gives itself back, and Get without any table logs an error and gives none.
// Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"

#include <cstdint>

class Localization : public System::Object
{
    ORVAN_SCRIPTING_CLASS(Localization)
public:
    using StringRef = Scripting::StringRef;
    using Bytes = Scripting::ArrayRef<std::uint8_t>;
    // Key to text (single-language table) or key to one text per language.
    using Table = System::Collections::Hashtable;
    using Texts = Scripting::ArrayRef<StringRef>;

    class TextLoader final : public Scripting::Delegate<Bytes(StringRef)>
    {
        ORVAN_SCRIPTING_CLASS(TextLoader)
    };
    class LanguageChanged final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(LanguageChanged)
    };

    // Our fixed texts.
    static constexpr char kLanguagePreference[] = "Language";
    static constexpr char kDefaultLanguage[] = "English";
    static constexpr char kTableAsset[] = "Localization";
    // A key with this suffix is the device's own variant of the key's text.
    static constexpr char kVariantSuffix[] = " Mobile";
    static constexpr char kChangedMessage[] = "OnLanguageChanged";
    static constexpr char kNoTextsError[] = "Localization: no localization data is present";
    static constexpr char kUnknownLanguageWarning[] = "Localization: language not found, using the first column: ";
    static constexpr char kDuplicateKeyStart[] = "Localization: the key '";
    static constexpr char kDuplicateKeyEnd[] = "' is defined more than once; the later row is used";
    static constexpr char kAlwaysActiveObsolete[] =
        "Localization is now always active. You no longer need to check this property.";
    static constexpr char kTranslateObsolete[] = "Use Localization.Get instead";

    static Scripting::Ref<Table> get_dictionary();
    static void set_dictionary(Scripting::Ref<Table> value);
    static Texts get_languageNames();
    static StringRef get_language();
    static void set_language(StringRef value);
    static bool get_alwaysActive() { return true; }
    static Scripting::Ref<TextLoader> get_textLoader() { return textLoader; }
    static void set_textLoader(Scripting::Ref<TextLoader> value) { textLoader = value; }
    static Scripting::Ref<LanguageChanged> get_onLanguageChanged() { return onLanguageChanged; }
    static void set_onLanguageChanged(Scripting::Ref<LanguageChanged> value) { onLanguageChanged = value; }

    static bool LoadTable(StringRef value);
    static bool LoadAndSelectLanguage(StringRef value);
    static void LoadLanguageAsset(Scripting::Ref<OrvanEngine::TextAsset> asset);
    static void SetLanguageBytes(StringRef languageName, Bytes bytes);
    static void SetLanguageTable(StringRef languageName, Scripting::Ref<Table> table);
    static bool LoadCsv(Scripting::Ref<OrvanEngine::TextAsset> asset, bool merge = false);
    // A header that names no language, or one language twice, is refused:
    // false, and nothing changes.
    static bool LoadCsv(Bytes bytes, bool merge = false);
    static bool SelectLanguage(StringRef language);
    static bool HasLanguage(StringRef name);
    static void SetText(StringRef key, StringRef value);

    static StringRef Get(StringRef key);
    static StringRef FormatText(StringRef key, Scripting::ArrayRef<Scripting::Ref<System::Object>> arguments);
    static StringRef Translate(StringRef key) { return Get(key); }
    static bool HasKey(StringRef key);

    // Forgets every table, the language and the callbacks; for a fresh start
    // of the runtime.
    static void ResetStatics();

    inline static Scripting::Ref<TextLoader> textLoader;
    inline static Scripting::Ref<LanguageChanged> onLanguageChanged;
    inline static bool mLoaded;
    inline static Texts mLanguages;
    inline static Scripting::Ref<Table> mSingleTable;
    inline static Scripting::Ref<Table> mTable;
    inline static std::int32_t mLanguageIndex = -1;
    inline static StringRef mLanguage;
    inline static bool mNotifying;

private:
    static Bytes LoadAsset(StringRef name);
    static StringRef StoredLanguage(StringRef fallback);
    static void StoreLanguage(StringRef language);
    static void NotifyChange();
    static void AddColumn(StringRef language);
};

void RegisterLocalizationClasses(ScriptingImagePtr image);
