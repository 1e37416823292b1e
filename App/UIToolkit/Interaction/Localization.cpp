/*
 * Looks up texts by key for the current language in two tables: mTable holds an array of texts per
 * key, one for each name in mLanguages, while mSingleTable holds one text per key. Loading happens
 * on first use: LoadTable tries the combined CSV asset and falls back to an asset for one
 * language. mLanguage names the choice and mLanguageIndex its column, with -1 for not yet
 * resolved. Changes are announced once the state is complete, because a listener may look texts up
 * at once. All state is static and shared, without locks.
 */
#include "App/UIToolkit/Interaction/Localization.h"

#include "App/UIToolkit/Text/TextAssetReader.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"

#include <string>

using Scripting::Ref;
using Scripting::StringRef;
using Table = Localization::Table;
using Texts = Localization::Texts;

namespace
{
    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }
    // Compares exact characters, so "English" and "english" are two languages; two nulls count as
    // equal.
    bool SameText(const StringRef& a, const StringRef& b) { return System::String::Equals(a.Get(), b.Get()); }
    std::int32_t CountOf(const Ref<Table>& table) { return table == nullptr ? 0 : table->get_Count(); }
    Ref<System::Object> AsObject(const StringRef& s) { return Ref<System::Object>(s.Get()); }
    Ref<System::Object> AsObject(const Texts& texts) { return Ref<System::Object>(texts.Get()); }

    Ref<Table> NewTable()
    {
        return Ref<Table>(static_cast<Table*>(NewScriptingObject(Table::s_ScriptingClass)));
    }

    // A table's texts of one key; none when absent or not a text array (a
    // script may set any table).
    Texts TextsOf(const Ref<Table>& table, const StringRef& key)
    {
        if (table == nullptr)
            return nullptr;
        Ref<System::Object> value = table->get_Item(AsObject(key));
        // The casts below are unchecked, so the type has to be proved first.
        if (!Scripting::IsInstanceOf(value.Get(), Scripting::ClassOf<Texts>::Get()))
            return nullptr;
        return Texts(static_cast<System::Array*>(static_cast<System::Object*>(value.Get())));
    }

    bool Holds(const Ref<Table>& table, const StringRef& key)
    {
        return table != nullptr && table->ContainsKey(AsObject(key));
    }

    StringRef Concat(const StringRef& a, const char* b)
    {
        return Scripting::NewString(Scripting::ToUTF8(a) + b);
    }

    StringRef Text(const char* utf8) { return Scripting::NewString(utf8); }

    void LogWarning(const std::string& text)
    {
        OrvanEngine::Debug::LogWarning(AsObject(Scripting::NewString(text)));
    }

    // At least length elements, the old ones first.
    Texts Fit(const Texts& texts, std::int32_t length)
    {
        // A long enough array comes back itself, not a copy, so the caller's writes go straight
        // into the stored row. Otherwise, for length 3, {a, b} becomes {a, b, null}, and a null
        // array becomes three nulls.
        if (texts != nullptr && texts.Length() >= length)
            return texts;
        Texts fitted = Texts::New(length);
        for (std::int32_t i = 0; texts != nullptr && i < texts.Length(); ++i)
            fitted[i] = texts[i];
        return fitted;
    }

    template <class D>
    void RegisterNestedDelegate(ScriptingImagePtr image, const char* name, ScriptingClassPtr outer)
    {
        Scripting::ClassBuilder<D> builder(image, "", name, System::MulticastDelegate::s_ScriptingClass);
        builder.DeclaringType(outer);
        builder.Register();
    }

    // Scope guard for the callback in LoadCsv. Its destructor puts the callback back and lowers
    // the flag on each way out, also when the callback throws; otherwise one failed listener would
    // end all later notices.
    struct Notifying
    {
        Ref<Localization::LanguageChanged> callback;
        ~Notifying()
        {
            Localization::onLanguageChanged = callback;
            Localization::mNotifying = false;
        }
    };
}

// ---- State ----

void Localization::ResetStatics()
{
    textLoader = nullptr;
    onLanguageChanged = nullptr;
    mLoaded = false;
    mLanguages = nullptr;
    mSingleTable = nullptr;
    mTable = nullptr;
    mLanguageIndex = -1;
    mLanguage = nullptr;
    mNotifying = false;
}

StringRef Localization::StoredLanguage(StringRef fallback)
{
    return OrvanEngine::PlayerPrefs::GetString(Text(kLanguagePreference), fallback);
}

void Localization::StoreLanguage(StringRef language)
{
    OrvanEngine::PlayerPrefs::SetString(Text(kLanguagePreference), language);
}

