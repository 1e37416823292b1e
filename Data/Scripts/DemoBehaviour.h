#pragma once
// The demo behaviour ("OrvanDemo.dll", class OrvanDemo.DemoBehaviour): it
// logs its Awake with its greeting, its Start and every Update, and its
// Start is a coroutine that waits its wait in game time, logs again, then
// reads a file shipped with the player as a download and logs its text. The
// greeting and the wait are stored with the behaviour in the scene.
//
// The collision logger (OrvanDemo.CollisionLogger) logs the collisions its
// game object's body enters and leaves, naming the other game object and
// the contact count.

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Physics/CollisionRecords.h"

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

        // Stored: the text Awake logs and the seconds Start waits.
        Scripting::Ref<System::String> m_Greeting;
        float m_WaitSeconds;
        // Updates so far; kept by the script, never stored.
        std::int32_t m_Updates;
    };

    class CollisionLogger : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(CollisionLogger)
    public:
        void OnCollisionEnter(Scripting::Ref<OrvanEngine::Collision> collision);
        void OnCollisionExit(Scripting::Ref<OrvanEngine::Collision> collision);
    };
}
