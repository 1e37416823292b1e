/*
 * Keeps presets in the preference store, one key per name, count, kind, on state and control
 * value, and rebuilds them from there. A PresetStore builds the slot and record prefixes and
 * passes each prefix to a PresetRecord, which appends its own key texts. The effect kind fixes how
 * many values a record has, so construction and loading both go through the same count table.
 * Saving and erasing work on the slot in the object's index and on the records it holds in memory,
 * while loading takes the slot as an argument and trusts the stored keys only as far as it can
 * check them.
 */
#include "App/Scripts/PresetStore.h"

#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <cmath>
#include <string>

namespace AppScripts
{
    using OrvanEngine::Debug;
    using OrvanEngine::PlayerPrefs;
    using Scripting::ArrayRef;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        // Joined around the name and count, these give for example: PresetStore: loaded 'Bass'
        // with 3 records.
        constexpr char kLoadedLine[] = "PresetStore: loaded '";
        constexpr char kLoadedCountLine[] = "' with ";
        constexpr char kLoadedEndLine[] = " records";
        constexpr char kMissingRecordOfLine[] = " of ";
        constexpr char kCountBeyondClaimsLine[] = "': ";
        constexpr char kCountBeyondStoredLine[] = " counted, ";
        constexpr char kCountBeyondEndLine[] = " stored";

        // Filled once, when the class is first used; kind 7 shows its
        // knob on its meter and keeps the one value a capture gives it.
        constexpr std::int32_t kValueCounts[] = {1, 2, 8, 3, 5, 3, 2, 1};
        // Taken from the table, 32 bytes / 4 = 8, so an entry added there also widens the range
        // ValueCount accepts.
        constexpr std::int32_t kTypeCount = std::int32_t(sizeof(kValueCounts) / sizeof(kValueCounts[0]));

        StringRef Key(const StringRef& prefix, const char* suffix)
        {
            return Scripting::NewString(Scripting::ToUTF8(prefix) + suffix);
        }

        // Prefix "Preset4Record2" with j = 1 gives "Preset4Record2Value1".
        StringRef ValueKey(const StringRef& prefix, std::int32_t j)
        {
            return Scripting::NewString(Scripting::ToUTF8(prefix) + PresetRecord::kValueKey + std::to_string(j));
        }

