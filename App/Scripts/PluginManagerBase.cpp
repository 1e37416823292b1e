/*
 * Makes a plug-in manager when none is loaded. EnsureInstance searches for a live component of the
 * class and otherwise builds a named object, adds the component and hangs it under the root from
 * rootObject, which caches that root in s_Root. Awake applies name and persistence to the
 * manager's own object, however it was made.
 */
#include "App/Scripts/PluginManagerBase.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <string>

namespace AppScripts
{
    using OrvanEngine::GameObject;
    using OrvanEngine::Object;
    using Scripting::Ref;

    void PluginManagerBase::EnsureInstance(ScriptingClassPtr managerClass, const char* managerName)
    {
        try
        {
            const Ref<System::Type> type = OrvanEngine::TypeOfClass(managerClass);
            // A reference can outlast the engine object behind it, so liveness is tested here and
            // in rootObject instead of null alone.
            if (Object::IsAlive(Object::FindObjectOfType(type).Get()))
                return;
            const Ref<GameObject> root = rootObject();
            const Ref<GameObject> manager = GameObject::New(Scripting::NewString(managerName));
            manager->AddComponent(type);
            // Kept while still a root object: the engine keeps only roots,
            // and a child then travels with its root.
            Object::DontDestroyOnLoad(manager);
            manager->get_transform()->SetParent(root->get_transform());
        }
        catch (const ThrownScriptingException& thrown)
        {
            // A bare throw passes any other exception on unchanged.
            if (!Scripting::IsInstanceOf(thrown.GetException(), OrvanEngine::OrvanException::s_ScriptingClass))
                throw;
            const std::string name = ScriptingClassGetName(managerClass);
            OrvanEngine::Debug::LogWarning(
                Scripting::NewString("PluginManagerBase: could not make the " + name + " manager; is " + name +
                                     " a script component?"));
        }
    }

    Ref<GameObject> PluginManagerBase::rootObject()
    {
        if (Object::IsAlive(s_Root.Get()))
            return s_Root;
        Ref<GameObject> root = GameObject::Find(Scripting::NewString(kRootName));
        if (!Object::IsAlive(root.Get()))
        {
            root = GameObject::New(Scripting::NewString(kRootName));
            Object::DontDestroyOnLoad(root);
        }
        s_Root = root;
        return root;
    }

    void PluginManagerBase::Awake()
    {
        const Ref<GameObject> self = get_gameObject();
        self->set_name(Scripting::NewString(GetManagerName()));
        Object::DontDestroyOnLoad(self);
    }

    const char* PluginManagerBase::GetManagerName() const
    {
        // Asks for the object's own class, so a derived manager gets its own name without an
        // override.
        return ScriptingClassGetName(GetScriptingClass());
    }

    void PluginManagerBase::ResetStatics()
    {
        // Only the reference is dropped. A root object that still lives is found again by name on
        // the next call.
        s_Root = nullptr;
    }
}
