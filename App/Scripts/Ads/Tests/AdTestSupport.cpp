#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "App/Scripts/Ads/AdRegistration.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/GUIDrawRecorder.h"
#include "Tests/Support/UiTouchScript.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace AdTests
{
    namespace fs = std::filesystem;

    namespace
    {
        UiTestScene::Options SceneOptions()
        {
            UiTestScene::Options options;
            options.createHierarchy = false;
            return options;
        }

        std::string s_LevelName = "Main";
        std::int32_t s_Orientation = 1;

        // The active scene is scene 1, named as the test says.
        void GetActiveScene(std::int32_t* handle) { *handle = 1; }
        ScriptingStringPtr GetSceneName(std::int32_t) { return NewScriptingString(s_LevelName.c_str()); }
        std::int32_t GetOrientation() { return s_Orientation; }

        std::vector<SceneLoad> s_SceneLoads;
        std::int32_t s_LevelIndex = 0;
        std::int32_t GetBuildIndex(std::int32_t) { return s_LevelIndex; }
        ScriptingObjectPtr LoadScene(ScriptingStringPtr, std::int32_t buildIndex, std::int32_t, std::int32_t synchronous)
        {
            s_SceneLoads.push_back({buildIndex, synchronous != 0});
            return nullptr;
        }

        DeviceState s_Device;
        std::int32_t GetSystemLanguage() { return s_Device.systemLanguage; }
        std::int32_t GetSystemMemorySize() { return s_Device.memoryMB; }
        void SetQualityLevel(std::int32_t level, std::int32_t expensive)
        {
            s_Device.qualityLevel = level;
            s_Device.expensiveChanges = expensive != 0;
        }
        void SetMasterTextureLimit(std::int32_t limit) { s_Device.textureLimit = limit; }

        template <class F>
        std::pair<const char*, InternalCallFunction> Entry(const char* name, F* function)
        {
            return {name, reinterpret_cast<InternalCallFunction>(function)};
        }

        class AdEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                UiTestScene::Fakes fakes = {
                    Entry("OrvanEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &GetActiveScene),
                    Entry("OrvanEngine.SceneManagement.Scene::GetNameInternal", &GetSceneName),
                    Entry("OrvanEngine.Screen::get_orientation", &GetOrientation),
                    Entry("OrvanEngine.SceneManagement.Scene::GetBuildIndexInternal", &GetBuildIndex),
                    Entry("OrvanEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &LoadScene),
                    Entry("OrvanEngine.Application::get_systemLanguage", &GetSystemLanguage),
                    Entry("OrvanEngine.SystemInfo::get_systemMemorySize", &GetSystemMemorySize),
                    Entry("OrvanEngine.QualitySettings::SetQualityLevel", &SetQualityLevel),
                    Entry("OrvanEngine.QualitySettings::set_masterTextureLimit", &SetMasterTextureLimit)};
                for (const auto& fake : GUIDrawRecorder::Fakes())
                    fakes.push_back(fake);
                ASSERT_TRUE(UiTestScene::StartRuntime("AppScriptsAdsTests", fakes));
            }
            void TearDown() override { UiTestScene::StopRuntime(); }
        };

        testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AdEnvironment);
    }

    const char kSettings[] = R"({"settings": [{"primaryText": "p", "secondaryText": "s", "tertiaryText": "t",
        "textList": [], "modeText": "m", "firstFlag": true, "secondFlag": true, "choice": "live"}]})";
    const char kOptions[] = R"({"options": {"firstList": [], "steps": [], "mode": "standard",
        "pair": {"first": "top", "second": "any"}, "variant": "a", "secondList": []},
        "disableEngineEvents": false, "applyCrossPromoOnce": false, "thirdFlag": false})";

    ResourceFolder::~ResourceFolder()
    {
        if (!m_Objects.empty())
            SetGlobalManager(ManagerContext::kResourceManager, nullptr);
        for (Object* object : m_Objects)
            DestroyObjectHighLevel(object);
    }

    void ResourceFolder::Add(const std::string& path, const std::string& bytes)
    {
        m_Entries.emplace_back(path, bytes);
    }

    void ResourceFolder::Install()
    {
        auto* resources =
            static_cast<ResourceManager*>(Produce(ResourceManager::kClassID, 0, kMemResource, ObjectCreationMode::Default));
        resources->Reset();
        m_Objects.push_back(resources);
        auto lower = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            return text;
        };
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [&](const auto& a, const auto& b) { return lower(a.first) < lower(b.first); });
        for (const auto& [path, bytes] : m_Entries)
        {
            auto* asset = static_cast<TextAsset*>(Produce(TextAsset::kClassID, 0, kMemTextAsset, ObjectCreationMode::Default));
            asset->Reset();
            asset->StoreScriptText(bytes);
            asset->SetName(path.substr(path.rfind('/') + 1).c_str());
            m_Objects.push_back(asset);
            (void)InstanceIDToScriptingObject(asset->GetInstanceID());
            resources->m_Container.push_back({lower(path), PPtr<Object>(asset)});
        }
        SetGlobalManager(ManagerContext::kResourceManager, resources);
    }

    std::vector<SceneLoad>& SceneLoads()
    {
        return s_SceneLoads;
    }

    void SetLevelIndex(std::int32_t index)
    {
        s_LevelIndex = index;
    }

    DeviceState& Device()
    {
        return s_Device;
    }

    void TapGUI(UiTestScene& scene, float x, float y)
    {
        UiTouchScript touch(scene);
        const float screenY = float(OrvanEngine::Screen::get_height()) - y;
        touch.Down(1, x, screenY);
        touch.Frame();
        touch.Up(1, x, screenY);
        touch.Frame();
    }

    void SetLevelName(const std::string& name)
    {
        s_LevelName = name;
    }

    void SetOrientation(std::int32_t orientation)
    {
        s_Orientation = orientation;
    }

    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            auto* exception = static_cast<System::Exception*>(thrown.GetException());
            return ScriptingClassGetName(GetScriptingObjectClass(exception)) + std::string(": ") +
                   Utf8(exception->GetMessage());
        }
        return "<nothing raised>";
    }

    std::string Utf8(const Scripting::StringRef& text)
    {
        return text == nullptr ? "<null>" : Scripting::ToUTF8(text);
    }

    AdClientTest::AdClientTest() : scene(SceneOptions())
    {
        std::string pattern = (fs::temp_directory_path() / "orvan-ads-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_Data = pattern;
        fs::create_directories(m_Data / "Raw");
        SetDataFolderOverride(m_Data.string());
        // The client's objects survive scene loads, as in the player, whose
        // scene manager lives as long as the process.
        if (GetRuntimeSceneManagerPtr() == nullptr)
            CreateRuntimeSceneManager();
        AdScripts::ResetAdStatics();
        s_Device = DeviceState();
        s_SceneLoads.clear();
        s_LevelIndex = 0;
        if (InputManager* input = GetInputManager())
            input->SetQuitRequested(false);
    }

    AdClientTest::~AdClientTest()
    {
        AdScripts::ResetAdStatics();
        s_LevelName = "Main";
        s_Orientation = 1;
        SetDataFolderOverride("");
        if (InputManager* input = GetInputManager())
            input->SetQuitRequested(false);
        std::error_code ignored;
        fs::remove_all(m_Data, ignored);
    }

    void AdClientTest::WriteAsset(const char* name, const std::string& text)
    {
        std::ofstream(m_Data / "Raw" / name, std::ios::binary | std::ios::trunc) << text;
    }

    std::string AdClientTest::ReadAsset(const char* name) const
    {
        std::ifstream in(m_Data / "Raw" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string AdClientTest::AssetPath(const char* name) const
    {
        return (m_Data / "Raw" / name).string();
    }

    std::vector<std::string> AdClientTest::LinesWith(const std::string& text) const
    {
        std::vector<std::string> lines;
        for (const std::string& message : log.GetMessages())
        {
            if (message.find(text) != std::string::npos)
                lines.push_back(message);
        }
        return lines;
    }

    bool AdClientTest::QuitRequested() const
    {
        InputManager* input = GetInputManager();
        return input != nullptr && input->GetQuitRequested();
    }
}
