// The app's start-up on the headless scene with the ad client's loader
// over a streaming-assets folder of the test's own: the bootstrap's
// settings file, its blocks in the client's class state, its services from
// the resources and its ready event; the quality choice by memory; the
// language choice by the device's language.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBDebugConsole.h"
#include "App/Scripts/Ads/RBFileStore.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/AppBootstrap.h"
#include "App/Scripts/LanguageSetup.h"
#include "App/Scripts/QualitySetup.h"
#include "App/UIToolkit/Interaction/Localization.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"

#include <filesystem>

#include <string>

namespace
{
    using AppScripts::AppBootstrap;
    using AppScripts::QualitySetup;
    using Manager = AppScripts::Corvalin::EventManager;
    using AdTests::Device;
    using AdTests::Utf8;
    using Scripting::Ref;

    // Both arguments are pasted in as raw JSON, but in different shapes: steps is the inside of an
    // array, so "" gives an empty list, while firstList is a whole array with its brackets.
    std::string OptionsWithSteps(const std::string& steps, const std::string& firstList = "[]")
    {
        return R"({"options": {"firstList": )" + firstList + R"(, "steps": [)" + steps +
               R"(], "mode": "standard", "pair": {"first": "top", "second": "any"}, "variant": "a", "secondList": []},
               "disableEngineEvents": false, "applyCrossPromoOnce": false, "thirdFlag": false})";
    }

    // Here texts is a whole array, brackets included. The language tests use it for the offered
    // languages, and firstList of the options for the available ones.
    std::string SettingsWithTexts(const std::string& texts)
    {
        return R"({"settings": [{"primaryText": "p", "secondaryText": "s", "tertiaryText": "t", "textList": )" + texts +
               R"(, "modeText": "m", "firstFlag": true, "secondFlag": true, "choice": "live"}]})";
    }

    class StartupTest : public AdTests::AdClientTest
    {
    protected:
        StartupTest()
        {
            AppScripts::ResetStartupStatics();
            AppScripts::Corvalin::ResetAnalyticsStatics();
            // Default files for the client's loader. A test that needs others overwrites them
            // before it adds the component that leads to their being read.
            WriteAsset(AdScripts::RBAdConfigLoader::kSettingsFileName, AdTests::kSettings);
            WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName, AdTests::kOptions);
        }
        ~StartupTest() override
        {
            AppScripts::ResetStartupStatics();
            AppScripts::Corvalin::ResetAnalyticsStatics();
        }

        // The settings file is read in the wake-up, inside AddComponent, so it must be written
        // before this call and the switches can be checked right after it, without a frame.
        Ref<AppBootstrap> AddBootstrap(const char* name = "Bootstrap")
        {
            return UiTestScene::NewObject(name)->AddComponent<AppBootstrap>();
        }

        // Counts all matches instead of stopping at the first, so a service made twice would show
        // as 2.
        static int Count(const char* object)
        {
            int count = 0;
            const auto all = OrvanEngine::Object::FindObjectsOfType<OrvanEngine::GameObject>();
            for (std::int32_t i = 0; i < all.Length(); ++i)
                count += Utf8(all[i]->get_name()) == object ? 1 : 0;
            return count;
        }
    };
}

