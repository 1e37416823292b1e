#pragma once
// Class registration: fills a class record from a C++ type and registers it.
//
// A managed reference class declares ORVAN_SCRIPTING_CLASS(Type) in its body;
// a value type is a plain struct whose members carry no initialisers,
// optionally with a static s_ScriptingClass; an enum is a C++ enum.
//
//     Scripting::ClassBuilder<Player> builder(image, "Game", "Player", parent);
//     ORVAN_SCRIPTING_FIELD(builder, m_Health);           // name "m_Health"
//     builder.Field("volume", &Player::m_Volume);         // another name
//     ORVAN_SCRIPTING_METHOD(builder, Jump);              // instance method
//     builder.Method<&Player::Construct>(".ctor");
//     builder.Register();
//
// Every data member is registered, in declaration order: that order is the
// stored field order of scripts. A test compares each class's registered
// fields with its C++ layout, so a member left out fails it.
//
// A class whose C++ type has a member function Finalize() gets it as its
// finalizer; it runs on the finalizer thread, and anything it throws is
// caught and logged. Registration runs on the main thread during start-up.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#define ORVAN_SCRIPTING_FIELD(builder, member) \
    (builder).Field(#member, &std::remove_reference_t<decltype(builder)>::Class::member)
#define ORVAN_SCRIPTING_STATIC_FIELD(builder, member) \
    (builder).StaticField(#member, &std::remove_reference_t<decltype(builder)>::Class::member)
#define ORVAN_SCRIPTING_METHOD(builder, method) \
    (builder).template Method<&std::remove_reference_t<decltype(builder)>::Class::method>(#method)
#define ORVAN_SCRIPTING_STATIC_METHOD(builder, method)                                                \
    (builder).template Method<&std::remove_reference_t<decltype(builder)>::Class::method>(#method, \
                                                                                           kMethodAttributePublic | kMethodAttributeStatic)

namespace Scripting
{
    // ---- How C++ values cross the invoker ----

    template <class T>
    struct IsManagedReference : std::false_type
    {
    };
    template <class T>
    struct IsManagedReference<Ref<T>> : std::true_type
    {
    };
    template <class T>
    struct IsManagedReference<ArrayRef<T>> : std::true_type
    {
    };

    // An argument entry: the reference itself for references, the address
    // of the value otherwise.
    template <class P>
    struct InvokerArgument
    {
        static P Get(void* entry) { return *static_cast<const P*>(entry); }
    };
    template <>
    struct InvokerArgument<bool>
    {
        static bool Get(void* entry) { return *static_cast<const std::uint8_t*>(entry) != 0; }
    };
    template <class T>
    struct InvokerArgument<Ref<T>>
    {
        static Ref<T> Get(void* entry) { return Ref<T>(static_cast<T*>(static_cast<System::Object*>(entry))); }
    };
    // A by-reference (out or ref) parameter of a reference type: the entry
    // is the address of the caller's slot, which the method may overwrite.
    template <class T>
    struct InvokerArgument<Ref<T>*>
    {
        static Ref<T>* Get(void* entry) { return static_cast<Ref<T>*>(entry); }
    };
    template <class T>
    struct InvokerArgument<ArrayRef<T>>
    {
        static ArrayRef<T> Get(void* entry) { return ArrayRef<T>(static_cast<System::Array*>(entry)); }
    };

    template <class R>
    ScriptingObjectPtr BoxInvokerResult(const R& result)
    {
        if constexpr (IsManagedReference<R>::value)
            return result.Get();
        else if constexpr (std::is_same_v<R, bool>)
        {
            Bool value = result;
            return BoxScriptingValue(ClassOf<Bool>::Get(), &value);
        }
        else
            return BoxScriptingValue(ClassOf<R>::Get(), &result);
    }

    template <class T>
    using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

    // A parameter that passes a value back (ref or out): a non-const lvalue
    // reference. Its entry is the address of the caller's slot, for values
    // and references alike.
    template <class A>
    constexpr bool kIsByRefParameter =
        std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

    template <class A>
    decltype(auto) GetInvokerArgument(void* entry)
    {
        if constexpr (kIsByRefParameter<A>)
            return *static_cast<Plain<A>*>(entry);
        else
            return InvokerArgument<Plain<A>>::Get(entry);
    }

    template <class F>
    struct FunctionTraits;
    template <class R, class... A>
    struct FunctionTraits<R (*)(A...)>
    {
        using Class = void;
        using Return = R;
        static constexpr bool kIsStatic = true;
    };
    template <class C, class R, class... A>
    struct FunctionTraits<R (C::*)(A...)>
    {
        using Class = C;
        using Return = R;
        static constexpr bool kIsStatic = false;
    };
    template <class C, class R, class... A>
    struct FunctionTraits<R (C::*)(A...) const>
    {
        using Class = C;
        using Return = R;
        static constexpr bool kIsStatic = false;
    };

    // The receiver of an instance method: the object itself, or for a
    // value type's method the value inside the box it is called on.
    template <class C>
    C* InvokerTarget(ScriptingObjectPtr self)
    {
        if (self == nullptr)
            ThrowScriptingNullReference();
        if constexpr (std::is_base_of_v<System::Object, std::remove_const_t<C>>)
            return static_cast<C*>(self);
        else
            return static_cast<C*>(UnboxScriptingObject(self));
    }

    template <auto F, class C, class R, class... A, std::size_t... I>
    ScriptingObjectPtr CallThroughInvoker(ScriptingObjectPtr self, void** arguments, std::index_sequence<I...>)
    {
        (void)arguments;
        if constexpr (std::is_void_v<C>)
        {
            (void)self;
            if constexpr (std::is_void_v<R>)
            {
                F(GetInvokerArgument<A>(arguments[I])...);
                return nullptr;
            }
            else
                return BoxInvokerResult<Plain<R>>(F(GetInvokerArgument<A>(arguments[I])...));
        }
        else
        {
            C* target = InvokerTarget<C>(self);
            if constexpr (std::is_void_v<R>)
            {
                (target->*F)(GetInvokerArgument<A>(arguments[I])...);
                return nullptr;
            }
            else
                return BoxInvokerResult<Plain<R>>((target->*F)(GetInvokerArgument<A>(arguments[I])...));
        }
    }

    // The value-type result written in place: a managed boolean as its byte.
    template <class R>
    void StoreInvokerResult(void* result, const R& value)
    {
        if constexpr (std::is_same_v<R, bool>)
        {
            Bool stored = value;
            std::memcpy(result, &stored, sizeof(stored));
        }
        else
        {
            std::memcpy(result, &value, sizeof(R));
        }
    }

    template <auto F, class C, class R, class... A, std::size_t... I>
    void CallThroughValueInvoker(ScriptingObjectPtr self, void** arguments, void* result, std::index_sequence<I...>)
    {
        (void)arguments;
        if constexpr (std::is_void_v<C>)
        {
            (void)self;
            StoreInvokerResult<Plain<R>>(result, F(GetInvokerArgument<A>(arguments[I])...));
        }
        else
        {
            C* target = InvokerTarget<C>(self);
            StoreInvokerResult<Plain<R>>(result, (target->*F)(GetInvokerArgument<A>(arguments[I])...));
        }
    }

    // Whether a method with this return type gets a value invoker: values
    // that are copied as bytes, as the boxes hold them.
    template <class R>
    constexpr bool kReturnsValue = !std::is_void_v<R> && !IsManagedReference<Plain<R>>::value &&
                                   std::is_trivially_copyable_v<Plain<R>>;

    template <auto F, class Signature = decltype(F)>
    struct MethodInvoker;
    template <auto F, class R, class... A>
    struct MethodInvoker<F, R (*)(A...)>
    {
        static ScriptingObjectPtr Invoke(ScriptingObjectPtr self, void** arguments)
        {
            return CallThroughInvoker<F, void, R, A...>(self, arguments, std::index_sequence_for<A...>{});
        }
        static void InvokeValue(ScriptingObjectPtr self, void** arguments, void* result)
        {
            if constexpr (kReturnsValue<R>)
                CallThroughValueInvoker<F, void, R, A...>(self, arguments, result, std::index_sequence_for<A...>{});
        }
        static constexpr bool kHasValueInvoker = kReturnsValue<R>;
        static void AddParameters(std::vector<ScriptingClassGetter>& parameters, std::vector<bool>& byRef)
        {
            (parameters.push_back(&ClassOf<Plain<A>>::Get), ...);
            (byRef.push_back(kIsByRefParameter<A>), ...);
        }
    };
    template <auto F, class C, class R, class... A>
    struct MethodInvoker<F, R (C::*)(A...)>
    {
        static ScriptingObjectPtr Invoke(ScriptingObjectPtr self, void** arguments)
        {
            return CallThroughInvoker<F, C, R, A...>(self, arguments, std::index_sequence_for<A...>{});
        }
        static void InvokeValue(ScriptingObjectPtr self, void** arguments, void* result)
        {
            if constexpr (kReturnsValue<R>)
                CallThroughValueInvoker<F, C, R, A...>(self, arguments, result, std::index_sequence_for<A...>{});
        }
        static constexpr bool kHasValueInvoker = kReturnsValue<R>;
        static void AddParameters(std::vector<ScriptingClassGetter>& parameters, std::vector<bool>& byRef)
        {
            (parameters.push_back(&ClassOf<Plain<A>>::Get), ...);
            (byRef.push_back(kIsByRefParameter<A>), ...);
        }
    };
    template <auto F, class C, class R, class... A>
    struct MethodInvoker<F, R (C::*)(A...) const>
    {
        static ScriptingObjectPtr Invoke(ScriptingObjectPtr self, void** arguments)
        {
            return CallThroughInvoker<F, const C, R, A...>(self, arguments, std::index_sequence_for<A...>{});
        }
        static void InvokeValue(ScriptingObjectPtr self, void** arguments, void* result)
        {
            if constexpr (kReturnsValue<R>)
                CallThroughValueInvoker<F, const C, R, A...>(self, arguments, result, std::index_sequence_for<A...>{});
        }
        static constexpr bool kHasValueInvoker = kReturnsValue<R>;
        static void AddParameters(std::vector<ScriptingClassGetter>& parameters, std::vector<bool>& byRef)
        {
            (parameters.push_back(&ClassOf<Plain<A>>::Get), ...);
            (byRef.push_back(kIsByRefParameter<A>), ...);
        }
    };

    // Byte offset of a member in T, computed on uninitialised storage
    // (only the address is formed, nothing is read).
    template <class T, class M>
    std::uint32_t MemberOffset(M T::*member)
    {
        alignas(T) unsigned char storage[sizeof(T)];
        T* object = reinterpret_cast<T*>(storage);
        return std::uint32_t(reinterpret_cast<unsigned char*>(&(object->*member)) - storage);
    }

    template <class A, class... Args>
    ScriptingAttribute MakeAttribute(Args... arguments)
    {
        ScriptingAttribute attribute;
        attribute.m_Class = &ClassOf<A>::Get;
        if constexpr (sizeof...(Args) > 0)
        {
            attribute.m_Construct = [=]() -> ScriptingObjectPtr {
                auto* instance = static_cast<A*>(NewScriptingObject(ClassOf<A>::Get()));
                if (instance != nullptr)
                    instance->Construct(arguments...);
                return instance;
            };
        }
        return attribute;
    }

    enum class ClassKind
    {
        Reference,
        ValueType,
    };

    // Collects what a registration says about T, then registers it.
    template <class T>
    class ClassBuilder
    {
    public:
        using Class = T;

        // A reference class (parent given) or a value type (parent is
        // System.ValueType).
        ClassBuilder(ScriptingImagePtr image, const char* nameSpace, const char* name, ScriptingClassPtr parent,
                     ClassKind kind = ClassKind::Reference)
            : m_Image(image), m_Kind(kind)
        {
            m_Definition.m_Namespace = nameSpace;
            m_Definition.m_Name = name;
            m_Definition.m_Parent = parent;
            m_Definition.m_NativeSize = std::uint32_t(sizeof(T));
            m_Definition.m_NativeAlignment = std::uint32_t(alignof(T));
            if constexpr (kCanBeValueType)
            {
                if (kind == ClassKind::ValueType)
                {
                    m_Definition.m_Parent = GetScriptingCorlibClasses().m_ValueType;
                    m_Definition.m_Kind = ScriptingTypeKind::ValueType;
                    m_Definition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout;
                    m_Definition.m_InstanceSize = std::uint32_t(sizeof(Boxed<T>));
                    m_Definition.m_ValueSize = std::uint32_t(sizeof(T));
                    return;
                }
            }
            m_Kind = ClassKind::Reference;
            m_Definition.m_InstanceSize = std::uint32_t(sizeof(T));
        }

        ClassBuilder& Flags(std::uint32_t flags)
        {
            std::uint32_t fixed = m_Kind == ClassKind::ValueType ? kTypeAttributeSealed | kTypeAttributeSequentialLayout : 0;
            m_Definition.m_Flags = flags | fixed;
            return *this;
        }
        ClassBuilder& TypeKind(ScriptingTypeKind kind)
        {
            m_Definition.m_Kind = kind;
            return *this;
        }
        ClassBuilder& Interface(ScriptingClassPtr implemented)
        {
            m_Definition.m_Interfaces.push_back(implemented);
            return *this;
        }
        ClassBuilder& DeclaringType(ScriptingClassPtr outer)
        {
            m_Definition.m_DeclaringType = outer;
            return *this;
        }
        ClassBuilder& HasReferences(bool hasReferences)
        {
            m_Definition.m_HasReferences = hasReferences;
            return *this;
        }
        ClassBuilder& Statics(const void* address, std::size_t size)
        {
            m_Definition.m_Statics.push_back({address, size});
            return *this;
        }
        ClassBuilder& GenericInstanceOf(ScriptingClassPtr definition, std::vector<ScriptingClassPtr> arguments)
        {
            m_Definition.m_GenericDefinition = definition;
            m_Definition.m_GenericArguments = std::move(arguments);
            return *this;
        }

        template <class M, class C>
        ClassBuilder& Field(const char* name, M C::*member, std::uint32_t flags = kFieldAttributePublic)
        {
            static_assert(std::is_base_of_v<C, T>, "a member of the registered type");
            ScriptingField field;
            field.m_Name = name;
            field.m_TypeClass = &ClassOf<M>::Get;
            field.m_Flags = flags;
            field.m_Offset = MemberOffset<T, M>(member);
            if (m_Kind == ClassKind::ValueType)
                field.m_Offset += std::uint32_t(kScriptingObjectHeaderSize);
            field.m_Size = std::uint32_t(sizeof(M));
            field.m_Alignment = std::uint32_t(alignof(M));
            m_Definition.m_Members.m_Fields.push_back(std::move(field));
            m_LastAttributes = &m_Definition.m_Members.m_Fields.back().m_Attributes;
            return *this;
        }

        // A field described by hand: the value field of a primitive, which
        // is the C++ value itself. offset includes the header.
        ClassBuilder& RawField(const char* name, ScriptingClassGetter type, std::uint32_t offset, std::uint32_t size,
                               std::uint32_t alignment, std::uint32_t flags)
        {
            ScriptingField field;
            field.m_Name = name;
            field.m_TypeClass = type;
            field.m_Flags = flags;
            field.m_Offset = offset;
            field.m_Size = size;
            field.m_Alignment = alignment;
            m_Definition.m_Members.m_Fields.push_back(std::move(field));
            m_LastAttributes = &m_Definition.m_Members.m_Fields.back().m_Attributes;
            return *this;
        }

        // A static field; its storage is read by the reachability scan.
        template <class M>
        ClassBuilder& StaticField(const char* name, M* address, std::uint32_t flags = kFieldAttributePublic)
        {
            ScriptingField field;
            field.m_Name = name;
            field.m_TypeClass = &ClassOf<M>::Get;
            field.m_Flags = flags | kFieldAttributeStatic;
            field.m_Size = std::uint32_t(sizeof(M));
            field.m_Alignment = std::uint32_t(alignof(M));
            field.m_StaticAddress = address;
            m_Definition.m_Members.m_StaticFields.push_back(std::move(field));
            m_LastAttributes = &m_Definition.m_Members.m_StaticFields.back().m_Attributes;
            return *this;
        }

        // A literal constant: listed, without storage.
        template <class M>
        ClassBuilder& Constant(const char* name, std::uint32_t flags = kFieldAttributePrivate)
        {
            ScriptingField field;
            field.m_Name = name;
            field.m_TypeClass = &ClassOf<M>::Get;
            field.m_Flags = flags | kFieldAttributeStatic | kFieldAttributeLiteral;
            field.m_Size = std::uint32_t(sizeof(M));
            field.m_Alignment = std::uint32_t(alignof(M));
            m_Definition.m_Members.m_StaticFields.push_back(std::move(field));
            m_LastAttributes = &m_Definition.m_Members.m_StaticFields.back().m_Attributes;
            return *this;
        }

        // A method of T (member function) or a static method (free
        // function); static-ness follows the C++ function unless flags say
        // static.
        template <auto F>
        ClassBuilder& Method(const char* name, std::uint32_t flags = kMethodAttributePublic)
        {
            using Traits = FunctionTraits<decltype(F)>;
            ScriptingMethodRecord method;
            method.m_Name = name;
            method.m_Flags = flags | (Traits::kIsStatic ? kMethodAttributeStatic : 0u);
            if constexpr (!std::is_void_v<typename Traits::Return>)
            {
                using R = Plain<typename Traits::Return>;
                if constexpr (std::is_same_v<R, bool>)
                    method.m_ReturnClass = &ClassOf<Bool>::Get;
                else
                    method.m_ReturnClass = &ClassOf<R>::Get;
            }
            MethodInvoker<F>::AddParameters(method.m_ParameterClasses, method.m_ParameterByRef);
            method.m_Invoker = &MethodInvoker<F>::Invoke;
            if constexpr (MethodInvoker<F>::kHasValueInvoker)
                method.m_ValueInvoker = &MethodInvoker<F>::InvokeValue;
            if constexpr (Traits::kIsStatic)
                method.m_NativePointer = reinterpret_cast<const void*>(F);
            m_Definition.m_Members.m_Methods.push_back(std::move(method));
            m_LastAttributes = &m_Definition.m_Members.m_Methods.back().m_Attributes;
            return *this;
        }

        // Names the parameters of the method registered last, in order;
        // unnamed parameters answer "".
        ClassBuilder& ParameterNames(std::initializer_list<const char*> names)
        {
            if (!m_Definition.m_Members.m_Methods.empty())
            {
                std::vector<std::string>& target = m_Definition.m_Members.m_Methods.back().m_ParameterNames;
                target.clear();
                for (const char* name : names)
                    target.emplace_back(name != nullptr ? name : "");
            }
            return *this;
        }

        // The method registered last is an iterator method: its managed
        // return type is System.Collections.IEnumerator, whatever object
        // its C++ form returns.
        ClassBuilder& ReturnsEnumerator()
        {
            if (!m_Definition.m_Members.m_Methods.empty())
                m_Definition.m_Members.m_Methods.back().m_ReturnClass = &GetScriptingEnumeratorInterface;
            return *this;
        }

        // Getter and setter are the names of methods registered on T.
        ClassBuilder& Property(const char* name, const char* getter, const char* setter = "")
        {
            m_Definition.m_Members.m_Properties.push_back({name, getter != nullptr ? getter : "", setter != nullptr ? setter : ""});
            return *this;
        }

        // An attribute on the class itself.
        template <class A, class... Args>
        ClassBuilder& ClassAttribute(Args... arguments)
        {
            m_Definition.m_Members.m_Attributes.push_back(MakeAttribute<A>(arguments...));
            return *this;
        }
        // An attribute on the member registered last. A with arguments has
        // a member Construct(arguments...) that stores them.
        template <class A, class... Args>
        ClassBuilder& Attribute(Args... arguments)
        {
            if (m_LastAttributes != nullptr)
                m_LastAttributes->push_back(MakeAttribute<A>(arguments...));
            return *this;
        }

        ScriptingClassPtr Register()
        {
            if constexpr (kCanBeValueType)
            {
                if (m_Kind == ClassKind::ValueType)
                    m_Definition.m_InstallVTable = &InstallVTable<Boxed<T>>;
            }
            if (m_Kind == ClassKind::Reference && (m_Definition.m_Flags & (kTypeAttributeAbstract | kTypeAttributeInterface)) == 0)
            {
                if constexpr (std::is_default_constructible_v<T>)
                    m_Definition.m_InstallVTable = &InstallVTable<T>;
            }
            if constexpr (requires { T::kIsScriptingDelegate; })
                AddDelegateInvoke();
            if constexpr (requires(T* object) { object->Finalize(); })
                m_Definition.m_Finalizer = [](ScriptingObjectPtr object) { static_cast<T*>(object)->Finalize(); };
            ScriptingClassPtr klass = RegisterScriptingClass(m_Image, m_Definition);
            if (klass != nullptr)
            {
                if constexpr (std::is_enum_v<T>)
                    EnumClassSlot<T>::s_Class = klass;
                else if constexpr (requires { T::s_ScriptingClass; })
                    T::s_ScriptingClass = klass;
            }
            return klass;
        }

    private:
        // A delegate class answers "Invoke" with its signature, as managed
        // delegate types do; a registration that lists one keeps its own.
        void AddDelegateInvoke()
        {
            for (const ScriptingMethodRecord& method : m_Definition.m_Members.m_Methods)
            {
                if (method.m_Name == "Invoke")
                    return;
            }
            Method<&T::Invoke>("Invoke", kMethodAttributePublic | kMethodAttributeVirtual);
        }

        static constexpr bool kCanBeValueType = !std::is_base_of_v<System::Object, T>;

        ScriptingImagePtr m_Image;
        ClassKind m_Kind;
        ScriptingClassDefinition m_Definition;
        std::vector<ScriptingAttribute>* m_LastAttributes = nullptr;
    };

    struct ClassOptions
    {
        std::uint32_t m_Flags = kTypeAttributePublic;
        bool m_HasReferences = true;
        ScriptingClassPtr m_DeclaringType = nullptr;
        std::vector<ScriptingClassPtr> m_Interfaces;
        std::vector<ScriptingStaticStorage> m_Statics;
    };

    template <class T>
    void ApplyOptions(ClassBuilder<T>& builder, ClassOptions& options)
    {
        builder.Flags(options.m_Flags).HasReferences(options.m_HasReferences).DeclaringType(options.m_DeclaringType);
        for (ScriptingClassPtr implemented : options.m_Interfaces)
            builder.Interface(implemented);
        for (const ScriptingStaticStorage& storage : options.m_Statics)
            builder.Statics(storage.m_Address, storage.m_Size);
    }

    // Registration without members, for classes whose fields are listed
    // elsewhere or that have none.
    template <class T>
    ScriptingClassPtr RegisterClass(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                    ScriptingClassPtr parent, ClassOptions options = {})
    {
        ClassBuilder<T> builder(image, nameSpace, name, parent);
        ApplyOptions(builder, options);
        return builder.Register();
    }

    template <class T>
    ScriptingClassPtr RegisterValueType(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                        ScriptingTypeKind kind = ScriptingTypeKind::ValueType,
                                        ClassOptions options = {})
    {
        ClassBuilder<T> builder(image, nameSpace, name, nullptr, ClassKind::ValueType);
        ApplyOptions(builder, options);
        builder.TypeKind(kind);
        return builder.Register();
    }

    // An enum over its underlying integer type, with the "value__" field.
    template <class E>
    ScriptingClassPtr RegisterEnum(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                   ScriptingClassPtr declaringType = nullptr)
    {
        static_assert(std::is_enum_v<E>);
        using Underlying = std::underlying_type_t<E>;
        ScriptingClassDefinition definition;
        definition.m_Namespace = nameSpace;
        definition.m_Name = name;
        definition.m_Parent = GetScriptingCorlibClasses().m_Enum;
        definition.m_DeclaringType = declaringType;
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable;
        definition.m_Kind = ScriptingTypeKind::ValueType;
        definition.m_InstanceSize = std::uint32_t(sizeof(Boxed<E>));
        definition.m_ValueSize = std::uint32_t(sizeof(E));
        definition.m_HasReferences = false;
        definition.m_IsEnum = true;
        definition.m_EnumBaseClass = ClassOf<Underlying>::Get();
        definition.m_InstallVTable = &InstallVTable<Boxed<E>>;
        definition.m_NativeSize = std::uint32_t(sizeof(E));
        definition.m_NativeAlignment = std::uint32_t(alignof(E));
        ScriptingField value;
        value.m_Name = "value__";
        value.m_TypeClass = &ClassOf<Underlying>::Get;
        value.m_Flags = kFieldAttributePublic | 0x200 /* special name */ | 0x400 /* runtime special name */;
        value.m_Offset = std::uint32_t(kScriptingObjectHeaderSize);
        value.m_Size = std::uint32_t(sizeof(E));
        value.m_Alignment = std::uint32_t(alignof(E));
        definition.m_Members.m_Fields.push_back(std::move(value));
        ScriptingClassPtr klass = RegisterScriptingClass(image, definition);
        if (klass != nullptr)
            EnumClassSlot<E>::s_Class = klass;
        return klass;
    }
}
