// The ad manager's history writers and its on-screen overlays: the history
// column, the test menu and the cross-promotion dialog.

#include "App/Scripts/Ads/RBAdManager.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBAdTestMenu.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"
#include "Scripts/IMGUI/GUILayoutItems.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <algorithm>

namespace AdScripts
{
    using OrvanEngine::GUI;
    using OrvanEngine::GUILayout;
    using OrvanEngine::Rect;
    using OrvanEngine::Screen;
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // The lines of the sixteen events without arguments, in the order
        // SubscribeHistory adds their writers.
        constexpr const char16_t* kEventLines[16] = {
            u"Ad event of another kind",
            u"Cross promotion",
            u"Banner: other event",
            u"Banner loaded",
            u"Banner shown",
            u"Interstitial: other event",
            u"Interstitial loaded",
            u"Interstitial shown",
            u"Interstitial closed",
            u"Video: other event",
            u"Video loaded",
            u"Video shown",
            u"Video closed",
            u"Rewarded video: other event",
            u"Rewarded video loaded",
            u"Rewarded video shown",
        };
        constexpr char16_t kDisabledLine[] = u"Ads disabled: ";
        constexpr char16_t kDisabledTrue[] = u"yes";
        constexpr char16_t kDisabledFalse[] = u"no";

        // Builds the delegates and keeps them in the manager's static fields, so that later
        // subscriptions can pass the same objects. Writer i appends kEventLines[i], which ties the
        // text table, this array and the w[i] numbering in SubscribeHistory together: a line moved
        // in one has to move in the others too.
        void MakeHistoryWriters()
        {
            RBAdManager::historyWriters = Scripting::ArrayRef<ActionRef>::New(16);
            for (std::int32_t i = 0; i < 16; ++i)
            {
                // The closure holds its own finished line, newline included, so writer 3 appends
                // "Banner loaded" and a line break however often it fires.
                const StringRef line = Text(std::u16string(kEventLines[i]) + u"\n");
                RBAdManager::historyWriters[i] =
                    Scripting::NewClosureDelegate<RBAdAction>([line] { RBAdManager::AppendHistory(Units(line)); });
            }
            // This event carries a flag, so it needs another delegate type than the sixteen above.
            // True appends "Ads disabled: yes", false "Ads disabled: no".
            RBAdManager::disabledWriter = Scripting::NewClosureDelegate<RBAdDisabledHandler>([](bool disabled) {
                RBAdManager::AppendHistory(std::u16string(kDisabledLine) + (disabled ? kDisabledTrue : kDisabledFalse) +
                                           u"\n");
            });
            RBAdManager::rewardWriter = Scripting::NewStaticDelegate<RBRewardHandler, &RBAdManager::AppendReport>();
        }

