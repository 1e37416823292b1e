// Effect presets in the preference store: the key layout a save writes, what
// a load makes of missing, odd and damaged keys, what an erase leaves, and
// the records' length check.

#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "App/Scripts/PresetStore.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

using namespace AppScripts;
using OrvanEngine::PlayerPrefs;
using Scripting::ArrayRef;

namespace
{
    Scripting::Ref<System::String> Key(const std::string& text)
    {
        return Scripting::NewString(text);
    }

    // Copies the list in order into a new managed array, so Values({0.75f, 0.9f}) has length 2
    // with 0.9 at index 1. The length matters to the callers, since PresetRecord::New compares it
    // with what the type takes.
    ArrayRef<float> Values(std::initializer_list<float> list)
    {
        ArrayRef<float> values = ArrayRef<float>::New(std::int32_t(list.size()));
        std::int32_t j = 0;
        for (const float v : list)
            values[j++] = v;
        return values;
    }

    class PresetStoreTest : public MixerTests::MixerTest
    {
    protected:
        // Slot 3: a gain at 0.6 and a bass boost at 0.75 and 0.9, both on.
        static Scripting::Ref<PresetStore> SavedInSlotThree()
        {
            Scripting::Ref<PresetStore> store = PresetStore::New();
            store->name = Scripting::NewString("Mine");
            // The index becomes part of each key, so it has to be set before save(): with 3 the
            // name lands under Preset3Name.
            store->index = 3;
            store->records->Add(PresetRecord::New(0, Values({0.6f}), true));
            store->records->Add(PresetRecord::New(1, Values({0.75f, 0.9f}), true));
            store->save();
            return store;
        }
    };
}

TEST_F(PresetStoreTest, SaveWritesEveryKeyOfTheSlotAndLoadReadsThemBack)
{
    // The returned store is dropped on purpose: from here on the test looks at the preferences
    // alone.
    SavedInSlotThree();
    EXPECT_EQ(Scripting::ToUTF8(PlayerPrefs::GetString(Key("Preset3Name"))), "Mine");
    struct IntKey
    {
        const char* key;
        std::int32_t value;
    };
    // The fallback of -7 is none of the expected values. With a fallback of 0, a missing
    // Preset3Record0Type would pass for a stored type 0.
    for (const IntKey& k : {IntKey{"Preset3Count", 2}, IntKey{"Preset3Record0Type", 0}, IntKey{"Preset3Record0On", 1},
                            IntKey{"Preset3Record1Type", 1}, IntKey{"Preset3Record1On", 1}})
        EXPECT_EQ(PlayerPrefs::GetInt(Key(k.key), -7), k.value) << k.key;
    struct FloatKey
    {
        const char* key;
        float value;
    };
    for (const FloatKey& k : {FloatKey{"Preset3Record0Value0", 0.6f}, FloatKey{"Preset3Record1Value0", 0.75f},
                              FloatKey{"Preset3Record1Value1", 0.9f}})
        EXPECT_EQ(PlayerPrefs::GetFloat(Key(k.key), -7.0f), k.value) << k.key;
    // A gain has one value and the store two records, so the first positions past each end, Value1
    // of record 0 and record 2, must have no key.
    EXPECT_FALSE(PlayerPrefs::HasKey(Key("Preset3Record0Value1")));
    EXPECT_FALSE(PlayerPrefs::HasKey(Key("Preset3Record2Type")));

    // Without record 1's type and record 0's value, one record comes back,
    // its value at the default, and one line tells of the missing record.
    PlayerPrefs::DeleteKey(Key("Preset3Record1Type"));
    PlayerPrefs::DeleteKey(Key("Preset3Record0Value0"));
    // The stored count is still 2, so the load does reach position 1, finds no type there and
    // skips it instead of giving up.
    const Scripting::Ref<PresetStore> loaded = PresetStore::load(3);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Scripting::ToUTF8(loaded->name), "Mine");
    // The slot number is not restored: load(3) gives a store with index 0, and saving it without
    // setting the index would write the Preset0 keys.
    EXPECT_EQ(loaded->index, 0) << "the caller sets the slot";
    ASSERT_EQ(loaded->records->Count(), 1);
    const Scripting::Ref<PresetRecord> gain = (*loaded->records)[0];
    EXPECT_EQ(gain->type, 0);
    EXPECT_TRUE(gain->enabled);
    ASSERT_EQ(gain->values.Length(), 1);
    EXPECT_EQ(gain->values[0], 0.5f);
    EXPECT_EQ(Logged(PresetStore::kMissingRecordLine), 1);
    // The same log line matches both the bare text and the text with a 1 behind it, so the warning
    // ends with the position of the missing record.
    EXPECT_EQ(Logged((std::string(PresetStore::kMissingRecordLine) + "1").c_str()), 1);

    EXPECT_EQ(PresetStore::load(4), nullptr) << "a slot without a name";
}

