/*
 * Draws an on-screen menu for trying out the ad calls by hand, and builds the sample user records
 * that two of its buttons send. The menu is a tree of pages built once, from the leaves up,
 * because a parent copies each child's title and action into a button while it is being
 * constructed. A stack decides which page shows: opener buttons push a page, the back button pops
 * one, and Draw paints whatever is on top. Other buttons call RBAdMediation or write to the
 * manager's history text. The sample records take a birthday as text, split and check it, and
 * leave birthday and age empty when it gives no usable date.
 */
#include "App/Scripts/Ads/RBAdTestMenu.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace AdScripts
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using PageRef = Ref<RBAdTestMenuPage>;

    // ---- Pages ----

    PageRef RBAdTestMenuPage::New(StringRef title, Ref<PageList> children)
    {
        // Construct does the work of a constructor here; a page made without it has neither lists
        // nor layout.
        PageRef page(static_cast<RBAdTestMenuPage*>(NewScriptingObject(s_ScriptingClass)));
        page->Construct(title, children);
        return page;
    }

    // Lays the page out in the right half of the screen. On 1920 by 1080 a button is 1920 / 6 =
    // 320 wide and 1080 / 8 = 135 high, and the title starts at x 960, y 67. The screen size is
    // read only here, so the rectangles keep the size that held when the page was built.
    void RBAdTestMenuPage::Construct(StringRef pageTitle, Ref<PageList> pageChildren)
    {
        columns = 3;
        rows = 6;
        // The children are copied into a list of the page's own, so later changes to the caller's
        // list do not reach it. A null list gives a page without buttons, which is how leaf
        // entries are made.
        children = Scripting::NewList<PageRef>();
        if (pageChildren != nullptr)
        {
            for (std::int32_t i = 0; i < pageChildren->Count(); ++i)
                children->Add((*pageChildren)[i]);
        }
        buttons = Scripting::NewList<Ref<RBAdTestMenuButton>>();
        title = pageTitle;
        const std::int32_t width = OrvanEngine::Screen::get_width();
        const std::int32_t height = OrvanEngine::Screen::get_height();
        // Twice the columns makes three buttons span half the width. The two extra rows in the
        // next division leave room above the grid, where the title goes, and below it. Integer
        // division drops the remainder.
        buttonWidth = width / (columns * 2);
        buttonHeight = height / (rows + 2);
        titleRect = OrvanEngine::Rect(float(width / 2), float(buttonHeight / 2), float(buttonWidth * columns),
                                      float(buttonHeight));
        for (std::int32_t i = 0; i < children->Count(); ++i)
        {
            const PageRef child = (*children)[i];
            Ref<RBAdTestMenuButton> button(
                static_cast<RBAdTestMenuButton*>(NewScriptingObject(RBAdTestMenuButton::s_ScriptingClass)));
            // Fills left to right, then down, with row 0 kept for the title. With the sizes above,
            // child 4 is in column 1 of the second button row: x = 1 * 320 + 960 = 1280, y = (1 +
            // 1) * 135 = 270. Nothing caps the number of children; rows only sets the height.
            button->rect = OrvanEngine::Rect(float((i % columns) * buttonWidth + width / 2),
                                             float((i / columns + 1) * buttonHeight), float(buttonWidth),
                                             float(buttonHeight));
            button->title = child->title;
            // Copied now, not looked up on a click. A child's action must therefore be set before
            // its parent is constructed; assigning it later leaves the button without it.
            button->action = child->action;
            buttons->Add(button);
        }
    }

    void RBAdTestMenuPage::Draw()
    {
        // A style object of the page's own, made from the label style, so the font size is set on
        // it and not on the style the skin hands out. A title 135 high gets size 45.
        const Ref<OrvanEngine::GUIStyle> style = OrvanEngine::GUIStyle::New(OrvanEngine::GUI::get_skin()->get_label());
        style->set_fontSize(std::int32_t(titleRect.height / 3.0f));
        OrvanEngine::GUI::Label(titleRect, Text(kTitlePrefix + Units(title)), style);
        for (std::int32_t i = 0; i < buttons->Count(); ++i)
        {
            const Ref<RBAdTestMenuButton> button = (*buttons)[i];
            // The button call comes first in the condition because it also draws; testing the
            // action first would hide entries that have none. An action may push or pop pages
            // while this loop runs, which is harmless since the loop walks this page's own
            // buttons. The new top page is drawn from the next Draw on.
            if (OrvanEngine::GUI::Button(button->rect, button->title) && button->action != nullptr)
                button->action->Invoke();
        }
    }

    // ---- The menu ----

    Ref<RBAdTestMenu> RBAdTestMenu::New()
    {
        Ref<RBAdTestMenu> menu(static_cast<RBAdTestMenu*>(NewScriptingObject(s_ScriptingClass)));
        menu->BuildMenu();
        return menu;
    }

    // Must run before any Opener call, since openers capture the stack that exists at that moment.
    // Replacing the stack later would leave existing pages pushing onto the old one.
    void RBAdTestMenu::CreatePageStack()
    {
        pageStack = Ref<System::Collections::Stack>(
            static_cast<System::Collections::Stack*>(NewScriptingObject(System::Collections::Stack::s_ScriptingClass)));
    }

    // Makes a leaf: a page that is never pushed or drawn itself and only carries a title and an
    // action for its parent to turn into a button.
    PageRef RBAdTestMenu::Entry(const char16_t* title, ActionRef action)
    {
        const PageRef page = RBAdTestMenuPage::New(Text(title), nullptr);
        page->action = action;
        return page;
    }

    // Makes a page whose action pushes that same page, so the parent's button opens it. The page
    // is built once and reused on each visit.
    PageRef RBAdTestMenu::Opener(const char16_t* title, std::initializer_list<PageRef> children)
    {
        const Ref<RBAdTestMenuPage::PageList> list = Scripting::NewList<PageRef>();
        for (const PageRef& child : children)
            list->Add(child);
        const PageRef page = RBAdTestMenuPage::New(Text(title), list);
        const Ref<System::Collections::Stack> stack = pageStack;
        // Captures the stack itself rather than the menu, so the action does not depend on the
        // menu object.
        page->action = Scripting::NewClosureDelegate<RBAdAction>([stack, page] { stack->Push(Ref<System::Object>(page)); });
        return page;
    }

    // Gives the ad kinds a common layout. With three columns, back, add and remove fill the first
    // row, and the two entries passed in start the second.
    PageRef RBAdTestMenu::KindPage(const char16_t* title, const char16_t* kind, const PageRef& back, const PageRef& third,
                                   const PageRef& fourth)
    {
        const StringRef kindText = Text(kind);
        // The kind text is fixed when the page is built, but the listener name is read on each
        // click, so a name changed in the meantime is used. The remove entry works the same way.
        const PageRef add = Entry(kAddListenerTitle, Scripting::NewClosureDelegate<RBAdAction>([kindText] {
                                      RBAdMediation::AddAdListener(RBAdManager::get_listenerName(), kindText);
                                  }));
        const PageRef remove = Entry(kRemoveListenerTitle, Scripting::NewClosureDelegate<RBAdAction>([kindText] {
                                         RBAdMediation::RemoveAdListener(RBAdManager::get_listenerName(), kindText);
                                     }));
        return Opener(title, {back, add, remove, third, fourth});
    }

    // Builds the tree bottom-up and finishes by pushing the root. Calling it again would start
    // over with a new stack and new pages.
    void RBAdTestMenu::BuildMenu()
    {
        CreatePageStack();
        const Ref<System::Collections::Stack> stack = pageStack;
        // One entry shared by all five pages below the root; each makes its own button from it.
        // The root gets none, so the menu's own buttons cannot pop the last page and leave the
        // stack empty.
        const PageRef back = Entry(kBackTitle, Scripting::NewClosureDelegate<RBAdAction>([stack] { stack->Pop(); }));

        // The query runs while the argument is being built, so a record that the adapter appends
        // for it stands in the history before this line.
        auto readinessLine = [] {
            RBAdManager::AppendHistory(kReadinessLabel + BoolText(RBAdMediation::IsRewardedVideoReady()) + u"\n");
        };
        // The two size entries discard the returned number; what a click leaves to see is the
        // record the adapter makes of the call.
        const PageRef banner = KindPage(
            kBannerTitle, RBAdManager::kBannerKind, back,
            Entry(kBannerWidthTitle, Scripting::NewClosureDelegate<RBAdAction>([] { RBAdMediation::GetBannerWidth(); })),
            Entry(kBannerHeightTitle,
                  Scripting::NewClosureDelegate<RBAdAction>([] { RBAdMediation::GetBannerHeight(); })));
        const PageRef interstitial =
            KindPage(kInterstitialTitle, RBAdManager::kInterstitialKind, back,
                     Entry(kShowInterstitialTitle, Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::ShowInterstitial>()),
                     Entry(kShowMandatoryTitle,
                           Scripting::NewStaticDelegate<RBAdAction, &RBAdMediation::ShowMandatoryInterstitial>()));
        const PageRef rewarded = KindPage(
            kRewardedTitle, RBAdManager::kRewardedKind, back,
            Entry(kShowRewardedTitle, Scripting::NewClosureDelegate<RBAdAction>([readinessLine] {
                      // Shows the video only if one is ready, yet writes the readiness line either
                      // way. That line asks again, so it gives the state after the show call, not
                      // the one the decision was based on.
                      if (RBAdMediation::IsRewardedVideoReady())
                          RBAdMediation::ShowRewardedVideo(kRewardedAmount, Text(kRewardedText));
                      readinessLine();
                  })),
            Entry(kReadinessTitle, Scripting::NewClosureDelegate<RBAdAction>(readinessLine)));
        const PageRef ads = Opener(
            kAdsTitle,
            {back,
             Entry(kDisableTitle, Scripting::NewClosureDelegate<RBAdAction>([] {
                       // Asks first, so a disable request goes out only while ads are enabled;
                       // otherwise the click just adds a note to the history.
                       if (!RBAdMediation::IsAdDisabled())
                           RBAdMediation::DisableAd(RBAdManager::get_listenerName());
                       else
                           RBAdManager::AppendHistory(kAlreadyDisabledText);
                   })),
             Entry(kCrossPromoTitle,
                   Scripting::NewClosureDelegate<RBAdAction>([] { RBCrossPromoEvents::SetCrossPromoOnce(false); })),
             banner, interstitial, rewarded});
        const PageRef userInfo = Opener(
            kUserInfoTitle,
            {back, Entry(kFirstSampleTitle, Scripting::NewClosureDelegate<RBAdAction>([] {
                             // Each setter returns the same object, which allows the chain;
                             // SendInfo comes last so that all three values are set by then.
                             RBSlashDateUserInfo::New()
                                 ->SetBirthday(Text(kSlashSampleBirthday))
                                 ->SetGender(Text(RBUserInfoTexts::kSecondGender))
                                 ->SetStatus(Text(RBUserInfoTexts::kStatuses[0]))
                                 ->SendInfo();
                         })),
             Entry(kSecondSampleTitle, Scripting::NewClosureDelegate<RBAdAction>([] {
                       // The counterpart with number codes: gender 1 picks kFirstGender, and
                       // status 6 picks kStatuses[5].
                       RBDotDateUserInfo::New()->SetBirthday(Text(kDotSampleBirthday))->SetGender(1)->SetStatus(6)->SendInfo();
                   }))});
        const PageRef clear = Entry(kClearTitle, Scripting::NewClosureDelegate<RBAdAction>([] {
                                        RBAdManager::get_logger()->Log(Text(kClearedText));
                                        // Emptied after the logging call, so anything that call
                                        // might add to the history is cleared as well. The text
                                        // becomes empty, not null.
                                        RBAdManager::historyText = Text(u"");
                                    }));
        const Ref<RBAdTestMenuPage::PageList> rootChildren = Scripting::NewList<PageRef>();
        rootChildren->Add(userInfo);
        rootChildren->Add(ads);
        rootChildren->Add(clear);
        rootPage = RBAdTestMenuPage::New(Text(kRootTitle), rootChildren);
        // The root is pushed directly because it has no opener, and Draw needs a page on the stack
        // from the start.
        pageStack->Push(Ref<System::Object>(rootPage.Get()));
    }

    void RBAdTestMenu::Draw()
    {
        // This reference keeps hold of the page while it draws, even when its back button pops it
        // from the stack in the middle of Draw.
        const PageRef top = Scripting::Cast<RBAdTestMenuPage>(pageStack->Peek());
        if (top == nullptr)
            ThrowScriptingNullReference();
        top->Draw();
    }

    // ---- Sample user info ----

    namespace
    {
        // The parts between the separators, empty ones dropped.
        std::vector<std::u16string> SplitParts(const StringRef& text, char16_t separator)
        {
            // With '/', "10//1990" gives "10" and "1990", so a doubled separator shifts later
            // parts forward. Text made only of separators gives no parts. White space counts as
            // content and is left for ParseInt to trim.
            std::vector<std::u16string> parts;
            std::u16string part;
            for (char16_t c : Units(text))
            {
                if (c == separator)
                {
                    if (!part.empty())
                        parts.push_back(part);
                    part.clear();
                }
                else
                    part += c;
            }
            // The last part has no separator after it, so it is added here.
            if (!part.empty())
                parts.push_back(part);
            return parts;
        }

        // A whole number as the runtime parses one: white space around an
        // optional sign and ASCII digits, within 32 bits.
        std::optional<std::int32_t> ParseInt(const std::u16string& text)
        {
            auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
            std::size_t i = 0;
            std::size_t end = text.size();
            while (i < end && space(text[i]))
                ++i;
            while (end > i && space(text[end - 1]))
                --end;
            bool negative = false;
            // At most one sign is taken, and digits must follow directly: "- 5" fails in the loop
            // and a lone "+" at the check below.
            if (i < end && (text[i] == u'-' || text[i] == u'+'))
                negative = text[i++] == u'-';
            if (i == end)
                return std::nullopt;
            std::int64_t value = 0;
            for (; i < end; ++i)
            {
                if (text[i] < u'0' || text[i] > u'9')
                    return std::nullopt;
                value = value * 10 + (text[i] - u'0');
                // Allows one more than the largest positive value, because the sign is applied
                // only later and "-2147483648" must pass. Checking after each digit also keeps the
                // 64-bit value from overflowing on long input.
                if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
                    return std::nullopt;
            }
            value = negative ? -value : value;
            // Catches the one case the loop lets through wrongly for a positive number: 2147483648
            // without a minus sign.
            if (value > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            return std::int32_t(value);
        }

        // Pads on the left and never shortens: 4 with two digits gives "04", 33 with four gives
        // "0033", and 1990 with two stays "1990".
        std::u16string Padded(std::int32_t value, std::size_t digits)
        {
            std::u16string text = IntText(value);
            while (text.size() < digits)
                text.insert(text.begin(), u'0');
            return text;
        }

        // The year comes as text because a birthday without a year puts a format string in its
        // place. Month and day are numbers and get two digits.
        std::u16string DateText(const std::u16string& year, std::int32_t month, std::int32_t day)
        {
            const std::u16string separator(RBUserInfoTexts::kDateSeparator);
            return year + separator + Padded(month, 2) + separator + Padded(day, 2);
        }

        // The date, or none when it does not exist.
        std::optional<System::DateTime> MakeDate(std::int32_t year, std::int32_t month, std::int32_t day)
        {
            // The date constructor does the checking, leap years included, and throws for a day
            // such as 30 February. Only scripting exceptions become "no date"; others pass on to
            // the caller.
            try
            {
                System::DateTime date{};
                date.Construct(year, month, day);
                return date;
            }
            catch (const ThrownScriptingException&)
            {
                return std::nullopt;
            }
        }

        // Whole years from the date to the local now, a year being 365.25
        // days.
        std::u16string AgeText(const System::DateTime& date)
        {
            // The tick difference becomes days as a double, so part days count. For 10000 days,
            // 10000 / 365.25 = 27.38 gives "27"; 365 days give 0.999 and so "0". Floor rounds
            // down, so a date still ahead gives a negative number.
            const double days = double(System::DateTime::get_Now().m_Ticks - date.m_Ticks) /
                                double(System::DateTime::kTicksPerSecond * 86400);
            return IntText(static_cast<long long>(std::floor(days / 365.25)));
        }

        // Birthday and age from year, month and day, when all parse and the
        // date exists; both empty otherwise.
        void SetFullDate(RBUserInfo& info, const std::u16string& year, const std::u16string& month,
                         const std::u16string& day)
        {
            // Both are cleared before any check, so each early return leaves them empty rather
            // than holding values from an earlier call.
            info.birthday = Text(u"");
            info.age = Text(u"");
            const auto y = ParseInt(year);
            const auto d = ParseInt(day);
            const auto m = ParseInt(month);
            if (!y || !d || !m)
                return;
            const auto date = MakeDate(*y, *m, *d);
            if (!date)
                return;
            // Written only once the date is known to exist, so the padded numbers are never
            // negative. The order is year, month, day, whatever the order of the input was.
            info.birthday = Text(DateText(Padded(*y, 4), *m, *d));
            info.age = Text(AgeText(*date));
        }
    }

    Ref<RBSlashDateUserInfo> RBSlashDateUserInfo::New()
    {
        return Ref<RBSlashDateUserInfo>(static_cast<RBSlashDateUserInfo*>(NewScriptingObject(s_ScriptingClass)));
    }

    Ref<RBSlashDateUserInfo> RBSlashDateUserInfo::SetGender(StringRef text)
    {
        // Null is stored as empty text, so the field is not null after this call; other text is
        // taken as given, without a check.
        gender = text != nullptr ? text : Text(u"");
        return Ref<RBSlashDateUserInfo>(this);
    }

    Ref<RBSlashDateUserInfo> RBSlashDateUserInfo::SetStatus(StringRef text)
    {
        maritalStatus = text != nullptr ? text : Text(u"");
        return Ref<RBSlashDateUserInfo>(this);
    }

    // Reads month/day/year, so "3/4/1990" is 4 March. With a third part that is no number, as in
    // "3/4/x", or with two parts, it falls back to month and day and leaves the age empty. Parts
    // after the third are ignored.
    Ref<RBSlashDateUserInfo> RBSlashDateUserInfo::SetBirthday(StringRef text)
    {
        const std::vector<std::u16string> parts = SplitParts(text, u'/');
        birthday = Text(u"");
        age = Text(u"");
        // Requires three numbers, not yet a real date. "2/30/1990" therefore enters this branch,
        // is refused in SetFullDate and ends with both fields empty, without trying the form that
        // has no year.
        if (parts.size() > 2 && ParseInt(parts[2]) && ParseInt(parts[1]) && ParseInt(parts[0]))
        {
            SetFullDate(*this, parts[2], parts[0], parts[1]);
        }
        else if (parts.size() > 1)
        {
            const auto day = ParseInt(parts[1]);
            const auto month = ParseInt(parts[0]);
            // Year 1 stands for a birthday without a year: only the date's
            // existence is checked, and the year part is the format itself.
            if (day && month && MakeDate(1, *month, *day))
                birthday = Text(DateText(RBUserInfoTexts::kYearFormat, *month, *day));
        }
        return Ref<RBSlashDateUserInfo>(this);
    }

    Ref<RBDotDateUserInfo> RBDotDateUserInfo::New()
    {
        return Ref<RBDotDateUserInfo>(static_cast<RBDotDateUserInfo*>(NewScriptingObject(s_ScriptingClass)));
    }

    // A code other than 1 or 2 leaves the gender as it was, whereas SetStatus replaces an unknown
    // code with a default.
    Ref<RBDotDateUserInfo> RBDotDateUserInfo::SetGender(std::int32_t code)
    {
        if (code == 1)
            gender = Text(RBUserInfoTexts::kFirstGender);
        else if (code == 2)
            gender = Text(RBUserInfoTexts::kSecondGender);
        return Ref<RBDotDateUserInfo>(this);
    }

    Ref<RBDotDateUserInfo> RBDotDateUserInfo::SetStatus(std::int32_t code)
    {
        // Codes count from 1 and the table from 0, so 1 to 7 map to entries 0 to 6. The range
        // check comes before the indexing, which keeps 0, negative and larger codes out of the
        // table.
        maritalStatus = Text(code >= 1 && code <= 7 ? RBUserInfoTexts::kStatuses[code - 1] : RBUserInfoTexts::kDefaultStatus);
        return Ref<RBDotDateUserInfo>(this);
    }

    // Reads day.month.year, so "3.4.1990" is 3 April, where the slash form would put the month
    // first. There is no form without a year: fewer than three parts leave both fields empty.
    Ref<RBDotDateUserInfo> RBDotDateUserInfo::SetBirthday(StringRef text)
    {
        const std::vector<std::u16string> parts = SplitParts(text, u'.');
        birthday = Text(u"");
        age = Text(u"");
        if (parts.size() > 2)
            SetFullDate(*this, parts[2], parts[1], parts[0]);
        return Ref<RBDotDateUserInfo>(this);
    }
}
