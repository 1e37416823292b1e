/*
 * Turns a stored target and method name, or a plain handler, into a call, and manages lists of
 * such delegates. Creation and the setters only store data; the first Invoke, or a query of
 * arguments, validity or enabled state, runs Resolve, which prepares either a ready handler or a
 * method record with an argument array. isResolved guards that result, so a change of target or
 * name must go through the setters, Set or Clear to be looked up again. Execute runs a list
 * through Invoke, while Add and Remove match entries by handler or by target and name.
 */
#include "App/UIToolkit/Interaction/EventDelegate.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <string>
#include <vector>

using Scripting::Ref;
using OrvanEngine::MonoBehaviour;

namespace
{
    constexpr char kHashSeedText[] = "EventDelegate";
    constexpr char kSeparator[] = ".";
    constexpr char kNoMethodSuffix[] = " (no method)";
    constexpr char kRawHandlerMarker[] = "(handler)";
    constexpr char kNullListWarning[] = "An event list is null: the handler was not added";

    std::string Text(const Ref<System::String>& s) { return Scripting::ToUTF8(s); }
    // Null is tested first, so a missing and a zero-length name count the same wherever a delegate
    // or argument is checked for a name.
    bool IsEmpty(const Ref<System::String>& s) { return s == nullptr || Text(s).empty(); }

    std::string ClassName(ScriptingClassPtr klass)
    {
        if (klass == nullptr)
            return "null";
        // The name comes back as a buffer this function must release, so it is copied into the
        // string before ScriptingFree.
        char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
        std::string out = name != nullptr ? name : "";
        ScriptingFree(name);
        return out;
    }

    std::string ObjectClassName(System::Object* object)
    {
        return object != nullptr ? ClassName(GetScriptingObjectClass(object)) : "null";
    }

    void LogError(const std::string& text, Ref<OrvanEngine::Object> context)
    {
        OrvanEngine::Debug::LogError(Scripting::NewString(text), context);
    }

    // Identity of engine objects is decided by the engine's own equality operator, not by
    // comparing the two references here. Resolve, EqualsHandler and Equals all rely on it for
    // targets.
    bool SameEngineObject(Ref<OrvanEngine::Object> a, Ref<OrvanEngine::Object> b)
    {
        return OrvanEngine::Object::op_Equality(a, b);
    }

    // The handler's target as a script component; null when it is not one.
    Ref<MonoBehaviour> ComponentTarget(const EventDelegate::HandlerRef& handler)
    {
        return OrvanEngine::CastAs<MonoBehaviour>(handler->m_Target);
    }

    // The method record travels as an integer in the handler. Zero comes back as null and means
    // the handler cannot be named, which makes Bind keep it raw.
    ScriptingMethodPtr HandlerMethod(const EventDelegate::HandlerRef& handler)
    {
        return reinterpret_cast<ScriptingMethodPtr>(handler->m_Method.m_Value);
    }

    // An instance method of exactly that name declared by klass itself; a
    // name declared more than once is ambiguous and misses.
    ScriptingMethodPtr OwnInstanceMethod(ScriptingClassPtr klass, const std::string& name)
    {
        std::vector<ScriptingMethodPtr> methods;
        GetScriptingClassMethods(klass, methods);
        ScriptingMethodPtr found = nullptr;
        for (ScriptingMethodPtr candidate : methods)
        {
            if (!ScriptingMethodIsInstance(candidate) || name != ScriptingMethodGetName(candidate))
                continue;
            if (found != nullptr)
                return nullptr;
            found = candidate;
        }
        return found;
    }

    // Computed once, on the first call, from a fixed text, so the value depends on no delegate's
    // fields.
    std::int32_t ClassWideHash()
    {
        static const std::int32_t hash = [] {
            std::uint32_t h = 2166136261u;
            // Unsigned arithmetic lets the product wrap without undefined behaviour, and the byte
            // cast keeps a signed char from spreading its sign bit over the hash.
            for (const char* c = kHashSeedText; *c != 0; ++c)
                h = (h ^ std::uint8_t(*c)) * 16777619u;
            return std::int32_t(h);
        }();
        return hash;
    }
}

// ---- Argument ----

