#pragma once
// UILinksMenu: a screen button's menu of six links ("Assembly-CSharp.dll").
// At start it builds, from toolkit parts, a column of icon buttons that
// grows out of the button, over a full-screen background that dims in.
// Pressing the button toggles it; the background, the back key and every
// item close it, and an item then opens its link. Open when open and Close
// when closed change nothing. The background's collider is on only while
// the menu is open, so the hidden background catches no taps. Main thread.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class TweenAlpha;
class TweenScale;
class UIButton;
class UISprite;
class UIWidget;

namespace AppScripts
{
    class ClickRelay;

    class UILinksMenu final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(UILinksMenu)
    public:
        static constexpr char kAtlasName[] = "App Atlas";
        static constexpr char16_t kBackgroundSprite[] = u"Dark";
        static constexpr const char16_t* kLinks[6] = {
            u"https://orvan.example/player", u"https://orvan.example/help",   u"https://orvan.example/presets",
            u"https://orvan.example/news",   u"https://orvan.example/contact", u"https://orvan.example/privacy"};
        static constexpr const char16_t* kIcons[6] = {u"IconPlayer", u"IconHelp",    u"IconPresets",
                                                      u"IconNews",   u"IconContact", u"IconPrivacy"};
        static constexpr float kTweenSeconds = 0.3f;

        void Construct();
        // Engine message.
        void Start();

        void Open();
        void Close();
        void Toggle();
        // Forwarders of Close, for the back key and the background.
        void OnBack() { Close(); }
        void OnBackground() { Close(); }

        std::int32_t direction;
        float widthShare;
        Scripting::Ref<UIButton> menuButton;
        Scripting::Ref<ClickRelay> backgroundRelay;
        Scripting::Ref<UIWidget> container;
        Scripting::ArrayRef<Scripting::Ref<UIButton>> itemButtons;
        Scripting::ArrayRef<Scripting::StringRef> links;
        Scripting::ArrayRef<Scripting::StringRef> icons;
        Scripting::Ref<TweenAlpha> containerFade;
        Scripting::Ref<TweenAlpha> backgroundFade;
        Scripting::Ref<TweenScale> containerGrow;
        Scripting::Bool isOpen;

    private:
        Scripting::Ref<UISprite> background() const;
    };

    // The link window the start screen names is this menu.
    using LinkListWindow = UILinksMenu;

    void RegisterLinksMenuClasses(ScriptingImagePtr image);
}