// Runs the direct callback first, then sends the message to the interface. LoadCsv doesn't come
// through here: it runs the callback alone, without the broadcast. While that callback runs,
// onLanguageChanged is null, so a nested call sends just the message.
void Localization::NotifyChange()
{
    if (onLanguageChanged != nullptr)
        onLanguageChanged->Invoke();
    UIRoot::Broadcast(Text(kChangedMessage));
}

Localization::Bytes Localization::LoadAsset(StringRef name)
{
    // A loader that is set replaces the resource lookup entirely; when it returns null, Resources
    // isn't tried.
    if (textLoader != nullptr)
        return textLoader->Invoke(name);
    Ref<OrvanEngine::TextAsset> asset = OrvanEngine::Resources::Load<OrvanEngine::TextAsset>(name);
    if (!OrvanEngine::Object::op_Implicit(asset))
        return nullptr;
    return asset->get_bytes();
}

// ---- Properties ----

Ref<Table> Localization::get_dictionary()
{
    if (!mLoaded)
        LoadTable(StoredLanguage(Text(kDefaultLanguage)));
    // Loading may have found nothing. Callers still get a table, and it is kept, so entries they
    // add to it stay.
    if (mTable == nullptr)
        mTable = NewTable();
    return mTable;
}

void Localization::set_dictionary(Ref<Table> value)
{
    mTable = value;
    // Setting null lowers the flag, so the next lookup loads the assets again; any other table
    // counts as loaded.
    mLoaded = value != nullptr;
}

Texts Localization::get_languageNames()
{
    if (!mLoaded)
        LoadTable(StoredLanguage(Text(kDefaultLanguage)));
    return mLanguages;
}

StringRef Localization::get_language()
{
    if (IsEmpty(mLanguage))
    {
        // The loaded flag is left to the load itself, so this first read
        // still finds the combined table.
        mLanguage = StoredLanguage(Text(kDefaultLanguage));
        LoadAndSelectLanguage(mLanguage);
    }
    return mLanguage;
}

void Localization::set_language(StringRef value)
{
    if (SameText(mLanguage, value))
        return;
    // Set before loading: LoadCsv reads mLanguage to choose the column, and an empty one would
    // make it take the saved language instead.
    mLanguage = value;
    LoadAndSelectLanguage(value);
}

// ---- Loading and selection ----

bool Localization::LoadTable(StringRef value)
{
    Bytes bytes;
    // The combined asset gets one try while the flag stays up. The flag is raised before parsing
    // and whatever the result, so a missing asset isn't searched for at each lookup.
    if (!mLoaded)
    {
        bytes = LoadAsset(Text(kTableAsset));
        mLoaded = true;
    }
    if (bytes != nullptr && LoadCsv(bytes))
        return true;
    if (IsEmpty(value))
        value = mLanguage;
    if (IsEmpty(value))
        return false;
    bytes = LoadAsset(value);
    if (bytes == nullptr)
        return false;
    SetLanguageBytes(value, bytes);
    return true;
}

bool Localization::LoadAndSelectLanguage(StringRef value)
{
    if (!IsEmpty(value))
    {
        // Example without a combined asset: "French" makes LoadTable fill mSingleTable from the
        // asset of that name. mTable is still empty, so SelectLanguage fails, and the count of
        // mSingleTable below turns this into success.
        if (CountOf(mTable) == 0 && !LoadTable(value))
            return false;
        if (SelectLanguage(value))
            return true;
    }
    if (CountOf(mSingleTable) != 0)
        return true;
    // Neither table can serve this language. Both are emptied, so Get answers with the keys; the
    // saved preference is dropped only if no language was asked for.
    if (mTable != nullptr)
        mTable->Clear();
    if (mSingleTable != nullptr)
        mSingleTable->Clear();
    if (IsEmpty(value))
        OrvanEngine::PlayerPrefs::DeleteKey(Text(kLanguagePreference));
    return false;
}

void Localization::LoadLanguageAsset(Ref<OrvanEngine::TextAsset> asset)
{
    if (OrvanEngine::Object::op_Implicit(asset))
        SetLanguageTable(asset->get_name(), TextAssetReader::New(asset)->ReadDictionary());
}

void Localization::SetLanguageBytes(StringRef languageName, Bytes bytes)
{
    SetLanguageTable(languageName, TextAssetReader::New(bytes)->ReadDictionary());
}