Ref<EventDelegate::Argument> EventDelegate::Argument::New()
{
    auto* argument = static_cast<Argument*>(NewScriptingObject(s_ScriptingClass));
    // Void marks an argument not yet matched to a parameter; EventDelegate::Resolve overwrites it
    // with the parameter's class.
    argument->expectedType.m_Value = reinterpret_cast<std::intptr_t>(GetScriptingCorlibClasses().m_Void);
    return Ref<Argument>(argument);
}

// Only records the binding. The member is looked up at the first get_value, so a wrong name causes
// no error here.
Ref<EventDelegate::Argument> EventDelegate::Argument::New(Ref<OrvanEngine::Object> source,
                                                         Ref<System::String> memberName)
{
    Ref<Argument> argument = New();
    argument->source = source;
    argument->memberName = memberName;
    return argument;
}

Ref<EventDelegate::Argument> EventDelegate::Argument::NewValue(Ref<System::Object> value)
{
    Ref<Argument> argument = New();
    argument->storedValue = value;
    return argument;
}

// A stored value wins over any binding. Otherwise the bound member is read afresh on each call,
// though it is looked up just once. Without a name, or when the name matches no public property or
// field, the source object itself is the value, and without a source the result is null.
Ref<System::Object> EventDelegate::Argument::get_value()
{
    if (storedValue != nullptr)
        return storedValue;
    if (!isResolved)
    {
        // Set before the lookup so that a miss is remembered too. A later change of source or
        // memberName has no effect on the member found until this flag is cleared.
        isResolved = true;
        property.m_Value = 0;
        field.m_Value = 0;
        if (source != nullptr && !IsEmpty(memberName))
        {
            const std::string name = Text(memberName);
            ScriptingClassPtr klass = GetScriptingObjectClass(source.Get());
            ScriptingProperty* found = ScriptingClassGetPropertyFromName(klass, name.c_str());
            // The whole access value is compared because public shares bits with narrower access
            // levels, and a test for nonzero would let those through. A property with no public
            // getter falls through to a field of the same name.
            if (found != nullptr && found->m_Getter != nullptr &&
                (ScriptingMethodGetFlags(found->m_Getter) & kMethodAttributePublic) == kMethodAttributePublic)
                property.m_Value = reinterpret_cast<std::intptr_t>(found);
            else
            {
                ScriptingFieldPtr member = ScriptingClassGetFieldFromName(klass, name.c_str());
                if (member != nullptr && IsPublicFieldAccess(ScriptingFieldGetFlags(member)))
                    field.m_Value = reinterpret_cast<std::intptr_t>(member);
            }
        }
    }
    if (property.m_Value != 0)
        return Ref<System::Object>(
            ScriptingPropertyGetValueBoxed(reinterpret_cast<ScriptingProperty*>(property.m_Value), source.Get()));
    if (field.m_Value != 0)
        return Ref<System::Object>(
            ScriptingFieldGetValueBoxed(reinterpret_cast<ScriptingFieldPtr>(field.m_Value), source.Get()));
    return Ref<System::Object>(source.Get());
}

// Reports the source's class even when memberName is set; the member is neither looked up nor read
// here. Invoke uses this for the received types in its error text.
ScriptingClassPtr EventDelegate::Argument::get_type()
{
    if (storedValue != nullptr)
        return GetScriptingObjectClass(storedValue.Get());
    if (source == nullptr)
        return GetScriptingCorlibClasses().m_Void;
    return GetScriptingObjectClass(source.Get());
}

// ---- One delegate ----

Ref<EventDelegate> EventDelegate::New()
{
    return Ref<EventDelegate>(static_cast<EventDelegate*>(NewScriptingObject(s_ScriptingClass)));
}

Ref<EventDelegate> EventDelegate::New(HandlerRef value)
{
    Ref<EventDelegate> del = New();
    del->Bind(value);
    return del;
}

// Stores the names unchecked. A missing method is reported by Resolve at first use, not at
// creation.
Ref<EventDelegate> EventDelegate::New(Ref<MonoBehaviour> newTarget, Ref<System::String> newMethodName)
{
    Ref<EventDelegate> del = New();
    del->target = newTarget;
    del->methodName = newMethodName;
    return del;
}

