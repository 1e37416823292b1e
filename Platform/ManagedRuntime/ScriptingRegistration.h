#pragma once
// The hand-written form of class registration: fills a class definition
// from a C++ type and registers it. A managed reference class declares
// ORVAN_SCRIPTING_CLASS(Type); a value type is a plain struct whose members
// carry no initialisers, optionally with a static s_ScriptingClass.
//
// A class whose C++ type has a member function Finalize() gets it as its
// finalizer; it runs on the finalizer thread, and anything it throws is
// caught and logged.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"

namespace Scripting
{
    struct ClassOptions
    {
        std::uint32_t m_Flags = kTypeAttributePublic;
        bool m_HasReferences = true;
        ScriptingClassPtr m_DeclaringType = nullptr;
        std::vector<ScriptingClassPtr> m_Interfaces;
        std::vector<ScriptingStaticStorage> m_Statics;
    };

    template <class T>
    ScriptingClassPtr RegisterClass(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                    ScriptingClassPtr parent, ClassOptions options = {})
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = nameSpace;
        definition.m_Name = name;
        definition.m_Parent = parent;
        definition.m_DeclaringType = options.m_DeclaringType;
        definition.m_Interfaces = std::move(options.m_Interfaces);
        definition.m_Flags = options.m_Flags;
        definition.m_Kind = ScriptingTypeKind::Class;
        definition.m_InstanceSize = std::uint32_t(sizeof(T));
        definition.m_HasReferences = options.m_HasReferences;
        definition.m_Statics = std::move(options.m_Statics);
        if ((options.m_Flags & (kTypeAttributeAbstract | kTypeAttributeInterface)) == 0)
            definition.m_InstallVTable = &InstallVTable<T>;
        if constexpr (requires(T* object) { object->Finalize(); })
            definition.m_Finalizer = [](ScriptingObjectPtr object) { static_cast<T*>(object)->Finalize(); };
        ScriptingClassPtr klass = RegisterScriptingClass(image, definition);
        if (klass != nullptr)
            T::s_ScriptingClass = klass;
        return klass;
    }

    template <class T>
    ScriptingClassPtr RegisterValueType(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                        ScriptingTypeKind kind = ScriptingTypeKind::ValueType,
                                        ClassOptions options = {})
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = nameSpace;
        definition.m_Name = name;
        definition.m_Parent = GetScriptingCorlibClasses().m_ValueType;
        definition.m_DeclaringType = options.m_DeclaringType;
        definition.m_Interfaces = std::move(options.m_Interfaces);
        definition.m_Flags = options.m_Flags | kTypeAttributeSealed | kTypeAttributeSequentialLayout;
        definition.m_Kind = kind;
        definition.m_InstanceSize = std::uint32_t(sizeof(Boxed<T>));
        definition.m_ValueSize = std::uint32_t(sizeof(T));
        definition.m_HasReferences = options.m_HasReferences;
        definition.m_Statics = std::move(options.m_Statics);
        definition.m_InstallVTable = &InstallVTable<Boxed<T>>;
        ScriptingClassPtr klass = RegisterScriptingClass(image, definition);
        if constexpr (requires { T::s_ScriptingClass; })
        {
            if (klass != nullptr)
                T::s_ScriptingClass = klass;
        }
        return klass;
    }
}
