// The base class library types the runtime provides beyond the object model:
// System.Type, attributes, delegates, enumerators and the generic list, and
// the runtime side of delegates and coroutine enumerators.

#include "Platform/ManagedRuntime/ManagedAppDomain.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <gc/gc.h>

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    ScriptingClassPtr s_EnumeratorInterface = nullptr;
    ScriptingClassPtr s_ListDefinition = nullptr;
    ScriptingClassPtr s_NullableDefinition = nullptr;
    std::atomic<int> s_ClosureCount{0};

    ScriptingClassPtr RegisterMarker(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                     std::uint32_t flags, bool genericDefinition)
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = nameSpace;
        definition.m_Name = name;
        definition.m_Parent = (flags & kTypeAttributeInterface) != 0 ? nullptr : GetScriptingCorlibClasses().m_Object;
        definition.m_Flags = flags;
        definition.m_IsGenericDefinition = genericDefinition;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        return RegisterScriptingClass(image, definition);
    }

    // The single delegates of a delegate, in order.
    void Flatten(System::MulticastDelegate* delegate, std::vector<System::Delegate*>& out)
    {
        if (delegate == nullptr)
            return;
        if (delegate->m_InvocationList.IsNull())
        {
            out.push_back(delegate);
            return;
        }
        std::int32_t count = delegate->m_InvocationList.Length();
        for (std::int32_t i = 0; i < count; ++i)
            out.push_back(delegate->m_InvocationList[i].Get());
    }

    bool SingleEquals(const System::Delegate* a, const System::Delegate* b)
    {
        return a->GetScriptingClass() == b->GetScriptingClass() && a->m_Target == b->m_Target &&
               a->m_Function.m_Value == b->m_Function.m_Value && a->m_Method.m_Value == b->m_Method.m_Value;
    }

    System::MulticastDelegate* FromList(ScriptingClassPtr klass, const std::vector<System::Delegate*>& list)
    {
        if (list.empty())
            return nullptr;
        if (list.size() == 1)
            return static_cast<System::MulticastDelegate*>(list[0]);
        auto* result = static_cast<System::MulticastDelegate*>(NewScriptingObject(klass));
        if (result == nullptr)
            return nullptr;
        auto array = Scripting::ArrayRef<Scripting::Ref<System::Delegate>>::New(std::intptr_t(list.size()));
        if (array.IsNull())
            return nullptr;
        for (std::size_t i = 0; i < list.size(); ++i)
            array.Data()[i] = list[i];
        // The combined delegate answers Target and Method like its last
        // handler.
        result->m_Target = list.back()->m_Target;
        result->m_Function = list.back()->m_Function;
        result->m_Method = list.back()->m_Method;
        result->m_InvocationList = array;
        return result;
    }
}

ScriptingClassPtr GetScriptingEnumeratorInterface()
{
    return s_EnumeratorInterface;
}

ScriptingClassPtr GetScriptingListDefinition()
{
    return s_ListDefinition;
}

ScriptingClassPtr GetScriptingNullableDefinition()
{
    return s_NullableDefinition;
}

void* GetScriptingMemoryBase(const void* pointer)
{
    return pointer != nullptr ? GC_base(const_cast<void*>(pointer)) : nullptr;
}

void System::ObsoleteAttribute::Construct(const char* message)
{
    m_Message = Scripting::NewString(message);
}

