// The untyped half of the engine events: stored listeners, the call list,
// the event base with its method lookup by name, and the classes' registration.

#include "Scripts/EngineApi/Events/Events.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Scripts/EngineApi/Math/FormatHelper.h"

#include <string>

namespace OrvanEngine
{
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    [[noreturn]] void ThrowArgument(const char* message)
    {
        ThrowScriptingException(NewScriptingException(System::ArgumentException::s_ScriptingClass, message));
    }

    // The parameter's name goes into the exception's own field rather than the message. The cast
    // holds because ArgumentNullException derives from ArgumentException.
    [[noreturn]] void ThrowArgumentNull(const char* parameter)
    {
        ScriptingExceptionPtr exception =
            NewScriptingException(System::ArgumentNullException::s_ScriptingClass, "Value cannot be null.");
        static_cast<System::ArgumentException*>(exception)->m_ParamName = Scripting::NewString(parameter);
        ThrowScriptingException(exception);
    }

    ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
    {
        return ScriptingClassFromType(ScriptingMethodGetParameterType(method, index));
    }

    // Compares against the listed core classes by identity, so strings and enum classes do not
    // count as primitive. GetValidMethodInfo uses this to refuse a match that would need boxing.
    bool IsPrimitive(ScriptingClassPtr klass)
    {
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        for (ScriptingClassPtr primitive :
             {corlib.m_Boolean, corlib.m_Char, corlib.m_SByte, corlib.m_Byte, corlib.m_Int16, corlib.m_UInt16,
              corlib.m_Int32, corlib.m_UInt32, corlib.m_Int64, corlib.m_UInt64, corlib.m_IntPtr, corlib.m_UIntPtr,
              corlib.m_Single, corlib.m_Double})
        {
            if (klass == primitive)
                return true;
        }
        return false;
    }

    // The default binder's test: the same class, or for references a class
    // the parameter accepts (an interface, a base, System.Object).
    bool ParameterAccepts(ScriptingClassPtr parameter, ScriptingClassPtr given)
    {
        if (parameter == given)
            return true;
        // A value type parameter takes its own class and nothing else: a Single parameter does not
        // accept an Int32, since no widening is done here.
        if (ScriptingClassIsValueType(parameter))
            return false;
        return ScriptingClassIsSubclassOf(given, parameter);
    }

    bool ParametersTake(ScriptingMethodPtr method, const std::vector<ScriptingClassPtr>& types)
    {
        // The counts must agree before the loop, which uses the index of each given type to read
        // the method's parameter at the same place.
        if (ScriptingMethodGetParamCount(method) != int(types.size()))
            return false;
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            if (!ParameterAccepts(ParameterClass(method, int(i)), types[i]))
                return false;
        }
        return true;
    }
}

// ---- Delegates from methods ----

Ref<System::MulticastDelegate> NetFxCoreExtensions::CreateDelegate(const MethodInfo& method, ScriptingClassPtr delegateClass,
                                                                  Ref<System::Object> target)
{
    // The expected parameters are read from the delegate class's own Invoke method. If the class
    // has none, the list stays empty and only a method without parameters passes the check in the
    // other overload.
    std::vector<ScriptingClassPtr> parameters;
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(delegateClass, methods);
    for (ScriptingMethodPtr invoke : methods)
    {
        if (std::string_view(ScriptingMethodGetName(invoke)) != "Invoke")
            continue;
        for (int i = 0; i < ScriptingMethodGetParamCount(invoke); ++i)
            parameters.push_back(ParameterClass(invoke, i));
        break;
    }
    return CreateDelegate(method, delegateClass, target, parameters);
}

Ref<System::MulticastDelegate> NetFxCoreExtensions::CreateDelegate(const MethodInfo& method, ScriptingClassPtr delegateClass,
                                                                  Ref<System::Object> target,
                                                                  const std::vector<ScriptingClassPtr>& parameterClasses)
{
    ScriptingMethodPtr record = method.m_Record;
    // The check is on the record alone, so a MethodInfo that carries just an entry address is
    // refused here too.
    if (record == nullptr)
        ThrowArgumentNull("method");
    // Only a method that takes exactly what the callback passes and returns
    // nothing can stand behind it.
    bool fits = ScriptingMethodGetReturnType(record) == nullptr ||
                ScriptingClassFromType(ScriptingMethodGetReturnType(record)) == GetScriptingCorlibClasses().m_Void;
    fits = fits && ParametersTake(record, parameterClasses);
    // An instance method needs an object to run on; a static one passes with or without a target.
    fits = fits && (ScriptingMethodIsInstance(record) ? !target.IsNull() : true);
    if (!fits)
        ThrowArgument("method arguments are incompatible");
    // For a static method the given target is dropped, so the delegate does not hold on to an
    // object it would not use.
    return Ref<System::MulticastDelegate>(
        NewScriptingDelegate(delegateClass, ScriptingMethodIsInstance(record) ? target.Get() : nullptr, nullptr, record));
}