TEST_F(StartupTest, ASecondBootstrapDestroysItselfAndTheFirstKeepsItsStateAndReadyOnce)
{
    // All three flags are given and debug is an empty object, so the file is complete and names
    // nothing to debug.
    WriteAsset(AppBootstrap::kSettingsFileName,
               R"({"disableEngineEvents": true, "applyCrossPromoOnce": true, "logConsole": true, "debug": {}})");
    int ready = 0;
    AppBootstrap::add_OnReady(Scripting::NewClosureDelegate<AppBootstrap::ReadyHandler>([&ready] { ++ready; }));
    const Ref<AppBootstrap> first = AddBootstrap();
    scene.StepFrame();
    // switchC holds the opposite of disableEngineEvents: true in the file gives false here.
    // switchD and switchH take their keys, applyCrossPromoOnce and logConsole, as they are.
    EXPECT_FALSE(first->switchC);
    EXPECT_TRUE(first->switchD);
    EXPECT_TRUE(first->switchH);
    EXPECT_EQ(ready, 1);

    // The next scene's copy, with another settings file by then.
    WriteAsset(AppBootstrap::kSettingsFileName, R"({"disableEngineEvents": false})");
    // This file would turn switchC to true, so the first bootstrap still holding false shows that
    // the later copy did not pass its settings on.
    const Ref<AppBootstrap> second = AddBootstrap("Later");
    scene.StepFrame();
    EXPECT_EQ(AppBootstrap::instance.Get(), first.Get());
    // The reference still points at the second component, so the engine's conversion has to tell
    // that it was destroyed.
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(second.Get())));
    EXPECT_FALSE(first->switchC) << "the first keeps its state";
    EXPECT_EQ(ready, 1) << "raised once";

    int later = 0;
    // Kept in a variable because Remove below must look for this very delegate.
    const auto handler = Scripting::NewClosureDelegate<AppBootstrap::ReadyHandler>([&later] { ++later; });
    AppBootstrap::WhenReady(handler);
    EXPECT_EQ(later, 1) << "at once after the event";
    // Remove returns its source unchanged when the handler is not in the list, so equal pointers
    // mean that WhenReady ran it without adding it.
    EXPECT_EQ(Scripting::Remove(AppBootstrap::OnReady, handler).Get(), AppBootstrap::OnReady.Get()) << "not stored";
}

TEST_F(StartupTest, TheSettingsLandInEachBlockAndBothDebugNamesSetTheirSwitches)
{
    WriteAsset(AppBootstrap::kSettingsFileName, R"({"disableEngineEvents": false, "applyCrossPromoOnce": true,
        "logConsole": true, "debug": {"adapter": true, "analytics": false, "other": true}})");
    const Ref<AppBootstrap> bootstrap = AddBootstrap();
    // "adapter" sets switchF and "analytics" sets switchA, although the latter is false in the
    // file. The name "other" stands there to show that an extra one does no harm.
    EXPECT_TRUE(bootstrap->switchF);
    EXPECT_TRUE(bootstrap->switchA) << "a name counts, whatever its value";
    // The four start switches.
    EXPECT_TRUE(Manager::OverrideSettings);
    EXPECT_TRUE(AdScripts::RBAdManager::useOverrides);
    EXPECT_TRUE(AdScripts::RBDebugConsole::configured);
    EXPECT_TRUE(QualitySetup::keepTextureLimitGiven);

    // Every value set here differs from what a reset block would be expected to hold, and nothing
    // is looked up in the other classes until ApplySettings has handed the values over.
    bootstrap->SetSwitchB();
    bootstrap->switchG = true;
    bootstrap->count = 27;
    bootstrap->seconds = 2.5f;
    bootstrap->switchI = true;
    bootstrap->ApplySettings();
    EXPECT_TRUE(Manager::LoggingOverride);
    EXPECT_TRUE(Manager::PanelOverride);
    const auto& overrides = AdScripts::RBAdManager::overrides;
    // The one false value sits in the last slot, so handing it to any other slot would fail two of
    // the checks.
    const bool expected[5] = {true, true, true, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bool(overrides[i]), expected[i]) << "override " << i;
    EXPECT_TRUE(AdScripts::RBDebugConsole::configEnabled);
    EXPECT_EQ(AdScripts::RBDebugConsole::configToggleKey, 27);
    EXPECT_EQ(AdScripts::RBDebugConsole::configShakeThreshold, 2.5f);
    EXPECT_TRUE(QualitySetup::handedKeepTextureLimit);
    // The hand-over must write false as well as true: a second ApplySettings takes PanelOverride
    // back.
    bootstrap->ClearSwitchB();
    bootstrap->ApplySettings();
    EXPECT_FALSE(Manager::PanelOverride);
}