// Everything derived from the old target is dropped, the arguments included, since they were
// matched to the old method's parameters. Callers therefore set target and methodName first and
// fill the arguments afterwards.
void EventDelegate::set_target(Ref<MonoBehaviour> value)
{
    target = value;
    handler = nullptr;
    isRawHandler = false;
    isResolved = false;
    arguments = nullptr;
    method.m_Value = 0;
}

void EventDelegate::set_methodName(Ref<System::String> value)
{
    methodName = value;
    handler = nullptr;
    isRawHandler = false;
    isResolved = false;
    arguments = nullptr;
    method.m_Value = 0;
}

// Resolving first gives the caller one slot per parameter to fill, or null when the method takes
// none.
Scripting::ArrayRef<Ref<EventDelegate::Argument>> EventDelegate::get_arguments()
{
    if (!isResolved)
        Resolve();
    return arguments;
}

// Checks that there is something to look up, not that the lookup succeeded: a live target with a
// misspelled method name is valid here, yet Invoke returns false for it.
bool EventDelegate::get_isValid()
{
    if (!isResolved)
        Resolve();
    if (isRawHandler && handler != nullptr)
        return true;
    return OrvanEngine::Object::op_Implicit(target) && !IsEmpty(methodName);
}

bool EventDelegate::get_isEnabled()
{
    if (!isResolved)
        Resolve();
    // A raw handler has no component whose enabled state could be asked, so it counts as enabled.
    if (isRawHandler && handler != nullptr)
        return true;
    if (!OrvanEngine::Object::op_Implicit(target))
        return false;
    return target->get_enabled();
}

void EventDelegate::Set(Ref<MonoBehaviour> newTarget, Ref<System::String> newMethodName)
{
    Clear();
    target = newTarget;
    methodName = newMethodName;
}

// Resets the call itself but leaves oneShot alone, so a delegate reused through Set keeps its
// one-shot setting.
void EventDelegate::Clear()
{
    target = nullptr;
    methodName = nullptr;
    arguments = nullptr;
    handler = nullptr;
    isRawHandler = false;
    isResolved = false;
    method.m_Value = 0;
    argumentValues = nullptr;
}

// Prefers the stored form: a handler on a component with a known method is reduced to target and
// name, and Resolve later builds the callable from these. The handler passed in is kept only in
// the raw case. A null handler, or one with neither function nor method, leaves the delegate
// empty.
void EventDelegate::Bind(HandlerRef value)
{
    Clear();
    if (value == nullptr || (value->m_Function.m_Value == 0 && value->m_Method.m_Value == 0))
        return;
    Ref<MonoBehaviour> component = ComponentTarget(value);
    ScriptingMethodPtr record = HandlerMethod(value);
    if (component != nullptr && record != nullptr)
    {
        target = component;
        methodName = Scripting::NewString(ScriptingMethodGetName(record));
        isRawHandler = false;
        return;
    }
    // A function without an object, or one the reflection cannot name: run
    // as it is.
    isRawHandler = true;
    handler = value;
    methodName = nullptr;
}

