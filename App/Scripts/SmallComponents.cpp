/*
 * Gives small one-purpose components their behaviour, each a line or two of work on a neighbouring
 * toolkit object. Where a step has to come later, Start schedules a method by its name through
 * Invoke, so the operation names below must match the methods they stand for. The bar components
 * write to their progress bar at start, a moment later or both, while the probe loads, reads and
 * reports in a single pass.
 */
#include "App/Scripts/SmallComponents.h"

#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/SceneManagement.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <string>

namespace AppScripts
{
    using OrvanEngine::Debug;
    using Scripting::Ref;

    namespace
    {
        // The classes' fixed texts.
        constexpr char kResetOperation[] = "ResetBar";
        // Start schedules Restore, the variant that does not log.
        constexpr char kRestoreOperation[] = "Restore";
        constexpr char kRestoredTo[] = "ProgressNudge: restored to ";
        constexpr char kProbeAsset[] = "ProbeTexture";
        constexpr char kProbeKey[] = "ProbeText";
        constexpr char kProbeStoredText[] = "stored";
        constexpr char kProbeReport[] = "AssetPreferenceProbe: stored text ";
    }

    void ClickRelay::Construct()
    {
        onClick = Scripting::NewList<Ref<EventDelegate>>();
    }

    void ClickRelay::OnClick()
    {
        if (EventDelegate::IsValid(onClick))
            EventDelegate::Execute(onClick);
    }

    void DelayedProgressReset::Start()
    {
        Invoke(Scripting::NewString(kResetOperation), kDelaySeconds);
    }

    void DelayedProgressReset::ResetBar()
    {
        GetComponent<UIProgressBar>()->set_value(0.0f);
    }

    void ProgressNudge::Start()
    {
        // With the constructed value 0.5 the bar is given 0.6 here and 0.5 again 0.1 seconds
        // later.
        bar->set_value(value + kNudge);
        Invoke(Scripting::NewString(kRestoreOperation), kDelaySeconds);
    }

    void ProgressNudge::Restore()
    {
        bar->set_value(value);
    }

    void ProgressNudge::RestoreAndLog()
    {
        bar->set_value(value);
        Debug::Log(Scripting::NewString(kRestoredTo + std::to_string(value)));
    }

    void AssetPreferenceProbe::Start()
    {
        const Ref<OrvanEngine::Object> asset = OrvanEngine::Resources::Load(Scripting::NewString(kProbeAsset));
        // An asset that is missing or of another type comes out of As as null, and the widget is
        // then handed null.
        GetComponent<UIWidget>()->set_mainTexture(Scripting::As<OrvanEngine::Texture>(asset));
        const Ref<System::String> stored = OrvanEngine::PlayerPrefs::GetString(Scripting::NewString(kProbeKey));
        Debug::Log(Scripting::NewString(kProbeReport + Scripting::ToUTF8(stored)));
    }

    // Writes the key that Start reads, so the text turns up in the report of a later Start.
    void AssetPreferenceProbe::Store()
    {
        OrvanEngine::PlayerPrefs::SetString(Scripting::NewString(kProbeKey), Scripting::NewString(kProbeStoredText));
    }
}
