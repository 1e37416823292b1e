/*
 * Builds a player screen in code, with its prefabs, widgets, audio source and controller, and
 * drives it as a user would, by taps and frames. The constructor prepares the media library, the
 * picker and a counter of export answers; Screen must then run before the helpers that pick,
 * import or read rows, since they use the screen it stores. An import goes from a tap on the add
 * button through the scripted picker and the export to a queued message, which a frame delivers to
 * the receiver and its counter.
 */
#include "App/Scripts/Tests/PlayerTestSupport.h"

#include "App/Scripts/MediaPlayerEventReceiver.h"
#include "App/Scripts/PlayerRegistration.h"
#include "App/Scripts/Tests/MediaPluginReset.h"
#include "App/Scripts/UIFileBrowser.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/MediaLibrary/AVAsset.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/SendMessage.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace PlayerTests
{
    using namespace AppScripts;
    using OrvanEngine::Vector3;
    using Scripting::NewString;

    namespace
    {
        std::atomic<int> s_UnloadRequests{0};

        // Stands in for the engine call: it counts the request, releases nothing and hands null
        // back to the script.
        ScriptingObjectPtr UnloadUnusedAssets()
        {
            ++s_UnloadRequests;
            return nullptr;
        }

        // The comma expression makes the registration an initialiser, so it runs with this file's
        // statics and not inside a test. The constructor mentions the constant only to mark it as
        // used.
        const bool s_Calls = (AddProgramCalls({{"OrvanEngine.Resources::UnloadUnusedAssets",
                                                reinterpret_cast<InternalCallFunction>(&UnloadUnusedAssets)}}),
                              true);

        // A free function because its result goes to the base class constructor, before any member
        // of the fixture exists.
        UiTestScene::Options WithAudio()
        {
            UiTestScene::Options options = WindowSceneOptions();
            options.audioOutputRate = kOutputRate;
            return options;
        }

        // Used at both ends of a test, so that state kept in statics neither comes in from the
        // test before nor leaks into the next.
        void ResetPlugin()
        {
            MediaScriptTests::ResetMediaPlugin();
            ResetPlayerStatics();
        }

        // The count is a snapshot: once the lock is released, another thread may add a message.
        std::size_t QueuedMessages()
        {
            MessageQueue& queue = GetMessageQueue();
            std::lock_guard<std::recursive_mutex> guard(queue.lock);
            return queue.records.size();
        }

        GameObjectRef Holder(GameObjectRef parent, const char* name)
        {
            GameObjectRef go = LoomTools::AddChild(parent);
            go->set_name(NewString(name));
            return go;
        }

        // The opening animation a window prefab gives its object.
        void OpeningTween(GameObjectRef go)
        {
            Ref<TweenScale> open = go->AddComponent<TweenScale>();
            open->from = Vector3(0.5f, 0.5f, 1.0f);
            open->to = Vector3(1.0f, 1.0f, 1.0f);
            open->duration = 0.25f;
        }
    }

    int UnloadRequests()
    {
        return s_UnloadRequests.load();
    }

    // The base class has already built the scene here, so its data folder is known. The library
    // goes into the parent of that folder: for /tmp/home/Documents that is /tmp/home.
    PlayerTest::PlayerTest() : WindowTest(WithAudio())
    {
        static_cast<void>(s_Calls);
        s_UnloadRequests = 0;
        const std::filesystem::path home = std::filesystem::path(scene.DataFolder()).parent_path();
        CreateLibrary(home);
        // The plug-in's receiver keeps its object across scene loads, as
        // in the player, whose scene manager lives as long as the process.
        if (GetRuntimeSceneManagerPtr() == nullptr)
            CreateRuntimeSceneManager();
        ResetPlugin();
        SetRootViewPresenterLookup([this] { return &m_Root; });
        SetMediaPickerDriver(m_Picker);
        // Counts the plug-in's answers to exports, as the player hears them.
        using Receiver = MediaPlayerEventReceiver;
        // The closures hold a plain pointer into this fixture and raise it for success and failure
        // alike, since waiting only needs to know that an answer came. The pointer is valid only
        // while the fixture lives, and the destructor resets the plug-in before that ends.
        int* const answers = &m_ExportAnswers;
        const auto count = [answers](Ref<System::String>) { ++*answers; };
        Receiver::add_exportedFileFromLibraryEvent(Scripting::NewClosureDelegate<Receiver::TextHandler>(count));
        Receiver::add_exportFailedEvent(Scripting::NewClosureDelegate<Receiver::TextHandler>(count));
    }

    PlayerTest::~PlayerTest()
    {
        // The player's own lines tell how far a failed import came.
        if (HasFailure())
        {
            // Prints only the controller's lines and exceptions, and only for a failed test, to
            // keep the output short.
            for (const std::string& line : log.GetMessages())
            {
                if (line.find("PlayerController") != std::string::npos || line.find("Exception") != std::string::npos)
                    std::printf("  log: %s\n", line.c_str());
            }
        }
        ResetPlugin();
        SetMediaPickerDriver(nullptr);
        SetRootViewPresenterLookup(nullptr);
        DestroyLibrary();
    }

    // The argument is the number of built-in clips. It indexes the name and length tables without
    // a check, so it must not exceed their size; 0 is allowed.
    PlayerScreen PlayerTest::Screen(std::int32_t builtins)
    {
        PlayerScreen s;
        const GameObjectRef top = scene.panel->get_gameObject();
        s.prefabs = Holder(top, "Prefabs");
        // Switched off before anything is put into it, so the templates below are never active in
        // the scene themselves.
        s.prefabs->SetActive(false);

        // The row prefab.
        const Ref<UIWidget> rowWidget = Quad("Row", 0.0f, 0.0f, kRowWidth, kRowHeight, s.prefabs, 1);
        // Both sizes are converted first; an integer division would drop the fraction.
        rowWidget->aspectRatio = float(kRowWidth) / float(kRowHeight);
        const GameObjectRef rowRoot = rowWidget->get_gameObject();
        const Ref<TrackRow> row = rowRoot->AddComponent<TrackRow>();
        // The part names come from the controller's own constants, so the row and the code that
        // uses those names cannot drift apart.
        row->selectButton = Button(PlayerController::kRowSelectPart, -100.0f, 0.0f, 180, 60, rowRoot, 5);
        row->selectButton->get_gameObject()->AddComponent<UIDragScrollView>();
        row->menuButton = Button(PlayerController::kRowMenuPart, 40.0f, 0.0f, 60, 60, rowRoot, 5);
        row->titleLabel = LoomTools::AddWidgetChild<UILabel>(rowRoot, 20);
        row->durationLabel = LoomTools::AddWidgetChild<UILabel>(rowRoot, 20);
        const Ref<UIWidget> menu = Quad("Menu", 150.0f, 0.0f, 90, 76, rowRoot, 30);
        // The menu starts fully transparent but its object stays active.
        menu->set_alpha(0.0f);
        row->menu = menu->get_gameObject();
        // The three menu buttons sit 26 units apart and are 20 high, which leaves gaps of 6 so
        // that a tap meets only one of them.
        row->deleteButton = Button("Delete", 150.0f, 26.0f, 80, 20, rowRoot, 31);
        row->closeMenuButton = Button("CloseMenu", 150.0f, 0.0f, 80, 20, rowRoot, 31);
        row->menuActionButton = Button("MenuAction", 150.0f, -26.0f, 80, 20, rowRoot, 31);

        // The loading window.
        const GameObjectRef loading = Holder(s.prefabs, "Loading");
        OpeningTween(loading);
        const Ref<UIProgressWindow> window = loading->AddComponent<UIProgressWindow>();
        window->background = Quad("Background", 0.0f, 0.0f, 500, 300, loading, 1)->get_gameObject();
        window->label = LoomTools::AddWidgetChild<UILabel>(loading, 30);

        // The file browser and its item.
        const GameObjectRef item = Quad("Item", 0.0f, 0.0f, 300, 50, s.prefabs)->get_gameObject();
        // The collider has the same 300 by 50 size as the quad, so the whole item can be hit.
        item->AddComponent<OrvanEngine::BoxCollider>()->set_size(Vector3(300.0f, 50.0f, 1.0f));
        item->AddComponent<UIButton>();
        item->AddComponent<UIDragScrollView>();
        LoomTools::AddWidgetChild<UILabel>(item, 20);
        LoomTools::AddWidgetChild<UISprite>(item, 20);
        const GameObjectRef browserGo = Holder(s.prefabs, "Browser");
        OpeningTween(browserGo);
        const Ref<UIFileBrowser> browser = browserGo->AddComponent<UIFileBrowser>();
        browser->backgroundButton = Button("Background", 0.0f, 0.0f, 700, 500, browserGo, 1);
        browser->header = Quad("Header", 0.0f, 220.0f, 700, 40, browserGo, 2)->get_gameObject();
        const GameObjectRef browserView = LoomTools::AddChild(browserGo);
        browserView->AddComponent<UIPanel>();
        browserView->AddComponent<UIScrollView>();
        const Ref<UIGrid> browserGrid = LoomTools::AddChild(browserView)->AddComponent<UIGrid>();
        browserGrid->arrangement = UIGrid::Arrangement::Vertical;
        // Items are 50 high, so a cell of 60 leaves 10 between neighbours.
        browserGrid->cellHeight = 60.0f;
        browserGrid->get_transform()->set_localPosition(Vector3(0.0f, 150.0f, 0.0f));
        browser->grid = browserGrid;
        browser->itemPrefab = item;

        // The list: a clipped scroll view whose first child is the grid.
        const GameObjectRef view = Holder(top, "TrackList");
        view->get_transform()->set_localPosition(Vector3(0.0f, 60.0f, 0.0f));
        const Ref<UIPanel> clip = view->AddComponent<UIPanel>();
        clip->set_clipping(3);
        clip->set_baseClipRegion(OrvanEngine::Vector4(0.0f, 0.0f, kViewWidth, kViewHeight));
        s.scrollView = view->AddComponent<UIScrollView>();
        s.scrollView->movement = UIScrollView::Movement::Vertical;
        const Ref<UIGrid> grid = Holder(view, "Grid")->AddComponent<UIGrid>();
        grid->arrangement = UIGrid::Arrangement::Vertical;
        // Puts the centre of the first row half a row below the upper edge of the view, so the
        // row's top meets that edge. With a view 400 high and rows of 80 this would give 200 - 40
        // = 160.
        grid->get_transform()->set_localPosition(Vector3(0.0f, kViewHeight / 2.0f - kRowHeight / 2.0f, 0.0f));

        // Narrow, so that where the grid puts it, it covers no select button.
        s.addButton = Button("AddButton", 0.0f, -150.0f, 40, 40);
        s.playButton = Button("PlayButton", -300.0f, -250.0f, 80, 60);
        s.playToggle = s.playButton->get_gameObject()->AddComponent<UIToggle>();
        const Ref<UIButton> again = Button("Again", 300.0f, -250.0f, 80, 60);
        s.timeLabel = LoomTools::AddWidgetChild<UILabel>(top, 20);
        s.durationLabel = LoomTools::AddWidgetChild<UILabel>(top, 20);
        s.slider = Quad("Slider", 0.0f, -250.0f, 300, 20, top)->get_gameObject()->AddComponent<UISlider>();

        // The player: the source plays the first built-in (or a clip of
        // the scene's own when there is none).
        const GameObjectRef player = SceneObject("Player");
        s.source = player->AddComponent<OrvanEngine::AudioSource>();
        // With no built-ins this is an empty array, not null, and the loop below does nothing.
        Scripting::ArrayRef<Ref<OrvanEngine::AudioClip>> clips =
            Scripting::ArrayRef<Ref<OrvanEngine::AudioClip>>::New(builtins);
        for (std::int32_t i = 0; i < builtins; ++i)
        {
            // The length is in samples: 2 seconds at a rate of 48000 would be 96000. The cast
            // drops any fraction of a sample.
            clips[i] = OrvanEngine::AudioClip::Create(
                NewString(kBuiltinNames[i]), std::int32_t(kBuiltinSeconds[i] * kOutputRate), 1, kOutputRate, false);
        }
        // Element 0 is touched only when there is one. The clip used otherwise has as many samples
        // as its rate, so it lasts one second.
        s.source->set_clip(builtins > 0 ? clips[0]
                                        : OrvanEngine::AudioClip::Create(NewString("Scene"), kOutputRate, 1,
                                                                         kOutputRate, false));
        // The references are assigned right after the component is added. No frame runs in
        // between, so the controller's first frame finds them set.
        s.controller = player->AddComponent<PlayerController>();
        const Ref<PlayerController> c = s.controller;
        c->playButton = s.playButton;
        c->timeLabel = s.timeLabel;
        c->durationLabel = s.durationLabel;
        c->progressSlider = s.slider;
        c->rowGrid = grid;
        c->scrollView = s.scrollView;
        c->rowPrefab = rowRoot;
        c->addButton = s.addButton;
        c->secondaryButton = again;
        c->fileBrowserPrefab = browserGo;
        c->windowParent = top;
        c->loadingPrefab = loading;
        c->builtinClips = clips;
        // Keeps a copy in the fixture, because Pick, Import, RowTitles and Row read it from there.
        screen = s;
        return s;
    }

    // The order lets an answer travel in one frame: a block on the main loop may queue a message,
    // the delivery hands it to the script, and the frame then runs with its effect.
    void PlayerTest::Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            MainRunLoop::main().runPendingBlocks();
            DeliverQueuedMessages(GetMessageQueue());
            // Through the fingers: a touch that ended must not be seen again.
            fingers.Frame();
        }
    }

    // Returns once at least one answer has been counted. It waits without a time limit, so call it
    // only when an export was started.
    void PlayerTest::AwaitPluginAnswer()
    {
        // A passthrough export answers from the export queue, a WAV export
        // from its worker through the main queue, a refusal at once.
        while (m_ExportAnswers == 0)
        {
            // Work that is already waiting is handled by a single frame, then the counter is
            // looked at again.
            if (QueuedMessages() > 0 || MainRunLoop::main().hasPendingBlocks())
            {
                Frames(1);
                continue;
            }
            AVAssetExportSessionQueue().waitUntilAllOperationsAreFinished();
            // Looked at again because the export queue may have queued its message during the wait
            // above. Blocking for a main loop block without this test could wait for one that
            // never comes.
            if (QueuedMessages() == 0 && !MainRunLoop::main().hasPendingBlocks())
                MainRunLoop::main().waitForPendingBlocks();
        }
    }

    void PlayerTest::Import(const std::vector<std::string>& relativePaths)
    {
        // Cleared before the pick, because a refusal can be answered within the frames that Pick
        // runs.
        m_ExportAnswers = 0;
        Pick(relativePaths);
        // Only a pick that started an export will be answered.
        ASSERT_TRUE(m_ExportAnswers > 0 || screen.controller->pendingLoads == 1) << "the pick was not handled";
        // Returns at once if the answer already arrived during the pick.
        AwaitPluginAnswer();
        // The answer has only been heard at this point; these frames give the controller time to
        // act on it.
        Frames(4);
    }

    void PlayerTest::Pick(const std::vector<std::string>& relativePaths)
    {
        // An empty path list still gives a Pick answer, only without ids.
        MediaPickerAnswer answer{MediaPickerAnswer::Pick, {}};
        for (const std::string& path : relativePaths)
            answer.persistentIDs.push_back(MPMediaPersistentIDForPath(path));
        // The answer is pushed before the tap, so the scripted picker already has it when the
        // button opens it.
        m_Picker->Push(answer);
        Tap(screen.addButton->get_gameObject());
        // The picker answers on the next turn of the main run loop.
        Frames(2);
    }

    // Searches the scene anew on each call. The loading prefab has this component too, under the
    // inactive holder, so the result relies on the search passing over inactive objects.
    Ref<UIProgressWindow> PlayerTest::LoadingWindow() const
    {
        return OrvanEngine::Object::FindObjectOfType<UIProgressWindow>();
    }

    // Titles come in the order of the controller's own list, read from the labels as they stand
    // now.
    std::vector<std::string> PlayerTest::RowTitles() const
    {
        std::vector<std::string> titles;
        const Ref<PlayerController::RowList> rows = screen.controller->rows;
        for (std::int32_t i = 0; i < rows->Count(); ++i)
            titles.push_back(Scripting::ToUTF8((*rows)[i]->titleLabel->get_text()));
        return titles;
    }

    // The index goes straight to the list and must be below its count.
    Ref<TrackRow> PlayerTest::Row(std::int32_t index) const
    {
        return (*screen.controller->rows)[index];
    }

    std::string PlayerTest::Documents(const std::string& name) const
    {
        return (std::filesystem::path(scene.DataFolder()) / name).string();
    }

    std::vector<std::string> PlayerTest::Imports() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // With the error code a folder that cannot be opened gives no entries and no exception, so
        // the result is then empty.
        for (const auto& entry : std::filesystem::directory_iterator(scene.DataFolder(), ignored))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind(PlayerController::kImportPrefix, 0) == 0)
                names.push_back(name);
        }
        // Directory order is unspecified; sorting lets tests compare against a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The default is 0, so a value never stored and a stored 0 look the same.
    std::int32_t PlayerTest::PlayState()
    {
        return OrvanEngine::PlayerPrefs::GetInt(NewString(PlayerController::playStateKey), 0);
    }

    // Writes under the key the controller defines, so a test can set the state before it builds
    // the screen.
    void PlayerTest::SetPlayState(std::int32_t value)
    {
        OrvanEngine::PlayerPrefs::SetInt(NewString(PlayerController::playStateKey), value);
    }
}