// Prepares the call in one of two shapes. A method without parameters becomes a handler that
// Invoke runs directly; one with parameters leaves handler null and fills method and arguments for
// the reflective path. On failure method stays zero, which Invoke answers with false.
void EventDelegate::Resolve()
{
    // Set before any early return, so a missing or unsuitable method is logged once and not again
    // at each Invoke.
    isResolved = true;
    if (isRawHandler)
        return;
    // A handler that already stands for this target and name is kept, and the lookup is skipped.
    if (handler != nullptr && SameEngineObject(ComponentTarget(handler), target) && HandlerMethod(handler) != nullptr &&
        Text(methodName) == ScriptingMethodGetName(HandlerMethod(handler)))
        return;
    if (target == nullptr || IsEmpty(methodName))
        return;

    method.m_Value = 0;
    const std::string name = Text(methodName);
    ScriptingMethodPtr found = nullptr;
    // The search starts at the target's own class and stops at the first hit, so a derived
    // declaration hides a base one. A name ambiguous in one class counts as absent there: if the
    // derived class declares Open twice and its base once, the base's Open is taken.
    for (ScriptingClassPtr klass = GetScriptingObjectClass(target.Get()); klass != nullptr && found == nullptr;
         klass = ScriptingClassGetParent(klass))
        found = OwnInstanceMethod(klass, name);

    const std::string className = ObjectClassName(target.Get());
    if (found == nullptr)
    {
        LogError("No method '" + name + "' on class " + className, target);
        return;
    }
    if (ScriptingMethodGetReturnType(found) != ScriptingClassGetType(GetScriptingCorlibClasses().m_Void))
    {
        LogError(className + "." + name + " returns a value; event handlers return nothing", target);
        return;
    }
    method.m_Value = reinterpret_cast<std::intptr_t>(found);

    const int count = ScriptingMethodGetParamCount(found);
    if (count == 0)
    {
        handler = HandlerRef(static_cast<Handler*>(
            NewScriptingDelegate(Handler::s_ScriptingClass, target.Get(), nullptr, found)));
        arguments = nullptr;
        argumentValues = nullptr;
        return;
    }
    // Invoke tries the handler first, so it must be null here or the arguments would never be
    // used.
    handler = nullptr;
    // Arguments of the right length survive, which is how stored ones and those copied by Add
    // reach the call. With two stored and two parameters only expectedType is rewritten; with
    // three parameters all are replaced by three empty ones.
    if (arguments == nullptr || arguments.Length() != count)
    {
        arguments = Scripting::ArrayRef<Ref<Argument>>::New(count);
        for (int i = 0; i < count; ++i)
            arguments[i] = Argument::New();
    }
    for (int i = 0; i < count; ++i)
    {
        // A kept array may hold null entries; Invoke passes null for those.
        if (arguments[i] != nullptr)
            arguments[i]->expectedType.m_Value = reinterpret_cast<std::intptr_t>(
                ScriptingClassFromType(ScriptingMethodGetParameterType(found, i)));
    }
}

// The result tells whether there was something to call, not whether the call went through: a
// mismatch of arguments is logged and still returns true.
bool EventDelegate::Invoke()
{
    if (!isResolved)
        Resolve();
    if (handler != nullptr)
    {
        handler->Invoke();
        return true;
    }
    ScriptingMethodPtr record = GetMethod();
    if (record == nullptr)
        return false;
    if (arguments == nullptr || arguments.Length() == 0)
    {
        // C++ has no arrays of length zero, so one unused slot stands in while the count passed is
        // 0.
        ScriptingObjectPtr none[1] = {nullptr};
        InvokeScriptingMethodBoxed(record, target.Get(), none, 0, nullptr);
        return true;
    }
    const int count = arguments.Length();
    // The array is kept between calls and replaced only when the argument count changes.
    if (argumentValues == nullptr || argumentValues.Length() != count)
        argumentValues = Scripting::ArrayRef<Ref<System::Object>>::New(count);
    for (int i = 0; i < count; ++i)
        argumentValues[i] = arguments[i] != nullptr ? arguments[i]->get_value() : nullptr;

    // Treats the references as bare object pointers, which requires Ref to hold exactly one
    // pointer. The call works on the array itself, so the loop at the end can pick up changed
    // slots.
    auto* slots = reinterpret_cast<ScriptingObjectPtr*>(argumentValues.Data());
    if (!InvokeScriptingMethodBoxed(record, target.Get(), slots, count, nullptr))
    {
        // Scene data chose the arguments: one that does not fit its
        // parameter is reported and nothing is called.
        std::string text = "Cannot call ";
        text += target != nullptr ? ObjectClassName(target.Get()) + "." : std::string();
        text += ScriptingMethodGetName(record);
        text += ": the arguments do not match the parameters.\n  Expected: ";
        const int parameters = ScriptingMethodGetParamCount(record);
        if (parameters == 0)
            text += "<none>";
        for (int i = 0; i < parameters; ++i)
        {
            if (i > 0)
                text += ", ";
            text += ClassName(ScriptingClassFromType(ScriptingMethodGetParameterType(record, i)));
            // Only the first parameter's name is shown. Parameters of classes A and B, the first
            // named x, read as "A x, B".
            if (i == 0 && *ScriptingMethodGetParameterName(record, 0) != 0)
                text += std::string(" ") + ScriptingMethodGetParameterName(record, 0);
        }
        text += "\n  Received: ";
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                text += ", ";
            text += arguments[i] != nullptr ? ClassName(arguments[i]->get_type()) : "null";
        }
        text += "\n";
        LogError(text, target);
    }
    for (int i = 0; i < count; ++i)
    {
        // The slot of a by-ref parameter is kept as the argument's stored value. As get_value
        // prefers that, an argument that went in as 5 and came back as 6 goes in as 6 next time,
        // and its source is no longer read.
        if (ScriptingMethodParameterIsByRef(record, i) && arguments[i] != nullptr)
            arguments[i]->storedValue = argumentValues[i];
        // Emptied so the kept array does not hold the passed objects alive until the next call.
        argumentValues[i] = nullptr;
    }
    return true;
}

