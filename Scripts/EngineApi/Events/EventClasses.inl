// Registration of the event family's generic classes: the parameterless forms
// are registered with the engine's assembly, each constructed form on first
// use as an instance of its generic definition.

#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace OrvanEngine::Events::Detail
{
    inline constexpr const char* kEventsNamespace = "OrvanEngine.Events";

    // The engine's assembly image and a class of it by name.
    ScriptingImagePtr EventImage();
    ScriptingClassPtr EventClass(const char* nameSpace, const char* name);
    // "Name`N" for N arguments, "Name" for none.
    std::string GenericName(const char* name, std::size_t count);

    template <class C, class... T>
    Scripting::ClassBuilder<C> MakeBuilder(const char* nameSpace, const char* name, ScriptingClassPtr parent,
                                           std::string& storage)
    {
        storage = GenericName(name, sizeof...(T));
        Scripting::ClassBuilder<C> builder(EventImage(), nameSpace, storage.c_str(), parent);
        if constexpr (sizeof...(T) > 0)
            builder.GenericInstanceOf(EventClass(nameSpace, storage.c_str()), {Scripting::ClassOf<T>::Get()...});
        return builder;
    }

    template <class... T>
    ScriptingClassPtr RegisterActionClass()
    {
        using Type = OrvanAction<T...>;
        std::string name;
        auto builder = MakeBuilder<Type, T...>("OrvanEngine", "OrvanAction", EventClass("System", "MulticastDelegate"), name);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        return builder.Register();
    }

    template <class... T>
    ScriptingClassPtr RegisterInvokableCallClass()
    {
        using Type = InvokableCall<T...>;
        std::string name;
        auto builder = MakeBuilder<Type, T...>(kEventsNamespace, "InvokableCall", BaseInvokableCall::s_ScriptingClass, name);
        builder.Field("Delegate", &Type::Delegate, kFieldAttributePrivate);
        builder.template Method<&Type::Invoke>("Invoke", kMethodAttributePublic | kMethodAttributeVirtual);
        return builder.Register();
    }

    template <class T0>
    ScriptingClassPtr RegisterCachedInvokableCallClass()
    {
        using Type = CachedInvokableCall<T0>;
        std::string name;
        auto builder = MakeBuilder<Type, T0>(kEventsNamespace, "CachedInvokableCall",
                                             Scripting::ClassOf<InvokableCall<T0>>::Get(), name);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed);
        builder.Field("m_Arg1", &Type::m_Arg1, kFieldAttributePrivate);
        builder.template Method<&Type::Invoke>("Invoke", kMethodAttributePublic | kMethodAttributeVirtual);
        return builder.Register();
    }

    template <class... T>
    ScriptingClassPtr RegisterEventClass()
    {
        using Type = OrvanEvent<T...>;
        std::string name;
        auto builder = MakeBuilder<Type, T...>(kEventsNamespace, "OrvanEvent", OrvanEventBase::s_ScriptingClass, name);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        builder.Field("m_InvokeArray", &Type::m_InvokeArray, kFieldAttributePrivate);
        builder.Field("m_ReusableBox", &Type::m_ReusableBox, kFieldAttributePrivate | kFieldAttributeNotSerialized);
        return builder.Register();
    }
}

namespace Scripting
{
    // Constructed classes are registered once, like the base library's
    // lists; the parameterless forms come with the assembly.
    template <class... T>
    ScriptingClassPtr ClassOf<OrvanEngine::OrvanAction<T...>>::Get()
    {
        if constexpr (sizeof...(T) == 0)
            return OrvanEngine::OrvanAction<>::s_ScriptingClass;
        else
        {
            static const ScriptingClassPtr klass = OrvanEngine::Events::Detail::RegisterActionClass<T...>();
            return klass;
        }
    }

    template <class... T>
    ScriptingClassPtr ClassOf<OrvanEngine::Events::InvokableCall<T...>>::Get()
    {
        if constexpr (sizeof...(T) == 0)
            return OrvanEngine::Events::InvokableCall<>::s_ScriptingClass;
        else
        {
            static const ScriptingClassPtr klass = OrvanEngine::Events::Detail::RegisterInvokableCallClass<T...>();
            return klass;
        }
    }

    template <class T0>
    ScriptingClassPtr ClassOf<OrvanEngine::Events::CachedInvokableCall<T0>>::Get()
    {
        static const ScriptingClassPtr klass = OrvanEngine::Events::Detail::RegisterCachedInvokableCallClass<T0>();
        return klass;
    }

    template <class... T>
    ScriptingClassPtr ClassOf<OrvanEngine::Events::OrvanEvent<T...>>::Get()
    {
        if constexpr (sizeof...(T) == 0)
            return OrvanEngine::Events::OrvanEvent<>::s_ScriptingClass;
        else
        {
            static const ScriptingClassPtr klass = OrvanEngine::Events::Detail::RegisterEventClass<T...>();
            return klass;
        }
    }
}
