// The ad client's configuration loader on a headless scene: both files read
// from a streaming-assets folder of the test's own, each check's refusal
// with its quit request, the snapshots, and the manager's rewrite of the
// options file.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Platform/ManagedRuntime/ManagedNullable.h"
#include "Runtime/Objects/InputManager.h"

namespace
{
    using AdScripts::RBAdConfigLoader;
    using Scripting::Ref;

    // The list mixes a string, a number and a boolean to show how each becomes text, and the
    // second array element checks that the loader reads its values from the first.
    const std::string kSettings =
        R"({"settings": [{"primaryText": "orvan", "secondaryText": "player", "tertiaryText": "demo",
            "textList": ["one", 2, true], "modeText": "standard", "firstFlag": true, "secondFlag": false,
            "choice": "test"}, {"ignored": 1}]})";
    // The steps cover a number that does not parse, spaces and a plus sign around numbers, missing
    // members, and an entry that is no object at all.
    const std::string kOptions =
        R"({"options": {"firstList": ["a1", "a2"],
            "steps": [{"first": "7", "second": "x"}, {"first": " -3 ", "second": "+2", "third": "9"}, 5],
            "mode": "standard", "pair": {"first": "top", "second": "any"}, "variant": "a", "secondList": ["b1"]},
            "disableEngineEvents": false, "applyCrossPromoOnce": true, "thirdFlag": false})";

    // Changes the first match only. If the pattern is missing the text comes back unchanged, so a
    // case built on a mistyped pattern would load the good file; keep the patterns in step with
    // the two constants above, spaces included.
    std::string Replaced(std::string text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    std::string Texts(Scripting::ArrayRef<Scripting::StringRef> texts)
    {
        std::string joined;
        // The comma goes before each entry but the first, so "a1" and "a2" give "a1,a2" and an
        // empty array gives "".
        for (std::int32_t i = 0; i < texts.Length(); ++i)
            joined += (i > 0 ? "," : "") + AdTests::Utf8(texts[i]);
        return joined;
    }

    class AdConfigLoaderTest : public AdTests::AdClientTest
    {
    protected:
        Ref<OrvanEngine::GameObject> StartLoader(const char* name = RBAdConfigLoader::kObjectName)
        {
            Ref<OrvanEngine::GameObject> go = UiTestScene::NewObject(name);
            go->AddComponent<RBAdConfigLoader>();
            // The loader does its work during this frame, so files and subscribers must be in
            // place before the call, and the result can be checked as soon as it returns.
            scene.StepFrame();
            return go;
        }

        // Counts OnReady deliveries.
        inline static int s_Ready = 0;
        // Static, with a static counter, because the delegate is made from the function's address
        // and has no test object to count in.
        static void CountReady() { ++s_Ready; }
    };
}

