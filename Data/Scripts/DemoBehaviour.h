#pragma once
// The demo behaviour ("OrvanDemo.dll", class OrvanDemo.DemoBehaviour): it
// logs its Awake, its Start and every Update, and its Start is a coroutine
// that waits half a second of game time and logs again.

#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

namespace OrvanDemo
{
    class DemoBehaviour : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(DemoBehaviour)
    public:
        void Awake();
        Scripting::Ref<System::Object> Start();
        void Update();

        // Updates so far; kept by the script, never stored.
        std::int32_t m_Updates;
    };
}
