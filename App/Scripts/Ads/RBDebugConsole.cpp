#include "App/Scripts/Ads/RBDebugConsole.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUILayoutItems.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

namespace AdScripts
{
    using OrvanEngine::GUI;
    using OrvanEngine::GUIContent;
    using OrvanEngine::GUILayout;
    using OrvanEngine::GUIStyle;
    using OrvanEngine::Screen;
    using Scripting::Ref;
    using Scripting::StringRef;
    using Entry = RBDebugConsoleEntry;

    namespace
    {
        bool SameText(const StringRef& a, const StringRef& b)
        {
            return System::String::Equals(a.Get(), b.Get());
        }

        Ref<OrvanEngine::Application::LogCallback> CaptureHandler()
        {
            return Scripting::NewDelegate<OrvanEngine::Application::LogCallback, &RBScriptLogger::CaptureLogMessage>(
                RBScriptLogger::get_defaultLogger());
        }

        OrvanEngine::GUILayoutOptions Constraints(std::initializer_list<Ref<OrvanEngine::GUILayoutConstraint>> constraints)
        {
            auto options = OrvanEngine::GUILayoutOptions::New(std::int32_t(constraints.size()));
            std::int32_t i = 0;
            for (const auto& constraint : constraints)
                options[i++] = constraint;
            return options;
        }

        // The skin's style of the slot, found by the slot's registration
        // name.
        Ref<GUIStyle> SkinStyleNamed(const Ref<OrvanEngine::GUISkin>& skin, int slot)
        {
            return skin->GetStyle(Scripting::NewString(OrvanEngine::GUISkin::kSlotNames[slot]));
        }
    }

    // ---- Capture ----

    void RBScriptLogger::CaptureLogMessage(StringRef message, StringRef stackTrace, OrvanEngine::LogType type)
    {
        TrimCapturedLogs();
        RBDebugConsole::get_capturedLogs()->Add(Entry{type, message, stackTrace, 1});
        lastMessage = message;
        CountRepeats();
        UpdateCollapsedLogs();
        CopyRepeatCounts();
    }

    void RBScriptLogger::TrimCapturedLogs()
    {
        const Ref<RBDebugConsole::EntryList> captured = RBDebugConsole::get_capturedLogs();
        const Ref<RBDebugConsole::EntryList> collapsed = RBDebugConsole::get_collapsedLogs();
        if (captured->Count() == RBDebugConsole::kListLimit)
            captured->RemoveAt(0);
        if (collapsed->Count() == RBDebugConsole::kListLimit)
            collapsed->RemoveAt(0);
    }

    void RBScriptLogger::CountRepeats()
    {
        RBDebugConsole::EntryList& captured = *RBDebugConsole::get_capturedLogs();
        for (std::int32_t i = 0; i < captured.Count(); ++i)
        {
            std::int32_t count = 1;
            for (std::int32_t j = 0; j < captured.Count(); ++j)
            {
                if (j != i && SameText(captured[j].message, captured[i].message))
                    ++count;
            }
            captured[i].count = count;
        }
    }

    void RBScriptLogger::UpdateCollapsedLogs()
    {
        RBDebugConsole::EntryList& captured = *RBDebugConsole::get_capturedLogs();
        RBDebugConsole::EntryList& collapsed = *RBDebugConsole::get_collapsedLogs();
        const Entry newest = captured[captured.Count() - 1];
        if (newest.count != 1)
            return;
        for (std::int32_t i = 0; i < collapsed.Count(); ++i)
        {
            if (SameText(collapsed[i].message, newest.message))
                return;
        }
        collapsed.Add(Entry{newest.type, newest.message, newest.stackTrace, 1});
    }

    void RBScriptLogger::CopyRepeatCounts()
    {
        RBDebugConsole::EntryList& captured = *RBDebugConsole::get_capturedLogs();
        RBDebugConsole::EntryList& collapsed = *RBDebugConsole::get_collapsedLogs();
        for (std::int32_t i = 0; i < collapsed.Count(); ++i)
        {
            for (std::int32_t j = 0; j < captured.Count(); ++j)
            {
                if (SameText(captured[j].message, collapsed[i].message))
                {
                    collapsed[i].count = captured[j].count;
                    break;
                }
            }
        }
    }

    // ---- The console ----

    void RBDebugConsole::Construct()
    {
        toggleKey = kBackQuote;
        shakeThreshold = 5.0f;
        titleBarRect = OrvanEngine::Rect(0.0f, 0.0f, 10000.0f, float(Screen::get_width() / 20));
        windowRect = OrvanEngine::Rect(20.0f, 20.0f, float(Screen::get_width() - 40), float(Screen::get_height() - 40));
    }

    void RBDebugConsole::Configure(bool isEnabled, std::int32_t key, float threshold)
    {
        configEnabled = isEnabled;
        configToggleKey = key;
        configShakeThreshold = threshold;
        configured = true;
    }