        OrvanEngine::GUILayoutOptions Constraints(std::initializer_list<Ref<OrvanEngine::GUILayoutConstraint>> constraints)
        {
            // The array gets its length from the list up front, and the copy keeps the list's
            // order.
            auto options = OrvanEngine::GUILayoutOptions::New(std::int32_t(constraints.size()));
            std::int32_t i = 0;
            for (const auto& constraint : constraints)
                options[i++] = constraint;
            return options;
        }
    }

    void RBAdManager::SubscribeHistory()
    {
        EnsureClassState();
        // One null check stands for all the writers, since MakeHistoryWriters sets the array,
        // disabledWriter and rewardWriter together.
        if (historyWriters == nullptr)
            MakeHistoryWriters();
        const auto& w = historyWriters;
        RBCrossPromoEvents::add_OnOtherAdEvent(w[0]);
        RBCrossPromoEvents::add_OnAdDisabled(disabledWriter);
        RBCrossPromoEvents::add_OnCrossPromo(w[1]);
        RBBannerEvents::add_OnBannerOther(w[2]);
        RBBannerEvents::add_OnBannerLoaded(w[3]);
        RBBannerEvents::add_OnBannerShown(w[4]);
        RBInterstitialEvents::add_OnInterstitialOther(w[5]);
        RBInterstitialEvents::add_OnInterstitialLoaded(w[6]);
        RBInterstitialEvents::add_OnInterstitialShown(w[7]);
        RBInterstitialEvents::add_OnInterstitialClosed(w[8]);
        RBInterstitialEvents::add_OnVideoOther(w[9]);
        RBInterstitialEvents::add_OnVideoLoaded(w[10]);
        RBInterstitialEvents::add_OnVideoShown(w[11]);
        RBInterstitialEvents::add_OnVideoClosed(w[12]);
        RBRewardedEvents::add_OnRewardedOther(w[13]);
        RBRewardedEvents::add_OnRewardedLoaded(w[14]);
        RBRewardedEvents::add_OnRewardedShown(w[15]);
        RBRewardedEvents::add_OnRewarded(rewardWriter);
    }

    // Target of rewardWriter. The first label gets a line of its own; the amount and the name
    // follow, each behind its label.
    void RBAdManager::AppendReport(std::int32_t amount, StringRef name)
    {
        AppendHistory(std::u16string(kRewardFirstLabel) + u"\n" + kRewardSecondLabel + IntText(amount) +
                      kRewardThirdLabel + Units(name) + u"\n");
    }

    Ref<OrvanEngine::Texture2D> RBAdManager::MakeTexture(std::int32_t width, std::int32_t height, OrvanEngine::Color colour)
    {
        // One entry per pixel: 4 by 2 gives eight, all of the same colour.
        auto pixels = Scripting::ArrayRef<OrvanEngine::Color>::New(width * height);
        for (std::int32_t i = 0; i < pixels.Length(); ++i)
            pixels[i] = colour;
        const Ref<OrvanEngine::Texture2D> texture = OrvanEngine::Texture2D::New(width, height);
        texture->SetPixels(pixels);
        texture->Apply();
        return texture;
    }

    void RBAdManager::OnGUI()
    {
        // While the history is hidden, the test menu and the dialog are not drawn either, and the
        // dialog's opener is not yet subscribed from here.
        if (!showHistory)
            return;
        EnsureClassState();
        const std::int32_t width = Screen::get_width();
        const std::int32_t height = Screen::get_height();
        const Ref<OrvanEngine::GUISkin> skin = GUI::get_skin();
        // Alignment and font size are set on styles made here, not on the skin's own box object.
        const Ref<OrvanEngine::GUIStyle> titleStyle = OrvanEngine::GUIStyle::New(skin->get_box());
        const Ref<OrvanEngine::GUIStyle> bodyStyle = OrvanEngine::GUIStyle::New(skin->get_box());
        bodyStyle->set_alignment(std::int32_t(OrvanEngine::TextAnchor::MiddleLeft));
        // The smaller side decides, so turning the screen keeps the size: 640 by 960 and 960 by
        // 640 both give 21 in integer division.
        const std::int32_t fontSize = std::min(width, height) / 30;
        titleStyle->set_fontSize(fontSize);
        bodyStyle->set_fontSize(fontSize);

        // The column takes half the screen width less 50, so a width of 960 gives 430.
        GUILayout::BeginColumn(
            Constraints({GUILayout::FixedWidth(float(width / 2 - 50)), GUILayout::FixedHeight(float(height))}));
        GUILayout::Box(OrvanEngine::GUIContent::TempText(title), titleStyle);
        // The scroll position goes in and the new one is stored back, which carries it from one
        // pass to the next.
        historyScroll = GUILayout::BeginScrollArea(historyScroll);
        // An empty history leaves out the box only; the scroll area is still begun and ended, so
        // the layout calls stay paired.
        if (get_historyText()->GetLength() > 0)
            GUILayout::Box(OrvanEngine::GUIContent::TempText(historyText), bodyStyle);
        GUILayout::EndScrollArea();
        GUILayout::EndColumn();

        testMenu->Draw();
        // OnGUI runs again and again, and the null check keeps the opener from being subscribed on
        // each pass. The event itself only sets the flag; the drawing is left to RBAdDialog::Draw.
        if (dialogOpener == nullptr)
        {
            dialogOpener = Scripting::NewClosureDelegate<RBAdAction>([] { RBAdDialog::visible = true; });
            RBCrossPromoEvents::add_OnCrossPromo(dialogOpener);
        }
        RBAdDialog::Draw();
    }

    // ---- RBAdDialog ----

    Ref<RBAdDialog> RBAdDialog::New()
    {
        return Ref<RBAdDialog>(static_cast<RBAdDialog*>(NewScriptingObject(s_ScriptingClass)));
    }

    void RBAdDialog::Draw()
    {
        if (!visible)
            return;
        // Cleared on every pass that shows the dialog, before either button is looked at.
        RBCrossPromoEvents::ClearCrossPromoLatch();
        const std::int32_t width = Screen::get_width();
        const std::int32_t height = Screen::get_height();
        const Ref<OrvanEngine::Camera> camera = OrvanEngine::Camera::get_current();
        // The camera is tested first because there may be no current one, and its aspect is read
        // only after that.
        const bool wide = OrvanEngine::Object::op_Implicit(camera) && camera->get_aspect() == 1.5f;
        // Swapping the sides gives both layouts the same shape: 640 by 960 and, as the wide case,
        // 960 by 640 both give a dialog of 320 by 213.
        const std::int32_t a = wide ? width : height;
        const std::int32_t b = wide ? height : width;
        const float w = float(a / 3);
        const float h = float(b / 3);
        // Half the dialog's size is taken off the screen's centre: width 960 and w 320 put x at
        // 320.
        const float x = float(width / 2) - w * 0.5f;
        const float y = float(height / 2) - h * 0.5f;
        GUI::Box(Rect(x, y, w, h), Text(kText));
        // In ninths of w, this button covers 1 to 4 and the other one 5 to 8, which leaves equal
        // gaps of one ninth at the left, between them and at the right.
        if (GUI::Button(Rect(x + w / 9.0f, y + h / 3.0f, w / 3.0f, h / 3.0f), Text(kDisableText)))
        {
            RBAdMediation::DisableAd(RBAdManager::get_listenerName());
            // The dialog closes at once, without waiting for an answer to DisableAd.
            visible = false;
        }
        // Closing only hides the dialog; the next cross-promotion event can show it again.
        if (GUI::Button(Rect(x + w / 3.0f + w / 4.5f, y + h / 3.0f, w / 3.0f, h / 3.0f), Text(kCloseText)))
            visible = false;
    }
}