TEST_F(PresetStoreTest, EraseDeletesOnlyTheRecordsItHolds)
{
    Scripting::Ref<PresetStore> store = SavedInSlotThree();
    // erase() goes by the records the object holds now, not by the stored count. With record 1
    // removed first, its four keys stay behind in the preferences.
    store->records->RemoveAt(1);
    store->erase();
    for (const char* gone : {"Preset3Name", "Preset3Count", "Preset3Record0Type", "Preset3Record0On",
                             "Preset3Record0Value0"})
        EXPECT_FALSE(PlayerPrefs::HasKey(Key(gone))) << gone;
    for (const char* kept : {"Preset3Record1Type", "Preset3Record1On", "Preset3Record1Value0", "Preset3Record1Value1"})
        EXPECT_TRUE(PlayerPrefs::HasKey(Key(kept))) << kept;
    // The keys left from record 1 do not bring the slot back: without its name, the slot loads as
    // null.
    EXPECT_EQ(PresetStore::load(3), nullptr);
}

TEST_F(PresetStoreTest, ARecordKeepsItsValuesOnlyWhenTheirNumberFitsItsType)
{
    struct Case
    {
        const char* name;
        std::int32_t type;
        std::int32_t length;
        bool kept;
    };
    // A length that does not fit leaves the type in place but empties the values, switches the
    // record off and logs one error. So type 0 with two values ends with length 0 and off. A type
    // of no kind is refused at any length, as the last row shows with type -1 and no values at
    // all.
    constexpr Case kCases[] = {
        {"gain", 0, 1, true},
        {"equalizer", 2, 8, true},
        {"compressor", 4, 5, true},
        {"meter-only", 7, 1, true},
        {"gain with two", 0, 2, false},
        {"reverb with one", 6, 1, false},
        {"meter-only with none", 7, 0, false},
        {"no kind", 9, 1, false},
        {"negative kind", -1, 0, false},
    };
    for (const Case& c : kCases)
    {
        // The log is emptied for each case, so the count below is 0 or 1 for this record alone.
        log.Clear();
        ArrayRef<float> values = ArrayRef<float>::New(c.length);
        for (std::int32_t j = 0; j < c.length; ++j)
            values[j] = 0.25f;
        const Scripting::Ref<PresetRecord> record = PresetRecord::New(c.type, values, true);
        EXPECT_EQ(record->type, c.type) << c.name;
        EXPECT_EQ(record->values.Length(), c.kept ? c.length : 0) << c.name;
        // Each record is made with true, so an off state here can only come from the refusal.
        EXPECT_EQ(bool(record->enabled), c.kept) << c.name;
        EXPECT_EQ(Logged(PresetRecord::kLengthError), c.kept ? 0 : 1) << c.name;
    }
    // The type-only form: zeros of the type's length, off.
    const Scripting::Ref<PresetRecord> bass = PresetRecord::New(1);
    ASSERT_EQ(bass->values.Length(), 2);
    EXPECT_EQ(bass->values[1], 0.0f);
    EXPECT_FALSE(bass->enabled);
}

