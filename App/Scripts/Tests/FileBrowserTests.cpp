// The file browser over a temporary folder tree, built as its prefab would
// be: the path helpers, what a folder lists (size limit, hidden folders, the
// platforms that play only one kind), the upward item, folders that cannot
// be listed, and choosing a file by taps.

#include "App/Scripts/BackKeyStack.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/Scripts/UIFileBrowser.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <filesystem>
#include <fstream>

using namespace WindowTests;
using AppScripts::BackKeyStack;
using AppScripts::UIFileBrowser;
using Scripting::NewString;
using Scripting::ToUTF8;

namespace
{
    namespace fs = std::filesystem;

    std::string Parent(const char* path) { return ToUTF8(UIFileBrowser::ParentPath(NewString(path))); }

    // A real folder tree under the temporary directory, made anew for each test: the folders
    // music, music/deeper and .cache, and files on both sides of the size limit and of the known
    // endings.
    class FileBrowserTest : public WindowTest
    {
    protected:
        FileBrowserTest()
        {
            MainScreen();
            // mkdtemp replaces the six X characters in place, so it gets the string's own writable
            // buffer, and pattern holds the real folder name afterwards.
            std::string pattern = (fs::temp_directory_path() / "orvan-browser-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr)
                m_Tree = pattern;
            fs::create_directories(m_Tree / "music" / "deeper");
            fs::create_directories(m_Tree / ".cache");
            // A pair around the limit: a file of exactly kLargestFileBytes is listed, one byte
            // more is left out.
            File("exact.wav", UIFileBrowser::kLargestFileBytes);
            File("over.wav", UIFileBrowser::kLargestFileBytes + 1);
            File("song.mp3", 100);
            File("notes.txt", 10);
            File("music/inside.wav", 10);
        }
        ~FileBrowserTest() override
        {
            // The overloads with an error code report failure without throwing; an exception
            // leaving a destructor would end the whole test program.
            std::error_code ignored;
            fs::permissions(m_Tree, fs::perms::owner_all, ignored);
            fs::remove_all(m_Tree, ignored);
        }

        // Sparse: the length is what the browser reads.
        void File(const char* name, std::int64_t bytes)
        {
            // The temporary stream is destroyed at the end of this statement, so the file is
            // closed before resize_file stretches it from its single byte.
            std::ofstream(m_Tree / name, std::ios::binary).put('x');
            fs::resize_file(m_Tree / name, std::uintmax_t(bytes));
        }
        // With an empty name the / operator still appends a separator, so Tree() gives "/tmp/x/"
        // for a tree at "/tmp/x", while Tree("music") has no slash at its end. That is the form
        // ParentPath returns, so Tree() can stand for an upward item's name.
        std::string Tree(const char* name = "") const { return (m_Tree / name).string(); }
        // parent_path drops the separator at the end, so it is put back here to match the upward
        // item's name.
        std::string TreeParent() const { return m_Tree.parent_path().string() + "/"; }

        Ref<UIFileBrowser> Open()
        {
            // The prefab stands at x = 5000, far outside the 700 wide window, so it does not lie
            // under the places where the tests tap the list.
            GameObjectRef prefab = Quad("Item", 5000.0f, 0.0f, 300, 50, scene.panel->get_gameObject())->get_gameObject();
            prefab->AddComponent<OrvanEngine::BoxCollider>()->set_size(OrvanEngine::Vector3(300.0f, 50.0f, 1.0f));
            prefab->AddComponent<UIButton>();
            prefab->AddComponent<UIDragScrollView>();
            // The label has to be added before the sprite: Text() reads child 0 as a UILabel and
            // the other child as a UISprite.
            LoomTools::AddWidgetChild<UILabel>(prefab, 20);
            LoomTools::AddWidgetChild<UISprite>(prefab, 20)->set_spriteName(NewString("folder"));

            GameObjectRef go = WindowObject("Browser");
            Ref<UIFileBrowser> browser = go->AddComponent<UIFileBrowser>();
            browser->backgroundButton = Button("Background", 0.0f, 0.0f, 700, 500, go, 1);
            browser->header = Quad("Header", 0.0f, 220.0f, 700, 40, go, 2)->get_gameObject();
            GameObjectRef view = LoomTools::AddChild(go);
            view->AddComponent<UIPanel>();
            view->AddComponent<UIScrollView>();
            Ref<UIGrid> grid = LoomTools::AddChild(view)->AddComponent<UIGrid>();
            grid->arrangement = UIGrid::Arrangement::Vertical;
            // Rows are 60 apart and the items 50 high, which leaves a gap of 10, so a tap on one
            // item does not touch its neighbour.
            grid->cellHeight = 60.0f;
            grid->get_transform()->set_localPosition(OrvanEngine::Vector3(0.0f, 150.0f, 0.0f));
            browser->grid = grid;
            browser->itemPrefab = prefab;
            EventDelegate::Add(browser->onChoose, Scripting::NewClosureDelegate<EventDelegate::Handler>([this, browser] {
                                   chosen.push_back(ToUTF8(browser->chosenPath));
                               }));
            Settle();
            return browser;
        }

        // Populate, then the frames until the layout is done.
        void Show(const Ref<UIFileBrowser>& browser, const std::string& folder)
        {
            browser->Populate(NewString(folder));
            scene.StepFrame();
            scene.StepFrame();
        }

        // Reads the object names, which carry the full path; the short name a user sees is in the
        // label, read by Text().
        static std::vector<std::string> Items(const Ref<UIFileBrowser>& browser)
        {
            std::vector<std::string> names;
            Ref<OrvanEngine::Transform> list = browser->grid->get_transform();
            for (std::int32_t i = 0; i < list->get_childCount(); ++i)
                names.push_back(ToUTF8(list->GetChild(i)->get_gameObject()->get_name()));
            return names;
        }

        static GameObjectRef Item(const Ref<UIFileBrowser>& browser, std::int32_t index)
        {
            return browser->grid->get_transform()->GetChild(index)->get_gameObject();
        }
        static std::string Text(GameObjectRef item, std::int32_t child)
        {
            Ref<OrvanEngine::Transform> part = item->get_transform()->GetChild(child);
            return child == 0 ? ToUTF8(part->GetComponent<UILabel>()->get_text())
                              : ToUTF8(part->GetComponent<UISprite>()->get_spriteName());
        }

        fs::path m_Tree;
        std::vector<std::string> chosen;
    };
}

TEST(FileBrowserPaths, ParentNameAndEnding)
{
    struct Case
    {
        const char* path;
        const char* parent;
        const char* name;
        const char* lastThree;
    };
    // A path without a separator is its own parent and its own name. In "/a/b/c/" the last slash
    // is passed over for the parent, "/a/b/", but leaves an empty name. LastThree counts plain
    // characters, separators included, and returns a shorter text whole.
    const Case cases[] = {
        {"abc", "abc", "abc", "abc"},
        {"C:\\music\\a.wav", "C:\\music\\", "a.wav", "wav"},
        {"/a/b/c", "/a/b/", "c", "b/c"},
        {"/a/b/c/", "/a/b/", "", "/c/"},
        {"/", "/", "", "/"},
        {"", "", "", ""},
        {"ab", "ab", "ab", "ab"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Parent(c.path), c.parent) << c.path;
        EXPECT_EQ(ToUTF8(UIFileBrowser::FileName(NewString(c.path))), c.name) << c.path;
        EXPECT_EQ(ToUTF8(UIFileBrowser::LastThree(NewString(c.path))), c.lastThree) << c.path;
    }
    EXPECT_EQ(ToUTF8(UIFileBrowser::TopFolder()), "/");
}

TEST_F(FileBrowserTest, AFolderListsUpwardThenFoldersThenTheFilesThePlatformPlays)
{
    Ref<UIFileBrowser> browser = Open();
    EXPECT_EQ(BackKeyStack::GetCount(), 2);
    struct Case
    {
        std::int32_t platform;
        std::vector<std::string> files;
    };
    // Platform 8 lists both kinds, 0 and 1 just the wav file. In all three cases over.wav,
    // notes.txt and .cache must be missing. The same browser is filled again each time, so items
    // left from the previous round would show up too.
    const Case cases[] = {
        {8, {"exact.wav", "song.mp3"}},
        {0, {"exact.wav"}},
        {1, {"exact.wav"}},
    };
    for (const Case& c : cases)
    {
        SetPlatform(c.platform);
        Show(browser, Tree());
        std::vector<std::string> expected = {TreeParent(), Tree("music")};
        for (const std::string& file : c.files)
            expected.push_back(Tree(file.c_str()));
        EXPECT_EQ(Items(browser), expected) << "platform " << c.platform;
    }
    // The list is still that of the last case, platform 1: 0 is upward, 1 is music, 2 is
    // exact.wav.
    EXPECT_EQ(Text(Item(browser, 0), 0), "..");
    EXPECT_EQ(Text(Item(browser, 0), 1), "folder-up");
    EXPECT_EQ(Text(Item(browser, 1), 0), "music");
    EXPECT_EQ(Text(Item(browser, 1), 1), "folder") << "folders keep the prefab's icon";
    EXPECT_EQ(Text(Item(browser, 2), 0), "exact.wav");
    EXPECT_EQ(Text(Item(browser, 2), 1), "file-audio");
    // The prefab's drag component was given no scroll view, so the browser has to point each copy
    // at the one above its own grid.
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(Item(browser, 2)->GetComponent<UIDragScrollView>()->scrollView,
                                                 browser->grid->get_transform()->get_parent()->GetComponent<UIScrollView>()));
}

