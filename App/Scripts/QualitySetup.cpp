#include "App/Scripts/QualitySetup.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <algorithm>
#include <vector>

namespace AppScripts
{
    using AdScripts::Text;
    using AdScripts::Units;
    using Scripting::Ref;

    Ref<QualityStep> QualityStep::New(std::int32_t threshold, std::int32_t qualityLevel, std::int32_t textureLimit)
    {
        Ref<QualityStep> step(static_cast<QualityStep*>(NewScriptingObject(s_ScriptingClass)));
        step->threshold = threshold;
        step->qualityLevel = qualityLevel;
        step->textureLimit = textureLimit;
        return step;
    }

    void QualitySetup::Construct()
    {
        steps = Scripting::NewList<Ref<QualityStep>>();
        report = Text(u"");
    }

    void QualitySetup::Awake()
    {
        if (keepTextureLimitGiven)
            keepTextureLimit = handedKeepTextureLimit;
        if (created)
        {
            Object::Destroy(get_gameObject());
            return;
        }
        Object::DontDestroyOnLoad(get_gameObject());
        created = true;
        if (Object::FindObjectsOfType<AdScripts::RBAdManager>().Length() == 0)
            OrvanEngine::GameObject::New(Scripting::NewString(kManagerObjectName))->AddComponent<AdScripts::RBAdManager>();
        AdScripts::RBAdConfigLoader::WhenReady(
            Scripting::NewDelegate<AdScripts::RBAdConfigLoader::ReadyHandler, &QualitySetup::LoadSteps>(
                Ref<QualitySetup>(this)));
    }

    void QualitySetup::LoadSteps()
    {
        const Ref<AdScripts::RBAdOptionsSnapshot> options = AdScripts::RBAdConfigLoader::GetOptionsSnapshot();
        if (options != nullptr && options->steps != nullptr)
        {
            for (std::int32_t i = 0; i < options->steps.Length(); ++i)
            {
                const AdScripts::RBAdStep& step = options->steps[i];
                steps->Add(QualityStep::New(step.first, step.second, step.third));
            }
        }
        std::vector<Ref<QualityStep>> sorted;
        for (std::int32_t i = 0; i < steps->Count(); ++i)
            sorted.push_back((*steps)[i]);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Ref<QualityStep>& a, const Ref<QualityStep>& b) { return a->threshold < b->threshold; });
        steps->Clear();
        for (const Ref<QualityStep>& step : sorted)
            steps->Add(step);
        Choose();
    }

    void QualitySetup::Choose()
    {
        const std::int32_t memory = OrvanEngine::SystemInfo::get_systemMemorySize();
        std::int32_t i = 0;
        while (i < steps->Count() && (*steps)[i]->threshold <= memory)
            ++i;
        report = Text(kMemoryLabel + AdScripts::IntText(memory) + kStepLabel + AdScripts::IntText(i));
        if (steps->Count() == 0)
            return;
        i = std::max(std::min(i, steps->Count() - 1), 0);
        const Ref<QualityStep> step = (*steps)[i];
        OrvanEngine::QualitySettings::SetQualityLevel(step->qualityLevel, true);
        if (!keepTextureLimit)
            OrvanEngine::QualitySettings::set_masterTextureLimit(step->textureLimit);
    }

    void QualitySetup::OnGUI()
    {
        if (!OrvanEngine::Debug::get_isDebugBuild())
            return;
        OrvanEngine::GUI::Label(OrvanEngine::Rect(0.0f, 0.0f, 500.0f, 300.0f), report,
                                OrvanEngine::GUI::get_skin()->get_label());
    }

    void QualitySetup::ResetStatics()
    {
        created = false;
        keepTextureLimitGiven = false;
        handedKeepTextureLimit = false;
    }

    void KeepAwake::Start()
    {
        OrvanEngine::Application::set_runInBackground(true);
        OrvanEngine::Screen::set_sleepTimeout(-1);
    }
}