void RegisterScriptingCorlibExtras(ScriptingImagePtr image)
{
    ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
    {
        Scripting::ClassBuilder<System::Type> builder(image, "System", "Type", object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable).HasReferences(false);
        builder.Field("_impl", &System::Type::m_Class, kFieldAttributePrivate);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<System::Attribute> builder(image, "System", "Attribute", object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSerializable).HasReferences(false);
        const ScriptingClassPtr attribute = builder.Register();
        Scripting::ClassBuilder<System::ObsoleteAttribute> obsolete(image, "System", "ObsoleteAttribute", attribute);
        obsolete.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
        obsolete.Field("_message", &System::ObsoleteAttribute::m_Message, kFieldAttributePrivate);
        obsolete.Method<&System::ObsoleteAttribute::get_Message>("get_Message");
        obsolete.Property("Message", "get_Message");
        obsolete.Register();
    }
    {
        // The interface's own methods, which implementations override by
        // signature (ScriptingObjectGetVirtualMethod).
        ScriptingClassDefinition definition;
        definition.m_Namespace = "System.Collections";
        definition.m_Name = "IEnumerator";
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        const std::uint32_t abstractFlags = kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract;
        ScriptingMethodRecord moveNext;
        moveNext.m_Name = "MoveNext";
        moveNext.m_Flags = abstractFlags;
        moveNext.m_ReturnClass = [] { return GetScriptingCorlibClasses().m_Boolean; };
        ScriptingMethodRecord current;
        current.m_Name = "get_Current";
        current.m_Flags = abstractFlags;
        current.m_ReturnClass = [] { return GetScriptingCorlibClasses().m_Object; };
        definition.m_Members.m_Methods.push_back(std::move(moveNext));
        definition.m_Members.m_Methods.push_back(std::move(current));
        s_EnumeratorInterface = RegisterScriptingClass(image, definition);
    }
    s_ListDefinition = RegisterMarker(image, "System.Collections.Generic", "List`1",
                                      kTypeAttributePublic | kTypeAttributeSerializable, true);
    {
        // A value-type definition without instances: only its constructed
        // types are ever allocated or boxed.
        ScriptingClassDefinition definition;
        definition.m_Namespace = "System";
        definition.m_Name = "Nullable`1";
        definition.m_Parent = GetScriptingCorlibClasses().m_ValueType;
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout |
                             kTypeAttributeSerializable;
        definition.m_Kind = ScriptingTypeKind::ValueType;
        definition.m_IsGenericDefinition = true;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        s_NullableDefinition = RegisterScriptingClass(image, definition);
    }

    ScriptingClassPtr delegate;
    {
        Scripting::ClassBuilder<System::Delegate> builder(image, "System", "Delegate", object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSerializable);
        builder.Field("m_target", &System::Delegate::m_Target, kFieldAttributePrivate);
        builder.Field("method_ptr", &System::Delegate::m_Function, kFieldAttributePrivate);
        builder.Field("method", &System::Delegate::m_Method, kFieldAttributePrivate);
        delegate = builder.Register();
    }
    {
        Scripting::ClassBuilder<System::MulticastDelegate> builder(image, "System", "MulticastDelegate", delegate);
        builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSerializable);
        builder.Field("delegates", &System::MulticastDelegate::m_InvocationList, kFieldAttributePrivate);
        builder.Register();
    }
    {
        const ScriptingClassPtr eventArgs = Scripting::RegisterClass<System::EventArgs>(image, "System", "EventArgs", object);
        Scripting::ClassBuilder<System::UnhandledExceptionEventArgs> builder(image, "System", "UnhandledExceptionEventArgs",
                                                                            eventArgs);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
        builder.Field("exception", &System::UnhandledExceptionEventArgs::m_Exception, kFieldAttributePrivate);
        builder.Field("m_isTerminating", &System::UnhandledExceptionEventArgs::m_IsTerminating, kFieldAttributePrivate);
        builder.Method<&System::UnhandledExceptionEventArgs::get_ExceptionObject>("get_ExceptionObject");
        builder.Method<&System::UnhandledExceptionEventArgs::get_IsTerminating>("get_IsTerminating");
        builder.Property("ExceptionObject", "get_ExceptionObject").Property("IsTerminating", "get_IsTerminating");
        builder.Register();
    }
    {
        Scripting::ClassBuilder<System::UnhandledExceptionEventHandler> builder(
            image, "System", "UnhandledExceptionEventHandler", ScriptingClassFromName(image, "System", "MulticastDelegate"));
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<System::AppDomain> builder(image, "System", "AppDomain", object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        builder.Method<&System::AppDomain::add_UnhandledException>("add_UnhandledException",
                                                                   kMethodAttributePublic | kMethodAttributeStatic);
        builder.Method<&System::AppDomain::remove_UnhandledException>("remove_UnhandledException",
                                                                      kMethodAttributePublic | kMethodAttributeStatic);
        builder.Register();
    }
    {
        using Scripting::CoroutineEnumerator;
        Scripting::ClassBuilder<CoroutineEnumerator> builder(image, "System.Runtime.CompilerServices",
                                                             "IteratorEnumerator", object);
        builder.Flags(kTypeAttributeSealed).Interface(s_EnumeratorInterface);
        builder.Field("frame", &CoroutineEnumerator::m_Frame, kFieldAttributePrivate);
        builder.Field("handle", &CoroutineEnumerator::m_Handle, kFieldAttributePrivate);
        builder.Field("current", &CoroutineEnumerator::m_Current, kFieldAttributePrivate);
        builder.Field("finished", &CoroutineEnumerator::m_Finished, kFieldAttributePrivate);
        builder.Method<&CoroutineEnumerator::MoveNext>("MoveNext", kMethodAttributePublic | kMethodAttributeVirtual);
        builder.Method<&CoroutineEnumerator::get_Current>("get_Current", kMethodAttributePublic | kMethodAttributeVirtual);
        builder.Method<&CoroutineEnumerator::Reset>("Reset", kMethodAttributePublic | kMethodAttributeVirtual);
        builder.Property("Current", "get_Current");
        builder.Register();
    }
}