void Localization::SetLanguageTable(StringRef languageName, Ref<Table> table)
{
    mLanguage = languageName;
    StoreLanguage(languageName);
    mSingleTable = table;
    // The table is set, so it counts as loaded: were the next lookup to load
    // it again, it would notify again, and a listener that looks up its
    // texts on notice would never return.
    mLoaded = true;
    // The old column number belongs to the old list of names; Get resolves the new one, which is 0
    // in a list of one.
    mLanguageIndex = -1;
    mLanguages = Texts::New(1);
    mLanguages[0] = languageName;
    NotifyChange();
}

bool Localization::LoadCsv(Ref<OrvanEngine::TextAsset> asset, bool merge)
{
    if (!OrvanEngine::Object::op_Implicit(asset))
        return false;
    return LoadCsv(asset->get_bytes(), merge);
}

// Widens the rows along with the list of names, so existing column numbers stay valid. LoadCsv
// calls it only when merging, which guarantees that mLanguages is not null.
void Localization::AddColumn(StringRef language)
{
    const std::int32_t count = mLanguages.Length();
    Texts names = Texts::New(count + 1);
    for (std::int32_t i = 0; i < count; ++i)
        names[i] = mLanguages[i];
    names[count] = language;
    mLanguages = names;
    if (mTable == nullptr)
        return;
    for (std::int32_t i = 0; i < mTable->get_Count(); ++i)
    {
        Ref<System::Object>& value = mTable->m_Values.Data()[i];
        if (!Scripting::IsInstanceOf(value.Get(), Scripting::ClassOf<Texts>::Get()))
            continue;
        const Texts old(static_cast<System::Array*>(static_cast<System::Object*>(value.Get())));
        Texts texts = Texts::New(old.Length() + 1);
        for (std::int32_t j = 0; j < old.Length(); ++j)
            texts[j] = old[j];
        // The new column starts with the first language's text, so keys the merged file doesn't
        // cover still show something: {"Yes", "Oui"} becomes {"Yes", "Oui", "Yes"}.
        if (old.Length() > 0)
            texts[old.Length()] = old[0];
        value = AsObject(texts);
    }
}

// Reads a header of languages, then one row per key. The header is checked completely before the
// tables change, so a refused file leaves the loaded texts alone. After that the rows either
// replace mTable or are merged into it, and the callback runs last, on the finished table.
bool Localization::LoadCsv(Bytes bytes, bool merge)
{
    if (bytes == nullptr)
        return false;
    Ref<TextAssetReader> reader = TextAssetReader::New(bytes);
    Ref<TextAssetReader::Fields> header = reader->ReadCSV();
    if (header == nullptr || header->size < 2)
        return false;
    // The reader hands out one shared row: keep the header's own copy.
    Texts rowLanguages = Texts::New(header->size - 1);
    for (std::int32_t i = 1; i < header->size; ++i)
        rowLanguages[i - 1] = header->buffer[i];
    // A language named twice has no single column; refusing it here, before
    // anything is emptied, keeps the texts already loaded.
    for (std::int32_t i = 0; i < rowLanguages.Length(); ++i)
        for (std::int32_t j = 0; j < i; ++j)
            if (SameText(rowLanguages[i], rowLanguages[j]))
                return false;

    // Without a current language, lowering the flag forces a full replacement and has the language
    // chosen below: the saved one, or else the first in the header.
    if (IsEmpty(mLanguage))
        mLoaded = false;
    // A file loaded from inside the callback is merged even if merge is false, so it adds to the
    // table just loaded instead of wiping it.
    const bool merging = mLoaded && (merge || mNotifying) && mLanguages != nullptr && mLanguages.Length() > 0;
    if (!merging)
    {
        if (mTable == nullptr)
            mTable = NewTable();
        else
            mTable->Clear();
        mLanguages = rowLanguages;
        if (!mLoaded)
        {
            mLanguage = StoredLanguage(rowLanguages[0]);
            mLoaded = true;
        }
        for (std::int32_t i = 0; i < rowLanguages.Length(); ++i)
            if (SameText(rowLanguages[i], mLanguage))
                mLanguageIndex = i;
    }
    else
    {
        if (mTable == nullptr)
            mTable = NewTable();
        for (std::int32_t i = 0; i < rowLanguages.Length(); ++i)
            if (!HasLanguage(rowLanguages[i]))
                AddColumn(rowLanguages[i]);
    }

    // The table column of each header language.
    const std::int32_t languageCount = mLanguages.Length();
    // For names {English, French} and a header with French and German, German has just been
    // appended, so columns becomes {1, 2}. That is why the count is taken after AddColumn.
    Scripting::ArrayRef<std::int32_t> columns = Scripting::ArrayRef<std::int32_t>::New(rowLanguages.Length());
    for (std::int32_t i = 0; i < rowLanguages.Length(); ++i)
        for (std::int32_t j = 0; j < languageCount; ++j)
            if (SameText(rowLanguages[i], mLanguages[j]))
                columns[i] = j;

    for (Ref<TextAssetReader::Fields> row = reader->ReadCSV(); row != nullptr && row->size > 0; row = reader->ReadCSV())
    {
        if (row->size < 2)
            continue;
        const StringRef key = row->buffer[0];
        if (IsEmpty(key))
            continue;
        Texts texts;
        if (!merging)
        {
            texts = Texts::New(languageCount);
            // A short row leaves the remaining languages null; cells beyond the last language are
            // ignored.
            for (std::int32_t i = 1; i < row->size && i - 1 < languageCount; ++i)
                texts[i - 1] = row->buffer[i];
        }
        else
        {
            // Keeps the languages this file doesn't mention; a key new to the table gets null for
            // them.
            texts = Fit(TextsOf(mTable, key), languageCount);
            for (std::int32_t i = 0; i < rowLanguages.Length() && i + 1 < row->size; ++i)
                texts[columns[i]] = row->buffer[i + 1];
        }
        // Asked before set_Item, after which it would be true for each row. A key repeated in a
        // replacing load is reported and its last row wins; in a merge, known keys are expected.
        const bool present = mTable->ContainsKey(AsObject(key));
        mTable->set_Item(AsObject(key), AsObject(texts));
        if (present && !merging)
            LogWarning(std::string(kDuplicateKeyStart) + Scripting::ToUTF8(key) + kDuplicateKeyEnd);
    }

    if (!mNotifying && onLanguageChanged != nullptr)
    {
        // A table the callback loads in turn is merged and tells nobody.
        mNotifying = true;
        // The copy has to be taken before the field is cleared, or null would be restored. With
        // the field null, a language change made by the callback can't call it again.
        Notifying restore{onLanguageChanged};
        onLanguageChanged = nullptr;
        restore.callback->Invoke();
    }
    return true;
}

