#pragma once
// The file browser ("Assembly-CSharp.dll"): a window in which the user picks
// an audio file from the device's folders. It lists the folders (hidden ones
// left out) and the audio files of one folder as items of a prefab in a
// scrolling grid, each item named with the full path it stands for; an
// upward item leads to the parent except at the top of the file system.
// Choosing a file sets chosenPath, runs onChoose and closes the browser. A
// folder that cannot be listed is logged and replaced by its parent; when
// the top itself cannot be listed the list stays empty. It follows the app
// window pattern: stretched background, Close forwarders for the close
// button (optional), the background button and the back key, closing by the
// reverse of its opening tween. Main thread; listings are synchronous.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class UIButton;
class UIGrid;
class UIScrollView;

namespace AppScripts
{
    class UIFileBrowser final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UIFileBrowser)
    public:
        // Larger files are not offered.
        static constexpr std::int64_t kLargestFileBytes = 38000000;
        // Application.platform's desktop editor and player, which cannot
        // play the first of the two file kinds.
        static constexpr std::int32_t kDesktopEditor = 0;
        static constexpr std::int32_t kDesktopPlayer = 1;

        // repositionState.
        static constexpr std::int32_t kLayoutIdle = 0;
        static constexpr std::int32_t kListRebuilt = 1;
        static constexpr std::int32_t kLayoutDue = 2;

        void Construct();
        void Start();
        // The deferred layout, a frame after the list was rebuilt.
        void Update();
        void Close();

        void Populate(Scripting::Ref<System::String> path);
        // The root of the file system that holds the app's data folder.
        static Scripting::Ref<System::String> TopFolder();
        // Up to and including the separator before the last name; a path
        // without one is its own parent, and so is a root.
        static Scripting::Ref<System::String> ParentPath(Scripting::Ref<System::String> path);
        // After the last separator (empty when the path ends with one).
        static Scripting::Ref<System::String> FileName(Scripting::Ref<System::String> path);
        // The last three characters; a shorter path comes back whole.
        static Scripting::Ref<System::String> LastThree(Scripting::Ref<System::String> path);
        void ClearItems();

        // What the close button, the background button and the back key
        // run: only Close.
        void OnCloseButton() { Close(); }
        void OnBackground() { Close(); }
        void OnBack() { Close(); }
        // The end of the closing animation.
        void DestroyWindow();

        // Stored.
        Scripting::Ref<UIGrid> grid;
        // A UIButton and a drag-scroll component; a UILabel on its first
        // child, a UISprite on its second.
        Scripting::Ref<OrvanEngine::GameObject> itemPrefab;
        // An object with a UIWidget, put over the list.
        Scripting::Ref<OrvanEngine::GameObject> header;
        Scripting::Ref<UIButton> closeButton;
        // Its widget is the background.
        Scripting::Ref<UIButton> backgroundButton;
        EventDelegate::ListRef onChoose;
        Scripting::Ref<System::String> chosenPath;
        // Run-time.
        Scripting::Ref<UIScrollView> scrollView;
        std::int32_t repositionState;
        Scripting::Bool closing;

    private:
        // Clears the list, then lists path, or the nearest listable folder
        // above it; false when even the top could not be listed.
        bool List(Scripting::Ref<System::String> path);
        // An item of the prefab under the grid; its click list is left to
        // the caller. A null sprite name keeps the prefab's icon.
        Scripting::Ref<OrvanEngine::GameObject> AddItem(Scripting::Ref<System::String> fullPath,
                                                        Scripting::Ref<System::String> text, const char* spriteName);
        Scripting::Ref<OrvanEngine::GameObject> AddFolderItem(Scripting::Ref<System::String> fullPath,
                                                              Scripting::Ref<System::String> text,
                                                              const char* spriteName);
        void Choose(Scripting::Ref<System::String> path);
    };
}
