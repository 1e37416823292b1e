#pragma once
// The root domain's unhandled-exception event: handlers added by script code
// are called, on the thread where it escaped, with a managed exception that
// no script code caught on a thread the runtime runs itself (the finalizer
// thread). Handlers run in the order added; one that throws does not keep
// the others from running.

#include "Platform/ManagedRuntime/ManagedDelegate.h"

namespace System
{
    class EventArgs : public Object
    {
        ORVAN_SCRIPTING_CLASS(EventArgs)
    };

    class UnhandledExceptionEventArgs final : public EventArgs
    {
        ORVAN_SCRIPTING_CLASS(UnhandledExceptionEventArgs)
    public:
        Scripting::Ref<Object> get_ExceptionObject() const { return m_Exception; }
        bool get_IsTerminating() const { return m_IsTerminating; }

        Scripting::Ref<Object> m_Exception;
        Scripting::Bool m_IsTerminating;
    };

    class UnhandledExceptionEventHandler final
        : public Scripting::Delegate<void(Scripting::Ref<Object>, Scripting::Ref<UnhandledExceptionEventArgs>)>
    {
        ORVAN_SCRIPTING_CLASS(UnhandledExceptionEventHandler)
    };

    class AppDomain final : public Object
    {
        ORVAN_SCRIPTING_CLASS(AppDomain)
    public:
        // The one domain's event; the domain object itself is not needed
        // to reach it.
        static void add_UnhandledException(Scripting::Ref<UnhandledExceptionEventHandler> handler);
        static void remove_UnhandledException(Scripting::Ref<UnhandledExceptionEventHandler> handler);
    };
}

// Calls the event's handlers with the exception; false when there are none.
bool RaiseScriptingUnhandledException(ScriptingExceptionPtr exception, bool terminating);
// Forgets every handler (the runtime's clean-up, and tests).
void ClearScriptingUnhandledExceptionHandlers();