bool Localization::SelectLanguage(StringRef language)
{
    mLanguageIndex = -1;
    if (CountOf(mTable) == 0 || mLanguages == nullptr)
        return false;
    for (std::int32_t i = 0; i < mLanguages.Length(); ++i)
    {
        if (!SameText(mLanguages[i], language))
            continue;
        // The texts of a single language no longer apply once a column of the combined table is
        // chosen. This also removes texts added through SetText.
        if (mSingleTable != nullptr)
            mSingleTable->Clear();
        mLanguageIndex = i;
        mLanguage = language;
        StoreLanguage(language);
        NotifyChange();
        return true;
    }
    return false;
}

bool Localization::HasLanguage(StringRef name)
{
    if (mLanguages == nullptr)
        return false;
    for (std::int32_t i = 0; i < mLanguages.Length(); ++i)
        if (SameText(mLanguages[i], name))
            return true;
    return false;
}

// The text goes into mSingleTable, which Get consults after mTable for the same key, so it doesn't
// replace a text the combined table has. No notice is sent.
void Localization::SetText(StringRef key, StringRef value)
{
    if (mSingleTable == nullptr)
        mSingleTable = NewTable();
    mSingleTable->set_Item(AsObject(key), AsObject(value));
}

// ---- Lookup ----

StringRef Localization::Get(StringRef key)
{
    if (!mLoaded)
        LoadTable(StoredLanguage(Text(kDefaultLanguage)));
    if (mLanguages == nullptr || mLanguages.Length() == 0)
    {
        OrvanEngine::Debug::LogError(AsObject(Text(kNoTextsError)));
        return nullptr;
    }
    // May itself load a table and set the column, so it has to come before the test of
    // mLanguageIndex.
    const StringRef language = get_language();
    if (mLanguageIndex == -1)
    {
        for (std::int32_t i = 0; i < mLanguages.Length() && mLanguageIndex == -1; ++i)
            if (SameText(mLanguages[i], language))
                mLanguageIndex = i;
        if (mLanguageIndex == -1)
        {
            // Unknown language: settle on the first column. mLanguage changes with it, so the
            // warning isn't repeated at each lookup; the saved preference stays.
            mLanguageIndex = 0;
            mLanguage = mLanguages[0];
            LogWarning(std::string(kUnknownLanguageWarning) + Scripting::ToUTF8(language));
        }
    }
    // The tables take no null key; nothing can be stored under one.
    if (key == nullptr)
        return nullptr;

    // The search goes through the variant in mTable, the variant in mSingleTable, then the plain
    // key in both. A variant in the single table thus beats a plain text in the combined one.
    const StringRef variant = Concat(key, kVariantSuffix);
    Texts texts = TextsOf(mTable, variant);
    if (mLanguageIndex != -1 && texts != nullptr && mLanguageIndex < texts.Length())
        return texts[mLanguageIndex];
    if (Holds(mSingleTable, variant))
        return Scripting::As<System::String>(mSingleTable->get_Item(AsObject(variant)));
    texts = TextsOf(mTable, key);
    if (mLanguageIndex != -1 && texts != nullptr && mLanguageIndex < texts.Length())
        return texts[mLanguageIndex];
    if (Holds(mSingleTable, key))
        return Scripting::As<System::String>(mSingleTable->get_Item(AsObject(key)));
    return key;
}