// The three flags are taken together or not at all, while the debug names are read on their own.
// In the row with a missing key logConsole is true, yet switchH stays false; its "analytics" still
// sets switchA. In the last row the flags are sound and are applied, and only the names are
// refused.
TEST_F(StartupTest, DamagedSettingsKeepTheDefaultsAndStillReadTheNames)
{
    struct Case
    {
        const char* name;
        const char* file; // null: no file
        bool switchC, switchD, switchH, switchF, switchA;
        const char* line;
    };
    const Case cases[] = {
        {"no file", nullptr, true, false, false, false, false, "No settings file, the defaults stay"},
        {"not an object", R"([true, false])", true, false, false, false, false, "The settings file is damaged"},
        {"a missing key", R"({"disableEngineEvents": false, "logConsole": true, "debug": {"analytics": 1}})", true, false,
         false, false, true, "The settings file is damaged"},
        {"a wrong type", R"({"disableEngineEvents": "no", "applyCrossPromoOnce": true, "debug": {"adapter": 1}})", true,
         false, false, true, false, "The settings file is damaged"},
        {"names that are no object", R"({"disableEngineEvents": true, "applyCrossPromoOnce": true, "logConsole": false,
            "debug": ["adapter"]})", false, true, false, false, false, "names nothing to debug"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the class would still know the previous row's bootstrap, and the new one
        // would destroy itself as a second copy.
        AppScripts::ResetStartupStatics();
        // Removes the previous row's file, so that a row with a null file really has none.
        std::filesystem::remove(AssetPath(AppBootstrap::kSettingsFileName));
        if (c.file != nullptr)
            WriteAsset(AppBootstrap::kSettingsFileName, c.file);
        // The check below wants exactly one line, so the lines of earlier rows must be gone.
        log.Clear();
        const Ref<AppBootstrap> bootstrap = AddBootstrap();
        EXPECT_EQ(bool(bootstrap->switchC), c.switchC);
        EXPECT_EQ(bool(bootstrap->switchD), c.switchD);
        EXPECT_EQ(bool(bootstrap->switchH), c.switchH);
        EXPECT_EQ(bool(bootstrap->switchF), c.switchF);
        EXPECT_EQ(bool(bootstrap->switchA), c.switchA);
        EXPECT_EQ(LinesWith(c.line).size(), 1u);
        EXPECT_TRUE(Manager::OverrideSettings) << "the wake-up goes on";
        // No frame is stepped between the rows, so the object has to go at once instead of at the
        // end of a frame.
        OrvanEngine::Object::DestroyImmediate(bootstrap->get_gameObject());
    }
}

TEST_F(StartupTest, SaveSwitchCRewritesOnlyItsKey)
{
    WriteAsset(AppBootstrap::kSettingsFileName,
               R"({"disableEngineEvents": false, "applyCrossPromoOnce": true, "logConsole": false, "debug": {"adapter": 1}})");
    const Ref<AppBootstrap> bootstrap = AddBootstrap();
    // Saved through the same inversion as on reading: false here becomes true under
    // disableEngineEvents. The two other flags and the debug object must come back as they were,
    // which makes four keys.
    bootstrap->switchC = false;
    bootstrap->SaveSwitchC();
    const auto root =
        AdScripts::RBJson::AsObject(AdScripts::RBJson::Deserialize(Scripting::NewString(ReadAsset(AppBootstrap::kSettingsFileName))));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Count(), 4);
    auto flag = [&](const char16_t* key) { return bool(Scripting::Unbox<Scripting::Bool>(root->get_Item(Scripting::NewString(key)))); };
    EXPECT_TRUE(flag(AppBootstrap::kEngineEventsKey));
    EXPECT_TRUE(flag(AppBootstrap::kCrossPromoKey));
    EXPECT_FALSE(flag(AppBootstrap::kConsoleKey));
    // The file was written as a single line, so a line break can only come from the save.
    EXPECT_NE(ReadAsset(AppBootstrap::kSettingsFileName).find('\n'), std::string::npos) << "laid out";
}