// Describes the last handler of a combined delegate. The entry address is filled in only when the
// handler has no method record, so a reader should look at the record first. A null callback
// raises in LastHandler.
MethodInfo NetFxCoreExtensions::GetMethodInfo(const System::Delegate* callback)
{
    const System::Delegate* last = Events::BaseInvokableCall::LastHandler(callback);
    MethodInfo info;
    info.m_Record = reinterpret_cast<ScriptingMethodPtr>(last->m_Method.m_Value);
    if (info.m_Record == nullptr)
        info.m_Entry = last->m_Function.m_Value;
    return info;
}
} // namespace OrvanEngine

namespace OrvanEngine::Events
{
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    bool IsNullOrEmpty(const StringRef& text)
    {
        return text.IsNull() || text->GetLength() == 0;
    }

    ScriptingClassPtr EngineObjectClass()
    {
        return OrvanEngine::Object::s_ScriptingClass;
    }

    // The argument class a stored type name names: its qualified form, the
    // name as stored, else the engine object.
    ScriptingClassPtr ResolveArgumentType(const StringRef& typeName)
    {
        // A listener stored without an argument type is treated as taking any engine object.
        if (IsNullOrEmpty(typeName))
            return EngineObjectClass();
        const std::string name = Scripting::ToUTF8(typeName);
        // The order matters for names without an assembly: "System.String" is first sought in the
        // engine's assembly, and if that fails the plain lookup reaches the core library. A name
        // that carries its assembly is the same text in both tries.
        if (ScriptingClassPtr qualified = GetTypeQuiet(QualifyTypeName(name)))
            return qualified;
        if (ScriptingClassPtr plain = GetTypeQuiet(name))
            return plain;
        return EngineObjectClass();
    }
}

// ---- ArgumentCache ----

Ref<ArgumentCache> ArgumentCache::New()
{
    return Ref<ArgumentCache>(static_cast<ArgumentCache*>(NewScriptingObject(s_ScriptingClass)));
}

void ArgumentCache::TidyAssemblyTypeName()
{
    if (IsNullOrEmpty(m_ObjectArgumentAssemblyTypeName))
        return;
    const std::string name = Scripting::ToUTF8(m_ObjectArgumentAssemblyTypeName);
    const std::string tidy = Events::TidyAssemblyTypeName(name);
    // Tidying only cuts from the end, so an equal length means equal text, and the stored string
    // is kept without allocating another.
    if (tidy.size() != name.size())
        m_ObjectArgumentAssemblyTypeName = Scripting::NewString(tidy);
}

// ---- Calls ----

void BaseInvokableCall::Construct(Ref<System::Object> target, const MethodInfo& method)
{
    // Both checks raise System.ArgumentNullException, the target's first; a null method is
    // reported under the parameter name "function".
    if (target.IsNull())
        ThrowArgumentNull("target");
    if (method.IsNull())
        ThrowArgumentNull("function");
}

// A combined delegate keeps its handlers in the invocation list, while a single one has no list
// and is its own last handler. The pointer returned is borrowed: the callback or its list keeps
// the handler alive, not the caller.
const System::Delegate* BaseInvokableCall::LastHandler(const System::Delegate* callback)
{
    if (callback == nullptr)
        ThrowScriptingNullReference();
    auto* multicast = static_cast<const System::MulticastDelegate*>(callback);
    // The index below is Length() - 1, so a list that is present must hold at least one handler.
    if (multicast->m_InvocationList.IsNull())
        return callback;
    return multicast->m_InvocationList[multicast->m_InvocationList.Length() - 1].Get();
}

// Looks at the last handler's target only. A handler without a target, such as a static method,
// gives false.
bool BaseInvokableCall::TargetIsEngineObject(const System::Delegate* callback)
{
    const System::Object* target = LastHandler(callback)->m_Target.Get();
    return target != nullptr && ScriptingClassHasParent(target->GetScriptingClass(), EngineObjectClass());
}

bool BaseInvokableCall::AllowInvokeOnTarget(const System::Delegate* callback)
{
    // The alive test applies to engine objects alone, and the cast below relies on this check
    // having passed. A plain object or a missing target is let through.
    if (!TargetIsEngineObject(callback))
        return true;
    return OrvanEngine::Object::IsAlive(static_cast<OrvanEngine::Object*>(LastHandler(callback)->m_Target.Get()));
}