    void RBDebugConsole::CopyConfiguration()
    {
        enabled = configEnabled;
        toggleKey = configToggleKey;
        shakeThreshold = configShakeThreshold;
    }

    void RBDebugConsole::Initialize()
    {
        if (instance != nullptr && Object::op_Implicit(instance))
        {
            Object::Destroy(get_gameObject());
            return;
        }
        instance = this;
        Object::DontDestroyOnLoad(get_gameObject());
        if (configured)
            CopyConfiguration();
        if (enabled)
        {
            OrvanEngine::Application::add_logMessageReceived(CaptureHandler());
            visible = true;
        }
        else
            OrvanEngine::Application::remove_logMessageReceived(CaptureHandler());
    }

    void RBDebugConsole::Start()
    {
        Initialize();
        icons = Scripting::ArrayRef<Ref<OrvanEngine::Texture2D>>::New(5);
        for (std::int32_t i = 0; i < 5; ++i)
        {
            icons[i] = OrvanEngine::Texture2D::New(kIconSize, kIconSize);
        }
        iconAssets = Scripting::ArrayRef<Ref<OrvanEngine::TextAsset>>::New(5);
        for (std::int32_t i = 0; i < 5; ++i)
        {
            iconAssets[i] = Scripting::As<OrvanEngine::TextAsset>(
                OrvanEngine::Resources::Load(Text(std::u16string(kIconFolder) + kIconNames[i])));
        }
        // Asset i holds icon kLoadOrder[i]; the last one set, the fourth
        // icon, stays on the material.
        static constexpr std::int32_t kLoadOrder[5] = {1, 2, 0, 4, 3};
        for (std::int32_t i = 0; i < 5; ++i)
        {
            const Ref<OrvanEngine::Texture2D> icon = icons[kLoadOrder[i]];
            icon->LoadImage(iconAssets[i]->get_bytes());
            get_gameObject()->GetComponent<OrvanEngine::Renderer>()->get_material()->set_mainTexture(icon);
        }
        iconMap = Scripting::ArrayRef<Ref<OrvanEngine::Texture2D>>::New(5);
        iconMap[std::int32_t(OrvanEngine::LogType::Log)] = icons[0];
        iconMap[std::int32_t(OrvanEngine::LogType::Assert)] = icons[0];
        iconMap[std::int32_t(OrvanEngine::LogType::Error)] = icons[1];
        iconMap[std::int32_t(OrvanEngine::LogType::Exception)] = icons[1];
        iconMap[std::int32_t(OrvanEngine::LogType::Warning)] = icons[2];
    }

    void RBDebugConsole::Update()
    {
        if (configured)
            CopyConfiguration();
        if (!enabled)
        {
            visible = false;
            get_capturedLogs()->Clear();
            get_collapsedLogs()->Clear();
            return;
        }
        const OrvanEngine::Vector3 a = OrvanEngine::Input::get_acceleration();
        if (OrvanEngine::Input::GetKeyDown(OrvanEngine::KeyCode(toggleKey)) || a.x * a.x + a.y * a.y + a.z * a.z > shakeThreshold)
            visible = !visible;
    }

    void RBDebugConsole::OnGUI()
    {
        if (!visible)
            return;
        const std::int32_t width = Screen::get_width();
        const std::int32_t height = Screen::get_height();
        if (width < height)
            windowRect.height = float((halfSize ? height / 2 : height) - 40);
        else
            windowRect.width = float((halfSize ? width / 2 : width) - 40);
        const Ref<RBDebugConsole> self(this);
        windowRect = GUILayout::Window(kWindowId, windowRect,
                                       Scripting::NewDelegate<GUI::WindowFunction, &RBDebugConsole::DrawWindow>(self),
                                       Text(kWindowTitle));
    }

    void RBDebugConsole::EnsureContents()
    {
        if (clearContent != nullptr)
            return;
        clearContent = GUIContent::New(Text(kClearText), Text(kClearTooltip));
        stackTraceContent = GUIContent::New(Text(kStackTraceText), Text(kStackTraceTooltip));
        collapseContent = GUIContent::New(Text(kCollapseText), Text(kCollapseTooltip));
    }

    void RBDebugConsole::DrawRow(const Entry& entry, float iconSize)
    {
        const Ref<OrvanEngine::GUISkin> skin = GUI::get_skin();
        GUILayout::BeginRow();
        SkinStyleNamed(skin, 3)->set_fontSize(Screen::get_width() / 25);
        if (iconMap == nullptr)
            ThrowScriptingNullReference();
        GUILayout::Box(GUIContent::TempImage(iconMap[std::int32_t(entry.type)]), skin->get_box(),
                       Constraints({GUILayout::StretchWidth(false), GUILayout::MaxHeight(iconSize),
                                    GUILayout::MaxWidth(iconSize)}));
        GUILayout::Label(showStackTraces ? entry.stackTrace : entry.message);
        if (collapsed)
        {
            GUILayout::Box(GUIContent::TempText(Text(IntText(entry.count))), skin->get_box(),
                           Constraints({GUILayout::StretchWidth(false), GUILayout::MinHeight(iconSize),
                                        GUILayout::MinWidth(iconSize)}));
        }
        GUILayout::EndRow();
    }