TEST_F(PresetStoreTest, StoredTypesOutsideTheKindsAreSkippedAndBadValuesReadAsTheDefault)
{
    // The keys are written by hand, so the load meets types and values of the test's choosing.
    // Key() merely makes a managed string and serves for the stored name as well.
    PlayerPrefs::SetString(Key("Preset0Name"), Key("Odd"));
    PlayerPrefs::SetInt(Key("Preset0Count"), 4);
    // Record 0: the meter-only kind with its one value.
    PlayerPrefs::SetInt(Key("Preset0Record0Type"), 7);
    PlayerPrefs::SetInt(Key("Preset0Record0On"), 1);
    PlayerPrefs::SetFloat(Key("Preset0Record0Value0"), 0.5f);
    // Records 1 and 2: no such kinds.
    PlayerPrefs::SetInt(Key("Preset0Record1Type"), 9);
    PlayerPrefs::SetInt(Key("Preset0Record2Type"), -3);
    // Record 3: a gain whose value is not a number, and an "on" of 2.
    PlayerPrefs::SetInt(Key("Preset0Record3Type"), 0);
    PlayerPrefs::SetInt(Key("Preset0Record3On"), 2);
    PlayerPrefs::SetFloat(Key("Preset0Record3Value0"), std::numeric_limits<float>::quiet_NaN());

    const Scripting::Ref<PresetStore> loaded = PresetStore::load(0);
    ASSERT_NE(loaded, nullptr);
    // Positions 1 and 2 are dropped and the rest close up, so stored record 3 comes back at index
    // 1.
    ASSERT_EQ(loaded->records->Count(), 2);
    const Scripting::Ref<PresetRecord> meter = (*loaded->records)[0];
    EXPECT_EQ(meter->type, 7);
    EXPECT_TRUE(meter->enabled);
    EXPECT_EQ(meter->values.Length(), 1);
    const Scripting::Ref<PresetRecord> gain = (*loaded->records)[1];
    EXPECT_EQ(gain->type, 0);
    EXPECT_FALSE(gain->enabled) << "only 1 is on";
    ASSERT_EQ(gain->values.Length(), 1);
    // The stored value is not a number, so it is replaced by the same 0.5 that a missing value
    // gets, and one line reports it.
    EXPECT_EQ(gain->values[0], 0.5f);
    // A type outside the kinds is reported with the same line as a missing one: 9 and -3 make two.
    EXPECT_EQ(Logged(PresetStore::kMissingRecordLine), 2);
    EXPECT_EQ(Logged(PresetRecord::kNotFiniteLine), 1);
    EXPECT_EQ(Logged(PresetRecord::kLengthError), 0);
}

// The stored count is read from the preferences file: the records there
// are, not the count, decide how far a load reads, with one warning.
TEST_F(PresetStoreTest, AStoredCountBeyondTheStoredRecordsEndsTheLoadAtTheLastRecordWithOneWarning)
{
    struct Case
    {
        const char* name;
        std::int32_t count;
        // Records saved at positions 0 to stored - 1.
        std::int32_t stored;
        std::int32_t loaded;
        int countLines;
    };
    // With a count of 5 over two records the load stops after position 1 and logs one line, not
    // three for positions 2 to 4. A count below the records wins: 1 over two loads one. A negative
    // count loads none and logs nothing.
    constexpr Case kCases[] = {
        {"huge", 2000000000, 2, 2, 1},
        {"huge over none", 2000000000, 0, 0, 1},
        {"the largest", std::numeric_limits<std::int32_t>::max(), 1, 1, 1},
        {"a few more", 5, 2, 2, 1},
        {"honest", 2, 2, 2, 0},
        {"fewer", 1, 2, 1, 0},
        {"negative", -4, 2, 0, 0},
    };
    for (const Case& c : kCases)
    {
        // Records of the case before would count as stored: without this, the second case would
        // find the two records of the first and load them.
        PlayerPrefs::DeleteAll();
        Scripting::Ref<PresetStore> store = PresetStore::New();
        store->name = Scripting::NewString("Mine");
        for (std::int32_t i = 0; i < c.stored; ++i)
            store->records->Add(PresetRecord::New(0, Values({0.1f * float(i + 1)}), true));
        store->save();
        // save() writes the true count, so the count under test has to replace it afterwards.
        PlayerPrefs::SetInt(Key("Preset0Count"), c.count);
        log.Clear();

        const Scripting::Ref<PresetStore> loaded = PresetStore::load(0);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(loaded->records->Count(), c.loaded) << c.name;
        EXPECT_EQ(Logged(PresetStore::kCountBeyondLine), c.countLines) << c.name;
        EXPECT_EQ(Logged(PresetStore::kMissingRecordLine), 0) << c.name;
    }

    // A record that lost its type but kept its other keys is skipped, and
    // the load goes on past it to the records after.
    PlayerPrefs::DeleteAll();
    Scripting::Ref<PresetStore> store = PresetStore::New();
    store->name = Scripting::NewString("Gap");
    for (std::int32_t i = 0; i < 3; ++i)
        store->records->Add(PresetRecord::New(0, Values({0.5f}), true));
    store->save();
    PlayerPrefs::DeleteKey(Key("Preset0Record1Type"));
    log.Clear();
    // The count is 3 and record 1 still has its on and value keys, so the load passes position 1
    // and reads position 2. Two records come back, with one missing-record line and no count
    // warning.
    const Scripting::Ref<PresetStore> gap = PresetStore::load(0);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->records->Count(), 2);
    EXPECT_EQ(Logged(PresetStore::kMissingRecordLine), 1);
    EXPECT_EQ(Logged(PresetStore::kCountBeyondLine), 0);
}
