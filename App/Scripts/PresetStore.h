#pragma once
// Effect presets ("Assembly-CSharp.dll"): PresetStore is one named preset,
// PresetRecord one effect of it (the chain kind, whether it is on, its
// control values from 0 to 1). Both are plain managed objects that keep
// themselves in the preference store under keys made of fixed texts, the
// preset's slot and the record's position, numbers in decimal:
//
//   Preset<s>Name, Preset<s>Count             the name and the record count
//   Preset<s>Record<i>Type, ...On             the kind and 1 (on) or 0 (off)
//   Preset<s>Record<i>Value<j>                value j of record i
//
// A slot without a name holds no preset; a record without a type, or with a
// type that is no chain kind (0 to 7), is skipped with one log line. The
// stored count is only believed as far as records are stored: the first
// position without any key of a record ends the load, with one warning, so a
// damaged count costs no more than the records there are. A
// record made with the wrong number of values for its kind keeps none and
// is off. A stored value that is no finite number reads as 0.5, with one
// log line. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

namespace AppScripts
{
    class PresetRecord final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(PresetRecord)
    public:
        // The key texts after a record's prefix.
        static constexpr char kTypeKey[] = "Type";
        static constexpr char kEnabledKey[] = "On";
        static constexpr char kValueKey[] = "Value";
        static constexpr float kMissingValue = 0.5f;
        static constexpr char kLengthError[] = "PresetRecord: wrong number of values for the effect type";
        static constexpr char kNotFiniteLine[] = "PresetRecord: a stored value is not a finite number, read as 0.5: ";

        // Values per chain kind 0 to 7 (7, the meter-only row, keeps the one
        // value a capture gives it); -1 for any other type.
        static std::int32_t ValueCount(std::int32_t type);

        static Scripting::Ref<PresetRecord> New(std::int32_t type);
        static Scripting::Ref<PresetRecord> New(std::int32_t type, Scripting::ArrayRef<float> values, bool enabled);
        // The managed constructors.
        void Construct(std::int32_t recordType);
        void Construct(std::int32_t recordType, Scripting::ArrayRef<float> recordValues, bool recordEnabled);

        void save(Scripting::Ref<System::String> prefix);
        void erase(Scripting::Ref<System::String> prefix);
        // Null when the prefix holds no type or one that is no chain kind.
        static Scripting::Ref<PresetRecord> load(Scripting::Ref<System::String> prefix);
        // Whether any key of a record (its type, its on state, its first
        // value) is stored under the prefix.
        static bool IsStored(Scripting::Ref<System::String> prefix);

        std::int32_t type;
        Scripting::ArrayRef<float> values;
        Scripting::Bool enabled;
    };

    class PresetStore final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(PresetStore)
    public:
        using RecordList = System::Collections::Generic::List<Scripting::Ref<PresetRecord>>;

        static constexpr char kPresetKey[] = "Preset";
        static constexpr char kNameKey[] = "Name";
        static constexpr char kCountKey[] = "Count";
        static constexpr char kRecordKey[] = "Record";
        static constexpr char kSavingRecordLine[] = "PresetStore: saving record ";
        static constexpr char kMissingRecordLine[] = "PresetStore: no record at ";
        static constexpr char kCountBeyondLine[] = "PresetStore: more records counted than stored in '";

        static Scripting::Ref<PresetStore> New();
        void Construct();

        void save();
        void erase();
        // Null when slot holds no name; the caller sets index.
        static Scripting::Ref<PresetStore> load(std::int32_t slot);

        // The keys of a slot: its name key, and the prefix of record i.
        static Scripting::Ref<System::String> NameKey(std::int32_t slot);
        static Scripting::Ref<System::String> RecordPrefix(std::int32_t slot, std::int32_t position);

        Scripting::Ref<System::String> name;
        std::int32_t index;
        Scripting::Ref<RecordList> records;
    };
}
