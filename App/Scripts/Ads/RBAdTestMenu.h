#pragma once
// The ad client's on-screen test menu ("Assembly-CSharp.dll"): a stack of
// pages drawn with the immediate-mode GUI on the right half of the screen.
// The top page shows a title and a grid of buttons; a button opens a
// sub-page or runs an action through the ad facade, so on the device each
// one reaches the native bridge and leaves its lines in the history. The
// layout is fixed when a page is made and does not follow the screen
// afterwards. The ad manager makes the menu once, with its class state,
// and draws it from its OnGUI. Main thread, inside OnGUI for the drawing.
//
// RBSlashDateUserInfo and RBDotDateUserInfo are the two builders of sample
// user info the menu sends: a birthday text that does not parse or names an
// impossible date leaves the birthday and age empty, logging nothing.

#include "App/Scripts/Ads/RBAdManager.h"

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace AdScripts
{
    class RBAdTestMenuButton final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdTestMenuButton)
    public:
        OrvanEngine::Rect rect;
        Scripting::StringRef title;
        ActionRef action;
    };

    // A page of the menu; the menu's pages are each other's children.
    class RBAdTestMenuPage final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdTestMenuPage)
    public:
        using PageList = System::Collections::Generic::List<Scripting::Ref<RBAdTestMenuPage>>;
        using ButtonList = System::Collections::Generic::List<Scripting::Ref<RBAdTestMenuButton>>;

        static constexpr char16_t kTitlePrefix[] = u"Ad test: ";

        // A null list makes a page without children. The screen size is
        // read now.
        static Scripting::Ref<RBAdTestMenuPage> New(Scripting::StringRef title, Scripting::Ref<PageList> children);
        void Construct(Scripting::StringRef pageTitle, Scripting::Ref<PageList> pageChildren);
        void Draw();

        Scripting::Ref<PageList> children;
        Scripting::Ref<ButtonList> buttons;
        OrvanEngine::Rect titleRect;
        ActionRef action;
        Scripting::StringRef title;
        std::int32_t columns;
        std::int32_t rows;
        std::int32_t buttonWidth;
        std::int32_t buttonHeight;
    };

    class RBAdTestMenu final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBAdTestMenu)
    public:
        // Titles.
        static constexpr char16_t kRootTitle[] = u"Menu";
        static constexpr char16_t kBackTitle[] = u"Back";
        static constexpr char16_t kUserInfoTitle[] = u"User info";
        static constexpr char16_t kFirstSampleTitle[] = u"Send user info 1";
        static constexpr char16_t kSecondSampleTitle[] = u"Send user info 2";
        static constexpr char16_t kAdsTitle[] = u"Ads";
        static constexpr char16_t kDisableTitle[] = u"Disable ads";
        static constexpr char16_t kCrossPromoTitle[] = u"Enable cross promotion";
        static constexpr char16_t kBannerTitle[] = u"Banner";
        static constexpr char16_t kInterstitialTitle[] = u"Interstitial";
        static constexpr char16_t kRewardedTitle[] = u"Rewarded video";
        static constexpr char16_t kAddListenerTitle[] = u"Add listener";
        static constexpr char16_t kRemoveListenerTitle[] = u"Remove listener";
        static constexpr char16_t kBannerWidthTitle[] = u"Banner width";
        static constexpr char16_t kBannerHeightTitle[] = u"Banner height";
        static constexpr char16_t kShowInterstitialTitle[] = u"Show interstitial";
        static constexpr char16_t kShowMandatoryTitle[] = u"Show mandatory interstitial";
        static constexpr char16_t kShowRewardedTitle[] = u"Show rewarded video";
        static constexpr char16_t kReadinessTitle[] = u"Rewarded readiness";
        static constexpr char16_t kClearTitle[] = u"Clear history";
        // What the actions write.
        static constexpr char16_t kReadinessLabel[] = u"Rewarded video ready: ";
        static constexpr char16_t kAlreadyDisabledText[] = u"Ads are already disabled. ";
        static constexpr char16_t kClearedText[] = u"History cleared";
        static constexpr char16_t kRewardedText[] = u"test reward";
        static constexpr std::int32_t kRewardedAmount = 10;
        static constexpr char16_t kSlashSampleBirthday[] = u"05/31/1990";
        static constexpr char16_t kDotSampleBirthday[] = u"31.05.1990";

        // Plain construction, then BuildMenu.
        static Scripting::Ref<RBAdTestMenu> New();
        void CreatePageStack();
        void BuildMenu();
        // The top page's Draw; only inside OnGUI.
        void Draw();

        Scripting::Ref<RBAdTestMenuPage> rootPage;
        Scripting::Ref<System::Collections::Stack> pageStack;

    private:
        Scripting::Ref<RBAdTestMenuPage> KindPage(const char16_t* title, const char16_t* kind,
                                                  const Scripting::Ref<RBAdTestMenuPage>& back,
                                                  const Scripting::Ref<RBAdTestMenuPage>& third,
                                                  const Scripting::Ref<RBAdTestMenuPage>& fourth);
        // A page without children that runs the action.
        static Scripting::Ref<RBAdTestMenuPage> Entry(const char16_t* title, ActionRef action);
        // A page that opens itself on this menu's stack.
        Scripting::Ref<RBAdTestMenuPage> Opener(const char16_t* title,
                                                std::initializer_list<Scripting::Ref<RBAdTestMenuPage>> children);
    };

    // The texts every builder shares.
    struct RBUserInfoTexts
    {
        static constexpr char16_t kFirstGender[] = u"male";
        static constexpr char16_t kSecondGender[] = u"female";
        static constexpr const char16_t* kStatuses[7] = {u"single",   u"married",  u"divorced", u"widowed",
                                                         u"separated", u"engaged", u"in a relationship"};
        static constexpr char16_t kDefaultStatus[] = u"unknown";
        // The date pattern takes the year, the month and the day, in that
        // order; the year format has four digits, the others two.
        static constexpr char16_t kDateSeparator[] = u"-";
        static constexpr char16_t kYearFormat[] = u"0000";
    };

    // Month/day/year birthdays with texts for the gender and the status.
    class RBSlashDateUserInfo final : public RBUserInfo
    {
        ORVAN_SCRIPTING_CLASS(RBSlashDateUserInfo)
    public:
        static Scripting::Ref<RBSlashDateUserInfo> New();
        Scripting::Ref<RBSlashDateUserInfo> SetGender(Scripting::StringRef text);
        Scripting::Ref<RBSlashDateUserInfo> SetBirthday(Scripting::StringRef text);
        Scripting::Ref<RBSlashDateUserInfo> SetStatus(Scripting::StringRef text);
        void SendInfo() { Send(); }
    };

    // Day.month.year birthdays with codes for the gender and the status.
    class RBDotDateUserInfo final : public RBUserInfo
    {
        ORVAN_SCRIPTING_CLASS(RBDotDateUserInfo)
    public:
        static Scripting::Ref<RBDotDateUserInfo> New();
        // 1 and 2 name the two genders; other codes keep the gender.
        Scripting::Ref<RBDotDateUserInfo> SetGender(std::int32_t code);
        Scripting::Ref<RBDotDateUserInfo> SetBirthday(Scripting::StringRef text);
        // 1 to 7 name the statuses; other codes give the default status.
        Scripting::Ref<RBDotDateUserInfo> SetStatus(std::int32_t code);
        void SendInfo() { Send(); }
    };
}