// A null handler matches any invalid delegate, so removing null from a list takes out its first
// invalid entry. Otherwise equal handlers match, or the same target and method name, which also
// works for a delegate that has not been resolved yet.
bool EventDelegate::EqualsHandler(HandlerRef value)
{
    if (value == nullptr)
        return !get_isValid();
    if (handler != nullptr && ScriptingDelegateEquals(handler.Get(), value.Get()))
        return true;
    ScriptingMethodPtr record = HandlerMethod(value);
    return record != nullptr && SameEngineObject(ComponentTarget(value), target) &&
           Text(methodName) == ScriptingMethodGetName(record);
}

// Accepts a handler or another delegate. Two delegates are compared by target and name alone;
// arguments and oneShot do not count, so Add treats the same method with other arguments as
// already present.
bool EventDelegate::Equals(Ref<System::Object> other)
{
    if (other == nullptr)
        return !get_isValid();
    ScriptingClassPtr klass = GetScriptingObjectClass(other.Get());
    if (ScriptingClassHasParent(klass, Handler::s_ScriptingClass))
        return EqualsHandler(HandlerRef(static_cast<Handler*>(other.Get())));
    if (ScriptingClassHasParent(klass, s_ScriptingClass))
    {
        auto* del = static_cast<EventDelegate*>(other.Get());
        return SameEngineObject(target, del->target) && Text(methodName) == Text(del->methodName);
    }
    return false;
}

// One value for all delegates keeps equal ones on equal hashes, even after target or name change.
// Hashed collections gain no spread from it.
std::int32_t EventDelegate::GetHashCode()
{
    return ClassWideHash();
}

Ref<System::String> EventDelegate::ToString()
{
    if (target != nullptr)
    {
        std::string name = ScriptingClassGetName(GetScriptingObjectClass(target.Get()));
        const std::size_t dot = name.rfind('.');
        // Drops any qualifier before the last dot, so "Ui.Menu" with method Open gives
        // "Menu.Open", or "Menu (no method)" without a name. An empty delegate gives null.
        if (dot != std::string::npos && dot > 0)
            name = name.substr(dot + 1);
        if (!IsEmpty(methodName))
            return Scripting::NewString(name + kSeparator + Text(methodName));
        return Scripting::NewString(name + kNoMethodSuffix);
    }
    return isRawHandler ? Scripting::NewString(kRawHandlerMarker) : nullptr;
}

// ---- Event lists ----

void EventDelegate::Execute(ListRef list)
{
    if (list == nullptr)
        return;
    // The index moves only in the body, because a callee may have shifted the list.
    for (std::int32_t i = 0; i < list->Count();)
    {
        Ref<EventDelegate> del = (*list)[i];
        if (del == nullptr)
        {
            ++i;
            continue;
        }
        // A script exception is logged and the loop goes on, so one failing handler does not
        // silence those after it. The inner exception's message is preferred when there is one.
        try
        {
            del->Invoke();
        }
        catch (const ThrownScriptingException& thrown)
        {
            System::Exception* exception = thrown.GetException();
            Ref<System::String> message;
            if (exception != nullptr)
                message = exception->m_InnerException != nullptr ? exception->m_InnerException->m_Message
                                                                 : exception->m_Message;
            OrvanEngine::Debug::LogError(message != nullptr ? message : Scripting::NewString("exception"));
        }
        if (i >= list->Count())
            break;
        // Another entry now sits in this slot, so it runs next without advancing. If A in [A, B,
        // C] removes itself, the list becomes [B, C] and slot 0 is B; advancing would skip it.
        if ((*list)[i] != del)
            continue;
        // Removal comes after the call and also follows one that raised, so a failing one-shot is
        // not retried.
        if (del->oneShot)
            list->RemoveAt(i);
        else
            ++i;
    }
}