// The argument must not be null, since its class is read at once; a caller that lets null through
// has to test for it first.
void BaseInvokableCall::ThrowOnInvalidArg(const System::Object* argument, ScriptingClassPtr expected)
{
    ScriptingClassPtr actual = argument->GetScriptingClass();
    if (ScriptingClassIsSubclassOf(actual, expected))
        return;
    // The two types enter the format as their full names, as a type object
    // writes itself.
    auto fullName = [](ScriptingClassPtr klass) {
        // The type name comes as a buffer that must be released here, so the managed string is
        // made from it before the free. A null name is written as empty text.
        char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
        Ref<System::Object> text(Scripting::NewString(name != nullptr ? name : ""));
        ScriptingFree(name);
        return text;
    };
    // Two slots, one for each placeholder in the format: {0} is the class that was passed and {1}
    // the class that was expected.
    auto arguments = Scripting::ArrayRef<Ref<System::Object>>::New(2);
    arguments[0] = fullName(actual);
    arguments[1] = fullName(expected);
    const std::string message =
        FormatHelper::FormatUTF8("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}", arguments);
    ThrowArgument(message.c_str());
}

// True for the call without arguments and for the cached calls of the four stored argument kinds;
// strings and objects share the System.Object form. The test is for the exact class, so a class
// derived from one of these gives false. A null call counts as keeping none.
bool BaseInvokableCall::KeepsNoArgument(const BaseInvokableCall* call)
{
    if (call == nullptr)
        return true;
    return Detail::IsExactly<InvokableCall<>>(call) || Detail::IsExactly<CachedInvokableCall<std::int32_t>>(call) ||
           Detail::IsExactly<CachedInvokableCall<float>>(call) || Detail::IsExactly<CachedInvokableCall<bool>>(call) ||
           Detail::IsExactly<CachedInvokableCall<Ref<System::Object>>>(call);
}

void BaseInvokableCall::ThrowArgumentCount()
{
    ThrowArgument("Passed arguments array is of the wrong length.");
}

// ---- InvokableCallList ----

Ref<InvokableCallList> InvokableCallList::New()
{
    // The other methods use the three lists without a null check, so they must all exist before
    // the object is handed out.
    Ref<InvokableCallList> list(static_cast<InvokableCallList*>(NewScriptingObject(s_ScriptingClass)));
    list->m_PersistentCalls = Scripting::NewList<Ref<BaseInvokableCall>>();
    list->m_RuntimeCalls = Scripting::NewList<Ref<BaseInvokableCall>>();
    list->m_ExecutingCalls = Scripting::NewList<Ref<BaseInvokableCall>>();
    list->m_NeedsUpdate = true;
    return list;
}

