/*
 * Forwards the static script classes for preferences, quality settings and random numbers to the
 * engine's internal calls, and registers them with the script runtime. No value is kept on this
 * side: each call unwraps its references, passes plain pointers and 32-bit values, and converts
 * the answer back. The three preference setters also pass their answer through CheckStored, which
 * turns a refusal into a script exception. RegisterPreferenceClasses has to run before that, since
 * the exception is created from its registered class.
 */
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"

// Fixes the class name, so that a preference call below states only its method.
#define PREFS_ICALL(method) ORVAN_ENGINE_ICALL("OrvanEngine.PlayerPrefs", method)

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        ScriptingStringPtr Raw(const Ref<System::String>& text) { return text.Get(); }

        // An answer of 0 means the store refused the value, and any other answer counts as stored.
        // Shared by the three setters, so a refused write cannot pass unnoticed.
        void CheckStored(std::int32_t answer)
        {
            if (answer != 0)
                return;
            auto* exception = static_cast<PreferenceStoreException*>(NewScriptingObject(PreferenceStoreException::s_ScriptingClass));
            // The object comes from the script runtime, not from a C++ constructor, so its message
            // has to be set before it is thrown.
            exception->Construct(Scripting::NewString("Could not store the preference."));
            ThrowScriptingException(exception);
        }
    }

    void PlayerPrefs::SetInt(Ref<System::String> key, std::int32_t value)
    {
        CheckStored(PREFS_ICALL("TrySetInt").Call<std::int32_t>(Raw(key), value));
    }
    void PlayerPrefs::SetFloat(Ref<System::String> key, float value)
    {
        CheckStored(PREFS_ICALL("TrySetFloat").Call<std::int32_t>(Raw(key), value));
    }
    void PlayerPrefs::SetString(Ref<System::String> key, Ref<System::String> value)
    {
        CheckStored(PREFS_ICALL("TrySetSetString").Call<std::int32_t>(Raw(key), Raw(value)));
    }
    std::int32_t PlayerPrefs::GetInt(Ref<System::String> key, std::int32_t defaultValue)
    {
        // The default travels with the key and the native side chooses between it and the stored
        // value, so no separate HasKey call is needed.
        return PREFS_ICALL("GetInt").Call<std::int32_t>(Raw(key), defaultValue);
    }
    float PlayerPrefs::GetFloat(Ref<System::String> key, float defaultValue)
    {
        return PREFS_ICALL("GetFloat").Call<float>(Raw(key), defaultValue);
    }
    Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
    {
        return PREFS_ICALL("GetString").Call<ScriptingStringPtr>(Raw(key), Raw(defaultValue));
    }
    // Supplies a default of its own and goes through the two-argument form, so both forms read the
    // store in the same way.
    Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key) { return GetString(key, Scripting::NewString("")); }
    // The native answer is a 32-bit integer, and comparing it with 0 makes any non-zero answer
    // true.
    bool PlayerPrefs::HasKey(Ref<System::String> key) { return PREFS_ICALL("HasKey").Call<std::int32_t>(Raw(key)) != 0; }
    void PlayerPrefs::DeleteKey(Ref<System::String> key) { PREFS_ICALL("DeleteKey").Call<void>(Raw(key)); }
    void PlayerPrefs::DeleteAll() { PREFS_ICALL("DeleteAll").Call<void>(); }
    void PlayerPrefs::Save() { PREFS_ICALL("Save").Call<void>(); }

    void QualitySettings::SetQualityLevel(std::int32_t index, bool applyExpensiveChanges)
    {
        // The flag is widened to a 32-bit 1 or 0, because the call passes integers and not a C++
        // bool.
        ORVAN_ENGINE_ICALL("OrvanEngine.QualitySettings", "SetQualityLevel")
            .Call<void>(index, std::int32_t(applyExpensiveChanges ? 1 : 0));
    }
    void QualitySettings::set_masterTextureLimit(std::int32_t value)
    {
        ORVAN_ENGINE_ICALL("OrvanEngine.QualitySettings", "set_masterTextureLimit").Call<void>(value);
    }
    ColorSpace QualitySettings::get_activeColorSpace()
    {
        // The number is cast without a range check, so the values of ColorSpace must stay in step
        // with the native ones: -1 becomes Uninitialized and 1 becomes Linear.
        return static_cast<ColorSpace>(
            ORVAN_ENGINE_ICALL("OrvanEngine.QualitySettings", "get_activeColorSpace").Call<std::int32_t>());
    }

    void Random::set_seed(std::int32_t seed) { ORVAN_ENGINE_ICALL("OrvanEngine.Random", "set_seed").Call<void>(seed); }
    float Random::Range(float min, float max)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Random", "Range").Call<float>(min, max);
    }
    std::int32_t Random::RandomRangeInt(std::int32_t min, std::int32_t max)
    {
        return ORVAN_ENGINE_ICALL("OrvanEngine.Random", "RandomRangeInt").Call<std::int32_t>(min, max);
    }

    // Each builder lives in a block of its own and ends with Register. The names and signatures
    // given here are what scripts bind to, so renaming a C++ method also means checking its entry
    // here.
    void RegisterPreferenceClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
        {
            Scripting::ClassBuilder<PreferenceStoreException> builder(image, kNamespace, "PreferenceStoreException",
                                                                      GetScriptingCorlibClasses().m_Exception);
            builder.Method<&PreferenceStoreException::Construct>(".ctor");
            builder.Register();
        }
        {
            // The base class is looked up by name in the core library image, unlike the object and
            // exception classes, which come from GetScriptingCorlibClasses.
            const ScriptingClassPtr attribute = ScriptingClassFromName(GetCorlibImage(), "System", "Attribute");
            Scripting::ClassBuilder<ValueRangeAttribute> builder(image, kNamespace, "ValueRangeAttribute", attribute);
            ORVAN_SCRIPTING_FIELD(builder, min);
            ORVAN_SCRIPTING_FIELD(builder, max);
            builder.Method<&ValueRangeAttribute::Construct>(".ctor");
            builder.Register();
        }
        {
            using Scripting::Ref;
            Scripting::ClassBuilder<PlayerPrefs> builder(image, kNamespace, "PlayerPrefs", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetInt);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetFloat);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetString);
            // GetInt, GetFloat and GetString are overloaded, so a cast has to pick the function
            // whose address is taken. Both forms are registered under one script name and differ
            // by their parameters.
            builder.Method<static_cast<std::int32_t (*)(Ref<System::String>, std::int32_t)>(&PlayerPrefs::GetInt)>(
                "GetInt", kStatic);
            builder.Method<static_cast<std::int32_t (*)(Ref<System::String>)>(&PlayerPrefs::GetInt)>("GetInt", kStatic);
            builder.Method<static_cast<float (*)(Ref<System::String>, float)>(&PlayerPrefs::GetFloat)>("GetFloat",
                                                                                                      kStatic);
            builder.Method<static_cast<float (*)(Ref<System::String>)>(&PlayerPrefs::GetFloat)>("GetFloat", kStatic);
            builder.Method<static_cast<Ref<System::String> (*)(Ref<System::String>, Ref<System::String>)>(
                &PlayerPrefs::GetString)>("GetString", kStatic);
            builder.Method<static_cast<Ref<System::String> (*)(Ref<System::String>)>(&PlayerPrefs::GetString)>(
                "GetString", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, HasKey);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, DeleteKey);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, DeleteAll);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, Save);
            builder.Register();
        }
        Scripting::RegisterEnum<ColorSpace>(image, kNamespace, "ColorSpace");
        {
            Scripting::ClassBuilder<QualitySettings> builder(image, kNamespace, "QualitySettings", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, SetQualityLevel);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_masterTextureLimit);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, get_activeColorSpace);
            // QualitySettings declares no getter for the texture limit and no setter for the
            // colour space, so each property is tied to the one accessor that exists.
            builder.Property("masterTextureLimit", "", "set_masterTextureLimit")
                .Property("activeColorSpace", "get_activeColorSpace");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Random> builder(image, kNamespace, "Random", root);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, set_seed);
            // Scripts choose between the two Range forms by argument type, with different results:
            // the integer form excludes its upper bound, so Range(0, 1) gives 0, while the float
            // form can give anything from 0 to 1.
            builder.Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range", kStatic);
            builder.Method<static_cast<std::int32_t (*)(std::int32_t, std::int32_t)>(&Random::Range)>("Range", kStatic);
            ORVAN_SCRIPTING_STATIC_METHOD(builder, RandomRangeInt);
            builder.Property("seed", "", "set_seed");
            builder.Register();
        }
    }
}
