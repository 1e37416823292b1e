/*
 * Loads two JSON files, the options and the settings, from the streaming assets folder into static
 * config classes, checks them and tells waiting code when both are in. Start runs one ReadFile
 * coroutine per file; each hands its text to ParseOptions or ParseSettings and then calls
 * CheckReady, so the read that completes the pair raises OnReady. A failed check logs one message
 * and asks the application to quit, and that file's isLoaded stays false. EnsureClassState must
 * run before the logger or the allowed lists are used.
 */
#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBScriptLogger.h"

#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <initializer_list>
#include <string>

namespace AdScripts
{
    using OrvanEngine::Application;
    using Scripting::Ref;
    using Scripting::StringRef;
    using ObjectRef = Ref<System::Object>;

    namespace
    {
        // One message per check.
        constexpr char16_t kNotAnObject[] = u"The settings file is not a JSON object";
        constexpr char16_t kSettingsListNotArray[] = u"The settings file's list is not an array";
        constexpr char16_t kPrimaryNull[] = u"The primary text is missing";
        constexpr char16_t kPrimaryEmpty[] = u"The primary text is empty";
        constexpr char16_t kSecondaryNull[] = u"The secondary text is missing";
        constexpr char16_t kSecondaryEmpty[] = u"The secondary text is empty";
        constexpr char16_t kTertiaryNull[] = u"The tertiary text is missing";
        constexpr char16_t kTertiaryEmpty[] = u"The tertiary text is empty";
        constexpr char16_t kTextListNotArray[] = u"The text list is not an array";
        constexpr char16_t kModeTextNull[] = u"The mode text is missing";
        constexpr char16_t kModeTextEmpty[] = u"The mode text is empty";
        constexpr char16_t kChoiceNull[] = u"The choice is missing";
        constexpr char16_t kChoiceEmpty[] = u"The choice is empty";
        constexpr char16_t kChoiceNotAllowed[] = u"The choice is not one of the allowed choices";
        constexpr char16_t kOptionsNotAnObject[] = u"The options file is not a JSON object";
        constexpr char16_t kOptionsMemberNotObject[] = u"The options file's options are not an object";
        constexpr char16_t kFirstListNotArray[] = u"The options' first list is not an array";
        constexpr char16_t kModeNull[] = u"The options' mode is missing";
        constexpr char16_t kModeEmpty[] = u"The options' mode is empty";
        constexpr char16_t kPairNotObject[] = u"The options' pair is not an object";
        constexpr char16_t kPairFirstNull[] = u"The pair's first value is missing";
        constexpr char16_t kPairFirstEmpty[] = u"The pair's first value is empty";
        constexpr char16_t kPairFirstNotAllowed[] = u"The pair's first value is not one of the allowed values";
        constexpr char16_t kPairSecondNull[] = u"The pair's second value is missing";
        constexpr char16_t kPairSecondEmpty[] = u"The pair's second value is empty";
        constexpr char16_t kPairSecondNotAllowed[] = u"The pair's second value is not one of the allowed values";
        constexpr char16_t kVariantNull[] = u"The options' variant is missing";
        constexpr char16_t kVariantEmpty[] = u"The options' variant is empty";
        constexpr char16_t kVariantNotAllowed[] = u"The options' variant is not one of the allowed variants";
        constexpr char16_t kSecondListNotArray[] = u"The options' second list is not an array";

        TextArray Texts(std::initializer_list<const char16_t*> texts)
        {
            TextArray array = TextArray::New(std::intptr_t(texts.size()));
            std::intptr_t i = 0;
            for (const char16_t* text : texts)
                array[i++] = Text(text);
            return array;
        }

        // Builds the logger and the allowed lists on first use. The logger doubles as the done
        // mark, so ResetStatics must clear it together with the lists. Static entry points call
        // this first because they may run before any Start.
        void EnsureClassState()
        {
            using L = RBAdConfigLoader;
            if (L::logger != nullptr)
                return;
            L::logger = RBScriptLogger::Create(Text(L::kLoggerPrefix));
            L::firstPairChoices = Texts({u"top", u"any"});
            L::secondPairChoices = Texts({u"bottom", u"any"});
            L::settingsChoices = Texts({u"live", u"test"});
            // The order counts here: DefaultMode returns element 0.
            L::modes = Texts({u"standard", u"relaxed", u"strict", u"rewarded", u"silent", u"custom"});
            L::variants = Texts({u"a", u"b", u"c", u"d", u"e"});
        }

