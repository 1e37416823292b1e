/*
 * Walks the device's folders for the user and hands the opener the path of one audio file. Start
 * finds the scroll view, wires the closing controls and calls Populate, which asks List to fill
 * the grid and climbs one folder at a time while List reports failure. The path travels in the
 * item's object name: a folder's click handler passes it back to Populate, a file's handler passes
 * it to Choose. Populate also sets repositionState, which Update turns into a layout pass on a
 * later call. scrollView has to be set before the first Populate, because AddItem copies it into
 * the items.
 */
#include "App/Scripts/UIFileBrowser.h"

#include "App/Scripts/AppWindowInternal.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <string_view>

namespace AppScripts
{
    using OrvanEngine::GameObject;
    using OrvanEngine::Object;
    using Scripting::Ref;
    using StringRef = Ref<System::String>;

    namespace
    {
        // The class's fixed texts.
        constexpr char kUpwardText[] = "..";
        constexpr char kUpwardSprite[] = "folder-up";
        constexpr char kFileSprite[] = "file-audio";
        // Tested on folder names only; a file with a leading dot is still listed if its ending and
        // size fit.
        constexpr std::u16string_view kHiddenPrefix = u".";
        // Playable everywhere but on the desktop platforms, and everywhere.
        constexpr std::u16string_view kFirstExtension = u"mp3";
        constexpr std::u16string_view kSecondExtension = u"wav";

        // A view of the string's own characters, without a copy; text must not be null.
        std::u16string_view Units(const StringRef& text)
        {
            return std::u16string_view(text->GetChars(), std::size_t(text->GetLength()));
        }

        bool IsSeparator(char16_t unit)
        {
            return unit == u'/' || unit == u'\\';
        }

        // Compares contents, not references: ParentPath returns a new string whenever it shortens
        // a path, so the "is its own parent" tests need the characters compared.
        bool Same(const StringRef& a, const StringRef& b)
        {
            return System::String::Equals(a.Get(), b.Get());
        }
    }

    void UIFileBrowser::Construct()
    {
        // The list exists from construction on, so an opener can add handlers before Start has
        // run.
        onChoose = Scripting::NewList<Ref<EventDelegate>>();
    }

    void UIFileBrowser::Start()
    {
        scrollView = grid->get_transform()->get_parent()->GetComponent<UIScrollView>();
        header->GetComponent<UIWidget>()->set_depth(10);
        AppWindow::StretchOverRoot(backgroundButton->GetComponent<UIWidget>());
        AppWindow::WireClosers<&UIFileBrowser::OnCloseButton, &UIFileBrowser::OnBackground, &UIFileBrowser::OnBack>(
            *this, closeButton, backgroundButton);
        Populate(TopFolder());
    }

    // Takes two calls to lay out a rebuilt list: the first only moves kListRebuilt to kLayoutDue,
    // the second does the work. A Populate in between sets kListRebuilt again and the wait starts
    // over. The grid places the items first, since the scroll position and scrollbars depend on
    // where they lie.
    void UIFileBrowser::Update()
    {
        if (repositionState == kListRebuilt)
        {
            repositionState = kLayoutDue;
        }
        else if (repositionState == kLayoutDue)
        {
            grid->Reposition();
            scrollView->ResetPosition();
            scrollView->UpdateScrollbars(true);
            repositionState = kLayoutIdle;
        }
    }

    void UIFileBrowser::Close()
    {
        AppWindow::Close<&UIFileBrowser::DestroyWindow>(*this);
    }

    void UIFileBrowser::DestroyWindow()
    {
        Object::Destroy(get_gameObject());
    }

    // Climbs from the data folder until ParentPath gives back its own argument. "/data/app"
    // becomes "/data/" and then "/", which has no shorter parent and ends the loop.
    StringRef UIFileBrowser::TopFolder()
    {
        StringRef path;
        try
        {
            path = OrvanEngine::Application::get_dataPath();
            for (StringRef parent = ParentPath(path); !Same(parent, path); parent = ParentPath(path))
                path = parent;
        }
        catch (const ThrownScriptingException& thrown)
        {
            OrvanEngine::Debug::LogException(thrown.GetException());
        }
        return path;
    }

    // Collects the path segment by segment and drops the last one. The loop stops before the final
    // character, so a closing separator does not count: "/a/b" and "/a/b/" both give "/a/". "/"
    // and "C:\" contain no earlier separator and come back unchanged, as does an empty path.
    StringRef UIFileBrowser::ParentPath(StringRef path)
    {
        const std::u16string_view units = Units(path);
        std::u16string result;
        std::u16string segment;
        bool separated = false;
        for (std::size_t i = 0; i + 1 < units.size(); ++i)
        {
            segment.push_back(units[i]);
            if (IsSeparator(units[i]))
            {
                result += segment;
                segment.clear();
                separated = true;
            }
        }
        return separated ? Scripting::NewString(std::u16string_view(result)) : path;
    }

    // Steps back from the end to the nearest separator: for "/a/song.wav" start stops at 3, giving
    // "song.wav". Without any separator it reaches 0 and the whole path is the name.
    StringRef UIFileBrowser::FileName(StringRef path)
    {
        const std::u16string_view units = Units(path);
        std::size_t start = units.size();
        while (start > 0 && !IsSeparator(units[start - 1]))
            --start;
        return Scripting::NewString(units.substr(start));
    }