// One valid entry is enough. Asking may resolve delegates and so log their lookup errors.
bool EventDelegate::IsValid(ListRef list)
{
    if (list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<EventDelegate> del = (*list)[i];
        if (del != nullptr && del->get_isValid())
            return true;
    }
    return false;
}

Ref<EventDelegate> EventDelegate::Set(ListRef list, HandlerRef value)
{
    if (list == nullptr)
        return nullptr;
    Ref<EventDelegate> del = New(value);
    list->Clear();
    list->Add(del);
    return del;
}

// Stores the given delegate itself, where Add stores a copy, so later changes to it show in the
// list.
void EventDelegate::Set(ListRef list, Ref<EventDelegate> del)
{
    if (list == nullptr)
        return;
    list->Clear();
    list->Add(del);
}

// A handler already in the list is not added twice: the existing entry is returned with its
// oneShot unchanged, whatever flag was passed.
Ref<EventDelegate> EventDelegate::Add(ListRef list, HandlerRef value, bool oneShotFlag)
{
    if (list == nullptr)
    {
        OrvanEngine::Debug::LogWarning(Scripting::NewString(kNullListWarning));
        return nullptr;
    }
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<EventDelegate> existing = (*list)[i];
        if (existing != nullptr && existing->EqualsHandler(value))
            return existing;
    }
    Ref<EventDelegate> del = New(value);
    del->oneShot = oneShotFlag;
    list->Add(del);
    return del;
}

void EventDelegate::Add(ListRef list, Ref<EventDelegate> del)
{
    Add(list, del, del != nullptr && del->oneShot);
}

void EventDelegate::Add(ListRef list, Ref<EventDelegate> del, bool oneShotFlag)
{
    if (del == nullptr)
        return;
    // Raw delegates have neither target nor name, so Equals could not tell them apart; the handler
    // overload compares the handlers instead.
    if (del->isRawHandler || del->target == nullptr || IsEmpty(del->methodName))
    {
        Add(list, del->handler, oneShotFlag);
        return;
    }
    if (list == nullptr)
    {
        OrvanEngine::Debug::LogWarning(Scripting::NewString(kNullListWarning));
        return;
    }
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<EventDelegate> existing = (*list)[i];
        if (existing != nullptr && existing->Equals(del))
            return;
    }
    // The list gets its own delegate, so changing the target or name of the one passed in does not
    // affect the entry.
    Ref<EventDelegate> copy = New(del->target, del->methodName);
    copy->oneShot = oneShotFlag;
    if (del->arguments != nullptr && del->arguments.Length() > 0)
    {
        const std::int32_t count = del->arguments.Length();
        copy->arguments = Scripting::ArrayRef<Ref<Argument>>::New(count);
        // The array is new but its Argument objects are shared, so a value set on one shows in
        // both delegates.
        for (std::int32_t i = 0; i < count; ++i)
            copy->arguments[i] = del->arguments[i];
    }
    list->Add(copy);
}

bool EventDelegate::Remove(ListRef list, HandlerRef value)
{
    if (list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<EventDelegate> existing = (*list)[i];
        if (existing != nullptr && existing->EqualsHandler(value))
        {
            list->RemoveAt(i);
            return true;
        }
    }
    return false;
}

// Removes only the first match; a null delegate matches the first invalid entry, as in Equals.
bool EventDelegate::Remove(ListRef list, Ref<EventDelegate> del)
{
    if (list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<EventDelegate> existing = (*list)[i];
        if (existing != nullptr && existing->Equals(del))
        {
            list->RemoveAt(i);
            return true;
        }
    }
    return false;
}