        // A failed check: its message at error level, then the quit request.
        bool Refuse(const char16_t* message)
        {
            // Quit returns to this code, so parsing would go on after a refusal unless the caller
            // leaves at once. The constant false lets CheckedText hand the refusal straight up.
            RBAdConfigLoader::logger->LogError(Text(message));
            Application::Quit();
            return false;
        }

        // The member under key; a missing one raises, as the managed indexer.
        ObjectRef Member(const Ref<JsonObject>& map, const char16_t* key)
        {
            return map->get_Item(Text(key));
        }

        // A JSON null comes back as null, which callers test for, while an absent key or a value
        // of another type raises.
        StringRef TextMember(const Ref<JsonObject>& map, const char16_t* key)
        {
            return Scripting::Cast<System::String>(Member(map, key));
        }

        // The value must be a JSON true or false. Unboxing null or a number raises, and the parse
        // then ends before isLoaded is set.
        bool BoolMember(const Ref<JsonObject>& map, const char16_t* key)
        {
            return Scripting::Unbox<Scripting::Bool>(Member(map, key));
        }

        // The required text checks: present, not empty and, when a list is
        // given, allowed. False after a refusal.
        bool CheckedText(const Ref<JsonObject>& map, const char16_t* key, StringRef& out, const char16_t* missing,
                         const char16_t* empty, TextArray allowed = nullptr, const char16_t* notAllowed = nullptr)
        {
            // The null test must come before the length is read. Only length 0 counts as empty, so
            // a single space passes that test. The caller's field is written at the end, so a
            // refused value does not reach it.
            const StringRef value = TextMember(map, key);
            if (value == nullptr)
                return Refuse(missing);
            if (value->GetLength() == 0)
                return Refuse(empty);
            if (allowed != nullptr && !RBAdConfigLoader::IsAllowed(value, allowed))
                return Refuse(notAllowed);
            out = value;
            return true;
        }

        // The managed text form of a decoded value; a null element raises.
        StringRef TextForm(const ObjectRef& value)
        {
            if (value == nullptr)
                ThrowScriptingNullReference();
            const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
            const ScriptingClassPtr klass = GetScriptingObjectClass(value.Get());
            if (klass == corlib.m_String)
                return StringRef(static_cast<System::String*>(value.Get()));
            if (klass == corlib.m_Boolean)
                return Text(BoolText(Scripting::Unbox<Scripting::Bool>(value)));
            if (klass == corlib.m_Double)
            {
                // The number's general text, as the writer makes it.
                const StringRef written = RBJson::Serialize(value);
                return written;
            }
            // A nested object or array gives its managed type name, as ToString does on these
            // collections, and not its contents. What is neither text, boolean, double nor object
            // ends at the last line and is named as a list.
            if (RBJson::AsObject(value) != nullptr)
                return Text(u"System.Collections.Generic.Dictionary`2[System.String,System.Object]");
            return Text(u"System.Collections.Generic.List`1[System.Object]");
        }

        TextArray TextFormsOf(const Ref<JsonArray>& list)
        {
            TextArray texts = TextArray::New(list->Count());
            for (std::int32_t i = 0; i < list->Count(); ++i)
                texts[i] = TextForm((*list)[i]);
            return texts;
        }

