#pragma once
// Three small static script classes: PlayerPrefs (the preference store the
// app keeps its settings in; keys differing only by "@" against "_" share
// a value, natively), QualitySettings and Random (the engine's one shared
// generator). Beside them the exception the preference setters raise and
// the attribute that states a script field's editing range. Main thread
// only.

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include <cstdint>

namespace OrvanEngine
{
    class PreferenceStoreException : public System::Exception
    {
        ORVAN_SCRIPTING_CLASS(PreferenceStoreException)
    public:
        void Construct(Scripting::Ref<System::String> message) { m_Message = message; }
    };

    class ValueRangeAttribute : public System::Attribute
    {
        ORVAN_SCRIPTING_CLASS(ValueRangeAttribute)
    public:
        void Construct(float minimum, float maximum)
        {
            min = minimum;
            max = maximum;
        }
        float min;
        float max;
    };

    class PlayerPrefs : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(PlayerPrefs)
    public:
        // The setters raise PreferenceStoreException when the store refuses.
        static void SetInt(Scripting::Ref<System::String> key, std::int32_t value);
        static void SetFloat(Scripting::Ref<System::String> key, float value);
        static void SetString(Scripting::Ref<System::String> key, Scripting::Ref<System::String> value);
        // A key holding another kind of value gives the default.
        static std::int32_t GetInt(Scripting::Ref<System::String> key, std::int32_t defaultValue);
        static std::int32_t GetInt(Scripting::Ref<System::String> key) { return GetInt(key, 0); }
        static float GetFloat(Scripting::Ref<System::String> key, float defaultValue);
        static float GetFloat(Scripting::Ref<System::String> key) { return GetFloat(key, 0.0f); }
        static Scripting::Ref<System::String> GetString(Scripting::Ref<System::String> key,
                                                        Scripting::Ref<System::String> defaultValue);
        static Scripting::Ref<System::String> GetString(Scripting::Ref<System::String> key);
        static bool HasKey(Scripting::Ref<System::String> key);
        static void DeleteKey(Scripting::Ref<System::String> key);
        static void DeleteAll();
        static void Save();
    };

    enum class ColorSpace : std::int32_t
    {
        Uninitialized = -1,
        Gamma = 0,
        Linear = 1,
    };

    class QualitySettings : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(QualitySettings)
    public:
        // The level is clamped to the configured ones and kept as a
        // preference.
        static void SetQualityLevel(std::int32_t index, bool applyExpensiveChanges);
        static void set_masterTextureLimit(std::int32_t value);
        static ColorSpace get_activeColorSpace();
    };

    class Random : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Random)
    public:
        // The same seed replays the same sequence.
        static void set_seed(std::int32_t seed);
        // Either bound can come out; the bounds may come in either order.
        static float Range(float min, float max);
        // min inclusive, max exclusive (or the reverse when min > max); equal
        // bounds give min without drawing.
        static std::int32_t Range(std::int32_t min, std::int32_t max) { return RandomRangeInt(min, max); }
        static std::int32_t RandomRangeInt(std::int32_t min, std::int32_t max);
    };

    void RegisterPreferenceClasses(ScriptingImagePtr image);
}
