#pragma once
// The base of the app's plug-in managers ("Assembly-CSharp.dll"): script
// components that native plug-ins reach by send-message, so each lives on a
// game object named after its manager, made on demand under one shared root
// object, and kept across scene loads. A manager placed in a scene by hand
// takes its name when it wakes. Main thread.

#include "Scripts/EngineApi/Core/EngineObjects.h"

namespace AppScripts
{
    class PluginManagerBase : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(PluginManagerBase)
    public:
        // The shared root object's name.
        static constexpr char kRootName[] = "PluginManagers";

        // Makes a manager of class T (with T::kManagerName) unless one is
        // loaded already.
        template <class T>
        static void ensureInstance()
        {
            EnsureInstance(T::s_ScriptingClass, T::kManagerName);
        }
        // The engine's own failures (OrvanException) are logged as a warning
        // and leave no manager; other exceptions pass on.
        static void EnsureInstance(ScriptingClassPtr managerClass, const char* managerName);
        // The remembered root while it lives; else the object of the root's
        // name, or a new one kept across scene loads.
        static Scripting::Ref<OrvanEngine::GameObject> rootObject();

        // Renames the object to the manager name and keeps it across loads.
        void Awake();
        // The class's name unless a manager says otherwise.
        virtual const char* GetManagerName() const;

        inline static Scripting::Ref<OrvanEngine::GameObject> s_Root;
        static void ResetStatics();
    };
}