    void RBDebugConsole::DrawWindow(std::int32_t)
    {
        EnsureContents();
        const Ref<OrvanEngine::GUISkin> skin = GUI::get_skin();
        const Ref<GUIStyle> box = SkinStyleNamed(skin, 0);
        box->set_fontSize(Screen::get_width() / 30);
        box->set_fixedWidth(0.0f);
        box->set_fixedHeight(0.0f);

        scrollPosition = GUILayout::BeginScrollArea(scrollPosition);
        const float iconSize = windowRect.width / 20.0f;
        if (collapsed)
        {
            EntryList& list = *get_collapsedLogs();
            for (std::int32_t i = 0; i < list.Count(); ++i)
            {
                if (i > 0 && SameText(list[i].message, list[i - 1].message))
                    continue;
                DrawRow(list[i], iconSize);
            }
        }
        else
        {
            EntryList& list = *get_capturedLogs();
            for (std::int32_t i = 0; i < list.Count(); ++i)
                DrawRow(list[i], iconSize);
        }
        GUILayout::EndScrollArea();
        GUI::set_contentColor(OrvanEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));

        GUILayout::BeginRow();
        const float w = windowRect.width;
        const float u = w / 15.0f;
        box->set_fontSize(std::int32_t(w / 20.0f));
        const Ref<GUIStyle> small = GUIStyle::New(skin->get_button());
        const Ref<GUIStyle> large = GUIStyle::New(skin->get_button());
        const Ref<GUIStyle> clear = GUIStyle::New(skin->get_button());
        small->set_fontSize(std::int32_t(w / 30.0f));
        large->set_fontSize(std::int32_t(w / 20.0f));
        clear->set_fontSize(std::int32_t(w / 20.0f));
        halfSize = !GUILayout::Toggle(!halfSize, Text(halfSize ? kFullSizeText : kHalfSizeText), small,
                                      Constraints({GUILayout::StretchWidth(false), GUILayout::MinHeight(u),
                                                   GUILayout::MinWidth(u), GUILayout::MaxHeight(u),
                                                   GUILayout::MaxWidth(u)}));
        const Ref<GUIContent> collapse(static_cast<GUIContent*>(NewScriptingObject(GUIContent::s_ScriptingClass)));
        collapse->Construct(Text(u" " + Units(collapseContent->get_text())), collapsed ? icons[3] : icons[4],
                            collapseContent->get_tooltip());
        collapsed = GUILayout::Toggle(bool(collapsed), collapse, large,
                                      Constraints({GUILayout::StretchWidth(false), GUILayout::MinHeight(u),
                                                   GUILayout::MinWidth(u), GUILayout::MaxHeight(u)}));
        showStackTraces = GUILayout::Toggle(bool(showStackTraces), stackTraceContent, large,
                                            Constraints({GUILayout::StretchWidth(false), GUILayout::MinHeight(u),
                                                         GUILayout::MaxHeight(u)}));
        if (GUILayout::Button(clearContent, clear,
                              Constraints({GUILayout::StretchWidth(true), GUILayout::MinHeight(u), GUILayout::MaxHeight(u)})))
        {
            get_capturedLogs()->Clear();
            get_collapsedLogs()->Clear();
        }
        GUILayout::EndRow();
        GUI::DragWindow(titleBarRect);
    }

    Ref<RBDebugConsole::EntryList> RBDebugConsole::get_capturedLogs()
    {
        if (capturedLogs == nullptr)
            capturedLogs = Scripting::NewList<Entry>();
        return capturedLogs;
    }

    Ref<RBDebugConsole::EntryList> RBDebugConsole::get_collapsedLogs()
    {
        if (collapsedLogs == nullptr)
            collapsedLogs = Scripting::NewList<Entry>();
        return collapsedLogs;
    }

    void RBDebugConsole::ResetStatics()
    {
        if (RBScriptLogger::defaultLogger != nullptr)
            OrvanEngine::Application::remove_logMessageReceived(CaptureHandler());
        instance = nullptr;
        configEnabled = false;
        configToggleKey = 0;
        configShakeThreshold = 0.0f;
        configured = false;
        capturedLogs = nullptr;
        collapsedLogs = nullptr;
        icons = nullptr;
        iconMap = nullptr;
        clearContent = nullptr;
        stackTraceContent = nullptr;
        collapseContent = nullptr;
    }
}