// ---- Delegates ----

bool ScriptingDelegateEquals(const System::Delegate* a, const System::Delegate* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    std::vector<System::Delegate*> left;
    std::vector<System::Delegate*> right;
    Flatten(static_cast<System::MulticastDelegate*>(const_cast<System::Delegate*>(a)), left);
    Flatten(static_cast<System::MulticastDelegate*>(const_cast<System::Delegate*>(b)), right);
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        if (!SingleEquals(left[i], right[i]))
            return false;
    }
    return true;
}

System::MulticastDelegate* CombineScriptingDelegates(System::MulticastDelegate* a, System::MulticastDelegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->GetScriptingClass() != b->GetScriptingClass())
        ThrowScriptingException(NewScriptingException(System::ArgumentException::s_ScriptingClass,
                                                      "Delegates must be of the same type."));
    std::vector<System::Delegate*> list;
    Flatten(a, list);
    Flatten(b, list);
    return FromList(a->GetScriptingClass(), list);
}

System::MulticastDelegate* RemoveScriptingDelegate(System::MulticastDelegate* source, System::MulticastDelegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    std::vector<System::Delegate*> list;
    std::vector<System::Delegate*> removed;
    Flatten(source, list);
    Flatten(value, removed);
    if (removed.size() > list.size())
        return source;
    // The last occurrence of the whole sequence goes, as managed code
    // expects from "-=".
    for (std::size_t start = list.size() - removed.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (std::size_t i = 0; i < removed.size() && match; ++i)
            match = SingleEquals(list[start + i], removed[i]);
        if (match)
        {
            list.erase(list.begin() + std::ptrdiff_t(start), list.begin() + std::ptrdiff_t(start + removed.size()));
            return FromList(source->GetScriptingClass(), list);
        }
    }
    return source;
}

System::MulticastDelegate* NewScriptingDelegate(ScriptingClassPtr klass, System::Object* target, void* function,
                                                ScriptingMethodPtr method)
{
    auto* delegate = static_cast<System::MulticastDelegate*>(NewScriptingObject(klass));
    if (delegate == nullptr)
        return nullptr;
    delegate->m_Target = target;
    delegate->m_Function.m_Value = reinterpret_cast<std::intptr_t>(function);
    delegate->m_Method.m_Value = reinterpret_cast<std::intptr_t>(method);
    return delegate;
}

ScriptingObjectPtr CallScriptingDelegateRecord(System::Delegate* single, void** arguments)
{
    auto method = reinterpret_cast<ScriptingMethodPtr>(single->m_Method.m_Value);
    if (method == nullptr)
        ThrowScriptingNullReference();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(method, single->m_Target.Get(), arguments, &exception);
    if (exception != nullptr)
        ThrowScriptingException(exception);
    return result;
}