TEST_F(AdConfigLoaderTest, BothFilesLoadOnTheLoadersFirstFrame)
{
    WriteAsset(RBAdConfigLoader::kSettingsFileName, kSettings);
    WriteAsset(RBAdConfigLoader::kOptionsFileName, kOptions);
    // The counter is static and would otherwise carry over from an earlier test in the same
    // process.
    s_Ready = 0;
    using Handler = RBAdConfigLoader::ReadyHandler;
    // Subscribes before the loader exists, so this delivery comes from the load itself; the late
    // subscriber further down covers the other path.
    RBAdConfigLoader::WhenReady(Scripting::NewStaticDelegate<Handler, &AdConfigLoaderTest::CountReady>());
    StartLoader();

    ASSERT_TRUE(RBAdConfigLoader::isReady);
    EXPECT_EQ(s_Ready, 1);
    EXPECT_FALSE(QuitRequested());
    // The refusals log under this label, so no such line means that no check complained.
    EXPECT_TRUE(LinesWith("[RBAdConfigLoader]").empty());

    const auto settings = RBAdConfigLoader::GetSettingsSnapshot();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(AdTests::Utf8(settings->primaryText) + " " + AdTests::Utf8(settings->secondaryText) + " " +
                  AdTests::Utf8(settings->tertiaryText) + " " + AdTests::Utf8(settings->modeText) + " " +
                  AdTests::Utf8(settings->choice),
              "orvan player demo standard test");
    // The number 2 becomes "2" and the boolean becomes "True" with a capital, as managed code
    // prints it.
    EXPECT_EQ(Texts(settings->textList), "one,2,True");
    EXPECT_TRUE(settings->firstFlag);
    EXPECT_FALSE(settings->secondFlag);
    EXPECT_TRUE(settings->isLoaded);

    const auto options = RBAdConfigLoader::GetOptionsSnapshot();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Texts(options->firstList) + "|" + Texts(options->secondList), "a1,a2|b1");
    EXPECT_EQ(AdTests::Utf8(options->mode) + " " + AdTests::Utf8(options->pairFirst) + " " +
                  AdTests::Utf8(options->pairSecond) + " " + AdTests::Utf8(options->variant),
              "standard top any a");
    // Must be an ASSERT, since the loop below reads three entries and would run past the end of a
    // shorter array.
    ASSERT_EQ(options->steps.Length(), 3);
    // "7" with the unparsable "x" gives {7, 0, 0}; " -3 " and "+2" are read as -3 and 2, with "9"
    // as the third; the bare 5 still takes a place in the array, as all zeros.
    const AdScripts::RBAdStep expected[] = {{7, 0, 0}, {-3, 2, 9}, {0, 0, 0}};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(options->steps[i].first, expected[i].first) << i;
        EXPECT_EQ(options->steps[i].second, expected[i].second) << i;
        EXPECT_EQ(options->steps[i].third, expected[i].third) << i;
    }
    // This flag is about the other file: it tells a holder of the options whether the settings had
    // been loaded too.
    EXPECT_TRUE(options->settingsLoaded);
    EXPECT_FALSE(options->disableEngineEvents);
    EXPECT_TRUE(options->applyCrossPromoOnce);
    EXPECT_FALSE(options->thirdFlag);
    // A snapshot is a copy: changing it leaves the record alone.
    options->firstList[0] = Scripting::NewString("changed");
    // Takes a fresh snapshot, because the one changed above would show the change whether or not
    // the record was shared.
    EXPECT_EQ(Texts(RBAdConfigLoader::GetOptionsSnapshot()->firstList), "a1,a2");
    EXPECT_EQ(AdTests::Utf8(RBAdConfigLoader::DefaultMode()), "standard");

    // Ready once and for all: a late subscriber runs at once, and a second
    // loader takes its own object away.
    RBAdConfigLoader::WhenReady(Scripting::NewStaticDelegate<Handler, &AdConfigLoaderTest::CountReady>());
    // The count goes from 1 to 2 with no frame stepped in between, so the handler ran inside
    // WhenReady.
    EXPECT_EQ(s_Ready, 2);
    const auto second = StartLoader("Second");
    scene.StepFrame();
    // The reference itself is still held, so the engine's own conversion is used: it answers false
    // once the object behind it is destroyed.
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(second));
    // The second loader must not announce readiness again, so the count stays at 2.
    EXPECT_EQ(s_Ready, 2);
}