TEST_F(StartupTest, TheResourcesNameTheServicesAndASpawnSwitchSkipsOne)
{
    // The resources must be installed before the bootstrap is added, as it collects their names.
    // "Services/Unknown" is counted among the three names, but no service is expected for it.
    AdTests::ResourceFolder resources;
    for (const char* name : {"Services/AdManager", "Services/FileStore", "Services/Unknown"})
        resources.Add(name, "service");
    resources.Install();
    const Ref<AppBootstrap> bootstrap = AddBootstrap();
    // Cleared after the wake-up and before the first frame, which is still in time because the
    // services are made in that frame.
    bootstrap->spawnD = false;
    scene.StepFrame();
    EXPECT_EQ(bootstrap->resourceNames->Count(), 3);
    EXPECT_EQ(Count("RBAdManager"), 1);
    EXPECT_EQ(Count("RBFileStore"), 0) << "D is not made with its switch off";
    ASSERT_TRUE(OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(bootstrap->firstService.Get())));
    EXPECT_NE(bootstrap->firstService->GetComponent<AdScripts::RBAdManager>(), nullptr);
    EXPECT_EQ(LinesWith("[AppBootstrap] Start-up: awake; ").size(), 1u);
    EXPECT_EQ(LinesWith("ad manager; ").size(), 1u);
    EXPECT_TRUE(LinesWith("file store; ").empty());
}

TEST_F(StartupTest, QualityTakesTheFirstStepAboveTheMemoryFromASortedTable)
{
    WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName,
               OptionsWithSteps(R"({"first": "4096", "second": "3", "third": "0"},
                                   {"first": "1024", "second": "1", "third": "2"},
                                   {"first": "2048", "second": "2", "third": "1"})"));
    Device().memoryMB = 1500;
    const Ref<QualitySetup> setup = UiTestScene::NewObject("Quality")->AddComponent<QualitySetup>();
    scene.StepFrame();
    scene.StepFrame();
    ASSERT_EQ(setup->steps->Count(), 3);
    EXPECT_EQ((*setup->steps)[0]->threshold, 1024) << "sorted";
    // 1500 MB is past 1024 and below 2048, so the row of 2048 wins: level 2, texture limit 1. The
    // report counts rows from zero, hence step 1.
    EXPECT_EQ(Device().qualityLevel, 2);
    EXPECT_TRUE(Device().expensiveChanges);
    EXPECT_EQ(Device().textureLimit, 1);
    EXPECT_EQ(Utf8(setup->report), "Memory (MB): 1500, step 1");

    struct Case
    {
        int memory, level, limit;
    };
    // With 8000 no threshold is above the memory and the last row, level 3, is taken; 4096 ends
    // there too. 512 is already below 1024 and takes the first row.
    for (const Case& c : {Case{4096, 3, 0}, Case{8000, 3, 0}, Case{512, 1, 2}})
    {
        Device().memoryMB = c.memory;
        // Choose reads the memory anew on each call, so no new component is needed for a row.
        setup->Choose();
        EXPECT_EQ(Device().qualityLevel, c.level) << c.memory;
        EXPECT_EQ(Device().textureLimit, c.limit) << c.memory;
    }

    // Kept, only the level changes.
    setup->keepTextureLimit = true;
    // No row of the table holds -1, so any write to the limit would be noticed.
    Device().textureLimit = -1;
    Device().memoryMB = 1500;
    setup->Choose();
    EXPECT_EQ(Device().qualityLevel, 2);
    EXPECT_EQ(Device().textureLimit, -1);

    // A second one destroys itself untouched.
    Device().qualityLevel = -1;
    const Ref<QualitySetup> second = UiTestScene::NewObject("Later")->AddComponent<QualitySetup>();
    scene.StepFrame();
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(Ref<OrvanEngine::Object>(second.Get())));
    EXPECT_EQ(Device().qualityLevel, -1);
}

TEST_F(StartupTest, AnEmptyQualityTableChangesNothingAndTheHandOverKeepsTheLimit)
{
    // Set by hand in place of the bootstrap's hand-over: the first flag says that a value was
    // given, the second is that value. The component takes it over in its wake-up, so it is
    // checked before any frame.
    QualitySetup::keepTextureLimitGiven = true;
    QualitySetup::handedKeepTextureLimit = true;
    const Ref<QualitySetup> setup = UiTestScene::NewObject("Quality")->AddComponent<QualitySetup>();
    EXPECT_TRUE(setup->keepTextureLimit);
    scene.StepFrame();
    scene.StepFrame();
    // The default options file has no steps. With nothing to choose from, the level must stay
    // untouched as well, not only the limit that is being kept.
    EXPECT_EQ(setup->steps->Count(), 0);
    EXPECT_EQ(Device().qualityLevel, -1);
    EXPECT_EQ(Device().textureLimit, -1);
}