// ---- The domain's unhandled-exception event ----

namespace
{
    // Read on the finalizer thread, changed on the main thread. A static of
    // the program: the collector scans it as a root.
    std::mutex s_UnhandledMutex;
    Scripting::Ref<System::UnhandledExceptionEventHandler> s_UnhandledHandlers;
}

void System::AppDomain::add_UnhandledException(Scripting::Ref<UnhandledExceptionEventHandler> handler)
{
    std::lock_guard<std::mutex> lock(s_UnhandledMutex);
    s_UnhandledHandlers = Scripting::Combine(s_UnhandledHandlers, handler);
}

void System::AppDomain::remove_UnhandledException(Scripting::Ref<UnhandledExceptionEventHandler> handler)
{
    std::lock_guard<std::mutex> lock(s_UnhandledMutex);
    s_UnhandledHandlers = Scripting::Remove(s_UnhandledHandlers, handler);
}

bool RaiseScriptingUnhandledException(ScriptingExceptionPtr exception, bool terminating)
{
    Scripting::Ref<System::UnhandledExceptionEventHandler> handlers;
    {
        std::lock_guard<std::mutex> lock(s_UnhandledMutex);
        handlers = s_UnhandledHandlers;
    }
    if (handlers.IsNull() || System::UnhandledExceptionEventArgs::s_ScriptingClass == nullptr)
        return false;
    auto* arguments = static_cast<System::UnhandledExceptionEventArgs*>(
        NewScriptingObject(System::UnhandledExceptionEventArgs::s_ScriptingClass));
    if (arguments == nullptr)
        return false;
    arguments->m_Exception = exception;
    arguments->m_IsTerminating = terminating;
    // Each handler on its own: one that throws leaves the rest to run.
    std::vector<System::Delegate*> singles;
    Flatten(handlers.Get(), singles);
    for (System::Delegate* single : singles)
    {
        try
        {
            static_cast<System::UnhandledExceptionEventHandler*>(single)->Invoke(nullptr, arguments);
        }
        catch (const ThrownScriptingException&)
        {
        }
    }
    return true;
}

void ClearScriptingUnhandledExceptionHandlers()
{
    std::lock_guard<std::mutex> lock(s_UnhandledMutex);
    s_UnhandledHandlers = nullptr;
}

ScriptingMethodPtr ScriptingDelegateMethodOfInvoker(const void* invoker)
{
    return ScriptingMethodFromPointer(invoker);
}

ScriptingClassPtr RegisterScriptingClosureClass(std::uint32_t instanceSize, std::uint32_t alignment,
                                                void (*installVTable)(void*))
{
    std::string name = "<>c__DisplayClass" + std::to_string(s_ClosureCount.fetch_add(1));
    ScriptingClassDefinition definition;
    definition.m_Namespace = "";
    definition.m_Name = name.c_str();
    definition.m_Parent = GetScriptingCorlibClasses().m_Object;
    definition.m_Flags = kTypeAttributeSealed;
    definition.m_InstanceSize = instanceSize;
    definition.m_NativeSize = instanceSize;
    definition.m_NativeAlignment = alignment;
    definition.m_InstallVTable = installVTable;
    definition.m_FieldsUnlisted = true;
    return RegisterScriptingClass(GetCorlibImage(), definition);
}

// ---- Coroutine enumerators ----

namespace
{
    // A frame the collector found unreachable before its body ended, with
    // the offset of the coroutine's own address in it: kept here, in
    // uncollectable (so scanned) memory, until the main thread destroys it.
    struct UnreachableFrame
    {
        UnreachableFrame* next;
        void* frame;
        std::uintptr_t offset;
    };

    std::mutex s_UnreachableFramesLock;
    UnreachableFrame* s_UnreachableFrames = nullptr;

