#pragma once
// The toolkit's stored callback. A delegate names a script component and one
// of its methods by text (resolved lazily through reflection, base classes
// included, with arguments bound to fixed values or to members of other
// objects), or holds a plain handler directly. Controls keep event lists of
// them, changed only through Add, Set and Remove and run by Execute, which
// rereads the list after every call so a callee may change it. Main thread
// only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <cstdint>

class EventDelegate : public System::Object
{
    ORVAN_SCRIPTING_CLASS(EventDelegate)
public:
    class Handler final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(Handler)
    };

    // One bound argument: a fixed value, or a public property or field of
    // source read at call time, or source itself.
    class Argument : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Argument)
    public:
        static Scripting::Ref<Argument> New();
        static Scripting::Ref<Argument> New(Scripting::Ref<OrvanEngine::Object> source,
                                            Scripting::Ref<System::String> memberName);
        static Scripting::Ref<Argument> NewValue(Scripting::Ref<System::Object> value);

        Scripting::Ref<System::Object> get_value();
        void set_value(Scripting::Ref<System::Object> value) { storedValue = value; }
        // The stored value's class, else void without a source, else the
        // source's class.
        ScriptingClassPtr get_type();
        ScriptingClassPtr get_expectedType() { return reinterpret_cast<ScriptingClassPtr>(expectedType.m_Value); }

        // Stored.
        Scripting::Ref<OrvanEngine::Object> source;
        Scripting::Ref<System::String> memberName;
        // Run-time.
        Scripting::Ref<System::Object> storedValue;
        Scripting::NativeInt expectedType;
        bool isResolved;
        Scripting::NativeInt property;
        Scripting::NativeInt field;
    };

    using List = System::Collections::Generic::List<Scripting::Ref<EventDelegate>>;
    using ListRef = Scripting::Ref<List>;
    using HandlerRef = Scripting::Ref<Handler>;

    static Scripting::Ref<EventDelegate> New();
    static Scripting::Ref<EventDelegate> New(HandlerRef handler);
    static Scripting::Ref<EventDelegate> New(Scripting::Ref<OrvanEngine::MonoBehaviour> target,
                                             Scripting::Ref<System::String> methodName);
    // A handler that calls C::Method on target and carries the method's
    // record, so a delegate made from it stores the target and the name.
    template <auto Method, class C>
    static HandlerRef MakeHandler(const Scripting::Ref<C>& target)
    {
        HandlerRef handler = Scripting::NewDelegate<Handler, Method>(target);
        handler->m_Method.m_Value = reinterpret_cast<std::intptr_t>(
            ScriptingDelegateMethodOfInvoker(reinterpret_cast<const void*>(&Scripting::MethodInvoker<Method>::Invoke)));
        return handler;
    }

    Scripting::Ref<OrvanEngine::MonoBehaviour> get_target() { return target; }
    void set_target(Scripting::Ref<OrvanEngine::MonoBehaviour> value);
    Scripting::Ref<System::String> get_methodName() { return methodName; }
    void set_methodName(Scripting::Ref<System::String> value);
    Scripting::ArrayRef<Scripting::Ref<Argument>> get_arguments();
    bool get_isValid();
    bool get_isEnabled();

    void Set(Scripting::Ref<OrvanEngine::MonoBehaviour> newTarget, Scripting::Ref<System::String> newMethodName);
    void Clear();
    // False when there was nothing to call.
    bool Invoke();
    bool Equals(Scripting::Ref<System::Object> other);
    std::int32_t GetHashCode();
    Scripting::Ref<System::String> ToString();

    // ---- Event lists ----
    static void Execute(ListRef list);
    static bool IsValid(ListRef list);
    static Scripting::Ref<EventDelegate> Set(ListRef list, HandlerRef handler);
    static void Set(ListRef list, Scripting::Ref<EventDelegate> del);
    static Scripting::Ref<EventDelegate> Add(ListRef list, HandlerRef handler, bool oneShot = false);
    static void Add(ListRef list, Scripting::Ref<EventDelegate> del);
    static void Add(ListRef list, Scripting::Ref<EventDelegate> del, bool oneShot);
    static bool Remove(ListRef list, HandlerRef handler);
    static bool Remove(ListRef list, Scripting::Ref<EventDelegate> del);

    // Stored.
    Scripting::Ref<OrvanEngine::MonoBehaviour> target;
    Scripting::Ref<System::String> methodName;
    Scripting::ArrayRef<Scripting::Ref<Argument>> arguments;
    bool oneShot;
    // Run-time.
    HandlerRef handler;
    bool isRawHandler;
    bool isResolved;
    Scripting::NativeInt method;
    Scripting::ArrayRef<Scripting::Ref<System::Object>> argumentValues;

private:
    void Bind(HandlerRef value);
    void Resolve();
    bool EqualsHandler(HandlerRef value);
    ScriptingMethodPtr GetMethod() const { return reinterpret_cast<ScriptingMethodPtr>(method.m_Value); }
};

// Registration of the event delegate classes; called by the folder's
// registration.
void RegisterEventDelegateClasses(ScriptingImagePtr image);