        // A decimal 32-bit integer with optional white space around it and
        // a leading sign; false for anything else or out of range.
        bool ParseInt32(const std::u16string& text, std::int32_t& value)
        {
            // Scans white space, sign, digits and white space again, and must then stand at the
            // end of the text. For " -42 " it reads magnitude 42 and gives -42; for "4 2" it stops
            // at the 2 and gives false. The caller's value is written only on success.
            std::size_t i = 0;
            auto white = [](char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); };
            while (i < text.size() && white(text[i]))
                ++i;
            bool negative = false;
            if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
                negative = text[i++] == u'-';
            long long magnitude = 0;
            std::size_t digits = 0;
            for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
            {
                magnitude = magnitude * 10 + (text[i] - u'0');
                // The limit is one above the largest int32, because -2147483648 has that
                // magnitude; the positive case is rejected further down. Testing after each digit
                // also stops a long run of digits before it could overflow the 64-bit total.
                if (magnitude > 2147483648LL)
                    return false;
            }
            while (i < text.size() && white(text[i]))
                ++i;
            // Without the digit count, an empty text or a lone sign would pass as 0.
            if (digits == 0 || i != text.size())
                return false;
            const long long signedValue = negative ? -magnitude : magnitude;
            if (signedValue > 2147483647LL)
                return false;
            value = std::int32_t(signedValue);
            return true;
        }

        // Reads one number of a step and turns a problem into 0: an element that is no object, an
        // absent key, a null, a value that is not text, or text that ParseInt32 rejects. The
        // number must be written as text, so "5" gives 5 and a bare 5 gives 0. A bad step
        // therefore does not stop ParseOptions, as a bad required member does.
        std::int32_t StepValue(const ObjectRef& element, const char16_t* key)
        {
            try
            {
                const Ref<JsonObject> map = RBJson::AsObject(element);
                if (map == nullptr)
                    return 0;
                std::int32_t value = 0;
                const StringRef text = TextMember(map, key);
                if (text == nullptr || !ParseInt32(Units(text), value))
                    return 0;
                return value;
            }
            catch (const ThrownScriptingException&)
            {
                return 0;
            }
        }

        bool Contains(const StringRef& text, const char16_t* part)
        {
            return Units(text).find(part) != std::u16string::npos;
        }