StringRef Localization::FormatText(StringRef key, Scripting::ArrayRef<Ref<System::Object>> arguments)
{
    return Scripting::NewString(OrvanEngine::FormatComposite(Scripting::ToUTF8(Get(key)), arguments));
}

bool Localization::HasKey(StringRef key)
{
    // Goes through set_language and not LoadTable, so a first query can also select and save the
    // language and notify listeners.
    if (!mLoaded)
        set_language(StoredLanguage(Text(kDefaultLanguage)));
    if (key == nullptr)
        return false;
    const StringRef variant = Concat(key, kVariantSuffix);
    return Holds(mTable, variant) || Holds(mSingleTable, variant) || Holds(mTable, key) || Holds(mSingleTable, key);
}

// ---- Registration ----

void RegisterLocalizationClasses(ScriptingImagePtr image)
{
    using L = Localization;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    Scripting::ClassBuilder<L> builder(image, "", "Localization", GetScriptingCorlibClasses().m_Object);
    // Abstract and sealed together mark a static class in managed metadata: no instances, no
    // subclasses.
    builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, textLoader);
    ORVAN_SCRIPTING_STATIC_FIELD(builder, onLanguageChanged);
    builder.StaticField("mLoaded", &L::mLoaded, kFieldAttributePrivate);
    builder.StaticField("mLanguages", &L::mLanguages, kFieldAttributePrivate);
    builder.StaticField("mSingleTable", &L::mSingleTable, kFieldAttributePrivate);
    builder.StaticField("mTable", &L::mTable, kFieldAttributePrivate);
    builder.StaticField("mLanguageIndex", &L::mLanguageIndex, kFieldAttributePrivate);
    builder.StaticField("mLanguage", &L::mLanguage, kFieldAttributePrivate);
    builder.StaticField("mNotifying", &L::mNotifying, kFieldAttributePrivate);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_dictionary);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, set_dictionary);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_languageNames);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_language);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, set_language);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_alwaysActive).Attribute<System::ObsoleteAttribute>(L::kAlwaysActiveObsolete);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_textLoader);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, set_textLoader);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_onLanguageChanged);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, set_onLanguageChanged);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, LoadTable);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, LoadAndSelectLanguage);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, LoadLanguageAsset);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, SetLanguageBytes);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, SetLanguageTable);
    // The bare name is ambiguous between the two overloads, so the casts choose; both end up under
    // one script name, told apart by their first parameter.
    builder.Method<static_cast<bool (*)(Ref<OrvanEngine::TextAsset>, bool)>(&L::LoadCsv)>("LoadCsv", kStatic);
    builder.Method<static_cast<bool (*)(L::Bytes, bool)>(&L::LoadCsv)>("LoadCsv", kStatic);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, SelectLanguage);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, HasLanguage);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, SetText);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, Get);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, FormatText);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, Translate).Attribute<System::ObsoleteAttribute>(L::kTranslateObsolete);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, HasKey);
    builder.Property("dictionary", "get_dictionary", "set_dictionary")
        .Property("languageNames", "get_languageNames")
        .Property("language", "get_language", "set_language")
        .Property("alwaysActive", "get_alwaysActive")
        .Property("textLoader", "get_textLoader", "set_textLoader")
        .Property("onLanguageChanged", "get_onLanguageChanged", "set_onLanguageChanged");
    const ScriptingClassPtr klass = builder.Register();
    RegisterNestedDelegate<L::TextLoader>(image, "TextLoader", klass);
    RegisterNestedDelegate<L::LanguageChanged>(image, "LanguageChanged", klass);
    // Hands the labels their lookup function, so registering this class is also what connects them
    // to the tables.
    LabelControlHooks::localize = &L::Get;
}