        std::string SlotText(std::int32_t slot)
        {
            return PresetStore::kPresetKey + std::to_string(slot);
        }
    }

    // ---- PresetRecord ----

    std::int32_t PresetRecord::ValueCount(std::int32_t type)
    {
        // The range test comes before the table is indexed, as the type may come straight from a
        // stored preference.
        return type >= 0 && type < kTypeCount ? kValueCounts[type] : -1;
    }

    Ref<PresetRecord> PresetRecord::New(std::int32_t type)
    {
        Ref<PresetRecord> record(static_cast<PresetRecord*>(NewScriptingObject(s_ScriptingClass)));
        record->Construct(type);
        return record;
    }

    Ref<PresetRecord> PresetRecord::New(std::int32_t type, ArrayRef<float> values, bool enabled)
    {
        Ref<PresetRecord> record(static_cast<PresetRecord*>(NewScriptingObject(s_ScriptingClass)));
        record->Construct(type, values, enabled);
        return record;
    }

    void PresetRecord::Construct(std::int32_t recordType)
    {
        type = recordType;
        const std::int32_t count = ValueCount(recordType);
        // An unknown kind counts -1, which is no array length, so it gets an empty array; kind 2
        // gets 8 values.
        values = ArrayRef<float>::New(count > 0 ? count : 0);
        enabled = false;
    }

    void PresetRecord::Construct(std::int32_t recordType, ArrayRef<float> recordValues, bool recordEnabled)
    {
        type = recordType;
        const std::int32_t count = ValueCount(recordType);
        // The null test must precede Length(). Kind 4 with 5 values passes, with 3 it is refused.
        if (count >= 0 && !recordValues.IsNull() && recordValues.Length() == count)
        {
            values = recordValues;
            enabled = recordEnabled;
            return;
        }
        Debug::LogError(Scripting::NewString(kLengthError));
        // Empty, not null: save and erase read the array's length without a test. The type keeps
        // the requested kind.
        values = ArrayRef<float>::New(0);
        enabled = false;
    }

    void PresetRecord::save(StringRef prefix)
    {
        PlayerPrefs::SetInt(Key(prefix, kTypeKey), type);
        PlayerPrefs::SetInt(Key(prefix, kEnabledKey), enabled ? 1 : 0);
        // The array's length decides how many value keys are written, so a refused record stores
        // its type and on state alone.
        for (std::int32_t j = 0; j < values.Length(); ++j)
            PlayerPrefs::SetFloat(ValueKey(prefix, j), values[j]);
    }

    void PresetRecord::erase(StringRef prefix)
    {
        PlayerPrefs::DeleteKey(Key(prefix, kTypeKey));
        PlayerPrefs::DeleteKey(Key(prefix, kEnabledKey));
        for (std::int32_t j = 0; j < values.Length(); ++j)
            PlayerPrefs::DeleteKey(ValueKey(prefix, j));
    }

    bool PresetRecord::IsStored(StringRef prefix)
    {
        // One key is enough: a record that lost its type but kept its on state still counts as a
        // stored position, so load skips it and goes on to those behind it.
        return PlayerPrefs::HasKey(Key(prefix, kTypeKey)) || PlayerPrefs::HasKey(Key(prefix, kEnabledKey)) ||
               PlayerPrefs::HasKey(ValueKey(prefix, 0));
    }

    Ref<PresetRecord> PresetRecord::load(StringRef prefix)
    {
        // The default -1 lets a missing type and an unknown kind leave by the same test, since
        // ValueCount(-1) is -1.
        const std::int32_t type = PlayerPrefs::GetInt(Key(prefix, kTypeKey), -1);
        const std::int32_t count = ValueCount(type);
        if (count < 0)
            return nullptr;
        // Exactly 1 means on; a missing key or another number, such as 2, reads as off.
        const bool enabled = PlayerPrefs::GetInt(Key(prefix, kEnabledKey), 0) == 1;
        ArrayRef<float> values = ArrayRef<float>::New(count);
        for (std::int32_t j = 0; j < count; ++j)
        {
            const StringRef key = ValueKey(prefix, j);
            // A missing key takes the default silently; the warning below is for a value that is
            // stored but is NaN or infinite.
            float v = PlayerPrefs::GetFloat(key, kMissingValue);
            if (!std::isfinite(v))
            {
                Debug::LogWarning(Scripting::NewString(kNotFiniteLine + Scripting::ToUTF8(key)));
                v = kMissingValue;
            }
            values[j] = v;
        }
        // The array was made with the kind's own count, so the constructor's length check passes
        // here.
        return New(type, values, enabled);
    }

    // ---- PresetStore ----

    Ref<PresetStore> PresetStore::New()
    {
        Ref<PresetStore> store(static_cast<PresetStore*>(NewScriptingObject(s_ScriptingClass)));
        store->Construct();
        return store;
    }

    void PresetStore::Construct()
    {
        name = Scripting::NewString("");
        index = 0;
        records = Scripting::NewList<Ref<PresetRecord>>();
    }

    StringRef PresetStore::NameKey(std::int32_t slot)
    {
        return Scripting::NewString(SlotText(slot) + kNameKey);
    }

    StringRef PresetStore::RecordPrefix(std::int32_t slot, std::int32_t position)
    {
        // Slot 4, position 2 gives "Preset4Record2". The text between the numbers keeps slot 1,
        // position 12 apart from slot 11, position 2.
        return Scripting::NewString(SlotText(slot) + kRecordKey + std::to_string(position));
    }

    // Keys of an earlier, longer save stay: 3 records written over 5 leave positions 3 and 4
    // stored, and the new count of 3 keeps load from reaching them.
    void PresetStore::save()
    {
        PlayerPrefs::SetString(NameKey(index), name);
        PlayerPrefs::SetInt(Scripting::NewString(SlotText(index) + kCountKey), records->Count());
        for (std::int32_t i = 0; i < records->Count(); ++i)
        {
            Debug::Log(Scripting::NewString(kSavingRecordLine + std::to_string(i)));
            (*records)[i]->save(RecordPrefix(index, i));
        }
    }

    // Record keys are found through the list in memory, so it has to match what was saved when
    // this runs; the values to delete follow each record's array length.
    void PresetStore::erase()
    {
        PlayerPrefs::DeleteKey(NameKey(index));
        PlayerPrefs::DeleteKey(Scripting::NewString(SlotText(index) + kCountKey));
        for (std::int32_t i = 0; i < records->Count(); ++i)
            (*records)[i]->erase(RecordPrefix(index, i));
    }

    Ref<PresetStore> PresetStore::load(std::int32_t slot)
    {
        const StringRef stored = PlayerPrefs::GetString(NameKey(slot), Scripting::NewString(""));
        if (stored == nullptr || stored->GetLength() == 0)
            return nullptr;
        // With no count stored, or a negative one, the loop does not run and the result is a named
        // preset without records, not null.
        const std::int32_t count = PlayerPrefs::GetInt(Scripting::NewString(SlotText(slot) + kCountKey), 0);
        const std::string shown = Scripting::ToUTF8(stored);
        Debug::Log(Scripting::NewString(kLoadedLine + shown + kLoadedCountLine + std::to_string(count) +
                                        kLoadedEndLine));
        // Its index is still 0 from Construct; a save or erase before the caller sets it would act
        // on slot 0.
        Ref<PresetStore> store = New();
        store->name = stored;
        for (std::int32_t i = 0; i < count; ++i)
        {
            const StringRef prefix = RecordPrefix(slot, i);
            // The count is read from the file, and a save writes its records
            // at positions 0, 1, ... without a gap: the first position that
            // holds no key at all ends what is stored, however large the
            // count says it is.
            if (!PresetRecord::IsStored(prefix))
            {
                Debug::LogWarning(Scripting::NewString(kCountBeyondLine + shown + kCountBeyondClaimsLine +
                                                       std::to_string(count) + kCountBeyondStoredLine +
                                                       std::to_string(i) + kCountBeyondEndLine));
                break;
            }
            // Skipped records leave no gap in the list: if position 1 of 0 to 2 is unreadable, the
            // record from position 2 becomes the second entry, and a later save writes it at
            // position 1.
            Ref<PresetRecord> record = PresetRecord::load(prefix);
            if (record != nullptr)
                store->records->Add(record);
            else
                Debug::Log(Scripting::NewString(kMissingRecordLine + std::to_string(i) + kMissingRecordOfLine +
                                                shown));
        }
        return store;
    }
}