        Ref<System::Exception> ExceptionOf(const ThrownScriptingException& thrown)
        {
            return Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException()));
        }

        StringRef MessageOf(const ThrownScriptingException& thrown)
        {
            const Ref<System::Exception> exception = ExceptionOf(thrown);
            return exception != nullptr ? exception->GetMessage() : nullptr;
        }
    }

    void RBAdConfigLoader::Start()
    {
        EnsureClassState();
        // The first loader becomes the host and is kept across scene loads; a later one destroys
        // its own object and reads nothing. RBAdManager::Awake can add a second loader before the
        // first one's Start has set host, and this branch keeps the files from being read twice.
        if (!OrvanEngine::Object::op_Implicit(host))
        {
            host = this;
            OrvanEngine::Object::DontDestroyOnLoad(get_gameObject());
            StartCoroutine(ReadFile(kOptionsFileName, &ParseOptions, &optionsLoadStarted));
            StartCoroutine(ReadFile(kSettingsFileName, &ParseSettings, &settingsLoadStarted));
            return;
        }
        OrvanEngine::Object::Destroy(get_gameObject());
    }

    // Reads one file and hands its text to parse. The coroutine keeps the three pointers in its
    // frame, so what they point to must outlive it; Start passes class constants, static functions
    // and static flags. CheckReady comes after parse because it looks at the isLoaded flag that
    // parse sets.
    Scripting::Enumerator RBAdConfigLoader::ReadFile(const char* fileName, void (*parse)(StringRef), Scripting::Bool* started)
    {
        *started = true;
        const StringRef path = StreamingAssetPath(fileName);
        // A path with the marker is treated as a URL, which the file API cannot open, so it goes
        // through a download that the coroutine waits for. Another path is read and parsed in one
        // go.
        if (Contains(path, kUrlMarker))
        {
            // A failure here reaches the coroutine runner, which logs it.
            const Ref<OrvanEngine::WWW> download = OrvanEngine::WWW::New(path);
            co_yield download;
            parse(download->get_text());
        }
        else
        {
            try
            {
                // The parse call sits inside the try, so an absent key or a wrong type raised in
                // it is also logged with the read failure label and requests the quit.
                parse(System::IO::File::ReadAllText(path));
            }
            catch (const ThrownScriptingException& thrown)
            {
                logger->LogError(Text(std::u16string(kReadFailureLabel) + Units(MessageOf(thrown))));
                Application::Quit();
            }
        }
        CheckReady();
    }

    StringRef RBAdConfigLoader::StreamingAssetPath(const char* fileName)
    {
        std::string folder = Scripting::ToUTF8(Application::get_streamingAssetsPath());
        const std::string name = fileName;
        // A name that starts with a slash counts as absolute and replaces the folder. Folder
        // "data" and name "a.json" give "data/a.json", folder "data/" gives the same, and
        // "/a.json" comes back unchanged.
        if (folder.empty() || (!name.empty() && name[0] == '/'))
            return Scripting::NewString(name);
        if (folder.back() != '/')
            folder.push_back('/');
        return Scripting::NewString(folder + name);
    }

    // Checks and stores the settings member by member. Fields are written as their checks pass, so
    // a refusal or a raise part way leaves the earlier ones filled. Readers must therefore go by
    // isLoaded, which is set last, as GetSettingsSnapshot does.
    void RBAdConfigLoader::ParseSettings(StringRef json)
    {
        EnsureClassState();
        using C = RBAdSettingsConfig;
        const Ref<JsonObject> root = RBJson::AsObject(RBJson::Deserialize(json));
        if (root == nullptr)
        {
            Refuse(kNotAnObject);
            return;
        }
        const Ref<JsonArray> list = RBJson::AsArray(Member(root, kSettingsListKey));
        if (list == nullptr)
        {
            Refuse(kSettingsListNotArray);
            return;
        }
        // Only the first element is used. The cast raises for an element of another type and lets
        // null through, hence the test after it.
        const Ref<JsonObject> first = Scripting::Cast<JsonObject>((*list)[0]);
        if (first == nullptr)
            ThrowScriptingNullReference();
        // The || chain stops at the first refusal, so one bad file gives one message and one quit
        // request.
        if (!CheckedText(first, kPrimaryKey, C::primaryText, kPrimaryNull, kPrimaryEmpty) ||
            !CheckedText(first, kSecondaryKey, C::secondaryText, kSecondaryNull, kSecondaryEmpty) ||
            !CheckedText(first, kTertiaryKey, C::tertiaryText, kTertiaryNull, kTertiaryEmpty))
            return;
        const Ref<JsonArray> texts = RBJson::AsArray(Member(first, kTextListKey));
        if (texts == nullptr)
        {
            Refuse(kTextListNotArray);
            return;
        }
        C::textList = TextFormsOf(texts);
        if (!CheckedText(first, kModeTextKey, C::modeText, kModeTextNull, kModeTextEmpty))
            return;
        C::firstFlag = BoolMember(first, kFirstFlagKey);
        C::secondFlag = BoolMember(first, kSecondFlagKey);
        if (!CheckedText(first, kChoiceKey, C::choice, kChoiceNull, kChoiceEmpty, settingsChoices, kChoiceNotAllowed))
            return;
        C::isLoaded = true;
    }

    // Works as ParseSettings does, but on two levels: lists, steps, mode, pair and variant come
    // from the options object, and the three flags at the end from the root. isLoaded is again set
    // last.
    void RBAdConfigLoader::ParseOptions(StringRef json)
    {
        EnsureClassState();
        using C = RBAdOptionsConfig;
        const Ref<JsonObject> root = RBJson::AsObject(RBJson::Deserialize(json));
        if (root == nullptr)
        {
            Refuse(kOptionsNotAnObject);
            return;
        }
        const Ref<JsonObject> options = RBJson::AsObject(Member(root, kOptionsKey));
        if (options == nullptr)
        {
            Refuse(kOptionsMemberNotObject);
            return;
        }
        const Ref<JsonArray> firstList = RBJson::AsArray(Member(options, kFirstListKey));
        if (firstList == nullptr)
        {
            Refuse(kFirstListNotArray);
            return;
        }
        C::firstList = TextFormsOf(firstList);
        // The steps key must be present, but a value that is not an array is accepted and leaves
        // steps as it was, null after ResetStatics. GetOptionsSnapshot turns that null into an
        // empty array.
        if (const Ref<JsonArray> steps = RBJson::AsArray(Member(options, kStepsKey)))
        {
            C::steps = Scripting::ArrayRef<RBAdStep>::New(steps->Count());
            for (std::int32_t i = 0; i < steps->Count(); ++i)
            {
                const ObjectRef element = (*steps)[i];
                C::steps[i] = RBAdStep{StepValue(element, kStepFirstKey), StepValue(element, kStepSecondKey),
                                       StepValue(element, kStepThirdKey)};
            }
        }
        if (!CheckedText(options, kModeKey, C::mode, kModeNull, kModeEmpty, modes, kModeNotAllowed))
            return;
        const Ref<JsonObject> pair = RBJson::AsObject(Member(options, kPairKey));
        if (pair == nullptr)
        {
            Refuse(kPairNotObject);
            return;
        }
        if (!CheckedText(pair, kPairFirstKey, C::pairFirst, kPairFirstNull, kPairFirstEmpty, firstPairChoices,
                         kPairFirstNotAllowed) ||
            !CheckedText(pair, kPairSecondKey, C::pairSecond, kPairSecondNull, kPairSecondEmpty, secondPairChoices,
                         kPairSecondNotAllowed) ||
            !CheckedText(options, kVariantKey, C::variant, kVariantNull, kVariantEmpty, variants, kVariantNotAllowed))
            return;
        const Ref<JsonArray> secondList = RBJson::AsArray(Member(options, kSecondListKey));
        if (secondList == nullptr)
        {
            Refuse(kSecondListNotArray);
            return;
        }
        C::secondList = TextFormsOf(secondList);
        // These keys sit beside the options object, and StoreOption in RBAdManager.cpp writes the
        // first two of them at that same level.
        C::disableEngineEvents = BoolMember(root, kDisableEngineEventsKey);
        C::applyCrossPromoOnce = BoolMember(root, kApplyCrossPromoOnceKey);
        C::thirdFlag = BoolMember(root, kThirdFlagKey);
        C::isLoaded = true;
    }

    // Each read calls this at its end, and the call that finds both files loaded raises the event.
    // If either file fails, isReady stays false and the waiting callbacks are not run.
    void RBAdConfigLoader::CheckReady()
    {
        if (!RBAdSettingsConfig::isLoaded || !RBAdOptionsConfig::isLoaded)
            return;
        // Set before the callbacks run, so a callback that calls WhenReady again is served at once
        // instead of joining an event that has already been raised.
        isReady = true;
        if (OnReady != nullptr)
            OnReady->Invoke();
    }

    void RBAdConfigLoader::WhenReady(Handler callback)
    {
        if (isReady)
        {
            callback->Invoke();
            return;
        }
        add_OnReady(callback);
    }

    void RBAdConfigLoader::add_OnReady(Handler handler)
    {
        OnReady = Scripting::Combine(OnReady, handler);
    }

    void RBAdConfigLoader::remove_OnReady(Handler handler)
    {
        OnReady = Scripting::Remove(OnReady, handler);
    }

    namespace
    {
        // Gives the snapshot its own array, so changes to its elements do not reach the config
        // class. A null source becomes an empty array, so readers need no null test.
        TextArray CopyTexts(const TextArray& source)
        {
            if (source == nullptr)
                return TextArray::New(0);
            TextArray copy = TextArray::New(source.Length());
            for (std::int32_t i = 0; i < source.Length(); ++i)
                copy[i] = source[i];
            return copy;
        }
    }

    // Returns null until ParseSettings has passed its checks, so callers must test the result. The
    // list is copied by element; the texts themselves are shared, as managed strings do not
    // change.
    Ref<RBAdSettingsSnapshot> RBAdConfigLoader::GetSettingsSnapshot()
    {
        using C = RBAdSettingsConfig;
        if (!C::isLoaded)
            return nullptr;
        Ref<RBAdSettingsSnapshot> s(static_cast<RBAdSettingsSnapshot*>(NewScriptingObject(RBAdSettingsSnapshot::s_ScriptingClass)));
        s->primaryText = C::primaryText;
        s->secondaryText = C::secondaryText;
        s->tertiaryText = C::tertiaryText;
        s->textList = CopyTexts(C::textList);
        s->modeText = C::modeText;
        s->firstFlag = C::firstFlag;
        s->secondFlag = C::secondFlag;
        s->choice = C::choice;
        s->isLoaded = C::isLoaded;
        return s;
    }

    Ref<RBAdOptionsSnapshot> RBAdConfigLoader::GetOptionsSnapshot()
    {
        using C = RBAdOptionsConfig;
        if (!C::isLoaded)
            return nullptr;
        Ref<RBAdOptionsSnapshot> s(static_cast<RBAdOptionsSnapshot*>(NewScriptingObject(RBAdOptionsSnapshot::s_ScriptingClass)));
        s->firstList = CopyTexts(C::firstList);
        s->secondList = CopyTexts(C::secondList);
        s->mode = C::mode;
        s->pairFirst = C::pairFirst;
        s->pairSecond = C::pairSecond;
        s->variant = C::variant;
        // Taken from the other config class, so it can be false in an options snapshot while the
        // settings are still being read.
        s->settingsLoaded = RBAdSettingsConfig::isLoaded;
        const std::int32_t count = C::steps == nullptr ? 0 : C::steps.Length();
        s->steps = Scripting::ArrayRef<RBAdStep>::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            s->steps[i] = C::steps[i];
        s->disableEngineEvents = C::disableEngineEvents;
        s->applyCrossPromoOnce = C::applyCrossPromoOnce;
        s->thirdFlag = C::thirdFlag;
        return s;
    }

    // Compares whole texts by exact value, so "Live" does not match "live". A raise during the
    // search is logged and counts as not allowed, which CheckedText then turns into a refusal.
    bool RBAdConfigLoader::IsAllowed(StringRef value, TextArray allowed)
    {
        EnsureClassState();
        try
        {
            for (std::int32_t i = 0; i < allowed.Length(); ++i)
            {
                if (System::String::Equals(allowed[i].Get(), value.Get()))
                    return true;
            }
            return false;
        }
        catch (const ThrownScriptingException& thrown)
        {
            logger->LogError(Text(std::u16string(kSearchFailureLabel) + Units(MessageOf(thrown))));
            return false;
        }
    }

    // Gives "standard", the first entry of modes. RBAdManager::onAdEvent puts it in place of a
    // kind or event it could not read.
    StringRef RBAdConfigLoader::DefaultMode()
    {
        EnsureClassState();
        return modes[0];
    }

    Ref<RBScriptLogger> RBAdConfigLoader::get_logger()
    {
        EnsureClassState();
        return logger;
    }

    // Puts the static state back for a fresh start. The logger has to go together with the lists:
    // if it stayed, EnsureClassState would not rebuild them, and CheckedText treats a null list as
    // no limit at all.
    void RBAdConfigLoader::ResetStatics()
    {
        logger = nullptr;
        settingsLoadStarted = false;
        optionsLoadStarted = false;
        host = nullptr;
        isReady = false;
        firstPairChoices = nullptr;
        secondPairChoices = nullptr;
        settingsChoices = nullptr;
        modes = nullptr;
        variants = nullptr;
        OnReady = nullptr;
        RBAdSettingsConfig::primaryText = nullptr;
        RBAdSettingsConfig::secondaryText = nullptr;
        RBAdSettingsConfig::tertiaryText = nullptr;
        RBAdSettingsConfig::textList = nullptr;
        RBAdSettingsConfig::modeText = nullptr;
        RBAdSettingsConfig::firstFlag = false;
        RBAdSettingsConfig::secondFlag = false;
        RBAdSettingsConfig::choice = nullptr;
        RBAdSettingsConfig::isLoaded = false;
        RBAdOptionsConfig::firstList = nullptr;
        RBAdOptionsConfig::secondList = nullptr;
        RBAdOptionsConfig::mode = nullptr;
        RBAdOptionsConfig::pairFirst = nullptr;
        RBAdOptionsConfig::pairSecond = nullptr;
        RBAdOptionsConfig::variant = nullptr;
        RBAdOptionsConfig::steps = nullptr;
        RBAdOptionsConfig::disableEngineEvents = false;
        RBAdOptionsConfig::applyCrossPromoOnce = false;
        RBAdOptionsConfig::thirdFlag = false;
        RBAdOptionsConfig::isLoaded = false;
    }
}
