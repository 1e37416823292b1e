#pragma once
// Two start-up components. QualitySetup, one persistent instance, picks the
// engine's quality level and texture limit from the device's memory, by the
// table of steps that comes with the ad client's configuration: the first
// step whose threshold lies above the memory, else the last. An empty table
// changes nothing. The bootstrap may hand over whether the texture limit is
// kept (its fourth settings block). KeepAwake keeps the app running in the
// background and the screen awake. Main thread only.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace AppScripts
{
    class QualityStep final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(QualityStep)
    public:
        static Scripting::Ref<QualityStep> New(std::int32_t threshold, std::int32_t qualityLevel, std::int32_t textureLimit);

        // MB: the step is for devices with less memory.
        std::int32_t threshold;
        std::int32_t qualityLevel;
        std::int32_t textureLimit;
    };

    class QualitySetup final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(QualitySetup)
    public:
        static constexpr char16_t kMemoryLabel[] = u"Memory (MB): ";
        static constexpr char16_t kStepLabel[] = u", step ";
        static constexpr char kManagerObjectName[] = "RBAdManager";

        void Construct();
        // Engine messages.
        void Awake();
        void OnGUI();

        // The ad client's table, sorted, then Choose.
        void LoadSteps();
        void Choose();
        static void ResetStatics();

        Scripting::Bool keepTextureLimit;
        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<QualityStep>>> steps;
        Scripting::StringRef report;

        inline static Scripting::Bool created;
        inline static Scripting::Bool keepTextureLimitGiven;
        inline static Scripting::Bool handedKeepTextureLimit;
    };

    class KeepAwake final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(KeepAwake)
    public:
        void Start();
    };
}
