#pragma once
// Behaviours of the test program with an OnGUI method: what it does is the
// test's hook. GUIProbeOnTwo draws on display 1 only (target mask 2).

#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>
#include <functional>

namespace IMGUIProbes
{
    class GUIProbe : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(GUIProbe)
    public:
        void OnGUI()
        {
            if (s_Hook)
                s_Hook(*this);
        }

        std::int32_t tag;
        inline static std::function<void(GUIProbe&)> s_Hook;
    };

    class GUIProbeOnTwo final : public GUIProbe
    {
        ORVAN_SCRIPTING_CLASS(GUIProbeOnTwo)
    public:
        void OnGUI() { GUIProbe::OnGUI(); }
    };

    // Once, in an image of their own.
    void RegisterProbes();
}