TEST_F(FileBrowserTest, TheTopShowsNoUpwardItem)
{
    Ref<UIFileBrowser> browser = Open();
    const std::vector<std::string> items = Items(browser);
    ASSERT_FALSE(items.empty()) << "the browser starts at the top of the file system";
    for (std::int32_t i = 0; i < std::int32_t(items.size()); ++i)
        EXPECT_NE(Text(Item(browser, i), 0), "..") << items[std::size_t(i)];
    // The path is joined without a doubled slash, "/tmp" and not "//tmp". The test needs a machine
    // with a /tmp folder.
    EXPECT_EQ(std::count(items.begin(), items.end(), "/tmp"), 1);
}

TEST_F(FileBrowserTest, AFolderThatCannotBeListedGivesWayToItsParent)
{
    Ref<UIFileBrowser> browser = Open();
    fs::remove(m_Tree / "music" / "deeper");
    // Opening the browser may have logged as well; cleared here, the count below belongs to this
    // one Show.
    log.Clear();
    Show(browser, Tree("music/deeper"));
    // The missing music/deeper gives way to music/, so the upward item leads to the tree itself,
    // and inside.wav is the one thing left to list.
    EXPECT_EQ(Items(browser), (std::vector<std::string>{Tree(), Tree("music/inside.wav")}));
    EXPECT_EQ(Logged("DirectoryNotFoundException"), 1);

    // With nothing above to fall back to, the list stays empty.
    Show(browser, "no-such-folder");
    // The name has no separator, so ParentPath returns it unchanged, as with "abc" in the path
    // table, and there is no other folder to try.
    EXPECT_TRUE(Items(browser).empty());
}

TEST_F(FileBrowserTest, TappingFoldersMovesThroughTheTreeAndTappingAFileChoosesIt)
{
    Ref<UIFileBrowser> browser = Open();
    Show(browser, Tree());
    // Item 0 is the upward item, so music is item 1.
    Tap(Item(browser, 1));
    Settle();
    ASSERT_EQ(Items(browser), (std::vector<std::string>{Tree(), Tree("music/deeper"), Tree("music/inside.wav")}));
    Tap(Item(browser, 0));
    Settle();
    // Upward, music, exact.wav and song.mp3: the count of four relies on a platform that plays
    // both kinds, and it makes song.mp3 item 3 for the next tap.
    ASSERT_EQ(Items(browser).size(), 4u) << "back up";
    Tap(Item(browser, 3));
    // The path is recorded at the tap, before Settle() lets the window finish closing.
    EXPECT_EQ(chosen, (std::vector<std::string>{Tree("song.mp3")}));
    Settle();
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(browser));
    EXPECT_EQ(BackKeyStack::GetCount(), 1);
}