TEST_F(AdConfigLoaderTest, EachRefusalLogsItsLineAsksToQuitAndNeverBecomesReady)
{
    struct Case
    {
        std::string settings;
        std::string options;
        std::string line;
    };
    // Ends in a colon and a space because the cause follows it. Most cases that use it compare
    // only this label, while the missing "variant" also fixes the text of the cause.
    const std::string readFailure = "[RBAdConfigLoader] Could not read the ad configuration: ";
    // Each case spoils one file and keeps the other good, so the line can have one cause only.
    // "Standard" is refused because the modes are compared with regard to case, and the pattern
    // for "variant" includes its comma so that the text stays valid JSON. Where a value is present
    // but unfit, as with "yes" for a flag, the read failure is expected instead of a line of its
    // own.
    const std::vector<Case> cases = {
        {R"({"settings": []})", kOptions, readFailure},
        {kSettings, Replaced(kOptions, R"("mode": "standard")", R"("mode": "Standard")"),
         "[RBAdConfigLoader] The options' mode is not one of the allowed modes"},
        {kSettings, Replaced(kOptions, R"("mode": "standard")", R"("mode": "")"),
         "[RBAdConfigLoader] The options' mode is empty"},
        {kSettings, Replaced(kOptions, R"("variant": "a", )", ""),
         readFailure + "The given key was not present in the dictionary."},
        {Replaced(kSettings, R"("firstFlag": true)", R"("firstFlag": "yes")"), kOptions, readFailure},
        {Replaced(kSettings, R"("choice": "test")", R"("choice": null)"), kOptions,
         "[RBAdConfigLoader] The choice is missing"},
        {"not json", kOptions, "[RBAdConfigLoader] The settings file is not a JSON object"},
        {kSettings, Replaced(kOptions, R"("first": "top")", R"("first": "bottom")"),
         "[RBAdConfigLoader] The pair's first value is not one of the allowed values"},
        {kSettings, "", "[RBAdConfigLoader] The options file is not a JSON object"},
    };
    for (const Case& c : cases)
    {
        // Readiness, the quit request and the log all outlive a pass, and without these resets one
        // case could pass or fail on what the case before it left behind.
        AdScripts::ResetAdStatics();
        GetInputManager()->SetQuitRequested(false);
        log.Clear();
        WriteAsset(RBAdConfigLoader::kSettingsFileName, c.settings);
        WriteAsset(RBAdConfigLoader::kOptionsFileName, c.options);
        const auto go = StartLoader();
        EXPECT_FALSE(RBAdConfigLoader::isReady) << c.line;
        EXPECT_TRUE(QuitRequested()) << c.line;
        const auto lines = LinesWith("[RBAdConfigLoader]");
        // Exactly one line shows that loading stops at the first refusal; it is an ASSERT because
        // lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u) << c.line;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // line begins with the expected text and leaves the rest free.
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        // Removes this pass's loader and steps a frame, so that the next pass starts with a loader
        // of its own.
        OrvanEngine::Object::Destroy(go);
        scene.StepFrame();
    }
    // A missing file is a read failure too.
    AdScripts::ResetAdStatics();
    log.Clear();
    // The settings file stays from the last case, which used the good one, so the missing options
    // file is the only thing wrong.
    std::filesystem::remove(AssetPath(RBAdConfigLoader::kOptionsFileName));
    StartLoader();
    EXPECT_FALSE(RBAdConfigLoader::isReady);
    ASSERT_EQ(LinesWith(readFailure).size(), 1u);
    EXPECT_NE(LinesWith(readFailure)[0].find("Could not find file"), std::string::npos);
}

TEST_F(AdConfigLoaderTest, TheDemoFilesLoad)
{
    // copy_file throws if the target is already there, so the test's asset folder must not hold
    // these files yet.
    for (const char* name : {RBAdConfigLoader::kSettingsFileName, RBAdConfigLoader::kOptionsFileName})
        std::filesystem::copy_file(std::filesystem::path(ORVAN_DEMO_RAW) / name, AssetPath(name));
    StartLoader();
    EXPECT_TRUE(RBAdConfigLoader::isReady);
    EXPECT_FALSE(QuitRequested());
    // Two steps are what the demo options file holds; a change to that file has to be followed
    // here.
    EXPECT_EQ(RBAdConfigLoader::GetOptionsSnapshot()->steps.Length(), 2);
}

TEST_F(AdConfigLoaderTest, StepsThatAreNoArrayAreSkippedAndTheOptionsSnapshotSaysWhetherSettingsLoaded)
{
    // The replacement turns "steps" into a string and moves the old array under "x", which keeps
    // the brackets balanced. The text is still valid JSON, so only the type of "steps" is tested.
    RBAdConfigLoader::ParseOptions(Scripting::NewString(Replaced(kOptions, R"("steps": [)", R"("steps": "none", "x": [)")));
    ASSERT_TRUE(AdScripts::RBAdOptionsConfig::isLoaded);
    // Nothing has parsed the settings in this test, so their snapshot is null while the options
    // one exists.
    EXPECT_EQ(RBAdConfigLoader::GetSettingsSnapshot(), nullptr);
    const auto options = RBAdConfigLoader::GetOptionsSnapshot();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->settingsLoaded);
    EXPECT_EQ(options->steps.Length(), 0);
    // Parsing the options directly marks them as loaded but does not make the loader ready, and
    // skipping the steps is no reason to quit.
    EXPECT_FALSE(RBAdConfigLoader::isReady);
    EXPECT_FALSE(QuitRequested());

    EXPECT_TRUE(RBAdConfigLoader::IsAllowed(Scripting::NewString("relaxed"), RBAdConfigLoader::modes));
    EXPECT_FALSE(RBAdConfigLoader::IsAllowed(Scripting::NewString("RELAXED"), RBAdConfigLoader::modes));
    // A search that fails answers false with its label.
    EXPECT_FALSE(RBAdConfigLoader::IsAllowed(Scripting::NewString("a"), nullptr));
    // One line in all: the null list logs it, while "RELAXED" was an ordinary answer of false and
    // logged nothing.
    EXPECT_EQ(LinesWith("[RBAdConfigLoader] Could not search the allowed values: ").size(), 1u);
}