// Stored listeners go to a list of their own, so they can be dropped and resolved again without
// touching the listeners added from code. Setting the flag makes the next UpdateExecutingCalls
// pick the call up.
void InvokableCallList::AddPersistentInvokableCall(Ref<BaseInvokableCall> call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void InvokableCallList::AddListener(Ref<BaseInvokableCall> call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

// Works in two passes: first it collects the runtime calls that answer to this target and method,
// then it takes them out of the list. Persistent calls are not searched, so a stored listener
// cannot be removed this way.
void InvokableCallList::RemoveListener(Ref<System::Object> target, const MethodInfo& method)
{
    Ref<CallList> toRemove = Scripting::NewList<Ref<BaseInvokableCall>>();
    for (std::int32_t i = 0; i < m_RuntimeCalls->Count(); ++i)
    {
        if ((*m_RuntimeCalls)[i]->Find(target, method))
            toRemove->Add((*m_RuntimeCalls)[i]);
    }
    // Removal by the list's own equality: reference identity.
    for (std::int32_t i = 0; i < m_RuntimeCalls->Count();)
    {
        bool removed = false;
        for (std::int32_t j = 0; j < toRemove->Count() && !removed; ++j)
            removed = (*toRemove)[j] == (*m_RuntimeCalls)[i];
        if (removed)
            m_RuntimeCalls->RemoveAt(i);
        else
            ++i;
    }
    // Set even when nothing matched; the cost is one rebuild of the executing list.
    m_NeedsUpdate = true;
}

// Drops the listeners added from code and leaves the persistent ones in place.
void InvokableCallList::Clear()
{
    m_RuntimeCalls->Clear();
    m_NeedsUpdate = true;
}

void InvokableCallList::ClearPersistent()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

// Every call is given the same argument array. The lambda refers to it by reference, so it must
// not be kept beyond this call.
void InvokableCallList::Invoke(ArgumentArray arguments)
{
    InvokeEach([&](const Ref<BaseInvokableCall>& call) { call->Invoke(arguments); });
}

// Builds the order of execution: persistent calls first, then runtime ones, each in the order they
// were added. With P1 and P2 stored and R1 added, the list is P1, P2, R1. It is a copy, so a later
// change to either source list shows up only after the flag is set and this runs again.
void InvokableCallList::UpdateExecutingCalls()
{
    if (m_NeedsUpdate)
    {
        m_ExecutingCalls->Clear();
        for (std::int32_t i = 0; i < m_PersistentCalls->Count(); ++i)
            m_ExecutingCalls->Add((*m_PersistentCalls)[i]);
        for (std::int32_t i = 0; i < m_RuntimeCalls->Count(); ++i)
            m_ExecutingCalls->Add((*m_RuntimeCalls)[i]);
        m_NeedsUpdate = false;
    }
}

// ---- PersistentCall ----

Ref<PersistentCall> PersistentCall::New()
{
    // Construct is called by hand here; script code reaches the same set-up through the registered
    // ".ctor".
    Ref<PersistentCall> call(static_cast<PersistentCall*>(NewScriptingObject(s_ScriptingClass)));
    call->Construct();
    return call;
}

void PersistentCall::Construct()
{
    m_Mode = ListenerMode::EventArguments;
    // GetRuntimeCall and FindMethod read through m_Arguments without a null check, so every new
    // call starts with a cache, even in modes that store no argument.
    m_Arguments = ArgumentCache::New();
    m_CallState = CallState::RuntimeOnly;
}

// Tests only that there is a live target and a name. Whether the target really has such a method
// is found out later, in GetRuntimeCall.
bool PersistentCall::IsValid() const
{
    return OrvanEngine::Object::IsAlive(m_Target.Get()) && !IsNullOrEmpty(m_MethodName);
}

Ref<BaseInvokableCall> PersistentCall::GetRuntimeCall(Ref<OrvanEventBase> event)
{
    // A listener that is switched off is dropped before the method lookup, which walks the
    // target's class chain.
    if (event.IsNull() || m_CallState == CallState::Off)
        return nullptr;
    const MethodInfo method = event->FindMethod(Ref<PersistentCall>(this));
    // A name that no longer matches a method gives null rather than an exception, and the caller
    // skips the listener.
    if (method.IsNull())
        return nullptr;
    const Ref<System::Object> target(m_Target.Get());
    switch (m_Mode)
    {
        // Here the arguments come from whoever raises the event, so the event itself has to build
        // the call. The other modes bind a stored value or none.
        case ListenerMode::EventArguments:
            return event->GetDelegate(target, method);
        case ListenerMode::NoArgument:
            return InvokableCall<>::New(target, method);
        case ListenerMode::ObjectArgument:
            return GetObjectCall(m_Target, method, m_Arguments);
        case ListenerMode::IntArgument:
            // The stored value is read now, when the call is built. A later change to the argument
            // cache needs DirtyPersistentCalls before it can take effect.
            return CachedInvokableCall<std::int32_t>::New(target, method, m_Arguments->m_IntArgument);
        case ListenerMode::FloatArgument:
            return CachedInvokableCall<float>::New(target, method, m_Arguments->m_FloatArgument);
        case ListenerMode::StringArgument:
            // Strings travel in the object form of the cached call, with the String class given as
            // the argument type.
            return CachedInvokableCall<Ref<System::Object>>::New(target, method, Ref<System::Object>(m_Arguments->m_StringArgument.Get()),
                                                                 GetScriptingCorlibClasses().m_String);
        case ListenerMode::BoolArgument:
            return CachedInvokableCall<bool>::New(target, method, bool(m_Arguments->m_BoolArgument));
    }
    // Reached when the stored mode is none of the named values; the listener is then skipped like
    // one whose method was not found.
    return nullptr;
}

Ref<BaseInvokableCall> PersistentCall::GetObjectCall(Ref<OrvanEngine::Object> target, const MethodInfo& method,
                                                     Ref<ArgumentCache> arguments)
{
    // The same resolution as in FindMethod, so the type the method was looked up with is also the
    // type the argument is checked against.
    ScriptingClassPtr argumentType = ResolveArgumentType(arguments->m_ObjectArgumentAssemblyTypeName);
    Ref<System::Object> argument(arguments->m_ObjectArgument.Get());
    // A stored object of another class than the stored type is passed as null.
    if (OrvanEngine::Object::IsAlive(arguments->m_ObjectArgument.Get()) &&
        !ScriptingClassIsSubclassOf(argument->GetScriptingClass(), argumentType))
        argument = nullptr;
    return CachedInvokableCall<Ref<System::Object>>::New(Ref<System::Object>(target.Get()), method, argument,
                                                         argumentType);
}

Ref<PersistentCallGroup> PersistentCallGroup::New()
{
    Ref<PersistentCallGroup> group(static_cast<PersistentCallGroup*>(NewScriptingObject(s_ScriptingClass)));
    group->m_Calls = Scripting::NewList<Ref<PersistentCall>>();
    return group;
}

// Resolves each stored listener and appends the result to the given list, in stored order. It does
// not empty that list first, so the caller must have cleared the earlier persistent calls or they
// would run twice.
void PersistentCallGroup::Initialize(Ref<InvokableCallList> invokableList, Ref<OrvanEventBase> event)
{
    // Walks the list as an enumerator does: a change during the walk is an
    // error.
    const std::int32_t version = m_Calls->m_Version;
    for (std::int32_t i = 0; i < m_Calls->Count(); ++i)
    {
        Ref<PersistentCall> call = (*m_Calls)[i];
        // A missing entry, a dead target or an empty method name skips this listener only; the
        // ones after it are still resolved.
        if (call.IsNull() || !call->IsValid())
            continue;
        Ref<BaseInvokableCall> runtimeCall = call->GetRuntimeCall(event);
        // Checked after GetRuntimeCall, which calls into the event, and before its result is
        // added. Calls added in earlier rounds stay in the list when this raises.
        if (m_Calls->m_Version != version)
            ThrowScriptingException(NewScriptingException(GetScriptingCorlibClasses().m_Exception,
                                                          "Collection was modified; enumeration operation may not execute."));
        if (!runtimeCall.IsNull())
            invokableList->AddPersistentInvokableCall(runtimeCall);
    }
}

// ---- OrvanEventBase ----

void OrvanEventBase::Construct()
{
    // Starts dirty so that stored listeners are resolved at the first Invoke rather than here,
    // where none have been read yet.
    m_CallsDirty = true;
    m_Calls = InvokableCallList::New();
    m_PersistentCalls = PersistentCallGroup::New();
    // Taken from the object's actual class, so a derived event records its own type and not that
    // of the base.
    m_TypeName = Scripting::NewString(AssemblyQualifiedName(GetScriptingClass()));
}

StringRef OrvanEventBase::ToString()
{
    const std::string klass = std::string(ScriptingClassGetNamespace(GetScriptingClass())) + "." +
                              ScriptingClassGetName(GetScriptingClass());
    // The full class name is written twice with a space between: a class B in namespace A gives
    // "A.B A.B".
    return Scripting::NewString(klass + " " + klass);
}

// Reading stored data may have changed the persistent listeners, so calls resolved from the old
// ones are dropped. The type name is derived again from the class, whatever the data held.
void OrvanEventBase::OnAfterDeserialize()
{
    DirtyPersistentCalls();
    m_TypeName = Scripting::NewString(AssemblyQualifiedName(GetScriptingClass()));
}

void OrvanEventBase::DirtyPersistentCalls()
{
    // Both steps belong together. Without the clear, the next rebuild would append the persistent
    // calls a second time; without the flag, they would be gone and not resolved again. Runtime
    // listeners are kept.
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

// Resolving listeners means looking methods up by name, so it is done once and the result reused
// until DirtyPersistentCalls sets the flag again.
void OrvanEventBase::RebuildPersistentCallsIfNeeded()
{
    if (!m_CallsDirty)
        return;
    m_PersistentCalls->Initialize(m_Calls, Ref<OrvanEventBase>(this));
    m_CallsDirty = false;
}

void OrvanEventBase::AddCall(Ref<BaseInvokableCall> call)
{
    m_Calls->AddListener(call);
}

void OrvanEventBase::RemoveListener(Ref<System::Object> target, const MethodInfo& method)
{
    m_Calls->RemoveListener(target, method);
}

// Clears the listeners added from code. Persistent ones stay and still run at the next Invoke.
void OrvanEventBase::RemoveAllListeners()
{
    m_Calls->Clear();
}

void OrvanEventBase::Invoke(ArgumentArray arguments)
{
    // Must come before the call list runs, or the first Invoke after construction or loading would
    // miss the persistent listeners.
    RebuildPersistentCallsIfNeeded();
    m_Calls->Invoke(arguments);
}

MethodInfo OrvanEventBase::FindMethod(Ref<PersistentCall> call)
{
    // The type is resolved whatever the mode is, though only ObjectArgument makes use of it. An
    // empty or unknown name yields the engine object class, so this is no reason to fail.
    ScriptingClassPtr argumentType = ResolveArgumentType(call->m_Arguments->m_ObjectArgumentAssemblyTypeName);
    return FindMethod(call->m_MethodName, Ref<System::Object>(call->m_Target.Get()), call->m_Mode, argumentType);
}

MethodInfo OrvanEventBase::FindMethod(StringRef name, Ref<System::Object> target, ListenerMode mode,
                                      ScriptingClassPtr argumentType)
{
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    switch (mode)
    {
        case ListenerMode::EventArguments:
            // The parameter types belong to the event here and not to the listener, so the choice
            // is left to the event's own implementation.
            return FindMethod_Impl(name, target);
        case ListenerMode::NoArgument:
            return GetValidMethodInfo(target, name, {});
        case ListenerMode::ObjectArgument:
            return GetValidMethodInfo(target, name, {argumentType != nullptr ? argumentType : EngineObjectClass()});
        case ListenerMode::IntArgument:
            return GetValidMethodInfo(target, name, {corlib.m_Int32});
        case ListenerMode::FloatArgument:
            return GetValidMethodInfo(target, name, {corlib.m_Single});
        case ListenerMode::StringArgument:
            return GetValidMethodInfo(target, name, {corlib.m_String});
        case ListenerMode::BoolArgument:
            return GetValidMethodInfo(target, name, {corlib.m_Boolean});
    }
    // An unknown mode gives an empty MethodInfo, which GetRuntimeCall takes as not found.
    return {};
}

// Searches from the target's own class up through its parents and returns the first acceptable
// method, so a derived class's method wins over one of the same name in a base. Nothing found
// gives an empty MethodInfo; no exception is raised.
MethodInfo OrvanEventBase::GetValidMethodInfo(Ref<System::Object> target, StringRef name,
                                              const std::vector<ScriptingClassPtr>& argumentTypes)
{
    if (target.IsNull() || name.IsNull())
        return {};
    const std::string wanted = Scripting::ToUTF8(name);
    const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
    std::vector<ScriptingMethodPtr> methods;
    // The walk stops short of System.Object: a ToString that the target's class overrides can be
    // found, the one declared by the root class cannot.
    for (ScriptingClassPtr type = target->GetScriptingClass(); type != nullptr && type != root;
         type = ScriptingClassGetParent(type))
    {
        // The binder's pick among the type's own instance methods: an exact
        // match before one that merely accepts the types.
        methods.clear();
        GetScriptingClassMethods(type, methods);
        ScriptingMethodPtr found = nullptr;
        bool exact = false;
        for (ScriptingMethodPtr method : methods)
        {
            // Static methods are passed over, as a listener is called on its target. The parameter
            // check also settles the count, which the index loop below relies on.
            if (!ScriptingMethodIsInstance(method) || wanted != ScriptingMethodGetName(method) ||
                !ParametersTake(method, argumentTypes))
                continue;
            bool same = true;
            for (std::size_t i = 0; i < argumentTypes.size(); ++i)
                same = same && ParameterClass(method, int(i)) == argumentTypes[i];
            // The first method that fits is kept until an exact one turns up, and an exact one is
            // not replaced. For a String argument, Set(Object) followed by Set(String) ends with
            // Set(String).
            if (found == nullptr || (same && !exact))
            {
                found = method;
                exact = same;
            }
        }
        if (found == nullptr)
            continue;
        // An Int32 would fit a System.Object parameter by class, but one is primitive and the
        // other is not, so the method is refused. The search then goes on in the parent class
        // instead of trying the next overload here.
        bool agrees = true;
        for (std::size_t i = 0; i < argumentTypes.size(); ++i)
            agrees = agrees && IsPrimitive(argumentTypes[i]) == IsPrimitive(ParameterClass(found, int(i)));
        // The entry address stays 0, since the record alone identifies the method.
        if (agrees)
            return MethodInfo{found, 0};
    }
    return {};
}

// ---- Registration ----

namespace Detail
{
    // Registration itself needs the image before OrvanEventBase has a class record, so until then
    // it is found by name.
    ScriptingImagePtr EventImage()
    {
        return OrvanEventBase::s_ScriptingClass != nullptr ? ScriptingClassGetImage(OrvanEventBase::s_ScriptingClass)
                                                           : FindScriptingImage("OrvanEngine.dll");
    }

    // The engine's image is asked first and the core library second, so one call serves both event
    // classes and System types such as MulticastDelegate.
    ScriptingClassPtr EventClass(const char* nameSpace, const char* name)
    {
        if (ScriptingClassPtr klass = ScriptingClassFromName(EventImage(), nameSpace, name))
            return klass;
        return ScriptingClassFromName(GetCorlibImage(), nameSpace, name);
    }

    // Generic classes carry their argument count after a backquote: "OrvanEvent" with 2 becomes
    // "OrvanEvent`2", while 0 leaves the name plain.
    std::string GenericName(const char* name, std::size_t count)
    {
        return count == 0 ? std::string(name) : std::string(name) + "`" + std::to_string(count);
    }
}

namespace
{
    void RegisterDefinition(ScriptingImagePtr image, const char* nameSpace, const char* name, ScriptingClassPtr parent,
                            int count)
    {
        // Must stay a named local: the definition holds a bare pointer into this string until the
        // registration call below has returned.
        const std::string generic = Detail::GenericName(name, std::size_t(count));
        ScriptingClassDefinition definition;
        definition.m_Namespace = nameSpace;
        definition.m_Name = generic.c_str();
        definition.m_Parent = parent;
        definition.m_IsGenericDefinition = true;
        // The definition is given room for the object header alone, because it describes no fields
        // of its own.
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        RegisterScriptingClass(image, definition);
    }
}

// Data stored before the fields took their present names is read into the
// same fields: the stored-data reader looks renames up by the class it
// expects there.
void RegisterStoredFieldRenames()
{
    // Each row holds the class, the name found in older data and the present field name. The last
    // must match the name registered for the field in RegisterEventClasses, so renaming a field
    // means changing both. Two older names may lead to one field, as with m_CallState.
    static const char* const kRenames[][3] = {
        {"ArgumentCache", "objectArgument", "m_ObjectArgument"},
        {"ArgumentCache", "objectArgumentAssemblyTypeName", "m_ObjectArgumentAssemblyTypeName"},
        {"ArgumentCache", "intArgument", "m_IntArgument"},
        {"ArgumentCache", "floatArgument", "m_FloatArgument"},
        {"ArgumentCache", "stringArgument", "m_StringArgument"},
        {"PersistentCall", "instance", "m_Target"},
        {"PersistentCall", "methodName", "m_MethodName"},
        {"PersistentCall", "mode", "m_Mode"},
        {"PersistentCall", "arguments", "m_Arguments"},
        {"PersistentCall", "m_Enabled", "m_CallState"},
        {"PersistentCall", "enabled", "m_CallState"},
        {"PersistentCallGroup", "m_Listeners", "m_Calls"},
    };
    for (const auto& rename : kRenames)
        RegisterFieldRename(rename[0], rename[1], rename[2]);
    // The field belongs to the base class, but each event class is listed because the data may
    // expect any of them. A further generic form would need its own entry here.
    for (const char* event : {"OrvanEventBase", "OrvanEvent", "OrvanEvent`1", "OrvanEvent`2", "OrvanEvent`3", "OrvanEvent`4"})
        RegisterFieldRename(event, "m_PersistentListeners", "m_PersistentCalls");
}

void RegisterEventClasses(ScriptingImagePtr image)
{
    RegisterStoredFieldRenames();
    const ScriptingClassPtr root = GetScriptingCorlibClasses().m_Object;
    // Null when the interface has not been registered; the classes below are then built without
    // it.
    const ScriptingClassPtr receiver = OrvanEngine::ISerializationCallbackReceiver::s_ScriptingClass;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
    constexpr std::uint32_t kSerializable = kTypeAttributePublic | kTypeAttributeSerializable;
    const char* const ns = Detail::kEventsNamespace;

    Scripting::RegisterEnum<ListenerMode>(image, ns, "ListenerMode");
    Scripting::RegisterEnum<CallState>(image, ns, "CallState");
    {
        Scripting::ClassBuilder<ArgumentCache> builder(image, ns, "ArgumentCache", root);
        builder.Flags(kSerializable | kTypeAttributeSealed);
        if (receiver != nullptr)
            builder.Interface(receiver);
        // The registered name is the one stored data and script code use, and it is given
        // separately from the C++ member. Changing it breaks existing data unless a rename is
        // added.
        builder.Field("m_ObjectArgument", &ArgumentCache::m_ObjectArgument, kFieldAttributePrivate);
        builder.Field("m_ObjectArgumentAssemblyTypeName", &ArgumentCache::m_ObjectArgumentAssemblyTypeName,
                      kFieldAttributePrivate);
        builder.Field("m_IntArgument", &ArgumentCache::m_IntArgument, kFieldAttributePrivate);
        builder.Field("m_FloatArgument", &ArgumentCache::m_FloatArgument, kFieldAttributePrivate);
        builder.Field("m_StringArgument", &ArgumentCache::m_StringArgument, kFieldAttributePrivate);
        builder.Field("m_BoolArgument", &ArgumentCache::m_BoolArgument, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_objectArgument);
        ORVAN_SCRIPTING_METHOD(builder, get_objectArgumentAssemblyTypeName);
        ORVAN_SCRIPTING_METHOD(builder, get_intArgument);
        ORVAN_SCRIPTING_METHOD(builder, get_floatArgument);
        ORVAN_SCRIPTING_METHOD(builder, get_stringArgument);
        ORVAN_SCRIPTING_METHOD(builder, get_boolArgument);
        builder.Method<&ArgumentCache::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
        builder.Method<&ArgumentCache::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
        builder.Register();
    }
    {
        // Registered ahead of the generic InvokableCall definitions further down, which take its
        // class record as their parent.
        Scripting::ClassBuilder<BaseInvokableCall> builder(image, ns, "BaseInvokableCall", root);
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
        builder.Field("m_CallbackWithoutEngineTarget", &BaseInvokableCall::m_CallbackWithoutEngineTarget,
                      kFieldAttributePrivate);
        builder.Method<&BaseInvokableCall::Invoke>("Invoke", kVirtual | kMethodAttributeAbstract);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<InvokableCallList> builder(image, ns, "InvokableCallList", root);
        // Not marked serializable, unlike the stored classes around it: this list is rebuilt at
        // run time from the persistent calls.
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        builder.Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, kFieldAttributePrivate);
        builder.Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, kFieldAttributePrivate);
        builder.Field("m_ExecutingCalls", &InvokableCallList::m_ExecutingCalls, kFieldAttributePrivate);
        builder.Field("m_NeedsUpdate", &InvokableCallList::m_NeedsUpdate, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, AddPersistentInvokableCall);
        ORVAN_SCRIPTING_METHOD(builder, AddListener);
        ORVAN_SCRIPTING_METHOD(builder, Clear);
        ORVAN_SCRIPTING_METHOD(builder, ClearPersistent);
        ORVAN_SCRIPTING_METHOD(builder, Invoke);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<PersistentCall> builder(image, ns, "PersistentCall", root);
        builder.Flags(kSerializable | kTypeAttributeSealed);
        builder.Field("m_Target", &PersistentCall::m_Target, kFieldAttributePrivate);
        builder.Field("m_MethodName", &PersistentCall::m_MethodName, kFieldAttributePrivate);
        builder.Field("m_Mode", &PersistentCall::m_Mode, kFieldAttributePrivate);
        builder.Field("m_Arguments", &PersistentCall::m_Arguments, kFieldAttributePrivate);
        builder.Field("m_CallState", &PersistentCall::m_CallState, kFieldAttributePrivate);
        builder.Method<&PersistentCall::Construct>(".ctor");
        ORVAN_SCRIPTING_METHOD(builder, get_target);
        ORVAN_SCRIPTING_METHOD(builder, get_methodName);
        ORVAN_SCRIPTING_METHOD(builder, get_mode);
        ORVAN_SCRIPTING_METHOD(builder, get_arguments);
        ORVAN_SCRIPTING_METHOD(builder, IsValid);
        ORVAN_SCRIPTING_METHOD(builder, GetRuntimeCall);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<PersistentCallGroup> builder(image, ns, "PersistentCallGroup", root);
        builder.Flags(kSerializable | kTypeAttributeSealed);
        builder.Field("m_Calls", &PersistentCallGroup::m_Calls, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, Initialize);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<OrvanEventBase> builder(image, ns, "OrvanEventBase", root);
        builder.Flags(kSerializable | kTypeAttributeAbstract);
        if (receiver != nullptr)
            builder.Interface(receiver);
        // The call list and the dirty flag are run-time state and are kept out of the stored data;
        // m_PersistentCalls is what they are rebuilt from.
        builder.Field("m_Calls", &OrvanEventBase::m_Calls, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Field("m_PersistentCalls", &OrvanEventBase::m_PersistentCalls, kFieldAttributePrivate);
        builder.Field("m_TypeName", &OrvanEventBase::m_TypeName, kFieldAttributePrivate);
        builder.Field("m_CallsDirty", &OrvanEventBase::m_CallsDirty, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        builder.Method<&OrvanEventBase::ToString>("ToString", kVirtual);
        builder.Method<&OrvanEventBase::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
        builder.Method<&OrvanEventBase::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
        ORVAN_SCRIPTING_METHOD(builder, DirtyPersistentCalls);
        ORVAN_SCRIPTING_METHOD(builder, RebuildPersistentCallsIfNeeded);
        ORVAN_SCRIPTING_METHOD(builder, AddCall);
        ORVAN_SCRIPTING_METHOD(builder, RemoveAllListeners);
        builder.Register();
    }
    // Adds the open generic forms with one to four arguments, "OrvanEvent`1" to "OrvanEvent`4" and
    // likewise for the others. Their parents must be registered by now, because the records are
    // read as the loop runs. The forms without arguments follow as ordinary classes.
    for (int count = 1; count <= 4; ++count)
    {
        RegisterDefinition(image, "OrvanEngine", "OrvanAction", Detail::EventClass("System", "MulticastDelegate"), count);
        RegisterDefinition(image, ns, "InvokableCall", BaseInvokableCall::s_ScriptingClass, count);
        RegisterDefinition(image, ns, "OrvanEvent", OrvanEventBase::s_ScriptingClass, count);
    }
    RegisterDefinition(image, ns, "CachedInvokableCall", nullptr, 1);
    Detail::RegisterActionClass<>();
    Detail::RegisterInvokableCallClass<>();
    Detail::RegisterEventClass<>();
}
} // namespace OrvanEngine::Events