TEST_F(StartupTest, TheDeviceLanguagePicksAmongSeveralOffersByTheTable)
{
    WriteAsset(AdScripts::RBAdConfigLoader::kSettingsFileName, SettingsWithTexts(R"(["German", "French"])"));
    WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName, OptionsWithSteps("", R"(["German", "French"])"));
    // The loader needs its frames before LanguageSetup starts; otherwise there is no configuration
    // and the language would stay as it is.
    UiTestScene::NewObject("Loader")->AddComponent<AdScripts::RBAdConfigLoader>();
    scene.StepFrame();
    scene.StepFrame();
    struct Case
    {
        const char* name;
        int systemLanguage;
        const char* chosen;
    };
    // With several offers the device's language decides, not the list: Danish is chosen although
    // only German and French are offered, and Dutch falls back on English.
    const Case cases[] = {{"French", 14, "French"}, {"Danish", 8, "Danish"}, {"Dutch", 9, "English"}};
    for (const Case& c : cases)
    {
        Device().systemLanguage = c.systemLanguage;
        // Korean is none of the expected results, so every row has to make a real change, and no
        // row profits from the one before.
        Localization::set_language(Scripting::NewString("Korean"));
        const Ref<AppScripts::LanguageSetup> setup = UiTestScene::NewObject(c.name)->AddComponent<AppScripts::LanguageSetup>();
        scene.StepFrame();
        EXPECT_EQ(Utf8(Localization::get_language()), c.chosen) << c.name;
        EXPECT_EQ(setup->offeredLanguages->Count(), 2) << c.name;
    }
}

TEST_F(StartupTest, AnUnavailableOfferIsAnErrorThenAWarningAndAnUnknownOneKeepsTheLanguage)
{
    struct Case
    {
        const char* name;
        const char* offered;
        const char* available;
        std::size_t errors;
        const char* warning;
    };
    // In the first row Klingon is offered but only German is available, so the offer is dropped
    // with an error and nothing is left, which gives the warning. In the second it is available,
    // so there is no error, but the app has no such language.
    const Case cases[] = {
        {"unavailable", R"(["Klingon"])", R"(["German"])", 1, "no available language is offered"},
        {"available but not ours", R"(["Klingon"])", R"(["Klingon"])", 0, "not one of ours: Klingon"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the configuration of the previous row, so that the new loader takes in the files
        // written below.
        AdScripts::ResetAdStatics();
        WriteAsset(AdScripts::RBAdConfigLoader::kSettingsFileName, SettingsWithTexts(c.offered));
        WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName, OptionsWithSteps("", c.available));
        UiTestScene::NewObject("Loader")->AddComponent<AdScripts::RBAdConfigLoader>();
        scene.StepFrame();
        scene.StepFrame();
        Localization::set_language(Scripting::NewString("Korean"));
        // Cleared after the loader's frames, so only the lines of LanguageSetup are counted.
        log.Clear();
        UiTestScene::NewObject("Language")->AddComponent<AppScripts::LanguageSetup>();
        scene.StepFrame();
        EXPECT_EQ(LinesWith("is offered but not available").size(), c.errors);
        EXPECT_EQ(LinesWith(c.warning).size(), 1u);
        EXPECT_EQ(Utf8(Localization::get_language()), "Korean");
    }

    // Before the client's configuration: a warning, nothing changed.
    AdScripts::ResetAdStatics();
    log.Clear();
    UiTestScene::NewObject("Early")->AddComponent<AppScripts::LanguageSetup>();
    scene.StepFrame();
    EXPECT_EQ(LinesWith("no configuration yet").size(), 1u);
    EXPECT_EQ(Utf8(Localization::get_language()), "Korean");
}