TEST_F(AdConfigLoaderTest, TheManagerRewritesOneOptionAndKeepsEveryOtherMember)
{
    WriteAsset(RBAdConfigLoader::kOptionsFileName, kOptions);
    const auto manager = UiTestScene::NewObject("Manager")->AddComponent<AdScripts::RBAdManager>();
    // The manager's flag is the reverse of the file's: forwardEngineEvents true is stored as
    // disableEngineEvents false.
    ASSERT_TRUE(manager->forwardEngineEvents);
    manager->StoreEngineEventsToOptionsFile();

    // Parsed from the constant, because the file has already been rewritten by now.
    const Ref<AdScripts::JsonObject> before = AdScripts::RBJson::AsObject(AdScripts::RBJson::Deserialize(Scripting::NewString(kOptions)));
    const std::string written = ReadAsset(RBAdConfigLoader::kOptionsFileName);
    EXPECT_NE(written.find('\n'), std::string::npos);
    Scripting::Bool success = false;
    const Ref<AdScripts::JsonObject> after =
        AdScripts::RBJson::AsObject(AdScripts::RBJson::Deserialize(Scripting::NewString(written), success));
    ASSERT_TRUE(success);
    ASSERT_NE(after, nullptr);
    // Equal counts rule out added members, which the loop below would miss, as it walks only the
    // keys that were there before.
    EXPECT_EQ(after->Count(), before->Count());
    // Every other member is written as it was read.
    before->ForEach([&](const Scripting::StringRef& key, const Ref<System::Object>& value) {
        if (AdTests::Utf8(key) == "disableEngineEvents")
            return;
        // The two sides come from separate parses, so their objects differ; comparing the
        // serialized text looks into nested lists and objects as well.
        EXPECT_EQ(AdTests::Utf8(AdScripts::RBJson::Serialize(after->get_Item(key))),
                  AdTests::Utf8(AdScripts::RBJson::Serialize(value)))
            << AdTests::Utf8(key);
    });
    EXPECT_FALSE(Scripting::Unbox<Scripting::Bool>(after->get_Item(Scripting::NewString("disableEngineEvents"))));

    // And it reads back into the manager.
    manager->forwardEngineEvents = false;
    // Both flags are set to the opposite of what the file says, so they can be true afterwards
    // only if the load set them.
    manager->applyCrossPromoOnce = false;
    manager->LoadSettingsFromOptionsFile();
    EXPECT_TRUE(manager->forwardEngineEvents);
    EXPECT_TRUE(manager->applyCrossPromoOnce);
    manager->applyCrossPromoOnce = false;
    manager->StoreCrossPromoToOptionsFile();
    // Looks for the raw text, so it also fixes how the writer puts one space after the colon.
    EXPECT_NE(ReadAsset(RBAdConfigLoader::kOptionsFileName).find("\"applyCrossPromoOnce\": false"), std::string::npos);

    // A file that is no object is left alone.
    WriteAsset(RBAdConfigLoader::kOptionsFileName, "[1]");
    manager->StoreEngineEventsToOptionsFile();
    // "[1]" is valid JSON but an array, so there is no member to set, and the store must leave the
    // file exactly as it was.
    EXPECT_EQ(ReadAsset(RBAdConfigLoader::kOptionsFileName), "[1]");
}
