#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <string>

namespace OrvanEngine::EventSystems
{
    void RaiseInvalidEventData(const System::Object* data, ScriptingClassPtr expected)
    {
        const char* given =
            data != nullptr ? ScriptingClassGetName(GetScriptingObjectClass(const_cast<System::Object*>(data))) : "null";
        RaiseArgumentException("Invalid type: %s passed to event expecting %s", given, ScriptingClassGetName(expected));
    }

    void RaiseNullEventList()
    {
        ScriptingExceptionPtr exception =
            NewScriptingException(System::ArgumentException::s_ScriptingClass, "The list of handlers to fill is null.");
        static_cast<System::ArgumentException*>(exception)->m_ParamName = Scripting::NewString("results");
        ThrowScriptingException(exception);
    }

    void LogHandlerCastFailure(const System::Object* handler, ScriptingClassPtr expected)
    {
        const std::string message = std::string("Type ") + ScriptingClassGetName(expected) +
                                    " expected " +
                                    ScriptingClassGetName(GetScriptingObjectClass(const_cast<System::Object*>(handler))) +
                                    " received.";
        const ScriptingExceptionPtr exception = NewScriptingException(System::Exception::s_ScriptingClass, message.c_str());
        Debug::LogException(Scripting::Ref<System::Exception>(static_cast<System::Exception*>(exception)));
    }

    void LogHandlerException(ScriptingExceptionPtr exception)
    {
        Debug::LogException(Scripting::Ref<System::Exception>(static_cast<System::Exception*>(exception)));
    }

    ScriptingMethodPtr FindHandlerMethod(ScriptingClassPtr klass, ScriptingMethodPtr declared)
    {
        if (declared == nullptr)
            return nullptr;
        for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
        {
            for (ScriptingMethodPtr candidate : current->m_Methods)
            {
                if (candidate == declared || candidate->m_Name != declared->m_Name ||
                    candidate->m_ParameterClasses.size() != 1 || ScriptingMethodIsInstance(candidate) == false)
                    continue;
                if (candidate->m_ParameterClasses[0] != nullptr &&
                    candidate->m_ParameterClasses[0]() == declared->m_ParameterClasses[0]())
                    return candidate;
            }
        }
        return nullptr;
    }

    void ExecuteEvents::GetEventChain(Scripting::Ref<GameObject> root, Scripting::Ref<TransformList> eventChain)
    {
        eventChain->Clear();
        if (!OrvanEngine::Object::IsAlive(root.Get()))
            return;
        for (Scripting::Ref<Transform> t = root->get_transform(); OrvanEngine::Object::IsAlive(t.Get()); t = t->get_parent())
            eventChain->Add(t);
    }

    namespace
    {
        void ClearHandlerList(Scripting::Ref<ExecuteEvents::HandlerList> list) { list->Clear(); }
    }

    Scripting::Ref<UI::ObjectPool<Scripting::Ref<ExecuteEvents::HandlerList>>> ExecuteEvents::HandlerListPool()
    {
        if (s_HandlerListPool == nullptr)
            s_HandlerListPool = UI::ObjectPool<Scripting::Ref<HandlerList>>::New(
                nullptr, Scripting::NewStaticDelegate<OrvanAction<Scripting::Ref<HandlerList>>, &ClearHandlerList>());
        return s_HandlerListPool;
    }

    Scripting::Ref<ExecuteEvents::TransformList> ExecuteEvents::InternalTransformList()
    {
        if (s_InternalTransformList == nullptr)
            s_InternalTransformList = Scripting::NewList<Scripting::Ref<Transform>>(30);
        return s_InternalTransformList;
    }

    void ExecuteEvents::ResetStatics()
    {
        s_HandlerListPool = nullptr;
        s_InternalTransformList = nullptr;
        s_HierarchyDepth = 0;
    }
}