    StringRef UIFileBrowser::LastThree(StringRef path)
    {
        const std::u16string_view units = Units(path);
        return units.size() < 3 ? path : Scripting::NewString(units.substr(units.size() - 3));
    }

    void UIFileBrowser::ClearItems()
    {
        const Ref<OrvanEngine::Transform> list = grid->get_transform();
        // The count is read once and children are fetched by rising index, which relies on Destroy
        // not removing them from the parent during the loop.
        for (std::int32_t i = 0, count = list->get_childCount(); i < count; ++i)
            Object::Destroy(list->GetChild(i)->get_gameObject());
    }

    // Each failed List moves path one folder up, so the loop ends at a listable folder or at a
    // path that is its own parent. Items left by a failed attempt are cleared by the next List, or
    // here at the top. The layout is requested in either case.
    void UIFileBrowser::Populate(StringRef path)
    {
        while (!List(path))
        {
            const StringRef parent = ParentPath(path);
            if (Same(parent, path))
            {
                // Listing the top again would fail again: the list stays empty.
                ClearItems();
                break;
            }
            path = parent;
        }
        repositionState = kListRebuilt;
    }

    // Tries this one folder only; the climb to a parent is Populate's part. An exception part way
    // leaves the items added so far in the grid and returns false.
    bool UIFileBrowser::List(StringRef path)
    {
        ClearItems();
        const StringRef parent = ParentPath(path);
        // The upward item carries the parent's path, so its click goes through the same handler as
        // any other folder's.
        if (!Same(parent, path) && !Same(path, TopFolder()))
            AddFolderItem(parent, Scripting::NewString(kUpwardText), kUpwardSprite);
        try
        {
            const Scripting::ArrayRef<StringRef> folders = System::IO::Directory::GetDirectories(path);
            for (std::int32_t i = 0; i < folders.Length(); ++i)
            {
                const StringRef name = FileName(folders[i]);
                if (!Units(name).starts_with(kHiddenPrefix))
                    AddFolderItem(folders[i], name, nullptr);
            }
            const std::int32_t platform = OrvanEngine::Application::get_platform();
            const bool desktop = platform == kDesktopEditor || platform == kDesktopPlayer;
            const Scripting::ArrayRef<StringRef> files = System::IO::Directory::GetFiles(path);
            for (std::int32_t i = 0; i < files.Length(); ++i)
            {
                const StringRef file = files[i];
                // The size is read before the ending is checked, so an exception for any file,
                // audio or not, makes the whole listing fail.
                const std::int64_t size = System::IO::FileInfo::New(file)->get_Length();
                const std::u16string_view ext = Units(LastThree(file));
                // The limit itself still passes. The ending is matched exactly and without its
                // dot; "wav" passes on every platform, "mp3" only off the desktop ones.
                if (size > kLargestFileBytes || !((ext == kFirstExtension && !desktop) || ext == kSecondExtension))
                    continue;
                const Ref<UIFileBrowser> self(this);
                const Ref<GameObject> item = AddItem(file, FileName(file), kFileSprite);
                EventDelegate::Add(item->GetComponent<UIButton>()->clickEvents,
                                   Scripting::NewClosureDelegate<EventDelegate::Handler>(
                                       [self, item] { self->Choose(item->get_name()); }));
            }
            return true;
        }
        catch (const ThrownScriptingException& thrown)
        {
            OrvanEngine::Debug::LogException(thrown.GetException());
            return false;
        }
    }

    // Relies on the prefab's child order: label first, sprite second. The object name holds the
    // full path for the click handlers, while the label shows only text.
    Ref<GameObject> UIFileBrowser::AddItem(StringRef fullPath, StringRef text, const char* spriteName)
    {
        const Ref<GameObject> item = LoomTools::AddChild(grid->get_gameObject(), itemPrefab);
        item->set_name(fullPath);
        const Ref<OrvanEngine::Transform> parts = item->get_transform();
        parts->GetChild(0)->GetComponent<UILabel>()->set_text(text);
        if (spriteName != nullptr)
            parts->GetChild(1)->GetComponent<UISprite>()->set_spriteName(Scripting::NewString(spriteName));
        item->GetComponent<UIDragScrollView>()->scrollView = scrollView;
        return item;
    }

    Ref<GameObject> UIFileBrowser::AddFolderItem(StringRef fullPath, StringRef text, const char* spriteName)
    {
        const Ref<UIFileBrowser> self(this);
        Ref<GameObject> item = AddItem(fullPath, text, spriteName);
        // The path is read from the item's name at the click, before Populate clears the list the
        // item belongs to.
        EventDelegate::Add(item->GetComponent<UIButton>()->clickEvents,
                           Scripting::NewClosureDelegate<EventDelegate::Handler>(
                               [self, item] { self->Populate(item->get_name()); }));
        return item;
    }

    // chosenPath is set before the handlers run so that they can read it, and the window starts
    // closing only after they return.
    void UIFileBrowser::Choose(StringRef path)
    {
        chosenPath = path;
        EventDelegate::Execute(onChoose);
        Close();
    }
}