    // On the finalizer thread. The locals' destructors may reach anything
    // of the engine's, so they wait for the main thread; the frame and what
    // it holds stay alive meanwhile.
    void GC_CALLBACK OnFrameUnreachable(void* frame, void* offset)
    {
        auto* entry = static_cast<UnreachableFrame*>(GC_MALLOC_UNCOLLECTABLE(sizeof(UnreachableFrame)));
        if (entry == nullptr)
        {
            ReportLogEntry("ManagedRuntime: out of memory keeping an unfinished coroutine frame for its destructors", 0,
                           "", 0, kLogModeError, 0);
            return;
        }
        entry->frame = frame;
        entry->offset = reinterpret_cast<std::uintptr_t>(offset);
        std::lock_guard<std::mutex> lock(s_UnreachableFramesLock);
        entry->next = s_UnreachableFrames;
        s_UnreachableFrames = entry;
    }
}

void DestroyUnreachableCoroutineFrames()
{
    UnreachableFrame* entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_UnreachableFramesLock);
        entry = s_UnreachableFrames;
        s_UnreachableFrames = nullptr;
    }
    while (entry != nullptr)
    {
        UnreachableFrame* next = entry->next;
        // Runs the destructors of what the body holds where it stopped; the
        // memory is left to the collector once the entry lets it go.
        std::coroutine_handle<Scripting::Enumerator::promise_type>::from_address(static_cast<char*>(entry->frame) +
                                                                                 entry->offset)
            .destroy();
        GC_FREE(entry);
        entry = next;
    }
}

void* Scripting::AllocateCoroutineFrame(std::size_t size) noexcept
{
    // The collector's ordinary scanned kind: a frame is no managed object
    // (no vtable), and the reachability scan walks blocks of that kind.
    if (GetCurrentScriptingThreadRecord() == nullptr)
    {
        ReportLogEntry("ManagedRuntime: coroutine frame refused: the thread is not attached to the scripting runtime",
                       0, "", 0, kLogModeError, 0);
        return nullptr;
    }
    return GC_MALLOC(size);
}

Scripting::Enumerator Scripting::Enumerator::promise_type::get_return_object()
{
    auto handle = std::coroutine_handle<promise_type>::from_promise(*this);
    // The collector recognises only pointers to the start of a block in the
    // heap; the enumerator keeps one so the frame lives as long as it does.
    void* frame = GetScriptingMemoryBase(handle.address());
    // A frame left unreachable before its body ends (a routine stopped, an
    // enumerator dropped) still holds locals that own native memory: its
    // destructors are run by DestroyUnreachableCoroutineFrames. The offset
    // is no heap address, so it keeps nothing alive.
    const auto offset = std::uintptr_t(static_cast<char*>(handle.address()) - static_cast<char*>(frame));
    GC_register_finalizer_no_order(frame, &OnFrameUnreachable, reinterpret_cast<void*>(offset), nullptr, nullptr);
    auto* enumerator = static_cast<CoroutineEnumerator*>(NewScriptingObject(CoroutineEnumerator::s_ScriptingClass));
    if (enumerator != nullptr)
    {
        enumerator->m_Handle = handle.address();
        enumerator->m_Frame = frame;
    }
    return Enumerator(enumerator);
}

bool Scripting::CoroutineEnumerator::MoveNext()
{
    if (m_Finished || m_Handle == nullptr)
        return false;
    auto handle = std::coroutine_handle<Enumerator::promise_type>::from_address(m_Handle);
    handle.resume();
    Enumerator::promise_type& promise = handle.promise();
    if (!promise.m_Exception && !handle.done())
    {
        m_Current = promise.m_Current;
        return true;
    }
    std::exception_ptr exception = std::move(promise.m_Exception);
    m_Finished = true;
    m_Current = nullptr;
    // Runs the frame's destructors; the memory is left to the collector,
    // which is to destroy nothing more of it.
    GC_register_finalizer_no_order(m_Frame, nullptr, nullptr, nullptr, nullptr);
    handle.destroy();
    m_Handle = nullptr;
    m_Frame = nullptr;
    if (exception)
        std::rethrow_exception(exception);
    return false;
}

void Scripting::CoroutineEnumerator::Reset()
{
    ThrowScriptingException(NewScriptingException(System::NotSupportedException::s_ScriptingClass,
                                                  "Specified method is not supported."));
}
